// Ray class groups: bnrinit (with and without generators) and bnrclassno
// over Q and over quadratic fields, for moduli whose norms grow to 10^6;
// seconds per call.  Over Q the ray class number with the real place is
// phi(m), which Python (sympy's totient) gives as a slow reference peer.
// It measures, never asserts.
//
//   bench_bnr [--budget SECONDS] [--no-python]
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

double python_totient(const char* m) {
  char cmd[400];
  snprintf(cmd, sizeof cmd,
           "/usr/bin/python3 -c 'import time,sympy; t=time.perf_counter(); "
           "[sympy.totient(%s) for _ in range(20)]; print((time.perf_counter()-t)/20)'",
           m);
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
  eval_text("bQ=bnfinit(y)");
  eval_text("bi=bnfinit(x^2+5)");
  eval_text("br=bnfinit(x^2-3)");
  static const char* qmods[] = {"10^2", "10^3", "10^4", "10^5", "10^6", "999983", "720720"};
  printf("| field | modulus | bnrinit s | bnrinit(,,1) s | bnrclassno s | Python totient s | ratio |\n");
  printf("|---|---|---|---|---|---|---|\n");
  for (const char* m : qmods) {
    std::string mod = std::string("[") + m + ",[1]]";
    double a = time_text("bnrinit(bQ," + mod + ")", budget);
    double b = time_text("bnrinit(bQ," + mod + ",1)", budget);
    double c = time_text("bnrclassno(bQ," + mod + ")", budget);
    double p = python ? python_totient(m) : -1;
    if (p > 0)
      printf("| Q | %s, oo | %.2e | %.2e | %.2e | %.2e | %.2f |\n", m, a, b, c, p, c / p);
    else
      printf("| Q | %s, oo | %.2e | %.2e | %.2e | - | - |\n", m, a, b, c);
    fflush(stdout);
  }
  // rational moduli m of norm m^2 up to 10^6
  static const char* kmods[] = {"10", "30", "100", "210", "1000"};
  static const struct {
    const char* name;
    const char* bnf;
    const char* arch;
  } fields[] = {{"Q(sqrt -5)", "bi", "[]"}, {"Q(sqrt 3)", "br", "[1,1]"}};
  for (auto& f : fields)
    for (const char* m : kmods) {
      std::string mod = std::string("[") + m + "," + f.arch + "]";
      std::string b = f.bnf;
      double t0 = time_text("bnrinit(" + b + "," + mod + ")", budget);
      double t1 = time_text("bnrinit(" + b + "," + mod + ",1)", budget);
      double t2 = time_text("bnrclassno(" + b + "," + mod + ")", budget);
      printf("| %s | %s | %.2e | %.2e | %.2e | - | - |\n", f.name, mod.c_str(), t0, t1, t2);
      fflush(stdout);
    }
  return 0;
}
