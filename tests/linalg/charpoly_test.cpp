// Characteristic polynomials by the three methods, Hessenberg form,
// companion and adjoint matrices.
#include "linalg/linalg_local.h"
#include "tests/linalg/cases.h"
#include "tests/linalg/helpers.h"

using namespace vesk;
using lt::G;
using lt::N;
using lt::S;

namespace {

GEN to_intmod(GEN x, GEN p) {
  if (typ(x) == t_INT) return make_intmod(Z_mod(x, p), p);
  if (is_leaf_type(typ(x))) return x;
  GEN z = alloc_typed((ulong)lg(x), typ(x));
  for (long i = 1; i < first_comp(typ(x)); i++) z[i] = x[i];
  for (long i = first_comp(typ(x)); i < lg(x); i++) z[i] = (long)to_intmod(comp(x, i), p);
  return z;
}

long degpol_of(GEN P) { return lg(P) - 3; }

TEST(Charpoly, ThreeMethodsAgainstSympy) {
  for (const auto& c : lt::charpoly_cases) {
    GEN A = G(c.A);
    std::string want = N(c.P);
    for (long flag = 0; flag <= 2; flag++) EXPECT_EQ(S(charpoly(A, 0, flag)), want) << c.A << " flag " << flag;
    GEN adj;
    EXPECT_EQ(S(caradj(A, 0, &adj)), want);
    EXPECT_EQ(S(adj), N(c.adj)) << c.A;
    EXPECT_EQ(S(matadjoint(A)), N(c.adj)) << c.A;
  }
}

TEST(Charpoly, SmallCharacteristic) {
  // p <= n: the trace method would divide by a multiple of p, the
  // interpolation by n!; both give way to the Hessenberg form
  for (const auto& c : lt::smallchar_cases) {
    // compared as values: the leading 1 may be an integer or a residue
    GEN p = G(c.p), A = to_intmod(G(c.A), p);
    GEN want = to_intmod(G(c.P), p);
    for (long flag = 0; flag <= 2; flag++)
      EXPECT_TRUE(gtestzero(gminus(charpoly(A, 0, flag), want))) << c.A << " mod " << c.p << " flag " << flag;
    EXPECT_TRUE(gtestzero(gminus(matadjoint(A), to_intmod(G(c.adj), p)))) << c.A << " mod " << c.p;
    EXPECT_EQ(degpol_of(charpoly(A, 0, 1)), lg(A) - 1);
  }
}

TEST(Charpoly, EasyCases) {
  EXPECT_EQ(S(charpoly(G("Mat(7)"), 0, 0)), N("x - 7"));
  EXPECT_EQ(S(charpoly(G("Mat(7)"), 0, 2)), N("x - 7"));
  EXPECT_EQ(S(charpoly(G("[;]"), 0, 0)), "1");
  EXPECT_EQ(S(charpoly(G("[;]"), 0, 1)), "1");
  EXPECT_EQ(S(charpoly(G("Mod(x, x^2 + 1)"), 1, 0)), N("y^2 + 1"));
  EXPECT_EQ(S(charpoly(G("3 + 4*I"), 0, 0)), N("x^2 - 6*x + 25"));
  EXPECT_EQ(S(charpoly(G("1/2"), 0, 0)), N("x - 1/2"));
  EXPECT_EQ(S(charpoly(G("Mod(2, 5)"), 0, 0)), N("x + Mod(3, 5)"));
  EXPECT_EQ(S(charpoly(G("Mod(3, x^2 + 1)"), 0, 0)), N("x^2 - 6*x + 9"));
  EXPECT_EQ(S(charpoly(G("Mod(0*x, x^3 + 1)"), 0, 0)), N("x^3"));
  EXPECT_VESK_ERROR(charpoly(G("[1, 2, 3; 4, 5, 6]"), 0, 0), 31);
  EXPECT_VESK_ERROR(charpoly(G("[1, 2]"), 0, 0), 31);
  EXPECT_VESK_ERROR(charpoly(G("Mat(1)"), 0, 3), e_FLAG);
  GEN adj;
  EXPECT_VESK_ERROR(caradj(G("3 + 4*I"), 0, &adj), e_TYPE);
  caradj(G("5"), 0, &adj);
  EXPECT_EQ(S(adj), N("Mat(1)"));  // the adjoint of [5] is [1]
  caradj(G("[;]"), 0, &adj);
  EXPECT_EQ(lg(adj), 1);
  // the variable of the entries
  EXPECT_EQ(lt::error_text([] { charpoly(G("[x, 1; 0, x]"), 0, 0); }), "incorrect variable in caradj");
  // entries in a variable of higher priority than v: nested correctly
  GEN P = charpoly(G("[x, 1; 0, x]"), 1, 0);
  EXPECT_EQ(S(P), N("y^2 - 2*x*y + x^2"));
  EXPECT_EQ(varn(P), 0);
}

TEST(Charpoly, ResiduesModuloAPolynomial) {
  for (const auto& c : lt::polmod_cases) {
    GEN T = G(c.T), A = G(c.A);
    GEN r = typ(A) == t_POL ? gremainder(A, T) : A;
    GEN want = G(c.charpoly);
    EXPECT_EQ(S(charpoly_mod(r, T, 0)), S(want)) << c.A << " mod " << c.T;
    EXPECT_EQ(S(charpoly_mod_alt(r, T, 0)), S(want)) << c.A << " mod " << c.T;
    EXPECT_EQ(S(charpoly(make_polmod(r, T), 0, 0)), S(want));
  }
}

TEST(Hessenberg, SimilarAndShaped) {
  for (const auto& c : lt::charpoly_cases) {
    GEN A = G(c.A), H = hess(A);
    long n = lg(A) - 1;
    for (long j = 1; j <= n; j++)
      for (long i = j + 2; i <= n; i++) EXPECT_TRUE(gtestzero(mcoef(H, i, j))) << c.A;
    EXPECT_EQ(S(charpoly(H, 0, 0)), N(c.P)) << c.A;
  }
  const char* already = "[1, 2, 3; 4, 5, 6; 0, 7, 8]";
  EXPECT_EQ(S(hess(G(already))), N(already));
  EXPECT_EQ(lg(hess(G("[;]"))), 1);
  EXPECT_VESK_ERROR(hess(G("[1, 2]")), 31);
  EXPECT_VESK_ERROR(hess(G("[1, 2, 3; 4, 5, 6]")), 31);
}

TEST(Companion, Matrices) {
  EXPECT_EQ(S(assmat(G("2*x^2 + 4*x + 6"))), N("[0, -3; 1, -2]"));
  EXPECT_EQ(S(assmat(G("x^3 - 2"))), N("[0, 0, 2; 1, 0, 0; 0, 1, 0]"));
  GEN c = alloc_typed(3, t_POL);
  c[1] = (long)(sign_field(1) | varn_field(0));
  c[2] = (long)lt::Z(5);
  EXPECT_EQ(lg(assmat(c)), 1);  // a constant polynomial
  EXPECT_VESK_ERROR(assmat(G("5")), 38);
  GEN z = alloc_typed(2, t_POL);
  z[1] = (long)varn_field(0);
  EXPECT_VESK_ERROR(assmat(z), 40);
  // the companion matrix has the polynomial made monic as characteristic
  // polynomial
  EXPECT_EQ(S(charpoly(assmat(G("2*x^3 - x + 5")), 0, 0)), N("x^3 - 1/2*x + 5/2"));
}

TEST(Adjoint, Products) {
  EXPECT_EQ(S(matadjoint(G("[1, 2; 3, 4]"))), N("[4, -2; -3, 1]"));
  GEN A = G("[x, y; 2, 3]");
  EXPECT_EQ(S(matadjoint(A)), N("[3, -y; -2, x]"));
  // A adj(A) = det(A) Id on the generated cases
  for (const auto& c : lt::charpoly_cases) {
    GEN M = G(c.A), adj = matadjoint(M);
    GEN d = det(M);
    EXPECT_EQ(S(gtimes(M, adj)), S(matscalar(d, lg(M) - 1))) << c.A;
  }
  EXPECT_VESK_ERROR(matadjoint(G("Mod(x, x^2+1)")), e_TYPE);
  EXPECT_VESK_ERROR(matadjoint(G("[1, 2]")), 31);
}

}  // namespace

