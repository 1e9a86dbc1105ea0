// The WQ interpreter.
#pragma once

#include "runtime/vesk.h"

namespace vesk {

// Evaluates a whole text: blanks and comments are filtered out first.
GEN eval_filtered(const char* text);

}  // namespace vesk
