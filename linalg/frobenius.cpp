// Frobenius (rational canonical) forms and minimal polynomials: the
// invariant factors are the Smith form of M - v Id over polynomials in v.
#include "linalg/linalg_local.h"

namespace vesk {

using namespace lin;

GEN frobenius_blocks(GEN D, long n) {
  GEN M = zero_mat_fresh(n, n);
  long s = 0;
  for (long k = 1; k < lg(D); k++) {
    GEN P = comp(D, k);
    long d = degpol(P);
    if (d <= 0) continue;
    if (s + d > n) vesk_error(e_MISC, "accuracy lost in matfrobenius");
    GEN lc = pol_lead(P);
    for (long i = 1; i < d; i++) entry(M, s + i + 1, s + i) = gen_1;
    for (long i = 0; i < d; i++) entry(M, s + i + 1, s + d) = negation(gquotient(pol_coef(P, i), lc));
    s += d;
  }
  if (s != n) vesk_error(e_MISC, "accuracy lost in matfrobenius");
  return M;
}

static GEN invariant_factors(GEN M, long v) {
  GEN A = gaddmat(negation(pol_x(v)), M);
  return matsnf(A, 6);
}

// P(F) e_p for a polynomial (or scalar) P in the variable v: the column
// p of P evaluated at the matrix F, by Horner on vectors.
static GEN eval_at_matrix_col(GEN P, long v, GEN F, long p) {
  long n = lg(F) - 1;
  GEN e = zero_col(n);
  e[p] = (long)gen_1;
  if (typ(P) != t_POL || varn(P) != v) return gtimes(P, e);
  GEN acc = zero_col(n), w = e;
  for (long i = 2; i < lg(P); i++) {
    GEN c = comp(P, i);
    if (!gtestzero(c)) acc = gplus(acc, gtimes(c, w));
    if (i + 1 < lg(P)) w = gtimes(F, w);
  }
  return acc;
}

// B with M = B^-1 F B from U (M - v Id) V = D.  Z^n as a module over
// polynomials in v through M is the quotient by the columns of M - v Id;
// U carries it onto the sum of the cyclic modules of the factors, whose
// generators are the first basis vectors of F's blocks.  So column j of B
// is the sum over the factors k of U(k, j) evaluated at F applied to the
// first vector of block k, a map of modules: B M = F B, onto, invertible.
// (The relations -v e_p + e_(p+1) inside a block evaluate to zero, so they
// add nothing.)
static GEN frobenius_basis_change(GEN U, GEN d, GEN F, long v) {
  long n = lg(F) - 1;
  GEN B = alloc_typed((ulong)n + 1, t_MAT);
  for (long j = 1; j <= n; j++) {
    GEN col = zero_col(n);
    long s = 0;
    for (long k = 1; k < lg(d); k++) {
      GEN P = comp(d, k);
      long dk = typ(P) == t_POL ? degpol(P) : 0;
      if (dk <= 0) continue;
      GEN u = mcoef(U, k, j);
      if (!gtestzero(u)) col = gplus(col, eval_at_matrix_col(u, v, F, s + 1));
      s += dk;
    }
    B[j] = (long)col;
  }
  return B;
}

GEN matfrobenius(GEN M, long flag, long v) {
  if (typ(M) != t_MAT) vesk_error(e_TYPE, "matfrobenius");
  if (v < 0) v = 0;
  if (gvar(M) <= v) vesk_error(e_MISC, "variable must have higher priority in matfrobenius");
  long n = lg(M) - 1;
  if (n && nrows(M) != n) vesk_error(e_NOTSQUARE, "matfrobenius");
  if (flag < 0 || flag > 2) vesk_error(e_FLAG, "matfrobenius");
  ulong av = avma;
  if (flag < 2) {
    GEN D = invariant_factors(M, v);
    if (flag == 1) return gc_result(av, D);
    return gc_result(av, frobenius_blocks(D, n));
  }
  GEN z = matsnf(gaddmat(negation(pol_x(v)), M), 3), U = comp(z, 1), D = comp(z, 3);
  GEN d = alloc_typed((ulong)n + 1, t_VEC), f = alloc_typed((ulong)n + 1, t_VEC);
  long r = 0;
  for (long i = 1; i <= n; i++) {
    GEN P = mcoef(D, i, i);
    d[i] = (long)P;
    if (typ(P) == t_POL && degpol(P) > 0) f[++r] = (long)P;  // the trailing ones left out
  }
  set_lg(f, (ulong)r + 1);
  GEN F = frobenius_blocks(f, n);
  return gc_result(av, gdup(make_vec2(F, frobenius_basis_change(U, d, F, v))));
}

static bool is_squarefree_pol(GEN T) {
  ulong av = avma;
  GEN g = gcd(T, deriv(T, -1));
  bool r = typ(g) != t_POL || degpol(g) <= 0;
  avma = av;
  return r;
}

GEN minpoly(GEN A, long v) {
  if (v < 0) v = 0;
  ulong av = avma;
  if (typ(A) == t_POLMOD && !is_squarefree_pol(comp(A, 1))) {
    GEN P = RgXQ_minpoly(comp(A, 2), comp(A, 1));
    P = gdup(P);
    set_varn(P, v);
    return gc_result(av, gquotient(P, pol_lead(P)));
  }
  if (typ(A) != t_MAT) {
    if (typ(A) > t_POLMOD) vesk_error(e_TYPE, "minpoly");
    GEN P = easychar(A, v, nullptr);
    GEN dP = deriv(P, -1);
    if (gtestzero(dP)) return gc_result(av, P);
    GEN g = gcd(P, dP);
    if (typ(g) == t_POL && degpol(g) > 0) P = poldivrem(P, gquotient(g, pol_lead(g)), DIV_QUOT);
    return gc_result(av, P);
  }
  if (lg(A) == 1) return pol_1(v);
  GEN D = matfrobenius(A, 1, v);
  return gc_result(av, gdup(comp(D, 1)));
}

}  // namespace vesk
