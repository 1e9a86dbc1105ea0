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
// Formatted print.  The format is walked once: each conversion is expanded
// with its own argument and written out at once, and %Z prints its object
// in place, so no text that an argument supplies is ever read as a
// conversion.

static void print_object_raw(GEN x) {
  ulong av = avma;
  print_format f = interp_rec.fmt;
  f.mode = 0;
  if (print_prepare) x = print_prepare(x);
  bruti(x, &f, 1);
  avma = av;
}

// Writes one conversion of the standard kinds; cspec is NUL-terminated.
template <class T>
static void put_conversion(const char* cspec, T v) {
  char small[128];
  int n = std::snprintf(small, sizeof small, cspec, v);
  if (n < 0) return;
  if ((size_t)n < sizeof small) {
    out_puts(small);
    return;
  }
  char* big = (char*)vesk_malloc((size_t)n + 1);
  scope_exit release([&] { vesk_free(big); });
  std::snprintf(big, (size_t)n + 1, cspec, v);
  out_puts(big);
}

void vesk_vprintf(const char* fmt, va_list ap0) {
  va_list ap;
  va_copy(ap, ap0);
  scope_exit end([&] { va_end(ap); });
  char lit[256];
  size_t nl = 0;
  auto flush_lit = [&] {
    if (nl) {
      lit[nl] = 0;
      out_puts(lit);
      nl = 0;
    }
  };
  const char* p = fmt;
  while (*p) {
    if (*p != '%') {
      lit[nl++] = *p++;
      if (nl == sizeof lit - 1) flush_lit();
      continue;
    }
    flush_lit();
    const char* start = p++;
    if (*p == 'Z') {
      print_object_raw(va_arg(ap, GEN));
      p++;
      continue;
    }
    if (*p == '%') {
      out_putc('%');
      p++;
      continue;
    }
    // flags, width, precision, length and conversion
    char cspec[64];
    size_t ns = 0;
    cspec[ns++] = '%';
    while (*p && std::strchr("-+ #0'", *p) && ns < 16) cspec[ns++] = *p++;
    auto number = [&] {
      if (*p == '*') {
        ns += (size_t)std::snprintf(cspec + ns, sizeof cspec - ns, "%d", va_arg(ap, int));
        p++;
      } else
        while (std::isdigit((unsigned char)*p) && ns < 40) cspec[ns++] = *p++;
    };
    number();
    if (*p == '.') {
      cspec[ns++] = *p++;
      number();
    }
    int lng = 0;  // 1 h, 2 hh, 3 l, 4 ll, 5 L, 6 z, 7 j, 8 t
    if (*p == 'h') {
      lng = 1, p++;
      if (*p == 'h') lng = 2, p++;
    } else if (*p == 'l') {
      lng = 3, p++;
      if (*p == 'l') lng = 4, p++;
    } else if (*p == 'L') lng = 5, p++;
    else if (*p == 'z') lng = 6, p++;
    else if (*p == 'j') lng = 7, p++;
    else if (*p == 't') lng = 8, p++;
    char conv = *p;
    if (!conv) {  // a format that ends inside a conversion: print it as text
      out_puts(start);
      break;
    }
    p++;
    // the argument's type decides the length modifier written out
    auto finish = [&](const char* len, char c) {
      size_t l = std::strlen(len);
      std::memcpy(cspec + ns, len, l);
      cspec[ns + l] = c;
      cspec[ns + l + 1] = 0;
    };
    bool is_long = lng == 3 || lng == 6 || lng == 7 || lng == 8;
    switch (conv) {
      case 'd': case 'i':
        if (lng == 4) {
          finish("ll", 'd');
          put_conversion(cspec, va_arg(ap, long long));
        } else if (lng == 7) {
          finish("ll", 'd');
          put_conversion(cspec, (long long)va_arg(ap, intmax_t));
        } else if (is_long) {
          finish("l", 'd');
          put_conversion(cspec, va_arg(ap, long));
        } else {
          finish("", 'd');
          int v = va_arg(ap, int);
          if (lng == 1) v = (short)v;
          if (lng == 2) v = (signed char)v;
          put_conversion(cspec, v);
        }
        break;
      case 'u': case 'o': case 'x': case 'X':
        if (lng == 4) {
          finish("ll", conv);
          put_conversion(cspec, va_arg(ap, unsigned long long));
        } else if (lng == 7) {
          finish("ll", conv);
          put_conversion(cspec, (unsigned long long)va_arg(ap, uintmax_t));
        } else if (is_long) {
          finish("l", conv);
          put_conversion(cspec, va_arg(ap, unsigned long));
        } else {
          finish("", conv);
          unsigned v = va_arg(ap, unsigned);
          if (lng == 1) v = (unsigned short)v;
          if (lng == 2) v = (unsigned char)v;
          put_conversion(cspec, v);
        }
        break;
      case 'f': case 'F': case 'e': case 'E': case 'g': case 'G': case 'a': case 'A':
        if (lng == 5) {
          finish("L", conv);
          put_conversion(cspec, va_arg(ap, long double));
        } else {
          finish("", conv);
          put_conversion(cspec, va_arg(ap, double));
        }
        break;
      case 'c':
        finish("", 'c');
        put_conversion(cspec, va_arg(ap, int));
        break;
      case 's': {
        finish("", 's');
        const char* s = va_arg(ap, const char*);
        put_conversion(cspec, s ? s : "(null)");
        break;
      }
      case 'p':
        finish("", 'p');
        put_conversion(cspec, va_arg(ap, void*));
        break;
      case 'n':  // stores nothing: a format must not write through the arguments
        (void)va_arg(ap, void*);
        break;
      default: {  // not a conversion: the text as it stands
        char t[80];
        size_t l = (size_t)(p - start) < sizeof t - 1 ? (size_t)(p - start) : sizeof t - 1;
        std::memcpy(t, start, l);
        t[l] = 0;
        out_puts(t);
      }
    }
  }
  flush_lit();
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
