// Gcds, Bezout relations, inverses, rational reconstruction and square
// roots: the fixed cases and the errors.
#include "tests/kernel/kernel_test.h"

using namespace vesk;
using namespace ktest;

// W_gcd takes signed words and returns an unsigned one, because the gcd of -2^31 with 0 is 2^31,
// which a long cannot hold. A zero operand gives the magnitude of the other. W_lcm is signed and
// keeps the sign of the product, so -4 and 6 give -12.
TEST_F(Kernel, WordGcds) {
  EXPECT_EQ(W_gcd(0, -7), 7UL);
  EXPECT_EQ(W_gcd(12, 18), 6UL);
  EXPECT_EQ(W_gcd(-2147483647 - 1, 0), 0x80000000UL);
  EXPECT_EQ(W_gcd(-2147483647 - 1, -2147483647 - 1), 0x80000000UL);
  EXPECT_EQ(W_gcd(96, 1024), 32UL);
  EXPECT_EQ(W_gcd_odd(0, 9), 9UL);
  EXPECT_EQ(W_gcd_odd(24, 9), 3UL);
  EXPECT_EQ(W_lcm(4, 6), 12);
  EXPECT_EQ(W_lcm(0, 5), 0);
  EXPECT_EQ(W_lcm(-4, 6), -12);
  long u, v;
  EXPECT_EQ(W_xgcd(0, -5, &u, &v), 5UL);
  EXPECT_EQ(u, 0);
  EXPECT_EQ(v, -1);
  EXPECT_EQ(W_xgcd(-1, 9, &u, &v), 1UL);
  EXPECT_EQ(u, -1);
  EXPECT_EQ(v, 0);
  // For two zeros the cofactors are 1 and 0, unlike bezout below, which sets both to gen_0.
  EXPECT_EQ(W_xgcd(0, 0, &u, &v), 0UL);
  EXPECT_EQ(u, 1);
  EXPECT_EQ(v, 0);
  EXPECT_EQ(W_xgcd(240, -46, &u, &v), 2UL);
  // Cofactors are not unique, so the relation is checked rather than their values.
  EXPECT_EQ(240 * u - 46 * v, 2);
}

TEST_F(Kernel, WordExtendedEuclidForms) {
  ulong u, u1, v, v1;
  long s;
  // 240 = 5 * 46 + 10, 46 = 4 * 10 + 6, 10 = 6 + 4, 6 = 4 + 2, 4 = 2 * 2.
  EXPECT_EQ(W_xgcd_full(240, 46, false, &u, &u1, &v, &v1, &s), 2UL);
  // The cofactors come back as magnitudes with one common sign in s: 47 * 46 - 9 * 240 = 2162 -
  // 2160 = 2.
  EXPECT_EQ(s * ((long)v * 46 - (long)u * 240), 2);
  EXPECT_EQ(u1, 23UL);  // the cofactors of the zero remainder: 46/2, 240/2
  EXPECT_EQ(v1, 120UL);
  // Stopping at 1 is enough for an inverse: 7 * 3 = 21 = 1 mod 10.
  EXPECT_EQ(W_xgcd_half(10, 7, true, &v, &v1, &s), 1UL);
  // A negative s would make the inverse 10 - v; here v is 3 and is used as it stands.
  EXPECT_EQ((s > 0 ? v : 10 - v) % 10, 3UL);
  // The bounded form stops before a cofactor passes the bound.
  // The cofactors of 46 run 0, 1, 5, 21, 26: the bound 21 keeps (10, 6).
  EXPECT_EQ(W_xgcd_bounded(240, 46, &u, &u1, &v, &v1, &s, 21), 10UL);
  EXPECT_EQ(v, 5UL);
  EXPECT_EQ(v1, 21UL);
  // Here 5 * 46 - 1 * 240 = -10, so s must be -1.
  EXPECT_EQ(s * ((long)v * 46 - (long)u * 240), 10);
}

TEST_F(Kernel, WordInverse) {
  EXPECT_EQ(W_invmod(3, 7), 5UL);
  // Modulo 1 the only residue is 0, and it counts as its own inverse.
  EXPECT_EQ(W_invmod(0, 1), 0UL);
  // This is -1 modulo 2^32 - 1, its own inverse, at the top of the word range.
  EXPECT_EQ(W_invmod(0xFFFFFFFEUL, 0xFFFFFFFFUL), 0xFFFFFFFEUL);
  EXPECT_VESK_ERROR(W_invmod(2, 4), e_INV);
  EXPECT_EQ(W_divmod(6, 3, 7), 2UL);
}

