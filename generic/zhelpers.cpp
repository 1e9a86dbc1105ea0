// Integer helpers of the generic operations: collection of results,
// valuations, and a few constructors shared by the files of this directory.
#include <cstring>

#include "generic/generic_local.h"
#include "interpreter/interpreter.h"

namespace vesk {

// Divides out prime powers, reduces machine words modulo an integer and builds the basic
// polynomials and series. Z_pval_rem divides until a remainder appears or lim is reached, a
// negative lim meaning no limit; zero has valuation 0 here, and p must exceed 1 in absolute value.
long Z_pval_rem(GEN x, GEN p, GEN* rest, long lim) {
  ulong av = avma;
  long v = 0;
  if (lgefint(x) == 2) {
    if (rest) *rest = gen_0;
    return 0;
  }
  while (lim < 0 || v < lim) {
    GEN r;
    GEN q = Z_divrem(x, p, &r);
    if (r != gen_0) break;
    x = q;
    v++;
  }
  if (rest)
    *rest = gc_result(av, x);
  else
    avma = av;
  return v;
}

GEN sword_mod_Z(long s, GEN N) {
  if (lgefint(N) == 3) {
    ulong n = (ulong)N[2];
    // Adding 1 before negating avoids overflow for the most negative word. For s = -7 and N = 5, 2
    // becomes 3.
    ulong a = (s < 0 ? (ulong)(-(s + 1)) + 1 : (ulong)s) % n;
    if (s < 0 && a) a = n - a;
    return int_from_uword(a);
  }
  // |s| < N
  if (s >= 0) return int_from_word(s);
  ulong av = avma;
  return gc_result(av, Z_add_sword(N, s));
}

GEN pol_alloc(long l, long v) {
  GEN z = alloc_typed((ulong)l, t_POL);
  z[1] = (long)(sign_field(1) | varn_field(v));
  return z;
}

GEN pol_x(long v) {
  // A table hit is shared, so callers must not modify it.
  if (var_x_table && var_x_table[v] != gnil) return var_x_table[v];
  GEN z = pol_alloc(4, v);
  z[2] = (long)gen_0;
  z[3] = (long)gen_1;
  return z;
}

GEN pol_1(long v) {
  if (var_one_table && var_one_table[v] != gnil) return var_one_table[v];
  GEN z = pol_alloc(3, v);
  z[2] = (long)gen_1;
  return z;
}

GEN ser_alloc(long l, long v, long e) {
  GEN z = alloc_typed((ulong)l, t_SER);
  z[1] = (long)(sign_field(1) | varn_field(v) | valp_field(e));
  return z;
}


}  // namespace vesk
