// The factoring driver over number fields where the commands cannot show
// it: the split test and the root modes of the squarefree worker, the
// norm method for small degrees, the messages of the errors that share a
// number, and the coefficient forms.
#include <string>

#include "ideals/ideals.h"
#include "interpreter/interpreter.h"
#include "numberfield/numberfield.h"
#include "tests/support/support.h"

namespace {

using namespace vesk;
using testsupport::StackTest;
using testsupport::text_of;

GEN wq(const char* s) { return eval_filtered(s); }

using NfFactorDriver = StackTest;

TEST_F(NfFactorDriver, SplitTest) {
  // The polynomials are squarefree, as the callers guarantee.
  GEN K = wq("nfinit(y^4 - 2)");
  struct {
    const char* pol;
    long split;
  } cases[] = {
      {"x^2 + 1", 1},                          // degree 2: 1 without looking
      {"x^3 - 2", 0},                          // no cube root of 2 in K
      {"(x^2 - y^2)*(x - 3)*(x + 2)", 1},      // every root in K
      {"(x^2 - y^2)*(x^2 + y^2)", 0},          // x^2 + y^2 has no root in K
      {"(x - y)*(x + y)*(x - 1)*(x - y^3/2)*(x^2 - 3)", 0},
      {"(x - y)*(x + y)*(x - 1)*(x - y^3/2)*(x - 3*y^2)", 1},
  };
  for (auto& c : cases) EXPECT_EQ(nfissplit(K, wq(c.pol)), c.split) << c.pol;
  EXPECT_VESK_ERROR(nfissplit(K, wq("3")), e_TYPE);
}

TEST_F(NfFactorDriver, RootModes) {
  GEN K = wq("nfinit(y^3 - 2)");
  GEN P = wq("(x - y)*(x - y^2)*(x^2 + x*y + y^2)");
  // Mode 1: the roots in K; mode 2 gives up on a factor of degree 2.
  GEN r = nfsqff(K, P, 1);
  EXPECT_EQ(lg(r), 3);
  EXPECT_EQ(lg(nfsqff(K, P, 2)), 1);
  EXPECT_EQ(lg(nfsqff(K, wq("(x - y)*(x - y^2)*(x + 1)"), 2)), 4);
  GEN d = nf_pol_prime_data(K, wq("(x - y)*(x - y^2)*(x + 1)"));
  ASSERT_TRUE(d);
  EXPECT_EQ(lg(comp(d, 1)), 4);
  EXPECT_EQ(nf_pol_prime_data(K, P), nullptr);
}

// Sums of square roots modulo every prime split into factors of degree
// at most 2, far more than the subsets can recombine: the lattice step
// finds the factors.  Over K = Q(sqrt d) the minimal polynomial of a sum
// of n square roots, sqrt d among them, splits into two factors of degree
// 2^(n-1); without it, it stays irreducible.
TEST_F(NfFactorDriver, LatticeRecombination) {
  struct {
    const char* field;
    const char* roots;
    long factors;
  } cases[] = {
      {"y^2+1", "[2,3,5,7,-1]", 2},
      {"y^2+1", "[2,3,5,7,11]", 1},
      {"y^2-5", "[2,3,5,7]", 2},
      {"y^2-5", "[2,3,7,11,13]", 1},
  };
  for (auto& c : cases) {
    std::string s = std::string("s = x; v = ") + c.roots +
                    "; for(i = 1, #v, s = polresultant(subst(s, x, x - t), t^2 - v[i], t)); s";
    GEN P = wq(s.c_str());
    GEN K = wq((std::string("nfinit(") + c.field + ")").c_str());
    GEN F = nffactor(K, P);
    ASSERT_EQ(lg(comp(F, 1)) - 1, c.factors) << c.roots;
    GEN prod = gen_1;
    for (long i = 1; i < lg(comp(F, 1)); i++) {
      EXPECT_EQ(degpol(mcoef(F, i, 1)), degpol(P) / c.factors);
      prod = gtimes(prod, mcoef(F, i, 1));
    }
    EXPECT_TRUE(gtestzero(gminus(lift_v(prod, -1), P))) << c.roots;
  }
}

TEST_F(NfFactorDriver, NormMethodForSmallDegrees) {
  GEN K = wq("nfinit(y^7 - 3)");
  scope_exit reset([] { debug_level = 0; });
  debug_level = 3;
  GEN F = nullptr;
  std::string out = testsupport::error_output([&] { F = nfsqff(K, wq("x^2 - y"), 0); });
  debug_level = 0;
  EXPECT_NE(out.find("Using Trager's method\n"), std::string::npos) << out;
  EXPECT_EQ(lg(F), 2);
}

TEST_F(NfFactorDriver, ErrorMessages) {
  struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"nffactor(y^2 + 1, x^2 + 1)", "please apply nfinit first"},
      {"nffactor(nfinit(y^2 + 1), y^2 + 1)", "polynomial variable must have highest priority in nffactor"},
      {"nfroots(nfinit(y^2 + 1), y^2 + 1)", "polynomial variable must have highest priority in nfroots"},
      {"nffactormod(nfinit(y^2 + 1), y, idealprimedec(nfinit(y^2 + 1), 5)[1])",
       "polynomial variable must have highest priority in nffactormod"},
      {"rnfcharpoly(nfinit(y^2 + 1), x^2 - y, x, y)", "incorrect variables in rnfcharpoly"},
      {"nffactor(nfinit(y^2 + 1), x^2 + Mod(y, y^2 + 2))", "inconsistent data"},
      {"polcompositum(x^2 + 1, y^2 + 1)", "not the same variable in compositum"},
      {"polcompositum((x^2 + 1)^2, x^2 - 2)", "compositum: x^4 + 2*x^2 + 1 inseparable"},
      {"polcompositum(x^2 + y, x^2 - 2)", "polynomial not in Z[X] in compositum"},
      {"rnfequation(y^2 + 1, (x^2 - y)^2)", "inseparable relative equation in rnfequation"},
      {"rnfequation(y^2 + 1/2, x^2 - y)", "polynomial not in Z[X] in rnfequation"},
  };
  for (auto& c : cases) {
    std::string out = testsupport::error_output([&] { wq(c.text); });
    EXPECT_NE(out.find(c.message), std::string::npos) << c.text << ": " << out;
  }
}

TEST_F(NfFactorDriver, CoefficientForms) {
  GEN K = wq("nfinit(y^2 - 5)");
  // The integral basis is 1, (y - 1)/2: y = 1 + 2 w_2.
  EXPECT_EQ(text_of(nf_fix_coeff(K, wq("Mod(y, y^2 - 5)"), t_COL)), "[1, 2]~");
  EXPECT_EQ(text_of(nf_fix_coeff(K, wq("y + 0*y^2"), t_POLMOD)), "Mod(y, y^2 - 5)");
  EXPECT_EQ(text_of(nf_fix_coeff(K, wq("3 + 0*y"), t_COL)), "3");
  EXPECT_EQ(text_of(nf_fix_coeff(K, wq("[1, 1]~"), t_POLMOD)), text_of(basis_to_polmod(K, wq("[1, 1]~"))));
  EXPECT_EQ(text_of(nf_fix_pol(K, wq("x^2 + y*x + 1/2"), t_POLMOD)), "x^2 + Mod(y, y^2 - 5)*x + 1/2");
}

}  // namespace
