// TEMPORARY weak stand-ins for routines of other directories, until they
// land: the simple cases, error 16 naming the routine for everything else.  A strong definition elsewhere replaces each of them.
#include <cstring>

#include "generic/generic.h"
#include "interpreter/pending.h"
#include "kernel/kernel.h"

namespace vesk {

[[noreturn]] static void missing(const char* name) {
  error_context = name;
  vesk_error(e_ARCH);
}

#define WEAK __attribute__((weak))

WEAK GEN deriv(GEN, long) { missing("deriv"); }
WEAK GEN gtrans(GEN x) {
  long t = typ(x);
  if (t != t_VEC && t != t_COL) missing("gtrans");
  GEN z = gdup(x);
  set_typ(z, t == t_VEC ? t_COL : t_VEC);
  return z;
}
WEAK long length(GEN x) {
  switch (typ(x)) {
    case t_INT: return lgefint(x) - 2;
    case t_STR: return (long)std::strlen((char*)(x + 1));
    case t_LIST: return lgeflist(x) - 2;
    case t_VEC: case t_COL: case t_MAT: case t_VECSMALL: return lg(x) - 1;
    default: missing("length");
  }
}
WEAK GEN bigO_make(GEN, long) { missing("bigO_make"); }

}  // namespace vesk
