// The list of added primes: splitting into coprime entries, removal, the
// copies handed out, and the clones behind the entries.
#include <gtest/gtest.h>

#include <numeric>
#include <random>
#include <vector>

#include "arith/arith.h"
#include "kernel/kernel.h"
#include "runtime/runtime.h"
#include "tests/support/support.h"

using namespace vesk;

namespace {

std::vector<long> entries(GEN v) {
  std::vector<long> r;
  for (long i = 1; i < lg(v); i++) r.push_back(int_to_word(comp(v, i)));
  return r;
}

std::vector<long> list_now() { return entries(added_primes); }

long heap_blocks() {
  ulong av = avma;
  long n = int_to_word(comp(getheap(), 1));
  avma = av;
  return n;
}

GEN vec(std::initializer_list<GEN> l, long t = t_VEC) {
  GEN v = alloc_typed(l.size() + 1, t);
  long i = 1;
  for (GEN x : l) v[i++] = (long)x;
  return v;
}

GEN n(long s) { return int_from_word(s); }

// Each test starts and ends with an empty list.
class AddedPrimes : public testing::Test {
 protected:
  ulong av = 0;
  long blocks = 0;
  void SetUp() override {
    av = avma;
    blocks = heap_blocks();
    ASSERT_EQ(lg(added_primes), 1);
  }
  void TearDown() override {
    removeprimes(addprimes(nullptr));
    EXPECT_EQ(lg(added_primes), 1);
    EXPECT_EQ(heap_blocks(), blocks);  // every entry's clone released
    avma = av;
  }
};

}  // namespace

TEST_F(AddedPrimes, SharedFactorsSplitTheEntries) {
  addprimes(n(6));
  GEN r = addprimes(n(4));
  EXPECT_EQ(entries(r), (std::vector<long>{2, 3}));
  EXPECT_EQ(list_now(), (std::vector<long>{2, 3}));
  EXPECT_EQ(heap_blocks(), blocks + 2);
  // 12 takes the place of 2 and 3, and splits back into them.
  addprimes(n(35));
  addprimes(n(12));
  EXPECT_EQ(list_now(), (std::vector<long>{35, 2, 3}));
  // 10 replaces 35 and 2, leaving [3, 10] and the pieces 5, 7, 2, 1 to add:
  // 5 splits 10 into 5 and 2, then 7 comes, then 2 moves to the end.
  addprimes(n(10));
  EXPECT_EQ(list_now(), (std::vector<long>{3, 5, 7, 2}));
}

TEST_F(AddedPrimes, SignsUnitsZeroAndTypes) {
  addprimes(n(-7));
  EXPECT_EQ(list_now(), (std::vector<long>{7}));
  addprimes(n(1));
  addprimes(n(-1));
  EXPECT_EQ(list_now(), (std::vector<long>{7}));
  EXPECT_EQ(error_of([] { addprimes(gen_0); }), e_MISC);
  EXPECT_EQ(error_of([] { addprimes(ghalf); }), e_TYPE);
  EXPECT_EQ(list_now(), (std::vector<long>{7}));
  // Vectors are walked recursively; an error stops the walk where it is.
  addprimes(vec({n(11), vec({n(13), n(17)}, t_COL)}));
  EXPECT_EQ(list_now(), (std::vector<long>{7, 11, 13, 17}));
  EXPECT_EQ(error_of([] { addprimes(vec({n(19), ghalf, n(23)})); }), e_TYPE);
  EXPECT_EQ(list_now(), (std::vector<long>{7, 11, 13, 17, 19}));
}

TEST_F(AddedPrimes, TheResultIsACopy) {
  GEN r = addprimes(n(5));
  EXPECT_NE(r, added_primes);
  EXPECT_FALSE(isclone(comp(r, 1)));
  removeprimes(n(5));
  // The copy outlives the entry it was taken from.
  EXPECT_EQ(entries(r), (std::vector<long>{5}));
  EXPECT_EQ(lg(addprimes(nullptr)), 1);
}

TEST_F(AddedPrimes, Removal) {
  addprimes(vec({n(2), n(3), n(5), n(7)}));
  GEN r = removeprimes(n(3));
  EXPECT_EQ(entries(r), (std::vector<long>{2, 5, 7}));
  EXPECT_EQ(error_of([] { removeprimes(n(3)); }), e_MISC);
  EXPECT_EQ(error_of([] { removeprimes(ghalf); }), e_TYPE);
  EXPECT_EQ(error_of([] { removeprimes(vec({n(2), n(11), n(7)})); }), e_MISC);
  EXPECT_EQ(list_now(), (std::vector<long>{5, 7}));
  EXPECT_EQ(entries(removeprimes(nullptr)), (std::vector<long>{5, 7}));
  // The list object itself empties the list.
  removeprimes(added_primes);
  EXPECT_EQ(lg(added_primes), 1);
}

TEST_F(AddedPrimes, LargeEntries) {
  // (2^61 - 1)(2^31 - 1) and (2^61 - 1) * 3 share the factor 2^61 - 1.
  GEN m61 = Z_sub(Z_shift(gen_1, 61), gen_1);
  addprimes(Z_mul(m61, n(2147483647)));
  addprimes(Z_mul(m61, n(3)));
  GEN l = addprimes(nullptr);
  ASSERT_EQ(lg(l), 4);
  EXPECT_TRUE(Z_equal(comp(l, 1), m61));
  EXPECT_EQ(int_to_word(comp(l, 2)), 3);
  EXPECT_EQ(int_to_word(comp(l, 3)), 2147483647);
}

TEST_F(AddedPrimes, StaysPairwiseCoprimeAndKeepsEveryPrime) {
  // Random products of small primes: afterwards the entries are pairwise
  // coprime, each divides the product of the inputs, and every prime of the
  // inputs divides an entry.
  const long small[] = {2, 3, 5, 7, 11, 13, 17, 19, 23, 29, 31, 37};
  std::mt19937 rng(12345);
  std::vector<long> inputs;
  for (int round = 0; round < 200; round++) {
    long x = 1;
    for (int k = 1 + (int)(rng() % 4); k > 0; k--) x *= small[rng() % 12];
    inputs.push_back(x);
    ulong av2 = avma;
    addprimes(n(x));
    avma = av2;
    std::vector<long> l = list_now();
    for (size_t i = 0; i < l.size(); i++) {
      ASSERT_GT(l[i], 1);
      for (size_t j = i + 1; j < l.size(); j++) ASSERT_EQ(std::gcd(l[i], l[j]), 1) << round;
    }
    for (long p : small) {
      bool in_inputs = false, in_list = false;
      for (long y : inputs) in_inputs |= y % p == 0;
      for (long e : l) in_list |= e % p == 0;
      ASSERT_EQ(in_inputs, in_list) << round << " " << p;
    }
  }
}
