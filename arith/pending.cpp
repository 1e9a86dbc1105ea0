// TEMPORARY weak stand-in for the proof of a probable prime, until it
// lands.  A strong definition elsewhere replaces it.
#include "arith/arith.h"
#include "arith/primality.h"
#include "generic/generic.h"
#include "kernel/kernel.h"
#include "runtime/runtime.h"

namespace vesk {

#define WEAK __attribute__((weak))

WEAK long Z_isprime_proof(GEN x) {
  if (Z_lt_1e13(x)) return 1;
  return plisprime(x, 0) == gen_1;
}

}  // namespace vesk
