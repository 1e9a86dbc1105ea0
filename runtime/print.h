// The files behind the sinks, the string sink, text conversion and the
// printers of objects: what the rest of the library needs beyond runtime.h.
#pragma once

#include <cstddef>
#include <cstdio>

#include "runtime/runtime.h"
#include "runtime/settings.h"

namespace vesk {

// ---------------------------------------------------------------------------
// Files behind the sinks and the log copy.
extern FILE* out_file;   // file of the standard sink
extern FILE* in_file;    // current input
extern FILE* err_file;   // file of the error sink
extern FILE* log_file;   // copy of everything written, or null
extern long log_style;   // the log setting: 2 keeps colour escapes in the log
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

}  // namespace vesk
