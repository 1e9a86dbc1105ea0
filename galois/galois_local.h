// What the files of galois/ share: the driver state of degrees 8 to 11, the
// roots record of the resolvent tests, the tables and the tests themselves.
#pragma once

#include "galois/galois.h"
#include "arith/arith.h"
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

// ---------------------------------------------------------------------------
// The l-adic computation of automorphisms (galoisconj4 and the Galois
// record).  T monic integral squarefree of degree n; den such that den
// sigma(x) is integral for every automorphism sigma.

// Silences the traces of callees for the scope.  debug_push saves nothing
// at level 0, so the matching pop is taken only when the push was.
struct quiet_traces {
  bool pushed;
  quiet_traces() : pushed(debug_level != 0) {
    if (pushed) debug_push(0);
  }
  ~quiet_traces() {
    if (pushed) debug_push(-1);
  }
  quiet_traces(const quiet_traces&) = delete;
  quiet_traces& operator=(const quiet_traces&) = delete;
};

// What the analysis of T modulo small primes found.
struct galois_analysis {
  long p = 0;      // the Frobenius prime chosen, or the prime showing T not Galois
  long deg = 0;    // 0: not Galois / not weakly super-solvable; else the normal part
  long ord = 0;    // order of the Frobenius at p
  long l = 0;      // a prime > n at which T splits, 0 when not computed
  long p4 = 0;     // the first prime whose Frobenius has order 4, 0 if none
  long group = 0;  // bits 1, 2, 4 (see galoisanalysis)
  prime_walk next; // the prime table after p
};
void galoisanalysis(GEN T, galois_analysis* ga, long calcul_l);

// The lifting context at the Frobenius prime p: the roots L modulo
// ladicsol, den L_i mod ladicsol, Q = p^e and T mod Q.
struct galois_lift {
  GEN T = nullptr, den = nullptr, p = nullptr;
  GEN L = nullptr, Lden = nullptr;
  long e = 0;
  GEN Q = nullptr, TQ = nullptr;
  galois_bound* gb = nullptr;
};
// Newton powers of sigma(x) and the idempotents of the factors mod Q.
struct galois_testlift {
  long n = 0, f = 0, g = 0;
  GEN bezoutcoeff = nullptr;  // g idempotents modulo (TQ, Q)
  GEN pauto = nullptr;        // f + 1 entries: pauto[k] = sigma^(k-1)(x)
};
// The coefficient tests of candidate permutations; PV holds clones that
// the record releases.
struct galois_test {
  GEN order = nullptr;  // t_VECSMALL of coefficient indices
  GEN borne = nullptr, lborne = nullptr, ladic = nullptr;
  GEN* PV = nullptr;    // malloc'd, 1..nPV: null or a clone per coefficient
  long nPV = 0;
  GEN TM = nullptr;     // the rows of M
  GEN L = nullptr, M = nullptr;
  galois_test() = default;
  ~galois_test();
  galois_test(const galois_test&) = delete;
  galois_test& operator=(const galois_test&) = delete;
};

// The Frobenius element lifted to a permutation.
struct galois_frobenius {
  long p = 0, fp = 0, deg = 0;
  GEN Tmod = nullptr;  // the g factors of T mod p
  GEN psi = nullptr;   // t_VECSMALL of g multipliers
};

GEN vandermondeinversemod(GEN L, GEN T, GEN den, GEN q);
GEN values_to_pol(GEN v, GEN M, GEN den, GEN q, long x);
GEN permtopol(GEN perm, GEN L, GEN M, GEN den, GEN q, long x);
GEN fixedfieldsympol(GEN O, GEN q, GEN l, GEN s, long x);
GEN sympol_frobenius_image(GEN sym, long f, GEN frob, GEN Tp, GEN p);
GEN A4GaloisConj(GEN T, galois_test* td);
GEN S4GaloisConj(GEN T, galois_lift* gl, long p4);

GEN monomorphismlift(GEN P, GEN S, galois_lift* gl, GEN frob);
long lift_to_perm_test(GEN f, galois_lift* gl, GEN frob);
void frobenius_powers_init(GEN frob, GEN Tmod, galois_lift* gl, galois_testlift* gt);
void test_data_init(GEN L, GEN M, GEN bornesol, GEN ladicsol, galois_test* td);
long test_candidate(galois_test* td, GEN pf);
GEN testpermutation(GEN F, GEN B, GEN x, long s, long e, long cut, galois_test* td);
GEN znstar_subgroup_elements(long m, long k);
GEN galois_generators(GEN T, GEN L, GEN M, GEN den, galois_bound* gb, galois_analysis* ga);
// The group elements of [gen, orders] in the enumeration order of the
// Galois record.
GEN galois_group_elements(GEN gen, GEN orders, long n);

}  // namespace vesk
