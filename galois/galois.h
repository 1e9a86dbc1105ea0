// Galois groups of integral polynomials of degree 1 to 11: the commands,
// the partitions routine and the names of the transitive groups; the
// identification of groups of small order.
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

// The index of the permutation group G (or of the group of the elements E,
// when E is not null) in the catalogue of small groups: 1 or more, 0 for an
// order that no closed form or table covers (every order up to 127 is).
long group_ident(GEN G, GEN E);
// The same, an order above the tables being error 15.
long group_ident_index(GEN G);
// The sorted distinct indices of the groups of order m in the list L.
GEN group_ident_subgroups(GEN L, long m);

}  // namespace vesk
