// Determinants (fraction-free elimination, and plain elimination with
// pivoting by size for inexact entries), the integral inverse of an integer
// matrix scaled by a multiple of its determinant, computed modulo one
// word-size prime after another and glued by Chinese remainders, and the
// solution of linear systems of congruences.
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cmath>

#include "arith/arith.h"
#include "arith/primality.h"
#include "interpreter/interpreter.h"
#include "polfactor/polfactor.h"
#include "linalg/linalg_local.h"
#include "polynomials/modp.h"

namespace vesk {

using namespace lin;

static void swap_cols(GEN a, long i, long j) {
  long t = a[i];
  a[i] = a[j];
  a[j] = t;
}

static void check_square(GEN M, const char* who) {
  if (typ(M) != t_MAT) vesk_error(e_NOTSQUARE, who);
  long n = lg(M) - 1;
  if (n && nrows(M) != n) vesk_error(e_NOTSQUARE, who);
}

// The common modulus when every entry is a residue modulo one N or an
// integer (and some entry a residue), else null.  Such a matrix is lifted
// to Z: elimination over Z/NZ would need the inverses of pivots that a
// composite N may not have.
static GEN common_intmod(GEN M) {
  long n = lg(M) - 1;
  GEN N = nullptr;
  for (long j = 1; j <= n; j++)
    for (long i = 1; i <= n; i++) {
      GEN e = mcoef(M, i, j);
      if (typ(e) == t_INT) continue;
      if (typ(e) != t_INTMOD) return nullptr;
      if (!N) N = comp(e, 1);
      else if (!Z_equal(N, comp(e, 1))) return nullptr;
    }
  return N;
}

static GEN intmod_lift_matrix(GEN M) {
  long n = lg(M) - 1;
  GEN a = alloc_typed((ulong)n + 1, t_MAT);
  for (long j = 1; j <= n; j++) {
    GEN c = alloc_typed((ulong)n + 1, t_COL);
    for (long i = 1; i <= n; i++) {
      GEN e = mcoef(M, i, j);
      c[i] = (long)(typ(e) == t_INT ? e : comp(e, 2));
    }
    a[j] = (long)c;
  }
  return a;
}

// det(lift M) reduced modulo N: the value over Z/NZ whatever N is.
static GEN det_intmod(GEN M, GEN N) {
  ulong av = avma;
  GEN d = Z_mod(det(intmod_lift_matrix(M)), N);
  return gc_result(av, make_intmod(d, Z_copy(N)));
}

// ---------------------------------------------------------------------------
// Determinants modulo a prime, by elimination with the first nonzero pivot
// of each row: the same residue as the fraction-free elimination over Z
// reduced at the end, at the cost of word operations.

// x[j] += c y[j] modulo p for j < len, entries in [0, p).  The product by
// the fixed c uses the precomputed quotient cq = floor(c 2^32 / p), which
// leaves c y - floor(cq y / 2^32) p in [0, 2p): two multiplications and no
// division per entry.  Below 2^31 every intermediate fits a 32-bit lane,
// so four entries go through the SSE2 registers at once; a difference in
// (-p, p) then tells by its sign whether p must be added back.
static inline ulong addmul_fixed_1(ulong x, ulong y, ulong c, ulong cq, ulong p) {
  ulong q = (ulong)(((uint64_t)cq * y) >> 32);
  ulong r = c * y - q * p;
  if (r >= p) r -= p;
  r += x;
  return r >= p ? r - p : r;
}

void lin::Flv_addmul_fixed(ulong* x, const ulong* y, long len, ulong c, ulong p) {
  ulong cq = (ulong)(((uint64_t)c << 32) / p);
  long j = 0;
  if (p >= (1UL << 31)) {
    for (; j < len; j++) {
      ulong q = (ulong)(((uint64_t)cq * y[j]) >> 32);
      uint64_t r = (uint64_t)c * y[j] - (uint64_t)q * p;
      if (r >= p) r -= p;
      r += x[j];
      if (r >= p) r -= p;
      x[j] = (ulong)r;
    }
    return;
  }
#ifdef __SSE2__
  const __m128i vc = _mm_set1_epi32((int)c), vq = _mm_set1_epi32((int)cq), vp = _mm_set1_epi32((int)p);
  const __m128i lo = _mm_set_epi32(0, -1, 0, -1);
  for (; j + 4 <= len; j += 4) {
    __m128i yv = _mm_loadu_si128((const __m128i*)(y + j));
    __m128i yo = _mm_srli_epi64(yv, 32);
    // q = floor(cq y / 2^32) in the four lanes, from the even and odd products
    __m128i q = _mm_or_si128(_mm_srli_epi64(_mm_mul_epu32(yv, vq), 32), _mm_andnot_si128(lo, _mm_mul_epu32(yo, vq)));
    __m128i qo = _mm_srli_epi64(q, 32);
    __m128i cy = _mm_or_si128(_mm_and_si128(_mm_mul_epu32(yv, vc), lo), _mm_slli_epi64(_mm_mul_epu32(yo, vc), 32));
    __m128i qp = _mm_or_si128(_mm_and_si128(_mm_mul_epu32(q, vp), lo), _mm_slli_epi64(_mm_mul_epu32(qo, vp), 32));
    __m128i r = _mm_sub_epi32(_mm_sub_epi32(cy, qp), vp);
    r = _mm_add_epi32(r, _mm_and_si128(_mm_srai_epi32(r, 31), vp));
    r = _mm_sub_epi32(_mm_add_epi32(r, _mm_loadu_si128((const __m128i*)(x + j))), vp);
    r = _mm_add_epi32(r, _mm_and_si128(_mm_srai_epi32(r, 31), vp));
    _mm_storeu_si128((__m128i*)(x + j), r);
  }
#endif
  for (; j < len; j++) x[j] = addmul_fixed_1(x[j], y[j], c, cq, p);
}

ulong Flm_det_inplace(GEN a, ulong p) {
  long n = lg(a) - 1;
  ulong d = 1 % p;
  bool neg = false;
  for (long k = 1; k <= n; k++) {
    long piv = k;
    while (piv <= n && !((ulong*)a[piv])[k]) piv++;
    if (piv > n) return 0;
    if (piv != k) {
      swap_cols(a, k, piv);
      neg = !neg;
    }
    const ulong* ck = (const ulong*)a[k];
    d = W_mulmod(d, ck[k], p);
    if (k == n) break;
    ulong inv = W_invmod(ck[k], p);
    for (long i = k + 1; i <= n; i++) {
      ulong* ci = (ulong*)a[i];
      if (!ci[k]) continue;
      Flv_addmul_fixed(ci + k + 1, ck + k + 1, n - k, p - W_mulmod(ci[k], inv, p), p);
    }
  }
  return neg ? W_negmod(d, p) : d;
}

// Above a word: each column update reduces its sums once.
GEN FpM_det(GEN A, GEN p) {
  ulong av = avma, lim = gc_limit(av, 2);
  long n = lg(A) - 1;
  GEN a = alloc_typed((ulong)n + 1, t_MAT), d = gen_1;
  for (long j = 1; j <= n; j++) {
    GEN c = alloc_typed((ulong)n + 1, t_COL);
    for (long i = 1; i <= n; i++) c[i] = (long)Z_mod(mcoef(A, i, j), p);
    a[j] = (long)c;
  }
  bool neg = false;
  for (long k = 1; k <= n; k++) {
    long piv = k;
    while (piv <= n && !sgn(mcoef(a, k, piv))) piv++;
    if (piv > n) {
      avma = av;
      return gen_0;
    }
    if (piv != k) {
      swap_cols(a, k, piv);
      neg = !neg;
    }
    GEN pv = mcoef(a, k, k);
    d = Z_mod(Z_mul(d, pv), p);
    if (k == n) break;
    GEN minv = Z_sub(p, Fp_invert(pv, p));
    for (long i = k + 1; i <= n; i++) {
      GEN e = mcoef(a, k, i);
      if (!sgn(e)) continue;
      GEN m = Z_mod(Z_mul(e, minv), p);
      for (long j = k + 1; j <= n; j++)
        if (sgn(mcoef(a, j, k))) entry(a, j, i) = Z_mod(Z_add(mcoef(a, j, i), Z_mul(m, mcoef(a, j, k))), p);
    }
    if (avma < lim) {
      if (debugmem_level > 1) vesk_warn(e_WARNMEM, "det. col = %ld", k);
      // Only the columns after k and the rows below it are read again.
      for (long j = 1; j <= k; j++) a[j] = (long)gen_0;
      GEN* vars[] = {&a, &d};
      gerepile_many(av, vars, 2);
    }
  }
  if (neg && sgn(d)) d = Z_sub(p, d);
  return gc_result(av, Z_copy(d));
}

// det M over Z/pZ for a prime p, M of residues modulo p and integers.
static GEN det_intmod_prime(GEN M, GEN p) {
  ulong av = avma;
  GEN a = intmod_lift_matrix(M), d;
  if (is_word_modulus(p)) d = int_from_uword(Flm_det_inplace(intmat_to_Flm(a, (ulong)p[2]), (ulong)p[2]));
  else d = FpM_det(a, p);
  return gc_result(av, make_intmod(d, Z_copy(p)));
}

// ---------------------------------------------------------------------------
// Determinants of integer matrices, modulo word primes below 2^31 until
// their product exceeds twice Hadamard's bound, then by Chinese remainders:
// the integer the fraction-free elimination gives, at the cost of word
// eliminations.

// Above log2 of Hadamard's bound, the product of the column norms; -1 when
// a column vanishes (and the determinant with it).
double lin::hadamard_bits(GEN M) {
  long n = lg(M) - 1;
  double bits = 0;
  for (long j = 1; j <= n; j++) {
    long top = -1;
    for (long i = 1; i <= n; i++) {
      GEN e = mcoef(M, i, j);
      if (sgn(e)) top = std::max(top, Z_expo(e) + 1);
    }
    if (top < 0) return -1;
    double s = 0;  // sum of (2^(expo + 1 - top))^2, each |e| below 2^(expo + 1)
    for (long i = 1; i <= n; i++) {
      GEN e = mcoef(M, i, j);
      if (sgn(e)) s += std::ldexp(1.0, (int)(2 * (Z_expo(e) + 1 - top)));
    }
    bits += (double)top + 0.5 * std::log2(s);
  }
  return bits;
}

long ZM_det_modular_limit = 8;

ulong lin::prime_walk_down::next() {
  do {
    p -= 2;
    if (p < (1UL << 30)) vesk_error(e_MISC, "ZM_det: out of primes");
  } while (!word_isprime(p));
  return p;
}

GEN lin::ZM_det_quotient(GEN M, GEN d, double need, ulong p, ulong detp) {
  ulong av = avma, lim = gc_limit(av);
  prime_walk_down walk;
  if (p)
    walk.p = p;
  else {
    p = walk.next();
    detp = Flm_det_inplace(intmat_to_Flm(M, p), p);
    avma = av;
  }
  GEN h = nullptr, q = gen_1;
  double got = 0;
  for (;;) {
    if (ulong dp = Z_mod_word(d, p)) {
      ulong r = dp == 1 ? detp : W_divmod(detp, dp, p);
      if (!h) {
        h = !r ? gen_0 : r <= p / 2 ? int_from_uword_pos(r) : int_from_uword_neg(p - r);
        q = int_from_uword_pos(p);
      } else {
        GEN qp = Z_mul_uword(p, q);
        Z_incremental_CRT(&h, r, q, qp, p);
        q = qp;
      }
      got += std::log2((double)p) - 1e-9;
      if (got > need) break;
    }
    p = walk.next();
    ulong av2 = avma;
    detp = Flm_det_inplace(intmat_to_Flm(M, p), p);
    avma = av2;
    if (avma < lim) {
      GEN* vars[] = {&h, &q};
      gerepile_many(av, vars, 2);
    }
  }
  return gc_result(av, Z_mul(h, d));
}

static GEN ZM_det_modular(GEN M) {
  double bound = hadamard_bits(M);
  if (bound < 0) return gen_0;
  if (lg(M) - 1 >= ZM_det_divisor_limit)
    if (GEN d = ZM_det_divisor(M, bound + 1)) return d;
  return ZM_det_quotient(M, gen_1, bound + 2, 0, 0);  // + 2: the sign, and rounding in the bound
}

// Quotient known to be exact: polynomials in one variable by Euclidean
// division, any other pair by the generic quotient.
static GEN exact_div(GEN x, GEN y) {
  if (typ(x) == t_POL && typ(y) == t_POL && varn(x) == varn(y)) return RgX_euclid(x, y, DIV_QUOT);
  return gquotient(x, y);
}

GEN det_gauss(GEN M, long inexact) {
  ulong av = avma;
  long n = lg(M) - 1;
  GEN a = mat_shallow_copy(M), P = gen_1;
  long s = 1;
  for (long k = 1; k < n; k++) {
    long piv = 0;
    if (inexact) {
      long e = 0;
      for (long i = k; i <= n; i++) {
        long f = gexpo(mcoef(a, k, i));
        if (!piv || f > e) {
          piv = i;
          e = f;
        }
      }
      if (gtestzero(mcoef(a, k, piv))) return gc_result(av, gdup(mcoef(a, k, piv)));
    } else {
      for (long i = k; i <= n && !piv; i++)
        if (!gtestzero(mcoef(a, k, i))) piv = i;
      if (!piv) return gc_result(av, gdup(mcoef(a, k, n)));
    }
    if (piv != k) {
      swap_cols(a, k, piv);
      s = -s;
    }
    GEN p = mcoef(a, k, k);
    P = gtimes(P, p);
    for (long i = k + 1; i <= n; i++) {
      GEN e = mcoef(a, k, i);
      if (gtestzero(e)) continue;
      GEN m = negation(gquotient(e, p));
      for (long j = k + 1; j <= n; j++) entry(a, j, i) = gplus(mcoef(a, j, i), gtimes(m, mcoef(a, j, k)));
    }
  }
  GEN d = gtimes(P, mcoef(a, n, n));
  return gc_result(av, s < 0 ? negation(d) : d);
}

// One step of the fraction-free elimination: column i against pivot
// column k, every new entry divided exactly by the previous pivot pi.
static void bareiss_column(GEN a, long n, long k, long i, GEN p, GEN pi, bool diveq) {
  GEN m = mcoef(a, k, i);
  if (!gtestzero(m)) {
    for (long j = k + 1; j <= n; j++) {
      GEN v = gminus(gtimes(p, mcoef(a, j, i)), gtimes(m, mcoef(a, j, k)));
      entry(a, j, i) = diveq ? exact_div(v, pi) : v;
    }
  } else if (!gtestone(p)) {
    for (long j = k + 1; j <= n; j++) {
      GEN v = gtimes(p, mcoef(a, j, i));
      entry(a, j, i) = diveq ? exact_div(v, pi) : v;
    }
  } else if (diveq) {
    for (long j = k + 1; j <= n; j++) entry(a, j, i) = exact_div(mcoef(a, j, i), pi);
  }
}

static GEN det_bareiss(GEN M) {
  long n = lg(M) - 1;
  ulong av = avma, lim = gc_limit(av, 2);
  GEN a = mat_shallow_copy(M), pi = gen_1;
  long s = 1;
  for (long k = 1; k < n; k++) {
    bool diveq = !gtestone(pi);
    GEN p = mcoef(a, k, k);
    if (gtestzero(p)) {
      long i = k + 1;
      while (i <= n && gtestzero(mcoef(a, k, i))) i++;
      if (i > n) return gc_result(av, gdup(p));
      swap_cols(a, k, i);
      s = -s;
      p = mcoef(a, k, k);
    }
    for (long i = k + 1; i <= n; i++) bareiss_column(a, n, k, i, p, pi, diveq);
    if (avma < lim) {
      if (debugmem_level > 1) vesk_warn(e_WARNMEM, "det. col = %ld", k);
      GEN* vars[] = {&a, &p};
      gerepile_many(av, vars, 2);
    }
    pi = p;
  }
  GEN d = mcoef(a, n, n);
  return gc_result(av, s < 0 ? negation(d) : gdup(d));
}

GEN det(GEN M) {
  check_square(M, "det");
  if (lg(M) == 1) return gen_1;
  if (GEN N = common_intmod(M)) return is_prime_modulus(N) ? det_intmod_prime(M, N) : det_intmod(M, N);
  if (mat_is_inexact(M)) return det_gauss(M, 1);
  if (lg(M) - 1 >= ZM_det_modular_limit && mat_is_integer(M)) return ZM_det_modular(M);
  return det_bareiss(M);
}

GEN det2(GEN M) {
  check_square(M, "det2");
  if (lg(M) == 1) return gen_1;
  if (GEN N = common_intmod(M)) return is_prime_modulus(N) ? det_intmod_prime(M, N) : det_intmod(M, N);
  if (lg(M) - 1 >= ZM_det_modular_limit && mat_is_integer(M)) return ZM_det_modular(M);
  return det_gauss(M, mat_is_inexact(M));
}

GEN matdet(GEN M, long flag) {
  if (flag == 0) return det(M);
  if (flag == 1) return det2(M);
  vesk_error(e_FLAG, "matdet");
}

// ---------------------------------------------------------------------------
// Eigenvectors.

// The columns of the kernels of x - r Id over the roots r of the
// characteristic polynomial, each root counted once: a root within 2^e of
// the previous one, e = 16 - (bits of the precision), is the same root.
// A root that is an integer to that accuracy is taken exact, so that an
// integral matrix with integral eigenvalues has exact eigenvectors.
GEN eigen(GEN x, long prec) {
  if (typ(x) != t_MAT) vesk_error(e_TYPE, "eigen");
  long n = lg(x) - 1;
  if (n && nrows(x) != n) vesk_error(e_NOTSQUARE, "eigen");
  if (n <= 1) return gdup(x);
  ulong av = avma;
  long e = 16 - 32 * (prec - 2);
  GEN rr = roots(caradj(x, 0, nullptr), prec);
  long d = lg(rr) - 1;
  for (long i = 1; i <= d; i++) {
    GEN r = (GEN)rr[i];
    if (typ(r) != t_COMPLEX) continue;
    GEN im = (GEN)r[2];
    if (gtestexact0(im) || gexpo(im) < gexpo(r) + e) rr[i] = (long)(GEN)r[1];
  }
  GEN y = alloc_typed((ulong)n + 1, t_MAT);
  long ly = 1;
  for (long i = 1; i <= d && ly <= n;) {
    GEN r = (GEN)rr[i];
    long err;
    GEN ri = grndtoi(r, &err);
    if (err < e) r = ri;
    GEN k = gauss_pivot_ker(x, r);
    long l = lg(k) - 1;
    if (!l || ly - 1 + l > n)
      input_error(
          "missing eigenspace. Compute the matrix to higher accuracy, then restart eigen at the "
          "current precision");
    for (long j = 1; j <= l; j++) y[ly++] = k[j];
    for (i++; i <= d; i++) {
      GEN diff = gminus((GEN)rr[i], r);
      if (!gtestexact0(diff) && gexpo(diff) >= e) break;
    }
  }
  set_lg(y, (ulong)ly);
  return gerepile_copy(av, y);
}

// ---------------------------------------------------------------------------
// The multimodular inverse.

// M times H equals d Id exactly.
static bool is_scaled_inverse(GEN M, GEN H, GEN d) {
  ulong av = avma;
  GEN P = gtimes(M, H);
  if (typ(P) != t_MAT) vesk_error(e_TYPE, "isdiagonal");
  long n = lg(P) - 1;
  bool ok = true;
  for (long j = 1; j <= n && ok; j++)
    for (long i = 1; i <= n && ok; i++) ok = gtestequal(mcoef(P, i, j), i == j ? d : gen_0);
  avma = av;
  return ok;
}

static void scale_Flm(GEN X, ulong c, ulong p) {
  long n = lg(X) - 1;
  for (long j = 1; j <= n; j++) {
    GEN col = comp(X, j);
    for (long i = 1; i < lg(col); i++) col[i] = (long)(((uint64_t)(ulong)col[i] * c) % p);
  }
}

GEN ZM_inv(GEN M, GEN d) {
  ulong av = avma;
  long n = lg(M) - 1;
  if (!n) return alloc_typed(1, t_MAT);
  GEN dexact = nullptr;  // det M, computed once when a prime finds M singular
  if (!d) {
    d = det(M);
    dexact = d;
  }
  if (gtestzero(d)) {
    if (!dexact) dexact = det(M);
    if (gtestzero(dexact)) vesk_error(e_MATINV);
  }
  ulong lim = gc_limit(av);
  prime_walk w = prime_walk_at(prime_diffs + 3000, 27449);
  GEN H = zero_mat_fresh(n, n), q = gen_1;
  for (;;) {
    ulong p = prime_walk_next(w);
    ulong dp = Z_mod_word(d, p);
    if (!dp) continue;
    ulong av2 = avma;
    GEN X = Flm_gauss_worker(intmat_to_Flm(M, p), matid_Flm(n), p);
    if (!X) {
      // M is singular modulo a prime that does not divide d: either d is
      // no multiple of det M, or M is singular and every prime fails.
      avma = av2;
      if (!dexact) dexact = det(M);
      if (gtestzero(dexact)) vesk_error(e_MATINV);
      continue;
    }
    scale_Flm(X, dp, p);
    GEN qp = Z_mul_uword(p, q);
    long stable = Z_crt_center_step(H, X, q, qp, p);
    q = qp;
    if (debug_level > 5) timer_msg("inverse mod %ld (stable=%ld)", (long)p, stable);
    if (stable && q != gen_1 && is_scaled_inverse(M, H, d)) {
      if (debug_level > 5) timer_msg("ZM_inv done");
      return gc_result(av, gdup(H));
    }
    if (avma < lim) {
      if (debugmem_level > 1) vesk_warn(e_WARNMEM, "ZM_inv");
      bool d_is_det = d == dexact;
      GEN* vars[] = {&H, &q, &dexact};
      gerepile_many(av, vars, dexact ? 3 : 2);
      if (d_is_det) d = dexact;
    }
  }
}

GEN QM_inv_det(GEN M, GEN d) {
  ulong av = avma;
  GEN c;
  GEN M1 = Q_split_content(M, &c);
  GEN H = c ? ZM_inv(M1, gquotient(d, c)) : ZM_inv(M1, d);
  return gc_result(av, H);
}

// ---------------------------------------------------------------------------
// Systems of congruences.

static GEN scalar_diagonal(GEN D, long m) {
  if (m < 0) vesk_error(e_MISC, "negative size in fill_scalmat");
  return matscalar(D, m);
}

// y with H y = B for a matrix H in Hermite form (upper staircase, pivots
// in increasing rows), y integral; null when there is none.
static GEN hnf_staircase_solve(GEN H, GEN B) {
  ulong av = avma;
  long r = lg(H) - 1, m = lg(B) - 1;
  GEN y = alloc_typed((ulong)r + 1, t_COL);
  long row = m;
  for (long j = r; j >= 1; j--) {
    GEN c = comp(H, j);
    while (row > 0 && gtestzero(comp(c, row))) row--;
    GEN s = comp(B, row);
    for (long k = j + 1; k <= r; k++) s = Z_sub(s, Z_mul(mcoef(H, row, k), comp(y, k)));
    GEN qt;
    if (!Z_divides(s, comp(c, row), &qt)) {
      avma = av;
      return nullptr;
    }
    y[j] = (long)qt;
    row--;
  }
  GEN R = r ? gtimes(H, y) : zero_col(m);
  for (long i = 1; i <= m; i++)
    if (!gtestequal(comp(R, i), comp(B, i))) {
      avma = av;
      return nullptr;
    }
  return y;
}

static GEN cut_rows(GEN U, long a, long b, long n) {
  GEN z = alloc_typed((ulong)(b - a + 2), t_MAT);
  for (long j = a; j <= b; j++) z[j - a + 1] = (long)vec_slice(comp(U, j), 1, n);
  return z;
}

// x - L round(c), L an LLL-reduced basis of the lattice of the columns of
// K and c the coordinates of the projection of x on their span (L^-1 x
// when L is square).
static GEN reduce_mod_lattice(GEN x, GEN K) {
  if (lg(K) == 1) return x;
  GEN T = lllint(K);
  if (lg(T) == 1) return x;
  GEN L = gtimes(K, T), Lt = gtrans(L);
  GEN c = matsolve(gtimes(Lt, L), gtimes(Lt, x));
  return gminus(x, gtimes(L, ground(c)));
}

GEN gaussmodulo(GEN M, GEN D, GEN B, GEN* ptK) {
  ulong av = avma;
  if (typ(M) != t_MAT) vesk_error(e_TYPE, "gaussmodulo");
  long n = lg(M) - 1;
  if (!n) {
    bool ok = (typ(B) == t_INT || (is_vec_type(typ(B)) && lg(B) == 1)) &&
              (typ(D) == t_INT || (is_vec_type(typ(D)) && lg(D) == 1));
    if (!ok) vesk_error(e_CONSIST, "gaussmodulo");
    // No unknowns: the empty vector solves 0 = B exactly when B vanishes
    // modulo D.
    bool solvable = typ(B) != t_INT || gtestzero(B) || (typ(D) == t_INT && !gtestzero(D) && Z_divides(B, D, nullptr));
    if (!solvable) return gen_0;
    if (ptK) *ptK = alloc_typed(1, t_MAT);
    return alloc_typed(1, t_COL);
  }
  long m = nrows(M);
  GEN Delta;
  if (typ(D) == t_INT) Delta = scalar_diagonal(D, m);
  else {
    if (typ(D) != t_VEC && typ(D) != t_COL) vesk_error(e_TYPE, "gaussmodulo");
    if (lg(D) - 1 != m) vesk_error(e_CONSIST, "gaussmodulo");
    Delta = vec_to_diagmat(D);
  }
  if (typ(B) == t_INT) B = const_typed(t_COL, m, B);
  else if (typ(B) != t_COL) vesk_error(e_TYPE, "gaussmodulo");
  if (lg(B) - 1 != m) vesk_error(e_CONSIST, "gaussmodulo");
  GEN U, H = hnfall(concat(M, Delta), &U, 1);
  GEN y = hnf_staircase_solve(H, B);
  if (!y) {
    avma = av;
    return gen_0;
  }
  // The last r columns of U give H, the others the relations; with a rank
  // r below m (a zero modulus on a dependent row) the split moves with r.
  long r = lg(H) - 1, tot = lg(U) - 1;
  GEN K = cut_rows(U, 1, tot - r, n);
  GEN U2 = cut_rows(U, tot - r + 1, tot, n);
  GEN x = r ? gtimes(U2, y) : zero_col(n);
  x = reduce_mod_lattice(x, K);
  if (!ptK) return gc_result(av, x);
  GEN z = make_vec2(x, K);
  z = gc_result(av, gdup(z));
  *ptK = comp(z, 2);
  return comp(z, 1);
}

GEN matsolvemod(GEN M, GEN D, GEN B, long flag) {
  ulong av = avma;
  if (!flag) return gaussmodulo(M, D, B, nullptr);
  GEN K, x = gaussmodulo(M, D, B, &K);
  if (x == gen_0) return gen_0;
  return gc_result(av, make_vec2(x, K));
}

GEN gaussmodulo2(GEN M, GEN D, GEN B) { return matsolvemod(M, D, B, 1); }
GEN gaussmodulo1(GEN M, GEN D, GEN B) { return matsolvemod(M, D, B, 0); }

}  // namespace vesk
