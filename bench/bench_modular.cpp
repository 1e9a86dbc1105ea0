// Residue arithmetic against GMP on identical operands, in one run: powers
// modulo N across the switches of the reduction method (Montgomery below 70
// words, plain division, floating inverse above 139), Kronecker symbols,
// integer square roots and integer powers.  Prints the time per operation
// and the ratio vesk / GMP.  It measures, never asserts.
//
//   bench_modular [seconds per figure, default 0.2]
// GMP is optional: without it the peer's column shows "-".

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "arith/modular.h"
#include "bench/bench.h"
#include "kernel/kernel.h"
#include "runtime/runtime.h"
#include "transcendental/transcendental.h"

using namespace vesk;

namespace {

double budget = 0.2;
volatile long sink;

template <class F>
double per_call(F f) {
  return bench::per_call(f, budget);
}

GEN random_int(std::mt19937& rng, long limbs, bool odd) {
  GEN x = alloc_int((ulong)limbs + 2);
  x[1] = (long)(sign_field(1) | (ulong)(limbs + 2));
  for (long i = 2; i < limbs + 2; i++) x[i] = (long)rng();
  x[2] |= (long)0x80000000UL;
  if (odd)
    x[limbs + 1] |= 1;
  else
    x[limbs + 1] &= ~1L;
  return x;
}

GMP_ONLY(void to_mpz(mpz_t z, GEN x) {
  mpz_import(z, (size_t)(lgefint(x) - 2), 1, sizeof(long), 0, 0, x + 2);
  if (sgn(x) < 0) mpz_neg(z, z);
})

void row(const char* op, long limbs, const char* note, double v, double g) {
  if (g < 0)
    printf("%-10s %6ld %-6s %14.3f %14s %8s\n", op, limbs, note, v * 1e6, "-", "-");
  else
    printf("%-10s %6ld %-6s %14.3f %14.3f %8.2f\n", op, limbs, note, v * 1e6, g * 1e6, v / g);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) budget = atof(argv[1]);
  vesk_init(64000000, 100000);
  std::mt19937 rng(2024);
  printf("%-10s %6s %-6s %14s %14s %8s\n", "op", "limbs", "N", "vesk (us)", "GMP (us)", "ratio");
  GMP_ONLY(mpz_t a, n, m, r; mpz_inits(a, n, m, r, nullptr);)
  double g = -1;
  for (long limbs : {1L, 2L, 8L, 32L, 67L, 68L, 137L, 140L, 300L}) {
    for (bool odd : {true, false}) {
      ulong av = avma;
      GEN N = random_int(rng, limbs, odd);
      GEN x = random_int(rng, limbs, true);
      GEN e = random_int(rng, limbs > 32 ? 4 : limbs, true);
      GMP_ONLY(to_mpz(m, N); to_mpz(a, x); to_mpz(n, e);)
      ulong mark = avma;
      double v = per_call([&] {
        Fp_power(x, e, N);
        avma = mark;
      });
      GMP_ONLY(g = per_call([&] { mpz_powm(r, a, n, m); });)
      row("Fp_power", limbs, odd ? "odd" : "even", v, g);
      avma = av;
    }
  }
  for (long limbs : {1L, 4L, 32L, 300L}) {
    ulong av = avma;
    GEN x = random_int(rng, limbs, false), y = random_int(rng, limbs, true);
    GMP_ONLY(to_mpz(a, x); to_mpz(n, y);)
    double v = per_call([&] { sink = kronecker_int(x, y); });
    GMP_ONLY(g = per_call([&] { sink = mpz_kronecker(a, n); });)
    row("kronecker", limbs, "", v, g);
    ulong mark = avma;
    v = per_call([&] {
      sqrtint(x);
      avma = mark;
    });
    GMP_ONLY(g = per_call([&] { mpz_sqrt(r, a); });)
    row("sqrtint", limbs, "", v, g);
    v = per_call([&] {
      Z_pow_word(x, 13);
      avma = mark;
    });
    GMP_ONLY(g = per_call([&] { mpz_pow_ui(r, a, 13); });)
    row("x^13", limbs, "", v, g);
    avma = av;
  }
  GMP_ONLY(mpz_clears(a, n, m, r, nullptr);)
  vesk_close(INIT_ALL);
  return 0;
}
