// The primality tests: the exact test of a word against a sieve, the
// probable-prime test and the strong tests to fixed and random bases
// against sympy's verdicts (primality_cases.inc).
#include <gtest/gtest.h>

#include <vector>

#include "arith/arith.h"
#include "arith/primality.h"
#include "kernel/kernel.h"
#include "runtime/runtime.h"
#include "tests/arith/primality_helpers.h"

using namespace vesk;
using namespace primtest;

namespace {

struct Primality : testsupport::StackTest {};

// Every n below the bound against a sieve: the small cases, the 26 listed
// base-2 pseudoprimes, the switch to the Lucas test at 1016801.
TEST_F(Primality, WordTestAgreesWithSieveBelowTwoMillion) {
  const ulong N = 2100000;
  std::vector<char> composite(N, 0);
  composite[0] = composite[1] = 1;
  for (ulong p = 2; p * p < N; p++)
    if (!composite[p])
      for (ulong q = p * p; q < N; q += p) composite[q] = 1;
  ulong wrong = 0, first = 0;
  for (ulong n = 0; n < N; n++)
    if (word_isprime(n) != !composite[n] && !wrong++) first = n;
  EXPECT_EQ(wrong, 0UL) << "first disagreement at " << first;
}

bool trial_prime(ulong n) {
  if (n < 2) return false;
  for (ulong p = 2; (uint64_t)p * p <= n; p++)
    if (n % p == 0) return false;
  return true;
}

// The top of the word, where n + 1 and the products of the Lucas ladder
// overflow one word.
TEST_F(Primality, WordTestAtTheTopOfTheWord) {
  EXPECT_EQ(word_isprime(4294967291UL), 1);
  EXPECT_EQ(word_isprime(4294967295UL), 0);
  for (ulong n = 4294967295UL - 2000; n != 0; n++)
    ASSERT_EQ(word_isprime(n), (long)trial_prime(n)) << n;
  for (ulong n = (1UL << 31) - 1000; n < (1UL << 31) + 1000; n++)
    ASSERT_EQ(word_isprime(n), (long)trial_prime(n)) << n;
}

TEST_F(Primality, WordTestEdgeCases) {
  const struct { ulong n; long r; } cases[] = {
      {0, 0}, {1, 0}, {2, 1}, {101, 1}, {102, 0}, {10403, 0}, {103 * 103, 0},
      {2047, 0}, {42799, 0}, {983401, 0}, {1016801, 0}};
  for (auto& c : cases) EXPECT_EQ(word_isprime(c.n), c.r) << c.n;
}

TEST_F(Primality, ProbablePrimeAgreesWithSympy) {
  for (auto& c : psp_cases) EXPECT_EQ(psp_test(int_from_dec(c.n)), c.prime) << c.n;
}

TEST_F(Primality, ProbablePrimeOfSmallAndNegativeNumbers) {
  const struct { long n, r; } cases[] = {{-7, 0}, {-2, 0}, {0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 0}};
  for (auto& c : cases) EXPECT_EQ(psp_test(int_from_word(c.n)), c.r) << c.n;
  GEN half = alloc_typed(3, t_FRAC);
  compref(half, 1) = gen_1;
  compref(half, 2) = gen_2;
  EXPECT_VESK_ERROR(psp_test(half), 33);
}

// The fixed base sets by the size of n, the first k primes otherwise.
TEST_F(Primality, StrongTestsToFixedBases) {
  for (auto& c : psp_cases) {
    GEN n = int_from_dec(c.n);
    bool word = lgefint(n) == 3;
    int want17 = word && (ulong)n[2] < 1373653 ? c.mr23 : c.mr3173;
    int want16 = word && (ulong)n[2] < 3215031751UL ? c.mr2357 : c.mr16;
    EXPECT_EQ(miller_rabin_k(n, 17), want17) << c.n;
    EXPECT_EQ(miller_rabin_k(n, 16), want16) << c.n;
    // primes pass whatever the bases; 2 and 3 and the first 11 primes
    if (c.prime) {
      for (long k : {0L, 1L, 2L, 11L, 12L, 40L}) EXPECT_EQ(miller_rabin_k(n, k), 1) << c.n;
    }
  }
  EXPECT_EQ(miller_rabin_k(int_from_word(3), 17), 1);  // 3 divides the base 3
  EXPECT_EQ(miller_rabin_k(int_from_word(2), 17), 0);  // even
  EXPECT_EQ(miller_rabin_k(int_from_word(2047), 1), 1);  // base 2 alone is fooled
  EXPECT_EQ(miller_rabin_k(int_from_word(2047), 2), 0);
  // 3215031751 passes 2, 3, 5 and 7; the set for larger words catches it
  EXPECT_EQ(miller_rabin_k(int_from_dec("3215031751"), 4), 1);
  EXPECT_EQ(miller_rabin_k(int_from_dec("3215031751"), 16), 0);
}

// The bases come from the generator, one step per base as random() takes.
TEST_F(Primality, RandomBasesAdvanceTheGeneratorAsRandomDoes) {
  const char* primes[] = {"1000000007", "170141183460469231731687303715884105727"};
  for (const char* p : primes)
    for (long k : {1L, 5L, 20L}) {
      setrand(12345);
      for (long i = 0; i < k; i++) rand_step();
      long want = getrand();
      setrand(12345);
      EXPECT_EQ(miller_rabin_test(int_from_dec(p), k), 1);
      EXPECT_EQ(getrand(), want) << p << " " << k;
    }
  for (auto& c : psp_cases)
    if (!c.prime) {
      EXPECT_EQ(miller_rabin_test(int_from_dec(c.n), 10), 0) << c.n;
    }
  const struct { long n, k, r; } small[] = {
      {0, 3, 0}, {1, 3, 0}, {2, 3, 1}, {3, 3, 1}, {4, 3, 0}, {-7, 3, 0}, {-7, 0, 0},
      {-2, 1, 0}, {-3, 1, 0}, {9, 0, 1}};
  for (auto& c : small) EXPECT_EQ(miller_rabin_test(int_from_word(c.n), c.k), c.r) << c.n;
}

// Two different roots of -1 under two bases prove n composite: for n =
// 5 13 = 65 (no base-2 test alone) 8^2 = -1 and 18^2 = -1, 8 != -18.
TEST_F(Primality, TwoSquareRootsOfMinusOne) {
  Fl_mr_record S;
  Fl_mr_init(&S, 65);
  EXPECT_EQ(Fl_mr_witness(&S, 8), 0);   // 8^1 = 8, 8^2 = 64 = -1
  EXPECT_EQ(Fl_mr_witness(&S, 57), 0);  // the negative of the root
  EXPECT_EQ(Fl_mr_witness(&S, 18), 1);  // 18^2 = 324 = -1, another root
  GEN n = int_from_dec("340282366920938463463374607431768211457");  // 2^128 + 1 = p q
  GEN r1 = Z_pow2(64);  // (2^64)^2 = -1
  mr_record M;
  mr_init(&M, n);
  EXPECT_EQ(mr_witness(&M, r1), 0);
  EXPECT_EQ(mr_witness(&M, Z_sub(n, r1)), 0);
  // the root that is 2^64 modulo p and -2^64 modulo q, for n = p q
  GEN p = int_from_dec("59649589127497217"), q = int_from_dec("5704689200685129054721");
  GEN qinv = nullptr;
  invmod(Z_mod(q, p), p, &qinv);
  GEN pinv = nullptr;
  invmod(Z_mod(p, q), q, &pinv);
  GEN a = Z_mod(Z_sub(Z_mul(Z_mul(r1, q), qinv), Z_mul(Z_mul(r1, p), pinv)), n);
  EXPECT_EQ(sgn(Z_mod(Z_add(Z_sqr(a), gen_1), n)), 0);
  EXPECT_EQ(mr_witness(&M, a), 1);
}

// A 1000-bit prime needs about 1000 ladder steps of 200 words each: on a
// stack of 20000 words the tests finish only by collecting their loops.
TEST_F(Primality, LongLoopsCollectTheirGarbage) {
  primtest::with_small_stack(20000, [] {
    GEN p = Z_sub_sword(Z_pow2(1279), 1);  // a Mersenne prime
    EXPECT_EQ(psp_test(p), 1);
    EXPECT_EQ(miller_rabin_k(p, 17), 1);
    EXPECT_EQ(miller_rabin_test(p, 3), 1);
    EXPECT_EQ(psp_test(Z_sub_sword(Z_pow2(1277), 1)), 0);  // composite
  });
}

// The traces of the random bases (debug 5) and the warning that a second
// root of -1 shows a factor (debug 1): for 2^128 + 1 = p q the root that is
// 2^64 modulo p and -2^64 modulo q gives gcd(root + 2^64, n) = q.
TEST_F(Primality, Traces) {
  scope_exit reset([] { debug_level = 0; });
  debug_level = 5;
  std::string out = testsupport::error_output([] { miller_rabin_test(int_from_dec("1000000007"), 3); });
  long lines = 0;
  for (size_t k = 0; (k = out.find("Miller-Rabin: testing base ", k)) != std::string::npos; k++) lines++;
  EXPECT_EQ(lines, 3) << out;
  debug_level = 1;
  out = testsupport::error_output([] {
    GEN n = int_from_dec("340282366920938463463374607431768211457");
    GEN p = int_from_dec("59649589127497217"), q = int_from_dec("5704689200685129054721");
    GEN r1 = Z_pow2(64), qinv = nullptr, pinv = nullptr;
    invmod(Z_mod(q, p), p, &qinv);
    invmod(Z_mod(p, q), q, &pinv);
    GEN a = Z_mod(Z_sub(Z_mul(Z_mul(r1, q), qinv), Z_mul(Z_mul(r1, p), pinv)), n);
    mr_record M;
    mr_init(&M, n);
    mr_witness(&M, r1);
    mr_witness(&M, a);
  });
  EXPECT_NE(out.find("found factor\n\t5704689200685129054721\ncurrently lost to the factoring machinery"),
            std::string::npos)
      << out;
}

}  // namespace
