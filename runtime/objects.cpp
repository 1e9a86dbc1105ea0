// Object-model primitives that are not worth expanding in place: the
// first-component table, the universal constants, assignment into existing
// integers and reals, constant reals and the word divisions.
#include "runtime/runtime.h"

namespace vesk {

ulong avma, bot, top;
long stack_mark;
volatile long pending_interrupts;
ulong carry_word, high_word;

// Index of the first word that points to an object, by type code.
const long first_comp_table[32] = {
    0,  // 0: no type
    0,  // t_INT
    0,  // t_REAL
    1,  // t_INTMOD
    1,  // t_FRAC
    1,  // 5: no type
    1,  // t_COMPLEX
    2,  // t_PADIC
    1,  // t_QUAD
    1,  // t_POLMOD
    2,  // t_POL
    2,  // t_SER
    0,  // 12: no type
    1,  // t_RFRAC
    1,  // 14: no type
    1,  // t_QFR
    1,  // t_QFI
    1,  // t_VEC
    1,  // t_COL
    1,  // t_MAT
    2,  // t_LIST
    0,  // t_STR
    0,  // t_VECSMALL
    0, 0, 0, 0, 0, 0, 0, 0, 0};

GEN gen_0, gnil, gen_1, gen_2, gen_m1, ghalf, gi;
static long* constants_block;

// The seven constants in one block of 19 words, never written afterwards.
void constants_make() {
  long* b = (long*)vesk_malloc(19 * sizeof(long));
  constants_block = b;
  gen_0 = b;
  gen_0[0] = (long)codeword(t_INT, 2);
  gen_0[1] = 2;
  gnil = b + 2;
  gnil[0] = (long)codeword(t_INT, 2);
  gnil[1] = 2;
  gen_1 = b + 4;
  gen_1[0] = (long)codeword(t_INT, 3);
  gen_1[1] = (long)(sign_field(1) | 3);
  gen_1[2] = 1;
  gen_2 = b + 7;
  gen_2[0] = (long)codeword(t_INT, 3);
  gen_2[1] = (long)(sign_field(1) | 3);
  gen_2[2] = 2;
  gen_m1 = b + 10;
  gen_m1[0] = (long)codeword(t_INT, 3);
  gen_m1[1] = (long)(sign_field(-1) | 3);
  gen_m1[2] = 1;
  ghalf = b + 13;
  ghalf[0] = (long)codeword(t_FRAC, 3);
  ghalf[1] = (long)gen_1;
  ghalf[2] = (long)gen_2;
  gi = b + 16;
  gi[0] = (long)codeword(t_COMPLEX, 3);
  gi[1] = (long)gen_0;
  gi[2] = (long)gen_1;
}

void constants_free() {
  vesk_free(constants_block);
  constants_block = nullptr;
  gen_0 = gnil = gen_1 = gen_2 = gen_m1 = ghalf = gi = nullptr;
}

[[noreturn]] void stack_overflow() { vesk_error(e_STACK); }

// ---------------------------------------------------------------------------
// Assignment into existing objects; the target keeps its length.

void Z_assign(GEN x, GEN y) {
  if (x == y) return;
  long l = lgefint(x);
  if (lg(y) < l) vesk_error(e_ITOI);
  for (long i = 1; i < l; i++) y[i] = x[i];
}

void word_into_int(long s, GEN y) {
  if (!s) {
    y[1] = 2;
    return;
  }
  if (lg(y) < 3) vesk_error(e_ITOI);
  y[1] = (long)(sign_field(s > 0 ? 1 : -1) | 3);
  y[2] = s > 0 ? s : (long)(-(ulong)s);
}

// Normalises the word u into the mantissa of y with sign s.
static void uword_into_real_sign(ulong u, long s, GEN y) {
  long l = lg(y);
  if (l == 2) {  // no mantissa word: only a zero fits, as accurate as u is large
    y[1] = (long)expo_field(u ? 31 - W_clz(u) : -32 * (l - 2));
    return;
  }
  if (!u) {
    y[1] = (long)expo_field(-32 * (l - 2));
    return;
  }
  int sh = W_clz(u);
  y[1] = (long)(sign_field(s) | expo_field(31 - sh));
  y[2] = (long)(u << sh);
  for (long i = 3; i < l; i++) y[i] = 0;
}

void word_into_real(long s, GEN y) {
  if (s >= 0)
    uword_into_real_sign((ulong)s, 1, y);
  else
    uword_into_real_sign(-(ulong)s, -1, y);
}

void uword_into_real(ulong u, GEN y) { uword_into_real_sign(u, 1, y); }

// Copies the limbs a[0..na) (most significant first, a[0] != 0) into the
// mantissa of y, normalised and rounded to nearest on the first dropped bit;
// returns the exponent of the result.
static long limbs_into_mantissa(const long* a, long na, GEN y) {
  long ly = lg(y), m = ly - 2;
  int sh = W_clz((ulong)a[0]);
  long e = 32 * na - 1 - sh;
  for (long i = 0; i < m; i++) {
    ulong hi = i < na ? (ulong)a[i] : 0;
    ulong lo = i + 1 < na ? (ulong)a[i + 1] : 0;
    y[2 + i] = (long)(sh ? (hi << sh) | (lo >> (32 - sh)) : hi);
  }
  if (na > m) {
    // the first dropped bit: bit (31 - sh) of limb m, counting from the top
    ulong next = (ulong)a[m];
    ulong bit = sh ? (next >> (31 - sh)) & 1 : next >> 31;
    if (bit) {
      long i = m - 1;
      for (; i >= 0; i--)
        if (++*(ulong*)&y[2 + i]) break;
      if (i < 0) {  // carry out of the top: 0x80000000 and one more in e
        y[2] = (long)0x80000000UL;
        e++;
      }
    }
  }
  return e;
}

void Z_into_real(GEN x, GEN y) {
  long l = lgefint(x);
  if (l == 2) {
    y[1] = (long)expo_field(-32 * (lg(y) - 2));
    return;
  }
  if (lg(y) == 2) {  // no mantissa word: a zero as accurate as x is large
    y[1] = (long)expo_field(Z_expo(x));
    return;
  }
  long s = sgn(x);
  long e = limbs_into_mantissa(x + 2, l - 2, y);
  y[1] = (long)(sign_field(s) | expo_field(e));
}

void any_into_real(GEN x, GEN y) {
  if (typ(y) == t_INT) {
    if (typ(x) != t_INT) vesk_error(e_FORBID, "=", x, y);
    Z_assign(x, y);
    return;
  }
  if (typ(x) == t_INT) {
    Z_into_real(x, y);
    return;
  }
  // a t_REAL into a t_REAL: same rounding, zero-filled when shorter
  long lx = lg(x), ly = lg(y);
  if (!sgn(x)) {
    y[1] = x[1];
    return;
  }
  if (ly == 2) {  // no mantissa word: a zero as accurate as x is large
    y[1] = (long)expo_field(expo(x));
    return;
  }
  if (lx >= ly) {
    long s = sgn(x);
    long e = expo(x) + limbs_into_mantissa(x + 2, lx - 2, y) - (32 * (lx - 2) - 1);
    y[1] = (long)(sign_field(s) | expo_field(e));
  } else {
    y[1] = x[1];
    for (long i = 2; i < lx; i++) y[i] = x[i];
    for (long i = lx; i < ly; i++) y[i] = 0;
  }
}

// ---------------------------------------------------------------------------
// Constant reals of n words.

GEN real_zero_expo(long e) {
  GEN z = alloc_real_inline(2);
  z[1] = (long)expo_field(e);
  return z;
}

GEN real_zero_prec(long n) { return real_zero_expo(-32 * (n - 2)); }

static GEN real_unit(long n, long s) {
  GEN z = alloc_real_inline((ulong)n);
  z[1] = (long)(sign_field(s) | expo_field(0));
  z[2] = (long)0x80000000UL;
  for (long i = 3; i < n; i++) z[i] = 0;
  return z;
}
GEN real_one(long n) { return real_unit(n, 1); }
GEN real_minus_one(long n) { return real_unit(n, -1); }

GEN real_pow2(long e, long n) {
  GEN z = real_one(n);
  set_expo(z, e);
  return z;
}

GEN real_from_word(long s, long n) {
  GEN z = alloc_real_inline((ulong)n);
  word_into_real(s, z);
  return z;
}
GEN real_from_uword(ulong u, long n) {
  GEN z = alloc_real_inline((ulong)n);
  uword_into_real(u, z);
  return z;
}
GEN real_from_int(GEN x, long n) {
  GEN z = alloc_real_inline((ulong)n);
  Z_into_real(x, z);
  return z;
}
GEN real_from_real(GEN x, long n) {
  GEN z = alloc_real_inline((ulong)n);
  any_into_real(x, z);
  return z;
}

GEN complex_to_reals(GEN z, long n) {
  GEN r = alloc_typed(3, t_COMPLEX);
  GEN a = real_from_real(comp(z, 1), n);
  GEN b = real_from_real(comp(z, 2), n);
  r[1] = (long)a;
  r[2] = (long)b;
  return r;
}

GEN R_shift_expo(GEN x, long k) {
  GEN z = leaf_copy(x);
  set_expo(z, expo(x) + k);
  return z;
}

// ---------------------------------------------------------------------------
// Word divisions: quotients truncated toward zero, remainders carrying the
// sign of the dividend.

long sword_divrem(long a, long b, long* r) {
  if (!b) vesk_error(e_DIVZERO);
  // -2^31 / -1 overflows in C; the quotient wraps as the word does
  if (b == -1) {
    *r = 0;
    return (long)(-(ulong)a);
  }
  *r = a % b;
  return a / b;
}
long sword_div(long a, long b) {
  long r;
  return sword_divrem(a, b, &r);
}
long sword_rem(long a, long b) {
  long r;
  sword_divrem(a, b, &r);
  return r;
}
long sword_mod(long a, long b) {
  long r = sword_rem(a, b);
  if (r < 0) r += b < 0 ? -b : b;
  return r;
}

// Word by integer: a divisor of more than one limb, or whose limb has its
// top bit set, exceeds every word, so the quotient is 0 and the remainder
// the dividend.
long sword_divrem_Z(long a, GEN b, long* r) {
  long l = lgefint(b);
  if (l == 2) vesk_error(e_DIVZERO);
  if (l > 3 || ((ulong)b[2] & 0x80000000UL)) {
    *r = a;
    return 0;
  }
  return sword_divrem(a, sgn(b) > 0 ? b[2] : -b[2], r);
}
long sword_div_Z(long a, GEN b) {
  long r;
  return sword_divrem_Z(a, b, &r);
}
long sword_rem_Z(long a, GEN b) {
  long r;
  sword_divrem_Z(a, b, &r);
  return r;
}
GEN sword_divrem_Z_int(long a, GEN b, GEN* r) {
  long rr, q = sword_divrem_Z(a, b, &rr);
  *r = int_from_word(rr);
  return int_from_word(q);
}

}  // namespace vesk
