// bnfcertify of quadratic and cubic fields with growing discriminants:
// processor seconds for the class group record (bnfinit) and for
// its proof, the random generator pinned before each.  There is no open
// peer: the figures are absolute and show the growth, which follows the
// number of prime ideals below Zimmert's bound (about sqrt|D|).  It
// measures, never asserts.
//
//   bench_certify [--budget SECONDS]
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

long eval_long(const std::string& q) { return gtolong(eval_text(q.c_str())); }

bool irreducible(const std::string& P) { return eval_long("polisirreducible(" + P + ")") == 1; }

// x^2 + s d for the first squarefree d >= 10^k.
std::string quadratic(long k, long s) {
  long d = 1;
  for (long i = 0; i < k; i++) d *= 10;
  while (eval_long("issquarefree(" + std::to_string(d) + ")") != 1) d++;
  char t[64];
  snprintf(t, sizeof t, "x^2%+ld", s * d);
  return t;
}

// x^3 + s a x - 1 for the first a >= 10^k that makes it irreducible: the
// root is a unit, so the units stay small while |D| = |4 s a^3 + 27| grows
// (totally real for s = -1, one real place for s = 1).
std::string cubic(long k, long s) {
  long a = 1;
  for (long i = 0; i < k; i++) a *= 10;
  for (;; a++) {
    char t[120];
    snprintf(t, sizeof t, "x^3%+ld*x-1", s * a);
    if (irreducible(t)) return t;
  }
}

struct timing {
  double init, certify;
  long digits, h;
};

// False when bnfinit refuses the field (units too large to write down).
bool try_eval(const std::string& q) {
  return with_trap(
      -1,
      [&] {
        eval_text(q.c_str());
        return true;
      },
      [] {
        recover_after_error();
        return false;
      });
}

// insist: bnfinit flag 1, the units raised to whatever precision they
// need; otherwise a field whose units do not come at the working precision
// is skipped (bnfcertify refuses it at once).
bool measure(const std::string& P, bool insist, timing& r) {
  const ulong av = avma;
  eval_text("setrand(1)");
  double c0 = bench::cpu_seconds();
  if (!try_eval("b=bnfinit(" + P + (insist ? ",1)" : ")"))) return (avma = av, false);
  r.init = bench::cpu_seconds() - c0;
  r.digits = eval_long("sizedigit(b.disc)");
  r.h = eval_long("b.no");
  eval_text("setrand(1)");
  c0 = bench::cpu_seconds();
  bool ok = try_eval("bnfcertify(b)");
  r.certify = bench::cpu_seconds() - c0;
  if (!ok) return (avma = av, false);
  avma = av;
  return true;
}

void row(const char* family, long k, const std::string& P, const timing& t) {
  printf("| %-18s | %2ld | %-22s | %4ld | %6ld | %9.3f | %9.3f |\n", family, k, P.c_str(), t.digits,
         t.h, t.init, t.certify);
  fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  double budget = 30;
  for (int i = 1; i < argc; i++)
    if (!strcmp(argv[i], "--budget") && i + 1 < argc) budget = atof(argv[++i]);
  vesk_init(256000000, 2000000);
  printf("| field | k | polynomial | digits of D | h | bnfinit s | bnfcertify s |\n");
  printf("|---|---|---|---|---|---|---|\n");
  for (long s : {1L, -1L}) {
    const char* family = s > 0 ? "imaginary quadratic" : "real quadratic";
    // d stays below 2^31
    for (long k = 2; k <= 9; k++) {
      std::string P = quadratic(k, s);
      timing t{};
      if (!measure(P, true, t)) continue;
      row(family, k, P, t);
      // the next size takes about three times as long
      if (t.certify > budget / 8) break;
    }
  }
  for (long s : {-1L, 1L}) {
    const char* family = s < 0 ? "totally real cubic" : "complex cubic";
    for (long k = 1; k <= 6; k++) {
      std::string P = cubic(k, s);
      timing t{};
      if (!measure(P, true, t)) continue;
      row(family, k, P, t);
      if (t.certify > budget / 8) break;
    }
  }
  return 0;
}
