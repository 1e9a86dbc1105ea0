// The toolbox of the factoring code: centred residues, power sums, bounds,
// least exponents, deflation, squarefree parts, bounded exact division and
// products of lifted factors.
#include <gtest/gtest.h>

#include <cmath>

#include "generic/generic.h"
#include "kernel/int.h"
#include "kernel/real.h"
#include "polfactor/polfactor.h"
#include "polynomials/modp.h"
#include "tests/polfactor/modp_support.h"
#include "tests/support/support.h"

using namespace vesk;
using modp_test::str;
using modp_test::wq;

// A residue lies between -p/2 and p/2, and a tie keeps the sign of the input: 5 and -5 modulo 10
// both stay as they are, and 12 and -12 modulo 8 give 4 and -4. Polynomials, columns and matrices
// are reduced entry by entry, and a vanishing leading term lowers the degree, as for 5*x^2 + 7*x -
// 8 modulo 5.
TEST(FactUtil, CentredResidues) {
  struct {
    const char *x, *p, *r;
  } cases[] = {
      {"7", "10", "-3"},  {"-5", "10", "-5"}, {"5", "10", "5"},   {"-7", "10", "3"},
      {"6", "11", "-5"},  {"2^70 + 1", "2^70", "1"}, {"5*x^2 + 7*x - 8", "5", "2*x + 2"},
      {"[12, -12, 3]~", "8", "[4, -4, 3]~"}, {"[1, 2; 3, 4]", "3", "[1, -1; 0, 1]"},
      {"1/2", "3", "1/2"},  // other objects unchanged
  };
  for (auto& c : cases) {
    const ulong av = avma;
    EXPECT_EQ(str(gsymmod(wq(c.x), wq(c.p))), c.r) << c.x << " mod " << c.p;
    avma = av;
  }
  const ulong av = avma;
  // Word vectors follow the same rule: -12 leaves remainder -2, and 2147483647 leaves 7, which
  // becomes -3. Here the modulus has to fit a word too, hence the refusal of 2^40.
  GEN v = alloc_typed(5, t_VECSMALL);
  v[1] = 7;
  v[2] = -1;
  v[3] = -12;
  v[4] = 2147483647;
  GEN r = gsymmod(v, wq("10"));
  EXPECT_EQ((std::vector<long>{r[1], r[2], r[3], r[4]}), (std::vector<long>{-3, -1, -2, -3}));
  EXPECT_VESK_ERROR(gsymmod(v, wq("2^40")), e_ITOS);
  EXPECT_VESK_ERROR(gsymmod(v, gen_0), e_DIVZERO);
  EXPECT_VESK_ERROR(gsymmod(wq("7"), gen_0), e_DIVZERO);
  avma = av;
}

TEST(FactUtil, PowerSumsContinueFromKnownOnes) {
  const ulong av = avma;
  GEN P = wq("x^3 - 2*x + 7");
  // y0 holds the sums of exponents 0 to 3, and polsym_gen must extend them to 6 exactly as a run
  // from the start would. From exponent 4 on, s_k = 2*s_(k-2) - 7*s_(k-3): s_4 = 2*4 - 7*0 = 8 and
  // s_5 = 2*(-21) - 7*4 = -70.
  GEN all = polsym(P, 6), y0 = polsym(P, 3);
  EXPECT_EQ(str(polsym_gen(P, y0, 6, nullptr, nullptr)), str(all));
  EXPECT_EQ(str(all), "[3, 0, 4, -21, 8, -70, 163]~");  // Newton's identities by hand
  // Roots y, -y of x^2 - y modulo y^2 - 3: the sums 2, 0, 2y, 0, 2y^2 = 6.
  EXPECT_EQ(str(polsym_gen(wq("x^2 - y"), nullptr, 4, wq("y^2 - 3"), nullptr)), "[2, 0, 2*y, 0, 6]~");
  // The last argument reduces the coefficients as well, so the sum 6 becomes 1 modulo 5.
  EXPECT_EQ(str(polsym_gen(wq("x^2 - y"), nullptr, 4, wq("y^2 - 3"), wq("5"))), "[2, 0, 2*y, 0, 1]~");
  EXPECT_VESK_ERROR(polsym(wq("x"), -1), e_IMPL);
  EXPECT_VESK_ERROR(polsym(wq("[x]"), 2), e_TYPE);
  EXPECT_VESK_ERROR(polsym_gen(wq("x"), wq("[1]"), 2, nullptr, nullptr), e_TYPE);
  avma = av;
}

