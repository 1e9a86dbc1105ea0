// Collection: the result moved up to the mark, pointers corrected, and the
// faults it reports.
#include <gtest/gtest.h>

#include <malloc.h>

#include "generic/generic.h"
#include "runtime/runtime.h"
#include "tests/support/support.h"

using namespace vesk;

namespace {

long small(GEN x) { return int_to_word(x); }

}  // namespace

TEST(Gerepile, KeepsObjectAndCorrectsPointers) {
  ulong av = avma;
  // With both marks equal there is no garbage to drop, and a constant comes back as the same
  // pointer.
  EXPECT_EQ(gerepile(av, av, gen_1), gen_1);
  int_from_word(111);  // garbage
  int_from_word(222);
  GEN x = alloc_typed(3, t_VEC);  // the kept object, built after the garbage
  x[1] = (long)int_from_word(5);
  x[2] = (long)gen_2;  // a constant: left alone
  GEN y = gerepile_obj(av, x);
  // The stack grows downward, so a result moved up against the mark ends exactly at av.
  EXPECT_EQ((ulong)(y + lg(y)), av);
  EXPECT_EQ(small(comp(y, 1)), 5);
  EXPECT_EQ(comp(y, 2), gen_2);
  EXPECT_TRUE(on_stack(comp(y, 1)));
  // The result is not on the stack here, so nothing is kept and the whole region is released.
  EXPECT_EQ(gerepile_obj(av, gen_1), gen_1);
  EXPECT_EQ(avma, av);
}

TEST(Gerepile, LiveComponentInDiscardedZoneIsReported) {
  ulong av = avma;
  GEN live = int_from_word(42);  // will be in the discarded zone
  // The mark is taken after live is built, which puts live between lbot and av, the zone to be
  // dropped, while x below still points to it.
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
  // The word lies between x and lbot, inside the kept region, where a walk from object to object
  // expects a codeword.
  GEN raw = alloc_words(1);  // a buffer word with no codeword
  raw[0] = 0;
  GEN x = int_from_word(2);
  EXPECT_VESK_ERROR(gerepile(av, lbot, x), e_MISC);
  avma = av;
}

TEST(Gerepile, LeavesAndVariables) {
  ulong av = avma;
  int_from_word(1);
  // Six words are allocated but word 1 gives an effective length of 3, so the collected integer
  // must shrink to three words.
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
  // The addresses of the variables are passed so that b and c can be redirected to the moved
  // objects. The integer a was built before ltop and stays in place.
  GEN* vars[] = {&b, &c};
  gerepile_sp(ltop, lbot, vars, 2);
  EXPECT_EQ(small(a), 10);
  EXPECT_EQ(small(b), 20);
  EXPECT_EQ(small(c), 30);
  // b was built before c and so lies higher; its three words end at ltop.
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

// An interrupt served by the allocation of a restore, in every form of the
// collection, leaves no image of the kept objects on the heap.
namespace {
void raise_interrupt() {
  // The request is cleared before the error is raised, so that it is served once.
  pending_interrupts = 0;
  vesk_error(e_MISC, "interrupted for the test");
}
}  // namespace

TEST(Gerepile, InterruptDuringRestoreFreesTheImages) {
  // Puts the callback back and clears the request on every way out of the test, even when an
  // exception leaves it early.
  struct guard {
    void (*saved)() = interrupt_callback;
    ~guard() {
      interrupt_callback = saved;
      pending_interrupts = 0;
    }
  } g;
  ulong av0 = avma;
  auto big = [] { return const_typed(t_VEC, 200, int_from_word(12345)); };
  // Returns the change in malloc's bytes in use across an interrupted collection; 0 means that
  // whatever it allocated was freed.
  auto heap_change = [&](auto collect) {
    long before = (long)mallinfo2().uordblks;
    ulong av = avma;
    GEN x = big(), y = big(), z = big();
    // The interrupt is armed only once the three vectors exist, so it cannot fire while they are
    // being built.
    interrupt_callback = raise_interrupt;
    pending_interrupts = 1;
    long e = error_of([&] { collect(av, x, y, z); });
    interrupt_callback = g.saved;
    pending_interrupts = 0;
    avma = av0;
    // Proves that the interrupt really struck during the collection; without it an unchanged heap
    // would show nothing.
    EXPECT_EQ(e, e_MISC);
    return (long)mallinfo2().uordblks - before;
  };
  EXPECT_EQ(heap_change([](ulong av, GEN x, GEN, GEN) { (void)gerepile_copy(av, x); }), 0);
  EXPECT_EQ(heap_change([](ulong av, GEN x, GEN y, GEN z) {
              GEN* vars[] = {&x, &y, &z};
              gerepile_many(av, vars, 3);
            }),
            0);
  EXPECT_EQ(heap_change([](ulong av, GEN x, GEN y, GEN z) { gerepile_all(av, 3, &x, &y, &z); }), 0);
  EXPECT_EQ(heap_change([](ulong av, GEN x, GEN y, GEN z) {
              GEN objs[] = {x, y}, more[] = {z};
              gerepile_arr_sp(av, objs, 2, more, 1);
            }),
            0);
}
