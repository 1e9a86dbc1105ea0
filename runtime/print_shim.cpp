// TEMPORARY stand-ins for kernel routines, until the kernel branches land.
#include "runtime/print.h"

namespace vesk {

__attribute__((weak)) void R_set(GEN, GEN) { vesk_error(e_ARCH, "R_set"); }
__attribute__((weak)) GEN R_mul(GEN, GEN) { vesk_error(e_ARCH, "R_mul"); }
__attribute__((weak)) GEN R_div(GEN, GEN) { vesk_error(e_ARCH, "R_div"); }
__attribute__((weak)) GEN R_mul_uword(ulong, GEN) { vesk_error(e_ARCH, "R_mul_uword"); }
__attribute__((weak)) GEN R_trunc2n(GEN, long) { vesk_error(e_ARCH, "R_trunc2n"); }

}  // namespace vesk
