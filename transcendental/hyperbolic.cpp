// The hyperbolic functions and the inverse trigonometric and hyperbolic
// functions: reals by their logarithmic and arctangent forms, complex
// numbers through the complex logarithm and square root, power series as
// the integral of their derivative.
#include "generic/generic.h"
#include "kernel/kernel.h"
#include "runtime/runtime.h"
#include "transcendental/transcendental.h"
#include "transcendental/transcendental_local.h"

namespace vesk {

// Words to add to a real near 0 so that 1 + x keeps all of its digits.
static long guard_words(GEN x) {
  long e = expo(x);
  return e < 0 ? (-e >> 5) + 1 : 0;
}

// (E + s/E)/2.
static GEN half_sum_inv(GEN E, long s) {
  GEN z = s > 0 ? gplus(E, inverse(E)) : gminus(E, inverse(E));
  return gmul2n(z, -1);
}

// ---------------------------------------------------------------------------
// Hyperbolic functions.

// cosh (or sinh) of a + bi from the real functions of a and b:
// [cosh a cos b, sinh a sin b] and [sinh a cos b, cosh a sin b].  The
// forms in e^x and e^-x cancel the digits of a small argument.
static GEN cosh_sinh_complex(GEN x, long p, bool cosh) {
  long q = precision_of(x);
  if (!q) q = p;
  GEN a = comp(x, 1), s, c;
  gsincos(comp(x, 2), &s, &c, q);
  GEN ch = gch(a, q), sh = gsh(a, q);
  return cosh ? make_complex(gtimes(ch, c), gtimes(sh, s)) : make_complex(gtimes(sh, c), gtimes(ch, s));
}

GEN gch(GEN x, long p) {
  ulong av = avma;
  switch (typ(x)) {
    case t_INTMOD:
      vesk_error(e_TYPE, "gch");
    case t_REAL: {
      if (!sgn(x)) {
        long e = expo(x);
        if (e > 0) return real_zero_expo(e);
        return real_one(-e / 32 + 3);
      }
      return gc_result(av, half_sum_inv(R_exp(x), 1));
    }
    case t_COMPLEX:
      return gc_result(av, cosh_sinh_complex(x, p, true));
    case t_PADIC:
      return gc_result(av, half_sum_inv(gexp(x, p), 1));
    case t_POL:
    case t_RFRAC:
    case t_SER: {
      GEN y = ser_of(x, "gch");
      if (gtestzero(y) && !valp(y)) return gc_result(av, gdup(y));
      return gc_result(av, half_sum_inv(serexp(y, p), 1));
    }
    default:
      return transc(gch, x, p);
  }
}

GEN gsh(GEN x, long p) {
  ulong av = avma;
  switch (typ(x)) {
    case t_REAL: {
      if (!sgn(x)) return leaf_copy(x);
      // E - 1/E cancels the digits of a small x: work with more of them
      long l = lg(x);
      GEN y = half_sum_inv(R_exp(real_from_real(x, l + guard_words(x))), -1);
      return gc_result(av, real_from_real(y, l));
    }
    case t_COMPLEX:
      return gc_result(av, cosh_sinh_complex(x, p, false));
    case t_PADIC:
      return gc_result(av, half_sum_inv(gexp(x, p), -1));
    case t_POL:
    case t_RFRAC:
    case t_SER: {
      GEN y = ser_of(x, "gsh");
      if (gtestzero(y) && !valp(y)) return gc_result(av, gdup(y));
      return gc_result(av, half_sum_inv(serexp(y, p), -1));
    }
    default:
      return transc(gsh, x, p);
  }
}

GEN gth(GEN x, long p) {
  ulong av = avma;
  switch (typ(x)) {
    case t_INTMOD:
      vesk_error(e_TYPE, "gth");
    case t_REAL: {
      if (!sgn(x)) return leaf_copy(x);
      long l = lg(x), s = sgn(x);
      GEN y;
      if (R_abs_cmp(x, real_from_word(32 * (l - 2), 3)) < 0) {
        GEN t = exp1r_abs(R_shift_expo(x, 1));
        y = R_div(t, R_add_sword(2, t));
      } else {
        y = real_one(l);
      }
      if (s < 0) set_sgn(y, -1);
      return gc_result(av, y);
    }
    case t_COMPLEX:
      return gc_result(av, gquotient(cosh_sinh_complex(x, p, false), cosh_sinh_complex(x, p, true)));
    case t_PADIC:
      return gc_result(av, gplussg(1, negation(gquotient(gen_2, gplussg(1, gexp(gmul2n(x, 1), p))))));
    case t_POL:
    case t_RFRAC:
    case t_SER: {
      GEN y = ser_of(x, "gth");
      if (gtestzero(y)) return gc_result(av, gdup(y));
      GEN E = serexp(gmul2n(y, 1), p);
      return gc_result(av, gplussg(1, negation(gquotient(gen_2, gplussg(1, E)))));
    }
    default:
      return transc(gth, x, p);
  }
}

// ---------------------------------------------------------------------------
// The inverse functions of a series: the integral of y' f(y), plus the
// value at the constant term.

enum inv_fn { ASH, ASIN, ACOS, ACH, ATH, ATAN };

// The factor of y' in the derivative of the function at y.
static GEN inverse_factor(GEN y, inv_fn f, long p) {
  GEN y2 = sqr(y);
  switch (f) {
    case ASH:
      return inverse(gsqrt(gplussg(1, y2), p));
    case ASIN:
      return inverse(gsqrt(gminus(gen_1, y2), p));
    case ACOS:
      return negation(inverse(gsqrt(gminus(gen_1, y2), p)));
    case ACH:
      return inverse(gsqrt(gplussg(-1, y2), p));
    case ATH:
      return inverse(gminus(gen_1, y2));
    default:
      return inverse(gplussg(1, y2));
  }
}

static GEN inverse_integral(GEN y, inv_fn f, long p) {
  return intformal(gtimes(ser_deriv(y), inverse_factor(y, f, p)), varn(y));
}

// ---------------------------------------------------------------------------
// The logarithmic forms.

// log(|x| + sqrt(x^2 + s)) for a real x, with enough guard words for the
// sum to keep a small x.
static GEN log_plus_root(GEN x, long s) {
  long l = lg(x);
  ulong av = avma;
  GEN X = real_abs_at(x, l + (s > 0 ? guard_words(x) : 0));
  GEN r = s > 0 ? R_sqrt_abs(R_add_sword(1, R_mul(X, X)))
                : sqrtr(R_mul(R_add_sword(-1, X), R_add_sword(1, X)));
  GEN y = mplog_abs(R_add(X, r));
  return gerepile_leaf(av, real_from_real(y, l));
}

// x + sqrt(x^2 + s) for a complex x.
static GEN complex_plus_root(GEN x, long s, long p) { return gplus(x, gsqrt(gplussg(s, sqr(x)), p)); }

// atanh of a real |x| < 1: log((1 + x)/(1 - x))/2, guarded near 0.
static GEN atanh_small(GEN x) {
  long l = lg(x);
  ulong av = avma;
  GEN X = real_from_real(x, l + guard_words(x));
  GEN y = mplog_abs(R_div(R_add_sword(1, X), R_sword_sub(1, X)));
  set_expo(y, expo(y) - 1);
  return gerepile_leaf(av, real_from_real(y, l));
}

// pi/2 for the inverse cosines of a real zero of exponent e.
static GEN half_pi_for_zero(long e) {
  long f = e >= 0 ? e / 32 : -((-e + 31) / 32);
  return Pi_mul2n(-1, 2 - (f < -1 ? f : -1));
}

static GEN ash_real(GEN x) {
  if (!sgn(x)) return leaf_copy(x);
  GEN y = log_plus_root(x, 1);
  if (sgn(x) < 0) set_sgn(y, -sgn(y));
  return y;
}

static GEN ash_complex(GEN x, long p) {
  ulong av = avma;
  GEN a = complex_plus_root(x, 1, p);
  GEN L = glog(a, p);
  long ra = gsigne(real(a));
  if (ra < 0 || (ra == 0 && gsigne(real(L)) * gsigne(imag(x)) > 0)) {
    long s = gsigne(imag(a)) < 0 ? -1 : 1;
    GEN ipi = C_unit_helper(0, p);
    if (s < 0) ipi = negation(ipi);
    L = gminus(ipi, L);
  }
  return gc_result(av, L);
}

static GEN asin_real(GEN x) {
  long l = lg(x), s = sgn(x);
  if (!s) return leaf_copy(x);
  ulong av = avma;
  GEN one = real_one(3);
  long c = R_abs_cmp(x, one);
  if (!c) {
    GEN z = Pi_mul2n(-1, l);
    set_sgn(z, s);
    return z;
  }
  if (c < 0) {
    GEN r = sqrtr(R_mul(R_sword_sub(1, x), R_add_sword(1, x)));
    if (l > atan_limit) return gerepile_leaf(av, arg_by_agm(r, x, l));
    return gc_result(av, R_atan(R_div(x, r)));
  }
  GEN z = make_complex(Pi_mul2n(-1, l), log_plus_root(x, -1));
  if (s < 0) z = negation(z);
  return gc_result(av, z);
}

static GEN acos_real(GEN x) {
  long l = lg(x);
  if (!sgn(x)) return half_pi_for_zero(expo(x));
  ulong av = avma;
  GEN one = real_one(3);
  long c = R_abs_cmp(x, one);
  if (!c) return sgn(x) > 0 ? real_zero_expo(-16 * (l - 2)) : Pi(l);
  if (c < 0) return R_acos(x);
  GEN L = log_plus_root(x, -1);
  if (sgn(x) > 0) return gc_result(av, make_complex(real_zero_prec(l), negation(L)));
  return gc_result(av, make_complex(Pi(l), L));
}

static GEN ach_real(GEN x) {
  long l = lg(x);
  ulong av = avma;
  if (!sgn(x)) return gc_result(av, make_complex(gen_0, half_pi_for_zero(expo(x))));
  GEN one = real_one(3);
  if (R_cmp(x, one) >= 0) return log_plus_root(x, -1);
  long c = R_abs_cmp(x, one);
  if (c < 0) return gc_result(av, make_complex(gen_0, R_acos(x)));
  if (!c) return gc_result(av, make_complex(gen_0, Pi(l)));
  return gc_result(av, make_complex(negation(log_plus_root(x, -1)), Pi(l)));
}

static GEN ath_real(GEN x) {
  if (!sgn(x)) return leaf_copy(x);
  long l = lg(x);
  ulong av = avma;
  if (R_abs_cmp(x, real_one(3)) < 0) return atanh_small(x);
  GEN y = R_add_sword(1, R_sword_div(2, R_add_sword(-1, x)));
  if (!sgn(y)) vesk_error(e_MISC, "singular argument in atanh");
  GEN L = mplog_abs(y);
  set_expo(L, expo(L) - 1);
  return gc_result(av, make_complex(L, Pi_mul2n(-1, l)));
}

// log(2/(1 - x) - 1)/2 for a complex x.
static GEN ath_complex(GEN x, long p) {
  ulong av = avma;
  GEN y = gplussg(-1, gquotient(gen_2, gminus(gen_1, x)));
  return gc_result(av, gmul2n(glog(y, p), -1));
}

// -i f(i x).
static GEN rotate(GEN (*f)(GEN, long), GEN x, long p) {
  ulong av = avma;
  return gc_result(av, mulbymI(f(mulbyI(x), p)));
}

// The common frame: types with a rule of their own, series through the
// integral, the rest through transc.
struct inverse_rule {
  inv_fn f;
  const char* name;
  GEN (*real_case)(GEN);
  GEN (*complex_case)(GEN, long);
  real_fn self;
};

static GEN series_inverse(const inverse_rule& r, GEN x, long p) {
  ulong av = avma;
  GEN y = ser_of(x, r.name);
  bool empty = lg(y) == 2;
  if (r.f == ASH || r.f == ASIN) {
    if (gtestzero(y)) return gc_result(av, gdup(y));
  } else if (r.f == ATAN) {
    if (empty) return gc_result(av, gdup(y));
  } else if (r.f == ACH && gtestzero(y) && !valp(y)) {
    return gc_result(av, gdup(y));
  }
  if (valp(y) < 0) vesk_error(e_NEGEXP, r.name);
  GEN z = empty ? y : inverse_integral(y, r.f, p);
  GEN c = empty || valp(y) ? nullptr : comp(y, 2);
  switch (r.f) {
    case ACOS:
      if (!c) z = gplus(z, Pi_mul2n(-1, p));
      else if (!gtestequal_sword(1, c) || ginexact(c)) z = gplus(z, gacos(c, p));
      break;
    case ACH:
      if (!c) z = gplus(z, C_unit_helper(-1, p));
      else if (!gtestequal_sword(1, c) || ginexact(c)) z = gplus(z, gach(c, p));
      break;
    default:
      if (c) z = gplus(z, r.self(c, p));
      break;
  }
  return gc_result(av, z);
}

static GEN inverse_any(const inverse_rule& r, GEN x, long p) {
  switch (typ(x)) {
    case t_REAL:
      return r.real_case(x);
    case t_COMPLEX: {
      // the logarithmic forms cancel a few bits: one more word covers them
      ulong av = avma;
      long q = precision_of(x);
      if (!q) q = p;
      GEN y = r.complex_case(extend_real(x, q + 1), q + 1);
      return gc_result(av, shorten_real(y, q));
    }
    case t_PADIC:
    case t_INTMOD:
      vesk_error(e_TYPE, r.name);
    case t_POL:
    case t_RFRAC:
    case t_SER:
      return series_inverse(r, x, p);
    default:
      return transc(r.self, x, p);
  }
}

static GEN asin_complex(GEN x, long p) { return rotate(gash, x, p); }
static GEN atan_complex(GEN x, long p) { return rotate(gath, x, p); }
static GEN acos_complex(GEN x, long p) {
  ulong av = avma;
  return gc_result(av, mulbymI(gach(x, p)));
}
static GEN ach_complex(GEN x, long p) {
  ulong av = avma;
  GEN L = glog(complex_plus_root(x, -1, p), p);
  if (gsigne(imag(L)) < 0) L = negation(L);
  return gc_result(av, L);
}

GEN gash(GEN x, long p) { return inverse_any({ASH, "gash", ash_real, ash_complex, gash}, x, p); }
GEN gasin(GEN x, long p) { return inverse_any({ASIN, "gasin", asin_real, asin_complex, gasin}, x, p); }
GEN gacos(GEN x, long p) { return inverse_any({ACOS, "gacos", acos_real, acos_complex, gacos}, x, p); }
GEN gach(GEN x, long p) { return inverse_any({ACH, "gach", ach_real, ach_complex, gach}, x, p); }
GEN gath(GEN x, long p) { return inverse_any({ATH, "gath", ath_real, ath_complex, gath}, x, p); }
GEN gatan(GEN x, long p) { return inverse_any({ATAN, "gatan", R_atan, atan_complex, gatan}, x, p); }

}  // namespace vesk
