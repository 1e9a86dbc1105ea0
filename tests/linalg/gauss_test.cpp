// Linear systems over fields of objects, modulo p and over F_q; triangular
// integer solves; lattice determinants.
#include <cmath>

#include "polynomials/modp.h"
#include "tests/linalg/cases.h"
#include "tests/linalg/helpers.h"

using namespace vesk;
using lt::G;
using lt::N;
using lt::S;

namespace {

// x with every entry made a t_INTMOD modulo p: what the generic solver sees.
GEN to_intmod(GEN x, GEN p) {
  if (typ(x) == t_INT) return make_intmod(Z_mod(x, p), p);
  GEN z = alloc_typed((ulong)lg(x), typ(x));
  for (long i = 1; i < lg(x); i++) z[i] = (long)to_intmod(comp(x, i), p);
  return z;
}

TEST(Solve, OverTheRationalsAgainstSympy) {
  for (const auto& c : lt::q_solve_cases) {
    GEN A = G(c.A), B = *c.B ? G(c.B) : nullptr;
    if (!*c.X) {
      EXPECT_VESK_ERROR(matsolve(A, B), 30);
      EXPECT_EQ(gauss_intern(A, B), nullptr);
      continue;
    }
    EXPECT_EQ(S(matsolve(A, B)), N(c.X)) << c.A << " | " << c.B;
  }
}

TEST(Solve, ColumnsAndShapes) {
  EXPECT_EQ(S(matsolve(G("[1, 2; 3, 4]"), G("[1, 1]~"))), N("[-1, 1]~"));
  EXPECT_EQ(typ(matsolve(G("[1, 2; 3, 4]"), G("[1, 1]~"))), t_COL);
  // more rows than unknowns, the extra row consistent
  EXPECT_EQ(S(matsolve(G("[1, 0; 0, 1; 1, 1]"), G("[2, 3, 5]~"))), N("[2, 3]~"));
  // ... and inconsistent: no solution, as for a singular matrix
  EXPECT_VESK_ERROR(matsolve(G("[1, 0; 0, 1; 1, 1]"), G("[2, 3, 6]~")), 30);
  // the extra rows are checked after the last column is eliminated too
  EXPECT_VESK_ERROR(matsolve(G("[1; 2]"), G("[1, 3]~")), 30);
  EXPECT_EQ(S(matsolve(G("[1; 2]"), G("[3, 6]~"))), N("[3]~"));
  // polynomial entries: exact pivots, rational-function solution
  EXPECT_EQ(S(matsolve(G("[x, 1; 1, 1]"), G("[1, 0]~"))), N("[1/(x - 1), -1/(x - 1)]~"));
}

TEST(Solve, Errors) {
  EXPECT_EQ(lg(matsolve(G("[;]"), G("[;]"))), 1);
  EXPECT_EQ(lg(matsolve(G("[;]"), nullptr)), 1);
  EXPECT_EQ(lg(matsolve(G("[1, 2; 3, 4]"), G("[;]"))), 1);
  EXPECT_VESK_ERROR(matsolve(G("[;]"), G("[1]~")), e_CONSIST);
  EXPECT_VESK_ERROR(matsolve(G("[1, 2, 3; 4, 5, 6]"), nullptr), 31);
  EXPECT_VESK_ERROR(matsolve(G("[1, 2]"), nullptr), 31);
  EXPECT_VESK_ERROR(matsolve(G("[1, 2; 3, 4]"), G("[1, 2, 3]~")), e_CONSIST);
  EXPECT_VESK_ERROR(matsolve(G("[1, 2; 3, 4]"), G("[1, 2]")), e_TYPE);
  EXPECT_VESK_ERROR(matsolve(G("[1, 2; 2, 4]"), nullptr), 30);
  EXPECT_EQ(lt::error_text([] { matsolve(G("[1, 2; 2, 4]"), nullptr); }), "non invertible matrix in gauss");
}

TEST(Solve, InexactPivotsBySize) {
  // [1e-30, 1; 1, 1] x = [1, 2]: without the larger pivot x1 is lost
  GEN x = matsolve(G("[1.0e-30, 1; 1, 1]"), G("[1, 2]~"));
  EXPECT_NEAR(rtodbl(comp(x, 1)), 1.0, 1e-15);
  EXPECT_NEAR(rtodbl(comp(x, 2)), 1.0, 1e-15);
  // a zero that only cancels inexactly is no pivot
  EXPECT_VESK_ERROR(matsolve(G("[1.0, 2.0; 3.0, 6.0]"), nullptr), 30);
}

TEST(Solve, ModpAgainstSympy) {
  for (const auto& c : lt::modp_solve_cases) {
    GEN A = G(c.A), B = G(c.B), p = G(c.p);
    GEN X = FpM_gauss(A, B, p);
    if (!*c.X) {
      EXPECT_EQ(X, nullptr) << c.A << " mod " << c.p;
      continue;
    }
    ASSERT_NE(X, nullptr) << c.A << " mod " << c.p;
    // residues in [0, p - 1] on every path
    EXPECT_EQ(S(X), N(c.X)) << c.A << " mod " << c.p;
    // the generic solver over residues gives the same answer
    if (typ(B) == t_MAT) {
      EXPECT_EQ(S(matsolve(to_intmod(A, p), to_intmod(B, p))), S(to_intmod(X, p)));
    }
  }
}

TEST(Solve, ModpInverseAndWords) {
  for (const char* ps : {"7", "46337", "46349", "4294967291", "2305843009213693951"}) {
    GEN p = G(ps), A = G("[2, 3, 5; 7, 11, 13; 17, 19, 23]");
    GEN inv = FpM_inverse(A, p);
    ASSERT_NE(inv, nullptr) << ps;
    GEN prod = gtimes(A, inv);
    for (long i = 1; i <= 3; i++)
      for (long j = 1; j <= 3; j++) EXPECT_EQ(S(Z_mod(mcoef(prod, i, j), p)), i == j ? "1" : "0") << ps;
    EXPECT_EQ(FpM_gauss(G("[1, 2; 2, 4]"), nullptr, p), nullptr);
    if (lgefint(p) != 3) continue;
    ulong pp = (ulong)p[2];
    GEN Af = intmat_to_Flm(A, pp), If = Flm_inverse(Af, pp);
    ASSERT_NE(If, nullptr);
    EXPECT_EQ(S(Flm_to_intmat(If)), S(inv));
    EXPECT_EQ(S(Flm_to_intmat(Flm_product(Af, If, pp))), S(matid(3)));
    EXPECT_EQ(Flm_inverse(intmat_to_Flm(G("[1, 2; 2, 4]"), pp), pp), nullptr);
  }
  EXPECT_EQ(lg(matid_Flm(0)), 1);
  EXPECT_EQ(S(Flm_to_intmat(matid_Flm(2))), S(matid(2)));
  EXPECT_EQ(lt::error_text([] { matid_Flm(-1); }), "negative size in matid_Flm");
  EXPECT_EQ(lg(Flm_gauss_worker(alloc_typed(1, t_MAT), alloc_typed(1, t_MAT), 7)), 1);
}

// A pivot that is not invertible modulo a composite modulus of several limbs
// raises error 36 with the object the integer inverse names: Mod(g, N), g
// the gcd, not the pivot itself.
TEST(Solve, ModpPivotNotInvertibleNamesTheGcd) {
  GEN N = G("3 * 2^65"), a = G("9 * 2^33");
  GEN obj = nullptr;
  trap_cell* c = trap_push(e_INV);
  try {
    FpM_inverse(make_mat1(make_col1(a)), N);
  } catch (const vesk_exception& e) {
    if (e.cell != c) throw;
    obj = error_object;
  }
  trap_pop(c);
  ASSERT_TRUE(obj);
  EXPECT_EQ(S(obj), "Mod(25769803776, 110680464442257309696)");  // g = 3 2^33
}

TEST(Solve, ModpWideResidues) {
  // p above 2^31: a sum of two residues overflows one word unless the
  // addition watches the carry.  Rows chosen so that the multiplier is 1.
  const ulong p = 4294967291UL;
  GEN P = G("4294967291");
  GEN A = G("[1, 4294967290; 4294967290, 4294967290]");
  GEN B = G("[4294967290, 4294967289]~");
  GEN X = FpM_gauss(A, B, P);
  ASSERT_NE(X, nullptr);
  GEN chk = gtimes(A, X);
  for (long i = 1; i <= 2; i++) EXPECT_EQ(S(Z_mod(gminus(comp(chk, i), comp(B, i)), P)), "0");
  for (long i = 1; i <= 2; i++) EXPECT_LT((ulong)int_to_uword(comp(X, i)), p);
  // a multiplier of 1 in the kernel elimination on words
  GEN K = FpM_ker(G("[4294967290, 4294967290, 4294967289; 1, 4294967290, 4294967289]"), P);
  ASSERT_EQ(lg(K), 2);
  GEN z = gtimes(G("[4294967290, 4294967290, 4294967289; 1, 4294967290, 4294967289]"), comp(K, 1));
  for (long i = 1; i <= 2; i++) EXPECT_EQ(S(Z_mod(comp(z, i), P)), "0");
}

TEST(Solve, OverFq) {
  // F_9 = F_3[t]/(t^2 + 1) and F_(p^2) for p = 2^61 - 1 with the same T
  for (const char* ps : {"3", "2305843009213693951"}) {
    GEN p = G(ps), T = G("t^2 + 1");
    GEN A = G("[t, 1, 0; 1 + t, 2, t; 0, t, 1]"), B = G("[1, t, 0]~");
    GEN X = FqM_gauss(A, B, T, p);
    ASSERT_NE(X, nullptr) << ps;
    GEN r = gminus(gtimes(A, X), B);
    for (long i = 1; i <= 3; i++) {
      GEN e = Fq_modpT(comp(r, i), T, p);
      EXPECT_TRUE(typ(e) == t_INT ? !sgn(e) : lg(e) == 2) << ps << " " << S(e);
    }
    EXPECT_EQ(FqM_gauss(G("[t, t^2; 1, t]"), nullptr, T, p), nullptr);  // t^2 = -1: rows dependent
    EXPECT_EQ(S(FqM_gauss(G("[2, 1; 1, 1]"), G("[1, 0]~"), nullptr, G("5"))), N("[1, 4]~"));
  }
}

TEST(Triangular, IntegerSolves) {
  EXPECT_EQ(hnfdivide(G("[2, 0; 0, 2]"), G("[4, 2; 0, 2]")), 1);
  EXPECT_EQ(hnfdivide(G("[2, 0; 0, 2]"), G("[1, 0; 0, 1]")), 0);
  EXPECT_EQ(hnfdivide(G("[;]"), G("[;]")), 1);
  EXPECT_VESK_ERROR(hnfdivide(G("[2, 0; 0, 2]"), G("Mat(1)")), e_CONSIST);
  EXPECT_VESK_ERROR(hnfdivide(G("[0, 1; 0, 1]"), G("[1, 0; 0, 1]")), e_DIVZERO);
  GEN A = G("[2, 1, 3; 0, 3, 1; 0, 0, 5]");
  EXPECT_EQ(S(hnf_invimage(A, G("[10, 8, 10]~"))), N("[1, 2, 2]~"));
  EXPECT_EQ(hnf_invimage(A, G("[1, 1, 1]~")), nullptr);
  EXPECT_EQ(hnf_invimage(G("[;]"), G("[]~")), nullptr);
  EXPECT_VESK_ERROR(hnf_invimage(A, G("[1/2, 1, 1]~")), e_TYPE);
  EXPECT_EQ(S(hnf_solve(A, G("[10, 5; 8, 3; 10, 0]"))), N("[1, 2; 2, 1; 2, 0]"));
  EXPECT_EQ(hnf_solve(A, G("[10, 6; 8, 3; 10, 0]")), nullptr);
  // d A^-1 B with d the determinant is integral
  GEN d = G("30");
  GEN Xs = hnf_solve_scaled(A, matid(3), d);
  EXPECT_EQ(S(gtimes(A, Xs)), S(matscalar(d, 3)));
}

TEST(DetInt, SmallCases) {
  EXPECT_EQ(S(matdetint(G("[2, 0; 0, 3]"))), "6");
  EXPECT_EQ(S(matdetint(G("Mat([2, 4, 6])"))), "2");
  EXPECT_EQ(S(matdetint(G("[1; 2]"))), "0");
  EXPECT_EQ(S(matdetint(G("[;]"))), "1");
  EXPECT_EQ(lt::error_text([] { matdetint(G("[1, 1/2; 0, 1]")); }), "not an integer matrix in detint");
  EXPECT_VESK_ERROR(matdetint(G("[1, 2]")), e_TYPE);
}

TEST(DetInt, MultipleOfTheLatticeDeterminant) {
  for (const auto& c : lt::detint_cases) {
    GEN D = matdetint(G(c.A)), g = G(c.g);
    ASSERT_EQ(typ(D), t_INT);
    EXPECT_GE(sgn(D), 0);
    if (!sgn(g)) {
      EXPECT_EQ(sgn(D), 0) << c.A;
      continue;
    }
    EXPECT_NE(sgn(D), 0) << c.A;
    EXPECT_EQ(sgn(Z_mod(D, g)), 0) << c.A << ": " << S(D) << " vs " << c.g;
  }
}

}  // namespace
