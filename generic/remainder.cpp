// The remainder "%", the Euclidean quotient "\", the rounded quotient
// "\/", division with remainder, the floor and the binary shift.
#include "arith/modular.h"
#include "generic/generic_local.h"
#include "polynomials/polynomials.h"

namespace vesk {

// ---------------------------------------------------------------------------
// Floor and the rational rule.

GEN gfloor(GEN x) {
  switch (typ(x)) {
    case t_INT: case t_POL:
      return gdup(x);
    case t_REAL:
      return floorr(x);
    case t_FRAC:
      return Z_divrem_floor(comp(x, 1), comp(x, 2), DIV_QUOT);
    // The floor of a rational function is its polynomial part: (x^2 + 1)/x gives x.
    case t_RFRAC:
      return poldivrem(comp(x, 1), comp(x, 2), DIV_QUOT);
    case t_VEC: case t_COL: case t_MAT:
      return map_components(x, [](GEN c) { return gfloor(c); });
    default:
      vesk_error(e_TYPE, "gfloor");
  }
}

// The quotient f is chosen so that the remainder x - f*y lies in [0, |y|) for either sign of y, up
// to rounding when a real is involved: the floor of x/y for y > 0, the ceiling for y < 0. A null r
// asks for the quotient alone.
GEN euclid_divrem_rational(GEN x, GEN y, GEN* r) {
  ulong av = avma;
  GEN q = gquotient(x, y);
  GEN f = gfloor(q);
  // For x = 7, y = -2 the quotient is -7/2 with floor -4, which would leave the remainder -1; one
  // step up gives -3 and the remainder 1. An exact quotient stays as it is, its remainder being 0
  // already.
  if (gsigne(y) < 0 && !gtestequal(f, q)) f = gplussg(1, f);
  if (!r) return gc_result(av, f);
  GEN rem = gminus(x, gtimes(f, y));
  // Both results must survive the same stack cleanup, which may move them, so *r is written after
  // it.
  gerepile_all(av, 2, &f, &rem);
  *r = rem;
  return f;
}

static bool is_real_or_frac(long t) { return t == t_REAL || t == t_FRAC; }

// ---------------------------------------------------------------------------
// Remainder.

// The residue Mod(a mod g, g) with g = gcd(m, y) of integers.
static GEN intmod_rem_int(GEN x, GEN y) {
  ulong av = avma;
  // A residue known modulo 12 is known modulo 8 only up to their gcd: Mod(7, 12) % 8 gives Mod(3,
  // 4).
  GEN g = Z_gcd(comp(x, 1), y);
  return gc_result(av, make_intmod(Z_mod(comp(x, 2), g), g));
}

// x "%" y for a t_SER x and a monomial y of its variable.
static GEN ser_rem_monomial(GEN x, GEN y) {
  long e = valp(x), n = lg(x) - 2, d = lg(y) - 3;
  // The n stored coefficients starting at valuation e fix the series below degree e + n, and the
  // remainder needs every term below d. With e = 1 and n = 3 a monomial of degree 4 is accepted
  // and one of degree 5 refused.
  if (e + n < d) err_impossible("%", x, y);
  ulong av = avma;
  long l = lg(x);
  while (l > 2 && gtestexact0(comp(x, l - 1))) l--;
  // The length l excludes trailing exact zeros, so that p does not end in one. If nothing is left,
  // l is 2 and p is the zero polynomial, with sign 0.
  GEN p = alloc_typed((ulong)l, t_POL);
  p[1] = (long)((l > 2 ? sign_field(1) : 0) | varn_field(varn(x)));
  for (long i = 2; i < l; i++) p[i] = x[i];
  GEN q = RgX_val_split(p, e);
  return gc_result(av, gremainder(q, y));
}

// The type of the divisor is examined first, then that of the dividend. A vector or matrix on the
// left is reduced component by component against the same y.
GEN gremainder(GEN x, GEN y) {
  long tx = typ(x), ty = typ(y);
  if (is_vec_type(tx)) return map_components(x, [&](GEN c) { return gremainder(c, y); });
  ulong av = avma;
  if (ty == t_INT) {
    switch (tx) {
      case t_INT:
        return Z_mod(x, y);
      case t_INTMOD:
        return intmod_rem_int(x, y);
      case t_FRAC: {
        GEN Y = Z_abs_copy(y);
        GEN inv = Fp_invert(Z_mod(comp(x, 2), Y), Y);
        return gc_result(av, Z_mod(Z_mul(comp(x, 1), inv), Y));
      }
      case t_PADIC:
        return padic_to_residue(x, y);
      case t_QUAD: {
        GEN z = alloc_typed(4, t_QUAD);
        z[1] = (long)gdup(comp(x, 1));
        z[2] = (long)gremainder(comp(x, 2), y);
        z[3] = (long)gremainder(comp(x, 3), y);
        return z;
      }
      case t_POLMOD: case t_POL:
        return gen_0;
      default:
        err_forbidden("%", x, y);
    }
  }
  if (is_real_or_frac(ty)) {
    if (tx == t_INT || is_real_or_frac(tx)) {
      GEN r;
      euclid_divrem_rational(x, y, &r);
      return gc_result(av, r);
    }
    if (tx == t_POLMOD || tx == t_POL) return gen_0;
    err_forbidden("%", x, y);
  }
  if (ty == t_POL) {
    long vy = varn(y);
    if (tx == t_POLMOD) {
      GEN m = comp(x, 1);
      long vm = varn(m);
      // As for integers, a class modulo m determines a residue only modulo gcd(m, y): Mod(x, x^2 -
      // 1) % (x - 1) becomes the class of 1 modulo x - 1.
      if (vm == vy) {
        GEN g = gcd(m, y);
        GEN r = poldivrem(comp(x, 2), g, DIV_REM);
        return gc_result(av, make_polmod(r, g));
      }
      // A smaller variable number means a higher priority, so here y is a constant for the
      // variable of the modulus and divides exactly. With vm > vy the class is itself a constant
      // for y and goes on to the tests below.
      if (vm < vy) return gen_0;
    }
    if (tx < t_POL) {
      // A nonzero constant polynomial divides a scalar exactly; against a divisor of degree 1 or
      // more the scalar is its own remainder.
      if (lg(y) == 3 && !gtestzero(y)) return gen_0;
      return gdup(x);
    }
    if (tx == t_POL) return poldivrem(x, y, DIV_REM);
    if (tx == t_SER && is_monomial(y) && varn(x) == vy) return ser_rem_monomial(x, y);
    if (tx == t_RFRAC) {
      // The denominator is inverted modulo y and the product reduced once more: 1/x % (x^2 + 1)
      // gives -x.
      GEN t = gtimes(comp(x, 1), ginvmod(comp(x, 2), y));
      return gc_result(av, poldivrem(t, y, DIV_REM));
    }
    err_forbidden("%", x, y);
  }
  err_forbidden("%", x, y);
}

GEN gremainder_scalar(GEN x, long s) {
  long tx = typ(x);
  if (is_vec_type(tx)) return map_components(x, [&](GEN c) { return gremainder_scalar(c, s); });
  // The negation is done on the unsigned value, because negating the most negative long as a
  // signed number would overflow.
  ulong as = s > 0 ? (ulong)s : -(ulong)s;
  switch (tx) {
    case t_INT:
      if (!s) vesk_error(e_DIVZERO);
      return int_from_uword(Z_mod_word(x, as));
    case t_INTMOD: {
      if (!s) vesk_error(e_DIVZERO);
      ulong g = W_gcd((long)Z_mod_word(comp(x, 1), as), s);
      GEN z = alloc_typed(3, t_INTMOD);
      z[1] = (long)int_from_uword(g);
      z[2] = (long)int_from_uword(Z_mod_word(comp(x, 2), g));
      return z;
    }
    case t_FRAC: {
      if (!s) vesk_error(e_DIVZERO);
      ulong a = Z_mod_word(comp(x, 1), as), b = Z_mod_word(comp(x, 2), as);
      // Modulo 1 the sole residue is 0. Returning here keeps b, which is then 0, from reaching the
      // inversion.
      if (as == 1) return gen_0;
      // The numerator is multiplied by the inverse of the denominator: for 2/3 and s = 7 the
      // inverse of 3 is 5, and 2 * 5 = 10 leaves 3.
      return int_from_uword(W_mulmod(a, W_invmod(b, as), as));
    }
    case t_PADIC: {
      ulong av = avma;
      return gc_result(av, padic_to_residue(x, int_from_word(s)));
    }
    case t_QUAD: {
      GEN z = alloc_typed(4, t_QUAD);
      z[1] = (long)gdup(comp(x, 1));
      z[2] = (long)gremainder_scalar(comp(x, 2), s);
      z[3] = (long)gremainder_scalar(comp(x, 3), s);
      return z;
    }
    case t_POLMOD: case t_POL:
      return gen_0;
    default:
      err_forbidden("%", x, int_from_word(s));
  }
}

GEN gmodulo_sword(long s, GEN y) {
  switch (typ(y)) {
    case t_INT: {
      if (!sgn(y)) vesk_error(e_DIVZERO);
      GEN z = alloc_typed(3, t_INTMOD);
      // The modulus is stored positive and s is reduced against that same N, so s = 3, y = -5
      // gives Mod(3, 5).
      GEN N = Z_abs_copy(y);
      z[1] = (long)N;
      z[2] = (long)sword_mod_Z(s, N);
      return z;
    }
    case t_POL: {
      GEN z = alloc_typed(3, t_POLMOD);
      z[1] = (long)gdup(y);
      z[2] = (long)int_from_word(s);
      return z;
    }
    default:
      err_forbidden("%", int_from_word(s), y);
  }
}

GEN intmod_from_small(long a, long b) {
  if (!b) vesk_error(e_DIVZERO);
  ulong m = b > 0 ? (ulong)b : -(ulong)b;
  // A negative a is reduced through its magnitude: for a = -7, b = 5, 7 % 5 = 2 and 5 - 2 = 3. The
  // outer % m is needed for multiples of m: a = -10 gives 5 - 0 = 5, which must become 0.
  ulong r = a >= 0 ? (ulong)a % m : (m - (-(ulong)a) % m) % m;
  return make_intmod_words(r, m);
}

// ---------------------------------------------------------------------------
// Euclidean and rounded quotients.

GEN gquotient_euclid(GEN x, GEN y) {
  long tx = typ(x), ty = typ(y);
  if (is_vec_type(tx)) return map_components(x, [&](GEN c) { return gquotient_euclid(c, y); });
  if (ty == t_INT) {
    if (tx == t_INT) return Z_divrem_floor(x, y, DIV_QUOT);
    if (is_real_or_frac(tx)) return euclid_divrem_rational(x, y, nullptr);
    if (tx == t_POL) return gquotient(x, y);
    err_forbidden("\\", x, y);
  }
  if (is_real_or_frac(ty)) return euclid_divrem_rational(x, y, nullptr);
  if (ty == t_POL) {
    if (tx == t_POL) return poldivrem(x, y, DIV_QUOT);
    // A scalar has a nonzero quotient only by a divisor of degree 0; a divisor of higher degree
    // gives 0, matching gremainder, which then returns the scalar itself.
    if (tx < t_POLMOD) {
      if (lg(y) == 3) return gquotient(x, y);
      return gen_0;
    }
  }
  err_forbidden("\\", x, y);
}

GEN gquotient_euclid_sword(GEN x, long s) {
  long tx = typ(x);
  if (is_vec_type(tx)) return map_components(x, [&](GEN c) { return gquotient_euclid_sword(c, s); });
  switch (tx) {
    case t_INT:
      return Z_divrem_floor_sword(x, s, DIV_QUOT);
    case t_REAL: case t_FRAC: {
      // the floor of the quotient, as for an integer divisor of any size
      if (!s) vesk_error(e_DIVZERO);
      ulong av = avma;
      return gc_result(av, euclid_divrem_rational(x, int_from_word(s), nullptr));
    }
    case t_POL:
      return gquotgs(x, s);
    default:
      err_forbidden("\\", x, int_from_word(s));
  }
}

// The truncated quotient is corrected to the nearest integer, and ties go towards plus infinity:
// 7/2 gives 4, while -7/2 gives -3.
GEN Z_divround(GEN x, GEN y) {
  ulong av = avma;
  GEN r;
  GEN q = Z_divrem(x, y, &r);
  if (sgn(r)) {
    long c = Z_abs_cmp(Z_shift(r, 1), y);
    // The step takes its sign from x and y, not from q, because q may be 0: for 2/3, q = 0, r = 2,
    // and 4 > 3 moves q to 1.
    if (c > 0 || (c == 0 && sgn(x) == sgn(y))) q = Z_add_sword(q, sgn(x) * sgn(y));
  }
  return gc_result(av, q);
}

GEN gquotient_round(GEN x, GEN y) {
  long tx = typ(x), ty = typ(y);
  if (tx == t_INT && ty == t_INT) return Z_divround(x, y);
  if ((tx == t_INT || tx == t_FRAC) && (ty == t_INT || ty == t_FRAC)) {
    ulong av = avma;
    GEN r;
    GEN q = euclid_divrem_rational(x, y, &r);
    GEN r2 = gmul2n(r, 1);
    if (gsigne(r2) < 0) r2 = negation(r2);
    GEN ay = gsigne(y) < 0 ? negation(y) : y;
    long c = gcompare(r2, ay);
    // The remainder is not negative here, so a correction moves q in the direction of the sign of
    // y. At a tie a floor (y > 0) moves up and a ceiling (y < 0) stays, so both signs round
    // upwards: 5/2 by 1 gives 3, 5/2 by -1 gives -2.
    if (c > 0 || (c == 0 && gsigne(y) > 0)) q = gplussg(gsigne(y), q);
    return gc_result(av, q);
  }
  if (is_vec_type(tx)) return map_components(x, [&](GEN c) { return gquotient_round(c, y); });
  // Other operands, reals among them, get the Euclidean quotient without rounding to the nearest.
  return gquotient_euclid(x, y);
}

// ---------------------------------------------------------------------------
// Division with remainder.

static GEN col_pair(GEN q, GEN r) {
  // The column takes the two pointers as they are, without copying what they point to.
  GEN z = alloc_typed(3, t_COL);
  z[1] = (long)q;
  z[2] = (long)r;
  return z;
}

GEN divres(GEN x, GEN y) {
  long tx = typ(x), ty = typ(y);
  if (is_vec_type(tx)) return map_components(x, [&](GEN c) { return divres(c, y); });
  ulong av = avma;
  if (ty == t_INT && tx == t_INT) {
    GEN r;
    GEN q = Z_divrem_floor(x, y, &r);
    return gc_result(av, col_pair(q, r));
  }
  if (is_real_or_frac(tx) || is_real_or_frac(ty)) {
    GEN r;
    GEN q = euclid_divrem_rational(x, y, &r);
    return gc_result(av, col_pair(q, r));
  }
  if (ty == t_INT && tx == t_POL) return gc_result(av, col_pair(gquotient(x, y), gen_0));
  if (ty == t_POL) {
    if (tx == t_POL) {
      GEN r;
      GEN q = poldivrem(x, y, &r);
      return gc_result(av, col_pair(q, r));
    }
    if (tx < t_POLMOD) {
      if (lg(y) == 3) return gc_result(av, col_pair(gquotient(x, y), gen_0));
      // The scalar has a lower degree than y, so it is the whole remainder.
      return gc_result(av, col_pair(gen_0, gdup(x)));
    }
  }
  err_forbidden("\\", x, y);
}

// Integers are divided here with truncation, unlike in divres: -7 by 2 gives -3 with remainder -1,
// where divres gives -4 with remainder 1.
GEN gdivmod(GEN x, GEN y, GEN* r) {
  long tx = typ(x), ty = typ(y);
  if (tx == t_INT && ty == t_INT) return Z_divrem(x, y, r);
  if (tx == t_INT && ty == t_POL) {
    *r = Z_copy(x);
    return gen_0;
  }
  if (tx == t_POL) return poldivrem(x, y, r);
  vesk_error(e_TYPE, "gdivmod");
}

// ---------------------------------------------------------------------------
// Division in a chosen variable.

static long degree_in_var(GEN x, long v) {
  // The degree is -1 for zero, which lets rewrite_in_var allocate d + 3 = 2 words and skip its
  // loop. Types other than polynomials count as constants and are not searched for v.
  if (typ(x) != t_POL) return gtestexact0(x) ? -1 : 0;
  long w = varn(x);
  if (w == v) return lg(x) - 3;
  if (w > v) return lg(x) == 2 ? -1 : 0;
  long d = -1;
  // The main variable outranks v, so v can occur only inside the coefficients, and the largest
  // degree found there counts.
  for (long i = 2; i < lg(x); i++) {
    long e = degree_in_var(comp(x, i), v);
    if (e > d) d = e;
  }
  return d;
}

// The coefficient of v^i in x.
static GEN coeff_in_var(GEN x, long i, long v) {
  if (typ(x) != t_POL) return i ? gen_0 : x;
  long w = varn(x);
  if (w == v) return i + 2 < lg(x) ? comp(x, i + 2) : gen_0;
  if (w > v) return i ? gen_0 : x;
  // The coefficient is collected inside each coefficient of x and stays a polynomial in w. With x
  // as main variable, (y^2 + 3)*x + y has the y^2 coefficient x; for y^1 the top entry becomes 0,
  // and normalizing leaves the constant 1.
  long l = lg(x);
  GEN z = alloc_typed((ulong)l, t_POL);
  z[1] = x[1];
  for (long j = 2; j < l; j++) z[j] = (long)coeff_in_var(comp(x, j), i, v);
  return normalizepol_upto(z, l);
}

// The result may hold coefficients in a variable that outranks v, against the usual nesting. It
// serves as an operand of poldivrem, and divrem restores the order afterwards.
GEN rewrite_in_var(GEN x, long v) {
  long d = degree_in_var(x, v);
  GEN z = alloc_typed((ulong)(d + 3), t_POL);
  z[1] = (long)varn_field(v);
  for (long i = 0; i <= d; i++) z[i + 2] = (long)coeff_in_var(x, i, v);
  return normalizepol_upto(z, d + 3);
}

GEN divrem(GEN x, GEN y, long v) {
  ulong av = avma;
  // A divisor free of v is a constant in v: the division is exact. Rewriting
  // it in v would bury its own variable under v, and evaluating back would
  // then substitute v for it; dividing in its own variable would leave a
  // remainder of its degree in v.
  bool dividend = typ(x) == t_POL || typ(x) <= t_QUAD;
  if (v >= 0 && typ(y) == t_POL && dividend && degree_in_var(y, v) <= 0)
    return gc_result(av, col_pair(gquotient(x, y), gen_0));
  if (v < 0 || typ(x) != t_POL || typ(y) != t_POL) return divres(x, y);
  bool rewritten = false;
  if (varn(x) != v) {
    x = rewrite_in_var(x, v);
    rewritten = true;
  }
  if (varn(y) != v) {
    y = rewrite_in_var(y, v);
    rewritten = true;
  }
  GEN r;
  GEN q = poldivrem(x, y, &r);
  // Evaluating at the variable v itself rebuilds q and r with the variables nested by priority.
  // For v = 0 this is not needed, as variable 0 outranks the others and may stand outermost.
  if (v != 0 && rewritten) {
    GEN X = pol_x(v);
    q = poleval(q, X);
    r = poleval(r, X);
  }
  return gc_result(av, col_pair(q, r));
}

// ---------------------------------------------------------------------------

GEN shift(GEN x, long n) {
  switch (typ(x)) {
    case t_REAL:
      return real_shifted(x, n);
    case t_INT:
      return Z_shift(x, n);
    case t_VEC: case t_COL: case t_MAT:
      return map_components(x, [&](GEN c) { return shift(c, n); });
    // Types without a shift of their own are multiplied by 2^n, so a negative n divides them.
    default:
      return gmul2n(x, n);
  }
}

}  // namespace vesk
