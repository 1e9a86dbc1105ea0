#include <gtest/gtest.h>

#include "interpreter/interpreter.h"
#include <string>

#include "runtime/runtime.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  vesk::vesk_init(16000000, 100000);
  // x, y, z, t in this order of priority
  vesk::eval_filtered("[x,y,z,t]");
  int r = RUN_ALL_TESTS();
  vesk::vesk_close(7);
  return r;
}

namespace g3 {
std::string& collected_text() {
  static std::string s;
  return s;
}
}  // namespace g3
