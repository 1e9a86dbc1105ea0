// The object model: codewords, fields and their range errors, the word
// primitives, small conversions, assignment into existing objects.
#include <gtest/gtest.h>

#include "generic/generic.h"
#include "runtime/runtime.h"
#include "tests/support/support.h"

using namespace vesk;

// Each field is tried at its limits and one step beyond. The length has 24 bits, so 16777215 is
// the last that fits. Valuations are stored with 32768 added, so -32768 becomes 0 and 32767
// becomes 65535; exponents are stored with 2^29 added.
TEST(Fields, RangesAndErrors) {
  EXPECT_EQ(lg_field(16777215), 16777215UL);
  EXPECT_VESK_ERROR(lg_field(16777216), e_LGOVF);
  EXPECT_EQ(valp_field(-32768), 0UL);
  EXPECT_EQ(valp_field(32767), 65535UL);
  EXPECT_VESK_ERROR(valp_field(-32769), e_VALPOVF);
  EXPECT_VESK_ERROR(valp_field(32768), e_VALPOVF);
  EXPECT_EQ(expo_field(-(1L << 29)), 0UL);
  EXPECT_VESK_ERROR(expo_field(1L << 29), e_EXPOVF);
  EXPECT_VESK_ERROR(expo_field(-(1L << 29) - 1), e_EXPOVF);
}

TEST(Fields, WordOneLayouts) {
  ulong av = avma;
  // Sign, variable and valuation share word 1, so reading all three back shows that they do not
  // overlap.
  GEN s = zero_ser(3, -5);
  EXPECT_EQ(typ(s), t_SER);
  EXPECT_EQ(varn(s), 3);
  EXPECT_EQ(valp(s), -5);
  EXPECT_EQ(sgn(s), 0);
  GEN m = int_from_word(-7);
  EXPECT_EQ(sgn(m), -1);
  EXPECT_EQ(lgefint(m), 3);
  EXPECT_EQ(int_to_word(m), -7);
  avma = av;
}

TEST(Constants, LayoutAndIdentity) {
  // The two zeros hold the same words at different addresses, so only a comparison of pointers
  // tells them apart.
  EXPECT_NE(gen_0, gnil);
  EXPECT_EQ(gen_0[0], gnil[0]);
  EXPECT_EQ(gen_0[1], gnil[1]);
  EXPECT_EQ(lgefint(gen_0), 2);
  EXPECT_EQ(int_to_word(gen_1), 1);
  EXPECT_EQ(int_to_word(gen_2), 2);
  EXPECT_EQ(int_to_word(gen_m1), -1);
  EXPECT_EQ(typ(ghalf), t_FRAC);
  EXPECT_EQ(comp(ghalf, 1), gen_1);
  EXPECT_EQ(comp(ghalf, 2), gen_2);
  EXPECT_EQ(typ(gi), t_COMPLEX);
  EXPECT_EQ(comp(gi, 1), gen_0);
  EXPECT_EQ(comp(gi, 2), gen_1);
  EXPECT_FALSE(on_stack(gen_0));
}

TEST(Words, Primitives) {
  ulong hi;
  // (2^32 - 1)^2 is 2^64 - 2^33 + 1, which gives a high word of 0xFFFFFFFE and a low word of 1.
  EXPECT_EQ(W_mul_hilo(0xFFFFFFFFUL, 0xFFFFFFFFUL, hi), 1UL);
  EXPECT_EQ(hi, 0xFFFFFFFEUL);
  EXPECT_EQ(W_mul_hi(0xFFFFFFFFUL, 0xFFFFFFFFUL), 1UL);
  EXPECT_EQ(high_word, 0xFFFFFFFEUL);
  // high_word is an input as well as an output: it supplies the upper half of the dividend, here
  // 2^32, and receives the remainder.
  high_word = 1;
  EXPECT_EQ(word_divrem(0UL, 2UL), 0x80000000UL);
  EXPECT_EQ(high_word, 0UL);
  ulong r;
  // The upper word is below the divisor, which is what makes the quotient fit in one word.
  EXPECT_EQ(word_divrem(0x12345678UL, 0x9abcdef0UL, 0xfedcba98UL, r),
            (ulong)((((uint64_t)0x12345678 << 32) | 0x9abcdef0) / 0xfedcba98));
  EXPECT_EQ(r, (ulong)((((uint64_t)0x12345678 << 32) | 0x9abcdef0) % 0xfedcba98));
  EXPECT_EQ(W_clz(0), 32);
  EXPECT_EQ(W_clz(1), 31);
  EXPECT_EQ(W_clz(0x80000000UL), 0);
  // The order of these calls matters: W_addx_c and W_subx_b take in the carry_word left by the
  // call before them. The last one computes 5 - 5 - 1, which wraps to 0xFFFFFFFF and borrows
  // again.
  EXPECT_EQ(W_add_c(0xFFFFFFFFUL, 1), 0UL);
  EXPECT_EQ(carry_word, 1UL);
  EXPECT_EQ(W_addx_c(0xFFFFFFFFUL, 0), 0UL);  // a sum equal to a with a carry in
  EXPECT_EQ(carry_word, 1UL);
  EXPECT_EQ(W_sub_b(0, 1), 0xFFFFFFFFUL);
  EXPECT_EQ(carry_word, 1UL);
  EXPECT_EQ(W_subx_b(5, 5), 0xFFFFFFFFUL);
  EXPECT_EQ(carry_word, 1UL);
}

