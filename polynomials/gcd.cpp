// Pseudo-division, the Euclidean gcd for inexact coefficients, the
// subresultant gcd, the gcd and lcm of any two objects, the Sylvester matrix
// and the resultants one argument settles.
#include <algorithm>
#include <utility>

#include "arith/modular.h"
#include "linalg/linalg.h"
#include "polynomials/modp.h"
#include "polynomials/polynomials_local.h"

namespace vesk {

using namespace polyi;

// ---------------------------------------------------------------------------
// Pseudo-division.  The working copies are reversed (leading coefficient
// first) and lose one leading coefficient per step.

namespace {
// The buffer comes from vesk_malloc, not the GEN stack, so resetting avma never touches it and the
// destructor frees it on each return path. Copying is deleted because two owners would free w
// twice. A request for zero entries still allocates one.
struct rev_array {
  GEN* w = nullptr;
  explicit rev_array(long n) { w = (GEN*)vesk_malloc((size_t)(n > 0 ? n : 1) * sizeof(GEN)); }
  ~rev_array() { vesk_free(w); }
  rev_array(const rev_array&) = delete;
  rev_array& operator=(const rev_array&) = delete;
};
}  // namespace

// The entry w[0] gets the leading coefficient and w[d] the constant one: 3X^2 + 5 with d = 2 loads
// as 3, 0, 5.
static void load_reversed(GEN* w, GEN x, long d) {
  for (long i = 0; i <= d; i++) w[i] = pol_coef(x, d - i);
}

static GEN reduce_mod(GEN c, GEN T) { return T ? poldivrem(c, T, DIV_REM) : c; }

// One step of pseudo-division on X (degree dx) by Y (degree dy).
static void pseudo_step(GEN* X, long dx, const GEN* Y, long dy, GEN T) {
  // Negating the leading coefficient first lets the loop add instead of subtract: X becomes Y[0]*X
  // - lead(X)*X^(dx-dy)*Y. From [2, 0, 1] (2X^2 + 1) and [3, 1] (3X + 1) it leaves [-2, -2, 3],
  // that is -2X + 3 after the dead first entry. X[0] stays behind negated, so the caller must step
  // past it.
  X[0] = negation_i(X[0]);
  for (long i = 1; i <= dy; i++)
    X[i] = reduce_mod(gplus(gtimes(Y[0], X[i]), gtimes(X[0], Y[i])), T);
  // Past Y's constant term there is nothing to subtract, but these coefficients still need the
  // factor Y[0] to stay on the same scale as the others.
  for (long i = dy + 1; i <= dx; i++) X[i] = reduce_mod(gtimes(Y[0], X[i]), T);
}

// Returns r with lead(y)^(dx-dy+1) * x = q*y + r and deg r < deg y, the coefficients reduced
// modulo T when T is given. When deg x < deg y no step is taken and the result is a plain copy of
// x, without any scaling.
GEN pseudorem(GEN x, GEN y, GEN T) {
  if (!pol_flag(y)) vesk_error(e_DIVZERO);
  long dx = degpol(x), dy = degpol(y), vx = varn(x);
  if (dx < dy) return gdup(x);
  ulong av = avma, lim = gc_limit(av);
  rev_array XA(dx + 1), YA(dy + 1);
  GEN* X = XA.w;
  GEN* Y = YA.w;
  load_reversed(X, x, dx);
  load_reversed(Y, y, dy);
  // Counts the factors of Y[0] still owed to the remainder. A step pays one, while a degree lost
  // to a vanishing leading coefficient pays none, so p can be positive after the loop.
  long p = dx - dy + 1;
  while (dx >= dy) {
    pseudo_step(X, dx, Y, dy, T);
    p--;
    // X walks forward inside the buffer as the degree falls; XA.w keeps the start for the release.
    X++, dx--;
    while (dx >= 0 && gtestzero(X[0])) X++, dx--;
    if (dx < dy) break;
    if (low_stack(lim)) {
      if (debugmem_level > 1) vesk_warn(e_WARNMEM, "pseudorem dx = %ld >= %ld", dx, dy);
      // X is the one array that has changed since av, so it is the one to save; Y still holds the
      // coefficients of y, which is older than av.
      gerepile_arr(av, X, dx + 1);
    }
  }
  if (dx < 0) {
    avma = av;
    return zero_pol(vx);
  }
  GEN r = pol_alloc(dx + 3, vx);
  for (long i = 0; i <= dx; i++) r[i + 2] = (long)X[dx - i];
  // Pays the factors that skipped degrees left out. For x = X^2 + 1 and y = 2X, p starts at 2, one
  // step leaves the constant 2 with p = 1, and the result is 2 * 2 = 4, matching 4(X^2 + 1) = 2X *
  // 2X + 4.
  if (p > 0) {
    GEN c;
    if (!T)
      c = gpow_int1(Y[0], (ulong)p);
    else {
      c = Y[0];
      // With a modulus the power is built one factor at a time, so that each product can be
      // reduced before the next.
      for (long k = 1; k < p; k++) c = reduce_mod(gtimes(c, Y[0]), T);
    }
    for (long i = 0; i <= dx; i++) r[i + 2] = (long)reduce_mod(gtimes(pol_coef(r, i), c), T);
  }
  return gc_result(av, normpol(r));
}

// Gives the quotient z and, through pr, the remainder r, with lead(y)^(dx-dy+1) * x = z*y + r. The
// remainder follows the same steps as in pseudorem without a modulus; when deg x < deg y the
// answer is a zero quotient and a copy of x.
GEN pseudodiv(GEN x, GEN y, GEN* pr) {
  if (!pol_flag(y)) vesk_error(e_DIVZERO);
  long dx = degpol(x), dy = degpol(y), vx = varn(x);
  if (dx < dy) {
    *pr = gdup(x);
    return zero_pol(vx);
  }
  ulong av = avma;
  long dz = dx - dy;
  rev_array XA(dx + 1), YA(dy + 1), PA(dz + 1), QA(dz + 1);
  GEN* X = XA.w;
  GEN* Y = YA.w;
  GEN* ypow = PA.w;
  GEN* q = QA.w;  // q[k]: quotient coefficient of degree k
  load_reversed(X, x, dx);
  load_reversed(Y, y, dy);
  ypow[0] = gen_1;
  for (long k = 1; k <= dz; k++) ypow[k] = gtimes(ypow[k - 1], Y[0]);
  // Degrees that the main loop skips are never written, so they must already be zero.
  for (long k = 0; k <= dz; k++) q[k] = gen_0;
  // Taken after the powers and the initial quotient are built, so collections in the loop leave
  // ypow in place and need to save just X and q.
  ulong av1 = avma, lim = gc_limit(av1);
  long p = dz + 1;
  while (dx >= dy) {
    // Must be read before pseudo_step, which replaces X[0] by its negative.
    GEN x0 = X[0];
    p--;
    // The factor Y[0]^p stands for the p scalings that this quotient term would still receive by
    // the end. For x = X^2 + 1 and y = 2X, p drops from 2 to 1 and q[1] = 1 * 2, giving the
    // quotient 2X.
    q[dx - dy] = gtimes(x0, ypow[p]);
    pseudo_step(X, dx, Y, dy, nullptr);
    X++, dx--;
    while (dx >= 0 && gtestzero(X[0])) X++, dx--;
    if (dx < dy) break;
    if (low_stack(lim)) {
      if (debugmem_level > 1) vesk_warn(e_WARNMEM, "pseudodiv dx = %ld >= %ld", dx, dy);
      gerepile_arr_sp(av1, X, dx + 1, q, dz + 1);
    }
  }
  GEN r;
  if (dx < 0)
    r = zero_pol(vx);
  else {
    r = pol_alloc(dx + 3, vx);
    for (long i = 0; i <= dx; i++) r[i + 2] = (long)X[dx - i];
    // The quotient terms already carry their full power of Y[0]; the remainder gets its missing p
    // factors here.
    if (p > 0) {
      GEN c = gpow_int1(Y[0], (ulong)p);
      for (long i = 0; i <= dx; i++) r[i + 2] = (long)gtimes(pol_coef(r, i), c);
    }
    normpol(r);
  }
  GEN z = pol_alloc(dz + 3, vx);
  for (long k = 0; k <= dz; k++) z[k + 2] = (long)q[k];
  normpol(z);
  // Both results are saved in one call, because collecting for one alone would lose the other.
  gerepile_all(av, 2, &z, &r);
  *pr = r;
  return z;
}

// ---------------------------------------------------------------------------
// Euclid's algorithm with plain remainders, for inexact coefficients.

static bool negligible_against(GEN r, GEN x) {
  long lr = lg(r), lx = lg(x), l = lr < lx ? lr : lx;
  for (long i = 2; i < l; i++)
    if (!is_negligible(comp(r, i), comp(x, i))) return false;
  // Coefficients of r above the length of x have nothing to be measured against, so they have to
  // be zero themselves.
  for (long i = l; i < lr; i++)
    if (!gtestzero(comp(r, i))) return false;
  return true;
}

// The same Euclidean sequence on the residues modulo the prime p; its last
// nonzero remainder back as residues.
static GEN intmod_pol_gcd(GEN x, GEN y, GEN p) {
  ulong av = avma;
  GEN X = intmod_pol_lift(x), Y = intmod_pol_lift(y);
  GEN r = FpX_euclid(X, Y, p, DIV_REM);
  // Length 2 is the zero polynomial: y divides x, and y itself is returned with its own leading
  // coefficient, as RgX_gcd_simple does when its first division stops.
  if (lg(r) == 2) {
    avma = av;
    return gdup(y);
  }
  GEN d = FpX_pgcd(Y, r, p);
  // A constant is a unit modulo p, so the answer is the integer 1 and not a constant polynomial;
  // srgcd turns it into one later.
  if (degpol(d) <= 0) {
    avma = av;
    return gen_1;
  }
  return gc_result(av, FpX_to_intmod_pol(d, p, varn(x)));
}

// Replaces (x, y) by (y, x mod y) until the remainder counts as zero, then returns the last y.
// Long inputs over a common prime modulus go to intmod_pol_gcd. The result can be the integer 1,
// so callers that need a polynomial must convert it.
GEN RgX_gcd_simple(GEN x, GEN y) {
  if (degpol(x) + degpol(y) >= RgX_intmod_limit)
    if (GEN p = intmod_pols_prime(x, y)) return intmod_pol_gcd(x, y, p);
  ulong av = avma, lim = gc_limit(av);
  bool exact = !has_real_component(x) && !has_real_component(y);
  bool first = true;
  GEN y0 = y;
  for (;;) {
    GEN r = poldivrem(x, y, DIV_REM);
    // With real components, rounding seldom leaves a true zero, so a polynomial remainder is
    // compared coefficient by coefficient with the dividend x. Exact input and scalar remainders
    // use the plain zero test.
    bool stop = exact || typ(r) != t_POL ? gtestzero(r) : negligible_against(r, x);
    if (stop) break;
    first = false;
    x = y;
    y = r;
    if (low_stack(lim)) {
      if (debugmem_level > 1) vesk_warn(e_WARNMEM, "RgX_gcd_simple");
      gerepile_all(av, 2, &x, &y);
    }
  }
  // The first division already stopped, so y0 divides x and is returned as it was given.
  if (first) {
    avma = av;
    return gdup(y0);
  }
  if (typ(y) == t_POL) {
    y = normpol_inexact(gdup(y));
    if (degpol(y) <= 0) {
      avma = av;
      return gen_1;
    }
    return gc_result(av, y);
  }
  avma = av;
  return gen_1;
}

// ---------------------------------------------------------------------------
// Subresultant gcd.

namespace polyi {
// Division of a polynomial by a content that is not its own variable's.
// Rationals divide by the plain quotient (exact for them, and without the
// warning of a case exact division has no rule for).
static GEN divexact_coef(GEN a, GEN c) {
  if (is_rational_scalar(a) && is_rational_scalar(c) && typ(c) == t_FRAC) return gquotient(a, c);
  if (typ(a) == t_FRAC && typ(c) == t_INT) return gquotient(a, c);
  return gdivexact(a, c);
}

// For content 1 this hands back x itself, not a copy, so the result must not be modified in place.
GEN pol_div_content(GEN x, GEN c) {
  if (gtestone(c)) return x;
  long l = lg(x);
  GEN z = alloc_typed((ulong)l, t_POL);
  z[1] = x[1];
  for (long i = 2; i < l; i++) z[i] = (long)divexact_coef(comp(x, i), c);
  return normpol(z);
}
}  // namespace polyi

// A zero flag only where word 1 carries one.
static bool flag_clear(GEN x) {
  switch (typ(x)) {
    case t_INT: case t_REAL: case t_POL: case t_SER: return sgn(x) == 0;
    default: return false;
  }
}

// Counts zeros from the constant term up, which is the valuation at the variable: 2 for X^3 +
// 2X^2. A zero that gtestexact0 does not accept ends the count.
static long low_exact_zeros(GEN x) {
  long l = lg(x), v = 0;
  while (v + 2 < l && gtestexact0(comp(x, v + 2))) v++;
  return v;
}

// The result of srgcd: a negative leading coefficient made positive, a
// scalar made a constant polynomial in v.  A gcd of the contents alone is
// a polynomial in a lower-priority variable: a scalar for v, so it too
// becomes a constant polynomial in v, like every other gcd of polynomials
// in v.
static GEN srgcd_normalize(GEN z, long v) {
  if (typ(z) == t_POL && varn(z) == v) {
    if (lg(z) > 2) {
      GEN c = pol_lead(z);
      long t = typ(c);
      // The sign is fixed just for integer, real and rational leading coefficients; others have no
      // usable sign and are left as they are.
      if ((t == t_INT || t == t_REAL || t == t_FRAC) && gsigne(c) < 0) z = negation(z);
    }
    return z;
  }
  return const_to_pol(z, v);
}

namespace polyi {
// Splits off the contents, runs pseudo-remainders on the primitive parts and divides each by a
// factor known in advance (g * h^delta). This keeps coefficients from exploding without a content
// computation at each step. The gcd c of the contents is multiplied back at the end.
GEN srgcd_subresultant(GEN x, GEN y) {
  ulong av = avma;
  long vx = varn(x);
  // The degree difference is later used as an unsigned exponent, so the larger degree has to come
  // first.
  if (degpol(x) < degpol(y)) std::swap(x, y);
  GEN cx = content(x), cy = content(y);
  GEN c = gcd(cx, cy);
  if (degpol(y) <= 0) return gc_result(av, srgcd_normalize(c, vx));
  GEN u = pol_div_content(x, cx), v = pol_div_content(y, cy);
  GEN g = gen_1, h = gen_1;
  ulong av1 = avma, lim = gc_limit(av1);
  GEN r;
  for (;;) {
    r = pseudorem(u, v, nullptr);
    long dr = lg(r);
    // Length 2 is a zero remainder and length 3 a constant. Either ends the sequence, and the test
    // on r after the loop tells them apart.
    if (dr <= 3) break;
    if (debug_level > 9) err_printf("srgcd: dr = %ld\n", dr);
    long delta = degpol(u) - degpol(v);
    u = v;
    // Equal degrees can occur in the first round alone, since later remainders have smaller degree
    // than their divisor. With delta = 0 the factor h^delta is 1 and h keeps its value.
    if (delta == 0) {
      v = pol_div_content(r, g);
      g = pol_lead(u);
    } else {
      GEN hd = delta == 1 ? h : gpow_int1(h, (ulong)delta);
      // The division uses g and h from the previous round, so both are updated after it. The new g
      // is the leading coefficient of the divisor just used.
      v = pol_div_content(r, gtimes(hd, g));
      g = pol_lead(u);
      if (delta == 1)
        h = g;
      else
        h = gdivexact(gpow_int1(g, (ulong)delta), gpow_int1(h, (ulong)(delta - 1)));
    }
    if (low_stack(lim)) {
      if (debugmem_level > 1) vesk_warn(e_WARNMEM, "srgcd");
      gerepile_all(av1, 4, &u, &v, &g, &h);
    }
  }
  GEN z;
  // A nonzero constant remainder means the primitive parts are coprime, leaving just the gcd of
  // the contents.
  if (!gtestzero(r))
    z = c;
  else {
    // The last divisor may carry extra content picked up from the pseudo-divisions; it is removed
    // before c is put in.
    GEN cv = content(v);
    if (!gtestone(cv)) v = pol_div_content(v, cv);
    z = gtimes(c, v);
  }
  return gc_result(av, srgcd_normalize(z, vx));
}
}  // namespace polyi

// Settles zeros, scalars and unlike variables first, then monomials, and picks a method by
// coefficients: modular for rationals, plain Euclid if some coefficient is inexact or a residue,
// subresultants otherwise.
GEN srgcd(GEN x, GEN y) {
  if (flag_clear(y)) return gdup(x);
  if (flag_clear(x)) return gdup(y);
  long tx = typ(x), ty = typ(y);
  if (tx < t_POL || ty < t_POL) return gen_1;
  if (tx != t_POL || ty != t_POL) vesk_error(e_TYPE, "srgcd");
  if (varn(x) != varn(y)) return gen_1;
  long v = varn(x);
  ulong av = avma;
  for (int k = 0; k < 2; k++) {
    GEN m = k ? y : x, o = k ? x : y;
    if (is_monomial(m)) {
      // The gcd with a monomial needs no division: it takes the smaller power of the variable and
      // the gcd of the coefficients. For 6X^3 and 8X^5 + 4X^2, d = 3, w = 2 and gcd(6, 4) = 2 give
      // 2X^2.
      long d = degpol(m), w = low_exact_zeros(o);
      GEN c = gcd(pol_lead(m), content(o));
      return gc_result(av, srgcd_normalize(pol_mono_copy(c, d < w ? d : w, v), v));
    }
  }
  if (RgX_all_rational(x) && RgX_all_rational(y)) return modulargcd(x, y);
  long lx = lg(x), ly = lg(y);
  bool inexact = false;
  for (long i = 2; i < lx && !inexact; i++) inexact = is_inexact_like(comp(x, i));
  for (long i = 2; i < ly && !inexact; i++) inexact = is_inexact_like(comp(y, i));
  if (inexact) return gc_result(av, srgcd_normalize(RgX_gcd_simple(x, y), v));
  return srgcd_subresultant(x, y);
}

// Residues and p-adics count along with reals and series, which sends them to RgX_gcd_simple. A
// t_POLMOD is examined in both its representative and its modulus.
long is_inexact_like(GEN x) {
  switch (typ(x)) {
    case t_REAL: case t_INTMOD: case t_PADIC: case t_SER: return 1;
    case t_COMPLEX: return is_inexact_like(comp(x, 1)) || is_inexact_like(comp(x, 2));
    case t_POLMOD: {
      GEN r = comp(x, 2), T = comp(x, 1);
      if (typ(r) == t_POL) {
        for (long i = 2; i < lg(r); i++)
          if (is_inexact_like(comp(r, i))) return 1;
      } else if (is_inexact_like(r))
        return 1;
      for (long i = 2; i < lg(T); i++)
        if (is_inexact_like(comp(T, i))) return 1;
      return 0;
    }
    default: return 0;
  }
}

// ---------------------------------------------------------------------------
// The gcd of any two objects.

[[noreturn]] static void gcd_forbidden(GEN x, GEN y) { vesk_error(e_FORBID, "g", x, y); }
// Where gcd_forbidden rejects a pair of types, this rejects particular values, such as a
// denominator that shares a factor with the modulus.
[[noreturn]] static void gcd_impossible(GEN x, GEN y) { vesk_error(e_OP, "g", x, y); }

// p^e for a prime p and a machine integer e of any sign.
static GEN prime_power(GEN p, long e) {
  if (e == 0) return gen_1;
  if (e > 0) return gpow_int1(p, (ulong)e);
  ulong av = avma;
  return gc_result(av, inverse(gpow_int1(p, (ulong)-e)));
}

static bool rational_parts(GEN z) {
  if (typ(z) != t_COMPLEX) return is_rational_scalar(z);
  return is_rational_scalar(comp(z, 1)) && is_rational_scalar(comp(z, 2));
}

// The two parts of a t_COMPLEX or the two coordinates of a t_QUAD.
static GEN gcd_of_parts(GEN z) {
  // The coordinates of a t_QUAD sit in components 2 and 3, one place later than the parts of a
  // t_COMPLEX.
  if (typ(z) == t_QUAD) return gcd(comp(z, 2), comp(z, 3));
  return gcd(comp(z, 1), comp(z, 2));
}

// gcd(content(b), a) over the denominator of b, for a rational function b.
static GEN rfrac_rule(GEN a, GEN b) {
  GEN c = content(b);
  // A zero content must not be divided by, and a content of 1 changes nothing.
  if (!gtestone(c) && !gtestzero(c)) b = gquotient(b, c);
  GEN g = gtestone(c) ? gcd(gen_1, a) : gcd(c, a);
  // Dividing by the content can leave something that is no longer a rational function; there is
  // then no denominator to restore.
  if (typ(b) != t_RFRAC) return g;
  return rfrac_make_reduced(g, comp(b, 2));
}

// Valuation at the variable of a polynomial or rational function of it.
static long var_valuation(GEN x, long v) {
  if (typ(x) == t_RFRAC) {
    GEN n = comp(x, 1), d = comp(x, 2);
    // A numerator that is a scalar or lies in another variable contributes valuation 0, so 1/X^2
    // gives 0 - 2 = -2.
    long vn = typ(n) == t_POL && varn(n) == v ? low_exact_zeros(n) : 0;
    return vn - low_exact_zeros(d);
  }
  if (typ(x) == t_SER) return valp(x);
  return low_exact_zeros(x);
}

// Requires typ(a) <= typ(b), which gcd arranges by swapping. The switch therefore lists each mixed
// pair in one order, and a pair without a rule falls through to gcd_forbidden.
static GEN gcd_scalars(GEN a, GEN b) {
  long ta = typ(a), tb = typ(b);
  switch (ta) {
    case t_REAL: return gen_1;
    case t_INT:
      switch (tb) {
        case t_INT: return Z_gcd(a, b);
        case t_REAL: return gen_1;
        case t_INTMOD: {
          GEN N = comp(b, 1);
          // A residue is defined up to multiples of N, so the gcd includes N: 4 with Mod(6, 12)
          // gives gcd(12, 6) = 6, then gcd(4, 6) = 2, hence Mod(2, 12).
          GEN z = Z_gcd(N, comp(b, 2));
          if (!Z_equal_sword(1, z)) z = Z_gcd(a, z);
          return make_intmod(z, gdup(N));
        }
        case t_FRAC:
          return make_frac(Z_gcd(a, comp(b, 1)), Z_copy(comp(b, 2)));
        case t_COMPLEX:
          if (rational_parts(b)) return cx_gcd_euclid(a, b);
          return gcd(gcd_of_parts(b), a);
        case t_PADIC:
          // Units do not count in a p-adic gcd; what remains is p to the smaller valuation. For 50
          // and a 5-adic number of valuation 1 that is 5^min(2, 1) = 5.
          return prime_power(comp(b, 2), std::min(ggval(a, comp(b, 2)), valp(b)));
        case t_QUAD: return gcd(gcd_of_parts(b), a);
      }
      break;
    case t_INTMOD:
      switch (tb) {
        case t_INTMOD: {
          GEN N = comp(a, 1), M = comp(b, 1);
          // Both residues make sense only modulo the gcd of the moduli. Mod(4, 12) and Mod(6, 18)
          // give L = 6 and then Mod(2, 6); coprime moduli give Mod(0, 1).
          GEN L = Z_equal(N, M) ? gdup(N) : Z_gcd(N, M);
          GEN z;
          if (Z_equal_sword(1, L))
            z = gen_0;
          else {
            z = Z_gcd(L, comp(a, 2));
            if (!Z_equal_sword(1, z)) z = Z_gcd(z, comp(b, 2));
          }
          return make_intmod(z, L);
        }
        case t_FRAC: {
          // The denominator has to be invertible modulo N. It is then a unit, and the numerator
          // alone decides the gcd.
          GEN g = Z_gcd(comp(a, 1), comp(b, 2));
          if (!Z_equal_sword(1, g)) gcd_impossible(a, b);
          return gcd(comp(b, 1), a);
        }
        case t_COMPLEX: case t_QUAD: return gcd(gcd_of_parts(b), a);
        case t_PADIC:
          return prime_power(comp(b, 2), std::min(ggval(a, comp(b, 2)), valp(b)));
      }
      break;
    case t_FRAC:
      switch (tb) {
        case t_FRAC:
          // Numerators combine by gcd and denominators by lcm: 4/9 and 2/3 give 2/9.
          return make_frac(Z_gcd(comp(a, 1), comp(b, 1)), int_lcm(comp(a, 2), comp(b, 2)));
        case t_COMPLEX:
          if (rational_parts(b)) return cx_gcd_euclid(a, b);
          return gcd(gcd_of_parts(b), a);
        case t_PADIC:
          return prime_power(comp(b, 2), std::min(ggval(a, comp(b, 2)), valp(b)));
        case t_QUAD: return gcd(gcd_of_parts(b), a);
      }
      break;
    case t_COMPLEX:
      switch (tb) {
        case t_COMPLEX:
          if (rational_parts(a) && rational_parts(b)) return cx_gcd_euclid(a, b);
          return gcd(gcd_of_parts(b), a);
        case t_PADIC: case t_QUAD: return gcd(gcd_of_parts(a), b);
      }
      break;
    case t_PADIC:
      switch (tb) {
        case t_PADIC:
          if (!Z_equal(comp(a, 2), comp(b, 2))) return gen_1;
          return prime_power(comp(a, 2), std::min(valp(a), valp(b)));
        case t_QUAD: return gcd(gcd_of_parts(b), a);
      }
      break;
    case t_QUAD: {
      // The quotient q = a/b shows whether one operand divides the other. Integral q gives b,
      // integral 1/q gives a, and a rational q = n/d gives b/d: for q = 2/3, a = 2c and b = 3c
      // share c = b/3. Failing these, the gcd of b's coordinates is taken with a.
      GEN q = gquotient(a, b);
      if (typ(q) != t_QUAD) {  // the irrational part vanished
        if (typ(q) == t_INT) return gdup(b);
        return gquotient(b, denom_simple(q));
      }
      if (gtestzero(comp(q, 3))) {
        GEN re = comp(q, 2);
        if (typ(re) == t_INT) return gdup(b);
        return gquotient(b, denom_simple(re));
      }
      if (typ(comp(q, 2)) == t_INT && typ(comp(q, 3)) == t_INT) return gdup(b);
      GEN iq = inverse(q);
      if (typ(iq) == t_QUAD && typ(comp(iq, 2)) == t_INT && typ(comp(iq, 3)) == t_INT)
        return gdup(a);
      if (typ(iq) == t_INT) return gdup(a);
      return gcd(gcd_of_parts(b), a);
    }
  }
  gcd_forbidden(a, b);
}

static GEN gcd_polmods(GEN a, GEN b) {
  GEN T = comp(a, 1), S = comp(b, 1), u = comp(a, 2), w = comp(b, 2);
  GEN L = gtestequal(T, S) ? gdup(T) : gcd(T, S);
  GEN z;
  // Coprime moduli leave no information in the residues, so the representative is zero.
  if (typ(L) != t_POL || degpol(L) <= 0)
    z = gen_0;
  else {
    GEN c = gcd(content(u), content(w));
    if (!gtestone(c)) {
      u = gdivexact(u, c);
      w = gdivexact(w, c);
    }
    z = gtimes(c, gcd(gcd(L, u), w));
  }
  return make_polmod(z, L);
}

// Two polynomial-like objects (types from t_POLMOD up, not both residues).
static GEN gcd_polylike(GEN a, GEN b) {
  long ta = typ(a), tb = typ(b);
  if (ta == t_POLMOD) {
    GEN T = comp(a, 1);
    if (tb == t_POLMOD) return gcd_polmods(a, b);
    if (tb == t_POL) {
      // A smaller variable number means higher priority: b is then a polynomial over the ring
      // where a lives, a acts as a scalar, and b contributes its content.
      if (varn(b) < varn(T)) return gcd(content(b), a);
      return make_polmod(gcd(gcd(T, comp(a, 2)), b), gdup(T));
    }
    if (tb == t_RFRAC) {
      GEN n = comp(b, 1), d = comp(b, 2);
      if (varn(d) < varn(T)) return rfrac_rule(a, b);
      // The denominator must be invertible modulo T, so a common factor of positive degree is an
      // error.
      GEN g = gcd(T, d);
      if (typ(g) == t_POL && degpol(g) > 0) gcd_impossible(a, b);
      return gquotient(gcd(n, a), content(d));
    }
  }
  long va = gvar(a), vb = gvar(b);
  if (vb < va) return tb == t_RFRAC ? rfrac_rule(a, b) : gcd(content(b), a);
  if (va < vb) return ta == t_RFRAC ? rfrac_rule(b, a) : gcd(content(a), b);
  if (ta == t_POL && tb == t_POL) return srgcd(a, b);
  if (ta == t_POL && tb == t_SER) {
    // A series with nonzero constant term is a unit apart from its content, so only the power of
    // the variable and the contents matter.
    long e = std::min(var_valuation(a, va), valp(b));
    return pol_mono_copy(gcd(content(b), content(a)), e, va);
  }
  if (ta == t_POL && tb == t_RFRAC) return rfrac_rule(a, b);
  if (ta == t_SER && tb == t_SER)
    return pol_mono_copy(gcd(content(b), content(a)), std::min(valp(a), valp(b)), va);
  if (ta == t_SER && tb == t_RFRAC) {
    long e = std::min(var_valuation(b, va), valp(a));
    return pol_mono_copy(gcd(content(b), content(a)), e, va);
  }
  if (ta == t_RFRAC && tb == t_RFRAC) {
    GEN n = comp(a, 1), d = comp(a, 2), m = comp(b, 1), e = comp(b, 2);
    GEN num = gcd(n, m);
    // This is the lcm of the denominators, dividing before multiplying: for d = X and e = X^2 it
    // is (X^2 / X) * X = X^2.
    GEN den = gtimes(poldivrem(e, gcd(d, e), DIV_QUOT), d);
    return make_rfrac(num, den);
  }
  gcd_forbidden(a, b);
}

GEN gcd(GEN x, GEN y) {
  long tx = typ(x), ty = typ(y);
  if (tx > t_MAT || ty > t_MAT) gcd_forbidden(x, y);
  // Vectors and matrices in y are expanded before those in x, so with two of them the result has
  // the shape of y, each entry shaped like x.
  if (is_vec_type(ty)) {
    return map_components(y, [&](GEN c) { return gcd(x, c); });
  }
  if (is_vec_type(tx)) {
    return map_components(x, [&](GEN c) { return gcd(c, y); });
  }
  GEN a = x, b = y;
  // Ordering by type lets the helpers handle each pair once; the gcd does not depend on the order.
  if (ty < tx) std::swap(a, b);
  if (gtestexact0(a)) return gcd_with_zero(b);
  if (gtestexact0(b)) return gcd_with_zero(a);
  ulong av = avma;
  long ta = typ(a), tb = typ(b);
  GEN z;
  if (tb <= t_QUAD)
    z = gcd_scalars(a, b);
  else if (ta <= t_QUAD)
    z = tb == t_RFRAC ? rfrac_rule(a, b) : gcd(content(b), a);
  else
    z = gcd_polylike(a, b);
  return gc_result(av, z);
}

GEN gcd_flag(GEN x, GEN y, long flag) {
  if (!y) return content(x);
  switch (flag) {
    case 0: return gcd(x, y);
    case 1: return modulargcd(x, y);
    case 2: return srgcd(x, y);
    default: vesk_error(e_FLAG, "gcd");
  }
}

// ---------------------------------------------------------------------------
// Least common multiples.

GEN lcm(GEN x, GEN y) {
  long tx = typ(x), ty = typ(y);
  if (is_vec_type(ty)) {
    return map_components(y, [&](GEN c) { return lcm(x, c); });
  }
  if (is_vec_type(tx)) {
    return map_components(x, [&](GEN c) { return lcm(c, y); });
  }
  ulong av = avma;
  if (tx == t_INT && ty == t_INT) {
    // A zero y needs no test of its own: the gcd is then |x| and the product comes out as 0.
    if (!sgn(x)) return gen_0;
    GEN g = Z_gcd(x, y);
    // Dividing first keeps the product small. For 4 and -6, g = 2 and 4 * (-3) = -12, which the
    // next line turns into 12.
    GEN z = Z_equal_sword(1, g) ? Z_mul(x, y) : Z_mul(x, Z_divexact(y, g));
    if (sgn(z) < 0) z = Z_neg_copy(z);
    return gerepile_int(av, z);
  }
  if (gtestzero(x)) return gen_0;
  GEN g = gcd(x, y);
  GEN z = gtestone(g) ? gtimes(x, y) : gtimes(x, gquotient(y, g));
  if (typ(z) == t_INT && sgn(z) < 0)
    z = Z_neg_copy(z);
  else if (typ(z) == t_POL && lg(z) > 2 && typ(pol_lead(z)) == t_INT && sgn(pol_lead(z)) < 0)
    z = negation(z);
  return gc_result(av, z);
}

// The lcm of the columns' lcms of a matrix.
static GEN lcm_of_matrix(GEN M) {
  long l = lg(M);
  // Each column is reduced to one value, then those values to one. A matrix without columns yields
  // an empty vector, whose lcm is 1.
  GEN v = alloc_typed((ulong)l, t_VEC);
  for (long j = 1; j < l; j++) v[j] = (long)lcm_vector(comp(M, j), nullptr);
  return lcm_vector(v, nullptr);
}

// Vectors and matrices are first collapsed to the lcm of their entries; passed straight to lcm,
// they would be treated component by component instead.
GEN lcm_pair(GEN x, GEN y) {
  ulong av = avma;
  auto flatten = [](GEN a) -> GEN {
    long t = typ(a);
    if (t == t_VEC || t == t_COL) return lcm_vector(a, nullptr);
    if (t == t_MAT) return lcm_of_matrix(a);
    return a;
  };
  x = flatten(x);
  y = flatten(y);
  return gc_result(av, lcm(x, y));
}

// Balanced pairwise combination of the entries of v with lcm_pair.
static GEN lcm_tree(GEN v) {
  long n = lg(v) - 1;
  if (n == 0) return gen_1;
  ulong av = avma;
  // The rounds overwrite their entries, so they work on a copy and leave v intact.
  GEN w = alloc_typed((ulong)n + 1, t_VEC);
  for (long i = 1; i <= n; i++) w[i] = v[i];
  while (n > 1) {
    long m = 0;
    // Writing never overtakes reading, since m stays at or below i. An odd last entry moves on
    // unchanged, so 5 entries shrink to 3, 2 and 1.
    for (long i = 1; i + 1 <= n; i += 2) w[++m] = (long)lcm_pair(comp(w, i), comp(w, i + 1));
    if (n & 1) w[++m] = w[n];
    n = m;
  }
  return gc_result(av, comp(w, 1));
}

GEN lcm_vector(GEN x, GEN y) {
  long tx = typ(x);
  // A single entry never meets lcm_pair, so nested containers are opened and the sign is made
  // positive here. An entry that needs neither is returned itself, not copied.
  if (!y && (tx == t_VEC || tx == t_COL) && lg(x) == 2) {
    GEN e = comp(x, 1);
    long te = typ(e);
    if (te == t_MAT) return lcm_of_matrix(e);
    if (te == t_VEC || te == t_COL) return lcm_vector(e, nullptr);
    if (te == t_INT && sgn(e) < 0) return Z_neg_copy(e);
    if (te == t_POL && lg(e) > 2 && typ(pol_lead(e)) == t_INT && sgn(pol_lead(e)) < 0) return negation(e);
    return e;
  }
  if (y) return lcm_pair(x, y);
  if (tx != t_VEC && tx != t_COL) vesk_error(e_TYPE, "association");
  return lcm_tree(x);
}

// ---------------------------------------------------------------------------
// Sylvester matrix and trivial resultants.

GEN sylvestermatrix_i(GEN x, GEN y) {
  // The first dy columns hold x, leading coefficient first, each shifted down one row; the last dx
  // hold y likewise. For aX^2 + bX + c and dX + e the columns are (a, b, c), (d, e, 0) and (0, d,
  // e). A zero polynomial counts as degree 0.
  long dx = degpol(x), dy = degpol(y);
  if (dx < 0) dx = 0;
  if (dy < 0) dy = 0;
  long n = dx + dy;
  GEN M = alloc_typed((ulong)n + 1, t_MAT);
  auto coef_or_zero = [](GEN p, long d, long k) -> GEN {
    // coefficient of degree d - k, leading first; a zero polynomial is [0]
    return lg(p) == 2 ? gen_0 : pol_coef(p, d - k);
  };
  for (long j = 1; j <= dy; j++) {
    GEN c = alloc_typed((ulong)n + 1, t_COL);
    for (long i = 1; i <= n; i++) {
      long k = i - j;
      c[i] = (long)(k >= 0 && k <= dx ? coef_or_zero(x, dx, k) : gen_0);
    }
    M[j] = (long)c;
  }
  for (long j = 1; j <= dx; j++) {
    GEN c = alloc_typed((ulong)n + 1, t_COL);
    for (long i = 1; i <= n; i++) {
      long k = i - j;
      c[i] = (long)(k >= 0 && k <= dy ? coef_or_zero(y, dy, k) : gen_0);
    }
    M[dy + j] = (long)c;
  }
  return M;
}

GEN polsylvestermatrix(GEN x, GEN y) {
  if (typ(x) != t_POL || typ(y) != t_POL) vesk_error(e_TYPE, "sylvestermatrix");
  if (varn(x) != varn(y)) vesk_error(e_MISC, "not the same variables in sylvestermatrix");
  ulong av = avma;
  return gerepile_copy(av, gdup(sylvestermatrix_i(x, y)));
}

// Returns null when both arguments are nonzero polynomials in the same variable, which tells the
// caller to compute the resultant itself. A nonzero scalar s against a polynomial of degree n
// gives s^n, so 3 and X^2 + 1 give 9.
GEN resultant_trivial(GEN x, GEN y) {
  long tx = typ(x), ty = typ(y);
  if (gtestzero(x) || gtestzero(y)) return gen_0;
  bool sx = tx < t_POL, sy = ty < t_POL;
  if (sx && sy) return gen_1;
  // A series, rational function, form or vector has no resultant here.
  if ((!sx && tx != t_POL) || (!sy && ty != t_POL)) vesk_error(e_TYPE, "subresall");
  if (sx) return degpol(y) ? gpow_int1(x, (ulong)degpol(y)) : gen_1;
  if (sy) return degpol(x) ? gpow_int1(y, (ulong)degpol(x)) : gen_1;
  long vx = varn(x), vy = varn(y);
  if (vx == vy) return nullptr;
  // The larger variable number has lower priority, so x is a constant with respect to y's variable
  // and the scalar rule applies.
  if (vx > vy) return degpol(y) ? gpow_int1(x, (ulong)degpol(y)) : gen_1;
  return degpol(x) ? gpow_int1(y, (ulong)degpol(x)) : gen_1;
}

// The resultant is the determinant of the Sylvester matrix, built only once resultant_trivial has
// ruled out the other cases.
GEN resultant2(GEN x, GEN y) {
  ulong av = avma;
  GEN z = resultant_trivial(x, y);
  if (z) return z;
  return gc_result(av, det(sylvestermatrix_i(x, y)));
}

// Returns a bare array of coefficients, leading one first, not an object: the pointer is already
// past the two header words, so lg or typ must not be applied to it. The entries are shared with
// x.
GEN revpol_coeffs(GEN x) {
  long l = lg(x);
  GEN z = alloc_typed((ulong)l, t_POL);
  z[1] = x[1];
  for (long i = 2; i < l; i++) z[i] = x[l + 1 - i];
  return z + 2;
}

}  // namespace vesk
