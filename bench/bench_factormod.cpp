// Factorisation modulo a word prime: factormod (Berlekamp) and factorcantor
// (distinct and equal degrees) of random polynomials of degrees 100, 500
// and 1000, against FLINT's nmod_poly_factor built for the same 32-bit
// target (libflint-dev:i386), loaded at run time when it is installed.  The
// table gives milliseconds per factorisation and the ratio vesk / peer.
//
//   bench_factormod [--budget SECONDS] [--max DEGREE]
#include <dlfcn.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "polfactor/polfactor.h"
#include "runtime/runtime.h"

#if __has_include(<flint/nmod_poly_factor.h>)
#include <flint/nmod_poly.h>
#include <flint/nmod_poly_factor.h>
#define HAVE_FLINT_HEADERS 1
#endif

using namespace vesk;

namespace {

// Seconds of accumulated run time that best_ms aims for on each measurement; --budget replaces it.
double budget = 1.0;

// The same random coefficients for both sides, monic of degree n.
std::vector<ulong> random_coeffs(uint64_t& s, long n, ulong p) {
  // A polynomial of degree n has n + 1 coefficients, stored here constant term first, the order
  // that zx_of and flint_ms both rely on.
  std::vector<ulong> c((size_t)n + 1);
  for (auto& x : c) {
    // The 64-bit state wraps modulo 2^64. The draw uses its upper half because the low bits of
    // such a generator repeat with short periods.
    s = s * 6364136223846793005ULL + 1442695040888963407ULL;
    x = (ulong)((s >> 32) % p);
  }
  // Overwrites the last draw, so the degree is exactly n even where that draw was 0 modulo p.
  c[(size_t)n] = 1;
  return c;
}

GEN zx_of(const std::vector<ulong>& c) {
  // Two header words precede the coefficients, so degree 100 gives 101 coefficients and a length
  // of 103, with the coefficient of x^i at index i + 2. The result lives on the vesk stack until
  // the caller restores avma.
  GEN z = alloc_typed(c.size() + 2, t_POL);
  z[1] = (long)sign_field(1);
  for (size_t i = 0; i < c.size(); i++) z[i + 2] = (long)int_from_uword(c[i]);
  return z;
}

// Milliseconds: the best of the runs that fit the budget (one at least).
template <class F>
double best_ms(F f) {
  using clk = std::chrono::steady_clock;
  double best = 1e300, spent = 0;
  // With a budget of 1 s, runs of 0.4 s stop after the third, at 1.2 s in total, and a single run
  // of 5 s ends the loop at once. Taking the minimum instead of the mean drops runs slowed by
  // other load.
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
// The pointer types come from the installed header through decltype, which evaluates nothing, so
// the program needs no link against FLINT and still starts where the library is absent.
struct flint_api {
  decltype(&nmod_poly_init) init = nullptr;
  decltype(&nmod_poly_set_coeff_ui) set = nullptr;
  decltype(&nmod_poly_factor_init) finit = nullptr;
  decltype(&nmod_poly_factor_clear) fclear = nullptr;
  decltype(&nmod_poly_factor) factor = nullptr;
  bool load() {
    // The handle is never closed, since the pointers below must stay valid for the whole run.
    void* h = dlopen("libflint.so.17", RTLD_NOW);
    if (!h) h = dlopen("libflint.so", RTLD_NOW);
    if (!h) return false;
    init = (decltype(init))dlsym(h, "nmod_poly_init");
    set = (decltype(set))dlsym(h, "nmod_poly_set_coeff_ui");
    finit = (decltype(finit))dlsym(h, "nmod_poly_factor_init");
    fclear = (decltype(fclear))dlsym(h, "nmod_poly_factor_clear");
    factor = (decltype(factor))dlsym(h, "nmod_poly_factor");
    // One unresolved symbol is enough to report failure, and main then makes no FLINT call at all.
    return init && set && finit && fclear && factor;
  }
};
flint_api F;
bool have_flint = false;

// The polynomial is built once outside the clock, while setting up and clearing the factor list is
// timed with the factorisation. The count left in nf is that of distinct factors, without
// multiplicities.
double flint_ms(const std::vector<ulong>& c, ulong p, long* nf) {
  nmod_poly_t z;
  F.init(z, p);
  for (size_t i = 0; i < c.size(); i++) F.set(z, (slong)i, c[i]);
  return best_ms([&] {
    nmod_poly_factor_t fac;
    F.finit(fac);
    F.factor(fac, z);
    *nf = fac->num;
    F.fclear(fac);
  });
}
#endif

}  // namespace

int main(int argc, char** argv) {
  long maxdeg = 1000;
  for (int i = 1; i < argc; i++) {
    // An option given last without its value is ignored.
    if (!std::strcmp(argv[i], "--budget") && i + 1 < argc) budget = std::atof(argv[++i]);
    if (!std::strcmp(argv[i], "--max") && i + 1 < argc) maxdeg = std::atol(argv[++i]);
  }
  vesk_init(64000000, 100000);
#ifdef HAVE_FLINT_HEADERS
  have_flint = F.load();
#endif
  // Without the headers the preprocessor leaves only the final string as the argument; with them
  // it becomes the else branch of the conditional.
  std::printf("peer: %s\n", 
#ifdef HAVE_FLINT_HEADERS
              have_flint ? "FLINT 2.9 nmod_poly_factor (32-bit, same word size)" :
#endif
                         "none (FLINT not installed)");
  std::printf("%-13s %-11s %6s %7s %12s %12s %8s\n", "op", "p", "degree", "factors", "vesk ms",
              "peer ms", "ratio");
  const ulong primes[] = {65521, 4294967291UL};
  const long degrees[] = {100, 500, 1000};
  for (ulong p : primes)
    for (long n : degrees) {
      if (n > maxdeg) continue;
      // The seed depends on the degree alone, so --max does not change the polynomials that
      // remain, and both primes reduce the same stream of draws.
      uint64_t seed = 1000 + (uint64_t)n;
      std::vector<ulong> c = random_coeffs(seed, n, p);
      const ulong av = avma;
      GEN x = zx_of(c), P = int_from_uword(p);
      long nf = 0;
      double peer = 0;
#ifdef HAVE_FLINT_HEADERS
      // Timed once per polynomial: both vesk rows below are compared with this one figure. It
      // stays 0 without FLINT, which selects the rows with dashes.
      if (have_flint) peer = flint_ms(c, p, &nf);
#endif
      struct {
        const char* name;
        GEN (*fn)(GEN, GEN);
      } ops[] = {{"factormod", factmod}, {"factorcantor", factorcantor}};
      for (auto& op : ops) {
        long ours_nf = 0;
        double ms = best_ms([&] {
          // Rewinding to a mark taken inside the run frees the result but keeps x and P, which the
          // next run needs.
          const ulong av2 = avma;
          // Column 1 of the result holds the distinct factors, and lg counts the header word too,
          // hence the minus 1. This matches what flint_ms counts.
          ours_nf = lg(comp(op.fn(x, P), 1)) - 1;
          avma = av2;
        });
        char pbuf[16];
        std::snprintf(pbuf, sizeof pbuf, "%lu", p);
        if (peer > 0)
          std::printf("%-13s %-11s %6ld %7ld %12.2f %12.2f %8.2f%s\n", op.name, pbuf, n, ours_nf, ms,
                      peer, ms / peer, ours_nf == nf ? "" : "  (factor counts differ)");
        else
          std::printf("%-13s %-11s %6ld %7ld %12.2f %12s %8s\n", op.name, pbuf, n, ours_nf, ms, "-",
                      "-");
        std::fflush(stdout);
      }
      avma = av;
    }
  vesk_close(INIT_ALL);
  return 0;
}
