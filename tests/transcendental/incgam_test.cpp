// The messages of the incomplete gamma family, which the host shows only as
// their error's standard text.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "generic/generic.h"
#include "kernel/kernel.h"
#include "runtime/runtime.h"
#include "tests/support/support.h"
#include "transcendental/transcendental.h"

using namespace vesk;

namespace {

class Incgam : public testsupport::StackTest {};

TEST_F(Incgam, ErrorMessages) {
  struct Case {
    std::function<void()> f;
    const char* says;
    long num;
  };
  const Case cases[] = {
      {[] { eint1(gi, 4); }, "non-real argument in eint1", e_IMPL},
      {[] { eint1(gen_0, 4); }, "division by zero", e_DIVZERO},
      {[] { veceint1(gen_m1, gen_2, 4); }, "negative or zero constant in veceint1", e_MISC},
      {[] { veceint1(gen_0, gen_2, 4); }, "negative or zero constant in veceint1", e_MISC},
      {[] { veceint1(gen_1, testsupport::int_from_dec("4294967296"), 4); }, "impossible assignment I-->S", e_ITOS},
      {[] { gerfc(gi, 4); }, "incorrect type in erfc", e_TYPE},
  };
  for (const Case& c : cases) {
    EXPECT_NE(testsupport::error_output(c.f).find(c.says), std::string::npos) << c.says;
    EXPECT_EQ(error_of(c.f), c.num) << c.says;
  }
}

// incgam and incgamc are complementary at a precomputed Gamma(s) too, and
// the given y is taken as it is.
TEST_F(Incgam, GivenGammaIsUsed) {
  GEN s = gquotient(int_from_word(5), gen_2), x = gen_1;
  GEN g = ggamma(s, 4);
  GEN d = gminus(gplus(incgam0(s, x, g, 4), incgamc(s, x, 4)), g);
  EXPECT_LT(gexpo(d), -60);  // 4 words: 64 bits
  EXPECT_EQ(testsupport::text_of(incgam0(s, gen_0, int_from_word(7), 4)), "7");
}

// The vector of E1(kx) comes at the precision asked, even from a longer x,
// and its entries past 4/x (Taylor steps) agree with the direct values.
TEST_F(Incgam, VectorAtTheAskedPrecision) {
  GEN x = real_from_word(3, 8);
  GEN v = veceint1(x, int_from_word(6), 4);
  ASSERT_EQ(lg(v), 7);
  for (long k = 1; k <= 6; k++) {
    EXPECT_EQ(lg(comp(v, k)), 4) << k;
    GEN d = gminus(comp(v, k), eint1(real_from_word(3 * k, 4), 4));
    EXPECT_LT(gexpo(d) - gexpo(comp(v, k)), -58) << k;
  }
}

}  // namespace
