// Subresultant algorithms that carry cofactors: the extended gcd, the
// extended resultant, inverses modulo an integer or a polynomial, and the
// count of real roots by a Sturm sequence.
#include <utility>

#include "arith/modular.h"
#include "linalg/linalg.h"
#include "polynomials/polynomials_local.h"

namespace vesk {

using namespace polyi;

// A polynomial is judged by its length and header flag alone, without testing coefficients; other
// objects are tested by value.
static inline bool is_zero_obj(GEN x) {
  return typ(x) == t_POL ? lg(x) == 2 || !pol_flag(x) : gtestzero(x);
}

// 1/c for a scalar or the constant of a degree-0 polynomial.
static GEN inverse_const(GEN y) {
  // A polynomial of length 3 has just its constant coefficient, which is inverted as a scalar.
  return inverse(typ(y) == t_POL && lg(y) == 3 ? pol_coef(y, 0) : y);
}

// The divisor of the new remainder and the update of g and h, shared by the
// loops below: g is the previous leading coefficient, new_g the next one.
static GEN subres_divisor(long delta, GEN g, GEN* h, GEN new_g) {
  // Returns g * h^delta and replaces h by new_g^delta / h^(delta-1), which leaves h alone for
  // delta 0. The caller must pass the old g and overwrite it only afterwards.
  GEN d;
  if (delta == 0)
    d = g;
  else if (delta == 1) {
    d = gtimes(*h, g);
    *h = new_g;
  } else {
    // The divisor needs the old h, so it comes first. Starting from g = h = 1 with delta 2 and
    // new_g 3, the divisor is 1 and h becomes 9; a next step with delta 1 then divides by 9 * 3 =
    // 27.
    d = gtimes(gpow_int1(*h, (ulong)delta), g);
    *h = gdivexact(gpow_int1(new_g, (ulong)delta), gpow_int1(*h, (ulong)(delta - 1)));
  }
  return d;
}

// x^n for n >= -1 (the inverse for -1).
static GEN pow_s(GEN x, long n) { return n < 0 ? inverse(x) : gpow_int1(x, (ulong)n); }

static GEN div_by(GEN x, GEN d) {
  return typ(x) == t_POL ? pol_div_content(x, d) : gdivexact(x, d);
}

// The loop below on the residues when every coefficient is a residue
// modulo one prime p: the loop's remainders are scalar multiples of
// Euclid's, and its scalars follow from the degrees and leading
// coefficients of Euclid's remainders, so the last remainder q and the
// cofactor uze of x are the residues the generic loop gives (uze the
// integer 0 when y divides x), at the cost of Euclid's sequence on word or
// integer polynomials (by half-gcd steps at large degrees).
static void intmod_subres_loop(GEN x, GEN y, GEN p, GEN* pq, GEN* puze) {
  long vx = varn(x);
  GEN d, u;
  // A prime that fits one word uses word-sized polynomials, a larger one integer polynomials. The
  // two helpers report a missing cofactor differently, by a null pointer or by a non-polynomial,
  // and both cases end as null here.
  if (lgefint(p) == 3) {
    ulong pw = (ulong)p[2], sv = pol_varword(x);
    GEN P = ZX_modp_Flx(intmod_pol_lift(x), pw), Q = ZX_modp_Flx(intmod_pol_lift(y), pw);
    P[1] = Q[1] = (long)sv;
    d = Flx_to_intpol(Flx_subres_ext_hgcd(P, Q, pw, &u));
    if (u) u = Flx_to_intpol(u);
  } else {
    d = FpX_subres_ext_hgcd(intmod_pol_lift(x), intmod_pol_lift(y), p, &u);
    if (typ(u) != t_POL) u = nullptr;
  }
  *pq = FpX_to_intmod_pol(d, p, vx);
  *puze = u ? FpX_to_intmod_pol(u, p, vx) : gen_0;
}

// Returns d with x*U + y*V = d, where d is a gcd scaled to content 1 in the main case. Only the
// cofactor of one operand is carried through the remainder sequence; the other follows from a
// single division at the end.
GEN RgX_extgcd(GEN x, GEN y, GEN* U, GEN* V) {
  long tx = typ(x), ty = typ(y);
  if (tx > t_POL || ty > t_POL) vesk_error(e_TYPE, "subresext");
  bool zx = is_zero_obj(x), zy = is_zero_obj(y);
  if (zx && zy) {
    *U = *V = gen_0;
    return gen_0;
  }
  ulong av = avma;
  // With one operand zero, the gcd is the other divided by its content, and the inverse of that
  // content is its cofactor.
  if (zx) {
    *U = gen_0;
    GEN v = inverse(content(y));
    GEN d = gtimes(v, y);
    gerepile_all(av, 2, &v, &d);
    *V = v;
    return d;
  }
  if (zy) {
    *V = gen_0;
    GEN u = inverse(content(x));
    GEN d = gtimes(u, x);
    gerepile_all(av, 2, &u, &d);
    *U = u;
    return d;
  }
  // A nonzero constant is invertible, so the gcd is 1 and the inverse serves as cofactor.
  if (tx != t_POL) {
    *U = inverse(x);
    *V = gen_0;
    return pol_1(ty == t_POL ? varn(y) : 0);
  }
  if (ty != t_POL) {
    *U = gen_0;
    *V = inverse(y);
    return pol_1(varn(x));
  }
  if (varn(x) != varn(y)) {
    // With different variables, the operand whose variable has the larger number is a constant for
    // the other and is inverted.
    if (varn(x) < varn(y)) {
      *U = gen_0;
      *V = inverse(y);
      return pol_1(varn(x));
    }
    *U = inverse(x);
    *V = gen_0;
    return pol_1(varn(y));
  }
  // The output pointers are swapped along with the operands, so each cofactor still reaches the
  // argument it belongs to. The loop needs the larger degree first.
  GEN *pu = U, *pv = V;
  if (degpol(x) < degpol(y)) {
    std::swap(x, y);
    std::swap(pu, pv);
  }
  long vx = varn(x);
  if (degpol(y) == 0) {
    *pu = gen_0;
    *pv = inverse_const(y);
    return pol_1(vx);
  }
  GEN cx, cy;
  GEN p0 = pol_primitive_c(x, &cx), y0 = pol_primitive_c(y, &cy);
  GEN p = p0, q = y0;
  // The values um1 and uze are the multipliers of p0 in p and q, modulo y0. They start as 1 and 0
  // because p = p0 and q = y0.
  GEN g = gen_1, h = gen_1, um1 = gen_1, uze = gen_0;
  ulong av1 = avma, lim = gc_limit(av1);
  GEN pmod = nullptr;
  // The residue shortcut is taken only when no content was removed, the degrees are large enough
  // and a common prime modulus is found; otherwise the generic loop runs.
  if (!cx && !cy && degpol(x) + degpol(y) >= RgX_intmod_limit) pmod = intmod_pols_prime(p0, y0);
  if (pmod) intmod_subres_loop(p0, y0, pmod, &q, &uze);
  else for (;;) {
    GEN r;
    GEN quo = pseudodiv(p, q, &r);
    // A zero remainder means that q, the last nonzero one, is already the gcd up to a scalar.
    if (is_zero_obj(r)) break;
    long delta = degpol(p) - degpol(q);
    // Pseudo-division gives lc(q)^(delta+1) * p = quo*q + r, so the same combination of um1 and
    // uze is the multiplier of p0 in r.
    GEN un = gminus(gtimes(gpow_int1(pol_lead(q), (ulong)delta + 1), um1), gtimes(quo, uze));
    um1 = uze;
    p = q;
    GEN new_g = pol_lead(p);
    GEN d = subres_divisor(delta, g, &h, new_g);
    g = new_g;
    q = div_by(r, d);
    // The multiplier is divided by the same d as the remainder, or the relation between them would
    // break.
    uze = div_by(un, d);
    if (degpol(r) == 0) break;
    if (low_stack(lim)) {
      if (debugmem_level > 1) vesk_warn(e_WARNMEM, "RgX_extgcd, dr = %ld", lg(r));
      // All six values are carried into the next round, so a collection must keep every one of
      // them.
      gerepile_all(av1, 6, &p, &q, &g, &h, &um1, &uze);
    }
  }
  GEN rem;
  // Since q - uze*p0 is a multiple of y0, this division yields the second cofactor. A nonzero
  // remainder can only come from inexact coefficients, hence the warning.
  GEN v = RgX_euclid(gminus(q, gtimes(uze, p0)), y0, &rem);
  if (!gtestzero(rem)) vesk_warn(e_WARN, "inexact computation in RgX_extgcd");
  GEN u = uze;
  // The relation holds for the primitive parts. As p0 is x/cx, dividing the cofactor by cx makes
  // it hold for x, and likewise for y.
  if (cx) u = gquotient(u, cx);
  if (cy) v = gquotient(v, cy);
  GEN c = content(q);
  GEN d = q;
  if (!gtestone(c)) {
    u = gquotient(u, c);
    v = gquotient(v, c);
    d = gquotient(q, c);
  }
  gerepile_all(av, 3, &u, &v, &d);
  *pu = u;
  *pv = v;
  return d;
}

// Returns the resultant r with x*U + y*V = r. For x = X^2+1 and y = X-1 the one remainder is 2
// with multiplier 1, so r = 2, U = 1 and V = (2 - (X^2+1)) / (X-1) = -X-1.
GEN subresext(GEN x, GEN y, GEN* U, GEN* V) {
  long tx = typ(x), ty = typ(y);
  if (tx > t_POL || ty > t_POL) vesk_error(e_TYPE, "subresext");
  if (is_zero_obj(x) || is_zero_obj(y)) {
    *U = *V = gen_0;
    return gen_0;
  }
  ulong av = avma;
  bool sx = tx != t_POL, sy = ty != t_POL;
  if (!sx && !sy && varn(x) != varn(y)) {
    if (varn(x) < varn(y))
      sy = true;
    else
      sx = true;
  }
  // Two constants have resultant 1, so the inverse of x is a valid cofactor.
  if (sx && sy) {
    *U = inverse(x);
    *V = gen_0;
    return gen_1;
  }
  if (sx) {
    long n = degpol(y);
    // For a constant x and y of degree n the resultant is x^n, which is x times x^(n-1): x = 3 and
    // n = 2 give U = 3 and r = 9. Degree 0 makes the exponent -1, which pow_s turns into an
    // inverse.
    GEN u = pow_s(x, n - 1), r = gpow_int1(x, (ulong)n);
    gerepile_all(av, 2, &u, &r);
    *U = u;
    *V = gen_0;
    return r;
  }
  if (sy) {
    long n = degpol(x);
    GEN v = pow_s(y, n - 1), r = gpow_int1(y, (ulong)n);
    gerepile_all(av, 2, &v, &r);
    *U = gen_0;
    *V = v;
    return r;
  }
  GEN *pu = U, *pv = V;
  long sign = 1;
  if (degpol(x) < degpol(y)) {
    std::swap(x, y);
    std::swap(pu, pv);
    // Exchanging the operands multiplies the resultant by -1 exactly when both degrees are odd.
    if ((degpol(x) & 1) && (degpol(y) & 1)) sign = -1;
  }
  long dx0 = degpol(x), dy0 = degpol(y);
  if (dy0 == 0) {
    GEN c = pol_coef(y, 0);
    GEN v = pow_s(c, dx0 - 1), r = gpow_int1(c, (ulong)dx0);
    gerepile_all(av, 2, &v, &r);
    *pu = gen_0;
    *pv = v;
    return r;
  }
  GEN cx, cy;
  GEN p0 = pol_primitive_c(x, &cx), y0 = pol_primitive_c(y, &cy);
  GEN p = p0, q = y0;
  GEN g = gen_1, h = gen_1, um1 = gen_1, uze = gen_0;
  ulong av1 = avma, lim = gc_limit(av1);
  long dq_prev;
  for (;;) {
    GEN r;
    GEN quo = pseudodiv(p, q, &r);
    if (is_zero_obj(r)) {
      // The divisor still has positive degree here, so a zero remainder reveals a common factor
      // and the resultant is 0.
      avma = av;
      *U = *V = gen_0;
      return gen_0;
    }
    long dp = degpol(p), dq = degpol(q), delta = dp - dq;
    // Each step exchanges the roles of the two polynomials, with the same sign rule as the initial
    // swap.
    if ((dp & 1) && (dq & 1)) sign = -sign;
    GEN un = gminus(gtimes(gpow_int1(pol_lead(q), (ulong)delta + 1), um1), gtimes(quo, uze));
    um1 = uze;
    p = q;
    GEN new_g = pol_lead(p);
    GEN d = subres_divisor(delta, g, &h, new_g);
    g = new_g;
    q = div_by(r, d);
    uze = div_by(un, d);
    dq_prev = dq;
    if (degpol(r) == 0) break;
    if (low_stack(lim)) {
      if (debugmem_level > 1) vesk_warn(e_WARNMEM, "subresext, dr = %ld", lg(r));
      gerepile_all(av1, 6, &p, &q, &g, &h, &um1, &uze);
    }
  }
  GEN r = pol_coef(q, 0);
  // The resultant is r^m / h^(m-1), m being the degree of the last divisor; for m = 3 that is r^3
  // / h^2. The factor (r/h)^(m-1) is applied to the cofactor as well.
  if (dq_prev > 1) {
    GEN f = gquotient(gpow_int1(r, (ulong)(dq_prev - 1)), gpow_int1(h, (ulong)(dq_prev - 1)));
    r = gtimes(r, f);
    uze = gtimes(uze, f);
  }
  // The sign has to be settled before the division below, so that v is derived from the final r
  // and uze.
  if (sign < 0) {
    r = negation(r);
    uze = negation(uze);
  }
  GEN rem;
  GEN v = RgX_euclid(gminus(r, gtimes(uze, p0)), y0, &rem);
  if (!gtestzero(rem)) vesk_warn(e_WARN, "inexact computation in subresext");
  GEN u = uze;
  if (cx || cy) {
    // Scaling x by cx multiplies the resultant by cx to the degree of y, and the reverse for cy.
    // Each cofactor is also divided by its own operand's content, because it was found for the
    // primitive part.
    GEN m = gen_1;
    if (cx) m = gtimes(m, gpow_int1(cx, (ulong)dy0));
    if (cy) m = gtimes(m, gpow_int1(cy, (ulong)dx0));
    u = gtimes(u, m);
    if (cx) u = gquotient(u, cx);
    v = gtimes(v, m);
    if (cy) v = gquotient(v, cy);
    r = gtimes(r, m);
  }
  gerepile_all(av, 3, &u, &v, &r);
  *pu = u;
  *pv = v;
  return r;
}

// ---------------------------------------------------------------------------
// Inverses.

[[noreturn]] static void not_invertible() {
  vesk_error(e_MISC, "non-invertible polynomial in RgXQ_inv");
}

static GEN ginvmod_inexact(GEN x, GEN y) {
  long dx = degpol(x), dy = degpol(y);
  if (dx < 0 || dy < 0) not_invertible();
  ulong av = avma;
  // The inverse w, of degree below dy, solves w*x + s*y = 1, a linear system in the coefficients
  // of s and w. The right-hand side has its 1 in the last row, that of the constant term.
  GEN S = polsylvestermatrix(y, x);
  long n = dx + dy;
  GEN e = zero_col(n);
  e[n] = (long)gen_1;
  GEN z = matsolve(S, e);
  GEN w = alloc_typed((ulong)dy + 2, t_POL);
  w[1] = (long)(sign_field(1) | varn_field(varn(x)));
  // The last dy unknowns belong to w with the highest degree first, so they are read backwards:
  // z[n] is the constant coefficient.
  for (long i = 0; i < dy; i++) w[i + 2] = z[n - i];
  return gc_result(av, normpol(w));
}

GEN ginvmod(GEN x, GEN y) {
  long tx = typ(x), ty = typ(y);
  if (ty == t_INT) {
    // The integer inverse is taken modulo the absolute value of y.
    if (tx == t_INT) return Fp_invert(x, sgn(y) < 0 ? Z_neg_copy(y) : y);
    if (tx == t_POL) return gen_0;
    vesk_error(e_TYPE, "ginvmod");
  }
  if (ty != t_POL) vesk_error(e_TYPE, "ginvmod");
  if (tx == t_POL) {
    long vy = varn(y);
    while (typ(x) == t_POL && varn(x) != vy) {
      // A variable of lower priority than the modulus's makes x a constant there, and its inverse
      // is simply 1/x. One of higher priority is acceptable only in degree 0, where the
      // coefficient is unwrapped and examined again.
      if (varn(x) > vy) {
        if (degpol(x) <= 0) return inverse(x);
        ulong av = avma;
        return gc_result(av, rfrac_make_reduced(gen_1, x));
      }
      if (degpol(x) != 0) not_invertible();
      x = pol_coef(x, 0);
    }
    if (typ(x) != t_POL) return inverse(x);
    if (ginexact(x) || ginexact(y)) return ginvmod_inexact(x, y);
    ulong av = avma;
    GEN U, V;
    GEN r = subresext(x, y, &U, &V);
    // A zero resultant means that x and y share a factor, so no inverse exists.
    if (gtestzero(r)) not_invertible();
    if (typ(r) == t_POL && varn(r) == vy) {
      if (degpol(r) > 0) not_invertible();
      r = pol_coef(r, 0);
    }
    // From x*U + y*V = r with r constant, U/r is the inverse of x modulo y.
    return gc_result(av, gquotient(U, r));
  }
  if (tx < t_POL) return inverse(x);
  vesk_error(e_TYPE, "ginvmod");
}

GEN gbezout_any(GEN x, GEN y, GEN* u, GEN* v) {
  if (typ(x) == t_INT && typ(y) == t_INT) return bezout(x, y, u, v);
  return RgX_extgcd(x, y, u, v);
}

GEN bezout_vec(GEN x, GEN y) {
  ulong av = avma;
  GEN u, v;
  GEN d = gbezout_any(x, y, &u, &v);
  // The vector lists the two cofactors first and the gcd last; bezoutres uses the same order with
  // the resultant.
  GEN z = make_vec3(u, v, d);
  return gc_result(av, z);
}

GEN bezoutres(GEN x, GEN y) {
  ulong av = avma;
  GEN u, v;
  GEN r = subresext(x, y, &u, &v);
  return gc_result(av, make_vec3(u, v, r));
}

// ---------------------------------------------------------------------------
// Sturm counts.

namespace {
// Sign changes of a sequence at one point, zeros skipped.
struct sign_count {
  // A last value of 0 means that no sign has been seen yet, so the first nonzero sign is not
  // counted as a change. The signs +, 0, - count as one.
  long last = 0, changes = 0;
  void push(long s) {
    if (!s) return;
    if (last && s != last) changes++;
    last = s;
  }
};
}  // namespace

// Sign of P at a (null: +infinity when plus, -infinity otherwise).
static long sign_at(GEN P, GEN a, bool plus) {
  if (!a) {
    // Far out the leading term decides, and at minus infinity an odd degree reverses its sign.
    long s = gsigne(pol_lead(P));
    return (plus || !(degpol(P) & 1)) ? s : -s;
  }
  ulong av = avma;
  long s = gsigne(poleval(P, a));
  avma = av;
  return s;
}

// Counts the distinct real roots in the half-open interval (a, b] for a below b, a null end being
// infinite. It is the number of sign changes of the Sturm sequence at a minus that at b.
long sturmpart(GEN x, GEN a, GEN b) {
  long tx = typ(x);
  if (gtestzero(x)) vesk_error(e_ZEROPOL, "sturm");
  if (tx == t_INT || tx == t_REAL || tx == t_FRAC) return 0;
  if (tx != t_POL) vesk_error(e_TYPE, "sturm");
  long n = degpol(x);
  if (n == 0) return 0;
  ulong av = avma;
  if (n == 1) {
    long s = gsigne(pol_lead(x));
    long sa = a ? gsigne(poleval(x, a)) : -s;
    long sb = b ? gsigne(poleval(x, b)) : s;
    avma = av;
    // A root at a is left out, while one at b counts because sb is then 0 and differs from sa.
    if (!sa) return 0;
    return sa != sb ? 1 : 0;
  }
  sign_count at_a, at_b;
  GEN u = pol_div_content(x, content(x));
  GEN dx = derivpoly(x);
  GEN v = pol_div_content(dx, content(dx));
  at_a.push(sign_at(u, a, false));
  at_b.push(sign_at(u, b, true));
  at_a.push(sign_at(v, a, false));
  at_b.push(sign_at(v, b, true));
  GEN g = gen_1, h = gen_1;
  ulong av1 = avma, lim = gc_limit(av1);
  for (;;) {
    GEN r = pseudorem(u, v, nullptr);
    // A zero remainder before a constant is reached means a common factor of x and its derivative,
    // that is a repeated root, and the count is refused.
    if (is_zero_obj(r)) vesk_error(e_MISC, "not a squarefree polynomial in sturm");
    long delta = degpol(u) - degpol(v);
    // Sturm's sequence needs the negated remainder, but pseudo-division has scaled it by
    // lc(v)^(delta+1). When that factor is negative, with lc(v) below 0 and delta even, r already
    // has the wanted sign.
    if (gsigne(pol_lead(v)) > 0 || (delta & 1)) r = negation(r);
    at_a.push(sign_at(r, a, false));
    at_b.push(sign_at(r, b, true));
    if (degpol(r) == 0) break;
    u = v;
    // With absolute values g, h and the divisor d stay positive, so dividing r by d cannot disturb
    // the signs of later terms.
    GEN new_g = gabs_simple(pol_lead(u));
    GEN d = subres_divisor(delta, g, &h, new_g);
    g = new_g;
    v = div_by(r, d);
    if (low_stack(lim)) {
      if (debugmem_level > 1) vesk_warn(e_WARNMEM, "polsturm, dr = %ld", lg(v));
      gerepile_all(av1, 4, &u, &v, &g, &h);
    }
  }
  avma = av;
  // For X^2-2 the sequence is X^2-2, X, 2: its signs are +, -, + at minus infinity and all + at
  // plus infinity, so the result is 2 - 0 = 2 roots.
  return at_a.changes - at_b.changes;
}

long polsturm(GEN x, GEN a, GEN b) { return sturmpart(x, a, b); }

}  // namespace vesk
