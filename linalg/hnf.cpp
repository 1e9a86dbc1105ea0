// Hermite normal forms of integer and rational matrices: the elementary
// column operations every Hermite, Smith and lattice routine shares, the
// naive form, the form with a unimodular transformation, the form with a
// companion row carried along, and an element of one lattice congruent to
// 1 modulo another.
//
// Convention: upper triangular, each pivot (the last nonzero entry of a
// column) positive, the entries right of a pivot in [0, pivot), and
// A U = [0 | H].
#include "linalg/linalg_local.h"

namespace vesk {

using namespace lin;

// ---------------------------------------------------------------------------
// Column operations.

static GEN col_scale(GEN X, GEN a) {
  if (gtestone(a)) return gdup(X);
  if (gtestmone(a)) return negation(X);
  long l = lg(X);
  GEN z = alloc_typed((ulong)l, t_COL);
  for (long i = 1; i < l; i++) z[i] = (long)Z_mul(a, comp(X, i));
  return z;
}

// Returns a X + b Y as a new column and leaves X and Y alone, so callers can form two combinations
// of the same pair one after the other.
GEN col_lincomb(GEN a, GEN b, GEN X, GEN Y) {
  if (!sgn(a)) return col_scale(Y, b);
  if (!sgn(b)) return col_scale(X, a);
  long l = lg(X);
  GEN z = alloc_typed((ulong)l, t_COL);
  bool a1 = gtestone(a) || gtestmone(a), b1 = gtestone(b) || gtestmone(b);
  if (a1 && b1) {
    bool ap = sgn(a) > 0, bp = sgn(b) > 0;
    for (long i = 1; i < l; i++) {
      // s is x + y for equal signs and x - y for opposite ones, negated when a is -1: a = -1 and b
      // = 1 give -(x - y) = y - x.
      GEN x = comp(X, i), y = comp(Y, i), s = ap == bp ? Z_add(x, y) : Z_sub(x, y);
      z[i] = (long)(ap ? s : Z_neg_copy(s));
    }
    return z;
  }
  for (long i = 1; i < l; i++) {
    GEN x = comp(X, i), y = comp(Y, i);
    GEN s = !sgn(x) ? Z_mul(b, y) : !sgn(y) ? Z_mul(a, x) : Z_add(Z_mul(a, x), Z_mul(b, y));
    z[i] = (long)s;
  }
  return z;
}

// X - c Y, new column.
static GEN col_submul(GEN X, GEN c, GEN Y) { return col_lincomb(gen_1, Z_neg_copy(c), X, Y); }

static void swap_cols(GEN A, long i, long j) {
  long t = A[i];
  A[i] = A[j];
  A[j] = t;
}

// a and b must be the entries of columns i and j in one row. Afterwards that row has zero in
// column i and the gcd, up to sign, in column j. Each branch is a unimodular operation repeated on
// U, so the lattice of the columns and the relation between A and U are kept.
void ZC_elem(GEN a, GEN b, GEN A, GEN U, long i, long j) {
  if (!sgn(b)) {
    swap_cols(A, i, j);
    if (U) swap_cols(U, i, j);
    return;
  }
  GEN u, v, d = bezout(a, b, &u, &v);
  // Here d = v b, so column j already holds the gcd up to sign and only column i has to change.
  if (!sgn(u)) {  // b divides a
    GEN q = Z_divexact(a, b);
    A[i] = (long)col_submul(comp(A, i), q, comp(A, j));
    if (U) U[i] = (long)col_submul(comp(U, i), q, comp(U, j));
    return;
  }
  // The subtraction puts the zero into column j, and the exchange then moves it to column i and a
  // to column j.
  if (!sgn(v)) {  // a divides b
    GEN q = Z_divexact(b, a);
    A[j] = (long)col_submul(comp(A, j), q, comp(A, i));
    swap_cols(A, i, j);
    if (U) {
      U[j] = (long)col_submul(comp(U, j), q, comp(U, i));
      swap_cols(U, i, j);
    }
    return;
  }
  // After the division a u + b v = 1, which makes the transformation unimodular. For a = 4, b = 6,
  // u = -1, v = 1 the gcd is 2 and a, b become 2, 3: column j gets -4 + 6 = 2 and column i gets 3
  // * 4 - 2 * 6 = 0.
  if (!gtestone(d)) {
    a = Z_divexact(a, d);
    b = Z_divexact(b, d);
  }
  GEN na = Z_neg_copy(a);
  // Both old columns are held here, because column j is replaced before the new column i is
  // computed.
  GEN Ai = comp(A, i), Aj = comp(A, j);
  A[j] = (long)col_lincomb(u, v, Ai, Aj);
  A[i] = (long)col_lincomb(b, na, Ai, Aj);
  if (U) {
    GEN Ui = comp(U, i), Uj = comp(U, j);
    U[j] = (long)col_lincomb(u, v, Ui, Uj);
    U[i] = (long)col_lincomb(b, na, Ui, Uj);
  }
}

// Makes the pivot at (i, j) positive and brings the entries to its right into [0, pivot). The
// pivot must be nonzero. Rows below i keep their values only if column j is zero there, which is
// why the callers work upwards from the last row.
void ZM_reduce(GEN A, GEN U, long i, long j) {
  GEN p = mcoef(A, i, j);
  if (sgn(p) < 0) {
    A[j] = (long)negation(comp(A, j));
    if (U) U[j] = (long)negation(comp(U, j));
    p = mcoef(A, i, j);
  }
  long n = lg(A) - 1;
  for (long l = j + 1; l <= n; l++) {
    // The quotient is rounded down so that the remainder is not negative: for an entry -7 and
    // pivot 5, q = -2 and -7 + 10 = 3.
    GEN q = Z_divrem_floor(mcoef(A, i, l), p, nullptr);
    if (!sgn(q)) continue;
    A[l] = (long)col_submul(comp(A, l), q, comp(A, j));
    if (U) U[l] = (long)col_submul(comp(U, l), q, comp(U, j));
  }
}

// ---------------------------------------------------------------------------
// Shared pieces of the fronts.

// The non-zero columns of A, in order (shared).
static GEN drop_zero_cols(GEN A) {
  long n = lg(A) - 1, k = 0;
  GEN z = alloc_typed((ulong)n + 1, t_MAT);
  for (long j = 1; j <= n; j++)
    if (!col_is_zero(comp(A, j))) z[++k] = A[j];
  set_lg(z, (ulong)k + 1);
  return z;
}

// A made integral: *d receives the common denominator (gen_1 when none).
static GEN integral_form(GEN A, GEN* d) {
  *d = Q_denom(A);
  // An integral matrix is still copied, since the column operations that follow replace its
  // columns.
  if (gtestone(*d)) return mat_shallow_copy(A);
  return Q_muli_to_int(A, *d);
}

static void check_integral(GEN A, const char* who) {
  for (long j = 1; j < lg(A); j++)
    for (long i = 1; i < lg(comp(A, j)); i++)
      if (typ(mcoef(A, i, j)) != t_INT) vesk_error(e_TYPE, who);
}

// ---------------------------------------------------------------------------
// The naive form.

// A row vector is either a pair [A, B] for the companion form, or the one
// row of a matrix.
static GEN row_as_matrix(GEN v) {
  long l = lg(v);
  GEN M = alloc_typed((ulong)l, t_MAT);
  for (long j = 1; j < l; j++) M[j] = (long)make_col1(comp(v, j));
  return M;
}

GEN hnf0(GEN A, long remove) {
  if (typ(A) == t_VEC) {
    // A pair whose first component is a matrix goes to the companion form; any other vector is
    // treated as a matrix with one row.
    if (lg(A) == 3 && typ(comp(A, 1)) == t_MAT) return hnf_special(A, remove);
    ulong av = avma;
    return gc_result(av, hnf0(row_as_matrix(A), remove));
  }
  if (typ(A) != t_MAT) vesk_error(e_TYPE, "mathnf");
  if (lg(A) == 1) return empty_mat();
  ulong av = avma;
  GEN d;
  A = integral_form(A, &d);
  check_integral(A, "mathnf");
  // def is the column that takes the next pivot. Rows up to ldef are left out at first, because n
  // columns can supply at most n pivots.
  long m = nrows(A), n = lg(A) - 1, def = n, ldef = m > n ? m - n : 0;
  if (m == n && remove && n >= ZM_det_modular_limit) {
    // The determinant from word primes: when it is not zero the form is
    // the one modulo it.
    GEN D = Z_abs_copy(det(A));
    if (sgn(D)) {
      GEN H = ZM_hnf_square(A, D);
      return gc_result(av, gtestone(d) ? H : gquotient(H, d));
    }
  } else if (m <= n && remove) {
    // Full row rank: the form is unique, and working modulo a multiple of
    // the lattice determinant keeps the entries from exploding.
    GEN D = matdetint(A);
    // D is zero when A lacks full row rank; control then passes to the elimination below.
    if (sgn(D)) {
      GEN H = allhnfmod(A, D, 0);
      return gc_result(av, gtestone(d) ? H : gquotient(H, d));
    }
  }
  ulong lim = gc_limit(av);
  for (long i = m; i > ldef; i--) {
    for (long j = def - 1; j >= 1; j--) {
      if (!sgn(mcoef(A, i, j))) continue;
      // The gcd travels to the left and wraps round to def. With def = 4 the pairs are (3, 2), (2,
      // 1) and (1, 4), so the row ends with its gcd in column 4 and zeros in columns 1 to 3.
      long k = j == 1 ? def : j - 1;
      ZC_elem(mcoef(A, i, j), mcoef(A, i, k), A, nullptr, j, k);
      if (avma < lim) {
        warn_collect("hnf[1]. i=%ld", i, 0);
        GEN* vars[] = {&A, &d};
        gerepile_many(av, vars, 2);
      }
    }
    if (!sgn(mcoef(A, i, def))) {
      // A row without pivot uses up no column, so one more row at the top has to be processed; def
      // stays where it is.
      if (ldef) ldef--;
    } else {
      // Column def is already zero below row i, so reducing the columns to its right does not
      // disturb the finished rows.
      ZM_reduce(A, nullptr, i, def);
      def--;
    }
    if (avma < lim) {
      warn_collect("hnf[2]. i=%ld", i, 0);
      GEN* vars[] = {&A, &d};
      gerepile_many(av, vars, 2);
    }
  }
  if (remove) A = drop_zero_cols(A);
  return gc_result(av, gtestone(d) ? gdup(A) : gquotient(A, d));
}

// ---------------------------------------------------------------------------
// With a companion row: x = [A, B], B transformed with A's columns.

static GEN generic_lincomb(GEN a, GEN x, GEN b, GEN y) { return gplus(gtimes(a, x), gtimes(b, y)); }

// The general step of ZC_elem with the companion carried along: row i ends with zero in column j
// and the gcd in column k. Entries of B need not be integers, hence the generic arithmetic for
// them.
static void special_elem(GEN A, GEN B, long j, long k, long i) {
  GEN a = mcoef(A, i, j), b = mcoef(A, i, k);
  GEN u, v, d = bezout(a, b, &u, &v);
  if (!gtestone(d)) {
    a = Z_divexact(a, d);
    b = Z_divexact(b, d);
  }
  GEN nb = Z_neg_copy(b);
  GEN Aj = comp(A, j), Ak = comp(A, k), Bj = comp(B, j), Bk = comp(B, k);
  A[j] = (long)col_lincomb(a, nb, Ak, Aj);
  A[k] = (long)col_lincomb(u, v, Aj, Ak);
  B[j] = (long)generic_lincomb(a, Bk, nb, Bj);
  B[k] = (long)generic_lincomb(u, Bj, v, Bk);
}

// Counterpart of ZM_reduce: each sign change and each quotient is applied to B too, so that an
// entry of B remains the same combination as its column of A.
static void special_reduce(GEN A, GEN B, long i, long def) {
  if (sgn(mcoef(A, i, def)) < 0) {
    A[def] = (long)negation(comp(A, def));
    B[def] = (long)negation(comp(B, def));
  }
  GEN p = mcoef(A, i, def);
  for (long j = def + 1; j < lg(A); j++) {
    GEN q = gquotient_euclid(mcoef(A, i, j), p);
    if (!sgn(q)) continue;
    A[j] = (long)col_submul(comp(A, j), q, comp(A, def));
    B[j] = (long)gminus(comp(B, j), gtimes(q, comp(B, def)));
  }
}

// B behaves like an extra row of A in which no pivot is sought. The result is the pair of the form
// and the transformed B, except that an A without columns gives the empty matrix alone.
GEN hnf_special(GEN x, long remove) {
  if (typ(x) != t_VEC || lg(x) != 3) vesk_error(e_TYPE, "hnf_special");
  GEN A = comp(x, 1), B = comp(x, 2);
  if (typ(A) != t_MAT) vesk_error(e_TYPE, "mathnf");
  if (lg(A) == 1) return empty_mat();
  if (!is_vec_type(typ(B)) || lg(B) != lg(A)) vesk_error(e_MISC, "incompatible matrices in hnf_special");
  ulong av = avma;
  GEN d;
  A = integral_form(A, &d);
  check_integral(A, "mathnf");
  // Slots of B are overwritten during the elimination, so the caller's vector is duplicated first.
  B = gdup_shallow(B);
  long m = nrows(A), n = lg(A) - 1, def = n, ldef = m > n ? m - n : 0;
  ulong lim = gc_limit(av);
  for (long i = m; i > ldef; i--) {
    for (long j = def - 1; j >= 1; j--) {
      if (!sgn(mcoef(A, i, j))) continue;
      special_elem(A, B, j, j == 1 ? def : j - 1, i);
      if (avma < lim) {
        warn_collect("hnf_special[1]. i=%ld", i, 0);
        GEN* vars[] = {&A, &B, &d};
        gerepile_many(av, vars, 3);
      }
    }
    if (!sgn(mcoef(A, i, def))) {
      if (ldef && i == ldef + 1) ldef--;
    } else {
      special_reduce(A, B, i, def);
      def--;
    }
    if (avma < lim) {
      warn_collect("hnf_special[2]. i=%ld", i, 0);
      GEN* vars[] = {&A, &B, &d};
      gerepile_many(av, vars, 3);
    }
  }
  if (remove) {
    // Each entry of B is kept or dropped with its column of A. Compacting in place works because k
    // does not pass j.
    long k = 0;
    for (long j = 1; j <= n; j++)
      if (!col_is_zero(comp(A, j))) {
        A[++k] = A[j];
        B[k] = B[j];
      }
    set_lg(A, (ulong)k + 1);
    set_lg(B, (ulong)k + 1);
  }
  // Only A was multiplied by d, so only the form is divided back.
  GEN H = gtestone(d) ? gdup(A) : gquotient(A, d);
  return gc_result(av, make_vec2(H, gdup(B)));
}

// ---------------------------------------------------------------------------
// With the transformation matrix.

static void collect_AU(ulong av, GEN* A, GEN* U) {
  // U is null when no transformation was asked for, and is then left out of the count.
  GEN* vars[] = {A, U};
  gerepile_many(av, vars, *U ? 2 : 1);
}

// Clears column j from row `from` down to row `to` + 1 against the pivot
// columns c[i] of those rows.
static void hnfall_clear(GEN* A, GEN* U, GEN c, long j, long from, long to, ulong av, ulong lim,
                         const char* msg, long tag) {
  for (long i = from; i > to; i--) {
    if (!sgn(mcoef(*A, i, j))) continue;
    // A nonzero entry here implies that row i has a pivot column, since hnfall passes a row
    // without pivot only when all columns left of r are zero in it.
    long ci = c[i];
    ZC_elem(mcoef(*A, i, j), mcoef(*A, i, ci), *A, *U, j, ci);
    // ZC_elem may have replaced the pivot by a smaller gcd or changed its sign, so the entries to
    // its right are reduced again.
    ZM_reduce(*A, *U, i, ci);
    if (avma < lim) {
      warn_collect(msg, tag, 0);
      collect_AU(av, A, U);
    }
  }
}

// Works up from the last row. r is the leftmost pivot column so far, c[i] the pivot column of row
// i or 0, and h[j] the lowest row where column j may still be nonzero. A column is cleared only
// when the pivot search reaches it, so others may lag behind.
GEN hnfall(GEN A, GEN* ptU, long remove) {
  if (typ(A) != t_MAT) vesk_error(e_TYPE, "hnfall");
  long n = lg(A) - 1;
  if (!n) {
    if (ptU) *ptU = empty_mat();
    return empty_mat();
  }
  ulong av0 = avma;
  long m = nrows(A), r = n + 1;
  // the pivot bookkeeping lives below the collection mark
  GEN h = alloc_typed((ulong)n + 1, t_VECSMALL), c = alloc_typed((ulong)m + 1, t_VECSMALL);
  for (long j = 1; j <= n; j++) h[j] = m;
  for (long i = 1; i <= m; i++) c[i] = 0;
  ulong av = avma, lim = gc_limit(av);
  check_integral(A, "hnfall");
  A = mat_shallow_copy(A);
  GEN U = ptU ? matid(n) : nullptr;
  for (long li = m; li >= 1; li--) {
    long j;
    for (j = 1; j < r; j++) {
      hnfall_clear(&A, &U, c, j, h[j], li, av, lim, "hnfall[1], li = %ld", li);
      // The first column still nonzero in row li supplies the pivot. Columns between it and r keep
      // their old h and catch up when a later search or the final phase reaches them.
      if (sgn(mcoef(A, li, j))) break;
      h[j] = li - 1;
    }
    if (j == r) continue;
    r--;
    if (j < r) {
      swap_cols(A, j, r);
      if (U) swap_cols(U, j, r);
      // The former column r now sits at j, so its limit has to move with it.
      h[j] = h[r];
      h[r] = li;
    }
    c[li] = r;
    ZM_reduce(A, U, li, r);
    if (avma < lim) {
      warn_collect("hnfall[2], li = %ld", li, 0);
      collect_AU(av, &A, &U);
    }
  }
  if (debug_level > 5) err_printf("\nhnfall, final phase: ");
  // Columns left of r have no pivot. Clearing them up to row 1 makes them zero, and the matching
  // columns of U become integer relations between the columns of the input.
  for (long j = 1; j < r; j++) hnfall_clear(&A, &U, c, j, h[j], 0, av, lim, "hnfall[3], j = %ld", j);
  if (debug_level > 5) err_printf("\n");
  // Only A loses its zero columns. U keeps all n, so its first r - 1 columns still describe the
  // kernel.
  if (remove) {
    GEN z = alloc_typed((ulong)(n - r + 2), t_MAT);
    for (long j = r; j <= n; j++) z[j - r + 1] = A[j];
    A = z;
  }
  if (!U) return gc_result(av0, gdup(A));
  // Joining the two matrices in one vector lets both survive a single collection.
  GEN z = gc_result(av0, gdup(make_vec2(A, U)));
  *ptU = comp(z, 2);
  return comp(z, 1);
}

// ---------------------------------------------------------------------------
// An element of the lattice of A congruent to 1 modulo the lattice of B.

static GEN col_mod(GEN x, GEN m) {
  long l = lg(x);
  GEN z = alloc_typed((ulong)l, t_COL);
  for (long i = 1; i < l; i++) z[i] = (long)Z_mod(comp(x, i), m);
  return z;
}

// Needs upper triangular A and B of the same size. Each column of W stays congruent, modulo the
// lattice of B, to A times the same column of V: columns taken from A start with a unit vector in
// V, those from B with zero. Once the first column of W has become 1, the first column of V gives
// the answer.
GEN hnfmerge(GEN A, GEN B) {
  long n = lg(A) - 1;
  ulong av = avma;
  // Reducing modulo delta keeps the congruence only if delta times every unit vector lies in the
  // lattice of B. This holds for an ideal written on a basis that starts with 1.
  GEN delta = mcoef(B, 1, 1);
  if (!sgn(delta)) {
    if (gtestone(mcoef(A, 1, 1))) return unit_col(n, 1);
    vesk_error(e_MISC, "non coprime ideals in hnfmerge");
  }
  long dl = lgefint(delta);
  GEN W = alloc_typed((ulong)n + 2, t_MAT), V = alloc_typed((ulong)n + 2, t_MAT);
  for (long i = 1; i <= n; i++) {
    W[i] = (long)vec_slice(comp(A, i), 1, i);
    V[i] = (long)unit_col(n, i);
    // Slot i + 1 is scratch space: the loop over k clears this column of B, and the next round
    // overwrites it with a column of A.
    W[i + 1] = (long)vec_slice(comp(B, i), 1, i);
    V[i + 1] = (long)zero_col(n);
    for (long k = i; k >= 1; k--) {
      GEN s = comp(W, i + 1);
      if (!sgn(comp(s, k))) continue;
      // Both columns are cut to k rows, because the rows of the scratch column below k are already
      // zero and col_lincomb takes its length from one argument.
      W[i + 1] = (long)vec_slice(s, 1, k);
      W[k] = (long)vec_slice(comp(W, k), 1, k);
      ZC_elem(mcoef(W, k, i + 1), mcoef(W, k, k), W, V, i + 1, k);
      if (lgefint(mcoef(W, k, k)) > dl) W[k] = (long)col_mod(comp(W, k), delta);
      if (i >= 5) {
        GEN v = comp(V, k);
        for (long t = 1; t <= n; t++)
          if (lgefint(comp(v, t)) > dl) v[t] = (long)Z_mod(comp(v, t), delta);
      }
    }
    GEN c1 = mcoef(W, 1, 1), g;
    if (i == 1) g = c1;
    else {
      GEN s, t;
      g = bezout(delta, c1, &s, &t);
      // t = 0 means that delta divides c1; both then represent zero modulo B, and V needs no
      // scaling.
      if (sgn(t) && !gtestone(t)) V[1] = (long)col_scale(comp(V, 1), t);
    }
    entry(W, 1, 1) = g;
    // Stops at the first i that suffices. For A = [3] and B = [2], -1 * 2 + 1 * 3 = 1 leaves V(1,
    // 1) = 1, and the answer 3 is congruent to 1 modulo 2.
    if (gtestone(g)) return gc_result(av, gtimes(A, comp(V, 1)));
  }
  vesk_error(e_MISC, "non coprime ideals in hnfmerge");
}

// ---------------------------------------------------------------------------
// Small predicates and conversions.

long isuppertri_gen(GEN A) {
  // For a square A, demands a strictly positive diagonal, so a zero there gives 0 as well;
  // isuppertri_pos does the same for integer entries.
  long n = lg(A) - 1;
  for (long j = 1; j <= n; j++) {
    if (gsigne(mcoef(A, j, j)) <= 0) return 0;
    for (long i = j + 1; i <= n; i++)
      if (!gtestexact0(mcoef(A, i, j))) return 0;
  }
  return 1;
}

long isuppertri_pos(GEN A) {
  long n = lg(A) - 1;
  for (long j = 1; j <= n; j++) {
    if (sgn(mcoef(A, j, j)) <= 0) return 0;
    for (long i = j + 1; i <= n; i++)
      if (sgn(mcoef(A, i, j))) return 0;
  }
  return 1;
}

GEN ZV_abs_to_smallvec(GEN v) {
  long l = lg(v);
  GEN z = alloc_typed((ulong)l, t_VECSMALL);
  for (long i = 1; i < l; i++) {
    GEN e = comp(v, i);
    // The absolute value must fit a signed word: a second data word or a set top bit is an error.
    // The sign is dropped, so -5 becomes 5.
    if (lgefint(e) > 3 || (lgefint(e) == 3 && (long)e[2] < 0)) vesk_error(e_ITOS);
    // Zero has no data word, so e[2] must not be read for it.
    z[i] = lgefint(e) == 2 ? 0 : e[2];
  }
  return z;
}

// ---------------------------------------------------------------------------
// Reduction modulo a Hermite form.

GEN hnf_diagprod(GEN H) {
  ulong av = avma;
  GEN p = gen_1;
  for (long i = 1; i < lg(H); i++) p = gtimes(p, mcoef(H, i, i));
  return gc_result(av, p);
}

// Returns x + H Q. It goes from the last row up, since column i of an upper triangular H changes
// only rows 1 to i. Quotients are rounded to nearest, so remainders are centred: x = (7, 8) and H
// = [5, 2; 0, 3] give c = 3, then 0, with result (1, -1) and Q = (0, -3). A zero diagonal entry
// leaves its row unreduced.
GEN col_reduce_hnf(GEN x, GEN H, GEN* Q) {
  long n = lg(x) - 1;
  if (typ(x) != t_COL || lg(H) != n + 1) vesk_error(e_TYPE, "col_reduce_hnf");
  GEN q = Q ? alloc_typed((ulong)n + 1, t_COL) : nullptr;
  for (long i = n; i >= 1; i--) {
    GEN p = mcoef(H, i, i), c = sgn(p) ? Z_divround(comp(x, i), p) : gen_0;
    if (q) q[i] = (long)Z_neg_copy(c);
    if (sgn(c)) x = col_submul(x, c, comp(H, i));
  }
  if (Q) *Q = q;
  return x;
}

// Gives X + H Q column by column; a column that needs no reduction is shared with X.
GEN mat_reduce_hnf_cols(GEN X, GEN H, GEN* Q) {
  long l = lg(X);
  GEN z = alloc_typed((ulong)l, t_MAT), q = Q ? alloc_typed((ulong)l, t_MAT) : nullptr;
  for (long j = 1; j < l; j++) {
    GEN qj;
    z[j] = (long)col_reduce_hnf(comp(X, j), H, q ? &qj : nullptr);
    if (q) q[j] = (long)qj;
  }
  if (Q) *Q = q;
  return z;
}

// ---------------------------------------------------------------------------
// The command.

GEN mathnf(GEN A, long flag) {
  // Flag 0 returns the form alone, 1 and 4 add the transformation, and 3 adds a permutation as
  // well.
  ulong av = avma;
  switch (flag) {
    case 0: return hnf0(A, 1);
    case 1: {
      // rational entries: the form of d A divided back, the same U
      if (typ(A) != t_MAT) vesk_error(e_TYPE, "mathnf");
      GEN d = lg(A) > 1 ? Q_denom(A) : gen_1;
      GEN U, H = hnfall(gtestone(d) ? A : Q_muli_to_int(A, d), &U, 1);
      if (!gtestone(d)) H = gquotient(H, d);
      return gc_result(av, make_vec2(H, U));
    }
    case 3: {
      GEN U, P, H = hnfperm(A, &U, &P);
      long l = lg(P);
      GEN p = alloc_typed((ulong)l, t_VEC);
      // hnfperm delivers the permutation as machine words, which become integer objects in an
      // ordinary vector.
      for (long i = 1; i < l; i++) p[i] = (long)int_from_word(P[i]);
      return gc_result(av, make_vec3(H, U, p));
    }
    case 4: {
      GEN U, H = hnflll(A, &U, 0);
      return gc_result(av, make_vec2(H, U));
    }
    default: vesk_error(e_FLAG, "mathnf");
  }
}

GEN hermite(GEN A) { return hnf0(A, 1); }
GEN hermite2(GEN A) { return mathnf(A, 1); }
GEN hermiteperm(GEN A) { return mathnf(A, 3); }

}  // namespace vesk
