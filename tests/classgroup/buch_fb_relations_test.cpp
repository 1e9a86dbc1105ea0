// Relations of the class group computation: factoring over the base
// succeeds exactly when every prime factor is a base ideal and leaves the
// right exponents; the rank test modulo 27449 agrees with elimination;
// every relation that the small-norm and random searches keep holds; the
// honesty check succeeds when the base generates and reports a failure
// when it cannot.
#include <cmath>
#include <string>
#include <vector>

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

const char *const kFields[] = {
    "x^2+23", "x^2-10", "x^3-2", "x^3-x^2-2*x+1", "x^4-x^3-x^2+x+1", "x^5-x-1", "x^6+x^5+x^4+x^3+x^2+x+1",
};

double log_abs_disc(GEN nf) { return std::log(std::fabs(rtodbl(gtofp(nf_get_disc(nf), 3)))); }

struct NormFactor : testsupport::StackTest {};

// The base index of the prime ideal P above a prime <= LIMC, or 0.
long base_index(const factor_base &F, GEN P) {
  if (lgefint(pr_get_p(P)) > 3) return 0;
  ulong p = int_to_uword(pr_get_p(P));
  for (long i = 1; i <= F.KCZ; i++) {
    if (fb_prime(&F, i) != p) continue;
    GEN L = fb_LV(&F, p);
    for (long j = 1; j < lg(L); j++)
      if (gtestequal(pr_get_gen(comp(L, j)), pr_get_gen(P)) && gtestequal(pr_get_e(comp(L, j)), pr_get_e(P)))
        return fb_offset(&F, p) + j;
  }
  return 0;
}

TEST_F(NormFactor, SucceedsExactlyOnBaseIdealsWithTheirExponents) {
  for (const char *pol : kFields) {
    SCOPED_TRACE(pol);
    fb_setup S;
    ASSERT_TRUE(buchtest::fb_prepare(S, pol, 50, 100));
    const factor_base &F = S.F;
    long n = nf_get_degree(S.nf), successes = 0, failures = 0;
    for (long t = 1; t <= 40; t++) {
      ulong av = avma;
      // an element of I (I = O_K or a base ideal): a small combination of
      // the columns of its HNF
      GEN I = t % 2 ? matid(n) : pr_to_hnf(S.nf, comp(F.ideals, 1 + t % F.KC));
      GEN c = alloc_typed((ulong)n + 1, t_COL);
      // two non-zero coordinates keep the norms within the base's reach
      for (long i = 1; i <= n; i++) c[i] = (long)gen_0;
      c[1] = (long)int_from_word((t * 7) % 11 - 5);
      c[2 + t % (n - 1)] = (long)int_from_word(t % 3 + 1);
      GEN m = gtimes(I, c);
      if (col_is_rational(m)) continue;
      long ok = element_factor(&F, S.nf, I, m);
      // the factorisation of (m) / I
      GEN fa = idealfactor(S.nf, idealdiv(S.nf, m, I));
      bool in_base = true;
      for (long i = 1; i < lg(comp(fa, 1)); i++) in_base = in_base && base_index(F, mcoef(fa, i, 1));
      EXPECT_EQ(ok != 0, in_base) << text_of(m) << " / " << text_of(I);
      if (ok) {
        successes++;
        ASSERT_EQ(fb_fact_index[0], lg(comp(fa, 1)) - 1);
        for (long i = 1; i <= fb_fact_index[0]; i++) {
          if (i > 1) {
            EXPECT_LT(fb_fact_index[i - 1], fb_fact_index[i]);
          }
          bool found = false;
          for (long j = 1; j < lg(comp(fa, 1)); j++)
            if (base_index(F, mcoef(fa, j, 1)) == fb_fact_index[i]) {
              found = true;
              EXPECT_EQ(fb_fact_exp[i], int_to_word(mcoef(fa, j, 2)));
            }
          EXPECT_TRUE(found) << fb_fact_index[i];
        }
      } else {
        failures++;
      }
      avma = av;
    }
    EXPECT_GT(successes, 0);
    EXPECT_GT(failures, 0);
  }
}

