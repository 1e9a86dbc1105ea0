// Hecke L-functions of the characters of a ray class group at s = 1 and
// at s = 0 (with the order of vanishing), through the functional equation.
//
// With A = c(chi) = sqrt(|d_k| N(f) / pi^N) / 2^r2, the gamma factor
// g(s) = Gamma(s/2)^a Gamma((s+1)/2)^b Gamma(s)^r2 (b = q the real places
// of the conductor, a = r1 - q) and Lambda(s) = A^s g(s) L(s, chi),
//
//   Lambda(s) = sum_n a_n F_s(n/A) + W(chi) sum_n conj(a_n) F_(1-s)(n/A),
//
// F_s(x) = (1/2 pi i) int g(z) x^-z dz / (z - s) along a line right of s,
// which is the sum of the residues at z = s and at the poles -m of g: a
// power series in x with polynomials in log x as coefficients.  Its terms
// grow to about the inverse of the accuracy before they cancel at the
// largest x, so the tables are built at twice the working precision.
//
// The Dirichlet coefficients a_n of each character are exact, in Z[z]
// modulo z^o - 1 (z a primitive o-th root of unity), in one block from the
// allocator per character.
#include <cmath>
#include <cstdint>

#include "arith/arith.h"
#include "classgroup/classgroup.h"
#include "ideals/ideals.h"
#include "kernel/kernel.h"
#include "kernel/real.h"
#include "linalg/linalg.h"
#include "numberfield/numberfield.h"
#include "runtime/runtime.h"
#include "transcendental/transcendental.h"

