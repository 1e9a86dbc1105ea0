// What the files of galois/ share: the driver state of degrees 8 to 11, the
// roots record of the resolvent tests, the tables and the tests themselves.
#pragma once

#include "galois/galois.h"
#include "generic/generic.h"

namespace vesk {

// ---------------------------------------------------------------------------
// Driver state of one Galoisbig call (not re-entrant).
struct galois_state {
  long n;                // degree
  bool even;             // the discriminant is a square
  unsigned char id[12];  // identity permutation, id[0] = n
};
extern galois_state gal;

// A permutation: byte 0 the degree, bytes 1..n the images of 1..n.
typedef unsigned char perm_t[12];

// ---------------------------------------------------------------------------
// The roots record of one Galoisbig call: the working precision, the
// precision of the stored roots, the polynomial, the root sets (set 1 the
// roots of f, set j + 1 their images under the j-th Tschirnhaus transform,
// all in one order of the roots) and the transforms.  Its objects are clones
// that the record releases, on errors too.
struct roots_record {
  long prec = 0;        // working precision in words
  long stored = 0;      // precision of the stored roots
  GEN pol = nullptr;    // the polynomial (a clone)
  long nsets = 0;       // number of root sets in use, sets 1..nsets
  GEN sets[12] = {};    // clones: the roots of each set at the stored precision
  GEN work[12] = {};    // clones: the same at the working precision
  GEN tsch[12] = {};    // clones: coefficients c_1.. of transform j (j >= 2)
  ~roots_record();
};
inline GEN rr_root(const roots_record& r, long j, long i) { return comp(r.work[j], i); }

// Set 1 from the roots of f computed at stored words, viewed at prec words.
void rr_init(roots_record& r, GEN f, long prec, long stored);
void rr_setprec(roots_record& r);  // every root to the working precision
void preci(roots_record& r);

// The resolvent test and the trees.  isin_seconds accumulates the time
// spent in the tests (read by the benchmarks).
extern double isin_seconds;
long isin_G_H(roots_record& r, long N1, long N2);
long galois_tree8(roots_record& r);
long galois_tree9(roots_record& r);
long galois_tree10(roots_record& r);
long galois_tree11(roots_record& r);

// Galoisbig itself: [order, s, k, name] for f monic integral irreducible of
// degree 8 to 11.
GEN Galoisbig(GEN f, long prec);

// Built-in invariants of the pairs without a monomial table: the value at
// the n numbers x[1..n], or null when the pair has none.
GEN builtin_invariant(long n, long N1, long N2, const GEN* x);

// Tables of one test, from the run-time allocator.
struct galois_cosets {
  long m = 0;
  perm_t* p = nullptr;
  ~galois_cosets() { vesk_free(p); }
};
struct galois_monomials {
  long m = 0, k = 0;
  unsigned char* pos = nullptr;  // m rows of k + 1 bytes: k, then positions
  ~galois_monomials() { vesk_free(pos); }
};
long galdata_open(const char* prefix, long n, long N1, long N2, long part);
void galdata_cosets(galois_cosets& B, long N1, long N2);
void galdata_monomials(galois_monomials& R, long N1, long N2);

// Generated facts about the transitive groups (galois/galdata_facts.cpp).
struct galois_pair_facts {
  unsigned char n, N1, N2, nstarts;
  const unsigned char (*starts)[11];  // starting permutations after the identity
  const unsigned char* sigma;         // reordering, null for the identity
  bool builtin;                       // the invariant is built in (no RES file)
};
const galois_pair_facts* galois_pair_lookup(long n, long N1, long N2);
// Cycle-type lists: entry k (1-based) of degree n is a signed count
// followed by positions in the partition list; null past the lists.
const short* galois_cycle_types(long n, long k);

}  // namespace vesk
