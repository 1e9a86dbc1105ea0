// The record builder on fields given with their integral basis: exact
// components checked against values worked out by hand, the embeddings
// against the defining polynomial and the T2 form, the change of
// precision, the monic rescaling and the LLL reduction of T2.
#include <random>
#include <string>

#include "interpreter/interpreter.h"
#include "polfactor/polfactor.h"
#include "linalg/linalg.h"
#include "numberfield/numberfield.h"
#include "polynomials/polynomials.h"
#include "tests/support/support.h"

namespace {

using namespace vesk;
using testsupport::StackTest;
using testsupport::text_of;

GEN wq(const char* s) { return eval_filtered(s); }

GEN build(const char* pol_and_basis, long prec = 4) {
  nf_build_data D;
  nf_build_prepare(wq(pol_and_basis), 0, nullptr, &D);
  return nf_build_record(&D, nullptr, prec);
}

struct exact_case {
  const char* input;  // [P, integral basis]
  const char* sign, *disc, *index, *T, *diff, *invbasis;
};

// Traces, discriminants and differents by hand: Q(i) has different (2);
// Q(sqrt 5) with w_2 = (1 + x)/2 has T = [2, 1; 1, 3] and different
// (sqrt 5) = (2 w_2 - 1); Q(2^(1/3)) has different (3 x^2) of norm 108;
// Q(zeta_5) has discriminant 125 and different (5)/(1 - zeta)... of norm
// 125; Q itself is the 1 x 1 case.
const exact_case kExact[] = {
    {"[x^2+1,[1,x]]", "[0, 1]", "-4", "1", "[2, 0; 0, -2]", "[2, 0; 0, 2]", "[1, 0; 0, 1]"},
    {"[x^2-5,[1,(1+x)/2]]", "[2, 0]", "5", "2", "[2, 1; 1, 3]", "mathnf([-1,2;2,1])", "[1, -1; 0, 2]"},
    {"[x^3-2,[1,x,x^2]]", "[1, 1]", "-108", "1", "[3, 0, 0; 0, 0, 6; 0, 6, 0]",
     "mathnf(3*[0,2,0;0,0,2;1,0,0])", "matid(3)"},
    {"[x-3,[1]]", "[1, 0]", "1", "1", "Mat(1)", "Mat(1)", "Mat(1)"},
};

TEST_F(StackTest, BuildsTheExactComponents) {
  for (const exact_case& c : kExact) {
    SCOPED_TRACE(c.input);
    GEN nf = build(c.input);
    ASSERT_EQ(lg(nf), NF_LENGTH);
    EXPECT_EQ(text_of(nf_get_sig(nf)), c.sign);
    EXPECT_EQ(text_of(nf_get_disc(nf)), c.disc);
    EXPECT_EQ(text_of(nf_get_index(nf)), c.index);
    EXPECT_TRUE(gtestequal(nf_get_T(nf), wq(c.T))) << text_of(nf_get_T(nf));
    EXPECT_TRUE(gtestequal(nf_get_diff(nf), wq(c.diff))) << text_of(nf_get_diff(nf));
    EXPECT_TRUE(gtestequal(nf_get_invbasis(nf), wq(c.invbasis))) << text_of(nf_get_invbasis(nf));
    EXPECT_EQ(text_of(comp(nf_get_matrices(nf), NFM_ZERO)), "0");
    // The record passes its own check and its table multiplies w_1 = 1.
    EXPECT_EQ(checknf(nf), nf);
    long n = nf_get_degree(nf);
    for (long j = 1; j <= n; j++) EXPECT_TRUE(gtestequal(table_entry(nf, 1, j), unit_col(n, j)));
  }
}

// The different of Q(zeta_5) is (1 - zeta)^3, of norm 5^3; its codifferent
// data: TI is the primitive part of d_K T^-1 and the two-element form
// generates the ideal that TI spans.
TEST_F(StackTest, CyclotomicDifferentAndCodifferent) {
  GEN nf = build("[x^4+x^3+x^2+x+1,[1,x,x^2,x^3]]");
  EXPECT_EQ(text_of(nf_get_disc(nf)), "125");
  EXPECT_EQ(text_of(matdetint(nf_get_diff(nf))), "125");
  GEN z = wq("[1,-1,0,0]~");
  GEN D = mathnfmodid(eltmul_matrix(nf, element_pow(nf, z, int_from_word(3))), int_from_word(125));
  EXPECT_TRUE(gtestequal(nf_get_diff(nf), D));
  GEN TI = nf_get_TI(nf);
  EXPECT_TRUE(gtestone(content(TI)));
  GEN two = nf_get_codiff2(nf);
  GEN I = mathnfmodid(TI, gabs(nf_get_disc(nf), 0));
  GEN J = mathnfmodid(comp(two, 2), comp(two, 1));
  EXPECT_TRUE(gtestequal(I, J)) << text_of(I) << " " << text_of(J);
}

// For any basis the different has norm |d_K| and contains P'(theta)
// (the dual of Z[theta] is Z[theta]/P'(theta), which holds the
// codifferent); the fields of index 2 and 4 take the path through the
// inverse of the scaled codifferent.
TEST_F(StackTest, DifferentHasTheNormOfTheDiscriminant) {
  struct diff_case {
    const char* input, *disc;
  } cases[] = {{"[x^3+x^2-2*x+8,[1,x,(x+x^2)/2]]", "-503"},
               {"[x^4-10*x^2+1,[1,x,(x^2-1)/2,(x^3+x^2-9*x-5)/4]]", "2304"},
               {"[x^2-5,[1,(1+x)/2]]", "5"},
               {"[x^3-2,[1,x,x^2]]", "-108"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    GEN nf = build(c.input);
    EXPECT_EQ(text_of(nf_get_disc(nf)), c.disc);
    GEN D = nf_get_diff(nf);
    EXPECT_TRUE(gtestequal(matdetint(D), gabs(nf_get_disc(nf), 0)));
    GEN dP = algtobasis(nf, derivpoly(nf_get_pol(nf)));
    EXPECT_NE(hnf_invimage(D, dP), nullptr);
    // The two-element form spans the ideal of TI.
    GEN two = nf_get_codiff2(nf);
    GEN I = mathnfmodid(nf_get_TI(nf), gabs(nf_get_disc(nf), 0));
    EXPECT_TRUE(gtestequal(mathnfmodid(comp(two, 2), gabs(comp(two, 1), 0)), I));
  }
}

// M holds sigma_i(w_j): the roots satisfy P, and for a totally real field
// G~ G is the trace form (for Q(i) it is 2 Id, T2 being twice |x|^2).
TEST_F(StackTest, EmbeddingsMatchTheField) {
  struct emb_case {
    const char* input, *t2;
  } cases[] = {{"[x^2-5,[1,(1+x)/2]]", "[2, 1; 1, 3]"},
               {"[x^2+1,[1,x]]", "[2, 0; 0, 2]"},
               {"[x^3-3*x-1,[1,x,x^2]]", "[3, 0, 6; 0, 6, 3; 6, 3, 18]"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    GEN nf = build(c.input, 5);
    GEN G = nf_get_G(nf);
    GEN E = gminus(gtimes(gtrans(G), G), wq(c.t2));
    EXPECT_LT(gexpo(E), -85) << text_of(E);
    GEN roots = nf_get_roots(nf);
    for (long i = 1; i < lg(roots); i++)
      EXPECT_LT(gexpo(poleval(nf_get_pol(nf), comp(roots, i))), -85);
    EXPECT_EQ(precision_of(nf_get_M(nf)), 5);
  }
}

TEST_F(StackTest, NewPrecisionRecomputesOnlyTheNumericalPart) {
  GEN nf = build("[x^3-2,[1,x,x^2]]", 4);
  GEN nf2 = nfnewprec(nf, 8);
  EXPECT_EQ(nfroots_prec(nf2), 8);
  EXPECT_EQ(precision_of(nf_get_G(nf2)), 8);
  EXPECT_TRUE(gtestequal(nf_get_multable(nf2), nf_get_multable(nf)));
  EXPECT_TRUE(gtestequal(nf_get_diff(nf2), nf_get_diff(nf)));
  GEN r = comp(nf_get_roots(nf2), 1);
  EXPECT_LT(gexpo(poleval(nf_get_pol(nf), r)), -180);
  // [record, y] gives [new record, y]; anything but a vector is refused.
  GEN pair = nfnewprec(make_vec2(nf, wq("Mod(x,x^3-2)")), 6);
  EXPECT_EQ(nfroots_prec(comp(pair, 1)), 6);
  EXPECT_EQ(text_of(comp(pair, 2)), "Mod(x, x^3 - 2)");
  EXPECT_VESK_ERROR(nfnewprec(wq("x^3-2"), 4), e_MISC);
}

// From a polynomial alone the maximal order comes with its index;
// discriminants by hand (Q(sqrt 5), the cubic of index 2, Q(sqrt 2,
// sqrt 3)) and a non-monic polynomial made monic first.
TEST_F(StackTest, BuildsFromAPolynomial) {
  struct pol_case {
    const char* P, *monic, *disc, *index;
    long r1;
  } cases[] = {{"x^2-5", "x^2 - 5", "5", "2", 2},
               {"x^3+x^2-2*x+8", "x^3 + x^2 - 2*x + 8", "-503", "2", 1},
               {"x^4-10*x^2+1", "x^4 - 10*x^2 + 1", "2304", "8", 4},
               {"2*x^2+1", "x^2 + 2", "-8", "1", 0},
               {"x-7", "x - 7", "1", "1", 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.P);
    nf_build_data D;
    nf_build_prepare(wq(c.P), 0, nullptr, &D);
    EXPECT_EQ(text_of(D.pol), c.monic);
    EXPECT_EQ(text_of(D.dK), c.disc);
    EXPECT_EQ(text_of(D.index), c.index);
    EXPECT_EQ(D.r1, c.r1);
    EXPECT_EQ(D.lead != nullptr, std::string(c.P) == "2*x^2+1");
    GEN nf = nf_build_record(&D, nullptr, 4);
    EXPECT_TRUE(gtestequal(matdetint(nf_get_diff(nf)), gabs(nf_get_disc(nf), 0)));
    EXPECT_TRUE(gtestequal(basis_index(nf_get_zk(nf)), nf_get_index(nf)));
    // The record is a valid nf: its trace form has determinant d_K.
    EXPECT_TRUE(gtestequal(det(nf_get_T(nf)), nf_get_disc(nf)));
  }
}

// Seeded random fields of degree 2 to 6: the identities every record
// satisfies whatever its maximal order (det T = d_K, N(different) = |d_K|,
// P'(theta) in the different, the codifferent's two-element form spanning
// the ideal of TI, T2(1) = n, G~ G = T when totally real), and the table
// products against the generic products of polmods.
TEST_F(StackTest, RandomFieldsSatisfyTheIdentities) {
  std::mt19937 rng(10112);
  long built = 0;
  for (long trial = 0; trial < 200 && built < 25; trial++) {
    ulong av0 = avma;
    long n = 2 + (long)(rng() % 5);
    std::string P = "x^" + std::to_string(n);
    for (long i = n - 1; i >= 0; i--) P += "+(" + std::to_string((long)(rng() % 41) - 20) + ")*x^" + std::to_string(i);
    GEN pol = wq(P.c_str());
    if (!gtestone(gisirreducible(pol))) {
      avma = av0;
      continue;
    }
    built++;
    SCOPED_TRACE(P);
    nf_build_data D;
    nf_build_prepare(pol, 0, nullptr, &D);
    GEN nf = nf_build_record(&D, nullptr, 5);
    GEN dK = nf_get_disc(nf), adK = gabs(dK, 0);
    EXPECT_TRUE(gtestequal(det(nf_get_T(nf)), dK));
    EXPECT_TRUE(gtestequal(matdetint(nf_get_diff(nf)), adK));
    GEN dP = algtobasis(nf, derivpoly(nf_get_pol(nf)));
    EXPECT_NE(hnf_invimage(nf_get_diff(nf), dP), nullptr);
    GEN two = nf_get_codiff2(nf);
    EXPECT_TRUE(gtestequal(mathnfmodid(comp(two, 2), gabs(comp(two, 1), 0)), mathnfmodid(nf_get_TI(nf), adK)));
    GEN G = nf_get_G(nf), GG = gtimes(gtrans(G), G);
    EXPECT_LT(gexpo(gminus(mcoef(GG, 1, 1), int_from_word(n))), -60);
    if (D.r1 == n) {
      EXPECT_LT(gexpo(gminus(GG, gtimes(real_one(5), nf_get_T(nf)))), -60 + gexpo(nf_get_T(nf)));
    }
    GEN a = wq("x^3-2*x+5"), b = wq("3*x^2+x-1");
    GEN prod = algtobasis(nf, mod(gtimes(a, b), nf_get_pol(nf)));
    EXPECT_TRUE(gtestequal(element_mul(nf, algtobasis(nf, a), algtobasis(nf, b)), prod));
    avma = av0;
  }
  EXPECT_EQ(built, 25);
}

TEST_F(StackTest, PreparesFromEachShape) {
  nf_build_data D;
  // A basis given as a matrix of coefficient columns.
  nf_build_prepare(wq("[x^2-5,[1,1/2;0,1/2]]"), 0, nullptr, &D);
  EXPECT_EQ(text_of(D.index), "2");
  EXPECT_EQ(text_of(D.dK), "5");
  EXPECT_EQ(text_of(D.dx), "20");
  EXPECT_EQ(D.r1, 2);
  // From a record: no dx.
  GEN nf = build("[x^2+1,[1,x]]");
  nf_build_prepare(nf, 0, nullptr, &D);
  EXPECT_EQ(D.dx, nullptr);
  EXPECT_EQ(D.r1, 0);
  // A pair whose basis has the wrong length is no pair: it goes to the
  // record check.
  EXPECT_VESK_ERROR(nf_build_prepare(wq("[x^2+1,[1,x,x^2]]"), 0, nullptr, &D), e_TYPE);
  EXPECT_VESK_ERROR(nf_build_prepare(wq("[3,[]]"), 0, nullptr, &D), e_TYPE);
  // The constant 1 of a basis becomes a polynomial.
  nf_build_prepare(wq("[x^2+1,[1,x]]"), 0, nullptr, &D);
  EXPECT_EQ(typ(comp(D.bas, 1)), t_POL);
  // Polynomials: integral and irreducible.
  EXPECT_VESK_ERROR(nf_build_prepare(wq("x^2+1/2"), 0, nullptr, &D), e_MISC);
  EXPECT_VESK_ERROR(nf_build_prepare(wq("x^2-1"), 0, nullptr, &D), 39);
}

TEST_F(StackTest, SplitsDenominatorsAndIndex) {
  GEN bd = basis_split_den(wq("[1,(1+x)/2,(x^2+1)/4]"));
  EXPECT_EQ(text_of(bd), "[[1, x + 1, x^2 + 1], [1, 2, 4]]");
  EXPECT_EQ(text_of(basis_split_den(wq("[1,x]"))), "[[1, x], 0]");
  // d = 4, det of 4 w_j = 4 * 2 * 1: 4^3 / 8 = 8.
  EXPECT_EQ(text_of(basis_index(wq("[1,(1+x)/2,(x^2+1)/4]"))), "8");
  EXPECT_EQ(text_of(basis_index(wq("[1,x]"))), "1");
  EXPECT_TRUE(gtestequal(basis_trace_form(wq("x^2-5"), wq("[1,(1+x)/2]")), wq("[2, 1; 1, 3]")));
}

// L^n P(X/L)/a_n is monic and integral, with the smallest L the rule finds.
TEST_F(StackTest, RescalesToMonic) {
  struct monic_case {
    const char* P, *monic, *L;
  } cases[] = {{"2*x^2+1", "x^2 + 2", "2"},
               {"4*x^3+2*x+1", "x^3 + 2*x + 2", "2"},
               {"-3*x^2+x+1", "x^2 - x - 3", "3"},
               {"12*x^2+1", "x^2 + 3", "6"},
               {"8*x^3+x+1", "x^3 + 2*x + 8", "4"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.P);
    GEN L;
    GEN Q = pol_monic_rescale(wq(c.P), &L);
    EXPECT_EQ(text_of(Q), c.monic);
    ASSERT_NE(L, nullptr);
    EXPECT_EQ(text_of(L), c.L);
  }
  GEN L = gen_1;
  GEN P = wq("x^2+3");
  EXPECT_EQ(pol_monic_rescale(P, &L), P);
  EXPECT_EQ(L, nullptr);
}

// The reduced basis of T2 is unimodular and no longer than the input.
TEST_F(StackTest, ReducesT2) {
  nf_build_data D;
  nf_build_prepare(wq("[x^3-2,[1,x+10,x^2+7*x]]"), 0, nullptr, &D);
  GEN roots = nullptr;
  GEN U = get_red_G(&D, &roots);
  ASSERT_EQ(typ(U), t_MAT);
  EXPECT_EQ(text_of(gabs(det(U), 0)), "1");
  ASSERT_NE(roots, nullptr);
  EXPECT_EQ(lg(roots), 3);
  // w_1 = 1 stays first, and the reduced basis is much shorter for T2
  // than x + 10 and x^2 + 7 x.
  EXPECT_EQ(text_of(comp(U, 1)), "[1, 0, 0]~");
  GEN nf = nf_build_record(&D, nullptr, 4);
  GEN T2 = gtimes(gtrans(nf_get_G(nf)), nf_get_G(nf));
  GEN R = gtimes(gtimes(gtrans(U), T2), U);
  for (long j = 2; j <= 3; j++) {
    EXPECT_LT(gcompare(mcoef(R, j, j), mcoef(T2, j, j)), 0);
    EXPECT_LT(gexpo(mcoef(R, j, j)), 5);
  }
}

}  // namespace
