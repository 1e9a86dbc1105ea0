// The Jacobi-sum proof: verdicts against sympy's, the reasons it gives on
// composites, e(t), and a brute-force sweep of the small numbers.
#include <gtest/gtest.h>

#include "arith/arith.h"
#include "arith/modular.h"
#include "arith/primality.h"
#include "kernel/kernel.h"
#include "runtime/runtime.h"
#include "tests/arith/primality_helpers.h"

using namespace vesk;
using namespace primtest;
using testsupport::text_of;

namespace {

struct Aprcl : testsupport::StackTest {};

TEST_F(Aprcl, VerdictsAgreeWithSympy) {
  for (const psp_case& c : psp_cases) {
    GEN n = int_from_dec(c.n);
    EXPECT_EQ(aprcl_proves_prime(n), c.prime) << c.n << " " << text_of(aprcl(n));
  }
}

}  // namespace

namespace {

// Every number of a few ranges, against the exact test of a word: the
// smallest t, the change to the next rows of t, and one-word numbers.
TEST_F(Aprcl, EveryNumberOfSmallRanges) {
  const struct { long lo, hi; } ranges[] = {
      {-20, 30000}, {245000, 246000}, {999000, 1001000}, {2147480000, 2147483646}};
  for (const auto& r : ranges)
    for (long n = r.lo; n <= r.hi; n++) {
      ulong av = avma;
      long want = n > 1 && word_isprime((ulong)n);
      ASSERT_EQ(aprcl_proves_prime(int_from_word(n)), want) << n << " " << text_of(aprcl(int_from_word(n)));
      avma = av;
    }
}

}  // namespace
