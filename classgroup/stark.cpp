// Class fields of totally real fields from Stark units.
//
// For the class field L of (Cl_f, H) over a totally real k we look for a
// modulus m = [m0, all real places but v] and a subgroup D of index 2 in
// the image C_m of H, so that the class field N of D is a quadratic
// extension of L in which v stays real and the other real places
// ramify.  The rank-one abelian Stark conjecture then gives a unit eps of
// N, real at the places above v and of absolute value 1 elsewhere, with
//
//   log |eps^sigma|_v = -2 zeta'_S(0, sigma),
//   zeta_S(s, sigma) = (1 / |G|) sum_chi conj(chi(sigma)) L_S(s, chi),
//
// S the places dividing m and the infinite ones.  eps + 1/eps lies in L;
// its conjugates over k are real numbers at v, and the coefficients of
// their polynomial, algebraic integers of k whose other real embeddings
// are bounded, are recognised by integer relations.  Often the square
// root sqrt(eps) + 1/sqrt(eps) = 2 cosh(zeta') already lies in L and has
// smaller coefficients: it is tried first.
#include <cmath>

#include "arith/arith.h"
#include "classgroup/classgroup.h"
#include "galois/galois.h"
#include "interpreter/interpreter.h"
#include "generic/generic.h"
#include "generic/perm.h"
#include "ideals/ideals.h"
#include "kernel/kernel.h"
#include "linalg/linalg.h"
#include "numberfield/numberfield.h"
#include "polfactor/polfactor.h"
#include "polynomials/polynomials.h"
#include "runtime/runtime.h"
#include "transcendental/transcendental.h"

