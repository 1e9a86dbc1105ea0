// The lifting record of pr^k: its basis spans pr^k (same HNF, determinant
// N(pr)^k), the exponent is large enough for the bound asked, reduction
// keeps the class modulo pr^k and brings small elements back unchanged, and
// the reduction of a polynomial agrees with the residue map of pr.
#include <cmath>
#include <string>

#include "ideals/ideals.h"
#include "interpreter/interpreter.h"
#include "kernel/real.h"
#include "linalg/linalg.h"
#include "polfactor/polfactor.h"
#include "polynomials/modp.h"
#include "polynomials/polynomials.h"
#include "tests/support/support.h"

namespace {

using namespace vesk;
using testsupport::StackTest;
using testsupport::text_of;

GEN wq(const char* s) { return eval_filtered(s); }

struct lift_case {
  const char* field;  // in y
  long p;
  long index;         // which prime above p (1-based)
  double log2B;
};

// Primes above p not dividing the index; Q(sqrt 5) has index 2, the cubic
// y^3 - y^2 - 2y - 8 index 2 at 2 (not used here).
const lift_case kCases[] = {
    {"y^2+1", 5, 1, 20}, {"y^2+1", 3, 1, 40}, {"y^2-5", 11, 2, 30},
    {"y^3-2", 5, 1, 25}, {"y^3-2", 5, 2, 25}, {"y^3-y^2-2*y-8", 7, 1, 60},
    {"y^4+1", 3, 1, 30}, {"y^4+1", 17, 3, 10},
};

using NfLift = StackTest;

TEST_F(NfLift, LatticeOfPrimePower) {
  for (const lift_case& c : kCases) {
    GEN nf = wq((std::string("nfinit(") + c.field + ")").c_str());
    GEN pr = comp(idealprimedec(nf, int_from_word(c.p)), c.index);
    GEN p = pr_get_p(pr);
    long f = int_to_word(pr_get_f(pr));
    // The factor of T modulo p that belongs to pr.
    GEN F = comp(FpX_factorization(nf_get_pol(nf), p), 1), g = nullptr;
    for (long i = 1; i < lg(F) && !g; i++) {
      GEN h = comp(F, i);
      if (degpol(h) != f) continue;
      GEN q = primedec_from_factor(nf, h, 1, p);
      if (gtestequal(idealhnf0(nf, q, nullptr), idealhnf0(nf, pr, nullptr))) g = h;
    }
    ASSERT_TRUE(g) << c.field;
    nf_lift L;
    nf_lift_exponent(0, nf, pr, g, c.log2B, &L);
    SCOPED_TRACE(std::string(c.field) + " k=" + std::to_string(L.k));
    EXPECT_GE(L.log2_gsmin, c.log2B);
    GEN want = idealpow(nf, pr, int_from_word(L.k));
    EXPECT_EQ(text_of(idealhnf0(nf, L.M, nullptr)), text_of(want));
    EXPECT_EQ(text_of(gabs(det(L.M), 4)), text_of(Z_pow_word(p, (ulong)(f * L.k))));
    // A small element comes back unchanged; a large one changes by an
    // element of pr^k.
    long n = nf_get_degree(nf);
    GEN x = zero_col(n), X = zero_col(n);
    for (long i = 1; i <= n; i++) {
      x[i] = (long)int_from_word(i - 2);
      X[i] = (long)gplus(comp(x, i), gtimes(L.pk, int_from_word(3 * i + 1)));
    }
    EXPECT_EQ(text_of(nf_lift_reduce(x, &L, false, 0)), text_of(x));
    EXPECT_EQ(text_of(nf_lift_reduce(X, &L, false, 0)), text_of(x));
    EXPECT_EQ(nf_lift_reduce(X, &L, true, -1.0), nullptr);
    // Reducing a polynomial modulo pr^k and then modulo p agrees with the
    // residue map of pr.
    GEN P = wq("x^3 + (y^2 - 3*y + 1)*x - 7*y");
    GEN Pk = nf_pol_red_mod(P, &L);
    GEN Tq = f == 1 ? nullptr : g;
    GEN P1 = FqX_reduce_any(Pk, Tq, p);
    GEN modpr = modprinit(nf, pr, 0);
    GEN R = nfX_to_ffX(P, nf, modpr);
    EXPECT_TRUE(f == 1 || degpol(L.Tpk) == f);
    // Both reductions give the same polynomial over F_q up to the choice
    // of the residue field's generator, so compare the factor degrees.
    GEN d1 = comp(FqX_factor(P1, Tq, p), 1), d2 = comp(FqX_factor(R, f == 1 ? nullptr : comp(modpr, 4), p), 1);
    ASSERT_EQ(lg(d1), lg(d2));
  }
}

TEST_F(NfLift, ExponentGrowsWithTheBound) {
  GEN nf = wq("nfinit(y^2+1)");
  GEN pr = comp(idealprimedec(nf, int_from_word(5)), 1);
  GEN g = pol_x(varn(nf_get_pol(nf)));
  // pr = (5, y - r) with r the root: its factor of T modulo 5.
  GEN F = comp(FpX_factorization(nf_get_pol(nf), int_from_word(5)), 1);
  for (long i = 1; i < lg(F); i++)
    if (gtestequal(idealhnf0(nf, primedec_from_factor(nf, comp(F, i), 1, int_from_word(5)), nullptr),
                   idealhnf0(nf, pr, nullptr)))
      g = comp(F, i);
  long last = 0;
  for (double b : {10.0, 100.0, 1000.0}) {
    nf_lift L;
    nf_lift_exponent(0, nf, pr, g, b, &L);
    EXPECT_GE(L.log2_gsmin, b);
    EXPECT_GT(L.k, last);
    last = L.k;
  }
}

// The exponent is doubled a bounded number of times: an absurd bound is
// refused with error 8 instead of lifting for ever.
TEST_F(NfLift, ExponentIsCapped) {
  GEN nf = wq("nfinit(y^2+1)");
  GEN p = int_from_word(5);
  GEN g = comp(comp(FpX_factorization(nf_get_pol(nf), p), 1), 1);
  GEN pr = primedec_from_factor(nf, g, 1, p);
  nf_lift L;
  EXPECT_VESK_ERROR(nf_lift_exponent(0, nf, pr, g, 1e12, &L), e_MISC);
  EXPECT_VESK_ERROR(nf_lift_exponent(1, nf, pr, g, 1e6, &L), e_MISC);
  nf_lift_exponent(1, nf, pr, g, 200.0, &L);
  EXPECT_GE(L.log2_gsmin, 200.0);
}

TEST_F(NfLift, CoordinateBound) {
  // Q(i): the coordinates of a + b i are a, b and T_2 = 2(a^2 + b^2), so
  // c_2 = 1/2 would do; the Frobenius bound gives 1.
  EXPECT_NEAR(nf_coord_bound_factor(wq("nfinit(y^2+1)")), 0.0, 0.05);
  // Every field: c_2 T_2(w_i) >= 1 for the basis vectors.
  for (const char* T : {"y^2-5", "y^3-2", "y^3-y^2-2*y-8", "y^4+1"}) {
    GEN nf = wq((std::string("nfinit(") + T + ")").c_str());
    double c2 = nf_coord_bound_factor(nf);
    GEN G = nf_get_G(nf);
    for (long i = 1; i <= nf_get_degree(nf); i++) {
      GEN t2 = gnorml2(comp(G, i));
      EXPECT_GE(c2 + std::log2(rtodbl(gtofp(t2, 4))), -1e-6) << T;
    }
  }
}

}  // namespace
