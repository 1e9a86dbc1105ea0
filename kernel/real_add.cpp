// Signed addition of reals, and of an integer or a word with a real.
#include <utility>

#include "kernel/kernel.h"
#include "runtime/runtime.h"

namespace vesk {

static constexpr ulong HIGHBIT = 0x80000000UL;

// x cut to l words (no rounding) with sign s.
static GEN cut_copy(GEN x, long l, long s) {
  GEN z = alloc_real_inline((ulong)l);
  for (long i = 1; i < l; i++) z[i] = x[i];
  set_sgn(z, s);
  return z;
}

// z (at the top of the stack, allocated at mark av) cut to l words.
static GEN shrink(ulong av, GEN z, long l) {
  if (l == lg(z)) return z;
  z[0] = (long)codeword(t_REAL, (ulong)l);
  return gerepile_leaf(av, z);
}

GEN R_add_sign(GEN x, long sx, GEN y, long sy) {
  long ex = expo(x), ey = expo(y);
  if (!sy) {
    if (!sx) return real_zero_expo(ex > ey ? ex : ey);
    if (ey > ex) return real_zero_expo(ey);
    long l = ((ex - ey) >> 5) + 3;
    return cut_copy(x, l < lg(x) ? l : lg(x), sx);
  }
  if (!sx) {
    if (ey < ex) return real_zero_expo(ex);
    long l = ((ey - ex) >> 5) + 3;
    return cut_copy(y, l < lg(y) ? l : lg(y), sy);
  }
  // A has the larger exponent (y when they are equal), B the other
  GEN A = y, B = x;
  long sA = sy, sB = sx;
  if (ex > ey) {
    A = x, B = y;
    sA = sx, sB = sy;
  }
  long E = expo(A), d = E - expo(B), lA = lg(A), lB = lg(B);
  long dw = d >> 5;
  int sh = (int)(d & 31);
  long lz;
  bool extend = false;  // B ends above A's last word: one word below it
  if (!d)
    lz = lA < lB ? lA : lB;
  else {
    long m = lA - dw;
    if (m < 3) return cut_copy(A, lA, sA);
    if (lB < m) {
      lz = lB + 1 + dw;
      extend = true;
    } else
      lz = lA;
  }
  long nz = lz - 2, nB = lB - 2;
  const ulong* a = (const ulong*)A + 2;
  const ulong* b = (const ulong*)B + 2;
  // word k of B shifted right by d bits, aligned with A's words
  auto bw = [&](long k) -> ulong {
    long t = k - dw;
    ulong hi = (t >= 0 && t < nB) ? b[t] >> sh : 0;
    if (sh && t >= 1 && t - 1 < nB) hi |= b[t - 1] << (32 - sh);
    return hi;
  };
  ulong av = avma;
  GEN z = alloc_real_inline((ulong)lz);
  ulong* w = (ulong*)z + 2;

  if (sA == sB) {
    ulong c = 0;
    for (long k = nz - 1; k >= 0; k--) {
      uint64_t s = (uint64_t)a[k] + bw(k) + c;
      w[k] = (ulong)s;
      c = (ulong)(s >> 32);
    }
    long l = lz;
    if (extend && sh < 4) l--;  // the extra word only supplied its carry
    if (c) {
      for (long k = l - 3; k >= 1; k--) w[k] = (w[k] >> 1) | (w[k - 1] << 31);
      w[0] = (w[0] >> 1) | HIGHBIT;
      E++;
    }
    z[1] = (long)(sign_field(sA) | expo_field(E));
    return shrink(av, z, l);
  }

  // opposite signs: the smaller magnitude from the larger
  bool swap = false;
  if (!d) {
    long k = 0;
    while (k < nz && a[k] == b[k]) k++;
    if (k == nz) {
      avma = av;
      return real_zero_expo(E - 32 * nz);
    }
    swap = a[k] < b[k];
  }
  ulong bo = 0;
  for (long k = nz - 1; k >= 0; k--) {
    ulong u = a[k], v = bw(k);
    if (swap) std::swap(u, v);
    uint64_t s = (uint64_t)u - v - bo;
    w[k] = (ulong)s;
    bo = (ulong)(s >> 63);
  }
  long j = 0;
  while (j < nz && !w[j]) j++;
  if (j == nz) {
    avma = av;
    return real_zero_expo(E - 32 * nz);
  }
  int c = W_clz(w[j]);
  long l = lz - j;
  if (c) {
    for (long k = 0; k < nz - j - 1; k++) w[k] = (w[k + j] << c) | (w[k + j + 1] >> (32 - c));
    w[nz - j - 1] = w[nz - 1] << c;
  } else if (j)
    for (long k = 0; k < nz - j; k++) w[k] = w[k + j];
  z[1] = (long)(sign_field(swap ? sB : sA) | expo_field(E - (32 * j + c)));
  if (extend && sh - c < 5 && l > 3) {
    // the last word lies below B's precision: it only rounds
    l--;
    if (w[l - 2] & HIGHBIT) {
      long k = l - 3;
      for (; k >= 0; k--)
        if (++w[k]) break;
      if (k < 0) {
        w[0] = HIGHBIT;
        set_expo(z, expo(z) + 1);
      }
    }
  }
  return shrink(av, z, l);
}

GEN R_add_Z_sign(GEN n, long sn, GEN y, long sy) {
  if (!sn) return cut_copy(y, lg(y), sy);
  long d = expo(y) - Z_expo(n);
  if (!sy) {
    if (d > 0) return real_zero_expo(expo(y));
    GEN z = alloc_real_inline((ulong)((-d) >> 5) + 3);
    R_set_Z(n, z);
    set_sgn(z, sn);
    return z;
  }
  long l = d <= 0 ? lg(y) + 1 + ((-d) >> 5) : lg(y) - (d >> 5);
  if (l < 3) return cut_copy(y, lg(y), sy);
  ulong av = avma;
  GEN t = alloc_real_inline((ulong)l);
  R_set_Z(n, t);
  set_sgn(t, sn);
  return gerepile_leaf(av, R_add_sign(t, sn, y, sy));
}

GEN R_add_sword(long s, GEN y) {
  if (!s) return cut_copy(y, lg(y), sgn(y));
  return R_add_Z_sign(Z_scratch_word(s), s > 0 ? 1 : -1, y, sgn(y));
}

GEN R_sword_sub(long s, GEN y) {
  if (!s) return cut_copy(y, lg(y), -sgn(y));
  return R_add_Z_sign(Z_scratch_word(s), s > 0 ? 1 : -1, y, -sgn(y));
}

}  // namespace vesk
