// Resultants modulo p, interpolation modulo p, bivariate resultants modulo
// p and over Z, and characteristic polynomials modulo a polynomial.  The
// expected values come from the product formula Res(a, b) = lc(a)^deg b
// times the product of b over the roots of a, with a built from its roots,
// and from resultants worked out by hand.
#include "interpreter/interpreter.h"
#include "linalg/linalg.h"
#include "polynomials/polynomials_local.h"
#include "tests/support/support.h"

namespace {

using namespace vesk;
using testsupport::int_from_dec;
using testsupport::StackTest;
using testsupport::text_of;

GEN wq(const char* s) { return eval_filtered(s); }
// The text as a polynomial modulo p (a constant one for a scalar).
GEN fpx(const char* s, GEN p) {
  GEN x = eval_filtered(s);
  if (typ(x) == t_POL) return FpX_modp(x, p);
  GEN z = pol_alloc(3, 0);
  z[2] = (long)Z_mod(x, p);
  return normalizepol(z);
}

// The primes of the word path (small and large) and of the multi-word one.
const char* const kPrimes[] = {"7", "46337", "2147483647", "100000000000000000039"};

// b(r) modulo p for an integer polynomial b in any variable.
GEN value_at(GEN b, GEN r, GEN p) { return FpX_horner(FpX_modp(b, p), Z_mod(r, p), p); }

class ResultantModp : public StackTest {};

TEST_F(ResultantModp, ProductOverTheRootsOfTheFirstOperand) {
  const long roots[] = {3, -5, 11, 0, 2};
  for (const char* ps : kPrimes) {
    GEN p = int_from_dec(ps);
    GEN a = wq("3*(x-3)*(x+5)*(x-11)*x*(x-2)");
    GEN b = wq("x^4 - 7*x^3 + 2*x + 9");
    GEN want = Fp_power_ulong(int_from_word(3), 4, p);
    for (long r : roots) want = Z_mod(Z_mul(want, value_at(b, int_from_word(r), p)), p);
    GEN A = FpX_modp(a, p), B = FpX_modp(b, p);
    EXPECT_EQ(text_of(FpX_resultant(A, B, p)), text_of(want)) << ps;
    // Res(b, a) = (-1)^(deg a deg b) Res(a, b): both degrees odd or not.
    GEN swapped = FpX_resultant(B, A, p);
    EXPECT_EQ(text_of(swapped), text_of(want)) << ps;
    GEN c = FpX_modp(wq("x^3 + x + 1"), p);
    GEN rc = FpX_resultant(A, c, p), rc2 = FpX_resultant(c, A, p);
    EXPECT_EQ(text_of(Z_mod(Z_add(rc, rc2), p)), "0") << ps;  // 5 * 3 odd: opposite
  }
}

TEST_F(ResultantModp, OperandsThatSettleTheResultant) {
  GEN p = int_from_word(101);
  struct {
    const char *a, *b, *want;
  } cases[] = {
      {"(x-1)*(x+2)", "(x-1)*(x^2+5)", "0"},  // a common factor
      {"7", "5", "1"},                        // two constants
      {"x^3 + 2*x + 1", "5", "24"},           // 5^3 = 125 = 24 mod 101
      {"5", "x^3 + 2*x + 1", "24"},
      {"0", "x + 1", "0"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(text_of(FpX_resultant(fpx(c.a, p), fpx(c.b, p), p)), c.want) << c.a;
}

TEST_F(ResultantModp, DegreeListRecordAndCheck) {
  const ulong p = 10007;
  // x^3 + 1 mod x^2 + 1 = 1 - x, and x^2 + 1 mod 1 - x = 2: degrees 1, 0;
  // Res = (1 - i)(1 + i) = 2; the last degree-1 remainder is 1 - x.
  GEN a = ZX_modp_Flx(wq("x^3 + 1"), p), b = ZX_modp_Flx(wq("x^2 + 1"), p);
  GEN dl = alloc_typed(3, t_VECSMALL);
  dl[1] = dl[2] = 0;
  set_lg(dl, 1);
  EXPECT_EQ(Flx_resultant_ERS(a, b, nullptr, nullptr, dl, p), 0UL);
  EXPECT_EQ(text_of(dl), "Vecsmall([1, 0])");
  ulong c0, c1;
  EXPECT_EQ(Flx_resultant_ERS(a, b, &c0, &c1, dl, p), 2UL);
  EXPECT_EQ(c0, 1UL);
  EXPECT_EQ(c1, p - 1);
  // A list that the first remainder leaves: 0, with c0 = 1 and c1 = 0.
  dl[1] = 0;
  EXPECT_EQ(Flx_resultant_ERS(a, b, &c0, &c1, dl, p), 0UL);
  EXPECT_EQ(c0, 1UL);
  EXPECT_EQ(c1, 0UL);
  // Recording keeps the largest degree of each step over several pairs:
  // x^3 + 1 mod x^2 = 1 is of degree 0.
  dl[1] = 1;
  Flx_resultant_ERS(a, ZX_modp_Flx(wq("x^2"), p), nullptr, nullptr, dl, p);
  EXPECT_EQ(text_of(dl), "Vecsmall([1, 0])");
  // No degree-1 remainder: x^4 + 1 mod x^2 is 1.
  GEN a2 = ZX_modp_Flx(wq("x^4 + 1"), p), b2 = ZX_modp_Flx(wq("x^2"), p);
  GEN dl2 = alloc_typed(3, t_VECSMALL);
  dl2[1] = dl2[2] = 0;
  set_lg(dl2, 1);
  Flx_resultant_ERS(a2, b2, nullptr, nullptr, dl2, p);
  EXPECT_EQ(text_of(dl2), "Vecsmall([0])");
  EXPECT_EQ(Flx_resultant_ERS(a2, b2, &c0, &c1, dl2, p), 1UL);
  EXPECT_EQ(c0, 1UL);
  EXPECT_EQ(c1, 0UL);
  // A zero operand gives 0.
  EXPECT_EQ(Flx_resultant_ERS(a2, Flx_zero_var(0), &c0, &c1, dl2, p), 0UL);
}

class Interpolation : public StackTest {};

TEST_F(Interpolation, ThroughEveryPointWithAndWithoutOppositePairs) {
  for (const char* ps : kPrimes) {
    GEN p = int_from_dec(ps);
    if (Z_cmp_sword(7, p) >= 0) continue;  // 5 = p - 2
    // 1 and p - 1, then 2 and p - 2 are opposite pairs; 5 and 0 stand alone,
    // so that the points are not symmetric as a whole.
    GEN pm1 = Z_sub_sword(p, 1), pm2 = Z_sub_sword(p, 2);
    GEN xa = make_vec4(gen_1, pm1, gen_2, pm2);
    GEN xs = alloc_typed(7, t_VEC), ys = alloc_typed(7, t_VEC);
    for (long i = 1; i <= 4; i++) xs[i] = xa[i];
    xs[5] = (long)int_from_word(5);
    xs[6] = (long)gen_0;
    const long vals[] = {4, 0, 9, 1, 0, 6};
    for (long i = 0; i < 6; i++) ys[i + 1] = (long)int_from_word(vals[i]);
    GEN P = FpV_polint(xs, ys, p);
    EXPECT_LT(degpol(P), 6) << ps;
    for (long i = 1; i <= 6; i++)
      EXPECT_EQ(text_of(FpX_horner(P, comp(xs, i), p)), text_of(comp(ys, i))) << ps << " point " << i;
    for (long i = 1; i <= 6; i++) ys[i] = (long)gen_0;
    EXPECT_EQ(text_of(FpV_polint(xs, ys, p)), "0") << ps;
    // A symmetric set: 1, -1, 2, -2 and 0.
    GEN xt = alloc_typed(6, t_VEC), yt = wq("[3, 1, 4, 1, 5]");
    for (long i = 1; i <= 4; i++) xt[i] = xa[i];
    xt[5] = (long)gen_0;
    GEN Pt = FpV_polint(xt, yt, p);
    for (long i = 1; i <= 5; i++)
      EXPECT_EQ(text_of(FpX_horner(Pt, comp(xt, i), p)), text_of(comp(yt, i))) << ps;
  }
}

TEST_F(Interpolation, OverTheRationals) {
  GEN xs = wq("[1, -1, 1/2, -1/2, 3]"), ys = wq("[2, 0, 5/3, -1, 0]");
  GEN P = polint_triv2(xs, ys);
  EXPECT_LT(degpol(P), 5);
  for (long i = 1; i <= 5; i++) EXPECT_EQ(text_of(poleval(P, comp(xs, i))), text_of(comp(ys, i)));
}

TEST_F(Interpolation, DivisionByALinearFactor) {
  GEN p = int_from_word(7), x = wq("x^3 + 2*x + 5"), a = int_from_word(2);
  // x = (X - 2)(X^2 + 2X + 6) + 17, and 17 = 3 mod 7.
  EXPECT_EQ(text_of(FpX_div_linear(x, a, p)), "x^2 + 2*x + 6");
}

class BivariateModp : public StackTest {};

// Res_Y(a, b) for a = lc (Y - r_1) ... (Y - r_k): lc^(deg_Y b) times the
// product of b(X, r_i), worked out with polynomials in X.
GEN product_formula(GEN b, long vy, const long* r, long k, long lc, GEN p) {
  long dy = poldegree(b, vy);
  GEN want = pol_1(varn(b));
  for (long i = 0; i < k; i++) want = FpX_prod(want, FpX_modp(subst(b, vy, int_from_word(r[i])), p), p);
  return FpX_scale(want, Fp_power_ulong(int_from_word(lc), (ulong)dy, p), p);
}

TEST_F(BivariateModp, EveryBranchAgainstTheProductFormula) {
  // Small p with n >= p (subresultants), p = 2, a word p by interpolation,
  // a multi-word p by interpolation modulo p.
  const char* primes[] = {"2", "3", "5", "7", "46337", "100000000000000000039"};
  const long r[] = {1, 2, 4};
  long vy = var_of_name("y");
  for (const char* ps : primes) {
    GEN p = int_from_dec(ps);
    GEN a = FpX_modp(wq("3*(y-1)*(y-2)*(y-4)"), p);
    if (degpol(a) < 3) continue;
    // The leading coefficient in Y, x, vanishes at the point 0.
    GEN b = wq("x*y^2 + (x^2+1)*y + 2*x + 3");
    GEN got = FpXY_resultant(a, b, p);
    EXPECT_EQ(text_of(got), text_of(product_formula(b, vy, r, 3, 3, p))) << ps;
  }
}

TEST_F(BivariateModp, ConstantInXAndDegreeZero) {
  GEN p = int_from_word(11);
  GEN a = wq("y^2 + 1"), b = wq("0*x + y + 3");  // n = 0: the single point 0
  EXPECT_EQ(text_of(FpXY_resultant(a, b, p)), "10");  // (3 + i)(3 - i) = 10
}

TEST_F(BivariateModp, CharacteristicPolynomials) {
  GEN p = int_from_word(13);
  // B has the roots 1, -1, 2; A = Y^2 takes the values 1, 1, 4 there.
  GEN B = FpX_modp(wq("(y-1)*(y+1)*(y-2)"), p), A = wq("y^2");
  EXPECT_EQ(text_of(FpXQ_charpoly(A, B, p)), text_of(FpX_modp(wq("(y-1)^2*(y-4)"), p)));
  EXPECT_EQ(text_of(FpX_roots_gcd(A, B, p)), text_of(FpX_modp(wq("(y-1)*(y-4)"), p)));
}

class BivariateZ : public StackTest {};

TEST_F(BivariateZ, SubresultantRoute) {
  // B = (X + 2)(X - Y) over Y^2 + 1: lambda 0 and 1 repeat a root, -1 is
  // the first that does not; the roots are then -2 + Y and Y + Y, Y = +-i.
  GEN A = wq("y^2 + 1"), B = wq("x^2 - x*y + 2*x - 2*y");
  long l = 0;
  EXPECT_EQ(text_of(ZY_ZXY_resultant_plain(A, B, &l)), "x^4 + 4*x^3 + 9*x^2 + 16*x + 20");
  EXPECT_EQ(l, -1);
  // Without lambda, B(X) as it is: (X + 2)^2 (X^2 + 1).
  EXPECT_EQ(text_of(ZY_ZXY_resultant_plain(A, B, nullptr)), text_of(wq("(x+2)^2*(x^2+1)")));
  // A rational operand: Res(Y^2 + 1, X/2 - Y) = X^2/4 + 1.
  EXPECT_EQ(text_of(ZY_ZXY_resultant_plain(A, wq("x/2 - y"), nullptr)), "1/4*x^2 + 1");
}

TEST_F(BivariateZ, MultimodularRoute) {
  // The roots -a and -3a of B(X + 2Y) for the fourth roots a of -1.
  GEN A = wq("y^4 + 1"), B = wq("x^2 - y^2");
  long l = 0;
  EXPECT_EQ(text_of(ZY_ZXY_resultant_plain(A, B, &l)), "x^8 + 82*x^4 + 81");
  EXPECT_EQ(l, 2);
  // Res(A, X/2 - Y) = A(X/2) for a deg-4 A: not integral.
  GEN A2 = wq("y^4 + y + 1");
  EXPECT_EQ(text_of(ZY_ZXY_resultant_plain(A2, wq("x/2 - y"), nullptr)), "1/16*x^4 + 1/2*x + 1");
  l = 0;
  EXPECT_EQ(text_of(ZY_ZXY_resultant_plain(A2, wq("x/2 - y"), &l)), "1/16*x^4 + 1/2*x + 1");
  EXPECT_EQ(l, 0);
}

// With LERS, H1 Y + H0 vanishes at the common root: A(-H0 / H1) = 0
// modulo R.
void check_lers(const char* a, const char* b, long lambda_from) {
  GEN A = wq(a), B = wq(b);
  long l = lambda_from;
  GEN L = nullptr;
  GEN R = ZY_ZXY_resultant_all(A, B, &l, &L);
  ASSERT_EQ(typ(L), t_VEC) << a;
  GEN H0 = comp(L, 1), H1 = comp(L, 2);
  GEN root = negation(gquotient(make_polmod(H0, R), make_polmod(H1, R)));
  EXPECT_TRUE(gtestzero(subst(A, varn(A), root))) << a << " , " << b;
  EXPECT_EQ(poldegree(R, 0), degpol(A) * poldegree(B, 0)) << a;
  EXPECT_TRUE(degpol(modulargcd(R, derivpoly(R))) == 0) << a;
}

TEST_F(BivariateZ, LastDegreeOneSubresultant) {
  check_lers("y^2 + 1", "x^2 - x*y + 2*x - 2*y", 0);
  check_lers("y^3 - 2", "x^2 - 3", 0);
  check_lers("y^4 + y + 1", "x^2 - 5", 0);
  check_lers("y^5 - 3*y + 1", "x^3 + x*y + 2", 0);
}

TEST_F(BivariateZ, Errors) {
  EXPECT_VESK_ERROR(ZY_ZXY_resultant_all(wq("y^2+1"), wq("x^2+1"), nullptr, (GEN*)&avma), 8);
}

TEST_F(BivariateZ, TemporaryVariableReleasedOnEveryPath) {
  long v0 = var_new();
  var_drop();
  GEN Y = pol_x(MAX_VARIABLES - 1);
  GEN A = gplus(gpow_word(Y, 4), gen_1);
  GEN B = gminus(gpow_word(pol_x(0), 2), Y);
  EXPECT_EQ(text_of(ZY_ZXY_resultant_plain(A, B, nullptr)), "x^8 + 1");
  long v1 = var_new();
  var_drop();
  EXPECT_EQ(v1, v0);
  // An operand the resultant bound refuses: the variable still goes back.
  GEN Bad = gminus(gpow_word(pol_x(0), 2), gtimes(Y, make_intmod(gen_1, int_from_word(5))));
  EXPECT_NE(error_of([&] { ZY_ZXY_resultant_plain(A, Bad, nullptr); }), -1L);
  long v2 = var_new();
  var_drop();
  EXPECT_EQ(v2, v0);
}

TEST_F(BivariateZ, Recentering) {
  struct {
    const char *A, *B, *want;
  } cases[] = {
      {"y^2 - 2", "y", "x^2 - 2"},
      {"y^3 - 2", "y + 1", "x^3 - 3*x^2 + 3*x - 3"},  // (x - 1)^3 - 2
      {"2*y^2 - 1", "y", "x^2 - 1/2"},
      {"y^3 - 2", "5", "x^3 - 15*x^2 + 75*x - 125"},  // a constant: (x - 5)^3
      {"y^4 + y + 1", "y^2", "x^4 + 2*x^2 - x + 1"},
  };
  for (const auto& c : cases) {
    GEN A = wq(c.A), B = wq(c.B);
    EXPECT_EQ(text_of(RgX_recenter(A, B, nullptr, 0)), c.want) << c.A << " , " << c.B;
    EXPECT_EQ(text_of(charpoly_mod_alt(B, A, 0)), c.want) << c.A << " , " << c.B;
  }
  // Above degree 15 the general form takes the resultant: y^2 takes each of
  // the eight values of a root of x^8 - 2 twice.
  GEN A = wq("y^16 - 2"), B = wq("y^2");
  EXPECT_EQ(text_of(RgX_recenter_gen(A, B, 0)), text_of(wq("(x^8 - 2)^2")));
}

}  // namespace
