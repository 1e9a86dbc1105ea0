// Integer words: ordering, signed sums, shifts, powers of two, low bits,
// renormalisation, assignment and the loop counter.
#include "tests/kernel/kernel_test.h"

using namespace vesk;
using namespace ktest;

// The comparisons return exactly -1, 0 or 1 for the first argument against the second, and the
// word forms take the word first: Z_cmp_sword(-6, d) with d = -5 gives -1. The values a and b need
// two 32-bit limbs, c and d one, so some results are settled by length and others by the limbs.
TEST_F(Kernel, OrderingTests) {
  GEN a = Z("0x100000000"), b = Z("-0x10000000000"), c = Z("5"), d = Z("-5");
  EXPECT_EQ(Z_cmp(a, c), 1);
  EXPECT_EQ(Z_cmp(c, a), -1);
  EXPECT_EQ(Z_cmp(b, d), -1);  // longer negative is smaller
  EXPECT_EQ(Z_cmp(d, c), -1);
  EXPECT_EQ(Z_cmp(gen_0, d), 1);
  EXPECT_EQ(Z_cmp(c, Z("5")), 0);
  EXPECT_EQ(Z_abs_cmp(d, c), 0);
  EXPECT_EQ(Z_abs_cmp(gen_0, d), -1);
  EXPECT_EQ(Z_abs_cmp(b, a), 1);
  EXPECT_TRUE(Z_equal(c, Z("5")));
  EXPECT_FALSE(Z_equal(c, d));
  EXPECT_TRUE(Z_abs_equal(c, d));
  EXPECT_TRUE(Z_abs_equal(gen_0, Z("0")));
  EXPECT_EQ(Z_cmp_sword(-3, Z("-0x10000000000")), 1);
  EXPECT_EQ(Z_cmp_sword(0, d), 1);
  EXPECT_EQ(Z_cmp_sword(0, gen_0), 0);
  EXPECT_EQ(Z_cmp_sword(-5, d), 0);
  EXPECT_EQ(Z_cmp_sword(-6, d), -1);
  EXPECT_EQ(Z_cmp_sword(7, a), -1);
  // The magnitude of the lowest word, 2^31, does not fit a signed long, so it has to be compared
  // as an unsigned limb.
  EXPECT_EQ(Z_cmp_sword(-2147483647 - 1, Z("-0x80000000")), 0);
  EXPECT_EQ(Z_abs_cmp_word(0, gen_0), 0);
  EXPECT_EQ(Z_abs_cmp_word(5, d), 0);
  EXPECT_EQ(Z_abs_cmp_word(0xFFFFFFFFUL, a), -1);
  EXPECT_TRUE(Z_equal_sword(-5, d));
  EXPECT_FALSE(Z_equal_sword(5, d));
  EXPECT_TRUE(Z_equal_sword(0, gen_0));
  EXPECT_TRUE(Z_abs_equal_word(5, d));
  EXPECT_FALSE(Z_abs_equal_word(0, a));
}

// Equality must mask word 1 down to its sign and length fields; comparing the raw words would call
// these two equal values different.
TEST_F(Kernel, EqualityIgnoresOtherBitsOfWordOne) {
  GEN x = Z("0x1234"), y = Z("0x1234");
  y[1] |= 1L << 25;  // an unused bit of word 1 (neither sign nor length)
  EXPECT_TRUE(Z_equal(x, y));
}

// Each row gives both x + y and x - y, so one pair of operands reaches the adding and the
// subtracting path. Row three grows from two limbs to three on a carry, and row four shrinks back
// on a borrow. The last row puts the longer operand second, so the result takes its sign from y: 3
// - 2^32 = -0xfffffffd.
TEST_F(Kernel, SignedAddition) {
  struct {
    const char *x, *y, *sum, *diff;
  } cases[] = {
      {"0x5", "-0x5", "0x0", "0xa"},
      {"0xffffffffffffffff", "0xffffffffffffffff", "0x1fffffffffffffffe", "0x0"},
      {"0xffffffffffffffff", "0x1", "0x10000000000000000", "0xfffffffffffffffe"},
      {"0x10000000000000000", "-0x1", "0xffffffffffffffff", "0x10000000000000001"},
      {"-0x10000000000000000", "0x1", "-0xffffffffffffffff", "-0x10000000000000001"},
      {"0x0", "-0x7", "-0x7", "0x7"},
      {"-0x7", "0x0", "-0x7", "-0x7"},
      {"0x3", "-0x100000000", "-0xfffffffd", "0x100000003"},
  };
  for (auto& c : cases) {
    EXPECT_Z(Z_add(Z(c.x), Z(c.y)), c.sum) << c.x << " + " << c.y;
    EXPECT_Z(Z_sub(Z(c.x), Z(c.y)), c.diff) << c.x << " - " << c.y;
  }
  GEN x = Z("0x123456789");
  // Equal operands must give the shared constant gen_0 itself: this compares pointers, not values.
  EXPECT_EQ(Z_sub(x, x), gen_0);
  EXPECT_EQ(Z_add_sign(x, 1, x, -1), gen_0);
  EXPECT_EQ(Z_add_sign(gen_0, 0, gen_0, 0), gen_0);
  // The signs passed in replace those stored in the operands: both integers are positive, yet the
  // result is -(0x123456789 + 1).
  EXPECT_Z(Z_add_sign(x, -1, Z("0x1"), -1), "-0x12345678a");
  GEN a = Z("0xffffffffffffffffffffffff");
  EXPECT_Z(Z_add(a, a), "0x1fffffffffffffffffffffffe");
  // The carry runs through all three full limbs and needs a fourth.
  EXPECT_Z(Z_add(a, Z("1")), "0x1000000000000000000000000");
}

