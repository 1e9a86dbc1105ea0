// The subgroup walk through its callback: walks inside walks, a callback
// that stops the walk or raises an error, and the excluded elements of the
// list builder.
#include <gtest/gtest.h>

#include "classgroup/classgroup.h"
#include "generic/generic.h"
#include "interpreter/interpreter.h"
#include "linalg/linalg.h"
#include "tests/support/support.h"

using namespace vesk;
using testsupport::StackTest;

namespace {

GEN wq(const char* s) { return eval_filtered(s); }

struct counter {
  long calls = 0, stop_after = -1, inner = 0;
  GEN inner_group = nullptr;
};

bool count_visit(void* data, GEN) {
  counter* c = (counter*)data;
  c->calls++;
  return c->stop_after >= 0 && c->calls >= c->stop_after;
}

// Each visit runs a whole walk of its own over another group.
bool nested_visit(void* data, GEN) {
  counter* c = (counter*)data;
  c->calls++;
  counter in;
  subgroup_walk_cyc(c->inner_group, nullptr, count_visit, &in);
  c->inner += in.calls;
  return false;
}

bool failing_visit(void* data, GEN) {
  counter* c = (counter*)data;
  if (++c->calls == 2) vesk_error(e_MISC, "stop here");
  return false;
}

TEST_F(StackTest, WalksInsideWalks) {
  // Z/4 x Z/2 has 8 subgroups, Z/6 x Z/2 has 10 (the 2-part Z/2 x Z/2
  // has 5, the 3-part Z/3 has 2).
  counter c;
  c.inner_group = wq("[6, 2]");
  subgroup_walk_cyc(wq("[4, 2]"), nullptr, nested_visit, &c);
  EXPECT_EQ(c.calls, 8);
  EXPECT_EQ(c.inner, 80);
  // A list built inside the callback of a walk is the list built alone.
  GEN alone = subgrouplist_cyc(wq("[6, 2]"), nullptr);
  EXPECT_EQ(lg(alone) - 1, 10);
}

TEST_F(StackTest, CallbackStopsOrFails) {
  for (long stop : {1L, 3L, 7L}) {
    counter c;
    c.stop_after = stop;
    subgroup_walk_cyc(wq("[12, 6, 2]"), nullptr, count_visit, &c);
    EXPECT_EQ(c.calls, stop);
  }
  // An error in the callback unwinds the walk; the next walk is whole and
  // the stack is where it was.
  const ulong av = avma;
  counter f;
  EXPECT_VESK_ERROR(subgroup_walk_cyc(wq("[4, 2]"), nullptr, failing_visit, &f), e_MISC);
  avma = av;
  GEN G = wq("[4, 2]");
  const ulong av2 = avma;
  counter c;
  subgroup_walk_cyc(G, nullptr, count_visit, &c);
  EXPECT_EQ(c.calls, 8);
  EXPECT_EQ(avma, av2);  // the walk gives its stack back
}

TEST_F(StackTest, ExcludedElements) {
  // Subgroups of Z/4 x Z/2 without (2, 0): the trivial one, <(0, 1)> and
  // <(2, 1)>; without (0, 1) as well: two of them.
  struct {
    const char* excluded;
    long count;
  } cases[] = {{"[[2, 0]~]", 3}, {"[[2, 0]~, [0, 1]~]", 2}, {"[]", 8}, {"[[0, 0]~]", 0}};
  GEN cyc = wq("[4, 2]");
  for (const auto& c : cases) {
    GEN X = wq(c.excluded);
    GEN L = subgrouplist_flag(cyc, nullptr, X);
    EXPECT_EQ(lg(L) - 1, c.count) << c.excluded;
    for (long i = 1; i < lg(L); i++)
      for (long j = 1; j < lg(X); j++) EXPECT_EQ(hnf_invimage(comp(L, i), comp(X, j)), nullptr) << c.excluded;
  }
  // With a bound as well: index at most 4 leaves <(0, 1)> and <(2, 1)>.
  EXPECT_EQ(lg(subgrouplist_flag(cyc, wq("4"), wq("[[2, 0]~]"))) - 1, 2);
}

}  // namespace
