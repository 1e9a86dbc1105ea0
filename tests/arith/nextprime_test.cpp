// The prime walks on the wheel modulo 210 against sympy, and their rounding
// of non-integers.
#include <gtest/gtest.h>

#include "arith/arith.h"
#include "arith/primality.h"
#include "generic/generic.h"
#include "kernel/kernel.h"
#include "runtime/runtime.h"
#include "tests/arith/primality_helpers.h"

using namespace vesk;
using namespace primtest;

namespace {

struct NextPrime : testsupport::StackTest {};

TEST_F(NextPrime, AgreesWithSympyAcrossWordAndLimbBoundaries) {
  for (auto& c : walk_cases) {
    EXPECT_TRUE(Z_equal(nextprime(int_from_dec(c.x)), int_from_dec(c.next))) << c.x;
    EXPECT_TRUE(Z_equal(prime_before(int_from_dec(c.x)), int_from_dec(c.prev))) << c.x;
  }
}

// Every start below 3000 against a plain search: the small answers, and
// each residue class of the wheel entered from both sides.
TEST_F(NextPrime, EveryStartBelowThreeThousand) {
  auto prime = [](long n) {
    if (n < 2) return false;
    for (long p = 2; p * p <= n; p++)
      if (n % p == 0) return false;
    return true;
  };
  for (long x = -20; x < 3000; x++) {
    long up = x < 2 ? 2 : x, down = x;
    while (!prime(up)) up++;
    while (down >= 2 && !prime(down)) down--;
    if (down < 2) down = 0;
    ASSERT_EQ(int_to_word(nextprime(int_from_word(x))), up) << x;
    ASSERT_EQ(int_to_word(prime_before(int_from_word(x))), down) << x;
  }
}

GEN frac(long a, long b) {
  GEN z = alloc_typed(3, t_FRAC);
  compref(z, 1) = int_from_word(a);
  compref(z, 2) = int_from_word(b);
  return z;
}

// Non-integers are rounded up (next) or down (previous) first.
TEST_F(NextPrime, RoundsNonIntegers) {
  EXPECT_EQ(int_to_word(nextprime(int_from_word(-5))), 2);
  EXPECT_EQ(int_to_word(nextprime(frac(36, 5))), 11);        // 7.2
  EXPECT_EQ(int_to_word(nextprime(real_from_word(211, 3))), 211);
  EXPECT_EQ(int_to_word(prime_before(frac(29, 10))), 2);     // 2.9
  EXPECT_EQ(int_to_word(prime_before(int_from_word(1))), 0);
  EXPECT_EQ(int_to_word(prime_before(int_from_word(10))), 7);
  EXPECT_VESK_ERROR(nextprime(pol_x(0)), 33);
  EXPECT_VESK_ERROR(prime_before(pol_x(0)), 33);
}

// Hundreds of candidates of 100 digits: the walks collect as they go.
TEST_F(NextPrime, LongWalksCollectTheirGarbage) {
  primtest::with_small_stack(20000, [] {
    for (auto& c : walk_cases) {
      ulong av = avma;
      EXPECT_TRUE(Z_equal(nextprime(int_from_dec(c.x)), int_from_dec(c.next))) << c.x;
      EXPECT_TRUE(Z_equal(prime_before(int_from_dec(c.x)), int_from_dec(c.prev))) << c.x;
      avma = av;
    }
  });
}

TEST(Wheel210, TablesFollowFromTheResiduesPrimeTo210) {
  long pos = 0, sum = 0;
  for (long r = 1; r < 210; r += 2) {
    bool unit = r % 3 && r % 5 && r % 7;
    if (unit) EXPECT_EQ(wheel210_index[r / 2], pos++) << r;
    else EXPECT_EQ(wheel210_index[r / 2], WHEEL210_NONE) << r;
  }
  EXPECT_EQ(pos, 48);
  long r = 1;
  for (long i = 0; i < 48; i++) {
    sum += wheel210_gap[i];
    r += wheel210_gap[i];
    EXPECT_TRUE(r % 2 && r % 3 && r % 5 && r % 7) << r;
  }
  EXPECT_EQ(sum, 210);
}

}  // namespace
