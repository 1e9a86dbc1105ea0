// Class groups of quadratic orders: binary quadratic forms of both signs
// (the t_QFI and t_QFR types), their composition, reduction and powers,
// prime forms, and the representation of primes by forms (Cornacchia's
// algorithm).
#pragma once

#include "runtime/vesk.h"

namespace vesk {

struct entree;
struct zlog_context;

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
// Class group and units of a number field (assuming GRH): the bnf record.

// Logarithmic embeddings (RU entries: log sigma_i at the real places,
// 2 log sigma_i at the complex ones).  cleanarch makes their real parts
// sum to 0 and reduces the arguments modulo 2 pi (4 pi at complex places);
// a column, a row or a matrix of them.
GEN cleanarch(GEN x, long N, long prec);
// The combinations of the vectors x with the integer exponents A: one for
// each column of a matrix A, as a t_VEC.
GEN arch_combine(GEN A, GEN x);
// Real and imaginary parts of embedding columns (r1 + 2 r2 rows), and the
// real solution of M X = B for the embedding matrix M (or that of an nf).
GEN arch_split_realimag(GEN x, long r1, long r2);
GEN arch_solve_realimag(GEN M, GEN B);
// The multiple kR of the regulator spanned by the unit relations A (null
// when they have rank < RU - 1 or kR is tiny), lambda their coordinates.
GEN regulator_multiple(GEN A, long RU, long N, GEN* lambda);
// h R against the analytic estimate z = h / (Res resc): 0 accepted (*R the
// regulator, *L the integral unit coordinates), 1 more relations needed,
// 3 more precision, 4 a larger Bach constant.
long bnf_hR_check(GEN lambda, GEN z, GEN* L, GEN* R);
// The fundamental units as polynomials from the logarithms *A of RU - 1
// independent units, *A reduced with them; *e > 0 the correct bits of the
// rounding, 0x7fff none to give, <= 0 too little precision (then the empty
// matrix).  flag bit 2: insist (error instead of a warning).
GEN getfu(GEN nf, GEN* A, long flag, long* e, long prec);
// Slot k of the two-slot cache in the last component of a record, built by
// builder on first use and kept on the heap (the record changes in place).
GEN bnf_cache_get(GEN record, long k, GEN (*builder)(GEN));

// The class group generators of the relations W (HNF), C (their
// logarithms) on the base ideals Vbase: clg1 = [h, cyc, gen], clg2 = [Ur,
// ga, GD].  nf0 (null: nf) is the field the ideal powers are reduced in.
void class_group_generators(GEN nf, GEN W, GEN C, GEN Vbase, long prec, GEN nf0,
                            GEN* clg1, GEN* clg2);
// Columns of L spanning its lattice, chosen greedily when L has 200 columns
// or more (null otherwise).
GEN full_rank_column_subset(GEN L);
// The full record [W, B, A, C, Vbase, 0, nf, res, clg2, 0] (flag bit 4),
// else the one-column matrix.
GEN bnf_assemble(GEN nf, long flag, GEN res, GEN clg2, GEN W, GEN B, GEN A, GEN C,
                 GEN Vbase);
// The driver: *nf may be replaced by a heap copy at a higher precision,
// which the caller releases.  flag bit 2 insist on the units, bit 4 the
// full record, 0x200 keep [w, zeta], 0x400 compute the units.
GEN buchall(GEN* nf, double c, double c2, long nrpid, long flag, long prec);
GEN buchall_entry(GEN P, double c, double c2, long nrpid, long flag, long prec);
GEN classgroupall(GEN P, GEN tech, long flag, long prec);
GEN smallbnf_build(GEN P, double c, double c2, long nrpid, long prec);
GEN bnfmake(GEN sbnf, long prec);
GEN bnfnewprec(GEN bnf, long prec);
// A copy of the ray class record with its bnf recomputed at prec.
GEN bnr_setprec(GEN bnr, long prec);

// The logarithms of the relations of the class group computation.
struct relation;
struct relation_cache;
// The RU logarithms of the element of rel (zeros for a rational prime),
// from the embedding matrix M.
GEN relation_logs(const relation* rel, GEN M, long RU, long r1, long prec);
// The embeddings of the power-table elements of the random relations of
// the cache, where they are missing.
void powers_archs_fill(relation_cache* cache, GEN M);

// The commands.
GEN bnfinit0(GEN P, long flag, GEN tech, long prec);
GEN bnfclassunit0(GEN P, long flag, GEN tech, long prec);
GEN bnfreg(GEN P, GEN tech, long prec);
GEN bnfclgp(GEN P, GEN tech, long prec);
// The older family: [c, c2, nrel, borne, nrpid, minsfb] with only c, c2
// and nrpid read.
GEN buchinit(GEN P, GEN c, GEN c2, GEN nrel, GEN borne, long nrpid, long minsfb, long prec);
GEN buchinitfu(GEN P, GEN c, GEN c2, GEN nrel, GEN borne, long nrpid, long minsfb, long prec);
GEN buchinitforcefu(GEN P, GEN c, GEN c2, GEN nrel, GEN borne, long nrpid, long minsfb,
                    long prec);
GEN buchgen(GEN P, GEN c, GEN c2, GEN nrel, GEN borne, long nrpid, long minsfb, long prec);
GEN buchgenfu(GEN P, GEN c, GEN c2, GEN nrel, GEN borne, long nrpid, long minsfb, long prec);
GEN buchgenforcefu(GEN P, GEN c, GEN c2, GEN nrel, GEN borne, long nrpid, long minsfb,
                   long prec);
GEN smallbuchinit(GEN P, GEN c, GEN c2, GEN nrel, GEN borne, long nrpid, long minsfb,
                  long prec);

// ---------------------------------------------------------------------------
// Principal ideal testing on a bnf.  Flag bits: 1 the generator too, 2
// insist (raise the precision until it is found), 4 (product test) hand
// back the precision needed instead of raising it, 8 the generator as a
// factorisation, 0x200 the generator alone when principal and 0 otherwise.
GEN bnfisprincipal(GEN bnf, GEN x, long flag);  // (bnfisprincipal)
GEN isprincipal(GEN bnf, GEN x);                // flag 0
GEN isprincipalgen(GEN bnf, GEN x);             // flag 1
GEN isprincipalforce(GEN bnf, GEN x);           // flag 2
GEN isprincipalgenforce(GEN bnf, GEN x);        // flag 3
// The test of C prod P_i^e_i (C an ideal or null), the product never formed.
GEN isprincipal_flags(GEN bnf, GEN P, GEN e, GEN C, long flag);
// The element whose e-th power, up to units, has logarithm column col and
// norm kNx^e, times dx; null when the rounding cannot be trusted, *pe the
// binary exponent of its error.
GEN principal_generator_from_logs(GEN bnf, GEN col, GEN kNx, long e, GEN dx, long* pe);
// The cached tables: generators of the relations [W B], and of the
// gen_i^cyc_i in factored form; built on first use.
GEN bnf_cached_matal(GEN bnf);
GEN bnf_cached_cycgen(GEN bnf);

// Units of a bnf.
GEN bnfunit(GEN bnf);                   // (bnfunit)
GEN buchfu(GEN bnf, long prec);
GEN bnfisunit(GEN bnf, GEN x);          // (bnfisunit, isunit)
GEN bnfsignunit(GEN bnf);               // (bnfsignunit, signunit)
GEN bnf_units_with_torsion(GEN bnf);    // [zeta, u_1, ..., u_r]
// 0/1 signs (1: negative) of the units at the real places (null: all),
// the torsion generator first when with_torsion is set.
GEN units_sign_matrix(GEN bnf, GEN places, long with_torsion);
// The parity of Im(a_i) / pi at the places: the signs of the element of
// the logarithm column a.
GEN relation_sign_bits(GEN a, GEN invpi, GEN places);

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
// Narrow and ray class groups.  A modulus is an integral ideal or [f0,
// arch]; the ray class record (bnr) is laid out in numberfield.h.

// Buchray flag bit 1: the generators; bit 4: the whole record.
GEN Buchray(GEN bnf, GEN modulus, long flag);
GEN bnfnarrow(GEN bnf);                         // (bnfnarrow)
GEN buchnarrow(GEN bnf, long prec);
GEN bnrinit0(GEN bnf, GEN modulus, long flag);  // (bnrinit)
GEN bnrclass0(GEN bnf, GEN modulus, long flag); // (bnrclass)
GEN bnrclassno(GEN bnf, GEN modulus);           // (bnrclassno, rayclassno)
GEN bnrisprincipal(GEN bnr, GEN x, long flag);  // (bnrisprincipal)
// Column i: the class in bnr2 of the i-th generator of bnr (bnr2's modulus
// dividing bnr's).
GEN bnr_gens_log(GEN bnr, GEN bnr2);
GEN buchray(GEN bnf, GEN modulus, long prec);
GEN buchrayinit(GEN bnf, GEN modulus, long prec);
GEN buchrayinitgen(GEN bnf, GEN modulus, long prec);
GEN isprincipalray(GEN bnr, GEN x);
GEN isprincipalraygen(GEN bnr, GEN x);
// [L | D]: the coordinates on the generators of (Z_K/f)^* of the units
// (torsion generator first), reduced modulo D = diag(cyc of the bid).
GEN units_log_matrix(GEN bnf, GEN bid);
// [e, a]: the class group exponents of x and the factored generator of x
// prod g_i^(-e_i).
GEN isprincipal_pair(GEN bnf, GEN x);
// An ideal of the ray class of x of norm no larger; the worker takes the
// modulus [f0, arch] and the sign data of the bid.
GEN ray_reduce_ideal(GEN bnr, GEN x);
GEN ray_reduce_ideal_worker(GEN nf, GEN x, GEN modulus, GEN sarch);
// The ray class generators from the generator matrix u1 on the list Gen
// (ideals, then elements of the residue ring).
GEN ray_generators(GEN nf, GEN u1, GEN Gen, GEN bid);
// (n! / n^n) (4 / pi)^r2 sqrt|D| at prec words.
GEN minkowski_bound(GEN D, long n, long r2, long prec);

// ---------------------------------------------------------------------------
// Thue equations P(x, y) = a and the norm equation N(alpha) = a.  The Thue
// record of a P with no real root is [P, c0]; otherwise [P, bnf, ro, ALH,
// MatFU, A, csts] (roots with the real ones first, twice the heights of
// the fundamental units, their embeddings, the inverse of their logarithm
// block, and [c1, c2, hal, x0, eps5, prec, Ind]).
enum : long {
  TNF_POL = 1, TNF_BNF = 2, TNF_RO = 3, TNF_ALH = 4, TNF_MATFU = 5, TNF_A = 6, TNF_CSTS = 7,
  TNF_LENGTH = 8
};
enum : long {
  TNFC_C1 = 1, TNFC_C2 = 2, TNFC_HAL = 3, TNFC_X0 = 4, TNFC_EPS5 = 5, TNFC_PREC = 6, TNFC_IND = 7,
  TNFC_LENGTH = 8
};
inline GEN tnf_get_pol(GEN tnf) { return comp(tnf, TNF_POL); }
inline GEN tnf_get_bnf(GEN tnf) { return comp(tnf, TNF_BNF); }
inline GEN tnf_get_roots(GEN tnf) { return comp(tnf, TNF_RO); }
inline GEN tnf_get_alh(GEN tnf) { return comp(tnf, TNF_ALH); }
inline GEN tnf_get_matfu(GEN tnf) { return comp(tnf, TNF_MATFU); }
inline GEN tnf_get_A(GEN tnf) { return comp(tnf, TNF_A); }
inline GEN tnf_get_csts(GEN tnf) { return comp(tnf, TNF_CSTS); }
inline GEN tnf_make(GEN P, GEN bnf, GEN ro, GEN alh, GEN matfu, GEN A, GEN csts) {
  GEN z = alloc_typed(TNF_LENGTH, t_VEC);
  z[TNF_POL] = (long)P;
  z[TNF_BNF] = (long)bnf;
  z[TNF_RO] = (long)ro;
  z[TNF_ALH] = (long)alh;
  z[TNF_MATFU] = (long)matfu;
  z[TNF_A] = (long)A;
  z[TNF_CSTS] = (long)csts;
  return z;
}
// 1 when x has the shape of a Thue record (error for a degree below 3).
long tnf_check(GEN x);
GEN thueinit(GEN P, long flag, long prec);  // (thueinit)
GEN thue(GEN tnf, GEN a, GEN sol);          // (thue)
// The integral elements of norm a up to units of positive norm, as
// polynomials.
GEN bnfisintnorm(GEN bnf, GEN a);           // (bnfisintnorm)

// ---------------------------------------------------------------------------
// S-units.  The record of bnfsunit: [units, [perm, A, den], [], R_S,
// [h_S, cyc_S, gen_S], S]: the exponents on the S-units of an S-unit x are
// (A w) / den followed by the last entries of w, w the valuations of x at
// S permuted by perm.
inline constexpr long SUNIT_LEN = 6;
inline GEN sunit_get_units(GEN s) { return comp(s, 1); }
inline GEN sunit_get_data(GEN s) { return comp(s, 2); }
inline GEN sunit_get_perm(GEN s) { return comp(sunit_get_data(s), 1); }
inline GEN sunit_get_A(GEN s) { return comp(sunit_get_data(s), 2); }
inline GEN sunit_get_den(GEN s) { return comp(sunit_get_data(s), 3); }
inline GEN sunit_get_reg(GEN s) { return comp(s, 4); }
inline GEN sunit_get_clgp(GEN s) { return comp(s, 5); }
inline GEN sunit_get_S(GEN s) { return comp(s, 6); }
GEN bnfsunit(GEN bnf, GEN S, long prec);      // (bnfsunit)
// A prime ideal record of nf (its generator of nf's degree), else error 8.
void check_prime_of(GEN nf, GEN P);
GEN bnfissunit(GEN bnf, GEN sunit, GEN x);    // (bnfissunit)

// Hilbert symbols over a number field: global (pr null) or at the prime
// ideal pr; 1 or -1.
long nfhilbert0(GEN nf, GEN a, GEN b, GEN pr);  // (nfhilbert)
long nfhilbert(GEN nf, GEN a, GEN b);
long nfhilbertp(GEN nf, GEN a, GEN b, GEN pr);
// Whether y^2 = pol(x) has a point over the completion at pr (above 2).
long qpsolublenf(GEN nf, GEN pol, GEN pr);

// Norm equations x = N(a) b in a relative extension L/K.  The record of
// rnfisnorminit: [bnf of K, bnf of L, relpol, the absolute root in
// relative terms, M, S1, S2, galois].
inline constexpr long NORMEQ_LEN = 8;
inline GEN normeq_get_bnf(GEN T) { return comp(T, 1); }
inline GEN normeq_get_bnfabs(GEN T) { return comp(T, 2); }
inline GEN normeq_get_relpol(GEN T) { return comp(T, 3); }
inline GEN normeq_get_absroot(GEN T) { return comp(T, 4); }
inline GEN normeq_get_M(GEN T) { return comp(T, 5); }
inline GEN normeq_get_S1(GEN T) { return comp(T, 6); }
inline GEN normeq_get_S2(GEN T) { return comp(T, 7); }
inline GEN normeq_get_galois(GEN T) { return comp(T, 8); }
GEN rnfisnorminit(GEN T, GEN relpol, long flag);  // (rnfisnorminit)
GEN rnfisnorm(GEN T, GEN x, long flag);           // (rnfisnorm)
GEN bnfisnorm(GEN bnf, GEN x, long flag, long prec);  // (bnfisnorm)
// Certification of a bnf without the Riemann hypothesis: bnfcertify
// answers 1 when the class group, its generators and the units of the
// record are proved, and raises error 8 naming itself otherwise.
long bnfcertify(GEN bnf);                      // (bnfcertify, buchcertify)
// Phase 1: every prime ideal of norm below B lies on the generators.
void zimmert_phase(GEN bnf, ulong B);
// A real M <= R (the integer 1 without units), or null when the T2 method
// gives none.
GEN regulator_lower_bound(GEN bnf);
// Phase 2 for one prime p: returns when the beta list of p is independent
// modulo p-th powers, raises error 8 when that is not shown.
void prime_good_check(ulong p, GEN cyc, GEN cycgen, GEN fu, GEN zu, GEN den, GEN nf);
// gamma_n^n, Hermite's constant to the n-th power (exact for n <= 8).
GEN hermite_power_constant(long n);

// ---------------------------------------------------------------------------
// Conductors and discriminants of abelian extensions given by a ray class
// group and a congruence subgroup H (an integer matrix whose columns
// generate H on the ray class generators; null or 0: the trivial
// subgroup, the whole ray class field).

// The (bnr, subgroup) pair of the conductor and discriminant commands: a1
// a bnr, then a2 is the subgroup (a3 ignored); or a1 a bnf, a2 the modulus
// and a3 the subgroup, the bnr built with generators when gen is set.
// *H receives the subgroup (null when absent or 0).
GEN bnr_from_args(GEN a1, GEN a2, GEN a3, GEN* H, long gen);
// H in HNF (null when absent or of index *h, the trivial subgroup then
// diag(cyc) unless trivial_is_null), *h (the ray class number on entry)
// becoming its index; error "incorrect subgroup in name" when H does not
// contain the relations of the group.
GEN ray_subgroup_check(GEN bnr, GEN H, GEN* h, bool trivial_is_null, const char* name);
// The conductor of (bnr, H).  all = 0: the modulus [f0, arch] (arch a 0/1
// vector of length r1); 1: [modulus, clgp of the conductor, H on its
// generators]; 2: [modulus, bnr of the conductor, H on its generators];
// all < 0: 1 when the modulus of bnr is the conductor, else 0.  all > 0
// needs a bnr with generators.
GEN conductor(GEN bnr, GEN H, long all);
// The conductor modulus of the kernel of the character chi (one integer per
// cyclic component of the ray class group).
GEN bnrconductorofchar(GEN bnr, GEN chi);
// The norm group (HNF on the ray class generators) of the abelian extension
// of the base field defined by the relative polynomial P.
GEN rnfnormgroup(GEN bnr, GEN P);
// [modulus, clgp, H] of the extension P of bnf; flag set: 0 when it is not
// abelian.
GEN rnfconductor(GEN bnf, GEN P, long flag);
// flag bit 1: relative data [h, nz, discriminant ideal]; bit 2: 0 unless
// the modulus is the conductor.
GEN bnrdiscray(GEN bnr, GEN H, long flag);
// [N, R1, D]: degree, real places and discriminant of the class field
// (flag bit 1: the relative data); 0 as bnrdiscray.
GEN bnrdisc(GEN bnr, GEN H, long flag);
// The coordinates reduced into [0, cyc_i).
GEN vec_mod_cyc(GEN v, GEN cyc);
// The logarithm (on the generators of (Z_K/f)^*, a column) of the sign
// generator of place number k of the modulus (1 for its first place): an
// element congruent to 1 modulo f0, negative at that place only.
GEN zlog_basis_vector(const zlog_context* S, long k);
// The image in the ray class group of bnr of logarithms on the generators
// of (Z_K/f)^* (a column or a matrix of columns), each column reduced
// modulo cyc_f; an empty v gives the zero column.
GEN ray_image_of_logs(GEN bnr, GEN v);
// The subgroups of the ray class group of bnr of index bounded by bound
// (as for subgrouplist_cyc): flag 0 those of conductor exactly the modulus,
// in decreasing order of index; flag 1 all of them.
GEN subgrouplist_bnr(GEN bnr, GEN bound, long flag);
// The index of the first component of v equal to x, 0 if none.
long vec_find_equal(GEN v, GEN x);

// The commands.
GEN bnrconductor0(GEN a1, GEN a2, GEN a3, GEN flag);   // (bnrconductor, conductor)
long bnrisconductor(GEN a1, GEN a2, GEN a3);           // (bnrisconductor)
GEN bnrdisc0(GEN a1, GEN a2, GEN a3, long flag);       // (bnrdisc)
GEN bnrclassnolist(GEN bnf, GEN list);                 // (bnrclassnolist, rayclassnolist)
GEN bnrdisclist0(GEN bnf, GEN L, GEN arch);            // (bnrdisclist)
GEN discrayabslist(GEN bnf, GEN list);                 // (discrayabslist)
GEN discrayabslistarch(GEN bnf, GEN arch, long bound); // (discrayabslistarch)
GEN discrayabslistarchall(GEN bnf, long bound);        // (discrayabslistarchall)
GEN discrayabslistlong(GEN bnf, long bound);           // (discrayabslistlong)
GEN bnfdecodemodule(GEN nf, GEN fa);                   // (bnfdecodemodule, decodemodule)

// ---------------------------------------------------------------------------
// Characters of ray class groups and their Artin root numbers.  A
// character is given by its exponents chi_j on the cyclic components
// (chi(g_j) = exp(2 pi i chi_j / cyc_j)); its record [v, z, o] has the
// exact order o, z = exp(2 pi i / o) (-1 for o = 2) and the exponents v
// with chi(class x) = z^(v . x mod o).
enum : long { CHI_V = 1, CHI_ZETA = 2, CHI_ORDER = 3, CHI_LENGTH = 4 };
inline GEN chi_get_v(GEN c) { return comp(c, CHI_V); }
inline GEN chi_get_zeta(GEN c) { return comp(c, CHI_ZETA); }
inline long chi_get_order(GEN c) { return int_to_word(comp(c, CHI_ORDER)); }
inline GEN chi_make(GEN v, GEN z, GEN o) {
  GEN r = alloc_typed(CHI_LENGTH, t_VEC);
  r[CHI_V] = (long)v;
  r[CHI_ZETA] = (long)z;
  r[CHI_ORDER] = (long)o;
  return r;
}
// exp(2 pi i / o) at prec words, -1 for o = 2.
GEN chi_root_of_unity(long o, long prec);
// exp(2 pi i e / o) at prec words.
GEN chi_root_power(long e, long o, long prec);
// [d, d/cyc_2, ..., d/cyc_m], d = cyc_1 ([1] for the trivial group).
GEN chi_dtcr(GEN cyc);
// The record of chi from its exponents and chi_dtcr of the group; with M
// (an integer matrix) the character x -> chi(M x).
GEN chi_init(GEN chi, GEN dtcr, GEN M, long prec);
// v . x modulo the order.
long chi_value_index(GEN rec, GEN x);
// Equal moduli [f0, arch].
bool same_modulus(GEN a, GEN b);
// The record on bnr2 (with a modulus dividing that of bnr) of the character
// chi of bnr; 0 when the two moduli are equal.
GEN chi_transfer(GEN bnr, GEN bnr2, GEN chi, long prec);
// The root numbers of the character records (on bnr, whose modulus is
// their conductor, with generators); check: |W| = 1 is verified.
GEN ArtinNumber(GEN bnr, GEN chars, long check, long prec);
// groups: index lists (t_VECSMALL) into chars, bnrs[g] the ray class group
// of the conductor of group g on which its characters are given.
GEN artin_numbers_by_conductor(GEN groups, GEN bnrs, GEN chars, long check, long prec);
GEN bnrrootnumber(GEN bnr, GEN chi, long flag, long prec);  // (bnrrootnumber)
// The L-functions of the characters of Cl_f / H at s = 0 or 1.
GEN bnrL1(GEN bnr, GEN H, long flag, long prec);             // (bnrL1)

// ---------------------------------------------------------------------------
// Class fields of totally real fields from Stark units.  bnrstark: the
// relative polynomial (in x, coefficients modulo the field polynomial) of
// the class field of (bnr, H), or a vector of them whose compositum is it.
GEN bnrstark(GEN bnr, GEN H, long prec);  // (bnrstark)
// The polynomial over Q of the Hilbert class field of Q(sqrt D), D > 0.
GEN quadhilbertreal(GEN D, long prec);
// [e, f] (a t_VECSMALL): ramification index and residue degree of pr in
// the class field of H.
GEN GetIndex(GEN pr, GEN bnr, GEN H);
// The polynomial with coefficients in the field whose embeddings at the
// real place v are those of the numerical polynomial P; null if none.
GEN RecCoeff(GEN nf, GEN P, long v, long prec);

// ---------------------------------------------------------------------------
// Class fields of quadratic fields.  D is a fundamental discriminant or the
// bnf of a quadratic field.  quadhilbert: a monic integral polynomial of
// degree h defining the Hilbert class field over Q; pq = [p, q] chooses the
// primes of the eta quotient (the integer 0 when their invariant has a
// repeated conjugate).  quadray: a monic polynomial over the field (the
// coefficients polmods in y) of degree the ray class number of f; lambda
// the point where the sigma function is taken.
GEN quadhilbert(GEN D, GEN pq, long prec);
GEN quadray(GEN D, GEN f, GEN lambda, long prec);
// D < 0 fundamental (a t_INT): the Hilbert class polynomial by eta
// quotients; pq null or [p, q].
GEN quadhilbertimag(GEN D, GEN pq, long prec);
// The discriminant of D, a fundamental discriminant or a quadratic bnf;
// the errors name the command.
GEN quad_field_disc(GEN D, const char* name, bool* is_bnf);
// The monic polynomial whose roots are the quotients alpha / beta of the
// roots of A by those of B (coefficients rational or in one number field),
// A shifted to A(x + k) until the quotients are distinct.
GEN roots_quotient_pol(GEN A, GEN B);
// True when P, with rational coefficients or polmods modulo one
// polynomial, has no repeated root.
bool quad_pol_squarefree(GEN P);
// Real quadratic fields: their class fields come from the Stark units, the
// Hilbert class field of Q(sqrt D) over Q when bnr is null, else the ray
// class field of bnr over the field.
GEN quad_real_class_field(GEN D, GEN bnr, long prec);

// ---------------------------------------------------------------------------
// Kummer theory.  The relative equation over K of the class field of
// prime degree of (bnr, H); deg > 0: every equation of degree deg found
// for the conductor of bnr, without the norm group test.
GEN rnfkummer(GEN bnr, GEN H, long deg, long prec);  // (rnfkummer)
// The product of pr^floor(v_pr(x) / n) over the primes of the ideal of x
// (an element or factorisation matrix); with strict, every v_pr must be
// a multiple of n.
GEN idealsqrtn(GEN nf, GEN x, long n, long strict);
// An element equal to beta up to an ell-th power, with small coefficients.
GEN reducebeta(GEN bnf, GEN beta, long ell);

}  // namespace vesk
