// Private to the integer kernel: limb-vector loops and small helpers.
//
// Vectors are most significant limb first (the layout of a t_INT from word
// 2): p[0] is the top limb and p[n - 1] the least significant one.  The
// loops run from the least significant limb and keep their carries in
// local 64-bit accumulators.
#pragma once

#include <cstring>
#include <utility>

#include "kernel/int.h"
#include "kernel/limbs.h"

namespace vesk {

inline ulong* LIMBS(GEN x) { return (ulong*)x + 2; }
inline const ulong* LIMBS(const long* x) { return (const ulong*)x + 2; }
inline long NLIMBS(const long* x) { return lgefint(x) - 2; }

inline void set_int_head(GEN z, long s, long l) {
  z[1] = (long)(sign_field(s) | (ulong)l);
}
// A fresh t_INT of n limbs with sign s; the limbs are left to the caller.
inline GEN new_int(long n, long s) {
  GEN z = alloc_int((ulong)(n + 2));
  set_int_head(z, s, n + 2);
  return z;
}

// Drops the leading zero limbs of z, the object just allocated at avma:
// the integer keeps its least significant end and its start moves up.  An
// all-zero z is released and gen_0 returned.  The sign is s.
inline GEN int_trim_top(GEN z, long s) {
  long l = lgefint(z), j = 2;
  while (j < l && z[j] == 0) j++;
  if (j == l) {
    if ((ulong)z == avma) avma = (ulong)(z + lg(z));
    return gen_0;
  }
  if (j > 2) {
    long d = j - 2;
    GEN y = z + d;
    y[0] = (long)codeword(t_INT, (ulong)(l - d));
    y[1] = (long)(sign_field(s) | (ulong)(l - d));
    if ((ulong)z == avma)
      avma = (ulong)y;
    else
      stack_filler(y, z);
    return y;
  }
  set_int_head(z, s, l);
  return z;
}

// Copies the integer x (lying below av) so that it ends at av, and moves
// avma there: everything between was garbage.  This is gc_result narrowed
// to what the kernel knows of its own results (a stack integer or gen_0):
// inline, without the stack and type tests, because every integer result
// of the kernel passes through it.
inline GEN int_move_up(ulong av, GEN x) {
  if (x == gen_0) {
    avma = av;
    return gen_0;
  }
  long l = lgefint(x);
  GEN z = (GEN)av - l;
  if (z != x) std::memmove(z + 1, x + 1, (size_t)(l - 1) * sizeof(long));
  z[0] = (long)codeword(t_INT, (ulong)l);
  avma = (ulong)z;
  return z;
}

// Moves several integers (each lying between avma and av) so that they end
// at av in the order given, the first one topmost.
void ints_move_up(ulong av, GEN* v[], long n);

// ---------------------------------------------------------------------------
// Limb-vector loops.  r may be the same vector as an input; the forms that
// add or subtract into r require r to be the first input or disjoint.

inline void L_copy(ulong* r, const ulong* a, long n) {
  if (r != a) std::memmove(r, a, (size_t)n * sizeof(ulong));
}
inline void L_zero(ulong* r, long n) { std::memset(r, 0, (size_t)n * sizeof(ulong)); }
inline bool L_is_zero(const ulong* a, long n) {
  for (long i = 0; i < n; i++)
    if (a[i]) return false;
  return true;
}
// Compares two vectors of n limbs.
inline long L_cmp(const ulong* a, const ulong* b, long n) {
  for (long i = 0; i < n; i++)
    if (a[i] != b[i]) return a[i] > b[i] ? 1 : -1;
  return 0;
}
// Number of leading zero limbs of a vector of n limbs (n when all zero).
inline long L_lead_zeros(const ulong* a, long n) {
  long j = 0;
  while (j < n && a[j] == 0) j++;
  return j;
}

// The limb loops r = a +- b and r = a * b, r += a * b, r -= a * b live in
// kernel/limbs.h, which other directories use too.
// r = a + c over n limbs (a copy that propagates a carry); returns the carry.
inline ulong L_add_1(ulong* r, const ulong* a, long n, ulong c) {
  long i = n - 1;
  for (; i >= 0 && c; i--) {
    ulong s = a[i] + c;
    c = s < c;
    r[i] = s;
  }
  if (r != a)
    for (; i >= 0; i--) r[i] = a[i];
  return c;
}
// r = a - c over n limbs; returns the borrow.
inline ulong L_sub_1(ulong* r, const ulong* a, long n, ulong c) {
  long i = n - 1;
  for (; i >= 0 && c; i--) {
    ulong t = a[i];
    r[i] = t - c;
    c = t < c;
  }
  if (r != a)
    for (; i >= 0; i--) r[i] = a[i];
  return c;
}
// Shifts by 0 < k < 32 bits (see limbs_shift_left / limbs_shift_right).
inline ulong L_lshift(ulong* r, const ulong* a, long n, int k, ulong in = 0) {
  ulong low = in;
  for (long i = n - 1; i >= 0; i--) {
    ulong t = a[i];
    r[i] = (t << k) | low;
    low = t >> (32 - k);
  }
  return low;
}
inline ulong L_rshift(ulong* r, const ulong* a, long n, int k, ulong in = 0) {
  ulong high = in & ~(~0UL >> k);
  for (long i = 0; i < n; i++) {
    ulong t = a[i];
    r[i] = (t >> k) | high;
    high = t << (32 - k);
  }
  return high;
}

// Full products into r (na + nb limbs, disjoint from the inputs), na >= nb
// >= 1; squares into r (2 n limbs).  Scratch space is taken on the stack
// below avma and given back.
void L_mul(ulong* r, const ulong* a, long na, const ulong* b, long nb);
void L_sqr(ulong* r, const ulong* a, long n);
// The same by number-theoretic transforms, for na + nb - 1 <= 2^25 (what
// L_mul_ntt_fits tells); scratch space from the allocator.
void L_mul_ntt(ulong* r, const ulong* a, long na, const ulong* b, long nb);
void L_sqr_ntt(ulong* r, const ulong* a, long n);

}  // namespace vesk
