// The random generator, random integers below a bound, and the kernel's
// block of writable data (tunable thresholds, scratch integers, state).
#include "kernel/kernel_local.h"

namespace vesk {

constexpr long INT3_CODEWORD = (long)(((ulong)t_INT << TYP_SHIFT) | 3);

kernel_block kernel_data = {
    {10, 6, 130, 90, 24, 87, 100, 200, 1000, 6000, -1, -1, 70, 139, 294, 32, 62},
    {INT3_CODEWORD, (long)(0xC0000000UL | 3), 0},
    {INT3_CODEWORD, (long)(0x40000000UL | 3), 0},
    1};

GEN Z_scratch_word(long s) {
  if (!s) return gen_0;
  if (s > 0) {
    kernel_data.scratch_pos[2] = s;
    return kernel_data.scratch_pos;
  }
  kernel_data.scratch_neg[2] = (long)(-(ulong)s);
  return kernel_data.scratch_neg;
}

ulong rand_step() {
  kernel_data.rand_state = (kernel_data.rand_state * 1000276549UL + 12347UL) & 0x7FFFFFFFUL;
  return kernel_data.rand_state;
}

ulong random_limb() {
  ulong s1 = rand_step();
  ulong s2 = rand_step();
  return ((s1 >> 12) << 16) | ((s2 >> 12) & 0xFFFFUL);
}

ulong random_bits(long k) { return rand_step() >> (31 - k); }

long setrand(long n) {
  kernel_data.rand_state = (ulong)n;
  return n;
}

long getrand() { return (long)kernel_data.rand_state; }

GEN Z_random(GEN N) {
  long L = NLIMBS(N);
  if (!L) return gen_0;
  GEN z = new_int(L, 1);
  ulong* zl = LIMBS(z);
  const ulong* nl = LIMBS(N);
  for (long i = 0; i < L; i++) zl[i] = random_limb();
  // The bound on the top limb: below N's top limb when the lower limbs
  // drawn exceed N's (or equal them), up to it otherwise.
  ulong n = nl[0] - 1;
  for (long i = 1; i < L; i++)
    if (zl[i] != nl[i]) {
      if (zl[i] < nl[i]) n = nl[0];
      break;
    }
  if (n != ~0UL) {
    ulong hi;
    W_mul_hilo(zl[0], n + 1, hi);
    zl[0] = hi;
  }
  if (!zl[0]) return Z_normalize(z, 1);
  return z;
}

}  // namespace vesk
