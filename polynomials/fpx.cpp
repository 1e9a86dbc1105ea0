// Polynomials mod p for p of any size: scalars turned into residues,
// reductions and lifts, integer polynomial sums and products, and the FpX
// arithmetic with its Euclidean division, gcds and product trees.  Every
// routine with a word-size counterpart decides once at entry whether p is
// one word, and then converts, computes there and converts back.
#include <climits>
#include <cmath>
#include <utility>

#include "generic/generic.h"
#include "polynomials/polynomials_local.h"

namespace vesk {

// ---------------------------------------------------------------------------
// Scalars as residues.

ulong Rg_to_Fl(GEN x, ulong p) {
  switch (typ(x)) {
    case t_INT:
      return Z_mod_word(x, p);
    case t_FRAC: {
      ulong a = Z_mod_word(comp(x, 1), p);
      if (!a) return 0;
      ulong b = Z_mod_word(comp(x, 2), p);
      return W_mulmod(a, W_invmod(b, p), p);
    }
    case t_INTMOD: {
      GEN m = comp(x, 1), a = comp(x, 2);
      if (lgefint(m) == 3 && (ulong)m[2] == p) return int_to_uword(a);
      return Z_mod_word(a, p);
    }
    default:
      vesk_error(e_TYPE, "Rg_to_Fl");
  }
}

GEN Rg_to_Fp(GEN x, GEN p) {
  long t = typ(x);
  if (t != t_INT && t != t_FRAC && t != t_INTMOD) vesk_error(e_TYPE, "Rg_to_Fp");
  if (is_word_modulus(p)) return int_from_uword(Rg_to_Fl(x, (ulong)p[2]));
  const ulong av = avma;
  switch (t) {
    case t_INT:
      return Z_mod(x, p);
    case t_FRAC: {
      GEN a = Z_mod(comp(x, 1), p);
      if (!sgn(a)) return gen_0;
      GEN b = Z_mod(comp(x, 2), p);
      return gerepile_int(av, Fp_mul(a, Fp_invert(b, p), p));
    }
    default: {
      GEN m = comp(x, 1), a = comp(x, 2);
      if (Z_equal(m, p)) return Z_copy(a);
      return Z_mod(a, p);
    }
  }
}

// In place: drops zero leading coefficients (gen_0, zero integers, empty
// polynomials) and sets the nonzero flag.
GEN ZX_renorm(GEN x) {
  long l = lg(x), i = l - 1;
  for (; i > 1; i--) {
    GEN c = comp(x, i);
    if (typ(c) == t_INT ? sgn(c) != 0 : (typ(c) == t_POL ? lg(c) > 2 : true)) break;
  }
  if (i + 1 < l) {
    stack_filler(x + l, x + i + 1);
    set_lg(x, (ulong)(i + 1));
  }
  set_sgn(x, i > 1 ? 1 : 0);
  return x;
}

GEN RgX_modp(GEN x, GEN p) {
  long l = lg(x);
  GEN z = pol_alloc(l, varn(x));
  for (long i = 2; i < l; i++) z[i] = (long)Rg_to_Fp(comp(x, i), p);
  return ZX_renorm(z);
}

GEN RgV_modp(GEN x, GEN p) {
  long l = lg(x);
  GEN z = alloc_typed((ulong)l, typ(x));
  for (long i = 1; i < l; i++) z[i] = (long)Rg_to_Fp(comp(x, i), p);
  return z;
}

GEN FpX_modp(GEN x, GEN p) {
  long l = lg(x);
  GEN z = pol_alloc(l, varn(x));
  if (is_word_modulus(p)) {
    ulong pp = (ulong)p[2];
    for (long i = 2; i < l; i++) z[i] = (long)int_from_uword(Z_mod_word(comp(x, i), pp));
  } else {
    for (long i = 2; i < l; i++) z[i] = (long)Z_mod(comp(x, i), p);
  }
  return ZX_renorm(z);
}

GEN FpV_modp(GEN x, GEN p) {
  long l = lg(x);
  GEN z = alloc_typed((ulong)l, typ(x));
  for (long i = 1; i < l; i++) z[i] = (long)Z_mod(comp(x, i), p);
  return z;
}

GEN FpXV_modp(GEN x, GEN p) {
  long l = lg(x);
  GEN z = alloc_typed((ulong)l, typ(x));
  for (long i = 1; i < l; i++) z[i] = (long)FpX_modp(comp(x, i), p);
  return z;
}

GEN FpM_modp(GEN x, GEN p) {
  long l = lg(x);
  GEN z = alloc_typed((ulong)l, t_MAT);
  for (long j = 1; j < l; j++) z[j] = (long)FpV_modp(comp(x, j), p);
  return z;
}

GEN FpX_symlift(GEN x, GEN p) {
  const ulong av = avma;
  GEN h = Z_shift(p, -1);
  long l = lg(x);
  GEN z = pol_alloc(l, varn(x));
  z[1] = x[1];  // the nonzero flag of x too
  for (long i = 2; i < l; i++) {
    GEN c = comp(x, i);
    z[i] = (long)(Z_cmp(c, h) > 0 ? Z_sub(c, p) : Z_copy(c));
  }
  return gerepile_copy(av, z);
}

static GEN intmod_share(GEN c, GEN P) {
  GEN z = alloc_typed(3, t_INTMOD);
  z[1] = (long)P;
  z[2] = (long)Z_copy(c);
  return z;
}

GEN FpX_to_intmod(GEN x, GEN p) {
  long l = lg(x);
  GEN z = pol_alloc(l, varn(x));
  z[1] = x[1];  // the nonzero flag of x too
  GEN P = Z_copy(p);
  for (long i = 2; i < l; i++) z[i] = (long)intmod_share(comp(x, i), P);
  return z;
}

static GEN vec_to_intmod(GEN x, GEN P) {
  long l = lg(x);
  GEN z = alloc_typed((ulong)l, typ(x));
  for (long i = 1; i < l; i++) z[i] = (long)intmod_share(comp(x, i), P);
  return z;
}

GEN FpV_to_intmod(GEN x, GEN p) { return vec_to_intmod(x, Z_copy(p)); }
GEN FpC_to_intmod(GEN x, GEN p) { return vec_to_intmod(x, Z_copy(p)); }

GEN FpM_to_intmod(GEN x, GEN p) {
  long l = lg(x);
  GEN z = alloc_typed((ulong)l, t_MAT);
  GEN P = Z_copy(p);
  for (long j = 1; j < l; j++) z[j] = (long)vec_to_intmod(comp(x, j), P);
  return z;
}

GEN FqM_to_FlxM(GEN x, GEN T, GEN p) {
  ulong pp = (ulong)p[2], sv = pol_varword(T);
  long l = lg(x);
  GEN z = alloc_typed((ulong)l, t_MAT);
  for (long j = 1; j < l; j++) {
    GEN c = comp(x, j);
    long m = lg(c);
    GEN d = alloc_typed((ulong)m, t_COL);
    for (long i = 1; i < m; i++) {
      GEN e = comp(c, i);
      GEN f = typ(e) == t_INT ? Flx_const(Z_mod_word(e, pp), sv) : ZX_modp_Flx(e, pp);
      f[1] = (long)sv;
      d[i] = (long)f;
    }
    z[j] = (long)d;
  }
  return z;
}

long split_blocks(long n, long m) {
  if (m >= n) return n;
  if ((double)n * (double)m <= 1) return 1;
  long c = (long)std::sqrt((double)n / (double)m);
  return (n + c - 1) / c;
}

// ---------------------------------------------------------------------------
// Integer polynomials.

GEN ZX_sum(GEN x, GEN y) {
  long lx = lg(x), ly = lg(y);
  if (lx < ly) {
    std::swap(x, y);
    std::swap(lx, ly);
  }
  GEN z = pol_alloc(lx, varn(x));
  for (long i = 2; i < ly; i++) z[i] = (long)Z_add(comp(x, i), comp(y, i));
  for (long i = ly; i < lx; i++) z[i] = (long)Z_copy(comp(x, i));
  return ZX_renorm(z);
}

GEN ZX_diff(GEN x, GEN y) {
  long lx = lg(x), ly = lg(y), l = lx > ly ? lx : ly;
  GEN z = pol_alloc(l, varn(x));
  for (long i = 2; i < l; i++) {
    GEN a = i < lx ? comp(x, i) : gen_0, b = i < ly ? comp(y, i) : gen_0;
    z[i] = (long)Z_sub(a, b);
  }
  return ZX_renorm(z);
}

GEN ZX_scale(GEN x, GEN c) {
  long l = lg(x);
  if (!sgn(c)) return zero_pol(varn(x));
  GEN z = pol_alloc(l, varn(x));
  for (long i = 2; i < l; i++) z[i] = (long)Z_mul(comp(x, i), c);
  return ZX_renorm(z);
}

GEN ZX_add_const(GEN x, GEN c) {
  long l = lg(x);
  if (l == 2) {
    GEN z = pol_alloc(3, varn(x));
    z[2] = (long)Z_copy(c);
    return ZX_renorm(z);
  }
  GEN z = pol_alloc(l, varn(x));
  z[2] = (long)Z_add(comp(x, 2), c);
  for (long i = 3; i < l; i++) z[i] = (long)Z_copy(comp(x, i));
  return ZX_renorm(z);
}

// Products of integer polynomials.  With non-negative coefficients the two
// operands are packed into integers, one coefficient per slot of whole
// limbs wide enough that no slot of the product carries into the next, and
// multiplied by the integer kernel; otherwise Karatsuba on the coefficients.

// The largest bit length of the n coefficients at a; *neg set when one is
// negative.
static long max_bits(const long* a, long n, bool* neg) {
  long m = 0;
  for (long i = 0; i < n; i++) {
    GEN c = (GEN)a[i];
    if (sgn(c) < 0) *neg = true;
    long k = lgefint(c) - 2;
    if (k && 32 * k - W_clz((ulong)c[2]) > m) m = 32 * k - W_clz((ulong)c[2]);
  }
  return m;
}

// The n coefficients at a (t_INT) into slots of s limbs, coefficient 0 in
// the least significant slot; most significant limb first.
static GEN kron_pack(const long* a, long n, long s) {
  GEN z = alloc_words((ulong)(n * s));
  for (long i = 0; i < n * s; i++) z[i] = 0;
  for (long k = 0; k < n; k++) {
    GEN c = (GEN)a[k];
    long lc = lgefint(c) - 2;
    long* slot = z + (n - 1 - k) * s;
    for (long j = 0; j < lc; j++) slot[s - lc + j] = c[2 + j];
  }
  return z;
}

static GEN kron_unpack_int(GEN z, long n, long s, long v) {
  GEN r = pol_alloc(n + 2, v);
  long L = z == gen_0 ? 0 : lgefint(z) - 2;
  const long* limbs = z + 2;
  for (long k = 0; k < n; k++) {
    long end = L - k * s, start = end - s;
    if (start < 0) start = 0;
    while (start < end && limbs[start] == 0) start++;
    long m = end - start;
    if (m <= 0) {
      r[k + 2] = (long)gen_0;
      continue;
    }
    GEN c = alloc_int((ulong)m + 2);
    c[1] = (long)(sign_field(1) | (ulong)(m + 2));
    for (long j = 0; j < m; j++) c[2 + j] = limbs[start + j];
    r[k + 2] = (long)c;
  }
  return r;
}

static GEN zx_mul_school(const long* a, const long* b, long na, long nb) {
  long n = na + nb - 1;
  GEN z = pol_alloc(n + 2, 0);
  for (long k = 0; k < n; k++) {
    const ulong av = avma;
    long jlo = k - na + 1 > 0 ? k - na + 1 : 0, jhi = k < nb - 1 ? k : nb - 1;
    GEN s = gen_0;
    for (long j = jlo; j <= jhi; j++) {
      GEN bj = (GEN)b[j];
      if (sgn(bj)) s = Z_add(s, Z_mul(bj, (GEN)a[k - j]));
    }
    z[k + 2] = (long)gerepile_int(av, s);
  }
  return z;
}

static GEN zx_addspec(const long* a, const long* b, long na, long nb) {
  if (na < nb) {
    std::swap(a, b);
    std::swap(na, nb);
  }
  GEN z = pol_alloc(na + 2, 0);
  for (long i = 0; i < nb; i++) z[i + 2] = (long)Z_add((GEN)a[i], (GEN)b[i]);
  for (long i = nb; i < na; i++) z[i + 2] = a[i];
  return z;
}

static GEN zx_mul_kara(const long* a, const long* b, long na, long nb);

static GEN zx_mul_signed(const long* a, const long* b, long na, long nb) {
  if (na < nb) {
    std::swap(a, b);
    std::swap(na, nb);
  }
  if (nb < RgX_kara_mul_limit) return zx_mul_school(a, b, na, nb);
  return zx_mul_kara(a, b, na, nb);
}

// na >= nb.
static GEN zx_mul_kara(const long* a, const long* b, long na, long nb) {
  const ulong av = avma;
  long m = na - na / 2, n = na + nb - 1;
  GEN z = pol_alloc(n + 2, 0);
  for (long i = 0; i < n; i++) z[i + 2] = (long)gen_0;
  GEN c0, c1, c2 = nullptr;
  if (nb > m) {
    c0 = zx_mul_signed(a, b, m, m);
    c2 = zx_mul_signed(a + m, b + m, na - m, nb - m);
    GEN sa = zx_addspec(a, a + m, m, na - m), sb = zx_addspec(b, b + m, m, nb - m);
    c1 = zx_mul_signed(sa + 2, sb + 2, lg(sa) - 2, lg(sb) - 2);
  } else {
    c0 = zx_mul_signed(a, b, m, nb);
    c1 = zx_mul_signed(a + m, b, na - m, nb);
  }
  for (long i = 2; i < lg(c0); i++) z[i] = (long)Z_add(comp(z, i), comp(c0, i));
  for (long i = 2; i < lg(c1); i++) z[i + m] = (long)Z_add(comp(z, i + m), comp(c1, i));
  if (c2) {
    for (long i = 2; i < lg(c0); i++) z[i + m] = (long)Z_sub(comp(z, i + m), comp(c0, i));
    for (long i = 2; i < lg(c2); i++) {
      z[i + m] = (long)Z_sub(comp(z, i + m), comp(c2, i));
      z[i + 2 * m] = (long)Z_add(comp(z, i + 2 * m), comp(c2, i));
    }
  }
  return gerepile_copy(av, z);
}

static GEN zx_mul_raw(const long* a, const long* b, long na, long nb, long v) {
  const ulong av = avma;
  if (!na || !nb) return zero_pol(v);
  bool neg = false;
  long ba = max_bits(a, na, &neg), bb = max_bits(b, nb, &neg);
  GEN z;
  if (!neg && ba && bb) {
    // Each product coefficient is below min(na, nb) 2^(ba + bb).
    long m = na < nb ? na : nb, bits = 0;
    while ((1L << bits) < m) bits++;
    long s = (ba + bb + bits + 31) / 32;
    GEN A = kron_pack(a, na, s), B = kron_pack(b, nb, s);
    GEN P = Z_mul_limbs(A, B, na * s, nb * s);
    z = kron_unpack_int(P, na + nb - 1, s, v);
  } else {
    z = zx_mul_signed(a, b, na, nb);
    set_varn(z, v);
  }
  return gerepile_copy(av, ZX_renorm(z));
}

GEN ZX_prod(GEN x, GEN y) {
  return zx_mul_raw(x + 2, y + 2, lg(x) - 2, lg(y) - 2, varn(x));
}

GEN ZX_square(GEN x) { return ZX_prod(x, x); }

// ---------------------------------------------------------------------------
// FpX arithmetic.

GEN FpX_sum(GEN x, GEN y, GEN p) {
  const ulong av = avma;
  return gerepile_copy(av, FpX_modp(ZX_sum(x, y), p));
}

GEN FpX_diff(GEN x, GEN y, GEN p) {
  const ulong av = avma;
  return gerepile_copy(av, FpX_modp(ZX_diff(x, y), p));
}

GEN FpX_prod(GEN x, GEN y, GEN p) {
  const ulong av = avma;
  return gerepile_copy(av, FpX_modp(ZX_prod(x, y), p));
}

GEN FpX_square(GEN x, GEN p) {
  const ulong av = avma;
  return gerepile_copy(av, FpX_modp(ZX_square(x), p));
}

GEN FpX_scale(GEN x, GEN c, GEN p) {
  const ulong av = avma;
  return gerepile_copy(av, FpX_modp(ZX_scale(x, c), p));
}

GEN FpX_neg(GEN x, GEN p) {
  long l = lg(x);
  GEN z = pol_alloc(l, varn(x));
  z[1] = x[1];  // the nonzero flag of x too
  for (long i = 2; i < l; i++) {
    GEN c = comp(x, i);
    z[i] = (long)(sgn(c) == 0 || Z_equal(c, p) ? gen_0 : Z_sub(p, c));
  }
  return z;
}

GEN FpX_add_const(GEN x, GEN c, GEN p) {
  if (!sgn(c)) return x;
  if (lg(x) == 2) {
    GEN z = pol_alloc(3, varn(x));
    z[2] = (long)(p ? Z_mod(c, p) : Z_copy(c));
    return ZX_renorm(z);
  }
  GEN s = Z_add(comp(x, 2), c);
  if (p) s = Z_mod(s, p);
  x[2] = (long)s;
  if (lg(x) == 3) ZX_renorm(x);
  return x;
}

GEN FpX_xscale(GEN x, GEN a, GEN p) {
  const ulong av = avma;
  long l = lg(x);
  GEN z = pol_alloc(l, varn(x));
  GEN h = gen_1;
  for (long i = 2; i < l; i++) {
    z[i] = (long)Fp_mul(comp(x, i), h, p);
    if (i + 1 < l) h = Fp_mul(h, a, p);
  }
  return gerepile_copy(av, ZX_renorm(z));
}

GEN FpX_make_monic(GEN x, GEN p) {
  if (lg(x) == 2) return x;
  GEN lc = pol_lead(x);
  if (Z_equal_sword(1, lc)) return x;
  const ulong av = avma;
  return gerepile_copy(av, FpX_scale(x, Fp_invert(lc, p), p));
}

GEN FpX_horner(GEN x, GEN a, GEN p) {
  const ulong av = avma;
  long l = lg(x);
  if (l < 4) return l == 3 ? Z_mod(comp(x, 2), p) : gen_0;
  GEN r = comp(x, l - 1);
  long i = l - 2;
  while (i >= 2) {
    long j = i;
    while (j >= 2 && !sgn(comp(x, j))) j--;
    if (j < 2) {
      r = Fp_mul(r, Fp_power_ulong(a, (ulong)(i - 1), p), p);
      break;
    }
    long m = i - j;
    r = Fp_mul(r, m ? Fp_power_ulong(a, (ulong)(m + 1), p) : a, p);
    r = Z_mod(Z_add(r, comp(x, j)), p);
    i = j - 1;
  }
  return gerepile_int(av, Z_mod(r, p));
}

// ---------------------------------------------------------------------------
// Euclidean division, gcds.

// The Flx results of a word-size division back as integer polynomials.
static GEN flx_back(GEN z) { return Flx_to_intpol(z); }

// Z/pZ on integers: the products of a coefficient summed unreduced and
// reduced once.
struct fp_div_ring {
  GEN p;
  long v;
  GEN start(GEN c) const { return c; }
  GEN sub_mul(GEN s, GEN a, GEN b) const { return Z_sub(s, Z_mul(a, b)); }
  GEN finish(GEN s) const { return Z_mod(s, p); }
  GEN times(GEN s, GEN inv) const { return Fp_mul(s, inv, p); }
  bool is_zero(GEN s) const { return !sgn(s); }
  GEN keep(ulong av, GEN s) const { return gerepile_int(av, s); }
  GEN pol(long l) const { return pol_alloc(l, v); }
  GEN zero() const { return zero_pol(v); }
  void seal(GEN) const {}
};

// The division by the inverse series of the reversed divisor: two products
// for the quotient and one for the remainder instead of a product per pair
// of coefficients.  It pays once both the divisor's degree and the
// quotient's reach this limit.
static constexpr long FPX_NEWTON_DIV_LIMIT = 40;

// The n first coefficients (reduced mod p) of the product of the
// coefficient arrays a and b, as a t_VEC of n t_INT.
static GEN fp_mullow(const long* a, long na, const long* b, long nb, long n, GEN p) {
  const ulong av = avma;
  if (na > n) na = n;
  if (nb > n) nb = n;
  GEN P = zx_mul_raw(a, b, na, nb, 0);
  long lP = lg(P);
  GEN z = alloc_typed((ulong)n + 1, t_VEC);
  for (long i = 0; i < n; i++) z[i + 1] = (long)(i + 2 < lP ? Z_mod(comp(P, i + 2), p) : gen_0);
  return gerepile_copy(av, z);
}

// 1 / f modulo X^n, f given by nf coefficients with f[0] invertible mod p,
// by Newton's iteration g <- g - g (f g - 1), which doubles the precision.
static GEN fp_inv_series(const long* f, long nf, long n, GEN p) {
  const ulong av = avma;
  GEN g = alloc_typed(2, t_VEC);
  g[1] = (long)Fp_invert((GEN)f[0], p);
  for (long k = 1; k < n;) {
    long k2 = 2 * k < n ? 2 * k : n;
    GEN e = fp_mullow(f, nf, g + 1, k, k2, p);  // 1 + O(X^k)
    GEN t = fp_mullow(e + 1 + k, k2 - k, g + 1, k, k2 - k, p);
    GEN h = alloc_typed((ulong)k2 + 1, t_VEC);
    for (long i = 0; i < k; i++) h[i + 1] = g[i + 1];
    for (long i = k; i < k2; i++) {
      GEN c = comp(t, i - k + 1);
      h[i + 1] = (long)(sgn(c) ? Z_sub(p, c) : gen_0);
    }
    g = gerepile_copy(av, h);
    k = k2;
  }
  return g;
}

// Euclidean division of x by y (deg x >= deg y, both normalised) through
// the inverse series; the results are those of the schoolbook method.
static GEN fpx_divrem_newton(GEN x, GEN y, GEN p, GEN* mode, ulong av, long vx) {
  long dx = lg(x) - 3, dy = lg(y) - 3, n = dx - dy + 1;
  long ny = n < dy + 1 ? n : dy + 1;
  GEN yr = alloc_typed((ulong)ny + 1, t_VEC), xr = alloc_typed((ulong)n + 1, t_VEC);
  for (long i = 0; i < ny; i++) yr[i + 1] = y[dy - i + 2];
  for (long i = 0; i < n; i++) xr[i + 1] = x[dx - i + 2];
  GEN g = fp_inv_series(yr + 1, ny, n, p);
  GEN qr = fp_mullow(xr + 1, n, g + 1, n, n, p);
  GEN z = pol_alloc(n + 2, vx);
  for (long k = 0; k < n; k++) z[k + 2] = qr[n - k];
  if (mode == DIV_QUOT) return gerepile_copy(av, z);
  // The remainder: the dy low coefficients of x - q y.
  GEN t = fp_mullow(z + 2, n, y + 2, dy + 1, dy, p);
  long top = dy - 1;
  GEN c = nullptr;
  for (; top >= 0; top--) {
    c = Z_mod(Z_sub(comp(x, top + 2), comp(t, top + 1)), p);
    if (sgn(c)) break;
  }
  if (mode == DIV_EXACT) {
    if (top >= 0) {
      avma = av;
      return nullptr;
    }
    return gerepile_copy(av, z);
  }
  GEN r;
  if (top < 0) {
    r = zero_pol(vx);
  } else {
    r = pol_alloc(top + 3, vx);
    r[top + 2] = (long)c;
    for (long i = top - 1; i >= 0; i--) r[i + 2] = (long)Z_mod(Z_sub(comp(x, i + 2), comp(t, i + 1)), p);
  }
  if (mode == DIV_REM) return gerepile_copy(av, r);
  gerepile_all(av, 2, &z, &r);
  *mode = r;
  return z;
}

GEN FpX_euclid(GEN x, GEN y, GEN p, GEN* mode) {
  const ulong av = avma;
  long dy = degpol(y), dx = degpol(x), vx = varn(x);
  ulong sv = pol_varword(x);
  if (dy < 0) vesk_error(e_DIVZERO);
  if (dx < dy) return division_by_larger(FpX_modp(x, p), mode, av, [vx] { return zero_pol(vx); });
  if (dy == 0) {
    if (mode == DIV_REM) return zero_pol(vx);
    GEN c = comp(y, 2);
    GEN q = Z_equal_sword(1, c) ? FpX_modp(x, p) : FpX_scale(x, Fp_invert(c, p), p);
    q = gerepile_copy(av, q);
    if (mode != DIV_QUOT && mode != DIV_EXACT) *mode = zero_pol(vx);
    return q;
  }
  if (is_word_modulus(p)) {
    // The word path: one-word primes above MAX_SMALL_PRIME take it too, for speed.
    ulong pp = (ulong)p[2];
    GEN X = ZX_modp_Flx(x, pp), Y = ZX_modp_Flx(y, pp);
    X[1] = (long)sv;
    return division_on_words(mode, av, [&](GEN* m) { return Flx_quotrem(X, Y, pp, m); }, flx_back);
  }
  if (dy >= FPX_NEWTON_DIV_LIMIT && dx - dy >= FPX_NEWTON_DIV_LIMIT)
    return fpx_divrem_newton(x, y, p, mode, av, vx);
  // Schoolbook from the top over integers.
  GEN lc = pol_lead(y);
  GEN inv = Z_equal_sword(1, lc) ? nullptr : Fp_invert(lc, p);
  return pol_divrem_schoolbook(x, y, inv, mode, av, fp_div_ring{p, vx});
}

// Products of the 2 x 2 matrix M by the 2 x k matrix B (k = 1 or 2, row
// by row) of polynomials over Z/pZ: every entry packed once into an
// integer, one coefficient per slot of s limbs, the sums of two products
// formed by transforms that are shared between the products, then cut into
// coefficients reduced mod p.  Below FpX_mat2_limit limbs per operand the
// plain products are faster: false, C untouched.
long FpX_mat2_limit = 2000;

static bool fpx_mat2_mul(const pol_mat2& M, const GEN* B, long k, GEN* C, GEN p, long v) {
  GEN A[4] = {M.m00, M.m01, M.m10, M.m11};
  long ca[4], cb[4], cmax = 0, cmin = LONG_MAX;
  for (long i = 0; i < 4; i++) {
    ca[i] = lg(A[i]) - 2;
    if (ca[i] > cmax) cmax = ca[i];
    if (ca[i] && ca[i] < cmin) cmin = ca[i];
  }
  for (long i = 0; i < 2 * k; i++) {
    cb[i] = lg(B[i]) - 2;
    if (cb[i] > cmax) cmax = cb[i];
    if (cb[i] && cb[i] < cmin) cmin = cb[i];
  }
  // a coefficient of a sum of two products is below 2 cmax (p - 1)^2
  long pbits = 32 * (lgefint(p) - 2) - W_clz((ulong)p[2]), lbits = 1;
  while ((1L << lbits) < 2 * cmax) lbits++;
  long s = (2 * pbits + lbits + 31) / 32;
  if (cmin == LONG_MAX || cmin * s < FpX_mat2_limit || !L_mul_ntt_fits(2 * cmax * s, 1)) return false;
  const ulong av = avma;
  const ulong *pa[4], *pb[4];
  long na[4], nb[4];
  auto pack = [&](GEN x, long c, const ulong** pw, long* nw) {
    if (!c) {
      *pw = nullptr;
      *nw = 0;
      return;
    }
    const ulong* w = (const ulong*)kron_pack(x + 2, c, s);
    long n = c * s;
    while (n && !*w) w++, n--;  // the leading zero limbs
    *pw = w;
    *nw = n;
  };
  for (long i = 0; i < 4; i++) pack(A[i], ca[i], pa + i, na + i);
  for (long i = 0; i < 2 * k; i++) pack(B[i], cb[i], pb + i, nb + i);
  long ncoef[4], nc = 0;
  for (long i = 0; i < 2; i++)
    for (long j = 0; j < k; j++) {
      long c = 0;
      for (long t = 0; t < 2; t++)
        if (ca[2 * i + t] && cb[t * k + j] && ca[2 * i + t] + cb[t * k + j] - 1 > c) c = ca[2 * i + t] + cb[t * k + j] - 1;
      ncoef[i * k + j] = c;
      if (c * s > nc) nc = c * s;
    }
  GEN Z[4];
  ulong* out[4];
  for (long o = 0; o < 2 * k; o++) {
    Z[o] = alloc_int((ulong)nc + 2);
    Z[o][1] = (long)(sign_field(1) | (ulong)(nc + 2));
    out[o] = (ulong*)Z[o] + 2;
  }
  L_mat2_mul_ntt(out, nc, pa, na, pb, nb, k);
  for (long o = 0; o < 2 * k; o++) {
    GEN z = Z_normalize(Z[o], 0);
    C[o] = ncoef[o] ? FpX_modp(kron_unpack_int(z, ncoef[o], s, v), p) : zero_pol(v);
  }
  GEN* keep[4] = {C, C + 1, C + 2, C + 3};
  gerepile_many(av, keep, 2 * k);
  return true;
}

namespace {
// Polynomials over Z/pZ, p of several words, for the half-gcd.
struct fpx_hgcd_ring {
  GEN p;
  long v;
  long hgcd_base = 60;
  long deg(GEN a) const { return degpol(a); }
  bool is_zero(GEN a) const { return lg(a) == 2; }
  GEN zero() const { return zero_pol(v); }
  GEN one() const { return pol_1(v); }
  GEN shift_down(GEN a, long k) const {
    long l = lg(a) - k;
    if (l <= 2) return zero_pol(v);
    GEN z = pol_alloc(l, v);
    for (long i = 2; i < l; i++) z[i] = a[i + k];
    return z;
  }
  GEN shift_up(GEN a, long k) const {
    long l = lg(a);
    if (l == 2) return zero_pol(v);
    GEN z = pol_alloc(l + k, v);
    for (long i = 0; i < k; i++) z[i + 2] = (long)gen_0;
    for (long i = 2; i < l; i++) z[i + k] = a[i];
    return z;
  }
  GEN low(GEN a, long k) const {
    long l = lg(a) < k + 2 ? lg(a) : k + 2;
    GEN z = pol_alloc(l, v);
    for (long i = 2; i < l; i++) z[i] = a[i];
    return ZX_renorm(z);
  }
  GEN divrem(GEN a, GEN b, GEN* r) const { return FpX_euclid(a, b, p, r); }
  GEN rem(GEN a, GEN b) const { return FpX_euclid(a, b, p, DIV_REM); }
  GEN mul(GEN a, GEN b) const { return FpX_prod(a, b, p); }
  GEN add(GEN a, GEN b) const { return FpX_sum(a, b, p); }
  GEN sub(GEN a, GEN b) const { return FpX_diff(a, b, p); }
  bool mat2_mul(const pol_mat2& M, const GEN* B, long k, GEN* C) const { return fpx_mat2_mul(M, B, k, C, p, v); }
};
}  // namespace

// From this degree of the smaller operand on, gcds modulo a prime of
// several words go by the half-gcd.
long FpX_hgcd_limit = 200;  // measured: Euclid wins below about 150 to 300 (89 to 200 bits)

GEN FpX_pgcd(GEN x, GEN y, GEN p) {
  const ulong av = avma, lim = gc_limit(av);
  if (is_word_modulus(p)) {
    ulong pp = (ulong)p[2];
    GEN d = Flx_gcd_euclid(ZX_modp_Flx(x, pp), ZX_modp_Flx(y, pp), pp);
    d[1] = (long)pol_varword(x);
    return gerepile_copy(av, flx_back(d));
  }
  GEN a = FpX_modp(x, p), b = FpX_modp(y, p);
  set_varn(b, varn(a));
  if (lg(a) < lg(b)) std::swap(a, b);
  if (lg(b) > 2 && degpol(b) >= FpX_hgcd_limit) {
    if (lg(a) == lg(b)) {  // the half-gcd wants deg a > deg b
      GEN r = FpX_euclid(a, b, p, DIV_REM);
      if (lg(r) == 2) return gerepile_copy(av, b);
      a = b;
      b = r;
    }
    fpx_hgcd_ring ring{p, varn(a)};
    return gerepile_copy(av, pol_gcd_hgcd(ring, a, b, FpX_hgcd_limit));
  }
  while (lg(b) > 2) {
    GEN r = FpX_euclid(a, b, p, DIV_REM);
    a = b;
    b = r;
    if (avma < lim) {
      if (debugmem_level > 1) vesk_warn(e_WARNMEM, "FpX_pgcd");
      gerepile_all(av, 2, &a, &b);
    }
  }
  return gerepile_copy(av, a);
}

namespace {
// Residues modulo a prime of several words, for the subresultant scalars.
struct fp_scalars {
  using T = GEN;
  GEN p;
  GEN one() const { return gen_1; }
  GEN mul(GEN x, GEN y) const { return Fp_mul(x, y, p); }
  GEN pow(GEN x, long n) const { return Fp_power_ulong(x, (ulong)n, p); }
  GEN inv(GEN x) const { return Fp_invert(x, p); }
  GEN lead(GEN q) const { return pol_lead(q); }
  long deg(GEN q) const { return degpol(q); }
};

struct fpx_subres_ring : fpx_hgcd_ring {
  subres_scalars<fp_scalars>* t;
  void on_quotient(GEN q) const { t->quotient(q); }
  GEN scale(GEN x, GEN c) const { return FpX_scale(x, c, p); }
};
}  // namespace

GEN FpX_subres_ext_hgcd(GEN a, GEN b, GEN p, GEN* pu) {
  const ulong av = avma;
  a = FpX_modp(a, p);
  b = FpX_modp(b, p);
  set_varn(b, varn(a));
  subres_scalars<fp_scalars> t(fp_scalars{p}, a);
  fpx_subres_ring ring{{p, varn(a)}, &t};
  GEN u, d = pol_subres_ext_hgcd(ring, t, a, b, FpX_hgcd_limit, &u);
  if (!u) {
    *pu = gen_0;
    return gerepile_copy(av, d);
  }
  gerepile_all(av, 2, &d, &u);
  *pu = u;
  return d;
}

namespace {
// The ring of polynomials over Z/pZ (p any size) for the shared algorithms.
struct fpx_ring {
  GEN p;
  long v;
  const char* name = "FpX_pextgcd";
  bool is_zero(GEN a) const { return lg(a) == 2; }
  GEN zero() const { return zero_pol(v); }
  GEN one() const { return pol_1(v); }
  GEN divrem(GEN a, GEN b, GEN* r) const { return FpX_euclid(a, b, p, r); }
  GEN quot(GEN a, GEN b) const { return FpX_euclid(a, b, p, DIV_QUOT); }
  GEN mul(GEN a, GEN b) const { return FpX_prod(a, b, p); }
  GEN sub(GEN a, GEN b) const { return FpX_diff(a, b, p); }
  GEN copy(GEN a) const { return gdup(a); }
};
}  // namespace

GEN FpX_pextgcd(GEN x, GEN y, GEN p, GEN* ptu, GEN* ptv) {
  const ulong av = avma;
  ulong sv = pol_varword(x);
  long vx = varn(x);
  if (is_word_modulus(p)) {
    ulong pp = (ulong)p[2];
    GEN X = ZX_modp_Flx(x, pp), Y = ZX_modp_Flx(y, pp);
    X[1] = Y[1] = (long)sv;
    GEN u, v, d = Flx_bezout(X, Y, pp, &u, &v);
    d = flx_back(d);
    u = flx_back(u);
    v = flx_back(v);
    gerepile_all(av, 3, &d, &u, &v);
    *ptu = u;
    *ptv = v;
    return d;
  }
  GEN a = FpX_modp(x, p), b = FpX_modp(y, p);
  set_varn(b, vx);
  fpx_ring ring{p, vx};
  return pol_extgcd_euclid(a, b, av, ring, ptu, ptv);
}

// ---------------------------------------------------------------------------
// Product trees.

static GEN fpx_tree_mul(void* data, GEN x, GEN y) { return FpX_prod(x, y, (GEN)data); }

GEN FpXV_prodtree(GEN v, GEN p) {
  const ulong av = avma;
  if (lg(v) == 1) return pol_1(0);
  return gerepile_copy(av, vec_prod_tree_fn(v, fpx_tree_mul, p));
}

GEN FpX_from_roots(GEN a, GEN p, long v) {
  const ulong av = avma;
  long n = lg(a) - 1;
  if (!n) return pol_1(v);
  GEN w = alloc_typed((ulong)n + 1, t_VEC);
  for (long i = 1; i <= n; i++) {
    GEN f = pol_alloc(4, v);
    GEN c = Z_mod(comp(a, i), p);
    f[2] = (long)(sgn(c) ? Z_sub(p, c) : gen_0);
    f[3] = (long)gen_1;
    w[i] = (long)f;
  }
  return gerepile_copy(av, vec_prod_tree_fn(w, fpx_tree_mul, p));
}

}  // namespace vesk
