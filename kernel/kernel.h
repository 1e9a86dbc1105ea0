// The multiprecision kernel: integers and reals over 32-bit limbs.
// Its public headers, included here: int.h (integers), real.h (reals) and
// limbs.h (the loops on limb vectors).
#pragma once

#include "runtime/vesk.h"
#include "kernel/int.h"
#include "kernel/real.h"
#include "kernel/limbs.h"
