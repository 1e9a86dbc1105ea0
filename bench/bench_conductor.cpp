// Discriminant tables and conductors: bnrdisclist over Q (with the real
// place, and for every set of places) and over Q(i) and Q(sqrt 5) for norm
// bounds 10^2 to 10^4, seconds per call and per modulus; bnrconductor and
// rnfconductor on single fields.  Over Q with the real place the table
// holds, for each m, the discriminant of Q(zeta_m) when m is a conductor;
// Python computing those from sympy's factorisations (the formula
// (-1)^(phi/2) m^phi / prod p^(phi/(p-1))) is the slow reference peer.
// It measures, never asserts.
//
//   bench_conductor [--budget SECONDS] [--no-python]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/bench_wq.h"
#include "generic/generic.h"
#include "interpreter/interpreter.h"
#include "runtime/runtime.h"

using namespace vesk;
using bench::time_text;

namespace {

double python_cyclotomic_discs(long bound) {
  char cmd[800];
  snprintf(cmd, sizeof cmd,
           "/usr/bin/python3 -c 'import time,sympy\n"
           "t=time.perf_counter()\n"
           "for m in range(3, %ld + 1):\n"
           "  if m %% 4 == 2: continue\n"
           "  f = sympy.factorint(m); phi = sympy.totient(m)\n"
           "  d = m ** phi\n"
           "  for p in f: d //= p ** (phi // (p - 1))\n"
           "print(time.perf_counter()-t)'",
           bound);
  FILE* f = popen(cmd, "r");
  if (!f) return -1;
  double t = -1;
  if (fscanf(f, "%lf", &t) != 1) t = -1;
  pclose(f);
  return t;
}

}  // namespace

int main(int argc, char** argv) {
  double budget = 0.5;
  bool python = true;
  for (int i = 1; i < argc; i++) {
    if (!strcmp(argv[i], "--budget") && i + 1 < argc) budget = atof(argv[++i]);
    else if (!strcmp(argv[i], "--no-python")) python = false;
  }
  vesk_init(256000000, 500000);
  eval_text("setrand(1)");
  eval_text("bQ=bnfinit(y-1)");
  eval_text("bi=bnfinit(y^2+1)");
  eval_text("b5=bnfinit(y^2-5)");
  static const struct {
    const char* name;
    const char* bnf;
    const char* arch;
    long bounds[3];
  } tables[] = {{"Q", "bQ", "[1]", {100, 1000, 10000}},
                {"Q", "bQ", "all", {100, 1000, 10000}},
                {"Q(i)", "bi", "[]", {100, 1000, 10000}},
                {"Q(sqrt 5)", "b5", "[1,1]", {100, 1000, 10000}},
                {"Q(sqrt 5)", "b5", "all", {100, 1000, 10000}}};
  printf("| field | places | bound | bnrdisclist s | per modulus s | Python s | ratio |\n");
  printf("|---|---|---|---|---|---|---|\n");
  for (const auto& T : tables)
    for (long B : T.bounds) {
      std::string b = T.bnf, n = std::to_string(B);
      bool all = !strcmp(T.arch, "all");
      std::string q = "bnrdisclist(" + b + "," + n + (all ? ")" : std::string(",") + T.arch + ")");
      double t = time_text(q, budget);
      const ulong av = avma;
      GEN L = eval_filtered(("ideallist(" + b + "," + n + ",4)").c_str());
      long count = 0;
      for (long i = 1; i < lg(L); i++) count += lg(comp(L, i)) - 1;
      avma = av;
      double p = python && !all && !strcmp(T.bnf, "bQ") ? python_cyclotomic_discs(B) : -1;
      if (p > 0)
        printf("| %s | %s | %ld | %.2e | %.2e | %.2e | %.2f |\n", T.name, T.arch, B, t, t / (double)count, p, t / p);
      else
        printf("| %s | %s | %ld | %.2e | %.2e | - | - |\n", T.name, T.arch, B, t, t / (double)count);
      fflush(stdout);
    }
  printf("\n| command | s |\n|---|---|\n");
  static const char* single[] = {"bnrconductor(bQ,[720720,[1]])",
                                 "bnrconductor(bi,[1000,[]])",
                                 "bnrconductor(b5,[210,[1,1]])",
                                 "rnfconductor(bQ,x^6+x^3+1)",
                                 "rnfconductor(b5,x^2-3)",
                                 "rnfconductor(bi,x^4-3)"};
  for (const char* q : single) {
    printf("| `%s` | %.2e |\n", q, time_text(q, budget));
    fflush(stdout);
  }
  return 0;
}
