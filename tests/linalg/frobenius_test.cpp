// Frobenius forms and minimal polynomials.
#include "tests/linalg/helpers.h"

using namespace vesk;
using lt::G;
using lt::N;
using lt::S;

namespace {

TEST(Frobenius, InvariantFactorsAndBlocks) {
  EXPECT_EQ(S(matfrobenius(G("[1, 0; 0, 1]"), 1, -1)), N("[x - 1, x - 1]"));
  // the companion matrix of x^3 - 2x + 5 has the one factor itself
  GEN C = assmat(G("x^3 - 2*x + 5"));
  EXPECT_EQ(S(matfrobenius(C, 1, -1)), N("[x^3 - 2*x + 5]"));
  EXPECT_EQ(S(matfrobenius(C, 0, -1)), S(C));
  EXPECT_EQ(S(matfrobenius(G("[1, 0; 0, 1]"), 1, 1)), N("[y - 1, y - 1]"));
  GEN M = G("[2, 1, 0; 0, 2, 0; 0, 0, 3]");
  GEN z = matfrobenius(M, 2, -1), F = comp(z, 1), B = comp(z, 2);
  EXPECT_EQ(S(gtimes(gtimes(matsolve(B, nullptr), F), B)), S(M));
  EXPECT_VESK_ERROR(matfrobenius(G("[x, 1; 0, 1]"), 0, -1), e_MISC);  // variable priority
  EXPECT_VESK_ERROR(matfrobenius(G("[1, 2, 3; 4, 5, 6]"), 0, -1), 31);
  EXPECT_VESK_ERROR(matfrobenius(G("[1, 2; 3, 4]"), 3, -1), e_FLAG);
  EXPECT_VESK_ERROR(matfrobenius(lt::Z(1), 0, -1), e_TYPE);
  EXPECT_VESK_ERROR(frobenius_blocks(G("[x^3]"), 2), e_MISC);
}

// The change of basis of flag 2 comes from the Smith form's U and always
// exists: M = B^-1 F B with F the form of flag 0, for derogatory matrices
// (repeated factors), rational entries and another variable.
TEST(Frobenius, ChangeOfBasis) {
  struct {
    const char* M;
    long v;
  } cases[] = {
      {"[2, 1, 0; 0, 2, 0; 0, 0, 3]", -1}, {"[1, 0; 0, 1]", -1},
      {"[2, 0, 0, 0; 0, 2, 0, 0; 0, 0, 3, 1; 0, 0, 0, 3]", -1},
      {"[1, 2, 3; 4, 5, 6; 7, 8, 10]", -1}, {"[1/2, 3; -1, 0]", -1},
      {"[0, 1, 0, 0; 0, 0, 0, 0; 0, 0, 0, 1; 0, 0, 0, 0]", 1}, {"Mat(5)", -1},
      {"[3, 1, 0; 0, 3, 0; 0, 0, 3]", 2},
  };
  for (const auto& c : cases) {
    GEN M = G(c.M);
    GEN z = matfrobenius(M, 2, c.v), F = comp(z, 1), B = comp(z, 2);
    EXPECT_EQ(S(F), S(matfrobenius(M, 0, c.v))) << c.M;
    EXPECT_EQ(S(gtimes(gtimes(matsolve(B, nullptr), F), B)), S(M)) << c.M;
  }
  GEN z = matfrobenius(G("[;]"), 2, -1);
  EXPECT_EQ(S(z), "[[;], [;]]");
}

TEST(MinimalPolynomial, Cases) {
  struct {
    const char *A, *P;
  } cases[] = {
      {"[1, 0; 0, 1]", "x - 1"},
      {"[;]", "1"},
      {"Mod(x, x^2)", "x^2"},  // a non-squarefree modulus: from the powers
      {"Mod(x, x^2 + 1)", "x^2 + 1"},
      {"[2, 1; 0, 2]", "x^2 - 4*x + 4"},
      {"3", "x - 3"},
  };
  for (const auto& c : cases) EXPECT_EQ(S(minpoly(G(c.A), -1)), N(c.P)) << c.A;
  EXPECT_EQ(S(minpoly(G("[1, 0; 0, 1]"), 1)), N("y - 1"));
  EXPECT_VESK_ERROR(minpoly(G("[1, 2]"), -1), e_TYPE);
}

}  // namespace