TEST_F(NormFactor, UnitsAndIdealsAlone) {
  fb_setup S;
  ASSERT_TRUE(buchtest::fb_prepare(S, "x^2-10", 50, 100));
  // 3 + sqrt 10 is a unit: the empty factorisation
  EXPECT_EQ(element_factor(&S.F, S.nf, matid(2), algtobasis(S.nf, eval_filtered("x+3"))), 1);
  EXPECT_EQ(fb_fact_index[0], 0);
  // the ideal alone: the norm of a base ideal squared
  GEN P = comp(S.F.ideals, 2);
  GEN H = idealpow(S.nf, P, int_from_word(2));
  ASSERT_EQ(norm_factor(&S.F, S.nf, H, nullptr, hnf_diagprod(H)), 1);
  ASSERT_EQ(fb_fact_index[0], 1);
  EXPECT_EQ(fb_fact_index[1], 2);
  EXPECT_EQ(fb_fact_exp[1], 2);
  // a norm with a prime beyond the base fails
  EXPECT_EQ(norm_factor(&S.F, S.nf, nullptr, algtobasis(S.nf, eval_filtered("x+1")), int_from_word(9 * 101)),
            0);
}

struct RankModP : testsupport::StackTest {};

// Rank of the integer rows modulo p by plain elimination.
long rank_mod(const std::vector<std::vector<long>> &rows, long p) {
  std::vector<std::vector<long>> a = rows;
  long r = 0, n = a.empty() ? 0 : (long)a[0].size();
  for (long c = 0; c < n && r < (long)a.size(); c++) {
    long piv = -1;
    for (long i = r; i < (long)a.size(); i++)
      if (((a[(size_t)i][(size_t)c] % p) + p) % p) piv = i;
    if (piv < 0) continue;
    std::swap(a[(size_t)r], a[(size_t)piv]);
    long inv = 1, b = ((a[(size_t)r][(size_t)c] % p) + p) % p;
    for (long e = p - 2, x = b; e; e >>= 1, x = x * x % p)
      if (e & 1) inv = inv * x % p;
    for (long i = 0; i < (long)a.size(); i++) {
      if (i == r) continue;
      long f = (((a[(size_t)i][(size_t)c] % p) + p) % p) * inv % p;
      for (long j = 0; j < n; j++)
        a[(size_t)i][(size_t)j] =
            ((a[(size_t)i][(size_t)j] - f * (((a[(size_t)r][(size_t)j] % p) + p) % p)) % p + p) % p;
    }
    r++;
  }
  return r;
}

TEST_F(RankModP, AgreesWithElimination) {
  const long n = 6, p = 27449;
  GEN B = matid_Flm(n), L = alloc_typed(n + 1, t_VECSMALL);
  for (long i = 1; i <= n; i++) L[i] = 0;
  std::vector<std::vector<long>> rows;
  // a fixed sequence: independent vectors, combinations of them, vectors
  // that vanish modulo p, negative entries
  const long cases[][n] = {
      {1, 0, 2, 0, 0, 0}, {0, 3, 0, -1, 0, 0},  {2, 6, 4, -2, 0, 0},    {p, 0, 0, 0, 2 * p, 0},
      {0, 0, 1, 1, 1, 1}, {-1, 0, -2, 0, 0, 0}, {5, -7, 1, 9, 0, 2},    {0, 0, 0, 0, 0, 1},
      {1, 1, 1, 1, 1, 1}, {3, 2, 1, 0, -1, -2}, {0, p + 1, 0, 0, 0, 0}, {7, 7, 7, 7, 7, 8},
  };
  for (const auto &c : cases) {
    std::vector<long> row(c, c + n);
    long before = rank_mod(rows, p);
    rows.push_back(row);
    long after = rank_mod(rows, p);
    GEN V = alloc_typed(n + 1, t_VECSMALL);
    for (long i = 1; i <= n; i++) V[i] = c[i - 1];
    EXPECT_EQ(rank_mod_p_add(V, B, L, p), after - before) << rows.size();
  }
  EXPECT_EQ(rank_mod(rows, p), n);
}

struct Searches : testsupport::StackTest {};

TEST_F(Searches, SmallNormRelationsHold) {
  for (const char *pol : kFields) {
    SCOPED_TRACE(pol);
    fb_setup S;
    ASSERT_TRUE(buchtest::fb_prepare(S, pol, 50, 100));
    relation_cache_init(&S.cache, &S.F, S.RU);
    long before = relation_count(&S.cache);
    small_norm(&S.cache, &S.F, log_abs_disc(S.nf), S.nf, 4, S.LIMC2);
    long after = relation_count(&S.cache);
    EXPECT_GT(after, before);
    EXPECT_LE(after, relation_slot(&S.cache, S.cache.goal));
    for (long k = before + 1; k <= after; k++) {
      const relation *r = S.cache.first + k;
      ASSERT_NE(r->element, nullptr);
      EXPECT_EQ(r->random_exponents, nullptr);
      EXPECT_EQ(buchtest::relation_fault(S, r), "") << k;
    }
  }
}

