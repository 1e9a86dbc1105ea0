// Variables and precision of objects, structural simplification, the
// generic inverse, and the small builders of polynomials and series that
// the operators share.
#include <algorithm>

#include "arith/modular.h"
#include "classgroup/classgroup.h"
#include "generic/generic_local.h"
#include "generic/perm.h"
#include "linalg/linalg.h"
#include "generic/generic.h"
#include "polynomials/polynomials.h"

namespace vesk {

// Answers structural questions about a GEN by switching on its type tag and recursing into
// components, then builds simplified, inverted or converted objects. Variable searches take
// minima: the smallest number is the main variable, and NO_VARIABLE acts as neutral element.
// inverse dispatches to inv_ser for series and uses simplify_i to settle what the numerator of a
// fraction really is. Heavy computations save avma on entry and hand their result to gc_result,
// which drops the scratch space. Several builders share coefficients with their argument instead
// of copying them, so their results must not be modified in place.
long gvar(GEN x) {
  switch (typ(x)) {
    case t_POLMOD:
      return varn(comp(x, 1));
    case t_POL: case t_SER:
      return varn(x);
    case t_RFRAC:
      return varn(comp(x, 2));
    case t_VEC: case t_COL: case t_MAT: {
      long v = NO_VARIABLE;
      for (long i = 1; i < lg(x); i++) {
        long w = gvar(comp(x, i));
        if (w < v) v = w;
      }
      return v;
    }
    case t_LIST: case t_STR: case t_VECSMALL:
      vesk_error(e_TYPE, "gvar");
    default:
      return NO_VARIABLE;
  }
}

static long min_var(long a, long b) { return a < b ? a : b; }

// Finds the main variable among the coefficients, skipping the outermost one. A polynomial in
// variable 0 with coefficients in variable 2 gives 2; plain numeric coefficients give NO_VARIABLE.
long gvar_secondary(GEN x) {
  switch (typ(x)) {
    case t_POL: case t_SER: {
      long v = NO_VARIABLE;
      for (long i = 2; i < lg(x); i++) {
        GEN c = comp(x, i);
        // The modulus variable of a t_POLMOD coefficient is bound, so only variables deeper inside
        // it count.
        v = min_var(v, typ(c) == t_POLMOD ? gvar_secondary(c) : gvar(c));
      }
      return v;
    }
    case t_POLMOD: case t_RFRAC: {
      GEN m = typ(x) == t_POLMOD ? comp(x, 1) : comp(x, 2);
      GEN r = typ(x) == t_POLMOD ? comp(x, 2) : comp(x, 1);
      long v = gvar_secondary(m);
      // A residue or numerator in the same variable as the modulus or denominator is looked
      // through; in another variable, that variable itself counts.
      if (typ(r) == t_POL && varn(r) == varn(m))
        v = min_var(v, gvar_secondary(r));
      else
        v = min_var(v, gvar(r));
      return v;
    }
    case t_VEC: case t_COL: case t_MAT: {
      long v = NO_VARIABLE;
      for (long i = 1; i < lg(x); i++) v = min_var(v, gvar_secondary(comp(x, i)));
      return v;
    }
    default:
      return NO_VARIABLE;
  }
}

// Words of precision of a real zero of exponent e.
static long zero_prec(long e) { return e < 0 ? 2 - (e >> 5) : 2; }

// Precision is a length in words including the two codewords; 0 means exact. A complex number gets
// one joint precision from its parts.
long scalar_precision(GEN x) {
  if (typ(x) == t_REAL) return sgn(x) ? lg(x) : zero_prec(expo(x));
  if (typ(x) != t_COMPLEX) return 0;
  GEN a = comp(x, 1), b = comp(x, 2);
  bool ra = typ(a) == t_REAL, rb = typ(b) == t_REAL;
  if (ra && rb) {
    long ea = expo(a), eb = expo(b), d = eb - ea;
    bool za = !sgn(a), zb = !sgn(b);
    if (za && zb) return zero_prec(ea < eb ? ea : eb);
    // The real zero a only bounds an error at exponent ea. If b reaches above it, the words of b
    // over that level count: d = 40 with lg(b) = 5 gives 1 + 3 = 4. Otherwise b is lost in the
    // error and the pair acts as a zero.
    if (za) return d >= 0 ? std::min((d >> 5) + 3, lg(b)) : zero_prec(ea);
    if (zb) return d <= 0 ? std::min(((-d) >> 5) + 3, lg(a)) : zero_prec(eb);
    if (!d) return std::min(lg(a), lg(b));
    // L is the length of the larger part, l that of the smaller. The smaller may be shorter by the
    // exponent gap without harm: L = 6, l = 4 and a gap of 70 bits give min(6, 4 + 2) = 6.
    long L = d > 0 ? lg(b) : lg(a), l = d > 0 ? lg(a) : lg(b);
    long ad = d > 0 ? d : -d;
    return std::min(L, l + (ad >> 5));
  }
  if (!ra && !rb) return 0;
  GEN r = ra ? a : b, q = ra ? b : a;
  // E is the exponent of the exact part, taken as 0 when that part is an exact zero or below 1.
  long E = 0;
  if (!gtestexact0(q)) {
    E = gexpo(q);
    if (E < 0) E = 0;
  }
  if (!sgn(r)) return zero_prec(expo(r) - E);
  // An exact part larger than the real one adds leading words: E = 100, exponent 3 and lg(r) = 3
  // give 3 + (97 >> 5) = 6.
  long t = E - expo(r);
  return t > 0 ? lg(r) + (t >> 5) : lg(r);
}

// The smaller of two precisions, 0 standing for none.
static long min_prec(long a, long b) {
  if (!a) return b;
  if (!b) return a;
  return a < b ? a : b;
}

// Takes the smallest precision among the components. Exact ones report 0, which min_prec skips, so
// one real coefficient is enough to make the whole inexact.
long precision_of(GEN x) {
  long t = typ(x);
  switch (t) {
    case t_REAL: case t_COMPLEX:
      return scalar_precision(x);
    case t_POL: case t_VEC: case t_COL: case t_MAT: {
      long p = 0;
      for (long i = first_comp(t); i < lg(x); i++) p = min_prec(p, precision_of(comp(x, i)));
      return p;
    }
    case t_RFRAC:
      return min_prec(precision_of(comp(x, 1)), precision_of(comp(x, 2)));
    case t_QFR:
      return precision_of(comp(x, 4));
    default:
      return 0;
  }
}

// Decimal digits shown for a precision of p words.
static long prec_to_digits(long p) { return (long)((double)(p - 2) * 9.632959861247398 + 0.5); }

GEN precision_old(GEN x) {
  long p = precision_of(x);
  // Three words hold one mantissa word and show as 10 digits, four words as 19. An exact object
  // gets the largest 32-bit signed integer.
  return p ? int_from_word(prec_to_digits(p)) : int_from_word(2147483647L);
}

GEN precision0(GEN x, long n) { return n ? gprec(x, n) : precision_old(x); }

// Absolute precision at p, minimised over components. Exact rationals return 2147483647, so they
// never lower the minimum, and an empty vector returns it too.
long padicprec(GEN x, GEN p) {
  switch (typ(x)) {
    case t_INT: case t_FRAC:
      return 2147483647L;
    case t_INTMOD: {
      GEN m = comp(x, 1);
      // the valuation at p of a modulus: p must be an integer above 1, or
      // the division would never end
      if (typ(p) != t_INT || Z_cmp_sword(1, p) >= 0) vesk_error(e_TYPE, "padicprec");
      ulong av = avma;
      long v = Z_pval_rem(m, p, nullptr);
      avma = av;
      return v;
    }
    case t_PADIC:
      if (!gtestequal(comp(x, 2), p)) vesk_error(e_MISC, "not the same prime in padicprec");
      // Valuation plus relative digits: valuation 2 with 3 digits means known modulo p^5.
      return valp(x) + precp(x);
    case t_COMPLEX: case t_QUAD: case t_POLMOD: case t_POL: case t_SER: case t_RFRAC:
    case t_VEC: case t_COL: case t_MAT: {
      long r = 2147483647L;
      for (long i = first_comp(typ(x)); i < lg(x); i++) {
        long k = padicprec(comp(x, i), p);
        if (k < r) r = k;
      }
      return r;
    }
    default:
      vesk_error(e_TYPE, "padicprec");
  }
}

constexpr long DEGREE_OF_ZERO = -2147483647L;

// Degree in variable v, a negative v standing for the main variable.
long poldegree(GEN x, long v) {
  long t = typ(x);
  // Relies on the order of the type codes: what sorts below t_POL is treated as a constant.
  if (t < t_POL) return gtestzero(x) ? DEGREE_OF_ZERO : 0;
  switch (t) {
    case t_POL: {
      if (lg(x) == 2) return DEGREE_OF_ZERO;
      long w = varn(x);
      if (v < 0 || v == w) return lg(x) - 3;
      // v has higher priority than the main variable w, so it cannot occur deeper and x is
      // constant in v.
      if (v < w) return 0;
      // v can only sit in the coefficients, so their largest degree is taken; zero coefficients
      // return the sentinel and never win.
      long d = DEGREE_OF_ZERO;
      for (long i = 2; i < lg(x); i++) {
        long e = poldegree(comp(x, i), v);
        if (e > d) d = e;
      }
      return d;
    }
    case t_RFRAC:
      // Tested first so that the sentinel does not enter the subtraction below.
      if (gtestzero(comp(x, 1))) return DEGREE_OF_ZERO;
      return poldegree(comp(x, 1), v) - poldegree(comp(x, 2), v);
    default:
      vesk_error(e_TYPE, "degree");
  }
}

long degree(GEN x) { return poldegree(x, -1); }

long iscomplex(GEN x) {
  switch (typ(x)) {
    case t_INT: case t_REAL: case t_FRAC:
      return 0;
    case t_COMPLEX:
      return !gtestzero(comp(x, 2));
    case t_QUAD:
      // Decided by the constant term of the defining polynomial alone: X^2 + 1 is imaginary, X^2 -
      // 2 is real. The components of x play no part.
      return sgn(comp(comp(x, 1), 2)) > 0;
    default:
      vesk_error(e_TYPE, "iscomplex");
  }
}

GEN gpolvar(GEN x) {
  // A p-adic number has no variable; its prime is returned instead.
  if (typ(x) == t_PADIC) return gdup(comp(x, 2));
  long v = gvar(x);
  if (v == NO_VARIABLE) vesk_error(e_TYPE, "gpolvar");
  return pol_x(v);
}

// ---------------------------------------------------------------------------

GEN simplify_i(GEN x) {
  switch (typ(x)) {
    case t_INT: case t_REAL: case t_INTMOD: case t_FRAC: case t_PADIC:
    case t_QFR: case t_QFI: case t_LIST: case t_STR: case t_VECSMALL:
      // Returned without copying, so a simplified object may share parts with its argument.
      return x;
    case t_COMPLEX:
      // Only an exact zero is dropped; an inexact zero imaginary part still carries precision.
      if (gtestexact0(comp(x, 2))) return simplify_i(comp(x, 1));
      return make_complex(simplify_i(comp(x, 1)), simplify_i(comp(x, 2)));
    case t_QUAD: {
      if (gtestexact0(comp(x, 3))) return simplify_i(comp(x, 2));
      GEN z = alloc_typed(4, t_QUAD);
      z[1] = x[1];
      z[2] = (long)simplify_i(comp(x, 2));
      z[3] = (long)simplify_i(comp(x, 3));
      return z;
    }
    case t_POLMOD: {
      GEN z = alloc_typed(3, t_POLMOD);
      z[1] = (long)simplify_i(comp(x, 1));
      z[2] = (long)simplify_i(comp(x, 2));
      return z;
    }
    case t_POL: {
      long l = lg(x);
      if (l == 2) return gen_0;
      // A constant polynomial collapses to its coefficient, repeatedly if that is constant too.
      if (l == 3) return simplify_i(comp(x, 2));
      GEN z = alloc_typed((ulong)l, t_POL);
      z[1] = x[1];
      for (long i = 2; i < l; i++) z[i] = (long)simplify_i(comp(x, i));
      return z;
    }
    case t_SER: {
      long l = lg(x);
      GEN z = alloc_typed((ulong)l, t_SER);
      z[1] = x[1];
      for (long i = 2; i < l; i++) z[i] = (long)simplify_i(comp(x, i));
      return z;
    }
    case t_RFRAC: {
      GEN n = simplify_i(comp(x, 1)), d = simplify_i(comp(x, 2));
      // Once the denominator has collapsed to a scalar, a t_RFRAC would be malformed, so the
      // division is carried out.
      if (typ(d) != t_POL) return gquotient(n, d);
      return make_rfrac(n, d);
    }
    case t_VEC: case t_COL: case t_MAT: {
      return map_components(x, [&](GEN c) { return simplify_i(c); });
    }
    default:
      vesk_error(e_TYPE, "simplify_i");
  }
}

// ---------------------------------------------------------------------------

static GEN vecsmall_perm_inverse(GEN x) {
  long n = lg(x) - 1;
  GEN z = alloc_typed((ulong)n + 1, t_VECSMALL);
  // Gives a defined value to slots that a repeated entry would leave unwritten.
  for (long i = 1; i <= n; i++) z[i] = 0;
  for (long i = 1; i <= n; i++) {
    long k = x[i];
    if (k < 1 || k > n) {
      // The stack grows downwards, so the end of z is where avma stood before the allocation.
      avma = (ulong)(z + n + 1);
      vesk_error(e_MISC, "incorrect permtuation to inverse");
    }
    // For example (2, 3, 1) becomes (3, 1, 2).
    z[k] = i;
  }
  return z;
}

GEN inverse(GEN x) {
  switch (typ(x)) {
    case t_INT:
      if (!sgn(x)) vesk_error(e_DIVZERO);
      // 1 and -1 are their own inverses and stay integers instead of becoming fractions with
      // denominator 1.
      if (lgefint(x) == 3 && (ulong)x[2] == 1) return Z_copy(x);
      {
        GEN z = alloc_typed(3, t_FRAC);
        // The sign goes to the numerator, keeping denominators positive: -3 gives -1/3.
        z[1] = (long)(sgn(x) > 0 ? gen_1 : gen_m1);
        z[2] = (long)Z_abs_copy(x);
        return z;
      }
    case t_REAL:
      return R_sword_div(1, x);
    case t_INTMOD: {
      GEN z = alloc_typed(3, t_INTMOD);
      z[1] = (long)Z_copy(comp(x, 1));
      z[2] = (long)Fp_invert(comp(x, 2), comp(x, 1));
      return z;
    }
    case t_FRAC: {
      GEN a = comp(x, 1), b = comp(x, 2);
      // A numerator of 1 or -1 leaves an integer: -1/5 gives -5.
      if (lgefint(a) == 3 && (ulong)a[2] == 1) return sgn(a) > 0 ? Z_copy(b) : Z_neg_copy(b);
      GEN z = alloc_typed(3, t_FRAC);
      if (sgn(a) > 0) {
        z[1] = (long)Z_copy(b);
        z[2] = (long)Z_copy(a);
      } else {
        z[1] = (long)Z_neg_copy(b);
        z[2] = (long)Z_abs_copy(a);
      }
      return z;
    }
    case t_COMPLEX: {
      ulong av = avma;
      return gc_result(av, gquotient(cx_conj(x), cx_normsq(x)));
    }
    case t_QUAD: {
      ulong av = avma;
      return gc_result(av, gquotient(quad_conj(x), quad_normsq(x)));
    }
    case t_PADIC: {
      if (!sgn(comp(x, 4))) vesk_error(e_DIVZERO);
      ulong av = avma;
      // Only the unit part is inverted, modulo the stored power of p; the relative precision is
      // kept and the valuation changes sign.
      GEN u = Fp_invert(comp(x, 4), comp(x, 3));
      GEN z = alloc_typed(5, t_PADIC);
      z[1] = (long)(((ulong)precp(x) << PRECP_SHIFT) | valp_field(-valp(x)));
      z[2] = (long)Z_copy(comp(x, 2));
      z[3] = (long)Z_copy(comp(x, 3));
      z[4] = (long)u;
      return gc_result(av, z);
    }
    case t_POLMOD: {
      ulong av = avma;
      GEN m = comp(x, 1), r = comp(x, 2), y;
      // Length 5 means a modulus of degree 2, where conjugate over norm replaces the general
      // modular inverse.
      if (lg(m) == 5)
        y = gquotient(quadmod_conj(r, m), quadmod_norm(r, m));
      else
        y = ginvmod(r, m);
      return gc_result(av, make_polmod(y, gdup(m)));
    }
    case t_POL:
      return gquotient(gen_1, x);
    case t_SER:
      return inv_ser(x);
    case t_RFRAC: {
      GEN n = comp(x, 1), d = comp(x, 2);
      if (gtestzero(n)) vesk_error(e_DIVZERO);
      ulong av = avma;
      // A numerator that is a constant polynomial must become a scalar first, or the variable test
      // below would build a fraction with a constant denominator.
      n = simplify_i(n);
      if (typ(n) == t_POL && varn(n) == varn(d)) return gc_result(av, make_rfrac(d, n));
      if (gtestone(n)) return gc_result(av, gdup(d));
      return gc_result(av, RgX_div_scalar(d, n));
    }
    case t_QFI: {
      GEN z = gdup(x);
      // A form (a, b, c) with a = b or a = c is equivalent to (a, -b, c), hence its own inverse,
      // and b keeps its sign.
      if (Z_equal(comp(x, 1), comp(x, 2)) || Z_equal(comp(x, 1), comp(x, 3))) return z;
      z[2] = (long)Z_neg_copy(comp(x, 2));
      return z;
    }
    case t_QFR:
      return qfr_inverse(x);
    case t_MAT:
      if (lg(x) == 1) return alloc_typed(1, t_MAT);
      return matsolve(x, nullptr);
    case t_VECSMALL:
      return vecsmall_perm_inverse(x);
    default:
      vesk_error(e_TYPE, "inverse");
  }
}

// ---------------------------------------------------------------------------
// Newton inverses.

// A series header over the first b coefficients of s (valuation 0 assumed
// by the callers), sharing them.
static GEN ser_head(GEN s, long b) {
  GEN z = alloc_typed((ulong)b + 2, t_SER);
  z[1] = s[1];
  for (long i = 2; i < b + 2; i++) z[i] = i < lg(s) ? s[i] : (long)gen_0;
  return z;
}

// Newton iteration y + y(1 - xy), run at valuation 0 and extending the number of correct
// coefficients along the ladder.
GEN inv_ser(GEN x) {
  if (typ(x) != t_SER) vesk_error(e_TYPE, "inv_ser");
  if (lg(x) == 2 || !sgn(x)) vesk_error(e_DIVZERO);
  ulong av = avma;
  long l = lg(x), n = l - 2, e = valp(x), v = varn(x);
  (void)valp_field(-e);
  // The copy lets the valuation be cleared without touching the caller's series.
  GEN x0 = gdup_shallow(x);
  set_valp(x0, 0);
  GEN ladder = prec_ladder(n);
  // Taken after x0 and ladder are built, so the collection inside the loop leaves both alone.
  ulong av2 = avma;
  GEN y = ser_alloc(l, v, 0);
  y[2] = (long)inverse(comp(x, 2));
  // Filling with zeros makes y a complete object, which ser_head and the collector can read before
  // all terms are known.
  for (long i = 3; i < l; i++) y[i] = (long)gen_0;
  // The ladder is read from its end. y is right to a terms on entry and b on exit, so only terms a
  // to b - 1 are written. For 1 + t with steps 1, 2, 4, y goes from 1 to 1 - t to 1 - t + t^2 -
  // t^3.
  for (long i = lg(ladder) - 2; i >= 1; i--) {
    long a = ladder[i + 1], b = ladder[i];
    GEN xb = ser_head(x0, b), yb = ser_head(y, b);
    GEN u = gtimes(xb, yb);
    GEN w = gtimes(yb, gminus(gen_1, u));
    for (long k = a; k < b; k++) y[2 + k] = (long)ser_coeff(w, k);
    if (avma < (bot + av2) / 2) {
      if (debugmem_level > 1) vesk_warn(e_WARNMEM, "inv_ser");
      y = gerepile_copy(av2, y);
    }
  }
  set_valp(y, -e);
  return gc_result(av, normalize(y));
}

GEN real_inverse_newton(GEN x) {
  if (typ(x) != t_REAL) vesk_error(e_TYPE, "real_inverse_newton");
  if (!sgn(x)) vesk_error(e_DIVZERO);
  ulong av = avma;
  long l = lg(x), n = l - 2;
  GEN x0 = leaf_copy(x);
  // Exponent 0 and positive sign bring the value into [1, 2), so the starting guess needs only the
  // top mantissa word.
  set_expo(x0, 0);
  set_sgn(x0, 1);
  ulong t = (ulong)x0[2];
  GEN y = alloc_real_inline(3);
  ulong q = (ulong)(4611686018427387904.0 / (double)t);  // 2^62 / t
  // Reached only for t = 2^31, where the inverse is exactly 1. Any larger t gives an inverse below
  // 1, stored with exponent -1 and a mantissa whose top bit is set: t = 1.5 * 2^31 gives about
  // 2/3.
  if (q >= 0x80000000UL) {
    y[1] = (long)(sign_field(1) | expo_field(0));
    y[2] = (long)0x80000000UL;
  } else {
    y[1] = (long)(sign_field(1) | expo_field(-1));
    y[2] = (long)(ulong)(9223372036854775808.0 / (double)t);  // 2^63 / t
  }
  for (long k = 1; k < n;) {
    // Each step doubles the correct words and the last is cut to n: for n = 5 the sizes are 2, 4,
    // 5.
    k = 2 * k < n ? 2 * k : n;
    GEN xk = real_from_real(x0, k + 2), yk = real_from_real(y, k + 2);
    GEN d = R_sword_sub(1, R_mul(xk, yk));
    y = gtestzero(d) ? yk : R_add(yk, R_mul(yk, d));
  }
  GEN z = real_from_real(y, l);
  // Undoes the scaling: dividing by 2^expo(x) lowers the exponent, and the sign of x returns.
  set_expo(z, expo(y) - expo(x));
  set_sgn(z, sgn(x));
  return gc_result(av, z);
}

GEN real_ceil(GEN x) {
  ulong av = avma;
  GEN f = floorr(x);
  // A zero floor means 0 <= x < 1, so the answer is a shared constant and the stack can be reset
  // at once.
  if (!sgn(f)) {
    avma = av;
    return sgn(x) > 0 ? gen_1 : gen_0;
  }
  if (gcompare(f, x) == 0) return f;
  return gc_result(av, Z_add_sword(f, 1));
}

// ---------------------------------------------------------------------------

GEN const_to_pol(GEN x, long v) {
  if (gtestexact0(x)) return zero_pol(v);
  GEN z = alloc_typed(3, t_POL);
  // An inexact zero keeps its coefficient, and with it its precision, but the sign field says
  // zero.
  z[1] = (long)((gtestzero(x) ? 0 : sign_field(1)) | varn_field(v));
  z[2] = (long)gdup(x);
  return z;
}

GEN scalar_to_ser(GEN x, long v, long n) {
  if (gtestexact0(x)) return zero_ser(v, 0);
  GEN z = alloc_typed((ulong)n + 2, t_SER);
  z[1] = (long)((gtestzero(x) ? 0 : sign_field(1)) | varn_field(v) | valp_field(0));
  z[2] = (long)gdup(x);
  // n counts the constant term too, so n - 1 zeros follow it.
  for (long i = 3; i < n + 2; i++) z[i] = (long)gen_0;
  return z;
}

// l is a length with codewords and may cut x short. Inexact zeros at the top stay, and the
// coefficients are shared with x.
GEN pol_strip_exactzeros(GEN x, long l) {
  while (l > 2 && gtestexact0(comp(x, l - 1))) l--;
  GEN z = alloc_typed((ulong)l, t_POL);
  z[1] = x[1];
  for (long i = 2; i < l; i++) z[i] = x[i];
  if (l == 2) set_sgn(z, 0);
  return z;
}

long pol_lowvaluation(GEN x, GEN* rest) {
  long l = lg(x);
  if (l == 2) {
    if (rest) *rest = zero_pol(varn(x));
    // The zero polynomial has no lowest term, so it returns the same large value used for
    // unlimited precision.
    return 2147483647L;
  }
  long k = 0;
  while (k + 2 < l && gtestexact0(comp(x, k + 2))) k++;
  // With nothing to shift, rest is x itself, not a copy.
  if (rest) *rest = k ? RgX_xshift(x, -k) : x;
  return k;
}

// Turns a polynomial into a series of total length l, moving low exact zeros into the valuation.
// X^2 + 5X^3 with l = 5 gives coefficients 1, 5, 0 at valuation 2.
GEN greffe(GEN x, long l, long use_stack) {
  if (typ(x) != t_POL) vesk_error(38, "greffe");
  if (l <= 2) vesk_error(e_MISC, "l <= 2 in greffe");
  long lx = lg(x), k = 0;
  while (k + 2 < lx && gtestexact0(comp(x, k + 2))) k++;
  ulong w1 = ((ulong)x[1] & (SIGN_MASK | VARN_MASK)) | valp_field(k);
  GEN z;
  if (use_stack)
    z = alloc_typed((ulong)l, t_SER);
  else {
    // Off the stack, avma resets do not release the block; its coefficients still point into x.
    z = (GEN)vesk_malloc((size_t)l * sizeof(long));
    z[0] = (long)codeword(t_SER, (ulong)l);
  }
  z[1] = (long)w1;
  for (long i = 2; i < l; i++) {
    long j = i + k;
    z[i] = j < lx ? x[j] : (long)gen_0;
  }
  return z;
}

}  // namespace vesk
