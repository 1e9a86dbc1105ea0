// Integer powers of objects: the unit of each type, powers by a machine
// word and by an integer, and half-integer powers of reals.
#include "arith/modular.h"
#include "classgroup/classgroup.h"
#include "generic/generic.h"
#include "kernel/kernel.h"
#include "runtime/runtime.h"
#include "transcendental/transcendental.h"

namespace vesk {

// ---------------------------------------------------------------------------
// The unit of a type.

GEN gpow_unit(GEN x) {
  // The scalar types get the exact integer 1, even for reals and p-adics; the composite types get
  // a one that keeps their modulus, variable or shape.
  switch (typ(x)) {
    case t_INT: case t_REAL: case t_FRAC: case t_COMPLEX: case t_PADIC: case t_QUAD:
      return gen_1;
    case t_INTMOD:
      return make_intmod(gen_1, Z_copy(comp(x, 1)));
    case t_POLMOD: {
      GEN T = comp(x, 1);
      GEN z = alloc_typed(3, t_POLMOD);
      z[1] = (long)gdup(T);
      z[2] = (long)pol_1(varn(T));
      return z;
    }
    case t_POL: case t_SER:
      return pol_1(varn(x));
    case t_RFRAC:
      return pol_1(varn(comp(x, 2)));
    case t_QFI:
      return qfi_unit(x);
    case t_QFR:
      return qfr_unit(x);
    case t_MAT: {
      long l = lg(x);
      // A matrix without columns has no first column to measure, so it is answered before the
      // squareness test.
      if (l == 1) return alloc_typed(1, t_MAT);
      if (lg(comp(x, 1)) != l) vesk_error(31, "gpow");
      GEN z = alloc_typed((ulong)l, t_MAT);
      for (long j = 1; j < l; j++) {
        GEN c = alloc_typed((ulong)l, t_COL);
        for (long i = 1; i < l; i++) c[i] = (long)gen_0;
        // Each diagonal one comes from the entry it replaces, so a matrix of t_INTMOD keeps its
        // moduli on the diagonal; the other entries are plain integer zeros.
        c[j] = (long)gpow_unit(mcoef(x, j, j));
        z[j] = (long)c;
      }
      return z;
    }
    // The unit here is the identity permutation, i sent to i.
    case t_VECSMALL: {
      long l = lg(x);
      GEN z = alloc_typed((ulong)l, t_VECSMALL);
      for (long i = 1; i < l; i++) z[i] = i;
      return z;
    }
    default:
      vesk_error(e_TYPE, "gpow");
  }
}

// ---------------------------------------------------------------------------
// Powers by a machine word.

static GEN generic_sqr(void*, GEN x) { return sqr(x); }
static GEN generic_mul(void*, GEN x, GEN y) { return gtimes(x, y); }

// The negation is done on the unsigned word, so the most negative n gives 2^31 without signed
// overflow.
static inline ulong word_abs(long n) { return n < 0 ? -(ulong)n : (ulong)n; }

// x^m for an unsigned word m (2^31 does not fit the signed word).
static GEN pow_uword(GEN x, ulong m) {
  // The two branches cannot recurse forever: gpow_Z returns to gpow_word only when the top bit of
  // a single limb is clear, which fails for 2^31.
  if (m <= 0x7FFFFFFFUL) return gpow_word(x, (long)m);
  ulong av = avma;
  return gerepile_copy(av, gpow_Z(x, int_from_uword_pos(m)));
}

// The valuation of the word n != 0 at the prime p of one limb (0 for a
// longer p).
static long word_pval(ulong n, GEN p) {
  // A prime of two or more limbs exceeds every nonzero word and so cannot divide it. The loop
  // below would never end for n = 0, which gpow_word has already answered.
  if (lgefint(p) != 3) return 0;
  ulong q = (ulong)p[2];
  long v = 0;
  while (n % q == 0) {
    n /= q;
    v++;
  }
  return v;
}

// A p-adic zero of valuation v: precision field 0, p^r = 1, unit 0.
static GEN padic_zero_of(GEN x, long v) { return zero_padic(comp(x, 2), v); }

// (p^v u)^n for a nonzero unit, the gain e of p-adic precision given.
static GEN padic_pow_unit(GEN x, long vn, long e, bool invert, GEN n_abs_Z, ulong n_abs) {
  GEN p = comp(x, 2), pr = comp(x, 3), u = comp(x, 4);
  long r = precp(x);
  // A unit known modulo p^r has its n-th power known modulo p^(r+e), e being the valuation of n:
  // with p = 5, r = 2, n = 5 the result is known modulo 125. For p = 2 and r = 1 one more digit is
  // gained: n = 2 gives e = 2 and modulus 8.
  if (e > 0 && r == 1 && Z_equal_sword(2, p)) e++;  // odd squares are 1 mod 8
  GEN pe = e ? Z_mul(pr, Z_pow_word(p, (ulong)e)) : Z_copy(pr);
  // The inverse is taken modulo the enlarged p^(r+e), since the power that follows is computed to
  // that precision.
  if (invert) u = Fp_invert(u, pe);
  // A non-null n_abs_Z takes precedence and n_abs is then ignored.
  GEN w = n_abs_Z ? Fp_power(u, n_abs_Z, pe) : Fp_power_ulong(u, n_abs, pe);
  GEN z = alloc_typed(5, t_PADIC);
  z[1] = (long)valp_field(vn);
  set_precp(z, r + e);
  z[2] = (long)gdup(p);
  z[3] = (long)pe;
  z[4] = (long)w;
  return z;
}

static GEN padic_pow_word(GEN x, long n) {
  ulong m = word_abs(n);
  // The product is formed in 64 bits and checked before it is narrowed to a word; this also
  // applies to a p-adic zero, ahead of its division test.
  int64_t vn = (int64_t)valp(x) * n;
  if (vn < -(int64_t)VALP_BIAS || vn >= (int64_t)VALP_BIAS) vesk_error(e_VALPOVF);
  if (!sgn(comp(x, 4))) {
    if (n < 0) vesk_error(e_DIVZERO);
    return padic_zero_of(x, (long)vn);
  }
  ulong av = avma;
  GEN z = padic_pow_unit(x, (long)vn, word_pval(m, comp(x, 2)), n < 0, nullptr, m);
  return gerepile_copy(av, z);
}

// The denominator of a power of a polynomial's coefficient: integers and
// the components of fractions, complex and quadratic numbers.
static GEN coeff_denom(GEN c) {
  switch (typ(c)) {
    case t_FRAC:
      return comp(c, 2);
    case t_COMPLEX:
    case t_QUAD: {
      // The components of a t_QUAD start at index 2, those of a t_COMPLEX at index 1. For 1/2 +
      // i/3 the loop goes from 1 to 2 to 6.
      long f = typ(c) == t_QUAD ? 2 : 1;
      GEN d = gen_1;
      for (long i = f; i < lg(c); i++) {
        GEN e = coeff_denom(comp(c, i));
        if (!Z_equal_sword(1, e)) d = int_lcm(d, e);
      }
      return d;
    }
    case t_RFRAC:
      return comp(c, 2);
    default:
      return gen_1;
  }
}

// (c X^d)^n for the monomial x.
static GEN pow_monome(GEN x, long n) {
  ulong m = word_abs(n);
  long lx = lg(x);
  ulong d = (ulong)(lx - 3);
  uint64_t D64 = (uint64_t)d * m;
  // Clamping keeps both the narrowing and the addition of 3 below from wrapping before the length
  // is tested.
  ulong D = (D64 >= (1UL << 24)) ? (1UL << 24) - 1 : (ulong)D64;
  if (D + 3 > LG_MASK) vesk_error(e_MISC, "degree overflow in pow_monome");
  ulong av = avma;
  GEN c = pow_uword(comp(x, lx - 1), m);
  GEN den = nullptr;
  if (n < 0) {
    // The inverse is written den / (c den X^D) to clear denominators from the coefficient: (2/3
    // X)^-2 has c = 4/9 and den = 9, giving 9 / (4 X^2). The type is tested first because den can
    // be a polynomial when c is a t_RFRAC.
    den = coeff_denom(c);
    if (typ(den) != t_INT || !Z_equal_sword(1, den)) c = gtimes(c, den);
  }
  long l = (long)D + 3;
  GEN z = alloc_typed((ulong)l, t_POL);
  z[1] = x[1];
  for (long i = 2; i < l - 1; i++) z[i] = (long)gen_0;
  z[l - 1] = (long)c;
  if (n < 0) z = make_rfrac(den, z);
  return gerepile_copy(av, z);
}

// Once 0, 1 and -1 are dealt with, |n| is at least 2 in all the branches below.
GEN gpow_word(GEN x, long n) {
  if (n == 0) return gpow_unit(x);
  if (n == 1) return gdup(x);
  if (n == -1) return inverse(x);
  ulong m = word_abs(n);
  switch (typ(x)) {
    case t_INT: {
      long s = sgn(x);
      if (!s) {
        if (n < 0) vesk_error(e_DIVZERO);
        return gen_0;
      }
      // An even exponent removes the sign, so s is from here on the sign of the result.
      if (s < 0 && !(m & 1)) s = 1;
      if (n > 0) return Z_pow_abs(x, m, s);
      // The inverse of 1 or -1 stays an integer; a t_FRAC with denominator 1 must not be built.
      if (Z_abs_equal_word(1, x)) return s > 0 ? gen_1 : gen_m1;
      GEN z = alloc_typed(3, t_FRAC);
      z[1] = (long)(s > 0 ? gen_1 : gen_m1);
      z[2] = (long)Z_pow_abs(x, m, 1);
      return z;
    }
    case t_INTMOD: {
      GEN z = alloc_typed(3, t_INTMOD);
      z[1] = (long)Z_copy(comp(x, 1));
      // The signed n is passed on, so a negative power needs no separate inversion here.
      z[2] = (long)Fp_power_long(comp(x, 2), n, comp(x, 1));
      return z;
    }
    case t_FRAC: {
      GEN a = comp(x, 1), b = comp(x, 2);
      long s = sgn(a);
      if (!s) {
        if (n < 0) vesk_error(e_DIVZERO);
        return gen_0;
      }
      if (s < 0 && !(m & 1)) s = 1;
      // A numerator of 1 or -1 becomes the denominator, so the result is an integer: (1/3)^-2 = 9.
      if (n < 0 && Z_abs_equal_word(1, a)) return Z_pow_abs(b, m, s);
      GEN z = alloc_typed(3, t_FRAC);
      if (n > 0) {
        z[1] = (long)Z_pow_abs(a, m, s);
        z[2] = (long)Z_pow_abs(b, m, 1);
      } else {
        // Inverting swaps the two parts and the sign moves to the new numerator: (-2/3)^-3 =
        // -27/8. Powers of coprime integers stay coprime, so no reduction is needed.
        z[1] = (long)Z_pow_abs(b, m, s);
        z[2] = (long)Z_pow_abs(a, m, 1);
      }
      return z;
    }
    case t_PADIC:
      return padic_pow_word(x, n);
    case t_POL:
      if (is_monomial(x)) return pow_monome(x, n);
      break;
    case t_RFRAC: {
      ulong av = avma;
      GEN z = alloc_typed(3, t_RFRAC);
      // Both parts are raised to |n| separately, and a negative n costs a single inversion at the
      // end.
      z[1] = (long)pow_uword(comp(x, 1), m);
      z[2] = (long)pow_uword(comp(x, 2), m);
      if (n < 0) z = inverse(z);
      return gerepile_copy(av, z);
    }
    default:
      break;
  }
  ulong av = avma;
  GEN y = leftright_pow_sm_u(x, m, nullptr, generic_sqr, generic_mul);
  if (n < 0) y = inverse(y);
  return gerepile_copy(av, y);
}

// A zero exponent gives the integer 1 whatever the type of x, unlike gpow_word, which asks
// gpow_unit.
GEN gpow_int1(GEN x, ulong n) { return n ? gpow_word(x, (long)n) : gen_1; }

// ---------------------------------------------------------------------------
// Powers by an integer.

GEN gpow_Z(GEN x, GEN N) {
  // One limb with its top bit clear means |N| < 2^31. Everything below can therefore count on |N|
  // >= 2^31.
  if (lgefint(N) <= 3 && !((ulong)int_low_word(N) & 0x80000000UL))
    return gpow_word(x, int_to_word(N));
  long sN = sgn(N);
  switch (typ(x)) {
    case t_INT:
      if (!sgn(x)) {
        if (sN < 0) vesk_error(e_DIVZERO);
        return gen_0;
      }
      if (Z_equal_sword(1, x)) return gen_1;
      // The parity of N, read from its least significant limb, decides the sign.
      if (Z_equal_sword(-1, x)) return ((ulong)N[lgefint(N) - 1] & 1) ? gen_m1 : gen_1;
      // For |x| >= 2 such a power is refused as too long, whatever the sign of N.
      vesk_error(e_LGOVF);
    case t_FRAC:
      if (!sgn(comp(x, 1))) {
        if (sN < 0) vesk_error(e_DIVZERO);
        return gen_0;
      }
      vesk_error(e_LGOVF);
    case t_INTMOD: {
      GEN z = alloc_typed(3, t_INTMOD);
      z[1] = (long)Z_copy(comp(x, 1));
      z[2] = (long)Fp_power(comp(x, 2), N, comp(x, 1));
      return z;
    }
    case t_PADIC: {
      // A nonzero valuation is refused before the unit is looked at, so a p-adic zero passes only
      // with valuation 0.
      if (valp(x)) vesk_error(e_LGOVF);
      if (!sgn(comp(x, 4))) {
        if (sN < 0) vesk_error(e_DIVZERO);
        return padic_zero_of(x, 0);
      }
      ulong av = avma;
      GEN rest;
      long e = Z_pvalrem(N, comp(x, 2), &rest);
      // The absolute value is passed as a t_INT, with the sign going into the invert flag; the
      // final 0 is unused.
      GEN z = padic_pow_unit(x, 0, e, sN < 0, Z_abs_copy(N), 0);
      return gerepile_copy(av, z);
    }
    case t_QFR:
      return qfr_powred(x, N);
    default: {
      ulong av = avma;
      GEN y = leftright_pow_sm(x, sN < 0 ? Z_abs_copy(N) : N, nullptr, generic_sqr, generic_mul);
      if (sN < 0) y = inverse(y);
      return gerepile_copy(av, y);
    }
  }
}

// ---------------------------------------------------------------------------
// Half-integer powers.

GEN gpow_half(GEN x, long n) {
  // An even n needs no root, and n / 2 is exact for negative n too: -4 gives x^-2.
  if (!(n & 1)) return gpow_word(x, n / 2);
  ulong av = avma;
  GEN y = gpow_word(x, n);
  // The root is taken last, after the odd power: n = 3 gives the square root of x^3, so that power
  // must be something sqrtr accepts.
  return gerepile_copy(av, sqrtr(y));
}

}  // namespace vesk
