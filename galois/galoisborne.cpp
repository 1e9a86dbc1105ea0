// Bounds for the p-adic computation of automorphisms: the complex roots of
// T, the products of their differences, the denominator of the
// automorphisms, the inverse Vandermonde matrix over the reals and from it
// the exponents to which the l-adic roots must be known.
#include "galois/galois_local.h"

#include "ideals/ideals.h"
#include "kernel/int.h"
#include "kernel/real.h"
#include "numberfield/maxord.h"
#include "polfactor/polfactor.h"
#include "polynomials/modp.h"
#include "polynomials/polynomials.h"

namespace vesk {

// Keeps a running maximum of the absolute values, so a vector with complex entries gives a real
// result. An empty vector gives a real zero.
GEN vec_maxabs(GEN v, long prec) {
  long l = lg(v);
  if (l == 1) return real_zero_prec(prec);
  GEN m = gabs((GEN)v[1], prec);
  for (long i = 2; i < l; i++) {
    GEN a = gabs((GEN)v[i], prec);
    if (gcompare(a, m) > 0) m = a;
  }
  return m;
}

// Returns the largest row sum of absolute values. For a vector v whose entries are at most B in
// absolute value, the entries of M*v are then at most B times this number, which is how
// galoisborne uses it.
GEN matrix_row_abs_max(GEN M, long prec) {
  long nc = lg(M);
  if (nc == 1) return real_zero_prec(prec);
  long nr = lg((GEN)M[1]);
  GEN best = real_zero_prec(prec);
  for (long k = 1; k < nr; k++) {
    GEN s = real_zero_prec(prec);
    for (long i = 1; i < nc; i++) s = gplus(s, gabs(comp((GEN)M[i], k), prec));
    if (gcompare(s, best) > 0) best = s;
  }
  return best;
}

GEN initgaloisborne(GEN T, GEN den, long prec, GEN* pL, GEN* pprep, GEN* pdis) {
  long n = degpol(T);
  if (debug_level > 3) timer_lap2();
  GEN L = roots_tidy(T, prec);
  if (debug_level > 3) timer_msg("roots");
  // prep[i] = prod_{j != i} (L_i - L_j)
  GEN prep = alloc_typed((ulong)n + 1, t_VEC);
  for (long i = 1; i <= n; i++) {
    // d has n - 1 slots; k advances only when j differs from i, so the zero difference L_i - L_i
    // stays out of the product.
    GEN d = alloc_typed((ulong)n, t_VEC);
    for (long j = 1, k = 1; j <= n; j++)
      if (j != i) d[k++] = (long)gminus((GEN)L[i], (GEN)L[j]);
    prep[i] = (long)vec_prod_tree(d, gtimes);
  }
  if (!den) {
    GEN a = alloc_typed((ulong)n + 1, t_VEC);
    for (long i = 1; i <= n; i++) a[i] = (long)gabs((GEN)prep[i], prec);
    // For monic T, prep[i] is T'(L_i), so the product of the absolute values is the absolute
    // discriminant. Its base-2 logarithm e, plus one, is the size passed to ZX_discr_bound.
    GEN x = vec_prod_tree(a, mp_mul);
    long e;
    {
      quiet_traces q;
      e = Z_ceil_log(cvtoi_plus_err(x), gen_2, nullptr);
    }
    GEN dis = ZX_discr_bound(T, (ulong)e + 1);
    den = IndexPartial(T, dis);
    if (pdis) *pdis = dis;
  } else if (typ(den) != t_INT || sgn(den) <= 0)
    vesk_error(e_MISC, "incorrect denominator in initgaloisborne: %Z", den);
  if (pL) *pL = L;
  if (pprep) *pprep = prep;
  return den;
}

// Column i holds the coefficients of T / (X - L_i) times den / prep[i], the Lagrange polynomial
// that is den at L_i and 0 at the other roots. So M times a vector of values gives den times the
// interpolating polynomial.
GEN vandermondeinverse(GEN L, GEN T, GEN den, GEN prep) {
  ulong av = avma;
  long n = lg(L) - 1;
  GEN M = alloc_typed((ulong)n + 1, t_MAT);
  for (long i = 1; i <= n; i++) {
    GEN q = RgX_div_linear(T, (GEN)L[i], nullptr);
    GEN z = gquotient(den, (GEN)prep[i]);
    GEN c = alloc_typed((ulong)n + 1, t_COL);
    for (long k = 1; k <= n; k++) c[k] = (long)(k - 1 <= degpol(q) ? gtimes(pol_coef(q, k - 1), z) : gen_0);
    M[i] = (long)c;
  }
  return gerepile_copy(av, M);
}

GEN galoisborne(GEN T, GEN den, galois_bound* gb) {
  ulong ltop = avma;
  long n = degpol(T);
  long prec = ZX_max_lgefint(T);
  GEN L, prep;
  GEN d = initgaloisborne(T, den, prec, &L, &prep, nullptr);
  GEN dclone = nullptr;
  // A denominator computed here is cloned to the heap and freed by the scope guard on exit; a
  // caller's den is used as it is.
  if (!den) d = dclone = gtoheap(d);
  scope_exit release([&] {
    if (dclone) bloc_kill(dclone);
  });
  if (debug_level > 3) timer_lap2();
  GEN M = vandermondeinverse(L, gtimes(T, real_one(prec)), d, prep);
  if (debug_level > 3) timer_msg("vandermondeinverse");
  GEN borne = matrix_row_abs_max(M, prec), maxr = vec_maxabs(L, prec);
  GEN borneabs = gplussg(1, gmulsg(n, gpow_word(maxr, n)));
  GEN borneroots = gplussg(1, gtimes(borne, maxr));
  gb->valsol = Z_ceil_log(cvtoi_plus_err(gmul2n(borneroots, 34)), gb->l, nullptr);
  gb->valabs = Z_ceil_log(cvtoi_plus_err(gmul2n(borneabs, 2)), gb->l, nullptr);
  // Keeping valabs at least valsol makes ladicabs a multiple of ladicsol.
  if (gb->valabs < gb->valsol) gb->valabs = gb->valsol;
  if (debug_level > 3) err_printf("GaloisConj:val1=%ld val2=%ld\n", gb->valsol, gb->valabs);
  GEN bornesol = cvtoi_plus_err(gmul2n(borneroots, 1));
  if (debug_level > 8) err_printf("GaloisConj: Bound %Z\n", borneroots);
  GEN ladicsol = Z_pow_word(gb->l, (ulong)gb->valsol);
  GEN ladicabs = Z_pow_word(gb->l, (ulong)gb->valabs);
  // Residues modulo ladicsol that stand for integers in [-bornesol, bornesol] lie either at or
  // below bornesol or at or above lbornesol.
  GEN lbornesol = Z_sub(ladicsol, bornesol);
  // d may be the heap clone that dies on return, so the result is a duplicate of it.
  GEN res = den ? den : gdup(d);
  GEN* vars[] = {&bornesol, &ladicsol, &ladicabs, &lbornesol, &res};
  gerepile_many(ltop, vars, 5);
  gb->bornesol = bornesol;
  gb->ladicsol = ladicsol;
  gb->ladicabs = ladicabs;
  gb->lbornesol = lbornesol;
  return res;
}

}  // namespace vesk
