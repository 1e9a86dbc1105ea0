// The object stack, copies, clones, images and collection.
#include <gtest/gtest.h>

#include "generic/generic.h"
#include "runtime/runtime.h"
#include "tests/support/support.h"

using namespace vesk;

namespace {

GEN int_limbs(std::initializer_list<ulong> limbs, long s = 1) {
  GEN z = alloc_int(2 + limbs.size());
  z[1] = (long)(sign_field(s) | (2 + limbs.size()));
  long i = 2;
  for (ulong l : limbs) z[i++] = (long)l;
  return z;
}

long small(GEN x) { return int_to_word(x); }

}  // namespace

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

TEST(Copies, SizesAndZeros) {
  ulong av = avma;
  GEN v = make_vec2(int_from_word(1), int_from_word(2));
  EXPECT_EQ(sizebyte(gen_0), 8);
  EXPECT_EQ(sizebyte(v), 36);
  // an integer of lg 5 holding 1 counts its lgefint, while a deep copy keeps
  // all its words
  GEN one = alloc_int(5);
  one[1] = (long)(sign_field(1) | 3);
  one[2] = 1;
  EXPECT_EQ(gsize_words(one), 3);
  GEN c = gdup(one);
  EXPECT_EQ(lg(c), 5);
  EXPECT_EQ(small(c), 1);
  GEN z2 = alloc_int(2);
  z2[1] = 2;
  EXPECT_EQ(gdup(z2), gen_0);
  GEN w = gdup_lg(make_vec3(gen_1, gen_2, gen_m1), 3);
  EXPECT_EQ(lg(w), 3);
  EXPECT_EQ(small(comp(w, 2)), 2);
  GEN l = alloc_typed(6, t_LIST);
  set_lgeflist(l, 3);
  l[2] = (long)int_from_word(9);
  GEN lc = gdup(l);
  EXPECT_EQ(lg(lc), 6);
  EXPECT_EQ(lgeflist(lc), 3);
  EXPECT_EQ(small(comp(lc, 2)), 9);
  avma = av;
}

TEST(Clones, HeapAccountingAndList) {
  ulong av = avma;
  GEN h0 = getheap();
  long blocks = small(comp(h0, 1)), words = small(comp(h0, 2));
  GEN c = gtoheap(make_vec3(int_from_word(1), int_from_word(2), int_from_word(3)));
  GEN h1 = getheap();
  EXPECT_EQ(small(comp(h1, 1)), blocks + 1);
  EXPECT_EQ(small(comp(h1, 2)), words + 17);
  EXPECT_TRUE(isclone(c));
  EXPECT_FALSE(isclone(comp(c, 1)));
  EXPECT_FALSE(on_stack(comp(c, 1)));

  GEN a = gtoheap(gen_1), b = gtoheap(gen_2);
  long nb = bloc_number(b);
  bloc_kill(a);  // a middle block: the list is linked around it
  EXPECT_EQ(small(comp(getheap(), 1)), blocks + 2);
  bloc_kill(b);  // the newest block gives its number back
  EXPECT_EQ(next_bloc_number, nb);
  GEN d = gtoheap(gen_m1);
  EXPECT_EQ(bloc_number(d), nb);
  bloc_incref(d);
  bloc_kill(d);
  EXPECT_EQ(bloc_refcount(d), 1);
  bloc_kill(d);
  bloc_kill_deep(c);
  EXPECT_EQ(small(comp(getheap(), 1)), blocks);
  avma = av;
}

TEST(Images, RoundTripKeepsSharedZero) {
  ulong av = avma;
  GEN z2 = alloc_int(2);
  z2[1] = 2;
  GEN z5 = alloc_int(5);  // a zero with spare words is stored
  z5[1] = 2;
  GEN x = make_vec4(gen_0, z2, z5, make_col2(int_limbs({7, 8}, -1), gen_1));
  image_t* im = image_make(x, 0);
  avma = av;
  GEN y = image_restore(im);
  EXPECT_EQ(typ(y), t_VEC);
  EXPECT_EQ(comp(y, 1), gen_0);
  EXPECT_EQ(comp(y, 2), gen_0);
  EXPECT_NE(comp(y, 3), gen_0);
  EXPECT_EQ(lgefint(comp(y, 3)), 2);
  GEN col = comp(y, 4);
  EXPECT_EQ(typ(col), t_COL);
  EXPECT_EQ(sgn(comp(col, 1)), -1);
  EXPECT_EQ((ulong)comp(col, 1)[3], 8UL);
  EXPECT_EQ(small(comp(col, 2)), 1);
  EXPECT_EQ(image_restore(image_make(gen_0, 1)), gen_0);
  avma = av;
}

