// Integer products and squares: schoolbook below the Karatsuba limits of
// the thresholds block, Karatsuba above them, number-theoretic transforms
// (int_ntt.cpp) for the largest, Toom-3 between the two.
#include "kernel/kernel_local.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vesk {

// ---------------------------------------------------------------------------
// Limb-vector products.  r has na + nb limbs, most significant first.

// Row by row: row j adds a times the j-th least significant limb of b,
// one position higher than the previous row.
static void mul_rows(ulong* r, const ulong* a, long na, const ulong* b, long nb) {
  r[nb - 1] = L_mul_1(r + nb, a, na, b[nb - 1]);
  for (long j = 1; j < nb; j++) r[nb - 1 - j] = L_addmul_1(r + nb - j, a, na, b[nb - 1 - j]);
}

static void sqr_rows(ulong* r, const ulong* a, long n) {
  // Cross products a_i a_j (i < j, counted from the least significant
  // limb), each once: row i is a_i times the limbs above it.
  r[2 * n - 1] = 0;
  r[0] = 0;
  r[n - 1] = L_mul_1(r + n, a, n - 1, a[n - 1]);
  for (long i = 1; i < n - 1; i++) r[n - 1 - i] = L_addmul_1(r + n - i, a, n - 1 - i, a[n - 1 - i]);
  // Double, then add the squares on the diagonal.
  L_lshift(r, r, 2 * n, 1);
  ulong c = 0;
  for (long i = 0; i < n; i++) {
    uint64_t p = (uint64_t)a[n - 1 - i] * a[n - 1 - i];
    ulong* q = r + 2 * n - 2 - 2 * i;  // q[1] low word, q[0] high word
    uint64_t s = (uint64_t)q[1] + (ulong)p + c;
    q[1] = (ulong)s;
    s = (uint64_t)q[0] + (ulong)(p >> 32) + (ulong)(s >> 32);
    q[0] = (ulong)s;
    c = (ulong)(s >> 32);
  }
}

#if defined(__SSE2__)
// Column by column with the SSE2 unit: each column of the product is a dot
// product of two runs of limbs, two 32 x 32-bit products per instruction.
// A column's products are summed modulo 2^64 (P) along with their high
// halves (H); the low halves then sum to P - 2^32 H, exactly.  The column
// value P - 2^32 H + H(previous column) + carry fits 64 bits, its low word
// is the result limb and its high word the carry.
constexpr long COMBA_MIN = 8;

static inline void dot(const ulong* x, const ulong* y, long len, __m128i* P, __m128i* H) {
  __m128i accp = _mm_setzero_si128(), acch = _mm_setzero_si128();
  long i = 0;
  for (; i + 4 <= len; i += 4) {
    __m128i X = _mm_loadu_si128((const __m128i*)(x + i));
    __m128i Y = _mm_loadu_si128((const __m128i*)(y + i));
    __m128i p0 = _mm_mul_epu32(X, Y);
    __m128i p1 = _mm_mul_epu32(_mm_srli_epi64(X, 32), _mm_srli_epi64(Y, 32));
    accp = _mm_add_epi64(accp, p0);
    acch = _mm_add_epi64(acch, _mm_srli_epi64(p0, 32));
    accp = _mm_add_epi64(accp, p1);
    acch = _mm_add_epi64(acch, _mm_srli_epi64(p1, 32));
  }
  if (i + 2 <= len) {
    __m128i X = _mm_loadl_epi64((const __m128i*)(x + i));
    __m128i Y = _mm_loadl_epi64((const __m128i*)(y + i));
    __m128i p0 = _mm_mul_epu32(_mm_unpacklo_epi32(X, X), _mm_unpacklo_epi32(Y, Y));
    accp = _mm_add_epi64(accp, p0);
    acch = _mm_add_epi64(acch, _mm_srli_epi64(p0, 32));
    i += 2;
  }
  if (i < len) {
    __m128i p0 = _mm_mul_epu32(_mm_cvtsi32_si128((int)x[i]), _mm_cvtsi32_si128((int)y[i]));
    accp = _mm_add_epi64(accp, p0);
    acch = _mm_add_epi64(acch, _mm_srli_epi64(p0, 32));
  }
  *P = _mm_add_epi64(accp, _mm_unpackhi_epi64(accp, accp));
  *H = _mm_add_epi64(acch, _mm_unpackhi_epi64(acch, acch));
}

