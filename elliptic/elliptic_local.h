// What the files of elliptic/ share and nothing else includes.
#pragma once

#include "elliptic/elliptic.h"

namespace vesk {

// The AGM rounds of the record, of the parameter of a point and of the
// p-adic Tate parameter converge quadratically; a run past this many rounds
// means the precision cannot be reached.
constexpr long ELL_AGM_MAX_ROUNDS = 200;

// 2 pi i at l words.
GEN ell_two_pi_i(long l);
// x's real part when x is complex with an exactly zero imaginary part.
GEN ell_real_if_exact(GEN x);
// The precision in words of a number (0 for exact ones).
long ell_precision(GEN x);

}  // namespace vesk
