// The prime table: the sieve against reference tables, the walkers and the
// commands that read the table.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "arith/arith.h"
#include "runtime/runtime.h"
#include "tests/support/support.h"

using namespace vesk;

namespace {

// Hashes the bytes in order with 32-bit arithmetic that wraps modulo 2^32. The type must stay
// uint32_t for the result to match the stored hashes. One word per table stands in for reference
// data of up to 21 million bytes.
uint32_t fnv1a(const unsigned char* b, ulong n) {
  uint32_t h = 2166136261u;
  for (ulong i = 0; i < n; i++) h = (h ^ b[i]) * 16777619u;
  return h;
}

// Tables of the primes up to 2*floor(n/2)+1 from a numpy sieve, encoded with
// the 0xff rule in Python: length with the final 0, last prime, FNV-1a hash
// of every byte.  They cover the plain sieve, its limit 2^17, the segmented
// sieve with one-element last blocks (258551 ...), the limits whose size
// estimate has no slack (155863 to 155901) and the widened blocks (4e8).
struct table_case {
  // len counts the final 0: for n = 10 the primes are 2, 3, 5, 7 and 11, so len is 6. An even n
  // reaches one further, as n = 4 gives 2*2 + 1 = 5 and so last = 5.
  ulong n, len, last;
  uint32_t hash;
};
const table_case table_cases[] = {
    {0UL, 3UL, 3UL, 0xa27be3e4UL},
    {1UL, 3UL, 3UL, 0xa27be3e4UL},
    {2UL, 3UL, 3UL, 0xa27be3e4UL},
    {3UL, 3UL, 3UL, 0xa27be3e4UL},
    {4UL, 4UL, 5UL, 0xf90cb4beUL},
    {5UL, 4UL, 5UL, 0xf90cb4beUL},
    {6UL, 5UL, 7UL, 0x80fb9248UL},
    {7UL, 5UL, 7UL, 0x80fb9248UL},
    {8UL, 5UL, 7UL, 0x80fb9248UL},
    {9UL, 5UL, 7UL, 0x80fb9248UL},
    {10UL, 6UL, 11UL, 0xec1130fcUL},
    {11UL, 6UL, 11UL, 0xec1130fcUL},
    {100UL, 27UL, 101UL, 0xbeef7e4eUL},
    {1000UL, 169UL, 997UL, 0xfe2d4d2eUL},
    {65814UL, 6574UL, 65809UL, 0x3330485eUL},
    {100512UL, 9635UL, 100511UL, 0x4866f014UL},
    {131071UL, 12252UL, 131071UL, 0x82c8104cUL},
    {131072UL, 12252UL, 131071UL, 0x82c8104cUL},
    {131073UL, 12252UL, 131071UL, 0x82c8104cUL},
    {131074UL, 12252UL, 131071UL, 0x82c8104cUL},
    {131075UL, 12252UL, 131071UL, 0x82c8104cUL},
    {155863UL, 14354UL, 155863UL, 0xf1176550UL},
    {155865UL, 14354UL, 155863UL, 0xf1176550UL},
    {155867UL, 14354UL, 155863UL, 0xf1176550UL},
    {155869UL, 14354UL, 155863UL, 0xf1176550UL},
    {155871UL, 14354UL, 155863UL, 0xf1176550UL},
    {155873UL, 14354UL, 155863UL, 0xf1176550UL},
    {155875UL, 14354UL, 155863UL, 0xf1176550UL},
    {155877UL, 14354UL, 155863UL, 0xf1176550UL},
    {155879UL, 14354UL, 155863UL, 0xf1176550UL},
    {155881UL, 14354UL, 155863UL, 0xf1176550UL},
    {155883UL, 14354UL, 155863UL, 0xf1176550UL},
    {155885UL, 14354UL, 155863UL, 0xf1176550UL},
    {155887UL, 14355UL, 155887UL, 0xa7c0a9a8UL},
    {155889UL, 14355UL, 155887UL, 0xa7c0a9a8UL},
    {155891UL, 14356UL, 155891UL, 0x5454fd1cUL},
    {155893UL, 14357UL, 155893UL, 0x29cf67e6UL},
    {155895UL, 14357UL, 155893UL, 0x29cf67e6UL},
    {155897UL, 14357UL, 155893UL, 0x29cf67e6UL},
    {155899UL, 14357UL, 155893UL, 0x29cf67e6UL},
    {155901UL, 14357UL, 155893UL, 0x29cf67e6UL},
    {155902UL, 14357UL, 155893UL, 0x29cf67e6UL},
    {258551UL, 22723UL, 258551UL, 0x43b8e0a8UL},
    {258553UL, 22723UL, 258551UL, 0x43b8e0a8UL},
    {258555UL, 22723UL, 258551UL, 0x43b8e0a8UL},
    {387689UL, 32889UL, 387683UL, 0x35a8c604UL},
    {1000512UL, 78539UL, 1000507UL, 0x53122f20UL},
    {100000512UL, 5761483UL, 100000493UL, 0x80b5487eUL},
    {400000512UL, 21336350UL, 400000511UL, 0x57693a40UL},
};

// Primes by trial division, to check the walkers independently of the sieve.
std::vector<ulong> trial_primes(ulong limit) {
  // v grows in ascending order and is also the list of trial divisors, so the search for a divisor
  // of n may end at the first prime whose square exceeds n. For n = 2 the list is still empty and
  // 2 is taken as prime.
  std::vector<ulong> v;
  for (ulong n = 2; n <= limit; n++) {
    bool p = true;
    for (ulong q : v) {
      if (q * q > n) break;
      if (n % q == 0) {
        p = false;
        break;
      }
    }
    if (p) v.push_back(n);
  }
  return v;
}

// Replaces the table for the scope, and puts the default one back.
struct table_scope {
  // Both values are saved before the constructor body runs, because primetab_init changes maxprime
  // itself but only returns the new table. The two must be put back together: the walkers read
  // prime_diffs, and the limit checks go by maxprime.
  unsigned char* saved;
  ulong saved_max;
  explicit table_scope(ulong limit) : saved(prime_diffs), saved_max(maxprime) {
    prime_diffs = primetab_init(limit);
  }
  ~table_scope() {
    vesk_free(prime_diffs);
    prime_diffs = saved;
    maxprime = saved_max;
  }
};

// Builds the positive real (mant / 2^31) * 2^e. The top bit of mant must be set, and words counts
// the two header words too. For example, mant 0xA0000000 with e = 1 is 1.25 * 2 = 2.5.
GEN real_of(ulong mant, long e, long words) {
  GEN x = alloc_real_inline((ulong)words);
  x[1] = (long)(sign_field(1) | expo_field(e));
  x[2] = (long)mant;
  for (long i = 3; i < words; i++) x[i] = 0;
  return x;
}

// Stores the two pointers as they are, with no copy and no reduction to lowest terms, so a
// fraction whose value is an integer can be built as well.
GEN frac(GEN a, GEN b) {
  GEN f = alloc_typed(3, t_FRAC);
  f[1] = (long)a;
  f[2] = (long)b;
  return f;
}

// The value is hi * 2^32 + lo, high limb first. The length 4 is two header words and two limbs, so
// hi should not be 0.
GEN two_limbs(ulong hi, ulong lo) {
  GEN x = alloc_int(4);
  x[1] = (long)(sign_field(1) | 4);
  x[2] = (long)hi;
  x[3] = (long)lo;
  return x;
}

}  // namespace