// b is read least significant limb first, from a reversed copy.
static void mul_columns(ulong* r, const ulong* a, long na, const ulong* b, long nb) {
  ulong local[128];
  ulong av = avma;
  ulong* B = nb <= 128 ? local : (ulong*)alloc_words((ulong)nb);
  for (long j = 0; j < nb; j++) B[j] = b[nb - 1 - j];
  __m128i carry = _mm_setzero_si128(), prevh = _mm_setzero_si128();
  long nr = na + nb;
  for (long k = 0; k < nr - 1; k++) {
    long j0 = k - na + 1 > 0 ? k - na + 1 : 0;
    long j1 = k < nb - 1 ? k : nb - 1;
    __m128i P, H;
    dot(a + (na - 1 - k + j0), B + j0, j1 - j0 + 1, &P, &H);
    __m128i t = _mm_add_epi64(_mm_sub_epi64(P, _mm_slli_epi64(H, 32)), _mm_add_epi64(prevh, carry));
    r[nr - 1 - k] = (ulong)_mm_cvtsi128_si32(t);
    carry = _mm_srli_epi64(t, 32);
    prevh = H;
  }
  r[0] = (ulong)_mm_cvtsi128_si32(_mm_add_epi64(prevh, carry));
  avma = av;
}

// Column k of a square: twice the cross products a_i a_(k-i), i < k - i,
// plus the square of a_(k/2) for even k.
static void sqr_columns(ulong* r, const ulong* a, long n) {
  ulong local[128];
  ulong av = avma;
  ulong* X = n <= 128 ? local : (ulong*)alloc_words((ulong)n);
  for (long j = 0; j < n; j++) X[j] = a[n - 1 - j];
  const __m128i low_lane = _mm_set_epi32(0, 0, 0, -1);
  __m128i carry = _mm_setzero_si128(), prevh = _mm_setzero_si128();
  long nr = 2 * n;
  for (long k = 0; k < nr - 1; k++) {
    long i0 = k - n + 1 > 0 ? k - n + 1 : 0;
    long i1 = k ? (k - 1) / 2 : -1;
    __m128i P = _mm_setzero_si128(), H = _mm_setzero_si128();
    if (i1 >= i0) dot(X + i0, a + (n - 1 - k + i0), i1 - i0 + 1, &P, &H);
    __m128i lo = _mm_sub_epi64(P, _mm_slli_epi64(H, 32));
    lo = _mm_add_epi64(lo, lo);
    H = _mm_add_epi64(H, H);
    if (!(k & 1)) {
      __m128i d = _mm_cvtsi32_si128((int)X[k / 2]);
      d = _mm_mul_epu32(d, d);
      lo = _mm_add_epi64(lo, _mm_and_si128(d, low_lane));
      H = _mm_add_epi64(H, _mm_srli_epi64(d, 32));
    }
    __m128i t = _mm_add_epi64(lo, _mm_add_epi64(prevh, carry));
    r[nr - 1 - k] = (ulong)_mm_cvtsi128_si32(t);
    carry = _mm_srli_epi64(t, 32);
    prevh = H;
  }
  r[0] = (ulong)_mm_cvtsi128_si32(_mm_add_epi64(prevh, carry));
  avma = av;
}

static void mul_basecase(ulong* r, const ulong* a, long na, const ulong* b, long nb) {
  if (nb >= COMBA_MIN)
    mul_columns(r, a, na, b, nb);
  else
    mul_rows(r, a, na, b, nb);
}

static void sqr_basecase(ulong* r, const ulong* a, long n) {
  if (n == 1) {
    ulong hi;
    r[1] = W_mul_hilo(a[0], a[0], hi);
    r[0] = hi;
  } else if (n >= COMBA_MIN) {
    sqr_columns(r, a, n);
  } else {
    sqr_rows(r, a, n);
  }
}
#else
static void mul_basecase(ulong* r, const ulong* a, long na, const ulong* b, long nb) {
  mul_rows(r, a, na, b, nb);
}
static void sqr_basecase(ulong* r, const ulong* a, long n) {
  if (n == 1) {
    ulong hi;
    r[1] = W_mul_hilo(a[0], a[0], hi);
    r[0] = hi;
  } else {
    sqr_rows(r, a, n);
  }
}
#endif

