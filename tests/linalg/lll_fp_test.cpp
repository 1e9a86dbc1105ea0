// Floating LLL: the driver's results for every kind of input, the flags of
// the driver, the Householder routines and the partial integral reduction.
#include <cmath>

#include "tests/linalg/helpers.h"
#include "tests/linalg/lll_check.h"

using namespace vesk;
using lt::G;
using lt::N;
using lt::S;

namespace {

TEST(LllFp, ExactInputAtEveryStartingPrecision) {
  // 4 words are too few for the 200-bit entries: the driver raises its
  // precision, and checks the result in a precision of its own choice.
  GEN x = G("[1,0,0,0;0,1,0,0;0,0,1,0;"
            "1606938044258990275541962092341162602522202993782792835301376,"
            "1267650600228229401496703205376,1125899906842624,12345678901]");
  for (long prec : {3L, 4L, 8L, 20L}) {
    ulong av = avma;
    GEN h = lllfp(nullptr, x, 100, 0, prec, 0);
    EXPECT_TRUE(lt::is_unimodular(h)) << prec;
    EXPECT_TRUE(lt::lll_reduced(gtimes(x, h), 99, 100)) << prec << " " << S(h);
    avma = av;
  }
}

TEST(LllFp, DriftedCoefficientsAreMendedByTheCheck) {
  // At 6 words the floating coefficients of this basis drift until a
  // coefficient of 0.53 passes for 0.47; the checking pass finds it and
  // its reduction must reach the result.
  GEN x = G("[1,0,0,0;0,1,0,0;0,0,1,0;1759873031618335501672343368,"
            "1609270109031826186859061801,314604973490925365967690138,"
            "2378313991606593339265482595]");
  GEN h = lllfp(nullptr, x, 100, 0, 6, 0);
  EXPECT_TRUE(lt::is_unimodular(h));
  EXPECT_TRUE(lt::lll_reduced(gtimes(x, h), 99, 100)) << S(h);
}

TEST(LllFp, ExactGramInputAtTooLowAPrecision) {
  // one mantissa word cannot hold the first norm: exact input raises the
  // precision instead of calling the form indefinite
  GEN g = G("[100000,1;1,100000]");
  EXPECT_EQ(S(lllfp(nullptr, g, 100, 0, 3, 1)), N("[1,0;0,1]"));
  EXPECT_VESK_ERROR(lllfp(nullptr, G("[-100000,1;1,100000]"), 100, 0, 3, 1), 42);
}

TEST(LllFp, GramAndRealInput) {
  GEN x = G("[3,-1,7,2;5,8,-4,1;9,2,2,-6;1,1,1,1]");
  GEN g = gram(x);
  GEN h = lllfp(nullptr, g, 100, 0, 4, 1);
  EXPECT_TRUE(lt::is_unimodular(h));
  EXPECT_TRUE(lt::lll_reduced(gtimes(x, h), 99, 100));
  // the same basis given in reals: the transformation reduces it as well
  GEN hr = lllfp(nullptr, mat_to_fp(x, 5), 100, 0, 5, 0);
  EXPECT_TRUE(lt::is_unimodular(hr));
  EXPECT_TRUE(lt::lll_reduced(gtimes(x, hr), 98, 100));
  GEN hg = lllfp(nullptr, mat_to_fp(g, 5), 100, 0, 5, 1);
  EXPECT_TRUE(lt::lll_reduced(gtimes(x, hg), 98, 100));
}

TEST(LllFp, FlagThreeReturnsTheBasis) {
  GEN x = G("[1,0,0;0,1,0;12345,67891,1]");
  GEN h = lllfp(nullptr, x, 100, 0, 4, 0);
  // at a precision and at precision 0 (the integral core) alike
  EXPECT_EQ(S(lllfp(nullptr, x, 100, 3, 4, 0)), S(gtimes(x, h)));
  EXPECT_EQ(S(lllfp(nullptr, x, 100, 3, 0, 0)), S(gtimes(x, lllfp(nullptr, x, 100, 0, 0, 0))));
  // and for one column the basis is the column itself, not the identity
  EXPECT_EQ(S(lllfp(nullptr, G("[3;4]"), 100, 3, 4, 0)), N("[3;4]"));
  EXPECT_EQ(S(lllfp(nullptr, G("[3;4]"), 100, 0, 4, 0)), N("Mat(1)"));
  // mu = 1/2 rounds up: the second vector becomes (-1, 2)
  EXPECT_EQ(S(lllfp_flag3(G("[2,1;0,2]"), 100)), N("[2,-1;0,2]"));
}

TEST(LllFp, FailuresAndErrors) {
  // exact dependent columns: a clear error for flag 0, null otherwise
  EXPECT_EQ(lt::error_text([] { lllfp(nullptr, lt::G("[1,2;2,4]"), 100, 0, 4, 0); }),
            "dependent vectors in lllfp");
  EXPECT_EQ(lllfp(nullptr, G("[1,2;2,4]"), 100, 1, 4, 0), nullptr);
  EXPECT_VESK_ERROR(lllfp(nullptr, G("[1,2;2,1]"), 100, 0, 4, 1), 42);
  EXPECT_EQ(lllfp(nullptr, G("[1,2;2,1]"), 100, 1, 4, 1), nullptr);
  EXPECT_VESK_ERROR(lllfp(nullptr, G("[1.,2;2,4]"), 100, 0, 4, 0), 42);
  EXPECT_EQ(lt::error_text([] { lllfp(nullptr, lt::G("[1,2,3;4,5,6]"), 100, 0, 4, 0); }),
            "dependent vectors in lllfp");
  EXPECT_VESK_ERROR(lllfp(nullptr, G("[1,2,3;4,5,6]"), 100, 0, 4, 1), 31);
  EXPECT_VESK_ERROR(lllfp(nullptr, G("[1,2]"), 100, 0, 4, 0), 20);
  // flag 2 hands back what it has at the first failure
  GEN r = lllfp(nullptr, G("[1.,2;2,4]"), 100, 2, 4, 0);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(typ(r), t_VEC);
  EXPECT_EQ(lg(r), 2);
  for (long f : {3L, 6L, 7L, 9L, -1L}) EXPECT_VESK_ERROR(qflll(G("[1,0;0,1]"), f, 4), 9);
  for (long f : {2L, 3L, 6L, 7L}) EXPECT_VESK_ERROR(qflllgram(G("[1,0;0,1]"), f, 4), 9);
}

TEST(LllFp, MarkedVectorFollowsTheExchanges) {
  GEN x = G("[1,0,7;0,1,9;0,0,1]");
  long marked = 3;
  GEN h = lllfp(&marked, x, 100, 0, 4, 0);
  GEN y = gtimes(x, h);
  EXPECT_EQ(S(comp(y, marked)), N("[7,9,1]~"));
}

TEST(Householder, FactorsReconstructTheForm) {
  GEN x = G("[3,-1,7;5,8,-4;9,2,2]");
  GEN q = qf_cholesky_R(x, 5);
  ASSERT_NE(q, nullptr);
  // x^T x = sum_i B_i (y_i + sum_(j>i) mu(j, i) y_j)^2, checked at y = e_j
  // and e_j + e_k through the Gram matrix
  GEN g = gram(x);
  GEN R = gram_schmidt_R(x, 5);
  ASSERT_NE(R, nullptr);
  GEN rtr = gtimes(gtrans(R), R);
  for (long i = 1; i <= 3; i++)
    for (long j = 1; j <= 3; j++) {
      double want = any_to_double(mcoef(g, i, j));
      EXPECT_NEAR(any_to_double(gtofp(mcoef(rtr, i, j), 4)), want, 1e-20 * (1 + std::abs(want)));
      // the Gauss form: entry (i, j) of the Gram matrix from q
      GEN s = gen_0;
      for (long k = 1; k <= (i < j ? i : j); k++) {
        GEN ci = k == i ? gen_1 : mcoef(q, k, i), cj = k == j ? gen_1 : mcoef(q, k, j);
        s = gplus(s, gtimes(mcoef(q, k, k), gtimes(ci, cj)));
      }
      EXPECT_NEAR(any_to_double(gtofp(s, 4)), want, 1e-20 * (1 + std::abs(want)));
    }
  EXPECT_EQ(qf_cholesky_R(G("[0,1;0,1]"), 5), nullptr);  // a zero column
}

TEST(LllIntPartial, ReducesAndDropsZeroVectors) {
  GEN x = G("[1,2,3,4;5,6,7,9]");
  GEN t = lllintpartial(x, 1);
  GEN y = gtimes(x, t);
  // rank 2: the two dependent directions come out as zero vectors, dropped
  EXPECT_EQ(lg(t) - 1, 2);
  EXPECT_EQ(S(y), S(lllintpartial(x, 0)));
  EXPECT_VESK_ERROR(lllintpartial(G("[1,2,3;2,4,5]"), 1), 46);
  EXPECT_VESK_ERROR(lllintpartial(G("[0,1,3;0,4,5]"), 1), 46);
  EXPECT_EQ(S(lllintpartial(G("[5;7]"), 0)), N("[5;7]"));
  EXPECT_EQ(S(lllintpartial(G("[5;7]"), 1)), N("Mat(1)"));
  EXPECT_VESK_ERROR(lllintpartial(G("[1,2]~"), 1), 20);
}

}  // namespace
