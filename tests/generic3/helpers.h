// Objects built from WQ texts, their printed forms, and the error numbers
// that statements raise.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "../runtime/expect_error.h"
#include "generic/generic_local.h"
#include "interpreter/interpreter.h"
#include "kernel/kernel.h"

namespace g3 {

using vesk::GEN;

// The value of a WQ expression (its variables x, y, z, t are 0, 1, 2, 3).
inline GEN W(const char* text) { return vesk::eval_filtered(text); }

inline std::string S(GEN x) {
  char* s = vesk::gen_to_cstr(x);
  std::string r(s);
  vesk::vesk_free(s);
  return r;
}
// The printed form of the value of a WQ text.
inline std::string SW(const char* text) { return S(W(text)); }

inline GEN Z(long n) { return vesk::int_from_word(n); }

constexpr long VX = 0, VY = 1, VZ = 2, VT = 3;

// The message that f prints when its error reaches no trap, without the
// leading "  ***   " and the final ".": the error sink is collected and the
// library recovers as after any untrapped error.
std::string& collected_text();
template <class F>
std::string message_of(F f) {
  static vesk::out_sink collector = {
      [](char c) { collected_text() += c; }, [](const char* s) { collected_text() += s; }, [] {}, nullptr};
  collected_text().clear();
  const vesk::ulong av = vesk::avma;
  vesk::out_sink* saved = vesk::err_sink;
  vesk::err_sink = &collector;
  try {
    f();
  } catch (const vesk::vesk_exception&) {
  }
  vesk::err_sink = saved;
  vesk::avma = av;
  std::string r = collected_text();
  while (!r.empty() && (r.back() == '\n' || r.back() == '.')) r.pop_back();
  auto p = r.find("***");
  if (p != std::string::npos) {
    r = r.substr(p + 3);
    r.erase(0, r.find_first_not_of(' '));
  }
  return r;
}

// Every test starts and ends with the same stack level.
struct StackGuard : ::testing::Test {
  vesk::ulong av;
  void SetUp() override { av = vesk::avma; }
  void TearDown() override { vesk::avma = av; }
};

}  // namespace g3
