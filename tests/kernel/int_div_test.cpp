// Integer quotients: signs of the three modes, Knuth's add-back, the
// Euclidean forms, word divisors, exact division and Montgomery reduction.
#include "tests/kernel/kernel_test.h"

using namespace vesk;
using namespace ktest;

// The pair q, r truncates towards zero, so r takes the sign of x. The pair fq, fr keeps 0 <= fr <
// |y| for either sign of y: 7 by -2 gives -3 and 1, where rounding down would give -4 and -1, and
// -7 by -2 gives 4 and 1.
TEST_F(Kernel, TruncatedAndFloorSigns) {
  struct {
    const char *x, *y, *q, *r, *fq, *fr;
  } cases[] = {
      {"0x7", "-0x2", "-0x3", "0x1", "-0x3", "0x1"},
      {"-0x7", "0x2", "-0x3", "-0x1", "-0x4", "0x1"},
      {"-0x7", "-0x2", "0x3", "-0x1", "0x4", "0x1"},
      {"0x7", "0x2", "0x3", "0x1", "0x3", "0x1"},
      {"-0x6", "0x2", "-0x3", "0x0", "-0x3", "0x0"},
      {"0x2", "0x7", "0x0", "0x2", "0x0", "0x2"},
      {"-0x2", "0x7", "0x0", "-0x2", "-0x1", "0x5"},
      {"-0x7", "-0x7", "0x1", "0x0", "0x1", "0x0"},
      // Divisors beyond the one-word paths of the Euclidean form.
      {"-0x1000000000000000000000007", "0x80000000", "-0x20000000000000000", "-0x7",
       "-0x20000000000000001", "0x7ffffff9"},
      {"-0x1000000000000000000000007", "-0x100000000000000001", "0xfffffff",
       "-0xffffffffff0000008", "0x10000000", "0xffffff9"},
      {"0x1000000000000000000000007", "-0x100000000000000001", "-0xfffffff",
       "0xffffffffff0000008", "-0xfffffff", "0xffffffffff0000008"},
  };
  for (auto& c : cases) {
    GEN x = Z(c.x), y = Z(c.y), r = nullptr, fr = nullptr;
    EXPECT_Z(Z_divrem(x, y, &r), c.q) << c.x << " / " << c.y;
    EXPECT_Z(r, c.r) << c.x << " % " << c.y;
    // DIV_QUOT and DIV_REM stand in for the address of the remainder and select the one result
    // that is returned.
    EXPECT_Z(Z_divrem(x, y, DIV_QUOT), c.q);
    EXPECT_Z(Z_divrem(x, y, DIV_REM), c.r);
    EXPECT_Z(Z_div(x, y), c.q);
    EXPECT_Z(Z_divrem_floor(x, y, &fr), c.fq) << c.x << " floor/ " << c.y;
    EXPECT_Z(fr, c.fr);
    EXPECT_Z(Z_divrem_floor(x, y, DIV_QUOT), c.fq);
    EXPECT_Z(Z_divrem_floor(x, y, DIV_REM), c.fr);
    // Z_mod agrees with the non-negative remainder, not the truncated one: -7 mod 2 is 1.
    EXPECT_Z(Z_mod(x, y), c.fr);
  }
}

TEST_F(Kernel, DivisionByZero) {
  // The remainder of 0 by 0 is the one case here that returns a value; the quotient of the same
  // operands raises, and so does the remainder of 5 by 0.
  EXPECT_EQ(Z_divrem(gen_0, gen_0, DIV_REM), gen_0);
  EXPECT_VESK_ERROR(Z_divrem(gen_0, gen_0, DIV_QUOT), e_DIVZERO);
  EXPECT_VESK_ERROR(Z_divrem(Z("0x5"), gen_0, DIV_REM), e_DIVZERO);
  long r;
  ulong ur;
  EXPECT_VESK_ERROR(Z_divrem_sword(Z("0x5"), 0, &r), e_DIVZERO);
  EXPECT_VESK_ERROR(Z_divrem_uword(Z("0x5"), 0, &ur), e_DIVZERO);
  EXPECT_VESK_ERROR(Z_mod_word(Z("0x5"), 0), e_DIVZERO);
  EXPECT_VESK_ERROR(Z_divexact(Z("0x5"), gen_0), e_DIVZERO);
  EXPECT_VESK_ERROR(Z_divrem_floor(Z("0x5"), gen_0, DIV_QUOT), e_DIVZERO);
  EXPECT_VESK_ERROR(Z_divrem_floor_sword(Z("0x5"), 0, DIV_REM), e_DIVZERO);
}

