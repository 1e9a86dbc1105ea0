// Conjugates, norms and traces; conjugate vectors; L1 and L2 norms.
#include "tests/linalg/cases.h"
#include "tests/linalg/helpers.h"

using namespace vesk;
using lt::G;
using lt::N;
using lt::S;

namespace {

// a + b w, w a root of X^2 + beta X + gamma.
GEN quad(long beta, long gamma, GEN a, GEN b) {
  // Slot 1 carries sign and variable, and coefficients follow from slot 2 in rising degree, so a
  // quadratic takes length 5: two header words and three coefficients.
  GEN P = alloc_typed(5, t_POL);
  P[1] = (long)(sign_field(1) | varn_field(0));
  P[2] = (long)lt::Z(gamma);
  P[3] = (long)lt::Z(beta);
  P[4] = (long)gen_1;
  GEN z = alloc_typed(4, t_QUAD);
  z[1] = (long)P;
  z[2] = (long)a;
  z[3] = (long)b;
  return z;
}

// Compares by difference, not by text: in Conjvec the coefficients may come back as residues
// modulo 5 while the expected value is written with plain integers.
bool same_value(GEN a, GEN b) { return gtestzero(gminus(a, b)); }

TEST(Norms, ComplexAndQuadratic) {
  GEN z = G("3 + 4*I");
  EXPECT_EQ(S(gnorm(z)), "25");
  EXPECT_EQ(S(gtrace(z)), "6");
  EXPECT_EQ(S(gconj(z)), N("3 - 4*I"));
  // 1/4 + 1/9 = 13/36, kept exact.
  EXPECT_EQ(S(gnorm(G("1/2 - 1/3*I"))), "13/36");
  // w^2 - w + 5 = 0: w + w' = 1, w w' = 5
  GEN w = quad(-1, 5, gen_0, gen_1);
  EXPECT_EQ(S(gtrace(w)), "1");
  EXPECT_EQ(S(gnorm(w)), "5");
  GEN q = quad(-1, 5, lt::Z(2), lt::Z(3));
  EXPECT_EQ(S(gnorm(q)), "55");  // (2 + 3w)(2 + 3w') = 4 + 6 + 45
  EXPECT_EQ(S(gtrace(q)), "7");
  // Since w' = 1 - w, the conjugate of 2 + 3w is 2 + 3(1 - w) = 5 - 3w: the rational part changes
  // too.
  EXPECT_EQ(S(gconj(q)), S(quad(-1, 5, lt::Z(5), lt::Z(-3))));
  // w^2 + 5 = 0
  GEN r = quad(0, 5, lt::Z(2), lt::Z(3));
  EXPECT_EQ(S(gnorm(r)), "49");
  EXPECT_EQ(S(gtrace(r)), "4");
  EXPECT_EQ(S(gconj(r)), S(quad(0, 5, lt::Z(2), lt::Z(-3))));
  // A rational counts as an element of a quadratic extension: its norm is its square and its trace
  // its double.
  EXPECT_EQ(S(gnorm(G("-7"))), "49");
  EXPECT_EQ(S(gnorm(G("-2/3"))), "4/9");
  EXPECT_EQ(S(gtrace(G("-2/3"))), "-4/3");
  EXPECT_NEAR(rtodbl(gnorm(G("1.5"))), 2.25, 1e-18);
  EXPECT_EQ(S(gconj(G("Mod(2, 5)"))), N("Mod(2, 5)"));
}

TEST(Norms, ResiduesModuloAPolynomial) {
  EXPECT_EQ(S(gconj(G("Mod(2 + 3*x, x^2 + 1)"))), N("Mod(2 - 3*x, x^2 + 1)"));
  // For a quadratic modulus the conjugate of x is the sum of the roots minus x, here 1 - x. Degree
  // 1 leaves the value fixed, and degree 3 has no single conjugate to return.
  EXPECT_EQ(S(gconj(G("Mod(x, x^2 - x + 2)"))), N("Mod(1 - x, x^2 - x + 2)"));
  EXPECT_EQ(S(gconj(G("Mod(5, x - 2)"))), N("Mod(5, x - 2)"));
  EXPECT_VESK_ERROR(gconj(G("Mod(x, x^3 - 2)")), e_TYPE);
  for (const auto& c : lt::polmod_cases) {
    GEN T = G(c.T), A = G(c.A);
    // A polynomial is reduced modulo T before it is wrapped; a constant goes in directly.
    GEN m = make_polmod(typ(A) == t_POL ? gremainder(A, T) : A, T);
    EXPECT_EQ(S(gnorm(m)), N(c.norm)) << c.A << " mod " << c.T;
    EXPECT_EQ(S(gtrace(m)), N(c.trace)) << c.A << " mod " << c.T;
  }
  // A constant has three equal conjugates in degree 3, so the trace is 3y and the norm below is
  // 3^3 = 27.
  EXPECT_EQ(S(gtrace(G("Mod(y, x^3 - 2)"))), N("3*y"));
  EXPECT_EQ(S(gnorm(G("Mod(3, x^3 - 2)"))), "27");
}

TEST(Norms, PolynomialsVectorsAndErrors) {
  // P times its conjugate: the x terms 2(1 + I) and 2(1 - I) add up to 4.
  EXPECT_EQ(S(gnorm(G("(1 + I)*x + 2"))), N("2*x^2 + 4*x + 4"));
  EXPECT_EQ(S(gtrace(G("(1 + I)*x + 2"))), N("2*x + 4"));
  EXPECT_EQ(S(gconj(G("(1 + I)*x + 2"))), N("(1 - I)*x + 2"));
  EXPECT_EQ(S(gnorm(G("[3 + 4*I, 2]"))), N("[25, 4]"));
  // Only a matrix gets the diagonal sum, 1 + 4, and so must be square; the row vector below is
  // traced entry by entry.
  EXPECT_EQ(S(gtrace(G("[1, 2; 3, 4]"))), "5");
  EXPECT_EQ(S(gtrace(G("[;]"))), "0");
  EXPECT_EQ(S(gtrace(G("Mat(1/2)"))), "1/2");
  EXPECT_EQ(S(gtrace(G("[1, 2]"))), N("[2, 4]"));
  EXPECT_EQ(S(gtrace(G("1/x"))), N("2/x"));
  EXPECT_VESK_ERROR(gtrace(G("[1, 2, 3; 4, 5, 6]")), 31);
  EXPECT_VESK_ERROR(gtrace(G("Mod(1, 3)")), e_TYPE);
  EXPECT_VESK_ERROR(gnorm(G("Mod(1, 3)")), e_TYPE);
  EXPECT_VESK_ERROR(gconj(G("\"s\"")), e_TYPE);
  EXPECT_EQ(S(gnorml2(G("[]"))), "0");
  // Nested vectors are flattened into one sum: 1 + 4 + 9.
  EXPECT_EQ(S(gnorml2(G("[1, [2, 3]]"))), "14");
  EXPECT_EQ(S(gnorml2(G("[1, 2; 3, 4]"))), "30");
  EXPECT_EQ(S(gnorml2(G("3 + 4*I"))), "25");
  EXPECT_NEAR(rtodbl(gnorml2_prec(G("[1, 2]"), 4)), 5.0, 1e-18);
  EXPECT_EQ(typ(gnorml2_prec(G("x + 2"), 4)), t_REAL);
  EXPECT_NEAR(rtodbl(gnorml2_prec(G("x + 2"), 4)), 5.0, 1e-18);
}

TEST(Norms, L1) {
  GEN v = G("[3 + 4*I, -2, 1/2]");
  GEN l1 = gnorml1(v, 4);
  EXPECT_EQ(typ(l1), t_REAL);
  // 5 + 2 + 1/2. Doubles near 7.5 lie further apart than the tolerance, so this demands the exact
  // double.
  EXPECT_NEAR(rtodbl(l1), 7.5, 1e-18);
  EXPECT_NEAR(rtodbl(gnorml1(G("1 - I"), 4)), 1.4142135623730950488, 1e-18);
  EXPECT_EQ(S(gnorml1(G("-3*x^2 + 1/2"), 4)), "7/2");
  // w = sqrt(-5): |2 + 3w| = 7
  EXPECT_NEAR(rtodbl(gnorml1(quad(0, 5, lt::Z(2), lt::Z(3)), 4)), 7.0, 1e-17);
  EXPECT_VESK_ERROR(gnorml1(G("Mod(1, 3)"), 4), e_TYPE);
  // Adds the absolute values of the parts, 3 + 4, instead of taking the modulus 5, so no square
  // root is needed.
  EXPECT_EQ(S(QuickNormL1(G("3 - 4*I"), 4)), "7");
  EXPECT_EQ(S(QuickNormL1(quad(0, 5, lt::Z(2), lt::Z(-3)), 4)), "5");
  EXPECT_EQ(S(QuickNormL1(G("[1, -2*x + 3]"), 4)), "6");
  EXPECT_EQ(S(QuickNormL1(G("Mod(2, 3)"), 4)), N("Mod(2, 3)"));
  EXPECT_VESK_ERROR(QuickNormL1(G("\"s\""), 4), e_TYPE);
}

TEST(Conjvec, Table) {
  EXPECT_EQ(S(conjvec(G("5"), 4)), N("[5]~"));
  EXPECT_EQ(S(conjvec(G("3 + 4*I"), 4)), N("[3 + 4*I, 3 - 4*I]~"));
  EXPECT_EQ(S(conjvec(G("Mod(2, 7)"), 4)), N("[Mod(2, 7)]~"));
  EXPECT_VESK_ERROR(conjvec(G("1.5"), 4), e_TYPE);
  // over F_25 = F_5[x]/(x^2 + x + 2): the orbit of x under the fifth power
  GEN T = G("x^2 + Mod(1, 5)*x + Mod(2, 5)");
  GEN cv = conjvec(make_polmod(G("x"), T), 4);
  ASSERT_EQ(lg(cv), 3);
  EXPECT_TRUE(same_value(comp(cv, 1), make_polmod(G("x"), T)));
  // The roots of T sum to -1, hence -1 - x.
  EXPECT_TRUE(same_value(comp(cv, 2), make_polmod(G("-1 - x"), T)));  // the other root
  EXPECT_EQ(lt::error_text([] { conjvec(G("Mod(x, x^2 + y)"), 4); }), "not a rational polynomial in conjvec");
  // over Q: the values at the complex roots of the modulus, real ones as
  // reals, -sqrt 2 before sqrt 2
  GEN q = conjvec(G("Mod(x, x^2 - 2)"), 4);
  ASSERT_EQ(lg(q), 3);
  EXPECT_EQ(typ(comp(q, 1)), t_REAL);
  EXPECT_LT(gexpo(gplus(sqr(comp(q, 1)), G("-2"))), -60);
  EXPECT_LT(gsigne(comp(q, 1)), 0);
  EXPECT_GT(gsigne(comp(q, 2)), 0);
  GEN M = conjvec(G("[3 + 4*I, 1 - I]"), 4);
  EXPECT_EQ(S(M), N("[3 + 4*I, 1 - I; 3 - 4*I, 1 + I]"));
  EXPECT_EQ(lt::error_text([] { conjvec(G("[1, 3 + 4*I]"), 4); }), "incompatible field degrees in conjvec");
}

TEST(Powers, PolynomialEvaluation) {
  GEN V = G("[1, y, y^2]");
  // V[i + 1] holds the power y^i that multiplies the coefficient of x^i.
  EXPECT_EQ(S(pol_eval_powers(G("1 + 2*x + 3*x^2"), V)), N("3*y^2 + 2*y + 1"));
  EXPECT_EQ(S(pol_eval_powers(G("7"), V)), "7");
  EXPECT_EQ(S(pol_eval_powers(G("x - x"), V)), "0");
}

}  // namespace
