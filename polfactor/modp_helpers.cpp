// Small services of the roots, factorisations and lifts modulo p: the
// checks of the commands, monic gcds, exact quotients and powers of X
// modulo a polynomial.
#include "polfactor/polfactor_local.h"

namespace vesk {

GEN modp_prepare(GEN x, GEN p) {
  if (typ(x) != t_POL || typ(p) != t_INT) vesk_error(e_TYPE, "factmod");
  // A modulus below 2 is refused before anything is reduced by it.
  if (sgn(p) <= 0 || Z_equal_sword(1, p)) vesk_error(e_MISC, "not a prime in factmod");
  // a residue modulo N means something modulo p only when p divides N
  for (long i = 2; i < lg(x); i++) {
    GEN c = comp(x, i);
    if (typ(c) != t_INTMOD) continue;
    const ulong av0 = avma;
    const bool ok = !sgn(Z_mod(comp(c, 1), p));
    avma = av0;
    if (!ok) vesk_error(e_CONSIST, "factmod");
  }
  const ulong av = avma;
  GEN z = RgX_modp(x, p);
  if (lg(z) == 2) vesk_error(40, "factmod");
  return gc_result(av, FpX_make_monic(z, p));
}

GEN FpX_monic_gcd(GEN x, GEN y, GEN p) {
  const ulong av = avma;
  return gc_result(av, FpX_make_monic(FpX_pgcd(x, y, p), p));
}

GEN FpX_divexact(GEN x, GEN y, GEN p) {
  if (degpol(y) == 0 && Z_equal_sword(1, pol_coef(y, 0))) return x;
  GEN q = FpX_euclid(x, y, p, DIV_EXACT);
  if (!q) vesk_error(e_BUG, "FpX_divexact");
  return q;
}

GEN FpX_Xpow_mod(GEN n, GEN f, GEN p) {
  return FpXQ_power(pol_x(varn(f)), n, f, p);
}

GEN FpX_minus_one(GEN y, GEN p) {
  const ulong av = avma;
  GEN m = Z_sub_sword(p, 1);
  if (lg(y) == 2) return gc_result(av, const_to_pol(m, varn(y)));
  return gc_result(av, FpX_add_const(gdup(y), m, p));
}

GEN FpX_x_plus(GEN t, GEN p, long v) { return linear_pol(gen_1, Z_mod(t, p), v); }

GEN FpX_sub_X(GEN y, GEN p) {
  const ulong av = avma;
  return gc_result(av, FpX_diff(y, pol_x(varn(y)), p));
}

GEN FpXQ_pow_shift(GEN x, GEN t, GEN n, GEN f, GEN p) {
  const ulong av = avma;
  GEN a = FpX_sum(x, const_to_pol(t, varn(f)), p);
  return gc_result(av, FpXQ_power(FpX_euclid(a, f, p, DIV_REM), n, f, p));
}

GEN FpX_linear_root(GEN f, GEN p) {
  GEN c = pol_coef(f, 0);
  return sgn(c) ? Z_sub(p, c) : gen_0;
}

}  // namespace vesk
