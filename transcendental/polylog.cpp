// Polylogarithms Li_m(x): the power series inside the disc |x|^2 < 1/2,
// the expansion in log x near the unit circle, the inversion formula
// outside; rational functions for m <= 0, power series, and the real
// modified forms (D and P) built from values at lower orders.
#include "arith/arith.h"
#include "generic/generic.h"
#include "kernel/kernel.h"
#include "linalg/linalg.h"
#include "polfactor/polfactor.h"
#include "runtime/runtime.h"
#include "transcendental/transcendental.h"
#include "transcendental/transcendental_local.h"

namespace vesk {


static bool is_negative_real(GEN x) { return typ(x) == t_REAL && sgn(x) < 0; }

// Near |x| = 1: the expansion in L = log x, whose coefficients are zeta
// values at 1 - i (Bernoulli numbers at the negative odd ones).
static GEN polylog_near_circle(long m, GEN x, long p) {
  GEN L = glog(x, p);
  GEN H = negation(glog(negation(L), p));
  for (long j = 1; j < m; j++) H = gplus(H, frac_small(1, j));
  long bound = m + 50;
  bern_cache_fill(bound, p);
  GEN S = szeta(m, p), Li = gen_1;  // L^i / i!
  for (long i = 1; i <= m + 1; i++) {
    Li = gquotgs(gtimes(Li, L), i);
    GEN c = i == m - 1 ? H : szeta(m - i, p);
    S = gplus(S, gtimes(c, Li));
  }
  GEN L2 = sqr(L);
  const long stop = 63 - 32 * p;
  for (long i = m + 3;; i += 2) {
    Li = gtimes(gdiv_consec(Li, i - 1), L2);
    if (i >= bound) {
      bound += 50;
      bern_cache_fill(bound, p);
    }
    GEN t = gtimes(szeta(m - i, p), Li);
    S = gplus(S, t);
    if (gexpo(t) < stop) break;
  }
  return S;
}

// sum over k >= 1 of y^k / k^m, |y|^2 < 1/2.
static GEN polylog_series(long m, GEN y, long q) {
  ulong av = avma, lim = gc_limit(av);
  GEN S = gen_0, yk = gen_1;
  const long stop = -32 * (q - 2);
  for (long k = 1;; k++) {
    yk = gtimes(yk, y);
    GEN t = gquotient(yk, Z_pow_words((ulong)k, (ulong)m));
    S = gplus(S, t);
    if (gexpo(t) <= stop) break;
    if (low_stack(lim)) {
      if (debugmem_level > 1) vesk_warn(e_WARNMEM, "polylog");
      gerepile_all(av, 2, &S, &yk);
    }
  }
  return S;
}

// The inversion formula for |x|^2 >= 2, S being the series at 1/x.
static GEN polylog_inverted(long m, GEN x, GEN S, long q) {
  long s;
  if (typ(x) == t_COMPLEX && !gtestzero(comp(x, 2)))
    s = gsigne(comp(x, 2));
  else {
    GEN re = typ(x) == t_COMPLEX ? comp(x, 1) : x;
    s = (m & 1) ? gsigne(gminus(gen_1, re)) : -gsigne(re);
  }
  GEN piq = Pi(q);
  GEN c = make_complex(gen_0, gquotient(gmulsg(s, piq), factorial_int(m - 1)));
  GEN R;
  if (m == 2) {
    S = negation(S);
    GEN l = is_negative_real(x) ? mplog_abs(x) : gminus(glog(x, q), c);
    R = negation(gplus(gmul2n(sqr(l), -1), gquotgs(sqr(piq), 6)));
  } else {
    GEN L = glog(x, q), L2 = sqr(L), w = frac_small(-1, 2);
    for (long k = m - 2; k >= 0; k -= 2) w = gplus(szeta(m - k, q), gdiv_consec(gtimes(w, L2), k + 1));
    if (m & 1)
      w = gtimes(w, L);
    else
      S = negation(S);
    R = gplus(gtimes(c, gpow_word(L, m - 1)), gmul2n(w, 1));
    if (is_negative_real(x)) R = real(R);
  }
  return gplus(S, R);
}

GEN polylog(long m, GEN x, long p) {
  if (m < 0) vesk_error(e_MISC, "negative index in polylog");
  if (m == 0) return frac_small(-1, 2);
  if (gtestzero(x)) return gdup(x);
  ulong av = avma;
  if (m == 1) return gc_result(av, negation(glog(gminus(gen_1, x), p)));
  if (!scalar_precision(x)) x = gtimes(x, real_one(p));
  long q = scalar_precision(x);
  if (!q) q = p;
  long e = gexpo(gnorm(x));
  GEN r;
  if (e == -1 || e == 0) {
    r = gtestone(x) ? szeta(m, p) : polylog_near_circle(m, x, p);
  } else if (e < -1)
    r = polylog_series(m, x, q);
  else
    r = polylog_inverted(m, x, polylog_series(m, inverse(x), q), q);
  return gc_result(av, r);
}

// Li_m(X) = Q(X) / (1 - X)^(1 - m) for m <= 0, evaluated at x.
static GEN polylog_rational(long m, GEN x) {
  ulong av = avma;
  GEN X = pol_x(0), omx = gminus(gen_1, X), Q = X;
  for (long k = 2; k <= -m; k++) Q = gtimes(X, gplus(gmulsg(k, Q), gtimes(omx, deriv(Q, 0))));
  GEN den = gpow_word(gminus(gen_1, x), 1 - m);
  return gc_result(av, gquotient(poleval(Q, x), den));
}

static GEN polylog_ser(long m, GEN x) {
  ulong av = avma;
  GEN y = gtoser_default(x);
  if (!y) vesk_error(e_TYPE, "gpolylog");
  if (m == 1) return gc_result(av, negation(glog(gminus(gen_1, y), 3)));
  if (gtestzero(y)) return gc_result(av, gdup(y));
  long v = valp(y);
  if (v <= 0) vesk_error(e_IMPL, "polylog around a!=0");
  long l = lg(y) - 2, n = (l - 1 + v) / v;
  GEN S = zero_ser(varn(y), l);
  for (long k = n; k >= 1; k--) S = gtimes(y, gplus(S, gquotient(gen_1, Z_pow_words((ulong)k, (ulong)m))));
  return gc_result(av, S);
}

GEN gpolylog(long m, GEN x, long p) {
  if (m <= 0) return polylog_rational(m, x);
  switch (typ(x)) {
    case t_INT:
    case t_REAL:
    case t_FRAC:
    case t_COMPLEX:
    case t_QUAD:
      return polylog(m, x, p);
    case t_INTMOD:
    case t_PADIC:
      vesk_error(e_IMPL, "padic polylogarithm");
    case t_POLMOD: {
      // the values at the conjugates: the lift at each complex root of the
      // modulus
      ulong av = avma;
      GEN r = roots_tidy(comp(x, 1), p), a = comp(x, 2);
      GEN z = alloc_typed((ulong)lg(r), t_COL);
      for (long i = 1; i < lg(r); i++) z[i] = (long)polylog(m, poleval(a, (GEN)r[i]), p);
      return gerepile_copy(av, z);
    }
    case t_VEC:
    case t_COL:
    case t_MAT:
      return map_components(x, [&](GEN c) { return gpolylog(m, c, p); });
    default:
      return polylog_ser(m, x);
  }
}

GEN dilog(GEN x, long p) { return gpolylog(2, x, p); }

// ---------------------------------------------------------------------------
// The modified forms.

// The real part for odd m, the imaginary part for even m.
static GEN re_m(long m, GEN z) { return (m & 1) ? real(z) : imag(z); }

// Steps shared by the D and P forms: *inverted tells that x became 1/x.
static GEN modified_arg(GEN x, long p, bool* inverted) {
  if (!scalar_precision(x)) x = gtimes(x, real_one(p));
  *inverted = gexpo(gabs(x, p)) >= 0;
  return *inverted ? inverse(x) : x;
}

GEN polylog_dmod(long m, GEN x, long flag, long p) {
  if (gtestzero(x)) return gdup(x);
  if (gtestone(x) && m > 1) return (m & 1) ? szeta(m, p) : gen_0;
  ulong av = avma;
  bool inv;
  x = modified_arg(x, p, &inv);
  GEN a = negation(glog(gabs(x, p), p));
  GEN D = re_m(m, polylog(m, x, p)), c = gen_1;
  for (long k = 1; k < m; k++) {
    c = gquotgs(gtimes(c, a), k);
    D = gplus(D, gtimes(c, re_m(m, polylog(m - k, x, p))));
  }
  if (m & 1) {
    if (!flag)
      D = gplus(D, gquotgs(gtimes(glog(gnorm(gminus(gen_1, x)), p), c), 2 * m));
    else
      D = gplus(D, gquotgs(gtimes(c, a), -2 * m));
  } else if (inv)
    D = negation(D);
  return gc_result(av, D);
}

GEN polylog_pmod(long m, GEN x, long p) {
  if (gtestzero(x)) return gdup(x);
  if (gtestone(x) && m > 1) return (m & 1) ? szeta(m, p) : gen_0;
  ulong av = avma;
  bool inv;
  x = modified_arg(x, p, &inv);
  GEN L = gmul2n(glog(gabs(x, p), p), 1);
  bern_cache_fill(m / 2, p);
  GEN P = re_m(m, polylog(m, x, p));
  if (m == 1) P = gplus(P, gmul2n(L, -2));
  GEN c = gen_1;
  for (long k = 1; k < m; k++) {
    c = gquotgs(gtimes(c, L), k);
    if (k == 1)
      P = gminus(P, gtimes(gmul2n(c, -1), re_m(m, polylog(m - 1, x, p))));
    else if (!(k & 1))
      P = gplus(P, gtimes(gtimes(c, bernreal(k, p)), re_m(m, polylog(m - k, x, p))));
  }
  if (!(m & 1) && inv) P = negation(P);
  return gc_result(av, P);
}

GEN polylog_flag(long m, GEN x, long flag, long p) {
  switch (flag) {
    case 0: return gpolylog(m, x, p);
    case 1: return polylog_dmod(m, x, 0, p);
    case 2: return polylog_dmod(m, x, 1, p);
    case 3: return polylog_pmod(m, x, p);
    default: vesk_error(e_FLAG, "polylog");
  }
}

}  // namespace vesk
