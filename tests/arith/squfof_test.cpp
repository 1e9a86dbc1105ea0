// SQUFOF: factors of semiprimes below 2^59, nothing from 2^59 on.
#include <gtest/gtest.h>

#include "arith/arith.h"
#include "arith/primality.h"
#include "kernel/kernel.h"
#include "runtime/runtime.h"
#include "tests/arith/primality_helpers.h"

using namespace vesk;
using namespace primtest;

namespace {

struct Squfof : testsupport::StackTest {};

TEST_F(Squfof, FactorsBelowTwoTo59) {
  long found = 0, total = 0;
  for (const char* s : squfof_below) {
    GEN n = int_from_dec(s), r = squfof(n), q = nullptr;
    total++;
    if (!r) continue;
    found++;
    ASSERT_EQ(typ(r), t_INT) << s;
    EXPECT_TRUE(!Z_equal_sword(1, r) && !Z_equal(r, n) && Z_divides(n, r, &q)) << s;
  }
  EXPECT_GE(found, total - 3) << found << " of " << total;
}

TEST_F(Squfof, NothingFromTwoTo59On) {
  for (const char* s : squfof_above) EXPECT_EQ(squfof(int_from_dec(s)), nullptr) << s;
}

// n = p^2 q: a square root sharing a factor with b announces p^2 | n.
TEST_F(Squfof, SquareFactorsComeAsFragments) {
  const long ps[] = {1009, 3001, 10007, 65537}, qs[] = {10007, 1000003, 100000007};
  long fragments = 0;
  for (long p : ps)
    for (long q : qs) {
      if (p == q) continue;
      GEN n = Z_mul(Z_sqr(int_from_word(p)), int_from_word(q)), r = squfof(n), quo = nullptr;
      if (!r) continue;
      if (typ(r) == t_INT) {
        EXPECT_TRUE(!Z_equal_sword(1, r) && !Z_equal(r, n) && Z_divides(n, r, &quo)) << p << " " << q;
        continue;
      }
      fragments++;
      ASSERT_EQ(typ(r), t_VEC);
      ASSERT_EQ(lg(r), 4);
      EXPECT_TRUE(Z_equal_sword(2, comp(r, 2)) && comp(r, 3) == nullptr);
      EXPECT_TRUE(Z_divides(n, Z_sqr(comp(r, 1)), &quo)) << p << " " << q;
    }
  EXPECT_GT(fragments, 0);
}

// A discriminant that is a square has no cycle: an internal error, since
// the caller takes out squares and small factors first.
TEST_F(Squfof, SquareDiscriminants) {
  for (long n : {49L, 75L, 45L}) {  // n, 3n = 225, 5n = 225
    EXPECT_VESK_ERROR(squfof(int_from_word(n)), 14);
  }
}

// 1009^2 1000003 = 3 mod 4: the cycles of 3n and 4n, and the square factor.
TEST_F(Squfof, Traces) {
  scope_exit reset([] { debug_level = 0; });
  debug_level = 4;
  std::string out = testsupport::error_output([] {
    squfof(Z_mul(Z_sqr(int_from_word(1009)), int_from_word(1000003)));
  });
  EXPECT_EQ(out.rfind("SQUFOF: entering main loop with forms\n\t(1, ", 0), 0u) << out;
  EXPECT_NE(out.find("\tof discriminants\n\t3054252162729 and 4072336216972, respectively\n"), std::string::npos) << out;
  EXPECT_NE(out.find("SQUFOF: found factor 1009^2\n"), std::string::npos) << out;
}

}  // namespace
