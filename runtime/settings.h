// The settings and the default command.
#pragma once

#include "runtime/runtime.h"

namespace vesk {

// The handler of default(key, val, flag): with no key every setting prints
// its line; with a key, the value after the change is returned.
GEN default0(const char* key, const char* val, long flag);
// The same lookup in a chosen mode (0 quiet, 1 print, 2 start-up, 3 return,
// 4 whether the key names a setting).
GEN setting_apply(const char* key, const char* val, long mode);

extern long factor_add_primes_flag;
extern long new_galois_format_flag;

// A stack size asked for during an evaluation; the entry replaces the stack
// once the evaluation is over.
extern ulong pending_stack_size;
void apply_pending_stack();

// Installed by the interpreter: relinks the main command table for the
// dialect of the compatible setting.
extern void (*relink_commands_hook)(long compatible);

}  // namespace vesk
