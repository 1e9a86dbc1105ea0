// The factor base of the class group computation: it holds exactly the
// prime ideals of norm up to the bound above the non-inert primes, with
// consistent offsets and marks, and its Euler factor agrees with the
// product computed directly; the sub factor base and its changes; the
// reduced powers are in the classes they claim and the relations they
// give hold.
#include <cmath>
#include <string>

#include "arith/arith.h"
#include "classgroup/buch.h"
#include "generic/generic.h"
#include "ideals/ideals.h"
#include "interpreter/interpreter.h"
#include "kernel/int.h"
#include "kernel/real.h"
#include "linalg/linalg.h"
#include "numberfield/numberfield.h"
#include "runtime/runtime.h"
#include "tests/classgroup/buch_fb_support.h"
#include "tests/support/support.h"

using namespace vesk;
using buchtest::fb_setup;
using testsupport::text_of;

namespace {

struct FactorBase : testsupport::StackTest {};

GEN wq(const char* s) { return eval_filtered(s); }

bool small_prime(ulong p) {
  if (p < 2) return false;
  for (ulong d = 2; d * d <= p; d++)
    if (p % d == 0) return false;
  return true;
}

const char* const kFields[] = {
    "x^2+23",                   // h = 3
    "x^2-10",                   // real quadratic, h = 2
    "x^3-2",                    // one real and one complex place
    "x^3-x^2-2*x+1",            // cyclic cubic, totally real
    "x^4-x^3-x^2+x+1",          // totally complex quartic
    "x^5-x-1",                  // quintic, S5
    "x^6+x^5+x^4+x^3+x^2+x+1",  // cyclotomic of conductor 7
};

TEST_F(FactorBase, HoldsThePrimeIdealsUpToTheBound) {
  for (const char* pol : kFields) {
    SCOPED_TRACE(pol);
    fb_setup S;
    S.nf = nfinit0(wq(pol), 0, 5);
    const long LIMC = 20, LIMC2 = 67;
    GEN Res = fb_build(&S.F, S.nf, LIMC2, LIMC);
    ASSERT_NE(Res, nullptr);
    const factor_base& F = S.F;
    long i = 0, ip = 0, KCZ = 0, KC = 0;
    double euler = 1;
    for (ulong p = 2; p <= (ulong)LIMC2; p++) {
      if (!small_prime(p)) continue;
      if (p > (ulong)LIMC && !KCZ) {
        KCZ = i;
        KC = ip;
      }
      GEN dec = idealprimedec(S.nf, int_from_word((long)p));
      long nd = lg(dec) - 1, k = 0;
      double f = 1 - 1.0 / (double)p;
      for (long j = 1; j <= nd; j++) {
        double N = std::pow((double)p, (double)int_to_word(pr_get_f(comp(dec, j))));
        if (N > LIMC2) break;
        f /= 1 - 1 / N;
        k++;
      }
      euler *= f;
      bool inert = nd == 1 && int_to_word(pr_get_e(comp(dec, 1))) == 1;
      if (inert || !k) continue;
      ASSERT_LT(i, F.KCZ2);
      ASSERT_EQ(fb_prime(&F, ++i), p);
      EXPECT_EQ(fb_offset(&F, p), ip);
      GEN L = fb_LV(&F, p);
      ASSERT_EQ(lg(L) - 1, k);
      EXPECT_EQ(fb_LV_complete(&F, p), k == nd);
      for (long j = 1; j <= k; j++) {
        GEN P = comp(L, j), Q = comp(dec, j);
        for (long c = 1; c <= 4; c++) EXPECT_TRUE(gtestequal(comp(P, c), comp(Q, c)));
        EXPECT_TRUE(gtestequal(pr_get_b(P), eltmul_matrix(S.nf, pr_get_b(Q))));
      }
      ip += k;
    }
    EXPECT_EQ(F.KCZ2, i);
    EXPECT_EQ(F.KCZ, KCZ);
    EXPECT_EQ(F.KC, KC);
    EXPECT_EQ(typ(Res), t_REAL);
    EXPECT_NEAR(rtodbl(Res), euler, 1e-12 * euler);
  }
}

TEST_F(FactorBase, InertPrimesStayOutAndEmptyBasesGiveNull) {
  fb_setup S;
  // in Q(sqrt -3), 2 is inert and 3 ramified
  S.nf = nfinit0(wq("x^2+x+1"), 0, 5);
  EXPECT_EQ(fb_build(&S.F, S.nf, 2, 2), nullptr);
  GEN Res = fb_build(&S.F, S.nf, 30, 10);
  ASSERT_NE(Res, nullptr);
  // base primes: 3, 7, 13, 19 and 31 is beyond; 2, 5, 11, 17, 23, 29 inert
  EXPECT_EQ(text_of(S.F.primes), "Vecsmall([3, 7, 13, 19])");
  EXPECT_EQ(S.F.KCZ, 2);
  EXPECT_EQ(S.F.KC, 3);
  // the Euler factor: 2 and 5 inert with norms 4 and 25 taken, 3 ramified
  double e = (1 - 1 / 2.) / (1 - 1 / 4.) * (1 - 1 / 3.) / (1 - 1 / 3.) * (1 - 1 / 5.) / (1 - 1 / 25.);
  e *= (1 - 1 / 7.) / ((1 - 1 / 7.) * (1 - 1 / 7.)) * (1 - 1 / 11.) * (1 - 1 / 13.) /
       ((1 - 1 / 13.) * (1 - 1 / 13.));
  e *= (1 - 1 / 17.) * (1 - 1 / 19.) / ((1 - 1 / 19.) * (1 - 1 / 19.)) * (1 - 1 / 23.) * (1 - 1 / 29.);
  EXPECT_NEAR(rtodbl(Res), e, 1e-13);
  EXPECT_VESK_ERROR(fb_build(&S.F, S.nf, (long)maxprime + 1000, 10), e_PRIMELIMIT);
}

}  // namespace

