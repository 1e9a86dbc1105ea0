// Smith normal forms over the integers and over polynomial rings, with
// their unimodular transformations, the cyclic components of a finite
// abelian group given by relations, and the Hermite form with a row
// permutation.  Over Z the matrix is first brought to Hermite form modulo
// its determinant, then a loop clears row and column i from the last one
// up; the divisors alone are found by the same loop on residues.
//
// Convention: D = U x V with U, V unimodular; the divisors are non-negative
// (monic over polynomials), each divisible by the next, the zero divisors
// first and the largest next, on the diagonal of the bottom-right square
// block of D.
#include "generic/perm.h"
#include "linalg/linalg_local.h"
#include "polynomials/modp.h"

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
// Transformation updates shared by the integer and the polynomial forms.

static bool int_col(GEN c) {
  for (long i = 1; i < lg(c); i++)
    if (typ(comp(c, i)) != t_INT) return false;
  return true;
}

// s X, skipping the products by 0 and +-1.
static GEN col_scaled(GEN X, GEN s) {
  if (gtestzero(s)) return zero_col(lg(X) - 1);
  if (gtestone(s)) return X;
  if (gtestmone(s)) return negation(X);
  long l = lg(X);
  GEN z = alloc_typed((ulong)l, t_COL);
  for (long i = 1; i < l; i++) z[i] = (long)gtimes(s, comp(X, i));
  return z;
}

// a X + b Y for columns of any entries; a vanishing result is the zero
// column.
static GEN col_comb(GEN a, GEN X, GEN b, GEN Y) {
  GEN z;
  if (typ(a) == t_INT && typ(b) == t_INT && int_col(X) && int_col(Y)) z = col_lincomb(a, b, X, Y);
  else if (gtestzero(a)) z = col_scaled(Y, b);
  else if (gtestzero(b)) z = col_scaled(X, a);
  else z = gplus(col_scaled(X, a), col_scaled(Y, b));
  return col_is_zero(z) ? zero_col(lg(X) - 1) : z;
}

void snf_update(GEN u, GEN v, GEN a, GEN b, GEN* c1, GEN* c2) {
  GEN X = *c1, Y = *c2;
  *c1 = col_comb(u, X, v, Y);
  *c2 = col_comb(a, Y, negation(b), X);
}

static void snf_update_cols(GEN M, long i, long j, GEN u, GEN v, GEN a, GEN b) {
  snf_update(u, v, a, b, (GEN*)&M[i], (GEN*)&M[j]);
}

namespace {

// The working state of the elimination loop: x square (n x n), U the
// transpose of the row transformation (its columns are U's rows), V the
// column transformation; U and V null when not asked for.
struct snf_loop {
  GEN x, U, V;
  long n;
  bool generic;  // polynomial entries: generic arithmetic
};

void collect_loop(ulong av, snf_loop& s) {
  GEN* vars[3];
  long k = 0;
  vars[k++] = &s.x;
  if (s.U) vars[k++] = &s.U;
  if (s.V) vars[k++] = &s.V;
  gerepile_many(av, vars, k);
}

// a x + b y on integers, the products by 0 and +-1 skipped.
GEN int_comb(GEN a, GEN x, GEN b, GEN y) {
  GEN p = !sgn(a) || !sgn(x) ? gen_0 : gtestone(a) ? x : gtestmone(a) ? Z_neg_copy(x) : Z_mul(a, x);
  GEN q = !sgn(b) || !sgn(y) ? gen_0 : gtestone(b) ? y : gtestmone(b) ? Z_neg_copy(y) : Z_mul(b, y);
  return !sgn(p) ? q : !sgn(q) ? p : Z_add(p, q);
}

// The row coefficients of the integer loop for a = x(i, i), b = x(j, i):
// d = u a + v b, a' = a / d, b' = b / d, with the text's choice when
// |a| = |b|.
GEN row_bezout(GEN a, GEN b, GEN* u, GEN* v, GEN* a1, GEN* b1) {
  if (!Z_abs_equal(a, b)) {
    GEN d = bezout(a, b, u, v);
    *a1 = Z_divexact(a, d);
    *b1 = Z_divexact(b, d);
    return d;
  }
  *v = gen_0;
  if (sgn(a) == sgn(b)) {
    *a1 = *b1 = gen_1;
    *u = sgn(a) > 0 ? gen_1 : gen_m1;
    return Z_abs_copy(a);
  }
  if (sgn(a) < 0) {
    *u = *a1 = gen_m1;
    *b1 = gen_1;
    return b;
  }
  *u = *a1 = gen_1;
  *b1 = gen_m1;
  return a;
}

}  // namespace

