// Estimates of the moduli of the complex roots of a polynomial, in machine
// doubles, by Graeffe's root squaring.  The squarings run on exact Gaussian
// integers (the coefficients scaled by 2^b and truncated), so that rounding
// never accumulates across steps; b is recomputed at each step from the
// degree and the error still allowed.  Also the small scaling tools that the
// splitting code shares.
#include <cmath>
#include <vector>

#include "generic/generic.h"
#include "generic/perm.h"
#include "kernel/int.h"
#include "kernel/real.h"
#include "polfactor/polfactor.h"
#include "polynomials/modp.h"
#include "transcendental/transcendental.h"

namespace vesk {

// Converts between the base-2 logarithms kept while scaling by powers of 2 and the natural
// logarithms that the estimators take and return.
static const double LN2 = 0.6931471805599453;
// Stands for the logarithm of zero. balancing_exponent compares the results of dbl_log2abs with it
// by equality, so the two must agree exactly; as a number it lies so low that it does not win the
// search for the largest coefficient in roots_inside_count.
static const double LOG_UNSET = -100000.0;

// ---------------------------------------------------------------------------
// Squaring cut-offs: they fall as the numbers grow, since a large integer
// product pays back the extra additions of the faster schemes sooner.
static long karatsuba_cutoff = 8, toom_cutoff = 400;

// The cut-offs are file-wide state and hold until the next call, so the estimators call this just
// before graeffe_step with the current coefficient size b in bits. For b = 2500 they become 4 and
// 125; the squaring routines compare n - 1 with them, so 5 coefficients still go to the schoolbook
// method and 6 go to Karatsuba.
void square_cutoffs_set(long b) {
  if (b < 600) karatsuba_cutoff = 8, toom_cutoff = 400;
  else if (b < 2000) karatsuba_cutoff = 4, toom_cutoff = 200;
  else if (b < 3000) karatsuba_cutoff = 4, toom_cutoff = 125;
  else if (b < 5000) karatsuba_cutoff = 2, toom_cutoff = 75;
  else karatsuba_cutoff = 1, toom_cutoff = 50;
}

long square_cutoff_karatsuba() { return karatsuba_cutoff; }
long square_cutoff_toom() { return toom_cutoff; }

// ---------------------------------------------------------------------------
// Gaussian integers: a t_INT or a t_COMPLEX of two t_INT.

GEN gaussint_add(GEN x, GEN y) {
  if (typ(x) == t_INT) {
    if (typ(y) == t_INT) return Z_add(x, y);
    return make_complex(Z_add(x, comp(y, 1)), comp(y, 2));
  }
  if (typ(y) == t_INT) return make_complex(Z_add(comp(x, 1), y), comp(x, 2));
  return make_complex(Z_add(comp(x, 1), comp(y, 1)), Z_add(comp(x, 2), comp(y, 2)));
}

GEN gaussint_mul(GEN x, GEN y) {
  if (typ(x) == t_INT) {
    if (typ(y) == t_INT) return Z_mul(x, y);
    return make_complex(Z_mul(x, comp(y, 1)), Z_mul(x, comp(y, 2)));
  }
  if (typ(y) == t_INT) return make_complex(Z_mul(comp(x, 1), y), Z_mul(comp(x, 2), y));
  // Three integer products instead of four: the imaginary part ad + bc is (a + b)(c + d) - ac -
  // bd. For (1 + 2i)(3 + 4i), ac = 3, bd = 8 and m = 3 * 7 = 21, which gives -5 + 10i.
  ulong av = avma;
  GEN a = comp(x, 1), b = comp(x, 2), c = comp(y, 1), d = comp(y, 2);
  GEN ac = Z_mul(a, c), bd = Z_mul(b, d);
  GEN m = Z_mul(Z_add(a, b), Z_add(c, d));
  GEN re = Z_sub(ac, bd), im = Z_sub(Z_sub(m, ac), bd);
  return gc_result(av, make_complex(re, im));
}

GEN gaussint_sqr(GEN x) {
  if (typ(x) == t_INT) return Z_sqr(x);
  // Only squarings are used, since 2ab = (a + b)^2 - a^2 - b^2. For 3 + 2i the squares are 9, 4
  // and 25, which gives 5 + 12i.
  ulong av = avma;
  GEN a = comp(x, 1), b = comp(x, 2);
  GEN a2 = Z_sqr(a), b2 = Z_sqr(b);
  GEN im = Z_sub(Z_sub(Z_sqr(Z_add(a, b)), a2), b2);
  return gc_result(av, make_complex(Z_sub(a2, b2), im));
}

// x times a machine word, exactly.
static GEN gaussint_mul_sword(GEN x, long s) {
  if (typ(x) == t_INT) return Z_mul_sword(s, x);
  return make_complex(Z_mul_sword(s, comp(x, 1)), Z_mul_sword(s, comp(x, 2)));
}

// x divided by a machine word that divides it.
static GEN gaussint_divexact_sword(GEN x, long s) {
  if (typ(x) == t_INT) return Z_div_sword(x, s);
  return make_complex(Z_div_sword(comp(x, 1), s), Z_div_sword(comp(x, 2), s));
}

// x 2^s, truncated toward zero part by part for a negative s.
static GEN gaussint_shift(GEN x, long s) {
  if (typ(x) == t_INT) return Z_shift(x, s);
  return make_complex(Z_shift(comp(x, 1), s), Z_shift(comp(x, 2), s));
}

static int gaussint_is_zero(GEN x) {
  // Zero can also appear as a t_COMPLEX whose two parts are both zero, so the type alone does not
  // decide.
  if (typ(x) == t_INT) return !sgn(x);
  return !sgn(comp(x, 1)) && !sgn(comp(x, 2));
}

// The coefficient words of a t_POL and their number.
static inline GEN coeffs(GEN p) { return p + 2; }
static inline long ncoeffs(GEN p) { return lg(p) - 2; }

GEN gaussint_coeffs_add(GEN a, long na, GEN b, long nb) {
  // The swap makes a the longer operand, so one loop adds the common part and a second takes over
  // the tail.
  if (na < nb) {
    GEN t = a; a = b; b = t;
    long u = na; na = nb; nb = u;
  }
  GEN z = pol_alloc(na + 2, 0);
  for (long i = 0; i < nb; i++) z[i + 2] = (long)gaussint_add((GEN)a[i], (GEN)b[i]);
  // The tail entries are pointers into a, not copies, so the sum shares them with its operand.
  // Normalising may also shorten the result when top terms cancel, which is why callers read its
  // length again with ncoeffs.
  for (long i = nb; i < na; i++) z[i + 2] = a[i];
  return normalizepol(z);
}

// s a, coefficient by coefficient.
static GEN coeffs_mul_sword(GEN a, long n, long s) {
  GEN z = pol_alloc(n + 2, 0);
  for (long i = 0; i < n; i++) z[i + 2] = (long)gaussint_mul_sword((GEN)a[i], s);
  return normalizepol(z);
}

// A t_POL of n zero coefficients (not normalised: filled by the caller).
static GEN coeffs_zero(long n) {
  GEN z = pol_alloc(n + 2, 0);
  for (long i = 0; i < n; i++) z[i + 2] = (long)gen_0;
  return z;
}

// z_(off + i) += c_i over the coefficients of the t_POL c.
static void coeffs_add_at(GEN z, GEN c, long off) {
  // The caller must have sized z for off + ncoeffs(c) coefficients; z keeps its full length here
  // and is normalised only once all the blocks are in.
  for (long i = 0; i < ncoeffs(c); i++)
    z[off + i + 2] = (long)gaussint_add((GEN)z[off + i + 2], pol_coef(c, i));
}

static GEN sqr_schoolbook(GEN a, long n) {
  ulong av = avma;
  long m = 2 * n - 1;
  GEN z = pol_alloc(m + 2, 0);
  for (long s = 0; s < m; s++) {
    ulong av2 = avma;
    // The lower bound keeps the partner index s - j at or below n - 1. With n = 3 and s = 3, j
    // starts at 1 and the one pair is (1, 2).
    long jmin = s - (n - 1) > 0 ? s - (n - 1) : 0;
    GEN c = gen_0;
    for (long j = jmin; j < s - j; j++)
      c = gaussint_add(c, gaussint_mul((GEN)a[j], (GEN)a[s - j]));
    // Each cross product was formed once for j < s - j, so the sum is doubled. This has to come
    // before the middle square a[s/2]^2 is added, which occurs once and only for even s.
    c = gaussint_shift(c, 1);
    if (!(s & 1)) c = gaussint_add(c, gaussint_sqr((GEN)a[s / 2]));
    z[s + 2] = (long)gc_result(av2, c);
  }
  return gc_result(av, normalizepol(z));
}

// The Karatsuba step: three half-size squares.
static GEN sqr_karatsuba_step(GEN a, long n, GEN (*rec)(GEN, long)) {
  ulong av = avma;
  // h is n / 2 rounded up, so the low half has h coefficients and the high half n - h, never more.
  // For n = 5 the halves have 3 and 2. n must be at least 2, or the recursion would not shrink.
  long h = (n - 1) / 2 + 1;
  GEN L2 = rec(a, h), H2 = rec(a + h, n - h);
  GEN S = gaussint_coeffs_add(a, h, a + h, n - h);
  // Leading terms of the sum can cancel, even down to no coefficients at all; the squaring
  // routines accept a length of 0 for this case.
  GEN S2 = rec(coeffs(S), ncoeffs(S));
  GEN z = coeffs_zero(2 * n - 1);
  coeffs_add_at(z, L2, 0);
  coeffs_add_at(z, H2, 2 * h);
  // M = S2 - L2 - H2, added at offset h.
  coeffs_add_at(z, S2, h);
  // coeffs_add_at can only add, so L2 and H2 are subtracted through negated copies.
  GEN nL = coeffs_mul_sword(coeffs(L2), ncoeffs(L2), -1);
  GEN nH = coeffs_mul_sword(coeffs(H2), ncoeffs(H2), -1);
  coeffs_add_at(z, nL, h);
  coeffs_add_at(z, nH, h);
  return gc_result(av, normalizepol(z));
}

GEN gaussint_sqr_karatsuba(GEN a, long n) {
  if (n == 0) return zero_pol(0);
  // Passing this function itself as the recursion keeps the three sub-squares on the Karatsuba and
  // schoolbook path.
  if (n - 1 > karatsuba_cutoff) return sqr_karatsuba_step(a, n, gaussint_sqr_karatsuba);
  return sqr_schoolbook(a, n);
}

// The sum and difference (E + O)^2 +- (E - O)^2 of the squares at the
// evaluation points +k and -k.
static void toom_pair(GEN E, GEN O, GEN* S, GEN* D) {
  // E + O and E - O are the values of the split polynomial at k and -k. In the sum of their
  // squares the odd powers of k cancel, in the difference the even ones, so S holds twice the even
  // part of the result and D twice the odd part.
  GEN nO = coeffs_mul_sword(coeffs(O), ncoeffs(O), -1);
  GEN P = gaussint_coeffs_add(coeffs(E), ncoeffs(E), coeffs(O), ncoeffs(O));
  GEN M = gaussint_coeffs_add(coeffs(E), ncoeffs(E), coeffs(nO), ncoeffs(nO));
  GEN qp = gaussint_sqr_toom(coeffs(P), ncoeffs(P));
  GEN qm = gaussint_sqr_toom(coeffs(M), ncoeffs(M));
  GEN nqm = coeffs_mul_sword(coeffs(qm), ncoeffs(qm), -1);
  *S = gaussint_coeffs_add(coeffs(qp), ncoeffs(qp), coeffs(qm), ncoeffs(qm));
  *D = gaussint_coeffs_add(coeffs(qp), ncoeffs(qp), coeffs(nqm), ncoeffs(nqm));
}

// (sum of c_i P_i) / d for four polynomials, the division exact.
static GEN toom_combine(GEN P[4], const long c[4], long d) {
  long n = 0;
  for (long i = 0; i < 4; i++)
    if (ncoeffs(P[i]) > n) n = ncoeffs(P[i]);
  GEN z = coeffs_zero(n);
  for (long i = 0; i < 4; i++)
    if (c[i]) coeffs_add_at(z, coeffs_mul_sword(coeffs(P[i]), ncoeffs(P[i]), c[i]), 0);
  // The weights and d belong together: the weighted sum is d times the wanted block, so the word
  // division leaves no remainder. Changing one without the other breaks this.
  for (long i = 0; i < n; i++) z[i + 2] = (long)gaussint_divexact_sword((GEN)z[i + 2], d);
  return normalizepol(z);
}

static GEN sqr_toom_step(GEN a, long n) {
  ulong av = avma;
  // The first three blocks have m coefficients and the last takes the remainder, so n3 >= m; n =
  // 55 gives 13, 13, 13 and 16. The Toom cut-off is at least 50, which keeps m positive.
  long m = n / 4;
  GEN A0 = a, A1 = a + m, A2 = a + 2 * m, A3 = a + 3 * m;
  long n3 = n - 3 * m;
  // With A(k) = (A0 + k^2 A2) + k (A1 + k^2 A3), the E values are the even part and the O values
  // the odd part at k = 1, 2 and 3. The factor k of the odd part is applied last, as in O2 and O3.
  GEN E1 = gaussint_coeffs_add(A0, m, A2, m);
  GEN O1 = gaussint_coeffs_add(A1, m, A3, n3);
  GEN t = coeffs_mul_sword(A2, m, 4);
  GEN E2 = gaussint_coeffs_add(A0, m, coeffs(t), ncoeffs(t));
  t = coeffs_mul_sword(A3, n3, 4);
  t = gaussint_coeffs_add(A1, m, coeffs(t), ncoeffs(t));
  GEN O2 = coeffs_mul_sword(coeffs(t), ncoeffs(t), 2);
  t = coeffs_mul_sword(A2, m, 9);
  GEN E3 = gaussint_coeffs_add(A0, m, coeffs(t), ncoeffs(t));
  t = coeffs_mul_sword(A3, n3, 9);
  t = gaussint_coeffs_add(A1, m, coeffs(t), ncoeffs(t));
  GEN O3 = coeffs_mul_sword(coeffs(t), ncoeffs(t), 3);
  // The value at 0 is A0^2, which is already the lowest block of the result.
  GEN q0 = gaussint_sqr_toom(A0, m);
  GEN S1, D1, S2, D2, S3, D3;
  toom_pair(E1, O1, &S1, &D1);
  toom_pair(E2, O2, &S2, &D2);
  toom_pair(E3, O3, &S3, &D3);
  // Interpolation of the seven values at 0, +-1, +-2, +-3.
  GEN Dv[4] = {D1, D2, D3, q0}, Sv[4] = {S1, S2, S3, q0};
  // For the block c1, 45 D1 - 9 D2 + D3 contains c1 with weight 90 - 36 + 6 = 60, c3 with 90 - 144
  // + 54 = 0 and c5 with 90 - 576 + 486 = 0, hence the divisor 60. The even rows also use q0 to
  // remove c0.
  static const long k1[4] = {45, -9, 1, 0}, k2[4] = {270, -27, 2, -490};
  static const long k3[4] = {-13, 8, -1, 0}, k4[4] = {-39, 12, -1, 56};
  static const long k5[4] = {5, -4, 1, 0}, k6[4] = {15, -6, 1, -20};
  GEN c[7];
  c[0] = q0;
  c[1] = toom_combine(Dv, k1, 60);
  c[2] = toom_combine(Sv, k2, 360);
  c[3] = toom_combine(Dv, k3, 48);
  c[4] = toom_combine(Sv, k4, 144);
  c[5] = toom_combine(Dv, k5, 240);
  c[6] = toom_combine(Sv, k6, 720);
  GEN z = coeffs_zero(2 * n - 1);
  // Neighbouring blocks start m apart but can be longer than m, so they overlap and must be added,
  // not copied.
  for (long j = 0; j < 7; j++) coeffs_add_at(z, c[j], j * m);
  return gc_result(av, normalizepol(z));
}

GEN gaussint_sqr_toom(GEN a, long n) {
  if (n == 0) return zero_pol(0);
  // The largest method is tried first. Below the Toom cut-off the recursion can stay with
  // Karatsuba, because its parts are only shorter.
  if (n - 1 > toom_cutoff) return sqr_toom_step(a, n);
  if (n - 1 > karatsuba_cutoff) return sqr_karatsuba_step(a, n, gaussint_sqr_karatsuba);
  return sqr_schoolbook(a, n);
}

// Writes p(x) = E(x^2) + x O(x^2) and returns E(y)^2 - y O(y)^2, whose roots are the squares of
// those of p. For x^2 - 3x + 2 with roots 1 and 2, E = y + 2 and O = -3, which gives y^2 - 5y + 4
// with roots 1 and 4. The degree is kept; a constant is returned as a copy.
GEN graeffe_step(GEN p) {
  long n = degpol(p);
  if (n <= 0) return gdup(p);
  ulong av = avma;
  long ne = n / 2 + 1, no = n - n / 2;
  // Entries of a t_VEC start at index 1, so E + 1 and O + 1 are plain coefficient arrays as the
  // squaring routines expect.
  GEN E = alloc_typed((ulong)ne + 1, t_VEC), O = alloc_typed((ulong)no + 1, t_VEC);
  for (long i = 0; i < ne; i++) E[i + 1] = (long)pol_coef(p, 2 * i);
  for (long i = 0; i < no; i++) O[i + 1] = (long)pol_coef(p, 2 * i + 1);
  GEN E2 = gaussint_sqr_toom(E + 1, ne), O2 = gaussint_sqr_toom(O + 1, no);
  GEN z = coeffs_zero(n + 1);
  coeffs_add_at(z, E2, 0);
  coeffs_add_at(z, coeffs_mul_sword(coeffs(O2), ncoeffs(O2), -1), 1);
  return gc_result(av, normalizepol(z));
}

// ---------------------------------------------------------------------------
// Sizes in doubles.

long balancing_exponent(GEN p) {
  // Compares each coefficient with the matching one of lead * (x + 1)^n and takes the smallest
  // exponent needed, rounded up. For x^2 - 4x + 4 both lower coefficients give -1, and scaling by
  // 2^-1 yields x^2 - 2x + 1.
  long n = degpol(p);
  double L = dbl_log2abs(pol_lead(p)), m = 100000.0;
  for (long i = n - 1; i >= 0; i--) {
    // L moves from log2 of |lead| binom(n, i + 1) to that of |lead| binom(n, i) by one ratio, so
    // no binomial is ever formed.
    L += std::log2((double)(i + 1) / (double)(n - i));
    double c = dbl_log2abs(pol_coef(p, i));
    if (c != LOG_UNSET) {
      double t = (L - c) / (double)(n - i);
      if (t < m) m = t;
    }
  }
  double e = std::ceil(m);
  // Undoes a rounding up caused by noise alone: m = 3.0000000000001 would give 4, but counts as 3.
  if (e - m > 0.999999999999) e -= 1;
  return (long)e;
}

long hull_slope_at(GEN p, long k) {
  // Walks the upper convex hull of the points (i, log2|p_i|) from the left and returns the slope
  // of the edge with i < k <= j, rounded to the nearest integer. That slope is about minus log2 of
  // the k-th smallest root modulus: for x^2 - 5x + 4 and k = 2 it is -2.32, rounded to -2, for the
  // root 4.
  long n = degpol(p);
  std::vector<double> L((size_t)n + 1);
  for (long i = 0; i <= n; i++) L[i] = dbl_log2abs(pol_coef(p, i));
  long i0 = 0, i1 = n;
  for (long i = 0; i < n;) {
    long j = i + 1;
    double best = L[i + 1] - L[i];
    for (long t = i + 2; t <= n; t++) {
      double s = (L[t] - L[i]) / (double)(t - i);
      if (s > best) best = s, j = t;
    }
    if (i < k && j >= k) {
      i0 = i;
      i1 = j;
      break;
    }
    i = j;
  }
  return (long)std::floor((L[i1] - L[i0]) / (double)(i1 - i0) + 0.5);
}

// ---------------------------------------------------------------------------
// Precision and scaling.

static long words_of_bits(long b) { return (b < 0 ? 95 : b + 95) / 32; }

GEN gprec_bits_elt(GEN x, long w, long e) {
  switch (typ(x)) {
    case t_REAL:
      // A zero has no digits to round, so it is given the exponent e that marks the common error
      // level. Exact types pass through unchanged.
      if (!sgn(x)) return real_zero_expo(e);
      return real_from_real(x, w);
    case t_COMPLEX:
      return make_complex(gprec_bits_elt(comp(x, 1), w, e), gprec_bits_elt(comp(x, 2), w, e));
    default:
      return x;
  }
}

GEN gprec_bits(GEN x, long b) {
  if (b < 0) b = 0;
  // The error level is set by the largest coefficient of x, b bits below it, and the same word
  // count serves the whole polynomial.
  long e = gexpo(x) - b, w = words_of_bits(b);
  if (typ(x) != t_POL) return gprec_bits_elt(x, w, e);
  return map_components(x, [&](GEN c) { return gprec_bits_elt(c, w, e); });
}

// exp(v) as a real, in doubles while the double cannot overflow.
static GEN exp_to_real(double v) {
  if (std::fabs(v) < 100) return dbltor(std::exp(v));
  return R_exp(dbltor(v));
}

// Coefficient i of p times R^(n - i), the leading one kept: the roots of
// p times R.  p and R are taken as they are.
GEN pol_scale_roots(GEN p, GEN R) {
  long n = degpol(p);
  GEN z = pol_alloc(lg(p), varn(p));
  // P holds R^(n - i) on entry to each pass. For x^2 - 3x + 2 and R = 2 the result is x^2 - 6x +
  // 8, with roots 2 and 4.
  GEN P = R;
  z[n + 2] = (long)pol_lead(p);
  for (long i = n - 1; i >= 0; i--) {
    z[i + 2] = (long)gtimes(pol_coef(p, i), P);
    if (i) P = gtimes(P, R);
  }
  return z;
}

GEN pol_homothety(GEN p, double l, long b) {
  ulong av = avma;
  // Scaling by exp(-l) moves the circle of radius exp(l) onto the unit circle.
  GEN R = gprec_bits(exp_to_real(-l), b);
  GEN q = gprec_bits(p, b);
  return gc_result(av, pol_scale_roots(q, R));
}

static void real_shift_inplace(GEN x, long s) {
  // Only t_REAL parts are shifted and other types are left as they are, so callers first multiply
  // Gaussian integers by a real one.
  if (typ(x) == t_REAL) {
    if (sgn(x)) set_expo(x, expo(x) + s);
  } else if (typ(x) == t_COMPLEX) {
    real_shift_inplace(comp(x, 1), s);
    real_shift_inplace(comp(x, 2), s);
  }
}

void pol_scale2n_inplace(GEN p, long e) {
  if (!e) return;
  // Multiplies the roots by 2^e by changing exponents only. The coefficient objects themselves are
  // overwritten, so p must not share them with a polynomial that is still needed.
  long n = degpol(p);
  for (long i = 0; i <= n; i++) real_shift_inplace(pol_coef(p, i), (n - i) * e);
}

// ---------------------------------------------------------------------------
// Modulus estimators.

// The Gaussian-integer image of p at scale 2^b.
static GEN pol_gaussint(GEN p, long b) {
  return map_components(p, [&](GEN c) { return gfloor2n(c, b); });
}

// Coefficients that test as zero replaced by gen_0, in place.
static void pol_zero_tested(GEN p) {
  for (long i = 0; i <= degpol(p); i++)
    if (gtestzero(pol_coef(p, i))) p[i + 2] = (long)gen_0;
}

// The number of low coefficients that are exact zeros; p divided by x^v.
static long pol_strip_low(GEN* p) {
  GEN q = *p;
  long v = 0, n = degpol(q);
  while (v < n && gaussint_is_zero(pol_coef(q, v))) v++;
  if (!v) return 0;
  GEN z = pol_alloc(lg(q) - v, 0);
  for (long i = v; i <= n; i++) z[i - v + 2] = (long)pol_coef(q, i);
  *p = z;
  return v;
}

// A lower estimate R of the largest modulus from the first four power sums
// of the roots, and the index k of the coefficient that the next step keeps.
static double modulus_lower_estimate(GEN q, double eps, long* k) {
  long n = degpol(q);
  // The first four power sums need the coefficients n - 1 to n - 4; below degree 4 an estimate of
  // 0 tells the caller to keep its own exponent.
  if (n < 4) {
    *k = n;
    return 0;
  }
  ulong av = avma;
  GEN inv = gquotient(real_one(4), pol_lead(q));
  GEN a[5], S[5];
  for (long i = 1; i <= 4; i++) a[i] = gtimes(pol_coef(q, n - i), inv);
  // Newton's identities give S_i = -(i a_i + the sum of S_j a_(i - j)). As |S_i| <= n R^i for the
  // largest modulus R, the i-th root of |S_i| / n is a lower bound. For x^4 - 1, S_4 = 4 and the
  // bound is 1.
  S[1] = negation(a[1]);
  for (long i = 2; i <= 4; i++) {
    GEN s = gtimes(int_from_word(i), a[i]);
    for (long j = 1; j < i; j++) s = gplus(s, gtimes(S[j], a[i - j]));
    S[i] = negation(s);
  }
  double rho = any_to_double(gabs(S[1], 3)), R = rho / (double)n;
  for (long i = 2; i <= 4; i++) {
    double s = any_to_double(gabs(S[i], 3));
    if (s > 0) {
      double t = std::exp(std::log(s / (double)n) / (double)i);
      if (t > R) R = t;
    }
  }
  avma = av;
  if (R > 0 && eps < 1.2)
    *k = (long)std::floor((rho / R + (double)n) / (1 + std::exp(-eps) * std::cos(eps)));
  else
    *k = n;
  return R;
}

double root_modulus_max_log(GEN p, double tau) {
  ulong av = avma;
  long n = degpol(p);
  double tau2 = tau <= 3 ? tau / 6 : 0.5;
  // tau2 is at most 0.5 here, so 1.5 tau2 stays below 1 and eps is positive and finite.
  double eps = -1 / std::log(1.5 * tau2);
  long b = (long)((double)n * std::log2(1 / tau2) + 3 * std::log2((double)n)) + 1;
  GEN one = real_one(words_of_bits(b + 2 * n));
  GEN q = gtimes(p, gquotient(one, pol_lead(p)));
  q[n + 2] = (long)one;
  long e = balancing_exponent(q);
  pol_scale2n_inplace(q, e);
  // r is an exact integer gathering the scalings: after i doublings, r / 2^i is the total base-2
  // shift measured on the roots of p.
  GEN r = int_from_word(e);
  q = pol_gaussint(q, b);
  long M = (long)std::log2(std::log(4.0 * (double)n) / (2 * tau2)) + 2, nn = n;
  ulong av2 = avma;
  e = 0;
  for (long i = 0;;) {
    long k;
    double R = modulus_lower_estimate(q, eps, &k);
    // If the lower bound R exceeds 2^-e, e is replaced so that R 2^e falls in [1, 2); R = 5 gives
    // e = -2 and 1.25.
    if (R > std::exp2((double)-e)) e = -(long)std::floor(std::log2(R));
    r = Z_shift(Z_add(r, int_from_word(e)), 1);
    if (++i == M) break;
    // f brings the leading coefficient to the number of bits the next step needs, by subtracting
    // the size it has now. It is applied together with the root scaling, in one shift per
    // coefficient.
    long f = (long)((double)k * std::log2(1 / tau2) + (double)(nn - k) * std::log2(1 / eps) +
                    3 * std::log2((double)nn)) +
             1 - (long)std::floor(dbl_log2abs(pol_coef(q, nn)) + 0.5);
    if (e || f)
      for (long j = 0; j <= nn; j++)
        q[j + 2] = (long)gaussint_shift(pol_coef(q, j), (nn - j) * e + f);
    nn -= pol_strip_low(&q);
    square_cutoffs_set(gexpo(q));
    q = graeffe_step(q);
    gerepile_all(av2, 2, &q, &r);
    // An error made after i squarings is divided by 2^i in the final logarithm, so the tolerance
    // may grow by 1.5 per step and the precision fall. The cap keeps log(tau2) negative.
    tau2 *= 1.5;
    if (tau2 > 0.9) tau2 = 0.5;
    eps = -1 / std::log(tau2);
    e = balancing_exponent(q);
  }
  double res = 0;
  // The exponent shift divides by 2^M, matching the M doublings of r. A zero r is left out and
  // gives the logarithm 0.
  if (sgn(r)) {
    GEN x = real_from_int(r, 4);
    set_expo(x, expo(x) - M);
    res = -LN2 * rtodbl(x);
  }
  avma = av;
  return res;
}

double root_modulus_min_log(GEN p, double tau) {
  // The reversed polynomial has the inverse roots and p(0) as its leading coefficient, which
  // root_modulus_max_log divides by; it must therefore be nonzero.
  if (gtestzero(pol_coef(p, 0))) return LOG_UNSET;
  ulong av = avma;
  double r = -root_modulus_max_log(pol_reverse_shallow(p), tau);
  avma = av;
  return r;
}

double root_modulus_kth_log(GEN p, long k, double tau) {
  ulong av = avma;
  long n = degpol(p), nn = n;
  double tau2 = tau / 6;
  long b = (long)((double)n * (std::log2(3.0 * (double)n) + 2 + std::log2(1 / tau2)));
  GEN one = real_one(words_of_bits(b));
  GEN q = gtimes(gsetprec_words(p, words_of_bits(b)), one);
  long e = hull_slope_at(q, k);
  double r = (double)e;
  pol_scale2n_inplace(q, e);
  long imax = (long)(std::log2(3 / tau) + std::log2(std::log(4.0 * (double)n))) + 1;
  ulong av2 = avma;
  for (long i = 1; i < imax; i++) {
    pol_zero_tested(q);
    long g = gexpo(q);
    q = pol_gaussint(q, b - g + 1);
    // Stripped zero roots are the smallest ones, so the rank k drops by their number.
    k -= pol_strip_low(&q);
    nn = degpol(q);
    square_cutoffs_set(b);
    q = gc_result(av2, graeffe_step(q));
    e = hull_slope_at(q, k);
    // After i squarings a shift by e counts as e / 2^i on the original roots.
    r += (double)e / std::exp2((double)i);
    // Turns the Gaussian integers back into reals, without which the in-place scaling would leave
    // them alone.
    q = gtimes(one, q);
    pol_scale2n_inplace(q, e);
    tau2 *= 1.5;
    if (tau2 > 1) tau2 = 1;
    b = (long)((double)nn * (std::log2(3.0 * (double)nn) + 2 + std::log2(1 / tau2))) + 1;
  }
  avma = av;
  return -LN2 * r;
}

double root_modulus_kth_log_between(GEN p, long k, double tau, double lmin, double lmax) {
  long n = degpol(p);
  // aux bounds the distance of the wanted logarithm from the middle of [lmin, lmax], with a
  // margin. While it is small, squarings can run without a rescaling in between; n = 100, tau =
  // 0.3 and a range of width 0.2 give aux = 0.3 and imax = 3.
  double tau2 = tau / 6, aux = 4 * tau2 + (lmax - lmin) / 2;
  long imax = (long)std::log2(std::log((double)n) / aux);
  if (imax <= 0) return root_modulus_kth_log(p, k, tau);
  ulong av = avma;
  double lrho = (lmin + lmax) / 2;
  long b = (long)((double)n * (aux / LN2 + 2 - std::log2(tau2)));
  GEN q = pol_homothety(p, lrho, b);
  long imax2 = (long)(std::log2(3 / tau) + std::log2(std::log(4.0 * (double)n))) + 1;
  if (imax2 < imax) imax = imax2;
  ulong av2 = avma;
  for (long i = 0; i < imax; i++) {
    pol_zero_tested(q);
    q = pol_gaussint(q, b - gexpo(q) + 1);
    square_cutoffs_set(b);
    q = graeffe_step(q);
    // Squaring doubles the logarithms, and so the width they may spread over.
    aux = 2 * aux + 2 * tau2;
    tau2 *= 1.5;
    b = (long)((double)n * (aux / LN2 + 2 - std::log2(1 - std::exp(-tau2))));
    q = gc_result(av2, gtimes(q, real_one(words_of_bits(b))));
  }
  double s = std::exp2((double)imax);
  // The remaining search runs on the 2^imax-th powers, so its tolerance is multiplied by s and its
  // result divided by s before the centre is added back.
  double r = root_modulus_kth_log(q, k, s * tau / 3) / s + lrho;
  avma = av;
  return r;
}

long roots_inside_count(GEN p, double l, double tau, long m) {
  ulong av = avma;
  long n = degpol(p);
  double tau2 = 7 * tau / 8;
  long b = 6 * n - 5 * m + (long)((double)n * (std::log2(1 / tau2) + 8 * tau2 / 7));
  GEN q = pol_homothety(p, l, b);
  // Enough steps for tau2, growing by 1.75 each time, to reach log(2n).
  long imax = (long)(1 + std::log(std::log(2.0 * (double)n) / tau2) / std::log(1.75));
  long vtot = 0;
  ulong av2 = avma;
  for (long i = 0; i < imax; i++) {
    pol_zero_tested(q);
    q = pol_gaussint(q, b - gexpo(q) + 1);
    long before = degpol(q), v = pol_strip_low(&q);
    long delta = n - before > v ? n - before : v;
    // Low coefficients truncated to zero stand for roots driven towards 0, so they are counted as
    // inside at once.
    vtot += v;
    m = m - delta > 0 ? m - delta : 0;
    if (degpol(q) <= 0) {
      avma = av;
      return vtot;
    }
    square_cutoffs_set(b);
    q = gc_result(av2, graeffe_step(q));
    tau2 *= 1.75;
    long nn = degpol(q);
    b = 6 * nn - 5 * m + (long)((double)nn * (8 * tau2 / 7 + std::log2(1 / tau2)));
  }
  // Squaring pushes inside roots towards 0 and outside roots to infinity, so the largest
  // coefficient sits at the index equal to the inside count. Roots 1/2 and 2, squared three times,
  // leave a middle coefficient near 256 against 1 and 1.
  long k = -1;
  double best = LOG_UNSET;
  for (long i = 0; i <= degpol(q); i++) {
    double c = dbl_log2abs(pol_coef(q, i));
    if (c > best) best = c, k = i;
  }
  avma = av;
  return k + vtot;
}

GEN dbl_to_R_estimate(GEN p) {
  // Adding the tolerance moves the estimate to the upper end of its error range.
  double v = root_modulus_max_log(p, 0.01) + 0.01;
  return exp_to_real(v);
}

}  // namespace vesk
