// L-functions of ray class characters and Artin root numbers: bnrL1 at
// s = 1 on the quadratic extension by i of a real quadratic, a real cubic
// and a quartic field, and bnrrootnumber over Q on a character of order
// q - 1 modulo a prime q (a Gauss sum of q - 1 terms), at 38, 57 and 100
// digits; seconds per call, best of five rounds.  Python's mpmath gives
// the slow peer a user would reach for: the product of Dirichlet L-values
// by the digamma formula for the quadratic case, the Gauss sum from its
// definition for the root number.  It measures, never asserts.
//
//   bench_bnrl1 [--budget SECONDS] [--no-python]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/bench_wq.h"
#include "interpreter/interpreter.h"
#include "runtime/runtime.h"

using namespace vesk;
using bench::time_text;

namespace {

double python_time(const std::string& body) {
  std::string cmd = "/usr/bin/python3 -c 'import time, mpmath as mp\n" + body +
                    "\nt = time.perf_counter(); f(); print(time.perf_counter() - t)'";
  FILE* f = popen(cmd.c_str(), "r");
  if (!f) return -1;
  double t = -1;
  if (fscanf(f, "%lf", &t) != 1) t = -1;
  pclose(f);
  return t;
}

// L(1, chi_-4) L(1, chi_-20) at the given digits.
std::string py_l1(int digits) {
  return "mp.mp.dps = " + std::to_string(digits) +
         "\n"
         "from sympy import factorint, legendre_symbol\n"
         "def kr(D, n):\n"
         "  r = 1\n"
         "  for p, e in factorint(n).items():\n"
         "    c = (0 if D % 2 == 0 else (1 if D % 8 in (1, 7) else -1)) if p == 2 else (legendre_symbol(D % p, p) if D % p else 0)\n"
         "    r *= c ** e\n"
         "  return r\n"
         "def L(D): return -mp.fsum(kr(D, j) * mp.digamma(mp.mpf(j) / abs(D)) for j in range(1, abs(D) + 1)) / abs(D)\n"
         "def f(): return L(-4) * L(-20)";
}

std::string py_gauss(long q, int digits) {
  return "mp.mp.dps = " + std::to_string(digits) +
         "\n"
         "from sympy import primitive_root\n"
         "def f():\n"
         "  q = " + std::to_string(q) +
         "; g = primitive_root(q); x = 1; s = 0\n"
         "  for j in range(q - 1):\n"
         "    s += mp.expjpi(mp.mpf(2 * j) / (q - 1)) * mp.expjpi(mp.mpf(2 * x) / q); x = x * g % q\n"
         "  return s / (mp.j * mp.sqrt(q))";
}

}  // namespace

int main(int argc, char** argv) {
  double budget = 0.5;
  bool python = true;
  for (int i = 1; i < argc; i++) {
    if (!strcmp(argv[i], "--budget") && i + 1 < argc) budget = atof(argv[++i]);
    else if (!strcmp(argv[i], "--no-python")) python = false;
  }
  vesk_init(256000000, 500000);
  eval_text("setrand(1)");
  static const struct {
    const char* name;
    const char* pol;
  } fields[] = {{"Q(sqrt 5)", "y^2-5"}, {"Q(zeta_7)^+", "y^3-y^2-2*y+1"}, {"y^4-y-1", "y^4-y-1"}};
  static const int digits[] = {38, 57, 100};
  printf("| bnrL1(, , 1) over | extension | digits | vesk s | Python s | ratio |\n");
  printf("|---|---|---|---|---|---|\n");
  for (const auto& F : fields) {
    for (int d : digits) {
      eval_text(("default(realprecision," + std::to_string(d) + ")").c_str());
      eval_text((std::string("K=bnfinit(") + F.pol + ");c=rnfconductor(K,x^2+1);R=bnrinit(K,c[1],1);H=rnfnormgroup(R,x^2+1);").c_str());
      double t = time_text("bnrL1(R,H,1)", budget);
      double p = (python && !strcmp(F.pol, "y^2-5")) ? python_time(py_l1(d)) : -1;
      if (p > 0) printf("| %s | i | %d | %.2e | %.2e | %.2f |\n", F.name, d, t, p, t / p);
      else printf("| %s | i | %d | %.2e | - | - |\n", F.name, d, t);
      fflush(stdout);
    }
  }
  printf("\n| bnrrootnumber over Q | q | digits | vesk s | Python s | ratio |\n");
  printf("|---|---|---|---|---|---|\n");
  eval_text("Q=bnfinit(y)");
  for (long q : {101L, 1009L, 10007L}) {
    for (int d : {38, 100}) {
      eval_text(("default(realprecision," + std::to_string(d) + ")").c_str());
      eval_text(("R=bnrinit(Q,[" + std::to_string(q) + ",[1]],1)").c_str());
      double t = time_text("bnrrootnumber(R,[1],1)", budget);
      double p = python ? python_time(py_gauss(q, d)) : -1;
      if (p > 0) printf("| Q | %ld | %d | %.2e | %.2e | %.2f |\n", q, d, t, p, t / p);
      else printf("| Q | %ld | %d | %.2e | - | - |\n", q, d, t);
      fflush(stdout);
    }
  }
  return 0;
}
