// Hermite normal forms: the column operations, the naive form, the form
// with its transformation, the companion-row form and the merge of two
// coprime lattices.
#include "tests/linalg/helpers.h"

using namespace vesk;
using lt::G;
using lt::N;
using lt::S;

namespace {

TEST(ColumnOperations, ElementaryStepLeavesGcd) {
  struct {
    long a, b;
  } cases[] = {{6, 4}, {4, 6}, {3, 9}, {9, 3}, {-5, 7}, {0, 4}, {4, 0}, {7, -7}};
  for (const auto& c : cases) {
    // the second row records the operations
    GEN A = G(("[" + std::to_string(c.a) + ", " + std::to_string(c.b) + "; 1, 0]").c_str());
    // ZC_elem changes A and U in place, so the original is copied first to check A0 U = A
    // afterwards.
    GEN U = matid(2), A0 = gdup(A);
    // For 6 and 4 the first row must become 0 and 2 up to sign. With 4 and 0 the gcd still has to
    // end up in the second column, although one entry is zero from the start.
    ZC_elem(mcoef(A, 1, 1), mcoef(A, 1, 2), A, U, 1, 2);
    EXPECT_TRUE(gtestzero(mcoef(A, 1, 1))) << c.a << " " << c.b;
    EXPECT_EQ(S(gabs(mcoef(A, 1, 2), 0)), S(Z_gcd(lt::Z(c.a), lt::Z(c.b)))) << c.a << " " << c.b;
    EXPECT_EQ(S(gtimes(A0, U)), S(A));
    EXPECT_TRUE(gtestone(gabs(det(U), 0)));
  }
  // The expected columns by hand: 2(1, 2) - (3, 5) = (-1, -1), then -(1, 2) - (3, 5) = (-4, -7),
  // then 3(3, 5) = (9, 15).
  EXPECT_EQ(S(col_lincomb(lt::Z(2), lt::Z(-1), G("[1, 2]~"), G("[3, 5]~"))), N("[-1, -1]~"));
  EXPECT_EQ(S(col_lincomb(lt::Z(-1), lt::Z(-1), G("[1, 2]~"), G("[3, 5]~"))), N("[-4, -7]~"));
  EXPECT_EQ(S(col_lincomb(gen_0, lt::Z(3), G("[1, 2]~"), G("[3, 5]~"))), N("[9, 15]~"));
}

// Zero columns are dropped, so the 3 by 3 matrix of rank 2 leaves two: (1, 1, 1) is the difference
// of its first two columns, and 7(1, 1, 1) - (1, 4, 7) = (6, 3, 0). For fractions the form is a
// rational gcd: 1/2 = 3/6 and 1/3 = 2/6 give 1/6.
TEST(NaiveForm, Examples) {
  struct {
    const char *A, *H;
  } cases[] = {
      {"[2, 4; 0, 6]", "[2, 0; 0, 6]"},
      {"[0, 0; 0, 0]", "[;]"},
      {"[;]", "[;]"},
      {"Mat([1/2, 1/3])", "Mat(1/6)"},
      {"[1/2, 1/3]", "Mat(1/6)"},  // a row vector that is no [A, B] pair: its one row
      {"[1, 2, 3; 4, 5, 6; 7, 8, 9]", "[6, 1; 3, 1; 0, 1]"},
      {"[3; 6; 9]", "[3; 6; 9]"},
      {"[-4, 6]", "Mat(2)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(S(mathnf(G(c.A), 0)), N(c.H)) << c.A;
    // With flag 1 the form is the first component of the result. The row-vector inputs are
    // compared under flag 0 alone.
    if (typ(G(c.A)) == t_MAT) {
      EXPECT_EQ(S(comp(mathnf(G(c.A), 1), 1)), N(c.H)) << c.A;
    }
  }
}

TEST(NaiveForm, Errors) {
  EXPECT_VESK_ERROR(mathnf(G("[1, 2; 3, 4]"), 2), e_FLAG);
  EXPECT_VESK_ERROR(mathnf(G("[1, 2; 3, 4]"), 5), e_FLAG);
  EXPECT_VESK_ERROR(mathnf(lt::Z(3), 0), e_TYPE);
  EXPECT_VESK_ERROR(hnfall(lt::Z(3), nullptr, 1), e_TYPE);
}

TEST(TransformedForm, KeepsDependentColumnsInU) {
  GEN A = G("[1, 2, 3, 4; 2, 4, 6, 9; 0, 1, 1, 0]");
  GEN U, H = hnfall(A, &U, 1);
  // A has rank 3 and four columns, with column 1 + column 2 = column 3, so k is 1. The first k
  // columns of A U are zero, which makes those columns of U kernel vectors, and the remaining ones
  // are H.
  long k = lg(A) - lg(H);
  GEN AU = gtimes(A, U);
  for (long j = 1; j <= k; j++) EXPECT_TRUE(gtestzero(comp(AU, j)));
  for (long j = 1; j < lg(H); j++) EXPECT_EQ(S(comp(AU, k + j)), S(comp(H, j)));
  EXPECT_TRUE(gtestone(gabs(det(U), 0)));
  EXPECT_EQ(S(H), S(hnf0(A, 1)));
  GEN U0, E = hnfall(G("[;]"), &U0, 1);
  EXPECT_EQ(lg(E), 1);
  EXPECT_EQ(lg(U0), 1);
}

TEST(CompanionRow, FollowsTheColumns) {
  // The symbols x and y stand for the two columns, so the printed companion row shows which
  // combination was applied to them.
  GEN z = hnf0(G("[[2, 4; 0, 6], [x, y]]"), 1);
  EXPECT_EQ(S(comp(z, 1)), N("[2, 0; 0, 6]"));
  // column 2 became column 2 - 2 column 1
  EXPECT_EQ(S(comp(z, 2)), N("[x, y - 2*x]"));
  EXPECT_VESK_ERROR(hnf_special(G("[[2, 4; 0, 6], [x]]"), 1), e_MISC);
  EXPECT_VESK_ERROR(hnf_special(G("[1, 2, 3]"), 1), e_TYPE);
  EXPECT_VESK_ERROR(hnf_special(G("[1, [x]]"), 1), e_TYPE);
  EXPECT_EQ(S(hnf_special(G("[[;], []]"), 1)), N("[;]"));
}

TEST(Merge, ElementCongruentToOne) {
  // Z e1 + Z e2 scaled: lattices 3Z^2 and 5Z^2 (as HNF); a = A u with
  // a - e1 in the lattice of B
  GEN A = G("[3, 0; 0, 3]"), B = G("[5, 0; 0, 5]");
  // The answer must lie in 3Z^2 and be (1, 0) modulo 5; (6, 0) is one such vector, since 6 - 1 =
  // 5.
  GEN a = hnfmerge(A, B);
  GEN d = gminus(a, G("[1, 0]~"));
  // hnf_invimage returns null when the vector is outside the lattice, so a non-null pointer is the
  // membership test.
  EXPECT_TRUE(hnf_invimage(B, d) != nullptr) << S(a);
  EXPECT_TRUE(hnf_invimage(A, a) != nullptr) << S(a);
  // The lattices 2Z^2 and 4Z^2 together span only 2Z^2, which does not contain (1, 0).
  EXPECT_VESK_ERROR(hnfmerge(G("[2, 0; 0, 2]"), G("[4, 0; 0, 4]")), e_MISC);
  EXPECT_EQ(S(hnfmerge(G("[1, 0; 0, 1]"), G("[0, 0; 0, 1]"))), N("[1, 0]~"));
}

TEST(Predicates, TrianglesAndSmallVectors) {
  EXPECT_EQ(isuppertri_pos(G("[1, 5; 0, 2]")), 1);
  // The diagonal has to be strictly positive, and the next case fails for its nonzero entry below
  // the diagonal.
  EXPECT_EQ(isuppertri_pos(G("[1, 5; 0, -2]")), 0);
  EXPECT_EQ(isuppertri_pos(G("[1, 5; 1, 2]")), 0);
  EXPECT_EQ(isuppertri_gen(G("[1/2, 5; 0, 2]")), 1);
  EXPECT_EQ(S(ZV_abs_to_smallvec(G("[-3, 0, 7]"))), S(make_vecsmall3(3, 0, 7)));
  // 4294967296 is 2^32, one more than a 32-bit word can hold.
  EXPECT_VESK_ERROR(ZV_abs_to_smallvec(G("[4294967296]")), e_ITOS);
}

}  // namespace
