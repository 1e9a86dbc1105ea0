// Gcds of words and integers, the extended Euclidean algorithm with Lehmer
// steps, modular inverses and rational reconstruction.
#include "kernel/kernel_local.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include "runtime/runtime.h"

namespace vesk {

// ---------------------------------------------------------------------------
// Word gcds.

static inline ulong uabs(long a) { return a < 0 ? -(ulong)a : (ulong)a; }

ulong W_gcd_odd(ulong a, ulong b) {
  if (!a) return b;
  a >>= W_ctz(a);
  ulong p = a > b ? a : b, q = a > b ? b : a;
  // p >= q, both odd: replace the larger by (p -+ q) / 4, whichever is
  // divisible by 4, and strip its factors of two.
  while (p != q) {
    if (q == 1) return 1;
    ulong t = ((p ^ q) & 2) ? (p >> 2) + (q >> 2) + 1 : (p - q) >> 2;
    t >>= W_ctz(t);
    if (t > q) {
      p = t;
    } else {
      p = q;
      q = t;
    }
  }
  return p;
}

static ulong ugcd(ulong x, ulong y) {
  if (!x) return y;
  if (!y) return x;
  if (x < y) std::swap(x, y);
  ulong r = x % y;
  if (!r) return y;
  int s = W_ctz(y | r);
  y >>= s;
  r >>= s;
  if (y == 1 || r == 1) return 1UL << s;
  // One of them is odd; W_gcd_odd wants the odd one second.
  if (!(y & 1)) std::swap(y, r);
  return W_gcd_odd(r, y) << s;
}

ulong W_gcd(long a, long b) { return ugcd(uabs(a), uabs(b)); }

long W_lcm(long a, long b) {
  if (!a || !b) return 0;
  ulong g = ugcd(uabs(a), uabs(b));
  ulong q = uabs(b) / g;
  ulong bq = b < 0 ? -q : q;
  return (long)((ulong)a * bq);
}

// ---------------------------------------------------------------------------
// Word extended Euclid.  r_0 = d, r_1 = d1, r_(k+1) = r_(k-1) - q_k r_k;
// (u, v) the cofactor magnitudes of the current remainder, (u1, v1) those
// of the next one, r_k = (-1)^k (u d - v d1).

static ulong xgcd_engine(ulong d, ulong d1, bool stop_at_one, ulong vmax, ulong* pu,
                         ulong* pu1, ulong* pv, ulong* pv1, long* ps) {
  ulong r0 = d, r1 = d1, u0 = 1, u1 = 0, v0 = 0, v1 = 1;
  long k = 0;
  while (r1) {
    if (stop_at_one && r0 == 1) break;
    ulong q, r2 = r0 - r1;
    if (r2 < r1) {
      q = 1;
    } else {
      r2 -= r1;
      if (r2 < r1) {
        q = 2;
      } else {
        q = r0 / r1;
        r2 = r0 - q * r1;
      }
    }
    ulong nv = v0 + q * v1;
    if (vmax && nv > vmax) break;
    ulong nu = u0 + q * u1;
    r0 = r1;
    r1 = r2;
    u0 = u1;
    u1 = nu;
    v0 = v1;
    v1 = nv;
    k++;
  }
  *pu = u0;
  *pu1 = u1;
  *pv = v0;
  *pv1 = v1;
  *ps = (k & 1) ? 1 : -1;
  return r0;
}

ulong W_xgcd_half(ulong d, ulong d1, bool stop_at_one, ulong* v, ulong* v1, long* s) {
  ulong u, u1;
  return xgcd_engine(d, d1, stop_at_one, 0, &u, &u1, v, v1, s);
}

ulong W_xgcd_full(ulong d, ulong d1, bool stop_at_one, ulong* u, ulong* u1, ulong* v,
                  ulong* v1, long* s) {
  return xgcd_engine(d, d1, stop_at_one, 0, u, u1, v, v1, s);
}

ulong W_xgcd_bounded(ulong d, ulong d1, ulong* u, ulong* u1, ulong* v, ulong* v1, long* s,
                     ulong vmax) {
  return xgcd_engine(d, d1, false, vmax, u, u1, v, v1, s);
}

ulong W_xgcd(long a, long b, long* u, long* v) {
  ulong ua = uabs(a), ub = uabs(b);
  long sa = a < 0 ? -1 : 1, sb = b < 0 ? -1 : 1;
  if (!b) {
    *u = sa;
    *v = 0;
    return ua;
  }
  if (!a || ua == ub) {
    *u = 0;
    *v = sb;
    return ub;
  }
  if (ua == 1) {
    *u = a;
    *v = 0;
    return 1;
  }
  ulong U, U1, V, V1;
  long s;
  ulong g;
  // g = s (V d1 - U d) for (d, d1) the larger and the smaller.
  if (ua > ub) {
    g = xgcd_engine(ua, ub, false, 0, &U, &U1, &V, &V1, &s);
    *u = -s * (long)U * sa;
    *v = s * (long)V * sb;
  } else {
    g = xgcd_engine(ub, ua, false, 0, &U, &U1, &V, &V1, &s);
    *u = s * (long)V * sa;
    *v = -s * (long)U * sb;
  }
  return g;
}

ulong W_invmod(ulong a, ulong n) {
  if (!n) vesk_error(e_DIVZERO);
  ulong a0 = a;
  a %= n;
  ulong v, v1;
  long s;
  ulong g = W_xgcd_half(n, a, true, &v, &v1, &s);
  if (g != 1) {
    GEN z = alloc_typed(3, t_INTMOD);
    z[1] = (long)int_from_uword(n);
    z[2] = (long)int_from_uword(a0 % n);
    vesk_error(e_INV, "%Z", z);
  }
  return (s > 0 ? v : n - v) % n;
}

// ---------------------------------------------------------------------------
// Multi-limb helpers.

// |x| as a fresh positive copy (gen_0 for zero).
static GEN abs_copy(GEN x) { return Z_abs_copy(x); }

// u X + v Y for non-negative X, Y.
static GEN lin_add(ulong u, GEN X, ulong v, GEN Y) {
  long nx = NLIMBS(X), ny = NLIMBS(Y), n = nx > ny ? nx : ny;
  if (!n) return gen_0;
  GEN z = new_int(n + 2, 1);
  ulong* zl = LIMBS(z);
  const ulong* xl = LIMBS(X);
  const ulong* yl = LIMBS(Y);
  ulong c1 = 0, c2 = 0;
  for (long i = 0; i < n; i++) {
    ulong xi = i < nx ? xl[nx - 1 - i] : 0;
    ulong yi = i < ny ? yl[ny - 1 - i] : 0;
    uint64_t p1 = (uint64_t)u * xi + c1;
    c1 = (ulong)(p1 >> 32);
    uint64_t p2 = (uint64_t)v * yi + (ulong)p1 + c2;
    c2 = (ulong)(p2 >> 32);
    zl[n + 1 - i] = (ulong)p2;
  }
  uint64_t top = (uint64_t)c1 + c2;
  zl[1] = (ulong)top;
  zl[0] = (ulong)(top >> 32);
  return int_trim_top(z, 1);
}

static void lehmer_apply(ulong* X, ulong* Y, const ulong* P, const ulong* Q, long n, ulong a,
                         ulong b, ulong c, ulong d);

// The two remainders after a Lehmer group of k steps on (d, d1).
static void apply_rems(long k, ulong u, ulong u1, ulong v, ulong v1, GEN* d, GEN* d1) {
  GEN a = *d, b = *d1;
  long n = NLIMBS(a), nb = NLIMBS(b);
  const ulong* bl = LIMBS(b);
  if (nb < n) {
    ulong* t = (ulong*)alloc_words((ulong)n);
    L_zero(t, n - nb);
    L_copy(t + n - nb, bl, nb);
    bl = t;
  }
  GEN x = new_int(n, 1), y = new_int(n, 1);
  if (k & 1)
    lehmer_apply(LIMBS(x), LIMBS(y), bl, LIMBS(a), n, v, u, u1, v1);
  else
    lehmer_apply(LIMBS(x), LIMBS(y), LIMBS(a), bl, n, u, v, v1, u1);
  *d1 = int_trim_top(y, 1);
  // x lies above y: trim it in place, covering the words it gives up.
  long j = L_lead_zeros(LIMBS(x), n);
  if (j == n) {
    *d = gen_0;
  } else if (j) {
    GEN z = x + j;
    z[0] = (long)codeword(t_INT, (ulong)(n - j + 2));
    set_int_head(z, 1, n - j + 2);
    stack_filler(z, x);
    *d = z;
  } else {
    *d = x;
  }
}
// The cofactor magnitudes after the group: (X, X1) -> (u X + v X1, u1 X + v1 X1).
#if defined(__SSE2__)
// Both sums at once: X = a P + b Q and Y = c P + d Q over n limbs, n + 2
// limbs each (the top two take the final carries).
static void lin_add2(ulong* X, ulong* Y, const ulong* P, const ulong* Q, long n, ulong a, ulong b,
                     ulong c, ulong d) {
  const __m128i mab = _mm_set_epi32(0, (int)b, 0, (int)a);
  const __m128i mcd = _mm_set_epi32(0, (int)d, 0, (int)c);
  const __m128i low = _mm_set_epi32(0, -1, 0, -1);
  __m128i carry = _mm_setzero_si128();
  __m128i hx = _mm_setzero_si128(), hy = _mm_setzero_si128();
  for (long i = n - 1; i >= 0; i--) {
    __m128i V = _mm_unpacklo_epi64(_mm_cvtsi32_si128((int)P[i]), _mm_cvtsi32_si128((int)Q[i]));
    __m128i px = _mm_mul_epu32(V, mab);
    __m128i py = _mm_mul_epu32(V, mcd);
    __m128i sx = _mm_add_epi64(_mm_and_si128(px, low), hx);
    __m128i sy = _mm_add_epi64(_mm_and_si128(py, low), hy);
    hx = _mm_srli_epi64(px, 32);
    hy = _mm_srli_epi64(py, 32);
    __m128i t = _mm_add_epi64(_mm_add_epi64(_mm_unpacklo_epi64(sx, sy), _mm_unpackhi_epi64(sx, sy)),
                              carry);
    X[i + 2] = (ulong)_mm_cvtsi128_si32(t);
    Y[i + 2] = (ulong)_mm_cvtsi128_si32(_mm_srli_si128(t, 8));
    carry = _mm_srli_epi64(t, 32);
  }
  __m128i t = _mm_add_epi64(_mm_add_epi64(_mm_unpacklo_epi64(hx, hy), _mm_unpackhi_epi64(hx, hy)), carry);
  uint64_t top[2];
  _mm_storeu_si128((__m128i*)top, t);
  X[1] = (ulong)top[0];
  X[0] = (ulong)(top[0] >> 32);
  Y[1] = (ulong)top[1];
  Y[0] = (ulong)(top[1] >> 32);
}

static void apply_cofs(ulong u, ulong u1, ulong v, ulong v1, GEN* X, GEN* X1) {
  GEN a = *X, b = *X1;
  long na = NLIMBS(a), nb = NLIMBS(b), n = na > nb ? na : nb;
  if (n < 4) {
    *X = lin_add(u, a, v, b);
    *X1 = lin_add(u1, a, v1, b);
    return;
  }
  // Both read over n limbs, the shorter with zero limbs on top.
  const ulong* al = LIMBS(a);
  const ulong* bl = LIMBS(b);
  if (na < n || nb < n) {
    ulong* t = (ulong*)alloc_words((ulong)n);
    L_zero(t, n);
    if (na < n) {
      L_copy(t + n - na, al, na);
      al = t;
    } else {
      L_copy(t + n - nb, bl, nb);
      bl = t;
    }
  }
  GEN x = new_int(n + 2, 1), y = new_int(n + 2, 1);
  lin_add2(LIMBS(x), LIMBS(y), al, bl, n, u, v, u1, v1);
  *X1 = int_trim_top(y, 1);
  long j = L_lead_zeros(LIMBS(x), n + 2);
  if (j == n + 2) {
    x[0] = (long)codeword(t_VECSMALL, (ulong)(n + 4));
    x = gen_0;
  } else if (j) {
    GEN z = x + j;
    z[0] = (long)codeword(t_INT, (ulong)(n + 4 - j));
    set_int_head(z, 1, n + 4 - j);
    stack_filler(z, x);
    x = z;
  }
  *X = x;
}
#else
static void apply_cofs(ulong u, ulong u1, ulong v, ulong v1, GEN* X, GEN* X1) {
  GEN a = *X, b = *X1;
  *X = lin_add(u, a, v, b);
  *X1 = lin_add(u1, a, v1, b);
}
#endif
// One division step: (d, d1) -> (d1, d mod d1); returns the quotient.
static GEN div_step(GEN* d, GEN* d1) {
  GEN r;
  GEN q = Z_divrem(*d, *d1, &r);
  *d = *d1;
  *d1 = r;
  return q;
}
// (X, X1) -> (X1, X + q X1).
static void cof_step(GEN q, GEN* X, GEN* X1) {
  GEN a = *X;
  *X = *X1;
  *X1 = Z_add(a, Z_mul(q, *X1));
}

static void collect_if_low(ulong av, ulong half, const char* who, GEN* v[], long n) {
  if (avma >= half) return;
  if (debugmem_level > 1) vesk_warn(e_WARNMEM, who);
  ints_move_up(av, v, n);
}

static bool is_int(GEN x) { return typ(x) == t_INT; }

// ---------------------------------------------------------------------------
// Integer gcd.

// Past one limb the gcd runs Lehmer steps on the leading words, applied in
// place, like the extended algorithms below: per 32 bits of progress four
// word-times-vector passes instead of about ten binary steps.
static GEN gcd_lehmer(GEN p, GEN q);

GEN Z_gcd(GEN x, GEN y) {
  if (!sgn(x)) return abs_copy(y);
  if (!sgn(y)) return abs_copy(x);
  long c = Z_abs_cmp(x, y);
  if (!c) return abs_copy(x);
  if (c < 0) std::swap(x, y);
  long nx = NLIMBS(x), ny = NLIMBS(y);
  if (ny == 1) {
    ulong yw = (ulong)y[2];
    ulong r = nx == 1 ? (ulong)x[2] % yw : Z_mod_word(x, yw);
    if (sgn(x) < 0 && r) r = yw - r;  // Z_mod_word gave the non-negative residue
    if (!r) return int_from_uword_pos(yw);
    return int_from_uword_pos(ugcd(yw, r));
  }
  ulong av = avma;
  GEN r = Z_divrem(x, y, DIV_REM);
  if (r == gen_0) {
    avma = av;
    return abs_copy(y);
  }
  GEN g;
  if (NLIMBS(r) == 1) {
    ulong rw = (ulong)r[2];
    g = int_from_uword_pos(ugcd(rw, Z_mod_word(y, rw)));
  } else {
    g = gcd_lehmer(y, r);
  }
  return int_move_up(av, g);
}

// ---------------------------------------------------------------------------
// Lehmer steps.  The leading 64 bits of a and the bits of b at the same
// positions are run through the Euclidean algorithm while Jebelean's
// condition guarantees that the quotients are those of a and b.

long Z_lehmer_step(GEN a, GEN b, ulong* pu, ulong* pu1, ulong* pv, ulong* pv1, ulong vmax,
                   ulong* qout) {
  long na = NLIMBS(a), nb = NLIMBS(b);
  if (!nb || na > nb + 1) return 0;
  const ulong* al = LIMBS(a);
  const ulong* bl = LIMBS(b);
  uint64_t A, B;
  bool exact = na <= 2;
  if (exact) {
    A = na == 2 ? ((uint64_t)al[0] << 32) | al[1] : al[0];
    B = nb == 2 ? ((uint64_t)bl[0] << 32) | bl[1] : bl[0];
  } else {
    int s = W_clz(al[0]);
    ulong b0, b1, b2;
    if (nb == na) {
      b0 = bl[0];
      b1 = bl[1];
      b2 = bl[2];
    } else {
      b0 = 0;
      b1 = bl[0];
      b2 = bl[1];
    }
    A = ((uint64_t)al[0] << 32) | al[1];
    B = ((uint64_t)b0 << 32) | b1;
    if (s) {
      A = (A << s) | (al[2] >> (32 - s));
      B = (B << s) | (b2 >> (32 - s));
    }
  }
  if (!(B >> 32)) return 0;
  // Only the cofactors of b enter the stopping test; those of a are
  // rebuilt from the quotients afterwards.  The pair is kept as 32-bit
  // halves (this target has no 64-bit registers) and the loop stops when y
  // falls below 2^32: a further quotient could need more than a word of
  // cofactor.  Cofactors below 2^32 allow at most 46 steps.
  ulong xh = (ulong)(A >> 32), xl = (ulong)A, yh = (ulong)(B >> 32), yl = (ulong)B;
  ulong v0 = 0, v1 = 1;
  ulong qs[48];
  long k = 0;
  while (yh) {
    // r = x - y, and the quotient: 1 and 2 by subtraction, else estimated
    // from the leading 32 bits of y and corrected upward.
    ulong q = 1;
    ulong rl = xl - yl, rh = xh - yh - (xl < yl);
    if (rh > yh || (rh == yh && rl >= yl)) {
      ulong bw = rl < yl;
      rl -= yl;
      rh -= yh + bw;
      q = 2;
      if (rh > yh || (rh == yh && rl >= yl)) {
        int s = W_clz(yh);
        ulong Y = s ? (yh << s) | (yl >> (32 - s)) : yh;
        ulong Xh = s ? xh >> (32 - s) : 0, Xl = s ? (xh << s) | (xl >> (32 - s)) : xh;
        ulong rem;
        q = Y == 0xFFFFFFFFUL ? Xh : word_divrem(Xh, Xl, Y + 1, rem);
        ulong ph, pl = W_mul_hilo(q, yl, ph);
        ph += q * yh;
        rh = xh - ph - (xl < pl);
        rl = xl - pl;
        while (rh > yh || (rh == yh && rl >= yl)) {
          bw = rl < yl;
          rl -= yl;
          rh -= yh + bw;
          q++;
        }
      }
    }
    ulong nvh, nv = W_mul_hilo(q, v1, nvh);
    nv += v0;
    nvh += nv < v0;
    if (nvh) break;
    if (!exact) {
      // Jebelean: r >= nv and y - r >= nv + v1.
      if (!rh && rl < nv) break;
      ulong dl = yl - rl, dh = yh - rh - (yl < rl);
      ulong wl = nv + v1, wh = wl < nv;
      if (dh < wh || (dh == wh && dl < wl)) break;
    }
    if (vmax && nv > vmax) {
      if (k == 0) {
        qs[0] = q;
        v0 = 1;
        v1 = q;
        k = 1;
      }
      break;
    }
    xh = yh;
    xl = yl;
    yh = rh;
    yl = rl;
    v0 = v1;
    v1 = nv;
    qs[k++] = q;
  }
  ulong u0 = 1, u1 = 0;
  for (long i = 0; i < k; i++) {
    ulong nu = u0 + qs[i] * u1;
    u0 = u1;
    u1 = nu;
  }
  *pu = u0;
  *pu1 = u1;
  *pv = v0;
  *pv1 = v1;
  if (qout) std::memcpy(qout, qs, (size_t)k * sizeof(ulong));
  return k;
}

// ---------------------------------------------------------------------------
// Gcd by Lehmer steps, in place: four buffers whose least significant ends
// stay put hold A >= B and the two remainders a step makes of them.

// gcd of x >= y for numbers of at most two limbs.
static GEN gcd64(uint64_t x, uint64_t y) {
  while (y >> 32) {
    uint64_t r = x - y;
    if (r >= y) {
      r -= y;
      if (r >= y) r = x % y;
    }
    x = y;
    y = r;
  }
  if (!y) {
    if (x >> 32) {
      GEN z = new_int(2, 1);
      z[2] = (long)(ulong)(x >> 32);
      z[3] = (long)(ulong)x;
      return z;
    }
    return int_from_uword_pos((ulong)x);
  }
  ulong yw = (ulong)y, r;
  word_divrem((ulong)(x >> 32) % yw, (ulong)x, yw, r);
  return int_from_uword_pos(r ? ugcd(yw, r) : yw);
}

struct limb_buf {
  ulong* end;  // one past the least significant limb
  long len;
  ulong* top() const { return end - len; }
  // The buffer seen as a t_INT (two header words in front of the limbs).
  GEN as_int() const {
    GEN z = (GEN)top() - 2;
    z[0] = (long)codeword(t_INT, (ulong)(len + 2));
    z[1] = (long)(sign_field(len ? 1 : 0) | (ulong)(len + 2));
    return z;
  }
  void trim() {
    while (len && end[-len] == 0) len--;
  }
  void set(const long* x) {
    len = NLIMBS(x);
    L_copy(top(), LIMBS(x), len);
  }
};

// One Lehmer step of k quotients with cofactors (u, u1, v, v1) applied to
// the pair (A, B): both remainders over A's length, B read with a zero top
// limb, written to T1, T2, which then become the new pair.
static void lehmer_advance(limb_buf*& A, limb_buf*& B, limb_buf*& T1, limb_buf*& T2, long k,
                           ulong u, ulong u1, ulong v, ulong v1) {
  long n = A->len;
  if (B->len < n) B->end[-n] = 0;
  const ulong* al = A->top();
  const ulong* bl = B->end - n;
  ulong* t1 = T1->end - n;
  ulong* t2 = T2->end - n;
  if (k & 1)
    lehmer_apply(t1, t2, bl, al, n, v, u, u1, v1);
  else
    lehmer_apply(t1, t2, al, bl, n, u, v, v1, u1);
  T1->len = T2->len = n;
  T1->trim();
  T2->trim();
  std::swap(A, T1);
  std::swap(B, T2);
}

// X = a P - b Q and Y = c Q - d P over n limbs, both known to lie in
// [0, 2^(32 n)).
#if defined(__SSE2__)
// With the complements ~Q = 2^(32 n) - 1 - Q and ~P, X = sum (a P_i + b ~Q_i)
// 2^(32 i) + b and Y = sum (c Q_i + d ~P_i) 2^(32 i) + d modulo 2^(32 n):
// sums of non-negative products, two per instruction, whose low and high
// halves are added separately so that every column fits 64 bits.  X and Y
// run side by side in the two lanes.
static void lehmer_apply(ulong* X, ulong* Y, const ulong* P, const ulong* Q, long n, ulong a,
                         ulong b, ulong c, ulong d) {
  const __m128i mab = _mm_set_epi32(0, (int)b, 0, (int)a);
  const __m128i mdc = _mm_set_epi32(0, (int)c, 0, (int)d);
  const __m128i ones = _mm_set_epi32(0, -1, 0, -1);
  const __m128i low = ones;
  __m128i carry = _mm_set_epi32(0, (int)d, 0, (int)b);
  __m128i hx = _mm_setzero_si128(), hy = _mm_setzero_si128();
  for (long i = n - 1; i >= 0; i--) {
    __m128i p = _mm_cvtsi32_si128((int)P[i]);
    __m128i q = _mm_cvtsi32_si128((int)~Q[i]);
    __m128i V = _mm_unpacklo_epi64(p, q);       // [P_i, ~Q_i]
    __m128i W = _mm_xor_si128(V, ones);         // [~P_i, Q_i]
    __m128i px = _mm_mul_epu32(V, mab);         // [a P_i, b ~Q_i]
    __m128i py = _mm_mul_epu32(W, mdc);         // [d ~P_i, c Q_i]
    __m128i sx = _mm_add_epi64(_mm_and_si128(px, low), hx);
    __m128i sy = _mm_add_epi64(_mm_and_si128(py, low), hy);
    hx = _mm_srli_epi64(px, 32);
    hy = _mm_srli_epi64(py, 32);
    __m128i t = _mm_add_epi64(_mm_add_epi64(_mm_unpacklo_epi64(sx, sy), _mm_unpackhi_epi64(sx, sy)),
                              carry);
    X[i] = (ulong)_mm_cvtsi128_si32(t);
    Y[i] = (ulong)_mm_cvtsi128_si32(_mm_srli_si128(t, 8));
    carry = _mm_srli_epi64(t, 32);
  }
}
#else
static void lehmer_apply(ulong* X, ulong* Y, const ulong* P, const ulong* Q, long n, ulong a,
                         ulong b, ulong c, ulong d) {
  L_mul_1(X, P, n, a);
  L_submul_1(X, Q, n, b);
  L_mul_1(Y, Q, n, c);
  L_submul_1(Y, P, n, d);
}
#endif

// ---------------------------------------------------------------------------
// The Jacobi symbol along the plain Euclidean remainders.  Of a pair (a, b)
// the gcd is odd, so at most one is even; the symbol sought is s (b / a)
// with a odd ("form 0") or s (a / b) with b odd ("form 1").  A step
// (a, b) -> (b, r), r = a - q b, needs only the residues modulo 8:
//  - form 1: (a / b) = (r / b), which is form 0 of (b, r);
//  - form 0, b odd: reciprocity, form 0 again;
//  - form 0, b = 2^e c even: r is odd, and (b / a) = t (b / r) with t = 1
//    for e >= 2, else t = (2 / a) (2 / r) (-1)^(((a-1)/2 + (r-1)/2)(c-1)/2)
//    (from a = r mod c and the reciprocity of c with a and with r); form 1.

struct jacobi_state {
  long s = 1;
  int form = 0;
  // One Euclidean step from the low words of a, b and r.
  void step(ulong a, ulong b, ulong r) {
    if (form) {
      form = 0;
    } else if (b & 1) {
      if (a & b & 2) s = -s;
    } else {
      if (b & 2) {
        bool two_a = ((a & 7) == 3 || (a & 7) == 5), two_r = ((r & 7) == 3 || (r & 7) == 5);
        if (two_a != two_r) s = -s;
        if ((((a >> 1) + (r >> 1)) & 1) && (b & 4)) s = -s;  // c = 3 mod 4 iff b = 6 mod 8
      }
      form = 1;
    }
  }
  // The symbol once the pair is (a, 0).
  long end(bool a_is_one) const { return !form && a_is_one ? s : 0; }
};

// Ends the Euclidean algorithm on two-limb numbers.
static long jacobi64(uint64_t a, uint64_t b, jacobi_state& st) {
  while (b) {
    uint64_t r = a % b;
    st.step((ulong)a, (ulong)b, (ulong)r);
    a = b;
    b = r;
  }
  return st.end(a == 1);
}

// The Euclidean algorithm on p >= q > 0 (q of two limbs or more) in Lehmer
// steps over limb buffers, shared by the gcd and the Jacobi symbol.  The
// observer sees the low words of every remainder (the Jacobi symbol needs
// them; the gcd needs nothing) and ends the run: obs.two_limbs(x, y) once
// the larger number fits in two limbs, obs.zero(g) when the remainder
// vanishes first, both called with the stack back at its entry mark.
template <class Obs>
static auto lehmer_run(GEN p, GEN q, Obs& obs) {
  ulong av = avma;
  long room = NLIMBS(p) + 3;
  limb_buf b[4];
  for (int i = 0; i < 4; i++) b[i].end = (ulong*)alloc_words((ulong)room) + room;
  limb_buf *A = &b[0], *B = &b[1], *T1 = &b[2], *T2 = &b[3];
  A->set(p);
  B->set(q);
  ulong av2 = avma;
  for (;;) {
    if (!B->len) break;
    if (A->len <= 2) {
      uint64_t x = A->len == 2 ? ((uint64_t)A->top()[0] << 32) | A->top()[1] : A->top()[0];
      uint64_t y = B->len == 2 ? ((uint64_t)B->top()[0] << 32) | B->top()[1] : B->top()[0];
      avma = av;
      return obs.two_limbs(x, y);
    }
    GEN a = A->as_int(), bb = B->as_int();
    ulong u, u1, v, v1, qs[48];
    long k = Z_lehmer_step(a, bb, &u, &u1, &v, &v1, 0, Obs::wants_quotients ? qs : nullptr);
    ulong al0 = A->end[-1], bl0 = B->end[-1];
    if (k <= 0) {
      GEN r = Z_divrem(a, bb, DIV_REM);
      obs.remainder(al0, bl0, r == gen_0 ? 0 : (ulong)r[lgefint(r) - 1]);
      if (r == gen_0)
        T1->len = 0;
      else
        T1->set(r);
      avma = av2;
      std::swap(A, B);
      std::swap(B, T1);
      continue;
    }
    if constexpr (Obs::wants_quotients) {
      // The low words of the k remainders follow from the quotients.
      for (long i = 0; i < k; i++) {
        ulong r = al0 - qs[i] * bl0;
        obs.remainder(al0, bl0, r);
        al0 = bl0;
        bl0 = r;
      }
    }
    lehmer_advance(A, B, T1, T2, k, u, u1, v, v1);
  }
  return obs.zero(*A, av);
}

struct gcd_observer {
  static constexpr bool wants_quotients = false;
  void remainder(ulong, ulong, ulong) {}
  GEN two_limbs(uint64_t x, uint64_t y) { return gcd64(x, y); }
  GEN zero(const limb_buf& A, ulong av) {
    GEN g = new_int(A.len, 1);
    L_copy(LIMBS(g), A.top(), A.len);
    return int_move_up(av, g);
  }
};

// gcd of p > q > 0, q of two limbs or more.
static GEN gcd_lehmer(GEN p, GEN q) {
  gcd_observer obs;
  return lehmer_run(p, q, obs);
}

struct jacobi_observer {
  static constexpr bool wants_quotients = true;
  jacobi_state st;
  void remainder(ulong a, ulong b, ulong r) { st.step(a, b, r); }
  long two_limbs(uint64_t a, uint64_t b) { return jacobi64(a, b, st); }
  long zero(const limb_buf& A, ulong av) {
    bool one = A.len == 1 && A.end[-1] == 1;
    avma = av;
    return st.end(one);
  }
};

long Z_jacobi(GEN x, GEN y) {
  jacobi_observer obs;
  if (!sgn(x)) return obs.st.end(Z_abs_equal_word(1, y));
  return lehmer_run(y, x, obs);
}

// ---------------------------------------------------------------------------
// Bezout relations.

static GEN small_int(long s, ulong m) {
  if (!m) return gen_0;
  if (m == 1) return s > 0 ? gen_1 : gen_m1;
  if (m == 2) return s > 0 ? gen_2 : Z_neg_copy(gen_2);
  GEN z = int_from_uword_pos(m);
  if (s < 0) set_sgn(z, -1);
  return z;
}

GEN bezout(GEN x, GEN y, GEN* pu, GEN* pv) {
  if (!is_int(x) || !is_int(y)) vesk_error(e_ARITH);
  if (Z_abs_cmp(x, y) < 0) {
    std::swap(x, y);
    std::swap(pu, pv);
  }
  long sx = sgn(x), sy = sgn(y);
  if (!sy) {
    if (pu) *pu = sx > 0 ? gen_1 : sx < 0 ? gen_m1 : gen_0;
    if (pv) *pv = gen_0;
    return abs_copy(x);
  }
  long nx = NLIMBS(x), ny = NLIMBS(y);
  if (nx == 1) {
    ulong U, U1, V, V1;
    long s;
    ulong g = xgcd_engine((ulong)x[2], (ulong)y[2], false, 0, &U, &U1, &V, &V1, &s);
    // g = s (V |y| - U |x|)
    if (pu) *pu = small_int(-s * sx, U);
    if (pv) *pv = small_int(s * sy, V);
    return int_from_uword_pos(g);
  }
  ulong av = avma, half = gc_limit(av);
  GEN d = abs_copy(x), d1 = abs_copy(y);
  GEN U0 = gen_1, U1 = gen_0, V0 = gen_0, V1 = gen_1;
  long par = 0;  // d = (-1)^par (U0 |x| - V0 |y|)
  if (nx > ny) {
    GEN q = div_step(&d, &d1);
    cof_step(q, &U0, &U1);
    cof_step(q, &V0, &V1);
    par ^= 1;
  }
  while (d1 != gen_0 && NLIMBS(d) > 1) {
    ulong u, u1, v, v1;
    long k = Z_lehmer_step(d, d1, &u, &u1, &v, &v1, 0);
    if (k <= 0) {
      GEN q = div_step(&d, &d1);
      cof_step(q, &U0, &U1);
      cof_step(q, &V0, &V1);
      par ^= 1;
    } else {
      apply_rems(k, u, u1, v, v1, &d, &d1);
      apply_cofs(u, u1, v, v1, &U0, &U1);
      apply_cofs(u, u1, v, v1, &V0, &V1);
      par ^= k & 1;
    }
    GEN* live[6] = {&d, &d1, &U0, &U1, &V0, &V1};
    collect_if_low(av, half, "bezout", live, 6);
  }
  if (d1 != gen_0) {
    ulong u, u1, v, v1;
    long s;
    ulong g = xgcd_engine((ulong)d[2], (ulong)d1[2], false, 0, &u, &u1, &v, &v1, &s);
    U0 = lin_add(u, U0, v, U1);
    V0 = lin_add(u, V0, v, V1);
    if (s > 0) par ^= 1;
    d = int_from_uword_pos(g);
  }
  // d = (-1)^par (U0 |x| - V0 |y|).
  GEN cu = U0, cv = V0;
  if (par) {
    if (cu != gen_0) cu = Z_neg_copy(cu);
  } else {
    if (cv != gen_0) cv = Z_neg_copy(cv);
  }
  if (cu != gen_0 && sx < 0) cu = Z_neg_copy(cu);
  if (cv != gen_0 && sy < 0) cv = Z_neg_copy(cv);
  GEN* keep[3] = {&d, &cu, &cv};
  ints_move_up(av, keep, 3);
  if (pu) *pu = cu;
  if (pv) *pv = cv;
  return d;
}

// ---------------------------------------------------------------------------
// Modular inverses.

long invmod(GEN a, GEN b, GEN* res) {
  if (!is_int(a) || !is_int(b)) vesk_error(e_ARITH);
  if (!sgn(b)) {
    *res = abs_copy(a);
    return 0;
  }
  long nb = NLIMBS(b);
  if (nb == 1) {
    ulong m = (ulong)b[2];
    ulong r = Z_mod_word(a, m);
    if (r) {
      ulong v, v1;
      long s;
      ulong g = W_xgcd_half(m, r, true, &v, &v1, &s);
      if (g == 1) {
        *res = int_from_uword((s > 0 ? v : m - v) % m);
        return 1;
      }
      *res = int_from_uword_pos(g);
      return 0;
    }
    if (m != 1) {
      *res = int_from_uword_pos(m);
      return 0;
    }
    *res = gen_0;
    return 1;
  }
  ulong av = avma, half = gc_limit(av);
  GEN B = abs_copy(b);
  GEN d = B, d1 = Z_mod(a, b);
  GEN V0 = gen_0, V1 = gen_1;
  long par = 0;  // d = (-1)^par (U |b| - V0 (a mod |b|))
  if (d1 == gen_0) {
    *res = int_move_up(av, B);
    return 0;
  }
  while (d1 != gen_0 && NLIMBS(d) > 1) {
    if (NLIMBS(d1) == 1 && d1[2] == 1) {
      // The next remainder is 1: its cofactor is V1.
      V0 = V1;
      par ^= 1;
      d = d1;
      d1 = gen_0;
      break;
    }
    ulong u, u1, v, v1;
    long k = Z_lehmer_step(d, d1, &u, &u1, &v, &v1, 0);
    if (k <= 0) {
      GEN q = div_step(&d, &d1);
      cof_step(q, &V0, &V1);
      par ^= 1;
    } else {
      apply_rems(k, u, u1, v, v1, &d, &d1);
      apply_cofs(u, u1, v, v1, &V0, &V1);
      par ^= k & 1;
    }
    GEN* live[5] = {&d, &d1, &V0, &V1, &B};
    collect_if_low(av, half, "invmod", live, 5);
  }
  if (d1 != gen_0) {
    ulong u, u1, v, v1;
    long s;
    ulong g = xgcd_engine((ulong)d[2], (ulong)d1[2], false, 0, &u, &u1, &v, &v1, &s);
    if (g != 1) {
      *res = int_move_up(av, int_from_uword_pos(g));
      return 0;
    }
    V0 = lin_add(u, V0, v, V1);
    if (s > 0) par ^= 1;
  } else if (!(NLIMBS(d) == 1 && d[2] == 1)) {
    *res = int_move_up(av, d);
    return 0;
  }
  // 1 = (-1)^par (U |b| - V0 a'): the inverse is -(-1)^par V0.
  GEN inv = Z_mod(V0, B);
  if (!par && inv != gen_0) inv = Z_sub(B, inv);
  *res = int_move_up(av, inv);
  return 1;
}

// ---------------------------------------------------------------------------
// Rational reconstruction.

static long bit_length(GEN x) { return sgn(x) ? Z_expo(x) + 1 : 0; }

long ratlift(GEN x, GEN m, GEN* pa, GEN* pb, GEN amax, GEN bmax) {
  if (!is_int(x) || !is_int(m) || !is_int(amax) || !is_int(bmax)) vesk_error(e_ARITH);
  if (sgn(bmax) <= 0) vesk_error(e_MISC, "ratlift: bmax must be > 0, found\n\tbmax=%Z\n", bmax);
  if (sgn(amax) < 0) vesk_error(e_MISC, "ratilft: amax must be >= 0, found\n\tamax=%Z\n", amax);
  ulong av = avma;
  if (Z_cmp(Z_shift(Z_mul(amax, bmax), 1), m) >= 0)
    vesk_error(e_MISC, "ratlift: must have 2*amax*bmax < m, found\n\tamax=%Z\n\tbmax=%Z\n\tm=%Z\n",
               amax, bmax, m);
  avma = av;
  if (sgn(x) < 0 || Z_cmp(x, m) >= 0)
    vesk_error(e_MISC, "ratlift: must have 0 <= x < m, found\n\tx=%Z\n\tm=%Z\n", x, m);
  if (!sgn(x)) {
    if (pa) *pa = gen_0;
    if (pb) *pb = gen_1;
    return 1;
  }
  if (!sgn(amax)) return 0;
  if (Z_cmp(x, amax) <= 0) {
    if (pa) *pa = Z_copy(x);
    if (pb) *pb = gen_1;
    return 1;
  }
  ulong half = gc_limit(av);
  GEN d = m, d1 = x, V0 = gen_0, V1 = gen_1;
  long par = 0;  // d = R_i with par = i mod 2; R_i = (-1)^i (U m - V0 x)
  long lb = bit_length(bmax);
  GEN ra = nullptr, rb = nullptr;
  long rpar = 0;
  for (;;) {
    ulong avr = avma;
    long c = Z_cmp(Z_add(V0, V1), bmax);
    avma = avr;
    if (c > 0) {
      avma = av;
      return 0;
    }
    if (d1 == gen_0) vesk_error(e_MISC, "ratlift failed to catch d1 == 0\n");
    avr = avma;
    long delta = lb - bit_length(Z_add(V0, V1));
    avma = avr;
    ulong vmax = delta > 32 ? 0 : delta >= 1 ? 1UL << (delta - 1) : 1;
    ulong u, u1, v, v1;
    long k = Z_lehmer_step(d, d1, &u, &u1, &v, &v1, vmax);
    if (k <= 0) {
      GEN q = div_step(&d, &d1);
      cof_step(q, &V0, &V1);
      par ^= 1;
    } else {
      apply_rems(k, u, u1, v, v1, &d, &d1);
      apply_cofs(u, u1, v, v1, &V0, &V1);
      par ^= k & 1;
    }
    if (Z_cmp(V1, bmax) > 0) {
      if (Z_cmp(d, amax) <= 0) {
        ra = d;
        rb = V0;
        rpar = par;
        break;
      }
      avma = av;
      return 0;
    }
    if (Z_cmp(d1, amax) <= 0) {
      ra = d1;
      rb = V1;
      rpar = par ^ 1;
      break;
    }
    GEN* live[4] = {&d, &d1, &V0, &V1};
    collect_if_low(av, half, "ratlift", live, 4);
  }
  // R_j = (-1)^j (U m - V x) = -(-1)^j V x mod m: a = (-1)^(j+1) R_j.
  GEN a = ra == gen_0 ? gen_0 : (rpar ? Z_copy(ra) : Z_neg_copy(ra));
  GEN b = Z_copy(rb);
  GEN* keep[2] = {&a, &b};
  ints_move_up(av, keep, 2);
  if (pa) *pa = a;
  if (pb) *pb = b;
  return 1;
}

}  // namespace vesk
