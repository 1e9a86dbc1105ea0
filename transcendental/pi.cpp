// Pi by the arithmetic-geometric mean or, at high precision, by binary
// splitting of the Chudnovsky series; kept in the constant cache and copied
// at the precision asked for.
#include "generic/generic.h"
#include "kernel/kernel.h"
#include "runtime/runtime.h"
#include "transcendental/transcendental.h"
#include "transcendental/transcendental_local.h"

namespace vesk {

// From this many words, pi by binary splitting (each term of the Chudnovsky
// series gains 47 bits) rather than by the mean (each step a full square
// root and product).
static constexpr long PI_SPLIT_LIMIT = 40;

//   1/pi = 12 sum_k (-1)^k (6k)! (13591409 + 545140134 k)
//              / ((3k)! (k!)^3 640320^(3k + 3/2)),
// the ratio of consecutive terms without their linear factor being
// -(6k - 5)(2k - 1)(6k - 1) / (k^3 640320^3 / 24); pi = 426880 sqrt(10005) Q / T.
static GEN pi_chudnovsky(long l) {
  GEN C = Z_divexact(Z_pow_word(int_from_uword(640320), 3), int_from_uword(24));
  auto leaf = [C](ulong k) -> split_pqt {
    GEN K = int_from_uword(k);
    GEN A = Z_add_sword(Z_mul_sword(545140134, K), 13591409);
    if (!k) return {gen_1, gen_1, A};
    GEN P = Z_mul(Z_mul_swords(6 * (long)k - 5, 2 * (long)k - 1), int_from_uword(6 * k - 1));
    P = Z_neg_copy(P);
    GEN Q = Z_mul(Z_pow_word(K, 3), C);
    return {P, Q, Z_mul(A, P)};
  };
  ulong N = (ulong)(32 * (l - 2) / 47) + 2;
  split_pqt s = binary_split(0, N, leaf);
  GEN r = R_mul_uword(426880, R_sqrt_abs(real_from_word(10005, l)));
  return R_div(R_mul(r, real_from_int(s.Q, l)), real_from_int(s.T, l));
}

// Gauss and Legendre: a, b run to their common mean while t collects the
// squared differences; pi = (a + b)^2 / 4t.
static GEN pi_agm(long l) {
  GEN a = real_one(l);
  GEN b = alloc_real_inline((ulong)l);
  R_set(R_sqrt_abs(real_from_word(2, l)), b);
  set_expo(b, expo(b) - 1);  // 1 / sqrt 2
  GEN t = real_pow2(-2, l);
  const long stop = -32 * (l - 3);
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
  return R_div(R_mul(s, s), t);
}

// The work is one word longer than the cache so that its rounding is right
// to the last bit.
void pi_cache_fill(long p) {
  if (pi_cache && lg(pi_cache) >= p) return;
  ulong cw = codeword(t_REAL, (ulong)p) | CLONE_BIT;  // error 26 before anything
  ulong av = avma;
  long l = p + 1;
  GEN pi = p >= PI_SPLIT_LIMIT ? pi_chudnovsky(l) : pi_agm(l);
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
