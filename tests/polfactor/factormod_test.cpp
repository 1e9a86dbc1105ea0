// Factorisation modulo primes: the library drivers, irreducibility and
// squarefree tests, kernels and counts of factors, and the independence of
// the result from the random generator.
#include <gtest/gtest.h>

#include "generic/generic.h"
#include "kernel/int.h"
#include "polfactor/polfactor.h"
#include "polynomials/modp.h"
#include "tests/polfactor/modp_support.h"
#include "tests/support/support.h"

using namespace vesk;
using modp_test::str;
using modp_test::wq;

// Both drivers must print the same matrix: one row per distinct monic factor, lowest degree first,
// with its multiplicity. The leading coefficient is dropped, so 2*x^4 + 2 and x^4 + 1 share an
// answer modulo 5, where (x^2 + 2)*(x^2 + 3) = x^4 + 5*x^2 + 6.
TEST(FactorMod, LibraryDriversGiveMonicFactorsSorted) {
  struct {
    const char *pol, *p, *fa;
  } cases[] = {
      {"x^4 + 1", "5", "[x^2 + 2, 1; x^2 + 3, 1]"},
      {"2*x^4 + 2", "5", "[x^2 + 2, 1; x^2 + 3, 1]"},
      {"(x + 1)^5*(x + 2)", "5", "[x + 1, 5; x + 2, 1]"},
      {"x^2", "7", "Mat([x, 2])"},
      {"x^3*(x^2 + x + 1)^4", "2", "[x, 3; x^2 + x + 1, 4]"},
      {"(x^2 + 1)^9", "3", "Mat([x^2 + 1, 9])"},
      // p = 2 mod 3: the primitive cube and sixth roots of unity are not in F_p.
      {"x^6 - 1", "2^64 - 59",
       "[x + 1, 1; x + 18446744073709551556, 1; x^2 + x + 1, 1; x^2 + 18446744073709551556*x + 1, 1]"},
  };
  for (auto& c : cases) {
    const ulong av = avma;
    GEN x = wq(c.pol), p = wq(c.p);
    EXPECT_EQ(str(FpX_factorization(x, p)), c.fa) << c.pol;
    // FpX_factorization took x as written, while FpX_factor_cantor is handed f already reduced and
    // monic. Residues print in 0..p-1, so x - 1 appears as x + 18446744073709551556 for p = 2^64 -
    // 59.
    GEN f = FpX_make_monic(FpX_modp(x, p), p);
    EXPECT_EQ(str(FpX_factor_cantor(f, p, 0)), c.fa) << c.pol;
    avma = av;
  }
}

// Modulo 3, x^3 + x + 1 splits as (x - 1)*(x^2 + x + 2), so the four rows are x, x - 1, x^2 + x +
// 2 and x^2 + 1 with exponents 4, 2, 2, 3. Rows are ordered by degree but not by exponent, and
// equal rows are not merged: x^2 + 1 modulo 5 gives [1, 1] twice, whereas a square gives one row
// with exponent 2.
TEST(FactorMod, DegreesOnly) {
  const ulong av = avma;
  GEN M = FpX_factor_degrees(wq("(x^2 + 1)^3*(x^3 + x + 1)^2*x^4"), wq("3"));
  ASSERT_EQ(typ(comp(M, 1)), t_VECSMALL);
  ASSERT_EQ(typ(comp(M, 2)), t_VECSMALL);
  EXPECT_EQ(str(M), "[1, 4; 1, 2; 2, 2; 2, 3]");
  EXPECT_EQ(str(FpX_factor_degrees(wq("x^2 + 1"), wq("7"))), "Mat([2, 1])");
  EXPECT_EQ(str(FpX_factor_degrees(wq("x^2 + 2*x + 1"), wq("7"))), "Mat([1, 2])");
  EXPECT_EQ(str(FpX_factor_degrees(wq("x^2 + 1"), wq("5"))), "[1, 1; 1, 1]");
  avma = av;
}

