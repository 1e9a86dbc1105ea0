// Ideals: the HNF of the kinds of ideal, valuations at the primes of the
// decomposition, factorisations whose product gives the ideal back, sums,
// and the errors of bad input.
#include <string>

#include "generic/perm.h"
#include "ideals/ideals.h"
#include "interpreter/interpreter.h"
#include "kernel/int.h"
#include "linalg/linalg.h"
#include "tests/support/support.h"

namespace {

using namespace vesk;
using testsupport::StackTest;
using testsupport::text_of;

GEN wq(const char* s) { return eval_filtered(s); }

GEN build(const char* pol_and_basis) {
  nf_build_data D;
  nf_build_prepare(wq(pol_and_basis), 0, nullptr, &D);
  return nf_build_record(&D, nullptr, 4);
}

const char* const kFields[] = {
    "[x^2+1,[1,x]]",
    "[x^2-5,[1,(1+x)/2]]",
    "[x^3-2,[1,x,x^2]]",
    "[x^4+x^3+x^2+x+1,[1,x,x^2,x^3]]",
    "[x^3+x^2-2*x+8,[1,x,(x+x^2)/2]]",
};

// The product of two integral ideals in HNF, by the products of their
// bases (independent of the code under test but for the HNF).
GEN product(GEN nf, GEN A, GEN B) {
  long n = nf_get_degree(nf);
  GEN z = alloc_typed((ulong)(n * n) + 1, t_MAT);
  for (long i = 1; i <= n; i++)
    for (long j = 1; j <= n; j++) z[(i - 1) * n + j] = (long)element_muli(nf, comp(A, i), comp(B, j));
  return mathnf(z, 0);
}

using IdealTest = StackTest;

TEST_F(IdealTest, FactorisationsMultiplyBack) {
  const char* const kIdeals[] = {"[6, x+3]", "[12, x^2-x+1]", "[30, 7*x+2]", "[2*x+4, 10]",
                                 "[x^2+3, 45]", "[99, x-1]"};
  for (const char* field : kFields) {
    GEN nf = build(field);
    long n = nf_get_degree(nf);
    for (const char* gens : kIdeals) {
      SCOPED_TRACE(std::string(field) + " " + gens);
      GEN g = wq(gens);
      GEN H = idealhnf0(nf, comp(g, 1), comp(g, 2));
      GEN F = idealfactor(nf, H);
      GEN P = comp(F, 1), E = comp(F, 2);
      GEN prod = matid(n);
      for (long i = 1; i < lg(P); i++) {
        long v = int_to_word(comp(E, i));
        ASSERT_GT(v, 0);
        EXPECT_EQ(idealval(nf, H, comp(P, i)), v);
        GEN Ph = pr_to_hnf(nf, comp(P, i));
        for (long k = 0; k < v; k++) prod = product(nf, prod, Ph);
        if (i > 1) {
          EXPECT_LT(cmp_primeideal_pfa(comp(P, i - 1), comp(P, i)), 0);
        }
      }
      EXPECT_EQ(text_of(prod), text_of(H));
      // The ideal given back as the same lattice in another order of its
      // columns (not triangular) has the same valuations and factors.
      GEN R = alloc_typed((ulong)n + 1, t_MAT);
      for (long j = 1; j <= n; j++) R[j] = (long)comp(H, n + 1 - j);
      EXPECT_EQ(text_of(idealfactor(nf, R)), text_of(F));
      for (long i = 1; i < lg(P); i++) EXPECT_EQ(idealval(nf, R, comp(P, i)), int_to_word(comp(E, i)));
    }
  }
}

TEST_F(IdealTest, RationalIdealsFollowTheDecomposition) {
  GEN nf = build("[x^3-2,[1,x,x^2]]");
  // 2 = P^3 (P of degree 1), 5 = P1 P2 with residue degrees 1 and 2.
  GEN F = idealfactor(nf, int_from_word(20));
  ASSERT_EQ(lg(comp(F, 1)), 4);
  EXPECT_EQ(text_of(comp(F, 2)), "[6, 1, 1]~");
  // A content 1/p^2 at a prime with e = 3 counts -6.
  GEN P2 = comp(idealprimedec(nf, int_from_word(2)), 1);
  EXPECT_EQ(idealval(nf, wq("matid(3)/4"), P2), -6);
  EXPECT_EQ(idealval(nf, P2, P2), 1);
  GEN P5 = idealprimedec(nf, int_from_word(5));
  EXPECT_EQ(idealval(nf, comp(P5, 1), comp(P5, 2)), 0);
  EXPECT_EQ(idealval(nf, comp(P5, 1), P2), 0);
  // A prime record factors as itself.
  EXPECT_EQ(text_of(comp(comp(idealfactor(nf, P2), 1), 1)), text_of(P2));
}

TEST_F(IdealTest, HnfForms) {
  GEN nf = build("[x^2+1,[1,x]]");
  EXPECT_EQ(text_of(idealhermite(nf, int_from_word(0))), text_of(wq("matrix(2,2)")));
  EXPECT_EQ(text_of(idealhermite(nf, int_from_word(-3))), text_of(wq("3*matid(2)")));
  // (1 + i) has norm 2.
  EXPECT_EQ(text_of(idealhermite(nf, wq("x+1"))), text_of(wq("[2,1;0,1]")));
  // A triangular matrix with positive diagonal comes back as it is.
  GEN T = wq("[2,5;0,1]");
  EXPECT_EQ(text_of(idealhermite(nf, T)), text_of(T));
  EXPECT_EQ(text_of(idealhnf0(nf, int_from_word(5), wq("x+2"))), text_of(wq("[5,2;0,1]")));
  EXPECT_EQ(text_of(idealhermite(nf, wq("[[2,1;0,1], [0.5]]"))), text_of(wq("[2,1;0,1]")));
  // N columns of lower rank generate over Z_K: (5, 0) is (5), (2, 0) is (2),
  // (1 + i, 0) is (1 + i); all zero is the zero ideal.
  EXPECT_EQ(text_of(idealhermite(nf, wq("[5,0;0,0]"))), text_of(wq("5*matid(2)")));
  EXPECT_EQ(text_of(idealhermite(nf, wq("[0,2;0,0]"))), text_of(wq("2*matid(2)")));
  EXPECT_EQ(text_of(idealhermite(nf, wq("[1,0;1,0]"))), text_of(wq("[2,1;0,1]")));
  EXPECT_EQ(text_of(idealhermite(nf, wq("matrix(2,3)"))), text_of(wq("matrix(2,2)")));
}

TEST_F(IdealTest, ValuationsOfDegenerateMatrices) {
  GEN nf = build("[x^2+1,[1,x]]");
  GEN P = comp(idealprimedec(nf, int_from_word(5)), 1);
  // The zero ideal has every valuation, as the element 0 has.
  EXPECT_EQ(idealval(nf, wq("matrix(2,2)"), P), nfeltval(nf, int_from_word(0), P));
  EXPECT_EQ(idealval(nf, wq("[5,0;0,0]"), P), 1);
  EXPECT_EQ(idealval(nf, wq("[25,0;0,0]/2"), P), 2);
}

TEST_F(IdealTest, Sums) {
  GEN nf = build("[x^2+1,[1,x]]");
  EXPECT_EQ(text_of(idealadd(nf, int_from_word(3), wq("x+1"))), text_of(matid(2)));
  EXPECT_EQ(text_of(idealadd(nf, wq("1/3"), wq("1/2"))), text_of(wq("matid(2)/6")));
  // 10 = (3 + i)(3 - i), so the sum is (3 + i) itself.
  EXPECT_EQ(text_of(idealadd(nf, int_from_word(10), wq("x+3"))), text_of(wq("[10,3;0,1]")));
  EXPECT_EQ(text_of(idealadd(nf, int_from_word(0), wq("x+1"))), text_of(wq("[2,1;0,1]")));
}

TEST_F(IdealTest, Errors) {
  GEN nf = build("[x^2+1,[1,x]]");
  EXPECT_VESK_ERROR(idealfactor(nf, int_from_word(0)), e_MISC);
  EXPECT_VESK_ERROR(idealfactor(nf, wq("matrix(2,2)")), e_MISC);
  EXPECT_VESK_ERROR(idealhermite(nf, wq("[1,2,3]")), e_MISC);
  EXPECT_VESK_ERROR(idealhermite(nf, wq("\"a\"")), e_MISC);
  EXPECT_VESK_ERROR(idealhermite(nf, wq("[1,2;3,4;5,6]")), e_TYPE);
  EXPECT_VESK_ERROR(idealval(nf, wq("[2,1;0,1]"), int_from_word(2)), e_MISC);
  EXPECT_VESK_ERROR(idealhermite(wq("x^2+1"), int_from_word(2)), e_MISC);
}

}  // namespace

