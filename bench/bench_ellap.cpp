// Point counting and L-series: ellap at primes near 2^30, 2^60 and 2^100
// against a simple baby-step giant-step in Python (bench/bench_ellap_peer.py,
// CPython, a separate process on the short Weierstrass models of the same
// curves, which also checks that both find the same a_p), and absolute
// figures for ellan(e, 10^5) and for elllseries at 38 digits on curves of
// conductor 11 to about 10^6.  A computation that ends in an error is shown
// with its error number and the time it ran.  It measures, never asserts.
//
//   bench_ellap [seconds per figure, default 0.5] [--no-python]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

#include "arith/primality.h"
#include "bench/bench.h"
#include "elliptic/elliptic.h"
#include "generic/generic.h"
#include "kernel/int.h"
#include "kernel/kernel.h"
#include "runtime/runtime.h"

using namespace vesk;

namespace {

double budget = 0.5;

GEN coeffs(const long a[5]) {
  GEN v = alloc_typed(6, t_VEC);
  for (int i = 0; i < 5; i++) v[i + 1] = (long)int_from_word(a[i]);
  return v;
}

long words_of_digits(long d) { return (long)(d * 0.10381025296523007 + 0.5) + 3; }

// Runs f once under a trap for every error: the error number, 0 when none.
template <class F>
long error_of_run(F f) {
  const ulong av = avma;
  trap_cell* c = trap_push(-1);
  long num = 0;
  try {
    f();
  } catch (const vesk_exception& e) {
    if (e.cell != c) throw;
    num = e.num;
  }
  trap_pop(c);
  avma = av;
  return num;
}

std::string dec(GEN x) {
  char* s = gen_to_cstr(x);
  std::string r(s);
  vesk_free(s);
  return r;
}

struct curve {
  const char* name;
  long a[5];
};

}  // namespace

int main(int argc, char** argv) {
  bool python = true;
  for (int i = 1; i < argc; i++) {
    if (!strcmp(argv[i], "--no-python"))
      python = false;
    else
      budget = atof(argv[i]);
  }
  vesk_init(64000000, 500000);

  // ellap: three curves (no CM) at the first prime above 2^30, 2^60, 2^100.
  const curve ap_curves[3] = {
      {"37a", {0, 0, 1, -1, 0}}, {"11a", {0, -1, 1, -10, -20}}, {"big", {1, -1, 0, -123456, 7654321}}};
  const long bits[3] = {30, 60, 100};
  double ap_us[3][3] = {}, py_us[3][3] = {};
  long ap_err[3][3] = {};
  std::string ap_val[3][3], py_val[3][3];
  char path[] = "/tmp/vesk_bench_ellapXXXXXX";
  int fd = mkstemp(path);
  FILE* args = fd >= 0 ? fdopen(fd, "w") : nullptr;
  for (int c = 0; c < 3; c++)
    for (int b = 0; b < 3; b++) {
      ulong mark = avma;
      GEN e = ell_init_small(coeffs(ap_curves[c].a));
      GEN p = nextprime(Z_shift(gen_1, bits[b]));
      ulong m2 = avma;
      GEN a = nullptr;
      auto t0 = bench::clk::now();
      ap_err[c][b] = error_of_run([&] { a = apell(e, p); ap_val[c][b] = dec(a); });
      double once = bench::seconds_since(t0);
      avma = m2;
      if (ap_err[c][b] || once > budget)
        ap_us[c][b] = once * 1e6;
      else
        ap_us[c][b] = bench::per_call_best([&] { apell(e, p); avma = m2; }, budget) * 1e6;
      // the peer counts on y^2 = x^3 - 27 c4 x - 54 c6, isomorphic over F_p
      if (args && bits[b] <= 60)
        fprintf(args, "%s %s %s\n", dec(p).c_str(), dec(gmulsg(-27, ell_c4(e))).c_str(),
                dec(gmulsg(-54, ell_c6(e))).c_str());
      avma = mark;
    }
  if (args) fclose(args);
  if (python && fd >= 0) {
    std::string cmd = std::string("/usr/bin/python3 ") + VESK_BENCH_DIR + "/bench_ellap_peer.py " + path + " 3";
    FILE* pp = popen(cmd.c_str(), "r");
    char val[256];
    double us;
    for (int c = 0; c < 3; c++)
      for (int b = 0; b < 2; b++)
        if (pp && fscanf(pp, "%255s %lf", val, &us) == 2) {
          py_val[c][b] = val;
          py_us[c][b] = us;
        }
    if (pp) pclose(pp);
  }
  if (fd >= 0) unlink(path);
  printf("%-22s %6s %6s %14s %14s %10s  %s\n", "op", "curve", "bits", "vesk us", "Python us", "vesk/Py",
         "a_p agrees");
  for (int c = 0; c < 3; c++)
    for (int b = 0; b < 3; b++) {
      char vesk_col[32], py_col[32], ratio[32];
      if (ap_err[c][b])
        snprintf(vesk_col, sizeof vesk_col, "error %ld", ap_err[c][b]);
      else
        snprintf(vesk_col, sizeof vesk_col, "%.1f", ap_us[c][b]);
      snprintf(py_col, sizeof py_col, py_us[c][b] > 0 ? "%.1f" : "-", py_us[c][b]);
      snprintf(ratio, sizeof ratio, py_us[c][b] > 0 && !ap_err[c][b] ? "%.4f" : "-",
               ap_us[c][b] / (py_us[c][b] > 0 ? py_us[c][b] : 1));
      const char* agree = py_val[c][b].empty() ? "-" : py_val[c][b] == ap_val[c][b] ? "yes" : "NO";
      printf("%-22s %6s %6ld %14s %14s %10s  %s\n", "ellap", ap_curves[c].name, bits[b], vesk_col, py_col,
             ratio, agree);
      if (ap_err[c][b])
        printf("%-22s %6s %6ld %14.1f %14s %10s\n", "  (ran until the error)", ap_curves[c].name, bits[b],
               ap_us[c][b], "-", "-");
    }

  // ellan: the first 10^5 coefficients.
  for (int c = 0; c < 3; c++) {
    ulong mark = avma;
    GEN e = ell_init_small(coeffs(ap_curves[c].a));
    ulong m2 = avma;
    double t = bench::per_call_best([&] { anell(e, 100000); avma = m2; }, budget);
    printf("%-22s %6s %6s %14.1f %14s %10s\n", "ellan 10^5", ap_curves[c].name, "-", t * 1e6, "-", "-");
    avma = mark;
  }

  // elllseries at 38 digits, at s = 2, for conductors 11 to about 10^6.
  const curve ls_curves[6] = {{"11", {0, -1, 1, -10, -20}},      {"37", {0, 0, 1, -1, 0}},
                              {"1645", {1, -1, 0, -5, 0}},       {"10913", {1, -1, 1, 3, 12}},
                              {"105219", {0, 0, 1, -9, -19}},    {"1041072", {0, 1, 0, -15, 144}}};
  printf("%-22s %8s %7s %12s\n", "op", "N", "digits", "vesk us");
  const long l = words_of_digits(38);
  for (const curve& c : ls_curves) {
    ulong mark = avma;
    GEN e = ell_init_full(coeffs(c.a), l);
    GEN s = int_from_word(2);
    ulong m2 = avma;
    double t = bench::per_call_best([&] { elllseries(e, s, nullptr, l); avma = m2; }, budget);
    printf("%-22s %8s %7d %12.1f\n", "elllseries s=2", c.name, 38, t * 1e6);
    avma = mark;
  }
  vesk_close(7);
  return 0;
}
