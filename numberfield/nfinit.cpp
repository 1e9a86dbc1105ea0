// nfinit: the nf record of a defining polynomial, optionally with the
// polynomial replaced by a reduced one defining the same field.
#include "generic/perm.h"
#include "kernel/int.h"
#include "linalg/linalg.h"
#include "numberfield/numberfield.h"
#include "arith/modular.h"
#include "polynomials/polynomials.h"

namespace vesk {

namespace {

enum : long { NF_ORIGIN = 1, NF_PARTIAL = 2, NF_FULL = 8 };

// The basis polynomials composed with a modulo Q, as the Hermite basis of
// the lattice they span (Z[root of Q] lies inside it).
GEN basis_through(GEN bas, GEN a, GEN Q) {
  long n = lg(bas) - 1, v = varn(Q);
  GEN C = alloc_typed((ulong)n + 1, t_VEC);
  for (long i = 1; i <= n; i++) {
    GEN b = comp(bas, i);
    C[i] = (long)(typ(b) == t_POL ? RgX_RgXQ_compo(b, a, Q) : b);
  }
  GEN M = polvec_to_coeffmat(C, n), d;
  M = Q_kill_denom(M, &d);
  if (!d || gtestone(d)) return cols_to_polvec(mathnfmodid(M, gen_1), v);
  GEN H = mathnfmodid(M, d);
  return cols_to_polvec(gquotient(H, d), v);
}

// The reduction of flags 2 and 8: D gets the best polynomial and its basis;
// the old root, as a polynomial in the new one, is returned (null when the
// polynomial is kept).
GEN initalg_reduce(nf_build_data* D, long flag, GEN* roots) {
  GEN P = D->pol;
  long n = degpol(P), v = varn(P);
  if (n == 1) {
    GEN a = negation(pol_coef(P, 0));
    D->pol = pol_x(v);
    D->bas = make_vec1(gen_1);
    D->dx = gen_1;
    D->index = gen_1;
    D->basden = nullptr;
    return a;
  }
  GEN d = D->dx ? D->dx : gtimes(D->dK, sqr(D->index));
  polred_record R;
  R.limit = (flag & NF_PARTIAL) && n > 3 ? 3 : n;
  GEN best = polred_candidates(P, D->bas, nullptr, &R);
  if (!best) vesk_error(e_MISC, "you found a counter-example to a conjecture, please report!");
  GEN a = nullptr;
  if (gpolcomp_abs_disc(best, R.dbest, P, gabs(d, 0)) < 0) {
    GEN elt = comp(D->bas, R.ibest);
    best = pol_sign_normalize(best, &elt);
    if (debug_level >= 2) err_printf("xbest = %Z\n", best);
    a = polmod_reverse(elt, P);
    D->bas = basis_through(D->bas, a, best);
    D->pol = best;
    D->dx = poldisc(best, -1);
    D->index = sqrtint(gdivexact(D->dx, D->dK));
    D->basden = nullptr;
    lll_basis_step(D, roots);
  }
  if (debug_level) timer_msg("polred");
  return a;
}

}  // namespace

GEN initalg_all(GEN x, long flag, long prec) {
  ulong av = avma;
  nf_build_data D;
  nf_build_prepare(x, 0, nullptr, &D);
  GEN roots = nullptr;
  lll_basis_step(&D, &roots);
  if (D.lead && !(flag & (NF_PARTIAL | NF_FULL))) {
    vesk_warn(e_WARN, "non-monic polynomial. Result of the form [nf,c]");
    flag |= NF_ORIGIN | NF_PARTIAL;
  }
  GEN a = nullptr;
  if (flag & (NF_PARTIAL | NF_FULL)) a = initalg_reduce(&D, flag, &roots);
  if (degpol(D.pol) == 1) roots = nullptr;
  GEN nf = nf_build_record(&D, roots, prec);
  if (!(flag & NF_ORIGIN)) return gerepile_copy(av, nf);
  if (!a) a = pol_x(varn(D.pol));
  if (D.lead) a = gquotient(a, D.lead);
  return gerepile_copy(av, make_vec2(nf, make_polmod(a, D.pol)));
}

GEN nfinit0(GEN x, long flag, long prec) {
  static const long internal[] = {0, 0, NF_FULL, NF_FULL | NF_ORIGIN, NF_PARTIAL, NF_PARTIAL | NF_ORIGIN};
  if (flag < 0 || flag > 5) vesk_error(e_FLAG, "nfinit");
  return initalg_all(x, internal[flag], prec);
}

GEN initalg(GEN x, long prec) { return initalg_all(x, 0, prec); }
GEN initalgred(GEN x, long prec) { return initalg_all(x, NF_FULL, prec); }
GEN initalgred2(GEN x, long prec) { return initalg_all(x, NF_FULL | NF_ORIGIN, prec); }

}  // namespace vesk
