// Checks of lattice reduction in exact rational arithmetic, for the tests.
#pragma once

#include "linalg/linalg.h"

namespace lt {

// Integer matrix with determinant +1 or -1.
bool is_unimodular(vesk::GEN h);
// The columns of b (integers or rationals, independent) are size-reduced
// (|mu| <= 1/2) and satisfy Lovasz's condition for delta = num/den.
bool lll_reduced(vesk::GEN b, long num, long den);
// The same for a Gram matrix.
bool lll_reduced_gram(vesk::GEN g, long num, long den);

}  // namespace lt
