// Private to the factoring files: the checks every command modulo p makes
// first, and small helpers over FpX shared by roots, factorisation and
// lifting.
#pragma once

#include "arith/modular.h"
#include "arith/primality.h"
#include "generic/generic.h"
#include "generic/perm.h"
#include "kernel/int.h"
#include "polfactor/polfactor.h"
#include "polynomials/modp.h"
#include "polynomials/polynomials.h"
#include "transcendental/transcendental.h"

namespace vesk {

// The value of p as a word when it is one limb below 2^30, else 0: such a
// prime can be used as the degree of a p-th power.
inline ulong small_prime_word(GEN p) {
  return lgefint(p) == 3 && (ulong)p[2] < (1UL << 30) ? (ulong)p[2] : 0;
}

// Checks of the commands modulo p: x a t_POL and p a t_INT (error 20 naming
// "factmod"), p at least 2 (error 8 "not a prime in factmod"); then x
// reduced modulo p and made monic (error 40 naming "factmod" when it
// vanishes).  The result may be a constant.
GEN modp_prepare(GEN x, GEN p);

// Monic FpX helpers.
GEN FpX_monic_gcd(GEN x, GEN y, GEN p);   // gcd made monic
GEN FpX_divexact(GEN x, GEN y, GEN p);    // exact quotient (y | x)
GEN FpX_Xpow_mod(GEN n, GEN f, GEN p);    // X^n mod f
GEN FpX_minus_one(GEN y, GEN p);          // y - 1, y untouched
GEN FpX_x_plus(GEN t, GEN p, long v);     // X + t
GEN FpX_sub_X(GEN y, GEN p);              // y - X
// (x + t)^n mod f.
GEN FpXQ_pow_shift(GEN x, GEN t, GEN n, GEN f, GEN p);

// Roots of monic linear factors: -c0 mod p.
GEN FpX_linear_root(GEN f, GEN p);

// Lists of factors with room for n rows: [factors, exponents, count].
GEN factor_list_new(long n);
void factor_list_add(GEN L, GEN f, long e);
// [factors (t_COL), exponents (t_VECSMALL)].
GEN factor_list_done(GEN L);
// Moves the factors recorded after row n0, and keep (null or any object),
// up to the mark av, dropping everything else allocated since av; returns
// the moved keep.
GEN factor_list_collect(GEN L, long n0, ulong av, GEN keep);

// The squarefree decomposition of the monic f in characteristic p: fn is
// called on every squarefree part (monic, positive degree) with the
// multiplicity of its irreducible factors.  What fn allocates stays.
typedef void (*sqfree_part_fn)(void* data, GEN h, long e);
void FpX_sqfree_walk(GEN f, GEN p, sqfree_part_fn fn, void* data);
// [factors, exponents] of a monic f of degree at most 2.
GEN FpX_factor_small_degree(GEN f, GEN p);

// [1, w, w^2, ..., w^n] modulo the Flx f (w reduced): the products are
// reduced through an inverse series of f when f is large.
GEN Flxq_power_table(GEN w, long n, GEN f, ulong p);
// The word form of the table [X^(p i) mod f, i < deg f].
GEN Flx_frobenius_table(GEN f, ulong p);

// t = p^v u as p^v u + O(p^r), or the exact 0 when v >= r.
GEN Z_to_padic(GEN t, GEN p, long r);

// The roots r (a t_VEC) of a polynomial without complex coefficients as a
// t_COL of complex entries of l words: real roots first, increasing, then
// conjugate pairs, each non-real root followed by the root nearest to its
// conjugate.
GEN roots_real_order(GEN r, long l, long bit);

}  // namespace vesk