namespace {

using namespace vesk;
using testsupport::StackTest;
using testsupport::text_of;

GEN wq2(const char* s) { return eval_filtered(s); }

GEN build2(const char* pol_and_basis) {
  nf_build_data D;
  nf_build_prepare(wq2(pol_and_basis), 0, nullptr, &D);
  return nf_build_record(&D, nullptr, 4);
}

// a lies in the ideal I when adding it changes nothing.
bool in_ideal(GEN nf, GEN a, GEN I) {
  GEN H = idealhermite(nf, I);
  return text_of(idealadd(nf, H, a)) == text_of(H);
}

using AddToOneTest = StackTest;

TEST_F(AddToOneTest, PairsAndLists) {
  GEN nf = build2("[x^3+x^2-2*x+8,[1,x,(x+x^2)/2]]");
  const char* const kPairs[][2] = {{"6", "35"}, {"[12, x+1]", "[7, x-2]"}, {"[4, x]", "[9, x+1]"}};
  for (auto& pr : kPairs) {
    SCOPED_TRACE(std::string(pr[0]) + " + " + pr[1]);
    GEN x = wq2(pr[0]), y = wq2(pr[1]);
    if (typ(x) == t_VEC) x = idealhnf0(nf, comp(x, 1), comp(x, 2));
    if (typ(y) == t_VEC) y = idealhnf0(nf, comp(y, 1), comp(y, 2));
    GEN ab = idealaddtoone0(nf, x, y);
    EXPECT_TRUE(in_ideal(nf, comp(ab, 1), x));
    EXPECT_TRUE(in_ideal(nf, comp(ab, 2), y));
    EXPECT_EQ(text_of(gplus(comp(ab, 1), comp(ab, 2))), "[1, 0, 0]~");
  }
  GEN list = wq2("[6, 10, 15]");
  GEN u = idealaddmultoone(nf, list);
  GEN s = gen_0;
  for (long j = 1; j <= 3; j++) {
    EXPECT_TRUE(in_ideal(nf, comp(u, j), comp(list, j)));
    s = gplus(s, comp(u, j));
  }
  EXPECT_EQ(text_of(s), "[1, 0, 0]~");
}

TEST_F(AddToOneTest, ProperSumsAreRefused) {
  GEN nf = build2("[x^2+1,[1,x]]");
  EXPECT_VESK_ERROR(idealaddtoone0(nf, int_from_word(6), int_from_word(4)), e_MISC);
  EXPECT_VESK_ERROR(idealaddmultoone(nf, wq2("[]")), e_MISC);
  EXPECT_VESK_ERROR(idealaddmultoone(nf, int_from_word(3)), e_MISC);
  // (2, 1 + i) + (x + 1) is the prime above 2, not Z_K; its rows come
  // out permuted in the form, with 1 in the corner.
  EXPECT_VESK_ERROR(idealaddmultoone(nf, wq2("[[2,1;0,1], [2,1;0,1], 4]")), e_MISC);
  EXPECT_VESK_ERROR(idealaddmultoone(nf, wq2("[[2,0;0,1], [1,0;0,2]]")), -1);
  EXPECT_VESK_ERROR(idealaddmultoone(nf, wq2("[[2,1;0,1], [4,0;0,4], x+1]")), e_MISC);
}

}  // namespace
