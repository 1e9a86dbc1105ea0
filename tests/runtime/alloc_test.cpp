// Allocation at the limit of the stack, the interrupt served there, and the
// growing arrays and linked stacks.
#include <gtest/gtest.h>

#include "generic/generic.h"
#include "runtime/runtime.h"
#include "tests/support/support.h"

using namespace vesk;

TEST(Allocation, ExactlyAtTheLimit) {
  ulong av = avma;
  ulong words = (avma - bot) >> 2;
  alloc_words(words);
  EXPECT_EQ(avma, bot);
  ulong before = avma;
  EXPECT_VESK_ERROR(alloc_words(1), e_STACK);
  EXPECT_EQ(avma, before);  // the error comes before avma moves
  avma = av;
}

TEST(Allocation, InterruptServedAtTheNextAllocation) {
  ulong av = avma;
  pending_interrupts = 4;
  EXPECT_VESK_ERROR(alloc_words(1), e_MISC);
  EXPECT_EQ(pending_interrupts, 0);
  EXPECT_EQ(avma, av);  // the interrupt is served before avma moves
  alloc_words(1);       // and only once
  avma = av;
}

TEST(Utilities, GrowArrayAndList) {
  growarray g;
  growarray_init(&g);
  for (long i = 0; i < 3; i++) growarray_push(&g, (void*)i);
  EXPECT_EQ(g.capacity, 4);
  growarray_push(&g, (void*)3);
  EXPECT_EQ(g.capacity, 8);
  EXPECT_EQ(g.count, 4);
  growarray_free(&g);
  list_node* head = nullptr;
  list_push(&head, 1);
  list_push(&head, 2);
  EXPECT_EQ(list_pop(&head), 2);
  EXPECT_EQ(list_pop(&head), 1);
  EXPECT_EQ(list_pop(&head), 0);
}
