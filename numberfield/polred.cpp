// Polynomial reduction: the LLL-reduced basis change shared by every
// reduction, the characteristic polynomials of the reduced basis, the
// candidate order and the best-candidate test, and the polred commands.
#include "generic/perm.h"
#include "kernel/int.h"
#include "linalg/linalg.h"
#include "numberfield/numberfield.h"
#include "polynomials/polynomials.h"

namespace vesk {

namespace {

bool pol_is_squarefree(GEN Q) {
  ulong av = avma;
  GEN g = srgcd(Q, derivpoly(Q));
  bool ok = typ(g) != t_POL || degpol(g) <= 0;
  avma = av;
  return ok;
}

// The order of the reduced polynomials: degree, then the coefficients from
// the top (a squarefree part may have a smaller degree).
long cmp_pol_coeffs(void*, GEN a, GEN b) {
  if (lg(a) != lg(b)) return lg(a) < lg(b) ? -1 : 1;
  for (long j = lg(a) - 1; j >= 2; j--) {
    long s = Z_cmp(comp(a, j), comp(b, j));
    if (s) return s;
  }
  return 0;
}

}  // namespace

long gpolcomp_abs_disc(GEN p, GEN dp, GEN q, GEN dq) {
  long s = Z_abs_cmp(dp, dq);
  if (s) return s;
  for (long j = lg(p) - 2; j >= 2; j--) {
    s = Z_abs_cmp(comp(p, j), comp(q, j));
    if (s) return s;
  }
  return 0;
}

long gpolcomp(GEN p, GEN q) {
  if (degpol(p) != degpol(q)) vesk_error(e_BUG, "gpolcomp (different degrees)");
  ulong av = avma;
  long s = gpolcomp_abs_disc(p, gabs(poldisc(p, -1), 0), q, gabs(poldisc(q, -1), 0));
  avma = av;
  return s;
}

GEN pol_sign_normalize(GEN P, GEN* elt) {
  long n = degpol(P);
  for (long i = n - 1; i >= 0; i -= 2) {
    long s = sgn(pol_coef(P, i));
    if (!s) continue;
    if (s > 0) {
      P = gdup(P);
      for (long j = n - 1; j >= 0; j -= 2) P[j + 2] = (long)negation(pol_coef(P, j));
      if (elt) *elt = negation(*elt);
    }
    break;
  }
  return P;
}

void lll_basis_step(nf_build_data* D, GEN* roots) {
  long n = degpol(D->pol);
  if (debug_level) timer_lap2();
  GEN U;
  if (D->r1 == n) {
    GEN T = basis_trace_form(D->pol, D->bas);
    long k = 1;
    U = lllfp(&k, T, 100, 0, 4, 1);
    if (k != 1) lll_swap(U, 1, k);
    if (roots) *roots = nullptr;
  } else
    U = get_red_G(D, roots);
  GEN B = alloc_typed((ulong)n + 1, t_VEC);
  for (long j = 1; j <= n; j++) {
    GEN c = comp(U, j), s = gen_0;
    for (long i = 1; i <= n; i++)
      if (sgn(comp(c, i))) s = gplus(s, gtimes(comp(c, i), comp(D->bas, i)));
    B[j] = (long)s;
  }
  D->bas = B;
  D->basden = nullptr;
  if (debug_level) timer_msg("LLL basis");
}

GEN polred_best_check(polred_record* R, GEN Q) {
  R->count++;
  if (R->count > R->limit && R->best) return R->best;
  if (!pol_is_squarefree(Q)) return R->count == R->limit ? R->best : nullptr;
  if (debug_level >= 4) err_printf("%Z\n", Q);
  GEN d = gabs(poldisc(Q, -1), 0);
  if (!R->best || gpolcomp_abs_disc(Q, d, R->best, R->dbest) < 0) {
    R->best = Q;
    R->dbest = d;
    R->ibest = R->count;
  }
  return R->count >= R->limit ? R->best : nullptr;
}

GEN polred_sort_unique(GEN polys, GEN* elements) {
  long n = lg(polys) - 1;
  GEN perm = sort_perm(polys, n, nullptr, cmp_pol_coeffs);
  GEN P = alloc_typed((ulong)n + 1, t_VEC), E = elements ? alloc_typed((ulong)n + 1, t_VEC) : nullptr;
  long m = 0;
  for (long i = 1; i <= n; i++) {
    GEN q = comp(polys, perm[i]);
    if (m && gtestequal(q, comp(P, m))) continue;
    m++;
    P[m] = (long)q;
    if (E) E[m] = (long)comp(*elements, perm[i]);
  }
  set_lg(P, m + 1);
  if (E) {
    set_lg(E, m + 1);
    *elements = E;
  }
  return P;
}

GEN polred_candidates(GEN P, GEN w, GEN* elements, polred_record* R) {
  long n = lg(w) - 1, v = varn(P);
  GEN polys = R ? nullptr : alloc_typed((ulong)n + 1, t_VEC);
  GEN elts = R ? nullptr : alloc_typed((ulong)n + 1, t_VEC);
  for (long i = 1; i <= n; i++) {
    if (debug_level >= 3) {
      err_printf("i = %ld\n", i);
      err_flush();
    }
    GEN wi = comp(w, i);
    GEN Q = charpoly_mod(wi, P, v);
    if (R) {
      GEN b = polred_best_check(R, Q);
      if (b) return b;
      continue;
    }
    GEN g = srgcd(Q, derivpoly(Q));
    if (typ(g) == t_POL && degpol(g) > 0) Q = gquotient(Q, g);
    Q = pol_sign_normalize(Q, &wi);
    if (debug_level >= 4) err_printf("%Z\n", Q);
    polys[i] = (long)Q;
    elts[i] = (long)wi;
  }
  if (R) return nullptr;
  polys = polred_sort_unique(polys, &elts);
  if (elements) *elements = elts;
  return polys;
}

namespace {

GEN vec_as_col(GEN v) {
  GEN c = alloc_typed((ulong)lg(v), t_COL);
  for (long i = 1; i < lg(v); i++) c[i] = v[i];
  return c;
}

GEN polred_core(GEN x, long flag, GEN fa) {
  ulong av = avma;
  if (fa && gtestzero(fa)) fa = nullptr;
  nf_build_data D;
  nf_build_prepare(x, (flag & 1) ? 16 : 0, fa, &D);
  if (D.lead) vesk_error(e_IMPL, "polred for non-monic polynomial");
  lll_basis_step(&D, nullptr);
  GEN elts;
  GEN polys = polred_candidates(D.pol, D.bas, &elts, nullptr);
  if (!(flag & 2)) return gerepile_copy(av, polys);
  GEN M = make_mat2(vec_as_col(elts), vec_as_col(polys));
  return gerepile_copy(av, M);
}

}  // namespace

GEN polred0(GEN x, long flag, GEN fa) { return polred_core(x, flag, fa); }
GEN polred(GEN x) { return polred_core(x, 0, nullptr); }
GEN smallpolred(GEN x) { return polred_core(x, 1, nullptr); }
GEN factoredpolred(GEN x, GEN fa) { return polred_core(x, 0, fa); }
GEN polred2(GEN x) { return polred_core(x, 2, nullptr); }
GEN smallpolred2(GEN x) { return polred_core(x, 3, nullptr); }
GEN factoredpolred2(GEN x, GEN fa) { return polred_core(x, 2, fa); }

GEN polredord(GEN x) {
  if (typ(x) != t_POL) vesk_error(e_TYPE, "ordred");
  if (lg(x) == 2 || !gtestone(pol_lead(x))) vesk_error(e_IMPL, "ordred");
  ulong av = avma;
  long n = degpol(x);
  GEN id = alloc_typed((ulong)n + 1, t_VEC);
  for (long i = 1; i <= n; i++) id[i] = (long)pol_mono(gen_1, i - 1, varn(x));
  return gerepile_copy(av, polred_core(make_vec2(x, id), 0, nullptr));
}

GEN ordred(GEN x, long) { return polredord(x); }

}  // namespace vesk
