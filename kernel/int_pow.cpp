// Powers of integers and of machine words.
#include "kernel/kernel.h"
#include "runtime/runtime.h"

namespace vesk {

// ---------------------------------------------------------------------------
// Powers of integers on limbs: no intermediate objects but the powers.

static GEN limb_sqr(GEN x) { return Z_sqr_limbs(x + 2, lgefint(x) - 2); }

static GEN limb_mul(GEN x, GEN y) {
  GEN z = Z_mul_limbs(x + 2, y + 2, lgefint(x) - 2, lgefint(y) - 2);
  if (sgn(x) * sgn(y) < 0) set_sgn(z, -1);
  return z;
}

GEN Z_pow_abs(GEN x, ulong n, long s) {
  if (Z_abs_equal_word(1, x)) return s > 0 ? gen_1 : gen_m1;
  if (Z_abs_equal_word(2, x)) {
    GEN z = Z_pow2_uword(n);
    if (s < 0) set_sgn(z, -1);
    return z;
  }
  if (n == 1) {
    GEN z = Z_abs_copy(x);
    if (s < 0) set_sgn(z, -1);
    return z;
  }
  ulong av = avma;
  GEN a = Z_abs_copy(x);
  GEN z = a;
  // left to right over the bits of n after the leading one
  for (int j = 30 - W_clz(n); j >= 0; j--) {
    z = limb_sqr(z);
    if ((n >> j) & 1) z = limb_mul(z, a);
  }
  if (s < 0) set_sgn(z, -1);
  return gerepile_int(av, z);
}

GEN Z_pow_word(GEN x, ulong n) {
  if (!n) return gen_1;
  if (!sgn(x)) return gen_0;
  return Z_pow_abs(x, n, (sgn(x) < 0 && (n & 1)) ? -1 : 1);
}

GEN Z_pow_words(ulong a, ulong n) {
  if (!n) return gen_1;
  if (!a) return gen_0;
  ulong av = avma;
  GEN z = Z_pow_abs(int_from_uword_pos(a), n, 1);
  return gerepile_int(av, z);
}

ulong W_pow(ulong a, ulong n) {
  if (!n) return 1;
  if (a == 2) return n < 32 ? 1UL << n : 0;  // 2^n modulo 2^32, as the product wraps
  ulong y = 1;
  for (ulong i = 0; i < n; i++) y *= a;
  return y;
}

}  // namespace vesk
