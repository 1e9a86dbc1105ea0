// Generic arithmetic over every type, and the small constructors of the
// composite types that every subsystem uses.
// The other public header of generic/: perm.h (sorting, sets, permutations
// and groups, the classical constructions).
#pragma once

#include "runtime/runtime.h"

namespace vesk {

// ---------------------------------------------------------------------------
// t_POL accessors and constructors.  Coefficient i lives in word i + 2; the
// nonzero flag is the sign field of word 1.
inline long degpol(const long* x) { return lg(x) - 3; }
inline GEN pol_coef(const long* x, long i) { return (GEN)x[i + 2]; }
inline GEN pol_lead(const long* x) { return (GEN)x[lg(x) - 1]; }
// An uninitialised t_POL of l words in variable v, nonzero flag set.
GEN pol_alloc(long l, long v);
// The polynomials X and 1 of variable v: the interpreter's shared objects
// when its tables have them, otherwise fresh ones on the stack.
GEN pol_x(long v);
GEN pol_1(long v);

// ---------------------------------------------------------------------------
// An object of x's type whose components are f of x's components, the
// words before them (word 1 of polynomials and series) copied: vectors,
// matrices, coefficients of polynomials and series, parts of composite
// numbers (x is not a leaf).
template <class F>
inline GEN map_components(GEN x, F f) {
  long t = typ(x), l = lg(x), from = first_comp(t);
  GEN z = alloc_typed((ulong)l, t);
  for (long i = 1; i < from; i++) z[i] = x[i];
  for (long i = from; i < l; i++) z[i] = (long)f(comp(x, i));
  return z;
}

// ---------------------------------------------------------------------------
// Small constructors: the given pointers are stored, not copied.  Modular
// constructors take the residue first and store the modulus first.

inline GEN make_pair_typed(long t, GEN a, GEN b) {
  GEN z = alloc_typed(3, t);
  z[1] = (long)a;
  z[2] = (long)b;
  return z;
}
inline GEN make_intmod(GEN r, GEN m) { return make_pair_typed(t_INTMOD, m, r); }
inline GEN make_polmod(GEN r, GEN m) { return make_pair_typed(t_POLMOD, m, r); }
inline GEN make_frac(GEN n, GEN d) { return make_pair_typed(t_FRAC, n, d); }
inline GEN make_rfrac(GEN n, GEN d) { return make_pair_typed(t_RFRAC, n, d); }
inline GEN make_complex(GEN re, GEN im) { return make_pair_typed(t_COMPLEX, re, im); }
inline GEN complex_of_reals(long prec) {
  GEN z = alloc_typed(3, t_COMPLEX);
  z[1] = (long)alloc_real_inline((ulong)prec);
  z[2] = (long)alloc_real_inline((ulong)prec);
  return z;
}

inline GEN make_typed1(long t, GEN a) {
  GEN z = alloc_typed(2, t);
  z[1] = (long)a;
  return z;
}
inline GEN make_vec1(GEN a) { return make_typed1(t_VEC, a); }
inline GEN make_vec2(GEN a, GEN b) { return make_pair_typed(t_VEC, a, b); }
inline GEN make_typed3(long t, GEN a, GEN b, GEN c) {
  GEN z = alloc_typed(4, t);
  z[1] = (long)a;
  z[2] = (long)b;
  z[3] = (long)c;
  return z;
}
inline GEN make_typed4(long t, GEN a, GEN b, GEN c, GEN d) {
  GEN z = alloc_typed(5, t);
  z[1] = (long)a;
  z[2] = (long)b;
  z[3] = (long)c;
  z[4] = (long)d;
  return z;
}
inline GEN make_vec3(GEN a, GEN b, GEN c) { return make_typed3(t_VEC, a, b, c); }
inline GEN make_vec4(GEN a, GEN b, GEN c, GEN d) { return make_typed4(t_VEC, a, b, c, d); }
inline GEN make_col1(GEN a) { return make_typed1(t_COL, a); }
inline GEN make_col2(GEN a, GEN b) { return make_pair_typed(t_COL, a, b); }
inline GEN make_mat1(GEN c) { return make_typed1(t_MAT, c); }
inline GEN make_mat2(GEN c, GEN d) { return make_pair_typed(t_MAT, c, d); }
inline GEN make_vec1_copy(GEN a) { return make_vec1(gdup(a)); }
inline GEN make_vec2_copy(GEN a, GEN b) {
  GEN z = alloc_typed(3, t_VEC);
  z[1] = (long)gdup(a);
  z[2] = (long)gdup(b);
  return z;
}
inline GEN make_col1_copy(GEN a) { return make_col1(gdup(a)); }
inline GEN make_mat1_copy(GEN c) { return make_mat1(gdup(c)); }

inline GEN make_vecsmall1(long a) {
  GEN z = alloc_typed(2, t_VECSMALL);
  z[1] = a;
  return z;
}
inline GEN make_vecsmall2(long a, long b) {
  GEN z = alloc_typed(3, t_VECSMALL);
  z[1] = a;
  z[2] = b;
  return z;
}
inline GEN make_vecsmall3(long a, long b, long c) {
  GEN z = alloc_typed(4, t_VECSMALL);
  z[1] = a;
  z[2] = b;
  z[3] = c;
  return z;
}
inline GEN make_vec_small1(long a) {
  GEN z = alloc_typed(2, t_VEC);
  z[1] = (long)int_from_word(a);
  return z;
}
inline GEN make_vec_small2(long a, long b) {
  GEN z = alloc_typed(3, t_VEC);
  z[1] = (long)int_from_word(a);
  z[2] = (long)int_from_word(b);
  return z;
}
inline GEN make_vec_small3(long a, long b, long c) {
  GEN z = alloc_typed(4, t_VEC);
  z[1] = (long)int_from_word(a);
  z[2] = (long)int_from_word(b);
  z[3] = (long)int_from_word(c);
  return z;
}

inline GEN const_typed(long t, long n, GEN c) {
  GEN z = alloc_typed((ulong)n + 1, t);
  for (long i = 1; i <= n; i++) z[i] = (long)c;
  return z;
}
inline GEN zero_vec(long n) { return const_typed(t_VEC, n, gen_0); }
inline GEN zero_col(long n) { return const_typed(t_COL, n, gen_0); }
// n columns that are one and the same zero column: callers must not change
// a column in place.
inline GEN zero_mat(long m, long n) { return const_typed(t_MAT, n, zero_col(m)); }
inline GEN zero_mat_fresh(long m, long n) {
  GEN z = alloc_typed((ulong)n + 1, t_MAT);
  for (long j = 1; j <= n; j++) z[j] = (long)zero_col(m);
  return z;
}
inline GEN unit_col(long n, long i) {
  GEN z = zero_col(n);
  z[i] = (long)gen_1;
  return z;
}
inline GEN unit_vec(long n, long i) {
  GEN z = zero_vec(n);
  z[i] = (long)gen_1;
  return z;
}
inline GEN zero_pol(long v) {
  GEN z = alloc_typed(2, t_POL);
  z[1] = (long)varn_field(v);
  return z;
}
inline GEN zero_ser(long v, long e) {
  GEN z = alloc_typed(2, t_SER);
  z[1] = (long)(varn_field(v) | valp_field(e));
  return z;
}
// A series of l words (codeword included) in variable v, valuation e,
// nonzero flag set; coefficients to be filled.
GEN ser_alloc(long l, long v, long e);
inline GEN zero_padic(GEN p, long e) {
  GEN z = alloc_typed(5, t_PADIC);
  z[1] = (long)valp_field(e);
  z[2] = (long)(on_stack(p) ? gdup(p) : p);
  z[3] = (long)gen_1;
  z[4] = (long)gen_0;
  return z;
}
// The p-adic p^v u known to O(p^(v + prec)), pk = p^prec; pointers stored.
inline GEN padic_make(long prec, long v, GEN p, GEN pk, GEN u) {
  GEN z = alloc_typed(5, t_PADIC);
  z[1] = (long)(((ulong)prec << PRECP_SHIFT) | valp_field(v));
  z[2] = (long)p;
  z[3] = (long)pk;
  z[4] = (long)u;
  return z;
}
inline GEN make_intmod_words(ulong a, ulong N) {
  GEN z = alloc_typed(3, t_INTMOD);
  z[1] = (long)int_from_uword(N);
  z[2] = (long)int_from_uword(a);
  return z;
}

// The command I: the constant i itself.
inline GEN gen_I() { return gi; }

// A machine word as a t_INT in the caller's buffer of three words (zero: a
// two-word integer), for routines that take their operands as objects.
inline GEN int_in_frame(long s, long* buf) {
  if (!s) {
    buf[0] = (long)codeword(t_INT, 2);
    buf[1] = 2;
  } else {
    buf[0] = (long)codeword(t_INT, 3);
    buf[1] = (long)(sign_field(s > 0 ? 1 : -1) | 3);
    buf[2] = s > 0 ? s : (long)(-(ulong)s);
  }
  return buf;
}

// Builders from arguments and words.
GEN int_from_words(long n, ...);    // most significant word first
GEN twoword_to_int(ulong hi, ulong lo);
GEN pol_from_args(long n, ...);     // variable 0, leading coefficient first
GEN vec_from_args(long n, ...);
GEN col_from_args(long n, ...);
GEN linear_pol(GEN a, GEN b, long v);       // a v + b, shared
GEN linear_pol_copy(GEN a, GEN b, long v);
GEN intmod_from_small(long a, long b);  // Mod(a, |b|), residue in [0, |b|)
GEN complex_zero_real();            // [0, slot the caller fills]
GEN complex_pure_imag(GEN x);       // [0, x], x shared
GEN padic_unitcopy(GEN x);          // x with valuation 0, all copied

// ---------------------------------------------------------------------------
// The operators.  Results are new objects; operands are never changed.
// Pairs without meaning raise error 45, data that do not fit error 44 (with
// the operator text and both operands), zero divisors error 46.
GEN gplus(GEN x, GEN y);            // x + y
GEN gminus(GEN x, GEN y);           // x - y
GEN gtimes(GEN x, GEN y);           // x * y
GEN sqr(GEN x);                     // x^2 (command sqr)
GEN gmul2n(GEN x, long n);          // x 2^n
inline GEN shiftmul(GEN x, long n) { return gmul2n(x, n); }  // command shiftmul
GEN gquotient(GEN x, GEN y);        // x / y
GEN gremainder(GEN x, GEN y);       // x % y
GEN gquotient_euclid(GEN x, GEN y); // x \ y
GEN gquotient_round(GEN x, GEN y);  // x \/ y
GEN shift(GEN x, long n);           // command shift, the operators << and >>
GEN negation(GEN x);                // every component fresh
GEN negation_i(GEN x);              // shares what need not change
GEN inverse(GEN x);

// A coefficient y added to the polynomial-like main object x of variable v.
GEN poltype_add_scalar(GEN x, GEN y, long v);
// The rational function num/den in its stored normal form, for a nonconstant
// polynomial den without common factor with num.
GEN rfrac_make_reduced(GEN num, GEN den);
GEN gred(GEN num, GEN den);         // num/den in lowest terms
GEN ser_div(GEN x, GEN y);          // two series in one variable
GEN scalar_div_complex(GEN x, GEN y);  // scalar x over t_COMPLEX y

// Machine-word operands.
GEN gmulsg(long s, GEN y);
GEN gplussg(long s, GEN y);
GEN gquotgs(GEN x, long s);         // error 46 for s = 0
GEN gremainder_scalar(GEN x, long s);
GEN gquotient_euclid_sword(GEN x, long s);
GEN gmodulo_sword(long s, GEN y);   // Mod(s, y)
// f applied to s (as a t_INT in this frame) and y.  A result that shares the
// word's integer gets its own copy of it.
GEN gapplysg(GEN (*f)(GEN, GEN), long s, GEN y);
long gapplysg(long (*f)(GEN, GEN), long s, GEN y);

// Quotients with remainder.
GEN euclid_divrem_rational(GEN x, GEN y, GEN* r);  // remainder in [0, |y|)
GEN Z_divround(GEN x, GEN y);       // rounded quotient of two t_INT
GEN divres(GEN x, GEN y);           // t_COL [quotient, remainder]
GEN gdivmod(GEN x, GEN y, GEN* r);  // t_INT and t_POL only
GEN divrem(GEN x, GEN y, long v);   // command divrem; v = -1 when omitted

// Kernels of residues, p-adic numbers and fractions.  The three *_into
// kernels fill a cell z (a t_INTMOD of 3 words the caller reserved at the
// current stack mark): the stack is reset to z, the residue placed below it,
// then a copy of the modulus X, and z's two pointers set.
GEN intmod_add_into(GEN z, GEN X, GEN x, GEN y);  // (x + y) mod X
GEN intmod_mul_into(GEN z, GEN X, GEN x, GEN y);  // x y mod X
GEN intmod_div_into(GEN z, GEN X, GEN x, GEN y);  // x / y mod X (error 36)
// Polynomials whose coefficients are all t_INTMOD of one modulus: that
// modulus (equal to p when p is given), else null; and the polynomial of
// their residues, sharing them.
GEN intmod_pol_modulus(GEN x, GEN p);
GEN intmod_pol_lift(GEN x);
GEN int_div_frac(GEN x, GEN y);     // x / y reduced, y != 0
GEN frac_add(GEN x, GEN y);         // sum of two t_FRAC, reduced
GEN padic_add(GEN x, GEN y);        // same prime
GEN rational_add_padic(GEN r, GEN y);
GEN padic_mul(GEN x, GEN y);        // error 44 for different primes
GEN padic_div(GEN x, GEN y);        // same prime, y's unit nonzero
GEN mulbyI(GEN x);                  // i x
GEN mulbymI(GEN x);                 // -i x

// Assignment into existing objects: y keeps its type, lengths and address.
// Universal constants are refused (error 47); a failure found while the
// values are prepared leaves y as it was.
void gaffect(GEN x, GEN y);
void gassign_small(long s, GEN y);
// z := f(s, y), the stack restored.
void gapplysg_into(GEN (*f)(GEN, GEN), long s, GEN y, GEN z);

// ---------------------------------------------------------------------------
// Predicates: 1 or 0, the stack left as it was.
int gtestzero(GEN x);        // zero, real and p-adic zeros included
int gtestone(GEN x);
int gtestmone(GEN x);
int gtestequal(GEN x, GEN y);  // never raises: an error reads as unequal
int gtestequal_sword(long s, GEN y);
int gtestexact0(GEN x);      // an exact zero (vectors of exact zeros too)
int scalar_isexactzero(GEN x);
int ginexact(GEN x);         // has a t_REAL, t_PADIC or t_SER component
int has_real_component(GEN x);
int is_monomial(GEN x);      // nonzero t_POL c X^k
int real_is_pow2(GEN x);
int real_is_pm1(GEN x);

// Orders.
long gsigne(GEN x);                 // command sign
long gcompare(GEN x, GEN y);
long gcomparesg(long s, GEN y);
long lex(GEN x, GEN y);             // command lex

// The relational and logical operators: gen_1 or gen_0.
GEN op_less(GEN x, GEN y);
GEN op_lesseq(GEN x, GEN y);
GEN op_greater(GEN x, GEN y);
GEN op_greatereq(GEN x, GEN y);
GEN op_equal(GEN x, GEN y);
GEN op_notequal(GEN x, GEN y);
GEN op_and(GEN x, GEN y);
GEN op_or(GEN x, GEN y);
GEN op_not(GEN x);

// Extrema and absolute value.  A tie gives (a copy of) the second argument.
GEN max(GEN x, GEN y);              // command max
GEN min(GEN x, GEN y);              // command min
GEN max_sword(long s, GEN x);
GEN min_sword(long s, GEN x);
GEN vecmax(GEN x);                  // command vecmax
GEN vecmin(GEN x);                  // command vecmin
GEN gabs(GEN x, long prec);         // command abs

// ---------------------------------------------------------------------------
// Structure: variables, precisions, sizes, components.  Degrees of zero are
// -2147483647; precisions are words, 0 for exact objects.
long gvar(GEN x);                   // 32767 when x has no variable
long gvar_secondary(GEN x);
GEN gpolvar(GEN x);                 // command variable (polvar)
long scalar_precision(GEN x);       // words, 0 for exact
long precision_of(GEN x);
GEN precision_old(GEN x);           // digits, 2147483647 when exact
GEN precision0(GEN x, long n);      // command precision(x, {n})
long padicprec(GEN x, GEN p);
long poldegree(GEN x, long v);      // v = -1: the main variable
long degree(GEN x);
long iscomplex(GEN x);
long gexpo(GEN x);                  // binary exponent, -2^29 for exact zero
long length(GEN x);                 // command length
GEN matsize(GEN x);                 // command matsize
long sizedigit(GEN x);              // command sizedigit

// Components and coefficients.
GEN component(GEN x, long s);
GEN polcoeff(GEN x, long n, long v);
GEN coeff_of_degree(GEN x, long n, long v);  // shares
GEN polcoeff_pol(GEN x, long n, long v);
GEN polcoeff_ser(GEN x, long n, long v);
GEN polcoeff_rfrac(GEN x, long n, long v);
GEN pollead(GEN x, long v);
GEN denom(GEN x);
GEN numer(GEN x);
GEN real(GEN x);
GEN imag(GEN x);
GEN realpart_shallow(GEN x);
GEN imagpart_shallow(GEN x);

// ---------------------------------------------------------------------------
// Polynomials and series.

// In-place normalisation of series and polynomials.
GEN normalize(GEN x);
GEN normalizepol(GEN x);
GEN normalizepol_upto(GEN x, long n);
GEN normalizepol_inexact(GEN x, long n);
GEN pol_strip_exactzeros(GEN x, long l);

GEN const_to_pol(GEN x, long v);
GEN scalar_to_ser(GEN x, long v, long n);
GEN greffe(GEN x, long l, long use_stack);  // polynomial as a series
GEN inv_ser(GEN x);

// Derivation, expansion, O() terms and formal integration; v = -1 when
// the variable is omitted.
GEN deriv(GEN x, long v);
GEN derivpoly(GEN x);
GEN ser_deriv(GEN x);
GEN taylor(GEN x, long v, long n);  // x + O(v^n), expanded in v
GEN bigO_make(GEN a, long b);       // O(a^b)
GEN intformal(GEN x, long v);

// Substitution, reversion, evaluation.
GEN subst(GEN x, long v, GEN y);
GEN substvec(GEN x, GEN V, GEN W);
GEN substpol(GEN x, GEN y, GEN z);
GEN substpol_general(GEN x, GEN y, GEN z);
GEN serreverse(GEN x);
GEN poleval(GEN x, GEN y);
GEN geval(GEN x);                   // command eval

// ---------------------------------------------------------------------------
// Valuations.
long ggval(GEN x, GEN p);           // command valuation
// Low exact-zero coefficients of a t_POL (2^31 - 1 for the zero
// polynomial); rest, when given, receives x divided by that power.
long pol_lowvaluation(GEN x, GEN* rest);
long pol_lowvaluation_inexact(GEN x, GEN* rest);
long ZX_lowvaluation(GEN x, GEN* rest);   // integer coefficients

// Valuations of integers at words and integers.  A zero integer has
// valuation -1 in the word-base routines.
long Z_lvalrem(GEN x, ulong p);
long Z_lvalrem_raw(GEN x, ulong p, GEN* cofactor);
long Z_valuation(GEN x, GEN p);
long Z_intvalrem(GEN x, GEN p, GEN* cofactor);
// x (a scratch integer) divided in place by every factor p; *stop set when
// the cofactor is below p^2 + p, so that no factor of size p remains.
long Z_smallpval(GEN x, ulong p, long* stop);
long word_pval(ulong s, ulong b);
long word_pvalrem(ulong s, ulong b, ulong* cofactor);
long small_intpval(long s, GEN p);
long word_intpvalrem(long s, GEN p, long* cofactor);

// ---------------------------------------------------------------------------
// Rounding and truncation.  Error estimates are binary exponents,
// -2^29 for exact; the commands hand them back as t_INT.
GEN gfloor(GEN x);                  // command floor
GEN frac(GEN x);
GEN gceil(GEN x);
GEN ground(GEN x);
GEN grndtoi(GEN x, long* e);
GEN round0(GEN x, GEN* e);          // command round(x, {&e})
GEN gtrunc(GEN x);
GEN cvtoi(GEN x, long* e);
GEN truncate0(GEN x, GEN* e);       // command truncate(x, {&e})
GEN cvtoi_plus_err(GEN x);
GEN gfloor2n(GEN x, long n);
int isint(GEN x, GEN* n);
long isint_small(GEN x, long* s);

// The ceiling of a real, and the Newton inverse of one.
GEN real_ceil(GEN x);
GEN real_inverse_newton(GEN x);

// Modular construction and lifts.
GEN mod(GEN x, GEN y);
GEN Mod(GEN x, GEN y, long flag);
GEN lift_v(GEN x, long v);          // command lift(x, {v})
GEN centerlift(GEN x, long v);
GEN lift_intern(GEN x, long v);     // in place

// ---------------------------------------------------------------------------
// Conversions.  A variable -1 is taken as variable 0.
GEN gtopoly(GEN x, long v, long rev);
GEN Pol(GEN x, long v);
GEN Polrev(GEN x, long v);
GEN ser_to_pol_or_rfrac(GEN s);
GEN gtoser(GEN x, long v, long n);
GEN gtoser_default(GEN x);          // null for types other than t_POL, t_SER, t_RFRAC
GEN pol_to_ser(GEN x, long v, long n);
GEN rfrac_to_ser(GEN x, long v, long n);
GEN Ser(GEN x, long v);
GEN Vec(GEN x);                     // x null: the empty vector
GEN Col(GEN x);
GEN Vecsmall(GEN x);
GEN simplify(GEN x);
GEN simplify_i(GEN x);
long gtolong(GEN x);                // nearest integer; error 23 out of range

// Floating conversion.
GEN quad_to_real(GEN x, long prec);
GEN gtofp(GEN x, long prec);

// Conversions of exact numbers to p-adics, and of p-adics to residues.
GEN cvtop(GEN x, GEN p, long d);
GEN cvtop2(GEN x, GEN y);
GEN gcvtop(GEN x, GEN p, long d);
GEN padic_to_residue(GEN y, GEN N);
ulong padic_to_residue_word(GEN y, ulong n);

// Recognises a polynomial over a finite field (all t_INTMOD of one modulus
// p, or all t_POLMOD of one modulus T) and rewrites it over the integers.
int ff_poltype(GEN* x, GEN* p, GEN* T);

// ---------------------------------------------------------------------------
// Quadratic, bilinear and Hermitian forms of a square t_MAT q at columns;
// the _generic and _int forms take the size n and check nothing.
GEN qfeval(GEN q, GEN x);
GEN qfbeval(GEN q, GEN x, GEN y);
GEN hqfeval(GEN q, GEN x);
GEN qf_base_change(GEN q, GEN M, long flag);  // M~ q M
GEN qfeval_generic(GEN q, GEN x, long n);
GEN qfeval_int(GEN q, GEN x, long n);
GEN qfbeval_generic(GEN q, GEN x, GEN y, long n);
GEN qfbeval_int(GEN q, GEN x, GEN y, long n);
GEN mul_realpart(GEN a, GEN b);
GEN mat_mul_realpart(GEN A, GEN B);

// ---------------------------------------------------------------------------
// Lists: entries are clones owned by the list.
GEN listcreate(long n);             // command listcreate
void listkill(GEN L);               // command listkill
GEN listput(GEN L, GEN x, long n);  // command listput; n = 0 appends
GEN listinsert(GEN L, GEN x, long n);  // command listinsert
GEN gtolist(GEN x);                 // command List; x null: empty list
GEN listsort(GEN L, long flag);     // command listsort
GEN listconcat(GEN A, GEN B);

// ---------------------------------------------------------------------------
// Integer powers of objects.
GEN gpow_unit(GEN x);            // x^0: the unit of x's type
GEN gpow_word(GEN x, long n);    // x^n for a machine word n
GEN gpow_Z(GEN x, GEN N);        // x^N for a t_INT N
// x^n for a word n >= 0 where x^0 is the integer 1 whatever x is (gpow_word
// gives the unit of x's type): for formulas whose empty product is 1.
GEN gpow_int1(GEN x, ulong n);
GEN gpow_half(GEN x, long n);    // x^(n/2)

// ---------------------------------------------------------------------------
// Engines that know nothing of the objects they handle, driven by the
// caller's operations (with an opaque data pointer): binary powering,
// product trees, the precision ladder of quadratic lifting and the rows of
// factorisation matrices.
typedef GEN (*sqr_fn)(void* data, GEN x);
typedef GEN (*mul_fn)(void* data, GEN x, GEN y);
typedef GEN (*mul2_fn)(GEN x, GEN y);
typedef int (*cmp_fn)(GEN x, GEN y);

// ---------------------------------------------------------------------------
// Binary powering, left to right.  sqr squares; msqr squares and then
// multiplies by the base (which the caller keeps in data); mul multiplies.
// The exponent is positive.
GEN leftright_pow(GEN x, GEN n, void* data, sqr_fn sqr, sqr_fn msqr);
GEN leftright_pow_u(GEN x, ulong n, void* data, sqr_fn sqr, sqr_fn msqr);
GEN leftright_pow_sm(GEN x, GEN n, void* data, sqr_fn sqr, mul_fn mul);
GEN leftright_pow_sm_u(GEN x, ulong n, void* data, sqr_fn sqr, mul_fn mul);

// The product of the entries of v by a balanced tree: 1 for an empty v, a
// copy of the entry for one.
GEN vec_prod_tree_fn(GEN v, mul_fn mul, void* data);
GEN vec_prod_tree(GEN v, mul2_fn mul);

// The precision ladder [n, ceil(n/2), ..., 1] as a t_VECSMALL.
GEN prec_ladder(long n);
// The steps that climb from 1 to n along the ladder; bit i of the mask is set
// when step i goes from k to 2k - 1 (and clear when it goes to 2k).
long prec_halving_mask(long n, ulong* mask);

// ---------------------------------------------------------------------------
// Factorisation matrices: [factors, exponents] as a two-column t_MAT; an
// empty factorisation is a t_MAT with no columns.

// Polynomials by length first, then coefficientwise from the leading one
// down with cmp.
int pol_cmp_coeffwise(GEN x, GEN y, cmp_fn cmp);
// Gaussian factors: a non-complex object first; complex ones by imaginary,
// then real part.
int gcmp_imre(GEN x, GEN y);

// Sorting in place, stable: rows of fa by pol_cmp_coeffwise with cmp on the
// coefficients, rows of fa by cmp on the factors, a vector of polynomials.
GEN factor_sort_fn(GEN fa, cmp_fn cmp);
GEN factor_sort_cmp(GEN fa, cmp_fn cmp);
GEN vec_sort_fn(GEN v, cmp_fn cmp);

GEN factor_join(GEN A, GEN B);
GEN factor_join_sorted(GEN A, GEN B);
// L: a vector of vectors of factors, E: a t_VECSMALL of exponents, n: the
// number of factors; the rows are copies of L[i][j] with exponent E[i].
GEN factor_from_lists(GEN L, GEN E, long n);

}  // namespace vesk
