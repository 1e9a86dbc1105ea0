// Smith forms over Z and over polynomials, their transformation updates,
// the cyclic components with their generators, and the Hermite form with
// a row permutation.
#include "polynomials/polynomials.h"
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

// U x V = D for U and V unimodular, D as matsnf(x, 0) places it.
void expect_smith_identity(GEN x, GEN z, const char* text) {
  GEN U = comp(z, 1), V = comp(z, 2), D = comp(z, 3);
  EXPECT_EQ(S(gtimes(gtimes(U, x), V)), S(D)) << text;
  EXPECT_TRUE(gtestone(gabs(det(U), 0))) << text;
  EXPECT_TRUE(gtestone(gabs(det(V), 0))) << text;
  GEN d = matsnf(x, 0);
  long m = lg(d) - 1, n = lg(x) - 1, k = m < n ? m : n;
  for (long t = 1; t <= k; t++) EXPECT_EQ(S(mcoef(D, m - k + t, n - k + t)), S(comp(d, m - k + t))) << text;
}

TEST(SmithForm, TransformationsOfHarderShapes) {
  // unsorted diagonals, a triangular input taken as it is, repeated
  // divisors, equal pivots of both signs in the row step, a zero row
  const char* cases[] = {
      "[1, 0, 0; 0, 4, 0; 0, 0, 6]", "[6, 5, 3; 0, 4, 7; 0, 0, 2]", "[4, 4; -4, 4]",
      "[2, 2, 0; -2, 2, 2; 0, 2, 2]", "[0, 0, 0; 1, 2, 3; 4, 5, 6]", "[3, 0; 0, -5]",
      "[12, 18, 30, 42; 8, 20, 44, 10; 6, 9, 15, 21]", "[1, 2; 3, 4; 5, 6; 7, 9]",
  };
  for (const char* c : cases) {
    GEN x = G(c);
    expect_smith_identity(x, matsnf(x, 1), c);
  }
  GEN x = G("[1, 0, 0; 0, 4, 0; 0, 0, 6]");
  EXPECT_EQ(S(matsnf(x, 0)), N("[12, 2, 1]"));
  // U alone, V alone
  GEN U, V, D = smithall(x, &U, nullptr);
  EXPECT_EQ(S(D), S(comp(matsnf(x, 1), 3)));
  EXPECT_EQ(S(U), S(comp(matsnf(x, 1), 1)));
  D = smithall(x, nullptr, &V);
  EXPECT_EQ(S(V), S(comp(matsnf(x, 1), 2)));
}

TEST(SmithForm, DivisorsOfLargeEntries) {
  // the divisors-only path works modulo the determinant: entries of 40
  // digits whose divisors are known by construction, L diag(d) R with L
  // and R unimodular
  GEN L = G("[1, 0, 0; 123456789012345678901234567890, 1, 0; -98765432109876543210987654321, 55, 1]");
  GEN R = G("[1, 31415926535897932384626433832795, 7; 0, 1, -27182818284590452353602874713527; 0, 0, 1]");
  GEN x = gtimes(gtimes(L, G("[6, 0, 0; 0, 10, 0; 0, 0, 15]")), R);
  EXPECT_EQ(S(matsnf(x, 0)), N("[30, 30, 1]"));
  expect_smith_identity(x, matsnf(x, 1), "L diag(6, 10, 15) R");
  GEN y = gtimes(gtimes(L, G("[0, 0, 0; 0, 10, 0; 0, 0, 4]")), R);
  EXPECT_EQ(S(matsnf(y, 0)), N("[0, 20, 2]"));
  expect_smith_identity(y, matsnf(y, 1), "L diag(0, 10, 4) R");
}

TEST(SmithForm, SnfUpdate) {
  GEN X = G("[1, 2, 3]~"), Y = G("[4, 5, 6]~");
  GEN c1 = X, c2 = Y;
  snf_update(G("2"), G("-3"), G("5"), G("7"), &c1, &c2);
  EXPECT_EQ(S(c1), N("[-10, -11, -12]~"));  // 2 X - 3 Y
  EXPECT_EQ(S(c2), N("[13, 11, 9]~"));      // 5 Y - 7 X
  c1 = X, c2 = Y;
  snf_update(G("0"), G("1"), G("-1"), G("0"), &c1, &c2);  // Y, then -Y
  EXPECT_EQ(S(c1), S(Y));
  EXPECT_EQ(S(c2), N("[-4, -5, -6]~"));
  c1 = X, c2 = gtimes(G("2"), X);
  snf_update(G("1"), G("0"), G("1"), G("2"), &c1, &c2);  // 2 X - 2 X vanishes
  EXPECT_EQ(S(c2), N("[0, 0, 0]~"));
  EXPECT_EQ(S(X), N("[1, 2, 3]~"));  // the operands are not changed
  c1 = G("[x, 1]~"), c2 = G("[1, x]~");
  snf_update(G("x"), G("-1"), G("1"), G("x"), &c1, &c2);
  EXPECT_EQ(S(c1), N("[x^2 - 1, 0]~"));
  EXPECT_EQ(S(c2), N("[1 - x^2, 0]~"));
}

