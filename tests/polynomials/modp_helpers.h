// Shared by the tests of the polynomials mod p: a seeded generator that
// the Python scripts beside these tests reproduce, random word-size
// polynomials, and a digest of coefficient lists.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "polynomials/modp.h"
#include "tests/support/support.h"

namespace modptest {

using vesk::GEN;
using vesk::ulong;

// 64-bit linear congruential generator; next() is the top 32 bits.
struct lcg {
  uint64_t s;
  explicit lcg(uint64_t seed) : s(seed) {}
  uint32_t next() {
    s = s * 6364136223846793005ULL + 1442695040888963407ULL;
    return (uint32_t)(s >> 32);
  }
};

// n coefficients, the first z of them zero, the others below p; the top
// coefficient nonzero.
inline std::vector<ulong> random_coeffs(lcg& g, long n, long z, ulong p) {
  std::vector<ulong> c((size_t)n, 0);
  for (long i = z; i < n; i++) c[(size_t)i] = g.next() % p;
  if (n > z && c[(size_t)n - 1] == 0) c[(size_t)n - 1] = 1;
  return c;
}

inline GEN flx_from(const std::vector<ulong>& c, long v = 0) {
  GEN z = vesk::alloc_typed(c.size() + 2, vesk::t_VECSMALL);
  z[1] = (long)vesk::varn_field(v);
  for (size_t i = 0; i < c.size(); i++) z[i + 2] = (long)c[i];
  return vesk::Flx_trim(z);
}

inline std::vector<ulong> coeffs_of(GEN x) {
  std::vector<ulong> c;
  for (long i = 2; i < vesk::lg(x); i++) c.push_back((ulong)x[i]);
  return c;
}

// The digest the scripts compute: over the length and the coefficients.
inline uint64_t digest(const std::vector<ulong>& c) {
  uint64_t h = c.size();
  for (ulong x : c) h = h * 1000003ULL + x + 1;
  return h;
}

// The integer written in decimal (t_INT or machine words) for comparisons.
inline std::string int_str(GEN x) { return testsupport::int_to_dec(x); }
// A t_INT from a decimal text.
inline GEN int_from_str(const char* s) { return testsupport::int_from_dec(s); }
// An integer polynomial from its coefficients (constant first) in decimal.
GEN zx_from_strs(const std::vector<const char*>& c, long v = 0);

using testsupport::StackTest;

}  // namespace modptest

namespace modptest {

// A t_INT of the three words (low word first) of 96 random bits, mod p.
inline GEN big_random_mod(lcg& g, GEN p) {
  using namespace vesk;
  ulong w0 = g.next(), w1 = g.next(), w2 = g.next();
  GEN z = alloc_int(5);
  z[1] = (long)(sign_field(1) | 5);
  z[2] = (long)w2;
  z[3] = (long)w1;
  z[4] = (long)w0;
  return Z_mod(Z_normalize(z, 0), p);
}

// n integer coefficients below p (top one nonzero) as an integer
// polynomial in variable v.
inline GEN big_random_pol(lcg& g, long n, GEN p, long v = 0) {
  using namespace vesk;
  GEN z = alloc_typed((ulong)n + 2, t_POL);
  z[1] = (long)(varn_field(v) | sign_field(1));
  for (long i = 0; i < n; i++) z[i + 2] = (long)big_random_mod(g, p);
  if (sgn(comp(z, n + 1)) == 0) z[n + 1] = (long)gen_1;
  return z;
}

// The digest the scripts compute over the 32-bit limbs of each coefficient.
inline uint64_t bigdigest(GEN x) {
  using namespace vesk;
  if (!x) return 0;
  long l = lg(x);
  uint64_t h = (uint64_t)(l - 2);
  for (long i = 2; i < l; i++) {
    GEN c = comp(x, i);
    long n = lgefint(c);
    if (n == 2) {
      h = h * 1000003ULL + 1;
    } else {
      for (long j = n - 1; j >= 2; j--) h = h * 1000003ULL + (ulong)c[j] + 1;
    }
    h = h * 1000003ULL + 0x12345;
  }
  return h;
}

// Word coefficients as the scripts draw them: each below p, top nonzero.
inline std::vector<ulong> word_coeffs(lcg& g, long n, ulong p) {
  std::vector<ulong> c((size_t)n);
  for (long i = 0; i < n; i++) c[(size_t)i] = g.next() % p;
  if (c[(size_t)n - 1] == 0) c[(size_t)n - 1] = 1;
  return c;
}

}  // namespace modptest

namespace modptest {

// The text of the error that f raises when no trap catches it (captured
// from the error output), or "" when it returns.
template <class F>
std::string error_text(F f) {
  return testsupport::error_output(f);
}

}  // namespace modptest
