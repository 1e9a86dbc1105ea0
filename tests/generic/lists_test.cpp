// Lists and the ownership of their entries: the entries of a list on the
// heap are clones, released when replaced, removed or killed; a list on the
// stack holds stack copies; nothing is left on the heap by a command that
// fails.
#include "tests/generic/build.h"

using namespace vesk;
using namespace vt;

namespace {

struct Lists : StackGuard {
  long blocks0 = 0;
  void SetUp() override {
    StackGuard::SetUp();
    blocks0 = heap_blocks();
  }
  void TearDown() override {
    EXPECT_EQ(heap_blocks(), blocks0) << "clones left on the heap";
    StackGuard::TearDown();
  }
};

TEST_F(Lists, CreatePutInsert) {
  GEN L = gtoheap(listcreate(3));  // a list held on the heap, as a variable's
  EXPECT_EQ(S(L), "List([])");
  GEN a = listput(L, Z(5), 0);
  EXPECT_TRUE(isclone(a));
  listput(L, Q(1, 2), 7);  // beyond the entries: appended
  listinsert(L, Str("s"), 1);
  EXPECT_EQ(S(L), "List([\"s\", 5, 1/2])");
  EXPECT_EQ(heap_blocks(), blocks0 + 1 + 3);
  listput(L, Z(9), 2);  // replaced: the old clone goes
  EXPECT_EQ(S(L), "List([\"s\", 9, 1/2])");
  EXPECT_EQ(heap_blocks(), blocks0 + 1 + 3);
  listkill(L);
  EXPECT_EQ(S(L), "List([])");
  EXPECT_EQ(lg(L), 5);  // the capacity stays
  listinsert(L, Z(1), 1);
  listinsert(L, Z(2), 1);
  listinsert(L, Z(3), 2);
  EXPECT_EQ(S(L), "List([2, 3, 1])");
  listkill(L);
  bloc_kill(L);
  GEN M = listcreate(1);  // on the stack: its entries are stack copies
  listinsert(M, Z(4), 1);  // an empty list of capacity 1
  EXPECT_EQ(S(M), "List([4])");
  EXPECT_FALSE(isclone(comp(M, 2)));
  listkill(M);
}

TEST_F(Lists, Refusals) {
  GEN L = listcreate(1);
  listput(L, Z(1), 0);
  GEN E = listcreate(0);
  struct Case {
    std::function<void()> f;
    long err;
  } cases[] = {
      {[] { listcreate(-1); }, e_MISC},
      {[] { listcreate(1L << 24); }, e_LGOVF},
      {[&] { listput(E, Z(1), 0); }, e_MISC},  // no more room, size 0
      {[&] { listput(L, Z(2), 0); }, e_MISC},  // full: nothing cloned
      {[&] { listput(L, Z(2), -1); }, e_MISC},
      {[&] { listput(Vec({}), Z(2), 0); }, e_TYPE},
      {[&] { listinsert(L, Z(2), 1); }, e_MISC},
      {[&] { listinsert(L, Z(2), 3); }, e_MISC},
      {[&] { listinsert(L, Z(2), 0); }, e_MISC},
      {[&] { listinsert(Z(1), Z(2), 1); }, e_TYPE},
      {[&] { listkill(Vec({})); }, e_TYPE},
      {[&] { listsort(Vec({}), 0); }, e_TYPE},
      {[&] { gtolist(Mat({{1}})); }, e_TYPE},
      {[&] { gtolist(Z(1)); }, e_TYPE},
      {[&] { listconcat(L, Vec({})); }, e_TYPE},
  };
  for (const Case& t : cases) {
    long before = heap_blocks();
    EXPECT_EQ(error_of(t.f), t.err);
    EXPECT_EQ(heap_blocks(), before);
  }
  EXPECT_EQ(S(L), "List([1])");
  listkill(L);
}

TEST_F(Lists, Conversions) {
  EXPECT_EQ(lg(gtolist(nullptr)), 2);
  GEN v = Vec({Z(1), Vec({Z(2), Z(3)})});
  GEN L = gtolist(v);
  EXPECT_EQ(S(L), "List([1, [2, 3]])");
  EXPECT_FALSE(isclone(comp(L, 2)) || isclone(comp(L, 3)));  // on the stack
  EXPECT_EQ(lg(L), 4);
  GEN M = gtolist(L);
  EXPECT_NE(comp(M, 2), comp(L, 2));  // copies of their own
  GEN F = gtolist(Col({Z(4)}));
  GEN C = listconcat(L, F);
  EXPECT_EQ(S(C), "List([1, [2, 3], 4])");
  EXPECT_EQ(lg(C), 5);
  listkill(L);
  listkill(M);
  listkill(C);
  listkill(F);
  GEN D = listconcat(listcreate(0), listcreate(3));
  EXPECT_EQ(lg(D), 2);
}

TEST_F(Lists, Sort) {
  GEN L = gtolist(Vec({Z(3), Z(1), Z(3)}));
  listsort(L, 1);
  EXPECT_EQ(S(L), "List([1, 3])");
  listkill(L);
  L = gtolist(Vec({Z(3), Z(1), Z(3)}));
  EXPECT_EQ(listsort(L, 0), L);
  EXPECT_EQ(S(L), "List([1, 3, 3])");
  listkill(L);
  // stable: 1.0 and 1 are equal in the order and keep their places
  L = gtolist(Vec({R(1.0), Z(0), Z(1), Vec({Z(1)}), Z(-2)}));
  listsort(L, 0);
  EXPECT_EQ(S(L), "List([-2, 0, 1.0000000000000000000, 1, [1]])");
  listsort(L, 1);  // the first of the run 1.0, 1 stays
  EXPECT_EQ(S(L), "List([-2, 0, 1.0000000000000000000, [1]])");
  listkill(L);
  // entries without an order: the error leaves the list as it was
  L = gtolist(Vec({Z(2), X(), Z(1)}));
  EXPECT_EQ(error_of([&] { listsort(L, 0); }), e_TYPE);
  EXPECT_EQ(S(L), "List([2, x, 1])");
  listkill(L);
  GEN E = listcreate(2);
  EXPECT_EQ(listsort(E, 1), E);
}

// A list held by a variable is a clone whose entries are clones of their
// own: overwriting the variable releases it deeply, with nested entries.
TEST_F(Lists, HeldByAVariable) {
  GEN L = gtoheap(listcreate(2));
  listput(L, listcreate(2), 0);
  listput(comp(L, 2), Z(7), 0);  // into the inner list, in place
  listput(L, Z(8), 0);
  EXPECT_EQ(S(L), "List([List([7]), 8])");
  EXPECT_EQ(heap_blocks(), blocks0 + 4);
  bloc_kill_deep(L);
}

TEST_F(Lists, NothingLeaksOverManyCalls) {
  GEN v = Vec({Z(5), Q(1, 3), P({1, 2})});
  GEN w = Vec({Z(1)});
  ulong av = avma;
  for (long i = 0; i < 100000; i++) {
    GEN L = gtoheap(listcreate(4));
    listput(L, Z(i), 0);
    listput(L, v, 0);
    listput(L, w, 1);  // replaced
    listinsert(L, Z(-i), 1);
    error_of([&] { listinsert(L, v, 9); });
    listput(L, Z(i), 0);
    error_of([&] { listput(L, v, 0); });  // full
    listsort(L, 1);
    bloc_kill_deep(L);
    GEN M = gtolist(v);
    GEN C = listconcat(M, M);
    listkill(M);
    listkill(C);
    avma = av;
  }
}

}  // namespace
