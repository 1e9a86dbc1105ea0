// All complex roots of a polynomial to a requested accuracy: deflation by
// the largest power of the variable, recursive splitting into linear and
// quadratic factors, a check of the product against the polynomial, an a
// posteriori error bound for every root, and restarts at higher precision
// until every root is good to the requested number of bits.
#include <cmath>

#include "generic/generic.h"
#include "generic/perm.h"
#include "kernel/int.h"
#include "kernel/real.h"
#include "linalg/linalg.h"
#include "polfactor/polfactor.h"
#include "polfactor/polfactor_local.h"
#include "polynomials/modp.h"
#include "polynomials/polynomials.h"
#include "transcendental/transcendental.h"

namespace vesk {

// Carries a polynomial from roots through roots_nonzero to all_roots, then puts the results into
// the caller's format. roots first takes off the zero roots; roots_nonzero hands all_roots the
// squarefree parts of a rational polynomial, and other input as it stands. In each round of
// all_roots, split_all_factors appends roots to a root_list and returns the product of the factors
// it found, and roots_error_max bounds the error of the roots from the distance between that
// product and the input. The splitting resets the stack mark as it goes, so the roots live as heap
// clones until take copies them back.
static const double LN2 = 0.6931471805599453;
// The natural logarithm of 1.9, in the same unit as the result of root_modulus_max_log.
static const double LOG_1_9 = 0.6418539;

// Each restart doubles the extra precision; past this many rounds the
// polynomial is given up with an error rather than exhausting memory.
static const long ROOTS_MAX_ROUNDS = 10;

// Two code words plus the mantissa words that hold b bits, rounded up: 64 bits give 4 words, 65
// give 5. A negative b counts as 0 and gives 2.
static long words_of_bits(long b) { return (b < 0 ? 95 : b + 95) / 32; }

// ---------------------------------------------------------------------------
// The root list: clones on the heap, so that the splitting may collect its
// stack freely; the guard releases whatever an error leaves behind.

struct root_list {
  // The vector itself lies on the stack, so it must be allocated before any mark the splitting
  // resets to; its entries are heap clones or 0.
  GEN v;     // t_VEC with room for every root
  long n;    // roots appended so far
  ~root_list() {
    for (long i = 1; i <= n; i++)
      if (v[i]) bloc_kill((GEN)v[i]);
  }
  // There is no bounds check: the list must have been created with room for as many roots as will
  // be appended.
  void append(GEN r) { v[++n] = (long)gtoheap(r); }
  // The roots copied to the stack as a t_VEC, their clones released.
  GEN take() {
    GEN z = alloc_typed((ulong)n + 1, t_VEC);
    for (long i = 1; i <= n; i++) {
      z[i] = (long)gdup((GEN)v[i]);
      bloc_kill((GEN)v[i]);
      // Clearing the entry keeps the destructor from freeing the same clone twice if a later gdup
      // fails.
      v[i] = 0;
    }
    n = 0;
    return z;
  }
};

static root_list* new_root_list(root_list* L, long n) {
  L->v = alloc_typed((ulong)n + 1, t_VEC);
  for (long i = 1; i <= n; i++) L->v[i] = 0;
  L->n = 0;
  return L;
}

// ---------------------------------------------------------------------------
// Small conversions.

int roots_coeff_valid(GEN x) {
  switch (typ(x)) {
    case t_INT:
    case t_REAL:
    case t_FRAC:
      return 1;
    case t_COMPLEX:
      return roots_coeff_valid(comp(x, 1)) && roots_coeff_valid(comp(x, 2));
    default:
      return 0;
  }
}

int isrealappr(GEN x, long e) {
  switch (typ(x)) {
    case t_INT:
    case t_REAL:
    case t_FRAC:
      return 1;
    case t_COMPLEX:
      // The test is absolute, not relative to the size of the real part.
      return gexpo(comp(x, 2)) < e;
    case t_POL:
    case t_SER:
    case t_RFRAC:
    case t_VEC:
    case t_COL:
    case t_MAT:
      for (long i = lg(x) - 1; i >= first_comp(typ(x)); i--)
        if (!isrealappr(comp(x, i), e)) return 0;
      return 1;
    default:
      vesk_error(e_TYPE, "isrealappr");
  }
}

// Keeps just the words that carry bits above 2^-e. With expo(x) = 3 and e = 64 that is 67 bits, so
// 5 words; a shorter x is not lengthened, and an x at or below the error level becomes a zero of
// exponent -e.
GEN root_round_to_error(GEN x, long e) {
  switch (typ(x)) {
    case t_REAL: {
      if (!sgn(x) || expo(x) + e <= 0) return real_zero_expo(-e);
      long w = words_of_bits(expo(x) + e);
      return w < lg(x) ? real_from_real(x, w) : x;
    }
    case t_COMPLEX:
      if (gexpo(comp(x, 2)) < -e) return root_round_to_error(comp(x, 1), e);
      return make_complex(root_round_to_error(comp(x, 1), e), root_round_to_error(comp(x, 2), e));
    default:
      return x;
  }
}

GEN gprec_bits_up_elt(GEN x, long w, long e) {
  switch (typ(x)) {
    case t_REAL:
      if (!sgn(x)) return real_zero_expo(e < expo(x) ? e : expo(x));
      return lg(x) < w ? real_from_real(x, w) : x;
    case t_COMPLEX:
      return make_complex(gprec_bits_up_elt(comp(x, 1), w, e), gprec_bits_up_elt(comp(x, 2), w, e));
    default:
      return x;
  }
}

GEN root_to_complex(GEN x, long l) {
  GEN z = complex_of_reals(l);
  if (typ(x) == t_COMPLEX) gaffect(x, z);
  else {
    gaffect(x, comp(z, 1));
    // A real x says nothing about its imaginary part, so that gets a zero at the precision of l
    // words: exponent -64 for l = 4.
    z[2] = (long)real_zero_expo(-32 * (l - 2));
  }
  return z;
}

// ---------------------------------------------------------------------------
// Splitting into linear factors.

static GEN x_power_real(long k, long b) {
  GEN F = pol_alloc(k + 3, 0);
  for (long i = 0; i < k; i++) F[i + 2] = (long)gen_0;
  F[k + 2] = (long)real_one(words_of_bits(b));
  return F;
}

// Appends the n roots of p to L and returns the product of the factors found, leading coefficient
// included. all_roots compares that product with its input, so it must be rebuilt from the
// computed factors and not copied from p.
static GEN split_all_factors(GEN p, long b, root_list* L) {
  ulong av = avma;
  long n = degpol(p);
  if (n == 1) {
    L->append(negation(gquotient(pol_coef(p, 0), pol_coef(p, 1))));
    avma = av;
    return p;
  }
  if (n == 2) {
    GEN p0 = pol_coef(p, 0), p1 = pol_coef(p, 1), p2 = pol_coef(p, 2);
    // The roots are (-p1 - D) / (2 p2) and (D - p1) / (2 p2), with D the square root of p1^2 - 4
    // p0 p2.
    GEN D = gsqrt(gminus(sqr(p1), gmul2n(gtimes(p0, p2), 2)), words_of_bits(b));
    GEN c = inverse(gmul2n(p2, 1));
    L->append(gtimes(negation(gplus(D, p1)), c));
    L->append(gtimes(gminus(D, p1), c));
    // Everything computed so far can go, because the two roots are already cloned; they are read
    // back from the list just below.
    avma = av;
    GEN r1 = gprec_bits((GEN)L->v[L->n - 1], 3 * b), r2 = gprec_bits((GEN)L->v[L->n], 3 * b);
    GEN m = pol_alloc(5, 0);
    m[2] = (long)gtimes(r1, r2);
    m[3] = (long)negation(gplus(r1, r2));
    m[4] = (long)gen_1;
    return gc_result(av, gtimes(p2, m));
  }
  // Counts the low coefficients that are negligible at b bits, so that X^k can be split off
  // directly. The loop may stop one past n / 2 (k = 3 for n = 5), hence the cap below.
  long k = 0;
  while (gexpo(pol_coef(p, k)) < -b && k <= n / 2) k++;
  GEN F, G;
  if (k > 0) {
    if (k > n / 2) k = n / 2;
    F = x_power_real(k, b);
    G = pol_alloc(n - k + 3, 0);
    for (long i = k; i <= n; i++) G[i - k + 2] = (long)pol_coef(p, i);
  } else if (root_modulus_max_log(p, 0.05) < LOG_1_9) {
    split_near_centroid(p, b, &F, &G);
  } else {
    GEN pr = pol_reverse_shallow(p);
    // Reversing the coefficients inverts the roots, so this catches the case where no root is much
    // smaller than 1 / 1.9. Both factors are then reversed back.
    if (root_modulus_max_log(pr, 0.05) < LOG_1_9) {
      split_near_centroid(pr, b, &F, &G);
      F = polrecip(F);
      G = polrecip(G);
    } else
      split_circle_search(p, b, nullptr, 1.2837, &F, &G);
  }
  GEN mF = split_all_factors(F, b, L);
  GEN mG = split_all_factors(G, b, L);
  return gc_result(av, RgX_prod(mF, mG));
}

// ---------------------------------------------------------------------------
// The a posteriori test.

struct error_data {
  GEN roots;  // t_VEC of the n roots
  long n, err;
  GEN s;
};

// Bounds the error of root k by iteration. Roots further than 1.25 eps from it contribute their
// distance less eps to prod; the m others, root k included, form a cluster, and the new eps is the
// m-th root of aux * 2^(2m-2) / prod. At least two passes are made and at most five, stopping once
// a pass shrinks eps by a factor of 1.2 or less.
static GEN root_error_estimate(error_data* D, long k) {
  long n = D->n;
  GEN rk = (GEN)D->roots[k];
  GEN d = alloc_typed((ulong)n + 1, t_VEC);
  for (long i = 1; i <= n; i++)
    if (i != k) d[i] = (long)gabs(gprec_bits(gminus((GEN)D->roots[i], rk), 31), 4);
  GEN rho = gabs(gprec_bits(rk, 31), 4);
  if (typ(rho) != t_REAL) rho = real_from_real(rho, 4);
  // The scale is the modulus of the root, but not less than 1.
  if (expo(rho) < 0) rho = real_one(4);
  GEN eps = gtimes(rho, D->s);
  GEN aux = gmul2n(gpow_word(rho, n), D->err);
  // rap = eps / eps2 may exceed every double; only its comparison with 1.2
  // is needed.
  bool rap_big = true;
  for (long j = 1; j <= 5; j++) {
    if (j > 2 && !rap_big) break;
    GEN prod = real_one(4), epsbis = gmul2n(gtimes(eps, int_from_word(5)), -2);
    long m = n;
    for (long i = 1; i <= n; i++)
      if (i != k && gcompare((GEN)d[i], epsbis) > 0) {
        m--;
        prod = gtimes(prod, gminus((GEN)d[i], eps));
      }
    GEN eps2 = sqrtnr(gquotient(gmul2n(aux, 2 * m - 2), prod), m);
    rap_big = gcompare(eps, gtimes(eps2, dbltor(1.2))) > 0;
    eps = eps2;
  }
  return eps;
}

// err is the exponent of the relative residual. Returns the exponent of the worst root error and
// rounds each root in place to its own error; a return of 0 means the residual is too large to
// conclude anything, and the roots are left alone.
static long roots_error_max(GEN roots, long err) {
  long n = lg(roots) - 1;
  err += (long)std::log2((double)n) + 1;
  if (err > -2) return 0;
  GEN sigma = real_pow2(-err, 3);
  GEN s = gquotient(gen_2, gminus(sqrtnr(gplus(sigma, gen_1), n), gen_1));
  error_data D = {roots, n, err, s};
  long emax = -((1L << 30) - 1);
  for (long k = 1; k <= n; k++) {
    ulong av = avma;
    long e = gexpo(root_error_estimate(&D, k));
    avma = av;
    if (e > emax) emax = e;
    roots[k] = (long)root_round_to_error((GEN)roots[k], -e);
  }
  return emax;
}

// The h-th roots of unity: 1, w, w^2, ... by products up to (h + 1) / 2,
// the others as conjugates.
static GEN unity_roots(long h, long b) {
  GEN T = alloc_typed((ulong)h + 1, t_VEC), w = root_of_unity_bits(h, b);
  T[1] = (long)real_one(words_of_bits(b));
  // T[j + 1] is w^j, and w^j is the conjugate of w^(h - j). For h = 5, w^1 to w^3 are products and
  // w^4 is the conjugate of T[2].
  for (long j = 1; j < h; j++)
    T[j + 1] = (long)(j <= (h + 1) / 2 ? gtimes((GEN)T[j], w) : gconj((GEN)T[h - j + 1]));
  return T;
}

GEN all_roots(GEN p, long bit) {
  ulong av = avma;
  long n = degpol(p), h;
  GEN pd = RgX_deflation_degree(p, &h), lc = pol_lead(pd);
  // The constant is 2 / ln 2, so e is twice the base 2 logarithm of the bound on the root moduli.
  long e = (long)(rtodbl(cauchy_bound(pd)) * 2.8853900817779268);
  if (e < 0) e = 0;
  long b2 = bit + gexpo(pd) - gexpo(lc) + (long)std::log2((double)(n / h)) + 1 + e;
  e = 0;
  ulong av2 = avma;
  for (long i = 1;; i++) {
    avma = av2;
    if (i > ROOTS_MAX_ROUNDS) vesk_error(e_MISC, "too many restarts in polroots");
    root_list L;
    new_root_list(&L, n);
    // The increments add up over the rounds: for n = 10 they are 20, 40, 80 bits, each plus the
    // shortfall e measured in the round before.
    b2 += e + n * (1L << i);
    GEN q = gtimes(gprec_bits(pd, b2), real_one(words_of_bits(b2)));
    q[1] = (long)(varn_field(0) | sign_field(1));
    GEN m = split_all_factors(q, b2, &L);
    GEN roots;
    if (h == 1)
      roots = L.take();
    else {
      // p(x) = pd(x^h), so each root of pd gives h roots of p: one h-th root times the h-th roots
      // of unity.
      GEN U = unity_roots(h, b2), rd = L.take();
      roots = alloc_typed((ulong)n + 1, t_VEC);
      long c = 0;
      for (long j = 1; j < lg(rd); j++) {
        GEN s = h == 2 ? gsqrt((GEN)rd[j], words_of_bits(b2))
                       : gsqrtn((GEN)rd[j], int_from_word(h), nullptr, words_of_bits(b2));
        for (long t = 1; t <= h; t++) roots[++c] = (long)gtimes(s, (GEN)U[t]);
      }
      // This product is monic, unlike the one from split_all_factors, which is why it is
      // multiplied by lc before the comparison.
      m = vec_roots_pol(roots, 0);
    }
    long w = words_of_bits(b2), ep = gexpo(p) - b2;
    GEN pq = map_components(p, [&](GEN c) { return gprec_bits_up_elt(c, w, ep); });
    pq[1] = (long)(varn_field(0) | sign_field(1));
    lc = lg(pq) > 2 ? pol_lead(pq) : gen_0;
    if (h > 1) m = gtimes(m, lc);
    e = gexpo(gminus(pq, m)) - gexpo(lc) + (long)std::log2((double)n) + 1;
    // An exact match would give a hugely negative exponent; the clamp keeps the numbers derived
    // from e in a usable range.
    if (e < -2 * b2) e = -2 * b2;
    if (e < 0) {
      // Negative when every root meets the requested accuracy. With bit = 64 and a worst error
      // exponent of -60, e is 4, and the next round gets 4 extra bits.
      e = bit + roots_error_max(roots, e);
      if (e < 0) return gc_result(av, roots);
    }
    if (debug_level > 7) err_printf("all_roots: restarting, i = %ld, e = %ld\n", i, e);
  }
}

// ---------------------------------------------------------------------------
// The driver.

static int pol_is_exact_rational(GEN p) {
  for (long i = 0; i <= degpol(p); i++) {
    long t = typ(pol_coef(p, i));
    if (t != t_INT && t != t_FRAC) return 0;
  }
  return 1;
}

static int pol_has_complex(GEN p) {
  for (long i = 0; i <= degpol(p); i++)
    if (typ(pol_coef(p, i)) == t_COMPLEX) return 1;
  return 0;
}

// The roots of the polynomial q (no zero root), in the order found.
static GEN roots_nonzero(GEN q, long bit) {
  if (degpol(q) <= 0) return alloc_typed(1, t_VEC);
  if (!pol_is_exact_rational(q)) return all_roots(q, bit);
  // all_roots expects a squarefree polynomial, so each part is solved once and its roots are
  // repeated by multiplicity: (x - 1)^2 (x + 2) gives 1 twice and -2 once, filling the 3 slots.
  GEN E, P = ZX_sqfree_parts(Q_strip_content(q), &E);
  GEN z = alloc_typed((ulong)degpol(q) + 1, t_VEC);
  long c = 0;
  for (long i = 1; i < lg(P); i++) {
    GEN r = all_roots((GEN)P[i], bit);
    for (long j = 1; j < lg(r); j++)
      for (long k = 0; k < E[i]; k++) z[++c] = r[j];
  }
  return z;
}

// log2 of |a - conj(b)|, the distance of b from the conjugate of a.
static double conj_distance(GEN a, GEN b) {
  ulong av = avma;
  double d = dbl_log2abs(gprec_bits(gminus(gconj(a), b), 64));
  avma = av;
  return d;
}

// The roots of a real polynomial in order: real ones increasing, then the
// others in conjugate pairs.  Each non-real root is paired with the
// unplaced root nearest to its conjugate, which keeps a nearly real pair
// together when its two members fall on either side of the real test.
GEN roots_real_order(GEN r, long l, long bit) {
  // An imaginary part below 2^(5 - bit) counts as zero: 2^-59 for 64 bits.
  long n = lg(r) - 1, e = 5 - bit;
  GEN kind = alloc_typed((ulong)n + 1, t_VECSMALL);  // 0 real, 1 complex, 2 placed
  for (long i = 1; i <= n; i++) kind[i] = isrealappr((GEN)r[i], e) ? 0 : 1;
  GEN pairs = alloc_typed((ulong)n + 1, t_VEC);
  long np = 0;
  for (long i = 1; i <= n; i++) {
    if (kind[i] != 1) continue;
    kind[i] = 2;
    long best = 0;
    double bd = 0;
    // Partners are sought among the non-real roots first. Roots classed as real are tried when
    // none is left, which takes back the member of a nearly real pair that passed the real test.
    for (int pass = 1; pass >= 0 && !best; pass--)
      for (long j = 1; j <= n; j++)
        if (kind[j] == pass) {
          double d = conj_distance((GEN)r[i], (GEN)r[j]);
          if (!best || d < bd) best = j, bd = d;
        }
    if (!best) vesk_error(e_BUG, "roots (conjugates)");
    kind[best] = 2;
    pairs[++np] = r[i];
    pairs[++np] = r[best];
  }
  long nr = 0;
  GEN re = alloc_typed((ulong)n + 1, t_VEC);
  for (long i = 1; i <= n; i++)
    if (kind[i] == 0) re[++nr] = (long)(typ((GEN)r[i]) == t_COMPLEX ? comp((GEN)r[i], 1) : (GEN)r[i]);
  set_lg(re, (ulong)nr + 1);
  re = sort(re);
  GEN z = alloc_typed((ulong)n + 1, t_COL);
  for (long i = 1; i <= nr; i++) z[i] = (long)root_to_complex((GEN)re[i], l);
  for (long i = 1; i <= np; i++) z[nr + i] = (long)root_to_complex((GEN)pairs[i], l);
  return z;
}

GEN roots(GEN p, long l) {
  ulong av = avma;
  if (gtestzero(p)) vesk_error(e_ZEROPOL, "roots");
  if (typ(p) != t_POL) {
    if (!roots_coeff_valid(p)) vesk_error(e_TYPE, "roots");
    return alloc_typed(1, t_VEC);
  }
  for (long i = 0; i <= degpol(p); i++)
    if (!roots_coeff_valid(pol_coef(p, i))) vesk_error(e_MISC, "invalid coefficients in roots");
  if (degpol(p) <= 0) return alloc_typed(1, t_VEC);
  if (l < 3) l = 3;
  long bit = 32 * (l - 2), n = degpol(p), v = 0;
  while (v < n && gtestzero(pol_coef(p, v))) v++;
  GEN q = pol_alloc(n - v + 3, varn(p));
  for (long i = v; i <= n; i++) q[i - v + 2] = (long)pol_coef(p, i);
  GEN r = roots_nonzero(q, bit);
  if (v > 0) {
    long x;
    if (!gtestexact0(pol_coef(p, 0))) {
      long g0 = gexpo(pol_coef(p, 0));
      // The constant term is a zero known to within 2^g0, so a zero root is uncertain up to the
      // size where some term p_i x^i reaches 2^g0. The smallest such exponent is taken: g0 = -64
      // with v = 2 and a p_2 of exponent 4 gives -68 / 2 = -34.
      x = g0 / v;
      for (long i = v; i <= n; i++)
        if (!gtestexact0(pol_coef(p, i))) {
          long t = (g0 - gexpo(pol_coef(p, i))) / i;
          if (t < x) x = t;
        }
    } else
      x = -bit;
    GEN z = alloc_typed((ulong)n + 1, t_VEC);
    for (long i = 1; i <= v; i++) z[i] = (long)real_zero_expo(x);
    for (long i = 1; i < lg(r); i++) z[v + i] = r[i];
    r = z;
  }
  GEN z;
  // Conjugate pairing makes sense for real coefficients; otherwise the roots stay in the order
  // found.
  if (!pol_has_complex(p))
    z = roots_real_order(r, l, bit);
  else {
    z = alloc_typed((ulong)lg(r), t_COL);
    for (long i = 1; i < lg(r); i++) z[i] = (long)root_to_complex((GEN)r[i], l);
  }
  return gc_result(av, z);
}

GEN roots_tidy(GEN p, long l) {
  ulong av = avma;
  GEN z = roots(p, l);
  for (long i = 1; i < lg(z); i++) {
    GEN c = (GEN)z[i];
    // Stops at the first root with a nonzero imaginary part, relying on roots to put the real ones
    // first.
    if (typ(c) != t_COMPLEX || typ(comp(c, 2)) != t_REAL || sgn(comp(c, 2))) break;
    z[i] = (long)comp(c, 1);
  }
  return gc_result(av, z);
}

GEN polroots(GEN x, long flag, long prec) {
  switch (flag) {
    case 0:
      return roots(x, prec);
    case 1:
      return rootsold(x, prec);
    default:
      vesk_error(e_FLAG, "polroots");
  }
}

}  // namespace vesk
