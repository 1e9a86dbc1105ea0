// Integer products and squares.
#include <climits>

#include "tests/kernel/kernel_test.h"

using namespace vesk;
using namespace ktest;

TEST_F(Kernel, ProductsEdgeCases) {
  GEN x = Z("0x123456789");
  EXPECT_EQ(Z_mul(x, gen_0), gen_0);
  EXPECT_EQ(Z_mul(gen_0, x), gen_0);
  GEN m = Z_mul(Z("0xffffffff"), Z("0xffffffff"));
  EXPECT_Z(m, "0xfffffffe00000001");
  EXPECT_EQ((ulong)m[2], 0xFFFFFFFEUL);
  EXPECT_EQ(m[3], 1);
  EXPECT_Z(Z_mul(Z("-0x10000000000000000"), Z("0x3")), "-0x30000000000000000");
  EXPECT_Z(Z_mul(Z("-0x2"), Z("-0x3")), "0x6");
  EXPECT_Z(Z_sqr(Z("-0xffffffffffffffff")), "0xfffffffffffffffe0000000000000001");
  EXPECT_EQ(Z_sqr(gen_0), gen_0);
  EXPECT_EQ(Z_mul_limbs(x + 2, x + 2, 0, 2), gen_0);
  EXPECT_EQ(Z_sqr_limbs(x + 2, 0), gen_0);
}

TEST_F(Kernel, WordProducts) {
  GEN y = Z("-0x100000001");
  EXPECT_Z(Z_mul_sword(-1, y), "0x100000001");
  EXPECT_Z(Z_mul_sword(3, y), "-0x300000003");
  EXPECT_Z(Z_mul_uword(0xFFFFFFFFUL, y), "-0xffffffffffffffff");
  EXPECT_EQ(Z_mul_uword(0, y), gen_0);
  EXPECT_EQ(Z_mul_sword(5, gen_0), gen_0);
  EXPECT_Z(Z_mul_swords(-2147483647 - 1, -2147483647 - 1), "0x4000000000000000");
  EXPECT_Z(Z_mul_swords(-3, 7), "-0x15");
  EXPECT_EQ(Z_mul_swords(0, 7), gen_0);
  EXPECT_Z(Z_mul_uwords(0xFFFFFFFFUL, 2), "0x1fffffffe");
  EXPECT_EQ(lgefint(Z_mul_uwords(3, 5)), 3);
  EXPECT_Z(Z_add_uword_mul(7, 9, gen_0), "0x7");
  EXPECT_EQ(Z_add_uword_mul(0, 9, gen_0), gen_0);
  EXPECT_Z(Z_add_uword_mul(1, 0xFFFFFFFFUL, Z("-0xffffffff")), "0xfffffffe00000002");
  EXPECT_Z(Z_add_uword_mul(0xFFFFFFFFUL, 1, Z("0x1")), "0x100000000");
}

TEST_F(Kernel, ShiftedSums) {
  EXPECT_Z(Z_add_shifted(Z("0x1"), Z("0x2"), 1), "0x100000002");
  EXPECT_Z(Z_add_shifted(Z("0x1"), Z("0xffffffffffffffff"), 1), "0x100000000ffffffff");
  EXPECT_Z(Z_add_shifted(Z("0xffffffff"), Z("0x1ffffffff"), 1), "0x100000000ffffffff");
  EXPECT_Z(Z_add_shifted(Z("0xffffffff"), Z("0xffffffff00000000"), 1), "0x1fffffffe00000000");
  EXPECT_Z(Z_add_shifted(Z("0x5"), gen_0, 2), "0x50000000000000000");
  EXPECT_Z(Z_add_shifted(gen_0, Z("0x5"), 2), "0x5");
}

// A Karatsuba limit changed in the process takes effect at the next call.
TEST_F(Kernel, ThresholdsAreReadAtEachCall) {
  EXPECT_EQ(kara_mul_limit, 32);
  EXPECT_EQ(kara_sqr_limit, 62);
  long want[17] = {10, 6, 130, 90, 24, 87, 100, 200, 1000, 6000, -1, -1, 70, 139, 294, 32, 62};
  for (int i = 0; i < 17; i++) EXPECT_EQ(kernel_data.thresholds[i], want[i]) << i;
  // Laid out as one block: thresholds, the two scratch integers, the state.
  EXPECT_EQ((void*)kernel_data.scratch_neg, (void*)(kernel_data.thresholds + 17));
  EXPECT_EQ((void*)kernel_data.scratch_pos, (void*)(kernel_data.scratch_neg + 3));
  EXPECT_EQ((void*)&kernel_data.rand_state, (void*)(kernel_data.scratch_pos + 3));
  GEN x = Z("0x" + std::string(8 * 40, '9'));
  GEN ref = Z_mul(x, x);
  GEN refs = Z_sqr(x);
  EXPECT_TRUE(Z_equal(ref, refs));
  for (long t : {2L, 3L, 5L, 16L}) {
    kara_mul_limit = t;
    kara_sqr_limit = t;
    EXPECT_TRUE(Z_equal(Z_mul(x, x), ref)) << t;
    EXPECT_TRUE(Z_equal(Z_sqr(x), ref)) << t;
  }
  kara_mul_limit = 32;
  kara_sqr_limit = 62;
}

