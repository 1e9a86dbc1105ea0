// Real products, quotients and square roots against GMP's mpf at the same
// number of mantissa bits, on identical operands, in one run.  Prints a
// table of the time per operation and the ratio vesk / GMP.  It measures,
// never asserts.
//
//   bench_real [seconds per figure, default 0.2]
// GMP is optional: without it the peer's column shows "-".

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "bench/bench.h"
#include "kernel/kernel.h"
#include "runtime/runtime.h"

using namespace vesk;

namespace {

double budget = 0.2;

template <class F>
double per_call(F f) {
  return bench::per_call(f, budget);
}

GEN random_real(std::mt19937& rng, long l, long e) {
  GEN x = alloc_real_inline((ulong)l);
  x[1] = (long)(sign_field(1) | expo_field(e));
  for (long i = 2; i < l; i++) x[i] = (long)rng();
  x[2] |= (long)0x80000000UL;
  return x;
}

#ifdef VESK_HAVE_GMP
// The same value as an mpf of the same number of mantissa bits.
void to_mpf(mpf_t f, GEN x) {
  long l = lg(x), n = l - 2;
  mpz_t m;
  mpz_init(m);
  mpz_import(m, (size_t)n, 1, sizeof(long), 0, 0, x + 2);
  mpf_set_z(f, m);
  long sh = expo(x) - 32 * n + 1;
  if (sh >= 0)
    mpf_mul_2exp(f, f, (mp_bitcnt_t)sh);
  else
    mpf_div_2exp(f, f, (mp_bitcnt_t)-sh);
  mpz_clear(m);
}
#endif

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) budget = atof(argv[1]);
  vesk_init(64000000, 100000);
  std::mt19937 rng(12345);
  printf("%-6s %6s %8s %14s %14s %8s\n", "op", "words", "bits", "vesk (us)", "GMP mpf (us)", "ratio");
  for (long words : {3L, 10L, 50L, 300L, 3000L}) {
    long l = words, bits = 32 * (l - 2);
    ulong av = avma;
    GEN x = random_real(rng, l, 3), y = random_real(rng, l, -5);
    GMP_ONLY(mpf_t fx, fy, fz; mpf_init2(fx, (mp_bitcnt_t)bits); mpf_init2(fy, (mp_bitcnt_t)bits);
             mpf_init2(fz, (mp_bitcnt_t)bits); to_mpf(fx, x); to_mpf(fy, y);)
    ulong mark = avma;
    struct {
      const char* name;
      double v, g;
    } rows[3];
    rows[0] = {"mul", per_call([&] { R_mul(x, y); avma = mark; }), -1};
    rows[1] = {"div", per_call([&] { R_div(x, y); avma = mark; }), -1};
    rows[2] = {"sqrt", per_call([&] { R_sqrt_abs(x); avma = mark; }), -1};
    GMP_ONLY(rows[0].g = per_call([&] { mpf_mul(fz, fx, fy); });
             rows[1].g = per_call([&] { mpf_div(fz, fx, fy); });
             rows[2].g = per_call([&] { mpf_sqrt(fz, fx); });)
    for (auto& r : rows)
      if (r.g < 0)
        printf("%-6s %6ld %8ld %14.3f %14s %8s\n", r.name, words, bits, r.v * 1e6, "-", "-");
      else
        printf("%-6s %6ld %8ld %14.3f %14.3f %8.2f\n", r.name, words, bits, r.v * 1e6, r.g * 1e6, r.v / r.g);
    GMP_ONLY(mpf_clear(fx); mpf_clear(fy); mpf_clear(fz);)
    avma = av;
  }
  vesk_close(INIT_ALL);
  return 0;
}
