// Products of reals: the short product with a guard word below the
// tunable limit, the full integer product of the mantissas above it, and
// the products by a word or an integer.
#include <utility>

#include "kernel/kernel.h"

namespace vesk {

static constexpr ulong HIGHBIT = 0x80000000UL;

static void round_up_words(ulong* w, long n, long& e) {
  long i = n - 1;
  for (; i >= 0; i--)
    if (++w[i]) return;
  w[0] = HIGHBIT;
  e++;
}

// The mantissa of the product of the mantissas x (n words, and x[n] too when
// extra) and y (n words) into w (n words); returns 1 when the product
// reached 2 (the exponent rises), else 0.  The rounding carry is folded into
// the returned value.
static long mul_mantissas(ulong* w, const ulong* x, const ulong* y, long n, bool extra) {
  long de = 0;
  if (n + 2 <= real_mul_limit) {
    // Positions 1..n are the kept words, n + 1 the guard; the low word of
    // x_i y_j falls at i + j.  Products at i + j <= n + 1 are added in full,
    // those at n + 2 give their high word to the guard, no other is formed.
    // Rows run from the last word of x up, so that the top position of each
    // row is still free when its final carry arrives.
    ulong av = avma;
    ulong* acc = (ulong*)alloc_words((ulong)n + 2);  // acc[p], p = 1..n+1
    for (long p = 1; p <= n + 1; p++) acc[p] = 0;
    if (extra) {
      ulong hi;
      W_mul_hilo(x[n], y[0], hi);
      acc[n + 1] = hi;
    }
    for (long i = n; i >= 1; i--) {
      ulong xi = x[i - 1], c = 0;
      if (i >= 2) W_mul_hilo(xi, y[n + 1 - i], c);
      ulong* row = acc + i;  // row[j] is position i + j
      for (long j = n + 1 - i; j >= 1; j--) {
        uint64_t t = (uint64_t)xi * y[j - 1] + row[j] + c;
        row[j] = (ulong)t;
        c = (ulong)(t >> 32);
      }
      acc[i] = c;
    }
    ulong guard = acc[n + 1];
    if (acc[1] & HIGHBIT) {
      de = 1;
      for (long k = 0; k < n; k++) w[k] = acc[k + 1];
    } else {
      for (long k = 0; k < n; k++) w[k] = (acc[k + 1] << 1) | (acc[k + 2] >> 31);
      guard <<= 1;
    }
    avma = av;
    if (guard & HIGHBIT) round_up_words(w, n, de);
    return de;
  }
  // The full product of the mantissas, its top n words rounded by the next
  // bit.
  ulong av = avma;
  long nx = extra ? n + 1 : n;
  GEN p = Z_mul_limbs((const long*)x, (const long*)y, nx, n);
  const ulong* q = (const ulong*)p + 2;  // nx + n limbs, the top one nonzero
  ulong next;
  if (q[0] & HIGHBIT) {
    de = 1;
    for (long k = 0; k < n; k++) w[k] = q[k];
    next = q[n] & HIGHBIT;
  } else {
    for (long k = 0; k < n; k++) w[k] = (q[k] << 1) | (q[k + 1] >> 31);
    next = (q[n] << 1) & HIGHBIT;
  }
  avma = av;
  if (next) round_up_words(w, n, de);
  return de;
}

// The product of two nonzero reals into a result of the shorter length; the
// longer operand lends one more word.
static GEN mul_nonzero(GEN x, GEN y, long s) {
  long lx = lg(x), ly = lg(y);
  if (lx < ly) {
    std::swap(x, y);
    std::swap(lx, ly);
  }
  GEN z = alloc_real_inline((ulong)ly);
  long de = mul_mantissas((ulong*)z + 2, (const ulong*)x + 2, (const ulong*)y + 2, ly - 2, lx > ly);
  z[1] = (long)(sign_field(s) | expo_field(expo(x) + expo(y) + de));
  return z;
}

GEN R_mul(GEN x, GEN y) {
  long sx = sgn(x), sy = sgn(y);
  if (!sx || !sy) return real_zero_expo(expo(x) + expo(y));
  return mul_nonzero(x, y, sx * sy);
}

// y times the word u >= 2, with sign s: one pass over the mantissa, the
// dropped bits cut.
static GEN mul_by_word(ulong u, long s, GEN y) {
  long l = lg(y), n = l - 2;
  GEN z = alloc_real_inline((ulong)l);
  ulong* w = (ulong*)z + 2;
  const ulong* m = (const ulong*)y + 2;
  // product words c, p_0 .. p_{n-1}: p_0 .. p_{n-2} go to w[1..], p_{n-1}
  // only feeds the shift
  ulong c = 0, last = 0;
  for (long k = n - 1; k >= 0; k--) {
    uint64_t t = (uint64_t)m[k] * u + c;
    if (k == n - 1)
      last = (ulong)t;
    else
      w[k + 1] = (ulong)t;
    c = (ulong)(t >> 32);
  }
  w[0] = c;  // nonzero: the top word of y has its top bit set and u >= 2
  int sh = W_clz(c);
  if (sh) {
    for (long k = 0; k < n - 1; k++) w[k] = (w[k] << sh) | (w[k + 1] >> (32 - sh));
    w[n - 1] = (w[n - 1] << sh) | (last >> (32 - sh));
  }
  z[1] = (long)(sign_field(s) | expo_field(expo(y) + 32 - sh));
  return z;
}

GEN R_mul_uword(ulong u, GEN y) {
  if (!u) return gen_0;
  if (!sgn(y)) return real_zero_expo(expo(y) + 31 - W_clz(u));
  if (u == 1) return leaf_copy(y);
  return mul_by_word(u, sgn(y), y);
}

GEN R_mul_sword(long s, GEN y) {
  if (!s) return gen_0;
  ulong u = s > 0 ? (ulong)s : -(ulong)s;
  if (!sgn(y)) return real_zero_expo(expo(y) + 31 - W_clz(u));
  long sy = s > 0 ? sgn(y) : -sgn(y);
  if (u == 1) {
    GEN z = leaf_copy(y);
    set_sgn(z, sy);
    return z;
  }
  return mul_by_word(u, sy, y);
}

GEN R_mul_Z(GEN n, GEN y) {
  long sn = sgn(n);
  if (!sn) return gen_0;
  if (lgefint(n) == 3 && !((ulong)n[2] & HIGHBIT)) return R_mul_sword(sn > 0 ? n[2] : -n[2], y);
  if (!sgn(y)) return real_zero_expo(expo(y) + Z_expo(n));
  long l = lg(y);
  GEN z = alloc_real_inline((ulong)l);
  GEN t = alloc_real_inline((ulong)l);
  R_set_Z(n, t);
  long de = mul_mantissas((ulong*)z + 2, (const ulong*)t + 2, (const ulong*)y + 2, l - 2, false);
  z[1] = (long)(sign_field(sn * sgn(y)) | expo_field(expo(t) + expo(y) + de));
  avma = (ulong)z;
  return z;
}

}  // namespace vesk
