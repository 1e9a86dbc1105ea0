// Expects a statement to raise a given error number.
#pragma once

#include <gtest/gtest.h>

#include "runtime/runtime.h"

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
