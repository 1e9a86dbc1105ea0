// Euclidean division of polynomials over any ring, its front end for any
// pair of objects, and the division of polynomials whose coefficients live
// modulo a polynomial T.
#include "polynomials/polynomials_local.h"

namespace vesk {

using namespace polyi;

static const char* const EUCLID_NAME = "euclidean division (poldivrem)";

GEN poldivrem(GEN x, GEN y, GEN* mode) {
  GEN* r = div_slot(mode);
  long vx = gvar(x), vy = gvar(y), ty = typ(y), tx = typ(x);
  if (ty < t_POL || vx < vy) {
    if (mode == DIV_REM) {
      if (gtestzero(y)) vesk_error(e_DIVZERO);
      return gen_0;
    }
    if (r) *r = gen_0;
    return gquotient(x, y);
  }
  if (ty != t_POL) vesk_error(e_TYPE, EUCLID_NAME);
  if (tx < t_POL || vy < vx) {
    if (!pol_flag(y)) vesk_error(e_DIVZERO);
    if (lg(y) == 3) {
      if (mode == DIV_REM) return zero_pol(vy);
      if (r) *r = zero_pol(vy);
      return gquotient(x, pol_coef(y, 0));
    }
    if (mode == DIV_REM) return gdup(x);
    if (mode == DIV_EXACT) return gtestzero(x) ? gen_0 : nullptr;
    if (r) *r = gdup(x);
    return gen_0;
  }
  if (tx != t_POL) vesk_error(e_TYPE, EUCLID_NAME);
  return RgX_euclid(x, y, mode);
}

long poldivides(GEN x, GEN y, GEN* q) {
  ulong av = avma;
  GEN z = poldivrem(x, y, DIV_EXACT);
  if (!z) {
    avma = av;
    return 0;
  }
  if (q) *q = z;
  return 1;
}

// ---------------------------------------------------------------------------
// The treatment of the divisor's leading coefficient: a residue is inverted
// once and multiplies, 1 does nothing, anything else divides.
namespace {
struct lead_rule {
  GEN inv = nullptr;   // inverse of a residue leading coefficient
  GEN unit = nullptr;  // Mod(1, N) of the same modulus
  GEN lc = nullptr;    // divisor, when neither of the above
  void init(GEN c) {
    long t = typ(c);
    if (t == t_INTMOD || t == t_POLMOD) {
      inv = inverse(c);
      if (t == t_INTMOD)
        unit = make_intmod(Z_mod(gen_1, comp(c, 1)), gdup(comp(c, 1)));
      else
        unit = make_polmod(gen_1, gdup(comp(c, 1)));
    } else if (!gtestone(c))
      lc = c;
  }
  GEN apply(GEN s) const {
    if (inv) return gtimes(s, inv);
    if (lc) return gquotient(s, lc);
    return s;
  }
};
}  // namespace

// The end of a Euclidean division whose quotient z is built: the remainder
// of the divisor's degree dy, coefficient k given by rem_coef(k), its high
// zeros dropped (an inexact zero without a real component ends the
// stripping); then the result the mode asks for, collected to av.
template <class RemCoef>
static GEN finish_division(RemCoef rem_coef, long dy, long vx, GEN* mode, ulong av, GEN z,
                           GEN* pr) {
  long i = dy - 1;
  GEN s;
  ulong avr;
  for (;;) {
    avr = avma;
    s = rem_coef(i);
    if (!gtestzero(s)) break;
    if (!gtestexact0(s) && !has_real_component(s)) break;
    if (i == 0) break;
    avma = avr;
    i--;
  }
  bool nonzero = !gtestzero(s);
  if (mode == DIV_EXACT) {
    if (nonzero) {
      avma = av;
      return nullptr;
    }
    return gc_result(av, z);
  }
  s = gc_result(avr, s);
  GEN r = pol_alloc(i + 3, vx);
  r[i + 2] = (long)s;
  for (long k = i - 1; k >= 0; k--) {
    ulong av1 = avma;
    r[k + 2] = (long)gc_result(av1, rem_coef(k));
  }
  if (!nonzero || i == 0) normpol(r);
  if (mode == DIV_REM) return gc_result(av, r);
  gerepile_all(av, 2, &z, &r);
  *pr = r;
  return z;
}

// ---------------------------------------------------------------------------
// Polynomials whose coefficients are all residues modulo one prime.

namespace polyi {
GEN intmod_pols_prime(GEN x, GEN y) {
  if (typ(x) != t_POL || typ(y) != t_POL || varn(x) != varn(y)) return nullptr;
  if (lg(x) == 2 || lg(y) == 2) return nullptr;
  GEN p = intmod_pol_modulus(x, nullptr);
  if (!p || !(p = intmod_pol_modulus(y, p))) return nullptr;
  // a leading residue that vanishes is left to the generic rules
  if (gtestzero(pol_lead(x)) || gtestzero(pol_lead(y))) return nullptr;
  return is_prime_modulus(p) ? p : nullptr;
}

GEN FpX_to_intmod_pol(GEN z, GEN p, long v) {
  long l = lg(z);
  GEN r = pol_alloc(l, v);
  for (long i = 2; i < l; i++) r[i] = (long)make_intmod(comp(z, i), p);
  return r;
}
}  // namespace polyi

// The division on the residues (words, or Newton's division above its
// threshold), the results in the form the generic division gives them:
// the quotient's vanishing coefficients are the exact 0, every other
// coefficient a residue; a zero remainder is the zero polynomial.
static GEN intmod_pol_euclid(GEN x, GEN y, GEN p, GEN* mode) {
  GEN* pr = div_slot(mode);
  ulong av = avma;
  long vx = varn(x), dz = degpol(x) - degpol(y);
  GEN R, Q = FpX_euclid(intmod_pol_lift(x), intmod_pol_lift(y), p, pr ? &R : mode);
  if (!Q) {
    avma = av;
    return nullptr;
  }
  auto remainder = [&](GEN r) {
    long l = lg(r);
    if (l == 2) {
      GEN z = pol_alloc(3, vx);
      z[2] = (long)make_intmod(gen_0, p);
      return normpol(z);
    }
    GEN z = FpX_to_intmod_pol(r, p, vx);
    return l == 3 ? normpol(z) : z;
  };
  if (mode == DIV_REM) return gc_result(av, remainder(Q));
  GEN z = pol_alloc(dz + 3, vx);
  for (long i = 0; i <= dz; i++) {
    GEN c = i + 2 < lg(Q) ? comp(Q, i + 2) : gen_0;
    z[i + 2] = (long)(i < dz && !sgn(c) ? gen_0 : make_intmod(c, p));
  }
  if (mode == DIV_EXACT || !pr) return gc_result(av, z);
  GEN r = remainder(R);
  gerepile_all(av, 2, &z, &r);
  *pr = r;
  return z;
}

long RgX_intmod_limit = 16;

GEN RgX_euclid(GEN x, GEN y, GEN* mode) {
  GEN* pr = div_slot(mode);
  if (!pol_flag(y)) vesk_error(e_DIVZERO);
  if (degpol(x) >= RgX_intmod_limit && degpol(y) >= 1 && degpol(x) >= degpol(y))
    if (GEN p = intmod_pols_prime(x, y)) return intmod_pol_euclid(x, y, p, mode);
  long dy = degpol(y), vx = varn(x);
  if (gtestzero(pol_coef(y, dy))) {
    vesk_warn(e_WARN, "normalizing a polynomial with 0 leading term");
    while (dy >= 0 && gtestzero(pol_coef(y, dy))) dy--;
    if (dy < 0) vesk_error(e_DIVZERO);
  }
  if (dy == 0) {
    if (mode == DIV_REM) return zero_pol(vx);
    if (pr) *pr = zero_pol(vx);
    return gquotient(x, pol_coef(y, 0));
  }
  long dx = degpol(x);
  if (dx < dy) {
    if (mode == DIV_REM) return gdup(x);
    if (mode == DIV_EXACT) return gtestzero(x) ? gen_0 : nullptr;
    if (pr) *pr = gdup(x);
    return zero_pol(vx);
  }
  ulong av = avma;
  long dz = dx - dy;
  // Negated lower coefficients of y, null where exact zeros.
  GEN* ym = (GEN*)vesk_malloc((size_t)dy * sizeof(GEN));
  scope_exit release_ym([&] { vesk_free(ym); });
  lead_rule rule;
  rule.init(pol_coef(y, dy));
  GEN z = pol_alloc(dz + 3, vx);
  for (long i = 0; i < dy; i++) {
    GEN c = pol_coef(y, i);
    ym[i] = gtestexact0(c) ? nullptr : negation_i(c);
  }
  {
    GEN c = pol_coef(x, dx);
    GEN s = rule.apply(c);
    z[dz + 2] = (long)(s == c ? gdup(c) : s);
  }
  for (long i = dx - 1; i >= dy; i--) {
    ulong av1 = avma;
    GEN s = pol_coef(x, i);
    long jmax = i < dz ? i : dz;
    for (long j = i - dy + 1; j <= jmax; j++) {
      GEN q = pol_coef(z, j);
      GEN c = ym[i - j];
      if (q == gen_0 || !c) continue;
      s = gplus(s, gtimes(q, c));
    }
    s = rule.apply(s);
    if (gtestexact0(s)) {
      avma = av1;
      s = gen_0;
    } else
      s = gc_result(av1, s);
    z[i - dy + 2] = (long)s;
  }
  if (mode == DIV_QUOT) return gc_result(av, z);

  // Remainder coefficient i, the unit applied when no operation touched it.
  auto rem_coef = [&](long i) -> GEN {
    GEN s = pol_coef(x, i);
    bool touched = false;
    long jmax = i < dz ? i : dz;
    for (long j = 0; j <= jmax; j++) {
      GEN q = pol_coef(z, j);
      GEN c = ym[i - j];
      if (q == gen_0 || !c) continue;
      s = gplus(s, gtimes(q, c));
      touched = true;
    }
    if (!touched && rule.unit) s = gtimes(s, rule.unit);
    return s;
  };
  return finish_division(rem_coef, dy, vx, mode, av, z, pr);
}

GEN RgX_div_linear(GEN P, GEN a, GEN* r) {
  long d = degpol(P), v = varn(P);
  if (d <= 0) {
    if (r) *r = d < 0 ? gen_0 : gdup(pol_coef(P, 0));
    return zero_pol(v);
  }
  ulong av = avma;
  GEN q = pol_alloc(d + 2, v);
  GEN c = pol_coef(P, d);
  q[d + 1] = (long)c;
  for (long k = d - 1; k >= 1; k--) {
    c = gplus(pol_coef(P, k), gtimes(a, c));
    q[k + 1] = (long)c;
  }
  GEN rem = gplus(pol_coef(P, 0), gtimes(a, c));
  normpol(q);
  if (!r) return gc_result(av, q);
  gerepile_all(av, 2, &q, &rem);
  *r = rem;
  return q;
}

GEN RgX_div_scalar(GEN P, GEN c) {
  long l = lg(P);
  GEN z = alloc_typed((ulong)l, t_POL);
  z[1] = P[1];
  for (long i = 2; i < l; i++) z[i] = (long)gquotient(comp(P, i), c);
  return normpol(z);
}

// ---------------------------------------------------------------------------
// Coefficients modulo T.

static GEN reduce_T(GEN c, GEN T) { return poldivrem(c, T, DIV_REM); }

static GEN polT_reduce(GEN x, GEN T) {
  long l = lg(x);
  GEN z = alloc_typed((ulong)l, t_POL);
  z[1] = x[1];
  for (long i = 2; i < l; i++) z[i] = (long)reduce_T(comp(x, i), T);
  return normpol(z);
}

GEN pol_divrem(GEN x, GEN y, GEN T, GEN* mode) {
  GEN* pr = div_slot(mode);
  if (!pol_flag(y)) vesk_error(e_DIVZERO);
  long vx = varn(x), dx = degpol(x), dy = degpol(y);
  ulong av = avma;
  if (dx < dy) {
    GEN r = polT_reduce(x, T);
    bool nz = pol_flag(r);
    if (mode == DIV_EXACT) {
      avma = av;
      return nz ? nullptr : gen_0;
    }
    if (mode == DIV_REM) return r;
    if (pr) {
      *pr = r;
      return zero_pol(vx);
    }
    avma = av;
    return zero_pol(vx);
  }
  if (dy == 0) {
    GEN c = pol_coef(y, 0);
    if (mode == DIV_REM) return zero_pol(vx);
    if (pr) *pr = zero_pol(vx);
    if (gtestone(c)) return gdup(x);
    GEN q = pol_mulscalar_var(x, ginvmod(c, T), T);
    return gc_result(av, q);
  }
  // The inverse of the leading coefficient lives on the clone heap while
  // the quotient is built, so that collections cannot move it.
  GEN lc = pol_coef(y, dy), linv = nullptr;
  if (!gtestone(lc)) {
    ulong av0 = avma;
    linv = gtoheap(ginvmod(lc, T));
    avma = av0;
  }
  scope_exit release_inv([&] {
    if (linv) bloc_kill(linv);
  });
  long dz = dx - dy;
  GEN z = pol_alloc(dz + 3, vx);
  {
    GEN c = pol_coef(x, dx);
    ulong av1 = avma;
    z[dz + 2] = (long)(linv ? gc_result(av1, reduce_T(gtimes(c, linv), T)) : gdup(c));
  }
  for (long i = dx - 1; i >= dy; i--) {
    ulong av1 = avma;
    GEN s = pol_coef(x, i);
    long jmax = i < dz ? i : dz;
    for (long j = i - dy + 1; j <= jmax; j++) {
      GEN q = pol_coef(z, j), c = pol_coef(y, i - j);
      if (gtestexact0(q) || gtestexact0(c)) continue;
      s = gminus(s, gtimes(q, c));
    }
    s = reduce_T(s, T);
    if (linv) s = reduce_T(gtimes(s, linv), T);
    if (gtestexact0(s)) {
      avma = av1;
      s = gen_0;
    } else
      s = gc_result(av1, s);
    z[i - dy + 2] = (long)s;
  }
  if (mode == DIV_QUOT) return gc_result(av, z);
  auto rem_coef = [&](long i) -> GEN {
    GEN s = pol_coef(x, i);
    long jmax = i < dz ? i : dz;
    for (long j = 0; j <= jmax; j++) {
      GEN q = pol_coef(z, j), c = pol_coef(y, i - j);
      if (gtestexact0(q) || gtestexact0(c)) continue;
      s = gminus(s, gtimes(q, c));
    }
    return reduce_T(s, T);
  };
  return finish_division(rem_coef, dy, vx, mode, av, z, pr);
}

}  // namespace vesk
