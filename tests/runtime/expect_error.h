// Expects a statement to raise a given error number.
#pragma once

#include <gtest/gtest.h>

#include "runtime/runtime.h"

// The error number that f raises (-1 when it returns), caught by a trap so
// that nothing is printed; the stack is restored either way.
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

// Runs the statement under a trap for every error and compares the number.
#define EXPECT_VESK_ERROR(stmt, errnum)                                  \
  do {                                                                \
    long got_ = -1;                                                   \
    vesk::trap_cell* cell_ = vesk::trap_push(-1);                     \
    try {                                                             \
      stmt;                                                           \
    } catch (const vesk::vesk_exception& e_) {                        \
      got_ = e_.num;                                                  \
    }                                                                 \
    vesk::trap_pop(cell_);                                            \
    EXPECT_EQ(got_, (long)(errnum)) << #stmt;                            \
  } while (0)