// max |coefficient| of a factor.
static GEN max_coeff(GEN f) {
  GEN m = gen_0;
  for (long i = 0; i <= degpol(f); i++)
    if (Z_abs_cmp(pol_coef(f, i), m) > 0) m = Z_abs_copy(pol_coef(f, i));
  return m;
}

TEST(FactUtil, BoundsAreAboveEveryTrueFactor) {
  // Each P with a proper factor of P: the factor's coefficients lie below
  // both bounds.
  struct {
    const char *P, *f;
  } cases[] = {
      {"(x + 1)^20", "(x + 1)^19"},
      {"(x + 1)^20", "(x + 1)^10"},
      {"(100*x^3 - 200*x + 7)*(x^5 + x + 1)", "100*x^3 - 200*x + 7"},
      {"(x^2 - 3*x - 1)^3*(x^2 + x + 1)", "(x^2 - 3*x - 1)^3"},
      {"(x - 1)^12*(x^3 + 2)", "(x - 1)^12"},
      {"x^105 - 1", "(x^105 - 1)/(x - 1)"},
      {"(2*x - 3)^7*(3*x + 5)", "(2*x - 3)^7"},
  };
  for (auto& c : cases) {
    const ulong av = avma;
    // The factor is written out by hand, so the check does not rest on the factoring code. For (x
    // + 1)^19 the largest coefficient is 92378, well above those of a factor such as x + 1.
    GEN P = wq(c.P), m = max_coeff(wq(c.f));
    GEN mr = real_from_int(m, 4);
    EXPECT_GE(R_cmp(ZX_mignotte_bound(P), mr), 0) << c.P;
    EXPECT_GE(R_cmp(ZX_beauzamy_bound(P), mr), 0) << c.P;
    avma = av;
  }
}

TEST(FactUtil, BoundsHoldForEverySubproductOfRandomFactors) {
  uint64_t s = 30;
  // Draws an integer in lo..hi, both ends included. The shift discards the low bits of s, which
  // have short periods in a generator modulo 2^64; the fixed start makes each run test the same
  // polynomials.
  auto next = [&](long lo, long hi) {
    s = s * 6364136223846793005ULL + 1442695040888963407ULL;
    return lo + (long)((s >> 33) % (uint64_t)(hi - lo + 1));
  };
  for (int round = 0; round < 20; round++) {
    const ulong av = avma;
    GEN f[3];
    for (auto& g : f) {
      long d = next(1, 6);
      // A polynomial of degree d takes d + 3 words: two of header and d + 1 coefficients, with
      // that of x^i at index i + 2. The leading one is drawn from 1 to 5, so it is never zero and
      // the object needs no normalisation.
      g = alloc_typed((ulong)d + 3, t_POL);
      g[1] = (long)(sign_field(1) | varn_field(0));
      for (long i = 0; i < d; i++) g[i + 2] = (long)int_from_word(next(-40, 40));
      g[d + 2] = (long)int_from_word(next(1, 5));
    }
    GEN P = ZX_prod(ZX_prod(f[0], f[1]), f[2]);
    GEN mig = ZX_mignotte_bound(P), bea = ZX_beauzamy_bound(P);
    // Bit i of mask selects f[i]: mask 5 gives f[0]*f[2]. The range 1 to 6 leaves out the empty
    // product and P itself, and the bounds computed once from P must cover each of the six
    // divisors.
    for (int mask = 1; mask < 7; mask++) {
      GEN g = pol_1(0);
      for (int i = 0; i < 3; i++)
        if (mask >> i & 1) g = ZX_prod(g, f[i]);
      GEN m = real_from_int(max_coeff(g), 4);
      EXPECT_GE(R_cmp(mig, m), 0) << str(P) << " factor " << str(g);
      EXPECT_GE(R_cmp(bea, m), 0) << str(P) << " factor " << str(g);
    }
    avma = av;
  }
}

