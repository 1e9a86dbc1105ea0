// Splitting a complex polynomial into two factors whose roots lie inside
// and outside a circle: the circle is found from the root moduli, moved
// onto the unit circle, the inner factor read off contour integrals at roots
// of unity (power sums of the inner roots, by a radix-4 transform) and
// refined by Newton's method.
#include <cmath>
#include <vector>

#include "generic/generic.h"
#include "generic/perm.h"
#include "kernel/int.h"
#include "kernel/real.h"
#include "linalg/linalg.h"
#include "polfactor/polfactor.h"
#include "polynomials/modp.h"
#include "polynomials/polynomials.h"
#include "transcendental/transcendental.h"

namespace vesk {

static const double LN2 = 0.6931471805599453;
static const double LOG3 = 1.098613;
// Marks a radius not yet estimated and also stands in for the logarithm of zero. Every use
// compares for equality or takes a minimum, so it must stay below any genuine log modulus.
static const double LOG_UNSET = -100000.0;

// A refinement that fails doubles the number of sample points; past this
// many doublings the split gives up instead of growing without bound.
static const long SPLIT_MAX_DOUBLINGS = 12;

// Length in words of a real with b mantissa bits: the bits rounded up to whole 32-bit words, plus
// two header words. So b = 32 gives 3 and b = 33 gives 4; a negative b gives 2, the header alone.
static long words_of_bits(long b) { return (b < 0 ? 95 : b + 95) / 32; }
static long min_l(long a, long b) { return a < b ? a : b; }
static long max_l(long a, long b) { return a > b ? a : b; }

// Goes by coefficient type, so a complex coefficient with a zero imaginary part still makes the
// polynomial count as complex.
static int pol_is_real(GEN p) {
  for (long i = 0; i <= degpol(p); i++)
    if (typ(pol_coef(p, i)) == t_COMPLEX) return 0;
  return 1;
}

// ---------------------------------------------------------------------------
// Roots of unity and the transform.

GEN root_of_unity_bits(long N, long b) {
  long w = words_of_bits(b);
  if (N == 2) return real_minus_one(w);
  if (N == 4) return gi;
  GEN t = R_div_sword(Pi_mul2n(1, w), N);
  return gexp(make_complex(gen_0, t), w);
}

// Entry i + 1 holds w^i for w = exp(2 pi i / N); N must be a power of 2, at least 4. Products are
// formed just for the first eighth of the circle, and symmetry supplies the rest, which keeps
// rounding error from building up over N multiplications.
GEN roots_of_unity_table(long N, long b) {
  GEN W = alloc_typed((ulong)N + 1, t_VEC);
  W[1] = (long)real_one(words_of_bits(b));
  W[2] = (long)root_of_unity_bits(N, b);
  for (long i = 1; i < N / 8; i++) {
    GEN wi = (GEN)W[i + 1];
    W[i + 2] = (long)gtimes(wi, (GEN)W[2]);
    // w^(N/4 - i) is i times the conjugate of w^i, which amounts to swapping real and imaginary
    // parts. For N = 16, i = 1 this fills w^3 from w^1.
    W[N / 4 - i + 1] = (long)make_complex(imagpart_shallow(wi), realpart_shallow(wi));
  }
  // The second quarter must be complete before the next loop, which negates the whole first half
  // to get the second.
  for (long i = 0; i < N / 4; i++) W[i + N / 4 + 1] = (long)mulbyI((GEN)W[i + 1]);
  for (long i = 0; i < N / 2; i++) W[i + N / 2 + 1] = (long)negation((GEN)W[i + 1]);
  return W;
}

// Writes y[m] = sum of x[j s] w^(s j m) for j < N, with a positive exponent. The input is read
// with stride s and the output is contiguous, so the two must not overlap. W is the table for the
// outermost length, and N s always equals that length, which lets one table serve every depth. N
// is a power of 2, at least 2, and the recursion ends at 2 or 4.
void fft4_rec(GEN W, GEN x, GEN y, long s, long N) {
  GEN x0 = (GEN)x[0], x1 = (GEN)x[s];
  if (N == 2) {
    y[0] = (long)gplus(x0, x1);
    y[1] = (long)gminus(x0, x1);
    return;
  }
  if (N == 4) {
    GEN x2 = (GEN)x[2 * s], x3 = (GEN)x[3 * s];
    GEN f1 = gplus(x0, x2), f2 = gminus(x0, x2);
    GEN f3 = gplus(x1, x3), f4 = mulbyI(gminus(x1, x3));
    y[0] = (long)gplus(f1, f3);
    y[1] = (long)gplus(f2, f4);
    y[2] = (long)gminus(f1, f3);
    y[3] = (long)gminus(f2, f4);
    return;
  }
  ulong av = avma;
  long L = N / 4;
  for (long j = 0; j < 4; j++) fft4_rec(W, x + j * s, y + j * L, 4 * s, L);
  GEN z = alloc_typed((ulong)N + 1, t_VEC);
  for (long i = 0; i < L; i++) {
    // The root of unity for this depth is W's root to the power s, so the twiddles sit at
    // multiples of i s. The largest index, 3 (L - 1) s, stays below the table length.
    long t = i * s;
    GEN g1 = gtimes((GEN)W[t + 1], (GEN)y[i + L]);
    GEN g2 = gtimes((GEN)W[2 * t + 1], (GEN)y[i + 2 * L]);
    GEN g3 = gtimes((GEN)W[3 * t + 1], (GEN)y[i + 3 * L]);
    GEN f02 = gplus((GEN)y[i], g2), h02 = gminus((GEN)y[i], g2);
    GEN f13 = gplus(g1, g3), h13 = mulbyI(gminus(g1, g3));
    z[i + 1] = (long)gplus(f02, f13);
    z[i + L + 1] = (long)gplus(h02, h13);
    z[i + 2 * L + 1] = (long)gminus(f02, f13);
    z[i + 3 * L + 1] = (long)gminus(h02, h13);
  }
  // Only z survives this collection. The entries of y left by the sub-transforms are dead from
  // here until the loop below points y at the new values.
  z = gc_result(av, z);
  for (long i = 0; i < N; i++) y[i] = z[i + 1];
}

// The transform of the vector v (length N, a power of 2) into a new t_VEC.
static GEN fft_vec(GEN W, GEN v, long N) {
  GEN y = alloc_typed((ulong)N + 1, t_VEC);
  fft4_rec(W, v + 1, y + 1, 1, N);
  return y;
}

// ---------------------------------------------------------------------------
// Small tools.

GEN pol_translate(GEN P, GEN a) {
  // Computes P(x + a) by repeated synthetic division, so the roots move by -a. Pass i leaves
  // coefficient i final. For x^2 and a = 1 the coefficients 0, 0, 1 become 1, 1, 1 and then 1, 2,
  // 1. The inner loop must run downwards, because each step needs the neighbour above already
  // updated.
  long n = degpol(P);
  if (n <= 0 || gtestexact0(a)) return gdup(P);
  ulong av = avma, lim = gc_limit(av, 2);
  GEN c = gdup(P);
  for (long i = 0; i < n; i++) {
    for (long j = n - 1; j >= i; j--) c[j + 2] = (long)gplus(pol_coef(c, j), gtimes(a, pol_coef(c, j + 1)));
    if (low_stack(lim)) {
      if (debugmem_level > 1) vesk_warn(e_WARNMEM, "TR_POL, i = %ld/%ld", i, n);
      c = gc_result(av, c);
    }
  }
  return gc_result(av, c);
}

// Returns |z| as a short real and lowers *mu to ln |z| when that is smaller; the caller must have
// set *mu beforehand.
GEN abs_min_log_update(GEN z, double* mu) {
  GEN r;
  if (typ(z) == t_COMPLEX) {
    GEN a = comp(z, 1), b = comp(z, 2);
    if (gtestexact0(a) || (typ(a) == t_REAL && !sgn(a))) r = gabs(real_from_real(b, 4), 4);
    else if (gtestexact0(b) || (typ(b) == t_REAL && !sgn(b))) r = gabs(real_from_real(a, 4), 4);
    else {
      GEN a4 = real_from_real(a, 4), b4 = real_from_real(b, 4);
      r = sqrtr(gplus(sqr(a4), sqr(b4)));
    }
  } else
    r = gabs(real_from_real(z, 4), 4);
  double l = LOG_UNSET;
  // The top mantissa word has its leading bit set, so r is about r[2] 2^(expo - 31). For r = 1 the
  // word is 2^31 and the two terms cancel to 0. Working from the exponent avoids leaving the range
  // of a double.
  if (sgn(r)) l = std::log((double)(ulong)r[2]) + (double)(expo(r) - 31) * LN2;
  if (l < *mu) *mu = l;
  return r;
}

// Returns the sum of p_j (x - a)^j (conj(a) x - 1)^(n - j), that is, p composed with a Moebius map
// and cleared of its denominator. The map keeps the unit circle and, for |a| < 1, the unit disc.
// It is its own inverse, so applying this twice gives back p times (1 - |a|^2)^n.
GEN conformal_pol(GEN p, GEN a, long b) {
  ulong av = avma;
  long n = degpol(p);
  p = gprec_bits(p, b);
  a = gprec_bits(a, b);
  GEN ca = gconj(a);
  GEN u = linear_pol(gen_1, negation(a), 0);          // x - a
  GEN v = linear_pol(ca, gen_m1, 0);                  // conj(a) x - 1
  GEN R = const_to_pol(pol_lead(p), 0), V = pol_1(0);
  ulong av2 = avma, lim = gc_limit(av2);
  for (long j = 1; j <= n; j++) {
    // V has to become v^j before R uses it, since coefficient n - j is paired with exactly that
    // power.
    V = RgX_prod(V, v);
    R = gplus(RgX_prod(R, u), gtimes(pol_coef(p, n - j), V));
    if (low_stack(lim)) {
      if (debugmem_level > 1) vesk_warn(e_WARNMEM, "conformal_pol");
      gerepile_all(av2, 2, &R, &V);
    }
  }
  return gc_result(av, gprec_bits(R, b));
}

// p with its roots multiplied by the real R, both at b bits.
static GEN scale_at(GEN p, GEN R, long b) {
  return pol_scale_roots(gprec_bits(p, b), gprec_bits(R, b));
}

// The exact inverse of R at b bits, so that scalings by R and 1/R undo each
// other to the working accuracy.
static GEN inv_at(GEN R, long b) {
  return gquotient(real_one(words_of_bits(b)), gprec_bits(R, b));
}

// Double accuracy is enough for a scaling radius: a slightly different circle does as well,
// provided the later inverse is taken of this same value. Large arguments go to R_exp, as a double
// would overflow near 709.
static GEN exp_real(double v) {
  if (std::fabs(v) < 100) return dbltor(std::exp(v));
  return R_exp(dbltor(v));
}

// ---------------------------------------------------------------------------
// Newton refinement of a factor.

static GEN rem_by(GEN x, GEN F) { return RgX_euclid(x, F, DIV_REM); }

// H approximates the inverse of G modulo F, and D = 1 - H G mod F is its defect. Replacing H by H
// + H D squares the defect, so the good bits roughly double on each pass. Returns null, with the
// stack restored, if the defect does not fall to 2^(-b/2); a starting defect of exponent above 0
// is not iterated at all.
GEN refine_H(GEN F, GEN G, GEN H, long b, long sb) {
  ulong av = avma, lim = gc_limit(av);
  GEN D = gminus(gen_1, rem_by(RgX_prod(H, G), F));
  long err = gexpo(D), b2 = b + sb;
  for (long i = 0; i < 10 && err > -b && err <= 0; i++) {
    if (low_stack(lim)) {
      if (debugmem_level > 1) vesk_warn(e_WARNMEM, "refine_H");
      gerepile_all(av, 2, &D, &H);
    }
    // The correction is already of size 2^err, so it needs few bits, while the sum needs twice the
    // accuracy. With err = -10 and sb = 20 the product takes 30 bits and H takes 40, capped at b2.
    long b1 = -err + sb;
    GEN aux = rem_by(gprec_bits(RgX_prod(H, D), b1), gprec_bits(F, b1));
    b1 = min_l(-2 * err + sb, b2);
    H = gplus(gprec_bits(H, b1), aux);
    D = gminus(gen_1, rem_by(RgX_prod(H, G), F));
    // A remainder that looks smaller than the working precision proves nothing beyond that
    // precision, so err is held at -b1 or above.
    err = max_l(gexpo(D), -b1);
  }
  if (err > -b / 2) {
    avma = av;
    return nullptr;
  }
  return gc_result(av, H);
}

// Improves a factorisation p = F G + r. To first order the correction f to F satisfies f G = r mod
// F, hence f = H r mod F with H the inverse of G. The incoming *pG is ignored, as G is recomputed
// by division. On success all three outputs are replaced and 1 is returned; on failure they are
// left untouched and the result is 0.
long refine_F(GEN p, GEN* pF, GEN* pG, GEN* pH, long b, double gamma) {
  ulong av = avma, lim = gc_limit(av);
  long n = degpol(p);
  GEN F = *pF, H = *pH, r;
  GEN G = RgX_euclid(p, F, &r);
  long nF = gexpo(F), nG = gexpo(G), eh = max_l(gexpo(H), 0);
  double ln = std::log2((double)n);
  long sb = nF + 2 * nG + eh + (long)(4 * ln + gamma) + 1;
  long sb2 = eh + 2 * (nF + nG) + (long)(2 * gamma + 5 * ln) + 1;
  long b2 = b + sb, b1 = 0;
  long err = gexpo(r);
  // Even a factor that already meets the goal goes through one pass, because err = 1 - b still
  // satisfies the loop condition.
  if (err <= -b) err = 1 - b;
  for (long i = 0; err > -b && i < 10 && err <= 0; i++) {
    // Precision has reached its cap and the remainder is still too large, so rounding is the
    // likely obstacle: allow n more bits.
    if (b1 == b2 && i >= 2) sb += n, sb2 += n, b2 += n;
    if (low_stack(lim)) {
      if (debugmem_level > 1) vesk_warn(e_WARNMEM, "refine_F");
      gerepile_all(av, 4, &F, &G, &r, &H);
    }
    b1 = -err + sb2;
    // H must be refreshed before F is corrected, since it has to invert the current G modulo the
    // current F. It is asked for about as many bits as F has now.
    H = refine_H(gprec_bits(F, b1), gprec_bits(G, b1), gprec_bits(H, b1), 1 - err, sb2);
    if (!H) {
      avma = av;
      return 0;
    }
    b1 = -err + sb;
    GEN f0 = rem_by(gprec_bits(RgX_prod(H, r), b1), gprec_bits(F, b1));
    b1 = min_l(-2 * err + sb, b2);
    F = gplus(gprec_bits(F, b1), f0);
    b1 = min_l(-3 * err + sb, b2);
    G = RgX_euclid(gprec_bits(p, b1), gprec_bits(F, b1), &r);
    err = max_l(gexpo(r), -b1);
  }
  if (err > -b) {
    avma = av;
    return 0;
  }
  gerepile_all(av, 3, &F, &G, &H);
  *pF = F, *pG = G, *pH = H;
  return 1;
}

// ---------------------------------------------------------------------------
// Splitting along the unit circle.

// The values of the polynomial with coefficients c_0, c_j R^j (RU holds the
// powers) at the Lmax points R w^a, w the Lmax-th roots in W.
static GEN values_on_circle(GEN W, GEN q, GEN RU, long Lmax) {
  long n = degpol(q);
  // Lmax must exceed n so that all coefficients fit; the rest is padded with zeros.
  GEN v = alloc_typed((ulong)Lmax + 1, t_VEC);
  v[1] = (long)pol_coef(q, 0);
  for (long j = 1; j <= n; j++) v[j + 1] = (long)gtimes(pol_coef(q, j), (GEN)RU[j + 1]);
  for (long j = n + 1; j < Lmax; j++) v[j + 1] = (long)gen_0;
  return fft_vec(W, v, Lmax);
}

// [1, R, ..., R^n].
static GEN powers_of(GEN R, long n) {
  GEN P = alloc_typed((ulong)n + 2, t_VEC);
  P[1] = (long)gen_1;
  P[2] = (long)R;
  for (long j = 2; j <= n; j++) P[j + 1] = (long)gtimes((GEN)P[j], R);
  return P;
}

// With the K rotations of a real polynomial, the conjugate of rotation i is
// rotation K0 - i of the full set (K0 = N / Lmax): rotations other than 0 and
// K0 / 2 stand for two.  Testing 2 i = K0 rather than i = K - 1 keeps that
// true for an odd K0 as well.
static long rotation_weight(int real, long i, long K0) { return real && i > 0 && 2 * i != K0 ? 2 : 1; }

// mu (ln of the smallest |q| met) and gamma (log2 of the mean of 1/|q|) on
// the sample circle, which size the contour sums.
static void sample_parameters(GEN q0, int real, double param, double param2, double* mu,
                              double* gamma, long* pLmax) {
  ulong av = avma, lim = gc_limit(av);
  long n = degpol(q0);
  long bp = gexpo(q0) + (long)param2 + 8, Lmax = 4;
  while (Lmax <= n) Lmax *= 2;
  // Lmax is now the smallest power of 2, at least 4, above n. The sample size is a multiple of it,
  // so one short transform is run per rotation of the circle. For n = 10 and param = 20, Lmax is
  // 16, NN starts at 63, K goes from 3 to 4 and NN ends at 64. A real polynomial then needs 3
  // rotations, with weights 1, 2, 1.
  long NN = max_l((long)(3.14 * param) + 1, Lmax);
  long K = NN / Lmax;
  if (K & 1) K++;
  NN = Lmax * K;
  long K0 = K;
  if (real) K = K / 2 + 1;
  GEN W = roots_of_unity_table(Lmax, bp), rho = root_of_unity_bits(NN, bp);
  GEN q = gprec_bits(q0, bp);
  *mu = 100000;
  GEN g = real_zero_expo(-bp), R = real_one(words_of_bits(bp));
  for (long i = 0; i < K; i++) {
    ulong av2 = avma;
    GEN A = values_on_circle(W, q, powers_of(R, n), Lmax);
    GEN c = real_from_word(rotation_weight(real, i, K0), 4);
    for (long a = 1; a <= Lmax; a++) g = gplus(g, gquotient(c, abs_min_log_update((GEN)A[a], mu)));
    R = gtimes(R, rho);
    gerepile_all(av2, 2, &g, &R);
    if (low_stack(lim) && debugmem_level > 1) vesk_warn(e_WARNMEM, "parameters");
  }
  *gamma = dbl_log2abs(g) - std::log2((double)NN);
  *pLmax = Lmax;
  // The results are plain numbers, so everything on the stack can go.
  avma = av;
}

// Needs 1 <= k < n, exactly k roots inside the unit circle, and no root with log modulus within
// delta of 0. F comes back monic of degree k, and G carries the leading coefficient of p.
void split_from_unit_circle(GEN p, long k, double delta, long b, double param, double param2,
                            GEN* pF, GEN* pG) {
  ulong av = avma;
  long n = degpol(p);
  int real = pol_is_real(p);
  GEN q0 = RgX_div_scalar(p, pol_lead(p));
  double mu, gamma;
  long Lmax;
  sample_parameters(q0, real, param, param2, &mu, &gamma, &Lmax);
  // The number of rotations is odd, or 2 when delta is large: delta = 0.04 gives 12 | 1 = 13, and
  // delta = 1 gives 2.
  long N2 = max_l((long)(0.5 / delta) | 1, 2) * Lmax;
  GEN F, G, H;
  ulong av2 = avma;
  for (long tries = 0;; tries++) {
    if (tries > SPLIT_MAX_DOUBLINGS)
      vesk_error(e_MISC, "too many refinements of a splitting circle in polroots");
    avma = av2;
    // Sampling at N2 points leaves an aliasing error near exp(-N2 delta), so the working precision
    // is matched to it. N2 = 64 and delta = 0.5 give about e^-32, or 46 bits. Subtracting mu adds
    // bits for dividing by the smallest value of q.
    long b2 = (long)(((double)N2 * delta - mu) / LN2) + gexpo(q0) + 8;
    GEN W = roots_of_unity_table(Lmax, b2), rho = root_of_unity_bits(N2, b2);
    long K0 = N2 / Lmax, K = real ? K0 / 2 + 1 : K0;
    GEN q = gprec_bits(q0, b2), dq = derivpoly(q);
    GEN U = zero_vec(k), V = zero_vec(k), R = real_one(words_of_bits(b2));
    for (long i = 0; i < K; i++) {
      ulong av3 = avma;
      GEN RU = powers_of(R, n);
      GEN dv = values_on_circle(W, dq, RU, Lmax), qv = values_on_circle(W, q, RU, Lmax);
      GEN gam = alloc_typed((ulong)Lmax + 1, t_VEC), bet = alloc_typed((ulong)Lmax + 1, t_VEC);
      for (long a = 1; a <= Lmax; a++) {
        gam[a] = (long)inverse((GEN)qv[a]);
        bet[a] = (long)gtimes((GEN)dv[a], (GEN)gam[a]);
      }
      // With z running over the sample points, U[j] gathers z^(j+1) q'(z)/q(z) and V[j] gathers
      // z^j / q(z). A second transform performs these sums for all j at once, and the powers in RU
      // account for the rotation. By residues, U[j] / N2 is the sum of the j-th powers of the
      // inner roots.
      GEN alpha = fft_vec(W, bet, Lmax), beta = fft_vec(W, gam, Lmax);
      long wgt = rotation_weight(real, i, K0);
      for (long j = 1; j <= k; j++) {
        GEN u = gtimes((GEN)alpha[j + 2], (GEN)RU[j + 2]);
        GEN v = gtimes((GEN)beta[j + 1], (GEN)RU[j + 1]);
        // The conjugate rotation would contribute the conjugate sum, so a pair adds twice the real
        // part, and a rotation that is its own mirror adds the real part once.
        if (real) {
          u = gmul2n(realpart_shallow(u), wgt - 1);
          v = gmul2n(realpart_shallow(v), wgt - 1);
        }
        U[j] = (long)gplus((GEN)U[j], u);
        V[j] = (long)gplus((GEN)V[j], v);
      }
      R = gtimes(R, rho);
      gerepile_all(av3, 3, &U, &V, &R);
    }
    // Newton's identities: the inner factor from the power sums, and the
    // inverse of the cofactor modulo it from the second sums.
    F = pol_alloc(k + 3, 0);
    F[k + 2] = (long)gen_1;
    for (long i = 1; i <= k; i++) {
      GEN s = (GEN)U[i];
      for (long j = 1; j < i; j++) s = gplus(s, gtimes((GEN)U[i - j], pol_coef(F, k - j)));
      // U still carries the factor N2, so it is divided out together with i. Inner roots 1/2 and
      // 1/4 have power sums 3/4 and 5/16, giving coefficients -3/4 and -(5/16 - 9/16)/2 = 1/8.
      F[k - i + 2] = (long)gquotient(s, int_from_word(-i * N2));
    }
    H = pol_alloc(k + 2, 0);
    for (long i = 0; i < k; i++) {
      GEN s = (GEN)V[k - i];
      for (long j = i + 1; j < k; j++) s = gplus(s, gtimes(pol_coef(F, j), (GEN)V[j - i]));
      // This is Lagrange interpolation of 1/G at the roots of F, which makes H the starting
      // inverse refine_F needs.
      H[i + 2] = (long)gquotient(s, int_from_word(N2));
    }
    H = normalizepol(H);
    if (refine_F(q0, &F, &G, &H, b, gamma)) break;
    // Twice the points squares the aliasing error, giving Newton's method a closer start.
    N2 *= 2;
  }
  G = gtimes(G, pol_lead(p));
  gerepile_all(av, 2, &F, &G);
  *pF = F, *pG = G;
}

// ---------------------------------------------------------------------------
// Choosing the circle.

double split_radius_estimate(double* radii, GEN p, long k, double tau, double* delta) {
  long n = degpol(p);
  double lrmin, lrmax;
  if (k > 1) {
    long i = k - 1;
    while (radii[i] == LOG_UNSET && i > 1) i--;
    lrmin = root_modulus_kth_log_between(p, k, tau, radii[i], radii[k]);
  } else
    lrmin = root_modulus_min_log(p, tau);
  radii[k] = lrmin;
  if (k + 1 < n) {
    long i = k + 2;
    while (radii[i] == LOG_UNSET) i++;
    lrmax = root_modulus_kth_log_between(p, k + 1, tau, radii[k + 1], radii[i]);
  } else
    lrmax = root_modulus_max_log(p, tau);
  radii[k + 1] = lrmax;
  double run = radii[k];
  for (long i = k - 1; i >= 1; i--) {
    // An unknown modulus takes the value of its neighbour nearer the circle, the most pessimistic
    // choice, and the order is enforced. With k = 3, the values -4, unset, -1 become -4, -1, -1.
    if (radii[i] == LOG_UNSET || radii[i] > run) radii[i] = run;
    else run = radii[i];
  }
  run = radii[k + 1];
  for (long i = k + 1; i <= n; i++) {
    if (radii[i] == LOG_UNSET || radii[i] < run) radii[i] = run;
    else run = radii[i];
  }
  double d = (lrmax - lrmin) / 2;
  *delta = d < 1 ? d : 1;
  return (lrmin + lrmax) / 2;
}

// param and param2 from the radii, lowered in place by lrho.
static void split_params(double* radii, long n, double lrho, double* param, double* param2) {
  *param = 0, *param2 = 0;
  for (long i = 1; i <= n; i++) {
    radii[i] -= lrho;
    double r = radii[i];
    if (r > 700) continue;  // t underflows to 0
    double t = std::fabs(1 / (1 - std::exp(r)));
    // Roots near the circle dominate the cost. A modulus of 1.25 gives t = 4, adding 4 to param
    // and 2 to param2.
    if (t > 1) *param += t, *param2 += std::log2(t);
  }
}

// F, G from the unit circle split of q, through the reciprocal when most
// roots lie inside, so that the contour sums stay short.
static void split_unit_either(GEN q, long k, double delta, long b, double param, double param2,
                              GEN* F, GEN* G) {
  long n = degpol(q);
  if (k > n / 2) {
    GEN F1, G1;
    // The reciprocal has roots 1/r, so the n - k outer roots are now the inner ones. F1 therefore
    // corresponds to G, and the two results are exchanged on the way back.
    split_from_unit_circle(polrecip(q), n - k, delta, b, param, param2, &F1, &G1);
    *F = polrecip(G1);
    *G = polrecip(F1);
  } else
    split_from_unit_circle(q, k, delta, b, param, param2, F, G);
}

// Bisects on log radius for a wide gap between consecutive moduli. Throughout, i and j are the
// ranks of the roots bracketing the gap, lrmin and lrmax their approximate log moduli, and the
// loop ends when j = i + 1. F receives the k inner roots. If c is given, p has been translated by
// c, and a conformal map is applied before the final split.
void split_circle_search(GEN p, long b, GEN c, double thickness, GEN* pF, GEN* pG) {
  ulong av = avma;
  long n = degpol(p);
  std::vector<double> rv((size_t)n + 2, LOG_UNSET);
  double* radii = rv.data();
  double tau = thickness / (double)(4 * n);
  radii[1] = root_modulus_min_log(p, tau);
  radii[n] = root_modulus_max_log(p, tau);
  long i = 1, j = n;
  double lrmin = radii[1], lrmax = radii[n];
  double rho = (lrmin + lrmax) / 2;
  long k = roots_inside_count(p, rho, tau, 1);
  // A lopsided count keeps the emptier side; otherwise the fuller one is kept, or the upper at
  // exactly half. For n = 10, k = 1 and k = 6 keep the lower side, while k = 3 and k = 9 keep the
  // upper.
  if (5 * k < n || (n < 2 * k && 5 * k < 4 * n)) lrmax = rho, j = k + 1, radii[j] = rho;
  else lrmin = rho, i = k, radii[i] = rho;
  while (j > i + 1) {
    double lrho;
    if (i + j == n + 1) lrho = (lrmin + lrmax) / 2;
    else {
      // kappa lies between 1 and 2 and pulls the cut towards the end nearer the middle rank. With
      // n = 10, i = 1, j = 4 it is about 1.57, placing the cut 61% of the way up.
      double kappa = 2 - std::log(1.0 + (double)min_l(i, n - j)) / std::log(1.0 + (double)min_l(j, n - i));
      lrho = i + j < n + 1 ? (lrmax * kappa + lrmin) / (1 + kappa) : (lrmin * kappa + lrmax) / (1 + kappa);
    }
    double aux = (lrmax - lrmin) / (double)(4 * (j - i));
    k = roots_inside_count(p, lrho, aux, min_l(i, n + 1 - j));
    // Fewer roots in a similar width means wider gaps, so the side with fewer is kept. With i = 1,
    // j = 8, k = 3 there are 2 roots below the cut and 4 above, so j becomes 4. The stored radius
    // is moved by aux because the count is only that sharp.
    if (k - i < j - k - 1 || (k - i == j - k - 1 && 2 * k > n))
      lrmax = lrho, j = k + 1, radii[j] = lrho - aux;
    else
      lrmin = lrho, i = k, radii[i] = lrho + aux;
  }
  double aux = lrmax - lrmin, delta, param, param2;
  GEN F, G, R;
  long b2;
  if (!c) {
    double lrho = split_radius_estimate(radii, p, k, aux / 10, &delta);
    split_params(radii, n, lrho, &param, &param2);
    // Scaling can change coefficient sizes by up to exp(n |lrho|), so that many bits are added.
    b2 = b + (long)((double)n * std::fabs(lrho) / LN2 + 1);
    R = exp_real(-lrho);
    split_unit_either(scale_at(p, R, b2), k, delta, b2, param, param2, &F, &G);
  } else {
    double l0 = (lrmin + lrmax) / 2;
    for (long t = 1; t <= n; t++)
      if (radii[t] != LOG_UNSET) radii[t] -= l0;
    b2 = b + (long)((double)n * std::fabs(l0) / LN2 + 1);
    R = exp_real(-l0);
    GEN q = scale_at(p, R, b2);
    long b3 = b2 + (long)(3.4848775 * (double)n) + 1;
    GEN s3 = R_div_sword(sqrtr(real_from_word(3, 6)), -6);
    GEN a = gtimes(gprec_bits(s3, b3), gprec_bits(c, b3));
    q = conformal_pol(gprec_bits(q, b3), a, b3);
    for (long t = 1; t <= n; t++)
      if (radii[t] != LOG_UNSET) {
        // The estimates must follow the roots through the map. A modulus of 1 maps to log(1) / 2 =
        // 0, in keeping with the fixed unit circle.
        double r = std::exp(radii[t]);
        radii[t] = std::log(1 + 2 * (r * r - 1) / (r * r - 3 * (r - 1))) / 2;
      }
    double lrho = split_radius_estimate(radii, q, k, aux / 10, &delta);
    split_params(radii, n, lrho, &param, &param2);
    b3 += (long)((double)n * std::fabs(lrho) / LN2 + 1);
    GEN R1 = exp_real(-lrho);
    q = scale_at(q, R1, b3);
    split_unit_either(q, k, delta, b3, param, param2, &F, &G);
    // The steps are undone in reverse order: the second scaling, the conformal map, then the first
    // scaling after this branch.
    b3 += n;
    GEN R1i = inv_at(R1, b3);
    F = scale_at(F, R1i, b3);
    G = scale_at(G, R1i, b3);
    a = gprec_bits(a, b3);
    F = conformal_pol(F, a, b3);
    G = conformal_pol(G, a, b3);
    // Removes the factor (1 - |a|^2)^deg left by applying the map twice. A centre of modulus 2
    // gives |a|^2 = 1/3, so d = 3/2.
    GEN d = inverse(gminus(gen_1, gnorm(a)));
    F = gtimes(F, gpow_word(d, degpol(F)));
    G = gtimes(G, gpow_word(d, degpol(G)));
    F = gprec_bits(F, b2 + n);
    G = gprec_bits(G, b2 + n);
  }
  GEN Ri = inv_at(R, b + n);
  F = scale_at(F, Ri, b2 + n);
  G = scale_at(G, Ri, b2 + n);
  gerepile_all(av, 2, &F, &G);
  *pF = F, *pG = G;
}

// Scales the roots into about the unit disc and views them from centres 2, -2, 2i and -2i, where
// their distances lie between about 1 and 3. The centre giving the widest ratio of distances is
// used. For a real polynomial -2i mirrors 2i and is skipped.
void split_off_centre(GEN p, long b, GEN* pF, GEN* pG) {
  ulong av = avma;
  long n = degpol(p);
  int real = pol_is_real(p);
  long ep = gexpo(p);
  double lrmax = root_modulus_max_log(p, 0.01);
  GEN gr = exp_real(-lrmax);
  GEN q = scale_at(p, gr, b + n);
  long b2 = b + gexpo(q) - ep + (long)(2 * (double)n * std::log2(3.0) + 1);
  GEN two = real_from_word(2, words_of_bits(b2));
  GEN v[4] = {two, negation(two), make_complex(gen_0, two), make_complex(gen_0, negation(two))};
  q = gprec_bits(q, b2);
  double thick = 0;
  GEN qbest = nullptr, centre = nullptr;
  for (long i = 1; i <= (real ? 3 : 4); i++) {
    GEN qq = pol_translate(q, v[i - 1]);
    double lrmin = root_modulus_min_log(qq, 0.05);
    // No distance exceeds about 3, so log 3 - lrmin bounds the spread from this centre. If that
    // cannot beat the best so far, the largest modulus need not be computed.
    if (LOG3 > lrmin + thick) {
      double lquo = root_modulus_max_log(qq, 0.05) - lrmin;
      if (lquo > thick) thick = lquo, qbest = qq, centre = v[i - 1];
    }
    if (thick > LN2 || (real && i == 2 && thick > 0.4054658194400548)) break;
  }
  // Roots scaled into the unit disc are never all equidistant from the four
  // centres; a polynomial that gets here anyway is not one this method splits.
  if (!qbest) vesk_error(e_BUG, "split_off_centre");
  b2 = b + gexpo(qbest) - ep + (long)((double)n * LOG3 / LN2 + 1);
  GEN F, G;
  split_circle_search(qbest, b2, centre, thick, &F, &G);
  GEN mc = gprec_bits(negation(centre), b2);
  F = pol_translate(gprec_bits(F, b2), mc);
  G = pol_translate(gprec_bits(G, b2), mc);
  long b3 = b - ep + gexpo(F) + gexpo(G);
  GEN gri = inv_at(gr, b3);
  F = scale_at(F, gri, b3);
  G = scale_at(G, gri, b3);
  gerepile_all(av, 2, &F, &G);
  *pF = F, *pG = G;
}

// Coefficient i of p times 4^(s (m - i)), m = deg p: s = -1 gives p(4x)/4^m
// (roots divided by 4), s = 1 undoes it.
static GEN pol_scale4(GEN p, long s) {
  long m = degpol(p);
  GEN z = gdup(p);
  // For x^2 - 8x + 16 and s = -1 the result is x^2 - 2x + 1: the double root 4 becomes 1.
  for (long i = 0; i <= m; i++) z[i + 2] = (long)gmul2n(pol_coef(p, i), 2 * s * (m - i));
  return z;
}

void split_near_centroid(GEN p, long b, GEN* pF, GEN* pG) {
  ulong av = avma;
  long n = degpol(p);
  // This is log2 of the modulus of the sum of the roots. When that sum exceeds 2.5 n, the roots
  // are divided by 4 and split directly, without moving the centroid to the origin.
  double aux = dbl_log2abs(pol_coef(p, n - 1)) - dbl_log2abs(pol_lead(p));
  GEN F, G;
  if (aux >= 0 && (aux > 10000 || std::exp2(aux) > 2.5 * (double)n)) {
    long np = gexpo(p);
    GEN p4 = pol_scale4(p, -1);
    long b2 = b + 2 * n + gexpo(p4) - np;
    split_off_centre(gprec_bits(p4, b2), b2, &F, &G);
    F = pol_scale4(F, 1);
    G = pol_scale4(G, 1);
    long b3 = b + gexpo(F) + gexpo(G) - np;
    F = gprec_bits(F, b3);
    G = gprec_bits(G, b3);
    gerepile_all(av, 2, &F, &G);
    *pF = F, *pG = G;
    return;
  }
  aux = aux < -300 ? 0 : (double)n * std::log2(1 + std::exp2(aux) / (double)n);
  long b2 = b + 1 + (long)(std::log2((double)n) + aux);
  GEN q = gprec_bits(p, b2);
  GEN t = gquotient(negation(gquotient(pol_coef(q, n - 1), pol_lead(q))), int_from_word(n));
  q = pol_translate(q, t);
  // Moving the centroid to 0 cancels this coefficient in theory; storing an exact zero discards
  // the rounding residue.
  q[n + 1] = (long)gen_0;
  long eq = gexpo(q), k = 0;
  while (k <= n / 2 && (-gexpo(pol_coef(q, k)) > b2 + 2 * (n - k) + eq || gtestzero(pol_coef(q, k)))) k++;
  if (k > 0) {
    // The k lowest coefficients are negligible, so k roots sit at the centroid: F is x^k and G is
    // q shifted down. For x^5 - x^3 the scan stops at 3, the cap makes k = 2, and the factors are
    // x^2 and x^3 - x.
    k = min_l(k, n / 2);
    b2 += 2 * k;
    F = pol_alloc(k + 3, 0);
    for (long i = 0; i < k; i++) F[i + 2] = (long)gen_0;
    F[k + 2] = (long)real_one(words_of_bits(b2));
    G = pol_alloc(n - k + 3, 0);
    for (long i = k; i <= n; i++) G[i - k + 2] = (long)pol_coef(q, i);
  } else {
    split_off_centre(q, b2, &F, &G);
    b2 = b + gexpo(F) + gexpo(G) - gexpo(p) + (long)aux + 1;
    F = gprec_bits(F, b2);
  }
  G = gprec_bits(G, b2);
  // Both branches produce factors centred on the centroid, so both are moved back here.
  GEN mt = gprec_bits(negation(t), b2);
  F = pol_translate(F, mt);
  G = pol_translate(G, mt);
  gerepile_all(av, 2, &F, &G);
  *pF = F, *pG = G;
}

}  // namespace vesk
