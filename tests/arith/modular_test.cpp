// Words and integers modulo N, least common multiples, Chinese remainders,
// Kronecker and Hilbert symbols, against the tables of gen_modular_cases.py.
#include <gtest/gtest.h>

#include <string>

#include "arith/modular.h"
#include "tests/arith/modular_helpers.h"
#include "generic/generic.h"
#include "polynomials/polynomials.h"

using namespace vesk;
using namespace amtest;

namespace {

#include "tests/arith/modular_cases.inc"

using Modular = Stack;

// ---------------------------------------------------------------------------
// Powers modulo N: every reduction (word, Montgomery, plain, floating
// inverse), base 2 by doubling, negative exponents.

TEST_F(Modular, PowersAgainstPython) {
  // A null r in the table marks a negative exponent whose base has no inverse modulo N, so the
  // call must raise e_INV and there is no value to compare.
  for (const pow_case& c : pow_cases) {
    ulong av = avma;
    GEN x = Z(c.x), n = Z(c.n), N = Z(c.N);
    if (!c.r) {
      EXPECT_EQ(error_of([&] { Fp_power(x, n, N); }), e_INV) << c.N;
      continue;
    }
    GEN r = Fp_power(x, n, N);
    EXPECT_EQ(H(r), c.r) << "x=" << c.x << " n=" << c.n << " N has " << lgefint(N) - 2
                         << " limbs";
    // One-limb exponents also go through the word routines. Zero has lgefint 2 and skips this
    // block, so w is the nonzero magnitude of n.
    if (lgefint(n) == 3) {
      ulong w = (ulong)n[2];
      // A negative exponent is negated as a signed long, so it is tried only when its magnitude is
      // below 2^31. A larger one leaves r2 null and skips the comparison.
      GEN r2 = sgn(n) > 0 ? Fp_power_ulong(x, w, N)
                          : ((long)w > 0 ? Fp_power_long(x, -(long)w, N) : nullptr);
      // Fp_power_ulong hands back an unreduced x for n = 1 with a long N
      if (r2 && !(w == 1 && sgn(n) > 0 && lgefint(N) > 3)) {
        EXPECT_EQ(H(r2), c.r) << "word exponent " << c.n;
      }
    }
    avma = av;
  }
}

TEST_F(Modular, PowerConventions) {
  GEN N = Z("fffffffffffffffffffffffd");  // three limbs
  GEN n = Z("10000000000000000000000000");
  // The two entry points differ on 0^0: Fp_power gives 0 for a base that is 0 modulo N, even with
  // exponent 0, while Fp_power_ulong gives 1. The same split is checked below with the one-limb
  // modulus 7, and a caller that switches routines would see it.
  EXPECT_EQ(H(Fp_power(gen_0, gen_0, N)), "0");
  EXPECT_EQ(H(Fp_power(Zs(5), gen_0, N)), "1");
  EXPECT_EQ(H(Fp_power_ulong(gen_0, 0, N)), "1");
  // N itself is nonzero but reduces to 0, so it follows the zero-base rule and not x^0 = 1.
  EXPECT_EQ(H(Fp_power(N, gen_0, N)), "0");
  EXPECT_EQ(H(Fp_power(gen_0, gen_0, Zs(7))), "0");
  EXPECT_EQ(H(Fp_power_ulong(gen_0, 0, Zs(7))), "1");
  // 3 * 7 = 21 = 1 mod 10. In the next check 2 and 4 share the factor 2, so no inverse exists.
  EXPECT_EQ(H(Fp_power(Zs(3), Zs(-1), Zs(10))), "7");
  EXPECT_EQ(error_of([] { Fp_power(Zs(2), Zs(-1), Zs(4)); }), e_INV);
  // a residue of 0 or 1 is its own power, for every exponent size
  EXPECT_EQ(H(Fp_power(N, n, N)), "0");
  EXPECT_EQ(H(Fp_power(Z_add_sword(N, 1), n, N)), "1");
  EXPECT_EQ(H(Fp_power(Zs(8), n, Zs(7))), "1");
  // the unreduced x for n = 1 with a modulus of several limbs
  GEN big = Z_mul(N, Zs(3));
  // This compares pointers: the very argument comes back, neither copied nor reduced, although big
  // is a multiple of N. Exponent 2 does reduce it to 0, and with a one-limb modulus even exponent
  // 1 reduces, 10 becoming 3 mod 7.
  EXPECT_EQ(Fp_power_ulong(big, 1, N), big);
  EXPECT_EQ(H(Fp_power_ulong(big, 2, N)), "0");
  EXPECT_EQ(H(Fp_power_ulong(Zs(10), 1, Zs(7))), "3");
}

TEST_F(Modular, InverseFailureNamesTheGcd) {
  GEN N = Z("60000000000000000");  // 3 2^65
  GEN a = Z("-1200000000");        // -9 2^33
  GEN obj = nullptr;
  // The error is trapped by hand because the test needs error_object, not just the error number.
  trap_cell* c = trap_push(e_INV);
  try {
    Fp_invert(a, N);
  } catch (const vesk_exception& e) {
    // The exception names the trap cell it is aimed at; one meant for another cell is passed on.
    if (e.cell != c) throw;
    obj = error_object;
  }
  trap_pop(c);
  ASSERT_TRUE(obj);
  // The error object is the residue gcd mod N. Here gcd(9 * 2^33, 3 * 2^65) = 3 * 2^33, a proper
  // divisor of N that a caller can pick up from the failure.
  ASSERT_EQ(typ(obj), t_INTMOD);
  EXPECT_EQ(H(comp(obj, 1)), "60000000000000000");
  EXPECT_EQ(H(comp(obj, 2)), "600000000");  // 3 2^33
  EXPECT_EQ(Fp_invert_or_zero(a, N), nullptr);
  // -7 is coprime to 3 * 2^65. The inverse of a negative number must still come back in the range
  // 0 to N - 1.
  GEN inv = Fp_invert(Zs(-7), N);
  EXPECT_EQ(H(Z_mod(Z_mul(inv, Zs(-7)), N)), "1");
  EXPECT_GE(sgn(inv), 0);
  EXPECT_LT(Z_cmp(inv, N), 0);
}

TEST_F(Modular, LeastCommonMultiple) {
  EXPECT_EQ(H(int_lcm(gen_0, Zs(7))), "0");
  // Signs are dropped: 4 * 6 / 2 = 12, which is c in hexadecimal.
  EXPECT_EQ(H(int_lcm(Zs(-4), Zs(6))), "c");
  EXPECT_EQ(H(int_lcm(Zs(4), Zs(-6))), "c");
  EXPECT_EQ(H(int_lcm(Zs(5), gen_0)), "0");
  // 2^64 3 and 2^40 5 7: 2^64 105
  EXPECT_EQ(H(int_lcm(Z("30000000000000000"), Z("2300000000000"))), "690000000000000000");
}

// ---------------------------------------------------------------------------
// Chinese remainders.

GEN intmod(GEN a, GEN m) { return make_intmod(a, m); }

TEST_F(Modular, ChineseAgainstSympy) {
  for (const crt_case& c : crt_cases) {
    GEN x = intmod(Z(c.a), Z(c.m)), y = intmod(Z(c.b), Z(c.n));
    // A null c marks residues that disagree modulo the gcd of the two moduli, which chinese
    // reports as a type error.
    if (!c.c) {
      EXPECT_EQ(error_of([&] { chinese(x, y); }), e_TYPE) << c.m << " " << c.n;
      continue;
    }
    GEN z = chinese(x, y);
    ASSERT_EQ(typ(z), t_INTMOD);
    EXPECT_EQ(H(comp(z, 1)), c.M);
    EXPECT_EQ(H(comp(z, 2)), c.c) << c.a << " mod " << c.m << ", " << c.b << " mod " << c.n;
  }
}

TEST_F(Modular, ChineseShapes) {
  // With a null second argument chinese folds over the components: 52 = 1 mod 3 = 2 mod 5 = 3 mod
  // 7, modulo 3 * 5 * 7 = 105.
  GEN v = make_vec3(intmod(Zs(1), Zs(3)), intmod(Zs(2), Zs(5)), intmod(Zs(3), Zs(7)));
  GEN z = chinese(v, nullptr);
  ASSERT_EQ(typ(z), t_INTMOD);
  EXPECT_EQ(H(comp(z, 1)), "69");  // 105
  EXPECT_EQ(H(comp(z, 2)), "34");  // 52
  EXPECT_EQ(error_of([] { chinese(Zs(5), nullptr); }), e_TYPE);
  // componentwise over vectors of the same length
  GEN a = make_vec2(intmod(Zs(1), Zs(4)), intmod(Zs(0), Zs(2)));
  // The moduli need not be coprime: 1 mod 4 and 3 mod 6 agree modulo 2 and give 9 mod 12. The
  // second pair, 0 mod 2 and 1 mod 3, gives 4 mod 6.
  GEN b = make_vec2(intmod(Zs(3), Zs(6)), intmod(Zs(1), Zs(3)));
  GEN w = chinese(a, b);
  EXPECT_EQ(H(comp(comp(w, 1), 2)), "9");
  EXPECT_EQ(H(comp(comp(w, 2), 2)), "4");
  EXPECT_EQ(error_of([&] { chinese(a, make_vec1(intmod(Zs(1), Zs(3)))); }), e_TYPE);
  EXPECT_EQ(error_of([&] { chinese(intmod(Zs(1), Zs(3)), Zs(2)); }), e_TYPE);
  // equal arguments give a copy
  GEN e = chinese(intmod(Zs(2), Zs(9)), intmod(Zs(2), Zs(9)));
  EXPECT_EQ(H(comp(e, 1)), "9");
  EXPECT_EQ(H(comp(e, 2)), "2");
}

// Residues modulo polynomials: equal moduli combine the values and keep the
// modulus; other moduli go through the extended gcd.
TEST_F(Modular, ChineseOfPolynomialResidues) {
  GEN P = pol({gen_1, gen_0, gen_1});  // x^2 + 1
  GEN A = pol({intmod(Zs(2), Zs(3)), intmod(Zs(1), Zs(3))});
  GEN B = pol({intmod(Zs(1), Zs(5)), intmod(Zs(2), Zs(5))});
  // The second modulus is a duplicate, so the equal-modulus path has to recognise it by value and
  // not by address.
  GEN z = chinese(make_polmod(A, P), make_polmod(B, gdup(P)));
  ASSERT_EQ(typ(z), t_POLMOD);
  EXPECT_TRUE(gtestequal(comp(z, 1), P));
  GEN c = comp(z, 2);
  ASSERT_EQ(typ(c), t_POL);
  // Two code words come before the coefficients, so length 4 means degree 1, with the constant
  // term at index 2.
  ASSERT_EQ(lg(c), 4);
  EXPECT_EQ(H(comp(comp(c, 2), 1)), "f");
  EXPECT_EQ(H(comp(comp(c, 2), 2)), "b");  // 11 = 2 mod 3 = 1 mod 5
  EXPECT_EQ(H(comp(comp(c, 3), 2)), "7");  // 7 = 1 mod 3 = 2 mod 5
  // coprime moduli: x mod x^2 + 1 and 2 mod x - 3
  GEN Q = pol({Zs(-3), gen_1});
  // The solution has the form x + k(x^2 + 1). At x = 3 it must equal 2, so 3 + 10k = 2 and k =
  // -1/10. The checks reduce the result by each modulus instead of fixing its exact form.
  GEN w = chinese(make_polmod(pol({gen_0, gen_1}), P), make_polmod(pol({gen_2}), Q));
  ASSERT_EQ(typ(w), t_POLMOD);
  GEN M = comp(w, 1), v = comp(w, 2);
  EXPECT_EQ(lg(M), 6);  // degree 3
  EXPECT_TRUE(gtestequal(poldivrem(v, P, DIV_REM), pol({gen_0, gen_1})));
  EXPECT_TRUE(gtestequal(poldivrem(v, Q, DIV_REM), gen_2));
  EXPECT_TRUE(gtestzero(poldivrem(M, P, DIV_REM)));
  EXPECT_TRUE(gtestzero(poldivrem(M, Q, DIV_REM)));
  // a common factor x - 1: compatible, then not
  GEN R = pol({gen_m1, gen_0, gen_1});  // x^2 - 1
  GEN S = pol({gen_m1, gen_1});         // x - 1
  // At the shared root 1 the residue x takes the value 1, which matches the first partner; the
  // partner 2 used further down does not.
  GEN u = chinese(make_polmod(pol({gen_0, gen_1}), R), make_polmod(pol({gen_1}), S));
  EXPECT_EQ(lg(comp(u, 1)), 5);  // the lcm x^2 - 1, up to a constant
  EXPECT_TRUE(gtestequal(poldivrem(comp(u, 2), R, DIV_REM), pol({gen_0, gen_1})));
  EXPECT_EQ(error_of([&] { chinese(make_polmod(pol({gen_0, gen_1}), R), make_polmod(pol({gen_2}), S)); }),
            e_TYPE);
  // polynomials coefficientwise: same length and variable only
  GEN p1 = pol({intmod(Zs(1), Zs(4)), intmod(Zs(0), Zs(2))});
  GEN p2 = pol({intmod(Zs(3), Zs(6)), intmod(Zs(1), Zs(3))});
  GEN pc = chinese(p1, p2);
  ASSERT_EQ(typ(pc), t_POL);
  EXPECT_EQ(H(comp(comp(pc, 2), 2)), "9");
  EXPECT_EQ(error_of([&] { chinese(p1, pol({intmod(Zs(1), Zs(3))})); }), e_TYPE);
}

// ---------------------------------------------------------------------------
// Kronecker symbols: the integer routine on every case, the word routines
// on the cases that fit them.

bool fits_sword(GEN x) { return lgefint(x) == 2 || (lgefint(x) == 3 && !(x[2] & 0x80000000L)); }

TEST_F(Modular, KroneckerAgainstSympy) {
  for (const kro_case& c : kro_cases) {
    ulong av = avma;
    GEN x = Z(c.x), y = Z(c.y);
    std::string what = std::string("(") + c.x + " / " + c.y + ")";
    EXPECT_EQ(kronecker_int(x, y), c.k) << what;
    // Each word routine runs only where its operand fits: kronecker_iu takes the lower argument as
    // a signed word, kronecker_ui the upper one.
    if (fits_sword(y)) {
      EXPECT_EQ(kronecker_iu(x, int_to_word(y)), c.k) << what;
    }
    if (fits_sword(x)) {
      EXPECT_EQ(kronecker_ui(int_to_word(x), y), c.k) << what;
    }
    if (fits_sword(x) && fits_sword(y)) {
      EXPECT_EQ(kronecker_small(int_to_word(x), int_to_word(y)), c.k) << what;
    }
    // The unsigned routine covers nonnegative arguments up to 2^32 - 1, including those with the
    // top bit set that the signed routines had to skip.
    if (sgn(x) >= 0 && sgn(y) >= 0 && lgefint(x) <= 3 && lgefint(y) <= 3) {
      EXPECT_EQ(kronecker_uu(int_low_word(x), int_low_word(y)), c.k) << what;
    }
    avma = av;
  }
}

TEST_F(Modular, KroneckerWordEdges) {
  // the full range of words, where a signed reading would go wrong
  EXPECT_EQ(kronecker_uu(2, 0xFFFFFFFFUL), kronecker_int(Zs(2), Z("ffffffff")));
  EXPECT_EQ(kronecker_uu(0xFFFFFFFEUL, 0xFFFFFFFBUL), kronecker_int(Z("fffffffe"), Z("fffffffb")));
  EXPECT_EQ(kronecker_small(-2147483647L - 1, 3), 1);   // -2^31 = 1 mod 3
  EXPECT_EQ(kronecker_small(5, -2147483647L - 1), -1);  // (5 / 2)^31 (5 / -1)
  // -5 = 3 mod 8, so (-5 / 2)^31 = -1. The negative lower argument with a negative upper one adds
  // another factor -1, giving 1.
  EXPECT_EQ(kronecker_small(-5, -2147483647L - 1), 1);
}

TEST_F(Modular, KroneckerVectorised) {
  GEN k = kronecker(make_vec2(Zs(1), Zs(2)), Zs(7));
  ASSERT_EQ(typ(k), t_VEC);
  EXPECT_EQ(H(comp(k, 1)), "1");
  EXPECT_EQ(H(comp(k, 2)), "1");
  // The result takes the shape of whichever argument is a vector, here a column: (2 / 3) = -1 and
  // (2 / 7) = 1, since 3^2 = 2 mod 7.
  GEN m = kronecker(Zs(2), make_col2(Zs(3), Zs(7)));
  ASSERT_EQ(typ(m), t_COL);
  EXPECT_EQ(H(comp(m, 1)), "-1");
  EXPECT_EQ(H(comp(m, 2)), "1");
  EXPECT_EQ(comp(kronecker(make_vec1(Zs(3)), Zs(3)), 1), gen_0);
  // Error 33 rejects entries that are not integers, also when they sit inside a vector.
  EXPECT_EQ(error_of([] { kronecker(make_vec1(real_one(3)), Zs(3)); }), 33);
  EXPECT_EQ(error_of([] { kronecker(Zs(3), make_frac(Zs(1), Zs(2))); }), 33);
}

// ---------------------------------------------------------------------------
// Hilbert symbols.

TEST_F(Modular, HilbertAgainstSearch) {
  for (const hil_case& c : hil_cases)
    EXPECT_EQ(hilbert(Zs(c.a), Zs(c.b), Zs(c.p)), c.h)
        << "(" << c.a << ", " << c.b << ")_" << c.p;
}

using testsupport::padic;

TEST_F(Modular, HilbertPlacesAndTypes) {
  // A null place or a zero one means the real numbers, where the symbol is -1 exactly when both
  // arguments are negative.
  EXPECT_EQ(hilbert(Zs(-1), Zs(-1), nullptr), -1);
  EXPECT_EQ(hilbert(Zs(-1), Zs(3), nullptr), 1);
  EXPECT_EQ(hilbert(Zs(-1), Zs(-1), gen_0), -1);
  // (2, 3)_3 = (2 / 3) = -1, and the symbol at 2 is also -1. With 1 at the real place the product
  // over all places is 1, as reciprocity demands.
  EXPECT_EQ(hilbert(Zs(2), Zs(3), Zs(3)), -1);
  EXPECT_EQ(hilbert(Zs(2), Zs(3), Zs(2)), -1);
  // A zero argument gives 0 at finite and infinite places alike.
  EXPECT_EQ(hilbert(gen_0, Zs(5), Zs(5)), 0);
  EXPECT_EQ(hilbert(Zs(5), gen_0, nullptr), 0);
  // a real stands for the infinite place
  GEN mone = real_minus_one(3);
  EXPECT_EQ(hilbert(Zs(-2), mone, nullptr), -1);
  EXPECT_EQ(hilbert(mone, Zs(2), Zs(7)), 1);
  // residues carry their prime: (3, 5)_5 = (3 / 5) = -1
  EXPECT_EQ(hilbert(Zs(3), make_intmod(gen_0, Zs(5)), nullptr), 0);
  EXPECT_EQ(hilbert(Zs(5), make_intmod(Zs(3), Zs(5)), nullptr), -1);
  EXPECT_EQ(hilbert(make_intmod(Zs(3), Zs(5)), make_intmod(gen_0, Zs(5)), nullptr), 0);
  // Two units at an odd prime always give 1.
  EXPECT_EQ(hilbert(make_intmod(Zs(2), Zs(5)), make_intmod(Zs(3), Zs(5)), nullptr), 1);
  // fractions count as numerator times denominator: (5, 3/2)_5 = (6 / 5) = 1
  EXPECT_EQ(hilbert(Zs(5), make_frac(Zs(3), Zs(2)), Zs(5)), 1);
  EXPECT_EQ(hilbert(Zs(5), make_frac(Zs(2), Zs(1)), Zs(5)), -1);
  // -1/2 counts as -1 * 2 = -2, so both arguments are negative at the real place.
  EXPECT_EQ(hilbert(mone, make_frac(Zs(-1), Zs(2)), nullptr), -1);
  EXPECT_EQ(hilbert(real_one(3), make_frac(Zs(-1), Zs(2)), nullptr), 1);
  // p-adic numbers: (5, 2 + O(5^3))_5 = (2 / 5) = -1; 5^1 times a unit
  EXPECT_EQ(hilbert(Zs(5), padic(5, 0, 2, 3), nullptr), -1);
  // The number is 5^1 times the unit 1, so this is (2, 5)_5 = (2 / 5) = -1.
  EXPECT_EQ(hilbert(Zs(2), padic(5, 1, 1, 3), nullptr), -1);
  EXPECT_EQ(hilbert(padic(5, 1, 1, 3), padic(5, 0, 2, 3), nullptr), -1);
  EXPECT_EQ(hilbert(padic(5, 0, 1, 3), padic(5, 0, 2, 3), nullptr), 1);
  EXPECT_EQ(hilbert(make_intmod(Zs(2), Zs(5)), padic(5, 1, 1, 3), nullptr), -1);
  EXPECT_EQ(hilbert(make_frac(Zs(2), Zs(1)), padic(5, 1, 1, 3), nullptr), -1);
  // 2-adic numbers need two digits
  EXPECT_EQ(hilbert(Zs(3), padic(2, 0, 3, 3), nullptr), -1);
  // errors
  EXPECT_EQ(error_of([] { hilbert(real_one(3), real_one(3), nullptr); }), e_MISC);
  // Odd numbers at the prime 2 are told apart modulo 8 or 4, so a residue modulo 2 is refused, as
  // is a 2-adic number with a single digit.
  EXPECT_EQ(error_of([] { hilbert(make_intmod(Zs(3), Zs(2)), Zs(5), nullptr); }), e_MISC);
  EXPECT_EQ(error_of([] { hilbert(Zs(3), padic(2, 0, 1, 1), nullptr); }), e_MISC);
  // The two arguments carry different primes, 5 and 7, so they name no common place.
  EXPECT_EQ(error_of([] {
              hilbert(make_intmod(Zs(1), Zs(5)), make_intmod(Zs(1), Zs(7)), nullptr);
            }),
            e_MISC);
  EXPECT_EQ(error_of([] { hilbert(padic(3, 0, 1, 2), padic(5, 0, 1, 2), nullptr); }), e_MISC);
}

// ---------------------------------------------------------------------------
// Drivers.

GEN twice(GEN x) { return Z_shift(x, 1); }
// Zero has no limb, and its last word would be a code word, hence the sign test first.
long low_bit(GEN x) { return sgn(x) && ((ulong)x[lgefint(x) - 1] & 1); }
GEN sum2(GEN x, GEN y) { return Z_add(x, y); }

TEST_F(Modular, DriversKeepShapes) {
  GEN m = make_mat2(make_col2(Zs(1), Zs(2)), make_col2(Zs(3), Zs(4)));
  GEN d = arith_apply(twice, m, 1);
  ASSERT_EQ(typ(d), t_MAT);
  ASSERT_EQ(typ(comp(d, 2)), t_COL);
  EXPECT_EQ(H(mcoef(d, 2, 2)), "8");
  // The matrix is built from columns, so entry (2, 1) is 2, which is even, and entry (1, 2) is 3,
  // which is odd.
  GEN b = arith_map_long(low_bit, m, 1);
  EXPECT_EQ(mcoef(b, 2, 1), gen_0);
  EXPECT_EQ(H(mcoef(b, 1, 2)), "1");
  EXPECT_EQ(error_of([] { arith_apply(twice, make_vec1(real_one(3)), 1); }), 33);
  EXPECT_EQ(error_of([] { arith_map_gen(sum2, make_vec1(real_one(3)), Zs(1)); }), 33);
  EXPECT_EQ(H(comp(arith_map_gen(sum2, make_vec1(Zs(5)), Zs(1)), 1)), "6");
  // the fold over a vector, moved down to the caller's mark
  ulong av = avma;
  GEN s = assoc_fold(sum2, make_vec4(Zs(1), Zs(2), Zs(3), Zs(4)), nullptr);
  EXPECT_EQ(H(s), "a");
  // The stack grows downwards. The sum takes three words, two code words and one limb, and must
  // end at or below the mark.
  EXPECT_LE((ulong)s + 3 * sizeof(long), av);
  EXPECT_EQ(error_of([] { assoc_fold(sum2, Zs(3), nullptr); }), e_TYPE);
  EXPECT_EQ(H(assoc_fold(sum2, Zs(3), Zs(4))), "7");
  // An empty vector folds to 1 whatever the operation, even for a sum.
  EXPECT_EQ(assoc_fold(sum2, alloc_typed(1, t_VEC), nullptr), gen_1);
}

}  // namespace
