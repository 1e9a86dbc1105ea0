// The Riemann zeta function: at integers (Bernoulli numbers, fast series
// for odd arguments, the Euler product), at real and complex points by
// Euler-Maclaurin summation with reflection, and at p-adic points by a
// Hurwitz-type sum.
#include <cmath>

#include <algorithm>

#include "arith/arith.h"
#include "generic/generic.h"
#include "generic/perm.h"
#include "kernel/kernel.h"
#include "runtime/runtime.h"
#include "transcendental/transcendental.h"
#include "transcendental/transcendental_local.h"

namespace vesk {

static double target_nats(long p) { return (p - 2) * NATS_PER_WORD; }

// ---------------------------------------------------------------------------
// Double-precision helpers of the parameter choices.

void dbl_clog(double x, double y, double* l, double* t) {
  const double PI_S = 3.141592653589, HALF_PI_S = 1.5707963267945;
  *l = 0.5 * log(x * x + y * y);
  if (y == 0)
    *t = x > 0 ? 0 : PI_S;
  else if (x == 0)
    *t = y > 0 ? HALF_PI_S : -HALF_PI_S;
  else if (x > 0)
    *t = atan(y / x);
  else
    *t = atan(y / x) + (y > 0 ? PI_S : -PI_S);
}

double dbl_norm2(double x, double y) { return (double)((long double)x * x + (long double)y * y); }
double dbl_hypot(double x, double y) { return (double)sqrtl((long double)x * x + (long double)y * y); }

// ---------------------------------------------------------------------------
// 1/zeta(n) by the Euler product, and B_n from it.

GEN inv_szeta_euler(long n, double lba, long p) {
  if (lba == 0) lba = target_nats(p);
  long l = p + 1;
  double Ld = ceil(exp((lba - log((double)(n - 1))) / (n - 1)));
  ulong L = Ld > 4e9 ? 4000000000UL : (ulong)Ld;
  primelimit_check(L + 1);
  GEN z = alloc_real_inline((ulong)p), hold = alloc_real_inline((ulong)l);
  ulong av = avma, lim = gc_limit(av);
  GEN y = R_sub(real_one(l), real_pow2(-n, l));
  prime_walk w = prime_walk_start();
  prime_walk_next(w);  // 2 is already in y
  while (!prime_walk_done(w)) {
    ulong q = prime_walk_next(w);
    if (q > L + 1) break;
    long wl = l - (long)floor(log((double)q) * n / NATS_PER_WORD) + 1;
    if (wl > l) wl = l;
    if (wl < 3) wl = 3;
    y = R_sub(y, R_div(y, R_pow_uword(q, (ulong)n, wl)));
    if (low_stack(lim)) {
      if (debugmem_level > 1) vesk_warn(e_WARNMEM, "inv_szeta_euler, p = %lu/%lu", q, L + 1);
      R_set(y, hold);
      avma = av;
      y = hold;
    }
  }
  R_set(y, z);
  avma = av;
  return z;
}

GEN bern_real_zeta(long n, GEN iz, long p) {
  long l = p + 1;
  ulong av = avma;
  if (!iz) iz = inv_szeta_euler(n, 0, l);
  GEN tp = Pi_mul2n(1, l);
  GEN B = R_div(R_mul(factorial(n, l), real_from_word(2, l)), R_mul(gpow_word(tp, n), iz));
  if ((n & 3) == 0) set_sgn(B, -1);
  return gc_result(av, B);
}

// ---------------------------------------------------------------------------
// Zeta at integers.

// B_n (n even >= 2) as a real of p words: from the table when it holds it,
// from 1/zeta(n) when the rational is larger than the precision.
static GEN bern_at(long n, long p) {
  if (bern_cached(n / 2, p)) {
    GEN z = alloc_real_inline((ulong)p);
    R_set(bern_entry(n / 2), z);
    return z;
  }
  if (target_nats(p) < (log((double)n) - 2.83) * n) return real_from_real(bern_real_zeta(n, nullptr, p), p);
  ulong av = avma;
  return gc_result(av, gtofp(bernfrac(n), p));
}

// sum over n >= 1 of f(n), stopping at the first term below 2^stop.
template <class F>
static GEN ramanujan_sum(long p, long k, F term) {
  ulong av = avma, lim = gc_limit(av);
  long l = p + 1, stop = -32 * (p - 2) - 1;
  GEN q = R_exp(Pi_mul2n(1, l)), qn = q, S = real_zero_prec(l);
  for (long n = 1;; n++) {
    GEN t = term(n, qn, Z_pow_words((ulong)n, (ulong)k));
    S = R_add(S, t);
    if (!sgn(t) || expo(t) < stop) break;
    qn = R_mul(qn, q);
    if (low_stack(lim)) {
      if (debugmem_level > 1) vesk_warn(e_WARNMEM, "szeta");
      gerepile_all(av, 3, &S, &qn, &q);
    }
  }
  return S;
}

static GEN szeta_odd_series(long k, long p) {
  long l = p + 1, m = k + 1;
  GEN binom = real_one(l), S = real_zero_prec(l);
  long top = (k & 3) == 3 ? m / 2 : (k - 1) / 2;
  for (long j = 0; j <= top; j += 2) {
    if (j) binom = R_div_words(R_mul_words(binom, (ulong)(m - j + 2), (ulong)(m - j + 1)), (ulong)(j - 1), (ulong)j);
    GEN t = R_mul(binom, gtofp(gtimes(j ? bernreal(j, l) : gen_1, bernreal(m - j, l)), l));
    if ((k & 3) == 1) t = R_mul_uword((ulong)(m - 2 * j), t);
    if ((k & 3) == 3 && j == top) set_expo(t, expo(t) - 1);
    S = (j / 2) & 1 ? R_sub(S, t) : R_add(S, t);
  }
  GEN tp = Pi_mul2n(1, l);
  GEN F = R_div(R_mul(gpow_word(tp, k), S), factorial(m, l));
  if ((k & 3) == 3) {
    GEN R = ramanujan_sum(p, k, [&](long, GEN qn, GEN nk) {
      return R_div(real_one(l), R_mul_Z(nk, R_add_sword(-1, qn)));
    });
    set_expo(R, expo(R) + 1);
    GEN z = R_add(F, R);
    set_sgn(z, -sgn(z));
    return z;
  }
  F = R_div_sword(F, k - 1);
  GEN u = R_div_sword(tp, k - 1);
  GEN R = ramanujan_sum(p, k, [&](long n, GEN qn, GEN nk) {
    GEN qm = R_add_sword(-1, qn);
    GEN num = R_add_sword(-1, R_mul(qn, R_add_sword(1, R_mul_uword(2 * (ulong)n, u))));
    return R_div(num, R_mul_Z(nk, R_mul(qm, qm)));
  });
  set_expo(R, expo(R) + 1);
  return R_sub(F, R);
}

// zeta(3) at high precision by binary splitting of the series
//   zeta(3) = 1/64 sum_k (-1)^k (205 k^2 + 250 k + 77) (k!)^10 / ((2k+1)!)^5,
// whose terms shrink by about 2^-10 each: the ratio of consecutive terms
// without their polynomial factor is p(k)/q(k) = -k^5 / (32 (2k+1)^5).
static split_pqt zeta3_leaf(ulong k) {
  GEN K = int_from_uword(k);
  GEN A = Z_add_sword(Z_mul(K, Z_add_sword(Z_mul_sword(205, K), 250)), 77);
  if (!k) return {gen_1, gen_1, A};
  GEN P = Z_neg_copy(Z_pow_word(K, 5));
  GEN Q = Z_mul_sword(32, Z_pow_word(int_from_uword(2 * k + 1), 5));
  return {P, Q, Z_mul(A, P)};
}

// zeta(3) by binary splitting rather than by the Bernoulli and e^(2 pi n)
// series from this many words: it is no slower even at one word.
static constexpr long ZETA3_SPLIT_LIMIT = 3;

static GEN zeta3_by_splitting(long p) {
  long l = p + 1;
  ulong N = (ulong)(32 * (l - 2) / 10) + 3;  // each term gains 10 bits
  split_pqt s = binary_split(0, N, zeta3_leaf);
  GEN z = R_div(real_from_int(s.T, l), real_from_int(s.Q, l));
  set_expo(z, expo(z) - 6);
  return z;
}

GEN szeta(long k, long p) {
  if (k == 0) {
    GEN z = real_one(p);
    set_expo(z, -1);
    set_sgn(z, -1);
    return z;
  }
  if (k < 0 && !(k & 1)) return gen_0;
  ulong av = avma;
  if (k < 0) {
    long n = 1 - k;
    return gc_result(av, R_div_sword(bern_at(n, p), k - 1));
  }
  if (k > 32 * (p - 2) + 1) return real_one(p);
  double B = target_nats(p), lk = log((double)k);
  GEN z;
  if (!(k & 1)) {
    if (bern_cached(k / 2, p) || (lk - 2.83) * k <= B) {
      z = R_div(R_mul(gpow_word(Pi_mul2n(1, p), k), bern_at(k, p)), factorial(k, p));
      set_expo(z, expo(z) - 1);
      set_sgn(z, 1);
    } else
      z = R_div(real_one(p), inv_szeta_euler(k, 0, p));
  } else if (k == 3 && p >= ZETA3_SPLIT_LIMIT)
    z = zeta3_by_splitting(p);
  else if (k * lk <= B)
    z = szeta_odd_series(k, p);
  else
    z = R_div(real_one(p), inv_szeta_euler(k, 0, p));
  return gc_result(av, real_from_real(z, p));
}

// ---------------------------------------------------------------------------
// Zeta at a real or complex point.

struct czeta_params {
  long lim;  // terms of the Euler-Maclaurin tail
  long N;    // length of the partial sum
};

static double u_root(double t) {
  if (t < 0.06415003) return t + cbrt(3 * t);
  double u = t + 1.5707963267945;
  for (int i = 0; i < 200; i++) {
    double v = (atan(u) + t) * (1 + u * u) / (u * u) - 1 / u;
    if (v > 0.99 * u) break;
    u = v;
  }
  return u;
}

static czeta_params czeta_choose(double a, double b, double B) {
  const double LOG2PI = 1.83787706641, PI_S = 3.141592653589, TWOPI_S = 6.283185307178;
  double lim = 0, N;
  if (a <= 0) {
    double d;
    if ((a - 1) * (a - 1) + b * b >= 0.1) {
      double l, t;
      dbl_clog(a - 1, b, &l, &t);
      d = (a - 0.5) * l - b * t;
    } else
      d = -(a - 0.5);
    double X = (B - d + LOG2PI * a) / 2;
    if (X < dbl_hypot(a, b) / 2) X = dbl_hypot(a, b) / 2;
    lim = ceil(X);
    if (lim < 2) lim = 2;
    N = dbl_hypot(a / 2 + lim - 0.25, b / 2) / PI_S + 1;
  } else if (b == 0) {
    double t = (LOG2PI - log(a)) * a + B + 0.61;
    if (t <= 0) {
      lim = 0;
      N = exp((B - LOG2) / a);
    } else {
      lim = ceil(t / 2);
      N = fabs(2 * lim + a - 1) / TWOPI_S;
    }
  } else {
    double h = dbl_hypot(a, b), L1 = log(h / a);
    double t = ((LOG2PI - log(h)) * a + L1 + B - 0.39 + a) / b - atan(a / b);
    if (t <= 0) {
      if (a >= 1) {
        lim = 0;
        N = exp((B - LOG2 + L1) / a);
      } else {
        lim = 1;
        N = dbl_hypot(1 + a, b) / TWOPI_S;
      }
    } else {
      double w = b * u_root(t) + 1 - a;
      if (w <= 0) {
        lim = 0;
        N = exp((B - LOG2 + L1) / a);
      } else {
        lim = ceil(w / 2);
        N = dbl_hypot(2 * lim + a - 1, b) / TWOPI_S;
      }
    }
  }
  N = ceil(N);
  if (N < 2) N = 2;
  if (N > 2e9 || lim > 2e9) vesk_error(e_MISC, "zeta: argument too large for the summation");
  return czeta_params{(long)lim, (long)N};
}

// n^-y at l words for the integer y (a t_INT) or any other y.
static GEN pow_neg(ulong n, GEN y, long l) {
  if (typ(y) == t_INT) return R_div(real_one(l), R_pow_uword(n, (ulong)int_to_word(y), l));
  return gexp(negation(gtimes(y, mplog(real_from_uword(n, l)))), l);
}

// The partial sum of n^-y for n < N, from the values at prime powers.
static GEN zeta_partial_sum(GEN y, long N, long l) {
  primelimit_check((ulong)N);
  ulong av = avma;
  GEN T = alloc_typed((ulong)N, t_VEC);  // T[n] at component n
  for (long i = 1; i < N; i++) T[i] = (long)gen_0;
  prime_walk w = prime_walk_start();
  while (!prime_walk_done(w)) {
    ulong q = prime_walk_next(w);
    if (q >= (ulong)N) break;
    T[q] = (long)pow_neg(q, y, l);
    if (q > 2)
      for (ulong e = q * q, prev = q; e < (ulong)N; prev = e, e *= q) {
        T[e] = (long)gtimes((GEN)T[prev], (GEN)T[q]);
        if (e > (ulong)N / q) break;
      }
  }
  // odd m: m^-y = T[l^e] (m / l^e)^-y for its least prime l
  GEN V = alloc_typed((ulong)N, t_VEC);
  for (long i = 1; i < N; i++) V[i] = T[i];
  V[1] = (long)real_one(l);
  for (long m = 3; m < N; m += 2) {
    if (V[m] != (long)gen_0) continue;
    prime_walk u = prime_walk_start();
    prime_walk_step(u);
    long r = m, pe = 1;
    for (;;) {
      ulong q = prime_walk_next(u);
      if (r % (long)q) continue;
      while (r % (long)q == 0) {
        r /= (long)q;
        pe *= (long)q;
      }
      break;
    }
    V[m] = (long)gtimes((GEN)T[pe], (GEN)V[r]);
  }
  GEN two = (GEN)T[2];
  // Z(X) = sum of odd m <= X plus 2^-y Z(X/2), from the smallest X up
  long levels[40], nl = 0;
  for (long X = N - 1; X >= 1; X >>= 1) levels[nl++] = X;
  GEN Z = real_one(l);
  for (long i = nl - 2; i >= 0; i--) {
    GEN s = real_zero_prec(l);
    for (long m = 1; m <= levels[i]; m += 2) s = gplus(s, (GEN)V[m]);
    Z = gplus(s, gtimes(two, Z));
  }
  return gc_result(av, Z);
}

static GEN czeta_direct(GEN y, long q) {
  long l = q + 1;
  double a, b = 0;
  if (typ(y) == t_INT)
    a = (double)int_to_word(y);
  else if (typ(y) == t_COMPLEX) {
    a = rtodbl(comp(y, 1));
    b = fabs(rtodbl(comp(y, 2)));
  } else
    a = rtodbl(y);
  czeta_params P = czeta_choose(a, b, target_nats(q));
  if (debug_level) err_printf("lim, nn: [%ld, %ld]\n", P.lim, P.N);
  long N = P.N;
  GEN Z = zeta_partial_sum(y, N, l);
  GEN NY = pow_neg((ulong)N, y, l);
  Z = gplus(Z, gmul2n(NY, -1));
  GEN v = gen_0;
  if (P.lim > 0) {
    bern_cache_fill(P.lim, l);
    GEN N2 = R_mul(real_from_word(N, l), real_from_word(N, l));
    v = bernreal(2 * P.lim, l);
    for (long i = 2 * P.lim - 2; i >= 2; i -= 2) {
      GEN f = gtimes(gplussg(i - 1, y), gplussg(i, y));
      f = gdiv_consec(gquotient(f, N2), i + 1);
      v = gplus(bernreal(i, l), gtimes(v, f));
    }
    GEN ym = gplussg(-1, y);
    v = gmul2n(gquotient(gtimes(v, gtimes(y, ym)), N2), -1);
  }
  GEN ym = gplussg(-1, y);
  GEN tail = gtimes(gquotient(NY, ym), gmulsg(N, gplussg(1, v)));
  return gplus(Z, tail);
}

// The exponent of the largest part of x that is not zero (a zero part
// only tells the precision it was computed at).
static long nonzero_expo(GEN x) {
  if (typ(x) != t_COMPLEX) return gexpo(x);
  long e = -(1L << 29);
  for (long i = 1; i <= 2; i++)
    if (!gtestzero(comp(x, i))) e = std::max(e, gexpo(comp(x, i)));
  return e;
}

// A complex number with an exact zero part counts its precision from the
// other part's exponent, which for a tiny s is as long as that exponent:
// the test against zeta's expansion at 0 takes the lengths of the reals
// themselves.
// Returns that length when s is below its last bit, else 0.
static long tiny_in_own_precision(GEN s) {
  if (typ(s) != t_COMPLEX) return 0;
  long l = 0;
  for (long i = 1; i <= 2; i++)
    if (typ(comp(s, i)) == t_REAL) l = std::max(l, lg(comp(s, i)));
  return l && nonzero_expo(s) < -32 * (l - 1) ? l : 0;
}

GEN czeta(GEN s, long p) {
  ulong av = avma;
  if (typ(s) == t_COMPLEX && gtestzero(comp(s, 2))) s = comp(s, 1);
  long q = scalar_precision(s);
  if (!q) q = p;
  GEN y = gtofp(s, q + 1);
  GEN n;
  if (typ(y) == t_REAL && isint(y, &n)) {
    y = n;
    s = n;
  }
  // zeta(s) = -1/2 - s log(2 pi)/2 + O(s^2): below the last bit of the
  // precision asked the value is -1/2, and 1 - s, as long as the exponent
  // of s, is never formed
  const long own = tiny_in_own_precision(s);
  if (own || gtestzero(y) || nonzero_expo(y) < -32 * (q - 1)) {
    GEN z = real_one(own && own < q ? own : q);
    set_expo(z, -1);
    set_sgn(z, -1);
    return gc_result(av, z);
  }
  GEN ym1 = gplussg(-1, y);
  GEN re = typ(y) == t_COMPLEX ? comp(y, 1) : y;
  bool reflect = (!gtestzero(ym1) && gexpo(ym1) < -5) ||
                 (gexpo(y) > -5 && (gsigne(re) <= 0 || gexpo(re) < -1));
  if (reflect && typ(s) == t_INT) return gc_result(av, szeta(int_to_word(s), q));
  if (reflect) y = gminus(gen_1, y);
  GEN z;
  GEN ry = typ(y) == t_COMPLEX ? comp(y, 1) : y;
  if (gcomparesg(32 * (q - 2) + 1, ry) < 0)
    z = real_one(q + 1);
  else
    z = czeta_direct(y, q);
  if (reflect) {
    long l = q + 1;
    GEN tp = Pi_mul2n(1, l);
    GEN g = ggamma(typ(y) == t_INT ? y : gsetprec_words(y, q), q);
    GEN c = gcos(gmul2n(gtimes(Pi(l), y), -1), l);
    z = gmul2n(gtimes(gtimes(gpow(tp, negation(y), l), g), gtimes(c, z)), 1);
  }
  return gc_result(av, shorten_real(z, q));
}

// ---------------------------------------------------------------------------
// p-adic zeta.

GEN padic_zeta_coeffs(GEN s, long k) {
  GEN V = bernvec(k), c = gen_1;
  for (long i = 1; i <= k; i++) {
    c = gtimes(c, gtimes(gplussg(2 * i - 2, s), gplussg(2 * i - 3, s)));
    c = gquotgs(gquotgs(c, 2 * i), 2 * i - 1);
    V[i + 1] = (long)gtimes(comp(V, i + 1), c);
  }
  return V;
}

GEN padic_zeta_term(GEN V, GEN s, GEN a, GEN p0, long N) {
  GEN ap = gplus(a, zero_padic(p0, N));
  GEN u = inverse(ap), u2 = sqr(u), sm = gplussg(-1, s);
  GEN S = gmul2n(gtimes(sm, u), -1), w = gen_1;
  for (long i = 0; i < lg(V) - 1; i++) {
    S = gplus(S, gtimes(comp(V, i + 1), w));
    w = gtimes(w, u2);
  }
  return gtimes(gquotient(S, sm), gexp(gtimes(sm, glog(u, 3)), 3));
}

static GEN padic_zeta(GEN x) {
  GEN p0 = comp(x, 2);
  if (lgefint(p0) > 3) vesk_error(e_ITOS);
  long P = int_to_word(p0);
  long N = valp(x) + precp(x);
  if (N < 1) N = 1;
  ulong av = avma;
  if (P == 2) {
    long k = (1 + (N + 2) / 2) / 2;
    GEN V = padic_zeta_coeffs(x, k);
    return gc_result(av, gmul2n(padic_zeta_term(V, x, frac_small(1, 4), p0, N), -1));
  }
  long k = (N + 2) / 2;
  GEN V = padic_zeta_coeffs(x, k), S = gen_0;
  for (long j = 1; j <= (P - 1) / 2; j++) S = gplus(S, padic_zeta_term(V, x, frac_small(j, P), p0, N));
  return gc_result(av, gquotgs(gmul2n(S, 1), P));
}

// ---------------------------------------------------------------------------
// Every type.

static GEN gzeta_real(GEN x, long p) { return gzeta(x, p); }

GEN gzeta(GEN x, long p) {
  if (gtestone(x)) vesk_error(e_MISC, "argument equal to one in zeta");
  switch (typ(x)) {
    case t_INT:
      if (lgefint(x) > 3 || int_low_word(x) > 0x7fffffffUL) {
        if (sgn(x) > 0) return real_one(p);
        if (Z_mod_word(x, 2)) vesk_error(e_ITOS);
        return real_zero_expo(-32 * (p - 2));
      }
      return szeta(int_to_word(x), p);
    case t_REAL:
    case t_COMPLEX:
      return czeta(x, p);
    case t_INTMOD:
      vesk_error(e_TYPE, "gzeta");
    case t_PADIC:
      return padic_zeta(x);
    case t_SER:
      vesk_error(e_IMPL, "zeta of power series");
    default:
      return transc(gzeta_real, x, p);
  }
}

}  // namespace vesk
