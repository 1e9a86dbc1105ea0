// Gcds of words and integers, the extended Euclidean algorithm with Lehmer
// steps, modular inverses and rational reconstruction.
#include "kernel/int_limbs.h"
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

// u X - v Y, known to be >= 0.
static GEN lin_sub(ulong u, GEN X, ulong v, GEN Y) {
  long nx = NLIMBS(X), ny = NLIMBS(Y), n = nx > ny ? nx : ny;
  if (!n) return gen_0;
  GEN z = new_int(n + 1, 1);
  ulong* zl = LIMBS(z);
  const ulong* xl = LIMBS(X);
  const ulong* yl = LIMBS(Y);
  ulong c1 = 0, c2 = 0;
  for (long i = 0; i < n; i++) {
    ulong xi = i < nx ? xl[nx - 1 - i] : 0;
    ulong yi = i < ny ? yl[ny - 1 - i] : 0;
    uint64_t p1 = (uint64_t)u * xi + c1;
    uint64_t p2 = (uint64_t)v * yi + c2;
    ulong lo1 = (ulong)p1, lo2 = (ulong)p2;
    c1 = (ulong)(p1 >> 32);
    c2 = (ulong)(p2 >> 32) + (lo1 < lo2);
    zl[n - i] = lo1 - lo2;
  }
  zl[0] = c1 - c2;
  return int_trim_top(z, 1);
}

// The two remainders after a Lehmer group of k steps on (d, d1).
static void apply_rems(long k, ulong u, ulong u1, ulong v, ulong v1, GEN* d, GEN* d1) {
  GEN a = *d, b = *d1;
  if (k & 1) {
    *d = lin_sub(v, b, u, a);
    *d1 = lin_sub(u1, a, v1, b);
  } else {
    *d = lin_sub(u, a, v, b);
    *d1 = lin_sub(v1, b, u1, a);
  }
}
// The cofactor magnitudes after the group: (X, X1) -> (u X + v X1, u1 X + v1 X1).
static void apply_cofs(ulong u, ulong u1, ulong v, ulong v1, GEN* X, GEN* X1) {
  GEN a = *X, b = *X1;
  *X = lin_add(u, a, v, b);
  *X1 = lin_add(u1, a, v1, b);
}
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

// The binary method on odd multi-limb p > q held in the buffers (least
// significant limb at the end of each buffer of room limbs).
static GEN gcd_binary(GEN p0, GEN q0) {
  long room = NLIMBS(p0) + 1;
  ulong* A = (ulong*)alloc_words((ulong)room);
  ulong* B = (ulong*)alloc_words((ulong)room);
  ulong* Ae = A + room;  // one past the least significant limb
  ulong* Be = B + room;
  long la = NLIMBS(p0), lb = NLIMBS(q0);
  L_copy(Ae - la, LIMBS(p0), la);
  L_copy(Be - lb, LIMBS(q0), lb);
  for (;;) {
    if (lb == 1) {
      // The smaller fits a word: one division, then the word method.
      ulong q = Be[-1], r = 0;
      const ulong* pa = Ae - la;
      for (long i = 0; i < la; i++) word_divrem(r, pa[i], q, r);
      return int_from_uword_pos(r ? ugcd(q, r) : q);
    }
    ulong* pa = Ae - la;
    ulong* pb = Be - lb;
    // t = p - q or p + q, into A.
    if (((Ae[-1] ^ Be[-1]) & 3) == 0) {
      ulong bw = L_sub_n(Ae - lb, Ae - lb, pb, lb);
      L_sub_1(pa, pa, la - lb, bw);
    } else {
      ulong c = L_add_n(Ae - lb, Ae - lb, pb, lb);
      c = L_add_1(pa, pa, la - lb, c);
      if (c) {
        la++;
        pa--;
        pa[0] = c;
      }
    }
    // Strip the factors of two: whole zero limbs, then bits.
    long tz = 0;
    while (Ae[-1 - tz] == 0) tz++;
    int k = W_ctz(Ae[-1 - tz]);
    long n = la - tz;
    if (k) {
      // Right shift moving the limbs tz places down, least significant first.
      const ulong* src = Ae - tz - n;
      ulong* dst = Ae - n;
      for (long i = n - 1; i > 0; i--) dst[i] = (src[i] >> k) | (src[i - 1] << (32 - k));
      dst[0] = src[0] >> k;
    } else if (tz) {
      std::memmove(Ae - n, Ae - tz - n, (size_t)n * sizeof(ulong));
    }
    la = n;
    pa = Ae - la;
    while (la > 1 && pa[0] == 0) {
      pa++;
      la--;
    }
    // Keep the larger in A.
    long c = la != lb ? (la > lb ? 1 : -1) : L_cmp(pa, pb, la);
    if (c == 0) {
      GEN z = new_int(la, 1);
      L_copy(LIMBS(z), pa, la);
      return z;
    }
    if (c < 0) {
      std::swap(A, B);
      std::swap(Ae, Be);
      std::swap(la, lb);
    }
  }
}

