// Output sinks, the input filter, text conversion and the printers of
// objects: what the rest of the library needs beyond runtime.h.
#pragma once

#include <cstddef>
#include <cstdio>

#include "runtime/runtime.h"

namespace vesk {

// ---------------------------------------------------------------------------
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

// The settings record that the interpreter, the printers and the settings
// code share.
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

// ---------------------------------------------------------------------------
// Files behind the sinks, the log copy and the colours.
extern FILE* out_file;   // file of the standard sink
extern FILE* in_file;    // current input
extern FILE* err_file;   // file of the error sink
extern FILE* log_file;   // copy of everything written, or null
extern long log_style;   // the log setting: 2 keeps colour escapes in the log
extern unsigned short color_codes[c_NONE];  // one colour code per kind, 0xffff none
extern bool colors_disabled;
void decode_color(long code, long* fg, long* bg, long* attr);
void wait_return();

// ---------------------------------------------------------------------------
// String sink: appends to the buffer in force.
struct str_buffer {
  char* text;
  size_t len;
  size_t cap;
};
extern out_sink sink_string;
extern str_buffer* cur_strbuf;

// Text of x in the format f (the current one when null), from vesk_malloc.
char* gen_to_cstr_fmt(GEN x, print_format* f);
GEN gen_to_gstr(GEN x);
// A t_STR holding a copy of s.
GEN str_from_cstr(const char* s);

// ---------------------------------------------------------------------------
// Input filter: removes blanks and comments, joins continued lines.
struct filter_state {
  const char* text;  // input of the next step
  char* out;         // output buffer
  char* end;         // end of the output so far
  int in_string;
  int in_comment;    // 0 none, 1 block comment, 2 line comment
  int more;          // 0 complete, 1 continuation line, 2 inside braces or definition
  int in_braces;
  int lower;         // lower-case the letters outside strings
};
char* filter_step(filter_state* F);
char* filter_text(const char* s, int lower);  // from vesk_malloc

// Line reader: reads one line at text + start through an fgets-like
// callback, growing the buffer.  Returns text + start, or null at the end.
struct line_buffer {
  char* text;
  size_t capacity;
  size_t start;
};
typedef char* (*line_reader_fn)(char* buf, int n, void* file);
char* read_line(line_buffer* b, line_reader_fn reader, void* file);

// ---------------------------------------------------------------------------
// Printers.
void gen_output(GEN x, print_format* f);
void bruti(GEN x, print_format* f, int addsign);
void matbruti(GEN x, print_format* f);
void texi(GEN x, print_format* f, int addsign);
void sori(GEN x, print_format* f);
void wr_real(print_format* f, GEN x, int addsign);
// Decimal digits of |x| on the stack, "-" first when asked and x < 0.
char* int_to_decstr(GEN x, int minus);

// Name of variable v for printing.  The interpreter installs
// var_record_name, which answers the name of v's record or null; without it
// only x (variable 0) has a name.
extern const char* (*var_record_name)(long v);
const char* var_name(long v);
// Applied to every object before it is printed by gen_output and by %Z:
// the variables code installs the renumbering of variables for printing
// (changevar with the vector of named-variable polynomials); null prints
// the object as it is.
extern GEN (*print_prepare)(GEN x);

// Handlers of the commands Str, Strtex and Strchr.
GEN Str(GEN v);
GEN Strtex(GEN v);
GEN Strchr(GEN x);

// a^n as a real of p words for machine words a and n (transcendental/).
GEN R_pow_uword(ulong a, ulong n, long p);

}  // namespace vesk