namespace vesk {

namespace {

// The modulus search gives up beyond this norm when Cl/H is cyclic (the
// text leaves that search open; a cyclic quotient has always been served
// long before).
constexpr long STARK_MAX_NORM = 1L << 14;

GEN diag_of(GEN cyc) { return matdiagonal(cyc); }

// Smith coordinates of the classes modulo H: U H V = diag(d).
struct quotient {
  GEN U;
  GEN d;      // t_VEC of the diagonal entries (1s included)
  long order;
};

quotient quotient_data(GEN H) {
  quotient q;
  GEN V = nullptr;
  q.U = nullptr;
  GEN Dm = smithall(H, &q.U, &V);
  long n = lg(H) - 1;
  q.d = alloc_typed((ulong)n + 1, t_VEC);
  GEN o = gen_1;
  for (long i = 1; i <= n; i++) {
    q.d[i] = (long)mcoef(Dm, i, i);
    o = gtimes(o, comp(q.d, i));
  }
  q.order = int_to_word(o);
  return q;
}

// The coordinates in Cl / H of the class x (a column on the generators).
GEN quotient_coords(const quotient& q, GEN x) {
  GEN c = gtimes(q.U, x);
  long n = lg(q.d) - 1;
  GEN z = alloc_typed((ulong)n + 1, t_COL);
  for (long i = 1; i <= n; i++) z[i] = (long)Z_mod(comp(c, i), comp(q.d, i));
  return z;
}

// The order of x in Cl / H: lcm of d_i / gcd(d_i, c_i).
long quotient_order(const quotient& q, GEN x) {
  GEN c = quotient_coords(q, x);
  long f = 1;
  for (long i = 1; i < lg(c); i++) {
    long di = int_to_word(comp(q.d, i));
    f = W_lcm(f, di / (long)W_gcd(di, int_to_word(comp(c, i))));
  }
  return f;
}

GEN hnf_full(GEN A) { return hnf0(A, 1); }

// The image of H (on the generators of bnr) in the ray class group bnr2 of
// a modulus dividing that of bnr.
GEN subgroup_image(GEN bnr, GEN bnr2, GEN H) {
  GEN M = bnr_gens_log(bnr, bnr2);
  GEN cyc2 = bnr_get_cyc(bnr2);
  if (lg(cyc2) == 1) return alloc_typed(1, t_MAT);
  return hnf_full(concat(gtimes(M, H), diag_of(cyc2)));
}

}  // namespace

GEN GetIndex(GEN pr, GEN bnr, GEN H) {
  ulong av = avma;
  GEN bnf = bnr_get_bnf(bnr), nf = bnf_get_nf(bnf);
  GEN mod = bid_get_mod(bnr_get_bid(bnr));
  GEN f0 = comp(mod, 1);
  long v = idealval(nf, f0, pr);
  long e = 1;
  GEN bnr2 = bnr, H2 = H;
  if (v) {
    GEN f2 = idealmul(nf, f0, idealpow(nf, pr, int_from_word(-v)));
    bnr2 = Buchray(bnf, make_vec2(f2, comp(mod, 2)), 5);
    H2 = subgroup_image(bnr, bnr2, H);
    quotient q1 = quotient_data(H), q2 = quotient_data(H2);
    e = q1.order / q2.order;
  }
  long f = 1;
  GEN cyc2 = bnr_get_cyc(bnr2);
  if (lg(cyc2) > 1) {
    quotient q2 = quotient_data(H2);
    f = quotient_order(q2, isprincipalray(bnr2, pr));
  }
  avma = av;
  GEN r = alloc_typed(3, t_VECSMALL);
  r[1] = e;
  r[2] = f;
  return r;
}

namespace {

// A candidate: the ray class group of m with generators, the subgroup D,
// the image C of H, and the real place v left out of m.
struct candidate {
  GEN bnr;
  GEN D;
  GEN C;
  long v;
};

// The coset representatives of Cl_m / C_m in Smith coordinates of D: one
// of each pair {sigma, sigma tau}, tau the generator of C_m / D.
GEN coset_reps(const quotient& qD, GEN C) {
  long n = lg(qD.d) - 1;
  GEN tau = nullptr;
  for (long j = 1; j < lg(C) && !tau; j++) {
    GEN c = quotient_coords(qD, comp(C, j));
    if (!gtestzero(c)) tau = c;
  }
  if (!tau) vesk_error(e_BUG, "bnrstark (coset)");
  long hh = qD.order;
  GEN d = alloc_typed((ulong)n + 1, t_VECSMALL), t = alloc_typed((ulong)n + 1, t_VECSMALL);
  for (long i = 1; i <= n; i++) {
    d[i] = int_to_word(comp(qD.d, i));
    t[i] = int_to_word(comp(tau, i));
  }
  GEN all = alloc_typed((ulong)hh + 1, t_VEC);
  GEN digit = alloc_typed((ulong)n + 1, t_VECSMALL);
  for (long i = 1; i <= n; i++) digit[i] = 0;
  all[1] = (long)vecsmall_copy(digit);
  for (long s = 2; s <= hh; s++) {
    long i = 1;
    while (i <= n && digit[i] == d[i] - 1) digit[i++] = 0;
    digit[i]++;
    all[s] = (long)vecsmall_copy(digit);
  }
  GEN taken = alloc_typed((ulong)hh + 1, t_VECSMALL);
  for (long s = 1; s <= hh; s++) taken[s] = 0;
  GEN reps = alloc_typed((ulong)hh / 2 + 1, t_VEC);
  long k = 0;
  GEN y = alloc_typed((ulong)n + 1, t_VECSMALL);
  for (long s = 1; s <= hh; s++) {
    if (taken[s]) continue;
    GEN x = comp(all, s);
    if (k == hh / 2) vesk_error(e_BUG, "bnrstark (coset)");
    reps[++k] = (long)x;
    taken[s] = 1;
    for (long i = 1; i <= n; i++) y[i] = (x[i] + t[i]) % d[i];
    for (long u = 1; u <= hh; u++) {
      GEN w = comp(all, u);
      bool eq = true;
      for (long i = 1; i <= n && eq; i++) eq = w[i] == y[i];
      if (eq) taken[u] = 1;
    }
  }
  if (k != hh / 2) vesk_error(e_BUG, "bnrstark (coset)");
  return reps;
}

// The values zeta'_S(0, sigma) for sigma over the coset representatives.
// The characters come from bnrL1 on (bnr_m, D) without passing to the
// conductor (so that the Euler factors of S are in), listed in the order
// of its walk over the Smith digits of D; those whose L-function vanishes
// to order 1 alone have a non-zero derivative.
GEN stark_zeta_values(const candidate& c, long prec) {
  quotient qD = quotient_data(c.D);
  long hh = qD.order, n = lg(qD.d) - 1;
  // The root numbers and the constants read the field's embeddings: they
  // must be at the working precision (the classes and generators are
  // exact and stay as they are).
  GEN bnr = vec_shallowcopy(c.bnr);
  bnr[BNR_BNF] = (long)bnfnewprec(bnr_get_bnf(c.bnr), prec);
  debug_push(0);
  GEN L = bnrL1(bnr, c.D, 2, prec);
  debug_push(-1);
  GEN reps = coset_reps(qD, c.C);
  long h = hh / 2;
  GEN z = alloc_typed((ulong)h + 1, t_VEC);
  for (long s = 1; s <= h; s++) z[s] = (long)real_from_word(0, prec);
  GEN digit = alloc_typed((ulong)n + 1, t_VECSMALL);
  for (long i = 1; i <= n; i++) digit[i] = 0;
  GEN twopi = gmul2n(Pi(prec), 1);
  for (long step = 1; step < hh; step++) {
    long i = 1;
    while (i <= n && digit[i] == int_to_word(comp(qD.d, i)) - 1) digit[i++] = 0;
    digit[i]++;
    GEN v = comp(L, step);
    if (int_to_word(comp(v, 1)) != 1) continue;
    GEN Lp = comp(v, 2);
    for (long s = 1; s <= h; s++) {
      GEN x = comp(reps, s);
      GEN a = gen_0;  // sum k_i s_i / d_i
      for (long j = 1; j <= n; j++)
        if (digit[j] && x[j]) a = gplus(a, gquotient(int_from_word(digit[j] * x[j]), comp(qD.d, j)));
      a = gminus(a, gfloor(a));
      GEN t = gtimes(twopi, gtofp(a, prec));
      GEN chi = make_complex(gcos(t, prec), negation(gsin(t, prec)));
      z[s] = (long)gplus(comp(z, s), real(gtimes(Lp, chi)));
    }
  }
  for (long s = 1; s <= h; s++) z[s] = (long)gquotient(comp(z, s), int_from_word(hh));
  return z;
}

// prod (X - y_s) with y = 2 cosh(z) (squared: y^2 - 2).
GEN numerical_pol(GEN z, bool squared, long prec) {
  GEN P = gen_1;
  for (long s = 1; s < lg(z); s++) {
    GEN zs = comp(z, s);
    if (squared) zs = gmul2n(zs, 1);
    GEN y = gplus(gexp(zs, prec), gexp(negation(zs), prec));
    P = gtimes(P, gminus(pol_x(0), y));
  }
  return P;
}

// The element of the integral basis coordinates c at the real place i.
GEN embed_at(GEN nf, GEN c, long i) {
  GEN M = nf_get_M(nf), s = gen_0;
  for (long j = 1; j < lg(c); j++) s = gplus(s, gtimes(comp(c, j), mcoef(M, i, j)));
  return s;
}

}  // namespace

GEN RecCoeff(GEN nf, GEN P, long v, long prec) {
  ulong av = avma;
  long d = degpol(P), N = nf_get_degree(nf), r1, r2;
  nf_get_sign(nf, &r1, &r2);
  GEN M = nf_get_M(nf);
  long G = -2 * (prec - 2);
  if (G > -20) G = -20;
  GEN Q = alloc_typed((ulong)d + 3, t_POL);
  Q[1] = P[1];
  Q[d + 2] = (long)gen_1;
  for (long j = 0; j < d; j++) {
    GEN cf = comp(P, j + 2);
    GEN beta = real(cf);
    long pb = precision_of(beta);
    if (!gtestzero(beta) && (pb - 2) * 32 - gexpo(beta) < 34) {
      avma = av;
      return nullptr;
    }
    GEN B = gtimes(binomial(int_from_word(d), j), Z_pow_word(int_from_word(2), (ulong)(d - j)));
    if (debug_level >= 2) err_printf("RecCoeff (cf = %ld, B = %Z)\n", j, B);
    GEN x = alloc_typed((ulong)N + 2, t_VEC);
    x[1] = (long)negation(beta);
    for (long i = 1; i <= N; i++) x[i + 1] = (long)mcoef(M, v, i);
    GEN found = nullptr;
    // The accuracies stay within the least precise entry: the relation
    // search truncates every entry at that many digits.
    long bits = (prec - 2) * 32, top = 0;
    for (long i = 1; i < lg(x); i++) {
      GEN xi = comp(x, i);
      if (gtestzero(xi)) continue;
      long pi = precision_of(xi), b = (pi ? pi - 2 : prec - 2) * 32 - (gexpo(xi) > 0 ? gexpo(xi) : 0);
      if (b < bits) bits = b;
      if (gexpo(xi) > top) top = gexpo(xi);
    }
    bits -= top;
    long hi = (long)((double)bits * 0.30103 * 0.95), lo = (long)((double)bits * 0.30103 * 0.7);
    for (long dec = hi; dec >= lo && !found; dec -= 4) {
      GEN rel = lindep2(x, dec);
      if (lg(rel) < N + 2 || gtestzero(comp(rel, 1))) continue;
      GEN a0 = comp(rel, 1);
      GEN c = alloc_typed((ulong)N + 1, t_COL);
      for (long i = 1; i <= N; i++) c[i] = (long)ground(gquotient(comp(rel, i + 1), a0));
      GEN e = gminus(embed_at(nf, c, v), beta);
      if (!gtestzero(e) && gexpo(e) >= G) continue;
      bool ok = true;
      for (long i = 1; i <= r1 && ok; i++)
        if (i != v && gcompare(gabs(embed_at(nf, c, i), prec), B) > 0) ok = false;
      if (ok) found = c;
    }
    if (!found) {
      if (debug_level >= 2) err_printf("RecCoeff3: no solution found!\n");
      avma = av;
      return nullptr;
    }
    Q[j + 2] = (long)basistoalg(nf, found);
  }
  return gc_result(av, Q);
}

namespace {

// The recognised polynomial of the candidate, or null when the precision
// did not allow it; *quick receives the numerical one.
GEN stark_pol_at(const candidate& c, long prec, GEN* quick) {
  GEN nf = nfnewprec(bnf_get_nf(bnr_get_bnf(c.bnr)), prec);
  GEN z = stark_zeta_values(c, prec);
  if (debug_level >= 2) err_printf("zetavalues = %Z\n", z);
  if (debug_level >= 2) err_printf("Checking the square-root of the Stark unit...\n");
  GEN P = numerical_pol(z, false, prec);
  if (quick) *quick = P;
  if (debug_level >= 2) err_printf("polrelnum = %Z\n", P);
  GEN R = RecCoeff(nf, P, c.v, prec);
  if (R) return R;
  if (debug_level >= 2) err_printf("It's not a square...\n");
  P = numerical_pol(z, true, prec);
  if (quick) *quick = P;
  return RecCoeff(nf, P, c.v, prec);
}

long pol_expo(GEN P) {
  long e = -(1L << 29);
  for (long j = 2; j < lg(P); j++) {
    long t = gexpo(comp(P, j));
    if (t > e) e = t;
  }
  return e;
}

}  // namespace

namespace {

// The size (binary exponent) of the numerical polynomial of the candidate
// and the precision its recognition needs; -1 when the candidate cannot
// give a generator of L.
long CplxModulus(const candidate& c, long* newprec) {
  ulong av = avma;
  long pr = 4;
  GEN z = stark_zeta_values(c, pr);
  // y = 2 cosh(z) must take h distinct values, else it lies in a proper
  // subfield of L (the derivatives of too many L-functions vanish) and
  // its polynomial, a power, would be recognised all the same.
  for (long i = 1; i < lg(z); i++)
    for (long j = 1; j < i; j++) {
      GEN t = gminus(gabs(comp(z, i), pr), gabs(comp(z, j), pr));
      if (gtestzero(t) || gexpo(t) < -32) {
        avma = av;
        return -1;
      }
    }
  GEN P = numerical_pol(z, false, pr);
  long cpl = pol_expo(P);
  // An integer relation between a coefficient of 2^cpl and the N basis
  // embeddings is found only when the precision well exceeds (N + 1) cpl
  // bits: the reduced lattice of N + 1 vectors has vectors of about the
  // (N + 1)-th root of its determinant.
  long N = nf_get_degree(bnf_get_nf(bnr_get_bnf(c.bnr)));
  long need = (((N + 2) * cpl) >> 5) + 1;
  if (need < 0) need = 0;
  *newprec = (need > pr ? need : pr) + 3;
  if (debug_level >= 2) err_printf("cpl = 2^%ld\n", cpl);
  avma = av;
  return cpl;
}

// The preimage C_m in Cl_m of H: the classes whose image in Cl_f lies in H.
GEN subgroup_preimage(GEN bnr_m, GEN bnr_f, const quotient& qH) {
  GEN cyc = bnr_get_cyc(bnr_m);
  long nm = lg(cyc) - 1;
  GEN Q = gtimes(qH.U, bnr_gens_log(bnr_m, bnr_f));
  GEN K = kerint(concat(Q, diag_of(qH.d)));
  GEN T = alloc_typed((ulong)lg(K), t_MAT);
  for (long j = 1; j < lg(K); j++) {
    GEN c = alloc_typed((ulong)nm + 1, t_COL);
    for (long i = 1; i <= nm; i++) c[i] = (long)mcoef(K, i, j);
    T[j] = (long)c;
  }
  return hnf_full(concat(T, diag_of(cyc)));
}

long ef_of(GEN pr, GEN bnr, GEN H) {
  GEN r = GetIndex(pr, bnr, H);
  return r[1] * r[2];
}

struct search_state {
  bool found = false;
  long cpl = 0;
  long prec = 0;
  candidate best{};
};

// Try every index-2 subgroup D of the preimage of H for the modulus m.
// Returns true when the search may stop.
bool try_modulus(GEN bnr_f, const quotient& qH, GEN H, GEN primes, GEN efs, GEN bnr_m, long v, long rb,
                 search_state* st) {
  if (gtestzero(conductor(bnr_m, nullptr, -1))) return false;
  GEN C = subgroup_preimage(bnr_m, bnr_f, qH);
  long h = qH.order;
  GEN bound = alloc_typed(2, t_VEC);
  bound[1] = (long)int_from_word(2 * h);
  GEN Ds = subgrouplist_bnr(bnr_m, bound, 0);
  for (long k = 1; k < lg(Ds); k++) {
    GEN D = comp(Ds, k);
    if (!hnfdivide(C, D)) continue;
    bool ok = true;
    for (long i = 1; i < lg(primes) && ok; i++) ok = ef_of(comp(primes, i), bnr_m, D) == efs[i];
    if (!ok) continue;
    if (debug_level >= 2) err_printf("\nTrying modulus = %Z and subgroup = %Z\n", bid_get_mod(bnr_get_bid(bnr_m)), D);
    candidate c{bnr_m, D, C, v};
    long np;
    long cpl = CplxModulus(c, &np);
    if (cpl < 0) continue;
    if (!st->found || cpl < st->cpl) {
      st->found = true;
      st->cpl = cpl;
      st->prec = np;
      st->best = c;
    }
    if (cpl < rb) return true;
    if (debug_level >= 2) err_printf("Trying to find another modulus...");
  }
  (void)H;
  return false;
}

// The best candidate for the class field of H over bnr (whose modulus is
// the conductor); false when Cl/H is not cyclic and none was found up to
// norm 400.
bool FindModulus(GEN bnr, GEN H, candidate* out, long* newprec) {
  GEN bnf = bnr_get_bnf(bnr), nf = bnf_get_nf(bnf);
  GEN mod = bid_get_mod(bnr_get_bid(bnr)), f0 = comp(mod, 1);
  long N = nf_get_degree(nf);
  quotient qH = quotient_data(H);
  long h = qH.order, ncyc = 0;
  for (long i = 1; i < lg(qH.d); i++)
    if (!gtestequal(comp(qH.d, i), gen_1)) ncyc++;
  GEN t = Z_pow_word(gtimes(gabs(nf_get_disc(nf), 0), idealnorm(nf, f0)), (ulong)(8 * h));
  long rb = gexpo(t);
  GEN primes = comp(bid_get_fact(bnr_get_bid(bnr)), 1);
  GEN efs = alloc_typed((ulong)lg(primes), t_VECSMALL);
  for (long i = 1; i < lg(primes); i++) efs[i] = ef_of(comp(primes, i), bnr, H);
  if (debug_level >= 2) err_printf("Looking for a modulus of norm: ");
  search_state st;
  long lo = 1, hi = 50;
  for (;;) {
    GEN list = ideallist0(nf, hi, 4);
    for (long n = lo; n <= hi; n++) {
      if (debug_level >= 2) err_printf(" %ld", n);
      GEN L = comp(list, n);
      for (long j = 1; j < lg(L); j++) {
        ulong av = avma;
        GEN m0 = idealmul(nf, f0, comp(L, j));
        bool stop = false;
        for (long s = 1; s <= N && !stop; s++) {
          long v = N - s + 1;
          GEN arch = alloc_typed((ulong)N + 1, t_VEC);
          for (long i = 1; i <= N; i++) arch[i] = (long)(i == v ? gen_0 : gen_1);
          debug_push(0);
          GEN bnr_m = Buchray(bnf, make_vec2(m0, arch), 5);
          debug_push(-1);
          stop = try_modulus(bnr, qH, H, primes, efs, bnr_m, v, rb, &st);
        }
        if (st.found) {
          if (debug_level >= 2)
            err_printf("No, we're done!\nModulus = %Z and subgroup = %Z\n", bid_get_mod(bnr_get_bid(st.best.bnr)),
                       st.best.D);
          *out = st.best;
          *newprec = st.prec;
          return true;
        }
        avma = av;
      }
    }
    lo = hi + 1;
    hi *= 2;
    if (ncyc > 1 && hi > 400) return false;
    if (hi > STARK_MAX_NORM) vesk_error(e_MISC, "bnrstark: no suitable modulus of norm up to %ld", STARK_MAX_NORM);
  }
}

// The recognised polynomial of the candidate; the precision is raised
// twice at most before giving up.
GEN AllStark(const candidate& c, long prec) {
  for (long count = 0;; count++) {
    ulong av = avma;
    GEN quick = nullptr;
    GEN R = stark_pol_at(c, prec, &quick);
    if (R) {
      if (debug_level >= 2) err_printf("polrel = %Z\n", R);
      return R;
    }
    if (count == 2) vesk_error(e_PREC, "stark (computation impossible)");
    long pq = precision_of(quick);
    long p = ((pq - 2) * 32 - pol_expo(quick)) >> 5;
    if (p < 0) p = 3 - p;
    long extra = (count + 1) * p;
    if (extra < 6) extra = 6;
    avma = av;
    prec += extra;
    if (debug_level >= 1) vesk_warn(e_WARNPREC, "AllStark", prec);
  }
}

GEN bnrstark_core(GEN bnr, GEN H, long prec);

// Cl/H not cyclic: the class fields of the subgroups with a cyclic
// quotient, one per non-trivial Smith factor; their compositum is L.
GEN stark_pieces(GEN bnr, GEN H, long prec) {
  quotient q = quotient_data(H);
  GEN Ui = gquotient(gen_1, q.U);  // the Smith generators of Cl
  GEN cyc = bnr_get_cyc(bnr);
  long n = lg(q.d) - 1, k = 0;
  GEN res = alloc_typed((ulong)n + 1, t_VEC);
  for (long i = 1; i <= n; i++) {
    if (gtestequal(comp(q.d, i), gen_1)) continue;
    // Keep d_i times the i-th generator: the quotient is cyclic of order
    // d_i and the subgroup contains H.
    GEN M = vec_shallowcopy(Ui);
    M[i] = (long)gtimes(comp(q.d, i), comp(Ui, i));
    GEN Hi = hnf_full(concat(M, diag_of(cyc)));
    res[++k] = (long)bnrstark_core(bnr, Hi, prec);
  }
  set_lg(res, k + 1);
  return res;
}

GEN bnrstark_core(GEN bnr, GEN H, long prec) {
  ulong av = avma;
  GEN c = conductor(bnr, H, 2);
  GEN f = comp(c, 1);
  bnr = comp(c, 2);
  H = comp(c, 3);
  if (!H || typ(H) != t_MAT) H = diag_of(bnr_get_cyc(bnr));
  quotient q = quotient_data(H);
  if (q.order == 1) {
    avma = av;
    return pol_x(0);
  }
  GEN arch = comp(f, 2);
  for (long i = 1; i < lg(arch); i++)
    if (!gtestzero(comp(arch, i))) vesk_error(e_MISC, "class field not totally real in bnrstark");
  candidate cand{};
  long newprec = prec;
  if (!FindModulus(bnr, H, &cand, &newprec)) return gc_result(av, stark_pieces(bnr, H, prec));
  if (newprec > prec) {
    if (debug_level >= 2) err_printf("new precision: %ld\n", newprec);
    prec = newprec;
  }
  return gc_result(av, AllStark(cand, prec));
}

}  // namespace

GEN bnrstark(GEN bnr, GEN H, long prec) {
  ulong av = avma;
  checkbigray_gen(bnr);
  GEN bnf = bnr_get_bnf(bnr), nf = bnf_get_nf(bnf);
  if (nf_get_degree(nf) == 1) return galoissubcyclo(bnr, H, 0, 0);
  if (nf_get_varn(nf) == 0) vesk_error(e_MISC, "main variable in bnrstark must not be x");
  long r1, r2;
  nf_get_sign(nf, &r1, &r2);
  if (r2) vesk_error(e_MISC, "base field not totally real in bnrstark");
  GEN cyc = bnr_get_cyc(bnr), Dc = diag_of(cyc);
  if (!H || (typ(H) == t_INT && gtestzero(H))) H = Dc;
  else {
    if (typ(H) != t_MAT || lg(H) == 1 || lg(comp(H, 1)) != lg(cyc)) vesk_error(e_MISC, "incorrect subgrp in bnrstark");
    H = hnf_full(H);
    if (lg(H) != lg(cyc) || !hnfdivide(H, Dc)) vesk_error(e_MISC, "incorrect subgrp in bnrstark");
  }
  return gc_result(av, bnrstark_core(bnr, H, prec));
}

namespace {

// The precision raises of quadhilbertreal before it gives up.
constexpr long QHR_MAX_RAISES = 8;

bool is_identity(GEN p) {
  for (long i = 1; i < lg(p); i++)
    if (p[i] != i) return false;
  return true;
}

bool is_involution(GEN p) {
  if (is_identity(p)) return false;
  for (long i = 1; i < lg(p); i++)
    if (p[p[i]] != i) return false;
  return true;
}

// Whether the field of F (in x) contains the quadratic field of T (in y):
// T has a root there.
bool contains_quadratic(GEN F, GEN T) {
  GEN Fy = alloc_typed((ulong)lg(F), t_POL);
  for (long i = 1; i < lg(F); i++) Fy[i] = F[i];
  set_varn(Fy, varn(T));
  GEN Tx = alloc_typed((ulong)lg(T), t_POL);
  for (long i = 1; i < lg(T); i++) Tx[i] = T[i];
  set_varn(Tx, 0);
  return lg(nfroots(nfinit0(Fy, 0, 4), Tx)) > 1;
}

// The field over Q of degree h whose compositum with k (of polynomial T)
// is the class field of the relative polynomial P, abelian over k and
// dihedral over Q: the field fixed by an involution that moves k.
GEN descend_to_Q(GEN T, GEN P, long h) {
  GEN A = polresultant(T, lift_v(P, -1), varn(T), 0);
  if (h == 1) return polredabs0(A, 16);
  GEN gal = galoisinit(A, nullptr), elts = nullptr;
  galois_group_arg(gal, &elts);
  if (!elts) vesk_error(e_BUG, "quadhilbertreal (group)");
  for (long i = 1; i < lg(elts); i++) {
    GEN s = comp(elts, i);
    if (!is_involution(s)) continue;
    GEN F = galoisfixedfield(gal, s, 1, 0);
    if (typ(F) == t_VEC) F = comp(F, 1);
    if (degpol(F) != h) continue;
    // A group of odd order has no involution: only for even h can the
    // involution fix k.
    if (!(h & 1) && contains_quadratic(F, T)) continue;
    return polredabs0(F, 16);
  }
  vesk_error(e_BUG, "quadhilbertreal (no involution)");
  return nullptr;
}

// The genus field of Q(sqrt D) when its class group has exponent 2.
GEN genus_field(GEN D, long h) {
  GEN Dp = D;
  if (Z_mod_word(D, 4) == 0) Dp = gquotient(D, int_from_word(4));
  GEN divs = divisors(Dp);
  GEN P = pol_x(0);
  long deg = 1;
  for (long i = 1; i < lg(divs) && deg < h; i++) {
    GEN d = comp(divs, i);
    if (gcomparesg(1, d) >= 0 || Z_mod_word(d, 4) != 1) continue;
    GEN q = gminus(gpow_word(pol_x(0), 2), d);
    GEN c = deg == 1 ? q : comp(compositum(P, q), 1);
    if (degpol(c) == deg) continue;  // d already in the field
    P = c;
    deg = degpol(P);
  }
  return polredabs0(P, 16);
}

}  // namespace

GEN quadhilbertreal(GEN D, long prec) {
  ulong av = avma;
  debug_push(0);
  GEN q = quadclassunit(D, 0, nullptr, prec);
  debug_push(-1);
  long h = int_to_word(comp(q, 1));
  if (h == 1) {
    avma = av;
    return pol_x(0);
  }
  GEN T = quadpoly(D, var_of_name("y"));
  for (long raises = 0;; raises++) {
    ulong av2 = avma;
    GEN bnf = bnfinit0(T, 1, nullptr, prec);
    if (debug_level >= 2) timer_msg("Compute Cl(k)");
    GEN cyc = clgp_get_cyc(bnf_get_clgp(bnf));
    if (gtestequal(comp(cyc, 1), gen_2)) return gc_result(av, genus_field(D, h));
    GEN r = with_trap(
        e_PREC,
        [&]() -> GEN {
          GEN bnr = Buchray(bnf, gen_1, 5);
          return bnrstark_core(bnr, diag_of(bnr_get_cyc(bnr)), prec);
        },
        []() -> GEN { return nullptr; });
    if (r) {
      if (typ(r) == t_POL) return gc_result(av, descend_to_Q(T, r, h));
      // The pieces over the cyclic factors: their compositum over Q.
      GEN F = nullptr;
      for (long i = 1; i < lg(r); i++) {
        GEN Pi = comp(r, i);
        GEN Fi = descend_to_Q(T, Pi, degpol(Pi));
        F = F ? comp(compositum(F, Fi), 1) : Fi;
      }
      return gc_result(av, polredabs0(F, 16));
    }
    avma = av2;
    if (raises == QHR_MAX_RAISES) vesk_error(e_PREC, "quadhilbertreal");
    prec += 3;
    if (debug_level >= 1) vesk_warn(e_WARNPREC, "quadhilbertreal", prec);
  }
}

}  // namespace vesk
