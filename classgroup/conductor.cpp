// Conductors of abelian extensions given by a ray class group and a
// congruence subgroup, the norm group of a relative polynomial and its
// conductor.
#include "classgroup/classgroup.h"
#include "runtime/runtime.h"

namespace vesk {

namespace {
[[noreturn]] void not_built(const char* name) {
  error_context = name;
  vesk_error(e_ARCH);
}
}  // namespace

GEN bnr_from_args(GEN, GEN, GEN, GEN*, long) { not_built("bnr_from_args"); }
GEN ray_subgroup_check(GEN, GEN, GEN*, bool, const char*) { not_built("ray_subgroup_check"); }
GEN conductor(GEN, GEN, long) { not_built("conductor"); }
GEN bnrconductorofchar(GEN, GEN) { not_built("bnrconductorofchar"); }
GEN rnfnormgroup(GEN, GEN) { not_built("rnfnormgroup"); }
GEN rnfconductor(GEN, GEN, long) { not_built("rnfconductor"); }

}  // namespace vesk
