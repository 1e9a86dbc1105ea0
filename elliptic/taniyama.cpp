// The modular parametrisation of a curve over Q: x(q) and y(q) as power
// series in the uniformising parameter of the modular curve, found term by
// term from the differential dq / (q F) of the weight-two form F.
#include "elliptic/elliptic_local.h"
#include "generic/generic.h"
#include "kernel/int.h"
#include "runtime/runtime.h"

namespace vesk {

namespace {

// Coefficients c_i, i >= -2, of x held in a t_VEC at index i + 3.
struct xcoeffs {
  GEN v;
  GEN& at(long i) const { return compref(v, i + 3); }
};

// s_m, the coefficient of q^m of S = 1 / (q F)^2 (valuation -2).
GEN s_at(GEN S, long m) { return comp(S, m + 4); }

// Coefficient m (m <= 0) of 4x^3 + b2 x^2 + 2 b4 x + b6 - S (q x')^2 with
// x cut after q^4: every index it reaches is at most m + 4.
GEN residual_coeff(GEN e, const xcoeffs& c, GEN S, long m) {
  GEN r = gen_0;
  for (long i = -2; i <= 4; i++)
    for (long j = -2; j <= 4; j++) {
      long l = m - i - j;
      if (l < -2) continue;  // l <= m + 4 <= 4 always
      r = gplus(r, gmulsg(4, gtimes(gtimes(c.at(i), c.at(j)), c.at(l))));
    }
  for (long i = -2; i <= 4; i++) {
    long j = m - i;
    if (j < -2 || j > 4) continue;
    r = gplus(r, gtimes(ell_b2(e), gtimes(c.at(i), c.at(j))));
  }
  if (m >= -2) r = gplus(r, gtimes(gmul2n(ell_b4(e), 1), c.at(m)));
  if (m == 0) r = gplus(r, ell_b6(e));
  for (long i = -2; i <= 4; i++)
    for (long j = -2; j <= 4; j++) {
      long l = m - i - j;
      if (l < -2) continue;
      r = gminus(r, gtimes(s_at(S, l), gmulsg(i * j, gtimes(c.at(i), c.at(j)))));
    }
  return r;
}

// c_4, where the recursion's divisor vanishes: the root of the lowest
// coefficient of the residual, which is of degree one in c_4.
GEN solve_c4(GEN e, const xcoeffs& c, GEN S) {
  for (long m = -6; m <= 0; m++) {
    c.at(4) = gen_0;
    GEN r0 = residual_coeff(e, c, S, m);
    c.at(4) = gen_1;
    GEN r1 = residual_coeff(e, c, S, m);
    GEN slope = gminus(r1, r0);
    if (gtestzero(slope)) {
      if (gtestzero(r0)) continue;
      break;
    }
    return gquotient(negation(r0), slope);
  }
  vesk_error(e_BUG, "elltaniyama");
}

}  // namespace

GEN elltaniyama(GEN e, long n) {
  ell_check_small(e);
  if (n < 0) n = 0;
  ulong av = avma;
  GEN an = anell(e, n + 1);
  GEN F = ser_alloc(n + 3, 0, 0);
  for (long k = 1; k <= n + 1; k++) F[k + 1] = (long)comp(an, k);
  GEN qF = gdup(F);
  set_valp(qF, 1);
  GEN S = sqr(inv_ser(qF));
  xcoeffs c{alloc_typed((ulong)n + 2, t_VEC)};
  c.at(-2) = gen_1;
  if (n >= 1) c.at(-1) = gmul2n(s_at(S, -1), -1);
  GEN b2 = ell_b2(e), b4 = ell_b4(e);
  for (long k = -2; k <= n - 4; k++) {
    if (k == 2) {
      c.at(4) = solve_c4(e, c, S);
      continue;
    }
    GEN A = gen_0;
    for (long i = -1; i <= k + 1; i++) A = gplus(A, gtimes(c.at(i), c.at(k - i)));
    GEN B = gtimes(b2, c.at(k));
    if (k == 0) B = gplus(B, b4);
    GEN H = gen_0;
    for (long j = -2; j <= k + 1; j++)
      if (j && k + j) H = gplus(H, gmulsg(j * (k + j), gtimes(c.at(j), s_at(S, k - j))));
    GEN num = gminus(gplus(gmulsg(6, A), B), gmul2n(H, -1));
    c.at(k + 2) = gquotgs(num, (k + 2) * (k + 1) - 12);
  }
  GEN x = ser_alloc(n + 3, 0, -2);
  for (long i = -2; i <= n - 2; i++) x[i + 4] = (long)c.at(i);
  GEN y = gquotient(deriv(x, 0), F);
  y = gmul2n(gminus(gminus(y, gtimes(ell_a1(e), x)), ell_a3(e)), -1);
  return gerepile_copy(av, make_vec2(x, y));
}

}  // namespace vesk
