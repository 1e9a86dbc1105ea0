// The small helpers shared by the polynomial files: normalisation in place,
// variable replacement, small generic helpers, and the operations of other
// directories that are reached from one place.
#include "arith/modular.h"
#include "linalg/linalg.h"
#include "polynomials/polynomials_local.h"

namespace vesk::polyi {

// Covers the freed words of x beyond its new length l, and sets the length.
static void shrink_to(GEN x, long l) {
  long old = lg(x);
  if (l < old) {
    stack_filler(x + old, x + l);
    set_lg(x, (ulong)l);
  }
}

GEN normpol(GEN x) {
  long l = lg(x), i = l - 1;
  while (i > 1 && gtestexact0(comp(x, i))) i--;
  shrink_to(x, i + 1);
  bool nz = false;
  for (long j = i; j > 1; j--)
    if (!gtestzero(comp(x, j))) {
      nz = true;
      break;
    }
  set_pol_flag(x, nz);
  return x;
}

GEN normpol_inexact(GEN x) {
  long l = lg(x), i = l - 1;
  while (i > 1 && gtestzero(comp(x, i))) i--;
  shrink_to(x, i + 1);
  set_pol_flag(x, i > 1);
  return x;
}

GEN gabs_simple(GEN x) { return gsigne(x) < 0 ? negation(x) : gdup(x); }

GEN denom_simple(GEN x) {
  switch (typ(x)) {
    case t_FRAC: return comp(x, 2);
    case t_COMPLEX: {
      ulong av = avma;
      GEN a = denom_simple(comp(x, 1)), b = denom_simple(comp(x, 2));
      if (a == gen_1) return b;
      if (b == gen_1) return a;
      return gerepile_int(av, int_lcm(a, b));
    }
    default: return gen_1;
  }
}

// Horner in the monomial m over the coefficients of x, each rewritten first.
static GEN rebuild_in(GEN x, GEN m, long v, long w) {
  long d = degpol(x);
  if (d < 0) return zero_pol(varn(m));
  GEN z = var_replace(pol_lead(x), v, w);
  for (long i = d - 1; i >= 0; i--) z = gplus(gtimes(z, m), var_replace(pol_coef(x, i), v, w));
  return z;
}

GEN var_replace(GEN x, long v, long w) {
  long t = typ(x);
  switch (t) {
    case t_POL: {
      ulong av = avma;
      long u = varn(x);
      GEN m = pol_x(u == v ? w : u);
      if (degpol(x) < 0) return zero_pol(u == v ? w : u);
      return gc_result(av, rebuild_in(x, m, v, w));
    }
    case t_RFRAC: {
      ulong av = avma;
      GEN n = var_replace(comp(x, 1), v, w), d = var_replace(comp(x, 2), v, w);
      return gc_result(av, gquotient(n, d));
    }
    case t_POLMOD: {
      ulong av = avma;
      GEN m = var_replace(comp(x, 1), v, w), r = var_replace(comp(x, 2), v, w);
      GEN z = make_polmod(gremainder(r, m), m);
      return gc_result(av, z);
    }
    case t_VEC: case t_COL: case t_MAT: {
      return map_components(x, [&](GEN c) { return var_replace(c, v, w); });
    }
    default: return x;
  }
}

GEN mat_row_range(GEN M, long i, long a, long b) {
  long n = b - a + 1;
  if (n < 0) n = 0;
  GEN z = alloc_typed((ulong)n + 1, t_VEC);
  for (long j = 0; j < n; j++) z[j + 1] = (long)mcoef(M, i, a + j);
  return z;
}

long is_negligible(GEN x, GEN ref) {
  if (gtestzero(x)) return 1;  // exact and real zeros alike
  if (typ(x) == t_COMPLEX)
    return is_negligible(comp(x, 1), ref) && is_negligible(comp(x, 2), ref);
  if (typ(x) != t_REAL) return 0;
  // bits of the reference, or of x itself against an exact reference
  long p = scalar_precision(ref);
  long bits = 32 * ((p ? p : lg(x)) - 2);
  long e = gexpo(ref);
  if (e == EXPO_EXACT) return 0;
  return gexpo(x) < e - bits;
}


}  // namespace vesk::polyi
