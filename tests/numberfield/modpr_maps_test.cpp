// The vector, matrix and polynomial forms of the residue-field maps agree
// with the element map entry by entry; fetching a map from a prime record
// or from a map built for integers gives the map with tau; the helpers of
// the map's construction give the projection and the reduced columns.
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

struct Case {
  const char* pol;
  long p;
};
// Degree-1 primes, residue degree above 1 with p prime to the index and
// p dividing the index (the 5-component maps).
const Case kCases[] = {
    {"x^2+1", 5}, {"x^2+1", 3}, {"x^3-2", 5}, {"x^3-2", 7},
    {"x^3+x^2-2*x+8", 2}, {"x^4+x^3+x^2+x+1", 19}, {"x^2-5", 2}, {"x^4-10*x^2+1", 3},
};

// Elements of every form; the denominators are prime to p, or p itself
// on an element of non-negative valuation at pr (a^e / p times an
// integer: tau clears the other primes above p).
GEN elements(GEN nf, GEN pr, long p) {
  long n = nf_get_degree(nf);
  GEN v = alloc_typed(8, t_VEC);
  for (long t = 1; t <= 4; t++) {
    GEN x = alloc_typed((ulong)n + 1, t_COL);
    for (long i = 1; i <= n; i++) x[i] = (long)int_from_word(((t * 11 + i * 5) * (t + i)) % 37 - 18);
    v[t] = (long)x;
  }
  v[5] = (long)gquotient(comp(v, 1), int_from_word(p == 7 ? 11 : 7));
  GEN ae = element_pow(nf, pr_get_gen(pr), pr_get_e(pr));
  v[6] = (long)gquotient(basis_to_pol(nf, element_mul(nf, ae, comp(v, 2))), int_from_word(p));
  v[7] = (long)make_polmod(basis_to_pol(nf, comp(v, 3)), nf_get_pol(nf));
  return v;
}

using ModprMapsTest = StackTest;

TEST_F(ModprMapsTest, VectorsMatricesAndPolynomialsEntryByEntry) {
  for (auto& c : kCases) {
    GEN nf = nfinit0(wq(c.pol), 0, 4);
    GEN L = idealprimedec(nf, int_from_word(c.p));
    for (long k = 1; k < lg(L); k++) {
      GEN modpr = nfmodprinit(nf, comp(L, k));
      GEN v = elements(nf, comp(L, k), c.p);
      GEN fv = nfM_to_ffM(v, nf, modpr);
      ASSERT_EQ(typ(fv), t_VEC);
      ASSERT_EQ(lg(fv), lg(v));
      for (long i = 1; i < lg(v); i++)
        EXPECT_TRUE(gtestequal(comp(fv, i), nf_to_ff(nf, comp(v, i), modpr))) << c.pol << " " << c.p << " " << i;
      GEN M = concat_two(make_mat1(make_col2(comp(v, 1), comp(v, 5))), make_mat1(make_col2(comp(v, 6), comp(v, 7))));
      GEN fM = nfM_to_ffM(M, nf, modpr);
      ASSERT_EQ(typ(fM), t_MAT);
      for (long j = 1; j <= 2; j++)
        for (long i = 1; i <= 2; i++)
          EXPECT_TRUE(gtestequal(mcoef(fM, i, j), nf_to_ff(nf, mcoef(M, i, j), modpr)));
      // A polynomial in y whose top coefficient lies in the prime loses it.
      GEN pi = pr_get_gen(comp(L, k));
      GEN P = alloc_typed(6, t_POL);
      P[1] = (long)(sign_field(1) | varn_field(1));
      for (long i = 2; i <= 4; i++) P[i] = (long)comp(v, i + 3);
      P[5] = (long)element_mul(nf, pi, comp(v, 1));
      GEN fP = nfX_to_ffX(P, nf, modpr);
      ASSERT_EQ(typ(fP), t_POL);
      EXPECT_EQ(varn(fP), 1);
      EXPECT_LE(lg(fP), 5);
      for (long i = 2; i < 5; i++) {
        GEN want = nf_to_ff(nf, comp(P, i), modpr);
        GEN got = i < lg(fP) ? comp(fP, i) : gen_0;
        EXPECT_TRUE(gtestequal(got, want)) << c.pol << " " << c.p << " coefficient " << i - 2;
      }
      // Lifting every entry is the element lift entry by entry.
      GEN lifted = modpr_basis_change_mat(fM, modpr);
      for (long j = 1; j <= 2; j++)
        for (long i = 1; i <= 2; i++)
          EXPECT_TRUE(gtestequal(mcoef(lifted, i, j), modpr_basis_change(mcoef(fM, i, j), modpr)));
      GEN lp = nfX_map_coeffs(fP, modpr);
      for (long i = 2; i < lg(fP); i++)
        EXPECT_TRUE(gtestequal(comp(lp, i), modpr_basis_change(comp(fP, i), modpr)));
      EXPECT_TRUE(gtestequal(nfX_map_coeffs(gen_2, modpr), gen_2));
    }
  }
}

