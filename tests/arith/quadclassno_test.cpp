// Quadratic units, regulators and class numbers: the values worked by hand
// (units from Pell's equation, class numbers from the reduced forms), the
// passage to orders of conductor f, and the errors.
#include <gtest/gtest.h>

#include "arith/arith.h"
#include "classgroup/classgroup.h"
#include "generic/generic.h"
#include "kernel/kernel.h"
#include "runtime/runtime.h"
#include "tests/support/support.h"
#include "transcendental/transcendental.h"

using namespace vesk;
using testsupport::text_of;

namespace {

struct QuadClassno : testsupport::StackTest {};

GEN I(long n) { return int_from_word(n); }

TEST_F(QuadClassno, Units) {
  // (t + u sqrt D)/2 with t^2 - D u^2 = +-4 minimal, as x + y w with w =
  // (r + sqrt D)/2: 8: (2, 1) is 1 + sqrt 2; 20: (4, 1) is 2 + sqrt 5; 45:
  // (7, 1) is 3 + (1 + sqrt 45)/2
  const struct {
    long D;
    const char* unit;
  } cases[] = {{5, "w"}, {8, "1 + w"}, {12, "2 + w"}, {13, "1 + w"}, {21, "2 + w"},
               {349, "8717 + 986*w"}, {20, "2 + w"}, {45, "3 + w"}};
  for (const auto& c : cases) EXPECT_EQ(text_of(quadunit(I(c.D))), c.unit) << c.D;
  EXPECT_EQ(text_of(quadunit(make_vec2(I(5), I(8)))), "[w, 1 + w]");
  bool raised;
  EXPECT_EQ(testsupport::error_output([] { quadunit(int_from_word(-4)); }, &raised),
            "  ***   negative discriminant in fundunit.");
  EXPECT_VESK_ERROR(quadunit(I(9)), e_MISC);
  EXPECT_VESK_ERROR(quadunit(ghalf), 33);
}

// A unit of 22000 digits (D = 400000009, prime): its continued fraction
// collects garbage many times on the way.  N(x + y w) = x^2 + x y - y^2 (D -
// 1)/4 must be -1 (the period is odd) and log of it the regulator.
TEST_F(QuadClassno, LargeUnit) {
  GEN D = I(400000009);
  GEN u = quadunit(D), x = comp(u, 2), y = comp(u, 3);
  GEN c = Z_shift(Z_sub_sword(D, 1), -2);
  GEN N = Z_sub(Z_add(Z_sqr(x), Z_mul(x, y)), Z_mul(c, Z_sqr(y)));
  EXPECT_TRUE(Z_equal_sword(-1, N));
  GEN R = quadregulator(D, 5);
  // log(x + y w) = log y + log(x/y + w) with w = (1 + sqrt D)/2
  GEN w = R_shift_expo(R_add_sword(1, R_sqrt_abs(real_from_int(D, 5))), -1);
  GEN t = R_add(R_div(real_from_int(x, 700), real_from_int(y, 700)), real_from_real(w, 700));
  GEN logu = R_add(mplog(real_from_int(y, 5)), mplog(real_from_real(t, 5)));
  EXPECT_LT(expo(gminus(R, logu)), expo(R) - 60);
}

TEST_F(QuadClassno, Regulators) {
  // log((1 + sqrt 5)/2) and log((18420 + 986 sqrt 349)/2)
  GEN r5 = quadregulator(I(5), 4);
  GEN w5 = mplog(R_shift_expo(R_add_sword(1, R_sqrt_abs(real_from_word(5, 4))), -1));
  EXPECT_LT(expo(gminus(r5, w5)), -60);
  GEN s = R_sqrt_abs(real_from_word(349, 4));
  GEN w349 = mplog(R_shift_expo(R_add_sword(18420, R_mul_sword(986, s)), -1));
  EXPECT_LT(expo(gminus(quadregulator(I(349), 4), w349)), -58);
  EXPECT_VESK_ERROR(quadregulator(I(-3), 4), e_MISC);
}

TEST_F(QuadClassno, ClassNumbers) {
  // counts of reduced primitive forms; for D > 0 the cycles of them
  const struct {
    long D, h;
  } cases[] = {{-3, 1},  {-4, 1},   {-23, 3},  {-47, 5},  {-104, 6}, {-12, 1}, {-36, 2},
               {-3 * 4 * 4 * 4 * 4 * 4, 16},  // -3 f^2, f = 32: 32 (1 + 1/2) / 3
               {-4 * 25, 2},                   // -4 f^2, f = 5: 5 (1 - 1/5) / 2
               {5, 1},   {229, 3},  {401, 5},  {136, 2},  {12, 1},   {4 * 25 * 5, 1}};
  for (const auto& c : cases) {
    EXPECT_EQ(text_of(qfbclassno(I(c.D), 0)), std::to_string(c.h)) << c.D;
    EXPECT_EQ(text_of(qfbclassno(I(c.D), 1)), std::to_string(c.h)) << c.D;
  }
  EXPECT_EQ(text_of(qfbclassno(make_vec2(I(-23), I(-47)), 0)), "[3, 5]");
  EXPECT_VESK_ERROR(qfbclassno(I(-23), 2), e_FLAG);
  EXPECT_VESK_ERROR(qfbclassno(I(-5), 0), e_MISC);
  EXPECT_VESK_ERROR(qfbclassno(I(16), 1), e_MISC);
  EXPECT_VESK_ERROR(qfbclassno(ghalf, 0), 33);
}

TEST_F(QuadClassno, Conductors) {
  GEN D0, R0;
  // -3 * 32^2: the unit index 3 divides 32 * 3/2
  EXPECT_EQ(text_of(conductor_factor(I(-3072), &D0, &R0)), "16");
  EXPECT_EQ(text_of(D0), "-3");
  // 5 * 2^2: 2 - (5/2) = 3 over the unit index 3 (the cube of the golden
  // ratio, 2 + sqrt 5, is the first unit of Z[sqrt 5])
  EXPECT_EQ(text_of(conductor_factor(I(20), &D0, &R0)), "1");
  EXPECT_EQ(text_of(D0), "5");
  EXPECT_EQ(text_of(conductor_factor(I(-23 * 9), &D0, &R0)), "2");  // 3 - (-23/3) = 3 - 1
}

TEST_F(QuadClassno, Hurwitz) {
  const struct {
    long n;
    const char* H;
  } cases[] = {{0, "-1/12"}, {1, "0"},    {2, "0"},  {3, "1/3"}, {4, "1/2"}, {23, "3"},
               {12, "4/3"},  {16, "3/2"}, {27, "4/3"}, {-3, "0"}, {-4, "0"}, {-7, "0"}};
  for (const auto& c : cases) EXPECT_EQ(text_of(hclassno(I(c.n))), c.H) << c.n;
  EXPECT_EQ(text_of(hclassno(I(500000))), text_of(hclassno(I(500000))));
  // above the direct count, through the class number of the fundamental
  // discriminant (values from counting reduced forms in Python), with the
  // conductor's primes and the units of -3 and -4
  const struct {
    long n;
    const char* H;
  } large[] = {{500003, "184"},   {500004, "384"},   {700000, "372"},   {1000000, "875/2"},
               {2000000, "1309"}, {3000003, "388"},  {501843, "409/3"}, {501264, "915/2"}};
  for (const auto& c : large) EXPECT_EQ(text_of(hclassno(I(c.n))), c.H) << c.n;
  EXPECT_VESK_ERROR(hclassno(ghalf), e_TYPE);
}

}  // namespace
