// What the files of linalg/ share among themselves.
#pragma once

#include "arith/modular.h"
#include "kernel/kernel.h"
#include "linalg/linalg.h"
#include "polynomials/polynomials.h"
#include "transcendental/transcendental.h"

namespace vesk::lin {

inline long ncols(const long* M) { return lg(M) - 1; }
// Rows of a matrix with at least one column.
inline long nrows(const long* M) { return lg(comp(M, 1)) - 1; }
inline GEN empty_mat() { return alloc_typed(1, t_MAT); }
inline GEN empty_col() { return alloc_typed(1, t_COL); }
inline GEN& entry(GEN M, long i, long j) { return *(GEN*)&((GEN)M[j])[i]; }

// A top-level copy of a matrix: new column blocks, entries shared.
GEN mat_shallow_copy(GEN x);
// A copy of a word matrix, its columns new.
GEN Flm_copy(GEN A);

// Exactness of a matrix for the pivot rules: 0 exact, 1 inexact.  A
// non-scalar entry makes the matrix exact at once; otherwise any entry with
// a precision makes it inexact.
long mat_is_inexact(GEN x);


// Matrices of residues Mod(., p) with one common prime modulus p, which the
// eliminations hand to the word or multi-word paths modulo p: p when every
// entry of the matrix x (at least one column) is such a residue, else null.
// For a right-hand side, intmod_rhs_ok also admits integer entries.
GEN intmod_mat_prime(GEN x);
bool intmod_rhs_ok(GEN b, GEN p);
// The residues (t_INT entries) of such a matrix, or of a t_COL or t_MAT of
// residues and integers; and back from integers to residues modulo p.
GEN intmod_mat_lift(GEN x);
GEN intmod_mat_from(GEN x, GEN p);
// x[j] += c y[j] modulo p for j < len: x, y and c in [0, p), p prime.
void Flv_addmul_fixed(ulong* x, const ulong* y, long len, ulong c, ulong p);
// Word primes below 2^31, downwards from 2^31 - 1 (the most bits each), or
// from below a given p; error 8 past 2^30.
struct prime_walk_down {
  ulong p = 2147483649UL;
  ulong next();
};
// det M = d q for an integer matrix M and a divisor d of det M, with q from
// det M / d modulo the primes of prime_walk_down (from below p, whose
// residue detp of det M is given, when p is not 0; primes dividing d
// skipped) until their product passes 2^need.
GEN ZM_det_quotient(GEN M, GEN d, double need, ulong p, ulong detp);
// log2 of Hadamard's bound for det M (the product of the column norms), a
// little above; -1 when a column vanishes.
double hadamard_bits(GEN M);
// The solution of M X = B over Q, M a square integer matrix, B integers
// below 2^20: X = N / d with N integral, returned, and d the least common
// denominator (*pd); also the prime p of the lifting and det M mod p.  Null
// when M is singular modulo the primes tried, or its entries too large for
// the lifting's residuals (about 2^58 / n).  hbits: log2 of Hadamard's bound.
GEN ZM_solve_dixon(GEN M, GEN B, double hbits, GEN* pd, ulong* pp, ulong* pdet);
// det M of an integer matrix from a divisor of it found by a p-adic solve,
// given log2 of Hadamard's bound; null where that route does not apply.
GEN ZM_det_divisor(GEN M, double hbits);

// r + c s modulo the word p for r, c, s in [0, p): up to MAX_SMALL_PRIME the sum
// fits a word and is reduced by a multiplication with floor(2^32 / p)
// (off by at most two, corrected), above it by one double-word division.
struct Fl_addmul {
  ulong p, m;
  bool small;
  explicit Fl_addmul(ulong q) : p(q), m((ulong)(0x100000000ULL / q)), small(q <= MAX_SMALL_PRIME) {}
  ulong operator()(ulong r, ulong c, ulong s) const {
    if (small) {
      ulong v = r + c * s;
      v -= (ulong)(((uint64_t)v * m) >> 32) * p;
      while (v >= p) v -= p;
      return v;
    }
    uint64_t t = (uint64_t)c * s + r;
    ulong q;
    word_divrem((ulong)(t >> 32), (ulong)t, p, q);
    return q;
  }
};

// The pivots of a word matrix modulo p (overwritten): d[k] is the pivot row
// of column k, 0 when the column has none; returns the rank.
long Flm_pivots(GEN x, ulong p, long* d);

// Zero test of an F_q element (a t_INT or a t_POL).
inline bool fq_is_zero(GEN x) { return typ(x) == t_INT ? sgn(x) == 0 : lg(x) == 2; }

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
// Collects the working matrix x of an elimination in place: its column
// blocks, made when the stack stood at skel, stay where they are; only the
// entries made since are kept, moved up against them.
void collect_entries_in_place(GEN x, ulong skel);
void drop_unread_ker(GEN x, long k, long t, const long* d);

// The solution z of x z = v, from the last kernel vector (c, e) of the
// matrix [x | v]: z = c / -e, null when there is none.  R gives ker(m) the
// kernel basis, reduce(e), is_zero(e) of a reduced entry, divisor(e) what a
// coefficient is divided by (-e, or its inverse where dividing is a
// product) and over(c, f) that division.
template <class R>
GEN invimage_col(GEN x, GEN v, const char* name, const R& ring) {
  long n = lg(x) - 1;
  if (!n) return nullptr;
  if (lg(v) - 1 != nrows(x)) vesk_error(e_CONSIST, name);
  ulong av = avma;
  GEN y = alloc_typed((ulong)n + 2, t_MAT);
  for (long j = 1; j <= n; j++) y[j] = x[j];
  y[n + 1] = (long)v;
  GEN K = ring.ker(y);
  long r = lg(K) - 1;
  if (!r) {
    avma = av;
    return nullptr;
  }
  GEN c = comp(K, r), e = ring.reduce(comp(c, n + 1));
  if (ring.is_zero(e)) {
    avma = av;
    return nullptr;
  }
  GEN f = ring.divisor(e), z = alloc_typed((ulong)n + 1, t_COL);
  for (long i = 1; i <= n; i++) z[i] = (long)ring.over(comp(c, i), f);
  return gc_result(av, z);
}

// The inverse image of a column y, or of each column of a matrix y, by
// col(x, column); the empty matrix when one has none.
template <class Col>
GEN invimage_cols(GEN x, GEN y, Col col) {
  if (typ(x) != t_MAT) vesk_error(e_TYPE, "inverseimage");
  ulong av = avma;
  switch (typ(y)) {
    case t_COL: {
      GEN z = col(x, y);
      return z ? z : empty_mat();
    }
    case t_MAT: {
      long l = lg(y);
      GEN z = alloc_typed((ulong)l, t_MAT);
      for (long j = 1; j < l; j++) {
        GEN c = col(x, comp(y, j));
        if (!c) {
          avma = av;
          return empty_mat();
        }
        z[j] = (long)c;
      }
      return z;
    }
    default:
      vesk_error(e_TYPE, "inverseimage");
  }
}

// Every entry of the square matrix M is a t_INT.
inline bool mat_is_integer(GEN M) {
  long n = lg(M) - 1;
  for (long j = 1; j <= n; j++)
    for (long i = 1; i <= n; i++)
      if (typ(mcoef(M, i, j)) != t_INT) return false;
  return true;
}

}  // namespace vesk::lin