TEST_F(Kernel, WordInverseErrorNamesTheResidue) {
  // The trap has to be set before the failing call and removed after it. The catch is empty
  // because the test looks at error_object, which must be Mod(2, 4): modulus first, then residue.
  trap_cell* cell = trap_push(e_INV);
  try {
    W_invmod(2, 4);
  } catch (const vesk_exception&) {
  }
  trap_pop(cell);
  EXPECT_NE(error_object, nullptr);
  EXPECT_EQ(typ(error_object), t_INTMOD);
  EXPECT_TRUE(Z_equal_sword(4, comp(error_object, 1)));
  EXPECT_TRUE(Z_equal_sword(2, comp(error_object, 2)));
}

TEST_F(Kernel, IntegerGcd) {
  EXPECT_Z(Z_gcd(Z("-0xc"), gen_0), "0xc");
  EXPECT_EQ(Z_gcd(gen_0, gen_0), gen_0);
  GEN x = Z("-0x123456789abcdef0123");
  EXPECT_Z(Z_gcd(x, x), "0x123456789abcdef0123");
  EXPECT_Z(Z_gcd(x, Z_neg_copy(x)), "0x123456789abcdef0123");
  // The common factor is a power of two spanning whole limbs: 2^100 and 3 * 2^64 share 2^64.
  EXPECT_Z(Z_gcd(Z_pow2(100), Z_mul_uword(3, Z_pow2(64))), "0x10000000000000000");
  EXPECT_Z(Z_gcd(Z("0x1000000000000000000000001"), Z("0x3")), "0x1");
}

TEST_F(Kernel, BezoutRelations) {
  GEN u, v;
  EXPECT_EQ(bezout(gen_0, gen_0, &u, &v), gen_0);
  EXPECT_EQ(u, gen_0);
  EXPECT_EQ(v, gen_0);
  EXPECT_Z(bezout(Z("-0x4"), gen_0, &u, &v), "0x4");
  EXPECT_Z(u, "-0x1");
  EXPECT_EQ(v, gen_0);
  EXPECT_Z(bezout(gen_0, Z("0x9"), &u, &v), "0x9");
  EXPECT_EQ(u, gen_0);
  EXPECT_Z(v, "0x1");
  // A null address is accepted for a cofactor the caller does not want.
  EXPECT_Z(bezout(Z("0x5"), Z("-0x3"), nullptr, &v), "0x1");
  // 15 * 1 + 6 * -2 = 3.
  EXPECT_Z(bezout(Z("0xf"), Z("0x6"), &u, &v), "0x3");
  EXPECT_Z(u, "0x1");
  EXPECT_Z(v, "-0x2");
  EXPECT_VESK_ERROR(bezout(alloc_typed(2, t_VEC), gen_1, &u, &v), 33);
}

// On success invmod returns 1 and sets res to the inverse; otherwise it returns 0 and sets res to
// the gcd, as for 4 and 6 with res 2. The sign of the modulus is ignored, modulus 1 succeeds with
// 0, and modulus 0 fails in these rows with |a|. Because res is set either way, it is checked in
// each row.
TEST_F(Kernel, ModularInverses) {
  struct {
    const char *a, *b;
    long ok;
    const char* res;
  } cases[] = {
      {"0x3", "0x7", 1, "0x5"},
      {"0x4", "0x6", 0, "0x2"},
      {"0x5", "0x1", 1, "0x0"},
      {"0x5", "0x0", 0, "0x5"},
      {"-0x5", "0x0", 0, "0x5"},
      {"0xc", "0x6", 0, "0x6"},
      {"-0x3", "0x7", 1, "0x2"},
      {"0x3", "-0x7", 1, "0x5"},
      {"0x2", "0x100000000000000000000000000000001", 1, "0x80000000000000000000000000000001"},
      {"0x100000000000000000000000000000001", "0x2", 1, "0x1"},
      {"0x6", "0x100000000000000000000000000000002", 0, "0x6"},
      {"0x4", "0x100000000000000000000000000000002", 0, "0x2"},
  };
  for (auto& c : cases) {
    GEN res = nullptr;
    EXPECT_EQ(invmod(Z(c.a), Z(c.b), &res), c.ok) << c.a << " mod " << c.b;
    EXPECT_Z(res, c.res) << c.a << " mod " << c.b;
  }
  GEN res;
  EXPECT_VESK_ERROR(invmod(gen_1, alloc_typed(2, t_VEC), &res), 33);
}