namespace {

TEST(Determinant, TheFormTheInterpolationUses) {
  EXPECT_EQ(S(det(G("[1, 2; 3, 4]"))), "-2");
  EXPECT_EQ(S(det(G("[0, 1; 1, 0]"))), "-1");  // a zero pivot: columns exchanged
  EXPECT_EQ(S(det(G("[0, 1, 2; 3, 0, 4; 5, 6, 0]"))), "56");
  EXPECT_EQ(S(det(G("[x, 1; 1, x]"))), N("x^2 - 1"));
  EXPECT_EQ(S(det(G("[;]"))), "1");
  EXPECT_EQ(S(det(G("[Mod(1, 7), Mod(2, 7); Mod(3, 7), Mod(6, 7)]"))), N("Mod(0, 7)"));
  for (const auto& c : lt::charpoly_cases) {
    // det A = (-1)^n P(0)
    GEN A = G(c.A), P = G(c.P);
    long n = lg(A) - 1;
    GEN p0 = comp(P, 2);
    EXPECT_EQ(S(det(A)), S(n & 1 ? negation(p0) : p0)) << c.A;
  }
  // inexact entries: pivots by size
  GEN d = det(G("[1.0e-30, 1; 1, 1]"));
  EXPECT_EQ(typ(d), t_REAL);
  EXPECT_NEAR(rtodbl(d), -1.0, 1e-18);
  GEN z = det(G("[1.0, 2.0; 2.0, 4.0]"));
  EXPECT_EQ(typ(z), t_REAL);
  EXPECT_TRUE(gtestzero(z));
  // the interpolation on a real matrix agrees with the Hessenberg form
  GEN R = G("[1.5, 2, 0.25; -1, 3.5, 2; 0.5, 1, -2]");
  GEN p1 = charpoly(R, 0, 1), p2 = charpoly(R, 0, 2);
  for (long i = 2; i < lg(p2); i++)
    EXPECT_NEAR(rtodbl(gtofp(comp(p1, i), 4)), rtodbl(gtofp(comp(p2, i), 4)), 1e-15) << i;
}

}  // namespace
