/*
 * Converts between short texts and library objects for the tests. G runs a recursive-descent
 * parser in which expr calls term, term calls factor and factor calls atom, while atom returns to
 * expr for parentheses, list entries and the arguments of Mat and Mod. They share one cursor that
 * only moves forward, and values are computed while the text is read, so no syntax tree is built.
 * S goes the other way, and error_message reduces a printed error report to its bare text.
 */
#include "tests/linalg/helpers.h"

#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "runtime/print.h"

namespace lt {

using namespace vesk;

namespace {

struct parser {
  const char* s;

  void blanks() {
    while (*s == ' ') s++;
  }
  // A mismatch consumes blanks only, so callers can try one character after another.
  bool eat(char c) {
    blanks();
    if (*s != c) return false;
    s++;
    return true;
  }
  void need(char c) {
    if (!eat(c)) throw std::runtime_error(std::string("expected ") + c + " at " + s);
  }

  // Builds the polynomial 0 + 1*v: two header words, then the coefficients from the constant term
  // upwards. The sign field marks it as nonzero.
  static GEN monomial(long v) {
    GEN z = alloc_typed(4, t_POL);
    z[1] = (long)(sign_field(1) | varn_field(v));
    z[2] = (long)gen_0;
    z[3] = (long)gen_1;
    return z;
  }

  GEN number() {
    const char* b = s;
    bool real = false;
    // A sign belongs to the number only right after an 'e': 1e-30 is one number, while 1-3 stops
    // after the 1. The test s > b keeps s[-1] inside the token.
    while ((*s >= '0' && *s <= '9') || *s == '.' || *s == 'e' ||
           ((*s == '-' || *s == '+') && s > b && s[-1] == 'e')) {
      if (*s == '.' || *s == 'e') real = true;
      s++;
    }
    std::string t(b, s);
    if (real) return dbltor(std::strtod(t.c_str(), nullptr));
    GEN z = gen_0;
    // Built digit by digit, so the size is not bounded by a machine word: 207 goes through 2, 20
    // and 207.
    for (char c : t) z = Z_add_sword(Z_mul_sword(10, z), c - '0');
    return z;
  }

  GEN list() {
    // after '['
    blanks();
    if (eat(']')) return alloc_typed(1, eat('~') ? t_COL : t_VEC);
    if (*s == ';') {
      s++;
      need(']');
      return alloc_typed(1, t_MAT);
    }
    // Room for 64 rows of 64 entries, which the texts must not exceed.
    GEN rows[64][64];
    long nr = 0, nc = 0, cur = 0;
    for (;;) {
      rows[nr][cur++] = expr();
      if (eat(',')) continue;
      if (eat(';')) {
        // The first row fixes the width, so nothing is compared while nr is 0.
        if (nr && cur != nc) throw std::runtime_error("ragged matrix");
        nc = cur;
        nr++;
        cur = 0;
        continue;
      }
      need(']');
      break;
    }
    // Without a semicolon the list is a vector, even with one entry; a matrix of one row has to be
    // written with Mat.
    if (!nr) {
      GEN v = alloc_typed((ulong)cur + 1, t_VEC);
      for (long i = 0; i < cur; i++) v[i + 1] = (long)rows[0][i];
      if (eat('~')) set_typ(v, t_COL);
      return v;
    }
    if (cur != nc) throw std::runtime_error("ragged matrix");
    nr++;
    GEN m = alloc_typed((ulong)nc + 1, t_MAT);
    // The text is read by rows, but a matrix is stored as a vector of columns.
    for (long j = 0; j < nc; j++) {
      GEN c = alloc_typed((ulong)nr + 1, t_COL);
      for (long i = 0; i < nr; i++) c[i + 1] = (long)rows[i][j];
      m[j + 1] = (long)c;
    }
    return m;
  }

  GEN atom() {
    blanks();
    char c = *s;
    if ((c >= '0' && c <= '9') || c == '.') return number();
    if (c == '(') {
      s++;
      GEN z = expr();
      need(')');
      return z;
    }
    if (c == '[') {
      s++;
      return list();
    }
    if (c == '"') {
      const char* b = ++s;
      while (*s != '"') s++;
      std::string t(b, s++);
      return str_from_cstr(t.c_str());
    }
    if (!std::strncmp(s, "Mat(", 4)) {
      s += 4;
      GEN a = expr();
      need(')');
      return Mat(a);
    }
    if (!std::strncmp(s, "Mod(", 4)) {
      s += 4;
      GEN a = expr();
      need(',');
      GEN N = expr();
      need(')');
      if (typ(N) == t_INT) return make_intmod(Z_mod(gremainder(a, N), N), N);
      // Only a polynomial in the variable of N is reduced; anything else is kept as it stands.
      GEN r = typ(a) == t_POL && varn(a) == varn(N) ? gremainder(a, N) : a;
      return make_polmod(r, N);
    }
    s++;
    switch (c) {
      case 'x': return monomial(0);
      case 'y': return monomial(1);
      case 't': return monomial(2);
      case 'I': return gi;
      default: throw std::runtime_error(std::string("unexpected ") + c);
    }
  }

  GEN factor() {
    GEN a = atom();
    if (eat('^')) {
      blanks();
      long n = std::strtol(s, const_cast<char**>(&s), 10);
      GEN z = gen_1;
      for (long i = 0; i < n; i++) z = gtimes(z, a);
      return z;
    }
    return a;
  }

  GEN term() {
    GEN a;
    // The sign is applied after the power, so -x^2 is -(x^2). It is accepted only at the start of
    // a term: 2*-3 throws.
    if (eat('-'))
      a = negation(factor());
    else
      a = factor();
    for (;;) {
      if (eat('*'))
        a = gtimes(a, factor());
      else if (eat('/'))
        a = gquotient(a, factor());
      else
        return a;
    }
  }

  GEN expr() {
    eat('+');
    GEN a = term();
    for (;;) {
      if (eat('+'))
        a = gplus(a, term());
      else if (eat('-'))
        a = gminus(a, term());
      else
        return a;
    }
  }
};

}  // namespace

GEN G(const char* text) {
  parser p{text};
  GEN z = p.expr();
  p.blanks();
  if (*p.s) throw std::runtime_error(std::string("trailing text: ") + p.s);
  return z;
}

std::string S(GEN x) {
  // A copy, so the mode set here does not leak into the default format.
  print_format f = default_format;
  f.mode = 0;
  char* c = gen_to_cstr_fmt(x, &f);
  std::string r(c);
  vesk_free(c);
  return r;
}

std::string error_message(void (*f)(void*), void* data) {
  bool raised = false;
  std::string r = testsupport::error_output_of(f, data, &raised);
  if (!raised) return "";
  while (!r.empty() && (r.back() == '\n' || r.back() == ' ')) r.pop_back();
  size_t k = r.find("***");
  if (k != std::string::npos) {
    k += 3;
    while (k < r.size() && r[k] == ' ') k++;
    r = r.substr(k);
  }
  if (!r.empty() && r.back() == '.') r.pop_back();
  return r;
}

}  // namespace lt
