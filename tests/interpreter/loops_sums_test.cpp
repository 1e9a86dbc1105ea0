// The numerical commands against values computed independently (mpmath and
// sympy), at several precisions.
#include <string>

#include "generic/generic.h"
#include "tests/interpreter/loops_records.h"
#include "runtime/settings.h"

using namespace loops_test;
using interp_test::run;
using namespace vesk;

namespace {

// The binary exponent of value - expected, both read at the precision of
// `words` words (-2^29 for an exact zero); 1000 when the text fails.
long error_expo(const std::string& value, const char* expected, long words) {
  // The precision is a global, so it is saved here and put back at the end; otherwise later tests
  // would compute at the last value tried.
  long saved = real_prec_words;
  real_prec_words = words;
  ulong av = avma;
  // 1000 lies above every limit wanted() gives, so a text that fails to evaluate fails the
  // EXPECT_LE of its caller too.
  long e = 1000;
  std::string t = "(" + value + ") - (" + expected + ")";
  // The difference goes into a variable and the text ends in 0. A result of "0" therefore means
  // that it evaluated without an error, whatever the size of the difference.
  std::string r = run("loops_e = " + t + "; 0");
  if (r == "0") {
    // The difference is read back as a value, so its exponent is exact and does not pass through
    // printed decimals.
    GEN d = eval_filtered("loops_e");
    e = gexpo(d);
  }
  // The stack pointer goes back after gexpo has read d, since d may lie on the stack being
  // released.
  avma = av;
  real_prec_words = saved;
  return e;
}

// The bits a result of `words` words must get right, with a few to spare.
long wanted(long words) { return -(32 * (words - 2)) + 12; }

// These constants carry about 80 digits. The widest case, 10 words, has 32 * 8 = 256 bits, or some
// 77 digits, so the constants do not limit the comparison.
const char* const LOG2 =
    "0.69314718055994530941723212145817656807550013436025525412068000949339362196969472";
const char* const ZETA2 =
    "1.6449340668482264364724151666460251892189499012067984377355582293700074704032009";
// Negative because the sum it checks starts at k = 1 with the term -1.
const char* const MZETA2_HALF =
    "-0.82246703342411321823620758332301259460947495060339921886777911468500373520160044";
const char* const ZETA3 =
    "1.2020569031595942853997381615114499907649862923404988817922715553418382057863131";
const char* const SQRT2 =
    "1.414213562373095048801688724209698078569671875376948073176679737990732478462107";
const char* const CBRT5 =
    "1.7099759466766969893531088725438601098680551105430549243828617074442959205041732";

}  // namespace

// Each sum is evaluated with the flag left out and with flag 1, and both must reach the same
// constant.
TEST_F(Loops, AcceleratedSumsConvergeForBothFlags) {
  const struct {
    const char *sum, *expected;
  } cases[] = {
      {"sumalt(k = 0, (-1)^k / (k + 1)%s)", LOG2},
      {"sumalt(k = 1, (-1)^k / k^2%s)", MZETA2_HALF},
      {"sumpos(k = 1, 1 / k^2%s)", ZETA2},
      {"sumpos(k = 1, 1 / k^3%s)", ZETA3},
  };
  // The limits for these sizes are 2^-52, 2^-84, 2^-148 and 2^-244.
  for (long words : {4L, 5L, 7L, 10L})
    for (const auto& c : cases)
      for (const char* flag : {"", ", 1"}) {
        char text[128];
        // The %s in each text stands just before the closing parenthesis, so the flag becomes the
        // last argument or vanishes.
        std::snprintf(text, sizeof text, c.sum, flag);
        EXPECT_LE(error_expo(text, c.expected, words), wanted(words)) << text << " at " << words;
      }
}

TEST_F(Loops, AcceleratedSumErrors) {
  EXPECT_EQ(run("sumalt(k = 1/2, k)"), "error 8");
  EXPECT_EQ(run("sumpos(k = 1/2, k)"), "error 8");
  // The start must be an integer with flag 1 as well, so the check cannot sit in the flag 0 path
  // alone.
  EXPECT_EQ(run("sumpos(k = 1/2, k, 1)"), "error 8");
  EXPECT_EQ(run("sumalt(k = 1, k, 2)"), "error 9");
  EXPECT_EQ(run("sumpos(k = 1, k, -1)"), "error 9");
}

