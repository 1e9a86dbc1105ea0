// Factoring over number fields: nffactor of seeded random products of
// degree 5 to 40, cyclotomic polynomials and a sum of square roots over
// quadratic, cubic and sextic fields (bench/nffactor_inputs.txt, written
// by bench/nffactor_inputs.py), against sympy's factor_list with the
// field as extension (bench/py_nffactor_peer.py, a separate process on the
// same file; a run over the cap is stopped); then polcompositum and
// rnfequation of pairs of degrees 2 to 4 (products of degree 4 to 16),
// vesk alone.  Milliseconds per computation and the ratio vesk / sympy.
//
//   bench_nffactor [--budget SECONDS] [--cap SECONDS]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "ideals/ideals.h"
#include "interpreter/interpreter.h"
#include "numberfield/numberfield.h"
#include "runtime/runtime.h"

using namespace vesk;

namespace {

// Seconds of timed running allowed to one figure. The same value is passed to the sympy script, so
// both sides work to one setting.
double budget = 1.0;

// The fastest run counts, which keeps scheduling noise out of the figure. The break ends the loop
// once the total passes the budget: with a budget of 1, a call of 1.5 s is timed once, a call of
// 10 ms about a hundred times. f has to restore avma itself, since nothing here does.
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
  const std::string file = std::string(VESK_BENCH_DIR) + "/nffactor_inputs.txt";
  std::map<std::string, double> py;
  std::map<std::string, long> pyn;
  // The peer's output is read to its end and pclose waits for it, so the two programs never
  // compete for the processor while being timed.
  std::string cmd = "/usr/bin/python3 " + std::string(VESK_BENCH_DIR) + "/py_nffactor_peer.py " + file + " " +
                    std::to_string(budget) + " " + std::to_string(cap);
  if (FILE* p = popen(cmd.c_str(), "r")) {
    // One byte longer than the %63s width below, for the terminator.
    char name[64];
    double ms;
    long nf;
    while (std::fscanf(p, "%63s %lf %ld", name, &ms, &nf) == 3) py[name] = ms, pyn[name] = nf;
    pclose(p);
  }
  std::printf("peer: %s\n", py.empty() ? "not run" : "sympy factor_list(extension=) (CPython)");
  std::printf("%-14s %6s %6s %8s %8s %11s %11s %10s\n", "input", "[K:Q]", "deg", "factors", "(sympy)", "vesk ms",
              "sympy ms", "vesk/sympy");
  FILE* in = std::fopen(file.c_str(), "r");
  if (!in) return 1;
  static char line[1 << 20];
  while (std::fgets(line, sizeof line, in)) {
    std::string s(line);
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    // Four fields split by bars, the third skipped. For "k|y^2-2|2|x^4-1" the bars stand at 1, 7
    // and 9, giving name k, T y^2-2 and f x^4-1.
    size_t a = s.find('|'), b = s.find('|', a + 1), c = s.find('|', b + 1);
    std::string name = s.substr(0, a), T = s.substr(a + 1, b - a - 1), f = s.substr(c + 1);
    const ulong av = avma;
    GEN nf = eval_filtered(("nfinit(" + T + ")").c_str());
    GEN P = eval_filtered(f.c_str());
    long nfac = 0;
    double ms = best_ms([&] {
      // Drops only the factorisation, so nf and P survive for the next run; the outer av releases
      // those after the row is printed. nfac is a plain long and outlives the reset.
      const ulong av2 = avma;
      nfac = lg(comp(nffactor(nf, P), 1)) - 1;
      avma = av2;
    });
    auto it = py.find(name);
    // The sign carries the outcome: positive is a time, negative a run stopped after -pm
    // milliseconds, zero no figure. With ms = 50 and pm = -30000 the row shows >30000 and <0.0017,
    // both bounds.
    double pm = it == py.end() ? 0 : it->second;
    char pms[32], ratio[32];
    if (pm > 0) {
      std::snprintf(pms, sizeof pms, "%.2f", pm);
      std::snprintf(ratio, sizeof ratio, "%.4f", ms / pm);
    } else if (pm < 0) {
      std::snprintf(pms, sizeof pms, ">%.0f", -pm);
      std::snprintf(ratio, sizeof ratio, "<%.4f", ms / -pm);
    } else {
      std::snprintf(pms, sizeof pms, "-");
      std::snprintf(ratio, sizeof ratio, "-");
    }
    char pn[16];
    if (pm > 0)
      std::snprintf(pn, sizeof pn, "%ld", pyn[name]);
    else
      std::snprintf(pn, sizeof pn, "-");
    std::printf("%-14s %6ld %6ld %8ld %8s %11.2f %11s %10s\n", name.c_str(), nf_get_degree(nf), degpol(P), nfac, pn, ms,
                pms, ratio);
    avma = av;
  }
  std::fclose(in);
  std::printf("\n%-34s %11s\n", "composita and absolute equations", "vesk ms");
  const char* pairs[][2] = {
      {"x^2-2", "x^2-3"},           {"x^2+1", "x^3-2"},          {"x^3-2", "x^3-3"},
      {"x^4-2", "x^2+3"},           {"x^4+1", "x^4-2"},          {"x^3-x-1", "x^4-x-1"},
  };
  for (auto& pr : pairs) {
    const ulong av = avma;
    GEN A = eval_filtered(pr[0]), B = eval_filtered(pr[1]);
    double ms = best_ms([&] {
      const ulong av2 = avma;
      polcompositum0(A, B, 1);
      avma = av2;
    });
    std::printf("polcompositum(%s, %s)%*s %11.3f\n", pr[0], pr[1], (int)(19 - std::strlen(pr[0]) - std::strlen(pr[1])),
                "", ms);
    // The base field moves to the variable y, leaving x for the relative polynomial.
    std::string T = pr[0], P = pr[1];
    for (char& ch : T)
      if (ch == 'x') ch = 'y';
    GEN Ty = eval_filtered(T.c_str());
    // The term y*x puts the field's generator into the coefficients, so the extension is not
    // merely defined over Q. The first pair becomes y^2-2 and x^2-3+y*x.
    GEN Pr = eval_filtered((P + "+y*x").c_str());
    ms = best_ms([&] {
      const ulong av2 = avma;
      rnfequation(Ty, Pr, 1);
      avma = av2;
    });
    // The padding brings the label to 34 columns: two texts of 5 characters leave 5 spaces, the
    // longest pair (7 and 7) leaves 1.
    std::printf("rnfequation(%s, %s+y*x)%*s %11.3f\n", T.c_str(), pr[1],
                (int)(15 - std::strlen(pr[0]) - std::strlen(pr[1])), "", ms);
    avma = av;
  }
  return 0;
}