namespace vesk {

namespace {

// ---------------------------------------------------------------------------
// Truncated power series in eps: GEN vectors of D reals (index 1 = eps^0).

GEN ser_zero(long D) {
  GEN z = alloc_typed((ulong)D + 1, t_VEC);
  for (long i = 1; i <= D; i++) z[i] = (long)gen_0;
  return z;
}

GEN ser_mul(GEN a, GEN b, long D) {
  GEN z = ser_zero(D);
  for (long i = 1; i <= D; i++)
    for (long j = 1; i + j - 1 <= D; j++) z[i + j - 1] = (long)gplus(comp(z, i + j - 1), gtimes(comp(a, i), comp(b, j)));
  return z;
}

// a / (c + d eps).
GEN ser_div_lin(GEN a, GEN c, GEN d, long D) {
  GEN z = alloc_typed((ulong)D + 1, t_VEC);
  for (long k = 1; k <= D; k++) {
    GEN t = comp(a, k);
    if (k > 1) t = gminus(t, gtimes(d, comp(z, k - 1)));
    z[k] = (long)gquotient(t, c);
  }
  return z;
}

// exp(f) for f with f_0 = 0.
GEN ser_exp(GEN f, long D, long wp) {
  GEN e = ser_zero(D);
  e[1] = (long)real_from_word(1, wp);
  for (long k = 1; k < D; k++) {
    GEN s = gen_0;
    for (long j = 1; j <= k; j++) s = gplus(s, gmulsg(j, gtimes(comp(f, j + 1), comp(e, k - j + 1))));
    e[k + 1] = (long)gquotient(s, int_from_word(k));
  }
  return e;
}

// The regular part of the gamma factor at the poles of each parity:
// exp(u log Gamma(1 + eps/2) + v log Gamma(1/2 + eps/2) + r2 log Gamma(1 + eps))
// times 2^u sqrt(pi)^v (the 2 from Gamma(eps/2) = 2 Gamma(1 + eps/2) / eps).
GEN gamma_base(long u, long v, long r2, long D, long wp) {
  GEN f = ser_zero(D);
  GEN eul = Euler(wp), l2 = log2_const(wp);
  for (long k = 1; k < D; k++) {
    GEN zk = k == 1 ? eul : szeta(k, wp);
    GEN sg = (k & 1) ? gen_m1 : gen_1;
    GEN c1 = gquotient(gtimes(sg, zk), int_from_word(k));  // log Gamma(1 + eps)
    GEN c1h = gquotient(c1, Z_pow_word(int_from_word(2), (ulong)k));
    GEN ch;
    if (k == 1) ch = gquotient(gplus(eul, gmulsg(2, l2)), int_from_word(-2));
    else ch = gtimes(c1h, int_from_word((1L << k) - 1));
    GEN t = gplus(gplus(gmulsg(u, c1h), gmulsg(v, ch)), gmulsg(r2, c1));
    f[k + 1] = (long)t;
  }
  GEN e = ser_exp(f, D, wp);
  GEN c = gtimes(Z_pow_word(int_from_word(2), (ulong)u), gpow_word(gsqrt(Pi(wp), wp), v));
  for (long k = 1; k <= D; k++) e[k] = (long)gtimes(comp(e, k), c);
  return e;
}

// The expansion of F_s: entry m + 1 (m = 0 .. i0 - 1) holds the
// coefficients c_(m, j) of log(x)^j in the coefficient of x^m.
struct fs_table {
  GEN c;       // t_VEC of t_VEC
  GEN pole1;   // pi^(a/2), the residue at z = 1 (s = 1 only), else null
  GEN expo;    // t_VECSMALL: the largest binary exponent of the c_(m, j)
};

fs_table fs_build(long a, long b, long r2, long s, long i0, long D, long wp) {
  fs_table T;
  T.pole1 = s == 1 ? gpow_word(gsqrt(Pi(wp), wp), a) : nullptr;
  GEN Y[2] = {gamma_base(a, b, r2, D, wp), gamma_base(b, a, r2, D, wp)};
  GEN Z = ser_zero(D);
  Z[1] = (long)real_from_word(1, wp);
  GEN half = ghalf;
  T.c = alloc_typed((ulong)i0 + 1, t_VEC);
  for (long m = 1; m <= i0; m++) T.c[m] = (long)gen_0;
  ulong av = avma, lim = gc_limit(av);
  for (long m = 0; m < i0; m++) {
    long par = m & 1;
    GEN& y = Y[par];
    if (m >= 1) {
      GEN c = gquotient(int_from_word(-m), gen_2);
      for (long k = 0; k < a; k++) y = ser_div_lin(y, c, half, D);
      for (long k = 0; k < r2; k++) Z = ser_div_lin(Z, int_from_word(-m), gen_1, D);
    }
    if (m >= 2) {
      GEN c = gquotient(int_from_word(1 - m), gen_2);
      for (long k = 0; k < b; k++) y = ser_div_lin(y, c, half, D);
    }
    long p = (par ? b : a) + r2;
    GEN G = ser_mul(y, Z, D);
    GEN H;
    long deg;
    if (s == 0 && m == 0) {
      H = G;  // the pole of 1/z raises the order by one
      deg = p + 1;
    } else {
      H = ser_div_lin(G, int_from_word(-(m + s)), gen_1, D);
      deg = p;
    }
    GEN cm = alloc_typed((ulong)deg + 1, t_VEC);
    GEN jf = gen_1;
    for (long j = 0; j < deg; j++) {
      if (j) jf = gmulsg(-j, jf);  // (-1)^j j!
      cm[j + 1] = (long)gquotient(comp(H, deg - j), jf);
    }
    T.c[m + 1] = (long)cm;
    if (low_stack(lim)) {
      if (debugmem_level > 1) vesk_warn(e_WARNMEM, "bnrL1");
      GEN keep[4] = {Y[0], Y[1], Z, T.c};
      gerepile_arr(av, keep, 4);
      Y[0] = keep[0];
      Y[1] = keep[1];
      Z = keep[2];
      T.c = keep[3];
    }
  }
  T.expo = alloc_typed((ulong)i0 + 1, t_VECSMALL);
  for (long m = 0; m < i0; m++) {
    GEN cm = comp(T.c, m + 1);
    long e = -(1L << 29);
    for (long j = 1; j < lg(cm); j++)
      if (!gtestzero(comp(cm, j)) && gexpo(comp(cm, j)) > e) e = gexpo(comp(cm, j));
    T.expo[m + 1] = e;
  }
  return T;
}

// The cost of F_s(x) adapted to x: the last power of x whose terms reach
// the absolute accuracy 2^-bits (the tail decays faster than any power),
// and the precision that the largest term, whose cancellation the sum must
// survive, asks for.  Both are read off the binary exponents of the table.
void fs_plan(const fs_table& T, double x, long D, long bits, long wp, long* mmax, long* prec) {
  double lx = std::log2(x), lL = std::fabs(std::log(x));
  double ll = D * (lL > 1 ? std::log2(lL) : 0.0);
  long i0 = lg(T.c) - 1, last = -1;
  double peak = 0;
  for (long m = 0; m < i0; m++) {
    if (T.expo[m + 1] < -(1L << 28)) continue;
    double e = (double)T.expo[m + 1] + (double)m * lx + ll;
    if (e > -(double)bits - 64) last = m;
    if (e > peak) peak = e;
  }
  *mmax = last;
  long p = (long)((double)bits + peak + 96) / 32 + 3;
  *prec = p < wp ? p : wp;
}

// F_s(x) from the table, L = log x: Horner in x over the powers, each
// coefficient a polynomial in L of the pole order's length.
GEN fs_eval(const fs_table& T, GEN x, GEN L, long mmax) {
  GEN r = gen_0;
  for (long m = mmax; m >= 0; m--) {
    GEN cm = comp(T.c, m + 1);
    GEN P = gen_0;
    for (long j = lg(cm) - 1; j >= 1; j--) P = gplus(gtimes(P, L), comp(cm, j));
    r = gplus(gtimes(r, x), P);
  }
  if (T.pole1) r = gplus(r, gquotient(T.pole1, x));
  return r;
}

// ---------------------------------------------------------------------------
// Character data.

// One conductor: its ray class group with generators, the modulus, the
// number q of its real places, the constant c(chi), and the primes of the
// given modulus that do not divide it.
enum : long {
  CG_BNR = 1, CG_MOD = 2, CG_Q = 3, CG_C = 4, CG_DIFF = 5, CG_LENGTH = 6
};
inline GEN cg_get_bnr(GEN g) { return comp(g, CG_BNR); }
inline GEN cg_get_mod(GEN g) { return comp(g, CG_MOD); }
inline long cg_get_q(GEN g) { return int_to_word(comp(g, CG_Q)); }
inline GEN cg_get_c(GEN g) { return comp(g, CG_C); }
inline GEN cg_get_diff(GEN g) { return comp(g, CG_DIFF); }

// One character: its exponents, its record on the given group, the
// primitive record on its conductor's group, and the index of its group.
enum : long { CD_CHI = 1, CD_REC = 2, CD_PRIM = 3, CD_GROUP = 4, CD_LENGTH = 5 };
inline GEN cd_get_chi(GEN c) { return comp(c, CD_CHI); }
inline GEN cd_get_rec(GEN c) { return comp(c, CD_REC); }
inline GEN cd_get_prim(GEN c) { return comp(c, CD_PRIM); }
inline long cd_get_group(GEN c) { return int_to_word(comp(c, CD_GROUP)); }

// c(chi) = sqrt(|d_k| N(f0) / pi^N) / 2^r2.
GEN conductor_constant(GEN nf, GEN f0, long prec) {
  long N = nf_get_degree(nf), r1, r2;
  nf_get_sign(nf, &r1, &r2);
  GEN d = gtimes(gabs(nf_get_disc(nf), 0), idealnorm(nf, f0));
  GEN x = gquotient(gtofp(d, prec), gpow_word(Pi(prec), N));
  return gquotient(gsqrt(x, prec), Z_pow_word(int_from_word(2), (ulong)r2));
}

// The primes of the factorisation fa (of f0) that do not divide g0.
GEN primes_not_dividing(GEN nf, GEN fa, GEN g0) {
  GEN P = comp(fa, 1);
  long l = lg(P), k = 0;
  GEN z = alloc_typed((ulong)l, t_VEC);
  for (long i = 1; i < l; i++)
    if (idealval(nf, g0, comp(P, i)) == 0) z[++k] = (long)comp(P, i);
  set_lg(z, k + 1);
  return z;
}

long real_places(GEN mod) {
  GEN arch = comp(mod, 2);
  long r = 0;
  for (long i = 1; i < lg(arch); i++)
    if (!gtestzero(comp(arch, i))) r++;
  return r;
}

// chi(pr) of the primitive character: an exponent modulo its order.
long chi_at_prime(GEN cg, GEN prim, GEN pr) {
  return chi_value_index(prim, isprincipalray(cg_get_bnr(cg), pr));
}

// z^e as a complex number (or a real for real characters).
GEN zeta_power(GEN rec, long e, long prec) {
  long o = chi_get_order(rec);
  if (o <= 2) return (e & 1) ? gen_m1 : gen_1;
  return chi_root_power(e, o, prec);
}

}  // namespace

namespace {

// ---------------------------------------------------------------------------
// Dirichlet coefficients.

// The prime ideals of norm at most N0 prime to the conductor of the group:
// [norms (t_VECSMALL), their classes in the conductor's group].
GEN group_primes(GEN nf, GEN cg, long N0) {
  GEN f0 = comp(cg_get_mod(cg), 1), fZ = mcoef(f0, 1, 1);
  long cap = 1;
  ulong p = 0;
  for (const unsigned char* d = prime_diffs;; d++) {
    ulong gap = 0;
    while (*d == 0xff) gap += *d++;
    if (!*d) break;
    p += gap + *d;
    if (p > (ulong)N0) break;
    cap += nf_get_degree(nf);
  }
  GEN norms = alloc_typed((ulong)cap, t_VECSMALL), cls = alloc_typed((ulong)cap, t_VEC);
  long k = 0;
  p = 0;
  for (const unsigned char* d = prime_diffs;; d++) {
    ulong gap = 0;
    while (*d == 0xff) gap += *d++;
    if (!*d) break;
    p += gap + *d;
    if (p > (ulong)N0) break;
    GEN P = int_from_uword(p);
    bool ramified = Z_mod_word(fZ, p) == 0;
    GEN dec = idealprimedec(nf, P);
    for (long i = 1; i < lg(dec); i++) {
      GEN pr = comp(dec, i);
      uint64_t q = 1;
      long f = int_to_word(pr_get_f(pr));
      for (long j = 0; j < f && q <= (uint64_t)N0; j++) q *= p;
      if (q > (uint64_t)N0) continue;
      if (ramified && idealval(nf, f0, pr) > 0) continue;
      k++;
      norms[k] = (long)q;
      ulong av = avma;
      cls[k] = (long)gc_result(av, isprincipalray(cg_get_bnr(cg), pr));
    }
  }
  set_lg(norms, k + 1);
  set_lg(cls, k + 1);
  return make_vec2(norms, cls);
}

// The coefficients a_1 .. a_N0 of L(s, chi) on 1, z, ..., z^(o-1): entry
// n * o + k, in a block from the allocator that the caller frees.
int32_t* character_coeffs(GEN primes, GEN prim, long N0) {
  long o = chi_get_order(prim);
  size_t words = (size_t)(N0 + 1) * (size_t)o;
  int32_t* a = (int32_t*)vesk_malloc(words * sizeof(int32_t));
  for (size_t i = 0; i < words; i++) a[i] = 0;
  a[o] = 1;
  GEN norms = comp(primes, 1), cls = comp(primes, 2);
  for (long i = 1; i < lg(norms); i++) {
    long q = norms[i], e = chi_value_index(prim, comp(cls, i));
    // Times 1 / (1 - chi(pr) q^-s): in increasing n, a[n] += z^e a[n / q]
    // with a[n / q] already multiplied.
    for (long n = q; n <= N0; n += q) {
      const int32_t* src = a + (size_t)(n / q) * (size_t)o;
      int32_t* dst = a + (size_t)n * (size_t)o;
      for (long j = 0; j < o; j++) {
        if (!src[j]) continue;
        long t = j + e;
        if (t >= o) t -= o;
        dst[t] += src[j];
      }
    }
    interrupt_point();
  }
  return a;
}

// The coefficient blocks of the characters of one group, freed together
// when the scope ends, also when an error or an interrupt passes.
struct coeff_blocks {
  int32_t** p;
  long n;
  explicit coeff_blocks(long k) : p((int32_t**)vesk_malloc(sizeof(int32_t*) * (size_t)(k > 0 ? k : 1))), n(k) {
    for (long i = 0; i < n; i++) p[i] = nullptr;
  }
  ~coeff_blocks() {
    for (long i = 0; i < n; i++)
      if (p[i]) vesk_free(p[i]);
    vesk_free(p);
  }
  coeff_blocks(const coeff_blocks&) = delete;
  coeff_blocks& operator=(const coeff_blocks&) = delete;
};

// sum_n a_n F[n] with a_n evaluated at z.
GEN coeff_sum(const int32_t* a, long o, long N0, GEN F, GEN z, long prec) {
  GEN r = gen_0;
  for (long k = o - 1; k >= 0; k--) {
    ulong av = avma;
    GEN s = gen_0;
    for (long n = 1; n <= N0; n++) {
      long c = a[(size_t)n * (size_t)o + (size_t)k];
      if (c) s = gplus(s, gmulsg(c, comp(F, n)));
    }
    s = gc_result(av, gtofp(s, prec));
    r = gplus(gtimes(r, z), s);  // Horner in z
  }
  return r;
}

// ---------------------------------------------------------------------------
// The values.

// Euler factors at the primes of f that do not divide the conductor: flag
// 1 the product of (1 - chi(pr) / N pr); flag 0 that of log N pr where
// chi(pr) = 1 (counted in *r) and of 1 - chi(pr) elsewhere.
GEN ComputeAChi(GEN nf, GEN cg, GEN prim, long* r, long flag, long prec) {
  GEN diff = cg_get_diff(cg), A = gen_1;
  *r = 0;
  for (long i = 1; i < lg(diff); i++) {
    GEN pr = comp(diff, i);
    GEN N = idealnorm(nf, pr);
    long e = chi_at_prime(cg, prim, pr);
    GEN c = zeta_power(prim, e, prec);
    if (flag) A = gtimes(A, gminus(gen_1, gquotient(c, N)));
    else if (e == 0) {
      A = gtimes(A, glog(gtofp(N, prec), prec));
      (*r)++;
    } else A = gtimes(A, gminus(gen_1, c));
  }
  return A;
}

GEN GetValue(GEN nf, GEN cg, GEN prim, GEN W, GEN S, GEN T, long flag, long prec) {
  long r1, r2, q = cg_get_q(cg);
  nf_get_sign(nf, &r1, &r2);
  bool is_real = chi_get_order(prim) <= 2;
  if (flag & 1) {
    GEN piq = gpow_word(gsqrt(Pi(prec), prec), r1 - q);
    GEN L = gquotient(gplus(S, gtimes(W, T)), gtimes(cg_get_c(cg), piq));
    if (is_real) L = real(L);
    if (flag & 2) {
      long rr;
      L = gtimes(L, ComputeAChi(nf, cg, prim, &rr, 1, prec));
    }
    return gtofp(L, prec);
  }
  GEN den = gtimes(Z_pow_word(int_from_word(2), (ulong)(r1 - q)), gpow_word(gsqrt(Pi(prec), prec), q));
  GEN L = gquotient(gplus(gtimes(W, gconj(S)), gconj(T)), den);
  if (is_real) L = real(L);
  long r = r1 - q + r2;
  if (flag & 2) {
    long rr;
    L = gtimes(L, ComputeAChi(nf, cg, prim, &rr, 0, prec));
    r += rr;
  }
  return make_vec2(int_from_word(r), gtofp(L, prec));
}

}  // namespace

namespace {

// The sums S(chi) = sum a_n F_1(n/c) and T(chi) = sum conj(a_n) F_0(n/c)
// of the characters of each conductor group (conjugate partners skipped:
// skip[i] set).
void GetST(GEN nf, GEN groups, GEN cgs, GEN chars, GEN skip, GEN* pS, GEN* pT, long prec) {
  long r1, r2;
  nf_get_sign(nf, &r1, &r2);
  long nch = lg(chars) - 1, ng = lg(groups) - 1;
  GEN S = alloc_typed((ulong)nch + 1, t_VEC), T = alloc_typed((ulong)nch + 1, t_VEC);
  for (long i = 1; i <= nch; i++) S[i] = T[i] = (long)gen_0;
  long wp = 2 * prec - 1;
  GEN gam = zeta_gamma_factor(r1, r2, 32 * prec - 58);
  bool enough;
  long i0 = zeta_cik_constant(r1, r2, 32 * prec - 54, gam, &enough);
  // Fewer poles than the accuracy needs would give wrong digits silently.
  if (!enough)
    vesk_error(e_MISC, "precision too high in bnrL1: more than %ld poles of the gamma factor needed",
               ZETA_MAX_POLES);
  long N0max = 0;
  GEN N0s = alloc_typed((ulong)ng + 1, t_VECSMALL);
  for (long g = 1; g <= ng; g++) {
    N0s[g] = initzeta_bound(cg_get_c(comp(cgs, g)), gam);
    if (N0s[g] > N0max) N0max = N0s[g];
  }
  if ((ulong)N0max > maxprime) vesk_error(e_MISC, "Not enough precomputed primes (need all p <= %ld)", N0max);
  for (long g = 1; g <= ng; g++) {
    GEN G = comp(groups, g), cg = comp(cgs, g);
    long N0 = N0s[g], q = cg_get_q(cg);
    if (debug_level >= 2) err_printf("* conductor no %ld/%ld (N = %ld)\n\tInit: ", g, ng, N0);
    ulong av = avma;
    long a = r1 - q, b = q, D = r2 + q > r1 - q + 1 + r2 ? r2 + q : r1 - q + 1 + r2;
    fs_table T0 = fs_build(a, b, r2, 0, i0, D, wp);
    fs_table T1 = fs_build(a, b, r2, 1, i0, D, wp);
    // The coefficients first: F_s(n/c) is needed only where some a_n is
    // not 0 (most n are not norms of ideals once the degree exceeds 2).
    GEN primes = group_primes(nf, cg, N0);
    long nk = lg(G) - 1;
    coeff_blocks blocks(nk);
    char* need = (char*)vesk_malloc((size_t)N0 + 1);
    heap_block_guard hold_need(need);
    for (long n = 0; n <= N0; n++) need[n] = 0;
    for (long k = 1; k <= nk; k++) {
      long i = G[k];
      if (skip[i]) continue;
      GEN prim = cd_get_prim(comp(chars, i));
      long o = chi_get_order(prim);
      const int32_t* a = blocks.p[k - 1] = character_coeffs(primes, prim, N0);
      for (long n = 1; n <= N0; n++)
        for (long j = 0; j < o && !need[n]; j++)
          if (a[(size_t)n * (size_t)o + (size_t)j]) need[n] = 1;
    }
    GEN F0 = alloc_typed((ulong)N0 + 1, t_VEC), F1 = alloc_typed((ulong)N0 + 1, t_VEC);
    GEN ic = gquotient(real_from_word(1, wp), gtofp(cg_get_c(cg), wp));
    double icd = 1.0 / rtodbl(cg_get_c(cg));
    long bits = 32 * (prec - 1);
    for (long n = 1; n <= N0; n++) {
      F0[n] = F1[n] = (long)gen_0;
      if (!need[n]) continue;
      ulong av2 = avma;
      long m0, m1, p0, p1;
      fs_plan(T0, n * icd, D, bits, wp, &m0, &p0);
      fs_plan(T1, n * icd, D, bits, wp, &m1, &p1);
      long p = p0 > p1 ? p0 : p1;
      GEN x = gtofp(gmulsg(n, ic), p), L = glog(x, p);
      GEN f0 = fs_eval(T0, x, L, m0), f1 = fs_eval(T1, x, L, m1);
      GEN keep[2] = {gtofp(f0, prec + 1), gtofp(f1, prec + 1)};
      gerepile_arr(av2, keep, 2);
      F0[n] = (long)keep[0];
      F1[n] = (long)keep[1];
    }
    for (long k = 1; k <= nk; k++) {
      long i = G[k];
      if (skip[i]) continue;
      if (debug_level >= 2) err_printf("\tcharacter no: %ld (%ld/%ld)\n", i, k, nk);
      GEN prim = cd_get_prim(comp(chars, i));
      long o = chi_get_order(prim);
      GEN z = zeta_power(prim, 1, prec + 1);
      S[i] = (long)coeff_sum(blocks.p[k - 1], o, N0, F1, z, prec + 1);
      T[i] = (long)gconj(coeff_sum(blocks.p[k - 1], o, N0, F0, z, prec + 1));
    }
    GEN keep[2] = {S, T};
    gerepile_arr(av, keep, 2);
    S = keep[0];
    T = keep[1];
  }
  if (debug_level >= 2) timer_msg("S&T");
  *pS = S;
  *pT = T;
}

// The character of Cl trivial on H of the digits k: chi_j = cyc_j sum_i
// k_i U_ij / d_i modulo cyc_j, from D = U H V.
GEN character_from_digits(GEN k, GEN U, GEN d, GEN cyc) {
  long n = lg(cyc) - 1;
  GEN chi = alloc_typed((ulong)n + 1, t_VEC);
  for (long j = 1; j <= n; j++) {
    GEN s = gen_0;
    for (long i = 1; i < lg(d); i++)
      if (k[i]) s = gplus(s, gquotient(gmulsg(k[i], mcoef(U, i, j)), comp(d, i)));
    s = gtimes(s, comp(cyc, j));
    if (typ(s) != t_INT) vesk_error(e_BUG, "bnrL1");
    chi[j] = (long)Z_mod(s, comp(cyc, j));
  }
  return chi;
}

GEN conj_character(GEN chi, GEN cyc) {
  GEN z = alloc_typed((ulong)lg(chi), t_VEC);
  for (long j = 1; j < lg(chi); j++) z[j] = (long)Z_mod(negation(comp(chi, j)), comp(cyc, j));
  return z;
}

}  // namespace

GEN bnrL1(GEN bnr, GEN H, long flag, long prec) {
  ulong av = avma;
  // Only the two documented flag bits exist; anything else is refused
  // rather than read as one of them.
  if (flag < 0 || flag > 3) vesk_error(e_FLAG, "bnrL1");
  checkbigray_gen(bnr);
  GEN bnf = bnr_get_bnf(bnr), nf = bnf_get_nf(bnf);
  if (nf_get_degree(nf) == 1) vesk_error(e_MISC, "the ground field must be distinct from Q");
  // The subgroup is checked on the given group first, so that a bad one is
  // reported by this command rather than by the conductor.
  GEN h = bnr_get_no(bnr);
  H = ray_subgroup_check(bnr, H, &h, true, "bnrL1");
  if (!(flag & 2)) {
    GEN c = conductor(bnr, H, 2);
    bnr = comp(c, 2);
    H = comp(c, 3);
  }
  h = bnr_get_no(bnr);
  H = ray_subgroup_check(bnr, H, &h, false, "bnrL1");
  long hh = int_to_word(h);
  if (hh == 1) vesk_error(e_MISC, "no non-trivial character in bnrL1");
  GEN cyc = bnr_get_cyc(bnr), mod = bid_get_mod(bnr_get_bid(bnr));
  GEN dtcr = chi_dtcr(cyc);
  GEN U = nullptr, V = nullptr;
  GEN Dm = smithall(H, &U, &V);
  long n = lg(cyc) - 1;
  GEN d = alloc_typed((ulong)n + 1, t_VEC);
  for (long i = 1; i <= n; i++) d[i] = (long)mcoef(Dm, i, i);

  // The characters of Cl / H, the trivial one last; a character whose
  // conjugate is already listed takes the conjugate of its value.
  GEN chars = alloc_typed((ulong)hh, t_VEC), partner = alloc_typed((ulong)hh, t_VECSMALL);
  GEN exps = alloc_typed((ulong)hh, t_VEC);
  GEN cgs = alloc_typed((ulong)hh, t_VEC), groups = alloc_typed((ulong)hh, t_VEC);
  long nch = 0, ng = 0;
  GEN digit = alloc_typed((ulong)n + 1, t_VECSMALL);
  for (long i = 1; i <= n; i++) digit[i] = 0;
  long r1, r2;
  nf_get_sign(nf, &r1, &r2);
  for (long step = 1; step < hh; step++) {
    long i = 1;
    while (i <= n && digit[i] == int_to_word(comp(d, i)) - 1) digit[i++] = 0;
    digit[i]++;
    GEN chi = character_from_digits(digit, U, d, cyc);
    nch++;
    exps[nch] = (long)chi;
    GEN cj = conj_character(chi, cyc);
    long p = 0;
    for (long k = 1; k < nch && !p; k++)
      if (gtestequal(comp(exps, k), cj) && !partner[k]) p = k;
    partner[nch] = p;
    if (p) {
      chars[nch] = (long)comp(chars, p);
      continue;
    }
    GEN cond = bnrconductorofchar(bnr, chi);
    long g = 0;
    for (long k = 1; k <= ng && !g; k++)
      if (same_modulus(cg_get_mod(comp(cgs, k)), cond)) g = k;
    if (!g) {
      bool eq = same_modulus(cond, mod);
      GEN cb = eq ? bnr : Buchray(bnf, cond, 5);
      GEN diff = eq ? alloc_typed(1, t_VEC) : primes_not_dividing(nf, bid_get_fact(bnr_get_bid(bnr)), comp(cond, 1));
      GEN cg = alloc_typed(CG_LENGTH, t_VEC);
      cg[CG_BNR] = (long)cb;
      cg[CG_MOD] = (long)cond;
      cg[CG_Q] = (long)int_from_word(real_places(cond));
      cg[CG_C] = (long)conductor_constant(nf, comp(cond, 1), 2 * prec - 1);
      cg[CG_DIFF] = (long)diff;
      cgs[++ng] = (long)cg;
      groups[ng] = (long)alloc_typed(1, t_VECSMALL);
      g = ng;
    }
    GEN rec = chi_init(chi, dtcr, nullptr, prec);
    GEN prim = chi_transfer(bnr, cg_get_bnr(comp(cgs, g)), chi, prec);
    if (typ(prim) == t_INT) prim = rec;
    GEN cd = alloc_typed(CD_LENGTH, t_VEC);
    cd[CD_CHI] = (long)chi;
    cd[CD_REC] = (long)rec;
    cd[CD_PRIM] = (long)prim;
    cd[CD_GROUP] = (long)int_from_word(g);
    chars[nch] = (long)cd;
    // Append nch to group g.
    GEN G = comp(groups, g);
    GEN G2 = alloc_typed((ulong)lg(G) + 1, t_VECSMALL);
    for (long k = 1; k < lg(G); k++) G2[k] = G[k];
    G2[lg(G)] = nch;
    groups[g] = (long)G2;
  }
  set_lg(cgs, ng + 1);
  set_lg(groups, ng + 1);
  set_lg(chars, nch + 1);

  // Root numbers, by conductor, on the primitive characters.
  GEN bnrs = alloc_typed((ulong)ng + 1, t_VEC), prims = alloc_typed((ulong)nch + 1, t_VEC);
  GEN gl = alloc_typed((ulong)ng + 1, t_VEC);
  for (long g = 1; g <= ng; g++) {
    bnrs[g] = (long)cg_get_bnr(comp(cgs, g));
    gl[g] = (long)comp(groups, g);
  }
  for (long i = 1; i <= nch; i++) prims[i] = (long)(partner[i] ? gen_0 : cd_get_prim(comp(chars, i)));
  // artin_numbers_by_conductor reads only the listed entries.
  GEN W = artin_numbers_by_conductor(gl, bnrs, prims, 1, prec);
  GEN S, T;
  GetST(nf, groups, cgs, chars, partner, &S, &T, prec);

  long len = (flag & 1) ? nch : nch + 1;
  GEN res = alloc_typed((ulong)len + 1, t_VEC);
  for (long i = 1; i <= nch; i++) {
    if (partner[i]) continue;
    GEN cd = comp(chars, i), cg = comp(cgs, cd_get_group(cd));
    res[i] = (long)GetValue(nf, cg, cd_get_prim(cd), comp(W, i), comp(S, i), comp(T, i), flag, prec);
  }
  for (long i = 1; i <= nch; i++)
    if (partner[i]) {
      GEN v = comp(res, partner[i]);
      res[i] = (long)((flag & 1) ? gconj(v) : make_vec2(comp(v, 1), gconj(comp(v, 2))));
    }
  if (!(flag & 1)) {
    // The trivial character: zeta_k (times the Euler factors of f).
    GEN hk = clgp_get_h(bnf_get_clgp(bnf)), R = bnf_get_reg(bnf), w = tu_get_w(bnf_get_tu(bnf));
    GEN v = negation(gquotient(gtimes(hk, R), w));
    long r = r1 + r2 - 1;
    if (flag & 2) {
      GEN P = comp(bid_get_fact(bnr_get_bid(bnr)), 1);
      for (long i = 1; i < lg(P); i++) v = gtimes(v, glog(gtofp(idealnorm(nf, comp(P, i)), prec), prec));
      r += lg(P) - 1;
    }
    res[len] = (long)make_vec2(int_from_word(r), gtofp(v, prec));
  }
  return gc_result(av, res);
}

}  // namespace vesk
