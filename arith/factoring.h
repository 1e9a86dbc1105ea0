// The heavy crackers of the integer factoring engine: the elliptic curve
// method on many curves at once, and the self-initialising quadratic sieve
// with one large prime, whose relations live in files of a private
// temporary directory.  Both take an odd composite that is not a perfect
// power and return null when they find nothing.
#pragma once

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

}  // namespace vesk
