// Objects built from WQ texts, their printed forms, and the error numbers
// that statements raise.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "tests/support/support.h"
#include "generic/generic_local.h"
#include "interpreter/interpreter.h"
#include "kernel/kernel.h"

namespace g3 {

using vesk::GEN;

// The value of a WQ expression (its variables x, y, z, t are 0, 1, 2, 3).
inline GEN W(const char* text) { return vesk::eval_filtered(text); }

inline std::string S(GEN x) { return testsupport::text_of(x); }
// The printed form of the value of a WQ text.
inline std::string SW(const char* text) { return S(W(text)); }

inline GEN Z(long n) { return vesk::int_from_word(n); }

constexpr long VX = 0, VY = 1, VZ = 2, VT = 3;

// The message that f prints when its error reaches no trap, without the
// leading "  ***   " and the final ".": the error sink is collected and the
// library recovers as after any untrapped error.
template <class F>
std::string message_of(F f) {
  std::string r = testsupport::error_output(f);
  while (!r.empty() && (r.back() == '\n' || r.back() == '.')) r.pop_back();
  auto p = r.find("***");
  if (p != std::string::npos) {
    r = r.substr(p + 3);
    r.erase(0, r.find_first_not_of(' '));
  }
  return r;
}

using StackGuard = testsupport::StackTest;

// The variables x, y, z, t (numbers 0 to 3, in this order of priority),
// named before any test of a program that uses these helpers.
struct wq_variables : ::testing::Environment {
  void SetUp() override { vesk::eval_filtered("[x,y,z,t]"); }
};
inline ::testing::Environment* const wq_variables_env =
    ::testing::AddGlobalTestEnvironment(new wq_variables);

}  // namespace g3
