// Number fields: the nf record with the record checks and kinds that find
// it inside every number-theoretic record, the named accessors of the nf
// and of the components of the bnf, bnr, rnf, bid and prime-ideal records
// that the checks read, element arithmetic on the integral basis, and the
// builder of the record with its change of precision.
//
// K = Q(theta), theta a root of the monic integral P of degree n, w_1 = 1,
// ..., w_n the integral basis.  An element is a column of n rationals on
// the basis (the canonical form), a polynomial in the variable of P, a
// polmod modulo P or a rational scalar.
//
// Topical public header: numberfield/maxord.h (integral bases, field
// discriminants, nfbasis and nfdisc).
#pragma once

#include "generic/generic.h"

namespace vesk {

// ---------------------------------------------------------------------------
// The layout of the records: the only place that knows component numbers.

// nf: a t_VEC of 9 components.
enum : long {
  NF_POL = 1, NF_SIGN = 2, NF_DISC = 3, NF_INDEX = 4, NF_MATRICES = 5,
  NF_ROOTS = 6, NF_ZK = 7, NF_INVBASIS = 8, NF_MULTABLE = 9, NF_LENGTH = 10
};
// Entries of nf component 5.
enum : long {
  NFM_M = 1, NFM_G = 2, NFM_ZERO = 3, NFM_T = 4, NFM_DIFF = 5, NFM_TI = 6,
  NFM_CODIFF2 = 7, NFM_LENGTH = 8
};

inline GEN nf_get_pol(GEN nf) { return comp(nf, NF_POL); }
inline long nf_get_degree(GEN nf) { return degpol(nf_get_pol(nf)); }
inline long nf_get_varn(GEN nf) { return varn(nf_get_pol(nf)); }
inline GEN nf_get_sig(GEN nf) { return comp(nf, NF_SIGN); }
inline GEN nf_get_disc(GEN nf) { return comp(nf, NF_DISC); }
inline GEN nf_get_index(GEN nf) { return comp(nf, NF_INDEX); }
inline GEN nf_get_matrices(GEN nf) { return comp(nf, NF_MATRICES); }
inline GEN nf_get_M(GEN nf) { return comp(nf_get_matrices(nf), NFM_M); }
inline GEN nf_get_G(GEN nf) { return comp(nf_get_matrices(nf), NFM_G); }
inline GEN nf_get_T(GEN nf) { return comp(nf_get_matrices(nf), NFM_T); }
inline GEN nf_get_diff(GEN nf) { return comp(nf_get_matrices(nf), NFM_DIFF); }
inline GEN nf_get_TI(GEN nf) { return comp(nf_get_matrices(nf), NFM_TI); }
inline GEN nf_get_codiff2(GEN nf) { return comp(nf_get_matrices(nf), NFM_CODIFF2); }
inline GEN nf_get_roots(GEN nf) { return comp(nf, NF_ROOTS); }
inline GEN nf_get_zk(GEN nf) { return comp(nf, NF_ZK); }
inline GEN nf_get_invbasis(GEN nf) { return comp(nf, NF_INVBASIS); }
inline GEN nf_get_multable(GEN nf) { return comp(nf, NF_MULTABLE); }
inline GEN& nf_ref(GEN nf, long k) { return compref(nf, k); }
inline GEN& nf_matrices_ref(GEN m, long k) { return compref(m, k); }

// bnf: a t_VEC of 10 components; component 8 is [clgp, R, 1, zu, fu] cut
// to 3, 4 or 5 entries.
enum : long { BNF_ARCH = 3, BNF_NF = 7, BNF_RES = 8, BNF_LENGTH = 11 };
enum : long { BNFRES_FU = 5 };
inline GEN bnf_get_nf(GEN bnf) { return comp(bnf, BNF_NF); }
inline GEN bnf_get_arch(GEN bnf) { return comp(bnf, BNF_ARCH); }
inline GEN bnf_get_res(GEN bnf) { return comp(bnf, BNF_RES); }
inline GEN& bnf_ref(GEN bnf, long k) { return compref(bnf, k); }
// The small record of bnfinit flag 3: a t_VEC of 12 components.
enum : long {
  SBNF_POL = 1, SBNF_R1 = 2, SBNF_DISC = 3, SBNF_ZK = 4, SBNF_ROOTS = 5, SBNF_DIFF = 6,
  SBNF_W = 7, SBNF_B = 8, SBNF_VBASE = 9, SBNF_TU = 10, SBNF_FU = 11, SBNF_CACHE = 12,
  SBNF_LENGTH = 13
};
inline GEN sbnf_get(GEN sbnf, long k) { return comp(sbnf, k); }

// bnr: a t_VEC of 6 components, its bnf first and its ray class group
// [h, cyc, gen] fifth.
enum : long { BNR_BNF = 1, BNR_CLGP = 5, BNR_LENGTH = 7 };
inline GEN bnr_get_bnf(GEN bnr) { return comp(bnr, BNR_BNF); }
inline GEN bnr_get_clgp(GEN bnr) { return comp(bnr, BNR_CLGP); }

// rnf: a t_VEC of 12 components.
enum : long {
  RNF_POL = 1, RNF_PSEUDOBASIS = 7, RNF_INVBASIS = 8, RNF_NF = 10,
  RNF_LENGTH = 13
};
inline GEN rnf_get_pol(GEN rnf) { return comp(rnf, RNF_POL); }
inline long rnf_get_degree(GEN rnf) { return degpol(rnf_get_pol(rnf)); }
inline GEN rnf_get_pseudobasis(GEN rnf) { return comp(rnf, RNF_PSEUDOBASIS); }
inline GEN rnf_get_basis(GEN rnf) { return comp(rnf_get_pseudobasis(rnf), 1); }
inline GEN rnf_get_invbasis(GEN rnf) { return comp(rnf, RNF_INVBASIS); }
inline GEN rnf_get_nf(GEN rnf) { return comp(rnf, RNF_NF); }

// bid: a t_VEC of 5 components, the modulus [f, arch] first.
enum : long { BID_MOD = 1, BID_THIRD = 3, BID_LENGTH = 6 };
inline GEN bid_get_mod(GEN bid) { return comp(bid, BID_MOD); }
inline GEN bid_get_third(GEN bid) { return comp(bid, BID_THIRD); }

// Prime ideal [p, a, e, f, b]: pZ_K + aZ_K, ramification index e, residue
// degree f, b the element that the valuation multiplies by.
enum : long { PR_P = 1, PR_GEN = 2, PR_E = 3, PR_F = 4, PR_B = 5, PR_LENGTH = 6 };
inline GEN pr_get_p(GEN pr) { return comp(pr, PR_P); }
inline GEN pr_get_gen(GEN pr) { return comp(pr, PR_GEN); }
inline GEN pr_get_e(GEN pr) { return comp(pr, PR_E); }
inline GEN pr_get_f(GEN pr) { return comp(pr, PR_F); }
inline GEN pr_get_b(GEN pr) { return comp(pr, PR_B); }

// Galois record: 8 components, the second a t_VEC of 3.
enum : long { GAL_LENGTH = 9, GAL_SECOND = 2 };
// Elliptic curves: 13 components in the small form, 19 in the full one.
enum : long { ELL_SMALL_LENGTH = 14, ELL_FULL_LENGTH = 20 };
// Class-unit matrix of one column of 6 or 9 entries; quadratic class group
// result [h, cyc, gen, reg].
enum : long { QUADCLASS_LENGTH = 5 };

// ---------------------------------------------------------------------------
// Record kinds and the finders.
enum record_kind : long {
  rk_none = 0, rk_pol = 1, rk_quad = 2, rk_nf = 3, rk_bnf = 4, rk_bnr = 5,
  rk_classunit = 6, rk_ell = 7, rk_quadclass = 8, rk_galois = 9, rk_bid = 10
};
GEN record_get_nf(GEN x, long* kind);
GEN record_get_bnf(GEN x, long* kind);
GEN record_get_prime(GEN x);
GEN find_nf_inside(GEN x);
GEN find_bnf_inside(GEN x);

// ---------------------------------------------------------------------------
// Record checks: each returns or raises its error; none changes x.  checknf
// also checks the types of the components that element arithmetic reads
// (error 20 naming "checknf" for a vector of 9 that is no nf).
GEN checknf(GEN x);
GEN checkbnf(GEN x);
GEN checkbnf_units(GEN x, const char* name);
void checkrnf(GEN x);
void checkbigray(GEN x);
void checkbigray_gen(GEN x);
void check_bigideal(GEN x);
void check_prime_record(GEN x);
void check_ideal_matrix(GEN x, long n);
void check_pol_int(GEN x, const char* name);
void check_pol_int_xy(GEN x, const char* name);
GEN checknfpolmod(GEN nf, GEN x, const char* name);

// The signature, checked (error 8 with the accessor's name, error 23 when
// a value does not fit a word).
long nf_get_r1(GEN nf);
long nf_get_r2(GEN nf);
void nf_get_sign(GEN nf, long* r1, long* r2);
// Precision in words of the stored roots; 4 when there are none.
long nfroots_prec(GEN x);

// ---------------------------------------------------------------------------
// Element conversions.
GEN algtobasis(GEN nf, GEN x);          // (nfalgtobasis, algtobasis)
GEN algtobasis_i(GEN nf, GEN x);        // shares; no nf check
GEN to_basis_copy(GEN nf, GEN x);
GEN pol_to_basis(GEN B, GEN p);         // B the inverse basis, deg p < n
GEN pol_to_basis_mod(GEN nf, GEN p);
GEN basistoalg(GEN nf, GEN x);          // (nfbasistoalg, basistoalg)
GEN basis_to_polmod(GEN nf, GEN x);
GEN coltoalg_lazy(GEN nf, GEN x);
GEN basis_to_pol(GEN nf, GEN x);        // zk . x, not reduced
GEN polmod_to_pol(GEN x);
GEN matalgtobasis(GEN nf, GEN M);
GEN matbasistoalg(GEN nf, GEN M);
GEN rnfalgtobasis(GEN rnf, GEN x);
GEN rnfbasistoalg(GEN rnf, GEN x);

// Products, powers, quotients.  nf_or_table: an nf, or its multiplication
// table itself (a t_MAT).
GEN element_mul(GEN nf, GEN x, GEN y);  // (nfeltmul, nfmul)
GEN element_sqr(GEN nf, GEN x);
GEN element_muli(GEN nf_or_table, GEN x, GEN y);
GEN element_mulid(GEN nf_or_table, GEN x, long i);
GEN element_sqr_int(GEN nf_or_table, GEN x);
GEN element_sqr_table(GEN table, GEN x);
GEN table_entry(GEN nf_or_table, long i, long j);
GEN mulid_matrix(GEN nf_or_table, long i);
GEN eltmul_matrix(GEN nf, GEN x);
GEN element_inv(GEN nf, GEN x);
GEN element_div(GEN nf, GEN x, GEN y);  // (nfeltdiv, nfdiv)
GEN element_pow(GEN nf, GEN x, GEN k);  // (nfeltpow, nfpow)
GEN element_powid_mod_p(GEN nf, long i, GEN k, GEN p);
long nfeltval(GEN nf, GEN x, GEN pr);   // (nfeltval, nfval)
long zk_elt_val(GEN nf, GEN x, GEN p, GEN b, GEN* y);
GEN nfeltdiveuc(GEN nf, GEN a, GEN b);  // (nfeltdiveuc, nfdiveuc)
GEN nfeltmod(GEN nf, GEN a, GEN b);     // (nfeltmod, nfmod)
GEN nfeltdivrem(GEN nf, GEN a, GEN b);  // (nfeltdivrem, nfdivres)
long vec_tail_is_zero(GEN x);
long col_is_rational(GEN x);
GEN norm_from_embeddings(long r1, GEN v);
// x - M round(M^-1 x): x reduced modulo the lattice of the columns of M.
GEN reduce_mod_lattice(GEN x, GEN M);
GEN nfeltreduce(GEN nf, GEN a, GEN id);  // (nfeltreduce, nfreduce)

// ---------------------------------------------------------------------------
// The builder.  nf_build_data: what an nf is assembled from (a null field
// is absent).
struct nf_build_data {
  GEN pol = nullptr;     // monic integral P
  GEN dK = nullptr;      // field discriminant
  GEN index = nullptr;   // [Z_K : Z[theta]]
  GEN bas = nullptr;     // integral basis, n polynomials
  long r1 = 0;
  GEN lead = nullptr;    // rescaling factor of a non-monic input
  GEN dx = nullptr;      // discriminant of P
  GEN basden = nullptr;  // [num, den] of basis_split_den
};
// The floating data of the embeddings.
struct nf_embed_data {
  GEN pol = nullptr;
  GEN roots = nullptr;   // null: to be computed
  long r1 = 0;
  GEN basden = nullptr;
  long prec = 0;         // words
  long extra = -1;       // extra words, -1 until computed
  GEN M = nullptr;
  GEN G = nullptr;
};

GEN basis_split_den(GEN bas);
void nf_build_prepare(GEN x, long flag, GEN fa, nf_build_data* data);
GEN nf_build_record(nf_build_data* data, GEN roots, long prec);
void nfbasic_from_nf(GEN nf, nf_embed_data* embed, long prec);
void embed_roots(nf_embed_data* embed);
void embed_matrix_M(nf_embed_data* embed, bool truncate);
void embed_matrix_G(nf_embed_data* embed);
GEN nf_multable(GEN P, GEN bas_or_basden, GEN invbasis);
GEN basis_trace_form(GEN P, GEN bas);
GEN basis_index(GEN bas);
GEN get_red_G(nf_build_data* data, GEN* roots);
GEN primpol_to_monic(GEN P, GEN* L);
GEN pol_monic_rescale(GEN P, GEN* L);
GEN nfnewprec(GEN x, long prec);        // (nfnewprec)
GEN nfnewprec_core(GEN nf, long prec);

// ---------------------------------------------------------------------------
// Prime decomposition and residue fields.
GEN idealprimedec(GEN nf, GEN p);       // (idealprimedec, primedec)
GEN primedec_from_factor(GEN nf, GEN g, long e, GEN p);
GEN pr_complement_elt(GEN nf, GEN pr);
// The residue-field map of pr: [tau, projection, pr] for f = 1, with T_pr
// for f > 1 and the lifts of the powers of the generator when p divides
// the index.  zk = 1 leaves tau out (the integer 0).
GEN modprinit(GEN nf, GEN pr, long zk);
GEN nfmodprinit(GEN nf, GEN pr);        // (nfmodprinit)
GEN modpr_tau(GEN nf, GEN pr);
void check_modpr(GEN x);
GEN nf_to_ff(GEN nf, GEN x, GEN modpr);
GEN zk_to_ff(GEN x, GEN modpr);
GEN modpr_basis_change(GEN y, GEN modpr);
GEN nfeltreducemodpr(GEN nf, GEN a, GEN modpr);  // (nfeltreducemodpr)

// ---------------------------------------------------------------------------
// Polynomial reduction and nfinit.  The reduction record keeps the best
// candidate seen (smallest |disc|, then the gpolcomp order).
struct polred_record {
  GEN best = nullptr;
  GEN dbest = nullptr;   // |disc(best)|
  long count = 0;
  long limit = 0;
  long ibest = 0;        // index of the best among the candidates
};
// The candidate order: |disc| first, then the coefficients from the top by
// absolute value; dp, dq are |disc p| and |disc q|.
long gpolcomp_abs_disc(GEN p, GEN dp, GEN q, GEN dq);
long gpolcomp(GEN p, GEN q);
GEN pol_sign_normalize(GEN P, GEN* elt);  // elt (may be null) negated with P
void lll_basis_step(nf_build_data* data, GEN* roots);
GEN polred_best_check(polred_record* record, GEN Q);
GEN polred_sort_unique(GEN polys, GEN* elements);
GEN polred_candidates(GEN P, GEN basis, GEN* elements, polred_record* record);
GEN initalg_all(GEN x, long flag, long prec);
GEN nfinit0(GEN x, long flag, long prec);   // (nfinit)
GEN initalg(GEN x, long prec);
GEN initalgred(GEN x, long prec);
GEN initalgred2(GEN x, long prec);
GEN polred0(GEN x, long flag, GEN fa);      // (polred)
GEN polred(GEN x);
GEN smallpolred(GEN x);
GEN factoredpolred(GEN x, GEN fa);
GEN polred2(GEN x);
GEN smallpolred2(GEN x);
GEN factoredpolred2(GEN x, GEN fa);
GEN polredord(GEN x);                       // (polredord)
GEN ordred(GEN x, long prec);
GEN polredabs0(GEN x, long flag);           // (polredabs)
GEN polredabs(GEN x);
GEN polredabs2(GEN x);
GEN polredabsall(GEN x);

// ---------------------------------------------------------------------------
// Residue-field maps: fetching them and their vector, matrix and
// polynomial forms.
GEN modpr_build(GEN nf, GEN pr);        // modprinit(nf, pr, 1)
// *x a map or a prime record (a map is built); *T receives T_pr (null for
// f = 1), *x the prime record, *p its p.  modpr_get gives a map with tau
// (a copy when the map had none), modpr_unpack one built for integers.
GEN modpr_get(GEN nf, GEN* x, GEN* T, GEN* p);
GEN modpr_unpack(GEN nf, GEN* x, GEN* T, GEN* p);
// Every coefficient of P (zero top coefficients stripped) / every entry of
// a vector or matrix M through nf_to_ff.
GEN nfX_to_ffX(GEN P, GEN nf, GEN modpr);
GEN nfM_to_ffM(GEN M, GEN nf, GEN modpr);
// Every coefficient / entry lifted by modpr_basis_change; others copied.
GEN nfX_map_coeffs(GEN P, GEN modpr);
GEN modpr_basis_change_mat(GEN M, GEN modpr);
// The images of w_1..w_n in F_p from the HNF H of a prime of degree 1.
GEN primedec_helper_vec(GEN H);
// Column k: the first deg T coefficients of V_k modulo (T, p), its
// rational content reduced apart; an integer V_k taken as it is.
GEN matrix_primitive_cols(GEN V, GEN T, GEN p);

// ---------------------------------------------------------------------------
// Field maps and roots of unity.
// The polynomial of x: a t_POL itself (*nf null), else that of checknf(x).
GEN nfpol_from_any(GEN x, GEN* nf);
// The bnf and nf inside x (null when absent, no error) and the polynomial:
// the nf's, else x itself, which must be a t_POL (error 20).
GEN get_bnfpol(GEN x, GEN* bnf, GEN* nf);
// The r1 real roots of P (their real parts), then one root of each pair of
// complex conjugates, at prec words; a P that is no t_POL is the roots.
GEN pol_field_roots(GEN P, long r1, long prec);
GEN poltschirnhaus(GEN x);               // (poltschirnhaus, tschirnhaus)
GEN nfgaloisapply(GEN nf, GEN aut, GEN x);  // (nfgaloisapply, galoisapply)
GEN nfisisom(GEN x, GEN y);              // (nfisisom, isisom, isisomfast)
GEN nfisincl(GEN x, GEN y);              // (nfisincl, isincl, isinclfast)
GEN nfrootsof1(GEN nf);                  // (nfrootsof1, rootsof1): [w, z]

// ---------------------------------------------------------------------------
// Composita and absolute equations.  Flag 1 adds the embeddings: entries
// [R, Mod(a, R), Mod(b, R), k] with theta = b + k a for the compositum,
// [P_abs, Mod(a, P_abs), k] with theta = beta + k alpha for the absolute
// equation; lprs (may be null) receives the data of the root of K.
GEN polcompositum0(GEN A, GEN B, long flag);   // (polcompositum, compositum)
GEN compositum(GEN A, GEN B);
GEN compositum2(GEN A, GEN B);
GEN rnfequation_core(GEN K, GEN P, long* k, GEN* lprs);
GEN rnfequation(GEN K, GEN P, long flag);      // (rnfequation)
GEN rnfequation0(GEN K, GEN P);
GEN rnfequation2(GEN K, GEN P);
// The reduced polynomial of K[X]/(P): flag 2 absolute (256: with the new
// generator in the absolute root), else relative (1: with the old root
// in the new one); 16 a partial reduction.
// LLL reduction of a relative pseudo-basis [A, I] for the T2 form of
// K[X]/(P): [[A', I'], U]; the relative polred of P from it.
GEN rnflllgram(GEN nf, GEN P, GEN order, long prec);  // (rnflllgram)
GEN rnflllgram_old(GEN nf, GEN P, GEN order);
GEN rnfpolred(GEN K, GEN P, long prec);               // (rnfpolred)
GEN rnfpolred_old(GEN K, GEN P);
GEN rnfpolredabs(GEN nf, GEN P, long flag);
// The Dedekind zeta function.  The zeta record of zetakinit: a t_VEC of 9
// components, [r1, r2, i0, bnf] first, then the residue constant 2^r1 h R / w,
// the coefficient-log columns (a(m) a(m) L_m^k / k! with L_m = log(A/m)),
// the correction table (ru columns of i0 rows), A = sqrt|dK| / (pi^(n/2)
// 2^r2), log A, the Laurent coefficients of the gamma factor at its first
// i0 poles, the coefficients a(1..N0) (t_VECSMALL) and the values -log m.
enum : long {
  ZETAK_DATA = 1, ZETAK_RES = 2, ZETAK_COLS = 3, ZETAK_CORR = 4, ZETAK_A = 5, ZETAK_LOGA = 6,
  ZETAK_POLAR = 7, ZETAK_COEFFS = 8, ZETAK_LOGS = 9, ZETAK_LENGTH = 10
};
enum : long { ZETAKDATA_R1 = 1, ZETAKDATA_R2 = 2, ZETAKDATA_I0 = 3, ZETAKDATA_BNF = 4 };
inline GEN zetak_get_data(GEN z) { return comp(z, ZETAK_DATA); }
inline GEN zetak_get_bnf(GEN z) { return comp(zetak_get_data(z), ZETAKDATA_BNF); }
inline GEN zetak_get_res(GEN z) { return comp(z, ZETAK_RES); }
inline GEN zetak_get_cols(GEN z) { return comp(z, ZETAK_COLS); }
inline GEN zetak_get_corr(GEN z) { return comp(z, ZETAK_CORR); }
inline GEN zetak_get_A(GEN z) { return comp(z, ZETAK_A); }
inline GEN zetak_get_logA(GEN z) { return comp(z, ZETAK_LOGA); }
inline GEN zetak_get_polar(GEN z) { return comp(z, ZETAK_POLAR); }
inline GEN zetak_get_coeffs(GEN z) { return comp(z, ZETAK_COEFFS); }
inline GEN zetak_get_logs(GEN z) { return comp(z, ZETAK_LOGS); }

// The number a(m) of integral ideals of norm m for m = 1..N, as an array of
// N + 1 words from vesk_malloc (entry 0 unused) that the caller frees.
long* dirzetak_coeffs(GEN nf, long N);
GEN dirzetak(GEN nf, GEN b);            // (dirzetak)
// The sizes of the computation, shared with the L-functions of characters:
// the tail size of the gamma factor at the given accuracy, the number N0 of
// coefficients it asks for x = A, and the number i0 of poles to correct.
GEN zeta_gamma_factor(long r1, long r2, long bits);
long initzeta_bound(GEN x, GEN gam);
// i0 is capped at ZETA_MAX_POLES; *enough (when given) tells whether the
// cap reaches the accuracy asked.
constexpr long ZETA_MAX_POLES = 1400;
long zeta_cik_constant(long r1, long r2, long bits, GEN gam, bool* enough = nullptr);
GEN zetakinit(GEN x, long prec);        // (zetakinit, initzeta)
// flag 0: zeta_K(s); otherwise Lambda_K(s) = A^s G(s) zeta_K(s).
GEN gzetakall(GEN nfz, GEN s, long flag, long prec);  // (zetak)
GEN gzetak(GEN nfz, GEN s, long prec);     // older zetak
GEN glambdak(GEN nfz, GEN s, long prec);   // (lambdak)

// ---------------------------------------------------------------------------
// The components that the member functions read, beyond the accessors
// above: every number-theoretic record is read here and nowhere else.

// A pair [record, element] (second component a t_POLMOD) stands for its
// record, as the finders see it.
inline GEN record_unwrap(GEN x) {
  while (typ(x) == t_VEC && lg(x) == 3 && typ(comp(x, 2)) == t_POLMOD) x = comp(x, 1);
  return x;
}

// Entries of bnf component 8: [clgp, R, 1, [w, zeta], fu].
enum : long { BNFRES_CLGP = 1, BNFRES_REG = 2, BNFRES_TU = 4 };
inline GEN bnf_get_clgp(GEN bnf) { return comp(bnf_get_res(bnf), BNFRES_CLGP); }
inline GEN bnf_get_reg(GEN bnf) { return comp(bnf_get_res(bnf), BNFRES_REG); }
inline GEN bnf_get_tu(GEN bnf) { return comp(bnf_get_res(bnf), BNFRES_TU); }

// What principal ideal testing and the unit commands read of a bnf: the
// relation lattice [W B] on the factor base, the logarithm columns of its
// relations, the generator data [Ur, ga, GD] and the two-slot cache.
enum : long {
  BNF_W = 1, BNF_B = 2, BNF_RELLOGS = 4, BNF_VBASE = 5, BNF_VBASE_PERM = 6, BNF_CLG2 = 9,
  BNF_CACHE = 10
};
enum : long { CLG2_UR = 1, CLG2_GA = 2, CLG2_GD = 3 };
enum : long { BNFCACHE_MATAL = 1, BNFCACHE_CYCGEN = 2 };
inline GEN bnf_get_W(GEN bnf) { return comp(bnf, BNF_W); }
inline GEN bnf_get_B(GEN bnf) { return comp(bnf, BNF_B); }
inline GEN bnf_get_rellogs(GEN bnf) { return comp(bnf, BNF_RELLOGS); }
inline GEN bnf_get_vbase_raw(GEN bnf) { return comp(bnf, BNF_VBASE); }
inline GEN bnf_get_vbase_perm(GEN bnf) { return comp(bnf, BNF_VBASE_PERM); }
// The factor base of a bnf in the row order of W and B: component 5,
// permuted by component 6 when that is a vector (an index out of range is
// the type error naming `name`).
inline GEN bnf_vbase_ordered(GEN bnf, const char* name = "checkbnf") {
  GEN V = bnf_get_vbase_raw(bnf), perm = bnf_get_vbase_perm(bnf);
  if (!is_vec_type(typ(perm))) return V;
  long l = lg(perm);
  GEN z = alloc_typed((ulong)l, t_VEC);
  for (long i = 1; i < l; i++) {
    GEN c = comp(perm, i);
    long j = typ(c) == t_INT ? gtolong(c) : 0;
    if (j < 1 || j >= lg(V)) vesk_error(e_TYPE, name);
    z[i] = (long)comp(V, j);
  }
  return z;
}
inline GEN bnf_get_clg2(GEN bnf) { return comp(bnf, BNF_CLG2); }
inline GEN bnf_get_cache(GEN bnf) { return comp(bnf, BNF_CACHE); }
inline GEN clg2_get_Ur(GEN clg2) { return comp(clg2, CLG2_UR); }
inline GEN clg2_get_ga(GEN clg2) { return comp(clg2, CLG2_GA); }
inline GEN clg2_get_GD(GEN clg2) { return comp(clg2, CLG2_GD); }
// Records of the older layout keep a matrix as the second entry of clg2.
inline bool clg2_is_old_layout(GEN clg2) { return typ(comp(clg2, CLG2_GA)) == t_MAT; }
inline long bnf_res_count(GEN bnf) { return lg(bnf_get_res(bnf)) - 1; }
inline GEN bnf_get_fu_stored(GEN bnf) { return comp(bnf_get_res(bnf), BNFRES_FU); }
inline GEN clgp_get_h(GEN clgp) { return comp(clgp, 1); }
inline GEN clgp_get_cyc(GEN clgp) { return comp(clgp, 2); }
inline GEN clgp_get_gen(GEN clgp) { return comp(clgp, 3); }
inline GEN tu_get_w(GEN tu) { return comp(tu, 1); }
inline GEN tu_get_zeta(GEN tu) { return comp(tu, 2); }

enum : long { BNR_BID = 2 };
inline GEN bnr_get_bid(GEN bnr) { return comp(bnr, BNR_BID); }

// The rest of the bnr: [bnf, bid, El, U, clgp, [unit_lift, unit_kernel]].
// El_j makes the class group generator g_j integral and prime to the
// modulus (a rational number when it is one); U maps (class group
// exponents, residue-ring logarithm) to coordinates on the ray classes.
enum : long { BNR_EL = 3, BNR_U = 4, BNR_UNITS = 6 };
enum : long { BNRU_LIFT = 1, BNRU_KERNEL = 2 };
inline GEN bnr_get_El(GEN bnr) { return comp(bnr, BNR_EL); }
inline GEN bnr_get_U(GEN bnr) { return comp(bnr, BNR_U); }
inline GEN bnr_get_units(GEN bnr) { return comp(bnr, BNR_UNITS); }
inline GEN bnr_get_unit_lift(GEN bnr) { return comp(bnr_get_units(bnr), BNRU_LIFT); }
inline GEN bnr_get_unit_kernel(GEN bnr) { return comp(bnr_get_units(bnr), BNRU_KERNEL); }
inline GEN bnr_get_no(GEN bnr) { return clgp_get_h(bnr_get_clgp(bnr)); }
inline GEN bnr_get_cyc(GEN bnr) { return clgp_get_cyc(bnr_get_clgp(bnr)); }
inline bool bnr_has_gen(GEN bnr) { return lg(bnr_get_clgp(bnr)) > 3; }
inline GEN bnr_get_gen(GEN bnr) { return clgp_get_gen(bnr_get_clgp(bnr)); }
inline GEN bnr_make(GEN bnf, GEN bid, GEN El, GEN U, GEN clgp, GEN unit_lift, GEN unit_kernel) {
  GEN z = alloc_typed(BNR_LENGTH, t_VEC), u = alloc_typed(3, t_VEC);
  u[BNRU_LIFT] = (long)unit_lift;
  u[BNRU_KERNEL] = (long)unit_kernel;
  z[BNR_BNF] = (long)bnf;
  z[BNR_BID] = (long)bid;
  z[BNR_EL] = (long)El;
  z[BNR_U] = (long)U;
  z[BNR_CLGP] = (long)clgp;
  z[BNR_UNITS] = (long)u;
  return z;
}

// bid component 2: [order, cyclic components, generators].
enum : long { BID_GROUP = 2 };
inline GEN bid_get_group(GEN bid) { return comp(bid, BID_GROUP); }

// The rest of the bid: [[f0, arch], [no, cyc (, gen)], idealfactor of f0,
// local data (one entry per prime, then the sign data of the places), U
// (local log coordinates to coordinates on cyc).
enum : long { BID_FACT = 3, BID_LOCAL = 4, BID_U = 5 };
enum : long { BIDG_NO = 1, BIDG_CYC = 2, BIDG_GEN = 3 };
inline GEN bid_get_ideal(GEN bid) { return comp(bid_get_mod(bid), 1); }
inline GEN bid_get_arch(GEN bid) { return comp(bid_get_mod(bid), 2); }
inline GEN bid_get_no(GEN bid) { return comp(bid_get_group(bid), BIDG_NO); }
inline GEN bid_get_cyc(GEN bid) { return comp(bid_get_group(bid), BIDG_CYC); }
inline bool bid_has_gen(GEN bid) { return lg(bid_get_group(bid)) > BIDG_GEN; }
inline GEN bid_get_gen(GEN bid) { return comp(bid_get_group(bid), BIDG_GEN); }
inline GEN bid_get_fact(GEN bid) { return comp(bid, BID_FACT); }
inline GEN bid_get_local(GEN bid) { return comp(bid, BID_LOCAL); }
inline GEN bid_get_U(GEN bid) { return comp(bid, BID_U); }
// The sign data of the places: the last entry of the local data.
inline GEN bid_get_sarch(GEN bid) {
  GEN L = bid_get_local(bid);
  return comp(L, lg(L) - 1);
}
inline GEN bid_make(GEN mod, GEN group, GEN fa, GEN local, GEN U) {
  GEN z = alloc_typed(BID_LENGTH, t_VEC);
  z[BID_MOD] = (long)mod;
  z[BID_GROUP] = (long)group;
  z[BID_FACT] = (long)fa;
  z[BID_LOCAL] = (long)local;
  z[BID_U] = (long)U;
  return z;
}

// rnf component 11: [absolute polynomial, ...].
enum : long { RNF_POLABS = 11 };
inline GEN rnf_get_polabs(GEN rnf) { return comp(comp(rnf, RNF_POLABS), 1); }

// Galois record: 1 polynomial, 2 [p, e, p^e], 3 roots, 6 group, 7
// generators, 8 orders.
enum : long { GAL_POL = 1, GAL_ROOTS = 3, GAL_GROUP = 6, GAL_GEN = 7, GAL_ORDERS = 8 };
inline GEN gal_get_pol(GEN gal) { return comp(gal, GAL_POL); }
inline GEN gal_get_p(GEN gal) { return comp(comp(gal, GAL_SECOND), 1); }
inline GEN gal_get_mod(GEN gal) { return comp(comp(gal, GAL_SECOND), 3); }
inline GEN gal_get_roots(GEN gal) { return comp(gal, GAL_ROOTS); }
inline GEN gal_get_group(GEN gal) { return comp(gal, GAL_GROUP); }
inline GEN gal_get_gen(GEN gal) { return comp(gal, GAL_GEN); }
inline GEN gal_get_orders(GEN gal) { return comp(gal, GAL_ORDERS); }

// The class-unit matrix (kind rk_classunit): its one column [polynomial,
// [r1, r2], [disc, index], integral basis, clgp, regulator] and, in the
// long form, [w, zeta] and the fundamental units as entries 8 and 9.  The
// finder of a bnf also takes it inside a one-component row vector.
enum : long {
  CU_POL = 1, CU_SIGN = 2, CU_DISC = 3, CU_ZK = 4, CU_CLGP = 5, CU_REG = 6,
  CU_TU = 8, CU_FU = 9
};
inline GEN classunit_column(GEN x) {
  if (typ(x) == t_VEC) x = comp(x, 1);
  return comp(x, 1);
}
inline long classunit_length(GEN x) { return lg(classunit_column(x)) - 1; }
inline GEN classunit_get(GEN x, long k) { return comp(classunit_column(x), k); }

// The class-group quadruple [h, cyc, gen, regulator].
enum : long { QC_H = 1, QC_CYC = 2, QC_GEN = 3, QC_REG = 4 };
inline GEN quadclass_get(GEN x, long k) { return comp(x, k); }

// The member functions of the number-theoretic records: each takes the
// value on the left of x.name and returns the component (shared) or a new
// object; a shape it does not accept is the type error naming the member.
GEN member_bid(GEN x);
GEN member_bnf(GEN x);
GEN member_nf(GEN x);
GEN member_pol(GEN x);
GEN member_sign(GEN x);
GEN member_r1(GEN x);
GEN member_r2(GEN x);
GEN member_index(GEN x);
GEN member_t2(GEN x);
GEN member_diff(GEN x);
GEN member_codiff(GEN x);
GEN member_zk(GEN x);
GEN member_clgp(GEN x);
GEN member_no(GEN x);
GEN member_cyc(GEN x);
GEN member_gen(GEN x);
GEN member_reg(GEN x);
GEN member_fu(GEN x);
GEN member_tu(GEN x);
GEN member_futu(GEN x);
GEN member_tufu(GEN x);
GEN member_zkst(GEN x);
GEN member_mod(GEN x);
GEN member_p(GEN x);
GEN member_e(GEN x);
GEN member_f(GEN x);
GEN member_group(GEN x);
GEN member_orders(GEN x);
// The number-field side of disc and roots, which curves share: null when x
// is none of the shapes of this side.
GEN member_disc_nf(GEN x);
GEN member_roots_nf(GEN x);

// ---------------------------------------------------------------------------
// Relative maximal orders.  A pseudo-basis [A, I] over Z_K: A an m x m
// matrix of elements (columns on the integral basis), A_i read as the
// polynomial sum_j A[j][i] X^(j-1), I a vector of m ideals in HNF.

// P with its polynomial coefficients made polmods modulo T (K an nf or T
// itself); monic != 0 refuses a leading coefficient other than 1.
GEN rnf_checkpol(GEN K, GEN P, long monic);
// The Dedekind step at the prime of modpr (a map with tau), v the
// valuation of disc(P) there: [flag, [A, I], new valuation], or null when
// Z_K[X]/(P) is already maximal at the prime.
GEN rnfdedekind_i(GEN nf, GEN P, GEN modpr, long v);
GEN rnfdedekind(GEN nf, GEN P, GEN pr);   // (rnfdedekind)
// The pseudo-basis of the maximal order; *D the relative discriminant,
// *d the discriminant element freed of square rational factors, *f the
// inverse of the product of the ideals (1 when all are Z_K).  Any of the
// three may be null.
GEN rnfordmax(GEN nf, GEN P, GEN* D, GEN* d, GEN* f);
// The Hermite form of [A1 | A2, I1 | I2]; a single ideal for I1 or I2
// stands for it repeated.
GEN rnf_join_orders(GEN nf, GEN A1, GEN I1, GEN A2, GEN I2);
GEN rnfdet2(GEN nf, GEN A, GEN I);        // det(A) times the product of I
GEN idealprod_vec(GEN nf, GEN v);         // the product of the ideals of v
GEN rnfpseudobasis(GEN nf, GEN P);        // (rnfpseudobasis): [A, I, D, d]
GEN rnfdiscf(GEN nf, GEN P);              // (rnfdisc, rnfdiscf): [D, d]
GEN rnfdet(GEN nf, GEN x);                // (rnfdet)
GEN rnfsteinitz(GEN nf, GEN x);           // (rnfsteinitz)
// m generators of the module, or m + 1 when its Steinitz class is not
// trivial.
GEN rnfbasis(GEN bnf, GEN x);             // (rnfbasis)
// The basis A_i g_i, g_i generating I_i; 0 when some I_i is not principal.
GEN rnfhermitebasis(GEN bnf, GEN x);      // (rnfhnfbasis, rnfhermitebasis)
long rnfisfree(GEN bnf, GEN x);           // (rnfisfree)

// ---------------------------------------------------------------------------
// The relative-extension record rnf (12 components): 1 the relative
// polynomial P, 3 [D, d] its discriminant, 4 the inverse of the product of
// the ideals of the pseudo-basis (1 when they are all Z_K), 7 the
// pseudo-basis [vector of m polynomials in X, m ideals], 8 the inverse of
// the matrix of the basis, 10 the nf of K, 11 the absolute equation
// [P_abs, Mod(a, P_abs), k], 12 the cache: slot 1 an nf record of L on that
// basis, slot 2 the norm of component 4.
enum : long { RNF_DISC = 3, RNF_INDEX = 4, RNF_CACHE = 12 };
enum : long { RNFCACHE_ABSNF = 1, RNFCACHE_INDEXNORM = 2 };
inline GEN rnf_get_disc(GEN rnf) { return comp(rnf, RNF_DISC); }
inline GEN rnf_get_index(GEN rnf) { return comp(rnf, RNF_INDEX); }
inline GEN rnf_get_ideals(GEN rnf) { return comp(rnf_get_pseudobasis(rnf), 2); }

GEN rnfinit(GEN nf, GEN P, long prec);    // (rnfinit)
// Component 11 of an rnf, or an absolute equation [P_abs, a, k] itself.
GEN rnf_get_equation(GEN x);
// The absolute nf record of L and the norm of component 4, each computed
// once and kept in the cache of the record.
GEN rnf_get_absnf(GEN rnf);
GEN rnf_get_index_norm(GEN rnf);
// Mod(X + k Mod(y, T), P): theta in relative form; x evaluated there.
GEN rnf_abs_root_rel(GEN T, GEN P, long k);
GEN rnf_poleval_shift(GEN x, GEN T, GEN P, long k);
// The relative element x (a polynomial in X over K) as a polynomial in
// the absolute generator, of degree < N; eq an rnf or an equation.
GEN eltreltoabs(GEN eq, GEN x);
// The Z-basis of the module [A, I], A a vector of relative polynomials.
GEN rnf_ideal_reltoabs_basis(GEN rnf, GEN x);
GEN rnfeltreltoabs(GEN rnf, GEN x);       // (rnfeltreltoabs)
GEN rnfeltabstorel(GEN rnf, GEN x);       // (rnfeltabstorel)
GEN rnfeltup(GEN rnf, GEN x);             // (rnfeltup)
GEN rnfeltdown(GEN rnf, GEN x);           // (rnfeltdown)
GEN rnfidealabstorel(GEN rnf, GEN x);     // (rnfidealabstorel)
GEN rnfidealhermite(GEN rnf, GEN x);      // (rnfidealhnf)
GEN rnfidealreltoabs(GEN rnf, GEN x);     // (rnfidealreltoabs)
GEN rnfidealnormrel(GEN rnf, GEN x);      // (rnfidealnormrel)
GEN rnfidealnormabs(GEN rnf, GEN x);      // (rnfidealnormabs)
GEN rnfidealdown(GEN rnf, GEN x);         // (rnfidealdown)
GEN rnfidealup(GEN rnf, GEN x);           // (rnfidealup)
GEN rnfidealtwoelt(GEN rnf, GEN x);       // (rnfidealtwoelt)
GEN rnfidealmul(GEN rnf, GEN x, GEN y);   // (rnfidealmul)

}  // namespace vesk
