// Gamma, zeta(3) and zeta(1/2 + 14 i) against MPFR (built for the same
// 32-bit target, in the same program; it has no complex zeta) and mpmath
// (CPython, a separate process timed by bench/py_special_peer.py) at the
// same number of bits, in one run.  Prints microseconds per call and the
// ratios vesk / MPFR and vesk / mpmath.  It measures, never asserts.
//
//   bench_special [seconds per figure, default 0.2] [--no-python]
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include <unistd.h>

#include "bench/bench.h"
#include "generic/generic.h"
#include "kernel/kernel.h"
#include "runtime/runtime.h"
#include "transcendental/transcendental.h"

using namespace vesk;

namespace {

double budget = 0.2;

template <class F>
double per_call(F f) {
  return bench::per_call_best(f, budget);
}

// A real of l words in [2^(e-1), 2^e) with random low words.
GEN random_real(std::mt19937& rng, long l, long e) {
  GEN x = alloc_real_inline((ulong)l);
  x[1] = (long)(sign_field(1) | expo_field(e - 1));
  for (long i = 2; i < l; i++) x[i] = (long)rng();
  x[2] |= (long)0x80000000UL;
  return x;
}

// The mantissa as hexadecimal words and the exponent of its last bit.
std::string hex_mantissa(GEN x, long* e) {
  std::string s;
  char buf[16];
  for (long i = 2; i < lg(x); i++) {
    snprintf(buf, sizeof buf, "%08lx", (ulong)x[i]);
    s += buf;
  }
  *e = expo(x) - 32 * (lg(x) - 2) + 1;
  return s;
}

const char* const names[] = {"gamma", "zeta3", "zetacx"};
constexpr int NOPS = 3;

}  // namespace

int main(int argc, char** argv) {
  bool python = true;
  for (int i = 1; i < argc; i++) {
    if (!strcmp(argv[i], "--no-python"))
      python = false;
    else
      budget = atof(argv[i]);
  }
  vesk_init(64000000, 500000);
  std::mt19937 rng(1414);
  const long digits[] = {100, 1000};
  struct result {
    double v, m, py;
  } res[2][NOPS] = {};
  char path[] = "/tmp/vesk_bench_specialXXXXXX";
  int fd = mkstemp(path);
  FILE* args = fd >= 0 ? fdopen(fd, "w") : nullptr;
  for (int d = 0; d < 2; d++) {
    long l = (long)std::ceil(digits[d] * 3.321928094887362 / 32) + 2, bits = 32 * (l - 2);
    ulong av = avma;
    GEN x = random_real(rng, l, 4);  // in [8, 16)
    GEN s = make_complex(real_pow2(-1, l), real_from_word(14, l));
    long e;
    std::string h = hex_mantissa(x, &e);
    GEN (*const vf[NOPS])(GEN, long) = {
        [](GEN a, long p) { return ggamma(a, p); }, [](GEN, long p) { return szeta(3, p); },
        [](GEN a, long p) { return gzeta(a, p); }};
    GEN in[NOPS] = {x, x, s};
    for (int k = 0; k < NOPS; k++) {
      ulong mark = avma;
      vf[k](in[k], l);  // constants and Bernoulli numbers cached before timing
      avma = mark;
      res[d][k].v = per_call([&] { vf[k](in[k], l); avma = mark; });
      if (args) fprintf(args, "%s %ld %s %ld\n", names[k], bits, h.c_str(), e);
    }
#ifdef VESK_HAVE_MPFR
    mpfr_t fx, fz;
    mpfr_init2(fx, (mpfr_prec_t)bits);
    mpfr_init2(fz, (mpfr_prec_t)bits);
    mpfr_set_str(fx, h.c_str(), 16, MPFR_RNDN);
    mpfr_mul_2si(fx, fx, e, MPFR_RNDN);
    mpfr_gamma(fz, fx, MPFR_RNDN);
    res[d][0].m = per_call([&] { mpfr_gamma(fz, fx, MPFR_RNDN); });
    mpfr_zeta_ui(fz, 3, MPFR_RNDN);
    res[d][1].m = per_call([&] { mpfr_zeta_ui(fz, 3, MPFR_RNDN); });
    mpfr_clear(fx);
    mpfr_clear(fz);
#endif
    avma = av;
  }
  if (args) fclose(args);
  if (python && fd >= 0) {
    std::string cmd = std::string("/usr/bin/python3 ") + VESK_BENCH_DIR + "/py_special_peer.py " + path + " " +
                      std::to_string(budget);
    FILE* p = popen(cmd.c_str(), "r");
    char op[16];
    long bits;
    double us;
    for (int i = 0; p && i < 2 * NOPS && fscanf(p, "%15s %ld %lf", op, &bits, &us) == 3; i++)
      res[i / NOPS][i % NOPS].py = us * 1e-6;
    if (p) pclose(p);
  }
  if (fd >= 0) unlink(path);
  printf("%-7s %7s %7s %12s %12s %10s %12s %10s\n", "op", "digits", "bits", "vesk us", "MPFR us", "vesk/MPFR",
         "mpmath us", "vesk/mpm");
  for (int d = 0; d < 2; d++) {
    long l = (long)std::ceil(digits[d] * 3.321928094887362 / 32) + 2;
    for (int k = 0; k < NOPS; k++) {
      const result& r = res[d][k];
      printf("%-7s %7ld %7ld %12.3f %12.3f %10.2f %12.3f %10.2f\n", names[k], digits[d], 32 * (l - 2), r.v * 1e6,
             r.m * 1e6, r.m > 0 ? r.v / r.m : 0.0, r.py * 1e6, r.py > 0 ? r.v / r.py : 0.0);
    }
  }
  // zeta(3) alone at 10000 digits (gamma and the complex zeta take far
  // longer there): against MPFR only
  {
    long l = (long)std::ceil(10000 * 3.321928094887362 / 32) + 2, bits = 32 * (l - 2);
    ulong mark = avma;
    szeta(3, l);
    avma = mark;
    double v = per_call([&] { szeta(3, l); avma = mark; }), m = 0;
#ifdef VESK_HAVE_MPFR
    mpfr_t fz;
    mpfr_init2(fz, (mpfr_prec_t)bits);
    mpfr_zeta_ui(fz, 3, MPFR_RNDN);
    m = per_call([&] { mpfr_zeta_ui(fz, 3, MPFR_RNDN); });
    mpfr_clear(fz);
#endif
    printf("%-7s %7d %7ld %12.3f %12.3f %10.2f %12s %10s\n", "zeta3", 10000, bits, v * 1e6, m * 1e6,
           m > 0 ? v / m : 0.0, "-", "-");
  }
  vesk_close(INIT_ALL);
  return 0;
}
