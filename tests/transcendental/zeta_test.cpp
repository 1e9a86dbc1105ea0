// The zeta function at integers: its paths agree with each other, and the
// boundary cases of the dispatch.
#include <gtest/gtest.h>

#include <vector>

#include "generic/generic.h"
#include "kernel/kernel.h"
#include "runtime/runtime.h"
#include "tests/support/support.h"
#include "transcendental/transcendental.h"

using namespace vesk;

namespace {

class Zeta : public testsupport::StackTest {};

// Relative agreement of two reals, in bits.
long agree_bits(GEN a, GEN b) {
  GEN d = gminus(a, b);
  return gtestzero(d) ? 100000 : gexpo(a) - gexpo(d);
}

TEST_F(Zeta, IntegerPathsAgreeWithTheEulerProduct) {
  // even k from Bernoulli numbers, odd k from the fast series (both
  // residue classes mod 4); the Euler product stays short for these k
  struct Case {
    long p;
    std::vector<long> ks;
  };
  const Case cases[] = {{4, {11, 12, 13, 15, 16, 40}}, {8, {19, 20, 23, 25, 40}}};
  for (const Case& c : cases) {
    long p = c.p, bits = 32 * (p - 2);
    for (long k : c.ks) {
      GEN e = R_div(real_one(p), inv_szeta_euler(k, 0, p));
      EXPECT_GE(agree_bits(szeta(k, p), e), bits - 4) << k << " at " << p;
    }
  }
}

TEST_F(Zeta, BernoulliFromZetaHasTheRightSign) {
  // B_12 = -691/2730 (n divisible by 4), B_14 = 7/6
  EXPECT_GE(agree_bits(bern_real_zeta(12, nullptr, 5), gtofp(bernfrac(12), 5)), 92);
  EXPECT_GE(agree_bits(bern_real_zeta(14, nullptr, 5), gtofp(bernfrac(14), 5)), 92);
}

TEST_F(Zeta, BoundaryIntegers) {
  // beyond the precision zeta(k) is 1.0 exactly; negative even k the exact 0
  GEN one = szeta(32 * 3 + 2, 5);
  EXPECT_EQ(R_cmp(one, real_one(5)), 0);
  EXPECT_EQ(lg(one), 5);
  EXPECT_EQ(szeta(-4, 5), gen_0);
  // a word cannot hold -2^40: the real zero at the precision, not an exact 0
  GEN z = gzeta(Z_neg_copy(Z_pow2(40)), 5);
  ASSERT_EQ(typ(z), t_REAL);
  EXPECT_EQ(sgn(z), 0);
  EXPECT_EQ(expo(z), -96);
  EXPECT_VESK_ERROR(gzeta(Z_neg_copy(Z_add_sword(Z_pow2(40), 1)), 5), e_ITOS);
  // the k = 1 (mod 4) series divides by k - 1
  EXPECT_VESK_ERROR(szeta(1, 5), e_DIVZERO);
}

}  // namespace
