// Ideal arithmetic: idealmul, idealinv, idealred and idealtwoelt on random
// ideals of fields of degree 2 to 12 (principal ideals of random elements with
// coefficients of 3 and 6 digits), with the growth of each
// figure against degree 2.  Prints microseconds per call; it measures,
// never asserts.
#include <cstdio>
#include <string>

#include "bench/bench.h"
#include "ideals/ideals.h"
#include "interpreter/interpreter.h"
#include "kernel/int.h"
#include "runtime/runtime.h"

using namespace vesk;

namespace {

double micros(GEN (*f)(GEN, GEN, GEN), GEN nf, GEN a, GEN b, double budget) {
  return 1e6 * bench::per_call_best(
                   [&] {
                     ulong av = avma;
                     f(nf, a, b);
                     avma = av;
                   },
                   budget);
}

GEN do_mul(GEN nf, GEN a, GEN b) { return idealmul(nf, a, b); }
GEN do_inv(GEN nf, GEN a, GEN) { return idealinv(nf, a); }
GEN do_red(GEN nf, GEN a, GEN) { return idealred(nf, a, nullptr, 4); }
GEN do_two(GEN nf, GEN a, GEN) { return idealtwoelt(nf, a); }

// The HNF of a random integral element with coefficients of the given
// digits: a generic lattice whose norm has about N times as many digits.
GEN random_ideal(GEN nf, int digits) {
  char text[160];
  snprintf(text, sizeof text, "idealhnf(nf, vector(%ld, i, random(10^%d) - 10^%d / 2)~)", nf_get_degree(nf), digits,
           digits);
  return eval_filtered(text);
}

}  // namespace

int main(int argc, char** argv) {
  double budget = 0.5;
  for (int i = 1; i + 1 < argc; i++)
    if (std::string(argv[i]) == "--budget") budget = atof(argv[i + 1]);
  vesk_init(256000000, 100000);
  eval_filtered("setrand(20261227)");
  const char* fields[] = {"x^2-2", "x^3-x-1", "x^4-10*x^2+1", "polcyclo(7)", "x^8-3", "polcyclo(11)",
                          "polcyclo(13)"};
  struct op {
    const char* name;
    GEN (*f)(GEN, GEN, GEN);
  } ops[] = {{"idealmul", do_mul}, {"idealinv", do_inv}, {"idealred", do_red}, {"idealtwoelt", do_two}};
  const int nfields = sizeof fields / sizeof *fields;
  double t20[nfields][4];
  long deg[nfields];
  printf("%-14s %3s %6s %12s %12s %12s %12s\n", "field", "N", "coeff", "idealmul", "idealinv", "idealred",
         "idealtwoelt");
  for (int fi = 0; fi < nfields; fi++) {
    const char* pol = fields[fi];
    std::string init = std::string("nf = nfinit(") + pol + ")";
    GEN nf = eval_filtered(init.c_str());
    for (int digits : {3, 6}) {
      ulong av = avma;
      GEN a = random_ideal(nf, digits), b = random_ideal(nf, digits);
      double t[4];
      for (int k = 0; k < 4; k++) t[k] = micros(ops[k].f, nf, a, b, budget);
      printf("%-14s %3ld %6d %12.1f %12.1f %12.1f %12.1f\n", pol, nf_get_degree(nf), digits, t[0], t[1], t[2], t[3]);
      if (digits == 3)
        for (int k = 0; k < 4; k++) t20[fi][k] = t[k];
      deg[fi] = nf_get_degree(nf);
      avma = av;
    }
  }
  printf("\ngrowth against degree 2 (3 digits)\n%-14s %3s %12s %12s %12s %12s\n", "field", "N", "idealmul",
         "idealinv", "idealred", "idealtwoelt");
  for (int fi = 0; fi < nfields; fi++)
    printf("%-14s %3ld %12.1f %12.1f %12.1f %12.1f\n", fields[fi], deg[fi], t20[fi][0] / t20[0][0],
           t20[fi][1] / t20[0][1], t20[fi][2] / t20[0][2], t20[fi][3] / t20[0][3]);
  return 0;
}