// |x - y| into r (n limbs), x of n limbs and y of ny <= n limbs; returns
// the sign of x - y.
static long diff_abs(ulong* r, const ulong* x, long n, const ulong* y, long ny) {
  long c;
  long hi = n - ny;
  if (hi && !L_is_zero(x, hi))
    c = 1;
  else {
    c = L_cmp(x + hi, y, ny);
  }
  if (c > 0) {
    ulong bw = L_sub_n(r + hi, x + hi, y, ny);
    L_sub_1(r, x, hi, bw);
  } else if (c < 0) {
    // x has zero top limbs here.
    L_sub_n(r + hi, y, x + hi, ny);
    L_zero(r, hi);
  } else {
    L_zero(r, n);
  }
  return c;
}

// Adds the vector w (lw limbs) into r (length nr) at the position `off`
// limbs above its least significant end, propagating the carry upward.
static void add_at(ulong* r, long nr, long off, const ulong* w, long lw) {
  ulong* dst = r + (nr - off - lw);
  ulong c = L_add_n(dst, dst, w, lw);
  if (c) L_add_1(r, r, nr - off - lw, c);
}

static void mul_rec(ulong* r, const ulong* a, long na, const ulong* b, long nb, long T);

// ---------------------------------------------------------------------------
// Toom-3: the operands cut in three parts of k limbs, the product
// polynomial evaluated at 0, 1, -1, -2 and infinity, and interpolated with
// two exact halvings and one exact division by 3.  The five products and
// the interpolation go through signed integers: their cost is linear,
// while the products recurse.

// From this many limbs of the smaller operand (products that split in
// three on both sides) and of squares.
long toom3_mul_limit = 250;
long toom3_sqr_limit = 400;

// The integer of the limbs a[0..n), most significant first.
static GEN int_of_limbs(const ulong* a, long n) {
  while (n && !a[0]) a++, n--;
  if (!n) return gen_0;
  GEN z = new_int(n, 1);
  L_copy(LIMBS(z), a, n);
  return z;
}

namespace {
struct toom3_parts {
  GEN p0, p1, pm1, pm2, pinf;
};
}  // namespace

// The values at 0, 1, -1, -2, infinity of a2 X^2 + a1 X + a0, a of n
// limbs cut at k and 2k limbs from the bottom.
static toom3_parts toom3_evaluate(const ulong* a, long n, long k) {
  long l2 = n - 2 * k;
  GEN a2 = int_of_limbs(a, l2), a1 = int_of_limbs(a + l2, k), a0 = int_of_limbs(a + l2 + k, k);
  GEN t = Z_add(a0, a2);
  return {a0, Z_add(t, a1), Z_sub(t, a1), Z_sub(Z_add(a0, Z_shift(a2, 2)), Z_shift(a1, 1)), a2};
}

// The product from its values v0, v1, vm1, vm2, vinf, into r (nr limbs).
static void toom3_interpolate(ulong* r, long nr, long k, GEN v0, GEN v1, GEN vm1, GEN vm2, GEN vinf) {
  GEN r3 = Z_divexact_uword(Z_sub(vm2, v1), 3);
  GEN r1 = Z_shift(Z_sub(v1, vm1), -1);
  GEN r2 = Z_sub(vm1, v0);
  r3 = Z_add(Z_shift(Z_sub(r2, r3), -1), Z_shift(vinf, 1));
  r2 = Z_sub(Z_add(r2, r1), vinf);
  r1 = Z_sub(r1, r3);
  long s = 32 * k;
  GEN z = Z_add(Z_shift(vinf, s), r3);
  z = Z_add(Z_shift(z, s), r2);
  z = Z_add(Z_shift(z, s), r1);
  z = Z_add(Z_shift(z, s), v0);
  long nz = sgn(z) ? NLIMBS(z) : 0;
  L_zero(r, nr - nz);
  if (nz) L_copy(r + (nr - nz), LIMBS(z), nz);
}

