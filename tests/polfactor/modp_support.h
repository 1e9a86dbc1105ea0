// Objects from WQ texts and their printed forms on one line, for the tests
// of the factoring routines.
#pragma once

#include <string>

#include "interpreter/interpreter.h"
#include "tests/support/support.h"

namespace modp_test {

inline vesk::GEN wq(const char* text) { return vesk::eval_filtered(text); }

// A matrix printed inside a vector stays on one line; the brackets of the
// vector are taken off again.
inline std::string str(vesk::GEN x) {
  const vesk::ulong av = vesk::avma;
  vesk::GEN v = vesk::alloc_typed(2, vesk::t_VEC);
  v[1] = (long)x;
  std::string r = testsupport::text_of(v);
  vesk::avma = av;
  return r.substr(1, r.size() - 2);
}

}  // namespace modp_test
