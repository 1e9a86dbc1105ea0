// Word-size residues modulo a polynomial T over Z/pZ (the elements of
// F_q = F_p[t]/(T)), and polynomials whose coefficients are such residues:
// products, inverses, powers, tables of powers, the Kronecker form,
// Euclidean division, the safe gcd, powering modulo a second polynomial
// and product trees.
#include <utility>

#include "generic/generic.h"
#include "polynomials/polynomials_local.h"

namespace vesk {

// ---------------------------------------------------------------------------
// Residues modulo T.

GEN Flxq_product(GEN x, GEN y, GEN T, ulong p) {
  // The product is formed in full over Z/pZ and reduced once by T; the collection then leaves the
  // remainder alone on the stack, the unreduced product being dropped.
  const ulong av = avma;
  return gerepile_leaf(av, Flx_remainder(Flx_times(x, y, p), T, p));
}

GEN Flxq_square(GEN x, GEN T, ulong p) {
  const ulong av = avma;
  return gerepile_leaf(av, Flx_remainder(Flx_square(x, p), T, p));
}

// Bezout gives u x + v T = d. When d is a nonzero constant, u / d is the inverse of x modulo T. T
// need not be irreducible: an x that shares a factor with T, x = 0 included when deg T > 0, ends
// in the error.
GEN Flxq_inv(GEN x, GEN T, ulong p) {
  const ulong av = avma;
  GEN u, v, d = Flx_bezout(x, T, p, &u, &v);
  if (Flx_degree(d) != 0) vesk_error(e_MISC, "non invertible polynomial in Flxq_inv");
  GEN z = Flx_scale(u, W_invmod((ulong)d[2], p), p);
  return gerepile_leaf(av, z);
}

namespace {
struct flxq_data {
  GEN T;
  GEN mg;  // inverse series of T, or null: plain remainders
  ulong p;
};
}  // namespace

static GEN flxq_reduce(const flxq_data* D, GEN x) {
  return D->mg ? Flx_rem_precomp(x, D->mg, D->T, D->p) : Flx_remainder(x, D->T, D->p);
}

static GEN flxq_sqr_cb(void* d, GEN x) {
  const flxq_data* D = (const flxq_data*)d;
  return flxq_reduce(D, Flx_square(x, D->p));
}

static GEN flxq_mul_cb(void* d, GEN x, GEN y) {
  const flxq_data* D = (const flxq_data*)d;
  return flxq_reduce(D, Flx_times(x, y, D->p));
}

// A negative exponent inverts x first and then raises to |n|, so it fails with the error of
// Flxq_inv when x is not invertible. An exponent of 0 gives 1 before x is looked at, even for x =
// 0.
GEN Flxq_power(GEN x, GEN n, GEN T, ulong p) {
  const ulong av = avma;
  long s = sgn(n);
  if (!s) return Flx_const(1 % p, Flx_varword(T));
  x = s > 0 ? Flx_remainder(x, T, p) : Flxq_inv(x, T, p);
  if (Z_abs_equal_word(1, n)) return gerepile_leaf(av, x);
  GEN N = s > 0 ? n : Z_abs_copy(n);
  flxq_data D{T, nullptr, p};
  // The precomputed series needs a T of large enough degree with a nonzero constant coefficient
  // T[2]. Otherwise mg stays null and the callbacks take plain remainders.
  if (Flx_degree(T) >= Flxq_pow_limit && T[2]) D.mg = Flx_inv_series(T, p);
  GEN y = leftright_pow_sm(x, N, &D, flxq_sqr_cb, flxq_mul_cb);
  return gerepile_leaf(av, y);
}

// Entry i + 1 of the result holds x^i, for i from 0 to n, hence the length word n + 2. Later
// entries are built from earlier ones, so the order of the loop matters.
GEN Flxq_powervec(GEN x, long n, GEN T, ulong p) {
  GEN V = alloc_typed((ulong)n + 2, t_VEC);
  V[1] = (long)Flx_const(1 % p, Flx_varword(T));
  if (n == 0) return V;
  // x is copied without reduction, so this entry is a reduced residue only if the caller passes
  // one.
  V[2] = (long)Flx_copy(x);
  if (n == 1) return V;
  V[3] = (long)Flxq_square(x, T, p);
  // When x has low degree, multiplying by it is a short product and beats squaring a full residue;
  // from half the degree of T on, even powers are squared instead. For i = 6, V[4] = x^3 is
  // squared into V[7]; for i = 5, V[5] = x^4 is multiplied by x into V[6].
  bool by_squares = 2 * Flx_degree(x) >= Flx_degree(T);
  for (long i = 3; i <= n; i++) {
    if (by_squares && !(i & 1))
      V[i + 1] = (long)Flxq_square(comp(V, i / 2 + 1), T, p);
    else
      V[i + 1] = (long)Flxq_product(comp(V, i), x, T, p);
  }
  return V;
}

GEN Flxvec_to_Flmat(GEN v, long N) {
  long l = lg(v);
  GEN z = alloc_typed((ulong)l, t_MAT);
  for (long i = 1; i < l; i++) z[i] = (long)Flx_to_Flv(comp(v, i), N);
  return z;
}

// The coefficient of X^k sits at word k + 2 of x and becomes column k + 1, which is why the matrix
// is one word shorter than the polynomial.
GEN FlxX_to_Flmat(GEN x, long N) {
  long l = lg(x);
  GEN z = alloc_typed((ulong)l - 1, t_MAT);
  for (long i = 2; i < l; i++) z[i - 1] = (long)Flx_to_Flv(comp(x, i), N);
  return z;
}

// The entries of y are plain words, not objects. Zero scalars are skipped, and an empty x gives
// the zero polynomial with variable word 0.
GEN FlxV_Flv_lincomb(GEN x, GEN y, ulong p) {
  const ulong av = avma;
  long l = lg(x);
  GEN z = Flx_zero_var(l > 1 ? Flx_varword(comp(x, 1)) : 0);
  for (long i = 1; i < l; i++) {
    ulong c = (ulong)y[i];
    if (c) z = Flx_plus(z, Flx_scale(comp(x, i), c, p), p);
  }
  return gerepile_leaf(av, z);
}

// ---------------------------------------------------------------------------
// Polynomials with Flx coefficients.

GEN FlxX_renormalize(GEN x, long n) {
  // n is a length in words, header included, and whatever lies at n or beyond is dropped
  // unexamined. With n = 6 and empty coefficients at words 5 and 4, i stops at 3 and the new
  // length is 4; if all are empty, i reaches 1 and the sign is cleared.
  long i = n - 1;
  while (i > 1 && lg(comp(x, i)) == 2) i--;
  long l = lg(x);
  if (i + 1 < l) {
    stack_filler(x + l, x + i + 1);
    set_lg(x, (ulong)(i + 1));
  }
  set_sgn(x, i > 1 ? 1 : 0);
  return x;
}

GEN intcoef_to_Flxcoef(GEN x, ulong p, long v) {
  long l = lg(x);
  ulong sv = varn_field(v);
  GEN z = pol_alloc(l, varn(x));
  for (long i = 2; i < l; i++) {
    GEN c = comp(x, i);
    z[i] = (long)(typ(c) == t_INT ? Flx_const(Z_mod_word(c, p), sv) : ZX_modp_Flx(c, p));
    // Constants were built with sv already; converted polynomials get it here, so that all
    // coefficients agree on the variable v.
    if (typ(c) != t_INT) compref(z, i)[1] = (long)sv;
  }
  return FlxX_renormalize(z, l);
}

GEN intcoefvec_to_Flxcoefvec(GEN x, ulong p, long v) {
  long l = lg(x);
  GEN z = alloc_typed((ulong)l, typ(x));
  for (long i = 1; i < l; i++) z[i] = (long)intcoef_to_Flxcoef(comp(x, i), p, v);
  return z;
}

// Empty coefficients become gen_0 rather than empty polynomials. The header is copied and nothing
// is trimmed, so x must already be normalised.
GEN Flxcoef_to_intcoef(GEN x) {
  long l = lg(x);
  GEN z = alloc_typed((ulong)l, t_POL);
  z[1] = x[1];
  for (long i = 2; i < l; i++) {
    GEN c = comp(x, i);
    z[i] = (long)(lg(c) == 2 ? gen_0 : Flx_to_intpol(c));
  }
  return z;
}

GEN Flxvec_to_Flxcoefpol(GEN v, long w, ulong sv) {
  long l = lg(v) + 1;
  GEN z = pol_alloc(l, w);
  for (long i = 2; i < l; i++) z[i] = (long)Flv_as_Flx(comp(v, i - 1), sv);
  return FlxX_renormalize(z, l);
}

// Packs x into one Flx by substituting t^N for X. Residues have degree at most deg T - 1, so a
// product of two has at most N = 2 deg T - 1 coefficients and neighbouring slots never mix. For
// deg T = 3, N is 5 and the coefficients start at positions 0, 5 and 10. The coefficients must be
// reduced modulo T, and T must not be constant, as N would be -1.
GEN FlxX_to_kron(GEN x, GEN T) {
  long N = 2 * Flx_degree(T) - 1, l = lg(x);
  ulong sv = Flx_varword(T);
  if (l == 2) return Flx_zero_var(sv);
  long last = lg(comp(x, l - 1)) - 2;
  // The top coefficient takes just its own length instead of a full slot, so the packed polynomial
  // ends on its leading word.
  long n = (l - 3) * N + last;
  GEN z = flx_new(n, sv);
  for (long i = 0; i < n; i++) z[i + 2] = 0;
  for (long k = 0; k < l - 2; k++) {
    GEN c = comp(x, k + 2);
    long lc = lg(c) - 2;
    for (long j = 0; j < lc; j++) z[k * N + j + 2] = c[j + 2];
  }
  return Flx_trim(z);
}

// Undoes the packing after a product: blocks of N words are cut out and brought back below deg T.
// With n = 12 and N = 5 there are m = 3 blocks, the last of 2 words. The result is in variable 0,
// so callers set the one they want.
GEN FlxX_from_kron(GEN z, GEN T, ulong p) {
  long N = 2 * Flx_degree(T) - 1, n = lg(z) - 2;
  long m = (n + N - 1) / N;
  ulong sv = Flx_varword(T);
  GEN x = pol_alloc(m + 2, 0);
  for (long k = 0; k < m; k++) {
    long len = n - k * N < N ? n - k * N : N;
    GEN c = flx_new(len, sv);
    for (long j = 0; j < len; j++) c[j + 2] = z[k * N + j + 2];
    Flx_trim(c);
    x[k + 2] = (long)(Flx_degree(c) >= Flx_degree(T) ? Flx_remainder(c, T, p) : c);
  }
  return FlxX_renormalize(x, m + 2);
}

// Both operands need coefficients already reduced modulo T, or their slots would overlap in the
// product.
GEN FlxqX_prod(GEN x, GEN y, GEN T, ulong p) {
  const ulong av = avma;
  GEN kx = FlxX_to_kron(x, T), ky = FlxX_to_kron(y, T);
  GEN z = FlxX_from_kron(Flx_times(kx, ky, p), T, p);
  set_varn(z, varn(x));
  return gerepile_obj(av, z);
}

// Every coefficient reduced modulo T, renormalised.
static GEN flxX_reduce(GEN x, GEN T, ulong p) {
  long l = lg(x);
  GEN z = alloc_typed((ulong)l, t_POL);
  z[1] = x[1];
  for (long i = 2; i < l; i++) z[i] = (long)Flx_remainder(comp(x, i), T, p);
  return FlxX_renormalize(z, l);
}

// F_p[t]/(T) on Flx coefficients: the products of a coefficient summed
// unreduced modulo T and reduced once.
struct flxq_div_ring {
  GEN T;
  ulong p;
  long vx;
  ulong sv;  // the variable word of T, which every coefficient takes
  GEN start(GEN c) const { return c; }
  // Leaving the sum unreduced costs no growth: for reduced operands the degree stays at most 2 deg
  // T - 2 however many products are subtracted, and finish takes one remainder for them all.
  GEN sub_mul(GEN s, GEN a, GEN b) const { return Flx_minus(s, Flx_times(a, b, p), p); }
  GEN finish(GEN s) const { return Flx_remainder(s, T, p); }
  GEN times(GEN s, GEN inv) const { return Flxq_product(s, inv, T, p); }
  bool is_zero(GEN s) const { return lg(s) == 2; }
  GEN keep(ulong av, GEN s) const { return gerepile_leaf(av, s); }
  GEN pol(long l) const { return pol_alloc(l, vx); }
  GEN zero() const { return zero_pol(vx); }
  void seal(GEN z) const {
    for (long i = 2; i < lg(z); i++) compref(z, i)[1] = (long)sv;
  }
};

// Degrees are lengths minus 3, so a zero y has dy = -1. The mode is DIV_QUOT, DIV_REM, DIV_EXACT
// or the place where the remainder goes.
GEN FlxqX_euclid(GEN x, GEN y, GEN T, ulong p, GEN* mode) {
  const ulong av = avma;
  long dx = lg(x) - 3, dy = lg(y) - 3, vx = varn(x);
  if (dy < 0) vesk_error(e_DIVZERO);
  if (dx < dy) {
    if (mode == DIV_QUOT) return zero_pol(vx);  // no remainder to reduce
    // The quotient is zero and the remainder is x itself, but its coefficients still have to be
    // reduced modulo T.
    return division_by_larger(flxX_reduce(x, T, p), mode, av, [vx] { return zero_pol(vx); });
  }
  GEN lead = comp(y, dy + 2);
  GEN inv = nullptr;
  // For a leading coefficient equal to 1, inv stays null and the division is spared a product per
  // quotient term. One that is not invertible modulo T raises the error of Flxq_inv.
  if (!(lg(lead) == 3 && lead[2] == 1)) inv = Flxq_inv(lead, T, p);
  return pol_divrem_schoolbook(x, y, inv, mode, av, flxq_div_ring{T, p, vx, Flx_varword(T)});
}

// Euclid's algorithm for a T that may be reducible: a leading coefficient that is not invertible
// modulo T gives a null result instead of an error. Otherwise the gcd comes back monic, except
// that when one operand is zero the other is copied as it stands.
GEN FlxqX_safegcd(GEN x, GEN y, GEN T, ulong p) {
  const ulong av = avma, lim = gc_limit(av);
  if (lg(x) == 2) return gdup(y);
  if (lg(y) == 2) return gdup(x);
  GEN a = x, b = y;
  if (lg(a) < lg(b)) std::swap(a, b);
  GEN inv;
  for (;;) {
    GEN u, v, d = Flx_bezout(pol_lead(b), T, p, &u, &v);
    if (Flx_degree(d) != 0) {
      avma = av;
      return nullptr;
    }
    inv = Flx_scale(u, W_invmod((ulong)d[2], p), p);
    long db = lg(b) - 3;
    // Each turn subtracts c X^sh b to cancel the leading term of a. That term is not computed, z
    // being one word shorter than a, so the degree drops every time and the loop ends. With da = 5
    // and db = 3, sh is 2: coefficients 2 to 4 change, while 0 and 1 are shared with the old a.
    while (lg(a) - 3 >= db) {
      long da = lg(a) - 3, sh = da - db;
      GEN c = Flxq_product(pol_lead(a), inv, T, p);
      GEN z = alloc_typed((ulong)da + 2, t_POL);
      z[1] = a[1];
      for (long i = 0; i < da; i++) {
        GEN ai = comp(a, i + 2);
        if (i >= sh) ai = Flx_remainder(Flx_minus(ai, Flx_times(c, comp(b, i - sh + 2), p), p), T, p);
        z[i + 2] = (long)ai;
      }
      a = FlxX_renormalize(z, da + 2);
      if (lg(a) == 2) break;
      if (avma < lim) {
        if (debugmem_level > 1) vesk_warn(e_WARNMEM, "FlxqX_safegcd");
        // inv must survive along with a and b: the remaining turns use it, and so does the final
        // scaling.
        gerepile_all(av, 3, &a, &b, &inv);
      }
    }
    // Leaving before the swap keeps b as the last nonzero divisor and inv as the inverse of its
    // leading coefficient, which the scaling below relies on.
    if (lg(a) == 2) break;
    std::swap(a, b);
  }
  // b, made monic.
  long l = lg(b);
  GEN z = alloc_typed((ulong)l, t_POL);
  z[1] = b[1];
  for (long i = 2; i < l - 1; i++) z[i] = (long)Flxq_product(comp(b, i), inv, T, p);
  z[l - 1] = (long)Flx_const(1 % p, Flx_varword(T));
  return gerepile_obj(av, z);
}

// ---------------------------------------------------------------------------
// Powering modulo S over F_q, in Kronecker form.

namespace {
struct flxqX_pow_data {
  GEN S, T;
  ulong p;
  long v;
};
}  // namespace

// Brings a packed product back to a packed residue: unpack, divide by S, pack again. The power
// loop thus handles plain Flx throughout. The variable is set before the division because
// unpacking leaves variable 0.
static GEN kron_reduce_S(const flxqX_pow_data* D, GEN z) {
  GEN x = FlxX_from_kron(z, D->T, D->p);
  set_varn(x, D->v);
  x = FlxqX_euclid(x, D->S, D->T, D->p, DIV_REM);
  return FlxX_to_kron(x, D->T);
}

static GEN kron_sqr_cb(void* d, GEN z) {
  const flxqX_pow_data* D = (const flxqX_pow_data*)d;
  return kron_reduce_S(D, Flx_square(z, D->p));
}

static GEN kron_mul_cb(void* d, GEN z, GEN w) {
  const flxqX_pow_data* D = (const flxqX_pow_data*)d;
  return kron_reduce_S(D, Flx_times(z, w, D->p));
}

static GEN flxX_one(long v, GEN T, ulong p) {
  GEN z = pol_alloc(3, v);
  z[2] = (long)Flx_const(1 % p, Flx_varword(T));
  return z;
}

GEN FlxqX_pow_generic(GEN x, GEN n, GEN S, GEN T, ulong p) {
  const ulong av = avma;
  long v = varn(x);
  if (sgn(n) < 0) vesk_error(e_BUG, "FlxqX_pow_generic");
  if (!sgn(n)) return flxX_one(v, T, p);
  // This also reduces the coefficients modulo T, even when x has lower degree than S, as the
  // packing below requires.
  x = FlxqX_euclid(x, S, T, p, DIV_REM);
  flxqX_pow_data D{S, T, p, v};
  GEN z = leftright_pow_sm(FlxX_to_kron(x, T), n, &D, kron_sqr_cb, kron_mul_cb);
  z = FlxX_from_kron(z, T, p);
  set_varn(z, v);
  return gerepile_obj(av, z);
}

// A polynomial in X with Flx coefficients in Y (ny coefficients at most),
// rewritten as a polynomial in Y with Flx coefficients in X.
static GEN flxX_transpose(GEN x, long ny, long vx, ulong svy) {
  // Coefficient j of the result gathers the Y^j terms of x. For (1 + 2Y) + 3Y X and ny = 2 it is 1
  // + (2 + 3X) Y. Terms in Y^ny and above are lost, so ny must exceed the degrees in Y.
  long lx = lg(x);
  GEN z = pol_alloc(ny + 2, (long)(svy >> VARN_SHIFT));
  for (long j = 0; j < ny; j++) {
    GEN c = flx_new(lx - 2, varn_field(vx));
    for (long i = 2; i < lx; i++) {
      GEN a = comp(x, i);
      c[i] = j + 2 < lg(a) ? a[j + 2] : 0;
    }
    z[j + 2] = (long)Flx_trim(c);
  }
  return FlxX_renormalize(z, ny + 2);
}

namespace {
struct flxq_gen_data {
  GEN S, T;  // S in Y (the coefficients' variable), T in X
  ulong p;
  long vx;
};
}  // namespace

// The product in Kronecker form over S, cut into blocks reduced modulo S,
// then reduced modulo T in X through the exchange of the two variables.
static GEN kron2_reduce(const flxq_gen_data* D, GEN z) {
  GEN x = FlxX_from_kron(z, D->S, D->p);
  set_varn(x, D->vx);
  ulong svS = Flx_varword(D->S);
  // The blocks were just reduced modulo S, so deg S coefficients in Y hold them without loss.
  long ny = Flx_degree(D->S);
  GEN y = flxX_transpose(x, ny, D->vx, svS);
  long l = lg(y);
  for (long i = 2; i < l; i++) {
    GEN c = comp(y, i);
    // T has word coefficients, free of Y, so reducing modulo T can be done on one power of Y at a
    // time with the plain Flx remainder.
    if (Flx_degree(c) >= Flx_degree(D->T)) {
      c = Flx_remainder(c, D->T, D->p);
      c[1] = (long)varn_field(D->vx);
      y[i] = (long)c;
    }
  }
  y = FlxX_renormalize(y, l);
  long nx = Flx_degree(D->T);
  x = flxX_transpose(y, nx > 0 ? nx : 1, (long)(svS >> VARN_SHIFT), varn_field(D->vx));
  return FlxX_to_kron(x, D->S);
}

static GEN kron2_sqr_cb(void* d, GEN z) {
  const flxq_gen_data* D = (const flxq_gen_data*)d;
  return kron2_reduce(D, Flx_square(z, D->p));
}

static GEN kron2_mul_cb(void* d, GEN z, GEN w) {
  const flxq_gen_data* D = (const flxq_gen_data*)d;
  return kron2_reduce(D, Flx_times(z, w, D->p));
}

// Raises x, a polynomial in X with coefficients modulo S, to the power n modulo T. The exponent
// must not be negative, and n = 0 gives 1 without any reduction.
GEN Flxq_pow_generic(GEN x, GEN n, GEN S, GEN T, ulong p) {
  const ulong av = avma;
  long vx = varn(x);
  if (sgn(n) < 0) vesk_error(e_BUG, "Flxq_pow_generic");
  if (!sgn(n)) return flxX_one(vx, S, p);
  flxq_gen_data D{S, T, p, vx};
  // Reduce x first: the Kronecker blocks only hold residues modulo S.
  GEN z = kron2_reduce(&D, FlxX_to_kron(flxX_reduce(x, S, p), S));
  z = leftright_pow_sm(z, n, &D, kron2_sqr_cb, kron2_mul_cb);
  z = FlxX_from_kron(z, S, p);
  set_varn(z, vx);
  return gerepile_obj(av, z);
}

// ---------------------------------------------------------------------------
// Product trees.

namespace {
struct flxqX_tree_data {
  GEN T;
  ulong p;
};
}  // namespace

static GEN flxqX_tree_mul(void* d, GEN x, GEN y) {
  const flxqX_tree_data* D = (const flxqX_tree_data*)d;
  return FlxqX_prod(x, y, D->T, D->p);
}

// The entries must have coefficients reduced modulo T, as FlxqX_prod packs them. An empty vector
// gives the constant 1 in variable 0.
GEN FlxqXV_prodtree(GEN v, GEN T, ulong p) {
  const ulong av = avma;
  flxqX_tree_data D{T, p};
  if (lg(v) == 1) return flxX_one(0, T, p);
  return gerepile_obj(av, vec_prod_tree_fn(v, flxqX_tree_mul, &D));
}

// Multiplies the factors X - a_i pairwise in a tree, so a repeated root counts as often as it
// occurs. The roots are negated but not reduced, so they must be residues modulo T on entry. With
// no roots the result is 1 in variable v.
GEN FlxqX_from_roots(GEN a, GEN T, ulong p, long v) {
  const ulong av = avma;
  long n = lg(a) - 1;
  if (!n) return flxX_one(v, T, p);
  ulong sv = Flx_varword(T);
  GEN w = alloc_typed((ulong)n + 1, t_VEC);
  for (long i = 1; i <= n; i++) {
    GEN f = pol_alloc(4, v);
    GEN c = Flx_negate(comp(a, i), p);
    c[1] = (long)sv;
    f[2] = (long)c;
    f[3] = (long)Flx_const(1 % p, sv);
    w[i] = (long)f;
  }
  flxqX_tree_data D{T, p};
  return gerepile_obj(av, vec_prod_tree_fn(w, flxqX_tree_mul, &D));
}

}  // namespace vesk
