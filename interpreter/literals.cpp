// Literal readers: integers (by divide and conquer for long ones), reals
// with their fraction and decimal exponent, strings with their escapes.
#include <cctype>
#include <cstring>

#include "interpreter/interpreter_local.h"
#include "kernel/kernel.h"

namespace vesk {

static ulong read_word(const char* s, long n) {
  ulong w = 0;
  for (long i = 0; i < n; i++) w = 10 * w + (ulong)(s[i] - '0');
  return w;
}

// Up to a few hundred digits: nine at a time from the left, the value kept
// by one collection every sixteen chunks.
static GEN digits_short(const char* s, long n) {
  ulong av = avma;
  long k = n % 9 ? n % 9 : 9;
  GEN z = int_from_uword(read_word(s, k));
  s += k;
  n -= k;
  for (long i = 1; n > 0; i++, s += 9, n -= 9) {
    z = Z_add_uword_mul(read_word(s, 9), 1000000000UL, z);
    if (!(i & 15)) z = gerepile_int(av, z);
  }
  return gerepile_int(av, z);
}

constexpr long SHORT_DIGITS = 360;

// pow[k] = 10^(9 2^k); value of s[0..n) as hi 10^(9 2^k) + lo with the
// largest block of 9 2^k digits below n for lo.
static GEN digits_split(const char* s, long n, GEN* pow) {
  if (n <= SHORT_DIGITS) return digits_short(s, n);
  long k = 0;
  while (9L << (k + 1) < n) k++;
  long m = 9L << k;
  ulong av = avma;
  GEN hi = digits_split(s, n - m, pow);
  GEN lo = digits_split(s + n - m, m, pow);
  return gerepile_int(av, Z_add(Z_mul(hi, pow[k]), lo));
}

// The integer of n decimal digits; subquadratic in n for long texts.
static GEN digits_to_int(const char* s, long n) {
  while (n > 1 && *s == '0') s++, n--;
  if (n <= SHORT_DIGITS) return digits_short(s, n);
  ulong av = avma;
  GEN pow[32];
  long k = 0;
  pow[0] = int_from_uword(1000000000UL);
  while (9L << (k + 1) < n) {
    pow[k + 1] = Z_sqr(pow[k]);
    k++;
  }
  return gerepile_int(av, digits_split(s, n, pow));
}

static GEN pow10_int(long e) {
  GEN r = gen_1, b = int_from_uword(10);
  while (e) {
    if (e & 1) r = Z_mul(r, b);
    e >>= 1;
    if (e) b = Z_sqr(b);
  }
  return r;
}

GEN number_read(const char*& p) {
  const char* s = p;
  while (std::isdigit((unsigned char)*p)) p++;
  long n = p - s;
  if (!n) return gen_0;
  return digits_to_int(s, n);
}

GEN real_read(GEN y, long prec, const char*& p) {
  long e = 0;
  bool dot = false, exponent = false;
  if (*p == '.') {
    char c = p[1];
    if (std::isalpha((unsigned char)c) && c != 'e' && c != 'E') return y;  // 1.pol: a member
    p++;
    dot = true;
    const char* f = p;
    while (std::isdigit((unsigned char)*p)) p++;
    long nf = p - f;
    if (nf) {
      y = Z_add(Z_mul(y, pow10_int(nf)), digits_to_int(f, nf));
      e = -nf;
    }
  }
  if (*p == 'e' || *p == 'E') {
    exponent = true;
    p++;
    long s = 1;
    if (*p == '+') p++;
    else if (*p == '-') {
      s = -1;
      p++;
    }
    long ex = 0;
    for (int i = 0; i < 9 && std::isdigit((unsigned char)*p); i++) ex = 10 * ex + (*p++ - '0');
    e += s * ex;
  } else if (!dot)
    return y;
  if (!sgn(y)) {
    if (!exponent) return real_zero_prec(prec);
    long ex = e >= 1 ? (long)(e / 0.3010299956639812) : -(long)(-e / 0.3010299956639812 + 1.0);
    return real_zero_expo(ex);
  }
  long l = lgefint(y) > prec ? lgefint(y) : prec;
  if (!e) return real_from_int(y, l);
  GEN m = real_from_int(y, l + 1);
  GEN t = R_pow_uword(10, (ulong)(e > 0 ? e : -e), l + 1);
  return real_from_real(e > 0 ? R_mul(m, t) : R_div(m, t), l);
}

// ---------------------------------------------------------------------------
// Strings.

// Copies the body of a string literal from p (just after the opening
// quote) to out, translating the escapes; p ends after the closing quote.
static char* string_copy(const char*& p, char* out) {
  for (;;) {
    char c = *p;
    if (!c) break;  // the caller has checked that the quote closes
    if (c == '\\') {
      c = p[1];
      if (!c) vesk_error(e_MISC, "unfinished string");
      p += 2;
      *out++ = c == 'n' ? '\n' : c == 't' ? '\t' : c == 'e' ? '\033' : c;
      continue;
    }
    if (c == '"') {
      if (p[1] == '"') {
        *out++ = '"';
        p += 2;
        continue;
      }
      p++;
      break;
    }
    *out++ = c;
    p++;
  }
  *out = 0;
  return out;
}

// Length of the raw body of the literal at p (at the opening quote), or -1
// when the text ends first.
static long string_raw_length(const char* p) {
  const char* q = p + 1;
  for (;;) {
    char c = *q;
    if (!c) return -1;
    if (c == '\\') {
      q += q[1] ? 2 : 1;
      continue;
    }
    if (c == '"') {
      if (q[1] != '"') return q - (p + 1);
      q += 2;
      continue;
    }
    q++;
  }
}

GEN read_string_literal() {
  long n = string_raw_length(P.pos);
  if (n < 0) {
    P.pos += std::strlen(P.pos);
    err_expected_char('"');
  }
  GEN z = alloc_typed((ulong)(1 + (n + 4) / 4), t_STR);
  P.pos++;
  string_copy(P.pos, (char*)(z + 1));
  return z;
}

void skip_string() {
  long n = string_raw_length(P.pos);
  if (n < 0) {
    P.pos += std::strlen(P.pos);
    err_expected_char('"');
  }
  const char* q = P.pos + 1;
  while (*q != '"' || q[1] == '"') q += (*q == '\\' || *q == '"') ? 2 : 1;
  P.pos = q + 1;
}

GEN gstr_new(const char* s) {
  size_t n = std::strlen(s);
  GEN z = alloc_typed((ulong)(1 + (n + 4) / 4), t_STR);
  std::memcpy(z + 1, s, n + 1);
  return z;
}

// A text growing in memory from the allocator; the final text is copied to
// the stack.
struct text_buffer {
  char* s = nullptr;
  long len = 0, cap = 0;
  ~text_buffer() { vesk_free(s); }
  void reserve(long extra) {
    if (len + extra + 1 <= cap) return;
    long c = cap ? cap : 64;
    while (c < len + extra + 1) c *= 2;
    s = (char*)vesk_realloc(s, (size_t)c);
    cap = c;
  }
  void add(const char* t, long n) {
    reserve(n);
    std::memcpy(s + len, t, (size_t)n);
    len += n;
  }
  // a t_STR on the stack, so that the stack stays a sequence of objects
  char* to_stack() {
    GEN z = alloc_typed((ulong)(1 + (len + 4) / 4), t_STR);
    char* t = (char*)(z + 1);
    if (len) std::memcpy(t, s, (size_t)len);
    t[len] = 0;
    return t;
  }
};

char* read_raw_text(long* len) {
  P.raw_mark = P.pos;
  text_buffer b;
  while (*P.pos && *P.pos != ',' && *P.pos != ')') {
    if (*P.pos == '"') {
      long n = string_raw_length(P.pos);
      if (n < 0) {
        P.pos += std::strlen(P.pos);
        err_expected_char('"');
      }
      b.reserve(n);
      P.pos++;
      char* e = string_copy(P.pos, b.s + b.len);
      b.len = e - b.s;
      continue;
    }
    b.add(P.pos++, 1);
  }
  if (len) *len = b.len;
  return b.to_stack();
}

// Items of a string argument: a name without a record stands for itself,
// anything else is evaluated and written as text.
char* read_string_items(long* len) {
  text_buffer b;
  while (*P.pos && *P.pos != ',' && *P.pos != ')') {
    if (std::isalpha((unsigned char)*P.pos)) {
      long n = ident_length(P.pos);
      char c = P.pos[n];
      if ((c == '"' || c == ',' || c == ')') && !ident_lookup(P.pos, main_hash) &&
          !(compatible_level == 1 && ident_lookup(P.pos, older_hash))) {
        b.add(P.pos, n);
        P.pos += n;
        continue;
      }
    }
    ulong av = avma;
    GEN x = expr();
    if (P.brk) break_error("break not allowed here (expanding string)");
    char* t = gen_to_cstr(x);
    scope_exit release([&] { vesk_free(t); });
    b.add(t, (long)std::strlen(t));
    avma = av;
  }
  if (len) *len = b.len;
  return b.to_stack();
}

}  // namespace vesk
