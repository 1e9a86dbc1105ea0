// Helpers of the integer kernel tests: integers from and to hexadecimal
// text, the normal form of results, and a fixture that gives the stack back.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "kernel/kernel.h"
#include "runtime/runtime.h"
#include "tests/support/support.h"

namespace ktest {
using namespace vesk;
using testsupport::int_from_hex;
using testsupport::int_to_hex;

// "-0x1f", "0x0", "12" (decimal for small texts without 0x).
inline GEN Z(const std::string& text) {
  std::string t = text;
  long s = 1;
  if (!t.empty() && t[0] == '-') {
    s = -1;
    t = t.substr(1);
  }
  if (t.rfind("0x", 0) != 0) {
    unsigned long long v = std::stoull(t);
    GEN z = v >> 32 ? Z_add_uword_mul((ulong)v, (ulong)(v >> 32), Z_pow2(32)) : int_from_uword((ulong)v);
    if (z != gen_0 && s < 0) set_sgn(z, -1);
    return z;
  }
  return int_from_hex((s < 0 ? "-" : "") + t.substr(2));
}

inline std::string H(const long* x) {
  std::string h = int_to_hex(x);
  return h[0] == '-' ? "-0x" + h.substr(1) : "0x" + h;
}

// A result in normal form: zero is the shared gen_0, otherwise a t_INT
// whose length fields agree and whose top limb is nonzero.
inline ::testing::AssertionResult normal(const long* x) {
  if (typ(x) != t_INT) return ::testing::AssertionFailure() << "not a t_INT";
  if (lgefint(x) == 2) {
    if (x != gen_0) return ::testing::AssertionFailure() << "zero that is not gen_0";
    return ::testing::AssertionSuccess();
  }
  if (lg(x) != lgefint(x)) return ::testing::AssertionFailure() << "lg " << lg(x) << " lgefint " << lgefint(x);
  if (!x[2]) return ::testing::AssertionFailure() << "zero top limb";
  if (sgn(x) != 1 && sgn(x) != -1) return ::testing::AssertionFailure() << "bad sign";
  return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult IsZ(const long* x, const std::string& text) {
  ::testing::AssertionResult n = normal(x);
  if (!n) return n;
  if (H(x) != text) return ::testing::AssertionFailure() << H(x) << " instead of " << text;
  return ::testing::AssertionSuccess();
}
#define EXPECT_Z(x, text) EXPECT_TRUE(ktest::IsZ((x), (text)))

// Gives back the stack at the end of each test.
class Kernel : public testsupport::StackTest {};

}  // namespace ktest