// The Bezout step of the polynomial form: returns d = u a + v b and
// replaces a and b by a / d and b / d.  A gcd that comes out as a constant
// real of one mantissa word has lost its accuracy: the plain gcd is tried
// for the common factor.
GEN gbezout_step(GEN* pa, GEN* pb, GEN* pu, GEN* pv) {
  GEN a = *pa, b = *pb;
  if (gtestzero(a)) {
    *pu = gen_0;
    *pv = gen_1;
    *pa = gen_0;
    *pb = gen_1;
    return b;
  }
  if (typ(a) == t_POL) a = normalizepol(a);
  if (typ(b) == t_POL) b = normalizepol(b);
  GEN u, v, d = gbezout_any(a, b, &u, &v);
  GEN c = typ(d) == t_POL && degpol(d) == 0 ? pol_coef(d, 0) : d;
  if (typ(c) == t_REAL && lg(c) == 3) {
    GEN g = gcd(a, b);
    if (typ(g) == t_POL && degpol(g) > 0) {
      g = gquotient(g, pol_lead(g));
      a = gdivexact(a, g);
      b = gdivexact(b, g);
      d = gtimes(gbezout_any(a, b, &u, &v), g);
      *pu = u;
      *pv = v;
      *pa = gdivexact(a, gquotient(d, g));
      *pb = gdivexact(b, gquotient(d, g));
      return d;
    }
  }
  *pu = u;
  *pv = v;
  *pa = gdivexact(a, d);
  *pb = gdivexact(b, d);
  return d;
}

