// Shared by the linear-algebra tests: objects written as short texts, their
// printed forms, and the text of an error report.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "kernel/kernel.h"
#include "linalg/linalg.h"
#include "tests/support/support.h"

namespace lt {

using vesk::GEN;
using vesk::ulong;

// Parses a small expression language into an object:
//   integers (any size), decimals with '.' or 'e' (reals), a/b, + - * /, ^n,
//   parentheses, the variables x (0), y (1), t (2), I, Mod(a, N),
//   [a, b, c] (row), [a, b]~ (column), [a, b; c, d] (matrix by rows),
//   [] (empty row), [;] (empty matrix), Mat(a) (the conversion, as the
//   printer writes matrices of one row), "text" (string).
// The generic arithmetic builds the values, so 1/2 is a fraction and x^2+1
// a polynomial.
GEN G(const char* s);
inline GEN G(const std::string& s) { return G(s.c_str()); }

// The raw printed form of x (format of the raw printer, default digits).
std::string S(GEN x);

// Printed form of the object the text stands for: S(G(s)).
inline std::string N(const char* s) { return S(G(s)); }

// The error text that f prints when it raises an error outside any trap,
// with the leading "  ***   " and trailing "." removed; empty when f returns.
std::string error_message(void (*f)(void*), void* data);
template <class F>
std::string error_text(F f) {
  return error_message([](void* d) { (*(F*)d)(); }, &f);
}

// Small integers and shortcuts.
inline GEN Z(long n) { return vesk::int_from_word(n); }

// Expects the printed forms to agree.
#define EXPECT_SAME(x, text) EXPECT_EQ(lt::S(x), lt::N(text))

}  // namespace lt
