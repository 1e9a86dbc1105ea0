// Products of ranges of machine integers and the factorial.
#include "arith/arith.h"
#include "kernel/kernel.h"
#include "generic/generic.h"
#include "runtime/runtime.h"

namespace vesk {

static GEN mul_int(GEN x, GEN y) { return Z_mul(x, y); }

// Short ranges are multiplied one word at a time. Longer ones are paired
// from both ends into two-word factors of nearly equal size, whose balanced
// product tree collects as it climbs: the stack then holds a small multiple
// of the result, never every level of the tree at once.
GEN int_range_product(ulong a, ulong b) {
  if (a > b) return gen_1;
  if (a == 0) return gen_0;
  const ulong av = avma;
  const ulong n = b - a + 1;
  if (n < 61) {
    GEN r = int_from_uword(a);
    for (ulong i = a + 1; i <= b && i > a; i++) r = Z_mul_uword(i, r);
    return gerepile_int(av, r);
  }
  const ulong pairs = n / 2;
  GEN v = alloc_typed(pairs + (n & 1) + 1, t_VEC);
  for (ulong k = 0; k < pairs; k++) v[k + 1] = (long)Z_mul_uwords(a + k, b - k);
  if (n & 1) v[pairs + 1] = (long)int_from_uword(a + pairs);
  return gerepile_copy(av, vec_prod_tree(v, mul_int));
}

GEN factorial_int(long n) {
  if (n < 0) vesk_error(e_MISC, "negative argument in factorial function");
  if (n < 2) return gen_1;
  return int_range_product(2, (ulong)n);
}

}  // namespace vesk
