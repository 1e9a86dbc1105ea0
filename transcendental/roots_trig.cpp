// n-th roots with their roots of unity, the arithmetic-geometric mean on
// every type, the tangent and cotangent, the arctangent and arccosine of a
// real, and the argument of a complex number.
#include <cmath>

#include "arith/modular.h"
#include "generic/generic.h"
#include "kernel/kernel.h"
#include "runtime/runtime.h"
#include "transcendental/transcendental.h"
#include "transcendental/transcendental_local.h"

namespace vesk {

static bool is_array(GEN x) {
  long t = typ(x);
  return t == t_VEC || t == t_COL || t == t_MAT;
}

// f(x_i) for each entry of a vector or matrix.
static GEN map_entries(GEN x, GEN (*f)(GEN, GEN, GEN*, long), GEN n, long p) {
  long l = lg(x);
  GEN z = alloc_typed((ulong)l, typ(x));
  // The null pointer means that no root of unity is computed per entry; for an array the caller's
  // *zetan keeps the 0 that gsqrtn stored.
  for (long i = 1; i < l; i++) z[i] = (long)f(comp(x, i), n, nullptr, p);
  return z;
}

// ---------------------------------------------------------------------------
// n-th roots.

[[noreturn]] static void no_root() { vesk_error(e_MISC, "nth-root does not exist in gsqrtn"); }

// The root of a real or complex number, or of an exact rational, as
// exp(log(x)/n); zeros keep the exponent of their precision divided by n.
static GEN sqrtn_number(GEN x, GEN n, GEN* zetan, long p) {
  // An inexact x sets the precision of the result; p serves only for exact input.
  long q = precision_of(x);
  if (!q) q = p;
  ulong av = avma;
  if (zetan) *zetan = rootof1_complex(n, q);
  GEN y;
  if (gtestzero(x)) {
    // A negative n would ask for the inverse of zero.
    if (sgn(n) < 0) vesk_error(e_DIVZERO);
    if (!ginexact(x)) {
      y = real_zero_prec(q);
    } else {
      // the same rule as the power 0.0^(1/n): the exponent scales by 1/n
      long e = gexpo(x);
      // n is positive here. The division truncates, so e = -64 and n = 3 give exponent -21, and an
      // n of more than one word gives 0.
      y = real_zero_expo(lgefint(n) > 3 ? 0 : e / int_to_word(n));
    }
  } else if (gtestequal_sword(1, x) && typ(x) == t_INT) {
    y = real_one(q);
  } else {
    y = gexp(gquotient(glog(x, q), n), q);
  }
  if (zetan) {
    // The root of unity was also built after av, so both values must be kept together when the
    // stack is collected.
    GEN* vars[] = {&y, zetan};
    gerepile_many(av, vars, 2);
    return y;
  }
  return gc_result(av, y);
}

// Takes the root by the type of x. A null zetan means that only the root is wanted; otherwise
// *zetan receives a root of unity, or 0 where none is provided.
GEN gsqrtn(GEN x, GEN n, GEN* zetan, long p) {
  if (typ(n) != t_INT) vesk_error(e_MISC, "second arg must be integer in gsqrtn");
  if (!sgn(n)) vesk_error(e_MISC, "1/0 exponent in gsqrtn");
  // This case must come first: the series branch below passes 1/n to ser_pow_frac, which reads its
  // denominator and so needs a true fraction.
  if (Z_abs_equal_word(1, n)) {
    if (zetan) *zetan = gen_1;
    return sgn(n) > 0 ? gdup(x) : inverse(x);
  }
  // The array and series branches never set *zetan, so this 0 is what their callers see.
  if (zetan) *zetan = gen_0;
  switch (typ(x)) {
    case t_VEC:
    case t_COL:
    case t_MAT:
      return map_entries(x, gsqrtn, n, p);
    case t_INTMOD: {
      GEN N = comp(x, 1);
      ulong av = avma;
      GEN zeta;
      GEN r = Fp_sqrtn(comp(x, 2), n, N, zetan ? &zeta : nullptr);
      // With zetan given, a missing root is reported as 0 with *zetan = 0 instead of an error, so
      // the caller can test for it. The p-adic branch follows the same convention.
      if (!r) {
        avma = av;
        if (zetan) return gen_0;
        no_root();
      }
      // The modulus is copied once and shared by the root and the root of unity.
      GEN M = Z_copy(N);
      GEN y = make_intmod(r, M);
      if (zetan) *zetan = make_intmod(zeta, M);
      return y;
    }
    case t_PADIC: {
      GEN y = padic_sqrtn(x, n, zetan);
      if (!y) {
        if (zetan) {
          *zetan = gen_0;
          return gen_0;
        }
        no_root();
      }
      return y;
    }
    case t_QUAD: {
      ulong av = avma;
      GEN y = gsqrtn(quad_to_real(x, p), n, zetan, p);
      if (zetan) {
        GEN* vars[] = {&y, zetan};
        gerepile_many(av, vars, 2);
        return y;
      }
      return gc_result(av, y);
    }
    case t_INT:
    case t_REAL:
    case t_FRAC:
    case t_COMPLEX:
      return sqrtn_number(x, n, zetan, p);
    default: {
      ulong av = avma;
      GEN y = ser_of(x, "gsqrtn");
      // The valuation must be a multiple of n, or ser_pow_frac raises an error: for n = 2,
      // valuation 4 gives 2 and valuation 3 fails.
      return gc_result(av, ser_pow_frac(y, int_div_frac(gen_1, n), p));
    }
  }
}

// ---------------------------------------------------------------------------
// The arithmetic-geometric mean.

static GEN agm1_padic(GEN x) {
  // Iterates on the pair (x, 1) until the arithmetic and geometric means agree to r digits, the
  // relative precision of x.
  long r = precp(x);
  ulong av = avma;
  GEN a = x, b = gen_1, a1;
  for (;;) {
    a1 = gmul2n(gplus(a, b), -1);
    GEN g = padic_sqrt(gtimes(a, b));
    // a zero geometric mean stays zero: the means meet at 0
    if (gtestzero(g)) return gc_result(av, g);
    GEN d = gminus(g, a1);
    // The square root is known only up to sign. If g and a1 already differ in the leading digit,
    // the other root is taken: modulo 7, g = 4 against a1 = 3 becomes -4 = 3.
    if (!gtestzero(d) && valp(d) <= valp(g)) {
      g = negation(g);
      d = gminus(g, a1);
    }
    if (gtestzero(d) || valp(d) - valp(g) >= r) break;
    a = a1;
    b = g;
    GEN* vars[] = {&a, &b};
    gerepile_many(av, vars, 2);
  }
  return gc_result(av, a1);
}

static GEN agm1_series(GEN y, long p) {
  ulong av = avma;
  GEN a = y, b = gen_1, a1;
  GEN half = make_frac(gen_1, gen_2);
  // Inexact coefficients may never agree exactly, so a relative difference below 2^stop ends the
  // loop; p = 4 gives stop = -59.
  const long stop = 5 - 32 * (p - 2);
  for (;;) {
    a1 = gmul2n(gplus(a, b), -1);
    GEN g = ser_pow_frac(gtimes(a, b), half, p);
    if (gtestzero(g)) return gc_result(av, g);
    GEN d = gminus(g, a1);
    if (gtestzero(d)) break;
    // The means agree on as many terms as y carries.
    if (valp(d) - valp(g) >= lg(y) - 2) break;
    if (ginexact(d) && gexpo(d) - gexpo(g) < stop) break;
    a = a1;
    b = g;
    // half was allocated after av and is used in each round, so it must survive the collection
    // along with a and b.
    GEN* vars[] = {&a, &b, &half};
    gerepile_many(av, vars, 3);
  }
  return gc_result(av, a1);
}

// The mean of x and 1, to which agm reduces the general case.
GEN agm1_any(GEN x, long p) {
  if (gtestzero(x)) return gdup(x);
  switch (typ(x)) {
    case t_REAL:
      if (sgn(x) > 0) return agm1_real(x);
      return agm1_generic(x, p);
    case t_COMPLEX:
      if (gtestzero(comp(x, 2)) && gsigne(comp(x, 1)) > 0) return agm1_any(comp(x, 1), p);
      return agm1_generic(x, p);
    case t_INT:
    case t_FRAC:
      return agm1_generic(x, p);
    case t_PADIC:
      return agm1_padic(x);
    case t_POL:
    case t_RFRAC:
    case t_SER: {
      ulong av = avma;
      return gc_result(av, agm1_series(ser_of(x, "agm"), p));
    }
    default:
      return transc(agm1_any, x, p);
  }
}

// Uses homogeneity, agm(a, b) = b agm(a/b, 1), so agm(24, 6) is 6 agm(4, 1). An array must end up
// in a, because b is the divisor; two arrays are refused.
GEN agm(GEN x, GEN y, long p) {
  GEN a = x, b = y;
  if (is_array(y)) {
    if (is_array(x)) vesk_error(e_MISC, "agm of two vector/matrices");
    a = y;
    b = x;
  }
  if (gtestzero(b)) return gdup(b);
  ulong av = avma;
  // the iteration stops within a few units of its last word: one word more
  long q = precision_of(a), qb = precision_of(b);
  // q becomes the smaller nonzero precision; 0 marks an exact argument and does not count. If both
  // are exact, the mean is computed at precision p.
  if (!q || (qb && qb < q)) q = qb;
  if (!q || is_array(a)) return gc_result(av, gtimes(b, agm1_any(gquotient(a, b), p)));
  GEN A = extend_real(a, q + 1), B = extend_real(b, q + 1);
  return gc_result(av, shorten_real(gtimes(B, agm1_any(gquotient(A, B), q + 1)), q));
}

// ---------------------------------------------------------------------------
// Tangent and cotangent.

static GEN tan_real(GEN x, bool cot) {
  ulong av = avma;
  GEN s, c;
  R_sincos_helper(x, &s, &c);
  if (cot) return gc_result(av, R_div(c, s));
  if (!sgn(c)) vesk_error(e_MISC, "can't compute tan(Pi/2 + kPi)");
  return gc_result(av, R_div(s, c));
}

static GEN tan_any(GEN x, long p, bool cot) {
  const char* name = cot ? "gcotan" : "gtan";
  ulong av = avma;
  switch (typ(x)) {
    case t_INT:
    case t_FRAC:
      // Adding a real zero of precision p turns the exact number into a real.
      return gc_result(av, tan_real(gplus(x, real_zero_prec(p)), cot));
    case t_REAL:
      return tan_real(x, cot);
    case t_COMPLEX: {
      GEN s, c;
      gsincos(x, &s, &c, p);
      return gc_result(av, cot ? gquotient(c, s) : gquotient(s, c));
    }
    case t_PADIC: {
      GEN s = gsin(x, p), c = gcos(x, p);
      return gc_result(av, cot ? gquotient(c, s) : gquotient(s, c));
    }
    case t_INTMOD:
      vesk_error(e_TYPE, name);
    case t_POL:
    case t_RFRAC:
    case t_SER: {
      GEN y = ser_of(x, name);
      // The tangent of a zero series is that same zero, while the cotangent has a pole there.
      if (gtestzero(y)) {
        if (cot) vesk_error(e_MISC, "0 argument in cotan");
        return gc_result(av, gdup(y));
      }
      // Sine and cosine have no expansion around a pole of y. A positive valuation is fine even
      // for the cotangent, whose quotient then starts at a negative power: cot t = 1/t - t/3 - ...
      if (valp(y) < 0) vesk_error(e_NEGEXP, cot ? "cotan" : "gtan");
      GEN s, c;
      gsincos(y, &s, &c, p);
      return gc_result(av, cot ? gquotient(c, s) : gquotient(s, c));
    }
    default:
      return transc(cot ? gcotan : gtan, x, p);
  }
}

GEN gtan(GEN x, long p) { return tan_any(x, p, false); }
GEN gcotan(GEN x, long p) { return tan_any(x, p, true); }

// ---------------------------------------------------------------------------
// The arctangent and arccosine of a real.

GEN arg_by_agm(GEN a, GEN b, long l) {
  ulong av = avma;
  // the AGM logarithm is accurate to the size of its real part, about the
  // precision in bits times log 2: a small argument needs that many more
  long e = expo(b), guard = 1 + (e < 0 ? -e / 32 + 1 : 0);
  // The argument of a + ib is the imaginary part of its logarithm. With expo(b) = -64 the guard is
  // 1 + 64/32 + 1 = 4 words, dropped again by the final rounding to l.
  GEN z = imag(logagm_complex(make_complex(a, b), l + guard));
  return gerepile_leaf(av, real_from_real(z, l));
}

// atan X for 0 < X <= 1 at the working length lw: m halvings
// X -> X/(1 + sqrt(1 + X^2)), then the series X (1 - X^2/3 + X^4/5 ...).
static GEN atan_series(GEN X, long l) {
  // A is log2(pi / atan X), the size of the angle in bits. For tiny X, atan X is close to X, so
  // the exponent alone gives A without going through a double.
  long e = expo(X);
  double A = e < -100 ? 1.65149612947 - (double)e
                      : std::log2(3.141592653589 / std::atan(rtodbl(X)));
  // B is half the mantissa bits, because the series runs in X^2 and each term gains twice the bits
  // of X.
  double B = 16.0 * (double)(l - 2), G = B + 1 - A / 2;
  long n, m;
  if (G <= 0) {
    n = 1;
    m = 0;
  } else {
    double A1 = A - 2;
    // Halvings and terms are balanced near sqrt(G) each. For X just below 1 and l = 4: A is about
    // 2, B = 32, G about 32, s about 5.66, so n = 7 and m = 7. An X that is already small enough
    // takes no halvings, only terms.
    if (A1 * A1 <= G) {
      double s = std::sqrt(G);
      n = std::lround(s + 1);
      m = std::lround(s + 1 - A1);
    } else {
      n = std::lround(1 + B / A1);
      m = 0;
    }
  }
  if (m < 0) m = 0;
  // The halvings cost accuracy, so the working length grows by a word for every 32 of them.
  long lw = l + 1 + m / 32;
  X = real_from_real(X, lw);
  for (long i = 0; i < m; i++) X = R_div(X, R_add_sword(1, R_sqrt_abs(R_add_sword(1, R_mul(X, X)))));
  GEN S = odd_series(R_mul(X, X), n, lw, -1);
  GEN y = R_mul(X, S);
  // Each step replaced X by the tangent of half the angle, so the angle is multiplied back by 2^m
  // through the exponent.
  set_expo(y, expo(y) + m);
  return y;
}

// Computes on |x| and restores the sign at the end, as atan is odd. Lengths above atan_limit use
// the AGM logarithm instead of the series.
GEN R_atan(GEN x) {
  long l = lg(x), e = expo(x), s = sgn(x);
  if (!s) return real_zero_expo(e);
  ulong av = avma;
  if (real_is_pm1(x)) {
    GEN z = Pi_mul2n(-2, l + 1);
    set_sgn(z, s);
    return z;
  }
  if (l > atan_limit) {
    return gerepile_leaf(av, arg_by_agm(real_one(l), x, l));
  }
  long lr = e > 0 ? l + e / 32 : l;
  GEN X = real_abs_at(x, l + 1);
  bool inv = e >= 0;
  // atan_series needs an argument of at most 1, so for |x| >= 1 it gets 1/|x| and the result is
  // taken from pi/2.
  if (inv) X = R_sword_div(1, X);
  GEN y = atan_series(X, l);
  if (inv) y = R_sub(Pi_mul2n(-1, lg(y)), y);
  if (s < 0) set_sgn(y, -sgn(y));
  return gerepile_leaf(av, real_from_real(y, lr));
}

GEN R_acos(GEN x) {
  long l = lg(x);
  ulong av = avma;
  GEN one_minus = R_sword_sub(1, x), one_plus = R_add_sword(1, x);
  // (1 - x)(1 + x) keeps the digits that 1 - x^2 cancels near |x| = 1
  GEN s = sqrtr(R_mul(one_minus, one_plus));
  if (l > atan_limit) return gerepile_leaf(av, arg_by_agm(x, s, l));
  GEN y = R_atan(R_div(s, x));
  // R_atan gives a negative angle for negative x, while arccosine lies in [0, pi]: x = -1/2 gives
  // atan(-sqrt 3) = -pi/3, and adding pi gives 2 pi/3.
  if (sgn(x) < 0) y = R_add(y, Pi(l));
  return gerepile_leaf(av, real_from_real(y, l));
}

// ---------------------------------------------------------------------------
// The argument.

GEN rfix(GEN x, long p) {
  // A real is returned as it is, neither copied nor brought to precision p, so callers must not
  // modify the result.
  switch (typ(x)) {
    case t_INT:
    case t_FRAC:
      return gtofp(x, p);
    case t_REAL:
      return x;
    default:
      vesk_error(e_TYPE, "rfix (conversion to t_REAL)");
  }
}

static GEN arg_complex(GEN x, long p) {
  ulong av = avma;
  GEN a = rfix(comp(x, 1), p), b = rfix(comp(x, 2), p);
  if (!sgn(b)) {
    if (sgn(a) <= 0) return gc_result(av, Pi(lg(a)));
    // On the positive real axis the angle is about b/a, so the zero returned carries the exponent
    // of that quotient.
    long e = expo(b) - expo(a);
    avma = av;
    return real_zero_expo(e);
  }
  long L = lg(a) > lg(b) ? lg(a) : lg(b), sb = sgn(b);
  GEN h = Pi_mul2n(-1, L);
  if (sb < 0) set_sgn(h, -1);
  if (!sgn(a)) return gc_result(av, h);
  // When a is clearly smaller than b, a/b is the small quotient and the angle is measured from the
  // imaginary axis: 1 + 8i gives pi/2 - atan(1/8). The sign of a needs no separate case here.
  if (expo(a) - expo(b) < -1) return gc_result(av, R_sub(h, R_atan(R_div(a, b))));
  GEN t = R_atan(R_div(b, a));
  // atan(b/a) cannot tell opposite quadrants apart, so a negative a shifts it by pi towards the
  // sign of b: -1 - i gives pi/4 - pi = -3 pi/4.
  if (sgn(a) < 0) t = sb > 0 ? R_add(t, Pi(L)) : R_sub(t, Pi(L));
  return gc_result(av, t);
}

GEN garg(GEN x, long p) {
  if (gtestzero(x)) vesk_error(e_MISC, "zero argument in garg");
  switch (typ(x)) {
    case t_REAL:
      // A real argument imposes its own length, overriding p.
      p = lg(x);
      [[fallthrough]];
    case t_INT:
    case t_FRAC:
      return gsigne(x) > 0 ? real_zero_prec(p) : Pi(p);
    case t_COMPLEX:
      return arg_complex(x, p);
    case t_QUAD: {
      ulong av = avma;
      return gc_result(av, garg(quad_to_real(x, p), p));
    }
    case t_VEC:
    case t_COL:
    case t_MAT:
      return transc(garg, x, p);
    default:
      vesk_error(e_TYPE, "garg");
  }
}

}  // namespace vesk
