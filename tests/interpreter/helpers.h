// Evaluation helpers for the interpreter's tests.
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "interpreter/interpreter.h"
#include "runtime/runtime.h"
#include "tests/support/support.h"

namespace interp_test {

// The text of the value of a whole WQ text, evaluated as the entries do
// (filtered, under a trap for every error); "error N" when it fails.  The
// stack is put back as it was.
inline std::string run(const char* text) {
  using namespace vesk;
  ulong av = avma;
  std::string out;
  trap_cell* cell = trap_push(-1);
  try {
    GEN v = eval_filtered(text);
    char* s = gen_to_cstr(v);
    out = s;
    vesk_free(s);
    trap_pop(cell);
  } catch (const vesk_exception& e) {
    if (e.cell == cell) {
      trap_pop(cell);
      recover_after_error();
    }
    out = "error " + std::to_string(e.num);
  }
  avma = av;
  return out;
}

inline std::string run(const std::string& text) { return run(text.c_str()); }

// What an error that no trap catches prints on the error output.
inline std::string untrapped_error_text(const char* text) {
  return testsupport::error_output([&] { vesk::eval_filtered(text); });
}

}  // namespace interp_test