// The sum has no carry out of its two limbs, so its length must be 4: two header words and two
// limbs. A word kept for a carry would show up either in that length or as a gap between the
// result and avma.
TEST_F(Kernel, AdditionLeavesItsResultAtTheTop) {
  GEN a = Z("0x1234567812345678"), b = Z("0x1");
  GEN s = Z_add(a, b);
  EXPECT_EQ((ulong)s, avma);  // the spare word was given back
  EXPECT_EQ(lg(s), 4);
}

TEST_F(Kernel, WordIntegerSums) {
  struct {
    long s;
    const char *y, *sum, *sdiff, *diff;  // s + y, s - y, y - s
  } cases[] = {
      {0, "0x9", "0x9", "-0x9", "0x9"},
      {5, "0x0", "0x5", "0x5", "-0x5"},
      {5, "-0x5", "0x0", "0xa", "-0xa"},
      {3, "-0x5", "-0x2", "0x8", "-0x8"},
      {-3, "0x2", "-0x1", "-0x5", "0x5"},
      {1, "0xffffffff", "0x100000000", "-0xfffffffe", "0xfffffffe"},
      {-1, "0x100000000", "0xffffffff", "-0x100000001", "0x100000001"},
      {-2147483647 - 1, "0x80000000", "0x0", "-0x100000000", "0x100000000"},
      {-2147483647 - 1, "-0x1", "-0x80000001", "-0x7fffffff", "0x7fffffff"},
  };
  for (auto& c : cases) {
    EXPECT_Z(Z_add_sword(Z(c.y), c.s), c.sum) << c.s << " + " << c.y;
    EXPECT_Z(Z_sword_sub(c.s, Z(c.y)), c.sdiff) << c.s << " - " << c.y;
    // This cannot be passed on as an addition of -s: for s = -2^31 the negation overflows a 32-bit
    // long, while the last row needs -1 + 2^31 = 0x7fffffff.
    EXPECT_Z(Z_sub_sword(Z(c.y), c.s), c.diff) << c.y << " - " << c.s;
  }
  // The sign argument overrides the stored one, so this is 2 - 0x100000001.
  EXPECT_Z(Z_add_sword_sign(2, Z("0x100000001"), -1), "-0xffffffff");
}

// A positive n shifts left and a negative one right. The magnitude is shifted, so right shifts
// round towards zero: -5 by -1 gives -2, not -3. Multiples of 32 have rows of their own because
// C++ does not define shifting a 32-bit word by 32; they must move whole limbs only.
TEST_F(Kernel, Shifts) {
  struct {
    const char* x;
    long n;
    const char* r;
  } cases[] = {
      {"-0x5", -1, "-0x2"},
      {"0x5", -1, "0x2"},
      {"0x5", -3, "0x0"},
      {"0xffffffff", -32, "0x0"},
      {"0xffffffff", -40, "0x0"},
      {"0x1", 32, "0x100000000"},
      {"0x1", 31, "0x80000000"},
      {"0x3", 31, "0x180000000"},
      {"-0x123456789abcdef", 0, "-0x123456789abcdef"},
      {"0x123456789abcdef", 68, "0x123456789abcdef00000000000000000"},
      {"0x123456789abcdef", -36, "0x123456"},
      {"0x123456789abcdef", -64, "0x0"},
      {"0x100000000", -1, "0x80000000"},
      {"-0x100000000", -32, "-0x1"},
      {"0x0", 5, "0x0"},
  };
  for (auto& c : cases) EXPECT_Z(Z_shift(Z(c.x), c.n), c.r) << c.x << " << " << c.n;
  // The shift rule with an effective length given by the caller.
  GEN x = Z("0x1122334455667788");
  // Length 3 counts the two header words and one limb, so only 0x11223344 is read, and the shift
  // by 4 makes it 0x112233440.
  EXPECT_Z(Z_shift_len(x, 3, 4), "0x112233440");
  // The lowest shift count has no positive counterpart in a long, yet it must still drop all the
  // bits.
  EXPECT_EQ(Z_shift(Z("0x7"), -2147483647 - 1), gen_0);
}

