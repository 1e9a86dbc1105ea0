// The gamma function, its logarithm and the digamma function, by a shift
// of the argument to the right followed by the Stirling series; the left
// half-plane by reflection.  Also the factorial as a real, gamma at half
// integers and Morita's p-adic gamma.
#include <cmath>

#include "arith/arith.h"
#include "generic/generic.h"
#include "kernel/kernel.h"
#include "runtime/runtime.h"
#include "transcendental/transcendental.h"
#include "transcendental/transcendental_local.h"

namespace vesk {

// Divides x by n(n + 1). For 0 < n < 46341 the product fits a signed 32-bit word (46340 * 46341 =
// 2147441940 < 2^31), so one division does. A larger or a negative n takes two divisions. n = 0
// and n = -1 make the product zero and are errors.
GEN R_div_consec(GEN x, long n) {
  if (n == 0 || n == -1) vesk_error(e_DIVZERO, "R_div_consec");
  if (n > 0 && n < 46341) return R_div_sword(x, n * (n + 1));
  return R_div_sword(R_div_sword(x, n), n + 1);
}

GEN gdiv_consec(GEN x, long n) {
  if (n == 0 || n == -1) vesk_error(e_DIVZERO, "gdiv_consec");
  if (n > 0 && n < 46341) return gquotgs(x, n * (n + 1));
  return gquotgs(gquotgs(x, n), n + 1);
}

// The argument of the gamma family: a complex number with zero imaginary
// part is its real part; *q is the precision of the result (p for exact
// arguments); the value at q + 1 words is returned, and an integral real
// replaces *x by its t_INT so that the integer tests apply.
GEN gamma_prep(long p, GEN* x, long* q) {
  if (typ(*x) == t_COMPLEX && gtestzero(comp(*x, 2))) *x = comp(*x, 1);
  *q = scalar_precision(*x);
  // An exact argument reports precision 0, so the caller's p takes its place.
  if (!*q) *q = p;
  GEN y = gtofp(*x, *q + 1);
  GEN n;
  if (typ(y) == t_REAL && isint(y, &n)) *x = n;
  return y;
}

// The doubles only steer choices in cxgamma and cxpsi, such as reflection, number of terms and
// length of shift. The value itself is computed from y.
static void re_im_dbl(GEN y, double* a, double* b) {
  if (typ(y) == t_COMPLEX) {
    *a = rtodbl(comp(y, 1));
    *b = rtodbl(comp(y, 2));
  } else {
    *a = rtodbl(y);
    *b = 0;
  }
}

// Stirling's tail sum_{k=1}^{lim} B_2k / (2k(2k - 1) z^(2k-1)), as S u.
static GEN stirling_tail(GEN z, long lim, long l) {
  // Horner's rule in u2 = 1/z^2, from the smallest term up to k = 1, and the last factor u turns
  // the even powers into odd ones. With lim = 1 the loop is skipped and the result is B_2/(1 * 2)
  // * u = 1/(12 z).
  GEN u = inverse(z), u2 = sqr(u);
  bern_cache_fill(lim, l);
  GEN S = R_div_consec(bernreal(2 * lim, l), 2 * lim - 1);
  for (long k = lim - 1; k >= 1; k--) S = gplus(R_div_consec(bernreal(2 * k, l), 2 * k - 1), gtimes(u2, S));
  return gtimes(S, u);
}

// The shift product y (y + 1) ... (y + nn - 1), or for log = true with a
// complex y the sum of the logarithms of its factors.
static GEN shift_product(GEN x, GEN y, long nn, bool log_sum, long l) {
  ulong av = avma, lim = gc_limit(av, 3);
  if (typ(x) == t_INT) {
    if (sgn(x) <= 0) vesk_error(e_MISC, "non-positive integer argument in cxgamma");
    GEN P = y;
    // With x in one word and x + nn below 2^31, each factor x + k is a plain word and needs no
    // integer object. The first factor is already in P as the real y, so the loop starts at k = 1.
    bool small = lgefint(x) == 3 && (ulong)x[2] < 0x7fffffffUL - (ulong)nn;
    for (long k = 1; k < nn; k++) {
      P = small ? R_mul_uword((ulong)x[2] + (ulong)k, P) : R_mul_Z(Z_add_sword(x, k), P);
      if (low_stack(lim)) P = gc_result(av, P);
    }
    return P;
  }
  // Summing the logarithms keeps the imaginary part that accumulates over the factors. The
  // logarithm of the finished product would lose multiples of 2 pi.
  GEN P = log_sum ? glog(y, l) : y;
  for (long k = 1; k < nn; k++) {
    GEN f = gplussg(k, y);
    P = log_sum ? gplus(P, glog(f, l)) : gtimes(P, f);
    if (low_stack(lim)) {
      if (debugmem_level > 1) vesk_warn(e_WARNMEM, "cxgamma");
      P = gc_result(av, P);
    }
  }
  return P;
}

// log(s) for s = sin(pi x)/sqrt(pi/2).  On the lines Re x = -1/2 - 2j the
// sine is a negative real whose imaginary part is zero but for rounding,
// so its logarithm sits on the cut: the branch is the one reached from
// Re x slightly above the line, whose imaginary part is pi times the sign
// of Im x, and which the correction by 2 pi k of the caller continues.
static GEN log_reflection_sine(GEN x, GEN s, long wl) {
  if (typ(x) != t_COMPLEX || typ(s) != t_COMPLEX) return glog(s, wl);
  GEN n;
  ulong av = avma;
  // The special branch needs 2 Re x to be an odd integer, tested on the lowest word of n, and a
  // negative real part of s. At Re x = -3/2 the sine is positive, so the ordinary logarithm serves
  // there.
  if (!isint(gmul2n(comp(x, 1), 1), &n) || !sgn(n) || !((ulong)n[lgefint(n) - 1] & 1) || gsigne(comp(s, 1)) >= 0) {
    avma = av;
    return glog(s, wl);
  }
  GEN pi = Pi(wl);
  return make_complex(glog(negation(comp(s, 1)), wl), gsigne(comp(x, 2)) > 0 ? pi : negation(pi));
}

// Uses gamma(y) = gamma(y + nn)/P with P = y (y + 1) ... (y + nn - 1), where Stirling's series
// gives gamma(y + nn). With flag set the result is the logarithm of gamma. x0 keeps the original
// argument, because a reflection replaces y by 1 - y while the sine factor needs the old value.
GEN cxgamma(GEN x, long flag, long p) {
  ulong av = avma;
  long q;
  GEN y = gamma_prep(p, &x, &q);
  double a, b;
  re_im_dbl(y, &a, &b);
  GEN x0 = y;
  bool reflect = a < 0.5 && (typ(y) != t_COMPLEX || fabs(b) < 131072.0);
  // gamma_prep has turned an integral real into a t_INT, so a pole given as a real such as -3.0 is
  // caught here too.
  if (typ(x) == t_INT && sgn(x) <= 0) vesk_error(e_MISC, "non-positive integer argument in cxgamma");
  if (reflect) {
    y = gminus(gen_1, y);
    re_im_dbl(y, &a, &b);
  }
  double l, t;
  dbl_clog(a, b, &l, &t);
  double R = (a - 0.5) * l - b * t - a + 0.9189385332046727;
  double I = l * b + t * (a - 0.5) - b;
  double M = R * R + I * I;
  if (M < 1e-6) M = 1e-6;
  // Half the nats held by q - 2 words, less the logarithm of the estimate's size: a larger result
  // needs a smaller absolute error in relative terms, and the terms below are counted from T.
  double T = ((q - 2) * NATS_PER_WORD - log(M) / 2) / 2;
  if (T < 0) T = 0;
  double la = 3;
  if (b > 1 && T > 0) {
    double s = b * 3.141592653589 / T;
    la = s * log(s);
    if (la < 3) la = 3;
    if (la > 150) la = s;
  }
  long lim = (long)ceil(T / (log(la) + 1));
  if (lim < 1) lim = 1;
  // The shift must bring |y + nn| up to (lim - 1/2) la/pi. With lim = 10, la = 3, a = 1 and b = 0
  // that radius is 9.07, so d = ceil(8.07) = 9 and the series is taken at z = 10. nn stays between
  // 1 and 10^9.
  double w = ((lim - 0.5) * la / 3.141592653589) * ((lim - 0.5) * la / 3.141592653589) - b * b;
  long nn = 1;
  if (w > 0) {
    double d = ceil(sqrt(w) - a);
    if (d >= 1) nn = d > 1e9 ? 1000000000L : (long)d;
  }
  if (debug_level > 5) err_printf("lim, nn: [%ld, %ld], la = %lf\n", lim, nn, la);
  long wl = q + 2;
  y = extend_real(y, wl);
  bool log_sum = flag && typ(y) == t_COMPLEX;
  // x is passed only without reflection: it may be the t_INT form of y, which allows word factors.
  // After a reflection it no longer matches y.
  GEN P = shift_product(reflect ? y : x, y, nn, log_sum, wl);
  GEN z = gplussg(nn, y);
  // L is log gamma(z) without the term log(2 pi)/2, which comes in later through sq2pi.
  GEN L = gplus(gminus(gtimes(gminus(z, ghalf), glog(z, wl)), z), stirling_tail(z, lim, wl));
  GEN sq2pi = gsqrt(Pi_mul2n(1, wl), wl);
  GEN res;
  if (!flag) {
    if (!reflect)
      res = gquotient(gtimes(gexp(L, wl), sq2pi), P);
    else {
      GEN s = gsin(gtimes(Pi(wl), extend_real(x0, wl)), wl);
      // Reflection gives gamma(x0) = pi/(sin(pi x0) gamma(1 - x0)). With gamma(1 - x0) = e^L
      // sqrt(2 pi)/P the constant becomes sqrt(pi/2), which is sq2pi/2.
      res = gquotient(gtimes(gmul2n(sq2pi, -1), gtimes(P, gexp(negation(L), wl))), s);
    }
  } else {
    GEN lP = log_sum ? P : glog(P, wl);
    if (!reflect)
      res = gminus(gplus(L, glog(sq2pi, wl)), lP);
    else {
      GEN s = gsin(gtimes(Pi(wl), extend_real(x0, wl)), wl);
      res = gminus(gplus(negation(L), lP), log_reflection_sine(x0, gquotient(s, gmul2n(sq2pi, -1)), wl));
      // Here a is the real part of 1 - x0. k is 0 while a <= 3/2, that is for Re x0 >= -1/2, and
      // grows by one for each further 2 units to the left. For x0 = -3.2, a = 4.2 and k =
      // ceil(1.35) = 2, which adds 4 pi i. The sign follows the imaginary part of y.
      long k = (long)ceil((2 * a - 3) / 4);
      if (k) {
        if (typ(y) == t_COMPLEX && gsigne(comp(y, 2)) < 0) k = -k;
        GEN c = gtimes(Pi_mul2n(1, wl), int_from_word(k));
        res = gplus(res, make_complex(gen_0, c));
      }
    }
  }
  // shorten_real is applied except when a real argument has given a complex logarithm.
  if (typ(res) == t_COMPLEX && typ(x0) != t_COMPLEX) return gc_result(av, res);
  return gc_result(av, shorten_real(res, q));
}

GEN factorial(long n, long p) {
  ulong av = avma;
  // Small n use the exact integer, rounded once at the end. With p = 3 the change comes at n =
  // 420, from where gamma(n + 1) is used.
  if (n < 70 * p + 210) return gc_result(av, real_from_int(factorial_int(n), p));
  // n + 1 as an unsigned word: n may be the largest signed one
  return gc_result(av, cxgamma(real_from_uword((ulong)n + 1, p), 0, p));
}

// Gamma(m + 1/2) for m = m2/2, with m2 even. For k = |m| it rests on gamma(k + 1/2) = (2k)!/(4^k
// k!) sqrt(pi), and on the reflected form for negative m.
GEN gamma_half_int(long m2, long p) {
  ulong av = avma;
  long m = m2 >> 1;
  if (labs(m2) > 50 * p + 100) {
    GEN h = real_from_word(2 * m + 1, p);
    // Lowering the exponent by one halves 2m + 1 exactly; that integer is odd and so never zero.
    set_expo(h, expo(h) - 1);
    return gc_result(av, cxgamma(h, 0, p));
  }
  long k = labs(m);
  // P = (k + 1) ... (2k) = (2k)!/k!. Its factors of two are moved into v, so that they and 4^k
  // cost only an exponent change. For m = 2, P = 12 becomes 3 with v = 2, and the result is 3 *
  // 2^(2 - 4) sqrt(pi) = 3/4 sqrt(pi).
  GEN P = int_range_product((ulong)k + 1, (ulong)(2 * k));
  long v = 0;
  while (!(Z_mod_word(P, 2))) {
    P = Z_shift(P, -1);
    v++;
  }
  GEN sp = R_sqrt_abs(Pi(p));
  GEN r;
  if (m >= 0) {
    r = R_mul_Z(P, sp);
    set_expo(r, expo(r) + v - 2 * k);
  } else {
    r = R_div_Z(sp, P);
    set_expo(r, expo(r) - (v - 2 * k));
    // Gamma(1/2 - k) has the sign (-1)^k; m = -1 gives -2 sqrt(pi).
    if (k & 1) set_sgn(r, -sgn(r));
  }
  return gc_result(av, r);
}

// ---------------------------------------------------------------------------
// Morita's p-adic gamma.

GEN padic_gamma_int(long n, GEN p, long r) {
  // (-1)^n times the product of the k < n that p does not divide, to r + 1 digits. For n = 5 and p
  // = 3 this is -(2 * 4) = -8; n = 0 gives 1 and n = 1 gives -1. A prime longer than one word
  // exceeds every k here, so nothing is skipped for it.
  ulong av = avma, lim = gc_limit(av);
  GEN z = cvtop((n & 1) ? gen_m1 : gen_1, p, r + 1);
  bool small = lgefint(p) == 3;
  ulong pw = small ? (ulong)p[2] : 0;
  long c = 0;
  for (long k = 2; k < n; k++) {
    if (small && (ulong)k % pw == 0) continue;
    z = gmulsg(k, z);
    if (++c % 16 == 0 && low_stack(lim)) z = gc_result(av, z);
  }
  return gc_result(av, z);
}

GEN padic_gamma_series(GEN y, long p) {
  ulong av = avma;
  long N = valp(y) + precp(y) + 1, K = 0;
  if (N >= 1) {
    // least k with k - v_p(k!) >= N
    long v = 0;
    // v accumulates v_p(K!) as K grows. With p = 3 and N = 3, K = 3 gives only 3 - 1 = 2, so the
    // loop stops at K = 4.
    for (K = 1;; K++) {
      for (long t = K; t % p == 0; t /= p) v++;
      if (K - v >= N) break;
    }
  }
  GEN P = int_from_word(p);
  GEN V = alloc_typed((ulong)p + 1, t_VEC);
  V[1] = (long)cvtop(gen_1, P, K);
  // At the start V[i + 1] holds 1/i! for i from 0 to p - 1.
  for (long i = 1; i < p; i++) V[i + 1] = (long)gquotgs(comp(V, i), i);
  GEN s = comp(V, 1), R = comp(V, 1), pj = gen_1;
  ulong lim = gc_limit(av);
  for (long j = 1; j < K; j++) {
    pj = Z_mul_sword(p, pj);
    V[1] = (long)gquotient(gplus(comp(V, 1), comp(V, p)), Z_mul_swords(j, p));
    for (long i = 1; i <= p - 2; i++)
      V[i + 1] = (long)gquotient(gplus(comp(V, i), comp(V, i + 1)), int_from_word(j * p + i));
    // R is the rising product y (y + 1) ... (y + j - 1), built one factor per round alongside pj =
    // p^j.
    R = gtimes(R, gplussg(j - 1, y));
    s = gplus(s, gtimes(gtimes(comp(V, 1), pj), R));
    // The collection must keep s, R, pj and V, which carry over to the next round. P is not used
    // after V is set up and may be dropped.
    if (j % 16 == 0 && low_stack(lim)) gerepile_all(av, 4, &s, &R, &pj, &V);
  }
  return gc_result(av, negation(s));
}

static GEN padic_gamma_raw(GEN x) {
  if (valp(x) < 0) vesk_error(e_MISC, "Gamma not defined for non-integral p-adic number");
  ulong av = avma;
  GEN p = comp(x, 2);
  long r = precp(x) + valp(x);
  // x and -x are both truncated to integers, and the smaller one is used to shorten the direct
  // product. A small negative integer such as -3 has a huge truncation itself, but that of its
  // opposite is 3.
  GEN A = gtrunc(x), B = gtrunc(negation(x));
  bool useA = Z_cmp(A, B) <= 0;
  GEN m = useA ? A : B;
  bool pword = lgefint(p) == 3 && (ulong)p[2] < 0x80000000UL;
  // The direct product takes about m steps, so for word primes it is kept to m < 50000. For larger
  // primes it is the only method, and m may go up to nearly 2^31.
  if (lgefint(m) <= 3 && (ulong)(lgefint(m) == 3 ? m[2] : 0) < 0x7fffffffUL &&
      (!pword || int_to_word(m) < 50000)) {
    long mw = int_to_word(m);
    if (useA) return gc_result(av, padic_gamma_int(mw, p, r));
    GEN z = inverse(padic_gamma_int(mw + 1, p, r));
    long fb = pword ? mw / int_to_word(p) : 0;
    // Gamma_p(-m) gamma_p(m + 1) = (-1)^(m + 1 + floor(m/p)). For p = 3 and m = 3, gamma_p(4) = 2
    // and 3 ^ 1 is even, so the inverse 1/2 becomes -1/2.
    if (((mw ^ fb) & 1) == 0) z = negation(z);
    return gc_result(av, z);
  }
  if (!pword) vesk_error(e_ARCH, "p-adic gamma for a prime beyond a word");
  long P = int_to_word(p);
  long r0 = (long)padic_to_residue_word(x, (ulong)P);
  if (!r0) return gc_result(av, negation(padic_gamma_series(gquotgs(x, P), P)));
  // The series takes its argument divided by p, so x is first moved down to the multiple of p
  // below it by its residue r0. The functional equation then brings back the factors xr + 1 to xr
  // + r0 - 1 and a sign. The factor xr itself, divisible by p, is left out.
  GEN xr = gplussg(-r0, x);
  GEN G = padic_gamma_series(gquotgs(xr, P), P);
  if ((r0 - 1) & 1) G = negation(G);
  for (long k = 1; k < r0; k++) G = gtimes(G, gplussg(k, xr));
  return gc_result(av, G);
}

// Gamma_p is 1-Lipschitz: the value is known to the absolute precision of
// x, not beyond (the products above carry one digit more).
static GEN padic_gamma(GEN x) {
  ulong av = avma;
  GEN z = padic_gamma_raw(x);
  return gc_result(av, gplus(z, zero_padic(comp(x, 2), precp(x) + valp(x))));
}

// ---------------------------------------------------------------------------
// By type.

static GEN ggamma_real(GEN x, long p) { return ggamma(x, p); }

GEN ggamma(GEN x, long p) {
  switch (typ(x)) {
    case t_INT: {
      if (sgn(x) <= 0) vesk_error(e_MISC, "non-positive integer argument in ggamma");
      // The bound comes before int_to_word, so the conversion below cannot overflow.
      if (Z_cmp_sword(481177, x) < 0) vesk_error(e_MISC, "argument too large in ggamma");
      long n = int_to_word(x);
      if (n <= 70 * p + 210) {
        ulong av = avma;
        return gc_result(av, real_from_int(factorial_int(n - 1), p));
      }
      return cxgamma(x, 0, p);
    }
    case t_REAL:
    case t_COMPLEX:
      return cxgamma(x, 0, p);
    case t_FRAC: {
      GEN d = comp(x, 2), n = comp(x, 1);
      // For n/2 the call asks for gamma((n - 1)/2 + 1/2). 7/2 passes 6, hence m = 3; n is odd in a
      // reduced fraction, so n - 1 is even.
      if (lgefint(d) == 3 && d[2] == 2) {
        if (Z_abs_cmp_word(962354, n) < 0) vesk_error(e_MISC, "argument too large in ggamma");
        return gamma_half_int(int_to_word(n) - 1, p);
      }
      return transc(ggamma_real, x, p);
    }
    case t_PADIC:
      return padic_gamma(x);
    case t_INTMOD:
      vesk_error(e_TYPE, "ggamma");
    case t_SER: {
      ulong av = avma;
      // Goes through the logarithm, so the series must meet the conditions of lngamma_series, a
      // constant term of 1 among them.
      return gc_result(av, gexp(glngamma(x, p), p));
    }
    default:
      return transc(ggamma_real, x, p);
  }
}

static GEN ggamd_real(GEN x, long p) { return ggamd(x, p); }

// Computes gamma(x + 1/2). An integer x goes straight to the closed form, negative ones included:
// x = -1 gives -2 sqrt(pi).
GEN ggamd(GEN x, long p) {
  switch (typ(x)) {
    case t_INT:
      if (Z_abs_cmp_word(962353, x) < 0) vesk_error(e_MISC, "argument too large in ggamd");
      return gamma_half_int(2 * int_to_word(x), p);
    case t_REAL:
    case t_FRAC:
    case t_COMPLEX:
    case t_QUAD: {
      ulong av = avma;
      return gc_result(av, ggamma(gplus(x, ghalf), p));
    }
    case t_INTMOD:
    case t_PADIC:
      vesk_error(e_TYPE, "ggamd");
    case t_SER:
      vesk_error(e_IMPL, "gamd of a power series");
    default:
      return transc(ggamd_real, x, p);
  }
}

// log Gamma of a series 1 - t near 1: t (gamma + zeta(2) t/2 + zeta(3) t^2/3 ...).
static GEN lngamma_series(GEN y, long p) {
  if (valp(y)) vesk_error(50, "glngamma");
  ulong av = avma;
  GEN t = gminus(gen_1, y);
  // t must be nonzero and have no constant term, so the constant term of y has to be 1. The
  // expansion is in powers of t and holds only around that point.
  if (gtestzero(t) || valp(t) <= 0) vesk_error(e_IMPL, "lngamma around a!=1");
  // Powers of t whose valuation passes the last stored exponent add nothing. With lg(y) = 12 and
  // vt = 2 the last exponent is 9, so n = 4 is enough, t^5 starting at exponent 10.
  long vt = valp(t), n = (lg(y) - 3) / vt;
  GEN S = zero_ser(varn(y), lg(y) - 2);
  for (long k = n; k >= 2; k--) S = gtimes(t, gplus(S, gquotgs(szeta(k, p), k)));
  S = gtimes(t, gplus(S, Euler(p)));
  return gc_result(av, S);
}

static GEN glngamma_real(GEN x, long p) { return glngamma(x, p); }

GEN glngamma(GEN x, long p) {
  switch (typ(x)) {
    case t_INT: {
      if (sgn(x) <= 0) vesk_error(e_MISC, "non-positive integer in glngamma");
      // A small integer takes the logarithm of the exact (x - 1)!; with p = 3 this holds up to x =
      // 250.
      if (Z_cmp_sword(50 * p + 100, x) >= 0) {
        ulong av = avma;
        return gc_result(av, glog(factorial_int(int_to_word(x) - 1), p));
      }
      return cxgamma(x, 1, p);
    }
    case t_REAL:
    case t_COMPLEX:
      return cxgamma(x, 1, p);
    case t_PADIC:
      vesk_error(e_IMPL, "p-adic lngamma function");
    case t_INTMOD:
      vesk_error(e_TYPE, "glngamma");
    case t_SER:
      return lngamma_series(x, p);
    default:
      return transc(glngamma_real, x, p);
  }
}

// ---------------------------------------------------------------------------
// Digamma.

GEN cxpsi(GEN x, long p) {
  ulong av = avma;
  long q;
  GEN y = gamma_prep(p, &x, &q);
  double a, b;
  re_im_dbl(y, &a, &b);
  bool reflect = a <= 0;
  if (typ(x) == t_INT && sgn(x) <= 0) vesk_error(e_MISC, "non-positive integer argument in cxpsi");
  if (reflect) {
    // After this step the code computes psi(1 - x), and y stays reflected to the end. The
    // cotangent term added last is therefore taken at the new y, with a plus sign.
    y = gminus(gen_1, y);
    re_im_dbl(y, &a, &b);
  }
  double l, t;
  dbl_clog(a - 0.57721566, b, &l, &t);
  double M = t * t + l * l;
  if (M < 1e-6) M = 1e-6;
  long lim = (long)ceil(((q - 2) * NATS_PER_WORD - log(M) / 2) / (2 * log(3.0) + 2)) + 2;
  if (lim < 2) lim = 2;
  // The same radius rule as in cxgamma with la = 3: y + nn should reach modulus (6 lim - 3)/(2
  // pi), about 9.07 for lim = 10.
  double w = ((6.0 * lim - 3) / 6.283185307178) * ((6.0 * lim - 3) / 6.283185307178) - b * b;
  double d = ceil((w < 0 ? 0 : sqrt(w)) - a);
  long nn = d < 1 ? 1 : (d > 1e9 ? 1000000000L : (long)d);
  if (debug_level > 2) err_printf("lim, nn: [%ld, %ld]\n", lim, nn);
  long wl = q + 2;
  y = extend_real(y, wl);
  GEN u = inverse(gplussg(nn, y));
  // T gathers what is subtracted from log(y + nn): the term 1/(2(y + nn)) and the sum of 1/(y + k)
  // for k < nn, from psi(y) = psi(y + 1) - 1/y.
  GEN T = gmul2n(u, -1);
  // Taken after u and y exist, so that the collection every 128 terms frees only the partial sums
  // and leaves both usable.
  ulong av1 = avma;
  for (long k = 0; k < nn; k++) {
    T = gplus(T, inverse(gplussg(k, y)));
    if ((k & 127) == 127) T = gc_result(av1, T);
  }
  GEN tt = gminus(glog(gplussg(nn, y), wl), T);
  GEN u2 = sqr(u);
  bern_cache_fill(lim, wl);
  GEN S = R_div_sword(bernreal(2 * lim, wl), 2 * lim);
  for (long k = lim - 1; k >= 1; k--) S = gplus(R_div_sword(bernreal(2 * k, wl), 2 * k), gtimes(u2, S));
  // The asymptotic sum of B_2k/(2k) u^(2k) starts at u^2, so Horner's result S needs one more
  // factor u2.
  GEN r = gminus(tt, gtimes(u2, S));
  if (reflect) {
    GEN piw = Pi(wl);
    r = gplus(r, gtimes(piw, gcotan(gtimes(piw, y), wl)));
  }
  return gc_result(av, shorten_real(r, q));
}

static GEN gpsi_real(GEN x, long p) { return gpsi(x, p); }

GEN gpsi(GEN x, long p) {
  switch (typ(x)) {
    case t_REAL:
    case t_COMPLEX:
      return cxpsi(x, p);
    case t_INTMOD:
    case t_PADIC:
      vesk_error(e_TYPE, "gpsi");
    case t_SER:
      vesk_error(e_IMPL, "psi of power series");
    default:
      return transc(gpsi_real, x, p);
  }
}

}  // namespace vesk
