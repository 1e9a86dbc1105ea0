// Random Tschirnhaus transformations: the characteristic polynomial of a
// small random element a2 X^2 + a1 X + a0 of Q[X]/(x), drawn again until it
// is squarefree (and so defines the same field as x).
#include "kernel/int.h"
#include "linalg/linalg.h"
#include "numberfield/numberfield.h"
#include "polynomials/polynomials.h"

namespace vesk {

namespace {

// The top three bits of one generator step, read as -4 .. 3.
long small_signed_draw() {
  long c = (long)random_bits(3);
  return c >= 4 ? c - 8 : c;
}

// A squarefree polynomial always turns up after a few draws unless x is not
// squarefree itself; give up clearly rather than loop for ever.
constexpr long TSCHIRNHAUS_TRIES = 1000;

}  // namespace

GEN poltschirnhaus(GEN x) {
  if (typ(x) != t_POL) vesk_error(e_NOTPOL, "tschirnhaus");
  if (degpol(x) < 2) vesk_error(e_CONSTPOL, "tschirnhaus");
  ulong av = avma;
  long v = varn(x);
  GEN x0 = x;
  if (v != 0) {
    x0 = gdup_shallow(x);
    set_varn(x0, 0);
  }
  for (long tries = 0; tries < TSCHIRNHAUS_TRIES; tries++) {
    long a2 = (long)random_bits(2);
    if (!a2) a2 = 1;
    long a1 = small_signed_draw(), a0 = small_signed_draw();
    GEN a = pol_alloc(5, 0);
    a[2] = (long)int_from_word(a0);
    a[3] = (long)int_from_word(a1);
    a[4] = (long)int_from_word(a2);
    GEN Q = charpoly_mod(normalizepol(a), x0, v);
    if (degpol(srgcd(Q, derivpoly(Q))) <= 0) {
      if (debug_level >= 2) err_printf("Tschirnhaus transform. New pol: %Z\n", Q);
      return gerepile_copy(av, Q);
    }
    avma = av;
  }
  vesk_error(e_MISC, "tschirnhaus: no squarefree transform after %ld tries", TSCHIRNHAUS_TRIES);
}

}  // namespace vesk