namespace {

// Column step: x(i, j) cleared against x(i, i) for j < i.
void snf_column_step(snf_loop& s, long i, ulong av, ulong lim) {
  for (long j = i - 1; j >= 1; j--) {
    if (gtestzero(mcoef(s.x, i, j))) continue;
    if (!s.generic) {
      ZC_elem(mcoef(s.x, i, j), mcoef(s.x, i, i), s.x, s.V, j, i);
    } else {
      GEN a = mcoef(s.x, i, i), b = mcoef(s.x, i, j), u, v;
      (void)gbezout_step(&a, &b, &u, &v);
      snf_update_cols(s.x, i, j, u, v, a, b);
      if (s.V) snf_update_cols(s.V, i, j, u, v, a, b);
    }
    if (avma < lim) {
      warn_collect(s.generic ? "gsmithall" : "[1]: smithall i = %ld", i, 0);
      collect_loop(av, s);
    }
  }
}

// Row step: x(j, i) cleared against x(i, i) for j < i; true when some
// entry was not zero.
bool snf_row_step(snf_loop& s, long i, ulong av, ulong lim) {
  bool changed = false;
  for (long j = i - 1; j >= 1; j--) {
    GEN b = mcoef(s.x, j, i);
    if (gtestzero(b)) continue;
    GEN a = mcoef(s.x, i, i), u, v, a1, b1, d;
    if (!s.generic) {
      d = row_bezout(a, b, &u, &v, &a1, &b1);
    } else {
      a1 = a;
      b1 = b;
      d = gbezout_step(&a1, &b1, &u, &v);
    }
    GEN nb1 = negation(b1);
    for (long k = 1; k < i; k++) {
      GEN xi = mcoef(s.x, i, k), xj = mcoef(s.x, j, k);
      if (!s.generic) {
        entry(s.x, i, k) = int_comb(u, xi, v, xj);
        entry(s.x, j, k) = int_comb(a1, xj, nb1, xi);
      } else {
        entry(s.x, i, k) = gplus(gtimes(u, xi), gtimes(v, xj));
        entry(s.x, j, k) = gminus(gtimes(a1, xj), gtimes(b1, xi));
      }
    }
    entry(s.x, j, i) = gen_0;
    entry(s.x, i, i) = d;
    if (s.U) snf_update_cols(s.U, i, j, u, v, a1, b1);
    changed = true;
    if (avma < lim) {
      warn_collect(s.generic ? "gsmithall" : "[2]: smithall, i = %ld", i, 0);
      collect_loop(av, s);
    }
  }
  return changed;
}

// Whether r, a remainder by b, is zero: a remainder with real
// coefficients counts as zero when it is negligible against b.
bool negligible_rem(GEN r, GEN b) {
  if (gtestzero(r)) return true;
  long p = precision_of(r);
  if (!p) return false;
  return gexpo(r) < gexpo(b) - (32 * (p - 2) - 16);
}

// A row k < i holding an entry of the block [1..i-1] that b does not
// divide, or 0.
long snf_undivided_row(const snf_loop& s, long i, GEN b) {
  for (long k = 1; k < i; k++)
    for (long l = 1; l < i; l++) {
      GEN e = mcoef(s.x, k, l);
      if (gtestzero(e)) continue;
      if (!s.generic) {
        if (sgn(Z_divrem(e, b, DIV_REM))) return k;
      } else if (!negligible_rem(gremainder(e, b), b)) {
        return k;
      }
    }
  return 0;
}

void snf_add_row(snf_loop& s, long i, long k) {
  for (long l = 1; l < i; l++) entry(s.x, i, l) = gplus(mcoef(s.x, i, l), mcoef(s.x, k, l));
  if (s.U) s.U[i] = (long)gplus(comp(s.U, i), comp(s.U, k));
}

// The loop: for i = n down to 2, row and column i cleared and x(i, i) made
// to divide every entry above and left of it.
void snf_run_loop(snf_loop& s, ulong av) {
  ulong lim = gc_limit(av);
  if (!s.generic && debug_level > 7) err_printf("starting SNF loop");
  for (long i = s.n; i >= 2; i--) {
    if (!s.generic && debug_level > 7) err_printf("\ni = %ld: ", i);
    for (;;) {
      snf_column_step(s, i, av, lim);
      if (!s.generic && debug_level > 7) err_printf("; ");
      if (snf_row_step(s, i, av, lim)) {
        if (avma < lim) {
          warn_collect(s.generic ? "gsmithall" : "[3]: smithall", 0, 0);
          collect_loop(av, s);
        }
        continue;
      }
      GEN b = mcoef(s.x, i, i);
      if (!s.generic) {
        if (!sgn(b) || gtestone(b) || gtestmone(b)) break;
      } else if (typ(b) != t_POL || degpol(b) <= 0) {
        break;
      }
      long k = snf_undivided_row(s, i, b);
      if (!k) break;
      snf_add_row(s, i, k);
    }
  }
  if (!s.generic && debug_level > 7) err_printf("\n");
}

// Divisors of a square integer matrix x whose lattice contains D Z^n: the
// same loop on residues modulo D, with no transformation.  A pivot is
// replaced by its gcd with D once its row and column are clear (D e_i is
// in the lattice), and D is divided by each divisor found, which stays a
// multiple of the determinant of the block left.
GEN snf_divisors_mod(GEN x, GEN D) {
  long n = lg(x) - 1;
  ulong av = avma, lim = gc_limit(av);
  GEN d = alloc_typed((ulong)n + 1, t_VEC);
  for (long i = 1; i <= n; i++) d[i] = (long)gen_1;
  x = mat_shallow_copy(x);
  for (long j = 1; j <= n; j++)
    for (long i = 1; i <= n; i++) entry(x, i, j) = Z_mod(mcoef(x, i, j), D);
  for (long i = n; i >= 1 && !gtestone(D); i--) {
    GEN g;
    for (;;) {
      for (long j = i - 1; j >= 1; j--) {
        if (!sgn(mcoef(x, i, j))) continue;
        ZC_elem(mcoef(x, i, j), mcoef(x, i, i), x, nullptr, j, i);
        for (long t = 1; t <= i; t++) {
          entry(x, t, j) = Z_mod(mcoef(x, t, j), D);
          entry(x, t, i) = Z_mod(mcoef(x, t, i), D);
        }
      }
      bool changed = false;
      for (long j = i - 1; j >= 1; j--) {
        GEN b = mcoef(x, j, i);
        if (!sgn(b)) continue;
        GEN u, v, a1, b1, dd = row_bezout(mcoef(x, i, i), b, &u, &v, &a1, &b1), nb1 = negation(b1);
        for (long k = 1; k < i; k++) {
          GEN xi = mcoef(x, i, k), xj = mcoef(x, j, k);
          entry(x, i, k) = Z_mod(int_comb(u, xi, v, xj), D);
          entry(x, j, k) = Z_mod(int_comb(a1, xj, nb1, xi), D);
        }
        entry(x, j, i) = gen_0;
        entry(x, i, i) = dd;
        changed = true;
      }
      if (avma < lim) {
        warn_collect("[1]: smithall i = %ld", i, 0);
        GEN* vars[] = {&x, &d, &D};
        gerepile_many(av, vars, 3);
      }
      if (changed) continue;
      g = Z_gcd(mcoef(x, i, i), D);
      entry(x, i, i) = g;
      if (gtestone(g)) break;
      long k = 0;
      for (long r = 1; r < i && !k; r++)
        for (long l = 1; l < i; l++)
          if (sgn(Z_divrem(mcoef(x, r, l), g, DIV_REM))) {
            k = r;
            break;
          }
      if (!k) break;
      for (long l = 1; l < i; l++) entry(x, i, l) = Z_mod(Z_add(mcoef(x, i, l), mcoef(x, k, l)), D);
    }
    d[i] = (long)g;
    if (i > 1) D = Z_divexact(D, g);
  }
  return d;
}

// Diagonal entries made non-negative, V's columns with them.
void snf_signs(snf_loop& s) {
  for (long i = 1; i <= s.n; i++) {
    if (sgn(mcoef(s.x, i, i)) >= 0) continue;
    entry(s.x, i, i) = Z_neg_copy(mcoef(s.x, i, i));
    if (s.V) s.V[i] = (long)negation(comp(s.V, i));
  }
}

GEN diag_product(GEN x) {
  GEN p = gen_1;
  for (long i = 1; i < lg(x); i++) p = Z_mul(p, mcoef(x, i, i));
  return p;
}

// V M^-1 H for square integer matrices with det M = +-D (D > 0): the
// transformation that brings M to H.
GEN transform_to(GEN V, GEN M, GEN D, GEN H) {
  GEN W = gquotient(gtimes(ZM_inv(M, D), H), D);
  return V ? gtimes(V, W) : W;
}

// Rows and columns in decreasing order of the diagonal.
GEN sort_perm_decreasing(GEN x) {
  long n = lg(x) - 1;
  GEN diag = alloc_typed((ulong)n + 1, t_VEC);
  for (long i = 1; i <= n; i++) diag[i] = (long)mcoef(x, i, i);
  // stable: equal entries keep their order
  return gen_sort_cmp(diag, SORT_PERMSMALL, [](GEN a, GEN b) { return cmp_Z(b, a); });
}

GEN permuted_square(GEN x, GEN p) {
  long n = lg(x) - 1;
  GEN z = alloc_typed((ulong)n + 1, t_MAT);
  for (long j = 1; j <= n; j++) {
    GEN c = alloc_typed((ulong)n + 1, t_COL);
    for (long i = 1; i <= n; i++) c[i] = (long)mcoef(x, p[i], p[j]);
    z[j] = (long)c;
  }
  return z;
}

GEN cols_permuted(GEN M, GEN p) {
  long n = lg(p) - 1;
  GEN z = alloc_typed((ulong)n + 1, t_MAT);
  for (long j = 1; j <= n; j++) z[j] = M[p[j]];
  return z;
}

GEN hcat(GEN A, GEN B) {
  long a = lg(A) - 1, b = lg(B) - 1;
  GEN z = alloc_typed((ulong)(a + b + 1), t_MAT);
  for (long j = 1; j <= a; j++) z[j] = A[j];
  for (long j = 1; j <= b; j++) z[a + j] = B[j];
  return z;
}

// The m x n matrix with the diagonal of the square D in its bottom-right
// block: zero rows above when m is larger, zero columns in front.
GEN snf_place(GEN D, long m, long n) {
  long r = lg(D) - 1;
  GEN z = zero_mat_fresh(m, n);
  for (long t = 1; t <= r; t++) entry(z, m - r + t, n - r + t) = mcoef(D, t, t);
  return z;
}

GEN snf_vector(GEN d, long m) {
  long r = lg(d) - 1;
  GEN z = alloc_typed((ulong)m + 1, t_VEC);
  for (long i = 1; i <= m - r; i++) z[i] = (long)gen_0;
  for (long i = 1; i <= r; i++) z[m - r + i] = d[i];
  return z;
}

GEN smith_int(GEN x, GEN* ptU, GEN* ptV);

// Rank below the number of rows: the form of the transposed Hermite form,
// the roles of U and V exchanged.  H = P x V0 (its kernel columns K0).
GEN smith_deficient(GEN H, GEN K0, GEN V0, GEN P, long m, long n, GEN* ptU, GEN* ptV) {
  long r = lg(H) - 1;
  if (!r) {
    if (ptU) *ptU = matid(m);
    if (ptV) *ptV = hcat(K0, V0);
    return ptU || ptV ? zero_mat_fresh(m, n) : const_typed(t_VEC, m, gen_0);
  }
  GEN U2, V2;
  GEN D2 = smith_int(shallowtrans(H), ptV ? &U2 : nullptr, ptU ? &V2 : nullptr);
  if (!ptU && !ptV) return snf_vector(D2, m);
  // D2 is r x m with the divisors in its last r columns
  GEN D = snf_place(vec_slice(D2, m - r + 1, m), m, n);
  if (ptV) *ptV = hcat(K0, gtimes(V0, shallowtrans(U2)));
  if (ptU) {
    GEN Ut = shallowtrans(V2);  // the row transformation of P x
    GEN U = alloc_typed((ulong)m + 1, t_MAT);
    for (long t = 1; t <= m; t++) U[P[t]] = Ut[t];
    *ptU = U;
  }
  return D;
}

GEN smith_int(GEN x, GEN* ptU, GEN* ptV) {
  long m = nrows(x), n = lg(x) - 1;
  x = mat_shallow_copy(x);
  GEN V = nullptr, K0 = nullptr, P = nullptr, D;
  if (m == n && isuppertri_pos(x)) {
    D = diag_product(x);
    if (ptV) V = matid(n);
  } else {
    D = m == n ? Z_abs_copy(det(x)) : matdetint(x);
    if (!sgn(D) || (ptV && m != n)) {
      GEN Vp = nullptr;
      x = hnfperm(x, ptV ? &Vp : nullptr, ptU ? &P : nullptr);
      long r = lg(x) - 1;
      if (ptV) {
        K0 = vec_slice(Vp, 1, n - r);
        V = vec_slice(Vp, n - r + 1, n);
      }
      if (!sgn(D)) return smith_deficient(x, K0, V, P, m, n, ptU, ptV);
    } else {
      GEN H = m == n ? ZM_hnf_square(x, D) : allhnfmod(x, D, 0);
      if (ptV) V = transform_to(nullptr, x, D, H);
      x = H;
    }
    D = diag_product(x);
  }
  // m x m of full rank from here
  if (!ptU && !ptV) return snf_vector(snf_divisors_mod(x, D), m);
  snf_loop s;
  s.n = m;
  s.generic = false;
  GEN p = sort_perm_decreasing(x);
  s.U = ptU ? cols_permuted(matid(m), p) : nullptr;
  GEN xp = permuted_square(x, p);
  s.x = ZM_hnf_square(xp, D);
  s.V = ptV ? transform_to(cols_permuted(V, p), xp, D, s.x) : nullptr;
  s.x = mat_shallow_copy(s.x);
  snf_run_loop(s, avma);
  snf_signs(s);
  GEN Dm = snf_place(s.x, m, n);
  if (ptV) *ptV = K0 ? hcat(K0, s.V) : s.V;
  if (ptU) {
    GEN U = gtrans(s.U);
    if (P) {
      GEN W = alloc_typed((ulong)m + 1, t_MAT);
      for (long t = 1; t <= m; t++) W[P[t]] = U[t];
      U = W;
    }
    *ptU = U;
  }
  return Dm;
}

}  // namespace

