// Rounding, truncation and the integer tests with and without error
// estimates; the modular constructors; lifts; conversion to polynomials;
// the small builders of integers, polynomials and vectors.
#include <cstdarg>

#include "arith/modular.h"
#include "generic/generic_local.h"
#include "kernel/kernel.h"
#include "polynomials/polynomials.h"

namespace vesk {

// Rounding a rational function rounds its two parts without reducing them;
// a denominator rounded to a constant (or to zero) leaves no rational
// function, so the quotient is taken instead.
static GEN rounded_rfrac(GEN n, GEN d) {
  // A length above 3 means degree 1 or more. If x/(0.2*x + 3) has its denominator rounded to 3,
  // the length is 3 and the result is the quotient x/3.
  if (typ(d) == t_POL && lg(d) > 3) return make_rfrac(n, d);
  return gquotient(n, d);
}

// ---------------------------------------------------------------------------
// Fractional part, ceiling.

GEN frac(GEN x) {
  ulong av = avma;
  // Subtracting the floor keeps the fractional part of a number from being negative: -7/2 has
  // floor -4 and gives 1/2.
  return gc_result(av, gminus(x, gfloor(x)));
}

GEN gceil(GEN x) {
  switch (typ(x)) {
    case t_INT: case t_POL:
      return gdup(x);
    case t_REAL:
      return real_ceil(x);
    case t_FRAC: {
      ulong av = avma;
      GEN r;
      GEN q = Z_divrem(comp(x, 1), comp(x, 2), &r);
      // Truncation already rounds a negative fraction up, so a step is needed only for a positive
      // one with a remainder: 7/2 goes from 3 to 4, -7/2 stays at -3.
      if (sgn(r) && sgn(comp(x, 1)) > 0) q = Z_add_sword(q, 1);
      return gc_result(av, q);
    }
    case t_RFRAC:
      return poldivrem(comp(x, 1), comp(x, 2), DIV_QUOT);
    case t_VEC: case t_COL: case t_MAT:
      return map_components(x, [](GEN c) { return gceil(c); });
    default:
      vesk_error(e_TYPE, "gceil");
  }
}

// ---------------------------------------------------------------------------
// Nearest integer.

// The nearest integer to n/d, d > 0 or d < 0: the truncated quotient moved
// one step away from zero when twice the remainder passes |d|, and at a
// tie only for a positive fraction.
static GEN frac_round(GEN x) {
  ulong av = avma;
  GEN n = comp(x, 1), d = comp(x, 2), r;
  GEN q = Z_divrem(n, d, &r);
  if (sgn(r)) {
    long c = Z_abs_cmp(Z_shift(r, 1), d);
    long s = sgn(n) * sgn(d);
    // For 5/2, q = 2 and r = 1 make a tie, and s = 1 moves q to 3; for -5/2 the tie leaves q at
    // -2. The step uses s because q itself may be 0, as for 2/3.
    if (c > 0 || (c == 0 && s > 0)) q = Z_add_sword(q, s);
  }
  return gc_result(av, q);
}

static GEN real_round(GEN x) {
  long e = expo(x);
  // An exponent e means 2^e <= |x| < 2^(e+1), so below -1 the absolute value is under 1/2. The
  // sign is tested first because the exponent of a real zero does not measure its value.
  if (!sgn(x) || e < -1) return gen_0;
  // Here 1/2 <= |x| < 1. A power of two in this range is exactly 1/2 in absolute value, so -1/2
  // goes up to 0 and other negative values go to -1.
  if (e == -1) {
    if (sgn(x) > 0) return gen_1;
    return real_is_pow2(x) ? gen_0 : gen_m1;
  }
  ulong av = avma;
  // The length given to the half is 3 for e from 0 to 31 and grows by one for each further 32
  // bits, following the size of the integer part of x.
  GEN half = real_pow2(-1, (e + 96) >> 5);
  return gc_result(av, floorr(R_add(x, half)));
}

GEN ground(GEN x) {
  switch (typ(x)) {
    case t_INT: case t_INTMOD: case t_QUAD:
      return gdup(x);
    case t_REAL:
      return real_round(x);
    case t_FRAC:
      return frac_round(x);
    case t_COMPLEX: {
      ulong av = avma;
      GEN im = ground(comp(x, 2));
      if (gtestzero(im)) return gc_result(av, ground(comp(x, 1)));
      GEN re = ground(comp(x, 1));
      return gc_result(av, make_complex(re, im));
    }
    // Only the representative is rounded; the modulus is copied unchanged.
    case t_POLMOD: {
      GEN r = ground(comp(x, 2));
      return make_polmod(r, gdup(comp(x, 1)));
    }
    case t_POL:
      // A leading coefficient may round to 0, so the polynomial must be normalized again: 0.3*x^2
      // + 2*x becomes 2*x.
      return normalizepol(map_components(x, [](GEN c) { return ground(c); }));
    case t_SER:
      return normalize(map_components(x, [](GEN c) { return ground(c); }));
    case t_RFRAC: {
      ulong av = avma;
      GEN n = ground(comp(x, 1));
      return gc_result(av, rounded_rfrac(n, ground(comp(x, 2))));
    }
    case t_VEC: case t_COL: case t_MAT:
      return map_components(x, [](GEN c) { return ground(c); });
    default:
      vesk_error(e_TYPE, "ground");
  }
}

// The binary exponent of a difference, as an error estimate.
static long expo_of_difference(GEN a, GEN b) {
  ulong av = avma;
  long e = gexpo(gminus(a, b));
  // Only the exponent is needed, so the difference is dropped from the stack once it has been
  // read.
  avma = av;
  return e;
}

// This rounds like real_round but also sets *e to the binary exponent of the error. For |x| < 1/2
// the result is 0 and the error is x itself, hence its own exponent.
static GEN real_rndtoi(GEN x, long* e) {
  long ex = expo(x), l = lg(x);
  if (!sgn(x) || ex < -1) {
    *e = ex;
    return gen_0;
  }
  ulong av = avma;
  // The constant is 97, not 96 as in real_round, because ex = -1 also arrives here: (-1 + 97) >> 5
  // is 3, while 96 would give 2 and leave no mantissa word.
  GEN half = real_pow2(-1, (ex + 97) >> 5);
  GEN y = R_add(x, half);
  long ey = expo(y);
  if (ey >= 0) {
    // The mantissa has 32 * (l - 2) bits and the integer part of y has ey + 1, so k counts the
    // integer bits that are not known. With l = 3 and ey = 35, k is 4 and becomes the estimate;
    // with k < 1 the error is measured from the actual difference.
    long k = ey - 32 * (l - 2) + 1;
    GEN r = R_trunc2n(y, 0);
    // Cutting a negative y drops its fraction towards zero, so a step down is needed: x = -2.7
    // gives y = -2.2, which is cut to -2 and corrected to -3.
    if (sgn(x) < 0) r = Z_add_sword(r, -1);
    *e = k >= 1 ? k : expo_of_difference(r, x);
    return gc_result(av, r);
  }
  // Now |y| < 1 and y is negative, so x lies between -3/2 and -1/2 and rounds to -1; -1.2 is such
  // a value.
  if (sgn(y) < 0) {
    avma = av;
    *e = expo_of_difference(x, gen_m1);
    return gen_m1;
  }
  // What remains is x = -1/2, for which y is 0. The tie goes up to 0 and the error is x itself.
  avma = av;
  *e = ex;
  return gen_0;
}

// The estimate *e is a running maximum shared by the whole recursion. Real leaves raise it, while
// exact leaves, fractions included, leave it alone; the caller must therefore initialize it.
static GEN rndtoi_rec(GEN x, long* e) {
  switch (typ(x)) {
    case t_INT: case t_INTMOD: case t_QUAD:
      return gdup(x);
    case t_REAL: {
      long f;
      GEN r = real_rndtoi(x, &f);
      if (f > *e) *e = f;
      return r;
    }
    case t_FRAC:
      return frac_round(x);
    case t_COMPLEX: {
      ulong av = avma;
      GEN im = rndtoi_rec(comp(x, 2), e);
      // The error of the imaginary part has already entered *e and still counts when that part
      // rounds to 0 and is dropped.
      if (gtestzero(im)) return gc_result(av, rndtoi_rec(comp(x, 1), e));
      GEN re = rndtoi_rec(comp(x, 1), e);
      return gc_result(av, make_complex(re, im));
    }
    case t_POLMOD: {
      GEN r = rndtoi_rec(comp(x, 2), e);
      return make_polmod(r, gdup(comp(x, 1)));
    }
    case t_POL:
      return normalizepol(map_components(x, [&](GEN c) { return rndtoi_rec(c, e); }));
    case t_SER:
      return normalize(map_components(x, [&](GEN c) { return rndtoi_rec(c, e); }));
    case t_RFRAC: {
      ulong av = avma;
      GEN n = rndtoi_rec(comp(x, 1), e);
      return gc_result(av, rounded_rfrac(n, rndtoi_rec(comp(x, 2), e)));
    }
    case t_VEC: case t_COL: case t_MAT:
      return map_components(x, [&](GEN c) { return rndtoi_rec(c, e); });
    default:
      vesk_error(e_TYPE, "grndtoi");
  }
}

GEN grndtoi(GEN x, long* e) {
  // Starting from EXPO_EXACT means that an x without real components reports this value. The
  // caller may pass a null e if it does not want the estimate.
  long f = EXPO_EXACT;
  GEN r = rndtoi_rec(x, &f);
  if (e) *e = f;
  return r;
}

// The estimate handed to the user: a t_INT, gen_0 for 0.
static GEN estimate_int(long e) { return int_from_word(e); }

GEN round0(GEN x, GEN* e) {
  // Without a request for the estimate the plain rounding is used, which does not compute errors.
  if (!e) return ground(x);
  long f;
  GEN r = grndtoi(x, &f);
  *e = estimate_int(f);
  return r;
}

// ---------------------------------------------------------------------------
// Truncation.

static GEN padic_trunc(GEN x) {
  GEN u = comp(x, 4);
  if (!sgn(u)) return gen_0;
  long v = valp(x);
  if (!v) return gdup(u);
  ulong av = avma;
  // The value is u * p^v. With p = 5 and u = 3, v = 2 gives the integer 75 and v = -1 the fraction
  // 3/5, for which the power is formed from the magnitude of v.
  GEN pv = Z_pow_word(comp(x, 2), (ulong)(v > 0 ? v : -v));
  if (v > 0) return gc_result(av, Z_mul(pv, u));
  return gc_result(av, make_frac(Z_copy(u), pv));
}

GEN ser_to_pol_or_rfrac(GEN s) {
  ulong av = avma;
  long l = lg(s);
  while (l > 2 && gtestexact0(comp(s, l - 1))) l--;
  // If every stored coefficient is an exact zero the result is the zero polynomial, whatever the
  // valuation.
  if (l == 2) return zero_pol(varn(s));
  GEN p = pol_alloc(l, varn(s));
  for (long i = 2; i < l; i++) p[i] = s[i];
  if (!valp(s)) return gerepile_copy(av, normalizepol(p));
  // The stored coefficients start at degree 0 in p, so the valuation is put back by a shift; a
  // negative one can turn the result into a rational function, which gtopoly checks for. The
  // result is copied because p borrows its coefficients from s.
  return gerepile_copy(av, RgX_xshift_any(normalizepol(p), valp(s)));
}

GEN gtrunc(GEN x) {
  switch (typ(x)) {
    case t_INT: case t_POL:
      return gdup(x);
    case t_REAL:
      return truncr(x);
    case t_FRAC:
      return Z_div(comp(x, 1), comp(x, 2));
    case t_PADIC:
      return padic_trunc(x);
    case t_SER:
      return ser_to_pol_or_rfrac(x);
    case t_RFRAC:
      return poldivrem(comp(x, 1), comp(x, 2), DIV_QUOT);
    case t_VEC: case t_COL: case t_MAT:
      return map_components(x, [](GEN c) { return gtrunc(c); });
    default:
      vesk_error(e_TYPE, "gtrunc");
  }
}

static GEN cvtoi_rec(GEN x, long* e) {
  switch (typ(x)) {
    case t_REAL: {
      long ex = expo(x), l = lg(x);
      // Here |x| < 1 truncates to 0, and the error is x itself.
      if (ex < 0) {
        if (ex > *e) *e = ex;
        return gen_0;
      }
      ulong av = avma;
      // As in real_rndtoi, k counts integer bits beyond the mantissa: with l = 3 and ex = 40, 40 -
      // 32 + 1 = 9 bits are unknown.
      long k = ex - 32 * (l - 2) + 1;
      GEN r = R_trunc2n(x, 0);
      long f = k >= 1 ? k : expo_of_difference(r, x);
      if (f > *e) *e = f;
      return gc_result(av, r);
    }
    case t_VEC: case t_COL: case t_MAT:
      return map_components(x, [&](GEN c) { return cvtoi_rec(c, e); });
    // The remaining types go through gtrunc and leave the estimate untouched.
    default:
      return gtrunc(x);
  }
}

GEN cvtoi(GEN x, long* e) {
  long f = EXPO_EXACT;
  GEN r = cvtoi_rec(x, &f);
  if (e) *e = f;
  return r;
}

GEN truncate0(GEN x, GEN* e) {
  if (!e) return gtrunc(x);
  long f;
  GEN r = cvtoi(x, &f);
  *e = estimate_int(f);
  return r;
}

GEN cvtoi_plus_err(GEN x) {
  ulong av = avma;
  long e;
  GEN r = cvtoi(x, &e);
  // The allowance added is 2^e, but at least 1, since a negative exponent is raised to 0: 2.7 is
  // cut to 2 with error exponent -1, and the result is 3.
  return gc_result(av, gplus(r, Z_pow2(e > 0 ? e : 0)));
}

GEN gfloor2n(GEN x, long n) {
  switch (typ(x)) {
    case t_REAL:
      // The sum expo(x) + n is the exponent of x * 2^n; below 0 the product is under 1 in absolute
      // value and gives 0, for a negative x too.
      if (!sgn(x) || expo(x) + n < 0) return gen_0;
      return R_trunc2n(x, n);
    case t_INT:
      return Z_shift(x, n);
    case t_COMPLEX: {
      // Both parts are kept, so the result stays complex even when its imaginary part becomes 0,
      // unlike in ground.
      GEN a = gfloor2n(comp(x, 1), n);
      return make_complex(a, gfloor2n(comp(x, 2), n));
    }
    default:
      vesk_error(e_TYPE, "gfloor2n");
  }
}

// ---------------------------------------------------------------------------
// Integer tests.

int isint(GEN x, GEN* n) {
  switch (typ(x)) {
    // The caller gets x itself, not a copy, so *n shares its storage.
    case t_INT:
      *n = x;
      return 1;
    case t_REAL: {
      ulong av = avma;
      GEN f = floorr(x);
      if (!gtestzero(gminus(x, f))) {
        avma = av;
        return 0;
      }
      *n = gc_result(av, f);
      return 1;
    }
    case t_FRAC:
      return 0;
    case t_COMPLEX:
      return gtestzero(comp(x, 2)) ? isint(comp(x, 1), n) : 0;
    case t_QUAD:
      return gtestzero(comp(x, 3)) ? isint(comp(x, 2), n) : 0;
    default:
      vesk_error(e_TYPE, "isint");
  }
}

long isint_small(GEN x, long* s) {
  ulong av = avma;
  GEN n;
  if (!isint(x, &n)) return 0;
  long l = lgefint(n);
  // A length of 3 means a single magnitude word. With its top bit set, or with more words, the
  // value is refused, which limits the magnitude to 2^31 - 1.
  if (l > 3 || (l == 3 && ((ulong)n[2] & 0x80000000UL))) {
    avma = av;
    return 0;
  }
  // The word must be read before the stack is reset, because n may have been built there by isint.
  long r = int_to_word(n);
  avma = av;
  *s = r;
  return r;
}

// ---------------------------------------------------------------------------
// Modular construction.

// x reduced into [0, |N|) for an integer, fraction or integer-mod x.
static GEN rational_to_residue(GEN x, GEN N) {
  ulong av = avma;
  GEN M = Z_abs_copy(N);
  if (!sgn(M)) vesk_error(e_DIVZERO);
  switch (typ(x)) {
    case t_INT:
      return gc_result(av, Z_mod(x, M));
    case t_INTMOD:
      return gc_result(av, Z_mod(comp(x, 2), M));
    case t_FRAC: {
      // Every fraction is 0 modulo 1, and returning early avoids inverting the denominator, whose
      // residue would be 0.
      if (Z_equal_sword(1, M)) {
        avma = av;
        return gen_0;
      }
      GEN inv = Fp_invert(Z_mod(comp(x, 2), M), M);
      return gc_result(av, Z_mod(Z_mul(comp(x, 1), inv), M));
    }
    default:
      err_forbidden("%", x, N);
  }
}

GEN mod(GEN x, GEN y) {
  long tx = typ(x), ty = typ(y);
  if (is_vec_type(tx)) return map_components(x, [&](GEN c) { return mod(c, y); });
  ulong av = avma;
  if (ty == t_INT) {
    GEN r = rational_to_residue(x, y);
    return gc_result(av, make_intmod(r, Z_abs_copy(y)));
  }
  if (ty == t_POL) {
    GEN r;
    // A scalar is already reduced when y has degree 1 or more; a shorter y is left to gremainder.
    // For the other types, an x whose variable outranks that of y sees y as a constant, so the
    // residue is 0.
    if (tx < t_POL)
      r = lg(y) > 3 ? gdup(x) : gremainder(x, y);
    else if (tx == t_POL || tx == t_SER || tx == t_RFRAC)
      r = gvar(x) < varn(y) ? gen_0 : gremainder(x, y);
    else
      err_forbidden("%", x, y);
    return gc_result(av, make_polmod(r, gdup(y)));
  }
  err_forbidden("%", x, y);
}

GEN Mod(GEN x, GEN y, long flag) {
  // The flag is only checked against its upper limit; accepted values all give the same result.
  if (flag > 1) vesk_error(e_FLAG, "Mod");
  return mod(x, y);
}

// ---------------------------------------------------------------------------
// Lifts.

GEN lift_v(GEN x, long v) {
  switch (typ(x)) {
    case t_INT: case t_REAL:
      return gdup(x);
    case t_INTMOD:
      return gdup(comp(x, 2));
    case t_PADIC:
      return gtrunc(x);
    case t_QUAD: {
      GEN z = alloc_typed(4, t_QUAD);
      z[1] = (long)gdup(comp(x, 1));
      z[2] = (long)lift_v(comp(x, 2), v);
      z[3] = (long)lift_v(comp(x, 3), v);
      return z;
    }
    case t_POLMOD: {
      // A negative v lifts every class, otherwise only those whose modulus has variable v. The
      // representative is copied as it stands, with no lifting of classes inside it.
      if (v < 0 || v == varn(comp(x, 1))) return gdup(comp(x, 2));
      // A class in another variable survives, but its modulus and representative may contain
      // classes in v, so both are lifted before it is rebuilt.
      GEN m = lift_v(comp(x, 1), v);
      return make_polmod(lift_v(comp(x, 2), v), m);
    }
    case t_FRAC: case t_COMPLEX: case t_RFRAC: {
      // C++ does not fix the order in which arguments are evaluated, so the first part is lifted
      // in its own statement to keep the order of allocation definite.
      GEN a = lift_v(comp(x, 1), v);
      return make_pair_typed(typ(x), a, lift_v(comp(x, 2), v));
    }
    case t_POL: case t_SER:
      return map_components(x, [&](GEN c) { return lift_v(c, v); });
    case t_VEC: case t_COL: case t_MAT:
      return map_components(x, [&](GEN c) { return lift_v(c, v); });
    default:
      vesk_error(e_TYPE, "lift");
  }
}

// ---------------------------------------------------------------------------
// Conversion to a polynomial.

[[noreturn]] static void err_gtopoly_var() {
  vesk_error(e_MISC, "variable must have higher priority in gtopoly");
}

GEN gtopoly(GEN x, long v, long rev) {
  if (v < 0) v = 0;
  long t = typ(x);
  if (gtestexact0(x)) return zero_pol(v);
  if (t < t_POL) return const_to_pol(x, v);
  switch (t) {
    case t_POL: case t_SER: case t_RFRAC: {
      // An x in a variable that outranks v is refused. One in a variable of lower priority is
      // accepted and keeps its own variable; it is not rewritten in v.
      if (gvar(x) < v) err_gtopoly_var();
      if (t == t_POL) return gdup(x);
      if (t == t_RFRAC) return poldivrem(comp(x, 1), comp(x, 2), DIV_QUOT);
      GEN p = ser_to_pol_or_rfrac(x);
      if (typ(p) != t_POL) vesk_error(e_MISC, "t_SER with negative valuation in gtopoly");
      return p;
    }
    case t_QFR: case t_QFI: case t_VEC: case t_COL: case t_MAT: {
      long n = t == t_QFR ? 4 : lg(x);  // a real form without its distance
      // The components become coefficients of a polynomial in v, so their variables must rank
      // strictly below v; even v itself is refused.
      for (long i = 1; i < n; i++)
        if (gvar(comp(x, i)) <= v) err_gtopoly_var();
      long lo = 1, hi = n - 1;  // the components kept, lo .. hi
      if (!rev)
        while (lo <= hi && gtestexact0(comp(x, lo))) lo++;
      else
        while (hi >= lo && gtestexact0(comp(x, hi))) hi--;
      // Without rev the first component has the highest degree: [0, 2, 3] drops its leading zero,
      // lo = 2, hi = 3, k = 2, and gives 2*v + 3. With rev the last has it: [2, 3, 0] gives 3*v +
      // 2.
      long k = hi - lo + 1;
      GEN z = alloc_typed((ulong)k + 2, t_POL);
      for (long j = 0; j < k; j++)  // coefficient of degree j
        z[2 + j] = (long)gdup(comp(x, rev ? lo + j : hi - j));
      // Only exact zeros were dropped, so the leading coefficient can still be an inexact zero;
      // the polynomial then keeps its length but has sign 0.
      GEN lead = comp(z, k + 1);
      z[1] = (long)((gtestzero(lead) ? 0 : sign_field(1)) | varn_field(v));
      return z;
    }
    default:
      vesk_error(e_TYPE, "gtopoly");
  }
}

GEN Pol(GEN x, long v) { return gtopoly(x, v, 0); }
GEN Polrev(GEN x, long v) { return gtopoly(x, v, 1); }

// ---------------------------------------------------------------------------
// Small builders.

GEN int_from_words(long n, ...) {
  va_list ap;
  va_start(ap, n);
  GEN z = alloc_int((ulong)n + 2);
  for (long i = 0; i < n; i++) z[i + 2] = (long)va_arg(ap, ulong);
  va_end(ap);
  long k = 0;
  while (k < n && !z[k + 2]) k++;
  // With no nonzero word, which includes n = 0, the allocation is undone by moving avma back past
  // its end.
  if (k == n) {
    avma = (ulong)(z + n + 2);
    return gen_0;
  }
  z[1] = (long)(sign_field(1) | lg_field((ulong)n + 2));
  return Z_normalize(z, k);
}

GEN twoword_to_int(ulong hi, ulong lo) {
  // The leading word of an integer must not be 0, so a value that fits in one word takes the
  // shorter form. Otherwise the value is hi * 2^32 + lo.
  if (!hi) return int_from_uword(lo);
  GEN z = alloc_int(4);
  z[1] = (long)(sign_field(1) | 4);
  z[2] = (long)hi;
  z[3] = (long)lo;
  return z;
}

GEN pol_from_args(long n, ...) {
  va_list ap;
  va_start(ap, n);
  GEN z = pol_alloc(n + 2, 0);
  // The first argument goes to the highest slot, so a, b, c with n = 3 make a*X^2 + b*X + c in
  // variable 0. The arguments are stored by pointer, not copied.
  for (long i = n + 1; i >= 2; i--) z[i] = (long)va_arg(ap, GEN);
  va_end(ap);
  return normalizepol(z);
}

// The entries are read from the caller's argument list, which the caller starts and ends, and are
// stored without copying.
static GEN typed_from_args(long t, long n, va_list ap) {
  GEN z = alloc_typed((ulong)n + 1, t);
  for (long i = 1; i <= n; i++) z[i] = (long)va_arg(ap, GEN);
  return z;
}

GEN vec_from_args(long n, ...) {
  va_list ap;
  va_start(ap, n);
  GEN z = typed_from_args(t_VEC, n, ap);
  va_end(ap);
  return z;
}

GEN col_from_args(long n, ...) {
  va_list ap;
  va_start(ap, n);
  GEN z = typed_from_args(t_COL, n, ap);
  va_end(ap);
  return z;
}

static GEN linear_pol_i(GEN a, GEN b, long v) {
  // The length follows from which coefficients are exact zeros: a = 0, b = 5 gives the constant 5
  // with length 3, and two zeros give length 2.
  long l = !gtestexact0(a) ? 4 : !gtestexact0(b) ? 3 : 2;
  GEN z = alloc_typed((ulong)l, t_POL);
  z[1] = (long)varn_field(v);
  if (l > 2) z[2] = (long)b;
  if (l > 3) z[3] = (long)a;
  // An inexact zero as leading coefficient keeps its slot, but the sign then stays 0.
  if (l > 2 && !gtestzero(comp(z, l - 1))) set_sgn(z, 1);
  return z;
}

// The polynomial refers to a and b themselves; linear_pol_copy is the variant for callers whose
// operands must not be shared.
GEN linear_pol(GEN a, GEN b, long v) { return linear_pol_i(a, b, v); }

GEN linear_pol_copy(GEN a, GEN b, long v) {
  GEN B = gdup(b);
  return linear_pol_i(gdup(a), B, v);
}

}  // namespace vesk
