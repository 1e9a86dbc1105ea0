// Kummer theory: rnfkummer of degree 2, 3 and 5 over small fields, with
// and without the roots of unity of the degree.  Each figure is the time
// of one call on a ray class group built beforehand (the class group of
// K(zeta) is part of the call when K lacks the roots of unity).  Absolute
// figures only, without a peer.  It measures, never asserts.
//
//   bench_kummer [seconds per figure, default 0.5]
#include <cstdio>
#include <cstdlib>

#include "bench/bench.h"
#include "classgroup/classgroup.h"
#include "generic/generic.h"
#include "interpreter/interpreter.h"
#include "runtime/runtime.h"

using namespace vesk;

namespace {

double budget = 0.5;

double ms_of(const char* text) {
  return bench::best_run_ms(
      [&] {
        const ulong av = avma;
        eval_filtered(text);
        avma = av;
      },
      budget);
}

struct kummer_case {
  const char* field;   // the polynomial of K
  const char* modulus;
  const char* H;       // the subgroup, "" for the whole ray class group
  const char* label;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) budget = atof(argv[1]);
  vesk_init(64000000, 500000);
  const kummer_case cases[] = {
      {"y", "[4, [1]]", "", "Q, 2, conductor 4oo"},
      {"y", "1009", "Mat(2)", "Q, 2, conductor 1009"},
      {"y^2 + 1", "5", "Mat(2)", "Q(i), 2, conductor 5"},
      {"y^2 - 10", "1", "", "Q(sqrt 10), 2, Hilbert"},
      {"y^2 + 3", "7", "Mat(3)", "Q(sqrt -3), 3, conductor 7"},
      {"y^2 + 3", "9", "Mat([3, 0; 0, 1])", "Q(sqrt -3), 3, conductor 9"},
      {"y", "7", "", "Q, 3, conductor 7"},
      {"y", "163", "Mat(3)", "Q, 3, conductor 163"},
      {"y^2 - 5", "7", "", "Q(sqrt 5), 3, conductor 7"},
      {"y^2 + 23", "1", "", "Q(sqrt -23), 3, Hilbert"},
      {"y", "11", "", "Q, 5, conductor 11"},
      {"y", "101", "Mat(5)", "Q, 5, conductor 101"},
      {"y^2 + 1", "11", "Mat(5)", "Q(i), 5, conductor 11"},
  };
  std::printf("rnfkummer(bnr, H): the class field of prime degree ell\n");
  std::printf("%-32s %12s %8s\n", "K, ell, modulus", "ms", "ell");
  char text[256];
  for (const auto& c : cases) {
    std::snprintf(text, sizeof text, "kb = bnrinit(bnfinit(%s, 1), %s, 1);", c.field, c.modulus);
    eval_filtered(text);
    std::snprintf(text, sizeof text, "rnfkummer(kb%s%s)", *c.H ? ", " : "", c.H);
    const ulong av = avma;
    long ell = degpol(eval_filtered(text));
    avma = av;
    std::printf("%-32s %12.3f %8ld\n", c.label, ms_of(text), ell);
  }
  return 0;
}
