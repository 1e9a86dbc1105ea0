// Hensel lifting: the tree, lifting in steps, idempotents, lifting over
// F_q, and the checks of polhensellift.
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

// EXPECT_EQ on two GEN values compares pointers, so exponent 1 must hand back the very vector
// passed in, not an equal copy. Exponent 0 and a vector holding a single factor are both refused
// with e_MISC.
TEST(Hensel, ExponentOneReturnsTheInput) {
  const ulong av = avma;
  GEN a = wq("[x + 2, x + 3]");
  EXPECT_EQ(MultiLift(wq("x^2 + 1"), a, nullptr, wq("5"), 1, 0), a);
  EXPECT_VESK_ERROR(MultiLift(wq("x^2 + 1"), a, nullptr, wq("5"), 0, 0), e_MISC);
  EXPECT_VESK_ERROR(MultiLift(wq("x + 2"), wq("[x + 2]"), nullptr, wq("5"), 3, 0), e_MISC);
  avma = av;
}

TEST(Hensel, TreePairsTheSmallestFactorsFirst) {
  const ulong av = avma;
  // Coprime factors of degrees 3, 1 and 2 modulo 5.
  GEN a = wq("[x^3 + x + 1, x + 2, x^2 + 2]"), p = wq("5");
  GEN f = FpX_prod(FpX_prod(comp(a, 1), comp(a, 2), p), comp(a, 3), p);
  // The last argument 1 asks for the whole tree [exponent, link, v] instead of the vector of
  // lifted factors.
  GEN T = MultiLift(f, a, nullptr, p, 2, 1);
  GEN link = comp(T, 2), v = comp(T, 3);
  EXPECT_EQ(degpol(comp(v, 1)), 1);
  EXPECT_EQ(degpol(comp(v, 2)), 2);
  // A negative link -i marks a leaf holding factor i of a; a positive link is the index of the
  // first node of the pair multiplied together. The degrees 3, 1, 2 put factors 2 and 3 at nodes 1
  // and 2. Their product, of degree 3, goes to node 4 beside factor 1 at node 3.
  EXPECT_EQ(link[1], -2);
  EXPECT_EQ(link[2], -3);
  EXPECT_EQ(link[3], -1);
  EXPECT_EQ(link[4], 1);  // the product of the first pair
  EXPECT_EQ(str(comp(T, 1)), "2");
  avma = av;
}

TEST(Hensel, LiftingATreeFurtherMatchesOneLift) {
  const ulong av = avma;
  // 2 is a cube modulo 31: three lifts of its cube roots.
  GEN p = wq("31"), x = wq("x^3 - 2");
  GEN fa = FpX_factorization(x, p), F = comp(fa, 1);
  ASSERT_EQ(lg(F) - 1, 3);
  // The factors come as the first column of a factorization matrix, so their pointers are moved
  // into a t_VEC, the form the other tests pass.
  GEN a = alloc_typed((ulong)lg(F), t_VEC);
  for (long i = 1; i < lg(F); i++) a[i] = F[i];
  GEN pe = wq("31^13");
  GEN direct = MultiLift(FpX_modp(x, pe), a, nullptr, p, 13, 0);
  GEN tree = MultiLift(FpX_modp(x, wq("31^3")), a, nullptr, p, 3, 1);
  // The tree stands in the place of the factor vector, and lifting resumes from its exponent 3.
  // The result is read as a tree again although the flag is 0.
  tree = MultiLift(FpX_modp(x, pe), tree, nullptr, p, 13, 0);
  EXPECT_EQ(str(comp(tree, 1)), "13");
  GEN link = comp(tree, 2), v = comp(tree, 3);
  // Only leaves are compared: -link[j] is the index of the factor in a, and so in direct. Inner
  // nodes hold products, which have no counterpart there.
  for (long j = 1; j < lg(link); j++)
    if (link[j] < 0) {
      EXPECT_EQ(str(comp(v, j)), str(comp(direct, -link[j]))) << j;
    }
  // The lifted factors multiply back to x modulo 31^13.
  GEN prod = pol_1(0);
  for (long i = 1; i < lg(direct); i++) prod = FpX_prod(prod, comp(direct, i), pe);
  EXPECT_EQ(str(prod), str(FpX_modp(x, pe)));
  avma = av;
}

TEST(Hensel, Idempotents) {
  const ulong av = avma;
  // Modulo 9, 5*x + 5 is 10 = 1 at x = 1 and 0 at x = -1, while 4*x + 5 is 9 = 0 and 1. Entry i is
  // thus 1 modulo factor i and 0 modulo the other.
  EXPECT_EQ(str(hensel_idempotents(wq("x^2 - 1"), wq("[x - 1, x + 1]"), wq("3"), 2)),
            "[5*x + 5, 4*x + 5]");
  // Three factors: E_i E_j = 0 and E_i^2 = E_i modulo f and 7^4, sum 1.
  GEN f = wq("x^3 - x"), pe = wq("7^4");
  GEN E = hensel_idempotents(f, wq("[x, x - 1, x + 1]"), wq("7"), 4);
  GEN sum = zero_pol(0);
  for (long i = 1; i <= 3; i++) {
    sum = FpX_sum(sum, comp(E, i), pe);
    for (long j = 1; j <= 3; j++) {
      GEN pr = FpX_euclid(FpX_prod(comp(E, i), comp(E, j), pe), f, pe, DIV_REM);
      EXPECT_EQ(str(pr), i == j ? str(comp(E, i)) : "0") << i << " " << j;
    }
  }
  EXPECT_EQ(str(sum), "1");
  avma = av;
}