// Products by transforms against the Karatsuba products of the same limbs:
// random operands, operands of all-ones limbs (the largest coefficients
// the transform must carry), unbalanced ones that go through blocks of the
// shorter length, and lengths on both sides of a power of two.
TEST_F(Kernel, TransformProductsMatchKaratsuba) {
  struct limb_case {
    long na, nb;
    bool ones;
  } cases[] = {{700, 700, false}, {700, 700, true},   {1025, 1024, false}, {1023, 1023, true},
               {2048, 2049, false}, {3000, 600, false}, {5000, 650, true},  {1600, 1500, false},
               {900, 899, false}};
  uint64_t s = 12345;
  auto next = [&] {
    s = s * 6364136223846793005ULL + 1442695040888963407ULL;
    return (ulong)(s >> 32);
  };
  auto make = [&](long n, bool ones) {
    GEN z = alloc_int((ulong)n + 2);
    z[1] = (long)(sign_field(1) | (ulong)(n + 2));
    for (long i = 2; i < n + 2; i++) z[i] = (long)(ones ? ~0UL : next());
    z[2] |= 1;
    return z;
  };
  const long km = ntt_mul_limit, ks = ntt_sqr_limit, tm = toom3_mul_limit, ts = toom3_sqr_limit;
  for (const auto& c : cases) {
    GEN a = make(c.na, c.ones), b = make(c.nb, c.ones);
    ntt_mul_limit = ntt_sqr_limit = toom3_mul_limit = toom3_sqr_limit = LONG_MAX;
    GEN ref = Z_mul(a, b), refs = Z_sqr(a);
    toom3_mul_limit = tm;
    toom3_sqr_limit = ts;
    ntt_mul_limit = ntt_sqr_limit = 300;
    EXPECT_TRUE(Z_equal(Z_mul(a, b), ref)) << c.na << " x " << c.nb;
    EXPECT_TRUE(Z_equal(Z_mul(b, a), ref)) << c.nb << " x " << c.na;
    EXPECT_TRUE(Z_equal(Z_sqr(a), refs)) << c.na;
    EXPECT_TRUE(Z_equal(Z_mul(a, a), refs)) << c.na;
  }
  // (2^(32n) - 1)^2 = 2^(64n) - 2^(32n + 1) + 1, by hand
  GEN m = make(1200, true);
  GEN want = Z_add_sword(Z_sub(Z_shift(gen_1, 64 * 1200), Z_shift(gen_1, 32 * 1200 + 1)), 1);
  EXPECT_TRUE(Z_equal(Z_sqr(m), want));
  EXPECT_TRUE(Z_equal(Z_mul(m, m), want));
  ntt_mul_limit = km;
  ntt_sqr_limit = ks;
}

// Products split in three against Karatsuba: random limbs, all-ones limbs
// (the largest evaluations), parts that vanish (the middle, the bottom),
// lengths of every residue modulo 3, the shorter operand just above two
// thirds of the longer, and a limit low enough that the recursion splits
// again and again.
TEST_F(Kernel, ToomProductsMatchKaratsuba) {
  struct limb_case {
    long na, nb;
    int shape;  // 0 random, 1 all ones, 2 middle third zero, 3 bottom third zero
  } cases[] = {{300, 300, 0}, {301, 300, 1}, {302, 250, 0}, {600, 401, 0}, {450, 450, 2},
               {450, 449, 3}, {999, 998, 1}, {64, 64, 0},   {65, 44, 0},  {1500, 1400, 0}};
  uint64_t s = 777;
  auto next = [&] {
    s = s * 6364136223846793005ULL + 1442695040888963407ULL;
    return (ulong)(s >> 32);
  };
  auto make = [&](long n, int shape) {
    GEN z = alloc_int((ulong)n + 2);
    z[1] = (long)(sign_field(1) | (ulong)(n + 2));
    long k = (n + 2) / 3;
    for (long i = 0; i < n; i++) {
      long from_bottom = n - 1 - i;
      bool zero = (shape == 2 && from_bottom >= k && from_bottom < 2 * k) || (shape == 3 && from_bottom < k);
      z[i + 2] = (long)(zero ? 0UL : shape == 1 ? ~0UL : next());
    }
    z[2] |= 1;
    return z;
  };
  const long tm = toom3_mul_limit, ts = toom3_sqr_limit;
  for (long limit : {tm, 9L}) {
    for (const auto& c : cases) {
      GEN a = make(c.na, c.shape), b = make(c.nb, c.shape);
      toom3_mul_limit = toom3_sqr_limit = LONG_MAX;
      GEN ref = Z_mul(a, b), refs = Z_sqr(a), refn = Z_mul(a, Z_neg_copy(b));
      toom3_mul_limit = toom3_sqr_limit = limit;
      SCOPED_TRACE(testing::Message() << c.na << " x " << c.nb << " shape " << c.shape << " limit " << limit);
      EXPECT_TRUE(Z_equal(Z_mul(a, b), ref));
      EXPECT_TRUE(Z_equal(Z_mul(b, a), ref));
      EXPECT_TRUE(Z_equal(Z_sqr(a), refs));
      EXPECT_TRUE(Z_equal(Z_mul(a, Z_neg_copy(b)), refn));
    }
  }
  toom3_mul_limit = tm;
  toom3_sqr_limit = ts;
}
