// Transcendental functions and numerical analysis.
#pragma once

#include "runtime/vesk.h"

namespace vesk {

// The constant caches: each is null or a clone on the heap, at least as long
// as the longest precision asked so far, and only ever replaced by a longer
// one.  Pi, log 2 and Euler's constant are t_REAL; the Bernoulli numbers are
// a vector of reals with its precision.
extern GEN pi_cache, log2_cache, euler_cache, bern_cache;

// Forgets the four cached constants (they are recomputed on next use).  The
// blocks themselves are not released here: start-up calls it on a heap
// that shut-down has already emptied.
void consts_reset();

}  // namespace vesk
