// The probable-prime test and the search for the next prime against GMP on
// identical numbers, in one run: psp_test on primes (the whole test runs:
// base 2 and the Lucas sequence) and on random odd composites (most stop at
// the small-prime gcds or at base 2; a pool of 64 taken in turn), and
// nextprime from random starts.
// GMP's peer is mpz_probab_prime_p with one round, which is its own
// base-2 and Lucas test without further random bases, and mpz_nextprime.
// Prints the time per call and the ratio vesk / GMP.  It measures, never
// asserts.
//
//   bench_primality [seconds per figure, default 0.2]
// GMP is optional: without it the peer's column shows "-".

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "arith/arith.h"
#include "arith/primality.h"
#include "bench/bench.h"
#include "kernel/kernel.h"
#include "runtime/runtime.h"

using namespace vesk;

namespace {

double budget = 0.2;
volatile long sink;

template <class F>
double per_call(F f) {
  return bench::per_call(f, budget);
}

GEN random_odd(std::mt19937& rng, long limbs) {
  GEN x = alloc_int((ulong)limbs + 2);
  x[1] = (long)(sign_field(1) | (ulong)(limbs + 2));
  for (long i = 2; i < limbs + 2; i++) x[i] = (long)rng();
  x[2] |= (long)0x80000000UL;
  x[limbs + 1] |= 1;
  return x;
}

GMP_ONLY(void to_mpz(mpz_t z, GEN x) {
  mpz_import(z, (size_t)(lgefint(x) - 2), 1, sizeof(long), 0, 0, x + 2);
})

void row(const char* op, long limbs, double v, double g) {
  if (g < 0)
    printf("%-16s %6ld %14.3f %14s %8s\n", op, limbs, v * 1e6, "-", "-");
  else
    printf("%-16s %6ld %14.3f %14.3f %8.2f\n", op, limbs, v * 1e6, g * 1e6, v / g);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) budget = atof(argv[1]);
  vesk_init(64000000, 100000);
  std::mt19937 rng(2027);
  printf("%-16s %6s %14s %14s %8s\n", "op", "limbs", "vesk (us)", "GMP (us)", "ratio");
  GMP_ONLY(mpz_t a, r; mpz_inits(a, r, nullptr);)
  for (long limbs : {2L, 4L, 8L, 16L, 32L}) {
    ulong av = avma;
    GEN start = random_odd(rng, limbs);
    GEN p = nextprime(start);
    double v = per_call([&] { sink = psp_test(p); }), g = -1;
    GMP_ONLY(to_mpz(a, p); g = per_call([&] { sink = mpz_probab_prime_p(a, 1); });)
    row("psp_test prime", limbs, v, g);
    // a pool of random odd numbers, taken in turn
    const int P = 64;
    GEN odd[P];
    GMP_ONLY(mpz_t modd[P];)
    for (int i = 0; i < P; i++) {
      odd[i] = random_odd(rng, limbs);
      GMP_ONLY(mpz_init(modd[i]); to_mpz(modd[i], odd[i]);)
    }
    int k = 0;
    v = per_call([&] { sink = psp_test(odd[k++ & (P - 1)]); });
    k = 0;
    GMP_ONLY(g = per_call([&] { sink = mpz_probab_prime_p(modd[k++ & (P - 1)], 1); });)
    row("psp_test odd", limbs, v, g);
    GMP_ONLY(for (int i = 0; i < P; i++) mpz_clear(modd[i]); to_mpz(a, start);)
    ulong mark = avma;
    v = per_call([&] {
      nextprime(start);
      avma = mark;
    });
    GMP_ONLY(g = per_call([&] { mpz_nextprime(r, a); });)
    row("nextprime", limbs, v, g);
    avma = av;
  }
  GMP_ONLY(mpz_clears(a, r, nullptr);)
  vesk_close(INIT_ALL);
  return 0;
}