TEST_F(Kernel, PowersOfTwoAndLowBits) {
  // A negative exponent gives gen_0, not an error.
  EXPECT_EQ(Z_pow2(-1), gen_0);
  EXPECT_EQ(Z_pow2(0), gen_1);
  EXPECT_EQ(Z_pow2_uword(0), gen_1);
  GEN p = Z_pow2(32);
  EXPECT_Z(p, "0x100000000");
  EXPECT_EQ(lgefint(p), 4);
  // Limbs are stored from the most significant, at index 2, downwards.
  EXPECT_EQ(p[2], 1);
  EXPECT_EQ(p[3], 0);
  EXPECT_Z(Z_pow2(95), "0x800000000000000000000000");
  struct {
    const char* x;
    long n;
    const char* r;
  } cases[] = {
      {"0x0", 5, "0x0"},
      {"0x1234", 0, "0x0"},
      {"0x1234", 64, "0x1234"},
      {"0x1234", 8, "0x34"},
      {"0x1234", 4, "0x4"},
      {"0x1230", 4, "0x0"},
      {"0x123456789abcdef0", 32, "0x9abcdef0"},
      {"0x1234567800000005", 36, "0x800000005"},
      {"0x1230000000000005", 48, "0x5"},
      {"0x1230000000000000", 48, "0x0"},
  };
  // Masking the partial limb can leave it zero, and then it must be dropped: 0x1230000000000005
  // mod 2^48 keeps 16 bits of 0x12300000, all zero, so one limb holding 5 remains.
  for (auto& c : cases) EXPECT_Z(Z_mod2n(Z(c.x), c.n), c.r) << c.x << " mod 2^" << c.n;
}

TEST_F(Kernel, NormalizeInPlace) {
  // Limbs {0, 0, 7} at the top of the stack: moves up two words.
  GEN x = alloc_int(5);
  // Word 1 claims the full length although the leading limbs are zero; this is the state
  // Z_normalize repairs. The start of the integer moves, so callers must go on with the returned
  // pointer.
  x[1] = (long)(sign_field(1) | 5);
  x[2] = 0;
  x[3] = 0;
  x[4] = 7;
  GEN y = Z_normalize(x, 0);
  EXPECT_EQ(y, x + 2);
  EXPECT_EQ((ulong)y, avma);
  EXPECT_Z(y, "0x7");
  // Not at the top: the freed words become a filler.
  GEN w = alloc_int(4);
  w[1] = (long)(sign_field(1) | 4);
  w[2] = 0;
  w[3] = 9;
  // Allocating after w takes it away from the top, so its freed word cannot be returned by moving
  // avma.
  alloc_words(3);
  GEN v = Z_normalize(w, 1);
  EXPECT_EQ(v, w + 1);
  EXPECT_EQ(typ(w), t_VECSMALL);
  EXPECT_EQ(lg(w), 1);
  EXPECT_Z(v, "0x9");
  // All zero: length 2, sign 0, not moved.
  GEN z = alloc_int(4);
  z[1] = (long)(sign_field(1) | 4);
  z[2] = z[3] = 0;
  EXPECT_EQ(Z_normalize(z, 0), z);
  EXPECT_EQ(lgefint(z), 2);
  EXPECT_EQ(sgn(z), 0);
  // First limb nonzero: unchanged.
  GEN u = Z("0x500000000");
  EXPECT_EQ(Z_normalize(u, 0), u);
}

TEST_F(Kernel, SetIntoPreallocatedSpace) {
  GEN z = Z("0x111111112222222233333333");
  GEN w = Z_set(z, Z("-0x44444444"));
  // The value is aligned with the low end of z: one limb in the space of three starts two words
  // later.
  EXPECT_EQ(w, z + 2);
  EXPECT_Z(w, "-0x44444444");
  // Two limbs do not fit in the space of one, so this raises an error.
  EXPECT_VESK_ERROR(Z_set(Z("0x5"), Z("0x500000000")), e_ITOI);
  GEN same = Z("0x77");
  EXPECT_EQ(Z_set(same, same), same);
  GEN zero = Z_set(Z("0x5"), gen_0);
  EXPECT_EQ(lgefint(zero), 2);
}

