// Derivation, Taylor expansion, the O() terms and formal integration, with
// the exchange of two variables that the last two need.
#include "generic/generic_local.h"
#include "polynomials/polynomials.h"
#include "runtime/changevar.h"

namespace vesk {

// ---------------------------------------------------------------------------
// Exchange of variables.

GEN swap_variables(GEN x, long v, long w) {
  if (v == w) return gdup(x);
  ulong av = avma;
  // The substitution vector must reach the larger of the two variables. It starts as the identity,
  // entry i + 1 being variable i, and then two entries are exchanged: v = 0 and w = 2 give [X2,
  // X1, X0].
  long n = (v > w ? v : w) + 1;
  GEN y = alloc_typed((ulong)n + 1, t_VEC);
  for (long i = 0; i < n; i++) y[i + 1] = (long)pol_x(i);
  y[v + 1] = (long)pol_x(w);
  y[w + 1] = (long)pol_x(v);
  return gerepile_copy(av, changevar(x, y));
}

// ---------------------------------------------------------------------------
// Derivation.

GEN derivpoly(GEN x) {
  long l = lg(x);
  if (l <= 3) return zero_pol(varn(x));
  GEN z = alloc_typed((ulong)l - 1, t_POL);
  z[1] = x[1];
  // Word i holds degree i - 2, so it takes (i - 1) times the old word i + 1: 5 + 3X + 2X^2 gives 3
  // + 4X.
  for (long i = 2; i < l - 1; i++) z[i] = (long)gmulsg(i - 1, comp(x, i + 1));
  // The leading product can vanish, as with 2X over integers modulo 2, so the length and the flag
  // copied from x must be settled again.
  return normalizepol(z);
}

GEN ser_deriv(GEN x) {
  long e = valp(x), l = lg(x), v = varn(x);
  if (l == 2) return zero_ser(v, e ? e - 1 : 0);
  // At valuation 0 the constant term disappears, so the result starts from the second coefficient
  // and is one word shorter: a + bv + cv^2 + O(v^3) gives b + 2cv + O(v^2). With the constant term
  // alone, O(v^0) is left.
  if (!e) {
    if (l == 3) return zero_ser(v, 0);
    GEN z = ser_alloc(l - 1, v, 0);
    for (long k = 0; k + 3 < l; k++) z[2 + k] = (long)gmulsg(k + 1, comp(x, 3 + k));
    return normalize(z);
  }
  GEN z = ser_alloc(l, v, e - 1);
  // The factor is the true exponent e + i, which may be negative or, when e < 0, zero: v^-1 + 4 +
  // O(v) gives -v^-2 + O(v^0). The number of coefficients stays the same.
  for (long i = 0; i + 2 < l; i++) z[2 + i] = (long)gmulsg(e + i, comp(x, 2 + i));
  return normalize(z);
}

// The variable a derivation or an expansion works in when none is given.
static long default_var(GEN x) {
  return typ(x) == t_POLMOD ? gvar_secondary(x) : gvar(x);
}

// The quotient rule with the common factor g of d and d' removed early. With d = g d1 and d' = g
// e1, the derivative is (n' d1 - n e1) / (g d1^2), which keeps the operands smaller than dividing
// by d^2. For 1/X^2, g = X, d1 = X and e1 = 2 give -2/X^3.
static GEN deriv_rfrac(GEN x, long v) {
  ulong av = avma;
  GEN n = comp(x, 1), d = comp(x, 2);
  GEN dn = deriv(n, v), dd = deriv(d, v);
  GEN g = gcd(dd, d), N, D;
  if (!gtestone(g)) {
    GEN d1 = gdivexact(d, g), e1 = gdivexact(dd, g);
    N = gminus(gtimes(dn, d1), gtimes(n, e1));
    // A factor of d that does not depend on v can remain in both N and g. For (XY + 1)/Y derived
    // in X, N and g are both Y, and cancelling leaves 1.
    GEN h = gcd(N, g);
    if (!gtestone(h)) {
      N = gdivexact(N, h);
      g = gdivexact(g, h);
    }
    D = gtimes(g, sqr(d1));
  } else {
    N = gminus(gtimes(dn, d), gtimes(n, dd));
    D = sqr(d);
  }
  // a derivative that vanishes is the exact zero, not a quotient 0/D
  if (gtestexact0(N)) {
    avma = av;
    return gen_0;
  }
  // rfrac_make_reduced requires a nonconstant polynomial denominator, hence the length test; a
  // constant D goes through the ordinary division.
  if (typ(D) == t_POL && lg(D) > 3) return gc_result(av, rfrac_make_reduced(N, D));
  return gc_result(av, gquotient(N, D));
}

GEN deriv(GEN x, long v) {
  if (v < 0) v = default_var(x);
  long t = typ(x);
  if (t < t_POLMOD) return gen_0;
  switch (t) {
    case t_POLMOD: {
      // When the modulus is in v or in a variable of lower priority, the residue class counts as
      // constant in v. Otherwise the residue is derived and the modulus kept.
      if (varn(comp(x, 1)) >= v) return gen_0;
      ulong av = avma;
      GEN r = deriv(comp(x, 2), v);
      return gc_result(av, make_polmod(r, gdup(comp(x, 1))));
    }
    case t_POL: {
      long w = varn(x);
      if (w == v) return derivpoly(x);
      // A main variable of lower priority than v means that v does not occur in x. In the opposite
      // case the coefficients may contain v, and leading ones can vanish, so the result is
      // normalised.
      if (w > v) return gen_0;
      return normalizepol(map_components(x, [&](GEN c) { return deriv(c, v); }));
    }
    case t_SER: {
      long w = varn(x);
      if (w == v) return ser_deriv(x);
      if (w > v) return gen_0;
      return normalize(map_components(x, [&](GEN c) { return deriv(c, v); }));
    }
    case t_RFRAC:
      return deriv_rfrac(x, v);
    case t_VEC: case t_COL: case t_MAT:
      return map_components(x, [&](GEN c) { return deriv(c, v); });
    default:
      vesk_error(e_TYPE, "deriv");
  }
}

// ---------------------------------------------------------------------------
// Taylor expansion and O() terms.

GEN taylor(GEN x, long v, long n) {
  long w = default_var(x);
  // The expansion variable has to be the main one. The two variables are exchanged, the expansion
  // is done in w, which now stands for v, and the exchange is undone on the result.
  if (w < v) {
    ulong av = avma;
    GEN y = swap_variables(x, v, w);
    GEN s = taylor(y, w, n);
    return gerepile_copy(av, swap_variables(s, v, w));
  }
  ulong av = avma;
  return gc_result(av, gplus(x, zero_ser(v, n)));
}

// The valuation b k of an O() term, error 28 when it leaves the field.
static long bigO_valuation(long b, long k) {
  // The product is formed in long long so that it cannot wrap before the range test: b = 20000
  // with k = 2 gives 40000 and is refused.
  long long e = (long long)b * k;
  if (e > 32767 || e < -32768) vesk_error(e_VALPOVF);
  return (long)e;
}

GEN bigO_make(GEN a, long b) {
  switch (typ(a)) {
    case t_INT:
      if (sgn(a) <= 0) vesk_error(e_MISC, "non-positive argument in O()");
      if (Z_equal_sword(1, a)) return zero_ser(0, 0);
      return zero_padic(a, b);
    case t_POL: {
      if (lg(a) == 2) vesk_error(e_MISC, "zero argument in O()");
      // The lowest term alone decides the result: for a = X^2 + X^3 and b = 3, k = 2 gives O(X^6).
      long k = pol_lowvaluation(a, nullptr);
      return zero_ser(varn(a), bigO_valuation(b, k));
    }
    case t_RFRAC: {
      if (gtestzero(comp(a, 1))) vesk_error(e_MISC, "zero argument in O()");
      long u = varn(comp(a, 2));
      ulong av = avma;
      // The valuation may be negative here: O((1/X^2)^3) is O(X^-6). The stack is reset
      // afterwards, since a plain word is all that is kept.
      long k = ggval(a, pol_x(u));
      avma = av;
      return zero_ser(u, bigO_valuation(b, k));
    }
    default: {
      long t = typ(a);
      long u = (t == t_LIST || t == t_STR || t == t_VECSMALL) ? NO_VARIABLE : gvar(a);
      if (u >= 16384) vesk_error(e_MISC, "incorrect object in O()");
      vesk_error(e_MISC, "incorrect argument in O()");
    }
  }
}

// ---------------------------------------------------------------------------
// Formal integration.

// x v as the polynomial [0, x] in v.
static GEN times_var(GEN x, long v) {
  GEN z = alloc_typed(4, t_POL);
  // x must not contain v or a variable of higher priority, as it becomes a coefficient in v. The
  // nonzero flag follows x.
  z[1] = (long)((gtestzero(x) ? 0 : sign_field(1)) | varn_field(v));
  z[2] = (long)gen_0;
  z[3] = (long)gdup(x);
  return z;
}

// Guesses a rational primitive and then proves it. The series of x is integrated, multiplied by d
// and truncated to a polynomial t, and t/d is the candidate. For 1/X^2 the series integrates to
// -1/X, t is -X and the result is -1/X.
static GEN intformal_rfrac(GEN x, long v) {
  ulong av = avma;
  GEN n = comp(x, 1), d = comp(x, 2);
  long a = typ(n) == t_POL && varn(n) == v ? lg(n) - 3 : 0;
  long b = lg(d) - 3;
  GEN s = taylor(x, v, a + b + 2);
  GEN t = gtrunc(gtimes(d, intformal(s, v)));
  GEN q = gquotient(t, d);
  // Truncation yields a candidate even when no rational primitive exists, as for 1/(1 + X), so
  // this comparison is what rejects such input.
  if (!gtestequal(deriv(q, v), x)) vesk_error(e_MISC, "a log/atan appears in intformal");
  if (typ(q) == t_RFRAC) {
    GEN qn = comp(q, 1), qd = comp(q, 2);
    long dn = typ(qn) == t_POL && varn(qn) == varn(qd) ? lg(qn) - 3 : 0;
    // Equal degrees mean that the fraction hides a constant, which the ratio of leading
    // coefficients removes: X/(X + 1), found for 1/(X + 1)^2, becomes -1/(X + 1).
    if (dn == lg(qd) - 3) {
      GEN ln = typ(qn) == t_POL ? comp(qn, lg(qn) - 1) : qn;
      q = gminus(q, gquotient(ln, comp(qd, lg(qd) - 1)));
    }
  }
  return gc_result(av, q);
}

GEN intformal(GEN x, long v) {
  if (v < 0) {
    v = gvar(x);
    // a constant is integrated in the first variable
    if (v == NO_VARIABLE) v = 0;
  }
  long t = typ(x);
  if (t < t_POL) {
    if (t == t_POLMOD && varn(comp(x, 1)) < v) {
      ulong av = avma;
      GEN r = intformal(comp(x, 2), v);
      return gc_result(av, make_polmod(r, gdup(comp(x, 1))));
    }
    if (gtestzero(x)) return gen_0;
    return times_var(x, v);
  }
  switch (t) {
    case t_POL: {
      long w = varn(x), l = lg(x);
      if (l == 2) return zero_pol(w < v ? w : v);
      if (w > v) return times_var(x, v);
      if (w < v) return normalizepol(map_components(x, [&](GEN c) { return intformal(c, v); }));
      GEN z = alloc_typed((ulong)l + 1, t_POL);
      z[1] = x[1];
      z[2] = (long)gen_0;
      // The term of degree k moves to degree k + 1 and is divided by k + 1, with constant term 0:
      // 3 + 4X gives 3X + 2X^2.
      for (long k = 0; k + 2 < l; k++) z[k + 3] = (long)gquotgs(comp(x, k + 2), k + 1);
      return normalizepol(z);
    }
    case t_SER: {
      long w = varn(x), l = lg(x), e = valp(x);
      if (l == 2) return w == v ? zero_ser(v, e + 1) : zero_ser(w < v ? w : v, e);
      if (w > v) return times_var(x, v);
      if (w < v) return normalize(map_components(x, [&](GEN c) { return intformal(c, v); }));
      GEN z = ser_alloc(l, w, e + 1);
      for (long i = 0; i + 2 < l; i++) {
        GEN c = comp(x, 2 + i);
        // The term of exponent -1 would integrate to a logarithm and would divide by zero below,
        // so its coefficient must be zero and its slot is filled directly.
        if (e + i == -1) {
          if (!gtestzero(c)) vesk_error(e_MISC, "a log appears in intformal");
          z[2 + i] = (long)gen_0;
        } else
          z[2 + i] = (long)gquotgs(c, e + i + 1);
      }
      return normalize(z);
    }
    case t_RFRAC: {
      long w = varn(comp(x, 2));
      if (w > v) return times_var(x, v);
      if (w == v) return intformal_rfrac(x, v);
      ulong av = avma;
      // Here the denominator's variable has priority over v. Exchanging the two lets the
      // integration run in w, whatever type the exchanged object has, and the second exchange
      // restores the names.
      GEN y = swap_variables(x, v, w);
      GEN r = intformal(y, w);
      return gerepile_copy(av, swap_variables(r, v, w));
    }
    case t_VEC: case t_COL: case t_MAT:
      return map_components(x, [&](GEN c) { return intformal(c, v); });
    default:
      vesk_error(e_TYPE, "integ");
  }
}

}  // namespace vesk
