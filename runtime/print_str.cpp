// Conversion of objects to text, and the commands Str, Strtex and Strchr.
#include <cstring>

#include "runtime/print.h"
#include "runtime/settings.h"

namespace vesk {

// Puts a fresh string buffer in force for the scope.  The previous sink,
// buffer and line-end flag come back on every path, an error included, so
// that nothing is ever printed into a buffer that has been released.
namespace {
struct string_capture {
  out_sink* sink;
  str_buffer* buf;
  bool line;
  str_buffer mine;
  string_capture() : sink(cur_sink), buf(cur_strbuf), line(at_line_start) {
    mine.text = (char*)vesk_malloc(64);
    mine.text[0] = 0;
    mine.len = 0;
    mine.cap = 64;
    cur_strbuf = &mine;
    cur_sink = &sink_string;
  }
  ~string_capture() {
    cur_sink = sink;
    cur_strbuf = buf;
    at_line_start = line;
    vesk_free(mine.text);
  }
  char* take() {
    char* t = mine.text;
    mine.text = nullptr;
    return t;
  }
  string_capture(const string_capture&) = delete;
  string_capture& operator=(const string_capture&) = delete;
};
}  // namespace

char* gen_to_cstr_fmt(GEN x, print_format* f) {
  if (typ(x) == t_STR) return vesk_strdup((const char*)(x + 1));
  string_capture cap;
  gen_output(x, f);
  return cap.take();
}

char* gen_to_cstr(GEN x) { return gen_to_cstr_fmt(x, nullptr); }

GEN str_from_cstr(const char* s) {
  size_t n = std::strlen(s);
  GEN z = alloc_typed((ulong)(n / sizeof(long) + 2), t_STR);
  std::memcpy(z + 1, s, n + 1);
  return z;
}

// A t_STR made from a text of vesk_malloc, released on every path.
static GEN str_from_owned(char* s) {
  scope_exit release([&] { vesk_free(s); });
  return str_from_cstr(s);
}

GEN gen_to_gstr(GEN x) {
  if (typ(x) == t_STR) return str_from_cstr((const char*)(x + 1));
  print_format f = interp_rec.fmt;
  f.spacing = 0;
  f.mode = 0;
  return str_from_owned(gen_to_cstr_fmt(x, &f));
}

// The texts of the objects of v concatenated, strings as they stand.
static GEN str_concat(GEN v, int mode) {
  ulong av = avma;
  print_format f = interp_rec.fmt;
  f.mode = mode;
  long n = lg(v) - 1;
  if (n == 1) {
    char* s = gen_to_cstr_fmt(comp(v, 1), &f);
    avma = av;
    return str_from_owned(s);
  }
  // the parts, kept in one growing text
  str_buffer all = {nullptr, 0, 0};
  scope_exit release([&] { vesk_free(all.text); });
  all.text = (char*)vesk_malloc(1);
  all.text[0] = 0;
  all.cap = 1;
  for (long i = 1; i <= n; i++) {
    char* s = gen_to_cstr_fmt(comp(v, i), &f);
    scope_exit release_part([&] { vesk_free(s); });
    size_t l = std::strlen(s);
    if (all.len + l + 1 > all.cap) {
      size_t cap = all.cap;
      while (all.len + l + 1 > cap) cap *= 2;
      all.text = (char*)vesk_realloc(all.text, cap);
      all.cap = cap;
    }
    std::memcpy(all.text + all.len, s, l + 1);
    all.len += l;
  }
  avma = av;
  return str_from_cstr(all.text);
}

GEN Str(GEN v) { return str_concat(v, 0); }
GEN Strtex(GEN v) { return str_concat(v, 4); }

static char char_of_code(GEN c) {
  long k = int_to_word(c);
  if (k <= 0 || k > 255) vesk_error(e_MISC, "out of range in integer -> character conversion (%ld)", k);
  return (char)k;
}

GEN Strchr(GEN x) {
  long t = typ(x);
  if (t == t_VEC || t == t_COL || t == t_VECSMALL) {
    long n = lg(x) - 1;
    for (long i = 1; i <= n; i++)  // checked before anything is made
      if (t != t_VECSMALL && typ(comp(x, i)) != t_INT) vesk_error(e_TYPE, "Strchr");
    GEN z = alloc_typed((ulong)(n / sizeof(long) + 2), t_STR);
    char* s = (char*)(z + 1);
    for (long i = 1; i <= n; i++) {
      long k = x[i];
      if (t != t_VECSMALL) {
        s[i - 1] = char_of_code(comp(x, i));
        continue;
      }
      if (k <= 0 || k > 255)
        vesk_error(e_MISC, "out of range in integer -> character conversion (%ld)", k);
      s[i - 1] = (char)k;
    }
    s[n] = 0;
    return z;
  }
  if (t != t_INT) vesk_error(e_TYPE, "Strchr");
  char s[2] = {char_of_code(x), 0};
  return str_from_cstr(s);
}

}  // namespace vesk
