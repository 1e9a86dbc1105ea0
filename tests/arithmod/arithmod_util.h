// Helpers of the modular arithmetic tests: integers from and to hexadecimal
// text, polynomials, and a fixture that gives the stack back.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "kernel/kernel.h"
#include "runtime/runtime.h"
#include "tests/runtime/expect_error.h"

namespace amtest {
using namespace vesk;

// "-1f", "0": hexadecimal digits with an optional sign.
inline GEN Z(const std::string& text) {
  std::string t = text;
  long s = 1;
  if (!t.empty() && t[0] == '-') {
    s = -1;
    t = t.substr(1);
  }
  size_t i = 0;
  while (i + 1 < t.size() && t[i] == '0') i++;
  t = t.substr(i);
  if (t == "0") return gen_0;
  long n = ((long)t.size() + 7) / 8;
  GEN z = alloc_int((ulong)(n + 2));
  z[1] = (long)(sign_field(s) | (ulong)(n + 2));
  for (long k = 0; k < n; k++) {
    long end = (long)t.size() - 8 * k;
    long beg = end - 8 < 0 ? 0 : end - 8;
    z[n + 1 - k] = (long)std::stoul(t.substr(beg, end - beg), nullptr, 16);
  }
  return z;
}

inline GEN Zs(long s) { return int_from_word(s); }

// The polynomial with the given coefficients in variable 0, constant first.
inline GEN pol(std::initializer_list<GEN> c) {
  GEN z = alloc_typed((ulong)c.size() + 2, t_POL);
  z[1] = (long)(sign_field(1) | varn_field(0));
  long i = 2;
  for (GEN a : c) z[i++] = (long)a;
  return z;
}

inline std::string H(const long* x) {
  static const char dig[] = "0123456789abcdef";
  long l = lgefint(x);
  if (l == 2) return "0";
  std::string s = sgn(x) < 0 ? "-" : "";
  bool lead = true;
  for (long i = 2; i < l; i++)
    for (int k = 28; k >= 0; k -= 4) {
      int d = (int)(((ulong)x[i] >> k) & 15);
      if (lead && !d) continue;
      lead = false;
      s += dig[d];
    }
  if (lead) s += '0';
  return s;
}

// Gives the stack back after each test.
class Stack : public ::testing::Test {
 protected:
  ulong av_ = 0;
  void SetUp() override { av_ = avma; }
  void TearDown() override { avma = av_; }
};

}  // namespace amtest
