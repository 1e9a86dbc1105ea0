// Arithmetic functions of integers.  This header offers the prime table that
// every subsystem walks, and the list of primes the user adds to it.
// The other public headers of arith/: modular.h (the arithmetic of
// residues), primality.h (the primality tests, the N-1 proof, the prime
// walks and the small factor crackers) and factoring.h (the elliptic curve
// method and the quadratic sieve).
#pragma once

#include "runtime/vesk.h"

namespace vesk {

// ---------------------------------------------------------------------------
// The prime table: the differences between consecutive primes, one byte
// each.  Byte 0 holds 2 (from 0 to 2), byte 1 holds 1 (from 2 to 3); a byte
// 0xff adds 255 and the next byte continues the difference; a 0 ends it.
extern unsigned char* prime_diffs;
// The largest prime in the table (not the limit that was asked for).
extern ulong maxprime;
// The primes the user added: a t_VEC of clones of pairwise coprime
// integers above 1, kept outside the object stack.
extern GEN added_primes;

// The table of the primes up to 2*floor(n/2)+1, from the run-time allocator;
// its length in bytes (the final 0 included) and its last prime.
unsigned char* primes_sieve(ulong n, ulong* len, ulong* last);
// A new table for the limit n (raised to at least 65302, sieved 512 beyond)
// and maxprime set from it; the caller stores it in prime_diffs and frees
// the old one.  Error 8 for n >= 4294965248.
unsigned char* primetab_init(ulong n);
ulong primelimit_get();
// Installs a new table in prime_diffs.  While a walk that evaluates user
// text (forprime, prodeuler, direuler) holds the table, the old one is
// kept until the last such walk lets go, since the text may change the
// limit under the walk.
void prime_table_replace(unsigned char* t);
void prime_table_hold();
void prime_table_release();
struct prime_table_holder {
  prime_table_holder() { prime_table_hold(); }
  ~prime_table_holder() { prime_table_release(); }
  prime_table_holder(const prime_table_holder&) = delete;
  prime_table_holder& operator=(const prime_table_holder&) = delete;
};
// Error 35 when the table does not reach n.
void primelimit_check(ulong n);
// Shut-down: frees the table and the block of the added-primes list (its
// entries are clones, released with the clone heap) and empties both.
void primes_close();

// The product a (a+1) ... b of machine integers (1 when a > b), and n!
// (1 for n <= 1; error 8 for n < 0).
GEN int_range_product(ulong a, ulong b);
GEN factorial_int(long n);
// The Fibonacci number F_n (F_(-n) = (-1)^(n+1) F_n), and the Lucas
// numbers (L_m, L_(m+1)).
GEN fibonacci(long n);
void lucas_pair(ulong m, GEN* L, GEN* L1);

// The multiplicative group of Z/NZ.  Fp_primroot: the smallest primitive
// root modulo the prime p (L null or the primes of p - 1); Zp_primroot: one
// modulo p^e (error 8 modulo 2^e, e > 2); primroot: one modulo n as a
// t_INTMOD (error 8 when there is none), znprimroot through vectors.
GEN Fp_primroot(GEN p, GEN L);
inline GEN Fp_primroot_auto(GEN p) { return Fp_primroot(p, nullptr); }
GEN Zp_primroot(GEN p, long e);
GEN primroot(GEN n);
GEN znprimroot(GEN n);
// [order, cyclic orders each a multiple of the next, generators modulo n].
GEN znstar(GEN n);
// The order of the unit x; o null or a multiple of it.
GEN znorder(GEN x, GEN o);
GEN order(GEN x);

// x a k-th power (k null: the largest k, through the perfect-power tests),
// the root through n where one is computed (none for residues).
long ispower(GEN x, GEN k, GEN* n);
long pol_ispower(GEN x, long k, GEN* root);

// Fundamental discriminants, and the discriminant of the quadratic field
// of a rational number.
long isfundamental_int(GEN x);
GEN isfundamental(GEN x);
GEN quaddisc(GEN x);

// Multiplicative functions of a nonzero integer (error 33 for another
// type, 8 for 0; issquarefree_int answers 0 for 0).
long moebius_int(GEN n);
long issquarefree_int(GEN n);
long omega_int(GEN n);
long bigomega_int(GEN n);
GEN phi(GEN n);
GEN numdiv_int(GEN n);
GEN sigma_int(GEN n);
GEN sigmak_int(GEN n, long k);  // k < 0: divided by n^|k|
// n = c f^2 with c squarefree: [c, f]; c alone; the discriminant of the
// quadratic field of n, and with the conductor [d, f].
GEN core2_int(GEN n);
GEN core_int(GEN n);
GEN coredisc_int(GEN n);
GEN coredisc2_int(GEN n);

// The factorisation of a machine word n > 0 (error 8 for 0): [P, E] with
// the primes and exponents as small-integer vectors; with the prime powers
// p^e as a third one.
GEN factor_small(ulong n);
GEN factor_small_pow(ulong n);

// Square tests and perfect powers.  Z_issquare answers gen_1/gen_0 for
// every type with a meaning for it (componentwise for vectors); issquare
// with n also gives the root; pol_issquare tests a t_POL, its root through
// r when r is not null.  isanypower: the largest k >= 2 such that the
// t_INT x is a k-th power (root through r), or 0; gisanypower also takes a
// t_FRAC.
GEN Z_issquare(GEN x);
GEN issquare(GEN x, GEN* n);
long pol_issquare(GEN x, GEN* r);
long isanypower(GEN x, GEN* r);
long gisanypower(GEN x, GEN* r);

// Commands.
GEN moebius(GEN x);
GEN issquarefree(GEN x);
GEN omega(GEN x);
GEN bigomega(GEN x);
GEN eulerphi(GEN x);
GEN numdiv(GEN x);
GEN sigma(GEN x, long k);
GEN divisors(GEN x);  // a t_INT or a factorisation matrix
GEN core(GEN n, long flag);
GEN coredisc(GEN n, long flag);
// Bitwise operations with two's-complement semantics for negative
// integers; the i* forms take non-negative integers.
GEN ibitand(GEN x, GEN y);
GEN ibitor(GEN x, GEN y);
GEN ibitxor(GEN x, GEN y);
GEN ibitnegimply(GEN x, GEN y);  // x and not y
GEN gbitand(GEN x, GEN y);
GEN gbitor(GEN x, GEN y);
GEN gbitxor(GEN x, GEN y);
GEN gbitnegimply(GEN x, GEN y);
GEN bitneg(GEN x, long n);  // n = -1: infinitely many bits
long int_bittest(GEN x, GEN n);
GEN bittest(GEN x, GEN n);
GEN binary(GEN x);
GEN prime(long n);
GEN primes(long n);
GEN primepi(GEN x);
GEN addprimes(GEN x);     // x null: the list; the result is a copy of it
GEN removeprimes(GEN x);  // x null: the list; the result is a copy of it
void removeprime(GEN p);

// ---------------------------------------------------------------------------
// Continued fractions.  nmax > 0 bounds the number of terms (0: none).
// The expansion of a/b (b > 0) by Euclid's algorithm; with prev, the
// expansion of a nearby rational, only the terms common to both are kept.
GEN cf_rational(GEN a, GEN b, GEN prev, long nmax);
GEN sfcont(GEN x, long nmax);           // for a real: the terms its precision fixes
GEN sfcont2(GEN b, GEN x, long lmax);   // with the numerators b
GEN contfrac0(GEN x, GEN b, long lmax); // (contfrac)
GEN cf_old(GEN x, long prec);           // (cf)
GEN cf2_old(GEN b, GEN x, long prec);   // (cf2)
GEN boundcf(GEN x, long lmax);          // (boundcf)
GEN pnqn(GEN x);                        // (contfracpnqn, pnqn) [p_n, p_(n-1); q_n, q_(n-1)]
// The best rational approximation of x with denominator at most k.
GEN bestappr(GEN x, GEN k);
// The reconstruction a/b of residues with |a| <= A, 0 < b <= B; null when
// there is none.
GEN bestappr0(GEN x, GEN A, GEN B);
GEN bestappr_cmd(GEN x, GEN k, GEN B);  // (bestappr) failure: []
GEN bestappr_old(GEN x, GEN k, long prec);

// The number of partitions of n (0 for n < 0), and the k-th hyperbolic term
// of its convergent series from the series constants a and b.
GEN numbpart(GEN n);
GEN numbpart_term(long k, GEN a, GEN b, long prec);
// Quadratic orders (the forms themselves are in classgroup/classgroup.h).
// The fundamental unit of the real order of discriminant D as a t_QUAD,
// and its logarithm at precision prec.
GEN fundunit(GEN D);
GEN quadunit(GEN D);  // vectorised
GEN regula(GEN D, long prec);
GEN quadregulator(GEN D, long prec);  // vectorised
// h(x)/h(D0) for x = D0 f^2, D0 fundamental; D0 through pD0 and, for x > 0,
// the regulator of D0 through pR0 (when not null).
GEN conductor_factor(GEN x, GEN* pD0, GEN* pR0);
GEN classno(GEN x);   // by forms for x < 0, x > 0 by classno2
GEN classno2(GEN x);  // by the analytic series
GEN qfbclassno(GEN x, long flag);  // vectorised; flag 0 classno, 1 classno2
GEN hclassno(GEN x);  // the Hurwitz class number, 0 for x < 0

// ---------------------------------------------------------------------------
// Walking the table.  A walk holds the prime reached (0 before the first
// step) and the byte that leads to the next prime.
struct prime_walk {
  const unsigned char* d;
  ulong p;
};

// A walk from the start of the table: the first step gives 2.
inline prime_walk prime_walk_start() { return prime_walk{prime_diffs, 0}; }
// A walk resumed at byte d of the table, standing on the prime p.
inline prime_walk prime_walk_at(const unsigned char* d, ulong p) {
  return prime_walk{d, p};
}
// True when no prime follows the current one in the table.
inline bool prime_walk_done(const prime_walk& w) { return *w.d == 0; }
// One step, without looking for the end of the table: only for walks whose
// bound the caller has checked against maxprime.
inline ulong prime_walk_step(prime_walk& w) {
  const unsigned char* d = w.d;
  ulong p = w.p;
  while (*d == 0xff) {
    p += 255;
    d++;
  }
  p += *d++;
  w.d = d;
  w.p = p;
  return p;
}
// The next prime; error 34 at the end of the table.
inline ulong prime_walk_next(prime_walk& w) {
  if (!*w.d) vesk_error(e_PRIMES);
  return prime_walk_step(w);
}

}  // namespace vesk
