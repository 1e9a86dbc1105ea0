// The random generator and random integers below a bound.
#include "tests/kernel/kernel_test.h"

using namespace vesk;
using namespace ktest;

// Pins the random generator to known values, then checks that integers drawn below a bound stay
// within it. The seed is global state, so each test saves it with getrand, sets its own and puts
// the old one back at the end. Fixed seeds make the draws, and so the outcomes, repeatable.
TEST_F(Kernel, GeneratorSteps) {
  long saved = getrand();
  setrand(1);
  EXPECT_EQ(getrand(), 1);
  EXPECT_EQ(rand_step(), 1000288896UL);
  EXPECT_EQ(setrand(-5), -5);
  EXPECT_EQ(getrand(), -5);
  EXPECT_EQ(rand_step(), 1441080546UL);
  // A limb is the bits 12..27 of two consecutive states.
  setrand(1);
  ulong s1 = rand_step(), s2 = rand_step();
  setrand(1);
  EXPECT_EQ(random_limb(), ((s1 >> 12) << 16) | ((s2 >> 12) & 0xFFFF));
  setrand(1);
  // Five bits are the top of a 31-bit state: 31 - 5 = 26, and 1000288896 >> 26 is 14.
  EXPECT_EQ(random_bits(5), 1000288896UL >> 26);
  setrand(saved);
}

TEST_F(Kernel, RandomIntegersBelowABound) {
  long saved = getrand();
  setrand(12345);
  for (int i = 0; i < 200; i++) EXPECT_EQ(sgn(Z_random(gen_1)), 0);
  bool seen[2] = {false, false};
  for (int i = 0; i < 200; i++) seen[int_to_word(Z_random(gen_2))] = true;
  EXPECT_TRUE(seen[0] && seen[1]);
  GEN two32 = Z_pow2(32);
  for (int i = 0; i < 200; i++) {
    GEN r = Z_random(two32);
    EXPECT_LT(Z_cmp(r, two32), 0);
    EXPECT_GE(sgn(r), 0);
  }
  // Bounds whose lower limbs decide the top limb's range.
  for (const char* t : {"0x100000000ffffffff", "0x1ffffffff00000000", "0xffffffff00000001",
                        "0x1000000000000000000000000"}) {
    GEN N = Z(t);
    for (int i = 0; i < 300; i++) {
      GEN r = Z_random(N);
      ASSERT_LT(Z_cmp(r, N), 0) << t;
      ASSERT_GE(sgn(r), 0);
      // Zero has no limb to inspect, so the top limb is read only for nonzero draws.
      if (sgn(r)) {
        ASSERT_NE(r[2], 0);
      }
    }
  }
  // The same seed repeats the same draws.
  setrand(777);
  GEN a = Z_random(Z("0x123456789abcdef123456789"));
  setrand(777);
  GEN b = Z_random(Z("0x123456789abcdef123456789"));
  EXPECT_TRUE(Z_equal(a, b));
  setrand(saved);
}

// A zero from Z_random is a separate two-word integer, so comparing its pointer with gen_0 does
// not detect it; test sgn instead.
TEST_F(Kernel, RandomZeroIsItsOwnBuffer) {
  long saved = getrand();
  setrand(3);
  GEN r = Z_random(gen_1);
  EXPECT_NE(r, gen_0);
  EXPECT_EQ(lgefint(r), 2);
  EXPECT_EQ(sgn(r), 0);
  setrand(saved);
}
