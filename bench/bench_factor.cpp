// The two heavy crackers against peers on identical inputs, in one run:
// the quadratic sieve on balanced semiprimes of 40, 50 and 60 digits
// against FLINT's qsieve_factor, and the forced elliptic curve method on
// 60-digit numbers with a factor of 15 or 20 digits against GMP-ECM
// (ecm_factor with the B1 its documentation gives for that factor size,
// one curve per call, repeated until the factor appears), and the whole
// driver (factorint) on random numbers and balanced semiprimes of 40, 50
// and 60 digits against FLINT's fmpz_factor.  Both peers are
// Debian's i386 libraries (libflint17, libecm1), opened with dlopen and
// called in this process.  Prints seconds per input and the ratio
// vesk / peer; measures, never asserts.
//
//   bench_factor [inputs per size, default 2] [ECM inputs per size, default 8]
//
// The ECM rows draw their numbers from a generator of their own, so they
// stay the same whatever the other rows do; 0 inputs per size leaves out
// the sieve and factorint rows.  The library's curves are fixed by the
// number, the peer's are random: its time varies far more from input to
// input, hence the larger default count.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "arith/arith.h"
#include "arith/primality.h"
#include "arith/factoring.h"
#include "bench/bench.h"
#include "kernel/kernel.h"
#include "runtime/runtime.h"

using namespace vesk;

