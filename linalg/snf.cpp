// Smith normal forms over the integers and over polynomial rings, with
// their unimodular transformations, the Hermite form with a row
// permutation, Frobenius (rational canonical) forms and minimal
// polynomials.
//
// Convention: D = U x V with U, V unimodular; the divisors are non-negative
// (monic over polynomials), each divisible by the next, the zero divisors
// first and the largest next, on the diagonal of the bottom-right square
// block of D.
#include "linalg/linalg_local.h"

namespace vesk {

using namespace lin;

static void swap_words(GEN a, long i, long j) {
  long t = a[i];
  a[i] = a[j];
  a[j] = t;
}

// ---------------------------------------------------------------------------
// Hermite form with a row permutation.

static GEN col_sub_mul(GEN X, GEN q, GEN Y) {
  long l = lg(X);
  GEN z = alloc_typed((ulong)l, t_COL);
  for (long i = 1; i < l; i++) z[i] = (long)Z_sub(comp(X, i), Z_mul(q, comp(Y, i)));
  return z;
}

static void perm_negate(GEN A, GEN U, long k) {
  A[k] = (long)negation(comp(A, k));
  if (U) U[k] = (long)negation(comp(U, k));
}

// Every earlier pivot column t < k reduced by column k at row i.
static void perm_reduce_earlier(GEN A, GEN U, GEN l, long k, long i) {
  GEN p = mcoef(A, i, k);
  for (long t = 1; t < k; t++) {
    if (!l[t]) continue;
    GEN q = Z_divrem_floor(mcoef(A, i, t), p, DIV_QUOT);
    if (!sgn(q)) continue;
    A[t] = (long)col_sub_mul(comp(A, t), q, comp(A, k));
    if (U) U[t] = (long)col_sub_mul(comp(U, t), q, comp(U, k));
  }
}

GEN hnfperm(GEN A, GEN* ptU, GEN* ptP) {
  if (typ(A) != t_MAT) vesk_error(e_TYPE, "hnfperm");
  long n = lg(A) - 1;
  if (!n) {
    if (ptU) *ptU = empty_mat();
    if (ptP) *ptP = alloc_typed(1, t_VECSMALL);
    return empty_mat();
  }
  ulong av0 = avma;
  long m = nrows(A), r = 0;
  // the pivot bookkeeping lives below the collection mark
  GEN c = alloc_typed((ulong)m + 1, t_VECSMALL), l = alloc_typed((ulong)n + 1, t_VECSMALL);
  for (long i = 1; i <= m; i++) c[i] = 0;
  for (long j = 1; j <= n; j++) l[j] = 0;
  GEN P = alloc_typed((ulong)m + 1, t_VECSMALL);
  ulong av = avma, lim = gc_limit(av);
  A = mat_shallow_copy(A);
  GEN U = ptU ? matid(n) : nullptr;
  for (long j = 1; j <= n; j++) {
    for (long k = 1; k < j; k++) {
      long i = l[k];
      if (!i || !sgn(mcoef(A, i, j))) continue;
      ZC_elem(mcoef(A, i, j), mcoef(A, i, k), A, U, j, k);
      if (sgn(mcoef(A, i, k)) < 0) perm_negate(A, U, k);
      perm_reduce_earlier(A, U, l, k, i);
    }
    long i = m;
    while (i >= 1 && (c[i] || !sgn(mcoef(A, i, j)))) i--;
    if (i >= 1) {
      for (long t = i - 1; t >= 1; t--)
        if (sgn(mcoef(A, t, j)) && Z_abs_cmp(mcoef(A, t, j), mcoef(A, i, j)) < 0) i = t;
      P[++r] = i;
      l[j] = i;
      c[i] = j;
      if (sgn(mcoef(A, i, j)) < 0) perm_negate(A, U, j);
      perm_reduce_earlier(A, U, l, j, i);
    }
    if (avma < lim) {
      warn_collect("hnfperm", 0, 0);
      GEN* vars[] = {&A, &U};
      gerepile_many(av, vars, U ? 2 : 1);
    }
  }
  long k = r;
  for (long i = 1; i <= m; i++)
    if (!c[i]) P[++k] = i;
  for (long a = 1, b = m; a < b; a++, b--) swap_words(P, a, b);
  GEN H = alloc_typed((ulong)r + 1, t_MAT), Uf = U ? alloc_typed((ulong)n + 1, t_MAT) : nullptr;
  long h = r, u = n, f = 0;
  for (long j = 1; j <= n; j++) {
    if (l[j]) {
      GEN col = alloc_typed((ulong)m + 1, t_COL);
      for (long t = 1; t <= m; t++) col[t] = (long)mcoef(A, P[t], j);
      H[h--] = (long)col;
      if (Uf) Uf[u--] = U[j];
    } else if (Uf) {
      Uf[++f] = U[j];
    }
  }
  GEN z = gc_result(av0, gdup(make_vec3(H, Uf ? Uf : gen_0, P)));
  if (ptU) *ptU = comp(z, 2);
  if (ptP) *ptP = comp(z, 3);
  return comp(z, 1);
}

// ---------------------------------------------------------------------------
// The elimination engine shared by the integer and the polynomial forms.
// A (m x n) becomes diagonal by row operations (also applied to U) and
// column operations (applied to V), each divisor dividing the next.

namespace {

struct snf_state {
  GEN A, U, V;
  long m, n;
  bool poly;
};

// Size order of nonzero entries: absolute value, or degree.
long entry_size_cmp(const snf_state& s, GEN a, GEN b) {
  if (!s.poly) return Z_abs_cmp(a, b);
  long da = typ(a) == t_POL ? degpol(a) : 0, db = typ(b) == t_POL ? degpol(b) : 0;
  return da < db ? -1 : da > db;
}

bool is_zero_entry(GEN a) { return gtestzero(a); }

// Euclidean quotient of a by b.
GEN equot(const snf_state& s, GEN a, GEN b) {
  if (!s.poly) return Z_divrem_floor(a, b, DIV_QUOT);
  if (typ(b) != t_POL || degpol(b) <= 0) return gquotient(a, b);
  return poldivrem(a, b, DIV_QUOT);
}

GEN eremainder(const snf_state& s, GEN a, GEN b) {
  if (!s.poly) return Z_divrem_floor(a, b, DIV_REM);
  if (typ(b) != t_POL || degpol(b) <= 0) return gen_0;
  return poldivrem(a, b, DIV_REM);
}

// row i = row i - q row t, in A and U.
void row_submul(snf_state& s, long i, long t, GEN q) {
  for (long j = 1; j <= s.n; j++) entry(s.A, i, j) = gminus(mcoef(s.A, i, j), gtimes(q, mcoef(s.A, t, j)));
  for (long j = 1; j <= s.m; j++) entry(s.U, i, j) = gminus(mcoef(s.U, i, j), gtimes(q, mcoef(s.U, t, j)));
}

void col_submul_g(GEN M, long j, long t, GEN q) {
  GEN c = comp(M, j), d = comp(M, t);
  GEN z = alloc_typed((ulong)lg(c), t_COL);
  for (long i = 1; i < lg(c); i++) z[i] = (long)gminus(comp(c, i), gtimes(q, comp(d, i)));
  M[j] = (long)z;
}

void swap_rows(GEN M, long a, long b) {
  for (long j = 1; j < lg(M); j++) swap_words(comp(M, j), a, b);
}

void row_add(snf_state& s, long t, long i) {
  for (long j = 1; j <= s.n; j++) entry(s.A, t, j) = gplus(mcoef(s.A, t, j), mcoef(s.A, i, j));
  for (long j = 1; j <= s.m; j++) entry(s.U, t, j) = gplus(mcoef(s.U, t, j), mcoef(s.U, i, j));
}

// Moves the smallest nonzero entry of the block [t.., t..] to (t, t);
// false when the block is zero.
bool bring_pivot(snf_state& s, long t) {
  long bi = 0, bj = 0;
  for (long j = t; j <= s.n; j++)
    for (long i = t; i <= s.m; i++) {
      GEN e = mcoef(s.A, i, j);
      if (is_zero_entry(e)) continue;
      if (!bi || entry_size_cmp(s, e, mcoef(s.A, bi, bj)) < 0) {
        bi = i;
        bj = j;
      }
    }
  if (!bi) return false;
  if (bi != t) {
    swap_rows(s.A, t, bi);
    swap_rows(s.U, t, bi);
  }
  if (bj != t) {
    swap_words(s.A, t, bj);
    swap_words(s.V, t, bj);
  }
  return true;
}

// One pass clearing row and column t; true when both are clear.
bool clear_cross(snf_state& s, long t) {
  bool clean = true;
  GEN p = mcoef(s.A, t, t);
  for (long i = t + 1; i <= s.m; i++) {
    if (is_zero_entry(mcoef(s.A, i, t))) continue;
    row_submul(s, i, t, equot(s, mcoef(s.A, i, t), p));
    if (!is_zero_entry(mcoef(s.A, i, t))) clean = false;
  }
  for (long j = t + 1; j <= s.n; j++) {
    if (is_zero_entry(mcoef(s.A, t, j))) continue;
    GEN q = equot(s, mcoef(s.A, t, j), p);
    col_submul_g(s.A, j, t, q);
    col_submul_g(s.V, j, t, q);
    if (!is_zero_entry(mcoef(s.A, t, j))) clean = false;
  }
  return clean;
}

// A row i > t holding an entry that the pivot does not divide, else 0.
long undivided_row(const snf_state& s, long t) {
  GEN p = mcoef(s.A, t, t);
  for (long j = t + 1; j <= s.n; j++)
    for (long i = t + 1; i <= s.m; i++) {
      GEN e = mcoef(s.A, i, j);
      if (!is_zero_entry(e) && !is_zero_entry(eremainder(s, e, p))) return i;
    }
  return 0;
}

void collect_state(ulong av, snf_state& s) {
  GEN* vars[] = {&s.A, &s.U, &s.V};
  gerepile_many(av, vars, 3);
}

// Sign or leading coefficient made 1: row t of A and U divided by it.
void normalise_pivot(snf_state& s, long t) {
  GEN p = mcoef(s.A, t, t), c;
  if (!s.poly) {
    if (sgn(p) >= 0) return;
    c = gen_m1;
  } else {
    c = typ(p) == t_POL ? pol_lead(p) : p;
    if (gtestone(c)) return;
  }
  for (long j = 1; j <= s.n; j++) entry(s.A, t, j) = gquotient(mcoef(s.A, t, j), c);
  for (long j = 1; j <= s.m; j++) entry(s.U, t, j) = gquotient(mcoef(s.U, t, j), c);
}

void snf_engine(snf_state& s, ulong av) {
  ulong lim = gc_limit(av);
  long k = s.m < s.n ? s.m : s.n;
  // Every pass makes the pivot strictly smaller, or adds a row that will;
  // the cap only guards against inexact entries that never vanish.
  long cap = 100000L * (k + 1);
  for (long t = 1; t <= k; t++) {
    if (!bring_pivot(s, t)) break;
    for (;;) {
      if (--cap < 0) vesk_error(e_MISC, "accuracy lost in smith");
      if (!clear_cross(s, t)) {
        bring_pivot(s, t);
      } else if (long i = undivided_row(s, t)) {
        row_add(s, t, i);
      } else {
        break;
      }
      if (avma < lim) {
        warn_collect("[1]: smithall i = %ld", t, 0);
        collect_state(av, s);
      }
    }
    normalise_pivot(s, t);
  }
}

}  // namespace

// The divisors in the order of the convention: rows and columns reversed.
static void snf_reverse(snf_state& s) {
  for (long a = 1, b = s.m; a < b; a++, b--) {
    swap_rows(s.A, a, b);
    swap_rows(s.U, a, b);
  }
  for (long a = 1, b = s.n; a < b; a++, b--) {
    swap_words(s.A, a, b);
    swap_words(s.V, a, b);
  }
}

static GEN snf_diagonal(const snf_state& s) {
  long k = s.m < s.n ? s.m : s.n;
  GEN d = alloc_typed((ulong)s.m + 1, t_VEC);
  for (long i = 1; i <= s.m - k; i++) d[i] = (long)gen_0;
  for (long t = 1; t <= k; t++) d[s.m - k + t] = (long)mcoef(s.A, s.m - k + t, s.n - k + t);
  return d;
}

static GEN snf_run(GEN x, GEN* ptU, GEN* ptV, bool poly) {
  ulong av = avma;
  snf_state s;
  s.m = nrows(x);
  s.n = lg(x) - 1;
  s.poly = poly;
  s.A = alloc_typed((ulong)s.n + 1, t_MAT);
  for (long j = 1; j <= s.n; j++) s.A[j] = (long)gdup_shallow(comp(x, j));
  s.U = matid(s.m);
  s.V = matid(s.n);
  snf_engine(s, av);
  snf_reverse(s);
  if (!ptU) return gc_result(av, gdup(snf_diagonal(s)));
  GEN z = gc_result(av, gdup(make_vec3(s.U, s.V, s.A)));
  *ptU = comp(z, 1);
  *ptV = comp(z, 2);
  return comp(z, 3);
}

GEN smithall(GEN x, GEN* ptU, GEN* ptV) {
  if (typ(x) != t_MAT) vesk_error(e_TYPE, "smithall");
  if (lg(x) == 1) {
    if (ptU) *ptU = empty_mat();
    if (ptV) *ptV = empty_mat();
    return ptU ? empty_mat() : alloc_typed(1, t_VEC);
  }
  for (long j = 1; j < lg(x); j++)
    for (long i = 1; i < lg(comp(x, j)); i++)
      if (typ(mcoef(x, i, j)) != t_INT) vesk_error(e_MISC, "non integral matrix in smithall");
  GEN U, V;
  GEN D = snf_run(x, ptU || ptV ? &U : nullptr, &V, false);
  if (ptU) *ptU = U;
  if (ptV) *ptV = V;
  return D;
}

GEN gsmithall(GEN x, long all) {
  if (typ(x) != t_MAT) vesk_error(e_TYPE, "gsmithall");
  long n = lg(x) - 1;
  if (!n) return all ? make_vec3(empty_mat(), empty_mat(), empty_mat()) : alloc_typed(1, t_VEC);
  if (nrows(x) != n) vesk_error(31, "gsmithall");
  ulong av = avma;
  if (!all) return snf_run(x, nullptr, nullptr, true);
  GEN U, V, D = snf_run(x, &U, &V, true);
  return gc_result(av, make_vec3(U, V, D));
}

// The divisors before the first 1 (the trivial ones), with the matching
// rows of U and columns of V.
GEN smithclean(GEN z) {
  if (typ(z) != t_VEC) vesk_error(e_TYPE, "smithclean");
  long l = lg(z);
  if (l == 1) return alloc_typed(1, t_VEC);
  ulong av = avma;
  if (l == 4 && typ(comp(z, 1)) == t_MAT) {
    GEN U = comp(z, 1), V = comp(z, 2), D = comp(z, 3);
    long n = lg(D) - 1;
    if (!n) return gdup(z);
    long m = nrows(D), k = m < n ? m : n, c = 1;
    while (c <= k && !gtestone(mcoef(D, m - k + c, n - k + c))) c++;
    GEN U1 = alloc_typed((ulong)m + 1, t_MAT), V1 = alloc_typed((ulong)c, t_MAT);
    for (long j = 1; j <= m; j++) {
      GEN col = alloc_typed((ulong)c, t_COL);
      for (long t = 1; t < c; t++) col[t] = (long)mcoef(U, m - k + t, j);
      U1[j] = (long)col;
    }
    for (long t = 1; t < c; t++) V1[t] = V[n - k + t];
    GEN D1 = zero_mat_fresh(c - 1, c - 1);
    for (long t = 1; t < c; t++) entry(D1, t, t) = mcoef(D, m - k + t, n - k + t);
    if (c == 1) U1 = empty_mat();
    return gc_result(av, gdup(make_vec3(U1, V1, D1)));
  }
  long c = 1;
  while (c < l && !gtestone(comp(z, c))) c++;
  return gdup(vec_slice(z, 1, c - 1));
}

GEN matsnf(GEN x, long flag) {
  if (flag < 0 || flag >= 8) vesk_error(e_FLAG, "matsnf");
  if (typ(x) == t_VEC && (flag & 4)) return smithclean(x);
  ulong av = avma;
  GEN z;
  if (flag & 2) z = gsmithall(x, flag & 1);
  else if (flag & 1) {
    GEN U, V, D = smithall(x, &U, &V);
    z = make_vec3(U, V, D);
  } else {
    z = smithall(x, nullptr, nullptr);
  }
  if (flag & 4) z = smithclean(z);
  return gc_result(av, z);
}

GEN smith(GEN x) { return matsnf(x, 0); }
GEN smith2(GEN x) { return matsnf(x, 1); }
GEN smithpol(GEN x) { return gsmithall(x, 0); }

// ---------------------------------------------------------------------------
// Frobenius forms and minimal polynomials.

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
  if (n && nrows(M) != n) vesk_error(31, "matfrobenius");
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
