// Integer quotients and remainders: one-word divisors, schoolbook and
// recursive division of long divisors, the Euclidean forms, exact division
// by the 2-adic inverse and Montgomery reduction.
#include "kernel/kernel_local.h"
#include "kernel/real.h"

namespace vesk {

// ---------------------------------------------------------------------------
// One-word divisors.

// q = a / d over n limbs from the most significant, starting with the
// remainder r < d; returns the remainder.  q may be null (remainder only).
static ulong divrem_1(ulong* q, const ulong* a, long n, ulong d, ulong r) {
  if (q) {
    for (long i = 0; i < n; i++) q[i] = word_divrem(r, a[i], d, r);
  } else {
    ulong t;
    for (long i = 0; i < n; i++) t = word_divrem(r, a[i], d, r);
    (void)t;
  }
  return r;
}

// Quotient of a magnitude of n limbs by d != 0, sign s; remainder into *r.
static GEN div_word(const ulong* a, long n, ulong d, long s, ulong* r) {
  ulong rem = 0;
  if (a[0] < d) {
    rem = a[0];
    a++;
    n--;
    if (!n) {
      *r = rem;
      return gen_0;
    }
  }
  GEN q = new_int(n, s);
  *r = divrem_1(LIMBS(q), a, n, d, rem);
  return q;
}

static ulong rem_word(const ulong* a, long n, ulong d) {
  ulong rem = 0;
  if (a[0] < d) {
    rem = a[0];
    a++;
    n--;
  }
  return divrem_1(nullptr, a, n, d, rem);
}

GEN Z_divrem_uword(GEN x, ulong u, ulong* r) {
  if (!u) vesk_error(e_DIVZERO);
  if (!sgn(x)) {
    *r = 0;
    return gen_0;
  }
  return div_word(LIMBS(x), NLIMBS(x), u, 1, r);
}

GEN Z_divrem_sword(GEN x, long s, long* r) {
  if (!s) vesk_error(e_DIVZERO);
  long sx = sgn(x);
  if (!sx) {
    *r = 0;
    return gen_0;
  }
  ulong m = s > 0 ? (ulong)s : -(ulong)s, rem;
  GEN q = div_word(LIMBS(x), NLIMBS(x), m, s > 0 ? sx : -sx, &rem);
  *r = sx > 0 ? (long)rem : -(long)rem;
  return q;
}

GEN Z_div_sword(GEN x, long s) {
  long r;
  return Z_divrem_sword(x, s, &r);
}

ulong Z_mod_word(GEN x, ulong u) {
  if (!u) vesk_error(e_DIVZERO);
  long sx = sgn(x);
  if (!sx) return 0;
  ulong r = rem_word(LIMBS(x), NLIMBS(x), u);
  return (sx < 0 && r) ? u - r : r;
}

// ---------------------------------------------------------------------------
// Division of limb vectors by a normalised divisor v (top bit set) of n >= 2
// limbs.  Every routine below returns the quotient's top digit qh (0 or 1)
// beyond the limbs it writes, and leaves the remainder in the bottom n limbs
// of the numerator.

// Below this many divisor limbs the schoolbook method wins; above it the
// recursive division turns the work into Karatsuba products.
static constexpr long DC_DIV_LIMIT = 40;

// Schoolbook: u of nu limbs by v of n limbs, nu - n quotient limbs at q.
static ulong div_schoolbook(ulong* q, ulong* u, long nu, const ulong* v, long n) {
  ulong qtop = L_cmp(u, v, n) >= 0;
  if (qtop) L_sub_n(u, u, v, n);
  const ulong y0 = v[0], y1 = v[1];
  for (long j = 0; j < nu - n; j++) {
    ulong* w = u + j;  // the window w[0..n], w[0..n) below v
    ulong r0 = w[0], r1 = w[1], r2 = w[2];
    ulong qh, rh;
    bool refine = true;
    if (r0 == y0) {
      qh = ~0UL;
      rh = r1 + y0;
      if (rh < r1) refine = false;
    } else {
      qh = word_divrem(r0, r1, y0, rh);
    }
    if (refine) {
      while ((uint64_t)qh * y1 > (((uint64_t)rh << 32) | r2)) {
        qh--;
        rh += y0;
        if (rh < y0) break;
      }
    }
    ulong c = L_submul_1(w + 1, v, n, qh);
    if (c > r0) {
      qh--;
      L_add_n(w + 1, w + 1, v, n);
    }
    w[0] = 0;
    q[j] = qh;
  }
  return qtop;
}

static ulong div_dc(ulong* q, ulong* u, const ulong* v, long n);

// k quotient limbs (k <= n) from the window u of k + n limbs: the top 2k
// limbs are divided by the top k limbs of v, then the product of that
// quotient by the rest of v is taken off and the quotient corrected (the
// truncated divisor over-estimates it by at most two).
static ulong div_top_then_fix(ulong* q, ulong* u, long k, const ulong* v, long n) {
  ulong qh = k < DC_DIV_LIMIT ? div_schoolbook(q, u, 2 * k, v, k) : div_dc(q, u, v, k);
  if (n == k) return qh;
  ulong av = avma;
  ulong* t = (ulong*)alloc_words((ulong)n);
  long nl = n - k;
  if (k >= nl)
    L_mul(t, q, k, v + k, nl);
  else
    L_mul(t, v + k, nl, q, k);
  long cy = (long)L_sub_n(u + k, u + k, t, n);
  if (qh) cy += (long)L_sub_n(u + k, u + k, v + k, nl);  // qh B^k times the rest
  avma = av;
  // The borrows of the region u[k .. k + n) are counted in cy: add v back
  // until the remainder is no longer negative.
  while (cy > 0) {
    qh -= L_sub_1(q, q, k, 1);
    cy -= (long)L_add_n(u + k, u + k, v, n);
  }
  return qh;
}

// 2n limbs at u by v: n quotient limbs, the top half first.
static ulong div_dc(ulong* q, ulong* u, const ulong* v, long n) {
  long lo = n / 2, hi = n - lo;
  ulong qh = div_top_then_fix(q, u, hi, v, n);
  div_top_then_fix(q + hi, u + hi, lo, v, n);  // its top digit is 0 here
  return qh;
}

// u of nu limbs, its top n limbs below v: nu - n quotient limbs at q, in
// blocks of n limbs from the top (the odd-sized block first).
static void div_limbs(ulong* q, ulong* u, long nu, const ulong* v, long n) {
  long nq = nu - n;
  if (n < DC_DIV_LIMIT || nq < DC_DIV_LIMIT) {
    div_schoolbook(q, u, nu, v, n);
    return;
  }
  long pos = 0, k = nq % n;
  if (k) {
    if (k < DC_DIV_LIMIT)
      div_schoolbook(q, u, n + k, v, n);
    else
      div_top_then_fix(q, u, k, v, n);
    pos = k;
  }
  for (; pos < nq; pos += n) div_dc(q + pos, u + pos, v, n);
}

// ---------------------------------------------------------------------------
// Division of magnitudes, abs(x) > abs(y), y of two limbs or more.  Results
// below the entry mark: the quotient at the mark, the remainder directly
// below it.

static GEN divrem_long(GEN x, GEN y, GEN* mode) {
  ulong av = avma;
  long nx = NLIMBS(x), ny = NLIMBS(y);
  long sx = sgn(x), sy = sgn(y);
  const ulong* xl = LIMBS(x);
  const ulong* yl = LIMBS(y);
  bool top0 = L_cmp(xl, yl, ny) < 0;  // the leading quotient digit is 0
  long nq = nx - ny + (top0 ? 0 : 1);
  GEN q = nullptr, rz = nullptr;
  if (mode != DIV_REM) q = new_int(nq, sx * sy);
  if (mode != DIV_QUOT) rz = alloc_int((ulong)(ny + 2));
  int s = W_clz(yl[0]);
  ulong* u = (ulong*)alloc_words((ulong)(nx + 1));
  const ulong* v = yl;
  if (s) {
    ulong* vv = (ulong*)alloc_words((ulong)ny);
    L_lshift(vv, yl, ny, s);
    v = vv;
    u[0] = L_lshift(u + 1, xl, nx, s);
  } else {
    u[0] = 0;
    L_copy(u + 1, xl, nx);
  }
  ulong* qd = q ? LIMBS(q) : (ulong*)alloc_words((ulong)nq);
  // With a leading quotient digit 0 the top limb of u is 0 as well, and the
  // numerator starts one limb lower.
  div_limbs(qd, top0 ? u + 1 : u, top0 ? nx : nx + 1, v, ny);
  GEN r = gen_0;
  if (rz) {
    ulong* rl = LIMBS(rz);
    const ulong* ru = u + (nx + 1 - ny);
    if (s)
      L_rshift(rl, ru, ny, s);
    else
      L_copy(rl, ru, ny);
    long j = L_lead_zeros(rl, ny);
    if (j < ny) {
      r = rz + j;
      r[0] = (long)codeword(t_INT, (ulong)(ny + 2 - j));
      set_int_head(r, sx, ny + 2 - j);
    }
  }
  if (mode == DIV_REM) {
    avma = r == gen_0 ? av : (ulong)r;
    return r;
  }
  if (mode == DIV_QUOT) {
    avma = (ulong)q;
    return q;
  }
  avma = r == gen_0 ? (ulong)q : (ulong)r;
  *mode = r;
  return q;
}

GEN Z_divrem(GEN x, GEN y, GEN* mode) {
  long sx = sgn(x), sy = sgn(y);
  if (!sy) {
    if (mode == DIV_REM && !sx) return gen_0;
    vesk_error(e_DIVZERO);
  }
  if (!sx) {
    if (mode != DIV_QUOT && mode != DIV_REM) *mode = gen_0;
    return gen_0;
  }
  long nx = NLIMBS(x), ny = NLIMBS(y);
  long c = limbs_cmp(x + 2, nx, y + 2, ny);
  if (c < 0) {
    if (mode == DIV_QUOT) return gen_0;
    if (mode == DIV_REM) return Z_copy(x);
    *mode = Z_copy(x);
    return gen_0;
  }
  if (c == 0) {
    if (mode == DIV_REM) return gen_0;
    GEN q = int_from_uword_pos(1);
    if (sx != sy) set_sgn(q, -1);
    if (mode != DIV_QUOT) *mode = gen_0;
    return q;
  }
  if (ny == 1) {
    ulong d = (ulong)y[2], rem;
    if (mode == DIV_REM) {
      rem = rem_word(LIMBS(x), nx, d);
      if (!rem) return gen_0;
      GEN r = int_from_uword_pos(rem);
      set_sgn(r, sx);
      return r;
    }
    GEN q = div_word(LIMBS(x), nx, d, sx * sy, &rem);
    if (mode != DIV_QUOT) {
      GEN r = gen_0;
      if (rem) {
        r = int_from_uword_pos(rem);
        set_sgn(r, sx);
      }
      *mode = r;
    }
    return q;
  }
  return divrem_long(x, y, mode);
}

GEN Z_div(GEN x, GEN y) { return Z_divrem(x, y, DIV_QUOT); }

GEN Z_mod(GEN x, GEN y) {
  long sx = sgn(x);
  if (!sx) return gen_0;
  if (sx > 0) return Z_divrem(x, y, DIV_REM);
  ulong av = avma;
  long ny = NLIMBS(y);
  alloc_words((ulong)(ny + 2));
  GEN r = Z_divrem(x, y, DIV_REM);
  if (r == gen_0) {
    avma = av;
    return gen_0;
  }
  // abs(y) - abs(r), written so that it ends at the entry mark.
  long nr = NLIMBS(r);
  ulong* dst = (ulong*)av - ny;
  const ulong* yl = LIMBS(y);
  ulong bw = L_sub_n(dst + ny - nr, yl + ny - nr, LIMBS(r), nr);
  L_sub_1(dst, yl, ny - nr, bw);
  long j = L_lead_zeros(dst, ny);
  GEN z = (GEN)(dst + j) - 2;
  z[0] = (long)codeword(t_INT, (ulong)(ny - j + 2));
  set_int_head(z, 1, ny - j + 2);
  avma = (ulong)z;
  return z;
}

void Z_mod_into(GEN x, GEN y, GEN z) {
  ulong av = avma;
  Z_assign(Z_mod(x, y), z);
  avma = av;
}

GEN Z_divrem_floor_sword(GEN x, long s, GEN* mode) {
  if (!s) vesk_error(e_DIVZERO);
  ulong m = s > 0 ? (ulong)s : -(ulong)s;
  if (mode == DIV_REM) return int_from_uword(Z_mod_word(x, m));
  ulong av = avma;
  long r;
  GEN q = Z_divrem_sword(x, s, &r);
  ulong ru = (ulong)r;
  if (r < 0) {
    ru = m + (ulong)r;
    q = int_move_up(av, Z_add_sword_sign(s > 0 ? -1 : 1, q, sgn(q)));
  }
  if (mode != DIV_QUOT) *mode = int_from_uword(ru);
  return q;
}

GEN Z_divrem_floor(GEN x, GEN y, GEN* mode) {
  long ny = NLIMBS(y);
  if (ny == 0) return Z_divrem_floor_sword(x, 0, mode);
  if (ny == 1 && (ulong)y[2] < 0x80000000UL)
    return Z_divrem_floor_sword(x, sgn(y) > 0 ? y[2] : -y[2], mode);
  if (mode == DIV_REM) return Z_mod(x, y);
  ulong av = avma;
  GEN r;
  GEN q = Z_divrem(x, y, &r);
  if (sgn(r) >= 0) {
    if (mode == DIV_QUOT) {
      if (r != gen_0) stack_drop_top(r);
      return q;
    }
    *mode = r;
    return q;
  }
  GEN q1 = Z_add_sword_sign(sgn(y) > 0 ? -1 : 1, q, sgn(q));
  if (mode == DIV_QUOT) return int_move_up(av, q1);
  GEN r1 = Z_sub_limbs(y + 2, ny, r + 2, NLIMBS(r));
  GEN* v[2] = {&q1, &r1};
  ints_move_up(av, v, 2);
  *mode = r1;
  return q1;
}

// ---------------------------------------------------------------------------
// Exact division.

ulong W_inv_2adic(ulong a) {
  static const unsigned char start[8] = {0, 0, 0, 8, 0, 8, 0, 0};
  ulong i = a + start[a & 7];
  i *= 2 - a * i;
  i *= 2 - a * i;
  i *= 2 - a * i;
  return i;
}

// w (n limbs, in place) divided exactly by the odd word d > 1.
static void divexact_odd_word(ulong* w, long n, ulong d) {
  ulong inv = W_inv_2adic(d), c = 0;
  for (long i = n - 1; i >= 0; i--) {
    ulong s = w[i], t = s - c, b = s < c;
    ulong q = t * inv;
    w[i] = q;
    c = (ulong)(((uint64_t)q * d) >> 32) + b;
  }
}

// abs(x) / d for d odd, d > 1, with sign s: the quotient has the length of
// x, one limb fewer when x's top limb is below d.
static GEN divexact_word_abs(const ulong* xl, long nx, ulong d, long s) {
  long nq = xl[0] < d ? nx - 1 : nx;
  if (nq <= 0) return gen_0;
  GEN z = new_int(nq, s);
  ulong* zl = LIMBS(z);
  L_copy(zl, xl + nx - nq, nq);
  divexact_odd_word(zl, nq, d);
  return int_trim_top(z, s);
}

static GEN divexact_uword_impl(GEN x, ulong u) {
  long sx = sgn(x);
  if (!sx) return gen_0;
  if (u == 1) return Z_copy(x);
  long nx = NLIMBS(x);
  if (nx == 1) {
    ulong q = (ulong)x[2] / u;
    if (!q) return gen_0;
    GEN z = int_from_uword_pos(q);
    set_sgn(z, sx);
    return z;
  }
  int v = W_ctz(u);
  if (v) {
    ulong av = avma;
    GEN y = Z_shift(x, -v);
    u >>= v;
    if (u == 1) return y;
    GEN z = divexact_word_abs(LIMBS(y), NLIMBS(y), u, sx);
    return int_move_up(av, z);
  }
  return divexact_word_abs(LIMBS(x), nx, u, sx);
}

static GEN divexact_impl(GEN x, GEN y) {
  long sy = sgn(y), sx = sgn(x);
  if (!sy) vesk_error(e_DIVZERO);
  if (!sx) return gen_0;
  long s = sx * sy;
  long nx = NLIMBS(x), ny = NLIMBS(y);
  if (nx == 1) {
    if (ny > 1) return gen_0;
    ulong q = (ulong)x[2] / (ulong)y[2];
    if (!q) return gen_0;
    GEN z = int_from_uword_pos(q);
    set_sgn(z, s);
    return z;
  }
  ulong av = avma;
  // Strip the power of two of y (and the same from x).
  const ulong* yl = LIMBS(y);
  long zl = 0;
  while (zl < ny && yl[ny - 1 - zl] == 0) zl++;
  long v = 32 * zl + W_ctz(yl[ny - 1 - zl]);
  bool shifted = v > 0;
  if (shifted) {
    x = Z_shift(x, -v);
    y = Z_shift(y, -v);
    if (x == gen_0) {
      avma = av;
      return gen_0;
    }
    nx = NLIMBS(x);
    ny = NLIMBS(y);
    yl = LIMBS(y);
  }
  const ulong* xl = LIMBS(x);
  GEN z;
  if (ny == 1) {
    if (yl[0] == 1) {
      z = Z_copy(x);
      if (z != gen_0) set_sgn(z, s);
    } else {
      z = divexact_word_abs(xl, nx, yl[0], s);
    }
  } else {
    long nq = nx - ny + (L_cmp(yl, xl, ny) <= 0 ? 1 : 0);
    if (nq <= 0) {
      avma = av;
      return gen_0;
    }
    ulong inv = W_inv_2adic(yl[ny - 1]);
    z = new_int(nq, s);
    ulong* w = LIMBS(z);
    L_copy(w, xl + nx - nq, nq);
    // From the least significant digit: q_i = inv w_i, and q_i y is taken
    // off the limbs that still influence the digits to come.
    for (long i = 0; i < nq; i++) {
      ulong* wi = w + (nq - 1 - i);
      ulong qi = wi[0] * inv;
      if (qi) {
        long len = nq - i < ny ? nq - i : ny;
        ulong* reg = w + (nq - i - len);
        ulong c = L_submul_1(reg, yl + ny - len, len, qi);
        if (nq - i - len > 0) L_sub_1(w, w, nq - i - len, c);
      }
      *wi = qi;
    }
    z = int_trim_top(z, s);
  }
  return shifted ? int_move_up(av, z) : z;
}

// Callers guarantee that the division is exact; the sanitizer build checks
// it (an inexact pair is a caller's fault, reported as a bug).
#if defined(__SANITIZE_ADDRESS__)
static void check_exact(GEN x, GEN y, GEN q, const char* who) {
  ulong av = avma;
  bool ok = Z_equal(Z_mul(q, y), x);
  avma = av;
  if (!ok) vesk_error(e_BUG, who);
}
#endif

GEN Z_divexact(GEN x, GEN y) {
  GEN q = divexact_impl(x, y);
#if defined(__SANITIZE_ADDRESS__)
  check_exact(x, y, q, "Z_divexact (inexact division)");
#endif
  return q;
}

GEN Z_divexact_uword(GEN x, ulong u) {
  GEN q = divexact_uword_impl(x, u);
#if defined(__SANITIZE_ADDRESS__)
  ulong av = avma;
  GEN y = int_from_uword_pos(u);
  check_exact(x, y, q, "Z_divexact_uword (inexact division)");
  avma = av;
#endif
  return q;
}

// ---------------------------------------------------------------------------
// Montgomery reduction.

GEN Z_redc(GEN t, GEN N, ulong inv) {
  long n = NLIMBS(N), nt = NLIMBS(t);
  if (!nt) return gen_0;
  const ulong* Nl = LIMBS(N);
  const ulong* tl = LIMBS(t);
  if (n == 1) {
    ulong N0 = Nl[0], t0 = tl[nt - 1];
    ulong m = inv * t0, hi;
    ulong lo = W_mul_hilo(m, N0, hi);
    hi += (lo + t0 < lo);
    if (nt == 2) {
      ulong h = hi + tl[0];
      if (h < hi) h -= N0;
      hi = h;
    }
    return int_from_uword(hi);
  }
  ulong av = avma;
  ulong* w = (ulong*)alloc_words((ulong)(2 * n));
  L_zero(w, 2 * n - nt);
  L_copy(w + 2 * n - nt, tl, nt);
  ulong ovf = 0;
  for (long i = 0; i < n; i++) {
    ulong* wi = w + (2 * n - 1 - i);  // word i from the bottom
    ulong m = wi[0] * inv;
    ulong c = L_addmul_1(wi - (n - 1), Nl, n, m);
    ulong* up = wi - n;
    uint64_t s = (uint64_t)up[0] + c + ovf;
    up[0] = (ulong)s;
    ovf = (ulong)(s >> 32);
  }
  if (ovf) L_sub_n(w, w, Nl, n);
  long j = L_lead_zeros(w, n);
  if (j == n) {
    avma = av;
    return gen_0;
  }
  // Move the limbs up to the entry mark first: the header lands on words
  // of the work area that have been read by then.
  GEN z = (GEN)av - (n - j) - 2;
  std::memmove(z + 2, w + j, (size_t)(n - j) * sizeof(ulong));
  z[0] = (long)codeword(t_INT, (ulong)(n - j + 2));
  set_int_head(z, 1, n - j + 2);
  avma = (ulong)z;
  return z;
}

// ---------------------------------------------------------------------------
// Reduction by a precomputed real inverse: D = [N, r], r close enough to
// 1/N that the integer part of x r is the quotient or one away from it.

GEN Z_rem_by_inverse(GEN x, GEN D) {
  GEN N = comp(D, 1), r = comp(D, 2);
  long c = Z_abs_cmp(x, N);
  if (c < 0) return Z_copy(x);
  if (!c) return gen_0;
  ulong av = avma;
  GEN q = truncr(R_mul_Z(x, r));
  GEN t = Z_add_sign(x, 1, Z_mul_limbs(q + 2, N + 2, NLIMBS(q), NLIMBS(N)), sgn(q) ? -1 : 0);
  long st = sgn(t);
  if (st == 0) {
    avma = av;
    return gen_0;
  }
  if (st > 0) {
    c = Z_abs_cmp(t, N);
    if (c == 0) {
      avma = av;
      return gen_0;
    }
    if (c > 0) t = Z_sub_limbs(t + 2, NLIMBS(t), N + 2, NLIMBS(N));
  } else {
    t = Z_sub_limbs(N + 2, NLIMBS(N), t + 2, NLIMBS(t));
  }
  return int_move_up(av, t);
}

// ---------------------------------------------------------------------------
// Quotients into existing objects and divisibility tests.

static void assign_into(GEN v, GEN target) {
  if (typ(target) == t_INT)
    Z_assign(v, target);
  else
    any_into_real(v, target);
}
static void word_assign_into(long v, GEN target) {
  if (typ(target) == t_INT)
    word_into_int(v, target);
  else
    word_into_real(v, target);
}

void Z_divrem_into(GEN x, GEN y, GEN q, GEN r) {
  ulong av = avma;
  GEN rr;
  GEN qq = Z_divrem(x, y, &rr);
  assign_into(qq, q);
  assign_into(rr, r);
  avma = av;
}

void Z_divrem_sword_into(GEN x, long s, GEN q, GEN r) {
  ulong av = avma;
  long rr;
  GEN qq = Z_divrem_sword(x, s, &rr);
  assign_into(qq, q);
  word_assign_into(rr, r);
  avma = av;
}

void sword_divrem_Z_into(long s, GEN y, GEN q, GEN r) {
  long rr, qq = sword_divrem_Z(s, y, &rr);
  word_assign_into(qq, q);
  word_assign_into(rr, r);
}

void sword_divrem_into(long a, long b, GEN q, GEN r) {
  long rr, qq = sword_divrem(a, b, &rr);
  word_assign_into(qq, q);
  word_assign_into(rr, r);
}

bool Z_divides(GEN x, GEN y, GEN* q) {
  ulong av = avma;
  GEN r;
  GEN qq = Z_divrem(x, y, &r);
  if (r != gen_0) {
    avma = av;
    return false;
  }
  if (q)
    *q = qq;
  else
    avma = av;
  return true;
}

bool Z_divides_sword(GEN x, long s, GEN* q) {
  ulong av = avma;
  long r;
  GEN qq = Z_divrem_sword(x, s, &r);
  if (r) {
    avma = av;
    return false;
  }
  if (q)
    *q = qq;
  else
    avma = av;
  return true;
}

}  // namespace vesk