TEST_F(Kernel, KnuthAddBackAndEstimates) {
  // 2^96 / (2^64 + 1): the first estimate is one too large.
  GEN r;
  // By hand: (2^32 - 1)(2^64 + 1) = 2^96 - 2^64 + 2^32 - 1, which leaves 2^64 - 2^32 + 1, still
  // below the divisor.
  EXPECT_Z(Z_divrem(Z_pow2(96), Z("0x10000000000000001"), &r), "0xffffffff");
  EXPECT_Z(r, "0xffffffff00000001");
  // The dividend's top word equals the divisor's top limb: estimate 2^32-1.
  EXPECT_Z(Z_divrem(Z("0x80000000ffffffff00000000"), Z("0x80000000ffffffff"), &r), "0x100000000");
  EXPECT_EQ(r, gen_0);
  // The quotient is the largest single limb. One more would need 0xffffffff0000000100000000, which
  // passes the dividend by 2^32.
  EXPECT_Z(Z_divrem(Z("0xffffffff0000000000000000"), Z("0xffffffff00000001"), &r), "0xffffffff");
  EXPECT_Z(r, "0xfffffffe00000001");
  // A divisor with top limb 1 (largest normalisation shift).
  EXPECT_Z(Z_divrem(Z("0x123456789abcdef0123456789"), Z("0x100000001"), &r), "0x12345678888888778");
  EXPECT_Z(r, "0x9abce011");
}

TEST_F(Kernel, DivisionResultsEndAtTheEntryMark) {
  ulong av = avma;
  GEN x = Z("0x123456789abcdef0123456789abcdef"), y = Z("0x1111111111111111");
  ulong mark = avma;
  GEN r;
  GEN q = Z_divrem(x, y, &r);
  // No workspace may stay behind: the quotient ends at the mark taken before the call, the
  // remainder lies directly below it, and avma points at the remainder. Resetting avma to the mark
  // therefore frees both.
  EXPECT_EQ((ulong)(q + lg(q)), mark);
  EXPECT_EQ(r + lg(r), q);
  EXPECT_EQ((ulong)r, avma);
  avma = mark;
  GEN m = Z_mod(Z_neg_copy(x), y);
  (void)av;
  // The negated copy of x is still on the stack and takes lgefint(x) words of 4 bytes, so the
  // remainder ends that far below the mark.
  EXPECT_EQ((ulong)(m + lg(m)), mark - 4 * (ulong)lgefint(x));
}

TEST_F(Kernel, WordDivisors) {
  long r;
  ulong ur;
  EXPECT_Z(Z_divrem_sword(Z("-0x7"), 2, &r), "-0x3");
  // The remainder is a signed word with the sign of the dividend, whatever the sign of the
  // divisor.
  EXPECT_EQ(r, -1);
  EXPECT_Z(Z_divrem_sword(Z("0x7"), -2, &r), "-0x3");
  EXPECT_EQ(r, 1);
  EXPECT_EQ(Z_divrem_sword(Z("-0x3"), 5, &r), gen_0);
  EXPECT_EQ(r, -3);
  EXPECT_EQ(Z_divrem_sword(gen_0, 5, &r), gen_0);
  EXPECT_EQ(r, 0);
  // The unsigned form works on the absolute value: 2^64 = 3 * 0x5555555555555555 + 1, and neither
  // result shows that the dividend was negative. A caller who needs the sign must apply it.
  EXPECT_Z(Z_divrem_uword(Z("-0x10000000000000000"), 3, &ur), "0x5555555555555555");
  EXPECT_EQ(ur, 1UL);
  EXPECT_Z(Z_div_sword(Z("0x10000000000000000"), -2147483647 - 1), "-0x200000000");
  EXPECT_EQ(Z_mod_word(Z("-0x1"), 5), 4UL);
  EXPECT_EQ(Z_mod_word(gen_0, 5), 0UL);
  // A negative multiple must give 0; taking the divisor minus the remainder without a test would
  // give 5.
  EXPECT_EQ(Z_mod_word(Z("-0xa"), 5), 0UL);
  GEN fr;
  EXPECT_Z(Z_divrem_floor_sword(Z("-0x7"), 2, &fr), "-0x4");
  EXPECT_Z(fr, "0x1");
  EXPECT_Z(Z_divrem_floor_sword(Z("-0x7"), -2, &fr), "0x4");
  EXPECT_Z(fr, "0x1");
  // With no remainder there is nothing to adjust, so the quotient stays 4 where -7 above was moved
  // from 3 to 4.
  EXPECT_Z(Z_divrem_floor_sword(Z("-0x8"), -2, &fr), "0x4");
  EXPECT_EQ(fr, gen_0);
  // The divisor's magnitude 2^31 exists only as an unsigned word: -7 + 2^31 = 0x7ffffff9.
  EXPECT_Z(Z_divrem_floor_sword(Z("-0x7"), -2147483647 - 1, DIV_REM), "0x7ffffff9");
}

