// Integers without products or quotients: ordering, signed sums, shifts,
// powers of two, low bits, renormalisation, assignment and loop counters.
#include "kernel/kernel_local.h"

namespace vesk {

long kernel_init_hook() { return 0; }

GEN kernel_alloc_words(ulong n) { return alloc_words(n); }

ulong limbs_shift_left(ulong* z, const ulong* x, long n, int k, ulong in) {
  return L_lshift(z, x, n, k, in);
}
ulong limbs_shift_right(ulong* z, const ulong* x, long n, int k, ulong in) {
  return L_rshift(z, x, n, k, in);
}

// The objects end up packed downward from av with v[0] topmost, and each v[i] is redirected to its
// copy. An entry equal to gen_0 stays the shared zero and takes no space. With lengths 4 and 3,
// v[0] starts at av - 4 words and v[1] at av - 7 words, which becomes avma.
void ints_move_up(ulong av, GEN* v[], long n) {
  // Copies below avma first, so that the final moves never overwrite an
  // object that is still to be read.  The lengths are taken before any
  // move: an original may lie where an earlier object lands.
  long len[16];
  if (n > 16) vesk_error(e_BUG, "ints_move_up");
  ulong total = 0;
  for (long i = 0; i < n; i++) {
    len[i] = *v[i] == gen_0 ? 0 : lgefint(*v[i]);
    total += (ulong)len[i];
  }
  GEN tmp = alloc_words(total), p = tmp;
  for (long i = n - 1; i >= 0; i--) {
    long l = len[i];
    if (!l) continue;
    std::memcpy(p + 1, *v[i] + 1, (size_t)(l - 1) * sizeof(long));
    p[0] = (long)codeword(t_INT, (ulong)l);
    p += l;
  }
  // tmp holds the last object lowest; the first one goes topmost.
  GEN dst = (GEN)av;
  for (long i = 0; i < n; i++) {
    long l = len[i];
    if (!l) continue;
    p -= l;
    dst -= l;
    // The target may overlap the temporary copies when less than total words lie between av and
    // the old avma. Going from the top down never overwrites a copy still to be moved.
    std::memmove(dst, p, (size_t)l * sizeof(long));
    *v[i] = dst;
  }
  avma = (ulong)dst;
}

// ---------------------------------------------------------------------------
// Ordering and equality.

long limbs_cmp(const long* a, long na, const long* b, long nb) {
  if (na != nb) return na > nb ? 1 : -1;
  return L_cmp((const ulong*)a, (const ulong*)b, na);
}

long Z_abs_cmp(const long* x, const long* y) {
  long lx = lgefint(x), ly = lgefint(y);
  // Lengths decide only because top limbs are nonzero; a leading zero limb would give a wrong
  // order.
  if (lx != ly) return lx > ly ? 1 : -1;
  return L_cmp(LIMBS(x), LIMBS(y), lx - 2);
}

long Z_cmp(const long* x, const long* y) {
  long sx = sgn(x), sy = sgn(y);
  if (sx != sy) return sx > sy ? 1 : -1;
  if (!sx) return 0;
  long c = Z_abs_cmp(x, y);
  // Among negatives the larger magnitude is the smaller number: for -5 and -3, c is 1 and the
  // result -1.
  return sx > 0 ? c : -c;
}

bool Z_equal(const long* x, const long* y) {
  const ulong mask = SIGN_MASK | LG_MASK;
  // The mask keeps only sign and length from word 1. Once they agree, the loop bound taken from x
  // holds for y too.
  if (((ulong)x[1] & mask) != ((ulong)y[1] & mask)) return false;
  for (long i = lgefint(x) - 1; i >= 2; i--)
    if (x[i] != y[i]) return false;
  return true;
}

bool Z_abs_equal(const long* x, const long* y) {
  long lx = lgefint(x);
  if (lx != lgefint(y)) return false;
  for (long i = lx - 1; i >= 2; i--)
    if (x[i] != y[i]) return false;
  return true;
}

long Z_cmp_sword(long s, const long* y) {
  long sy = sgn(y);
  if (!s) return -sy;
  long ss = s > 0 ? 1 : -1;
  if (ss != sy) return ss > sy ? 1 : -1;
  // With equal signs, two or more limbs mean abs(y) >= 2^32, beyond any word, so y's sign alone
  // settles the order.
  if (lgefint(y) > 3) return -sy;
  // Negating as unsigned gives the right magnitude even for s = -2^31, where signed negation would
  // overflow.
  ulong m = s > 0 ? (ulong)s : -(ulong)s, u = (ulong)y[2];
  if (m == u) return 0;
  return (m > u ? 1 : -1) * ss;
}

long Z_abs_cmp_word(ulong s, const long* y) {
  long l = lgefint(y);
  if (l == 2) return s ? 1 : 0;
  if (l > 3) return -1;
  ulong u = (ulong)y[2];
  return s == u ? 0 : (s > u ? 1 : -1);
}

bool Z_equal_sword(long s, const long* y) {
  if (!s) return lgefint(y) == 2;
  if (lgefint(y) != 3) return false;
  long ss = s > 0 ? 1 : -1;
  ulong m = s > 0 ? (ulong)s : -(ulong)s;
  return sgn(y) == ss && (ulong)y[2] == m;
}

bool Z_abs_equal_word(ulong s, const long* y) {
  long l = lgefint(y);
  if (!s) return l == 2;
  return l == 3 && (ulong)y[2] == s;
}

// ---------------------------------------------------------------------------
// Magnitude sums.

GEN Z_add_limbs(const long* a0, long na, const long* b0, long nb) {
  const ulong* a = (const ulong*)a0;
  const ulong* b = (const ulong*)b0;
  if (na < nb) {
    std::swap(a, b);
    std::swap(na, nb);
  }
  if (!na) return gen_0;
  long lz = na + 3;
  GEN z = alloc_int((ulong)lz);
  ulong* zl = (ulong*)z + 3;
  // Limbs are stored most significant first, so the shorter operand lines up with the low end of
  // a; the carry then runs through the remaining na - nb upper limbs.
  ulong c = L_add_n(zl + (na - nb), a + (na - nb), b, nb);
  c = L_add_1(zl, a, na - nb, c);
  if (c) {
    z[2] = 1;
    set_int_head(z, 1, lz);
    return z;
  }
  // Without a carry the limb reserved for it is unused. The object starts one word higher, its
  // head covering that unused limb, and avma rises to release the word below.
  GEN y = z + 1;
  y[0] = (long)codeword(t_INT, (ulong)(lz - 1));
  set_int_head(y, 1, lz - 1);
  avma = (ulong)y;
  return y;
}

// The strict inequality abs(a) > abs(b) is needed: it keeps the last borrow zero and the result
// nonzero.
GEN Z_sub_limbs(const long* a0, long na, const long* b0, long nb) {
  const ulong* a = (const ulong*)a0;
  const ulong* b = (const ulong*)b0;
  long lz = na + 2;
  GEN z = alloc_int((ulong)lz);
  ulong* zl = LIMBS(z);
  if (nb == 1) {
    L_sub_1(zl, a, na, b[0]);
  } else {
    ulong c = L_sub_n(zl + (na - nb), a + (na - nb), b, nb);
    L_sub_1(zl, a, na - nb, c);
  }
  z[1] = lz;
  // Cancellation may clear top limbs: 2^32 - 1 gives the limbs 0, 0xFFFFFFFF, which must shrink to
  // one limb.
  return int_trim_top(z, 1);
}

// The signs come from sx and sy, not from the objects, which lets Z_sub negate y without touching
// it. Signs are set only on fresh results.
GEN Z_add_sign(GEN x, long sx, GEN y, long sy) {
  if (!sx) {
    if (!sy) return gen_0;
    GEN z = Z_copy(y);
    set_sgn(z, sy);
    return z;
  }
  if (!sy) {
    GEN z = Z_copy(x);
    set_sgn(z, sx);
    return z;
  }
  long nx = NLIMBS(x), ny = NLIMBS(y);
  if (sx == sy) {
    GEN z = Z_add_limbs(x + 2, nx, y + 2, ny);
    set_sgn(z, sx);
    return z;
  }
  // With opposite signs the smaller magnitude is taken from the larger, as Z_sub_limbs requires,
  // and the larger one gives the sign: 3 and -5 yield 5 - 3 with sign -1. Equal magnitudes leave
  // early, so the shared gen_0 never has its sign set.
  long c = limbs_cmp(x + 2, nx, y + 2, ny);
  if (!c) return gen_0;
  GEN z;
  if (c > 0) {
    z = Z_sub_limbs(x + 2, nx, y + 2, ny);
    set_sgn(z, sx);
  } else {
    z = Z_sub_limbs(y + 2, ny, x + 2, nx);
    set_sgn(z, sy);
  }
  return z;
}

GEN Z_add_sword_sign(long s, GEN y, long sy) {
  if (!s) {
    if (!sy) return gen_0;
    GEN z = Z_copy(y);
    set_sgn(z, sy);
    return z;
  }
  if (!sy) return int_from_word(s);
  long ss = s > 0 ? 1 : -1;
  ulong m = s > 0 ? (ulong)s : -(ulong)s;
  long ny = NLIMBS(y);
  const ulong* yl = LIMBS(y);
  if (ss == sy) {
    long lz = ny + 3;
    GEN z = alloc_int((ulong)lz);
    ulong* zl = (ulong*)z + 3;
    if (L_add_1(zl, yl, ny, m)) {
      z[2] = 1;
      set_int_head(z, sy, lz);
      return z;
    }
    GEN w = z + 1;
    w[0] = (long)codeword(t_INT, (ulong)(lz - 1));
    set_int_head(w, sy, lz - 1);
    avma = (ulong)w;
    return w;
  }
  if (ny == 1) {
    ulong u = yl[0];
    if (u == m) return gen_0;
    if (u > m) {
      GEN z = int_from_uword_pos(u - m);
      set_sgn(z, sy);
      return z;
    }
    GEN z = int_from_uword_pos(m - u);
    // Here the word outweighs y, so the result takes the sign of s, which is -sy in this branch.
    set_sgn(z, -sy);
    return z;
  }
  // With two or more limbs abs(y) exceeds m, so the sign stays sy and at most the top limb can
  // vanish.
  GEN z = new_int(ny, sy);
  L_sub_1(LIMBS(z), yl, ny, m);
  if (z[2] == 0) return int_trim_top(z, sy);
  return z;
}

GEN Z_add(GEN x, GEN y) { return Z_add_sign(x, sgn(x), y, sgn(y)); }

GEN Z_sub(GEN x, GEN y) {
  if (x == y) return gen_0;
  return Z_add_sign(x, sgn(x), y, -sgn(y));
}

GEN Z_add_sword(GEN x, long s) { return Z_add_sword_sign(s, x, sgn(x)); }

GEN Z_sword_sub(long s, GEN x) { return Z_add_sword_sign(s, x, -sgn(x)); }

GEN Z_sub_sword(GEN x, long s) {
  // Computing s - x and flipping the sign avoids negating s, which would overflow for -2^31. The
  // shared gen_0 must not be written to.
  GEN z = Z_add_sword_sign(s, x, -sgn(x));
  if (z != gen_0) set_sgn(z, -sgn(z));
  return z;
}

// ---------------------------------------------------------------------------
// Shifts.

GEN Z_shift_len(GEN x, long lx, long n) {
  long sx = sgn(x);
  if (!sx || lx <= 2) return gen_0;
  long nx = lx - 2;
  const ulong* xl = LIMBS(x);
  if (!n) {
    GEN z = new_int(nx, sx);
    L_copy(LIMBS(z), xl, nx);
    return z;
  }
  if (n > 0) {
    long d = n >> 5;
    int k = (int)(n & 31);
    long nz = nx + d;
    // An extra limb is needed only if some of the top k bits are set. Testing k first avoids a
    // shift by 32, which is undefined.
    if (k && (xl[0] >> (32 - k))) {
      GEN z = new_int(nz + 1, sx);
      ulong* zl = LIMBS(z);
      zl[0] = L_lshift(zl + 1, xl, nx, k);
      L_zero(zl + 1 + nx, d);
      return z;
    }
    GEN z = new_int(nz, sx);
    ulong* zl = LIMBS(z);
    if (k)
      L_lshift(zl, xl, nx, k);
    else
      L_copy(zl, xl, nx);
    L_zero(zl + nx, d);
    return z;
  }
  // Unsigned negation also handles the most negative n, and the unsigned comparison of d below
  // then returns zero.
  ulong m = -(ulong)n;
  ulong d = m >> 5;
  if (d >= (ulong)nx) return gen_0;
  int k = (int)(m & 31);
  long nz = nx - (long)d;
  if (!k) {
    GEN z = new_int(nz, sx);
    L_copy(LIMBS(z), xl, nz);
    return z;
  }
  // Bits k.. of the kept limbs; the top limb disappears when it held fewer
  // than k + 1 bits.
  if ((xl[0] >> k) == 0) {
    if (nz == 1) return gen_0;
    GEN z = new_int(nz - 1, sx);
    // The vanished top limb still supplies its low bits. For 2^33, limbs 2 and 0, shifted by -2, k
    // is 2 and 2 << 30 enters the lower limb, giving 2^31.
    L_rshift(LIMBS(z), xl + 1, nz - 1, k, xl[0] << (32 - k));
    return z;
  }
  GEN z = new_int(nz, sx);
  L_rshift(LIMBS(z), xl, nz, k);
  return z;
}

GEN Z_shift(GEN x, long n) { return Z_shift_len(x, lgefint(x), n); }

GEN Z_pow2_uword(ulong n) {
  // This is the shared constant, not a fresh object, so the result must not be changed in place.
  if (!n) return gen_1;
  long nz = (long)(n >> 5) + 1;
  GEN z = new_int(nz, 1);
  ulong* zl = LIMBS(z);
  zl[0] = 1UL << (n & 31);
  L_zero(zl + 1, nz - 1);
  return z;
}

GEN Z_pow2(long n) {
  if (n < 0) return gen_0;
  return Z_pow2_uword((ulong)n);
}

GEN Z_mod2n(GEN x, long n) {
  if (!sgn(x) || !n) return gen_0;
  long nx = NLIMBS(x), d = n >> 5;
  int k = (int)(n & 31);
  // With at most d limbs x is already below 2^(32 d), hence below 2^n.
  if (nx < d + 1) return Z_copy(x);
  const ulong* xl = LIMBS(x);
  // The d low limbs and k bits of the next one.
  long nz = k ? d + 1 : d;
  const ulong* src = xl + (nx - nz);
  ulong top = k ? src[0] & ((1UL << k) - 1) : 0;
  long j = 0;
  // The masked top limb may be zero while src[0] is not, so it is skipped here before the loop
  // looks at the raw limbs. For limbs 6, 5 and n = 33, top is 6 & 1 = 0 and the result is 5.
  if (k && !top) j = 1;
  while (j < nz && src[j] == 0) j++;
  if (j == nz) return gen_0;
  GEN z = new_int(nz - j, 1);
  ulong* zl = LIMBS(z);
  L_copy(zl, src + j, nz - j);
  if (j == 0 && k) zl[0] = top;
  return z;
}

GEN Z_normalize(GEN x, long k) {
  long l = lgefint(x), i = 2 + k;
  while (i < l && x[i] == 0) i++;
  if (i == l) {
    // An all-zero number becomes a zero in its own space, not gen_0.
    x[1] = 2;
    return x;
  }
  if (i == 2) return x;
  long j = i - 2;
  GEN y = x + j;
  y[0] = (long)codeword(t_INT, (ulong)(l - j));
  y[1] = (long)(sign_field(1) | (ulong)(l - j));
  // If x was the lowest object, the j freed words go back to the stack; otherwise they get a
  // header of their own, so the gap still reads as an object of j words.
  if ((ulong)x == avma)
    avma = (ulong)y;
  else
    x[0] = (long)codeword(t_VECSMALL, (ulong)j);
  return y;
}

GEN Z_set(GEN z, GEN y) {
  long lz = lgefint(z), ly = lgefint(y);
  // The room available is z's current effective length, so y may not be longer than the value z
  // holds.
  if (ly > lz) vesk_error(e_ITOI);
  GEN w = z + (lz - ly);
  if (w != y) {
    std::memmove(w + 1, y + 1, (size_t)(ly - 1) * sizeof(long));
    w[0] = (long)codeword(t_INT, (ulong)ly);
  }
  return w;
}

// ---------------------------------------------------------------------------
// Loop counters.

GEN Z_copy_spare(GEN a) {
  long l = lgefint(a);
  // The t_VECSMALL header spans the whole block. The three spare words let Z_incr_inplace move the
  // start down by one word per added limb, up to three times.
  GEN blk = alloc_words((ulong)(l + 3));
  blk[0] = (long)codeword(t_VECSMALL, (ulong)(l + 3));
  GEN z = blk + 3;
  for (long i = 1; i < l; i++) z[i] = a[i];
  z[0] = (long)codeword(t_INT, (ulong)l);
  return z;
}

GEN Z_incr_inplace(GEN a) {
  long l = lgefint(a), s = sgn(a);
  if (!s) {
    // Zero has no limb, so the value 1 needs one more word and takes it from the spare space in
    // front.
    GEN z = a - 1;
    z[0] = (long)codeword(t_INT, 3);
    z[1] = (long)(sign_field(1) | 3);
    z[2] = 1;
    return z;
  }
  if (s > 0) {
    long i = l - 1;
    // limbs are unsigned: a signed increment of 2^31 - 1 is undefined
    for (; i >= 2; i--)
      if ((a[i] = (long)((ulong)a[i] + 1))) return a;
    // Every limb wrapped to zero, so the number grows by one limb at the top: 2^32 - 1 becomes the
    // limbs 1, 0. The word before a must be spare.
    GEN z = a - 1;
    z[0] = (long)codeword(t_INT, (ulong)(l + 1));
    z[1] = (long)(sign_field(1) | (ulong)(l + 1));
    z[2] = 1;
    return z;
  }
  // Incrementing a negative number lowers its magnitude; the borrow moves up only past limbs that
  // were zero.
  for (long i = l - 1; i >= 2; i--) {
    const ulong w = (ulong)a[i];
    a[i] = (long)(w - 1);
    if (w) break;
  }
  if (a[2]) return a;
  // The top limb became zero, so the start moves up one word. From -1 this leaves a two-word zero;
  // from -2^32 it leaves the single limb 0xFFFFFFFF, still negative.
  GEN z = a + 1;
  if (l == 3) {
    z[0] = (long)codeword(t_INT, 2);
    z[1] = 2;
    return z;
  }
  z[0] = (long)codeword(t_INT, (ulong)(l - 1));
  z[1] = (long)(sign_field(-1) | (ulong)(l - 1));
  return z;
}

}  // namespace vesk