static void mul_toom3(ulong* r, const ulong* a, long na, const ulong* b, long nb) {
  ulong av = avma;
  long k = (na + 2) / 3;
  toom3_parts A = toom3_evaluate(a, na, k), B = toom3_evaluate(b, nb, k);
  toom3_interpolate(r, na + nb, k, Z_mul(A.p0, B.p0), Z_mul(A.p1, B.p1), Z_mul(A.pm1, B.pm1),
                    Z_mul(A.pm2, B.pm2), Z_mul(A.pinf, B.pinf));
  avma = av;
}

static void sqr_toom3(ulong* r, const ulong* a, long n) {
  ulong av = avma;
  long k = (n + 2) / 3;
  toom3_parts A = toom3_evaluate(a, n, k);
  toom3_interpolate(r, 2 * n, k, Z_sqr(A.p0), Z_sqr(A.p1), Z_sqr(A.pm1), Z_sqr(A.pm2), Z_sqr(A.pinf));
  avma = av;
}

// Karatsuba square, n limbs.
static void sqr_rec(ulong* r, const ulong* a, long n, long T) {
  if (n < T) {
    sqr_basecase(r, a, n);
    return;
  }
  if (n >= ntt_sqr_limit && L_mul_ntt_fits(n, n)) {
    L_sqr_ntt(r, a, n);
    return;
  }
  if (n >= toom3_sqr_limit) {
    sqr_toom3(r, a, n);
    return;
  }
  long h = n / 2, m = n - h;
  const ulong* a1 = a;      // h most significant limbs
  const ulong* a0 = a + h;  // m least significant limbs
  if (L_is_zero(a0, m)) {
    sqr_rec(r, a1, h, T);
    L_zero(r + 2 * h, 2 * m);
    return;
  }
  ulong av = avma;
  sqr_rec(r + 2 * h, a0, m, T);  // c0 at the bottom
  sqr_rec(r, a1, h, T);          // c2 at the top
  ulong* da = (ulong*)alloc_words((ulong)(m + 2 * m + 2 * m + 1));
  ulong* t = da + m;
  ulong* w = t + 2 * m;
  diff_abs(da, a0, m, a1, h);
  sqr_rec(t, da, m, T);
  // w = c0 + c2 - t = 2 a0 a1.
  w[0] = 0;
  L_copy(w + 1, r + 2 * h, 2 * m);
  ulong c = L_add_n(w + 1 + 2 * (m - h), w + 1 + 2 * (m - h), r, 2 * h);
  L_add_1(w, w, 1 + 2 * (m - h), c);
  w[0] -= L_sub_n(w + 1, w + 1, t, 2 * m);
  // w holds 2 a0 a1 < 2^(32 (m + h) + 1): it fits the 2 n - m limbs above.
  long lw = 2 * m + 1;
  if (lw > n + h) lw = n + h;
  add_at(r, 2 * n, m, w + (2 * m + 1 - lw), lw);
  avma = av;
}