TEST(PrimeTable, SieveMatchesReferenceTables) {
  for (const table_case& c : table_cases) {
    ulong len = 0, last = 0;
    unsigned char* t = primes_sieve(c.n, &len, &last);
    EXPECT_EQ(len, c.len) << c.n;
    EXPECT_EQ(last, c.last) << c.n;
    // A table of the wrong length is not read, since t[len - 1] and the hash would then say
    // nothing more and the length has already been reported.
    if (len == c.len) {
      EXPECT_EQ(t[len - 1], 0) << c.n;
      EXPECT_EQ(fnv1a(t, len), c.hash) << c.n;
    }
    vesk_free(t);
  }
}

TEST(PrimeTable, SieveWithoutRoomOnTheStack) {
  // With less free stack than a block, the blocks come from the allocator.
  ulong len, last;
  unsigned char* ref = primes_sieve(1000512, &len, &last);
  const ulong av = avma;
  // Takes all but 1000 of the free stack words; the shift turns bytes into words of 4 bytes. The
  // limit 1000512 lies above 2^17, so the segmented sieve runs and needs its blocks. Resetting
  // avma afterwards gives the claimed words back.
  alloc_words(((avma - bot) >> 2) - 1000);
  ulong len2, last2;
  unsigned char* t = primes_sieve(1000512, &len2, &last2);
  avma = av;
  ASSERT_EQ(len2, len);
  EXPECT_EQ(last2, last);
  EXPECT_EQ(std::memcmp(t, ref, len), 0);
  vesk_free(t);
  vesk_free(ref);
}