TEST(FactUtil, RootBounds) {
  const ulong av = avma;
  // cauchy_bound returns the natural logarithm of its bound, here log 4 for roots of modulus 2,
  // whereas ZX_root_bound below returns the bound itself as an integer.
  EXPECT_NEAR(rtodbl(cauchy_bound(wq("x^2 - 4"))), std::log(4.0), 1e-9);
  EXPECT_VESK_ERROR(cauchy_bound(wq("5 + 0*x")), 37);
  struct {
    const char* P;
    long root;  // the largest root modulus, an integer
  } cases[] = {{"(x - 1000)*(x + 3)*(x^2 + 1)", 1000}, {"x^3 - 8", 2}, {"3*(x + 7)^2*(x - 1)", 7},
               {"x^10 + 1", 1}, {"(x^2 + 25)*(x - 4)", 5}};
  for (auto& c : cases) {
    GEN P = wq(c.P), R = ZX_root_bound(P);
    EXPECT_GT(Z_cmp(R, int_from_word(c.root)), 0) << c.P;
    // lc R^d > sum |a_i| R^i: no root of modulus R or more.
    GEN lhs = Z_mul(Z_abs_copy(pol_lead(P)), gpow_word(R, degpol(P))), rhs = gen_0;
    // Divided by R^d, the right side only shrinks as R grows, so the inequality at R holds for
    // every larger modulus as well. For x^3 - 8, R = 2 would fail with 8 > 8, while 3 passes with
    // 27 > 8.
    for (long i = 0; i < degpol(P); i++)
      rhs = Z_add(rhs, Z_mul(Z_abs_copy(pol_coef(P, i)), gpow_word(R, i)));
    EXPECT_GT(Z_cmp(lhs, rhs), 0) << c.P;
  }
  avma = av;
}

// The exponent is the least e >= 1 with b^e >= a, so 0 and 1 still give 1. An exact power keeps
// its own exponent and one more than it needs the next: 3^1000 gives 1000, 3^1000 + 1 gives 1001.
// The number a may be a fraction: 7^300/5 exceeds 7^299 because 5 < 7.
TEST(FactUtil, LeastExponent) {
  struct {
    const char *a, *b;
    long e;
  } cases[] = {{"1", "2", 1},          {"2", "2", 1},           {"9", "3", 2},
               {"10", "3", 3},         {"3^1000", "3", 1000},   {"3^1000 + 1", "3", 1001},
               {"2^5000 - 1", "2", 5000}, {"7^300 / 5", "7", 300}, {"0", "5", 1}};
  for (auto& c : cases) {
    const ulong av = avma;
    GEN a = wq(c.a), b = wq(c.b), pw;
    EXPECT_EQ(Z_ceil_log(a, b, &pw), c.e) << c.a;
    EXPECT_EQ(str(pw), str(gpow_word(b, c.e))) << c.a;
    avma = av;
  }
}

TEST(FactUtil, RecombinationPrecisions) {
  const ulong av = avma;
  long a, b;
  GEN pa, pb;
  GEN p = wq("101"), Bc = wq("10^40"), Bt = wq("10^6");
  long r = cmbf_precision_bounds(p, Bc, Bt, &a, &b, &pa, &pb);
  // 31 bits hold four digits in base 101: k0 = 4.
  EXPECT_EQ(r, 0);
  // Z_ceil_log accepts a null third argument when the power is not wanted. Here a is 20, as 101^19
  // < 10^40 <= 101^20, and b = 16 already leaves 101^b far above Bt.
  EXPECT_EQ(a, Z_ceil_log(Bc, p, nullptr));
  EXPECT_EQ(b, a - 4);
  EXPECT_EQ(str(pa), str(gpow_word(p, a)));
  EXPECT_EQ(str(pb), str(gpow_word(p, b)));
  // With Bc = 10^10 the exponent a would be 5 and a - 4 only 1, too small since 101 < 10^6. So b
  // is raised to 3, a follows as 3 + 4 = 7, and the return value 1 reports the change.
  r = cmbf_precision_bounds(p, wq("10^10"), Bt, &a, &b, &pa, &pb);
  EXPECT_EQ(r, 1);
  EXPECT_EQ(b, 3);  // 101^3 >= 10^6
  EXPECT_EQ(a, 7);
  avma = av;
}

