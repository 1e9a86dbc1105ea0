// Pi by the arithmetic-geometric mean, kept in the constant cache and
// copied at the precision asked for.
#include "generic/generic.h"
#include "kernel/kernel.h"
#include "runtime/runtime.h"
#include "transcendental/transcendental.h"

namespace vesk {

// Gauss and Legendre: a, b run to their common mean while t collects the
// squared differences; pi = (a + b)^2 / 4t.  The work is one word longer
// than the cache so that its rounding is right to the last bit.
void pi_cache_fill(long p) {
  if (pi_cache && lg(pi_cache) >= p) return;
  ulong cw = codeword(t_REAL, (ulong)p) | CLONE_BIT;  // error 26 before anything
  ulong av = avma;
  long l = p + 1;
  GEN a = real_one(l);
  GEN b = alloc_real_inline((ulong)l);
  R_set(R_sqrt_abs(real_from_word(2, l)), b);
  set_expo(b, expo(b) - 1);  // 1 / sqrt 2
  GEN t = real_pow2(-2, l);
  const long stop = -32 * (p - 2);
  for (long k = 0;; k++) {
    ulong av1 = avma;
    GEN d = R_sub(b, a);
    if (!sgn(d) || expo(d) < stop) {
      avma = av1;
      break;
    }
    GEN a1 = R_add(a, b);
    set_expo(a1, expo(a1) - 1);
    GEN b1 = R_sqrt_abs(R_mul(a, b));
    GEN d2 = R_mul(d, d);
    set_expo(d2, expo(d2) + k - 2);
    GEN t1 = R_sub(t, d2);
    R_set(a1, a);
    R_set(b1, b);
    R_set(t1, t);
    avma = av1;
  }
  set_expo(t, expo(t) + 2);
  GEN s = R_add(a, b);
  GEN pi = R_div(R_mul(s, s), t);
  GEN z = newbloc(p);
  z[0] = (long)cw;
  R_set(pi, z);
  avma = av;
  if (pi_cache) bloc_kill(pi_cache);
  pi_cache = z;
}

GEN Pi(long p) {
  pi_cache_fill(p);
  GEN z = alloc_real_inline((ulong)p);
  R_set(pi_cache, z);
  return z;
}

GEN Pi_mul2n(long n, long p) {
  GEN z = Pi(p);
  set_expo(z, expo(z) + n);
  return z;
}

GEN C_unit_helper(long n, long p) {
  GEN z = alloc_typed(3, t_COMPLEX);
  z[1] = (long)gen_0;
  z[2] = (long)Pi_mul2n(n, p);
  return z;
}

GEN C_helper2(long p) { return C_unit_helper(1, p); }

}  // namespace vesk