TEST_F(Kernel, LoopCounterCountsThroughZero) {
  // From -(2^32 - 1) through 0 to 2^32: 3 words, 2 at zero, 3, then 4; the
  // least significant end stays put and the start stays in the spare words.
  GEN c = Z_copy_spare(Z("-0xffffffff"));
  // One t_VECSMALL header covers the whole block of six words: three spare ones and the three of
  // the counter.
  GEN spare = c - 3;
  EXPECT_EQ(typ(spare), t_VECSMALL);
  EXPECT_EQ(lg(spare), 6);
  GEN end = c + 3;
  GEN start = c;
  c = Z_incr_inplace(c);
  EXPECT_EQ(c, start);
  EXPECT_Z(c, "-0xfffffffe");
  c[2] = 1;  // skip ahead to -1
  c = Z_incr_inplace(c);
  // Zero has no limbs, so the start moves up one word. The caller must take the returned pointer
  // after each step.
  EXPECT_EQ(c, start + 1);
  EXPECT_EQ(lgefint(c), 2);
  EXPECT_EQ(sgn(c), 0);
  c = Z_incr_inplace(c);
  EXPECT_EQ(c, start);
  EXPECT_Z(c, "0x1");
  c[2] = (long)0xFFFFFFFFUL;  // skip ahead to 2^32 - 1
  c = Z_incr_inplace(c);
  EXPECT_EQ(c, start - 1);
  // Growing uses up a spare word but must not reach the header of the block.
  EXPECT_GT(c, spare);
  EXPECT_Z(c, "0x100000000");
  EXPECT_EQ(c + lgefint(c), end);
}

TEST_F(Kernel, LoopCounterEdgeCases) {
  GEN c = Z_copy_spare(Z("-0x100000000"));
  GEN d = Z_incr_inplace(c);
  // The borrow turns the limbs {1, 0} into {0, 0xffffffff}; the leading zero goes and the start
  // moves up. From {2, 0} below, the leading limb stays 1 and the start does not move.
  EXPECT_EQ(d, c + 1);
  EXPECT_Z(d, "-0xffffffff");
  c = Z_copy_spare(Z("-0x200000000"));
  d = Z_incr_inplace(c);
  EXPECT_EQ(d, c);
  EXPECT_Z(d, "-0x1ffffffff");
  EXPECT_EQ(d[2], 1);
  c = Z_copy_spare(gen_0);
  d = Z_incr_inplace(c);
  EXPECT_EQ(d, c - 1);
  EXPECT_Z(d, "0x1");
  c = Z_copy_spare(Z("-0x1"));
  d = Z_incr_inplace(c);
  EXPECT_EQ(d, c + 1);
  EXPECT_EQ(lgefint(d), 2);
  EXPECT_EQ(sgn(d), 0);
}

TEST_F(Kernel, LimbArrayShifts) {
  ulong x[3] = {0x80000001UL, 0x12345678UL, 0xF0000000UL};
  ulong z[3];
  EXPECT_EQ(limbs_shift_left(z, x, 3, 4), 0x8UL);
  EXPECT_EQ(z[0], 0x00000011UL);
  EXPECT_EQ(z[1], 0x2345678FUL);
  EXPECT_EQ(z[2], 0x00000000UL);
  // The last argument supplies the bits entering at the top, already in their final position:
  // 0x08000000 with 0xA0000000 gives 0xA8000000.
  EXPECT_EQ(limbs_shift_right(z, x, 3, 4, 0xA0000000UL), 0x00000000UL);
  EXPECT_EQ(z[0], 0xA8000000UL);
  EXPECT_EQ(z[1], 0x11234567UL);
  EXPECT_EQ(z[2], 0x8F000000UL);
  // In place.
  EXPECT_EQ(limbs_shift_right(x, x, 3, 28), 0x00000000UL);
  EXPECT_EQ(x[0], 0x8UL);
  EXPECT_EQ(x[1], 0x00000011UL);
  EXPECT_EQ(x[2], 0x2345678FUL);
}

TEST_F(Kernel, ScratchWordIntegers) {
  // Both integers exist before either is read, so a single shared buffer would fail the check of
  // p.
  GEN p = Z_scratch_word(7), n = Z_scratch_word(-2147483647 - 1);
  EXPECT_EQ(Z_cmp_sword(7, p), 0);
  EXPECT_EQ(sgn(n), -1);
  EXPECT_EQ((ulong)n[2], 0x80000000UL);
  EXPECT_EQ(lg(p), 3);
  EXPECT_EQ(Z_scratch_word(0), gen_0);
  EXPECT_EQ(kernel_init_hook(), 0);
}
