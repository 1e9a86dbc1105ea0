// The continued fractions of E1 and of the upper incomplete gamma at large
// arguments: the step count stays bounded (it used to grow like x/16 and
// overflow a word for a huge x), and the values still agree with mpmath.
#include <gtest/gtest.h>

#include "runtime/runtime.h"
#include "tests/support/support.h"

using testsupport::eval_text;

namespace {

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
      {"incgam(2/3, 90)", "1.821773137978185639669017966 E-40"},
      {"eint1(10^300)", "error 27"},  // e^-x below the smallest exponent
      {"incgam(2, 10^300)", "error 27"},
      {"incgam(10^300, 10^300)", "error 8"},  // too many steps
  };
  for (const auto& c : cases) EXPECT_EQ(eval_text(c.text), c.value) << c.text;
}

}  // namespace
