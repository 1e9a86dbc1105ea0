// TEMPORARY weak stand-in for the APRCL proof, until it lands: error 16
// naming the routine.  A strong definition elsewhere replaces it.
#include "arith/arith.h"
#include "arith/primality.h"
#include "generic/generic.h"
#include "kernel/kernel.h"
#include "runtime/runtime.h"

namespace vesk {

#define WEAK __attribute__((weak))

[[noreturn]] static void missing(const char* name) {
  error_context = name;
  vesk_error(e_ARCH);
}

WEAK long aprcl_proves_prime(GEN) { missing("aprcl"); }

}  // namespace vesk
