// Decimal conversion of integers.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/runtime/print_helpers.h"
#include "kernel/kernel.h"

namespace vesk_test {
namespace {

using DecimalTest = PrintTest;

std::string dec(GEN x, int minus = 1) {
  ulong av = avma;
  std::string s = int_to_decstr(x, minus);
  avma = av;
  return s;
}

// Limbs of a decimal text, most significant first, by multiplying in
// chunks of 9 digits: independent of the conversion under test.
std::vector<uint32_t> parse_dec(const std::string& s) {
  std::vector<uint32_t> le;  // least significant first
  size_t i = 0, first = s.size() % 9 ? s.size() % 9 : 9;
  while (i < s.size()) {
    size_t len = i == 0 ? first : 9;
    uint64_t mul = 1, add = 0;
    for (size_t j = 0; j < len; j++) {
      mul *= 10;
      add = add * 10 + (uint64_t)(s[i + j] - '0');
    }
    uint64_t carry = add;
    for (auto& l : le) {
      uint64_t t = (uint64_t)l * mul + carry;
      l = (uint32_t)t;
      carry = t >> 32;
    }
    if (carry) le.push_back((uint32_t)carry);
    i += len;
  }
  while (!le.empty() && !le.back()) le.pop_back();
  return std::vector<uint32_t>(le.rbegin(), le.rend());
}

std::vector<uint32_t> limbs_of(GEN x) {
  std::vector<uint32_t> v;
  for (long i = 2; i < lgefint(x); i++) v.push_back((uint32_t)x[i]);
  return v;
}

GEN random_int(long limbs, ulong seed) {
  GEN z = alloc_int((ulong)limbs + 2);
  z[1] = (long)(sign_field(1) | (ulong)(limbs + 2));
  for (long i = 2; i < limbs + 2; i++) {
    seed = seed * 1664525UL + 1013904223UL;
    z[i] = (long)(seed ^ (seed >> 13) * 2654435761UL);
  }
  if (!z[2]) z[2] = 1;
  return z;
}

TEST_F(DecimalTest, SmallValues) {
  const struct {
    std::function<GEN()> make;
    const char* text;
  } cases[] = {
      {[] { return gen_0; }, "0"},
      {[] { return Z(1); }, "1"},
      {[] { return Z(-1); }, "-1"},
      {[] { return Z(999999999); }, "999999999"},
      {[] { return Z(1000000000); }, "1000000000"},
      {[] { return int_from_uword(4294967295UL); }, "4294967295"},
      {[] { return Zlimbs({1, 0}); }, "4294967296"},
      {[] { return neg(Zlimbs({1, 0, 0})); }, "-18446744073709551616"},
      {[] { return Zlimbs({0x0DE0B6B3, 0xA7640000}); }, "1000000000000000000"},
      {[] { return Zlimbs({0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}); }, "79228162514264337593543950335"},
  };
  for (auto& c : cases) EXPECT_EQ(dec(c.make()), c.text);
  EXPECT_EQ(dec(Z(-42), 0), "42");
}

// 7^5000 has 4226 digits (Python: len(str(7**5000))).
TEST_F(DecimalTest, LongPowerAgainstPython) {
  std::string s = dec(int_pow(7, 5000));
  ASSERT_EQ(s.size(), 4226u);
  EXPECT_EQ(s.substr(0, 20), "30917194013597692114");
  EXPECT_EQ(s.substr(s.size() - 20), "79025402256403000001");
}

// Lengths on both sides of the switch to divide and conquer and of the
// reciprocal division, numbers full of zeros or nines, and exact powers of
// the splitting points.
TEST_F(DecimalTest, RoundTrips) {
  for (long limbs : {1L, 2L, 14L, 15L, 16L, 40L, 59L, 60L, 61L, 100L, 250L, 1000L, 3000L}) {
    for (ulong seed : {1UL, 77UL}) {
      GEN x = random_int(limbs, seed * (ulong)limbs);
      std::string s = dec(x);
      EXPECT_NE(s[0], '0');
      EXPECT_EQ(parse_dec(s), limbs_of(x)) << limbs;
    }
  }
  for (long k : {144L, 288L, 576L, 1152L, 2304L, 4608L, 9216L}) {
    GEN p = int_pow(10, k);
    EXPECT_EQ(dec(p), "1" + std::string((size_t)k, '0')) << k;
    EXPECT_EQ(dec(Z_sub_sword(p, 1)), std::string((size_t)k, '9')) << k;
    GEN q = Z_add_sword(Z_mul(p, p), 7);  // zeros in the middle of the lower half
    EXPECT_EQ(dec(q), "1" + std::string((size_t)(2 * k - 1), '0') + "7") << k;
  }
  EXPECT_EQ(dec(neg(int_pow(10, 2000))), "-1" + std::string(2000, '0'));
}

TEST_F(DecimalTest, HundredThousandDigits) {
  GEN x = random_int(10382, 5);  // about 100,000 digits
  std::string s = dec(x);
  EXPECT_GE(s.size(), 99990u);
  EXPECT_EQ(parse_dec(s), limbs_of(x));
  GEN p = int_pow(3, 209590);  // 100,000 digits exactly
  s = dec(p);
  ASSERT_EQ(s.size(), 100000u);
  EXPECT_EQ(parse_dec(s), limbs_of(p));
}

}  // namespace
}  // namespace vesk_test
