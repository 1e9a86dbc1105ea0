// p-adic roots congruent to a given approximation, in Z_p or in the
// unramified extension Z_p[t]/(T): Newton lifting of simple roots, and at a
// multiple residue a rescaling f(a + p X) / p^v whose roots modulo p are
// found over F_q and lifted in turn.
#include <algorithm>
#include <climits>

#include "polfactor/polfactor_local.h"

namespace vesk {

namespace {

// x (an integer or an integer polynomial in T's variable) modulo q and T.
GEN zq_reduce(GEN x, GEN T, GEN q) {
  if (typ(x) == t_INT) return Z_mod(x, q);
  GEN z = FpX_euclid(FpX_modp(x, q), T, q, DIV_REM);
  if (lg(z) == 2) return gen_0;
  if (lg(z) == 3) return comp(z, 2);
  return z;
}

GEN zq_mul(GEN x, GEN y, GEN T, GEN q) {
  GEN z;
  if (typ(x) == t_INT && typ(y) == t_INT)
    z = Z_mul(x, y);
  else if (typ(x) == t_INT)
    z = ZX_scale(y, x);
  else if (typ(y) == t_INT)
    z = ZX_scale(x, y);
  else
    z = ZX_prod(x, y);
  return zq_reduce(z, T, q);
}

GEN zq_add(GEN x, GEN y, GEN T, GEN q) {
  GEN z;
  if (typ(x) == t_INT && typ(y) == t_INT)
    z = Z_add(x, y);
  else if (typ(x) == t_INT)
    z = ZX_add_const(y, x);
  else if (typ(y) == t_INT)
    z = ZX_add_const(x, y);
  else
    z = ZX_sum(x, y);
  return zq_reduce(z, T, q);
}

GEN zq_neg(GEN x) { return typ(x) == t_INT ? Z_neg_copy(x) : ZX_scale(x, gen_m1); }

// f(a) modulo q and T, by Horner's scheme.
GEN zq_eval(GEN f, GEN a, GEN T, GEN q) {
  long l = lg(f);
  if (l == 2) return gen_0;
  GEN r = zq_reduce(comp(f, l - 1), T, q);
  for (long i = l - 2; i >= 2; i--) r = zq_add(zq_mul(r, a, T, q), comp(f, i), T, q);
  return r;
}

bool zq_is_zero(GEN x) { return typ(x) == t_INT ? !sgn(x) : lg(x) == 2; }

GEN zq_inverse_mod_p(GEN x, GEN T, GEN p) {
  return typ(x) == t_INT ? Fp_invert(x, p) : Fq_inverse(x, T, p);
}

}  // namespace

GEN Fq_root_newton(GEN f, GEN a, GEN T, GEN p, long e) {
  const ulong av = avma;
  GEN fp = derivpoly(f), q = p;
  a = zq_reduce(a, T, p);
  if (e <= 1) return gc_result(av, a);
  GEN I = zq_inverse_mod_p(zq_eval(fp, a, T, p), T, p);
  GEN L = prec_ladder(e);
  for (long i = lg(L) - 2; i >= 1; i--) {
    GEN qn = Z_pow_word(p, (ulong)L[i]);
    if (i < lg(L) - 2) {
      // The inverse of f'(a) lifted to the precision reached.
      GEN d = zq_mul(I, zq_eval(fp, a, T, q), T, q);
      I = zq_mul(I, zq_add(zq_neg(d), gen_2, T, q), T, q);
    }
    a = zq_add(a, zq_neg(zq_mul(I, zq_eval(f, a, T, qn), T, qn)), T, qn);
    q = qn;
  }
  return gc_result(av, a);
}

namespace {

long val_of(GEN c, GEN p) {
  if (!sgn(c)) return LONG_MAX;
  GEN u;
  return Z_pvalrem(c, p, &u);
}

// The least valuation at p of the integer coefficients of x (polynomials
// in X whose coefficients are integers or integer polynomials).
long min_valuation(GEN x, GEN p) {
  long m = LONG_MAX;
  for (long i = 2; i < lg(x); i++) {
    GEN c = comp(x, i);
    if (typ(c) == t_INT) {
      m = std::min(m, val_of(c, p));
    } else {
      for (long j = 2; j < lg(c); j++) m = std::min(m, val_of(comp(c, j), p));
    }
  }
  return m;
}

// f(a + p X) / p^v with its coefficients reduced modulo T over Z.
GEN shift_scale_T(GEN f, GEN a, GEN T, GEN p) {
  long v = varn(f);
  GEN lin = pol_alloc(4, v);
  lin[2] = (long)a;
  lin[3] = (long)p;
  GEN g = poleval(f, lin);
  GEN z = pol_alloc(lg(g), v);
  for (long i = 2; i < lg(g); i++) {
    GEN c = comp(g, i);
    if (typ(c) == t_POL) {
      c = gremainder(c, T);
      if (typ(c) == t_POL && lg(c) == 3) c = comp(c, 2);
      if (typ(c) == t_POL && lg(c) == 2) c = gen_0;
    }
    z[i] = (long)c;
  }
  z = normalizepol(z);
  long m = min_valuation(z, p);
  return m && m != LONG_MAX ? gdivexact(z, Z_pow_word(p, (ulong)m)) : z;
}

// The distinct roots of g over F_q.
GEN fq_roots(GEN g, GEN T, GEN p) {
  GEN gb = RgX_modpT(g, T, p);
  for (long i = 2; i < lg(gb); i++) {
    GEN c = comp(gb, i);
    if (typ(c) == t_POL) gb[i] = (long)(lg(c) == 2 ? gen_0 : lg(c) == 3 ? comp(c, 2) : c);
  }
  if (degpol(gb) <= 0) return alloc_typed(1, t_VEC);
  gb = FqX_make_monic(gb, T, p);
  GEN R;
  GEN q = Z_pow_word(p, (ulong)degpol(T));
  if (!FqX_split_deg(&R, gb, q, T, p)) return alloc_typed(1, t_VEC);
  GEN lin = FqX_split_all(R, T, p, nullptr);
  GEN r = polvec_consts(lin);
  for (long i = 1; i < lg(r); i++) r[i] = (long)zq_reduce(comp(r, i), T, p);
  return r;
}

}  // namespace

GEN Fq_roots_above(GEN f, GEN a, GEN T, GEN p, long r) {
  const ulong av = avma;
  a = zq_reduce(a, T, p);
  // An approximation that is not a root modulo p has no root above it.
  if (!zq_is_zero(zq_eval(f, a, T, p))) return gc_result(av, alloc_typed(1, t_COL));
  if (!zq_is_zero(zq_eval(derivpoly(f), a, T, p)))
    return gc_result(av, make_col1(r >= 2 ? Fq_root_newton(f, a, T, p, r) : a));
  // A multiple residue at the last digit is a root to that precision.
  if (r <= 1) return gc_result(av, make_col1(a));
  GEN g = shift_scale_T(f, a, T, p);
  GEN B = fq_roots(g, T, p);
  long n = 0;
  GEN parts = alloc_typed((ulong)lg(B), t_VEC);
  for (long i = 1; i < lg(B); i++) {
    parts[i] = (long)Fq_roots_above(g, comp(B, i), T, p, r - 1);
    n += lg(comp(parts, i)) - 1;
  }
  GEN z = alloc_typed((ulong)n + 1, t_COL);
  long k = 0;
  for (long i = 1; i < lg(B); i++)
    for (long j = 1; j < lg(comp(parts, i)); j++) {
      GEN t = comp(comp(parts, i), j);
      GEN pt = typ(t) == t_INT ? Z_mul(p, t) : ZX_scale(t, p);
      z[++k] = (long)(typ(a) == t_INT && typ(pt) == t_INT ? Z_add(a, pt)
                      : typ(a) == t_INT                    ? ZX_add_const(pt, a)
                      : typ(pt) == t_INT                   ? ZX_add_const(a, pt)
                                                           : ZX_sum(a, pt));
    }
  return gc_result(av, z);
}

// ---------------------------------------------------------------------------
// The command.

namespace {

// The prime and the least absolute precision of the p-adic numbers in x
// (a scalar or a polynomial), merged into *p and *r.
void padic_data(GEN x, GEN* p, long* r) {
  if (typ(x) == t_POL) {
    for (long i = 2; i < lg(x); i++) padic_data(comp(x, i), p, r);
    return;
  }
  if (typ(x) != t_PADIC) return;
  GEN q = comp(x, 2);
  if (*p && !Z_equal(*p, q)) vesk_error(e_CONSIST, "apprpadic");
  *p = q;
  long e = sgn(comp(x, 4)) ? valp(x) + precp(x) : valp(x);
  if (e < *r) *r = e;
}

// A p-adic or integer scalar as the integer p^(v - m) u; other types refused.
GEN scalar_to_Z(GEN c, GEN p, long m, const char* name) {
  if (typ(c) == t_PADIC) {
    if (!sgn(comp(c, 4))) return gen_0;
    long e = valp(c) - m;
    if (e < 0) vesk_error(e_TYPE, name);
    return Z_mul(comp(c, 4), Z_pow_word(p, (ulong)e));
  }
  if (typ(c) != t_INT) vesk_error(e_TYPE, name);
  if (!m) return c;
  return m > 0 ? Z_divexact(c, Z_pow_word(p, (ulong)m)) : Z_mul(c, Z_pow_word(p, (ulong)-m));
}

long scalar_val(GEN c, GEN p) {
  if (typ(c) == t_PADIC) return sgn(comp(c, 4)) ? valp(c) : LONG_MAX;
  if (typ(c) == t_INT) return val_of(c, p);
  vesk_error(e_TYPE, "QpX_to_ZX");
}

// x with residues lifted and the p-adic content taken out, as a polynomial
// whose coefficients are integers or integer polynomials in T's variable.
GEN QpXQ_to_ZXY(GEN x, GEN p) {
  long l = lg(x);
  GEN y = pol_alloc(l, varn(x));
  for (long i = 2; i < l; i++) {
    GEN c = comp(x, i);
    if (typ(c) == t_POLMOD) c = comp(c, 2);
    y[i] = (long)c;
  }
  long m = LONG_MAX;
  for (long i = 2; i < l; i++) {
    GEN c = comp(y, i);
    if (typ(c) == t_POL)
      for (long j = 2; j < lg(c); j++) m = std::min(m, scalar_val(comp(c, j), p));
    else
      m = std::min(m, scalar_val(c, p));
  }
  if (m == LONG_MAX) vesk_error(e_TYPE, "QpXQ_to_ZXY");
  for (long i = 2; i < l; i++) {
    GEN c = comp(y, i);
    if (typ(c) == t_POL) {
      GEN z = pol_alloc(lg(c), varn(c));
      for (long j = 2; j < lg(c); j++) z[j] = (long)scalar_to_Z(comp(c, j), p, m, "QpX_to_ZX");
      c = normalizepol(z);
    } else {
      c = scalar_to_Z(c, p, m, "QpX_to_ZX");
    }
    y[i] = (long)c;
  }
  return normalizepol(y);
}

// The approximation itself: its p-adic numbers truncated to integers, its
// size kept (a content taken out would move it).
GEN approx_to_Z(GEN a, GEN p) {
  if (typ(a) != t_POL) return scalar_to_Z(a, p, 0, "QpX_to_ZX");
  GEN z = pol_alloc(lg(a), varn(a));
  for (long i = 2; i < lg(a); i++) z[i] = (long)scalar_to_Z(comp(a, i), p, 0, "QpX_to_ZX");
  return normalizepol(z);
}

GEN root_to_padic(GEN z, GEN p, long r) {
  if (typ(z) == t_INT) return Z_to_padic(z, p, r);
  GEN y = pol_alloc(lg(z), varn(z));
  for (long i = 2; i < lg(z); i++) y[i] = (long)Z_to_padic(comp(z, i), p, r);
  return y;
}

}  // namespace

GEN padicappr(GEN x, GEN a) {
  if (typ(a) == t_PADIC) return Zp_appr(x, a);
  if (typ(a) != t_POLMOD) vesk_error(e_TYPE, "padicappr");
  if (typ(x) != t_POL) vesk_error(38, "padicappr");
  if (gtestzero(x)) vesk_error(40, "padicappr");
  const ulong av = avma;
  GEN g = gcd(x, derivpoly(x));
  if (typ(g) == t_POL && degpol(g) > 0) x = poldivrem(x, g, DIV_QUOT);
  GEN p = nullptr;
  long r = 32767;
  padic_data(comp(a, 2), &p, &r);
  padic_data(comp(a, 1), &p, &r);
  if (!p) vesk_error(e_TYPE, "padicappr");
  GEN T = QpX_to_ZX(comp(a, 1));
  GEN a0 = approx_to_Z(comp(a, 2), p);
  GEN f = QpXQ_to_ZXY(x, p);
  GEN z = Fq_roots_above(f, a0, T, p, r);
  // The order of the roots modulo p depends on the random splitting.
  long n = lg(z) - 1;
  GEN s = gdup(z);
  std::stable_sort((GEN*)(s + 1), (GEN*)(s + 1) + n, [](GEN u, GEN v) { return pol_cmp_deg(u, v) < 0; });
  GEN res = alloc_typed((ulong)n + 1, t_COL);
  for (long i = 1; i <= n; i++) res[i] = (long)make_polmod(root_to_padic(comp(s, i), p, r), gdup(T));
  return gc_result(av, res);
}

}  // namespace vesk
