// Pi against mpmath's expansion, the cache and its lifetime, the multiples
// of pi.
#include <gtest/gtest.h>

#include <string>

#include "kernel/kernel.h"
#include "runtime/runtime.h"
#include "tests/support/support.h"
#include "transcendental/transcendental.h"

using namespace vesk;

namespace {

#include "tests/transcendental/pi_words.inc"

// The words of pi rounded to nearest at 32 (p - 2) bits: the bits of pi
// after them are never a tie, so the next bit decides.
std::string expected_pi(long p) {
  long n = p - 2;
  unsigned long w[320];
  for (long i = 0; i < n; i++) w[i] = pi_words[i];
  if (pi_words[n] & 0x80000000UL)
    for (long i = n - 1; i >= 0 && ++w[i] == 0; i--) {
    }
  std::string s;
  char buf[16];
  for (long i = 0; i < n; i++) {
    snprintf(buf, sizeof buf, "%08lx", w[i]);
    s += buf;
  }
  return s;
}

std::string mantissa(GEN x) {
  std::string s;
  char buf[16];
  for (long i = 2; i < lg(x); i++) {
    snprintf(buf, sizeof buf, "%08lx", (ulong)x[i]);
    s += buf;
  }
  return s;
}

long heap_blocks() {
  ulong av = avma;
  long n = int_to_word(comp(getheap(), 1));
  avma = av;
  return n;
}

class PiTest : public testsupport::StackTest {};

TEST_F(PiTest, EveryPrecisionAgainstMpmath) {
  for (long p = 3; p <= 300; p++) {
    ulong av = avma;
    GEN x = Pi(p);
    ASSERT_EQ(typ(x), t_REAL);
    ASSERT_EQ(lg(x), p);
    EXPECT_EQ(sgn(x), 1);
    EXPECT_EQ(expo(x), 1);
    EXPECT_EQ(mantissa(x), expected_pi(p)) << p << " words";
    avma = av;
  }
  // from the longest cache down again
  for (long p : {299L, 150L, 4L, 3L}) {
    ulong av = avma;
    EXPECT_EQ(mantissa(Pi(p)), expected_pi(p)) << p << " words";
    avma = av;
  }
}

// A fresh cache: the one filled by an earlier test is released first.
void empty_pi_cache() {
  if (pi_cache) bloc_kill(pi_cache);
  pi_cache = nullptr;
}

TEST_F(PiTest, CacheGrowsOnlyAndReleasesWhatItReplaces) {
  empty_pi_cache();
  long blocks = heap_blocks();
  EXPECT_EQ(mantissa(Pi(10)), expected_pi(10));
  ASSERT_TRUE(pi_cache);
  EXPECT_EQ(lg(pi_cache), 10);
  EXPECT_TRUE(isclone(pi_cache));
  GEN c10 = pi_cache;
  EXPECT_EQ(heap_blocks(), blocks + 1);
  // a shorter request copies from the cache
  EXPECT_EQ(mantissa(Pi(3)), expected_pi(3));
  EXPECT_EQ(pi_cache, c10);
  // a longer one replaces it and releases the old block
  EXPECT_EQ(mantissa(Pi(12)), expected_pi(12));
  EXPECT_EQ(lg(pi_cache), 12);
  EXPECT_EQ(heap_blocks(), blocks + 1);
  GEN c12 = pi_cache;
  EXPECT_EQ(mantissa(Pi(3)), expected_pi(3));
  EXPECT_EQ(pi_cache, c12);
  // filling to a length it already has changes nothing
  pi_cache_fill(11);
  EXPECT_EQ(pi_cache, c12);
}

TEST_F(PiTest, StackIsLeftAsFound) {
  empty_pi_cache();
  ulong av = avma;
  pi_cache_fill(40);
  EXPECT_EQ(avma, av);
  GEN x = Pi(20);
  EXPECT_EQ((ulong)(x + 20), av);
}

TEST_F(PiTest, MultiplesOfPi) {
  GEN x = Pi_mul2n(5, 6);
  EXPECT_EQ(expo(x), 6);
  EXPECT_EQ(mantissa(x), expected_pi(6));
  GEN y = Pi_mul2n(-3, 4);
  EXPECT_EQ(expo(y), -2);
  EXPECT_EQ(mantissa(y), expected_pi(4));
  EXPECT_VESK_ERROR(Pi_mul2n(1L << 29, 4), e_EXPOVF);
  GEN z = C_unit_helper(-1, 5);  // i pi / 2
  ASSERT_EQ(typ(z), t_COMPLEX);
  EXPECT_EQ(comp(z, 1), gen_0);
  EXPECT_EQ(expo(comp(z, 2)), 0);
  EXPECT_EQ(lg(comp(z, 2)), 5);
  GEN w = C_helper2(7);  // 2 pi i
  ASSERT_EQ(typ(w), t_COMPLEX);
  EXPECT_EQ(comp(w, 1), gen_0);
  EXPECT_EQ(expo(comp(w, 2)), 2);
  EXPECT_EQ(mantissa(comp(w, 2)), expected_pi(7));
}

// Shut-down releases the cached constants with the clone heap and the next
// start begins with an empty cache.  The stack is replaced: nothing from
// before survives this test.
TEST(PiRestart, SecondStartLeavesNothingBehind) {
  Pi(30);
  ASSERT_TRUE(pi_cache);
  vesk_close(INIT_ALL);
  EXPECT_EQ(heap_newest, nullptr);
  vesk_init(16000000, 100000);
  EXPECT_EQ(pi_cache, nullptr);
  EXPECT_EQ(heap_newest, nullptr);
  ulong av = avma;
  EXPECT_EQ(mantissa(Pi(8)), expected_pi(8));
  EXPECT_EQ(lg(pi_cache), 8);
  avma = av;
}

}  // namespace
