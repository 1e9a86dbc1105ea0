// quadclassunit of discriminants of 20 to 40 digits, imaginary and real:
// seconds per call, the random generator pinned before each call.  There is
// no open peer: the figures are absolute and show the growth with the
// discriminant, which the method keeps subexponential.  It measures, never
// asserts.
//
//   bench_quadclassunit [calls per size, default 2]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "generic/generic.h"
#include "interpreter/interpreter.h"
#include "runtime/runtime.h"

using namespace vesk;

namespace {

using clk = std::chrono::steady_clock;

double seconds_since(clk::time_point t0) { return std::chrono::duration<double>(clk::now() - t0).count(); }

// A discriminant of d digits with the sign s, 1 mod 4 (its last two digits
// fix that), not a square.
void random_disc(std::mt19937& rng, long d, long s, char* t, size_t size) {
  std::uniform_int_distribution<int> digit(0, 9), pair(0, 24);
  for (;;) {
    int w = snprintf(t, size, "%s%d", s < 0 ? "-" : "", 1 + digit(rng) % 9);
    for (long i = 1; i < d - 2; i++) w += snprintf(t + w, size - (size_t)w, "%d", digit(rng));
    snprintf(t + w, size - (size_t)w, "%02d", 4 * pair(rng) + (s < 0 ? 3 : 1));
    char q[200];
    snprintf(q, sizeof q, "issquare(%s)", t);
    if (!gtestone(eval_text(q))) return;
  }
}

void measure(long d, long s, long calls, std::mt19937& rng) {
  double total = 0;
  for (long i = 0; i < calls; i++) {
    char t[100], q[200];
    random_disc(rng, d, s, t, sizeof t);
    snprintf(q, sizeof q, "quadclassunit(%s)", t);
    const ulong av = avma;
    eval_text("setrand(1)");
    auto t0 = clk::now();
    eval_text(q);
    total += seconds_since(t0);
    avma = av;
  }
  printf("| %-9s | %6ld | %5ld | %10.3f |\n", s < 0 ? "imaginary" : "real", d, calls,
         total / calls);
  fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  long calls = argc > 1 ? atol(argv[1]) : 2;
  if (calls < 1) calls = 1;
  if (calls > 20) calls = 20;
  vesk_init(256000000, 100000);
  std::mt19937 rng(20261227);
  printf("| D | digits | calls | s per call |\n|---|---|---|---|\n");
  for (long d : {20, 25, 30, 35, 40}) measure(d, -1, calls, rng);
  for (long d : {20, 25, 30, 35}) measure(d, 1, calls, rng);
  return 0;
}