TEST(PrimeTable, InitRaisesTheLimitAndSievesBeyondIt) {
  // Below 65302 the limit is raised; 512 more are always sieved.
  struct {
    // sieved is the limit after raising, plus 512, and max is the largest prime up to it: 155389 +
    // 512 = 155901, whose last prime is 155893.
    ulong limit, sieved, max;
  } cases[] = {{0, 65814, 65809},        {65302, 65814, 65809}, {100000, 100512, 100511},
               {130560, 131072, 131071}, {130561, 131073, 131071},
               {155351, 155863, 155863}, {155389, 155901, 155893}};
  const ulong saved = maxprime;
  for (auto& c : cases) {
    unsigned char* t = primetab_init(c.limit);
    EXPECT_EQ(maxprime, c.max) << c.limit;
    ulong len, last;
    unsigned char* ref = primes_sieve(c.sieved, &len, &last);
    EXPECT_EQ(std::memcmp(t, ref, len), 0) << c.limit;
    vesk_free(ref);
    vesk_free(t);
  }
  // Only maxprime needs restoring, since the tables went to t and prime_diffs was never replaced.
  maxprime = saved;
  EXPECT_EQ(maxprime, 100511UL);
  EXPECT_EQ(primelimit_get(), 100511UL);
}

TEST(PrimeTable, TooLargeLimitLeavesTheTableAlone) {
  // The first value is 2^32 - 2048. With the second, adding the extra 512 would wrap around a
  // 32-bit word, so a limit has to be refused before that sum is used.
  EXPECT_EQ(error_of([] { primetab_init(4294965248UL); }), e_MISC);
  EXPECT_EQ(error_of([] { primetab_init(~0UL); }), e_MISC);
  EXPECT_EQ(maxprime, 100511UL);
}

TEST(PrimeTable, LimitCheck) {
  // The limit is inclusive: maxprime itself passes, and -1 is what error_of gives when nothing is
  // raised.
  EXPECT_EQ(error_of([] { primelimit_check(100511); }), -1);
  EXPECT_EQ(error_of([] { primelimit_check(100512); }), 35);
}

TEST(PrimeWalk, StepsThroughEveryPrimeAndStopsAtTheEnd) {
  std::vector<ulong> ref = trial_primes(100511);
  prime_walk w = prime_walk_start();
  for (ulong p : ref) {
    ASSERT_FALSE(prime_walk_done(w));
    ASSERT_EQ(prime_walk_next(w), p);
  }
  EXPECT_TRUE(prime_walk_done(w));
  EXPECT_EQ(error_of([&] { prime_walk_next(w); }), e_PRIMES);
  // The multimodular methods resume at byte 3000 on the 3000th prime.
  prime_walk m = prime_walk_at(prime_diffs + 3000, 27449);
  // Byte 0 holds 2 and byte 1 the step from 2 to 3, so byte 3000 is the step that leaves the
  // 3000th prime: 27449 + 8 = 27457.
  EXPECT_EQ(prime_walk_next(m), 27457UL);
}

TEST(PrimeWalk, ContinuationBytes) {
  // A gap of 282 follows 436273009: it is stored as 0xff then 27.
  static const unsigned char t[] = {2, 1, 0xff, 27, 0};
  // The walk starts on the 0xff byte, so one call must consume two bytes: 255 + 27 = 282. The next
  // byte is the final 0, which makes the second call fail.
  prime_walk w = prime_walk_at(t + 2, 436273009UL);
  EXPECT_EQ(prime_walk_next(w), 436273291UL);
  EXPECT_EQ(error_of([&] { prime_walk_next(w); }), e_PRIMES);
}

TEST(PrimeCommands, NthPrime) {
  std::vector<ulong> ref = trial_primes(100511);
  ASSERT_EQ(ref.size(), 9634u);
  for (size_t k = 1; k <= ref.size(); k++) {
    ulong av = avma;
    GEN p = prime((long)k);
    ASSERT_EQ(typ(p), t_INT);
    ASSERT_EQ(lgefint(p), 3);
    ASSERT_EQ((ulong)p[2], ref[k - 1]) << k;
    avma = av;
  }
  // An index past the table and an index below 1 are different errors: the first asks for more
  // primes, the second has no meaning.
  EXPECT_EQ(error_of([] { prime(9635); }), e_PRIMES);
  EXPECT_EQ(error_of([] { prime(0); }), e_MISC);
  EXPECT_EQ(error_of([] { prime(-4); }), e_MISC);
}

TEST(PrimeCommands, NthPrimeFromTheHighCheckpoints) {
  // With maxprime above 500000 the walk starts from the 10000th prime on.
  table_scope big(1000000);
  // This has to follow the change of table, which sets maxprime to 1000507. The reference then
  // ends at the table's last prime, and ref.size() + 1 is the first index that must fail.
  std::vector<ulong> ref = trial_primes(maxprime);
  for (size_t k = 5990; k <= ref.size(); k += (k % 10000 < 5 || k % 10000 > 9995) ? 1 : 97) {
    ulong av = avma;
    ASSERT_EQ((ulong)prime((long)k)[2], ref[k - 1]) << k;
    avma = av;
  }
  EXPECT_EQ(error_of([&] { prime((long)ref.size() + 1); }), e_PRIMES);
}

