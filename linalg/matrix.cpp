// Building, reshaping and taking apart vectors and matrices: transposition,
// conversion to a matrix, concatenation, extraction by indices, masks and
// range strings, identity, scalar and diagonal matrices, products by a
// diagonal matrix, and the slicing routines the rest of the library uses.
#include <cstdlib>
#include <cstring>

#include "linalg/linalg_local.h"
#include "runtime/print.h"
#include "runtime/settings.h"

namespace vesk {

using namespace lin;

namespace lin {

// Each column is duplicated separately while the entries stay shared, so a caller may store new
// pointers in the result and leave x as it was.
GEN mat_shallow_copy(GEN x) {
  return map_components(x, [](GEN c) { return gdup_shallow(c); });
}

GEN Flm_copy(GEN A) {
  long l = lg(A);
  GEN z = alloc_typed((ulong)l, t_MAT);
  for (long j = 1; j < l; j++) z[j] = (long)leaf_copy(comp(A, j));
  return z;
}

// An entry that is neither a scalar nor a polmod forces the answer 0 even after an inexact one was
// met, so the scan cannot stop at the first inexact entry.
long mat_is_inexact(GEN x) {
  long inexact = 0;
  for (long j = 1; j < lg(x); j++) {
    GEN c = comp(x, j);
    for (long i = 1; i < lg(c); i++) {
      GEN e = comp(c, i);
      if (!is_scalar_or_polmod(typ(e))) return 0;
      if (!inexact && scalar_precision(e)) inexact = 1;
    }
  }
  return inexact;
}

void warn_collect(const char* fmt, long a, long b) {
  if (debugmem_level > 1) vesk_warn(e_WARNMEM, fmt, a, b);
}

// The stack grows downwards, so entries newer than the skeleton lie between lbot and skel. They
// are copied below lbot, the block of copies is moved up by gerepile, and the pointers in x are
// corrected by the same distance. The matrix and its columns must lie at or above skel, or the
// move would overwrite them.
void collect_entries_in_place(GEN x, ulong skel) {
  ulong lbot = avma;
  long n = lg(x) - 1, m = n ? nrows(x) : 0;
  // The live entries made since the skeleton, copied below everything...
  for (long j = 1; j <= n; j++)
    for (long i = 1; i <= m; i++) {
      GEN e = mcoef(x, i, j);
      // Entries outside this range, such as older objects, keep their address. An object
      // referenced from two places in x is copied twice.
      if ((ulong)e >= lbot && (ulong)e < skel) entry(x, i, j) = gdup(e);
    }
  ulong low = avma;
  // ...then moved up against the skeleton over the garbage between.
  gerepile(skel, lbot, nullptr);
  // The distance is counted in words of four bytes, because it is added to word pointers: a gap of
  // 400 bytes gives dw = 100.
  long dw = (long)((skel - lbot) >> 2);
  for (long j = 1; j <= n; j++)
    for (long i = 1; i <= m; i++) {
      GEN e = mcoef(x, i, j);
      if ((ulong)e >= low && (ulong)e < lbot) entry(x, i, j) = e + dw;
    }
}

// Overwriting entries with the shared zero before a collection means that their old values are not
// copied along. What survives is column k below row t and, in the columns after k, row j and the
// rows where c[i] is zero; columns before k are cleared completely.
void drop_unread_pivot(GEN x, long k, long t, long j, GEN c) {
  long n = lg(x) - 1, m = nrows(x);
  for (long col = 1; col <= n; col++)
    for (long i = 1; i <= m; i++) {
      bool read = col == k ? i > t : col > k && (!c[i] || i == j);
      if (!read) entry(x, i, col) = gen_0;
    }
}

// Columns before k with a nonzero d[col] are cleared in full, and column k loses its rows 1..t.
// Columns after k are not touched.
void drop_unread_ker(GEN x, long k, long t, const long* d) {
  long m = nrows(x);
  for (long col = 1; col <= k; col++) {
    if (col < k && !d[col]) continue;  // a kernel column, read at the end
    for (long i = 1; i <= (col == k ? t : m); i++) entry(x, i, col) = gen_0;
  }
}

}  // namespace lin

// ---------------------------------------------------------------------------
// Transposition.

static GEN transpose_with(GEN x, const char* name, bool copy) {
  long t = typ(x);
  switch (t) {
    case t_VEC: case t_COL: {
      long l = lg(x);
      GEN z = alloc_typed((ulong)l, t == t_VEC ? t_COL : t_VEC);
      for (long i = 1; i < l; i++) z[i] = (long)(copy ? gdup(comp(x, i)) : comp(x, i));
      return z;
    }
    case t_MAT: {
      long c = lg(x) - 1;
      if (!c) return empty_mat();
      long r = nrows(x);
      // The row count is read from the columns, so a matrix without columns cannot record one.
      // Transposing a matrix of 0 rows and 5 columns therefore gives the plain empty matrix, and
      // the 5 is lost.
      if (!r) return empty_mat();
      GEN z = alloc_typed((ulong)r + 1, t_MAT);
      for (long i = 1; i <= r; i++) {
        GEN col = alloc_typed((ulong)c + 1, t_COL);
        z[i] = (long)col;
        for (long j = 1; j <= c; j++) {
          GEN e = mcoef(x, i, j);
          col[j] = (long)(copy ? gdup(e) : e);
        }
      }
      return z;
    }
    default:
      vesk_error(e_TYPE, name);
  }
}

GEN gtrans(GEN x) { return transpose_with(x, "gtrans", true); }
// The entries of the result are those of x itself, so it must not outlive them. matextract uses
// this form for its intermediate steps to avoid copying twice.
GEN shallowtrans(GEN x) { return transpose_with(x, "shallowtrans", false); }

// ---------------------------------------------------------------------------
// Conversion to a matrix.

static GEN maybe_copy(GEN x, bool copy) { return copy ? gdup(x) : x; }

// With copy unset the result shares its entries with x, and a matrix argument comes back as the
// same object; concat_rules depends on this to convert without copying. A null x gives the empty
// matrix.
static GEN to_matrix(GEN x, bool copy) {
  if (!x) return empty_mat();
  long t = typ(x);
  switch (t) {
    case t_VEC: {
      long l = lg(x);
      if (l == 1) return empty_mat();
      GEN first = comp(x, 1);
      bool cols = typ(first) == t_COL;
      // The components become the columns of the result only if each one is a column of the same
      // length. One exception turns the whole vector into a matrix with a single row, whose
      // entries are the components.
      for (long k = 2; cols && k < l; k++)
        cols = typ(comp(x, k)) == t_COL && lg(comp(x, k)) == lg(first);
      GEN z = alloc_typed((ulong)l, t_MAT);
      if (cols) {
        for (long k = 1; k < l; k++) z[k] = (long)(copy ? gdup(comp(x, k)) : comp(x, k));
      } else {
        for (long k = 1; k < l; k++) z[k] = (long)make_col1(maybe_copy(comp(x, k), copy));
      }
      return z;
    }
    case t_COL: {
      long l = lg(x);
      if (l == 1) return empty_mat();
      GEN first = comp(x, 1);
      bool rows = typ(first) == t_VEC;
      // A column of equally long rows is read as a matrix written row by row: [1,2] above [3,4]
      // gives the columns (1,3) and (2,4). Otherwise the column itself becomes the single column
      // of the result.
      for (long k = 2; rows && k < l; k++)
        rows = typ(comp(x, k)) == t_VEC && lg(comp(x, k)) == lg(first);
      if (rows) {
        long L = lg(first);
        GEN z = alloc_typed((ulong)L, t_MAT);
        for (long j = 1; j < L; j++) {
          GEN c = alloc_typed((ulong)l, t_COL);
          z[j] = (long)c;
          for (long k = 1; k < l; k++) c[k] = (long)maybe_copy(comp(comp(x, k), j), copy);
        }
        return z;
      }
      return make_mat1(copy ? gdup(x) : x);
    }
    case t_MAT:
      return copy ? gdup(x) : x;
    default:
      return make_mat1(make_col1(maybe_copy(x, copy)));
  }
}

GEN Mat(GEN x) { return to_matrix(x, true); }

// ---------------------------------------------------------------------------
// Concatenation.

// [rows, columns] as the matsize command gives them.
static GEN size_of(GEN x) {
  switch (typ(x)) {
    case t_VEC: return make_vec_small2(1, lg(x) - 1);
    case t_COL: return make_vec_small2(lg(x) - 1, 1);
    case t_MAT: return make_vec_small2(lg(x) == 1 ? 0 : nrows(x), lg(x) - 1);
    default: vesk_error(e_TYPE, "matsize");
  }
}

[[noreturn]] static void concat_impossible(GEN x, GEN y) {
  vesk_error(e_MISC, "impossible concatenation: %s %Z . %s %Z", type_name(typ(x)), size_of(x),
             type_name(typ(y)), size_of(y));
}

static GEN list_concat(GEN x, GEN y) {
  if (typ(x) != t_LIST || typ(y) != t_LIST) vesk_error(e_TYPE, "listconcat");
  long nx = lgeflist(x) - 2, ny = lgeflist(y) - 2, n = nx + ny;
  GEN z = alloc_typed((ulong)n + 2, t_LIST);
  // The effective length counts the two header words, so 2 means an empty list. It is raised after
  // each half is stored, so the list does not claim slots that are still unfilled.
  set_lgeflist(z, 2);
  // The elements are cloned to the heap, unlike the entries in the other concatenation rules,
  // which are shared.
  for (long i = 0; i < nx; i++) z[2 + i] = (long)gtoheap(comp(x, 2 + i));
  set_lgeflist(z, 2 + nx);
  for (long i = 0; i < ny; i++) z[2 + nx + i] = (long)gtoheap(comp(y, 2 + i));
  set_lgeflist(z, 2 + n);
  return z;
}

static GEN str_concat(GEN x, GEN y) {
  print_format f = interp_rec.fmt;
  // The format is a local copy, so choosing the raw mode here leaves the user's output settings
  // alone.
  f.mode = 0;  // the raw printer
  char* a = gen_to_cstr_fmt(x, &f);
  // The guard releases the first buffer even if printing y leaves the function by an exception.
  scope_exit fa([&] { vesk_free(a); });
  char* b = gen_to_cstr_fmt(y, &f);
  scope_exit fb([&] { vesk_free(b); });
  size_t la = std::strlen(a), lb = std::strlen(b);
  // One word holds the header and the rest must hold la + lb + 1 bytes, the final zero included.
  // With four-byte words and la + lb = 8 this gives 4 words: the header and 12 bytes for the 9
  // needed.
  GEN z = alloc_typed((ulong)((la + lb) / sizeof(long) + 2), t_STR);
  char* s = (char*)(z + 1);
  std::memcpy(s, a, la);
  std::memcpy(s + la, b, lb + 1);
  return z;
}

// The concatenation rules, sharing the entries; strings are tried before
// lists when str_first is set (the command), after them otherwise.
static GEN concat_rules(GEN x, GEN y, bool str_first) {
  for (;;) {
    long tx = typ(x), ty = typ(y);
    bool lists = tx == t_LIST || ty == t_LIST, strs = tx == t_STR || ty == t_STR;
    if (str_first && strs) return str_concat(x, y);
    if (lists) return list_concat(x, y);
    if (strs) return str_concat(x, y);

    // A matrix without columns fits beside anything except a nonempty row; the other operand is
    // converted to a matrix, so a column of n entries becomes an n x 1 matrix.
    if (tx == t_MAT && lg(x) == 1) {
      if (ty == t_VEC && lg(y) > 1) concat_impossible(x, y);
      return to_matrix(y, false);
    }
    if (ty == t_MAT && lg(y) == 1) {
      if (tx == t_VEC && lg(x) > 1) concat_impossible(x, y);
      return to_matrix(x, false);
    }
    bool vx = is_vec_type(tx), vy = is_vec_type(ty);
    long lx = lg(x), ly = lg(y);
    if (!vx) {
      if (!vy) return make_vec2(x, y);
      if (ty != t_MAT) {
        GEN z = alloc_typed((ulong)ly + 1, ty);
        z[1] = (long)x;
        for (long i = 1; i < ly; i++) z[i + 1] = y[i];
        return z;
      }
      // A scalar can only extend a matrix sideways, as a new 1 x 1 column, which needs a matrix of
      // exactly one row.
      if (nrows(y) != 1) concat_impossible(x, y);
      GEN z = alloc_typed((ulong)ly + 1, t_MAT);
      z[1] = (long)make_col1(x);
      for (long i = 1; i < ly; i++) z[i + 1] = y[i];
      return z;
    }
    if (!vy) {
      if (tx != t_MAT) {
        GEN z = alloc_typed((ulong)lx + 1, tx);
        for (long i = 1; i < lx; i++) z[i] = x[i];
        z[lx] = (long)y;
        return z;
      }
      if (nrows(x) != 1) concat_impossible(x, y);
      GEN z = alloc_typed((ulong)lx + 1, t_MAT);
      for (long i = 1; i < lx; i++) z[i] = x[i];
      z[lx] = (long)make_col1(y);
      return z;
    }
    if (tx == ty) {
      if (tx == t_MAT && nrows(x) != nrows(y)) concat_impossible(x, y);
      GEN z = alloc_typed((ulong)(lx + ly - 1), tx);
      for (long i = 1; i < lx; i++) z[i] = x[i];
      for (long i = 1; i < ly; i++) z[lx + i - 1] = y[i];
      return z;
    }
    if (tx != t_MAT && ty != t_MAT) {  // a column and a row
      // An empty vector gives way to the other operand, which is returned itself and not as a
      // copy.
      if (lx == 1) return y;
      if (lx == 2) {
        // A one-entry column acts as its entry, so the other operand decides the type: [1]~ with
        // [2,3] gives the row [1,2,3]. The rules start again because the entry may itself be a
        // vector, a matrix or a string.
        x = comp(x, 1);
        continue;
      }
      if (ly == 1) return x;
      if (ly == 2) {
        // The mirror case: [1,2]~ with [3] gives the column [1,2,3]~. When both vectors have one
        // entry the test on x wins, and the result is a row or a column as y is.
        y = comp(y, 1);
        continue;
      }
      concat_impossible(x, y);
    }
    if (tx == t_COL) {  // y a matrix
      if (nrows(y) != lx - 1) concat_impossible(x, y);
      GEN z = alloc_typed((ulong)ly + 1, t_MAT);
      z[1] = (long)x;
      for (long i = 1; i < ly; i++) z[i + 1] = y[i];
      return z;
    }
    if (ty == t_COL) {  // x a matrix
      if (nrows(x) != ly - 1) concat_impossible(x, y);
      GEN z = alloc_typed((ulong)lx + 1, t_MAT);
      for (long i = 1; i < lx; i++) z[i] = x[i];
      z[lx] = (long)y;
      return z;
    }
    if (tx == t_MAT) {  // y a row: a new last row
      if (ly != lx) concat_impossible(x, y);
      GEN z = alloc_typed((ulong)lx, t_MAT);
      for (long j = 1; j < lx; j++) {
        // Columns are stored separately, so a new last row means rebuilding each of them one entry
        // longer, with y[j] at its end.
        GEN c = comp(x, j);
        long l = lg(c);
        GEN d = alloc_typed((ulong)l + 1, t_COL);
        for (long i = 1; i < l; i++) d[i] = c[i];
        d[l] = y[j];
        z[j] = (long)d;
      }
      return z;
    }
    // x a row, y a matrix: a new first row
    if (lx != ly) concat_impossible(x, y);
    GEN z = alloc_typed((ulong)ly, t_MAT);
    for (long j = 1; j < ly; j++) {
      GEN c = comp(y, j);
      long l = lg(c);
      GEN d = alloc_typed((ulong)l + 1, t_COL);
      d[1] = x[j];
      for (long i = 1; i < l; i++) d[i + 1] = c[i];
      z[j] = (long)d;
    }
    return z;
  }
}

GEN concat_two(GEN x, GEN y) { return concat_rules(x, y, false); }

// The elements from..end-1 of x all rows, or all columns: their entries
// joined in one vector (shared), laid out once; null for any other mix.
static GEN same_vectors_concat(GEN x, long from, long end) {
  long t = typ(comp(x, from)), n = 0;
  if (t != t_VEC && t != t_COL) return nullptr;
  for (long i = from; i < end; i++) {
    GEN e = comp(x, i);
    if (typ(e) != t) return nullptr;
    n += lg(e) - 1;
  }
  GEN z = alloc_typed((ulong)n + 1, t);
  long k = 1;
  for (long i = from; i < end; i++) {
    GEN e = comp(x, i);
    for (long j = 1; j < lg(e); j++) z[k++] = e[j];
  }
  return z;
}

// With y given, the two are joined with strings tried first; with y null, the components of x are
// joined from left to right, where lists are tried before strings. The shared result of the rules
// is copied before the stack is cleaned, so the value returned owns its entries.
GEN concat(GEN x, GEN y) {
  ulong av = avma;
  if (y) return gc_result(av, gdup(concat_rules(x, y, true)));
  long t = typ(x), from = 1, end;
  if (t == t_VEC)
    end = lg(x);
  else if (t == t_LIST) {
    from = 2;
    end = lgeflist(x);
  } else
    vesk_error(e_TYPE, "concat");
  // This must come before same_vectors_concat, which reads the type of the first element without
  // checking that there is one.
  if (end == from) vesk_error(e_MISC, "trying to concat elements of an empty vector");
  GEN z = same_vectors_concat(x, from, end);
  if (z) return gc_result(av, gdup(z));
  // Each step builds a new, longer object; the ones left behind are dropped
  // whenever half of the free stack is used, so that memory follows the
  // result and not the number of steps.
  const ulong lim = gc_limit(av);
  z = comp(x, from);
  for (long i = from + 1; i < end; i++) {
    z = concat_two(z, comp(x, i));
    if (low_stack(lim)) {
      if (debugmem_level > 1) vesk_warn(e_WARNMEM, "concat, i = %ld", i);
      // z is the one value built since av that is still needed; x was there before av and is not
      // moved, so its components can go on being read in the loop.
      z = gerepile_copy(av, z);
    }
  }
  return gc_result(av, gdup(z));
}

// Puts B below A column by column, and entries are shared. B must have at least as many columns as
// A, since B is read by A's column count without a check. Either argument may be null.
GEN mat_vstack(GEN A, GEN B) {
  if (!A) return B;
  if (!B || lg(A) == 1) return A;
  long l = lg(A);
  GEN z = alloc_typed((ulong)l, t_MAT);
  for (long j = 1; j < l; j++) z[j] = (long)concat_rules(comp(A, j), comp(B, j), false);
  return z;
}

// ---------------------------------------------------------------------------
// Growing vectors.  The room not yet used is covered by a t_VECSMALL filler
// right after the entries, so that the stack stays walkable and a full
// vector is recognised: a filler of one word means no room is left.

GEN vec_alloc_empty(long n, long t) {
  // The filler needs a word of its own even when no entry is wanted, hence the minimum of 1. With
  // n = 3 four words are taken: the header of an empty vector and a filler of length 3 over the
  // rest.
  if (n < 1) n = 1;
  GEN z = alloc_words((ulong)n + 1);
  z[0] = (long)codeword(t, 1);
  z[1] = (long)codeword(t_VECSMALL, (ulong)n);
  return z;
}

void appendto_vec(GEN v, GEN x) {
  long l = lg(v);
  // The filler's header sits directly after the last entry and is overwritten by the new one.
  // Starting from n = 3 its length goes 3, 2, 1, so two entries fit and a third call raises the
  // error. The entry is stored by pointer, not copied.
  GEN f = v + l;
  if (typ(f) != t_VECSMALL || lg(f) < 2) vesk_error(e_BUG, "appendto_vec (no room left)");
  long room = lg(f);
  set_lg(v, (ulong)l + 1);  // error 26 at 2^24 words
  v[l] = (long)x;
  v[l + 1] = (long)codeword(t_VECSMALL, (ulong)room - 1);
}

// ---------------------------------------------------------------------------
// Slicing.

// Entry k of an index vector: raw word of a t_VECSMALL, else a t_INT.
static long index_at(GEN p, long k) {
  if (typ(p) == t_VECSMALL) return p[k];
  GEN e = comp(p, k);
  if (typ(e) != t_INT) vesk_error(e_TYPE, "extract");
  return int_to_word(e);
}

// Copies the words x[a..b] to positions 1..b-a+1 and keeps the type of x, so it works on vectors,
// on the columns of a matrix and on raw words. Entries are shared. A range with b < a gives an
// empty object; the bounds are not checked against x.
GEN vec_slice(GEN x, long a, long b) {
  long n = b - a + 1;
  if (n < 0) n = 0;
  GEN z = alloc_typed((ulong)n + 1, typ(x));
  for (long i = 0; i < n; i++) z[i + 1] = x[a + i];
  return z;
}

GEN matrows_slice(GEN M, long a, long b) {
  long l = lg(M);
  GEN z = alloc_typed((ulong)l, t_MAT);
  for (long j = 1; j < l; j++) z[j] = (long)vec_slice(comp(M, j), a, b);
  return z;
}

// Row i of the result is row p[a + i - 1] of M, so p is read only between a and b.
GEN matrows_index_slice(GEN M, GEN p, long a, long b) {
  long l = lg(M), n = b - a + 1;
  if (n < 0) n = 0;
  GEN z = alloc_typed((ulong)l, t_MAT);
  for (long j = 1; j < l; j++) {
    GEN c = comp(M, j), d = alloc_typed((ulong)n + 1, t_COL);
    for (long i = 0; i < n; i++) d[i + 1] = c[index_at(p, a + i)];
    z[j] = (long)d;
  }
  return z;
}

GEN mat_row(GEN M, long i) {
  long l = lg(M);
  GEN z = alloc_typed((ulong)l, t_VEC);
  for (long j = 1; j < l; j++) z[j] = (long)mcoef(M, i, j);
  return z;
}

GEN mat_row_range(GEN M, long i, long a, long b) {
  long n = b - a + 1;
  if (n < 0) n = 0;
  GEN z = alloc_typed((ulong)n + 1, t_VEC);
  for (long k = 1; k <= n; k++) z[k] = (long)mcoef(M, i, a + k - 1);
  return z;
}

// Component k of the result is x[p[k]], so p = (3,1,1) gives x[3], x[1], x[1]. The length comes
// from p, which may repeat or omit indices. Unlike extract it shares the entries and does not
// check the range.
GEN vec_permute_by(GEN x, GEN p) {
  long l = lg(p);
  GEN z = alloc_typed((ulong)l, typ(x));
  for (long k = 1; k < l; k++) z[k] = x[index_at(p, k)];
  return z;
}

// The words of p are used directly as row numbers, so p must be a t_VECSMALL; a vector of t_INT
// would be read as pointers. matrows_index_slice goes through index_at and accepts both.
GEN vec_select_rows(GEN M, GEN p) {
  long l = lg(M), n = lg(p);
  GEN z = alloc_typed((ulong)l, t_MAT);
  for (long j = 1; j < l; j++) {
    GEN c = comp(M, j), d = alloc_typed((ulong)n, t_COL);
    for (long i = 1; i < n; i++) d[i] = c[p[i]];
    z[j] = (long)d;
  }
  return z;
}

// Completes columns whose entries before k are already in place; those are not touched. Each
// column of N must have been allocated with room for lg(p) words, because its length is only reset
// here and no memory is taken.
void vecextract_fill(GEN M, GEN N, GEN p, long k) {
  long lp = lg(p);
  for (long j = 1; j < lg(N); j++) {
    GEN c = comp(N, j);
    set_lg(c, (ulong)lp);
    for (long i = k; i < lp; i++) c[i] = (long)mcoef(M, index_at(p, i), j);
  }
}

// ---------------------------------------------------------------------------
// Extraction.

[[noreturn]] static void bad_range() { vesk_error(e_MISC, "incorrect range in extract"); }

// A signed decimal number at *s, then the blanks and digits after it; a
// negative value counts from the end.  Must land in 1..n.
static long range_bound(const char*& s, long n) {
  char* end;
  long a = std::strtol(s, &end, 10);
  s = end;
  while (*s == ' ' || (*s >= '0' && *s <= '9')) s++;
  // With n = 5, -1 becomes 5 and -2 becomes 4. Text without a number is read as 0 and fails the
  // test that follows, as does 0 itself.
  if (a < 0) a += n + 1;
  if (a < 1 || a > n) bad_range();
  return a;
}

// Accepts a single index or two bounds around "..", with a leading '^' for the complement. A
// missing lower bound means 1, a missing upper one n, and a lower bound above the upper one
// reverses the order.
static GEN extract_range(GEN x, const char* s) {
  long n = lg(x) - 1, t = typ(x), a = 1, b;
  bool compl_ = false;
  if (*s == '^') {
    compl_ = true;
    s++;
  }
  if (!*s) bad_range();
  if (*s != '.') {
    a = range_bound(s, n);
    if (!*s) {
      b = a;
      goto done;
    }
  }
  if (s[0] != '.' || s[1] != '.') bad_range();
  s += 2;
  while (*s == ' ') s++;
  if (!*s)
    b = n;
  else {
    b = range_bound(s, n);
    if (*s) bad_range();
  }
done:
  // With n = 0 range_bound rejects every number, so this is reached only when both bounds were
  // left out.
  if (!n) return gdup(x);
  long cnt, k = 1;
  if (!compl_)
    cnt = a <= b ? b - a + 1 : a - b + 1;
  else
    cnt = a <= b ? n - (b - a + 1) : n - (a - b + 1);
  // The count must agree with the loops below. For n = 5, "4..2" takes 4 - 2 + 1 = 3 components,
  // in the order 4, 3, 2, and "^4..2" takes the 5 - 3 = 2 others, in the order 5, 1.
  GEN z = alloc_typed((ulong)cnt + 1, t);
  if (!compl_) {
    if (a <= b)
      for (long i = a; i <= b; i++) z[k++] = (long)gdup(comp(x, i));
    else
      for (long i = a; i >= b; i--) z[k++] = (long)gdup(comp(x, i));
  } else if (a <= b) {
    for (long i = 1; i < a; i++) z[k++] = (long)gdup(comp(x, i));
    for (long i = b + 1; i <= n; i++) z[k++] = (long)gdup(comp(x, i));
  } else {
    for (long i = n; i > a; i--) z[k++] = (long)gdup(comp(x, i));
    for (long i = b - 1; i >= 1; i--) z[k++] = (long)gdup(comp(x, i));
  }
  return z;
}

// Bit i of the mask selects component i + 1: the mask 5, binary 101, picks components 1 and 3. A
// zero mask gives an empty object of the type of x.
static GEN extract_mask(GEN x, GEN y) {
  long n = lg(x) - 1, t = typ(x);
  if (!sgn(y)) return alloc_typed(1, t);
  long bits = Z_expo(y) + 1;
  // The highest set bit must belong to an existing component; the loop below relies on this when
  // it reads comp(x, i + 1).
  if (bits > n) vesk_error(e_MISC, "mask too large in vecextract");
  long l = lgefint(y), cnt = 0;
  for (long w = 2; w < l; w++) cnt += __builtin_popcountl((ulong)y[w]);
  GEN z = alloc_typed((ulong)cnt + 1, t);
  long k = 1;
  for (long i = 0; i < bits; i++) {
    // The least significant word is the last one, so bit 0 is found in y[l - 1] and bit 32 in y[l
    // - 2].
    ulong word = (ulong)y[l - 1 - (i >> 5)];
    if ((word >> (i & 31)) & 1) z[k++] = (long)gdup(comp(x, i + 1));
  }
  return z;
}

GEN extract(GEN x, GEN y) {
  long t = typ(x);
  if (!is_vec_type(t)) vesk_error(e_TYPE, "extract");
  long n = lg(x) - 1;
  switch (typ(y)) {
    case t_INT:
      return extract_mask(x, y);
    case t_VEC: case t_COL: case t_VECSMALL: {
      long l = lg(y);
      // The indices are checked before anything is allocated. Repeated ones are allowed, and each
      // occurrence gets its own copy.
      for (long k = 1; k < l; k++) {
        long i = index_at(y, k);
        if (i < 1 || i > n) vesk_error(e_MISC, "no such component in vecextract");
      }
      GEN z = alloc_typed((ulong)l, t);
      for (long k = 1; k < l; k++) z[k] = (long)gdup(comp(x, index_at(y, k)));
      return z;
    }
    case t_STR:
      return extract_range(x, (const char*)(y + 1));
    default:
      vesk_error(e_MISC, "incorrect mask in vecextract");
  }
}

GEN matextract(GEN x, GEN y, GEN z) {
  if (typ(x) != t_MAT) vesk_error(e_TYPE, "matextract");
  ulong av = avma;
  GEN c = extract(x, z);
  // extract works on the components of a matrix, which are its columns. Transposing turns the row
  // choice y into a column choice, and the second transposition restores the shape. The entries
  // were already copied by extract, so sharing them in between is enough.
  GEN r = extract(shallowtrans(c), y);
  return gc_result(av, shallowtrans(r));
}

GEN vecextract(GEN x, GEN y, GEN z) { return z ? matextract(x, y, z) : extract(x, y); }

// ---------------------------------------------------------------------------
// Identity, scalar and diagonal matrices.

static void check_size_mat(long n) {
  if (n < 0) vesk_error(e_MISC, "negative size in fill_scalmat");
}

// n x n with off everywhere but the diagonal, where diag(i) is stored.
template <class Diag>
static GEN fill_square(long n, GEN off, Diag diag) {
  check_size_mat(n);
  GEN z = alloc_typed((ulong)n + 1, t_MAT);
  for (long j = 1; j <= n; j++) {
    GEN c = const_typed(t_COL, n, off);
    c[j] = (long)diag(j);
    z[j] = (long)c;
  }
  return z;
}

GEN matid(long n) {
  return fill_square(n, gen_0, [](long) { return gen_1; });
}
GEN matscalar(GEN x, long n) {
  return fill_square(n, gen_0, [x](long) { return gdup(x); });
}
GEN matscalar_small(long s, long n) {
  return fill_square(n, gen_0, [s](long) { return int_from_word(s); });
}
// Nothing is copied: each diagonal place refers to the same x and the others to the same y, while
// matscalar makes a new copy of x for each place.
GEN mat_diag_fill(long n, GEN x, GEN y) {
  return fill_square(n, y, [x](long) { return x; });
}
GEN vec_to_diagmat(GEN v) {
  return fill_square(lg(v) - 1, gen_0, [v](long j) { return comp(v, j); });
}

GEN col_scalar_e1(GEN x, long n) {
  if (n < 0) vesk_error(e_MISC, "negative size in fill_scalcol");
  GEN z = zero_col(n);
  if (n) z[1] = (long)x;
  return z;
}
GEN col_scalar_e1_copy(GEN x, long n) {
  if (n < 0) vesk_error(e_MISC, "negative size in fill_scalcol");
  GEN z = zero_col(n);
  if (n) z[1] = (long)gdup(x);
  return z;
}

// Reads entry (i, i) for each column, so M needs at least as many rows as columns. The entries are
// shared.
GEN mattodiagonal_raw(GEN M) {
  long l = lg(M);
  GEN z = alloc_typed((ulong)l, t_VEC);
  for (long i = 1; i < l; i++) z[i] = (long)mcoef(M, i, i);
  return z;
}

// A matrix without columns counts as square, and it must be tested first because nrows needs a
// column to look at.
static bool is_square(GEN x) { return lg(x) == 1 || nrows(x) == lg(x) - 1; }

static bool off_diagonal_zero(GEN x) {
  long n = lg(x) - 1;
  for (long j = 1; j <= n; j++)
    for (long i = 1; i <= n; i++)
      if (i != j && !gtestzero(mcoef(x, i, j))) return false;
  return true;
}

// A vector is spread over the diagonal and a scalar gives a 1 x 1 matrix. A matrix is accepted
// only if it is already diagonal, and then copied.
GEN matdiagonal(GEN x) {
  long t = typ(x);
  if (t == t_VEC || t == t_COL)
    return fill_square(lg(x) - 1, gen_0, [x](long j) { return gdup(comp(x, j)); });
  if (t != t_MAT) return make_mat1(make_col1(gdup(x)));
  if (!is_square(x) || !off_diagonal_zero(x)) vesk_error(e_MISC, "incorrect object in diagonal");
  return gdup(x);
}

long matisdiagonal(GEN x) {
  if (typ(x) != t_MAT) vesk_error(e_TYPE, "isdiagonal");
  if (lg(x) == 1) return 1;
  if (!is_square(x)) return 0;
  return off_diagonal_zero(x) ? 1 : 0;
}

GEN matmuldiagonal(GEN x, GEN d) {
  if (typ(x) != t_MAT) vesk_error(e_TYPE, "matmuldiagonal");
  long td = typ(d), l = lg(x);
  if ((td != t_VEC && td != t_COL) || lg(d) != l)
    vesk_error(e_MISC, "incorrect vector in matmuldiagonal");
  GEN z = alloc_typed((ulong)l, t_MAT);
  for (long j = 1; j < l; j++) {
    GEN c = comp(x, j), e = comp(d, j);
    long m = lg(c);
    GEN w = alloc_typed((ulong)m, t_COL);
    z[j] = (long)w;
    for (long i = 1; i < m; i++) w[i] = (long)gtimes(e, comp(c, i));
  }
  return z;
}

// Computes only the diagonal of x * y, for a product known to be diagonal. That condition is not
// tested: the other entries are simply set to zero.
GEN matmultodiagonal(GEN x, GEN y) {
  if (typ(x) != t_MAT || typ(y) != t_MAT) vesk_error(e_TYPE, "matmultodiagonal");
  long nx = lg(x) - 1, ny = lg(y) - 1;
  // A matrix without columns has no row count of its own, so the one that would fit is assumed.
  // For x of size 2 x 3 and y of size 3 x 2, nx = 3, ny = 2, rx = 2 and ry = 3, and the result is
  // 2 x 2.
  long rx = nx ? nrows(x) : ny, ry = ny ? nrows(y) : nx;
  if (nx != ry || ny != rx) vesk_error(e_CONSIST, "matmultodiagonal");
  GEN z = fill_square(ny, gen_0, [](long) { return gen_0; });
  for (long i = 1; i <= ny; i++) {
    // The mark is taken after z is built, so cleaning up after each sum removes the partial
    // products and leaves z in place.
    ulong av = avma;
    GEN s = gen_0;
    for (long k = 1; k <= nx; k++) s = gplus(s, gtimes(mcoef(x, i, k), mcoef(y, k, i)));
    entry(z, i, i) = gc_result(av, s);
  }
  return z;
}

// Adds x times the identity to the square matrix M. Off the diagonal the entries are copied or
// shared as copy says; on it gplus builds a new sum.
static GEN add_scalar(GEN x, GEN M, bool copy) {
  if (typ(M) != t_MAT) vesk_error(e_NOTSQUARE, "gaddmat");
  long l = lg(M);
  if (l == 1) return empty_mat();
  if (nrows(M) != l - 1) vesk_error(e_NOTSQUARE, "gaddmat");
  GEN z = alloc_typed((ulong)l, t_MAT);
  for (long j = 1; j < l; j++) {
    GEN c = comp(M, j), d = alloc_typed((ulong)l, t_COL);
    z[j] = (long)d;
    for (long i = 1; i < l; i++) {
      GEN e = comp(c, i);
      d[i] = (long)(i == j ? gplus(x, e) : copy ? gdup(e) : e);
    }
  }
  return z;
}

GEN gaddmat(GEN x, GEN M) { return add_scalar(x, M, true); }
GEN gaddmat_var(GEN x, GEN M) { return add_scalar(x, M, false); }

GEN sum(GEN v, long a, long b) {
  if (b > lg(v) - 1) vesk_error(e_MISC, "incorrect length in sum");
  if (a > b) return gen_0;
  // A single term would otherwise be returned as the entry of v itself. An empty range gives zero,
  // and a must be at least 1, which is not checked.
  if (a == b) return gdup(comp(v, a));
  ulong av = avma;
  GEN s = comp(v, a);
  for (long i = a + 1; i <= b; i++) s = gplus(s, comp(v, i));
  return gc_result(av, s);
}

}  // namespace vesk
