// Helpers of the modular arithmetic tests: integers from and to hexadecimal
// text, polynomials, and a fixture that gives the stack back.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "kernel/kernel.h"
#include "runtime/runtime.h"
#include "tests/support/support.h"

namespace amtest {
using namespace vesk;

// "-1f", "0": hexadecimal digits with an optional sign.
inline GEN Z(const std::string& text) { return testsupport::int_from_hex(text); }

inline GEN Zs(long s) { return int_from_word(s); }

// The polynomial with the given coefficients in variable 0, constant first.
inline GEN pol(std::initializer_list<GEN> c) { return testsupport::pol_of(c); }

inline std::string H(const long* x) { return testsupport::int_to_hex(x); }

// Gives the stack back after each test.
using Stack = testsupport::StackTest;

}  // namespace amtest
