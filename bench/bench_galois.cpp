// polgalois of random integral polynomials of degrees 5, 7, 8, 10 and 11
// (almost all with the symmetric group) and of a few polynomials with small
// groups: seconds per call and the share of it spent in the resolvent tests
// of the descent.  There is no open peer: the figures are absolute, and
// what they show is how the cost grows with the degree and the group.
// It measures, never asserts.
//
//   bench_galois [calls per random degree, default 20]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "galois/galois_local.h"
#include "interpreter/interpreter.h"
#include "runtime/runtime.h"

using namespace vesk;

namespace {

using clk = std::chrono::steady_clock;

double seconds_since(clk::time_point t0) { return std::chrono::duration<double>(clk::now() - t0).count(); }

// A monic polynomial of degree n with coefficients in [-9, 9], irreducible.
GEN random_irreducible(std::mt19937& rng, long n) {
  std::uniform_int_distribution<long> coef(-9, 9);
  for (;;) {
    char t[512], q[600];
    int w = snprintf(t, sizeof t, "x^%ld", n);
    for (long i = n - 1; i >= 0; i--) {
      long c = coef(rng);
      if (!i && !c) c = 1;
      w += snprintf(t + w, sizeof t - (size_t)w, "%+ld*x^%ld", c, i);
    }
    GEN P = eval_text(t);
    snprintf(q, sizeof q, "polisirreducible(%s)", t);
    if (gtestone(eval_text(q))) return P;
  }
}

struct row {
  const char* what;
  double per_call, isin_share;
};

void measure(const char* what, GEN* pols, long m) {
  isin_seconds = 0;
  auto t0 = clk::now();
  for (long i = 0; i < m; i++) {
    const ulong av = avma;
    polgalois(pols[i], 5);
    avma = av;
  }
  double t = seconds_since(t0);
  printf("| %-34s | %5ld | %10.6f | %6.1f%% |\n", what, m, t / m, t > 0 ? 100 * isin_seconds / t : 0.0);
  fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  long calls = argc > 1 ? atol(argv[1]) : 20;
  if (calls < 1) calls = 1;
  vesk_init(256000000, 100000);
  vesk_free(datadir_name);
  datadir_name = vesk_strdup(VESK_BENCH_DIR "/../data");
  std::mt19937 rng(20261227);
  printf("| input | calls | s per call | in tests |\n|---|---|---|---|\n");
  GEN pols[256];
  for (long n : {5, 7, 8, 10, 11}) {
    for (long i = 0; i < calls && i < 256; i++) pols[i] = random_irreducible(rng, n);
    char what[64];
    snprintf(what, sizeof what, "random, degree %ld", n);
    measure(what, pols, calls < 256 ? calls : 256);
  }
  static const char* const small[][2] = {
      {"x^5-5*x+12", "D(5), degree 5"},
      {"x^7-7*x+3", "L(7), degree 7"},
      {"x^8-24*x^6+144*x^4-288*x^2+144", "Q_8, degree 8"},
      {"x^8-2", "T8 (order 16), degree 8"},
      {"x^8+x^4+2", "T26 (order 64), degree 8"},
      {"x^9-2", "T10 (order 54), degree 9"},
      {"x^10-2", "T5 (order 40), degree 10"},
      {"x^10+5*x^2-1", "T37 (order 1920), degree 10"},
      {"x^11+x^10-10*x^9-9*x^8+36*x^7+28*x^6-56*x^5-35*x^4+35*x^3+15*x^2-6*x-1", "C(11), degree 11"},
  };
  for (const auto& s : small) {
    GEN P = eval_text(s[0]);
    GEN one[1] = {P};
    measure(s[1], one, 1);
  }
  return 0;
}