namespace {

using bench::clk;
using bench::seconds_since;

// ---------------------------------------------------------------------------
// Peers through their C interfaces (the layouts of the 32-bit libraries).
struct mpz_struct {
  int alloc, size;
  void* d;
};
struct fmpz_factor_struct {
  int sign;
  long* p;
  ulong* exp;
  long alloc, num;
};

struct peers {
  void *gmp = nullptr, *flint = nullptr, *ecm = nullptr;
  void (*gmp_init)(mpz_struct*) = nullptr;
  int (*gmp_set_str)(mpz_struct*, const char*, int) = nullptr;
  void (*gmp_clear)(mpz_struct*) = nullptr;
  int (*gmp_cmp_ui)(const mpz_struct*, unsigned long) = nullptr;
  int (*gmp_cmp)(const mpz_struct*, const mpz_struct*) = nullptr;
  int (*fmpz_set_str)(long*, const char*, int) = nullptr;
  void (*fmpz_factor_init)(fmpz_factor_struct*) = nullptr;
  void (*fmpz_factor_clear)(fmpz_factor_struct*) = nullptr;
  void (*qsieve_factor)(fmpz_factor_struct*, const long*) = nullptr;
  void (*fmpz_factor)(fmpz_factor_struct*, const long*) = nullptr;
  int (*ecm_factor)(mpz_struct*, mpz_struct*, double, void*) = nullptr;
};

template <class T>
void bind(void* lib, T& f, const char* name) {
  f = lib ? (T)dlsym(lib, name) : nullptr;
}

void load_peers(peers* P) {
  P->gmp = dlopen("libgmp.so.10", RTLD_NOW | RTLD_GLOBAL);
  P->flint = dlopen("libflint.so.17", RTLD_NOW);
  P->ecm = dlopen("libecm.so.1", RTLD_NOW);
  bind(P->gmp, P->gmp_init, "__gmpz_init");
  bind(P->gmp, P->gmp_set_str, "__gmpz_set_str");
  bind(P->gmp, P->gmp_clear, "__gmpz_clear");
  bind(P->gmp, P->gmp_cmp_ui, "__gmpz_cmp_ui");
  bind(P->gmp, P->gmp_cmp, "__gmpz_cmp");
  bind(P->flint, P->fmpz_set_str, "fmpz_set_str");
  bind(P->flint, P->fmpz_factor_init, "fmpz_factor_init");
  bind(P->flint, P->fmpz_factor_clear, "fmpz_factor_clear");
  bind(P->flint, P->qsieve_factor, "qsieve_factor");
  bind(P->flint, P->fmpz_factor, "fmpz_factor");
  bind(P->ecm, P->ecm_factor, "ecm_factor");
}

// ---------------------------------------------------------------------------
// Inputs: primes from the library's nextprime at seeded random points.

GEN random_prime(std::mt19937& rng, long digits) {
  std::string s(1, (char)('1' + rng() % 9));
  for (long i = 1; i < digits; i++) s += (char)('0' + rng() % 10);
  GEN x = gen_0;
  for (char c : s) x = Z_add_sword(Z_mul_uword(10, x), c - '0');
  return nextprime(x);
}

std::string dec(GEN x) {
  char* s = gen_to_cstr(x);
  std::string r = s;
  vesk_free(s);
  return r;
}

double time_mpqs(GEN n) {
  ulong av = avma;
  auto t0 = clk::now();
  GEN r = mpqs(n);
  double t = seconds_since(t0);
  if (!r) std::printf("  (vesk found nothing for %s)\n", dec(n).c_str());
  avma = av;
  return t;
}

double time_flint(const peers& P, GEN n) {
  long f = 0;  // an fmpz
  P.fmpz_set_str(&f, dec(n).c_str(), 10);
  fmpz_factor_struct fac;
  P.fmpz_factor_init(&fac);
  auto t0 = clk::now();
  P.qsieve_factor(&fac, &f);
  double t = seconds_since(t0);
  if (fac.num < 2) std::printf("  (FLINT found %ld factors)\n", fac.num);
  P.fmpz_factor_clear(&fac);
  return t;  // f is not freed: a handful of small leaks in a benchmark
}

// The whole factorisation by the driver, and by FLINT's general routine.
double time_factorint(GEN n) {
  ulong av = avma;
  auto t0 = clk::now();
  factorint(n, 0);
  double t = seconds_since(t0);
  avma = av;
  return t;
}

double time_fmpz_factor(const peers& P, GEN n) {
  long f = 0;
  P.fmpz_set_str(&f, dec(n).c_str(), 10);
  fmpz_factor_struct fac;
  P.fmpz_factor_init(&fac);
  auto t0 = clk::now();
  P.fmpz_factor(&fac, &f);
  double t = seconds_since(t0);
  P.fmpz_factor_clear(&fac);
  return t;
}

GEN random_int(std::mt19937& rng, long digits) {
  GEN x = int_from_word((long)(1 + rng() % 9));
  for (long i = 1; i < digits; i++) x = Z_add_sword(Z_mul_uword(10, x), (long)(rng() % 10));
  return x;
}

double time_ellfacteur(GEN n) {
  ulong av = avma;
  auto t0 = clk::now();
  GEN r = ellfacteur(n, 1);
  double t = seconds_since(t0);
  if (!r) std::printf("  (vesk found nothing)\n");
  avma = av;
  return t;
}

double time_gmp_ecm(const peers& P, GEN n, double B1, long* curves) {
  mpz_struct N, f;
  P.gmp_init(&N);
  P.gmp_init(&f);
  P.gmp_set_str(&N, dec(n).c_str(), 10);
  auto t0 = clk::now();
  *curves = 0;
  for (long k = 0; k < 100000; k++) {
    ++*curves;
    int r = P.ecm_factor(&f, &N, B1, nullptr);
    if (r > 0 && P.gmp_cmp(&f, &N) != 0 && P.gmp_cmp_ui(&f, 1) != 0) break;
  }
  double t = seconds_since(t0);
  P.gmp_clear(&N);
  P.gmp_clear(&f);
  return t;
}

}  // namespace

