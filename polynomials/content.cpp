// Rational contents and the conversions between rational and integral
// objects, the content of any object, exact division, the gcd of an object
// with zero and the gcd of two Gaussian rationals.
#include "arith/modular.h"
#include "polynomials/polynomials_local.h"

namespace vesk {

using namespace polyi;

// ---------------------------------------------------------------------------
// Rational contents.

GEN Q_denom(GEN x) {
  // A container's denominator is the lcm of its entries' denominators, found recursively: [1/4,
  // 5/6] gives lcm(4, 6) = 12. An empty container gives 1.
  switch (typ(x)) {
    case t_INT: return gen_1;
    case t_FRAC: return comp(x, 2);
    case t_POL: case t_VEC: case t_COL: case t_MAT: {
      long i0 = typ(x) == t_POL ? 2 : 1, l = lg(x);
      ulong av = avma;
      GEN d = gen_1;
      for (long i = i0; i < l; i++) {
        GEN e = Q_denom(comp(x, i));
        // Integer entries answer with the shared object gen_1, so a pointer comparison is enough
        // to skip the lcm for them.
        if (e != gen_1) d = int_lcm(d, e);
        if (((i - i0) & 255) == 255) d = gerepile_int(av, d);
      }
      // When no entry changed d, the stack is reset and gen_1 itself is returned, so the pointer
      // test also works for a caller one level up.
      return d == gen_1 ? (avma = av, gen_1) : gerepile_int(av, d);
    }
    default: vesk_error(e_TYPE, "Q_denom");
  }
}

// The content is the nonnegative gcd of all rational entries, taken recursively: [2/3, 4/9] gives
// 2/9, and dividing by it leaves the coprime integers 3 and 2.
GEN Q_content(GEN x) {
  switch (typ(x)) {
    case t_INT: return Z_abs_copy(x);
    case t_FRAC: {
      GEN n = comp(x, 1);
      if (sgn(n) > 0) return gdup(x);
      return make_frac(Z_abs_copy(n), Z_copy(comp(x, 2)));
    }
    case t_COMPLEX: {
      ulong av = avma;
      return gc_result(av, gcd(Q_content(comp(x, 1)), Q_content(comp(x, 2))));
    }
    // Only the representative counts; the modulus adds nothing to the content.
    case t_POLMOD: return Q_content(comp(x, 2));
    case t_POL: {
      long l = lg(x);
      // The zero polynomial has content 0, whereas an empty vector or matrix has content 1.
      // Q_split_content tests for that 0 before it divides.
      if (l == 2) return gen_0;
      ulong av = avma;
      GEN c = Q_content(comp(x, 2));
      for (long i = 3; i < l; i++) c = gcd(c, Q_content(comp(x, i)));
      return gc_result(av, c);
    }
    case t_VEC: case t_COL: case t_MAT: {
      long l = lg(x);
      if (l == 1) return gen_1;
      ulong av = avma;
      GEN c = Q_content(comp(x, 1));
      for (long i = 2; i < l; i++) {
        c = gcd(c, Q_content(comp(x, i)));
        if ((i & 255) == 0) c = gc_result(av, c);
      }
      return gc_result(av, c);
    }
    default: vesk_error(e_TYPE, "Q_content");
  }
}

// Componentwise application to polynomials, vectors and residues.
template <class F>
static GEN q_map(GEN x, F f, const char* name) {
  // Here f is applied to the representative of a residue and to each coefficient or entry of the
  // other containers. Scalars are refused, so f must deal with them itself; the callers do so and
  // recurse through this function.
  long t = typ(x), l = lg(x);
  switch (t) {
    case t_POLMOD: return make_polmod(f(comp(x, 2)), gdup(comp(x, 1)));
    case t_POL: {
      GEN z = alloc_typed((ulong)l, t_POL);
      // The header word with sign and variable is taken over unchanged and the result is not
      // normalized, so f must not turn the leading coefficient into 0.
      z[1] = x[1];
      for (long i = 2; i < l; i++) z[i] = (long)f(comp(x, i));
      return z;
    }
    case t_VEC: case t_COL: case t_MAT: {
      GEN z = alloc_typed((ulong)l, t);
      for (long i = 1; i < l; i++) z[i] = (long)f(comp(x, i));
      return z;
    }
    default: vesk_error(e_TYPE, name);
  }
}

// Multiplies x by d, which must be a multiple of every denominator in x, because the division
// below is exact.
GEN Q_muli_to_int(GEN x, GEN d) {
  if (typ(d) != t_INT) vesk_error(e_TYPE, "Q_muli_to_int");
  switch (typ(x)) {
    case t_INT: return Z_mul(x, d);
    case t_FRAC: {
      ulong av = avma;
      // Dividing d by the denominator first keeps everything integral: 5/6 times 12 is 5 * (12/6)
      // = 10.
      return gerepile_int(av, Z_mul(comp(x, 1), Z_divexact(d, comp(x, 2))));
    }
    default: return q_map(x, [&](GEN c) { return Q_muli_to_int(c, d); }, "Q_muli_to_int");
  }
}

// Computes x * n / d, a null n standing for 1. The divisor d must divide every numerator and n
// must be a multiple of every denominator. With d = 2 and n = 9, the fraction 2/3 becomes (2/2) *
// (9/3) = 3.
GEN Q_divmuli_to_int(GEN x, GEN d, GEN n) {
  switch (typ(x)) {
    case t_INT: {
      ulong av = avma;
      GEN q = Z_divexact(x, d);
      return n ? gerepile_int(av, Z_mul(q, n)) : q;
    }
    case t_FRAC: {
      ulong av = avma;
      GEN a = Z_divexact(comp(x, 1), d);
      return gerepile_int(av, Z_mul(a, Z_divexact(n ? n : gen_1, comp(x, 2))));
    }
    default:
      return q_map(x, [&](GEN c) { return Q_divmuli_to_int(c, d, n); }, "Q_divmuli_to_int");
  }
}

// Divides x by c, which must be such that the quotient is integral. A fraction a/b turns into
// division by a and multiplication by b, and the division is skipped when a is 1.
GEN Q_div_to_int(GEN x, GEN c) {
  switch (typ(c)) {
    case t_INT: return Q_divmuli_to_int(x, c, nullptr);
    case t_FRAC: {
      GEN a = comp(c, 1), b = comp(c, 2);
      if (Z_equal_sword(1, a)) return Q_muli_to_int(x, b);
      return Q_divmuli_to_int(x, a, b);
    }
    default: vesk_error(e_TYPE, "Q_div_to_int");
  }
}

// Returns x times its denominator. When x is integral already, the result is x itself, not a copy,
// and *pd is null rather than 1, so callers must test the pointer.
GEN Q_kill_denom(GEN x, GEN* pd) {
  GEN d = Q_denom(x);
  GEN z;
  if (Z_equal_sword(1, d)) {
    z = x;
    d = nullptr;
  } else
    z = Q_muli_to_int(x, d);
  if (pd) *pd = d;
  return z;
}

// Splits x into content times primitive part. Callers must tell three outcomes apart in *pc: null
// for content 1, the integer 0 for zero input, otherwise the content. In the first two cases x
// itself is returned.
GEN Q_split_content(GEN x, GEN* pc) {
  ulong av = avma;
  GEN c = Q_content(x);
  long t = typ(c);
  if (t != t_INT && t != t_FRAC) vesk_error(e_TYPE, "Q_div_to_int");
  // This must come before the divisions below, which would otherwise divide by zero.
  if (t == t_INT && !sgn(c)) {
    if (pc) *pc = c;
    return x;
  }
  if (gtestone(c)) {
    avma = av;
    if (pc) *pc = nullptr;
    return x;
  }
  GEN z;
  if (t == t_INT)
    z = Q_divmuli_to_int(x, c, nullptr);
  else if (Z_equal_sword(1, comp(c, 1)))
    z = Q_muli_to_int(x, comp(c, 2));
  else
    z = Q_divmuli_to_int(x, comp(c, 1), comp(c, 2));
  if (pc) *pc = c;
  return z;
}

GEN Q_strip_content(GEN x) { return Q_split_content(x, nullptr); }

// ---------------------------------------------------------------------------
// gcd with zero.

GEN gcd_with_zero(GEN x) {
  switch (typ(x)) {
    case t_INT: return Z_abs_copy(x);
    case t_FRAC: return Q_content(x);
    // A real number counts as a unit whatever its value, so the gcd is 1.
    case t_REAL: return gen_1;
    case t_COMPLEX: {
      long ta = typ(comp(x, 1)), tb = typ(comp(x, 2));
      if (ta == t_REAL || tb == t_REAL) return gen_1;
      if (ta == t_PADIC || tb == t_PADIC || ta == t_INTMOD || tb == t_INTMOD)
        return gcd(comp(x, 1), comp(x, 2));
      // With exact parts and a zero second argument the Euclidean loop does no division steps, and
      // only its normalization by units acts on x.
      return cx_gcd_euclid(x, gen_0);
    }
    case t_PADIC: {
      // Up to a unit a p-adic number is a power of p: valuation 3 gives p^3, valuation -2 gives
      // the inverse of p^2.
      long v = valp(x);
      GEN p = comp(x, 2);
      if (v == 0) return gen_1;
      ulong av = avma;
      GEN z = gpow_int1(p, (ulong)(v > 0 ? v : -v));
      return v > 0 ? z : gc_result(av, inverse(z));
    }
    case t_POLMOD: {
      GEN r = comp(x, 2), T = comp(x, 1);
      // A representative in the modulus's own variable is a true polynomial and yields its
      // content; otherwise it is a constant for the modulus and is handled as a scalar.
      if (typ(r) == t_POL && varn(r) == varn(T)) return content(r);
      if (!ginexact(r)) return gdup(r);
      return gcd_with_zero(r);
    }
    case t_POL: {
      if (!ginexact(x)) return gdup(x);
      ulong av = avma;
      // Counts the vanishing low coefficients, since an inexact polynomial is reduced to its
      // content times the power of the variable dividing it.
      long l = lg(x), v = 0;
      while (v + 2 < l && gtestzero(comp(x, v + 2))) v++;
      // If every coefficient tests as zero there is no lowest term, and the exponent falls back to
      // 0.
      if (v + 2 == l) v = 0;
      GEN c = content(x);
      return gc_result(av, pol_mono(c, v, varn(x)));
    }
    case t_SER: return pol_mono(gen_1, valp(x), varn(x));
    case t_RFRAC: {
      if (!ginexact(x)) return gdup(x);
      ulong av = avma;
      return gc_result(av, gquotient(gcd_with_zero(comp(x, 1)), comp(x, 2)));
    }
    default: return gdup(x);
  }
}

// ---------------------------------------------------------------------------
// Gaussian gcd.

// The nearest integer of a rational, halves rounded up.
static GEN round_q(GEN x) {
  // The quotient is floor((2n + d) / 2d): 7/2 gives floor(16/4) = 4 and -7/2 gives floor(-12/4) =
  // -3.
  if (typ(x) == t_INT) return x;
  ulong av = avma;
  GEN n = comp(x, 1), d = comp(x, 2);
  GEN q = Z_divrem_floor(Z_add(Z_shift(n, 1), d), Z_shift(d, 1), DIV_QUOT);
  return gerepile_int(av, q);
}

static GEN round_cx(GEN x) {
  if (typ(x) != t_COMPLEX) return round_q(x);
  GEN a = round_q(comp(x, 1)), b = round_q(comp(x, 2));
  // A zero imaginary part is dropped, so the result may be a plain integer.
  if (!sgn(b)) return a;
  return make_complex(a, b);
}

static long part_sign(GEN x) { return gsigne(x); }

// Denominators are cleared first, so that Euclid's algorithm runs on Gaussian integers. Rounding
// both parts of the quotient to the nearest integer leaves a remainder of at most half the norm of
// b, which makes the loop end.
GEN cx_gcd_euclid(GEN x, GEN y) {
  ulong av = avma;
  GEN d1 = denom_simple(x), d2 = denom_simple(y);
  GEN a = gtimes(x, d1), b = gtimes(y, d2);
  while (!gtestzero(b)) {
    GEN q = round_cx(gquotient(a, b));
    GEN r = gminus(a, gtimes(q, b));
    a = b;
    b = r;
  }
  if (typ(a) == t_COMPLEX) {
    // Multiplying by units brings the result into the first quadrant: -2+3i is negated to 2-3i,
    // and times i that is 3+2i. The order matters, as the second step relies on a real part that
    // is not negative.
    if (part_sign(comp(a, 1)) < 0) a = negation(a);
    if (part_sign(comp(a, 2)) < 0) a = mulbyI(a);
    if (typ(a) == t_COMPLEX) {
      // A result on an axis becomes a plain number; a purely imaginary one may lose its i because
      // i is a unit.
      if (gtestzero(comp(a, 2)))
        a = comp(a, 1);
      else if (gtestzero(comp(a, 1)))
        a = comp(a, 2);
    }
  } else
    a = gabs_simple(a);
  GEN L = (d1 == gen_1 && d2 == gen_1) ? gen_1 : int_lcm(d1, d2);
  if (L != gen_1 && !Z_equal_sword(1, L)) a = gquotient(a, L);
  return gc_result(av, a);
}

// ---------------------------------------------------------------------------
// Contents of any object.

// The content of the components x[i0..l) (entries that are vectors replaced
// by their own content).
static GEN content_of_components(GEN x, long i0, long l) {
  // There must be at least one component, since the scan starts from the last one, l - 1 (l is
  // exclusive). Integer components take a separate path without generic gcds.
  ulong av = avma;
  bool all_int = true;
  for (long i = i0; i < l; i++)
    if (typ(comp(x, i)) != t_INT) {
      all_int = false;
      break;
    }
  if (all_int) {
    GEN c = Z_abs_copy(comp(x, l - 1));
    for (long i = l - 2; i >= i0; i--) {
      // Once the gcd is 1 no further component can change it.
      if (Z_equal_sword(1, c)) return gerepile_int(av, gen_1);
      c = Z_gcd(c, comp(x, i));
    }
    return gerepile_int(av, c);
  }
  auto component = [&](long i) -> GEN {
    GEN e = comp(x, i);
    return is_vec_type(typ(e)) ? content(e) : e;
  };
  GEN c = component(l - 1);
  // An inexact starting value is reduced first, so a real number enters the loop as 1.
  if (ginexact(c)) c = gcd_with_zero(c);
  for (long i = l - 2; i >= i0; i--) c = gcd(c, component(i));
  // A residue or an inexact value is no usable common divisor, so the content is taken to be 1.
  if (typ(c) == t_INTMOD || ginexact(c)) {
    avma = av;
    return gen_1;
  }
  return gc_result(av, c);
}

static GEN content_finish(ulong av, GEN c) {
  if (is_vec_type(typ(c))) vesk_error(e_TYPE, "content");
  if (typ(c) == t_INT && sgn(c) < 0) c = Z_neg_copy(c);
  // The stack grows downwards, so an address at or above av belongs to an object older than this
  // call, such as a component of x. It must be copied, because the caller still owns it.
  if (on_stack(c) && (ulong)c >= av) {  // nothing allocated: a copy
    avma = av;
    return gdup(c);
  }
  return gc_result(av, c);
}

GEN content(GEN x) {
  long t = typ(x);
  ulong av = avma;
  // Types numbered below t_POL are scalars, whose content is their gcd with zero.
  if (t < t_POL) return gcd_with_zero(x);
  GEN c;
  switch (t) {
    case t_POL: case t_SER:
      if (lg(x) == 2) return gen_0;
      c = content_of_components(x, 2, lg(x));
      break;
    case t_QFR: case t_QFI: c = content_of_components(x, 1, 4); break;
    case t_VEC: case t_COL:
      if (lg(x) == 1) return gen_1;
      c = content_of_components(x, 1, lg(x));
      break;
    case t_RFRAC: {
      GEN n = comp(x, 1), d = comp(x, 2);
      GEN cd = content(d);
      GEN cn;
      // Lower variable numbers have higher priority. A numerator in the denominator's variable or
      // a higher one is a polynomial with a content; otherwise it is a constant there and is its
      // own content unless inexact.
      if (typ(n) == t_POL && varn(n) <= varn(d))
        cn = content(n);
      else if (ginexact(n))
        cn = gcd_with_zero(n);
      else
        cn = gdup(n);
      c = gquotient(cn, cd);
      break;
    }
    case t_MAT: {
      long l = lg(x);
      if (l == 1 || lg(comp(x, 1)) == 1) return gen_1;
      if (l == 2) return content(comp(x, 1));
      long h = lg(comp(x, 1));
      // A single-row matrix is gathered into one vector, so that its entries go through the
      // component scan together.
      if (h == 2) {
        GEN row = mat_row_range(x, 1, 1, l - 1);
        return gc_result(av, content(row));
      }
      // The first column supplies the starting gcd, and the entries of the other columns are
      // folded in one by one.
      c = content(comp(x, 1));
      for (long j = 2; j < l; j++)
        for (long i = 1; i < h; i++) c = gcd(c, mcoef(x, i, j));
      if (typ(c) == t_INTMOD || ginexact(c)) {
        avma = av;
        return gen_1;
      }
      break;
    }
    default: vesk_error(e_TYPE, "content");
  }
  return content_finish(av, c);
}

// ---------------------------------------------------------------------------
// Exact division.

static GEN divexact_fallback(GEN x, GEN y) {
  // Pairs of types without a rule of their own get the ordinary quotient; the warning shows only
  // when debugging is on.
  if (debug_level) vesk_warn(e_WARN, "missing case in gdivexact");
  return gquotient(x, y);
}

// Here y must divide x. Division by the integer 1 returns x itself, not a copy.
GEN gdivexact(GEN x, GEN y) {
  if (typ(y) == t_INT && Z_equal_sword(1, y)) return x;
  switch (typ(x)) {
    case t_INT:
      if (typ(y) == t_INT) return Z_divexact(x, y);
      if (!sgn(x)) return gen_0;
      break;
    case t_INTMOD: case t_POLMOD: {
      ulong av = avma;
      return gc_result(av, gtimes(x, inverse(y)));
    }
    case t_POL: {
      long ty = typ(y);
      if (ty == t_POLMOD || ty == t_INTMOD) {
        ulong av = avma;
        return gc_result(av, gtimes(x, inverse(y)));
      }
      // In the same variable this is polynomial division with the remainder dropped. Other
      // divisors are treated as constants and divide each coefficient in turn.
      if (ty == t_POL && varn(y) == varn(x)) return poldivrem(x, y, DIV_QUOT);
      long l = lg(x);
      GEN z = alloc_typed((ulong)l, t_POL);
      z[1] = x[1];
      for (long i = 2; i < l; i++) z[i] = (long)gdivexact(comp(x, i), y);
      return normpol(z);
    }
    case t_VEC: case t_COL: case t_MAT: {
      return map_components(x, [&](GEN c) { return gdivexact(c, y); });
    }
    default: break;
  }
  return divexact_fallback(x, y);
}

}  // namespace vesk
