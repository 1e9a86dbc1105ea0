// Norm equations in a relative extension L/K: x = N(a) b with a in L and
// b in K, b = 1 when x is a norm of an S-unit of L.  The set S holds the
// primes of x, of the part of the class group of L whose order meets the
// relative degree, and (unless L/K is Galois) of the relative
// discriminant; on S-units the equation becomes linear algebra on the
// exponents of the S-units of K.
#include "arith/arith.h"
#include "arith/factoring.h"
#include "classgroup/classgroup.h"
#include "generic/generic.h"
#include "ideals/ideals.h"
#include "kernel/kernel.h"
#include "linalg/linalg.h"
#include "numberfield/numberfield.h"
#include "polfactor/polfactor.h"
#include "polynomials/polynomials.h"
#include "runtime/changevar.h"
#include "runtime/runtime.h"

namespace vesk {

namespace {

// The variable number of the lowest priority: K = Q in bnfisnorm.
constexpr long LOWEST_VAR = 16383;

// The primes of the nonzero rational n.
GEN primes_of(GEN n) {
  if (typ(n) == t_FRAC) return concat(primes_of(comp(n, 1)), primes_of(comp(n, 2)));
  n = Z_abs_copy(n);
  if (gtestone(n)) return alloc_typed(1, t_COL);
  return comp(Z_factor_full(n), 1);
}

struct norm_primes {
  GEN nf, nfL, M, S1, S2;
};

// The primes of n not yet in M join M, and their prime ideals in K and L
// join S1 and S2.
void norm_primes_add(norm_primes& D, GEN n) {
  if (gtestzero(n)) return;
  GEN P = primes_of(n);
  for (long i = 1; i < lg(P); i++) {
    GEN p = comp(P, i);
    if (Z_divides(D.M, p, nullptr)) continue;
    D.M = Z_mul(D.M, p);
    D.S1 = concat(D.S1, idealprimedec(D.nf, p));
    D.S2 = concat(D.S2, idealprimedec(D.nfL, p));
  }
}

GEN nf_of(GEN bnf) { return bnf_get_nf(bnf); }

// The field record of L with its variable renamed v: the splitting test
// factors the relative polynomial, whose own variable L's record uses.
GEN nf_renamed(GEN nfL, long v) {
  long w = nf_get_varn(nfL);
  long n = (v > w ? v : w) + 1;
  GEN y = alloc_typed((ulong)n + 1, t_VEC);
  for (long i = 1; i <= n; i++) y[i] = (long)pol_x(i - 1);
  y[w + 1] = (long)pol_x(v);
  return changevar(nfL, y);
}

// x as an element of K (a polmod, or a rational number).
GEN to_K(GEN nf, GEN x) {
  switch (typ(x)) {
    case t_INT: case t_FRAC: return x;
    case t_POL:
      if (varn(x) != nf_get_varn(nf)) vesk_error(e_TYPE, "rnfisnorm");
      return mod(x, nf_get_pol(nf));
    case t_POLMOD: checknfpolmod(nf, x, "rnfisnorm"); return x;
    case t_COL:
      if (lg(x) != nf_get_degree(nf) + 1) vesk_error(e_TYPE, "rnfisnorm");
      return basis_to_polmod(nf, x);
    default: vesk_error(e_TYPE, "rnfisnorm");
  }
  return nullptr;
}

GEN lift_all(GEN x) { return lift_v(x, -1); }

}  // namespace

GEN rnfisnorminit(GEN T, GEN relpol, long flag) {
  ulong av = avma;
  GEN bnf, nf;
  GEN polK = get_bnfpol(T, &bnf, &nf);
  if (!bnf) bnf = bnfinit0(nf ? nf : polK, 1, nullptr, 4);
  nf = nf_of(bnf);
  polK = nf_get_pol(nf);
  GEN bnfL = nullptr, nfL0;
  GEN polL = get_bnfpol(relpol, &bnfL, &nfL0);
  relpol = polL;
  if (typ(relpol) != t_POL || degpol(relpol) < 1) vesk_error(e_TYPE, "rnfisnorminit");
  if (!gtestone(pol_lead(relpol))) vesk_error(e_IMPL, "non monic relative equation");
  if (varn(relpol) >= varn(polK)) vesk_error(e_MISC, "main variable must be of higher priority in rnfisnorminit");
  if ((ulong)flag > 2) vesk_error(e_FLAG, "rnfisnorminit");
  long drel = degpol(relpol), k = 0;
  GEN polabs, eq = nullptr;
  if (nf_get_degree(nf) == 1)
    polabs = lift_all(relpol);
  else if (flag == 2 && drel > 2) {
    eq = rnfequation2(bnf, relpol);
    polabs = comp(eq, 1);
    k = gtolong(comp(eq, 3));
  } else
    polabs = rnfequation_core(bnf, relpol, &k, nullptr);
  if (!bnfL || k) bnfL = bnfinit0(polabs, 1, nullptr, nfroots_prec(nf));
  GEN nfL = nf_of(bnfL);

  if (flag == 2) {
    // A relative quadratic extension is Galois; otherwise the relative
    // polynomial, written over L, must split into linear factors.
    if (drel <= 2)
      flag = 1;
    else {
      GEN P = relpol;
      if (eq) {
        P = alloc_typed((ulong)lg(relpol), t_POL);
        P[1] = relpol[1];
        for (long i = 2; i < lg(relpol); i++)
          P[i] = (long)subst(lift_all(eltreltoabs(eq, comp(relpol, i))), varn(polabs), pol_x(varn(polK)));
      }
      flag = nfissplit(nf_renamed(nfL, varn(polK)), P) ? 1 : 0;
    }
  }

  norm_primes D{nf, nfL, gen_1, alloc_typed(1, t_VEC), alloc_typed(1, t_VEC)};
  GEN cyc = clgp_get_cyc(bnf_get_clgp(bnfL)), gen = clgp_get_gen(bnf_get_clgp(bnfL));
  GEN dr = int_from_word(drel);
  for (long i = 1; i < lg(cyc); i++) {
    if (gtestone(Z_gcd(Z_mod(comp(cyc, i), dr), dr))) break;
    norm_primes_add(D, mcoef(idealhermite(nfL, comp(gen, i)), 1, 1));
  }
  if (flag == 0) {
    GEN q = gquotient(nf_get_disc(nfL), gpow_Z(nf_get_disc(nf), int_from_word(drel)));
    norm_primes_add(D, q);
  }
  GEN z = alloc_typed(NORMEQ_LEN + 1, t_VEC);
  z[1] = (long)bnf;
  z[2] = (long)bnfL;
  z[3] = (long)relpol;
  z[4] = (long)rnf_abs_root_rel(polK, relpol, k);
  z[5] = (long)D.M;
  z[6] = (long)D.S1;
  z[7] = (long)D.S2;
  z[8] = (long)int_from_word(flag);
  return gc_result(av, z);
}

GEN rnfisnorm(GEN T, GEN x, long flag) {
  ulong av = avma;
  if (typ(T) != t_VEC || lg(T) != NORMEQ_LEN + 1) vesk_error(e_MISC, "please apply rnfisnorminit first");
  GEN bnf = checkbnf(normeq_get_bnf(T)), bnfL = checkbnf(normeq_get_bnfabs(T));
  GEN relpol = normeq_get_relpol(T), absroot = normeq_get_absroot(T);
  GEN nf = nf_of(bnf), nfL = nf_of(bnfL);
  if (typ(relpol) != t_POL || typ(absroot) != t_POLMOD || typ(normeq_get_M(T)) != t_INT ||
      typ(normeq_get_S1(T)) != t_VEC || typ(normeq_get_S2(T)) != t_VEC)
    vesk_error(e_MISC, "please apply rnfisnorminit first");
  long drel = degpol(relpol);
  x = to_K(nf, x);
  GEN xs = simplify(lift_all(x));
  bool minus_one = typ(xs) == t_INT && gtestequal(xs, gen_m1);
  if (gtestzero(xs) || gtestone(xs) || ((drel & 1) && minus_one)) return gc_result(av, make_vec2(xs, gen_1));

  norm_primes D{nf, nfL, normeq_get_M(T), normeq_get_S1(T), normeq_get_S2(T)};
  if (flag && !gtestzero(normeq_get_galois(T)))
    vesk_warn(e_WARN, "useless flag in rnfisnorm: the extension is Galois");
  if (flag > 0) {
    if ((ulong)flag > maxprime) vesk_error(e_PRIMELIMIT, (ulong)flag);
    prime_walk w = prime_walk_start();
    while (!prime_walk_done(w)) {
      ulong p = prime_walk_step(w);
      if (p > (ulong)flag) break;
      norm_primes_add(D, int_from_uword(p));
    }
  } else if (flag < 0)
    norm_primes_add(D, int_from_word(-flag));
  // Every prime where x has a nonzero valuation divides d N(d x), d the
  // denominator of x; the norm of the ideal of x alone may lose a prime
  // whose ideals above it have opposite valuations.
  GEN xb = algtobasis(nf, x), d = Q_denom(xb);
  norm_primes_add(D, gtimes(idealnorm(nf, gtimes(d, xb)), d));

  GEN fuL = checkbnf_units(bnfL, "rnfisnorm");
  GEN suL = bnfsunit(bnfL, D.S2, 3);
  GEN futu = concat(concat(lift_all(basistoalg(nfL, fuL)), make_vec1(lift_all(tu_get_zeta(bnf_get_tu(bnfL))))),
                    sunit_get_units(suL));
  GEN suni = bnfsunit(bnf, D.S1, 3);
  GEN A = lift_all(bnfissunit(bnf, suni, x));
  if (lg(A) == 1) vesk_error(e_BUG, "rnfisnorm");
  long ru = nf_get_r1(nf) + nf_get_r2(nf), nu = lg(futu) - 1;
  GEN Mx = alloc_typed((ulong)nu + 2, t_MAT), rel = alloc_typed((ulong)nu + 1, t_VEC);
  for (long j = 1; j <= nu; j++) {
    GEN u = comp(futu, j);
    GEN ur = typ(u) == t_POL ? poleval(u, absroot) : u;
    rel[j] = (long)ur;
    GEN N = typ(ur) == t_POLMOD ? gnorm(ur) : gpow_Z(ur, int_from_word(drel));
    GEN c = bnfissunit(bnf, suni, N);
    if (lg(c) == 1) vesk_error(e_BUG, "rnfisnorm");
    c = gdup(c);
    c[ru] = (long)lift_all(comp(c, ru));
    Mx[j] = (long)c;
  }
  // The torsion exponents are taken modulo w_L, the order of the roots of
  // unity of L (a multiple of that of K).
  GEN wL = tu_get_w(bnf_get_tu(bnfL));
  GEN last = alloc_typed((ulong)lg(A), t_COL);
  for (long i = 1; i < lg(A); i++) last[i] = (long)(i == ru ? wL : gen_0);
  Mx[nu + 1] = (long)last;
  GEN Y;
  GEN H = hnfall(Mx, &Y, 1);
  long nz = lg(Mx) - lg(H);
  GEN t = matinverseimage(H, A);
  GEN a = gen_1;
  if (lg(t) > 1) {
    GEN Yh = alloc_typed((ulong)lg(H), t_MAT);
    for (long j = 1; j < lg(H); j++) Yh[j] = Y[nz + j];
    GEN zz = gfloor(gtimes(Yh, t));
    GEN g = alloc_typed((ulong)nu + 1, t_COL), e = alloc_typed((ulong)nu + 1, t_COL);
    for (long j = 1; j <= nu; j++) {
      g[j] = rel[j];
      e[j] = zz[j];
    }
    a = decodefactor(make_pair_typed(t_MAT, g, e));
  }
  if (typ(a) != t_POLMOD) a = mod(gtimes(a, pol_1(varn(relpol))), relpol);
  // b is an element of K, a scalar when it is one
  GEN b = gquotient(x, gnorm(a));
  if (typ(b) == t_POLMOD) {
    GEN l = simplify(comp(b, 2));
    if (typ(l) != t_POL) b = l;
  }
  GEN al = lift_v(a, varn(relpol));
  if (nf_get_degree(nf) == 1) al = lift_all(al);
  return gc_result(av, make_vec2(al, b));
}

GEN bnfisnorm(GEN bnf, GEN x, long flag, long prec) {
  (void)prec;
  ulong av = avma;
  GEN T = rnfisnorminit(pol_x(LOWEST_VAR), bnf, flag == 0 ? 1 : 2);
  return gc_result(av, rnfisnorm(T, x, flag == 1 ? 0 : flag));
}

}  // namespace vesk
