// TEMPORARY weak stand-ins for routines of other directories, until they
// land: integer cases through the kernel, error 16 naming the routine for
// everything else.  A strong definition elsewhere replaces each of them.
#include <cstring>

#include "generic/generic.h"
#include "interpreter/pending.h"
#include "kernel/kernel.h"

namespace vesk {

[[noreturn]] static void missing(const char* name) {
  error_context = name;
  vesk_error(e_ARCH);
}
static bool both_int(GEN x, GEN y) { return typ(x) == t_INT && typ(y) == t_INT; }

#define WEAK __attribute__((weak))

WEAK GEN gplus(GEN x, GEN y) {
  if (!both_int(x, y)) missing("gplus");
  return Z_add(x, y);
}
WEAK GEN gminus(GEN x, GEN y) {
  if (!both_int(x, y)) missing("gminus");
  return Z_sub(x, y);
}
WEAK GEN gtimes(GEN x, GEN y) {
  if (!both_int(x, y)) missing("gtimes");
  return Z_mul(x, y);
}
WEAK GEN gquotient(GEN x, GEN y) {
  if (!both_int(x, y)) missing("gquotient");
  if (!sgn(y)) vesk_error(e_DIVZERO);
  GEN q;
  if (!Z_divides(x, y, &q)) missing("gquotient");
  return q;
}
WEAK GEN gremainder(GEN x, GEN y) {
  if (!both_int(x, y)) missing("gremainder");
  if (!sgn(y)) vesk_error(e_DIVZERO);
  return Z_mod(x, y);
}
WEAK GEN gquotient_euclid(GEN x, GEN y) {
  if (!both_int(x, y)) missing("gquotient_euclid");
  if (!sgn(y)) vesk_error(e_DIVZERO);
  GEN r;
  GEN q = Z_divrem_floor(x, y, &r);
  return q;
}
WEAK GEN gquotient_round(GEN x, GEN y) {
  if (!both_int(x, y)) missing("gquotient_round");
  if (!sgn(y)) vesk_error(e_DIVZERO);
  GEN r;
  GEN q = Z_divrem(x, y, &r);
  if (sgn(r)) {
    long c = Z_abs_cmp(Z_shift(r, 1), y);
    if (c > 0 || (c == 0 && sgn(x) == sgn(y))) q = Z_add_sword(q, sgn(x) * sgn(y));
  }
  return q;
}
WEAK GEN shift(GEN x, long n) {
  if (typ(x) != t_INT) missing("shift");
  return Z_shift(x, n);
}
WEAK int gtestzero(GEN x) {
  if (typ(x) == t_INT || typ(x) == t_REAL) return sgn(x) == 0;
  missing("gtestzero");
}
WEAK int gtestequal(GEN x, GEN y) {
  if (both_int(x, y)) return Z_equal(x, y);
  if (typ(x) == t_STR && typ(y) == t_STR) return !std::strcmp((char*)(x + 1), (char*)(y + 1));
  return x == y;
}
WEAK long gcompare(GEN x, GEN y) {
  if (both_int(x, y)) return Z_cmp(x, y);
  if (typ(x) == t_STR && typ(y) == t_STR) {
    int c = std::strcmp((char*)(x + 1), (char*)(y + 1));
    return c < 0 ? -1 : c > 0;
  }
  missing("gcompare");
}
WEAK GEN negation(GEN x) {
  if (typ(x) == t_INT) return Z_neg_copy(x);
  if (typ(x) == t_REAL) {
    GEN z = leaf_copy(x);
    if (sgn(z)) set_sgn(z, -sgn(z));
    return z;
  }
  missing("negation");
}
WEAK GEN gmul2n(GEN x, long n) {
  if (typ(x) == t_INT) return Z_shift(x, n);
  missing("gmul2n");
}
WEAK long gexpo(GEN x) {
  if (typ(x) == t_INT) return Z_expo(x);
  if (typ(x) == t_REAL) return expo(x);
  missing("gexpo");
}
WEAK GEN gtofp(GEN x, long prec) {
  if (typ(x) == t_INT) return real_from_int(x, prec);
  if (typ(x) == t_REAL) return real_from_real(x, prec);
  missing("gtofp");
}
WEAK long scalar_precision(GEN x) { return typ(x) == t_REAL ? lg(x) : 0; }

WEAK GEN gpow(GEN x, GEN n, long) {
  if (!both_int(x, n) || sgn(n) < 0 || lgefint(n) > 3) missing("gpow");
  ulong k = int_low_word(n);
  GEN r = gen_1;
  for (int b = 31; b >= 0; b--) {
    r = Z_sqr(r);
    if ((k >> b) & 1) r = Z_mul(r, x);
  }
  return r;
}
WEAK GEN deriv(GEN, long) { missing("deriv"); }
WEAK GEN gtrans(GEN x) {
  long t = typ(x);
  if (t != t_VEC && t != t_COL) missing("gtrans");
  GEN z = gdup(x);
  set_typ(z, t == t_VEC ? t_COL : t_VEC);
  return z;
}
WEAK GEN factorial_int(long n) {
  if (n < 0) vesk_error(e_MISC, "negative argument in factorial function");
  GEN r = gen_1;
  for (long i = 2; i <= n; i++) r = Z_mul_uword((ulong)i, r);
  return r;
}
WEAK long length(GEN x) {
  switch (typ(x)) {
    case t_INT: return lgefint(x) - 2;
    case t_STR: return (long)std::strlen((char*)(x + 1));
    case t_LIST: return lgeflist(x) - 2;
    case t_VEC: case t_COL: case t_MAT: case t_VECSMALL: return lg(x) - 1;
    default: missing("length");
  }
}
WEAK GEN bigO_make(GEN, long) { missing("bigO_make"); }

}  // namespace vesk
