// Polynomial factoring and root finding.  The generic engines it is built
// on (binary powering, product trees, the precision ladder, the rows of
// factorisation matrices) are declared in generic/generic.h.
#pragma once

#include "generic/generic.h"

namespace vesk {

// ---------------------------------------------------------------------------
// Roots modulo a prime.  The commands give a t_COL of Mod(r, p), the
// library routines a t_COL of t_INT; both hold the distinct roots in
// increasing order of their representatives in [0, p).
GEN polrootsmod(GEN x, GEN p, long flag);  // flag 0 splitting, 1 naive search
GEN rootmod(GEN x, GEN p);
GEN rootmod2(GEN x, GEN p);
GEN FpX_roots_main(GEN x, GEN p);   // x reduced and made monic first
GEN FpX_roots_odd(GEN x, GEN p);    // x a monic FpX, p odd
GEN ZX_roots_mod4(GEN x);           // coefficients in [0, 4)
// One root of the monic quadratic x, or null (with check, null also when
// the discriminant is not a square).
GEN FpX_quad_root(GEN x, GEN p, long check);
long Flx_count_roots(GEN f, ulong p);
long FpX_count_roots_big(GEN f, GEN p);

// ---------------------------------------------------------------------------
// Factorisation modulo a prime.  The commands give a factorisation matrix of
// monic polynomials over Z/pZ with t_INT exponents (degrees and exponents
// in the degrees-only form); the library routines take integer polynomials
// and give monic FpX factors, rows sorted by the coefficients.
GEN factormod(GEN x, GEN p, long flag);    // flag 0 Berlekamp, 1 degrees only
GEN factorcantor(GEN x, GEN p);
GEN factorcantor0(GEN x, GEN p, long flag);
GEN factmod(GEN x, GEN p);
GEN factcantor(GEN x, GEN p);
GEN simplefactmod(GEN x, GEN p);
GEN factor_empty();                         // two empty columns

GEN FpX_factorization(GEN x, GEN p);        // [factors, t_INT exponents]
GEN FqX_factor_clone(GEN x, GEN T, GEN p);
GEN FpX_factor_berlekamp(GEN f, GEN p);     // f monic
// f monic; flag 0 the factors, 1 the degrees (t_VECSMALL columns), 2 gen_1
// when f is irreducible, else gen_0.
GEN FpX_factor_cantor(GEN f, GEN p, long flag);
GEN FpX_factor_cantor_mod(GEN x, GEN p, long flag);
GEN FpX_factor_degrees(GEN x, GEN p);
long FpX_irred_test(GEN x, GEN p);
// Bases of the kernel of Frobenius minus the identity on F_p[X]/(f): an Flm
// for the word form, a matrix of t_INT otherwise; the first vector is 1.
GEN Flx_berlekamp_kernel(GEN f, ulong p);
GEN FpX_berlekamp_kernel(GEN f, GEN p);
// Splits the squarefree monic t[1] into its irreducible factors t[1..r]
// (t has room for deg t[1] entries) and returns r.
long FpX_berlekamp_split(GEN t, GEN p);
long Flx_count_factors(GEN f, ulong p);     // f squarefree
long FpX_sqfree_test(GEN f, GEN p);
long FqX_sqfree_test(GEN f, GEN T, GEN p);
GEN FqX_gcd(GEN x, GEN y, GEN T, GEN p);
GEN FpX_random(long n, long v, GEN p);
GEN vec_to_pol_low(GEN v, long var);
GEN FpX_deriv_p(GEN x, GEN p);
GEN ZX_deriv_x(GEN x);

// ---------------------------------------------------------------------------
// Factorisation over F_q = F_p[t]/(T) (T null: F_p) and over number fields.
// A Frobenius table of a modulus S of degree n holds X^(q i) mod S for
// i = 1 .. n - 1; with it a^q mod S costs one pass over the coefficients
// of a.
GEN FqX_frob_table(GEN S, GEN q, GEN T, GEN p);
GEN spec_FqXQ_pow(GEN a, GEN V, GEN T, GEN p);  // a^q mod S, V the table of S
// t[1]: a monic squarefree u whose irreducible factors all have degree d,
// followed by deg u / d - 1 free slots that receive the factors; V the
// table of a multiple of u.
void FqX_split(GEN t, long d, GEN q, GEN V, GEN T, GEN p);
// *R = [table of f, [k, G]], G the product of the k distinct linear
// factors of f (the pair left out when k = 0); returns k.
long FqX_split_deg(GEN* R, GEN f, GEN q, GEN T, GEN p);
// The distinct-degree factorisation of the squarefree f: *R = [table,
// [k_1, G_1], ...], G_i the product of the k_i factors of one degree;
// returns the number of irreducible factors.
long FqX_ddf(GEN* R, GEN f, GEN q, GEN T, GEN p);
GEN FqX_split_all(GEN R, GEN T, GEN p, GEN f);  // linear factors (and f / G)
GEN FqX_split_rec(GEN R, GEN T, GEN p);         // every irreducible factor
// The order of F_q elements and number-field elements in factorisations:
// degree first, then the coefficients from the leading one down.
int pol_cmp_deg(GEN x, GEN y);
// [monic factors (t_VEC), multiplicities (t_VECSMALL)], sorted.
GEN FqX_factor(GEN f, GEN T, GEN p);
// Factorisation over F_q = F_p[y]/(a) and over the number field of t.
GEN factorff(GEN x, GEN p, GEN a);
GEN polfnf(GEN a, GEN t);

// p-adic roots in an unramified extension Z_p[t]/(T).
GEN Fq_root_newton(GEN f, GEN a, GEN T, GEN p, long e);
GEN Fq_roots_above(GEN f, GEN a, GEN T, GEN p, long r);
GEN padicappr(GEN x, GEN a);

// ---------------------------------------------------------------------------
// Hensel lifting.  A Hensel tree of k >= 2 factors is [e, link, v, w]: the
// exponent reached, the links of its 2k - 2 nodes (-i at the leaf of the
// i-th factor, the position of the first child at an inner node), the nodes
// (leaves and partial products; the last pair are the children of f) and
// the cofactors of every sibling pair.

// a: the factors of f modulo p (integer polynomials, or polynomials over
// F_q = F_p[t]/(T)), or a Hensel tree, lifted further in place.  flag 0 the
// lifted factors in the order of a, 1 the tree.  f monic modulo p^e.
GEN MultiLift(GEN f, GEN a, GEN T, GEN p, long e, long flag);
// One quadratic step from q1 = p^q to q1 q2 for the pair at j towards F,
// then the same below; j < 0 (a leaf) does nothing.
void hensel_node_lift(GEN link, GEN v, GEN w, GEN T, GEN q2, GEN q1, GEN F, long j, bool last);
GEN hensel_lift_clone(GEN f, GEN fa, GEN T, GEN p, GEN pe, long e);
// E_i = 1 modulo fa[i] and 0 modulo the others, modulo f and p^e.
GEN hensel_idempotents(GEN f, GEN fa, GEN p, long e);
void hensel_tree_idempotents(GEN link, GEN v, GEN w, GEN pe, GEN c, GEN f, long j);
GEN polhensellift(GEN x, GEN y, GEN p, long e);

// ---------------------------------------------------------------------------
// The toolbox of the factoring code.

// [s_0, ..., s_n]~, the power sums of the roots of P (s_0 = deg P); y0
// holds s_0 .. s_(m-1) already known; T reduces modulo a polynomial, N
// with T modulo an integer as well.
GEN polsym_gen(GEN P, GEN y0, long n, GEN T, GEN N);
GEN polsym(GEN x, long n);
// Residues of least absolute value (ph = floor(p/2); null: computed).
GEN Z_symmod(GEN x, GEN p, GEN ph);
GEN gsymmod_h(GEN x, GEN p, GEN ph);
GEN gsymmod(GEN x, GEN p);
GEN polvec_consts(GEN V);  // the negated constant terms

// Multiplying a factorisation back out with caller-given operations.
typedef GEN (*factor_mul_fn)(void* data, GEN x, GEN y);
typedef GEN (*factor_pow_fn)(void* data, GEN x, GEN n);
GEN factorback_aux(GEN fa, GEN e, factor_mul_fn mul, factor_pow_fn pow, void* data);
GEN factorback(GEN fa, GEN e, GEN nf);  // the command
GEN factorback_gen(GEN fa, GEN e, GEN nf, long red);
GEN decodefactor(GEN fa);               // the older command

// Bounds for the factors of integer polynomials (upper bounds: the reals
// are rounded up).
GEN ZX_mignotte_bound(GEN P);           // a 4-word real
GEN ZX_beauzamy_bound(GEN P);
GEN cauchy_bound(GEN p);                // ln of a bound on the root moduli
GEN ZX_root_bound(GEN P);               // a t_INT above every root modulus
// The least e >= 1 with b^e >= a; b^e through pw when it is not null.
long Z_ceil_log(GEN a, GEN b, GEN* pw);
long cmbf_precision_bounds(GEN p, GEN Bcoef, GEN Btr, long* a, long* b, GEN* pwa, GEN* pwb);

// Deflation: every power of v replaced by its d-th root.
GEN gdeflate(GEN x, long v, long d);
GEN RgX_deflation_degree(GEN P, long* g);
GEN RgX_deflate(GEN P, long d);
GEN RgX_inflate(GEN P, long d);
// The squarefree decomposition of an integer polynomial: pairwise coprime
// squarefree factors (x last when it divides P) and, through E, their
// multiplicities.
GEN ZX_sqfree_parts(GEN P, GEN* E);
// x / y when exact with every quotient coefficient below the top one at
// most B in absolute value (B null: no bound), else null.
GEN ZX_divexact_bound(GEN x, GEN y, GEN B);
// The product modulo pk (and T) of the F[i] with sel[i] nonzero, the first
// one times lc when lc is given.
GEN cmbf_prod_lift(GEN lc, GEN F, GEN sel, GEN T, GEN pk);
// From the Gram determinants [G_0, ..., G_n], the n ratios G_i / G_(i-1)
// (the squared Gram-Schmidt norms) as reals of prec words.
GEN cmbf_gram_step(GEN d, long prec);
// The lattice M reduced (strongly when strong is nonzero) and cut to the
// vectors whose squared Gram-Schmidt norm stays below bound, each kept to
// its first m coordinates; null when only one vector is left (error 14
// when none is).  With debug above 2 the milliseconds of the reduction are
// added to *time.
GEN cmbf_lll_step(GEN bound, long m, GEN M, long strong, long* time);
// Complex roots: estimates of the root moduli by Graeffe's root squaring on
// Gaussian-integer polynomials (t_INT or t_COMPLEX of two t_INT
// coefficients, variable 0).  Logarithms of sizes are doubles; -100000
// stands for the logarithm of zero.

// The process-wide squaring cut-offs (compared with the degree), set from
// the bit size of the numbers before every root-squaring step.
void square_cutoffs_set(long b);
long square_cutoff_karatsuba();
long square_cutoff_toom();

GEN gaussint_add(GEN x, GEN y);
GEN gaussint_mul(GEN x, GEN y);
GEN gaussint_sqr(GEN x);
// The sum of two coefficient arrays (word arrays of coefficients, constant
// first) as a normalised t_POL of variable 0.
GEN gaussint_coeffs_add(GEN a, long na, GEN b, long nb);
// The square of the polynomial with the n coefficients a[0 .. n - 1].
GEN gaussint_sqr_karatsuba(GEN a, long n);
GEN gaussint_sqr_toom(GEN a, long n);
// For p(x) = E(x^2) + x O(x^2): E(x)^2 - x O(x)^2, whose roots are the
// squares of the roots of p.
GEN graeffe_step(GEN p);

// e such that the roots of p times 2^e have balanced size.
long balancing_exponent(GEN p);
// The rounded slope at index k (1 <= k <= deg p) of the upper convex hull of
// the points (i, log2 |p_i|).
long hull_slope_at(GEN p, long k);

// Reals at b bits ((b + 95) / 32 words); zero reals get exponent
// gexpo(x) - b, so that they match the size of the whole object.
GEN gprec_bits_elt(GEN x, long w, long e);
GEN gprec_bits(GEN x, long b);
// Coefficient i times R^(n - i), the leading one kept: roots times R.
GEN pol_scale_roots(GEN p, GEN R);
// The roots of p times exp(-l), at b bits.
GEN pol_homothety(GEN p, double l, long b);
// p := 2^(n e) p(x / 2^e) in place on the real coefficients (error 27 on
// exponent overflow): roots times 2^e.
void pol_scale2n_inplace(GEN p, long e);

// Natural logarithms of root moduli of p (degree >= 1, real or complex
// coefficients) to the relative error tau.
double root_modulus_max_log(GEN p, double tau);
double root_modulus_min_log(GEN p, double tau);  // -100000 for a zero root
double root_modulus_kth_log(GEN p, long k, double tau);  // k-th smallest
// The same, the modulus known to lie between exp(lmin) and exp(lmax).
double root_modulus_kth_log_between(GEN p, long k, double tau, double lmin, double lmax);
// The number of roots of modulus below exp(l), for a circle at relative
// distance about tau from the roots; m a known lower bound of the count.
long roots_inside_count(GEN p, double l, double tau, long m);
// A real upper estimate of the largest root modulus.
GEN dbl_to_R_estimate(GEN p);

// ---------------------------------------------------------------------------
// Complex roots: splitting a polynomial (real or complex coefficients,
// variable 0, precisions in bits) into a factor F whose roots lie inside a
// circle and its cofactor G, with p - F G below 2^-b |p|.

// exp(2 pi i / N) at b bits, and the table [w^0, ..., w^(N-1)] (N a power
// of 2).
GEN root_of_unity_bits(long N, long b);
GEN roots_of_unity_table(long N, long b);
// y_j = sum over k of x_(k s) w^(j k), w = exp(2 pi i / N), N a power of 2 of
// at least 2; x and y are word arrays of objects, W a table of at least N s
// roots.
void fft4_rec(GEN W, GEN x, GEN y, long s, long N);
// P(x + a).
GEN pol_translate(GEN P, GEN a);
// |z| as a 4-word real; its natural logarithm replaces *mu when smaller.
GEN abs_min_log_update(GEN z, double* mu);
// sum of p_i (x - a)^i (conj(a) x - 1)^(n - i) at b bits: the roots w of p
// become (a - w) / (1 - conj(a) w).
GEN conformal_pol(GEN p, GEN a, long b);
// Newton refinement of H with H G = 1 modulo F; null when it stalls.
GEN refine_H(GEN F, GEN G, GEN H, long b, long sb);
// Newton refinement of the monic factor F of p and of G = p / F in place;
// 1 when p mod F reaches 2^-b, else 0 with F, G, H unchanged.
long refine_F(GEN p, GEN* F, GEN* G, GEN* H, long b, double gamma);
// F monic of degree k with the k roots of p inside the unit circle, and G;
// delta the relative half-width of the root-free annulus (at most 1).
void split_from_unit_circle(GEN p, long k, double delta, long b, double param, double param2,
                            GEN* F, GEN* G);
// The log radius of a circle between the k-th and (k+1)-th root moduli
// (radii: logarithms of the moduli, entries 1 .. n, -100000 when unknown),
// and in *delta half the log width of the gap, at most 1.
double split_radius_estimate(double* radii, GEN p, long k, double tau, double* delta);
// The general split; c (null or a centre) is a translation the caller has
// applied, thickness the known width of a root-free annulus.
void split_circle_search(GEN p, long b, GEN c, double thickness, GEN* F, GEN* G);
// Split of a polynomial with its roots in the unit disc by moving the
// centre of the disc to 2, -2, 2i or -2i.
void split_off_centre(GEN p, long b, GEN* F, GEN* G);
// Split of a polynomial whose roots have modulus below about 1.9.
void split_near_centroid(GEN p, long b, GEN* F, GEN* G);

// ---------------------------------------------------------------------------
// Complex roots: the driver.  Roots are t_COMPLEX of two reals; a real
// root has a real zero of exponent -bit as imaginary part.

int roots_coeff_valid(GEN x);       // t_INT, t_REAL, t_FRAC, complex of those
int isrealappr(GEN x, long e);      // real up to 2^e (error 20 for other types)
// x rounded to absolute precision 2^-e; a complex with a negligible
// imaginary part becomes its real part.
GEN root_round_to_error(GEN x, long e);
// Reals raised to at least w words; zero reals to exponent at most e.
GEN gprec_bits_up_elt(GEN x, long w, long e);
GEN root_to_complex(GEN x, long l);  // a complex of two reals of l words
// The n roots of a squarefree p of degree n >= 1, each to 2^-bit.
GEN all_roots(GEN p, long bit);
// The roots of p at l words in a t_COL: for a polynomial without complex
// coefficients the real roots first, increasing, then conjugate pairs.  A
// constant gives an empty t_VEC.
GEN roots(GEN p, long l);
// roots, with the leading roots of exactly zero imaginary part as reals.
GEN roots_tidy(GEN p, long l);
GEN polroots(GEN x, long flag, long prec);  // the command

// ---------------------------------------------------------------------------
// Complex roots: the older finder.  Columns of complex entries of l-word
// reals, real roots (imaginary part testing as zero) first, each group by
// increasing real part.

GEN rootsold(GEN x, long l);        // damped Newton, then roots2
GEN roots2(GEN x, long l);          // Laguerre, then zrhqr
// A root of a from x0 by Laguerre's iteration to 2^e at w words; null after
// 80 iterations.
GEN laguer(GEN a, GEN x0, long e, long w);
// The eigenvalues of the companion matrix, polished: real roots as t_REAL.
GEN zrhqr(GEN x, long l);

// ---------------------------------------------------------------------------
// Factorisation over Z.  The factorisation matrix has the primitive
// irreducible factors with positive leading coefficients, rows by
// increasing degree, then coefficientwise; the content and sign of x are
// not in it.  Every factor's degree is taken to be a multiple of hint
// (hint <= 0 counts as 1): a wrong hint gives a wrong factorisation.
GEN factpol(GEN x, long hint);
// The irreducible factors (a t_COL) of a squarefree primitive P.
GEN ZX_squff_factor(GEN P, long hint);
// P squarefree, primitive, of positive degree: its irreducible factors (a
// t_COL), or with roots_only its rational roots (a t_VEC).
GEN DDF(GEN P, long hint, long roots_only);
// Recombination of the factors famod of P modulo p: by subsets of
// factors of degree at most klim, then by lattice reduction (famod lifted
// to pa = p^a, Bcoef a bound on the factors' coefficients, rec the largest
// subset size already tried).
GEN cmbf_naive(GEN P, GEN famod, GEN p, long klim, long hint);
GEN LLL_cmbf(GEN P, GEN famod, GEN p, GEN pa, GEN Bcoef, long a, long rec);
// The rational roots of P, Pp being P modulo p made monic.
GEN DDF_roots(GEN P, GEN Pp, GEN p);
// The distinct rational roots of x, 0 last when x(0) = 0.
GEN nfrootsQ(GEN x);

// ---------------------------------------------------------------------------
// p-adic roots and factorisation.  Roots are t_COL of t_PADIC; an integer
// p^v u at precision r is p^v u + O(p^r), or the exact 0 when v >= r.

// x with t_INT and t_PADIC coefficients divided by its content, the
// p-adic coefficients truncated to integers.
GEN QpX_to_ZX(GEN x);
// x times the inverse modulo pr = p^r of the unit part of its leading
// coefficient, the coefficients as p-adic numbers of precision r.
GEN ZX_to_ZpX(GEN x, GEN p, GEN pr, long r);
// The root modulo p^e, in [0, p^e), congruent to the simple root a mod p.
GEN Zp_root_newton(GEN f, GEN a, GEN p, long e);
// Every simple root of R lifted to p^e; with all deg f roots of a monic f
// the last one comes from their sum.
GEN Zp_root_lift(GEN f, GEN R, GEN p, long e);
GEN rootpadicfast(GEN f, GEN p, long e);
// The roots (integers modulo p^r) of f in Z_p congruent to a modulo p; a
// multiple residue at precision 1 is a root O(p).
GEN Zp_roots_above(GEN f, GEN a, GEN p, long r);
// The roots of f congruent to the p-adic number a.
GEN Zp_appr(GEN f, GEN a);
GEN polrootspadic(GEN x, GEN p, long r);
// flag 0 lifts the factorisation modulo p; 1 goes through the prime
// ideals above p, and gives only constants and linear polynomials here.
GEN factorpadic(GEN x, GEN p, long r, long flag);
GEN factorpadic2(GEN x, GEN p, long r);
GEN factorpadic_old(GEN x, GEN p, long r);
GEN factorpadic_r4(GEN x, GEN p, long r);
// P monic with integer coefficients: its factors over Z_p modulo p^r, as
// integer polynomials, unsorted.
GEN factorpadic_round4(GEN P, GEN p, long r);

// ---------------------------------------------------------------------------
// The generic factorisation.  pol_coeff_type: the kind of ring the
// coefficients of x live in: t_INT (rationals), t_REAL, t_COMPLEX,
// t_INTMOD, t_PADIC, or 64 t + s for an extension of type t (t_COMPLEX,
// t_QUAD, t_POLMOD) of the base s (t_INT, t_INTMOD, t_PADIC), with T, p
// and prec where the code needs them; 0 when no such ring exists.
long pol_coeff_type(GEN x, GEN* T, GEN* p, long* prec);
GEN factor(GEN x);
GEN factor0(GEN x, long lim);   // the command: lim >= 0 partial factorisation
// Gaussian primes of a Gaussian number with rational parts, null otherwise.
GEN gauss_factor(GEN z);
GEN gisirreducible(GEN x);      // 1 for an irreducible polynomial of positive degree

}  // namespace vesk
