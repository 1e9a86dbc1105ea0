// What the files of numberfield/ share and no other directory sees.
#pragma once

#include "numberfield/numberfield.h"

namespace vesk {

// ---------------------------------------------------------------------------
// Records and elements (nfrecord.cpp, nfelt.cpp, nfbuild.cpp).

// The column [copy of s, 0, ..., 0] of length n.
GEN scalar_col_copy(GEN s, long n);
// Fills bas, dx, dK and index of the build data from its monic pol.
void nf_maximal_order(nf_build_data* data, long flag, GEN fa);

}  // namespace vesk
