// The probable-prime test that guards the moduli of lifting and splitting.
#include <gtest/gtest.h>

#include "polfactor/polfactor_local.h"
#include "tests/polfactor/modp_support.h"

using namespace vesk;
using modp_test::wq;

// The composites include 561, a Carmichael number, and 2047, 3277 and 4033, strong pseudoprimes to
// base 2, so a Fermat test or a single strong test to base 2 would let them through.
TEST(ModpHelpers, ProbablePrimes) {
  struct {
    const char* n;
    bool prime;
  } cases[] = {
      {"2", true},           {"3", true},          {"37", true},          {"41", true},
      {"1", false},          {"0", false},         {"-7", false},         {"4", false},
      {"561", false},        {"2047", false},      {"3277", false},       {"4033", false},
      {"3215031751", false},  // strong pseudoprime to 2, 3, 5 and 7
      {"2^31 - 1", true},    {"4294967291", true}, {"4294967297", false}, // 641 * 6700417
      {"2^61 - 1", true},    {"2^64 - 59", true},  {"2^127 - 1", true},   {"2^128 + 1", false},
      {"(2^61 - 1)*(2^31 - 1)", false},           {"10^30 + 57", true},
  };
  for (auto& c : cases) {
    const ulong av = avma;
    GEN n = wq(c.n);
    // Taken after n is built, so that the comparison below sees only what Z_probable_prime itself
    // leaves on the stack.
    const ulong av2 = avma;
    EXPECT_EQ(Z_probable_prime(n), c.prime) << c.n;
    EXPECT_EQ(avma, av2) << c.n;  // the stack is given back
    avma = av;
  }
}
