// Canonical heights of rational points on curves over Q: the archimedean
// term by Tate's series, by the theta series or by the arithmetic-geometric
// mean, the terms of the primes of bad reduction, the height pairing and
// the matrix of heights of a list of points.
#include "arith/factoring.h"
#include "elliptic/elliptic_local.h"
#include "generic/generic.h"
#include "kernel/int.h"
#include "runtime/runtime.h"
#include "transcendental/transcendental.h"

namespace vesk {

namespace {

bool is_point_list_type(long t) { return t == t_VEC || t == t_COL || t == t_MAT; }

// The numerator of an exact rational value; anything else (a curve or a
// point with inexact or non-rational entries) has no height here.
GEN rational_numer(GEN x) {
  GEN n = numer(x);
  if (typ(n) != t_INT) vesk_error(e_TYPE, "ellheight");
  return n;
}

// The denominator of x as an integer (1 for an integer).
GEN rational_denom(GEN x) {
  GEN d = denom(x);
  if (typ(d) != t_INT) vesk_error(e_TYPE, "ellheight");
  return d;
}

// 2y + a1 x + a3, the product a1 x skipped when a1 is zero.
GEN two_y_plus(GEN e, GEN x, GEN y) {
  GEN s = gplus(gmul2n(y, 1), ell_a3(e));
  return gtestexact0(ell_a1(e)) ? s : gplus(s, gtimes(ell_a1(e), x));
}

// The real part of a root or period that may be stored as a complex number.
GEN real_of(GEN x) { return typ(x) == t_COMPLEX ? comp(x, 1) : x; }

// Tate's series.  The model is translated so that x' >= 1 at every real
// point, which keeps |t| <= 1 and makes the terms shrink with the weights.
GEN lambda_tate(GEN e, GEN P, long prec) {
  GEN R = ell_roots(e);
  GEN e0 = real_of(gsigne(ell_disc(e)) < 0 ? comp(R, 1) : comp(R, 3));
  GEN r = gminus(gfloor(e0), gen_1);
  GEN E = ell_coordch(e, gen_1, r, gen_0, gen_0);
  GEN Q = ellchangepoint(P, make_vec4(gen_1, r, gen_0, gen_0));
  GEN x = comp(Q, 1);
  GEN b2 = ell_b2(E), b4 = ell_b4(E), b6 = ell_b6(E), b8 = ell_b8(E);
  GEN b4_2 = gmul2n(b4, 1), b6_2 = gmul2n(b6, 1);
  GEN t = gtofp(inverse(x), prec);
  GEN mu = gmul2n(glog(gtofp(rational_numer(x), prec), prec), -1);
  ulong av = avma;
  for (long n = 3; n < 32 * prec - 49; n += 2) {
    GEN w = gtimes(t, gplussg(4, gtimes(t, gplus(b2, gtimes(t, gplus(b4_2, gtimes(t, b6)))))));
    GEN z = gminus(gen_1, gtimes(sqr(t), gplus(b4, gtimes(t, gplus(b6_2, gtimes(t, b8))))));
    mu = gplus(mu, gmul2n(glog(z, prec), -n));
    t = gquotient(w, z);
    GEN* vars[] = {&mu, &t};
    gerepile_many(av, vars, 2);
  }
  return mu;
}

// The theta series at u = 2 pi Re(z) / w1 with nome q.
GEN lambda_theta(GEN e, GEN P, long prec) {
  GEN w1 = ell_w1(e), w2 = ell_w2(e);
  GEN c = gquotient(Pi_mul2n(1, prec), w1);
  GEN z = ellpointtoz(e, P, prec);
  GEN u = gtimes(c, real(z));
  GEN q = real(gexp(gtimes(mulbyI(c), w2), prec));
  GEN S = gsin(u, prec);
  GEN qk = gen_1, coef = gen_1;
  long stop = -32 * (prec - 2);
  for (long k = 1;; k++) {
    if (k > 100000) vesk_error(e_PREC, "ellheight");
    qk = gtimes(qk, q);
    coef = negation(gtimes(coef, qk));
    S = gplus(S, gtimes(coef, gsin(gmulsg(2 * k + 1, u), prec)));
    if (gtestzero(coef) || gexpo(coef) < stop) break;
  }
  GEN x = comp(P, 1), y = comp(P, 2);
  GEN Y0 = two_y_plus(e, x, y);
  GEN d = rational_denom(x);
  GEN A = gquotient(gtimes(c, sqr(gquotient(gmul2n(S, 1), Y0))), gpow_word(d, 4));
  GEN L = gabs(gquotient(gtimes(gpow_word(A, 4), q), ell_disc(e)), prec);
  return gmul2n(negation(glog(L, prec)), -5);
}

// The arithmetic-geometric-mean term.
GEN lambda_agm(GEN e, GEN P, long prec) {
  GEN x = comp(P, 1), y = comp(P, 2);
  GEN e1 = real_of(comp(ell_roots(e), 1));
  GEN v;
  if (gcompare(x, e1) < 0)
    v = gtimes(ell_height_agm(e, elladd(e, P, P), 0, prec), gabs(two_y_plus(e, x, y), prec));
  else
    v = ell_height_agm(e, P, 1, prec);
  GEN d = rational_denom(x);
  if (!Z_abs_equal_word(1, d)) v = gtimes(v, Z_sqr(d));
  return gmul2n(glog(v, prec), -2);
}

// The single point P (already checked to be a finite point of e).
GEN height_point(GEN e, GEN P, long flag, long prec) {
  ulong av = avma;
  GEN x = comp(P, 1), y = comp(P, 2);
  GEN Y = rational_numer(two_y_plus(e, x, y));
  if (!sgn(Y)) {
    avma = av;
    return gen_0;
  }
  GEN lambda;
  switch (flag) {
    // The doubling map of the series loses a few bits: one guard word.
    case 0: lambda = gtofp(lambda_tate(e, P, prec + 1), prec); break;
    case 1: lambda = lambda_theta(e, P, prec); break;
    default: lambda = lambda_agm(e, P, prec); break;
  }
  GEN b2 = ell_b2(e), b4 = ell_b4(e), b6 = ell_b6(e), b8 = ell_b8(e);
  GEN psi3 = gplus(gtimes(gplus(gtimes(gplus(gtimes(gplus(gmulsg(3, x), b2), x), gmulsg(3, b4)), x),
                                gmulsg(3, b6)),
                          x),
                   b8);
  psi3 = rational_numer(psi3);
  if (!sgn(psi3)) {
    avma = av;
    return gen_0;
  }
  GEN F = gplus(gtimes(x, gplus(gmulsg(3, x), gmul2n(ell_a2(e), 1))), ell_a4(e));
  if (!gtestexact0(ell_a1(e))) F = gminus(F, gtimes(ell_a1(e), y));
  F = rational_numer(F);
  GEN g = Z_gcd(Y, F);
  if (!Z_abs_equal_word(1, g)) {
    GEN fa = Z_factor_full(Z_abs_copy(g));
    GEN primes = comp(fa, 1);
    GEN c4 = ell_c4(e), D = ell_disc(e);
    for (long i = 1; i < lg(primes); i++) {
      GEN p = comp(primes, i);
      GEN lp = glog(gtofp(p, prec), prec);
      if (gtestzero(c4) || ggval(c4, p) > 0) {
        long N = Z_valuation(Y, p), M = Z_valuation(psi3, p);
        if (M >= 3 * N)
          lambda = gminus(lambda, gquotgs(gmulsg(N, lp), 3));
        else
          lambda = gminus(lambda, gquotgs(gmulsg(M, lp), 8));
      } else {
        long vD = ggval(D, p);
        if (!vD) continue;
        long n = 2 * Z_valuation(Y, p);
        if (n > vD) n = vD;
        lambda = gminus(lambda, gquotgs(gmulsg(n * (2 * vD - n), lp), 8 * vD));
      }
    }
  }
  return gc_result(av, gmul2n(lambda, 1));
}

// The local terms hold on a model that is minimal at every prime (a model
// that is not would count its discriminant's extra factors as bad
// reduction), so points are measured on the minimal model E, reached from
// the given curve e by the change v.
struct height_model {
  GEN e, E, v;
};

height_model minimal_for_heights(GEN e) {
  height_model m{e, nullptr, nullptr};
  m.E = ellminimalmodel(e, &m.v);
  return m;
}

GEN height_rec(const height_model& m, GEN P, long flag, long prec) {
  if (!is_point_list_type(typ(P))) vesk_error(43);
  long l = lg(P);
  if (l == 1) return alloc_typed(1, typ(P));
  if (is_point_list_type(typ(comp(P, 1)))) {
    GEN z = alloc_typed((ulong)l, typ(comp(P, 1)));
    for (long i = 1; i < l; i++) z[i] = (long)height_rec(m, comp(P, i), flag, prec);
    return z;
  }
  if (l < 3) return gen_0;
  if (!isoncurve(m.e, P)) vesk_error(e_MISC, "point not on elliptic curve");
  ulong av = avma;
  return gc_result(av, height_point(m.E, ellchangepoint(P, m.v), flag, prec));
}

// The height pairing of z with the point P of height hP.
GEN pairing_rec(const height_model& m, GEN z, GEN P, GEN hP, long prec) {
  long l = lg(z);
  if (l > 1 && is_point_list_type(typ(comp(z, 1)))) {
    GEN r = alloc_typed((ulong)l, typ(z));
    for (long i = 1; i < l; i++) r[i] = (long)pairing_rec(m, comp(z, i), P, hP, prec);
    return r;
  }
  if (l == 1) return alloc_typed(1, typ(z));
  ulong av = avma;
  GEN s = height_rec(m, elladd(m.e, z, P), 2, prec);
  GEN d = gminus(gminus(s, height_rec(m, z, 2, prec)), hP);
  return gc_result(av, gmul2n(d, -1));
}

}  // namespace

GEN ell_height_agm(GEN e, GEN P, long form, long prec) {
  ulong av = avma;
  GEN x = comp(P, 1);
  GEN e1 = real_of(comp(ell_roots(e), 1));
  GEN a, b;
  ell_agm_start(e, &a, &b);
  a = gtofp(real_of(a), prec);
  b = gtofp(real_of(b), prec);
  GEN xe = gtofp(gminus(x, e1), prec);
  GEN s = gplus(xe, b);
  GEN c = gmul2n(gplus(s, gsqrt(gminus(sqr(s), gtimes(gmul2n(a, 2), xe)), prec)), -1);
  GEN d0 = gminus(c, a);
  if (gsigne(a) > 0) {
    c = gminus(c, b);
    GEN na = negation(b);
    b = gminus(a, b);
    a = na;
  }
  a = gsqrt(negation(a), prec);
  b = gsqrt(negation(b), prec);
  GEN L = alloc_typed(ELL_AGM_MAX_ROUNDS + 1, t_VEC);
  long nL = 0;
  long stop = 5 - 32 * (prec - 2);
  for (long round = 0;; round++) {
    if (round >= ELL_AGM_MAX_ROUNDS) vesk_error(e_PREC, "ellheight");
    GEN a_old = a;
    a = gmul2n(gplus(a_old, b), -1);
    GEN diff = gminus(a, a_old);
    if (gtestzero(diff) || gexpo(diff) < stop) break;
    GEN m = gtimes(a_old, b);
    b = gsqrt(m, prec);
    GEN h = gmul2n(gminus(c, m), -1);
    GEN a2 = sqr(a);
    c = gplus(h, gsqrt(gplus(sqr(h), gtimes(c, a2)), prec));
    L[++nL] = (long)gplus(c, a2);
  }
  GEN r;
  if (!nL)
    r = gplus(c, sqr(a));
  else {
    r = comp(L, nL);
    for (long i = nL - 1; i >= 1; i--) r = gquotient(sqr(r), comp(L, i));
  }
  r = form == 0 ? gquotient(r, gsqrt(gabs(d0, prec), prec)) : sqr(gquotient(sqr(r), d0));
  return gc_result(av, r);
}

GEN ellheight0(GEN e, GEN P, long flag, long prec) {
  if (flag < 0 || flag > 2) vesk_error(e_FLAG, "ellheight");
  ell_check_full(e);
  if (!is_point_list_type(typ(P))) vesk_error(43);
  ulong av = avma;
  return gc_result(av, height_rec(minimal_for_heights(e), P, flag, prec));
}

GEN hell(GEN e, GEN P, long prec) { return ellheight0(e, P, 2, prec); }
GEN hell2(GEN e, GEN P, long prec) { return ellheight0(e, P, 0, prec); }

GEN ellheightmatrix(GEN e, GEN v, long prec) {
  ell_check_full(e);
  if (typ(v) != t_VEC && typ(v) != t_COL) vesk_error(43);
  ulong av = avma;
  long n = lg(v) - 1;
  if (!n) return alloc_typed(1, t_MAT);
  height_model m = minimal_for_heights(e);
  GEN h = alloc_typed((ulong)n + 1, t_VEC);
  for (long i = 1; i <= n; i++) h[i] = (long)height_rec(m, comp(v, i), 2, prec);
  GEN M = alloc_typed((ulong)n + 1, t_MAT);
  for (long j = 1; j <= n; j++) M[j] = (long)alloc_typed((ulong)n + 1, t_COL);
  for (long i = 1; i <= n; i++) {
    compref(comp(M, i), i) = comp(h, i);
    for (long j = i + 1; j <= n; j++) {
      GEN s = height_rec(m, elladd(e, comp(v, i), comp(v, j)), 2, prec);
      GEN b = gmul2n(gminus(gminus(s, comp(h, i)), comp(h, j)), -1);
      compref(comp(M, j), i) = b;
      compref(comp(M, i), j) = b;
    }
  }
  return gerepile_copy(av, M);
}

GEN ellbil(GEN e, GEN z1, GEN z2, long prec) {
  ell_check_full(e);
  if (!is_point_list_type(typ(z1)) || !is_point_list_type(typ(z2))) vesk_error(43);
  if (lg(z1) == 1) return alloc_typed(1, typ(z1));
  if (lg(z2) == 1) return alloc_typed(1, typ(z2));
  GEN P = z2, other = z1;
  if (is_point_list_type(typ(comp(z2, 1)))) {
    if (is_point_list_type(typ(comp(z1, 1))))
      vesk_error(e_MISC, "two vector/matrix types in bilhell");
    P = z1;
    other = z2;
  }
  ulong av = avma;
  height_model m = minimal_for_heights(e);
  GEN hP = height_rec(m, P, 2, prec);
  return gc_result(av, pairing_rec(m, other, P, hP, prec));
}

}  // namespace vesk
