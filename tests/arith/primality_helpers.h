// Helpers of the primality tests: integers from decimal text.
#pragma once

#include "kernel/kernel.h"
#include "runtime/runtime.h"

namespace primtest {

// A t_INT from a decimal text with an optional sign.
inline vesk::GEN dec(const char* s) {
  using namespace vesk;
  bool neg = *s == '-';
  if (neg) s++;
  GEN z = gen_0;
  for (; *s; s++) z = Z_add_sword(Z_mul_uword(10, z), *s - '0');
  return neg ? Z_neg_copy(z) : z;
}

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
