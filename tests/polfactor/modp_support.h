// Objects from WQ texts and their printed forms, for the tests of the
// factoring routines.
#pragma once

#include <string>

#include "interpreter/interpreter.h"
#include "runtime/runtime.h"

namespace modp_test {

inline vesk::GEN wq(const char* text) { return vesk::eval_filtered(text); }

// The raw text of x on one line (a matrix is printed inside a vector, which
// keeps it on one line, and the brackets are taken off again).
inline std::string str(vesk::GEN x) {
  const vesk::ulong av = vesk::avma;
  vesk::GEN v = vesk::alloc_typed(2, vesk::t_VEC);
  v[1] = (long)x;
  char* s = vesk::gen_to_cstr(v);
  vesk::avma = av;
  std::string r(s);
  vesk::vesk_free(s);
  return r.substr(1, r.size() - 2);
}

}  // namespace modp_test