// Each exponent of the chosen variable is divided by d. A series known below x^7 has its terms at
// 0, 3 and 6 settled, giving O(x^3), but one with no term gives O(x^2), with 7/3 rounded down.
// Fractions and vectors are treated part by part, and constants pass unchanged.
TEST(FactUtil, Deflation) {
  struct {
    const char* x;
    long d;
    const char* r;
  } cases[] = {
      {"x^6 + x^3 + 1", 3, "x^2 + x + 1"},
      {"x^3 + O(x^7)", 3, "x + O(x^3)"},
      {"O(x^7)", 3, "O(x^2)"},
      {"(x^4 + 1)/(x^2 - 3)", 2, "(x^2 + 1)/(x - 3)"},
      {"[x^2, 5, y*x^4]", 2, "[x, 5, y*x^2]"},
      {"y^2*x^3 + y^4", 1, "y^2*x^3 + y^4"},
      {"7/3", 5, "7/3"},
  };
  for (auto& c : cases) {
    const ulong av = avma;
    EXPECT_EQ(str(gdeflate(wq(c.x), 0, c.d)), c.r) << c.x;
    avma = av;
  }
  const ulong av = avma;
  // The second argument picks the variable: only the exponents of y are halved, and x stays as a
  // coefficient. Below, an exponent that d does not divide is an error, never rounded.
  EXPECT_EQ(str(gdeflate(wq("x*y^4 + y^2"), 1, 2)), "y^2*x + y");
  EXPECT_VESK_ERROR(gdeflate(wq("x^6 + x^2"), 0, 3), 1);
  EXPECT_VESK_ERROR(gdeflate(wq("x^2 + O(x^7)"), 0, 3), e_MISC);
  EXPECT_VESK_ERROR(gdeflate(wq("x^3 + x^4 + O(x^7)"), 0, 3), e_MISC);
  EXPECT_VESK_ERROR(gdeflate(wq("x^2"), 0, 0), e_MISC);
  EXPECT_VESK_ERROR(gdeflate(wq("\"x\""), 0, 2), e_TYPE);
  long g;
  // The degree found is the gcd of the exponents present, here gcd(12, 8) = 4, and the polynomial
  // returned is already deflated by it. A constant has no positive exponent and reports 0, which
  // gdeflate refuses as a divisor, so callers must test for it.
  EXPECT_EQ(str(RgX_deflation_degree(wq("x^12 + 3*x^8 + 1"), &g)), "x^3 + 3*x^2 + 1");
  EXPECT_EQ(g, 4);
  RgX_deflation_degree(wq("7 + 0*x"), &g);
  EXPECT_EQ(g, 0);
  EXPECT_EQ(str(RgX_inflate(wq("x^2 + 2*x + 3"), 3)), "x^6 + 2*x^3 + 3");
  EXPECT_EQ(str(RgX_deflate(RgX_inflate(wq("x^2 + 2*x + 3"), 3), 3)), "x^2 + 2*x + 3");
  avma = av;
}

// Parts come by increasing multiplicity, and E[i] belongs to F[i]. Multiplicities that do not
// occur are left out, hence [2, 4], and factors sharing one stay multiplied together: x - 1 and x
// + 1 give x^2 - 1. The sign of P appears in neither vector.
TEST(FactUtil, SquarefreeParts) {
  struct {
    const char *P, *F, *E;
  } cases[] = {
      {"x^3*(x + 1)^2*(x + 2)", "[x + 2, x + 1, x]~", "Vecsmall([1, 2, 3])"},
      {"-(x^2 + 1)^3*(x - 5)", "[x - 5, x^2 + 1]~", "Vecsmall([1, 3])"},
      {"(x - 1)^2*(x + 1)^2*(x^2 + 3)^4", "[x^2 - 1, x^2 + 3]~", "Vecsmall([2, 4])"},
      {"x^4", "[x]~", "Vecsmall([4])"},
  };
  for (auto& c : cases) {
    const ulong av = avma;
    GEN E, F = ZX_sqfree_parts(wq(c.P), &E);
    EXPECT_EQ(str(F), c.F) << c.P;
    EXPECT_EQ(str(E), c.E) << c.P;
    avma = av;
  }
}

// A null result means either that the division is not exact or that a coefficient of the quotient
// exceeds B in absolute value; the caller cannot tell which. The bound is inclusive: 102/3 = 34
// passes with B = 34 and fails with 33. A null B sets no limit.
TEST(FactUtil, ExactDivisionWithABound) {
  struct {
    const char *x, *y, *B, *q;
  } cases[] = {
      {"x^2 - 1", "x - 1", nullptr, "x + 1"},
      {"x^2 - 1", "x - 1", "1", "x + 1"},
      {"x^2 - 1", "x - 1", "0", nullptr},   // the constant 1 exceeds the bound
      {"x^2 + 1", "x - 1", nullptr, nullptr},
      {"6*x^3 + 100*x^2 + 9*x", "3*x", "100", nullptr},  // 100/3 is not integral
      {"6*x^3 + 102*x^2 + 9*x", "3*x", "34", "2*x^2 + 34*x + 3"},
      {"6*x^3 + 102*x^2 + 9*x", "3*x", "33", nullptr},
      {"x", "x^2", nullptr, nullptr},
  };
  for (auto& c : cases) {
    const ulong av = avma;
    GEN q = ZX_divexact_bound(wq(c.x), wq(c.y), c.B ? wq(c.B) : nullptr);
    // A null q is shown as "none", so an unexpected refusal fails the comparison instead of
    // reaching str.
    if (c.q)
      EXPECT_EQ(q ? str(q) : "none", c.q) << c.x << " / " << c.y;
    else
      EXPECT_EQ(q, nullptr) << c.x << " / " << c.y;
    avma = av;
  }
}

