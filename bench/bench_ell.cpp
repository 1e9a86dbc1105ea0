// Elliptic curves: the full record (roots, periods by the AGM, quasi-periods)
// at 38 and 1000 digits against mpmath computing the same periods (roots by
// polyroots, both periods by its AGM; CPython, a separate process timed by
// bench/bench_ell_peer.py), and absolute figures for the conductor of curves
// with 30- to 60-digit discriminants and for the two maps between the torus
// and the curve at 1000 digits.  It measures, never asserts.
//
//   bench_ell [seconds per figure, default 0.2] [--no-python]
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include <unistd.h>

#include "elliptic/elliptic.h"
#include "generic/generic.h"
#include "kernel/kernel.h"
#include "runtime/runtime.h"

using namespace vesk;

namespace {

double budget = 0.2;

// Seconds per call of f: the best of five rounds, each about a fifth of the
// budget (one call at least).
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

long words_of_digits(long d) { return (long)std::ceil(d * 3.321928094887362 / 32) + 2; }

GEN coeffs(const long a[5]) {
  GEN v = alloc_typed(6, t_VEC);
  for (int i = 0; i < 5; i++) v[i + 1] = (long)int_from_word(a[i]);
  return v;
}

// A decimal integer of n digits from the generator, leading digit non-zero.
GEN random_digits(std::mt19937& rng, long n) {
  GEN z = gen_0;
  for (long i = 0; i < n; i++) z = Z_add_uword_mul((ulong)(i ? rng() % 10 : 1 + rng() % 9), 10, z);
  return z;
}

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
  const long curves[3][5] = {{0, 0, 1, -1, 0}, {0, -1, 1, -10, -20}, {1, -1, 0, -123456, 7654321}};
  const char* names[3] = {"37a", "11a", "big"};
  const long digits[2] = {38, 1000};
  double init_us[2][3], py_us[2][3] = {};
  char path[] = "/tmp/vesk_bench_ellXXXXXX";
  int fd = mkstemp(path);
  FILE* args = fd >= 0 ? fdopen(fd, "w") : nullptr;
  for (int d = 0; d < 2; d++)
    for (int c = 0; c < 3; c++) {
      ulong mark = avma;
      GEN x = coeffs(curves[c]);
      long l = words_of_digits(digits[d]);
      ell_init_full(x, l);  // constants cached before timing, as in the peer
      ulong m2 = avma;
      init_us[d][c] = per_call([&] { ell_init_full(x, l); avma = m2; }) * 1e6;
      avma = mark;
      if (args)
        fprintf(args, "%ld %ld %ld %ld %ld %ld\n", digits[d], curves[c][0], curves[c][1], curves[c][2],
                curves[c][3], curves[c][4]);
    }
  if (args) fclose(args);
  if (python && fd >= 0) {
    std::string cmd = std::string("/usr/bin/python3 ") + VESK_BENCH_DIR + "/bench_ell_peer.py " + path + " " +
                      std::to_string(budget);
    FILE* p = popen(cmd.c_str(), "r");
    double us;
    for (int i = 0; p && i < 6 && fscanf(p, "%lf", &us) == 1; i++) py_us[i / 3][i % 3] = us;
    if (p) pclose(p);
  }
  if (fd >= 0) unlink(path);
  printf("%-22s %6s %7s %12s %12s %10s\n", "op", "curve", "digits", "vesk us", "mpmath us", "vesk/mpm");
  for (int d = 0; d < 2; d++)
    for (int c = 0; c < 3; c++)
      printf("%-22s %6s %7ld %12.1f %12.1f %10.2f\n", "ellinit (periods)", names[c], digits[d], init_us[d][c],
             py_us[d][c], py_us[d][c] > 0 ? init_us[d][c] / py_us[d][c] : 0.0);

  // The conductor: factoring the discriminant dominates.
  std::mt19937 rng(1403);
  for (long dd : {30L, 45L, 60L}) {
    ulong mark = avma;
    GEN a4 = negation(random_digits(rng, dd / 3)), a6 = random_digits(rng, dd / 2);
    GEN x = vec_from_args(5, gen_0, gen_0, gen_0, a4, a6);
    GEN e = ell_init_small(x);
    long got = sizedigit(ell_disc(e));
    ulong m2 = avma;
    double t = per_call([&] { ellglobalred(e); avma = m2; });
    printf("%-22s %6s %7ld %12.1f %12s %10s\n", "ellglobalred", "disc", got, t * 1e6, "-", "-");
    avma = mark;
  }

  // The torus and the curve at 1000 digits on 37a, at the point (0, 0).
  {
    ulong mark = avma;
    long l = words_of_digits(1000);
    GEN e = ell_init_full(coeffs(curves[0]), l);
    GEN P = vec_from_args(2, gen_0, gen_0);
    GEN z = ellpointtoz(e, P, l);
    ulong m2 = avma;
    double t1 = per_call([&] { ellpointtoz(e, P, l); avma = m2; });
    double t2 = per_call([&] { ellztopoint(e, z, l); avma = m2; });
    printf("%-22s %6s %7d %12.1f %12s %10s\n", "ellpointtoz", "37a", 1000, t1 * 1e6, "-", "-");
    printf("%-22s %6s %7d %12.1f %12s %10s\n", "ellztopoint", "37a", 1000, t2 * 1e6, "-", "-");
    avma = mark;
  }
  vesk_close(7);
  return 0;
}
