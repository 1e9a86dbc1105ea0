// galoisinit of cyclotomic fields of degree 16 to 48 and of the quaternion,
// dihedral, A4 and S4 examples, and nfgaloisconj of the same fields by the
// l-adic method (flag 4) and by integer relations among the complex roots
// (flag 2), and nfsubfields of fields of degree 8 to 16 by the block
// systems and by the Galois record: seconds per call.  There is no open
// peer: the figures are absolute and show the growth with the degree and
// the group.
// It measures, never asserts.
//
//   bench_galoisinit [seconds per line, default 0.5]
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "generic/generic.h"
#include "interpreter/interpreter.h"
#include "runtime/runtime.h"

using namespace vesk;

namespace {

using clk = std::chrono::steady_clock;

double seconds_since(clk::time_point t0) { return std::chrono::duration<double>(clk::now() - t0).count(); }

void measure(const char* what, const char* fmt, const char* pol, double budget) {
  char q[1200];
  snprintf(q, sizeof q, fmt, pol);
  long calls = 0;
  auto t0 = clk::now();
  double t;
  do {
    const ulong av = avma;
    eval_text(q);
    avma = av;
    calls++;
    t = seconds_since(t0);
  } while (t < budget && calls < 1000);
  printf("| %-34s | %-22s | %5ld | %10.6f |\n", what, fmt, calls, t / (double)calls);
  fflush(stdout);
}

struct field {
  const char* name;
  const char* pol;
};

}  // namespace

int main(int argc, char** argv) {
  double budget = argc > 1 ? atof(argv[1]) : 0.5;
  if (!(budget > 0)) budget = 0.5;
  vesk_init(256000000, 100000);
  const field fields[] = {
      {"cyclotomic 17 (C16)", "polcyclo(17)"},
      {"cyclotomic 32 (C8 x C2)", "polcyclo(32)"},
      {"cyclotomic 35 (C12 x C2)", "polcyclo(35)"},
      {"cyclotomic 39 (C12 x C2)", "polcyclo(39)"},
      {"cyclotomic 97 (C96)", "polcyclo(97)"},
      {"cyclotomic 65 (C12 x C4)", "polcyclo(65)"},
      {"cyclotomic 105 (C12 x C2 x C2)", "polcyclo(105)"},
      {"Q8 octic", "x^8+12*x^6+36*x^4+36*x^2+9"},
      {"D4 octic", "x^8+4*x^6+2*x^4+28*x^2+1"},
      {"A4, degree 12", "x^12+96*x^8+1664*x^6-16128*x^4+165888*x^2+331776"},
      {"S4, degree 24",
       "x^24+80*x^20+340*x^18+7520*x^16-23120*x^14+1241022*x^12-462400*x^10+48052400*x^8-61067260*x^6+"
       "756753632*x^4+2074608720*x^2+1215289321"},
  };
  printf("| field | command | calls | s per call |\n|---|---|---|---|\n");
  for (const field& f : fields) measure(f.name, "galoisinit(%s);", f.pol, budget);
  for (const field& f : fields) measure(f.name, "nfgaloisconj(%s,4);", f.pol, budget);
  // The complex method needs the precision to grow with the coefficients;
  // it is shown for the small fields only.
  for (long i = 0; i < 4; i++) measure(fields[i].name, "nfgaloisconj(%s,2);", fields[i].pol, budget);
  for (long i = 7; i < 9; i++) measure(fields[i].name, "nfgaloisconj(%s,2);", fields[i].pol, budget);
  const field sub[] = {
      {"x^8 - 2 (blocks)", "x^8-2"},
      {"x^12 - 2 (blocks)", "x^12-2"},
      {"x^16 - 2 (blocks)", "x^16-2"},
      {"x^12 + 3x + 3 (blocks)", "x^12+3*x+3"},
      {"Q8 octic (record)", "x^8+12*x^6+36*x^4+36*x^2+9"},
      {"cyclotomic 17 (record)", "polcyclo(17)"},
      {"cyclotomic 32 (record)", "polcyclo(32)"},
  };
  for (const field& f : sub) measure(f.name, "nfsubfields(%s);", f.pol, budget);
  return 0;
}
