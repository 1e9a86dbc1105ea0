// Builders shared by the tests of orders, assignment, extrema and lists.
#pragma once

#include <cstring>

#include "../generic/build.h"

namespace vt {

// A deep copy of x whose integers have room for n limbs, as a target of
// assignments that must not run out of words.
inline GEN roomy(GEN x, long n = 6) {
  using namespace vesk;
  long t = typ(x);
  if (t == t_INT) {
    GEN z = alloc_int((ulong)n + 2);
    long l = lgefint(x);
    for (long i = 1; i < l; i++) z[i] = x[i];
    if (l == 2) z[1] = 2;
    return z;
  }
  if (is_leaf_type(t)) return gdup(x);
  long l = lg(x), fc = first_comp(t);
  GEN z = alloc_words((ulong)l);
  z[0] = (long)((ulong)x[0] & ~CLONE_BIT);
  for (long i = 1; i < fc; i++) z[i] = x[i];
  for (long i = fc; i < comp_end(x); i++) z[i] = (long)roomy(comp(x, i), n);
  return z;
}

// The number of blocks on the clone heap.
inline long heap_blocks() {
  vesk::ulong av = vesk::avma;
  long n = vesk::int_to_word(vesk::comp(vesk::getheap(), 1));
  vesk::avma = av;
  return n;
}

inline GEN Str(const char* s) {
  long n = (long)std::strlen(s);
  GEN z = vesk::alloc_typed((vesk::ulong)(n + 4) / 4 + 1, vesk::t_STR);
  std::memcpy(z + 1, s, (size_t)n + 1);
  return z;
}

}  // namespace vt
