// The incomplete gamma functions, the exponential integral E1 (also as the
// vector of the E1(kx)) and the complementary error function.  Small
// arguments take power series, large ones continued fractions evaluated
// backwards, so that no division is needed before the end.
#include <cmath>

#include "generic/generic.h"
#include "kernel/kernel.h"
#include "runtime/runtime.h"
#include "transcendental/transcendental.h"
#include "transcendental/transcendental_local.h"

namespace vesk {

// x as a real (or a complex number of reals) of p words, unless it is
// already a real.
static GEN real_arg(GEN x, long p) { return typ(x) == t_REAL ? x : gtofp(x, p); }

// The precision of a number in words, p when it is exact.
static long prec_of(GEN x, long p) {
  long q = precision_of(x);
  return q ? q : p;
}

static bool re_positive(GEN s) { return gsigne(typ(s) == t_COMPLEX ? comp(s, 1) : s) > 0; }

// |x| as a double, the modulus of a complex x.
static double abs_dbl(GEN x) {
  if (typ(x) == t_COMPLEX) return dbl_hypot(any_to_double(comp(x, 1)), any_to_double(comp(x, 2)));
  return fabs(any_to_double(x));
}

// The number of steps of the backward continued fractions at |x| = a for
// l words: (B/4)^2/a + 1 with B the nats of the precision plus a.  That
// count grows like a/16 once a passes the nats, although the fraction
// converges faster as a grows: there nats/4 + 1 + |s| steps are enough
// (checked against the exact values up to 320 bits), which keeps a huge x
// from a count that overflows a word or runs for hours.
static long cf_terms(double a, long l, double abs_s) {
  double nats = NATS_PER_WORD * (double)(l - 2);
  double b = 0.25 * (nats + a), n = b * b / a + 1;
  if (a > nats) {
    double m = nats / 4 + 1 + std::ceil(abs_s);
    if (m < n) n = m;
  }
  // Only an s of that size is left: the powers of the result overflow
  // anyway, and the steps would take days.
  if (n > 1e8) vesk_error(e_MISC, "too many terms in the continued fraction of incgam");
  return (long)n;
}

// ---------------------------------------------------------------------------
// The lower function gamma(s, x) = x^s e^-x / s (1 + x/(s+1) + x^2/((s+1)(s+2)) + ...).

GEN incgamc(GEN s, GEN x, long p) {
  ulong av = avma;
  x = real_arg(x, p);
  if (gtestzero(x)) return gc_result(av, gdup(x));
  if (typ(s) != t_INT && typ(s) != t_REAL) s = gtofp(s, p);
  const long l0 = prec_of(x, p);
  // off the positive axis the terms, as large as e^|x|, cancel down to
  // about e^Re(x): that many more words
  double re = rtodbl(typ(x) == t_COMPLEX ? comp(x, 1) : x), lost = (abs_dbl(x) - re) * 1.4426950408889634;
  // no real is long enough past the largest length
  if (!(lost / 32 < (double)LG_MASK - l0)) vesk_error(e_LGOVF);
  const long l = lost > 1 ? l0 + 1 + (long)(lost / 32) : l0, e = -32 * (l - 2) - 1;
  if (l > l0) {
    x = gtofp(x, l);
    if (typ(s) == t_REAL) s = gtofp(s, l);
  }
  ulong av2 = avma, lim = gc_limit(av2, 3);
  GEN t = gen_1, S = gen_1;
  for (long k = 1;; k++) {
    t = gquotient(gtimes(t, x), gplussg(k, s));
    S = gplus(S, t);
    if (gexpo(t) < e) break;
    if (low_stack(lim)) {
      if (debugmem_level > 1) vesk_warn(e_WARNMEM, "incgamc");
      gerepile_all(av2, 2, &t, &S);
    }
  }
  GEN r = gquotient(gtimes(gtimes(gpow(x, s, l), gexp(negation(x), l)), S), s);
  return gc_result(av, shorten_real(r, l0));
}

// ---------------------------------------------------------------------------
// E1 of a positive real by the continued fraction
// E1(x) = e^-x / x (1 - 1/(x + 2 - 4/(x + 4 - ...))) in the form the
// backward loop wants.
GEN eint1_cf(GEN x) {
  ulong av = avma, lim = gc_limit(av, 3);
  long l = lg(x), n = cf_terms(rtodbl(x), l, 0);
  GEN t = gquotient(int_from_word(-n), gplussg(2 * n, x));
  for (long k = n - 1; k >= 1; k--) {
    t = gquotient(int_from_word(-k), gplus(gplussg(2 * k, x), gmulsg(k, t)));
    if (low_stack(lim)) {
      if (debugmem_level > 1) vesk_warn(e_WARNMEM, "eint1");
      t = gc_result(av, t);
    }
  }
  GEN r = gtimes(gquotient(R_exp(negation(x)), x), gplussg(1, t));
  return gc_result(av, r);
}

// E1 of a real or complex x of modulus below 2 or so:
// -gamma - log x + sum_{k>=1} (-1)^(k+1) x^k / (k k!), no cancellation there.
static GEN e1_small(GEN x) {
  ulong av = avma;
  const long l = prec_of(x, 3), stop = -32 * (l - 2) - 2;
  GEN t = gen_m1, S = gen_0, mx = negation(x);
  for (long k = 1;; k++) {
    t = gquotient(gtimes(t, mx), int_from_word(k));
    GEN term = gquotient(t, int_from_word(k));
    S = gplus(S, term);
    if (gexpo(term) < stop) break;
  }
  GEN r = gminus(gminus(S, Euler(l)), glog(x, l));
  return gc_result(av, r);
}

// Gamma(s, x) for 0 < |x| < 1, where the continued fraction would need
// about 1/|x| steps: from Gamma(0, x) = E1(x) for a non-positive integer s,
// else from Gamma(s + m, x) = Gamma(s + m) - gamma(s + m, x) with Re(s + m)
// > 0, then down by Gamma(t, x) = (Gamma(t + 1, x) - x^t e^-x) / t.
static GEN incgam_small(GEN s, GEN x, long p) {
  ulong av = avma;
  const long l = prec_of(x, p);
  x = extend_real(x, l + 1);
  GEN n = nullptr;
  if (typ(s) == t_INT)
    n = s;
  else if (typ(s) != t_REAL || !isint(s, &n))
    n = nullptr;
  long m = 0;
  GEN G;
  if (n && sgn(n) <= 0) {
    if (lgefint(n) > 3 || int_low_word(n) > 0x7fffffffUL) vesk_error(e_ITOS);
    m = -int_to_word(n);
    G = typ(x) == t_REAL && sgn(x) > 0 ? eint1(x, l + 1) : e1_small(x);
    s = n;
  } else {
    double re = rtodbl(gtofp(typ(s) == t_COMPLEX ? comp(s, 1) : s, 3));
    if (re <= 0) {
      if (re < -2147483646.0) vesk_error(e_ITOS);
      m = (long)floor(-re) + 1;
    }
    G = incgam0(gplussg(m, s), x, nullptr, l + 1);
  }
  GEN ex = gexp(negation(x), l + 1);
  ulong av2 = avma, lim = gc_limit(av2);
  for (long j = m - 1; j >= 0; j--) {
    GEN t = gplussg(j, s);
    G = gquotient(gminus(G, gtimes(gpow(x, t, l + 1), ex)), t);
    if (low_stack(lim)) G = gc_result(av2, G);
  }
  return gc_result(av, shorten_real(G, l));
}

GEN incgam2(GEN s, GEN x, long p) {
  ulong av = avma;
  x = real_arg(x, p);
  if (gtestzero(x)) return gc_result(av, incgam0(s, x, nullptr, p));
  if (gexpo(x) < 0) return gc_result(av, incgam_small(s, x, p));
  if (gtestzero(s) && typ(x) == t_REAL && sgn(x) > 0) return gc_result(av, eint1_cf(x));
  // The fraction converges like exp(-4 sqrt(n) Re sqrt(x)): off the
  // positive axis its count is that of the real (Re sqrt x)^2 = (|x| +
  // Re x)/2.  Near the negative axis, where that vanishes, the count stays
  // that of |x|/16, as the fraction there needs another method anyway.
  double ax = abs_dbl(x), a = ax;
  if (typ(x) == t_COMPLEX) {
    a = 0.5 * (ax + any_to_double(comp(x, 1)));
    if (a < ax / 16) a = ax / 16;
  }
  long l = prec_of(x, p), n = cf_terms(a, l, abs_dbl(gtofp(s, 3)));
  ulong av2 = avma, lim = gc_limit(av2, 3);
  GEN q = gminus(x, s);
  GEN t = gquotient(gplussg(-n, s), gplussg(2 * n, q));
  for (long k = n - 1; k >= 1; k--) {
    t = gquotient(gplussg(-k, s), gplus(gplussg(2 * k, q), gmulsg(k, t)));
    if (low_stack(lim)) {
      if (debugmem_level > 1) vesk_warn(e_WARNMEM, "incgam2");
      gerepile_all(av2, 2, &t, &q);
    }
  }
  GEN r = gtimes(gtimes(gpow(x, gplussg(-1, s), l), gexp(negation(x), l)), gplussg(1, t));
  return gc_result(av, r);
}

GEN incgam0(GEN s, GEN x, GEN y, long p) {
  if (gtestzero(x)) return y ? gdup(y) : ggamma(s, p);
  ulong av = avma;
  long es = gexpo(s), e = es > 0 ? es : 0;
  if (!re_positive(s) || gexpo(x) > e) return incgam2(s, x, p);
  const long l = prec_of(x, p);
  long q = prec_of(s, p);
  if (es < 0) {
    // s near 0: Gamma(s) and gamma(s, x) are both near 1/s and cancel
    q = q + 1 + (31 - es) / 32;
    s = gtofp(s, q);
    x = gtofp(x, q);
  }
  GEN g = y ? y : ggamma(s, q);
  return gc_result(av, shorten_real(gminus(g, incgamc(s, x, q)), l));
}

GEN incgam(GEN s, GEN x, long p) { return incgam0(s, x, nullptr, p); }

// ---------------------------------------------------------------------------
// The exponential integral E1 of a real; for x < 0 the real value -Ei(-x).

// Does the term t still matter to the sum S at the given bits?
static bool term_matters(GEN t, GEN S, long bits) { return gexpo(t) >= gexpo(S) - bits; }

// -Ei(y) for y > 0.
static GEN minus_ei(GEN y, long l) {
  const long bits = 32 * (l - 2);
  ulong av = avma, lim = gc_limit(av);
  if (rtodbl(y) < 24.0 * (double)(l - 2)) {
    // Ei(y) = gamma + log y + sum y^k / (k k!)
    GEN p = gen_1, S = gen_0;
    for (long k = 1;; k++) {
      p = gquotgs(gtimes(p, y), k);
      GEN t = gquotgs(p, k);
      S = gplus(S, t);
      if (!term_matters(t, S, bits)) break;
      if (low_stack(lim)) gerepile_all(av, 2, &p, &S);
    }
    return negation(gplus(gplus(S, mplog(y)), Euler(l)));
  }
  // the asymptotic series e^y / y sum k! / y^k, cut before its terms grow
  double yd = rtodbl(y);
  GEN t = gen_1, S = gen_1;
  for (long k = 1; (double)k <= yd; k++) {
    t = gquotient(gmulsg(k, t), y);
    S = gplus(S, t);
    if (!term_matters(t, S, bits)) break;
    if (low_stack(lim)) gerepile_all(av, 2, &t, &S);
  }
  return negation(gtimes(S, gquotient(R_exp(y), y)));
}

GEN eint1(GEN x, long p) {
  ulong av = avma;
  x = real_arg(x, p);
  if (typ(x) != t_REAL) vesk_error(e_IMPL, "non-real argument in eint1");
  if (!sgn(x)) vesk_error(e_DIVZERO, "eint1");
  const long l = lg(x);
  if (sgn(x) < 0) return gc_result(av, minus_ei(negation(x), l));
  if (expo(x) > 3) return gc_result(av, eint1_cf(x));
  // e^-x sum H_k x^k / k! loses the bits of e^x against log x + gamma:
  // one more word covers x < 16
  const long w = l + 1, bits = 32 * (w - 2) + 1;
  GEN X = extend_real(x, w), H = gen_0, p1 = gen_1, S = gen_0;
  ulong av2 = avma, lim = gc_limit(av2);
  for (long k = 1;; k++) {
    H = gplus(H, frac_small(1, k));  // H_k exactly: its denominators stay small here
    if (k > 1) p1 = gquotgs(gtimes(p1, X), k);
    GEN t = gtimes(H, p1);
    S = gplus(S, t);
    if (!term_matters(t, S, bits)) break;
    if (low_stack(lim)) gerepile_all(av2, 3, &H, &p1, &S);
  }
  GEN r = gminus(gtimes(gtimes(X, R_exp(negation(X))), S), gplus(mplog(X), Euler(w)));
  return gc_result(av, real_from_real(r, l));
}

// ---------------------------------------------------------------------------
// The vector [E1(x), E1(2x), ..., E1(nx)], x > 0.  Below k = 4/x each entry
// is computed directly; above, each block of ten entries comes from the
// Taylor expansion of E1 at its upper end, j x, in steps of -x: with
// c_i = x^i E1^(i)(j x), E1((j - m) x) = E1(j x) + sum (-m)^i / i! c_i.

// The coefficients c_1, c_2, ... of one block, computed when first needed:
// c_1 = -e^(-j x) / j, c_2 = (-x - 1/j) c_1,
// c_(i+2) = (-x - (i+1)/j) c_(i+1) - (i x / j) c_i.
struct taylor_coefs {
  GEN c;       // a t_VEC holding c_1..c_n, grown by doubling
  long n, j;
  GEN mx, xj;  // -x and x/j
  GEN at(long i) {
    if (i >= lg(c)) {
      GEN d = alloc_typed((ulong)(2 * lg(c)), t_VEC);
      for (long k = 1; k < lg(d); k++) d[k] = k < lg(c) ? c[k] : (long)gen_0;
      c = d;
    }
    for (; n < i; n++) {
      long k = n + 1, i2 = k - 2;
      GEN v = k == 2 ? gtimes(gminus(mx, frac_small(1, j)), comp(c, 1))
                     : gminus(gtimes(gminus(mx, frac_small(i2 + 1, j)), comp(c, k - 1)),
                              gtimes(gmulsg(i2, xj), comp(c, k - 2)));
      c[k] = (long)v;
    }
    return comp(c, i);
  }
};

// Entries jmin..j-1 of y from the anchor y[j]; ejx = e^(-j x).  Each sum
// stops at its first term below the precision of the sum.
static void veceint1_block(GEN y, long j, long jmin, GEN x, GEN ejx, long bits) {
  ulong av = avma;
  taylor_coefs T{nullptr, 1, j, negation(x), gquotgs(x, j)};
  ulong av2 = avma, lim = gc_limit(av2);
  T.c = alloc_typed(33, t_VEC);
  for (long k = 1; k < 33; k++) T.c[k] = (long)gen_0;
  T.c[1] = (long)negation(gquotgs(ejx, j));
  GEN v = alloc_typed((ulong)(j - jmin + 1), t_VEC);
  for (long k = 1; k < lg(v); k++) v[k] = (long)gen_0;
  for (long k = j - 1; k >= jmin; k--) {
    long m = j - k;
    GEN S = comp(y, j), f = gen_1;
    for (long i = 1;; i++) {
      f = gquotgs(gmulsg(-m, f), i);
      GEN t = gtimes(f, T.at(i));
      S = gplus(S, t);
      if (gexpo(t) < gexpo(S) - bits) break;
      if (low_stack(lim)) gerepile_all(av2, 4, &T.c, &v, &S, &f);
    }
    v[m] = (long)S;
  }
  v = gc_result(av, v);
  for (long m = 1; m < lg(v); m++) y[j - m] = v[m];
}

GEN veceint1(GEN x, GEN nn, long p) {
  if (!nn) return eint1(x, p);
  ulong av = avma;
  if (typ(nn) != t_INT) vesk_error(e_TYPE, "veceint1");
  if (sgn(nn) <= 0) return alloc_typed(1, t_VEC);
  if (debug_level > 1) err_printf("Entering veceint1:\n");
  x = gtofp(x, p);  // a longer real too: the entries come at the precision asked
  if (typ(x) != t_REAL || sgn(x) <= 0) vesk_error(e_MISC, "negative or zero constant in veceint1");
  if (lgefint(nn) > 3 || int_low_word(nn) > 0x7fffffffUL) vesk_error(e_ITOS);
  const long n = int_to_word(nn), l = lg(x), bits = 32 * (l - 2);
  double ns = ceil(4.0 / rtodbl(x));
  long nstop = ns > (double)n ? n : ns < 1 ? 1 : (long)ns;
  if (debug_level > 1) err_printf("nstop = %ld\n", nstop);
  GEN e10 = n > nstop ? R_exp(gmulsg(10, x)) : gen_0;
  ulong av0 = avma, lim = gc_limit(av0);
  GEN y = alloc_typed((ulong)n + 1, t_VEC);
  for (long k = 1; k <= n; k++) y[k] = (long)gen_0;
  if (n > nstop) {
    y[n] = (long)eint1(gmulsg(n, x), l);
    GEN ejx = R_exp(negation(gmulsg(n, x)));
    long step = n / 20 > 0 ? n / 20 : 1, shown = n;
    for (long j = n; j > nstop;) {
      long jmin = j - 10 > nstop ? j - 10 : nstop;
      veceint1_block(y, j, jmin, x, ejx, bits);
      if (debug_level > 1 && shown - jmin >= step) {
        err_printf("%ld ", jmin);
        shown = jmin;
      }
      ejx = gtimes(ejx, e10);
      j = jmin;
      if (low_stack(lim)) gerepile_all(av0, 2, &y, &ejx);
    }
    if (debug_level > 1) err_printf("\n");
  }
  for (long k = 1; k <= nstop; k++) y[k] = (long)eint1(gmulsg(k, x), l);
  return gc_result(av, y);
}

// ---------------------------------------------------------------------------
// erfc(x) = Gamma(1/2, x^2) / sqrt(pi), and 2 minus that for x < 0.

GEN gerfc(GEN x, long p) {
  ulong av = avma;
  x = real_arg(x, p);
  if (typ(x) != t_REAL) vesk_error(e_TYPE, "erfc");
  if (!sgn(x)) return real_one(p);
  GEN sp = gsqrt(Pi(lg(x)), lg(x));
  GEN r = gquotient(incgam0(ghalf, sqr(x), sp, lg(x)), sp);
  if (sgn(x) < 0) r = gminus(gen_2, r);
  return gc_result(av, r);
}

}  // namespace vesk
