// The bounds of the l-adic computation of automorphisms: the complex roots
// and their difference products, the inverse Vandermonde matrix (checked by
// multiplying it back against the powers of the roots) and the bound record
// (checked against the coefficients of automorphisms known by hand).
#include "galois/galois_local.h"
#include "interpreter/interpreter.h"
#include "kernel/int.h"
#include "kernel/real.h"
#include "polynomials/modp.h"
#include "tests/support/support.h"

using namespace vesk;
using testsupport::StackTest;

namespace {

struct GaloisBorne : StackTest {};

// |x| as a double, x real or complex.
double absd(GEN x) { return rtodbl(gabs(x, 4)); }

// Fields with a denominator dividing the index, and automorphisms of each
// (as WQ texts) whose coefficients the bound must cover once multiplied by
// den.
struct borne_case {
  const char* pol;
  const char* autos;  // a vector of automorphism polynomials
  long index;         // [Z_K : Z[x]], which den must be a multiple of
};
const borne_case cases[] = {
    {"x^2+1", "[x,-x]", 1},
    {"x^2-5", "[x,-x]", 2},
    {"x^4+1", "[x,x^3,-x,-x^3]", 1},
    {"x^6+x^5+x^4+x^3+x^2+x+1", "[x,x^2,x^3,x^4,x^5,-x^5-x^4-x^3-x^2-x-1]", 1},
    {"x^4-2*x^2+9", "[x,-x,1/3*x^3-2/3*x,-1/3*x^3+2/3*x]", 24},
    {"x^3-3*x-1", "[x,x^2-x-2,-x^2+2]", 1},
};

TEST_F(GaloisBorne, RootsProductsAndDenominator) {
  for (const borne_case& c : cases) {
    GEN T = eval_text(c.pol);
    long n = degpol(T);
    GEN L, prep, dis = nullptr;
    GEN den = initgaloisborne(T, nullptr, 5, &L, &prep, &dis);
    ASSERT_EQ(lg(L) - 1, n) << c.pol;
    // each root is a root, and prep_i = T'(L_i)
    GEN dT = deriv(T, -1);
    for (long i = 1; i <= n; i++) {
      EXPECT_LT(absd(poleval(T, comp(L, i))), 1e-6) << c.pol;
      EXPECT_LT(absd(gminus(comp(prep, i), poleval(dT, comp(L, i)))), 1e-6) << c.pol;
    }
    EXPECT_EQ(typ(den), t_INT);
    EXPECT_EQ(Z_mod_word(den, (ulong)c.index), 0UL) << c.pol << " den " << testsupport::text_of(den);
    ASSERT_TRUE(dis != nullptr);
    EXPECT_TRUE(gtestequal(dis, ZX_discr(T))) << c.pol;
  }
}

TEST_F(GaloisBorne, RealRootsComeFirstAsReals) {
  GEN T = eval_text("x^3-2");
  GEN L;
  initgaloisborne(T, gen_1, 4, &L, nullptr, nullptr);
  EXPECT_EQ(typ(comp(L, 1)), t_REAL);
  EXPECT_EQ(typ(comp(L, 2)), t_COMPLEX);
  EXPECT_EQ(typ(comp(L, 3)), t_COMPLEX);
}

TEST_F(GaloisBorne, VandermondeInverseInvertsThePowers) {
  for (const borne_case& c : cases) {
    GEN T = eval_text(c.pol);
    long n = degpol(T), prec = 5;
    GEN L, prep;
    GEN den = int_from_word(3);
    initgaloisborne(T, den, prec, &L, &prep, nullptr);
    GEN M = vandermondeinverse(L, gtimes(T, real_one(prec)), den, prep);
    ASSERT_EQ(lg(M) - 1, n);
    // sum_k M[k][i] L_j^(k-1) = den delta_ij: column i is den times the
    // Lagrange polynomial of L_i
    for (long i = 1; i <= n; i++)
      for (long j = 1; j <= n; j++) {
        GEN s = gen_0;
        for (long k = n; k >= 1; k--) s = gplus(gtimes(s, comp(L, j)), comp(comp(M, i), k));
        EXPECT_LT(absd(gminus(s, i == j ? den : gen_0)), 1e-6) << c.pol << " " << i << "," << j;
      }
  }
}

TEST_F(GaloisBorne, BoundCoversTheAutomorphisms) {
  for (const borne_case& c : cases) {
    GEN T = eval_text(c.pol);
    galois_bound gb;
    gb.l = int_from_word(101);
    GEN den = galoisborne(T, nullptr, &gb);
    EXPECT_GE(gb.valabs, gb.valsol);
    EXPECT_TRUE(gtestequal(gb.ladicsol, Z_pow_word(gb.l, (ulong)gb.valsol)));
    EXPECT_TRUE(gtestequal(gb.ladicabs, Z_pow_word(gb.l, (ulong)gb.valabs)));
    EXPECT_TRUE(gtestequal(gb.lbornesol, Z_sub(gb.ladicsol, gb.bornesol)));
    // l^valsol exceeds 2^34 times half the bound
    EXPECT_GT(Z_cmp(gb.ladicsol, Z_mul(gb.bornesol, Z_pow2(33))), 0) << c.pol;
    GEN A = eval_text(c.autos);
    for (long i = 1; i < lg(A); i++) {
      GEN a = gtimes(den, comp(A, i));
      for (long k = 2; k < lg(a); k++) {
        GEN co = (GEN)a[k];
        ASSERT_EQ(typ(co), t_INT) << c.pol << ": den does not clear " << testsupport::text_of(comp(A, i));
        EXPECT_LE(Z_cmp(gabs(co, 0), gb.bornesol), 0) << c.pol;
      }
    }
  }
}

TEST_F(GaloisBorne, GivenDenominatorIsKept) {
  galois_bound gb;
  gb.l = int_from_word(13);
  GEN d = int_from_word(7);
  EXPECT_TRUE(gtestequal(galoisborne(eval_text("x^4+1"), d, &gb), d));
}

TEST_F(GaloisBorne, BadDenominatorIsRefused) {
  GEN T = eval_text("x^2+1");
  const char* bad[] = {"0", "-2", "1/2", "x"};
  for (const char* b : bad) EXPECT_VESK_ERROR(initgaloisborne(T, eval_text(b), 4, nullptr, nullptr, nullptr), e_MISC);
}

}  // namespace