namespace {

struct SubFactorBase : testsupport::StackTest {};

// ordering is a permutation of 1..KC whose head is subFB, and every subFB
// ideal is suitable.
void expect_sub_factor_base_consistent(const fb_setup& S) {
  const factor_base& F = S.F;
  ASSERT_EQ(lg(F.ordering) - 1, F.KC);
  std::string seen(F.KC + 1, 0);
  for (long i = 1; i <= F.KC; i++) {
    long t = F.ordering[i];
    ASSERT_TRUE(t >= 1 && t <= F.KC);
    EXPECT_FALSE(seen[t]) << t;
    seen[t] = 1;
  }
  for (long i = 1; i <= fb_subFB_size(&F); i++) {
    long t = F.subFB[i];
    EXPECT_TRUE(fb_suitable(&F, S.nf, t)) << t;
    GEN P = comp(F.ideals, t);
    EXPECT_TRUE(Z_mod_word(nf_get_disc(S.nf), int_to_uword(pr_get_p(P)))) << t;
  }
}

TEST_F(SubFactorBase, FirstChoiceTakesSmallSuitableNorms) {
  for (const char* pol : kFields) {
    SCOPED_TRACE(pol);
    fb_setup S;
    ASSERT_TRUE(buchtest::fb_prepare(S, pol, 50, 100));
    const factor_base& F = S.F;
    expect_sub_factor_base_consistent(S);
    long n = fb_subFB_size(&F);
    EXPECT_GE(n, 3);
    EXPECT_EQ(F.powers_stale, 1);
    // ideals are the base ideals above primes[1..KCZ], b an element again
    ASSERT_EQ(lg(F.ideals) - 1, F.KC);
    for (long t = 1; t <= F.KC; t++) EXPECT_EQ(typ(pr_get_b(comp(F.ideals, t))), t_COL);
    // the product of the norms passes the bound only at the last one
    double prod = 1;
    for (long i = 1; i <= n; i++) prod *= rtodbl(gtofp(pr_norm(comp(F.ideals, F.subFB[i])), 3));
    EXPECT_GT(prod, 30.5);
    double last = rtodbl(gtofp(pr_norm(comp(F.ideals, F.subFB[n])), 3));
    if (n > 3) {
      EXPECT_LE(prod / last, 30.5);
    }
    // increasing norms along the head of ordering
    for (long i = 2; i <= n; i++)
      EXPECT_LE(Z_cmp(pr_norm(comp(F.ideals, F.subFB[i - 1])), pr_norm(comp(F.ideals, F.subFB[i]))), 0);
  }
}

TEST_F(SubFactorBase, ChangeRequests) {
  fb_setup S;
  ASSERT_TRUE(buchtest::fb_prepare(S, "x^3-x^2-2*x+1", 50, 100));
  factor_base& F = S.F;
  long n = fb_subFB_size(&F);
  // enlarge: one ideal more, the old ones kept at the head
  GEN old = gdup(F.subFB);
  F.change_request = 2;
  ASSERT_EQ(change_sub_factor_base(&F, S.nf, nullptr), 1);
  EXPECT_EQ(fb_subFB_size(&F), n + 1);
  for (long i = 1; i <= n; i++) EXPECT_EQ(F.subFB[i], old[i]);
  EXPECT_EQ(F.change_request, 0);
  EXPECT_EQ(F.powers_stale, 1);
  expect_sub_factor_base_consistent(S);
  // the preferred ideals come first
  GEN L = make_vecsmall1(F.ordering[F.KC]);
  bool suitable = fb_suitable(&F, S.nf, L[1]);
  F.change_request = 1;
  ASSERT_EQ(change_sub_factor_base(&F, S.nf, L), 1);
  EXPECT_EQ(fb_subFB_size(&F), n + 1);
  if (suitable) {
    EXPECT_EQ(F.subFB[1], L[1]);
  }
  // unsuitable and unchanged: -1 stays
  GEN same = gdup(F.subFB);
  F.change_request = -1;
  ASSERT_EQ(change_sub_factor_base(&F, S.nf, same), 1);
  EXPECT_EQ(text_of(F.subFB), text_of(same));
  EXPECT_EQ(F.change_request, -1);
  // too few suitable ideals: failure
  F.change_request = 2;
  long suitable_count = 0;
  for (long t = 1; t <= F.KC; t++) suitable_count += fb_suitable(&F, S.nf, t);
  for (long k = fb_subFB_size(&F); k < suitable_count; k++) {
    F.change_request = 2;
    ASSERT_EQ(change_sub_factor_base(&F, S.nf, nullptr), 1);
  }
  F.change_request = 2;
  EXPECT_EQ(change_sub_factor_base(&F, S.nf, nullptr), 0);
}

TEST_F(SubFactorBase, SuitabilityLeavesOutTheLastIdealOfACompletePrime) {
  fb_setup S;
  // 2 = P^2 ramified (discriminant -4); 5 = P P', 13 = Q Q' split
  ASSERT_TRUE(buchtest::fb_prepare(S, "x^2+1", 50, 100));
  const factor_base& F = S.F;
  for (long i = 1; i <= F.KCZ; i++) {
    ulong p = fb_prime(&F, i);
    GEN L = fb_LV(&F, p);
    for (long j = 1; j < lg(L); j++) {
      long t = fb_offset(&F, p) + j;
      bool expected = p != 2 && j < lg(L) - 1;
      EXPECT_EQ(fb_suitable(&F, S.nf, t), expected) << p << " " << j;
    }
  }
}

struct PowerTable : testsupport::StackTest {};

GEN twoelt_hnf(GEN nf, GEN x) { return idealhnf0(nf, comp(x, 1), comp(x, 2)); }

TEST_F(PowerTable, EntriesAreInTheClassesTheyClaim) {
  for (const char* pol : kFields) {
    SCOPED_TRACE(pol);
    fb_setup S;
    ASSERT_TRUE(buchtest::fb_prepare(S, pol, 50, 100));
    factor_base& F = S.F;
    relation_cache_init(&S.cache, &F, S.RU);
    long before = relation_count(&S.cache);
    powFBgen(&F, &S.cache, S.nf);
    ASSERT_NE(F.powers, nullptr);
    EXPECT_EQ(F.powers_stale, 0);
    const power_table* T = F.powers;
    long n = fb_subFB_size(&F), c = 1;
    for (long i = 1; i <= n; i++) {
      GEN P = comp(F.ideals, F.subFB[i]);
      GEN id = comp(T->ideals, i), el = comp(T->elements, i);
      long ord = T->orders[i];
      ASSERT_TRUE(ord >= 1 && ord <= 17);
      ASSERT_EQ(lg(id), ord);
      ASSERT_EQ(lg(el), ord);
      if (ord > 1) {
        EXPECT_TRUE(gtestequal(twoelt_hnf(S.nf, comp(id, 1)), idealhermite(S.nf, P)));
        EXPECT_TRUE(gtestone(comp(el, 1)));
      }
      for (long j = 2; j < ord; j++) {
        GEN lhs = idealmul(S.nf, P, twoelt_hnf(S.nf, comp(id, j - 1)));
        GEN rhs = idealmul(S.nf, comp(el, j), twoelt_hnf(S.nf, comp(id, j)));
        EXPECT_TRUE(gtestequal(lhs, rhs)) << "i=" << i << " j=" << j;
      }
      if (c < 64) c *= ord;
    }
    EXPECT_EQ(F.change_request, c <= 5 ? -1 : 0);
    // the relations P^ord = (m) found on the way
    for (long k = before + 1; k <= relation_count(&S.cache); k++) {
      const relation* r = S.cache.first + k;
      EXPECT_EQ(buchtest::relation_fault(S, r), "") << k;
      EXPECT_EQ(r->powers, T);
      EXPECT_EQ(r->random_exponents, nullptr);
    }
  }
}

TEST_F(PowerTable, APrincipalSquareGivesOrderTwo) {
  fb_setup S;
  // Q(sqrt -5): h = 2, the primes above 3 and 7 are not principal, their
  // squares are
  ASSERT_TRUE(buchtest::fb_prepare(S, "x^2+5", 50, 100));
  factor_base& F = S.F;
  relation_cache_init(&S.cache, &F, S.RU);
  long before = relation_count(&S.cache);
  powFBgen(&F, &S.cache, S.nf);
  long n = fb_subFB_size(&F);
  for (long i = 1; i <= n; i++) EXPECT_EQ(F.powers->orders[i], 2) << i;
  ASSERT_EQ(relation_count(&S.cache), before + n);
  for (long k = 1; k <= n; k++) {
    const relation* r = S.cache.first + before + k;
    EXPECT_EQ(r->exponents[F.subFB[k]], 2);
    EXPECT_EQ(buchtest::relation_fault(S, r), "");
  }
  // c = 2^n > 5 for n >= 3
  EXPECT_EQ(F.change_request, 0);
}

struct RelationCache : testsupport::StackTest {};

TEST_F(RelationCache, TrivialRelationsAndGrowth) {
  for (const char* pol : kFields) {
    SCOPED_TRACE(pol);
    fb_setup S;
    ASSERT_TRUE(buchtest::fb_prepare(S, pol, 50, 100));
    const factor_base& F = S.F;
    relation_cache_init(&S.cache, &F, S.RU);
    long n = F.KC + S.RU + 4;
    EXPECT_EQ(S.cache.capacity, 10 * n + 50);
    EXPECT_EQ(relation_slot(&S.cache, S.cache.goal), n);
    EXPECT_EQ(S.cache.handled, S.cache.first);
    long complete = 0;
    for (long i = 1; i <= F.KCZ; i++) complete += fb_LV_complete(&F, fb_prime(&F, i));
    ASSERT_EQ(relation_count(&S.cache), complete);
    for (long k = 1; k <= complete; k++) {
      const relation* r = S.cache.first + k;
      EXPECT_EQ(r->element, nullptr);
      EXPECT_EQ(buchtest::relation_fault(S, r), "") << k;
    }
    // growth keeps the relations and moves the pointers with the array
    relation_cache_reserve(&S.cache, S.cache.capacity);
    EXPECT_GE(S.cache.capacity, 2 * (10 * n + 50));
    EXPECT_EQ(relation_slot(&S.cache, S.cache.goal), n);
    EXPECT_EQ(relation_count(&S.cache), complete);
    for (long k = 1; k <= complete; k++) EXPECT_EQ(buchtest::relation_fault(S, S.cache.first + k), "");
    GEN M = relation_cache_exponents(&S.cache, 1, complete);
    EXPECT_EQ(lg(M) - 1, complete);
  }
}

}  // namespace
