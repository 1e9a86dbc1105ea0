// Conversions of any object to a power series, a vector, a column or a
// vector of machine words.
#include <cstring>

#include "generic/generic_local.h"
#include "interpreter/interpreter.h"
#include "polynomials/polynomials.h"

namespace vesk {

// ---------------------------------------------------------------------------
// Power series.

[[noreturn]] static void err_gtoser_var() {
  vesk_error(e_MISC, "main variable must have higher priority in gtoser");
}

// Every coefficient of the series x copied, the shared zero kept.
static GEN copy_coeffs(GEN x) {
  // The words of x are overwritten in place, so x must be a series the caller has just built, not
  // one that others still read.
  for (long i = 2; i < lg(x); i++)
    if (x[i] != (long)gen_0) x[i] = (long)gdup(comp(x, i));
  return x;
}

// Compares x's main variable w with v, a smaller number meaning higher priority. With w < v the
// series is taken inside each component, with w = v x itself is expanded, and otherwise x is
// constant in v and becomes a single-coefficient expansion. Scalars get NO_VARIABLE and so take
// the last path.
GEN pol_to_ser(GEN x, long v, long n) {
  long t = typ(x);
  long w = (t == t_POL || t == t_SER) ? varn(x) : t == t_RFRAC ? varn(comp(x, 2)) : NO_VARIABLE;
  if (w < v) {
    long l = lg(x);
    GEN z = alloc_typed((ulong)l, t);
    long fc = first_comp(t);
    for (long i = 1; i < fc; i++) z[i] = x[i];
    for (long i = fc; i < l; i++) z[i] = (long)gtoser(comp(x, i), v, n);
    return z;
  }
  if (w == v) {
    if (t == t_SER) return gdup(x);
    if (t == t_POL) {
      // A t_POL of two words has no coefficients: it is zero, and its expansion is O(v^n).
      if (lg(x) == 2) return zero_ser(v, n);
      // The length counts the two codewords, so n = 16 asks for 18 words, that is 16 coefficients.
      return greffe(x, n + 2, 1);
    }
    return rfrac_to_ser(x, v, n);
  }
  return scalar_to_ser(x, v, n);
}

// Numerator and denominator are expanded separately to the same n and then divided as series. The
// two expansions are scratch, which gc_result reclaims.
GEN rfrac_to_ser(GEN x, long v, long n) {
  ulong av = avma;
  GEN a = pol_to_ser(comp(x, 1), v, n);
  GEN b = pol_to_ser(comp(x, 2), v, n);
  return gc_result(av, gquotient(a, b));
}

GEN gtoser(GEN x, long v, long n) {
  if (v < 0) v = 0;
  long t = typ(x);
  if (t < t_POL) return scalar_to_ser(x, v, n);
  switch (t) {
    case t_SER: {
      long w = varn(x);
      // A series in a variable of higher priority is converted coefficient by coefficient, whereas
      // a polynomial or rational function in such a variable is refused below.
      if (w < v) return map_components(x, [&](GEN c) { return gtoser(c, v, n); });
      if (w == v) return gdup(x);
      return scalar_to_ser(x, v, n);
    }
    case t_POL:
      if (varn(x) < v) err_gtoser_var();
      if (varn(x) > v) return scalar_to_ser(x, v, n);
      return copy_coeffs(pol_to_ser(x, v, n));
    case t_RFRAC: {
      if (varn(comp(x, 2)) < v) err_gtoser_var();
      return rfrac_to_ser(x, v, n);
    }
    case t_QFR: case t_QFI: case t_VEC: case t_COL: case t_MAT: {
      long l = t == t_QFR ? 4 : lg(x);  // a real form without its distance
      // The entries become coefficients in v, so none may contain v or a variable of higher
      // priority. Constants report 32767 from gvar and pass.
      for (long i = 1; i < l; i++)
        if (gvar(comp(x, i)) <= v) err_gtoser_var();
      // Leading exact zeros are turned into valuation instead of being stored. [0, 0, 5, 7] stops
      // at k = 3 with e = 2, and gives 5v^2 + 7v^3 + O(v^4).
      long k = 1;
      while (k < l && gtestexact0(comp(x, k))) k++;
      long e = k - 1;
      // With no entry left, the vector's length is the precision: [0, 0] gives O(v^2), and an
      // empty vector O(v^0).
      if (k == l) return zero_ser(v, e);
      GEN z = alloc_typed((ulong)(l - k + 2), t_SER);
      z[1] = (long)(varn_field(v) | valp_field(e));
      for (long i = k; i < l; i++) z[i - k + 2] = (long)gdup(comp(x, i));
      // The first kept entry is not an exact zero but may still be an inexact one such as 0.0; the
      // nonzero flag then stays clear.
      if (!gtestzero(comp(z, 2))) set_sgn(z, 1);
      return z;
    }
    default:
      vesk_error(e_TYPE, "gtoser");
  }
}

GEN Ser(GEN x, long v) { return gtoser(x, v, series_prec); }

// Expands in the object's own main variable. A series comes back as the same object, not a copy,
// so callers must not change the result in place, and they must test for null.
GEN gtoser_default(GEN x) {
  switch (typ(x)) {
    case t_POL:
      return pol_to_ser(x, varn(x), series_prec);
    case t_RFRAC: {
      long v = varn(comp(x, 2));
      return rfrac_to_ser(x, v, series_prec);
    }
    case t_SER:
      return x;
    default:
      return nullptr;
  }
}

// ---------------------------------------------------------------------------
// Vectors.

GEN Vec(GEN x) {
  if (!x) return alloc_typed(1, t_VEC);
  long t = typ(x);
  if (t < t_POL || t == t_RFRAC) return make_vec1(gdup(x));
  switch (t) {
    case t_STR: {
      const char* s = (const char*)(x + 1);
      long n = (long)std::strlen(s);
      GEN z = alloc_typed((ulong)n + 1, t_VEC);
      char c[2] = {0, 0};
      for (long i = 0; i < n; i++) {
        c[0] = s[i];
        z[i + 1] = (long)gstr_new(c);
      }
      return z;
    }
    case t_QFR: case t_QFI: case t_VEC: case t_COL: case t_MAT: {
      long l = lg(x);
      GEN z = alloc_typed((ulong)l, t_VEC);
      for (long i = 1; i < l; i++) z[i] = (long)gdup(comp(x, i));
      return z;
    }
    case t_POL: {
      long l = lg(x);
      GEN z = alloc_typed((ulong)l - 1, t_VEC);
      // Coefficients are stored from the constant term up, and the vector lists them from the
      // leading one down: x^2 + 3 gives [1, 0, 3]. The zero polynomial gives an empty vector.
      for (long i = 1; i < l - 1; i++) z[i] = (long)gdup(comp(x, l - i));
      return z;
    }
    case t_LIST: {
      // A list keeps its length in use apart from its allocated one, hence lgeflist. Its entries
      // start at word 2, so they move down by one.
      long l = lgeflist(x);
      GEN z = alloc_typed((ulong)(l > 2 ? l - 1 : 1), t_VEC);
      for (long i = 2; i < l; i++) z[i - 1] = (long)gdup(comp(x, i));
      return z;
    }
    case t_VECSMALL: {
      long l = lg(x);
      GEN z = alloc_typed((ulong)l, t_VEC);
      for (long i = 1; i < l; i++) z[i] = (long)int_from_word(x[i]);
      return z;
    }
    case t_SER: {
      long l = lg(x);
      if (l == 2) return make_vec1(gen_0);
      GEN z = alloc_typed((ulong)l - 1, t_VEC);
      // Coefficients keep their ascending order, but the valuation is lost: 5v^2 + 7v^3 + O(v^4)
      // gives [5, 7].
      for (long i = 2; i < l; i++) z[i - 1] = (long)gdup(comp(x, i));
      return z;
    }
    default:
      vesk_error(e_TYPE, "gtovec");
  }
}

GEN Col(GEN x) {
  if (x && typ(x) == t_MAT) {
    // A matrix becomes the column of its rows, each a t_VEC. The row count is read from the first
    // column, so a matrix without columns gives an empty column.
    long n = lg(x), m = n > 1 ? lg(comp(x, 1)) : 1;
    GEN z = alloc_typed((ulong)m, t_COL);
    for (long i = 1; i < m; i++) {
      GEN r = alloc_typed((ulong)n, t_VEC);
      for (long j = 1; j < n; j++) r[j] = (long)gdup(mcoef(x, i, j));
      z[i] = (long)r;
    }
    return z;
  }
  GEN z = Vec(x);
  // Retyping in place is possible because Vec allocates a new outer object on each path that
  // returns.
  set_typ(z, t_COL);
  return z;
}

GEN Vecsmall(GEN x) {
  if (!x) return alloc_typed(1, t_VECSMALL);
  switch (typ(x)) {
    case t_VECSMALL:
      return leaf_copy(x);
    case t_INT:
      return make_vecsmall1(int_to_word(x));
    case t_STR: {
      const char* s = (const char*)(x + 1);
      long n = (long)std::strlen(s);
      GEN z = alloc_typed((ulong)n + 1, t_VECSMALL);
      // Bytes are read as signed, so one above 127 gives a negative word: 0xE9 becomes -23.
      for (long i = 0; i < n; i++) z[i + 1] = (long)(signed char)s[i];
      return z;
    }
    case t_VEC: case t_COL: {
      long l = lg(x);
      GEN z = alloc_typed((ulong)l, t_VECSMALL);
      for (long i = 1; i < l; i++) {
        GEN c = comp(x, i);
        // entries are read as integers: anything else has no word to give
        if (typ(c) != t_INT) vesk_error(e_TYPE, "vectosmall");
        z[i] = int_to_word(c);
      }
      return z;
    }
    default:
      vesk_error(e_TYPE, "vectosmall");
  }
}

}  // namespace vesk
