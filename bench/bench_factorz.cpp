// Factorisation over Z: factpol on Swinnerton-Dyer polynomials (many
// modular factors, the lattice recombination), x^420 - 1 and random
// products of degree 100 to 300 (bench/factorz_inputs.txt, written by
// bench/factorz_inputs.py), against FLINT's fmpz_poly_factor built for the
// same 32-bit target (libflint-dev:i386, loaded at run time) and sympy's
// factor_list (bench/py_factorz_peer.py, run as a separate process on the
// same file; a run over 30 s is stopped).  Milliseconds per factorisation
// and the ratios vesk / peer.
//
//   bench_factorz [--budget SECONDS]
#include <dlfcn.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "generic/generic.h"
#include "interpreter/interpreter.h"
#include "polfactor/polfactor.h"
#include "runtime/runtime.h"

#if __has_include(<flint/fmpz_poly.h>)
#include <flint/fmpz_poly.h>
#include <flint/fmpz_poly_factor.h>
#define HAVE_FLINT_HEADERS 1
#endif

using namespace vesk;

namespace {

// Also handed to the sympy script on its command line, so a change here reaches all the timings.
double budget = 1.0;

template <class F>
double best_ms(F f) {
  using clk = std::chrono::steady_clock;
  double best = 1e300, spent = 0;
  // The time is checked after each run, so an input slower than the budget is still measured once.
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

#ifdef HAVE_FLINT_HEADERS
// Types are taken from the header and addresses from dlsym, which keeps FLINT optional when the
// program is linked and started.
struct flint_api {
  decltype(&fmpz_poly_init) init = nullptr;
  decltype(&fmpz_poly_set_str) set = nullptr;
  decltype(&fmpz_poly_factor_init) finit = nullptr;
  decltype(&fmpz_poly_factor_clear) fclear = nullptr;
  decltype(&fmpz_poly_factor) factor = nullptr;
  bool load() {
    void* h = dlopen("libflint.so.17", RTLD_NOW);
    if (!h) h = dlopen("libflint.so", RTLD_NOW);
    if (!h) return false;
    init = (decltype(init))dlsym(h, "fmpz_poly_init");
    set = (decltype(set))dlsym(h, "fmpz_poly_set_str");
    finit = (decltype(finit))dlsym(h, "fmpz_poly_factor_init");
    fclear = (decltype(fclear))dlsym(h, "fmpz_poly_factor_clear");
    factor = (decltype(factor))dlsym(h, "fmpz_poly_factor");
    // A partly resolved table counts as no FLINT, so flint_ms may call its pointers without
    // testing them.
    return init && set && finit && fclear && factor;
  }
};
flint_api F;
bool have_flint = false;

// coeffs: leading first, blank-separated.
double flint_ms(const std::string& coeffs, long* nf) {
  std::string low;
  long n = 0;
  // Each coefficient is put in front of those already read, which reverses the order. For "1 0 -2"
  // low becomes "1", then "0 1", then "-2 0 1".
  for (size_t i = 0, j; i < coeffs.size(); i = j + 1) {
    j = coeffs.find(' ', i);
    if (j == std::string::npos) j = coeffs.size();
    low = coeffs.substr(i, j - i) + (n ? " " + low : "");
    n++;
  }
  // FLINT's text form is the length, two blanks, then the coefficients from the constant term up:
  // x^2 - 2 becomes "3  -2 0 1".
  std::string text = std::to_string(n) + "  " + low;
  fmpz_poly_t z;
  F.init(z);
  F.set(z, text.c_str());
  return best_ms([&] {
    fmpz_poly_factor_t fac;
    F.finit(fac);
    F.factor(fac, z);
    *nf = 0;
    // Counts factors with multiplicity, as main does for vesk: exponents 1 and 2 give 3. The reset
    // before the loop matters because the lambda runs several times.
    for (slong i = 0; i < fac->num; i++) *nf += fac->exp[i];
    F.fclear(fac);
  });
}
#endif

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; i++)
    if (!std::strcmp(argv[i], "--budget") && i + 1 < argc) budget = std::atof(argv[++i]);
  vesk_init(64000000, 100000);
#ifdef HAVE_FLINT_HEADERS
  have_flint = F.load();
#endif
  const std::string file = std::string(VESK_BENCH_DIR) + "/factorz_inputs.txt";
  // The sympy peer on the same file, as a separate process.
  std::map<std::string, double> py;
  std::string cmd = "/usr/bin/python3 " + std::string(VESK_BENCH_DIR) + "/py_factorz_peer.py " + file +
                    " " + std::to_string(budget) + " 30";
  // If the script cannot run or prints nothing, the map stays empty and the sympy columns show
  // dashes.
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char name[64];
    double ms;
    long k;
    while (std::fscanf(p, "%63s %lf %ld", name, &ms, &k) == 3) py[name] = ms;
    // Waits for the script to exit, so sympy does not compete for the processor with the timings
    // below.
    pclose(p);
  }
  std::printf("peers: %s; sympy %s\n",
#ifdef HAVE_FLINT_HEADERS
              have_flint ? "FLINT 2.9 fmpz_poly_factor (32-bit, same word size)" :
#endif
                         "FLINT not installed",
              py.empty() ? "not run" : "factor_list (CPython)");
  std::printf("%-9s %6s %7s %11s %11s %11s %9s %9s\n", "input", "degree", "factors", "vesk ms",
              "FLINT ms", "sympy ms", "/FLINT", "/sympy");
  FILE* in = std::fopen(file.c_str(), "r");
  if (!in) return 1;
  // Static, because a megabyte is a large share of a usual C stack.
  static char line[1 << 20];
  while (std::fgets(line, sizeof line, in)) {
    std::string s(line);
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    // The first blank ends the name; the rest is the coefficients, leading first. They are kept
    // blank-separated for flint_ms and with commas for the vesk expression, so "1 0 -2" is
    // evaluated as Pol([1,0,-2]).
    size_t sp = s.find(' ');
    std::string name = s.substr(0, sp), coeffs = s.substr(sp + 1), commas = coeffs;
    for (auto& ch : commas)
      if (ch == ' ') ch = ',';
    const ulong av = avma;
    // Parsed before the clock starts and below the mark av2, so x outlives the rewinding in each
    // timed run.
    GEN x = eval_filtered(("Pol([" + commas + "])").c_str());
    long nf = 0, pnf = 0;
    double ms = best_ms([&] {
      const ulong av2 = avma;
      GEN fa = factpol(x, 1);
      nf = 0;
      // The exponents in column 2 must be summed before avma is restored, since fa lies in the
      // space that this releases.
      for (long i = 1; i < lg(comp(fa, 2)); i++) nf += int_to_word(comp(comp(fa, 2), i));
      avma = av2;
    });
    double peer = 0;
#ifdef HAVE_FLINT_HEADERS
    if (have_flint) peer = flint_ms(coeffs, &pnf);
#endif
    // Looking with count first avoids adding an entry for a missing name; 0 then means no figure.
    double pm = py.count(name) ? py[name] : 0;
    char a[16] = "-", b[16] = "-", c[16] = "-", d[16] = "-";
    if (peer > 0) std::snprintf(a, sizeof a, "%.2f", peer), std::snprintf(c, sizeof c, "%.2f", ms / peer);
    // A negative time: sympy was stopped after that many milliseconds.
    if (pm > 0) std::snprintf(b, sizeof b, "%.2f", pm), std::snprintf(d, sizeof d, "%.3f", ms / pm);
    // The time is only a lower bound, so the ratio is an upper one: 60 ms against a stop at 30000
    // ms prints ">30000" and "<0.0020".
    if (pm < 0) std::snprintf(b, sizeof b, ">%.0f", -pm), std::snprintf(d, sizeof d, "<%.4f", ms / -pm);
    std::printf("%-9s %6ld %7ld %11.2f %11s %11s %9s %9s%s\n", name.c_str(), degpol(x), nf, ms, a, b, c, d,
                peer > 0 && pnf != nf ? "  (factor counts differ)" : "");
    std::fflush(stdout);
    // Releases x, so this must follow the row above, which still reads its degree.
    avma = av;
  }
  std::fclose(in);
  vesk_close(INIT_ALL);
  return 0;
}
