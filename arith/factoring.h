// The heavy crackers of the integer factoring engine: the elliptic curve
// method on many curves at once, and the self-initialising quadratic sieve
// with one large prime, whose relations live in files of a private
// temporary directory.  Both take an odd composite that is not a perfect
// power and return null when they find nothing.
#pragma once

#include <array>

#include "runtime/vesk.h"

namespace vesk {

// The prime after the word p.  *cursor walks the prime-difference table
// (it starts at the byte after the one that led to p); past its end the
// walk goes on along the wheel modulo 210 with the strong tests of
// miller_rabin_k(., k).  *pos is p's wheel position (WHEEL210_NONE while
// unknown: it is then found once the table ends); turns, when not null,
// counts the wraps of the wheel.  Error 14 when the walk and the wheel
// disagree or the word wraps round.
ulong snextpr(ulong p, const unsigned char** cursor, unsigned char* pos, long* turns, long k);

// A proper factor of n, or null.  insist 0 runs the first stage (a bounded
// number of rounds, nothing for n below 2^140); otherwise it runs until a
// factor is found, so n must not be a prime or a prime power.
GEN ellfacteur(GEN n, long insist);

// The quadratic sieve: null, a factor of N, or a factorisation fragment of
// triples (factor, exponent, class) with the class gen_0 for a factor known
// to be composite and null otherwise.  N must have at most 107 digits (a
// warning and null otherwise).
GEN mpqs(GEN N);

// ---------------------------------------------------------------------------
// The partial factorisation engine.  Engine flags: IFAC_NO_MPQS skips the
// quadratic sieve, IFAC_NO_ECM the first elliptic-curve stage, IFAC_NO_RHO
// rho and SQUFOF, IFAC_NO_FORCED_ECM the forced elliptic-curve stage (a
// composite that resists is then entered as a prime); IFAC_POWERS_ONLY, all
// of them, only takes out perfect powers.
enum : long {
  IFAC_NO_MPQS = 1, IFAC_NO_ECM = 2, IFAC_NO_RHO = 4, IFAC_NO_FORCED_ECM = 8,
  IFAC_POWERS_ONLY = 15
};

// The stop hook of a factorisation: called with the unfactored part N and
// no prime before the engine starts, then with each prime power p^e the
// engine delivers; nonzero stops.
typedef long (*factor_hook)(GEN N, GEN p, GEN e, GEN state);

// A record for |n| (error 20 for a non-integer, 8 for 0).
GEN ifac_start(GEN n, long moebius, long flags);
// The next finished prime of the record (*rec may be replaced by a grown
// copy): a pointer to its slot (value, exponent, class), gen_1 when nothing
// is left, gen_0 in Moebius mode once a prime repeats.  The caller clears
// the slot before the next call.
GEN ifac_main(GEN* rec);
// The prime powers of the composite n, in the order the engine finds
// them: a matrix of two columns (primes, exponents), unsorted.  Error 8
// when n is not composite.
GEN ifac_decomp(GEN n, factor_hook hook, GEN state, long flags);
// Multiplicative functions of a composite n (error 8 otherwise).
long ifac_moebius(GEN n, long flags);
long ifac_issquarefree(GEN n, long flags);
long ifac_omega(GEN n, long flags);
long ifac_bigomega(GEN n, long flags);
GEN ifac_totient(GEN n, long flags);
GEN ifac_numdiv(GEN n, long flags);
GEN ifac_sumdiv(GEN n, long flags);
GEN ifac_sumdivk(GEN n, long k, long flags);
// 1 + q + ... + q^e (e >= 1).
GEN geometric_sum(GEN q, long e);

// Odd perfect powers.  The residue table: word r holds, in eight groups of
// three bits (moduli 211, 209, 61, 203, 117, 31, 43, 71), whether r is a
// cube, fifth or seventh power modulo each.
extern const std::array<ulong, 106> oddpower_table;
// 3, 5 or 7 when n is such a power among those *mask (bit 0: 3, bit 1: 5,
// bit 2: 7) still allows, the root through root; 0 otherwise, *mask
// keeping what remains possible.
long oddpower_sieve(GEN n, GEN* root, long* mask);
// 1 when n is a p-th power (p a prime >= 11), the root through root.
long oddpower_helper(GEN n, ulong p, GEN* root);
// The first prime p >= *cur (at least 11) with n a p-th power while n
// keeps at least cutoff bits per unit of p; 0 when none.
long is_kth_power_check(GEN n, GEN* root, long* cur, long cutoff);

// ---------------------------------------------------------------------------
// The factoring driver.  all 1: the bound grows with n and what is left is
// split completely; all 0: the whole prime table; all >= 2: primes below
// all, and what is left only loses its perfect powers.
GEN Z_factor_driver(GEN n, factor_hook hook, GEN state, long all, long flags);
GEN Z_factor_bound(GEN n, long all);
GEN Z_factor_full(GEN n);
// The trial-division bound of the driver for an odd N of b bits.
ulong factor_trial_bound(long b);
GEN factorint(GEN n, long flag);
GEN boundfact(GEN x, long lim);
GEN boundfact_vec(GEN x, long lim);
GEN smallfact(GEN x);

}  // namespace vesk
