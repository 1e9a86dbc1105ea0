// The static command tables: records of the current dialect, of the older
// dialect and of the member functions, each ended by a record whose name is
// null.  They are linked into the hash tables at start.
#pragma once

#include "interpreter/interpreter.h"

namespace vesk {

extern entree current_commands[];
extern entree older_commands[];
extern entree member_commands[];

}  // namespace vesk
