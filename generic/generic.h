// Generic arithmetic over every type, and the small constructors of the
// composite types that every subsystem uses.
#pragma once

#include "runtime/runtime.h"

namespace vesk {

// ---------------------------------------------------------------------------
// Small constructors: the given pointers are stored, not copied.  Modular
// constructors take the residue first and store the modulus first.

inline GEN make_pair_typed(long t, GEN a, GEN b) {
  GEN z = alloc_typed(3, t);
  z[1] = (long)a;
  z[2] = (long)b;
  return z;
}
inline GEN make_intmod(GEN r, GEN m) { return make_pair_typed(t_INTMOD, m, r); }
inline GEN make_polmod(GEN r, GEN m) { return make_pair_typed(t_POLMOD, m, r); }
inline GEN make_frac(GEN n, GEN d) { return make_pair_typed(t_FRAC, n, d); }
inline GEN make_rfrac(GEN n, GEN d) { return make_pair_typed(t_RFRAC, n, d); }
inline GEN make_complex(GEN re, GEN im) { return make_pair_typed(t_COMPLEX, re, im); }
inline GEN complex_of_reals(long prec) {
  GEN z = alloc_typed(3, t_COMPLEX);
  z[1] = (long)alloc_real_inline((ulong)prec);
  z[2] = (long)alloc_real_inline((ulong)prec);
  return z;
}

inline GEN make_typed1(long t, GEN a) {
  GEN z = alloc_typed(2, t);
  z[1] = (long)a;
  return z;
}
inline GEN make_vec1(GEN a) { return make_typed1(t_VEC, a); }
inline GEN make_vec2(GEN a, GEN b) { return make_pair_typed(t_VEC, a, b); }
inline GEN make_vec3(GEN a, GEN b, GEN c) {
  GEN z = alloc_typed(4, t_VEC);
  z[1] = (long)a;
  z[2] = (long)b;
  z[3] = (long)c;
  return z;
}
inline GEN make_vec4(GEN a, GEN b, GEN c, GEN d) {
  GEN z = alloc_typed(5, t_VEC);
  z[1] = (long)a;
  z[2] = (long)b;
  z[3] = (long)c;
  z[4] = (long)d;
  return z;
}
inline GEN make_col1(GEN a) { return make_typed1(t_COL, a); }
inline GEN make_col2(GEN a, GEN b) { return make_pair_typed(t_COL, a, b); }
inline GEN make_mat1(GEN c) { return make_typed1(t_MAT, c); }
inline GEN make_mat2(GEN c, GEN d) { return make_pair_typed(t_MAT, c, d); }
inline GEN make_vec1_copy(GEN a) { return make_vec1(gdup(a)); }
inline GEN make_vec2_copy(GEN a, GEN b) {
  GEN z = alloc_typed(3, t_VEC);
  z[1] = (long)gdup(a);
  z[2] = (long)gdup(b);
  return z;
}
inline GEN make_col1_copy(GEN a) { return make_col1(gdup(a)); }
inline GEN make_mat1_copy(GEN c) { return make_mat1(gdup(c)); }

inline GEN make_vecsmall1(long a) {
  GEN z = alloc_typed(2, t_VECSMALL);
  z[1] = a;
  return z;
}
inline GEN make_vecsmall2(long a, long b) {
  GEN z = alloc_typed(3, t_VECSMALL);
  z[1] = a;
  z[2] = b;
  return z;
}
inline GEN make_vecsmall3(long a, long b, long c) {
  GEN z = alloc_typed(4, t_VECSMALL);
  z[1] = a;
  z[2] = b;
  z[3] = c;
  return z;
}
inline GEN make_vec_small1(long a) {
  GEN z = alloc_typed(2, t_VEC);
  z[1] = (long)int_from_word(a);
  return z;
}
inline GEN make_vec_small2(long a, long b) {
  GEN z = alloc_typed(3, t_VEC);
  z[1] = (long)int_from_word(a);
  z[2] = (long)int_from_word(b);
  return z;
}
inline GEN make_vec_small3(long a, long b, long c) {
  GEN z = alloc_typed(4, t_VEC);
  z[1] = (long)int_from_word(a);
  z[2] = (long)int_from_word(b);
  z[3] = (long)int_from_word(c);
  return z;
}

inline GEN const_typed(long t, long n, GEN c) {
  GEN z = alloc_typed((ulong)n + 1, t);
  for (long i = 1; i <= n; i++) z[i] = (long)c;
  return z;
}
inline GEN zero_vec(long n) { return const_typed(t_VEC, n, gen_0); }
inline GEN zero_col(long n) { return const_typed(t_COL, n, gen_0); }
// n columns that are one and the same zero column: callers must not change
// a column in place.
inline GEN zero_mat(long m, long n) { return const_typed(t_MAT, n, zero_col(m)); }
inline GEN zero_mat_fresh(long m, long n) {
  GEN z = alloc_typed((ulong)n + 1, t_MAT);
  for (long j = 1; j <= n; j++) z[j] = (long)zero_col(m);
  return z;
}
inline GEN unit_col(long n, long i) {
  GEN z = zero_col(n);
  z[i] = (long)gen_1;
  return z;
}
inline GEN unit_vec(long n, long i) {
  GEN z = zero_vec(n);
  z[i] = (long)gen_1;
  return z;
}
inline GEN zero_pol(long v) {
  GEN z = alloc_typed(2, t_POL);
  z[1] = (long)varn_field(v);
  return z;
}
inline GEN zero_ser(long v, long e) {
  GEN z = alloc_typed(2, t_SER);
  z[1] = (long)(varn_field(v) | valp_field(e));
  return z;
}
inline GEN zero_padic(GEN p, long e) {
  GEN z = alloc_typed(5, t_PADIC);
  z[1] = (long)valp_field(e);
  z[2] = (long)(on_stack(p) ? gdup(p) : p);
  z[3] = (long)gen_1;
  z[4] = (long)gen_0;
  return z;
}
inline GEN make_intmod_words(ulong a, ulong N) {
  GEN z = alloc_typed(3, t_INTMOD);
  z[1] = (long)int_from_uword(N);
  z[2] = (long)int_from_uword(a);
  return z;
}

// The command I: the constant i itself.
inline GEN gen_I() { return gi; }

}  // namespace vesk
