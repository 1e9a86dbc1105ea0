// Text of objects.
#include <cstdio>
#include <cstring>

#include "runtime/runtime.h"

namespace vesk {

const char* type_name(long t) {
  static const char* const names[23] = {
      nullptr,  "t_INT",   "t_REAL",  "t_INTMOD", "t_FRAC", nullptr, "t_COMPLEX", "t_PADIC",
      "t_QUAD", "t_POLMOD", "t_POL",  "t_SER",    nullptr,  "t_RFRAC", nullptr,   "t_QFR",
      "t_QFI",  "t_VEC",   "t_COL",   "t_MAT",    "t_LIST", "t_STR",  "t_VECSMALL"};
  if (t < 0 || t > 22 || !names[t]) vesk_error(e_MISC, "unknown type %ld", t);
  return names[t];
}

char* gen_to_cstr(GEN x) {
  if (typ(x) == t_STR) return vesk_strdup((const char*)(x + 1));
  char buf[32];
  if (typ(x) == t_INT && lgefint(x) <= 3) {
    std::snprintf(buf, sizeof buf, "%s%lu", sgn(x) < 0 ? "-" : "", lgefint(x) == 2 ? 0UL : (ulong)x[2]);
    return vesk_strdup(buf);
  }
  vesk_error(e_ARCH, "printing %s", type_name(typ(x)));
}

}  // namespace vesk
