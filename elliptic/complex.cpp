// The elliptic functions of a period lattice of C: Eisenstein series,
// quasi-periods, the Weierstrass functions P, zeta and sigma, and the maps
// between the complex torus and the curve.  Each evaluation reduces the
// basis to the fundamental domain and the argument modulo the lattice
// first, so that the q-series that follow converge fast.
#include <cmath>

#include "elliptic/elliptic_local.h"
#include "generic/generic.h"
#include "kernel/int.h"
#include "kernel/real.h"
#include "linalg/linalg.h"
#include "polfactor/polfactor.h"
#include "runtime/runtime.h"
#include "transcendental/transcendental.h"

namespace vesk {

namespace {

// A lattice reduced to the fundamental domain: W1 = a w1 + b w2, W2 = c w1
// + d w2, tau = w1 / w2 after the swap that makes Im(tau) > 0, taup = W1 / W2.
struct lattice {
  GEN w1, w2, tau, W1, W2, taup;
  GEN a, b, c, d;
  bool swap;
  long prec;
  GEN x, y;  // lattice coordinates of the last reduced argument
};

// Series and reduction loops end by exponent tests; these bounds only stop
// a computation that the tests never end.
constexpr long MAX_REDUCTION_STEPS = 10000;
constexpr long MAX_SERIES_TERMS = 1000000;

GEN to_float(GEN x, long prec) { return ell_precision(x) ? x : gtofp(x, prec); }

// Every real of x at least prec words long.  A part that is tiny beside the
// other part of a complex number carries few words after a sum or a
// quotient; the exponentials and theta series that follow would keep only
// those few words in the whole result.
GEN full_length(GEN x, long prec) { return gprec_bits_up_elt(x, prec, -32 * (prec - 2)); }

void get_lattice(GEN om, lattice* L, long prec, const char* name) {
  GEN w1, w2;
  if ((typ(om) == t_VEC || typ(om) == t_COL) && lg(om) == 3) {
    w1 = comp(om, 1);
    w2 = comp(om, 2);
  } else if (typ(om) == t_VEC && lg(om) == ELL_FULL_LEN) {
    w1 = ell_w1(om);
    w2 = ell_w2(om);
  } else
    vesk_error(e_TYPE, name);
  long t1 = typ(w1), t2 = typ(w2);
  auto numeric = [](long t) { return t == t_INT || t == t_FRAC || t == t_REAL || t == t_COMPLEX || t == t_QUAD; };
  if (!numeric(t1) || !numeric(t2)) vesk_error(e_TYPE, name);
  long p1 = ell_precision(w1), p2 = ell_precision(w2);
  if (p1 && p1 < prec) prec = p1;
  if (p2 && p2 < prec) prec = p2;
  L->prec = prec;
  w1 = to_float(w1, prec);
  w2 = to_float(w2, prec);
  GEN tau = gquotient(w1, w2);
  long s = gsigne(imag(tau));
  if (!s) vesk_error(e_MISC, "w1 and w2 R-linearly dependent in elliptic function");
  L->swap = s < 0;
  if (L->swap) {
    GEN t = w1;
    w1 = w2;
    w2 = t;
    tau = inverse(tau);
  }
  L->w1 = w1;
  L->w2 = w2;
  L->tau = tau;
  GEN a = gen_1, b = gen_0, c = gen_0, d = gen_1;
  GEN bound = dbltor(0.99999999);
  for (long step = 0;; step++) {
    if (step > MAX_REDUCTION_STEPS) vesk_error(e_PREC, name);
    GEN n = ground(real(tau));
    if (sgn(n)) {
      tau = gminus(tau, n);
      a = gminus(a, gtimes(n, c));
      b = gminus(b, gtimes(n, d));
    }
    GEN m = cx_normsq(tau);
    if (gcompare(m, bound) > 0) break;
    tau = gquotient(negation(gconj(tau)), m);
    GEN na = negation(c), nb = negation(d);
    c = a;
    d = b;
    a = na;
    b = nb;
  }
  L->a = a;
  L->b = b;
  L->c = c;
  L->d = d;
  L->W1 = full_length(gplus(gtimes(a, w1), gtimes(b, w2)), prec);
  L->W2 = full_length(gplus(gtimes(c, w1), gtimes(d, w2)), prec);
  L->taup = full_length(gquotient(L->W1, L->W2), prec);
  L->x = L->y = gen_0;
}

// z / W2 reduced modulo Z taup + Z; null when z is a lattice point.
GEN reduce_z(GEN z, lattice* L) {
  long t = typ(z);
  if (t == t_INTMOD || t == t_PADIC || t == t_POLMOD || t > t_QUAD)
    vesk_error(e_TYPE, "reduction mod SL2 (reduce_z)");
  long prec = L->prec;
  GEN zp = gquotient(to_float(z, prec), L->W2);
  GEN x = ground(gquotient(imag(zp), imag(L->taup)));
  zp = gminus(zp, gtimes(x, L->taup));
  GEN y = ground(real(zp));
  zp = gminus(zp, y);
  L->x = x;
  L->y = y;
  if (gtestexact0(zp)) return nullptr;
  if (ell_precision(zp) && gexpo(zp) < -32 * (prec - 2) + 5) return nullptr;
  return full_length(zp, prec);
}

GEN q_of(GEN tau, long prec) {
  GEN q = gexp(gtimes(ell_two_pi_i(prec), tau), prec);
  return ell_real_if_exact(q);
}

// E_k(tau) = 1 + 2 / zeta(1 - k) sum n^(k-1) q^n / (1 - q^n).
GEN eisenstein_series(long k, GEN tau, long prec) {
  ulong av = avma, lim = gc_limit(av, 2);
  GEN q = q_of(tau, prec), qn = gen_1, S = gen_0;
  const long stop = -32 * (prec - 2) - 5;
  for (long n = 1; n < MAX_SERIES_TERMS; n++) {
    qn = gtimes(qn, q);
    GEN t = gquotient(gtimes(Z_pow_word(int_from_word(n), (ulong)(k - 1)), qn),
                      gminus(gen_1, qn));
    S = gplus(S, t);
    if (gtestzero(t) || gexpo(t) <= stop) break;
    if (low_stack(lim)) {
      if (debugmem_level > 1) vesk_warn(e_WARNMEM, "elleisnum");
      gerepile_all(av, 3, &S, &qn, &q);
    }
  }
  GEN y = gplussg(1, gquotient(gmul2n(S, 1), szeta(1 - k, prec)));
  return gc_result(av, y);
}

// The quasi-periods of the reduced basis: zeta(z + W_i) = zeta(z) + eta_i.
void reduced_quasi_periods(lattice* L, GEN* e1, GEN* e2) {
  long prec = L->prec;
  GEN s = gquotient(ell_two_pi_i(prec), L->W2);
  GEN y = ell_real_if_exact(gtimes(eisenstein_series(2, L->taup, prec), sqr(s)));
  *e1 = negation(gplus(gquotgs(gtimes(L->W1, y), 12), s));
  *e2 = negation(gquotgs(gtimes(L->W2, y), 12));
}

// The stopping exponent of the q-series of P, zeta and sigma at z'.
long series_stop(GEN zp, long prec) {
  double im = std::fabs(any_to_double(imag(zp)));
  return -32 * (prec - 2) - (long)std::ceil(9.065 * im) - 5;
}

// Jacobi's theta functions at v = pi z' with the nome exp(pi i tau'), the
// first two without their common factor q^(1/4):
//   T1 = sum (-1)^n q^(n(n+1)) 2 sin((2n+1) v),  T2 = sum q^(n(n+1)) 2 cos((2n+1) v),
//   T3 = 1 + sum q^(n^2) 2 cos(2nv),               T4 = 1 + sum (-1)^n q^(n^2) 2 cos(2nv).
// Their terms fall as q^(n^2), so a few dozen reach a thousand digits.
struct theta4 {
  GEN t1, t2, t3, t4;
};

theta4 jacobi_thetas(GEN q, GEN zp, long prec) {
  ulong av = avma, lim = gc_limit(av);
  GEN v = zp ? gtimes(Pi(prec), zp) : nullptr;
  GEN y = v ? gexp(mulbyI(v), prec) : gen_1, yi = v ? inverse(y) : gen_1;
  GEN y2 = sqr(y), yi2 = sqr(yi);
  // the first terms from the sine and cosine themselves: no cancellation
  GEN T1 = v ? gmul2n(gsin(v, prec), 1) : gen_0, T2 = v ? gmul2n(gcos(v, prec), 1) : gen_2;
  GEN T3 = gen_1, T4 = gen_1;
  GEN qn = gen_1, qsq = gen_1;          // q^n, q^(n^2)
  GEN ye = gen_1, yie = gen_1;          // y^(2n), y^(-2n)
  GEN yo = y, yio = yi;                 // y^(2n+1), y^(-(2n+1))
  const long bits = 32 * (prec - 2) + 5;
  for (long n = 1; n < MAX_SERIES_TERMS; n++) {
    GEN q2n1 = gtimes(sqr(qn), q);      // q^(2n-1)
    qn = gtimes(qn, q);
    qsq = gtimes(qsq, q2n1);
    GEN qnn = gtimes(qsq, qn);          // q^(n(n+1))
    ye = gtimes(ye, y2);
    yie = gtimes(yie, yi2);
    yo = gtimes(yo, y2);
    yio = gtimes(yio, yi2);
    GEN c2 = gtimes(qsq, gplus(ye, yie));
    GEN s1 = gtimes(qnn, mulbymI(gminus(yo, yio))), c1 = gtimes(qnn, gplus(yo, yio));
    bool odd = n & 1;
    T1 = odd ? gminus(T1, s1) : gplus(T1, s1);
    T2 = gplus(T2, c1);
    T3 = gplus(T3, c2);
    T4 = odd ? gminus(T4, c2) : gplus(T4, c2);
    long e1 = gexpo(s1), ref = v ? gexpo(T1) : 0;
    if (gexpo(c2) < -bits && gexpo(c1) < -bits && (!v || e1 < ref - bits)) break;
    if (low_stack(lim)) {
      if (debugmem_level > 1) vesk_warn(e_WARNMEM, "weipellnum");
      gerepile_all(av, 12, &T1, &T2, &T3, &T4, &qn, &qsq, &ye, &yie, &yo, &yio, &y2, &yi2);
    }
  }
  GEN* vars[] = {&T1, &T2, &T3, &T4};
  gerepile_many(av, vars, 4);
  return theta4{T1, T2, T3, T4};
}

// P(z) and, when dP is not null, P'(z) / 2, for a reduced z', from the
// theta functions of the reduced basis: with c = pi / W2,
//   P = e1 + (c T3(0) T4(0) T2(v) / T1(v))^2, e1 = c^2 (T3(0)^4 + T4(0)^4) / 3,
//   P' / 2 = -c^3 (T2(0) T3(0) T4(0))^2 T2(v) T3(v) T4(v) / T1(v)^3.
GEN weierstrass_p(lattice* L, GEN zp, GEN* dP) {
  long prec = L->prec;
  ulong av = avma;
  GEN q = gexp(mulbyI(gtimes(Pi(prec), L->taup)), prec);
  theta4 o = jacobi_thetas(q, nullptr, prec), t = jacobi_thetas(q, zp, prec);
  GEN c = gquotient(Pi(prec), L->W2);
  GEN e1 = gquotgs(gtimes(sqr(c), gplus(gpow_word(o.t3, 4), gpow_word(o.t4, 4))), 3);
  GEN r = gquotient(gtimes(gtimes(c, gtimes(o.t3, o.t4)), t.t2), t.t1);
  GEN P = ell_real_if_exact(gplus(e1, sqr(r)));
  if (!dP) return gc_result(av, P);
  GEN k = gtimes(gpow_word(c, 3), sqr(gtimes(o.t2, gtimes(o.t3, o.t4))));
  GEN D = negation(gquotient(gtimes(k, gtimes(t.t2, gtimes(t.t3, t.t4))), gpow_word(t.t1, 3)));
  GEN* vars[] = {&P, &D};
  gerepile_many(av, vars, 2);
  *dP = D;
  return P;
}

}  // namespace

// ---------------------------------------------------------------------------

GEN elleisnum(GEN om, long k, long flag, long prec) {
  ulong av = avma;
  if (k <= 0 || (k & 1)) vesk_error(e_MISC, "k not a positive even integer in elleisnum");
  lattice L;
  get_lattice(om, &L, prec, "elleisnum");
  prec = L.prec;
  GEN s = gquotient(ell_two_pi_i(prec), L.W2);
  GEN y = ell_real_if_exact(gtimes(eisenstein_series(k, L.taup, prec), gpow_word(s, k)));
  if (k == 2 && !gtestexact0(L.c))
    y = gminus(y, gquotient(gtimes(gmulsg(12, L.c), ell_two_pi_i(prec)), gtimes(L.w2, L.W2)));
  if (flag) {
    if (k == 4) y = gquotgs(y, 12);
    else if (k == 6) y = gquotgs(y, -216);
  }
  return gc_result(av, y);
}

GEN elleta(GEN om, long prec) {
  ulong av = avma;
  lattice L;
  get_lattice(om, &L, prec, "elleta");
  prec = L.prec;
  GEN pi = Pi(prec), E = eisenstein_series(2, L.taup, prec);
  if (!gtestexact0(L.c)) {
    GEN r = gquotient(L.w2, L.W2);
    E = gplus(gtimes(sqr(r), E), gquotient(mulbyI(gtimes(gmulsg(6, L.c), r)), pi));
  }
  GEN eta = gquotient(gtimes(sqr(pi), E), gmulsg(3, L.w2));
  GEN t = gquotient(ell_two_pi_i(prec), L.w2), other = gtimes(L.tau, eta);
  // Legendre's relation w1 eta2 - w2 eta1 = 2 pi i for Im(w1 / w2) > 0 gives
  // the other quasi-period in either order of the basis.
  GEN y = L.swap ? make_vec2(eta, gminus(other, t)) : make_vec2(gminus(other, t), eta);
  return gc_result(av, y);
}

// b_1 = c4 / 240, b_2 = c6 / 6048, b_m = 3 / ((m - 2)(2m + 3)) sum b_i b_(m-1-i).
GEN ell_wp_series(GEN c4, GEN c6, long v, long n) {
  ulong av = avma;
  GEN S = ser_alloc(2 * n + 2, v, -2);
  if (n <= 0) {
    set_lg(S, 2);
    return S;
  }
  for (long i = 2; i < 2 * n + 2; i++) S[i] = (long)gen_0;
  S[2] = (long)gen_1;
  long K = n - 2;  // the last power is z^(2K)
  if (K >= 1) {
    GEN b = alloc_typed((ulong)K + 1, t_VEC);
    for (long m = 1; m <= K; m++) {
      GEN c;
      if (m == 1) c = gquotgs(c4, 240);
      else if (m == 2) c = gquotgs(c6, 6048);
      else {
        c = gen_0;
        for (long i = 1; i <= m - 2; i++) c = gplus(c, gtimes(comp(b, i), comp(b, m - 1 - i)));
        c = gquotgs(gmulsg(3, c), (m - 2) * (2 * m + 3));
      }
      b[m] = (long)c;
      S[2 * m + 4] = (long)c;  // z^(2m) sits 2m + 2 coefficients after z^-2
    }
  }
  return gerepile_copy(av, S);
}

static GEN series_for(GEN om, long v, long n, long prec) {
  ulong av = avma;
  GEN c4, c6;
  if ((typ(om) == t_VEC || typ(om) == t_COL) && lg(om) == 3) {
    c4 = elleisnum(om, 4, 0, prec);
    c6 = negation(elleisnum(om, 6, 0, prec));
  } else {
    ell_check_small(om);
    c4 = ell_c4(om);
    c6 = ell_c6(om);
  }
  return gc_result(av, ell_wp_series(c4, c6, v, n));
}

GEN weipell(GEN e, long n) {
  ell_check_small(e);
  return ell_wp_series(ell_c4(e), ell_c6(e), 0, n);
}

GEN ellwp(GEN om, GEN z, long flag, long prec, long n) {
  if (!z) return series_for(om, 0, n, prec);
  if (typ(z) == t_POL) {
    if (degpol(z) != 1 || !gtestexact0(pol_coef(z, 0)) || !gtestone(pol_coef(z, 1)))
      vesk_error(e_MISC, "expecting a simple variable in ellwp");
    return series_for(om, varn(z), n, prec);
  }
  if (flag == 2) return ellztopoint(om, z, prec);
  if (flag < 0 || flag > 2) vesk_error(e_FLAG, "ellwp");
  ulong av = avma;
  lattice L;
  get_lattice(om, &L, prec, "ellwp");
  GEN zp = reduce_z(z, &L);
  if (!zp) {
    // At a lattice point the leading terms of the Laurent series stand in
    // for the pole.
    GEN z2 = inverse(sqr(z));
    if (!flag) return gc_result(av, z2);
    return gerepile_copy(av, make_vec2(z2, negation(inverse(gpow_word(z, 3)))));
  }
  if (!flag) return gc_result(av, weierstrass_p(&L, zp, nullptr));
  GEN D;
  GEN P = weierstrass_p(&L, zp, &D);
  return gerepile_copy(av, make_vec2(P, D));
}

GEN ellzeta(GEN om, GEN z, long prec) {
  ulong av = avma, lim;
  lattice L;
  get_lattice(om, &L, prec, "ellzeta");
  prec = L.prec;
  GEN zp = reduce_z(z, &L);
  if (!zp) vesk_error(e_MISC, "can't evaluate ellzeta at a pole");
  GEN eta1, eta2;
  GEN corr = gen_0;
  if (!gtestexact0(L.x) || !gtestexact0(L.y)) {
    reduced_quasi_periods(&L, &eta1, &eta2);
    corr = gplus(gtimes(L.x, eta1), gtimes(L.y, eta2));
  }
  GEN twopi = gmul2n(Pi(prec), 1);
  GEN q = q_of(L.taup, prec), u = gexp(gtimes(ell_two_pi_i(prec), zp), prec);
  GEN E2 = gtimes(eisenstein_series(2, L.taup, prec), sqr(gquotient(ell_two_pi_i(prec), L.W2)));
  GEN T = gplus(ghalf, gquotgs(gtimes(zp, gquotient(mulbymI(gtimes(sqr(L.W2), E2)), twopi)), -12));
  T = gplus(T, inverse(gminus(u, gen_1)));
  long stop = series_stop(zp, prec);
  GEN Q = gen_1;
  lim = gc_limit(avma);
  ulong av2 = avma;
  for (long n = 1; n < MAX_SERIES_TERMS; n++) {
    Q = gtimes(Q, q);
    T = gplus(T, gtimes(Q, gplus(gquotient(u, gminus(gtimes(Q, u), gen_1)),
                                 inverse(gminus(u, Q)))));
    if (gtestzero(Q) || gexpo(Q) <= stop) break;
    if (low_stack(lim)) {
      if (debugmem_level > 1) vesk_warn(e_WARNMEM, "ellzeta");
      gerepile_all(av2, 2, &T, &Q);
    }
  }
  GEN y = gplus(mulbyI(gtimes(gquotient(twopi, L.W2), T)), corr);
  return gc_result(av, y);
}

GEN ellsigma(GEN om, GEN z, long flag, long prec) {
  ulong av = avma;
  lattice L;
  get_lattice(om, &L, prec, "ellsigma");
  prec = L.prec;
  GEN zp = reduce_z(z, &L);
  if (!zp) {
    if (flag & 1) vesk_error(e_MISC, "can't evaluate log(ellsigma) at lattice point");
    avma = av;
    return gen_0;
  }
  GEN eta1, eta2;
  reduced_quasi_periods(&L, &eta1, &eta2);
  GEN pi = Pi(prec), zW = gtimes(zp, L.W2);
  GEN lat = gplus(gtimes(L.x, L.W1), gtimes(L.y, L.W2));
  GEN t = gtimes(gplus(gtimes(L.x, eta1), gtimes(L.y, eta2)), gplus(zW, gmul2n(lat, -1)));
  if (Z_mod_word(L.x, 2) || Z_mod_word(L.y, 2)) t = gplus(t, mulbyI(pi));
  t = gplus(t, gmul2n(gtimes(gtimes(zp, zW), eta2), -1));
  GEN v = gexp(mulbyI(gtimes(pi, zp)), prec), vi = inverse(v);
  double B = std::ceil(9.064720283652099 * std::fabs(any_to_double(imag(zp))));
  const long stop = -32 * (prec - 2) - 5;
  GEN value;
  if (flag < 2) {
    GEN q8 = gexp(gquotgs(gtimes(ell_two_pi_i(prec), L.taup), 8), prec);
    GEN q = gpow_word(q8, 8);
    GEN v2 = sqr(v), vi2 = sqr(vi);
    ulong av2 = avma, lim = gc_limit(av2);
    GEN S = gminus(v, vi), vp = v, vm = vi, qp = gen_1, qn = gen_1;  // q^(n(n+1)/2), q^n
    for (long n = 1; n < MAX_SERIES_TERMS; n++) {
      qn = gtimes(qn, q);
      qp = gtimes(qp, qn);
      vp = gtimes(vp, v2);
      vm = gtimes(vm, vi2);
      GEN term = gtimes(qp, gminus(vp, vm));
      S = (n & 1) ? gminus(S, term) : gplus(S, term);
      if (gtestzero(qp) || gexpo(qp) + (double)n * B <= stop) break;
      if (low_stack(lim)) {
        if (debugmem_level > 1) vesk_warn(e_WARNMEM, "ellsigma");
        gerepile_all(av2, 5, &S, &vp, &vm, &qp, &qn);
      }
    }
    GEN eta3 = gpow_word(trueeta(L.taup, prec), 3);
    value = gquotient(gtimes(gtimes(S, q8), mulbymI(L.W2)), gtimes(gmul2n(pi, 1), eta3));
  } else {
    GEN q = q_of(L.taup, prec), v2 = sqr(v), vi2 = sqr(vi), Q = gen_1, Pr = gen_1;
    long sstop = series_stop(zp, prec);
    ulong av2 = avma, lim = gc_limit(av2);
    for (long n = 1; n < MAX_SERIES_TERMS; n++) {
      Q = gtimes(Q, q);
      Pr = gtimes(Pr, gquotient(gtimes(gminus(gtimes(Q, v2), gen_1), gminus(gtimes(Q, vi2), gen_1)),
                                sqr(gminus(Q, gen_1))));
      if (gtestzero(Q) || gexpo(Q) <= sstop) break;
      if (low_stack(lim)) {
        if (debugmem_level > 1) vesk_warn(e_WARNMEM, "ellsigma");
        gerepile_all(av2, 2, &Q, &Pr);
      }
    }
    value = gtimes(gquotient(gtimes(mulbymI(L.W2), gminus(v, vi)), gmul2n(pi, 1)), Pr);
  }
  GEN y = (flag & 1) ? gplus(t, glog(value, prec)) : gtimes(value, gexp(t, prec));
  return gc_result(av, y);
}

// ---------------------------------------------------------------------------
// The torus and the curve.

GEN ellztopoint(GEN e, GEN z, long prec) {
  ell_check_full(e);
  ulong av = avma;
  lattice L;
  get_lattice(make_vec2(ell_w1(e), ell_w2(e)), &L, prec, "pointell");
  GEN zp = reduce_z(z, &L);
  if (!zp) {
    avma = av;
    return make_vec1(gen_0);
  }
  GEN D;
  GEN P = weierstrass_p(&L, zp, &D);
  GEN x = gminus(P, gquotgs(ell_b2(e), 12));
  GEN y = gminus(D, gmul2n(gplus(gtimes(ell_a1(e), x), ell_a3(e)), -1));
  return gerepile_copy(av, make_vec2(x, y));
}

// An exponent below the precision's last bits relative to ref.
static bool negligible(GEN d, GEN ref, long prec) {
  return gtestexact0(d) || gtestzero(d) || gexpo(d) < gexpo(ref) - 32 * (prec - 2) + 5;
}

static GEN point_distance(GEN P, GEN Q) {
  if (ell_is_infinity(P) || ell_is_infinity(Q)) return nullptr;
  return gplus(cx_normsq(gminus(comp(P, 1), comp(Q, 1))), cx_normsq(gminus(comp(P, 2), comp(Q, 2))));
}

// Euclidean quotient of two reals: floor for y > 0, ceiling for y < 0.
static GEN real_euclid_quotient(GEN x, GEN y) {
  GEN q = gquotient(x, y);
  return gsigne(y) > 0 ? gfloor(q) : gceil(q);
}

static GEN pointtoz_padic(GEN e, GEN a, GEN b, GEN t) {
  GEN tt = t;
  GEN A = ell_padic_agm(a, b, comp(comp(ell_roots(e), 1), 2), &tt);
  GEN af = inverse(gmul2n(A, 2));
  if (!gtestexact0(ell_tate_u(e))) {
    GEN s = gsqrt(gplussg(1, gquotient(tt, af)), 0);
    return gquotient(gminus(s, gen_1), gplussg(1, s));
  }
  return gplussg(2, inverse(gtimes(A, tt)));
}

GEN ellpointtoz(GEN e, GEN P, long prec) {
  if (typ(e) != t_VEC || lg(e) < ELL_FULL_LEN) vesk_error(43);
  ell_check_point(P);
  if (typ(ell_disc(e)) == t_INTMOD) vesk_error(e_TYPE, "zell");
  // The p-adic record has the one root [e1] as a row vector.
  bool padic = ell_is_padic_record(e);
  if (!padic) ell_check_full(e);
  if (ell_is_infinity(P)) return padic ? gen_1 : gen_0;
  ulong av = avma;
  GEN a, b;
  ell_agm_start(e, &a, &b);
  GEN x = comp(P, 1), e1 = comp(ell_roots(e), 1);
  GEN s = gmul2n(gplus(x, gmul2n(gplus(gmul2n(e1, 2), ell_b2(e)), -3)), -1);
  GEN r = gsqrt(gminus(sqr(s), gtimes(a, gminus(a, b))), prec);
  GEN sr = gplus(s, r);
  GEN t = gtimes(sr, sqr(gmul2n(gplussg(1, gsqrt(gquotient(gplus(sr, gminus(a, b)), sr), prec)), -1)));
  if (padic) return gc_result(av, pointtoz_padic(e, a, b, t));
  GEN rb = real(b);
  long sg = gsigne(rb) < 0 ? -1 : 1;
  GEN a1 = a;
  long small_steps = 0;
  for (long round = 0;; round++) {
    if (round > ELL_AGM_MAX_ROUNDS) vesk_error(e_PREC, "zell");
    GEN b1 = gsqrt(gtimes(a, b), prec);
    if (gsigne(real(b1)) * sg < 0) b1 = negation(b1);
    a1 = gmul2n(gplus(gplus(a, b), gmul2n(b1, 1)), -2);
    GEN d = gminus(a1, b1);
    if (negligible(d, a1, prec)) break;
    GEN t1 = gtimes(t, sqr(gmul2n(gplussg(1, gsqrt(gquotient(gplus(t, d), t), prec)), -1)));
    bool same = negligible(gminus(t1, t), t1, prec);
    t = t1;
    a = a1;
    b = b1;
    if (same) {
      if (++small_steps == 2) break;
    } else
      small_steps = 0;
  }
  GEN rr = gquotient(t, a1), w = gplussg(1, rr), u;
  if (gtestzero(w) || gexpo(w) < -32 * (prec - 2) + 5)
    u = gen_m1;
  else
    u = gquotient(rr, sqr(gplussg(1, gsqrt(w, prec))));
  GEN z = gtimes(gsqrt(inverse(gmul2n(a1, 2)), prec), glog(u, prec));
  if (!gtestzero(z)) {
    GEN P1 = ellztopoint(e, z, 3), P2 = ellztopoint(e, negation(z), 3);
    GEN d1 = point_distance(P1, P), d2 = point_distance(P2, P);
    bool bad = d1 && d2 && gcompare(d2, d1) < 0;
    if (debug_level >= 1) err_printf("ellpointtoz: %s square root\n", bad ? "bad" : "good");
    if (debug_level >= 5) {
      err_printf("  z  = %Z\n", z);
      err_printf("  z1 = %Z\n", P1);
      err_printf("  z2 = %Z\n", P2);
    }
    if (bad) z = negation(z);
  }
  GEN w1 = ell_w1(e), w2 = ell_w2(e);
  GEN iw2 = imag(w2);
  if (!gtestzero(iw2)) z = gminus(z, gtimes(real_euclid_quotient(imag(z), iw2), w2));
  GEN rw1 = real(w1);
  if (!gtestzero(rw1)) z = gminus(z, gtimes(real_euclid_quotient(real(z), rw1), w1));
  return gc_result(av, z);
}

}  // namespace vesk
