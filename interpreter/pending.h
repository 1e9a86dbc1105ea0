// TEMPORARY: routines of other directories that the grammar calls and whose
// headers have not landed yet.  Each is defined weakly in pending.cpp (small
// integer cases only, error 16 otherwise) until its own directory defines it.
#pragma once

#include "runtime/vesk.h"

namespace vesk {

GEN deriv(GEN x, long v);            // the operator ', v = -1 for the main variable
GEN gtrans(GEN x);                   // the operator ~
long length(GEN x);                  // the operator #
GEN bigO_make(GEN a, long b);        // O(a^b)

}  // namespace vesk