TEST(Words, ModularArithmetic) {
  const ulong p = 4294967291UL;  // the largest prime below 2^32
  // The plain sum 2p - 3 does not fit in 32 bits, so the carry out of the word has to be taken
  // into account.
  EXPECT_EQ(W_addmod_wide(p - 1, p - 2, p), p - 3);
  EXPECT_EQ(W_submod(1, 2, p), p - 1);
  EXPECT_EQ(W_negmod(0, p), 0UL);
  EXPECT_EQ(W_mulmod(p - 1, p - 1, p), 1UL);
  // squares whose 33rd bit of the middle term matters
  for (ulong a : {0xFFFFFFFAUL, 0x8000FFFFUL, 0xFFFF8000UL, 123456789UL})
    EXPECT_EQ(W_sqrmod(a % p, p), (ulong)(((uint64_t)(a % p) * (a % p)) % p)) << a;
}

TEST(Words, ProductsAndPowers) {
  // The moduli lie on both sides of the points where a product of residues outgrows a word: 65521
  // squared is just below 2^32 and 65537 squared just above.
  const ulong ps[] = {2, 3, 46337, 65521, 65537, 2147483647UL, 4294967291UL};
  uint64_t s = 12345;
  for (ulong p : ps)
    for (int k = 0; k < 200; k++) {
      // A fixed seed and a 64-bit congruential step give the same operands on every run.
      s = s * 6364136223846793005ULL + 1442695040888963407ULL;
      ulong a = (ulong)(s >> 32) % p, b = (ulong)s % p;
      EXPECT_EQ(W_mulmod(a, b, p), (ulong)((uint64_t)a * b % p));
      EXPECT_EQ(W_sqrmod(a, p), (ulong)((uint64_t)a * a % p));
      ulong n = (ulong)(s >> 17);
      // Reference power by squaring in 64 bits; both factors stay below p, hence below 2^32, so no
      // product overflows.
      uint64_t r = 1, x = a;
      for (ulong m = n; m; m >>= 1, x = x * x % p)
        if (m & 1) r = r * x % p;
      EXPECT_EQ(W_powmod(a, n, p), (ulong)r) << a << "^" << n << " mod " << p;
    }
  EXPECT_EQ(W_powmod(0, 0, 7), 1UL);
  EXPECT_EQ(W_powmod(5, 1, 7), 5UL);
  EXPECT_EQ(W_powmod(0, 9, 7), 0UL);
  EXPECT_EQ(W_powmod(0, 0, 1), 0UL);  // the residue 1 modulo 1
}

TEST(Words, SignedDivisions) {
  long r;
  // Division truncates toward zero and the remainder takes the sign of the dividend: -7 = 2 * -3 -
  // 1. sword_mod gives the residue 1 instead, which is not negative.
  EXPECT_EQ(sword_divrem(-7, 2, &r), -3);
  EXPECT_EQ(r, -1);
  EXPECT_EQ(sword_mod(-7, 2), 1);
  EXPECT_EQ(sword_divrem(7, -2, &r), -3);
  EXPECT_EQ(r, 1);
  EXPECT_VESK_ERROR(sword_div(1, 0), e_DIVZERO);
  ulong av = avma;
  // Builds 2^32 by hand: two header words, then the limbs 1 and 0, most significant first.
  GEN big = alloc_int(4);
  big[1] = (long)(sign_field(1) | 4);
  big[2] = 1;
  big[3] = 0;
  EXPECT_EQ(sword_divrem_Z(-9, big, &r), 0);  // divisor exceeds every word
  EXPECT_EQ(r, -9);
  EXPECT_EQ(sword_divrem_Z(-9, int_from_word(4), &r), -2);
  EXPECT_EQ(r, -1);
  avma = av;
}

