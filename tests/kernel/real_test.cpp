// Reals: the exact cases of each routine, worked out by hand.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <random>
#include <string>

#include "kernel/kernel.h"
#include "runtime/runtime.h"
#include "tests/kernel/kernel_test.h"
#include "tests/support/support.h"

using namespace vesk;
using ktest::Z;

namespace {

constexpr ulong TOP = 0x80000000UL, ONES = 0xFFFFFFFFUL;

// A real of sign s and exponent e with the given mantissa words.
GEN R(long s, long e, std::initializer_list<ulong> w) {
  GEN x = alloc_real_inline(w.size() + 2);
  x[1] = (long)(sign_field(s) | expo_field(e));
  long i = 2;
  for (ulong v : w) x[i++] = (long)v;
  return x;
}
GEN zero(long e) { return real_zero_expo(e); }

std::string show(const long* x) {
  char b[48];
  snprintf(b, sizeof b, "{typ %ld lg %ld sign %ld expo %ld:", typ(x), lg(x), sgn(x), typ(x) == t_REAL ? expo(x) : 0);
  std::string r = b;
  for (long i = 2; i < lg(x); i++) {
    snprintf(b, sizeof b, " %08lx", (ulong)x[i]);
    r += b;
  }
  return r + "}";
}

::testing::AssertionResult is_real(const long* x, long s, long e, std::initializer_list<ulong> w) {
  bool ok = typ(x) == t_REAL && lg(x) == (long)w.size() + 2 && sgn(x) == s && expo(x) == e;
  long i = 2;
  for (ulong v : w)
    if (ok && (ulong)x[i++] != v) ok = false;
  if (ok) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << show(x);
}
#define EXPECT_REAL(x, s, e, ...) EXPECT_TRUE(is_real((x), (s), (e), __VA_ARGS__))

// A real zero: length 2, sign 0, the exponent given.
::testing::AssertionResult is_zero(const long* x, long e) {
  if (typ(x) == t_REAL && lg(x) == 2 && sgn(x) == 0 && expo(x) == e) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << show(x);
}
#define EXPECT_RZERO(x, e) EXPECT_TRUE(is_zero((x), (e)))

class Real : public ::testing::Test {
 protected:
  ulong av_ = 0;
  void SetUp() override { av_ = avma; }
  void TearDown() override {
    EXPECT_LE(avma, av_);
    avma = av_;
  }
};

// ---------------------------------------------------------------------------

TEST_F(Real, SetRoundsOnTheFirstDroppedBit) {
  GEN z = alloc_real_inline(3);
  R_set(R(1, 5, {0x80000001, TOP}), z);
  EXPECT_REAL(z, 1, 5, {0x80000002});
  R_set(R(-1, 5, {0x80000001, 0x7FFFFFFF}), z);
  EXPECT_REAL(z, -1, 5, {0x80000001});
  R_set(R(1, 7, {ONES, TOP}), z);  // the carry leaves the top
  EXPECT_REAL(z, 1, 8, {TOP});
  GEN y = alloc_real_inline(5);
  R_set(R(1, -3, {0xC0000000}), y);  // a longer target is zero-filled
  EXPECT_REAL(y, 1, -3, {0xC0000000, 0, 0});
  R_set(zero(-77), y);  // a zero keeps the target's length
  EXPECT_EQ(lg(y), 5);
  EXPECT_EQ(sgn(y), 0);
  EXPECT_EQ(expo(y), -77);
}

TEST_F(Real, SetFromIntegers) {
  GEN z = alloc_real_inline(3);
  R_set_Z(Z("0xffffffffffffffff"), z);  // rounds up to 2^64
  EXPECT_REAL(z, 1, 64, {TOP});
  R_set_Z(Z("-0x3"), z);
  EXPECT_REAL(z, -1, 1, {0xC0000000});
  R_set_Z(gen_0, z);
  EXPECT_EQ(sgn(z), 0);
  EXPECT_EQ(expo(z), -32);
}

TEST_F(Real, Ordering) {
  struct {
    GEN x, y;
    long cmp, abscmp;
  } cases[] = {
      {R(1, 0, {TOP}), R(1, 0, {TOP}), 0, 0},
      {R(1, 0, {TOP}), R(-1, 0, {TOP}), 1, 0},
      {R(-1, 3, {TOP}), R(-1, 2, {ONES}), -1, 1},
      {R(1, 0, {TOP, 0, 0}), R(1, 0, {TOP}), 0, 0},  // zero tails are equal
      {R(1, 0, {TOP, 0, 1}), R(1, 0, {TOP}), 1, 1},  // a nonzero tail is larger
      {R(-1, 0, {TOP}), R(-1, 0, {TOP, 1}), 1, -1},
      {zero(10), R(-1, -50, {TOP}), 1, -1},
      {zero(10), zero(-10), 0, 0},
      {R(1, -50, {TOP}), zero(10), 1, 1},
  };
  for (auto& c : cases) {
    EXPECT_EQ(R_cmp(c.x, c.y), c.cmp) << show(c.x) << show(c.y);
    EXPECT_EQ(R_cmp(c.y, c.x), -c.cmp) << show(c.x) << show(c.y);
    EXPECT_EQ(R_abs_cmp(c.x, c.y), c.abscmp) << show(c.x) << show(c.y);
  }
}

// ---------------------------------------------------------------------------
// Sums.

TEST_F(Real, SumThatCancelsMeasuresThePrecision) {
  GEN x = R(1, 12, {0x9E3779B9, 0x7F4A7C15, 0xF39CC060});
  EXPECT_RZERO(R_add_sign(x, 1, x, -1), 12 - 96);
  EXPECT_RZERO(R_sub(x, x), 12 - 96);
  // equal over the common length: the longer operand's tail is not read
  EXPECT_RZERO(R_sub(R(1, 0, {TOP, 5}), R(1, 0, {TOP, 5, 7})), -64);
}

TEST_F(Real, SumsAtTheEdgeOfThePrecision) {
  GEN one = R(1, 0, {TOP, 0});
  // 2^-100 lies wholly below 1.0's last word
  EXPECT_REAL(R_add(one, R(1, -100, {TOP, 0})), 1, 0, {TOP, 0});
  // 2^-40 keeps its bit
  EXPECT_REAL(R_add(one, R(1, -40, {TOP, 0})), 1, 0, {TOP, 0x00800000});
  EXPECT_REAL(R_add(R(1, -40, {TOP, 0}), one), 1, 0, {TOP, 0x00800000});
  // a carry out of the top: (2 - 2^-63) + 2^-63 = 2
  EXPECT_REAL(R_add(R(1, 0, {ONES, ONES}), R(1, -63, {TOP, 0})), 1, 1, {TOP, 0});
  // cancellation: (1 + 2^-63) - 1 = 2^-63, one word shorter
  EXPECT_REAL(R_sub(R(1, 0, {TOP, 1}), one), 1, -63, {TOP});
  EXPECT_REAL(R_sub(one, R(1, 0, {TOP, 1})), -1, -63, {TOP});
  // equal exponents, different lengths: the common length
  EXPECT_REAL(R_add(R(1, 0, {TOP, 0, 0, 0}), R(1, 0, {TOP, 3})), 1, 1, {TOP, 1});
  // 1 - (1 - 2^-64): the subtrahend's last bit is cut when it is shifted
  EXPECT_REAL(R_sub(one, R(1, -1, {ONES, ONES})), 1, -63, {TOP});
}

TEST_F(Real, SumsWithZeros) {
  GEN x = R(-1, 0, {0xC0000000, 1, 2, 3});
  // a zero of larger exponent absorbs x
  EXPECT_RZERO(R_add(x, zero(5)), 5);
  EXPECT_RZERO(R_add(zero(5), x), 5);
  // equal exponents keep x, cut to one word
  EXPECT_REAL(R_add(x, zero(0)), -1, 0, {0xC0000000});
  EXPECT_REAL(R_add(zero(0), x), -1, 0, {0xC0000000});
  // a zero far below keeps all of x; one 40 bits below keeps two words
  EXPECT_REAL(R_add(zero(-1000), x), -1, 0, {0xC0000000, 1, 2, 3});
  EXPECT_REAL(R_sub(x, zero(-40)), -1, 0, {0xC0000000, 1});
  EXPECT_REAL(R_sub(zero(-40), x), 1, 0, {0xC0000000, 1});
  EXPECT_RZERO(R_add(zero(-3), zero(-9)), -3);
}

TEST_F(Real, SumsWithIntegersAndWords) {
  // The integer is exact: the sum keeps the absolute precision of y.
  // 1 + 2^-100 (y of one word): 7 words, y's bit 100 places down
  EXPECT_REAL(Z_R_add(gen_1, R(1, -100, {TOP})), 1, 0, {TOP, 0, 0, 0x08000000, 0});
  // 2^100 + 1.0 (y of one word) likewise
  EXPECT_REAL(Z_R_add(Z("0x10000000000000000000000000"), R(1, 0, {TOP})), 1, 100,
              {TOP, 0, 0, 0x08000000, 0});
  // the word lies wholly below y's precision: a copy of y
  EXPECT_REAL(R_add_sword(7, R(1, 100, {TOP})), 1, 100, {TOP});
  EXPECT_REAL(R_add_sword(0, R(-1, 1, {TOP})), -1, 1, {TOP});
  EXPECT_REAL(R_sword_sub(0, R(-1, 1, {TOP})), 1, 1, {TOP});
  // 3 - 1: the word's real has one word more, dropped again
  EXPECT_REAL(R_sword_sub(3, R(1, 0, {TOP})), 1, 1, {TOP});
  EXPECT_REAL(R_Z_sub(R(1, 1, {0xC0000000}), Z("2")), 1, 0, {TOP});  // 3 - 2
  EXPECT_RZERO(R_add_sword(-2, R(1, 1, {TOP})), 1 - 32);              // -2 + 2
  EXPECT_RZERO(Z_R_sub(Z("-0x5"), R(-1, 2, {0xA0000000})), 2 - 32);  // -5 - (-5)
  // a zero y: the integer at the precision y's exponent allows
  EXPECT_REAL(Z_R_add(Z("0x5"), zero(-40)), 1, 2, {0xA0000000, 0});
  EXPECT_RZERO(Z_R_add(Z("0x5"), zero(3)), 3);
  EXPECT_REAL(Z_R_add(gen_0, R(1, 9, {0xA0000000})), 1, 9, {0xA0000000});
}

// ---------------------------------------------------------------------------
// Products.

TEST_F(Real, ProductsOfOneWord) {
  // (2^32 - 1)^2 = 0xFFFFFFFE 00000001: top bit set, the low word rounds down
  EXPECT_REAL(R_mul(R(1, 3, {ONES}), R(-1, 4, {ONES})), -1, 8, {0xFFFFFFFE});
  EXPECT_REAL(R_mul(R(1, 3, {TOP}), R(1, 4, {TOP})), 1, 7, {TOP});
  // 0xC0000000^2 = 0x90000000 00000000 with the top bit set: 1.5^2 = 2.25
  EXPECT_REAL(R_mul(R(1, 0, {0xC0000000}), R(1, 0, {0xC0000000})), 1, 1, {0x90000000});
  // the longer operand's second word adds the high word of its product
  EXPECT_REAL(R_mul(R(1, 0, {TOP}), R(1, 0, {TOP, ONES})), 1, 0, {0x80000001});
  EXPECT_REAL(R_mul(R(1, 0, {TOP, ONES}), R(1, 0, {TOP})), 1, 0, {0x80000001});
}

TEST_F(Real, ProductsOfLongerReals) {
  // (1 + 2^-63) (1 - 2^-64 ...): values whose guard word decides
  GEN x = R(1, 0, {TOP, 0, 1});  // 1 + 2^-95
  GEN y = R(1, 0, {ONES, ONES, ONES});
  // x y = y + y 2^-95; the low word of x3 y1 reaches the guard only
  EXPECT_REAL(R_mul(x, y), 1, 1, {TOP, 0, 0});
  EXPECT_REAL(R_mul(R(1, 0, {TOP, 0, 0}), y), 1, 0, {ONES, ONES, ONES});
  // a product of reals of lengths 5 and 7 has 5 words
  EXPECT_EQ(lg(R_mul(R(1, 0, {TOP, 1, 2}), R(1, 0, {TOP, 1, 2, 3, 4}))), 5);
  // a zero factor: a zero with the sum of the exponents
  EXPECT_RZERO(R_mul(zero(-70), R(1, 10, {TOP})), -60);
  EXPECT_RZERO(R_mul(R(1, 10, {TOP}), zero(-70)), -60);
}

TEST_F(Real, ProductsAroundTheLimit) {
  // The same product by the short product and by the full integer product:
  // they may differ only in the last word.  Below the limit the short one
  // is used; raising the limit makes a 300-word product short as well.
  std::mt19937 rng(5);
  long l = 300;
  GEN x = alloc_real_inline(l), y = alloc_real_inline(l);
  x[1] = y[1] = (long)(sign_field(1) | expo_field(0));
  for (long i = 2; i < l; i++) x[i] = (long)rng(), y[i] = (long)rng();
  x[2] |= (long)TOP, y[2] |= (long)TOP;
  GEN full = R_mul(x, y);
  long saved = real_mul_limit;
  real_mul_limit = 300;
  GEN shrt = R_mul(x, y);
  real_mul_limit = saved;
  for (long i = 1; i < l - 1; i++) EXPECT_EQ(full[i], shrt[i]) << i;
  ulong a = (ulong)full[l - 1], b = (ulong)shrt[l - 1];
  EXPECT_LE(a > b ? a - b : b - a, 1UL);
}

TEST_F(Real, ProductsByWordsAndIntegers) {
  EXPECT_EQ(R_mul_sword(0, R(1, 0, {TOP})), gen_0);
  EXPECT_EQ(R_mul_uword(0, R(1, 0, {TOP})), gen_0);
  EXPECT_EQ(R_mul_Z(gen_0, R(1, 0, {TOP})), gen_0);
  EXPECT_REAL(R_mul_sword(3, R(1, 0, {TOP, 0})), 1, 1, {0xC0000000, 0});
  EXPECT_REAL(R_mul_sword(-3, R(1, 0, {TOP})), -1, 1, {0xC0000000});
  EXPECT_REAL(R_mul_sword(-1, R(1, 4, {TOP, 7})), -1, 4, {TOP, 7});
  EXPECT_REAL(R_mul_uword(1, R(-1, 4, {TOP, 7})), -1, 4, {TOP, 7});
  // 3 (2^32 - 1) = 0x2 FFFFFFFD: the two dropped bits are cut, not rounded
  EXPECT_REAL(R_mul_uword(3, R(1, 0, {ONES})), 1, 2, {0xBFFFFFFF});
  EXPECT_REAL(R_mul_uword(0xFFFFFFFF, R(1, 0, {ONES})), 1, 32, {0xFFFFFFFE});
  EXPECT_REAL(R_mul_sword(LONG_MIN, R(1, 0, {TOP})), -1, 31, {TOP});
  // zero reals: the exponent grows by the word's
  EXPECT_RZERO(R_mul_sword(-5, zero(-10)), -8);
  EXPECT_RZERO(R_mul_Z(Z("0x100000000"), zero(-10)), 22);
  // a one-limb integer below 2^31 takes the word path
  EXPECT_REAL(R_mul_Z(Z("-0x3"), R(1, 0, {ONES})), -1, 2, {0xBFFFFFFF});
  // a longer one goes through a real of y's length, rounded
  EXPECT_REAL(R_mul_Z(Z("0x1ffffffff"), R(1, 0, {TOP})), 1, 33, {TOP});
  EXPECT_REAL(R_mul_Z(Z("0x80000000"), R(1, 0, {0xC0000000, 0})), 1, 31, {0xC0000000, 0});
}

// ---------------------------------------------------------------------------
// Quotients.

TEST_F(Real, QuotientByItselfIsOne) {
  std::mt19937 rng(11);
  for (long l : {3L, 4L, 5L, 9L, 40L}) {
    for (int t = 0; t < 20; t++) {
      GEN x = alloc_real_inline(l);
      x[1] = (long)(sign_field(t % 2 ? -1 : 1) | expo_field((long)(rng() % 200) - 100));
      for (long i = 2; i < l; i++) x[i] = (long)(t % 3 ? rng() : (t % 2 ? ONES : 0));
      x[2] |= (long)TOP;
      GEN q = R_div(x, x);
      ASSERT_EQ(typ(q), t_REAL);
      EXPECT_EQ(lg(q), l);
      EXPECT_EQ(sgn(q), 1);
      EXPECT_EQ(expo(q), 0);
      EXPECT_EQ((ulong)q[2], TOP) << show(x);
      for (long i = 3; i < l; i++) EXPECT_EQ(q[i], 0) << show(x);
    }
  }
}

TEST_F(Real, QuotientsOfOneWord) {
  // x's top word not below y's: x shifted right one bit first
  EXPECT_REAL(R_div(R(1, 0, {0xC0000000}), R(1, 0, {TOP})), 1, 0, {0xC0000000});
  // below: the exponent drops by one; 1 / 1.5 = 0.101010... cut
  EXPECT_REAL(R_div(R(1, 0, {TOP}), R(-1, 0, {0xC0000000})), -1, -1, {0xAAAAAAAA});
  // x's second word takes part: (1 + 2^-32 ...)/1
  EXPECT_REAL(R_div(R(1, 0, {TOP, TOP}), R(1, 0, {TOP})), 1, 0, {TOP});
  EXPECT_REAL(R_div(R(1, 0, {0xC0000000, TOP}), R(1, 0, {TOP})), 1, 0, {0xC0000000});
  // the result has the shorter length
  EXPECT_EQ(lg(R_div(R(1, 0, {TOP}), R(1, 0, {TOP, 1, 2}))), 3);
  EXPECT_EQ(lg(R_div(R(1, 0, {TOP, 1, 2, 3}), R(1, 0, {TOP, 1}))), 4);
}

TEST_F(Real, QuotientsRoundByTheNextDigit) {
  // 1/3 = 1.0101... 2^-2: the bit after the last word is 1, rounds up
  EXPECT_REAL(R_div(R(1, 0, {TOP, 0}), R(1, 1, {0xC0000000, 0})), 1, -2, {0xAAAAAAAA, 0xAAAAAAAB});
  EXPECT_REAL(R_div(R(1, 1, {TOP, 0}), R(1, 1, {0xC0000000, 0})), 1, -1, {0xAAAAAAAA, 0xAAAAAAAB});
  // 1/7 = 1.001001... 2^-3: the next bit is 0
  EXPECT_REAL(R_div(R(1, 0, {TOP, 0}), R(-1, 2, {0xE0000000, 0})), -1, -3, {0x92492492, 0x49249249});
}

TEST_F(Real, QuotientsByZeroAndOfZero) {
  EXPECT_VESK_ERROR(R_div(R(1, 0, {TOP}), zero(0)), e_DIVZERO);
  EXPECT_VESK_ERROR(R_div_sword(R(1, 0, {TOP}), 0), e_DIVZERO);
  EXPECT_VESK_ERROR(R_div_Z(R(1, 0, {TOP}), gen_0), e_DIVZERO);
  EXPECT_VESK_ERROR(R_Z_div(gen_1, zero(3)), e_DIVZERO);
  EXPECT_VESK_ERROR(R_sword_div(1, zero(3)), e_DIVZERO);
  EXPECT_VESK_ERROR(mp_div(gen_1, gen_0), e_DIVZERO);
  EXPECT_RZERO(R_div(zero(-20), R(1, 10, {TOP})), -30);
  EXPECT_RZERO(R_div_sword(zero(-20), 8), -23);
  EXPECT_RZERO(R_div_Z(zero(-20), Z("0x100000000")), -52);
  EXPECT_EQ(R_Z_div(gen_0, R(1, 10, {TOP})), gen_0);
  EXPECT_EQ(R_sword_div(0, R(1, 10, {TOP})), gen_0);
}

TEST_F(Real, QuotientsByWords) {
  EXPECT_REAL(R_div_sword(R(1, 3, {TOP, 9}), 1), 1, 3, {TOP, 9});
  EXPECT_REAL(R_div_sword(R(1, 3, {TOP, 9}), -1), -1, 3, {TOP, 9});
  // 1/7: the guard's next bit is 0
  EXPECT_REAL(R_div_sword(R(1, 0, {TOP, 0}), 7), 1, -3, {0x92492492, 0x49249249});
  // 2/3: the guard's next bit rounds up
  EXPECT_REAL(R_div_sword(R(-1, 1, {TOP, 0}), 3), -1, -1, {0xAAAAAAAA, 0xAAAAAAAB});
  EXPECT_REAL(R_div_sword(R(1, 0, {TOP}), -2), -1, -1, {TOP});
  EXPECT_REAL(R_div_sword(R(1, 0, {TOP}), LONG_MIN), -1, -31, {TOP});
  // a one-limb integer below 2^31 takes the word path
  EXPECT_REAL(R_div_Z(R(1, 1, {TOP, 0}), Z("0x3")), 1, -1, {0xAAAAAAAA, 0xAAAAAAAB});
  // integers and words as numerators: one word more, then rounded
  EXPECT_REAL(R_Z_div(Z("0x2"), R(1, 1, {0xC0000000, 0})), 1, -1, {0xAAAAAAAA, 0xAAAAAAAB});
  EXPECT_REAL(R_sword_div(-2, R(1, 1, {0xC0000000, 0})), -1, -1, {0xAAAAAAAA, 0xAAAAAAAB});
  EXPECT_REAL(R_div_Z(R(1, 33, {TOP}), Z("0x100000000")), 1, 1, {TOP});
}

// ---------------------------------------------------------------------------
// Square roots.

TEST_F(Real, SquareRoots) {
  EXPECT_REAL(R_sqrt_abs(R(1, 2, {TOP, 0})), 1, 1, {TOP, 0});  // 4
  EXPECT_REAL(R_sqrt_abs(R(-1, 2, {TOP})), 1, 1, {TOP});       // of |x|
  // sqrt(2) 2^31 = 3037000499.976: rounds up
  EXPECT_REAL(R_sqrt_abs(R(1, 1, {TOP})), 1, 0, {0xB504F334});
  EXPECT_REAL(R_sqrt_abs(R(1, 3, {0x90000000})), 1, 1, {0xC0000000});  // 9
  EXPECT_REAL(R_sqrt_abs(R(1, 1, {0x90000000})), 1, 0, {0xC0000000});  // 2.25
  EXPECT_REAL(R_sqrt_abs(R(1, -2, {TOP, 0, 0})), 1, -1, {TOP, 0, 0});  // 1/4
  EXPECT_RZERO(R_sqrt_abs(zero(-31)), -16);
}

// ---------------------------------------------------------------------------
// Truncation.

TEST_F(Real, Truncation) {
  EXPECT_VESK_ERROR(truncr(R(1, 100, {TOP})), e_PREC);  // 2^100 in 3 words
  EXPECT_VESK_ERROR(floorr(R(-1, 100, {TOP})), e_PREC);
  EXPECT_EQ(truncr(R(-1, -1, {TOP})), gen_0);  // -0.5
  EXPECT_EQ(truncr(zero(10)), gen_0);
  EXPECT_Z(truncr(R(1, 1, {0xA0000000})), "0x2");    // 2.5
  EXPECT_Z(truncr(R(-1, 1, {0xA0000000})), "-0x2");  // -2.5
  EXPECT_Z(truncr(R(1, 31, {ONES})), "0xffffffff");
  EXPECT_Z(truncr(R(1, 32, {TOP, 0x80000001})), "0x100000001");  // 2^32 + 1 + 2^-31
  EXPECT_Z(truncr(R(1, 40, {TOP, TOP})), "0x10000000100");  // 2^40 + 2^8
  EXPECT_Z(truncr(R(1, 63, {0x9E3779B9, 0x7F4A7C15})), "0x9e3779b97f4a7c15");
}

TEST_F(Real, Floor) {
  EXPECT_EQ(floorr(R(-1, -1, {TOP})), gen_m1);               // -0.5
  EXPECT_Z(floorr(R(-1, 1, {TOP})), "-0x2");                 // -2.0
  EXPECT_Z(floorr(R(-1, 1, {0xA0000000})), "-0x3");          // -2.5
  EXPECT_Z(floorr(R(1, 1, {0xA0000000})), "0x2");            // 2.5
  EXPECT_Z(floorr(R(-1, 1, {TOP, 0, 1})), "-0x3");           // -(2 + tiny)
  EXPECT_Z(floorr(R(-1, 1, {TOP, 0, 0})), "-0x2");
  // -(2^64 - 1/2): the carry runs through every limb and adds one
  EXPECT_Z(floorr(R(-1, 63, {ONES, ONES, TOP})), "-0x10000000000000000");
  EXPECT_EQ(floorr(zero(3)), gen_0);
}

TEST_F(Real, TruncationByPowersOfTwo) {
  EXPECT_Z(R_trunc2n(R(1, 0, {0xC0000000}), 1), "0x3");     // 1.5 * 2
  EXPECT_EQ(R_trunc2n(R(1, 0, {0xC0000000}), -1), gen_0);  // 1.5 / 2
  EXPECT_Z(R_trunc2n(R(-1, 0, {0xC0000000}), 0), "-0x1");   // toward zero
  EXPECT_Z(R_trunc2n(R(1, 0, {ONES}), 40), "0x1fffffffe00");
  EXPECT_Z(R_trunc2n(R(1, -5, {TOP, 1}), 100), "0x800000000000000100000000");
  EXPECT_EQ(R_trunc2n(zero(0), 50), gen_0);
}

// ---------------------------------------------------------------------------
// Machine doubles.

TEST_F(Real, DoublesRoundTrip) {
  std::mt19937_64 rng(3);
  for (int t = 0; t < 20000; t++) {
    uint64_t u = rng();
    double d;
    std::memcpy(&d, &u, 8);
    if (!std::isfinite(d)) continue;
    ulong av = avma;
    GEN x = dbltor(d);
    if (dbl_expo(d) == 1023) {  // refused, as 2^1023 itself
      EXPECT_VESK_ERROR(rtodbl(x), e_DBLOVF);
    } else if (std::fpclassify(d) == FP_NORMAL) {
      ASSERT_EQ(lg(x), 4);
      EXPECT_EQ(((ulong)x[3]) & 0x7FF, 0UL);
      double back = rtodbl(x);
      EXPECT_EQ(std::memcmp(&back, &d, 8), 0) << d;
    } else if (d != 0) {
      // subnormals: the real is exact, rtodbl gives 0 below 2^-1022
      ASSERT_EQ(lg(x), 4);
      uint64_t m = ((uint64_t)(ulong)x[2] << 32) | (ulong)x[3];
      EXPECT_EQ(std::ldexp((double)(m >> 11), expo(x) - 52) * (sgn(x) < 0 ? -1 : 1), d);
      EXPECT_EQ(rtodbl(x), 0.0);
    }
    avma = av;
  }
}

TEST_F(Real, DoublesAtTheEdges) {
  GEN z = dbltor(0.0);
  EXPECT_RZERO(z, -1023);
  EXPECT_RZERO(dbltor(-0.0), -1023);
  EXPECT_REAL(dbltor(4.9406564584124654e-324), 1, -1074, {TOP, 0});  // smallest subnormal
  EXPECT_REAL(dbltor(-DBL_MIN), -1, -1022, {TOP, 0});
  EXPECT_REAL(dbltor(1.0 + DBL_EPSILON), 1, 0, {TOP, 0x800});
  EXPECT_REAL(dbltor(-3.0), -1, 1, {0xC0000000, 0});
  EXPECT_VESK_ERROR(dbltor(INFINITY), e_MISC);
  EXPECT_VESK_ERROR(dbltor(-INFINITY), e_MISC);
  EXPECT_VESK_ERROR(dbltor(NAN), e_MISC);
  EXPECT_EQ(rtodbl(R(1, -1022, {TOP})), DBL_MIN);
  EXPECT_EQ(rtodbl(R(1, -1023, {TOP})), 0.0);
  EXPECT_EQ(rtodbl(R(1, -1030, {ONES, ONES})), 0.0);
  EXPECT_VESK_ERROR(rtodbl(R(1, 1023, {TOP})), e_DBLOVF);
  EXPECT_EQ(rtodbl(R(-1, 1022, {TOP})), -std::ldexp(1.0, 1022));
  // all ones rounds up into the exponent: 2^1023 overflows
  EXPECT_VESK_ERROR(rtodbl(R(1, 1022, {ONES, ONES})), e_DBLOVF);
  EXPECT_EQ(rtodbl(R(1, 1021, {ONES, ONES})), std::ldexp(1.0, 1022));
  // the 11 dropped bits round to nearest, ties upward
  EXPECT_EQ(rtodbl(R(1, 0, {TOP, 0x400})), 1.0 + DBL_EPSILON);
  EXPECT_EQ(rtodbl(R(1, 0, {TOP, 0x3FF})), 1.0);
  EXPECT_EQ(rtodbl(R(1, 0, {TOP, 0xC00})), 1.0 + 2 * DBL_EPSILON);
  EXPECT_EQ(rtodbl(R(1, 0, {TOP, 0, 0xFFFFFFFF})), 1.0);  // a third word is not read
  EXPECT_EQ(rtodbl(R(1, 0, {0xC0000001})), 1.5 + std::ldexp(1.0, -31));
  EXPECT_EQ(rtodbl(zero(5)), 0.0);
  EXPECT_EQ(rtodbl(gen_0), 0.0);
  EXPECT_VESK_ERROR(rtodbl(gen_1), e_TYPE);
  EXPECT_EQ(dbl_expo(0.0), -1023);
  EXPECT_EQ(dbl_expo(1.0), 0);
  EXPECT_EQ(dbl_expo(-0.75), -1);
  EXPECT_EQ(dbl_expo(DBL_MAX), 1023);
}

TEST_F(Real, AnyToDouble) {
  EXPECT_EQ(any_to_double(gen_0), 0.0);
  EXPECT_EQ(any_to_double(Z("-0x7")), -7.0);
  EXPECT_EQ(any_to_double(Z("0x20000000000001")), 9007199254740994.0);  // 2^53 + 1: ties up
  EXPECT_EQ(any_to_double(Z("0x1fffffffffffff")), 9007199254740991.0);
  EXPECT_EQ(any_to_double(R(1, 0, {0xC0000000})), 1.5);
}

// ---------------------------------------------------------------------------
// The logarithm's two steps.

TEST_F(Real, OnePlusAndMinusOne) {
  EXPECT_REAL(R_one_plus(R(1, 0, {0xC0000000, 0})), 1, 1, {0xA0000000, 0});  // 2.5
  EXPECT_REAL(R_one_plus(R(1, 0, {ONES, ONES})), 1, 1, {0xBFFFFFFF, 0xFFFFFFFF});
  EXPECT_REAL(R_one_plus(R(1, 0, {TOP, 1})), 1, 1, {TOP, 0});  // the last bit is cut
  EXPECT_REAL(R_minus_one(R(1, 0, {0xC0000000, 0})), 1, -1, {TOP, 0});
  EXPECT_REAL(R_minus_one(R(1, 0, {TOP, 0x00800000})), 1, -40, {TOP, 0});
  EXPECT_REAL(R_minus_one(R(1, 0, {TOP, 0, 3})), 1, -94, {0xC0000000, 0, 0});  // 3 2^-95
  EXPECT_REAL(R_minus_one(R(1, 0, {ONES, ONES})), 1, -1, {ONES, 0xFFFFFFFE});
}

// ---------------------------------------------------------------------------
// Exponents out of range and the mixed dispatch.

TEST_F(Real, ExponentOverflow) {
  long big = (1L << 28);
  EXPECT_VESK_ERROR(R_mul(R(1, big, {TOP}), R(1, big, {TOP})), e_EXPOVF);
  EXPECT_VESK_ERROR(R_div(R(1, -big, {TOP}), R(1, big + 1, {TOP})), e_EXPOVF);
  EXPECT_VESK_ERROR(R_set_Z(Z("0x3"), R(1, 0, {TOP})); R_mul_uword(4, R(1, (1L << 29) - 2, {TOP})), e_EXPOVF);
  // the rounding carry of an assignment out of the top
  GEN z = alloc_real_inline(3);
  EXPECT_VESK_ERROR(R_set(R(1, (1L << 29) - 1, {ONES, TOP}), z), e_EXPOVF);
}

TEST_F(Real, MixedDispatch) {
  GEN h = R(1, -1, {TOP, 0});  // 0.5
  EXPECT_Z(mp_add(Z("0x2"), Z("0x3")), "0x5");
  // the integer at one word more; the extra word only carries
  EXPECT_REAL(mp_add(Z("0x2"), h), 1, 1, {0xA0000000, 0});
  EXPECT_REAL(mp_add(h, Z("0x2")), 1, 1, {0xA0000000, 0});
  EXPECT_REAL(mp_add(h, h), 1, 0, {TOP, 0});
  EXPECT_Z(mp_sub(Z("0x2"), Z("0x3")), "-0x1");
  EXPECT_REAL(mp_sub(Z("0x2"), h), 1, 0, {0xC0000000, 0});
  EXPECT_REAL(mp_sub(h, Z("0x2")), -1, 0, {0xC0000000, 0});
  EXPECT_RZERO(mp_sub(h, h), -65);
  EXPECT_Z(mp_mul(Z("0x2"), Z("-0x3")), "-0x6");
  EXPECT_REAL(mp_mul(Z("0x3"), h), 1, 0, {0xC0000000, 0});
  EXPECT_REAL(mp_mul(h, Z("0x3")), 1, 0, {0xC0000000, 0});
  EXPECT_REAL(mp_mul(h, h), 1, -2, {TOP, 0});
  EXPECT_EQ(mp_mul(gen_0, h), gen_0);
  EXPECT_Z(mp_div(Z("-0x7"), Z("0x2")), "-0x3");  // truncated
  EXPECT_REAL(mp_div(Z("0x3"), h), 1, 2, {0xC0000000, 0});
  EXPECT_REAL(mp_div(h, Z("0x2")), 1, -2, {TOP, 0});
  EXPECT_REAL(mp_div(h, h), 1, 0, {TOP, 0});
  EXPECT_VESK_ERROR(mp_add(gen_1, ghalf), e_TYPE);
}

}  // namespace
