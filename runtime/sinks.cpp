// Output sinks: every text the library writes goes through one of them.
// Also the settings record shared with the interpreter, the terminal
// colours, the wrapped printing of messages and the formatted print.
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "runtime/print.h"
#include "runtime/settings.h"

namespace vesk {

FILE* out_file;
FILE* in_file;
FILE* err_file;
FILE* log_file;
long log_style;
bool at_line_start = true;

unsigned short color_codes[c_NONE];
bool colors_disabled = true;

// ---------------------------------------------------------------------------
// The sinks.

static FILE* std_out() { return out_file ? out_file : stdout; }
static FILE* std_err() { return err_file ? err_file : stderr; }

static void std_putc(char c) {
  std::fputc(c, std_out());
  if (log_file) std::fputc(c, log_file);
}
static void std_puts(const char* s) {
  std::fputs(s, std_out());
  if (log_file) std::fputs(s, log_file);
}
static void std_flush() {
  std::fflush(std_out());
  if (log_file) std::fflush(log_file);
}
static void err_putc(char c) {
  std::fputc(c, std_err());
  if (log_file) std::fputc(c, log_file);
}
static void err_puts(const char* s) {
  std::fputs(s, std_err());
  if (log_file) std::fputs(s, log_file);
}
static void err_flush_file() {
  std::fflush(std_err());
  if (log_file) std::fflush(log_file);
}

// The string sink grows its buffer geometrically: a long conversion costs
// time linear in its length.
str_buffer* cur_strbuf;

static void strbuf_reserve(str_buffer* b, size_t extra) {
  size_t need = b->len + extra + 1;
  if (need <= b->cap) return;
  size_t cap = b->cap ? b->cap : 64;
  while (cap < need) cap *= 2;
  b->text = (char*)vesk_realloc(b->text, cap);
  b->cap = cap;
}
static void str_putc(char c) {
  str_buffer* b = cur_strbuf;
  strbuf_reserve(b, 1);
  b->text[b->len++] = c;
  b->text[b->len] = 0;
}
static void str_puts(const char* s) {
  str_buffer* b = cur_strbuf;
  size_t n = std::strlen(s);
  strbuf_reserve(b, n);
  std::memcpy(b->text + b->len, s, n + 1);
  b->len += n;
}
static void str_flush() {}

out_sink sink_standard = {std_putc, std_puts, std_flush, nullptr};
out_sink sink_error = {err_putc, err_puts, err_flush_file, nullptr};
out_sink sink_string = {str_putc, str_puts, str_flush, nullptr};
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
  in_file = stdin;
  err_file = stderr;
  if (flag) err_sink = &sink_error;
}

// ---------------------------------------------------------------------------
// The settings record.

const char default_prettyprinter[] = "tex2mail -TeX -noindent -ragged -by_par";
const char default_path[] = ".;C:;C:/wq";

interp_record interp_rec = {500000, {nullptr, 0, 0}, {nullptr, nullptr},
                            {nullptr, nullptr}, default_format, 0x64, 0,
                            nullptr, "? ", ""};

void interp_record_free() {
  interp_record* r = &interp_rec;
  if (r->hist.res) {
    for (long i = 0; i < r->hist.size; i++)
      if (r->hist.res[i]) bloc_kill_deep(r->hist.res[i]);
    vesk_free(r->hist.res);
  }
  r->hist = {nullptr, 0, 0};
  if (r->pp.file) std::fclose(r->pp.file);
  vesk_free(r->pp.cmd);
  r->pp = {nullptr, nullptr};
  if (r->path.dirs) {
    for (char** d = r->path.dirs; *d; d++) vesk_free(*d);
    vesk_free(r->path.dirs);
  }
  vesk_free(r->path.text);
  r->path = {nullptr, nullptr};
  vesk_free(r->help);
  r->help = nullptr;
}

void init_interp_record() {
  interp_record_free();
  interp_record* r = &interp_rec;
  r->prime_limit = 500000;
  r->hist.res = (GEN*)vesk_malloc(5000 * sizeof(GEN));
  std::memset(r->hist.res, 0, 5000 * sizeof(GEN));
  r->hist.size = 5000;
  r->hist.total = 0;
  r->pp.cmd = vesk_strdup(default_prettyprinter);
  r->path.text = vesk_strdup(default_path);
  r->fmt = default_format;
  r->flags = 0x64;
  r->lines = 0;
  const char* h = std::getenv("WQHELP");
  r->help = h ? vesk_strdup(h) : nullptr;
  std::strcpy(r->prompt, "? ");
  r->prompt_cont[0] = 0;
  for (int i = 0; i < c_NONE; i++) color_codes[i] = 0;
  colors_disabled = true;
}

// ---------------------------------------------------------------------------
// Colours.

void decode_color(long code, long* fg, long* bg, long* attr) {
  *fg = code & 15;
  *bg = (code >> 4) & 15;
  *attr = (code >> 8) & 15;
}

