// Integer products and squares.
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
