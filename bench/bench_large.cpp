// Large operands, where the algorithm decides the time: determinants of
// matrices over Z/pZ, determinants and normal forms over Z, polynomials of
// high degree over Z/pZ, long integer products, constants and quotients at
// high precision, and the elliptic curve method.  Each row times the
// library's current path and, where it is still callable, the path it
// replaced ("before"), against a peer in the same program on the same
// operands: FLINT (Debian's libflint-dev:i386), GMP (libgmp-dev:i386) and
// MPFR (libmpfr-dev:i386), all built for the same 32-bit target.  Figures
// are the best of a few rounds, in milliseconds; a ratio above 1 means
// vesk is slower.  It measures, never asserts.
//
//   bench_large [SECTION...]     det zmat poly mul const ecm (all by default)
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "generic/generic.h"
#include "interpreter/interpreter.h"
#include "kernel/kernel.h"
#include "linalg/linalg.h"
#include "polynomials/modp.h"
#include "runtime/runtime.h"

#ifdef VESK_HAVE_FLINT
#include <flint/fmpz_mat.h>
#include <flint/nmod_mat.h>
#endif

using namespace vesk;

namespace {

using clk = std::chrono::steady_clock;

// Milliseconds per call: the best of at least two rounds, more while the
// rounds together stay under budget seconds.
double time_ms(const std::function<void()>& f, double budget = 0.5) {
  double best = 1e300, spent = 0;
  for (int round = 0; round < 2 || spent < budget; round++) {
    auto t0 = clk::now();
    f();
    double dt = std::chrono::duration<double>(clk::now() - t0).count();
    spent += dt;
    if (dt < best) best = dt;
    if (dt > budget) break;
  }
  return best * 1e3;
}

// The stack is reset after every timed call.
double time_vesk(const std::function<void()>& f, double budget = 0.5) {
  const ulong av = avma;
  return time_ms(
      [&] {
        f();
        avma = av;
      },
      budget);
}

void header() {
  printf("%-16s %-14s %11s %11s %11s %8s %8s\n", "op", "size", "before ms", "vesk ms", "peer ms", "bef/peer",
         "v/peer");
}

void row(const char* op, const std::string& size, double before, double now, double peer) {
  auto cell = [](double t) {
    if (t < 0) printf(" %11s", "-");
    else printf(" %11.3f", t);
  };
  auto ratio = [](double a, double b) {
    if (a < 0 || b <= 0) printf(" %8s", "-");
    else printf(" %8.2f", a / b);
  };
  printf("%-16s %-14s", op, size.c_str());
  cell(before);
  cell(now);
  cell(peer);
  ratio(before, peer);
  ratio(now, peer);
  printf("\n");
  fflush(stdout);
}

bool wanted(int argc, char** argv, const char* name) {
  if (argc < 2) return true;
  for (int i = 1; i < argc; i++)
    if (!strcmp(argv[i], name)) return true;
  return false;
}

// ---------------------------------------------------------------------------
// Determinants over Z/pZ.

void section_det() {
  const ulong p = 2147483647UL;
  std::mt19937 rng(20261227);
  for (long n : {100L, 200L, 400L}) {
    ulong av = avma;
    GEN N = int_from_uword(p);
    GEN M = alloc_typed((ulong)n + 1, t_MAT), L = alloc_typed((ulong)n + 1, t_MAT);
    std::vector<ulong> e((size_t)(n * n));
    for (long j = 1; j <= n; j++) {
      GEN c = alloc_typed((ulong)n + 1, t_COL), d = alloc_typed((ulong)n + 1, t_COL);
      for (long i = 1; i <= n; i++) {
        ulong x = rng() % p;
        e[(size_t)((i - 1) * n + (j - 1))] = x;
        d[i] = (long)int_from_uword(x);
        c[i] = (long)make_intmod(comp(d, i), N);
      }
      M[j] = (long)c;
      L[j] = (long)d;
    }
    // the path it replaced: the determinant over Z, reduced at the end
    double before = n <= 100 ? time_vesk([&] { (void)Z_mod(det(L), N); }, 0.1) : -1;
    double now = time_vesk([&] { (void)det(M); });
    double peer = -1;
#ifdef VESK_HAVE_FLINT
    nmod_mat_t A;
    nmod_mat_init(A, n, n, p);
    for (long i = 0; i < n; i++)
      for (long j = 0; j < n; j++) nmod_mat_entry(A, i, j) = e[(size_t)(i * n + j)];
    peer = time_ms([&] { (void)nmod_mat_det(A); });
    nmod_mat_clear(A);
#endif
    row("matdet mod p", std::to_string(n) + " p=2^31-1", before, now, peer);
    avma = av;
  }
}

}  // namespace

int main(int argc, char** argv) {
  vesk_init(512000000, 100000);
  header();
  if (wanted(argc, argv, "det")) section_det();
  return 0;
}
