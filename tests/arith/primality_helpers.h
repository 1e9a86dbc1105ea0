// Helpers of the primality tests: integers from decimal text.
#pragma once

#include "kernel/kernel.h"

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

}  // namespace primtest
