/*
 * Turns the plain text form of the tables into objects and writes results back, so that tests can
 * compare strings. The readers share one cursor, taken by reference: each leaves it just past what
 * it consumed, and read_obj recurses on that for nested lists. The input is taken as well formed.
 */
#include "tests/polynomials/rgx_helpers.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace polytest {

using namespace vesk;

// Builds the value digit by digit and stops at the first other character: "-42," goes through 4
// and 42 to -42, with the cursor on the comma. No digits give 0.
GEN read_int(const char*& s) {
  bool neg = false;
  if (*s == '-') neg = true, s++;
  GEN z = gen_0;
  while (*s >= '0' && *s <= '9') {
    z = Z_add(Z_mul_uword(10, z), Z(*s - '0'));
    s++;
  }
  return neg ? Z_neg_copy(z) : z;
}

GEN read_obj(const char*& s, long var) {
  if (*s == '[') {
    s++;
    GEN c[512];
    long n = 0;
    while (*s != ']') {
      // Each nesting level moves to the next variable: "[[1,2],3]" read with var 0 is (1 + 2y) +
      // 3x.
      c[n++] = read_obj(s, var + 1);
      if (*s == ',') s++;
    }
    s++;
    GEN z = alloc_typed((ulong)n + 2, t_POL);
    z[1] = (long)(sign_field(1) | varn_field(var));
    for (long i = 0; i < n; i++) z[i + 2] = (long)c[i];
    // Drops leading zeros and corrects the sign set above, so "[]" and "[0]" become the zero
    // polynomial.
    return normalizepol(z);
  }
  if (std::strncmp(s, "Mod(", 4) == 0) {
    s += 4;
    GEN a = read_int(s);
    s++;
    GEN N = read_int(s);
    s++;
    return make_intmod(Z_mod(a, N), N);
  }
  GEN n = read_int(s);
  if (*s == '/') {
    s++;
    GEN d = read_int(s);
    return gquotient(n, d);
  }
  return n;
}

std::string str(GEN x, bool top) {
  switch (typ(x)) {
    case t_INT: return int_str(x);
    case t_FRAC: return int_str(comp(x, 1)) + "/" + int_str(comp(x, 2));
    // The modulus is component 1 and the residue component 2, so they are swapped to match the
    // text read_obj accepts.
    case t_INTMOD: return "Mod(" + str(comp(x, 2)) + "," + str(comp(x, 1)) + ")";
    case t_POLMOD: return "Mod(" + str(comp(x, 2)) + "," + str(comp(x, 1)) + ")";
    case t_COMPLEX: return "(" + str(comp(x, 1)) + "+" + str(comp(x, 2)) + "*I)";
    case t_RFRAC: return str(comp(x, 1)) + "/" + str(comp(x, 2));
    case t_POL: {
      long l = lg(x);
      if (l == 2) return top ? "[0]" : "0";
      if (l == 3 && !top) return str(comp(x, 2), false);
      std::string s = "[";
      for (long i = 2; i < l; i++) {
        if (i > 2) s += ",";
        s += str(comp(x, i), false);
      }
      return s + "]";
    }
    case t_VEC: case t_COL: case t_MAT: {
      std::string s = typ(x) == t_COL ? "col(" : typ(x) == t_MAT ? "mat(" : "vec(";
      for (long i = 1; i < lg(x); i++) {
        if (i > 1) s += ",";
        s += str(comp(x, i));
      }
      return s + ")";
    }
    default: return "<type " + std::to_string(typ(x)) + ">";
  }
}

// Follows leading coefficients down to a scalar: for (1 + 2y) + 4xy it divides by 4. x must not be
// the zero polynomial, which has no leading coefficient.
GEN monic_deep(GEN x) {
  GEN c = x;
  while (typ(c) == t_POL) c = comp(c, lg(c) - 1);
  return gquotient(x, c);
}

}  // namespace polytest
