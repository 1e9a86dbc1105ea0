// The value of the L-function of a curve over Q at a point, by the series
// of incomplete gamma functions split at a cut-off point A; the value does
// not depend on A, which makes A a check on the conductor, the root number
// and the coefficients together.
#include <algorithm>
#include <cmath>

#include "elliptic/elliptic_local.h"
#include "generic/generic.h"
#include "kernel/real.h"
#include "runtime/runtime.h"
#include "transcendental/transcendental.h"

namespace vesk {

static double to_double(GEN x, long prec) { return rtodbl(gplus(x, real_zero_prec(prec))); }

GEN elllseries(GEN e, GEN s, GEN A, long prec) {
  if (A) {
    if (gsigne(A) <= 0) vesk_error(e_MISC, "cut-off point must be positive in lseriesell");
    if (gcomparesg(1, A) > 0) A = inverse(A);
  } else {
    A = gen_1;
  }
  if (typ(s) == t_INT && sgn(s) <= 0) return gen_0;
  ell_check_small(e);
  ulong av = avma;
  GEN gr = ellglobalred(e);
  GEN N = comp(gr, 1);
  GEN E = ellchangecurve(e, comp(gr, 2));
  long w = ellrootno(E, nullptr);
  bool s_one = typ(s) != t_COMPLEX && gcomparesg(1, s) == 0;
  bool a_one = gcomparesg(1, A) == 0;
  if (s_one && a_one && w < 0) {
    avma = av;
    return real_zero_expo(-32 * (prec - 2));
  }
  GEN G = ggamma(s, prec);
  GEN cN = gtimes(Pi_mul2n(1, prec), inverse(gsqrt(N, prec)));
  GEN cA = gtimes(cN, A), cB = gtimes(cN, inverse(A));
  double re = to_double(real(s), prec);
  double t = 1 + (22.18070977791825 * (double)(prec - 2) +
                  std::fabs(re - 1) * std::log(to_double(cA, prec))) /
                     to_double(cB, prec);
  if (!(t < 1e9)) vesk_error(e_MISC, "too many terms in elllseries");
  long T = std::max(1L, std::lround(t));
  GEN an = anell(E, std::min(T, 16777214L));
  GEN s2 = gplussg(2, negation(s));            // 2 - s
  bool both = !(s_one && a_one);  // at s = 1, A = 1 the two halves agree
  GEN cw = both ? gtimes(int_from_word(w), gpow(cN, gplussg(-2, gmulsg(2, s)), prec)) : nullptr;
  GEN sum = gen_0;
  ulong av2 = avma;
  for (long n = 1; n <= T; n++) {
    GEN a = n < lg(an) ? comp(an, n) : akell(E, int_from_word(n));
    if (!sgn(a)) continue;
    GEN nn = int_from_word(n);
    GEN term = gtimes(incgam0(s, gmulsg(n, cA), G, prec), inverse(gpow(nn, s, prec)));
    if (!both) {
      term = gmul2n(term, 1);
    } else {
      GEN u = gtimes(incgam0(s2, gmulsg(n, cB), nullptr, prec), inverse(gpow(nn, s2, prec)));
      term = gplus(term, gtimes(cw, u));
    }
    sum = gerepile_copy(av2, gplus(sum, gtimes(a, term)));
  }
  return gerepile_copy(av, gtimes(sum, inverse(G)));
}

}  // namespace vesk