TEST(Hensel, LiftOverAFiniteField) {
  const ulong av = avma;
  // x^2 + 1 = (x - y)(x + y) over Z[y]/(y^2 + 1): the lift modulo 3^5 is exact.
  GEN T = wq("y^2 + 1"), p = wq("3");
  // Modulo 3, 2*y equals -y, so x + 2*y must lift to x - y, printed as x + 242*y since 3^5 = 243.
  GEN a = wq("[x + 2*y, x + y]");
  GEN r = hensel_lift_clone(wq("x^2 + 1"), a, T, p, wq("3^5"), 5);
  EXPECT_EQ(str(r), "[x + 242*y, x + y]");
  avma = av;
}

TEST(Hensel, CommandChecks) {
  // An err of -1 means that no error is raised. Apart from those rows, each one spoils a single
  // condition on x, y, p or e.
  struct {
    const char *x, *y, *p;
    long e, err;
  } cases[] = {
      {"x^2 + 1", "[x + 2, x + 3]", "5", 3, -1},
      {"1", "[x + 2, x + 3]", "5", 3, e_MISC},
      {"x^2 + 1", "[x + 2]", "5", 3, e_MISC},
      {"x^2 + 1", "x + 2", "5", 3, e_MISC},
      {"x^2 + 1", "[x + 2, x + 3]", "15", 3, e_MISC},    // composite
      {"x^2 + 1", "[x + 2, x + 3]", "25", 3, e_MISC},    // prime power
      {"x^2 + 1", "[x + 2, x + 3]", "5.0", 3, e_MISC},
      {"x^2 + 1", "[x + 2, x + 3]", "5", 0, e_MISC},
      {"x^2/3 + 1", "[x + 2, x + 3]", "5", 3, e_MISC},
      {"x^2 + 1", "[x/2 + 2, x + 3]", "5", 3, e_MISC},
      {"x^2 + 1", "[[1], x + 3]", "5", 3, e_MISC},
      {"x^2 + 1", "[x + 1, x + 3]", "5", 3, e_MISC},
      {"x^2", "[x, x]", "5", 3, e_MISC},                 // not coprime
      {"(x + 1)^2*(x + 2)", "[(x + 1)^2, x + 2]", "5", 3, -1},
      {"2*x^2 + 2", "[2*x + 4, x + 3]", "5", 3, -1},    // non-monic factors
  };
  for (auto& c : cases) {
    const ulong av = avma;
    GEN x = wq(c.x), y = wq(c.y), p = wq(c.p);
    EXPECT_EQ(error_of([&] { polhensellift(x, y, p, c.e); }), c.err) << c.x << " " << c.y << " " << c.p;
    avma = av;
  }
  const ulong av = avma;
  // The factors come back monic although x has leading coefficient 2. They are right modulo 125:
  // 57 + 68 = 125 and 57*68 = 3876 = 31*125 + 1, and they reduce to x + 2 and x + 3 modulo 5.
  EXPECT_EQ(str(polhensellift(wq("2*x^2 + 2"), wq("[2*x + 4, Mod(1, 5)*x + 3]"), wq("5"), 3)),
            "[x + 57, x + 68]");
  EXPECT_EQ(str(polhensellift(wq("(x + 1)^2*(x + 2)"), wq("[(x + 1)^2, x + 2]"), wq("5"), 2)),
            "[x^2 + 2*x + 1, x + 2]");
  avma = av;
}

TEST(Hensel, OnlyPrimeModuliAreLifted) {
  struct {
    const char* p;
    bool prime;
  } cases[] = {
      {"2", true},          {"37", true},          {"1", false},          {"0", false},
      {"-5", false},        {"4", false},          {"561", false},        {"2047", false},
      {"3277", false},      {"3215031751", false},  // strong pseudoprime to 2, 3, 5, 7
      {"2^31 - 1", true},   {"4294967297", false},  // 641 * 6700417
      {"2^61 - 1", true},   {"2^128 + 1", false},   {"(2^61 - 1)*(2^31 - 1)", false},
      {"10^30 + 57", true},
  };
  for (auto& c : cases) {
    const ulong av = avma;
    // x (x + 1) splits modulo every prime.
    GEN x = wq("x^2 + x"), y = wq("[x, x + 1]"), p = wq(c.p);
    // The factors differ by 1 and multiply to x exactly, so they stay coprime and valid for every
    // modulus. An error can therefore come only from the check on p.
    EXPECT_EQ(error_of([&] { polhensellift(x, y, p, 2); }), c.prime ? -1L : (long)e_MISC) << c.p;
    avma = av;
  }
}
