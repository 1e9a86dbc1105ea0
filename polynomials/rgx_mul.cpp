// Products and squares of polynomials over any ring (Karatsuba on the
// coefficient arrays, schoolbook below the cut-offs), sums with a shift,
// and the products of object matrices by small-integer operands.
#include <algorithm>
#include <utility>

#include "polynomials/polynomials_local.h"

namespace vesk {

using namespace polyi;

// The zero polynomial of the kernels: length 2, word 1 zero.
static GEN kernel_zero() {
  GEN z = alloc_typed(2, t_POL);
  z[1] = 0;
  return z;
}

// Drops the top exact zeros of an array of n coefficients.
static long strip_top(const long* a, long n) {
  while (n > 0 && gtestexact0((GEN)a[n - 1])) n--;
  return n;
}

// The coefficientwise sum of two arrays as a normalised t_POL of variable 0.
static GEN array_add(const long* a, long na, const long* b, long nb) {
  // Puts the longer array first, so that its tail, which has no partner, can be shared without
  // copying.
  if (na < nb) {
    std::swap(a, b);
    std::swap(na, nb);
  }
  GEN z = alloc_typed((ulong)na + 2, t_POL);
  z[1] = (long)sign_field(1);
  for (long i = 0; i < nb; i++) z[i + 2] = (long)gplus((GEN)a[i], (GEN)b[i]);
  for (long i = nb; i < na; i++) z[i + 2] = a[i];
  // Sums may cancel at the top; the caller takes the operand length from the normalised result.
  return normpol(z);
}

// Low exact zeros: the product is computed without them and they are put
// back at the end, into room reserved before the product so that no copy of
// the result is needed.
struct low_zeros {
  // Number of low zeros the product must get back, counted over both factors.
  long v = 0;
  GEN room = nullptr;
  void reserve() {
    if (v > 0) {
      // The stack grows downward, so room taken before the product lies just above it. The header
      // makes these words a valid object in the meantime.
      room = alloc_words((ulong)v);
      room[0] = (long)codeword(t_VECSMALL, (ulong)v);
    }
  }
  // z: the product, collected so that it ends at the room.
  GEN restore(GEN z) {
    if (v <= 0 || lg(z) == 2) return z;
    long l = lg(z);
    GEN r = z;  // grows upward into the room
    // Source and target overlap, so the move starts at the top; from the bottom it would overwrite
    // coefficients not yet read. With v = 2 and l = 5, words 4, 3, 2 go to 6, 5, 4, then words 2
    // and 3 become 0 and the length 7.
    for (long i = l - 1; i >= 2; i--) r[i + v] = z[i];
    for (long i = 2; i < 2 + v; i++) r[i] = (long)gen_0;
    set_lg(r, (ulong)(l + v));
    return r;
  }
};

static GEN kara_mul_i(const long* a, const long* b, long na, long nb);

static GEN school_mul(const long* a, const long* b, long na, long nb) {
  // The zero tests on b are done once here, since each b[j] is met for many k.
  unsigned char* zb = (unsigned char*)vesk_malloc((size_t)nb);
  scope_exit release([&] { vesk_free(zb); });
  for (long j = 0; j < nb; j++) zb[j] = (unsigned char)gtestexact0((GEN)b[j]);
  long n = na + nb - 1;
  GEN z = alloc_typed((ulong)n + 2, t_POL);
  z[1] = (long)sign_field(1);
  for (long k = 0; k < n; k++) {
    ulong av = avma;
    // These bounds keep both j and k - j inside their arrays. For na = 3, nb = 2 and k = 3, j can
    // be 1 alone, giving b[1] a[2].
    long jmin = k - na + 1 > 0 ? k - na + 1 : 0, jmax = k < nb - 1 ? k : nb - 1;
    GEN s = nullptr;
    for (long j = jmin; j <= jmax; j++) {
      if (zb[j]) continue;
      GEN t = gtimes((GEN)b[j], (GEN)a[k - j]);
      s = s ? gplus(s, t) : t;
    }
    z[k + 2] = (long)(s ? gc_result(av, s) : gen_0);
  }
  return normpol(z);
}

// Product of arrays whose low coefficients are not exact zeros, na >= nb >= 1.
static GEN kara_core(const long* a, const long* b, long na, long nb) {
  if (nb < RgX_kara_mul_limit) return school_mul(a, b, na, nb);
  ulong av = avma;
  // The low half gets the extra coefficient: na = 7 splits into 4 and 3. Both factors are cut at
  // n0a, even where strip_top shortens a low part.
  long n0a = na - (na >> 1), n1 = na >> 1;
  long n0 = strip_top(a, n0a);
  const long* a1 = a + n0a;
  GEN z;
  // b has no high half here, so two products are enough.
  if (nb <= n0a) {
    GEN c0 = kara_mul_i(a, b, n0, nb);
    GEN c1 = kara_mul_i(a1, b, n1, nb);
    z = RgX_addshift(c1, c0, n0a);
  } else {
    long m0 = strip_top(b, n0a);
    const long* b1 = b + n0a;
    long m1 = nb - n0a;
    GEN c0 = kara_mul_i(a, b, n0, m0);
    GEN c2 = kara_mul_i(a1, b1, n1, m1);
    GEN s = array_add(a, n0, a1, n1);
    GEN t = array_add(b, m0, b1, m1);
    GEN c1 = kara_mul_i(s + 2, t + 2, lg(s) - 2, lg(t) - 2);
    // (a0 + a1)(b0 + b1) less c0 and c2 leaves the cross terms a0 b1 + a1 b0, saving a fourth
    // product. For 1 + 2X and 3 + 4X cut at n0a = 1: c0 = 3, c2 = 8, c1 = 3 * 7 - 11 = 10, so z =
    // 3 + 10X + 8X^2.
    c1 = gplus(c1, negation_i(gplus(c0, c2)));
    z = RgX_addshift(RgX_addshift(c2, c1, n0a), c0, n0a);
  }
  return gc_result(av, z);
}

// Sets up what kara_core relies on: no low exact zeros, and the longer factor first. The halves of
// a split come back through here, so zeros inside the operands are removed at each level.
static GEN kara_mul_i(const long* a, const long* b, long na, long nb) {
  low_zeros lz;
  while (na > 0 && gtestexact0((GEN)a[0])) a++, na--, lz.v++;
  while (nb > 0 && gtestexact0((GEN)b[0])) b++, nb--, lz.v++;
  if (na < nb) {
    std::swap(a, b);
    std::swap(na, nb);
  }
  if (nb == 0) return kernel_zero();
  lz.reserve();
  ulong av = avma;
  GEN z = kara_core(a, b, na, nb);
  // Collecting to the address of the room makes the product end where the room begins, as restore
  // needs.
  if (lz.room) z = gc_result((ulong)lz.room, z);
  (void)av;
  return lz.restore(z);
}

GEN RgX_kara_mul(GEN a, GEN b, long na, long nb) { return kara_mul_i(a, b, na, nb); }

// ---------------------------------------------------------------------------
// Squares.

static GEN kara_sqr_i(const long* a, long n);

// Each pair i < k - i is multiplied once and the sum doubled; an even k adds the middle square.
// For 1, 2, 3 and k = 2 this is 2 * (1 * 3) + 2^2 = 10.
static GEN school_sqr(const long* a, long n) {
  long m = 2 * n - 1;
  GEN z = alloc_typed((ulong)m + 2, t_POL);
  z[1] = (long)sign_field(1);
  for (long k = 0; k < m; k++) {
    ulong av = avma;
    GEN s = nullptr;
    long imin = k - n + 1 > 0 ? k - n + 1 : 0;
    for (long i = imin; i < k - i; i++) {
      GEN x = (GEN)a[i], y = (GEN)a[k - i];
      if (gtestexact0(x) || gtestexact0(y)) continue;
      GEN t = gtimes(x, y);
      s = s ? gplus(s, t) : t;
    }
    if (s) s = gmul2n(s, 1);
    if (!(k & 1) && !gtestexact0((GEN)a[k >> 1])) {
      GEN t = sqr((GEN)a[k >> 1]);
      s = s ? gplus(s, t) : t;
    }
    z[k + 2] = (long)(s ? gc_result(av, s) : gen_0);
  }
  return normpol(z);
}

static GEN kara_sqr_core(const long* a, long n) {
  if (n < RgX_kara_sqr_limit) return school_sqr(a, n);
  ulong av = avma;
  long n0a = n - (n >> 1), n1 = n >> 1;
  long n0 = strip_top(a, n0a);
  const long* a1 = a + n0a;
  GEN c0 = kara_sqr_i(a, n0);
  GEN c2 = kara_sqr_i(a1, n1);
  // The cross term 2 a0 a1 takes one product, so a split costs two half-size squares and one
  // product.
  GEN c1 = gmul2n(kara_mul_i(a1, a, n1, n0), 1);
  GEN z = RgX_addshift(RgX_addshift(c2, c1, n0a), c0, n0a);
  return gc_result(av, z);
}

// A low zero counts twice in v, because (X^v)^2 is X^(2v).
static GEN kara_sqr_i(const long* a, long n) {
  low_zeros lz;
  while (n > 0 && gtestexact0((GEN)a[0])) a++, n--, lz.v += 2;
  if (n == 0) return kernel_zero();
  lz.reserve();
  GEN z = kara_sqr_core(a, n);
  if (lz.room) z = gc_result((ulong)lz.room, z);
  return lz.restore(z);
}

GEN RgX_kara_sqr(GEN a, long n) { return kara_sqr_i(a, n); }

GEN RgX_prod(GEN x, GEN y) {
  GEN z = RgX_kara_mul(x + 2, y + 2, lg(x) - 2, lg(y) - 2);
  set_varn(z, varn(x));
  return z;
}

GEN RgX_square(GEN x) {
  GEN z = RgX_kara_sqr(x + 2, lg(x) - 2);
  set_varn(z, varn(x));
  return z;
}

// ---------------------------------------------------------------------------
// x X^d + y.

static GEN addshift_i(GEN x, GEN y, long d, bool copy) {
  long lx = lg(x) - 2, ly = lg(y) - 2;
  // the length in 64 bits: a shift near 2^31 leaves a word
  const int64_t n64 = std::max<int64_t>((int64_t)lx + d, ly);
  // Checked before the allocation, with the two leading words included, as the length must fit its
  // field.
  if (n64 + 2 > (int64_t)LG_MASK) vesk_error(e_LGOVF);
  const long n = (long)n64;
  GEN z = alloc_typed((ulong)n + 2, t_POL);
  z[1] = (long)sign_field(1);
  for (long i = 0; i < n; i++) {
    // Positions covered by neither operand are filled with 0: x = 1 + X, y = 5 and d = 3 give the
    // coefficients 5, 0, 0, 1, 1.
    GEN a = i >= d && i - d < lx ? pol_coef(x, i - d) : nullptr;
    GEN b = i < ly ? pol_coef(y, i) : nullptr;
    GEN c;
    if (a && b)
      c = gplus(a, b);
    else if (a)
      c = copy ? gdup(a) : a;
    else if (b)
      c = copy ? gdup(b) : b;
    else
      c = gen_0;
    z[i + 2] = (long)c;
  }
  return normpol(z);
}

// An x without coefficients gives back y itself, not a copy. An inexact zero x that still has
// coefficients goes through the sum, so its precision counts.
GEN RgX_addshift(GEN x, GEN y, long d) {
  if (!pol_flag(x) && lg(x) == 2) return y;
  return addshift_i(x, y, d, false);
}

// The result takes x's variable, except on the early return, where y keeps its own.
GEN RgX_addshift_var(GEN x, GEN y, long d) {
  if (!pol_flag(x) && lg(x) == 2) return y;
  GEN z = addshift_i(x, y, d, false);
  set_varn(z, varn(x));
  return z;
}

GEN RgX_addshift_copy(GEN x, GEN y, long d) {
  if (!pol_flag(x) && lg(x) == 2) return gdup(y);
  return addshift_i(x, y, d, true);
}

// ---------------------------------------------------------------------------
// Object matrices times small-integer operands.  Each entry is collected
// before the next.

GEN RgM_times_col(GEN M, GEN c) {
  // A matrix without columns counts as having no rows, so the result is an empty column.
  long n = lg(c) - 1, l = lg(M) == 1 ? 1 : lg(comp(M, 1));
  GEN z = alloc_typed((ulong)l, t_COL);
  for (long i = 1; i < l; i++) {
    ulong av = avma;
    // The first product is taken even for c[1] = 0, which gives s a value to add to; c needs at
    // least one entry when M has rows.
    GEN s = gmulsg(c[1], mcoef(M, i, 1));
    for (long j = 2; j <= n; j++)
      if (c[j]) s = gplus(s, gmulsg(c[j], mcoef(M, i, j)));
    z[i] = (long)gc_result(av, s);
  }
  return z;
}

// A must have a column, since the row count is read from its first one. The entries of B are
// machine words, and a row where they are all zero gives 0.
GEN RgM_prod(GEN A, GEN B) {
  long n = lg(B), l = lg(comp(A, 1));
  GEN z = alloc_typed((ulong)n, t_MAT);
  for (long k = 1; k < n; k++) {
    GEN c = comp(B, k);
    long m = lg(c) - 1;
    GEN col = alloc_typed((ulong)l, t_COL);
    for (long i = 1; i < l; i++) {
      ulong av = avma;
      GEN s = nullptr;
      for (long j = 1; j <= m; j++) {
        if (!c[j]) continue;
        GEN t = gmulsg(c[j], mcoef(A, i, j));
        s = s ? gplus(s, t) : t;
      }
      col[i] = (long)(s ? gc_result(av, s) : gen_0);
    }
    z[k] = (long)col;
  }
  return z;
}

GEN RgV_times_mat(GEN v, GEN B) {
  long n = lg(B);
  GEN z = alloc_typed((ulong)n, t_VEC);
  for (long k = 1; k < n; k++) z[k] = (long)RgV_dot_col(v, comp(B, k));
  return z;
}

// An empty c gives 0; x must have at least as many components as c.
GEN RgV_dot_col(GEN x, GEN c) {
  long n = lg(c) - 1;
  if (n <= 0) return gen_0;
  ulong av = avma;
  GEN s = gmulsg(c[1], comp(x, 1));
  for (long i = 2; i <= n; i++) s = gplus(s, gmulsg(c[i], comp(x, i)));
  return gc_result(av, s);
}

}  // namespace vesk
