// The real kernels of the logarithm and the exponential, real n-th roots and
// the cached constants.
#include <gtest/gtest.h>

#include "generic/generic.h"
#include "kernel/kernel.h"
#include "runtime/runtime.h"
#include "tests/support/support.h"
#include "tests/transcendental/helpers.h"
#include "transcendental/transcendental.h"

using namespace vesk;

namespace {

class LogExp : public testsupport::StackTest {};

// |x - y| relative to |y|, as a binary exponent.
long rel_error(GEN x, GEN y) {
  GEN d = R_sub(x, y);
  return sgn(d) ? expo(d) - expo(y) : -(1L << 20);
}

TEST_F(LogExp, LogarithmsOfPowersOfTwoAreExact) {
  // log 1 is the zero of the precision, log 2^k is k log 2 to the bit, both
  // below and above the AGM threshold
  for (long l : {3L, 5L, 30L}) {
    GEN z = mplog(real_one(l));
    EXPECT_EQ(sgn(z), 0);
    EXPECT_EQ(expo(z), -32 * (l - 2));
    GEN y = mplog(real_from_word(8, l));
    EXPECT_EQ(lg(y), l);
    EXPECT_EQ(R_cmp(y, R_mul_sword(3, log2_const(l))), 0);
    GEN w = mplog(real_pow2(-5, l));
    EXPECT_EQ(R_cmp(w, R_mul_sword(-5, log2_const(l))), 0);
  }
}

TEST_F(LogExp, LogAndExpInvertEachOther) {
  // through the series and the AGM logarithm, the series exponential and
  // Newton's: e^(log x) = x within a few units of the last place
  for (long l : {3L, 10L, 24L, 25L, 60L, 90L, 150L}) {
    for (long k : {1L, 3L, 7L, 1100L}) {
      GEN x = R_div_sword(real_from_word(k * 12345, l), 1000);
      GEN y = R_exp(mplog(x));
      // the rounding of log x, about 2^4 here, is multiplied by e^x
      EXPECT_LT(rel_error(y, x), -32 * (l - 2) + 7) << "l=" << l << " k=" << k;
    }
  }
}

TEST_F(LogExp, ExponentialOfZerosAndOverflow) {
  // a real zero of exponent -100 gives 1.0 of floor(100/32) + 3 words
  GEN e = R_exp(real_zero_expo(-100));
  EXPECT_EQ(lg(e), 6);
  EXPECT_EQ(R_cmp(e, real_one(6)), 0);
  EXPECT_EQ(lg(R_exp(real_zero_expo(50))), 3);
  // arguments whose exponential leaves the exponent range: error 27 before
  // anything is converted to a double or a word
  EXPECT_VESK_ERROR(R_exp(real_pow2(40, 4)), e_EXPOVF);
  EXPECT_VESK_ERROR(R_exp(real_pow2(1000000, 4)), e_EXPOVF);
  EXPECT_VESK_ERROR(R_exp(R_mul_sword(-400000000, real_one(4))), e_EXPOVF);
  // just inside: e^(2^28) = 2^(2^28 / log 2), exponent about 3.9e8
  GEN big = R_exp(real_pow2(28, 4));
  EXPECT_GT(expo(big), 387000000);
}

TEST_F(LogExp, ExponentialNearMultiplesOfLog2) {
  // above the Newton threshold, x = 37 log 2 rounded reduces to nearly 0
  long l = 100;
  GEN x = R_mul_sword(37, log2_const(l));
  GEN y = R_exp(x);
  EXPECT_EQ(lg(y), l);
  EXPECT_LT(rel_error(y, real_pow2(37, l)), -32 * (l - 2) + 7);
}

TEST_F(LogExp, ExpMinusOneKeepsSmallArguments) {
  // e^x - 1 of a tiny x is x (1 + x/2 + ...), to the last bit
  for (long l : {3L, 12L}) {
    GEN x = real_pow2(-200, l);
    GEN y = exp1r_abs(x);
    GEN want = R_add(x, R_shift_expo(R_mul(x, x), -1));
    EXPECT_LT(rel_error(y, want), -32 * (l - 2) + 2);
  }
}

TEST_F(LogExp, NonPositiveArguments) {
  EXPECT_VESK_ERROR(mplog(real_zero_prec(3)), e_MISC);
  EXPECT_TRUE(error_says([] { mplog(real_minus_one(3)); }, "non positive argument in mplog"));
  EXPECT_TRUE(error_says([] { sqrtnr(real_minus_one(3), 3); }, "non positive argument in mplog"));
  EXPECT_VESK_ERROR(sqrtnr(gen_2, 3), e_TYPE);
}

TEST_F(LogExp, RealRoots) {
  long l = 6;
  GEN x = real_from_word(27, l);
  EXPECT_LT(rel_error(sqrtnr(x, 3), real_from_word(3, l)), -32 * (l - 2) + 2);
  // x^(a/b): 27^(2/3) = 9, 27^(4/6) the same fraction reduced, 27^(3/1) exact
  struct {
    long a, b, want;
  } cases[] = {{2, 3, 9}, {4, 6, 9}, {3, 1, 19683}, {0, 5, 1}};
  for (auto& c : cases) {
    GEN y = sqrtnr_core(x, c.a, c.b);
    EXPECT_LT(rel_error(y, real_from_word(c.want, l)), -32 * (l - 2) + 3) << c.a << "/" << c.b;
  }
  // b = 2 goes through the square root: a negative power of a negative x is
  // the complex root
  GEN r = sqrtnr_core(real_from_word(-4, l), 1, 2);
  ASSERT_EQ(typ(r), t_COMPLEX);
}

TEST_F(LogExp, CachesGiveTheSameDigitsAtEveryPrecision) {
  // growing, then shrinking: each copy agrees with the longest one to its
  // own last bit
  long ls[] = {5, 40, 12, 120, 3, 60};
  for (long l : ls) {
    GEN a = log2_const(l), b = Euler(l), c = Pi(l);
    GEN A = log2_const(130), B = Euler(130), C = Pi(130);
    EXPECT_EQ(R_cmp(a, real_from_real(A, l)), 0) << l;
    EXPECT_EQ(R_cmp(b, real_from_real(B, l)), 0) << l;
    EXPECT_EQ(R_cmp(c, real_from_real(C, l)), 0) << l;
  }
  EXPECT_GE(lg(log2_cache), 130);
  EXPECT_GE(lg(euler_cache), 130);
}

}  // namespace
