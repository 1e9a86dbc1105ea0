// Smith forms over Z and over polynomials, the Hermite form with a row
// permutation, Frobenius forms and minimal polynomials.
#include "tests/linalg/helpers.h"

using namespace vesk;
using lt::G;
using lt::N;
using lt::S;

namespace {

TEST(SmithForm, Divisors) {
  struct {
    const char *x, *d;
  } cases[] = {
      {"[2, 0; 0, 3]", "[6, 1]"},
      {"[2, 4, 4; -6, 6, 12; 10, -4, -16]", "[12, 6, 2]"},
      {"[1, 2; 2, 4]", "[0, 1]"},          // rank 1, two rows: a leading 0
      {"[0, 0; 0, 0]", "[0, 0]"},
      {"[1, 2, 3; 4, 5, 6]", "[3, 1]"},     // wide
      {"[1, 2; 3, 4; 5, 6]", "[0, 2, 1]"},  // tall: m - n zeros first
      {"[;]", "[]"},
  };
  for (const auto& c : cases) EXPECT_EQ(S(matsnf(G(c.x), 0)), N(c.d)) << c.x;
  EXPECT_EQ(S(matsnf(G("[2, 0; 0, 3]"), 4)), N("[6]"));
  EXPECT_EQ(S(matsnf(G("[6, 1]"), 4)), N("[6]"));  // a vector of divisors cleaned directly
}

TEST(SmithForm, Transformations) {
  const char* cases[] = {"[2, 4, 4; -6, 6, 12; 10, -4, -16]", "[1, 2; 2, 4]", "[1, 2, 3; 4, 5, 6]",
                         "[1, 2; 3, 4; 5, 6]", "[0, 0; 0, 0]", "[7]"};
  for (const char* c : cases) {
    GEN x = G(c);
    if (typ(x) != t_MAT) x = G("Mat(7)");
    GEN z = matsnf(x, 1), U = comp(z, 1), V = comp(z, 2), D = comp(z, 3);
    EXPECT_EQ(S(gtimes(gtimes(U, x), V)), S(D)) << c;
    EXPECT_TRUE(gtestone(gabs(det(U), 0))) << c;
    EXPECT_TRUE(gtestone(gabs(det(V), 0))) << c;
  }
  // cleaned: the rows of U and columns of V of the nontrivial divisors
  GEN x = G("[2, 0; 0, 3]");
  GEN z = matsnf(x, 5), U = comp(z, 1), V = comp(z, 2), D = comp(z, 3);
  EXPECT_EQ(S(D), N("Mat(6)"));
  EXPECT_EQ(S(gtimes(gtimes(U, x), V)), S(D));
}

TEST(SmithForm, Errors) {
  EXPECT_VESK_ERROR(matsnf(G("[1, 2; 3, 4]"), 8), e_FLAG);
  EXPECT_VESK_ERROR(matsnf(G("[1/2, 2; 3, 4]"), 0), e_MISC);
  EXPECT_VESK_ERROR(matsnf(lt::Z(2), 0), e_TYPE);
  EXPECT_VESK_ERROR(matsnf(G("[x, 1, 0; 0, x, 1]"), 2), 31);
  EXPECT_VESK_ERROR(smithclean(lt::Z(1)), e_TYPE);
}

TEST(SmithForm, OverPolynomials) {
  EXPECT_EQ(S(matsnf(G("[x, 0; 0, x^2]"), 2)), N("[x^2, x]"));
  // x Id - companion of x^2 + 1: the one divisor x^2 + 1
  EXPECT_EQ(S(matsnf(G("[x, 1; -1, x]"), 6)), N("[x^2 + 1]"));
  GEN x = G("[x - 1, 2; 0, 2*x - 2]");
  GEN z = matsnf(x, 3), U = comp(z, 1), V = comp(z, 2), D = comp(z, 3);
  EXPECT_EQ(S(gtimes(gtimes(U, x), V)), S(D));
  EXPECT_EQ(S(D), N("[x^2 - 2*x + 1, 0; 0, 1]"));
}

TEST(PermutedHermite, RowsPermutedIntoTriangle) {
  GEN A = G("[0, 2, 4; 3, 1, 5; 6, 2, 10; 1, 1, 1]");
  GEN U, P, H = hnfperm(A, &U, &P);
  long m = lg(P) - 1;
  GEN PA = alloc_typed(lg(A), t_MAT);
  for (long j = 1; j < lg(A); j++) {
    GEN c = alloc_typed(m + 1, t_COL);
    for (long i = 1; i <= m; i++) c[i] = (long)mcoef(A, P[i], j);
    PA[j] = (long)c;
  }
  GEN PAU = gtimes(PA, U);
  long k = lg(A) - lg(H);
  for (long j = 1; j <= k; j++) EXPECT_TRUE(gtestzero(comp(PAU, j)));
  for (long j = 1; j < lg(H); j++) EXPECT_EQ(S(comp(PAU, k + j)), S(comp(H, j)));
  EXPECT_TRUE(gtestone(gabs(det(U), 0)));
  GEN Ue, Pe, E = hnfperm(G("[;]"), &Ue, &Pe);
  EXPECT_EQ(lg(E), 1);
  EXPECT_EQ(lg(Pe), 1);
  EXPECT_VESK_ERROR(hnfperm(lt::Z(1), nullptr, nullptr), e_TYPE);
}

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
