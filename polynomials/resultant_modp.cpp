// Resultants modulo p and resultants in which one operand has polynomial
// coefficients: Res_Y(a(Y), b(X, Y)) as a polynomial in X, modulo a prime
// by evaluation and interpolation (or by subresultants when too few points
// exist), and over Z by many primes, with the search for a shift that
// makes the result squarefree and the last degree-1 subresultant that
// expresses a root of a compositum.  Characteristic polynomials modulo a
// polynomial rest on them.
#include <cmath>
#include <utility>

#include "arith/arith.h"
#include "interpreter/interpreter.h"
#include "linalg/linalg.h"
#include "generic/perm.h"
#include "generic/generic.h"
#include "polynomials/polynomials_local.h"

namespace vesk {

// The variable that stands for X + lambda Y in the shifted resultants: the
// one of lowest priority, so that Y stays the main variable.
static constexpr long VAR_SHIFT = MAX_VARIABLES - 1;

// ---------------------------------------------------------------------------
// Resultants modulo p.

GEN FpX_resultant(GEN a, GEN b, GEN p) {
  const ulong av = avma, lim = gc_limit(av, 2);
  long da = degpol(a), db = degpol(b);
  if (da < 0 || db < 0) return gen_0;
  GEN res = gen_1;
  if (da < db) {
    std::swap(a, b);
    std::swap(da, db);
    if (da & db & 1) res = Z_sub_sword(p, 1);
  }
  if (da == 0) return gen_1;
  while (db > 0) {
    GEN l = pol_lead(b);
    GEN r = FpX_euclid(a, b, p, DIV_REM);
    long dr = degpol(r);
    if (dr < 0) {
      avma = av;
      return gen_0;
    }
    if (da & db & 1) res = Z_sub(p, res);
    if (!Z_equal_sword(1, l)) res = Z_mod(Z_mul(res, Fp_power_ulong(l, (ulong)(da - dr), p)), p);
    a = b;
    b = r;
    da = db;
    db = dr;
    if (low_stack(lim)) {
      if (debugmem_level > 1) vesk_warn(e_WARNMEM, "FpX_resultant (da = %ld)", da);
      gerepile_all(av, 3, &a, &b, &res);
    }
  }
  res = Z_mod(Z_mul(res, Fp_power_ulong(pol_coef(b, 0), (ulong)da, p)), p);
  return gerepile_int(av, res);
}

ulong Flx_resultant_ERS(GEN a, GEN b, ulong* c0, ulong* c1, GEN dl, ulong p) {
  const ulong av = avma;
  const bool check = c0 != nullptr;
  if (check) {
    *c0 = 1 % p;
    *c1 = 0;
  }
  long da = Flx_degree(a), db = Flx_degree(b);
  if (da < 0 || db < 0) return 0;
  ulong res = 1 % p;
  if (da < db) {
    std::swap(a, b);
    std::swap(da, db);
    if (da & db & 1) res = W_negmod(res, p);
  }
  if (da == 0) return 1 % p;
  ulong cx = 1 % p;
  long k = 0, filled = lg(dl) - 1, steps = 0;
  const ulong av2 = avma;
  while (db > 0) {
    ulong l = Flx_lead(b);
    GEN r = Flx_remainder(a, b, p);
    long dr = Flx_degree(r);
    if (dr < 0) {
      avma = av;
      return 0;
    }
    k++;
    if (!check) {
      if (dr > dl[k]) dl[k] = dr;
    } else {
      if (k > filled || dl[k] != dr) {
        avma = av;
        return 0;
      }
      if (da & db & 1) res = W_negmod(res, p);
      if (l != 1) {
        ulong t = W_powmod(l, (ulong)(da - dr), p);
        res = W_mulmod(res, t, p);
        if (dr) cx = W_mulmod(cx, t, p);
      }
    }
    a = b;
    b = r;
    da = db;
    db = dr;
    if (++steps == 4) {
      // Only the two current remainders are live.
      steps = 0;
      gerepile_all(av2, 2, &a, &b);
    }
  }
  if (!check) {
    if (k + 1 > lg(dl)) set_lg(dl, (ulong)k + 1);
    avma = av;
    return 0;
  }
  if (da == 1) {
    *c0 = W_mulmod(cx, (ulong)a[2], p);
    *c1 = W_mulmod(cx, (ulong)a[3], p);
  }
  res = W_mulmod(res, W_powmod((ulong)b[2], (ulong)da, p), p);
  avma = av;
  return res;
}

// ---------------------------------------------------------------------------
// Interpolation.

static GEN fpx_tree_prod(void* data, GEN x, GEN y) { return FpX_modp(RgX_prod(x, y), (GEN)data); }

// Q = T / (X - x) by synthetic division, coefficients left unreduced.
static GEN synthetic_quotient(GEN T, GEN x) {
  long n = degpol(T);
  GEN Q = pol_alloc(n + 2, varn(T));
  GEN c = pol_lead(T);
  Q[n + 1] = (long)c;
  for (long k = n - 2; k >= 0; k--) {
    c = Z_add(pol_coef(T, k + 1), Z_mul(x, c));
    Q[k + 2] = (long)c;
  }
  return Q;
}

// The roots of T form a set symmetric under x -> -x exactly when every
// coefficient of the parity opposite to deg T vanishes; only then do two
// opposite points share one division.
static bool roots_symmetric(GEN T) {
  for (long k = degpol(T) - 1; k >= 0; k -= 2)
    if (!gtestzero(pol_coef(T, k))) return false;
  return true;
}

// Q with c_even times its even coefficients and c_odd times its odd ones.
static GEN pol_scale_parity(GEN Q, GEN c_even, GEN c_odd, GEN p) {
  long l = lg(Q);
  GEN z = pol_alloc(l, varn(Q));
  for (long i = 2; i < l; i++) {
    GEN q = comp(Q, i);
    z[i] = (long)(sgn(q) ? Z_mod(Z_mul(q, ((i - 2) & 1) ? c_odd : c_even), p) : gen_0);
  }
  return ZX_renorm(z);
}

GEN FpV_polint(GEN xa, GEN ya, GEN p) {
  const ulong av = avma;
  long n = lg(xa) - 1;
  GEN roots = alloc_typed((ulong)n + 1, t_VEC);
  for (long i = 1; i <= n; i++) {
    GEN f = pol_alloc(4, 0);
    f[2] = (long)Z_mod(Z_neg_copy(comp(xa, i)), p);
    f[3] = (long)gen_1;
    roots[i] = (long)f;
  }
  GEN T = gerepile_copy(av, vec_prod_tree_fn(roots, fpx_tree_prod, p));
  const bool sym = roots_symmetric(T);
  const ulong av2 = avma, lim = gc_limit(av2, 2);
  GEN P = nullptr;
  for (long i = 1; i <= n; i++) {
    GEN yi = comp(ya, i);
    if (!sgn(yi)) continue;
    GEN xi = comp(xa, i);
    GEN Q = synthetic_quotient(T, xi);
    GEN inv = Fp_invert(FpX_horner(Q, xi, p), p);
    GEN term;
    if (sym && i < n && Z_equal(Z_add(xi, comp(xa, i + 1)), p)) {
      GEN a = Z_mod(Z_mul(yi, inv), p), b = Z_mod(Z_mul(comp(ya, i + 1), inv), p);
      term = pol_scale_parity(Q, Z_add(a, b), Z_sub(a, b), p);
      i++;
    } else {
      GEN c = Z_mod(Z_mul(yi, inv), p);
      term = sgn(c) ? FpX_modp(ZX_scale(Q, c), p) : zero_pol(0);
    }
    P = P ? FpX_modp(ZX_sum(P, term), p) : term;
    if (low_stack(lim)) {
      if (debugmem_level > 1) vesk_warn(e_WARNMEM, "FpV_polint");
      P = gerepile_copy(av2, P);
    }
  }
  if (!P) {
    avma = av;
    return zero_pol(0);
  }
  return gerepile_copy(av, P);
}

GEN polint_triv2(GEN xa, GEN ya) {
  const ulong av = avma, lim = gc_limit(av, 2);
  long n = lg(xa) - 1;
  GEN T = vec_roots_pol(xa, 0), P = nullptr;
  const bool sym = roots_symmetric(T);
  for (long i = 1; i <= n; i++) {
    GEN yi = comp(ya, i);
    if (gtestzero(yi)) continue;
    GEN xi = comp(xa, i);
    GEN Q = RgX_div_linear(T, xi, nullptr);
    GEN w = poleval(Q, xi), term;
    if (sym && i < n && gtestzero(gplus(comp(xa, i + 1), xi))) {
      GEN a = gquotient(yi, w), b = gquotient(comp(ya, i + 1), w);
      GEN e = gplus(a, b), o = gminus(a, b);
      long l = lg(Q);
      term = pol_alloc(l, varn(Q));
      for (long k = 2; k < l; k++) term[k] = (long)gtimes(comp(Q, k), ((k - 2) & 1) ? o : e);
      term = normalizepol(term);
      i++;
    } else {
      term = pol_mulscalar(Q, gquotient(yi, w));
    }
    P = P ? gplus(P, term) : term;
    if (low_stack(lim)) {
      if (debugmem_level > 1) vesk_warn(e_WARNMEM, "polint_triv2 (i = %ld)", i);
      P = gerepile_copy(av, P);
    }
  }
  if (!P) {
    avma = av;
    return zero_pol(0);
  }
  return gerepile_copy(av, P);
}

GEN FpX_div_linear(GEN x, GEN a, GEN p) {
  const ulong av = avma;
  long l = lg(x);
  if (l < 4) return zero_pol(varn(x));
  GEN z = pol_alloc(l - 1, varn(x));
  GEN c = pol_lead(x);
  z[l - 2] = (long)c;
  for (long i = l - 2; i >= 3; i--) {
    c = Z_mod(Z_add(comp(x, i), Z_mul(a, c)), p);
    z[i - 1] = (long)c;
  }
  return gerepile_copy(av, ZX_renorm(z));
}

// ---------------------------------------------------------------------------
// Evaluation of the bivariate operand.

GEN pol_coeffs_in_var(GEN x, long v) {
  long d = poldegree(x, v);
  if (d < 0) return zero_pol(v);
  GEN z = pol_alloc(d + 3, v);
  for (long i = 0; i <= d; i++) z[i + 2] = (long)coeff_of_degree(x, i, v);
  return normalizepol(z);
}

GEN FpX_FpXY_eval_resultant(GEN a, GEN b, GEN x, GEN p, GEN la) {
  const ulong av = avma;
  long l = lg(b);
  GEN bx = pol_alloc(l, varn(b));
  for (long i = 2; i < l; i++) {
    GEN c = comp(b, i);
    bx[i] = (long)(typ(c) == t_INT ? Z_mod(c, p) : FpX_horner(c, x, p));
  }
  bx = ZX_renorm(bx);
  long d = l - lg(bx);
  GEN r = FpX_resultant(a, bx, p);
  if (d > 0 && !Z_equal_sword(1, la)) r = Z_mod(Z_mul(r, Fp_power_ulong(la, (ulong)d, p)), p);
  return gerepile_int(av, r);
}

// b (a polynomial in Y with Flx coefficients) evaluated at x, as an Flx in
// Y's variable.
static GEN flxY_evaluate(GEN b, ulong x, ulong p) {
  long l = lg(b);
  GEN z = flx_new(l - 2, varn_field(varn(b)));
  for (long i = 2; i < l; i++) z[i] = (long)Flx_evaluate(comp(b, i), x, p);
  return Flx_trim(z);
}

// The n + 1 evaluation points: 1, p - 1, 2, p - 2, ..., and 0 when the
// pairs stop at exactly n.
static GEN resultant_points(long n, ulong p) {
  GEN x = alloc_typed((ulong)n + 2, t_VECSMALL);
  long k = 0;
  for (ulong t = 1; k < n; t++) {
    x[++k] = (long)t;
    x[++k] = (long)(p - t);
  }
  if (k == n) x[++k] = 0;
  set_lg(x, (ulong)k + 1);
  return x;
}

GEN FlxY_resultant_interp(GEN a, GEN b, ulong p, long n) {
  const ulong av = avma;
  ulong la = Flx_lead(a);
  GEN x = resultant_points(n, p);
  long m = lg(x) - 1;
  GEN y = alloc_typed((ulong)m + 1, t_VECSMALL);
  for (long i = 1; i <= m; i++) {
    const ulong av2 = avma;
    GEN bx = flxY_evaluate(b, (ulong)x[i], p);
    long d = lg(b) - lg(bx);
    ulong r = Flx_resultant_mod(a, bx, p);
    if (d > 0 && la != 1) r = W_mulmod(r, W_powmod(la, (ulong)d, p), p);
    avma = av2;
    y[i] = (long)r;
  }
  GEN z = Flv_interpolate(x, y, p, 0);
  return gerepile_leaf(av, z);
}

// ---------------------------------------------------------------------------
// Subresultants over F_p[X]: polynomials in Y whose coefficients are Flx.

static GEN flxY_lead(GEN x) { return pol_lead(x); }

// c x for an Flx c.
static GEN flxY_scale(GEN x, GEN c, ulong p) {
  long l = lg(x);
  GEN z = pol_alloc(l, varn(x));
  for (long i = 2; i < l; i++) z[i] = (long)Flx_times(comp(x, i), c, p);
  return FlxX_renormalize(z, l);
}

// lc(y)^(deg x - deg y + 1) x mod y.
static GEN flxY_pseudorem(GEN x, GEN y, ulong p) {
  const ulong av = avma, lim = gc_limit(av);
  long dx = degpol(x), dy = degpol(y), e = dx - dy + 1;
  GEN ly = flxY_lead(y);
  long vY = varn(x);
  while (degpol(x) >= dy) {
    long d = degpol(x), sh = d - dy;
    GEN lx = pol_lead(x);
    GEN z = pol_alloc(d + 2, vY);
    for (long i = 0; i < d; i++) {
      GEN c = Flx_times(comp(x, i + 2), ly, p);
      if (i >= sh) c = Flx_minus(c, Flx_times(lx, comp(y, i - sh + 2), p), p);
      z[i + 2] = (long)c;
    }
    x = FlxX_renormalize(z, d + 2);
    e--;
    if (low_stack(lim)) {
      if (debugmem_level > 1) vesk_warn(e_WARNMEM, "pseudorem dx = %ld >= %ld", degpol(x), dy);
      x = gerepile_copy(av, x);
    }
    if (lg(x) == 2) break;
  }
  if (e > 0 && lg(x) > 2) x = flxY_scale(x, Flx_power(ly, (ulong)e, p), p);
  return gerepile_copy(av, x);
}

// Every coefficient divided exactly by the Flx c.
static GEN flxY_divexact(GEN x, GEN c, ulong p) {
  long l = lg(x);
  if (lg(c) == 3) {
    if (c[2] == 1) return x;
    GEN inv = Flx_const(W_invmod((ulong)c[2], p), Flx_varword(c));
    return flxY_scale(x, inv, p);
  }
  GEN z = pol_alloc(l, varn(x));
  for (long i = 2; i < l; i++) z[i] = (long)Flx_quotrem(comp(x, i), c, p, DIV_QUOT);
  return FlxX_renormalize(z, l);
}

static GEN flx_divexact(GEN x, GEN c, ulong p) { return Flx_quotrem(x, c, p, DIV_QUOT); }

// Res_Y(u, v) in F_p[X] by the subresultant algorithm; sv the variable word
// of X.
static GEN flxY_resultant_subres(GEN u, GEN v, ulong p, ulong sv) {
  const ulong av = avma, lim = gc_limit(av, 1);
  long s = 1;
  if (degpol(u) < degpol(v)) {
    std::swap(u, v);
    if (degpol(u) & degpol(v) & 1) s = -1;
  }
  if (lg(v) == 2) return Flx_zero_var(sv);
  if (degpol(v) == 0) return gerepile_leaf(av, Flx_power(comp(v, 2), (ulong)degpol(u), p));
  GEN g = Flx_const(1 % p, sv), h = g;
  for (;;) {
    GEN r = flxY_pseudorem(u, v, p);
    if (lg(r) == 2) {
      avma = av;
      return Flx_zero_var(sv);
    }
    long du = degpol(u), dv = degpol(v), delta = du - dv;
    GEN p1;
    if (delta == 0)
      p1 = g;
    else if (delta == 1) {
      p1 = Flx_times(h, g, p);
      h = flxY_lead(v);
    } else {
      p1 = Flx_times(Flx_power(h, (ulong)delta, p), g, p);
      h = flx_divexact(Flx_power(flxY_lead(v), (ulong)delta, p), Flx_power(h, (ulong)(delta - 1), p), p);
    }
    g = flxY_lead(v);
    if (du & dv & 1) s = -s;
    u = v;
    v = flxY_divexact(r, p1, p);
    if (degpol(v) == 0) {
      GEN z = comp(v, 2);
      long d = degpol(u);
      if (d > 1) z = flx_divexact(Flx_power(z, (ulong)d, p), Flx_power(h, (ulong)(d - 1), p), p);
      if (s < 0) z = Flx_negate(z, p);
      z = Flx_copy(z);
      z[1] = (long)sv;
      return gerepile_leaf(av, z);
    }
    if (low_stack(lim)) {
      if (debugmem_level > 1) vesk_warn(e_WARNMEM, "subresall, dr = %ld", lg(v));
      gerepile_all(av, 4, &u, &v, &g, &h);
    }
  }
}

// a as a polynomial in its variable with constant Flx coefficients in sv.
static GEN flx_to_constcoef(GEN a, ulong sv) {
  long l = lg(a);
  GEN z = pol_alloc(l, (long)(Flx_varword(a) >> VARN_SHIFT));
  for (long i = 2; i < l; i++) z[i] = (long)Flx_const((ulong)a[i], sv);
  return FlxX_renormalize(z, l);
}

GEN FpXY_resultant(GEN a, GEN b, GEN p) {
  const ulong av = avma;
  long vX = varn(b), vY = varn(a);
  GEN b2 = pol_coeffs_in_var(b, vY);
  long n = poldegree(b, vX) * degpol(a);
  if (n < 0) n = 0;
  GEN R;
  if (is_word_modulus(p) && (ulong)p[2] <= MAX_SMALL_PRIME) {
    ulong pp = (ulong)p[2], sv = varn_field(vX);
    GEN B = intcoef_to_Flxcoef(b2, pp, vX);
    GEN ap = ZX_modp_Flx(a, pp);
    ap[1] = (long)varn_field(vY);
    // With p = 2 the points 1 and p - 1 coincide.
    if ((ulong)n < pp && (pp > 2 || n == 0)) {
      R = FlxY_resultant_interp(ap, B, pp, n);
      R[1] = (long)sv;
    } else {
      R = flxY_resultant_subres(flx_to_constcoef(ap, sv), B, pp, sv);
    }
    R = Flx_to_intpol(R);
  } else {
    GEN la = pol_lead(a);
    long m = n + 1;
    GEN x = alloc_typed((ulong)m + 1, t_VEC), y = alloc_typed((ulong)m + 1, t_VEC);
    long k = 0;
    for (long t = 1; k < n; t++) {
      x[++k] = (long)int_from_word(t);
      x[++k] = (long)Z_sub_sword(p, t);
    }
    if (k == n) x[++k] = (long)gen_0;
    set_lg(x, (ulong)k + 1);
    set_lg(y, (ulong)k + 1);
    for (long i = 1; i <= k; i++) y[i] = (long)FpX_FpXY_eval_resultant(a, b2, comp(x, i), p, la);
    R = FpV_polint(x, y, p);
  }
  if (typ(R) == t_POL) set_varn(R, vX);
  return gerepile_copy(av, R);
}

// ---------------------------------------------------------------------------
// Characteristic polynomials modulo a polynomial.

// Res_Y(B(Y), X - A(Y)) modulo p in the variable of B.
static GEN fpxq_charpoly_i(GEN A, GEN B, GEN p) {
  long v = varn(B);
  GEN a = gdup(A), b = gdup(B);
  if (typ(a) == t_POL) set_varn(a, VAR_SHIFT);
  set_varn(b, VAR_SHIFT);
  GEN M = typ(a) == t_POL ? FpX_neg(FpX_modp(a, p), p) : Z_mod(Z_neg_copy(a), p);
  return FpXY_resultant(b, linear_pol(gen_1, M, v), p);
}

GEN FpXQ_charpoly(GEN A, GEN B, GEN p) {
  const ulong av = avma;
  return gerepile_copy(av, fpxq_charpoly_i(A, B, p));
}

GEN FpX_roots_gcd(GEN A, GEN B, GEN p) {
  const ulong av = avma;
  GEN R = gerepile_copy(av, fpxq_charpoly_i(A, B, p));
  GEN g = FpX_pgcd(R, FpX_modp(derivpoly(R), p), p);
  if (lg(g) > 2 && !Z_equal_sword(1, pol_lead(g))) g = FpX_make_monic(g, p);
  return gerepile_copy(av, FpX_euclid(R, g, p, DIV_QUOT));
}

// ---------------------------------------------------------------------------
// Bivariate resultants over Z.

namespace {

// The state of one resultant computation over Z: the operands, the shift
// under trial and, with LERS, the degree list of the remainder sequence.
struct zxy_res {
  // B is the operand made integral, d its denominator (null for 1); the
  // resultant of A and B is that of A and d B divided by d^(deg A).
  GEN A, B, d;
  long dA, n;        // deg A and the degree bound of the result
  long vX, vY;       // variables of the result and of A
  bool want_lers;
  GEN Bl;            // B at X = Z + lambda Y
  long degBl;        // its degree in Y
};

// Next shift: 0, 1, -1, 2, -2, ...
inline long next_lambda(long l) { return l > 0 ? -l : 1 - l; }

// B at X = Z + lambda Y (lambda 0: B(Z)).
GEN shift_operand(const zxy_res& S, long lambda) {
  GEN z = pol_x(VAR_SHIFT);
  if (lambda) z = gplus(z, gmulsg(lambda, pol_x(S.vY)));
  return poleval(S.B, z);
}

bool is_squarefree_Z(GEN R) {
  if (typ(R) != t_POL || degpol(R) <= 0) return true;
  const ulong av = avma;
  bool r = degpol(modulargcd(R, derivpoly(R))) <= 0;
  avma = av;
  return r;
}

// The constant or polynomial coefficient of S in degree i, put in v.
GEN coeff_in_var(GEN S, long i, long v) {
  GEN c = gdup(pol_coef(S, i));
  if (typ(c) == t_POL) set_varn(c, v);
  return c;
}

// bp at the point e: an Flx in Y, or zero when its leading coefficient
// vanishes there.
GEN eval_at(GEN bp, ulong e, ulong p) {
  GEN z = flxY_evaluate(bp, e, p);
  if (lg(z) < lg(bp)) return Flx_zero_var(Flx_varword(z));
  return z;
}

}  // namespace

GEN ZY_ZXY_resultant_all(GEN A, GEN B0, long* lambda, GEN* LERS) {
  if (LERS && !lambda) vesk_error(e_MISC, "ZY_ZXY_resultant_all: LERS needs lambda");
  const ulong av = avma;
  temp_variables tmp;
  zxy_res S{};
  S.vX = varn(B0);
  S.vY = varn(A);
  S.dA = degpol(A);
  S.n = poldegree(B0, S.vX) * S.dA;
  S.want_lers = LERS != nullptr;
  if (S.vY == VAR_SHIFT) {
    long w = tmp.take();
    A = subst(A, S.vY, pol_x(w));
    B0 = subst(B0, S.vY, pol_x(w));
    S.vY = w;
  }
  S.A = A;
  S.B = Q_kill_denom(B0, &S.d);
  if (S.d && Z_equal_sword(1, S.d)) S.d = nullptr;
  long l = lambda ? *lambda : 0;
  bool on_trial = lambda != nullptr, first = true;
  GEN R = nullptr, H0 = nullptr, H1 = nullptr;
  prime_walk w = multimodular_walk();
  if (S.dA > 3) {
    // Enough evaluation points modulo every prime.
    while (w.p < (ulong)(2 * S.n)) prime_walk_next(w);
  }
  const ulong av2 = avma;
  for (;; first = false) {
    avma = av2;
    if (!first) l = next_lambda(l);
    if (lambda) {
      if (debug_level > 4) err_printf("Trying lambda = %ld\n", l);
      S.Bl = shift_operand(S, l);
    } else {
      S.Bl = poleval(S.B, pol_x(VAR_SHIFT));
    }
    // As a polynomial in Y, even when Y does not occur.
    S.Bl = pol_coeffs_in_var(S.Bl, S.vY);
    S.degBl = degpol(S.Bl);
    if (S.dA <= 3) {
      GEN sol = nullptr;
      R = subresall(S.A, S.Bl, S.want_lers ? &sol : nullptr);
      if (S.d) R = gquotient(R, Z_pow_word(S.d, (ulong)S.dA));
      if (S.want_lers) {
        if (typ(sol) != t_POL || degpol(sol) != 1 || !is_squarefree_Z(R)) continue;
        H0 = coeff_in_var(sol, 0, S.vX);
        H1 = coeff_in_var(sol, 1, S.vX);
      } else if (lambda && !is_squarefree_Z(R)) {
        continue;
      }
      break;
    }
    // The multimodular route.
    // The images are those of the integral Res(A, d B), divided by d^(deg A)
    // only at the end: the resultant of A and B need not be integral.
    ulong bound = ZX_resultant_bound(S.A, S.Bl, nullptr);
    if (debug_level > 4) err_printf("bound for resultant coeffs: 2^%ld\n", (long)bound);
    primelimit_check((ulong)std::ceil((bound * 0.6931471805599453 + 27225.388) / 0.98));
    const ulong av3 = avma, lim = gc_limit(av3, 2);
    GEN H = nullptr, q = nullptr, dl = nullptr;
    long dmin = S.degBl < S.dA ? S.degBl : S.dA;
    bool stable = false, retry = false;
    for (;;) {
      ulong p = prime_walk_next(w);
      if (S.d && !Z_mod_word(S.d, p)) continue;
      const ulong av4 = avma;
      GEN ap = ZX_modp_Flx(S.A, p);
      ap[1] = (long)varn_field(S.vY);
      GEN bp = intcoef_to_Flxcoef(S.Bl, p, VAR_SHIFT);
      GEN Hp, H0p = nullptr, H1p = nullptr;
      if (!S.want_lers) {
        // A prime that lowers the degree of A changes the resultant.
        if (Flx_degree(ap) < S.dA) {
          avma = av4;
          continue;
        }
        Hp = FlxY_resultant_interp(ap, bp, p, S.n);
      } else {
        if (degpol(bp) < S.degBl || Flx_degree(ap) < S.dA) {
          avma = av4;
          continue;
        }
        if (on_trial) {
          dl = alloc_typed((ulong)dmin + 1, t_VECSMALL);
          for (long i = 1; i <= dmin; i++) dl[i] = 0;
          set_lg(dl, 1);
          long trials = 0;
          for (long e = 0; e <= S.n && lg(dl) - 1 < dmin; e++, trials++)
            Flx_resultant_ERS(ap, eval_at(bp, (ulong)e, p), nullptr, nullptr, dl, p);
          long m = lg(dl) - 1;
          bool ok = S.degBl == 1 ? m > 0 : m >= 2 && dl[m] == 0 && dl[m - 1] == 1;
          if (debug_level > 4) err_printf("Degree list for ERS (trials: %ld) = %Z\n", trials, dl);
          if (!ok) {
            retry = true;
            break;
          }
        }
        GEN xs = alloc_typed((ulong)S.n + 2, t_VECSMALL);
        GEN ys = alloc_typed((ulong)S.n + 2, t_VECSMALL);
        GEN y0 = alloc_typed((ulong)S.n + 2, t_VECSMALL);
        GEN y1 = alloc_typed((ulong)S.n + 2, t_VECSMALL);
        long k = 0;
        for (ulong e = 0; k <= S.n && e < p; e++) {
          ulong c0, c1;
          ulong r = Flx_resultant_ERS(ap, eval_at(bp, e, p), &c0, &c1, dl, p);
          if (!c1) continue;
          k++;
          xs[k] = (long)e;
          ys[k] = (long)r;
          y0[k] = (long)c0;
          y1[k] = (long)c1;
        }
        if (k <= S.n) {
          avma = av4;
          continue;
        }
        ulong sv = varn_field(VAR_SHIFT);
        Hp = Flv_interpolate(xs, ys, p, sv);
        H0p = Flv_interpolate(xs, y0, p, sv);
        H1p = Flv_interpolate(xs, y1, p, sv);
      }
      if (!H && Flx_degree(Hp) != S.n) {
        avma = av4;
        continue;
      }
      if (on_trial) {
        if (!Flx_squarefree_test(Hp, p)) {
          retry = true;
          break;
        }
        on_trial = false;
        if (lambda && debug_level > 4) err_printf("Final lambda = %ld\n", l);
      }
      if (!H) {
        q = int_from_uword_pos(p);
        H = Flx_to_ZX_center(Hp, p, S.vX);
        if (S.want_lers) {
          H0 = Flx_to_ZX_center(H0p, p, S.vX);
          H1 = Flx_to_ZX_center(H1p, p, S.vX);
        }
        stable = false;
      } else {
        GEN qp = Z_mul_uword(p, q);
        stable = ZX_incremental_CRT(&H, Hp, q, qp, p) != 0;
        if (S.want_lers) {
          long s0 = ZX_incremental_CRT(&H0, H0p, q, qp, p);
          long s1 = ZX_incremental_CRT(&H1, H1p, q, qp, p);
          stable = stable && s0 && s1;
        }
        q = qp;
      }
      if (debug_level > 5)
        timer_msg("resultant mod %ld (bound 2^%ld, stable=%ld)", (long)p, (long)Z_expo(q), (long)stable);
      if (stable && (ulong)Z_expo(q) >= bound) break;
      if (low_stack(lim)) {
        if (debugmem_level > 1) vesk_warn(e_WARNMEM, "ZY_ZXY_rnfequation");
        if (S.want_lers)
          gerepile_all(av3, 5, &H, &q, &H0, &H1, &dl);
        else
          gerepile_all(av3, 2, &H, &q);
      }
    }
    if (retry) {
      on_trial = true;
      continue;
    }
    R = S.d ? gquotient(H, Z_pow_word(S.d, (ulong)S.dA)) : H;
    break;
  }
  if (typ(R) == t_POL) {
    R = gdup(R);
    set_varn(R, S.vX);
  }
  if (lambda) *lambda = l;
  if (LERS) {
    GEN L = make_vec2(H0, H1);
    gerepile_all(av, 2, &R, &L);
    *LERS = L;
    return R;
  }
  return gc_result(av, R);
}

GEN ZY_ZXY_resultant_plain(GEN A, GEN B, long* lambda) {
  return ZY_ZXY_resultant_all(A, B, lambda, nullptr);
}

GEN RgX_recenter(GEN A, GEN B, long* lambda, long v) {
  const ulong av = avma;
  if (v < 0) v = 0;
  long dB;
  if (typ(B) == t_POL && degpol(B) >= 1) {
    dB = degpol(B);
  } else {
    if (typ(B) == t_POL) B = lg(B) == 2 ? gen_0 : pol_coef(B, 0);
    dB = 0;
    if (!lambda) return gc_result(av, gpow_word(gminus(pol_x(v), B), (ulong)degpol(A)));
    GEN c = pol_alloc(3, varn(A));
    c[2] = (long)B;
    B = normalizepol(c);
  }
  temp_variables tmp;
  if (varn(A) == 0) {
    long w = tmp.take();
    A = subst(A, 0, pol_x(w));
    B = subst(B, 0, pol_x(w));
  }
  GEN L = pol_alloc(4, 0);
  L[2] = (long)negation(B);
  L[3] = (long)gen_1;
  GEN R = ZY_ZXY_resultant_all(A, L, lambda, nullptr);
  if (typ(R) == t_POL) set_varn(R, v);
  GEN lc = pol_lead(A);
  if (!gtestone(lc)) R = gquotient(R, Z_pow_word(lc, (ulong)dB));
  return gc_result(av, R);
}

GEN RgX_recenter_gen(GEN A, GEN B, long v) {
  if (degpol(A) > 15) return RgX_recenter(A, B, nullptr, v);
  return charpoly_mod_alt(B, A, v);
}

}  // namespace vesk
