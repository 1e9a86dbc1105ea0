/*
 * Starts the runtime, then the interpreter if var_entries is still null, and closes them in
 * reverse order after the tests.
 */
#include <gtest/gtest.h>

#include "interpreter/interpreter.h"
#include "runtime/runtime.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  vesk::vesk_init(16000000, 100000);
  if (!vesk::var_entries) vesk::interp_init();
  int r = RUN_ALL_TESTS();
  vesk::interp_close();
  vesk::vesk_close(7);
  return r;
}