// Expected coefficients from sympy: the formula with the derivative of the
// Chebyshev polynomial.
TEST_F(Loops, ZagierPolynomials) {
  // The nonzero rows have degree n and constant term 1. With m = 0 they are the Chebyshev
  // polynomial at 1 - 2x, as {1, 0} shows. An m equal to or above n, or below zero, gives the zero
  // polynomial and no error.
  const struct {
    long n, m;
    const char* value;
  } cases[] = {
      {4, 2, "512/3*x^4 - 1024/3*x^3 + 632/3*x^2 - 40*x + 1"},
      {5, 0, "-512*x^5 + 1280*x^4 - 1120*x^3 + 400*x^2 - 50*x + 1"},
      {6, 3, "4608*x^6 - 13824*x^5 + 46144/3*x^4 - 23168/3*x^3 + 5032/3*x^2 - 120*x + 1"},
      {1, 0, "-2*x + 1"},
      {3, 3, "0"},
      {3, 5, "0"},
      {3, -1, "0"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(run("polzagier(" + std::to_string(c.n) + ", " + std::to_string(c.m) + ")"), c.value)
        << c.n << ", " << c.m;
}

TEST_F(Loops, InfiniteSumsAndProducts) {
  for (long words : {4L, 6L}) {
    EXPECT_LE(error_expo("suminf(n = 1, 2^-n)", "1", words), wanted(words));
    // The geometric series gives 1 / (1 - 2/3) = 3, and it converges more slowly than the powers
    // of 1/2 above.
    EXPECT_LE(error_expo("suminf(n = 0, (2/3)^n)", "3", words), wanted(words));
    const char* P = "2.3842310290313717241498992886783972387716195165084334576921015079891812930360372";
    EXPECT_LE(error_expo("prodinf(n = 1, 1 + 2^-n)", P, words), wanted(words));
    // With flag 1 the body gives the factor less one, so 2^-n must lead to the same product as 1 +
    // 2^-n.
    EXPECT_LE(error_expo("prodinf(n = 1, 2^-n, 1)", P, words), wanted(words));
  }
  EXPECT_EQ(run("suminf(n = 1/2, n)"), "error 8");
  EXPECT_EQ(run("prodinf(n = 1/2, n)"), "error 8");
  EXPECT_EQ(run("prodinf(n = 1/2, n, 1)"), "error 8");
  EXPECT_EQ(run("prodinf(n = 1, 1, 2)"), "error 9");
}

TEST_F(Loops, ProductsOverPrimesAndDirichletSeries) {
  // the product over the primes up to 100 of 1/(1 - p^-2) (mpmath, sympy's primes)
  EXPECT_LE(error_expo("prodeuler(p = 2, 100, 1 / (1 - 1/p^2))",
                       "1.6419451966211157477547162874115870558841964614420603122814183874883574762844336", 5),
            wanted(5));
  // No prime lies between 8 and 10. The empty product is a real 1, not the integer, hence the
  // printed decimals.
  EXPECT_EQ(run("prodeuler(p = 8, 10, p)"), "1.000000000000000000000000000");
  EXPECT_EQ(run("direuler(p = 2, 30, 1 / (1 - X))"), run("vector(30, n, 1)"));
  // the Moebius function of 1..30
  EXPECT_EQ(run("direuler(p = 2, 30, 1 - X)"),
            "[1, -1, -1, 0, -1, 1, -1, 0, 0, 1, -1, 0, -1, 1, 1, 0, -1, 0, -1, 0, 1, 1, -1, 0, 0, 1, 0, "
            "0, -1, -1]");
  // the number of divisors: 1/(1 - X)^2
  EXPECT_EQ(run("direuler(p = 2, 12, 1 / (1 - X)^2)"), "[1, 2, 2, 3, 2, 4, 2, 4, 3, 4, 2, 6]");
  // a numerator of -1 negates both; the primes stop at c
  EXPECT_EQ(run("direuler(p = 2, 10, -1 / (X - 1), 6)"), "[1, 1, 1, 1, 1, 1]");
  // Starting at 3 leaves out every even index, and 1 + X has no square term, so index 9 is 0 while
  // 1, 3, 5 and 7 are 1.
  EXPECT_EQ(run("direuler(p = 3, 10, 1 + X)"), "[1, 0, 1, 0, 1, 0, 1, 0, 0, 0]");
  EXPECT_EQ(run("direuler(p = 2, 1, 1 - X)"), "[1]");
  // A constant term of 2 is refused in the numerator here and in the denominator on the next line.
  EXPECT_EQ(run("direuler(p = 2, 10, 2 - X)"), "error 8");
  EXPECT_EQ(run("direuler(p = 2, 10, 1 / (2 - X))"), "error 8");
  EXPECT_EQ(run("direuler(p = 2, 10, [1])"), "error 20");
}

TEST_F(Loops, SolveFindsTheBracketedRoot) {
  for (long words : {4L, 5L, 8L}) {
    EXPECT_LE(error_expo("solve(x = 1, 2, x^2 - 2)", SQRT2, words), wanted(words)) << words;
    // The bracket may be given in either order.
    EXPECT_LE(error_expo("solve(x = 2, 1, x^2 - 2)", SQRT2, words), wanted(words)) << words;
    EXPECT_LE(error_expo("solve(x = 0, 3, x^3 - 5)", CBRT5, words), wanted(words)) << words;
  }
  // Equal ends return that end at once, although the body is 1 there and not 0.
  EXPECT_EQ(run("solve(x = 1, 1, x)"), "1.000000000000000000000000000");
  EXPECT_EQ(run("solve(x = 0, 2, x - 2)"), "2.000000000000000000000000000");
  // The body is 2 at one end and 7 at the other, so there is no change of sign to work from.
  EXPECT_EQ(run("solve(x = 2, 3, x^2 - 2)"), "error 8");
}
