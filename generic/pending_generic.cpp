// TEMPORARY weak stand-ins for what the routines of this directory call
// from elsewhere before it exists there: error 16 naming the routine.  A
// strong definition in its own directory replaces each of them.
#include "generic/generic_local.h"

namespace vesk {

#define WEAK __attribute__((weak))

// The change of precision comes with the classical utilities.
WEAK GEN gprec(GEN, long) {
  error_context = "gprec";
  vesk_error(e_ARCH);
}

}  // namespace vesk
