// Output sinks: every text the library writes goes through one of them.
#include <cstdio>
#include <cstring>

#include "runtime/runtime.h"

namespace vesk {

static FILE* out_file;
static FILE* err_file;
bool at_line_start = true;

static void std_putc(char c) { std::fputc(c, out_file ? out_file : stdout); }
static void std_puts(const char* s) { std::fputs(s, out_file ? out_file : stdout); }
static void std_flush() { std::fflush(out_file ? out_file : stdout); }
static void err_putc(char c) { std::fputc(c, err_file ? err_file : stderr); }
static void err_puts(const char* s) { std::fputs(s, err_file ? err_file : stderr); }
static void err_flush_file() { std::fflush(err_file ? err_file : stderr); }

out_sink sink_standard = {std_putc, std_puts, std_flush, nullptr};
out_sink sink_error = {err_putc, err_puts, err_flush_file, nullptr};
out_sink* cur_sink = &sink_standard;
out_sink* err_sink = &sink_error;

void out_putc(char c) {
  cur_sink->putch(c);
  at_line_start = c == '\n';
}
void out_puts(const char* s) {
  if (!*s) return;
  cur_sink->puts(s);
  at_line_start = s[std::strlen(s) - 1] == '\n';
}
void out_flush() { cur_sink->flush(); }
void err_flush() { err_sink->flush(); }

void init_sinks(int flag) {
  cur_sink = &sink_standard;
  out_file = stdout;
  err_file = stderr;
  if (flag) err_sink = &sink_error;
}

void vesk_vprintf(const char* fmt, va_list ap) {
  char buf[1024];
  std::vsnprintf(buf, sizeof buf, fmt, ap);
  out_puts(buf);
}
void vesk_printf(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  vesk_vprintf(fmt, ap);
  va_end(ap);
}
void err_printf(const char* fmt, ...) {
  sink_guard g(err_sink);
  va_list ap;
  va_start(ap, fmt);
  vesk_vprintf(fmt, ap);
  va_end(ap);
}

const char* term_color_string(int) { return ""; }
void term_color(int kind) { out_puts(term_color_string(kind)); }

void print_prefixed_text(const char* text, const char* prefix, const char* marked) {
  if (prefix) out_puts(prefix);
  out_puts(text);
  if (marked) out_puts(marked);
  out_putc('\n');
}

}  // namespace vesk
