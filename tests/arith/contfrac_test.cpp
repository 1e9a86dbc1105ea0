// Rational reconstruction of residues and vectors of residues: a failure in
// any component is null and leaves the stack as it found it, even after the
// components before it succeeded.
#include <gtest/gtest.h>

#include "arith/arith.h"
#include "generic/generic.h"
#include "interpreter/interpreter.h"
#include "runtime/runtime.h"
#include "tests/support/support.h"

using namespace vesk;
using testsupport::text_of;

namespace {

struct Reconstruction : testsupport::StackTest {};

struct lift_case {
  const char* x;
  long A, B;
  const char* expected;  // null: no reconstruction
};

TEST_F(Reconstruction, ResiduesAndComponents) {
  const lift_case cases[] = {
      {"Mod(7, 19)", 2, 3, "2/3"},                     // 3 * 7 = 21 = 2 mod 19
      {"Mod(1, 10)", 1, 1, "1"},
      {"Mod(3, 10)", 1, 1, nullptr},
      {"[Mod(7, 19), Mod(6, 19)]", 2, 3, "[2/3, -1/3]"},
      {"[Mod(7, 19), Mod(3, 19)]", 2, 3, nullptr},     // 3 = a/b needs b = 6 or |a| = 3
      {"Mod(6, 19)*x + Mod(7, 19)", 2, 3, "-1/3*x + 2/3"},
      {"[Mod(7, 19), Mod(0, 19)]~", 2, 3, "[2/3, 0]~"},
  };
  for (const auto& c : cases) {
    ulong av = avma;
    GEN x = eval_filtered(c.x);
    GEN A = int_from_word(c.A), B = int_from_word(c.B);
    ulong before = avma;
    GEN r = bestappr0(x, A, B);
    if (!c.expected) {
      EXPECT_EQ(r, nullptr) << c.x;
      EXPECT_EQ(avma, before) << c.x;
    } else {
      ASSERT_NE(r, nullptr) << c.x;
      EXPECT_EQ(text_of(r), c.expected) << c.x;
    }
    avma = av;
  }
}

}  // namespace
