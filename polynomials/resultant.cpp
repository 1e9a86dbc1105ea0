// Primitive parts, the subresultant resultant with its last subresultant,
// Ducos' subresultant variant, discriminants, the reduced discriminant and
// Newton polygons.
#include <algorithm>
#include <utility>

#include "classgroup/classgroup.h"
#include "linalg/linalg.h"
#include "polynomials/polynomials_local.h"

namespace vesk {

using namespace polyi;

// Computes resultants by two fraction-free remainder sequences, and builds discriminants on the
// first of them. Both subresall and resultantducos strip the contents through pol_primitive_c, run
// the sequence on the primitive parts and multiply the contents back as powers at the end.
// polresultant chooses between these and the Sylvester determinant, after renaming variables so
// that the one to eliminate is the main one. Temporaries live on the stack marked by avma, so a
// value that must outlast a reset is copied to the heap or passed through a gc call. The reduced
// discriminant and the Newton polygon stand apart from the sequences.
GEN pol_primitive_c(GEN x, GEN* pc) {
  GEN c = content(x);
  // A content of 1 or 0 is reported as null, so callers skip its powers; dividing by a zero
  // content would be impossible anyway.
  if (gtestone(c) || gtestzero(c)) {
    if (pc) *pc = nullptr;
    return x;
  }
  if (pc) *pc = c;
  return pol_div_content(x, c);
}

GEN pol_primitive(GEN x) {
  ulong av = avma;
  GEN c;
  GEN z = pol_primitive_c(x, &c);
  // x itself comes back here, not a copy, so resetting the stack discards only the computed
  // content.
  if (!c) {
    avma = av;
    return x;
  }
  return gc_result(av, z);
}

// A polynomial counts as zero when it stores no coefficients or when its flag is clear, even if
// coefficients are still stored.
static inline bool pol_or_scalar_is_zero(GEN x) { return typ(x) == t_POL ? lg(x) == 2 || !pol_flag(x) : gtestzero(x); }

// ---------------------------------------------------------------------------
// Subresultant resultant.

GEN subresall(GEN u, GEN v, GEN* sol) {
  // Set before the early returns, so that *sol is defined on each of them.
  if (sol) *sol = gen_0;
  ulong av = avma;
  GEN z = resultant_trivial(u, v);
  if (z) return z;
  // The sequence below relies on exact divisions and on recognising a zero remainder, which
  // inexact coefficients do not offer.
  if (ginexact(u) || ginexact(v)) return gc_result(av, det(sylvestermatrix_i(u, v)));
  long s = 1;
  if (degpol(u) < degpol(v)) {
    std::swap(u, v);
    // Res(u, v) = (-1)^(deg u deg v) Res(v, u), so the swap changes the sign only when both
    // degrees are odd.
    if ((degpol(u) & 1) && (degpol(v) & 1)) s = -1;
  }
  long du0 = degpol(u), dv0 = degpol(v);
  if (dv0 == 0) return gc_result(av, gpow_int1(pol_coef(v, 0), (ulong)du0));
  GEN cu, cv;
  u = pol_primitive_c(u, &cu);
  v = pol_primitive_c(v, &cv);
  // g is the leading coefficient of the previous divisor and h the accumulated factor; together
  // they give the known divisor of each pseudo-remainder.
  GEN g = gen_1, h = gen_1;
  ulong av1 = avma, lim = gc_limit(av1);
  for (;;) {
    GEN r = pseudorem(u, v, nullptr);
    if (pol_or_scalar_is_zero(r)) {
      if (sol) {
        // v, the last nonzero term, is a common factor of positive degree. It goes through the
        // heap because resetting avma frees its stack space before gdup copies it back.
        GEN last = gtoheap(v);
        avma = av;
        *sol = gdup(last);
        bloc_kill(last);
      } else
        avma = av;
      return gen_0;
    }
    // Both degrees must be read before u is overwritten by v.
    long du = degpol(u), dv = degpol(v), delta = du - dv;
    u = v;
    GEN divisor;
    if (delta == 0)
      divisor = g;
    else if (delta == 1) {
      divisor = gtimes(h, g);
      h = pol_lead(u);
    } else {
      divisor = gtimes(gpow_int1(h, (ulong)delta), g);
      // The general rule is divisor = g h^delta and h = lc^delta / h^(delta-1). The branches above
      // are its cases 0, where h stays, and 1, where h becomes lc.
      h = gdivexact(gpow_int1(pol_lead(u), (ulong)delta), gpow_int1(h, (ulong)(delta - 1)));
    }
    if ((du & 1) && (dv & 1)) s = -s;
    v = pol_div_content(r, divisor);
    g = pol_lead(u);
    if (degpol(v) == 0) {
      GEN c = pol_coef(v, 0);
      long d = degpol(u);  // the degree of the previous v
      // The last constant c yields c^d / h^(d-1); for d = 1 this is c itself.
      if (d > 1) c = gdivexact(gpow_int1(c, (ulong)d), gpow_int1(h, (ulong)(d - 1)));
      if (s < 0) c = negation(c);
      // Res(cu u, cv v) = cu^(deg v) cv^(deg u) Res(u, v), with the degrees of the operands after
      // the swap. Only c gets these factors; *sol stays a subresultant of the primitive parts.
      if (cu) c = gtimes(c, gpow_int1(cu, (ulong)dv0));
      if (cv) c = gtimes(c, gpow_int1(cv, (ulong)du0));
      if (!sol) return gc_result(av, c);
      GEN last = gtoheap(u);
      c = gc_result(av, c);
      *sol = gdup(last);
      bloc_kill(last);
      return c;
    }
    if (low_stack(lim)) {
      if (debugmem_level > 1) vesk_warn(e_WARNMEM, "subresall, dr = %ld", lg(v));
      // cu and cv were created before av1, so they survive without being listed.
      gerepile_all(av1, 4, &u, &v, &g, &h);
    }
  }
}

// ---------------------------------------------------------------------------
// Ducos' variant.

// x^n / y^(n-1) with an exact division after every squaring and product.
static GEN lazard(GEN x, GEN y, long n) {
  if (n == 1) return x;
  ulong av = avma;
  // k starts at the highest set bit of n, which c = x already accounts for; n must be at least 1.
  int k = 31 - W_clz((ulong)n);
  GEN c = x;
  for (k--; k >= 0; k--) {
    // Each squaring or product adds one division by y. For n = 5 (binary 101), c goes x, x^2/y,
    // x^4/y^3, and then x^5/y^4 for the last bit.
    c = gdivexact(sqr(c), y);
    if ((n >> k) & 1) c = gdivexact(gtimes(c, x), y);
  }
  return gc_result(av, c);
}

// Q (lc(Q)/s)^(delta - 1).
static GEN lazard_pol(GEN Q, GEN s, long delta) {
  if (delta <= 1) return Q;
  ulong av = avma;
  GEN t = lazard(pol_lead(Q), s, delta - 1);  // lc(Q)^(delta-1) / s^(delta-2)
  // With delta = 3, t is lc^2/s, and the result is Q lc^2/s^2.
  return gc_result(av, pol_div_content(pol_mulscalar(Q, t), s));
}

// The polynomial without its leading term.
static GEN pol_tail(GEN x) {
  long l = lg(x);
  if (l <= 2) return x;
  GEN z = alloc_typed((ulong)l - 1, t_POL);
  z[1] = x[1];
  for (long i = 2; i < l - 1; i++) z[i] = x[i];
  // The coefficient below the dropped one may be zero, so the length has to be normalized again.
  return normpol(z);
}

// The terms of degree below q.
static GEN pol_below(GEN x, long q) {
  // Length q + 2 holds exactly the degrees 0 to q - 1; a shorter x is taken whole.
  long l = std::min(lg(x), q + 2);
  GEN z = alloc_typed((ulong)(l > 2 ? l : 2), t_POL);
  z[1] = x[1];
  for (long i = 2; i < l; i++) z[i] = x[i];
  return normpol(z);
}

// Gets the subresultant after Q without a full pseudo-division. With c = lc(Z), H runs through c
// X^j reduced modulo Q for j = q to p - 1, while A collects the combination of these with the
// coefficients of P. Z must be Q scaled by lazard_pol, and p > q.
static GEN next_subresultant(GEN P, GEN Q, GEN Z, GEN s) {
  long p = degpol(P), q = degpol(Q), v = varn(P);
  ulong av = avma, lim = gc_limit(av);
  GEN c = pol_lead(Z), lq = pol_lead(Q);
  GEN Pt = pol_tail(P), Qt = pol_tail(Q);
  long dPt = degpol(Pt);
  GEN X = pol_mono(gen_1, 1, v);
  // Since Z = c X^q + tail(Z), c X^q is congruent to -tail(Z).
  GEN H = negation(pol_tail(Z));
  GEN A = q <= dPt ? gtimes(pol_coef(P, q), H) : gen_0;
  for (long j = q + 1; j < p; j++) {
    if (degpol(H) == q - 1) {
      GEN hq = pol_coef(H, q - 1);
      // Multiplying H by X would create the term hq X^q; subtracting (hq/lq) Q cancels it, so only
      // the two tails are computed.
      H = gminus(gtimes(X, pol_tail(H)), pol_div_content(pol_mulscalar(Qt, hq), lq));
    } else
      H = gtimes(X, H);
    if (j <= dPt) A = gplus(A, gtimes(pol_coef(P, j), H));
    if (low_stack(lim)) {
      if (debugmem_level > 1) vesk_warn(e_WARNMEM, "nextSousResultant j = %ld/%ld", j, p);
      gerepile_all(av, 2, &A, &H);
    }
  }
  // Terms of P below degree q need no reduction and enter multiplied by c.
  A = gplus(A, gtimes(c, pol_below(P, q)));
  A = typ(A) == t_POL ? pol_div_content(A, pol_lead(P)) : gdivexact(A, pol_lead(P));
  GEN R;
  if (degpol(H) == q - 1) {
    GEN hq = pol_coef(H, q - 1);
    // The last step from X^(p-1) to X^p is the same reduction, multiplied through by lq so that no
    // division is needed before the one by d.
    R = gminus(gtimes(lq, gplus(gtimes(X, pol_tail(H)), A)), gtimes(hq, Qt));
  } else
    R = gtimes(lq, gplus(gtimes(X, H), A));
  // The exact divisor is (-1)^(p-q+1) s.
  GEN d = ((p - q) & 1) ? s : negation(s);
  R = typ(R) == t_POL ? pol_div_content(R, d) : gdivexact(R, d);
  return gc_result(av, R);
}

GEN resultantducos(GEN P, GEN Q) {
  ulong av = avma;
  GEN z = resultant_trivial(P, Q);
  if (z) return z;
  // Taken before any swap, because cP and cQ belong to the operands as given and need each other's
  // degree.
  long dP = degpol(P), dQ = degpol(Q);
  GEN cP, cQ;
  P = pol_primitive_c(P, &cP);
  Q = pol_primitive_c(Q, &cQ);
  if (degpol(P) < degpol(Q)) {
    std::swap(P, Q);
    // deg P is odd here, so negating Q negates the resultant, which is the sign the swap costs.
    if ((degpol(P) & 1) && (degpol(Q) & 1)) Q = negation(Q);
  }
  GEN s = gen_1;
  if (degpol(Q) >= 1) {
    s = gpow_int1(pol_lead(Q), (ulong)(degpol(P) - degpol(Q)));
    GEN R = pseudorem(P, negation(Q), nullptr);
    P = Q;
    Q = R;
    ulong av1 = avma, lim = gc_limit(av1);
    while (degpol(Q) >= 1) {
      if (low_stack(lim)) {
        if (debugmem_level > 1) vesk_warn(e_WARNMEM, "resultantducos, degpol Q = %ld", degpol(Q));
        gerepile_all(av1, 3, &P, &Q, &s);
      }
      long delta = degpol(P) - degpol(Q);
      GEN Zp = lazard_pol(Q, s, delta);
      GEN Qn = next_subresultant(P, Q, Zp, s);
      // The scaled Q, not Q itself, becomes the next P; its leading coefficient is the s of the
      // next round.
      P = Zp;
      Q = Qn;
      s = pol_lead(P);
    }
  }
  GEN res;
  if (pol_or_scalar_is_zero(Q))
    res = gen_0;
  else if (degpol(P) == 0)
    res = gen_1;
  else
    res = lazard(pol_lead(Q), s, degpol(P));
  if (cP) res = gtimes(res, gpow_int1(cP, (ulong)dQ));
  if (cQ) res = gtimes(res, gpow_int1(cQ, (ulong)dP));
  return gc_result(av, res);
}

// ---------------------------------------------------------------------------
// Discriminants and resultants with respect to a variable.

static const long SPARE_VARIABLE = 16383;

// x as a polynomial of variable 0: itself when it is one, else the
// constant polynomial x.
static GEN to_var0(GEN x) {
  if (typ(x) == t_POL && varn(x) == 0) return x;
  if (gtestexact0(x)) return zero_pol(0);
  GEN c = alloc_typed(3, t_POL);
  c[1] = (long)(sign_field(1) | varn_field(0));
  c[2] = (long)x;
  return c;
}

static GEN disc_pol(GEN P) {
  ulong av = avma;
  GEN D = subresall(P, derivpoly(P), nullptr);
  GEN lc = pol_lead(P);
  // Res(P, P') carries one extra factor lc(P), removed here.
  if (!gtestone(lc)) D = gquotient(D, lc);
  long n = degpol(P) & 3;
  // The sign is (-1)^(n(n-1)/2), negative just for n = 2 or 3 modulo 4. For x^2 + bx + c the
  // resultant is 4c - b^2, and negation gives b^2 - 4c.
  if (n == 2 || n == 3) D = negation(D);
  return gc_result(av, D);
}

GEN poldisc(GEN x, long v) {
  switch (typ(x)) {
    case t_COMPLEX: return int_from_word(-4);
    case t_QUAD: case t_POLMOD: return poldisc(comp(x, 1), v);
    case t_QFR: case t_QFI: return qfb_discr(x);
    case t_VEC: case t_COL: case t_MAT: {
      return map_components(x, [&](GEN c) { return poldisc(c, v); });
    }
    case t_POL: break;
    default: vesk_error(e_TYPE, "discsr");
  }
  if (lg(x) == 2 || !pol_flag(x)) return gen_0;
  long w = varn(x);
  if (v < 0 || v == w) return disc_pol(x);
  ulong av = avma;
  if (w == 0) {
    // Variable 0 is moved out of the way first; otherwise renaming v to 0 would merge the two.
    GEN y = to_var0(var_replace(var_replace(x, 0, SPARE_VARIABLE), v, 0));
    GEN D = disc_pol(y);
    return gc_result(av, var_replace(D, SPARE_VARIABLE, 0));
  }
  // a polynomial whose main variable comes after v is a constant for v
  if (w > v) return gc_result(av, disc_pol(to_var0(x)));
  return gc_result(av, disc_pol(var_replace(x, v, 0)));
}

GEN polresultant(GEN x, GEN y, long v, long flag) {
  if (flag < 0 || flag > 2) vesk_error(e_FLAG, "polresultant");
  ulong av = avma;
  bool undo = false;
  if (v >= 0) {
    // The smaller number has the higher priority, so w is the main variable of the pair.
    long w = std::min(gvar(x), gvar(y));
    if (w != v) {
      if (w == 0) {
        x = var_replace(var_replace(x, 0, SPARE_VARIABLE), v, 0);
        y = var_replace(var_replace(y, 0, SPARE_VARIABLE), v, 0);
        undo = true;
      } else {
        x = var_replace(x, v, 0);
        y = var_replace(y, v, 0);
      }
      // what does not involve v is a constant for it
      if (typ(x) == t_POL) x = to_var0(x);
      if (typ(y) == t_POL) y = to_var0(y);
    }
  }
  GEN z, p;
  switch (flag) {
    case 0:
      // Residues modulo one prime: the resultant on the residues, in the
      // form the subresultants give it (a vanishing one is the integer 0).
      if (typ(x) == t_POL && typ(y) == t_POL && degpol(x) > 0 && degpol(y) > 0 &&
          degpol(x) + degpol(y) >= RgX_intmod_limit && (p = intmod_pols_prime(x, y))) {
        GEN r = FpX_resultant(intmod_pol_lift(x), intmod_pol_lift(y), p);
        z = sgn(r) ? make_intmod(r, p) : gen_0;
        break;
      }
      z = subresall(x, y, nullptr);
      break;
    case 1:
      z = resultant_trivial(x, y);
      if (!z) z = det(sylvestermatrix_i(x, y));
      break;
    default: z = resultantducos(x, y); break;
  }
  // The resultant no longer contains the eliminated variable, so the number 0 is free to be given
  // back.
  if (undo) z = var_replace(z, SPARE_VARIABLE, 0);
  return gc_result(av, z);
}

namespace polyi {
GEN discreduced_matrix(GEN f) {
  long n = degpol(f);
  GEN M = alloc_typed((ulong)n + 1, t_MAT);
  // Column k holds X^(k-1) f' modulo f. For f = X^2 - 2 the columns are 2X and 4, whose
  // determinant is 8 up to sign, like the discriminant.
  GEN p = RgX_euclid(derivpoly(f), f, DIV_REM);
  for (long k = 1; k <= n; k++) {
    M[k] = (long)RgX_coeffcol(p, n);
    if (k < n) p = RgX_euclid(RgX_xshift(p, 1), f, DIV_REM);
  }
  return M;
}
}  // namespace polyi

GEN poldiscreduced(GEN f) {
  if (typ(f) != t_POL) vesk_error(e_TYPE, "reduceddiscsmith");
  if (degpol(f) <= 0) vesk_error(37, "reduceddiscsmith");
  for (long i = 2; i < lg(f); i++)
    if (typ(comp(f, i)) != t_INT) vesk_error(e_MISC, "polynomial not in Z[X] in %s", "poldiscreduced");
  // With a leading coefficient of 1 the divisions by f stay in Z, as the Smith form needs.
  if (!gtestone(pol_lead(f))) vesk_error(e_MISC, "non-monic polynomial in poldiscreduced");
  ulong av = avma;
  return gc_result(av, smithall(discreduced_matrix(f), nullptr, nullptr));
}

// ---------------------------------------------------------------------------
// Newton polygon.

GEN newtonpoly(GEN x, GEN p) {
  if (typ(x) != t_POL) vesk_error(e_TYPE, "newtonpoly");
  long n = degpol(x);
  if (n < 1) return alloc_typed(1, t_VEC);
  long* val = (long*)vesk_malloc((size_t)(n + 1) * sizeof(long));
  scope_exit release([&] { vesk_free(val); });
  for (long i = 0; i <= n; i++) {
    GEN c = pol_coef(x, i);
    val[i] = gtestzero(c) ? NEWTON_INFINITE : ggval(c, p);
  }
  GEN z = alloc_typed((ulong)n + 1, t_VEC);
  long a = 0;
  // Vanishing low coefficients mean roots equal to 0, whose valuation is infinite.
  while (a < n && val[a] == NEWTON_INFINITE) {
    z[a + 1] = (long)int_from_word(NEWTON_INFINITE);
    a++;
  }
  while (a < n) {
    long b = a + 1;
    while (b <= n && val[b] == NEWTON_INFINITE) b++;
    if (b > n) {  // only zeros above a (an inexact zero leading coefficient)
      for (long k = a; k < n; k++) z[k + 1] = (long)int_from_word(NEWTON_INFINITE);
      break;
    }
    // Finds the lower hull edge starting at a. Valuations 3, 1, 0 give the edges 0-1 and 1-2, and
    // so the entries 2 and 1.
    for (long k = b + 1; k <= n; k++) {
      if (val[k] == NEWTON_INFINITE) continue;
      // slope to k no larger than the slope to b: the later index wins ties
      long long lhs = (long long)(val[k] - val[a]) * (b - a);
      // Both lengths are positive, so cross-multiplying compares the slopes without fractions; the
      // products are formed in long long.
      long long rhs = (long long)(val[b] - val[a]) * (k - a);
      if (lhs <= rhs) b = k;
    }
    for (long k = a; k < b; k++) {
      ulong av = avma;
      // The entry is minus the slope, the valuation of a root, repeated once for each unit of the
      // edge's length.
      z[k + 1] = (long)gc_result(av, gquotgs(int_from_word(val[a] - val[b]), b - a));
    }
    a = b;
  }
  return z;
}

}  // namespace vesk
