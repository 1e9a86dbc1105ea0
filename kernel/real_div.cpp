// Quotients of reals (a truncated schoolbook division with its own rounding
// rule), quotients by a word or an integer, and the square root.
#include <utility>

#include "kernel/kernel.h"
#include "kernel/kernel_local.h"

namespace vesk {

static constexpr ulong HIGHBIT = 0x80000000UL;

static void round_up_inplace(GEN z, long l) {
  long i = l - 1;
  for (; i >= 2; i--)
    if (++*(ulong*)&z[i]) return;
  z[2] = (long)HIGHBIT;
  set_expo(z, expo(z) + 1);
}

// Adds 1 to the quotient words above position i of w (w[0] the integral
// word).
static inline void bump_above(ulong* w, long i) {
  while (i > 0)
    if (++w[--i]) return;
}

// From this many words of quotient and divisor, the quotient of reals is
// the integer division of the mantissas (recursive, on Karatsuba and the
// transform) instead of the schoolbook loop.
static constexpr long DC_REAL_DIV_LIMIT = 250;

// The quotient of two nonzero reals of n = min(lx, ly) - 2 words, sign s,
// by one integer division: the top n + 1 + m words of x (padded with
// zeros) by the top m = min(ly - 2, n + 1) words of y give a quotient of
// at least 32 (n + 1) bits, rounded to n words by the bit after them, as
// the schoolbook loop rounds ("the next digit reaches one half").
static GEN div_nonzero_dc(GEN x, GEN y, long s) {
  long lx = lg(x), ly = lg(y), n = (lx < ly ? lx : ly) - 2;
  long m = ly - 2 < n + 1 ? ly - 2 : n + 1, nx = n + 1 + m;
  GEN z = alloc_real_inline((ulong)n + 2);
  ulong av = avma;
  GEN X = new_int(nx, 1), Y = new_int(m, 1);
  long cx = lx - 2 < nx ? lx - 2 : nx;
  L_copy(LIMBS(X), (const ulong*)x + 2, cx);
  for (long k = cx; k < nx; k++) LIMBS(X)[k] = 0;
  L_copy(LIMBS(Y), (const ulong*)y + 2, m);
  GEN Q = Z_divrem(X, Y, DIV_QUOT);
  long nq = NLIMBS(Q);
  int lz = W_clz(LIMBS(Q)[0]);
  long bq = 32 * nq - lz;
  ulong* w = LIMBS(Q);
  if (lz) limbs_shift_left(w, w, nq, lz);
  ulong* M = (ulong*)z + 2;
  L_copy(M, w, n);
  // x / y = Q 2^(expo x - expo y - 32 (n + 1)) up to the dropped words
  long e = expo(x) - expo(y) - 32 * (n + 1) + bq - 1;
  if (w[n] & HIGHBIT) {
    long i = n - 1;
    while (i >= 0 && !++M[i]) i--;
    if (i < 0) {
      M[0] = HIGHBIT;
      e++;
    }
  }
  avma = av;
  z[1] = (long)(sign_field(s) | expo_field(e));
  return z;
}

// The quotient of two nonzero reals with sign s.
static GEN div_nonzero(GEN x, GEN y, long s) {
  long e = expo(x) - expo(y);
  long lx = lg(x), ly = lg(y);
  const ulong* X = (const ulong*)x + 2;
  const ulong* Y = (const ulong*)y + 2;
  if (ly == 3) {
    // one divisor word: one two-word division, the remainder dropped
    ulong x0 = X[0], x1 = lx > 3 ? X[1] : 0, y0 = Y[0], hi, lo, r;
    if (x0 >= y0) {
      hi = x0 >> 1;
      lo = (x0 << 31) | (x1 >> 1);
    } else {
      hi = x0;
      lo = x1;
      e--;
    }
    GEN z = alloc_real_inline(3);
    z[2] = (long)word_divrem(hi, lo, y0, r);
    z[1] = (long)(sign_field(s) | expo_field(e));
    return z;
  }
  long lr = lx < ly ? lx : ly, ny = ly - 2;
  if (lr - 2 >= DC_REAL_DIV_LIMIT && ny >= DC_REAL_DIV_LIMIT) return div_nonzero_dc(x, y, s);
  GEN z = alloc_real_inline((ulong)lr);
  // w[0] is the integral word, w[1..lr-2] the quotient words to come, and
  // the window of the partial remainder slides down one word per digit:
  // at digit i it is w[i..lr-1], w[i + 1 + k] facing Y[k].
  ulong* w = (ulong*)alloc_words((ulong)lr);
  w[0] = 0;
  for (long k = 1; k < lr - 1; k++) w[k] = X[k - 1];
  w[lr - 1] = lx > ly ? X[lr - 2] : 0;
  const ulong y0 = Y[0], y1 = Y[1];
  for (long i = 0; i < lr - 1; i++) {
    // a quotient of 10^5 words takes minutes and allocates nothing on the
    // way: the interrupt is polled every 256 digits
    if (!(i & 255) && pending_interrupts) ctrlc_dispatch();
    long L = lr - 1 - i < ny ? lr - 1 - i : ny;  // words of y inside the window
    // The previous digit was too small: subtract y, aligned with the top of
    // the window, and raise the quotient above.
    while (w[i] > y0) {
      long kt = lr - 1 - i < ny - 1 ? lr - 1 - i : ny - 1;
      ulong bo = 0;
      for (long k = kt; k >= 0; k--) {
        uint64_t t = (uint64_t)w[i + k] - Y[k] - bo;
        w[i + k] = (ulong)t;
        bo = (ulong)(t >> 63);
      }
      bump_above(w, i);
    }
    // The digit from the top two words and y's top word, refined with y's
    // second word.
    ulong qp, rem;
    bool refine = true;
    if (w[i] == y0) {
      qp = ~0UL;
      rem = y0 + w[i + 1];
      refine = rem >= y0;  // no refinement when that sum carried
    } else
      qp = word_divrem(w[i], w[i + 1], y0, rem);
    if (refine) {
      ulong r2 = i + 2 <= lr - 1 ? w[i + 2] : 0;
      for (;;) {
        uint64_t p = (uint64_t)qp * y1;
        if (p <= (((uint64_t)rem << 32) | r2)) break;
        qp--;
        ulong t = rem + y0;
        if (t < rem) break;
        rem = t;
      }
    }
    // Multiply and subtract: the first word of y below the window only
    // gives the high word of its product, as incoming carry.
    ulong c = 0;
    if (lr - 1 - i < ny) W_mul_hilo(qp, Y[lr - 1 - i], c);
    for (long k = L - 1; k >= 0; k--) {
      uint64_t t = (uint64_t)qp * Y[k] + c;
      ulong lo = (ulong)t, a = w[i + 1 + k], d = a - lo;
      c = (ulong)(t >> 32) + (d > a);
      w[i + 1 + k] = d;
    }
    int64_t top = (int64_t)w[i] - (int64_t)c;
    while (top < 0) {  // the digit was too large: add y back
      qp--;
      ulong cy = 0;
      for (long k = L - 1; k >= 0; k--) {
        uint64_t t = (uint64_t)w[i + 1 + k] + Y[k] + cy;
        w[i + 1 + k] = (ulong)t;
        cy = (ulong)(t >> 32);
      }
      top += cy;
    }
    while (top > 0) {  // too small: subtract y once more
      if (!++qp) bump_above(w, i);
      ulong bo = 0;
      for (long k = L - 1; k >= 0; k--) {
        uint64_t t = (uint64_t)w[i + 1 + k] - Y[k] - bo;
        w[i + 1 + k] = (ulong)t;
        bo = (ulong)(t >> 63);
      }
      top -= bo;
    }
    w[i] = qp;
  }
  // Round up when the next digit would reach one half.
  if (w[lr - 1] > (y0 >> 1)) bump_above(w, lr - 1);
  ulong* m = (ulong*)z + 2;
  long n = lr - 2;
  if (w[0] == 0) {
    for (long k = 0; k < n; k++) m[k] = w[k + 1];
    e--;
  } else if (w[0] == 1) {
    m[0] = HIGHBIT | (w[1] >> 1);
    for (long k = 1; k < n; k++) m[k] = (w[k] << 31) | (w[k + 1] >> 1);
  } else {  // the rounding carried into the integral word: 2
    m[0] = HIGHBIT;
    for (long k = 1; k < n; k++) m[k] = 0;
    e++;
  }
  z[1] = (long)(sign_field(s) | expo_field(e));
  avma = (ulong)z;
  return z;
}

GEN R_div(GEN x, GEN y) {
  long sy = sgn(y);
  if (!sy) vesk_error(e_DIVZERO);
  long sx = sgn(x);
  if (!sx) return real_zero_expo(expo(x) - expo(y));
  return div_nonzero(x, y, sx * sy);
}

GEN R_div_sword(GEN x, long s) {
  if (!s) vesk_error(e_DIVZERO);
  ulong u = s > 0 ? (ulong)s : -(ulong)s;
  if (!sgn(x)) return real_zero_expo(expo(x) - (31 - W_clz(u)));
  long sz = s > 0 ? sgn(x) : -sgn(x);
  if (u == 1) {
    GEN z = leaf_copy(x);
    set_sgn(z, sz);
    return z;
  }
  long l = lg(x);
  GEN z = alloc_real_inline((ulong)l);
  ulong r = 0;
  for (long i = 2; i < l; i++) z[i] = (long)word_divrem(r, (ulong)x[i], u, r);
  ulong guard = word_divrem(r, 0, u, r);
  // the top word is at least 1: x's top word has its top bit set, u <= 2^31
  int sh = W_clz((ulong)z[2]);
  if (sh) {
    for (long i = 2; i < l - 1; i++) z[i] = (long)(((ulong)z[i] << sh) | ((ulong)z[i + 1] >> (32 - sh)));
    z[l - 1] = (long)(((ulong)z[l - 1] << sh) | (guard >> (32 - sh)));
    guard <<= sh;
  }
  z[1] = (long)(sign_field(sz) | expo_field(expo(x) - sh));
  if (guard & HIGHBIT) round_up_inplace(z, l);
  return z;
}

// n as a real one word longer than the real operand of length l.
static GEN int_to_longer_real(GEN n, long l) {
  GEN t = alloc_real_inline((ulong)l + 1);
  R_set_Z(n, t);
  return t;
}

GEN R_div_Z(GEN x, GEN n) {
  long sn = sgn(n);
  if (!sn) vesk_error(e_DIVZERO);
  if (lgefint(n) == 3 && !((ulong)n[2] & HIGHBIT)) return R_div_sword(x, sn > 0 ? n[2] : -n[2]);
  if (!sgn(x)) return real_zero_expo(expo(x) - Z_expo(n));
  long l = lg(x);
  GEN z = alloc_real_inline((ulong)l);
  GEN t = int_to_longer_real(n, l);
  R_set(div_nonzero(x, t, sgn(x) * sn), z);
  avma = (ulong)z;
  return z;
}

GEN R_Z_div(GEN n, GEN y) {
  long sy = sgn(y);
  if (!sy) vesk_error(e_DIVZERO);
  long sn = sgn(n);
  if (!sn) return gen_0;
  long l = lg(y);
  GEN z = alloc_real_inline((ulong)l);
  GEN t = int_to_longer_real(n, l);
  R_set(div_nonzero(t, y, sn * sy), z);
  avma = (ulong)z;
  return z;
}

GEN R_sword_div(long s, GEN y) {
  long sy = sgn(y);
  if (!sy) vesk_error(e_DIVZERO);
  if (!s) return gen_0;
  long l = lg(y);
  GEN z = alloc_real_inline((ulong)l);
  GEN t = alloc_real_inline((ulong)l + 1);
  word_into_real(s, t);
  R_set(div_nonzero(t, y, (s > 0 ? 1 : -1) * sy), z);
  avma = (ulong)z;
  return z;
}

// ---------------------------------------------------------------------------
// Square root: the integer square root of the mantissa followed by as many
// zero words, rounded to nearest by the remainder.

GEN R_sqrt_abs(GEN x) {
  long e = expo(x);
  if (!sgn(x)) return real_zero_expo(e >> 1);
  long l = lg(x), n = l - 2;
  GEN z = alloc_real_inline((ulong)l);
  ulong av = avma;
  // N = M B^n, halved when e is even (so that the exponent left is even);
  // its top limb stays at least 2^30
  ulong* w = (ulong*)alloc_words((ulong)(2 * n));
  const ulong* m = (const ulong*)x + 2;
  for (long k = 0; k < n; k++) w[k] = m[k];
  for (long k = n; k < 2 * n; k++) w[k] = 0;
  if (!(e & 1)) w[n] = limbs_shift_right(w, w, n, 1);
  GEN r;
  GEN s = Z_sqrtrem_limbs((const long*)w, 2 * n, &r);
  // s has n limbs, its top bit set
  for (long k = 0; k < n; k++) z[2 + k] = s[2 + k];
  z[1] = (long)(sign_field(1) | expo_field(e >> 1));
  bool up = Z_cmp(r, s) > 0;
  avma = av;
  if (up) round_up_inplace(z, l);
  return z;
}

}  // namespace vesk
