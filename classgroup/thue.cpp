// Thue equations P(x, y) = a: the record of P (class group and units of
// the field of P, its roots, the embeddings of the units and the bounds
// that do not depend on a), and the solver.  Large solutions come from the
// unit equation x - alpha y = mu prod u_k^b_k: a linear form in logarithms
// bounds the exponents, continued fractions or lattice reduction shrink
// the bound, and the few exponent vectors left are checked exactly.
// Small solutions are found by the convergents of the real roots and a
// direct search over y.
#include "arith/arith.h"
#include "classgroup/classgroup.h"
#include "kernel/kernel.h"
#include "kernel/real.h"
#include "linalg/linalg.h"
#include "numberfield/numberfield.h"
#include "polfactor/polfactor.h"
#include "polynomials/polynomials.h"
#include "runtime/runtime.h"
#include "transcendental/transcendental.h"

#include <cmath>

namespace vesk {

namespace {

// Precision raises of one computation before giving up.
constexpr long MAX_RAISES = 8;

GEN R4(double d) { return gtofp(dbltor(d), 4); }

// x (1 + 10^-10) upward, x (1 - 10^-10) downward: bounds computed in
// floating point are pushed past their rounding errors.
GEN bound_nudge(GEN x, long dir) {
  x = gtofp(x, 4);
  return gplus(x, gtimes(x, dbltor(dir > 0 ? 1e-10 : -1e-10)));
}

long gcmp(GEN x, GEN y) { return gcompare(x, y); }
GEN gmax2(GEN x, GEN y) { return gcmp(x, y) >= 0 ? x : y; }
GEN gabs4(GEN x) { return gabs(gtofp(x, 4), 4); }

// x^(1/n) for a real x >= 0.
GEN root_n(GEN x, long n, long prec) {
  if (gsigne(x) <= 0) return gtofp(gen_0, prec);
  return gsqrtn(gtofp(x, prec), int_from_word(n), nullptr, prec);
}

// The largest absolute value of the entries of a vector or matrix.
GEN max_abs(GEN x, long prec) {
  GEN m = gtofp(gen_0, prec);
  if (typ(x) == t_MAT) {
    for (long j = 1; j < lg(x); j++) m = gmax2(m, max_abs(comp(x, j), prec));
    return m;
  }
  for (long i = 1; i < lg(x); i++) m = gmax2(m, gabs(comp(x, i), prec));
  return m;
}

// The distance of a real to the nearest integer.
GEN dist_int(GEN x) { return gabs(gminus(x, ground(x)), 0); }

GEN pol_of(GEN x) { return typ(x) == t_POLMOD ? comp(x, 2) : x; }

// The roots in the record's order: the s real ones (as reals), then one of
// each conjugate pair at positions s + 1 .. s + t, their conjugates at
// s + t + 1 .. n.
GEN thue_roots(GEN P, long s, long prec) {
  GEN r = roots(P, prec);
  long n = lg(r) - 1, t = (n - s) / 2;
  GEN ro = alloc_typed((ulong)n + 1, t_COL);
  for (long i = 1; i <= s; i++) ro[i] = (long)realpart_shallow(comp(r, i));
  for (long j = 0; j < t; j++) {
    ro[s + 1 + j] = (long)comp(r, s + 1 + 2 * j);
    ro[s + t + 1 + j] = (long)comp(r, s + 2 + 2 * j);
  }
  return ro;
}

// The columns of the values of the entries of v at the roots ro, and
// their logarithmic heights; null when a value vanishes or came out with
// less than prec words.
GEN get_emb(GEN v, GEN ro, long prec, GEN* heights) {
  long l = lg(v), n = lg(ro) - 1;
  GEN M = alloc_typed((ulong)l, t_MAT), H = alloc_typed((ulong)l, t_COL);
  for (long j = 1; j < l; j++) {
    GEN vj = pol_of(comp(v, j));
    if (typ(vj) != t_INT && typ(vj) != t_POL) vesk_error(e_TYPE, "get_emb");
    GEN c = alloc_typed((ulong)n + 1, t_COL), h = gtofp(gen_0, prec);
    for (long i = 1; i <= n; i++) {
      GEN e = typ(vj) == t_INT ? gtofp(vj, prec) : poleval(vj, comp(ro, i));
      if (gtestzero(e)) return nullptr;
      if (ginexact(e) && precision_of(e) < prec) return nullptr;
      c[i] = (long)e;
      GEN ae = gabs(e, prec);
      if (gcmp(ae, gen_1) > 0) h = gplus(h, glog(ae, prec));
    }
    M[j] = (long)c;
    H[j] = (long)gquotgs(h, n);
  }
  *heights = H;
  return M;
}

// ln|entries| of the r x r upper-left block of the embedding matrix.
GEN log_abs_block(GEN MatFU, long r, long prec) {
  GEN B = alloc_typed((ulong)r + 1, t_MAT);
  for (long j = 1; j <= r; j++) {
    GEN c = alloc_typed((ulong)r + 1, t_COL);
    for (long i = 1; i <= r; i++) c[i] = (long)glog(gabs(comp(comp(MatFU, j), i), prec), prec);
    B[j] = (long)c;
  }
  return B;
}

GEN min_abs_at(GEN f, GEN ro, long from, long to) {
  GEN m = nullptr;
  for (long i = from; i <= to; i++) {
    GEN v = gabs4(poleval(f, comp(ro, i)));
    if (!m || gcmp(v, m) < 0) m = v;
  }
  return m;
}

// A bound for the index of the units found when they are not proved: a
// margin over the regulator.
GEN uncertified_index(GEN bnf) {
  GEN I = gfloor(gtimes(gtofp(bnf_get_reg(bnf), 4), int_from_word(5)));
  return gcmp(I, gen_1) < 0 ? gen_1 : I;
}

// The fundamental units of the record as polynomials.
GEN record_units(GEN bnf) {
  GEN fu = bnfunit(bnf);
  long l = lg(fu);
  GEN v = alloc_typed((ulong)l, t_VEC);
  for (long i = 1; i < l; i++) v[i] = (long)pol_of(comp(fu, i));
  return v;
}

bool debug2() { return debug_level > 1; }

}  // namespace

// ---------------------------------------------------------------------------
// The record.

long tnf_check(GEN x) {
  if (typ(x) != t_VEC || (lg(x) != 3 && lg(x) != TNF_LENGTH) || typ(comp(x, 1)) != t_POL) return 0;
  // [P, c0]: c0 bounds |y|^n / |a| only when P has no real root.
  if (lg(x) == 3)
    return typ(comp(x, 2)) == t_REAL && gsigne(comp(x, 2)) > 0 && degpol(comp(x, 1)) > 2 &&
           sturmpart(comp(x, 1), nullptr, nullptr) == 0;
  GEN P = tnf_get_pol(x);
  long n = degpol(P);
  if (n <= 2) vesk_error(e_MISC, "invalid polynomial in thue (need n>2)");
  checkbnf(tnf_get_bnf(x));
  GEN ro = tnf_get_roots(x), alh = tnf_get_alh(x), fu = tnf_get_matfu(x), A = tnf_get_A(x);
  if (typ(ro) != t_COL || lg(ro) != n + 1) return 0;
  long s = sturmpart(P, nullptr, nullptr), r = s + (n - s) / 2 - 1;
  if (typ(alh) != t_COL || lg(alh) != r + 1) return 0;
  if (typ(fu) != t_MAT || lg(fu) != r + 1) return 0;
  for (long j = 1; j <= r; j++)
    if (typ(comp(fu, j)) != t_COL || lg(comp(fu, j)) != n + 1) return 0;
  if (typ(A) != t_MAT || lg(A) != r + 1) return 0;
  for (long j = 1; j <= r; j++)
    if (typ(comp(A, j)) != t_COL || lg(comp(A, j)) != r + 1) return 0;
  GEN c = tnf_get_csts(x);
  if (typ(c) != t_VEC || lg(c) != TNFC_LENGTH) return 0;
  for (long k = 1; k < TNFC_LENGTH; k++)
    if (typ(comp(c, k)) != t_REAL && typ(comp(c, k)) != t_INT) return 0;
  if (typ(comp(c, TNFC_PREC)) != t_INT || typ(comp(c, TNFC_IND)) != t_INT) return 0;
  return 1;
}

namespace {

// The seven-component record at prec words, or null when prec is too low
// for the inverse of the unit logarithms.
GEN inithue(GEN P, GEN bnf, GEN Ind, long prec) {
  long n = degpol(P);
  GEN nf = bnf_get_nf(bnf);
  long s, t;
  nf_get_sign(nf, &s, &t);
  long r = s + t - 1;
  GEN fu = record_units(bnf), ro = nullptr, MatFU = nullptr, ALH = nullptr;
  long p2 = prec;
  for (long tries = 0;; tries++) {
    ro = thue_roots(P, s, p2);
    MatFU = get_emb(fu, ro, prec, &ALH);
    if (MatFU) break;
    if (tries >= MAX_RAISES) vesk_error(e_PREC, "inithue");
    p2 = 2 * p2 - 2;
    if (debug2()) vesk_warn(e_WARNPREC, "inithue", p2);
  }
  GEN dP = derivpoly(P), two_n1 = Z_pow2(n - 1);
  GEN c1 = bound_nudge(gquotient(two_n1, min_abs_at(dP, ro, 1, s)), 1);
  GEN c2 = nullptr;
  for (long i = 1; i <= n; i++)
    for (long j = i + 1; j <= n; j++) {
      GEN d = gabs4(gminus(comp(ro, i), comp(ro, j)));
      if (!c2 || gcmp(d, c2) < 0) c2 = d;
    }
  c2 = bound_nudge(c2, -1);
  GEN x0 = gtofp(gen_1, 4);
  if (t) {
    // x/y nearest to the complex root r gives |a| >= |y|^n |Im r| |P'(r)|
    // / 2^(n-1): the bound needs the smallest |Im r|, not the largest.
    GEN m = min_abs_at(dP, ro, s + 1, s + t), M = nullptr;
    for (long i = s + 1; i <= n; i++) {
      GEN im = gabs4(imagpart_shallow(comp(ro, i)));
      if (!M || gcmp(im, M) < 0) M = im;
    }
    x0 = root_n(gquotient(two_n1, gtimes(m, M)), n, 4);
  }
  if (debug2()) err_printf("c1 = %Z\nc2 = %Z\nIndice <= %Z\n", c1, c2, Ind);

  long e = 32 * (prec - 2);
  GEN M1 = log_abs_block(MatFU, r, prec);
  GEN A = matsolve(M1, nullptr);
  GEN eps2 = gplus(max_abs(gminus(gtimes(A, M1), matid(r)), prec), real_pow2(-e, prec));
  GEN nia = max_abs(A, prec);
  GEN err = gplus(gmul2n(gmulsg(r, nia), -e), eps2);
  // The error of the inverse must be small against the entries it feeds:
  // otherwise the precision is too low.
  if (gexpo(err) > -2 * r) return nullptr;
  GEN eps3 = bound_nudge(gtimes(gmulsg(2 * r * r, nia), err), 1);
  if (debug2()) err_printf("epsilon_3 -> %Z\n", eps3);
  GEN eps5 = gmulsg(r, eps3);

  GEN hal = gtofp(gen_0, prec);
  for (long i = 1; i <= n; i++) {
    GEN a = gabs(comp(ro, i), prec);
    if (gcmp(a, gen_1) > 0) hal = gplus(hal, glog(a, prec));
  }
  hal = gquotgs(hal, n);
  GEN csts = alloc_typed(TNFC_LENGTH, t_VEC);
  csts[TNFC_C1] = (long)c1;
  csts[TNFC_C2] = (long)c2;
  csts[TNFC_HAL] = (long)hal;
  csts[TNFC_X0] = (long)x0;
  csts[TNFC_EPS5] = (long)eps5;
  csts[TNFC_PREC] = (long)int_from_word(prec);
  csts[TNFC_IND] = (long)Ind;
  return tnf_make(P, bnf, ro, gmul2n(ALH, 1), MatFU, A, csts);
}

}  // namespace

GEN thueinit(GEN P, long flag, long prec) {
  ulong av = avma;
  GEN bnf = nullptr;
  if (tnf_check(P)) {
    bnf = lg(P) == TNF_LENGTH ? checkbnf(tnf_get_bnf(P)) : nullptr;
    P = comp(P, 1);
  }
  if (typ(P) != t_POL) vesk_error(e_NOTPOL, "thueinit");
  check_pol_int(P, "thueinit");
  long n = degpol(P);
  if (n <= 2) vesk_error(e_MISC, "invalid polynomial in thue (need deg>2)");
  if (!gtestone(gisirreducible(P))) vesk_error(39, "thueinit");
  long s = sturmpart(P, nullptr, nullptr);
  if (s == 0) {
    GEN ro = roots(P, 4), pr = gtofp(gen_1, 4);
    for (long k = 1; k < lg(ro); k++) pr = gtimes(pr, imagpart_shallow(comp(ro, k)));
    GEN z = make_vec2(gdup(P), inverse(gabs(pr, 4)));
    return gc_result(av, z);
  }
  if (!bnf) {
    if (!gtestone(pol_lead(P))) vesk_error(e_MISC, "non-monic polynomial in thue");
    bnf = bnfinit0(P, 1, nullptr, 4);
  }
  // A certified record proves the units: their index is 1.  Otherwise the
  // result is conditional on the generalised Riemann hypothesis (a given
  // record too: nothing says it was proved), and the index of the units
  // found gets the margin of the uncertified case.
  GEN Ind = flag && bnfcertify(bnf) ? gen_1 : uncertified_index(bnf);
  long dr = (s + n - 2) / 2;
  double d = (double)n * (n - 1) * (n - 2), fact = 1;
  for (long k = 2; k <= dr + 3; k++) fact *= (double)k;
  long PREC = 3 + (long)((5.83 + 5.0 * (dr + 4) + std::log(fact) + (dr + 3) * std::log((double)dr + 2) +
                          (dr + 3) * std::log(d) + std::log(std::log(2 * d * (dr + 2))) + dr + 1) /
                         10.);
  if (!flag) PREC = (long)(2.2 * PREC);
  if (PREC < prec) PREC = prec;
  if (debug_level >= 2) err_printf("prec = %d\n", PREC);
  for (long tries = 0;; tries++) {
    ulong av2 = avma;
    GEN z = inithue(P, bnf, Ind, PREC);
    if (z) return gc_result(av, z);
    avma = av2;
    if (tries >= MAX_RAISES) vesk_error(e_PREC, "thue");
    PREC = 2 * PREC - 2;
    if (debug2()) vesk_warn(e_WARNPREC, "thueinit", PREC);
  }
}

// ---------------------------------------------------------------------------
// The solver.

namespace {

// The solutions found, without repetition.
struct sol_list {
  GEN v;       // t_VEC of [x, y], grown by copying
  void add(GEN x, GEN y) {
    for (long i = 1; i < lg(v); i++)
      if (gtestequal(comp(comp(v, i), 1), x) && gtestequal(comp(comp(v, i), 2), y)) return;
    long l = lg(v);
    GEN w = alloc_typed((ulong)l + 1, t_VEC);
    for (long i = 1; i < l; i++) w[i] = v[i];
    w[l] = (long)make_vec2(x, y);
    v = w;
  }
};

// P(x, y) = sum P_i x^i y^(n - i), by Horner's rule in x.
GEN form_eval(GEN P, GEN x, GEN y) {
  long n = degpol(P);
  GEN r = comp(P, n + 2), yk = gen_1;
  for (long i = n - 1; i >= 0; i--) {
    yk = gtimes(yk, y);
    r = gplus(gtimes(r, x), gtimes(comp(P, i + 2), yk));
  }
  return r;
}

void add_if_solution(sol_list& S, GEN P, GEN a, GEN x, GEN y) {
  if (gtestequal(form_eval(P, x, y), a)) S.add(x, y);
}

struct thue_ctx {
  GEN P, a, ro, MatFU, A, ALH, NE, bnf;
  GEN c10, c11, c13, c15, hal, Hmu, Ind;
  long n, s, t, r, iroot, prec;
  double bak;
  GEN delta, lambda, errdelta;
  sol_list S;
};

// The bound on the exponents given by the linear form in logarithms.
GEN baker_bound(thue_ctx& B) {
  long i1, i2, r = B.r;
  if (B.iroot == 1) i1 = 2, i2 = 3;
  else if (B.iroot == 2) i1 = 1, i2 = 3;
  else i1 = 1, i2 = 2;
  long prec = B.prec;
  GEN bak = dbltor(B.bak), one = gtofp(gen_1, 4);
  GEN c9 = gtofp(gen_1, 4);
  for (long k = 1; k <= r; k++) {
    GEN fk = comp(B.MatFU, k);
    GEN l = gabs4(glog(gquotient(comp(fk, i1), comp(fk, i2)), prec));
    c9 = gtimes(c9, gmax2(gtofp(comp(B.ALH, k), 4), gquotient(gmax2(one, l), bak)));
  }
  GEN hb0 = gplus(gmulsg(4, B.hal), gmulsg(2, gplus(B.Hmu, glog(gtofp(gen_2, 4), 4))));
  GEN ri = comp(B.ro, B.iroot);
  GEN q = gquotient(gtimes(gminus(ri, comp(B.ro, i2)), comp(B.NE, i1)),
                    gtimes(gminus(ri, comp(B.ro, i1)), comp(B.NE, i2)));
  hb0 = gmax2(gtofp(hb0, 4), gquotient(gmax2(one, gabs4(glog(q, prec))), bak));
  c9 = gtimes(c9, hb0);
  double fact = 1;
  for (long k = 2; k <= r + 3; k++) fact *= (double)k;
  GEN f = gtimes(dbltor(18 * M_PI * fact), real_pow2(5 * r + 20, 4));
  f = gtimes(f, gpow_word(dbltor(B.bak * (r + 2)), r + 3));
  f = gtimes(f, dbltor(std::log(B.bak * (2 * r + 4))));
  c9 = bound_nudge(gtimes(c9, f), 1);
  GEN Ind = gtofp(B.Ind, 4);
  GEN B0 = gquotient(gmulsg(2, gtimes(Ind, gplus(gtimes(c9, glog(gquotient(gtimes(Ind, c9), B.c10), 4)),
                                                 glog(gtimes(Ind, B.c11), 4)))),
                     B.c10);
  B0 = gmax2(B0, R4(2.71828183));
  GEN alt = gtimes(gquotient(Ind, B.c10), glog(gquotient(gtimes(Ind, B.c11), Pi_mul2n(1, 4)), 4));
  B0 = gmax2(B0, alt);
  if (debug2()) {
    err_printf("  B0  = %Z\n", B0);
    err_printf("  Baker = %Z\n", c9);
  }
  return B0;
}

void reduction_setup(thue_ctx& B, long i1, long i2, GEN Delta, GEN Lambda, GEN eps5) {
  long prec = B.prec;
  if (B.r == 1) {
    GEN f = comp(B.MatFU, 1), twopi = Pi_mul2n(1, prec);
    B.delta = gquotient(garg(gquotient(comp(f, 2), comp(f, 3)), prec), twopi);
    GEN r1 = comp(B.ro, 1), r2 = comp(B.ro, 2), r3 = comp(B.ro, 3);
    GEN q = gtimes(gquotient(gminus(r1, r2), gminus(r1, r3)), gquotient(comp(B.NE, 3), comp(B.NE, 2)));
    B.lambda = gquotient(garg(q, prec), twopi);
    B.errdelta = inverse(gtimes(gabs(comp(f, 2), prec), real_pow2(32 * prec - 65, 4)));
  } else {
    GEN d1 = comp(Delta, i1), d2 = comp(Delta, i2);
    B.delta = gquotient(d2, d1);
    B.lambda = gquotient(gminus(gtimes(d2, comp(Lambda, i1)), gtimes(d1, comp(Lambda, i2))), d1);
    B.errdelta = gquotient(gtimes(gplus(gen_1, B.delta), eps5), gminus(gabs(d1, prec), eps5));
  }
  if (debug2()) err_printf("  errdelta = %Z\n", B.errdelta);
}

// [Q1, Q2, Q3] with Q1 + Q2 b + Q3 c small, and that value; null when the
// relation found does not involve c.
GEN rational_relation_guess(GEN b, GEN c, GEN* ep) {
  GEN K = Z_pow2(33);
  GEN M = matid(3);
  compref(comp(M, 1), 3) = K;
  compref(comp(M, 2), 3) = ground(gtimes(K, b));
  compref(comp(M, 3), 3) = ground(gtimes(K, c));
  // An exact relation (c = 0, or c a rational combination of 1 and b to
  // 33 bits) makes a column dependent: it lies in the kernel, not among the
  // reduced image vectors, and is the shortest relation of all.
  GEN KI = lllkerim(M), Ker = comp(KI, 1), I = comp(KI, 2);
  GEN Q;
  if (lg(Ker) > 1) Q = comp(Ker, 1);
  else if (lg(I) > 1) Q = comp(I, 1);
  else return nullptr;
  if (gtestzero(comp(Q, 3))) return nullptr;
  *ep = gabs(gplus(comp(Q, 1), gplus(gtimes(comp(Q, 2), b), gtimes(comp(Q, 3), c))), 0);
  return Q;
}

// The floor of a bound, which may have more integer bits than its
// precision holds (the bits below the precision are zero).
GEN floor_big(GEN x) {
  if (typ(x) == t_REAL && expo(x) >= 0) {
    long need = expo(x) / 32 + 4;
    if (need > precision_of(x)) x = gtofp(x, need);
  }
  return gfloor(x);
}

GEN bestappr_den(GEN x, GEN bound) {
  GEN q = bestappr(x, floor_big(bound));
  return typ(q) == t_FRAC ? comp(q, 2) : gen_1;
}

// The reduced bound on the exponents by continued fractions, null when the
// precision is too low.
GEN reduce_by_cf(thue_ctx& B, long i1, GEN Delta, GEN Lambda, GEN eps5) {
  GEN B0 = baker_bound(B);
  long i2 = i1 == 1 ? 2 : 1;
  for (long guard = 0; guard < 1000; guard++) {
    reduction_setup(B, i1, i2, Delta, Lambda, eps5);
    if (debug2()) err_printf("  Entering CF...\n");
    bool next_i2 = false;
    for (long loops = 0; loops < 1000; loops++) {
      GEN oldB0 = B0;
      bool ok = false;
      GEN kappa = int_from_word(10);
      for (long k = 0; k < 10; k++, kappa = gmulsg(10, kappa)) {
        GEN D = gtimes(kappa, B0);
        if (gcmp(gtimes(R4(0.1), sqr(D)), inverse(B.errdelta)) > 0) return nullptr;
        GEN q = bestappr_den(B.delta, D);
        GEN l0 = gminus(dist_int(gtimes(q, B.lambda)),
                        gplus(gtimes(dist_int(gtimes(q, B.delta)), B0), gquotient(R4(0.1), kappa)));
        if (gsigne(l0) > 0) {
          if (B.r > 1)
            B0 = gquotient(glog(gquotient(gtimes(q, B.c15), l0), 4), B.c13);
          else
            B0 = gquotient(glog(gquotient(gtimes(q, B.c11), gtimes(Pi_mul2n(1, 4), l0)), 4), B.c10);
          if (debug2()) err_printf("    B0 -> %Z\n", B0);
          ok = true;
          break;
        }
        if (debug2()) err_printf("CF failed. Increasing kappa\n");
      }
      if (!ok) {
        GEN ep, Q = rational_relation_guess(B.delta, B.lambda, &ep);
        if (!Q) { next_i2 = true; break; }
        GEN q = bestappr_den(B.delta, gplus(B0, gabs(comp(Q, 2), 0)));
        GEN l0 = gminus(dist_int(gtimes(q, B.delta)), ep);
        if (gsigne(l0) <= 0) { next_i2 = true; break; }
        B0 = gquotient(glog(gquotient(gtimes(gabs(comp(Q, 3), 0), B.c15), l0), 4), B.c13);
        if (debug2()) err_printf("Semirat. reduction: B0 -> %Z\n", B0);
      }
      if (gcmp(gplus(B0, R4(0.1)), oldB0) >= 0) return gcmp(oldB0, B0) < 0 ? oldB0 : B0;
    }
    if (!next_i2) vesk_error(e_MISC, "too many reduction steps in thue");
    i2++;
    if (i2 == i1) i2++;
    if (i2 > B.r) vesk_error(e_BUG, "thue (totally rational case)");
  }
  vesk_error(e_MISC, "too many reduction steps in thue");
}

// A bound on |y| from lattice reduction (used when the units are not
// proved), null when the precision is too low.
GEN reduce_by_lll(thue_ctx& B, long i1, GEN Delta, GEN Lambda, GEN eps5) {
  GEN B0 = baker_bound(B), Bx = nullptr;
  long i2 = i1 == 1 ? 2 : 1;
  GEN Ind = gtofp(B.Ind, 4);
  for (long guard = 0; guard < 1000; guard++) {
    reduction_setup(B, i1, i2, Delta, Lambda, eps5);
    if (debug2()) err_printf("  Entering LLL...\n");
    bool next_i2 = false;
    for (long loops = 0; loops < 1000; loops++) {
      GEN oldBx = Bx;
      bool ok = false;
      GEN kappa = int_from_word(10);
      for (long k = 0; k < 10; k++, kappa = gmulsg(10, kappa)) {
        GEN B0p = gtofp(B0, B.prec);
        GEN K = ground(gtimes(gtimes(B.Ind, kappa), gpow(B0p, gtofp(dbltor(2.2), B.prec), B.prec)));
        if (debug2()) err_printf("C (bitsize) : %d\n", Z_expo(K) + 1);
        // The lattice reduction needs the real numbers to the precision of K.
        if (gexpo(K) + 16 > 32 * (precision_of(B.delta) - 2)) return nullptr;
        GEN L = matid(3), triv;
        if (gcmp(B0, Ind) > 0) {
          compref(comp(L, 1), 1) = ground(gquotient(B0p, B.Ind));
          triv = gmul2n(sqr(B0), 1);
        } else
          triv = gplus(sqr(Ind), sqr(B0));
        compref(comp(L, 1), 3) = ground(negation(gtimes(K, B.lambda)));
        compref(comp(L, 2), 3) = ground(negation(gtimes(K, B.delta)));
        compref(comp(L, 3), 3) = K;
        GEN T = lllint(L);
        if (lg(T) < 2) continue;
        GEN v = gtimes(L, comp(T, 1));
        GEN l0 = gminus(gquotient(gtofp(gnorml2(v), 4), R4(1.8262)), triv);
        GEN l1 = gquotient(gplus(gmul2n(B0, 1), Ind), gen_2);
        if (gsigne(l0) > 0) {
          l0 = gquotient(gminus(gsqrt(l0, 4), l1), K);
          if (gsigne(l0) > 0) {
            B0 = gtimes(gquotient(Ind, B.c13), glog(gquotient(gtimes(Ind, B.c15), l0), 4));
            Bx = root_n(gquotient(gtimes(gmulsg(2, Ind), B.c15), l0), B.n, 4);
            if (debug2()) {
              err_printf("LLL_First_Pass successful !!\n");
              err_printf("B0 -> %Z\n", B0);
              err_printf("x <= %Z\n", Bx);
            }
            ok = true;
            break;
          }
        }
        if (debug2()) err_printf("LLL failed. Increasing kappa\n");
      }
      if (!ok) {
        GEN ep, Q = rational_relation_guess(B.delta, B.lambda, &ep);
        if (!Q) { next_i2 = true; break; }
        GEN Q3 = gabs(comp(Q, 3), 0);
        GEN q = bestappr_den(B.delta, gplus(gtimes(Ind, Q3), gtimes(gabs(comp(Q, 2), 0), B0)));
        GEN l0 = gquotient(gminus(dist_int(gtimes(q, B.delta)), ep), Q3);
        if (gsigne(l0) <= 0) { next_i2 = true; break; }
        B0 = gquotient(gtimes(Ind, glog(gquotient(gtimes(Ind, B.c15), l0), 4)), B.c13);
        Bx = root_n(gquotient(gtimes(gmulsg(2, Ind), B.c15), l0), B.n, 4);
        if (debug2()) err_printf("Semirat. reduction: B0 -> %Z x <= %Z\n", B0, Bx);
      }
      if (oldBx && gcmp(oldBx, Bx) <= 0) return oldBx;
    }
    if (!next_i2) vesk_error(e_MISC, "too many reduction steps in thue");
    i2++;
    if (i2 == i1) i2++;
    if (i2 > B.r) vesk_error(e_BUG, "thue (totally rational case)");
  }
  vesk_error(e_MISC, "too many reduction steps in thue");
}

// The binary exponent of the absolute error of an inexact value.
long error_expo(GEN z) {
  long p = precision_of(z);
  if (!p) return EXPO_EXACT;
  return gexpo(z) - 32 * (p - 2);
}

// x - alpha y from its first two conjugates z1, z2: the rounded pair is
// decided exactly.  False when the precision does not fix the rounding.
bool check_candidate(thue_ctx& B, GEN z1, GEN z2) {
  GEN r1 = comp(B.ro, 1), r2 = comp(B.ro, 2);
  GEN yv = realpart_shallow(gquotient(gminus(z2, z1), gminus(r1, r2)));
  long e;
  GEN y = grndtoi(yv, &e);
  if (e > 0) return false;
  GEN xv = realpart_shallow(gplus(z1, gtimes(r1, y)));
  long e2;
  GEN x = grndtoi(xv, &e2);
  if (e2 > 0) return false;
  // Values that are not close to integers are decided exactly too, once
  // the error of the values is known to be small: a solution is never
  // lost to a rounding that merely looks poor.
  if (e > -13 || e2 > -13) {
    if (error_expo(yv) > -13 || error_expo(xv) > -13) return false;
  }
  for (long sgn_ = 0; sgn_ < 2; sgn_++) {
    if (gtestzero(y)) {
      if (gtestequal(gtimes(pol_lead(B.P), gpow_word(x, B.n)), B.a)) B.S.add(x, y);
    } else
      add_if_solution(B.S, B.P, B.a, x, y);
    x = negation(x);
    y = negation(y);
  }
  return true;
}

// Solutions whose y lies beyond y0 = (2c)^(1/(n-2)) and for which x/y is
// nearest to a real root are convergents of that root; those for which a
// complex root is nearest have |y| <= x0.  The bound left for the direct
// search: the larger of y0 and x0.
GEN check_convergents(thue_ctx& B, GEN x3, GEN c, GEN x0) {
  long n = B.n;
  GEN y0 = root_n(gmulsg(2, c), n - 2, 4);
  if (gcmp(x3, y0) < 0) return x3;
  GEN X3 = floor_big(x3);
  for (long i = 1; i <= B.s; i++) {
    long prec = B.prec;
    for (long tries = 0;; tries++) {
      GEN ro = roots(B.P, prec);
      GEN root = realpart_shallow(comp(ro, i));
      GEN cf = contfrac0(root, nullptr, 0);
      long l = lg(cf);
      GEN p1 = gen_1, p2 = gen_0, q1 = gen_0, q2 = gen_1;
      bool done = false;
      for (long k = 1; k < l; k++) {
        GEN ak = comp(cf, k);
        GEN p = gplus(gtimes(ak, p1), p2), q = gplus(gtimes(ak, q1), q2);
        p2 = p1, p1 = p, q2 = q1, q1 = q;
        if (gcmp(q, X3) > 0) {
          // the last partial quotient is not fixed by the precision
          done = k < l - 1;
          break;
        }
        if (debug2()) err_printf("Checking (\\pm %Z, \\pm %Z)\n", p, q);
        // (e p, e q) solves the equation when P(p, q) e^n = a: a solution
        // whose x and y share a factor e has the convergent p/q too
        GEN v = form_eval(B.P, p, q), rem;
        if (Z_abs_cmp(v, B.a) > 0) continue;
        GEN w = gdivmod(B.a, v, &rem);
        if (!gtestzero(rem)) continue;
        GEN e = ground(root_n(gabs(w, 0), n, 4));
        if (!gtestequal(gpow_word(e, n), gabs(w, 0))) continue;
        if (sgn(w) < 0) {
          if (!(n & 1)) continue;
          e = negation(e);
        }
        B.S.add(gtimes(e, p), gtimes(e, q));
        if (!(n & 1)) B.S.add(negation(gtimes(e, p)), negation(gtimes(e, q)));
      }
      if (done) break;
      if (tries >= MAX_RAISES) vesk_error(e_MISC, "Not enough precision in thue");
      prec = 2 * prec - 2;
      if (debug2()) vesk_warn(e_WARNPREC, "thue", prec);
    }
  }
  return gmax2(y0, gtofp(x0, 4));
}

// The large solutions through the unit equation; the bound on |y| left to
// the direct search, or null when the norm equation has no solution.
GEN large_solutions(GEN& tnf, GEN a, GEN ne, sol_list& S) {
  GEN bnf = tnf_get_bnf(tnf), csts = tnf_get_csts(tnf);
  GEN Ind = comp(csts, TNFC_IND);
  if (!ne) {
    ne = bnfisintnorm(bnf, a);
    if (!gtestone(Ind) && !gtestone(clgp_get_h(bnf_get_clgp(bnf))) && !gtestone(a))
      vesk_warn(e_WARN, "Non trivial conditional class group.\n  *** May miss solutions of the norm equation");
  }
  if (lg(ne) == 1) return nullptr;
  GEN P = tnf_get_pol(tnf);
  long n = degpol(P);
  for (long restarts = 0;; restarts++) {
    GEN ro = tnf_get_roots(tnf), MatFU = tnf_get_matfu(tnf), A = tnf_get_A(tnf);
    csts = tnf_get_csts(tnf);
    long prec = gtolong(comp(csts, TNFC_PREC));
    long s, t;
    nf_get_sign(bnf_get_nf(bnf), &s, &t);
    long r = s + t - 1;
    thue_ctx B{};
    B.P = P; B.a = a; B.bnf = bnf; B.MatFU = MatFU; B.A = A; B.ALH = tnf_get_alh(tnf);
    B.Ind = comp(csts, TNFC_IND); B.hal = comp(csts, TNFC_HAL);
    B.n = n; B.s = s; B.t = t; B.r = r; B.prec = prec;
    B.bak = (double)n * (n - 1) * (n - 2);
    B.S = S;
    GEN absa = gabs(a, 0);
    GEN c1 = gtimes(absa, comp(csts, TNFC_C1)), c2 = comp(csts, TNFC_C2);
    GEN x0 = comp(csts, TNFC_X0), eps5 = comp(csts, TNFC_EPS5);
    if (t) x0 = gtimes(x0, root_n(absa, n, prec));
    GEN tmp = gquotient(c1, c2), c3 = gtimes(R4(1.39), tmp), c4 = gmulsg(n - 1, c3);
    GEN x1 = gmax2(gtofp(x0, 4), root_n(gmulsg(2, tmp), n, 4));
    GEN rowmax = gtofp(gen_0, 4);
    for (long i = 1; i <= r; i++) {
      GEN sum = gtofp(gen_0, 4);
      for (long j = 1; j <= r; j++) sum = gplus(sum, gabs4(comp(comp(A, j), i)));
      rowmax = gmax2(rowmax, sum);
    }
    GEN c14 = gtimes(c4, rowmax);
    GEN x2 = gmax2(x1, root_n(gmulsg(10, c14), n, 4));
    if (debug2()) err_printf("x1 -> %Z\nx2 -> %Z\nc14 = %Z\n", x1, x2, c14);
    GEN x3 = gmax2(x2, root_n(gquotient(gmulsg(2, c14), R4(0.01)), n, 4));
    GEN dP = derivpoly(P);
    bool failed = false;
    long p2 = prec;
    for (long iroot = 1; iroot <= s && !failed; iroot++) {
      B.iroot = iroot;
      GEN V = const_typed(t_COL, r, gen_1);
      if (iroot <= r) V[iroot] = (long)int_from_word(1 - n);
      GEN Delta = gtimes(A, V);
      GEN c5 = bound_nudge(max_abs(Delta, 4), 1), c7 = gmulsg(r, c5);
      B.c10 = gquotient(gtofp(int_from_word(n), 4), c7);
      B.c13 = gquotient(gtofp(int_from_word(n), 4), c5);
      if (debug2()) {
        err_printf("* real root no %ld/%ld\n", iroot, s);
        err_printf("  c10 = %Z\n", B.c10);
        err_printf("  c13 = %Z\n", B.c13);
      }
      GEN Hmu = nullptr, NEall = nullptr;
      for (long tries = 0;; tries++) {
        NEall = get_emb(ne, ro, prec, &Hmu);
        if (NEall) break;
        if (tries >= MAX_RAISES) vesk_error(e_PREC, "thue");
        p2 = 2 * p2 - 2;
        if (debug2()) vesk_warn(e_WARNPREC, "thue", p2);
        ro = thue_roots(P, s, p2);
      }
      B.ro = ro;
      long i1 = 1;
      for (long i = 2; i <= r; i++)
        if (gcmp(gabs(comp(Delta, i), prec), gabs(comp(Delta, i1), prec)) > 0) i1 = i;
      GEN ri = comp(ro, iroot);
      for (long j = 1; j < lg(ne) && !failed; j++) {
        if (debug2()) err_printf("  - norm sol. no %ld/%ld\n", j, lg(ne) - 1);
        GEN NE = comp(NEall, j);
        B.NE = NE;
        B.Hmu = comp(Hmu, j);
        GEN W = alloc_typed((ulong)r + 1, t_COL);
        for (long k = 1; k <= r; k++) {
          GEN w = k == iroot ? gquotient(a, gtimes(poleval(dP, comp(ro, k)), comp(NE, k)))
                             : gquotient(gminus(ri, comp(ro, k)), comp(NE, k));
          W[k] = (long)glog(gabs(w, prec), prec);
        }
        GEN Lambda = gtimes(A, W);
        GEN c6 = bound_nudge(gplus(R4(0.1), max_abs(Lambda, 4)), 1);
        GEN c8 = gplus(R4(1.23), gmulsg(r, c6));
        B.c11 = gtimes(gmulsg(2, c3), gexp(gquotient(gmulsg(n, c8), c7), 4));
        B.c15 = gtimes(gmulsg(2, c14), gexp(gquotient(gmulsg(n, c6), c5), 4));
        if (debug2()) {
          err_printf("  c6  = %Z\n", c6);
          err_printf("  c8  = %Z\n", c8);
          err_printf("  c11 = %Z\n", B.c11);
          err_printf("  c15 = %Z\n", B.c15);
        }
        if (gtestone(B.Ind)) {
          GEN B0 = reduce_by_cf(B, i1, Delta, Lambda, eps5);
          if (!B0) { failed = true; break; }
          GEN Bb = gceil(B0), di1 = comp(Delta, i1);
          long bmax = gtolong(Bb);
          for (long b = -bmax; b <= bmax && !failed; b++) {
            ulong av3 = avma;
            GEN bk = alloc_typed((ulong)r + 1, t_COL);
            bool ok = true;
            for (long k = 1; k <= r && ok; k++) {
              GEN dk = comp(Delta, k);
              GEN v = gquotient(gminus(gmulsg(b, dk), gminus(gtimes(dk, comp(Lambda, i1)), gtimes(di1, comp(Lambda, k)))), di1);
              if (gcmp(dist_int(v), eps5) > 0) ok = false;
              else bk[k] = (long)ground(v);
            }
            if (!ok) { avma = av3; continue; }
            GEN z1 = comp(NE, 1), z2 = comp(NE, 2);
            for (long k = 1; k <= r; k++) {
              GEN fk = comp(MatFU, k), ek = comp(bk, k);
              z1 = gtimes(z1, gpow(comp(fk, 1), ek, p2));
              z2 = gtimes(z2, gpow(comp(fk, 2), ek, p2));
            }
            if (!check_candidate(B, z1, z2)) failed = true;
          }
        } else {
          GEN Bx = reduce_by_lll(B, i1, Delta, Lambda, eps5);
          if (!Bx) { failed = true; break; }
          x3 = gmax2(x3, Bx);
        }
      }
    }
    if (!failed) {
      GEN bound = check_convergents(B, x3, c1, x0);
      S = B.S;
      return bound;
    }
    if (restarts >= MAX_RAISES) vesk_error(e_PREC, "thue");
    if (debug2()) vesk_warn(e_WARNPREC, "thue", p2 + 10);
    S = B.S;
    tnf = inithue(P, bnf, B.Ind, p2 + 10);
    if (!tnf) vesk_error(e_PREC, "thue");
  }
}

// A local test of the search: for small primes p, the residues of y for
// which P(X, y) = a has a root modulo p.  A y that fails it for one p has
// no integer solution x, so the exact root search can skip it.
struct local_sieve {
  static constexpr long NPRIMES = 24;
  long np = 0;
  ulong p[NPRIMES];
  unsigned char ok[NPRIMES][128];

