#include <gtest/gtest.h>

#include "arith/arith.h"
#include "runtime/runtime.h"
#include "transcendental/transcendental.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  vesk::vesk_init(16000000, 100000);
  // Start-up builds the table once it is wired in; until then the tests do.
  if (!vesk::prime_diffs) vesk::prime_diffs = vesk::primetab_init(100000);
  int r = RUN_ALL_TESTS();
  vesk::primes_close();
  vesk::vesk_close(7);
  return r;
}
