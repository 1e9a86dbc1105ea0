// n-th roots, the AGM, tangents, the arctangent and the argument.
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

class RootsTrig : public testsupport::StackTest {};

GEN W(long a) { return int_from_word(a); }
// The double x as a real of l words.
GEN dbltor_at(double x, long l) { return real_from_real(dbltor(x), l); }

TEST_F(RootsTrig, NthRootsAndRootsOfUnity) {
  GEN z = nullptr;
  GEN r = gsqrtn(W(8), W(3), &z, 4);
  EXPECT_EQ(R_cmp(r, real_from_word(2, 4)), 0);
  ASSERT_EQ(typ(z), t_COMPLEX);
  EXPECT_NEAR(rtodbl(comp(z, 1)), -0.5, 1e-15);
  EXPECT_NEAR(rtodbl(comp(z, 2)), std::sqrt(3.0) / 2, 1e-15);
  // no cube root of 2 modulo 7: 0 and z = 0 with z asked for, else an error
  EXPECT_EQ(gsqrtn(make_intmod(W(2), W(7)), W(3), &z, 4), gen_0);
  EXPECT_EQ(z, gen_0);
  EXPECT_TRUE(error_says([] { gsqrtn(make_intmod(W(2), W(7)), W(3), nullptr, 4); }, "nth-root does not exist in gsqrtn"));
  // 6 = -1 is a cube modulo 7, with a root of unity of order 3
  r = gsqrtn(make_intmod(W(6), W(7)), W(3), &z, 4);
  EXPECT_TRUE(gtestequal(gpow_word(r, 3), make_intmod(W(6), W(7))));
  EXPECT_TRUE(gtestone(gpow_word(z, 3)));
  EXPECT_FALSE(gtestone(z));
  EXPECT_EQ(comp(r, 1), comp(z, 1));  // one modulus shared
  // n = 1 and -1
  GEN x = pol_x(0);
  EXPECT_TRUE(gtestequal(gsqrtn(x, gen_1, &z, 4), x));
  EXPECT_TRUE(gtestone(z));
  EXPECT_TRUE(gtestequal(gsqrtn(x, gen_m1, nullptr, 4), inverse(x)));
}

TEST_F(RootsTrig, NthRootsOfZeros) {
  // an exact zero gives the zero of the precision; a real zero of
  // exponent e gives exponent e/n, as 0.0^(1/n) does
  GEN a = gsqrtn(gen_0, W(3), nullptr, 5);
  EXPECT_EQ(expo(a), -96);
  GEN b = gsqrtn(real_zero_expo(-100), W(3), nullptr, 5);
  EXPECT_EQ(expo(b), -33);
  GEN c = gpow(real_zero_expo(-100), gquotient(gen_1, W(3)), 5);
  EXPECT_EQ(expo(c), -33);
  EXPECT_VESK_ERROR(gsqrtn(gen_0, W(-3), nullptr, 5), e_DIVZERO);
}

TEST_F(RootsTrig, NthRootErrors) {
  struct {
    std::function<void()> f;
    const char* text;
  } cases[] = {
      {[] { gsqrtn(gen_2, gquotient(gen_1, gen_2), nullptr, 4); }, "second arg must be integer in gsqrtn"},
      {[] { gsqrtn(gen_2, gen_0, nullptr, 4); }, "1/0 exponent in gsqrtn"},
      {[] { gsqrtn(cvtop(W(3), W(5), 4), W(2), nullptr, 4); }, "nth-root does not exist in gsqrtn"},
      {[] { gsqrtn(make_vecsmall1(1), W(2), nullptr, 4); }, "gsqrtn"},
      {[] { agm(make_vec1(gen_1), make_vec1(gen_2), 4); }, "agm of two vector/matrices"},
      {[] { gtan(R_shift_expo(Pi(3), -1), 3); }, ""},
      {[] { gcotan(bigO_make(pol_x(0), 3), 4); }, "0 argument in cotan"},
      {[] { gtan(make_intmod(gen_1, W(3)), 4); }, "gtan"},
      {[] { gcotan(make_intmod(gen_1, W(3)), 4); }, "gcotan"},
      {[] { garg(gen_0, 4); }, "zero argument in garg"},
      {[] { garg(make_intmod(gen_1, W(3)), 4); }, "garg"},
      {[] { rfix(make_intmod(gen_1, W(3)), 4); }, "rfix (conversion to t_REAL)"},
  };
  for (auto& c : cases) EXPECT_TRUE(error_says(c.f, c.text)) << c.text;
}

