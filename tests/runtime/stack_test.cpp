// Replacing the object stack and switching to an auxiliary one.
#include <gtest/gtest.h>

#include "generic/generic.h"
#include "runtime/runtime.h"
#include "tests/support/support.h"

using namespace vesk;

// Resizes the object stack and switches to an auxiliary one, checking the shared bounds and level,
// and ends by restoring them so that later tests find them unchanged.
TEST(Stack, ReallocRoundsAndDoubles) {
  ulong size = top - bot;
  EXPECT_EQ(stack_realloc(1000), 1024UL);
  EXPECT_EQ(top - bot, 1024UL);
  EXPECT_EQ(stack_realloc(1027), 1024UL);
  EXPECT_EQ(stack_realloc(0), 2048UL);
  EXPECT_EQ(avma, top);
  EXPECT_EQ(stack_mark, 0);
  stack_realloc(size);
}

TEST(Stack, AuxiliaryStackSwitch) {
  ulong b = bot, t = top, a = avma;
  aux_stack* rec = stack_switch(nullptr, 100);
  stack_switch(rec, 100);
  EXPECT_EQ(stack_mark, -1);
  EXPECT_EQ(top - bot, 400UL);
  GEN x = int_from_word(5);
  // Three 4-byte words come off the top, codeword, sign with length, and one limb: 12 bytes.
  EXPECT_EQ((ulong)x, top - 12);
  stack_switch(rec, 0);
  EXPECT_EQ(bot, b);
  EXPECT_EQ(top, t);
  EXPECT_EQ(avma, a);
  vesk_free(rec);
}
