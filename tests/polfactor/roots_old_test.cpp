// The older root finder: Newton with deflation, Laguerre, and the
// companion-matrix eigenvalues, each checked on polynomials with known roots.
#include <gtest/gtest.h>

#include "generic/generic.h"
#include "interpreter/interpreter.h"
#include "kernel/real.h"
#include "linalg/linalg.h"
#include "polfactor/polfactor.h"
#include "runtime/runtime.h"
#include "tests/support/support.h"

using namespace vesk;
using testsupport::StackTest;

namespace {

GEN ev(const char* s) { return eval_filtered(s); }

void expect_roots(GEN got, const char* want, long bits) {
  GEN w = ev(want);
  ASSERT_EQ(lg(got), lg(w)) << want;
  for (long i = 1; i < lg(w); i++)
    EXPECT_LT(gexpo(gminus((GEN)got[i], (GEN)w[i])), -bits) << want << " entry " << i;
}

struct RootsOld : StackTest {};

// The same roots, in the same order, from every method.
TEST_F(RootsOld, KnownRoots) {
  const struct {
    const char* p;
    const char* want;
  } rows[] = {
      {"x^2 + 1", "[I, -I]"},
      {"(x - 1)^2*(x + 2)", "[-2, 1, 1]"},
      {"x^3", "[0, 0, 0]"},
      {"(x - 3)*(x + 1/2)*(x^2 - 2*x + 5)", "[-1/2, 3, 1 + 2*I, 1 - 2*I]"},
      {"(x - 2)^3*(x^2 + 4)^2", "[2, 2, 2, 2*I, 2*I, -2*I, -2*I]"},
  };
  for (const auto& r : rows) {
    GEN z = rootsold(ev(r.p), 4);
    ASSERT_EQ(typ(z), t_COL);
    expect_roots(z, r.want, 58);
    expect_roots(roots2(ev(r.p), 4), r.want, 58);
  }
  // Complex coefficients: no conjugate pairing, the order by real part.
  expect_roots(rootsold(ev("(x - I)*(x - 2 - I)"), 4), "[I, 2 + I]", 58);
  expect_roots(rootsold(ev("x^2 - 2*x + 1."), 4), "[1, 1]", 25);
}

TEST_F(RootsOld, ConstantsAndErrors) {
  EXPECT_EQ(lg(rootsold(ev("5"), 4)), 1);
  EXPECT_EQ(typ(rootsold(ev("5"), 4)), t_COL);
  EXPECT_VESK_ERROR(rootsold(gen_0, 4), 40);
  EXPECT_VESK_ERROR(rootsold(ev("[1]"), 4), 20);
  EXPECT_VESK_ERROR(roots2(zero_pol(0), 4), 40);
  EXPECT_VESK_ERROR(roots2(gen_0, 4), 20);
  EXPECT_VESK_ERROR(roots2(ev("x + Mod(1, 3)"), 4), 20);
  EXPECT_EQ(lg(roots2(ev("3 + 0*x"), 4)), 1);
  // Degree 1 gives a column like every other degree.
  GEN z = roots2(ev("2*x - 3"), 4);
  ASSERT_EQ(typ(z), t_COL);
  expect_roots(z, "[3/2]", 60);
  EXPECT_EQ(typ(polroots(ev("x^2 - 4"), 1, 4)), t_COL);
}

TEST_F(RootsOld, Laguerre) {
  GEN r = laguer(ev("x^3 - 2"), gen_0, -60, 4);
  ASSERT_TRUE(r);
  EXPECT_EQ(typ(r), t_COMPLEX);
  EXPECT_LT(gexpo(poleval(ev("x^3 - 2"), r)), -55);
  r = laguer(ev("x^2 + 9"), real_from_word(1, 4), -60, 4);
  ASSERT_TRUE(r);
  EXPECT_LT(gexpo(gminus(gnorm(r), int_from_word(9))), -55);
}

// Eigenvalues of the companion matrix: real roots as reals, the others as
// complex numbers, real ones first.
TEST_F(RootsOld, CompanionEigenvalues) {
  GEN z = zrhqr(ev("(x - 1)*(x + 4)*(x^2 + 2*x + 10)"), 5);
  ASSERT_EQ(lg(z), 5);
  EXPECT_EQ(typ((GEN)z[1]), t_REAL);
  EXPECT_EQ(typ((GEN)z[2]), t_REAL);
  EXPECT_EQ(typ((GEN)z[3]), t_COMPLEX);
  expect_roots(z, "[-4, 1, -1 - 3*I, -1 + 3*I]", 90);
  GEN w = ev("prod(k = 1, 12, x - k)");
  z = zrhqr(w, 6);
  for (long k = 1; k <= 12; k++) EXPECT_LT(gexpo(gminus((GEN)z[k], int_from_word(k))), -100) << k;
  // A double root: Newton converges only linearly there; the polishing
  // still ends, with the root to about half the precision.
  z = zrhqr(ev("(x - 1)^2*(x + 1)"), 4);
  expect_roots(z, "[-1, 1, 1]", 20);
}

}  // namespace