GEN smithall(GEN x, GEN* ptU, GEN* ptV) {
  if (typ(x) != t_MAT) vesk_error(e_TYPE, "smithall");
  if (lg(x) == 1) {
    if (ptU) *ptU = empty_mat();
    if (ptV) *ptV = empty_mat();
    return ptU || ptV ? empty_mat() : alloc_typed(1, t_VEC);
  }
  for (long j = 1; j < lg(x); j++)
    for (long i = 1; i < lg(comp(x, j)); i++)
      if (typ(mcoef(x, i, j)) != t_INT) vesk_error(e_MISC, "non integral matrix in smithall");
  ulong av = avma;
  GEN U = nullptr, V = nullptr;
  GEN D = smith_int(x, ptU ? &U : nullptr, ptV ? &V : nullptr);
  GEN z = gc_result(av, gdup(make_vec3(D, U ? U : gen_0, V ? V : gen_0)));
  if (ptU) *ptU = comp(z, 2);
  if (ptV) *ptV = comp(z, 3);
  return comp(z, 1);
}

// The leading coefficient of a divisor made 1, after stripping what is
// negligible: exact zeros, and reals of one mantissa word far below the
// polynomial's size.  A nonzero scalar is a unit, made 1 as well.
static GEN monic_divisor(GEN P, GEN* lc) {
  *lc = gen_1;
  if (gtestzero(P)) return P;
  if (typ(P) != t_POL) {  // a unit: made monic, 1
    if (gtestone(P)) return P;
    *lc = P;
    return gquotient(P, P);
  }
  P = normalizepol(P);
  long e = gexpo(P);
  while (typ(P) == t_POL && lg(P) > 3) {
    GEN c = pol_lead(P);
    if (typ(c) != t_REAL || lg(c) != 3 || expo(c) >= e - 32) break;
    long l = lg(P) - 1;
    GEN Q = alloc_typed((ulong)l, t_POL);
    for (long i = 1; i < l; i++) Q[i] = P[i];
    P = normalizepol(Q);
  }
  if (typ(P) != t_POL) return P;
  GEN c = pol_lead(P);
  if (gtestone(c)) return P;
  *lc = c;
  return gquotient(P, c);
}

