// Helpers of the primality tests: the generated cases (primality_cases.inc,
// from sympy) and a small stack on which long loops must collect.
#pragma once

#include "kernel/kernel.h"
#include "runtime/runtime.h"
#include "tests/support/support.h"

namespace primtest {

using testsupport::int_from_dec;

struct psp_case {
  const char* n;
  int prime, mr23, mr3173, mr2357, mr16;
};
struct walk_case {
  const char *x, *next, *prev;
};
#include "tests/arith/primality_cases.inc"

// Runs f on an auxiliary stack of the given number of words, so that long
// loops must collect their garbage to finish; the stack is given back on
// every exit.
template <class F>
void with_small_stack(long words, F f) {
  using namespace vesk;
  aux_stack* rec = stack_switch(nullptr, words);
  stack_switch(rec, words);
  scope_exit back([&] {
    stack_switch(rec, 0);
    vesk_free(rec);
  });
  f();
}

}  // namespace primtest
