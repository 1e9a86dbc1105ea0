// Pollard-Brent rho: what it returns is a nontrivial factor of n, or a
// fragment whose factors multiply back to n.
#include <gtest/gtest.h>

#include "arith/arith.h"
#include "arith/primality.h"
#include "kernel/kernel.h"
#include "runtime/runtime.h"
#include "tests/arith/primality_helpers.h"

using namespace vesk;
using namespace primtest;

namespace {

struct Cracker : testsupport::StackTest {};

bool proper_divisor(GEN d, GEN n) {
  GEN q = nullptr;
  return typ(d) == t_INT && sgn(d) > 0 && !Z_equal_sword(1, d) && !Z_equal(d, n) &&
         Z_divides(n, d, &q);
}

// A factor or a fragment of triples (factor, exponent, class) splitting n.
::testing::AssertionResult splits(GEN r, GEN n) {
  if (!r) return ::testing::AssertionFailure() << "nothing found";
  if (typ(r) == t_INT)
    return proper_divisor(r, n) ? ::testing::AssertionSuccess()
                                : ::testing::AssertionFailure() << "not a proper divisor";
  if (typ(r) != t_VEC || (lg(r) - 1) % 3)
    return ::testing::AssertionFailure() << "not a fragment";
  GEN prod = gen_1;
  for (long i = 1; i < lg(r); i += 3) {
    GEN f = comp(r, i), e = comp(r, i + 1), c = comp(r, i + 2);
    if (!proper_divisor(f, n)) return ::testing::AssertionFailure() << "bad factor";
    if (c && c != gen_0 && c != gen_1) return ::testing::AssertionFailure() << "bad class";
    if (c == gen_0 && psp_test(f)) return ::testing::AssertionFailure() << "prime called composite";
    for (long k = int_to_word(e); k > 0; k--) prod = Z_mul(prod, f);
  }
  return Z_equal(prod, n) ? ::testing::AssertionSuccess()
                          : ::testing::AssertionFailure() << "factors do not multiply to n";
}

TEST_F(Cracker, RhoSplitsWhatItReturns) {
  long found = 0, total = 0;
  for (const char* s : rho_cases) {
    GEN n = int_from_dec(s);
    GEN r = pollard_brent_rho(n);
    total++;
    if (r) {
      found++;
      EXPECT_TRUE(splits(r, n)) << s;
    }
  }
  // every case has a factor well within the budget
  EXPECT_EQ(found, total);
}

// A factor near 10^6 next to one near 10^30 is found and passes the strong
// tests, so it comes back alone.
TEST_F(Cracker, RhoReturnsTheSmallPrime) {
  for (long i = 0; i < 6; i++) {
    GEN n = int_from_dec(rho_cases[i]), r = pollard_brent_rho(n);
    ASSERT_TRUE(r && typ(r) == t_INT) << rho_cases[i];
    EXPECT_TRUE(proper_divisor(r, n));
    EXPECT_EQ(lgefint(r), 3) << rho_cases[i];
  }
}

// Balanced factors of 60 bits are beyond the budget: nothing comes back.
TEST_F(Cracker, RhoGivesUpBeyondItsBudget) {
  for (const char* s : rho_beyond) EXPECT_EQ(pollard_brent_rho(int_from_dec(s)), nullptr) << s;
}

// For these the first starts end with the gcd n itself; the restarts with
// the next constants split them.
TEST_F(Cracker, RhoRestartsAfterMeetingN) {
  for (long n : {121L, 143L, 8507L, 46609L, 81217L}) {
    GEN N = int_from_word(n);
    EXPECT_TRUE(splits(pollard_brent_rho(N), N)) << n;
  }
}

// The 10^6 by 10^30 cases take hundreds of rounds of 32 iterations: on a
// small stack rho must collect its loop to get there.
TEST_F(Cracker, RhoCollectsItsGarbage) {
  primtest::with_small_stack(20000, [] {
    for (long i = 0; i < 6; i++) {
      GEN n = int_from_dec(rho_cases[i]);
      EXPECT_TRUE(splits(pollard_brent_rho(n), n)) << rho_cases[i];
    }
    EXPECT_EQ(pollard_brent_rho(int_from_dec(rho_beyond[0])), nullptr);
  });
}

// The first lines of the trace name the size, the iteration and the budget:
// a 124-bit n starts with entry (124 + 0) mod 8 = 4 of 1, -1, 3, 5, -5, ...
// and ((124 - 73) >> 1) ((124 - 70) >> 3) ((124 - 56) >> 4) + 124 - 46 =
// 25 6 4 + 78 = 678 rounds.
TEST_F(Cracker, RhoTraces) {
  scope_exit reset([] { debug_level = 0; });
  debug_level = 4;
  GEN n = int_from_dec(rho_cases[0]);
  ASSERT_EQ(Z_expo(n) + 1, 124);
  std::string out = testsupport::error_output([&] { pollard_brent_rho(n); });
  EXPECT_EQ(out.rfind("Rho: searching small factor of 124-bit integer\n"
                      "Rho: using X^2-5 for up to 678 rounds of 32 iterations\n", 0), 0u)
      << out;
}

}  // namespace
