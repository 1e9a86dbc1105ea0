// Root-modulus estimates: Gaussian-integer squaring, Graeffe steps, sizes
// in doubles and the estimators, checked on polynomials whose roots are
// known by construction.
#include <gtest/gtest.h>

#include <cmath>

#include "generic/generic.h"
#include "interpreter/interpreter.h"
#include "kernel/int.h"
#include "kernel/real.h"
#include "polfactor/polfactor.h"
#include "runtime/runtime.h"
#include "tests/support/support.h"

using namespace vesk;
using testsupport::StackTest;

namespace {

GEN ev(const char* s) { return eval_filtered(s); }

// A WQ polynomial brought to reals of 4 words.
GEN real_pol(const char* s) { return gtimes(ev(s), real_one(4)); }

struct RootsModulus : StackTest {};

TEST_F(RootsModulus, GaussianIntegerArithmetic) {
  GEN a = ev("3 + 4*I"), b = ev("-2 + 5*I");
  EXPECT_TRUE(gtestequal(gaussint_mul(a, b), ev("(3 + 4*I)*(-2 + 5*I)")));
  EXPECT_TRUE(gtestequal(gaussint_sqr(a), ev("(3 + 4*I)^2")));
  // A plain integer is accepted as either operand and counts as a Gaussian integer with imaginary
  // part zero.
  EXPECT_TRUE(gtestequal(gaussint_add(int_from_word(7), a), ev("10 + 4*I")));
  EXPECT_TRUE(gtestequal(gaussint_mul(int_from_word(-3), a), ev("-9 - 12*I")));
}

TEST_F(RootsModulus, GraeffeStepSquaresTheRoots) {
  // (x - 1)(x - 2) -> (x - 1)(x - 4).
  EXPECT_TRUE(gtestequal(graeffe_step(ev("x^2 - 3*x + 2")), ev("x^2 - 5*x + 4")));
  // (x - i)(x - 2) -> (x + 1)(x - 4), complex coefficients.
  EXPECT_TRUE(gtestequal(graeffe_step(ev("(x - I)*(x - 2)")), ev("(x + 1)*(x - 4)")));
  // The step gives p(x)*p(-x) written in x^2, so an odd degree turns the leading coefficient into
  // -1, hence the minus sign.
  EXPECT_TRUE(gtestequal(graeffe_step(ev("(x-1)*(x+3)*(x-5)")), ev("-((x-1)*(x-9)*(x-25))")));
}

// The three squaring schemes agree with the generic square on random
// Gaussian-integer polynomials, below and above the cut-offs.
TEST_F(RootsModulus, SquaringSchemesAgree) {
  // By the table in SquaringCutoffs, b = 0 gives the cut-offs 8 and 400, and b = 6000 gives 1 and
  // 50. Degree 130 is thus past the second one only for b = 6000, and degree 450 for both.
  const long degrees[] = {0, 3, 9, 40, 130, 450};
  for (long b : {0L, 6000L}) {
    square_cutoffs_set(b);
    for (long d : degrees) {
      char buf[160];
      // Seeding with d + 1 makes both values of b square the same polynomial.
      snprintf(buf, sizeof buf,
               "setrand(%ld); sum(i = 0, %ld, (random(2^70) - 2^69 + I*(random(2^40) - 2^39)) * x^i)",
               d + 1, d);
      GEN p = ev(buf);
      GEN want = sqr(p);
      // p + 2 skips the two code words, so the routines get a bare array of d + 1 coefficients.
      EXPECT_TRUE(gtestequal(gaussint_sqr_toom(p + 2, d + 1), want)) << d << " " << b;
      EXPECT_TRUE(gtestequal(gaussint_sqr_karatsuba(p + 2, d + 1), want)) << d << " " << b;
    }
  }
  EXPECT_EQ(degpol(gaussint_sqr_toom(nullptr, 0)), -1);
}

TEST_F(RootsModulus, SquaringCutoffs) {
  const struct { long b, kara, toom; } rows[] = {
      {0, 8, 400}, {599, 8, 400}, {600, 4, 200}, {1999, 4, 200}, {2000, 4, 125},
      {3000, 2, 75}, {4999, 2, 75}, {5000, 1, 50}, {100000, 1, 50}};
  for (const auto& r : rows) {
    square_cutoffs_set(r.b);
    EXPECT_EQ(square_cutoff_karatsuba(), r.kara) << r.b;
    EXPECT_EQ(square_cutoff_toom(), r.toom) << r.b;
  }
}

TEST_F(RootsModulus, SizesAndSlopes) {
  // The result is -log2 of the common root modulus: the roots of x^2 - 1024 have modulus 2^5,
  // which gives -5.
  EXPECT_EQ(balancing_exponent(ev("x^2 - 1024")), -5);
  EXPECT_EQ(balancing_exponent(ev("x^3 - 1/8*1.")), 1);
  // Roots 1/4, 1, 64: the hull slopes at 1, 2, 3 are -log2 of the moduli.
  GEN p = ev("(x - 1/4)*(x - 1)*(x - 64)*4");
  // Expanded, p is 4*x^3 - 261*x^2 + 321*x - 64. The first slope is log2(321/64), about 2.33, and
  // the last log2(4/261), about -6.03; whole numbers come back.
  EXPECT_EQ(hull_slope_at(p, 1), 2);
  EXPECT_EQ(hull_slope_at(p, 3), -6);
}

TEST_F(RootsModulus, PrecisionAndScaling) {
  GEN x = gprec_bits(ev("1.5 + 0.*I"), 100);
  // (bits + 95) / 32 is two code words plus the bits rounded up to whole words: 100 bits need 4
  // words, so the length is 6.
  EXPECT_EQ(lg(comp(x, 1)), (100 + 95) / 32);
  // The zero part gets its exponent from the size of the whole number, so both parts share one
  // absolute error.
  EXPECT_EQ(expo(comp(x, 2)), gexpo(ev("1.5")) - 100);
  // Roots of x^2 - 3x + 2 times 4: 4 and 8.
  GEN p = real_pol("x^2 - 3*x + 2");
  pol_scale2n_inplace(p, 2);
  EXPECT_NEAR(rtodbl(pol_coef(p, 1)), -12.0, 1e-12);
  EXPECT_NEAR(rtodbl(pol_coef(p, 0)), 32.0, 1e-12);
  // The radius is passed as its logarithm; dividing the root 3 by it leaves the root 1.
  GEN q = pol_homothety(real_pol("x - 3"), std::log(3.0), 64);
  EXPECT_NEAR(rtodbl(pol_coef(q, 0)), -1.0, 1e-15);
  GEN big = real_pol("x - 1");
  EXPECT_VESK_ERROR(pol_scale2n_inplace(big, 1L << 29), 27);
}

// Moduli of polynomials built from their roots; tau is a relative error.
TEST_F(RootsModulus, EstimatorsOnKnownRoots) {
  const struct {
    const char* pol;
    double rmin, rmax;
  } rows[] = {
      {"x - 2", 2, 2},
      {"(x - 1/2)*(x - 4)", 0.5, 4},
      {"(x^2 + 9)*(x - 1/3)*(x + 7)", 1.0 / 3, 7},
      {"(x - 10^-5)*(x - 10^6)*(x^2 + x + 1)", 1e-5, 1e6},
      {"(x - 2 - I)*(x + 3*I)*(x - 1/10)", 0.1, 3},
      {"polcyclo(105)", 1, 1},
      {"x^40 - 3", std::pow(3.0, 1 / 40.0), std::pow(3.0, 1 / 40.0)},
  };
  for (const auto& r : rows) {
    GEN p = real_pol(r.pol);
    for (double tau : {0.5, 0.05, 0.001}) {
      // The estimators return logarithms, so a relative error of tau in the modulus becomes an
      // absolute tolerance of about tau here.
      EXPECT_NEAR(root_modulus_max_log(p, tau), std::log(r.rmax), tau) << r.pol << " " << tau;
      EXPECT_NEAR(root_modulus_min_log(p, tau), std::log(r.rmin), tau) << r.pol << " " << tau;
    }
  }
  // A root at zero has no logarithm; -100000 stands for it.
  EXPECT_EQ(root_modulus_min_log(real_pol("x^2 + x"), 0.1), -100000.0);
  GEN e = dbl_to_R_estimate(real_pol("(x - 5)*(x + 2)"));
  // This estimate is a modulus, not a logarithm, and must not fall below the true maximum 5; the
  // upper limit is about 5.15.
  EXPECT_GE(rtodbl(e), 5.0);
  EXPECT_LE(rtodbl(e), 5.0 * std::exp(0.03));
}

TEST_F(RootsModulus, KthModulusAndCounts) {
  // Moduli 1/8, 1/2, 3, 3, 20.
  GEN p = real_pol("(x - 1/8)*(x + 1/2)*(x^2 + 9)*(x - 20)");
  // Sorted upwards, as k counts from the smallest modulus; the double modulus 3 answers to both k
  // = 3 and k = 4.
  const double mods[] = {0.125, 0.5, 3, 3, 20};
  for (long k = 1; k <= 5; k++) {
    EXPECT_NEAR(root_modulus_kth_log(p, k, 0.05), std::log(mods[k - 1]), 0.05) << k;
    EXPECT_NEAR(root_modulus_kth_log_between(p, k, 0.05, std::log(mods[k - 1]) - 0.3,
                                             std::log(mods[k - 1]) + 0.3),
                std::log(mods[k - 1]), 0.05)
        << k;
  }
  // l is the logarithm of the radius. Each radius is at least log 2, about 0.69, away from the
  // nearest modulus, more than the tolerance 0.3, so the counts are unambiguous.
  const struct { double l; long count; } rows[] = {
      {std::log(0.05), 0}, {std::log(0.25), 1}, {0, 2}, {std::log(8.0), 4}, {std::log(100.0), 5}};
  for (const auto& r : rows) EXPECT_EQ(roots_inside_count(p, r.l, 0.3, 0), r.count) << r.l;
  EXPECT_EQ(roots_inside_count(real_pol("(x - 1/2)*(x - 4)"), 0, 0.5, 1), 1);
}

}  // namespace
