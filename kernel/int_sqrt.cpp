// Integer square roots with remainder: words by floating point, two-limb
// numbers by a corrected estimate, longer ones by the Karatsuba square root.
#include <cmath>

#include "kernel/kernel_local.h"

namespace vesk {

ulong W_sqrt(ulong u) { return (ulong)std::sqrt((double)u); }

// floor(sqrt(n)) for a 64-bit n, with n - s^2 into *r.
static ulong sqrt64(uint64_t n, uint64_t* r) {
  double f = std::sqrt((double)n);
  ulong s = f >= 4294967295.0 ? 0xFFFFFFFFUL : (ulong)f;
  while ((uint64_t)s * s > n) s--;
  while (s != 0xFFFFFFFFUL && (uint64_t)(s + 1) * (s + 1) <= n) s++;
  *r = n - (uint64_t)s * s;
  return s;
}

// A t_INT from n limbs, leading zeros skipped.
static GEN int_from_limbs(const ulong* a, long n) {
  long j = L_lead_zeros(a, n);
  if (j == n) return gen_0;
  GEN z = new_int(n - j, 1);
  L_copy(LIMBS(z), a + j, n - j);
  return z;
}

// The step below for four limbs in machine words: s1 = sqrt of the top two
// limbs, (q, u) = divrem(r1 B + a2, 2 s1), s = s1 B + q, r = u B + a3 - q^2,
// then one correction.  Null in the rare case q = B (the general code
// takes it).
static GEN sqrtrem4(const ulong* a, GEN* pr) {
  uint64_t r1;
  ulong s1 = sqrt64(((uint64_t)a[0] << 32) | a[1], &r1);  // s1 >= 2^31, r1 <= 2 s1
  uint64_t H = (r1 << 31) | (a[2] >> 1);                   // floor((r1 B + a2) / 2)
  uint64_t q = H / s1;
  if (q >> 32) return nullptr;
  uint64_t u = ((H - q * s1) << 1) | (a[2] & 1);  // < 2 s1
  uint64_t s = ((uint64_t)s1 << 32) + q;
  // r = u B + a3 - q^2 as a sign-extended pair (hi, lo).
  uint64_t lo = (u << 32) | a[3], q2 = q * q;
  long hi = (long)(u >> 32) - (lo < q2);
  lo -= q2;
  if (hi < 0) {
    // r += 2 s - 1, s -= 1
    uint64_t t = (s << 1) - 1;  // s >= 2^63, so 2 s - 1 = 2^64 + t
    uint64_t nl = lo + t;
    hi += 1 + (nl < lo);
    lo = nl;
    s -= 1;
  }
  GEN r;
  if (hi) {
    r = new_int(3, 1);
    r[2] = hi;
    r[3] = (long)(ulong)(lo >> 32);
    r[4] = (long)(ulong)lo;
  } else if (lo >> 32) {
    r = new_int(2, 1);
    r[2] = (long)(ulong)(lo >> 32);
    r[3] = (long)(ulong)lo;
  } else {
    r = int_from_uword((ulong)lo);
  }
  *pr = r;
  GEN z = new_int(2, 1);
  z[2] = (long)(ulong)(s >> 32);
  z[3] = (long)(ulong)s;
  return z;
}

// x B^l + the l limbs at a (zero limbs when a is null) as a new integer;
// x >= 0.
static GEN append_limbs(GEN x, const ulong* a, long l) {
  long nx = NLIMBS(x);
  if (!nx) return a ? int_from_limbs(a, l) : gen_0;
  GEN z = new_int(nx + l, 1);
  L_copy(LIMBS(z), LIMBS(x), nx);
  if (a)
    L_copy(LIMBS(z) + nx, a, l);
  else
    L_zero(LIMBS(z) + nx, l);
  return z;
}

// (s, r) for the normalised number of n = 2 h limbs at a.
static GEN sqrtrem_rec(const ulong* a, long n, GEN* r) {
  long h = n / 2;
  if (h == 1) {
    uint64_t rem;
    ulong s = sqrt64(((uint64_t)a[0] << 32) | a[1], &rem);
    if (rem >> 32) {
      GEN z = new_int(2, 1);
      z[2] = (long)(ulong)(rem >> 32);
      z[3] = (long)(ulong)rem;
      *r = z;
    } else {
      *r = int_from_uword((ulong)rem);
    }
    return int_from_uword_pos(s);
  }
  if (h == 2) {
    GEN s = sqrtrem4(a, r);
    if (s) return s;
  }
  long l = h / 2, k = h - l;
  GEN r1;
  GEN s1 = sqrtrem_rec(a, 2 * k, &r1);
  // (r1 B^l + next l limbs) / (2 s1)
  GEN num = append_limbs(r1, a + 2 * k, l);
  GEN u;
  GEN q = Z_divrem(num, Z_shift(s1, 1), &u);
  GEN s = append_limbs(s1, nullptr, l);  // s1 B^l + q: q below B^l but at its edge
  if (NLIMBS(q) <= l) {
    L_copy(LIMBS(s) + NLIMBS(s) - NLIMBS(q), LIMBS(q), NLIMBS(q));
  } else {
    s = Z_add_shifted(s1, q, l);
  }
  GEN rr = Z_sub(append_limbs(u, a + 2 * k + l, l), Z_sqr(q));
  if (sgn(rr) < 0) {
    rr = Z_add(rr, Z_sub_sword(Z_shift(s, 1), 1));
    s = Z_sub_sword(s, 1);
  }
  *r = rr;
  return s;
}

GEN Z_sqrtrem_limbs(const long* a, long n, GEN* r) {
  ulong av = avma;
  GEN rr;
  GEN s = sqrtrem_rec((const ulong*)a, n, &rr);
  GEN* keep[2] = {&s, &rr};
  ints_move_up(av, keep, 2);
  if (r) *r = rr;
  return s;
}

GEN Z_sqrtint(GEN x, GEN* r) {
  long n = NLIMBS(x);
  if (!n) {
    if (r) *r = gen_0;
    return gen_0;
  }
  const ulong* xl = LIMBS(x);
  if (n == 1) {
    ulong s = W_sqrt(xl[0]);
    if (r) *r = int_from_uword(xl[0] - s * s);
    return int_from_uword_pos(s);
  }
  if (n == 2) {
    uint64_t rem;
    ulong s = sqrt64(((uint64_t)xl[0] << 32) | xl[1], &rem);
    if (r) {
      if (rem >> 32) {
        GEN z = new_int(2, 1);
        z[2] = (long)(ulong)(rem >> 32);
        z[3] = (long)(ulong)rem;
        *r = z;
      } else {
        *r = int_from_uword((ulong)rem);
      }
    }
    return int_from_uword_pos(s);
  }
  ulong av = avma;
  // Normalise: an even shift that sets one of the top two bits, and one
  // more zero limb when the limb count is odd.
  long c = W_clz(xl[0]) & ~1L;
  long odd = n & 1;
  long nn = n + odd;
  ulong* w = (ulong*)alloc_words((ulong)nn);
  if (c)
    L_lshift(w, xl, n, (int)c);
  else
    L_copy(w, xl, n);
  if (odd) w[n] = 0;
  long sh = c + 32 * odd;
  GEN rr;
  GEN s = sqrtrem_rec(w, nn, &rr);
  if (sh) {
    s = Z_shift(s, -(sh / 2));
    if (r) rr = Z_sub(x, Z_sqr(s));
  }
  if (!r) return int_move_up(av, s);
  GEN* keep[2] = {&s, &rr};
  ints_move_up(av, keep, 2);
  *r = rr;
  return s;
}

}  // namespace vesk
