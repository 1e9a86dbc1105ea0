// Integer powers of objects: units, the rules of each type, powers of
// integers against Python, powers by integers that do not fit a word.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "generic/generic.h"
#include "kernel/kernel.h"
#include "tests/support/support.h"

using namespace vesk;

namespace {

#include "tests/generic/gpow_cases.inc"

using Powers = testsupport::StackTest;

GEN Z(const std::string& hex) { return testsupport::int_from_hex(hex); }
std::string H(GEN x) { return testsupport::int_to_hex(x); }
GEN Zs(long s) { return int_from_word(s); }
GEN pol(std::initializer_list<GEN> c) { return testsupport::pol_of(c); }

GEN frac(long a, long b) { return make_frac(Zs(a), Zs(b)); }
GEN mod(long a, long n) { return make_intmod(Zs(a), Zs(n)); }

using testsupport::padic;

// gtestequal can hold across types, as for the integer 1 and the real 1.0, so the types are
// compared as well.
bool same(GEN x, GEN y) { return gtestequal(x, y) && typ(x) == typ(y); }

TEST_F(Powers, UnitOfEachType) {
  // GEN is a pointer, so comparing with gen_1 demands the shared constant itself, not just an
  // equal value. The real and p-adic cases below show that their zeroth power is an exact 1 that
  // carries no precision.
  EXPECT_EQ(gpow_unit(gen_0), gen_1);
  EXPECT_EQ(gpow_word(gen_0, 0), gen_1);
  EXPECT_EQ(gpow_word(real_zero_expo(-50), 0), gen_1);
  EXPECT_EQ(gpow_word(real_one(4), 0), gen_1);
  EXPECT_EQ(gpow_word(frac(2, 3), 0), gen_1);
  EXPECT_EQ(gpow_word(make_complex(gen_1, gen_2), 0), gen_1);
  EXPECT_EQ(gpow_word(padic(3, 1, 2, 4), 0), gen_1);
  GEN m = gpow_word(mod(3, 7), 0);
  ASSERT_EQ(typ(m), t_INTMOD);
  EXPECT_EQ(H(comp(m, 1)), "7");
  EXPECT_EQ(H(comp(m, 2)), "1");
  GEN T = pol({gen_1, gen_0, gen_1});  // x^2 + 1
  GEN pm = gpow_word(make_polmod(pol({gen_0, gen_1}), T), 0);
  ASSERT_EQ(typ(pm), t_POLMOD);
  EXPECT_TRUE(same(comp(pm, 1), T));
  EXPECT_NE(comp(pm, 1), T);  // a copy
  ASSERT_EQ(typ(comp(pm, 2)), t_POL);
  // The length counts two code words plus the coefficients, so 3 means a constant polynomial, with
  // its only coefficient at index 2.
  EXPECT_EQ(lg(comp(pm, 2)), 3);
  EXPECT_EQ(comp(comp(pm, 2), 2), gen_1);
  GEN p1 = gpow_word(pol({gen_2, gen_1}), 0);
  ASSERT_EQ(typ(p1), t_POL);
  EXPECT_EQ(lg(p1), 3);
  EXPECT_EQ(varn(p1), 0);
  GEN rf = gpow_unit(make_rfrac(gen_1, pol({gen_1, gen_1})));
  EXPECT_EQ(typ(rf), t_POL);
  // matrices: the identity with the unit of each diagonal entry's type
  GEN M = make_mat2(make_col2(mod(2, 5), gen_0), make_col2(gen_1, real_one(3)));
  GEN I = gpow_word(M, 0);
  ASSERT_EQ(typ(I), t_MAT);
  EXPECT_EQ(typ(mcoef(I, 1, 1)), t_INTMOD);
  EXPECT_EQ(H(comp(mcoef(I, 1, 1), 2)), "1");
  EXPECT_EQ(mcoef(I, 2, 2), gen_1);
  EXPECT_EQ(mcoef(I, 1, 2), gen_0);
  EXPECT_EQ(lg(gpow_unit(alloc_typed(1, t_MAT))), 1);
  // A single column of two rows is not square, so there is no identity to return.
  EXPECT_EQ(error_of([] { gpow_unit(make_mat1(make_col2(gen_1, gen_2))); }), 31);
  GEN perm = gpow_word(make_vecsmall3(3, 1, 2), 0);
  EXPECT_EQ(perm[1], 1);
  EXPECT_EQ(perm[3], 3);
  // the principal form of discriminant -23 and of -20
  GEN q = alloc_typed(4, t_QFI);
  q[1] = (long)Zs(2);
  q[2] = (long)Zs(1);
  q[3] = (long)Zs(3);
  // The form (2, 1, 3) has discriminant 1 - 4*2*3 = -23. An odd discriminant needs an odd middle
  // coefficient, so the unit is (1, 1, 6), where 6 = (1 + 23)/4. The next form has 4 - 24 = -20,
  // which is even and gives (1, 0, 5).
  GEN u = gpow_unit(q);
  EXPECT_EQ(H(comp(u, 1)), "1");
  EXPECT_EQ(H(comp(u, 2)), "1");
  EXPECT_EQ(H(comp(u, 3)), "6");
  q[1] = (long)Zs(2);
  q[2] = (long)Zs(2);
  q[3] = (long)Zs(3);
  u = gpow_unit(q);
  EXPECT_EQ(H(comp(u, 2)), "0");
  EXPECT_EQ(H(comp(u, 3)), "5");
  EXPECT_EQ(error_of([] { gpow_unit(alloc_typed(1, t_VEC)); }), e_TYPE);
}

TEST_F(Powers, InverseOfEachType) {
  GEN xs[] = {Zs(-7), frac(-2, 3), mod(3, 7), real_from_word(4, 4),
              make_complex(gen_1, gen_1), pol({gen_1, gen_1}), make_vecsmall3(2, 3, 1)};
  for (GEN x : xs) EXPECT_TRUE(same(gpow_word(x, -1), inverse(x))) << type_name(typ(x));
  EXPECT_EQ(error_of([] { gpow_word(gen_0, -1); }), e_DIVZERO);
  // 2 is not zero modulo 4 but shares a factor with it, so the error is e_INV and not e_DIVZERO.
  EXPECT_EQ(error_of([] { gpow_word(mod(2, 4), -1); }), e_INV);
}

TEST_F(Powers, SmallRationalCases) {
  EXPECT_EQ(H(gpow_word(Zs(-2), 3)), "-8");
  GEN f = gpow_word(Zs(-2), -3);
  ASSERT_EQ(typ(f), t_FRAC);
  EXPECT_EQ(H(comp(f, 1)), "-1");
  EXPECT_EQ(H(comp(f, 2)), "8");
  // The bases 1 and -1 give back the shared constants for negative exponents too, with the parity
  // of the exponent choosing the sign.
  EXPECT_EQ(gpow_word(Zs(1), -5), gen_1);
  EXPECT_EQ(gpow_word(Zs(-1), -3), gen_m1);
  EXPECT_EQ(gpow_word(Zs(-1), -4), gen_1);
  GEN g = gpow_word(frac(2, 3), -2);
  EXPECT_EQ(H(comp(g, 1)), "9");
  EXPECT_EQ(H(comp(g, 2)), "4");
  // Inverting gives (-3/1)^3 = -27, which is -1b in hex. A denominator of 1 must not survive as a
  // t_FRAC, so the type is checked before the value.
  GEN h = gpow_word(frac(-1, 3), -3);
  EXPECT_EQ(typ(h), t_INT);
  EXPECT_EQ(H(h), "-1b");
  GEN k = gpow_word(frac(-2, 3), 3);
  EXPECT_EQ(H(comp(k, 1)), "-8");
  EXPECT_EQ(H(comp(k, 2)), "1b");
  EXPECT_EQ(gpow_word(gen_0, 5), gen_0);
  EXPECT_EQ(error_of([] { gpow_word(gen_0, -2); }), e_DIVZERO);
  // Mod(3, 7)^-2 = 5^2 = 4
  EXPECT_EQ(H(comp(gpow_word(mod(3, 7), -2), 2)), "4");
  // n = 1 is a copy, clone bit cleared
  GEN c = gpow_word(Zs(5), 1);
  EXPECT_EQ(H(c), "5");
}

TEST_F(Powers, IntegerPowersAgainstPython) {
  for (const zpow_case& c : zpow_cases) {
    ulong av = avma;
    GEN x = Z(c.x);
    EXPECT_EQ(H(Z_pow_word(x, c.n)), c.r) << c.x << "^" << c.n;
    // gpow_word takes a signed exponent, so a value of 2^31 or more would turn negative in a
    // 32-bit long and ask for an inverse power.
    if (c.n < 0x80000000UL) {
      EXPECT_EQ(H(gpow_word(x, (long)c.n)), c.r) << c.x << "^" << c.n;
    }
    // Z_pow_words takes its base as one unsigned word. lgefint counts two code words, so at most 3
    // means that the magnitude fits in a single word.
    if (sgn(x) >= 0 && lgefint(x) <= 3) {
      EXPECT_EQ(H(Z_pow_words(int_low_word(x), c.n)), c.r) << c.x << "^" << c.n;
    }
    avma = av;
  }
  EXPECT_EQ(W_pow(3, 0), 1UL);
  EXPECT_EQ(W_pow(3, 20), 3486784401UL);
  EXPECT_EQ(W_pow(2, 31), 0x80000000UL);
  EXPECT_EQ(W_pow(7, 13), (ulong)96889010407ULL);  // wraps modulo 2^32
  // the result sits at the caller's mark
  GEN x = Zs(12345);
  ulong av = avma;
  GEN y = Z_pow_word(x, 20);
  // The stack grows downwards, so a result whose end equals the old avma leaves no scratch data
  // between itself and the caller's mark.
  EXPECT_EQ((ulong)(y + lgefint(y)), av);
}

TEST_F(Powers, Monomials) {
  // Coefficients are listed from the constant term up. The result has degree 2*5 = 10, hence
  // length 10 + 3 = 13, and its leading coefficient 3^5 = 243 (f3 in hex) sits at index 12.
  GEN p = gpow_word(pol({gen_0, gen_0, Zs(3)}), 5);  // (3x^2)^5
  ASSERT_EQ(typ(p), t_POL);
  EXPECT_EQ(lg(p), 13);
  EXPECT_EQ(H(comp(p, 12)), "f3");
  for (long i = 2; i < 12; i++) EXPECT_EQ(comp(p, i), gen_0);
  // The result is 4/x^6: the 2 from the coefficient's denominator moves to the numerator as 2^2,
  // which leaves a monic denominator of degree 6 with its leading term at index 8.
  GEN r = gpow_word(pol({gen_0, gen_0, gen_0, frac(1, 2)}), -2);  // (x^3/2)^-2
  ASSERT_EQ(typ(r), t_RFRAC);
  EXPECT_EQ(H(comp(r, 1)), "4");
  GEN d = comp(r, 2);
  ASSERT_EQ(typ(d), t_POL);
  EXPECT_EQ(lg(d), 9);
  EXPECT_TRUE(gtestone(comp(d, 8)));
  // (2 x)^-3: no denominator to clear
  GEN s = gpow_word(pol({gen_0, Zs(2)}), -3);
  ASSERT_EQ(typ(s), t_RFRAC);
  EXPECT_EQ(H(comp(s, 1)), "1");
  EXPECT_EQ(H(comp(comp(s, 2), 5)), "8");
  EXPECT_EQ(error_of([] { gpow_word(pol({gen_0, gen_1}), 1L << 24); }), e_MISC);
  // The degree would be 2 * 2^30 = 2^31, which does not fit a signed 32-bit long, so the product
  // of degree and exponent can itself overflow and must still end in e_MISC.
  EXPECT_EQ(error_of([] { gpow_word(pol({gen_0, gen_0, gen_1}), 1L << 30); }), e_MISC);
}

TEST_F(Powers, PolynomialsAgainstSympy) {
  GEN p = gpow_word(pol({gen_1, gen_1}), 50);
  ASSERT_EQ(typ(p), t_POL);
  ASSERT_EQ(lg(p), 53);
  for (long k = 0; k <= 50; k++) EXPECT_EQ(H(comp(p, k + 2)), one_plus_x_50[k]) << k;
  GEN q = gpow_word(pol({Zs(-3), Zs(2)}), 13);
  ASSERT_EQ(lg(q), 16);
  for (long k = 0; k <= 13; k++) EXPECT_EQ(H(comp(q, k + 2)), two_x_minus_3_13[k]) << k;
}

TEST_F(Powers, OtherTypesByBinaryPowering) {
  GEN z = gpow_word(make_complex(gen_1, gen_1), 10);  // (1 + i)^10 = 32 i
  ASSERT_EQ(typ(z), t_COMPLEX);
  EXPECT_TRUE(gtestzero(comp(z, 1)));
  EXPECT_EQ(H(comp(z, 2)), "20");
  // make_col2 builds columns, so M has rows [1, 1] and [0, 1], and its n-th power has n in the
  // upper right corner.
  GEN M = make_mat2(make_col2(gen_1, gen_0), make_col2(gen_1, gen_1));
  GEN M5 = gpow_word(M, 5);
  EXPECT_EQ(H(mcoef(M5, 1, 2)), "5");
  EXPECT_EQ(H(mcoef(M5, 2, 1)), "0");
  GEN r = gpow_word(real_from_word(3, 4), 3);
  EXPECT_EQ(R_cmp(r, real_from_word(27, 4)), 0);
  GEN T = pol({gen_1, gen_0, gen_1});
  GEN i2 = gpow_word(make_polmod(pol({gen_0, gen_1}), T), 2);  // Mod(x, x^2+1)^2
  ASSERT_EQ(typ(i2), t_POLMOD);
  EXPECT_TRUE(gtestmone(comp(i2, 2)));
  GEN perm = gpow_word(make_vecsmall3(2, 3, 1), 3);
  EXPECT_EQ(perm[1], 1);
  EXPECT_EQ(perm[2], 2);
  // rational functions: numerator and denominator raised, then inverted
  GEN f = make_rfrac(gen_2, pol({gen_1, gen_1}));
  GEN f3 = gpow_word(f, 3);
  ASSERT_EQ(typ(f3), t_RFRAC);
  EXPECT_EQ(H(comp(f3, 1)), "8");
  EXPECT_EQ(lg(comp(f3, 2)), 6);
  GEN g = gpow_word(f, -2);  // (1 + x)^2 / 4, a polynomial
  ASSERT_EQ(typ(g), t_POL);
  EXPECT_EQ(lg(g), 5);
  // Index 3 holds the coefficient of x in (1 + 2x + x^2)/4, which is 2/4 and must come out reduced
  // to 1/2.
  EXPECT_EQ(H(comp(comp(g, 3), 1)), "1");
  EXPECT_EQ(H(comp(comp(g, 3), 2)), "2");
}

TEST_F(Powers, PadicPowers) {
  // 1 + O(2) squared: the unit is known modulo 8
  GEN a = gpow_word(padic(2, 0, 1, 1), 2);
  EXPECT_EQ(precp(a), 3);
  EXPECT_EQ(H(comp(a, 3)), "8");
  EXPECT_EQ(H(comp(a, 4)), "1");
  // (3 + O(2^2))^2: two digits plus one
  GEN b = gpow_word(padic(2, 0, 3, 2), 2);
  EXPECT_EQ(precp(b), 3);
  EXPECT_EQ(H(comp(b, 4)), "1");
  // (2 + O(3^2))^3 = 8 + O(3^3), and its inverse power
  GEN c = gpow_word(padic(3, 0, 2, 2), 3);
  EXPECT_EQ(precp(c), 3);
  EXPECT_EQ(H(comp(c, 3)), "1b");
  EXPECT_EQ(H(comp(c, 4)), "8");
  GEN d = gpow_word(padic(3, 0, 2, 2), -3);
  EXPECT_EQ(H(comp(d, 4)), "11");  // 17 = 8^-1 mod 27
  // exponents prime to p keep the precision; valuations multiply
  GEN e = gpow_word(padic(5, 1, 2, 3), 4);
  EXPECT_EQ(valp(e), 4);
  EXPECT_EQ(precp(e), 3);
  EXPECT_EQ(H(comp(e, 4)), "10");  // 16 mod 125
  GEN f = gpow_word(padic(5, 2, 3, 3), -2);
  EXPECT_EQ(valp(f), -4);
  EXPECT_EQ(H(comp(f, 4)), "e");  // 9^-1 = 14 mod 125
  // zeros
  GEN z = padic(3, 5, 0, 0);
  // Slot 3 holds p to the number of known digits, as the 8 for three binary digits above shows. A
  // zero has no known digits, so it must hold 3^0 = 1.
  z[3] = (long)gen_1;
  GEN z2 = gpow_word(z, 2);
  EXPECT_EQ(valp(z2), 10);
  EXPECT_EQ(precp(z2), 0);
  EXPECT_EQ(comp(z2, 4), gen_0);
  EXPECT_EQ(error_of([&] { gpow_word(z, -2); }), e_DIVZERO);
  // Doubling the valuation 20000 gives 40000, which is past the range a p-adic valuation can hold.
  EXPECT_EQ(error_of([] { gpow_word(padic(3, 20000, 1, 2), 2); }), e_VALPOVF);
}

TEST_F(Powers, ExponentsBeyondAWord) {
  GEN N = Z("10000000000");  // 2^40
  // 2^(2^40) is too long to store, so it raises e_LGOVF. The bases 1, -1 and 0 below have to be
  // settled before that size test, since their powers stay small for any exponent.
  EXPECT_EQ(error_of([&] { gpow_Z(gen_2, N); }), e_LGOVF);
  EXPECT_EQ(gpow_Z(gen_1, N), gen_1);
  EXPECT_EQ(gpow_Z(gen_m1, N), gen_1);
  EXPECT_EQ(gpow_Z(gen_m1, Z_add_sword(N, 1)), gen_m1);
  EXPECT_EQ(gpow_Z(gen_0, N), gen_0);
  EXPECT_EQ(error_of([&] { gpow_Z(gen_0, Z_neg_copy(N)); }), e_DIVZERO);
  EXPECT_EQ(error_of([&] { gpow_Z(frac(1, 2), N); }), e_LGOVF);
  GEN m = gpow_Z(mod(2, 1000003), Z(big_exponent));
  ASSERT_EQ(typ(m), t_INTMOD);
  EXPECT_EQ(int_to_uword(comp(m, 2)), two_to_big_mod);
  // p-adic units: the precision grows by v_p(N)
  GEN e = gpow_Z(padic(2, 0, 3, 3), N);
  EXPECT_EQ(precp(e), 43);
  EXPECT_EQ(H(comp(e, 4)), "40000000001");  // 3^(2^40) = 1 + 2^42 mod 2^43
  // With valuation 1 the result would have valuation 2^40, which does not fit. The unit above has
  // valuation 0 and avoids this. The error here is e_LGOVF, whereas the word routine reports
  // e_VALPOVF.
  EXPECT_EQ(error_of([&] { gpow_Z(padic(2, 1, 1, 3), N); }), e_LGOVF);
  // small exponents go to the word routine
  EXPECT_EQ(H(gpow_Z(Zs(3), Zs(4))), "51");
  GEN neg = gpow_Z(Zs(2), Zs(-2));
  EXPECT_EQ(typ(neg), t_FRAC);
  // other types by binary powering on the integer: a permutation of order 3
  GEN p = gpow_Z(make_vecsmall3(2, 3, 1), Z("30000000001"));  // 1 mod 3
  EXPECT_EQ(p[1], 2);
  EXPECT_EQ(p[3], 1);
}

TEST_F(Powers, HalfPowers) {
  GEN x = real_from_word(4, 4);
  // The second argument counts halves: 3 means 4^(3/2) = 8, 2 gives x back and -2 gives 1/4.
  EXPECT_EQ(R_cmp(gpow_half(x, 3), real_from_word(8, 4)), 0);
  EXPECT_EQ(R_cmp(gpow_half(x, 2), x), 0);
  EXPECT_EQ(R_cmp(gpow_half(x, -2), R_div_sword(real_one(4), 4)), 0);
  // An odd number of halves takes a square root, so a negative real base leads to a complex
  // result.
  GEN m = gpow_half(real_from_word(-4, 4), 1);
  EXPECT_EQ(typ(m), t_COMPLEX);
  EXPECT_EQ(error_of([] { gpow_half(gen_2, 3); }), e_TYPE);
}

}  // namespace
