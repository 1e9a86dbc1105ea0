// TEMPORARY weak stand-ins for the factorisations over finite fields and
// number fields, until they land: error 16 naming the routine.  A strong
// definition elsewhere replaces each of them.
#include "polfactor/polfactor.h"
#include "runtime/runtime.h"

namespace vesk {

#define WEAK __attribute__((weak))

[[noreturn]] static void missing(const char* name) {
  error_context = name;
  vesk_error(e_ARCH);
}

WEAK GEN factorff(GEN, GEN, GEN) { missing("factorff"); }
WEAK GEN polfnf(GEN, GEN) { missing("polfnf"); }

}  // namespace vesk
