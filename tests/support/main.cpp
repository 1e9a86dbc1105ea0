// The shared main of the test programs: the library is started as the
// entries start it, the tests run, and everything is released.
#include <gtest/gtest.h>

#include "runtime/runtime.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  vesk::vesk_init(16000000, 100000);
  int r = RUN_ALL_TESTS();
  vesk::vesk_close(vesk::INIT_ALL);
  return r;
}
