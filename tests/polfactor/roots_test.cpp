// The complex root driver: order and form of the roots, deflation, zero
// roots, multiple roots, errors, and the conversions it is built on.
#include <gtest/gtest.h>

#include "generic/generic.h"
#include "interpreter/interpreter.h"
#include "kernel/real.h"
#include "linalg/linalg.h"
#include "polfactor/polfactor.h"
#include "polfactor/polfactor_local.h"
#include "runtime/runtime.h"
#include "tests/support/support.h"

using namespace vesk;
using testsupport::StackTest;

namespace {

GEN ev(const char* s) { return eval_filtered(s); }

// The first entries of got within 2^-bits of the entries of want.
void expect_roots(GEN got, const char* want, long bits) {
  GEN w = ev(want);
  ASSERT_LE(lg(w), lg(got)) << want;
  for (long i = 1; i < lg(w); i++)
    EXPECT_LT(gexpo(gminus((GEN)got[i], (GEN)w[i])), -bits) << want << " entry " << i;
}

struct Roots : StackTest {};

TEST_F(Roots, OrderAndForm) {
  const struct {
    const char* p;
    const char* want;
  } rows[] = {
      {"x^2 + 1", "[-I, I]"},  // a conjugate pair, placed in the order found
      {"x^3 - x", "[-1, 0, 1]"},
      {"(x - 1)^2", "[1, 1]"},
      {"x^4 - 2", "[-2^(1/4), 2^(1/4), -I*2^(1/4), I*2^(1/4)]"},
      {"(x + 3)*(x - 1/2)*(x^2 + 4)", "[-3, 1/2, 2*I, -2*I]"},
      {"x^3*(x - 5)^2", "[0, 0, 0, 5, 5]"},
      {"(x - I)*(x + 2)", "[I, -2]"},
  };
  for (const auto& r : rows) {
    GEN z = roots(ev(r.p), 4);
    ASSERT_EQ(typ(z), t_COL) << r.p;
    for (long i = 1; i < lg(z); i++) {
      GEN c = (GEN)z[i];
      ASSERT_EQ(typ(c), t_COMPLEX);
      EXPECT_EQ(typ(comp(c, 1)), t_REAL);
      EXPECT_EQ(lg(comp(c, 1)), 4);
    }
    // Conjugate pairs: compare as sets of pairs, so that either member of a
    // pair may come first.
    GEN w = ev(r.want);
    ASSERT_EQ(lg(z), lg(w)) << r.p;
    for (long i = 1; i < lg(w); i++) {
      bool found = false;
      for (long j = 1; j < lg(z); j++) found |= gexpo(gminus((GEN)z[j], (GEN)w[i])) < -60;
      EXPECT_TRUE(found) << r.p << " root " << i;
    }
  }
  // Real roots first and increasing; each complex root followed by its
  // conjugate; real roots carry a real zero imaginary part of exponent -bit.
  GEN z = roots(ev("(x^2 + 2*x + 5)*(x - 7)*(x + 1/3)*(x^2 + 9)"), 4);
  expect_roots(z, "[-1/3, 7]", 60);
  EXPECT_EQ(sgn(comp((GEN)z[1], 2)), 0);
  EXPECT_EQ(expo(comp((GEN)z[1], 2)), -64);
  for (long i = 3; i < 7; i += 2)
    EXPECT_LT(gexpo(gminus((GEN)z[i], gconj((GEN)z[i + 1]))), -60);
}

TEST_F(Roots, Precisions) {
  for (long l : {3L, 5L, 12L, 40L}) {
    long bit = 32 * (l - 2);
    GEN z = roots(ev("x^5 - 3*x + 1"), l);
    GEN p = ev("x^5 - 3*x + 1");
    for (long i = 1; i < lg(z); i++) EXPECT_LT(gexpo(poleval(p, (GEN)z[i])), 8 - bit) << l;
  }
}

TEST_F(Roots, ConstantsAndErrors) {
  EXPECT_EQ(typ(roots(ev("3"), 4)), t_VEC);
  EXPECT_EQ(lg(roots(ev("3"), 4)), 1);
  EXPECT_EQ(lg(roots(ev("3 + 0*x"), 4)), 1);
  EXPECT_VESK_ERROR(roots(ev("0*x"), 4), 40);
  EXPECT_VESK_ERROR(roots(gen_0, 4), 40);
  EXPECT_VESK_ERROR(roots(ev("[1, 2]"), 4), 20);
  EXPECT_VESK_ERROR(roots(ev("x^2 + Mod(1, 3)"), 4), 8);
  EXPECT_VESK_ERROR(polroots(ev("x"), 2, 4), 9);
  EXPECT_VESK_ERROR(isrealappr(ev("Mod(1, 3)"), -10), 20);
}

TEST_F(Roots, TidyRealRoots) {
  GEN z = roots_tidy(ev("x^2 - 2"), 4);
  ASSERT_EQ(lg(z), 3);
  EXPECT_EQ(typ((GEN)z[1]), t_REAL);
  EXPECT_EQ(typ((GEN)z[2]), t_REAL);
  z = roots_tidy(ev("(x^2 + 1)*(x - 3)"), 4);
  EXPECT_EQ(typ((GEN)z[1]), t_REAL);
  EXPECT_EQ(typ((GEN)z[2]), t_COMPLEX);
}

// Inexact input is split as it is: multiple roots must survive the
// splitting (to the accuracy that their multiplicity allows).
TEST_F(Roots, InexactMultipleRoots) {
  GEN z = roots(gtimes(ev("(x - 1)^10"), real_one(6)), 4);
  ASSERT_EQ(lg(z), 11);
  for (long i = 1; i < lg(z); i++) EXPECT_LT(gexpo(gminus((GEN)z[i], gen_1)), -4);
  GEN w = ev("prod(k = 1, 20, x - k)");
  z = roots(gtimes(w, real_one(8)), 4);
  ASSERT_EQ(lg(z), 21);
  for (long k = 1; k <= 20; k++) EXPECT_LT(gexpo(gminus((GEN)z[k], int_from_word(k))), -40) << k;
}

// A pair of roots so close to the real axis that the real test may put its
// members on either side: they still come out as a conjugate pair.
TEST_F(Roots, NearlyRealPairStaysPaired) {
  for (long sh : {116L, 117L, 118L, 119L, 120L}) {
    GEN p = gplus(ev("(x - 1)^2*(x + 3)"), gmul2n(ev("x + 3"), -sh));
    GEN z = roots(p, 4);
    ASSERT_EQ(lg(z), 4) << sh;
    expect_roots(z, "[-3]", 60);
    EXPECT_LT(gexpo(gminus((GEN)z[2], gconj((GEN)z[3]))), -56) << sh;
  }
}

// The members of a pair on either side of the real test (imaginary parts
// 2^-58 and -2^-60 against the threshold 2^-59 at 64 bits) are paired, not
// refused; the real root stays first.
TEST_F(Roots, PairingAcrossTheRealTest) {
  GEN r = alloc_typed(5, t_VEC);
  r[1] = (long)make_complex(real_one(4), real_pow2(-58, 4));
  r[2] = (long)real_from_word(-3, 4);
  r[3] = (long)make_complex(real_one(4), negation(real_pow2(-60, 4)));
  r[4] = (long)real_from_word(2, 4);
  GEN z = roots_real_order(r, 4, 64);
  ASSERT_EQ(lg(z), 5);
  expect_roots(z, "[-3, 2]", 60);
  EXPECT_EQ(gexpo(comp((GEN)z[3], 2)), -58);
  EXPECT_EQ(gexpo(comp((GEN)z[4], 2)), -60);
  // Several pairs: each with its nearest conjugate.
  r = ev("[1 + 3*I, 5 - I, 1 - 3*I, 5 + I]");
  z = roots_real_order(r, 4, 64);
  EXPECT_LT(gexpo(gminus((GEN)z[2], gconj((GEN)z[1]))), -60);
  EXPECT_LT(gexpo(gminus((GEN)z[4], gconj((GEN)z[3]))), -60);
}

TEST_F(Roots, Conversions) {
  GEN x = root_round_to_error(ev("1.5 + 1.E-30*I"), 50);
  EXPECT_EQ(typ(x), t_REAL);
  EXPECT_EQ(expo(root_round_to_error(ev("1.E-40"), 50)), -50);
  EXPECT_EQ(lg(root_round_to_error(gtimes(ev("3/7"), real_one(10)), 40)), 4);
  EXPECT_TRUE(isrealappr(ev("[1, 2.5, 3 + 1.E-40*I]"), -100));
  EXPECT_FALSE(isrealappr(ev("[1, 3 + 1.E-40*I]"), -200));
  EXPECT_EQ(expo(comp(root_to_complex(ev("2"), 4), 2)), -64);
  GEN u = gprec_bits_up_elt(ev("0.E-10"), 6, -50);
  EXPECT_EQ(expo(u), -50);
  EXPECT_EQ(lg(gprec_bits_up_elt(real_one(3), 6, 0)), 6);
  EXPECT_EQ(lg(gprec_bits_up_elt(real_one(9), 6, 0)), 9);
  EXPECT_EQ(roots_coeff_valid(ev("1/2 + 3*I")), 1);
  EXPECT_EQ(roots_coeff_valid(ev("Mod(1, 3)")), 0);
}

}  // namespace
