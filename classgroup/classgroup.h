// Class groups of quadratic orders: binary quadratic forms of both signs
// (the t_QFI and t_QFR types), their composition, reduction and powers,
// prime forms, and the representation of primes by forms (Cornacchia's
// algorithm).
#pragma once

#include "runtime/vesk.h"

namespace vesk {

struct entree;

// ---------------------------------------------------------------------------
// Discriminants.  quaddisc_check validates a discriminant (a nonzero t_INT,
// not a square, 0 or 1 mod 4; errors name the routine `name`) and returns
// its sign, with D mod 4 (0 or 1) through r.  quaddisc_check2 also refuses
// a negative D.  quaddisc_check_neg refuses a positive one.
long quaddisc_check(GEN D, const char* name, long* r);
long quaddisc_check2(GEN D, const char* name, long* r);
long quaddisc_check_neg(GEN D, const char* name, long* r);

GEN quadpoly(GEN D, long v);  // the command: vectorised, v < 0 means x
GEN quadpoly_old(GEN D);
GEN quadgen(GEN D);

// ---------------------------------------------------------------------------
// Forms.  Constructors: Qfb checks its coefficients, qfi and qfr only that
// they are integers (and the distance a real).
GEN Qfb(GEN a, GEN b, GEN c, GEN d, long prec);
GEN qfi(GEN a, GEN b, GEN c);
GEN qfr(GEN a, GEN b, GEN c, GEN d);
GEN qfb_discr(GEN x);  // b^2 - 4ac

// Composition and duplication without reduction into the prepared result z
// (of at least four words: a, b, c are written to slots 1 to 3).
void qfb_comp(GEN z, GEN x, GEN y);
void qfb_square(GEN z, GEN x);
// Error "different discriminants" unless the two are equal.
void qfb_same_disc(GEN Dx, GEN Dy);

// Principal forms.
GEN qfi_unit_by_disc(GEN D);
GEN qfi_unit(GEN x);
GEN qfr_unit_by_disc(GEN D, long prec);
GEN qfr_unit(GEN x);

// Imaginary forms.
GEN redimag(GEN x);
GEN qfi_rho(GEN x);
GEN redimagsl2(GEN x, GEN* M);  // reduced form R, and M with R(v) = x(M v)
GEN compimag(GEN x, GEN y);     // composition and reduction
GEN qfi_square_red(GEN x);
GEN qfi_comp_raw(GEN x, GEN y);
GEN qfi_div(GEN x, GEN y);      // x composed with the inverse of y, reduced
GEN nucomp(GEN x, GEN y, GEN L);
GEN nudupl(GEN x, GEN L);
GEN nupow(GEN x, GEN n);
GEN powimag(GEN x, long n);

// Real forms.  flag bit 0: one rho step only; bit 1: without distance.
GEN qfr_reduce(GEN x, long flag, GEN D, GEN isqrtD, GEN sqrtD);
GEN qfbred(GEN x, long flag, GEN D, GEN isqrtD, GEN sqrtD);  // both kinds
GEN redreal(GEN x);
GEN rhoreal(GEN x);
GEN redrealnod(GEN x, GEN isqrtD);
GEN rhorealnod(GEN x, GEN isqrtD);
GEN qfr_compose(GEN x, GEN y, long raw);
GEN qfr_square(GEN x, long raw);
GEN qfr_comp_red(GEN x, GEN y);
GEN qfr_square_red(GEN x);
GEN qfr_inverse(GEN x);         // [a, -b, c, -d], reduced
GEN qfr_div(GEN x, GEN y);      // x composed with the inverse of y, reduced
GEN comprealraw(GEN x, GEN y);
GEN qfbcompraw(GEN x, GEN y);
GEN powrealraw(GEN x, long n);
GEN qfbpowraw(GEN x, long n);
GEN qfr_powred(GEN x, GEN n);   // the reduced power, distance followed

// Prime forms: [p, b, c] of discriminant D for a word prime p (a t_QFI,
// also for D > 0); the command takes any nonzero integer p.
GEN primeform(GEN D, ulong p);
GEN qfbprimeform(GEN D, GEN p, long prec);

// Cornacchia: x^2 + d y^2 = p, and x^2 + d y^2 = 4p, for a prime p.  They
// return 1 with x and y (non-negative) through px and py, or 0.
long cornacchia(GEN d, GEN p, GEN* px, GEN* py);
long cornacchia_4p(GEN d, GEN p, GEN* px, GEN* py);

// [x, y] with Q(x, y) = p, or the integer 0.
GEN qfbsolve(GEN Q, GEN p);

// ---------------------------------------------------------------------------
// Class groups of quadratic orders (assuming GRH).  buchquad gives
// [h, cyc, gen, R]: the class number, the elementary divisors (largest
// first), one form per divisor, and the regulator (a t_REAL for D > 0, 1
// for D < 0); [1, [], [], 1, 1] for D = -3 and -4.  c and c2 are the Bach
// constants of the factor base, relsup the relations asked beyond its size.
GEN buchquad(GEN D, double c, double c2, long relsup, long prec);
GEN quadclassunit(GEN D, long flag, GEN tech, long prec);  // tech = [c, c2, relsup]
GEN buchimag(GEN D, GEN c, GEN c2, GEN relsup);
GEN buchreal(GEN D, GEN flag, GEN c, GEN c2, GEN relsup, long prec);
GEN quad_class_number(GEN D);  // h of buchquad with the default constants
// c doubled up to cap (error 8 when c is at cap already).
double bach_step(double c, double cap);
// The nonzero entries of a relation column on the error output.
void print_relation(GEN col);
void print_relation_cglob(long cglob, GEN col);

// ---------------------------------------------------------------------------
// Subgroups of a finite abelian group given by its cyclic components (a
// vector or column of them, a diagonal matrix, or a group [h, cyc, gen]).
// bound: null, an integer B (index at most B) or [B] (index exactly B).
// The walk hands every subgroup once to fun, as an integer matrix whose
// columns generate it on the generators of the cyclic factors; fun returns
// true to stop the walk.  The walk keeps no global state: fun may start
// another walk.
typedef bool (*subgroup_fun)(void* data, GEN H);
void subgroup_walk_cyc(GEN G, GEN bound, subgroup_fun fun, void* data);
// The subgroups as HNF matrices (left divisors of diag(cyc), of the full
// size), without those containing one of the excluded columns.
GEN subgrouplist_cyc(GEN cyc, GEN bound);
GEN subgrouplist_flag(GEN cyc, GEN bound, GEN excluded);
GEN subgrouplist0(GEN G, GEN bound, long flag, long prec);  // the command
void forsubgroup(entree* ep, GEN G, GEN bound, const char* seq);

// ---------------------------------------------------------------------------
// Subfields of cyclotomic fields.  The small form of (Z/nZ)^*: [n, cyc as
// a t_VECSMALL, generators as integers].
GEN znstar_copy(GEN zn);
// The field fixed by a subgroup of (Z/nZ)^*: N an integer, a znstar
// structure or a ray class group over Q; flag 0 the polynomial, 1 the
// conductor, 2 both.
GEN galoissubcyclo(GEN N, GEN H, long flag, long v);
// The subfields of degree d of Q(zeta_n): one polynomial, a vector of
// them, or an empty vector.
GEN polsubcyclo(long n, long d, long v);
// The subfield of degree d of Q(zeta_n) with (Z/nZ)^* cyclic.
GEN subcyclo(long n, long d, long v);

}  // namespace vesk
