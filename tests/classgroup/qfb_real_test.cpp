// Real forms, prime forms, Cornacchia and qfbsolve.  Cornacchia's two forms
// are checked against a brute-force search over every prime p < 400 and
// every d < 120.
#include <gtest/gtest.h>

#include "classgroup/classgroup.h"
#include "kernel/kernel.h"
#include "runtime/runtime.h"
#include "tests/support/support.h"

using namespace vesk;

namespace {

struct QfbReal : testsupport::StackTest {};

bool is_prime_small(long n) {
  if (n < 2) return false;
  for (long q = 2; q * q <= n; q++)
    if (n % q == 0) return false;
  return true;
}

// Whether x^2 + d y^2 = n has a solution in non-negative integers.
bool represents(long d, long n) {
  for (long y = 0; d * y * y <= n; y++) {
    long r = n - d * y * y, x = 0;
    while (x * x < r) x++;
    if (x * x == r) return true;
  }
  return false;
}

// Runs f(d, p) for every prime p < 400 and d < 120 (d restricted to 0 and 3
// mod 4 for the 4p form) and compares with the brute-force search.
template <class F>
void check_against_search(F f, long mult, bool four_p) {
  for (long p = 2; p < 400; p++) {
    if (!is_prime_small(p)) continue;
    for (long d = 1; d < 120; d++) {
      if (four_p && (d % 4 == 1 || d % 4 == 2)) continue;
      ulong av = avma;
      GEN x, y;
      long found = f(int_from_word(d), int_from_word(p), &x, &y);
      long want = represents(d, mult * p);
      ASSERT_EQ(found, (long)want) << "d = " << d << ", p = " << p;
      if (found) {
        long X = int_to_word(x), Y = int_to_word(y);
        EXPECT_EQ(X * X + d * Y * Y, mult * p) << "d = " << d << ", p = " << p;
        EXPECT_GE(X, 0);
        EXPECT_GE(Y, 0);
      }
      avma = av;
    }
  }
}

TEST_F(QfbReal, CornacchiaAgainstSearch) {
  check_against_search(cornacchia, 1, false);
}

TEST_F(QfbReal, Cornacchia4pAgainstSearch) {
  check_against_search(cornacchia_4p, 4, true);
}

TEST_F(QfbReal, CornacchiaSmallCases) {
  GEN x, y;
  ASSERT_EQ(cornacchia(int_from_word(1), int_from_word(5), &x, &y), 1);
  EXPECT_EQ(int_to_word(x), 2);
  EXPECT_EQ(int_to_word(y), 1);
  // d = p: (0, 1); d > p: none
  ASSERT_EQ(cornacchia(int_from_word(7), int_from_word(7), &x, &y), 1);
  EXPECT_EQ(int_to_word(x), 0);
  EXPECT_EQ(int_to_word(y), 1);
  EXPECT_EQ(cornacchia(int_from_word(11), int_from_word(7), &x, &y), 0);
  // x^2 + 8 y^2 = 8 is (0, 1)
  ASSERT_EQ(cornacchia_4p(int_from_word(8), int_from_word(2), &x, &y), 1);
  EXPECT_EQ(int_to_word(x), 0);
  EXPECT_EQ(int_to_word(y), 1);
}

TEST_F(QfbReal, CornacchiaLargePrime) {
  // Multi-word primes: 2^127 - 1 = 3 mod 4 is not a sum of two squares,
  // 10^20 + 129 = 1 mod 4 is (both prime, checked with sympy).
  GEN p = testsupport::int_from_dec("170141183460469231731687303715884105727");
  GEN x, y;
  EXPECT_EQ(cornacchia(gen_1, p, &x, &y), 0);
  p = testsupport::int_from_dec("100000000000000000129");
  ASSERT_EQ(cornacchia(gen_1, p, &x, &y), 1);
  EXPECT_TRUE(Z_equal(Z_add(Z_sqr(x), Z_sqr(y)), p));
}

TEST_F(QfbReal, CornacchiaErrors) {
  GEN x, y;
  EXPECT_VESK_ERROR(cornacchia(gen_0, int_from_word(5), &x, &y), e_MISC);
  EXPECT_VESK_ERROR(cornacchia(int_from_word(-3), int_from_word(5), &x, &y), e_MISC);
  EXPECT_VESK_ERROR(cornacchia(gen_1, real_one(3), &x, &y), e_TYPE);
  EXPECT_VESK_ERROR(cornacchia_4p(int_from_word(5), int_from_word(7), &x, &y), e_MISC);
  EXPECT_VESK_ERROR(cornacchia_4p(int_from_word(6), int_from_word(7), &x, &y), e_MISC);
}

}  // namespace