TEST_F(ModprMapsTest, FetchingMaps) {
  GEN nf = nfinit0(wq("x^3-2"), 0, 4);
  GEN pr = comp(idealprimedec(nf, int_from_word(5)), 2);
  GEN x = pr, T, p;
  GEN m = modpr_get(nf, &x, &T, &p);
  EXPECT_TRUE(gtestequal(x, pr));
  EXPECT_EQ(text_of(p), "5");
  EXPECT_TRUE(gtestequal(m, nfmodprinit(nf, pr)));
  EXPECT_TRUE(T != nullptr && gtestequal(T, comp(m, 4)));
  GEN y = pr;
  GEN u = modpr_unpack(nf, &y, &T, &p);
  EXPECT_TRUE(gtestequal(comp(u, 1), gen_0));
  // A map built for integers gets tau; the map given stays as it was.
  GEN z = u;
  GEN full = modpr_get(nf, &z, &T, &p);
  EXPECT_TRUE(gtestequal(comp(full, 1), modpr_tau(nf, pr)));
  EXPECT_TRUE(gtestequal(comp(u, 1), gen_0));
  GEN frac = gquotient(basis_to_pol(nf, pr_get_gen(pr)), int_from_word(5));
  EXPECT_TRUE(gtestequal(nf_to_ff(nf, frac, full), nf_to_ff(nf, frac, m)));
  EXPECT_VESK_ERROR(nf_to_ff(nf, frac, u), e_MISC);
  GEN one = comp(idealprimedec(nf, int_from_word(5)), 1);
  GEN w = one;
  modpr_get(nf, &w, &T, &p);
  EXPECT_EQ(T, nullptr);
  GEN bad = wq("[1, 2]~");
  EXPECT_VESK_ERROR(modpr_get(nf, &bad, &T, &p), e_MISC);
  GEN bad2 = wq("[0, 1, 2]~");
  EXPECT_VESK_ERROR(modpr_unpack(nf, &bad2, &T, &p), e_MISC);
}

TEST_F(ModprMapsTest, ConstructionHelpers) {
  GEN nf = nfinit0(wq("x^2+1"), 0, 4);
  GEN L = idealprimedec(nf, int_from_word(5));
  for (long k = 1; k < lg(L); k++) {
    GEN H = pr_to_hnf(nf, comp(L, k));
    EXPECT_TRUE(gtestequal(primedec_helper_vec(H), comp(nfmodprinit(nf, comp(L, k)), 2)));
  }
  // 1, (x+1)/2, 3x and x^3 modulo (x^2+1, 5): 1/2 is 3 mod 5.
  GEN B = matrix_primitive_cols(wq("[1, (x+1)/2, 3*x, x^3]"), wq("x^2+1"), int_from_word(5));
  EXPECT_TRUE(gtestequal(B, wq("[1, 3, 0, 0; 0, 3, 3, 4]")));
  EXPECT_TRUE(gtestequal(primedec_helper_vec(wq("[7, 0, 3; 0, 1, 0; 0, 0, 1]")), wq("[1, 0, 4]")));
}

}  // namespace
