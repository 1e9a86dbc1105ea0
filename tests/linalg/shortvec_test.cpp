// Short vectors: root lattices, counts, perfection, the errors of the
// fronts, and the check record of the multiprecision search.
#include "tests/linalg/helpers.h"
#include "transcendental/transcendental.h"

using namespace vesk;
using lt::G;
using lt::N;
using lt::S;

namespace {

const char* E8 =
    "[2,-1,0,0,0,0,0,0;-1,2,-1,0,0,0,0,0;0,-1,2,-1,0,0,0,-1;0,0,-1,2,-1,0,0,0;"
    "0,0,0,-1,2,-1,0,0;0,0,0,0,-1,2,-1,0;0,0,0,0,0,-1,2,0;0,0,-1,0,0,0,0,2]";
const char* D4 = "[2,-1,0,0;-1,2,-1,-1;0,-1,2,0;0,-1,0,2]";
const char* A2 = "[2,-1;-1,2]";

TEST(Minim, RootLattices) {
  struct {
    const char* a;
    long count, perfection;
  } cases[] = {{E8, 240, 36}, {D4, 24, 10}, {A2, 6, 3}};
  for (const auto& c : cases) {
    GEN a = G(c.a);
    GEN r = minim0(a, gen_0, lt::Z(1000), 0);
    EXPECT_EQ(S(comp(r, 1)), std::to_string(c.count)) << c.a;
    EXPECT_EQ(S(comp(r, 2)), "2") << c.a;
    GEN L = comp(r, 3);
    EXPECT_EQ(lg(L) - 1, c.count / 2);
    for (long j = 1; j < lg(L); j++) EXPECT_EQ(S(qfeval(a, comp(L, j))), "2");
    EXPECT_EQ(S(qfperfection(a)), std::to_string(c.perfection)) << c.a;
    // the multiprecision search agrees
    GEN f = qfminim(a, nullptr, nullptr, 2, 4);
    EXPECT_EQ(S(comp(f, 1)), std::to_string(c.count)) << c.a;
  }
}

TEST(Minim, StorageLimitAndBounds) {
  GEN a = G(A2);
  // up to 2 vectors stored, all 3 pairs counted
  GEN r = minim0(a, lt::Z(4), lt::Z(2), 0);
  EXPECT_EQ(S(r), N("[6, 2, [1, 0; 1, 1]]"));
  // bound 7: norms 2 and 6
  r = minim0(a, lt::Z(7), lt::Z(100), 0);
  EXPECT_EQ(S(comp(r, 1)), "12");
  EXPECT_EQ(S(comp(r, 2)), "6");
  // a fractional bound is floored
  EXPECT_EQ(S(minim0(a, G("13/2"), lt::Z(100), 0)), S(r));
  EXPECT_EQ(S(minim2(a, lt::Z(4))), N("[2, [1, 1]~]"));
  EXPECT_EQ(S(minim2(a, lt::Z(1))), N("[]"));
}

TEST(Minim, Errors) {
  GEN a = G(A2);
  EXPECT_EQ(lt::error_text([] { qfminim(lt::G(A2), nullptr, nullptr, 0, 4); }),
            "maximal number of vectors must be provided");
  EXPECT_EQ(lt::error_text([] { minim2(lt::G(A2), vesk::gen_0); }), "bound = 0 in minim2");
  EXPECT_EQ(lt::error_text([] { minim(lt::G(A2), lt::Z(4), lt::Z(-1)); }),
            "negative number of vectors in minim0");
  EXPECT_EQ(lt::error_text([] { minim(lt::G("[1,0;0,0]"), lt::Z(4), lt::Z(4)); }),
            "not a definite form in minim0");
  EXPECT_VESK_ERROR(qfminim(a, gen_0, lt::Z(4), 3, 4), 9);
  EXPECT_VESK_ERROR(minim0(a, gen_0, gen_0, 5), 9);
  EXPECT_VESK_ERROR(minim(G("[1,2]"), lt::Z(4), lt::Z(4)), 20);
  EXPECT_VESK_ERROR(minim(a, G("x"), lt::Z(4)), 20);
  EXPECT_VESK_ERROR(qfrep(a, G("2^40"), 0), 23);
  EXPECT_VESK_ERROR(qfminim(a, gen_0, G("2^40"), 2, 4), 23);
  // the multiprecision search has no null to hand the command
  for (const char* f : {"[1,2;2,1]", "[1,0;0,0]", "[1.,2;2,1]"})
    EXPECT_EQ(lt::error_text([f] { qfminim(lt::G(f), nullptr, nullptr, 2, 4); }),
              "not a definite form in fincke_pohst")
        << f;
  EXPECT_EQ(S(qfrep(a, gen_0, 0)), N("[]"));
  EXPECT_EQ(S(qfperfection(G("[;]"))), "0");
}

TEST(Minim, CountsByNorm) {
  // sums of four squares: r_4(n) / 2 for n = 1..8
  EXPECT_EQ(S(qfrep(matid(4), lt::Z(8), 0)), N("[4,12,16,12,24,48,32,12]"));
  EXPECT_EQ(S(qfrep(G(A2), lt::Z(4), 1)), N("[3,0,3,3]"));
  EXPECT_EQ(typ(qfrep(G(A2), lt::Z(4), 2)), t_VECSMALL);
  EXPECT_EQ(typ(qfrep(G(A2), lt::Z(4), 3)), t_VECSMALL);
}

TEST(SmallVectors, MinimumBelowOne) {
  // a form whose first diagonal entry is below 1: the minimum must still
  // be found (the square of that entry would be too small a bound)
  GEN r = qfminim(G("[0.5,0;0,0.7]"), nullptr, nullptr, 2, 4);
  EXPECT_EQ(S(comp(r, 1)), "2");
  EXPECT_NEAR(rtodbl(comp(r, 2)), 0.5, 1e-15);
  r = qfminim(G("[0.3,0.1;0.1,0.2]"), nullptr, nullptr, 2, 4);
  EXPECT_EQ(S(comp(r, 1)), "2");
  EXPECT_NEAR(rtodbl(comp(r, 2)), 0.2, 1e-15);
}

TEST(SmallVectors, CholeskyFactorInput) {
  // r with r^T r = A2: the search runs on r directly
  GEN r = sqred1(G(A2));
  for (long i = 1; i <= 2; i++) {
    GEN sq = sqrtr(gtofp(mcoef(r, i, i), 4));
    ((GEN)r[i])[i] = (long)sq;
    for (long j = i + 1; j <= 2; j++) ((GEN)r[j])[i] = (long)gtimes(sq, mcoef(r, i, j));
  }
  GEN res = fincke_pohst(make_vec1(r), nullptr, -1, 4, nullptr);
  EXPECT_EQ(S(comp(res, 1)), "6");
  EXPECT_NEAR(rtodbl(comp(res, 2)), 2.0, 1e-15);
  GEN L = comp(res, 3);
  for (long j = 1; j < lg(L); j++) EXPECT_EQ(S(qfeval(G(A2), comp(L, j))), "2");
}

// A record that accepts the vectors whose first coordinate is odd.
GEN odd_first(void*, GEN x) {
  return Z_mod_word(comp(x, 1), 2) ? gen_1 : nullptr;
}

TEST(SmallVectors, CheckRecordFiltersTheVectors) {
  fp_check rec{odd_first, nullptr, nullptr, nullptr, 0};
  GEN q = qf_cholesky_R(matid(3), 4);
  GEN r = smallvectors(q, lt::Z(1), -1, &rec);
  // of the unit vectors only e_1 has an odd first coordinate
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(lg(comp(r, 2)), 2);
  EXPECT_EQ(S(comp(comp(r, 2), 1)), N("[1,0,0]~"));
  // a storage of two: full storage keeps the shortest accepted vectors and
  // lowers the bound to their norm
  fp_check all{nullptr, nullptr, nullptr, nullptr, 0};
  r = smallvectors(q, lt::Z(2), 2, &all);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(lg(comp(r, 2)), 3);
  for (long j = 1; j <= 2; j++) EXPECT_EQ(S(gnorml2(comp(comp(r, 2), j))), "1");
  EXPECT_EQ(lt::error_text([] {
              fp_check rec2{odd_first, nullptr, nullptr, nullptr, 0};
              fincke_pohst(lt::G("[;]"), nullptr, -1, 4, &rec2);
            }),
            "dimension 0 in fincke_pohst");
}

}  // namespace
