// What the files of generic/ share among themselves and nobody else calls.
#pragma once

#include <algorithm>
#include <utility>

#include "generic/generic.h"
#include "kernel/kernel.h"

namespace vesk {

// The least significant limb of a t_INT (0 for zero).
inline ulong Z_low_limb(const long* x) { return lgefint(x) == 2 ? 0 : (ulong)x[lgefint(x) - 1]; }

// A copy of the real x times 2^n: the new exponent is checked before it is
// formed, since expo(x) + n can leave a word.
inline GEN real_shifted(GEN x, long n) {
  const int64_t e = (int64_t)expo(x) + n;
  if (e < -(int64_t)EXPO_BIAS || e >= (int64_t)EXPO_BIAS) vesk_error(e_EXPOVF);
  GEN z = leaf_copy(x);
  set_expo(z, (long)e);
  return z;
}

// Variable priority: a smaller number is a higher priority.
inline bool var_before(long v, long w) { return v < w; }

[[noreturn]] inline void err_impossible(const char* op, GEN x, GEN y) {
  vesk_error(e_OP, op, x, y);
}
[[noreturn]] inline void err_forbidden(const char* op, GEN x, GEN y) {
  vesk_error(e_FORBID, op, x, y);
}

// The valuation of the nonzero t_INT x at the t_INT p > 1; *rest (when
// given) receives x / p^v.  At most lim factors are counted (lim < 0: no
// limit).
long Z_pval_rem(GEN x, GEN p, GEN* rest, long lim = -1);

// Residue of a machine word modulo the t_INT N > 0, as a t_INT.
GEN sword_mod_Z(long s, GEN N);

// The two t_INTMOD moduli are the same object or equal.
inline bool same_int_modulus(GEN a, GEN b) { return a == b || Z_equal(a, b); }

// Sum of a scalar and a matrix on the diagonal; the matrix must be square
// (error 31 naming the operation).
GEN mat_add_scalar(GEN x, GEN M);

// Norms and conjugates of complex and quadratic numbers.
GEN cx_normsq(GEN x);   // re^2 + im^2
GEN cx_conj(GEN x);
GEN quad_conj(GEN x);   // conjugate of a + b w
GEN quad_normsq(GEN x); // a^2 - beta a b + gamma b^2 in the conventions of w
// Conjugate of r modulo the degree-2 polynomial m, and its norm.
GEN quadmod_conj(GEN r, GEN m);
GEN quadmod_norm(GEN r, GEN m);

// The denominator of an object (1 for those without one) and the
// numerator that goes with it.
GEN denom_generic(GEN x);
GEN numer_generic(GEN x, GEN d);

// ---------------------------------------------------------------------------
// Shared by the files on variables, rounding, conversions, components and
// substitution.
// The coefficient of degree k of the series s (0 below its valuation and
// beyond its last stored term).
inline GEN ser_coeff(GEN s, long k) {
  long i = k - valp(s) + 2;
  return (i < 2 || i >= lg(s)) ? gen_0 : comp(s, i);
}

// x rewritten as a polynomial whose main variable is v, its coefficients
// those of x in v.
GEN rewrite_in_var(GEN x, long v);

// The variables v and w of x exchanged, every other variable kept.
GEN swap_variables(GEN x, long v, long w);

// Polynomial rewritten in v^d (error 1 when it is not a function of v^d).
GEN deflate_in(GEN x, long v, long d);

}  // namespace vesk
