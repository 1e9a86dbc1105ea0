// Subfields of prime cyclotomic fields: the polynomial vanishes at the
// Gaussian period, evaluated directly in Z[zeta]/(Phi_r); and the
// argument checks of ffinit.
#include <gtest/gtest.h>

#include <vector>

#include "classgroup/classgroup.h"
#include "generic/generic.h"
#include "polynomials/modp.h"
#include "tests/support/support.h"

using namespace vesk;
using testsupport::StackTest;

namespace {

// P (t_POL with word-size coefficients) at the period of the d-th powers
// modulo r, in Z[C_r] reduced modulo 1 + zeta + ... + zeta^(r-1).
std::vector<long long> at_period(GEN P, long r, long d) {
  std::vector<long long> eta((size_t)r, 0), acc((size_t)r, 0);
  std::vector<bool> seen((size_t)r, false);
  for (long a = 1; a < r; a++) {
    long h = 1;
    for (long i = 0; i < d; i++) h = h * a % r;
    if (!seen[(size_t)h]) seen[(size_t)h] = true, eta[(size_t)h] = 1;
  }
  for (long i = degpol(P); i >= 0; i--) {
    std::vector<long long> nxt((size_t)r, 0);
    for (long a = 0; a < r; a++)
      for (long b = 0; b < r; b++) nxt[(size_t)((a + b) % r)] += acc[(size_t)a] * eta[(size_t)b];
    nxt[0] += int_to_word(pol_coef(P, i));
    acc = nxt;
  }
  std::vector<long long> red((size_t)r - 1);
  for (long i = 0; i < r - 1; i++) red[(size_t)i] = acc[(size_t)i] - acc[(size_t)r - 1];
  return red;
}

}  // namespace

struct Subcyclo : StackTest {};

TEST_F(Subcyclo, VanishesAtTheGaussianPeriod) {
  struct {
    long r, d;
  } cases[] = {{5, 2}, {7, 3}, {7, 6}, {11, 5}, {13, 4}, {13, 3}, {29, 7}, {31, 6}, {31, 10}, {3, 2}};
  for (const auto& c : cases) {
    GEN P = subcyclo(c.r, c.d, 0);
    EXPECT_EQ(degpol(P), c.d) << c.r << "," << c.d;
    EXPECT_TRUE(Z_equal_sword(1, pol_lead(P))) << c.r << "," << c.d;
    EXPECT_EQ(at_period(P, c.r, c.d), std::vector<long long>((size_t)c.r - 1, 0)) << c.r << "," << c.d;
  }
  // Known small cases: x^2 + x - 1 and x^3 + x^2 - 2x - 1.
  EXPECT_EQ(testsupport::text_of(subcyclo(5, 2, 0)), "x^2 + x - 1");
  EXPECT_EQ(testsupport::text_of(subcyclo(7, 3, 0)), "x^3 + x^2 - 2*x - 1");
  EXPECT_EQ(testsupport::text_of(subcyclo(7, 1, 0)), "x - 1");
}

TEST_F(Subcyclo, Errors) {
  EXPECT_VESK_ERROR(subcyclo(7, 4, 0), e_MISC);   // 4 does not divide 6
  EXPECT_VESK_ERROR(subcyclo(8, 2, 0), e_MISC);   // (Z/8Z)^* is not cyclic
  // A prime power: the quadratic subfield of Q(zeta_9) is Q(zeta_3).
  EXPECT_EQ(testsupport::text_of(subcyclo(9, 2, 0)), "x^2 + x + 1");
}

struct FFInit : StackTest {};

TEST_F(FFInit, Arguments) {
  EXPECT_VESK_ERROR(ffinit(int_from_word(5), 0, 0), e_MISC);
  EXPECT_VESK_ERROR(ffinit(int_from_word(5), -2, 0), e_MISC);
  EXPECT_VESK_ERROR(ffinit(gen_0, 2, 0), e_MISC);
  EXPECT_VESK_ERROR(ffinit(pol_x(0), 2, 0), e_TYPE);
  // A square is a square modulo every r: no subfield stays a field, and
  // the search for a suitable prime gives up instead of running on.
  EXPECT_VESK_ERROR(ffinit(int_from_word(9), 4, 0), e_MISC);
  // A negative variable is variable 0.
  EXPECT_EQ(varn(ffinit(int_from_word(3), 4, -1)), 0);
  EXPECT_EQ(varn(ffinit(int_from_word(3), 4, 2)), 2);
  EXPECT_EQ(testsupport::text_of(ffinit(int_from_word(2), 1, 0)), "x");
}