TEST_F(Searches, RandomRelationsHold) {
  for (const char *pol : kFields) {
    SCOPED_TRACE(pol);
    fb_setup S;
    ASSERT_TRUE(buchtest::fb_prepare(S, pol, 50, 100));
    relation_cache_init(&S.cache, &S.F, S.RU);
    powFBgen(&S.F, nullptr, S.nf);
    // an unsuitable sub factor base is rebuilt with order 2 for its
    // principal ideals
    if (S.F.change_request == -1) powFBgen(&S.F, nullptr, S.nf);
    ASSERT_EQ(S.F.change_request, 0);
    long before = relation_count(&S.cache);
    S.cache.goal = S.cache.last + 8;
    long jid = 0;
    // a hint list first, then the cyclic walk
    GEN L = make_vecsmall2(S.F.ordering[S.F.KC], S.F.ordering[1]);
    ASSERT_EQ(random_relation_search(&S.cache, &S.F, S.nf, L, &jid), 1);
    EXPECT_TRUE(jid >= 1 && jid <= S.F.KC);
    ASSERT_EQ(relation_count(&S.cache), before + 8);
    for (long k = before + 1; k <= before + 8; k++) {
      const relation *r = S.cache.first + k;
      ASSERT_NE(r->random_exponents, nullptr);
      EXPECT_EQ(r->powers, S.F.powers);
      EXPECT_EQ(buchtest::relation_fault(S, r), "") << k;
      for (long j = before + 1; j < k; j++)
        EXPECT_NE(text_of(S.cache.first[j].exponents), text_of(r->exponents)) << j << " " << k;
    }
  }
}

TEST_F(Searches, RandomSearchGivesUpAfterRepeatedRelations) {
  // Q(i) with a tiny base: few distinct relations exist, so the search
  // ends in repeated ones whatever the goal
  for (bool with_list : {false, true}) {
    fb_setup S;
    ASSERT_TRUE(buchtest::fb_prepare(S, "x^2+1", 30, 30));
    relation_cache_init(&S.cache, &S.F, S.RU);
    // every ideal is principal: order 2 as for an unsuitable sub factor base
    S.F.change_request = -1;
    powFBgen(&S.F, nullptr, S.nf);
    S.F.change_request = 0;
    relation_cache_reserve(&S.cache, 5000);
    S.cache.goal = S.cache.first + 5000;
    long jid = 0;
    GEN L = with_list ? make_vecsmall1(1) : nullptr;
    EXPECT_EQ(random_relation_search(&S.cache, &S.F, S.nf, L, &jid), 0);
    EXPECT_LT(relation_count(&S.cache), 5000);
    for (long k = 1; k <= relation_count(&S.cache); k++)
      EXPECT_EQ(buchtest::relation_fault(S, S.cache.first + k), "") << k;
  }
}

TEST_F(Searches, NoRandomProductIsAnError) {
  // every ideal of Q(i) is principal: with orders 1 no product of reduced
  // powers differs from the ideal itself, and the draws end in an error
  fb_setup S;
  ASSERT_TRUE(buchtest::fb_prepare(S, "x^2+1", 30, 30));
  relation_cache_init(&S.cache, &S.F, S.RU);
  powFBgen(&S.F, nullptr, S.nf);
  for (long i = 1; i < lg(S.F.powers->orders); i++) ASSERT_EQ(S.F.powers->orders[i], 1);
  long jid = 0, before = relation_count(&S.cache);
  EXPECT_VESK_ERROR(random_relation_search(&S.cache, &S.F, S.nf, nullptr, &jid), e_MISC);
  EXPECT_EQ(relation_count(&S.cache), before);
}

TEST_F(Searches, HonestyCheck) {
  for (const char *pol : kFields) {
    SCOPED_TRACE(pol);
    fb_setup S;
    ASSERT_TRUE(buchtest::fb_prepare(S, pol, 50, 150));
    ASSERT_GT(S.F.KCZ2, S.F.KCZ);
    powFBgen(&S.F, nullptr, S.nf);
    long KCZ = S.F.KCZ;
    EXPECT_EQ(be_honest(&S.F, S.nf), 1);
    EXPECT_EQ(S.F.KCZ, KCZ);
  }
  // with no base prime to divide by and no powers to multiply by, the
  // ideal above 2 in Q(sqrt -5), which is not principal, cannot be split:
  // a reported failure
  fb_setup S;
  ASSERT_TRUE(buchtest::fb_prepare(S, "x^2+5", 50, 150));
  powFBgen(&S.F, nullptr, S.nf);
  GEN orders = S.F.powers->orders;
  for (long i = 1; i < lg(orders); i++) orders[i] = 1;
  S.F.KCZ = 0;
  EXPECT_EQ(be_honest(&S.F, S.nf), 0);
  EXPECT_EQ(S.F.KCZ, 0);
}

}  // namespace

