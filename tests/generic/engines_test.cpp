// Binary powering and product trees, driven by small-word operations
// written here: products of one-limb integers modulo a word prime.
#include <gtest/gtest.h>

#include <string>

#include "kernel/kernel.h"
#include "generic/generic.h"
#include "runtime/runtime.h"
#include "tests/support/support.h"

using namespace vesk;

namespace {

// The data of the test operations: the modulus, the base, call counters and
// an optional number of garbage words allocated by each operation.
struct mod_ops {
  // op_msqr multiplies by base, so base has to equal the element being raised. The product tree
  // tests set both fields to 0 because their operations use neither.
  ulong p, base;
  // The counters add up over calls that share one object; the tests use a new object where they
  // need counts from zero.
  long sqr_calls = 0, msqr_calls = 0, mul_calls = 0;
  ulong garbage = 0;
};

GEN word(ulong u) { return int_from_uword_pos(u); }
// Reads the lowest limb only, so it suits values that fit one word.
ulong val(GEN x) { return int_low_word(x); }

GEN op_sqr(void* d, GEN x) {
  mod_ops* o = (mod_ops*)d;
  o->sqr_calls++;
  // These words are allocated before the result and not used, so each step leaves a dead block on
  // the stack.
  if (o->garbage) alloc_words(o->garbage);
  return word(W_mulmod(val(x), val(x), o->p));
}
// Squares and multiplies by the base in one call, the step for an exponent bit that is 1.
GEN op_msqr(void* d, GEN x) {
  mod_ops* o = (mod_ops*)d;
  o->msqr_calls++;
  if (o->garbage) alloc_words(o->garbage);
  return word(W_mulmod(W_mulmod(val(x), val(x), o->p), o->base, o->p));
}
GEN op_mul(void* d, GEN x, GEN y) {
  mod_ops* o = (mod_ops*)d;
  o->mul_calls++;
  if (o->garbage) alloc_words(o->garbage);
  return word(W_mulmod(val(x), val(y), o->p));
}

// Right-to-left powering over the limbs of n, most significant first: a
// different method from the one tested.
ulong ref_pow(ulong b, const ulong* limbs, int k, ulong p) {
  // The remainder makes r equal 0 when p is 1. From here s runs through b, b^2, b^4 and so on, and
  // r collects those whose bit is set: for exponent 5, b times b^4.
  ulong r = 1 % p, s = b % p;
  // The least significant limb is stored last, so the scan starts at the end.
  for (int i = k - 1; i >= 0; i--)
    for (int j = 0; j < 32; j++) {
      if ((limbs[i] >> j) & 1) r = W_mulmod(r, s, p);
      s = W_mulmod(s, s, p);
    }
  return r;
}

GEN int_of_limbs(const ulong* limbs, int k) {
  GEN n = alloc_int((ulong)k + 2);
  // Writes a positive sign and the length, which counts the two code words. The callers pass a
  // nonzero first limb, as the count of leading zeros in the test below also needs.
  n[1] = (long)(sign_field(1) | (ulong)(k + 2));
  for (int i = 0; i < k; i++) n[2 + i] = (long)limbs[i];
  return n;
}

}  // namespace

TEST(Powering, SmallExponentsCallTheOperationsOnce) {
  mod_ops o{1000003, 7};
  GEN x = word(7);
  GEN y = leftright_pow_u(x, 1, &o, op_sqr, op_msqr);
  // Exponent 1 needs no operation, yet the result is a new object and not x itself.
  EXPECT_NE(y, x);
  EXPECT_EQ(val(y), 7UL);
  EXPECT_EQ(o.sqr_calls + o.msqr_calls, 0);
  EXPECT_EQ(val(leftright_pow_u(x, 2, &o, op_sqr, op_msqr)), 49UL);
  EXPECT_EQ(o.sqr_calls, 1);
  EXPECT_EQ(o.msqr_calls, 0);
  EXPECT_EQ(val(leftright_pow_u(x, 3, &o, op_sqr, op_msqr)), 343UL);
  // Still 1 from the exponent 2 above: the exponent 3, binary 11, adds a single op_msqr.
  EXPECT_EQ(o.sqr_calls, 1);
  EXPECT_EQ(o.msqr_calls, 1);
}

