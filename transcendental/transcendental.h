// Transcendental functions and numerical analysis.  Integer powers of
// objects are generic/generic.h's (gpow_word, gpow_Z, ...), powers of
// integers and words the kernel's.
#pragma once

#include "generic/generic.h"
#include "kernel/kernel.h"
#include "runtime/vesk.h"

namespace vesk {

// ---------------------------------------------------------------------------
// The constant caches: each is null or a clone on the heap, at least as long
// as the longest precision asked so far, and only ever replaced by a longer
// one.  Pi, log 2 and Euler's constant are t_REAL; the Bernoulli numbers are
// one heap block of reals of one length (see bern_cache_fill).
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
// Kernels of the logarithm and the exponential on reals.  Each works one
// word beyond the length of its argument and rounds into that length.
GEN log2_cache_fill(long p);     // the cached log 2 has at least p words
GEN log2_const(long p);          // log 2 as a new real of p words
GEN agm1_real(GEN x);            // AGM(1, x), x > 0
GEN logagm_abs(GEN x);           // log |x| by the AGM
GEN mplog_abs(GEN x);            // log |x|, series or AGM by the length
GEN mplog(GEN x);                // log x, x > 0
GEN exp1r_abs(GEN x);            // e^|x| - 1
GEN R_exp(GEN x);                // e^x
GEN sqrtnr(GEN x, long n);       // x^(1/n), x > 0
GEN sqrtnr_core(GEN x, long a, long b);  // x^(a/b)
void euler_cache_fill(long p);
GEN Euler(long p);               // Euler's constant, a new real of p words

// Sine and cosine of reals.  mpsc1 reduces x modulo pi/2 and returns
// cos r - 1 for the reduced r; *octant is the quadrant (0..3) plus 4 when
// r < 0.
GEN mpsc1(GEN x, long* octant);
GEN sin_from_cosm1(GEN c);       // |sin r| from c = cos r - 1
GEN R_trig_helper(GEN x);        // cos x
GEN R_sin(GEN x);                // sin x
void R_sincos_helper(GEN x, GEN* s, GEN* c);
GEN C_expi_helper(GEN x);        // [cos x, sin x]
GEN rootof1_complex(GEN n, long p);  // e^(2 pi i / n)

// p-adic kernels.  The root routines return null when there is no root.
long padic_exp_terms(GEN x);     // terms of the exponential series, -1 if none
GEN teichmuller(GEN x);
GEN palog_series(GEN x);         // log(x)/2 by atanh, x = 1 mod p
GEN palog(GEN x);
GEN padic_sqrt(GEN x);
GEN padic_sqrtn(GEN x, GEN n, GEN* zetan);
GEN padic_sqrtn_ram(GEN x, long e);    // a p^e-th root
GEN padic_sqrtn_unram(GEN x, GEN n, GEN* zetan);  // n prime to p
// y = x mod p with y^n = a mod p^e, for x^n = a mod p, n x^(n-1) a unit.
GEN Zp_sqrtn_lift(GEN a, GEN n, GEN x, GEN p, long e);

// ---------------------------------------------------------------------------
// The elementary functions on every type; p is the precision in words used
// for exact arguments.
GEN gexp(GEN x, long p);
GEN serexp(GEN x, long p);       // a series of valuation >= 0
GEN gsin(GEN x, long p);
GEN gcos(GEN x, long p);
void gsincos(GEN x, GEN* s, GEN* c, long p);
GEN glog(GEN x, long p);
GEN logagm_complex(GEN x, long p);
GEN agm1_generic(GEN x, long p); // AGM(1, x) for a real or complex x
GEN gsqrt(GEN x, long p);
GEN gpow(GEN x, GEN n, long p);  // the operator ^ with any exponent
GEN ser_pow(GEN x, GEN n, long p);       // a series of valuation 0
GEN ser_pow_frac(GEN x, GEN q, long p);  // q a t_FRAC

GEN gsqrtn(GEN x, GEN n, GEN* zetan, long p);
GEN agm(GEN x, GEN y, long p);
GEN agm1_any(GEN x, long p);
GEN gtan(GEN x, long p);
GEN gcotan(GEN x, long p);
GEN garg(GEN x, long p);         // in (-pi, pi]
GEN rfix(GEN x, long p);         // t_INT, t_FRAC, t_REAL as a real
GEN R_atan(GEN x);
GEN R_acos(GEN x);               // |x| < 1
GEN gch(GEN x, long p);
GEN gsh(GEN x, long p);
GEN gth(GEN x, long p);
GEN gash(GEN x, long p);
GEN gach(GEN x, long p);
GEN gath(GEN x, long p);
GEN gasin(GEN x, long p);
GEN gacos(GEN x, long p);
GEN gatan(GEN x, long p);

// ---------------------------------------------------------------------------
// Bernoulli numbers.  The table (bern_cache) holds B_0, B_2, ..., B_2n as
// reals of one length; it grows by extension at a precision it covers and
// is recomputed whole for a longer one.
bool bern_cached(long n, long p);   // the table holds B_2n at >= p words
void bern_cache_fill(long n, long p);  // make it hold B_2n at p + 1 words
GEN bernreal(long n, long p);       // B_n as a real (odd n > 1: exact 0)
GEN bernfrac(long n);               // B_n exactly
GEN bernvec(long n);                // [B_0, B_2, ..., B_2n]

// The gamma family.
GEN R_div_consec(GEN x, long n);    // x / (n (n + 1)), error 46 when 0
GEN gdiv_consec(GEN x, long n);
GEN cxgamma(GEN x, long flag, long p);  // flag 1: log gamma
GEN ggamma(GEN x, long p);
GEN glngamma(GEN x, long p);
GEN factorial(long n, long p);      // n! as a real of p words
GEN gamma_half_int(long m2, long p);  // Gamma(m + 1/2) for m2 = 2m
GEN ggamd(GEN x, long p);           // Gamma(x + 1/2)
GEN cxpsi(GEN x, long p);
GEN gpsi(GEN x, long p);
GEN padic_gamma_int(long n, GEN p, long r);  // Morita's Gamma_p(n)
GEN padic_gamma_series(GEN y, long p);

// Incomplete gamma, the exponential integral and erfc.  p is the
// precision in words used for exact arguments.
GEN incgamc(GEN s, GEN x, long p);          // gamma(s, x), the lower function
GEN incgam0(GEN s, GEN x, GEN y, long p);   // Gamma(s, x); y = Gamma(s) or null
GEN incgam(GEN s, GEN x, long p);           // Gamma(s, x)
GEN incgam2(GEN s, GEN x, long p);          // Gamma(s, x), the continued fraction
GEN eint1_cf(GEN x);                        // E1(x) for a real x > 0
GEN eint1(GEN x, long p);                   // E1(x); -Ei(-x) for x < 0
GEN veceint1(GEN x, GEN n, long p);         // [E1(x), ..., E1(n x)]; n null: E1(x)
GEN gerfc(GEN x, long p);

// The Bessel functions; sign 1 for J, 0 for I; which 0 for K, 1 for N
// (plus 2 for series arguments in kn_series).  Series arguments give the
// power series of the sums alone, without the factor (z/2)^nu / Gamma(nu+1).
GEN bessel_series(GEN nu, GEN z, long sign, long K);
GEN jbessel(GEN nu, GEN z, long sign, long p);
GEN besselj(GEN nu, GEN z, long p);
GEN besseli(GEN nu, GEN z, long p);
GEN spherical_bessel(long n, GEN z, long p);   // j_n(z)
GEN jbesselh(GEN n, GEN z, long p);            // J_(n+1/2)(z)
GEN kn_series(long n, GEN z, long which, long K, long p);
GEN kn_bessel(long which, GEN nu, GEN z, long p);
GEN kbessel(GEN nu, GEN x, long p);            // K by Kummer's equation
GEN kbessel2(GEN nu, GEN x, long p);           // K through U
GEN besselk(GEN nu, GEN z, long flag, long p); // flag 0, 1, 2 as above
GEN besseln(GEN nu, GEN z, long p);
GEN besselh1(GEN nu, GEN z, long p);           // J + i N
GEN besselh2(GEN nu, GEN z, long p);           // J - i N
GEN hyperu(GEN a, GEN b, GEN x, long p);       // U(a, b, x), x > 0

// The zeta function.
GEN gzeta(GEN x, long p);
GEN szeta(long k, long p);          // zeta(k) for a word k (negative even: 0)
GEN czeta(GEN s, long p);
GEN inv_szeta_euler(long n, double lba, long p);  // 1/zeta(n), lba in nats
GEN bern_real_zeta(long n, GEN iz, long p);       // B_n from 1/zeta(n)
GEN padic_zeta_coeffs(GEN s, long k);
GEN padic_zeta_term(GEN V, GEN s, GEN a, GEN p0, long N);

// Polylogarithms Li_m for a word m.
GEN polylog(long m, GEN x, long p);   // a scalar x
GEN gpolylog(long m, GEN x, long p);  // any type; m <= 0 a rational function
GEN polylog_dmod(long m, GEN x, long flag, long p);  // the D forms
GEN polylog_pmod(long m, GEN x, long p);             // the P form
GEN polylog_flag(long m, GEN x, long flag, long p);  // flag 0..3
GEN dilog(GEN x, long p);

// Modular and theta functions of tau in the upper half-plane.
GEN tau_to_q(GEN x, long p);        // e^(2 pi i x); a p-adic or series x is q
GEN eta_qproduct(GEN q);            // prod (1 - q^n)
GEN eta_flag(GEN x, long flag, long p);
GEN trueeta(GEN x, long p);         // with q^(1/24), after reduction
GEN jell(GEN x, long p);
GEN weber_flag(GEN x, long flag, long p);  // f, f1, f2
GEN theta(GEN q, GEN z, long p);
GEN thetanullk(GEN q, long k, long p);
GEN thetanull_vec(GEN q, long k, long p);  // orders 1, 3, ..., 2k - 1

// ---------------------------------------------------------------------------
// Numerical integration and summation.  An integrand or summand is a
// function of the point with an opaque data word; the commands pass the
// WQ expression through expr_point.
typedef GEN (*point_fn)(GEN x, void* data);
GEN expr_point(GEN x, void* record);  // record: an expr_at_record

// Endpoints: a finite point x (or [x, y], singular like (X - x)^y when
// -1 < y < 0), [+-1] an infinity, [[+-1], z] an infinity with the decay z.
long endpoint_code(GEN a, bool warn);  // 0, 1 finite; +-2..+-6 infinite
GEN endpoint_scale(GEN a, long p);     // 1/|Im z| or 1/z, else 1

// Tables of abscissas and weights: [m, x0, w0, xp, wp, xm, wm], or a pair
// of them for an integral split at an interior point.
long intnumstep(long p);                         // the default m
GEN intnuminit(GEN a, GEN b, long m, long p);
GEN intnuminit0(GEN a, GEN b, GEN tab, long p);  // tab: null, m or a table
bool table_valid(GEN t);
bool table_composite(GEN t);
GEN table_scale(GEN t, GEN c);

// The integral from a to b on a table made for (a, b); intnum_worker makes
// the table and works one word beyond p.
GEN intnum_core(point_fn f, void* E, GEN a, GEN b, GEN tab, long p);
GEN intnum_worker(point_fn f, void* E, GEN a, GEN b, GEN tab, long p);
// The whole line on a symmetric table: flag > 0 sums f(x) - f(-x).
GEN int_line(point_fn f, void* E, GEN tab, long flag);
GEN intcirc_worker(point_fn f, void* E, GEN a, GEN R, GEN tab, long p);
// Inverse Laplace transform at x on the line sig (sig or [sig, alpha]).
GEN inverse_transform(point_fn f, void* E, GEN sig, GEN x, long alpha, GEN tab, long p);
GEN intmellininvshort(GEN sig, GEN x, GEN tab, long p);
// flag 0 cosine, 1 sine, 2 exponential transform at x.
GEN fourier_worker(point_fn f, void* E, GEN a, GEN b, GEN x, GEN tab, long flag, long p);
GEN intfuncinit_worker(point_fn f, void* E, GEN a, GEN b, long flag, long m, long p);
// A table from the change of variable f(t); flag 1, 2 reserve 4^flag times more.
GEN intnuminitgen_worker(point_fn f, void* E, GEN a, GEN b, long m, long flag, long p);

// Romberg integration; qrom3 and qrom2 return null when they do not
// converge, the worker raises error 41.
GEN qrom3(point_fn f, void* E, GEN a, GEN b, long p);
GEN qrom2(point_fn f, void* E, GEN a, GEN b, long p);
GEN intnumromb_worker(point_fn f, void* E, GEN a, GEN b, long flag, long p);

// Sums from a on (sgn >= 0) or alternating sums (sgn < 0) of a summand
// whose growth is given by sig.
GEN sumnuminit(GEN sig, long m, long sgn, long p);
GEN sumnum_core(point_fn f, void* E, GEN a, GEN sig, GEN tab, long flag, long sgn, long p);

// The command handlers.
struct entree;
GEN intnum0(entree* ep, GEN a, GEN b, const char* expr, GEN tab, long p);
GEN intcirc0(entree* ep, GEN a, GEN R, const char* expr, GEN tab, long p);
GEN intmellininv0(entree* ep, GEN sig, GEN x, const char* expr, GEN tab, long p);
GEN intlaplaceinv0(entree* ep, GEN sig, GEN x, const char* expr, GEN tab, long p);
GEN intfouriercos0(entree* ep, GEN a, GEN b, GEN x, const char* expr, GEN tab, long p);
GEN intfouriersin0(entree* ep, GEN a, GEN b, GEN x, const char* expr, GEN tab, long p);
GEN intfourierexp0(entree* ep, GEN a, GEN b, GEN x, const char* expr, GEN tab, long p);
GEN intfuncinit0(entree* ep, GEN a, GEN b, const char* expr, long flag, long m, long p);
GEN intnuminitgen0(entree* ep, GEN a, GEN b, const char* expr, long m, long flag, long p);
GEN intnumromb0(entree* ep, GEN a, GEN b, const char* expr, long flag, long p);
GEN sumnum0(entree* ep, GEN a, GEN sig, const char* expr, GEN tab, long flag, long p);
GEN sumnumalt0(entree* ep, GEN a, GEN sig, const char* expr, GEN tab, long flag, long p);

}  // namespace vesk
