// Roots modulo primes: the library routine, quadratics, counts of roots and
// the refusals of the commands.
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

TEST(RootsMod, LibraryRoutineGivesSortedDistinctIntegers) {
  struct {
    const char *pol, *p, *roots;
  } cases[] = {
      {"x^3 - x", "7", "[0, 1, 6]~"},
      {"(x - 5)^3*(x + 1)*x^2", "11", "[0, 5, 10]~"},
      {"3*x^2 - 3", "5", "[1, 4]~"},         // made monic first
      {"x^2 + 1", "7", "[]~"},
      {"x^2 + x + 1", "2", "[]~"},
      {"x^3 + 3", "4", "[1]~"},              // 1 + 3 = 4, 27 + 3 = 30
      {"x^2 - 2", "2^61 - 1", "[2147483648, 2305843007066210303]~"},
      {"x^2 - 3", "2^61 - 1", "[]~"},        // p = 1 mod 3 and p = 3 mod 4: (3/p) = -1
      {"x^2 - 4", "2^127 - 1", "[2, 170141183460469231731687303715884105725]~"},
      {"x^4 + 4", "13", "[4, 6, 7, 9]~"},
  };
  for (auto& c : cases) {
    const ulong av = avma;
    // Comparing the printed vector checks order and distinctness together: (x - 5)^3*(x + 1)*x^2
    // modulo 11 must list 0 and 5 once each, and -1 as 10.
    EXPECT_EQ(str(FpX_roots_main(wq(c.pol), wq(c.p))), c.roots) << c.pol << " mod " << c.p;
    avma = av;
  }
}

TEST(RootsMod, QuadraticRootOrNull) {
  const ulong av = avma;
  GEN p = wq("101");
  // No root exists: -3 = 2 modulo 5, and the squares there are 0, 1 and 4.
  EXPECT_EQ(FpX_quad_root(wq("x^2 + 3"), wq("5"), 1), nullptr);
  GEN r = FpX_quad_root(wq("x^2 + 5*x + 6"), p, 1);  // roots -2 and -3
  ASSERT_NE(r, nullptr);
  // Either root is accepted, as -2 = 99 and -3 = 98 modulo 101.
  EXPECT_TRUE(str(r) == "99" || str(r) == "98") << str(r);
  // Modulo 2: b = 0 gives the double root c; b != 0 the root 1 when c = 0.
  EXPECT_EQ(str(FpX_quad_root(wq("x^2 + 1"), wq("2"), 1)), "1");
  EXPECT_EQ(str(FpX_quad_root(wq("x^2 + x"), wq("2"), 1)), "1");
  EXPECT_EQ(FpX_quad_root(wq("x^2 + x + 1"), wq("2"), 1), nullptr);
  avma = av;
}

TEST(RootsMod, CountsOfDistinctRoots) {
  struct {
    const char* pol;
    ulong p;
    long n;
  } cases[] = {
      {"x^7 - x", 7, 7}, {"(x - 1)^3*(x^2 + 1)", 7, 1}, {"x^2 + 1", 13, 2},
      {"x", 3, 1},       {"x^5 + x + 1", 2, 0},         {"(x^2 - 2)*(x - 9)", 65521, 3},
  };
  for (auto& c : cases) {
    const ulong av = avma;
    GEN f = wq(c.pol);
    // Both counters must ignore multiplicity: (x - 1)^3*(x^2 + 1) modulo 7 counts 1, since -1 is
    // not a square there.
    EXPECT_EQ(Flx_count_roots(ZX_modp_Flx(f, c.p), c.p), c.n) << c.pol;
    EXPECT_EQ(FpX_count_roots_big(f, int_from_uword(c.p)), c.n) << c.pol;
    avma = av;
  }
  const ulong av = avma;
  // 2^89 - 1 is 3 modulo 4, so x^2 + 1 has no root and only 1 and 2 count.
  EXPECT_EQ(FpX_count_roots_big(wq("(x - 1)*(x - 2)*(x^2 + 1)"), wq("2^89 - 1")), 2);
  avma = av;
}

TEST(RootsMod, RefusalsOfTheCommand) {
  struct {
    const char *pol, *p;
    // 7*x^2 + 14 vanishes modulo 7, hence error 40 although the modulus is a valid prime. With
    // flag 1 the size of p matters too: the prime 2^30 + 3 is refused, while 2^30 - 35 expects -1.
    long flag, err;
  } cases[] = {
      {"x", "7", 2, e_FLAG},       {"x", "7", -1, e_FLAG},      {"[x]", "7", 0, e_TYPE},
      {"x", "7/2", 0, e_TYPE},     {"7*x^2 + 14", "7", 0, 40},   {"x", "1", 0, e_MISC},
      {"x", "0", 1, e_MISC},       {"x", "-7", 0, e_MISC},       {"x", "6", 0, e_MISC},
      {"x", "2^31 - 1", 1, e_MISC}, {"x", "2^30 + 3", 1, e_MISC}, {"x", "2^30 - 35", 1, -1},
  };
  for (auto& c : cases) {
    const ulong av = avma;
    // Parsing stays outside the lambda, so the code compared comes from polrootsmod alone.
    GEN x = wq(c.pol), p = wq(c.p);
    EXPECT_EQ(error_of([&] { polrootsmod(x, p, c.flag); }), c.err) << c.pol << " mod " << c.p;
    avma = av;
  }
}

TEST(RootsMod, NaiveSearchOverManyResiduesKeepsTheStack) {
  // 65520 trial divisions of a degree-1000 polynomial: only the quotients by
  // roots may stay on the stack.
  const ulong av = avma;
  GEN x = wq("x^1000 - 1"), p = wq("65521");
  GEN a = polrootsmod(x, p, 1), b = polrootsmod(x, p, 0);
  // The nonzero residues form a cyclic group of order 65520 = 16*9*5*7*13, so x^1000 = 1 has 8*5 =
  // 40 solutions. The length also counts the code word, hence the -1.
  EXPECT_EQ(lg(a) - 1, 40);  // gcd(1000, 65520)
  EXPECT_EQ(str(a), str(b));
  avma = av;
}
