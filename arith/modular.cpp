// Residues: words modulo a word, integers modulo an integer, least common
// multiples, Chinese remainders, the Kronecker and Hilbert symbols, and the
// drivers that vectorise integer functions.
#include "arith/modular.h"

#include <utility>

#include "generic/generic.h"
#include "kernel/kernel.h"
#include "polynomials/polynomials.h"
#include "runtime/runtime.h"

namespace vesk {

// ---------------------------------------------------------------------------
// Drivers.

// f of every integer leaf of x, through vectors and matrices; a leaf that
// is not a t_INT raises error 33 when check is set.
template <class F>
static GEN map_int_leaves(GEN x, bool check, F f) {
  // Containers are tested first, so check and f concern leaves alone. With check false, a leaf of
  // another type goes to f unchanged, and f has to cope with it.
  if (is_vec_type(typ(x))) return map_components(x, [&](GEN c) { return map_int_leaves(c, check, f); });
  if (check && typ(x) != t_INT) vesk_error(33);
  return f(x);
}

GEN arith_apply(arith_fn1 f, GEN x, long check) { return map_int_leaves(x, check, f); }

GEN arith_map_long(arith_long_fn1 f, GEN x, long check) {
  return map_int_leaves(x, check, [&](GEN a) { return int_from_word(f(a)); });
}

// y is handed whole to f at each leaf of x and is never taken apart here; arith_map2_long is the
// driver that also recurses through y.
GEN arith_map_bool(arith_long_fn2 f, GEN x, GEN y) {
  return map_int_leaves(x, true, [&](GEN a) { return int_from_word(f(a, y)); });
}

GEN arith_map_gen(arith_fn2 f, GEN x, GEN y) {
  return map_int_leaves(x, true, [&](GEN a) { return f(a, y); });
}

// Both arguments mapped: first through x, then, for each integer of x,
// through y.
GEN arith_map2_long(arith_long_fn2 f, GEN x, GEN y) {
  // The result has the shape of x with the shape of y repeated at each leaf: x of length 2 and y
  // of length 3 give two vectors of three values.
  return map_int_leaves(x, true, [&](GEN a) {
    return map_int_leaves(y, true, [&](GEN b) { return int_from_word(f(a, b)); });
  });
}

GEN assoc_fold(arith_fn2 f, GEN x, GEN y) {
  if (y) return f(x, y);
  long t = typ(x);
  if (t != t_VEC && t != t_COL) vesk_error(e_TYPE, "association");
  ulong av = avma;
  return gerepile_copy(av, vec_prod_tree(x, f));
}

// ---------------------------------------------------------------------------
// Inverses.

GEN Fp_invert(GEN a, GEN N) {
  GEN r;
  // When no inverse exists, invmod has left the gcd in r instead, so the error carries Mod(gcd, N)
  // and shows a divisor of N.
  if (!invmod(a, N, &r)) vesk_error(e_INV, "%Z", make_intmod(r, N));
  return r;
}

GEN Fp_mul(GEN x, GEN y, GEN N) {
  ulong av = avma;
  return gerepile_int(av, Z_mod(Z_mul(x, y), N));
}

GEN Fp_invert_or_zero(GEN a, GEN N) {
  ulong av = avma;
  GEN r;
  if (invmod(a, N, &r)) return r;
  // Resetting avma drops the gcd that the failed invmod left on the stack; null is all the caller
  // gets.
  avma = av;
  return nullptr;
}

// ---------------------------------------------------------------------------
// Powers.

// Word residues for exponents of several limbs: the base and the modulus
// travel as one-limb integers.
static GEN word_sqr_step(void* d, GEN x) {
  // d is the address of the word modulus. Each step leaves a new one-limb integer on the stack,
  // which Fp_power discards once it has read the final word.
  return int_from_uword(W_sqrmod(int_low_word(x), *(ulong*)d));
}
static GEN word_mul_step(void* d, GEN x, GEN y) {
  return int_from_uword(W_mulmod(int_low_word(x), int_low_word(y), *(ulong*)d));
}

// How the products of a multi-limb powering are reduced.
enum pow_reduction { red_plain, red_montgomery, red_inverse };

struct pow_record {
  GEN N;
  pow_reduction red;
  ulong inv;    // -1/N mod 2^32 for Montgomery reduction
  GEN N_inv;    // [N, 1/N] for the floating inverse
  bool base2;   // the base is 2: multiply by doubling
};

// The remainder of x >= 0 by N from a floating approximation of 1/N: the
// truncated quotient is off by a few units at most, which the corrections
// absorb.
static GEN Z_sub_mod_helper(GEN x, GEN D) {
  GEN N = comp(D, 1);
  // An x below N is already reduced, and x = N gives 0, so neither case pays for the floating
  // product.
  long c = Z_abs_cmp(x, N);
  if (c < 0) return Z_copy(x);
  if (c == 0) return gen_0;
  ulong av = avma;
  // With N = 7 and x = 50 the quotient is 7 and r = 1. Had the approximation truncated to 6, r
  // would be 8 and one subtraction below would still give 1.
  GEN q = truncr(R_mul_Z(x, comp(D, 2)));
  GEN r = Z_sub(x, Z_mul(q, N));
  while (sgn(r) < 0) r = Z_add(r, N);
  while (Z_cmp(r, N) >= 0) r = Z_sub(r, N);
  return gerepile_int(av, r);
}

static GEN pow_reduce(pow_record* R, GEN x) {
  switch (R->red) {
    case red_montgomery: {
      // Montgomery reduction divides by R = 2^(32 (l - 2)) modulo N. Both factors carry one R, so
      // their product carries two and the reduced value carries one again.
      GEN r = Z_redc(x, R->N, R->inv);
      // below 2N when x < N^2: one subtraction keeps every value below N
      return Z_cmp(r, R->N) >= 0 ? Z_sub(r, R->N) : r;
    }
    case red_inverse:
      return Z_sub_mod_helper(x, R->N_inv);
    default:
      return Z_mod(x, R->N);
  }
}

static GEN pow_sqr_step(void* d, GEN x) {
  pow_record* R = (pow_record*)d;
  return pow_reduce(R, Z_sqr(x));
}

static GEN pow_mul_step(void* d, GEN x, GEN y) {
  pow_record* R = (pow_record*)d;
  if (R->base2) {
    // x < N gives 2x < 2N, so one subtraction reduces it. This holds in Montgomery form too:
    // doubling yR gives (2y)R, with no factor R to remove.
    GEN z = Z_shift(x, 1);
    return Z_cmp(z, R->N) >= 0 ? Z_sub(z, R->N) : z;
  }
  return pow_reduce(R, Z_mul(x, y));
}

static inline long bit_length(GEN x) { return sgn(x) ? Z_expo(x) + 1 : 0; }

// x^n mod N for a residue 1 < x < N of a modulus of several limbs; n is
// the word nw when n is null, else the positive integer n.
static GEN Fp_pow_multi(GEN x, GEN n, ulong nw, GEN N) {
  // The test for base 2 must come before x is changed to Montgomery form below, where the residue
  // 2 no longer looks like 2.
  pow_record R{N, red_plain, 0, nullptr, Z_equal_sword(2, x)};
  long l = lgefint(N);
  // The limbs run from the most significant at index 2 to the least significant at l - 1.
  // Montgomery reduction needs N odd, since it inverts N modulo 2^32.
  bool odd = (ulong)N[l - 1] & 1;
  if (odd && l < modpow_mont_limit) {
    R.red = red_montgomery;
    R.inv = -W_inv_2adic((ulong)N[l - 1]);
    // This brings the base into Montgomery form, x R mod N with R one power of 2^32 for each of
    // the l - 2 limbs of N.
    x = Z_mod(Z_shift(x, 32 * (l - 2)), N);
  } else if (l > modpow_inv_limit) {
    bool use = true;
    // x^n is at least 2^((bits of x - 1) n). If even that does not pass the size of N, few
    // reductions are needed and computing 1/N does not pay. For N of 4000 bits, x of 11 bits and n
    // = 100, 4001 < 1000 fails and plain division is kept. The product is formed in double so that
    // it can't overflow a word.
    if (!n) use = (double)bit_length(N) + 1 < (double)(bit_length(x) - 1) * (double)nw;
    if (use) {
      R.red = red_inverse;
      GEN t = real_from_int(N, l + 1);
      R.N_inv = make_vec2(N, R_sword_div(1, t));
    }
  }
  GEN y = n ? leftright_pow_sm(x, n, &R, pow_sqr_step, pow_mul_step)
            : leftright_pow_sm_u(x, nw, &R, pow_sqr_step, pow_mul_step);
  // The powering ends with y R mod N; one more reduction removes the R, and the comparison brings
  // the value below N again.
  if (R.red == red_montgomery) {
    y = Z_redc(y, N, R.inv);
    if (Z_cmp(y, N) >= 0) y = Z_sub(y, N);
  }
  return y;
}

// The warning for exponents of several limbs with a one-word modulus.
static void warn_large_exponent() {
  vesk_warn(e_WARN, "large exponent in Mod(a,N)^n: reduce n mod phi(N)");
}

GEN Fp_power(GEN x, GEN n, GEN N) {
  long sn = sgn(n);
  ulong av = avma;
  if (lgefint(N) == 3) {
    ulong p = (ulong)N[2];
    ulong a = Z_mod_word(x, p);
    // The exponent zero is settled before any inversion, so a residue 0 gives 0 here and not an
    // error.
    if (!sn) return a ? gen_1 : gen_0;
    if (sn < 0) a = W_invmod(a, p);
    ulong r;
    if (lgefint(n) == 3)
      r = W_powmod(a, (ulong)n[2], p);
    else if (a <= 1)
      r = a;
    else {
      // A residue of 0 or 1 is unchanged by a positive power and was settled above, so the warning
      // appears just when a real multi-limb powering follows.
      warn_large_exponent();
      // The sign of n was used up when a was inverted; the powering needs the magnitude.
      GEN m = Z_abs_copy(n);
      r = int_low_word(leftright_pow_sm(int_from_uword_pos(a), m, &p, word_sqr_step, word_mul_step));
    }
    avma = av;
    return int_from_uword(r);
  }
  if (!sn) {
    GEN r = Z_mod(x, N);
    avma = av;
    return sgn(r) ? gen_1 : gen_0;
  }
  x = sn < 0 ? Fp_invert(x, N) : Z_mod(x, N);
  // Fp_pow_multi requires 1 < x < N, so the residues 0 and 1 are answered here. n is nonzero at
  // this point, hence 0 stays 0.
  if (!sgn(x)) {
    avma = av;
    return gen_0;
  }
  if (Z_equal_sword(1, x)) {
    avma = av;
    return gen_1;
  }
  GEN y;
  if (lgefint(n) == 3)
    y = Fp_pow_multi(x, nullptr, (ulong)n[2], N);
  else
    y = Fp_pow_multi(x, sn < 0 ? Z_abs_copy(n) : n, 0, N);
  return gerepile_int(av, y);
}

GEN Fp_power_ulong(GEN x, ulong n, GEN N) {
  ulong av = avma;
  if (lgefint(N) == 3) {
    ulong p = (ulong)N[2];
    if (n == 0) return gen_1;
    ulong a = Z_mod_word(x, p);
    ulong r = W_powmod(a, n, p);
    return int_from_uword(r);
  }
  if (n == 0) return gen_1;
  if (n == 1) return x;
  // A square needs one product and one division, so it skips the set-up of a reduction in
  // Fp_pow_multi.
  if (n == 2) return gerepile_int(av, Z_mod(Z_sqr(x), N));
  x = Z_mod(x, N);
  if (!sgn(x)) {
    avma = av;
    return gen_0;
  }
  if (Z_equal_sword(1, x)) {
    avma = av;
    return gen_1;
  }
  return gerepile_int(av, Fp_pow_multi(x, nullptr, n, N));
}

GEN Fp_power_long(GEN x, long n, GEN N) {
  if (n >= 0) return Fp_power_ulong(x, (ulong)n, N);
  ulong av = avma;
  // Negating as an unsigned word gives the right magnitude even for the most negative long, whose
  // negation has no signed value.
  ulong m = -(ulong)n;
  if (lgefint(N) == 3) {
    ulong p = (ulong)N[2];
    ulong a = W_invmod(Z_mod_word(x, p), p);
    avma = av;
    return int_from_uword(W_powmod(a, m, p));
  }
  // An inverse modulo N > 1 is never 0, so only the value 1 needs a shortcut before Fp_pow_multi.
  x = Fp_invert(x, N);
  if (Z_equal_sword(1, x)) {
    avma = av;
    return gen_1;
  }
  return gerepile_int(av, m == 1 ? x : Fp_pow_multi(x, nullptr, m, N));
}

// ---------------------------------------------------------------------------
// Least common multiple.

GEN int_lcm(GEN x, GEN y) {
  if (!sgn(x)) return gen_0;
  ulong av = avma;
  GEN g = Z_gcd(x, y);
  // Dividing y by the gcd before multiplying keeps the product at the size of the result: 12 and
  // 18 have g = 6, y becomes 3 and z = 36. For y = 0 the product is 0.
  if (!Z_equal_sword(1, g)) y = Z_divexact(y, g);
  GEN z = Z_mul(x, y);
  if (sgn(z) < 0) z = Z_neg_copy(z);
  return gerepile_int(av, z);
}

// ---------------------------------------------------------------------------
// Chinese remainders.

static GEN chinese_intmod(GEN x, GEN y) {
  ulong av = avma;
  GEN m = comp(x, 1), a = comp(x, 2), n = comp(y, 1), b = comp(y, 2);
  GEN u, v;
  GEN d = bezout(m, n, &u, &v);  // u m + v n = d
  GEN t = Z_sub(b, a);
  // A common solution exists only if d divides b - a. Mod(1, 4) and Mod(2, 6) have d = 2 and t =
  // 1, hence the error.
  if (sgn(Z_mod(t, d))) vesk_error(e_TYPE, "chinese");
  GEN md = Z_divexact(m, d);
  GEN M = Z_mul(md, n);
  // c = a + u (m/d) t. The added term is a multiple of m because d divides t, and modulo n it
  // equals t, because u m = d - v n. For Mod(2, 4) and Mod(4, 6): d = 2, u = -1, t = 2, M = 12 and
  // c = 2 - 4 = -2, that is 10.
  GEN c = Z_mod(Z_add(a, Z_mul(Z_mul(u, md), t)), M);
  GEN z = alloc_typed(3, t_INTMOD);
  z[1] = (long)M;
  z[2] = (long)c;
  return gerepile_copy(av, z);
}

static GEN chinese_polmod(GEN x, GEN y) {
  ulong av = avma;
  GEN P = comp(x, 1), A = comp(x, 2), Q = comp(y, 1), B = comp(y, 2);
  // Equal moduli: the values are combined and the modulus kept.
  if (gtestequal(P, Q)) return gerepile_copy(av, make_polmod(chinese(A, B), P));
  GEN U, V;
  GEN D = RgX_extgcd(P, Q, &U, &V);  // U P + V Q = D
  GEN t = gminus(B, A);
  if (!gtestzero(poldivrem(t, D, DIV_REM))) vesk_error(e_TYPE, "chinese");
  GEN Pd = poldivrem(P, D, DIV_QUOT);
  GEN M = gtimes(Pd, Q);
  // This is the formula of chinese_intmod carried over to polynomials: the result is A modulo P
  // and B modulo Q, reduced by their least common multiple M.
  GEN c = poldivrem(gplus(A, gtimes(gtimes(U, Pd), t)), M, DIV_REM);
  return gerepile_copy(av, make_polmod(c, M));
}

GEN chinese(GEN x, GEN y) {
  if (!y) return chinese_vec(x);
  // Equal arguments are copied before the types are looked at, so equal coefficients or entries of
  // a type not handled below are still accepted.
  if (gtestequal(x, y)) return gdup(x);
  long t = typ(x);
  if (t != typ(y)) vesk_error(e_TYPE, "chinese");
  switch (t) {
    case t_INTMOD:
      return chinese_intmod(x, y);
    case t_POLMOD:
      return chinese_polmod(x, y);
    case t_POL: {
      long l = lg(x);
      if (l != lg(y) || varn(x) != varn(y)) vesk_error(e_TYPE, "chinese");
      GEN z = alloc_typed((ulong)l, t_POL);
      // Word 1 holds the variable and sign of the polynomial and is taken from x; the coefficients
      // start at index 2.
      z[1] = x[1];
      for (long i = 2; i < l; i++) z[i] = (long)chinese(comp(x, i), comp(y, i));
      return z;
    }
    case t_VEC:
    case t_COL:
    case t_MAT: {
      long l = lg(x);
      if (l != lg(y)) vesk_error(e_TYPE, "chinese");
      GEN z = alloc_typed((ulong)l, t);
      for (long i = 1; i < l; i++) z[i] = (long)chinese(comp(x, i), comp(y, i));
      return z;
    }
    default:
      vesk_error(e_TYPE, "chinese");
  }
}

static GEN chinese_pair(GEN x, GEN y) { return chinese(x, y); }

GEN chinese_vec(GEN x) { return assoc_fold(chinese_pair, x, nullptr); }

// ---------------------------------------------------------------------------
// Kronecker symbols.

// The classes 3 and 5 modulo 8 are those where (2 / b) = -1; they are closed
// under negation, so the magnitude's residue serves for either sign.
static inline bool mod8_is_3_or_5(ulong r) {
  r &= 7;
  return r == 3 || r == 5;
}

// y must be odd. Each round removes the twos from x, applies reciprocity and replaces (x, y) by (y
// mod x, x). For (5 / 7): 7 mod 5 = 2 gives (2 / 5); the single 2 flips s since 5 is 5 modulo 8,
// and the rest is (1 / 5), so the result is -1.
long kronecker_word_loop(ulong x, ulong y, long s) {
  while (x) {
    int v = W_ctz(x);
    if (v) {
      if ((v & 1) && mod8_is_3_or_5(y)) s = -s;
      x >>= v;
    }
    if (x & y & 2) s = -s;  // both are 3 mod 4
    ulong r = y % x;
    y = x;
    x = r;
  }
  // At the end y is the gcd of the two starting values, and the symbol is 0 unless that is 1.
  return y == 1 ? s : 0;
}

long kronecker_uu(ulong x, ulong y) {
  long s = 1;
  if (!y) return x == 1 ? 1 : 0;
  int v = W_ctz(y);
  if (v) {
    if (!(x & 1)) return 0;
    if ((v & 1) && mod8_is_3_or_5(x)) s = -s;
    y >>= v;
  }
  return kronecker_word_loop(x % y, y, s);
}

long kronecker_small(long x, long y) {
  long s = 1;
  ulong uy;
  if (y < 0) {
    uy = -(ulong)y;
    if (x < 0) s = -1;
  } else
    uy = (ulong)y;
  ulong ux = x < 0 ? -(ulong)x : (ulong)x;
  if (!uy) return ux == 1 ? 1 : 0;
  int v = W_ctz(uy);
  if (v) {
    if (!(ux & 1)) return 0;
    if ((v & 1) && mod8_is_3_or_5(ux)) s = -s;
    uy >>= v;
  }
  // the signed remainder, made non-negative
  long r = (long)(ux % uy);
  if (x < 0 && r) r = (long)(uy - (ulong)r);
  return kronecker_word_loop((ulong)r, uy, s);
}

long kronecker_int(GEN x, GEN y) {
  ulong av = avma;
  long s = 1;
  if (sgn(y) < 0) {
    y = Z_neg_copy(y);
    if (sgn(x) < 0) s = -1;
  }
  if (!sgn(y)) {
    avma = av;
    return Z_abs_equal_word(1, x) ? 1 : 0;
  }
  long l = lgefint(y);
  ulong low = (ulong)y[l - 1];
  if (!(low & 1)) {
    if (!sgn(x) || !((ulong)x[lgefint(x) - 1] & 1)) {
      avma = av;
      return 0;
    }
    long v = 0;
    // Each zero limb at the low end counts 32 twos; y is nonzero, so the walk stops. For y = 2^40
    // the lowest limb is 0 and the next is 256, giving v = 32 + 8.
    for (long i = l - 1; !y[i]; i--) v += 32;
    v += W_ctz((ulong)y[l - 1 - v / 32]);
    if ((v & 1) && mod8_is_3_or_5((ulong)x[lgefint(x) - 1])) s = -s;
    y = Z_shift(y, -v);
  }
  // now y is odd and positive
  x = Z_mod(x, y);
  long r;
  if (lgefint(y) > 3)
    r = s * Z_jacobi(x, y);
  else
    r = kronecker_word_loop(sgn(x) ? (ulong)x[2] : 0, (ulong)y[2], s);
  avma = av;
  return r;
}

long kronecker_iu(GEN x, long y) {
  ulong av = avma;
  long r = kronecker_int(x, int_from_word(y));
  avma = av;
  return r;
}

long kronecker_ui(long x, GEN y) {
  ulong av = avma;
  long r = kronecker_int(int_from_word(x), y);
  avma = av;
  return r;
}

GEN kronecker(GEN x, GEN y) { return arith_map2_long(kronecker_int, x, y); }

// ---------------------------------------------------------------------------
// Hilbert symbols.

long Z_pvalrem(GEN x, GEN p, GEN* r) {
  // Zero, or a unit p, would divide forever.
  if (!sgn(x) || Z_abs_cmp_word(1, p) >= 0) vesk_error(e_BUG, "Z_pvalrem");
  // When p does not divide x at all, r receives x itself and not a new integer. The sign stays
  // with the cofactor: x = -12 and p = 2 give v = 2 and r = -3.
  long v = 0;
  for (;;) {
    GEN rem;
    GEN q = Z_divrem(x, p, &rem);
    if (sgn(rem)) break;
    x = q;
    v++;
  }
  *r = x;
  return v;
}

long hilbert_ii(GEN x, GEN y, GEN p) {
  if (!p || sgn(p) <= 0) return (sgn(x) < 0 && sgn(y) < 0) ? -1 : 1;
  ulong av = avma;
  GEN u, v;
  // Squares do not change the symbol, so just the parity of each valuation is kept, along with the
  // unit parts u and v.
  long a = Z_pvalrem(x, p, &u) & 1;
  long b = Z_pvalrem(y, p, &v) & 1;
  long z;
  if (Z_equal_sword(2, p)) {
    // For p = 2 the units count through their classes modulo 4 and 8. With x = 2 and y = 3: a = 1,
    // u = 1, b = 0, v = 3; the first test leaves 1 and the class of v modulo 8 turns it to -1.
    z = (Z_mod_word(u, 4) == 3 && Z_mod_word(v, 4) == 3) ? -1 : 1;
    if (a && mod8_is_3_or_5(Z_mod_word(v, 8))) z = -z;
    if (b && mod8_is_3_or_5(Z_mod_word(u, 8))) z = -z;
  } else {
    // For odd p, -1 is a non-residue when p is 3 modulo 4. With x = y = p = 3 both valuations are
    // odd and both units are 1, so the result is -1.
    z = (a && b && Z_mod_word(p, 4) == 3) ? -1 : 1;
    if (a && kronecker_int(v, p) < 0) z = -z;
    if (b && kronecker_int(u, p) < 0) z = -z;
  }
  avma = av;
  return z;
}

// The part of a p-adic number that the symbol sees: its unit, times p when
// the valuation is odd.
static GEN padic_symbol_part(GEN x) {
  GEN u = comp(x, 4);
  return (valp(x) & 1) ? Z_mul(u, comp(x, 2)) : u;
}

static void padic_check_2(GEN x) {
  if (Z_equal_sword(2, comp(x, 2)) && precp(x) < 2)
    vesk_error(e_MISC, "insufficient precision for p = 2 in hilbert");
}

// A residue modulo 2 tells only the parity, while hilbert_ii needs the classes of the units modulo
// 4 and 8.
static void intmod_check_2(GEN N) {
  if (Z_equal_sword(2, N)) vesk_error(e_MISC, "insufficient precision for p = 2 in hilbert");
}

[[noreturn]] static void hilbert_types() {
  vesk_error(e_MISC, "forbidden or incompatible types in hil");
}

static long hilbert_i(GEN x, GEN y, GEN p) {
  // The symbol is symmetric, so ordering the arguments by type code leaves half of the pairs to
  // handle. The switch relies on the order of those codes.
  if (typ(x) > typ(y)) std::swap(x, y);
  long tx = typ(x), ty = typ(y);
  switch (tx) {
    case t_INT:
      switch (ty) {
        case t_INT:
          if (!sgn(x) || !sgn(y)) return 0;
          return hilbert_ii(x, y, p);
        case t_REAL:
          return (sgn(x) < 0 && sgn(y) < 0) ? -1 : 1;
        case t_INTMOD:
          intmod_check_2(comp(y, 1));
          // The modulus, and likewise the prime of a p-adic argument below, fixes the place; the
          // argument p is not consulted in these cases.
          if (!sgn(x) || !sgn(comp(y, 2))) return 0;
          return hilbert_ii(x, comp(y, 2), comp(y, 1));
        case t_FRAC:
          if (!sgn(x)) return 0;
          // A fraction n/d and the product n d differ by the square d^2, so they have the same
          // symbol: 3/2 may be replaced by 6.
          return hilbert_ii(x, Z_mul(comp(y, 1), comp(y, 2)), p);
        case t_PADIC:
          padic_check_2(y);
          if (!sgn(x) || !sgn(comp(y, 4))) return 0;
          return hilbert_ii(x, padic_symbol_part(y), comp(y, 2));
        default:
          hilbert_types();
      }
    case t_REAL:
      if (ty != t_FRAC) hilbert_types();
      if (!sgn(comp(y, 1))) return 0;
      return sgn(x) > 0 ? 1 : sgn(comp(y, 1));
    case t_INTMOD: {
      GEN N = comp(x, 1);
      if (ty == t_INTMOD) {
        if (!Z_equal(N, comp(y, 1))) hilbert_types();
        intmod_check_2(N);
        if (!sgn(comp(x, 2)) || !sgn(comp(y, 2))) return 0;
        return hilbert_ii(comp(x, 2), comp(y, 2), N);
      }
      if (ty == t_FRAC) {
        intmod_check_2(N);
        return hilbert_i(comp(x, 2), y, N);
      }
      if (ty == t_PADIC) {
        if (!Z_equal(N, comp(y, 2))) hilbert_types();
        intmod_check_2(N);
        return hilbert_i(comp(x, 2), y, N);
      }
      hilbert_types();
    }
    case t_FRAC:
      if (ty == t_FRAC) return hilbert_i(Z_mul(comp(x, 1), comp(x, 2)),
                                         Z_mul(comp(y, 1), comp(y, 2)), p);
      // The gen_0 has no effect: the integer and p-adic case takes its prime from y.
      if (ty == t_PADIC) return hilbert_i(Z_mul(comp(x, 1), comp(x, 2)), y, gen_0);
      hilbert_types();
    case t_PADIC: {
      if (ty != t_PADIC || !Z_equal(comp(x, 2), comp(y, 2))) hilbert_types();
      padic_check_2(x);
      padic_check_2(y);
      if (!sgn(comp(x, 4)) || !sgn(comp(y, 4))) return 0;
      return hilbert_ii(padic_symbol_part(x), padic_symbol_part(y), comp(x, 2));
    }
    default:
      hilbert_types();
  }
}

long hilbert(GEN x, GEN y, GEN p) {
  if (gtestexact0(x) || gtestexact0(y)) return 0;
  if (p && typ(p) != t_INT) vesk_error(33);
  ulong av = avma;
  long r = hilbert_i(x, y, p);
  avma = av;
  return r;
}

}  // namespace vesk
