// What the files of polfactor/ share among themselves.
#pragma once

#include "runtime/vesk.h"

namespace vesk {

// The squarefree parts of a primitive integer polynomial P (a t_COL, x last
// when it divides P) and their multiplicities (a t_VECSMALL in *E).
GEN roots_sqfree_parts(GEN P, GEN* E);

// The roots r (a t_VEC) of a polynomial without complex coefficients as a
// t_COL of complex entries of l words: real roots first, increasing, then
// conjugate pairs, each non-real root followed by the root nearest to its
// conjugate.
GEN roots_real_order(GEN r, long l, long bit);

}  // namespace vesk
