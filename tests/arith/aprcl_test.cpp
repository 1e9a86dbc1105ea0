// The Jacobi-sum proof: verdicts against sympy's (aprcl_cases.inc and
// primality_cases.inc) and against the exact test of a word, the reasons
// it gives on composites checked by their own arithmetic, e(t), the choice
// of t seen through its trace, and collection on a small stack.
#include <gtest/gtest.h>

#include <string>

#include "arith/arith.h"
#include "arith/arith_local.h"
#include "arith/modular.h"
#include "arith/primality.h"
#include "kernel/kernel.h"
#include "runtime/runtime.h"
#include "tests/arith/primality_helpers.h"

using namespace vesk;
using namespace primtest;
using testsupport::text_of;

namespace {

#include "tests/arith/aprcl_cases.inc"

struct Aprcl : testsupport::StackTest {};

// What the library writes to the error sink while f runs, at the given
// debug level.
std::string& trace_text() {
  static std::string s;
  return s;
}
out_sink trace_sink = {[](char c) { trace_text() += c; },
                       [](const char* s) { trace_text() += s; }, [] {}, [] {}};
template <class F>
std::string trace_of(long level, F f) {
  out_sink* saved = err_sink;
  long saved_level = debug_level;
  err_sink = &trace_sink;
  debug_level = level;
  scope_exit back([&] {
    err_sink = saved;
    debug_level = saved_level;
  });
  trace_text().clear();
  f();
  return trace_text();
}

// The reason r that aprcl gives for the composite N holds: each kind is
// checked by arithmetic of its own.
void check_reason(GEN N, GEN r) {
  ASSERT_EQ(typ(r), t_VEC) << text_of(N) << " proved prime";
  if (lg(r) == 2) {
    long k = int_to_word(comp(r, 1));
    ASSERT_TRUE(k == 0 || k == 1) << text_of(r);
    if (k == 0) {
      EXPECT_TRUE(Z_cmp_sword(12, N) >= 0 || Z_sqrtcheck(N, nullptr)) << text_of(N);
    }
    return;
  }
  ASSERT_EQ(lg(r), 3) << text_of(r);
  GEN a = comp(r, 1);
  long p = int_to_word(comp(r, 2));
  if (p == 0) {  // a proper divisor
    EXPECT_TRUE(Z_cmp_sword(1, a) < 0 && Z_cmp(a, N) < 0 && Z_divides(N, a, nullptr)) << text_of(r);
    return;
  }
  ASSERT_TRUE(word_isprime((ulong)p)) << text_of(r);
  if (Z_equal_sword(-1, a)) return;  // a prime q = 1 mod p divides N
  ulong q = int_to_uword(Z_abs_copy(a));
  EXPECT_TRUE(word_isprime(q)) << text_of(r);
  EXPECT_EQ((q - 1) % (ulong)p, 0UL) << text_of(r);
}

TEST_F(Aprcl, VerdictsAgreeWithSympy) {
  for (const psp_case& c : psp_cases) {
    GEN n = int_from_dec(c.n);
    GEN r = aprcl(n);
    if (c.prime) EXPECT_EQ(r, gen_1) << c.n << " " << text_of(r);
    else check_reason(n, r);
    EXPECT_EQ(aprcl_proves_prime(n), c.prime) << c.n;
  }
}

// Primes in every class modulo the small prime powers: the split-mode
// rings (N = 1), the quadratic and octic sums of N = 3, 5, 7 mod 8.
TEST_F(Aprcl, PrimesOfEveryClassAreProved) {
  for (const char* s : aprcl_primes) EXPECT_EQ(aprcl(int_from_dec(s)), gen_1) << s;
}

TEST_F(Aprcl, CompositesWithoutSmallFactorsAreRefuted) {
  for (const char* s : aprcl_composites) {
    GEN n = int_from_dec(s);
    check_reason(n, aprcl(n));
    EXPECT_EQ(aprcl_proves_prime(n), 0) << s;
  }
}

// The small branch, squares, signs and the shared factor of 91 with e(6).
TEST_F(Aprcl, SmallAndSpecialNumbers) {
  const struct { const char* n; const char* r; } cases[] = {
      {"11", "1"},       {"2", "1"},         {"12", "[0]"},      {"1", "[0]"},
      {"0", "[0]"},      {"9", "[0]"},       {"49", "[0]"},      {"91", "[1]"},
      {"-7", "[0]"},     {"-13", "[0]"},     {"-1", "[0]"},      {"13", "1"},
      // no negative number is prime, however large
      {"-170141183460469231731687303715884105727", "[0]"},
      // the square of the prime 10^39 + 3
      {"1000000000000000000000000000000000000006000000000000000000000000000000000000009", "[0]"},
  };
  for (const auto& c : cases) EXPECT_EQ(text_of(aprcl(int_from_dec(c.n))), c.r) << c.n;
  EXPECT_VESK_ERROR(aprcl(ghalf), 33);
  EXPECT_EQ(aprcl_proves_prime(int_from_dec("-11")), 0);
}

// Every number of a few ranges, against the exact test of a word: all of
// the prime table (where a further prime q of the last search could be N
// itself), the change to the next rows of t, and one-word numbers; the
// reasons of the composites are checked too.
TEST_F(Aprcl, EveryNumberOfSmallRanges) {
  const struct { long lo, hi; } ranges[] = {
      {-20, 101000}, {245000, 246000}, {999000, 1001000}, {2147480000, 2147483646}};
  for (const auto& r : ranges)
    for (long n = r.lo; n <= r.hi; n++) {
      ulong av = avma;
      GEN N = int_from_word(n), res = aprcl(N);
      if (n > 1 && word_isprime((ulong)n)) ASSERT_EQ(res, gen_1) << n << " " << text_of(res);
      else check_reason(N, res);
      avma = av;
    }
}

// e(t) by hand: e(6) = 2 2^2 3^2 7 (q = 2, 3, 7), e(12) = 2 2^3 3^2 5 7 13,
// e(24) = 2 2^4 3^2 5 7 13 (4 + 1, 8 + 1, 24 + 1 are not prime).
TEST_F(Aprcl, EOfT) {
  const struct { ulong t; const char* e; const char* q; } cases[] = {
      {6, "504", "Vecsmall([3, 7])"},
      {12, "65520", "Vecsmall([3, 5, 7, 13])"},
      {24, "131040", "Vecsmall([3, 5, 7, 13])"},
  };
  for (const auto& c : cases) {
    GEN Q = nullptr;
    GEN e = aprcl_et(c.t, &Q);
    EXPECT_EQ(text_of(e), c.e);
    EXPECT_EQ(text_of(Q), c.q) << c.t;
  }
}

// n = ceiling(100 log10 N) picks t: 539 gives 6, 540 gives 12 (N just
// below and above 10^5.39).
TEST_F(Aprcl, ChoiceOfTFollowsTheDigitCount) {
  const struct { const char* n; const char* t; } cases[] = {
      {"245470", "Choosing t = 6\n"},  // 100 log10 N = 538.99984...
      {"245471", "Choosing t = 12\n"},  // 539.000019...
  };
  for (const auto& c : cases) {
    std::string out = trace_of(1, [&] { aprcl(int_from_dec(c.n)); });
    EXPECT_EQ(out.substr(0, out.find('\n') + 1), c.t) << c.n;
  }
}

// At debug 3 the proof reports its steps and the count of powerings.
TEST_F(Aprcl, TraceOfAProof) {
  GEN p = int_from_dec(aprcl_primes[0]);
  std::string out = trace_of(3, [&] { EXPECT_EQ(aprcl(p), gen_1); });
  for (const char* s : {"Choosing t = ", "Jacobi sums and tables computed\n", "Step4: q-values (# = ",
                        "Step5: testing conditions lp\n", "Step6: testing potential divisors\n",
                        "Individual Fermat powerings:\n", "Number of Fermat powerings = ",
                        "Maximal number of nondeterministic steps = "})
    EXPECT_NE(out.find(s), std::string::npos) << s;
  EXPECT_EQ(trace_of(0, [&] { aprcl(p); }), "");
}

// The powering and the steps collect their garbage: a proof of 120 digits
// fits a stack far smaller than what it allocates in all.
TEST_F(Aprcl, ProofFitsASmallStack) {
  with_small_stack(60000, [] {
    GEN N = int_from_dec(aprcl_primes[1]);
    ulong av = avma;
    EXPECT_EQ(aprcl(N), gen_1);
    EXPECT_EQ(avma, av);
  });
}

}  // namespace
