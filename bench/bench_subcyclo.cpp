// Subfields of cyclotomic fields and subgroup lists: absolute figures and
// their growth.  The subfield of degree d of Q(zeta_p) for primes p and
// degrees d of growing size (the work grows with p, the cosets and the
// periods, and with d, the size of the coefficients); polsubcyclo over
// composite n with many subfields of a degree; subgrouplist of p-groups
// and mixed groups with growing numbers of subgroups.  Absolute figures only, without a peer.  It measures, never
// asserts.
//
//   bench_subcyclo [seconds per figure, default 0.5]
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

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) budget = atof(argv[1]);
  vesk_init(64000000, 500000);

  std::printf("polsubcyclo(p, d): the subfield of degree d of Q(zeta_p), p prime\n");
  std::printf("%-34s %12s %10s\n", "call", "ms", "degree");
  const char* fields[] = {
      "polsubcyclo(1009, 16)",   "polsubcyclo(1009, 112)",  "polsubcyclo(10009, 72)",
      "polsubcyclo(10009, 139)", "polsubcyclo(100003, 42)", "polsubcyclo(1000003, 6)",
  };
  for (const char* t : fields) {
    const ulong av = avma;
    long d = degpol(eval_filtered(t));
    avma = av;
    std::printf("%-34s %12.3f %10ld\n", t, ms_of(t), d);
  }

  std::printf("\npolsubcyclo(n, d): every subfield of degree d\n");
  std::printf("%-34s %12s\n", "call", "ms");
  const char* degrees[] = {"polsubcyclo(1001, 12)", "polsubcyclo(5040, 4)", "polsubcyclo(9240, 8)",
                           "polsubcyclo(30030, 6)"};
  for (const char* t : degrees) std::printf("%-34s %12.3f\n", t, ms_of(t));

  std::printf("\nsubgrouplist(cyc): every subgroup (count in the call's column)\n");
  std::printf("%-34s %12s %10s\n", "call", "ms", "count");
  const char* groups[] = {"subgrouplist([8, 8])",       "subgrouplist([16, 16, 4])",  "subgrouplist([2, 2, 2, 2, 2])",
                          "subgrouplist([4, 4, 4, 4])", "subgrouplist([60, 30, 6])",  "subgrouplist([64, 64], 64)"};
  for (const char* t : groups) {
    const ulong av = avma;
    long count = lg(eval_filtered(t)) - 1;
    avma = av;
    std::printf("%-34s %12.3f %10ld\n", t, ms_of(t), count);
  }
  return 0;
}
