#include <gtest/gtest.h>

#include "runtime/print.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  vesk::vesk_init(16000000, 100000);
  vesk::init_interp_record();  // until start-up fills the settings record itself
  int r = RUN_ALL_TESTS();
  vesk::interp_record_free();
  vesk::vesk_close(7);
  return r;
}
