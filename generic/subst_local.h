// What the files on variables, rounding, conversions, components and
// substitution share among themselves.
#pragma once

#include "generic/generic_local.h"

namespace vesk {

// f applied to each component of a t_VEC, t_COL or t_MAT, into a fresh
// container of the same type.
template <class F>
inline GEN map_components(GEN x, F f) {
  long l = lg(x);
  GEN z = alloc_typed((ulong)l, typ(x));
  for (long i = 1; i < l; i++) z[i] = (long)f(comp(x, i));
  return z;
}

// f applied to each coefficient of a t_POL or t_SER (word 1 kept).
template <class F>
inline GEN map_coeffs(GEN x, F f) {
  long l = lg(x);
  GEN z = alloc_typed((ulong)l, typ(x));
  z[1] = x[1];
  for (long i = 2; i < l; i++) z[i] = (long)f(comp(x, i));
  return z;
}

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

// A temporary variable from the interpreter's manager, released when the
// scope ends (an error that passes included).  Temporaries go in the
// reverse order of their creation, which nested scopes keep.
struct temp_variable {
  long v;
  temp_variable();
  ~temp_variable();
  temp_variable(const temp_variable&) = delete;
  temp_variable& operator=(const temp_variable&) = delete;
};

// Polynomial rewritten in v^d (error 1 when it is not a function of v^d).
GEN deflate_in(GEN x, long v, long d);

}  // namespace vesk
