// What the files of numberfield/ share and no other directory sees.
#pragma once

#include "runtime/runtime.h"

namespace vesk {

// ---------------------------------------------------------------------------
// Records and elements (nfrecord.cpp, nfelt.cpp, nfbuild.cpp), which
// include numberfield/numberfield.h themselves.
struct nf_build_data;

// The column [copy of s, 0, ..., 0] of length n.
GEN scalar_col_copy(GEN s, long n);
// Fills bas, dx, dK and index of the build data from its monic pol.
void nf_maximal_order(nf_build_data* data, long flag, GEN fa);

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
// The multiplication table of the order B / D of Z[X]/(f): entry k is the
// integer matrix of multiplication by the k-th basis element.
GEN order_multable(GEN f, GEN B, GEN D);
// x y and x^q in the order, coordinates on its basis reduced modulo m,
// from the table T (reduced modulo m or not).
GEN order_mul_mod(GEN T, GEN x, GEN y, GEN m);
GEN order_pow_mod(GEN T, GEN x, GEN q, GEN m);
// The p-radical of O / pO (n = rank O) as kernel vectors modulo p.
GEN order_radical(GEN T, GEN p, long n);

}  // namespace vesk
