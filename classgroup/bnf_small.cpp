// The compact form of the class group record and its expansion, and the
// record recomputed at another precision.
#include "classgroup/classgroup.h"
#include "runtime/runtime.h"

namespace vesk {

GEN smallbnf_build(GEN, double, double, long, long) { vesk_error(e_ARCH, "smallbnf_build"); }

}  // namespace vesk
