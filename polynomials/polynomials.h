// Polynomials over any coefficient ring: Karatsuba products, Euclidean
// division, arithmetic modulo a polynomial, contents and rational contents,
// pseudo-division, gcds and lcms, Sylvester matrices, subresultant
// resultants and discriminants, Newton polygons, extended gcds, inverses
// modulo a polynomial and Sturm counts.
// The other public header of polynomials/: modp.h (polynomials mod p and
// over finite fields, the multimodular methods).
//
// Polynomials are t_POL objects, coefficients from word 2, constant term
// first.  Unless a routine says otherwise its result is normalised (no
// exact-zero leading coefficient, nonzero flag set when some coefficient
// does not test zero) and lives on the stack, collected to the entry mark.
#pragma once

#include "generic/generic.h"

namespace vesk {

// ---------------------------------------------------------------------------
// Euclidean division: every family (here, modp.h and the integers of the
// kernel) takes the kernel's division modes, GEN* mode:
//   DIV_QUOT   the quotient alone;
//   DIV_REM    the remainder alone;
//   DIV_EXACT  the quotient when the division is exact, null otherwise
//              (the stack then restored);
//   any other  a slot that receives the remainder while the quotient is
//              returned (quotient and remainder survive together).

// The degree from which divisions and gcds of polynomials whose
// coefficients are all residues modulo one prime run on the residues (the
// word and multi-word paths modulo p); below it the generic division is as
// fast as the test of the modulus.
extern long RgX_intmod_limit;

// ---------------------------------------------------------------------------
// Products and squares.  The kernels take the address of the first (constant)
// coefficient of an array and a count, and return a t_POL of variable 0;
// the caller sets the variable.
GEN RgX_kara_mul(GEN a, GEN b, long na, long nb);
GEN RgX_kara_sqr(GEN a, long n);
GEN RgX_prod(GEN x, GEN y);   // variable of x
GEN RgX_square(GEN x);        // variable of x
// x X^d + y (d >= 0); a zero x gives y itself.  The _var form puts the
// variable of x on the result, the _copy form copies every coefficient.
GEN RgX_addshift(GEN x, GEN y, long d);
GEN RgX_addshift_var(GEN x, GEN y, long d);
GEN RgX_addshift_copy(GEN x, GEN y, long d);

// ---------------------------------------------------------------------------
// Division.
// Any objects: a scalar divisor (or one in a variable of lower priority)
// divides every coefficient; a polynomial divisor takes the Euclidean rule.
// Error 46 for a zero divisor, 20 ("euclidean division (poldivrem)") for a
// divisor or dividend that is not a polynomial where one is needed.
GEN poldivrem(GEN x, GEN y, GEN* mode);
// Two t_POL in the same variable.
GEN RgX_euclid(GEN x, GEN y, GEN* mode);
// 1 and the exact quotient in *q when y divides x, else 0 (stack restored).
long poldivides(GEN x, GEN y, GEN* q);
// Quotient of P by X - a by Horner's scheme; *r (when r is not null)
// receives P(a).
GEN RgX_div_linear(GEN P, GEN a, GEN* r);
GEN RgX_div_scalar(GEN P, GEN c);  // every coefficient by c (gquotient)

// ---------------------------------------------------------------------------
// Arithmetic modulo a polynomial T (remainders of RgX_euclid).
GEN RgXQ_mul(GEN x, GEN y, GEN T);
GEN RgXQ_sqr(GEN x, GEN T);
GEN RgXQ_pow(GEN x, long n, GEN T);          // n >= 0
GEN RgXQ_power_table(GEN x, long n, GEN T);  // [1, x, ..., x^n] mod T
GEN RgXQ_powers_matrix(GEN x, long m, long n, GEN T);
GEN RgXQ_minpoly(GEN x, GEN T);
GEN RgX_powers(GEN x, GEN T, long n);        // [1, x, ..., x^n] by poldivrem
GEN RgX_RgXQ_compo(GEN P, GEN x, GEN T);     // P(x) mod T
GEN RgXQX_reduce(GEN P, GEN T);   // every coefficient mod T, renormalised
GEN RgXQV_reduce(GEN v, GEN T);
GEN RgXQC_reduce(GEN c, GEN T);
GEN RgXQX_mul(GEN x, GEN y, GEN T);
GEN RgXQX_sqr(GEN x, GEN T);
GEN pol_mulscalar_var(GEN x, GEN c, GEN T);
// Euclidean division of polynomials whose coefficients live modulo T.
GEN pol_divrem(GEN x, GEN y, GEN T, GEN* mode);
// The name the generic square over (Fp[t]/T)[X] uses.
inline GEN RgXX_reduce_T(GEN x, GEN T) { return RgXQX_reduce(x, T); }

// ---------------------------------------------------------------------------
// Scalings, shifts and conversions.
GEN pol_mulscalar(GEN x, GEN c);        // c x, normalised
GEN RgX_xscale(GEN P, GEN h);           // P(h X)
GEN polvec_scale(GEN V, GEN h);         // RgX_xscale on every entry
GEN RgX_homog_scale(GEN P, GEN h);      // h^deg P(X / h)
GEN RgX_xshift(GEN x, long n);          // x X^n, coefficients shared
GEN RgX_xshift_copy(GEN x, long n);
GEN RgX_xshift_any(GEN x, long n);      // a t_RFRAC when n is too negative
inline GEN RgX_val_split(GEN x, long e) { return RgX_xshift_any(x, e); }
GEN pol_mono(GEN c, long d, long v);       // c v^d; a t_RFRAC for d < 0
GEN pol_mono_copy(GEN c, long d, long v);
GEN RgX_renorm(GEN P);                  // in place
GEN vec_to_pol(GEN x, long v);
GEN RgX_coeffcol(GEN x, long n);
GEN cols_to_polvec(GEN M, long v);
GEN polvec_to_coeffmat(GEN V, long n);
GEN cols_to_polpol(GEN M, long v, long w);
GEN polpol_to_mat(GEN x, long n);
GEN polpol_transpose(GEN x, long n, long w);
GEN words_to_ZX(const long* w, long n);
GEN coeffs_to_pol(const GEN* c, long n);
long RgX_all_rational(GEN x);
long is_rational_scalar(GEN x);

// Products with small-integer operands (t_VECSMALL columns).
GEN RgM_times_col(GEN M, GEN c);
GEN RgM_prod(GEN A, GEN B);
GEN RgV_times_mat(GEN v, GEN B);
GEN RgV_dot_col(GEN x, GEN c);

// ---------------------------------------------------------------------------
// Rational contents and conversions.
GEN Q_denom(GEN x);
GEN Q_content(GEN x);
GEN Q_muli_to_int(GEN x, GEN d);
GEN Q_divmuli_to_int(GEN x, GEN d, GEN n);  // n null means 1
GEN Q_div_to_int(GEN x, GEN c);
GEN Q_kill_denom(GEN x, GEN* d);
GEN Q_split_content(GEN x, GEN* c);
GEN Q_strip_content(GEN x);

// Contents of any object, exact division, special gcds.
GEN content(GEN x);
GEN gdivexact(GEN x, GEN y);
GEN gcd_with_zero(GEN x);
GEN cx_gcd_euclid(GEN x, GEN y);

// Pseudo-division: lc(y)^(deg x - deg y + 1) x = q y + r.
GEN pseudorem(GEN x, GEN y, GEN T);   // T null, or reduce modulo T
GEN pseudodiv(GEN x, GEN y, GEN* r);

// Gcds and lcms.
GEN RgX_gcd_simple(GEN x, GEN y);
GEN srgcd(GEN x, GEN y);
GEN gcd(GEN x, GEN y);
GEN lcm(GEN x, GEN y);
GEN lcm_pair(GEN x, GEN y);
GEN lcm_vector(GEN x, GEN y);  // y null: the lcm of the entries of x
long is_inexact_like(GEN x);
// The gcd command: y null gives content(x); flag 0 gcd, 1 the multimodular
// gcd, 2 srgcd; other flags error 9.
GEN gcd_flag(GEN x, GEN y, long flag);

// Sylvester matrix and the resultants that one argument settles.
GEN sylvestermatrix_i(GEN x, GEN y);   // shares the coefficients
GEN polsylvestermatrix(GEN x, GEN y);  // the command: copies, checks
inline GEN sylvestermatrix(GEN x, GEN y) { return polsylvestermatrix(x, y); }
GEN resultant_trivial(GEN x, GEN y);   // null when it does not settle it
GEN resultant2(GEN x, GEN y);          // determinant of the Sylvester matrix
GEN revpol_coeffs(GEN x);

// ---------------------------------------------------------------------------
// Primitive parts, resultants and discriminants.
GEN pol_primitive_c(GEN x, GEN* c);  // *c null when the content is 1 or 0
GEN pol_primitive(GEN x);
GEN subresall(GEN u, GEN v, GEN* sol);  // sol: the last nonzero subresultant
GEN resultantducos(GEN P, GEN Q);
GEN poldisc(GEN x, long v);             // v < 0: the main variable
GEN polresultant(GEN x, GEN y, long v, long flag);  // v < 0: main variables
GEN poldiscreduced(GEN f);
// The older dialect's names.
inline GEN resultant(GEN x, GEN y) { return subresall(x, y, nullptr); }
inline GEN disc(GEN x) { return poldisc(x, -1); }
inline GEN reduceddisc(GEN f) { return poldiscreduced(f); }
GEN newtonpoly(GEN x, GEN p);
constexpr long NEWTON_INFINITE = 2147483647;  // valuation of a zero coefficient

// x as a polynomial in v: coefficient i is the coefficient of v^i in x.
GEN pol_coeffs_in_var(GEN x, long v);
// The characteristic polynomial of B modulo A over Q in the variable v (v < 0
// taken as 0), through the shifted resultant when lambda is given.
GEN RgX_recenter(GEN A, GEN B, long* lambda, long v);
GEN RgX_recenter_gen(GEN A, GEN B, long v);

// ---------------------------------------------------------------------------
// Extended gcds, inverses modulo a polynomial, Sturm counts.
GEN RgX_extgcd(GEN x, GEN y, GEN* U, GEN* V);  // U x + V y = d
GEN subresext(GEN x, GEN y, GEN* U, GEN* V);   // U x + V y = resultant
GEN ginvmod(GEN x, GEN y);
GEN gbezout_any(GEN x, GEN y, GEN* u, GEN* v);
long sturmpart(GEN x, GEN a, GEN b);  // roots in ]a, b]; null bounds: infinite
long polsturm(GEN x, GEN a, GEN b);
inline long sturm(GEN x) { return sturmpart(x, nullptr, nullptr); }
GEN bezout_vec(GEN x, GEN y);  // the bezout command: [u, v, d]
GEN bezoutres(GEN x, GEN y);   // [u, v, resultant]

}  // namespace vesk
