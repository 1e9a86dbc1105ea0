// Galois groups of integral polynomials of degree 1 to 11: the commands,
// the partitions routine and the names of the transitive groups.
#pragma once

#include "runtime/runtime.h"

namespace vesk {

// [order, signature, index, name] of the Galois group of x (polgalois and
// the older galois).
GEN polgalois(GEN x, long prec);
// Every partition of n, each a t_VECSMALL of non-increasing parts.
GEN partitions(long n);
// The name of the transitive group T_k of degree n (8 to 11) from the names
// file of the data directory; the empty string, after a warning, without it.
GEN galois_group_name(long n, long k);

}  // namespace vesk
