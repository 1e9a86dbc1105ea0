// What the files of polfactor/ share among themselves.
#pragma once

#include "runtime/vesk.h"

namespace vesk {

// The squarefree parts of a primitive integer polynomial P (a t_COL, x last
// when it divides P) and their multiplicities (a t_VECSMALL in *E).
GEN roots_sqfree_parts(GEN P, GEN* E);

}  // namespace vesk
