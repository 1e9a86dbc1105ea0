// What the files of polynomials/ share among themselves: the nonzero flag of
// t_POL, normalisation, small generic helpers, and the few operations of
// neighbouring directories that are reached through one place here.
#pragma once

#include "arith/modular.h"
#include "kernel/kernel.h"
#include "polynomials/polynomials.h"
#include "transcendental/transcendental.h"

namespace vesk::polyi {

// ---------------------------------------------------------------------------
// The nonzero flag of a t_POL (the sign field of word 1).
inline bool pol_flag(const long* x) { return sgn(x) != 0; }
inline void set_pol_flag(GEN x, bool nz) { set_sgn(x, nz ? 1 : 0); }

// In place: trailing exact-zero coefficients dropped (a filler covers the
// freed words), nonzero flag from the remaining coefficients (gtestzero).
GEN normpol(GEN x);
// The same dropping every trailing coefficient that tests zero.
GEN normpol_inexact(GEN x);

// ---------------------------------------------------------------------------
// Small generic helpers.
GEN gabs_simple(GEN x);             // |x| for a real-valued scalar
GEN denom_simple(GEN x);            // denominator of a rational or Gaussian rational
// Replaces the variable v by the monomial X_w throughout x (polynomials,
// rational functions, residues and vectors), re-sorted by generic arithmetic.
GEN var_replace(GEN x, long v, long w);
// Row i of M restricted to columns a..b, entries shared.
GEN mat_row_range(GEN M, long i, long a, long b);
// 1 when x is an exact zero or a real negligible against ref.
long is_negligible(GEN x, GEN ref);

// x divided coefficientwise (exactly) by a content c not in x's variable;
// x itself when c is 1.
GEN pol_div_content(GEN x, GEN c);
// The subresultant gcd proper, whatever the coefficients (srgcd sends
// rational polynomials to the multimodular gcd instead).
GEN srgcd_subresultant(GEN x, GEN y);
// The matrix of multiplication by f' on Z[X]/(f), columns X^k f' mod f.
GEN discreduced_matrix(GEN f);

// ---------------------------------------------------------------------------
// Linear algebra that these routines need (determinant, Smith form, kernel,
// solving), reached from here; the Smith form is error 16 until that
// directory provides it.
GEN la_det(GEN M);
GEN la_smith(GEN M);
GEN la_ker(GEN M);
GEN la_matsolve(GEN M, GEN B);

}  // namespace vesk::polyi