TEST(FactUtil, ProductOfSelectedLifts) {
  const ulong av = avma;
  GEN F = wq("[x + 1, x + 2, x + 3]"), pk = wq("25");
  GEN sel = alloc_typed(4, t_VECSMALL);
  sel[1] = 1;
  sel[2] = 0;
  sel[3] = 1;
  EXPECT_EQ(str(cmbf_prod_lift(nullptr, F, sel, nullptr, pk)), "x^2 + 4*x + 3");
  // The product is 7*x^2 + 28*x + 21, and 28 becomes 3 modulo 25. The 21 shows that residues stay
  // in 0..24 here, where centred ones would give -4.
  EXPECT_EQ(str(cmbf_prod_lift(wq("7"), F, sel, nullptr, pk)), "7*x^2 + 3*x + 21");
  EXPECT_EQ(str(cmbf_prod_lift(nullptr, wq("[x + y, x - y]"), wq("[1, 1]"), wq("y^2 + 1"), pk)),
            "x^2 + 1");
  // The constants come back negated, which makes them the roots of these monic linear factors.
  EXPECT_EQ(str(polvec_consts(wq("[x + 1, x - 7, x]"))), "[-1, 7, 0]");
  // Each output is the quotient of neighbouring entries, 4/1, 12/4 and 6/12, so four entries give
  // three.
  GEN g = cmbf_gram_step(wq("[1, 4, 12, 6]"), 4);
  ASSERT_EQ(lg(g) - 1, 3);
  EXPECT_DOUBLE_EQ(rtodbl(comp(g, 1)), 4.0);
  EXPECT_DOUBLE_EQ(rtodbl(comp(g, 2)), 3.0);
  EXPECT_DOUBLE_EQ(rtodbl(comp(g, 3)), 0.5);
  avma = av;
}

TEST(FactUtil, LatticeStepKeepsTheShortPart) {
  const ulong av = avma;
  // Columns of squared norms 1, 1 and 10^4 once reduced: below 10 the first
  // two stay, cut to their first two coordinates.
  GEN M = wq("[1, 1, 0; 0, 1, 0; 0, 0, 100]");
  std::string before = str(M);
  GEN K = cmbf_lll_step(wq("10"), 2, M, 1, nullptr);
  ASSERT_NE(K, nullptr);
  EXPECT_EQ(lg(K) - 1, 2);
  EXPECT_EQ(lg(comp(K, 1)) - 1, 2);
  // The kept vectors span Z^2: determinant +-1.
  GEN det = Z_sub(Z_mul(mcoef(K, 1, 1), mcoef(K, 2, 2)), Z_mul(mcoef(K, 1, 2), mcoef(K, 2, 1)));
  // A reduced basis is not unique, so the test checks the lattice it spans and not its entries.
  EXPECT_EQ(Z_abs_cmp(det, gen_1), 0) << str(K);
  EXPECT_EQ(str(M), before);  // the argument is not changed
  // The weak reduction finds the same short part here.
  GEN Kw = cmbf_lll_step(wq("10"), 2, M, 0, nullptr);
  ASSERT_NE(Kw, nullptr);
  EXPECT_EQ(lg(Kw) - 1, 2);
  // One short vector: irreducible, no basis; none: an internal error.
  EXPECT_EQ(cmbf_lll_step(wq("10"), 3, wq("[1, 0, 0; 0, 100, 0; 0, 0, 100]"), 1, nullptr), nullptr);
  // No reduced vector has squared norm below 1/2, and this ends in an error and not in a null
  // result, which is kept for the irreducible case.
  EXPECT_VESK_ERROR(cmbf_lll_step(wq("1/2"), 2, M, 1, nullptr), e_BUG);
  // A single column of squared norm 9, below 10, is again one short vector.
  EXPECT_EQ(cmbf_lll_step(wq("10"), 1, wq("Mat([3]~)"), 1, nullptr), nullptr);
  avma = av;
}
