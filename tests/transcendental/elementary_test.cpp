// The generic exponential, logarithm, sine, cosine and square root: the
// rules by type and the messages of their errors.
#include <gtest/gtest.h>

#include <functional>

#include "generic/generic.h"
#include "kernel/kernel.h"
#include "runtime/runtime.h"
#include "tests/support/support.h"
#include "tests/transcendental/helpers.h"
#include "transcendental/transcendental.h"

using namespace vesk;

namespace {

class Elementary : public testsupport::StackTest {};

GEN padic(long a, long p, long r) { return cvtop(int_from_word(a), int_from_word(p), r); }
// a + b x + O(x^n) in the variable 0
GEN series(long a, long b, long n) {
  return gplus(gplussg(a, gmulsg(b, pol_x(0))), bigO_make(pol_x(0), n));
}

TEST_F(Elementary, ErrorMessages) {
  struct {
    std::function<void()> f;
    const char* text;
  } cases[] = {
      {[] { gexp(padic(1, 5, 4), 4); }, "p-adic argument out of range in gexp"},
      {[] { gsin(padic(1, 5, 4), 4); }, "p-adic argument out of range in gsin"},
      {[] { gcos(padic(2, 2, 4), 4); }, "p-adic argument out of range in gcos"},
      {[] { glog(real_zero_prec(4), 4); }, "zero argument in mplog"},
      {[] { glog(zero_padic(int_from_word(5), 2), 4); }, "zero argument in palog"},
      {[] { glog(series(0, 1, 4), 4); }, "log is not meromorphic at 0"},
      {[] { glog(bigO_make(pol_x(0), 3), 4); }, "log is not meromorphic at 0"},
      {[] { GEN s, c; gsincos(gquotient(gen_1, series(0, 1, 4)), &s, &c, 4); }, "non zero exponent in gsincos"},
      {[] { GEN s, c; gsincos(gen_I(), &s, &c, 4); }, ""},
      {[] { gexp(make_intmod(gen_1, int_from_word(3)), 4); }, "gexp"},
      {[] { glog(make_intmod(gen_1, int_from_word(3)), 4); }, "glog"},
      {[] { gsin(make_intmod(gen_1, int_from_word(3)), 4); }, "gsin"},
      {[] { gcos(make_intmod(gen_1, int_from_word(3)), 4); }, "gcos"},
      {[] { gexp(gquotient(gen_1, series(0, 1, 4)), 4); }, "negative exponent in gexp"},
      {[] { gsqrt(padic(3, 2, 3), 4); }, "non quadratic residue"},
  };
  for (auto& c : cases) EXPECT_TRUE(error_says(c.f, c.text)) << c.text << ": " << testsupport::error_output(c.f);
}

TEST_F(Elementary, SineAndCosineOfSeriesAndPadics) {
  // sin^2 + cos^2 = 1 term by term, at valuation 0 (split constant) and 2
  for (GEN y : {series(0, 1, 10), series(1, 3, 8), gplus(gpow_word(pol_x(0), 2), bigO_make(pol_x(0), 9))}) {
    GEN s, c;
    gsincos(y, &s, &c, 4);
    // exact coefficients, except the reals that sin 1 and cos 1 bring
    GEN d = gplussg(-1, gplus(sqr(s), sqr(c)));
    EXPECT_TRUE(gtestzero(d) || gexpo(d) < -55) << gexpo(d);
  }
  // p-adic: sin(2x) = 2 sin x cos x
  GEN x = padic(5, 5, 6);
  GEN lhs = gsin(gmul2n(x, 1), 4), rhs = gmul2n(gtimes(gsin(x, 4), gcos(x, 4)), 1);
  EXPECT_TRUE(gtestzero(gminus(lhs, rhs)));
  // zeros: sin O(5^3) = O(5^3), cos O(5^3) = 1 + O(5^3)
  GEN z = zero_padic(int_from_word(5), 3);
  EXPECT_TRUE(gtestzero(gsin(z, 4)));
  EXPECT_EQ(valp(gsin(z, 4)), 3);
  EXPECT_TRUE(gtestone(gcos(z, 4)));
}

TEST_F(Elementary, ExponentialAndLogarithmOfSeries) {
  // exp(log(1 + x + O(x^20))) = 1 + x + O(x^20); log(exp(y)) = y for y of
  // valuation 1
  GEN y = series(1, 1, 20);
  GEN e = gexp(glog(y, 4), 4);
  EXPECT_TRUE(gtestzero(gminus(e, y)));
  EXPECT_EQ(lg(e), lg(y));
  GEN w = series(0, 3, 12);
  EXPECT_TRUE(gtestzero(gminus(glog(gexp(w, 4), 4), w)));
  // the series of e^x: coefficient k is 1/k!
  GEN ex = gexp(series(0, 1, 8), 4);
  EXPECT_TRUE(gtestequal(comp(ex, 2 + 5), make_frac(gen_1, int_from_word(120))));
}

TEST_F(Elementary, PadicExpAndLog) {
  // exp(log(1 + p x)) = 1 + p x to the precision, for p = 2, 3, 7
  struct {
    long a, p, r;
  } cases[] = {{1 + 4 * 3, 2, 10}, {1 + 3 * 5, 3, 8}, {1 + 7 * 11, 7, 6}};
  for (auto& c : cases) {
    GEN x = padic(c.a, c.p, c.r);
    GEN y = gexp(glog(x, 4), 4);
    EXPECT_TRUE(gtestzero(gminus(y, x))) << c.a << " " << c.p;
  }
}

TEST_F(Elementary, SquareRoots) {
  // an exact negative number has a pure imaginary root through a real
  GEN r = gsqrt(int_from_word(-4), 4);
  ASSERT_EQ(typ(r), t_COMPLEX);
  EXPECT_EQ(comp(r, 1), gen_0);
  EXPECT_EQ(R_cmp(comp(r, 2), real_from_word(2, 4)), 0);
  // complex roots on both sides of the negative real axis
  GEN up = gsqrt(make_complex(int_from_word(-3), int_from_word(4)), 4);
  GEN down = gsqrt(make_complex(int_from_word(-3), int_from_word(-4)), 4);
  EXPECT_NEAR(rtodbl(comp(up, 1)), 1.0, 1e-15);
  EXPECT_NEAR(rtodbl(comp(up, 2)), 2.0, 1e-15);
  EXPECT_NEAR(rtodbl(comp(down, 2)), -2.0, 1e-15);
  // (sqrt y)^2 = y for a series with constant term 4
  GEN y = series(4, 1, 6);
  EXPECT_TRUE(gtestzero(gminus(sqr(gsqrt(y, 4)), y)));
}

TEST_F(Elementary, LogarithmOfComplexNumbers) {
  // log(-1.0) is [0, pi]; log(i) at 5 words is [0, pi/2]
  GEN a = glog(real_minus_one(5), 5);
  EXPECT_EQ(sgn(comp(a, 1)), 0);
  EXPECT_EQ(R_cmp(comp(a, 2), Pi(5)), 0);
  GEN b = glog(gen_I(), 5);
  EXPECT_TRUE(gtestzero(comp(b, 1)));
  EXPECT_EQ(R_cmp(comp(b, 2), Pi_mul2n(-1, 5)), 0);
  // above the complex threshold the AGM form gives the same value
  GEN z = make_complex(real_from_word(3, 100), real_from_word(-4, 100));
  GEN L = glog(z, 100);
  GEN M = logagm_complex(z, 100);
  EXPECT_LT(gexpo(gminus(L, M)), -32 * 98 + 4);
}

TEST_F(Elementary, TranscOfOtherTypes) {
  // vectors are mapped; residues of polynomials give the values at the
  // conjugates, in the order of the roots of the modulus
  GEN v = gexp(make_vec2(gen_0, gen_1), 4);
  ASSERT_EQ(typ(v), t_VEC);
  EXPECT_EQ(R_cmp(comp(v, 1), real_one(4)), 0);
  GEN pm = make_polmod(pol_x(0), gplussg(1, sqr(pol_x(0))));
  GEN c = gexp(pm, 4);  // exp(i), exp(-i): cos 1 +- i sin 1
  ASSERT_EQ(typ(c), t_COL);
  ASSERT_EQ(lg(c), 3);
  EXPECT_LT(gexpo(gminus(gplus((GEN)c[1], (GEN)c[2]), gmul2n(gcos(real_one(4), 4), 1))), -60);
  EXPECT_LT(gexpo(gminus(gtimes((GEN)c[1], (GEN)c[2]), gen_1)), -60);
}

}  // namespace
