// Clones on the heap: the accounting and the list of blocks.
#include <gtest/gtest.h>

#include "generic/generic.h"
#include "runtime/runtime.h"
#include "tests/support/support.h"

using namespace vesk;

namespace {

long small(GEN x) { return int_to_word(x); }

}  // namespace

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
