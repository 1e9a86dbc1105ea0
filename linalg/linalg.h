// Linear algebra: the layout of matrices and the routines that build,
// reshape and take them apart; Gaussian elimination over fields of objects,
// modulo a prime (multi-word and word-size) and over F_q = F_p[t]/(T);
// ranks, kernels, images, supplements and inverse images; characteristic
// polynomials, Hessenberg form, companion and adjoint matrices; conjugates,
// norms and traces of objects of every type.
//
// A matrix is a t_MAT of t_COL columns of one length; entry (i, j) is entry
// i of column j.  The empty matrix (the codeword alone) has no columns and
// no row count.  A word-size matrix (Flm) is a t_MAT of t_VECSMALL columns
// of residues in [0, p - 1] for a one-word prime p; one such column is an
// Flv.  Routines that may find no solution return null and let the caller
// decide.  Results are collected to the entry mark unless said otherwise;
// the routines called shallow, and the slicing routines, share the entries
// of their arguments.
#pragma once

#include "generic/generic.h"

namespace vesk {

// ---------------------------------------------------------------------------
// Construction and extraction.

// Every entry of the column (or vector) c is zero: integer entries by their
// sign, any entries by gtestzero.
inline bool int_col_is_zero(GEN c) {
  for (long i = 1; i < lg(c); i++)
    if (sgn(comp(c, i))) return false;
  return true;
}
inline bool col_is_zero(GEN c) {
  for (long i = 1; i < lg(c); i++)
    if (!gtestzero(comp(c, i))) return false;
  return true;
}

GEN gtrans(GEN x);         // transpose, entries copied (mattranspose, trans)
GEN shallowtrans(GEN x);   // transpose sharing the entries
GEN Mat(GEN x);            // x as a matrix; null gives the empty matrix (Mat, mat)
GEN concat(GEN x, GEN y);  // y null: the elements of x concatenated (concat)
GEN concat_two(GEN x, GEN y);  // the same rules, sharing the entries
GEN mat_vstack(GEN A, GEN B);
GEN vec_alloc_empty(long n, long t);
void appendto_vec(GEN v, GEN x);
GEN vec_slice(GEN x, long a, long b);
GEN matrows_slice(GEN M, long a, long b);
GEN matrows_index_slice(GEN M, GEN p, long a, long b);
GEN mat_row(GEN M, long i);
GEN mat_row_range(GEN M, long i, long a, long b);
GEN vec_permute_by(GEN x, GEN p);
GEN vec_select_rows(GEN M, GEN p);
void vecextract_fill(GEN M, GEN N, GEN p, long k);
GEN vecextract(GEN x, GEN y, GEN z);  // z null: extract(x, y) (vecextract)
GEN extract(GEN x, GEN y);            // the older extract
GEN matextract(GEN x, GEN y, GEN z);  // rows by y, columns by z
GEN matid(long n);                    // (matid, idmat)
GEN matscalar(GEN x, long n);
GEN matscalar_small(long s, long n);
GEN mat_diag_fill(long n, GEN x, GEN y);
GEN col_scalar_e1(GEN x, long n);
GEN col_scalar_e1_copy(GEN x, long n);
GEN vec_to_diagmat(GEN v);
GEN mattodiagonal_raw(GEN M);
GEN matdiagonal(GEN x);            // (matdiagonal, diagonal)
long matisdiagonal(GEN x);         // (matisdiagonal, isdiagonal)
GEN matmuldiagonal(GEN x, GEN d);
GEN matmultodiagonal(GEN x, GEN y);
GEN gaddmat(GEN x, GEN M);         // M + x Id, off-diagonal entries copied
GEN gaddmat_var(GEN x, GEN M);     // the same sharing them
GEN sum(GEN v, long a, long b);    // v[a] + ... + v[b]

// ---------------------------------------------------------------------------
// Linear systems.

GEN matsolve(GEN A, GEN B);        // (matsolve, gauss); B null: the inverse
GEN matdetint(GEN A);              // (matdetint, detint)
GEN gauss_intern(GEN A, GEN B);    // null when a pivot is missing
GEN FpM_gauss(GEN A, GEN B, GEN p);
GEN FpM_inverse(GEN A, GEN p);
GEN FqM_gauss(GEN A, GEN B, GEN T, GEN p);
GEN Flm_gauss_worker(GEN A, GEN B, ulong p);  // A, B overwritten
GEN Flm_inverse(GEN A, ulong p);
ulong Flm_det_inplace(GEN A, ulong p);       // A square, overwritten; p prime
GEN FpM_det(GEN A, GEN p);                    // entries integers, p prime
GEN matid_Flm(long n);
long hnfdivide(GEN A, GEN B);
GEN hnf_invimage(GEN A, GEN b);
GEN hnf_solve(GEN A, GEN B);
GEN hnf_solve_scaled(GEN A, GEN B, GEN d);

// ---------------------------------------------------------------------------
// Pivot records.  d is a block of n + 1 words from the run-time allocator,
// d[k] the pivot row of column k or 0; r counts the columns without pivot.
// The record releases its block when it goes out of scope, also when an
// error passes.
struct pivot_record {
  long* d = nullptr;
  long r = 0;
  pivot_record() = default;
  ~pivot_record() { release(); }
  void release() {
    if (d) vesk_free(d);
    d = nullptr;
  }
  pivot_record(const pivot_record&) = delete;
  pivot_record& operator=(const pivot_record&) = delete;
};

void gauss_pivot(GEN x, pivot_record& pr);
void FpM_gauss_pivot(GEN x, GEN p, pivot_record& pr);   // p null: gauss_pivot
void FqM_gauss_pivot(GEN x, GEN T, GEN p, pivot_record& pr);  // T null: FpM

// ---------------------------------------------------------------------------
// Rank and matrices modulo p.

long matrank(GEN x);                // (matrank, rank)
GEN matindexrank(GEN x);            // (matindexrank, indexrank)
GEN indexrank_flag1(GEN x);
GEN FpM_indexrank_flag1(GEN x, GEN p);
GEN Flm_indexrank(GEN x, ulong p);
GEN FpC_mulscal(GEN x, GEN y, GEN p);
GEN FpM_product(GEN x, GEN y, GEN p);
GEN FpC_FpV_outer(GEN x, GEN y, GEN p);
GEN FpV_dotprod(GEN x, GEN y, GEN p);
GEN FpM_mulcol(GEN x, GEN y, GEN p);
GEN Flm_product(GEN x, GEN y, ulong p);
GEN Flm_mulcol(GEN x, GEN y, ulong p);
GEN FpM_ker(GEN x, GEN p);
GEN FpM_onedep(GEN x, GEN p);
GEN Flm_kernel(GEN x, ulong p);
GEN Flm_onedep(GEN x, ulong p);
GEN Flm_ker_worker(GEN x, ulong p, long flag);  // x overwritten
GEN FpM_intersect(GEN x, GEN y, GEN p);
GEN FpM_colimage(GEN x, GEN p);
GEN FpM_invimage(GEN x, GEN v, GEN p);
GEN FpM_inverseimage(GEN x, GEN y, GEN p);
GEN FlxqM_ker(GEN x, GEN T, ulong p);
GEN FqM_ker(GEN x, GEN T, GEN p);

// ---------------------------------------------------------------------------
// Kernels, images and supplements.

GEN matker(GEN x, long flag);       // (matker); flag 0 ker, else keri
GEN ker(GEN x);
GEN keri(GEN x);
GEN gauss_pivot_ker(GEN x, GEN a);  // kernel of x - a Id (a null: of x)
GEN deplin(GEN x, long prec);       // (deplin)
GEN matimage(GEN x, long flag);     // (matimage); flag 0 image, 1 image2
GEN image(GEN x);
GEN image2(GEN x);
GEN matimagecompl(GEN x);           // (matimagecompl, imagecompl)
GEN matsupplement(GEN x);           // (matsupplement, supplement)
GEN suppl(GEN x, pivot_record& pr); // releases the record
GEN FpM_suppl(GEN x, GEN p);
GEN FqM_suppl(GEN x, GEN T, GEN p);
GEN matinverseimage(GEN x, GEN y);  // (matinverseimage, inverseimage)
GEN inverseimage_col(GEN x, GEN v);
GEN rows_by_dependence(GEN x, long* r);

// ---------------------------------------------------------------------------
// Characteristic polynomials, Hessenberg form, companion and adjoint.

GEN charpoly(GEN A, long v, long flag);  // (charpoly); v < 0 means 0
GEN caradj(GEN A, long v, GEN* adj);     // (char); adj may be null
GEN char1(GEN A, long v);                // Lagrange interpolation
GEN char2(GEN A, long v);                // Hessenberg form
GEN easychar(GEN A, long v, GEN* adj);
GEN charpoly_mod(GEN A, GEN T, long v);
GEN charpoly_mod_alt(GEN A, GEN T, long v);
GEN hess(GEN A);                          // (mathess, hess)
GEN assmat(GEN P);                        // (matcompanion, assmat)
GEN matadjoint(GEN A);                    // (matadjoint, adj)

// ---------------------------------------------------------------------------
// Conjugates, norms and traces.

GEN gconj(GEN x);              // (conj)
GEN gnorm(GEN x);              // (norm)
GEN gtrace(GEN x);             // (trace)
GEN gnorml2(GEN x);            // (norml2)
GEN conjvec(GEN x, long prec); // (conjvec)
GEN gnorml2_prec(GEN x, long prec);
GEN gnorml1(GEN x, long prec);
GEN QuickNormL1(GEN x, long prec);
// The sum of the coefficients x_k times V[k + 1] (V the powers of some a);
// x V[1] for an x that is not a polynomial.
GEN pol_eval_powers(GEN x, GEN V);

// Defined with the generic arithmetic, used here and by other directories:
// re^2 + im^2, the norm of a quadratic number, the conjugate and the norm of
// a residue modulo a quadratic polynomial.
GEN cx_normsq(GEN z);
GEN quad_normsq(GEN q);
GEN quadmod_conj(GEN A, GEN T);
GEN quadmod_norm(GEN A, GEN T);

// ---------------------------------------------------------------------------
// Determinants, the multimodular inverse and systems modulo N.

// Integer matrices from this size on: the determinant modulo word primes
// and Chinese remainders up to Hadamard's bound, the integer the
// eliminations give.
extern long ZM_det_modular_limit;
// From this size the determinant over Z first finds a large divisor of it.
extern long ZM_det_divisor_limit;
GEN det(GEN M);                      // (det): fraction-free elimination
GEN det2(GEN M);                     // (det2): plain elimination
GEN eigen(GEN x, long prec);         // (mateigen, eigen): eigenvectors as columns
GEN det_gauss(GEN M, long inexact);  // inexact: pivots of largest exponent
GEN matdet(GEN M, long flag);        // (matdet)
// d M^-1 for a square integer matrix (d null: det M); error 30 when M is
// singular.  d must be a multiple of det M.
GEN ZM_inv(GEN M, GEN d);
GEN QM_inv_det(GEN M, GEN d);
// One solution of M x = B modulo D, or the integer 0 when there is none;
// *K (when K is not null) the generators of the homogeneous solutions.
GEN gaussmodulo(GEN M, GEN D, GEN B, GEN* K);
GEN matsolvemod(GEN M, GEN D, GEN B, long flag);  // (matsolvemod)
GEN gaussmodulo1(GEN M, GEN D, GEN B);            // (gaussmodulo)
GEN gaussmodulo2(GEN M, GEN D, GEN B);            // (gaussmodulo2)

// ---------------------------------------------------------------------------
// Hermite normal forms: upper triangular, positive pivots, entries right of
// a pivot in [0, pivot), A U = [0 | H].

GEN col_lincomb(GEN a, GEN b, GEN X, GEN Y);  // a X + b Y, integer columns
// With a = A(k, i), b = A(k, j): column operations on A (and U when not
// null) after which A(k, i) = 0 and A(k, j) = +-gcd(a, b).
void ZC_elem(GEN a, GEN b, GEN A, GEN U, long i, long j);
// Pivot A(i, j) made positive, the entries right of it reduced.
void ZM_reduce(GEN A, GEN U, long i, long j);
GEN hnf0(GEN A, long remove);            // (hermite); a row vector: hnf_special
GEN hnf_special(GEN x, long remove);     // x = [A, B], B follows the columns
GEN hnfall(GEN A, GEN* U, long remove);  // U null: not computed
GEN hnfmerge(GEN A, GEN B);
long isuppertri_gen(GEN A);
long isuppertri_pos(GEN A);
GEN ZV_abs_to_smallvec(GEN v);
GEN mathnf(GEN A, long flag);            // (mathnf)
GEN hermite(GEN A);                      // (hermite)
GEN hermite2(GEN A);                     // (hermite2)
GEN hermiteperm(GEN A);                  // (hermiteperm)
// Modulo a multiple D of the lattice determinant; flag bit 0: D Id is part
// of the lattice; bit 1: no final reduction of the off-diagonal entries.
// With a D that is no such multiple the result is not the Hermite form.
GEN allhnfmod(GEN x, GEN D, long flag);
// The Hermite form of a square integer matrix A with |det A| = D > 0.
GEN ZM_hnf_square(GEN A, GEN D);
GEN mathnfmod(GEN x, GEN D);             // (mathnfmod, hermitemod)
GEN mathnfmodid(GEN x, GEN D);           // (mathnfmodid, hermitemodid)
GEN hnflll(GEN A, GEN* U, long remove);
// The product of the diagonal of a square matrix (1 when empty): the
// determinant of a Hermite form.
GEN hnf_diagprod(GEN H);
// x reduced modulo the lattice of the square upper triangular H, from the
// last coordinate up by rounded quotients (ties towards +infinity); Q (when
// not null) receives minus the quotients.  And each column of X so.
GEN col_reduce_hnf(GEN x, GEN H, GEN* Q);
GEN mat_reduce_hnf_cols(GEN X, GEN H, GEN* Q);
// Hermite form with a row permutation: P A U = [0 | H], P a t_VECSMALL.
GEN hnfperm(GEN A, GEN* U, GEN* P);

// ---------------------------------------------------------------------------
// Smith and Frobenius forms: D = U x V, divisors largest first (zeros
// first), on the diagonal of the bottom-right square block of D.

GEN smithall(GEN x, GEN* U, GEN* V);  // U null: the row vector of divisors
GEN gsmithall(GEN x, long all);       // polynomial entries; all: [U, V, D]
// c1 = u c1 + v c2 and c2 = a c2 - b c1 (from the old columns).
void snf_update(GEN u, GEN v, GEN a, GEN b, GEN* c1, GEN* c2);
// d = u a + v b; a and b become a / d and b / d.
GEN gbezout_step(GEN* a, GEN* b, GEN* u, GEN* v);
// The divisors of the integer matrix x before the first 1 (the cyclic
// components of Z^m / x), U's rows reduced modulo them, and in *G (when
// not null) the generators: the matching columns of U^-1 reduced modulo
// the lattice of x.
GEN smith_cyclic(GEN x, GEN* U, GEN* G);
GEN smithclean(GEN z);                // (smithclean)
GEN matsnf(GEN x, long flag);         // (matsnf)
GEN smith(GEN x);                     // (smith)
GEN smith2(GEN x);                    // (smith2)
GEN smithpol(GEN x);                  // (smithpol)
GEN frobenius_blocks(GEN D, long n);
GEN matfrobenius(GEN M, long flag, long v);  // (matfrobenius); v < 0 means 0
GEN minpoly(GEN A, long v);                  // (minpoly); v < 0 means 0

// ---------------------------------------------------------------------------
// Integral lattices of rational matrices and intersections.

GEN matrixqz(GEN x, GEN p);   // (matrixqz of the older dialect)
GEN matrixqz2(GEN x);         // (matrixqz2)
GEN matrixqz3(GEN x);         // (matrixqz3)
GEN matrixqz0(GEN x, GEN p);  // (matrixqz)
GEN intersect(GEN x, GEN y);  // (matintersect, intersect)

// ---------------------------------------------------------------------------
// Lattice reduction.  A lattice is a basis (the columns of a t_MAT) or its
// Gram matrix; the flag word of the LLL front ends asks for the pair
// [K, I] (kernel and image parts of the transformation), K alone or I
// alone, and LLLF_GRAM says that the input is a Gram matrix.

enum : long { LLLF_BOTH = 0, LLLF_KERNEL = 1, LLLF_IMAGE = 2, LLLF_GRAM = 256 };

GEN int_dot(GEN x, GEN y);        // exact scalar product of integer vectors
GEN gen_dot(GEN x, GEN y);        // the same with the generic operations
GEN gram(GEN x);                  // Gram matrix of the columns of x
GEN lll_small_case(GEN x, long flag);         // fewer than 2 columns
GEN lll_split_kernel(GEN h, GEN fl, long flag);
// Exchanges components i and j of a (columns of a matrix, entries of a
// column), in place.
void lll_swap(GEN a, long i, long j);
// Column x += q column y over the rows 1..rows (t_INT entries, in place).
void int_col_addmul(GEN x, GEN y, GEN q, long rows);
// The integral core.  marked (may be null) points to the index of a vector
// never size-reduced and receives its final place; hout null transforms x
// itself.  Null for fewer than 2 columns (fl is still stored).
GEN lllint_marked(long* marked, GEN x, long D, long gram, GEN* hout, GEN* flout, GEN* dout);
GEN lllint_full(GEN x, long D, long gram, GEN* hout, GEN* flout, GEN* dout);
GEN lllint_param(GEN x, long D);  // the reduced basis
GEN lllint(GEN x);                // (lllint) transformation, image part
GEN lllkerim(GEN x);              // (lllkerim) [K, I]
GEN lllgramint(GEN x);            // (lllgramint)
GEN lllgramkerim(GEN x);          // (lllgramkerim)
GEN lllgramallgen(GEN x, long flag);  // polynomial Gram matrix
GEN lllgramgen(GEN x);            // (lllgramgen)
GEN lllgramkerimgen(GEN x);       // (lllgramkerimgen)
GEN lllgen(GEN x);                // (lllgen)
GEN lllkerimgen(GEN x);           // (lllkerimgen)

// Floating reduction.  Numbers are t_INT or t_REAL; mp_cmp compares two of
// them (an integer against a real at the real's length).
long mp_cmp(GEN x, GEN y);
GEN mat_to_fp(GEN x, long prec);  // entries other than exact 0 as reals
// Incremental Householder decomposition: Q[k] the reflector [1/beta, v] of
// column k (0 while not computed); B the squared Gram-Schmidt norms, mu the
// coefficients (row k, column i for i < k).  Steps return 0 on failure.
void householder_apply(GEN Qi, GEN r);
long householder_step(GEN r, long k, GEN B, GEN Q, GEN mu, long prec);
long householder_qr(GEN x, long n, GEN B, GEN Q, GEN mu, long prec);
GEN qf_cholesky_R(GEN x, long prec);  // Gauss form of the Gram matrix, or null
GEN gram_schmidt_R(GEN x, long prec); // R of x = QR, or null
// flag 0: the transformation (error 42 when it gives up); other flags give
// null instead; 2 hands back [h] at the first precision failure; 3 the
// reduced basis.  prec 0 with exact input runs the integral core.
GEN lllfp(long* marked, GEN x, long D, long flag, long prec, long gram);
GEN lllfp_param(GEN x, long D, long flag, long prec);
GEN lllfp_flag3(GEN x, long D);
GEN lllintpartial(GEN x, long flag);  // 1 the transformation, 0 the basis
GEN lllintpartial0(GEN x);
GEN lllintpartial_transform(GEN x);   // (lllintpartial) of the older dialect
GEN qflll(GEN x, long flag, long prec);      // (qflll)
GEN qflllgram(GEN x, long flag, long prec);  // (qflllgram)
GEN lll(GEN x, long prec);                   // (lll)
GEN lllgram(GEN x, long prec);               // (lllgram)

// Quadratic forms.  R holds the coefficients of the squares on its diagonal
// and in row k, right of it, those of the variables inside square k.
GEN sqred1(GEN a);           // definite forms; null when a pivot is not > 0
GEN sqred1_checked(GEN a);   // the same, error 8 instead of null
GEN sqred2(GEN a, long signature);  // any form; signature: [p, q] instead
GEN qfgaussred(GEN a);       // (qfgaussred, sqred)
GEN qfsign(GEN a);           // (qfsign, signat)
GEN jacobi(GEN a, long prec);       // (qfjacobi, jacobi): [eigenvalues, vectors]
void jacobi_rotate(GEN x, GEN y, GEN s, GEN tau);  // in place

// Short vectors.  The check record steers the multiprecision search:
// check(data, x) accepts a vector (an object) or refuses it (null); init
// gives the bound to use; post turns the result (maybe null) into the
// answer; vectors in the span of the first skipfirst basis vectors are not
// enumerated.  Absent functions are null.
struct fp_check {
  GEN (*check)(void* data, GEN x);
  GEN (*init)(fp_check* record, GEN r, GEN u);
  GEN (*post)(fp_check* record, GEN result, GEN u);
  void* data;
  long skipfirst;
};
GEN lll_alloc_typed(long n, long t);  // n words with a codeword of type t
// flag 0 [N, m, vectors], 1 [norm, vector] of one shortest vector up to the
// bound, 2 the rank of the perfection, 3 the counts by norm up to the
// bound, 4 the counts of the even norms up to twice the bound.
GEN minim0(GEN a, GEN bound, GEN maxnum, long flag);
GEN fincke_pohst(GEN a, GEN bound, long maxnum, long prec, fp_check* check);
GEN smallvectors(GEN q, GEN bound, long maxnum, fp_check* check);
GEN qfminim(GEN x, GEN bound, GEN maxnum, long flag, long prec);  // (qfminim)
GEN minim(GEN x, GEN bound, GEN maxnum);  // (minim)
GEN minim2(GEN x, GEN bound);             // (minim2)
GEN qfrep(GEN x, GEN B, long flag);       // (qfrep)
GEN qfperfection(GEN a);                  // (qfperfection, perf)

// Integer relations.  A relation is a t_COL of integers, an empty t_VEC
// when there is none; pslq may answer instead with a t_REAL lower bound
// for the norm of any relation.  dec counts decimal digits (0: from x).
GEN lindep0(GEN x, long flag, long prec);  // (lindep)
GEN lindep2(GEN x, long dec);              // scaled lattice
GEN lindep2_cmd(GEN x, long dec, long prec);  // (lindep2), prec unused
GEN lindep_proj(GEN x, long prec);         // projected exchanges
GEN lindep_older(GEN x, long prec);        // (lindep) of the older dialect
GEN plindep(GEN x);                        // p-adic components
GEN pslq(GEN x);
GEN pslqL2(GEN x);                         // most iterations in doubles
// Words below the stack pointer with no codeword (error 25 when short):
// ceil(n / 4) and floor(n / 4) of them, and one more to align on 8 bytes.
void* stack_bytes(long n);
void* stack_bytes_floor(long n);
void stack_align8();
GEN algdep0(GEN x, long n, long flag, long prec);  // (algdep)
GEN algdep_older(GEN x, long n, long prec);
GEN algdep2(GEN x, long n, long dec, long prec);  // prec unused
GEN kerint(GEN x);                  // LLL-reduced basis of the integral kernel
GEN kerint1(GEN x);
GEN matkerint0(GEN x, long flag);   // (matkerint)
// M times c (M and the result integer, c a t_VECSMALL of words), and M
// times every t_VECSMALL column of S.
GEN intmat_mul_col(GEN M, GEN c);
GEN intmat_mul(GEN M, GEN S);
// The roots x, |x| <= X, of P modulo a divisor >= B of N (B null: N).
GEN zncoppersmith(GEN P, GEN N, GEN X, GEN B);
// [d, U]: d >= 0 the gcd of the integers of A, U unimodular, A U = (0..0, d).
GEN extendedgcd(GEN A);

// The Hermite form of a sparse relation matrix mat (columns t_VECSMALL of m
// words, most entries 0 or +-1).  perm (a t_VECSMALL permutation of 1..m,
// updated in place) orders the rows; its first k0 rows form a dense top
// block left out of the word elimination.  In the order of perm the result
// is
//   rows 1..nlze        dep | B
//   rows nlze+1..lig    H   | B
//   rows lig+1..m       0   | identity (not stored)
// with H in Hermite normal form (returned), dep and B through the pointers.
// The companion *K (one column per relation, possibly without rows) follows
// every column operation: its columns are then those of the relations
// reduced to zero, those of H, those of B.
GEN hnfspec(GEN mat, GEN perm, GEN* dep, GEN* B, GEN* K, long k0);
// Relations extramat (word columns) with their companion columns extraC
// added to a result of hnfspec.
GEN hnfadd(GEN H, GEN perm, GEN* dep, GEN* B, GEN* K, GEN extramat, GEN extraC);
// The closing step of both: H by lattice reduction, B reduced by it, and
// the rows and columns of H with diagonal 1 moved to the identity block.
GEN hnffinal(GEN H, GEN perm, GEN* dep, GEN* B, GEN* K);
// hnfspec of an integer matrix (k0 = 0, perm created).  Entries beyond a
// signed word are taken through the plain Hermite form, which carries no
// companion (error 15 when *K has rows and columns).
GEN mathnfspec(GEN x, GEN* perm, GEN* dep, GEN* B, GEN* K);

}  // namespace vesk
