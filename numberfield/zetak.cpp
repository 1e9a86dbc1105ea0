// The Dedekind zeta function of a number field K through its functional
// equation.  With A = sqrt|dK| / (pi^(n/2) 2^r2) and G(s) = Gamma(s/2)^r1
// Gamma(s)^r2, Lambda(s) = A^s G(s) zeta_K(s) = Lambda(1 - s), and
//
//   Lambda(s) = res / (s (s - 1)) + sum_m a(m) [I_m(s) + I_m(1 - s)],
//
// I_m(s) the incomplete Mellin transform from 1 to infinity of the inverse
// Mellin transform f of G at m t / A.  I_m(s) is (m/A)^-s G(s) minus the
// integral from 0 to m/A, and the latter, expanded over the poles of G, is
// a polynomial in 1/(s + i - 1) whose coefficients do not depend on s: the
// correction table.  zetakinit builds everything that does not depend on
// s once; an evaluation costs N0 exponentials and a sum over the table.
// The working precision of the record is about twice the asked one, since
// the expansion of f at the largest m/A cancels heavily.
#include <algorithm>
#include <cstdint>

#include "arith/arith.h"
#include "classgroup/classgroup.h"
#include "generic/perm.h"
#include "kernel/real.h"
#include "numberfield/numberfield.h"
#include "polfactor/polfactor.h"
#include "runtime/runtime.h"
#include "transcendental/transcendental.h"

