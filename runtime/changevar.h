// Renaming variables and their printing order.
#pragma once

#include "runtime/runtime.h"

namespace vesk {

// x with each variable number v replaced by the component y[v + 1].
GEN changevar(GEN x, GEN y);
// Changes the printing order of the variables listed in x (null or empty:
// none); returns the vector of variables in their printing order.
GEN reorder(GEN x);
extern bool vars_natural_order;

}  // namespace vesk
