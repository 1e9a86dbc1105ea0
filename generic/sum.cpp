// The sum of two objects of any types, the difference built on it, and the
// sum of a machine word and an object.
#include "arith/modular.h"
#include "generic/generic_local.h"
#include "polynomials/polynomials.h"

namespace vesk {

// ---------------------------------------------------------------------------
// Residues.

// (r1 + r2) mod N for a modulus shared or equal.
static GEN intmod_sum_same(GEN N, GEN r1, GEN r2) {
  GEN z = alloc_typed(3, t_INTMOD);
  return intmod_add_into(z, N, r1, r2);
}

// ---------------------------------------------------------------------------
// Polynomial-like objects and a coefficient.

static long pol_nonzero_flag(GEN z) {
  // Inexact zeros count as zero here, so a polynomial or series whose stored coefficients are all
  // like 0.0 gets flag 0 while keeping its length. With nothing stored (lg 2) the loop is empty
  // and the answer is 0 as well.
  for (long i = lg(z) - 1; i > 1; i--)
    if (!gtestzero(comp(z, i))) return 1;
  return 0;
}

// y is taken as a constant in v, even when it is itself an object in another variable. The length
// of x decides the path: nothing stored, a lone constant term, or higher terms above it.
static GEN pol_add_scalar(GEN x, GEN y, long v) {
  long l = lg(x);
  // An exact zero leaves the zero polynomial, while an inexact zero goes through const_to_pol so
  // that its precision is not lost.
  if (l == 2) return gtestexact0(y) ? zero_pol(v) : const_to_pol(y, v);
  ulong av = avma;
  // Here the constant term is also the leading one, so the sum can cancel it. An exact zero must
  // then give the zero polynomial, and resetting avma drops both z and s.
  if (l == 3) {
    GEN z = alloc_typed(3, t_POL);
    GEN s = gplus(comp(x, 2), y);
    if (gtestexact0(s)) {
      avma = av;
      return zero_pol(v);
    }
    // An inexact zero keeps its stored word but gets sign 0.
    z[1] = (long)((gtestzero(s) ? 0 : sign_field(1)) | varn_field(v));
    z[2] = (long)s;
    return z;
  }
  GEN z = alloc_typed((ulong)l, t_POL);
  z[1] = (long)varn_field(v);
  z[2] = (long)gplus(comp(x, 2), y);
  for (long i = 3; i < l; i++) z[i] = (long)gdup(comp(x, i));
  // The top coefficient is untouched, so the length stands. The sign waits until every word is
  // filled, because the new constant term can be what makes the whole polynomial zero or nonzero.
  set_sgn(z, pol_nonzero_flag(z));
  return z;
}

// The constant y belongs at degree 0, which is word 2 - e of a series of valuation e. The branches
// cover y lost in the error term, a pole (e < 0), a constant leading term (e = 0) and a series
// starting above degree 0.
static GEN ser_add_scalar(GEN x, GEN y) {
  long e = valp(x), l = lg(x), v = varn(x);
  // The last stored degree is e + l - 3. When it is negative, y falls inside the error term: with
  // l = 5 and e = -3 the degrees are -3, -2, -1, so x comes back unchanged. This also guarantees
  // at least one stored term in the e = 0 branch.
  if (gtestexact0(y) || e < 3 - l) return gdup(x);
  if (e < 0) {
    GEN z = alloc_typed((ulong)l, t_SER);
    z[1] = x[1];
    // With e = -2 the constant sits in word 4. The leading term is not word 2 - e, so the
    // valuation in the copied header stays right.
    for (long i = 2; i < l; i++) z[i] = (long)(i == 2 - e ? gplus(comp(x, i), y) : gdup(comp(x, i)));
    set_sgn(z, pol_nonzero_flag(z));
    return z;
  }
  if (e == 0) {
    ulong av = avma;
    GEN s = gplus(comp(x, 2), y);
    // Any sum but an exact zero keeps degree 0 as the first term, so the header of x can be
    // reused.
    if (!gtestexact0(s)) {
      GEN z = alloc_typed((ulong)l, t_SER);
      z[1] = x[1];
      z[2] = (long)s;
      for (long i = 3; i < l; i++) z[i] = (long)gdup(comp(x, i));
      set_sgn(z, pol_nonzero_flag(z));
      return gc_result(av, z);
    }
    // The leading terms cancelled exactly, so the series must start at its next coefficient that
    // is not an exact zero. For 1 + 0X + 2X^2 and y = -1, k stops at 4 and the new valuation is 2.
    avma = av;
    long k = 3;
    while (k < l && gtestexact0(comp(x, k))) k++;
    long ev = k - 2;  // new valuation
    // Every remaining term was an exact zero, so ev = l - 2 is the old absolute precision and a
    // bare error term is left.
    if (k == l) return zero_ser(v, ev);
    // Dropping ev words while raising the valuation by ev leaves the absolute precision where it
    // was.
    GEN z = alloc_typed((ulong)(l - ev), t_SER);
    z[1] = (long)(varn_field(v) | valp_field(ev));
    for (long i = k; i < l; i++) z[i - ev] = (long)gdup(comp(x, i));
    set_sgn(z, pol_nonzero_flag(z));
    return z;
  }
  // e > 0: y, then e - 1 exact zeros, then the coefficients of x
  GEN z = alloc_typed((ulong)(l + e), t_SER);
  // The length grows by e as the valuation falls from e to 0, so the absolute precision is the
  // same. For e = 2 the words are y, 0, then the first coefficient of x in word 4.
  z[1] = (long)(varn_field(v) | valp_field(0));
  z[2] = (long)gdup(y);
  for (long i = 1; i < e; i++) z[2 + i] = (long)gen_0;
  for (long i = 2; i < l; i++) z[i + e] = (long)gdup(comp(x, i));
  set_sgn(z, pol_nonzero_flag(z));
  return z;
}

// The caller passes in v the main variable of x, and y must not involve a variable of higher
// priority. The polynomial branch alone uses v, since the others read what they need from x.
GEN poltype_add_scalar(GEN x, GEN y, long v) {
  switch (typ(x)) {
    case t_POL:
      return pol_add_scalar(x, y, v);
    case t_SER:
      return ser_add_scalar(x, y);
    case t_RFRAC: {
      ulong av = avma;
      GEN n = comp(x, 1), d = comp(x, 2);
      // n/d + y = (yd + n)/d. A common factor of the new numerator and d would also divide n, so a
      // reduced fraction stays reduced and no gcd is taken.
      return gc_result(av, rfrac_make_reduced(gplus(gtimes(y, d), n), d));
    }
    case t_VEC: case t_COL:
      // An exact zero is the one scalar accepted next to a vector, where it acts as the neutral
      // element.
      if (!is_vec_type(typ(y)) && gtestexact0(y)) return gdup(x);
      err_forbidden("+", x, y);
    default:
      err_forbidden("+", x, y);
  }
}

// ---------------------------------------------------------------------------
// Equal types.

static GEN pol_add(GEN x, GEN y) {
  long lx = lg(x), ly = lg(y);
  // After the swap x is at least as long as y, so the first loop adds the shared degrees and the
  // second passes on the upper terms of x.
  if (lx < ly) {
    std::swap(x, y);
    std::swap(lx, ly);
  }
  // x is the longer one
  GEN z = alloc_typed((ulong)lx, t_POL);
  z[1] = x[1];
  for (long i = 2; i < ly; i++) z[i] = (long)gplus(comp(x, i), comp(y, i));
  for (long i = ly; i < lx; i++) z[i] = (long)gdup(comp(x, i));
  // With different lengths the leading coefficient comes from x alone and cannot cancel. If x has
  // sign 0, its copied header may be wrong once y is added, so that case is normalized too.
  if (lx != ly && sgn(x)) return z;
  // Equal lengths can cancel from the top: (X^2 + 1) + (-X^2 + X) must shrink to X + 1.
  return normalizepol_upto(z, lx);
}

// Two series in one variable.
static GEN ser_add(GEN x, GEN y) {
  // After the swap x has the lower valuation and e is the distance by which y starts later.
  long e = valp(y) - valp(x);
  if (e < 0) {
    std::swap(x, y);
    e = -e;
  }
  long lx = lg(x), ly = lg(y);
  // y begins beyond the error term of x, so none of it can be seen in the sum.
  if (e > lx - 2) return gdup(x);
  // The sum is known up to the smaller of the two absolute precisions. With lx = 6, ly = 4 and e =
  // 1, x gives 4 terms and y reaches one short of that, so L = 5 and 3 terms remain.
  long L = lx < ly + e ? lx : ly + e;
  ulong av = avma;
  GEN z = alloc_typed((ulong)L, t_SER);
  z[1] = x[1];
  for (long i = 2; i < L; i++)
    z[i] = (long)(i - 2 < e ? gdup(comp(x, i)) : gplus(comp(x, i), comp(y, i - e)));
  // When e = 0 the leading terms can cancel, which calls for a new valuation and length. If
  // normalize returns z itself there is nothing to clean up.
  GEN r = normalize(z);
  return r == z ? z : gc_result(av, r);
}

// Two rational functions in one variable.
static GEN rfrac_add(GEN x, GEN y) {
  ulong av = avma;
  GEN n1 = comp(x, 1), d1 = comp(x, 2), n2 = comp(y, 1), d2 = comp(y, 2);
  // The gcd of the denominators is taken first, which keeps the later products and gcds small.
  GEN g = gcd(d1, d2);
  // With coprime denominators the cross sum over d1 d2 is already in lowest terms if both inputs
  // are, so no second gcd is needed.
  if (gtestone(g)) {
    GEN z = alloc_typed(3, t_RFRAC);
    z[1] = (long)gplus(gtimes(n1, d2), gtimes(n2, d1));
    z[2] = (long)gtimes(d1, d2);
    return gc_result(av, z);
  }
  // With d1 = e1 g and d2 = e2 g the sum is s / (e1 e2 g), and s can share factors with g alone.
  // For 1/(X(X+1)) + 1/(X(X-1)), g = X, s = 2X and the result is 2/(X^2-1).
  GEN e1 = gdivexact(d1, g), e2 = gdivexact(d2, g);
  GEN s = gplus(gtimes(n1, e2), gtimes(n2, e1));
  // A zero sum is returned as a bare zero and not as a fraction.
  if (gtestzero(s)) return gc_result(av, s);
  GEN D = gtimes(e1, e2), r;
  // The division tells whether g cancels completely. If it does not, the remainder has the same
  // gcd with g as s has, at a lower degree.
  GEN q = poldivrem(s, g, &r);
  if (!gtestzero(r)) {
    GEN h = gcd(g, r);
    if (!gtestone(h)) {
      g = gdivexact(g, h);
      s = gdivexact(s, h);
    }
    return gc_result(av, make_rfrac(s, gtimes(D, g)));
  }
  // g has cancelled and D is a constant, so the result is the quotient q divided by that constant
  // and must not remain a t_RFRAC. For example, 1/X + (X-1)/X ends as 1.
  if (typ(D) != t_POL || lg(D) == 3) {
    GEN c = typ(D) == t_POL ? comp(D, 2) : D;
    if (gtestmone(c)) return gc_result(av, negation(q));
    if (gtestone(c)) return gc_result(av, q);
    return gc_result(av, gquotient(q, c));
  }
  return gc_result(av, make_rfrac(q, D));
}

static GEN polmod_add(GEN x, GEN y) {
  GEN m1 = comp(x, 1), m2 = comp(y, 1);
  // The pointer test spares a full comparison when both share one modulus. Representatives reduced
  // modulo m1 have a sum of no higher degree, so no remainder is taken.
  if (m1 == m2 || gtestequal(m1, m2)) {
    GEN z = alloc_typed(3, t_POLMOD);
    z[1] = (long)gdup(m1);
    z[2] = (long)gplus(comp(x, 2), comp(y, 2));
    return z;
  }
  long v1 = varn(m1), v2 = varn(m2);
  ulong av = avma;
  // Two moduli in one variable leave the sum defined modulo their gcd alone. For 1 mod X^2-1 and X
  // mod X^2-X the gcd is X-1 and the sum is 2.
  if (v1 == v2) {
    GEN g = srgcd(m1, m2);
    GEN r = gremainder(gplus(comp(x, 2), comp(y, 2)), g);
    return gc_result(av, make_polmod(r, g));
  }
  // The lower variable number has priority, so its modulus becomes the outer one and the other
  // polmod is added whole, as a constant, to the representative.
  if (v2 < v1) std::swap(x, y);
  GEN z = alloc_typed(3, t_POLMOD);
  z[1] = (long)gdup(comp(x, 1));
  z[2] = (long)gplus(comp(x, 2), y);
  return z;
}

static GEN equal_types_sum(GEN x, GEN y) {
  long t = typ(x);
  switch (t) {
    case t_INT:
      return Z_add(x, y);
    case t_REAL:
      return R_add(x, y);
    case t_INTMOD: {
      GEN N1 = comp(x, 1), N2 = comp(y, 1);
      if (same_int_modulus(N1, N2)) return intmod_sum_same(N1, comp(x, 2), comp(y, 2));
      ulong av = avma;
      // Different moduli leave the sum known modulo their gcd: 3 mod 4 plus 5 mod 6 is 8 mod 2,
      // that is 0 mod 2.
      GEN g = Z_gcd(N1, N2);
      GEN r = Z_mod(Z_add(comp(x, 2), comp(y, 2)), g);
      return gc_result(av, make_intmod(r, g));
    }
    case t_FRAC:
      return frac_add(x, y);
    case t_COMPLEX: {
      ulong av = avma;
      GEN z = alloc_typed(3, t_COMPLEX);
      GEN im = gplus(comp(x, 2), comp(y, 2));
      // The imaginary part is formed first because an exact zero turns the result into the plain
      // sum of the real parts, as in (1+I) + (2-I) = 3. An inexact zero keeps the t_COMPLEX.
      if (gtestexact0(im)) {
        avma = av;
        return gplus(comp(x, 1), comp(y, 1));
      }
      z[2] = (long)im;
      z[1] = (long)gplus(comp(x, 1), comp(y, 1));
      return z;
    }
    case t_PADIC:
      if (!Z_equal(comp(x, 2), comp(y, 2))) err_impossible("+", x, y);
      return padic_add(x, y);
    case t_QUAD: {
      // Components can be added one by one just when both numbers use the same defining
      // polynomial. The result stays a t_QUAD even if the last component becomes 0.
      if (!gtestequal(comp(x, 1), comp(y, 1))) err_impossible("+", x, y);
      GEN z = alloc_typed(4, t_QUAD);
      z[1] = (long)gdup(comp(x, 1));
      z[2] = (long)gplus(comp(x, 2), comp(y, 2));
      z[3] = (long)gplus(comp(x, 3), comp(y, 3));
      return z;
    }
    case t_POLMOD:
      return polmod_add(x, y);
    case t_POL:
      if (varn(x) == varn(y)) return pol_add(x, y);
      // The object whose variable has the smaller number is the outer one, and the other joins its
      // constant term.
      if (varn(x) < varn(y)) return poltype_add_scalar(x, y, varn(x));
      return poltype_add_scalar(y, x, varn(y));
    case t_SER:
      if (varn(x) == varn(y)) return ser_add(x, y);
      if (varn(x) < varn(y)) return poltype_add_scalar(x, y, varn(x));
      return poltype_add_scalar(y, x, varn(y));
    case t_RFRAC: {
      long vx = gvar(x), vy = gvar(y);
      if (vx == vy) return rfrac_add(x, y);
      if (vy < vx) std::swap(x, y);
      ulong av = avma;
      GEN n = comp(x, 1), d = comp(x, 2);
      return gc_result(av, rfrac_make_reduced(gplus(gtimes(y, d), n), d));
    }
    case t_VEC: case t_COL: case t_MAT: {
      long l = lg(x);
      if (lg(y) != l) err_impossible("+", x, y);
      GEN z = alloc_typed((ulong)l, t);
      // For matrices the entries are columns, so the recursive call checks their heights as well.
      for (long i = 1; i < l; i++) z[i] = (long)gplus(comp(x, i), comp(y, i));
      return z;
    }
    default:
      err_forbidden("+", x, y);
  }
}

// ---------------------------------------------------------------------------
// Scalars of different types, tx < ty <= t_QUAD.

// The quadratic number y as a floating value of precision prec plus the
// words that the size of y above x needs.
static GEN quad_float_for(GEN y, GEN x, long prec) {
  // One extra word is taken for each full 32 bits by which y exceeds x, so that y is still
  // accurate down to the last bits of x: delta = 70 adds two words.
  long delta = gexpo(y) - gexpo(x);
  return quad_to_real(y, prec + (delta > 0 ? delta >> 5 : 0));
}

// x (a t_COMPLEX, t_INT or t_FRAC) as a p-adic in the precision of y.
static GEN to_padic_like(GEN x, GEN y) {
  if (valp(y) == 0) return cvtop2(x, y);
  // d is the absolute precision of y. For a y of valuation 2 with 3 known digits it is 5, and a
  // zero y has no digits beyond its valuation.
  long d = valp(y) + (sgn(comp(y, 4)) ? precp(y) : 0);
  return cvtop(x, comp(y, 2), d);
}

static GEN real_plus_frac(GEN x, GEN y) {
  GEN n = comp(y, 1), d = comp(y, 2);
  ulong av = avma;
  // Computes (n + d x) / d, so that the fraction itself is not rounded before the addition.
  if (sgn(x)) {
    GEN t = R_mul_Z(d, x);
    GEN s = R_add_Z_sign(n, sgn(n), t, sgn(t));
    return gc_result(av, R_div_Z(s, d));
  }
  // A zero x still carries an exponent that bounds its error. E is roughly the number of bits of
  // n/d above that bound, and with none the fraction is lost in x.
  long E = Z_expo(n) - Z_expo(d) - expo(x);
  if (E <= 0) return leaf_copy(x);
  // This is 2 plus E/32 rounded up: E = 32 gives 3 words and E = 33 gives 4.
  long L = (E + 95) >> 5;
  GEN r = real_from_int(n, L);
  // A denominator that fits a positive signed word takes the division by a word, and a larger one
  // is converted to a real first.
  if (lgefint(d) == 3 && (long)d[2] > 0)
    r = R_div_sword(r, (long)d[2]);
  else
    r = R_div(r, real_from_int(d, L));
  return gc_result(av, r);
}

static GEN scalar_pair_sum(GEN x, GEN y) {
  long tx = typ(x), ty = typ(y);
  ulong av = avma;
  switch (tx) {
    case t_INT:
      switch (ty) {
        case t_REAL:
          return R_add_Z_sign(x, sgn(x), y, sgn(y));
        case t_INTMOD: {
          GEN z = alloc_typed(3, t_INTMOD);
          GEN N = comp(y, 1);
          return intmod_add_into(z, N, Z_mod(x, N), comp(y, 2));
        }
        case t_FRAC: {
          GEN z = alloc_typed(3, t_FRAC);
          // n/d + x = (n + x d)/d keeps the fraction in lowest terms: 2 + 3/4 = 11/4.
          z[1] = (long)Z_add(comp(y, 1), Z_mul(x, comp(y, 2)));
          z[2] = (long)Z_copy(comp(y, 2));
          return gc_result(av, z);
        }
        default:
          break;
      }
      break;
    case t_REAL:
      switch (ty) {
        case t_FRAC:
          return real_plus_frac(x, y);
        case t_QUAD:
          // Zero is settled before quad_float_for, which compares the sizes of its operands.
          if (gtestzero(y)) return leaf_copy(x);
          return gc_result(av, gplus(x, quad_float_for(y, x, lg(x))));
        case t_INTMOD: case t_PADIC:
          err_forbidden("+", x, y);
        default:
          break;
      }
      break;
    case t_INTMOD:
      switch (ty) {
        case t_FRAC: {
          GEN N = comp(x, 1);
          GEN z = alloc_typed(3, t_INTMOD);
          // The fraction becomes a residue through the inverse of its denominator, which must be
          // prime to N. Modulo 7, 1/3 is 5 since 3 * 5 = 15 = 1.
          GEN t = Z_mod(Z_mul(Z_mod(comp(y, 1), N), Fp_invert(Z_mod(comp(y, 2), N), N)), N);
          return intmod_add_into(z, N, comp(x, 2), t);
        }
        case t_PADIC: {
          GEN N = comp(x, 1);
          GEN z = alloc_typed(3, t_INTMOD);
          return intmod_add_into(z, N, comp(x, 2), padic_to_residue(y, N));
        }
        default:
          break;
      }
      break;
    case t_COMPLEX:
      switch (ty) {
        case t_PADIC: {
          GEN p = comp(y, 2);
          if (Z_low_limb(p) & 2) {
            GEN z = alloc_typed(3, t_COMPLEX);
            z[1] = (long)gplus(comp(x, 1), y);
            z[2] = (long)gdup(comp(x, 2));
            return z;
          }
          return gc_result(av, padic_add(to_padic_like(x, y), y));
        }
        case t_QUAD: {
          long prec = scalar_precision(x);
          // An exact complex number offers no precision at which y could be turned into a floating
          // value, so the pair is refused.
          if (!prec) err_impossible("+", x, y);
          if (gtestzero(y)) return gdup(x);
          return gc_result(av, gplus(x, quad_float_for(y, x, prec)));
        }
        default:
          break;
      }
      break;
    case t_PADIC:
      if (ty == t_QUAD) {
        GEN P = comp(y, 1);
        // P is X^2 + bX + c with c in word 2 and b in word 3, so D = b^2 - 4c is its discriminant.
        GEN D = Z_sub(Z_sqr(comp(P, 3)), Z_shift(comp(P, 2), 2));
        long k = kronecker_int(D, comp(x, 2));
        avma = av;
        // With symbol -1 the polynomial P has no p-adic root, so the sum remains quadratic over
        // the p-adics: D = 5 gives -1 at p = 3. At p = 11, where 5 = 4^2, the symbol is 1 and y is
        // converted instead.
        if (k == -1) {
          GEN z = alloc_typed(4, t_QUAD);
          z[1] = (long)gdup(P);
          z[2] = (long)gplus(x, comp(y, 2));
          z[3] = (long)gdup(comp(y, 3));
          return z;
        }
        return gc_result(av, padic_add(x, to_padic_like(y, x)));
      }
      break;
    default:
      break;
  }
  // The rows shared by several types.
  if (ty == t_PADIC && (tx == t_INT || tx == t_FRAC)) return rational_add_padic(x, y);
  if (ty == t_COMPLEX) {  // x a t_INT, t_REAL, t_INTMOD or t_FRAC
    // The imaginary part is not touched, so it cannot vanish and no collapse to a real type has to
    // be tested.
    GEN z = alloc_typed(3, t_COMPLEX);
    z[1] = (long)gplus(x, comp(y, 1));
    z[2] = (long)gdup(comp(y, 2));
    return z;
  }
  if (ty == t_QUAD) {  // x a t_INT, t_INTMOD or t_FRAC
    GEN z = alloc_typed(4, t_QUAD);
    z[1] = (long)gdup(comp(y, 1));
    z[2] = (long)gplus(x, comp(y, 2));
    z[3] = (long)gdup(comp(y, 3));
    return z;
  }
  err_forbidden("+", x, y);
}

// ---------------------------------------------------------------------------
// Pairs through polynomial-like objects and vectors (tx < ty, ty > t_QUAD).

static GEN pol_plus_ser(GEN x, GEN y) {
  if (lg(x) == 2) return gdup(y);
  long w = pol_lowvaluation(x, nullptr);
  // L is the length that gives x, as a series of valuation w, the absolute precision of y. For x =
  // X and y = 1 + X + O(X^2), L = 3 and one term is kept.
  long L = lg(y) + valp(y) - w;
  // All terms of x lie at or beyond the error term of y.
  if (L <= 2) return gdup(y);
  GEN s = greffe(x, L, 0);
  // The series s is a heap block and not a stack object, so the guard has to outlive the call to
  // ser_add that reads it.
  heap_block_guard guard(s);
  return ser_add(s, y);
}

static GEN ser_plus_rfrac(GEN x, GEN y) {
  ulong av = avma;
  long vx = varn(x);
  GEN n = comp(y, 1), d = comp(y, 2), d1;
  long v = ggval(n, pol_x(vx));
  long w = pol_lowvaluation(d, &d1);
  // The fraction has valuation v - w, and L makes its expansion reach exactly as far as x does.
  // For 1/X and x = 1 + O(X^3), L = 6 gives four terms, X^-1 to X^2.
  long L = lg(x) + valp(x) + w - v;
  if (L <= 2) {
    avma = av;
    return gdup(x);
  }
  GEN t;
  // A constant d1 means that d was a constant times X^w, so an ordinary division is enough before
  // the conversion. Otherwise the numerator is divided by the series of d1.
  if (lg(d1) == 3) {
    t = gquotient(n, comp(d1, 2));
    if (typ(t) == t_POL && varn(t) == vx)
      t = greffe(t, L, 1);
    else
      t = scalar_to_ser(t, vx, L - 2);
  } else
    t = gquotient(n, greffe(d1, L, 1));
  // The factor X^w taken out of the denominator is put back by lowering the valuation.
  if (typ(t) == t_SER) set_valp(t, valp(t) - w);
  return gc_result(av, gplus(t, x));
}

static GEN other_pairs_sum(GEN x, GEN y) {
  long tx = typ(x), ty = typ(y);
  ulong av = avma;
  if (ty >= t_LIST) err_forbidden("+", x, y);
  if (ty == t_MAT) {
    if (tx == t_VEC || tx == t_COL) err_forbidden("+", x, y);
    // An exact zero leaves the matrix as it is, before mat_add_scalar can look at its shape.
    if (gtestexact0(x)) return gdup(y);
    return mat_add_scalar(x, y);
  }
  if (ty == t_POLMOD && tx <= t_QUAD) {
    GEN z = alloc_typed(3, t_POLMOD);
    z[1] = (long)gdup(comp(y, 1));
    z[2] = (long)gplus(x, comp(y, 2));
    return z;
  }
  if (tx <= t_QUAD) return poltype_add_scalar(y, x, gvar(y));
  if (tx == t_POLMOD) {
    GEN m = comp(x, 1);
    long vm = varn(m), vy = gvar(y);
    // y lives in the variable of the modulus, so it is first reduced modulo m and then added to
    // the representative.
    if (vm == vy) {
      GEN r = gplus(gremainder(y, m), comp(x, 2));
      return gc_result(av, make_polmod(r, gdup(m)));
    }
    // The modulus has the higher priority and y is a constant for it. In the opposite case below,
    // the whole polmod is a constant for y.
    if (vm < vy) {
      GEN z = alloc_typed(3, t_POLMOD);
      z[1] = (long)gdup(m);
      z[2] = (long)gplus(y, comp(x, 2));
      return z;
    }
    return poltype_add_scalar(y, x, vy);
  }
  long vx = gvar(x), vy = gvar(y);
  if (vx != vy) {
    if (is_vec_type(tx) || is_vec_type(ty)) err_forbidden("+", x, y);
    if (vx < vy) return poltype_add_scalar(x, y, vx);
    return poltype_add_scalar(y, x, vy);
  }
  if (tx == t_POL && ty == t_SER) return pol_plus_ser(x, y);
  if (tx == t_POL && ty == t_RFRAC) {
    GEN n = comp(y, 1), d = comp(y, 2);
    return gc_result(av, rfrac_make_reduced(gplus(gtimes(x, d), n), d));
  }
  if (tx == t_SER && ty == t_RFRAC) return ser_plus_rfrac(x, y);
  err_forbidden("+", x, y);
}

// Addition commutes, so the pair is put in increasing type order and the helpers below need to
// handle just tx < ty.
GEN gplus(GEN x, GEN y) {
  long tx = typ(x), ty = typ(y);
  if (tx == ty) return equal_types_sum(x, y);
  if (tx > ty) {
    std::swap(x, y);
    std::swap(tx, ty);
  }
  if (ty <= t_QUAD) return scalar_pair_sum(x, y);
  return other_pairs_sum(x, y);
}

GEN gminus(GEN x, GEN y) {
  ulong av = avma;
  // The negated operand is temporary, and gc_result reclaims its space once the sum exists.
  return gc_result(av, gplus(x, negation_i(y)));
}

// s as a t_INT in the caller's frame (no stack space).
struct word_int {
  // The pointer that gen() hands out is valid just as long as this object lives.
  long w[3];
  explicit word_int(long s) {
    w[0] = (long)codeword(t_INT, 3);
    if (!s)
      w[1] = 2;
    else {
      w[1] = (long)(sign_field(s > 0 ? 1 : -1) | 3);
      // Negating as an unsigned word also gives the right magnitude for the most negative word,
      // whose signed negation would overflow.
      w[2] = s > 0 ? s : (long)(-(ulong)s);
    }
    if (!s) w[0] = (long)codeword(t_INT, 2);
  }
  GEN gen() { return w; }
};

GEN gplussg(long s, GEN y) {
  switch (typ(y)) {
    case t_INT:
      return Z_add_sword(y, s);
    case t_REAL:
      return R_add_sword(s, y);
    case t_INTMOD: {
      GEN N = comp(y, 1);
      // Checked before sword_mod_Z, which would divide by N.
      if (!sgn(N)) vesk_error(e_DIVZERO);
      GEN z = alloc_typed(3, t_INTMOD);
      return intmod_add_into(z, N, comp(y, 2), sword_mod_Z(s, N));
    }
    case t_FRAC: {
      ulong av = avma;
      GEN z = alloc_typed(3, t_FRAC);
      z[1] = (long)Z_add(comp(y, 1), Z_mul_sword(s, comp(y, 2)));
      z[2] = (long)Z_copy(comp(y, 2));
      return gc_result(av, z);
    }
    case t_COMPLEX: {
      GEN z = alloc_typed(3, t_COMPLEX);
      z[1] = (long)gplussg(s, comp(y, 1));
      z[2] = (long)gdup(comp(y, 2));
      return z;
    }
    default: {
      // The remaining types go through gplus, with s wrapped in this frame so that the stack holds
      // nothing but the result and its temporaries.
      word_int t(s);
      return gplus(t.gen(), y);
    }
  }
}

}  // namespace vesk
