// Subresultant and Ducos resultants, discriminants, the reduced
// discriminant's matrix and Newton polygons.
#include "tests/polynomials/rgx_helpers.h"
#include "polynomials/polynomials_local.h"

namespace polytest {
namespace {

using namespace vesk;

#include "tests/polynomials/tables.inc"

class Resultants : public StackTest {};

// Each table row holds two operands and their expected resultant. Both algorithms run directly and
// then through polresultant, where flags 0 and 2 must give the same text. The -1 names no
// variable, unlike the later calls that pass 0 or 1.
TEST_F(Resultants, SubresultantAndDucosAgainstSympy) {
  for (const auto& row : kResultants) {
    GEN a = parse(row[0]), b = parse(row[1]);
    EXPECT_EQ(str(subresall(a, b, nullptr)), row[2]) << row[0] << " , " << row[1];
    EXPECT_EQ(str(resultantducos(a, b)), row[2]) << row[0] << " , " << row[1];
    EXPECT_EQ(str(polresultant(a, b, -1, 0)), row[2]);
    EXPECT_EQ(str(polresultant(a, b, -1, 2)), row[2]);
  }
}

TEST_F(Resultants, BivariateAgainstSympy) {
  for (const auto& row : kResultantsXY) {
    GEN a = parse(row[0]), b = parse(row[1]);
    // Passing false writes a constant polynomial as its bare constant, so a scalar and a constant
    // polynomial both match the table text.
    EXPECT_EQ(str(subresall(a, b, nullptr), false), row[2]) << row[0] << " , " << row[1];
    EXPECT_EQ(str(resultantducos(a, b), false), row[2]) << row[0] << " , " << row[1];
  }
}

// The values follow from the product over roots. For 84, x^4 + 2x + 1 takes the values 4 and 21 at
// the roots 1 and 2 of x^2 - 3x + 2. Swapping the 1133 pair keeps the sign because 3 * 2 is even,
// and the constant 7 against degree 2 gives 7^2 = 49.
TEST_F(Resultants, HandChecked) {
  struct {
    GEN a, b;
    const char* want;
  } cases[] = {
      {polz({1, 0, 1}), polz({-1, 0, 1}), "4"},
      {polz({1, 2, 0, 0, 1}), polz({2, -3, 1}), "84"},
      {polz({1, 0, 0, 3}), polz({5, 0, 2}), "1133"},
      {polz({5, 0, 2}), polz({1, 0, 0, 3}), "1133"},
      {polz({7}), polz({1, 2, 3}), "49"},
      {pol({Q(1, 2), Z(1)}), pol({Q(1, 3), Z(1)}), "-1/6"},  // (x+1/2)(x+1/3): -1/2+1/3
  };
  for (auto& c : cases) {
    EXPECT_EQ(str(subresall(c.a, c.b, nullptr)), c.want) << str(c.a) << " , " << str(c.b);
    EXPECT_EQ(str(resultantducos(c.a, c.b)), c.want) << str(c.a) << " , " << str(c.b);
  }
  // a polynomial in another variable is a constant: res(x^2 + 1, y) = y^2
  for (long flag = 0; flag <= 2; flag++)
    EXPECT_EQ(str(polresultant(polz({1, 0, 1}), X(1), -1, flag)), "[0,0,1]") << flag;
  EXPECT_VESK_ERROR(polresultant(X(), X(), -1, 3), e_FLAG);
}

TEST_F(Resultants, LastSubresultant) {
  GEN a = gtimes(polz({1, 1}), polz({-2, 1})), b = gtimes(polz({1, 1}), polz({3, 1}));
  GEN sol;
  // This compares pointers, so a zero resultant must be the gen_0 object itself. The operands
  // share x + 1, and sol is that factor only up to a scalar, which monic_deep divides out before
  // the comparison.
  EXPECT_EQ(subresall(a, b, &sol), gen_0);
  EXPECT_EQ(str(monic_deep(sol)), "[1,1]");
  GEN c = polz({1, 0, 1});
  // With coprime operands the first remainder is already the constant 2, so sol is the last
  // nonconstant term of the sequence, here the second operand.
  EXPECT_EQ(str(subresall(c, polz({-1, 0, 1}), &sol)), "4");
  EXPECT_EQ(str(sol), "[-1,0,1]");
}

TEST_F(Resultants, WithRespectToAVariable) {
  // res_y(x^2 + y^2 - 1, x - y) = 2x^2 - 1
  GEN y = X(1);
  GEN f = gplus(polz({-1, 0, 1}), sqr(y));
  GEN g = gminus(X(), y);
  // g vanishes at y = x, where f is 2x^2 - 1; the leading coefficient -1 of g enters squared and
  // leaves the sign alone.
  EXPECT_EQ(str(polresultant(f, g, 1, 0)), "[-1,0,2]");
  EXPECT_EQ(str(polresultant(f, g, 1, 2)), "[-1,0,2]");
  // neither involves y: both are constants for it
  EXPECT_EQ(str(polresultant(polz({1, 1}), polz({2, 1}), 1, 0)), "1");
  // the main variable itself changes nothing
  EXPECT_EQ(str(polresultant(polz({1, 0, 1}), polz({-1, 0, 1}), 0, 0)), "4");
}

class Discriminants : public StackTest {};

TEST_F(Discriminants, DegreesOneToSevenAgainstSympy) {
  for (const auto& row : kDiscs) EXPECT_EQ(str(poldisc(parse(row[0]), -1)), row[1]) << row[0];
}

// Besides polynomials, poldisc takes i and a class modulo x^2 + 1, both giving the discriminant of
// x^2 + 1. It works through a vector entry by entry, and for the form (1, 1, 6) it gives 1 - 4 * 6
// = -23. A plain fraction is a type error.
TEST_F(Discriminants, OtherTypesAndVariables) {
  EXPECT_EQ(str(poldisc(polz({1, 0, 1}), -1)), "-4");
  EXPECT_EQ(str(poldisc(make_complex(Z(0), Z(1)), -1)), "-4");
  EXPECT_EQ(str(poldisc(polz({0, -1, 0, 1}), -1)), "4");
  EXPECT_EQ(str(poldisc(make_polmod(X(), polz({1, 0, 1})), -1)), "-4");
  EXPECT_EQ(str(poldisc(make_vec2(polz({1, 0, 1}), polz({-2, 0, 1})), -1)), "vec(-4,8)");
  EXPECT_EQ(str(poldisc(zero_pol(0), -1)), "0");
  GEN qf = alloc_typed(4, t_QFI);
  qf[1] = (long)Z(1);
  qf[2] = (long)Z(1);
  qf[3] = (long)Z(6);
  EXPECT_EQ(str(poldisc(qf, -1)), "-23");
  EXPECT_VESK_ERROR(poldisc(Q(1, 2), -1), e_TYPE);
  // disc_y(x^2 y + y^3 - x) = -4x^6 - 27x^2 (x is variable 0)
  GEN y = X(1);
  GEN P = gminus(gplus(gtimes(polz({0, 0, 1}), y), gtimes(y, sqr(y))), X());
  // This is -4p^3 - 27q^2 for y^3 + py + q, with p = x^2 and q = -x.
  EXPECT_EQ(str(poldisc(P, 1)), "[0,0,-27,0,0,0,-4]");
  // a polynomial that does not involve v has discriminant 0 with respect to it
  EXPECT_TRUE(gtestzero(poldisc(polz({1, 0, 1}), 1)));
  // a variable of lower priority than the polynomial's own: disc_w(z^2 + w) = 1
  GEN Q2 = gplus(sqr(polz({0, 1}, 2)), polz({0, 1}, 3));  // z = var 2, w = var 3
  // In w the polynomial has degree 1, so there is no pair of roots and the empty product is 1.
  EXPECT_EQ(str(poldisc(Q2, 3)), "1");
}

TEST_F(Discriminants, ReducedDiscriminantMatrixAndErrors) {
  // The columns are 2x, the derivative, times 1 and x, reduced modulo x^2 + 1: 2x gives (0, 2),
  // and 2x^2 = -2 gives (-2, 0).
  EXPECT_EQ(str(polyi::discreduced_matrix(polz({1, 0, 1}))), "mat(col(0,2),col(-2,0))");
  // The refused inputs are, in turn, a non-polynomial, a constant, a fractional coefficient and a
  // leading coefficient other than 1.
  EXPECT_VESK_ERROR(poldiscreduced(Z(3)), e_TYPE);
  EXPECT_VESK_ERROR(poldiscreduced(polz({3})), 37);
  EXPECT_VESK_ERROR(poldiscreduced(pol({Q(1, 2), Z(1)})), e_MISC);
  EXPECT_VESK_ERROR(poldiscreduced(polz({1, 2})), e_MISC);
}

class Newton : public StackTest {};

TEST_F(Newton, AgainstALowerConvexHull) {
  for (const auto& row : kNewton) {
    GEN x = parse(row[0]), p = parse(row[1]);
    std::string got = str(newtonpoly(x, p));
    // "vec(a,b,...)" against "[a,b,...]"
    std::string want = row[2];
    // Cutting the first and last characters swaps the brackets for the form str writes; "[]"
    // becomes "vec()".
    want = "vec(" + want.substr(1, want.size() - 2) + ")";
    EXPECT_EQ(got, want) << row[0] << " at " << row[1];
  }
}

TEST_F(Newton, Examples) {
  // The coefficients have 2-adic valuations 2, 1, none and 0. The hull runs through (0,2), (1,1)
  // and (3,0), so it falls by 1 once and by 1/2 over two steps, with one entry per root.
  EXPECT_EQ(str(newtonpoly(polz({4, 2, 0, 1}), Z(2))), "vec(1,1/2,1/2)");
  // x^2 divides the polynomial, and its two zero roots have infinite valuation, written
  // 2147483647; the root -1 has valuation 0.
  EXPECT_EQ(str(newtonpoly(polz({0, 0, 1, 1}), Z(3))), "vec(2147483647,2147483647,0)");
  EXPECT_EQ(str(newtonpoly(polz({5}), Z(5))), "vec()");
  EXPECT_VESK_ERROR(newtonpoly(Z(5), Z(5)), e_TYPE);
}

// Routines that stand on linear algebra (determinant, Smith form, kernel,
// solving); skipped while those are not built.
class WaitingForLinearAlgebra : public StackTest {};

TEST_F(WaitingForLinearAlgebra, SylvesterDeterminantAgrees) {
  // The probe discards its result, so the call is repeated below. Only the error for an unbuilt
  // routine leads to a skip.
  if (needs_pending_routine([] { polresultant(polz({1, 0, 1}), polz({-1, 0, 1}), -1, 1); }))
    GTEST_SKIP() << "the determinant is not built yet";
  EXPECT_EQ(str(polresultant(polz({1, 0, 1}), polz({-1, 0, 1}), -1, 1)), "4");
  for (const auto& row : kResultants) {
    GEN a = parse(row[0]), b = parse(row[1]);
    EXPECT_EQ(str(polresultant(a, b, -1, 1)), row[2]);
    EXPECT_EQ(str(resultant2(a, b)), row[2]);
  }
}

TEST_F(WaitingForLinearAlgebra, ReducedDiscriminant) {
  if (needs_pending_routine([] { poldiscreduced(polz({1, 0, 1})); }))
    GTEST_SKIP() << "the Smith form is not built yet";
  EXPECT_EQ(str(poldiscreduced(polz({1, 0, 1}))), "vec(2,2)");
}

TEST_F(WaitingForLinearAlgebra, MinimalPolynomial) {
  // T is built before the probe, which resets avma to its value on entry, so T outlives it.
  GEN T = polz({1, 0, 1});
  if (needs_pending_routine([&] { RgXQ_minpoly(polz({1, 1}), T); }))
    GTEST_SKIP() << "the kernel is not built yet";
  // x + 1 modulo x^2 + 1: (X - 1)^2 + 1, up to a constant
  EXPECT_EQ(str(monic_deep(RgXQ_minpoly(polz({1, 1}), T))), "[2,-2,1]");
}

TEST_F(WaitingForLinearAlgebra, InverseWithInexactCoefficients) {
  GEN T = pol({real_from_word(1, 4), Z(0), Z(1)});  // x^2 + 1.0
  if (needs_pending_routine([&] { ginvmod(X(), T); })) GTEST_SKIP() << "solving is not built yet";
  GEN inv = ginvmod(X(), T);  // -x
  // Length 4 means two coefficients. They are tested through gtestzero because the real 1.0 in T
  // may make them inexact, and their text could then differ from that of exact integers.
  ASSERT_EQ(lg(inv), 4);
  EXPECT_TRUE(gtestzero(comp(inv, 2)));
  EXPECT_TRUE(gtestzero(gplus(comp(inv, 3), gen_1)));
}

}  // namespace
}  // namespace polytest
