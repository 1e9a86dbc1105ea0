// Sums, products and quotients of integers and reals: each operand passed
// with its sign to the signed routines, or dispatched on the two types.
#include "kernel/kernel.h"

namespace vesk {

GEN Z_R_add(GEN n, GEN y) { return R_add_Z_sign(n, sgn(n), y, sgn(y)); }
GEN Z_R_sub(GEN n, GEN y) { return R_add_Z_sign(n, sgn(n), y, -sgn(y)); }
GEN R_Z_sub(GEN y, GEN n) { return R_add_Z_sign(n, -sgn(n), y, sgn(y)); }

// The pair of types as one code: 0 both integers, 1 integer and real,
// 2 real and integer, 3 both reals.
static int pair_kind(GEN x, GEN y, const char* name) {
  long tx = typ(x), ty = typ(y);
  if ((tx != t_INT && tx != t_REAL) || (ty != t_INT && ty != t_REAL)) vesk_error(e_TYPE, name);
  return (tx == t_REAL) * 2 + (ty == t_REAL);
}

GEN mp_add(GEN x, GEN y) {
  switch (pair_kind(x, y, "mp_add")) {
    case 0: return Z_add(x, y);
    case 1: return Z_R_add(x, y);
    case 2: return Z_R_add(y, x);
    default: return R_add(x, y);
  }
}

GEN mp_sub(GEN x, GEN y) {
  switch (pair_kind(x, y, "mp_sub")) {
    case 0: return Z_sub(x, y);
    case 1: return Z_R_sub(x, y);
    case 2: return R_Z_sub(x, y);
    default: return R_sub(x, y);
  }
}

GEN mp_mul(GEN x, GEN y) {
  switch (pair_kind(x, y, "mp_mul")) {
    case 0: return Z_mul(x, y);
    case 1: return R_mul_Z(x, y);
    case 2: return R_mul_Z(y, x);
    default: return R_mul(x, y);
  }
}

GEN mp_div(GEN x, GEN y) {
  switch (pair_kind(x, y, "mp_div")) {
    case 0: return Z_div(x, y);
    case 1: return R_Z_div(x, y);
    case 2: return R_div_Z(x, y);
    default: return R_div(x, y);
  }
}

}  // namespace vesk
