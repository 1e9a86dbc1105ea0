// Class groups of quadratic orders: binary quadratic forms of both signs
// (the t_QFI and t_QFR types), their composition, reduction and powers,
// prime forms, and the representation of primes by forms (Cornacchia's
// algorithm).
#pragma once

#include "runtime/vesk.h"

namespace vesk {

// Cornacchia: x^2 + d y^2 = p, and x^2 + d y^2 = 4p, for a prime p.  They
// return 1 with x and y (non-negative) through px and py, or 0.
long cornacchia(GEN d, GEN p, GEN* px, GEN* py);
long cornacchia_4p(GEN d, GEN p, GEN* px, GEN* py);

}  // namespace vesk
