// Determinants of every entry ring, the multimodular inverse and systems
// of congruences.
#include "tests/linalg/helpers.h"

using namespace vesk;
using lt::G;
using lt::N;
using lt::S;

namespace {

TEST(Determinant, BothMethodsAgree) {
  struct {
    const char *M, *d;
  } cases[] = {
      {"[;]", "1"},
      {"Mat(5)", "5"},
      {"[1, 2; 2, 4]", "0"},
      {"[0, 1, 2; 3, 0, 4; 5, 6, 0]", "56"},
      {"[1/2, 1/3; 1/5, 1/7]", "1/210"},
      {"[x, 1; 1, x]", "x^2 - 1"},
      // a polynomial entry among reals: the matrix counts as exact
      {"[x, 2.0; 1, 1]", "x - 2.0"},
      {"[Mod(1, 7), Mod(2, 7); Mod(3, 7), Mod(6, 7)]", "Mod(0, 7)"},
      // composite modulus: the pivot 2 has no inverse modulo 6; 2*2 - 1*1 = 3
      {"[Mod(2, 6), Mod(1, 6); Mod(1, 6), Mod(2, 6)]", "Mod(3, 6)"},
      {"[Mod(4, 12), Mod(6, 12), Mod(3, 12); Mod(2, 12), Mod(8, 12), Mod(9, 12); Mod(6, 12), Mod(10, 12), Mod(2, 12)]",
       // 4(16-90) - 6(4-54) + 3(20-48) = -296 + 300 - 84 = -80 = 4 mod 12
       "Mod(4, 12)"},
      // integers among the residues count as residues
      {"[Mod(4, 12), 6, 3; 2, Mod(8, 12), 9; 6, 10, Mod(2, 12)]", "Mod(4, 12)"},
  };
  for (const auto& c : cases) {
    GEN M = G(c.M);
    EXPECT_EQ(S(matdet(M, 0)), N(c.d)) << c.M;
    EXPECT_EQ(S(matdet(M, 1)), N(c.d)) << c.M;
  }
}

TEST(Determinant, Errors) {
  EXPECT_VESK_ERROR(matdet(G("[1, 2]"), 0), 31);         // a row vector
  EXPECT_VESK_ERROR(matdet(G("[1, 2, 3; 4, 5, 6]"), 0), 31);
  EXPECT_VESK_ERROR(det2(G("[1, 2, 3; 4, 5, 6]")), 31);
  EXPECT_VESK_ERROR(matdet(G("[1, 2; 3, 4]"), 2), e_FLAG);
}

TEST(Determinant, InexactSingularGivesRealZero) {
  GEN z = det(G("[1.0, 2.0; 2.0, 4.0]"));
  EXPECT_EQ(typ(z), t_REAL);
  EXPECT_TRUE(gtestzero(z));
}

// d M^-1 checked against the adjoint (a separate algorithm) and M H = d Id.
void expect_scaled_inverse(GEN M) {
  GEN H = ZM_inv(M, nullptr);
  EXPECT_EQ(S(H), S(matadjoint(M))) << S(M);
  EXPECT_EQ(S(gtimes(M, H)), S(matscalar(det(M), lg(M) - 1)));
}

TEST(MultimodularInverse, AdjugateOfIntegerMatrices) {
  expect_scaled_inverse(G("[27457, 0; 0, 1]"));  // the first prime divides det: skipped
  expect_scaled_inverse(G("[1, 0, 0; 0, 1, 0; 0, 0, 1]"));
  expect_scaled_inverse(G("[2, 1; 7, 4]"));
  // dense, with adjugate entries far beyond one prime
  expect_scaled_inverse(G("[123456789012345, -98765432109876, 55555555555555, 3; "
                          "-31415926535897, 27182818284590, 14142135623730, -17320508075688; "
                          "99999999999999, 1, -88888888888888, 77777777777777; "
                          "-12, 66666666666666, 44444444444444, -22222222222222]"));
  EXPECT_EQ(lg(ZM_inv(G("[;]"), nullptr)), 1);
  // with a multiple of the determinant
  EXPECT_EQ(S(ZM_inv(G("[2, 1; 7, 4]"), lt::Z(3))), N("[12, -3; -21, 6]"));
}

TEST(MultimodularInverse, SingularMatrixIsAnInversionError) {
  EXPECT_VESK_ERROR(ZM_inv(G("[1, 2; 2, 4]"), nullptr), 30);
  // a wrong nonzero multiple does not hide the singular matrix either
  EXPECT_VESK_ERROR(ZM_inv(G("[1, 2; 2, 4]"), lt::Z(5)), 30);
}

TEST(MultimodularInverse, RationalFront) {
  // M = 1/2 [2, 1; 7, 4]: content 1/2, primitive part of determinant 1
  GEN M = G("[1, 1/2; 7/2, 2]");
  GEN H = QM_inv_det(M, G("1/2"));
  EXPECT_EQ(S(gtimes(M, H)), N("[1/2, 0; 0, 1/2]"));
}

TEST(Congruences, SolutionsAndKernel) {
  // 2x = 1 (mod 7)
  GEN x = matsolvemod(G("Mat(2)"), lt::Z(7), lt::Z(1), 0);
  EXPECT_EQ(S(x), N("[-3]~"));  // reduced towards 0: -6 = 1 (mod 7)
  // 2x = 1 (mod 4) has none, with either flag
  EXPECT_EQ(S(matsolvemod(G("Mat(2)"), lt::Z(4), lt::Z(1), 0)), "0");
  EXPECT_EQ(S(matsolvemod(G("Mat(2)"), lt::Z(4), lt::Z(1), 1)), "0");
  // 2x = 2 (mod 4): x = 1 plus multiples of 2
  GEN r = matsolvemod(G("Mat(2)"), lt::Z(4), lt::Z(2), 1);
  EXPECT_EQ(S(comp(r, 1)), N("[1]~"));
  std::string K = S(comp(r, 2));
  EXPECT_TRUE(K == N("Mat(2)") || K == N("Mat(-2)")) << K;
}

TEST(Congruences, DependentRowsWithZeroModulus) {
  // x + y = 3 exactly and 2x + 2y = 6 exactly: a rank-deficient M with a
  // zero modulus; the solutions are (3 - t, t)
  GEN K, x = gaussmodulo(G("[1, 1; 2, 2]"), G("[0, 0]"), G("[3, 6]~"), &K);
  ASSERT_EQ(typ(x), t_COL);
  EXPECT_EQ(S(gplus(comp(x, 1), comp(x, 2))), "3");
  GEN MK = gtimes(G("[1, 1; 2, 2]"), K);
  EXPECT_TRUE(gtestzero(MK));
  EXPECT_EQ(S(gaussmodulo(G("[1, 1; 2, 2]"), G("[0, 0]"), G("[3, 7]~"), nullptr)), "0");
}

TEST(Congruences, EmptySystems) {
  EXPECT_EQ(S(matsolvemod(G("[;]"), lt::Z(5), lt::Z(0), 0)), N("[]~"));
  EXPECT_EQ(S(matsolvemod(G("[;]"), lt::Z(5), lt::Z(10), 0)), N("[]~"));
  EXPECT_EQ(S(matsolvemod(G("[;]"), lt::Z(5), lt::Z(3), 0)), "0");
  EXPECT_VESK_ERROR(matsolvemod(G("[;]"), G("[1, 2]"), lt::Z(0), 0), e_CONSIST);
  EXPECT_VESK_ERROR(matsolvemod(lt::Z(2), lt::Z(5), lt::Z(0), 0), e_TYPE);
  EXPECT_VESK_ERROR(matsolvemod(G("[1, 2; 3, 4]"), G("x"), lt::Z(0), 0), e_TYPE);
  EXPECT_VESK_ERROR(matsolvemod(G("[1, 2; 3, 4]"), lt::Z(5), G("[1, 2]"), 0), e_TYPE);
}

}  // namespace
