// Products of ranges of words and the factorial, against Python's integers:
// both sides of the switch from the running product to the paired product
// tree, odd and even counts, words next to 2^32, and 20000! within the
// default stack.
#include <gtest/gtest.h>

#include <string>

#include "arith/arith.h"
#include "kernel/kernel.h"
#include "runtime/runtime.h"
#include "tests/support/support.h"

using namespace vesk;
using testsupport::int_from_dec;
using testsupport::int_to_dec;

namespace {

struct Factorial : testsupport::StackTest {};

// Decimal length and residue modulo the prime 2^89 - 1, both from Python.
struct range_case {
  ulong a, b;
  size_t digits;
  const char* residue;
};

TEST_F(Factorial, RangeProducts) {
  const range_case cases[] = {
      {1u, 60u, 82, "548387093532662032002692260"},    // 60 factors: one word at a time
      {2u, 61u, 84, "27231644787116529887873866"},     // 60 factors
      {3u, 62u, 86, "225210968757922289074527735"},    // 60 factors
      {3u, 63u, 87, "570950599609921187804880863"},    // 61 factors: paired, odd count
      {100000u, 100061u, 311, "450506337204206233133902179"},  // 62 factors: paired, even
      {4294967236u, 4294967295u, 578, "180085596374662988205487476"},
      {4294967235u, 4294967295u, 588, "73078295103488094402924841"},
      {4294967225u, 4294967295u, 684, "371423573838638290778035981"},
  };
  GEN M = int_from_dec("618970019642690137449562111");
  for (const range_case& c : cases) {
    ulong av = avma;
    GEN r = int_range_product(c.a, c.b);
    EXPECT_EQ(testsupport::text_of(r).size(), c.digits) << c.a << ".." << c.b;
    EXPECT_EQ(int_to_dec(Z_mod(r, M)), c.residue) << c.a << ".." << c.b;
    avma = av;
  }
  const struct {
    ulong a, b;
    const char* value;
  } small[] = {{5u, 4u, "1"}, {0u, 7u, "0"}, {0u, 100u, "0"}, {7u, 7u, "7"}, {4294967295u, 4294967295u, "4294967295"}};
  for (const auto& c : small) EXPECT_EQ(int_to_dec(int_range_product(c.a, c.b)), c.value) << c.a << ".." << c.b;
}

TEST_F(Factorial, Factorials) {
  EXPECT_EQ(int_to_dec(factorial_int(0)), "1");
  EXPECT_EQ(int_to_dec(factorial_int(1)), "1");
  EXPECT_EQ(int_to_dec(factorial_int(2)), "2");
  EXPECT_EQ(int_to_dec(factorial_int(20)), "2432902008176640000");
  EXPECT_EQ(error_of([] { factorial_int(-1); }), e_MISC);
  // The running product of every factor kept each partial product and
  // overflowed the stack near 5000!; the tree collects as it climbs.
  ulong av = avma;
  GEN f = factorial_int(20000);
  EXPECT_EQ(testsupport::text_of(f).size(), 77338u);
  EXPECT_EQ(int_to_dec(Z_mod(f, int_from_dec("618970019642690137449562111"))),
            "149112311773214618700126620");
  avma = av;
}

}  // namespace