int main(int argc, char** argv) {
  long per_size = argc > 1 ? std::atol(argv[1]) : 2;
  if (per_size < 0) per_size = 0;
  long ecm_per_size = argc > 2 ? std::atol(argv[2]) : 8;
  if (ecm_per_size < 1) ecm_per_size = 1;
  vesk_init(16000000, 100000);
  peers P;
  load_peers(&P);
  bool have_flint = P.fmpz_set_str && P.fmpz_factor_init && P.qsieve_factor;
  bool have_ecm = P.gmp_init && P.ecm_factor;
  std::mt19937 rng(24);

  std::mt19937 rng_ecm(46);

  if (per_size) {
    std::printf("quadratic sieve, balanced semiprimes (seconds per input, mean of %ld)\n", per_size);
    std::printf("%-8s %12s %12s %8s\n", "digits", "vesk (s)", "FLINT (s)", "ratio");
    for (long digits : {40L, 50L, 60L}) {
      double tv = 0, tf = 0;
      for (long i = 0; i < per_size; i++) {
        ulong av = avma;
        GEN n = Z_mul(random_prime(rng, digits / 2), random_prime(rng, digits - digits / 2));
        tv += time_mpqs(n);
        if (have_flint) tf += time_flint(P, n);
        avma = av;
      }
      tv /= per_size;
      tf /= per_size;
      if (have_flint)
        std::printf("%-8ld %12.3f %12.3f %8.2f\n", digits, tv, tf, tv / tf);
      else
        std::printf("%-8ld %12.3f %12s %8s\n", digits, tv, "-", "-");
    }
    std::printf("\n");
  }

  std::printf("elliptic curves, 60-digit numbers with a small factor (seconds per input, mean of %ld)\n",
              ecm_per_size);
  std::printf("%-8s %12s %12s %8s %8s\n", "factor", "vesk (s)", "GMP-ECM (s)", "ratio", "curves");
  struct ecm_row {
    long digits;
    double B1;
  };
  for (ecm_row r : {ecm_row{15, 2000}, ecm_row{20, 11000}}) {
    double tv = 0, te = 0;
    long curves_total = 0;
    for (long i = 0; i < ecm_per_size; i++) {
      ulong av = avma;
      GEN n = Z_mul(random_prime(rng_ecm, r.digits), random_prime(rng_ecm, 60 - r.digits));
      tv += time_ellfacteur(n);
      long curves = 0;
      if (have_ecm) te += time_gmp_ecm(P, n, r.B1, &curves);
      curves_total += curves;
      avma = av;
    }
    tv /= ecm_per_size;
    te /= ecm_per_size;
    if (have_ecm)
      std::printf("%-8ld %12.3f %12.3f %8.2f %8.1f\n", r.digits, tv, te, tv / te, (double)curves_total / ecm_per_size);
    else
      std::printf("%-8ld %12.3f %12s %8s\n", r.digits, tv, "-", "-");
  }

  if (per_size) {
    bool have_fmpz = P.fmpz_set_str && P.fmpz_factor_init && P.fmpz_factor;
    std::printf("\nfactorint, complete factorisations (seconds per input, mean of %ld)\n", per_size);
    std::printf("%-22s %12s %12s %8s\n", "input", "vesk (s)", "FLINT (s)", "ratio");
    for (int semi = 0; semi < 2; semi++) {
      for (long digits : {40L, 50L, 60L}) {
        double tv = 0, tf = 0;
        for (long i = 0; i < per_size; i++) {
          ulong av = avma;
          GEN n = semi ? Z_mul(random_prime(rng, digits / 2), random_prime(rng, digits - digits / 2))
                       : random_int(rng, digits);
          tv += time_factorint(n);
          if (have_fmpz) tf += time_fmpz_factor(P, n);
          avma = av;
        }
        tv /= per_size;
        tf /= per_size;
        std::string label = std::to_string(digits) + (semi ? " digits, semiprime" : " digits, random");
        if (have_fmpz)
          std::printf("%-22s %12.3f %12.3f %8.2f\n", label.c_str(), tv, tf, tv / tf);
        else
          std::printf("%-22s %12.3f %12s %8s\n", label.c_str(), tv, "-", "-");
      }
    }
  }
  vesk_close(INIT_ALL);
  return 0;
}
