// The real sine and cosine kernels: reduction, octants, zeros and roots of
// unity.
#include <gtest/gtest.h>

#include <cmath>

#include "generic/generic.h"
#include "kernel/kernel.h"
#include "runtime/runtime.h"
#include "tests/support/support.h"
#include "transcendental/transcendental.h"

using namespace vesk;

namespace {

class SinCos : public testsupport::StackTest {};

TEST_F(SinCos, EveryOctantAgainstDoubles) {
  // arguments across eight octants on both sides of zero, so that every row
  // of the octant table is used
  for (long k = -16; k <= 16; k++) {
    double x = 0.37 * (double)k + 0.05;
    GEN X = dbltor(x);
    GEN s, c;
    R_sincos_helper(X, &s, &c);
    EXPECT_NEAR(rtodbl(s), std::sin(x), 1e-15) << x;
    EXPECT_NEAR(rtodbl(c), std::cos(x), 1e-15) << x;
    EXPECT_EQ(R_cmp(s, R_sin(X)), 0) << x;
    EXPECT_EQ(R_cmp(c, R_trig_helper(X)), 0) << x;
    long o;
    (void)mpsc1(X, &o);
    EXPECT_TRUE(o >= 0 && o < 8);
  }
}

TEST_F(SinCos, Zeros) {
  // cos of a zero of exponent -50 is 1.0 of floor(50/32) + 3 words; sin
  // keeps the zero
  GEN c = R_trig_helper(real_zero_expo(-50));
  EXPECT_EQ(lg(c), 4);
  EXPECT_EQ(R_cmp(c, real_one(4)), 0);
  GEN s = R_sin(real_zero_expo(-50));
  EXPECT_EQ(sgn(s), 0);
  EXPECT_EQ(expo(s), -50);
  // e^(i 0) is the real 1 alone
  EXPECT_EQ(typ(C_expi_helper(real_zero_expo(-40))), t_REAL);
}

TEST_F(SinCos, ArgumentTooLargeForItsPrecision) {
  GEN x = real_from_int(Z_pow_word(int_from_word(10), 40), 3);
  EXPECT_VESK_ERROR(R_sin(x), e_PREC);
  EXPECT_VESK_ERROR(R_trig_helper(x), e_PREC);
  // the same number at 8 words has room for the reduction
  GEN y = real_from_int(Z_pow_word(int_from_word(10), 40), 8);
  GEN s, c;
  R_sincos_helper(y, &s, &c);
  GEN one = R_add(R_mul(s, s), R_mul(c, c));
  EXPECT_LT(expo(R_add_sword(-1, one)), -32 * 6 + 140);
}

TEST_F(SinCos, RootsOfUnity) {
  EXPECT_EQ(R_cmp(rootof1_complex(gen_1, 4), real_one(4)), 0);
  EXPECT_EQ(R_cmp(rootof1_complex(gen_2, 4), real_minus_one(4)), 0);
  GEN z = rootof1_complex(int_from_word(4), 4);
  ASSERT_EQ(typ(z), t_COMPLEX);
  EXPECT_LT(expo(comp(z, 1)), -60);
  EXPECT_LT(expo(R_add_sword(-1, comp(z, 2))), -60);
  GEN w = rootof1_complex(int_from_word(3), 5);
  EXPECT_NEAR(rtodbl(comp(w, 1)), -0.5, 1e-15);
  EXPECT_NEAR(rtodbl(comp(w, 2)), std::sqrt(3.0) / 2, 1e-15);
}

TEST_F(SinCos, SineFromCosineMinusOne) {
  // |sin r| = sqrt(|c (c + 2)|); a product that vanishes keeps half its
  // exponent
  GEN c = R_shift_expo(real_minus_one(4), -1);  // cos r = 1/2
  EXPECT_NEAR(rtodbl(sin_from_cosm1(c)), std::sqrt(3.0) / 2, 1e-15);
  GEN z = sin_from_cosm1(real_zero_expo(-80));
  EXPECT_EQ(sgn(z), 0);
  EXPECT_EQ(expo(z), -40);
}

}  // namespace
