// Algebraic conjugates, norms and traces of objects of every type, the
// vector of conjugates of an algebraic number, and the size measures (L2
// and L1 norms) used throughout the library.
#include "linalg/linalg_local.h"
#include "polfactor/polfactor.h"

namespace vesk {

using namespace lin;

// Conjugates, norms, traces and absolute values are computed by switching on the type of the
// argument, recursing into the components of containers and raising an error for types a function
// does not handle. The conjugate is the base of much of the rest: norms and traces of rational
// functions multiply or add x and its conjugate, and real_part strips what is then zero. Residues
// modulo a polynomial T go another way, through a resultant for the norm and power sums of the
// roots for the trace. Functions that build temporaries save avma first and hand their result to
// gc_result, so that only the result stays on the stack.
static inline bool quad_beta_nonzero(GEN q) { return sgn(comp(comp(q, 1), 3)) != 0; }

// ---------------------------------------------------------------------------
// Conjugates.

GEN gconj(GEN x) {
  switch (typ(x)) {
    case t_INT: case t_REAL: case t_INTMOD: case t_FRAC: case t_PADIC:
      return gdup(x);
    case t_COMPLEX: {
      GEN z = alloc_typed(3, t_COMPLEX);
      z[1] = (long)gdup(comp(x, 1));
      z[2] = (long)negation(comp(x, 2));
      return z;
    }
    case t_QUAD: {
      GEN a = comp(x, 2), b = comp(x, 3);
      GEN z = alloc_typed(4, t_QUAD);
      z[1] = (long)gdup(comp(x, 1));
      // The roots w, w' of the defining polynomial add up to 0, or to 1 when its linear
      // coefficient is nonzero (taken to be -1). In the second case a + bw goes to (a + b) - bw,
      // so 2 + 3w becomes 5 - 3w.
      z[2] = (long)(quad_beta_nonzero(x) ? gplus(a, b) : gdup(a));
      z[3] = (long)negation(b);
      return z;
    }
    case t_POLMOD: {
      GEN T = comp(x, 1);
      long d = lg(T) - 3;
      // Modulo a T of degree below 2 a residue is its own conjugate. Above degree 2 there are
      // several other conjugates and no single answer, hence the error.
      if (d < 2) return gdup(x);
      if (d > 2) vesk_error(e_TYPE, "gconj");
      GEN z = alloc_typed(3, t_POLMOD);
      z[1] = (long)gdup(T);
      z[2] = (long)quadmod_conj(comp(x, 2), T);
      return z;
    }
    case t_POL: case t_SER: case t_RFRAC: case t_VEC: case t_COL: case t_MAT:
      return map_components(x, gconj);
    default:
      vesk_error(e_TYPE, "gconj");
  }
}

// ---------------------------------------------------------------------------
// Norms.

// The real part: integers, reals and fractions themselves, the first part
// of a complex or quadratic number, componentwise on polynomials, series
// and vectors; n conj(d) / (d conj(d)) read by parts for a rational
// function.
static GEN real_part(GEN x) {
  switch (typ(x)) {
    case t_INT: case t_REAL: case t_FRAC:
      return gdup(x);
    case t_COMPLEX:
      return gdup(comp(x, 1));
    case t_QUAD:
      return gdup(comp(x, 2));
    // The leading coefficient may be purely imaginary, as in iX + 1, and its real part 0 has to be
    // dropped to keep the polynomial normalised.
    case t_POL: return normalizepol(map_components(x, real_part));
    case t_SER: return normalize(map_components(x, real_part));
    case t_VEC: case t_COL: case t_MAT:
      return map_components(x, real_part);
    case t_RFRAC: {
      ulong av = avma;
      GEN n = comp(x, 1), d = comp(x, 2), cd = gconj(d);
      // For 1/(X + i) the two products are X - i and X^2 + 1, which gives X/(X^2 + 1).
      return gc_result(av, gquotient(real_part(gtimes(n, cd)), real_part(gtimes(d, cd))));
    }
    default:
      vesk_error(e_TYPE, "greal/gimag");
  }
}

static GEN pow_small(GEN x, long n) { return gpow_int1(x, (ulong)n); }

GEN gnorm(GEN x) {
  switch (typ(x)) {
    case t_INT: return Z_sqr(x);
    case t_REAL: return R_mul(x, x);
    case t_FRAC: return sqr(x);
    case t_COMPLEX: return cx_normsq(x);
    case t_QUAD: return quad_normsq(x);
    case t_POLMOD: {
      ulong av = avma;
      GEN T = comp(x, 1), A = comp(x, 2);
      // A residue that is constant in T's variable has equal conjugates, so the norm is A to the
      // degree of T.
      if (typ(A) != t_POL) return pow_small(A, lg(T) - 3);
      GEN R = subresall(T, A, nullptr), lc = comp(T, lg(T) - 1);
      // The resultant is lc^deg(A) times the product of A over the roots of T, so that power is
      // divided out. With T = 2X^2 - 1 and A = X it is -1, and the norm is -1/2. The zero test
      // also keeps the exponent from being -1, which pow_small would cast to a huge unsigned
      // number.
      if (!gtestone(lc) && !gtestzero(A)) R = gquotient(R, pow_small(lc, lg(A) - 3));
      return gc_result(av, R);
    }
    case t_POL: case t_SER: case t_RFRAC: {
      ulong av = avma;
      return gc_result(av, real_part(gtimes(x, gconj(x))));
    }
    case t_VEC: case t_COL: case t_MAT:
      return map_components(x, gnorm);
    default:
      vesk_error(e_TYPE, "gnorm");
  }
}

// Nested vectors and the columns of a matrix are summed down to their scalars. A polynomial is not
// a container here: it goes to gnorm and yields a polynomial, not a sum over its coefficients.
GEN gnorml2(GEN x) {
  long t = typ(x);
  if (t != t_VEC && t != t_COL && t != t_MAT) return gnorm(x);
  long l = lg(x);
  if (l == 1) return gen_0;
  ulong av = avma, lim = gc_limit(av);
  GEN s = gnorml2(comp(x, 1));
  for (long i = 2; i < l; i++) {
    s = gplus(s, gnorml2(comp(x, i)));
    // The running sum s is the only temporary still needed, so the stack can be compacted here.
    if (avma < lim) {
      if (debugmem_level > 1) vesk_warn(e_WARNMEM, "gnorml2");
      s = gc_result(av, s);
    }
  }
  return gc_result(av, s);
}

GEN gnorml2_prec(GEN x, long prec) {
  ulong av = avma;
  GEN y = gtimes(x, real_one(prec));
  if (typ(y) == t_POL) {
    long l = lg(y);
    // Coefficients start at index 2 and column entries at index 1, hence the length l - 1 and the
    // shift. As a column, the polynomial gets the sum of squares of its coefficients from gnorml2.
    GEN c = alloc_typed((ulong)l - 1, t_COL);
    for (long i = 2; i < l; i++) c[i - 1] = y[i];
    y = c;
  }
  return gc_result(av, gnorml2(y));
}

// ---------------------------------------------------------------------------
// Traces.

// The power sums s_0, ..., s_(n-1) of the roots of T of degree n (Newton).
static GEN newton_sums(GEN T) {
  long n = lg(T) - 3;
  GEN s = alloc_typed((ulong)n + 1, t_VEC);
  s[1] = (long)int_from_word(n);
  GEN lc = comp(T, n + 2);
  for (long k = 1; k < n; k++) {
    ulong av = avma;
    // s_k sits at s[k + 1] and the coefficient of X^i at T[i + 2]. For T = 2X^2 - 3X + 1, s_0 = 2
    // and the step k = 1 gives -(-3)/2 = 3/2, the sum of the roots 1 and 1/2.
    GEN a = gmulsg(k, comp(T, n - k + 2));
    for (long i = 1; i < k; i++) a = gplus(a, gtimes(comp(T, n - i + 2), comp(s, k - i + 1)));
    a = negation(a);
    if (!gtestone(lc)) a = gquotient(a, lc);
    s[k + 1] = (long)gc_result(av, a);
  }
  return s;
}

// Replaces X^k by V[k + 1] in x, so V needs an entry for each coefficient of x. With power sums in
// V this is the trace, by linearity.
GEN pol_eval_powers(GEN x, GEN V) {
  if (typ(x) != t_POL) return gtimes(x, comp(V, 1));
  long l = lg(x);
  if (l == 2) return gen_0;
  ulong av = avma;
  GEN s = gtimes(comp(x, 2), comp(V, 1));
  for (long k = 1; k + 2 < l; k++) s = gplus(s, gtimes(comp(x, k + 2), comp(V, k + 1)));
  return gc_result(av, s);
}

GEN gtrace(GEN x) {
  switch (typ(x)) {
    case t_INT: case t_REAL: case t_FRAC:
      // A rational or real number counts as a complex one with zero imaginary part, so its trace
      // is x + x: 5 gives 10.
      return gmul2n(x, 1);
    case t_COMPLEX:
      return gmul2n(comp(x, 1), 1);
    case t_QUAD: {
      ulong av = avma;
      GEN a2 = gmul2n(comp(x, 2), 1);
      return quad_beta_nonzero(x) ? gc_result(av, gplus(a2, comp(x, 3))) : a2;
    }
    case t_POLMOD: {
      GEN T = comp(x, 1), A = comp(x, 2);
      long n = lg(T) - 3;
      if (typ(A) != t_POL || varn(A) != varn(T)) return gmulsg(n, A);
      ulong av = avma;
      // newton_sums supplies just n entries, so A must first be brought below degree n.
      if (lg(A) - 2 > n) A = gremainder(A, T);
      return gc_result(av, pol_eval_powers(A, newton_sums(T)));
    }
    case t_POL: case t_SER:
      return map_components(x, gtrace);
    case t_RFRAC: {
      ulong av = avma;
      return gc_result(av, gplus(x, gconj(x)));
    }
    case t_VEC: case t_COL:
      return map_components(x, gtrace);
    case t_MAT: {
      long n = lg(x) - 1;
      if (!n) return gen_0;
      if (nrows(x) != n) vesk_error(e_NOTSQUARE, "gtrace");
      if (n == 1) return gdup(mcoef(x, 1, 1));
      ulong av = avma;
      GEN s = mcoef(x, 1, 1);
      // Diagonal entries are added as they stand, without gtrace: a diagonal of 1 and 2 gives 3,
      // not 6.
      for (long i = 2; i <= n; i++) s = gplus(s, mcoef(x, i, i));
      return gc_result(av, s);
    }
    default:
      vesk_error(e_TYPE, "gtrace");
  }
}

// ---------------------------------------------------------------------------
// Conjugate vectors.

GEN conjvec(GEN x, long prec) {
  (void)prec;
  switch (typ(x)) {
    case t_INT: case t_INTMOD: case t_FRAC:
      return make_col1(gdup(x));
    case t_COMPLEX: case t_QUAD:
      return make_col2(gdup(x), gconj(x));
    case t_POLMOD: {
      GEN T = comp(x, 1);
      long n = lg(T) - 3;
      if (n < 1) return empty_col();
      GEN p = nullptr;
      for (long i = 2; i < lg(T); i++) {
        GEN c = comp(T, i);
        switch (typ(c)) {
          case t_INT: case t_FRAC: break;
          // One coefficient with a modulus is enough to choose the finite field case below; plain
          // integers may stand beside it.
          case t_INTMOD: p = comp(c, 1); break;
          default: vesk_error(e_MISC, "not a rational polynomial in conjvec");
        }
      }
      ulong av = avma;
      if (!p) {
        // over Q: the values of A at the complex roots of T
        GEN r = roots_tidy(T, prec), A = comp(x, 2);
        GEN z = alloc_typed((ulong)lg(r), t_COL);
        for (long i = 1; i < lg(r); i++) z[i] = (long)poleval(A, (GEN)r[i]);
        return gc_result(av, z);
      }
      GEN z = alloc_typed((ulong)n + 1, t_COL);
      z[1] = (long)x;
      // Over the field of p elements the conjugates are x, x^p, x^(p^2) and so on, each the p-th
      // power of the one before.
      for (long i = 2; i <= n; i++) z[i] = (long)gpow_Z(comp(z, i - 1), p);
      // z[1] is the argument itself, so the full copy is what makes the result independent of it.
      return gc_result(av, gdup(z));
    }
    case t_VEC: case t_COL: {
      long l = lg(x);
      GEN z = alloc_typed((ulong)l, t_MAT);
      for (long i = 1; i < l; i++) {
        z[i] = (long)conjvec(comp(x, i), prec);
        // The conjugate columns form one matrix, so they must have equal length.
        if (i > 1 && lg(comp(z, i)) != lg(comp(z, 1)))
          vesk_error(e_MISC, "incompatible field degrees in conjvec");
      }
      return z;
    }
    default:
      vesk_error(e_TYPE, "conjvec");
  }
}

// ---------------------------------------------------------------------------
// L1 norms.

static GEN real_abs(GEN x) {
  GEN z = leaf_copy(x);
  // The sign is changed on the copy, and a zero keeps sign 0.
  if (sgn(z)) set_sgn(z, 1);
  return z;
}

// |x| of a real-valued scalar, exactly when x is exact.
static GEN exact_abs(GEN x) {
  switch (typ(x)) {
    case t_INT: return Z_abs_copy(x);
    case t_REAL: return real_abs(x);
    case t_FRAC: {
      GEN z = alloc_typed(3, t_FRAC);
      z[1] = (long)Z_abs_copy(comp(x, 1));
      z[2] = (long)gdup(comp(x, 2));
      return z;
    }
    // Null tells abs_at that the type needs more than a change of sign.
    default: return nullptr;
  }
}

// The generic absolute value at precision prec: vectors componentwise.
static GEN abs_at(GEN x, long prec) {
  GEN a = exact_abs(x);
  if (a) return a;
  switch (typ(x)) {
    case t_COMPLEX: {
      ulong av = avma;
      GEN n = cx_normsq(x);
      // The square root is taken of a real, so an exact square is converted first: 3 + 4i gives
      // 25, then 5.0 at precision prec.
      if (typ(n) == t_INT || typ(n) == t_FRAC) n = gtofp(n, prec);
      return gc_result(av, R_sqrt_abs(n));
    }
    case t_QUAD: {
      ulong av = avma;
      return gc_result(av, abs_at(quad_to_real(x, prec), prec));
    }
    case t_VEC: case t_COL: case t_MAT: {
      return map_components(x, [&](GEN c) { return abs_at(c, prec); });
    }
    default:
      vesk_error(e_TYPE, "gnorml1");
  }
}

GEN gnorml1(GEN x, long prec) {
  switch (typ(x)) {
    case t_INT: case t_REAL: case t_FRAC: case t_COMPLEX: case t_QUAD:
      return abs_at(x, prec);
    case t_POL: case t_VEC: case t_COL: case t_MAT: {
      ulong av = avma;
      GEN s = gen_0;
      for (long i = first_comp(typ(x)); i < lg(x); i++) s = gplus(s, abs_at(comp(x, i), prec));
      return gc_result(av, s);
    }
    default:
      vesk_error(e_TYPE, "gnorml1");
  }
}

// A cheaper size measure than gnorml1: a complex number counts as |re| + |im|, with no square
// root, so 3 + 4i gives an exact 7 where gnorml1 gives 5.0.
GEN QuickNormL1(GEN x, long prec) {
  switch (typ(x)) {
    case t_INT: case t_REAL: case t_FRAC:
      return exact_abs(x);
    case t_COMPLEX: case t_QUAD: {
      ulong av = avma;
      // The parts of a quadratic number start at index 2, since index 1 holds its polynomial.
      long f = typ(x) == t_COMPLEX ? 1 : 2;
      return gc_result(av, gplus(QuickNormL1(comp(x, f), prec), QuickNormL1(comp(x, f + 1), prec)));
    }
    case t_POL: case t_VEC: case t_COL: case t_MAT: {
      ulong av = avma;
      GEN s = gen_0;
      for (long i = first_comp(typ(x)); i < lg(x); i++) s = gplus(s, QuickNormL1(comp(x, i), prec));
      return gc_result(av, s);
    }
    case t_INTMOD: case t_PADIC: case t_POLMOD: case t_SER: case t_RFRAC:
      return gdup(x);
    default:
      vesk_error(e_TYPE, "QuickNormL1");
  }
}

}  // namespace vesk
