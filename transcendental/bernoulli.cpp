// Bernoulli numbers: the cached table of reals B_0, B_2, ..., the exact
// rationals (from 1/zeta(n) and the von Staudt-Clausen denominator) and
// vectors of them.
#include <cmath>

#include "arith/primality.h"
#include "generic/generic.h"
#include "kernel/kernel.h"
#include "runtime/runtime.h"
#include "transcendental/transcendental.h"
#include "transcendental/transcendental_local.h"

namespace vesk {

// The table is one heap block: word 0 the last index n held (B_0 ... B_2n),
// word 1 the length L of each real, then the reals, B_2k at 2 + k L.
static GEN bern_slot(GEN t, long k) { return t + 2 + k * t[1]; }

bool bern_cached(long n, long p) {
  return bern_cache && bern_cache[0] >= n && bern_cache[1] >= p;
}

GEN bern_entry(long k) { return bern_slot(bern_cache, k); }

// x times the product a b of two words, as one multiplication when the
// product fits a word.
GEN R_mul_words(GEN x, ulong a, ulong b) {
  uint64_t ab = (uint64_t)a * b;
  if (ab <= 0xffffffffULL) return R_mul_uword((ulong)ab, x);
  return R_mul_uword(b, R_mul_uword(a, x));
}

GEN R_div_words(GEN x, ulong a, ulong b) {
  uint64_t ab = (uint64_t)a * b;
  if (ab < 0x80000000ULL) return R_div_sword(x, (long)ab);
  return R_div_sword(R_div_sword(x, (long)a), (long)b);
}

// t f(i) with f(i) = 4 (k + 1 - i)(2k - 2i + 3) / (i (2i - 1)).
static GEN bern_step(GEN t, long k, long i) {
  t = R_mul_words(t, 4 * (ulong)(k + 1 - i), (ulong)(2 * k - 2 * i + 3));
  return R_div_words(t, (ulong)i, (ulong)(2 * i - 1));
}

void bern_cache_fill(long n, long p) {
  if (n < 0) n = 0;
  if (bern_cached(n, p + 1)) return;
  long L = p + 1;
  codeword(t_REAL, (ulong)L);  // error 26 before anything
  GEN old = bern_cache;
  // The table's size is checked before it is formed: a huge n would wrap it.
  uint64_t words = (uint64_t)n * (uint64_t)L + 3 + (uint64_t)L;
  if (words > 0x1fffffffULL) vesk_error(e_MEM);
  GEN t = newbloc((long)words);
  t[0] = n;
  t[1] = L;
  for (long k = 0; k <= n; k++) bern_slot(t, k)[0] = (long)codeword(t_REAL, (ulong)L);
  ulong av = avma;
  R_set(real_one(L), bern_slot(t, 0));
  long start = 1;
  if (old && old[1] >= L) {
    long m = old[0] < n ? old[0] : n;
    for (long k = 1; k <= m; k++) R_set(bern_slot(old, k), bern_slot(t, k));
    start = m + 1;
  }
  if (start == 1 && n >= 1) {
    R_set(R_div_sword(real_one(L), 6), bern_slot(t, 1));
    start = 2;
  }
  if (debug_level && start <= n)
    err_printf("caching Bernoulli numbers 2*%ld to 2*%ld, prec = %ld\n", start, n, p);
  for (long k = start; k <= n; k++) {
    if (pending_interrupts) ctrlc_dispatch();
    GEN s = bern_step(bern_slot(t, k - 1), k, k - 1);
    for (long i = k - 2; i >= 1; i--) {
      s = bern_step(R_add(bern_slot(t, i), s), k, i);
      if ((i & 127) == 0) {
        // park the partial value in its slot to keep the stack short
        R_set(s, bern_slot(t, k));
        avma = av;
        s = bern_slot(t, k);
      }
    }
    GEN b = R_div_sword(R_sword_sub(2 * k, s), 2 * k + 1);
    if (sgn(b)) set_expo(b, expo(b) - 2 * k);
    R_set(b, bern_slot(t, k));
    avma = av;
  }
  if (debug_level && start <= n) timer_msg("Bernoulli");
  bern_cache = t;
  if (old) bloc_kill(old);
}

GEN bernreal(long n, long p) {
  if (n == 1) {
    GEN z = real_one(p);
    set_expo(z, -1);
    set_sgn(z, -1);
    return z;
  }
  if (n < 0 || (n & 1)) return gen_0;
  bern_cache_fill(n / 2 + 1, p);
  GEN z = alloc_real_inline((ulong)p);
  R_set(bern_entry(n / 2), z);
  return z;
}

// The denominator of B_n, n even >= 2: 6 times the primes 2d + 1 > 3 with
// d | n/2 (von Staudt-Clausen).
static GEN bern_denominator(long n) {
  long h = n / 2;
  GEN D = int_from_word(6);
  for (long d = 1; (ulong)d * d <= (ulong)h; d++) {
    if (h % d) continue;
    long e = h / d;
    if (d > 1 && word_isprime((ulong)(2 * d + 1))) D = Z_mul_uword((ulong)(2 * d + 1), D);
    if (e != d && e > 1 && word_isprime((ulong)(2 * e + 1))) D = Z_mul_uword((ulong)(2 * e + 1), D);
  }
  return D;
}

GEN frac_small(long a, long b) { return make_frac(int_from_word(a), int_from_word(b)); }

GEN bernfrac(long n) {
  switch (n) {
    case 0: return gen_1;
    case 1: return frac_small(-1, 2);
    case 2: return frac_small(1, 6);
    case 4: return frac_small(-1, 30);
  }
  if (n < 0 || (n & 1)) return gen_0;
  ulong av = avma;
  GEN D = bern_denominator(n);
  double E = log(rtodbl(real_from_int(D, 3))) + (n + 0.5) * log((double)n) - 2.83787706641 * n + 1.712086;
  long W = (long)ceil(E / NATS_PER_WORD) + 3;
  GEN b = bern_real_zeta(n, inv_szeta_euler(n, E, W), W);
  GEN N = R_mul_Z(D, b);
  // nearest integer, halves upward
  GEN h = real_pow2(-1, lg(N));
  N = floorr(R_add(N, h));
  return gerepile_copy(av, make_frac(N, D));
}

// (2k + 1) B_2k = (2k - 1)/2 - sum_{j<k} binom(2k + 1, 2j) B_2j, exactly.
static GEN bernvec_small(long n) {
  GEN v = alloc_typed((ulong)n + 2, t_VEC);
  v[1] = (long)gen_1;
  for (long k = 1; k <= n; k++) {
    GEN s = frac_small(2 * k - 1, 2);
    GEN b = Z_mul_swords(k, 2 * k + 1);
    for (long j = 1; j < k; j++) {
      s = gminus(s, gtimes(b, comp(v, j + 1)));
      b = Z_divexact(Z_mul(b, Z_mul_swords(2 * k + 1 - 2 * j, k - j)), Z_mul_swords(j + 1, 2 * j + 1));
    }
    v[k + 1] = (long)gquotgs(s, 2 * k + 1);
  }
  return v;
}

GEN bernvec(long n) {
  if (n < 0) return alloc_typed(1, t_VEC);
  ulong av = avma;
  if (n <= 19) return gerepile_copy(av, bernvec_small(n));
  GEN v = alloc_typed((ulong)n + 2, t_VEC);
  for (long k = n; k >= 3; k--) v[k + 1] = (long)bernfrac(2 * k);
  v[1] = (long)gen_1;
  v[2] = (long)frac_small(1, 6);
  v[3] = (long)frac_small(-1, 30);
  return gerepile_copy(av, v);
}

}  // namespace vesk
