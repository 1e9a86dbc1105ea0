// The multiprecision kernel: integers and reals over 32-bit limbs.
#pragma once

#include "runtime/vesk.h"
#include "kernel/int.h"
#include "kernel/real.h"