TEST_F(Kernel, RationalReconstruction) {
  GEN a, b;
  EXPECT_EQ(ratlift(gen_0, Z("0x65"), &a, &b, Z("0x5"), Z("0x5")), 1);
  EXPECT_EQ(a, gen_0);
  EXPECT_TRUE(Z_equal_sword(1, b));
  // A numerator bound of 0 allows only the fraction 0, so 7 has no answer: the return value is 0,
  // not an error.
  EXPECT_EQ(ratlift(Z("0x7"), Z("0x65"), &a, &b, gen_0, Z("0x5")), 0);
  // 2/3 mod 101 = 68.
  EXPECT_EQ(ratlift(Z("68"), Z("101"), &a, &b, Z("0x5"), Z("0x5")), 1);
  // Check: 3 * 68 = 204 = 2 * 101 + 2.
  EXPECT_Z(a, "0x2");
  EXPECT_Z(b, "0x3");
  // -2/3 mod 101 = 33.
  EXPECT_EQ(ratlift(Z("33"), Z("101"), &a, &b, Z("0x5"), Z("0x5")), 1);
  // Check: 3 * 33 = 99 = 101 - 2; the numerator carries the sign and the denominator stays
  // positive.
  EXPECT_Z(a, "-0x2");
  EXPECT_Z(b, "0x3");
  EXPECT_VESK_ERROR(ratlift(Z("3"), Z("101"), &a, &b, Z("5"), gen_0), e_MISC);
  EXPECT_VESK_ERROR(ratlift(Z("3"), Z("101"), &a, &b, Z("-1"), Z("5")), e_MISC);
  // Twice the product of the bounds must stay below the modulus for the fraction to be unique: 2 *
  // 10 * 6 = 120 exceeds 101, while 2 * 5 * 5 = 50 is accepted above.
  EXPECT_VESK_ERROR(ratlift(Z("3"), Z("101"), &a, &b, Z("10"), Z("6")), e_MISC);
  // The residue must already be reduced, so both 101 and -1 are refused.
  EXPECT_VESK_ERROR(ratlift(Z("101"), Z("101"), &a, &b, Z("5"), Z("5")), e_MISC);
  EXPECT_VESK_ERROR(ratlift(Z("-1"), Z("101"), &a, &b, Z("5"), Z("5")), e_MISC);
  EXPECT_VESK_ERROR(ratlift(Z("1"), Z("101"), &a, &b, Z("5"), alloc_typed(2, t_VEC)), 33);
}

TEST_F(Kernel, SquareRoots) {
  GEN r;
  EXPECT_Z(Z_sqrtint(Z("0xffffffffffffffff"), &r), "0xffffffff");
  // The remainder is 2^33 - 2, twice the root and so the largest it can be.
  EXPECT_Z(r, "0x1fffffffe");
  EXPECT_Z(Z_sqrtint(gen_1, &r), "0x1");
  EXPECT_EQ(r, gen_0);
  EXPECT_EQ(Z_sqrtint(gen_0, &r), gen_0);
  EXPECT_EQ(r, gen_0);
  EXPECT_Z(Z_sqrtint(Z("0x10000000000000000"), &r), "0x100000000");
  EXPECT_EQ(r, gen_0);
  EXPECT_Z(Z_sqrtint(Z("0xfffffffffffffffffffffffffffffffe"), &r), "0xffffffffffffffff");
  EXPECT_Z(r, "0x1fffffffffffffffd");
  EXPECT_Z(Z_sqrtint(Z("0x3"), nullptr), "0x1");
  EXPECT_EQ(W_sqrt(0xFFFFFFFFUL), 0xFFFFUL);
  // 0xFFFF squared is 0xFFFE0001, so this value and the one below it must give different roots.
  EXPECT_EQ(W_sqrt(0xFFFE0001UL), 0xFFFFUL);
  EXPECT_EQ(W_sqrt(0xFFFE0000UL), 0xFFFEUL);
  // The normalised limb form: N = s^2 + r with 0 <= r <= 2 s.
  GEN n = Z("0x4000000000000000000000000000000000000000000000000000000000000001");
  // The limb form takes a bare limb pointer and a count, hence the two header words skipped in
  // both. N is 2^254 + 1, so the root is 2^127.
  GEN s = Z_sqrtrem_limbs(n + 2, lgefint(n) - 2, &r);
  EXPECT_Z(s, "0x80000000000000000000000000000000");
  EXPECT_Z(r, "0x1");
}
