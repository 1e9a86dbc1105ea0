// The factor base of the class group computation, its sub factor base and
// the table of reduced powers of the sub-factor-base ideals.
#include "classgroup/buch.h"
#include "runtime/runtime.h"

namespace vesk {

GEN fb_build(factor_base*, GEN, long, long) { vesk_error(e_ARCH, "fb_build"); }
void weighted_g_build(GEN, factor_base*, long) { vesk_error(e_ARCH, "weighted_g_build"); }
bool fb_suitable(const factor_base*, GEN, long) { vesk_error(e_ARCH, "fb_suitable"); }
long sub_factor_base_choose(factor_base*, GEN, double) { vesk_error(e_ARCH, "sub_factor_base_choose"); }
long change_sub_factor_base(factor_base*, GEN, GEN) { vesk_error(e_ARCH, "change_sub_factor_base"); }
void powFBgen(factor_base*, relation_cache*, GEN) { vesk_error(e_ARCH, "powFBgen"); }
void power_tables_free(factor_base*) {}

}  // namespace vesk