// The cases separate the two properties: x^4 + x^2 + 1 is (x^2 + x + 1)^2 modulo 2, and x^7 - 1 is
// (x - 1)^7 modulo 7. Modulo 2^31 - 1 the cube of 2^21 is 2^63 = 2, so x^3 - 2 has a root; x^4 + 1
// is reducible modulo every prime.
TEST(FactorMod, IrreducibilityAndSquarefreeTests) {
  struct {
    const char *pol, *p;
    long irred, sqfree;
  } cases[] = {
      {"x^2 + 1", "3", 1, 1},       {"x^2 + 1", "5", 0, 1},        {"x^3 + x + 1", "2", 1, 1},
      {"x^4 + x + 1", "2", 1, 1},   {"x^4 + x^2 + 1", "2", 0, 0},   {"x^5", "7", 0, 0},
      {"x", "7", 1, 1},             {"x^7 - x + 1", "7", 1, 1},     {"x^7 - 1", "7", 0, 0},
      {"x^3 - 2", "2^31 - 1", 0, 1}, {"x^4 + 1", "2^89 - 1", 0, 1},
  };
  for (auto& c : cases) {
    const ulong av = avma;
    GEN f = wq(c.pol), p = wq(c.p);
    EXPECT_EQ(FpX_irred_test(f, p), c.irred) << c.pol << " mod " << c.p;
    EXPECT_EQ(FpX_sqfree_test(FpX_modp(f, p), p), c.sqfree) << c.pol << " mod " << c.p;
    avma = av;
  }
}

// For a squarefree polynomial the Berlekamp kernel has one dimension per irreducible factor. Over
// F_2, x^15 - 1 has factors of degrees 1, 2, 4, 4, 4, hence 5; 3 has order 4 modulo 16, so x^8 + 1
// splits into two quartics modulo 3.
TEST(FactorMod, KernelDimensionCountsTheFactors) {
  struct {
    const char* pol;
    ulong p;
    long r;
  } cases[] = {
      {"x^15 - 1", 2, 5}, {"x^12 - 1", 13, 12}, {"x^8 + 1", 3, 2}, {"x^8 + 1", 17, 8}, {"x^10 + x + 1", 65521, 3},
  };
  for (auto& c : cases) {
    const ulong av = avma;
    GEN f = ZX_modp_Flx(wq(c.pol), c.p);
    EXPECT_EQ(lg(Flx_berlekamp_kernel(f, c.p)) - 1, c.r) << c.pol;
    EXPECT_EQ(Flx_count_factors(f, c.p), c.r) << c.pol;
    EXPECT_EQ(lg(comp(FpX_factor_cantor_mod(wq(c.pol), int_from_uword(c.p), 0), 1)) - 1, c.r);
    avma = av;
  }
  const ulong av = avma;
  // Each column has ten entries, one per power of x below the degree, lowest first. Constants are
  // fixed by the p-th power map, so they belong to the kernel for any polynomial.
  GEN K = FpX_berlekamp_kernel(wq("x^10 + x + 1"), wq("2^61 - 1"));
  EXPECT_EQ(lg(K) - 1, 2);
  EXPECT_EQ(str(comp(K, 1)), "[1, 0, 0, 0, 0, 0, 0, 0, 0, 0]~");  // the constant 1
  avma = av;
}

