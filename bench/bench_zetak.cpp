// The Dedekind zeta function at 38 digits: zetakinit once per field and
// zetak per value, for fields of degree 1 to 6.  For the abelian fields
// (Q, quadratic fields, the cyclic cubic field of conductor 9) the same
// values are timed in mpmath as zeta(s) times Dirichlet L-functions
// (bench/py_zetak_peer.py, a separate 64-bit CPython process); the other
// fields have no open peer and their figures stand alone.  It measures,
// never asserts.
//
//   bench_zetak [--budget SECONDS] [--no-python]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/bench.h"
#include "generic/generic.h"
#include "interpreter/interpreter.h"
#include "runtime/runtime.h"

using namespace vesk;

namespace {

struct field {
  const char* pol;
  const char* peer;  // the characters' name in the peer script, or null
};

const field fields[] = {
    {"y", "Q"},
    {"y^2 + 1", "-4"},
    {"y^2 - 5", "5"},
    {"y^2 + 23", "-23"},
    {"y^2 - 1009", nullptr},  // mpmath takes seconds per value here
    {"y^3 - 3*y + 1", "c9"},
    {"y^3 - y - 1", nullptr},
    {"y^4 - y - 1", nullptr},
    {"y^5 - y - 1", nullptr},
    {"y^6 - y - 1", nullptr},
};

const char* const points[] = {"2", "1/2 + 14*I", "-2.5"};

double python_seconds(const char* peer, const char* s) {
  char cmd[400];
  snprintf(cmd, sizeof cmd, "/usr/bin/python3 %s/py_zetak_peer.py %s '%s'", VESK_BENCH_DIR, peer, s);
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
  eval_filtered("default(realprecision, 38)");
  printf("| field | N0 | i0 | zetakinit s | s | zetak ms | mpmath ms | ratio |\n");
  printf("|---|---|---|---|---|---|---|---|\n");
  for (const field& F : fields) {
    const ulong av = avma;
    std::string init = std::string("zk = zetakinit(") + F.pol + "); [#zk[8], zk[1][3]]";
    double c0 = bench::cpu_seconds();
    GEN sizes = eval_filtered(init.c_str());
    double tinit = bench::cpu_seconds() - c0;
    for (const char* s : points) {
      std::string q = std::string("zetak(zk, ") + s + ")";
      double t = bench::per_call_best([&] {
        const ulong av2 = avma;
        eval_filtered(q.c_str());
        avma = av2;
      }, budget);
      double tp = python && F.peer ? python_seconds(F.peer, s) : -1;
      printf("| %s | %ld | %ld | %.3f | %s | %.3f | ", F.pol, gtolong(comp(sizes, 1)),
             gtolong(comp(sizes, 2)), tinit, s, 1e3 * t);
      if (tp > 0) printf("%.3f | %.3f |\n", 1e3 * tp, t / tp);
      else printf("- | - |\n");
      fflush(stdout);
    }
    avma = av;
  }
  return 0;
}
