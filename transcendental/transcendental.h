// Transcendental functions and numerical analysis.
#pragma once

#include "runtime/vesk.h"

namespace vesk {

// ---------------------------------------------------------------------------
// The constant caches: each is null or a clone on the heap, at least as long
// as the longest precision asked so far, and only ever replaced by a longer
// one.  Pi, log 2 and Euler's constant are t_REAL; the Bernoulli numbers are
// a vector of reals with its precision.
extern GEN pi_cache, log2_cache, euler_cache, bern_cache;

// Forgets the four cached constants (they are recomputed on next use).  The
// blocks themselves are not released here: start-up calls it on a heap
// that shut-down has already emptied.
void consts_reset();

// ---------------------------------------------------------------------------
// Pi.  Precisions are lengths in words: p words carry 32 (p - 2) bits.
void pi_cache_fill(long p);       // the cached pi has at least p words
GEN Pi(long p);                   // the command Pi: a new real of p words
GEN Pi_mul2n(long n, long p);     // pi 2^n (error 27 on exponent overflow)
GEN C_unit_helper(long n, long p);  // the complex number i pi 2^n
GEN C_helper2(long p);            // 2 pi i

// ---------------------------------------------------------------------------
// The core every transcendental function stands on.

// A function of a real (and a precision) extended to the types without a
// method of their own: exact numbers become reals of p words, vectors and
// matrices are mapped, polynomials and rational functions become series,
// polynomial residues are evaluated at the roots of their modulus.
typedef GEN (*real_fn)(GEN x, long p);
GEN transc(real_fn f, GEN x, long p);

GEN sqrtr(GEN x);                // square root of a real; complex for x < 0
// Stores the real x into the preallocated real y: cut and rounded to y's
// length, or y shortened to x's (the freed words become one filler).
void obj_shrink_to(GEN x, GEN y);

// ---------------------------------------------------------------------------
// Integer powers of objects.
GEN gpow_unit(GEN x);            // x^0: the unit of x's type
GEN gpow_word(GEN x, long n);    // x^n for a machine word n
GEN gpow_Z(GEN x, GEN N);        // x^N for a t_INT N
// x^n for a word n >= 0 where x^0 is the integer 1 whatever x is (gpow_word
// gives the unit of x's type): for formulas whose empty product is 1.
GEN gpow_int1(GEN x, ulong n);
GEN gpow_half(GEN x, long n);    // x^(n/2)
GEN gpow(GEN x, GEN n, long p);  // the operator ^ (integer exponents)
GEN Z_pow_word(GEN x, ulong n);  // x^n for a t_INT x
GEN Z_pow_words(ulong a, ulong n);
ulong W_pow(ulong a, ulong n);   // a^n in a machine word, no overflow check
GEN R_pow_uword(ulong a, ulong n, long p);  // a^n as a real of p words

}  // namespace vesk
