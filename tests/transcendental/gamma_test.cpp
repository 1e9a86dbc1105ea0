// The messages of the gamma, zeta, polylogarithm and modular families, and
// Morita's gamma at integers.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "generic/generic.h"
#include "interpreter/interpreter.h"
#include "kernel/kernel.h"
#include "runtime/runtime.h"
#include "tests/support/support.h"
#include "transcendental/transcendental.h"

using namespace vesk;

namespace {

class Gamma : public testsupport::StackTest {};

// The second argument of gtofp is a length in words, two of them the header, so 4 leaves a
// mantissa of 64 bits.
GEN real_of(double d) { return gtofp(dbltor(d), 4); }
GEN cx_of(double a, double b) { return make_complex(real_of(a), real_of(b)); }

// Each closure must raise an error whose report contains the given text. The match is on a
// substring, so the function name inside a message shows which routine refused: ggamma itself
// stops the integer 0, while the real -1 is reported by cxgamma.
TEST_F(Gamma, ErrorMessages) {
  struct Case {
    std::function<void()> f;
    const char* says;
  };
  // 1924709/2 is 962354.5, half a unit above the 962354 given to ggamd. In the theta cases q = 0.9
  // + 0.9i has both parts below 1 but modulus about 1.27, so it is refused; q = 0.5 is small
  // enough that the negative order is what gets reported.
  const Case cases[] = {
      {[] { ggamma(gen_0, 4); }, "non-positive integer argument in ggamma"},
      {[] { ggamma(real_of(-1), 4); }, "non-positive integer argument in cxgamma"},
      {[] { ggamma(int_from_word(481178), 4); }, "argument too large in ggamma"},
      {[] { ggamma(make_frac(int_from_word(1924709), gen_2), 4); }, "argument too large in ggamma"},
      {[] { ggamd(int_from_word(962354), 4); }, "argument too large in ggamd"},
      {[] { glngamma(gen_0, 4); }, "non-positive integer in glngamma"},
      {[] { gpsi(real_of(-2), 4); }, "non-positive integer argument in cxpsi"},
      {[] { factorial(-1, 4); }, "negative argument in factorial function"},
      {[] { ggamma(testsupport::padic(5, -1, 1, 8), 4); }, "Gamma not defined for non-integral p-adic number"},
      {[] { gzeta(gen_1, 4); }, "argument equal to one in zeta"},
      {[] { gzeta(real_one(4), 4); }, "argument equal to one in zeta"},
      {[] { polylog_flag(-1, ghalf, 1, 4); }, "negative index in polylog"},
      {[] { eta_flag(gen_1, 0, 4); }, "argument must belong to upper half-plane"},
      {[] { trueeta(cx_of(1, -1), 4); }, "argument must belong to upper half-plane"},
      {[] { eta_qproduct(testsupport::padic(5, 0, 1, 8)); }, "non-positive valuation in eta"},
      {[] { theta(gen_1, gen_1, 4); }, "q >= 1 in theta"},
      {[] { thetanullk(cx_of(0.9, 0.9), 1, 4); }, "q >= 1 in theta"},
      {[] { thetanullk(real_of(0.5), -1, 4); }, "negative order"},
  };
  for (const Case& c : cases) EXPECT_NE(testsupport::error_output(c.f).find(c.says), std::string::npos) << c.says;
}

// Log gamma of a series is expanded around 1: a series of nonzero
// valuation is refused as a negative exponent, and gamma of a series goes
// through log gamma.
TEST_F(Gamma, SeriesOfNonzeroValuation) {
  // The valuations covered are 1, -1 and 5 for lngamma, 1 and -2 for gamma.
  for (const char* text : {"lngamma(x+O(x^3))", "lngamma(1/x+O(x))", "lngamma(x^5+O(x^9))", "gamma(x+O(x^3))",
                           "gamma(1/x^2+O(x))"})
    EXPECT_EQ(testsupport::eval_text(text), "error 50") << text;
  // The evaluated text shows only the error number, so the function name is checked through a
  // direct call.
  EXPECT_NE(testsupport::error_output([] { glngamma(vesk::eval_text("x+O(x^3)"), 4); }).find("in glngamma"),
            std::string::npos);
}

TEST_F(Gamma, MoritaAtIntegers) {
  // Gamma_p(n) = (-1)^n times the product of the k < n prime to p
  GEN five = int_from_word(5), seven = int_from_word(7);
  struct Case {
    long n;
    GEN p;
    long value;
  };
  // For n = 6 and p = 5 the factor 5 is skipped: 1*2*3*4 = 24 with sign +. For n = 7 and p = 7
  // nothing is skipped: -(6!) = -720. For n = 0 the product is empty, giving 1.
  const Case cases[] = {{3, five, -2}, {4, seven, 6}, {7, seven, -720}, {0, five, 1}, {1, five, -1}, {6, five, 24}};
  for (const Case& c : cases) {
    GEN g = padic_gamma_int(c.n, c.p, 8);
    EXPECT_TRUE(gtestzero(gminus(g, int_from_word(c.value)))) << c.n;
  }
}

}  // namespace
