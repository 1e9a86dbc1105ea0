// The Bernoulli table and the exact Bernoulli numbers.
#include <gtest/gtest.h>

#include <vector>

#include "generic/generic.h"
#include "kernel/kernel.h"
#include "runtime/runtime.h"
#include "tests/support/support.h"
#include "transcendental/transcendental.h"

using namespace vesk;

namespace {

class Bernoulli : public testsupport::StackTest {};

// The words of a real, codeword aside.
std::vector<long> words_of(GEN x) { return std::vector<long>(x + 1, x + lg(x)); }

TEST_F(Bernoulli, SmallExactValues) {
  // B_6 .. B_14, by the recurrence by hand
  const char* want[] = {"1/42", "-1/30", "5/66", "-691/2730", "7/6"};
  for (long n = 6, i = 0; n <= 14; n += 2, i++) EXPECT_EQ(testsupport::text_of(bernfrac(n)), want[i]) << n;
  EXPECT_EQ(bernfrac(7), gen_0);
  EXPECT_EQ(bernfrac(-4), gen_0);
  EXPECT_EQ(testsupport::text_of(bernfrac(1)), "-1/2");
}

TEST_F(Bernoulli, TableKeepsItsDigitsAcrossPrecisions) {
  // the reals match the rationals, and growing the table in length or in
  // precision and coming back gives the same words
  std::vector<long> b40 = words_of(bernreal(40, 5));
  GEN d = gminus(bernreal(40, 5), gtofp(bernfrac(40), 5));
  EXPECT_LT(gexpo(d), gexpo(bernfrac(40)) - 90);
  bernreal(120, 5);
  EXPECT_EQ(words_of(bernreal(40, 5)), b40);
  bernreal(40, 12);
  EXPECT_TRUE(bern_cached(21, 12));
  EXPECT_EQ(words_of(bernreal(40, 5)), b40);
  bernreal(60, 4);
  EXPECT_EQ(words_of(bernreal(40, 5)), b40);
}

TEST_F(Bernoulli, RealsOfOddAndNegativeIndices) {
  EXPECT_EQ(bernreal(3, 4), gen_0);
  EXPECT_EQ(bernreal(-2, 4), gen_0);
  GEN h = bernreal(1, 4);
  EXPECT_EQ(R_cmp(h, R_div_sword(real_minus_one(4), 2)), 0);
}

TEST_F(Bernoulli, VectorsFromBothMethodsAgree) {
  // up to 19 by the exact recurrence, beyond by the zeta method
  GEN v = bernvec(25);
  ASSERT_EQ(lg(v), 27);
  for (long k = 0; k <= 25; k++) EXPECT_TRUE(gtestequal(comp(v, k + 1), bernfrac(2 * k))) << k;
  GEN w = bernvec(19);
  for (long k = 0; k <= 19; k++) EXPECT_TRUE(gtestequal(comp(w, k + 1), comp(v, k + 1))) << k;
  EXPECT_EQ(lg(bernvec(-1)), 1);
}

TEST_F(Bernoulli, ConsecutiveDivisionRefusesZero) {
  GEN x = real_from_word(7, 4);
  EXPECT_VESK_ERROR(R_div_consec(x, 0), e_DIVZERO);
  EXPECT_VESK_ERROR(gdiv_consec(x, -1), e_DIVZERO);
  // from 46341 on, n (n + 1) leaves the word: two divisions
  GEN a = R_div_consec(x, 50000), b = R_div_sword(R_div_sword(x, 50000), 50001);
  EXPECT_EQ(R_cmp(a, b), 0);
  EXPECT_TRUE(gtestequal(gdiv_consec(gen_2, 3), make_frac(gen_1, int_from_word(6))));
}

}  // namespace