  void build(GEN P, GEN a) {
    static const ulong primes[] = {7, 9, 11, 13, 16, 17, 19, 23, 25, 27, 29, 31, 37, 41,
                                   43, 47, 49, 53, 59, 61, 67, 71, 73, 79, 83, 89, 97,
                                   101, 103, 107, 109, 113, 127};
    long n = degpol(P);
    for (ulong m : primes) {
      if (np == NPRIMES) break;
      ulong c[64], am = Z_mod_word(a, m);
      if (n >= 64) return;
      for (long i = 0; i <= n; i++) c[i] = Z_mod_word(comp(P, i + 2), m);
      long rejected = 0;
      for (ulong y = 0; y < m; y++) {
        bool any = false;
        for (ulong x = 0; x < m && !any; x++) {
          // sum c_i x^i y^(n - i) by Horner's rule
          ulong r = c[n], yk = 1;
          for (long i = n - 1; i >= 0; i--) {
            yk = yk * y % m;
            r = (r * x + c[i] * yk) % m;
          }
          any = r == am;
        }
        ok[np][y] = any;
        if (!any) rejected++;
      }
      if (rejected) p[np++] = m;
    }
  }
  bool passes(long y) const {
    for (long k = 0; k < np; k++) {
      long r = y % (long)p[k];
      if (r < 0) r += (long)p[k];
      if (!ok[k][r]) return false;
    }
    return true;
  }
};

// The solutions with |y| <= B, and those with y = 0.
void small_solutions(sol_list& S, GEN P, GEN a, long B) {
  if (debug2()) err_printf("* Checking for small solutions\n");
  long n = degpol(P);
  GEN lc = pol_lead(P);
  // y = 0: lc x^n = a.
  GEN q = gquotient(a, lc);
  if (typ(q) == t_INT && !gtestzero(q)) {
    GEN r = ground(root_n(gabs(q, 0), n, 4));
    for (long sg = 1; sg >= -1; sg -= 2) {
      GEN x = sg > 0 ? r : negation(r);
      if (gtestequal(gtimes(lc, gpow_word(x, n)), a)) S.add(x, gen_0);
    }
  }
  local_sieve sieve;
  if (B > 200) sieve.build(P, a);
  ulong av = avma, lim = gc_limit(av);
  for (long y = -B; y <= B; y++) {
    if (!y || !sieve.passes(y)) continue;
    GEN Y = int_from_word(y);
    GEN Q = alloc_typed((ulong)n + 3, t_POL);
    Q[1] = P[1];
    GEN yk = gen_1;
    for (long i = n; i >= 0; i--) {
      Q[i + 2] = (long)gtimes(comp(P, i + 2), yk);
      yk = gtimes(yk, Y);
    }
    Q[2] = (long)gminus(comp(Q, 2), a);
    GEN rts = nfrootsQ(normalizepol(Q));
    for (long k = 1; k < lg(rts); k++)
      if (typ(comp(rts, k)) == t_INT) S.add(comp(rts, k), Y);
    if (avma < lim) {
      if (debugmem_level > 1) vesk_warn(e_WARNMEM, "SmallSols");
      S.v = gc_result(av, S.v);
    }
  }
}

}  // namespace

GEN thue(GEN tnf, GEN a, GEN sol) {
  ulong av = avma;
  if (!tnf_check(tnf)) vesk_error(e_MISC, "not a tnf in thue");
  if (typ(a) != t_INT) vesk_error(e_TYPE, "thue");
  if (sol && typ(sol) != t_VEC) vesk_error(e_TYPE, "thue");
  if (sol) {
    // the zero element has norm 0, never a: it cannot be x - alpha y
    long l = lg(sol), k = 0;
    GEN v = alloc_typed((ulong)l, t_VEC);
    for (long i = 1; i < l; i++)
      if (!gtestexact0(comp(sol, i))) v[++k] = sol[i];
    set_lg(v, (ulong)k + 1);
    sol = v;
  }
  // An irreducible form of degree n >= 3 vanishes only at (0, 0): the norm
  // equation would otherwise hand the zero element to the unit equation.
  if (gtestzero(a)) return make_vec1(make_vec2(gen_0, gen_0));
  sol_list S;
  S.v = alloc_typed(1, t_VEC);
  GEN P = tnf_get_pol(tnf), x3;
  long n = degpol(P);
  if (lg(tnf) == TNF_LENGTH) {
    x3 = large_solutions(tnf, a, sol, S);
    if (!x3) return gc_result(av, alloc_typed(1, t_VEC));
  } else {
    // Without real roots |P(x, y)| >= |lc| prod |Im r_k| |y|^n.
    GEN c0 = comp(tnf, 2);
    x3 = bound_nudge(root_n(gtimes(gabs(a, 0), c0), n, 4), 1);
  }
  if (debug2()) err_printf("All solutions are <= %Z\n", x3);
  GEN Bz = floor_big(x3);
  if (typ(Bz) != t_INT || lgefint(Bz) > 3 || Z_abs_cmp_word(0x3fffffffUL, Bz) < 0) vesk_error(e_ITOS);
  small_solutions(S, P, a, gtolong(Bz));
  return gc_result(av, gdup(S.v));
}

}  // namespace vesk
