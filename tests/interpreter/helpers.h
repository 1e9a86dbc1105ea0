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
inline std::string run(const char* text) { return testsupport::eval_text(text); }
inline std::string run(const std::string& text) { return run(text.c_str()); }

// What an error that no trap catches prints on the error output.
inline std::string untrapped_error_text(const char* text) {
  return testsupport::error_output([&] { vesk::eval_filtered(text); });
}

}  // namespace interp_test
