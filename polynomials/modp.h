// Polynomials over Z/pZ and over finite fields F_q = F_p[t]/(T), in two
// families that give identical results: the word-size family (Flx, Flxq,
// FlxqX) for a modulus of one machine word, and the multi-word family (FpX,
// FpXQ, Fq, FqX) over integer objects, which hands its work to the first
// whenever the modulus allows.  Also the multimodular methods over Z and Q
// (resultants, discriminants, gcds, inverses modulo a polynomial), built on
// word-size images glued by Chinese remainders.
//
// Flx: a t_VECSMALL; word 1 holds the variable number in bits 16-29 and
// nothing else (the "variable word"); coefficients in [0, p) from word 2,
// constant term first, no zero leading coefficient.  The zero polynomial
// has length 2, a nonzero constant length 3; the degree is the length
// minus 3.  Flv: a t_VECSMALL of residues from word 1.  Flm: a t_MAT whose
// columns are Flv.
//
// Division modes, shared by every Euclidean division (kernel/int.h):
// DIV_QUOT (null) the quotient only; DIV_REM the remainder only (returned);
// DIV_EXACT the quotient when the remainder is zero, else null with the
// stack restored; any other value is a slot that receives the remainder
// while the quotient is returned.
#pragma once

#include "kernel/int.h"
#include "runtime/runtime.h"

