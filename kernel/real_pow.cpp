// A power of a machine word as a real: exact while it is shorter than the
// precision, real from then on.
#include "kernel/kernel.h"
#include "runtime/runtime.h"

namespace vesk {

GEN R_pow_uword(ulong a, ulong n, long p) {
  if (a == 1 || n == 0) return real_one(p);
  if (a == 2) {
    if (n >= (1UL << 29)) vesk_error(e_EXPOVF);
    return real_pow2((long)n, p);
  }
  if (n == 1) return real_from_uword(a, p);
  ulong av = avma;
  GEN x = int_from_uword(a);
  bool real = false;
  // left to right over the bits of n after the leading one
  for (int bit = 30 - W_clz(n); bit >= 0; bit--) {
    if (!real && typ(x) == t_INT && lgefint(x) >= p) {
      x = real_from_int(x, p);
      real = true;
    }
    x = real ? R_mul(x, x) : Z_sqr(x);
    if ((n >> bit) & 1) x = real ? R_mul_uword(a, x) : Z_mul_uword(a, x);
  }
  if (typ(x) == t_INT) x = real_from_int(x, p);
  return gerepile_leaf(av, x);
}

}  // namespace vesk
