// Factorisation over Z and rational roots: the library routines that no
// command reaches directly, their errors, and the recombination steps on
// inputs where the cheap tests alone do not decide.
#include <gtest/gtest.h>

#include "generic/generic.h"
#include "generic/perm.h"
#include "polfactor/polfactor.h"
#include "tests/polfactor/modp_support.h"
#include "tests/support/support.h"

using namespace vesk;
using modp_test::str;
using modp_test::wq;

TEST(FactorZ, FactpolRowsContentAndSign) {
  struct {
    const char *pol, *fa;
    long hint;
  } cases[] = {
      {"x^4 + 1", "Mat([x^4 + 1, 1])", 1},
      {"2*x^2 - 2", "[x - 1, 1; x + 1, 1]", 1},
      {"-x^2 + 1", "[x - 1, 1; x + 1, 1]", 0},
      {"x^6 - 1", "[x - 1, 1; x + 1, 1; x^2 - x + 1, 1; x^2 + x + 1, 1]", 1},
      {"(x + 1)^3*(x^2 + 2)", "[x + 1, 3; x^2 + 2, 1]", 1},
      {"7*x - 21", "Mat([x - 3, 1])", 1},
      // Equal degrees by the coefficients from the leading one down.
      {"x^3/6 - x/6", "[x - 1, 1; x, 1; x + 1, 1]", 1},
      {"x^5*(3*x - 2)^2", "[x, 5; 3*x - 2, 2]", 1},
      // Products whose factors share no cheap test: (2x+1)(3x-1)(x^2+x+5).
      {"(2*x + 1)*(3*x - 1)*(x^2 + x + 5)", "[2*x + 1, 1; 3*x - 1, 1; x^2 + x + 5, 1]", 1},
  };
  for (auto& c : cases) {
    const ulong av = avma;
    EXPECT_EQ(str(factpol(wq(c.pol), c.hint)), c.fa) << c.pol;
    avma = av;
  }
}

TEST(FactorZ, FactpolErrors) {
  EXPECT_VESK_ERROR(factpol(wq("5"), 1), 38);
  EXPECT_VESK_ERROR(factpol(wq("0*x"), 1), 40);
  EXPECT_VESK_ERROR(factpol(wq("x^2 + 1.5"), 1), e_TYPE);
}

// Swinnerton-Dyer's polynomial of sqrt 2, sqrt 3, sqrt 5 is irreducible
// and splits into quadratics modulo every prime; times x^2 - 2 the lattice
// has to find the small factor among the many modular ones.
TEST(FactorZ, LatticeRecombination) {
  const ulong av = avma;
  GEN S = wq("x^8 - 40*x^6 + 352*x^4 - 960*x^2 + 576");
  GEN fa = factpol(S, 1);
  EXPECT_EQ(str(fa), "Mat([x^8 - 40*x^6 + 352*x^4 - 960*x^2 + 576, 1])");
  GEN T = gtimes(S, wq("x^2 - 2"));
  EXPECT_EQ(str(factpol(T, 1)), "[x^2 - 2, 1; x^8 - 40*x^6 + 352*x^4 - 960*x^2 + 576, 1]");
  avma = av;
}

TEST(FactorZ, RationalRoots) {
  struct {
    const char *pol, *roots;
  } cases[] = {
      {"6*x^3 - x^2 - x", "[-1/3, 1/2, 0]"},
      {"x^2 + 1", "[]"},
      {"x^3", "[0]"},
      {"(x - 1)^3*(4*x + 3)^2*(x^2 - 2)", "[-3/4, 1]"},
      {"x^2/4 - 1/9", "[-2/3, 2/3]"},
  };
  for (auto& c : cases) {
    const ulong av = avma;
    GEN r = nfrootsQ(wq(c.pol));
    // The order of the roots follows the residues modulo the chosen
    // prime; sort all but a final 0.
    long n = lg(r) - 1;
    bool zero = n && gtestzero(comp(r, n));
    GEN s = alloc_typed((ulong)(zero ? n : n + 1), t_VEC);
    for (long i = 1; i < lg(s); i++) s[i] = r[i];
    s = gen_sort_cmp(s, 0, gcompare);
    std::string got = str(s);
    if (zero) got = got.substr(0, got.size() - 1) + (n > 1 ? ", 0]" : "0]");
    EXPECT_EQ(got, c.roots) << c.pol;
    avma = av;
  }
  EXPECT_VESK_ERROR(nfrootsQ(wq("0*x")), 40);
  EXPECT_VESK_ERROR(nfrootsQ(wq("3")), 38);
}