TEST(Gerepile, KeepsObjectAndCorrectsPointers) {
  ulong av = avma;
  EXPECT_EQ(gerepile(av, av, gen_1), gen_1);
  int_from_word(111);  // garbage
  int_from_word(222);
  GEN x = alloc_typed(3, t_VEC);  // the kept object, built after the garbage
  x[1] = (long)int_from_word(5);
  x[2] = (long)gen_2;  // a constant: left alone
  GEN y = gerepile_obj(av, x);
  EXPECT_EQ((ulong)(y + lg(y)), av);
  EXPECT_EQ(small(comp(y, 1)), 5);
  EXPECT_EQ(comp(y, 2), gen_2);
  EXPECT_TRUE(on_stack(comp(y, 1)));
  EXPECT_EQ(gerepile_obj(av, gen_1), gen_1);
  EXPECT_EQ(avma, av);
}

TEST(Gerepile, LiveComponentInDiscardedZoneIsReported) {
  ulong av = avma;
  GEN live = int_from_word(42);  // will be in the discarded zone
  ulong lbot = avma;
  GEN x = make_vec1(live);
  EXPECT_VESK_ERROR(gerepile(av, lbot, x), e_MISC);
  avma = av;
  EXPECT_VESK_ERROR(gerepile(lbot, av, x), e_MISC);  // lbot > ltop
  avma = av;
}

TEST(Gerepile, RawWordInTheRegionIsReported) {
  ulong av = avma;
  int_from_word(1);  // garbage
  ulong lbot = avma;
  GEN raw = alloc_words(1);  // a buffer word with no codeword
  raw[0] = 0;
  GEN x = int_from_word(2);
  EXPECT_VESK_ERROR(gerepile(av, lbot, x), e_MISC);
  avma = av;
}

TEST(Gerepile, LeavesAndVariables) {
  ulong av = avma;
  int_from_word(1);
  GEN spare = alloc_int(6);
  spare[1] = (long)(sign_field(-1) | 3);
  spare[2] = 77;
  GEN k = gerepile_int(av, spare);
  EXPECT_EQ(lg(k), 3);
  EXPECT_EQ((ulong)(k + 3), av);
  EXPECT_EQ(small(k), -77);
  avma = av;

  GEN a = int_from_word(10);
  ulong ltop = avma;
  int_from_word(99);  // garbage between
  ulong lbot = avma;
  GEN b = int_from_word(20), c = int_from_word(30);
  GEN* vars[] = {&b, &c};
  gerepile_sp(ltop, lbot, vars, 2);
  EXPECT_EQ(small(a), 10);
  EXPECT_EQ(small(b), 20);
  EXPECT_EQ(small(c), 30);
  EXPECT_EQ((ulong)(b + 3), ltop);
  avma = av;

  GEN p = int_from_word(1), q = make_vec2(int_from_word(2), int_from_word(3));
  int_from_word(4);
  GEN* both[] = {&p, &q};
  gerepile_many(av, both, 2);
  EXPECT_EQ(small(p), 1);
  EXPECT_EQ(small(comp(q, 2)), 3);
  GEN r = gerepile_copy(av, q);
  EXPECT_EQ(small(comp(r, 1)), 2);
  avma = av;
}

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
  EXPECT_EQ((ulong)x, top - 12);
  stack_switch(rec, 0);
  EXPECT_EQ(bot, b);
  EXPECT_EQ(top, t);
  EXPECT_EQ(avma, a);
  vesk_free(rec);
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
