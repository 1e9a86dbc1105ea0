// What the files of linalg/ share among themselves.
#pragma once

#include "kernel/kernel.h"
#include "linalg/linalg.h"
#include "polynomials/polynomials.h"

namespace vesk::lin {

inline long ncols(const long* M) { return lg(M) - 1; }
// Rows of a matrix with at least one column.
inline long nrows(const long* M) { return lg(comp(M, 1)) - 1; }
inline bool is_vec_type(long t) { return t == t_VEC || t == t_COL || t == t_MAT; }
inline bool is_scalar_type(long t) { return t <= t_POLMOD; }
inline GEN empty_mat() { return alloc_typed(1, t_MAT); }
inline GEN empty_col() { return alloc_typed(1, t_COL); }
inline GEN& entry(GEN M, long i, long j) { return *(GEN*)&((GEN)M[j])[i]; }

// The limit below which a loop begun at av collects: halfway down to bot.
inline ulong gc_limit_half(ulong av) { return bot + ((av - bot) >> 1); }
inline ulong gc_limit_quarter(ulong av) { return bot + ((av - bot) >> 2); }

// Moves the finished result x up to av, whatever the layout of its tree.
GEN keep(ulong av, GEN x);

// A top-level copy of a matrix: new column blocks, entries shared.
GEN mat_shallow_copy(GEN x);

// Exactness of a matrix for the pivot rules: 0 exact, 1 inexact.  A
// non-scalar entry makes the matrix exact at once; otherwise any entry with
// a precision makes it inexact.
long mat_is_inexact(GEN x);

// The inverse of a modulo p in [0, p); error 36 with Mod(a, p) when none.
GEN Fp_inv(GEN a, GEN p);
// The non-negative remainder of x modulo p.
inline GEN Fp_red(GEN x, GEN p) { return Z_mod(x, p); }
inline bool is_word(GEN p) { return lgefint(p) == 3; }

// Zero test of an F_q element (a t_INT or a t_POL).
inline bool fq_is_zero(GEN x) { return typ(x) == t_INT ? sgn(x) == 0 : lg(x) == 2; }

// Power of any object to a non-negative t_INT exponent by generic products.
GEN gpow_int(GEN x, GEN n);

// Warning 17 with the routine's text when debugmem is above 1.
void warn_collect(const char* fmt, long a, long b);

// Before a collection inside an elimination at column k, after row t: the
// entries of the working matrix x that are no longer read become zero, so
// that the collection does not copy them.
// For a pivot search (j the pivot row of column k, c the row markers) the
// entries read later are column k below row t and the later columns in the
// free rows and row j.  For a kernel elimination (d[i] the pivot row of
// column i, 0 for a kernel column) they are column k below row t, every
// later column, and the kernel columns before k.
void drop_unread_pivot(GEN x, long k, long t, long j, GEN c);
void drop_unread_ker(GEN x, long k, long t, const long* d);

}  // namespace vesk::lin
