// The error number that f raises (-1 when it returns), caught by a trap so
// that nothing is printed; the stack is restored either way.
#pragma once

#include "runtime/runtime.h"

template <class F>
long error_of(F f) {
  const vesk::ulong av = vesk::avma;
  vesk::trap_cell* c = vesk::trap_push(-1);
  try {
    f();
    vesk::trap_pop(c);
    vesk::avma = av;
    return -1;
  } catch (const vesk::vesk_exception& e) {
    if (e.cell != c) throw;
    vesk::trap_pop(c);
    vesk::avma = av;
    return e.num;
  }
}
