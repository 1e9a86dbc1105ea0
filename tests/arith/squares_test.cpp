// Square tests of every type and perfect powers.  Residues modulo composite
// moduli against a brute-force list of squares; polynomial roots checked
// by squaring them back; perfect powers of products of known powers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "arith/arith.h"
#include "generic/generic.h"
#include "kernel/kernel.h"
#include "runtime/runtime.h"
#include "tests/support/support.h"

using namespace vesk;
using testsupport::eval_text;
using testsupport::int_from_dec;
using testsupport::int_to_dec;
using testsupport::text_of;

namespace {

struct Squares : testsupport::StackTest {};

// Every residue modulo every N up to 300 (powers of 2, of odd primes, and
// mixed moduli where gcd(a, N) > 1 takes the shared-prime path).
TEST_F(Squares, IntmodAgainstBruteForce) {
  for (long N = 2; N <= 300; N++) {
    std::vector<bool> sq((size_t)N, false);
    for (long y = 0; y < N; y++) sq[(size_t)(y * y % N)] = true;
    for (long a = 0; a < N; a++) {
      ulong av = avma;
      GEN r = Z_issquare(intmod_from_small(a, N));
      EXPECT_EQ(r == gen_1, sq[(size_t)a]) << "Mod(" << a << ", " << N << ")";
      avma = av;
    }
  }
}

// Large moduli whose factorisation the engine must find: N = p^3 q^2 with
// primes above the prime table, a = p^2 u with u a square or not mod p.
TEST_F(Squares, IntmodLargeComposite) {
  struct tcase {
    const char* text;
    const char* value;
  } cases[] = {
      // 1000003 and 998244353 are primes; 2 is not a square mod 1000003.
      {"issquare(Mod(1000003^2 * 4, 1000003^3 * 998244353^2))", "1"},
      {"issquare(Mod(1000003^2 * 2, 1000003^3 * 998244353^2))", "0"},
      {"issquare(Mod(1000003 * 4, 1000003^3 * 998244353^2))", "0"},
      // 998244353 = 5 (mod 12): 3 is not a square modulo it, 4 is.
      {"issquare(Mod(1000003^4 * 3, 1000003^3 * 998244353^2))", "0"},
      {"issquare(Mod(1000003^4 * 4, 1000003^3 * 998244353^2))", "1"},
      {"issquare(Mod(1000003^3 * 998244353^2 + 998244353, 1000003^3 * 998244353^3))", "0"},
      {"issquare(Mod(1000003^3 * 998244353^2 * 3, 1000003^3 * 998244353^3))", "0"},
      {"issquare(Mod(1000003^3 * 998244353^2 * 7, 1000003^3 * 998244353^3))", "1"},  // (1000003/q) = (7/q) = 1
      {"issquare(Mod(49 * 2^6, 2^9 * 998244353))", "1"},
      {"issquare(Mod(49 * 3 * 2^6, 2^9 * 998244353))", "0"},
      {"issquare(Mod(7 * 2^6, 2^8 * 998244353))", "0"},
  };
  for (const auto& c : cases) EXPECT_EQ(eval_text(c.text), c.value) << c.text;
}

// The other types, with the root where one is asked for.
TEST_F(Squares, Types) {
  struct tcase {
    const char* text;
    const char* value;
  } cases[] = {
      {"issquare(0)", "1"},
      {"issquare(-4)", "0"},
      {"[issquare(10^40), issquare(10^40 + 1)]", "[1, 0]"},
      {"issquare(Mod(2, 7))", "1"},
      {"issquare(Mod(3, 8))", "0"},
      {"issquare(Mod(0, 9))", "1"},
      {"[issquare(2.0), issquare(-2.0), issquare(1 + I)]", "[1, 0, 1]"},
      {"[issquare(4/9), issquare(2/9), issquare(-4/9)]", "[1, 0, 0]"},
      {"issquare(4/9, &n); n", "2/3"},
      {"issquare(2/9, &m); m", "m"},
      {"issquare(x^2 + 2*x + 1, &n); n", "x + 1"},
      {"issquare(x^4*(x+3)^2, &n); n", "x^3 + 3*x^2"},
      {"issquare(4/9*x^2 + 8/9*x + 4/9, &n); n", "2/3*x + 2/3"},
      {"issquare(9, &n); n", "3"},
      {"[issquare(x^2 + 1), issquare(x^3), issquare(x^3*(x+1)), issquare(0*x)]", "[0, 0, 0, 1]"},
      {"issquare((y^2 + 2*y + 1)*x^2 + 2*(y+1)*x + 1, &n); n", "(y + 1)*x + 1"},
      {"issquare((x+1)^2/(x-2)^4, &n); n", "(x + 1)/(x^2 - 4*x + 4)"},
      {"issquare((x+1)/(x-2)^2)", "0"},
      {"[issquare(x^2 + O(x^5)), issquare(x^3 + O(x^5)), issquare(4 + x + O(x^3)), issquare(2 + x + O(x^3)), issquare(O(x^3))]", "[1, 0, 1, 0, 1]"},
      {"[issquare(9 + O(3^5)), issquare(3 + O(3^5)), issquare(2 + O(3^5)), issquare(O(3^4))]", "[1, 0, 0, 1]"},
      // 2-adic units: precision 1 admits every unit, 2 those = 1 mod 4,
      // more those = 1 mod 8.
      {"[issquare(3 + O(2)), issquare(3 + O(2^2)), issquare(5 + O(2^2)), issquare(5 + O(2^3)), issquare(17 + O(2^5))]",
       "[1, 0, 1, 0, 1]"},
      {"issquare([4, 5, x^2], &n); n", "[2, 0, x]"},
      {"issquare([4, 5; 9, 16])", "\n[1 0]\n\n[1 1]\n"},
      {"issquare(Mod(x, x^2 + 1))", "error 20"},
      {"issquare(\"a\")", "error 20"},
      {"issquare(Mod(4, 7), &n)", "error 33"},
      {"issquare(2.0, &n)", "error 33"},
  };
  for (const auto& c : cases) EXPECT_EQ(eval_text(c.text), c.value) << c.text;
}

// f^2 is a square with root +-f; f^2 times a non-square linear factor is
// not.  The coefficients are powers of a small generator, so the cases are
// fixed.
TEST_F(Squares, PolynomialsSquaredBack) {
  for (long seed = 1; seed <= 40; seed++) {
    std::string f = "(";
    long deg = 1 + seed % 6;
    for (long i = 0; i <= deg; i++) {
      long c = (seed * 37 + i * 101) % 23 - 11;
      if (i == deg && c == 0) c = 1;
      f += std::to_string(c) + (seed % 3 ? "" : "/7") + "*x^" + std::to_string(i) + (i < deg ? "+" : ")");
    }
    std::string t = "f=" + f + "; [issquare(f^2, &n), n^2 == f^2, issquare(f^2*(x-" + std::to_string(seed) + "))]";
    EXPECT_EQ(eval_text(t.c_str()), "[1, 1, 0]") << t;
  }
}

// Perfect powers: x = r^k with k listed, negative bases giving odd powers.
TEST_F(Squares, AnyPower) {
  struct pcase {
    const char* base;
    ulong k;
  } cases[] = {{"2", 6},  {"3", 10}, {"5", 15}, {"7", 21}, {"10", 35}, {"3", 77}, {"2", 121},
               {"2", 143}, {"3", 210}, {"12345678901234567", 6}, {"1000003", 49}, {"6", 2},
               {"-2", 15}, {"-7", 21}, {"-10", 35}, {"-3", 77}};
  for (const auto& c : cases) {
    ulong av = avma;
    GEN b = int_from_dec(c.base), x = Z_pow_word(b, c.k), r = nullptr;
    long k = isanypower(x, &r);
    // A negative base reaches only its odd part; a base that is itself a
    // power (none here) would raise k.
    EXPECT_EQ(k, (long)c.k) << c.base << "^" << c.k;
    ASSERT_TRUE(r != nullptr);
    EXPECT_EQ(int_to_dec(r), c.base) << c.base << "^" << c.k;
    // One more unit makes it no power at all.
    EXPECT_EQ(isanypower(Z_add(x, gen_1), nullptr), 0) << c.base << "^" << c.k << " + 1";
    avma = av;
  }
  struct tcase {
    const char* x;
    long k;
    const char* root;
  } fixed[] = {
      {"64", 6, "2"},
      {"-64", 3, "-4"},  // only odd exponents for a negative number
      {"-4", 0, ""},
      {"1", 0, ""},
      {"-1", 0, ""},
      {"0", 0, ""},
      {"72", 0, ""},
      {"4294967296", 32, "2"},
      {"-4294967296", 0, ""},
  };
  for (const auto& c : fixed) {
    GEN r = nullptr;
    EXPECT_EQ(isanypower(int_from_dec(c.x), &r), c.k) << c.x;
    if (c.k) {
      EXPECT_EQ(int_to_dec(r), c.root) << c.x;
    }
  }
  EXPECT_EQ(error_of([] { isanypower(real_one(3), nullptr); }), 20);
}

TEST_F(Squares, AnyPowerFractions) {
  struct tcase {
    const char* num;
    const char* den;
    long k;
    const char* root;
  } cases[] = {
      {"8", "27", 3, "2/3"},
      {"-8", "27", 3, "-2/3"},
      {"64", "729", 6, "2/3"},
      {"4096", "3", 0, ""},
      {"2", "1024", 0, ""},
      {"1024", "59049", 10, "2/3"},  // the 5th root of 3^10 is still a square
      {"27", "1024", 0, ""},
      // The smaller part is examined first: 1 is no power at all, so 1/8 is
      // reported as none although it is (1/2)^3.
      {"1", "8", 0, ""},
  };
  for (const auto& c : cases) {
    ulong av = avma;
    GEN x = gred(int_from_dec(c.num), int_from_dec(c.den)), r = nullptr;
    long k = gisanypower(x, &r);
    EXPECT_EQ(k, c.k) << c.num << "/" << c.den;
    if (c.k) {
      EXPECT_EQ(text_of(r), c.root) << c.num << "/" << c.den;
    }
    avma = av;
  }
  EXPECT_EQ(gisanypower(int_from_dec("243"), nullptr), 5);
  EXPECT_EQ(error_of([] { gisanypower(real_one(3), nullptr); }), e_MISC);
}

// The small factorisations that group and field code build on.
TEST_F(Squares, FactorSmall) {
  EXPECT_EQ(text_of(factor_small(360)), "[Vecsmall([2, 3, 5]), Vecsmall([3, 2, 1])]");
  EXPECT_EQ(text_of(factor_small_pow(4294967295UL)),
            "[Vecsmall([3, 5, 17, 257, 65537]), Vecsmall([1, 1, 1, 1, 1]), Vecsmall([3, 5, 17, 257, 65537])]");
  EXPECT_EQ(text_of(factor_small_pow(2147483647UL)), "[Vecsmall([2147483647]), Vecsmall([1]), Vecsmall([2147483647])]");
  EXPECT_EQ(text_of(factor_small(65521UL * 65519UL)), "[Vecsmall([65519, 65521]), Vecsmall([1, 1])]");
  EXPECT_EQ(text_of(factor_small_pow(1)), "[Vecsmall([]), Vecsmall([]), Vecsmall([])]");
  EXPECT_EQ(error_of([] { factor_small(0); }), e_MISC);
}

}  // namespace