namespace vesk {

// ---------------------------------------------------------------------------
// Word-size polynomials mod p.

inline long Flx_degree(const long* x) { return lg(x) - 3; }
inline ulong Flx_varword(const long* x) { return (ulong)x[1] & VARN_MASK; }
inline ulong Flx_lead(const long* x) { return (ulong)x[lg(x) - 1]; }

// In place: lowers the length while the top coefficient is zero (down to
// 2); the freed tail becomes a t_VECSMALL filler so the stack stays walkable.
GEN Flx_trim(GEN x);

// Conversions.
GEN Flx_to_intpol(GEN x);
GEN Flx_to_intpol_inplace(GEN x);
GEN Flv_to_intvec(GEN v);
GEN Flm_to_intmat(GEN m);
GEN Flx_vec_to_intpol_vec(GEN v);
GEN Flx_mat_to_intpol_mat(GEN m);
GEN Flx_to_Flv(GEN x, long n);
GEN Flv_as_Flx(GEN v, ulong sv);
GEN Flv_vec_to_Flx_vec(GEN v, ulong sv);
GEN ZX_modp_Flx(GEN x, ulong p);
GEN Flx_const_int(GEN c, ulong p, long v);
GEN intmat_to_Flm(GEN x, ulong p);
GEN Flx_zero_var(ulong sv);
GEN Flx_monomial_x(ulong sv);
GEN Flx_const(ulong c, ulong sv);
GEN Flx_copy(GEN x);

// Arithmetic.  The _spec and _raw kernels work on coefficient arrays (a
// pointer to the constant coefficient and a count) and return an Flx whose
// variable word is 0.
GEN Flx_plus(GEN x, GEN y, ulong p);
GEN Flx_minus(GEN x, GEN y, ulong p);
GEN Flx_addspec(const long* x, const long* y, ulong p, long nx, long ny);
GEN Flx_subspec(const long* x, const long* y, ulong p, long nx, long ny);
GEN Flx_negspec(const long* x, ulong p, long n);
GEN Flx_negate(GEN x, ulong p);
GEN Flx_scale(GEN x, ulong c, ulong p);
GEN Flx_make_monic(GEN x, ulong p);
GEN Flx_mul_raw(const long* a, const long* b, ulong p, long na, long nb);
GEN Flx_sqr_raw(const long* a, ulong p, long n);
GEN Flx_times(GEN x, GEN y, ulong p);
GEN Flx_square(GEN x, ulong p);
GEN Flx_power(GEN x, ulong n, ulong p);
GEN Flx_addshift(GEN x, GEN y, ulong p, long d);  // x X^d + y
GEN Flx_quotrem(GEN x, GEN y, ulong p, GEN* mode);
extern long Flx_newton_div_limit;  // degrees from which Flx_quotrem uses Newton's division
extern long Flx_ntt_limit;  // coefficients of the shorter factor from which Flx products use transforms
GEN Flx_remainder(GEN x, GEN y, ulong p);
GEN Flx_inv_series(GEN T, ulong p);
GEN Flx_rem_precomp(GEN x, GEN mg, GEN T, ulong p);
GEN Flx_gcd_euclid(GEN x, GEN y, ulong p);
extern long Flx_hgcd_limit;  // degree from which Flx_gcd_euclid uses the half-gcd
// The last remainder of the subresultant loop of the extended gcd of a and
// b (deg a >= deg b > 0) modulo p, with the cofactor of a (null when b
// divides a), by half-gcd steps; both in the variable of a.
GEN Flx_subres_ext_hgcd(GEN a, GEN b, ulong p, GEN* pu);
GEN Flx_gcd_keep(GEN x, GEN y, ulong p);
long Flx_squarefree_test(GEN x, ulong p);
GEN Flx_deriv(GEN x, ulong p);
GEN Flx_bezout(GEN x, GEN y, ulong p, GEN* u, GEN* v);
ulong Flx_resultant_mod(GEN x, GEN y, ulong p);
ulong Flx_resultant_bezout(GEN x, GEN y, ulong p, GEN* U, GEN* V);
ulong Flx_evaluate(GEN x, ulong a, ulong p);
GEN Flx_div_linear(GEN x, ulong a, ulong p, ulong* r);
GEN Flx_roots_product(GEN a, ulong p, ulong sv);
GEN Flx_roots_product_mul(void* data, GEN x, GEN y);  // data: the ulong p
GEN Flv_interpolate(GEN x, GEN y, ulong p, ulong sv);

// ---------------------------------------------------------------------------
// Word-size residues modulo T and polynomials over F_q.  A polynomial with
// Flx coefficients (FlxqX) is a t_POL whose coefficients are Flx in T's
// variable, the top one nonzero, the nonzero flag set unless it is zero.

GEN Flxq_product(GEN x, GEN y, GEN T, ulong p);
GEN Flxq_square(GEN x, GEN T, ulong p);
GEN Flxq_inv(GEN x, GEN T, ulong p);
GEN Flxq_power(GEN x, GEN n, GEN T, ulong p);
GEN Flxq_powervec(GEN x, long n, GEN T, ulong p);
GEN Flxvec_to_Flmat(GEN v, long N);
GEN FlxX_to_Flmat(GEN x, long N);
GEN FlxV_Flv_lincomb(GEN x, GEN y, ulong p);

GEN intcoef_to_Flxcoef(GEN x, ulong p, long v);
GEN intcoefvec_to_Flxcoefvec(GEN x, ulong p, long v);
GEN Flxcoef_to_intcoef(GEN x);
GEN Flxvec_to_Flxcoefpol(GEN v, long w, ulong sv);
GEN FlxX_renormalize(GEN x, long n);
GEN FlxX_to_kron(GEN x, GEN T);
GEN FlxX_from_kron(GEN z, GEN T, ulong p);
GEN FlxqX_euclid(GEN x, GEN y, GEN T, ulong p, GEN* mode);
GEN FlxqX_safegcd(GEN x, GEN y, GEN T, ulong p);
GEN FlxqX_pow_generic(GEN x, GEN n, GEN S, GEN T, ulong p);
GEN Flxq_pow_generic(GEN x, GEN n, GEN S, GEN T, ulong p);
GEN FlxqXV_prodtree(GEN v, GEN T, ulong p);
GEN FlxqX_from_roots(GEN a, GEN T, ulong p, long v);
GEN FlxqX_prod(GEN x, GEN y, GEN T, ulong p);

// ---------------------------------------------------------------------------
// Polynomials mod p for p of any size (FpX: t_POL of t_INT in [0, p)),
// residues modulo T (FpXQ), elements of F_q (Fq: a t_INT or an FpXQ) and
// polynomials over F_q (FqX).  T absent (null): F_q is F_p.

ulong Rg_to_Fl(GEN x, ulong p);
GEN Rg_to_Fp(GEN x, GEN p);
GEN RgX_modp(GEN x, GEN p);
GEN RgV_modp(GEN x, GEN p);
GEN FpX_modp(GEN x, GEN p);
GEN FpV_modp(GEN x, GEN p);
GEN FpXV_modp(GEN x, GEN p);
GEN FpM_modp(GEN x, GEN p);
GEN FpX_symlift(GEN x, GEN p);
GEN FpX_to_intmod(GEN x, GEN p);
GEN FpV_to_intmod(GEN x, GEN p);
GEN FpC_to_intmod(GEN x, GEN p);
GEN FpM_to_intmod(GEN x, GEN p);
GEN FqM_to_FlxM(GEN x, GEN T, GEN p);
long split_blocks(long n, long m);

GEN ZX_sum(GEN x, GEN y);
GEN ZX_diff(GEN x, GEN y);
GEN ZX_scale(GEN x, GEN c);
GEN ZX_add_const(GEN x, GEN c);
GEN ZX_prod(GEN x, GEN y);   // product of integer polynomials, x's variable
GEN ZX_square(GEN x);

GEN FpX_sum(GEN x, GEN y, GEN p);
GEN FpX_diff(GEN x, GEN y, GEN p);
GEN FpX_prod(GEN x, GEN y, GEN p);
GEN FpX_square(GEN x, GEN p);
GEN FpX_scale(GEN x, GEN c, GEN p);
GEN FpX_neg(GEN x, GEN p);
// x + c into x's constant coefficient: x must be a fresh object.
GEN FpX_add_const(GEN x, GEN c, GEN p);
GEN FpX_xscale(GEN x, GEN a, GEN p);
GEN FpX_make_monic(GEN x, GEN p);
GEN FpX_horner(GEN x, GEN a, GEN p);
GEN FpX_euclid(GEN x, GEN y, GEN p, GEN* mode);
GEN FpX_pgcd(GEN x, GEN y, GEN p);
extern long FpX_hgcd_limit;  // degree from which FpX_pgcd (p of several words) uses the half-gcd
extern long FpX_mat2_limit;  // limbs of packed operand from which the half-gcd shares transforms
// The last remainder of the subresultant loop of the extended gcd of a and
// b (deg a >= deg b > 0) modulo p, with the cofactor of a (the integer 0
// when b divides a), by half-gcd steps.
GEN FpX_subres_ext_hgcd(GEN a, GEN b, GEN p, GEN* pu);
GEN FpX_pextgcd(GEN x, GEN y, GEN p, GEN* u, GEN* v);
GEN FpX_from_roots(GEN a, GEN p, long v);
GEN FpXV_prodtree(GEN v, GEN p);

GEN Fq_plus(GEN x, GEN y, GEN T, GEN p);
GEN Fq_minus(GEN x, GEN y, GEN T, GEN p);
GEN Fq_times(GEN x, GEN y, GEN T, GEN p);
GEN Fq_neg(GEN x, GEN T, GEN p);
GEN FqX_scale(GEN x, GEN c, GEN T, GEN p);
GEN FqX_plus(GEN x, GEN y, GEN T, GEN p);
GEN FpXQ_mul(GEN x, GEN y, GEN T, GEN p);
GEN FpXQ_square(GEN x, GEN T, GEN p);
GEN FpXQ_inv(GEN x, GEN T, GEN p);
GEN Fq_inverse(GEN x, GEN T, GEN p);
GEN FpXQ_inv_affine(GEN x, GEN T, GEN p);
GEN FpXQ_quot(GEN x, GEN y, GEN T, GEN p);
GEN FpXQ_quot_pre(GEN x, GEN y, GEN T, GEN p);
GEN FpXQ_power(GEN x, GEN n, GEN T, GEN p);
GEN Fq_power(GEN x, GEN n, GEN T, GEN p);
GEN Fq_modpT(GEN x, GEN T, GEN p);
GEN FqV_reduce(GEN x, GEN T, GEN p);
GEN FqX_reduce(GEN x, GEN T, GEN p);
GEN FqX_reduce_any(GEN x, GEN T, GEN p);
GEN FqX_modp(GEN x, GEN p);

GEN FqX_to_kron(GEN x, GEN T);
GEN FqX_from_kron(GEN z, GEN T, GEN p);
GEN FqX_prod(GEN x, GEN y, GEN T, GEN p);
GEN FqX_square(GEN x, GEN T, GEN p);
GEN FqX_make_monic(GEN x, GEN T, GEN p);
GEN FqX_euclid_gen(GEN x, GEN y, GEN T, GEN p, GEN* mode);
GEN FqX_remainder(GEN x, GEN y, GEN T, GEN p);
GEN FqX_euclid(GEN x, GEN y, GEN T, GEN p, GEN* r);
GEN FpXQYQ_pow(GEN x, GEN n, GEN S, GEN T, GEN p);
GEN FpXY_power_mod(GEN x, GEN n, GEN S, GEN T, GEN p);
GEN FqXV_prodtree(GEN v, GEN T, GEN p);
GEN FqV_roots_to_pol(GEN a, GEN T, GEN p, long v);
GEN FpXQX_gcd(GEN P, GEN Q, GEN T, GEN p);
GEN Rg_to_FpXQ(GEN x, GEN T, GEN p);

// ---------------------------------------------------------------------------
// F_q as a field.  Tables of powers [1, x, ..., x^l] mod T and their
// matrices (coefficient columns); P(x) mod T from such a table; the
// polynomial R with R(x) = X mod T when x generates F_p[X]/T.
GEN FpXQ_powtable(GEN x, long l, GEN T, GEN p);
GEN FpXQ_powmat(GEN x, long l, GEN T, GEN p);
GEN FpX_FpXQV_compo(GEN P, GEN V, GEN T, GEN p);
GEN FpXQ_compose_bsgs(GEN P, GEN x, GEN T, GEN p);
GEN FpXQ_inverse_map(GEN x, GEN T, GEN p);
// An l-th root of a in F_q (q the order of F_q^*, l^r z = q, y of order l^r,
// m = y^(l^(r-1))), or null.
GEN FpXQ_sqrtl(GEN a, GEN l, GEN T, GEN p, GEN q, long r, GEN z, GEN y, GEN m);
// An n-th root of a in F_q, or null when a is not an n-th power; zeta (when
// not null) receives a primitive root of unity of order gcd(n, q).
GEN FpXQ_sqrtn(GEN a, GEN n, GEN T, GEN p, GEN* zeta);
// Generators SP mod P and SQ mod Q of the common subfield of degree n with
// the same minimal polynomial; MA, MB the Frobenius matrices or null.
void FpX_ffintersect(GEN P, GEN Q, long n, GEN p, GEN* SP, GEN* SQ, GEN MA, GEN MB);
GEN FpX_kummer_kernel(GEN P, GEN M, GEN U, GEN p);
// The image of X under an isomorphism F_p[X]/P -> F_p[X]/Q.
GEN FpX_field_isomorphism(GEN P, GEN Q, GEN p);
// The factors over F_q (a t_COL) of P irreducible over F_p.
GEN factor_irred(GEN P, GEN T, GEN p);
GEN FqX_horner(GEN x, GEN a, GEN T, GEN p);
// A monic irreducible polynomial of degree n over F_p in variable v, and
// the command (coefficients as Mod(c, p)).
GEN ffinit(GEN p, long n, long v);
GEN ffinit_intmod(GEN p, long n, long v);

// ---------------------------------------------------------------------------
// Multimodular methods.  The primes come from the prime table from 27457 on.

GEN Flx_to_ZX_center(GEN z, ulong p, long v);
GEN smallpol_to_ZX(GEN M, ulong p);
long Z_incremental_CRT(GEN* h, ulong r, GEN q, GEN qp, ulong p);
long ZX_incremental_CRT(GEN* H, GEN Hp, GEN q, GEN qp, ulong p);
long Z_crt_center_step(GEN H, GEN Hp, GEN q, GEN qp, ulong p);
GEN RgX_modpT(GEN x, GEN T, GEN p);
GEN RgX_modpT_raw(GEN x, GEN T, GEN p);
GEN FqX_pextgcd(GEN x, GEN y, GEN T, GEN p, GEN* u, GEN* v);
GEN word_to_digitpol(ulong n, ulong b, long v);
GEN Z_to_digitpol(GEN x, GEN b, long v);

GEN Fp_ratlift(GEN x, GEN m, GEN amax, GEN bmax, GEN d);
GEN matratlift(GEN M, GEN m, GEN amax, GEN bmax, GEN d);
GEN polratlift(GEN P, GEN m, GEN amax, GEN bmax, GEN d);

GEN ZX_resultant(GEN A, GEN B, GEN dB, ulong bound);
GEN ZX_resultant_plain(GEN A, GEN B);
GEN QX_res(GEN A, GEN B);
GEN ZX_discr_bound(GEN x, ulong bound);
GEN ZX_discr(GEN x);
ulong ZX_resultant_bound(GEN A, GEN B, GEN dB);

GEN modulargcd(GEN A, GEN B);
long ZX_sqfree_test(GEN x);
GEN ZX_max_coeff_ratio(GEN x);
GEN nfgcd(GEN P, GEN Q, GEN T, GEN den);
GEN QXQ_inv(GEN A, GEN B);

// ---------------------------------------------------------------------------
// Resultants modulo p and bivariate resultants.  A bivariate operand b is a
// polynomial in X whose coefficients are polynomials in Y (the variable of
// a) or scalars; the result is a polynomial in X.

GEN FpX_resultant(GEN a, GEN b, GEN p);  // a t_INT in [0, p)
// The Euclidean sequence of the Flx a, b against the degree list dl (a
// t_VECSMALL, entry k the degree of the k-th remainder, its length the
// entries filled).  c0 null: records in dl the largest degree seen at each
// step and returns 0.  Otherwise: Res(a, b), or 0 when a remainder vanishes
// or leaves the list, with *c0, *c1 the scaled constant and linear
// coefficients of the last degree-1 remainder (1 and 0 when there is none).
ulong Flx_resultant_ERS(GEN a, GEN b, ulong* c0, ulong* c1, GEN dl, ulong p);
// The polynomial of degree below n through the n points (xa[i], ya[i])
// modulo p, in variable 0; consecutive opposite points share one division.
GEN FpV_polint(GEN xa, GEN ya, GEN p);
GEN polint_triv2(GEN xa, GEN ya);         // the same over any ring
GEN FpX_div_linear(GEN x, GEN a, GEN p);  // x / (X - a) mod p
// Res_Y(a, b(x, Y)) mod p, b a polynomial in Y with coefficients in X, la
// the leading coefficient of a.
GEN FpX_FpXY_eval_resultant(GEN a, GEN b, GEN x, GEN p, GEN la);
// The same for an Flx a and b with Flx coefficients, by evaluation at n + 1
// points and interpolation: an Flx of degree at most n (variable 0).
GEN FlxY_resultant_interp(GEN a, GEN b, ulong p, long n);
GEN FpXY_resultant(GEN a, GEN b, GEN p);  // Res_Y(a(Y), b(X, Y)) mod p
GEN FpXQ_charpoly(GEN A, GEN B, GEN p);   // of A mod B, in B's variable
GEN FpX_roots_gcd(GEN A, GEN B, GEN p);   // R / gcd(R, R'), R the charpoly
// R(X) = Res_Y(A(Y), B(X + lambda Y, Y)) over Z.  With lambda, lambda moves
// along 0, 1, -1, 2, ... from its value until R is squarefree and the final
// value is stored; with LERS (lambda then required), *LERS = [H0, H1] with
// H1 Y + H0 the last degree-1 subresultant.
GEN ZY_ZXY_resultant_all(GEN A, GEN B, long* lambda, GEN* LERS);
GEN ZY_ZXY_resultant_plain(GEN A, GEN B, long* lambda);

// ---------------------------------------------------------------------------
// Root-modulus estimates: log2 |x| in double precision for a t_INT or
// t_REAL (the _real form) and also a t_COMPLEX; -100000 for zero.
double dbl_log2abs_real(GEN x);
double dbl_log2abs(GEN x);

}  // namespace vesk
