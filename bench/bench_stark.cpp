// Class fields from Stark units: bnrstark on small totally real fields
// and quadhilbert of real quadratic fields with D up to 10^5, seconds per
// call with the degree and the largest coefficient.  There is no open
// peer: the figures are absolute and show the growth (the modulus search
// runs the L-series of every candidate, whose cost grows with the norm of
// its conductor, then the recognition at the precision it asks for).  It
// measures, never asserts.
//
//   bench_stark [largest exponent of D, default 4]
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
  GEN x = eval_filtered(text);
  return typ(x) == t_INT ? int_to_word(x) : -1;
}

void time_text(const char* label, const char* text) {
  const ulong av = avma;
  auto t0 = clk::now();
  // A failure is a figure too: it is printed as degree -1.
  GEN P = with_trap(
      -1, [&]() -> GEN { return eval_filtered(text); }, []() -> GEN { return nullptr; });
  double s = seconds_since(t0);
  if (!P) {
    printf("| %-34s | %6s | %10.3f |\n", label, "error", s);
    fflush(stdout);
    avma = av;
    return;
  }
  long d = typ(P) == t_POL ? degpol(P) : (typ(P) == t_VEC ? lg(P) - 1 : 0);
  printf("| %-34s | %6ld | %10.3f |\n", label, d, s);
  fflush(stdout);
  avma = av;
}

// The first real fundamental discriminant at or above n (skipping offset
// of them) whose class number exceeds 1.
long real_disc_from(long n, long offset) {
  for (long D = n;; D++) {
    char q[96];
    snprintf(q, sizeof q, "isfundamental(%ld) && quadclassunit(%ld).no > 1", D, D);
    if (word_of(q) == 1 && offset-- == 0) return D;
  }
}

}  // namespace

int main(int argc, char** argv) {
  long top = argc > 1 ? atol(argv[1]) : 4;
  if (top < 3) top = 3;
  if (top > 5) top = 5;
  vesk_init(512000000, 2000000);
  printf("| bnrstark | degree | s per call |\n|---|---|---|\n");
  time_text("Q, modulus 31 (real field of zeta_31)", "bnrstark(bnrinit(bnfinit(y), 31, 1))");
  time_text("Q(sqrt 5), modulus 7", "bnrstark(bnrinit(bnfinit(y^2 - y - 1), 7, 1))");
  time_text("Q(sqrt 5), modulus 11", "bnrstark(bnrinit(bnfinit(y^2 - y - 1), 11, 1))");
  time_text("Q(sqrt 2), modulus 7", "bnrstark(bnrinit(bnfinit(y^2 - 2), 7, 1))");
  time_text("Q(sqrt 229), modulus 1", "bnrstark(bnrinit(bnfinit(y^2 - 229), 1, 1))");
  time_text("Q(sqrt 401), modulus 1", "bnrstark(bnrinit(bnfinit(y^2 - 401), 1, 1))");
  printf("\n| D | h | s per call |\n|---|---|---|\n");
  long n = 1;
  for (long k = 1; k <= top; k++) {
    n *= 10;
    if (k < 2) continue;
    for (long off = 0; off < 3; off++) {
      long D = real_disc_from(n, off);
      char q[64], label[32];
      snprintf(q, sizeof q, "quadhilbert(%ld)", D);
      snprintf(label, sizeof label, "%ld", D);
      time_text(label, q);
    }
  }
  return 0;
}
