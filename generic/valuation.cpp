// Valuations of objects of every type at an integer, a polynomial or a
// series.
#include "generic/generic_local.h"
#include "polynomials/polynomials.h"

namespace vesk {

// The valuation reported for an exact zero. As the largest signed 32-bit value it is also neutral
// in the minima taken below.
static constexpr long VAL_INFINITE = 2147483647L;

[[noreturn]] static void bad_divisor(GEN p) { vesk_error(e_MISC, "forbidden divisor %Z in ggval", p); }
[[noreturn]] static void conflicting() { vesk_error(e_MISC, "forbidden or conflicting type in gval"); }

static long min_val(long a, long b) { return a < b ? a : b; }

// The minimum over the coefficients from word 2 on, from the first that is
// not an exact zero.
static long coeffs_min_val(GEN x, GEN p) {
  long l = lg(x), i = 2, m = VAL_INFINITE;
  while (i < l && gtestexact0(comp(x, i))) i++;
  for (; i < l; i++) m = min_val(m, ggval(comp(x, i), p));
  return m;
}

// ---------------------------------------------------------------------------
// Integers.

static bool one_limb(GEN x) { return lgefint(x) == 3; }

// 1 divides everything without changing it, so the counting loops would not end.
[[noreturn]] static void unit_base(const char* where) {
  vesk_error(e_MISC, "p = 1 in %s", where);
}

// The valuation of q at P (> 1) with the cofactor: after one factor, the
// rest is counted at P^2, so that v factors take O(log v) divisions.
static long pval_doubling(GEN q, GEN P, GEN* cofactor) {
  GEN r;
  GEN q1 = Z_divrem(q, P, &r);
  // The comparison is by pointer: Z_divrem is relied on to hand back gen_0 itself for a zero
  // remainder.
  if (r != gen_0) {
    *cofactor = q;
    return 0;
  }
  long v = 0;
  GEN c = q1;
  // P^2 has length at least 2 lgefint(P) - 3, so a shorter q1 cannot contain it and the recursion
  // is skipped. The count at P^2 is doubled to count factors P.
  if (lgefint(q1) >= 2 * lgefint(P) - 3) v = 2 * pval_doubling(q1, Z_sqr(P), &c);
  // One factor P may be left after the squares are removed. For q = 162 and P = 3, the first
  // division leaves 54, the count at 9 gives 1 and leaves 6, and this step leaves 2, so v = 1 + 2
  // + 1 = 4.
  GEN c1 = Z_divrem(c, P, &r);
  if (r == gen_0) {
    *cofactor = c1;
    return v + 2;
  }
  *cofactor = c;
  return v + 1;
}

// Valuation of the nonzero one-limb magnitude u at the word p >= 3, the
// cofactor into *c.
static long uword_pval(ulong u, ulong p, ulong* c) {
  long v = 0;
  for (;;) {
    // The product check replaces a remainder. u must be nonzero, as 0 passes the check forever.
    // For u = 18 and p = 3 the loop leaves c = 2 and v = 2.
    ulong q = u / p;
    if (q * p != u) break;
    u = q;
    v++;
  }
  *c = u;
  return v;
}

// The core of the word-base valuations: |x| at p, cofactor (with x's sign)
// into *cofactor when it is given.
static long Z_lvalrem_core(GEN x, ulong p, GEN* cofactor) {
  // Zero has no finite valuation. These word-base routines signal it by -1, unlike ggval, which
  // returns VAL_INFINITE.
  if (!sgn(x)) {
    if (cofactor) *cofactor = gen_0;
    return -1;
  }
  if (p == 0) vesk_error(e_DIVZERO);
  if (p == 1) unit_base("Z_lvalrem");
  long s = sgn(x);
  if (p == 2) {
    // The lowest limb is the last word, so zero limbs are counted from the end at 32 bits apiece.
    // A nonzero x stops the loop before its header words.
    long l = lgefint(x), v = 0, i = l - 1;
    while (!x[i]) {
      v += 32;
      i--;
    }
    v += W_ctz((ulong)x[i]);
    if (cofactor) {
      *cofactor = Z_shift(x, -v);
    }
    return v;
  }
  if (one_limb(x)) {
    ulong c;
    long v = uword_pval((ulong)x[2], p, &c);
    if (cofactor) *cofactor = s > 0 ? int_from_uword(c) : int_from_uword_neg(c);
    return v;
  }
  ulong av = avma;
  GEN q = x;
  long v = 0;
  // Up to 32 factors are removed by cheap one-word divisions, and a larger power is left to the
  // doubling method.
  for (; v < 32; v++) {
    ulong r;
    GEN q1 = Z_divrem_uword(q, p, &r);
    if (r) break;
    q = q1;
  }
  if (v == 32) {
    GEN c;
    v += pval_doubling(q, int_from_uword(p), &c);
    q = c;
  }
  if (!cofactor) {
    avma = av;
    return v;
  }
  // q is still x itself here, so setting its sign or collecting it would act on the caller's
  // object.
  if (v == 0) {
    avma = av;
    *cofactor = Z_copy(x);
    return 0;
  }
  // the quotients of |x| are fresh positive integers
  if (s < 0) set_sgn(q, -1);
  *cofactor = gc_result(av, q);
  return v;
}

long Z_lvalrem(GEN x, ulong p) { return Z_lvalrem_core(x, p, nullptr); }

long Z_lvalrem_raw(GEN x, ulong p, GEN* cofactor) { return Z_lvalrem_core(x, p, cofactor); }

// Repeated division by |p| (several limbs), with or without the cofactor.
static long Z_pval_long(GEN x, GEN p, GEN* cofactor) {
  ulong av = avma;
  // The absolute value of p is used because its sign does not affect divisibility.
  GEN q = Z_abs_copy(p);
  GEN c;
  long v = Z_pval_rem(x, q, &c);
  if (cofactor)
    *cofactor = gc_result(av, c);
  else
    avma = av;
  return v;
}

long Z_valuation(GEN x, GEN p) {
  if (one_limb(p)) return Z_lvalrem(x, (ulong)p[2]);
  // p has several limbs, so it exceeds any one-limb x and cannot divide it. A zero x gets 0 here,
  // whereas a one-limb p gives -1 for it.
  if (lgefint(x) <= 3) return 0;
  return Z_pval_long(x, p, nullptr);
}

long Z_intvalrem(GEN x, GEN p, GEN* cofactor) {
  // Mirrors Z_valuation, except that the cofactor must be set on every path, as a copy of x when
  // nothing divides.
  if (one_limb(p)) return Z_lvalrem_raw(x, (ulong)p[2], cofactor);
  if (lgefint(x) <= 3) {
    *cofactor = Z_copy(x);
    return 0;
  }
  return Z_pval_long(x, p, cofactor);
}

// A step of trial division that replaces x in place by its cofactor and tells through *stop
// whether it can end. A zero x sets *stop and returns -1.
long Z_smallpval(GEN x, ulong p, long* stop) {
  ulong av = avma;
  GEN c;
  long v = Z_lvalrem_core(x, p, &c);
  if (v < 0) {
    *stop = 1;
    return v;
  }
  ulong r;
  // When p >= q, the cofactor c is below p(p + 1). If all smaller primes were already removed, c
  // is then 1 or a prime: for p = 5 and c = 29, q = 5 and the search stops.
  GEN q = Z_divrem_uword(c, p, &r);
  *stop = Z_abs_cmp_word(p, q) >= 0;
  if (v) {
    if (lg(x) < lgefint(c)) vesk_error(e_ITOI);
    // Word 0 is left alone, so x keeps its allocated length while sign, effective length and limbs
    // are replaced. This must precede the reset of avma, since c lies in the space released there.
    for (long i = 1; i < lgefint(c); i++) x[i] = c[i];
  }
  avma = av;
  return v;
}

long word_pvalrem(ulong s, ulong b, ulong* cofactor) {
  if (!s) {
    if (cofactor) *cofactor = 0;
    return -1;
  }
  if (b == 0) vesk_error(e_DIVZERO);
  if (b == 1) unit_base("word_pval");
  if (b == 2) {
    long v = W_ctz(s);
    if (cofactor) *cofactor = s >> v;
    return v;
  }
  ulong c;
  long v = uword_pval(s, b, &c);
  if (cofactor) *cofactor = c;
  return v;
}

long word_pval(ulong s, ulong b) { return word_pvalrem(s, b, nullptr); }

long small_intpval(long s, GEN p) {
  // A p of several limbs is larger than the magnitude of any word.
  if (!one_limb(p)) return 0;
  // The negation is done on the unsigned value so that the most negative word gets its true
  // magnitude.
  ulong u = s < 0 ? -(ulong)s : (ulong)s;
  return word_pval(u, (ulong)p[2]);
}

long word_intpvalrem(long s, GEN p, long* cofactor) {
  if (!one_limb(p)) {
    *cofactor = s;
    return 0;
  }
  ulong u = s < 0 ? -(ulong)s : (ulong)s, c;
  // The count works on the magnitude, and the sign of s is put back on the cofactor.
  long v = word_pvalrem(u, (ulong)p[2], &c);
  *cofactor = s < 0 ? -(long)c : (long)c;
  return v;
}

// ---------------------------------------------------------------------------
// Low valuations of polynomials.

static long pol_lowval_by(GEN x, GEN* rest, bool (*is_zero)(GEN)) {
  // The predicate decides which low coefficients count as zero. The two wrappers below pass a sign
  // test for integer coefficients and a test that also accepts inexact zeros.
  long l = lg(x);
  if (l == 2) {
    if (rest) *rest = zero_pol(varn(x));
    return VAL_INFINITE;
  }
  long k = 0;
  while (k + 2 < l && is_zero(comp(x, k + 2))) k++;
  // With k = 0 the rest is x itself and not a copy, so a caller must not modify it as if it were
  // new.
  if (rest) *rest = k ? RgX_xshift(x, -k) : x;
  return k;
}

long ZX_lowvaluation(GEN x, GEN* rest) {
  return pol_lowval_by(x, rest, [](GEN c) { return sgn(c) == 0; });
}

long pol_lowvaluation_inexact(GEN x, GEN* rest) {
  return pol_lowval_by(x, rest, [](GEN c) { return gtestzero(c) != 0; });
}

// ---------------------------------------------------------------------------

// The valuation of the nonzero t_INT x at the t_INT p (not 0 or +-1).
static long Z_val_abs(GEN x, GEN p) {
  if (one_limb(p)) return Z_lvalrem(x, (ulong)p[2]);
  if (one_limb(x)) return 0;
  return Z_pval_long(x, p, nullptr);
}

// The valuation of a residue r modulo m at the p that divides(a, &quotient)
// tests: how often p divides both (0 when it divides m alone); -1 when p
// does not divide m, where no valuation exists.  The stack is restored.
template <class Divides>
static long residue_val(GEN m, GEN r, Divides divides) {
  ulong av = avma;
  GEN qm, qr;
  long v = -1;
  if (divides(m, &qm)) {
    // m and r are divided in step. For r = 12 modulo 8 at 2 the pairs are (4, 6) and (2, 3), so v
    // = 2.
    for (v = 0; divides(r, &qr); v++) {
      m = qm;
      r = qr;
      // Once p no longer divides m, the residue says nothing about higher powers. The count ends
      // at the valuation of m: r = 16 modulo 8 gives 3, not 4.
      if (!divides(m, &qm)) {
        v++;
        break;
      }
    }
  }
  avma = av;
  return v;
}

long ggval(GEN x, GEN p) {
  if (gtestexact0(x)) return VAL_INFINITE;
  long tx = typ(x), tp = typ(p);
  // Scalars are units at a polynomial, hence 0.
  if (tx <= t_QUAD && tp == t_POL) return 0;
  // 0 and the units 1 and -1 are refused, as the word test looks at the magnitude alone.
  if (tp == t_INT && (lgefint(p) == 2 || (lgefint(p) == 3 && (ulong)p[2] == 1)))
    bad_divisor(p);
  switch (tx) {
    case t_INT:
      if (tp == t_INT) return Z_val_abs(x, p);
      break;
    case t_INTMOD:
      if (tp == t_INT) {
        ulong av = avma;
        GEN q = Z_abs_copy(p);
        long v = residue_val(comp(x, 1), comp(x, 2), [q](GEN a, GEN* quo) {
          GEN rem, z = Z_divrem(a, q, &rem);
          if (rem != gen_0) return false;
          *quo = z;
          return true;
        });
        avma = av;
        // A result of -1 means that p does not divide the modulus, and the case then ends in the
        // type error.
        if (v >= 0) return v;
      }
      break;
    case t_FRAC:
      // For a fraction in lowest terms at most one of the two parts is nonzero: 2/9 at 3 gives 0 -
      // 2 = -2.
      if (tp == t_INT) return Z_val_abs(comp(x, 1), p) - Z_val_abs(comp(x, 2), p);
      break;
    case t_PADIC:
      if (gtestequal(p, comp(x, 2))) return valp(x);
      break;
    case t_POLMOD: {
      GEN m = comp(x, 1), r = comp(x, 2);
      if (tp == t_INT) return ggval(r, p);
      if (tp == t_POL) {
        if (varn(p) != varn(m)) return 0;
        long v = residue_val(m, r, [p](GEN a, GEN* quo) { return poldivides(a, p, quo) != 0; });
        if (v >= 0) return v;
      }
      break;
    }
    case t_POL:
      if (tp == t_POL) {
        if (lg(p) <= 3) bad_divisor(p);
        long vx = varn(x), vp = varn(p);
        if (vx == vp) {
          // For a monomial of degree k it suffices to count the low exact zeros: X^5 at X^2 gives
          // 5 / 2 = 2, with no division of polynomials.
          if (is_monomial(p)) {
            long k = lg(p) - 3, w = 0;
            while (w + 2 < lg(x) && gtestexact0(comp(x, w + 2))) w++;
            return w / k;
          }
          ulong av = avma, lim = gc_limit(av);
          long v = 0;
          GEN q;
          while (poldivides(x, p, &q)) {
            v++;
            x = q;
            // The successive quotients pile up on the stack, and x is the one that is still
            // needed.
            if (avma < lim) {
              if (debugmem_level > 1) vesk_warn(e_WARNMEM, "ggval");
              x = gerepile_copy(av, x);
            }
          }
          avma = av;
          return v;
        }
        // p has the variable of higher priority, so x is a constant for it. In the opposite case p
        // is a constant for x and the smallest valuation among the coefficients counts.
        if (vx > vp) return 0;
        return coeffs_min_val(x, p);
      }
      if (tp == t_INT) return coeffs_min_val(x, p);
      break;
    case t_SER:
      if (tp == t_INT || tp == t_POL || tp == t_SER) {
        // An integer is given NO_VARIABLE so that it takes the same comparisons as a real variable
        // and ends at the coefficients.
        long vx = varn(x), vp = tp == t_INT ? NO_VARIABLE : varn(p);
        if (vx == vp) {
          long k = 0;
          if (lg(p) == 2)
            k = VAL_INFINITE;
          else
            while (k + 2 < lg(p) && gtestexact0(comp(p, k + 2))) k++;
          // A p with a nonzero constant term is a unit among the power series and has no valuation
          // to offer. Otherwise k is its order, and valp(x) = 5 at X^2 gives 2.
          if (k == 0) bad_divisor(p);
          return valp(x) / k;
        }
        if (vx > vp) return 0;
        return coeffs_min_val(x, p);
      }
      break;
    case t_RFRAC:
      return ggval(comp(x, 1), p) - ggval(comp(x, 2), p);
    case t_COMPLEX: case t_QUAD: case t_VEC: case t_COL: case t_MAT: {
      long m = VAL_INFINITE;
      // The minimum is the highest power of p common to all components. An empty vector or matrix
      // keeps VAL_INFINITE.
      for (long i = 1; i < lg(x); i++) m = min_val(m, ggval(comp(x, i), p));
      return m;
    }
    default:
      break;
  }
  conflicting();
}

}  // namespace vesk
