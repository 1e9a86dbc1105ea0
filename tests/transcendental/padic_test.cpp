// The p-adic kernels: series length, Teichmueller character, logarithm,
// square roots and n-th roots.
#include <gtest/gtest.h>

#include "generic/generic.h"
#include "kernel/kernel.h"
#include "runtime/runtime.h"
#include "tests/support/support.h"
#include "tests/transcendental/helpers.h"
#include "transcendental/transcendental.h"

using namespace vesk;

namespace {

class Padic : public testsupport::StackTest {};

// a + O(p^r) for a unit a.
GEN padic(long a, long p, long r) { return cvtop(int_from_word(a), int_from_word(p), r); }

long unit(GEN x) { return int_to_word(comp(x, 4)); }

TEST_F(Padic, ExponentialSeriesLength) {
  // x = p^v u known to O(p^N): the terms x^k/k! down to p^N
  struct {
    long a, p, r, terms;
  } cases[] = {
      {5, 5, 4, 6},   // v = 1, N = 5: (5*4 - 1)/(1*4 - 1) = 19/3, 6
      {25, 5, 2, 2},  // v = 2, N = 4: 15/7, 2
      {1, 5, 4, -1},  // valuation 0: no convergence
      {2, 2, 5, -1},  // v = 1 at p = 2
      {4, 2, 5, 5},   // v = 2, N = 7: 6/1 exactly, one less
      {8, 2, 3, 2},   // v = 3, N = 6: 5/2, 2
  };
  for (auto& c : cases) {
    GEN x = padic(c.a, c.p, c.r);
    EXPECT_EQ(padic_exp_terms(x), c.terms) << c.a << " " << c.p << " N=" << valp(x) + precp(x);
  }
}

TEST_F(Padic, Teichmuller) {
  // a fourth root of unity congruent to 2 modulo 5: its square is -1
  GEN t = teichmuller(padic(2, 5, 4));
  EXPECT_EQ(unit(t) % 5, 2);
  EXPECT_EQ((unit(t) * unit(t)) % 625, 624);
  EXPECT_EQ(precp(t), 4);
  // 3 is -1 modulo 4: the character is -1 = 2^5 - 1
  EXPECT_EQ(unit(teichmuller(padic(3, 2, 5))), 31);
  EXPECT_EQ(unit(teichmuller(padic(5, 2, 5))), 1);
  EXPECT_TRUE(error_says([] { teichmuller(gen_2); }, "not a p-adic argument in teichmuller"));
}

TEST_F(Padic, Logarithm) {
  // log(1 + O(p^r)) is O(p^r)
  GEN z = palog(padic(1, 5, 4));
  EXPECT_EQ(sgn(comp(z, 4)), 0);
  EXPECT_EQ(valp(z), 4);
  // log is a homomorphism: log(a b) = log a + log b
  GEN a = padic(7, 5, 8), b = padic(13, 5, 8);
  EXPECT_TRUE(gtestequal(palog(gtimes(a, b)), gplus(palog(a), palog(b))));
  // the valuation is ignored: log(p u) = log u
  EXPECT_TRUE(gtestequal(palog(gtimes(padic(5, 5, 8), a)), palog(a)));
  EXPECT_TRUE(error_says([] { palog(zero_padic(int_from_word(5), 3)); }, "zero argument in palog"));
}

TEST_F(Padic, SquareRoots) {
  struct {
    long a, p, r;
    long prec;  // -1: no root (error 51)
  } cases[] = {
      {17, 2, 5, 4}, {1, 2, 2, 1}, {3, 2, 3, -1}, {5, 2, 6, -1},
      {9, 2, 8, 7},  {2, 7, 6, 6}, {3, 7, 6, -1}, {1, 2, 1, 1},
  };
  for (auto& c : cases) {
    GEN x = padic(c.a, c.p, c.r);
    if (c.prec < 0) {
      EXPECT_VESK_ERROR(padic_sqrt(x), 51);
      continue;
    }
    GEN s = padic_sqrt(x);
    EXPECT_EQ(precp(s), c.prec) << c.a << " " << c.p;
    // s^2 = x to the precision of s (plus one digit for p = 2)
    GEN d = gminus(gtimes(s, s), x);
    EXPECT_TRUE(gtestzero(d)) << c.a;
  }
  EXPECT_TRUE(error_says([] { padic_sqrt(gtimes(padic(5, 5, 4), padic(2, 5, 4))); }, "odd exponent in p-adic sqrt"));
  // a zero of valuation v has the root of valuation ceil(v/2)
  EXPECT_EQ(valp(padic_sqrt(zero_padic(int_from_word(5), 5))), 3);
  EXPECT_EQ(valp(padic_sqrt(zero_padic(int_from_word(5), -5))), -2);
}

TEST_F(Padic, NthRoots) {
  // 2^3 = 8: the cube root of 8 + O(5^5) is 2, with a cube root of unity
  GEN z = nullptr;
  GEN r = padic_sqrtn(padic(8, 5, 5), int_from_word(3), &z);
  ASSERT_TRUE(r);
  EXPECT_TRUE(gtestequal(gpow_word(r, 3), padic(8, 5, 5)));
  // 5 - 1 = 4 is prime to 3: the only cube root of unity is 1
  EXPECT_TRUE(gtestone(z));
  // fourth roots of unity modulo 5 exist: z^4 = 1, z != 1
  r = padic_sqrtn(padic(1, 5, 5), int_from_word(4), &z);
  ASSERT_TRUE(r);
  EXPECT_TRUE(gtestone(gpow_word(z, 4)));
  EXPECT_FALSE(gtestone(gpow_word(z, 2)));
  // ramified: 3^(1/3) needs the unit to be 1 mod 9 (no root for 4)
  EXPECT_EQ(padic_sqrtn(padic(4, 3, 6), int_from_word(3), nullptr), nullptr);
  r = padic_sqrtn(padic(10, 3, 6), int_from_word(3), nullptr);
  ASSERT_TRUE(r);
  EXPECT_TRUE(gtestequal(gpow_word(r, 3), padic(10, 3, 6)));
  // square roots at p = 2 through the ramified path: z = -1
  r = padic_sqrtn(padic(9, 2, 7), gen_2, &z);
  ASSERT_TRUE(r);
  EXPECT_TRUE(gtestmone(z));
  // the valuation must divide: 5 * unit has no square root
  EXPECT_EQ(padic_sqrtn(padic(10, 5, 5), gen_2, nullptr), nullptr);
  // an inverse root: (1/8)^(1/3) from n = -3
  r = padic_sqrtn(padic(8, 5, 5), int_from_word(-3), nullptr);
  ASSERT_TRUE(r);
  EXPECT_TRUE(gtestone(gtimes(gpow_word(r, 3), padic(8, 5, 5))));
}

TEST_F(Padic, RootsOfZerosRoundTheValuationUp) {
  // O(5^-4) has cube roots known to O(5^ceil(-4/3)) = O(5^-1), and O(5^4)
  // to O(5^2)
  struct {
    long v, n, w;
  } cases[] = {{-4, 3, -1}, {-4, 2, -2}, {4, 3, 2}, {-3, 2, -1}, {5, 5, 1}, {0, 3, 0}};
  for (auto& c : cases) {
    GEN z = nullptr;
    GEN r = padic_sqrtn(zero_padic(int_from_word(5), c.v), int_from_word(c.n), &z);
    EXPECT_EQ(valp(r), c.w) << c.v << " " << c.n;
    EXPECT_TRUE(gtestone(z));
  }
}

TEST_F(Padic, NewtonLiftOfRoots) {
  // x = 2 is a root of X^3 = 8 mod 5; lifted to 5^7 it is still 2, and the
  // root of X^2 = 2 mod 7 from 3 satisfies y^2 = 2 mod 7^10
  GEN y = Zp_sqrtn_lift(int_from_word(8), int_from_word(3), gen_2, int_from_word(5), 7);
  EXPECT_EQ(int_to_word(y), 2);
  GEN q = Z_pow_word(int_from_word(7), 10);
  GEN r = Zp_sqrtn_lift(gen_2, gen_2, int_from_word(3), int_from_word(7), 10);
  EXPECT_TRUE(Z_equal(Z_mod(Z_sqr(r), q), gen_2));
  EXPECT_EQ(Z_mod_word(r, 7), 3UL);
}

}  // namespace
