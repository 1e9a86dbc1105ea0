// Roots and factorisations of polynomials over the p-adic numbers: Newton
// lifting of simple roots, the roots above a residue by rescaling at the
// multiple ones, and the factorisation over Z_p by Hensel lifting of a
// squarefree reduction.
#include <climits>

#include "numberfield/maxord.h"
#include "polfactor/polfactor_local.h"

namespace vesk {

namespace {

// The prime of the first p-adic coefficient of x, or null.
GEN padic_prime_of(GEN x) {
  for (long i = 2; i < lg(x); i++)
    if (typ(comp(x, i)) == t_PADIC) return comp(comp(x, i), 2);
  return nullptr;
}

}  // namespace

GEN Z_to_padic(GEN t, GEN p, long r) {
  if (!sgn(t)) return gen_0;
  GEN u;
  long v = Z_pvalrem(t, p, &u);
  if (v >= r) return gen_0;
  if (v > 32767) vesk_error(e_VALPOVF);
  GEN pk = Z_pow_word(p, (ulong)(r - v));
  return padic_make(r - v, v, p, pk, Z_mod(u, pk));
}

namespace {

long val_or_inf(GEN t, GEN p) {
  if (!sgn(t)) return LONG_MAX / 4;
  GEN u;
  return Z_pvalrem(t, p, &u);
}

// y = lc^(n-1) x(X / lc): monic with integer coefficients, its roots lc
// times those of x.  *s gets lc, or null when x is monic.
GEN monic_rescale(GEN x, GEN* s) {
  GEN lc = pol_lead(x);
  if (Z_equal_sword(1, lc)) {
    *s = nullptr;
    return x;
  }
  long n = degpol(x);
  GEN y = pol_alloc(lg(x), varn(x)), w = gen_1;
  y[n + 2] = (long)gen_1;
  for (long i = n - 1; i >= 0; i--) {
    y[i + 2] = (long)Z_mul(pol_coef(x, i), w);
    w = Z_mul(w, lc);
  }
  *s = lc;
  return y;
}

// f(a + p X) / p^v, v the least valuation of its coefficients.
GEN shift_scale(GEN f, GEN a, GEN p) {
  long v = varn(f);
  GEN lin = pol_alloc(4, v);
  lin[2] = (long)a;
  lin[3] = (long)p;
  GEN g = poleval(f, lin);
  long m = LONG_MAX;
  for (long i = 0; i <= degpol(g); i++) {
    long e = val_or_inf(pol_coef(g, i), p);
    if (e < m) m = e;
  }
  return m ? gdivexact(g, Z_pow_word(p, (ulong)m)) : g;
}

GEN ZX_squarefree_core(GEN x) {
  GEN g = modulargcd(x, derivpoly(x));
  return degpol(g) > 0 ? RgX_euclid(x, g, DIV_EXACT) : x;
}

// A zero before anything; then the larger valuation first, equal ones by
// their unit parts.
int padic_cmp_factor(GEN x, GEN y) {
  bool zx = typ(x) != t_PADIC && gtestexact0(x), zy = typ(y) != t_PADIC && gtestexact0(y);
  if (zx || zy) return zx == zy ? 0 : (zx ? -1 : 1);
  long vx = typ(x) == t_PADIC ? valp(x) : 0, vy = typ(y) == t_PADIC ? valp(y) : 0;
  if (vx != vy) return vx > vy ? -1 : 1;
  GEN ux = typ(x) == t_PADIC ? comp(x, 4) : x, uy = typ(y) == t_PADIC ? comp(y, 4) : y;
  return (int)Z_cmp(ux, uy);
}

void padic_checks(GEN x, GEN p, long r, const char* name) {
  // A nonzero constant has the empty factorisation.
  if (typ(x) != t_POL && !is_rational_scalar(x) && typ(x) != t_PADIC) vesk_error(38, name);
  if (typ(p) != t_INT) vesk_error(33);
  // no p-adic numbers below 2: the lifts would run on a modulus of 1
  if (Z_cmp(p, gen_2) < 0) vesk_error(e_MISC, "not a prime in %s", name);
  if (gtestzero(x)) vesk_error(40, name);
  if (r <= 0) vesk_error(e_MISC, "non-positive precision in %s", name);
}

}  // namespace

GEN QpX_to_ZX(GEN x) {
  const ulong av = avma;
  GEN p = padic_prime_of(x);
  for (long i = 2; i < lg(x); i++) {
    long t = typ(comp(x, i));
    if (t != t_INT && t != t_PADIC) vesk_error(e_TYPE, "QpX_to_ZX");
  }
  if (!p) return gc_result(av, Q_strip_content(x));
  // The content of p-adic coefficients is the power of p of the least
  // valuation.
  long m = LONG_MAX;
  for (long i = 2; i < lg(x); i++) {
    GEN c = comp(x, i);
    long e = typ(c) == t_PADIC ? valp(c) : val_or_inf(c, p);
    if (e < m) m = e;
  }
  GEN y = pol_alloc(lg(x), varn(x));
  for (long i = 2; i < lg(x); i++) {
    GEN c = comp(x, i);
    GEN t = typ(c) == t_PADIC ? Z_mul(comp(c, 4), Z_pow_word(p, (ulong)(valp(c) - m)))
                              : (m >= 0 ? gdivexact(c, Z_pow_word(p, (ulong)m)) : Z_mul(c, Z_pow_word(p, (ulong)-m)));
    y[i] = (long)t;
  }
  return gc_result(av, normalizepol(y));
}

GEN ZX_to_ZpX(GEN x, GEN p, GEN pr, long r) {
  const ulong av = avma;
  GEN lc = pol_lead(x), u;
  Z_pvalrem(lc, p, &u);
  GEN inv = Z_equal_sword(1, lc) ? nullptr : Fp_invert(Z_mod(u, pr), pr);
  GEN y = pol_alloc(lg(x), varn(x));
  for (long i = 2; i < lg(x); i++) {
    GEN c = Z_mod(inv ? Z_mul(comp(x, i), inv) : comp(x, i), pr);
    y[i] = (long)Z_to_padic(c, p, r);
  }
  return gc_result(av, y);
}

GEN Zp_root_newton(GEN f, GEN a, GEN p, long e) {
  const ulong av = avma;
  GEN fp = derivpoly(f), q = p;
  a = Z_mod(a, p);
  if (e <= 1) return gerepile_int(av, a);
  GEN I = Fp_invert(FpX_horner(fp, a, p), p);
  GEN L = prec_ladder(e);
  for (long i = lg(L) - 2; i >= 1; i--) {
    GEN qn = Z_pow_word(p, (ulong)L[i]);
    if (i < lg(L) - 2) I = Z_mod(Z_mul(I, Z_sub(gen_2, Z_mul(I, FpX_horner(fp, a, q)))), q);
    a = Z_mod(Z_sub(a, Z_mul(I, FpX_horner(f, a, qn))), qn);
    q = qn;
  }
  return gerepile_int(av, a);
}

GEN Zp_root_lift(GEN f, GEN R, GEN p, long e) {
  const ulong av = avma;
  long n = lg(R) - 1, d = degpol(f);
  bool all = n == d && n >= 1 && Z_equal_sword(1, pol_lead(f));
  GEN pe = Z_pow_word(p, (ulong)e);
  GEN z = alloc_typed((ulong)n + 1, t_COL), s = gen_0;
  for (long i = 1; i <= n; i++) {
    if (all && i == n) {
      // The roots add up to minus the second coefficient.
      z[i] = (long)Z_mod(Z_sub(Z_neg_copy(pol_coef(f, d - 1)), s), pe);
      break;
    }
    z[i] = (long)Zp_root_newton(f, comp(R, i), p, e);
    s = Z_add(s, comp(z, i));
  }
  return gc_result(av, z);
}

GEN rootpadicfast(GEN f, GEN p, long e) {
  const ulong av = avma;
  return gc_result(av, Zp_root_lift(f, FpX_roots_main(f, p), p, e));
}

namespace {

// The roots above a as in Zp_roots_above; each one marked in *inexact
// when it stands for several roots merged at the last digit.
GEN roots_above_i(GEN f, GEN a, GEN p, long r, GEN* inexact) {
  a = Z_mod(a, p);
  if (sgn(FpX_horner(derivpoly(f), a, p))) {
    *inexact = make_vecsmall1(0);
    return make_col1(r >= 2 ? Zp_root_newton(f, a, p, r) : a);
  }
  // A multiple residue at the last digit is a root to that precision.
  if (r <= 1) {
    *inexact = make_vecsmall1(1);
    return make_col1(a);
  }
  GEN g = shift_scale(f, a, p);
  GEN B = FpX_roots_main(g, p);
  long n = 0;
  GEN parts = alloc_typed((ulong)lg(B), t_VEC), marks = alloc_typed((ulong)lg(B), t_VEC);
  for (long i = 1; i < lg(B); i++) {
    GEN m;
    parts[i] = (long)roots_above_i(g, comp(B, i), p, r - 1, &m);
    marks[i] = (long)m;
    n += lg(comp(parts, i)) - 1;
  }
  GEN z = alloc_typed((ulong)n + 1, t_COL), e = alloc_typed((ulong)n + 1, t_VECSMALL);
  long k = 0;
  for (long i = 1; i < lg(B); i++)
    for (long j = 1; j < lg(comp(parts, i)); j++) {
      z[++k] = (long)Z_add(a, Z_mul(p, comp(comp(parts, i), j)));
      e[k] = comp(marks, i)[j];
    }
  *inexact = e;
  return z;
}

}  // namespace

GEN Zp_roots_above(GEN f, GEN a, GEN p, long r) {
  const ulong av = avma;
  GEN m;
  return gc_result(av, roots_above_i(f, a, p, r, &m));
}

GEN Zp_appr(GEN f, GEN a) {
  if (typ(f) != t_POL) vesk_error(38, "Zp_appr");
  if (gtestzero(f)) vesk_error(40, "Zp_appr");
  if (typ(a) != t_PADIC) vesk_error(e_TYPE, "Zp_appr");
  const ulong av = avma;
  long prec = sgn(comp(a, 4)) ? precp(a) : valp(a);
  GEN p = comp(a, 2);
  f = ZX_squarefree_core(QpX_to_ZX(f));
  GEN a0 = gtrunc(a);
  // the lifting assumes a root modulo p: without one there is none above a
  if (sgn(FpX_horner(f, Z_mod(a0, p), p))) return gc_result(av, alloc_typed(1, t_COL));
  GEN z = Zp_roots_above(f, a0, p, prec);
  for (long i = 1; i < lg(z); i++) z[i] = (long)Z_to_padic(comp(z, i), p, prec);
  return gc_result(av, z);
}

GEN polrootspadic(GEN x, GEN p, long r) {
  if (typ(p) != t_INT) vesk_error(e_TYPE, "rootpadic");
  if (typ(x) != t_POL) vesk_error(38, "rootpadic");
  if (gtestzero(x)) vesk_error(40, "rootpadic");
  if (r <= 0) vesk_error(e_MISC, "non-positive precision in rootpadic");
  const ulong av = avma;
  x = QpX_to_ZX(x);
  if (degpol(x) <= 0) return gc_result(av, alloc_typed(1, t_COL));
  long prec = r;
  bool rev = false;
  if (!Z_equal_sword(1, pol_lead(x))) {
    long vl = val_or_inf(pol_lead(x), p), v0 = val_or_inf(pol_coef(x, 0), p);
    if (v0 < vl) {
      x = Q_strip_content(polrecip(x));
      rev = true;
      prec = r + vl + v0;
    } else
      prec = r + vl;
  }
  GEN s;
  x = ZX_squarefree_core(monic_rescale(x, &s));
  GEN R = FpX_roots_main(x, p);
  long n = 0;
  GEN parts = alloc_typed((ulong)lg(R), t_VEC);
  for (long i = 1; i < lg(R); i++) {
    GEN m;
    GEN z = roots_above_i(x, comp(R, i), p, prec, &m);
    parts[i] = (long)make_vec2(z, m);
    n += lg(comp(comp(parts, i), 1)) - 1;
  }
  GEN z = alloc_typed((ulong)n + 1, t_COL);
  long k = 0;
  for (long i = 1; i < lg(R); i++)
    for (long j = 1; j < lg(comp(comp(parts, i), 1)); j++) {
      GEN t = Z_to_padic(comp(comp(comp(parts, i), 1), j), p, prec);
      // A merged root at 0 is O(p^prec), not the exact 0.
      if (t == gen_0 && comp(comp(parts, i), 2)[j]) t = zero_padic(p, prec);
      if (s) t = gquotient(t, s);
      if (rev) t = inverse(t);
      z[++k] = (long)t;
    }
  return gc_result(av, z);
}

GEN factorpadic_round4(GEN P, GEN p, long r) {
  const ulong av = avma;
  if (degpol(P) == 1) return gc_result(av, make_mat2(make_col1(gdup(P)), make_col1(gen_1)));
  GEN E, F = ZX_sqfree_parts(P, &E);
  long nf = lg(F) - 1;
  GEN L = alloc_typed((ulong)nf + 1, t_VEC);
  long total = 0;
  GEN pr = Z_pow_word(p, (ulong)r);
  for (long i = 1; i <= nf; i++) {
    GEN Q = comp(F, i);
    GEN fa = FpX_factor_berlekamp(FpX_make_monic(FpX_modp(Q, p), p), p);
    GEN ex = comp(fa, 2);
    bool simple = true;
    for (long j = 1; j < lg(ex) && simple; j++) simple = gtestone(comp(ex, j));
    if (simple)
      L[i] = (long)hensel_lift_clone(Q, comp(fa, 1), nullptr, p, pr, r);
    else {
      // A repeated factor modulo p: the factors come from the primes of
      // the p-maximal order.
      GEN z = round4_step(Q, p, r);
      L[i] = (long)(z ? z : make_col1(Q));
    }
    total += lg(comp(L, i)) - 1;
  }
  return gc_result(av, factor_from_lists(L, E, total));
}

GEN factorpadic_r4(GEN x, GEN p, long r) {
  padic_checks(x, p, r, "factorpadic");
  const ulong av = avma;
  if (typ(x) != t_POL || degpol(x) <= 0) return factor_empty();
  x = QpX_to_ZX(x);
  long n = degpol(x), rr = r;
  GEN lc = pol_lead(x), u;
  Z_pvalrem(lc, p, &u);
  bool rev = false;
  if (!Z_equal_sword(1, lc)) {
    long vl = val_or_inf(lc, p), v0 = val_or_inf(pol_coef(x, 0), p);
    if (v0 < vl) {
      x = polrecip(x);
      rev = true;
      rr = r + vl + v0 * (n - 1);
    } else
      rr = r + vl * (n - 1);
  }
  GEN s;
  GEN y = monic_rescale(x, &s);
  GEN fa = factorpadic_round4(y, p, rr);
  GEN F = comp(fa, 1), pr = Z_pow_word(p, (ulong)r);
  GEN G = alloc_typed((ulong)lg(F), t_COL);
  for (long i = 1; i < lg(F); i++) {
    GEN f = comp(F, i);
    if (s) {
      GEN lin = pol_alloc(4, varn(f));
      lin[2] = (long)gen_0;
      lin[3] = (long)s;
      f = Q_strip_content(poleval(f, lin));
    }
    if (rev) f = Q_strip_content(polrecip(f));
    if (sgn(pol_lead(f)) < 0) f = negation(f);
    G[i] = (long)ZX_to_ZpX(f, p, pr, r);
  }
  if (lg(G) > 1 && !Z_equal_sword(1, u)) G[1] = (long)gtimes(u, comp(G, 1));
  GEN z = make_mat2(G, gdup(comp(fa, 2)));
  return gc_result(av, factor_sort_fn(z, padic_cmp_factor));
}

// The route through the prime ideals above p: its checks, then the
// factorisation of the monic polynomial, which is the one the primes of
// the p-maximal order give.
GEN factorpadic2(GEN x, GEN p, long r) {
  padic_checks(x, p, r, "factorpadic");
  if (typ(x) != t_POL || degpol(x) <= 0) return factor_empty();
  const ulong av = avma;
  GEN y = QpX_to_ZX(x);
  if (degpol(y) == 1)
    return gc_result(av, make_mat2(make_col1(ZX_to_ZpX(y, p, Z_pow_word(p, (ulong)r), r)), make_col1(gen_1)));
  if (!Z_equal_sword(1, pol_lead(y))) vesk_error(e_IMPL, "factorpadic2 for non-monic polynomial");
  avma = av;
  return factorpadic_r4(x, p, r);
}

GEN factorpadic(GEN x, GEN p, long r, long flag) {
  switch (flag) {
    case 0:
      return factorpadic_r4(x, p, r);
    case 1:
      return factorpadic2(x, p, r);
    default:
      vesk_error(e_FLAG, "factorpadic");
      return nullptr;
  }
}

GEN factorpadic_old(GEN x, GEN p, long r) { return factorpadic_r4(x, p, r); }

}  // namespace vesk
