// The square root of a real, the store into a preallocated real, and the
// dispatcher of the transcendental functions.
#include <gtest/gtest.h>

#include "generic/generic.h"
#include "kernel/kernel.h"
#include "runtime/runtime.h"
#include "tests/support/support.h"
#include "transcendental/transcendental.h"

using namespace vesk;

namespace {

class Core : public testsupport::StackTest {};

GEN real_words(long s, long e, std::initializer_list<ulong> w) {
  GEN x = alloc_real_inline((ulong)w.size() + 2);
  x[1] = (long)(sign_field(s) | expo_field(e));
  long i = 2;
  for (ulong v : w) x[i++] = (long)v;
  return x;
}

TEST_F(Core, SquareRootOfReals) {
  GEN r = sqrtr(real_from_word(-4, 4));
  ASSERT_EQ(typ(r), t_COMPLEX);
  EXPECT_EQ(comp(r, 1), gen_0);
  EXPECT_EQ(R_cmp(comp(r, 2), real_from_word(2, 4)), 0);
  GEN z = sqrtr(real_zero_expo(-101));
  EXPECT_EQ(typ(z), t_REAL);
  EXPECT_EQ(sgn(z), 0);
  EXPECT_EQ(expo(z), -51);
  EXPECT_EQ(expo(sqrtr(real_zero_expo(100))), 50);
  GEN s = sqrtr(real_from_word(9, 5));
  EXPECT_EQ(R_cmp(s, real_from_word(3, 5)), 0);
  EXPECT_EQ(lg(s), 5);
  EXPECT_VESK_ERROR(sqrtr(gen_2), e_TYPE);
}

TEST_F(Core, StoreRoundsCutsAndShortens) {
  // longer source: rounded by the first dropped word
  GEN y = alloc_real_inline(4);
  obj_shrink_to(real_words(1, 3, {0x80000000UL, 5, 0x80000000UL}), y);
  EXPECT_EQ((ulong)y[3], 6UL);
  obj_shrink_to(real_words(-1, 3, {0x80000000UL, 5, 0x7fffffffUL}), y);
  EXPECT_EQ((ulong)y[3], 5UL);
  EXPECT_EQ(sgn(y), -1);
  // a carry through the whole mantissa raises the exponent
  obj_shrink_to(real_words(1, 7, {0xffffffffUL, 0xffffffffUL, 0x80000000UL}), y);
  EXPECT_EQ((ulong)y[2], 0x80000000UL);
  EXPECT_EQ((ulong)y[3], 0UL);
  EXPECT_EQ(expo(y), 8);
  EXPECT_EQ(lg(y), 4);
  // a shorter source: y is cut and its tail becomes one filler object
  GEN big = alloc_real_inline(7);
  GEN x = real_words(1, -4, {0x90000000UL, 7});
  obj_shrink_to(x, big);
  EXPECT_EQ(lg(big), 4);
  EXPECT_EQ((ulong)big[3], 7UL);
  EXPECT_EQ(expo(big), -4);
  EXPECT_EQ(typ(big + 4), t_VECSMALL);
  EXPECT_EQ(lg(big + 4), 3);
  // zero: word 1 only
  GEN w = alloc_real_inline(3);
  w[2] = 12345;
  obj_shrink_to(real_zero_expo(-70), w);
  EXPECT_EQ(sgn(w), 0);
  EXPECT_EQ(expo(w), -70);
}

// A real function that records what it was given.
long seen_type, seen_lg, seen_prec;
GEN spy(GEN x, long p) {
  seen_type = typ(x);
  seen_lg = typ(x) == t_REAL ? lg(x) : -1;
  seen_prec = p;
  return typ(x) == t_REAL ? R_mul_sword(2, x) : x;
}

TEST_F(Core, DispatchOfExactNumbersAndVectors) {
  GEN m3 = int_from_word(-3);
  ulong av = avma;
  GEN r = transc(spy, m3, 5);
  EXPECT_EQ(seen_type, t_REAL);
  EXPECT_EQ(seen_lg, 5);
  EXPECT_EQ(R_cmp(r, real_from_word(-6, 5)), 0);
  EXPECT_EQ((ulong)(r + lg(r)), av);  // kept at the entry mark
  // fractions: word and multi-limb denominators
  GEN f = transc(spy, make_frac(int_from_word(1), int_from_word(3)), 4);
  EXPECT_EQ(R_cmp(f, R_div_sword(real_from_word(2, 4), 3)), 0);
  GEN big = Z_pow2(40);
  GEN g = transc(spy, make_frac(int_from_word(-5), big), 4);
  EXPECT_EQ(R_cmp(g, real_pow2(-40, 4)), -1);
  EXPECT_EQ(sgn(g), -1);
  GEN expect = R_div(real_from_word(-10, 4), real_from_int(big, 4));
  EXPECT_EQ(R_cmp(g, expect), 0);
  GEN h = transc(spy, make_frac(int_from_word(7), int_from_uword(0x80000001UL)), 4);
  EXPECT_EQ(R_cmp(h, R_div(real_from_word(14, 4), real_from_uword(0x80000001UL, 4))), 0);
  // vectors and matrices are mapped, entries handed to f as they are
  GEN v = transc(spy, make_col2(gen_1, gen_2), 4);
  ASSERT_EQ(typ(v), t_COL);
  EXPECT_EQ(comp(v, 2), gen_2);
  EXPECT_EQ(seen_type, t_INT);
  EXPECT_EQ(seen_prec, 4);
  // quadratic numbers by their value: 1 + sqrt 2
  GEN P = alloc_typed(5, t_POL);
  P[1] = (long)(sign_field(1) | varn_field(0));
  P[2] = (long)int_from_word(-2);
  P[3] = (long)gen_0;
  P[4] = (long)gen_1;
  GEN q = alloc_typed(4, t_QUAD);
  q[1] = (long)P;
  q[2] = (long)gen_1;
  q[3] = (long)gen_1;
  GEN qv = transc(spy, q, 5);
  EXPECT_EQ(seen_type, t_REAL);
  GEN expect_q = R_mul_sword(2, R_add_sword(1, R_sqrt_abs(real_from_word(2, 5))));
  EXPECT_EQ(R_cmp(qv, expect_q), 0);
  EXPECT_VESK_ERROR(transc(spy, gen_1, 1), e_MISC);
  EXPECT_VESK_ERROR(transc(spy, alloc_typed(1, t_LIST), 4), e_TYPE);
}

// Polynomials and rational functions reach f as series of the default
// number of terms, in the denominator's variable.
TEST_F(Core, DispatchOfPolynomialsAsSeries) {
  GEN p = alloc_typed(4, t_POL);  // 1 + x
  p[1] = (long)(sign_field(1) | varn_field(0));
  p[2] = (long)gen_1;
  p[3] = (long)gen_1;
  GEN s = transc(spy, p, 4);
  EXPECT_EQ(seen_type, t_SER);
  ASSERT_EQ(typ(s), t_SER);
  EXPECT_EQ(lg(s), series_prec + 2);
  EXPECT_TRUE(gtestone(comp(s, 3)));
  EXPECT_TRUE(gtestexact0(comp(s, 4)));
  GEN d = alloc_typed(4, t_POL);  // 1 - x
  d[1] = (long)(sign_field(1) | varn_field(0));
  d[2] = (long)gen_1;
  d[3] = (long)gen_m1;
  GEN r = transc(spy, make_rfrac(int_from_word(3), d), 4);
  ASSERT_EQ(typ(r), t_SER);
  EXPECT_EQ(valp(r), 0);
  EXPECT_EQ(lg(r), series_prec + 2);
  for (long i = 2; i < lg(r); i++) EXPECT_TRUE(gtestequal(comp(r, i), int_from_word(3))) << i;
}

}  // namespace
