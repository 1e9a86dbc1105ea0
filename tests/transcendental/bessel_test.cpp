// The messages of the Bessel family, which the host shows only as their
// error's standard text, and the values that the series of K and N must
// reproduce at an integral index.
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

class Bessel : public testsupport::StackTest {};

GEN frac(long a, long b) { return gquotient(int_from_word(a), int_from_word(b)); }
// x^v + O(x^(v + n)).
GEN ser_x(long v, long n) {
  GEN s = ser_alloc(n + 2, 0, v);
  s[2] = (long)gen_1;
  for (long i = 3; i < n + 2; i++) s[i] = (long)gen_0;
  return s;
}

TEST_F(Bessel, ErrorMessages) {
  struct Case {
    std::function<void()> f;
    const char* says;
  };
  const Case cases[] = {
      {[] { jbesselh(ghalf, gen_1, 4); }, "not an integer index in jbesselh"},
      {[] { besselk(gen_1, gen_0, 0, 4); }, "zero argument in a k/n bessel function"},
      {[] { besseln(frac(1, 3), real_zero_prec(4), 4); }, "zero argument in a k/n bessel function"},
      {[] { besselk(frac(1, 3), ser_x(1, 4), 0, 4); }, "cannot give a power series result in k/n bessel function"},
      {[] { hyperu(gen_1, gen_1, gen_0, 4); }, "hyperu's third argument must be positive"},
      {[] { hyperu(gen_1, gen_1, gi, 4); }, "hyperu's third argument must be positive"},
      {[] { besselk(frac(1, 3), gen_2, 3, 4); }, "besselk"},
      {[] { besselj(gen_0, ser_x(0, 4), 4); }, "jbessel around a!=0"},
      {[] { besselk(gen_1, ser_x(0, 4), 0, 4); }, "kbessel around a!=0"},
      {[] { besselj(gen_0, ser_x(-1, 4), 4); }, "negative exponent in jbessel"},
      {[] { besseln(gen_1, ser_x(-1, 4), 4); }, "negative exponent in kbessel"},
      {[] { jbesselh(gen_1, ser_x(-1, 4), 4); }, "negative exponent in jbesselh"},
      {[] { besselj(gen_0, testsupport::padic(5, 1, 1, 4), 4); }, "p-adic jbessel function"},
      {[] { jbesselh(gen_1, testsupport::padic(5, 1, 1, 4), 4); }, "p-adic jbesselh function"},
      {[] { besselk(gen_1, testsupport::padic(5, 1, 1, 4), 0, 4); }, "p-adic kbessel function"},
      {[] { besselj(gen_0, make_intmod(gen_1, int_from_word(5)), 4); }, "incorrect type in jbessel"},
      {[] { besselk(gen_0, make_intmod(gen_1, int_from_word(5)), 0, 4); }, "incorrect type in kbessel"},
      {[] { jbesselh(gen_0, make_intmod(gen_1, int_from_word(5)), 4); }, "incorrect type in jbesselh"},
  };
  for (const Case& c : cases) EXPECT_NE(testsupport::error_output(c.f).find(c.says), std::string::npos) << c.says;
}

// A series argument gives the sum alone: at x + O(x^5), J_2 is
// sum (-x^2/4)^k / (k! 3 4 ... (k + 2)) = 1 - x^2/12 + x^4/384 + O(x^6),
// not that times (x/2)^2 / 2!.
TEST_F(Bessel, SeriesArgumentsGiveTheSumAlone) {
  GEN s = besselj(gen_2, ser_x(1, 4), 4);
  ASSERT_EQ(typ(s), t_SER);
  EXPECT_EQ(valp(s), 0);
  EXPECT_EQ(testsupport::text_of(s), "1 - 1/12*x^2 + 1/384*x^4 + O(x^6)");
}

}  // namespace

namespace {

// An integral index near the largest word would size the table of harmonic
// numbers of K and N by a wrapped sum: it is the length error.
TEST(BesselIndex, HugeIntegralIndexIsTheLengthError) {
  const char* texts[] = {"besselk(2147483647, 2)", "besseln(-2147483647, 2)", "besselh1(2147483647, 2)",
                         "besselk(2147483647, x + O(x^3))"};
  for (const char* t : texts) EXPECT_EQ(testsupport::eval_text(t), "error 26") << t;
  EXPECT_EQ(testsupport::eval_text("besselk(3, 2)"), "0.6473853909486341531592355710");  // mpmath besselk(3, 2)
}

}  // namespace

namespace {

// Arguments whose sums would need a real longer than the longest, or more
// terms than a word counts: the length error or a clear refusal, never a
// wrapped count.
TEST(BesselHuge, RefusedCleanly) {
  struct tcase {
    const char* text;
    const char* value;
  } cases[] = {
      {"besselk(2, -10^40)", "error 26"},
      {"besseln(2, 10^40*I)", "error 26"},
      {"besselk(10^300, 2.)", "error 23"},
      {"besselk(10^9 + 1/2, 3.)", "error 8"},
      {"hyperu(10^20, 1, 2.)", "error 8"},
      {"besseljh(2147483647, x + O(x^2))", "error 26"},
      {"incgamc(2, -2^31)", "error 26"},
  };
  for (const auto& c : cases) EXPECT_EQ(testsupport::eval_text(c.text), c.value) << c.text;
}

}  // namespace
