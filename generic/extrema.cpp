// The larger and smaller of two objects and of the entries of a vector, and
// the absolute value.
#include "arith/modular.h"
#include "generic/generic_local.h"
#include "transcendental/transcendental.h"

namespace vesk {

GEN max(GEN x, GEN y) { return gdup(gcompare(x, y) > 0 ? x : y); }

GEN min(GEN x, GEN y) { return gdup(gcompare(x, y) >= 0 ? y : x); }

GEN max_sword(long s, GEN x) { return gcomparesg(s, x) >= 0 ? int_from_word(s) : gdup(x); }

GEN min_sword(long s, GEN x) { return gcomparesg(s, x) <= 0 ? int_from_word(s) : gdup(x); }

// The first entry that beats every other one in the order sense (sense 1:
// strictly larger, -1: strictly smaller), scanning a matrix column by
// column.
static GEN vec_extremum(GEN x, long sense, const char* empty) {
  long t = typ(x);
  if (!is_vec_type(t)) return gdup(x);
  long l = lg(x);
  if (l == 1) vesk_error(e_MISC, empty);
  GEN best;
  if (t == t_MAT) {
    long m = lg(comp(x, 1));
    if (m == 1) vesk_error(e_MISC, empty);
    best = mcoef(x, 1, 1);
    for (long j = 1; j < l; j++)
      for (long i = j == 1 ? 2 : 1; i < m; i++) {
        GEN c = mcoef(x, i, j);
        if (gcompare(c, best) == sense) best = c;
      }
  } else {
    best = comp(x, 1);
    for (long i = 2; i < l; i++) {
      GEN c = comp(x, i);
      if (gcompare(c, best) == sense) best = c;
    }
  }
  return gdup(best);
}

GEN vecmax(GEN x) { return vec_extremum(x, 1, "empty vector in vecmax"); }

GEN vecmin(GEN x) { return vec_extremum(x, -1, "empty vector in vecmin"); }

// ---------------------------------------------------------------------------
// Absolute value.

// The square root of a t_INT n >= 0 when n is a perfect square, else null.
static GEN Z_exact_sqrt(GEN n) {
  if (sgn(n) < 0) return nullptr;
  GEN r;
  return Z_sqrtcheck(n, &r) ? r : nullptr;
}

// |x| for a complex number: exact when the norm is the square of a
// rational number, else a real root at the given precision.
static GEN complex_abs(GEN x, long prec) {
  ulong av = avma;
  GEN N = cx_normsq(x);
  switch (typ(N)) {
    case t_INT: {
      GEN s = Z_exact_sqrt(N);
      if (s) return gc_result(av, s);
      return gc_result(av, R_sqrt_abs(real_from_int(N, prec)));
    }
    case t_FRAC: {
      GEN a = Z_exact_sqrt(comp(N, 1));
      GEN b = a ? Z_exact_sqrt(comp(N, 2)) : nullptr;
      if (b) return gc_result(av, make_frac(a, b));
      return gc_result(av, R_sqrt_abs(gtofp(N, prec)));
    }
    case t_REAL:
      return gc_result(av, R_sqrt_abs(N));
    default:
      // components that are not real numbers: the generic square root
      return gc_result(av, gsqrt(N, prec));
  }
}

// The sign of a coefficient that decides the sign of a polynomial, 0 when
// it has none.
static long lead_sign(GEN c) {
  long t = typ(c);
  return (t == t_INT || t == t_REAL || t == t_FRAC) ? gsigne(c) : 0;
}

GEN gabs(GEN x, long prec) {
  switch (typ(x)) {
    case t_INT:
      return Z_abs_copy(x);
    case t_REAL: {
      GEN z = leaf_copy(x);
      if (sgn(z) < 0) set_sgn(z, 1);
      return z;
    }
    case t_FRAC:
      return make_frac(Z_abs_copy(comp(x, 1)), Z_copy(comp(x, 2)));
    case t_COMPLEX:
      return complex_abs(x, prec);
    case t_QUAD: {
      ulong av = avma;
      return gc_result(av, gabs(quad_to_real(x, prec), prec));
    }
    case t_POL:
      if (lg(x) == 2) return gdup(x);
      return lead_sign(comp(x, lg(x) - 1)) < 0 ? negation(x) : gdup(x);
    case t_SER:
      if (valp(x) || !sgn(x) || lg(x) == 2) vesk_error(e_MISC, "abs is not meromorphic at 0");
      return lead_sign(comp(x, 2)) < 0 ? negation(x) : gdup(x);
    case t_VEC: case t_COL: case t_MAT: {
      return map_components(x, [&](GEN c) { return gabs(c, prec); });
    }
    default:
      vesk_error(e_TYPE, "gabs");
  }
}

}  // namespace vesk
