// Negation with and without sharing, binary exponents and the floating
// value of exact and quadratic numbers.
#include "generic/generic_local.h"

namespace vesk {

// Both public negations enter one recursive routine, and the share flag they pass travels down
// with the recursion: it decides whether unchanged parts, such as moduli and denominators, are
// copied or pointed at by the result. gexpo recurses over components too, but yields one binary
// size estimate. Floating conversion starts in gtofp, which hands quadratic numbers to
// quad_to_real; there a root of the defining polynomial is built from its discriminant and
// combined with the two coordinates.
static GEN neg_rec(GEN x, bool share);

// x itself when sharing, else a copy.
static GEN keep(GEN x, bool share) { return share ? x : gdup(x); }

static GEN neg_rec(GEN x, bool share) {
  // Zero leaves here, so the modular cases below can subtract from the modulus without producing
  // the modulus itself as a residue.
  if (gtestzero(x)) return keep(x, share);
  long t = typ(x);
  switch (t) {
    case t_INT:
      return Z_neg_copy(x);
    case t_REAL: {
      // A fresh copy is needed even when sharing, because the sign is changed in place.
      GEN z = leaf_copy(x);
      set_sgn(z, -sgn(z));
      return z;
    }
    case t_INTMOD: {
      GEN z = alloc_typed(3, t_INTMOD);
      z[1] = (long)keep(comp(x, 1), share);
      // The residue stays in range: 3 modulo 7 becomes 7 - 3 = 4.
      z[2] = (long)Z_sub(comp(x, 1), comp(x, 2));
      return z;
    }
    case t_FRAC: case t_RFRAC: {
      GEN z = alloc_typed(3, t);
      // Only the numerator changes sign, so the denominator keeps its own.
      z[1] = (long)neg_rec(comp(x, 1), share);
      z[2] = (long)keep(comp(x, 2), share);
      return z;
    }
    case t_COMPLEX: case t_VEC: case t_COL: case t_MAT: {
      return map_components(x, [&](GEN c) { return neg_rec(c, share); });
    }
    case t_PADIC: {
      GEN z = alloc_typed(5, t_PADIC);
      z[1] = x[1];
      z[2] = (long)keep(comp(x, 2), share);
      z[3] = (long)keep(comp(x, 3), share);
      // The unit part is complemented in p^d: with p^d = 25, the unit 7 becomes 18. Valuation and
      // precision in word 1 do not change.
      z[4] = (long)Z_sub(comp(x, 3), comp(x, 4));
      return z;
    }
    case t_QUAD: {
      GEN z = alloc_typed(4, t_QUAD);
      z[1] = (long)keep(comp(x, 1), share);
      z[2] = (long)neg_rec(comp(x, 2), share);
      z[3] = (long)neg_rec(comp(x, 3), share);
      return z;
    }
    case t_POLMOD: {
      GEN z = alloc_typed(3, t_POLMOD);
      z[1] = (long)keep(comp(x, 1), share);
      z[2] = (long)neg_rec(comp(x, 2), share);
      return z;
    }
    case t_POL: case t_SER: {
      return map_components(x, [&](GEN c) { return neg_rec(c, share); });
    }
    case t_VECSMALL: {
      long l = lg(x);
      GEN z = alloc_typed((ulong)l, t_VECSMALL);
      // Negating as unsigned avoids signed overflow; the most negative word maps to itself.
      for (long i = 1; i < l; i++) z[i] = (long)(-(ulong)x[i]);
      return z;
    }
    default:
      vesk_error(e_TYPE, "negation");
  }
}

GEN negation(GEN x) { return neg_rec(x, false); }
GEN negation_i(GEN x) { return neg_rec(x, true); }

// ---------------------------------------------------------------------------

long gexpo(GEN x) {
  switch (typ(x)) {
    case t_INT:
      return Z_expo(x);
    case t_REAL:
      return expo(x);
    case t_FRAC:
      // This is an estimate that can be one too high: 1/3 gives 0 - 1 = -1, though it lies below
      // 1/2.
      return Z_expo(comp(x, 1)) - Z_expo(comp(x, 2));
    case t_COMPLEX: {
      long a = gexpo(comp(x, 1)), b = gexpo(comp(x, 2));
      return a > b ? a : b;
    }
    case t_QUAD: {
      GEN P = comp(x, 1);
      long e = gexpo(comp(P, 2));
      // The root of the defining polynomial has a size near the square root of its constant term,
      // hence half that exponent, plus one for margin.
      long a = gexpo(comp(x, 2)), b = gexpo(comp(x, 3)) + e / 2 + 1;
      return a > b ? a : b;
    }
    case t_POL: case t_SER: case t_VEC: case t_COL: case t_MAT: {
      // Starting from EXPO_EXACT makes a vector without components answer that value.
      long f = first_comp(typ(x)), m = EXPO_EXACT;
      for (long i = f; i < lg(x); i++) {
        long e = gexpo(comp(x, i));
        if (e > m) m = e;
      }
      return m;
    }
    default:
      vesk_error(e_TYPE, "gexpo");
  }
}

// The square root of a real that may be negative: a negative D gives the
// pure imaginary [0, sqrt|D|].
static GEN real_sqrt_signed(GEN D) {
  if (sgn(D) >= 0) return R_sqrt_abs(D);
  return make_complex(gen_0, R_sqrt_abs(D));
}

GEN quad_to_real(GEN x, long prec) {
  if (gtestzero(x)) return gen_0;
  if (prec < 3) return real_zero_expo(gexpo(x));
  ulong av = avma;
  GEN P = comp(x, 1), gamma = comp(P, 2), beta = comp(P, 3);
  bool b0 = sgn(beta) == 0;
  // D = beta^2 - 4 gamma with beta in {0, -1}
  GEN D = real_from_int(Z_sub(b0 ? gen_0 : gen_1, Z_shift(gamma, 2)), prec);
  GEN s = real_sqrt_signed(D), w;
  // the sign of D decides: X^2 - X (gamma = 0) has the real roots 0 and 1
  if (sgn(D) >= 0) {
    // The root taken is (-beta + sqrt(D)) / 2. With gamma = -1 and beta = -1, D is 5 and w is (1 +
    // sqrt(5)) / 2.
    w = b0 ? s : R_add_sword(1, s);
    w = R_shift_expo(w, -1);
  } else {
    GEN re = gmul2n(b0 ? gen_0 : gen_1, -1);
    // For negative D, s is a complex number, and its second component is sqrt|D|.
    GEN im = R_shift_expo(comp(s, 2), -1);
    w = make_complex(re, im);
  }
  GEN r = gplus(comp(x, 2), gtimes(comp(x, 3), w));
  return gc_result(av, r);
}

GEN gtofp(GEN x, long prec) {
  switch (typ(x)) {
    case t_INT:
      return real_from_int(x, prec);
    case t_REAL:
      return real_from_real(x, prec);
    case t_FRAC: {
      ulong av = avma;
      GEN n = real_from_int(comp(x, 1), prec), d = comp(x, 2), r;
      // A denominator of one word divides directly, without being turned into a real first.
      if (lgefint(d) == 3)
        r = R_div_Z(n, d);
      else
        r = R_div(n, real_from_int(d, prec));
      return gc_result(av, r);
    }
    case t_COMPLEX: {
      GEN z = alloc_typed(3, t_COMPLEX);
      z[1] = (long)gtofp(comp(x, 1), prec);
      z[2] = (long)gtofp(comp(x, 2), prec);
      return z;
    }
    case t_QUAD:
      return quad_to_real(x, prec);
    default:
      vesk_error(e_TYPE, "gtofp");
  }
}

}  // namespace vesk
