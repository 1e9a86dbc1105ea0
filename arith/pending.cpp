// TEMPORARY weak stand-ins for the primality proofs, until they land: the
// cases that need no APRCL, error 16 naming the routine for everything
// else.  A strong definition elsewhere replaces each of them.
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

WEAK long Z_isprime_proof(GEN x) {
  if (Z_lt_1e13(x)) return 1;
  return plisprime(x, 0) == gen_1;
}

WEAK long aprcl_proves_prime(GEN) { missing("aprcl"); }

}  // namespace vesk
