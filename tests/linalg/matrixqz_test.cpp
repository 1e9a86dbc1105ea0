// Integral lattices of rational matrices and intersections of spaces.
#include "tests/linalg/helpers.h"

using namespace vesk;
using lt::G;
using lt::N;
using lt::S;

namespace {

TEST(Matrixqz, MaximalMinorsMadeCoprime) {
  EXPECT_EQ(S(matrixqz0(G("[1, 2; 3, 4]"), gen_0)), N("[1, 0; 0, 1]"));
  EXPECT_EQ(S(matrixqz0(G("[1; 2; 3]"), gen_0)), N("[1; 2; 3]"));
  EXPECT_EQ(S(matrixqz0(G("[;]"), gen_0)), N("[;]"));
  // the 2 x 2 minors of [1, 1; 3, 5; 5, 9] are 2, 4, 2: the lattice is
  // enlarged at 2 until they are coprime
  GEN R = matrixqz0(G("[1, 1; 3, 5; 5, 9]"), gen_0);
  GEN T = shallowtrans(R);
  GEN g = gen_0;
  for (long a = 1; a <= 3; a++)
    for (long b = a + 1; b <= 3; b++) {
      GEN S2 = make_mat2(make_col2(mcoef(T, 1, a), mcoef(T, 2, a)), make_col2(mcoef(T, 1, b), mcoef(T, 2, b)));
      g = Z_gcd(g, det(S2));
    }
  EXPECT_EQ(S(g), "1") << S(R);
  // with a given prime
  EXPECT_EQ(S(matrixqz0(G("[1, 1; 3, 5; 5, 9]"), lt::Z(3))), N("[1, 1; 3, 5; 5, 9]"));
}

TEST(Matrixqz, Errors) {
  EXPECT_VESK_ERROR(matrixqz0(G("[1, 2; 2, 4]"), gen_0), e_MISC);       // singular square
  EXPECT_VESK_ERROR(matrixqz0(G("[1, 2, 3; 4, 5, 6]"), gen_0), e_MISC);  // fewer rows
  EXPECT_VESK_ERROR(matrixqz0(G("[1; 2]"), lt::Z(-3)), e_FLAG);
  EXPECT_VESK_ERROR(matrixqz0(G("[1; 2]"), G("1/2")), e_TYPE);
  EXPECT_VESK_ERROR(matrixqz0(lt::Z(1), gen_0), e_TYPE);
  EXPECT_VESK_ERROR(matrixqz0(G("[x; 1; 2]"), gen_0), e_MISC);
  EXPECT_VESK_ERROR(matrixqz0(G("[1, 2; 2, 4; 3, 6]"), gen_0), e_IMPL);  // both first minors vanish
}

TEST(Matrixqz, IntegralVectors) {
  // the lattice spanned by (1/2, 1/3)~ and (1, 1)~ meets Z^2 in the form
  // below; the rational space it spans is all of Q^2
  GEN x = G("[1/2, 1; 1/3, 1]");
  GEN L = matrixqz2(x), Q = matrixqz3(x);
  EXPECT_EQ(S(Q), N("[1, 0; 0, 1]"));
  // every column of L is integral and in the lattice of x
  for (long j = 1; j < lg(L); j++) {
    GEN c = matsolve(x, comp(L, j));
    EXPECT_EQ(typ(comp(c, 1)), t_INT) << S(L);
    EXPECT_EQ(typ(comp(c, 2)), t_INT) << S(L);
  }
  // and the index is right: det(x)^-1 det(L) = [lattice : L] = the
  // denominator index 6
  EXPECT_EQ(S(gabs(gquotient(det(L), det(x)), 0)), "6");
  EXPECT_EQ(S(matrixqz0(G("[1/2; 1/3; 1]"), gen_m1)), N("[3; 2; 6]"));
  EXPECT_EQ(S(matrixqz3(G("[;]"))), N("[;]"));
  EXPECT_VESK_ERROR(matrixqz2(lt::Z(1)), e_TYPE);
}

TEST(Intersect, Spaces) {
  GEN I = intersect(G("[1, 0; 0, 1; 0, 0]"), G("[1, 0; 1, 0; 0, 1]"));
  ASSERT_EQ(lg(I), 2);
  EXPECT_TRUE(gtestzero(mcoef(I, 3, 1)));
  EXPECT_EQ(S(gquotient(mcoef(I, 1, 1), mcoef(I, 2, 1))), "1");
  EXPECT_EQ(S(intersect(G("[1; 0]"), G("[;]"))), N("[;]"));
  EXPECT_EQ(S(intersect(G("[1; 0]"), G("[0; 1]"))), N("[;]"));
  EXPECT_VESK_ERROR(intersect(lt::Z(1), G("[1; 0]")), e_TYPE);
}

}  // namespace
