// Renaming variables and their printing order.
#include <string>

#include <gtest/gtest.h>

#include "generic/generic.h"
#include "interpreter/interpreter.h"
#include "runtime/changevar.h"
#include "runtime/runtime.h"
#include "tests/support/support.h"

using namespace vesk;

namespace {

GEN wq(const char* text) { return eval_filtered(text); }
using testsupport::text_of;

}  // namespace

TEST(Changevar, RenamesThroughAVector) {
  ulong av = avma;
  GEN p = wq("x^2 + 3*y");  // x is variable 0, y variable 1
  // x becomes the main variable again: 3*x + y^2
  EXPECT_EQ(text_of(changevar(p, wq("[y, x]"))), "3*x + y^2");
  GEN m = make_polmod(wq("x"), wq("x^2 + y"));
  EXPECT_EQ(text_of(changevar(m, wq("[y, x]"))), "Mod(y, x + y^2)");
  EXPECT_EQ(changevar(gen_2, wq("[y, x]")), gen_2);  // leaves as they are
  EXPECT_VESK_ERROR(changevar(p, gen_1), e_TYPE);
  // in natural order the vector of variables changes nothing
  EXPECT_EQ(changevar(p, var_named_pols), p);
  avma = av;
}

TEST(Reorder, SwapsPrintingPositions) {
  ulong av = avma;
  wq("y");
  long x = 0, y = var_of_name("y");
  ASSERT_EQ(y, 1);
  reorder(wq("[y, x]"));
  EXPECT_EQ(var_order[x], 1);
  EXPECT_EQ(var_order[y], 0);
  EXPECT_FALSE(vars_natural_order);
  EXPECT_EQ(comp(var_named_pols, 1), pol_x(y));
  EXPECT_VESK_ERROR(reorder(wq("[x, x]")), e_MISC);
  reorder(wq("[x, y]"));
  EXPECT_TRUE(vars_natural_order);
  EXPECT_EQ(comp(var_named_pols, 1), pol_x(x));
  EXPECT_EQ(reorder(nullptr), var_named_pols);
  avma = av;
}