namespace vesk {

namespace {

// ---------------------------------------------------------------------------
// The Dirichlet coefficients.

// The residue degrees of the primes above p, in ascending order, into f
// (room for n entries); their number.
long residue_degrees(GEN nf, ulong p, long* f) {
  const ulong av = avma;
  GEN P = int_from_uword(p);
  long k = 0;
  if (!Z_mod_word(nf_get_index(nf), p)) {
    GEN L = idealprimedec(nf, P);
    for (long i = 1; i < lg(L); i++) f[k++] = int_to_word(pr_get_f(comp(L, i)));
  } else {
    GEN D = comp(FpX_factor_degrees(nf_get_pol(nf), P), 1);
    for (long i = 1; i < lg(D); i++) f[k++] = D[i];
  }
  avma = av;
  std::sort(f, f + k);
  return k;
}

}  // namespace

long* dirzetak_coeffs(GEN nf, long N) {
  if ((ulong)N + 1 >= (1UL << 24)) vesk_error(e_LGOVF);
  primelimit_check((ulong)N);
  long* c = (long*)vesk_malloc(sizeof(long) * (size_t)(N + 1));
  heap_block_guard gc(c);
  long* c2 = (long*)vesk_malloc(sizeof(long) * (size_t)(N + 1));
  heap_block_guard gc2(c2);
  c[0] = c2[0] = 0;
  for (long m = 1; m <= N; m++) c[m] = 0;
  if (N >= 1) c[1] = c2[1] = 1;
  long n = nf_get_degree(nf);
  long* f = (long*)vesk_malloc(sizeof(long) * (size_t)(n + 1));
  heap_block_guard gf(f);
  for (prime_walk w = prime_walk_start(); !prime_walk_done(w);) {
    ulong p = prime_walk_step(w);
    if (p > (ulong)N) break;
    long k = residue_degrees(nf, p, f);
    for (long i = 0; i < k; i++) {
      uint64_t q = 1;
      for (long j = 0; j < f[i] && q <= (uint64_t)N; j++) q *= p;
      if (q > (uint64_t)N) break;  // the degrees ascend: the others are larger still
      for (long m = 2; m <= N; m++) c2[m] = c[m];
      for (uint64_t qj = q; qj <= (uint64_t)N; qj *= q) {
        long lim = N / (long)qj;
        for (long m = 1; m <= lim; m++) c2[m * (long)qj] += c[m];
      }
      std::swap(c, c2);
    }
    interrupt_point();
  }
  // whichever array ends up as c is handed over; the guards keep the other
  if (gc.p == c) gc.p = nullptr;
  else gc2.p = nullptr;
  return c;
}

GEN dirzetak(GEN nf, GEN b) {
  if (typ(b) != t_INT) vesk_error(e_MISC, "not an integer type in dirzetak");
  if (sgn(b) <= 0) return alloc_typed(1, t_VEC);
  nf = checknf(nf);
  if (lgefint(b) > 3 || ((ulong)b[2] & 0x80000000UL))
    vesk_error(e_MISC, "too many terms in dirzetak");
  long N = int_to_word(b);
  long* c = dirzetak_coeffs(nf, N);
  heap_block_guard g(c);
  GEN z = alloc_typed((ulong)N + 1, t_VEC);
  for (long m = 1; m <= N; m++) z[m] = (long)int_from_word(c[m]);
  return z;
}

// ---------------------------------------------------------------------------
// The constants that size the computation, at 4 words whatever the call's
// precision.

GEN zeta_gamma_factor(long r1, long r2, long bits) {
  const ulong av = avma;
  const long pr = 4;
  long ru = r1 + r2, n = r1 + 2 * r2;
  GEN log2 = log2_const(pr);
  GEN c1 = R_mul_sword(n, gexp(gtimes(gquotient(int_from_word(-2 * r2), int_from_word(n)), log2), pr));
  GEN num = gtimes(gpow_word(real_from_word(n, pr), ru), gpow_word(Pi_mul2n(1, pr), ru - 1));
  GEN den = gmul2n(gpow_word(c1, ru + 1), r2);
  GEN c0 = gsqrt(gquotient(num, den), pr);
  GEN L0 = gplus(glog(c0, pr), R_mul_sword(bits, log2));
  GEN B = gquotient(L0, c1);
  GEN t = gquotient(gmulsg((ru + 1) * n, glog(B, pr)), gplus(gmulsg(4, L0), int_from_word(2 * ru + 2)));
  GEN g = gquotient(gplussg(1, t), gpow_half(B, n));
  return gerepile_copy(av, g);
}

long initzeta_bound(GEN x, GEN gam) {
  const ulong av = avma;
  GEN q = gquotient(x, gam);
  GEN N = typ(q) == t_REAL ? R_trunc2n(q, 0) : gtrunc(q);
  bool exact = typ(q) != t_REAL || !sgn(q) || expo(q) - 32 * (lg(q) - 2) + 1 < 0;
  if (!exact || lgefint(N) > 3 || (lgefint(N) == 3 && ((ulong)N[2] & 0x80000000UL)) || sgn(N) < 0)
    vesk_error(e_MISC, "need %Z coefficients in initzeta: computation impossible", N);
  long N0 = int_to_word(N);
  if (debug_level >= 2) err_printf("\ninitzeta: N0 = %Z\n", N);
  avma = av;
  return N0;
}

long zeta_cik_constant(long r1, long r2, long bits, GEN gam, bool* enough) {
  const ulong av = avma;
  const long pr = 4;
  GEN g = gtofp(gam, pr);
  GEN T = gtimes(gmul2n(gpow_word(real_from_word(5, pr), r1), r2 + bits),
               gsqrt(gquotient(gpow_word(Pi(pr), r2 - 3), g), pr));
  auto size_at = [&](long mid, long half) {
    return gtimes(gtimes(gpow_word(g, mid), gpow_word(factorial(half, pr), r1)),
                  gpow_word(factorial(mid, pr), r2));
  };
  long lo = 1, hi = ZETA_MAX_POLES;
  // Beyond the cap the tail of the pole expansion would be cut before it
  // is small: the values would carry digits that are not there.
  if (enough) *enough = gcompare(size_at(hi, hi / 2), T) >= 0;
  while (hi - lo >= 4) {
    const ulong av2 = avma;
    long mid = (lo + hi) / 2;
    if (gcompare(size_at(mid, (lo + hi) / 4), T) >= 0) hi = mid;
    else lo = mid;
    avma = av2;
  }
  long i0 = hi & ~1L;
  if (debug_level >= 2) {
    err_printf("i0 = %ld\n", i0);
    err_flush();
  }
  avma = av;
  return i0;
}

namespace {

// ---------------------------------------------------------------------------
// zetakinit.

// a / b as a real of P words, b an integer object.
GEN real_quot(long a, GEN b, long P) { return gquotient(real_from_word(a, P), b); }

// The coefficients e_0 .. e_deg of C exp(sum_{k=1}^K (c_k / k) x^k), from
// e_j = (1/j) sum_k c_k e_(j-k) (the derivative of the exponential).
GEN exp_series(GEN C, GEN c, long K, long deg) {
  GEN e = alloc_typed((ulong)deg + 2, t_VEC);
  e[1] = (long)C;
  for (long j = 1; j <= deg; j++) {
    GEN s = gen_0;
    for (long k = 1; k <= std::min(j, K); k++) s = gplus(s, gtimes(comp(c, k), comp(e, j - k + 1)));
    e[j + 1] = (long)gquotgs(s, j);
  }
  return e;
}

// The polar table: row i the Laurent coefficients of G at -(i - 1), entry 1
// the constant term, entry j >= 2 that of eps^-(j-1).
GEN polar_table(long r1, long r2, long i0, long P) {
  long ru = r1 + r2;
  GEN z = alloc_typed((ulong)ru + 3, t_VEC);  // z_1 = Euler's constant, z_k = zeta(k)
  z[1] = (long)Euler(P);
  for (long k = 2; k <= ru + 1; k++) z[k] = (long)szeta(k, P);
  GEN Ce = gmul2n(real_one(P), r1);
  GEN Co = gtimes(Ce, gpow_word(gsqrt(Pi(P), P), r1));  // 2^r1 pi^(r1/2)
  if (ru & 1) Co = negation(Co);
  GEN ce = alloc_typed((ulong)ru + 2, t_VEC), co = alloc_typed((ulong)r2 + 2, t_VEC);
  for (long k = 1; k <= ru + 1; k++) {
    GEN w = gplus(int_from_word(r2), real_quot(r1, gpow_word(gen_2, k), P));
    GEN t = gtimes(comp(z, k), w);
    ce[k] = (long)((k & 1) ? negation(t) : t);
  }
  for (long k = 1; k <= r2 + 1; k++) {
    GEN w = gminus(int_from_word(ru), real_quot(r1, gpow_word(gen_2, k), P));
    GEN t = gtimes(comp(z, k), w);
    co[k] = (long)gplus(int_from_word(ru), (k & 1) ? negation(t) : t);
  }
  co[1] = (long)gminus(comp(co, 1), R_mul_sword(r1, log2_const(P)));
  GEN rows = alloc_typed((ulong)i0 + 1, t_VEC);
  for (long mu = 0; 2 * mu < i0; mu++) {
    GEN E = exp_series(Ce, ce, ru + 1, ru);
    GEN O = exp_series(Co, co, r2 + 1, r2);
    GEN re = alloc_typed((ulong)ru + 2, t_VEC), ro = alloc_typed((ulong)ru + 2, t_VEC);
    for (long j = 1; j <= ru + 1; j++) {
      re[j] = (long)comp(E, ru + 2 - j);
      ro[j] = j <= r2 + 1 ? (long)comp(O, r2 + 2 - j) : (long)gen_0;
    }
    rows[2 * mu + 1] = (long)re;
    rows[2 * mu + 2] = (long)ro;
    GEN de = gtimes(gtimes(gpow_word(int_from_word(mu + 1), ru), gpow_word(int_from_word(2 * mu + 1), r2)),
                  gpow_word(gen_2, r2));
    Ce = gquotient(Ce, de);
    GEN d_o = gtimes(gpow_word(int_from_word(2 * mu + 3), ru), gpow_word(int_from_word(mu + 1), r2));
    Co = gquotient(gmul2n(Co, r1 - r2), d_o);
    if (r1 & 1) {
      Ce = negation(Ce);
      Co = negation(Co);
    }
    for (long k = 1; k <= ru + 1; k++) {
      GEN t = gplus(real_quot(r2, gpow_word(int_from_word(2 * mu + 1), k), P),
                   real_quot(ru, gpow_word(int_from_word(2 * mu + 2), k), P));
      ce[k] = (long)gplus(comp(ce, k), t);
    }
    for (long k = 1; k <= r2 + 1; k++) {
      GEN t = gplus(real_quot(ru, gpow_word(int_from_word(2 * mu + 3), k), P),
                   real_quot(r2, gpow_word(int_from_word(2 * mu + 2), k), P));
      co[k] = (long)gplus(comp(co, k), t);
    }
  }
  return rows;
}

// D[k][i] = sum_m (m/A)^(i-1) sum_l a(i, k + l) col_m[l].  The running
// powers live in reals of P words updated in place, so that the stack holds
// one row's garbage at a time.
GEN correction_table(GEN cols, const long* a, long N0, GEN invA, GEN polar, long ru, long i0,
                     long P) {
  GEN D = alloc_typed((ulong)ru + 1, t_MAT);
  for (long k = 1; k <= ru; k++) D[k] = (long)alloc_typed((ulong)i0 + 1, t_COL);
  GEN x = alloc_typed((ulong)N0 + 1, t_VEC), pw = alloc_typed((ulong)N0 + 1, t_VEC);
  for (long m = 1; m <= N0; m++) {
    x[m] = a[m] ? (long)R_mul_sword(m, invA) : (long)gen_0;
    pw[m] = a[m] ? (long)real_one(P) : (long)gen_0;
  }
  GEN acc[64];
  for (long i = 1; i <= i0; i++) {
    const ulong av = avma;
    GEN row = comp(polar, i);
    for (long k = 1; k <= ru; k++) acc[k] = gen_0;
    for (long m = 1; m <= N0; m++) {
      if (!a[m]) continue;
      GEN col = comp(cols, m);
      for (long k = 1; k <= ru; k++) {
        GEN s = gen_0;
        for (long l = 1; l <= ru + 1 - k; l++) s = gplus(s, gtimes(comp(row, k + l), comp(col, l)));
        acc[k] = gplus(acc[k], gtimes(comp(pw, m), s));
      }
      if ((m & 63) == 0) gerepile_arr(av, acc + 1, ru);
    }
    gerepile_arr(av, acc + 1, ru);
    for (long k = 1; k <= ru; k++) compref(comp(D, k), i) = acc[k];
    if (i < i0) {
      const ulong av2 = avma;
      for (long m = 1; m <= N0; m++) {
        if (!a[m]) continue;
        R_set(R_mul(comp(pw, m), comp(x, m)), comp(pw, m));
        avma = av2;
      }
    }
    interrupt_point();
  }
  return D;
}

}  // namespace

GEN zetakinit(GEN x, long prec) {
  const ulong av = avma;
  long kind = rk_none;
  GEN bnf = record_get_bnf(x, &kind);
  if (!bnf || (kind != rk_bnf && kind != rk_bnr) || nfroots_prec(bnf_get_nf(bnf)) < prec) {
    // A record short of precision is rebuilt from its polynomial: built
    // from the record, the class group would keep the regulator at the
    // record's precision.
    long k = rk_none;
    GEN nf = record_get_nf(x, &k);
    if (nf && nfroots_prec(nf) < prec) x = nf_get_pol(nf);
    else if (nf) x = nf;
    bnf = bnfinit0(x, 2, nullptr, prec);
  }
  GEN nf = bnf_get_nf(bnf);
  long P = 2 * prec - 2, r1, r2;
  nf_get_sign(nf, &r1, &r2);
  long n = r1 + 2 * r2, ru = r1 + r2;
  if (ru + 1 >= 64) vesk_error(e_IMPL, "zetakinit for fields of more than 62 places");
  GEN sqrtpi = gsqrt(Pi(P), P);
  GEN res = gquotient(gtimes(gmul2n(clgp_get_h(bnf_get_clgp(bnf)), r1), bnf_get_reg(bnf)),
                 tu_get_w(bnf_get_tu(bnf)));
  res = gtofp(res, P);
  GEN dK = real_from_int(nf_get_disc(nf), P);
  GEN A = gquotient(gsqrt(gabs(dK, P), P), gmul2n(gpow_word(sqrtpi, n), r2));
  GEN logA = glog(A, P);
  GEN gam = zeta_gamma_factor(r1, r2, 32 * prec - 58);
  long N0 = initzeta_bound(A, gam);
  bool enough;
  long i0 = zeta_cik_constant(r1, r2, 32 * prec - 54, gam, &enough);
  if (!enough)
    vesk_error(e_MISC, "precision too high in initzeta: more than %ld poles of the gamma factor needed",
               ZETA_MAX_POLES);
  GEN polar = polar_table(r1, r2, i0, P);
  if (debug_level >= 2) timer_msg("a(i,j)");
  long* a = dirzetak_coeffs(nf, N0);
  heap_block_guard ga(a);
  if (debug_level >= 2) timer_msg("coef");
  GEN invA = gquotient(real_one(P), A);
  GEN zero = zero_col(ru + 1);
  GEN cols = alloc_typed((ulong)N0 + 1, t_MAT);
  GEN logs = alloc_typed((ulong)N0 + 1, t_VEC);
  for (long m = 1; m <= N0; m++) {
    if (!a[m]) {
      cols[m] = (long)zero;
      logs[m] = (long)gen_0;
      continue;
    }
    GEN L = negation(glog(R_mul_sword(m, invA), P));
    GEN col = alloc_typed((ulong)ru + 2, t_COL);
    col[1] = (long)int_from_word(a[m]);
    col[2] = (long)gmulsg(a[m], L);
    for (long k = 2; k <= ru; k++) col[k + 1] = (long)gquotgs(gtimes(comp(col, k), L), k);
    cols[m] = (long)col;
    logs[m] = m == 1 ? (long)gen_0 : (long)negation(glog(real_from_word(m, P), P));
  }
  if (debug_level >= 2) timer_msg("a(n)");
  if (debug_level >= 2) timer_msg("log(n)");
  GEN D = correction_table(cols, a, N0, invA, polar, ru, i0, P);
  if (debug_level >= 2) timer_msg("Cik");
  GEN coeffs = alloc_typed((ulong)N0 + 1, t_VECSMALL);
  for (long m = 1; m <= N0; m++) coeffs[m] = a[m];
  GEN z = alloc_typed(ZETAK_LENGTH, t_VEC);
  z[ZETAK_DATA] = (long)make_vec4(int_from_word(r1), int_from_word(r2), int_from_word(i0), bnf);
  z[ZETAK_RES] = (long)res;
  z[ZETAK_COLS] = (long)cols;
  z[ZETAK_CORR] = (long)D;
  z[ZETAK_A] = (long)A;
  z[ZETAK_LOGA] = (long)logA;
  z[ZETAK_POLAR] = (long)polar;
  z[ZETAK_COEFFS] = (long)coeffs;
  z[ZETAK_LOGS] = (long)logs;
  return gerepile_copy(av, z);
}

namespace {

// ---------------------------------------------------------------------------
// Evaluation.

struct zetak_data {
  long r1, r2, ru, i0, N0, P;
  GEN res, cols, D, A, logA, polar, a, logs;
};

[[noreturn]] void not_a_zeta_record() { vesk_error(e_MISC, "not a zeta number field in zetakall"); }

bool is_vec_len(GEN x, long t, long l) { return typ(x) == t && lg(x) == l; }

// Reads the record, checking every component the evaluation indexes, so
// that a vector that merely looks like one is refused instead of read out
// of bounds.
void zetak_read(GEN nfz, zetak_data* d) {
  if (typ(nfz) != t_VEC || lg(nfz) != ZETAK_LENGTH || typ(zetak_get_data(nfz)) != t_VEC)
    not_a_zeta_record();
  GEN v = zetak_get_data(nfz);
  if (lg(v) != 5) not_a_zeta_record();
  for (long k = 1; k <= 3; k++)
    if (typ(comp(v, k)) != t_INT) not_a_zeta_record();
  d->r1 = int_to_word(comp(v, 1));
  d->r2 = int_to_word(comp(v, 2));
  d->i0 = int_to_word(comp(v, 3));
  d->ru = d->r1 + d->r2;
  if (d->r1 < 0 || d->r2 < 0 || d->ru < 1 || d->ru > 62 || d->i0 < 0) not_a_zeta_record();
  d->res = zetak_get_res(nfz);
  d->cols = zetak_get_cols(nfz);
  d->D = zetak_get_corr(nfz);
  d->A = zetak_get_A(nfz);
  d->logA = zetak_get_logA(nfz);
  d->polar = zetak_get_polar(nfz);
  d->a = zetak_get_coeffs(nfz);
  d->logs = zetak_get_logs(nfz);
  if (typ(d->A) != t_REAL || !sgn(d->A) || typ(d->a) != t_VECSMALL) not_a_zeta_record();
  d->P = lg(d->A);
  d->N0 = lg(d->a) - 1;
  long N0 = d->N0, ru = d->ru, i0 = d->i0;
  if (!is_vec_len(d->cols, t_MAT, N0 + 1) || !is_vec_len(d->logs, t_VEC, N0 + 1) ||
      !is_vec_len(d->D, t_MAT, ru + 1) || !is_vec_len(d->polar, t_VEC, i0 + 1))
    not_a_zeta_record();
  for (long m = 1; m <= N0; m++)
    if (!is_vec_len(comp(d->cols, m), t_COL, ru + 2)) not_a_zeta_record();
  for (long k = 1; k <= ru; k++)
    if (!is_vec_len(comp(d->D, k), t_COL, i0 + 1)) not_a_zeta_record();
  for (long i = 1; i <= i0; i++)
    if (!is_vec_len(comp(d->polar, i), t_VEC, ru + 2)) not_a_zeta_record();
}

// S1 = sum a(m) m^-s and S2 = sum a(m) m^(s-1) over m <= N0, from the
// stored -log m.
void dirichlet_sums(const zetak_data& d, GEN s, GEN* S1, GEN* S2) {
  GEN s1 = gen_1, s2 = gen_1;
  const ulong av = avma;
  for (long m = 2; m <= d.N0; m++) {
    long am = d.a[m];
    if (!am) continue;
    GEN ms = gexp(gtimes(s, comp(d.logs, m)), d.P);  // m^-s
    s1 = gplus(s1, gmulsg(am, ms));
    s2 = gplus(s2, gquotient(int_from_word(am), gmulsg(m, ms)));
    if ((m & 63) == 0) gerepile_all(av, 2, &s1, &s2);
  }
  *S1 = s1;
  *S2 = s2;
}

// sum_k D[k][i] u^-k.
GEN pole_term(const zetak_data& d, long i, GEN u) {
  GEN iu = inverse(u), pw = iu, t = gen_0;
  for (long k = 1; k <= d.ru; k++) {
    t = gplus(t, gtimes(comp(comp(d.D, k), i), pw));
    if (k < d.ru) pw = gtimes(pw, iu);
  }
  return t;
}

GEN cut(GEN x, long prec) { return gtruncprec_words(x, prec); }

// G(s) and G(1 - s) by the reflection formulas, at prec + 1 words.
void gamma_factors(const zetak_data& d, GEN s, long prec, GEN* Gs, GEN* G1s) {
  long pr = prec + 1;
  GEN sp = gsetprec_words(s, pr);
  GEN pi = Pi(pr);
  GEN g = ggamma(sp, pr), gh = ggamma(gmul2n(sp, -1), pr);
  *Gs = gtimes(gpow_word(gh, d.r1), gpow_word(g, d.r2));
  GEN g1 = gquotient(pi, gtimes(gsin(gtimes(pi, sp), pr), g));  // Gamma(1 - s)
  GEN gh1 = gquotient(gtimes(gtimes(gsqrt(pi, pr), gexp(gtimes(gminus(sp, gen_1), log2_const(pr)), pr)), gh),
                 gtimes(gcos(gmul2n(gtimes(pi, sp), -1), pr), g));  // Gamma((1 - s)/2)
  *G1s = gtimes(gpow_word(gh1, d.r1), gpow_word(g1, d.r2));
}

GEN zetak_general(const zetak_data& d, GEN s, long flag, long prec) {
  if (typ(s) == t_FRAC) s = gtimes(s, real_one(d.P));
  else s = gsetprec_words(s, d.P);
  GEN Gs, G1s;
  gamma_factors(d, s, prec, &Gs, &G1s);
  GEN As = gexp(gtimes(s, d.logA), prec + 1);
  GEN S1, S2;
  dirichlet_sums(d, s, &S1, &S2);
  GEN L = gquotient(d.res, gtimes(s, gminus(s, gen_1)));
  L = gplus(L, gtimes(gtimes(S1, As), Gs));
  L = gplus(L, gtimes(gtimes(S2, gquotient(d.A, As)), G1s));
  GEN u = s, v = gminus(gen_1, s), Z = gen_0;
  long step = d.r2 ? 1 : 2;
  for (long i = 1; i <= d.i0; i += step) {
    Z = gplus(Z, gplus(pole_term(d, i, u), pole_term(d, i, v)));
    u = gplus(u, int_from_word(step));
    v = gplus(v, int_from_word(step));
  }
  L = gminus(L, Z);
  if (!flag) L = gquotient(L, gtimes(Gs, As));
  return cut(L, prec);
}

// s = k, k < 0 odd on a totally real field: no reflection, exact poles.
GEN zetak_negative_odd(const zetak_data& d, long k, long flag, long prec) {
  long pr = prec + 1;
  GEN s = int_from_word(k);
  GEN Gs = gpow_word(ggamma(gquotgs(s, 2), pr), d.r1);
  GEN G1s = gpow_word(ggamma(gquotgs(gminus(gen_1, s), 2), pr), d.r1);
  GEN As = gexp(gtimes(s, d.logA), pr);
  GEN S1, S2;
  dirichlet_sums(d, s, &S1, &S2);
  GEN L = gquotient(d.res, int_from_word(k * (k - 1)));
  L = gplus(L, gtimes(gtimes(S1, As), Gs));
  L = gplus(L, gtimes(gtimes(S2, gquotient(d.A, As)), G1s));
  GEN Z = gen_0;
  for (long i = 1; i <= d.i0; i += 2)
    Z = gplus(Z, gplus(pole_term(d, i, int_from_word(k + i - 1)), pole_term(d, i, int_from_word(i - k))));
  L = gminus(L, Z);
  if (!flag) L = gquotient(L, gtimes(Gs, As));
  return cut(L, prec);
}

// s = k >= 2: the pole of G(1 - s) at row k is folded into S2.
GEN zetak_positive(const zetak_data& d, long k, long flag, long prec) {
  long pr = prec + 1;
  GEN Gk = gtimes(gpow_word(ggamma(gquotgs(int_from_word(k), 2), pr), d.r1),
                gpow_word(ggamma(int_from_word(k), pr), d.r2));
  GEN Ak = gexp(gmulsg(k, d.logA), pr);
  GEN S1 = gen_1, S2 = gen_0;
  const ulong av = avma;
  GEN row = k <= d.i0 ? comp(d.polar, k) : nullptr;
  for (long m = 1; m <= d.N0; m++) {
    long am = d.a[m];
    if (!am) continue;
    if (m > 1) S1 = gplus(S1, gmulsg(am, gexp(gmulsg(k, comp(d.logs, m)), d.P)));
    if (row) {
      GEN col = comp(d.cols, m), t = gen_0;
      for (long j = 1; j <= d.ru + 1; j++) t = gplus(t, gtimes(comp(row, j), comp(col, j)));
      S2 = gplus(S2, gtimes(gpow_word(int_from_word(m), k - 1), t));
    }
    if ((m & 63) == 0) gerepile_all(av, 2, &S1, &S2);
  }
  GEN L = gquotient(d.res, int_from_word(k * (k - 1)));
  L = gplus(L, gtimes(gtimes(S1, Ak), Gk));
  L = gplus(L, gtimes(S2, gquotient(d.A, Ak)));
  GEN Z = gen_0;
  for (long i = 1; i <= d.i0; i++) {
    Z = gplus(Z, pole_term(d, i, int_from_word(k + i - 1)));
    if (i != k) Z = gplus(Z, pole_term(d, i, int_from_word(i - k)));
  }
  L = gminus(L, Z);
  if (!flag) L = gquotient(L, gtimes(Gk, Ak));
  return cut(L, prec);
}

GEN zetak_integer(const zetak_data& d, long k, long flag, long prec) {
  if (k == 1) vesk_error(e_MISC, "s = 1 is a pole (gzetakall)");
  if (k == 0) {
    if (flag) vesk_error(e_MISC, "s = 0 is a pole (gzetakall)");
    if (d.ru != 1) return gen_0;
    return d.r1 == 1 ? gquotgs(gen_m1, 2) : cut(negation(d.res), prec);
  }
  if (k < 0 && (d.r2 || !(k & 1))) {
    if (!flag) return gen_0;
    k = 1 - k;
  }
  if (k < 0) return zetak_negative_odd(d, k, flag, prec);
  return zetak_positive(d, k, flag, prec);
}

// The precision the record was built for: its working precision is twice
// that, less two words.
long zetak_built_prec(const zetak_data& d) { return (d.P + 2) / 2; }

}  // namespace

GEN gzetakall(GEN nfz, GEN s, long flag, long prec) {
  const ulong av = avma;
  zetak_data d;
  zetak_read(nfz, &d);
  long t = typ(s);
  if (t != t_INT && t != t_REAL && t != t_FRAC && t != t_COMPLEX) vesk_error(e_TYPE, "gzetakall");
  // A record built for fewer digits than asked would hand back digits that
  // are not there: it is rebuilt from its class group record at the
  // precision of the call (the class group record itself is recomputed
  // there when its own precision falls short).
  if (prec > zetak_built_prec(d)) {
    if (debug_level) vesk_warn(e_WARNPREC, "gzetakall", prec);
    GEN bnf = zetak_get_bnf(nfz);
    nfz = zetakinit(bnf, prec);
    zetak_read(nfz, &d);
    if (zetak_built_prec(d) < prec) vesk_error(e_PREC, "gzetakall");
  }
  if (t == t_COMPLEX && gtestzero(comp(s, 2)) ) {
    s = comp(s, 1);
    t = typ(s);
  }
  if (t == t_REAL && gtestzero(gminus(s, gtrunc(s)))) {
    GEN k = gtrunc(s);
    s = k;
    t = t_INT;
  }
  GEN z;
  if (t == t_INT) {
    long k = int_to_word(s);
    z = zetak_integer(d, k, flag, prec);
  } else {
    z = zetak_general(d, s, flag, prec);
  }
  return gerepile_copy(av, z);
}

GEN gzetak(GEN nfz, GEN s, long prec) { return gzetakall(nfz, s, 0, prec); }
GEN glambdak(GEN nfz, GEN s, long prec) { return gzetakall(nfz, s, 1, prec); }

}  // namespace vesk
