// Galois groups of integral polynomials of degree 1 to 11: the commands,
// the partitions routine and the names of the transitive groups; the
// identification of groups of small order.
#pragma once

#include "numberfield/numberfield.h"
#include "runtime/runtime.h"

namespace vesk {

// [order, signature, index, name] of the Galois group of x (polgalois and
// the older galois).
GEN polgalois(GEN x, long prec);
// Every partition of n, each a t_VECSMALL of non-increasing parts.
GEN partitions(long n);
// The name of the transitive group T_k of degree n (8 to 11) from the names
// file of the data directory; the empty string, after a warning, without it.
GEN galois_group_name(long n, long k);

// The index of the permutation group G (or of the group of the elements E,
// when E is not null) in the catalogue of small groups: 1 or more, 0 for an
// order that no closed form or table covers (every order up to 127 is).
long group_ident(GEN G, GEN E);
// The same, an order above the tables being error 15.
long group_ident_index(GEN G);
// The sorted distinct indices of the groups of order m in the list L.
GEN group_ident_subgroups(GEN L, long m);

// ---------------------------------------------------------------------------
// Automorphisms of number fields: bounds for the l-adic computation.

// The complex roots L of the monic squarefree integral T at prec words (the
// leading real roots as t_REAL), prep[i] = prod_{j != i} (L_i - L_j), and
// the denominator: den when given (a positive t_INT, else error 8), else a
// multiple of the index of Z[x] in the maximal order; with den absent the
// discriminant reaches *dis when dis is not null.  L, prep and dis may be
// null.
GEN initgaloisborne(GEN T, GEN den, long prec, GEN* L, GEN* prep, GEN* dis);
// The n x n matrix whose column i holds den times the coefficients, of
// degrees 0 to n-1, of (T / (X - L_i)) / prep_i; T with real coefficients.
GEN vandermondeinverse(GEN L, GEN T, GEN den, GEN prep);

// Coefficient and exponent bounds of the automorphisms of T at the prime l
// where T splits: l is set by the caller, galoisborne fills the rest.
struct galois_bound {
  GEN l = nullptr;          // the splitting prime
  long valsol = 0;          // l^valsol > 2 bornesol, with 34 bits of margin
  long valabs = 0;          // exponent of the l-adic roots, at least valsol
  GEN bornesol = nullptr;   // bound on the coefficients of den sigma(x)
  GEN ladicsol = nullptr;   // l^valsol
  GEN ladicabs = nullptr;   // l^valabs
  GEN lbornesol = nullptr;  // ladicsol - bornesol
};
// Fills gb and returns the denominator (den when given).
GEN galoisborne(GEN T, GEN den, galois_bound* gb);
// The largest over the rows of M of the sum of the absolute values.
GEN matrix_row_abs_max(GEN M, long prec);
// The largest |v_i|, a real zero of prec words for an empty v.
GEN vec_maxabs(GEN v, long prec);

// ---------------------------------------------------------------------------
// Automorphisms of number fields, as polynomials in the variable of T.

// The roots of T in its own field, sorted (older galoisconj).
GEN galoisconj(GEN nf);
// Up to nbmax automorphisms from integer relations among the complex roots
// at prec words, the identity first; sorted.  Error 39 for a reducible T.
GEN galoisconj2pol(GEN T, long nbmax, long prec);
// The same over the embeddings of an nf (a polynomial goes to the above).
GEN galoisconj_complex(GEN nf, long nbmax, long prec);
// An upper bound on the number of automorphisms of T, from the real roots
// and the factorisation patterns modulo primes from pstart on.
long NumberOfConjugates(GEN T, long pstart);

// ---------------------------------------------------------------------------
// The Galois record: [T, [l, e, l^e], roots mod l^e, den times the inverse
// Vandermonde matrix of the roots, den, the elements, the generators, their
// relative orders].  The accessors of components 1, 2, 3, 6, 7 and 8 are
// those of numberfield/numberfield.h.
enum : long { GAL_INVVDM = 4, GAL_DEN = 5 };
inline GEN gal_get_invvdm(GEN gal) { return comp(gal, GAL_INVVDM); }
inline GEN gal_get_den(GEN gal) { return comp(gal, GAL_DEN); }
inline GEN gal_get_e(GEN gal) { return comp(comp(gal, GAL_SECOND), 2); }
inline GEN gal_make(GEN pol, GEN lmod, GEN roots, GEN invvdm, GEN den, GEN group, GEN gen, GEN orders) {
  GEN g = alloc_typed(GAL_LENGTH, t_VEC);
  g[GAL_POL] = (long)pol;
  g[GAL_SECOND] = (long)lmod;
  g[GAL_ROOTS] = (long)roots;
  g[GAL_INVVDM] = (long)invvdm;
  g[GAL_DEN] = (long)den;
  g[GAL_GROUP] = (long)group;
  g[GAL_GEN] = (long)gen;
  g[GAL_ORDERS] = (long)orders;
  return g;
}

// All automorphisms of the Galois field of T (a polynomial or an nf) with a
// weakly super-solvable group: flag 0 their polynomials (a sorted t_COL),
// flag 1 the Galois record.  A t_INT when the field was found not Galois or
// the group not weakly super-solvable (the prime that showed it), the
// shared zero when the search failed.
GEN galoisconj4(GEN T, GEN den, long flag);
GEN galoisinit(GEN pol, GEN den);
GEN nfgaloisconj(GEN nf, long flag, GEN den, long prec);
// x itself when it is a Galois record; error 8 otherwise.
GEN checkgalois(GEN x);
// [gen, orders] of a record or a bare group; the record's elements through
// elements (null for a bare group).
GEN galois_group_arg(GEN x, GEN* elements);
GEN galoispermtopol(GEN gal, GEN perm);
GEN galoisfixedfield(GEN gal, GEN perm, long flag, long v);
GEN galoisisabelian(GEN G, long flag);
GEN galoissubgroups(GEN G);
GEN galoissubfields(GEN G, long flag, long v);
GEN galoisexport(GEN G, long flag);
GEN galoisidentify(GEN G);

// The subfields of the field of A (a polynomial or an nf) as pairs [g, h],
// h(x) a root of g in the field; those of degree d when d is given.
GEN nfsubfields(GEN A, GEN d);
// P(x + c), a new polynomial.
GEN TR_POL(GEN P, GEN c);

}  // namespace vesk
