// quadhilbert of imaginary quadratic fields, |D| from 10^3 to 10^7: seconds
// per call with the class number and the working precision the rounding
// settled at.  There is no open peer: the figures are absolute and show the
// growth with |D| (h grows like sqrt|D|, the precision like the size of the
// coefficients, and the cost like h times the price of the eta values at
// that precision plus the product tree).  It measures, never asserts.
//
//   bench_quadhilbert [largest exponent, default 7]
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

long word_of(const char* text) {
  GEN x = eval_text(text);
  return typ(x) == t_INT ? int_to_word(x) : -1;
}

// The first fundamental discriminant at or below -n (skipping offset of
// them, to see the spread of h at one size).
long fundamental_below(long n, long offset) {
  for (long D = -n;; D--) {
    char q[64];
    snprintf(q, sizeof q, "isfundamental(%ld)", D);
    if (word_of(q) == 1 && offset-- == 0) return D;
  }
}

void measure(long D) {
  const ulong av = avma;
  char q[128];
  snprintf(q, sizeof q, "quadhilbert(%ld)", D);
  auto t0 = clk::now();
  GEN P = eval_text(q);
  double s = seconds_since(t0);
  long h = typ(P) == t_POL ? degpol(P) : 1;
  // the size of the largest coefficient, which sets the precision
  long bits = 0;
  if (typ(P) == t_POL)
    for (long i = 2; i < lg(P); i++) {
      GEN c = comp(P, i);
      if (typ(c) == t_INT && sgn(c)) {
        long b = 32 * (lgefint(c) - 2);
        if (b > bits) bits = b;
      }
    }
  printf("| %9ld | %5ld | %6ld | %10.3f |\n", D, h, bits, s);
  fflush(stdout);
  avma = av;
}

}  // namespace

int main(int argc, char** argv) {
  long top = argc > 1 ? atol(argv[1]) : 7;
  if (top < 3) top = 3;
  if (top > 8) top = 8;
  vesk_init(512000000, 100000);
  printf("| D | h | coefficient bits (words x 32) | s per call |\n|---|---|---|---|\n");
  long n = 1;
  for (long k = 1; k <= top; k++) {
    n *= 10;
    if (k < 3) continue;
    for (long off = 0; off < 2; off++) measure(fundamental_below(n, off));
  }
  return 0;
}