TEST(PrimeCommands, FirstPrimes) {
  // Unlike prime(0), a count of zero or less is no error and gives an empty vector, whose lg is 1.
  for (long n : {0L, -3L}) {
    GEN v = primes(n);
    EXPECT_EQ(typ(v), t_VEC);
    EXPECT_EQ(lg(v), 1);
  }
  GEN v = primes(9634);
  ASSERT_EQ(lg(v), 9635);
  EXPECT_EQ((ulong)comp(v, 1)[2], 2UL);
  EXPECT_EQ((ulong)comp(v, 5)[2], 11UL);
  EXPECT_EQ((ulong)comp(v, 9634)[2], 100511UL);
  EXPECT_EQ(error_of([] { primes(9635); }), e_PRIMES);
}

TEST(PrimeCommands, PrimeCounting) {
  std::vector<ulong> ref = trial_primes(100511);
  // Around every prime, and every small x.
  size_t count = 0;
  ulong x = 1;
  // The count is read out of r before avma is reset, because r may lie on the stack being
  // released.
  auto pi_of = [](ulong y) {
    ulong av = avma;
    GEN r = primepi(int_from_uword(y));
    ulong c = int_low_word(r);
    avma = av;
    return c;
  };
  for (ulong p : ref) {
    // Here count is the number of primes below p. Up to 3000 every x is tried; beyond that a long
    // gap is tested only at its two ends. From x = 3012 with p = 3019 the step is 6, so 3012 and
    // 3018 are checked.
    for (; x < p; x += (p - x > 3 && x > 3000) ? p - x - 1 : 1) ASSERT_EQ(pi_of(x), count) << x;
    count++;
    ASSERT_EQ(pi_of(p), count) << p;
    x = p + 1;
  }
  EXPECT_EQ(pi_of(100511), 9634UL);
  EXPECT_EQ(primepi(gen_1), gen_0);
}

TEST(PrimeCommands, PrimeCountingArguments) {
  // 2.5 and 7.75 are floored; a real whose integer part the mantissa does
  // not hold is a precision error.
  EXPECT_EQ(int_low_word(primepi(real_of(0xA0000000UL, 1, 3))), 1UL);
  EXPECT_EQ(int_low_word(primepi(real_of(0xF8000000UL, 2, 4))), 4UL);
  EXPECT_EQ(int_low_word(primepi(frac(int_from_word(7), gen_2))), 2UL);
  // (2^32 + 2) / 3 = 1431655766: a multi-limb numerator, a one-limb floor.
  EXPECT_EQ(error_of([] { primepi(frac(two_limbs(1, 2), int_from_word(3))); }), 35);
  // The sign is judged after flooring, so 1/2 and 0.5 fail like 0. A floor of 2^32 or more does
  // not fit a word, as with (2^33+1)/2. The real 2^40 needs 41 bits: two mantissa words hold them,
  // while one gives the precision error instead.
  struct {
    const char* what;
    GEN x;
    long err;
  } cases[] = {
      {"0", gen_0, e_TYPE},
      {"1/2", ghalf, e_TYPE},
      {"-7/2", frac(int_from_word(-7), gen_2), e_TYPE},
      {"(2^33+1)/2", frac(two_limbs(2, 1), gen_2), e_ITOS},
      {"-5", int_from_word(-5), e_TYPE},
      {"0.5", real_of(0x80000000UL, -1, 3), e_TYPE},
      {"-2.5", [] { GEN r = real_of(0xA0000000UL, 1, 3); set_sgn(r, -1); return r; }(), e_TYPE},
      {"2^32", two_limbs(1, 0), e_ITOS},
      {"2^40 in 4 words", real_of(0x80000000UL, 40, 4), e_ITOS},
      {"2^40 in 3 words", real_of(0x80000000UL, 40, 3), e_PREC},
      {"200000", int_from_uword(200000), 35},
      {"100512", int_from_uword(100512), 35},
      {"a vector", alloc_typed(1, t_VEC), e_TYPE},
      {"I, a non-real", gi, e_TYPE},
  };
  // The arguments were built with the table, outside error_of, so an error caught here comes from
  // primepi alone.
  for (auto& c : cases) EXPECT_EQ(error_of([&] { primepi(c.x); }), c.err) << c.what;
}
