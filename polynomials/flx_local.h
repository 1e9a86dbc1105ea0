// Private to the polynomials-mod-p files: word residues, the accumulators
// of the inner loops, and small integer helpers.
#pragma once

#include "arith/modular.h"
#include "generic/generic.h"
#include "polynomials/modp.h"

namespace vesk {

// For p <= MAX_SMALL_PRIME, (p - 1)^2 < 2^31: a product of two residues fits
// 31 bits and sums of them can gather in one word until its top bit is set.
constexpr ulong HIGH_BIT = 0x80000000UL;

inline ulong fl_add(ulong a, ulong b, ulong p) { return W_addmod_wide(a, b, p); }
inline ulong fl_sub(ulong a, ulong b, ulong p) { return W_submod(a, b, p); }
inline ulong fl_neg(ulong a, ulong p) { return W_negmod(a, p); }
inline ulong fl_mul(ulong a, ulong b, ulong p) {
  if (p <= MAX_SMALL_PRIME) return (a * b) % p;
  return W_mulmod(a, b, p);
}
inline ulong fl_pow(ulong a, ulong n, ulong p) {
  if (n == 0) return 1 % p;
  if (a <= 1) return a;
  ulong y = 1;
  for (;;) {
    if (n & 1) y = fl_mul(y, a, p);
    n >>= 1;
    if (!n) return y;
    a = fl_mul(a, a, p);
  }
}
// Error 36 with Mod(a, p) when a is not invertible.
inline ulong fl_inv(ulong a, ulong p) { return W_invmod(a, p); }

// Sums of products of residues below any word p: a 64-bit sum with a count
// of its overflows, reduced once at the end.
struct fl_acc {
  uint64_t lo = 0;
  ulong hi = 0;
  void add(ulong x, ulong y) {
    uint64_t t = (uint64_t)x * y;
    lo += t;
    hi += lo < t;
  }
  ulong mod(ulong p) const {
    ulong r = hi % p;
    word_divrem(r, (ulong)(lo >> 32), p, r);
    word_divrem(r, (ulong)lo, p, r);
    return r;
  }
};

// Sums of products modulo p <= MAX_SMALL_PRIME: one word, reduced when its
// top bit is set.
inline ulong fl_acc_small(ulong s, ulong x, ulong y, ulong p) {
  s += x * y;
  if (s & HIGH_BIT) s %= p;
  return s;
}

// A fresh Flx with room for n coefficients, left to the caller.
inline GEN flx_new(long n, ulong sv) {
  GEN z = alloc_typed((ulong)n + 2, t_VECSMALL);
  z[1] = (long)sv;
  return z;
}

// True for a one-limb positive integer p (a word modulus).
inline bool is_word_modulus(GEN p) { return lgefint(p) == 3; }

// t_POL helpers.
// In place: drops exact zero (gen_0 or a zero t_INT / empty polynomial)
// leading coefficients and sets the nonzero flag.
GEN ZX_renorm(GEN x);
// The nonzero flag and variable word of a t_POL.
inline ulong pol_varword(const long* x) { return (ulong)x[1] & VARN_MASK; }
inline long pol_is_zero(const long* x) { return lg(x) == 2; }

}  // namespace vesk