// Trailing zero bits of a nonzero t_INT.
static long Z_vals(GEN x) {
  const ulong* xl = LIMBS(x);
  long n = NLIMBS(x), z = 0;
  while (xl[n - 1 - z] == 0) z++;
  return 32 * z + W_ctz(xl[n - 1 - z]);
}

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
  long vy = Z_vals(y), vr = Z_vals(r);
  long s = vy < vr ? vy : vr;
  GEN p = Z_shift(y, -vy), q = Z_shift(r, -vr);
  if (sgn(p) < 0) set_sgn(p, 1);
  if (sgn(q) < 0) set_sgn(q, 1);
  if (Z_abs_cmp(p, q) < 0) std::swap(p, q);
  GEN g;
  if (Z_abs_equal(p, q))
    g = p;
  else if (NLIMBS(p) == 1)
    g = int_from_uword(W_gcd_odd((ulong)q[2], (ulong)p[2]));
  else
    g = gcd_binary(p, q);
  if (s) g = Z_shift(g, s);
  return int_move_up(av, g);
}

// ---------------------------------------------------------------------------
// Lehmer steps.  The leading 64 bits of a and the bits of b at the same
// positions are run through the Euclidean algorithm while Jebelean's
// condition guarantees that the quotients are those of a and b.

long Z_lehmer_step(GEN a, GEN b, ulong* pu, ulong* pu1, ulong* pv, ulong* pv1, ulong vmax) {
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
  uint64_t x = A, y = B;
  ulong u0 = 1, u1 = 0, v0 = 0, v1 = 1;
  long k = 0;
  for (;;) {
    if (!y) break;
    uint64_t q, r = x - y;
    if (r < y) {
      q = 1;
    } else {
      r -= y;
      if (r < y) {
        q = 2;
      } else {
        q = x / y;
        r = x - q * y;
      }
    }
    if (q >> 32) break;
    uint64_t nv = v0 + q * v1;
    if (nv >> 32) break;
    uint64_t nu = u0 + q * u1;
    if (!exact && (r < nv || y - r < nv + v1)) break;
    if (vmax && nv > vmax) {
      if (k == 0) {
        u0 = 0;
        u1 = 1;
        v0 = 1;
        v1 = (ulong)q;
        k = 1;
      }
      break;
    }
    x = y;
    y = r;
    u0 = u1;
    u1 = (ulong)nu;
    v0 = v1;
    v1 = (ulong)nv;
    k++;
  }
  *pu = u0;
  *pu1 = u1;
  *pv = v0;
  *pv1 = v1;
  return k;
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
  if (!is_int(x) || !is_int(y)) vesk_error(33);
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
  ulong av = avma, half = bot + ((av - bot) >> 1);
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
  if (!is_int(a) || !is_int(b)) vesk_error(33);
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
  ulong av = avma, half = bot + ((av - bot) >> 1);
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
  if (!is_int(x) || !is_int(m) || !is_int(amax) || !is_int(bmax)) vesk_error(33);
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
  ulong half = bot + ((av - bot) >> 1);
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
