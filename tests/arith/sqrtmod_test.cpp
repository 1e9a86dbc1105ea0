// Integer square roots and square tests, square roots and n-th roots modulo
// primes, primitive roots.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "arith/modular.h"
#include "tests/arith/modular_helpers.h"
#include "generic/generic.h"

using namespace vesk;
using namespace amtest;

namespace {

#include "tests/arith/modular_cases.inc"

using Roots = Stack;

TEST_F(Roots, IntegerSquareRoots) {
  EXPECT_EQ(sqrtint(gen_0), gen_0);
  EXPECT_EQ(H(sqrtint(Zs(99))), "9");
  EXPECT_EQ(H(sqrtint(Zs(100))), "a");
  EXPECT_EQ(error_of([] { sqrtint(Zs(-1)); }), e_MISC);
  EXPECT_EQ(error_of([] { sqrtint(real_one(3)); }), 33);
  // (2^100 + 3)^2 - 1 and its successor
  GEN s = Z("10000000000000000000000003");
  GEN n = Z_sqr(s);
  EXPECT_EQ(H(sqrtint(n)), H(s));
  EXPECT_EQ(H(sqrtint(Z_sub_sword(n, 1))), H(Z_sub_sword(s, 1)));
}

TEST_F(Roots, SquareTests) {
  // words: every residue class of the tables, against the exact root
  for (ulong x = 0; x < 20000; x++) {
    ulong r = 0, s = 0;
    while ((s + 1) * (s + 1) <= x) s++;
    long is = s * s == x;
    EXPECT_EQ(Z_sqrtcheck_ulong(x, &r), is) << x;
    if (is) {
      EXPECT_EQ(r, s);
    }
  }
  ulong r;
  EXPECT_EQ(Z_sqrtcheck_ulong(0xFFFE0001UL, &r), 1);  // 65535^2
  EXPECT_EQ(r, 65535UL);
  EXPECT_EQ(Z_sqrtcheck_ulong(0xFFFFFFFFUL, &r), 0);
  // integers of one and several limbs
  GEN q;
  EXPECT_EQ(Z_sqrtcheck(Zs(-4), &q), 0);
  EXPECT_EQ(Z_sqrtcheck(gen_0, &q), 1);
  EXPECT_EQ(q, gen_0);
  EXPECT_EQ(Z_sqrtcheck(Zs(49), &q), 1);
  EXPECT_EQ(H(q), "7");
  GEN s = Z("123456789abcdef0123456789");
  GEN n = Z_sqr(s);
  EXPECT_EQ(Z_sqrtcheck(n, &q), 1);
  EXPECT_EQ(H(q), H(s));
  // a square times a prime that is 1 modulo the four table moduli passes
  // the tables but not the root
  GEN near[3] = {Z_mul(n, Zs(2882881)), Z_add_sword(n, 1), Z_sub_sword(n, 1)};
  ulong av = avma;
  EXPECT_EQ(Z_sqrtcheck(n, nullptr), 1);
  EXPECT_EQ(avma, av);
  for (GEN x : near) {
    EXPECT_EQ(Z_sqrtcheck(x, &q), 0) << H(x);
    EXPECT_EQ(avma, av);
  }
}

// Every residue modulo small primes against the squares themselves.
TEST_F(Roots, WordSquareRootsModuloPrimes) {
  const ulong ps[] = {2, 3, 5, 7, 13, 17, 41, 97, 193, 257, 641, 7681, 12289, 65537};
  for (ulong p : ps) {
    std::vector<char> sq(p, 0);
    for (ulong t = 0; t < p; t++) sq[(ulong)((uint64_t)t * t % p)] = 1;
    for (ulong a = 0; a < p; a++) {
      ulong r = Fl_sqrt(a, p);
      if (!sq[a]) {
        EXPECT_EQ(r, ~0UL) << a << " mod " << p;
        continue;
      }
      ASSERT_NE(r, ~0UL) << a << " mod " << p;
      EXPECT_EQ((uint64_t)r * r % p, a) << a << " mod " << p;
      EXPECT_LE(r, p - r) << a << " mod " << p;
    }
  }
  EXPECT_EQ(Fl_sqrt(2, 7), 3UL);
  EXPECT_EQ(Fl_sqrt(3, 7), ~0UL);
  // large word primes: 2^32 - 5 and 3 2^30 + 1 (e = 30)
  for (ulong p : {4294967291UL, 3221225473UL})
    for (ulong s : {2UL, 12345UL, 4000000000UL % p}) {
      ulong a = (ulong)((uint64_t)s * s % p);
      ulong r = Fl_sqrt(a, p);
      EXPECT_EQ(r, std::min(s, p - s)) << p;
    }
  // 9: the search for a non-residue meets 3
  EXPECT_EQ(error_of([] { Fl_sqrt(7, 9); }), e_MISC);
  EXPECT_EQ(error_of([] { Fl_sqrt(3, 10); }), e_MISC);
}

TEST_F(Roots, SquareRootsModuloLargePrimes) {
  for (const sqrt_case& c : sqrt_cases) {
    ulong av = avma;
    GEN p = Z(c.p), a = Z(c.a);
    ulong av1 = avma;
    GEN r = Fp_sqrt(a, p);
    if (!c.r) {
      EXPECT_EQ(r, nullptr) << "e=" << c.e << " p=" << c.p;
      EXPECT_EQ(avma, av1);
    } else {
      ASSERT_NE(r, nullptr) << "e=" << c.e << " p=" << c.p;
      EXPECT_EQ(H(r), c.r) << "e=" << c.e << " p=" << c.p;
    }
    // a negative or unreduced a names the same class
    if (c.r) {
      GEN r2 = Fp_sqrt(Z_sub(a, Z_mul_sword(3, p)), p);
      ASSERT_NE(r2, nullptr);
      EXPECT_EQ(H(r2), c.r);
    }
    avma = av;
  }
  EXPECT_EQ(Fp_sqrt(Z("10000000000000000"), Z("10000000000000000")), gen_0);  // any p divides 0
  EXPECT_EQ(error_of([] { Fp_sqrt(Zs(2), Zs(1)); }), e_MISC);
  EXPECT_EQ(error_of([] { Fp_sqrt(Zs(2), Zs(-7)); }), e_MISC);
  EXPECT_EQ(error_of([] { Fp_sqrt(real_one(3), Zs(7)); }), 33);
}

// A root of unity of order exactly m.
bool has_order(GEN z, GEN m, GEN p) {
  if (!Z_equal_sword(1, Fp_power(z, m, p))) return false;
  // z^(m/l) != 1 for the primes l of m (m is small in these tests)
  ulong mm = int_to_uword(m);
  for (ulong l = 2; l <= mm; l++) {
    if (mm % l) continue;
    bool prime = true;
    for (ulong d = 2; d * d <= l; d++)
      if (l % d == 0) prime = false;
    if (prime && Z_equal_sword(1, Fp_power(z, int_from_uword(mm / l), p))) return false;
  }
  return true;
}

TEST_F(Roots, NthRootsModuloPrimes) {
  for (const sqrtn_case& c : sqrtn_cases) {
    ulong av = avma;
    GEN a = Z(c.a), n = Z(c.n), p = Z(c.p);
    GEN zeta = nullptr;
    GEN r = Fp_sqrtn(a, n, p, &zeta);
    std::string what = std::string(c.a) + "^(1/" + c.n + ") mod " + c.p;
    if (!c.exists) {
      EXPECT_EQ(r, nullptr) << what;
      EXPECT_EQ(zeta, gen_0) << what;
      avma = av;
      continue;
    }
    ASSERT_NE(r, nullptr) << what;
    // r is a unit: its powers go modulo p - 1
    GEN e = Z_mod(n, Z_sub_sword(p, 1));
    EXPECT_EQ(H(Fp_power(r, e, p)), H(Z_mod(a, p))) << what;
    EXPECT_GE(sgn(r), 0);
    EXPECT_LT(Z_cmp(r, p), 0);
    GEN m = Z_gcd(n, Z_sub_sword(p, 1));
    if (lgefint(m) == 3 && (ulong)m[2] < 100000) {
      EXPECT_TRUE(has_order(zeta, m, p)) << what;
    }
    // without zeta, the same root
    GEN r2 = Fp_sqrtn(a, n, p, nullptr);
    ASSERT_NE(r2, nullptr);
    EXPECT_EQ(H(r2), H(r)) << what;
    avma = av;
  }
}

TEST_F(Roots, NthRootEdges) {
  GEN z = nullptr;
  EXPECT_EQ(Fp_sqrtn(Zs(2), Zs(3), Zs(7), &z), nullptr);
  EXPECT_EQ(z, gen_0);
  GEN r = Fp_sqrtn(Zs(1), Zs(3), Zs(7), &z);
  EXPECT_EQ(H(r), "1");
  EXPECT_EQ(H(Fp_power(z, Zs(3), Zs(7))), "1");
  EXPECT_NE(H(z), "1");
  r = Fp_sqrtn(Zs(9), gen_1, Zs(7), &z);
  EXPECT_EQ(H(r), "9");
  EXPECT_EQ(z, gen_1);
  EXPECT_EQ(Fp_sqrtn(Zs(14), Zs(5), Zs(7), &z), gen_0);
  EXPECT_EQ(z, gen_1);
  // n prime to p - 1: the unique root, zeta = 1
  r = Fp_sqrtn(Zs(3), Zs(5), Zs(7), &z);
  EXPECT_EQ(H(Fp_power(r, Zs(5), Zs(7))), "3");
  EXPECT_EQ(H(z), "1");
  EXPECT_EQ(error_of([] { Fp_sqrtn(Zs(2), gen_0, Zs(7), nullptr); }), e_MISC);
  EXPECT_EQ(error_of([] { Fp_sqrtn(Zs(2), real_one(3), Zs(7), nullptr); }), e_TYPE);
}

TEST_F(Roots, PrimitiveRoots) {
  for (const primroot_case& c : primroot_cases) EXPECT_EQ(Fl_primroot(c.p), c.g) << c.p;
  EXPECT_EQ(Fl_primroot(2), 1UL);
  EXPECT_EQ(Fl_primroot(7), 3UL);
  EXPECT_EQ(Fl_primroot(41), 6UL);
  // the primes of p - 1 given by the caller
  EXPECT_EQ(Fl_primroot_fact(41, make_vecsmall2(2, 5)), 6UL);
}

}  // namespace
