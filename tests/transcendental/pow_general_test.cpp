// Powers with any exponent: zeros, residues, p-adics, series.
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

class Powers : public testsupport::StackTest {};

GEN frac(long a, long b) { return gquotient(int_from_word(a), int_from_word(b)); }
GEN X() { return pol_x(0); }
GEN series(GEN a, long n) { return gplus(a, bigO_make(X(), n)); }

TEST_F(Powers, Zeros) {
  // the exact 0 stays exact; 0.0^2.5 scales the exponent
  EXPECT_EQ(gpow(gen_0, frac(1, 2), 4), gen_0);
  GEN z = gpow(real_zero_expo(-96), dbltor(2.5), 4);
  EXPECT_EQ(typ(z), t_REAL);
  EXPECT_EQ(expo(z), -240);
  // a p-adic zero has its roots: O(5^3)^(1/2) = O(5^2), O(5^3)^(3/2) = O(5^6)
  GEN o = zero_padic(int_from_word(5), 3);
  EXPECT_EQ(valp(gpow(o, frac(1, 2), 4)), 2);
  EXPECT_EQ(valp(gpow(o, frac(3, 2), 4)), 6);
  struct {
    std::function<void()> f;
    const char* text;
  } cases[] = {
      {[] { gpow(gen_0, dbltor(-1.5), 4); }, "gpow: 0 to a non positive exponent"},
      {[] { gpow(gen_0, make_intmod(gen_1, int_from_word(3)), 4); }, "gpow: 0 to a forbidden power"},
      {[] { gpow(gen_0, X(), 4); }, "gpow: 0 to a forbidden power"},
      {[] { gpow(real_zero_expo(-(1L << 28)), int_from_word(3), 4); }, ""},
      {[] { gpow(real_zero_expo(-(1L << 28)), dbltor(2.5), 4); }, "gpow: underflow or overflow"},
      {[] { gpow(zero_padic(int_from_word(5), 3), frac(-1, 2), 4); }, "gpow: 0 to a non positive exponent"},
  };
  for (auto& c : cases) EXPECT_TRUE(error_says(c.f, c.text)) << c.text;
}

TEST_F(Powers, PadicFractionalPowers) {
  GEN x = cvtop(int_from_word(8), int_from_word(5), 6);
  GEN r = gpow(x, frac(2, 3), 4);  // (8)^(2/3) = 4
  EXPECT_TRUE(gtestzero(gplussg(-4, r)));
  // 4^(1/4) would be sqrt 2, not in Q_5
  EXPECT_TRUE(error_says([] { gpow(cvtop(int_from_word(4), int_from_word(5), 4), frac(1, 4), 4); },
                         "gpow: nth-root does not exist"));
}

TEST_F(Powers, SeriesPowers) {
  // (x^2 + O(x^5))^(1/2) = x + O(x^4)
  GEN y = gpow(series(sqr(X()), 5), frac(1, 2), 4);
  ASSERT_EQ(typ(y), t_SER);
  EXPECT_EQ(valp(y), 1);
  EXPECT_EQ(valp(y) + lg(y) - 2, 4);
  // (1 + x)^(1/3) cubed is 1 + x; (4 + x)^(1/2) takes the exact root 2
  GEN a = series(gplussg(1, X()), 8);
  EXPECT_TRUE(gtestzero(gminus(gpow_word(gpow(a, frac(1, 3), 4), 3), a)));
  GEN b = gpow(series(gplussg(4, X()), 6), frac(1, 2), 4);
  EXPECT_TRUE(gtestequal(comp(b, 2), gen_2));
  // a real exponent: (1 + x)^0.5 has the real coefficients of the binomial
  GEN c = gpow(a, dbltor(0.5), 4);
  EXPECT_NEAR(rtodbl(gtofp(comp(c, 3), 4)), 0.5, 1e-15);
  EXPECT_NEAR(rtodbl(gtofp(comp(c, 4), 4)), -0.125, 1e-15);
  // an exponent in the series variable: exp(n log x)
  GEN d = gpow(a, X(), 4);
  EXPECT_EQ(typ(d), t_SER);
  struct {
    std::function<void()> f;
    const char* text;
  } cases[] = {
      {[] { gpow(series(X(), 5), frac(1, 2), 4); }, "should divide valuation (= 1) in sqrtn"},
      {[] { gpow(series(X(), 5), dbltor(0.5), 4); }, "gpow: need integer exponent if series valuation != 0"},
  };
  for (auto& c : cases) EXPECT_TRUE(error_says(c.f, c.text)) << c.text << testsupport::error_output(c.f);
  // the zero series O(x^5)^(1/2) is O(x^3) (ceil(5/2))
  GEN z = gpow(bigO_make(X(), 5), frac(1, 2), 4);
  EXPECT_EQ(valp(z), 3);
}

TEST_F(Powers, VectorsAndComplexExponents) {
  GEN v = gpow(make_vec2(int_from_word(4), int_from_word(9)), frac(1, 2), 4);
  ASSERT_EQ(typ(v), t_VEC);
  EXPECT_NEAR(rtodbl(comp(v, 2)), 3.0, 1e-15);
  // i^i = e^(-pi/2)
  GEN w = gpow(gen_I(), gen_I(), 4);
  EXPECT_NEAR(rtodbl(gtofp(real(w), 4)), 0.20787957635076193, 1e-15);
}

TEST_F(Powers, ResiduesNeedAPrimeModulus) {
  // roots modulo a probable prime: Mod(4, 7)^(3/2) is r^3 for a square
  // root r of 4, and Mod(2, 7) has the square roots 3 and 4
  GEN r = gpow(make_intmod(int_from_word(4), int_from_word(7)), gquotient(int_from_word(3), gen_2), 4);
  long v = int_to_word(comp(r, 2));
  EXPECT_TRUE(v == 1 || v == 6) << v;  // 2^3 or 5^3
  GEN s = gsqrt(make_intmod(gen_2, int_from_word(7)), 4);
  EXPECT_EQ(int_to_word(comp(s, 2)), 3);  // the smaller root
  struct {
    std::function<void()> f;
    const char* text;
  } cases[] = {
      {[] { gpow(make_intmod(gen_2, int_from_word(15)), frac(1, 2), 4); }, "gpow: modulus 15 is not prime"},
      {[] { gsqrt(make_intmod(gen_2, int_from_word(15)), 4); }, "gsqrt: modulus 15 is not prime"},
      {[] { gpow(make_intmod(gen_2, int_from_word(7)), frac(1, 3), 4); }, "gpow: nth-root does not exist"},
  };
  for (auto& c : cases) EXPECT_TRUE(error_says(c.f, c.text)) << c.text << testsupport::error_output(c.f);
  EXPECT_VESK_ERROR(gsqrt(make_intmod(int_from_word(3), int_from_word(7)), 4), 51);
}

}  // namespace
