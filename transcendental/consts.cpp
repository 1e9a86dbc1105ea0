// The core of the transcendental functions: the constant caches, the
// dispatcher that extends a function of reals to the other types, the
// square root of a real, and the store of a result into a real allocated at
// the caller's length.
#include "generic/generic.h"
#include "kernel/kernel.h"
#include "polfactor/polfactor.h"
#include "runtime/runtime.h"
#include "transcendental/transcendental.h"

namespace vesk {

GEN pi_cache = nullptr;
GEN log2_cache = nullptr;
GEN euler_cache = nullptr;
GEN bern_cache = nullptr;

void consts_reset() {
  pi_cache = nullptr;
  log2_cache = nullptr;
  euler_cache = nullptr;
  bern_cache = nullptr;
}

// ---------------------------------------------------------------------------
// The square root of a real.

GEN sqrtr(GEN x) {
  if (typ(x) != t_REAL) vesk_error(e_TYPE, "sqrtr");
  long s = sgn(x);
  if (!s) return real_zero_expo(expo(x) >> 1);  // floor(e / 2)
  if (s > 0) return R_sqrt_abs(x);
  GEN z = alloc_typed(3, t_COMPLEX);
  z[1] = (long)gen_0;
  z[2] = (long)R_sqrt_abs(x);
  return z;
}

// ---------------------------------------------------------------------------
// Storing a real into a preallocated one.

void obj_shrink_to(GEN x, GEN y) {
  long lx = lg(x), ly = lg(y);
  if (lx < ly) {
    // the words y loses stay walkable as one leaf
    stack_filler(y + ly, y + lx);
    set_lg(y, (ulong)lx);
    ly = lx;
  }
  y[1] = x[1];
  if (!sgn(x)) return;
  for (long i = 2; i < ly; i++) y[i] = x[i];
  if (lx > ly && ((ulong)x[ly] & 0x80000000UL)) {
    long i = ly - 1;
    for (; i >= 2; i--)
      if (++*(ulong*)&y[i]) break;
    if (i < 2) {
      // the carry ran through the whole mantissa
      y[2] = (long)0x80000000UL;
      set_expo(y, expo(y) + 1);
    }
  }
}

// ---------------------------------------------------------------------------
// The dispatcher.

// x as a power series at the default series precision: a polynomial in its
// own variable, a rational function in its denominator's.
static GEN to_series_default(GEN x) {
  if (typ(x) == t_POL) return greffe(x, series_prec + 2, 1);
  GEN n = comp(x, 1), d = comp(x, 2);
  long v = varn(d);
  GEN ns = (typ(n) == t_POL && varn(n) == v) ? greffe(n, series_prec + 2, 1)
                                               : scalar_to_ser(n, v, series_prec);
  return gquotient(ns, greffe(d, series_prec + 2, 1));
}

GEN transc(real_fn f, GEN x, long p) {
  if (p < 2) vesk_error(e_MISC, "incorrect precision in transc");
  ulong av = avma;
  long t = typ(x);
  switch (t) {
    case t_INT:
      return gerepile_copy(av, f(real_from_int(x, p), p));
    case t_FRAC: {
      GEN n = real_from_int(comp(x, 1), p), d = comp(x, 2);
      GEN y;
      if (lgefint(d) == 3 && !((ulong)d[2] & 0x80000000UL))
        y = R_div_sword(n, sgn(d) > 0 ? d[2] : -d[2]);
      else
        y = R_div(n, real_from_int(d, p));
      return gerepile_copy(av, f(y, p));
    }
    case t_QUAD:
      return gerepile_copy(av, f(quad_to_real(x, p), p));
    case t_POLMOD: {
      // f at the conjugates: the lift at each complex root of the modulus
      GEN r = roots_tidy(comp(x, 1), p), v = comp(x, 2);
      GEN z = alloc_typed((ulong)lg(r), t_COL);
      for (long i = 1; i < lg(r); i++) z[i] = (long)f(poleval(v, (GEN)r[i]), p);
      return gerepile_copy(av, z);
    }
    case t_POL:
    case t_RFRAC:
      return gerepile_copy(av, f(to_series_default(x), p));
    case t_VEC:
    case t_COL:
    case t_MAT: {
      return map_components(x, [&](GEN c) { return f(c, p); });
    }
    default:
      vesk_error(e_TYPE, "a transcendental function");
  }
}

}  // namespace vesk
