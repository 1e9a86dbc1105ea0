// Timing a WQ text as a user would run it: the best of five rounds of the
// evaluation, the stack given back after each.
#pragma once

#include <string>

#include "bench/bench.h"
#include "interpreter/interpreter.h"
#include "runtime/runtime.h"

namespace bench {

inline double time_text(const std::string& q, double budget) {
  const vesk::ulong av = vesk::avma;
  double t = per_call_best(
      [&] {
        const vesk::ulong av1 = vesk::avma;
        vesk::eval_text(q.c_str());
        vesk::avma = av1;
      },
      budget);
  vesk::avma = av;
  return t;
}

}  // namespace bench