// The _into forms write to integers the caller has allocated, and the results are read through
// those same pointers even when they need fewer limbs. Z_mod_into gives the non-negative
// remainder, -7 = -2 * 5 + 3, while the divrem forms truncate and can leave a negative one.
TEST_F(Kernel, RemainderIntoPreallocated) {
  GEN z = Z("0x111111111111111111");
  Z_mod_into(Z("-0x7"), Z("0x5"), z);
  EXPECT_EQ(H(z), "0x3");
  ulong av = avma;
  // The dividend is smaller than the divisor, so it is itself the remainder; its two limbs do not
  // fit the one-limb target.
  EXPECT_VESK_ERROR(Z_mod_into(Z("0x123456789abcdef"), Z("0x1000000000000000"), Z("0x1")), e_ITOI);
  avma = av;
  GEN q = Z("0x111111111111111111"), r = Z("0x111111111111111111");
  av = avma;
  Z_divrem_into(Z("-0x123456789abcdef"), Z("0x1000"), q, r);
  EXPECT_EQ(H(q), "-0x123456789abc");
  EXPECT_EQ(H(r), "-0xdef");
  Z_divrem_sword_into(Z("0x64"), -7, q, r);
  EXPECT_EQ(H(q), "-0xe");
  EXPECT_EQ(H(r), "0x2");
  sword_divrem_into(-100, 7, q, r);
  EXPECT_EQ(H(q), "-0xe");
  EXPECT_EQ(H(r), "-0x2");
  // The divisor exceeds the dividend, so the quotient is zero and the remainder is the whole of
  // -100.
  sword_divrem_Z_into(-100, Z("0x123456789"), q, r);
  EXPECT_EQ(sgn(q), 0);
  EXPECT_EQ(H(r), "-0x64");
  GEN qq;
  EXPECT_TRUE(Z_divides(Z("0x300000000"), Z("-0x3"), &qq));
  EXPECT_Z(qq, "-0x100000000");
  // The quotient is read only after a true answer; after a false one qq must not be relied on.
  EXPECT_FALSE(Z_divides(Z("0x300000001"), Z("0x3"), &qq));
  EXPECT_TRUE(Z_divides_sword(Z("-0x15"), 7, &qq));
  EXPECT_Z(qq, "-0x3");
  EXPECT_FALSE(Z_divides_sword(Z("-0x15"), 4, nullptr));
}

// The divisor must divide the dividend, so most dividends are built as products with a known
// factor.
TEST_F(Kernel, ExactDivision) {
  EXPECT_Z(Z_divexact(Z_pow2(64), Z_pow2(32)), "0x100000000");
  EXPECT_Z(Z_divexact(Z("-0xf"), Z("0x5")), "-0x3");
  EXPECT_EQ(Z_divexact(gen_0, Z("0x5")), gen_0);
  EXPECT_Z(Z_divexact(Z("0x6000000000000000000000000"), Z("-0x600000000")), "-0x10000000000000000");
  GEN a = Z("0xfedcba9876543210fedcba9876543211"), b = Z("0x123456789abcdef1234567");
  EXPECT_Z(Z_divexact(Z_mul(a, b), b), "0xfedcba9876543210fedcba9876543211");
  EXPECT_Z(Z_divexact(Z_mul(a, Z_neg_copy(b)), a), "-0x123456789abcdef1234567");
  // An even divisor has no inverse modulo 2^32. 0x14 = 4 * 5 and 0x60 = 32 * 3 are cases where the
  // power of two must be split off before such an inverse could serve.
  EXPECT_Z(Z_divexact(Z_mul(a, Z("0x14")), Z("0x14")), "0xfedcba9876543210fedcba9876543211");
  EXPECT_Z(Z_divexact_uword(Z("-0x3fffffffc"), 4), "-0xffffffff");
  EXPECT_Z(Z_divexact_uword(Z("0x2fffffffd"), 3), "0xffffffff");
  EXPECT_Z(Z_divexact_uword(Z("-0x15"), 7), "-0x3");
  EXPECT_Z(Z_divexact_uword(Z("0x15"), 1), "0x15");
  EXPECT_Z(Z_divexact_uword(Z_mul(a, Z("0x60")), 0x60), "0xfedcba9876543210fedcba9876543211");
}

