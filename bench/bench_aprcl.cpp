// The Jacobi-sum primality proof on primes of 100 to 300 digits: for each
// size, the primes that follow a few seeded random starts, the mean time
// of one proof, and the growth from the previous size as a ratio and as
// the exponent d of time ~ digits^d, in processor seconds.  No peer: neither Debian nor the
// other registries reached here offer a proving primality test for
// Python, so the figures are absolute.  It measures, never asserts.
//
//   bench_aprcl [primes per size, default 3]
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "arith/primality.h"
#include "bench/bench.h"
#include "kernel/kernel.h"
#include "runtime/runtime.h"

using namespace vesk;

namespace {

// A random integer of exactly `digits` decimal digits.
GEN random_digits(std::mt19937& rng, long digits) {
  GEN x = gen_0;
  for (long i = 0; i < digits; i++) {
    ulong d = rng() % 10;
    if (i == 0 && d == 0) d = 1;
    x = Z_add_sword(Z_mul_uword(10, x), (long)d);
  }
  return x;
}

}  // namespace

int main(int argc, char** argv) {
  long per_size = argc > 1 ? std::atol(argv[1]) : 3;
  if (per_size < 1) per_size = 1;
  vesk_init(64000000, 100000);
  std::mt19937 rng(20261227);
  const long sizes[] = {100, 150, 200, 250, 300};
  std::printf("digits  primes   s per proof   growth   exponent\n");
  double prev = 0;
  long prev_digits = 0;
  for (long digits : sizes) {
    double total = 0;
    for (long i = 0; i < per_size; i++) {
      ulong av = avma;
      GEN p = nextprime(random_digits(rng, digits));
      double t0 = bench::cpu_seconds();
      long ok = aprcl_proves_prime(p);
      total += bench::cpu_seconds() - t0;
      if (!ok) std::printf("  (a probable prime of %ld digits was not proved)\n", digits);
      avma = av;
    }
    double mean = total / (double)per_size;
    if (prev > 0)
      std::printf("%6ld  %6ld  %12.3f  %7.2f  %9.2f\n", digits, per_size, mean, mean / prev,
                  std::log(mean / prev) / std::log((double)digits / (double)prev_digits));
    else
      std::printf("%6ld  %6ld  %12.3f        -          -\n", digits, per_size, mean);
    prev = mean;
    prev_digits = digits;
  }
  vesk_close(INIT_ALL);
  return 0;
}
