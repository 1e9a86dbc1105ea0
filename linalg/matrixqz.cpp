// Integral lattices of rational matrices: an integral matrix with the
// lattice of x whose maximal minors are coprime to given primes, the
// integral vectors of the lattice or of the rational space spanned by the
// columns; and the intersection of two spaces given by bases.
#include "arith/arith.h"
#include "arith/factoring.h"
#include "linalg/linalg_local.h"

namespace vesk {

using namespace lin;

static void swap_cols_words(GEN x, long j, long k) {
  long t = x[j];
  x[j] = x[k];
  x[k] = t;
}

// The centred residue of every entry modulo q.
static GEN centred_mod(GEN K, GEN q) {
  // Residues above half of q are lowered by q: for q = 7, h = 3, so 5 becomes -2 and 3 stays. For
  // q = 2 the residue 1 stays.
  GEN h = Z_shift(q, -1);
  long n = lg(K);
  GEN z = alloc_typed((ulong)n, t_MAT);
  for (long j = 1; j < n; j++) {
    GEN c = comp(K, j), d = alloc_typed((ulong)lg(c), t_COL);
    for (long i = 1; i < lg(c); i++) {
      GEN r = Z_mod(comp(c, i), q);
      d[i] = (long)(Z_cmp(r, h) > 0 ? Z_sub(r, q) : r);
    }
    z[j] = (long)d;
  }
  return z;
}

static GEN primitive_columns(GEN x) {
  long n = lg(x) - 1;
  GEN z = alloc_typed((ulong)n + 1, t_MAT);
  for (long j = 1; j <= n; j++) {
    GEN c = comp(x, j), ct = content(c);
    // Dividing by the content clears denominators and common factors together: (2/3, 4/3) has
    // content 2/3 and becomes (1, 2). A zero column is skipped, as its content cannot be divided
    // by.
    if (!gtestzero(ct) && !gtestone(ct)) c = gquotient(c, ct);
    for (long i = 1; i < lg(c); i++)
      if (typ(comp(c, i)) != t_INT) vesk_error(e_MISC, "not a rational matrix in matrixqz");
    z[j] = (long)c;
  }
  return z;
}

GEN matrixqz(GEN x, GEN p) {
  if (typ(x) != t_MAT) vesk_error(e_TYPE, "matrixqz");
  long n = lg(x) - 1;
  if (!n) return gdup(x);
  ulong av = avma;
  long m = nrows(x);
  // the message names the opposite condition; kept as users know it
  if (m < n) vesk_error(e_MISC, "more rows than columns in matrixqz");
  // A square matrix of full rank spans the whole space, so the identity already answers the
  // question for any p; resetting avma drops the determinant.
  if (m == n) {
    if (gtestzero(det(x))) vesk_error(e_MISC, "matrix of non-maximal rank in matrixqz");
    avma = av;
    return matid(n);
  }
  x = primitive_columns(x);
  GEN qs;
  if (sgn(p)) qs = make_vec1(p);
  else {
    // For p = 0 the primes come from two maximal minors: rows 1..n, and the same with row n
    // replaced by row n + 1. Working on the transpose makes that a change of one column. A prime
    // dividing every maximal minor divides both, so the factors of their gcd suffice.
    GEN T = shallowtrans(matrows_slice(x, 1, n));
    GEN d1 = det(T);
    T = mat_shallow_copy(T);
    T[n] = (long)gtrans(mat_row(x, n + 1));
    GEN d2 = det(T);
    GEN g = Z_gcd(d1, d2);
    if (!sgn(g)) vesk_error(e_IMPL, "matrixqz when the first 2 dets are zero");
    if (gtestone(g)) return gc_result(av, gdup(x));
    qs = comp(Z_factor_full(Z_abs_copy(g)), 1);  // the primes, increasing
  }
  ulong lim = gc_limit(av);
  for (long t = 1; t < lg(qs); t++) {
    GEN q = comp(qs, t);
    for (;;) {
      GEN K = FpM_ker(x, q);
      if (lg(K) == 1) break;
      K = centred_mod(K, q);
      // Columns of K are relations modulo q, so x * K is divisible by q and Y is integral.
      GEN Y = gquotient(gtimes(x, K), q);
      x = mat_shallow_copy(x);
      for (long j = 1; j < lg(K); j++) {
        GEN c = comp(K, j);
        long last = lg(c) - 1;
        while (last > 0 && !sgn(comp(c, last))) last--;
        // The column at the last nonzero coefficient is replaced by the quotient. For q = 2 and
        // columns (1,1,0), (1,-1,0), the relation (1,1) gives (2,0,0)/2 = (1,0,0) in place of the
        // second column, and the next kernel is empty.
        x[last] = Y[j];
      }
      if (avma < lim) {
        warn_collect("matrixqz", 0, 0);
        GEN* vars[] = {&x, &qs};
        gerepile_many(av, vars, 2);
        // The collection moves qs, so the old q would point to released memory.
        q = comp(qs, t);
      }
    }
  }
  return gc_result(av, gdup(x));
}

// ---------------------------------------------------------------------------
// The common final step of the lattice and space variants.

static GEN qv_lincomb(GEN a, GEN X, GEN b, GEN Y) {
  long l = lg(X);
  GEN z = alloc_typed((ulong)l, t_COL);
  for (long i = 1; i < l; i++) {
    GEN s = gtestzero(a) ? gen_0 : gtestone(a) ? comp(X, i) : gtestmone(a) ? negation(comp(X, i)) : gtimes(a, comp(X, i));
    GEN t = gtestzero(b) ? gen_0 : gtestone(b) ? comp(Y, i) : gtestmone(b) ? negation(comp(Y, i)) : gtimes(b, comp(Y, i));
    z[i] = (long)gplus(s, t);
  }
  return z;
}

// Combines columns j and k, whose entries in the current row are a and b, so that j gets 0 there
// and k a gcd. The steps are invertible over the integers, so the lattice is unchanged. The caller
// ensures that a is nonzero.
static void QV_elem(GEN a, GEN b, GEN x, long j, long k) {
  if (gtestzero(b)) {
    swap_cols_words(x, j, k);
    return;
  }
  // Only a and b are scaled, not the columns: 1/2 and 1/3 become 3 and 2, and the ratio is what
  // counts.
  GEN dl = lcm(denom(a), denom(b));
  if (!gtestone(dl)) {
    a = gtimes(a, dl);
    b = gtimes(b, dl);
  }
  GEN u, v, d = bezout(a, b, &u, &v);
  if (!sgn(u)) {
    x[j] = (long)qv_lincomb(gen_1, comp(x, j), negation(Z_divexact(a, b)), comp(x, k));
    return;
  }
  if (!sgn(v)) {
    x[k] = (long)qv_lincomb(gen_1, comp(x, k), negation(Z_divexact(b, a)), comp(x, j));
    swap_cols_words(x, j, k);
    return;
  }
  if (!gtestone(d)) {
    a = Z_divexact(a, d);
    b = Z_divexact(b, d);
  }
  // Both old columns are kept first, since x[k] is overwritten before x[j] is computed. For a = 4,
  // b = 6, with u = -1, v = 1, column k gets -4 + 6 = 2 and column j gets 3*4 - 2*6 = 0.
  GEN xj = comp(x, j), xk = comp(x, k);
  x[k] = (long)qv_lincomb(u, xj, v, xk);
  x[j] = (long)qv_lincomb(b, xj, negation(a), xk);
}

// Overwrites columns of x, so callers pass a matrix whose column pointers are their own.
static GEN matrixqz_aux(GEN x) {
  long n = lg(x) - 1;
  if (!n) return empty_mat();
  ulong av = avma;
  // One column needs its own branch: the sweep below would pair it with itself.
  if (n == 1) {
    // one column: its integral multiples are those by its denominator
    GEN dd = denom(comp(x, 1));
    if (!gtestone(dd)) x[1] = (long)gtimes(comp(x, 1), dd);
  } else {
    long m = nrows(x);
    ulong lim = gc_limit(av);
    for (long h = 1; h <= m; h++) {
      long k = 1;
      for (long j = 1; j <= n; j++) {
        if (gtestzero(mcoef(x, h, j))) continue;
        // Each nonzero entry is pushed into the next column, and from the last into the first, so
        // one nonzero entry at most remains in row h, in column k.
        k = j == n ? 1 : j + 1;
        QV_elem(mcoef(x, h, j), mcoef(x, h, k), x, j, k);
      }
      GEN e = mcoef(x, h, k);
      if (!gtestzero(e)) {
        GEN dd = denom(e);
        // Multiples of this column are integral in row h only by multiples of the denominator: an
        // entry 3/4 means taking the column times 4. Rows already made integral stay so.
        if (!gtestone(dd)) x[k] = (long)gtimes(comp(x, k), dd);
      }
      if (avma < lim) {
        warn_collect("matrixqz_aux", 0, 0);
        GEN* vars[] = {&x};
        gerepile_many(av, vars, 1);
      }
    }
  }
  return gc_result(av, nrows(x) >= 100 ? hnfall(x, nullptr, 1) : hnf0(x, 1));
}

GEN matrixqz2(GEN x) {
  if (typ(x) != t_MAT) vesk_error(e_TYPE, "matrixqz2");
  ulong av = avma;
  return gc_result(av, matrixqz_aux(mat_shallow_copy(x)));
}

GEN matrixqz3(GEN x) {
  if (typ(x) != t_MAT) vesk_error(e_TYPE, "matrixqz3");
  long n = lg(x) - 1;
  if (!n) return gdup(x);
  ulong av = avma, lim = gc_limit(av);
  long m = nrows(x);
  x = mat_shallow_copy(x);
  GEN used = alloc_typed((ulong)n + 1, t_VECSMALL);
  for (long j = 1; j <= n; j++) used[j] = 0;
  for (long k = 1; k <= m; k++) {
    long j = 1;
    while (j <= n && (used[j] || gtestzero(mcoef(x, k, j)))) j++;
    if (j > n) continue;
    used[j] = k;
    // Making the pivot 1 and clearing its row elsewhere leaves an identity in the pivot rows. An
    // integral vector of the space then has integral coordinates, so matrixqz_aux finds them all:
    // (4,6) becomes (1,3/2), then (2,3), while matrixqz2 keeps the lattice of (4,6).
    x[j] = (long)gquotient(comp(x, j), mcoef(x, k, j));
    for (long t = 1; t <= n; t++) {
      if (t == j || gtestzero(mcoef(x, k, t))) continue;
      x[t] = (long)gminus(comp(x, t), gtimes(mcoef(x, k, t), comp(x, j)));
    }
    if (avma < lim) {
      warn_collect("matrixqz3", 0, 0);
      GEN* vars[] = {&x, &used};
      gerepile_many(av, vars, 2);
    }
  }
  return gc_result(av, matrixqz_aux(x));
}

GEN matrixqz0(GEN x, GEN p) {
  if (typ(p) != t_INT) vesk_error(e_TYPE, "matrixqz0");
  if (sgn(p) >= 0) return matrixqz(x, p);
  if (gtestmone(p)) return matrixqz2(x);
  if (Z_equal_sword(-2, p)) return matrixqz3(x);
  vesk_error(e_FLAG, "matrixqz");
}

// A kernel vector of x and y side by side splits into u and v with x*u = -y*v, so x*u lies in both
// spaces. Only the first n coordinates, those of u, are kept.
GEN intersect(GEN x, GEN y) {
  if (typ(x) != t_MAT || typ(y) != t_MAT) vesk_error(e_TYPE, "intersect");
  if (lg(x) == 1 || lg(y) == 1) return empty_mat();
  ulong av = avma;
  long n = lg(x) - 1;
  GEN K = ker(concat(x, y));
  GEN Kx = alloc_typed((ulong)lg(K), t_MAT);
  for (long j = 1; j < lg(K); j++) Kx[j] = (long)vec_slice(comp(K, j), 1, n);
  if (lg(Kx) == 1) return gc_result(av, empty_mat());
  return gc_result(av, gtimes(x, Kx));
}

}  // namespace vesk