const char* term_color_string(int kind) {
  static char buf[32];
  if (colors_disabled) return "";
  long code = kind >= 0 && kind < c_NONE ? color_codes[kind] : 0xffff;
  if (code == 0xffff) {
    std::snprintf(buf, sizeof buf, "%c[0m", 27);
    return buf;
  }
  long fg, bg, a;
  decode_color(code, &fg, &bg, &a);
  fg = fg < 8 ? 30 + fg : 82 + fg;
  bg = bg < 8 ? 40 + bg : 92 + bg;
  if (code & 0x1000)
    std::snprintf(buf, sizeof buf, "%c[%ld;%ldm", 27, a, fg);
  else
    std::snprintf(buf, sizeof buf, "%c[%ld;%ld;%ldm", 27, a, fg, bg);
  return buf;
}

// Escapes reach the log only in the log style that keeps colours.
static void put_escape(const char* s) {
  if (!*s) return;
  FILE* saved = log_file;
  if (log_style != 2) log_file = nullptr;
  scope_exit back([&] { log_file = saved; });
  cur_sink->puts(s);
}

void term_color(int kind) { put_escape(term_color_string(kind)); }

// ---------------------------------------------------------------------------
// Wrapped printing of a message, with an optional marked part of the input
// and a pointer line under it.

static const char* skip_escape(const char* s) {
  // s points at ESC "[": the escape ends with the next 'm'
  const char* t = s + 2;
  while (*t && *t != 'm') t++;
  return *t ? t + 1 : t;
}

static long visible_len_n(const char* s, size_t n) {
  const char* e = s + n;
  long l = 0;
  while (s < e) {
    if (s[0] == 27 && s + 1 < e && s[1] == '[') {
      s = skip_escape(s);
      if (s > e) s = e;
    } else {
      l++;
      s++;
    }
  }
  return l;
}
static long visible_len(const char* s) { return visible_len_n(s, std::strlen(s)); }

static bool is_sep(char c) { return c == ' ' || c == '\n'; }

void print_prefixed_text(const char* s, const char* prefix, const char* marked) {
  const long maxlen = 79;
  long prelen = prefix ? visible_len(prefix) : 0;
  long linelen = prelen;
  if (prefix) out_puts(prefix);
  size_t n = std::strlen(s);
  char* word = (char*)vesk_malloc(n + 3);
  scope_exit release([&] { vesk_free(word); });
  auto wlen = [&](const char* w, size_t l) -> long {
    return marked ? visible_len_n(w, l) : (long)l;
  };
  auto new_line = [&] {
    out_putc('\n');
    if (prefix) out_puts(prefix);
    linelen = prelen;
  };
  const char* p = s;
  while (is_sep(*p)) p++;
  for (;;) {
    const char* q = p;
    while (*q && !is_sep(*q)) q++;
    const char* r = q;
    while (is_sep(*r)) r++;
    size_t l = (size_t)(q - p);
    std::memcpy(word, p, l);
    if (!*r) {  // the last word
      if (!marked && l && std::isalnum((unsigned char)word[l - 1])) word[l++] = '.';
      word[l] = 0;
      long wl = wlen(word, l);
      if (l && linelen + wl > maxlen) new_line();
      out_puts(word);
      linelen += wl;
      break;
    }
    word[l] = ' ';
    word[l + 1] = 0;
    long wl = wlen(word, l + 1);
    if (linelen + wl > maxlen) new_line();
    out_puts(word);
    linelen += wl;
    p = r;
  }
  if (!marked) {
    out_putc('\n');
    return;
  }
  long ml = visible_len(marked);
  if (linelen + ml > maxlen) {
    new_line();
    if (marked[0] == ' ' && marked[1]) {
      marked++;
      ml--;
    }
  }
  bool blank = marked[0] == ' ';
  term_color(c_OUTPUT);
  out_puts(marked);
  size_t mn = std::strlen(marked);
  if (!mn || marked[mn - 1] != '\n') out_putc('\n');
  term_color(c_ERR);
  long pad = linelen + (blank ? 1 : 0);
  for (long i = 0; i < pad; i++) out_putc(' ');
  out_putc('^');
  long dashes = ml - (blank ? 1 : 0);
  for (long i = 0; i < dashes; i++) out_putc('-');
  out_putc('\n');
}

void wait_return() {
  out_puts("---- (type RETURN to continue) ----");
  out_flush();
  // The user answers on the process's own terminal, never on a file being
  // read; without a terminal (a host feeding requests through a pipe) the
  // answer is that of the end of input.
  if (!isatty(0)) {
    out_putc('\n');
    return;
  }
  int c;
  do c = std::fgetc(stdin);
  while (c != EOF && c != '\n' && c != '\r');
  out_putc('\n');
}

