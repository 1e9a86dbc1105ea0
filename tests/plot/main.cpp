/*
 * Runs the registered Google Tests between vesk_init and vesk_close, returning their result.
 */
#include <gtest/gtest.h>

#include "runtime/runtime.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  vesk::vesk_init(16000000, 100000);
  int r = RUN_ALL_TESTS();
  vesk::vesk_close(7);
  return r;
}
