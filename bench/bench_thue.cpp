// thue of cubic and quartic forms with right-hand sides up to 10^6: the
// processor seconds of thueinit once per form and of thue per right-hand
// side, against a Python search over the box |x|, |y| <= B (bench/
// py_thue_peer.py).  The two do not answer the same question: thue finds
// every solution, the search only those of its box; the table gives the
// number each found inside the box, which must agree, and the ratio of
// the times.  It measures, never asserts.
//
//   bench_thue [--box B] [--no-python]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/bench.h"
#include "generic/generic.h"
#include "interpreter/interpreter.h"
#include "runtime/print.h"
#include "runtime/runtime.h"

using namespace vesk;

namespace {

struct form_case {
  const char* pol;     // f, the form being y^n f(x/y)
  const char* coeffs;  // its coefficients for the peer, leading first
};

const form_case FORMS[] = {
    {"x^3-2", "1,0,0,-2"},
    {"x^3-3*x-10", "1,0,-3,-10"},
    {"x^3-x-1", "1,0,-1,-1"},
    {"x^4-2", "1,0,0,0,-2"},
    {"x^4-4*x^2+2", "1,0,-4,0,2"},
    {"x^4+x^3+2*x^2+1", "1,1,2,0,1"},
};

// Right-hand sides: small ones, powers of ten and values of the forms at
// points chosen so that solutions exist (those past 10^6 are left out).
const char* const RHS[] = {"1", "7", "100", "10^4", "10^6", "999999", "F(9,5)", "F(13,-4)", "F(31,25)"};

double python_search(const char* coeffs, const std::string& a, long box, long* count) {
  char cmd[400];
  snprintf(cmd, sizeof cmd, "/usr/bin/python3 %s/py_thue_peer.py %s %s %ld", VESK_BENCH_DIR, coeffs,
           a.c_str(), box);
  FILE* f = popen(cmd, "r");
  if (!f) return -1;
  double t = -1;
  if (fscanf(f, "%ld %lf", count, &t) != 2) t = -1;
  pclose(f);
  return t;
}

std::string text(const std::string& q) {
  GEN x = eval_filtered(q.c_str());
  char* s = gen_to_cstr(x);
  std::string r = s;
  vesk_free(s);
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  long box = 3000;
  bool python = true;
  for (int i = 1; i < argc; i++) {
    if (!strcmp(argv[i], "--box") && i + 1 < argc) box = atol(argv[++i]);
    else if (!strcmp(argv[i], "--no-python")) python = false;
  }
  vesk_init(256000000, 500000);
  printf("| form | thueinit s | a | solutions | in box | vesk s | Python s (box %ld) | ratio |\n", box);
  printf("|---|---|---|---|---|---|---|---|\n");
  for (const form_case& fc : FORMS) {
    const ulong av = avma;
    std::string P = fc.pol;
    eval_filtered("setrand(1)");
    double c0 = bench::cpu_seconds();
    eval_filtered(("T=thueinit(" + P + ");").c_str());
    double tinit = bench::cpu_seconds() - c0;
    eval_filtered(("F(u,v)=subst(" + P + ",x,u/v)*v^poldegree(" + P + ");").c_str());
    for (const char* rhs : RHS) {
      std::string a = text(rhs);
      if (a == "0" || gcompare(gabs(eval_filtered(a.c_str()), 0), eval_filtered("10^6")) > 0) continue;
      c0 = bench::cpu_seconds();
      eval_filtered(("S=thue(T," + a + ");").c_str());
      double t = bench::cpu_seconds() - c0;
      char q[200];
      snprintf(q, sizeof q, "[#S, sum(i=1,#S,abs(S[i][1])<=%ld&&abs(S[i][2])<=%ld)]", box, box);
      GEN c = eval_filtered(q);
      long all = gtolong(comp(c, 1)), inbox = gtolong(comp(c, 2)), peer = -1;
      double tp = python ? python_search(fc.coeffs, a, box, &peer) : -1;
      char pc[40] = "-", rc[40] = "-", bc[40];
      if (tp >= 0) {
        snprintf(pc, sizeof pc, "%.3f", tp);
        snprintf(rc, sizeof rc, "%.4f", tp > 0 ? t / tp : 0.0);
      }
      snprintf(bc, sizeof bc, peer >= 0 ? "%ld / %ld" : "%ld", inbox, peer);
      printf("| %s | %.3f | %s | %ld | %s | %.4f | %s | %s |\n", fc.pol, tinit, a.c_str(), all, bc, t, pc, rc);
      fflush(stdout);
    }
    avma = av;
  }
  return 0;
}
