// Components and coefficients, numerators and denominators, centred and
// in-place lifts, real and imaginary parts, the relational and logical
// operators, evaluation and simplification.
#include "generic/generic_local.h"
#include "interpreter/interpreter.h"
#include "linalg/linalg.h"
#include "polynomials/polynomials.h"

namespace vesk {

// ---------------------------------------------------------------------------
// Components.

GEN component(GEN x, long s) {
  long t = typ(x);
  if (t == t_INT || t == t_REAL || t == t_STR || t == t_VECSMALL)
    vesk_error(e_MISC, "this object is a leaf. It has no components");
  if (s < 1) vesk_error(e_MISC, "nonexistent component");
  switch (t) {
    case t_POL:
      // Component 1 is the constant coefficient. Past the degree the answer is 0 rather than an
      // error, unlike the other types.
      return s < lg(x) - 1 ? gdup(comp(x, s + 1)) : gen_0;
    case t_LIST:
      // The bound is the list's length in use, read by lgeflist, not lg.
      if (s >= lgeflist(x) - 1) vesk_error(e_MISC, "nonexistent component");
      return gdup(comp(x, s + 1));
    default: {
      // compared before the sum, which could leave a word
      if (s > lg(x) - first_comp(t)) vesk_error(e_MISC, "nonexistent component");
      return gdup(comp(x, first_comp(t) + s - 1));
    }
  }
}

// ---------------------------------------------------------------------------
// Coefficients.

[[noreturn]] static void err_truecoeff() { vesk_error(e_MISC, "nonexistent component in truecoeff"); }
[[noreturn]] static void err_truecoeff_ser() { vesk_error(e_MISC, "non existent component in truecoeff"); }

// The coefficient of a coefficient, as the containers above it ask.
static GEN inner_coeff(GEN c, long n, long v) {
  switch (typ(c)) {
    case t_POL: return polcoeff_pol(c, n, v);
    case t_SER: return polcoeff_ser(c, n, v);
    case t_RFRAC: return polcoeff_rfrac(c, n, v);
    // Anything else is taken as constant in v: itself in degree 0, zero in other degrees.
    default: return n ? gen_0 : c;
  }
}

// The polynomial in w whose coefficients are those of the coefficients of x.
static GEN coeffs_of_coeffs(GEN x, long n, long v) {
  long l = lg(x);
  GEN z = alloc_typed((ulong)l, t_POL);
  // Only the variable goes into the header. The valuation of a series is lost here, and
  // polcoeff_ser puts it back by a shift.
  z[1] = (long)varn_field(varn(x));
  for (long i = 2; i < l; i++) z[i] = (long)inner_coeff(comp(x, i), n, v);
  return normalizepol(z);
}

// A smaller variable number means higher priority, and v < 0 means the main variable. If w < v,
// then v can occur only inside the coefficients: with x before y, the coefficient of y in x y + 3
// is x. Results may share storage with x.
GEN polcoeff_pol(GEN x, long n, long v) {
  long l = lg(x);
  if (l == 2) return gen_0;
  long w = varn(x);
  if (v < 0 || v == w) return (n >= 0 && n < l - 2) ? comp(x, n + 2) : gen_0;
  if (w < v) return coeffs_of_coeffs(x, n, v);
  return n ? gen_0 : x;
}

GEN polcoeff_ser(GEN x, long n, long v) {
  // k in 64 bits: n near a word's end minus a valuation leaves a word
  const long e = valp(x), l = lg(x), w = varn(x);
  const int64_t k = (int64_t)n - e;
  // With no stored terms, coefficients below the valuation are known to be zero and the others are
  // unknown.
  if (l == 2) {
    if (k >= 0) err_truecoeff_ser();
    return gen_0;
  }
  if (v < 0 || v == w) {
    // Beyond the last known term a series raises an error where a polynomial gives 0. For x^2 +
    // O(x^5), n = 1 gives 0, while n = 5 gives k = 3 and fails.
    if (k + 2 >= l) err_truecoeff_ser();
    return k < 0 ? gen_0 : comp(x, (long)k + 2);
  }
  if (w < v) {
    GEN z = coeffs_of_coeffs(x, n, v);
    return e ? RgX_xshift_any(z, e) : z;
  }
  return n ? gen_0 : x;
}

GEN polcoeff_rfrac(GEN x, long n, long v) {
  GEN a = comp(x, 1), b = comp(x, 2);
  if (v < 0) {
    long va = gvar(a), vb = gvar(b);
    // The main variable of the quotient is the one of higher priority in either part.
    v = va < vb ? va : vb;
  }
  if (typ(a) != t_POL || varn(a) != v) a = rewrite_in_var(a, v);
  if (typ(b) != t_POL || varn(b) != v) b = rewrite_in_var(b, v);
  // Only a denominator c v^m is accepted; the answer is then the coefficient of v^(n + m) in a,
  // divided by c. In (x^2 + 3) / (2x), n = -1 reads the constant 3 and gives 3/2.
  if (!is_monomial(b)) vesk_error(e_TYPE, "polcoeff");
  const int64_t k = (int64_t)n + (lg(b) - 3);
  GEN c = (k >= 0 && k < lg(a) - 2) ? comp(a, (long)k + 2) : gen_0;
  return gquotient(c, comp(b, lg(b) - 1));
}

GEN coeff_of_degree(GEN x, long n, long v) {
  long t = typ(x);
  if (t < t_POL) return n ? gen_0 : x;
  switch (t) {
    case t_POL: return polcoeff_pol(x, n, v);
    case t_SER: return polcoeff_ser(x, n, v);
    case t_RFRAC: return polcoeff_rfrac(x, n, v);
    case t_QFR: case t_QFI: case t_VEC: case t_COL: case t_MAT:
      // For vectors, matrices and forms n is a component index counted from 1, and v is ignored.
      if (n >= 1 && n < lg(x)) return comp(x, n);
      err_truecoeff();
    default:
      err_truecoeff();
  }
}

GEN polcoeff(GEN x, long n, long v) {
  ulong av = avma;
  // coeff_of_degree may return a pointer into x, so the copy detaches the result.
  return gerepile_copy(av, coeff_of_degree(x, n, v));
}

GEN pollead(GEN x, long v) {
  long t = typ(x);
  if (t < t_POL) return gdup(x);
  if (t != t_POL && t != t_SER) vesk_error(e_TYPE, "pollead");
  long w = varn(x);
  // The leading term of a polynomial is in its last slot, that of a series in slot 2.
  if (v < 0 || v == w) return lg(x) == 2 ? gen_0 : gdup(comp(x, t == t_POL ? lg(x) - 1 : 2));
  if (v < w) return gdup(x);
  // v of lower priority: v becomes the main variable, w steps aside
  ulong av = avma;
  // w must move to the spare variable before v takes number 0, or the two could merge. For x y^2 +
  // x^2 and v = y, the lead read in variable 0 is the spare variable, which the last subst turns
  // back into x.
  const long spare = MAX_VARIABLES - 1;
  GEN y = subst(x, w, pol_x(spare));
  y = subst(y, v, pol_x(0));
  // Variable 0 is not the main one, so v does not occur and x is its own leading coefficient.
  if (gvar(y) != 0) {
    avma = av;
    return gdup(x);
  }
  GEN c = lg(y) == 2 ? gen_0 : comp(y, typ(y) == t_POL ? lg(y) - 1 : 2);
  return gerepile_copy(av, subst(c, spare, pol_x(w)));
}

// ---------------------------------------------------------------------------
// Denominators and numerators.

static GEN lcm_of_denoms(GEN x, long from, long to) {
  ulong av = avma;
  GEN d = gen_1;
  for (long i = from; i < to; i++) {
    GEN e = denom(comp(x, i));
    // Denominators equal to 1 are skipped and the first other one is taken as it is, which saves
    // calls to lcm.
    if (gtestone(e)) continue;
    d = gtestone(d) ? e : lcm(d, e);
  }
  return gc_result(av, d);
}

GEN denom(GEN x) {
  switch (typ(x)) {
    case t_INT: case t_REAL: case t_INTMOD: case t_PADIC: case t_SER:
      return gen_1;
    case t_FRAC: case t_RFRAC:
      return gdup(comp(x, 2));
    case t_COMPLEX:
      return lcm_of_denoms(x, 1, 3);
    case t_QUAD:
      // Slot 1 is the defining polynomial, not part of the value, so only slots 2 and 3 count.
      return lcm_of_denoms(x, 2, 4);
    case t_POLMOD:
      return denom(comp(x, 2));
    case t_POL:
      // Denominators inside the coefficients are not looked at: x/2 has denominator 1 here, as a
      // constant polynomial.
      return pol_1(varn(x));
    case t_VEC: case t_COL: case t_MAT:
      return lcm_of_denoms(x, 1, lg(x));
    default:
      vesk_error(e_TYPE, "denom");
  }
}

GEN numer(GEN x) {
  switch (typ(x)) {
    case t_INT: case t_REAL: case t_INTMOD: case t_PADIC: case t_POL: case t_SER:
      return gdup(x);
    case t_FRAC: {
      GEN n = comp(x, 1);
      // A negative denominator hands its sign to the numerator.
      return sgn(comp(x, 2)) < 0 ? Z_neg_copy(n) : Z_copy(n);
    }
    case t_RFRAC:
      return gdup(comp(x, 1));
    case t_COMPLEX: case t_QUAD: case t_VEC: case t_COL: case t_MAT: {
      ulong av = avma;
      // The whole object is scaled by its common denominator: [1/2, 1/3] becomes [3, 2].
      return gc_result(av, gtimes(denom(x), x));
    }
    case t_POLMOD: {
      ulong av = avma;
      return gc_result(av, mod(numer(comp(x, 2)), comp(x, 1)));
    }
    default:
      vesk_error(e_TYPE, "numer");
  }
}

// ---------------------------------------------------------------------------
// Lifts.

GEN centerlift(GEN x, long v) {
  switch (typ(x)) {
    case t_INT:
      return Z_copy(x);
    case t_INTMOD: {
      GEN m = comp(x, 1), a = comp(x, 2);
      ulong av = avma;
      // With a in [0, m), the result lies in (-m/2, m/2]: modulo 6, 3 stays 3 and 4 becomes -2.
      // The doubled value is dropped before the result is built.
      if (Z_cmp(Z_shift(a, 1), m) <= 0) {
        avma = av;
        return Z_copy(a);
      }
      avma = av;
      return Z_sub(a, m);
    }
    case t_QUAD: {
      GEN z = alloc_typed(4, t_QUAD);
      z[1] = (long)gdup(comp(x, 1));
      z[2] = (long)centerlift(comp(x, 2), v);
      z[3] = (long)centerlift(comp(x, 3), v);
      return z;
    }
    case t_POLMOD: {
      // When v selects this modulus, the representative is returned without centring its
      // coefficients. For another v the object remains a polmod and both its parts are lifted.
      if (v < 0 || v == varn(comp(x, 1))) return gdup(comp(x, 2));
      GEN m = centerlift(comp(x, 1), v);
      return make_polmod(centerlift(comp(x, 2), v), m);
    }
    case t_FRAC: case t_COMPLEX: case t_RFRAC: {
      GEN a = centerlift(comp(x, 1), v);
      return make_pair_typed(typ(x), a, centerlift(comp(x, 2), v));
    }
    case t_POL: case t_SER:
      return map_components(x, [&](GEN c) { return centerlift(c, v); });
    case t_VEC: case t_COL: case t_MAT:
      return map_components(x, [&](GEN c) { return centerlift(c, v); });
    default:
      vesk_error(e_TYPE, "centerlift");
  }
}

// This overwrites the components of x and may return a pointer into it, so the caller must be free
// to modify x.
GEN lift_intern(GEN x, long v) {
  long t = typ(x);
  switch (t) {
    case t_INT: case t_REAL:
      return x;  // nothing to lift
    case t_INTMOD:
      return comp(x, 2);
    case t_POLMOD:
      if (v < 0 || v == varn(comp(x, 1))) return comp(x, 2);
      x[2] = (long)lift_intern(comp(x, 2), v);
      x[1] = (long)lift_intern(comp(x, 1), v);
      return x;
    case t_STR: case t_VECSMALL:
      vesk_error(e_TYPE, "lift_intern");
    default:
      for (long i = comp_end(x) - 1; i >= first_comp(t); i--) x[i] = (long)lift_intern(comp(x, i), v);
      return x;
  }
}

// ---------------------------------------------------------------------------
// Real and imaginary parts.

static GEN part(GEN x, int im, bool copy);

static GEN rfrac_part(GEN x, int im) {
  ulong av = avma;
  GEN n = comp(x, 1), d = comp(x, 2);
  // n/d is rewritten as n conj(d) / (d conj(d)), which makes the denominator real. For 1 / (x + i)
  // the real part is x / (x^2 + 1) and the imaginary part -1 / (x^2 + 1).
  GEN cd = gconj(d);
  GEN num = part(gtimes(n, cd), im, false);
  GEN den = part(gtimes(d, cd), 0, false);
  return gc_result(av, gquotient(num, den));
}

static GEN part(GEN x, int im, bool copy) {
  auto keep = [copy](GEN c) { return copy ? gdup(c) : c; };
  switch (typ(x)) {
    case t_INT: case t_REAL: case t_FRAC:
      return im ? gen_0 : keep(x);
    case t_COMPLEX:
      return keep(comp(x, im ? 2 : 1));
    case t_QUAD:
      // The parts are the coordinates on 1 and w: for a + b w they are a and b, even when w itself
      // has a nonzero real part.
      return keep(comp(x, im ? 3 : 2));
    case t_POL:
      // The leading coefficient can lose its part, so the degree may drop: the real part of i x +
      // 1 is 1.
      return normalizepol(map_components(x, [&](GEN c) { return part(c, im, copy); }));
    case t_SER:
      return normalize(map_components(x, [&](GEN c) { return part(c, im, copy); }));
    case t_RFRAC:
      return rfrac_part(x, im);
    case t_VEC: case t_COL: case t_MAT:
      return map_components(x, [&](GEN c) { return part(c, im, copy); });
    default:
      vesk_error(e_TYPE, "greal/gimag");
  }
}

GEN real(GEN x) { return part(x, 0, true); }
GEN imag(GEN x) { return part(x, 1, true); }
// The shallow forms can share components with x, while real and imag copy what they keep.
GEN realpart_shallow(GEN x) { return part(x, 0, false); }
GEN imagpart_shallow(GEN x) { return part(x, 1, false); }

// ---------------------------------------------------------------------------
// Relational and logical operators.

static GEN truth(bool b) { return b ? gen_1 : gen_0; }

GEN op_less(GEN x, GEN y) { return truth(gcompare(x, y) < 0); }
GEN op_lesseq(GEN x, GEN y) { return truth(gcompare(x, y) <= 0); }
GEN op_greater(GEN x, GEN y) { return truth(gcompare(x, y) > 0); }
GEN op_greatereq(GEN x, GEN y) { return truth(gcompare(x, y) >= 0); }

GEN op_equal(GEN x, GEN y) {
  ulong av = avma;
  // Both operands are simplified before the comparison. The outcome is a plain bool, so all
  // temporaries can be dropped.
  bool r = gtestequal(simplify_i(x), simplify_i(y));
  avma = av;
  return truth(r);
}

// Comparing pointers is enough because op_equal returns the shared constant gen_1 or gen_0 itself.
GEN op_notequal(GEN x, GEN y) { return op_equal(x, y) == gen_1 ? gen_0 : gen_1; }
GEN op_and(GEN x, GEN y) { return truth(!gtestzero(x) && !gtestzero(y)); }
GEN op_or(GEN x, GEN y) { return truth(!gtestzero(x) || !gtestzero(y)); }
GEN op_not(GEN x) { return truth(gtestzero(x)); }

// ---------------------------------------------------------------------------
// Evaluation.

// The polynomial is the variable itself: 0 + 1 v.
static bool is_the_variable(GEN x) {
  if (lg(x) != 4) return false;
  GEN a = comp(x, 2), b = comp(x, 3);
  // The type tests come first, so only the integers 0 and 1 match; a real 1.0 as the coefficient
  // does not.
  return typ(a) == t_INT && !sgn(a) && typ(b) == t_INT && Z_equal_sword(1, b);
}

GEN geval(GEN x) {
  long t = typ(x);
  if (t < t_POLMOD) return gdup(x);
  ulong av = avma;
  switch (t) {
    case t_POLMOD: {
      GEN m = geval(comp(x, 1));
      GEN r = geval(comp(x, 2));
      // The evaluated representative is reduced modulo the evaluated modulus, since either may
      // have changed.
      return gerepile_copy(av, mod(gremainder(r, m), m));
    }
    case t_POL: {
      long l = lg(x), v = varn(x);
      if (l == 2) return gen_0;
      entree* ep = var_entries ? var_entries[v] : nullptr;
      // A variable without an entry stands for itself, and the polynomial is copied with its
      // coefficients unevaluated.
      if (!ep) return gdup(x);
      GEN val = ep->value.val;
      // The bare variable yields its value directly, without the product by 1 and the sum with 0
      // that the loop would apply.
      if (is_the_variable(x)) return gdup(val);
      // Horner's rule from the top, with each coefficient evaluated as well: 2x^2 + 3x + 1 at 5
      // goes 2, 13, 66.
      GEN r = geval(comp(x, l - 1));
      for (long i = l - 2; i >= 2; i--) r = gplus(gtimes(r, val), geval(comp(x, i)));
      return gerepile_copy(av, r);
    }
    case t_SER:
      vesk_error(e_IMPL, "evaluation of a power series");
    case t_RFRAC: {
      GEN n = geval(comp(x, 1));
      return gerepile_copy(av, gquotient(n, geval(comp(x, 2))));
    }
    case t_STR:
      return eval_filtered((const char*)(x + 1));
    case t_QFR: case t_QFI: case t_VEC: case t_COL: case t_MAT:
      return map_components(x, [](GEN c) { return geval(c); });
    default:
      vesk_error(e_TYPE, "geval");
  }
}

GEN simplify(GEN x) {
  ulong av = avma;
  // The copy detaches the result from x and from the temporaries above av.
  return gerepile_copy(av, simplify_i(x));
}

}  // namespace vesk