TEST(Powering, WordAndLongExponents) {
  const ulong p = 4294967291UL;  // the largest prime below 2^32
  // Exponent limbs are given most significant first, so {1, 0} is 2^32. The base 4294967290 is p -
  // 1, that is -1 modulo p.
  struct {
    ulong base;
    int k;
    ulong limbs[3];
  } cases[] = {
      {3, 1, {5}},
      {2, 1, {0xFFFFFFFFUL}},
      {123456789, 1, {0x80000000UL}},
      {5, 2, {1, 0}},
      {5, 2, {0x12345678UL, 0x9ABCDEF0UL}},
      {4294967290UL, 3, {7, 0, 0xFFFFFFFFUL}},
      {65537, 3, {0xDEADBEEFUL, 0x01234567UL, 0x89ABCDEFUL}},
  };
  for (auto& c : cases) {
    const ulong want = ref_pow(c.base, c.limbs, c.k, p);
    GEN n = int_of_limbs(c.limbs, c.k);
    mod_ops o{p, c.base};
    EXPECT_EQ(val(leftright_pow(word(c.base), n, &o, op_sqr, op_msqr)), want) << c.base;
    // Squarings are the bits after the leading one; products its other ones.
    long bits = 32 * c.k - W_clz(c.limbs[0]) - 1, ones = -1;
    // Starting at -1 leaves out the leading bit. For exponent 5, binary 101, bits is 32 - 29 - 1 =
    // 2 and ones is -1 + 2 = 1: one op_sqr and one op_msqr.
    for (int i = 0; i < c.k; i++) ones += __builtin_popcountl(c.limbs[i]);
    EXPECT_EQ(o.sqr_calls + o.msqr_calls, bits);
    EXPECT_EQ(o.msqr_calls, ones);
    mod_ops o2{p, c.base};
    // This variant has a separate product in place of op_msqr, so the product count has to match
    // the remaining one bits.
    EXPECT_EQ(val(leftright_pow_sm(word(c.base), n, &o2, op_sqr, op_mul)), want);
    EXPECT_EQ(o2.mul_calls, ones);
    if (c.k == 1) {
      mod_ops o3{p, c.base};
      EXPECT_EQ(val(leftright_pow_sm_u(word(c.base), c.limbs[0], &o3, op_sqr, op_mul)), want);
    }
  }
}

TEST(Powering, LongExponentsCollectGarbage) {
  // Each step leaves 200000 words behind: 95 steps would need 76 MB of a
  // 16 MB stack without collection.
  const ulong limbs[3] = {0x80000000UL, 0x5555AAAAUL, 0x0F0F0F0FUL}, p = 1000003;
  mod_ops o{p, 3};
  o.garbage = 200000;
  const ulong av = avma;
  GEN y = leftright_pow(word(3), int_of_limbs(limbs, 3), &o, op_sqr, op_msqr);
  EXPECT_EQ(val(y), ref_pow(3, limbs, 3, p));
  // The stack grows down from av towards bot, so this requires more than a quarter of the space to
  // be free still.
  EXPECT_GT(avma, bot + ((av - bot) >> 2));
  avma = av;
}

TEST(Powering, ZeroExponentIsRefused) {
  mod_ops o{7, 2};
  // Zero has no leading bit to start from, so callers must deal with that exponent themselves.
  EXPECT_EQ(error_of([&] { leftright_pow_u(word(2), 0, &o, op_sqr, op_msqr); }), e_BUG);
  EXPECT_EQ(error_of([&] { leftright_pow(word(2), gen_0, &o, op_sqr, op_msqr); }), e_BUG);
}

namespace {

std::string tree_log;

GEN logged_mul(void* d, GEN x, GEN y) {
  mod_ops* o = (mod_ops*)d;
  o->mul_calls++;
  if (o->garbage) alloc_words(o->garbage);
  tree_log += std::to_string(val(x)) + "*" + std::to_string(val(y)) + " ";
  // The product is not reduced, so the entries must be small enough for it to fit a word.
  return word(val(x) * val(y));
}

GEN plain_mul(GEN x, GEN y) { return word(val(x) * val(y)); }

GEN vec_of(std::initializer_list<ulong> l) {
  GEN v = alloc_typed(l.size() + 1, t_VEC);
  long i = 1;
  for (ulong u : l) v[i++] = (long)word(u);
  return v;
}

}  // namespace