// Many rational roots: more than a quarter of the degree lifts the whole
// factorisation at once.
TEST(FactorZ, ManyRootsLiftTogether) {
  const ulong av = avma;
  GEN P = wq("prod(i = 1, 12, (i*x - (-1)^i*(2*i + 1)))*(x^2 + 1)");
  GEN r = DDF(P, 1, 1);
  EXPECT_EQ(lg(r) - 1, 12);
  for (long i = 1; i < lg(r); i++) EXPECT_TRUE(gtestzero(poleval(P, comp(r, i))));
  avma = av;
}

TEST(PadicRoots, NewtonLiftAndTheLastRootFromTheSum) {
  const ulong av = avma;
  // x^2 + 1 modulo 5^4: 2 lifts to 182 (182^2 + 1 = 53 * 625).
  EXPECT_EQ(str(Zp_root_newton(wq("x^2 + 1"), wq("2"), wq("5"), 4)), "182");
  // All three roots of a monic cubic: the last is minus the second
  // coefficient minus the others, modulo p^e.
  GEN f = wq("(x - 1)*(x - 2)*(x - 3) + 7^5*x");
  GEN z = Zp_root_lift(f, wq("[1, 2, 3]~"), wq("7"), 6);
  GEN pe = wq("7^6");
  for (long i = 1; i <= 3; i++) EXPECT_TRUE(gtestzero(gremainder(poleval(f, comp(z, i)), pe))) << i;
  EXPECT_EQ(str(gremainder(gplus(gplus(comp(z, 1), comp(z, 2)), comp(z, 3)), pe)), "6");
  avma = av;
}

TEST(PadicRoots, RootsAboveAMultipleResidue) {
  const ulong av = avma;
  // x^2 - 1 over Z_2: both roots lie above 1.
  EXPECT_EQ(str(Zp_roots_above(wq("x^2 - 1"), wq("1"), wq("2"), 4)), "[1, 15]~");
  // At precision 1 the multiple residue is itself the answer.
  EXPECT_EQ(str(Zp_roots_above(wq("x^2 - 1"), wq("1"), wq("2"), 1)), "[1]~");
  EXPECT_EQ(str(Zp_roots_above(wq("x^2 + 1"), wq("1"), wq("2"), 3)), "[]~");
  avma = av;
}

TEST(PadicRoots, ConversionsAndAppr) {
  const ulong av = avma;
  EXPECT_EQ(str(QpX_to_ZX(wq("(5 + O(5^4))*x + 10"))), "x + 2");
  EXPECT_EQ(str(QpX_to_ZX(wq("(5^-1 + O(5^2))*x + 3"))), "x + 15");
  EXPECT_VESK_ERROR(QpX_to_ZX(wq("x + 1/2")), e_TYPE);
  // 2x + 1 at precision 3 over Z_5: the inverse of 2 modulo 125 is 63.
  EXPECT_EQ(str(ZX_to_ZpX(wq("2*x + 1"), wq("5"), wq("125"), 3)),
            "(1 + O(5^3))*x + (3 + 2*5 + 2*5^2 + O(5^3))");
  EXPECT_EQ(str(ZX_to_ZpX(wq("x + 125"), wq("5"), wq("125"), 3)), "(1 + O(5^3))*x");
  EXPECT_EQ(str(Zp_appr(wq("x^2 + 1"), wq("3 + O(5^3)"))), "[3 + 3*5 + 2*5^2 + O(5^3)]~");
  EXPECT_VESK_ERROR(Zp_appr(wq("x^2 + 1"), wq("3")), e_TYPE);
  avma = av;
}
