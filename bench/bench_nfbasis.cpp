// Maximal orders: nfbasis (basis and field discriminant) of seeded random
// monic polynomials of degree 4 to 20 with 10, 30 and 100 digit
// coefficients (their discriminants factored over the prime table only,
// flag 1), the same scaled to an index divisible by high powers of 2, 3
// and 5, and cyclotomic polynomials up to degree 100
// (bench/nfbasis_inputs.txt, written by bench/nfbasis_inputs.py), by the
// prime-by-prime method (flag 0 or 1) and the integer-matrix method (flag
// 2 or 3), against sympy's round_two (bench/py_nfbasis_peer.py, a
// separate process on the same file, with the same trial-division
// factorisation where vesk uses flag 1; a run over the cap is stopped,
// and "fails" marks the inputs on which sympy raises an error).
// Milliseconds per computation and the ratios vesk / sympy.
//
//   bench_nfbasis [--budget SECONDS] [--cap SECONDS]
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "generic/generic.h"
#include "interpreter/interpreter.h"
#include "kernel/int.h"
#include "numberfield/maxord.h"
#include "polynomials/modp.h"
#include "runtime/print.h"
#include "runtime/runtime.h"

using namespace vesk;

namespace {

double budget = 1.0;

template <class F>
double best_ms(F f) {
  using clk = std::chrono::steady_clock;
  double best = 1e300, spent = 0;
  for (int runs = 0; runs < 3 || spent < budget; runs++) {
    auto t0 = clk::now();
    f();
    double dt = std::chrono::duration<double>(clk::now() - t0).count();
    spent += dt;
    if (dt < best) best = dt;
    if (spent > budget) break;
  }
  return best * 1e3;
}

}  // namespace

int main(int argc, char** argv) {
  int cap = 30;
  for (int i = 1; i < argc; i++) {
    if (!std::strcmp(argv[i], "--budget") && i + 1 < argc) budget = std::atof(argv[++i]);
    if (!std::strcmp(argv[i], "--cap") && i + 1 < argc) cap = std::atoi(argv[++i]);
  }
  vesk_init(64000000, 100000);
  const std::string file = std::string(VESK_BENCH_DIR) + "/nfbasis_inputs.txt";
  std::map<std::string, double> py;
  std::map<std::string, std::string> pyd;
  std::string cmd = "/usr/bin/python3 " + std::string(VESK_BENCH_DIR) + "/py_nfbasis_peer.py " + file + " " +
                    std::to_string(budget) + " " + std::to_string(cap);
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char name[64], d[8192];
    double ms;
    while (std::fscanf(p, "%63s %lf %8191s", name, &ms, d) == 3) py[name] = ms, pyd[name] = d;
    pclose(p);
  }
  std::printf("peer: %s\n", py.empty() ? "not run" : "sympy round_two (CPython)");
  std::printf("%-8s %6s %9s %9s %11s %11s %11s %9s %9s\n", "input", "degree", "log10|D|", "log10|dK|",
              "vesk R4 ms", "vesk R2 ms", "sympy ms", "R4/sympy", "R2/sympy");
  FILE* in = std::fopen(file.c_str(), "r");
  if (!in) return 1;
  static char line[1 << 20];
  while (std::fgets(line, sizeof line, in)) {
    std::string s(line);
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    size_t sp = s.find(' ');
    std::string name = s.substr(0, sp);
    long partial = std::atol(s.c_str() + sp + 1);
    std::string commas = s.substr(s.find(' ', sp + 1) + 1);
    for (auto& ch : commas)
      if (ch == ' ') ch = ',';
    const ulong av = avma;
    GEN x = eval_filtered(("Pol([" + commas + "])").c_str());
    auto run = [&](long flag) {
      return best_ms([&] {
        const ulong av2 = avma;
        GEN b, d;
        nfbasis_flagged(x, flag, nullptr, &b, &d);
        avma = av2;
      });
    };
    double r4 = run(partial), r2 = run(partial | 2);
    GEN dK = nfdisc(x, partial, nullptr);
    double ld = dbl_log2abs(ZX_discr(x)) / std::log2(10.0), lk = dbl_log2abs(dK) / std::log2(10.0);
    char* dtext = gen_to_cstr(dK);
    double pm = py.count(name) ? py[name] : 0;
    char a[16] = "-", b[16] = "-", c[16] = "-";
    if (pyd.count(name) && pyd[name] == "failed") std::snprintf(a, sizeof a, "fails");
    if (pm > 0)
      std::snprintf(a, sizeof a, "%.2f", pm), std::snprintf(b, sizeof b, "%.3f", r4 / pm),
          std::snprintf(c, sizeof c, "%.3f", r2 / pm);
    if (pm < 0)
      std::snprintf(a, sizeof a, ">%.0f", -pm), std::snprintf(b, sizeof b, "<%.4f", r4 / -pm),
          std::snprintf(c, sizeof c, "<%.4f", r2 / -pm);
    std::printf("%-8s %6ld %9.1f %9.1f %11.2f %11.2f %11s %9s %9s%s\n", name.c_str(), degpol(x), ld, lk, r4, r2,
                a, b, c, pm > 0 && pyd[name] != dtext ? "  (discriminants differ)" : "");
    std::fflush(stdout);
    vesk_free(dtext);
    avma = av;
  }
  std::fclose(in);
  vesk_close(7);
  return 0;
}
