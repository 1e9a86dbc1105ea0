// Copies and sizes of object trees, and their relocatable images.
#include <gtest/gtest.h>

#include "generic/generic.h"
#include "runtime/runtime.h"
#include "tests/support/support.h"

using namespace vesk;

namespace {

// The limbs go after the two header words in the order given, so {7, 8} puts 7 in z[2] and 8 in
// z[3]. Sign and effective length share z[1], which here equals the allocated length.
GEN int_limbs(std::initializer_list<ulong> limbs, long s = 1) {
  GEN z = alloc_int(2 + limbs.size());
  z[1] = (long)(sign_field(s) | (2 + limbs.size()));
  long i = 2;
  for (ulong l : limbs) z[i++] = (long)l;
  return z;
}

long small(GEN x) { return int_to_word(x); }

}  // namespace

TEST(Copies, SizesAndZeros) {
  ulong av = avma;
  GEN v = make_vec2(int_from_word(1), int_from_word(2));
  EXPECT_EQ(sizebyte(gen_0), 8);
  // Nine words of four bytes: three for the vector and three for each one-limb integer.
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
  // A zero with no spare words is not copied: the pointer comparison shows that gdup gives back
  // the shared gen_0.
  GEN z2 = alloc_int(2);
  z2[1] = 2;
  EXPECT_EQ(gdup(z2), gen_0);
  GEN w = gdup_lg(make_vec3(gen_1, gen_2, gen_m1), 3);
  EXPECT_EQ(lg(w), 3);
  EXPECT_EQ(small(comp(w, 2)), 2);
  // Only index 2 is filled; the entries from 3 to 5 are never set, so a copy must stop at lgeflist
  // while keeping lg 6.
  GEN l = alloc_typed(6, t_LIST);
  set_lgeflist(l, 3);
  l[2] = (long)int_from_word(9);
  GEN lc = gdup(l);
  EXPECT_EQ(lg(lc), 6);
  EXPECT_EQ(lgeflist(lc), 3);
  EXPECT_EQ(small(comp(lc, 2)), 9);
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
  // The stack is released before the restore, so the image cannot depend on the original objects.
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
