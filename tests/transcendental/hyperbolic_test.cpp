// Hyperbolic functions and the inverse trigonometric and hyperbolic
// functions: real ranges, the text's branches, series and errors.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "generic/generic.h"
#include "kernel/kernel.h"
#include "runtime/runtime.h"
#include "tests/support/support.h"
#include "tests/transcendental/helpers.h"
#include "transcendental/transcendental.h"

using namespace vesk;

namespace {

class Hyperbolic : public testsupport::StackTest {};

double re(GEN z) { return typ(z) == t_COMPLEX ? rtodbl(gtofp(comp(z, 1), 4)) : rtodbl(z); }
double im(GEN z) { return typ(z) == t_COMPLEX ? rtodbl(gtofp(comp(z, 2), 4)) : 0.0; }

TEST_F(Hyperbolic, RealValuesAndTheirBranches) {
  // [function, x, real part, imaginary part] by the rules of each range
  struct {
    GEN (*f)(GEN, long);
    double x, re, im;
  } cases[] = {
      {gch, 0.5, std::cosh(0.5), 0},
      {gsh, -0.5, std::sinh(-0.5), 0},
      {gsh, 1e-20, 1e-20, 0},
      {gth, 0.5, std::tanh(0.5), 0},
      {gash, -2, std::asinh(-2.0), 0},
      {gash, 1e-25, 1e-25, 0},
      {gasin, 0.5, std::asin(0.5), 0},
      {gasin, 2, M_PI / 2, std::acosh(2.0)},
      {gasin, -2, -M_PI / 2, -std::acosh(2.0)},
      {gacos, 0.5, std::acos(0.5), 0},
      {gacos, -1, M_PI, 0},
      {gacos, 2, 0, -std::acosh(2.0)},
      {gacos, -2, M_PI, std::acosh(2.0)},
      {gach, 2, std::acosh(2.0), 0},
      {gach, 0.5, 0, std::acos(0.5)},
      {gach, -1, 0, M_PI},
      {gach, -2, -std::acosh(2.0), M_PI},
      {gath, 0.5, std::atanh(0.5), 0},
      {gath, 1e-25, 1e-25, 0},
      {gath, 2, std::log(3.0) / 2, M_PI / 2},
      {gath, -3, std::log(0.5) / 2, M_PI / 2},
      {gatan, -0.5, std::atan(-0.5), 0},
  };
  for (auto& c : cases) {
    GEN y = c.f(dbltor(c.x), 4);
    double tol = 1e-15 * (1 + std::fabs(c.re) + std::fabs(c.im));
    EXPECT_NEAR(re(y), c.re, c.re && std::fabs(c.re) < 1e-10 ? 1e-15 * std::fabs(c.re) : tol) << c.x;
    EXPECT_NEAR(im(y), c.im, tol) << c.x;
  }
}

TEST_F(Hyperbolic, Zeros) {
  // cosh of a real zero: 1.0 of floor(-e/32) + 3 words; of a zero of
  // positive exponent the zero itself
  GEN c = gch(real_zero_expo(-70), 4);
  EXPECT_EQ(lg(c), 5);
  EXPECT_EQ(sgn(gch(real_zero_expo(5), 4)), 0);
  EXPECT_EQ(sgn(gsh(real_zero_expo(-70), 4)), 0);
  EXPECT_EQ(sgn(gth(real_zero_expo(-70), 4)), 0);
  // acos 1 is the zero of exponent -16(l - 2); acos and acosh of a zero
  // give pi/2 of 2 - min(floor(e/32), -1) words
  GEN a = gacos(real_one(5), 5);
  EXPECT_EQ(sgn(a), 0);
  EXPECT_EQ(expo(a), -48);
  EXPECT_EQ(lg(gacos(real_zero_expo(-96), 4)), 5);
  EXPECT_EQ(lg(gacos(real_zero_expo(-10), 4)), 3);
  GEN h = gach(real_zero_expo(-96), 4);
  ASSERT_EQ(typ(h), t_COMPLEX);
  EXPECT_NEAR(rtodbl(comp(h, 2)), M_PI / 2, 1e-15);
  // tanh beyond the mantissa: exactly 1.0
  GEN t = gth(real_from_word(-200, 4), 4);
  EXPECT_EQ(R_cmp(t, real_minus_one(4)), 0);
}

TEST_F(Hyperbolic, ComplexIdentities) {
  // sin(asin z) = z, cosh(acosh z) = z, tan(atan z) = z, tanh(atanh z) = z
  GEN z = make_complex(dbltor(0.3), dbltor(-1.7));
  struct {
    GEN (*f)(GEN, long);
    GEN (*g)(GEN, long);
  } pairs[] = {{gsin, gasin}, {gcos, gacos}, {gch, gach}, {gsh, gash}, {gtan, gatan}, {gth, gath}};
  for (auto& p : pairs) {
    GEN w = p.f(p.g(z, 4), 4);
    EXPECT_LT(gexpo(gminus(w, z)), -48);
  }
  // acosh keeps a non-negative imaginary part
  GEN a = gach(make_complex(dbltor(0.2), dbltor(-0.2)), 4);
  EXPECT_GE(im(a), 0);
}

TEST_F(Hyperbolic, Series) {
  GEN x = pol_x(0), o = bigO_make(x, 6);
  GEN y = gplus(x, o);
  // the inverse of each function's series undoes it
  struct {
    GEN (*f)(GEN, long);
    GEN (*g)(GEN, long);
  } pairs[] = {{gsin, gasin}, {gsh, gash}, {gtan, gatan}, {gth, gath}};
  for (auto& p : pairs) EXPECT_TRUE(gtestzero(gminus(p.f(p.g(y, 4), 4), y)));
  // acos at valuation 1 adds pi/2; acos(1 + x^2) adds nothing
  GEN a = gacos(y, 4);
  EXPECT_NEAR(rtodbl(comp(a, 2)), M_PI / 2, 1e-15);
  GEN b = gacos(gplus(gplussg(1, sqr(x)), o), 4);
  EXPECT_EQ(valp(b), 1);
  // acosh at valuation 1 adds i pi/2; of a zero series of valuation 2 it is
  // i pi/2 plus the zero
  GEN c = gach(bigO_make(x, 2), 4);
  EXPECT_EQ(typ(c), t_SER);
  struct {
    std::function<void()> f;
    const char* text;
  } errs[] = {
      {[] { gash(gquotient(gen_1, gplus(pol_x(0), bigO_make(pol_x(0), 3))), 4); }, "negative exponent in gash"},
      {[] { gatan(gquotient(gen_1, gplus(pol_x(0), bigO_make(pol_x(0), 3))), 4); }, "negative exponent in gatan"},
      {[] { gath(real_minus_one(4), 4); }, "singular argument in atanh"},
      {[] { gash(make_intmod(gen_1, int_from_word(3)), 4); }, "gash"},
      {[] { gacos(cvtop(gen_2, int_from_word(5), 3), 4); }, "gacos"},
      {[] { gch(make_intmod(gen_1, int_from_word(3)), 4); }, "gch"},
      {[] { gth(make_intmod(gen_1, int_from_word(3)), 4); }, "gth"},
      {[] { gsh(make_intmod(gen_1, int_from_word(3)), 4); }, "a transcendental function"},
  };
  for (auto& e : errs) EXPECT_TRUE(error_says(e.f, e.text)) << e.text << testsupport::error_output(e.f);
}

}  // namespace
