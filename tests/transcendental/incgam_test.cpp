// The messages of the incomplete gamma family, which the host shows only as
// their error's standard text, the vector of E1, and the continued fractions
// at large arguments: their step count stays bounded (it used to grow like
// x/16 and overflow a word for a huge x), and the values still agree with
// mpmath.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "generic/generic.h"
#include "kernel/kernel.h"
#include "runtime/runtime.h"
#include "tests/support/support.h"
#include "transcendental/transcendental.h"

using namespace vesk;
using testsupport::eval_text;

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

struct IncgamLarge : testsupport::StackTest {};

TEST_F(IncgamLarge, ValuesAndBounds) {
  struct tcase {
    const char* text;
    const char* value;  // mpmath e1 / gammainc at 30 digits, rounded
  } cases[] = {
      {"eint1(1000.)", "5.070893060235166549927201000 E-438"},
      {"eint1(10^6)", "3.296828181263674133585596372 E-434301"},
      {"incgam(3, 1000.)", "5.086120967262350777735923682 E-429"},
      {"incgam(-7.5, 700.)", "6.386969564887361356588869180 E-329"},
      {"incgam(1/2, 10^5 + I)", "6.087527589466494418089185236 E-43433 - 9.480866756355884360869724875 E-43433*I"},
      {"incgam(1 + I, 300.)", "4.317278517967330103325676096 E-131 - 2.804421707726396695540270586 E-131*I"},
      {"incgam(2/3, 90)", "1.821773137978185639669017965 E-40"},
      {"eint1(10^300)", "error 27"},  // e^-x below the smallest exponent
      {"incgam(2, 10^300)", "error 27"},
      {"incgam(10^300, 10^300)", "error 8"},  // too many steps
  };
  for (const auto& c : cases) EXPECT_EQ(eval_text(c.text), c.value) << c.text;
}

}  // namespace