TEST(ProductTree, PairsNeighboursPassAfterPass) {
  mod_ops o{0, 0};
  tree_log.clear();
  GEN r = vec_prod_tree_fn(vec_of({2, 3, 5, 7, 11}), logged_mul, &o);
  EXPECT_EQ(val(r), 2310UL);
  // The first pass makes 6 and 35 and carries the odd 11 along, the second makes 210, and the
  // third multiplies in the 11.
  EXPECT_EQ(tree_log, "2*3 5*7 6*35 210*11 ");
  EXPECT_EQ(val(vec_prod_tree(vec_of({2, 3, 5, 7, 11, 13}), plain_mul)), 30030UL);
}

TEST(ProductTree, EmptyAndSingleEntries) {
  mod_ops o{0, 0};
  // The empty product is the constant gen_1 itself, while a single entry comes back as a copy;
  // neither calls the operation.
  EXPECT_EQ(vec_prod_tree_fn(alloc_typed(1, t_VEC), logged_mul, &o), gen_1);
  GEN v = vec_of({42});
  GEN r = vec_prod_tree_fn(v, logged_mul, &o);
  EXPECT_NE(r, comp(v, 1));
  EXPECT_EQ(val(r), 42UL);
  EXPECT_EQ(o.mul_calls, 0);
}

TEST(ProductTree, ManyEntriesCollectGarbage) {
  // Collection runs between passes: 3000 products leaving 2000 words each
  // need 24 MB of a 16 MB stack without it, the first pass alone 12 MB.
  const ulong av = avma;
  const long n = 3001;
  GEN v = alloc_typed(n + 1, t_VEC);
  // Entries at even positions are 3. There are 1500 of them up to 3001, so the product is 3^1500.
  for (long i = 1; i <= n; i++) v[i] = (long)word(i % 2 ? 1 : 3);
  mod_ops o{0, 0};
  o.garbage = 2000;
  GEN r = vec_prod_tree_fn(v, [](void* d, GEN x, GEN y) {
    mod_ops* m = (mod_ops*)d;
    alloc_words(m->garbage);
    return word(W_mulmod(val(x), val(y), 1000003));
  }, &o);
  // 3^1500 modulo 1000003.
  const ulong e[1] = {1500};
  EXPECT_EQ(val(r), ref_pow(3, e, 1, 1000003));
  avma = av;
}

TEST(PrecisionLadder, HalvesUpToOne) {
  // Each rung is half the one before, rounded up: 25 gives 13, then 7, 4, 2 and 1.
  struct {
    long n;
    std::vector<long> ladder;
  } cases[] = {{1, {1}}, {2, {2, 1}}, {3, {3, 2, 1}}, {5, {5, 3, 2, 1}},
               {100, {100, 50, 25, 13, 7, 4, 2, 1}}};
  for (auto& c : cases) {
    GEN L = prec_ladder(c.n);
    ASSERT_EQ(typ(L), t_VECSMALL);
    ASSERT_EQ(lg(L), (long)c.ladder.size() + 1) << c.n;
    for (size_t i = 0; i < c.ladder.size(); i++) EXPECT_EQ(L[i + 1], c.ladder[i]);
  }
  // 2^31 - 1 halves 31 times: 32 rungs.
  GEN L = prec_ladder(0x7FFFFFFFL);
  ASSERT_EQ(lg(L), 33);
  // Rounding up takes 2^31 - 1 to 2^30, and 30 exact halvings then lead to rung 32, which is 1.
  EXPECT_EQ(L[2], 1L << 30);
  EXPECT_EQ(L[32], 1);
}

