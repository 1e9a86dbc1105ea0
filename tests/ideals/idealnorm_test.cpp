// Prime powers in two-element form, uniformisers, factorisation matrices
// of elements, and the reduction of ideals and ideles: the identities each
// promises, checked on the fields where they can go wrong (ramified and
// inert primes, primes dividing the index, complex places).
#include <string>

#include "ideals/ideals.h"
#include "interpreter/interpreter.h"
#include "kernel/int.h"
#include "linalg/linalg.h"
#include "tests/support/support.h"

namespace {

using namespace vesk;
using testsupport::StackTest;
using testsupport::text_of;

GEN wq(const char* s) { return eval_filtered(s); }
GEN nf_of(const char* pol) { return wq((std::string("nfinit(") + pol + ")").c_str()); }

using IdealNormTest = StackTest;

TEST_F(IdealNormTest, PrimePowerForms) {
  for (const char* pol : {"x^3-2", "x^3+x^2-2*x+8", "x^4+x^3+x^2+x+1", "x^2-5"}) {
    GEN nf = nf_of(pol);
    long n = nf_get_degree(nf);
    SCOPED_TRACE(pol);
    for (long p : {2L, 3L, 5L, 7L}) {
      GEN L = idealprimedec(nf, int_from_word(p));
      for (long i = 1; i < lg(L); i++) {
        GEN P = comp(L, i), d;
        GEN one = idealpowprime_spec(nf, P, gen_1, &d);
        EXPECT_EQ(d, nullptr);
        EXPECT_EQ(text_of(pr_get_gen(one)), text_of(pr_get_gen(P)));
        GEN inv = idealpowprime_spec(nf, P, int_from_word(-1), &d);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(text_of(d), text_of(pr_get_p(P)));
        EXPECT_EQ(text_of(pr_get_gen(inv)), text_of(pr_get_b(P)));
        // P^k P^-k = Z_K, and P^k has norm p^(f k).
        for (long k = 2; k <= 5; k++) {
          GEN Pk = ideal_mul_prpow(nf, matid(n), P, int_from_word(k));
          GEN back = ideal_div_prpow(nf, Pk, P, int_from_word(k));
          EXPECT_EQ(text_of(back), text_of(matid(n)));
          EXPECT_EQ(text_of(idealnorm(nf, Pk)), text_of(gpow_word(pr_norm(P), k)));
          EXPECT_EQ(idealval(nf, Pk, P), k);
        }
        EXPECT_EQ(text_of(pr_inv_p_hnf(nf, P)), text_of(idealmul(nf, int_from_word(p), idealinv(nf, P))));
      }
    }
    EXPECT_VESK_ERROR(idealpowprime_spec(nf, comp(idealprimedec(nf, gen_2), 1), gen_0, nullptr), e_MISC);
  }
  // An inert prime multiplies by p^n: 3 is inert in Q(i).
  GEN nf = nf_of("x^2+1");
  GEN P3 = comp(idealprimedec(nf, int_from_word(3)), 1);
  EXPECT_EQ(text_of(ideal_mul_prpow(nf, wq("[2,1;0,1]"), P3, int_from_word(-2))), text_of(wq("[2,1;0,1]/9")));
}

TEST_F(IdealNormTest, UniformisersAndCoprimeParts) {
  GEN nf = nf_of("x^3+x^2-2*x+8");
  // 2 splits completely here and divides the index.
  GEN L2 = idealprimedec(nf, gen_2), L3 = idealprimedec(nf, int_from_word(3));
  GEN F = int_from_word(6);
  for (GEN L : {L2, L3}) {
    for (long i = 1; i < lg(L); i++) {
      GEN P = comp(L, i), u = unif_mod_fZ(P, F);
      EXPECT_EQ(nfeltval(nf, u, P), 1);
      for (GEN M : {L2, L3})
        for (long j = 1; j < lg(M); j++)
          if (comp(M, j) != P) {
            EXPECT_EQ(nfeltval(nf, u, comp(M, j)), 0);
          }
    }
  }
  EXPECT_EQ(text_of(coprime_part(int_from_word(360), int_from_word(6))), "5");
  EXPECT_EQ(text_of(coprime_part(int_from_word(49), int_from_word(5))), "49");
  EXPECT_EQ(text_of(coprime_part(int_from_word(64), int_from_word(2))), "1");
  EXPECT_EQ(text_of(factmat_prime_product(concat_two(L2, L3))), "6");
}

TEST_F(IdealNormTest, FactorisationMatrices) {
  GEN a = wq("[x, 2; 3, 1; x, -1; 5, 0]");
  GEN s = factmat_sort_merge(a);
  // Integers before polynomials; equal rows merged; zero exponents gone.
  EXPECT_EQ(text_of(s), text_of(wq("[3, 1; x, 1]")));
  EXPECT_EQ(text_of(factmat_join(wq("Mat([2, 1])"), int_from_word(7))), "\n[2 1]\n\n[7 1]\n");
  EXPECT_EQ(text_of(factmat_join(alloc_typed(1, t_MAT), int_from_word(7))), text_of(wq("Mat([7, 1])")));
  EXPECT_EQ(text_of(factmat_inv(wq("Mat([2, 3])"))), text_of(wq("Mat([2, -3])")));
  EXPECT_EQ(text_of(factmat_pow(wq("Mat([2, 3])"), int_from_word(4))), text_of(wq("Mat([2, 12])")));
  EXPECT_EQ(text_of(factmat_pow(int_from_word(5), int_from_word(4))), text_of(wq("Mat([5, 4])")));
  EXPECT_EQ(text_of(vec_div_recursive(wq("[6, [8, 9]~]"), wq("[2, [4, 3]~]"))), "[3, [2, 3]~]");
  EXPECT_EQ(mul_nullable(nullptr, nullptr), nullptr);
}

TEST_F(IdealNormTest, ReductionKeepsTheClass) {
  for (const char* pol : {"x^2+23", "x^3-2", "x^4-10*x^2+1", "x^5-x-1"}) {
    GEN nf = nf_of(pol);
    SCOPED_TRACE(pol);
    GEN I = idealhnf0(nf, int_from_word(1009), wq("x^2+17*x+3"));
    I = idealmul(nf, I, comp(idealprimedec(nf, int_from_word(3)), 1));
    // A logarithmic archimedean part loses the reducing element's
    // embeddings, a polmod gains the element.
    GEN arch = zero_vec(lg(nf_get_roots(nf)) - 1);
    GEN r1 = idealred(nf, make_vec2(I, arch), nullptr, 4);
    GEN r2 = idealred(nf, make_vec2(I, basis_to_polmod(nf, unit_col(nf_get_degree(nf), 1))), nullptr, 4);
    GEN f = comp(r2, 2);
    EXPECT_EQ(text_of(idealmul(nf, f, comp(r2, 1))), text_of(I));
    EXPECT_EQ(text_of(comp(r1, 1)), text_of(comp(r2, 1)));
    // The reduced ideal has a smaller norm.
    EXPECT_LT(gcompare(idealnorm(nf, comp(r1, 1)), idealnorm(nf, I)), 0);
    // idealmin: an idele whose ideal part is the short element.
    GEN m = idealmin(nf, I, nullptr, 4);
    ASSERT_EQ(typ(m), t_VEC);
    EXPECT_EQ(lg(comp(m, 1)), 2);
    GEN e = comp(comp(m, 1), 1);
    EXPECT_EQ(text_of(idealadd(nf, I, e)), text_of(I));
    // Weights of the right length change the direction, not the class.
    long ru = lg(nf_get_roots(nf)) - 1;
    GEN w = alloc_typed((ulong)ru + 1, t_VEC);
    for (long i = 1; i <= ru; i++) w[i] = (long)int_from_word(i == 1 ? 10 : 0);
    GEN r3 = idealred(nf, make_vec2(I, basis_to_polmod(nf, unit_col(nf_get_degree(nf), 1))), w, 4);
    EXPECT_EQ(text_of(idealmul(nf, comp(r3, 2), comp(r3, 1))), text_of(I));
    EXPECT_EQ(text_of(idealadd(nf, I, ideal_small_element(nf, I))), text_of(I));
    EXPECT_EQ(text_of(idealadd(nf, I, ideal_small_element_gram(nf, I, w))), text_of(I));
    EXPECT_VESK_ERROR(idealmin(nf, I, wq("[1,2,3,4,5,6,7]"), 4), e_MISC);
    EXPECT_VESK_ERROR(idealred(nf, I, wq("[1,2,3,4,5,6,7]"), 4), e_MISC);
    EXPECT_VESK_ERROR(idealred(nf, I, wq("x"), 4), e_MISC);
  }
}

TEST_F(IdealNormTest, IdeleWithLogarithms) {
  // Over Q(sqrt 2) (two real places) the logarithms of the reducing
  // element y are subtracted; the polmod form gains f = y c / b with I = f J,
  // so the two differ by the logarithm of a rational, the same at both
  // places.
  GEN nf = nf_of("x^2-2");
  GEN I = idealhnf0(nf, int_from_word(7), wq("x+3"));
  GEN r = idealred(nf, make_vec2(I, wq("[0., 0.]")), nullptr, 4);
  GEN rp = idealred(nf, make_vec2(I, basis_to_polmod(nf, unit_col(2, 1))), nullptr, 4);
  GEN f = comp(rp, 2);
  EXPECT_EQ(text_of(idealmul(nf, f, comp(rp, 1))), text_of(I));
  GEN d = gplus(comp(r, 2), get_arch(nf, f, 4));
  EXPECT_LT(gexpo(gminus(comp(d, 1), comp(d, 2))), -60);
  EXPECT_GT(gexpo(comp(r, 2)), -10);
}

}  // namespace
