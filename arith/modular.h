// Arithmetic of residues: words modulo a word, integers modulo an integer
// (inverses and powers with three reductions chosen by the size of the
// modulus), least common multiples, Chinese remainders, the Kronecker and
// Hilbert symbols; integer square roots and square tests, square roots and
// n-th roots modulo a prime, primitive roots modulo a word prime; and the
// drivers that let an integer function accept vectors and matrices.
#pragma once

#include "runtime/vesk.h"

namespace vesk {

// ---------------------------------------------------------------------------
// Drivers: each recurses through t_VEC, t_COL and t_MAT and builds a result
// of the same type and length; at a leaf that is not a t_INT they raise
// error 33 (arith_apply and arith_map_long only when check is nonzero).
typedef GEN (*arith_fn1)(GEN x);
typedef long (*arith_long_fn1)(GEN x);
typedef long (*arith_long_fn2)(GEN x, GEN y);
typedef GEN (*arith_fn2)(GEN x, GEN y);

GEN arith_apply(arith_fn1 f, GEN x, long check);
GEN arith_map_long(arith_long_fn1 f, GEN x, long check);
GEN arith_map_bool(arith_long_fn2 f, GEN x, GEN y);
GEN arith_map_gen(arith_fn2 f, GEN x, GEN y);
// Recurses through x first, then, at an integer x, through y.
GEN arith_map2_long(arith_long_fn2 f, GEN x, GEN y);
// f(x, y); without y, f folded over the entries of the vector x by a
// balanced product tree (error 20 "association" for another type).
GEN assoc_fold(arith_fn2 f, GEN x, GEN y);

// ---------------------------------------------------------------------------
// Integers modulo N > 0; results in [0, N).
// The inverse of a modulo N; error 36 with Mod(g, N), g the gcd, when there
// is none.  The _or_zero form returns null instead.
GEN Fp_invert(GEN a, GEN N);
GEN Fp_invert_or_zero(GEN a, GEN N);
GEN Fp_mul(GEN x, GEN y, GEN N);  // x y mod N
// x^n mod N.  Fp_power takes 0^0 to 0 (the residue 0 to the power 0 stays
// 0), Fp_power_ulong takes it to 1.  Negative exponents invert x first
// (error 36).
GEN Fp_power(GEN x, GEN n, GEN N);
GEN Fp_power_ulong(GEN x, ulong n, GEN N);
GEN Fp_power_long(GEN x, long n, GEN N);

GEN int_lcm(GEN x, GEN y);
// The valuation of x != 0 at the integer p > 1, with x / p^v through r.
long Z_pvalrem(GEN x, GEN p, GEN* r);

// Chinese remainders of two residues (t_INTMOD, t_POLMOD), coefficientwise
// for polynomials, componentwise for vectors and matrices; y null folds
// over the vector x.  Error 20 "chinese" for mismatched types or
// incompatible congruences.
GEN chinese(GEN x, GEN y);
GEN chinese_vec(GEN x);

// ---------------------------------------------------------------------------
// Kronecker symbols (-1, 0 or 1).
GEN kronecker(GEN x, GEN y);  // the command: vectorised
long kronecker_int(GEN x, GEN y);
long kronecker_iu(GEN x, long y);
long kronecker_ui(long x, GEN y);
long kronecker_small(long x, long y);
long kronecker_uu(ulong x, ulong y);
// (x / y) for an odd word y, times the running sign s.
long kronecker_word_loop(ulong x, ulong y, long s);

// Hilbert symbols: 1 or -1, 0 when an argument is zero.  p null or 0 is the
// infinite place.
long hilbert(GEN x, GEN y, GEN p);
long hilbert_ii(GEN x, GEN y, GEN p);  // nonzero integers, p a t_INT

// ---------------------------------------------------------------------------
// Square roots of integers.
GEN sqrtint(GEN x);  // floor(sqrt(x)) for an integer x >= 0
// 1 when x is a perfect square (the root through r when r is not null).
long Z_sqrtcheck(GEN x, GEN* r);
long Z_sqrtcheck_ulong(ulong x, ulong* r);

// Square roots modulo a prime: the smaller of the two roots.  Fl_sqrt gives
// ~0 and Fp_sqrt null when a is not a square.
ulong Fl_sqrt(ulong a, ulong p);
GEN Fp_sqrt(GEN a, GEN p);
// An n-th root of a modulo the prime p, or null (then *zeta = gen_0); with
// zeta given it receives a primitive root of unity of order gcd(n, p - 1).
GEN Fp_sqrtn(GEN a, GEN n, GEN p, GEN* zeta);

// The smallest primitive root modulo the word prime p; L the prime factors
// of p - 1 as a t_VECSMALL, or null to find them.
ulong Fl_primroot_fact(ulong p, GEN L);
inline ulong Fl_primroot(ulong p) { return Fl_primroot_fact(p, nullptr); }

}  // namespace vesk