TEST(PrecisionLadder, MaskClimbsTheLadder) {
  ulong mask;
  // For n = 1 the function reports one step although the ladder has a single rung, so this case
  // stays out of the loop below.
  EXPECT_EQ(prec_halving_mask(1, &mask), 1);
  EXPECT_EQ(mask, 1UL);
  for (long n : {2L, 3L, 4L, 5L, 6L, 7L, 8L, 9L, 1000L, 4097L, 65535L, 0x7FFFFFFFL}) {
    long steps = prec_halving_mask(n, &mask);
    GEN L = prec_ladder(n);
    ASSERT_EQ(steps, lg(L) - 2) << n;
    // Doubling 2^30 in the last step for 2^31 - 1 gives 2^31 before the bit is subtracted, which a
    // signed 32-bit word cannot hold.
    int64_t k = 1;
    for (long i = 0; i < steps; i++) {
      // A set bit marks an odd rung. For n = 5 the mask is 6, binary 110, and k goes 1, 2, 3, 5.
      k = 2 * k - (int64_t)((mask >> i) & 1);
      // The ladder is read from its end; its last entry, 1, is the starting value of k.
      EXPECT_EQ(k, L[lg(L) - 2 - i]) << n << " step " << i;
    }
    EXPECT_EQ(k, n);
  }
}

// ---------------------------------------------------------------------------
// The engines with the integer kernel's operations.

namespace {

GEN limbs_int(std::initializer_list<ulong> l) {
  GEN z = alloc_int(l.size() + 2);
  z[1] = (long)(sign_field(1) | (ulong)(l.size() + 2));
  long i = 2;
  for (ulong u : l) z[i++] = (long)u;
  return z;
}

GEN z_sqr(void*, GEN x) { return Z_sqr(x); }
GEN z_mul(void*, GEN x, GEN y) { return Z_mul(x, y); }
// Here the data pointer is the modulus itself, not a mod_ops; the two plain operations above
// ignore it, so they can be given a null pointer.
GEN z_sqr_mod(void* m, GEN x) { return Z_mod(Z_sqr(x), (GEN)m); }
GEN z_mul_mod(void* m, GEN x, GEN y) { return Z_mod(Z_mul(x, y), (GEN)m); }

}  // namespace

TEST(PoweringWithIntegers, ExactPowersMatchRepeatedProducts) {
  GEN x = limbs_int({0x12345UL, 0x6789ABCDUL});
  GEN p = gen_1;
  for (ulong n = 1; n <= 70; n++) {
    p = Z_mul(p, x);
    // Taken after p is updated, so resetting avma drops the result of the powering but keeps the
    // running product for the next round.
    ulong av = avma;
    ASSERT_TRUE(Z_equal(leftright_pow_sm_u(x, n, nullptr, z_sqr, z_mul), p)) << n;
    avma = av;
  }
}

TEST(PoweringWithIntegers, ModularPowersWithLongExponents) {
  // Values from Python's pow.
  GEN m61 = limbs_int({0x1FFFFFFFUL, 0xFFFFFFFFUL});
  GEN r = leftright_pow_sm(int_from_word(3), limbs_int({0x100UL, 5}), m61, z_sqr_mod, z_mul_mod);
  EXPECT_TRUE(Z_equal(r, limbs_int({0x7125ec7UL, 0xa52d6c85UL})));
  GEN m127 = limbs_int({0x7FFFFFFFUL, ~0UL, ~0UL, ~0UL});
  r = leftright_pow_sm(limbs_int({0x1234567UL, 0x89abcdefUL}),
                       limbs_int({0x1234567UL, 0x89abcdefUL, 0x10203UL}), m127, z_sqr_mod,
                       z_mul_mod);
  EXPECT_TRUE(Z_equal(r, limbs_int({0x6bf00637UL, 0x6a7ed738UL, 0x653d87e6UL, 0x1feded65UL})));
}

TEST(PoweringWithIntegers, ProductTreeOfAFactorial) {
  // 300! by the tree against the running product.
  const long n = 300;
  GEN v = alloc_typed(n + 1, t_VEC), f = gen_1;
  for (long i = 1; i <= n; i++) {
    v[i] = (long)int_from_word(i);
    // The running product is built in the same loop, without the tree, and so gives an independent
    // value to compare with.
    f = Z_mul(f, comp(v, i));
  }
  EXPECT_TRUE(Z_equal(vec_prod_tree(v, Z_mul), f));
}