// ---------------------------------------------------------------------------
// Formatted print.  The plain runs of a format go to vsnprintf whole; the
// format is cut only where vsnprintf must not see it: at %Z, whose object is
// printed in place, at %n, which stores nothing (a format must not write
// through the arguments), and at a conversion that vsnprintf does not
// know, printed as the text it is.  The arguments of each run are stepped
// over here, so that the next run starts at its own first argument, and no
// text that an argument supplies is ever read as a conversion.

static void print_object_raw(GEN x) {
  ulong av = avma;
  print_format f = interp_rec.fmt;
  f.mode = 0;
  if (print_prepare) x = print_prepare(x);
  bruti(x, &f, 1);
  avma = av;
}

// A copy of a va_list that ends with its scope.
struct arg_mark {
  va_list v;
  explicit arg_mark(va_list a) { va_copy(v, a); }
  ~arg_mark() { va_end(v); }
  arg_mark(const arg_mark&) = delete;
  arg_mark& operator=(const arg_mark&) = delete;
};

// Steps over the arguments of the conversion that starts at p (just past
// its '%'): the '*' widths and the value.  Returns the end of the
// conversion and its letter in *conv, 0 when p starts none that vsnprintf
// knows (the end is then that of the text to print as it stands).
static const char* step_conversion(const char* p, va_list* ap, char* conv) {
  *conv = 0;
  while (*p && std::strchr("-+ #0'", *p)) p++;
  auto number = [&] {
    if (*p == '*') {
      (void)va_arg(*ap, int);
      p++;
    } else
      while (std::isdigit((unsigned char)*p)) p++;
  };
  number();
  if (*p == '.') {
    p++;
    number();
  }
  // the length: ll and j are the 64-bit words, l, z and t the 32-bit ones
  bool wide = false, ldouble = false;
  if (*p == 'h') {
    p++;
    if (*p == 'h') p++;
  } else if (*p == 'l') {
    p++;
    if (*p == 'l') wide = true, p++;
  } else if (*p == 'L') ldouble = true, p++;
  else if (*p == 'j') wide = true, p++;
  else if (*p == 'z' || *p == 't') p++;
  if (!*p) return p;
  switch (*p) {
    case 'd': case 'i': case 'u': case 'o': case 'x': case 'X': case 'c':
      if (wide) (void)va_arg(*ap, long long);
      else (void)va_arg(*ap, int);
      break;
    case 'f': case 'F': case 'e': case 'E': case 'g': case 'G': case 'a': case 'A':
      if (ldouble) (void)va_arg(*ap, long double);
      else (void)va_arg(*ap, double);
      break;
    case 's': case 'p': case 'n': (void)va_arg(*ap, void*); break;
    default: return p + 1;
  }
  *conv = *p;
  return p + 1;
}

// Writes the run [from, to) of a format, its arguments starting at args.
static void put_run(const char* from, const char* to, va_list args) {
  if (from == to) return;
  size_t l = (size_t)(to - from);
  char small[256];
  char* run = l < sizeof small ? small : (char*)vesk_malloc(l + 1);
  scope_exit release_run([&] {
    if (run != small) vesk_free(run);
  });
  std::memcpy(run, from, l);
  run[l] = 0;
  char text[256];
  arg_mark once(args);
  int n = std::vsnprintf(text, sizeof text, run, once.v);
  if (n < 0) return;
  if ((size_t)n < sizeof text) {
    out_puts(text);
    return;
  }
  char* big = (char*)vesk_malloc((size_t)n + 1);
  scope_exit release([&] { vesk_free(big); });
  arg_mark again(args);
  std::vsnprintf(big, (size_t)n + 1, run, again.v);
  out_puts(big);
}

void vesk_vprintf(const char* fmt, va_list ap0) {
  arg_mark ap(ap0);
  const char* run = fmt;
  while (*run) {
    arg_mark first(ap.v);  // the first argument of this run
    const char* p = run;
    const char* end = nullptr;  // of the conversion that stops the run
    char conv = 0;
    while ((p = std::strchr(p, '%'))) {
      if (p[1] == 'Z') {
        end = p + 2;
        conv = 'Z';
        break;
      }
      if (p[1] == '%') {
        p += 2;
        continue;
      }
      end = step_conversion(p + 1, &ap.v, &conv);
      if (conv == 0 || conv == 'n') break;
      p = end;
      end = nullptr;
    }
    if (!p) p = run + std::strlen(run);
    put_run(run, p, first.v);
    if (!end) return;
    if (conv == 'Z') print_object_raw(va_arg(ap.v, GEN));
    else if (conv == 0)
      for (const char* q = p; q < end; q++) out_putc(*q);
    run = end;
  }
}

void vesk_printf(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  scope_exit end([&] { va_end(ap); });
  vesk_vprintf(fmt, ap);
}

void err_printf(const char* fmt, ...) {
  sink_guard g(err_sink);
  va_list ap;
  va_start(ap, fmt);
  scope_exit end([&] { va_end(ap); });
  vesk_vprintf(fmt, ap);
}

}  // namespace vesk