TEST(FactorMod, CountOfFactorsMatchesTheFactorisation) {
  // Random squarefree polynomials: the word-size count, the kernel
  // dimension and both drivers agree.
  setrand(30);
  for (ulong p : {3UL, 101UL, 65521UL, 4294967291UL}) {
    GEN P = int_from_uword(p);
    for (long n = 5; n <= 60; n += 11) {
      const ulong av = avma;
      GEN f = FpX_make_monic(FpX_random(n + 1, 0, P), P);
      // Repeated factors must be skipped: the matrix has one row per distinct factor, so the
      // square of an irreducible would give r = 1 and yet not be irreducible. The early continue
      // has to restore avma itself.
      if (degpol(f) < 2 || !FpX_sqfree_test(f, P)) {
        avma = av;
        continue;
      }
      long r = lg(comp(FpX_factorization(f, P), 1)) - 1;
      EXPECT_EQ(Flx_count_factors(ZX_modp_Flx(f, p), p), r) << str(f) << " mod " << p;
      EXPECT_EQ(lg(comp(FpX_factor_cantor(f, P, 0), 1)) - 1, r) << str(f) << " mod " << p;
      EXPECT_EQ(FpX_irred_test(f, P), r == 1) << str(f) << " mod " << p;
      avma = av;
    }
  }
}

TEST(FactorMod, ResultDoesNotDependOnTheGenerator) {
  const ulong av = avma;
  GEN x = wq("(x^5 + 3*x + 1)*(x^7 + x^2 + 4)*(x^3 + 12)*(x - 5)^2"), p = wq("65521");
  // The two seeds may split the factors in a different order; sorting the rows makes the printed
  // results equal. The square of x - 5 also brings in a multiplicity.
  setrand(1);
  std::string a = str(FpX_factorization(x, p));
  setrand(123456789);
  std::string b = str(FpX_factorization(x, p));
  EXPECT_EQ(a, b);
  EXPECT_EQ(a, str(FpX_factor_cantor(FpX_make_monic(FpX_modp(x, p), p), p, 0)));
  avma = av;
}

// Trailing zeros of the vector are dropped, and an empty one gives gen_0 itself, compared by
// pointer. The two derivatives differ on x^7: its term 7*x^6 vanishes modulo 7 but stays over Z.
// The first argument of FpX_random counts coefficients, so 6 means degree at most 5.
TEST(FactorMod, SmallHelpers) {
  const ulong av = avma;
  EXPECT_EQ(str(vec_to_pol_low(wq("[1, 2, 0, 0]"), 0)), "2*x + 1");
  EXPECT_EQ(str(vec_to_pol_low(wq("[5, 0]"), 0)), "5");
  EXPECT_EQ(vec_to_pol_low(wq("[]"), 0), gen_0);
  EXPECT_EQ(str(FpX_deriv_p(wq("x^7 + 3*x^2 + 1"), wq("7"))), "6*x");
  EXPECT_EQ(str(ZX_deriv_x(wq("x^7 + 3*x^2 + 1"))), "7*x^6 + 6*x");
  GEN r = FpX_random(6, 0, wq("11"));
  EXPECT_LE(degpol(r), 5);
  for (long i = 0; i <= degpol(r); i++) EXPECT_LT(Z_cmp(pol_coef(r, i), wq("11")), 0);
  avma = av;
}

TEST(FactorMod, RefusalsOfTheCommands) {
  struct {
    const char *pol, *p;
    long flag, err;
  } cases[] = {
      {"x", "7", 2, e_FLAG}, {"x", "7.5", 0, e_TYPE}, {"[x]", "7", 1, e_TYPE},
      {"14*x", "7", 0, 40},  {"x", "1", 0, e_MISC},   {"x", "-3", 1, e_MISC},
  };
  for (auto& c : cases) {
    const ulong av = avma;
    // The arguments are evaluated outside error_of, so the code it returns can come only from the
    // command. The polynomial 14*x is refused because it becomes zero modulo 7.
    GEN x = wq(c.pol), p = wq(c.p);
    EXPECT_EQ(error_of([&] { factormod(x, p, c.flag); }), c.err) << c.pol << " mod " << c.p;
    // factorcantor takes no flag, so only the rows with flag 0 apply to it.
    if (c.flag == 0) {
      EXPECT_EQ(error_of([&] { factorcantor(x, p); }), c.err) << c.pol;
    }
    avma = av;
  }
}
