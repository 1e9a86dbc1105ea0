// The elementary functions of a real against MPFR (built for the same
// 32-bit target, in the same program) and mpmath (CPython, a separate
// process timed by bench/py_transc_peer.py) on the same arguments at the
// same number of bits, in one run.  Prints microseconds per call and the
// ratios vesk / MPFR and vesk / mpmath.  It measures, never asserts.
//
//   bench_transc [seconds per figure, default 0.2] [--no-python]
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include <unistd.h>

#ifdef VESK_HAVE_MPFR
#include <mpfr.h>
#endif

#include "kernel/kernel.h"
#include "runtime/runtime.h"
#include "transcendental/transcendental.h"

using namespace vesk;

namespace {

double budget = 0.2;

// Seconds per call of f: the best of five rounds, each about a fifth of the
// budget.
template <class F>
double per_call(F f) {
  using clk = std::chrono::steady_clock;
  long reps = 1;
  double round = budget / 5, dt;
  for (;;) {
    auto t0 = clk::now();
    for (long i = 0; i < reps; i++) f();
    dt = std::chrono::duration<double>(clk::now() - t0).count();
    if (dt >= round) break;
    reps = dt < round / 8 ? reps * 2 : (long)(reps * round * 1.2 / dt) + 1;
  }
  double best = dt / reps;
  for (int k = 0; k < 4; k++) {
    auto t0 = clk::now();
    for (long i = 0; i < reps; i++) f();
    double t = std::chrono::duration<double>(clk::now() - t0).count() / reps;
    if (t < best) best = t;
  }
  return best;
}

// A real of l words in [1/2, 1) times 2^e with random low words.
GEN random_real(std::mt19937& rng, long l, long e) {
  GEN x = alloc_real_inline((ulong)l);
  x[1] = (long)(sign_field(1) | expo_field(e));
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

#ifdef VESK_HAVE_MPFR
void to_mpfr(mpfr_t f, GEN x) {
  long e;
  std::string h = hex_mantissa(x, &e);
  mpfr_set_str(f, h.c_str(), 16, MPFR_RNDN);
  mpfr_mul_2si(f, f, e, MPFR_RNDN);
}
#endif

struct op_row {
  const char* name;
  GEN (*f)(GEN, long);
#ifdef VESK_HAVE_MPFR
  int (*g)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t);
#endif
};

}  // namespace

int main(int argc, char** argv) {
  bool python = true;
  for (int i = 1; i < argc; i++) {
    if (!strcmp(argv[i], "--no-python"))
      python = false;
    else
      budget = atof(argv[i]);
  }
  vesk_init(64000000, 100000);
  std::mt19937 rng(2718);
  const op_row ops[] = {
#ifdef VESK_HAVE_MPFR
      {"exp", gexp, mpfr_exp}, {"log", glog, mpfr_log}, {"sin", gsin, mpfr_sin},
      {"atan", gatan, mpfr_atan}, {"sqrt", gsqrt, mpfr_sqrt},
#else
      {"exp", gexp}, {"log", glog}, {"sin", gsin}, {"atan", gatan}, {"sqrt", gsqrt},
#endif
  };
  const long digits[] = {100, 1000, 10000};
  struct result {
    double v, m, py;
  } res[3][5];
  char path[] = "/tmp/vesk_bench_transcXXXXXX";
  int fd = mkstemp(path);
  FILE* args = fd >= 0 ? fdopen(fd, "w") : nullptr;
  for (int d = 0; d < 3; d++) {
    long l = (long)std::ceil(digits[d] * 3.321928094887362 / 32) + 2, bits = 32 * (l - 2);
    ulong av = avma;
    GEN x = random_real(rng, l, 0);  // in [1/2, 1)
    long e;
    std::string h = hex_mantissa(x, &e);
#ifdef VESK_HAVE_MPFR
    mpfr_t fx, fz;
    mpfr_init2(fx, (mpfr_prec_t)bits);
    mpfr_init2(fz, (mpfr_prec_t)bits);
    to_mpfr(fx, x);
#endif
    for (int k = 0; k < 5; k++) {
      ulong mark = avma;
      ops[k].f(x, l);  // constants cached before timing, as in the peers
      avma = mark;
      res[d][k].v = per_call([&] { ops[k].f(x, l); avma = mark; });
#ifdef VESK_HAVE_MPFR
      ops[k].g(fz, fx, MPFR_RNDN);
      res[d][k].m = per_call([&] { ops[k].g(fz, fx, MPFR_RNDN); });
#else
      res[d][k].m = 0;
#endif
      res[d][k].py = 0;
      if (args) fprintf(args, "%s %ld %s %ld\n", ops[k].name, bits, h.c_str(), e);
    }
#ifdef VESK_HAVE_MPFR
    mpfr_clear(fx);
    mpfr_clear(fz);
#endif
    avma = av;
  }
  if (args) fclose(args);
  if (python && fd >= 0) {
    std::string cmd = std::string("/usr/bin/python3 ") + VESK_BENCH_DIR + "/py_transc_peer.py " + path + " " +
                      std::to_string(budget);
    FILE* p = popen(cmd.c_str(), "r");
    char op[16];
    long bits;
    double us;
    for (int i = 0; p && i < 15 && fscanf(p, "%15s %ld %lf", op, &bits, &us) == 3; i++)
      res[i / 5][i % 5].py = us * 1e-6;
    if (p) pclose(p);
  }
  if (fd >= 0) unlink(path);
  printf("%-5s %7s %7s %12s %12s %10s %12s %10s\n", "op", "digits", "bits", "vesk us", "MPFR us", "vesk/MPFR",
         "mpmath us", "vesk/mpm");
  for (int d = 0; d < 3; d++) {
    long l = (long)std::ceil(digits[d] * 3.321928094887362 / 32) + 2;
    for (int k = 0; k < 5; k++) {
      const result& r = res[d][k];
      printf("%-5s %7ld %7ld %12.3f %12.3f %10.2f %12.3f %10.2f\n", ops[k].name, digits[d], 32 * (l - 2),
             r.v * 1e6, r.m * 1e6, r.m > 0 ? r.v / r.m : 0.0, r.py * 1e6, r.py > 0 ? r.v / r.py : 0.0);
    }
  }
  vesk_close(INIT_ALL);
  return 0;
}
