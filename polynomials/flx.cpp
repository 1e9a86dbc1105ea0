// Word-size polynomials mod p: representation, conversions, sums and
// scalings, products and squares (schoolbook, Karatsuba, and one integer
// product when no convolution sum can carry), Euclidean division and the
// inverse series that replaces it for a fixed divisor.
#include <utility>

#include "generic/generic.h"
#include "polynomials/polynomials_local.h"

namespace vesk {

// ---------------------------------------------------------------------------
// Representation.

GEN Flx_trim(GEN x) {
  // Index 1 holds the variable word, so the scan stops at i = 1 for the zero polynomial, whose
  // length becomes 2. With length 6 and coefficients 5, 0, 3, 0 it stops at i = 4 and the length
  // becomes 5.
  long l = lg(x), i = l - 1;
  while (i > 1 && x[i] == 0) i--;
  if (i + 1 < l) {
    // The object shrinks where it stands and keeps its address, so the words between its new and
    // old ends are handed to stack_filler.
    stack_filler(x + l, x + i + 1);
    set_lg(x, (ulong)(i + 1));
  }
  return x;
}

GEN Flx_zero_var(ulong sv) { return flx_new(0, sv); }

// c is stored as given and must already be a residue. Zero takes the other route because a stored
// zero leading coefficient would break the rule that the zero polynomial is the one of length 2.
GEN Flx_const(ulong c, ulong sv) {
  if (!c) return Flx_zero_var(sv);
  GEN z = flx_new(1, sv);
  z[2] = (long)c;
  return z;
}

GEN Flx_monomial_x(ulong sv) {
  GEN z = flx_new(2, sv);
  z[2] = 0;
  z[3] = 1;
  return z;
}

GEN Flx_const_int(GEN c, ulong p, long v) {
  return Flx_const(Z_mod_word(c, p), varn_field(v));
}

GEN Flx_copy(GEN x) {
  long l = lg(x);
  GEN z = alloc_typed((ulong)l, t_VECSMALL);
  for (long i = 1; i < l; i++) z[i] = x[i];
  return z;
}

// ---------------------------------------------------------------------------
// Conversions.

GEN Flx_to_intpol(GEN x) {
  long l = lg(x);
  GEN z = alloc_typed((ulong)l, t_POL);
  // The sign is read off the length, which is right only for a trimmed x, where length 2 means
  // zero.
  z[1] = (long)(Flx_varword(x) | (l > 2 ? sign_field(1) : 0));
  for (long i = 2; i < l; i++) z[i] = (long)int_from_uword((ulong)x[i]);
  return z;
}

// Overwrites the coefficient words of x with pointers to integers and then retypes x, so the
// caller must no longer use x as a word polynomial. The length is unchanged.
GEN Flx_to_intpol_inplace(GEN x) {
  long l = lg(x);
  for (long i = 2; i < l; i++) x[i] = (long)int_from_uword((ulong)x[i]);
  set_typ(x, t_POL);
  x[1] = (long)(Flx_varword(x) | (l > 2 ? sign_field(1) : 0));
  return x;
}

GEN Flv_to_intvec(GEN v) {
  long l = lg(v);
  GEN z = alloc_typed((ulong)l, t_COL);
  for (long i = 1; i < l; i++) z[i] = (long)int_from_uword((ulong)v[i]);
  return z;
}

GEN Flm_to_intmat(GEN m) {
  return map_components(m, [](GEN c) { return Flv_to_intvec(c); });
}

GEN Flx_vec_to_intpol_vec(GEN v) {
  long l = lg(v);
  GEN z = alloc_typed((ulong)l, t_COL);
  for (long i = 1; i < l; i++) z[i] = (long)Flx_to_intpol(comp(v, i));
  return z;
}

GEN Flx_mat_to_intpol_mat(GEN m) {
  long l = lg(m);
  GEN z = alloc_typed((ulong)l, t_MAT);
  for (long j = 1; j < l; j++) z[j] = (long)Flx_vec_to_intpol_vec(comp(m, j));
  return z;
}

// The result has exactly n entries: 3 + 5X with n = 4 gives (3, 5, 0, 0), while coefficients of
// degree n and above are dropped.
GEN Flx_to_Flv(GEN x, long n) {
  if (typ(x) != t_VECSMALL) vesk_error(e_TYPE, "Flx_to_Flv");
  long l = lg(x) - 2;
  GEN z = alloc_typed((ulong)n + 1, t_VECSMALL);
  for (long i = 0; i < n; i++) z[i + 1] = i < l ? x[i + 2] : 0;
  return z;
}

// Copies the entries, then trims, since a vector may end in zeros that a polynomial must not keep
// as leading coefficients.
GEN Flv_as_Flx(GEN v, ulong sv) {
  long n = lg(v) - 1;
  GEN z = flx_new(n, sv);
  for (long i = 0; i < n; i++) z[i + 2] = v[i + 1];
  return Flx_trim(z);
}

GEN Flv_vec_to_Flx_vec(GEN v, ulong sv) {
  long l = lg(v);
  GEN z = alloc_typed((ulong)l, t_VEC);
  for (long i = 1; i < l; i++) z[i] = (long)Flv_as_Flx(comp(v, i), sv);
  return z;
}

// Trimming is needed because leading coefficients can be divisible by p: 7X^2 + 3 modulo 7 becomes
// the constant 3, of length 3.
GEN ZX_modp_Flx(GEN x, ulong p) {
  long l = lg(x);
  GEN z = flx_new(l - 2, (ulong)x[1] & VARN_MASK);
  for (long i = 2; i < l; i++) z[i] = (long)Z_mod_word(comp(x, i), p);
  return Flx_trim(z);
}

GEN intmat_to_Flm(GEN x, ulong p) {
  long l = lg(x);
  GEN z = alloc_typed((ulong)l, t_MAT);
  for (long j = 1; j < l; j++) {
    GEN c = comp(x, j);
    long m = lg(c);
    GEN d = alloc_typed((ulong)m, t_VECSMALL);
    // Columns keep their full length and are not trimmed, because a trailing zero is a matrix
    // entry and not a missing degree.
    for (long i = 1; i < m; i++) d[i] = (long)Z_mod_word(comp(c, i), p);
    z[j] = (long)d;
  }
  return z;
}

// ---------------------------------------------------------------------------
// Sums, differences, scalings.

GEN Flx_addspec(const long* x, const long* y, ulong p, long nx, long ny) {
  if (nx < ny) {
    std::swap(x, y);
    std::swap(nx, ny);
  }
  GEN z = flx_new(nx, 0);
  long i = 0;
  for (; i < ny; i++) z[i + 2] = (long)W_addmod_wide((ulong)x[i], (ulong)y[i], p);
  for (; i < nx; i++) z[i + 2] = x[i];
  return Flx_trim(z);
}

// Operands cannot be swapped as in the sum, so there are two tail loops, of which at most one
// runs: the excess of x is copied, the excess of y negated.
GEN Flx_subspec(const long* x, const long* y, ulong p, long nx, long ny) {
  long n = nx > ny ? nx : ny, m = nx < ny ? nx : ny;
  GEN z = flx_new(n, 0);
  long i = 0;
  for (; i < m; i++) z[i + 2] = (long)W_submod((ulong)x[i], (ulong)y[i], p);
  for (; i < nx; i++) z[i + 2] = x[i];
  for (; i < ny; i++) z[i + 2] = (long)W_negmod((ulong)y[i], p);
  return Flx_trim(z);
}

GEN Flx_negspec(const long* x, ulong p, long n) {
  GEN z = flx_new(n, 0);
  for (long i = 0; i < n; i++) z[i + 2] = (long)W_negmod((ulong)x[i], p);
  return Flx_trim(z);
}

GEN Flx_plus(GEN x, GEN y, ulong p) {
  GEN z = Flx_addspec(x + 2, y + 2, p, lg(x) - 2, lg(y) - 2);
  // The sum was built with variable word 0; the longer operand supplies the real one, x winning a
  // tie.
  z[1] = lg(x) >= lg(y) ? x[1] : y[1];
  return z;
}

GEN Flx_minus(GEN x, GEN y, ulong p) {
  GEN z = Flx_subspec(x + 2, y + 2, p, lg(x) - 2, lg(y) - 2);
  z[1] = x[1];
  return z;
}

GEN Flx_negate(GEN x, ulong p) {
  GEN z = Flx_negspec(x + 2, p, lg(x) - 2);
  z[1] = x[1];
  return z;
}

GEN Flx_scale(GEN x, ulong c, ulong p) {
  if (!c) return Flx_zero_var(Flx_varword(x));
  long l = lg(x);
  GEN z = flx_new(l - 2, (ulong)x[1]);
  // With both factors under 2^16 the product fits 32 bits, so a plain multiplication and one
  // remainder suffice. This relies on the coefficients of x being below p.
  if (p < 65536 && c < 65536) {
    for (long i = 2; i < l; i++) z[i] = (long)((c * (ulong)x[i]) % p);
  } else {
    for (long i = 2; i < l; i++) z[i] = (long)W_mulmod(c, (ulong)x[i], p);
  }
  return Flx_trim(z);
}

// Returns x itself, not a copy, when it is zero or already monic, so the result may share storage
// with the argument. Otherwise the leading coefficient must be invertible mod p.
GEN Flx_make_monic(GEN x, ulong p) {
  if (lg(x) == 2) return x;
  ulong lc = Flx_lead(x);
  if (lc == 1) return x;
  return Flx_scale(x, W_invmod(lc, p), p);
}

// x X^d + y.
GEN Flx_addshift(GEN x, GEN y, ulong p, long d) {
  long lx = lg(x) - 2, ly = lg(y) - 2;
  if (!lx) return Flx_copy(y);
  // The two ranges may overlap or leave a gap, which is filled with zeros: x = 1 + X, y = 3, d = 2
  // gives n = 4 and 3 + 0X + X^2 + X^3.
  long n = lx + d > ly ? lx + d : ly;
  GEN z = flx_new(n, (ulong)y[1]);
  for (long i = 0; i < n; i++) {
    ulong a = i < ly ? (ulong)y[i + 2] : 0;
    ulong b = (i >= d && i - d < lx) ? (ulong)x[i - d + 2] : 0;
    z[i + 2] = (long)W_addmod_wide(a, b, p);
  }
  return Flx_trim(z);
}

// ---------------------------------------------------------------------------
// Products.

// The convolution sums of na by nb residues never reach 2^32.
static inline bool kron_no_carry(ulong p, long nb) {
  // The square is taken in 64 bits, and rejecting it once it reaches 2^32 keeps the next product
  // from wrapping. nb must be the shorter length, as no sum has more terms than that. For p = 1009
  // the square is 1016064, so nb may go up to 4227.
  uint64_t q = (uint64_t)(p - 1) * (p - 1);
  if (q >> 32) return false;
  return q * (uint64_t)nb < ((uint64_t)1 << 32);
}

// The n coefficients of a product read from the limbs of the integer z
// (the constant coefficient most significant), reduced modulo p, after v
// zero coefficients, into the prepared result r.
static void kron_unpack(GEN r, GEN z, long n, long v, ulong p) {
  // Reading is aligned on the least significant limb, so if the integer has fewer than n limbs the
  // missing top ones count as zero low-degree coefficients.
  long lz = z == gen_0 ? 2 : lgefint(z);
  for (long i = 0; i < v; i++) r[i + 2] = 0;
  for (long k = 0; k < n; k++) {
    long idx = lz - n + k;
    ulong c = idx >= 2 ? (ulong)z[idx] : 0;
    r[k + v + 2] = (long)(p == 2 ? (c & 1) : c % p);
  }
}

// Reads each array as an integer in base 2^32 whose top limb is the constant coefficient. As no
// limb sum carries, the limbs of the product are the convolution sums: (1 + 2X)(3 + 4X) gives
// limbs 3, 10, 8. The caller must have checked kron_no_carry.
static GEN flx_mul_kron(const long* a, const long* b, ulong p, long na, long nb, long v) {
  long n = na + nb - 1;
  GEN r = flx_new(n + v, 0);
  GEN z = Z_mul_limbs(a, b, na, nb);
  kron_unpack(r, z, n, v, p);
  // r was allocated before the integer product, so resetting the stack pointer to r discards the
  // product and keeps the result.
  avma = (ulong)r;
  return Flx_trim(r);
}

static GEN flx_sqr_kron(const long* a, ulong p, long n, long v) {
  long m = 2 * n - 1;
  GEN r = flx_new(m + v, 0);
  GEN z = Z_sqr_limbs(a, n);
  kron_unpack(r, z, m, v, p);
  avma = (ulong)r;
  return Flx_trim(r);
}

// Length of the shorter operand from which the transform is used, provided L_mul_ntt_fits accepts
// the lengths and the single integer product was not already chosen.
long Flx_ntt_limit = 900;

// By the transform of the integer products, the coefficients reduced
// modulo p at the end; b null: the square of a.
static GEN flx_mul_ntt(const long* a, const long* b, ulong p, long na, long nb, long v) {
  long n = na + nb - 1;
  GEN z = flx_new(n + v, 0);
  for (long i = 0; i < v; i++) z[i + 2] = 0;
  Flv_mul_ntt((ulong*)z + 2 + v, (const ulong*)a, na, b ? (const ulong*)b : nullptr, nb, p);
  return Flx_trim(z);
}

// na >= nb >= 1.
static GEN flx_mul_school(const long* a, const long* b, ulong p, long na, long nb, long v) {
  long n = na + nb - 1;
  GEN z = flx_new(n + v, 0);
  for (long i = 0; i < v; i++) z[i + 2] = 0;
  long* c = z + 2 + v;
  const ulong* A = (const ulong*)a;
  const ulong* B = (const ulong*)b;
  if (p <= MAX_SMALL_PRIME) {
    for (long k = 0; k < n; k++) {
      // The bounds keep both j and k - j inside their arrays. With na = 4, nb = 2 and k = 4, jlo =
      // jhi = 1, leaving the single term B[1] A[3].
      long jlo = k - na + 1 > 0 ? k - na + 1 : 0, jhi = k < nb - 1 ? k : nb - 1;
      ulong s = 0;
      for (long j = jlo; j <= jhi; j++)
        if (B[j]) s = fl_acc_small(s, B[j], A[k - j], p);
      c[k] = (long)(s % p);
    }
  } else {
    for (long k = 0; k < n; k++) {
      long jlo = k - na + 1 > 0 ? k - na + 1 : 0, jhi = k < nb - 1 ? k : nb - 1;
      fl_acc s;
      for (long j = jlo; j <= jhi; j++)
        if (B[j]) s.add(B[j], A[k - j]);
      c[k] = (long)s.mod(p);
    }
  }
  return Flx_trim(z);
}

// c0 + c1 X^m + c2 X^(2m) after v zeros, c1 given as s - c0 - c2 when sub.
static GEN kara_assemble(GEN c0, GEN s, GEN c2, long m, long n, long v, ulong p, bool sub) {
  GEN z = flx_new(n + v, 0);
  for (long i = 0; i < n + v; i++) z[i + 2] = 0;
  ulong* r = (ulong*)z + 2 + v;
  long l0 = lg(c0) - 2, ls = lg(s) - 2, l2 = c2 ? lg(c2) - 2 : 0;
  // This loop stores while the later ones add or subtract, so it has to come first. The blocks
  // overlap, and the zero fill above gives the others a defined start.
  for (long i = 0; i < l0; i++) r[i] = (ulong)c0[i + 2];
  for (long i = 0; i < ls; i++) r[i + m] = W_addmod_wide(r[i + m], (ulong)s[i + 2], p);
  if (sub) {
    for (long i = 0; i < l0; i++) r[i + m] = W_submod(r[i + m], (ulong)c0[i + 2], p);
    for (long i = 0; i < l2; i++) r[i + m] = W_submod(r[i + m], (ulong)c2[i + 2], p);
  }
  for (long i = 0; i < l2; i++) r[i + 2 * m] = W_addmod_wide(r[i + 2 * m], (ulong)c2[i + 2], p);
  return Flx_trim(z);
}

static GEN flx_mul_kara(const long* a, const long* b, ulong p, long na, long nb, long v) {
  const ulong av = avma;
  // The split is at the upper half, m = 3 for na = 5, so the low part is never shorter than the
  // high one. If b reaches past m, three half-size products replace four; otherwise b stays whole
  // and two products are enough. In the first case na >= 2m - 1 and nb >= m + 1, so n >= 3m - 1
  // and the middle product, ending at index 3m - 2, fits.
  long m = na - na / 2, n = na + nb - 1;
  long n0a = m;
  while (n0a && !a[n0a - 1]) n0a--;
  GEN z;
  if (nb > m) {
    long n0b = m;
    while (n0b && !b[n0b - 1]) n0b--;
    GEN c0 = Flx_mul_raw(a, b, p, n0a, n0b);
    GEN c2 = Flx_mul_raw(a + m, b + m, p, na - m, nb - m);
    GEN sa = Flx_addspec(a, a + m, p, n0a, na - m);
    GEN sb = Flx_addspec(b, b + m, p, n0b, nb - m);
    GEN c1 = Flx_mul_raw(sa + 2, sb + 2, p, lg(sa) - 2, lg(sb) - 2);
    z = kara_assemble(c0, c1, c2, m, n, v, p, true);
  } else {
    GEN c0 = Flx_mul_raw(a, b, p, n0a, nb);
    GEN c1 = Flx_mul_raw(a + m, b, p, na - m, nb);
    z = kara_assemble(c0, c1, nullptr, m, n, v, p, false);
  }
  // Moves the result up to the mark taken on entry, which drops the partial products and sums of
  // this level of the recursion.
  return gerepile_leaf(av, z);
}

// Strips low zero coefficients into the shift v and orders the operands by length before choosing
// a method, as the helpers expect na >= nb >= 1. Stripping also gives the integer product a
// nonzero top limb. Inputs may have zero leading coefficients, since each helper trims its result.
GEN Flx_mul_raw(const long* a, const long* b, ulong p, long na, long nb) {
  long v = 0;
  while (na && !a[0]) a++, na--, v++;
  while (nb && !b[0]) b++, nb--, v++;
  if (na < nb) {
    std::swap(a, b);
    std::swap(na, nb);
  }
  if (!nb) return Flx_zero_var(0);
  if (na > 30 && kron_no_carry(p, nb)) return flx_mul_kron(a, b, p, na, nb, v);
  if (nb >= Flx_ntt_limit && L_mul_ntt_fits(na, nb)) return flx_mul_ntt(a, b, p, na, nb, v);
  if (nb < Flx_mul_limit) return flx_mul_school(a, b, p, na, nb, v);
  return flx_mul_kara(a, b, p, na, nb, v);
}

static GEN flx_sqr_school(const long* a, ulong p, long n, long v) {
  long m = 2 * n - 1;
  GEN z = flx_new(m + v, 0);
  for (long i = 0; i < v; i++) z[i + 2] = 0;
  long* c = z + 2 + v;
  const ulong* A = (const ulong*)a;
  for (long k = 0; k < m; k++) {
    long ilo = k - n + 1 > 0 ? k - n + 1 : 0;
    // Each unordered pair i < k - i is summed once and doubled, and the square of the middle term
    // is added for even k. With n = 4, k = 4 gives A[1] A[3] doubled plus A[2]^2, and k = 5 gives
    // A[2] A[3] doubled.
    long ihi = (k + 1) / 2 - 1;  // i < k - i
    ulong s;
    if (p <= MAX_SMALL_PRIME) {
      s = 0;
      for (long i = ilo; i <= ihi; i++)
        if (A[i]) s = fl_acc_small(s, A[i], A[k - i], p);
      s %= p;
      s = (s << 1) % p;
      if (!(k & 1)) s = (s + A[k >> 1] * A[k >> 1]) % p;
    } else {
      fl_acc t;
      for (long i = ilo; i <= ihi; i++)
        if (A[i]) t.add(A[i], A[k - i]);
      s = t.mod(p);
      s = W_addmod_wide(s, s, p);
      if (!(k & 1)) s = W_addmod_wide(s, W_mulmod(A[k >> 1], A[k >> 1], p), p);
    }
    c[k] = (long)s;
  }
  return Flx_trim(z);
}

static GEN flx_sqr_kara(const long* a, ulong p, long n, long v) {
  const ulong av = avma;
  long m = n - n / 2, nz = 2 * n - 1;
  long n0 = m;
  while (n0 && !a[n0 - 1]) n0--;
  GEN c0 = Flx_sqr_raw(a, p, n0);
  GEN c2 = Flx_sqr_raw(a + m, p, n - m);
  GEN z;
  if (p == 2) {
    // The middle term 2 a0 a1 vanishes.
    GEN e = Flx_zero_var(0);
    z = kara_assemble(c0, e, c2, m, nz, v, p, false);
  } else {
    // Squaring a0 + a1 gives c0 + c2 plus the middle term, so one further squaring replaces the
    // product a0 a1; kara_assemble subtracts the two known squares.
    GEN s = Flx_addspec(a, a + m, p, n0, n - m);
    GEN c1 = Flx_sqr_raw(s + 2, p, lg(s) - 2);
    z = kara_assemble(c0, c1, c2, m, nz, v, p, true);
  }
  return gerepile_leaf(av, z);
}

// Each stripped low zero shifts the square by two degrees, hence v += 2.
GEN Flx_sqr_raw(const long* a, ulong p, long n) {
  long v = 0;
  while (n && !a[0]) a++, n--, v += 2;
  if (!n) return Flx_zero_var(0);
  if (n > 30 && kron_no_carry(p, n)) return flx_sqr_kron(a, p, n, v);
  if (n >= Flx_ntt_limit && L_mul_ntt_fits(n, n)) return flx_mul_ntt(a, nullptr, p, n, n, v);
  if (n >= Flx_sqr_limit) return flx_sqr_kara(a, p, n, v);
  return flx_sqr_school(a, p, n, v);
}

GEN Flx_times(GEN x, GEN y, ulong p) {
  GEN z = Flx_mul_raw(x + 2, y + 2, p, lg(x) - 2, lg(y) - 2);
  z[1] = (long)Flx_varword(x);
  return z;
}

GEN Flx_square(GEN x, ulong p) {
  GEN z = Flx_sqr_raw(x + 2, p, lg(x) - 2);
  z[1] = (long)Flx_varword(x);
  return z;
}

// Binary powering from the low bit, with x running through successive squares: n = 5 multiplies y
// by x, skips x^2, then multiplies by x^4. Leaving the loop before squaring saves a last unused
// square.
GEN Flx_power(GEN x, ulong n, ulong p) {
  const ulong av = avma, lim = gc_limit(av);
  GEN y = Flx_const(1 % p, Flx_varword(x));
  if (!n) return y;
  for (;;) {
    if (n & 1) y = Flx_times(y, x, p);
    n >>= 1;
    if (!n) break;
    x = Flx_square(x, p);
    if (avma < lim) {
      if (debugmem_level > 1) vesk_warn(e_WARNMEM, "Flx_power");
      // Just x and y live on to the next round, so they are what is kept when the stack passes its
      // half-way limit.
      gerepile_all(av, 2, &x, &y);
    }
  }
  return gerepile_leaf(av, y);
}

// ---------------------------------------------------------------------------
// Euclidean division.

// Quotient coefficients of x (degree dx) by y (degree dy >= 1) into q, from
// the top: each is (x_i - sum of known q_j y_(i-j)) times inv.
static void flx_quot_coeffs(ulong* q, const ulong* x, const ulong* y, long dx, long dy,
                            ulong inv, ulong p) {
  // Since j starts at k + 1, y is read below its leading coefficient, and j <= i keeps its index
  // nonnegative. Modulo 7, dividing 2X^2 + X + 6 by 3X + 1 has inv = 5: q[1] = 5 * 2 = 3, then s =
  // 3, 1 - 3 = 5 and q[0] = 5 * 5 = 4. The remainder is 6 - 4 * 1 = 2.
  long dz = dx - dy;
  if (p <= MAX_SMALL_PRIME) {
    q[dz] = inv == 1 ? x[dx] : (inv * x[dx]) % p;
    for (long i = dx - 1; i >= dy; i--) {
      long k = i - dy, jhi = dz < i ? dz : i;
      ulong s = 0;
      for (long j = k + 1; j <= jhi; j++)
        if (q[j]) s = fl_acc_small(s, q[j], y[i - j], p);
      // Adding p before x[i] keeps the unsigned difference from going below zero.
      s = (p - s % p + x[i]) % p;
      q[k] = inv == 1 ? s : (s * inv) % p;
    }
  } else {
    q[dz] = inv == 1 ? x[dx] : W_mulmod(inv, x[dx], p);
    for (long i = dx - 1; i >= dy; i--) {
      long k = i - dy, jhi = dz < i ? dz : i;
      fl_acc s;
      for (long j = k + 1; j <= jhi; j++)
        if (q[j]) s.add(q[j], y[i - j]);
      ulong t = W_submod(x[i], s.mod(p), p);
      q[k] = inv == 1 ? t : W_mulmod(t, inv, p);
    }
  }
}

// Remainder coefficient i (< dy): x_i - sum of q_j y_(i-j).
static inline ulong flx_rem_coeff(const ulong* q, const ulong* x, const ulong* y, long i,
                                  long dz, ulong p) {
  long jhi = dz < i ? dz : i;
  if (p <= MAX_SMALL_PRIME) {
    ulong s = 0;
    for (long j = 0; j <= jhi; j++)
      if (q[j]) s = fl_acc_small(s, q[j], y[i - j], p);
    return (p - s % p + x[i]) % p;
  }
  fl_acc s;
  for (long j = 0; j <= jhi; j++)
    if (q[j]) s.add(q[j], y[i - j]);
  return W_submod(x[i], s.mod(p), p);
}

static void inv_series_newton(ulong* s, const ulong* t, long n, long N, ulong p);

// Quotients of at least this many coefficients by divisors of at least this
// degree come from the inverse of the reversed divisor by Newton's
// iteration: two products instead of the quadratic schoolbook loop.
long Flx_newton_div_limit = 2000;

// x = q y + r through q = rev(rev(x) / rev(y) mod X^(dx - dy + 1)): the
// quotient and remainder of the schoolbook division.
static GEN flx_quotrem_newton(GEN x, GEN y, ulong p, GEN* mode) {
  const ulong av = avma;
  long dx = Flx_degree(x), dy = Flx_degree(y), nq = dx - dy + 1;
  ulong sv = Flx_varword(x);
  GEN S = flx_new(nq, 0);
  inv_series_newton((ulong*)S + 2, (const ulong*)y + 2, dy, nq, p);
  GEN xr = flx_new(nq, 0);
  // The quotient depends on just the top nq coefficients of x, which reversed become the low
  // coefficients of a series.
  for (long i = 0; i < nq; i++) xr[i + 2] = x[dx - i + 2];
  GEN qr = Flx_mul_raw(xr + 2, S + 2, p, nq, nq);
  long lqr = lg(qr) - 2;
  GEN z = flx_new(nq, sv);
  for (long k = 0; k < nq; k++) {
    // The product holds up to 2 nq - 1 coefficients, but those from nq on lie beyond the series
    // precision and are ignored. The bound test covers a product shortened by trimming.
    long i = nq - 1 - k;
    z[k + 2] = i < lqr ? qr[i + 2] : 0;
  }
  if (mode == DIV_QUOT) return gerepile_leaf(av, z);
  GEN P = Flx_mul_raw(z + 2, y + 2, p, nq, dy + 1);
  long lP = lg(P) - 2;
  GEN r = flx_new(dy, sv);
  // Terms of degree dy and above cancel between x and q y, so they are not computed.
  for (long i = 0; i < dy; i++) r[i + 2] = (long)W_submod((ulong)x[i + 2], i < lP ? (ulong)P[i + 2] : 0, p);
  r = Flx_trim(r);
  if (mode == DIV_REM) return gerepile_leaf(av, r);
  if (mode == DIV_EXACT) {
    if (lg(r) > 2) {
      avma = av;
      return nullptr;
    }
    return gerepile_leaf(av, z);
  }
  // Collection moves both objects, so the remainder must be stored through mode after it.
  gerepile_all(av, 2, &z, &r);
  *mode = r;
  return z;
}

// mode is either one of the markers DIV_QUOT, DIV_REM and DIV_EXACT, compared by address and never
// written through, or a place to store the remainder beside the returned quotient. With DIV_EXACT
// a null result means y does not divide x. The leading coefficient of y must be invertible mod p.
GEN Flx_quotrem(GEN x, GEN y, ulong p, GEN* mode) {
  const ulong av = avma;
  long dy = Flx_degree(y), dx = Flx_degree(x);
  ulong sv = Flx_varword(x);
  if (dy < 0) vesk_error(e_DIVZERO);
  if (dy == 0) {
    // Exact by a constant: no remainder.
    if (mode == DIV_REM) return Flx_zero_var(sv);
    ulong c = (ulong)y[2];
    GEN q = c == 1 ? Flx_copy(x) : Flx_scale(x, W_invmod(c, p), p);
    if (mode != DIV_QUOT && mode != DIV_EXACT) *mode = Flx_zero_var(sv);
    return q;
  }
  if (dx < dy) {
    if (mode == DIV_REM) return Flx_copy(x);
    // Zero is divisible by any nonzero y; a nonzero x of smaller degree is not.
    if (mode == DIV_EXACT) return dx < 0 ? Flx_zero_var(sv) : nullptr;
    if (mode != DIV_QUOT) *mode = Flx_copy(x);
    return Flx_zero_var(sv);
  }
  long dz = dx - dy;
  if (dy >= Flx_newton_div_limit && dz >= Flx_newton_div_limit) return flx_quotrem_newton(x, y, p, mode);
  ulong lc = Flx_lead(y);
  ulong inv = lc == 1 ? 1 : W_invmod(lc, p);
  const ulong* X = (const ulong*)x + 2;
  const ulong* Y = (const ulong*)y + 2;
  if (mode == DIV_REM) {
    // The remainder is allocated before the quotient, so that the quotient, mere scratch here, can
    // be dropped below it by resetting the stack pointer.
    GEN r = flx_new(dy, sv);
    GEN z = flx_new(dz + 1, sv);
    ulong* q = (ulong*)z + 2;
    flx_quot_coeffs(q, X, Y, dx, dy, inv, p);
    for (long i = 0; i < dy; i++) r[i + 2] = (long)flx_rem_coeff(q, X, Y, i, dz, p);
    avma = (ulong)r;
    return Flx_trim(r);
  }
  GEN z = flx_new(dz + 1, sv);
  ulong* q = (ulong*)z + 2;
  flx_quot_coeffs(q, X, Y, dx, dy, inv, p);
  // No trimming is needed: the top coefficient is the leading one of x times an invertible
  // element.
  if (mode == DIV_QUOT) return z;
  if (mode == DIV_EXACT) {
    // Remainder coefficients are computed one at a time and the first nonzero one ends the test.
    for (long i = dy - 1; i >= 0; i--)
      if (flx_rem_coeff(q, X, Y, i, dz, p)) {
        avma = av;
        return nullptr;
      }
    return z;
  }
  GEN r = flx_new(dy, sv);
  for (long i = 0; i < dy; i++) r[i + 2] = (long)flx_rem_coeff(q, X, Y, i, dz, p);
  *mode = Flx_trim(r);
  return z;
}

GEN Flx_remainder(GEN x, GEN y, ulong p) { return Flx_quotrem(x, y, p, DIV_REM); }

// ---------------------------------------------------------------------------
// Division by a fixed divisor through the inverse of its reversed series.
// For T of degree n the result is X S, S = 1 / (X^n T(1/X)) mod X^(n-1):
// enough to divide any x of degree at most 2n - 2.

// The first N coefficients of 1/R (R given by its reversed coefficients
// r_j = t_(n-j), r_0 invertible) by the recurrence, into s.
static void inv_series_direct(ulong* s, const ulong* t, long n, long N, ulong p) {
  ulong inv = W_invmod(t[n], p);
  // R made monic: r_j = t_(n-j) inv.
  const ulong av = avma;
  GEN Rg = flx_new(n + 1, 0);
  ulong* r = (ulong*)Rg + 2;
  for (long j = 0; j <= n; j++) r[j] = W_mulmod(t[n - j], inv, p);
  s[0] = 1 % p;
  for (long k = 1; k < N; k++) {
    // With R made monic, the relation R S = 1 gives s_k = -(r_1 s_(k-1) + ... ), the sum stopping
    // at j = n. For T = X^3 + 2X^2 + 1 modulo 7, r = 1, 2, 0, 1, so s_0 = 1 and s_1 = -2 = 5.
    long jhi = k < n ? k : n;
    ulong v;
    if (p <= MAX_SMALL_PRIME) {
      ulong a = 0;
      for (long j = 1; j <= jhi; j++)
        if (r[j]) a = fl_acc_small(a, r[j], s[k - j], p);
      v = a % p;
    } else {
      fl_acc a;
      for (long j = 1; j <= jhi; j++)
        if (r[j]) a.add(r[j], s[k - j]);
      v = a.mod(p);
    }
    s[k] = W_negmod(v, p);
  }
  // The recurrence inverted inv R, so multiplying by inv turns the result into the inverse of R
  // itself.
  for (long k = 0; k < N; k++) s[k] = W_mulmod(s[k], inv, p);
  avma = av;
}

// The same by Newton's iteration S <- S - S (R S - 1), along the precision
// ladder.
static void inv_series_newton(ulong* s, const ulong* t, long n, long N, ulong p) {
  const ulong av = avma;
  GEN Rg = flx_new(n + 1, 0);
  long* r = Rg + 2;
  for (long j = 0; j <= n; j++) r[j] = (long)t[n - j];
  GEN L = prec_ladder(N);
  long nl = lg(L) - 1;
  // One correct coefficient starts the iteration, and the ladder is then read backwards up to
  // L[1]. A step from k to k2 is exact as long as k2 <= 2k.
  s[0] = W_invmod(t[n], p);
  long k = 1;
  for (long i = nl - 1; i >= 1; i--) {
    long k2 = L[i];
    const ulong av2 = avma;
    long nr = k2 < n + 1 ? k2 : n + 1;
    // E = R S mod X^k2, zero below degree k.
    GEN E = Flx_mul_raw(r, (long*)s, p, nr, k);
    long le = lg(E) - 2;
    // R S is 1 plus terms of degree k and above, so the correction is minus that upper part times
    // S, and the first k coefficients of s stay as they are. With R = 1 + 2X modulo 7 and k = 1,
    // the upper part is 2 and s[1] = -2 = 5.
    long ne = (le < k2 ? le : k2) - k;
    if (ne > 0) {
      long ns = k2 - k < k ? k2 - k : k;
      GEN F = Flx_mul_raw(E + 2 + k, (long*)s, p, ne, ns);
      long lf = lg(F) - 2;
      for (long j = k; j < k2; j++) {
        ulong c = j - k < lf ? (ulong)F[j - k + 2] : 0;
        s[j] = W_negmod(c, p);
      }
    } else {
      for (long j = k; j < k2; j++) s[j] = 0;
    }
    // s belongs to the caller and lies outside this scratch space, so the products can be dropped
    // after each step.
    avma = av2;
    k = k2;
  }
  avma = av;
}

GEN Flx_inv_series(GEN T, ulong p) {
  long n = Flx_degree(T), N = n - 1;
  ulong sv = Flx_varword(T);
  if (N <= 0) return Flx_zero_var(sv);
  GEN z = flx_new(N + 1, sv);
  // The zero constant coefficient is the factor X, so S starts at index 3. T = X^3 + 2X^2 + 1
  // modulo 7 gives X + 5X^2.
  z[2] = 0;
  ulong* s = (ulong*)z + 3;
  const ulong* t = (const ulong*)T + 2;
  if (lg(T) < Flx_inv_limit)
    inv_series_direct(s, t, n, N, p);
  else
    inv_series_newton(s, t, n, N, p);
  return Flx_trim(z);
}

// mg must be the result of Flx_inv_series for the same T and p. Two products replace the division:
// one gives the quotient, the other q T. Modulo 7, x = X^4 and T = X^3 + 2X^2 + 1 give q = X + 5
// and the remainder 4X^2 + 6X + 2.
GEN Flx_rem_precomp(GEN x, GEN mg, GEN T, ulong p) {
  long n = Flx_degree(T), dx = Flx_degree(x);
  if (dx < n) {
    GEN z = Flx_copy(x);
    z[1] = (long)Flx_varword(T);
    return z;
  }
  long nq = dx - n + 1, ls = lg(mg) - 3;
  if (nq > n - 1) {
    // Beyond the reach of the series: plain division.
    GEN z = Flx_remainder(x, T, p);
    z[1] = (long)Flx_varword(T);
    return z;
  }
  GEN r = flx_new(n, Flx_varword(T));
  // The top nq coefficients of x, reversed, times S mod X^nq, reversed.
  GEN xr = flx_new(nq, 0);
  for (long i = 0; i < nq; i++) xr[i + 2] = x[dx - i + 2];
  // mg was trimmed, so S may be stored with fewer than nq coefficients; the absent ones are zero.
  long ns = ls < nq ? ls : nq;
  GEN qr = ns > 0 ? Flx_mul_raw(xr + 2, mg + 3, p, nq, ns) : Flx_zero_var(0);
  GEN q = flx_new(nq, 0);
  long lqr = lg(qr) - 2;
  for (long j = 0; j < nq; j++) {
    long i = nq - 1 - j;
    q[j + 2] = i < lqr ? qr[i + 2] : 0;
  }
  Flx_trim(q);
  // The leading term of T contributes to q T from degree n on, where nothing is read, so it is
  // left out of the product.
  long nT = n < lg(T) - 2 ? n : lg(T) - 2;
  GEN qT = Flx_mul_raw(q + 2, T + 2, p, lg(q) - 2, nT);
  long lqt = lg(qT) - 2;
  for (long i = 0; i < n; i++) {
    ulong c = i < lqt ? (ulong)qT[i + 2] : 0;
    r[i + 2] = (long)W_submod((ulong)x[i + 2], c, p);
  }
  avma = (ulong)r;
  return Flx_trim(r);
}

}  // namespace vesk
