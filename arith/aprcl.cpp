// The Jacobi-sum primality proof.  With t a product of small primes and
// e(t) the product of q^(v_q(t)+1) over the primes q with q - 1 | t, N is
// checked against every character of prime-power order p^k modulo each such
// q through Jacobi sums in Z[zeta_{p^k}]/N.  Once each prime p of t meets
// its condition l_p, every divisor of N is congruent to a power of N modulo
// e(t) > sqrt(N), and the last step rules those out one by one.
#include <cstdint>

#include "arith/arith.h"
#include "arith/arith_local.h"
#include "arith/modular.h"
#include "arith/primality.h"
#include "generic/generic.h"
#include "kernel/kernel.h"
#include "runtime/runtime.h"
#include "transcendental/transcendental.h"

namespace vesk {

namespace {

// The reason vectors of a failed proof.
GEN reason1(long a) { return make_vec1(int_from_word(a)); }
GEN reason2(GEN a, long b) { return make_vec2(a, int_from_word(b)); }

// t is a word, so it has at most 31 prime factors counted with
// multiplicity: one record for each prime power p^k dividing it.
constexpr long MAX_RECORDS = 32;

// A search for a non-residue that runs this far is abandoned: the ring
// arithmetic proves the same thing, only more slowly.
constexpr ulong SPLIT_SEARCH_LIMIT = 1000;

// What the test keeps for one prime power p^k dividing t.  Ring elements
// are t_VEC of phi(p^k) centred residues, component i + 1 the coefficient
// of X^i; the ring is Z[X]/(Phi_{p^k}, N).
struct aprcl_record {
  ulong p, k, pk, pk1;  // p, k, p^k, p^(k-1)
  long phi;             // phi(p^k)
  GEN E;                // floor(N / p^k)
  GEN digits, runs;     // the windows of E, lowest first (t_VECSMALL)
  GEN X;                // the exponent set (t_VECSMALL)
  GEN zeta;             // p odd: the p^k roots of unity X^h, reduced
  GEN M, Minv;          // split mode: evaluation at the roots modulo N
  GEN cx, pv;           // on the record of p itself: c^u and p^v
  ulong count;          // Fermat powerings done (counted at debug > 2)
};

struct aprcl_context {
  GEN N, half;
  long bits, w, nodd, maxwin;
};

// ---------------------------------------------------------------------------
// Arithmetic in Z[X]/(Phi_{p^k}, N).

// The centred residue in ]-N/2, N/2]; N is odd, so half = (N - 1)/2.
GEN centre(GEN a, const aprcl_context& C) {
  if (Z_abs_cmp(a, C.half) <= 0) return a;
  GEN r = Z_mod(a, C.N);
  return Z_cmp(r, C.half) > 0 ? Z_sub(r, C.N) : r;
}

GEN slots_new(long n) {
  GEN s = alloc_typed((ulong)n + 1, t_VEC);
  for (long i = 1; i <= n; i++) compref(s, i) = gen_0;
  return s;
}

// Slots of the exponents 0 .. p^k - 1 (X^(p^k) = 1 already applied) brought
// below phi(p^k) with Phi_{p^k}(X) = Phi_p(X^(p^(k-1))): X^phi is minus the
// sum of the X^(i p^(k-1)), i = 0 .. p - 2.
GEN slots_reduce(GEN s, const aprcl_record& R, const aprcl_context& C) {
  long phi = R.phi, pk = (long)R.pk, pk1 = (long)R.pk1, p = (long)R.p;
  for (long d = phi; d < pk; d++) {
    GEN c = comp(s, d + 1);
    if (!sgn(c)) continue;
    for (long i = 0; i <= p - 2; i++) {
      long j = d - phi + i * pk1 + 1;
      compref(s, j) = Z_sub(comp(s, j), c);
    }
  }
  GEN z = alloc_typed((ulong)phi + 1, t_VEC);
  for (long i = 1; i <= phi; i++) compref(z, i) = centre(comp(s, i), C);
  return z;
}

// Products of coefficient arrays: z[0 .. 2n - 2] receives the sums of the
// products a[i] b[j] (added to what z holds).  Karatsuba's three half
// products from 4 coefficients on: the rings of 8 to 16 coefficients
// dominate the proof, and there the products of N-sized integers are what
// costs.
constexpr long KARATSUBA_MIN = 4;

GEN* words_zero(long n) {
  GEN* z = (GEN*)alloc_words((ulong)n);
  for (long i = 0; i < n; i++) z[i] = gen_0;
  return z;
}

void poly_mul_add(GEN* z, GEN* a, GEN* b, long n) {
  if (n < KARATSUBA_MIN) {
    for (long i = 0; i < n; i++) {
      if (!sgn(a[i])) continue;
      for (long j = 0; j < n; j++)
        if (sgn(b[j])) z[i + j] = Z_add(z[i + j], Z_mul(a[i], b[j]));
    }
    return;
  }
  long h = (n + 1) / 2, m = n - h;  // a = a0 + X^h a1, a0 of h terms
  GEN *p0 = words_zero(2 * h - 1), *p1 = words_zero(2 * h - 1), *p2 = words_zero(2 * m - 1);
  GEN *sa = (GEN*)alloc_words((ulong)h), *sb = (GEN*)alloc_words((ulong)h);
  for (long i = 0; i < h; i++) {
    sa[i] = i < m ? Z_add(a[i], a[h + i]) : a[i];
    sb[i] = i < m ? Z_add(b[i], b[h + i]) : b[i];
  }
  poly_mul_add(p0, a, b, h);
  poly_mul_add(p2, a + h, b + h, m);
  poly_mul_add(p1, sa, sb, h);
  for (long i = 0; i < 2 * h - 1; i++) {
    GEN c = Z_sub(p1[i], p0[i]);
    if (i < 2 * m - 1) c = Z_sub(c, p2[i]);
    z[i] = Z_add(z[i], p0[i]);
    z[i + h] = Z_add(z[i + h], c);
  }
  for (long i = 0; i < 2 * m - 1; i++) z[i + 2 * h] = Z_add(z[i + 2 * h], p2[i]);
}

void poly_sqr_add(GEN* z, GEN* a, long n) {
  if (n < KARATSUBA_MIN) {
    for (long i = 0; i < n; i++) {
      if (!sgn(a[i])) continue;
      z[2 * i] = Z_add(z[2 * i], Z_sqr(a[i]));
      GEN a2 = Z_shift(a[i], 1);
      for (long j = i + 1; j < n; j++)
        if (sgn(a[j])) z[i + j] = Z_add(z[i + j], Z_mul(a2, a[j]));
    }
    return;
  }
  long h = (n + 1) / 2, m = n - h;
  GEN *p0 = words_zero(2 * h - 1), *p1 = words_zero(2 * h - 1), *p2 = words_zero(2 * m - 1);
  GEN* sa = (GEN*)alloc_words((ulong)h);
  for (long i = 0; i < h; i++) sa[i] = i < m ? Z_add(a[i], a[h + i]) : a[i];
  poly_sqr_add(p0, a, h);
  poly_sqr_add(p2, a + h, m);
  poly_sqr_add(p1, sa, h);
  for (long i = 0; i < 2 * h - 1; i++) {
    GEN c = Z_sub(p1[i], p0[i]);
    if (i < 2 * m - 1) c = Z_sub(c, p2[i]);
    z[i] = Z_add(z[i], p0[i]);
    z[i + h] = Z_add(z[i + h], c);
  }
  for (long i = 0; i < 2 * m - 1; i++) z[i + 2 * h] = Z_add(z[i + 2 * h], p2[i]);
}

// The 2 phi - 1 raw coefficients folded with X^(p^k) = 1 and reduced.
GEN ring_from_raw(GEN* z, const aprcl_record& R, const aprcl_context& C) {
  long phi = R.phi, pk = (long)R.pk;
  GEN s = slots_new(pk);
  for (long d = 0; d < 2 * phi - 1; d++) {
    long e = d < pk ? d : d - pk;
    compref(s, e + 1) = Z_add(comp(s, e + 1), z[d]);
  }
  return slots_reduce(s, R, C);
}

GEN ring_mul(GEN A, GEN B, const aprcl_record& R, const aprcl_context& C) {
  ulong av = avma;
  GEN* z = words_zero(2 * R.phi - 1);
  poly_mul_add(z, (GEN*)(A + 1), (GEN*)(B + 1), R.phi);
  return gc_result(av, ring_from_raw(z, R, C));
}

GEN ring_sqr_generic(GEN A, const aprcl_record& R, const aprcl_context& C) {
  GEN* z = words_zero(2 * R.phi - 1);
  poly_sqr_add(z, (GEN*)(A + 1), R.phi);
  return ring_from_raw(z, R, C);
}

GEN ring_pair(GEN a, GEN b, const aprcl_context& C) {
  GEN z = alloc_typed(3, t_VEC);
  compref(z, 1) = centre(a, C);
  compref(z, 2) = centre(b, C);
  return z;
}

// The squarings of Z[i] and Z[zeta_3] take two products instead of three;
// every other ring squares by the symmetric schoolbook product.
GEN ring_sqr(GEN A, const aprcl_record& R, const aprcl_context& C) {
  ulong av = avma;
  GEN z;
  if (R.pk == 4) {  // (a + bi)^2 = (a + b)(a - b) + 2ab i
    GEN a = comp(A, 1), b = comp(A, 2);
    z = ring_pair(Z_mul(Z_add(a, b), Z_sub(a, b)), Z_shift(Z_mul(a, b), 1), C);
  } else if (R.pk == 3) {  // X^2 = -1 - X
    GEN a = comp(A, 1), b = comp(A, 2);
    z = ring_pair(Z_mul(Z_sub(a, b), Z_add(a, b)), Z_mul(b, Z_sub(Z_shift(a, 1), b)), C);
  } else {
    z = ring_sqr_generic(A, R, C);
  }
  return gc_result(av, z);
}

// A^e for a small e >= 1.
GEN ring_pow_small(GEN A, ulong e, const aprcl_record& R, const aprcl_context& C) {
  ulong av = avma;
  int top = 31 - W_clz(e);
  GEN r = A;
  for (int i = top - 1; i >= 0; i--) {
    r = ring_sqr(r, R, C);
    if ((e >> i) & 1) r = ring_mul(r, A, R, C);
  }
  return gc_result(av, r);
}

// sigma_x^(-1)(J): the coefficient of X^i is that of X^(i x mod p^k) in J.
GEN ring_sigma_inv(GEN J, ulong x, const aprcl_record& R, const aprcl_context& C) {
  ulong av = avma;
  long pk = (long)R.pk;
  GEN s = slots_new(pk);
  for (long i = 0; i < pk; i++) {
    long j = (long)(((uint64_t)i * x) % R.pk);
    if (j < R.phi) compref(s, i + 1) = comp(J, j + 1);
  }
  return gc_result(av, slots_reduce(s, R, C));
}

// The element sum c_j X^j of the counts c (a t_VECSMALL over 0 .. p^k - 1).
GEN ring_from_counts(GEN c, const aprcl_record& R, const aprcl_context& C) {
  ulong av = avma;
  long pk = (long)R.pk;
  GEN s = slots_new(pk);
  for (long j = 0; j < pk; j++)
    if (c[j + 1]) compref(s, j + 1) = int_from_word(c[j + 1]);
  return gc_result(av, slots_reduce(s, R, C));
}

GEN ring_scale(GEN A, GEN q, const aprcl_context& C) {
  ulong av = avma;
  long l = lg(A);
  GEN z = alloc_typed((ulong)l, t_VEC);
  for (long i = 1; i < l; i++) compref(z, i) = centre(Z_mul(comp(A, i), q), C);
  return gc_result(av, z);
}

bool ring_equal(GEN A, GEN B) {
  for (long i = 1; i < lg(A); i++)
    if (!Z_equal(comp(A, i), comp(B, i))) return false;
  return true;
}

// When A = +-X^h: h, and *neg set for the minus sign; else -1.
long ring_signed_monomial(GEN A, bool* neg) {
  long h = -1;
  for (long i = 1; i < lg(A); i++) {
    GEN c = comp(A, i);
    if (!sgn(c)) continue;
    if (h >= 0 || !Z_abs_equal_word(1, c)) return -1;
    h = i - 1;
    *neg = sgn(c) < 0;
  }
  return h;
}

// ---------------------------------------------------------------------------
// Fermat powering: S^E, E = floor(N / p^k).

// Split mode: the coordinates S(eta^x) are powered one by one and mapped
// back through the inverse of the evaluation matrix.
GEN fermat_power_split(const aprcl_record& R, const aprcl_context& C, GEN S) {
  ulong av = avma;
  long phi = R.phi;
  GEN v = alloc_typed((ulong)phi + 1, t_VEC);
  for (long x = 1; x <= phi; x++) {
    GEN row = comp(R.M, x), a = gen_0;
    for (long j = 1; j <= phi; j++)
      if (sgn(comp(S, j))) a = Z_add(a, Z_mul(comp(row, j), comp(S, j)));
    compref(v, x) = Fp_power(Z_mod(a, C.N), R.E, C.N);
  }
  GEN z = alloc_typed((ulong)phi + 1, t_VEC);
  for (long j = 1; j <= phi; j++) {
    GEN row = comp(R.Minv, j), a = gen_0;
    for (long x = 1; x <= phi; x++) a = Z_add(a, Z_mul(comp(row, x), comp(v, x)));
    compref(z, j) = centre(Z_mod(a, C.N), C);
  }
  return gc_result(av, z);
}

GEN fermat_power(aprcl_record& R, const aprcl_context& C, GEN S) {
  if (debug_level > 2) R.count++;
  if (R.M) return fermat_power_split(R, C, S);
  ulong av = avma;
  long nodd = C.nodd;
  GEN P = alloc_typed((ulong)nodd + 1, t_VEC);  // S, S^3, ..., S^(2^w - 1)
  compref(P, 1) = S;
  if (nodd > 1) {
    GEN S2 = ring_sqr(S, R, C);
    for (long i = 2; i <= nodd; i++) compref(P, i) = ring_mul(comp(P, i - 1), S2, R, C);
  }
  ulong av2 = avma;
  long L = lg(R.digits) - 1;
  GEN r = nullptr;
  for (long i = L; i >= 1; i--) {
    GEN odd = comp(P, R.digits[i]);
    r = r ? ring_mul(r, odd, R, C) : odd;
    for (long s = 0; s < R.runs[i]; s++) r = ring_sqr(r, R, C);
    if ((L - i) % 8 == 7) r = gc_result(av2, r);
  }
  return gc_result(av, r);
}

// ---------------------------------------------------------------------------
// Tables of one prime power.

// The windows of E: odd digits of w bits, read from the lowest set bit up;
// runs[i] is the number of squarings that follow digit i.
void record_windows(aprcl_record& R, const aprcl_context& C) {
  GEN E = R.E;
  long top = Z_expo(E), l = lgefint(E);
  auto bit = [&](long i) -> ulong {
    return i > top ? 0 : ((ulong)E[l - 1 - (i >> 5)] >> (i & 31)) & 1;
  };
  GEN dg = alloc_typed((ulong)C.maxwin + 1, t_VECSMALL);
  GEN rn = alloc_typed((ulong)C.maxwin + 1, t_VECSMALL);
  long n = 0, pos = 0;
  while (pos <= top && n < C.maxwin) {
    long v = 0;
    while (!bit(pos)) pos++, v++;
    ulong d = 0;
    for (long b = C.w - 1; b >= 0; b--) d = (d << 1) | bit(pos + b);
    n++;
    dg[n] = (long)((d + 1) >> 1);
    rn[n] = v + (n > 1 ? C.w : 0);
    pos += C.w;
  }
  set_lg(dg, (ulong)n + 1);
  set_lg(rn, (ulong)n + 1);
  R.digits = dg;
  R.runs = rn;
}

// Gauss-Jordan inverse modulo N of a matrix given by rows (a t_VEC of
// t_VEC), returned the same way; null when some
// pivot column has no unit (N is then composite or the matrix singular).
GEN rows_inverse_mod(GEN M, long n, const aprcl_context& C) {
  ulong av = avma;
  GEN a = alloc_typed((ulong)n + 1, t_VEC), b = alloc_typed((ulong)n + 1, t_VEC);
  for (long i = 1; i <= n; i++) {
    GEN ra = alloc_typed((ulong)n + 1, t_VEC), rb = slots_new(n);
    for (long j = 1; j <= n; j++) compref(ra, j) = Z_mod(comp(comp(M, i), j), C.N);
    compref(rb, i) = gen_1;
    compref(a, i) = ra;
    compref(b, i) = rb;
  }
  ulong av2 = avma, lim = gc_limit(av2);
  for (long c = 1; c <= n; c++) {
    if (low_stack(lim)) {
      GEN* vars[] = {&a, &b};
      gerepile_many(av2, vars, 2);
    }
    long r = c;
    GEN inv = nullptr;
    for (; r <= n && !inv; r++) {
      GEN e = comp(comp(a, r), c);
      if (sgn(e) && Z_equal_sword(1, Z_gcd(e, C.N))) inv = Fp_invert(e, C.N);
    }
    if (!inv) {
      avma = av;
      return nullptr;
    }
    r--;
    GEN t = comp(a, r);
    compref(a, r) = comp(a, c), compref(a, c) = t;
    t = comp(b, r);
    compref(b, r) = comp(b, c), compref(b, c) = t;
    GEN ac = comp(a, c), bc = comp(b, c);
    for (long j = 1; j <= n; j++) {
      compref(ac, j) = Fp_mul(comp(ac, j), inv, C.N);
      compref(bc, j) = Fp_mul(comp(bc, j), inv, C.N);
    }
    for (long i = 1; i <= n; i++) {
      GEN f = comp(comp(a, i), c);
      if (i == c || !sgn(f)) continue;
      GEN ai = comp(a, i), bi = comp(b, i);
      for (long j = 1; j <= n; j++) {
        compref(ai, j) = Z_mod(Z_sub(comp(ai, j), Z_mul(f, comp(ac, j))), C.N);
        compref(bi, j) = Z_mod(Z_sub(comp(bi, j), Z_mul(f, comp(bc, j))), C.N);
      }
    }
  }
  return gc_result(av, b);
}

// The cached c^u and p^v of the prime p (N - 1 = p^v u, p not dividing u):
// c is the least integer >= 2 with (c/N) = -1 for p = 2, with
// c^(u p^(v-1)) != 1 for odd p.  0 when the search gives up (the record
// stays in ring mode), -1 when y = (c^u)^(p^(v-1)) shows N composite.
long split_base(aprcl_record& R1, const aprcl_context& C) {
  if (R1.cx) return 1;
  GEN N1 = Z_sub_sword(C.N, 1), u;
  GEN P = int_from_uword(R1.p);
  long v = Z_pvalrem(N1, P, &u);
  GEN pv1 = gen_1;
  for (long i = 1; i < v; i++) pv1 = Z_mul(pv1, P);
  GEN e = Z_mul(u, pv1);
  ulong c = 2;
  for (;; c++) {
    if (c > SPLIT_SEARCH_LIMIT) return 0;
    if (R1.p == 2) {
      if (kronecker_ui((long)c, C.N) == -1) break;
    } else if (!Z_equal_sword(1, Fp_power(int_from_uword(c), e, C.N))) {
      break;
    }
  }
  GEN x = Fp_power(int_from_uword(c), u, C.N);
  GEN y = Fp_power(x, pv1, C.N);
  if (!Z_equal_sword(1, Z_gcd(Z_sub_sword(y, 1), C.N))) return -1;
  R1.cx = x;
  R1.pv = Z_mul(pv1, P);
  return 1;
}

// The evaluation matrix at eta^x, x over the units modulo p^k, and its
// inverse.  false when the tables show N composite.
bool record_split(aprcl_record& R, aprcl_record& R1, const aprcl_context& C) {
  long s = split_base(R1, C);
  if (s < 0) return false;
  if (s == 0) return true;
  ulong pk = R.pk;
  GEN eta = Fp_power(R1.cx, Z_divexact_uword(R1.pv, pk), C.N);
  GEN pw = alloc_typed(pk + 2, t_VEC);  // eta^0 .. eta^(p^k)
  compref(pw, 1) = gen_1;
  for (ulong j = 1; j <= pk; j++) compref(pw, j + 1) = Fp_mul(comp(pw, j), eta, C.N);
  if (!Z_equal_sword(1, comp(pw, pk + 1))) return false;
  long phi = R.phi, r = 0;
  GEN M = alloc_typed((ulong)phi + 1, t_VEC);
  for (ulong x = 1; x < pk; x++) {
    if (x % R.p == 0) continue;
    GEN row = alloc_typed((ulong)phi + 1, t_VEC);
    for (long j = 0; j < phi; j++) compref(row, j + 1) = comp(pw, (long)((x * (uint64_t)j) % pk) + 1);
    compref(M, ++r) = row;
  }
  GEN Minv = rows_inverse_mod(M, phi, C);
  if (!Minv) return false;
  R.M = M;
  R.Minv = Minv;
  return true;
}

// Builds the record of p^k; false when a split-mode table shows N
// composite.  R1 is the record of p itself (R for k = 1).
bool record_build(aprcl_record& R, aprcl_record& R1, ulong p, ulong k, bool split,
                  const aprcl_context& C) {
  R.p = p, R.k = k, R.pk1 = 1;
  for (ulong i = 1; i < k; i++) R.pk1 *= p;
  R.pk = R.pk1 * p;
  R.phi = (long)(R.pk - R.pk1);
  R.M = R.Minv = R.zeta = nullptr;
  R.count = 0;
  if (k == 1) R.cx = R.pv = nullptr;
  R.E = Z_divexact_uword(Z_sub_sword(C.N, (long)Z_mod_word(C.N, R.pk)), R.pk);
  record_windows(R, C);
  GEN X = alloc_typed(R.pk + 1, t_VECSMALL);
  long n = 0;
  for (ulong x = 1; x < R.pk; x++) {
    bool in = p == 2 && k >= 3 ? (x % 8 == 1 || x % 8 == 3) : x % p != 0;
    if (in) X[++n] = (long)x;
  }
  set_lg(X, (ulong)n + 1);
  R.X = X;
  if (p != 2) {
    GEN z = alloc_typed(R.pk + 1, t_VEC), c = alloc_typed(R.pk + 1, t_VECSMALL);
    for (ulong h = 0; h < R.pk; h++) {
      for (ulong j = 0; j < R.pk; j++) c[j + 1] = j == h;
      compref(z, (long)h + 1) = ring_from_counts(c, R, C);
    }
    R.zeta = z;
  }
  if (split && R.pk > 2 && Z_mod_word(C.N, R.pk) == 1) return record_split(R, R1, C);
  return true;
}

// ---------------------------------------------------------------------------
// Jacobi sums.

// The discrete logarithms modulo q to the least primitive root: entry a
// holds ind(a), a = 1 .. q - 1.
GEN aprcl_dlog(ulong q) {
  GEN L = alloc_typed(q, t_VECSMALL);
  ulong g = Fl_primroot(q), h = (q - 1) / 2, v = 1;
  L[1] = 0;
  L[q - 1] = (long)h;
  for (ulong i = 1; 2 * i + 3 <= q; i++) {  // i = 1 .. (q - 3)/2
    v = W_mulmod(v, g, q);
    L[v] = (long)i;
    L[q - v] = (long)(i + h);
  }
  return L;
}

// J(chi, chi) for the character chi(a) = zeta^ind(a) of order p^k modulo q:
// the counts of ind(a) + ind(1 - a), a = 2 .. q - 1, by pairs a, 1 - a.
GEN aprcl_jacobi(const aprcl_record& R, ulong q, GEN L, const aprcl_context& C) {
  ulong av = avma, pk = R.pk;
  GEN c = alloc_typed(pk + 1, t_VECSMALL);
  for (ulong j = 1; j <= pk; j++) c[j] = 0;
  for (ulong a = 2; a <= (q - 1) / 2; a++) c[((ulong)L[a] + (ulong)L[q + 1 - a]) % pk + 1] += 2;
  c[(2 * (ulong)L[(q + 1) / 2]) % pk + 1] += 1;
  return gc_result(av, ring_from_counts(c, R, C));
}

// The sum over a = 2 .. q - 1 of X^(scale ((s ind(a) + ind(1 - a)) mod m)):
// with m = 8 and scale = 2^(k-3), a sum over an order-8 character carried
// into Z[zeta_{2^k}].
GEN aprcl_twisted_sum(const aprcl_record& R, ulong q, GEN L, ulong s, ulong m, ulong scale,
                      const aprcl_context& C) {
  ulong av = avma, pk = R.pk;
  GEN c = alloc_typed(pk + 1, t_VECSMALL);
  for (ulong j = 1; j <= pk; j++) c[j] = 0;
  for (ulong a = 2; a < q; a++) {
    uint64_t e = ((uint64_t)s * (ulong)L[a] + (ulong)L[q + 1 - a]) % m;
    c[(long)(e * scale) + 1] += 1;
  }
  return gc_result(av, ring_from_counts(c, R, C));
}

// ---------------------------------------------------------------------------
// The tests of one pair (q, p^k): -1 N composite, 1 l_p holds, 0 nothing.

long test_quadratic(GEN q, const aprcl_context& C, aprcl_record* R) {
  if (R && debug_level > 2) R->count++;
  GEN s = Fp_power(q, C.half, C.N);
  if (Z_equal_sword(1, s)) return 0;
  if (Z_equal(Z_add_sword(s, 1), C.N)) return Z_mod_word(C.N, 4) == 1;
  return -1;
}

// p odd: J^(floor(N x / p^k)) summed over sigma_x^(-1), which is
// (J^theta)^floor(N/p^k) times the J^(floor(x r / p^k)), r = N mod p^k.
long aprcl_step4(aprcl_record& R, GEN J, const aprcl_context& C) {
  ulong av = avma;
  GEN S = nullptr;
  for (long i = 1; i < lg(R.X); i++) {
    ulong x = (ulong)R.X[i];
    GEN T = ring_pow_small(ring_sigma_inv(J, x, R, C), x, R, C);
    S = S ? ring_mul(S, T, R, C) : T;
  }
  GEN Rr = fermat_power(R, C, S);
  ulong r = Z_mod_word(C.N, R.pk);
  for (long i = 1; i < lg(R.X); i++) {
    ulong x = (ulong)R.X[i], e = (ulong)(((uint64_t)x * r) / R.pk);
    if (e) Rr = ring_mul(Rr, ring_pow_small(ring_sigma_inv(J, x, R, C), e, R, C), R, C);
  }
  long res = -1;
  for (ulong h = 0; h < R.pk; h++)
    if (ring_equal(Rr, comp(R.zeta, (long)h + 1))) {
      res = (h % R.p) ? 1 : 0;
      break;
    }
  avma = av;
  return res;
}

// The outcome of a root of unity +-X^h of Z[zeta_{2^k}] found by a test.
long p2_outcome(GEN Rr, ulong half_order, ulong q, aprcl_record& R, const aprcl_context& C) {
  bool neg = false;
  long h = ring_signed_monomial(Rr, &neg);
  if (h < 0) return -1;
  if (neg) h += (long)half_order;
  if (!(h & 1)) return 0;
  if (debug_level > 2) R.count++;
  GEN s = Fp_power(int_from_uword(q), C.half, C.N);
  return Z_equal(Z_add_sword(s, 1), C.N) ? 1 : 0;
}

long test_p2k2(aprcl_record& R, ulong q, GEN L, const aprcl_context& C) {
  ulong av = avma;
  GEN J1 = aprcl_jacobi(R, q, L, C);
  GEN J1s = ring_sqr(J1, R, C);
  GEN Rr = fermat_power(R, C, ring_scale(J1s, int_from_uword(q), C));
  if (Z_mod_word(C.N, 4) == 3) Rr = ring_mul(Rr, J1s, R, C);
  long res = p2_outcome(Rr, 2, q, R, C);
  avma = av;
  return res;
}

long test_p2k3(aprcl_record& R, ulong q, GEN L, const aprcl_context& C) {
  ulong av = avma, pk = R.pk;
  GEN J1 = aprcl_jacobi(R, q, L, C);
  GEN J3 = ring_mul(J1, aprcl_twisted_sum(R, q, L, 2, pk, 1, C), R, C);
  ulong n8 = Z_mod_word(C.N, 8);
  GEN J2 = nullptr;
  if (n8 == 5 || n8 == 7)
    J2 = ring_sqr(aprcl_twisted_sum(R, q, L, 3, 8, pk / 8, C), R, C);
  GEN S = nullptr;
  for (long i = 1; i < lg(R.X); i++) {
    ulong x = (ulong)R.X[i];
    GEN T = ring_pow_small(ring_sigma_inv(J3, x, R, C), x, R, C);
    S = S ? ring_mul(S, T, R, C) : T;
  }
  GEN Rr = fermat_power(R, C, S);
  ulong r = Z_mod_word(C.N, pk);
  for (long i = 1; i < lg(R.X); i++) {
    ulong x = (ulong)R.X[i], e = (ulong)(((uint64_t)x * r) / pk);
    if (e) Rr = ring_mul(Rr, ring_pow_small(ring_sigma_inv(J3, x, R, C), e, R, C), R, C);
  }
  if (J2) Rr = ring_mul(Rr, J2, R, C);
  long res = p2_outcome(Rr, pk / 2, q, R, C);
  avma = av;
  return res;
}

// One pair (q, p^k) with the record of p^k (none needed for p^k = 2).
long test_pair(aprcl_record* R, ulong p, ulong k, ulong q, GEN L, const aprcl_context& C) {
  ulong av = avma;
  long res;
  if (p == 2 && k == 1) res = test_quadratic(int_from_uword(q), C, R);
  else if (p == 2 && k == 2) res = test_p2k2(*R, q, L, C);
  else if (p == 2) res = test_p2k3(*R, q, L, C);
  else res = aprcl_step4(*R, aprcl_jacobi(*R, q, L, C), C);
  avma = av;
  return res;
}

// ---------------------------------------------------------------------------
// The choice of t and e(t).

struct t_row {
  long n, t;
};
const t_row T_TABLE[] = {
    {539, 6},         {962, 12},        {1022, 24},       {1329, 48},       {1627, 36},
    {1966, 60},       {2348, 120},      {3082, 180},      {3131, 240},      {3269, 504},
    {3837, 360},      {4114, 420},      {4620, 720},      {4986, 840},      {5078, 1440},
    {6211, 1260},     {6685, 1680},     {8136, 2520},     {8414, 3360},     {10436, 5040},
    {11642, 13860},   {12825, 10080},   {13368, 16380},   {13539, 21840},   {15059, 18480},
    {15933, 27720},   {17694, 32760},   {18815, 36960},   {21337, 55440},   {23178, 65520},
    {23483, 98280},   {27464, 110880},  {30379, 131040},  {31368, 166320},  {33865, 196560},
    {34529, 262080},  {36194, 277200},  {37094, 360360},  {38178, 480480},  {41395, 332640},
    {43300, 554400},  {47482, 720720},  {47741, 665280},  {50201, 831600},  {52501, 1113840},
    {60244, 1441440}, {63111, 1663200}, {65394, 2227680}, {69894, 2162160}, {71566, 2827440},
    {75707, 3326400}, {79376, 3603600}, {82702, 6126120}, {91179, 4324320}, {93977, 6683040},
    {98839, 7207200}, {99281, 11138400}, {105810, 8648640},
};

// The primes of a word and their exponents; the count.
long word_factor(ulong t, ulong* P, long* V) {
  long n = 0;
  for (ulong p = 2; p * p <= t; p++) {
    if (t % p) continue;
    P[n] = p, V[n] = 0;
    while (t % p == 0) t /= p, V[n]++;
    n++;
  }
  if (t > 1) P[n] = t, V[n++] = 1;
  return n;
}

ulong word_val(ulong t, ulong q) {
  ulong v = 0;
  while (t % q == 0) t /= q, v++;
  return v;
}

}  // namespace

// e(t) = 2 times the q^(v_q(t)+1) over the primes q with q - 1 | t, the
// divisors of t enumerated in mixed radix over its exponents; *Q (when
// asked) the ascending t_VECSMALL of those q that are odd.
GEN aprcl_et(ulong t, GEN* Q) {
  ulong P[32];
  long V[32], digit[32];
  long n = word_factor(t, P, V), nd = 1;
  for (long i = 0; i < n; i++) nd *= V[i] + 1, digit[i] = 0;
  GEN e = gen_2, list = alloc_typed((ulong)nd + 1, t_VECSMALL);
  long nq = 0;
  for (long c = 0; c < nd; c++) {
    ulong d = 1;
    for (long i = 0; i < n; i++)
      for (long j = 0; j < digit[i]; j++) d *= P[i];
    ulong q = d + 1;
    if (word_isprime(q)) {
      ulong v = word_val(t, q) + 1;
      for (ulong j = 0; j < v; j++) e = Z_mul_uword(q, e);
      if (q != 2) list[++nq] = (long)q;
    }
    for (long i = 0; i < n; i++) {  // the next divisor
      if (++digit[i] <= V[i]) break;
      digit[i] = 0;
    }
  }
  set_lg(list, (ulong)nq + 1);
  for (long i = 2; i <= nq; i++)  // insertion sort: the list is short
    for (long j = i; j > 1 && list[j - 1] > list[j]; j--) {
      long s = list[j];
      list[j] = list[j - 1], list[j - 1] = s;
    }
  if (Q) *Q = list;
  return e;
}

namespace {

ulong aprcl_choose_t(GEN N) {
  ulong av = avma;
  GEN l = R_div(mplog(real_from_int(N, 4)), mplog(real_from_word(10, 4)));
  long n = int_to_word(real_ceil(R_mul_sword(100, l)));
  avma = av;
  for (const t_row& r : T_TABLE)
    if (n <= r.n) return (ulong)r.t;
  GEN s = Z_sqrtint(N, nullptr);
  ulong av2 = avma, t = 8649480;
  for (; Z_cmp(aprcl_et(t, nullptr), s) <= 0; t += 840) avma = av2;
  avma = av;
  return t;
}

struct aprcl_state {
  aprcl_context C;
  aprcl_record rec[MAX_RECORDS + 1];  // the last one is the spare
  long nrec;
  ulong tp[32];  // the primes of t, their exponents, their conditions l_p
  long tv[32];
  bool lp[32];
  long ntp;
  ulong t;
  GEN e, Q;
};

aprcl_record* find_record(aprcl_state& S, ulong p, ulong k) {
  for (long i = 0; i < S.nrec; i++)
    if (S.rec[i].p == p && S.rec[i].k == k) return &S.rec[i];
  return nullptr;
}


// The classical starting point of the conditions: l_p holds at once when
// N^(p-1) != 1 modulo p^2 (p odd), l_2 when N = 3 modulo 4.
void initial_lp(aprcl_state& S) {
  GEN N = S.C.N;
  for (long i = 0; i < S.ntp; i++) {
    ulong p = S.tp[i];
    if (p == 2) {
      S.lp[i] = Z_mod_word(N, 4) == 3;
    } else {
      ulong p2 = p * p, r = Z_mod_word(N, p2), a = 1;
      for (ulong j = 1; j < p; j++) a = (ulong)(((uint64_t)a * r) % p2);
      S.lp[i] = a != 1;
    }
  }
}

void context_init(aprcl_context& C, GEN N) {
  C.N = N;
  C.half = Z_shift(N, -1);
  C.bits = Z_expo(N) + 1;
  if (C.bits <= 80) {
    C.w = 3;
  } else {
    C.w = 4;
    while ((C.w + 2) * (C.w + 1) * (1L << (C.w - 1)) < C.bits) C.w++;
  }
  C.nodd = 1L << (C.w - 1);
  C.maxwin = C.bits / C.w + 2;
}

// The records of every p^k dividing t; false when a table shows N composite.
bool build_records(aprcl_state& S) {
  S.nrec = 0;
  for (long i = 0; i < S.ntp; i++) {
    long first = S.nrec;
    for (long k = 1; k <= S.tv[i]; k++) {
      aprcl_record& R = S.rec[S.nrec++];
      if (!record_build(R, S.rec[first], S.tp[i], (ulong)k, true, S.C)) return false;
    }
  }
  if (debug_level >= 1) err_printf("\n");
  return true;
}

// Step 4 over the q of the list: null when N passes, else the reason.
GEN step4_all(aprcl_state& S) {
  const aprcl_context& C = S.C;
  if (debug_level >= 3) {
    err_printf("Jacobi sums and tables computed\n");
    err_printf("Step4: q-values (# = %ld, largest = %ld): ", lg(S.Q) - 1, S.Q[lg(S.Q) - 1]);
  }
  for (long i = 1; i < lg(S.Q); i++) {
    ulong av = avma, q = (ulong)S.Q[i];
    if (debug_level >= 3) err_printf("%ld ", (long)q);
    GEN L = aprcl_dlog(q);
    ulong m = q - 1;
    for (long j = 0; j < S.ntp; j++) {
      ulong p = S.tp[j], k = word_val(m, p);
      if (!k) continue;
      long r = test_pair(find_record(S, p, k), p, k, q, L, C);
      if (r < 0) return reason2(int_from_uword(q), (long)p);
      if (r > 0) S.lp[j] = true;
    }
    avma = av;
  }
  return nullptr;
}

// Step 5: further q = 1 mod p for each p whose l_p is not yet met.
GEN step5_all(aprcl_state& S, ulong* maxtries) {
  const aprcl_context& C = S.C;
  if (debug_level >= 3) err_printf("\nStep5: testing conditions lp\n");
  *maxtries = 0;
  for (long i = 0; i < S.ntp; i++) {
    if (S.lp[i]) continue;
    ulong p = S.tp[i], tries = 0;
    prime_walk w = prime_walk_start();
    prime_walk_step(w);  // 2
    for (;;) {
      if (prime_walk_done(w)) vesk_error(e_BUG, "aprcl test fails! this is highly improbable");
      ulong q = prime_walk_step(w);
      if (q % p != 1 || Z_mod_word(S.e, q) == 0) continue;
      if (Z_mod_word(C.N, q) == 0) return reason2(gen_m1, (long)p);
      ulong av = avma, k = word_val(q - 1, p);
      aprcl_record* R = nullptr;
      if (!(p == 2 && k == 1)) {
        R = find_record(S, p, k);
        if (!R) {
          R = &S.rec[MAX_RECORDS];
          if (!record_build(*R, *R, p, k, false, C)) return reason1(1);
        }
      }
      long r = test_pair(R, p, k, q, aprcl_dlog(q), C);
      avma = av;
      if (r < 0) return reason2(int_from_word(-(long)q), (long)p);
      if (r > 0) break;
      tries++;
    }
    if (tries > *maxtries) *maxtries = tries;
    S.lp[i] = true;
  }
  return nullptr;
}

// Step 6: every divisor of N is N^i modulo e(t) > sqrt(N).
GEN step6(const aprcl_state& S) {
  if (debug_level >= 3) err_printf("Step6: testing potential divisors\n");
  GEN N = S.C.N, e = S.e, r = Z_mod(N, e), s = gen_1;
  ulong av = avma;
  for (ulong i = 1; i < S.t; i++) {
    s = Z_mod(Z_mul(s, r), e);
    if (Z_equal_sword(1, s)) break;
    if (Z_divides(N, s, nullptr) && !Z_equal(s, N)) return reason2(s, 0);
    if (i % 32 == 0) s = gc_result(av, s);
  }
  return nullptr;
}

void print_statistics(const aprcl_state& S, ulong maxtries) {
  ulong total = 0;
  err_printf("Individual Fermat powerings:\n");
  for (long i = 0; i < S.nrec; i++) {
    err_printf("  %-3ld: %3ld\n", (long)S.rec[i].pk, (long)S.rec[i].count);
    total += S.rec[i].count;
  }
  err_printf("Number of Fermat powerings = %lu\n", total);
  err_printf("Maximal number of nondeterministic steps = %lu\n", maxtries);
}

GEN aprcl_large(GEN N) {
  aprcl_state S{};
  context_init(S.C, N);
  S.t = aprcl_choose_t(N);
  if (debug_level >= 1) err_printf("Choosing t = %ld\n", (long)S.t);
  S.e = aprcl_et(S.t, &S.Q);
  if (Z_cmp(Z_sqr(S.e), N) < 0) vesk_error(e_BUG, "aprcl: e(t) too small");
  if (!Z_equal_sword(1, Z_gcd(N, Z_mul_uword(S.t, S.e)))) return reason1(1);
  S.ntp = word_factor(S.t, S.tp, S.tv);
  initial_lp(S);
  if (!build_records(S)) return reason1(1);
  if (GEN r = step4_all(S)) return r;
  ulong maxtries = 0;
  if (GEN r = step5_all(S, &maxtries)) return r;
  if (GEN r = step6(S)) return r;
  if (debug_level >= 3) print_statistics(S, maxtries);
  return gen_1;
}

}  // namespace

GEN aprcl(GEN N) {
  if (typ(N) != t_INT) vesk_error(e_ARITH);
  ulong av = avma;
  // No negative number is prime, whatever its size.
  if (sgn(N) < 0) return reason1(0);
  if (Z_cmp_sword(12, N) >= 0) {
    long n = int_to_word(N);
    return (0x8ac >> n) & 1 ? gen_1 : reason1(0);
  }
  if (Z_sqrtcheck(N, nullptr)) return reason1(0);
  GEN r = aprcl_large(N);
  return r == gen_1 ? (avma = av, gen_1) : gc_result(av, r);
}

long aprcl_proves_prime(GEN N) {
  ulong av = avma;
  long r = typ(aprcl(N)) == t_INT;
  avma = av;
  return r;
}

}  // namespace vesk
