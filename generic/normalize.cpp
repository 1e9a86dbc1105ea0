// In-place normalisation of series and polynomials, conversion of exact
// numbers to p-adics and of p-adics to residues, and the p-adic square
// root those conversions need.
#include <cmath>

#include "arith/modular.h"
#include "generic/generic_local.h"
#include "kernel/kernel.h"

namespace vesk {

// Brings series and polynomials to canonical form in the memory they already occupy, then moves
// numbers into and out of p-adic form. Series lose exact zeros at the low end, so their start
// address can move and callers must go on with the returned pointer; polynomials lose zeros at the
// high end and stay where they are. Conversions to p-adics meet in cvtop, which calls the square
// root code for complex and quadratic input, while the residue functions go the other way and
// refuse input with too few digits.
GEN normalize(GEN x) {
  if (typ(x) != t_SER) vesk_error(e_TYPE, "normalize");
  long l = lg(x);
  if (l == 2) {
    set_sgn(x, 0);
    return x;
  }
  long k = 0;
  while (k + 2 < l && gtestexact0(comp(x, k + 2))) k++;
  // If all l - 2 coefficients are exact zeros, only the error term is left, and its exponent is
  // the old valuation plus their number.
  if (k + 2 == l) return zero_ser(varn(x), valp(x) + (l - 2));
  if (k) {
    // The new second word must be computed before y is written: with k = 1, y[0] is the same word
    // as x[1]. For valuation 2 and coefficients 0, 0, 3, 1, k is 2, the valuation becomes 4 and
    // two coefficients remain, so the error term stays at exponent 6.
    ulong w1 = ((ulong)x[1] & ~VALP_MASK) | valp_field(valp(x) + k);
    GEN y = x + k;
    y[0] = (long)codeword(t_SER, (ulong)(l - k));
    y[1] = (long)w1;
    // The k words between the old and the new start still lie on the stack and need a filler so
    // that it remains walkable.
    stack_filler(y, x);
    x = y;
    l -= k;
  }
  long s = 0;
  // Inexact zeros are not stripped above, so the sign is 1 only if some coefficient is really
  // nonzero.
  for (long i = 2; i < l; i++)
    if (!gtestzero(comp(x, i))) {
      s = 1;
      break;
    }
  set_sgn(x, s);
  return x;
}

// n is a length in words including the two code words, not a degree. Components from n upward are
// dropped unread.
GEN normalizepol_upto(GEN x, long n) {
  long l = n;
  while (l > 2 && gtestexact0(comp(x, l - 1))) l--;
  long old = lg(x);
  if (l < old) {
    set_lg(x, (ulong)l);
    stack_filler(x + old, x + l);
  }
  long s = 0;
  for (long i = l - 1; i > 1; i--)
    if (!gtestzero(comp(x, i))) {
      s = 1;
      break;
    }
  set_sgn(x, s);
  return x;
}

GEN normalizepol(GEN x) {
  if (typ(x) != t_POL) vesk_error(e_TYPE, "normalizepol");
  return normalizepol_upto(x, lg(x));
}

// Inexact zeros are dropped from the top as well, so whatever is left ends in a nonzero
// coefficient and the sign follows from the length alone.
GEN normalizepol_inexact(GEN x, long n) {
  long l = n;
  while (l > 2 && gtestzero(comp(x, l - 1))) l--;
  long old = lg(x);
  if (l < old) {
    set_lg(x, (ulong)l);
    stack_filler(x + old, x + l);
  }
  set_sgn(x, l > 2 ? 1 : 0);
  return x;
}

// ---------------------------------------------------------------------------
// p-adic square roots of units and of even powers of p times units.

static GEN Zn_pow(GEN a, GEN e, GEN N) {
  ulong av = avma;
  GEN r = gen_1;
  long n = Z_expo(e);
  // Binary powering from the top bit down. For e = 5, bits 101, r runs through a, a^2 and a^4 * a
  // = a^5.
  for (long i = n; i >= 0; i--) {
    r = Z_mod(Z_sqr(r), N);
    // Limbs are stored with the most significant first, at index 2. Bit 35 of a two-limb exponent
    // is bit 3 of limb 4 - 1 - 1 = 2.
    long limb = lgefint(e) - 1 - (i >> 5);
    if (((ulong)e[limb] >> (i & 31)) & 1) r = Z_mod(Z_mul(r, a), N);
  }
  return gc_result(av, r);
}

[[noreturn]] static void non_residue() { vesk_error(51); }

// A square root of u modulo the odd prime p (Tonelli and Shanks).
static GEN Fp_sqrt_local(GEN u, GEN p) {
  ulong av = avma;
  u = Z_mod(u, p);
  if (!sgn(u)) return gen_0;
  GEN pm1 = Z_sub_sword(p, 1);
  // Euler's criterion: u is a square only if u^((p-1)/2) is 1. Without this test the loop below
  // could fail to end.
  if (!Z_equal_sword(1, Zn_pow(u, Z_shift(pm1, -1), p))) non_residue();
  // Split p - 1 as 2^e * q with q odd.
  GEN q = pm1;
  long e = 0;
  while (!((ulong)q[lgefint(q) - 1] & 1)) {
    q = Z_shift(q, -1);
    e++;
  }
  // a non-residue z
  GEN z = gen_2;
  while (kronecker_int(z, p) != -1) z = Z_add_sword(z, 1);
  GEN c = Zn_pow(z, q, p);
  GEN r = Zn_pow(u, Z_shift(Z_add_sword(q, 1), -1), p);
  GEN t = Zn_pow(u, q, p);
  long m = e;
  // Each turn keeps r^2 = u * t and c of order 2^m, while the order of t falls until t is 1. For u
  // = 10 and p = 13: q = 3, e = 2, c = 8, r = 9, t = 12; then i = 1, b = 8, r = 72 mod 13 = 7 and
  // t = 1. Indeed 49 is 10 modulo 13.
  while (!Z_equal_sword(1, t)) {
    long i = 0;
    GEN t2 = t;
    while (!Z_equal_sword(1, t2)) {
      t2 = Z_mod(Z_sqr(t2), p);
      i++;
    }
    GEN b = c;
    for (long j = 0; j < m - i - 1; j++) b = Z_mod(Z_sqr(b), p);
    r = Z_mod(Z_mul(r, b), p);
    c = Z_mod(Z_sqr(b), p);
    t = Z_mod(Z_mul(t, c), p);
    m = i;
  }
  return gc_result(av, r);
}

// Square root of the p-adic x (valuation even, unit a square).
static GEN padic_sqrt_local(GEN x) {
  ulong av = avma;
  GEN p = comp(x, 2), u = comp(x, 4);
  long v = valp(x), r = precp(x);
  // Zero is handled before the parity test, so an odd valuation is accepted for it.
  if (!sgn(u)) return gc_result(av, zero_padic(p, v >> 1));
  if (v & 1) non_residue();
  bool two = lgefint(p) == 3 && (ulong)p[2] == 2;
  GEN root, pk;
  long prec = r;
  if (!two) {
    root = Fp_sqrt_local(u, p);
    // Newton: root <- root - (root^2 - u) / (2 root), doubling the digits
    long k = 1;
    GEN pw = p;
    while (k < r) {
      // The digit count doubles but is capped at r: for r = 5, k goes 1, 2, 4, 5.
      k = 2 * k < r ? 2 * k : r;
      pw = Z_pow_word(p, (ulong)k);
      GEN f = Z_sub(Z_sqr(root), u);
      // 2 * root is invertible because p is odd and root is a unit.
      GEN inv = Fp_invert(Z_shift(root, 1), pw);
      root = Z_mod(Z_sub(root, Z_mul(f, inv)), pw);
    }
    pk = Z_pow_word(p, (ulong)r);
    root = Z_mod(root, pk);
  } else {
    // units that are squares are 1 mod 8; the root is known to r - 1 bits
    if (r >= 3 ? (int_low_word(u) & 7) != 1 : (r == 2 && (int_low_word(u) & 3) != 1))
      non_residue();
    root = gen_1;
    // At step k the square is right modulo 2^k. Adding 2^(k-1) to the odd root flips bit k of the
    // square and leaves lower bits alone. For u = 17 and r = 6, k = 4 finds 1 against 17 modulo
    // 32, so the root becomes 9, and 81 is 17 modulo 64.
    for (long k = 3; k < r; k++) {
      GEN m = Z_pow2(k + 1);
      if (!Z_equal(Z_mod(Z_sqr(root), m), Z_mod(u, m))) root = Z_add(root, Z_pow2(k - 1));
    }
    // One digit is lost: root and root + 2^(r-1) have the same square modulo 2^r.
    prec = r > 1 ? r - 1 : 1;
    pk = Z_pow2(prec);
    root = Z_mod(root, pk);
  }
  GEN z = alloc_typed(5, t_PADIC);
  z[1] = (long)(((ulong)prec << PRECP_SHIFT) | valp_field(v >> 1));
  z[2] = (long)Z_copy(p);
  z[3] = (long)pk;
  z[4] = (long)root;
  return gc_result(av, z);
}

// ---------------------------------------------------------------------------
// Conversion to p-adics.

static GEN padic_new(long v, long d, GEN p, GEN pd, GEN u) {
  GEN z = alloc_typed(5, t_PADIC);
  z[1] = (long)(((ulong)(d > 0 ? d : 0) << PRECP_SHIFT) | valp_field(v));
  z[2] = (long)p;
  z[3] = (long)pd;
  z[4] = (long)u;
  return z;
}

// The zero p-adic of valuation v sharing p (share) or copying it.
static GEN padic_zero_share(GEN p, long v, bool share) {
  return padic_new(v, 0, share ? p : Z_copy(p), gen_1, gen_0);
}

// An integer or a fraction with d digits.  pd (when given) is p^d, shared.
static GEN rational_to_padic(GEN x, GEN p, long d, GEN pd, bool share) {
  ulong av = avma;
  GEN n = typ(x) == t_FRAC ? comp(x, 1) : x;
  if (!sgn(n)) return padic_zero_share(p, d, share);
  GEN u, w = gen_1;
  long v = Z_pval_rem(n, p, &u);
  if (typ(x) == t_FRAC) {
    long vd = Z_pval_rem(comp(x, 2), p, &w);
    // A fraction in lowest terms has p in at most one of its two parts, so one of the valuations
    // is zero. For p = 5, 3/50 gets valuation -2.
    v = v ? v : -vd;
  }
  if (d <= 0) {
    avma = av;
    return padic_zero_share(p, v, share);
  }
  GEN P = pd ? pd : Z_pow_word(p, (ulong)d);
  GEN unit = Z_mod(u, P);
  // For 50/3 with p = 5 and d = 2, u is 2, w is 3 and P is 25; the inverse of 3 is 17, so the unit
  // is 34 mod 25 = 9.
  if (!Z_equal_sword(1, w)) unit = Z_mod(Z_mul(unit, Fp_invert(w, P)), P);
  GEN z = padic_new(v, d, share ? p : Z_copy(p), pd ? pd : Z_copy(P), unit);
  return gc_result(av, z);
}

// The p-adic x with precision d: a nonzero one keeps its valuation and gets
// d digits; a zero one becomes the zero of valuation d plus its stored
// precision field.
static GEN padic_set_prec(GEN x, long d) {
  if (d < 1) vesk_error(e_MISC, "precision<=0 in gprec");
  ulong av = avma;
  GEN p = comp(x, 2);
  if (!sgn(comp(x, 4))) return gc_result(av, padic_zero_share(p, d + precp(x), false));
  GEN pd = Z_pow_word(p, (ulong)d);
  return gc_result(av, padic_new(valp(x), d, Z_copy(p), pd, Z_mod(comp(x, 4), pd)));
}

GEN cvtop(GEN x, GEN p, long d) {
  if (typ(p) != t_INT) vesk_error(e_MISC, "not an integer modulus in cvtop");
  // no valuation exists at 0 or a unit: refused as the valuations refuse it
  if (lgefint(p) == 2 || (lgefint(p) == 3 && (ulong)p[2] == 1))
    vesk_error(e_MISC, "forbidden divisor %Z in ggval", p);
  switch (typ(x)) {
    case t_INT: case t_FRAC:
      return rational_to_padic(x, p, d, nullptr, false);
    case t_INTMOD: {
      if (!sgn(comp(x, 2))) return padic_zero_share(p, d, false);
      long v = Z_pval_rem(comp(x, 1), p, nullptr);
      // A residue is known only up to the power of p in its modulus: 7 modulo 50 with p = 5
      // carries at most 2 digits, whatever d asks for.
      return cvtop(comp(x, 2), p, d < v ? d : v);
    }
    case t_COMPLEX: {
      GEN a = comp(x, 1), b = comp(x, 2);
      if (gtestexact0(b)) return cvtop(a, p, d);
      ulong av = avma;
      long w = ggval(b, p);
      // b has valuation w, so d - w digits of i make the product known up to p^d. When d - w is
      // positive, p = 5 has such a root, while p = 7 ends in error 51.
      GEN i = padic_sqrt_local(cvtop(gen_m1, p, d - w));
      return gc_result(av, gplus(cvtop(a, p, d), gtimes(b, i)));
    }
    case t_PADIC:
      return padic_set_prec(x, d);
    case t_QUAD: {
      GEN P = comp(x, 1), a = comp(x, 2), b = comp(x, 3);
      if (gtestzero(b)) return cvtop(a, p, d);
      ulong av = avma;
      GEN gamma = comp(P, 2), beta = comp(P, 3);
      GEN D = Z_sub(Z_sqr(beta), Z_shift(gamma, 2));
      bool two = lgefint(p) == 3 && (ulong)p[2] == 2;
      // At 2 the square root loses a digit and the halving lowers the valuation by one, so two
      // extra digits are requested.
      GEN s = padic_sqrt_local(cvtop(D, p, two ? d + 2 : d));
      GEN w = gmul2n(gminus(s, beta), -1);
      return gc_result(av, gplus(cvtop(a, p, d), gtimes(b, w)));
    }
    default:
      vesk_error(e_TYPE, "cvtop");
  }
}

GEN cvtop2(GEN x, GEN y) {
  GEN p = comp(y, 2);
  long d = sgn(comp(y, 4)) ? precp(y) : 0;
  switch (typ(x)) {
    case t_INT: case t_FRAC:
      return rational_to_padic(x, p, d, d ? comp(y, 3) : nullptr, true);
    case t_INTMOD: {
      if (!sgn(comp(x, 2))) return padic_zero_share(p, d, true);
      long v = Z_pval_rem(comp(x, 1), p, nullptr);
      // The modulus of y has too many digits here, so a null pd makes the smaller power be
      // computed.
      if (v < d) return rational_to_padic(comp(x, 2), p, v, nullptr, true);
      return rational_to_padic(comp(x, 2), p, d, d ? comp(y, 3) : nullptr, true);
    }
    case t_COMPLEX: case t_QUAD:
      return cvtop(x, p, d);
    default:
      vesk_error(e_TYPE, "cvtop2");
  }
}

GEN gcvtop(GEN x, GEN p, long d) {
  long t = typ(x);
  // This relies on the numeric order of the type tags, scalar types up to t_QUAD coming first.
  if (t <= t_QUAD) return cvtop(x, p, d);
  switch (t) {
    case t_POLMOD: case t_POL: case t_SER: case t_RFRAC: case t_VEC: case t_COL: case t_MAT: {
      long l = lg(x), fc = first_comp(t);
      GEN z = alloc_typed((ulong)l, t);
      for (long i = 1; i < fc; i++) z[i] = x[i];
      for (long i = fc; i < l; i++) z[i] = (long)gcvtop(comp(x, i), p, d);
      return z;
    }
    default:
      vesk_error(e_TYPE, "gcvtop");
  }
}

// ---------------------------------------------------------------------------

GEN padic_to_residue(GEN y, GEN N) {
  if (!sgn(N)) vesk_error(e_DIVZERO);
  ulong av = avma;
  GEN p = comp(y, 2), c;
  long e = Z_pval_rem(N, p, &c);
  long v = valp(y);
  auto refuse = [&]() {
    avma = av;
    vesk_error(e_OP, "", y, make_intmod(gen_1, N));
  };
  // N must be a power of p up to sign, and a negative valuation has no residue.
  if (!Z_abs_equal_word(1, c) || v < 0) refuse();
  if (v >= e) {
    avma = av;
    return gen_0;
  }
  // The known digits must reach p^e. With p = 5, N = 125, valuation 1 and unit 7 to 2 digits, 1 +
  // 2 >= 3 holds and the result is 35.
  if (!sgn(comp(y, 4)) || v + precp(y) < e) refuse();
  GEN Na = Z_abs_copy(N);
  GEN r = Z_mod(Z_mul(Z_pow_word(p, (ulong)v), comp(y, 4)), Na);
  return gc_result(av, r);
}

ulong padic_to_residue_word(GEN y, ulong n) {
  if (!n) vesk_error(e_DIVZERO);
  GEN p = comp(y, 2);
  long v = valp(y), e = 0;
  ulong c = n;
  // A longer p cannot divide the word n, so e stays 0 and c stays n.
  if (lgefint(p) == 3) {
    e = word_pvalrem(n, (ulong)p[2], &c);
  }
  auto refuse = [&]() { vesk_error(e_OP, "", y, make_intmod(gen_1, int_from_uword(n))); };
  if (c != 1 || v < 0) refuse();
  if (v >= e) return 0;
  if (!sgn(comp(y, 4)) || v + precp(y) < e) refuse();
  // Only 0 <= v < e gets here, so p did divide n and fits in one word.
  ulong P = (ulong)p[2], r = Z_mod_word(comp(y, 4), n);
  for (long i = 0; i < v; i++) r = W_mulmod(r, P % n, n);
  return r;
}

// ---------------------------------------------------------------------------
// Decimal size: about the number of decimal digits of the largest part,
// minus one, from the binary exponent.

long sizedigit(GEN x) {
  if (gtestzero(x)) return 0;
  long e = gexpo(x);
  // The factor is the decimal logarithm of 2. For 1000, e is 9, and 3.01 + 0.5 floors to 3, giving
  // 4.
  return (long)std::floor((double)(e + 1) * 0.3010299956639812 + 0.5) + 1;
}

}  // namespace vesk
