// Primality tests and the small factor crackers: the exact test of a word,
// the strong-pseudoprime and Lucas tests of integers, Miller-Rabin to
// random or fixed bases, the N-1 and Jacobi-sum primality proofs, the
// search for the next and the previous prime on the wheel modulo 210,
// Pollard-Brent rho and Shanks' square forms factorisation.
#pragma once

#include "runtime/vesk.h"

namespace vesk {

// ---------------------------------------------------------------------------
// The strong test of one odd n > 1, reused for several bases.  n - 1 =
// t 2^v with t odd.  The first square root of -1 met under some base is
// kept with its negative: a second, different root proves n composite.
struct mr_record {
  GEN n, n1, t;        // n, n - 1 and the odd part t
  GEN sqrt1, sqrt2;    // buffers of the root and its negative
  bool have_root;
  long v;
};
struct Fl_mr_record {
  ulong n, n1, t, sqrt1, sqrt2;  // sqrt1 = 0 while no root is known
  long v;
};
// Fills the record for |n| (n odd, |n| > 1); the buffers live on the stack
// below the caller's mark, so the record is valid while they are kept.
void mr_init(mr_record* S, GEN n);
void Fl_mr_init(Fl_mr_record* S, ulong n);
// 1 when the base a proves n composite, else 0.
long mr_witness(mr_record* S, GEN a);
long Fl_mr_witness(Fl_mr_record* S, ulong a);

// Exact primality of a machine word.
long word_isprime(ulong n);
// The strong test to base 2 followed by the almost extra strong Lucas test:
// 1 for a probable prime, 0 for n <= 1 and composites; error 33 for a
// non-integer.
long psp_test(GEN n);
// A modulus that is prime: exactly for one word, by psp_test above it.
inline bool is_prime_modulus(GEN p) {
  if (typ(p) != t_INT || sgn(p) <= 0) return false;
  return lgefint(p) == 3 ? word_isprime((ulong)p[2]) != 0 : psp_test(p) != 0;
}
// Strong tests to k bases drawn from the library's random generator (one
// generator step per base, as random() takes); negative n are not prime.
long miller_rabin_test(GEN n, long k);
// Strong tests to fixed bases: k = 16 and k = 17 choose sets by the size of
// n, other k the first k primes (at most 11, none for k <= 0).
long miller_rabin_k(GEN n, long k);

// ---------------------------------------------------------------------------
// The N-1 proof.  N a t_INT, or [N, P] with P the primes of N - 1 to use
// (trusted: internal callers only).  flag 0: 1 or 0; otherwise, for an odd
// prime N, the certificate: a matrix of the rows [p, witness, proof of p],
// the proof 1 below 10^13, 2 by APRCL, or the certificate of p.
GEN plisprime(GEN N, long flag);
// 1 when the integer x is below 10^13 (the bound under which a probable
// prime counts as proved).
long Z_lt_1e13(GEN x);

// What the proof needs of the factoring driver and of the other proofs:
// the factorisation of the part of n split off once the rest is at most B;
// the proof of a probable prime.
GEN Z_factor_until(GEN n, GEN B);

// ---------------------------------------------------------------------------
// The Jacobi-sum (APRCL) proof of a t_INT N: gen_1 when N is proved prime,
// otherwise a t_VEC telling why not: [0] for N <= 12 other than 2, 3, 5, 7,
// 11, for a negative N and for a square; [1] when N shares a factor with
// t e(t) or a root-of-unity table shows N composite; [q, p] when the test
// of the prime q for the prime p fails; [-1, p] when a further prime q = 1
// mod p divides N; [-q, p] when the test of such a q fails; [r, 0] for a
// proper divisor r.  Error 33 for a non-integer.
GEN aprcl(GEN N);
// The verdict alone: 1 proved prime, 0 not; the stack is restored.
long aprcl_proves_prime(GEN N);

// The proof of an x that psp_test accepts: 1 below 10^13, else the N-1
// proof with the primes that trial division finds in N - 1, or APRCL when
// they do not reach the square root of N.  Z_isprime_full: psp_test and
// the proof.
long Z_isprime_proof(GEN x);
long Z_isprime_full(GEN x);

// The primality commands, through vectors and matrices.  isprime: flag 0
// proved primes (0 or 1), 1 the N-1 certificate (0 for a non-prime), 2 the
// APRCL verdict.  ispseudoprime: n <= 0 psp_test, else n random bases;
// ispsp: one random base.
GEN gisprime(GEN x, long flag);
GEN ispseudoprime(GEN x, long n);
GEN ispsp(GEN x);
GEN nextprime_vec(GEN x);
GEN precprime(GEN x);

// ---------------------------------------------------------------------------
// Prime walks: the smallest probable prime >= x and the largest <= x (0 when
// there is none); x is rounded up or down to an integer first.
GEN nextprime(GEN x);
GEN prime_before(GEN x);
// The 48 residues prime to 210 and the gaps between them (cyclically, the
// last one from 209 to 211); wheel210_index[r / 2] is the position of the
// odd residue r, or WHEEL210_NONE when r is not prime to 210.
constexpr unsigned char WHEEL210_NONE = 0x80;
struct wheel210_tables {
  unsigned char index[105];
  unsigned char gap[48];
};
extern const wheel210_tables wheel210;
inline const unsigned char (&wheel210_index)[105] = wheel210.index;
inline const unsigned char (&wheel210_gap)[48] = wheel210.gap;

// ---------------------------------------------------------------------------
// Crackers for an odd composite n that is not a perfect power.  They return
// null when they find nothing, a factor, or a factorisation fragment: a
// t_VEC of triples (factor, exponent, class) laid out flat, the class null
// (undecided), gen_0 (composite) or gen_1 (prime).
GEN pollard_brent_rho(GEN n);
// Only for n < 2^59; null at once for larger n.
GEN squfof(GEN n);
// The ambiguous cycle from the root form (r, b) of discriminant D: a factor,
// or 0.  d2 = ceil(sqrt(D) / 2) (sqrt(n) for D = 4n).
ulong squfof_ambig(ulong d2, GEN D, ulong r, ulong b);

}  // namespace vesk
