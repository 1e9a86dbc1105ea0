// Decimal conversion of integers.
#include <cstring>

#include "kernel/kernel.h"
#include "runtime/print.h"

namespace vesk {

static const ulong TEN9 = 1000000000UL;

// 10^n for n >= 0.
static GEN Z_pow_ten(long n) {
  ulong av = avma;
  GEN z = gen_1, b = int_from_uword(10);
  for (long e = n; e; e >>= 1) {
    if (e & 1) z = Z_mul(z, b);
    if (e > 1) b = Z_sqr(b);
  }
  return gerepile_int(av, z);
}

// Writes the 9 digits of a chunk below 10^9, leading zeros included.
static void put9(char* s, ulong c) {
  for (int i = 8; i >= 0; i--) {
    s[i] = (char)('0' + c % 10);
    c /= 10;
  }
}

// The decimal digits of the magnitude a[0..n-1] (most significant limb
// first, a[0] != 0) at s, exactly `width` digits with leading zeros when
// width > 0, else without them; returns the end of the digits.  Divides a
// copy by 10^9 over and over: the work grows as the square of n, which is
// the fastest way for short numbers.
static char* limbs_to_dec(const ulong* a, long n, char* s, long width) {
  ulong av = avma;
  ulong* w = (ulong*)alloc_words((ulong)n);
  std::memcpy(w, a, (size_t)n * sizeof(ulong));
  long nc_max = n * 32 / 29 + 2;  // 10^9 > 2^29
  ulong* ch = (ulong*)alloc_words((ulong)nc_max);
  long nc = 0, from = 0;
  while (from < n) {
    ulong r = 0;
    for (long i = from; i < n; i++) w[i] = word_divrem(r, w[i], TEN9, r);
    ch[nc++] = r;
    while (from < n && !w[from]) from++;
  }
  // ch holds the chunks, least significant first
  char top[10];
  put9(top, nc ? ch[nc - 1] : 0);
  long lead = 0;
  while (lead < 8 && top[lead] == '0') lead++;
  long digits = nc ? (nc - 1) * 9 + (9 - lead) : 0;
  if (width > 0)
    for (long k = width - digits; k > 0; k--) *s++ = '0';
  if (nc) {
    std::memcpy(s, top + lead, (size_t)(9 - lead));
    s += 9 - lead;
    for (long i = nc - 2; i >= 0; i--, s += 9) put9(s, ch[i]);
  }
  avma = av;
  return s;
}

// ---------------------------------------------------------------------------
// Long integers: divide and conquer.  x is split by a power of ten of about
// half its length, P_k = 10^(9 m 2^k), and each half converted in turn, the
// lower one padded with zeros to its exact width.  The divisions by P_k
// multiply by a precomputed reciprocal, so that the whole conversion costs a
// few products at each level instead of a square of the length.

static const long DC_LIMBS = 60;       // from this length on, divide and conquer
static const long BASE_CHUNKS = 16;    // P_0 = 10^(9 * 16), 15 limbs
static const long BARRETT_LIMBS = 40;  // longer divisors use the reciprocal

static long bit_length(GEN x) { return lgefint(x) == 2 ? 0 : Z_expo(x) + 1; }

// floor(2^(2N) / D) for D of N bits, by Newton's iteration from the
// reciprocal of the top half of D, corrected to the exact value.
static GEN reciprocal(GEN D, long N) {
  ulong av = avma;
  if (N <= 32 * BARRETT_LIMBS) return Z_divrem(Z_pow2(2 * N), D, DIV_QUOT);
  long h = N / 2 + 1;
  GEN Vh = reciprocal(Z_shift(D, h - N), h);
  GEN V = Z_sub(Z_shift(Vh, N - h + 1), Z_shift(Z_mul(Z_sqr(Vh), D), -2 * h));
  GEN R = Z_sub(Z_pow2(2 * N), Z_mul(V, D));
  while (sgn(R) < 0) {
    V = Z_sub_sword(V, 1);
    R = Z_add(R, D);
  }
  while (Z_cmp(R, D) >= 0) {
    V = Z_add_sword(V, 1);
    R = Z_sub(R, D);
  }
  return gerepile_int(av, V);
}

struct dec_level {
  GEN P;       // 10^digits
  GEN V;       // reciprocal of P when P is long
  long N;      // bit length of P
  long digits;
};

// q = floor(X / P), r = X - q P, for 0 <= X < P^2.
static void divrem_level(GEN X, dec_level* L, GEN* q, GEN* r) {
  if (lgefint(L->P) - 2 <= BARRETT_LIMBS) {
    *q = Z_divrem(X, L->P, r);
    return;
  }
  GEN Q = Z_shift(Z_mul(Z_shift(X, 1 - L->N), L->V), -(L->N + 1));
  GEN R = Z_sub(X, Z_mul(Q, L->P));
  while (Z_cmp(R, L->P) >= 0) {  // the estimate is at most two too small
    R = Z_sub(R, L->P);
    Q = Z_add_sword(Q, 1);
  }
  *q = Q;
  *r = R;
}

// Digits of 0 <= x < P_(k+1) at s, padded to width when width > 0.
static char* dc_to_dec(GEN x, long k, dec_level* lv, char* s, long width) {
  if (k < 0 || lgefint(x) - 2 < DC_LIMBS) {
    if (lgefint(x) == 2) {
      for (long i = 0; i < width; i++) *s++ = '0';
      return s;
    }
    return limbs_to_dec((const ulong*)(x + 2), lgefint(x) - 2, s, width);
  }
  ulong av = avma;
  if (Z_cmp(x, lv[k].P) < 0) return dc_to_dec(x, k - 1, lv, s, width);
  GEN q, r;
  divrem_level(x, &lv[k], &q, &r);
  long d = lv[k].digits;
  s = dc_to_dec(q, k - 1, lv, s, width > d ? width - d : 0);
  s = dc_to_dec(r, k - 1, lv, s, d);
  avma = av;
  return s;
}

static char* int_to_dec_long(GEN x, char* s) {
  ulong av = avma;
  GEN a = Z_abs_copy(x);
  long bx = bit_length(a);
  dec_level lv[40];
  long K = 0;
  lv[0].P = Z_pow_ten(9 * BASE_CHUNKS);
  lv[0].digits = 9 * BASE_CHUNKS;
  for (;;) {
    lv[K].V = nullptr;
    lv[K].N = bit_length(lv[K].P);
    if (2 * lv[K].N - 2 >= bx) break;  // then x < P_K^2
    lv[K + 1].P = Z_sqr(lv[K].P);
    lv[K + 1].digits = 2 * lv[K].digits;
    K++;
  }
  for (long k = 0; k <= K; k++)
    if (lgefint(lv[k].P) - 2 > BARRETT_LIMBS) lv[k].V = reciprocal(lv[k].P, lv[k].N);
  s = dc_to_dec(a, K, lv, s, 0);
  avma = av;
  return s;
}

char* int_to_decstr(GEN x, int minus) {
  long n = lgefint(x) - 2;
  // 9.633 digits per limb at most, the sign and the terminator
  long bytes = (long)(n * 9.6329598612473982) + 3;
  char* s = (char*)alloc_words((ulong)(bytes / 4 + 1));
  char* t = s;
  if (n == 0) {
    std::strcpy(s, "0");
    return s;
  }
  if (minus && sgn(x) < 0) *t++ = '-';
  if (n < DC_LIMBS)
    t = limbs_to_dec((const ulong*)(x + 2), n, t, 0);
  else
    t = int_to_dec_long(x, t);
  *t = 0;
  return s;
}

}  // namespace vesk
