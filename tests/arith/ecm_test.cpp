// The elliptic curve method: the prime walk past the table, the PRAC chain
// against plain double-and-add, and factors found in numbers of 40 to 80
// digits (the primes drawn with sympy).
#include <gtest/gtest.h>

#include <algorithm>

#include "arith/arith.h"
#include "arith/primality.h"
#include "arith/arith_local.h"
#include "arith/factoring.h"
#include "kernel/kernel.h"
#include "runtime/runtime.h"
#include "tests/support/support.h"

using namespace vesk;
using testsupport::int_from_dec;
using testsupport::StackTest;

namespace {

struct Ecm : StackTest {};

// The walk agrees with nextprime on both sides of the table's end, and the
// wheel position and turn count follow each prime.
TEST_F(Ecm, NextPrimeWalksPastTheTable) {
  const unsigned char* cur = prime_diffs + 1;  // standing on 2
  unsigned char pos = WHEEL210_NONE;
  ulong p = 2;
  while (p < 99991) p = snextpr(p, &cur, &pos, nullptr, 16);
  EXPECT_EQ(p, 99991ul);
  pos = wheel210_index[(p % 210) / 2];
  long turns = 0;
  ulong start = p;
  for (int i = 0; i < 3000; i++) {
    ulong q = snextpr(p, &cur, &pos, &turns, 16);
    ulong av = avma;
    GEN want = nextprime(int_from_uword(p + 1));
    ASSERT_EQ(int_to_uword(want), q) << "after " << p;
    avma = av;
    ASSERT_EQ(pos, wheel210_index[(q % 210) / 2]) << q;
    // a turn ends each time the walk passes 210 k + 1 (position 0)
    ASSERT_EQ(turns, (long)((q - 1) / 210 - (start - 1) / 210)) << q;
    p = q;
  }
  EXPECT_GT(p, maxprime);
}

// Near the top of the word: the walk stops with error 14 instead of
// wrapping round to a small number.
TEST_F(Ecm, NextPrimeRefusesToWrap) {
  const unsigned char* cur = prime_diffs;
  while (*cur) cur++;  // the end of the table
  unsigned char pos = WHEEL210_NONE;
  EXPECT_EQ(snextpr(4294967279ul, &cur, &pos, nullptr, 16), 4294967291ul);
  EXPECT_VESK_ERROR(snextpr(4294967291ul, &cur, &pos, nullptr, 16), e_BUG);
  pos = WHEEL210_NONE;
  EXPECT_VESK_ERROR(snextpr(4294967290ul, &cur, &pos, nullptr, 16), e_BUG);
}

// c curves modulo a prime: [p]X by the chain equals [p]X by doublings and
// additions, for primes that exercise every rule of the chain, and the
// result lies on the curve of its starting point.  The moduli: one with a
// small top limb, one just below 2^128 (sums of residues carry out of the
// top limb) and one of 14 limbs (the product for any length).
TEST_F(Ecm, PracChainMatchesDoubleAndAdd) {
  const long c = 4;
  for (const char* modulus :
       {"1000000000000000000000000000057", "340282366920938463463374607431768211297",
        "7268387242956068905493238078880045343536413606873180602814901991806392881133979233261910"
        "50713763565560762521606266177933534601628614453"}) {
    ulong av = avma;
    GEN n = int_from_dec(modulus);  // prime
    long ln = lgefint(n) + 1;
    const long nint = 2 * c * 8 + 10 * c + 130;
    GEN pool[nint];
    for (long i = 0; i < nint; i++) {
      pool[i] = alloc_int((ulong)ln);
      pool[i][1] = 2;
    }
    GEN *X = pool, *Y = X + 2 * c, *Z = Y + 2 * c, *D = Z + 2 * c, *S = D + 2 * c + 8 * c;
    GEN* W = S + 10 * c;
    ecm_modulus_scope scope(n, W, 129, W[129]);
    for (long i = 0; i < 2 * c; i++) word_into_int(17 + 3 * i, X[i]);
    ecm_enter(2 * c, X);
    // each curve's b, from its starting point
    GEN b[c];
    for (long i = 0; i < c; i++) {
      GEN x = ecm_leave(X[i]), y = ecm_leave(X[c + i]);
      b[i] = Z_mod(Z_sub(Z_sqr(y), Z_add(Z_mul(Z_sqr(x), x), x)), n);
    }
    for (ulong p :
         {3ul, 5ul, 7ul, 11ul, 13ul, 101ul, 211ul, 1009ul, 65537ul, 999983ul, 4294967291ul}) {
      ASSERT_EQ(ellmult_prac(c, p, X, Y, S), 0) << p;
      // double-and-add from the top bit: Z = [p]X; the slots hold residues,
      // not integers, so they are copied word for word
      for (long i = 0; i < 2 * c; i++) std::copy(X[i], X[i] + ln, Z[i]);
      for (int bit = 30 - W_clz(p); bit >= 0; bit--) {
        ASSERT_EQ(elldouble_all(c, Z, Z), 0);
        if ((p >> bit) & 1) {
          ASSERT_EQ(elladd0(c, c, X, Z, Z), 0);
        }
      }
      for (long i = 0; i < 2 * c; i++)
        EXPECT_TRUE(Z_equal(ecm_leave(Y[i]), ecm_leave(Z[i]))) << "p = " << p << " i = " << i;
      for (long i = 0; i < c; i++) {
        GEN x = ecm_leave(Y[i]), y = ecm_leave(Y[c + i]);
        GEN rhs = Z_add(Z_add(Z_mul(Z_sqr(x), x), x), b[i]);
        EXPECT_TRUE(Z_equal(Z_mod(Z_sqr(y), n), Z_mod(rhs, n))) << "p = " << p << " i = " << i;
      }
    }
    avma = av;
  }
}

// The Montgomery product agrees with a b R^-1 mod n computed with the
// integer kernel, R = 2^(32k), for every limb count up to past the
// unrolled forms, on moduli just below R, just above R / 2^32 and in
// between, and on the residues 0, 1 and n - 1 among random ones.
TEST_F(Ecm, MontgomeryProductMatchesTheKernel) {
  ulong seed = 12345;
  auto next = [&]() {
    seed = seed * 1103515245u + 12345u;
    return seed >> 8;
  };
  for (long k = 1; k <= 14; k++) {
    GEN R = Z_pow2(32 * k);
    GEN random_n = Z_add_sword(Z_pow2(32 * k - 7), 1);
    for (long j = 0; j < 3 * k; j++)
      random_n = Z_add_sword(Z_mul_uword(1u << 10, random_n), (long)(next() & 1023));
    random_n = Z_mod(random_n, Z_sub_sword(R, 1));
    if (!Z_mod_word(random_n, 2)) random_n = Z_add_sword(random_n, 1);
    GEN moduli[] = {Z_sub_sword(R, 1), Z_add_sword(Z_pow2(32 * (k - 1)), 1), random_n};
    for (GEN n : moduli) {
      if (!Z_mod_word(n, 2)) continue;  // k = 1: 2^0 + 1 = 2
      ASSERT_EQ(lgefint(n) - 2, k);
      ulong av = avma;
      GEN rinv = nullptr;
      ASSERT_TRUE(invmod(R, n, &rinv));
      ecm_modulus_scope scope(n, nullptr, 0, nullptr);
      GEN nm1 = Z_sub_sword(n, 1);
      GEN vals[] = {gen_0, gen_1, nm1, Z_shift(nm1, -1), Z_mod(Z_mul(random_n, random_n), n),
                    Z_mod(Z_add_sword(Z_shift(R, -3), 5), n)};
      for (GEN a : vals)
        for (GEN b : vals) {
          GEN want = Z_mod(Z_mul(Z_mul(a, b), rinv), n);
          EXPECT_TRUE(Z_equal(ecm_montmul(a, b), want)) << "k = " << k;
        }
      // an operand up to R - 1 is allowed on the left
      GEN big = Z_sub_sword(R, 1);
      EXPECT_TRUE(Z_equal(ecm_montmul(big, nm1), Z_mod(Z_mul(Z_mul(big, nm1), rinv), n))) << k;
      avma = av;
    }
  }
}

struct ecm_case {
  const char *p, *q;
};

// Forced runs find the small factor of numbers of 40 to 80 digits.
TEST_F(Ecm, ForcedStageFindsFactors) {
  const ecm_case cases[] = {
      {"282986861063", "1831431197481832951899822787"},
      {"979851002055139", "990381964594861439955399675352970959137031943"},
      {"859650462031213943", "6366907885975013323373554428953046770026013177305097"},
      {"55596270802144775579", "443413697781833600513093864707191050283639122240876862999341"},
  };
  for (const ecm_case& k : cases) {
    ulong av = avma;
    GEN p = int_from_dec(k.p), q = int_from_dec(k.q), n = Z_mul(p, q);
    GEN f = ellfacteur(n, 1);
    ASSERT_TRUE(f) << k.p;
    EXPECT_TRUE(Z_equal(f, p) || Z_equal(f, q)) << k.p;
    avma = av;
  }
}

// A prime power splits; a prime has nothing to give, even when forced.
TEST_F(Ecm, PrimePowersSplitAndPrimesGiveNothing) {
  GEN p = int_from_dec("1000003");
  GEN n = Z_mul(Z_sqr(p), p);
  GEN f = ellfacteur(n, 1);
  ASSERT_TRUE(f);
  GEN q = nullptr;
  EXPECT_TRUE(Z_divides(n, f, &q) && !Z_equal(f, n) && !Z_equal_sword(1, f));
  EXPECT_EQ(ellfacteur(int_from_dec("1000000000000000000000000000057"), 1), nullptr);
  // the residues want n odd: an even n gives its factor 2 at once
  GEN even = Z_mul_uword(2, int_from_dec("1000000000000000000000000000057"));
  GEN two = ellfacteur(even, 1);
  ASSERT_TRUE(two);
  EXPECT_TRUE(Z_equal_sword(2, two));
}

// The first stage skips numbers below 2^140 without computing, and gives up
// after its rounds without an error when the factors are too large for it.
TEST_F(Ecm, FirstStageBounds) {
  GEN small = Z_sub_sword(Z_pow2(139), 1);
  ulong av = avma;
  EXPECT_EQ(ellfacteur(small, 0), nullptr);
  EXPECT_EQ(avma, av);
  // two 30-digit primes: far beyond a first stage at 60 digits
  GEN n = Z_mul(int_from_dec("878422155844220436923701127071"),
                int_from_dec("161001560211595500044806102939"));
  av = avma;
  EXPECT_EQ(ellfacteur(n, 0), nullptr);
  EXPECT_EQ(avma, av);
}

// With the stack nearly full the work block goes to the heap ("stack
// tight" at debug level 5), and the heap block is gone afterwards.
TEST_F(Ecm, TightStackUsesTheHeap) {
  GEN p = int_from_dec("979851002055139"),
      n = Z_mul(p, int_from_dec("990381964594861439955399675352970959137031943"));
  ulong keep = 40000;  // words left free: room for the work, not the block
  ulong av = avma;
  alloc_words(((avma - bot) >> 2) - keep);
  GEN heap_before = heap_newest;
  GEN f = ellfacteur(n, 1);
  ASSERT_TRUE(f);
  EXPECT_TRUE(Z_equal(f, p));
  EXPECT_EQ(heap_newest, heap_before);  // the block was released
  avma = av;
}

}  // namespace
