// Printing one object in a given format, and the printing commands.
#include <cstring>

#include "runtime/files.h"
#include "runtime/print.h"
#include "runtime/settings.h"

namespace vesk {

// ---------------------------------------------------------------------------
// One-object entries.  gen_output renumbers the variables for printing and
// puts the stack back.

static void out_fmt(GEN x, char letter, long digits, int spacing, int mode, long width) {
  print_format f = {letter, width, digits, spacing, mode, 0};
  gen_output(x, &f);
}

static void line_end() {
  out_putc('\n');
  out_flush();
}

void out_gen_fmt(GEN x, char letter, long digits) { out_fmt(x, letter, digits, 0, 0, 0); }
void out_gen_fmt_sp(GEN x, char letter, long digits, int spacing) {
  out_fmt(x, letter, digits, spacing, 0, 0);
}
void out_matrix_fmt(GEN x, char letter, long digits) { out_fmt(x, letter, digits, 1, 1, 0); }
void out_pretty_fmt(GEN x, char letter, long digits, long width) {
  out_fmt(x, letter, digits, 1, 2, width);
}
void out_tex_fmt(GEN x, char letter, long digits) { out_fmt(x, letter, digits, 0, 4, 0); }
void out_raw(GEN x) { out_fmt(x, 'g', -1, 0, 0, 0); }
void out_pretty(GEN x) { out_fmt(x, 'g', -1, 1, 2, 1); }
void out_tex(GEN x) { out_fmt(x, 'g', -1, 0, 4, 0); }

void out_raw_gen(GEN x) {
  out_raw(x);
  line_end();
}
void out_matrix_gen(GEN x) {
  out_fmt(x, 'g', -1, 1, 1, 0);
  line_end();
}
void out_pretty_gen(GEN x) {
  out_pretty(x);
  line_end();
}
void out_err_gen(GEN x) {
  sink_guard g(err_sink);
  out_raw_gen(x);
}
void out_err_pretty_gen(GEN x) {
  sink_guard g(err_sink);
  out_pretty_gen(x);
}
void out_err_fmt(GEN x, char letter, long digits) {
  sink_guard g(err_sink);
  out_gen_fmt(x, letter, digits);
}

// ---------------------------------------------------------------------------
// The printing commands: a copy of the format record in force with the
// mode of the command.  Strings go out verbatim except in TeX, whose
// printer writes them as they stand anyway.

static void print_args(GEN v, int mode, bool newline) {
  print_format f = interp_rec.fmt;
  f.mode = mode;
  long n = lg(v);
  for (long i = 1; i < n; i++) {
    GEN x = comp(v, i);
    if (mode != 4 && typ(x) == t_STR)
      out_puts((const char*)(x + 1));
    else
      gen_output(x, &f);
  }
  if (newline) out_putc('\n');
  out_flush();
}

void print0(GEN v) { print_args(v, 0, true); }
void print1(GEN v) { print_args(v, 0, false); }
void printp0(GEN v) { print_args(v, 2, true); }
void printp1(GEN v) { print_args(v, 2, false); }
void printtex(GEN v) { print_args(v, 4, true); }

[[noreturn]] void error0(GEN v) { vesk_error(e_USER, v); }

// In secure mode every write waits for the user's consent.
void secure_confirm(const char* name) {
  if (!(interp_rec.flags & 0x80)) return;
  err_printf("[secure mode]: about to write to '%s'. OK ? (^C if not)\n", name);
  wait_return();
}

// Appends the arguments to the file through the standard sink.  The sink,
// its file and the open record come back on every path: an error inside a
// printer leaves the output on standard output and the file closed.
static void write_args(const char* name0, GEN v, int mode, bool newline) {
  char* name = expand_env(vesk_strdup(name0));
  scope_exit release([&] { vesk_free(name); });
  secure_confirm(name);
  if (binary_file_test(name))
    vesk_error(e_MISC, "%s is a WQ binary file. Please use writebin", name);
  FILE* h = std::fopen(name, "a");
  if (!h) vesk_error(e_FILEOPEN, "output", name);
  veskFILE* rec = file_new(h, name, 0);
  file_guard close(rec);
  FILE* saved = out_file;
  scope_exit back([&] { out_file = saved; });
  sink_guard g(&sink_standard);
  out_file = h;
  print_args(v, mode, newline);
}

void write0(const char* name, GEN v) { write_args(name, v, 0, true); }
void write1(const char* name, GEN v) { write_args(name, v, 0, false); }
void writetex(const char* name, GEN v) { write_args(name, v, 4, true); }

GEN Strexpand(GEN v) {
  ulong av = avma;
  GEN s = Str(v);
  char* t = expand_env(vesk_strdup((const char*)(s + 1)));
  scope_exit release([&] { vesk_free(t); });
  avma = av;
  return str_from_cstr(t);
}

}  // namespace vesk
