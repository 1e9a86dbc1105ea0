// The tests, orders, negation, exponents, variables, valuations,
// normalisations and p-adic conversions the operators stand on.
#include "tests/generic/build.h"

using namespace vesk;
using namespace vt;

namespace {

struct Helpers : StackGuard {};

TEST_F(Helpers, ZeroOneAndEquality) {
  // a real zero of larger exponent swallows the other part
  EXPECT_TRUE(gtestzero(Cx(R(1.0e-30), real_zero_expo(-20))));
  EXPECT_FALSE(gtestzero(Cx(R(1.0), real_zero_expo(-20))));
  EXPECT_FALSE(gtestzero(Q(1, 2)));
  EXPECT_TRUE(gtestzero(Vec({})));
  EXPECT_TRUE(gtestzero(zero_padic(Z(3), 2)));
  EXPECT_TRUE(gtestone(P({1})));
  EXPECT_TRUE(gtestone(Padic(3, 0, 2, 1)));
  EXPECT_FALSE(gtestone(Padic(3, 1, 2, 1)));
  EXPECT_TRUE(gtestmone(Mod(6, 7)));
  EXPECT_TRUE(gtestmone(Padic(3, 0, 2, -1)));
  EXPECT_TRUE(gtestmone(R(-1.0)));
  EXPECT_TRUE(gtestmone(make_polmod(P({-1}), P({1, 0, 1}))));
  ulong av = avma;
  EXPECT_TRUE(gtestequal(Z(1), R(1.0)));  // through the difference
  GEN str = alloc_typed(2, t_STR);
  str[1] = 'x';
  EXPECT_FALSE(gtestequal(X(), str));  // an error in the difference: unequal
  EXPECT_TRUE(gtestequal(P({1}), Z(1)));
  EXPECT_TRUE(gtestequal(zero_pol(0), zero_pol(1)));
  EXPECT_FALSE(gtestequal(X(0), X(1)));
  EXPECT_TRUE(gtestequal(gquotient(gen_1, X()), gquotient(Z(2), P({2, 0}))));
  // Taken together, these two lines require gen_0 and gnil to be different objects that still
  // compare equal, so a pointer comparison cannot replace gtestequal.
  EXPECT_FALSE(gtestequal(gen_0, gnil) && gen_0 == gnil);
  EXPECT_TRUE(gtestequal(gen_0, gnil));
  EXPECT_TRUE(gtestexact0(Vec({Z(0), zero_pol(0)})));
  // A real zero is only known to be small, so it passes gtestzero in the cases above but is not an
  // exact zero.
  EXPECT_FALSE(gtestexact0(real_zero_expo(-5)));
  EXPECT_TRUE(gtestexact0(Mod(0, 5)));
  (void)av;
}

TEST_F(Helpers, Orders) {
  EXPECT_EQ(gsigne(Q(-3, 4)), -1);
  EXPECT_EQ(error_of([] { gsigne(X()); }), e_TYPE);
  EXPECT_EQ(gcompare(Z(1), R(1.5)), -1);
  EXPECT_EQ(gcompare(Q(1, 3), R(0.25)), 1);
  EXPECT_EQ(gcompare(Q(1, 3), Q(2, 6)), 0);
  EXPECT_EQ(gcompare(Z(0), R(-2.0)), 1);
  EXPECT_EQ(error_of([] { gcompare(Z(1), Cx(1, 1)); }), e_TYPE);
  EXPECT_EQ(gcomparesg(3, Q(7, 2)), -1);
  // The second operand does not fit in 32 bits, so the order must come from its sign and size and
  // not from a truncated word.
  EXPECT_EQ(gcomparesg(-3, Zs("-10000000000")), 1);
  EXPECT_EQ(gcomparesg(0, R(-0.5)), 1);
}

TEST_F(Helpers, NegationAndExponents) {
  GEN m = Mod(2, 7);
  GEN n = negation_i(m);
  EXPECT_EQ(S(n), "Mod(5, 7)");
  EXPECT_EQ(comp(n, 1), comp(m, 1));  // the modulus is shared
  // Without the suffix the modulus is copied, so a caller that may release or overwrite m needs
  // this form and not negation_i.
  n = negation(m);
  EXPECT_NE(comp(n, 1), comp(m, 1));
  // -1 is 8 modulo 9, which is 2 + 2*3: the digits are those of the complement, not the negated
  // digits.
  EXPECT_EQ(S(negation(Padic(3, 0, 2, 1))), "2 + 2*3 + O(3^2)");
  EXPECT_EQ(S(negation(Perm({1, -2}))), "Vecsmall([-1, 2])");
  EXPECT_EQ(negation_i(gen_0), gen_0);
  EXPECT_EQ(error_of([] { negation(alloc_typed(2, t_LIST)); }), e_TYPE);
  // An exact zero has no exponent and answers with a fixed very low value; a real zero, further
  // down, reports the exponent it carries.
  EXPECT_EQ(gexpo(Z(0)), -(1L << 29));
  EXPECT_EQ(gexpo(Z(1)), 0);
  EXPECT_EQ(gexpo(Q(3, 2)), 0);
  EXPECT_EQ(gexpo(real_zero_expo(-34)), -34);
  // A vector answers with the largest exponent among its entries: 1000 lies between 2^9 and 2^10,
  // hence 9.
  EXPECT_EQ(gexpo(Vec({Z(1), Z(1000)})), 9);
}

TEST_F(Helpers, FloatingValues) {
  // The first two arguments are the constant and linear coefficients of the polynomial of w, here
  // w^2 - w + 1. Its discriminant -3 is negative, so the result is complex; the rational part
  // stays exact and only the imaginary part becomes real.
  GEN w = quad_to_real(Quad(1, -1, Z(0), Z(1)), 4);  // (1 + sqrt(-3))/2
  ASSERT_EQ(typ(w), t_COMPLEX);
  EXPECT_EQ(S(comp(w, 1)), "1/2");
  EXPECT_NEAR(rtodbl(comp(w, 2)), 0.8660254037844386, 1e-15);
  // Here w^2 - w - 1 has discriminant 5, so the value is a plain real.
  GEN g = quad_to_real(Quad(-1, -1, Z(1), Z(1)), 4);  // 1 + golden ratio
  EXPECT_NEAR(rtodbl(g), 2.618033988749895, 1e-15);
  EXPECT_EQ(quad_to_real(Quad(1, 0, Z(0), Z(0)), 4), gen_0);
  EXPECT_EQ(lg(gtofp(Q(1, 3), 5)), 5);
  EXPECT_EQ(error_of([] { gtofp(Mod(1, 3), 4); }), e_TYPE);
}

TEST_F(Helpers, VariablesAndPrecision) {
  GEN xy = gplus(X(0), X(1));
  // The main variable is the one with the lowest number; the vector below, holding variables 2 and
  // 1, answers 1 by the same rule.
  EXPECT_EQ(gvar(xy), 0);
  EXPECT_EQ(gvar_secondary(xy), 1);
  EXPECT_EQ(gvar(Z(3)), NO_VARIABLE);
  EXPECT_EQ(gvar(Vec({X(2), X(1)})), 1);
  // The value is a constant, so the variable can only come from the modulus.
  EXPECT_EQ(gvar(make_polmod(Z(1), P({1, 0, 1}, 3))), 3);
  EXPECT_EQ(error_of([] { gvar(make_vecsmall1(1)); }), e_TYPE);
  // The length follows from the exponent as two words plus 32 bits a word, rounded up: 64 bits
  // give 2 + 2 = 4, and the 70 bits further down give 2 + 3 = 5.
  EXPECT_EQ(scalar_precision(real_zero_expo(-64)), 4);
  EXPECT_EQ(scalar_precision(Cx(Z(1), Z(2))), 0);
  EXPECT_EQ(scalar_precision(Cx(R(1.0), R(1.0))), lg(R(1.0)));
  EXPECT_EQ(scalar_precision(Cx(real_zero_expo(-70), Z(1))), 5);
  EXPECT_TRUE(ginexact(Vec({Z(1), P(0, {R(1.0), Z(2)})})));
  EXPECT_FALSE(ginexact(gquotient(gen_1, X())));
}

TEST_F(Helpers, SimplificationAndInverse) {
  EXPECT_EQ(S(simplify_i(P({5}))), "5");
  EXPECT_EQ(typ(simplify_i(P({5}))), t_INT);
  EXPECT_EQ(S(simplify_i(Cx(Z(3), Z(0)))), "3");
  EXPECT_EQ(simplify_i(zero_pol(0)), gen_0);
  // The sign moves to the numerator, so the denominator stays positive; a denominator that becomes
  // 1, as for 1/4 below, leaves an integer.
  EXPECT_EQ(S(inverse(Z(-4))), "-1/4");
  EXPECT_EQ(S(inverse(Q(-3, 4))), "-4/3");
  EXPECT_EQ(S(inverse(Q(1, 4))), "4");
  EXPECT_EQ(S(inverse(Mod(3, 7))), "Mod(5, 7)");
  // The number is 3 * 2 + O(3^3). The unit 2 has inverse 5 = 2 + 3 modulo 9, and the valuation
  // changes sign, so both digits survive but the absolute precision drops to O(3).
  EXPECT_EQ(S(inverse(Padic(3, 1, 2, 2))), "2*3^-1 + 1 + O(3)");
  EXPECT_EQ(S(inverse(Perm({2, 3, 1}))), "Vecsmall([3, 1, 2])");
  EXPECT_EQ(error_of([] { inverse(Perm({0, 1})); }), e_MISC);
  EXPECT_EQ(error_of([] { inverse(Z(0)); }), e_DIVZERO);
  EXPECT_EQ(error_of([] { inverse(Vec({Z(1)})); }), e_TYPE);
  EXPECT_EQ(S(inverse(gquotient(P({1, 1}), P({1, 0, 0})))), "x^2/(x + 1)");
  EXPECT_EQ(S(inverse(gquotient(Z(3), X()))), "1/3*x");
}

TEST_F(Helpers, Valuations) {
  const long inf = 2147483647L;
  EXPECT_EQ(ggval(Z(0), Z(3)), inf);
  EXPECT_EQ(error_of([] { ggval(Z(12), Z(1)); }), e_MISC);
  EXPECT_EQ(ggval(Mod(12, 36), Z(2)), 2);
  EXPECT_EQ(error_of([] { ggval(Mod(3, 7), Z(3)); }), e_MISC);
  EXPECT_EQ(ggval(P({1, 0, 1, 0, 0, 0, 0}), P({1, 0, 0})), 2);  // x^4 + x^6 at x^2
  EXPECT_EQ(ggval(Z_shift(gen_1, 100), Z(2)), 100);
  EXPECT_EQ(ggval(Q(9, 8), Z(2)), -3);
  EXPECT_EQ(ggval(Padic(5, 3, 2, 1), Z(5)), 3);
  EXPECT_EQ(ggval(gquotient(P({1, 0, 0}), P({1, 1})), X()), 2);
  // At an integer prime a polynomial takes the smallest valuation of its coefficients: 0 for x +
  // 1, and 1 for 9*x + 3.
  EXPECT_EQ(ggval(P({1, 1}), Z(3)), 0);
  EXPECT_EQ(ggval(P({9, 3}), Z(3)), 1);
  EXPECT_EQ(ggval(gplus(P({1, 0, 0}), O(5)), X()), 2);
}

TEST_F(Helpers, PolynomialsAsSeriesAndNormalisation) {
  GEN p = P({1, 0, 0, 0});  // x^3
  EXPECT_EQ(pol_lowvaluation(p, nullptr), 3);
  EXPECT_EQ(pol_lowvaluation(zero_pol(0), nullptr), 2147483647L);
  // The second argument is the length of the series object, two words more than its number of
  // terms: 5 leaves three terms, x^3 to x^5. A length of 2, refused below, would leave none.
  GEN s = greffe(p, 5, 1);
  EXPECT_EQ(S(s), "x^3 + O(x^6)");
  s = greffe(P({1, 2}), 4, 1);
  EXPECT_EQ(S(s), "2 + x + O(x^2)");
  EXPECT_EQ(error_of([] { greffe(Z(1), 4, 1); }), 38);
  EXPECT_EQ(error_of([] { greffe(X(), 2, 1); }), e_MISC);
  // Each leading zero dropped raises the valuation by one and shortens the object by one word.
  // Valuation 1 with three terms becomes 3 with one, so the error term O(x^4) does not move.
  GEN z = alloc_typed(5, t_SER);  // stored coefficients 0, 0, 5
  z[1] = (long)(sign_field(1) | valp_field(1));
  z[2] = (long)gen_0;
  z[3] = (long)gen_0;
  z[4] = (long)Z(5);
  z = normalize(z);
  EXPECT_EQ(valp(z), 3);
  EXPECT_EQ(lg(z), 3);
  EXPECT_EQ(S(z), "5*x^3 + O(x^4)");
  EXPECT_EQ(S(const_to_pol(Z(3), 0)), "3");
  EXPECT_EQ(lg(const_to_pol(Z(0), 0)), 2);
  // Unlike the length given to greffe, the 3 here counts terms.
  EXPECT_EQ(S(scalar_to_ser(Z(3), 0, 3)), "3 + O(x^3)");
}

TEST_F(Helpers, PadicConversions) {
  GEN a = cvtop(Z(12), Z(2), 5);
  EXPECT_EQ(valp(a), 2);
  EXPECT_EQ(precp(a), 5);
  EXPECT_EQ(S(comp(a, 4)), "3");
  EXPECT_EQ(S(cvtop(Z(0), Z(5), 4)), "O(5^4)");
  GEN b = cvtop(Q(1, 3), Z(3), 2);
  EXPECT_EQ(valp(b), -1);
  EXPECT_EQ(S(comp(b, 4)), "1");
  EXPECT_EQ(S(cvtop(Q(1, 2), Z(3), 2)), "2 + 3 + O(3^2)");
  // A residue modulo 9 carries two digits at 3, so the request for five is cut to two.
  EXPECT_EQ(S(cvtop(Mod(7, 9), Z(3), 5)), "1 + 2*3 + O(3^2)");
  EXPECT_EQ(error_of([] { cvtop(Z(1), R(3.0), 2); }), e_MISC);
  EXPECT_EQ(error_of([] { cvtop(X(), Z(3), 2); }), e_TYPE);
  EXPECT_EQ(error_of([] { cvtop(Cx(0, 1), Z(3), 2); }), 51);  // -1 is no square mod 3
  GEN y = Padic(3, 0, 3, 1);
  // The prime and the precision are taken from y, so the results can be combined without building
  // p^d again.
  GEN c = cvtop2(Z(4), y);
  EXPECT_EQ(comp(c, 2), comp(y, 2));  // p and p^d shared
  EXPECT_EQ(comp(c, 3), comp(y, 3));
  EXPECT_EQ(error_of([&] { cvtop2(R(1.0), y); }), e_TYPE);
  EXPECT_EQ(S(padic_to_residue(Padic(3, 0, 2, 1), Z(9))), "1");
  EXPECT_EQ(error_of([] { padic_to_residue(Padic(3, 0, 2, 1), Z(27)); }), e_OP);
  EXPECT_EQ(error_of([] { padic_to_residue(Padic(3, 0, 2, 1), Z(6)); }), e_OP);
  EXPECT_EQ(error_of([] { padic_to_residue(Padic(3, 0, 2, 1), Z(0)); }), e_DIVZERO);
}

TEST_F(Helpers, FiniteFieldRecognition) {
  GEN x = P(0, {Mod(1, 7), Mod(3, 7)}), p = nullptr, T = nullptr;
  // The polynomial is passed by address because success replaces it with its lift to integer
  // coefficients, while p receives the common modulus; two different moduli, as in the next case,
  // make the answer false.
  ASSERT_TRUE(ff_poltype(&x, &p, &T));
  EXPECT_EQ(S(p), "7");
  EXPECT_EQ(S(x), "x + 3");
  x = P(0, {Mod(1, 7), Mod(1, 5)});
  p = T = nullptr;
  EXPECT_FALSE(ff_poltype(&x, &p, &T));
  // integer coefficients below the highest residue are reduced, those
  // above it are not
  x = P(0, {Z(9), Mod(1, 7), Z(8)});
  p = T = nullptr;
  ASSERT_TRUE(ff_poltype(&x, &p, &T));
  EXPECT_EQ(S(x), "9*x^2 + x + 1");
  // A zero polynomial has no coefficient from which a modulus could be read.
  GEN z = zero_pol(0);
  p = T = nullptr;
  EXPECT_FALSE(ff_poltype(&z, &p, &T));
}

}  // namespace
