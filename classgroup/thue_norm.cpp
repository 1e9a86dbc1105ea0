// The norm equation N(alpha) = a for integral elements of a number field:
// the integral ideals of norm |a| are products of prime ideals above the
// primes dividing a; the principal ones give the elements, one for each
// ideal, and the sign of the norm is mended with a unit of norm -1 when
// the field has one.
#include "arith/factoring.h"
#include "classgroup/classgroup.h"
#include "ideals/ideals.h"
#include "kernel/kernel.h"
#include "numberfield/numberfield.h"
#include "polynomials/polynomials.h"
#include "runtime/runtime.h"

#include <numeric>

namespace vesk {

namespace {

// The exponent vectors of the ideals of norm |a| in the class of 1.
struct intnorm_state {
  long np;        // prime ideals
  GEN primes;     // t_VEC of the prime ideals, above p_1 first
  long* f;        // f(P_i) / g
  long* budget;   // v_p(a) / g, stored at the first ideal above p
  long* inext;    // the first ideal above the next prime, 0 after the last
  long* S;        // the current exponents
  GEN coords;     // class-group coordinates of each P_i, or null
  GEN cyc;        // orders of the class group
  GEN found;      // t_VEC of t_VECSMALL, grown by doubling
  long nfound;
};

void intnorm_record(intnorm_state& st) {
  if (st.coords) {
    long k = lg(st.cyc) - 1;
    for (long j = 1; j <= k; j++) {
      ulong av = avma;
      GEN sum = gen_0;
      for (long i = 1; i <= st.np; i++)
        if (st.S[i]) sum = gplus(sum, gmulsg(st.S[i], comp(comp(st.coords, i), j)));
      bool zero = gtestzero(gremainder(sum, comp(st.cyc, j)));
      avma = av;
      if (!zero) return;
    }
  }
  if (st.nfound + 1 >= lg(st.found)) {
    long l = lg(st.found);
    GEN w = alloc_typed((ulong)(2 * l), t_VEC);
    for (long i = 1; i < l; i++) w[i] = st.found[i];
    for (long i = l; i < 2 * l; i++) w[i] = (long)gen_0;
    st.found = w;
  }
  GEN v = alloc_typed((ulong)st.np + 1, t_VECSMALL);
  for (long i = 1; i <= st.np; i++) v[i] = st.S[i];
  st.found[++st.nfound] = (long)v;
  if (debug_level > 2) err_printf("sol = %Z\n", v);
}

// Ideal i onwards, left the budget u for the prime of ideal i; last the
// last ideal above that prime.
void intnorm_enumerate(intnorm_state& st, long i, long u, long last) {
  if (i > st.np) {
    intnorm_record(st);
    return;
  }
  if (i == last) {
    // the last ideal above p takes the whole remaining budget
    if (u % st.f[i]) return;
    st.S[i] = u / st.f[i];
    long nx = st.inext[i];
    if (!nx) intnorm_record(st);
    else {
      long nlast = st.inext[nx] ? st.inext[nx] - 1 : st.np;
      intnorm_enumerate(st, nx, st.budget[nx], nlast);
    }
    return;
  }
  for (long e = 0; e * st.f[i] <= u; e++) {
    st.S[i] = e;
    intnorm_enumerate(st, i + 1, u - e * st.f[i], last);
  }
}

GEN empty_vec() { return alloc_typed(1, t_VEC); }

// The elements of norm +-a, up to units, as polynomials.
GEN intnorm_abs_solutions(GEN bnf, GEN a) {
  if (typ(a) != t_INT) vesk_error(e_MISC, "expected an integer in bnfisintnorm");
  if (gtestzero(a)) return make_vec1(gen_0);
  if (gtestone(a)) return make_vec1(gen_1);
  GEN nf = bnf_get_nf(bnf);
  long v = nf_get_varn(nf);
  GEN absa = gabs(a, 0);
  if (gtestone(absa)) return make_vec1(gen_1);
  GEN F = Z_factor_full(absa), Pr = comp(F, 1), Ex = comp(F, 2);
  long lp = lg(Pr);
  // Count the prime ideals first.
  GEN decs = alloc_typed((ulong)lp, t_VEC);
  long np = 0;
  for (long k = 1; k < lp; k++) {
    decs[k] = (long)idealprimedec(nf, comp(Pr, k));
    np += lg(comp(decs, k)) - 1;
  }
  intnorm_state st;
  st.np = np;
  st.primes = alloc_typed((ulong)np + 1, t_VEC);
  GEN words = alloc_typed((ulong)(4 * (np + 1)) + 1, t_VECSMALL);
  st.f = words + 1;
  st.budget = st.f + np + 1;
  st.inext = st.budget + np + 1;
  st.S = st.inext + np + 1;
  long i = 0;
  for (long k = 1; k < lp; k++) {
    GEN dec = comp(decs, k);
    long vp = gtolong(comp(Ex, k)), g = 0;
    for (long j = 1; j < lg(dec); j++) g = std::gcd(g, gtolong(pr_get_f(comp(dec, j))));
    if (g <= 0) vesk_error(e_BUG, "bnfisintnorm");
    if (vp % g) {
      if (debug_level > 2) err_printf("gcd f_P  does not divide n_p\n");
      return empty_vec();
    }
    long first = i + 1;
    for (long j = 1; j < lg(dec); j++) {
      i++;
      st.primes[i] = (long)comp(dec, j);
      st.f[i] = gtolong(pr_get_f(comp(dec, j))) / g;
      st.budget[i] = vp / g;
      st.S[i] = 0;
    }
    for (long j = first; j <= i; j++) st.inext[j] = k + 1 < lp ? i + 1 : 0;
  }
  st.coords = nullptr;
  st.cyc = clgp_get_cyc(bnf_get_clgp(bnf));
  if (lg(st.cyc) > 1) {
    st.coords = alloc_typed((ulong)np + 1, t_VEC);
    bool all_zero = true;
    for (long j = 1; j <= np; j++) {
      st.coords[j] = (long)isprincipal(bnf, comp(st.primes, j));
      if (!gtestzero(comp(st.coords, j))) all_zero = false;
    }
    if (all_zero) st.coords = nullptr;
  }
  st.found = const_typed(t_VEC, 511, gen_0);
  st.nfound = 0;
  long last1 = st.inext[1] ? st.inext[1] - 1 : np;
  intnorm_enumerate(st, 1, st.budget[1], last1);
  if (debug_level > 2) err_printf("Partial = %ld\n", st.nfound);

  GEN res = alloc_typed((ulong)st.nfound + 1, t_VEC);
  long nres = 0;
  for (long k = 1; k <= st.nfound; k++) {
    GEN S = comp(st.found, k), e = alloc_typed((ulong)np + 1, t_COL);
    for (long j = 1; j <= np; j++) e[j] = (long)int_from_word(S[j]);
    GEN x = isprincipal_flags(bnf, st.primes, e, nullptr, 0x202);
    if (typ(x) == t_INT) continue;  // not principal
    GEN z = basistoalg(nf, x);
    if (typ(z) == t_POLMOD) z = comp(z, 2);
    if (typ(z) == t_POL && varn(z) != v) z = gtopoly(z, v, 0);
    res[++nres] = (long)z;
  }
  set_lg(res, (ulong)(nres + 1));
  return res;
}

// The sign of the norm of the polynomial x modulo the monic T.
long norm_sign(GEN T, GEN x) {
  ulong av = avma;
  long s;
  if (typ(x) != t_POL) {
    s = gsigne(x);
    if (!(degpol(T) & 1) && s < 0) s = 1;
  } else
    s = gsigne(resultant(T, x));
  avma = av;
  return s;
}

}  // namespace

GEN bnfisintnorm(GEN x, GEN a) {
  ulong av = avma;
  GEN bnf = checkbnf(x), nf = bnf_get_nf(bnf), T = nf_get_pol(nf);
  GEN cand = intnorm_abs_solutions(bnf, a);
  long sa = gsigne(a), l = lg(cand), n = degpol(T);
  GEN res = alloc_typed((ulong)l, t_VEC);
  long k = 0;
  GEN unit = nullptr;  // a unit of norm -1, looked for once
  bool looked = false;
  for (long j = 1; j < l; j++) {
    GEN z = comp(cand, j);
    if (!sa || norm_sign(T, z) == sa) {
      res[++k] = (long)z;
      continue;
    }
    if (!looked) {
      looked = true;
      if (debug_level > 2) err_printf("looking for a fundamental unit of norm -1\n");
      if (n & 1)
        unit = gen_m1;
      else {
        GEN Sg = bnfsignunit(bnf), fu = bnfunit(bnf);
        for (long c = 1; c < lg(Sg) && !unit; c++) {
          GEN col = comp(Sg, c);
          long neg = 0;
          for (long i = 1; i < lg(col); i++)
            if (gsigne(comp(col, i)) < 0) neg++;
          if (neg & 1) {
            unit = comp(fu, c);
            if (typ(unit) == t_POLMOD) unit = comp(unit, 2);
          }
        }
      }
    }
    if (unit)
      res[++k] = (long)gremainder(gtimes(z, unit), T);
    else if (debug_level > 2)
      err_printf("%Z eliminated because of sign\n", z);
  }
  set_lg(res, (ulong)(k + 1));
  return gc_result(av, res);
}

}  // namespace vesk