static void mul_rec(ulong* r, const ulong* a, long na, const ulong* b, long nb, long T) {
  if (nb < T) {
    if (nb == 1)
      r[0] = L_mul_1(r + 1, a, na, b[0]);
    else
      mul_basecase(r, a, na, b, nb);
    return;
  }
  long h = na / 2, m = na - h;
  ulong av = avma;
  if (nb <= m) {
    // Unbalanced: a in blocks of nb limbs from the least significant end.
    mul_rec(r + na - nb, a + na - nb, nb, b, nb, T);
    ulong* tmp = (ulong*)alloc_words((ulong)(2 * nb));
    for (long off = nb; off < na;) {
      long len = na - off < nb ? na - off : nb;
      const ulong* blk = a + (na - off - len);
      if (len == nb)
        mul_rec(tmp, blk, len, b, nb, T);
      else
        mul_rec(tmp, b, nb, blk, len, T);
      ulong* dst = r + (na + nb) - (off + len + nb);
      ulong c = L_add_n(dst + len, dst + len, tmp + len, nb);
      L_add_1(dst, tmp, len, c);
      off += len;
    }
    avma = av;
    return;
  }
  if (nb >= ntt_mul_limit && L_mul_ntt_fits(na, nb)) {
    L_mul_ntt(r, a, na, b, nb);
    return;
  }
  if (nb >= toom3_mul_limit && nb > 2 * ((na + 2) / 3)) {
    mul_toom3(r, a, na, b, nb);
    return;
  }
  long hb = nb - m;
  const ulong* a1 = a;
  const ulong* a0 = a + h;
  const ulong* b1 = b;
  const ulong* b0 = b + hb;
  if (L_is_zero(a0, m)) {
    mul_rec(r, b, nb, a1, h, T);
    L_zero(r + nb + h, m);
    return;
  }
  if (L_is_zero(b0, m)) {
    mul_rec(r, a, na, b1, hb, T);
    L_zero(r + na + hb, m);
    return;
  }
  mul_rec(r + h + hb, a0, m, b0, m, T);  // c0: the 2 m low limbs
  mul_rec(r, a1, h, b1, hb, T);          // c2: the h + hb high limbs
  ulong* da = (ulong*)alloc_words((ulong)(m + m + 2 * m + 2 * m + 1));
  ulong* db = da + m;
  ulong* t = db + m;
  ulong* w = t + 2 * m;
  long sa = diff_abs(da, a0, m, a1, h);
  long sb = diff_abs(db, b0, m, b1, hb);
  // w = c0 + c2 - (a0 - a1)(b0 - b1) = a0 b1 + a1 b0.
  w[0] = 0;
  L_copy(w + 1, r + h + hb, 2 * m);
  long lc2 = h + hb;
  ulong c = L_add_n(w + 1 + 2 * m - lc2, w + 1 + 2 * m - lc2, r, lc2);
  L_add_1(w, w, 1 + 2 * m - lc2, c);
  if (sa && sb) {
    mul_rec(t, da, m, db, m, T);
    if (sa == sb)
      w[0] -= L_sub_n(w + 1, w + 1, t, 2 * m);
    else
      w[0] += L_add_n(w + 1, w + 1, t, 2 * m);
  }
  long lw = 2 * m + 1;
  long room = na + nb - m;
  if (lw > room) lw = room;
  add_at(r, na + nb, m, w + (2 * m + 1 - lw), lw);
  avma = av;
}

void L_mul(ulong* r, const ulong* a, long na, const ulong* b, long nb) {
  long T = kara_mul_limit;
  if (T < 2) T = 2;
  mul_rec(r, a, na, b, nb, T);
}

void L_sqr(ulong* r, const ulong* a, long n) {
  long T = kara_sqr_limit;
  if (T < 2) T = 2;
  sqr_rec(r, a, n, T);
}

// ---------------------------------------------------------------------------
// Products of integers.

// a times the word u, na limbs, plus the word c; a new positive t_INT.
static GEN mul_word_add(const ulong* a, long na, ulong u, ulong c, long s) {
  GEN z = new_int(na + 1, s);
  ulong* zl = LIMBS(z);
  for (long i = na - 1; i >= 0; i--) {
    uint64_t p = (uint64_t)a[i] * u + c;
    zl[i + 1] = (ulong)p;
    c = (ulong)(p >> 32);
  }
  if (c) {
    zl[0] = c;
    return z;
  }
  GEN y = z + 1;
  y[0] = (long)codeword(t_INT, (ulong)(na + 2));
  set_int_head(y, s, na + 2);
  avma = (ulong)y;
  return y;
}

GEN Z_mul_limbs(const long* a0, const long* b0, long na, long nb) {
  if (!na || !nb) return gen_0;
  const ulong* a = (const ulong*)a0;
  const ulong* b = (const ulong*)b0;
  if (na < nb) {
    std::swap(a, b);
    std::swap(na, nb);
  }
  if (nb == 1) return mul_word_add(a, na, b[0], 0, 1);
  long nz = na + nb;
  GEN z = alloc_int((ulong)(nz + 2));
  ulong* zl = LIMBS(z);
  L_mul(zl, a, na, b, nb);
  z[1] = nz + 2;
  if (zl[0]) {
    set_int_head(z, 1, nz + 2);
    return z;
  }
  return int_trim_top(z, 1);
}