GEN gsmithall(GEN x, long all) {
  if (typ(x) != t_MAT) vesk_error(e_TYPE, "gsmithall");
  long n = lg(x) - 1;
  if (!n) return all ? make_vec3(empty_mat(), empty_mat(), empty_mat()) : alloc_typed(1, t_VEC);
  if (nrows(x) != n) vesk_error(e_NOTSQUARE, "gsmithall");
  ulong av = avma;
  snf_loop s;
  s.n = n;
  s.generic = true;
  s.x = alloc_typed((ulong)n + 1, t_MAT);
  for (long j = 1; j <= n; j++) s.x[j] = (long)gdup_shallow(comp(x, j));
  s.U = all ? matid(n) : nullptr;
  s.V = all ? matid(n) : nullptr;
  snf_run_loop(s, avma);
  GEN d = alloc_typed((ulong)n + 1, t_VEC);
  for (long i = 1; i <= n; i++) {
    GEN lc, P = monic_divisor(mcoef(s.x, i, i), &lc);
    d[i] = (long)P;
    if (s.V && !gtestone(lc)) s.V[i] = (long)gquotient(comp(s.V, i), lc);
  }
  if (!all) return gc_result(av, gdup(d));
  GEN D = zero_mat_fresh(n, n);
  for (long i = 1; i <= n; i++) entry(D, i, i) = comp(d, i);
  return gc_result(av, gdup(make_vec3(gtrans(s.U), s.V, D)));
}

