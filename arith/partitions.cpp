// The number of partitions p(n), from the convergent series of Hardy,
// Ramanujan and Rademacher summed in floating point at a precision chosen
// from the size of p(n), then rounded.
#include <cmath>
#include <cstdint>

#include "arith/arith.h"
#include "generic/generic.h"
#include "kernel/int.h"
#include "kernel/real.h"
#include "runtime/runtime.h"
#include "transcendental/transcendental.h"

namespace vesk {

namespace {

// The series needs about 0.24 sqrt(n) terms at a precision that grows like
// sqrt(n), and coefficients A_k that are sums over k residues with a
// Dedekind sum of cost k: the cost grows like n^(3/2).  At this bound a call
// takes under a minute; ten times more, half an hour.
const long NUMBPART_MAX = 100000000;

// k s(h, k) as num/den for gcd(h, k) = 1: closed forms for the common
// cases, else the direct sum (bounded by k^3, which fits 63 bits for every
// k the bound above allows: k <= 0.24 sqrt(10^8) + 5).
void dedekind_ks(long h, long k, int64_t* num, int64_t* den) {
  int64_t K = k, H = h;
  if (h == 1) {
    *num = (K - 1) * (K - 2);
    *den = 12;
  } else if (h == 2) {
    *num = (K - 1) * (K - 5);
    *den = 24;
  } else if (k % h == 1) {
    *num = ((K - 1) / H) * (K - 1 - H * H);
    *den = 12;
  } else if (k % h == 2) {
    *num = ((K - 2) / H) * (2 * K - 1 - H * H);
    *den = 24;
  } else {
    int64_t s = 0, r = 0;
    for (int64_t j = 1; j < K; j++) {
      r += H;
      if (r >= K) r -= K;  // r = j h mod k
      s += j * (2 * r - K);
    }
    *num = s;
    *den = 2 * K;
  }
}

// A_k(n) = sum over h prime to k of cos(pi (s(h, k) - 2 h n / k)), at p words.
GEN numbpart_coeff(long k, ulong nk, long p) {
  ulong av = avma;
  GEN pi = Pi(p), sum = real_zero_prec(p);
  for (long h = 1; h < k; h++) {
    if (W_gcd(h, k) != 1) continue;
    int64_t num, den;
    dedekind_ks(h, k, &num, &den);
    int64_t r = (int64_t)(((uint64_t)h * nk) % (uint64_t)k);
    // x = s(h, k) - 2 r / k = (num - 2 r den) / (den k), reduced modulo 2;
    // den k <= 2 k^2 fits a word for every k the bound allows
    int64_t D = den * k, X = (num - 2 * r * den) % (2 * D);
    if (X > D) X -= 2 * D;
    if (X < -D) X += 2 * D;
    if (!X) {
      sum = R_add_sword(1, sum);
      continue;
    }
    GEN angle = R_div_sword(R_mul_sword((long)X, pi), (long)D);
    sum = R_add(sum, R_trig_helper(angle));
  }
  return gc_result(av, sum);
}

}  // namespace

GEN numbpart_term(long k, GEN a, GEN b, long prec) {
  ulong av = avma;
  GEN z = R_div_sword(a, k);
  GEN e = R_exp(z), ei = R_div(real_one(prec), e);
  GEN ch = R_div_sword(R_add(e, ei), 2), sh = R_div_sword(R_sub(e, ei), 2);
  GEN t = R_sub(R_mul(z, ch), sh);
  GEN sk = R_sqrt_abs(real_from_word(k, prec));
  return gc_result(av, R_mul(R_mul(b, sk), t));
}

GEN numbpart(GEN n) {
  ulong av = avma;
  if (typ(n) != t_INT) vesk_error(e_TYPE, "partition function");
  if (sgn(n) < 0) return gen_0;
  if (Z_cmp_sword(2, n) > 0) return gen_1;
  GEN limit = Z_pow_words(10, 15);
  if (Z_cmp(n, limit) >= 0) vesk_error(e_MISC, "arg to partition function must be < 10^15");
  if (Z_cmp_sword(NUMBPART_MAX, n) < 0)
    vesk_error(e_MISC, "arg to partition function must be <= 10^8 (the series would take hours)");
  long nn = int_to_word(n);
  double dn = (double)nn;
  // log p(n) ~ log S, S = exp(pi sqrt(2n/3)) / (4 sqrt(3) n)
  double L = 3.141592653589793 * std::sqrt(2 * dn / 3) - std::log(4 * std::sqrt(3.0) * dn);
  long prec = (long)(4 + (25 + L / 0.6931471805599453) / 32);
  long N = (long)(0.24 * std::sqrt(dn) + 5);
  GEN pi = Pi(prec);
  GEN lambda = R_sqrt_abs(R_div_sword(real_from_word(24 * nn - 1, prec), 24));
  GEN a = R_mul(R_mul(pi, R_sqrt_abs(R_div_sword(real_from_word(2, prec), 3))), lambda);
  GEN l3 = R_mul(R_mul(lambda, lambda), lambda);
  GEN b = R_div(real_one(prec), R_mul(R_mul(pi, R_sqrt_abs(real_from_word(8, prec))), l3));
  GEN sum = numbpart_term(1, a, b, prec);
  ulong lim = gc_limit(avma);
  for (long k = 2; k <= N; k++) {
    GEN A;
    if (k == 2) {
      A = real_from_word((nn & 1) ? -1 : 1, prec);
    } else {
      long pk = 2 * prec / k + 1;
      if (pk < 4) pk = 4;
      A = numbpart_coeff(k, (ulong)nn % (ulong)k, pk);
    }
    // terms below exp(-L/k) cannot change the rounding
    if (!sgn(A) || std::log(std::fabs(rtodbl(A))) <= -L / k) continue;
    sum = R_add(sum, R_mul(A, numbpart_term(k, a, b, prec)));
    if (low_stack(lim)) gerepile_all(av, 4, &sum, &a, &b, &lambda);
  }
  return gc_result(av, ground(sum));
}

}  // namespace vesk
