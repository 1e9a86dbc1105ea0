// Extrema, exponents, floating values of quadratic numbers, the absolute
// value and the digit size.
#include "tests/generic/build.h"

using namespace vesk;
using namespace vt;

namespace {

struct Extrema : StackGuard {};

TEST_F(Extrema, MaxAndMin) {
  struct Case {
    GEN x, y;
    const char* max;
    long max_type;
    const char* min;
    long min_type;
  } cases[] = {
      // a tie gives the second argument to both
      {Z(1), R(1.0), "1.0000000000000000000", t_REAL, "1.0000000000000000000", t_REAL},
      {R(1.0), Z(1), "1", t_INT, "1", t_INT},
      {Z(2), Q(3, 2), "2", t_INT, "3/2", t_FRAC},
      {Str("a"), Z(5), "a", t_STR, "5", t_INT},
  };
  for (const Case& t : cases) {
    GEN a = max(t.x, t.y), b = min(t.x, t.y);
    EXPECT_EQ(S(a), t.max);
    EXPECT_EQ(typ(a), t.max_type);
    EXPECT_EQ(S(b), t.min);
    EXPECT_EQ(typ(b), t.min_type);
    EXPECT_TRUE(a != t.x && a != t.y);  // copies
  }
  EXPECT_EQ(error_of([] { max(X(), Z(1)); }), e_TYPE);
  // On a tie both word variants keep the word, returned as a t_INT, whereas max and min would give
  // the second argument, here the real 3.0.
  EXPECT_EQ(typ(max_sword(3, R(3.0))), t_INT);
  EXPECT_EQ(typ(min_sword(3, R(3.0))), t_INT);
  EXPECT_EQ(S(max_sword(2, Q(5, 2))), "5/2");
  EXPECT_EQ(S(min_sword(2, Q(5, 2))), "2");
}

TEST_F(Extrema, VecmaxAndVecmin) {
  EXPECT_EQ(S(vecmax(Vec({Z(3), Z(7), Z(7)}))), "7");
  EXPECT_EQ(S(vecmin(Col({Z(3), Q(-1, 2), Z(7)}))), "-1/2");
  EXPECT_EQ(S(vecmax(Z(5))), "5");
  // the first of equal extrema, a matrix read column by column
  EXPECT_EQ(typ(vecmax(Vec({Z(1), R(1.0)}))), t_INT);
  EXPECT_EQ(typ(vecmin(Vec({R(1.0), Z(1)}))), t_REAL);
  GEN M = Mat({{1, 0}, {9, 2}});  // columns [1, 9]~ and [0, 2]~
  // Column 1 is [1, 9]~ and column 2 is now [9.0, 2]~. Reading by columns meets the integer 9
  // first, so vecmax gives t_INT; reading by rows would meet 9.0 first and give t_REAL.
  compref(comp(M, 2), 1) = R(9.0);
  EXPECT_EQ(typ(vecmax(M)), t_INT);
  EXPECT_EQ(S(vecmin(M)), "1");
  EXPECT_EQ(error_of([] { vecmax(Vec({})); }), e_MISC);
  EXPECT_EQ(error_of([] { vecmin(alloc_typed(1, t_MAT)); }), e_MISC);
  EXPECT_EQ(error_of([] { vecmax(make_mat1(Col({}))); }), e_MISC);
  EXPECT_EQ(error_of([] { vecmax(Vec({Z(1), X()})); }), e_TYPE);
}

TEST_F(Extrema, Exponents) {
  // For 1/3 this is 0 - 1 = -1, while the floor of log2(1/3) is -2, so the result for a fraction
  // can be one too large.
  EXPECT_EQ(gexpo(Q(1, 3)), -1);  // the difference of the exponents
  EXPECT_EQ(gexpo(Cx(1, 1000)), 9);
  EXPECT_EQ(gexpo(P({1, 0, 5})), 2);
  EXPECT_EQ(gexpo(Vec({})), -(1L << 29));
  EXPECT_EQ(error_of([] { gexpo(Str("a")); }), e_TYPE);
}

TEST_F(Extrema, QuadraticNumbersAsReals) {
  // x^2 - x has the root 1: the real root is taken whenever D >= 0
  GEN one = quad_to_real(Quad(0, -1, Z(0), Z(1)), 4);
  ASSERT_EQ(typ(one), t_REAL);
  EXPECT_EQ(rtodbl(one), 1.0);
  GEN w = quad_to_real(Quad(-2, 0, Z(-2), Z(1)), 4);  // sqrt(2) - 2
  EXPECT_NEAR(rtodbl(w), -0.5857864376269049, 1e-15);
  EXPECT_EQ(quad_to_real(Quad(1, 0, Z(0), Z(0)), 4), gen_0);
  // The discriminant of x^2 + 1 is negative, so 5 + 3w has no real value. The result is an inexact
  // zero, unlike the exact gen_0 for 0 + 0w above.
  GEN z = quad_to_real(Quad(1, 0, Z(5), Z(3)), 2);
  EXPECT_EQ(typ(z), t_REAL);
  EXPECT_EQ(sgn(z), 0);
  EXPECT_EQ(expo(z), 2);
}

TEST_F(Extrema, AbsoluteValue) {
  // A polynomial changes sign when its leading coefficient is negative: -x + 2 becomes x - 2. A
  // series goes by its lowest term, so x - 1 + O(x^3) becomes 1 - x + O(x^3).
  struct Case {
    GEN x;
    const char* out;
  } cases[] = {
      {Cx(3, 4), "5"},
      {Cx(Q(3, 4), Z(1)), "5/4"},
      {Z(-3), "3"},
      {Q(-2, 3), "2/3"},
      {P({1, -2}), "x - 2"},
      {P({-1, 2}), "x - 2"},
      {P(0, {Q(-1, 2), Z(1)}), "1/2*x - 1"},
      {P(0, {Mod(1, 3), Z(1)}), "Mod(1, 3)*x + 1"},
      {Vec({Z(-1), Cx(0, -2)}), "[1, 2]"},
      {gplus(P({1, -1}), O(3)), "1 - x + O(x^3)"},
  };
  for (const Case& t : cases) EXPECT_EQ(S(gabs(t.x, 4)), t.out) << S(t.x);
  // The norm 9 + 16 = 25 is a perfect square, so the root stays an exact integer at any requested
  // precision.
  EXPECT_EQ(typ(gabs(Cx(3, 4), 4)), t_INT);
  // sqrt(2) to 64 bits, from mpmath
  GEN r = gabs(Cx(1, 1), 4);
  ASSERT_EQ(typ(r), t_REAL);
  EXPECT_EQ(expo(r), 0);
  EXPECT_EQ((ulong)r[2], 0xb504f333UL);
  EXPECT_EQ((ulong)r[3], 0xf9de6484UL);
  GEN m = gabs(R(-1.5), 4);
  EXPECT_EQ(rtodbl(m), 1.5);
  EXPECT_NEAR(rtodbl(gabs(Quad(-2, 0, Z(-2), Z(1)), 4)), 0.5857864376269049, 1e-15);
  EXPECT_EQ(error_of([] { gabs(O(1), 4); }), e_MISC);
  EXPECT_EQ(error_of([] { gabs(gplus(X(), O(3)), 4); }), e_MISC);
  EXPECT_EQ(error_of([] { gabs(Str("a"), 4); }), e_TYPE);
}

TEST_F(Extrema, DigitSize) {
  // The count is an upper estimate, not an exact length: 2^33 = 8589934592 has ten digits but
  // gives 11. A vector gives the largest count among its entries.
  struct Case {
    GEN x;
    long n;
  } cases[] = {
      {Z(0), 0},
      {Z(1000), 4},
      {Z_shift(gen_1, 33), 11},
      {Q(1, 3), 1},
      {Vec({Z(1), Z(-1000)}), 4},
      {Vec({Z(0), zero_pol(0)}), 0},
      {R(1.0), 1},
  };
  for (const Case& t : cases) EXPECT_EQ(sizedigit(t.x), t.n) << S(t.x);
}

}  // namespace