TEST(Conversions, WordsAndIntegers) {
  ulong av = avma;
  // 2^31 is one more than a signed word can hold, yet fits an unsigned one, so each conversion
  // below treats it differently.
  GEN two31 = int_from_uword(0x80000000UL);
  EXPECT_VESK_ERROR(int_to_word(two31), e_ITOS);
  EXPECT_EQ(int_to_word(int_from_word(-2147483647L)), -2147483647L);
  EXPECT_EQ(int_from_word(0), gen_0);
  EXPECT_EQ(int_to_uword(two31), 0x80000000UL);
  EXPECT_EQ(int_to_word_or_zero(two31), 0);
  EXPECT_EQ(Z_expo(gen_1), 0);
  EXPECT_EQ(Z_expo(two31), 31);
  EXPECT_EQ(Z_expo(gen_0), EXPO_EXACT);
  GEN small = alloc_int(3);
  // An effective length of 2 makes this a zero with room for one limb. The assignment succeeds
  // because that room exists, whereas the two-word target before it has none.
  small[1] = 2;
  EXPECT_VESK_ERROR(Z_assign(two31, alloc_int(2)), e_ITOI);
  Z_assign(two31, small);
  EXPECT_EQ(int_to_uword(small), 0x80000000UL);
  avma = av;
}

TEST(Conversions, IntoReals) {
  ulong av = avma;
  // 2^64 - 1 into a 3-word real rounds up to 2^64
  GEN x = alloc_int(4);
  x[1] = (long)(sign_field(1) | 4);
  // All 64 bits are set, but the target has a single mantissa word. Rounding carries out of the
  // top, leaving the mantissa 0x80000000 and raising the exponent from 63 to 64.
  x[2] = x[3] = (long)0xFFFFFFFFUL;
  GEN y = alloc_real_inline(3);
  Z_into_real(x, y);
  EXPECT_EQ((ulong)y[2], 0x80000000UL);
  EXPECT_EQ(expo(y), 64);
  EXPECT_EQ(sgn(y), 1);
  GEN z = real_from_word(0, 4);
  EXPECT_EQ(sgn(z), 0);
  // A zero real records its precision in the exponent: four words leave two for the mantissa, 64
  // bits, hence -64.
  EXPECT_EQ(expo(z), -64);
  GEN w = real_from_word(-6, 3);
  EXPECT_EQ(sgn(w), -1);
  EXPECT_EQ(expo(w), 2);
  // 6 is 1.5 * 2^2, and the mantissa is stored with its leading bit set, so 1.5 becomes
  // 0xC0000000.
  EXPECT_EQ((ulong)w[2], 0xC0000000UL);
  GEN one = real_one(4);
  // The sign sits in the top two bits and the exponent 0 is stored as 2^29: 0x40000000 +
  // 0x20000000. For -1 the sign bits are 0xC0000000.
  EXPECT_EQ((ulong)one[1], 0x60000000UL);
  EXPECT_EQ((ulong)real_minus_one(4)[1], 0xE0000000UL);
  GEN shorter = real_from_real(one, 3);
  EXPECT_EQ(lg(shorter), 3);
  EXPECT_EQ((ulong)shorter[2], 0x80000000UL);
  avma = av;
}

// A real of two words has no mantissa: assigning into it writes nothing past
// the object and leaves a zero whose exponent is that of the value.
TEST(Conversions, IntoTwoWordReals) {
  ulong av = avma;
  // Allocated before y, this word lies directly above it, where a write to a third word of y would
  // land.
  GEN guard = alloc_words(1);
  guard[0] = 0x5a5a5a5a;
  GEN y = alloc_real_inline(2);
  word_into_real(-6, y);
  EXPECT_EQ(sgn(y), 0);
  EXPECT_EQ(expo(y), 2);
  Z_into_real(int_from_uword(0x80000000UL), y);
  EXPECT_EQ(expo(y), 31);
  any_into_real(real_from_word(5, 4), y);
  EXPECT_EQ(expo(y), 2);
  EXPECT_EQ(guard[0], 0x5a5a5a5a);
  avma = av;
}

TEST(Constructors, SharingAndOrder) {
  ulong av = avma;
  GEN m = zero_mat(2, 3);
  // All columns of zero_mat are one object, so writing an entry through one column would change
  // every column; zero_mat_fresh is the form whose columns are separate.
  EXPECT_EQ(comp(m, 1), comp(m, 2));
  EXPECT_EQ(comp(m, 2), comp(m, 3));
  GEN f = zero_mat_fresh(2, 3);
  EXPECT_NE(comp(f, 1), comp(f, 2));
  GEN r = int_from_word(3), n = int_from_word(7);
  // The residue is the first argument but the modulus is stored first.
  GEN im = make_intmod(r, n);
  EXPECT_EQ(comp(im, 1), n);
  EXPECT_EQ(comp(im, 2), r);
  GEN u = unit_col(3, 2);
  EXPECT_EQ(comp(u, 2), gen_1);
  EXPECT_EQ(comp(u, 3), gen_0);
  EXPECT_EQ(comp(make_intmod_words(0, 5), 2), gen_0);
  avma = av;
}