// The cyclic components of the group Z^n / x: the divisors before the
// first 1; U's rows reduced modulo them (truncated remainders); G the
// generators, the columns of U^-1 found as x V / d reduced modulo the
// lattice of x.
GEN smith_cyclic(GEN x, GEN* ptU, GEN* ptG) {
  ulong av = avma;
  GEN U = nullptr, V = nullptr;
  GEN D = smithall(x, ptU ? &U : nullptr, ptG ? &V : nullptr);
  long k;
  GEN d;
  if (typ(D) == t_VEC) {
    d = D;
    k = lg(d) - 1;
  } else {
    long m = lg(D) > 1 ? nrows(D) : 0, n = lg(D) - 1;
    k = m < n ? m : n;
    d = alloc_typed((ulong)k + 1, t_VEC);
    for (long t = 1; t <= k; t++) d[t] = (long)mcoef(D, m - k + t, n - k + t);
  }
  long c = 1;
  while (c <= k && !gtestone(comp(d, c))) c++;
  d = vec_slice(d, 1, c - 1);
  // the divisors sit in the bottom-right block: rows of U and columns of
  // V from these offsets (none for a square x)
  long n = lg(x) - 1, m = n ? nrows(x) : 0, ro = m - k, co = n - k;
  if (ptU) {
    GEN Uc = alloc_typed((ulong)m + 1, t_MAT);
    for (long j = 1; j <= m; j++) {
      GEN col = alloc_typed((ulong)c, t_COL);
      for (long i = 1; i < c; i++) {
        GEN e = mcoef(U, ro + i, j), di = comp(d, i);
        col[i] = (long)(sgn(di) ? Z_divrem(e, di, DIV_REM) : e);  // a zero divisor: Z, nothing to reduce
      }
      Uc[j] = (long)col;
    }
    U = c == 1 ? empty_mat() : Uc;
  }
  GEN G = nullptr;
  if (ptG) {
    if (c == 1) {
      G = empty_mat();
    } else {
      GEN W = vec_slice(V, co + 1, co + c - 1), d1 = comp(d, 1);
      if (sgn(d1)) W = FpM_modp(W, d1);
      W = gtimes(x, W);
      for (long i = 1; i < c; i++) {
        GEN di = comp(d, i), w = comp(W, i);
        if (!sgn(di)) continue;
        GEN q = alloc_typed((ulong)lg(w), t_COL);
        for (long t = 1; t < lg(w); t++) q[t] = (long)Z_divexact(comp(w, t), di);
        W[i] = (long)q;
      }
      G = m == n ? mat_reduce_hnf_cols(W, x, nullptr) : W;
    }
  }
  GEN z = gc_result(av, gdup(make_vec3(d, U ? U : gen_0, G ? G : gen_0)));
  if (ptU) *ptU = comp(z, 2);
  if (ptG) *ptG = comp(z, 3);
  return comp(z, 1);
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

}  // namespace vesk
