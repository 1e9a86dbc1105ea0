// bnfinit of number fields of degree 2 to 8 with growing discriminants:
// seconds per call, the random generator pinned before each call.  There
// is no open peer for the general case: the figures are absolute and show
// the growth with the discriminant.  As a sanity reference, the class number
// of an imaginary quadratic field of discriminant about 10^8 is also timed
// against a Python count of reduced forms (bench/py_bnfinit_peer.py).  It
// measures, never asserts.
//
//   bench_bnfinit [--budget SECONDS] [--no-python]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "bench/bench.h"
#include "generic/generic.h"
#include "interpreter/interpreter.h"
#include "runtime/print.h"
#include "runtime/runtime.h"

using namespace vesk;

namespace {

// x^n + a x + b with a, b of k digits (signs at random), irreducible.
std::string random_pol(std::mt19937& rng, long n, long k) {
  std::uniform_int_distribution<long> digit(0, 9), sign(0, 1);
  for (;;) {
    long c[2];
    for (long& v : c) {
      v = 1 + digit(rng) % 9;
      for (long i = 1; i < k; i++) v = 10 * v + digit(rng);
      if (sign(rng)) v = -v;
    }
    char t[200], q[300];
    snprintf(t, sizeof t, "x^%ld%+ld*x%+ld", n, c[0], c[1]);
    snprintf(q, sizeof q, "polisirreducible(%s)", t);
    if (gtestone(eval_text(q))) return t;
  }
}

long disc_digits(const std::string& P) {
  std::string q = "sizedigit(nfdisc(" + P + "))";
  return gtolong(eval_text(q.c_str()));
}

double time_bnfinit(const std::string& P) {
  std::string q = "bnfinit(" + P + ").no";
  const ulong av = avma;
  eval_text("setrand(1)");
  double c0 = bench::cpu_seconds();
  eval_text(q.c_str());
  double dt = bench::cpu_seconds() - c0;
  avma = av;
  return dt;
}

double python_reduced_forms(long d, long* h) {
  char cmd[300];
  snprintf(cmd, sizeof cmd, "/usr/bin/python3 %s/py_bnfinit_peer.py %ld", VESK_BENCH_DIR, d);
  FILE* f = popen(cmd, "r");
  if (!f) return -1;
  double t = -1;
  if (fscanf(f, "%ld %lf", h, &t) != 2) t = -1;
  pclose(f);
  return t;
}

}  // namespace

int main(int argc, char** argv) {
  double budget = 30;
  bool python = true;
  for (int i = 1; i < argc; i++) {
    if (!strcmp(argv[i], "--budget") && i + 1 < argc) budget = atof(argv[++i]);
    else if (!strcmp(argv[i], "--no-python")) python = false;
  }
  vesk_init(256000000, 500000);
  std::mt19937 rng(20261227);
  printf("| degree | coefficient digits | |D| digits | s per call |\n|---|---|---|---|\n");
  for (long n = 2; n <= 8; n++) {
    for (long k = 1; k <= 8; k++) {
      std::string P = random_pol(rng, n, k);
      long dd = disc_digits(P);
      double t = time_bnfinit(P);
      printf("| %6ld | %18ld | %9ld | %10.3f |\n", n, k, dd, t);
      fflush(stdout);
      // the next size would take several times as long
      if (t > budget / 8) break;
    }
  }
  if (python) {
    // d = 10^8 + 7 is squarefree and 3 mod 4: the discriminant is -4d
    long d = 100000007;
    char q[100];
    snprintf(q, sizeof q, "x^2+%ld", d);
    double t = time_bnfinit(q);
    snprintf(q, sizeof q, "bnfinit(x^2+%ld).no", d);
    eval_text("setrand(1)");
    long h = gtolong(eval_text(q)), hp = 0;
    double tp = python_reduced_forms(-4 * d, &hp);
    printf("\n| D | h (vesk) | h (Python) | vesk s | Python s | ratio |\n|---|---|---|---|---|---|\n");
    printf("| -4(10^8+7) | %ld | %ld | %.3f | %.3f | %.4f |\n", h, hp, t, tp, tp > 0 ? t / tp : 0.0);
  }
  return 0;
}
