// Reduction of quadratic forms to sums of squares, and Jacobi eigenvalues.
#include <cmath>

#include "tests/linalg/helpers.h"

using namespace vesk;
using lt::G;
using lt::N;
using lt::S;

namespace {

TEST(Sqred1, DefiniteFormsAndFailures) {
  EXPECT_EQ(S(sqred1(G("[2,2;2,5]"))), N("[2,1;0,3]"));
  EXPECT_EQ(S(sqred1(G("[4,2,0;2,5,3;0,3,10]"))), N("[4,1/2,0;0,4,3/4;0,0,31/4]"));
  EXPECT_EQ(sqred1(G("[1,1;1,1]")), nullptr);   // zero pivot
  EXPECT_EQ(sqred1(G("[-1,0;0,1]")), nullptr);  // negative pivot
  EXPECT_EQ(lt::error_text([] { sqred1_checked(lt::G("[1,1;1,1]")); }),
            "not a positive definite matrix in sqred1");
  EXPECT_EQ(S(sqred1(G("[;]"))), N("[;]"));
  EXPECT_VESK_ERROR(sqred1(G("[1,2,3;4,5,6]")), 31);
  EXPECT_VESK_ERROR(sqred1(G("[1,2]")), 20);
}

TEST(Sqred2, SignaturesAndReductions) {
  struct {
    const char* a;
    const char* sign;
  } cases[] = {
      {"[0,1;1,0]", "[1,1]"},
      {"[1,0,0;0,1,0;0,0,1]", "[3,0]"},
      {"[0,0;0,0]", "[0,0]"},
      {"[1,2;2,1]", "[1,1]"},
      {"[-1,0,0;0,-2,0;0,0,0]", "[0,2]"},
      {"[0,1,0;1,0,0;0,0,-3]", "[1,2]"},
      {"[0,0,1;0,0,0;1,0,0]", "[1,1]"},
  };
  for (const auto& c : cases) EXPECT_EQ(S(qfsign(G(c.a))), N(c.sign)) << c.a;
  EXPECT_EQ(S(qfgaussred(G("[2,2;2,5]"))), N("[2,1;0,3]"));
  // a hyperbolic pair: 2 x y = (x + y)^2 / 2 - (x - y)^2 / 2
  EXPECT_EQ(S(qfgaussred(G("[0,1;1,0]"))), N("[1/2,1;-1,-1/2]"));
  EXPECT_VESK_ERROR(qfsign(G("[1,2,3;4,5,6]")), 31);
  EXPECT_VESK_ERROR(qfsign(G("[1,2]")), 20);
  EXPECT_EQ(S(qfsign(G("[;]"))), N("[0,0]"));
}

TEST(Jacobi, EigenvaluesAndVectors) {
  // a diagonal matrix needs no rotation: its diagonal and the identity
  GEN r = jacobi(G("[1.5,0;0,2]"), 4);
  EXPECT_EQ(S(comp(r, 1)), N("[1.5,2.]~"));
  GEN V = comp(r, 2);
  EXPECT_EQ(rtodbl(mcoef(V, 1, 1)), 1.0);
  EXPECT_EQ(sgn(mcoef(V, 1, 2)), 0);
  // [2, 1; 1, 2]: eigenvalues 1 and 3, one rotation
  r = jacobi(G("[2,1;1,2]"), 5);
  GEN L = comp(r, 1);
  double a = rtodbl(comp(L, 1)), b = rtodbl(comp(L, 2));
  EXPECT_NEAR(a < b ? a : b, 1.0, 1e-25);
  EXPECT_NEAR(a < b ? b : a, 3.0, 1e-25);
  V = comp(r, 2);
  EXPECT_NEAR(std::abs(rtodbl(mcoef(V, 1, 1))), std::sqrt(0.5), 1e-15);
  // tiny diagonal entries with exact zeros off the diagonal do not divide
  // by a zero entry
  r = jacobi(G("[1e-40,0;0,2e-40]"), 4);
  EXPECT_EQ(lg(comp(r, 1)), 3);
  // a diagonal entry far below the others: the finished entries are set
  // aside many times before the loop ends, which the bound on rotations
  // must allow
  r = jacobi(G("[1e-100000,1;1,1]"), 4);
  a = rtodbl(comp(comp(r, 1), 1)), b = rtodbl(comp(comp(r, 1), 2));
  EXPECT_NEAR(a < b ? a : b, (1 - std::sqrt(5.0)) / 2, 1e-15);
  EXPECT_EQ(S(jacobi(G("[;]"), 4)), N("[[]~,[;]]"));
  EXPECT_VESK_ERROR(jacobi(G("[1,2,3;4,5,6]"), 4), 31);
  EXPECT_VESK_ERROR(jacobi(G("[1,2]"), 4), 31);
  EXPECT_VESK_ERROR(jacobi(G("[1,I;-I,1]"), 4), 20);
}

}  // namespace
