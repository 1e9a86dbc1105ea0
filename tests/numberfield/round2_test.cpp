// The integer-matrix helpers and the ring of multipliers of the p-radical.
#include <gtest/gtest.h>

#include "generic/generic.h"
#include "interpreter/interpreter.h"
#include "numberfield/maxord.h"
#include "numberfield/numberfield_local.h"
#include "tests/support/support.h"

using namespace vesk;
using testsupport::text_of;

namespace {

struct Round2 : testsupport::StackTest {};

GEN ev(const char* s) { return eval_filtered(s); }

TEST_F(Round2, MatrixHelpers) {
  GEN A = ev("[2, -3, 0; 0, 0, 5; 7, 0, -1]"), B = ev("[1, 0; -4, 2; 0, 3]");
  EXPECT_EQ(text_of(ZM_mul_skip(A, B)), text_of(ev("[2, -3, 0; 0, 0, 5; 7, 0, -1] * [1, 0; -4, 2; 0, 3]")));
  EXPECT_EQ(text_of(ZM_sqr_skip(A)), text_of(ev("[2, -3, 0; 0, 0, 5; 7, 0, -1]^2")));
  // d A^-1 for a triangular A whose lattice contains d Z^3.
  GEN T = ev("T = mathnfmodid([1, 2; 3, 4; 5, 0], 8)");  // [4, 2, 3; 0, 4, 3; 0, 0, 1]
  EXPECT_EQ(text_of(triangular_inverse_scaled(T, ev("8"))), text_of(ev("8 * T^-1")));
}

TEST_F(Round2, MultipliersReachTheMaximalOrder) {
  // [B, D] with D the exact denominator: x^2 - 5 at 2 gives
  // Z[(1 + sqrt 5) / 2]; x^3 - 180 at 2 and 3 gives the x^2/6 part; the
  // 3-part of Q(zeta_9) is Z[zeta_9] itself.
  struct {
    const char *f, *p;
    long mf;
    const char* want;
  } cases[] = {
      {"x^2-5", "2", 2, "[[2, 1; 0, 1], 2]"},
      {"x^3-180", "2", 4, "[[2, 0, 0; 0, 2, 0; 0, 0, 1], 2]"},
      {"x^3-180", "3", 7, "[[3, 0, 0; 0, 3, 0; 0, 0, 1], 3]"},
      {"polcyclo(9)", "3", 9, "[matid(6), 1]"},
  };
  for (auto& c : cases) EXPECT_EQ(text_of(ordmax(ev(c.f), ev(c.p), c.mf, nullptr, nullptr)), text_of(ev(c.want))) << c.f;
}

TEST_F(Round2, FieldDiscriminantOfTheIntegerMatrixMethod) {
  GEN dx, dK;
  allbase(ev("x^2-5"), &dx, &dK, nullptr);
  EXPECT_EQ(text_of(dx), "20");
  EXPECT_EQ(text_of(dK), "5");
  // A discriminant without square factor: the power basis.
  EXPECT_EQ(text_of(allbase(ev("x^3-x-1"), &dx, &dK, nullptr)), "[1, x, x^2]");
  EXPECT_EQ(text_of(dK), "-23");
}

}  // namespace
