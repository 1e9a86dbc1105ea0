// What the tests of the transcendental functions share.
#pragma once

#include <string>

#include "tests/support/support.h"

// Does the report of the error f raises hold the text?
template <class F>
bool error_says(F f, const char* text) {
  return testsupport::error_output(f).find(text) != std::string::npos;
}
