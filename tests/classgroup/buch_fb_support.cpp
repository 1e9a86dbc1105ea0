/*
 * Builds a number field with its factor base, then tests relations against it by multiplying
 * ideals out directly. The setup starts with the field, which every later step takes. The check
 * reads the same fb_setup, so it needs a setup that succeeded.
 */
#include "tests/classgroup/buch_fb_support.h"

#include <string>

#include "generic/generic.h"
#include "ideals/ideals.h"
#include "interpreter/interpreter.h"
#include "numberfield/numberfield.h"
#include "tests/support/support.h"

namespace buchtest {

using namespace vesk;

bool fb_prepare(fb_setup& S, const char* pol, long LIMC, long LIMC2) {
  S.nf = nfinit0(eval_filtered(pol), 0, 5);
  S.LIMC = LIMC;
  S.LIMC2 = LIMC2;
  long r1, r2;
  nf_get_sign(S.nf, &r1, &r2);
  S.RU = r1 + r2;
  weighted_g_build(S.nf, &S.F, S.RU < 9 ? S.RU : 9);
  S.Res = fb_build(&S.F, S.nf, LIMC2, LIMC);
  if (!S.Res) return false;
  return sub_factor_base_choose(&S.F, S.nf, 30.5) != 0;
}

std::string relation_fault(const fb_setup& S, const relation* r) {
  GEN nf = S.nf;
  const factor_base& F = S.F;
  GEN e = r->exponents;
  GEN prod = nullptr;
  for (long i = 1; i < lg(e); i++) {
    if (!e[i]) continue;
    GEN t = idealpow(nf, comp(F.ideals, i), int_from_word(e[i]));
    prod = prod ? idealmul(nf, prod, t) : t;
  }
  // With all exponents zero prod is never set, and that counts as a fault.
  if (!prod) return "empty relation";
  GEN x;
  if (!r->element) {
    // the trivial relation of a rational prime: its lead's prime
    x = pr_get_p(comp(F.ideals, r->lead));
  } else {
    x = r->element;
    if (r->random_exponents) {
      GEN ex = r->random_exponents;
      // Entry 1 of each power row is 1, so factors start at 2: exponent 3 multiplies in entries 2
      // and 3, exponent 1 nothing.
      for (long i = 1; i < lg(ex); i++)
        for (long k = 2; k <= ex[i]; k++) x = element_mul(nf, x, comp(comp(r->powers->elements, i), k));
    }
  }
  GEN H = idealhermite(nf, x);
  if (!gtestequal(H, prod)) return "ideal " + testsupport::text_of(H) + " != " + testsupport::text_of(prod);
  // The stored lead must be the first non-zero index: exponents 0, 0, 2, 1 give 3.
  long lead = 0;
  for (long i = 1; i < lg(e) && !lead; i++)
    if (e[i]) lead = i;
  if (lead != r->lead) return "lead " + std::to_string(r->lead) + " != " + std::to_string(lead);
  return "";
}

}  // namespace buchtest
