// Floating reals of any precision: assignment with rounding, ordering,
// signed addition, products, quotients, square roots, truncation and the
// conversions to and from machine doubles.
//
// A nonzero real x of length l stands for (-1)^s M 2^(e - 32 (l - 2) + 1),
// M the l - 2 mantissa words from word 2 with the top bit set, e = expo(x).
// A real zero stands for zero to within 2^e.  Results are rounded half up on
// the magnitude, decided by the first dropped bit, unless a routine says it
// cuts.
#pragma once

#include "runtime/vesk.h"

namespace vesk {

// Assignment into a preallocated real (its length is kept).
void R_set(GEN x, GEN z);
void R_set_Z(GEN n, GEN z);

// Ordering: the sign of x - y, of |x| - |y|.
long R_cmp(GEN x, GEN y);
long R_abs_cmp(GEN x, GEN y);

// sx |x| + sy |y|; a zero operand is passed with sign 0.
GEN R_add_sign(GEN x, long sx, GEN y, long sy);
// sn |n| + sy |y| for a t_INT n and a real y.
GEN R_add_Z_sign(GEN n, long sn, GEN y, long sy);
GEN R_add_sword(long s, GEN y);  // s + y
GEN R_sword_sub(long s, GEN y);  // s - y
inline GEN R_add(GEN x, GEN y) { return R_add_sign(x, sgn(x), y, sgn(y)); }
inline GEN R_sub(GEN x, GEN y) { return R_add_sign(x, sgn(x), y, -sgn(y)); }

// Products.  A zero word or zero integer factor gives gen_0.
GEN R_mul(GEN x, GEN y);
GEN R_mul_Z(GEN n, GEN y);
GEN R_mul_sword(long s, GEN y);
GEN R_mul_uword(ulong u, GEN y);
GEN R_pow_uword(ulong a, ulong n, long p);  // a^n as a real of p words

// Quotients; error 46 for a zero divisor.  A zero integer or word numerator
// gives gen_0.
GEN R_div(GEN x, GEN y);
GEN R_div_Z(GEN x, GEN n);
GEN R_Z_div(GEN n, GEN y);
GEN R_div_sword(GEN x, long s);
GEN R_sword_div(long s, GEN y);

// Square root of |x|.
GEN R_sqrt_abs(GEN x);

// Integer part toward zero, floor, and the integer part of x 2^n.
GEN truncr(GEN x);
GEN floorr(GEN x);
GEN R_trunc2n(GEN x, long n);

// Machine doubles.  rtodbl takes a real or the integer zero.
double rtodbl(GEN x);
GEN dbltor(double d);
long dbl_expo(double d);
// An integer or a real as a double.
double any_to_double(GEN x);

// 1 + x and x - 1 for a positive real x of exponent 0 (1 <= x < 2), at the
// length of x; x - 1 requires x != 1.
GEN R_one_plus(GEN x);
GEN R_minus_one(GEN x);

// Mixed sums, products and quotients of t_INT and t_REAL operands.
GEN Z_R_add(GEN n, GEN y);  // n + y
GEN Z_R_sub(GEN n, GEN y);  // n - y
GEN R_Z_sub(GEN y, GEN n);  // y - n
// Dispatch on the two types: integer, mixed or real routine.  The quotient
// of two integers is truncated.
GEN mp_add(GEN x, GEN y);
GEN mp_sub(GEN x, GEN y);
GEN mp_mul(GEN x, GEN y);
GEN mp_div(GEN x, GEN y);
// The mixed adder under the name the lattice code uses.
inline GEN ZR_add(GEN x, GEN y) { return mp_add(x, y); }

}  // namespace vesk
