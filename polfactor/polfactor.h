// Polynomial factoring and root finding.  This header also offers the
// generic engines the whole library drives with operations of its own:
// binary powering, product trees, the precision ladder of quadratic lifting
// and the rows of factorisation matrices.
#pragma once

#include "runtime/vesk.h"

namespace vesk {

// Operations handed to the engines, with an opaque data pointer.
typedef GEN (*sqr_fn)(void* data, GEN x);
typedef GEN (*mul_fn)(void* data, GEN x, GEN y);
typedef GEN (*mul2_fn)(GEN x, GEN y);
typedef int (*cmp_fn)(GEN x, GEN y);

// ---------------------------------------------------------------------------
// Binary powering, left to right.  sqr squares; msqr squares and then
// multiplies by the base (which the caller keeps in data); mul multiplies.
// The exponent is positive.
GEN leftright_pow(GEN x, GEN n, void* data, sqr_fn sqr, sqr_fn msqr);
GEN leftright_pow_u(GEN x, ulong n, void* data, sqr_fn sqr, sqr_fn msqr);
GEN leftright_pow_sm(GEN x, GEN n, void* data, sqr_fn sqr, mul_fn mul);
GEN leftright_pow_sm_u(GEN x, ulong n, void* data, sqr_fn sqr, mul_fn mul);

// The product of the entries of v by a balanced tree: 1 for an empty v, a
// copy of the entry for one.
GEN vec_prod_tree_fn(GEN v, mul_fn mul, void* data);
GEN vec_prod_tree(GEN v, mul2_fn mul);

// The precision ladder [n, ceil(n/2), ..., 1] as a t_VECSMALL.
GEN prec_ladder(long n);
// The steps that climb from 1 to n along the ladder; bit i of the mask is set
// when step i goes from k to 2k - 1 (and clear when it goes to 2k).
long prec_halving_mask(long n, ulong* mask);

// ---------------------------------------------------------------------------
// Factorisation matrices: [factors, exponents] as a two-column t_MAT; an
// empty factorisation is a t_MAT with no columns.

// Polynomials by length first, then coefficientwise from the leading one
// down with cmp.
int pol_cmp_coeffwise(GEN x, GEN y, cmp_fn cmp);
// Gaussian factors: a non-complex object first; complex ones by imaginary,
// then real part.
int gcmp_imre(GEN x, GEN y);

// Sorting in place, stable: rows of fa by pol_cmp_coeffwise with cmp on the
// coefficients, rows of fa by cmp on the factors, a vector of polynomials.
GEN factor_sort_fn(GEN fa, cmp_fn cmp);
GEN factor_sort_cmp(GEN fa, cmp_fn cmp);
GEN vec_sort_fn(GEN v, cmp_fn cmp);

GEN factor_join(GEN A, GEN B);
GEN factor_join_sorted(GEN A, GEN B);
// L: a vector of vectors of factors, E: a t_VECSMALL of exponents, n: the
// number of factors; the rows are copies of L[i][j] with exponent E[i].
GEN factor_from_lists(GEN L, GEN E, long n);

}  // namespace vesk
