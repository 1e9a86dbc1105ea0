// The toolbox of the factoring code: Newton power sums, centred residues,
// products of factorisations, coefficient and root bounds for factors of
// integer polynomials, deflation, squarefree parts over Z, exact division
// with a bound, and the product of selected lifted factors.
#include <cmath>

#include "kernel/real.h"
#include "linalg/linalg.h"
#include "polfactor/polfactor_local.h"

namespace vesk {

// ---------------------------------------------------------------------------
// Newton power sums.

GEN polsym_gen(GEN P, GEN y0, long n, GEN T, GEN N) {
  if (n < 0) vesk_error(e_IMPL, "polsym of a negative n");
  // n + 1 sums cannot outgrow a column's length; checked before n + 1 is formed
  if (n >= (long)LG_MASK) vesk_error(e_LGOVF);
  if (typ(P) != t_POL) {
    // A constant has no roots: every power sum is 0.
    if (typ(P) >= t_POL) vesk_error(e_TYPE, "polsym");
    if (gtestexact0(P)) vesk_error(e_ZEROPOL, "polsym");
    return zero_col(n + 1);
  }
  if (lg(P) == 2) vesk_error(e_ZEROPOL, "polsym");
  const ulong av = avma;
  // Entry k + 1 of y holds the k-th power sum. m is the first sum still to be computed: 1 when
  // only the zeroth is known, which is the degree, or the length of y0 when the caller supplies
  // the leading sums.
  long d = degpol(P), m = 1;
  GEN y = alloc_typed((ulong)n + 2, t_COL);
  if (y0) {
    if (typ(y0) != t_COL) vesk_error(e_TYPE, "polsym_gen");
    m = lg(y0) - 1;
    for (long i = 1; i <= m && i <= n + 1; i++) y[i] = (long)gdup(comp(y0, i));
  } else
    y[1] = (long)int_from_word(d);
  GEN lc = pol_lead(P), inv = nullptr;
  bool one = gtestone(lc);
  // Each sum has to be divided by the leading coefficient. With T it is inverted once here and
  // multiplied in below; without T the loop divides each time.
  if (!one && T) inv = N ? Fq_inverse(lc, T, N) : QXQ_inv(lc, T);
  for (long k = m; k <= n; k++) {
    const ulong av2 = avma;
    // Newton's identity: lc times sum k equals minus (k a_(d-k) + the earlier sums times a_(d-j)),
    // and past k = d the first term vanishes. For X^2 - 3X + 2, sum 1 is -(1 * -3) = 3 and sum 2
    // is -(2 * 2 + 3 * -3) = 5, which is 1 + 4 from the roots 1 and 2.
    GEN t = k <= d ? gmulsg(k, pol_coef(P, d - k)) : gen_0;
    for (long j = 1; j < k && j <= d; j++) t = gplus(t, gtimes(comp(y, k - j + 1), pol_coef(P, d - j)));
    if (T && N) {
      t = Fq_modpT(t, T, N);
      if (inv) t = Fq_modpT(Fq_times(t, inv, T, N), T, N);
    } else if (T) {
      t = gremainder(t, T);
      if (inv) t = gremainder(gtimes(t, inv), T);
    } else if (!one)
      t = gquotient(t, lc);
    // With a modulus the sums stay reduced.
    y[k + 1] = (long)gc_result(av2, T && N ? Fq_neg(t, T, N) : negation(t));
  }
  return gc_result(av, y);
}

GEN polsym(GEN x, long n) { return polsym_gen(x, nullptr, n, nullptr, nullptr); }

// ---------------------------------------------------------------------------
// Centred residues.

GEN Z_symmod(GEN x, GEN p, GEN ph) {
  // ph is p halved and rounded down. The remainder may come with either sign, so both sides are
  // folded: with p = 7 and ph = 3, a remainder 4 becomes -3 and -5 becomes 2. For even p a
  // remainder of p/2 or -p/2 stays as it is.
  const ulong av = avma;
  GEN r = Z_divrem(x, p, DIV_REM);
  if (Z_abs_cmp(r, ph) <= 0) return gerepile_int(av, r);
  return gerepile_int(av, sgn(r) > 0 ? Z_sub(r, p) : Z_add(r, p));
}

// Recurses through columns and matrices. A type without a case of its own, t_VEC included, comes
// back as x itself, neither reduced nor copied.
GEN gsymmod_h(GEN x, GEN p, GEN ph) {
  const ulong av = avma;
  if (!ph) ph = Z_shift(p, -1);
  switch (typ(x)) {
    case t_INT:
      return gc_result(av, Z_symmod(x, p, ph));
    case t_POL:
      return gc_result(av, normalizepol(map_components(x, [&](GEN c) { return Z_symmod(c, p, ph); })));
    case t_COL:
    case t_MAT:
      return gc_result(av, map_components(x, [&](GEN c) { return gsymmod_h(c, p, ph); }));
    case t_VECSMALL: {
      // Small vectors are reduced in machine words, so both the modulus and its half must fit in
      // one word.
      if (lgefint(p) > 3 || lgefint(ph) > 3) vesk_error(e_ITOS);
      ulong pp = int_to_uword(p), h = int_to_uword(ph);
      if (!pp) vesk_error(e_DIVZERO);
      avma = av;
      GEN z = alloc_typed((ulong)lg(x), t_VECSMALL);
      for (long i = 1; i < lg(x); i++) {
        long c = x[i];
        // A negative c goes through -(c + 1), because -c would overflow for the most negative
        // long. With c = -3 and pp = 7 this is 7 - 2 - 1 = 4; the outer % pp keeps the result in
        // 0..pp-1.
        ulong r = c >= 0 ? (ulong)c % pp : (pp - (ulong)(-(c + 1)) % pp - 1) % pp;
        // The unsigned difference wraps and the cast makes it negative: 4 with pp = 7 and h = 3
        // gives -3.
        z[i] = r > h ? (long)(r - pp) : (long)r;
      }
      return z;
    }
    default:
      avma = av;
      return x;
  }
}

GEN gsymmod(GEN x, GEN p) { return gsymmod_h(x, p, nullptr); }

// For monic linear factors X - r this gives the roots r. The zero polynomial has no constant term
// to read and yields 0.
GEN polvec_consts(GEN V) {
  GEN z = map_components(V, [](GEN f) { return lg(f) == 2 ? gen_0 : negation(pol_coef(f, 0)); });
  set_typ(z, t_VEC);
  return z;
}

// ---------------------------------------------------------------------------
// Products of factorisations.

namespace {

// The product tree passes a single data pointer to its callback, so the caller's multiplication
// and its own data travel together in this record and tree_mul unpacks them.
struct generic_ops {
  factor_mul_fn mul;
  factor_pow_fn pow;
  void* data;
};

GEN tree_mul(void* d, GEN x, GEN y) {
  const generic_ops* g = static_cast<const generic_ops*>(d);
  return g->mul(g->data, x, y);
}

[[noreturn]] void not_a_factorisation() { vesk_error(e_MISC, "not a factorisation in factorback"); }

GEN generic_mul(void*, GEN x, GEN y) { return gtimes(x, y); }
GEN generic_pow(void*, GEN x, GEN n) { return gpow_Z(x, n); }

}  // namespace

// Without e, a matrix is read as a column of bases beside a column of exponents, the empty matrix
// giving 1, and a plain vector is simply multiplied up. With e, the bases and exponents must have
// equal length.
GEN factorback_aux(GEN fa, GEN e, factor_mul_fn mul, factor_pow_fn pow, void* data) {
  const ulong av = avma;
  generic_ops ops{mul, pow, data};
  long t = typ(fa);
  if (!e) {
    if (t == t_MAT) {
      if (lg(fa) == 1) return gen_1;
      if (lg(fa) != 3) not_a_factorisation();
      e = comp(fa, 2);
      fa = comp(fa, 1);
    } else if (t == t_VEC || t == t_COL) {
      return gc_result(av, vec_prod_tree_fn(fa, tree_mul, &ops));
    } else
      vesk_error(e_TYPE, "factorback");
  }
  if (typ(fa) != t_VEC && typ(fa) != t_COL && typ(fa) != t_MAT) vesk_error(e_TYPE, "factorback");
  long n = lg(fa) - 1;
  // The shape and the type of the exponents are checked before any power is taken, so pow receives
  // t_INT exponents only.
  if ((typ(e) != t_VEC && typ(e) != t_COL) || lg(e) - 1 != n) not_a_factorisation();
  for (long i = 1; i <= n; i++)
    if (typ(comp(e, i)) != t_INT) not_a_factorisation();
  GEN v = alloc_typed((ulong)n + 1, t_VEC);
  long k = 0;
  // Zero exponents are left out, so v may end up shorter than allocated and is cut to k entries
  // below. Bases 2, 3, 5 with exponents 1, 0, 2 give v = [2, 25] and the product 50.
  for (long i = 1; i <= n; i++)
    if (sgn(comp(e, i))) v[++k] = (long)pow(data, comp(fa, i), comp(e, i));
  set_lg(v, (ulong)k + 1);
  return gc_result(av, vec_prod_tree_fn(v, tree_mul, &ops));
}

GEN factorback(GEN fa, GEN e, GEN nf) {
  // Products of ideals are the ideals' factorback_nf.
  if (nf) vesk_error(e_ARCH, "factorback with a number field");
  return factorback_aux(fa, e, generic_mul, generic_pow, nullptr);
}

GEN factorback_gen(GEN fa, GEN e, GEN nf, long) { return factorback(fa, e, nf); }

GEN decodefactor(GEN fa) { return factorback_aux(fa, nullptr, generic_mul, generic_pow, nullptr); }

// ---------------------------------------------------------------------------
// Bounds for the factors of integer polynomials.  The reals carry 64 bits;
// each bound is raised by a relative 2^-40 at the end so that the rounding
// of the steps before cannot make it smaller than the true value.

static GEN round_up(GEN r) { return R_add(r, R_shift_expo(r, -40)); }

static GEN Z_real4(GEN x) { return real_from_int(x, 4); }

// Mignotte's bound: the largest of |lc|, the Euclidean norm N of P, and C(d-1, i-1) N + C(d-1, i)
// |lc| for i from 1 to d - 1. For X^2 - 1 the last is sqrt(2) + 1, about 2.41, and it wins.
GEN ZX_mignotte_bound(GEN P) {
  const ulong av = avma;
  long d = degpol(P);
  GEN N2 = gen_0;
  for (long i = 0; i <= d; i++) N2 = Z_add(N2, Z_sqr(pol_coef(P, i)));
  GEN N = R_sqrt_abs(Z_real4(N2));
  GEN c = Z_abs_copy(pol_lead(P));
  GEN B = d >= 1 ? binomial_row(d - 1) : make_vec1(gen_1);
  GEN best = R_mul_Z(c, real_one(4));
  if (R_cmp(N, best) > 0) best = N;
  for (long i = 1; i <= d - 1; i++) {
    GEN t = R_add(R_mul_Z(comp(B, i), N), R_mul_Z(Z_mul(c, comp(B, i + 1)), real_one(4)));
    if (R_cmp(t, best) > 0) best = t;
  }
  return gc_result(av, round_up(best));
}

// The result is |lc| sqrt(3^(d + 3/2) S / (4 pi d)), where S sums a_i^2 / C(d, i). The degree must
// be positive because d is part of the divisor.
GEN ZX_beauzamy_bound(GEN P) {
  const ulong av = avma;
  long d = degpol(P);
  GEN B = binomial_row(d), S = real_zero_prec(4);
  for (long i = 0; i <= d; i++) {
    GEN a = pol_coef(P, i);
    if (!sgn(a)) continue;
    S = R_add(S, R_div_Z(Z_real4(Z_sqr(a)), comp(B, i + 1)));
  }
  GEN t = gpow_word(real_from_word(3, 4), 2 * d + 3);
  t = R_sqrt_abs(t);
  t = R_div(R_mul(t, S), R_mul_sword(4 * d, Pi(4)));
  GEN b = R_mul_Z(Z_abs_copy(pol_lead(P)), R_sqrt_abs(t));
  return gc_result(av, round_up(b));
}

// ln |x| from the top word and the exponent of a 4-word real.
static double real_log_abs(GEN x) {
  if (!sgn(x) || !(ulong)x[2]) return -100000.0;
  return (std::log((double)(ulong)x[2]) + (double)(expo(x) - 31) * M_LN2);
}

// Returns the natural logarithm of the bound, not the bound: ln 2 plus the maximum of ln(|c_i| /
// |c_n|) / (n - i). For X^2 - 6X + 8 the candidates are 6 and sqrt(8), so the result is ln 12.
GEN cauchy_bound(GEN p) {
  long n = degpol(p);
  if (n < 1) vesk_error(e_CONSTPOL, "cauchy_bound");
  const ulong av = avma;
  GEN q = gtimes(p, real_one(4));
  double ln = real_log_abs(gabs(pol_coef(q, n), 4)), best = -100000.0;
  for (long i = 0; i < n; i++) {
    GEN c = pol_coef(q, i);
    if (gtestzero(c)) continue;
    double L = (real_log_abs(gabs(c, 4)) - ln) / (double)(n - i);
    if (L > best) best = L;
  }
  // Only doubles are needed from here on, so the stack can be released before the result is made.
  avma = av;
  return dbltor(best + M_LN2);
}

GEN ZX_root_bound(GEN P) {
  const ulong av = avma;
  long d = degpol(P);
  // Q keeps the absolute values of the coefficients below the leading one. Once L x^d exceeds
  // Q(x), no root can have absolute value x or more.
  GEN Q = alloc_typed((ulong)lg(P) - 1, t_POL);
  Q[1] = P[1];
  for (long i = 0; i < d; i++) Q[i + 2] = (long)Z_abs_copy(pol_coef(P, i));
  Q = normalizepol(Q);
  GEN L = Z_abs_copy(pol_lead(P));
  // The division by ln 2 turns the logarithm into a power of two to start from. For X^2 - 6X + 8,
  // log2(12) gives e = 3; since 64 > 6 * 8 + 8, the loop steps down to e = 2 and the search starts
  // with lo = 4 and hi = 8.
  long e = (long)(rtodbl(cauchy_bound(P)) / 0.6931471805599453);
  // Q(x) >= L x^d: x is not yet beyond every root.
  auto below = [&](GEN x) { return Z_cmp(poleval(Q, x), Z_mul(L, Z_pow_word(x, (ulong)d))) >= 0; };
  while (e >= 0 && !below(Z_pow2(e))) e--;
  if (e < 0) e = 0;
  GEN lo = Z_pow2(e), hi = Z_pow2(e + 1);
  // The start comes from a double-precision estimate: make sure that hi is
  // beyond every root before narrowing down.
  for (long i = 0; i < 64 && below(hi); i++) {
    lo = hi;
    hi = Z_shift(hi, 1);
  }
  // At most six halvings, so the bound is good but not necessarily the smallest. hi moves only to
  // points that passed the test, so it may be returned whenever the loop stops; equal mid and lo
  // mean that the interval has width 1.
  for (long i = 0; i < 6; i++) {
    GEN mid = Z_shift(Z_add(lo, hi), -1);
    if (Z_equal(mid, lo)) break;
    if (!below(mid))
      hi = mid;
    else
      lo = mid;
  }
  return gerepile_int(av, hi);
}

// The smallest e >= 1 with b^e >= a, and b^e itself through pw when that is not null. b must be
// greater than 1, or the powers never reach a. For a = 1000 and b = 10 the result is 3.
long Z_ceil_log(GEN a, GEN b, GEN* pw) {
  const ulong av = avma;
  if (typ(a) != t_INT) a = gceil(a);
  GEN y = b;
  long e = 1;
  // One multiplication per step would be slow when a is far longer than b, so the exponent is
  // found bit by bit instead.
  if (Z_expo(a) > 64 * (Z_expo(b) + 1)) {
    // Squares b, b^2, b^4, ... up to a, then a binary search down them.
    GEN sq[64];
    long k = 0;
    sq[0] = b;
    while (Z_cmp(sq[k], a) < 0) {
      sq[k + 1] = Z_sqr(sq[k]);
      k++;
    }
    y = gen_1;
    e = 0;
    // Since b^(2^k) >= a, the bits below k suffice to find the largest exponent whose power is
    // still under a; the last multiplication by b then reaches a. For a = b^100 the search
    // collects 64 + 32 + 2 + 1 = 99 and ends with 100.
    for (long i = k - 1; i >= 0; i--) {
      GEN t = Z_mul(y, sq[i]);
      if (Z_cmp(t, a) < 0) {
        y = t;
        e += 1L << i;
      }
    }
    y = Z_mul(y, b);
    e++;
  } else
    while (Z_cmp(y, a) < 0) {
      y = Z_mul(y, b);
      e++;
    }
  if (pw)
    *pw = gerepile_int(av, y);
  else
    avma = av;
  return e;
}

long cmbf_precision_bounds(GEN p, GEN Bcoef, GEN Btr, long* a, long* b, GEN* pwa, GEN* pwb) {
  double lnp = dbl_log2abs(p) * M_LN2;
  // k0 is the gap kept between the two exponents in both branches. For p = 7, ln p is about 1.946
  // and k0 = 11.
  long k0 = (long)(21.487562597358306 / lnp - 0.00001);
  long e1 = Z_ceil_log(Btr, p, nullptr), r;
  // If the exponent needed for Btr plus the gap already exceeds the coefficient bound, that sum
  // serves as a and the result is 1. Otherwise Bcoef dictates a, and b = a - k0 is still at least
  // e1, so p^b covers Btr as well.
  if (Z_cmp(Z_pow_word(p, (ulong)(e1 + k0)), typ(Bcoef) == t_INT ? Bcoef : gceil(Bcoef)) > 0) {
    *b = e1;
    *a = e1 + k0;
    r = 1;
  } else {
    *a = Z_ceil_log(Bcoef, p, nullptr);
    *b = *a - k0;
    r = 0;
  }
  *pwa = Z_pow_word(p, (ulong)*a);
  *pwb = Z_pow_word(p, (ulong)(*b > 0 ? *b : 0));
  if (debug_level > 3) {
    err_printf("S_2   bound: %Z^%ld\n", p, *b);
    err_printf("coeff bound: %Z^%ld\n", p, *a);
  }
  return r;
}

// ---------------------------------------------------------------------------
// Deflation.

GEN RgX_deflate(GEN P, long d) {
  // Terms whose exponent is not a multiple of d are dropped without notice, so the caller must
  // know that d divides the exponents. For d <= 1 the result is P itself.
  if (d <= 1) return P;
  if (lg(P) == 2) return zero_pol(varn(P));
  long n = degpol(P) / d;
  GEN z = alloc_typed((ulong)n + 3, t_POL);
  z[1] = P[1];
  for (long i = 0; i <= n; i++) z[i + 2] = (long)pol_coef(P, i * d);
  return z;
}

GEN RgX_inflate(GEN P, long d) {
  if (lg(P) == 2) return zero_pol(varn(P));
  long n = degpol(P) * d;
  GEN z = alloc_typed((ulong)n + 3, t_POL);
  z[1] = P[1];
  for (long i = 0; i <= n; i++) z[i + 2] = (long)gen_0;
  for (long i = 0; i <= degpol(P); i++) z[i * d + 2] = (long)pol_coef(P, i);
  return z;
}

// The gcd of the exponents of the nonzero terms from index `from` on.
static long exponent_gcd(GEN x, long from, long first) {
  // The result is 0 when no nonzero term is seen, and the scan stops early at 1 because the gcd
  // cannot shrink further.
  long g = 0;
  for (long i = from; i < lg(x) - 2 && g != 1; i++)
    if (!gtestexact0(comp(x, i + 2))) g = (long)W_gcd(g, i + first);
  return g;
}

// Starting at index 1 leaves out the constant term, which puts no condition on the degree. X^6 +
// X^4 + 1 gives 2 and X^3 + X^2 + 1; a constant gives 0 and comes back unchanged.
GEN RgX_deflation_degree(GEN P, long* pg) {
  long g = exponent_gcd(P, 1, 0);
  *pg = g;
  return g > 1 ? RgX_deflate(P, g) : P;
}

static GEN ser_deflate(GEN x, long d) {
  long w = valp(x);
  if (lg(x) == 2) return zero_ser(varn(x), w / d);
  long k = 0;
  while (k < lg(x) - 2 && gtestexact0(comp(x, k + 2))) k++;
  // Leading zero coefficients are skipped and counted into the valuation, so the divisibility
  // tests start from the first nonzero term.
  w += k;
  bool ok = w % d == 0;
  for (long i = k + 1; ok && i < lg(x) - 2; i++)
    if (!gtestexact0(comp(x, i + 2)) && (i - k) % d) ok = false;
  if (!ok) vesk_error(e_MISC, "can't deflate this power series (d = %ld): %Z", d, x);
  // With d = 2, valuation 2 and coefficients 1, 0, 3, 0, 5, lg(x) is 7 and n = 4 / 2 + 1 = 3: the
  // terms 1, 3, 5 remain, with valuation 1.
  long n = (lg(x) - 3 - k) / d + 1;
  GEN z = alloc_typed((ulong)n + 2, t_SER);
  z[1] = x[1];
  set_valp(z, w / d);
  for (long i = 0; i < n; i++) z[i + 2] = (long)gdup(comp(x, k + i * d + 2));
  return z;
}

static GEN gdeflate_i(GEN x, long v, long d) {
  long t = typ(x);
  if (t < t_POL) return gdup(x);
  switch (t) {
    case t_RFRAC:
      return make_rfrac(gdeflate_i(comp(x, 1), v, d), gdeflate_i(comp(x, 2), v, d));
    case t_VEC:
    case t_COL:
    case t_MAT:
      return map_components(x, [&](GEN c) { return gdeflate_i(c, v, d); });
    case t_POL:
    case t_SER:
      break;
    default:
      vesk_error(e_TYPE, "gdeflate");
  }
  long w = varn(x);
  // A larger variable number means lower priority, so x cannot contain v and is copied. With a
  // smaller number v can occur only inside the coefficients, hence the recursion.
  if (w > v) return gdup(x);
  if (w < v) return map_components(x, [&](GEN c) { return gdeflate_i(c, v, d); });
  if (t == t_SER) return ser_deflate(x, d);
  long g = exponent_gcd(x, 1, 0);
  if (g % d) vesk_error(e_DEFLATE);
  return gdup(RgX_deflate(x, d));
}

GEN gdeflate(GEN x, long v, long d) {
  if (d < 1 && typ(x) >= t_POL) vesk_error(e_MISC, "need positive degree in gdeflate");
  const ulong av = avma;
  return gerepile_copy(av, gdeflate_i(x, v, d));
}

// ---------------------------------------------------------------------------
// Squarefree parts over Z.

GEN ZX_sqfree_parts(GEN P, GEN* pE) {
  const ulong av = avma;
  if (sgn(pol_lead(P)) < 0) P = negation(P);
  GEN Q;
  long v = ZX_lowvaluation(P, &Q);
  long d = degpol(Q);
  GEN F = alloc_typed((ulong)d + 2, t_COL), E = alloc_typed((ulong)d + 2, t_VECSMALL);
  long n = 0;
  if (d > 0) {
    // T = gcd(Q', Q) holds each factor with its multiplicity lowered by one, so V = Q / T is the
    // product of the distinct factors. This relies on characteristic 0.
    GEN T = modulargcd(derivpoly(Q), Q);
    GEN V = RgX_euclid(Q, T, DIV_EXACT);
    for (long k = 1;; k++) {
      // W keeps the factors of multiplicity above k, so V / W holds those of multiplicity exactly
      // k. For (X + 1)(X + 2)^2, round 1 has W = X + 2 and records X + 1; round 2 has W = 1,
      // records X + 2 with exponent 2 and stops.
      GEN W = modulargcd(T, V);
      T = RgX_euclid(T, W, DIV_EXACT);
      if (degpol(V) != degpol(W)) {
        F[++n] = (long)RgX_euclid(V, W, DIV_EXACT);
        E[n] = k;
      }
      if (degpol(W) <= 0) break;
      V = W;
    }
  }
  // The power of X taken out at the start comes last, with its own entry, even if another part has
  // the same exponent: X(X + 1) gives X + 1 and X, both with exponent 1.
  if (v > 0) {
    F[++n] = (long)pol_x(varn(P));
    E[n] = v;
  }
  set_lg(F, (ulong)n + 1);
  set_lg(E, (ulong)n + 1);
  GEN r = gerepile_copy(av, make_vec2(F, E));
  *pE = comp(r, 2);
  return comp(r, 1);
}

// ---------------------------------------------------------------------------
// Exact division with a bound on the quotient.

GEN ZX_divexact_bound(GEN x, GEN y, GEN B) {
  long dx = degpol(x), dy = degpol(y);
  if (dx < dy) return nullptr;
  const ulong av = avma;
  GEN c = pol_lead(y);
  bool one = Z_equal_sword(1, c);
  long dz = dx - dy;
  GEN z = alloc_typed((ulong)dz + 3, t_POL);
  z[1] = x[1];
  GEN* q = (GEN*)(z + 2);
  // Coefficient i of x minus the products q[j] y[i-j] for j >= jlo. While the quotient is being
  // found, jlo = i - dy + 1 restricts the sum to entries of q already set, which is why i runs
  // downwards.
  auto coef = [&](long i, long jlo) {
    GEN s = pol_coef(x, i);
    for (long j = jlo; j <= dz && j <= i; j++)
      if (i - j <= dy) s = Z_sub(s, Z_mul(q[j], pol_coef(y, i - j)));
    return s;
  };
  auto quot = [&](GEN s) -> GEN {
    if (one) return s;
    GEN r, t = Z_divrem(s, c, &r);
    return sgn(r) ? nullptr : t;
  };
  q[dz] = quot(pol_coef(x, dx));
  if (!q[dz]) {
    avma = av;
    return nullptr;
  }
  for (long i = dx - 1; i >= dy; i--) {
    GEN t = quot(coef(i, i - dy + 1));
    if (!t || (B && Z_abs_cmp(t, B) > 0)) {
      avma = av;
      return nullptr;
    }
    q[i - dy] = t;
  }
  // With the whole quotient known, the low coefficients of x - q y must vanish. For (X^2 - 1) / (X
  // - 1), q = X + 1 and the constant term checks as -1 + 1 = 0.
  for (long i = dy - 1; i >= 0; i--)
    if (sgn(coef(i, 0))) {
      avma = av;
      return nullptr;
    }
  return gerepile_copy(av, normalizepol(z));
}

// ---------------------------------------------------------------------------
// The squared Gram-Schmidt norms G_i / G_(i-1) from the Gram determinants.

GEN cmbf_gram_step(GEN d, long prec) {
  // d starts with the determinant of the empty set, so it has one entry more than there are
  // vectors: [1, 4, 12] gives [4, 3].
  long n = lg(d) - 2;
  GEN z = alloc_typed((ulong)(n > 0 ? n : 0) + 1, t_VEC);
  for (long i = 1; i <= n; i++) {
    const ulong av = avma;
    GEN r = R_div(real_from_int(comp(d, i + 1), prec), real_from_int(comp(d, i), prec));
    z[i] = (long)gc_result(av, r);
  }
  return z;
}

// ---------------------------------------------------------------------------
// The lattice step of the recombination: reduce, keep the short part.

GEN cmbf_lll_step(GEN bound, long m, GEN M, long strong, long* ti) {
  const ulong av = avma;
  timer_rec T;
  if (debug_level > 2) timer_start(&T);
  GEN d;
  // The reduction works on the columns in place: M itself stays as it was.
  GEN B = lllint_full(gdup(M), strong ? 1000 : 4, 0, nullptr, nullptr, &d);
  if (debug_level > 2 && ti) *ti += timer_get(&T);
  long n = lg(M) - 1;
  if (!B) {
    // Fewer than two vectors: the one there is the whole basis.
    B = M;
    d = make_col2(gen_1, int_dot(comp(M, 1), comp(M, 1)));
  }
  GEN g = cmbf_gram_step(d, 4);
  // A lattice vector that involves basis vector j as its last one has squared length at least g_j.
  // Dropping trailing vectors with g_j >= bound therefore loses nothing shorter than the bound,
  // which is a squared length. With g = [4, 3, 90, 120] and bound 50, r becomes 2.
  long r = n;
  while (r > 0 && gcompare(comp(g, r), bound) >= 0) r--;
  if (r == 0) vesk_error(e_BUG, "LLL_cmbf [no factor]");
  // A single remaining vector is reported as null instead of a one-column matrix, so callers must
  // test for it.
  if (r == 1) {
    avma = av;
    return nullptr;
  }
  GEN K = alloc_typed((ulong)r + 1, t_MAT);
  for (long j = 1; j <= r; j++) {
    GEN c = alloc_typed((ulong)m + 1, t_COL);
    // Only the first m rows are passed on; any further rows of M take part in the reduction but
    // not in the result.
    for (long i = 1; i <= m; i++) c[i] = (long)mcoef(B, i, j);
    K[j] = (long)c;
  }
  return gc_result(av, K);
}

// ---------------------------------------------------------------------------
// The product of the selected lifted factors modulo pk (and T).

static GEN prod_mod_mul(void* d, GEN x, GEN y) {
  GEN* m = static_cast<GEN*>(d);
  return FqX_prod(x, y, m[0], m[1]);
}

GEN cmbf_prod_lift(GEN lc, GEN F, GEN sel, GEN T, GEN pk) {
  const ulong av = avma;
  long n = lg(F) - 1, k = 0;
  GEN v = alloc_typed((ulong)n + 1, t_VEC);
  for (long i = 1; i <= n; i++) {
    bool on = typ(sel) == t_VECSMALL ? sel[i] != 0 : !gtestzero(comp(sel, i));
    if (on) v[++k] = (long)comp(F, i);
  }
  set_lg(v, (ulong)k + 1);
  // lc goes into one factor only, so that the product carries it exactly once. With sel = [1, 0,
  // 1] the tree multiplies lc F_1 by F_3; with nothing selected lc is not used.
  if (lc && k) v[1] = (long)(T ? FqX_scale(comp(v, 1), lc, T, pk) : FpX_scale(comp(v, 1), lc, pk));
  GEN m[2] = {T, pk};
  return gc_result(av, vec_prod_tree_fn(v, prod_mod_mul, m));
}

}  // namespace vesk
