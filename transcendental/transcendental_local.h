// Helpers shared by the files of the transcendental functions.
#pragma once

#include "runtime/vesk.h"

namespace vesk {

// The cost of one word of precision in nats: 32 log 2.
constexpr double NATS_PER_WORD = 22.18070977791825;
constexpr double LOG2 = 0.6931471805599453;

// |x| rounded (or padded) to l words, a fresh real.
GEN real_abs_at(GEN x, long l);

// The partial sums of a series by Horner's rule need the full length only
// near the end: the sum starts short and grows, each step, by the words by
// which the next term outweighs the current one.
struct growing_length {
  long len, max;  // current and final length
  long step;      // bits gained per step
  long bits = 0;  // leftover bits below a word
  growing_length(long start, long end, long gain) : len(start), max(end), step(gain) {
    // terms that do not shrink leave nothing to save
    if (step <= 0 || len > max) len = max;
  }
  void next() {
    bits += step;
    len += bits >> 5;
    bits &= 31;
    if (len > max) len = max;
  }
};

// x cut (no rounding) to l words when it is longer; x itself otherwise.
GEN real_view(GEN x, long l);

// The series forms: x as a power series at the default precision, or error
// 20 naming f when x has none.
GEN ser_of(GEN x, const char* f);

// Roots modulo N need a prime N: error 8 naming f otherwise.
void check_prime_modulus(GEN N, const char* f);

}  // namespace vesk
