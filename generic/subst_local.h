// What the files on variables, rounding, conversions, components and
// substitution share among themselves.
#pragma once

#include "generic/generic_local.h"

namespace vesk {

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
