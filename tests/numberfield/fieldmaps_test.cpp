// The polynomial finders of nf-like arguments and the root list of a field's
// embeddings, which no command returns as such.
#include "interpreter/interpreter.h"
#include "numberfield/numberfield.h"
#include "tests/support/support.h"

namespace {

using namespace vesk;
using testsupport::StackTest;
using testsupport::text_of;

GEN wq(const char* s) { return eval_filtered(s); }

TEST_F(StackTest, PolynomialOfAnyArgument) {
  GEN P = wq("y^3 - 2"), nf = wq("nfinit(x^2 + 1)");
  GEN got = nullptr;
  EXPECT_EQ(nfpol_from_any(P, &got), P);
  EXPECT_EQ(got, nullptr);
  EXPECT_EQ(text_of(nfpol_from_any(nf, &got)), "x^2 + 1");
  EXPECT_EQ(got, nf);
  EXPECT_EQ(error_of([] { GEN n; nfpol_from_any(gen_1, &n); }), e_TYPE);

  GEN bnf = zero_vec(10), bnr = zero_vec(6);
  bnf[BNF_NF] = (long)nf;
  bnr[BNR_BNF] = (long)bnf;
  GEN b = nullptr, n = nullptr;
  for (GEN x : {nf, bnf, bnr}) {
    EXPECT_EQ(text_of(get_bnfpol(x, &b, &n)), "x^2 + 1");
    EXPECT_EQ(n, nf);
    EXPECT_EQ(b, x == nf ? nullptr : bnf);
  }
  EXPECT_EQ(get_bnfpol(P, &b, &n), P);
  EXPECT_EQ(b, nullptr);
  EXPECT_EQ(n, nullptr);
  EXPECT_EQ(error_of([] { GEN u, v; get_bnfpol(wq("[1, 2]"), &u, &v); }), e_TYPE);
}

// x^3 - 2: one real root 2^(1/3), then one of the pair of complex roots;
// a list of roots is taken as it stands.
TEST_F(StackTest, FieldRootsRealFirstThenOneOfEachPair) {
  GEN R = pol_field_roots(wq("x^3 - 2"), 1, 4);
  ASSERT_EQ(lg(R), 3);
  EXPECT_EQ(typ(comp(R, 1)), t_REAL);
  GEN check = gminus(gpow_word(comp(R, 1), 3), gen_2);
  EXPECT_LT(gexpo(check), -50);
  GEN c = comp(R, 2);
  ASSERT_EQ(typ(c), t_COMPLEX);
  EXPECT_LT(gexpo(gminus(gpow_word(c, 3), gen_2)), -50);
  GEN V = wq("[1, 2]");
  EXPECT_EQ(pol_field_roots(V, 0, 4), V);
  // x^4 + 1: no real root, two of the four
  EXPECT_EQ(lg(pol_field_roots(wq("x^4 + 1"), 0, 4)), 3);
}

}  // namespace
