// Canonical heights and torsion: ellheight by each archimedean method at 38
// and 200 digits on points of small and of larger height, and the torsion
// subgroup by the periods and by the integral-point search.  Nothing that
// a user would reach for computes canonical heights in Python, so the
// figures are absolute.  It measures, never asserts.
//
//   bench_ellheight [seconds per figure, default 0.2]
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "bench.h"
#include "elliptic/elliptic.h"
#include "generic/generic.h"
#include "kernel/kernel.h"
#include "runtime/runtime.h"

using namespace vesk;

namespace {

double budget = 0.2;

long words_of_digits(long d) { return (long)std::ceil(d * 3.321928094887362 / 32) + 2; }

GEN coeffs(const long a[5]) {
  GEN v = alloc_typed(6, t_VEC);
  for (int i = 0; i < 5; i++) v[i + 1] = (long)int_from_word(a[i]);
  return v;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) budget = atof(argv[1]);
  vesk_init(64000000, 500000);
  struct curve_case {
    const char* name;
    long a[5];
    long x, y;
    long mult;
  };
  // 37a at (0, 0) and at 7 (0, 0), 389a at (-1, 1), and y^2 = x^3 + 17 at
  // (-2, 3), whose discriminant has additive reduction at 2 and 3.
  const curve_case cases[] = {{"37a P", {0, 0, 1, -1, 0}, 0, 0, 1},
                              {"37a 7P", {0, 0, 1, -1, 0}, 0, 0, 7},
                              {"389a P", {0, 1, 1, -2, 0}, -1, 1, 1},
                              {"x^3+17", {0, 0, 0, 0, 17}, -2, 3, 1}};
  printf("%-22s %8s %7s %12s\n", "op", "point", "digits", "vesk us");
  for (long digits : {38L, 200L}) {
    long l = words_of_digits(digits);
    for (const curve_case& c : cases) {
      ulong mark = avma;
      GEN e = ell_init_full(coeffs(c.a), l);
      GEN P = ellpow(e, vec_from_args(2, int_from_word(c.x), int_from_word(c.y)), int_from_word(c.mult));
      ulong m2 = avma;
      for (long flag = 0; flag <= 2; flag++) {
        double t = bench::per_call_best([&] { ellheight0(e, P, flag, l); avma = m2; }, budget);
        static const char* methods[] = {"ellheight (Tate)", "ellheight (theta)", "ellheight (AGM)"};
        printf("%-22s %8s %7ld %12.1f\n", methods[flag], c.name, digits, t * 1e6);
      }
      avma = mark;
    }
  }
  // Torsion: Z/6 (y^2 = x^3 + 1), Z/9, Z/2 x Z/2 (y^2 = x^3 - x) and the
  // trivial group of 37a (the bound alone).
  struct tors_case {
    const char* name;
    long a[5];
  };
  const tors_case tors[] = {{"Z/6", {0, 0, 0, 0, 1}}, {"Z/9", {1, -1, 1, -14, 29}}, {"Z/2xZ/2", {0, 0, 0, -1, 0}}, {"trivial", {0, 0, 1, -1, 0}}};
  for (const tors_case& c : tors) {
    ulong mark = avma;
    GEN e = ell_init_full(coeffs(c.a), words_of_digits(38));
    ulong m2 = avma;
    for (long flag = 0; flag <= 1; flag++) {
      double t = bench::per_call_best([&] { elltors0(e, flag); avma = m2; }, budget);
      printf("%-22s %8s %7d %12.1f\n", flag ? "elltors (Lutz-Nagell)" : "elltors (periods)", c.name, 38, t * 1e6);
    }
    avma = mark;
  }
  vesk_close(7);
  return 0;
}
