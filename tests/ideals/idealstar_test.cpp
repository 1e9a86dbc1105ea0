// The pieces of the residue-ring groups: the steps (1 + P^a)/(1 + P^b)
// against the index [P^a : P^b] and their log maps on the generators,
// generators of residue fields by the order of their powers, the sign
// generators at real places (congruent to 1, independent signs, S^-1
// inverse to their sign matrix), the logs of the generators of a step,
// products of records against the record of the product, and the error
// texts.
#include <string>

#include "ideals/ideals.h"
#include "interpreter/interpreter.h"
#include "kernel/int.h"
#include "linalg/linalg.h"
#include "polynomials/modp.h"
#include "tests/support/support.h"

namespace {

using namespace vesk;
using testsupport::StackTest;
using testsupport::text_of;

GEN wq(const char* s) { return eval_filtered(s); }
GEN nf_of(const char* pol) { return nfinit0(wq(pol), 0, 5); }
GEN prime_above(GEN nf, long p, long i) { return comp(idealprimedec(nf, int_from_word(p)), i); }

bool in_ideal(GEN x, GEN H) { return gtestzero(col_reduce_hnf(x, H, nullptr)); }

using IdealstarTest = StackTest;

// The order of the quotient is N(P)^(b-a); every log map sends the
// generators to the unit vectors and 1 + (elements of P^b) to 0.
TEST_F(IdealstarTest, StepsOfThePrimePowerFiltration) {
  struct Case {
    const char* pol;
    long p, which, a, b;
  } cases[] = {{"x^2+1", 2, 1, 1, 2}, {"x^2+1", 2, 1, 2, 4}, {"x^2+1", 2, 1, 2, 3}, {"x^2+1", 3, 1, 1, 2},
               {"x^2-5", 5, 1, 2, 4}, {"x^3-2", 2, 1, 4, 7}, {"x^3-2", 5, 2, 1, 2}, {"x^3-x^2-2*x+1", 7, 1, 3, 6}};
  for (const auto& c : cases) {
    GEN nf = nf_of(c.pol);
    GEN P = prime_above(nf, c.p, c.which);
    GEN X = idealpow_long(nf, P, c.a), Y = idealpow_long(nf, P, c.b), W;
    GEN z = zidealij(X, Y, &W), cyc = comp(z, 1), gens = comp(z, 2);
    GEN order = gen_1;
    for (long i = 1; i < lg(cyc); i++) order = Z_mul(order, comp(cyc, i));
    GEN q = pr_norm(P);
    EXPECT_EQ(text_of(order), text_of(Z_pow_word(q, (ulong)(c.b - c.a)))) << c.pol << " " << c.p;
    for (long j = 1; j < lg(gens); j++) {
      GEN g = gdup(comp(gens, j));
      g[1] = (long)Z_sub_sword(comp(g, 1), 1);
      EXPECT_TRUE(in_ideal(g, X));
      GEN e = gtimes(W, g);
      for (long i = 1; i < lg(cyc); i++)
        EXPECT_EQ(int_to_word(Z_mod(comp(e, i), comp(cyc, i))), i == j ? 1 : 0) << c.pol << " " << j;
    }
    for (long j = 1; j < lg(Y); j++) {
      GEN e = gtimes(W, comp(Y, j));
      for (long i = 1; i < lg(cyc); i++) EXPECT_EQ(sgn(Z_mod(comp(e, i), comp(cyc, i))), 0);
    }
  }
}

// The multiplicative order of the generator, by its powers, is q - 1.
TEST_F(IdealstarTest, ResidueFieldGenerators) {
  struct Case {
    long p;
    const char* T;
  } cases[] = {{2, "x^2+x+1"}, {2, "x^3+x+1"}, {2, "x^4+x+1"}, {3, "x^2+1"}, {3, "x^3-x+1"}, {5, "x^2+2"},
               {7, "x^2+1"}, {31, "x^2+1"}};
  for (const auto& c : cases) {
    GEN p = int_from_word(c.p), T = wq(c.T);
    for (int rep = 0; rep < 5; rep++) {
      GEN g = residue_field_generator(T, p);
      ASSERT_EQ(typ(g), t_POL);
      EXPECT_GE(degpol(g), 1);
      EXPECT_LT(degpol(g), degpol(T));
      long q1 = int_to_word(Z_pow_word(p, (ulong)degpol(T))) - 1, k = 1;
      GEN y = g;
      // y = g^k in F_p[X]/(T), a constant once it falls in F_p
      auto is_one = [](GEN y) {
        if (typ(y) != t_POL) return Z_equal_sword(1, y);
        return lg(y) == 3 && Z_equal_sword(1, comp(y, 2));
      };
      while (!is_one(y) && k <= q1) {
        y = FpX_euclid(FpX_modp(gtimes(y, g), p), T, p, DIV_REM);
        k++;
      }
      EXPECT_EQ(k, q1) << c.T << " mod " << c.p << ": " << text_of(g);
    }
  }
}

TEST_F(IdealstarTest, SignGeneratorsAtRealPlaces) {
  struct Case {
    const char* pol;
    const char* modulus;
    long places[3];
  } cases[] = {{"x^2-2", "7", {1, 2, 0}},       {"x^2-2", "1", {1, 2, 0}},     {"x^2-2", "9", {2, 0, 0}},
               {"x^3-x^2-2*x+1", "7", {1, 2, 3}}, {"x^3-x^2-2*x+1", "2", {1, 3, 0}}, {"x^3-3*x+1", "18", {1, 2, 3}}};
  for (const auto& c : cases) {
    GEN nf = nf_of(c.pol);
    GEN x = idealhermite(nf, wq(c.modulus));
    long k = 0;
    while (k < 3 && c.places[k]) k++;
    GEN archp = alloc_typed((ulong)k + 1, t_VECSMALL);
    for (long i = 1; i <= k; i++) archp[i] = c.places[i - 1];
    GEN sarch = signs_at_arch(nf, x, archp);
    GEN gens = sarch_get_gens(sarch), Sinv = sarch_get_sinv(sarch);
    ASSERT_EQ(lg(gens), k + 1);
    EXPECT_EQ(text_of(sarch_get_cyc(sarch)), text_of(const_typed(t_VEC, k, gen_2)));
    GEN S = alloc_typed((ulong)k + 1, t_MAT);
    for (long j = 1; j <= k; j++) {
      GEN g = gdup(comp(gens, j));
      g[1] = (long)Z_sub_sword(comp(g, 1), 1);
      EXPECT_TRUE(in_ideal(g, x)) << c.pol << " " << text_of(comp(gens, j));
      S[j] = (long)zsigne(nf, comp(gens, j), archp);
    }
    // the first generator is negative everywhere
    EXPECT_EQ(text_of(comp(S, 1)), text_of(const_typed(t_COL, k, gen_1)));
    EXPECT_EQ(text_of(FpM_modp(gtimes(Sinv, S), gen_2)), text_of(matid(k))) << c.pol << " " << c.modulus;
  }
  // No place: the empty data.
  GEN nf = nf_of("x^2-2");
  GEN s0 = signs_at_arch(nf, matid(2), alloc_typed(1, t_VECSMALL));
  EXPECT_EQ(text_of(s0), "[[], [], [;]]");
}

// The logs of the generators of the step P^(e-1) -> P^e, read from the
// record, are those that ideallog gives for them.
TEST_F(IdealstarTest, StepGeneratorLogs) {
  GEN nf = nf_of("x^2+1");
  GEN bid = Idealstar(nf, wq("2^5*3^2*5"), 1);
  zlog_context S;
  zlog_context_from_bid(nf, bid, &S);
  GEN cyc = bid_get_cyc(bid);
  for (long i = 1; i < lg(S.primes); i++) {
    GEN P = comp(S.primes, i);
    long E = int_to_word(comp(S.expos, i));
    for (long e = 2; e <= E; e++) {
      GEN M = zlog_step_generators(&S, i, nf, e);
      GEN gens = comp(zidealij(idealpow_long(nf, P, e - 1), idealpow_long(nf, P, e), nullptr), 2);
      ASSERT_EQ(lg(M), lg(gens));
      for (long j = 1; j < lg(gens); j++) {
        // the step generator taken to 1 modulo the other primes
        GEN g = comp(gens, j), x = bid_get_ideal(bid);
        GEN Pe = comp(S.powers, i);
        GEN u = idealaddtoone_i(nf, Pe, ideal_div_prpow(nf, x, P, comp(S.expos, i)));
        GEN lifted = gplus(u, element_mul(nf, gminus(col_scalar_e1(gen_1, 2), u), g));
        GEN want = zideallog(nf, lifted, nullptr, bid), got = comp(M, j);
        for (long t = 1; t < lg(cyc); t++)
          EXPECT_EQ(text_of(Z_mod(comp(got, t), comp(cyc, t))), text_of(comp(want, t))) << i << " " << e;
      }
    }
  }
}

// The product of the records of coprime moduli describes the same group
// as the record of the product, and its logarithms are a homomorphism.
TEST_F(IdealstarTest, ProductsOfRecords) {
  GEN nf = nf_of("x^2-10");
  const char* pairs[][2] = {{"4", "9"}, {"P3^2", "7"}, {"1", "5"}, {"11", "1"}};
  for (auto& pr : pairs) {
    GEN a = pr[0][0] == 'P' ? idealpow_long(nf, prime_above(nf, 3, 1), 2) : wq(pr[0]), b = wq(pr[1]);
    GEN b1 = Idealstar(nf, a, 1), b2 = Idealstar(nf, b, 1);
    GEN prod = bid_product(nf, b1, b2);
    GEN direct = Idealstar(nf, idealmul(nf, a, b), 1);
    EXPECT_EQ(text_of(bid_get_cyc(prod)), text_of(bid_get_cyc(direct)));
    EXPECT_EQ(text_of(bid_get_ideal(prod)), text_of(bid_get_ideal(direct)));
    GEN gens = bid_get_gen(prod), cyc = bid_get_cyc(prod);
    for (long j = 1; j < lg(gens); j++) {
      GEN l = zideallog(nf, comp(gens, j), nullptr, prod);
      for (long t = 1; t < lg(cyc); t++) EXPECT_EQ(int_to_word(comp(l, t)), t == j ? 1 : 0) << pr[0] << " " << pr[1];
    }
    // norms -1 and 41, prime to every modulus here
    GEN u = wq("[3, 1]~"), v = wq("[9, 2]~");
    GEN lu = zideallog(nf, u, nullptr, prod), lv = zideallog(nf, v, nullptr, prod);
    GEN luv = zideallog(nf, element_mul(nf, u, v), nullptr, prod);
    for (long t = 1; t < lg(cyc); t++)
      EXPECT_EQ(text_of(Z_mod(gplus(comp(lu, t), comp(lv, t)), comp(cyc, t))), text_of(comp(luv, t)));
  }
}

// The messages of the errors that name their cause.
TEST_F(IdealstarTest, ErrorTexts) {
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"idealstar(nfinit(x^2+1), 0)", "Idealstar needs an integral non-zero ideal"},
      {"idealstar(nfinit(x^2+1), [2, 1; 0, 1/2])", "Idealstar needs an integral non-zero ideal"},
      {"idealstar(nfinit(x^2-2), [6, [1, 1, 1]])", "incorrect archimedean component in Idealstar"},
      {"idealstar(nfinit(x^2-2), [6, 1])", "incorrect archimedean component in Idealstar"},
      {"k = nfinit(x^2+1); ideallog(k, 1 + x, idealstar(k, 2))", "a not invertible"},
      {"k = nfinit(x^2+1); ideallog(k, [1 + x, 1; 2, -1], idealstar(k, 4))", "a not invertible"},
      {"k = nfinit(x^2+1); ideallog(k, [1, 2, 3]~, idealstar(k, 5))", "not an element in zideallog"},
      {"k = nfinit(x^2+1); ideallog(k, \"a\", idealstar(k, 5))", "not an element in zideallog"},
      {"k = nfinit(x^2+1); ideallog(k, [1, x]~, idealstar(k, 5))", "not a nfelt"},
      {"k = nfinit(x^2+1); ideallog(k, 2, [1, 2, 3])", "incorrect bigideal"},
  };
  for (const auto& c : cases) {
    std::string out = testsupport::error_output([&] { wq(c.text); });
    EXPECT_NE(out.find(c.message), std::string::npos) << c.text << "\n" << out;
  }
}

}  // namespace