// Only odd words have an inverse modulo 2^32. The product is taken in a 32-bit ulong and wraps, so
// comparing it with 1 is the whole test: 3 * 0xAAAAAAAB = 0x200000001 wraps to 1.
TEST_F(Kernel, InverseModuloTwoToThe32) {
  for (ulong a : {1UL, 3UL, 5UL, 7UL, 0xFFFFFFFFUL, 0x12345679UL, 0x80000001UL, 0xDEADBEEFUL})
    EXPECT_EQ(W_inv_2adic(a) * a, 1UL) << a;
  for (ulong a = 1; a < 2000; a += 2) EXPECT_EQ(W_inv_2adic(a) * a, 1UL);
}

TEST_F(Kernel, MontgomeryReduction) {
  EXPECT_EQ(Z_redc(gen_0, Z("0x7"), 0), gen_0);
  // One limb: N = 2^32 - 5, t of two limbs whose top plus the high word wraps.
  ulong N = 0xFFFFFFFBUL;
  // Montgomery reduction adds a multiple of N that clears the low limb of t, so it needs the
  // negated inverse of N modulo 2^32.
  ulong inv = -W_inv_2adic(N);
  GEN t = Z("0xfffffffafffffffb");
  GEN r = Z_redc(t, Z("0xfffffffb"), inv);
  // r = t / 2^32 mod N, possibly not below N; check r 2^32 = t (mod N).
  GEN lhs = Z_mod(Z_shift(r, 32), Z("0xfffffffb"));
  EXPECT_TRUE(Z_equal(lhs, Z_mod(t, Z("0xfffffffb"))));
  EXPECT_LT(Z_cmp(r, Z_pow2(32)), 0);
  (void)N;
}

TEST_F(Kernel, ReductionByARealInverse) {
  // N of several limbs, r = 1/N to a few words more than the quotients need.
  GEN N = Z("0xfedcba9876543210fedcba9876543210fedcba98765432100000000000000001");
  // N has 8 limbs, so prec is 2 * 8 + 3 = 19 words, to suit dividends of up to 16 limbs.
  long prec = 2 * (lgefint(N) - 2) + 3;
  GEN D = alloc_typed(3, t_VEC);
  D[1] = (long)N;
  D[2] = (long)R_sword_div(1, real_from_int(N, prec));
  EXPECT_EQ(Z_rem_by_inverse(N, D), gen_0);
  EXPECT_Z(Z_rem_by_inverse(Z("0x5"), D), "0x5");
  EXPECT_EQ(Z_rem_by_inverse(Z_mul_uword(12345, N), D), gen_0);
  GEN x = Z("0x123456789abcdef");
  for (int i = 0; i < 40; i++) {
    ulong av = avma;
    GEN r = Z_rem_by_inverse(x, D);
    EXPECT_TRUE(r == gen_0 || (ulong)r == avma);  // nothing left above it
    EXPECT_TRUE(normal(r));
    EXPECT_TRUE(Z_equal(r, Z_mod(x, N))) << H(x);
    // The reset comes before x is advanced: r and the values made for the checks are dropped,
    // while the new x is built after it and survives into the next round.
    avma = av;
    x = Z_add_sword(Z_mul(x, Z("0x1f2e3d4c5b6a7988")), i);
    // Dividends are kept below N^2, the range the inverse was sized for.
    if (Z_cmp(x, Z_sqr(N)) >= 0) x = Z_mod(x, Z_sqr(N));
  }
  // Values just around multiples of N, where the estimate may be one off.
  for (long k : {1L, 2L, 1000L, 0x7fffffffL}) {
    GEN m = Z_mul_uword((ulong)k, N);
    // For k N - 1 a quotient estimate of k leaves -1, and N must be added back. For k N + 1 an
    // estimate of k - 1 leaves N + 1, and N must be subtracted.
    EXPECT_Z(Z_rem_by_inverse(Z_sub_sword(m, 1), D), H(Z_sub_sword(N, 1)));
    EXPECT_Z(Z_rem_by_inverse(Z_add_sword(m, 1), D), "0x1");
  }
  // An inverse too short for the product: the truncation loses precision.
  D[2] = (long)R_sword_div(1, real_from_int(N, 3));
  // The quotient N needs eight limbs, which an inverse of length 3 cannot determine, so an error
  // is raised in place of a wrong remainder.
  EXPECT_VESK_ERROR(Z_rem_by_inverse(Z_sqr(N), D), e_PREC);
}

#if defined(__SANITIZE_ADDRESS__)
// Only the sanitizer build checks that an exact division is exact.
TEST_F(Kernel, InexactDivisionIsCaughtUnderSanitizers) {
  EXPECT_VESK_ERROR(Z_divexact(Z("0x100000001"), Z("0x3")), e_BUG);
  EXPECT_VESK_ERROR(Z_divexact_uword(Z("0x100000001"), 3), e_BUG);
  // A true multiple must pass the same check.
  EXPECT_Z(Z_divexact(Z("0x300000003"), Z("0x3")), "0x100000001");
}
#endif
