// Developers: read CONTRIBUTING.md at the root first (rules of the project,
// how parallel work is done in worktrees).
//
// The chief header of vesk: the object model (codeword fields, type codes,
// universal constants), the object stack and its allocation, the error entry
// points and the inline word primitives.  Every file of the library
// includes it.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

namespace vesk {

// The word is 32 bits: pointers, limbs and machine integers all fit one.
typedef long* GEN;
typedef unsigned long ulong;
static_assert(sizeof(long) == 4 && sizeof(void*) == 4,
              "vesk is built for a 32-bit target (-m32)");

// ---------------------------------------------------------------------------
// Type codes.  Codes up to 8 are scalars; 9, 10, 11 and 13 carry a variable;
// 17 to 19 are vectors.
enum : long {
  t_INT = 1, t_REAL = 2, t_INTMOD = 3, t_FRAC = 4, t_COMPLEX = 6,
  t_PADIC = 7, t_QUAD = 8, t_POLMOD = 9, t_POL = 10, t_SER = 11,
  t_RFRAC = 13, t_QFR = 15, t_QFI = 16, t_VEC = 17, t_COL = 18,
  t_MAT = 19, t_LIST = 20, t_STR = 21, t_VECSMALL = 22
};
// The scalars with t_POLMOD: every type below the polynomials; the vectors
// and matrices.
inline bool is_scalar_or_polmod(long t) { return t <= t_POLMOD; }
inline bool is_vec_type(long t) { return t >= t_VEC && t <= t_MAT; }

// ---------------------------------------------------------------------------
// Codeword (word 0): type in bits 25-31, clone flag in bit 24, lg in 0-23.
constexpr ulong TYP_SHIFT = 25;
constexpr ulong CLONE_BIT = 1UL << 24;
constexpr ulong LG_MASK = (1UL << 24) - 1;
// Word 1 fields.
constexpr ulong SIGN_SHIFT = 30;
constexpr ulong SIGN_MASK = 3UL << 30;
constexpr ulong EXPO_BIAS = 1UL << 29;
constexpr ulong EXPO_MASK = (1UL << 30) - 1;
constexpr ulong VARN_SHIFT = 16;
constexpr ulong VARN_MASK = 0x3fffUL << 16;
constexpr ulong VALP_BIAS = 0x8000;
constexpr ulong VALP_MASK = 0xffff;
constexpr ulong PRECP_SHIFT = 16;
constexpr long NO_VARIABLE = 32767;  // "no variable" for routines that look for one
constexpr long EXPO_EXACT = -(1L << 29);  // exponent of an exact zero / error estimate "exact"

// ---------------------------------------------------------------------------
// Errors.  vesk_error throws; trap cells are matched by the error function
// before it throws (see runtime/errors.cpp).
[[noreturn]] void vesk_error(long n, ...);
void vesk_warn(long kind, ...);

struct trap_cell {
  trap_cell* next;  // older cell
  long num;         // error number caught, 52 meaning every error
};
// What vesk_error throws: the cell that matched (null when none did).
struct vesk_exception {
  trap_cell* cell;
  long num;
};
trap_cell* trap_push(long n);
void trap_pop(trap_cell* cell);

// Error numbers used often enough to deserve a name.
enum : long {
  e_SYNTAX = 7, e_MISC = 8, e_FLAG = 9, e_WARN = 10, e_WARNPREC = 11,
  e_WARNFILE = 12, e_ACCURACY = 13, e_BUG = 14, e_IMPL = 15, e_ARCH = 16,
  e_WARNMEM = 17, e_PREC = 18, e_TYPE = 20, e_CONSIST = 21, e_USER = 22,
  e_ITOS = 23, e_ITOI = 24, e_STACK = 25, e_LGOVF = 26, e_EXPOVF = 27,
  e_VALPOVF = 28, e_DBLOVF = 29, e_PRIMES = 34, e_INV = 36, e_OP = 44,
  e_FORBID = 45, e_DIVZERO = 46, e_UNIVERSAL = 47, e_MEM = 48,
  e_ALL = 52
};

// Runs body under a trap for error number n (-1 for every error); when an
// error the trap matches unwinds to it, the handler's value is returned.
template <class Body, class Handler>
auto with_trap(long n, Body body, Handler handler) -> decltype(body()) {
  trap_cell* cell = trap_push(n);
  try {
    auto r = body();
    trap_pop(cell);
    return r;
  } catch (const vesk_exception& e) {
    if (e.cell != cell) throw;
    trap_pop(cell);
  }
  return handler();
}

// Runs f at the end of the scope, on the normal path and when an error
// unwinds through it.
template <class F>
struct scope_exit {
  F f;
  explicit scope_exit(F g) : f(g) {}
  ~scope_exit() { f(); }
  scope_exit(const scope_exit&) = delete;
  scope_exit& operator=(const scope_exit&) = delete;
};

// ---------------------------------------------------------------------------
// The object stack: [bot, top), avma the lowest word in use.
extern ulong avma, bot, top;
extern long stack_mark;  // 0 after a replacement, -1 under an auxiliary stack
extern volatile long pending_interrupts;
void ctrlc_dispatch();

// Global carry word and high word of the word primitives.  The kernel's
// loops keep their carries in locals; these exist for callers that read them.
extern ulong carry_word, high_word;

inline bool on_stack(const void* x) {
  return (ulong)x >= bot && (ulong)x < top;
}

// ---------------------------------------------------------------------------
// Codeword and word-1 accessors.
inline long typ(const long* x) { return (long)((ulong)x[0] >> TYP_SHIFT); }
inline long lg(const long* x) { return (long)((ulong)x[0] & LG_MASK); }
inline bool isclone(const long* x) { return ((ulong)x[0] & CLONE_BIT) != 0; }
inline void set_clone(GEN x) { x[0] = (long)((ulong)x[0] | CLONE_BIT); }
inline void clear_clone(GEN x) { x[0] = (long)((ulong)x[0] & ~CLONE_BIT); }
inline ulong lg_field(ulong n) {
  if (n & ~LG_MASK) vesk_error(e_LGOVF);
  return n;
}
inline ulong codeword(long t, ulong n) {
  return ((ulong)t << TYP_SHIFT) | lg_field(n);
}
inline void set_typ(GEN x, long t) {
  x[0] = (long)(((ulong)x[0] & ~(~0UL << TYP_SHIFT)) | ((ulong)t << TYP_SHIFT));
}
inline void set_lg(GEN x, ulong n) {
  x[0] = (long)(((ulong)x[0] & ~LG_MASK) | lg_field(n));
}

// Sign in bits 30-31 of word 1: 01 positive, 11 negative, 00 zero.
inline long sgn(const long* x) { return x[1] >> SIGN_SHIFT; }
inline ulong sign_field(long s) { return (ulong)s << SIGN_SHIFT; }
inline void set_sgn(GEN x, long s) {
  x[1] = (long)(((ulong)x[1] & ~SIGN_MASK) | sign_field(s));
}
inline long lgefint(const long* x) { return (long)((ulong)x[1] & LG_MASK); }
inline void set_lgefint(GEN x, ulong n) {
  x[1] = (long)(((ulong)x[1] & ~LG_MASK) | lg_field(n));
}

inline ulong expo_field(long e) {
  ulong f = (ulong)e + EXPO_BIAS;
  if (f & ~EXPO_MASK) vesk_error(e_EXPOVF);
  return f;
}
inline long expo(const long* x) {
  return (long)((ulong)x[1] & EXPO_MASK) - (long)EXPO_BIAS;
}
inline void set_expo(GEN x, long e) {
  x[1] = (long)(((ulong)x[1] & ~EXPO_MASK) | expo_field(e));
}

inline ulong valp_field(long v) {
  ulong f = (ulong)v + VALP_BIAS;
  if (f & ~VALP_MASK) vesk_error(e_VALPOVF);
  return f;
}
inline long valp(const long* x) {
  return (long)((ulong)x[1] & VALP_MASK) - (long)VALP_BIAS;
}
inline void set_valp(GEN x, long v) {
  x[1] = (long)(((ulong)x[1] & ~VALP_MASK) | valp_field(v));
}
inline long varn(const long* x) {
  return (long)(((ulong)x[1] & VARN_MASK) >> VARN_SHIFT);
}
inline ulong varn_field(long v) { return (ulong)v << VARN_SHIFT; }
inline void set_varn(GEN x, long v) {
  x[1] = (long)(((ulong)x[1] & ~VARN_MASK) | varn_field(v));
}
inline long precp(const long* x) { return (long)((ulong)x[1] >> PRECP_SHIFT); }
inline void set_precp(GEN x, long p) {
  x[1] = (long)(((ulong)x[1] & VALP_MASK) | ((ulong)p << PRECP_SHIFT));
}
inline long lgeflist(const long* x) { return x[1]; }
inline void set_lgeflist(GEN x, long n) { x[1] = n; }

// Component access: component i of x as an object; entry (i, j) of a matrix.
inline GEN comp(const long* x, long i) { return (GEN)x[i]; }
inline GEN& compref(GEN x, long i) { return *(GEN*)&x[i]; }
inline GEN mcoef(const long* m, long i, long j) { return (GEN)((GEN)m[j])[i]; }

// First-component table: index of the first word that points to an object
// (0 for leaves).  Every routine that walks an object tree uses it.
extern const long first_comp_table[32];
inline long first_comp(long t) { return first_comp_table[t & 31]; }
inline bool is_leaf_type(long t) { return first_comp_table[t & 31] == 0; }
// End of the components of x: lgeflist for a t_LIST, lg otherwise.
inline long comp_end(const long* x) {
  return typ(x) == t_LIST ? lgeflist(x) : lg(x);
}

// The collection limit of a long loop begun at the mark av: the point part-way
// (one half by default, 1/2^shift in general) between bot and av; the loop
// collects its live objects once the stack falls below it.
inline ulong gc_limit(ulong av, int shift = 1) { return bot + ((av - bot) >> shift); }
inline bool low_stack(ulong lim) { return avma < lim; }

// The largest prime of the word-size modular paths: the product of two
// residues below it fits a signed 32-bit word.
constexpr ulong MAX_SMALL_PRIME = 46337;

// ---------------------------------------------------------------------------
// Allocation on the object stack: room check (error 25), interrupt poll,
// then avma, then the length check (error 26).
[[noreturn]] void stack_overflow();
// A loop that may run long without allocating polls here at each step, so
// that an interrupt is still served.
inline void interrupt_point() {
  if (pending_interrupts) ctrlc_dispatch();
}
inline GEN alloc_words(ulong n) {
  if (((avma - bot) >> 2) < n) stack_overflow();
  interrupt_point();
  avma -= n << 2;
  return (GEN)avma;
}
inline GEN alloc_typed_inline(ulong n, long t) {
  GEN z = alloc_words(n);
  z[0] = (long)codeword(t, n);
  return z;
}
inline GEN alloc_typed(ulong n, long t) { return alloc_typed_inline(n, t); }
inline GEN alloc_int(ulong n) { return alloc_typed_inline(n, t_INT); }
inline GEN alloc_real_inline(ulong n) { return alloc_typed_inline(n, t_REAL); }
// When z lies above y, covers the words [y, z) with a t_VECSMALL codeword so
// that the gap can be walked as one leaf object.
inline void stack_filler(GEN z, GEN y) {
  if (z > y) y[0] = (long)codeword(t_VECSMALL, (ulong)(z - y));
}
// Drops x when it is the object at the top of the stack.
inline void stack_drop_top(GEN x) {
  if ((ulong)x == avma) avma += (ulong)lg(x) << 2;
}

// ---------------------------------------------------------------------------
// Universal constants: one block outside the stack, never written.
extern GEN gen_0, gnil, gen_1, gen_2, gen_m1, ghalf, gi;

// ---------------------------------------------------------------------------
// Word primitives.  They compute with uint64_t, one instruction on this
// target; the results are bit for bit those of the 16-bit-half formulas.
inline ulong W_mul_hilo(ulong a, ulong b, ulong& hi) {
  uint64_t p = (uint64_t)a * b;
  hi = (ulong)(p >> 32);
  return (ulong)p;
}
// Quotient of (hi * 2^32 + lo) by d, remainder into rem; requires hi < d.
inline ulong word_divrem(ulong hi, ulong lo, ulong d, ulong& rem) {
#if defined(__i386__)
  ulong q, r;
  __asm__("divl %4" : "=a"(q), "=d"(r) : "a"(lo), "d"(hi), "rm"(d));
  rem = r;
  return q;
#else
  uint64_t n = ((uint64_t)hi << 32) | lo;
  rem = (ulong)(n % d);
  return (ulong)(n / d);
#endif
}
// The forms that go through the global carry and high words.
inline ulong W_add_c(ulong a, ulong b) {
  ulong s = a + b;
  carry_word = s < a;
  return s;
}
inline ulong W_addx_c(ulong a, ulong b) {
  uint64_t s = (uint64_t)a + b + carry_word;
  carry_word = (ulong)(s >> 32);
  return (ulong)s;
}
inline ulong W_sub_b(ulong a, ulong b) {
  carry_word = b > a;
  return a - b;
}
inline ulong W_subx_b(ulong a, ulong b) {
  uint64_t d = (uint64_t)a - b - carry_word;
  carry_word = (ulong)(d >> 63);
  return (ulong)d;
}
inline ulong W_mul_hi(ulong a, ulong b) { return W_mul_hilo(a, b, high_word); }
inline ulong W_addmul_hi(ulong a, ulong b) {
  uint64_t p = (uint64_t)a * b + high_word;
  high_word = (ulong)(p >> 32);
  return (ulong)p;
}
inline ulong word_divrem(ulong a, ulong b) {
  return word_divrem(high_word, a, b, high_word);
}
inline int W_clz(ulong x) { return x ? __builtin_clzl(x) : 32; }
inline int W_ctz(ulong x) { return x ? __builtin_ctzl(x) : -1; }
inline ulong W_shl_hi(ulong x, int k) {
  high_word = x >> (32 - k);
  return x << k;
}
inline ulong W_shr_hi(ulong x, int k) {
  high_word = x << (32 - k);
  return x >> k;
}

// One-word modular arithmetic, operands already reduced modulo p (any word
// p >= 1).  Every word residue computation of the library goes through here.
inline ulong W_addmod(ulong a, ulong b, ulong p) {
  ulong s = a + b;
  return s >= p ? s - p : s;
}
inline ulong W_addmod_wide(ulong a, ulong b, ulong p) {
  ulong s = a + b;
  return (s < a || s >= p) ? s - p : s;
}
inline ulong W_submod(ulong a, ulong b, ulong p) {
  ulong d = a - b;
  return d > a ? d + p : d;
}
inline ulong W_negmod(ulong a, ulong p) { return a ? p - a : 0; }
// Up to MAX_SMALL_PRIME the product fits a word: one 32-bit remainder.
inline ulong W_mulmod(ulong a, ulong b, ulong p) {
  if (p <= MAX_SMALL_PRIME) return (a * b) % p;
  ulong hi, r;
  ulong lo = W_mul_hilo(a, b, hi);
  word_divrem(hi, lo, p, r);
  return r;
}
// Exact: the whole 64-bit square is reduced.
inline ulong W_sqrmod(ulong a, ulong p) { return W_mulmod(a, a, p); }
ulong W_invmod(ulong a, ulong p);
inline ulong W_divmod(ulong a, ulong b, ulong p) {
  return W_mulmod(a, W_invmod(b, p), p);
}
// a^n; a^0 is 1 mod p (so 0 modulo 1), like every other residue here.
inline ulong W_powmod(ulong a, ulong n, ulong p) {
  if (n == 0) return 1 % p;
  if (a <= 1) return a;
  ulong y = 1;
  for (;;) {
    if (n & 1) y = W_mulmod(y, a, p);
    n >>= 1;
    if (!n) return y;
    a = W_sqrmod(a, p);
  }
}

// ---------------------------------------------------------------------------
// Small integers from machine words and back.
inline GEN int_from_uword_pos(ulong u) {
  GEN z = alloc_int(3);
  z[1] = (long)(sign_field(1) | 3);
  z[2] = (long)u;
  return z;
}
inline GEN int_from_uword_neg(ulong u) {
  GEN z = alloc_int(3);
  z[1] = (long)(sign_field(-1) | 3);
  z[2] = (long)u;
  return z;
}
inline GEN int_from_uword(ulong u) { return u ? int_from_uword_pos(u) : gen_0; }
inline GEN int_from_word(long s) {
  if (!s) return gen_0;
  return s > 0 ? int_from_uword_pos((ulong)s) : int_from_uword_neg(-(ulong)s);
}
// The signed value of a t_INT; error 23 when it does not fit.
inline long int_to_word(const long* x) {
  long l = lgefint(x);
  if (l == 2) return 0;
  ulong u = (ulong)x[2];
  if (l > 3 || (u & 0x80000000UL)) vesk_error(e_ITOS);
  return sgn(x) > 0 ? (long)u : -(long)u;
}
inline ulong int_to_uword(const long* x) {
  long l = lgefint(x);
  if (l == 2) return 0;
  if (l > 3) vesk_error(e_ITOS);
  return (ulong)x[2];
}
inline long int_to_word_or_zero(const long* x) {
  if (lgefint(x) != 3 || ((ulong)x[2] & 0x80000000UL)) return 0;
  return sgn(x) > 0 ? x[2] : -x[2];
}
inline ulong int_low_word(const long* x) {
  return lgefint(x) == 3 ? (ulong)x[2] : 0;
}
// Binary exponent of a t_INT, -2^29 for zero.
inline long Z_expo(const long* x) {
  long l = lgefint(x);
  if (l == 2) return EXPO_EXACT;
  return ((l - 2) << 5) - 1 - W_clz((ulong)x[2]);
}

// ---------------------------------------------------------------------------
// Copies of leaves.
inline GEN Z_copy(const long* x) {
  long l = lgefint(x);
  if (l == 2) return gen_0;
  GEN z = alloc_int((ulong)l);
  for (long i = 1; i < l; i++) z[i] = x[i];
  return z;
}
inline GEN Z_copy_at(const long* x, GEN p) {
  long l = lgefint(x);
  GEN z = p - l;
  for (long i = l - 1; i > 0; i--) z[i] = x[i];
  z[0] = (long)codeword(t_INT, (ulong)l);
  return z;
}
inline GEN leaf_copy(const long* x) {
  long l = lg(x);
  GEN z = alloc_words((ulong)l);
  z[0] = (long)((ulong)x[0] & ~CLONE_BIT);
  for (long i = 1; i < l; i++) z[i] = x[i];
  return z;
}
inline GEN Z_neg_copy(const long* x) {
  GEN z = Z_copy(x);
  if (z != gen_0) set_sgn(z, -sgn(z));
  return z;
}
inline GEN Z_abs_copy(const long* x) {
  GEN z = Z_copy(x);
  if (z != gen_0) set_sgn(z, 1);
  return z;
}

// ---------------------------------------------------------------------------
// Out-of-line primitives of the object model (runtime/objects.cpp).
void Z_assign(GEN x, GEN y);
void word_into_int(long s, GEN y);
void word_into_real(long s, GEN y);
void uword_into_real(ulong u, GEN y);
void Z_into_real(GEN x, GEN y);
void any_into_real(GEN x, GEN y);
GEN real_zero_expo(long e);
GEN real_zero_prec(long n);
GEN real_one(long n);
GEN real_minus_one(long n);
GEN real_pow2(long e, long n);
GEN real_from_word(long s, long n);
GEN real_from_uword(ulong u, long n);
GEN real_from_int(GEN x, long n);
GEN real_from_real(GEN x, long n);
GEN complex_to_reals(GEN z, long n);
GEN R_shift_expo(GEN x, long k);

// Word divisions: truncated quotients, remainders with the dividend's sign.
long sword_div(long a, long b);
long sword_divrem(long a, long b, long* r);
long sword_rem(long a, long b);
long sword_mod(long a, long b);  // non-negative remainder
// Word by one-limb integer, with the same conventions.
long sword_divrem_Z(long a, GEN b, long* r);
long sword_div_Z(long a, GEN b);
long sword_rem_Z(long a, GEN b);
GEN sword_divrem_Z_int(long a, GEN b, GEN* r);

// ---------------------------------------------------------------------------
// Run-time allocator wrappers (error 48 when memory runs out).
void* vesk_malloc(size_t n);
void* vesk_realloc(void* p, size_t n);
void vesk_free(void* p);
char* vesk_strdup(const char* s);
GEN gen_alloc_heap(long t, long n);

// Settings read everywhere (the whole record lives with the settings code).
extern long debug_level, debugmem_level, debugfiles_level;

}  // namespace vesk