TEST_F(RootsTrig, Agm) {
  // agm(1, 2) = 2 agm(1, 1/2); agm(0, 5) = 0; agm is symmetric
  GEN a = agm(gen_1, gen_2, 4);
  GEN b = gmul2n(agm1_any(gquotient(gen_1, gen_2), 4), 1);
  EXPECT_LT(gexpo(gminus(a, b)), -60);
  EXPECT_TRUE(gtestzero(agm(gen_0, W(5), 4)));
  EXPECT_LT(gexpo(gminus(agm(W(3), W(7), 4), agm(W(7), W(3), 4))), -58);
  // the AGM of 1 and a negative real is complex (through the generic
  // iteration); of a series, its constant term 1 gives 1
  GEN n = agm1_any(real_from_word(-2, 4), 4);
  EXPECT_EQ(typ(n), t_COMPLEX);
  GEN s = agm1_any(gplus(gen_1, bigO_make(pol_x(0), 4)), 4);
  EXPECT_TRUE(gtestone(comp(s, 2)));
}

TEST_F(RootsTrig, ArctangentAcrossItsRanges) {
  // series below the threshold, the AGM logarithm above; inverted arguments
  // for |x| >= 1; ±pi/4 at one word more for |x| = 1
  for (long l : {3L, 10L, 131L, 140L}) {
    for (double x : {1e-30, 0.1, 0.9, 1.0, 1.5, 1e20, -0.7, -1.0, -3.0}) {
      GEN y = R_atan(dbltor_at(x, l));
      double tol = l == 3 ? std::ldexp(1.0, -31) : 2e-16;
      EXPECT_NEAR(rtodbl(y), std::atan(x), tol * std::fabs(std::atan(x))) << x << " " << l;
    }
  }
  EXPECT_EQ(lg(R_atan(real_one(5))), 6);
  EXPECT_EQ(sgn(R_atan(real_zero_expo(-40))), 0);
  // acos of a real below 1 in absolute value, on both sides of 0
  for (double x : {0.3, -0.3, 0.999999, -0.999999}) {
    EXPECT_NEAR(rtodbl(R_acos(dbltor(x))), std::acos(x), 1e-15) << x;
  }
}

TEST_F(RootsTrig, Argument) {
  struct {
    long a, b;
    double want;
  } cases[] = {{-3, 0, M_PI}, {3, 0, 0}, {0, 2, M_PI / 2}, {0, -2, -M_PI / 2},
               {-1, -1, -3 * M_PI / 4}, {-1, 1, 3 * M_PI / 4}, {1, -100, std::atan2(-100, 1)}};
  for (auto& c : cases) {
    GEN x = c.b ? make_complex(W(c.a), W(c.b)) : W(c.a);
    EXPECT_NEAR(rtodbl(garg(x, 4)), c.want, 1e-15) << c.a << " " << c.b;
  }
  // a positive real axis with an inexact zero: exponent expo(b) - expo(a)
  GEN z = garg(make_complex(W(2), real_zero_expo(-96)), 5);
  EXPECT_EQ(sgn(z), 0);
  EXPECT_EQ(expo(z), -97);
}

TEST_F(RootsTrig, TangentAndCotangent) {
  GEN x = dbltor(0.7);
  EXPECT_NEAR(rtodbl(gtan(x, 4)), std::tan(0.7), 1e-15);
  EXPECT_NEAR(rtodbl(gcotan(x, 4)), 1 / std::tan(0.7), 1e-15);
  EXPECT_NEAR(rtodbl(gtan(gquotient(gen_1, W(3)), 4)), std::tan(1.0 / 3), 1e-15);
  EXPECT_VESK_ERROR(gcotan(gen_0, 4), e_DIVZERO);
  // the series: tan(x) = x + x^3/3 + 2x^5/15
  GEN t = gtan(gplus(pol_x(0), bigO_make(pol_x(0), 6)), 4);
  EXPECT_TRUE(gtestequal(comp(t, 6), make_frac(W(2), W(15))));
}

}  // namespace
