// What the files of numberfield/ share and no other directory sees.
#pragma once

#include "runtime/runtime.h"

namespace vesk {

// ---------------------------------------------------------------------------
// Maximal orders (round2.cpp, round4.cpp).  A local order is a pair (B, D):
// B upper triangular integral, D a power of p, the order B / D.
GEN ZM_mul_col(GEN A, GEN c);
GEN ZM_diag_product(GEN B);
GEN ZM_divexact(GEN M, GEN d);  // every entry, exactly
GEN ZM_modp(GEN M, GEN p);      // every entry into [0, p)
// B and D divided by their common content.
void maxord_normalize(GEN* B, GEN* D);
// v_p of the index of B / D over Z[theta].
long maxord_index_val(GEN B, GEN D, GEN p);

}  // namespace vesk
