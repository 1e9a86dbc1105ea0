// What the files of arith/ share beyond their public headers: the batched
// point arithmetic of the elliptic curve method, and the relation files and
// linear algebra of the quadratic sieve.
#pragma once

#include <cstdio>

#include "runtime/vesk.h"

namespace vesk {

// ---------------------------------------------------------------------------
// Batched arithmetic on the points of c curves y^2 = x^3 + x + b modulo an
// odd n, in affine coordinates: a point array holds c x-coordinates and then
// c y-coordinates.  Each coordinate is a slot, an integer of the modulus'
// length plus one, whose limbs hold the Montgomery residue x R mod n (k the
// limb count of n, R = 2^(32k)) in k limbs, most significant first; the
// slot's header is not kept, so a slot is read through ecm_leave.
// Each routine returns 0 when every result was computed, 1 when the common
// denominator had gcd n with n (the results are then a copy of an input and
// mean nothing), and 2 when a proper divisor of n was found (ecm_found()).
struct ecm_modulus_scope {
  // n the modulus; scratch: at least 2c spare integers of n's length for
  // the running products, g one more for the gcd or the stage-2 product.
  ecm_modulus_scope(GEN n, GEN* scratch, long nscratch, GEN g);
  ~ecm_modulus_scope();
  ecm_modulus_scope(const ecm_modulus_scope&) = delete;
  ecm_modulus_scope& operator=(const ecm_modulus_scope&) = delete;
};
GEN ecm_found();
// The m integers X[i] (of any size, written into their slots) become the
// residues of X[i] mod n, in place.
void ecm_enter(long m, GEN* X);
// The integer in [0, n) a residue slot stands for.
GEN ecm_leave(GEN x);
// a b / R mod n for integers 0 <= a < R and 0 <= b < n: the product the
// point arithmetic reduces with.
GEN ecm_montmul(GEN a, GEN b);
// X3 = X1 + X2: X1 holds c points, or 4 points reused cyclically; with
// with_y false only the x-coordinates of X3 are written.
long elladd0(long c, long c1, GEN* X1, GEN* X2, GEN* X3, bool with_y = true);
// X3 = X1 + X2 and X6 = X4 + X5 with one inversion.
long elladd_twice(long c, GEN* X1, GEN* X2, GEN* X3, GEN* X4, GEN* X5, GEN* X6);
// Y = 2X (Y may be X).
long elldouble_all(long c, GEN* X, GEN* Y);
// Y = [p]X for an odd prime p by a PRAC chain; scratch: 10c integers.
long ellmult_prac(long c, ulong p, GEN* X, GEN* Y, GEN* scratch);

// ---------------------------------------------------------------------------
// The quadratic sieve's view of one run, as the relation routines need it.
struct mpqs_relations_ctx {
  GEN N, kN;
  long size_of_FB;          // F, the factor-base size (entries 1 ... F + 1)
  const ulong* FB_prime;    // FB_prime[i] the prime of entry i (1: -1)
  GEN LP_bound;             // unused by the relation routines
};

// A relation file opened for reading ("r") or created afresh for writing
// ("w": an old file of the name is removed first, the new one is made
// exclusively, mode 0600); never through a symbolic link.  Error 8 "could
// not open requested file %s".
struct veskFILE;
veskFILE* mpqs_file_open(const char* name, const char* mode);

// Relation files: sorted in place, merged into totals, combined.
long mpqs_sort_file(const char* name);
long mpqs_merge_files(const char* old_name, const char* new_name, const char* scratch,
                      FILE* comb);
long mpqs_combine_partials(const mpqs_relations_ctx* h, FILE* comb, FILE* fnew, GEN* factor);
GEN mpqs_solve_linear_system(const mpqs_relations_ctx* h, FILE* frel, long nrows);
long mpqs_compare_lines(const char* a, const char* b);
// Multiplies *X by the line's Y modulo N and adds its exponents to ei
// (F + 2 words, entries 1 ... F + 1).
void mpqs_read_relation(const mpqs_relations_ctx* h, long* ei, const char* line, GEN* X);
// Whether x was decided: a probable prime (exponent 1), or a square or an
// odd power up to 7 of one (its root and exponent).
bool mpqs_split_power(GEN x, long* e, GEN* root);

// The lines of a relation file may be of any length: one line per call into
// a growing buffer (from vesk_malloc), null at the end of the file; a last
// line without its newline is error 8 "MPQS: relations file truncated?!".
struct mpqs_line_reader {
  char* buf = nullptr;
  size_t cap = 0;
  ~mpqs_line_reader();
};
const char* mpqs_read_line(mpqs_line_reader* r, FILE* f);

// The modulus of the Jacobi-sum proof: e(t) = 2 prod q^(v_q(t)+1) over the
// primes q with q - 1 | t, and through Q (when not null) the ascending
// t_VECSMALL of the odd such q.
GEN aprcl_et(ulong t, GEN* Q);

}  // namespace vesk
