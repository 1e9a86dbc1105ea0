// The Bessel functions J, I, K and N (Y) of any scalar index, the Hankel
// functions, J of half-integral index in closed form and the confluent
// hypergeometric function U.  J and I come from their power series, with
// extra words against the cancellation of the terms; K and N from J and I
// at +-nu, or for an integral index from the series with harmonic numbers;
// the older K routine and U integrate Kummer's equation from a point where
// the asymptotic expansion is good enough.
#include <climits>
#include <cmath>

#include "arith/arith.h"
#include "generic/generic.h"
#include "kernel/kernel.h"
#include "polfactor/polfactor.h"
#include "runtime/runtime.h"
#include "transcendental/transcendental.h"
#include "transcendental/transcendental_local.h"

namespace vesk {

// e/2: the terms (|z|/2)^(2k) / k!^2 peak near k = |z|/2 and fall below
// 2^-bits near k = t L with L = |z| e/2 and t log t = bits log 2 / (2L).
constexpr double HALF_E = 1.3591409;
// 32 log 2 times e/2: L over it is the count of words the series loses.
constexpr double WORD_LOSS = 30.14670985019861;

static long prec_of(GEN x, long p) {
  long q = precision_of(x);
  return q ? q : p;
}

static double dbl_of(GEN x) { return typ(x) == t_REAL ? rtodbl(x) : rtodbl(gtofp(x, 3)); }

// |z| as a double for a scalar z.
static double abs_dbl(GEN z) {
  if (typ(z) == t_COMPLEX) return dbl_hypot(dbl_of(comp(z, 1)), dbl_of(comp(z, 2)));
  return fabs(dbl_of(z));
}

// L = |z| e/2, kept away from 0 for the estimates.
static double half_e_abs(GEN z) {
  double L = abs_dbl(z) * HALF_E;
  return L < 1e-300 ? 1e-300 : L;
}

// The words the series lose to cancellation at |z| L / 1.359...: beyond a
// real's largest length the series cannot be summed at all.
static long loss_words(double L) {
  double w = L / WORD_LOSS;
  if (!(w < (double)LG_MASK)) vesk_error(e_LGOVF);
  return (long)w;
}

// The terms of the series: t solves t log t = d by three Newton steps from
// d + 1; the count is t L, at least 2.
static long series_terms(double d, double L) {
  double t = d + 1;
  for (int i = 0; i < 3; i++) t = (d + t) / (1 + log(t));
  double K = t * L;
  return K < 2 ? 2 : K > 1e9 ? 1000000000L : (long)K;
}

// An integral index as a t_INT (a t_INT itself, or an integral real);
// null otherwise.
static GEN integral_index(GEN nu) {
  if (typ(nu) == t_INT) return nu;
  GEN n;
  if (typ(nu) == t_REAL && isint(nu, &n)) return n;
  return nullptr;
}

static bool is_scalar_arg(long t) {
  return t == t_INT || t == t_REAL || t == t_FRAC || t == t_COMPLEX || t == t_QUAD;
}

// A Bessel routine over the types of its argument: scalars to f, p-adic
// numbers refused with the message padic, containers componentwise,
// residues at the complex roots of their modulus, everything else as a
// power series to ser.
template <class F, class S>
static GEN bessel_apply(GEN z, long p, const char* padic, F f, S ser) {
  long t = typ(z);
  if (is_scalar_arg(t)) return f(z);
  switch (t) {
    case t_PADIC:
      vesk_error(e_IMPL, padic);
    case t_POLMOD: {
      ulong av = avma;
      GEN r = roots_tidy(comp(z, 1), p), v = comp(z, 2);
      GEN y = alloc_typed((ulong)lg(r), t_COL);
      for (long i = 1; i < lg(r); i++) y[i] = (long)f(poleval(v, comp(r, i)));
      return gerepile_copy(av, y);
    }
    case t_VEC:
    case t_COL:
    case t_MAT:
      return map_components(z, [&](GEN c) { return bessel_apply(c, p, padic, f, ser); });
    default:
      return ser(z);
  }
}

// ---------------------------------------------------------------------------
// J and I.

GEN bessel_series(GEN nu, GEN z, long sign, long K) {
  ulong av = avma;
  GEN q = gmul2n(sqr(z), -2);
  if (sign) q = negation(q);
  if (typ(z) == t_SER) {
    long v = valp(z);
    if (v < 0) vesk_error(50, "jbessel");
    if (v == 0) vesk_error(e_IMPL, "jbessel around a!=0");
    K = lg(q) - v - 2;
    if (K < 1) return gc_result(av, scalar_to_ser(gen_1, varn(z), 2 * v));
  }
  ulong av2 = avma, lim = gc_limit(av2);
  GEN s = gen_1;
  for (long k = K; k >= 1; k--) {
    s = gplussg(1, gquotient(gtimes(q, s), gmulsg(k, gplussg(k, nu))));
    if (low_stack(lim)) {
      if (debugmem_level > 1) vesk_warn(e_WARNMEM, "jbessel");
      s = gc_result(av2, s);
    }
  }
  return gc_result(av, s);
}

static GEN jbessel_scalar(GEN nu, GEN z, long sign, long prec) {
  ulong av = avma;
  // at a negative integer 1/Gamma(nu + 1) vanishes: J_-n = (-1)^n J_n,
  // I_-n = I_n
  GEN n = integral_index(nu);
  if (n && sgn(n) < 0) {
    GEN r = jbessel_scalar(negation(nu), z, sign, prec);
    if (sign && Z_mod_word(n, 2)) r = negation(r);
    return gc_result(av, r);
  }
  if (typ(z) == t_QUAD) z = gtofp(z, prec);
  const long p = prec_of(z, prec);
  GEN F = gquotient(gpow(gmul2n(z, -1), nu, p), ggamma(gplussg(1, nu), p));
  if (gtestzero(z)) return gc_result(av, F);
  double L = half_e_abs(z);
  long p2 = L >= 1 ? p + 1 + loss_words(L) : p;
  if (typ(nu) != t_INT) {
    long q = precision_of(nu);
    if (q && q < p2) nu = gtofp(nu, p2);
  }
  z = gtofp(z, p2);
  long K = series_terms(16 * LOG2 * (double)(p - 2) / L, L);
  // The count holds for nu >= 0.  A negative index makes the terms past
  // the count larger by about (2K/|z|)^|nu| against the sum, which about
  // |nu|/2 more terms absorb: 2|nu| leave a margin.
  double re_nu = dbl_of(typ(nu) == t_COMPLEX ? comp(nu, 1) : nu);
  if (re_nu < 0) K += (long)std::ceil(-2 * re_nu);
  GEN r = gtimes(F, bessel_series(nu, z, sign, K));
  return gc_result(av, shorten_real(r, p));
}

GEN jbessel(GEN nu, GEN z, long sign, long prec) {
  return bessel_apply(
      z, prec, "p-adic jbessel function", [&](GEN y) { return jbessel_scalar(nu, y, sign, prec); },
      [&](GEN y) {
        ulong av = avma;
        GEN s = ser_of(y, "jbessel");
        GEN m = typ(nu) == t_INT ? Z_abs_copy(nu) : nu;
        return gc_result(av, bessel_series(m, s, sign, lg(s) - 2));
      });
}

GEN besselj(GEN nu, GEN z, long p) { return jbessel(nu, z, 1, p); }
GEN besseli(GEN nu, GEN z, long p) { return jbessel(nu, z, 0, p); }

// ---------------------------------------------------------------------------
// J of half-integral index n + 1/2 = sqrt(2z/pi) j_n(z).

// j_n(z) by the upward recurrence from j_0 = sin z / z and
// j_1 = (j_0 - cos z) / z.
GEN spherical_bessel(long n, GEN z, long p) {
  ulong av = avma, lim = gc_limit(av);
  GEN y = inverse(z), s, c;
  gsincos(z, &s, &c, p);
  GEN j0 = gtimes(y, s);
  if (n == 0) return gc_result(av, j0);
  GEN j1 = gtimes(y, gminus(j0, c));
  for (long k = 2; k <= n; k++) {
    GEN j2 = gminus(gtimes(gmulsg(2 * k - 1, y), j1), j0);
    j0 = j1;
    j1 = j2;
    if (low_stack(lim)) gerepile_all(av, 3, &j0, &j1, &y);
  }
  return gc_result(av, j1);
}

// The bits the upward recurrence loses at |z| for order n: its errors grow
// like the second solution, (2n - 1)!! / |z|^(n+1), against a value of
// |z|^n / (2n + 1)!!.
static double spherical_loss_bits(long n, double log2z) {
  double lf = (lgamma(2.0 * n + 1) - lgamma((double)n + 1)) / LOG2 - n;  // log2 (2n-1)!!
  double b = 2 * lf - (2.0 * n + 1) * log2z;
  return b > 0 ? b : 0;
}

static GEN jbesselh_scalar(long n, GEN z, long prec) {
  ulong av = avma;
  if (typ(z) == t_QUAD) z = gtofp(z, prec);
  const long p = prec_of(z, prec);
  if (gtestzero(z)) return gc_result(av, gtimes(gpow_int1(z, (ulong)n), gsqrt(gquotient(z, Pi(p)), p)));
  long e = gexpo(z);
  double l2 = e < -1000 ? (double)e : log2(abs_dbl(z));
  long p2 = p + 1 + (long)(spherical_loss_bits(n, l2) / 32);
  if (e < 0) p2 += (-e) / 32;
  if (p2 < 3) p2 = 3;
  GEN w = gtofp(z, p2);
  GEN r = gtimes(gsqrt(gquotient(gmul2n(w, 1), Pi(p2)), p2), spherical_bessel(n, w, p2));
  return gc_result(av, shorten_real(r, p));
}

// j_n(z) (2n + 1)!! / z^n for a series z, whose recurrence loses (2n + 1) v
// terms: z is padded by as many zero terms first.
static GEN jbesselh_series(long n, GEN z, long prec) {
  ulong av = avma;
  GEN s = ser_of(z, "jbesselh");
  long v = valp(s);
  if (v < 0) vesk_error(50, "jbesselh");
  long long extra64 = (2LL * n + 1) * v;
  if (extra64 > (long long)LG_MASK) vesk_error(e_LGOVF);
  long extra = (long)extra64, l = lg(s);
  if (extra > 0 && l > 2) {
    GEN t = alloc_typed((ulong)(l + extra), t_SER);
    t[1] = s[1];
    for (long i = 2; i < l + extra; i++) t[i] = i < l ? s[i] : (long)gen_0;
    s = t;
  }
  GEN r = gquotient(spherical_bessel(n, s, prec), gpow_int1(s, (ulong)n));
  GEN f = gen_1;
  for (long long k = 3; k <= 2LL * n + 1; k += 2) f = Z_mul_uword((ulong)k, f);
  return gc_result(av, gtimes(r, f));
}

GEN jbesselh(GEN n, GEN z, long prec) {
  if (typ(n) != t_INT) vesk_error(e_MISC, "not an integer index in jbesselh");
  if (lgefint(n) > 3 || int_low_word(n) > 0x7fffffffUL) vesk_error(e_ITOS);
  long k = int_to_word(n);
  if (k < 0) {
    ulong av = avma;
    return gc_result(av, jbessel(gplus(n, ghalf), z, 1, prec));
  }
  return bessel_apply(
      z, prec, "p-adic jbesselh function", [&](GEN y) { return jbesselh_scalar(k, y, prec); },
      [&](GEN y) { return jbesselh_series(k, y, prec); });
}

// ---------------------------------------------------------------------------
// Kummer's equation t u'' + (b - t) u' - a u = 0 integrated from (t, u, v =
// u') down to the point x by Taylor steps of relative length h: with u_k =
// t^k u^(k)(t) / k! and v_k likewise for v, u(t (1 - h)) = sum u_k (-h)^k,
// u_k = t v_(k-1) / k, v_k = ((k - 1 + a) u_(k-1) + (1 - k + t - b) v_(k-1)) / k.
// Going down, the solution U grows against the other one, so the steps are
// stable.  Returns u(x).
static GEN kummer_descend(GEN a, GEN b, GEN t, GEN u, GEN v, GEN x, long bits) {
  ulong av0 = avma;
  GEN tol = gmul2n(x, 1 - bits), half = real_pow2(-1, lg(x));
  ulong av = avma, lim = gc_limit(av);
  for (bool last = false; !last;) {
    GEN d = gminus(t, x);
    if (gtestzero(d) || gcompare(gabs(d, lg(x)), tol) <= 0) break;
    GEN h0 = gquotient(int_from_word(5), t);
    if (gcompare(h0, half) >= 0) h0 = half;
    GEN h = gquotient(d, t);
    // the step that reaches x ends the walk there exactly
    if (gcompare(h0, h) < 0)
      h = h0;
    else
      last = true;
    GEN mh = negation(h), bt = gminus(t, b);
    ulong av2 = avma, lim2 = gc_limit(av2);
    GEN uk = u, vk = v, U = u, V = v, pw = gen_1;
    for (long k = 1;; k++) {
      GEN un = gquotgs(gtimes(t, vk), k);
      GEN vn = gquotgs(gplus(gtimes(gplussg(k - 1, a), uk), gtimes(gplussg(1 - k, bt), vk)), k);
      uk = un;
      vk = vn;
      pw = gtimes(pw, mh);
      U = gplus(U, gtimes(uk, pw));
      GEN tv = gtimes(vk, pw);
      V = gplus(V, tv);
      if (gtestzero(tv) || gexpo(tv) < gexpo(V) - (bits - 1)) break;
      if (low_stack(lim2)) gerepile_all(av2, 5, &uk, &vk, &U, &V, &pw);
    }
    u = U;
    v = V;
    t = last ? x : gtimes(t, gminus(gen_1, h));
    if (low_stack(lim)) gerepile_all(av, 3, &t, &u, &v);
  }
  return gc_result(av0, u);
}

// log (|a|)_n, a bound for log |(a)_n|.
static double log_poch_abs(double a, double n) { return a > 0 ? lgamma(n + a) - lgamma(a) : 0; }

// The point and term count n of the asymptotic expansion x^-a 2F0(a, p1;
// -1/x) at x = n.  Its last term is about e^-n n^(|a| + |p1| - 2) /
// (Gamma(|a|) Gamma(|p1|)): the count n0 = pi sqrt|a p1| + the nats of the
// precision leaves the power of n uncovered when |a| + |p1| is large, so n
// grows from n0 until that term is below 2^-bits.
// A term count of the asymptotic sums as a word: past 10^8 terms (a huge
// index or parameter) the sums would run for hours, and the count would
// soon not fit a word.
static long bounded_count(double n, const char* what) {
  if (!(n <= 1e8)) vesk_error(e_MISC, what);
  return (long)n;
}

static long asymptotic_count(double a, double p1, long bits, long n0) {
  if (a == 0 || p1 == 0) return n0;  // the expansion terminates
  const double target = -(double)bits * LOG2 - 2;
  double n = n0 < 1 ? 1 : (double)n0;
  while (n < 1e8 && log_poch_abs(a, n) + log_poch_abs(p1, n) - lgamma(n + 1) - n * log(n) > target) n += floor(n / 16) + 1;
  return (long)n;
}

// U(a, b, x) = x^-a 2F0(a, a - b + 1; -1/x), from the backward sums at a
// point y with N terms: the value S1 y^-a and the derivative S2 w y^-a
// with w = -1/y.
static void hyperu_asymptotic(GEN a, GEN p1, GEN y, long N, long l, GEN* u, GEN* v) {
  ulong av = avma, lim = gc_limit(av);
  GEN w = negation(inverse(y)), S1 = gen_1, S2 = gen_0;
  for (long k = N - 1; k >= 0; k--) {
    GEN r = gquotgs(gtimes(gtimes(gplussg(k, p1), gplussg(k, a)), w), k + 1);
    S1 = gplussg(1, gtimes(r, S1));
    S2 = gplus(gplussg(k, a), gtimes(r, S2));
    if (low_stack(lim)) gerepile_all(av, 3, &S1, &S2, &w);
  }
  GEN q = gpow(y, negation(a), l);
  *u = gtimes(S1, q);
  if (v) *v = gtimes(gtimes(S2, w), q);
}

GEN hyperu(GEN a, GEN b, GEN x, long prec) {
  ulong av = avma;
  long t = typ(x);
  if ((t != t_INT && t != t_FRAC && t != t_REAL) || gsigne(x) <= 0)
    vesk_error(e_MISC, "hyperu's third argument must be positive");
  const long l0 = t == t_REAL ? lg(x) : prec;
  // a guard word: the truncated expansion and the steps each lose a few bits
  const long l = l0 + 1, bits = 32 * (l - 2);
  x = gtofp(x, l);
  // real parameters at the working length too: at their own length every
  // step of the descent would drop the guard word
  a = extend_real(a, l);
  b = extend_real(b, l);
  GEN p1 = gplussg(1, gminus(a, b));
  double ap = abs_dbl(gtimes(a, p1));
  long N = bounded_count(3.141592653589 * sqrt(ap) + NATS_PER_WORD * (double)(l - 2), "parameters too large in hyperu");
  N = asymptotic_count(abs_dbl(a), abs_dbl(p1), bits, N);
  GEN u, v;
  GEN yN = real_from_word(N, l);
  if (gcompare(x, yN) >= 0)
    hyperu_asymptotic(a, p1, x, N, l, &u, nullptr);
  else {
    hyperu_asymptotic(a, p1, yN, N, l, &u, &v);
    u = kummer_descend(a, b, yN, u, v, x, bits);
  }
  return gc_result(av, shorten_real(u, l0));
}

// K_nu(x) = sqrt(pi) (2x)^nu U(nu + 1/2, 2 nu + 1, 2x) e^-x.
GEN kbessel2(GEN nu, GEN x, long prec) {
  ulong av = avma;
  const long l = typ(x) == t_REAL ? lg(x) : prec;
  GEN x2 = gmul2n(x, 1);
  GEN U = hyperu(gplus(nu, ghalf), gplussg(1, gmul2n(nu, 1)), x2, l);
  GEN r = gtimes(gtimes(gsqrt(Pi(l), l), gpow(x2, nu, l)), gquotient(U, gexp(x, l)));
  return gc_result(av, r);
}

// The asymptotic sums of K at y with 2N terms: S1 = sum a_k y^-k and the
// companion S2 = sum (2k + 1) a_k y^-k, a_k = prod (4 nu^2 - (2j-1)^2) / (k! 8^k).
static void kbessel_asymptotic(GEN mu, GEN y, long N, GEN* S1, GEN* S2) {
  GEN y8 = gmulsg(8, y);
  ulong av = avma, lim = gc_limit(av);
  GEN s1 = gen_1, s2 = S2 ? int_from_word(4 * N + 1) : gen_0;
  long c = 4 * N - 1;
  for (long k = 2 * N; k >= 1; k--, c -= 2) {
    GEN r = gquotient(gplus(Z_mul_swords(c, c), mu), gmulsg(k, y8));
    s1 = gminus(gen_1, gtimes(r, s1));
    if (S2) s2 = gminus(int_from_word(c), gtimes(r, s2));
    if (low_stack(lim)) gerepile_all(av, 2, &s1, &s2);
  }
  *S1 = s1;
  if (S2) *S2 = s2;
}

GEN kn_bessel(long which, GEN nu, GEN z, long prec);

GEN kbessel(GEN nu, GEN x, long prec) {
  if (typ(nu) == t_COMPLEX) return kbessel2(nu, x, prec);
  long t = typ(x);
  // the integration runs along the positive axis; elsewhere the general
  // method holds
  if ((t != t_INT && t != t_FRAC && t != t_REAL) || gsigne(x) <= 0) return kn_bessel(0, nu, x, prec);
  ulong av = avma;
  if (t != t_REAL) x = gtofp(x, prec);
  const long l0 = lg(x);
  // a guard word, as for U; small arguments gain the words of their
  // exponent
  x = real_from_real(x, l0 + 1 + (expo(x) < 0 ? 1 + (-expo(x)) / 32 : 0));
  const long l = lg(x), bits = 32 * (l - 2);
  GEN mu = gmulsg(-4, sqr(nu));
  long N = bounded_count(floor(3.141592653589 * abs_dbl(nu) + NATS_PER_WORD * (double)(l - 2)) / 2,
                         "index too large in kbessel");
  // the expansion in 1/(2x) is that of U(nu + 1/2, 2 nu + 1, 2x), 2N terms
  // at 2N
  double an = abs_dbl(nu);
  N = (asymptotic_count(fabs(an - 0.5) < 1e-300 ? 0 : an + 0.5, an + 0.5, bits, 2 * N) + 1) / 2;
  GEN yN = real_from_word(N, l), S1, S2, r;
  if (gcompare(x, yN) >= 0) {
    kbessel_asymptotic(mu, x, N, &S1, nullptr);
    r = gquotient(gtimes(gsqrt(gquotient(Pi(l), gmul2n(x, 1)), l), S1), R_exp(x));
  } else {
    kbessel_asymptotic(mu, yN, N, &S1, &S2);
    GEN sq = gsqrt(gquotient(Pi(l), gmul2n(yN, 1)), l);
    GEN u = gtimes(S1, sq);
    GEN v = negation(gquotient(gplus(gtimes(gmul2n(S2, -1), sq), gtimes(nu, u)), gmul2n(yN, 1)));
    u = kummer_descend(gplus(nu, ghalf), gplussg(1, gmul2n(nu, 1)), gmul2n(yN, 1), u, v, gmul2n(x, 1), bits);
    r = gquotient(gtimes(u, gpow(gquotient(x, yN), nu, l)), R_exp(x));
  }
  return gc_result(av, shorten_real(r, l0));
}

// ---------------------------------------------------------------------------
// K and N.

// The integral-index series of K (which 0) and N (which 1); which + 2 for
// series arguments, with exact harmonic numbers and factorials.  With q =
// z^2/4 (negated for N) and H the harmonic numbers:
// sum_k (H_k + H_(k+n)) q^k / (k! (k+n)!) + sum_(j<n) of the finite part.
GEN kn_series(long n, GEN z, long which, long K, long prec) {
  ulong av = avma;
  const bool series = which >= 2, is_n = which & 1;
  GEN q = gmul2n(sqr(z), -2);
  if (is_n) q = negation(q);
  if (typ(z) == t_SER) {
    long v = valp(z);
    if (v < 0) vesk_error(50, "kbessel");
    if (v == 0) vesk_error(e_IMPL, "kbessel around a!=0");
  }
  // The table of harmonic numbers has K + n + 1 entries: an index near the
  // largest word is the length error, not a wrapped sum.
  if (n < 0 || K < 0 || n > (long)LG_MASK - K - 2) vesk_error(e_LGOVF);
  GEN H = alloc_typed((ulong)(K + n + 2), t_VEC);
  H[1] = (long)gen_0;
  GEN h = series ? gen_0 : real_zero_prec(prec);
  for (long j = 1; j <= K + n; j++) {
    h = series ? gplus(h, frac_small(1, j)) : gplus(h, gquotgs(real_one(prec), j));
    H[j + 1] = (long)h;
  }
  ulong av2 = avma, lim = gc_limit(av2);
  GEN s = gplus(comp(H, K + 1), comp(H, K + n + 1));
  for (long k = K; k >= 1; k--) {
    GEN c = gplus(comp(H, k), comp(H, k + n));
    s = gplus(c, gquotient(gtimes(q, s), Z_mul_swords(k, k + n)));
    if (low_stack(lim)) {
      if (debugmem_level > 1) vesk_warn(e_WARNMEM, "kbessel");
      s = gc_result(av2, s);
    }
  }
  GEN nf = series ? factorial_int(n) : factorial(n, prec);
  s = gquotient(s, nf);
  if (n > 0) {
    GEN w = negation(inverse(q));
    GEN t = gquotient(gmulsg(n, w), nf);
    s = gplus(s, t);
    for (long j = n - 1; j >= 1; j--) {
      t = gtimes(gmulsg(j * (n - j), t), w);
      s = gplus(s, t);
    }
  }
  return gc_result(av, s);
}

// K (which 0) or N (1) of a non-integral index from J or I at +-nu.
static GEN kn_nonintegral(long which, GEN nu, GEN z, long p, long p2, long grow) {
  GEN nu2 = nu, s, c;
  GEN m2 = integral_index(gmul2n(nu, 1));
  if (m2) {
    // a half-integral index: cos(pi nu) is 0 and sin(pi nu) is +-1 exactly;
    // a rounded cosine would leave its error times the large J_nu in N
    if (precision_of(nu)) nu2 = gtofp(nu, p2);
    c = gen_0;
    s = (Z_mod_word(m2, 4) == 1) ? gen_1 : gen_m1;
  } else
    for (int pass = 0; pass < 2; pass++) {
      if (precision_of(nu)) nu2 = gtofp(nu, p2);
      gsincos(gtimes(Pi(p2), nu2), &s, &c, p2);
      long e = gexpo(s);
      if (pass || e >= 0) break;
      // sin(pi nu) small: the two terms cancel to that many bits
      p2 += grow * (1 + (-e) / 32);
    }
  GEN w = gtofp(z, p2);
  long sign = which == 0 ? 0 : 1;
  GEN A = jbessel_scalar(nu2, w, sign, p2), B = jbessel_scalar(negation(nu2), w, sign, p2);
  GEN r = which ? gquotient(gminus(gtimes(c, A), B), s) : gquotient(gtimes(gmul2n(Pi(p2), -1), gminus(B, A)), s);
  return shorten_real(r, p);
}

static GEN kn_integral(long which, GEN n, GEN z, long p, long p2, double L) {
  if (lgefint(n) > 3 || int_low_word(n) > 0x7fffffffUL) vesk_error(e_ITOS);
  long m = labs(int_to_word(n));
  GEN w = gtofp(z, p2), h = gmul2n(w, -1);
  double d = 16 * LOG2 * (double)(p - 2) / L;
  if (which == 0) d += 0.367879;
  long K = series_terms(d, L);
  GEN S = kn_series(m, w, which, K, p2);
  GEN Jn = jbessel_scalar(int_from_word(m), w, which == 0 ? 0 : 1, p2);
  GEN r = gminus(gmul2n(gtimes(gpow_int1(h, (ulong)m), S), -1), gtimes(gplus(glog(h, p2), Euler(p2)), Jn));
  r = shorten_real(r, p);
  if (which) {
    r = gquotient(r, gmul2n(Pi(p), -1));
    if (!(sgn(n) < 0 && (m & 1))) r = negation(r);
  } else if (m & 1)
    r = negation(r);
  return r;
}

static GEN kn_scalar(long which, GEN nu, GEN z, long prec) {
  ulong av = avma;
  if (gtestzero(z)) vesk_error(e_MISC, "zero argument in a k/n bessel function");
  if (typ(z) == t_QUAD) z = gtofp(z, prec);
  long p = prec_of(z, prec), q = precision_of(nu);
  if (q && q < p) p = q;
  long tz = typ(z);
  bool positive = (tz == t_INT || tz == t_FRAC || tz == t_REAL) && gsigne(z) > 0;
  if (!which && positive && gexpo(z) > 2 * p + gexpo(nu) - 4)
    return gc_result(av, kbessel(nu, z, p));
  double L = half_e_abs(z);
  long grow = which ? 1 : 2, p2 = p;
  // K is as small as e^-|z| where J and I are as large as e^|z|: the
  // difference loses twice the words of the series, counted before the
  // truncation (doubling a truncated count drops up to two words), with a
  // word for the factors sqrt(2 pi |z|) between them.
  if (L >= HALF_E) p2 = p + 2 + loss_words(grow * L);
  GEN n = integral_index(nu);
  GEN r = n ? kn_integral(which, n, z, p, p2, L) : kn_nonintegral(which, nu, z, p, p2, grow);
  return gc_result(av, r);
}

// K (which 0) or N (1) of a series: half-integral indices through J or I at
// +-nu, integral ones through the series with harmonic numbers.
static GEN kn_series_arg(long which, GEN nu, GEN z, long prec) {
  ulong av = avma;
  GEN s = ser_of(z, "kbessel");
  GEN n = integral_index(nu);
  if (n) {
    if (lgefint(n) > 3 || int_low_word(n) > 0x7fffffffUL) vesk_error(e_ITOS);
    long m = int_to_word(n);
    if (m == LONG_MIN) vesk_error(e_LGOVF);
    return gc_result(av, kn_series(labs(m), s, which + 2, lg(s) - 2, prec));
  }
  GEN nu2 = gmul2n(nu, 1), k2 = integral_index(nu2);
  if (!k2) vesk_error(e_MISC, "cannot give a power series result in k/n bessel function");
  if (lgefint(k2) > 3 || int_low_word(k2) > 0x7fffffffUL) vesk_error(e_ITOS);
  long k = labs(int_to_word(k2));
  long sign = which == 0 ? 0 : 1;
  GEN half = frac_small(k, 2);
  GEN M = jbessel(negation(half), s, sign, prec);
  if (which) return gc_result(av, (k & 3) == 3 ? M : negation(M));
  GEN P = jbessel(half, s, sign, prec);
  // c = 2 ((k + 1)! / (((k + 1)/2)! 2^(k+1)))^2 / k
  GEN f = gquotient(factorial_int(k + 1), gmul2n(factorial_int((k + 1) / 2), k + 1));
  GEN c = gquotgs(gmul2n(sqr(f), 1), k);
  GEN Z = inverse(gpow_int1(s, (ulong)k));
  if ((k & 3) == 3) Z = negation(Z);
  GEN r = gminus(P, gtimes(gtimes(Z, c), M));
  if ((k & 3) == 1) r = negation(r);
  return gc_result(av, r);
}

GEN kn_bessel(long which, GEN nu, GEN z, long prec) {
  return bessel_apply(
      z, prec, "p-adic kbessel function", [&](GEN y) { return kn_scalar(which, nu, y, prec); },
      [&](GEN y) { return kn_series_arg(which, nu, y, prec); });
}

GEN besselk(GEN nu, GEN z, long flag, long prec) {
  switch (flag) {
    case 0: return kn_bessel(0, nu, z, prec);
    case 1: return kbessel(nu, z, prec);
    case 2: return kbessel2(nu, z, prec);
    default: vesk_error(e_FLAG, "besselk");
  }
}

GEN besseln(GEN nu, GEN z, long p) { return kn_bessel(1, nu, z, p); }

// H1 = J + i N and H2 = J - i N.
static GEN hankel(GEN nu, GEN z, long s, long p) {
  ulong av = avma;
  GEN iN = gtimes(gi, kn_bessel(1, nu, z, p));
  GEN J = jbessel(nu, z, 1, p);
  return gc_result(av, s > 0 ? gplus(J, iN) : gminus(J, iN));
}
GEN besselh1(GEN nu, GEN z, long p) { return hankel(nu, z, 1, p); }
GEN besselh2(GEN nu, GEN z, long p) { return hankel(nu, z, -1, p); }

}  // namespace vesk
