// Multiprecision integers over 32-bit limbs: ordering, signed sums, shifts,
// products, quotients, gcds and inverses, square roots, the random generator
// and the tunable thresholds.
//
// A t_INT keeps its sign and effective length in word 1 and its limbs from
// word 2, most significant first.  A limb array is a pointer to the most
// significant limb of a magnitude together with a limb count.  A zero result
// is the shared gen_0 unless a routine says otherwise; every other result is
// a fresh object on the stack, and arguments are never modified except by
// the routines named as working in place.
#pragma once

#include "runtime/vesk.h"

namespace vesk {

// ---------------------------------------------------------------------------
// Tunable thresholds, the two scratch integers and the random state, laid
// out as one block of writable data.  Every reader of a threshold reads it
// at each call, so changing a value takes effect at once.
struct kernel_block {
  long thresholds[17];
  long scratch_neg[3];  // one-limb integer of sign -1
  long scratch_pos[3];  // one-limb integer of sign +1
  ulong rand_state;
};
extern kernel_block kernel_data;

inline long& RgX_kara_mul_limit = kernel_data.thresholds[0];
inline long& RgX_kara_sqr_limit = kernel_data.thresholds[1];
inline long& atan_limit = kernel_data.thresholds[2];
inline long& clog_limit = kernel_data.thresholds[3];
inline long& log_agm_limit = kernel_data.thresholds[4];
inline long& exp_limit = kernel_data.thresholds[5];
inline long& Flx_mul_limit = kernel_data.thresholds[6];
inline long& Flx_sqr_limit = kernel_data.thresholds[7];
inline long& Flxq_pow_limit = kernel_data.thresholds[8];
inline long& Flx_inv_limit = kernel_data.thresholds[9];
inline long& modpow_mont_limit = kernel_data.thresholds[12];
inline long& modpow_inv_limit = kernel_data.thresholds[13];
inline long& real_mul_limit = kernel_data.thresholds[14];
inline long& kara_mul_limit = kernel_data.thresholds[15];
inline long& kara_sqr_limit = kernel_data.thresholds[16];
// Limbs of the shorter operand (of the square) from which integer products
// (squares) use number-theoretic transforms.
extern long ntt_mul_limit;
extern long ntt_sqr_limit;
extern long toom3_mul_limit;  // limbs from which products split in three (int_mul.cpp)
extern long toom3_sqr_limit;
// The product modulo the word p of the polynomials of na and nb
// coefficients below 2^32 (b = a for a square), constant term first, into
// the na + nb - 1 words of r, by the same transform (na + nb - 1 <= 2^25).
void Flv_mul_ntt(ulong* r, const ulong* a, long na, const ulong* b, long nb, ulong p);
bool L_mul_ntt_fits(long na, long nb);  // na + nb - 1 <= 2^25
// The product C = A B of the 2 x 2 matrix A by the 2 x k matrix B (k = 1
// or 2, entries row by row) of nonnegative integers given as limb arrays,
// the most significant limb first (length 0 for zero): C[i k + j] =
// A[2 i] B[j] + A[2 i + 1] B[k + j], into nc limbs each (enough for every
// entry), by the same transform, each operand transformed once.  Every
// convolution of the terms has at most 2^25 coefficients.
void L_mat2_mul_ntt(ulong* const C[], long nc, const ulong* const A[4], const long na[4], const ulong* const B[],
                    const long nb[], long k);

// The scratch integer holding the machine word s (sign and magnitude of s;
// s = 0 gives gen_0).  It is overwritten by the next call: hand it on at
// once, never keep or return it.
GEN Z_scratch_word(long s);

// ---------------------------------------------------------------------------
// Start-up, stack.
long kernel_init_hook();            // 0: the kernel is ready
GEN kernel_alloc_words(ulong n);    // out-of-line stack allocation

// ---------------------------------------------------------------------------
// Limb-array shifts (0 < k < 32).  z and x hold n limbs, most significant
// first, and may be the same array.  The left shift returns the k bits that
// leave the top (at the bottom of the word) and takes the bits `in` at the
// bottom; the right shift returns the k bits that leave the bottom (at the
// top of the word) and takes `in`'s top k bits at the top.
ulong limbs_shift_left(ulong* z, const ulong* x, long n, int k, ulong in = 0);
ulong limbs_shift_right(ulong* z, const ulong* x, long n, int k, ulong in = 0);

// ---------------------------------------------------------------------------
// Ordering and equality (none allocates).
long Z_cmp(const long* x, const long* y);
long Z_abs_cmp(const long* x, const long* y);
bool Z_equal(const long* x, const long* y);
bool Z_abs_equal(const long* x, const long* y);
long Z_cmp_sword(long s, const long* y);      // sign of s - y
long Z_abs_cmp_word(ulong s, const long* y);  // sign of s - abs(y)
bool Z_equal_sword(long s, const long* y);
bool Z_abs_equal_word(ulong s, const long* y);
// Magnitudes as limb arrays of na and nb limbs, top limbs nonzero.
long limbs_cmp(const long* a, long na, const long* b, long nb);

// ---------------------------------------------------------------------------
// Signed sums and differences.
GEN Z_add_sign(GEN x, long sx, GEN y, long sy);  // sx abs(x) + sy abs(y)
GEN Z_add_limbs(const long* a, long na, const long* b, long nb);  // positive
GEN Z_sub_limbs(const long* a, long na, const long* b, long nb);  // abs(a) > abs(b)
GEN Z_add_sword_sign(long s, GEN y, long sy);   // s + sy abs(y)
GEN Z_add(GEN x, GEN y);
GEN Z_sub(GEN x, GEN y);
GEN Z_add_sword(GEN x, long s);   // x + s
GEN Z_sub_sword(GEN x, long s);   // x - s
GEN Z_sword_sub(long s, GEN x);   // s - x

// Shifts: sign(x) floor(abs(x) 2^n), truncating toward zero for negative x.
GEN Z_shift(GEN x, long n);
GEN Z_shift_len(GEN x, long l, long n);  // effective length l given
GEN Z_pow2(long n);
GEN Z_pow2_uword(ulong n);
GEN Z_mod2n(GEN x, long n);  // x mod 2^n for x >= 0, n >= 0

// In place: strips leading zero limbs (the first k known to be zero).
GEN Z_normalize(GEN x, long k);
// Writes y into the space of z, ending where z ends; returns the new start.
GEN Z_set(GEN z, GEN y);

// Loop counters: a copy with three spare words in front, and its increment
// in place (returns the counter's possibly moved start).
GEN Z_copy_spare(GEN a);
GEN Z_incr_inplace(GEN a);

// ---------------------------------------------------------------------------
// Products.
GEN Z_mul_limbs(const long* a, const long* b, long na, long nb);
GEN Z_sqr_limbs(const long* a, long n);
GEN Z_mul(GEN x, GEN y);
GEN Z_sqr(GEN x);
GEN Z_mul_uword(ulong u, GEN y);
GEN Z_mul_sword(long s, GEN y);
GEN Z_mul_uwords(ulong u, ulong v);
GEN Z_mul_swords(long s, long t);

// True for a one-limb positive integer p: a modulus that fits a word.
inline bool is_word_modulus(GEN p) { return lgefint(p) == 3; }

// Powers.
GEN Z_pow_word(GEN x, ulong n);  // x^n for a t_INT x
GEN Z_pow_words(ulong a, ulong n);
GEN Z_pow_abs(GEN x, ulong n, long s);  // s |x|^n for x != 0, n >= 1
ulong W_pow(ulong a, ulong n);   // a^n in a machine word, no overflow check
GEN Z_add_uword_mul(ulong a, ulong b, GEN y);  // a + b abs(y)
GEN Z_add_shifted(GEN x, GEN y, long d);       // x 2^(32 d) + y, x, y >= 0

// ---------------------------------------------------------------------------
// Quotients.  The mode argument of the divisions (of integers here, of
// polynomials elsewhere): DIV_QUOT asks for the quotient, DIV_REM for the
// remainder alone (returned), DIV_EXACT (polynomials) for the quotient of
// an exact division or null, any other value is a slot that receives the
// remainder while the quotient is returned.  Truncated quotients have the
// sign of the product of the signs, truncated remainders the sign of the
// dividend.
inline GEN* const DIV_QUOT = nullptr;
inline GEN* const DIV_REM = reinterpret_cast<GEN*>(1);
inline GEN* const DIV_EXACT = reinterpret_cast<GEN*>(2);
// The slot of a mode that asks for both results, else null.
inline GEN* div_slot(GEN* mode) { return reinterpret_cast<uintptr_t>(mode) > 2 ? mode : nullptr; }

GEN Z_divrem(GEN x, GEN y, GEN* mode);
GEN Z_div(GEN x, GEN y);  // truncated quotient; error 46 for y = 0
GEN Z_divrem_sword(GEN x, long s, long* r);
GEN Z_divrem_uword(GEN x, ulong u, ulong* r);  // quotient of abs(x), >= 0
GEN Z_div_sword(GEN x, long s);               // truncated quotient only
ulong Z_mod_word(GEN x, ulong u);              // in [0, u)
GEN Z_mod(GEN x, GEN y);                       // in [0, abs(y))
void Z_mod_into(GEN x, GEN y, GEN z);
GEN Z_divrem_floor(GEN x, GEN y, GEN* mode);        // 0 <= r < abs(y)
GEN Z_divrem_floor_sword(GEN x, long s, GEN* mode);
GEN Z_divexact(GEN x, GEN y);
GEN Z_divexact_uword(GEN x, ulong u);
ulong W_inv_2adic(ulong a);
GEN Z_redc(GEN t, GEN N, ulong inv);
GEN Z_rem_by_inverse(GEN x, GEN D);

// Quotient and remainder stored into existing t_INT or t_REAL objects (the
// stack is left as it was), and divisibility tests that hand back the
// quotient.
void Z_divrem_into(GEN x, GEN y, GEN q, GEN r);
void Z_divrem_sword_into(GEN x, long s, GEN q, GEN r);
void sword_divrem_Z_into(long s, GEN y, GEN q, GEN r);
void sword_divrem_into(long a, long b, GEN q, GEN r);
bool Z_divides(GEN x, GEN y, GEN* q);
bool Z_divides_sword(GEN x, long s, GEN* q);

// ---------------------------------------------------------------------------
// Gcd, Bezout relations, inverses, rational reconstruction.
ulong W_gcd(long a, long b);
ulong W_gcd_odd(ulong a, ulong b);  // b odd
long W_lcm(long a, long b);
ulong W_xgcd(long a, long b, long* u, long* v);
// Extended Euclid on unsigned words d >= d1 > 0.  The remainders are r_0 =
// d, r_1 = d1, ...; the routines stop at the last nonzero remainder r_k
// (or at remainder 1 when `stop_at_one`), which they return, with the
// magnitudes of its cofactors: r_k = (-1)^k (u d - v d1); (u1, v1) are those
// of r_(k+1).  *s is +1 when k is odd (r_k = v d1 - u d, so r_k = v d1 mod
// d) and -1 when k is even (r_k = u d - v d1 = -v d1 mod d).
ulong W_xgcd_half(ulong d, ulong d1, bool stop_at_one, ulong* v, ulong* v1, long* s);
ulong W_xgcd_full(ulong d, ulong d1, bool stop_at_one, ulong* u, ulong* u1,
                  ulong* v, ulong* v1, long* s);
// The same, stopping before a cofactor exceeds vmax (0: no bound); returns
// the remainder r_k with the last cofactors within the bound.
ulong W_xgcd_bounded(ulong d, ulong d1, ulong* u, ulong* u1, ulong* v, ulong* v1,
                     long* s, ulong vmax);
GEN Z_gcd(GEN x, GEN y);
// A group of k Euclidean steps on a >= b > 0 simulated on leading words:
// after it the remainders are (r_k, r_(k+1)) = (+-(u a - v b), -+(u1 a - v1 b)),
// the upper signs for even k.  0: no safe step (the caller divides).  The
// k quotients go to qs (room for 48) when it is not null.
long Z_lehmer_step(GEN a, GEN b, ulong* u, ulong* u1, ulong* v, ulong* v1, ulong vmax,
                   ulong* qs = nullptr);
// The Jacobi symbol (x / y) for 0 <= x < y, y odd, through the Euclidean
// remainders of (y, x) in Lehmer groups.
long Z_jacobi(GEN x, GEN y);
GEN bezout(GEN x, GEN y, GEN* u, GEN* v);
long invmod(GEN a, GEN b, GEN* res);
long ratlift(GEN x, GEN m, GEN* a, GEN* b, GEN amax, GEN bmax);

// Integer square roots.
GEN Z_sqrtint(GEN n, GEN* r);
ulong W_sqrt(ulong u);
// The root of a normalised number N of n limbs (n even, the top limb at
// least 2^30): returns s with N = s^2 + r, 0 <= r <= 2 s, r into *r.
GEN Z_sqrtrem_limbs(const long* a, long n, GEN* r);

// ---------------------------------------------------------------------------
// Random numbers.
ulong rand_step();
ulong random_limb();
ulong random_bits(long k);  // top k bits (1..31) of one generator step
GEN Z_random(GEN N);        // uniform in [0, N) for N > 0
long setrand(long n);
long getrand();

}  // namespace vesk
