// The N-1 proof: verdicts, and certificates checked by their own
// arithmetic (each row's witness, the coverage of N - 1, the nested proofs).
#include <gtest/gtest.h>

#include "arith/arith.h"
#include "arith/modular.h"
#include "arith/primality.h"
#include "kernel/kernel.h"
#include "runtime/runtime.h"
#include "tests/arith/primality_helpers.h"

using namespace vesk;
using namespace primtest;

namespace {

struct NMinusOne : testsupport::StackTest {};

GEN vec2(GEN a, GEN b) {
  GEN v = alloc_typed(3, t_VEC);
  compref(v, 1) = a;
  compref(v, 2) = b;
  return v;
}

// The certificate of N proves N prime: the primes of its rows divide N - 1
// and their product (with multiplicity) F has F^2 > N; each witness a has
// a^(N-1) = 1 and a^((N-1)/p) - 1 prime to N; each prime is proved by 1
// (below 10^13) or by its own certificate.
void check_certificate(GEN N, GEN C) {
  ASSERT_EQ(typ(C), t_MAT) << "not a certificate";
  ASSERT_EQ(lg(C), 4);
  GEN N1 = Z_sub_sword(N, 1), F = gen_1;
  long rows = lg(comp(C, 1)) - 1;
  ASSERT_GT(rows, 0);
  for (long i = 1; i <= rows; i++) {
    GEN p = mcoef(C, i, 1), a = mcoef(C, i, 2), proof = mcoef(C, i, 3);
    GEN q = nullptr;
    ASSERT_TRUE(Z_divides(N1, p, &q));
    GEN rest = N1;
    while (Z_divides(rest, p, &q)) {
      F = Z_mul(F, p);
      rest = q;
    }
    EXPECT_TRUE(Z_equal_sword(1, Fp_power(a, N1, N)));
    GEN b = Fp_power(a, Z_divexact(N1, p), N);
    EXPECT_TRUE(Z_equal_sword(1, Z_gcd(Z_sub_sword(b, 1), N)));
    if (Z_lt_1e13(p)) {
      EXPECT_TRUE(typ(proof) == t_INT && Z_equal_sword(1, proof));
      EXPECT_EQ(psp_test(p), 1);
    } else {
      check_certificate(p, proof);
    }
  }
  EXPECT_GT(Z_cmp(Z_sqr(F), N), 0) << "the primes do not cover sqrt(N)";
}

TEST_F(NMinusOne, SmallCases) {
  const struct { long n, flag, r; } cases[] = {
      {1, 0, 0}, {0, 0, 0}, {-1, 0, 0}, {2, 1, 1}, {2, 0, 1}, {-7, 0, 1}, {91, 0, 0},
      {561, 0, 0}, {1105, 0, 0}, {2047, 0, 0}, {3277, 1, 0}, {4033, 0, 0}, {4, 0, 0},
      {97, 0, 1}, {65537, 0, 1}};
  for (auto& c : cases) {
    GEN r = plisprime(int_from_word(c.n), c.flag);
    EXPECT_TRUE(typ(r) == t_INT && Z_equal_sword(c.r, r)) << c.n;
  }
}

TEST_F(NMinusOne, ProvesPrimesAndGivesCertificates) {
  for (const char* s : pl_primes) {
    GEN N = int_from_dec(s);
    EXPECT_EQ(plisprime(N, 0), gen_1) << s;
    check_certificate(N, plisprime(N, 1));
  }
  check_certificate(int_from_word(97), plisprime(int_from_word(97), 1));
}

TEST_F(NMinusOne, RefusesComposites) {
  for (const char* s : pl_composites) {
    EXPECT_EQ(plisprime(int_from_dec(s), 0), gen_0) << s;
    EXPECT_EQ(plisprime(int_from_dec(s), 1), gen_0) << s;
  }
  for (auto& c : psp_cases)
    if (!c.prime && lgefint(int_from_dec(c.n)) <= 4) {
      EXPECT_EQ(plisprime(int_from_dec(c.n), 0), gen_0) << c.n;
    }
}

// The primes given are used as they stand; one that is not prime is caught
// by its own proof (above 10^13, where a probable prime must be proved).
TEST_F(NMinusOne, GivenPrimes) {
  auto P3 = [](long a, long b, long c) {
    GEN P = alloc_typed(4, t_VEC);
    compref(P, 1) = int_from_word(a);
    compref(P, 2) = int_from_word(b);
    compref(P, 3) = int_from_word(c);
    return P;
  };
  // 631 - 1 = 2 3^2 5 7: the primes 2, 3, 5 (90 > sqrt(631)) suffice
  EXPECT_EQ(plisprime(vec2(int_from_word(631), P3(2, 3, 5)), 0), gen_1);
  // 20000000000147 - 1 = 2 10000000000073, the latter 1857929 5382337
  GEN N = int_from_dec("20000000000147");
  GEN P = alloc_typed(3, t_VEC);
  compref(P, 1) = gen_2;
  compref(P, 2) = int_from_dec("10000000000073");
  for (long flag : {0L, 1L}) {
    EXPECT_VESK_ERROR(plisprime(vec2(N, P), flag), 8);
  }
  GEN half = alloc_typed(3, t_FRAC);
  compref(half, 1) = gen_1;
  compref(half, 2) = gen_2;
  EXPECT_VESK_ERROR(plisprime(vec2(half, P), 0), 33);
  EXPECT_VESK_ERROR(plisprime(half, 0), 33);
}

TEST_F(NMinusOne, Traces) {
  scope_exit reset([] { debug_level = 0; });
  debug_level = 4;
  std::string out = testsupport::error_output([] { plisprime(int_from_word(97), 0); });
  EXPECT_EQ(out, "PL: proving primality of N = 97\nPL: N-1 factored!\n");
}

}  // namespace
