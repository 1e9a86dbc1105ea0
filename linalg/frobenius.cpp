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

// An invertible B with B M = F B, from the space of such solutions: a few
// fixed combinations of its basis are tried in turn.
static GEN similarity_basis_change(GEN M, GEN F) {
  long n = lg(M) - 1, N = n * n;
  GEN S = alloc_typed((ulong)N + 1, t_MAT);
  // unknown X(r, c) at index (c - 1) n + r; equation (i, j) of X M - F X
  for (long c = 1; c <= n; c++)
    for (long r = 1; r <= n; r++) {
      GEN col = zero_col(N);
      for (long j = 1; j <= n; j++) col[(j - 1) * n + r] = (long)gplus(comp(col, (j - 1) * n + r), mcoef(M, c, j));
      for (long i = 1; i <= n; i++) col[(c - 1) * n + i] = (long)gminus(comp(col, (c - 1) * n + i), mcoef(F, i, r));
      S[(c - 1) * n + r] = (long)col;
    }
  GEN K = ker(S);
  long k = lg(K) - 1;
  for (long attempt = 1; attempt <= 64; attempt++) {
    GEN x = zero_col(N), w = gen_1;
    for (long t = 1; t <= k; t++) {
      x = gplus(x, gtimes(w, comp(K, t)));
      w = int_from_word((attempt * (t + 3) * 7919 % 97) + 1);
    }
    GEN B = alloc_typed((ulong)n + 1, t_MAT);
    for (long c = 1; c <= n; c++) B[c] = (long)vec_slice(x, (c - 1) * n + 1, c * n);
    for (long c = 1; c <= n; c++) set_typ(comp(B, c), t_COL);
    if (!gtestzero(det(B))) return B;
  }
  vesk_error(e_MISC, "accuracy lost in matfrobenius");
}

GEN matfrobenius(GEN M, long flag, long v) {
  if (typ(M) != t_MAT) vesk_error(e_TYPE, "matfrobenius");
  if (v < 0) v = 0;
  if (gvar(M) <= v) vesk_error(e_MISC, "variable must have higher priority in matfrobenius");
  long n = lg(M) - 1;
  if (n && nrows(M) != n) vesk_error(e_NOTSQUARE, "matfrobenius");
  if (flag < 0 || flag > 2) vesk_error(e_FLAG, "matfrobenius");
  ulong av = avma;
  GEN D = invariant_factors(M, v);
  if (flag == 1) return gc_result(av, D);
  GEN F = frobenius_blocks(D, n);
  if (flag == 0) return gc_result(av, F);
  return gc_result(av, make_vec2(F, similarity_basis_change(M, F)));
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
