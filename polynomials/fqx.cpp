// Elements of F_q = F_p[t]/(T) (integers or residues modulo T) and
// polynomials over F_q: sums, products through the Kronecker form,
// inverses, quotients, powers, reductions, Euclidean division, gcds,
// powering modulo a polynomial and product trees.  With T absent the same
// routines work over F_p.
#include <utility>

#include "generic/generic.h"
#include "polynomials/polynomials_local.h"

namespace vesk {

// Arithmetic in F_q and F_q[X] where an element may be a plain integer or a polynomial in T's
// variable, so helpers such as this one test the type before reading a coefficient. The heavier
// operations choose a route: if p fits one word and the coefficients pass fqx_word_ready, operands
// are converted to Flx form, computed there and converted back; otherwise they run on big
// integers. On the second route products and powers pack F_q[X] into one integer polynomial with
// FqX_to_kron, multiply, and unpack with FqX_from_kron, which also reduces modulo T and p.
// Temporaries pile up above the saved avma and are dropped when the result is copied down.
static inline bool fq_is_zero(GEN c) {
  return typ(c) == t_INT ? sgn(c) == 0 : lg(c) == 2;
}

// An FpX that became constant turned into its integer (zero: gen_0).
static GEN fq_simplify(GEN c) {
  // The integer handed back is the coefficient held inside c, not a copy, so it lives only as long
  // as c does.
  if (typ(c) != t_POL) return c;
  if (lg(c) == 2) return gen_0;
  if (lg(c) == 3) return comp(c, 2);
  return c;
}

// Coefficients that the word path can take: integers, and polynomials in
// T's variable.
static bool fqx_word_ready(GEN x, long vT) {
  // Polynomial coefficients start at index 2, after the two header words. A zero polynomial has lg
  // 2, skips the loop and counts as ready.
  for (long i = 2; i < lg(x); i++) {
    GEN c = comp(x, i);
    if (typ(c) == t_INT) continue;
    // A coefficient in another variable, or of a type such as t_POLMOD, sends the caller to the
    // general path.
    if (typ(c) != t_POL || varn(c) != vT) return false;
    for (long j = 2; j < lg(c); j++)
      if (typ(comp(c, j)) != t_INT) return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
// F_q elements.

GEN Fq_plus(GEN x, GEN y, GEN T, GEN p) {
  (void)T;
  // The sum of two elements of degree below deg T stays below deg T, so reducing modulo p is
  // enough and T is not needed.
  const ulong av = avma;
  bool ix = typ(x) == t_INT, iy = typ(y) == t_INT;
  if (ix && iy) return gerepile_int(av, Z_mod(Z_add(x, y), p));
  // After the swap x is a polynomial and only y can still be an integer, which leaves two cases
  // for the next line.
  if (ix) std::swap(x, y), std::swap(ix, iy);
  GEN z = iy ? ZX_add_const(x, y) : ZX_sum(x, y);
  return gerepile_copy(av, FpX_modp(z, p));
}

GEN Fq_neg(GEN x, GEN T, GEN p) {
  (void)T;
  // Expects an integer already in [0, p). Zero is handled apart because p - 0 would give p, which
  // is outside the range.
  if (typ(x) == t_INT) return sgn(x) ? Z_sub(p, x) : gen_0;
  return FpX_neg(x, p);
}

GEN Fq_minus(GEN x, GEN y, GEN T, GEN p) {
  const ulong av = avma;
  bool ix = typ(x) == t_INT, iy = typ(y) == t_INT;
  if (ix && iy) return gerepile_int(av, Z_mod(Z_sub(x, y), p));
  GEN z;
  // ZX_add_const wants the polynomial first, so x - y with an integer y becomes x + (-y), and with
  // an integer x it becomes (-y) + x.
  if (iy)
    z = ZX_add_const(x, Z_neg_copy(y));
  else if (ix)
    z = ZX_add_const(ZX_scale(y, gen_m1), x);
  else
    z = ZX_diff(x, y);
  (void)T;
  return gerepile_copy(av, FpX_modp(z, p));
}

GEN Fq_times(GEN x, GEN y, GEN T, GEN p) {
  const ulong av = avma;
  bool ix = typ(x) == t_INT, iy = typ(y) == t_INT;
  if (ix && iy) return gerepile_int(av, Z_mod(Z_mul(x, y), p));
  if (ix) std::swap(x, y), std::swap(ix, iy);
  // Scaling by an integer cannot raise the degree, so only p is reduced here; just the product of
  // two polynomials needs T, in FpXQ_mul.
  if (iy) return gerepile_copy(av, FpX_modp(ZX_scale(x, y), p));
  return FpXQ_mul(x, y, T, p);
}

GEN FqX_scale(GEN x, GEN c, GEN T, GEN p) {
  const ulong av = avma;
  long l = lg(x);
  GEN z = pol_alloc(l, varn(x));
  for (long i = 2; i < l; i++) z[i] = (long)Fq_times(comp(x, i), c, T, p);
  // The renormalisation matters when c vanishes modulo p or a product is zero, since leading zeros
  // would otherwise falsify the degree.
  return gerepile_copy(av, ZX_renorm(z));
}

GEN FqX_plus(GEN x, GEN y, GEN T, GEN p) {
  const ulong av = avma;
  long lx = lg(x), ly = lg(y);
  // Keeps x the longer operand, so the first loop covers the common coefficients and the second
  // the tail of x.
  if (lx < ly) std::swap(x, y), std::swap(lx, ly);
  GEN z = pol_alloc(lx, varn(x));
  for (long i = 2; i < ly; i++) z[i] = (long)Fq_plus(comp(x, i), comp(y, i), T, p);
  // The tail is copied without reduction, so the operands should come in reduced. Equal lengths
  // can cancel at the top, hence the ZX_renorm below.
  for (long i = ly; i < lx; i++) z[i] = (long)gdup(comp(x, i));
  return gerepile_copy(av, ZX_renorm(z));
}

// ---------------------------------------------------------------------------
// Residues modulo T.

GEN FpXQ_mul(GEN x, GEN y, GEN T, GEN p) {
  const ulong av = avma;
  if (is_word_modulus(p)) {
    // A one-word p keeps its value in p[2], the first word after the header; reading it is valid
    // only behind the is_word_modulus test.
    ulong pp = (ulong)p[2];
    GEN z = Flxq_product(ZX_modp_Flx(x, pp), ZX_modp_Flx(y, pp), ZX_modp_Flx(T, pp), pp);
    return gerepile_copy(av, Flx_to_intpol(z));
  }
  // Reducing modulo p before the division by T keeps the integers small while FpX_euclid works.
  GEN z = FpX_modp(ZX_prod(x, y), p);
  return gerepile_copy(av, FpX_euclid(z, T, p, DIV_REM));
}

GEN FpXQ_square(GEN x, GEN T, GEN p) {
  const ulong av = avma;
  if (is_word_modulus(p)) {
    ulong pp = (ulong)p[2];
    GEN z = Flxq_square(ZX_modp_Flx(x, pp), ZX_modp_Flx(T, pp), pp);
    return gerepile_copy(av, Flx_to_intpol(z));
  }
  GEN z = FpX_modp(ZX_square(x), p);
  return gerepile_copy(av, FpX_euclid(z, T, p, DIV_REM));
}

GEN FpXQ_inv(GEN x, GEN T, GEN p) {
  const ulong av = avma;
  // The extended gcd gives u x + v T = d. When d is a nonzero constant, u / d is the inverse of x
  // modulo T; v is not used.
  GEN u, v, d = FpX_pextgcd(x, T, p, &u, &v);
  GEN ci;
  // lg(d) is 3 exactly for a degree 0 gcd. A common factor of x and T, or x = 0, gives another
  // length and raises the error. With p = 7 and d = 3, ci is 5 and u is multiplied by 5.
  if (lg(d) != 3 || !invmod(comp(d, 2), p, &ci))
    vesk_error(e_MISC, "non invertible polynomial in FpXQ_inv");
  GEN z = FpX_scale(u, ci, p);
  set_varn(z, varn(x));
  return gerepile_copy(av, z);
}

// T is not read when x is an integer, so that case also works with T absent.
GEN Fq_inverse(GEN x, GEN T, GEN p) {
  if (typ(x) == t_INT) {
    const ulong av = avma;
    return gerepile_int(av, Fp_invert(Z_mod(x, p), p));
  }
  return FpXQ_inv(x, T, p);
}

// Returns the inverse of -x, not of x: for x = 3 and p = 7 it inverts 4 and gives 2.
GEN FpXQ_inv_affine(GEN x, GEN T, GEN p) {
  const ulong av = avma;
  if (typ(x) == t_INT) return gerepile_int(av, Fp_invert(Z_mod(Z_neg_copy(x), p), p));
  return gerepile_copy(av, FpXQ_inv(FpX_neg(FpX_modp(x, p), p), T, p));
}

GEN FpXQ_quot(GEN x, GEN y, GEN T, GEN p) {
  const ulong av = avma;
  return gerepile_copy(av, FpXQ_mul(x, FpXQ_inv(y, T, p), T, p));
}

// Gives the same residue as FpXQ_quot, but multiplies over the integers and divides by T directly,
// without the one-word branch of FpXQ_mul.
GEN FpXQ_quot_pre(GEN x, GEN y, GEN T, GEN p) {
  const ulong av = avma;
  GEN z = FpX_modp(ZX_prod(x, FpXQ_inv(y, T, p)), p);
  z = FpX_euclid(z, T, p, DIV_REM);
  return gerepile_copy(av, z);
}

namespace {
struct fpxq_data {
  GEN T, p;
};
}  // namespace

// The power routine knows nothing of T and p; they travel through the untyped pointer, which must
// point to an fpxq_data that outlives the call.
static GEN fpxq_sqr_cb(void* d, GEN x) {
  const fpxq_data* D = (const fpxq_data*)d;
  return FpXQ_square(x, D->T, D->p);
}

static GEN fpxq_mul_cb(void* d, GEN x, GEN y) {
  const fpxq_data* D = (const fpxq_data*)d;
  return FpXQ_mul(x, y, D->T, D->p);
}

GEN FpXQ_power(GEN x, GEN n, GEN T, GEN p) {
  const ulong av = avma;
  long s = sgn(n);
  if (!s) return pol_1(varn(x));
  // The exponent 1 returns a plain copy, so x is not reduced here as it is for larger exponents.
  if (Z_equal_sword(1, n)) return gdup(x);
  if (Z_equal_sword(-1, n)) return FpXQ_inv(x, T, p);
  // Negative exponents are turned into positive ones on the inverse, so x must be invertible
  // modulo T: x^-5 is computed as (x^-1)^5.
  if (s < 0) {
    x = FpXQ_inv(x, T, p);
    n = Z_abs_copy(n);
  }
  if (is_word_modulus(p)) {
    // Every one-word p takes the word path (the same results, faster).
    ulong pp = (ulong)p[2];
    GEN X = ZX_modp_Flx(x, pp);
    GEN z = Flxq_power(X, n, ZX_modp_Flx(T, pp), pp);
    // Restores the variable of x in the header word, so the converted result is a polynomial in
    // the same variable as the input.
    z[1] = (long)pol_varword(x);
    return gerepile_copy(av, Flx_to_intpol(z));
  }
  fpxq_data D{T, p};
  // The base is reduced modulo T first, so the callbacks multiply residues of degree below deg T.
  GEN z = leftright_pow_sm(FpX_euclid(x, T, p, DIV_REM), n, &D, fpxq_sqr_cb, fpxq_mul_cb);
  return gerepile_copy(av, z);
}

GEN Fq_power(GEN x, GEN n, GEN T, GEN p) {
  if (typ(x) != t_INT) return FpXQ_power(x, n, T, p);
  const ulong av = avma;
  GEN r = Z_mod(x, p);
  if (!sgn(n)) {
    // 0^0 is 0 in the prime field.
    avma = av;
    return sgn(r) ? gen_1 : gen_0;
  }
  if (sgn(n) < 0) {
    // Inverting comes after the reduction and before the power: 3^-2 modulo 7 becomes 5^2 = 25,
    // which is 4.
    r = Fp_invert(r, p);
    n = Z_abs_copy(n);
  }
  return gerepile_int(av, Fp_power(r, n, p));
}

GEN Fq_modpT(GEN x, GEN T, GEN p) {
  if (typ(x) == t_INT) return Z_mod(x, p);
  const ulong av = avma;
  GEN z = FpX_modp(x, p);
  // T may be null, and then only p is applied. The result stays a polynomial even if it is
  // constant or zero, so callers have to accept both forms of an element.
  if (T) z = FpX_euclid(z, T, p, DIV_REM);
  return gerepile_copy(av, z);
}

GEN FqV_reduce(GEN x, GEN T, GEN p) {
  long l = lg(x);
  // Vectors hold entries from index 1, and the result takes the type of x, so a row stays a row
  // and a column a column.
  GEN z = alloc_typed((ulong)l, typ(x));
  for (long i = 1; i < l; i++) z[i] = (long)Fq_modpT(comp(x, i), T, p);
  return z;
}

GEN FqX_reduce(GEN x, GEN T, GEN p) {
  const ulong av = avma;
  long l = lg(x);
  GEN z = pol_alloc(l, varn(x));
  for (long i = 2; i < l; i++) z[i] = (long)Fq_modpT(comp(x, i), T, p);
  return gerepile_copy(av, ZX_renorm(z));
}

GEN FqX_modp(GEN x, GEN p) {
  const ulong av = avma;
  long l = lg(x);
  GEN z = pol_alloc(l, varn(x));
  for (long i = 2; i < l; i++) {
    GEN c = comp(x, i);
    // Unlike FqX_reduce this does not touch T, but it turns constant polynomials into integers, so
    // a coefficient that vanishes modulo p becomes gen_0.
    z[i] = (long)(typ(c) == t_INT ? Z_mod(c, p) : fq_simplify(FpX_modp(c, p)));
  }
  return gerepile_copy(av, ZX_renorm(z));
}

GEN FqX_reduce_any(GEN x, GEN T, GEN p) { return T ? FqX_reduce(x, T, p) : FqX_modp(x, p); }

// ---------------------------------------------------------------------------
// The Kronecker form: coefficient k in the block of 2 deg T - 1 places from
// degree k (2 deg T - 1).

GEN FqX_to_kron(GEN x, GEN T) {
  // Two residues of degree at most deg T - 1 multiply to degree at most 2 deg T - 2, which fills
  // exactly N places, so neighbouring blocks of a product never overlap. This holds only if the
  // coefficients are already reduced modulo T.
  long N = 2 * degpol(T) - 1, l = lg(x), vT = varn(T);
  if (l == 2) return zero_pol(vT);
  GEN last = comp(x, l - 1);
  if (typ(last) == t_POLMOD) last = comp(last, 2);
  // The last block takes just its own length. With deg T = 2, N is 3; three coefficients in X, the
  // last one having two terms, give n = 2 * 3 + 2 = 8.
  long nl = (typ(last) == t_POL && varn(last) == vT) ? lg(last) - 2 : 1;
  long n = (l - 3) * N + nl;
  GEN z = pol_alloc(n + 2, vT);
  // Short coefficients leave gaps in their blocks, so the places are cleared before filling.
  for (long i = 0; i < n; i++) z[i + 2] = (long)gen_0;
  for (long k = 0; k < l - 2; k++) {
    GEN c = comp(x, k + 2);
    if (typ(c) == t_POLMOD) c = comp(c, 2);
    if (typ(c) == t_POL && varn(c) == vT) {
      // The entries are shared with x rather than copied, so x must stay alive while z is in use.
      for (long j = 2; j < lg(c); j++) z[k * N + j] = c[j];
    } else {
      z[k * N + 2] = (long)c;
    }
  }
  return ZX_renorm(z);
}

GEN FqX_from_kron(GEN z, GEN T, GEN p) {
  const ulong av = avma;
  long N = 2 * degpol(T) - 1;
  ulong sv = pol_varword(T);
  if (is_word_modulus(p)) {
    ulong pp = (ulong)p[2];
    GEN Tw = ZX_modp_Flx(T, pp);
    GEN zw = ZX_modp_Flx(z, pp);
    // Stamps T's variable on the packed polynomial, so that the blocks cut from it are polynomials
    // in the variable of T.
    zw[1] = (long)sv;
    GEN x = FlxX_from_kron(zw, Tw, pp);
    return gerepile_copy(av, Flxcoef_to_intcoef(x));
  }
  z = FpX_modp(z, p);
  // m is n / N rounded up, since the top block may be short: n = 8 and N = 3 give m = 3 blocks, of
  // 3, 3 and 2 places.
  long n = lg(z) - 2, m = (n + N - 1) / N;
  // The packed form does not record the outer variable, so 0 is used and callers that need another
  // one call set_varn afterwards.
  GEN x = pol_alloc(m + 2, 0);
  for (long k = 0; k < m; k++) {
    long len = n - k * N < N ? n - k * N : N;
    GEN c = pol_alloc(len + 2, varn(T));
    for (long j = 0; j < len; j++) c[j + 2] = z[k * N + j + 2];
    // A block can be a full product with leading zeros, so it is renormalised before the division
    // by T.
    c = FpX_euclid(ZX_renorm(c), T, p, DIV_REM);
    x[k + 2] = (long)(lg(c) == 2 ? gen_0 : c);
  }
  return gerepile_copy(av, ZX_renorm(x));
}

GEN FqX_prod(GEN x, GEN y, GEN T, GEN p) {
  const ulong av = avma;
  // The lower variable number has the higher priority and names the result; it is set at the end
  // because the routes above do not all keep it.
  long v = varn(x) < varn(y) ? varn(x) : varn(y);
  GEN z;
  if (!T) {
    z = FpX_modp(ZX_prod(x, y), p);
  } else if (is_word_modulus(p) && fqx_word_ready(x, varn(T)) && fqx_word_ready(y, varn(T))) {
    ulong pp = (ulong)p[2];
    GEN Tw = ZX_modp_Flx(T, pp);
    z = FlxqX_prod(intcoef_to_Flxcoef(x, pp, varn(T)), intcoef_to_Flxcoef(y, pp, varn(T)), Tw, pp);
    z = Flxcoef_to_intcoef(z);
  } else {
    z = FqX_from_kron(ZX_prod(FqX_to_kron(x, T), FqX_to_kron(y, T)), T, p);
  }
  set_varn(z, v);
  return gerepile_copy(av, z);
}

GEN FqX_square(GEN x, GEN T, GEN p) { return FqX_prod(x, x, T, p); }

static bool fq_is_one(GEN c) {
  if (typ(c) == t_INT) return Z_equal_sword(1, c);
  return typ(c) == t_POL && lg(c) == 3 && Z_equal_sword(1, comp(c, 2));
}

GEN FqX_make_monic(GEN x, GEN T, GEN p) {
  if (!T) return FpX_make_monic(x, p);
  // A zero or already monic polynomial is returned as the same object, not a copy, so the caller
  // must not modify the result in place.
  if (lg(x) == 2) return x;
  GEN lc = pol_lead(x);
  if (fq_is_one(lc)) return x;
  const ulong av = avma;
  GEN inv = Fq_inverse(lc, T, p);
  return gerepile_copy(av, FqX_scale(x, inv, T, p));
}

// ---------------------------------------------------------------------------
// Euclidean division over F_q.

// F_q on integer objects: every step reduced.
struct fq_div_ring {
  // These members are the operations pol_divrem_schoolbook calls for its coefficients. v is the
  // variable given to the quotient and remainder it builds.
  GEN T, p;
  long v;
  GEN start(GEN c) const { return Fq_modpT(c, T, p); }
  // One elimination step, s - a b, reduced at once so that partial sums do not grow.
  GEN sub_mul(GEN s, GEN a, GEN b) const { return Fq_minus(s, Fq_times(a, b, T, p), T, p); }
  GEN finish(GEN s) const { return s; }
  GEN times(GEN s, GEN inv) const { return Fq_times(s, inv, T, p); }
  bool is_zero(GEN s) const { return fq_is_zero(s); }
  GEN keep(ulong av, GEN s) const { return gerepile_copy(av, s); }
  GEN pol(long l) const { return pol_alloc(l, v); }
  GEN zero() const { return zero_pol(v); }
  // Nothing is left to do on a finished polynomial, because its coefficients are reduced already.
  void seal(GEN) const {}
};

GEN FqX_euclid_gen(GEN x, GEN y, GEN T, GEN p, GEN* mode) {
  if (!T) return FpX_euclid(x, y, p, mode);
  const ulong av = avma;
  // Degrees are read from the operands as given, before any reduction, so the leading coefficient
  // of y has to be invertible in F_q.
  long dy = degpol(y), dx = degpol(x), vx = varn(x);
  if (dy < 0) vesk_error(e_DIVZERO);
  // With a divisor of larger degree the quotient is zero and the remainder is x, which still has
  // to be reduced modulo T and p.
  if (dx < dy) return division_by_larger(FqX_reduce(x, T, p), mode, av, [vx] { return zero_pol(vx); });
  // A constant divisor does not take this branch and goes to the schoolbook division below.
  if (dy >= 1 && is_word_modulus(p) && fqx_word_ready(x, varn(T)) && fqx_word_ready(y, varn(T))) {
    // The word path: one-word primes above MAX_SMALL_PRIME take it too, for speed.
    ulong pp = (ulong)p[2];
    long vT = varn(T);
    GEN Tw = ZX_modp_Flx(T, pp);
    GEN X = intcoef_to_Flxcoef(x, pp, vT), Y = intcoef_to_Flxcoef(y, pp, vT);
    return division_on_words(mode, av, [&](GEN* m) { return FlxqX_euclid(X, Y, Tw, pp, m); },
                             Flxcoef_to_intcoef);
  }
  GEN lc = pol_lead(y);
  // A null inverse tells the schoolbook division that y is monic, which saves an inversion and one
  // product per quotient term.
  GEN inv = fq_is_one(lc) ? nullptr : Fq_inverse(lc, T, p);
  return pol_divrem_schoolbook(x, y, inv, mode, av, fq_div_ring{T, p, vx});
}

GEN FqX_remainder(GEN x, GEN y, GEN T, GEN p) { return FqX_euclid_gen(x, y, T, p, DIV_REM); }

GEN FqX_euclid(GEN x, GEN y, GEN T, GEN p, GEN* r) {
  // A null r asks for the quotient alone; otherwise the remainder is stored through r.
  return FqX_euclid_gen(x, y, T, p, r ? r : DIV_QUOT);
}

// ---------------------------------------------------------------------------
// Powering modulo S over F_q.

namespace {
struct fqxq_pow_data {
  GEN S, T, p;
  long v;
};
}  // namespace

static GEN fqxq_kron_reduce(const fqxq_pow_data* D, GEN z) {
  GEN x = FqX_from_kron(z, D->T, D->p);
  // Unpacking leaves variable 0, so the variable of x is put back before dividing by S. Packing
  // again restores the form the next square or product expects.
  set_varn(x, D->v);
  x = FqX_euclid_gen(x, D->S, D->T, D->p, DIV_REM);
  return FqX_to_kron(x, D->T);
}

static GEN fqxq_sqr_cb(void* d, GEN z) {
  const fqxq_pow_data* D = (const fqxq_pow_data*)d;
  return fqxq_kron_reduce(D, ZX_square(z));
}

static GEN fqxq_mul_cb(void* d, GEN z, GEN w) {
  const fqxq_pow_data* D = (const fqxq_pow_data*)d;
  return fqxq_kron_reduce(D, ZX_prod(z, w));
}

GEN FpXQYQ_pow(GEN x, GEN n, GEN S, GEN T, GEN p) {
  const ulong av = avma;
  long v = varn(x);
  if (sgn(n) < 0) vesk_error(e_BUG, "FpXQYQ_pow");
  if (!sgn(n)) return pol_1(v);
  if (is_word_modulus(p) && fqx_word_ready(x, varn(T)) && fqx_word_ready(S, varn(T))) {
    ulong pp = (ulong)p[2];
    long vT = varn(T);
    GEN z = FlxqX_pow_generic(intcoef_to_Flxcoef(x, pp, vT), n, intcoef_to_Flxcoef(S, pp, vT),
                              ZX_modp_Flx(T, pp), pp);
    return gerepile_copy(av, Flxcoef_to_intcoef(z));
  }
  fqxq_pow_data D{S, T, p, v};
  // x is reduced modulo S and T before packing; the powers then stay packed between steps and are
  // unpacked once after the loop.
  GEN z = FqX_to_kron(FqX_euclid_gen(x, S, T, p, DIV_REM), T);
  z = leftright_pow_sm(z, n, &D, fqxq_sqr_cb, fqxq_mul_cb);
  z = FqX_from_kron(z, T, p);
  set_varn(z, v);
  return gerepile_copy(av, z);
}

// A polynomial in X whose coefficients are polynomials in Y (or integers),
// with at most ny coefficients in Y, rewritten as a polynomial in Y whose
// coefficients are polynomials in X.
static GEN polpol_swap(GEN x, long ny, long vx, long vy) {
  long lx = lg(x);
  GEN z = pol_alloc(ny + 2, vy);
  for (long j = 0; j < ny; j++) {
    GEN c = pol_alloc(lx, vx);
    for (long i = 2; i < lx; i++) {
      GEN a = comp(x, i);
      GEN e;
      // Transposes the coefficient table: entry j of a goes to coefficient j in Y, and an integer
      // counts as a constant in Y. With ny = 2, (1 + 2Y) + 3X becomes (1 + 3X) + 2Y. Entries are
      // shared with x, and terms from ny up would be dropped.
      if (typ(a) == t_POL)
        e = j + 2 < lg(a) ? comp(a, j + 2) : gen_0;
      else
        e = j == 0 ? a : gen_0;
      c[i] = (long)e;
    }
    z[j + 2] = (long)ZX_renorm(c);
  }
  return ZX_renorm(z);
}

namespace {
struct fpxy_data {
  GEN S, T, p;  // S in Y, T in X
  long vx;
};
}  // namespace

static GEN fpxy_kron_reduce(const fpxy_data* D, GEN z) {
  // Unpacking already reduces modulo S, so degrees in Y are below deg S and the swap below loses
  // nothing.
  GEN x = FqX_from_kron(z, D->S, D->p);
  set_varn(x, D->vx);
  long vy = varn(D->S);
  GEN y = polpol_swap(x, degpol(D->S), D->vx, vy);
  long l = lg(y);
  // T has coefficients in F_p and involves X alone, so once the roles are swapped it can divide
  // each coefficient separately. Without this the degree in X would double at every squaring.
  for (long i = 2; i < l; i++) y[i] = (long)FpX_euclid(comp(y, i), D->T, D->p, DIV_REM);
  y = ZX_renorm(y);
  long nx = degpol(D->T);
  // Swaps back with deg T places, enough for remainders modulo T, and at least one so that the
  // table is never empty.
  x = polpol_swap(y, nx > 0 ? nx : 1, vy, D->vx);
  return FqX_to_kron(x, D->S);
}

static GEN fpxy_sqr_cb(void* d, GEN z) {
  const fpxy_data* D = (const fpxy_data*)d;
  return fpxy_kron_reduce(D, ZX_square(z));
}

static GEN fpxy_mul_cb(void* d, GEN z, GEN w) {
  const fpxy_data* D = (const fpxy_data*)d;
  return fpxy_kron_reduce(D, ZX_prod(z, w));
}

GEN FpXY_power_mod(GEN x, GEN n, GEN S, GEN T, GEN p) {
  const ulong av = avma;
  long vx = varn(x);
  if (sgn(n) < 0) vesk_error(e_BUG, "FpXY_power_mod");
  if (!sgn(n)) return pol_1(vx);
  // Only x is tested, because S and T have integer coefficients and convert directly.
  if (is_word_modulus(p) && fqx_word_ready(x, varn(S))) {
    ulong pp = (ulong)p[2];
    GEN z = Flxq_pow_generic(intcoef_to_Flxcoef(x, pp, varn(S)), n, ZX_modp_Flx(S, pp),
                             ZX_modp_Flx(T, pp), pp);
    return gerepile_copy(av, Flxcoef_to_intcoef(z));
  }
  fpxy_data D{S, T, p, vx};
  // Coefficients are reduced modulo S first so that they fit their blocks; the call then reduces
  // modulo T as well, giving the loop a fully reduced base.
  GEN z = fpxy_kron_reduce(&D, FqX_to_kron(FqX_reduce(x, S, p), S));
  z = leftright_pow_sm(z, n, &D, fpxy_sqr_cb, fpxy_mul_cb);
  z = FqX_from_kron(z, S, p);
  set_varn(z, vx);
  return gerepile_copy(av, z);
}

// ---------------------------------------------------------------------------
// Product trees over F_q.

namespace {
struct fqx_tree_data {
  GEN T, p;
};
}  // namespace

static GEN fqx_tree_mul(void* d, GEN x, GEN y) {
  const fqx_tree_data* D = (const fqx_tree_data*)d;
  return FqX_prod(x, y, D->T, D->p);
}

static bool fqxv_word_ready(GEN v, long vT) {
  for (long i = 1; i < lg(v); i++)
    if (!fqx_word_ready(comp(v, i), vT)) return false;
  return true;
}

GEN FqXV_prodtree(GEN v, GEN T, GEN p) {
  if (!T) return FpXV_prodtree(v, p);
  const ulong av = avma;
  if (is_word_modulus(p) && fqxv_word_ready(v, varn(T))) {
    ulong pp = (ulong)p[2];
    long l = lg(v);
    // An empty product is 1, put in variable 0 since there is no factor to take a variable from.
    if (l == 1) return pol_1(0);
    GEN w = alloc_typed((ulong)l, t_VEC);
    for (long i = 1; i < l; i++) w[i] = (long)intcoef_to_Flxcoef(comp(v, i), pp, varn(T));
    GEN z = FlxqXV_prodtree(w, ZX_modp_Flx(T, pp), pp);
    return gerepile_copy(av, Flxcoef_to_intcoef(z));
  }
  if (lg(v) == 1) return pol_1(0);
  fqx_tree_data D{T, p};
  return gerepile_copy(av, vec_prod_tree_fn(v, fqx_tree_mul, &D));
}

GEN FqV_roots_to_pol(GEN a, GEN T, GEN p, long v) {
  if (!T) return FpX_from_roots(a, p, v);
  const ulong av = avma;
  long n = lg(a) - 1;
  if (!n) return pol_1(v);
  long vT = varn(T);
  if (is_word_modulus(p)) {
    ulong pp = (ulong)p[2], sv = varn_field(vT);
    GEN w = alloc_typed((ulong)n + 1, t_VEC);
    for (long i = 1; i <= n; i++) {
      GEN c = comp(a, i);
      // An integer root becomes a constant Flx, so that the word routine sees a single kind of
      // element.
      GEN f = typ(c) == t_INT ? Flx_const(Z_mod_word(c, pp), sv) : ZX_modp_Flx(c, pp);
      f[1] = (long)sv;
      w[i] = (long)f;
    }
    GEN z = FlxqX_from_roots(w, ZX_modp_Flx(T, pp), pp, v);
    return gerepile_copy(av, Flxcoef_to_intcoef(z));
  }
  GEN w = alloc_typed((ulong)n + 1, t_VEC);
  for (long i = 1; i <= n; i++) {
    GEN f = pol_alloc(4, v);
    // Each factor is X - a, with the root reduced first because Fq_neg needs an integer in [0, p).
    // For roots 2 and 3 modulo 7 the factors X + 5 and X + 4 give X^2 + 2X + 6.
    f[2] = (long)Fq_neg(Fq_modpT(comp(a, i), T, p), T, p);
    f[3] = (long)gen_1;
    w[i] = (long)f;
  }
  fqx_tree_data D{T, p};
  return gerepile_copy(av, vec_prod_tree_fn(w, fqx_tree_mul, &D));
}

// ---------------------------------------------------------------------------
// Gcd over F_q.

GEN FpXQX_gcd(GEN P, GEN Q, GEN T, GEN p) {
  const ulong av = avma, lim = gc_limit(av);
  long vT = varn(T);
  if (is_word_modulus(p) && fqx_word_ready(P, vT) && fqx_word_ready(Q, vT)) {
    ulong pp = (ulong)p[2];
    GEN X = intcoef_to_Flxcoef(P, pp, vT), Y = intcoef_to_Flxcoef(Q, pp, vT);
    if (lg(X) == 2) return gdup(Q);
    if (lg(Y) == 2) return gdup(P);
    GEN d = FlxqX_safegcd(X, Y, ZX_modp_Flx(T, pp), pp);
    // A null gcd means that an element could not be inverted, which can happen when T is
    // reducible, so F_q is not a field.
    if (!d) vesk_error(e_MISC, "non-invertible polynomial in FpXQX_gcd");
    return gerepile_copy(av, Flxcoef_to_intcoef(d));
  }
  GEN a = FqX_modp(P, p), b = FqX_modp(Q, p);
  // When one operand vanishes modulo p the other is the gcd and is returned without being made
  // monic.
  if (lg(a) == 2) return gerepile_copy(av, b);
  if (lg(b) == 2) return gerepile_copy(av, a);
  if (lg(a) < lg(b)) std::swap(a, b);
  GEN inv;
  for (;;) {
    // Recomputed each time b changes, used for each step of the division by b, and kept for the
    // final scaling.
    inv = Fq_inverse(pol_lead(b), T, p);
    long db = degpol(b);
    while (degpol(a) >= db) {
      long da = degpol(a), sh = da - db;
      GEN c = Fq_times(pol_lead(a), inv, T, p);
      GEN z = pol_alloc(da + 2, varn(a));
      // Subtracts c X^sh b from a. The top term cancels by the choice of c and is left out: with
      // da = 5 and db = 3, places 0 and 1 are kept and places 2 to 4 are updated.
      for (long i = 0; i < da; i++) {
        GEN ai = comp(a, i + 2);
        if (i >= sh) ai = Fq_minus(ai, Fq_times(c, comp(b, i - sh + 2), T, p), T, p);
        z[i + 2] = (long)ai;
      }
      a = ZX_renorm(z);
      if (lg(a) == 2) break;
      if (avma < lim) {
        if (debugmem_level > 1) vesk_warn(e_WARNMEM, "FpXQX_gcd");
        // The stack grows downwards, so avma below lim means much of it is used. Only a, b and inv
        // are needed later; a live object missing from this list would be lost.
        gerepile_all(av, 3, &a, &b, &inv);
      }
    }
    if (lg(a) == 2) break;
    std::swap(a, b);
  }
  // b is the last nonzero remainder and inv still belongs to its leading coefficient, so the gcd
  // comes out monic.
  return gerepile_copy(av, FqX_scale(b, inv, T, p));
}

// ---------------------------------------------------------------------------
// Any object as an element of F_p[X]/(T).

static bool is_fp_scalar(GEN x) {
  long t = typ(x);
  return t == t_INT || t == t_FRAC || t == t_INTMOD;
}

GEN Rg_to_FpXQ(GEN x, GEN T, GEN p) {
  const ulong av = avma;
  long vT = varn(T);
  if (is_fp_scalar(x)) {
    GEN c = Rg_to_Fp(x, p);
    GEN z = pol_alloc(3, vT);
    z[2] = (long)c;
    // A scalar that is zero modulo p turns into the zero polynomial here, not into a constant with
    // a zero coefficient.
    return ZX_renorm(z);
  }
  switch (typ(x)) {
    case t_POL: {
      if (varn(x) != vT) break;
      GEN z = RgX_modp(x, p);
      return gerepile_copy(av, FpX_euclid(z, T, p, DIV_REM));
    }
    case t_POLMOD: {
      GEN m = comp(x, 1), a = comp(x, 2);
      // This case returns an integer rather than a constant polynomial, so callers must be ready
      // for both.
      if (is_fp_scalar(a)) return Rg_to_Fp(a, p);
      if (typ(m) != t_POL || varn(m) != vT) break;
      GEN z = Rg_to_FpXQ(a, T, p);
      GEN mm = RgX_modp(m, p);
      // Lengths are compared first, so the loop reads both polynomials within bounds. T is taken
      // as given and matches only if its coefficients are already reduced modulo p.
      bool same = lg(mm) == lg(T);
      for (long i = 2; same && i < lg(T); i++) same = Z_equal(comp(mm, i), comp(T, i));
      if (!same) z = FpX_euclid(z, T, p, DIV_REM);
      return gerepile_copy(av, z);
    }
    case t_RFRAC: {
      GEN a = Rg_to_FpXQ(comp(x, 1), T, p), b = Rg_to_FpXQ(comp(x, 2), T, p);
      // Numerator and denominator can come back as integers from the t_POLMOD case, while FpXQ_inv
      // and FpXQ_mul want polynomials, so each is wrapped as a constant in T's variable.
      if (typ(b) == t_INT) {
        GEN c = pol_alloc(3, vT);
        c[2] = (long)b;
        b = ZX_renorm(c);
      }
      if (typ(a) == t_INT) {
        GEN c = pol_alloc(3, vT);
        c[2] = (long)a;
        a = ZX_renorm(c);
      }
      return gerepile_copy(av, FpXQ_mul(a, FpXQ_inv(b, T, p), T, p));
    }
    default:
      break;
  }
  vesk_error(e_TYPE, "Rg_to_FpXQ");
}

}  // namespace vesk