TEST(SmithForm, BezoutStep) {
  struct {
    const char *a, *b;
  } cases[] = {{"x^2 - 1", "x^2 - 2*x + 1"}, {"x^3", "x^2 + x"}, {"12", "18"}, {"x + 1", "3"}, {"0", "x - 2"}};
  for (const auto& c : cases) {
    GEN a0 = G(c.a), b0 = G(c.b), a = a0, b = b0, u, v;
    GEN d = gbezout_step(&a, &b, &u, &v);
    EXPECT_TRUE(gtestequal(gplus(gtimes(u, a0), gtimes(v, b0)), d)) << c.a << ", " << c.b;
    if (gtestzero(a0)) {
      EXPECT_EQ(S(d), S(b0));
      EXPECT_EQ(S(a), "0");
      EXPECT_EQ(S(b), "1");
    } else {
      EXPECT_TRUE(gtestequal(gtimes(a, d), a0)) << c.a;
      EXPECT_TRUE(gtestequal(gtimes(b, d), b0)) << c.b;
    }
  }
  GEN a = G("x^2 - 1"), b = G("x^2 - 2*x + 1"), u, v;
  GEN d = gbezout_step(&a, &b, &u, &v);
  EXPECT_EQ(degpol(d), 1);  // the gcd x - 1 up to a constant
}

// The generators of smith_cyclic: with d, U (rows reduced modulo d) and G,
// U G is the identity modulo d row by row, d_i G_i lies in the lattice of
// x, and G is reduced modulo that lattice.
TEST(SmithCyclic, GeneratorIdentities) {
  const char* cases[] = {
      "[4, 0; 0, 6]", "[2, 1, 0; 0, 6, 3; 0, 0, 9]", "[12, 5, 7, 1; 0, 10, 3, 4; 0, 0, 8, 6; 0, 0, 0, 3]",
      "[1, 0; 0, 1]", "[5, 3; 0, 1]",
  };
  for (const char* c : cases) {
    GEN x = G(c), U, Gm;
    GEN d = smith_cyclic(x, &U, &Gm);
    GEN all = smithclean(matsnf(x, 0));
    EXPECT_EQ(S(d), S(all)) << c;
    long k = lg(d) - 1;
    if (!k) {
      EXPECT_EQ(lg(U), 1) << c;
      EXPECT_EQ(lg(Gm), 1) << c;
      continue;
    }
    GEN UG = gtimes(U, Gm);
    for (long i = 1; i <= k; i++) {
      GEN di = comp(d, i);
      for (long j = 1; j <= k; j++) {
        GEN e = gminus(mcoef(UG, i, j), i == j ? gen_1 : gen_0);
        EXPECT_TRUE(gtestzero(gremainder(e, di))) << c << " U G at " << i << "," << j;
      }
      for (long j = 1; j < lg(U); j++) {
        GEN e = mcoef(U, i, j);
        EXPECT_LT(Z_abs_cmp(e, di), 0) << c;
      }
      // d_i G_i = x w with w integral
      GEN w = matsolve(x, gtimes(di, comp(Gm, i)));
      EXPECT_EQ(S(Q_denom(w)), "1") << c;
    }
    EXPECT_EQ(S(mat_reduce_hnf_cols(Gm, x, nullptr)), S(Gm)) << c;
    GEN d2 = smith_cyclic(x, nullptr, nullptr);
    EXPECT_EQ(S(d2), S(d)) << c;
  }
}

// The trivial group: a matrix without columns has no divisors, and its
// transformation and generators are empty.
TEST(SmithCyclic, EmptyMatrix) {
  GEN U, Gm;
  GEN d = smith_cyclic(alloc_typed(1, t_MAT), &U, &Gm);
  EXPECT_EQ(lg(d), 1);
  EXPECT_EQ(lg(U), 1);
  EXPECT_EQ(lg(Gm), 1);
}

TEST(SmithCyclic, ReductionModuloHermiteForm) {
  GEN H = G("[6, 2; 0, 4]"), Q;
  GEN r = col_reduce_hnf(G("[13, 9]~"), H, &Q);
  // 9 / 4 rounds to 2: [13, 9] - 2 [2, 4] = [9, 1]; 9 / 6 rounds to 2: [-3, 1]
  EXPECT_EQ(S(r), N("[-3, 1]~"));
  EXPECT_EQ(S(Q), N("[-2, -2]~"));
  // ties go towards +infinity: 3 / 6 to 1, -3 / 6 to 0
  EXPECT_EQ(S(col_reduce_hnf(G("[3, 0]~"), H, nullptr)), N("[-3, 0]~"));
  EXPECT_EQ(S(col_reduce_hnf(G("[-3, 0]~"), H, nullptr)), N("[-3, 0]~"));
  EXPECT_EQ(S(mat_reduce_hnf_cols(G("[13, 3; 9, 0]"), H, nullptr)), N("[-3, -3; 1, 0]"));
  EXPECT_EQ(S(hnf_diagprod(H)), "24");
  EXPECT_EQ(S(hnf_diagprod(G("[;]"))), "1");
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
  // scalars are units over polynomials: made 1, and removed by flag 4
  EXPECT_EQ(S(matsnf(G("[2, 0; 0, 3]"), 2)), N("[1, 1]"));
  EXPECT_EQ(S(matsnf(G("[2, 0; 0, x]"), 6)), N("[x]"));
  GEN w = G("[2, 0; 0, 3]"), zw = matsnf(w, 3);
  EXPECT_EQ(S(gtimes(gtimes(comp(zw, 1), w), comp(zw, 2))), S(comp(zw, 3)));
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

}  // namespace
