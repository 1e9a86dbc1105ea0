// The printers of objects: raw, pretty matrix, two-dimensional and TeX.
#include <cctype>
#include <cstdio>
#include <cstring>

#include "kernel/kernel.h"
#include "runtime/print.h"
#include "runtime/settings.h"

namespace vesk {

// ---------------------------------------------------------------------------
// Names.

const char* type_name(long t) {
  static const char* const names[23] = {
      nullptr,  "t_INT",    "t_REAL", "t_INTMOD", "t_FRAC",  nullptr,  "t_COMPLEX", "t_PADIC",
      "t_QUAD", "t_POLMOD", "t_POL",  "t_SER",    nullptr,   "t_RFRAC", nullptr,    "t_QFR",
      "t_QFI",  "t_VEC",    "t_COL",  "t_MAT",    "t_LIST",  "t_STR",   "t_VECSMALL"};
  if (t < 0 || t > 22 || !names[t]) vesk_error(e_MISC, "unknown type %ld", t);
  return names[t];
}

const char* (*var_record_name)(long v);
GEN (*print_prepare)(GEN x);

const char* var_name(long v) {
  if (var_record_name) {
    if (const char* s = var_record_name(v)) return s;
  } else if (v == 0)
    return "x";
  if (v == 16383) return "#";
  static char buf[4][16];
  static int k;
  k = (k + 1) & 3;
  std::snprintf(buf[k], sizeof buf[k], "#<%d>", (int)v);
  return buf[k];
}

// The name of v in TeX: a trailing index becomes a subscript, x1 giving
// x_{1}; further runs of underscores separate indices, a_b_c giving
// a_{b,c}, and a longer run nests them in brackets.
static const char* tex_var_name(long v, char* buf) {
  const long size = 67;
  const char* s = var_record_name ? var_record_name(v) : v == 0 ? "x" : nullptr;
  if (!s) vesk_error(e_MISC, "this object uses debugging variables");
  if ((long)std::strlen(s) >= size) vesk_error(e_MISC, "TeX variable name too long");
  long n = 0;
  auto put = [&](char c) {
    if (n >= size - 1) vesk_error(e_MISC, "TeX variable name too long");
    buf[n++] = c;
  };
  auto repeat = [&](char c, long k) {
    for (long i = 0; i < k; i++) put(c);
  };
  while (std::isalpha((unsigned char)*s)) put(*s++);
  if (!*s) {
    buf[n] = 0;
    return buf;
  }
  long depth = 0;
  while (*s == '_') depth++, s++;
  if (!*s || std::isdigit((unsigned char)*s)) depth++;
  put('_');
  put('{');
  repeat('[', depth - 1);
  while (*s) {
    if (*s != '_') {
      put(*s++);
      continue;
    }
    long u = 0;
    while (*s == '_') u++, s++;
    repeat(']', (depth < u ? depth : u) - 1);
    put(',');
    repeat('[', u - 1);
    if (u > depth) depth = u;
  }
  repeat(']', depth - 1);
  put('}');
  buf[n] = 0;
  return buf;
}

// ---------------------------------------------------------------------------
// Small writers.

static void out_long(long n) {
  char b[16];
  std::snprintf(b, sizeof b, "%ld", n);
  out_puts(b);
}
static void out_int(GEN x, int minus) {
  ulong av = avma;
  out_puts(int_to_decstr(x, minus));
  avma = av;
}
static const char* comma(const print_format* f) { return f->spacing ? ", " : ","; }
static void out_comma(const print_format* f) { out_puts(comma(f)); }
static void out_power(long n) {  // "^n", nothing for the first power
  if (n != 1) {
    out_putc('^');
    out_long(n);
  }
}
static void out_tex_power(long n) {  // "^n" or "^{n}", nothing for the first power
  if (n == 1) return;
  char b[20];
  if (n >= 0 && n <= 9)
    std::snprintf(b, sizeof b, "^%ld", n);
  else
    std::snprintf(b, sizeof b, "^{%ld}", n);
  out_puts(b);
}

// ---------------------------------------------------------------------------
// The tests shared by the printers.

static bool isnull(GEN x) {
  switch (typ(x)) {
    case t_INT: return sgn(x) == 0;
    case t_FRAC: case t_RFRAC: return isnull(comp(x, 1));
    case t_COMPLEX: return isnull(comp(x, 1)) && isnull(comp(x, 2));
    case t_QUAD: return isnull(comp(x, 2)) && isnull(comp(x, 3));
    case t_POLMOD: return isnull(comp(x, 2));
    case t_POL:
      for (long i = lg(x) - 1; i > 1; i--)
        if (!isnull(comp(x, i))) return false;
      return true;
  }
  return false;
}

// +1 or -1 when x is that number, else 0.
static long isone(GEN x) {
  switch (typ(x)) {
    case t_INT: return lgefint(x) == 3 && (ulong)x[2] == 1 ? sgn(x) : 0;
    case t_FRAC: case t_RFRAC: return isone(comp(x, 1)) * isone(comp(x, 2));
    case t_COMPLEX: return isnull(comp(x, 2)) ? isone(comp(x, 1)) : 0;
    case t_QUAD: return isnull(comp(x, 3)) ? isone(comp(x, 2)) : 0;
    case t_POL:
      if (lg(x) == 2) return 0;
      for (long i = lg(x) - 1; i > 2; i--)
        if (!isnull(comp(x, i))) return 0;
      return isone(comp(x, 2));
  }
  return 0;
}

// A coefficient printed without parentheses: its sign (+1 or -1); 0 when
// it needs them.
static long isfactor(GEN x) {
  switch (typ(x)) {
    case t_INT: case t_REAL: return sgn(x) < 0 ? -1 : 1;
    case t_COMPLEX:
      if (isnull(comp(x, 1))) return isfactor(comp(x, 2));
      if (isnull(comp(x, 2))) return isfactor(comp(x, 1));
      return 0;
    case t_QUAD:
      if (isnull(comp(x, 2))) return isfactor(comp(x, 3));
      if (isnull(comp(x, 3))) return isfactor(comp(x, 2));
      return 0;
    case t_FRAC: case t_RFRAC: return isfactor(comp(x, 1));
    case t_PADIC: return sgn(comp(x, 4)) == 0 ? 1 : 0;
    case t_SER: return 0;  // a sum: O(y)*x would read as another object
    case t_POL: {
      GEN c = nullptr;
      for (long i = lg(x) - 1; i > 1; i--)
        if (!isnull(comp(x, i))) {
          if (c) return 0;
          c = comp(x, i);
        }
      return c ? isfactor(c) : 1;
    }
  }
  return 1;
}

// A denominator printed without parentheses.
static bool isdenom(GEN x) {
  switch (typ(x)) {
    case t_FRAC: case t_RFRAC: case t_PADIC: case t_SER: return false;
    case t_COMPLEX: return isnull(comp(x, 1)) && isdenom(comp(x, 2));
    case t_QUAD: return isnull(comp(x, 2)) && isdenom(comp(x, 3));
    case t_POL: {
      long k = -1;
      for (long i = lg(x) - 1; i > 1; i--)
        if (!isnull(comp(x, i))) {
          if (k >= 0) return false;
          k = i;
        }
      if (k < 0) return true;
      // a single term: 1/x^2 reads right, 1/2*x would not
      return k == 2 ? isdenom(comp(x, 2)) : isone(comp(x, k)) == 1;
    }
  }
  return true;
}

// Coefficients that a polynomial or a series leaves out.
static bool omitted_coeff(GEN c) {
  return isnull(c) || (typ(c) == t_INTMOD && sgn(comp(c, 2)) == 0);
}

static bool compat_old() { return compatible_level >= 2; }

// The digits of the unit of a p-adic, least significant first, into the
// vector of n slots (on the stack).
static GEN padic_digits(GEN x) {
  long r = precp(x);
  GEN d = alloc_typed((ulong)r + 1, t_VEC);
  GEN u = comp(x, 4), p = comp(x, 2);
  for (long i = 1; i <= r; i++) {
    GEN rem;
    u = Z_divrem(u, p, &rem);
    d[i] = (long)rem;
  }
  return d;
}

// The raw and TeX texts of a null object, of zero and of +-1, whatever the
// type; false when x is none of them.
static bool wr_null_zero_one(GEN x, int addsign) {
  if (!x) {
    out_puts("NULL");
    return true;
  }
  if (isnull(x)) {
    out_putc('0');
    return true;
  }
  if (long s = isone(x)) {
    out_puts(s < 0 && addsign ? "-1" : "1");
    return true;
  }
  return false;
}

// ---------------------------------------------------------------------------
// The shapes the three printers walk alike: sums of terms c*v^n (complex
// and quadratic numbers, polynomials, series) and p-adic expansions.  What
// tells the formats apart there is a table of tokens.

struct print_tokens {
  void (*coef)(GEN x, print_format* f, int addsign);  // the printer itself
  void (*power)(long n);      // the exponent of v^n, nothing for n = 1
  const char* times;          // between a coefficient and its variable
  const char* open;           // around a coefficient that needs parentheses
  const char* close;
  const char* term_break;     // before each further term
  const char* plus;           // the sign of a further term
  const char* minus;
  const char* plus_open;      // the sign of a further term in parentheses
  const char* before_O;       // between the terms of a series and its O()
  const char* O_one;          // O(1) of a series
  const char* digit_times;    // p-adic: between a digit and its power of p
  const char* unit_end;       // p-adic: after the digit of p^0
  const char* power_end;      // p-adic: after a power of p
  const char* digit_plus;     // p-adic: after each term
  const char* padic_O_one;    // p-adic: O(p^0), or null for that text
};

static void wr_name_power(const char* v, long n, const print_tokens& t) {
  out_puts(v);
  t.power(n);
}

// v^n of a term whose coefficient is +-1: 1 for n = 0.
static void wr_unit_term(const char* v, long n, const print_tokens& t) {
  if (n == 0)
    out_putc('1');
  else
    wr_name_power(v, n, t);
}

// A coefficient in parentheses.
static void wr_paren_coef(GEN c, print_format* f, const print_tokens& t) {
  out_puts(t.open);
  t.coef(c, f, 1);
  out_puts(t.close);
}

// What follows the coefficient of c*v^n, nothing for n = 0.
static void wr_times_power(const char* v, long n, const print_tokens& t) {
  if (n) {
    out_puts(t.times);
    wr_name_power(v, n, t);
  }
}

// The first term c*v^n of a sum; addsign says whether its sign is printed.
static void wr_lead_term(GEN c, const char* v, long n, print_format* f, int addsign,
                         const print_tokens& t) {
  long s = isone(c);
  if (s) {
    if (s < 0 && addsign) out_putc('-');
    wr_unit_term(v, n, t);
    return;
  }
  if (isfactor(c))
    t.coef(c, f, addsign);
  else
    wr_paren_coef(c, f, t);
  wr_times_power(v, n, t);
}

// A further term, with its sign.
static void wr_term(GEN c, const char* v, long n, print_format* f, const print_tokens& t) {
  out_puts(t.term_break);
  long s = isone(c);
  if (s) {
    out_puts(s > 0 ? t.plus : t.minus);
    wr_unit_term(v, n, t);
    return;
  }
  s = isfactor(c);
  if (s) {
    out_puts(s > 0 ? t.plus : t.minus);
    t.coef(c, f, 0);
  } else {
    out_puts(t.plus_open);
    wr_paren_coef(c, f, t);
  }
  wr_times_power(v, n, t);
}

// a + b*I, or a + b*w for a quadratic number.
static void wr_complex(GEN x, print_format* f, int addsign, const print_tokens& t) {
  long j = typ(x) == t_QUAD ? 2 : 1;
  GEN a = comp(x, j), b = comp(x, j + 1);
  const char* v = typ(x) == t_QUAD ? "w" : "I";
  if (!isnull(a)) {
    t.coef(a, f, addsign);
    if (!isnull(b)) wr_term(b, v, 1, f, t);
  } else
    wr_lead_term(b, v, 1, f, addsign, t);
}

// A polynomial from its leading term; the coefficients that print as
// nothing are left out, as they are from series.
static void wr_pol(GEN x, const char* v, print_format* f, int addsign, const print_tokens& t) {
  bool first = true;
  for (long i = lg(x) - 1; i > 1; i--) {
    GEN c = comp(x, i);
    if (omitted_coeff(c)) continue;
    if (first)
      wr_lead_term(c, v, i - 2, f, addsign, t);
    else
      wr_term(c, v, i - 2, f, t);
    first = false;
  }
  if (first) out_putc('0');
}

// The O(v^n) that ends a series.
static void wr_O(const char* v, long n, const print_tokens& t) {
  out_puts("O(");
  if (n == 0)
    out_puts(t.O_one);
  else
    wr_name_power(v, n, t);
  out_putc(')');
}

static void wr_ser(GEN x, const char* v, print_format* f, int addsign, const print_tokens& t) {
  long e = valp(x), n = lg(x) - 2;
  bool first = true;
  for (long i = 0; i < n; i++) {
    GEN c = comp(x, i + 2);
    if (omitted_coeff(c)) continue;
    if (first)
      wr_lead_term(c, v, e + i, f, addsign, t);
    else
      wr_term(c, v, e + i, f, t);
    first = false;
  }
  if (!first) out_puts(t.before_O);
  wr_O(v, e + n, t);
}

// The digits of a p-adic, least significant first, then its O().
static void wr_padic(GEN x, const print_tokens& t) {
  ulong av = avma;
  GEN p = comp(x, 2), d = padic_digits(x);
  long v = valp(x), r = precp(x);
  for (long i = 0; i < r; i++) {
    GEN c = comp(d, i + 1);
    long k = v + i;
    if (!sgn(c)) continue;
    if (!(isone(c) && k != 0)) {
      out_int(c, 1);
      out_puts(k == 0 ? t.unit_end : t.digit_times);
    }
    if (k != 0) {
      out_int(p, 1);
      t.power(k);
      out_puts(t.power_end);
    }
    out_puts(t.digit_plus);
  }
  out_puts("O(");
  if (v + r == 0 && t.padic_O_one)
    out_puts(t.padic_O_one);
  else {
    out_int(p, 1);
    t.power(v + r);
  }
  out_putc(')');
  avma = av;
}

// ---------------------------------------------------------------------------
// Raw printer.

static void raw_coef(GEN x, print_format* f, int addsign) { bruti(x, f, addsign); }

static print_tokens raw_tokens(const print_format* f) {
  const char* plus = f->spacing ? " + " : "+";
  return {.coef = raw_coef, .power = out_power, .times = "*", .open = "(", .close = ")",
          .term_break = "", .plus = plus, .minus = f->spacing ? " - " : "-", .plus_open = plus,
          .before_O = plus, .O_one = "1", .digit_times = "*", .unit_end = "", .power_end = "",
          .digit_plus = plus, .padic_O_one = nullptr};
}

static void wr_string_quoted(const char* s) {
  out_putc('"');
  char b[3] = {'\\', 0, 0};
  for (; *s; s++) {
    char c = *s;
    switch (c) {
      case '\\': case '"': b[1] = c; break;
      case 27: b[1] = 'e'; break;
      case '\n': b[1] = 'n'; break;
      case '\t': b[1] = 't'; break;
      default: out_putc(c); continue;
    }
    out_puts(b);
  }
  out_putc('"');
}

static void wr_vecsmall(GEN x, const print_format* f) {
  out_puts("Vecsmall([");
  for (long i = 1; i < lg(x); i++) {
    if (i > 1) out_comma(f);
    out_long(x[i]);
  }
  out_puts("])");
}

// The components from..to-1 of x, apart by sep, each by entry.
static void wr_components(GEN x, long from, long to, const char* open, const char* sep, const char* close,
                          print_format* f, void (*entry)(GEN, print_format*)) {
  out_puts(open);
  for (long i = from; i < to; i++) {
    if (i > from) out_puts(sep);
    entry(comp(x, i), f);
  }
  out_puts(close);
}

static void raw_entry(GEN x, print_format* f) { bruti(x, f, 1); }

// A type no printer knows: its first word.
static void wr_unknown(GEN x) {
  char b[16];
  std::snprintf(b, sizeof b, "%08lx  ", (ulong)x[0]);
  out_puts(b);
}

void bruti(GEN x, print_format* f, int addsign) {
  if (wr_null_zero_one(x, addsign)) return;
  long t = typ(x);
  switch (t) {
    case t_INT: out_int(x, addsign); return;
    case t_REAL: wr_real(f, x, addsign); return;
    case t_INTMOD: case t_POLMOD:
      out_puts(compat_old() ? "mod(" : "Mod(");
      bruti(comp(x, 2), f, 1);
      out_comma(f);
      bruti(comp(x, 1), f, 1);
      out_putc(')');
      return;
    case t_FRAC: case t_RFRAC: {
      GEN n = comp(x, 1), d = comp(x, 2);
      if (isfactor(n))
        bruti(n, f, addsign);
      else {
        out_putc('(');
        bruti(n, f, 1);
        out_putc(')');
      }
      out_putc('/');
      if (isdenom(d))
        bruti(d, f, 1);
      else {
        out_putc('(');
        bruti(d, f, 1);
        out_putc(')');
      }
      return;
    }
    case t_COMPLEX: case t_QUAD: wr_complex(x, f, addsign, raw_tokens(f)); return;
    case t_PADIC: wr_padic(x, raw_tokens(f)); return;
    case t_POL: wr_pol(x, var_name(varn(x)), f, addsign, raw_tokens(f)); return;
    case t_SER: wr_ser(x, var_name(varn(x)), f, addsign, raw_tokens(f)); return;
    case t_QFR: case t_QFI:
      wr_components(x, 1, t == t_QFR ? 5 : 4, compat_old() ? (t == t_QFR ? "qfr(" : "qfi(") : "Qfb(",
                    comma(f), ")", f, raw_entry);
      return;
    case t_VEC: case t_COL:
      wr_components(x, 1, lg(x), "[", comma(f), t == t_COL ? "]~" : "]", f, raw_entry);
      return;
    case t_MAT: {
      long nc = lg(x) - 1;
      if (nc == 0) {
        out_puts("[;]");
        return;
      }
      long nr = lg(comp(x, 1)) - 1;
      if (nr == 0) {
        char b[48];
        std::snprintf(b, sizeof b, compat_old() ? "matrix(0,%ld,j,k,0)" : "matrix(0,%ld)", nc);
        out_puts(b);
        return;
      }
      bool small = typ(comp(x, 1)) == t_VECSMALL;
      auto entry = [&](long i, long j) {
        if (small)
          out_long(comp(x, j)[i]);
        else
          bruti(mcoef(x, i, j), f, 1);
      };
      auto row = [&](long i) {
        for (long j = 1; j <= nc; j++) {
          if (j > 1) out_comma(f);
          entry(i, j);
        }
      };
      if (nr == 1) {
        out_puts(compat_old() ? "mat(" : "Mat(");
        if (nc == 1)
          entry(1, 1);
        else {
          out_putc('[');
          row(1);
          out_putc(']');
        }
        out_putc(')');
        return;
      }
      out_putc('[');
      for (long i = 1; i <= nr; i++) {
        if (i > 1) out_puts(f->spacing ? "; " : ";");
        row(i);
      }
      out_putc(']');
      return;
    }
    case t_LIST: wr_components(x, 2, lgeflist(x), "List([", comma(f), "])", f, raw_entry); return;
    case t_STR: wr_string_quoted((const char*)(x + 1)); return;
    case t_VECSMALL: wr_vecsmall(x, f); return;
    default: wr_unknown(x);
  }
}

// ---------------------------------------------------------------------------
// Pretty matrix.

// A matrix one row a line, entries apart by a space and rows by an empty
// line, in the pretty-matrix and two-dimensional forms.
static void wr_matrix_rows(GEN x, print_format* f, void (*entry)(GEN, print_format*)) {
  long nc = lg(x) - 1;
  if (nc == 0 || lg(comp(x, 1)) == 1) {
    out_puts("[;]\n");
    return;
  }
  long nr = lg(comp(x, 1)) - 1;
  bool small = typ(comp(x, 1)) == t_VECSMALL;
  out_putc('\n');
  for (long i = 1; i <= nr; i++) {
    out_putc('[');
    for (long j = 1; j <= nc; j++) {
      if (j > 1) out_putc(' ');
      if (small)
        out_long(comp(x, j)[i]);
      else
        entry(mcoef(x, i, j), f);
    }
    out_puts(i < nr ? "]\n\n" : "]\n");
  }
}

void matbruti(GEN x, print_format* f) {
  if (!x || typ(x) != t_MAT)
    bruti(x, f, 1);
  else
    wr_matrix_rows(x, f, raw_entry);
}

// ---------------------------------------------------------------------------
// TeX printer.

static void tex_coef(GEN x, print_format* f, int addsign) { texi(x, f, addsign); }

// Each further term of a sum on a line of its own, after a break mark in
// the style that asks for one.
static print_tokens tex_tokens(const print_format* f) {
  bool plain = f->tex_style & 2;
  return {.coef = tex_coef, .power = out_tex_power, .times = " ",
          .open = plain ? " (" : " \\left(", .close = plain ? ") " : "\\right) ",
          .term_break = f->tex_style & 4 ? "\n\\VESKbreak " : "\n", .plus = " + ", .minus = " - ",
          .plus_open = " +", .before_O = "+ ", .O_one = "1", .digit_times = "\\cdot", .unit_end = "",
          .power_end = "", .digit_plus = "+", .padic_O_one = nullptr};
}

void texi(GEN x, print_format* f, int addsign) {
  if (wr_null_zero_one(x, addsign)) return;
  long t = typ(x);
  switch (t) {
    case t_INT: case t_REAL: case t_QFR: case t_QFI: bruti(x, f, addsign); return;
    case t_INTMOD: case t_POLMOD:
      texi(comp(x, 2), f, 1);
      out_puts(" mod ");
      texi(comp(x, 1), f, 1);
      return;
    case t_FRAC: case t_RFRAC: {
      GEN n = comp(x, 1);
      long s = isfactor(n);
      if (s < 0 && addsign) out_putc('-');
      out_puts("\\frac{");
      texi(n, f, s ? 0 : 1);
      out_puts("}{");
      texi(comp(x, 2), f, 1);
      out_putc('}');
      return;
    }
    case t_COMPLEX: case t_QUAD: wr_complex(x, f, addsign, tex_tokens(f)); return;
    case t_PADIC: wr_padic(x, tex_tokens(f)); return;
    case t_POL: case t_SER: {
      char buf[67];
      const char* v = tex_var_name(varn(x), buf);
      if (t == t_POL)
        wr_pol(x, v, f, addsign, tex_tokens(f));
      else
        wr_ser(x, v, f, addsign, tex_tokens(f));
      return;
    }
    case t_VEC: case t_LIST: case t_VECSMALL: {
      long from = t == t_LIST ? 2 : 1, to = t == t_LIST ? lgeflist(x) : lg(x);
      out_puts("\\pmatrix{ ");
      for (long i = from; i < to; i++) {
        if (i > from) out_putc('&');
        if (t == t_VECSMALL)
          out_long(x[i]);
        else
          texi(comp(x, i), f, 1);
      }
      out_puts("\\cr}\n");
      return;
    }
    case t_COL:
      out_puts("\\pmatrix{ ");
      for (long i = 1; i < lg(x); i++) {
        texi(comp(x, i), f, 1);
        out_puts("\\cr\n");
      }
      out_putc('}');
      return;
    case t_MAT: {
      out_puts("\\pmatrix{\n ");
      long nc = lg(x) - 1, nr = nc ? lg(comp(x, 1)) - 1 : 0;
      bool small = nc && typ(comp(x, 1)) == t_VECSMALL;
      for (long i = 1; i <= nr; i++) {
        for (long j = 1; j <= nc; j++) {
          if (j > 1) out_putc('&');
          if (small)
            out_long(comp(x, j)[i]);
          else
            texi(mcoef(x, i, j), f, 1);
        }
        out_puts("\\cr\n ");
      }
      out_putc('}');
      return;
    }
    case t_STR: out_puts((const char*)(x + 1)); return;
    default: bruti(x, f, addsign);
  }
}

// ---------------------------------------------------------------------------
// Two-dimensional printer: no "*" between a coefficient and its variable,
// compound scalars in parentheses.

// -x for the types whose factor test can give a negative sign.
static GEN print_neg(GEN x) {
  switch (typ(x)) {
    case t_INT: return Z_neg_copy(x);
    case t_REAL: {
      GEN y = leaf_copy(x);
      if (sgn(y)) set_sgn(y, -sgn(y));
      return y;
    }
    case t_FRAC: case t_RFRAC: case t_COMPLEX: {
      GEN y = alloc_typed(3, typ(x));
      y[1] = (long)print_neg(comp(x, 1));
      y[2] = (long)(typ(x) == t_COMPLEX ? print_neg(comp(x, 2)) : comp(x, 2));
      return y;
    }
    case t_QUAD: {
      GEN y = alloc_typed(4, t_QUAD);
      y[1] = x[1];
      y[2] = (long)print_neg(comp(x, 2));
      y[3] = (long)print_neg(comp(x, 3));
      return y;
    }
    case t_POL: {
      long l = lg(x);
      GEN y = alloc_typed((ulong)l, t_POL);
      y[1] = x[1];
      for (long i = 2; i < l; i++) y[i] = (long)print_neg(comp(x, i));
      return y;
    }
  }
  return x;
}

// A coefficient: compound ones carry their own parentheses, and a further
// term's sign stands before it, so a negative one is printed negated.
static void sori_coef(GEN c, print_format* f, int addsign) {
  if (!addsign && isfactor(c) < 0) c = print_neg(c);
  sori(c, f);
}

static const print_tokens sori_tokens = {
    .coef = sori_coef, .power = out_power, .times = " ", .open = "", .close = "", .term_break = "",
    .plus = " + ", .minus = " - ", .plus_open = " + ", .before_O = " + ", .O_one = " 1",
    .digit_times = "*", .unit_end = " ", .power_end = " ", .digit_plus = "+ ", .padic_O_one = " 1"};

static void sori_int(GEN x, long width) {
  ulong av = avma;
  const char* s = sgn(x) ? int_to_decstr(x, 1) : "0";
  for (long k = width - (long)std::strlen(s); k > 0; k--) out_putc(' ');
  out_puts(s);
  avma = av;
}

void sori(GEN x, print_format* f) {
  if (!x) {
    out_puts("NULL");
    return;
  }
  long t = typ(x);
  if (t == t_INT) {
    sori_int(x, f->width);
    return;
  }
  if (t != t_COL && t != t_MAT) f->width = 0;
  bool close = false;
  switch (t) {
    case t_FRAC:
      if (sgn(comp(x, 1)) < 0) out_putc('-');
      [[fallthrough]];
    case t_INTMOD: case t_COMPLEX: case t_PADIC: case t_QUAD: case t_POLMOD:
    case t_POL: case t_SER: case t_RFRAC: case t_VECSMALL:
      out_putc('(');
      close = true;
  }
  ulong av = avma;
  switch (t) {
    case t_REAL: wr_real(f, x, 1); break;
    case t_STR: wr_string_quoted((const char*)(x + 1)); break;
    case t_LIST: wr_components(x, 2, lgeflist(x), "List(", ", ", ")\n", f, sori); break;
    case t_INTMOD: case t_POLMOD: {
      GEN r = comp(x, 2);
      if (t == t_INTMOD && sgn(r) < 0) r = Z_add(r, comp(x, 1));
      sori(r, f);
      out_puts(" mod ");
      sori(comp(x, 1), f);
      break;
    }
    case t_FRAC:
      out_int(comp(x, 1), 0);
      out_puts(" /");
      out_int(comp(x, 2), 0);
      break;
    case t_RFRAC:
      sori(comp(x, 1), f);
      out_puts(" / ");
      sori(comp(x, 2), f);
      break;
    case t_COMPLEX: case t_QUAD: wr_complex(x, f, 1, sori_tokens); break;
    case t_POL: {
      long l = lg(x);
      if (l == 2) {
        out_putc('0');
        break;
      }
      const char* v = var_name(varn(x));
      wr_lead_term(comp(x, l - 1), v, l - 3, f, 1, sori_tokens);
      for (long i = l - 2; i > 1; i--)
        if (!omitted_coeff(comp(x, i))) wr_term(comp(x, i), v, i - 2, f, sori_tokens);
      break;
    }
    case t_SER: {
      const char* v = var_name(varn(x));
      long e = valp(x), n = lg(x) - 2;
      if (n > 0) {
        wr_lead_term(comp(x, 2), v, e, f, 1, sori_tokens);
        for (long i = 1; i < n; i++)
          if (!omitted_coeff(comp(x, i + 2))) wr_term(comp(x, i + 2), v, e + i, f, sori_tokens);
        out_puts(" + ");
      }
      wr_O(v, e + n, sori_tokens);
      break;
    }
    case t_PADIC: wr_padic(x, sori_tokens); break;
    case t_QFR: case t_QFI: wr_components(x, 1, t == t_QFR ? 5 : 4, "{", ", ", "}\n", f, sori); break;
    case t_VEC: wr_components(x, 1, lg(x), "[", ", ", "]", f, sori); break;
    case t_COL:
      if (lg(x) == 1) {
        out_puts("[]\n");
        break;
      }
      out_putc('\n');
      for (long i = 1; i < lg(x); i++) {
        out_putc('[');
        sori(comp(x, i), f);
        out_puts("]\n");
      }
      break;
    case t_MAT: wr_matrix_rows(x, f, sori); break;
    case t_VECSMALL: wr_vecsmall(x, f); break;
    default: wr_unknown(x);
  }
  avma = av;
  if (close) out_putc(')');
}

// ---------------------------------------------------------------------------

void gen_output(GEN x, print_format* f) {
  if (!f) f = &interp_rec.fmt;
  ulong av = avma;
  if (print_prepare) x = print_prepare(x);
  switch (f->mode) {
    case 1: matbruti(x, f); break;
    case 2: case 3: sori(x, f); break;
    case 4: texi(x, f, 1); break;
    default: bruti(x, f, 1);
  }
  avma = av;
}

}  // namespace vesk
