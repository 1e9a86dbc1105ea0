// Linear systems A X = B by Gaussian elimination: over any field of objects
// (pivots chosen by exactness), modulo a multi-word prime, on word-size
// matrices and over F_q; back substitution for upper-triangular integer
// matrices; a multiple of the determinant of the lattice of the columns.
//
// When A has more rows than columns, the rows beyond the pivots must reduce
// to zero in B: otherwise the system has no solution, reported as a missing
// pivot is.
#include "arith/primality.h"
#include "linalg/linalg_local.h"
#include "polynomials/modp.h"

namespace vesk {

using namespace lin;

namespace lin {

// The modulus of x when it is a t_INTMOD whose modulus equals p (p null:
// any); null otherwise.
static GEN intmod_modulus(GEN x, GEN p) {
  if (typ(x) != t_INTMOD) return nullptr;
  GEN m = comp(x, 1);
  if (p && m != p && !Z_equal(m, p)) return nullptr;
  return m;
}

// The first entry fixes the modulus, since intmod_modulus accepts any modulus while p is null, and
// every later entry must repeat it. One plain integer, a column of another length or an empty
// matrix gives null, and gauss_intern then falls back on its generic elimination.
GEN intmod_mat_prime(GEN x) {
  if (typ(x) != t_MAT || lg(x) == 1) return nullptr;
  long m = lg(comp(x, 1));
  GEN p = nullptr;
  for (long j = 1; j < lg(x); j++) {
    GEN c = comp(x, j);
    if (typ(c) != t_COL || lg(c) != m) return nullptr;
    for (long i = 1; i < m; i++)
      if (!(p = intmod_modulus(comp(c, i), p))) return nullptr;
  }
  // Primality is tested once, after the scan. The eliminations invert each pivot, which a
  // composite modulus would not always allow.
  return p && is_prime_modulus(p) ? p : nullptr;
}

// Plain integers pass as well as residues modulo p; the matrix itself is held to the stricter rule
// of intmod_mat_prime.
static bool intmod_col_ok(GEN c, GEN p) {
  for (long i = 1; i < lg(c); i++) {
    GEN e = comp(c, i);
    if (typ(e) != t_INT && !intmod_modulus(e, p)) return false;
  }
  return true;
}

bool intmod_rhs_ok(GEN b, GEN p) {
  if (typ(b) == t_COL) return intmod_col_ok(b, p);
  if (typ(b) != t_MAT) return false;
  for (long j = 1; j < lg(b); j++)
    if (typ(comp(b, j)) != t_COL || !intmod_col_ok(comp(b, j), p)) return false;
  return true;
}

// Entries are shared with c: a residue contributes its second component, while an integer goes
// through as it is and may lie outside [0, p).
static GEN lift_col(GEN c) {
  GEN z = alloc_typed((ulong)lg(c), t_COL);
  for (long i = 1; i < lg(c); i++) {
    GEN e = comp(c, i);
    z[i] = (long)(typ(e) == t_INTMOD ? comp(e, 2) : e);
  }
  return z;
}

GEN intmod_mat_lift(GEN x) {
  if (typ(x) == t_COL) return lift_col(x);
  GEN z = alloc_typed((ulong)lg(x), t_MAT);
  for (long j = 1; j < lg(x); j++) z[j] = (long)lift_col(comp(x, j));
  return z;
}

// A matrix recurses once into its columns, whose entries then take the make_intmod branch, so a
// column answer works as well.
GEN intmod_mat_from(GEN x, GEN p) {
  long t = typ(x);
  GEN z = alloc_typed((ulong)lg(x), t);
  for (long j = 1; j < lg(x); j++)
    z[j] = (long)(t == t_MAT ? intmod_mat_from(comp(x, j), p) : make_intmod(comp(x, j), p));
  return z;
}

}  // namespace lin

// ---------------------------------------------------------------------------
// Argument check shared by the solvers.  Returns false when the caller must
// return the empty matrix; otherwise *B is a fresh matrix of right-hand
// sides (top-level copy) and *col tells whether the answer is a column.
static bool gauss_args(GEN A, GEN* B, bool* col) {
  if (typ(A) != t_MAT) vesk_error(31, "gauss");
  long n = lg(A) - 1;
  *col = false;
  if (!n) {
    // A matrix without columns accepts only a missing or empty right-hand side.
    if (*B && lg(*B) > 1) vesk_error(e_CONSIST, "gauss");
    return false;
  }
  long m = nrows(A);
  // Fewer rows than columns cannot give a unique solution, so this is an error and not a null
  // result.
  if (m < n) vesk_error(31, "gauss");
  GEN b = *B;
  // Without B the right-hand side is the identity, which makes the solution the inverse of a
  // square A.
  if (!b)
    b = matid(m);
  else {
    switch (typ(b)) {
      case t_COL:
        // The eliminations exchange and overwrite entries of B, so the caller's column is
        // duplicated before it is wrapped as a matrix.
        b = make_mat1(gdup_shallow(b));
        *col = true;
        break;
      case t_MAT:
        if (lg(b) == 1) return false;
        b = mat_shallow_copy(b);
        break;
      default:
        vesk_error(e_TYPE, "gauss");
    }
  }
  if (nrows(b) != m) vesk_error(e_CONSIST, "gauss");
  *B = b;
  return true;
}

// Works on raw slots, so the same code exchanges object pointers and the machine words of a
// t_VECSMALL column.
static void swap_entries(GEN M, long c, long i, long k) {
  GEN col = comp(M, c);
  long t = col[i];
  col[i] = col[k];
  col[k] = t;
}

// Rows i and k exchanged in the columns from..n of A and in all of B.
static void swap_rows(GEN A, GEN B, long i, long k, long from) {
  // Columns of A before from hold only leftovers of eliminated entries in these rows; back
  // substitution does not read them, so they need no exchange.
  for (long j = from; j < lg(A); j++) swap_entries(A, j, i, k);
  for (long j = 1; j < lg(B); j++) swap_entries(B, j, i, k);
}

// The solutions x of a x = b for the columns b of B, a upper triangular in
// its first n = lg(a) - 1 rows; over(s, i) divides s by the pivot a(i, i).
template <class Over>
static GEN back_substitution(GEN a, GEN B, Over over) {
  // Each unknown comes from those after it: x_i = (b_i - sum over j > i of a(i, j) x_j) / a(i, i).
  // With a = [2, 1; 0, 3] and b = (4, 6), x_2 = 6 / 3 = 2 and x_1 = (4 - 1 * 2) / 2 = 1. Entries
  // below the diagonal are not read, so an elimination may leave them uncleared.
  long n = lg(a) - 1, nb = lg(B) - 1;
  GEN X = alloc_typed((ulong)nb + 1, t_MAT);
  for (long c = 1; c <= nb; c++) {
    GEN b = comp(B, c), x = alloc_typed((ulong)n + 1, t_COL);
    X[c] = (long)x;
    for (long i = n; i >= 1; i--) {
      ulong av2 = avma;
      GEN s = comp(b, i);
      for (long j = i + 1; j <= n; j++) s = gminus(s, gtimes(mcoef(a, i, j), comp(x, j)));
      // Collecting after each unknown discards the partial sums and keeps just the finished entry.
      x[i] = (long)gc_result(av2, over(s, i));
    }
  }
  return X;
}

// ---------------------------------------------------------------------------
// Over a field of objects.

static long pivot_exact(GEN a, long i, long m) {
  // With exact entries any nonzero pivot serves, so the first is taken. The result 0 means that
  // the column has none from row i down, and so A lacks full column rank.
  for (long k = i; k <= m; k++)
    if (!gtestzero(mcoef(a, k, i))) return k;
  return 0;
}

// Takes the entry with the largest gexpo, the first among equals, since dividing by a small pivot
// would magnify rounding errors. If even that entry tests as zero, the column has no usable pivot.
static long pivot_inexact(GEN a, long i, long m) {
  long best = i, e = gexpo(mcoef(a, i, i));
  for (long k = i + 1; k <= m; k++) {
    long f = gexpo(mcoef(a, k, i));
    if (f > e) {
      e = f;
      best = k;
    }
  }
  return gtestzero(mcoef(a, best, i)) ? 0 : best;
}

// Returns null when a pivot is missing or an exact system is inconsistent; matsolve turns that
// into an error. A column B gives a column answer, a matrix or missing B a matrix.
GEN gauss_intern(GEN A, GEN B) {
  ulong av = avma;
  // Residues modulo one prime: the solution is unique, so the word or
  // multi-word elimination gives the same residues much faster.
  if (GEN p = intmod_mat_prime(A); p && (!B || intmod_rhs_ok(B, p))) {
    GEN X = FpM_gauss(intmod_mat_lift(A), B ? intmod_mat_lift(B) : nullptr, p);
    if (!X) {
      avma = av;
      return nullptr;
    }
    return gc_result(av, intmod_mat_from(X, p));
  }
  bool col;
  if (!gauss_args(A, &B, &col)) {
    avma = av;
    return empty_mat();
  }
  ulong lim = gc_limit(av);
  GEN a = mat_shallow_copy(A);
  long n = lg(a) - 1, m = nrows(a), nb = lg(B) - 1;
  long inexact = mat_is_inexact(a);
  if (debug_level > 4) err_printf("Entering gauss with inexact=%ld\n", inexact);
  for (long i = 1; i <= n; i++) {
    long k = inexact ? pivot_inexact(a, i, m) : pivot_exact(a, i, m);
    if (!k) {
      avma = av;
      return nullptr;
    }
    if (k != i) swap_rows(a, B, i, k, i);
    // In the square case nothing lies below the last pivot. With extra rows the last column must
    // still be eliminated, so that the rows of B beyond n show whether the system is consistent.
    if (i == n && m == n) break;
    GEN p = mcoef(a, i, i);
    for (k = i + 1; k <= m; k++) {
      GEN e = mcoef(a, k, i);
      if (gtestzero(e)) continue;
      // Adding q times row i cancels e: with pivot 2 and e = 3, q = -3/2 and 3 + q * 2 = 0. That
      // zero is not stored, since column i is not read below its pivot again, and the updates
      // start at column i + 1.
      GEN q = negation(gquotient(e, p));
      for (long j = i + 1; j <= n; j++)
        entry(a, k, j) = gplus(mcoef(a, k, j), gtimes(q, mcoef(a, i, j)));
      for (long j = 1; j <= nb; j++)
        entry(B, k, j) = gplus(mcoef(B, k, j), gtimes(q, mcoef(B, i, j)));
    }
    // Between two columns only a and B are live, so these are all the collection has to keep; the
    // pivot is read again from a.
    if (avma < lim) {
      if (debugmem_level > 1) vesk_warn(e_WARNMEM, "gauss. i=%ld", i);
      GEN* vars[] = {&a, &B};
      gerepile_many(av, vars, 2);
    }
  }
  // An exact overdetermined system: the rows beyond the pivots must vanish.
  if (m > n && !inexact)
    for (long j = 1; j <= nb; j++)
      for (long k = n + 1; k <= m; k++)
        if (!gtestzero(mcoef(B, k, j))) {
          avma = av;
          return nullptr;
        }
  if (debug_level > 4) err_printf("Solving the triangular system\n");
  GEN X = back_substitution(a, B, [&](GEN s, long i) { return gquotient(s, mcoef(a, i, i)); });
  return gc_result(av, col ? comp(X, 1) : X);
}

GEN matsolve(GEN A, GEN B) {
  GEN z = gauss_intern(A, B);
  if (!z) vesk_error(30);
  return z;
}

// ---------------------------------------------------------------------------
// Word-size matrices.


GEN matid_Flm(long n) {
  if (n < 0) vesk_error(e_MISC, "negative size in matid_Flm");
  GEN z = alloc_typed((ulong)n + 1, t_MAT);
  for (long j = 1; j <= n; j++) {
    GEN c = alloc_typed((ulong)n + 1, t_VECSMALL);
    for (long i = 1; i <= n; i++) c[i] = i == j;
    z[j] = (long)c;
  }
  return z;
}

// Rows i + 1..m of the columns from..to of M: row k += mult[k] row i, the
// inner loop down a column.
static void Flm_rows_update(GEN M, long i, long m, GEN mult, const Fl_addmul& addmul, long from,
                            long to) {
  for (long j = from; j <= to; j++) {
    ulong* col = (ulong*)comp(M, j);
    // y is the pivot row's entry in this column. Row i itself does not change, and a zero y leaves
    // the whole column as it is.
    ulong y = col[i];
    if (!y) continue;
    for (long k = i + 1; k <= m; k++)
      if (mult[k]) col[k] = addmul(col[k], (ulong)mult[k], y);
  }
}

// Overwrites both A and B, so a caller that still needs them must pass copies, as Flm_inverse does
// for A. A missing pivot or an inconsistent system gives null with the stack back at its entry
// mark. On success the work space remains, and the caller collects it.
GEN Flm_gauss_worker(GEN A, GEN B, ulong p) {
  ulong av = avma;
  long n = lg(A) - 1;
  if (!n) return empty_mat();
  long m = nrows(A), nb = lg(B) - 1;
  Fl_addmul addmul(p);
  // Later steps need residues in [0, p): the pivot search compares words with zero, and p - x
  // would wrap round for x above p.
  for (long j = 1; j <= n; j++)
    for (long k = 1; k <= m; k++) entry(A, k, j) = (GEN)((ulong)mcoef(A, k, j) % p);
  for (long j = 1; j <= nb; j++)
    for (long k = 1; k <= m; k++) entry(B, k, j) = (GEN)((ulong)mcoef(B, k, j) % p);
  GEN inv = alloc_typed((ulong)n + 1, t_VECSMALL), mult = alloc_typed((ulong)m + 1, t_VECSMALL);
  for (long i = 1; i <= n; i++) {
    long k = i;
    while (k <= m && !mcoef(A, k, i)) k++;
    if (k > m) {
      avma = av;
      return nullptr;
    }
    // p must be prime for every nonzero residue to have an inverse. It is kept in inv, so that
    // back substitution multiplies instead of dividing.
    ulong iv = W_invmod((ulong)mcoef(A, k, i), p);
    inv[i] = (long)iv;
    if (k != i) swap_rows(A, B, i, k, i);
    if (i == n && m == n) break;
    for (k = i + 1; k <= m; k++) {
      ulong e = (ulong)mcoef(A, k, i);
      // The negated multiplier turns the update into an addition. For p = 7, pivot 3 and e = 2,
      // the inverse is 5, e * 5 is 3 modulo 7 and mult is 4; then 2 + 4 * 3 = 14 vanishes modulo
      // 7. A zero e keeps 0, because p - 0 would not be a reduced residue.
      mult[k] = e ? (long)(p - W_mulmod(e, iv, p)) : 0;
    }
    Flm_rows_update(A, i, m, mult, addmul, i + 1, n);
    Flm_rows_update(B, i, m, mult, addmul, 1, nb);
  }
  // The rows of A beyond n have been eliminated completely, so a nonzero entry of B there would
  // ask for 0 = b.
  for (long j = 1; j <= nb; j++)
    for (long k = n + 1; k <= m; k++)
      if (mcoef(B, k, j)) {
        avma = av;
        return nullptr;
      }
  // Back substitution, a column of B at a time: x_i = (b_i - sum a_ij x_j) / a_ii
  // as b -= x_i a_(., i) from the last unknown up.
  GEN X = alloc_typed((ulong)nb + 1, t_MAT);
  for (long c = 1; c <= nb; c++) {
    ulong* b = (ulong*)comp(B, c);
    GEN x = alloc_typed((ulong)n + 1, t_VECSMALL);
    X[c] = (long)x;
    for (long i = n; i >= 1; i--) {
      // b[i] has already lost the contributions of the later unknowns, so only the division by the
      // pivot remains.
      ulong xi = W_mulmod(b[i], (ulong)inv[i], p);
      x[i] = (long)xi;
      if (!xi) continue;
      const ulong* ai = (const ulong*)comp(A, i);
      // xi is nonzero here, so c2, which stands for -xi, lies in 1..p - 1.
      ulong c2 = p - xi;
      for (long k = 1; k < i; k++)
        if (ai[k]) b[k] = addmul(b[k], ai[k], c2);
    }
  }
  return X;
}

// Solves against the identity of size lg(A) - 1, so A must be square. Null means that A is
// singular modulo p.
GEN Flm_inverse(GEN A, ulong p) {
  ulong av = avma;
  GEN z = Flm_gauss_worker(Flm_copy(A), matid_Flm(lg(A) - 1), p);
  if (!z) {
    avma = av;
    return nullptr;
  }
  return gc_result(av, z);
}

// ---------------------------------------------------------------------------
// Modulo a prime of any size, and over F_q.

// The multi-word elimination; Fq when T is given.
static GEN Fq_gauss_words(GEN A, GEN B, GEN T, GEN p, ulong av) {
  // Reduction is lazy: updates are plain sums of products, reduced only when an entry is read as
  // pivot candidate, multiplier, pivot-row entry or final value. On failure the stack returns to
  // av, the caller's mark, which also releases the caller's copy of B.
  ulong lim = gc_limit(av);
  GEN a = mat_shallow_copy(A);
  long n = lg(a) - 1, m = nrows(a), nb = lg(B) - 1;
  long lp = lgefint(p);
  auto red = [&](GEN x) { return T ? Fq_modpT(x, T, p) : Z_mod(x, p); };
  auto iszero = [&](GEN x) { return T ? fq_is_zero(x) : sgn(x) == 0; };
  // the pivot-row entries are reduced when they are read
  auto rowred = [&](GEN x) {
    if (T) return Fq_modpT(x, T, p);
    // An entry no longer than p is left alone even if it is not a reduced residue. The multiplier
    // q is reduced, so the products stay bounded, and the final reductions remove the excess.
    return lgefint(x) > lp ? Z_mod(x, p) : x;
  };
  GEN inv = alloc_typed((ulong)n + 1, t_VEC);
  // The vector is handed to gerepile_many before its later slots receive an inverse, so each slot
  // must hold a valid object from the start.
  for (long i = 1; i <= n; i++) inv[i] = (long)gen_0;
  for (long i = 1; i <= n; i++) {
    long k = i;
    for (; k <= m; k++) {
      // A candidate has to be reduced before the test, since an unreduced multiple of p is nonzero
      // as an integer but zero in the field.
      GEN e = red(mcoef(a, k, i));
      entry(a, k, i) = e;
      if (!iszero(e)) break;
    }
    if (k > m) {
      avma = av;
      return nullptr;
    }
    GEN piv = mcoef(a, k, i);
    inv[i] = (long)(T ? Fq_inverse(piv, T, p) : Fp_invert(piv, p));
    if (k != i) swap_rows(a, B, i, k, i);
    if (i == n && m == n) break;
    // Minus the inverse of the pivot, computed once per column, so that each multiplier q = -e /
    // pivot costs one product.
    GEN minv = T ? Fq_neg(comp(inv, i), T, p) : Z_sub(p, comp(inv, i));
    for (k = i + 1; k <= m; k++) {
      GEN e = red(mcoef(a, k, i));
      entry(a, k, i) = gen_0;
      if (iszero(e)) continue;
      GEN q = T ? Fq_times(e, minv, T, p) : Z_mod(Z_mul(e, minv), p);
      for (long j = i + 1; j <= n; j++) {
        GEN y = rowred(mcoef(a, i, j));
        // Storing the reduced value back lets the remaining rows k start from the short entry.
        entry(a, i, j) = y;
        entry(a, k, j) = gplus(mcoef(a, k, j), gtimes(q, y));
      }
      for (long j = 1; j <= nb; j++) {
        GEN y = rowred(mcoef(B, i, j));
        entry(B, i, j) = y;
        entry(B, k, j) = gplus(mcoef(B, k, j), gtimes(q, y));
      }
    }
    if (avma < lim) {
      if (debugmem_level > 1) vesk_warn(e_WARNMEM, "FpM_gauss. i=%ld", i);
      GEN* vars[] = {&a, &B, &inv};
      gerepile_many(av, vars, 3);
    }
  }
  // These entries are still unreduced sums, so each is reduced before it is compared with zero.
  for (long j = 1; j <= nb; j++)
    for (long k = n + 1; k <= m; k++)
      if (!iszero(red(mcoef(B, k, j)))) {
        avma = av;
        return nullptr;
      }
  // Reducing s here also takes care of the last pivot row, which a square system leaves unreduced.
  return back_substitution(a, B, [&](GEN s, long i) {
    return T ? Fq_times(red(s), comp(inv, i), T, p) : Z_mod(Z_mul(Z_mod(s, p), comp(inv, i)), p);
  });
}

GEN FpM_gauss(GEN A, GEN B, GEN p) {
  ulong av = avma;
  bool col;
  if (!gauss_args(A, &B, &col)) {
    avma = av;
    return empty_mat();
  }
  GEN X;
  if (is_word_modulus(p)) {
    ulong pp = (ulong)p[2];
    X = Flm_gauss_worker(intmat_to_Flm(A, pp), intmat_to_Flm(B, pp), pp);
    if (!X) {
      avma = av;
      return nullptr;
    }
    X = Flm_to_intmat(X);
  } else {
    X = Fq_gauss_words(A, B, nullptr, p, av);
    // Fq_gauss_words has already put the stack back to av when it returns null.
    if (!X) return nullptr;
  }
  return gc_result(av, col ? comp(X, 1) : X);
}

// gauss_args supplies the identity for the missing B. An A with more rows than columns cannot
// reach it, so the answer is then null.
GEN FpM_inverse(GEN A, GEN p) { return FpM_gauss(A, nullptr, p); }

GEN FqM_gauss(GEN A, GEN B, GEN T, GEN p) {
  if (!T) return FpM_gauss(A, B, p);
  ulong av = avma;
  bool col;
  if (!gauss_args(A, &B, &col)) {
    avma = av;
    return empty_mat();
  }
  GEN X = Fq_gauss_words(A, B, T, p, av);
  if (!X) return nullptr;
  return gc_result(av, col ? comp(X, 1) : X);
}

// ---------------------------------------------------------------------------
// Upper-triangular integer matrices.

long hnfdivide(GEN A, GEN B) {
  // Tests whether B = A X has an integer solution X. Both matrices must be upper triangular:
  // entries below the diagonal are ignored, and column k of X ends at row k, so one x serves for
  // all columns. With A = [2, 1; 0, 3] and a second column (5, 6) of B, x_2 = 2 leaves 5 - 2 = 3,
  // which 2 does not divide, and the result is 0.
  long n = lg(A) - 1;
  if (!n) return 1;
  if (lg(B) - 1 != n) vesk_error(e_CONSIST, "hnfdivide");
  ulong av = avma;
  GEN x = alloc_typed((ulong)n + 1, t_COL);
  for (long k = 1; k <= n; k++) {
    GEN q;
    if (!Z_divides(mcoef(B, k, k), mcoef(A, k, k), &q)) {
      avma = av;
      return 0;
    }
    x[k] = (long)q;
    for (long i = k - 1; i >= 1; i--) {
      GEN s = mcoef(B, i, k);
      for (long j = i + 1; j <= k; j++) s = Z_sub(s, Z_mul(mcoef(A, i, j), comp(x, j)));
      if (!Z_divides(s, mcoef(A, i, i), &q)) {
        avma = av;
        return 0;
      }
      x[i] = (long)q;
    }
  }
  avma = av;
  return 1;
}

// Returns the integer column x with A x = b for an upper triangular A, or null when b is not in
// the lattice of the columns. An A without columns gives null whatever b is.
GEN hnf_invimage(GEN A, GEN b) {
  long n = lg(A) - 1;
  if (!n) return nullptr;
  for (long i = 1; i < lg(b); i++)
    if (typ(comp(b, i)) != t_INT) vesk_error(e_TYPE, "hnf_invimage");
  ulong av = avma;
  GEN x = alloc_typed((ulong)n + 1, t_COL);
  for (long i = n; i >= 1; i--) {
    ulong av2 = avma;
    GEN s = comp(b, i), q;
    for (long j = i + 1; j <= n; j++) s = Z_sub(s, Z_mul(mcoef(A, i, j), comp(x, j)));
    if (!Z_divides(s, mcoef(A, i, i), &q)) {
      avma = av;
      return nullptr;
    }
    x[i] = (long)gerepile_int(av2, q);
  }
  return x;
}

// A single column of B outside the lattice of A makes the whole answer null.
GEN hnf_solve(GEN A, GEN B) {
  ulong av = avma;
  long l = lg(B);
  GEN z = alloc_typed((ulong)l, t_MAT);
  for (long j = 1; j < l; j++) {
    GEN c = hnf_invimage(A, comp(B, j));
    if (!c) {
      avma = av;
      return nullptr;
    }
    z[j] = (long)c;
  }
  return z;
}

// Solves A X = d B. Z_divexact presupposes an exact division, so d must already clear the
// denominators of A^-1 B; unlike in hnf_solve, there is no null result.
GEN hnf_solve_scaled(GEN A, GEN B, GEN d) {
  long n = lg(A) - 1, l = lg(B);
  GEN X = alloc_typed((ulong)l, t_MAT);
  for (long k = 1; k < l; k++) {
    GEN x = alloc_typed((ulong)n + 1, t_COL);
    X[k] = (long)x;
    for (long i = n; i >= 1; i--) {
      ulong av = avma;
      GEN s = Z_mul(d, mcoef(B, i, k));
      for (long j = i + 1; j <= n; j++) s = Z_sub(s, Z_mul(mcoef(A, i, j), comp(x, j)));
      x[i] = (long)gerepile_int(av, Z_divexact(s, mcoef(A, i, i)));
    }
  }
  return X;
}

// ---------------------------------------------------------------------------
// A multiple of the determinant of the lattice of the columns.

GEN matdetint(GEN A) {
  if (typ(A) != t_MAT) vesk_error(e_TYPE, "detint");
  long n = lg(A) - 1;
  if (!n) return gen_1;
  long m = nrows(A);
  if (n < m) return gen_0;
  for (long j = 1; j <= n; j++)
    for (long i = 1; i <= m; i++)
      if (typ(mcoef(A, i, j)) != t_INT) vesk_error(e_MISC, "not an integer matrix in detint");
  ulong av = avma;
  // Fraction-free elimination, taking the columns of A one by one. c[i] is the column that gave
  // row i its pivot, or 0; P is the current pivot minor, Pp the previous one, and V holds the
  // coefficients that eliminate the pivot rows from a new column. If the rank is below m, D stays
  // 0.
  GEN c = alloc_typed((ulong)m + 1, t_VECSMALL);
  for (long i = 1; i <= m; i++) c[i] = 0;
  ulong av1 = avma, lim = gc_limit(av1);
  GEN V = zero_mat_fresh(m, m), w = zero_col(m);
  GEN P = gen_1, Pp = gen_1, D = gen_0;
  long R = 0;
  for (long k = 1; k <= n; k++) {
    long t = 0;
    for (long i = 1; i <= m; i++) {
      if (c[i]) continue;
      // For a row without pivot this is, up to sign, the minor on the pivot rows with row i and
      // the pivot columns with column k. If all of them vanish, column k depends on the pivot
      // columns and is skipped.
      GEN s = Z_mul(P, mcoef(A, i, k));
      for (long j = 1; j <= m; j++)
        if (c[j]) s = Z_add(s, Z_mul(mcoef(V, i, j), mcoef(A, j, k)));
      w[i] = (long)s;
      if (!t && sgn(s)) t = i;
    }
    if (!t) continue;
    // Once m - 1 pivots are fixed, each further independent column yields a full determinant. Only
    // minors containing the pivot columns are seen, hence a multiple: the columns (2, 0), (0, 3),
    // (1, 1) give 6, then 2, so D = 2, although the last two have the minor -3 and the lattice
    // determinant is 1.
    if (R == m - 1) {
      D = Z_gcd(D, comp(w, t));
    } else {
      R++;
      Pp = P;
      P = comp(w, t);
      c[t] = k;
      for (long i = 1; i <= m; i++) {
        if (c[i]) continue;
        GEN h = Z_neg_copy(comp(w, i));
        for (long j = 1; j <= m; j++) {
          if (!c[j] || j == t) continue;
          GEN v = Z_add(Z_mul(P, mcoef(V, i, j)), Z_mul(h, mcoef(V, t, j)));
          // The division by the previous pivot is exact, as in Bareiss elimination, and keeps the
          // entries of V at the size of minors.
          entry(V, i, j) = R == 1 ? v : Z_divexact(v, Pp);
        }
        entry(V, i, t) = h;
      }
    }
    if (avma < lim) {
      if (debugmem_level > 1) vesk_warn(e_WARNMEM, "detint. k=%ld", k);
      // c was allocated before av1, so the collection does not touch it.
      GEN* vars[] = {&D, &P, &Pp, &V, &w};
      gerepile_many(av1, vars, 5);
    }
  }
  return gc_result(av, Z_abs_copy(D));
}

}  // namespace vesk
