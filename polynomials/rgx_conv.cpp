// Scalings, shifts by powers of the variable, monomials, and the
// conversions between polynomials, vectors and matrices.
#include "polynomials/polynomials_local.h"

namespace vesk {

using namespace polyi;

// An inexact zero c passes the test and still multiplies. The products may vanish at the top when
// the ring has zero divisors, hence normpol.
GEN pol_mulscalar(GEN x, GEN c) {
  if (gtestexact0(c)) return zero_pol(varn(x));
  long l = lg(x);
  GEN z = alloc_typed((ulong)l, t_POL);
  z[1] = x[1];
  for (long i = 2; i < l; i++) z[i] = (long)gtimes(c, comp(x, i));
  return normpol(z);
}

// Computes P(hX): hp is h^(i-2) when the coefficient of X^(i-2) is multiplied. P = 3 + 2X + X^2
// with h = 5 gives 3 + 10X + 25X^2.
GEN RgX_xscale(GEN P, GEN h) {
  long l = lg(P);
  GEN z = alloc_typed((ulong)l, t_POL);
  z[1] = P[1];
  if (l == 2) return z;
  z[2] = (long)gdup(comp(P, 2));
  GEN hp = h;
  for (long i = 3; i < l; i++) {
    z[i] = (long)gtimes(comp(P, i), hp);
    if (i + 1 < l) hp = gtimes(hp, h);
  }
  return normpol(z);
}

GEN polvec_scale(GEN V, GEN h) {
  // A null h means no scaling, and V itself comes back, not a copy.
  if (!h) return V;
  return map_components(V, [&](GEN c) { return RgX_xscale(c, h); });
}

// Computes h^d P(X/h), d the degree, from the top down, so a monic P stays monic. P = 3 + 2X + X^2
// with h = 5 gives 75 + 10X + X^2.
GEN RgX_homog_scale(GEN P, GEN h) {
  long l = lg(P);
  GEN z = alloc_typed((ulong)l, t_POL);
  z[1] = P[1];
  if (l == 2) return z;
  z[l - 1] = (long)gdup(comp(P, l - 1));
  GEN hp = h;
  for (long i = l - 2; i >= 2; i--) {
    z[i] = (long)gtimes(comp(P, i), hp);
    if (i > 2) hp = gtimes(hp, h);
  }
  return normpol(z);
}

// Callers must deal with a zero x first: for n > 0 the result is not normalised and would be
// nothing but padding.
static GEN xshift_i(GEN x, long n, bool copy) {
  long l = lg(x);
  if (n >= 0) {
    GEN z = alloc_typed((ulong)(l + n), t_POL);
    z[1] = x[1];
    for (long i = 0; i < n; i++) z[i + 2] = (long)gen_0;
    for (long i = 2; i < l; i++) z[i + n] = (long)(copy ? gdup(comp(x, i)) : comp(x, i));
    return z;
  }
  long m = l + n;  // n < 0: the -n lowest coefficients dropped
  if (m <= 2) return zero_pol(varn(x));
  GEN z = alloc_typed((ulong)m, t_POL);
  z[1] = x[1];
  for (long i = 2; i < m; i++) z[i] = (long)(copy ? gdup(comp(x, i - n)) : comp(x, i - n));
  return normpol(z);
}

// Shares its coefficients with x, and returns x itself when there is nothing to shift.
GEN RgX_xshift(GEN x, long n) {
  if (!n || !pol_flag(x)) return x;
  return xshift_i(x, n, false);
}

GEN RgX_xshift_copy(GEN x, long n) {
  if (!n || !pol_flag(x)) return gdup(x);
  return xshift_i(x, n, true);
}

// Loses no term: a negative shift past the v low exact zeros gives a fraction. For x = X^2 + X^3
// and n = -3, v is 2, the numerator 1 + X and the denominator X.
GEN RgX_xshift_any(GEN x, long n) {
  if (n >= 0) return RgX_xshift(x, n);
  long l = lg(x), v = 0;
  while (v + 2 < l && gtestexact0(comp(x, v + 2))) v++;
  if (v + 2 == l || v >= -n) return RgX_xshift(x, n);
  ulong av = avma;
  // With X^v taken out, the constant term is not an exact zero, so no power of X is left to
  // cancel.
  GEN num = RgX_xshift(x, -v);
  GEN den = pol_mono(gen_1, -n - v, varn(x));
  return gc_result(av, rfrac_make_reduced(num, den));
}

static GEN mono_i(GEN c, long d, long v, bool copy) {
  if (d < 0) {
    GEN den = mono_i(gen_1, -d, v, false);
    return make_rfrac(copy ? gdup(c) : c, den);
  }
  GEN z = alloc_typed((ulong)d + 3, t_POL);
  // The sign follows c but the length does not: a zero c still yields d + 3 words with c on top.
  z[1] = (long)(sign_field(gtestzero(c) ? 0 : 1) | varn_field(v));
  for (long i = 2; i < d + 2; i++) z[i] = (long)gen_0;
  z[d + 2] = (long)(copy ? gdup(c) : c);
  return z;
}

GEN pol_mono(GEN c, long d, long v) { return mono_i(c, d, v, false); }
GEN pol_mono_copy(GEN c, long d, long v) { return mono_i(c, d, v, true); }

GEN RgX_renorm(GEN P) { return normpol_inexact(P); }

GEN vec_to_pol(GEN x, long v) {
  long l = lg(x);
  GEN z = alloc_typed((ulong)l + 1, t_POL);
  z[1] = (long)varn_field(v);
  for (long i = 1; i < l; i++) z[i + 1] = x[i];
  return normpol_inexact(z);
}

// Gives exactly n entries, cutting higher coefficients and padding with 0; a non-polynomial x
// counts as a constant.
GEN RgX_coeffcol(GEN x, long n) {
  GEN z = alloc_typed((ulong)n + 1, t_COL);
  long k = 0;
  if (typ(x) != t_POL) {
    if (n > 0) z[1] = (long)x, k = 1;
  } else {
    long l = lg(x);
    for (long i = 2; i < l && k < n; i++) z[++k] = x[i];
  }
  while (k < n) z[++k] = (long)gen_0;
  return z;
}

GEN cols_to_polvec(GEN M, long v) {
  long l = lg(M);
  GEN z = alloc_typed((ulong)l, t_VEC);
  for (long j = 1; j < l; j++) z[j] = (long)vec_to_pol(comp(M, j), v);
  return z;
}

GEN polvec_to_coeffmat(GEN V, long n) {
  long l = lg(V);
  GEN z = alloc_typed((ulong)l, t_MAT);
  for (long j = 1; j < l; j++) z[j] = (long)RgX_coeffcol(comp(V, j), n);
  return z;
}

GEN cols_to_polpol(GEN M, long v, long w) {
  long l = lg(M);
  GEN z = alloc_typed((ulong)l + 1, t_POL);
  z[1] = (long)varn_field(v);
  for (long j = 1; j < l; j++) z[j + 1] = (long)vec_to_pol(comp(M, j), w);
  return normpol(z);
}

// Undoes cols_to_polpol when n exceeds the inner degrees; higher inner terms are cut.
GEN polpol_to_mat(GEN x, long n) {
  long l = lg(x);
  GEN z = alloc_typed((ulong)l - 1, t_MAT);
  for (long j = 2; j < l; j++) {
    GEN c = comp(x, j);
    if (typ(c) == t_POL)
      z[j - 1] = (long)RgX_coeffcol(c, n);
    else {
      GEN col = zero_col(n);
      if (n > 0) col[1] = (long)c;
      z[j - 1] = (long)col;
    }
  }
  return z;
}

// Swaps the roles of the two variables; inner terms above degree n are dropped. For x = (1 + 2w) +
// 3v and n = 1, row i = 0 collects 1 and 3, row i = 1 collects 2 and 0, giving (1 + 3w) + 2v.
GEN polpol_transpose(GEN x, long n, long w) {
  long l = lg(x), m = l - 2;  // coefficients of x
  GEN z = alloc_typed((ulong)n + 3, t_POL);
  z[1] = (long)varn_field(varn(x));
  for (long i = 0; i <= n; i++) {
    GEN c = alloc_typed((ulong)m + 2, t_POL);
    c[1] = (long)varn_field(w);
    for (long j = 0; j < m; j++) {
      GEN a = pol_coef(x, j);
      GEN e;
      if (typ(a) == t_POL)
        e = i < lg(a) - 2 ? pol_coef(a, i) : gen_0;
      else
        e = i == 0 ? a : gen_0;
      c[j + 2] = (long)e;
    }
    z[i + 2] = (long)normpol(c);
  }
  return normpol(z);
}

GEN words_to_ZX(const long* w, long n) {
  GEN z = alloc_typed((ulong)n + 2, t_POL);
  z[1] = 0;
  for (long i = 0; i < n; i++) z[i + 2] = (long)int_from_word(w[i]);
  return normpol(z);
}

// Nothing is normalised and the sign depends on n alone, so c[n-1] must be nonzero.
GEN coeffs_to_pol(const GEN* c, long n) {
  GEN z = alloc_typed((ulong)n + 2, t_POL);
  z[1] = (long)sign_field(n > 0 ? 1 : 0);
  for (long i = 0; i < n; i++) z[i + 2] = (long)c[i];
  return z;
}

long is_rational_scalar(GEN x) {
  long t = typ(x);
  return t == t_INT || t == t_FRAC;
}

long RgX_all_rational(GEN x) {
  long l = lg(x);
  for (long i = 2; i < l; i++)
    if (!is_rational_scalar(comp(x, i))) return 0;
  return 1;
}

}  // namespace vesk
