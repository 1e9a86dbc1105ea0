// nfinit of random monic fields of degree 2 to 20 and of cyclotomic fields
// up to degree 60, and polredabs of fields of degree 4 to 12 given by
// polynomials with large coefficients (the field of a small polynomial
// after the substitution x -> x + 1000): seconds per call.  There is no
// open peer: the figures are absolute and show the growth with the degree.
// It measures, never asserts.
//
//   bench_nfinit [calls per random degree, default 5]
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

// The text of a monic irreducible polynomial of degree n, coefficients in
// [-9, 9].
void random_irreducible(std::mt19937& rng, long n, char* t, size_t size) {
  std::uniform_int_distribution<long> coef(-9, 9);
  for (;;) {
    int w = snprintf(t, size, "x^%ld", n);
    for (long i = n - 1; i >= 0; i--) {
      long c = coef(rng);
      if (!i && !c) c = 1;
      w += snprintf(t + w, size - (size_t)w, "%+ld*x^%ld", c, i);
    }
    char q[700];
    snprintf(q, sizeof q, "polisirreducible(%s)", t);
    if (gtestone(eval_text(q))) return;
  }
}

void measure(const char* what, const char* fmt, const char (*pols)[600], long m) {
  auto t0 = clk::now();
  for (long i = 0; i < m; i++) {
    const ulong av = avma;
    char q[800];
    snprintf(q, sizeof q, fmt, (const char*)pols[i]);
    eval_text(q);
    avma = av;
  }
  double t = seconds_since(t0);
  printf("| %-40s | %5ld | %10.6f |\n", what, m, t / m);
  fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  long calls = argc > 1 ? atol(argv[1]) : 5;
  if (calls < 1) calls = 1;
  if (calls > 64) calls = 64;
  vesk_init(256000000, 100000);
  std::mt19937 rng(20261227);
  static char pols[64][600];
  printf("| input | calls | s per call |\n|---|---|---|\n");
  for (long n : {2, 4, 6, 8, 10, 12, 16, 20}) {
    for (long i = 0; i < calls; i++) random_irreducible(rng, n, pols[i], sizeof pols[i]);
    char what[64];
    snprintf(what, sizeof what, "nfinit, random, degree %ld", n);
    measure(what, "nfinit(%.600s);", pols, calls);
  }
  for (long m : {7, 16, 25, 33, 44, 61}) {
    snprintf(pols[0], sizeof pols[0], "polcyclo(%ld)", m);
    char what[64];
    snprintf(what, sizeof what, "nfinit, cyclotomic, m = %ld", m);
    measure(what, "nfinit(%.600s);", pols, 1);
  }
  for (long n : {4, 6, 8, 10, 12}) {
    for (long i = 0; i < calls; i++) {
      char t[500];
      random_irreducible(rng, n, t, sizeof t);
      snprintf(pols[i], sizeof pols[i], "subst(%.500s,x,x+1000)", t);
    }
    char what[64];
    snprintf(what, sizeof what, "polredabs, shifted, degree %ld", n);
    measure(what, "polredabs(%.600s);", pols, calls);
  }
  return 0;
}
