// Ranks and maximal invertible submatrices; matrix arithmetic and kernels
// modulo a prime p, on integer entries and on word-size matrices; kernels
// over F_q = F_p[t]/(T).
#include <algorithm>

#include "linalg/linalg_local.h"
#include "polynomials/modp.h"

namespace vesk {

using namespace lin;

// Returns v modulo p, but not necessarily the least residue: with p = 7, 100 stays 100. Code that
// tests such an entry for zero or outputs it must reduce it first.
static inline ulong lazy(ulong v, ulong p) { return v < 0x10000UL ? v : v % p; }

// ---------------------------------------------------------------------------
// Rank and index rank.

long matrank(GEN x) {
  // pr.r counts the columns without a pivot, so the rank is the number of columns minus pr.r.
  pivot_record pr;
  gauss_pivot(x, pr);
  return lg(x) - 1 - pr.r;
}

// Picks rows and columns that cut an invertible submatrix of full rank out of x. pr.d[k] is the
// pivot row of column k, or 0. Flag 0 gives vectors of integers, a nonzero flag word vectors.
static GEN indexrank_worker(GEN x, GEN p, long flag) {
  ulong av = avma;
  pivot_record pr;
  FpM_gauss_pivot(x, p, pr);
  avma = av;
  long n = lg(x) - 1, rank = n - pr.r;
  GEN rows = alloc_typed((ulong)rank + 1, t_VECSMALL), cols = alloc_typed((ulong)rank + 1, t_VECSMALL);
  for (long k = 1, i = 1; k <= n; k++)
    if (pr.d[k]) {
      rows[i] = pr.d[k];
      cols[i++] = k;
    }
  // Columns were collected in increasing order but pivot rows were not: pr.d = (3, 0, 1) gives
  // rows 3, 1 and columns 1, 3. Sorting breaks the pairing of pivots, which does not matter, as
  // permuting rows keeps the submatrix invertible.
  std::sort(rows + 1, rows + 1 + rank);
  if (!flag) {
    GEN R = alloc_typed((ulong)rank + 1, t_VEC), C = alloc_typed((ulong)rank + 1, t_VEC);
    for (long i = 1; i <= rank; i++) {
      R[i] = (long)int_from_word(rows[i]);
      C[i] = (long)int_from_word(cols[i]);
    }
    rows = R;
    cols = C;
  }
  return make_vec2(rows, cols);
}

GEN matindexrank(GEN x) { return indexrank_worker(x, nullptr, 0); }
GEN indexrank_flag1(GEN x) { return indexrank_worker(x, nullptr, 1); }
GEN FpM_indexrank_flag1(GEN x, GEN p) { return indexrank_worker(x, p, 1); }

// Overwrites x, fills d[1..n] with the pivot row of each column or 0, and returns the rank. A
// caller that still needs x must pass a copy.
long lin::Flm_pivots(GEN x, ulong p, long* d) {
  long n = lg(x) - 1, m = n ? nrows(x) : 0;
  ulong av = avma;
  Fl_addmul addmul(p);
  // c[i]: row i holds a pivot; s[t]: the multiplier of the pivot row for
  // the free row t.  Column by column, so that the inner loop runs down a
  // column.
  GEN c = alloc_typed((ulong)m + 1, t_VECSMALL), s = alloc_typed((ulong)m + 1, t_VECSMALL);
  for (long i = 1; i <= m; i++) c[i] = 0;
  for (long j = 1; j <= n; j++) {
    ulong* col = (ulong*)comp(x, j);
    for (long i = 1; i <= m; i++) col[i] %= p;
  }
  long rank = 0;
  for (long k = 1; k <= n; k++) {
    ulong* ck = (ulong*)comp(x, k);
    long j = 0;
    for (long i = 1; i <= m && !j; i++)
      if (!c[i] && ck[i]) j = i;
    d[k] = j;
    if (!j) continue;
    c[j] = k;
    rank++;
    // The negated inverse of the pivot turns the elimination into additions. With p = 7 and pivot
    // 3 the inverse is 5 and q = 2.
    ulong q = p - W_invmod(ck[j], p);
    long nt = 0;
    for (long t = 1; t <= m; t++)
      if (!c[t] && ck[t]) s[++nt] = t;
    // Clears row j from the later columns. With q = 2, ci[j] = 4, ck[t] = 2 and ci[t] = 5 modulo
    // 7, y is 8 mod 7 = 1 and ci[t] becomes 5 + 2 = 0. Column k supplies the multipliers
    // throughout, so it is zeroed after this loop.
    for (long i = k + 1; i <= n; i++) {
      ulong* ci = (ulong*)comp(x, i);
      ulong y = W_mulmod(q, ci[j], p);
      ci[j] = 0;
      if (!y) continue;
      for (long u = 1; u <= nt; u++) {
        long t = s[u];
        ci[t] = addmul(ci[t], ck[t], y);
      }
    }
    for (long u = 1; u <= nt; u++) ck[s[u]] = 0;
    ck[j] = 0;
  }
  avma = av;
  return rank;
}

// The two result vectors are allocated first, at the largest possible rank min(n, m), so that the
// scratch space after them can be dropped without moving them. They are then shortened to the true
// rank.
GEN Flm_indexrank(GEN x0, ulong p) {
  long n = lg(x0) - 1, m = n ? nrows(x0) : 0;
  long rmax = n < m ? n : m;
  GEN res = alloc_typed(3, t_VEC);
  GEN rows = alloc_typed((ulong)rmax + 1, t_VECSMALL), cols = alloc_typed((ulong)rmax + 1, t_VECSMALL);
  res[1] = (long)rows;
  res[2] = (long)cols;
  ulong av = avma;
  GEN dk = alloc_typed((ulong)n + 1, t_VECSMALL);
  Flm_pivots(Flm_copy(x0), p, dk);
  long rank = 0;
  for (long k = 1; k <= n; k++)
    if (dk[k]) {
      rank++;
      rows[rank] = dk[k];
      cols[rank] = k;
    }
  avma = av;
  // the words given back stay covered, so that the stack can be walked
  set_lg(rows, (ulong)rank + 1);
  stack_filler(rows + rmax + 1, rows + rank + 1);
  set_lg(cols, (ulong)rank + 1);
  stack_filler(cols + rmax + 1, cols + rank + 1);
  std::sort(rows + 1, rows + 1 + rank);
  return res;
}

// ---------------------------------------------------------------------------
// Products modulo p (p null: plain integers).

[[noreturn]] static void product_error(GEN x, GEN y) { vesk_error(e_OP, "* [mod p]", x, y); }

static GEN reduce_opt(GEN s, GEN p) { return p ? Z_mod(s, p) : s; }

// Sum of x(i) y(i) over the entries of a row of x and a column y.
static GEN dot_row(GEN x, long i, GEN y, GEN p) {
  // Adds up the products as plain integers and reduces once at the end, which saves a division per
  // term. An empty y gives 0.
  ulong av = avma;
  GEN s = gen_0;
  for (long k = 1; k < lg(y); k++) s = Z_add(s, Z_mul(mcoef(x, i, k), comp(y, k)));
  return gerepile_int(av, reduce_opt(s, p));
}

// x times the column y, in a column of type tc whose entry i is
// Dot(x, i, y, p): one loop for the word matrices and the integer ones.
template <auto Dot, class P>
static GEN dot_col(GEN x, GEN y, P p, long tc) {
  // A matrix without columns carries no row count, so its product with an empty column is an empty
  // column.
  long m = lg(x) == 1 ? 0 : nrows(x);
  GEN c = alloc_typed((ulong)m + 1, tc);
  for (long i = 1; i <= m; i++) c[i] = (long)Dot(x, i, y, p);
  return c;
}

template <auto Dot, class P>
static GEN mat_mulcol(GEN x, GEN y, P p, long tc) {
  if (lg(y) != lg(x)) product_error(x, y);
  return dot_col<Dot>(x, y, p, tc);
}

// Builds the product column by column. An empty y returns the empty matrix before any comparison
// with x; otherwise the length of the first column of y must match the number of columns of x.
template <auto Dot, class P>
static GEN mat_product(GEN x, GEN y, P p, long tc) {
  long ly = lg(y);
  if (ly == 1) return empty_mat();
  if (lg(comp(y, 1)) != lg(x)) product_error(x, y);
  GEN z = alloc_typed((ulong)ly, t_MAT);
  for (long j = 1; j < ly; j++) z[j] = (long)dot_col<Dot>(x, comp(y, j), p, tc);
  return z;
}

GEN FpM_product(GEN x, GEN y, GEN p) { return mat_product<dot_row>(x, y, p, t_COL); }
GEN FpM_mulcol(GEN x, GEN y, GEN p) { return mat_mulcol<dot_row>(x, y, p, t_COL); }

GEN FpV_dotprod(GEN x, GEN y, GEN p) {
  if (lg(y) != lg(x)) product_error(x, y);
  if (lg(x) == 1) return gen_0;
  ulong av = avma;
  GEN s = gen_0;
  for (long i = 1; i < lg(x); i++) s = Z_add(s, Z_mul(comp(x, i), comp(y, i)));
  return gerepile_int(av, reduce_opt(s, p));
}

// The matrix of the products x(i) y(j), with one column for each entry of y. Cleaning up entry by
// entry leaves just the result on the stack. A null p keeps plain integers.
GEN FpC_FpV_outer(GEN x, GEN y, GEN p) {
  long ly = lg(y), lx = lg(x);
  GEN z = alloc_typed((ulong)ly, t_MAT);
  for (long j = 1; j < ly; j++) {
    GEN c = alloc_typed((ulong)lx, t_COL);
    z[j] = (long)c;
    for (long i = 1; i < lx; i++) {
      ulong av = avma;
      c[i] = (long)gerepile_int(av, reduce_opt(Z_mul(comp(x, i), comp(y, j)), p));
    }
  }
  return z;
}

// Unlike the products above, this reduces without testing p for null, so p must be given.
GEN FpC_mulscal(GEN x, GEN y, GEN p) {
  long l = lg(x);
  GEN z = alloc_typed((ulong)l, t_COL);
  for (long i = 1; i < l; i++) {
    ulong av = avma;
    z[i] = (long)gerepile_int(av, Z_mod(Z_mul(comp(x, i), y), p));
  }
  return z;
}

// Row i of the word matrix x times the word column y.
static ulong Fl_dot_row(GEN x, long i, GEN y, ulong p) {
  long l = lg(y);
  // For small p the sum is reduced only once its top bit is set. Before an addition acc is
  // therefore below 2^31, and a product of two reduced entries can be added without a division.
  // The entries must come in reduced, since the products are not.
  if (p <= MAX_SMALL_PRIME) {
    ulong acc = 0;
    for (long k = 1; k < l; k++) {
      acc += (ulong)mcoef(x, i, k) * (ulong)y[k];
      if (acc & 0x80000000UL) acc %= p;
    }
    return acc % p;
  }
  ulong acc = 0;
  for (long k = 1; k < l; k++) acc = W_addmod_wide(acc, W_mulmod((ulong)mcoef(x, i, k), (ulong)y[k], p), p);
  return acc;
}

GEN Flm_product(GEN x, GEN y, ulong p) { return mat_product<Fl_dot_row>(x, y, p, t_VECSMALL); }
GEN Flm_mulcol(GEN x, GEN y, ulong p) { return mat_mulcol<Fl_dot_row>(x, y, p, t_VECSMALL); }

// ---------------------------------------------------------------------------
// Kernels modulo p.

GEN Flm_ker_worker(GEN x, ulong p, long flag) {
  // Gauss-Jordan elimination in place, so x is destroyed. c[i] tells whether row i holds a pivot,
  // d[k] is the pivot row of column k or 0. Flag 0 returns a kernel basis; a nonzero flag returns
  // the first dependency found, or null when the columns are independent.
  long n = lg(x) - 1, m = n ? nrows(x) : 0;
  ulong av = avma;
  bool small = p <= MAX_SMALL_PRIME;
  GEN c = alloc_typed((ulong)m + 1, t_VECSMALL), d = alloc_typed((ulong)n + 1, t_VECSMALL);
  for (long i = 1; i <= m; i++) c[i] = 0;
  long r = 0;
  for (long k = 1; k <= n; k++) {
    long j = 0;
    for (long i = 1; i <= m && !j; i++) {
      if (c[i]) continue;
      ulong e = (ulong)mcoef(x, i, k) % p;
      entry(x, i, k) = (GEN)e;
      if (e) j = i;
    }
    if (!j) {
      if (flag) {
        avma = av;
        GEN v = alloc_typed((ulong)n + 1, t_VECSMALL);
        // No test for d[i] = 0 is needed: with the flag set the search ends at the first column
        // without a pivot, so the columns before k have one.
        for (long i = 1; i < k; i++) v[i] = (long)((ulong)mcoef(x, d[i], k) % p);
        v[k] = 1;
        for (long i = k + 1; i <= n; i++) v[i] = 0;
        return v;
      }
      r++;
      d[k] = 0;
      continue;
    }
    c[j] = k;
    d[k] = j;
    // Scales the pivot row so that its pivot becomes -1, stored as p - 1. A kernel coordinate can
    // then be read directly from the row, with no change of sign.
    ulong q = p - W_invmod((ulong)mcoef(x, j, k), p);
    entry(x, j, k) = (GEN)(p - 1);
    if (q != 1)
      for (long i = k + 1; i <= n; i++) {
        ulong y = (ulong)mcoef(x, j, i);
        entry(x, j, i) = (GEN)(small ? (q * y) % p : W_mulmod(q, y, p));
      }
    // Clears column k in the other rows, including those of earlier pivots. This is why the kernel
    // needs no back substitution. Column k is not set to zero, as later steps work on the columns
    // after it and the kernel is read from columns without a pivot.
    for (long t = 1; t <= m; t++) {
      if (t == j) continue;
      ulong s = (ulong)mcoef(x, t, k) % p;
      entry(x, t, k) = (GEN)s;
      if (!s) continue;
      for (long i = k + 1; i <= n; i++) {
        ulong a = (ulong)mcoef(x, t, i), b = (ulong)mcoef(x, j, i), v;
        if (s == 1) {
          v = small ? a + b : W_addmod_wide(a % p, b % p, p);
          if (small && v >= p) v -= p;
        } else if (small)
          v = a + s * b;
        else {
          // Forms s b + a in two words, with the carry added by hand, and divides once. As s, b
          // mod p and a2 are below p, the total is at most p(p - 1), so the high word is below p
          // and the quotient fits in a word.
          ulong hi, lo = W_mul_hilo(s, b % p, hi), rr, a2 = a % p;
          lo += a2;
          if (lo < a2) hi++;
          word_divrem(hi, lo, p, rr);
          v = rr;
        }
        entry(x, t, i) = (GEN)lazy(v, p);
      }
    }
  }
  if (flag) {
    avma = av;
    return nullptr;
  }
  // One basis vector for each column k without a pivot, with 1 in place k and 0 at the other such
  // columns. Modulo 5 the row (1 2 3) becomes (-1 3 2), giving (3,1,0) and (2,0,1); indeed 3 + 2 =
  // 5 and 2 + 3 = 5.
  GEN K = alloc_typed((ulong)r + 1, t_MAT);
  for (long k = 1, col = 1; k <= n; k++) {
    if (d[k]) continue;
    GEN v = alloc_typed((ulong)n + 1, t_VECSMALL);
    for (long i = 1; i < k; i++) v[i] = d[i] ? (long)((ulong)mcoef(x, d[i], k) % p) : 0;
    v[k] = 1;
    for (long i = k + 1; i <= n; i++) v[i] = 0;
    K[col++] = (long)v;
  }
  return gc_result(av, K);
}

// The elimination overwrites its argument, so it works on a copy here and in Flm_onedep.
GEN Flm_kernel(GEN x, ulong p) {
  ulong av = avma;
  return gc_result(av, Flm_ker_worker(Flm_copy(x), p, 0));
}

GEN Flm_onedep(GEN x, ulong p) {
  ulong av = avma;
  GEN v = Flm_ker_worker(Flm_copy(x), p, 1);
  if (!v) {
    avma = av;
    return nullptr;
  }
  return gc_result(av, v);
}

// The Gauss-Jordan kernel over a ring of objects R, which gives:
//   red(a)           an entry reduced;
//   is_zero(a)       of a reduced entry;
//   neg_inverse(a)   -1/a;
//   scale(q, a)      q a, for an entry of the pivot row;
//   addmul(a, s, b)  a + s b, reduced or left for red;
//   zero(), one(), minus_one().
// flag 0 the kernel basis, flag 1 one dependency or null.
template <class R>
static GEN ker_elimination(GEN x0, long flag, R ring) {
  // The row count is read straight from x0, so x0 must have at least one column; the callers deal
  // with the empty matrix before.
  long n = lg(x0) - 1, m = nrows(x0);
  ulong av = avma;
  GEN c = alloc_typed((ulong)m + 1, t_VECSMALL), d = alloc_typed((ulong)n + 1, t_VECSMALL);
  for (long i = 1; i <= m; i++) c[i] = 0;
  // Collections go back to av1, taken after c and d, so these two stay in place while x is moved.
  ulong av1 = avma, lim = gc_limit(av1);
  GEN x = mat_shallow_copy(x0);
  // column k of the kernel, from the pivot rows of the columns before it
  auto ker_col = [&](long k) {
    GEN v = alloc_typed((ulong)n + 1, t_COL);
    for (long i = 1; i < k; i++) v[i] = (long)(d[i] ? ring.red(mcoef(x, d[i], k)) : ring.zero());
    v[k] = (long)ring.one();
    for (long i = k + 1; i <= n; i++) v[i] = (long)ring.zero();
    return v;
  };
  long r = 0;
  for (long k = 1; k <= n; k++) {
    long j = 0;
    for (long i = 1; i <= m && !j; i++) {
      if (c[i]) continue;
      GEN e = ring.red(mcoef(x, i, k));
      entry(x, i, k) = e;
      if (!ring.is_zero(e)) j = i;
    }
    if (!j) {
      if (flag) return gc_result(av, gdup(ker_col(k)));
      r++;
      d[k] = 0;
      continue;
    }
    c[j] = k;
    d[k] = j;
    // As in the word version, the pivot is scaled to -1 so that ker_col can read the coordinates
    // off the pivot rows.
    GEN q = ring.neg_inverse(mcoef(x, j, k));
    entry(x, j, k) = ring.minus_one();
    for (long i = k + 1; i <= n; i++) entry(x, j, i) = ring.scale(q, mcoef(x, j, i));
    for (long t = 1; t <= m; t++) {
      if (t == j) continue;
      GEN s = ring.red(mcoef(x, t, k));
      if (ring.is_zero(s)) {
        entry(x, t, k) = s;
        continue;
      }
      entry(x, t, k) = ring.zero();
      for (long i = k + 1; i <= n; i++) entry(x, t, i) = ring.addmul(mcoef(x, t, i), s, mcoef(x, j, i));
      // Row t is finished at this point, so s is no longer needed and x is the one object to keep.
      // Entries created since av1 are reduced before the copy, so that long unreduced sums are not
      // carried along.
      if (avma < lim) {
        warn_collect("gauss_pivot_ker. k=%ld, n=%ld", k, n);
        drop_unread_ker(x, k, t, d);
        for (long jj = 1; jj <= n; jj++)
          for (long ii = 1; ii <= m; ii++) {
            GEN e = mcoef(x, ii, jj);
            if (on_stack(e) && (ulong)e < av1) entry(x, ii, jj) = ring.red(e);
          }
        x = gerepile_copy(av1, x);
      }
    }
  }
  if (flag) {
    avma = av;
    return nullptr;
  }
  GEN K = alloc_typed((ulong)r + 1, t_MAT);
  for (long k = 1, col = 1; k <= n; k++)
    if (!d[k]) K[col++] = (long)ker_col(k);
  return gc_result(av, gdup(K));
}

// Z/pZ (T null) or F_q on integer objects; modulo p the sums are reduced
// only when read.
struct fq_ker_ring {
  GEN T, p;
  GEN red(GEN a) const { return T ? Fq_modpT(a, T, p) : Z_mod(a, p); }
  bool is_zero(GEN a) const { return T ? fq_is_zero(a) : sgn(a) == 0; }
  GEN neg_inverse(GEN a) const { return T ? Fq_inverse(Fq_neg(a, T, p), T, p) : Z_sub(p, Fp_invert(a, p)); }
  // Over F_q the factor a is reduced before the multiplication; modulo p one reduction after the
  // product is enough.
  GEN scale(GEN q, GEN a) const { return T ? Fq_times(q, red(a), T, p) : Z_mod(Z_mul(q, a), p); }
  GEN addmul(GEN a, GEN s, GEN b) const {
    return T ? Fq_plus(a, Fq_times(s, b, T, p), T, p) : Z_add(a, Z_mul(s, b));
  }
  GEN zero() const { return gen_0; }
  GEN one() const { return gen_1; }
  GEN minus_one() const { return gen_m1; }
};

static GEN Fq_ker_words(GEN x0, GEN T, GEN p, long flag) {
  return ker_elimination(x0, flag, fq_ker_ring{T, p});
}

static GEN FpM_ker_worker(GEN x, GEN p, long flag) {
  if (typ(x) != t_MAT) vesk_error(e_TYPE, "FpM_ker");
  if (lg(x) == 1) return empty_mat();
  // A modulus of one word goes through the word matrices, with its value taken from p[2]; larger
  // ones use the elimination on integer objects.
  if (!is_word_modulus(p)) return Fq_ker_words(x, nullptr, p, flag);
  ulong av = avma, pp = (ulong)p[2];
  GEN z = Flm_ker_worker(intmat_to_Flm(x, pp), pp, flag);
  if (!z) {
    avma = av;
    return nullptr;
  }
  return gc_result(av, flag ? Flv_to_intvec(z) : Flm_to_intmat(z));
}

GEN FpM_ker(GEN x, GEN p) { return FpM_ker_worker(x, p, 0); }
GEN FpM_onedep(GEN x, GEN p) { return FpM_ker_worker(x, p, 1); }

// A kernel vector (u, v) of the joined matrix satisfies x u = -y v, so x u lies in both images.
// The first nx coordinates are u, and multiplying by x gives the intersection. The result is a
// basis when the columns of x are independent and those of y are too.
GEN FpM_intersect(GEN x, GEN y, GEN p) {
  if (lg(x) == 1 || lg(y) == 1) return empty_mat();
  ulong av = avma;
  long nx = lg(x) - 1;
  GEN K = FpM_ker(concat_two(x, y), p);
  for (long j = 1; j < lg(K); j++) K[j] = (long)vec_slice(comp(K, j), 1, nx);
  return gc_result(av, FpM_product(x, K, p));
}

// Copies the columns of x that received a pivot, as they stand in x and not as eliminated. When no
// column lacks a pivot the whole matrix is copied.
GEN FpM_colimage(GEN x, GEN p) {
  pivot_record pr;
  FpM_gauss_pivot(x, p, pr);
  if (!pr.r) return gdup(x);
  long n = lg(x) - 1, k = 1;
  GEN z = alloc_typed((ulong)(n - pr.r) + 1, t_MAT);
  for (long j = 1; j <= n; j++)
    if (pr.d[j]) z[k++] = (long)gdup(comp(x, j));
  return z;
}

// Modulo p: the division by -e is a product by its inverse.
struct fp_invimage {
  // divisor(e) is -1/e and over(c, f) multiplies by it. With p = 7, e = 3 and c = 5, divisor is
  // the inverse of 4, which is 2, and over gives 10 mod 7 = 3. Here e must be reduced and nonzero.
  GEN p;
  GEN ker(GEN m) const { return FpM_ker(m, p); }
  GEN reduce(GEN e) const { return Z_mod(e, p); }
  bool is_zero(GEN e) const { return !sgn(e); }
  GEN divisor(GEN e) const { return Fp_invert(Z_sub(p, e), p); }
  GEN over(GEN c, GEN f) const { return Z_mod(Z_mul(c, f), p); }
};

GEN FpM_invimage(GEN x, GEN v, GEN p) { return invimage_col(x, v, "FpM_invimage", fp_invimage{p}); }

GEN FpM_inverseimage(GEN x, GEN y, GEN p) {
  return invimage_cols(x, y, [p](GEN a, GEN v) { return FpM_invimage(a, v, p); });
}

// ---------------------------------------------------------------------------
// Kernels over F_q.

// F_q on Flx entries, every sum reduced modulo T.
struct flxq_ker_ring {
  GEN T;
  ulong p, sv;
  GEN red(GEN a) const { return Flx_remainder(a, T, p); }
  // A zero polynomial has its two header words and no coefficients, so the length decides.
  bool is_zero(GEN a) const { return lg(a) == 2; }
  GEN neg_inverse(GEN a) const { return Flx_negate(Flxq_inv(a, T, p), p); }
  GEN scale(GEN q, GEN a) const { return Flxq_product(q, a, T, p); }
  GEN addmul(GEN a, GEN s, GEN b) const { return Flx_plus(a, Flxq_product(s, b, T, p), p); }
  GEN zero() const { return Flx_zero_var(sv); }
  GEN one() const { return Flx_const(1, sv); }
  GEN minus_one() const { return Flx_const(p - 1, sv); }
};

GEN FlxqM_ker(GEN x0, GEN T, ulong p) {
  if (typ(x0) != t_MAT) vesk_error(e_TYPE, "FlxqM_ker");
  long n = lg(x0) - 1;
  if (!n) return empty_mat();
  long m = nrows(x0);
  // The variable for the constants 0, 1 and -1 comes from the first entry, or from T when the
  // matrix has no rows.
  ulong sv = m ? Flx_varword(mcoef(x0, 1, 1)) : Flx_varword(T);
  return ker_elimination(x0, 0, flxq_ker_ring{T, p, sv});
}

// Chooses the arithmetic: a null T means the prime field, a large p the integer objects, and a
// word-size p the Flx entries, whose kernel is converted back at the end.
GEN FqM_ker(GEN x, GEN T, GEN p) {
  if (!T) return FpM_ker(x, p);
  if (typ(x) != t_MAT) vesk_error(e_TYPE, "FqM_ker");
  if (lg(x) == 1) return empty_mat();
  if (!is_word_modulus(p)) return Fq_ker_words(x, T, p, 0);
  ulong av = avma, pp = (ulong)p[2];
  GEN Tp = ZX_modp_Flx(T, pp);
  GEN K = FlxqM_ker(FqM_to_FlxM(x, T, p), Tp, pp);
  return gc_result(av, Flx_mat_to_intpol_mat(K));
}

}  // namespace vesk
