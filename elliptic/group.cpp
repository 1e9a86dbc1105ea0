// The group law on a curve: sum, difference, the ordinates above an
// abscissa, and multiplication by an integer or, on a curve with complex
// multiplication, by an imaginary quadratic integer.
#include "arith/modular.h"
#include "elliptic/elliptic_local.h"
#include "generic/generic.h"
#include "kernel/int.h"
#include "linalg/linalg.h"
#include "polfactor/polfactor.h"
#include "runtime/runtime.h"
#include "transcendental/transcendental.h"

namespace vesk {


// Adds points by the chord and tangent rule and builds the other operations on that. A point is
// [x, y], and a vector with fewer than two components, such as the [0] made here, is infinity.
// Subtraction adds the negative, and an integer multiple feeds the sum to a binary powering
// routine as doubling and adding steps. A quadratic multiplier instead goes through a rational
// function of the abscissa, found from a series. The ordinates above an abscissa come from a
// quadratic in y. The public functions check their arguments, and the static helpers rely on that.
static GEN point_at_infinity() { return make_vec1(gen_0); }

// The negative is the other root of the equation at x, so y becomes -y - a1 x - a3. Infinity is
// its own negative and is returned without a copy.
GEN ell_neg(GEN e, GEN P) {
  if (ell_is_infinity(P)) return P;
  GEN x = comp(P, 1), y = comp(P, 2);
  return make_vec2(x, negation(gplus(gplus(y, gtimes(ell_a1(e), x)), ell_a3(e))));
}

// Same abscissa: Q is P or its negative.
static bool same_point(GEN e, GEN x1, GEN y1, GEN y2) {
  if (y1 == y2) return true;
  // Two inexact ordinates are compared directly. Otherwise the size of y1 + y2 + a1 x + a3
  // decides: with a1 = a3 = 0 and y1 = 3, y2 = 3 gives 6, of exponent 2 against 1, hence the same
  // point, while y2 = -3 gives 0.
  if (!ginexact(y1) && !ginexact(y2)) return gtestequal(y1, y2);
  GEN s = gplus(gplus(gplus(y1, y2), gtimes(ell_a1(e), x1)), ell_a3(e));
  return gexpo(s) >= gexpo(y1);
}

GEN elladd(GEN e, GEN P, GEN Q) {
  ell_check_coeffs(e);
  ell_check_point(P);
  ell_check_point(Q);
  if (ell_is_infinity(P)) return gdup(Q);
  if (ell_is_infinity(Q)) return gdup(P);
  ulong av = avma;
  GEN x1 = comp(P, 1), y1 = comp(P, 2), x2 = comp(Q, 1), y2 = comp(Q, 2);
  GEN a1 = ell_a1(e), num, den;
  // A chord through equal abscissas would divide by zero, so this case must be split off first.
  if (x1 == x2 || gtestequal(x1, x2)) {
    if (!same_point(e, x1, y1, y2)) {
      avma = av;
      return point_at_infinity();
    }
    // This is 2y + a1 x + a3. It vanishes at a point of order 2, where the tangent is vertical and
    // the double is infinity.
    den = gplus(gplus(gtimes(a1, x1), ell_a3(e)), gmul2n(y1, 1));
    if (gtestzero(den)) {
      avma = av;
      return point_at_infinity();
    }
    num = gminus(gplus(gtimes(x1, gplus(gmul2n(ell_a2(e), 1), gmulsg(3, x1))), ell_a4(e)),
                 gtimes(a1, y1));
  } else {
    num = gminus(y2, y1);
    den = gminus(x2, x1);
  }
  // Doubling (2, 3) on y^2 = x^3 + 1: the slope is 12 / 6 = 2, x3 = 4 - 4 = 0 and y3 = -(3 + 2(0 -
  // 2)) = 1.
  GEN l = gquotient(num, den);
  GEN x3 = gminus(gtimes(l, gplus(l, a1)), gplus(gplus(x1, x2), ell_a2(e)));
  GEN y3 = negation(gplus(gplus(gplus(y1, gtimes(a1, x3)), ell_a3(e)), gtimes(l, gminus(x3, x1))));
  return gerepile_copy(av, make_vec2(x3, y3));
}

GEN ellsub(GEN e, GEN P, GEN Q) {
  ell_check_coeffs(e);
  ell_check_point(P);
  ell_check_point(Q);
  ulong av = avma;
  return gc_result(av, elladd(e, P, ell_neg(e, Q)));
}
GEN ellsub_prec(GEN e, GEN P, GEN Q, long) { return ellsub(e, P, Q); }

// ---------------------------------------------------------------------------
// Ordinates.

static GEN exact_sqrt_or_null(GEN D, long prec) {
  switch (typ(D)) {
    case t_INTMOD: {
      GEN N = comp(D, 1);
      // A symbol of -1 proves that no root exists; other values leave the work to gsqrt.
      if (kronecker_int(comp(D, 2), N) == -1) return nullptr;
      return gsqrt(D, prec);
    }
    case t_INT: {
      if (sgn(D) < 0) return nullptr;
      GEN r;
      GEN s = Z_sqrtint(D, &r);
      return sgn(r) ? nullptr : s;
    }
    case t_FRAC: {
      if (sgn(comp(D, 1)) < 0) return nullptr;
      GEN r1, r2;
      // A reduced fraction is a square just when both its parts are: 9/4 gives 3/2, while 9/2
      // leaves a remainder and gives null.
      GEN n = Z_sqrtint(comp(D, 1), &r1), d = Z_sqrtint(comp(D, 2), &r2);
      return sgn(r1) || sgn(r2) ? nullptr : make_frac(n, d);
    }
    default: return gsqrt(D, prec);
  }
}

static GEN ordinate_one(GEN e, GEN x, long prec) {
  ulong av = avma;
  GEN R = gplus(gtimes(x, gplus(gtimes(x, gplus(x, ell_a2(e))), ell_a4(e))), ell_a6(e));
  GEN b = gplus(gtimes(ell_a1(e), x), ell_a3(e));
  GEN D = gplus(sqr(b), gmul2n(R, 2));
  // Modulo 2 the quadratic formula cannot halve, so the two residues are treated by cases.
  if (typ(D) == t_INTMOD && Z_equal_sword(2, comp(D, 1))) {
    if (gtestzero(D)) {  // b even: y^2 = R has the one root R
      GEN y = gtestzero(R) ? intmod_from_small(0, 2) : intmod_from_small(1, 2);
      return gerepile_copy(av, make_vec1(y));
    }
    // Here b is odd and y^2 + y is 0 for both residues, so both solve the equation when R = 0 and
    // neither does when R = 1.
    if (gtestzero(R))
      return gerepile_copy(av, make_vec2(intmod_from_small(0, 2), intmod_from_small(1, 2)));
    avma = av;
    return alloc_typed(1, t_VEC);
  }
  if (gtestexact0(D)) return gerepile_copy(av, make_vec1(gmul2n(negation(b), -1)));
  GEN s = exact_sqrt_or_null(D, prec);
  if (!s) {
    avma = av;
    return alloc_typed(1, t_VEC);
  }
  // The second root (-b - s) / 2 is the first minus s. On y^2 = x^3 + 1 at x = 2, D = 36 and s = 6
  // give 3 and -3.
  GEN y = gmul2n(gminus(s, b), -1);
  return gerepile_copy(av, make_vec2(y, gminus(y, s)));
}

static GEN ordinate_rec(GEN e, GEN x, long prec) {
  if (!is_vec_type(typ(x))) return ordinate_one(e, x, prec);
  long l = lg(x);
  GEN z = alloc_typed((ulong)l, typ(x));
  for (long i = 1; i < l; i++) z[i] = (long)ordinate_rec(e, comp(x, i), prec);
  return z;
}

GEN ellordinate(GEN e, GEN x, long prec) {
  ell_check_coeffs(e);
  return ordinate_rec(e, x, prec);
}

// ---------------------------------------------------------------------------
// Multiplication.

static GEN pow_double(void* E, GEN P) { return elladd((GEN)E, P, P); }
static GEN pow_add(void* E, GEN P, GEN Q) { return elladd((GEN)E, P, Q); }

// The quadratic integer n = a + b w times P by the continued fraction of
// the Weierstrass series at n z in the powers of the series at z.
static GEN CM_ellpow(GEN e, GEN P, GEN n) {
  if (ell_is_infinity(P)) return gdup(P);
  GEN T = comp(n, 1), a = comp(n, 2), b = comp(n, 3);
  // A negative constant term means a real quadratic field, which cannot act by complex
  // multiplication.
  if (gsigne(pol_coef(T, 0)) < 0) vesk_error(e_TYPE, "CM_ellpow");
  if (typ(a) != t_INT || typ(b) != t_INT)
    vesk_error(e_IMPL, "powell for nonintegral CM exponent");
  ulong av = avma;
  GEN N = quad_normsq(n);
  if (typ(N) != t_INT || sgn(N) <= 0 || Z_cmp_sword((1L << 29) - 1, N) < 0)
    vesk_error(e_MISC, "norm too large in CM");
  long Nw = int_to_word(N), L = 4 * (Nw + 1);
  ell_check_small(e);
  GEN S = ell_wp_series(ell_c4(e), ell_c6(e), 0, L);
  // S(n z): the coefficient of z^k times n^k.
  GEN Sn = gdup(S);
  {
    // The series starts at z^-2 in slot 2, so the factor starts at n^-2 and gains n^2 after each
    // odd slot.
    GEN ninv2 = inverse(sqr(n)), nk = ninv2;
    GEN n2 = sqr(n);
    for (long i = 2; i < lg(Sn); i++) {
      if (!gtestexact0(comp(Sn, i))) compref(Sn, i) = gtimes(comp(Sn, i), nk);
      if (i & 1) nk = gtimes(nk, n2);
    }
    normalize(Sn);
  }
  GEN p0 = gen_0, p1 = gen_1, q0 = gen_1, q1 = gen_0, R = Sn;
  GEN X = pol_x(0);
  bool done = false;
  for (long step = 0; step <= Nw + 2; step++) {
    GEN A = gen_0;
    // Strips the terms of R with exponent at most 0 as a polynomial A in S; each pass cancels the
    // leading term c z^(-2k) with c S^k. For n = i on y^2 = x^3 - x, S(iz) = -S(z), so A = -X and
    // R becomes zero at once.
    while (!gtestzero(R) && valp(R) <= 0) {
      long v = valp(R);
      if (v & 1) vesk_error(e_MISC, "not a complex multiplication in powell");
      long k = -v / 2;
      GEN c = comp(R, 2);
      A = gplus(A, gtimes(c, gpow_word(X, k)));
      R = gminus(R, gtimes(c, k ? gpow_word(S, k) : gen_1));
    }
    GEN np = gplus(p0, gtimes(A, p1)), nq = gplus(q0, gtimes(A, q1));
    p0 = p1;
    p1 = np;
    q0 = q1;
    q1 = nq;
    if (gtestzero(R)) {
      done = true;
      break;
    }
    R = inverse(R);
    if (degree(p1) >= Nw) break;
  }
  if (!done || degree(p1) > Nw) vesk_error(e_MISC, "not a complex multiplication in powell");
  GEN b2_12 = gquotgs(ell_b2(e), 12);
  GEN x = comp(P, 1), y = comp(P, 2);
  // A point with real or complex coordinates meets the quadratic numbers of
  // the multiplier and the fraction as complex numbers.
  long lx = ell_precision(x), ly = ell_precision(y);
  long pr = lx && ly ? (lx < ly ? lx : ly) : (lx ? lx : ly);
  if (pr && typ(x) != t_PADIC && typ(y) != t_PADIC) {
    auto to_fp = [pr](GEN c) { return gtofp(c, pr); };
    if (typ(p1) == t_POL) p1 = map_components(p1, to_fp);
    if (typ(q1) == t_POL) q1 = map_components(q1, to_fp);
    n = gtofp(n, pr);
  }
  // The series variable is x + b2/12, hence the shift here and its removal from x1 below.
  GEN X0 = gplus(x, b2_12);
  GEN pv = poleval(p1, X0), qv = poleval(q1, X0);
  GEN dp = poleval(deriv(p1, 0), X0), dq = poleval(deriv(q1, 0), X0);
  GEN F = gquotient(pv, qv);
  GEN dF = gquotient(gminus(gtimes(dp, qv), gtimes(pv, dq)), sqr(qv));
  GEN x1 = gminus(F, b2_12);
  GEN t = gplus(gplus(gtimes(ell_a1(e), x), ell_a3(e)), gmul2n(y, 1));
  // Differentiating F at n z brings out a factor n, so t F' is divided by n. For n = i on y^2 =
  // x^3 - x this sends (x, y) to (-x, iy).
  GEN y1 = gmul2n(gminus(gquotient(gtimes(t, dF), n),
                         gplus(gtimes(ell_a1(e), x1), ell_a3(e))), -1);
  return gerepile_copy(av, make_vec2(x1, y1));
}

GEN ellpow(GEN e, GEN P, GEN n) {
  ell_check_coeffs(e);
  ell_check_point(P);
  switch (typ(n)) {
    case t_INT: {
      if (!sgn(n) || ell_is_infinity(P)) return point_at_infinity();
      ulong av = avma;
      // The sign moves to the point, since the powering gets |n|: -3P is computed as 3(-P).
      if (sgn(n) < 0) P = ell_neg(e, P);
      if (Z_abs_equal_word(1, n)) return gerepile_copy(av, P);
      GEN N = Z_abs_copy(n);
      return gc_result(av, leftright_pow_sm(P, N, (void*)e, pow_double, pow_add));
    }
    case t_QUAD: return CM_ellpow(e, P, n);
    default: vesk_error(e_IMPL, "powell for non integral, non CM, exponents");
  }
}
GEN ellpow_prec(GEN e, GEN P, GEN n, long) { return ellpow(e, P, n); }

}  // namespace vesk
