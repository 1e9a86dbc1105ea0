// Arithmetic modulo a polynomial T: products, squares, powers and tables of
// powers, composition, the minimal polynomial, and polynomials whose
// coefficients are residues modulo T.
#include "linalg/linalg.h"
#include "polynomials/polynomials_local.h"

namespace vesk {

using namespace polyi;

GEN RgXQ_mul(GEN x, GEN y, GEN T) {
  ulong av = avma;
  return gc_result(av, RgX_euclid(RgX_prod(x, y), T, DIV_REM));
}

GEN RgXQ_sqr(GEN x, GEN T) {
  ulong av = avma;
  return gc_result(av, RgX_euclid(RgX_square(x), T, DIV_REM));
}

// Binary powering from the top bit, which y = x already accounts for. For n = 6 (110 in binary) y
// goes x, x^2, x^3, x^6. n must not be negative, and n = 1 returns x without reducing it.
GEN RgXQ_pow(GEN x, long n, GEN T) {
  if (n == 0) return pol_1(varn(x));
  if (n == 1) return gdup(x);
  ulong av = avma;
  ulong u = (ulong)n;
  int k = 31 - W_clz(u);
  GEN y = x;
  for (k--; k >= 0; k--) {
    y = RgXQ_sqr(y, T);
    if ((u >> k) & 1) y = RgXQ_mul(y, x, T);
  }
  return gc_result(av, y);
}

GEN RgXQ_power_table(GEN x, long n, GEN T) {
  GEN z = alloc_typed((ulong)n + 2, t_VEC);
  z[1] = (long)pol_1(varn(T));
  if (n == 0) return z;
  z[2] = (long)gdup(x);
  if (n == 1) return z;
  z[3] = (long)RgXQ_sqr(x, T);
  // For x of low degree a product by x is cheaper than squaring a full residue; otherwise even
  // powers are squares of a stored one. Entry i + 1 holds x^i, so x^6 comes from entry 4, which is
  // x^3.
  bool by_products = 2 * degpol(x) < degpol(T);
  for (long i = 3; i <= n; i++) {
    GEN p;
    if (by_products || (i & 1))
      p = RgXQ_mul(comp(z, i), x, T);
    else
      p = RgXQ_sqr(comp(z, (i >> 1) + 1), T);
    z[i + 1] = (long)p;
  }
  return z;
}

GEN RgXQ_powers_matrix(GEN x, long m, long n, GEN T) {
  ulong av = avma;
  GEN P = RgXQ_power_table(x, n > 0 ? n - 1 : 0, T);
  GEN M = alloc_typed((ulong)n + 1, t_MAT);
  for (long j = 1; j <= n; j++) M[j] = (long)RgX_coeffcol(comp(P, j), m);
  return gc_result(av, M);
}

// The n + 1 powers 1, ..., x^n have degree below n, so they are dependent, and the kernel vectors
// are polynomials that vanish at x. Their gcd, taken as the content of V, is the minimal
// polynomial up to a constant. For x = 2 and n = 2 the kernel gives multiples of v - 2 and v^2 -
// 4, whose gcd is v - 2.
GEN RgXQ_minpoly(GEN x, GEN T) {
  ulong av = avma;
  long n = degpol(T), v = varn(T);
  GEN P = RgXQ_power_table(x, n, T);
  GEN M = alloc_typed((ulong)n + 2, t_MAT);
  for (long j = 1; j <= n + 1; j++) M[j] = (long)RgX_coeffcol(comp(P, j), n + 1);
  GEN K = ker(M);
  long l = lg(K);
  GEN V = alloc_typed((ulong)l, t_VEC);
  for (long j = 1; j < l; j++) V[j] = (long)vec_to_pol(comp(K, j), v);
  return gc_result(av, content(V));
}

GEN RgX_powers(GEN x, GEN T, long n) {
  if (typ(x) != t_POL) vesk_error(e_TYPE, "RgX_powers");
  GEN z = alloc_typed((ulong)n + 2, t_VEC);
  // The first entry is the integer 1, not a constant polynomial as in RgXQ_power_table.
  z[1] = (long)gen_1;
  if (n == 0) return z;
  GEN x1 = x;
  if (degpol(T) <= degpol(x)) x1 = poldivrem(x, T, DIV_REM);
  z[2] = (long)x1;
  for (long i = 2; i <= n; i++) {
    ulong av = avma;
    z[i + 1] = (long)gc_result(av, poldivrem(gtimes(comp(z, i), x1), T, DIV_REM));
  }
  return z;
}

GEN RgX_RgXQ_compo(GEN P, GEN x, GEN T) {
  if (typ(P) != t_POL) return gdup(P);
  long d = degpol(P);
  if (d < 0) return zero_pol(varn(T));
  ulong av = avma, lim = gc_limit(av);
  GEN z = pol_lead(P);
  for (long i = d - 1; i >= 0; i--) {
    // Horner's rule, reduced at each step so that the degree stays below that of T.
    z = poldivrem(gplus(gtimes(z, x), pol_coef(P, i)), T, DIV_REM);
    if (low_stack(lim)) {
      if (debugmem_level > 1) vesk_warn(e_WARNMEM, "RgX_RgXQ_compo");
      z = gc_result(av, z);
    }
  }
  // For a constant P, z is still P's own coefficient, so it is copied.
  return gc_result(av, d ? z : gdup(z));
}

GEN RgXQX_reduce(GEN P, GEN T) {
  long l = lg(P);
  GEN z = alloc_typed((ulong)l, t_POL);
  z[1] = P[1];
  for (long i = 2; i < l; i++) z[i] = (long)poldivrem(comp(P, i), T, DIV_REM);
  return normpol(z);
}

static GEN vec_reduce(GEN v, GEN T) {
  return map_components(v, [&](GEN c) { return poldivrem(c, T, DIV_REM); });
}
GEN RgXQV_reduce(GEN v, GEN T) { return vec_reduce(v, T); }
GEN RgXQC_reduce(GEN c, GEN T) { return vec_reduce(c, T); }

GEN RgXQX_mul(GEN x, GEN y, GEN T) {
  ulong av = avma;
  GEN z = RgX_kara_mul(x + 2, y + 2, lg(x) - 2, lg(y) - 2);
  z = RgXQX_reduce(z, T);
  // The product kernel works in variable 0, so x's variable is put back here.
  set_varn(z, varn(x));
  return gc_result(av, z);
}

GEN RgXQX_sqr(GEN x, GEN T) {
  ulong av = avma;
  GEN z = RgX_kara_sqr(x + 2, lg(x) - 2);
  z = RgXQX_reduce(z, T);
  set_varn(z, varn(x));
  return gc_result(av, z);
}

GEN pol_mulscalar_var(GEN x, GEN c, GEN T) {
  if (gtestexact0(c)) return zero_pol(varn(x));
  long l = lg(x);
  GEN z = alloc_typed((ulong)l, t_POL);
  z[1] = x[1];
  for (long i = 2; i < l; i++) {
    ulong av = avma;
    // Collecting here leaves just the reduced coefficient on the stack, not the product behind it.
    z[i] = (long)gc_result(av, poldivrem(gtimes(c, comp(x, i)), T, DIV_REM));
  }
  return normpol(z);
}

}  // namespace vesk
