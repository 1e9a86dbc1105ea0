// The proof that follows the probable-prime test, through each of its
// paths: below 10^13; N - 1 split far enough by trial division; a left-over
// part that is itself a probable prime, or the square of one; and APRCL
// when the left-over part is composite and too large.  Numbers and their
// primality from sympy, the splittings of N - 1 by hand.
#include <gtest/gtest.h>

#include "arith/arith.h"
#include "arith/primality.h"
#include "generic/generic.h"
#include "kernel/kernel.h"
#include "runtime/runtime.h"
#include "tests/support/support.h"

using namespace vesk;
using testsupport::int_from_dec;

namespace {

struct Proof : testsupport::StackTest {};

TEST_F(Proof, PathsWithoutAprcl) {
  const struct {
    const char* n;
    long proved;
  } cases[] = {
      {"9999999999971", 1},   // the largest prime below 10^13: no factoring
      {"10000000000037", 1},  // the first prime above it
      {"170141183460469231731687303715884105727", 1},  // 2^127 - 1: the table leaves 649657 * 77158673929, below sqrt(N)
      {"84179922671405858693140447097", 1},  // 136 (2^89 - 1) + 1: the prime 2^89 - 1 left over, proved in turn
      {"15520465603493", 1},   // 2^2 97 200003^2 + 1: the left-over part is a square
      {"147573952589676412927", 0},  // 2^67 - 1 = 193707721 * 761838257287, N - 1 = 2 3^2 7 23 67 89 683 20857 599479
  };
  for (const auto& c : cases) {
    GEN n = int_from_dec(c.n);
    EXPECT_EQ(Z_isprime_proof(n), c.proved) << c.n;
    EXPECT_EQ(Z_isprime_full(n), c.proved) << c.n;
  }
  const struct {
    long n, prime;
  } small[] = {{-7, 0}, {0, 0}, {1, 0}, {2, 1}, {3, 1}, {561, 0}, {2047, 0}, {2147483647, 1}};
  for (const auto& c : small) EXPECT_EQ(Z_isprime_full(int_from_word(c.n)), c.prime) << c.n;
}

// 80000392000457 - 1 = 2^3 1000003 10000019: both primes lie past the table
// and their product squared exceeds N, so only APRCL can decide.
TEST_F(Proof, AprclDecidesWhenNMinusOneResists) {
  GEN n = int_from_dec("80000392000457");
  if (error_of([&] { Z_isprime_proof(n); }) == e_ARCH) GTEST_SKIP() << "APRCL not built yet";
  EXPECT_EQ(Z_isprime_proof(n), 1);
  EXPECT_EQ(Z_isprime_full(n), 1);
  EXPECT_EQ(gtestequal(gisprime(n, 2), gen_1), 1);
}

TEST_F(Proof, Flags) {
  EXPECT_VESK_ERROR(gisprime(gen_2, 3), e_FLAG);
  EXPECT_VESK_ERROR(gisprime(gen_2, -1), e_FLAG);
  EXPECT_VESK_ERROR(gisprime(make_frac(gen_1, gen_2), 0), 33);
  // A negative number is not prime, not even through its certificate.
  EXPECT_EQ(gisprime(int_from_word(-97), 1), gen_0);
  EXPECT_EQ(typ(gisprime(int_from_word(97), 1)), t_MAT);
}

// Counts of random bases below 1 mean the probable-prime test, which 9 and
// 3215031751 (a strong pseudoprime to the bases 2, 3, 5, 7) fail.
TEST_F(Proof, PseudoprimeCounts) {
  const struct {
    const char* n;
    long count, expect;
  } cases[] = {{"9", -1, 0}, {"9", 0, 0}, {"3215031751", -5, 0}, {"3215031751", 20, 0}, {"2147483647", -1, 1},
               {"2147483647", 3, 1}};
  for (const auto& c : cases)
    EXPECT_EQ(int_to_word(ispseudoprime(int_from_dec(c.n), c.count)), c.expect) << c.n << " " << c.count;
}

}  // namespace