GEN Z_sqr_limbs(const long* a0, long n) {
  if (!n) return gen_0;
  const ulong* a = (const ulong*)a0;
  if (n == 1) return Z_mul_uwords(a[0], a[0]);
  long nz = 2 * n;
  GEN z = alloc_int((ulong)(nz + 2));
  ulong* zl = LIMBS(z);
  L_sqr(zl, a, n);
  z[1] = nz + 2;
  if (zl[0]) {
    set_int_head(z, 1, nz + 2);
    return z;
  }
  return int_trim_top(z, 1);
}

GEN Z_mul(GEN x, GEN y) {
  long sx = sgn(x), sy = sgn(y);
  if (!sx || !sy) return gen_0;
  GEN z = Z_mul_limbs(x + 2, y + 2, NLIMBS(x), NLIMBS(y));
  if (sx != sy) set_sgn(z, -1);
  return z;
}

GEN Z_sqr(GEN x) { return Z_sqr_limbs(x + 2, NLIMBS(x)); }

GEN Z_mul_uword(ulong u, GEN y) {
  long sy = sgn(y);
  if (!u || !sy) return gen_0;
  return mul_word_add(LIMBS(y), NLIMBS(y), u, 0, sy);
}

GEN Z_mul_sword(long s, GEN y) {
  long sy = sgn(y);
  if (!s || !sy) return gen_0;
  if (s > 0) return mul_word_add(LIMBS(y), NLIMBS(y), (ulong)s, 0, sy);
  return mul_word_add(LIMBS(y), NLIMBS(y), -(ulong)s, 0, -sy);
}

GEN Z_mul_uwords(ulong u, ulong v) {
  if (!u || !v) return gen_0;
  ulong hi, lo = W_mul_hilo(u, v, hi);
  if (!hi) return int_from_uword_pos(lo);
  GEN z = new_int(2, 1);
  z[2] = (long)hi;
  z[3] = (long)lo;
  return z;
}

GEN Z_mul_swords(long s, long t) {
  if (!s || !t) return gen_0;
  GEN z = Z_mul_uwords(s > 0 ? (ulong)s : -(ulong)s, t > 0 ? (ulong)t : -(ulong)t);
  if ((s < 0) != (t < 0)) set_sgn(z, -1);
  return z;
}

GEN Z_add_uword_mul(ulong a, ulong b, GEN y) {
  if (!b || !sgn(y)) return int_from_uword(a);
  return mul_word_add(LIMBS(y), NLIMBS(y), b, a, 1);
}

GEN Z_add_shifted(GEN x, GEN y, long d) {
  long nx = NLIMBS(x), ny = NLIMBS(y);
  if (!nx) return Z_copy(y);
  long nup = nx + d > ny ? nx + d : ny;  // limbs before a carry
  GEN z = new_int(nup + 1, 1);
  ulong* zl = LIMBS(z);
  const ulong* xl = LIMBS(x);
  const ulong* yl = LIMBS(y);
  // The d low limbs come from y (zero when y is shorter).
  long low = ny < d ? ny : d;
  L_zero(zl + nup + 1 - d, d - low);
  L_copy(zl + nup + 1 - low, yl + ny - low, low);
  // Above them: x plus the upper limbs of y.
  long nyu = ny - low;  // limbs of y above the d low ones
  ulong* up = zl + 1;   // nup - d + ... limbs: the upper part, top at zl[1]
  long nu = nup - d;
  if (nyu <= nx) {
    ulong c = L_add_n(up + nu - nyu, xl + nx - nyu, yl, nyu);
    c = L_add_1(up + nu - nx, xl, nx - nyu, c);
    L_zero(up, nu - nx);
    zl[0] = c;
  } else {
    ulong c = L_add_n(up + nu - nx, yl + nyu - nx, xl, nx);
    c = L_add_1(up, yl, nyu - nx, c);
    zl[0] = c;
  }
  return int_trim_top(z, 1);
}

}  // namespace vesk
