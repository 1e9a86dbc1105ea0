// Products, quotients, inverses, powers and two-element forms of ideals:
// the identities of ideal arithmetic on random ideals of fields of degree
// 2 to 6, against products of Z-bases put into HNF directly, and the
// shapes that used to go wrong (unreduced or non-triangular matrices,
// generating sets of fewer than N columns).
#include <random>
#include <string>

#include "ideals/ideals.h"
#include "interpreter/interpreter.h"
#include "kernel/int.h"
#include "linalg/linalg.h"
#include "polynomials/polynomials.h"
#include "tests/support/support.h"

namespace {

using namespace vesk;
using testsupport::StackTest;
using testsupport::text_of;

GEN wq(const char* s) { return eval_filtered(s); }

const char* const kFields[] = {
    "x^2+1", "x^2-5", "x^2+23", "x^3-2", "x^3+x^2-2*x+8", "x^4+x^3+x^2+x+1", "x^4-10*x^2+1", "x^5-x-1",
    "x^6+x^5+x^4+x^3+x^2+x+1", "x^6-3*x^2-1",
};

GEN nf_of(const char* pol) { return wq((std::string("nfinit(") + pol + ")").c_str()); }

// The HNF of the product of two integral ideals given by Z-bases: all
// products of basis elements, put into HNF over Z without a modulus.
GEN naive_product(GEN nf, GEN A, GEN B) {
  long n = nf_get_degree(nf);
  GEN z = alloc_typed((ulong)(n * n) + 1, t_MAT);
  for (long i = 1; i <= n; i++)
    for (long j = 1; j <= n; j++) z[(i - 1) * n + j] = (long)element_muli(nf, comp(A, i), comp(B, j));
  return mathnf(z, 0);
}

// Random integral ideals: a Z + b Z_K for a small a and a random element b,
// or a product of powers of primes above 2, 3, 5 and 7.
struct IdealSource {
  std::mt19937 gen{20261227};
  long pick(long lo, long hi) { return std::uniform_int_distribution<long>(lo, hi)(gen); }
  GEN next(GEN nf) {
    long n = nf_get_degree(nf);
    if (pick(0, 1)) {
      GEN b = alloc_typed((ulong)n + 1, t_COL);
      for (long i = 1; i <= n; i++) b[i] = (long)int_from_word(pick(-20, 20));
      return idealhnf0(nf, int_from_word(pick(2, 60)), b);
    }
    GEN I = matid(n);
    const long ps[] = {2, 3, 5, 7};
    for (long k = 0, m = pick(1, 3); k < m; k++) {
      GEN L = idealprimedec(nf, int_from_word(ps[pick(0, 3)]));
      GEN P = comp(L, pick(1, lg(L) - 1));
      I = naive_product(nf, I, pr_to_hnf(nf, P));
    }
    return I;
  }
};

using IdealMulTest = StackTest;

TEST_F(IdealMulTest, IdentitiesOnRandomIdeals) {
  IdealSource src;
  for (const char* pol : kFields) {
    GEN nf = nf_of(pol);
    long n = nf_get_degree(nf);
    for (int round = 0; round < 6; round++) {
      ulong av = avma;
      GEN I = src.next(nf), J = src.next(nf);
      SCOPED_TRACE(std::string(pol) + " I = " + text_of(I) + " J = " + text_of(J));
      GEN IJ = idealmul(nf, I, J);
      EXPECT_EQ(text_of(IJ), text_of(naive_product(nf, I, J)));
      EXPECT_EQ(text_of(idealnorm(nf, IJ)), text_of(gtimes(idealnorm(nf, I), idealnorm(nf, J))));
      EXPECT_EQ(text_of(idealdiv(nf, IJ, J)), text_of(I));
      EXPECT_EQ(text_of(idealdivexact(nf, IJ, J)), text_of(I));
      EXPECT_EQ(text_of(idealmul(nf, I, idealinv(nf, I))), text_of(matid(n)));
      GEN two = idealtwoelt(nf, I);
      EXPECT_EQ(text_of(idealhnf0(nf, comp(two, 1), comp(two, 2))), text_of(I));
      EXPECT_EQ(text_of(idealpow(nf, I, int_from_word(3))), text_of(naive_product(nf, naive_product(nf, I, I), I)));
      EXPECT_EQ(text_of(idealpow(nf, I, int_from_word(-2))), text_of(idealinv(nf, naive_product(nf, I, I))));
      // (I + J)(I n J) = IJ in a Dedekind domain.
      EXPECT_EQ(text_of(idealmul(nf, idealadd(nf, I, J), idealintersect(nf, I, J))), text_of(IJ));
      // idealred gives f with I = f J': an ideal in the same class.
      GEN red = idealred(nf, make_vec2(I, alloc_typed(1, t_MAT)), nullptr, 4);
      GEN fa = comp(red, 2);
      GEN f = lg(fa) == 1 ? gen_1 : mcoef(fa, 1, 1);
      EXPECT_EQ(text_of(idealmul(nf, f, comp(red, 1))), text_of(I));
      EXPECT_EQ(text_of(comp(red, 1)), text_of(idealred(nf, I, nullptr, 4)));
      avma = av;
    }
  }
}

TEST_F(IdealMulTest, PrimePowersAndKinds) {
  for (const char* pol : kFields) {
    GEN nf = nf_of(pol);
    long n = nf_get_degree(nf);
    SCOPED_TRACE(pol);
    for (long p : {2L, 3L, 5L}) {
      GEN L = idealprimedec(nf, int_from_word(p));
      for (long i = 1; i < lg(L); i++) {
        GEN P = comp(L, i), H = pr_to_hnf(nf, P);
        GEN H3 = naive_product(nf, naive_product(nf, H, H), H);
        EXPECT_EQ(text_of(idealpow(nf, P, int_from_word(3))), text_of(H3));
        EXPECT_EQ(text_of(ideal_mul_prpow(nf, matid(n), P, int_from_word(3))), text_of(H3));
        EXPECT_EQ(text_of(idealmul(nf, idealinv(nf, P), H)), text_of(matid(n)));
        EXPECT_EQ(text_of(idealmul(nf, idealpow(nf, P, int_from_word(-2)), naive_product(nf, H, H))),
                  text_of(matid(n)));
        EXPECT_EQ(text_of(idealmul(nf, P, P)), text_of(naive_product(nf, H, H)));
        EXPECT_EQ(text_of(idealmul(nf, int_from_word(p), P)), text_of(gtimes(int_from_word(p), H)));
        EXPECT_EQ(text_of(idealnorm(nf, P)), text_of(idealnorm(nf, H)));
      }
    }
  }
}

TEST_F(IdealMulTest, FactorBackAndCoprimeDenominators) {
  GEN nf = nf_of("x^3+x^2-2*x+8");
  GEN L2 = idealprimedec(nf, gen_2), L5 = idealprimedec(nf, int_from_word(5));
  GEN P = comp(L2, 1), Q = comp(L5, 1);
  GEN F = ideal_factorback(nf, make_col2(P, Q), make_col2(int_from_word(2), int_from_word(-1)));
  EXPECT_EQ(text_of(F), text_of(idealmul(nf, idealpow(nf, P, int_from_word(2)), idealinv(nf, Q))));
  EXPECT_EQ(text_of(ideal_factorback(nf, alloc_typed(1, t_COL), alloc_typed(1, t_COL))), text_of(matid(3)));
  // z = (1 + w2)/2 modulo 7: an integral r with 2 r = 1 + w2 modulo 7.
  GEN x = idealhermite(nf, int_from_word(7));
  GEN z = wq("[1/2, 1/2, 0]~");
  GEN r = ideal_coprime_denominator(nf, z, x, idealprimedec(nf, int_from_word(7)));
  GEN t = gminus(gtimes(gen_2, r), wq("[1, 1, 0]~"));
  for (long i = 1; i <= 3; i++) {
    EXPECT_EQ(typ(comp(r, i)), t_INT);
    EXPECT_EQ(sgn(Z_mod(comp(t, i), int_from_word(7))), 0);
  }
}

TEST_F(IdealMulTest, PrincipalShortcuts) {
  GEN nf = nf_of("x^3-2");
  // A rational times a matrix is that matrix scaled, as it was given.
  GEN M = wq("[1,2,3;0,1,0;0,0,1]~");
  EXPECT_EQ(text_of(idealmul(nf, int_from_word(3), M)), text_of(gtimes(int_from_word(3), M)));
  EXPECT_EQ(text_of(idealmul(nf, wq("[3,0,0]~"), M)), text_of(gtimes(int_from_word(3), M)));
  // idealinv of a polmod that is rational stays a rational; of 3 the HNF.
  EXPECT_EQ(text_of(idealinv(nf, wq("Mod(3, x^3-2)"))), "1/3");
  EXPECT_EQ(text_of(idealinv(nf, int_from_word(3))), text_of(wq("matid(3)/3")));
  // x^n with n = 1 gives x as given; n = 0 the identity, even for 0.
  EXPECT_EQ(text_of(idealpow(nf, M, gen_1)), text_of(M));
  EXPECT_EQ(text_of(idealpow(nf, int_from_word(0), gen_0)), text_of(matid(3)));
  // The idele's archimedean parts: logarithms add, factorisation matrices
  // join.
  GEN z = idealmul(nf, wq("[2, [1, 2, 3]]"), wq("[x, [1, 1, 1]]"));
  EXPECT_EQ(text_of(comp(z, 2)), "[2, 3, 4]");
  GEN w = idealpow(nf, wq("[2, [1, 2, 3]]"), int_from_word(-2));
  EXPECT_EQ(text_of(comp(w, 2)), "[-2, -4, -6]");
}

// Matrices that the shortcuts used to misread.
TEST_F(IdealMulTest, MatricesThatAreNoHnf) {
  GEN nf = nf_of("x^2+1");
  // The columns (1, 1) and (0, 2) span the ideal (1 + i) of HNF [2,1;0,1]:
  // read as an HNF, x11 = 1 would have said Z_K.
  GEN X = wq("[1,0;1,2]");
  GEN H = wq("[2,1;0,1]");
  GEN two = idealtwoelt(nf, X);
  EXPECT_EQ(text_of(idealhnf0(nf, comp(two, 1), comp(two, 2))), text_of(H));
  EXPECT_EQ(text_of(idealnorm(nf, X)), "2");
  EXPECT_EQ(text_of(idealinv(nf, X)), text_of(idealinv(nf, H)));
  EXPECT_EQ(text_of(idealnorm(nf, wq("[0,1;1,0]"))), "1");

  // In degree 3 a matrix of two columns gives Z_K-generators: (2, x) is
  // the prime above 2, and (2, x)(3, x) = (6, x).
  GEN nf3 = nf_of("x^3-2");
  GEN A = wq("[2,0;0,1;0,0]"), B = wq("[3,0;0,1;0,0]");
  EXPECT_EQ(text_of(idealmul(nf3, A, B)), text_of(idealhnf0(nf3, int_from_word(6), wq("x"))));
}

TEST_F(IdealMulTest, TwoElementSearchOnUnreducedHnf) {
  for (const char* pol : {"x^3-2", "x^4+x^3+x^2+x+1", "x^5-x-1"}) {
    GEN nf = nf_of(pol);
    long n = nf_get_degree(nf);
    SCOPED_TRACE(pol);
    // A primitive ideal above 11 and 5.
    GEN x = idealmul(nf, comp(idealprimedec(nf, int_from_word(11)), 1), comp(idealprimedec(nf, int_from_word(5)), 1));
    x = Q_strip_content(x);
    // The same lattice with multiples of x11 added above the diagonal.
    GEN y = gdup(x), xZ = mcoef(x, 1, 1);
    for (long j = 2; j <= n; j++) compref(comp(y, j), 1) = gplus(mcoef(y, 1, j), gtimes(int_from_word(5 * j), xZ));
    GEN alpha = two_elt_search(nf, y, xZ);
    EXPECT_EQ(text_of(idealhnf0(nf, xZ, alpha)), text_of(x));
  }
  // A lattice that is no ideal ends the search with an error, not a hang.
  GEN nf = nf_of("x^3-2");
  EXPECT_VESK_ERROR(two_elt_search(nf, wq("[2,1,0;0,1,0;0,0,1]"), int_from_word(2)), e_MISC);
}

TEST_F(IdealMulTest, TwoElementForms) {
  GEN nf = nf_of("x^3-2");
  GEN P = comp(idealprimedec(nf, int_from_word(5)), 1);
  EXPECT_EQ(text_of(idealtwoelt(nf, P)), text_of(make_vec2(pr_get_p(P), pr_get_gen(P))));
  EXPECT_EQ(text_of(idealtwoelt(nf, wq("2/3"))), "[2/3, [0, 0, 0]~]");
  EXPECT_EQ(text_of(idealtwoelt(nf, wq("x+1"))), "[0, [1, 1, 0]~]");
  // A quadratic field gives [x11, second column] of the HNF.
  GEN nf2 = nf_of("x^2+23");
  EXPECT_EQ(text_of(idealtwoelt(nf2, wq("[6,2;0,1]"))), "[6, [2, 1]~]");
  // With a given first element: a in x, and x = a Z_K + alpha Z_K.
  GEN I = idealhnf0(nf, int_from_word(12), wq("x+4"));
  GEN a = wq("[12,0,0]~");
  GEN alpha = idealtwoelt2(nf, I, a);
  EXPECT_EQ(text_of(idealhnf0(nf, a, alpha)), text_of(I));
  EXPECT_VESK_ERROR(idealtwoelt2(nf, I, int_from_word(5)), e_MISC);
  EXPECT_VESK_ERROR(idealtwoelt(nf, wq("[1,2]~")), e_TYPE);
  // Degree 6: a norm with a smooth and a rough part.
  GEN nf6 = nf_of("x^6-3*x^2-1");
  GEN J = idealhnf0(nf6, int_from_word(2 * 3 * 101), wq("x^2+x+5"));
  GEN t = idealtwoelt(nf6, J);
  EXPECT_EQ(text_of(idealhnf0(nf6, comp(t, 1), comp(t, 2))), text_of(J));
}

TEST_F(IdealMulTest, ApproximationAndChinese) {
  GEN nf = nf_of("x^3+x^2-2*x+8");
  GEN L2 = idealprimedec(nf, int_from_word(2)), L5 = idealprimedec(nf, int_from_word(5));
  GEN P = comp(L2, 1), Q = comp(L2, 2), R = comp(L5, 1);
  // Valuations 2 at P, -1 at Q, 0 at R, and none below 0 elsewhere above 2.
  GEN fa = make_mat2(make_typed3(t_COL, P, Q, R), make_typed3(t_COL, int_from_word(2), int_from_word(-1), gen_0));
  GEN z = idealapprfact(nf, fa);
  EXPECT_EQ(idealval(nf, z, P), 2);
  EXPECT_EQ(idealval(nf, z, Q), -1);
  EXPECT_EQ(idealval(nf, z, R), 0);
  EXPECT_EQ(text_of(idealapprfact(nf, make_mat2(make_col1(P), make_col1(gen_0)))), "[1, 0, 0]~");
  EXPECT_VESK_ERROR(idealapprfact_core(nf, fa, 1), e_IMPL);
  EXPECT_VESK_ERROR(idealapprfact(nf, int_from_word(3)), e_MISC);
  // idealchinese: z = y_i modulo P_i^e_i; the denominator's primes join,
  // among them one below the rows' (2 below 5).
  GEN x = make_mat2(make_col2(R, P), make_col2(int_from_word(2), int_from_word(3)));
  GEN y = wq("[[1,2,3]~, 1/10]");
  GEN c = idealchinese(nf, x, y);
  EXPECT_GE(idealval(nf, gminus(c, comp(y, 1)), R), 2);
  EXPECT_GE(idealval(nf, gminus(c, wq("[1/10,0,0]~")), P), 3);
  for (long i = 1; i < lg(L2); i++) EXPECT_GE(idealval(nf, c, comp(L2, i)), -1);
  EXPECT_EQ(text_of(idealchinese(nf, wq("matrix(0,2)"), wq("[]"))), "[1, 0, 0]~");
  EXPECT_EQ(text_of(idealchinese(nf, x, wq("[0, 0]"))), "[0, 0, 0]~");
  EXPECT_VESK_ERROR(idealchinese(nf, int_from_word(2), y), e_MISC);
  EXPECT_VESK_ERROR(idealchinese(nf, x, wq("[1]")), e_MISC);
  // idealcoprime: t with v_P(t) = -v_P(x) at the primes of y.
  GEN I = idealmul(nf, P, R);
  GEN t = idealcoprime(nf, I, int_from_word(10));
  for (GEN L : {L2, L5})
    for (long i = 1; i < lg(L); i++) EXPECT_EQ(idealval(nf, t, comp(L, i)), -idealval(nf, I, comp(L, i)));
  GEN u = idealappr(nf, I);
  EXPECT_EQ(idealval(nf, u, P), 1);
  EXPECT_EQ(idealval(nf, u, R), 1);
}

TEST_F(IdealMulTest, Errors) {
  GEN nf = nf_of("x^2+1");
  EXPECT_VESK_ERROR(idealdiv0(nf, int_from_word(2), int_from_word(3), 2), e_FLAG);
  EXPECT_EQ(text_of(idealdiv0(nf, int_from_word(0), int_from_word(3), 1)), "0");
  EXPECT_VESK_ERROR(idealdivexact(nf, int_from_word(2), int_from_word(3)), e_MISC);
  EXPECT_VESK_ERROR(idealdivexact(nf, int_from_word(2), int_from_word(0)), e_MISC);
  EXPECT_VESK_ERROR(idealinv(nf, int_from_word(0)), e_DIVZERO);
  EXPECT_VESK_ERROR(idealinv(nf, wq("matrix(2,2)")), e_MISC);  // cannot invert zero ideal
  EXPECT_VESK_ERROR(idealinv(nf, wq("y+1")), e_MISC);
  EXPECT_VESK_ERROR(idealpow(nf, int_from_word(2), wq("1/2")), e_MISC);
  EXPECT_VESK_ERROR(idealpowred(nf, int_from_word(2), wq("1/2"), 4), e_MISC);
  EXPECT_VESK_ERROR(idealpow(nf, wq("[2,0;0,2]*0"), int_from_word(-3)), e_MISC);
  EXPECT_VESK_ERROR(idealmul(nf, wq("[1,2,3]"), int_from_word(2)), e_MISC);
  EXPECT_VESK_ERROR(idealmul(wq("x^2+1"), int_from_word(2), int_from_word(3)), e_MISC);
  // An element of another field is refused, not read in this one.
  EXPECT_VESK_ERROR(idealinv(nf, wq("Mod(x, x^2+2)")), e_MISC);
  EXPECT_VESK_ERROR(idealnorm(nf, wq("Mod(x, x^2+2)")), e_MISC);
  EXPECT_VESK_ERROR(idealmul(nf, wq("Mod(x, x^2+2)"), wq("[2,1;0,1]")), e_MISC);
  EXPECT_VESK_ERROR(idealmul(nf, wq("[2,1;0,1]"), wq("Mod(x, x^2+2)")), e_MISC);
  // The zero ideal has no valuations to cancel.
  EXPECT_VESK_ERROR(idealcoprime(nf, int_from_word(0), int_from_word(5)), e_MISC);
  EXPECT_VESK_ERROR(idealcoprime(nf, wq("matrix(2,2)"), int_from_word(5)), e_MISC);
}

}  // namespace
