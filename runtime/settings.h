// The settings record that the interpreter, the printers and the settings
// code share, the settings and the default command.
#pragma once

#include <cstdio>

#include "runtime/runtime.h"

namespace vesk {

// The printers' settings.
struct print_format {
  char letter;    // 'g', 'f' or 'e'
  long width;     // field width of integers in the two-dimensional form
  long digits;    // significant digits of reals, -1 for all
  int spacing;    // 1: blanks after commas and around operators
  int mode;       // 0 raw, 1 pretty matrix, 2 two-dimensional, 3 external (as 2), 4 TeX
  int tex_style;  // value 2: plain parentheses, value 4: break marks between terms
};
constexpr print_format default_format = {'g', 0, 28, 1, 1, 0};

// The settings record: the history of results, the pretty-printer, the
// path and the printers' format.
struct history_ring {
  GEN* res;     // clones, result k at index (k - 1) modulo size
  long size;
  long total;   // results stored so far
};
struct prettyprinter_rec {
  FILE* file;   // open pipe, or null
  char* cmd;    // command text, or null for none
};
struct path_rec {
  char* text;   // the directories separated by ';'
  char** dirs;  // the split list ended by a null, or null before the split
};
struct interp_record {
  ulong prime_limit;
  history_ring hist;
  prettyprinter_rec pp;
  path_rec path;
  print_format fmt;
  ulong flags;
  ulong lines;
  char* help;
  char prompt[129];
  char prompt_cont[129];
};
extern interp_record interp_rec;
extern const char default_prettyprinter[];
extern const char default_path[];
void init_interp_record();
void interp_record_free();  // releases the buffers the record owns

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
