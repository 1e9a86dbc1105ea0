// The theta derivatives at zero and the nome check.
#include <gtest/gtest.h>

#include "generic/generic.h"
#include "kernel/kernel.h"
#include "runtime/runtime.h"
#include "tests/support/support.h"
#include "tests/transcendental/helpers.h"
#include "transcendental/transcendental.h"

using namespace vesk;

namespace {

class Modular : public testsupport::StackTest {};

TEST_F(Modular, VectorOfDerivativesMatchesEachOrder) {
  GEN q = gtofp(make_complex(dbltor(0.3), dbltor(0.25)), 5);
  GEN v = thetanull_vec(q, 4, 5);
  ASSERT_EQ(lg(v), 5);
  for (long i = 1; i <= 4; i++) {
    // Entry i holds the derivative of odd order 2i - 1, so i = 1..4 is checked against orders 1,
    // 3, 5 and 7.
    GEN d = gminus(comp(v, i), thetanullk(q, 2 * i - 1, 5));
    // The bound is relative: 5 words carry 32 * 3 = 96 mantissa bits, which leaves about 11 for
    // rounding.
    EXPECT_LT(gexpo(d), gexpo(comp(v, i)) - 85) << i;
  }
}

TEST_F(Modular, NomeOnOrOutsideTheUnitCircleIsRefused) {
  // |0.9 + 0.9 i| = 1.27 although both parts are below 1
  GEN big = make_complex(dbltor(0.9), dbltor(0.9));
  // 0.36 + 0.64 = 1 puts this one on the circle itself.
  GEN one = make_complex(dbltor(0.6), dbltor(0.8));
  for (GEN q : {big, one, gen_1}) {
    EXPECT_TRUE(error_says([&] { theta(q, gen_1, 4); }, "q >= 1 in theta"));
    EXPECT_TRUE(error_says([&] { thetanullk(q, 1, 4); }, "q >= 1 in theta"));
    EXPECT_TRUE(error_says([&] { thetanull_vec(q, 2, 4); }, "q >= 1 in theta"));
  }
  // The nome 0.5 is inside the circle, so the order -1 causes this error.
  EXPECT_TRUE(error_says([] { thetanullk(dbltor(0.5), -1, 4); }, "negative"));
}

}  // namespace