namespace {

long traced_chars = 0;
void count_putc(char) { traced_chars++; }
void count_puts(const char *s) {
  while (*s++) traced_chars++;
}
void count_flush() {}
out_sink sink_count = {count_putc, count_puts, count_flush, nullptr};

struct Traces : testsupport::StackTest {};

// Every trace level runs through the whole road without disturbing it:
// the relations found still hold.
TEST_F(Traces, EveryLevelKeepsTheRelations) {
  out_sink *saved_err = err_sink;
  long saved_level = debug_level;
  scope_exit restore([&] {
    err_sink = saved_err;
    debug_level = saved_level;
  });
  err_sink = &sink_count;
  traced_chars = 0;
  debug_level = 7;
  fb_setup S;
  ASSERT_TRUE(buchtest::fb_prepare(S, "x^3-2", 50, 100));
  relation_cache_init(&S.cache, &S.F, S.RU);
  small_norm(&S.cache, &S.F, log_abs_disc(S.nf), S.nf, 2, S.LIMC2);
  powFBgen(&S.F, &S.cache, S.nf);
  if (S.F.change_request == -1) powFBgen(&S.F, &S.cache, S.nf);
  S.cache.goal = S.cache.last + 3;
  long jid = 0;
  EXPECT_EQ(random_relation_search(&S.cache, &S.F, S.nf, nullptr, &jid), 1);
  EXPECT_EQ(be_honest(&S.F, S.nf), 1);
  debug_level = saved_level;
  EXPECT_GT(traced_chars, 0);
  for (long k = 1; k <= relation_count(&S.cache); k++)
    EXPECT_EQ(buchtest::relation_fault(S, S.cache.first + k), "") << k;
}

}  // namespace

namespace {

struct RelationLattice : testsupport::StackTest {};

// The relations found by all the searches span the whole lattice of
// relations among the base ideals: the determinant of their Hermite form
// is the class number, whatever the random state (imaginary quadratic ones
// counted by reduced forms; 1 for Q(cbrt 2), the cubic field of conductor 7 and
// Q(zeta_7), whose Minkowski bounds leave only principal ideals).
TEST_F(RelationLattice, DeterminantIsTheClassNumber) {
  const struct {
    const char *pol;
    long h;
  } cases[] = {
      {"x^2+23", 3},     {"x^2+x+12", 5}, {"x^2+21", 4},        {"x^2+105", 8},
      {"x^2+x+825", 27}, {"x^3-2", 1},    {"x^3-x^2-2*x+1", 1}, {"x^6+x^5+x^4+x^3+x^2+x+1", 1},
  };
  long saved = getrand();
  scope_exit restore([saved] { setrand(saved); });
  for (long seed : {1L, 12345L, 987654321L}) {
    for (const auto &c : cases) {
      SCOPED_TRACE(std::string(c.pol) + " seed " + std::to_string(seed));
      setrand(seed);
      fb_setup S;
      ASSERT_TRUE(buchtest::fb_prepare(S, c.pol, 60, 120));
      const long KC = S.F.KC;
      relation_cache_init(&S.cache, &S.F, S.RU);
      small_norm(&S.cache, &S.F, log_abs_disc(S.nf), S.nf, 4, S.LIMC2);
      powFBgen(&S.F, &S.cache, S.nf);
      if (S.F.change_request == -1) powFBgen(&S.F, &S.cache, S.nf);
      relation_cache_reserve(&S.cache, 3 * KC);
      S.cache.goal = S.cache.last + 2 * KC;
      long jid = 0;
      ASSERT_EQ(random_relation_search(&S.cache, &S.F, S.nf, nullptr, &jid), 1);
      long nrel = relation_count(&S.cache);
      GEN M = alloc_typed((ulong)nrel + 1, t_MAT);
      for (long k = 1; k <= nrel; k++) {
        const relation *r = S.cache.first + k;
        EXPECT_EQ(buchtest::relation_fault(S, r), "") << k;
        GEN col = alloc_typed((ulong)KC + 1, t_COL);
        for (long i = 1; i <= KC; i++) col[i] = (long)int_from_word(r->exponents[i]);
        M[k] = (long)col;
      }
      GEN H = hnf0(M, 1);
      ASSERT_EQ(lg(H) - 1, KC);
      EXPECT_EQ(text_of(hnf_diagprod(H)), std::to_string(c.h));
      EXPECT_EQ(be_honest(&S.F, S.nf), 1);
    }
  }
}

}  // namespace
