// Reals: assignment with rounding, ordering, truncation, machine doubles
// and the two steps of the logarithm (1 + x and x - 1).
#include <bit>
#include <cstring>

#include "kernel/kernel.h"

namespace vesk {

static constexpr ulong HIGHBIT = 0x80000000UL;

// Adds 1 to the last of the l - 2 mantissa words of z; a carry out of the
// top turns the mantissa into 2^31, 0, ... and raises the exponent.
static void round_up_inplace(GEN z, long l) {
  long i = l - 1;
  for (; i >= 2; i--)
    if (++*(ulong*)&z[i]) return;
  z[2] = (long)HIGHBIT;
  set_expo(z, expo(z) + 1);
}

// ---------------------------------------------------------------------------
// Assignment.

void R_set(GEN x, GEN z) {
  z[1] = x[1];
  if (!sgn(x)) return;
  long lx = lg(x), lz = lg(z);
  if (lz <= lx) {
    for (long i = 2; i < lz; i++) z[i] = x[i];
    if (lz < lx && ((ulong)x[lz] & HIGHBIT)) round_up_inplace(z, lz);
  } else {
    for (long i = 2; i < lx; i++) z[i] = x[i];
    for (long i = lx; i < lz; i++) z[i] = 0;
  }
}

void R_set_Z(GEN n, GEN z) { Z_into_real(n, z); }

// ---------------------------------------------------------------------------
// Ordering.

// Compares the magnitudes of two nonzero reals.
static long abs_cmp_nonzero(GEN x, GEN y) {
  long ex = expo(x), ey = expo(y);
  if (ex != ey) return ex > ey ? 1 : -1;
  long lx = lg(x), ly = lg(y), l = lx < ly ? lx : ly;
  for (long i = 2; i < l; i++)
    if (x[i] != y[i]) return (ulong)x[i] > (ulong)y[i] ? 1 : -1;
  for (long i = l; i < lx; i++)
    if (x[i]) return 1;
  for (long i = l; i < ly; i++)
    if (y[i]) return -1;
  return 0;
}

long R_cmp(GEN x, GEN y) {
  long sx = sgn(x), sy = sgn(y);
  if (sx != sy) return sx < sy ? -1 : 1;
  if (!sx) return 0;
  long r = abs_cmp_nonzero(x, y);
  return sx > 0 ? r : -r;
}

long R_abs_cmp(GEN x, GEN y) {
  long sx = sgn(x), sy = sgn(y);
  if (!sx) return sy ? -1 : 0;
  if (!sy) return 1;
  return abs_cmp_nonzero(x, y);
}

// ---------------------------------------------------------------------------
// Truncation.

// Limb k (from the least significant) of floor(M 2^t), M the n words at m
// (most significant first).
static inline ulong shifted_limb(const ulong* m, long n, long k, long t) {
  long ws = t >> 5;  // floor(t / 32): t may be negative
  int bs = (int)(t & 31);
  long j = k - ws;  // word j of M (from the least significant) lands here
  ulong a = (j >= 0 && j < n) ? m[n - 1 - j] : 0;
  if (!bs) return a;
  ulong b = (j - 1 >= 0 && j - 1 < n) ? m[n - j] : 0;
  return (a << bs) | (b >> (32 - bs));
}

// sign s times floor(M 2^t), the result having bits bits (>= 1).
static GEN mantissa_shift_int(const ulong* m, long n, long t, long bits, long s) {
  long nl = ((bits - 1) >> 5) + 1;
  GEN z = alloc_int((ulong)nl + 2);
  z[1] = (long)(sign_field(s) | lg_field((ulong)nl + 2));
  for (long k = 0; k < nl; k++) z[nl + 1 - k] = (long)shifted_limb(m, n, k, t);
  return z;
}

// The integer part of the nonzero real x of exponent e >= 0, with the length
// check of truncation; msg names the routine in the error.
static GEN trunc_magnitude(GEN x, long e, long s, const char* msg) {
  long l = lg(x);
  if (l < (e >> 5) + 3) vesk_error(e_PREC, msg);
  return mantissa_shift_int((const ulong*)x + 2, l - 2, e - 32 * (l - 2) + 1, e + 1, s);
}

GEN truncr(GEN x) {
  long s = sgn(x), e = expo(x);
  if (!s || e < 0) return gen_0;
  return trunc_magnitude(x, e, s, "truncr (precision loss in truncation)");
}

GEN floorr(GEN x) {
  long s = sgn(x);
  if (s >= 0) return truncr(x);
  long e = expo(x);
  if (e < 0) return gen_m1;
  ulong av = avma;
  GEN z = trunc_magnitude(x, e, -1, "floorr (precision loss in truncation)");
  // any discarded bit set: the magnitude grows by one
  long l = lg(x), d = (e >> 5) + 3;
  int sh = 31 - (int)(e & 31);
  bool lost = sh && ((ulong)x[d - 1] << (32 - sh));
  for (long i = d; !lost && i < l; i++) lost = x[i] != 0;
  if (!lost) return z;
  long lz = lgefint(z), i = lz - 1;
  for (; i >= 2; i--)
    if (++*(ulong*)&z[i]) return z;
  // every limb carried: 2^(32 (lz - 2)), one limb more
  avma = av;
  z = alloc_int((ulong)lz + 1);
  z[1] = (long)(sign_field(-1) | lg_field((ulong)lz + 1));
  z[2] = 1;
  for (long k = 3; k <= lz; k++) z[k] = 0;
  return z;
}

GEN R_trunc2n(GEN x, long n) {
  long s = sgn(x);
  if (!s) return gen_0;
  long e = expo(x), b = e + n;
  if (b < 0) return gen_0;
  long l = lg(x);
  return mantissa_shift_int((const ulong*)x + 2, l - 2, b - 32 * (l - 2) + 1, b + 1, s);
}

// ---------------------------------------------------------------------------
// Machine doubles (IEEE binary64, SSE arithmetic).

double rtodbl(GEN x) {
  long tx = typ(x);
  if (tx == t_INT && !sgn(x)) return 0.0;
  if (tx != t_REAL) vesk_error(e_TYPE, "rtodbl");
  long s = sgn(x);
  if (!s) return 0.0;
  long e = expo(x);
  if (e < -1022) return 0.0;
  ulong a = (ulong)x[2] & ~HIGHBIT, b = 0;
  if (lg(x) > 3) {
    // adding 2^10 makes the 11 dropped bits round to nearest, ties upward
    b = (ulong)x[3] + 0x400UL;
    if (b < 0x400UL && (++a & HIGHBIT)) {
      a = 0;
      e++;
    }
  }
  if (e > 1022) vesk_error(e_DBLOVF);
  uint64_t bits = ((uint64_t)(s < 0) << 63) | ((uint64_t)(e + 1023) << 52) |
                  ((uint64_t)a << 21) | (b >> 11);
  return std::bit_cast<double>(bits);
}

GEN dbltor(double d) {
  uint64_t u = std::bit_cast<uint64_t>(d);
  if (!(u << 1)) return real_zero_expo(-1023);  // +0.0 and -0.0
  long be = (long)((u >> 52) & 0x7FF);
  if (be == 2047) vesk_error(e_MISC, "NaN or Infinity in dbltor");
  uint64_t f = u & ((1ULL << 52) - 1), m;
  long e;
  if (be) {
    m = (f | (1ULL << 52)) << 11;
    e = be - 1023;
  } else {
    // subnormal: z zero fraction bits above the first set one
    int z = __builtin_clzll(f) - 12;
    m = f << (z + 12);
    e = -1023 - z;
  }
  GEN r = alloc_real_inline(4);
  r[1] = (long)(sign_field((u >> 63) ? -1 : 1) | expo_field(e));
  r[2] = (long)(ulong)(m >> 32);
  r[3] = (long)(ulong)m;
  return r;
}

long dbl_expo(double d) {
  uint64_t u = std::bit_cast<uint64_t>(d);
  if (!(u << 1)) return -1023;
  return (long)((u >> 52) & 0x7FF) - 1023;
}

// Integers pass through a real of two mantissa words, enough for the 53
// bits of a double.
double any_to_double(GEN x) {
  if (typ(x) != t_INT) return rtodbl(x);
  static long buf[4];
  buf[0] = (long)codeword(t_REAL, 4);
  Z_into_real(x, buf);
  return rtodbl(buf);
}

// ---------------------------------------------------------------------------
// 1 + x and x - 1 for 1 <= x < 2.

GEN R_one_plus(GEN x) {
  long l = lg(x);
  GEN z = alloc_real_inline((ulong)l);
  z[1] = (long)(sign_field(1) | expo_field(1));
  z[2] = (long)(HIGHBIT | (((ulong)x[2] & ~HIGHBIT) >> 1));
  for (long i = 3; i < l; i++) z[i] = (long)(((ulong)x[i - 1] << 31) | ((ulong)x[i] >> 1));
  return z;
}

GEN R_minus_one(GEN x) {
  long l = lg(x);
  ulong first = (ulong)x[2] & ~HIGHBIT;
  long j = 0;  // leading zero words of x - 1
  if (!first) {
    j = 1;
    while (j + 2 < l && !x[j + 2]) j++;
    if (j + 2 == l) return real_zero_expo(-32 * (l - 2));  // x = 1
  }
  auto word = [&](long i) -> ulong {  // word i of the fraction, 0 past the end
    if (i == 0) return first;
    return i + 2 < l ? (ulong)x[i + 2] : 0;
  };
  int c = W_clz(word(j));
  GEN z = alloc_real_inline((ulong)l);
  z[1] = (long)(sign_field(1) | expo_field(-(32 * j + c)));
  for (long i = 2; i < l; i++) {
    long k = i - 2 + j;
    ulong w = word(k);
    z[i] = (long)(c ? (w << c) | (word(k + 1) >> (32 - c)) : w);
  }
  return z;
}

}  // namespace vesk
