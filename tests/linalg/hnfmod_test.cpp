// Hermite normal forms modulo a multiple of the lattice determinant, with
// and without D Id in the lattice.
#include "tests/linalg/helpers.h"

using namespace vesk;
using lt::G;
using lt::N;
using lt::S;

namespace {

TEST(ModularForm, AgreesWithThePlainForm) {
  const char* cases[] = {"[2, 0; 0, 3]", "[1, 2, 3; 4, 5, 6; 7, 8, 10]", "[4, 9, 2; 3, 5, 7; 8, 1, 6]",
                         "[1, 2, 3, 4; 0, 2, 0, 6]", "[-6, 10; 15, -7]"};
  for (const char* c : cases) {
    GEN A = G(c), H = hnf0(A, 1);
    GEN d = matdetint(A);
    EXPECT_EQ(S(allhnfmod(A, d, 0)), S(H)) << c;
    EXPECT_EQ(S(allhnfmod(A, gmulsg(6, d), 0)), S(H)) << c;
    EXPECT_EQ(S(allhnfmod(A, gen_0, 0)), S(H)) << c;  // D = 0: the plain form
  }
  EXPECT_EQ(S(mathnfmod(G("[2, 0; 0, 3]"), lt::Z(6))), N("[2, 0; 0, 3]"));
}

// From size 8 a square matrix whose determinant divides D takes its form
// from the scaled inverse: the same form as the elimination modulo D, for
// cyclic and non-cyclic quotients and D a proper multiple; a D that is no
// multiple keeps the elimination.
TEST(ModularForm, SquareShortcutMatchesTheElimination) {
  ulong seed = 12345;
  auto next = [&seed]() {
    seed = seed * 1103515245u + 12345u;
    return (long)((seed >> 8) % 201) - 100;
  };
  for (long t = 0; t < 24; t++) {
    long n = 8 + t % 9;
    GEN A = alloc_typed((ulong)n + 1, t_MAT);
    for (long j = 1; j <= n; j++) {
      GEN c = alloc_typed((ulong)n + 1, t_COL);
      for (long i = 1; i <= n; i++) c[i] = (long)int_from_word(next() * (t % 3 == 0 && j <= 3 ? 2 * j : 1));
      A[j] = (long)c;
    }
    GEN d = Z_abs_copy(det(A));
    if (!sgn(d)) continue;
    GEN D = gmulsg(1 + t % 4, d);
    EXPECT_EQ(S(mathnfmod(A, D)), S(allhnfmod(A, D, 0))) << t;
    EXPECT_EQ(S(mathnfmod(A, D)), S(hnf0(A, 1))) << t;
    GEN D2 = gplus(d, gen_1);  // no multiple of the determinant
    EXPECT_EQ(S(mathnfmod(A, D2)), S(allhnfmod(A, D2, 0))) << t;
  }
}

TEST(ModularForm, WithTheScaledIdentity) {
  // the form of [x | d Id] whatever the shape of x
  struct {
    const char *x, *d, *full;
  } cases[] = {
      {"[1; 2; 3]", "5", "[1, 5, 0, 0; 2, 0, 5, 0; 3, 0, 0, 5]"},
      {"[2, 4; 6, 8; 10, 13]", "12", "[2, 4, 12, 0, 0; 6, 8, 0, 12, 0; 10, 13, 0, 0, 12]"},
      {"[3, 1; 0, 2]", "6", "[3, 1, 6, 0; 0, 2, 0, 6]"},
      // the pivot 4 of the last row brings 2 (2, 0, 4) - 8 e3 = (4, 0, 0):
      // a row without a column of x of its own must take it in
      {"[2; 0; 4]", "8", "[2, 8, 0, 0; 0, 0, 8, 0; 4, 0, 0, 8]"},
  };
  for (const auto& c : cases) EXPECT_EQ(S(mathnfmodid(G(c.x), G(c.d))), S(hnf0(G(c.full), 1))) << c.x;
}

TEST(ModularForm, Errors) {
  EXPECT_VESK_ERROR(mathnfmod(G("[1; 2; 3]"), lt::Z(5)), e_MISC);  // more rows than columns
  EXPECT_VESK_ERROR(mathnfmod(G("[1, 2; 3, 4]"), G("1/2")), e_TYPE);
  EXPECT_VESK_ERROR(mathnfmod(lt::Z(2), lt::Z(5)), e_TYPE);
  EXPECT_EQ(S(mathnfmod(G("[;]"), lt::Z(5))), N("[;]"));
}

TEST(LatticeReductionForm, ZeroColumnsKeptInFront) {
  const char* cases[] = {"[1, 2, 3; 4, 5, 6; 7, 8, 9]", "[2, 4; 0, 6]", "[1, 2, 3, 4; 2, 4, 6, 9; 0, 1, 1, 0]",
                         "[3; 6; 9]", "Mat(-3)", "[0, 0; 0, 0]"};
  for (const char* c : cases) {
    GEN A = G(c), U, H = hnflll(A, &U, 0);
    EXPECT_EQ(S(gtimes(A, U)), S(H)) << c;
    EXPECT_TRUE(gtestone(gabs(det(U), 0))) << c;
    GEN R = hnf0(A, 1);
    long k = lg(H) - lg(R);
    for (long j = 1; j <= k; j++) EXPECT_TRUE(gtestzero(comp(H, j))) << c;
    for (long j = 1; j < lg(R); j++) EXPECT_EQ(S(comp(H, k + j)), S(comp(R, j))) << c;
    EXPECT_EQ(S(hnflll(A, nullptr, 1)), S(R)) << c;
  }
  EXPECT_VESK_ERROR(hnflll(lt::Z(1), nullptr, 0), e_TYPE);
  EXPECT_VESK_ERROR(hnflll(G("[1/2, 1]"), nullptr, 0), e_TYPE);
}

}  // namespace
