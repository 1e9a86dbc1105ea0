// The multiprecision kernel: integers and reals over 32-bit limbs.
// Its public headers, both included here: int.h (integers) and real.h
// (reals).
#pragma once

#include "runtime/vesk.h"
#include "kernel/int.h"
#include "kernel/real.h"
