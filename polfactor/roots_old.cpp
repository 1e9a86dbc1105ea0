// The older complex root finder: damped Newton iteration from a fixed start
// with deflation, falling back on Laguerre's method, and on the eigenvalues
// of the companion matrix in doubles (Francis double-shift QR) polished by
// Newton's method.
#include <cmath>
#include <vector>

#include "generic/generic.h"
#include "generic/perm.h"
#include "kernel/int.h"
#include "kernel/real.h"
#include "linalg/linalg.h"
#include "polfactor/polfactor.h"
#include "polfactor/polfactor_local.h"
#include "polynomials/polynomials.h"
#include "transcendental/transcendental.h"

namespace vesk {

// Newton polishing of an eigenvalue stops at the first step that does not
// decrease |p|; this bounds the steps when rounding keeps it falling.
static const long ZRHQR_MAX_POLISH = 64;

// ---------------------------------------------------------------------------
// Coefficient flags.

// A quadratic number is real unless its discriminant's polynomial has a
// positive constant term (x^2 + c with c > 0).
static int quad_is_real(GEN q) { return gsigne(pol_coef((GEN)q[1], 0)) <= 0; }

// The decision is made on the type: a t_COMPLEX counts as non-real even if its imaginary part is
// zero, and conjugate pairing is then not used.
static int coeff_is_real(GEN c) {
  switch (typ(c)) {
    case t_INT:
    case t_REAL:
    case t_FRAC:
      return 1;
    case t_QUAD:
      return quad_is_real(c);
    default:
      return 0;
  }
}

static int pol_all_real(GEN x) {
  for (long i = 0; i <= degpol(x); i++)
    if (!coeff_is_real(pol_coef(x, i))) return 0;
  return 1;
}

// ---------------------------------------------------------------------------
// The output column and its order.

static GEN root_column(long n, long l) {
  // The slots own their storage. root_assign copies values into them, so a root stays valid when
  // the temporaries it was computed from are released.
  GEN z = alloc_typed((ulong)n + 1, t_COL);
  for (long i = 1; i <= n; i++) z[i] = (long)complex_of_reals(l);
  return z;
}

static void root_assign(GEN r, GEN z) {
  if (typ(r) == t_COMPLEX) {
    gaffect(comp(r, 1), comp(z, 1));
    gaffect(comp(r, 2), comp(z, 2));
  } else {
    gaffect(r, comp(z, 1));
    gaffect(gen_0, comp(z, 2));
  }
}

// Roots with an imaginary part that tests as zero first, each group by
// increasing real part; stable.
static int root_before(GEN a, GEN b) {
  // The comparison is strict, so equal roots do not pass each other in the insertion sort below
  // and copies of a multiple root keep their order.
  int ra = gtestzero(comp(a, 2)), rb = gtestzero(comp(b, 2));
  if (ra != rb) return ra;
  return gcompare(comp(a, 1), comp(b, 1)) < 0;
}

static GEN root_column_sort(GEN z) {
  for (long i = 2; i < lg(z); i++) {
    GEN t = (GEN)z[i];
    long j = i - 1;
    for (; j >= 1 && root_before(t, (GEN)z[j]); j--) z[j + 1] = z[j];
    z[j + 1] = (long)t;
  }
  return z;
}

// The parts of z that test as zero replaced by gen_0.
static GEN drop_zero_parts(GEN z) {
  if (typ(z) != t_COMPLEX) return gtestzero(z) ? gen_0 : z;
  GEN a = comp(z, 1), b = comp(z, 2);
  return make_complex(gtestzero(a) ? gen_0 : a, gtestzero(b) ? gen_0 : b);
}

static GEN with_words(GEN z, long w) {
  // Parts that test as zero become exact zeros instead of reals of w words, so a real value stays
  // real in the Newton steps that follow.
  if (typ(z) != t_COMPLEX) return gtestzero(z) ? gen_0 : gtofp(z, w);
  GEN a = comp(z, 1), b = comp(z, 2);
  return make_complex(gtestzero(a) ? gen_0 : gtofp(a, w), gtestzero(b) ? gen_0 : gtofp(b, w));
}

static GEN newton_step(GEN p, GEN dp, GEN z) {
  // Divides by dp(z), so z must not be a root of the derivative.
  return gminus(z, gquotient(poleval(p, z), poleval(dp, z)));
}

// X^2 - 2 Re(z) X + |z|^2.
static GEN conj_pair_pol(GEN z) {
  GEN q = pol_alloc(5, 0);
  q[2] = (long)gnorm(z);
  q[3] = (long)gmul2n(realpart_shallow(z), 1);
  q[3] = (long)negation((GEN)q[3]);
  q[4] = (long)gen_1;
  return q;
}

// ---------------------------------------------------------------------------
// Laguerre's method.

GEN laguer(GEN a, GEN x, long e, long w) {
  // Fractions for every tenth iteration, indexed by iter / 10 from 1 to 8. Shortening the step at
  // those points breaks a possible cycle.
  static const double frac[] = {0, 0.5, 0.25, 0.75, 0.13, 0.38, 0.62, 0.88, 1.0};
  ulong av = avma;
  long m = degpol(a);
  for (long iter = 1; iter <= 80; iter++) {
    // One Horner pass yields b = a(x), d = a'(x) and f = a''(x) / 2. Within the loop f must be
    // updated before d and d before b, as each needs the previous value of the next.
    GEN b = pol_lead(a), err = QuickNormL1(b, w), d = gen_0, f = gen_0;
    GEN ax = QuickNormL1(x, w);
    for (long j = m - 1; j >= 0; j--) {
      f = gplus(gtimes(x, f), d);
      d = gplus(gtimes(x, d), b);
      b = gplus(gtimes(x, b), pol_coef(a, j));
      err = gplus(QuickNormL1(b, w), gtimes(ax, err));
    }
    // err is a running bound on the sizes met in the evaluation. Scaled by 2^e it is the level
    // below which a(x) cannot be told from zero, and x is accepted.
    err = gmul2n(err, e);
    if (gcompare(QuickNormL1(b, w), err) <= 0) return gc_result(av, root_to_complex(x, w));
    // With g = a'/a and h = g^2 - a''/a, the step is m / (g +- sqrt((m - 1)(m h - g^2))). For x^2
    // - 1 from x = 0, g = 0, h = 2 and the root is 2, so dx = 1 and the first step lands on -1.
    GEN g = gquotient(d, b), g2 = sqr(g);
    GEN h = gminus(g2, gmul2n(gquotient(f, b), 1));
    GEN sq = gsqrt(gtimes(int_from_word(m - 1), gminus(gtimes(int_from_word(m), h), g2)), w);
    GEN u = gplus(g, sq), v = gminus(g, sq);
    GEN au = gnorm(u), avv = gnorm(v);
    // The denominator of larger norm is taken, which gives the shorter step and avoids
    // cancellation.
    if (gcompare(au, avv) < 0) u = v;
    GEN dx;
    // If both denominators vanish there is no Laguerre step; a step of length 1 + |x| in a
    // direction depending on iter is used instead.
    if (gsigne(au) > 0 || gsigne(avv) > 0) dx = gquotient(int_from_word(m), u);
    else dx = gtimes(gplus(gen_1, ax), gexp(make_complex(gen_0, real_from_word(iter, w)), w));
    GEN x1 = gminus(x, dx);
    if (gexpo(QuickNormL1(dx, w)) < e) return gc_result(av, root_to_complex(x, w));
    if (iter % 10 == 0) x = gminus(x, gtimes(dbltor(frac[iter / 10]), dx));
    else x = x1;
    x = gc_result(av, x);
  }
  // After 80 iterations the stack is restored and the caller gets null, which it must test before
  // using the root.
  avma = av;
  return nullptr;
}

// ---------------------------------------------------------------------------
// Eigenvalues of the companion matrix.

// The Francis double-shift QR iteration on the upper Hessenberg matrix a
// (1-based, n x n, destroyed); eigenvalues in wr + i wi.
static void hqr(std::vector<std::vector<double>>& a, long n, double* wr, double* wi, double anorm) {
  // Works from the bottom right corner: nn is the last row still active, and one or two
  // eigenvalues are split off at a time. t sums the shifts taken off the diagonal and is added
  // back to each eigenvalue found.
  long nn = n, m, l;
  double z = 0, y, x, w, v, u, t = 0, s, r = 0, q = 0, p = 0;
  while (nn >= 1) {
    long its = 0;
    do {
      // Looks upward for a subdiagonal entry too small to change the sum of its diagonal
      // neighbours in double arithmetic. Setting it to zero splits the matrix at row l; anorm
      // replaces that sum when both neighbours are zero.
      for (l = nn; l >= 2; l--) {
        s = std::fabs(a[l - 1][l - 1]) + std::fabs(a[l][l]);
        if (s == 0) s = anorm;
        if (std::fabs(a[l][l - 1]) + s == s) {
          a[l][l - 1] = 0;
          break;
        }
      }
      if (l < 1) l = 1;
      x = a[nn][nn];
      if (l == nn) {
        wr[nn] = x + t;
        wi[nn--] = 0;
      } else {
        y = a[nn - 1][nn - 1];
        w = a[nn][nn - 1] * a[nn - 1][nn];
        if (l == nn - 1) {
          // A 2 x 2 block is solved directly. For the block (2 1; 1 2), p = 0, q = 1 and z = 1,
          // which gives 3 and then 2 - 1 / 1 = 1; the second value comes from w / z to avoid
          // cancellation.
          p = 0.5 * (y - x);
          q = p * p + w;
          z = std::sqrt(std::fabs(q));
          x += t;
          // A discriminant q within 1e-6 of zero counts as a real pair even when it is slightly
          // negative.
          if (q >= 0 || std::fabs(q) <= 1e-6) {
            z = p >= 0 ? p + std::fabs(z) : p - std::fabs(z);
            wr[nn - 1] = x + z;
            wr[nn] = std::fabs(z) <= 1e-6 ? x + z : x - w / z;
            wi[nn - 1] = wi[nn] = 0;
          } else {
            wr[nn - 1] = wr[nn] = x + p;
            wi[nn] = z;
            wi[nn - 1] = -z;
          }
          nn -= 2;
        } else {
          if (its == 30) vesk_error(e_MISC, "too many iterations in hqr");
          // Exceptional shifts for an iteration that does not settle. What is taken off the
          // diagonal goes into t, so the reported eigenvalues stay those of the input.
          if (its == 10 || its == 20) {
            t += x;
            for (long i = 1; i <= nn; i++) a[i][i] -= x;
            s = std::fabs(a[nn][nn - 1]) + std::fabs(a[nn - 1][nn - 2]);
            y = x = 0.75 * s;
            w = -0.4375 * s * s;
          }
          ++its;
          // Searches for the lowest row m at which the double-shift step can start, with p, q, r
          // the scaled first column of the shifted product. Two small consecutive subdiagonal
          // entries allow a start below l.
          for (m = nn - 2; m >= l; m--) {
            z = a[m][m];
            r = x - z;
            s = y - z;
            p = (r * s - w) / a[m + 1][m] + a[m][m + 1];
            q = a[m + 1][m + 1] - z - r - s;
            r = a[m + 2][m + 1];
            s = std::fabs(p) + std::fabs(q) + std::fabs(r);
            p /= s, q /= s, r /= s;
            if (m == l) break;
            u = std::fabs(a[m][m - 1]) * (std::fabs(q) + std::fabs(r));
            v = std::fabs(p) * (std::fabs(a[m - 1][m - 1]) + std::fabs(z) + std::fabs(a[m + 1][m + 1]));
            if (u + v == v) break;
          }
          // Clears entries below the subdiagonal so that the sweep starts from a true Hessenberg
          // matrix.
          for (long i = m + 2; i <= nn; i++) {
            a[i][i - 2] = 0;
            if (i != m + 2) a[i][i - 3] = 0;
          }
          for (long k = m; k <= nn - 1; k++) {
            if (k != m) {
              p = a[k][k - 1];
              q = a[k + 1][k - 1];
              // In the last pass only two rows remain, so the reflection has no third component.
              r = k != nn - 1 ? a[k + 2][k - 1] : 0;
              if ((x = std::fabs(p) + std::fabs(q) + std::fabs(r)) != 0) p /= x, q /= x, r /= x;
            }
            double sr = std::sqrt(p * p + q * q + r * r);
            // s takes the sign of p, so p += s cannot cancel.
            if ((s = p >= 0 ? sr : -sr) != 0) {
              if (k == m) {
                if (l != m) a[k][k - 1] = -a[k][k - 1];
              } else
                a[k][k - 1] = -s * x;
              p += s;
              x = p / s, y = q / s, z = r / s, q /= p, r /= p;
              // The reflection is applied to the rows here and to the columns below; both halves
              // are needed to keep the eigenvalues.
              for (long j = k; j <= nn; j++) {
                p = a[k][j] + q * a[k + 1][j];
                if (k != nn - 1) {
                  p += r * a[k + 2][j];
                  a[k + 2][j] -= p * z;
                }
                a[k + 1][j] -= p * y;
                a[k][j] -= p * x;
              }
              long mmin = nn < k + 3 ? nn : k + 3;
              for (long i = l; i <= mmin; i++) {
                p = x * a[i][k] + y * a[i][k + 1];
                if (k != nn - 1) {
                  p += z * a[i][k + 2];
                  a[i][k + 2] -= p * r;
                }
                a[i][k + 1] -= p * q;
                a[i][k] -= p;
              }
            }
          }
        }
      }
    } while (nn >= 1 && l < nn - 1);
  }
}

static double to_dbl(GEN x) {
  ulong av = avma;
  double d = typ(x) == t_REAL ? rtodbl(x) : rtodbl(gtofp(x, 3));
  avma = av;
  return d;
}

// Balancing of the companion matrix by powers of 2 (row i divided, column
// i multiplied), so that the QR iteration in doubles loses less accuracy.
static void companion_balance(GEN H, long n) {
  // Repeats until a full pass changes nothing. The factor 0.95 demands a real gain for each
  // change, so that small improvements cannot keep the loop going.
  for (bool changed = true; changed;) {
    changed = false;
    for (long i = 1; i <= n; i++) {
      double c = 0, r = 0;
      for (long j = 1; j <= n; j++)
        if (j != i) {
          c += std::fabs(to_dbl(mcoef(H, j, i)));
          r += std::fabs(to_dbl(mcoef(H, i, j)));
        }
      // A zero c or r would keep one of the scaling loops below running forever, since multiplying
      // or dividing zero by 4 changes nothing.
      if (c == 0 || r == 0) continue;
      double s = c + r;
      long f = 0;
      while (c < r / 2) f++, c *= 4;
      while (c > 2 * r) f--, c /= 4;
      // c was multiplied by 4^f, so dividing c + r by 2^f gives the sum after scaling the column
      // by 2^f and the row by 2^-f. For c = 1 and r = 16, f becomes 2 and the sum falls from 17 to
      // 8.
      if ((c + r) / std::exp2((double)f) < 0.95 * s) {
        changed = true;
        for (long j = 1; j <= n; j++) {
          ((GEN)H[j])[i] = (long)gmul2n(mcoef(H, i, j), -f);
          ((GEN)H[i])[j] = (long)gmul2n(mcoef(H, j, i), f);
        }
      }
    }
  }
}

GEN zrhqr(GEN x, long l) {
  ulong av = avma;
  long n = degpol(x), bit = 32 * (l - 2), emin = -bit;
  GEN H0 = assmat(x), H = alloc_typed((ulong)n + 1, t_MAT);
  // The columns are copied because balancing replaces their entries, and H0 keeps its own.
  for (long j = 1; j <= n; j++) H[j] = (long)gdup_shallow((GEN)H0[j]);
  companion_balance(H, n);
  std::vector<std::vector<double>> a((size_t)n + 1, std::vector<double>((size_t)n + 1));
  for (long i = 1; i <= n; i++)
    for (long j = 1; j <= n; j++) a[i][j] = to_dbl(mcoef(H, i, j));
  double anorm = std::fabs(a[1][1]);
  for (long i = 2; i <= n; i++)
    for (long j = i - 1; j <= n; j++) anorm += std::fabs(a[i][j]);
  std::vector<double> wr((size_t)n + 1), wi((size_t)n + 1);
  if (debug_level > 3) err_printf("* Finding eigenvalues\n");
  hqr(a, n, wr.data(), wi.data(), anorm);
  // Real eigenvalues first, each group by increasing real part; stable.
  for (long i = 2; i <= n; i++) {
    double r = wr[i], c = wi[i];
    long j = i - 1;
    for (; j >= 1; j--) {
      bool before = (c == 0) != (wi[j] == 0) ? c == 0 : r < wr[j];
      if (!before) break;
      wr[j + 1] = wr[j], wi[j + 1] = wi[j];
    }
    wr[j + 1] = r, wi[j + 1] = c;
  }
  if (debug_level > 3) err_printf("* Eigenvalues computed\n");
  GEN z = alloc_typed((ulong)n + 1, t_COL);
  // Polishing uses the original polynomial at 2l words, so the double-precision eigenvalues serve
  // only as starting points and their rounding does not reach the result.
  GEN p = gtimes(x, real_one(2 * l)), dp = derivpoly(p);
  for (long i = 1; i <= n; i++) {
    ulong av2 = avma;
    GEN r = wi[i] == 0 ? dbltor(wr[i]) : make_complex(dbltor(wr[i]), dbltor(wi[i]));
    GEN y = gtofp(r, 2 * l), N = nullptr;
    for (long it = 0; it < ZRHQR_MAX_POLISH; it++) {
      GEN zz = y, d = poleval(dp, zz);
      // Newton's method divides by the derivative. One below 2^emin points to a multiple root,
      // which cannot be polished this way, so the function stops with an error.
      if (gexpo(d) < emin) vesk_error(e_MISC, "polynomial has probably multiple roots in zrhqr");
      y = gminus(zz, gquotient(poleval(p, zz), d));
      GEN N2 = gabs(poleval(p, y), 2 * l);
      // N is null on the first step, which therefore has nothing to be compared with. Later a step
      // that makes |p| larger ends the loop, as does a value below 2^emin.
      if (gexpo(N2) < emin || (N && gcompare(N2, N) > 0)) break;
      N = N2;
    }
    if (debug_level > 3) err_printf("%ld ", i);
    z[i] = (long)gc_result(av2, gtofp(y, l));
  }
  if (debug_level > 3) err_printf("\npolished roots = %Z", z);
  return gc_result(av, z);
}

// ---------------------------------------------------------------------------
// Laguerre's method with deflation.

static GEN roots2_fail(GEN x, long l, ulong av) {
  // The eigenvalue method works with real doubles, so it takes over only if the coefficients are
  // all t_INT or t_REAL; with other types the failure is reported as an error.
  avma = av;
  for (long i = 0; i <= degpol(x); i++) {
    long t = typ(pol_coef(x, i));
    if (t != t_INT && t != t_REAL) vesk_error(e_MISC, "too many iterations in roots");
  }
  if (debug_level) {
    err_printf("too many iterations in roots2() ( laguer() ):\n");
    err_printf("     real coefficients polynomial, using zrhqr()\n");
  }
  return zrhqr(x, l);
}

GEN roots2(GEN x, long l) {
  ulong av = avma;
  if (typ(x) != t_POL) vesk_error(e_TYPE, "roots2");
  if (gtestzero(x)) vesk_error(40, "roots2");
  // exact allows splitting by multiplicity and holds only for integers and fractions; real allows
  // conjugate pairs. A real t_QUAD clears the first and keeps the second.
  int exact = 1, real = 1;
  for (long i = 0; i <= degpol(x); i++) {
    GEN c = pol_coef(x, i);
    switch (typ(c)) {
      case t_INT:
      case t_FRAC:
        break;
      case t_REAL:
        exact = 0;
        break;
      case t_COMPLEX:
        exact = 0, real = 0;
        break;
      case t_QUAD:
        exact = 0;
        if (!quad_is_real(c)) real = 0;
        break;
      default:
        vesk_error(e_TYPE, "roots2");
    }
  }
  // bit is the number of mantissa bits in l words, and e accepts an error 12 bits above the last
  // one. For l = 4, bit = 64 and e = -52.
  long n = degpol(x), bit = 32 * (l - 2), e = 12 - bit;
  GEN z = root_column(n, l);
  if (n == 0) return z;
  GEN P, M;
  // Exact input is split into squarefree parts P[s] of multiplicity M[s], so laguer meets only
  // simple roots; inexact input is taken whole with multiplicity 1.
  if (exact) P = ZX_sqfree_parts(Q_strip_content(x), &M);
  else P = make_col1(x), M = make_vecsmall1(1);
  long c = 0;
  for (long s = 1; s < lg(P); s++) {
    // ad is divided down as roots are found while f stays whole, so that each root can be refined
    // on the undivided factor.
    GEN f = (GEN)P[s], ad = gdup(f);
    long k = M[s];
    for (long d = degpol(ad); d > 0; d = degpol(ad)) {
      GEN r;
      if (d == 1) r = negation(gquotient(pol_coef(ad, 0), pol_coef(ad, 1)));
      else if (!(r = laguer(ad, gen_0, e, l))) return roots2_fail(x, l, av);
      // Refining on f instead of ad keeps the errors of earlier divisions out of this root. Exact
      // input allows a start with two extra words and a tighter limit.
      r = exact ? laguer(f, gtofp(r, l + 2), -bit - 20, l + 1) : laguer(f, r, e, l);
      if (!r) return roots2_fail(x, l, av);
      // An imaginary part about 2^e times the real part or smaller is taken as rounding noise.
      int is_real = (d == 1 && real) || gexpo(comp(r, 2)) <= gexpo(comp(r, 1)) + 1 + e;
      if (is_real) r = comp(r, 1);
      for (long t = 0; t < k; t++) root_assign(r, (GEN)z[++c]);
      if (real && !is_real) {
        GEN cj = gconj(r);
        for (long t = 0; t < k; t++) root_assign(cj, (GEN)z[++c]);
        // Removing a conjugate pair as one real quadratic keeps the quotient real; the next line
        // drops any complex wrapping left on its coefficients.
        ad = RgX_euclid(ad, conj_pair_pol(r), DIV_QUOT);
        ad = map_components(ad, [](GEN a) { return typ(a) == t_COMPLEX ? comp(a, 1) : a; });
      } else {
        ad = RgX_div_linear(ad, r, nullptr);
        if (real) ad = map_components(ad, [](GEN a) { return typ(a) == t_COMPLEX ? comp(a, 1) : a; });
      }
    }
  }
  return gc_result(av, root_column_sort(z));
}

// ---------------------------------------------------------------------------
// Damped Newton iteration.

// A search that keeps decreasing |pp| without converging is given up as a
// stall after this many steps.
static const long NEWTON_MAX_STEPS = 1000;

// One root of pp (derivative pq) from z; null when the damping stalls.
static GEN newton_search(GEN pp, GEN pq, GEN z) {
  ulong av = avma;
  GEN s = poleval(pp, z), N = gnorm(s);
  for (long step = 0; step < NEWTON_MAX_STEPS; step++) {
    GEN dz = negation(gquotient(s, poleval(pq, z)));
    // gnorm gives squares, so t < -20 means the step is under about 2^-10 of |z|. If pp(z) already
    // tests as zero, -32 makes this the last step.
    long t = gtestzero(N) ? -32 : gexpo(gnorm(dz)) - gexpo(gnorm(z));
    long trial = 0;
    // A step that does not reduce |pp|^2 is divided by 4 and tried again, up to ten trials; a step
    // already small is accepted without that test. Ten failures return null to the caller.
    for (;; trial++) {
      if (trial == 10) {
        avma = av;
        return nullptr;
      }
      GEN z1 = gplus(z, dz), s1 = poleval(pp, z1), N1 = gnorm(s1);
      if (t < -20 || gcompare(N1, N) < 0) {
        z = z1, s = s1, N = N1;
        break;
      }
      dz = gmul2n(dz, -2);
    }
    if (t <= -21) return gc_result(av, z);
    // Only z, s and N carry over to the next step, so the rest of the stack is released here.
    gerepile_all(av, 3, &z, &s, &N);
  }
  avma = av;
  return nullptr;
}

// The polynomial |Re c| + |Im c| over the coefficients c of p, at l words.
static GEN bound_pol(GEN p, long l) {
  return map_components(p, [&](GEN c) {
    // |Re c| + |Im c| is at least |c|, so this polynomial evaluated at |r| bounds |F'(r)| from
    // above.
    if (typ(c) != t_COMPLEX) return gabs(gtofp(c, l), l);
    return gplus(gabs(gtofp(comp(c, 1), l), l), gabs(gtofp(comp(c, 2), l), l));
  });
}

// Any status but ROOT_OK makes rootsold drop its work and call roots2.
enum { ROOT_OK, ROOT_STALL, ROOT_INACCURATE };

// The roots of F, each placed k times in z from position *c; the conjugate
// of a non-real root of a real x fills the next group.
static int rootsold_factor(GEN F, long k, int real, GEN z, long* c, long l, GEN z0) {
  long d = degpol(F), bit = 32 * (l - 2), emin = 12 - bit;
  long e1 = gexpo(F), e2 = gexpo(pol_lead(F));
  GEN dF = derivpoly(F), bound = bound_pol(dF, l);
  GEN pp = F, pq = dF;
  for (long j = 1; j <= d; j++) {
    ulong av = avma;
    GEN r;
    // The last factor is linear and is solved directly.
    if (j == d) r = negation(gquotient(pol_coef(pp, 0), pol_coef(pp, 1)));
    else {
      // The start grows by the excess of the largest coefficient exponent over the leading one, to
      // reach roots of large modulus.
      GEN start = gmul2n(z0, e1 - e2 > 0 ? e1 - e2 : 0);
      r = newton_search(pp, pq, start);
      if (!r) return ROOT_STALL;
      r = with_words(r, 4);
      // Each Newton step about doubles the correct digits, so the mantissa w - 2 doubles with it:
      // w runs through 4, 6, 10, 18 while it is at most l.
      for (long w = 4; w <= l; w = 2 * w - 2) r = newton_step(pp, pq, with_words(r, w));
      r = with_words(r, l);
      r = with_words(r, l + 1);
      // The last steps use F and dF, not the deflated pp, to remove errors brought in by earlier
      // divisions.
      for (long i = 0; i < 5; i++) r = newton_step(F, dF, drop_zero_parts(r));
      // F(r) divided by the bound on |F'| estimates the remaining error of r. A result of 2^emin
      // or more gives the factor up.
      GEN rel = gquotient(poleval(F, r), poleval(bound, gabs(r, l)));
      if (gexpo(rel) >= emin) return ROOT_INACCURATE;
    }
    if (real && (typ(r) != t_COMPLEX || gexpo(comp(r, 2)) < emin)) {
      GEN re = typ(r) == t_COMPLEX ? comp(r, 1) : r;
      for (long t = 0; t < k; t++) root_assign(re, (GEN)z[++*c]);
      pp = RgX_div_linear(pp, re, nullptr);
    } else {
      for (long t = 0; t < k; t++) root_assign(r, (GEN)z[++*c]);
      if (real) {
        GEN cj = gconj(r);
        for (long t = 0; t < k; t++) root_assign(cj, (GEN)z[++*c]);
        pp = RgX_euclid(pp, conj_pair_pol(r), DIV_QUOT);
        // The pair used up two roots, so the counter moves once more.
        j++;
      } else
        pp = RgX_div_linear(pp, r, nullptr);
    }
    // pp is kept in compact form and the derivative rebuilt from it; the roots are already stored
    // in z, below av.
    pp = gc_result(av, pp);
    pq = derivpoly(pp);
  }
  return ROOT_OK;
}

GEN rootsold(GEN x, long l) {
  ulong av = avma;
  // The zero polynomial has no finite set of roots and is refused before anything is allocated.
  if (gtestzero(x)) vesk_error(40, "rootsold");
  // A nonzero number is a constant: no roots.
  if (typ(x) != t_POL) {
    if (typ(x) > t_QUAD) vesk_error(e_TYPE, "rootsold");
    return alloc_typed(1, t_COL);
  }
  long n = degpol(x);
  GEN z = root_column(n, l);
  if (n == 0) return z;
  int real = pol_all_real(x);
  int exact = 1;
  for (long i = 0; i <= n; i++) {
    GEN c = pol_coef(x, i);
    if (has_real_component(c) || (typ(c) == t_QUAD && !quad_is_real(c))) exact = 0;
  }
  long v = 0;
  while (v < n && gtestzero(pol_coef(x, v))) v++;
  // Zero roots are recorded directly, and the search below runs on x divided by X^v, whose
  // constant term does not test as zero.
  for (long i = 1; i <= v; i++) root_assign(gen_0, (GEN)z[i]);
  long c = v;
  if (v < n) {
    GEN xc = pol_alloc(n - v + 3, varn(x));
    for (long i = v; i <= n; i++) xc[i - v + 2] = (long)pol_coef(x, i);
    // The start lies off the real axis, because Newton's method on a real polynomial from a real
    // point stays real and could not reach complex roots.
    GEN pi = Pi(4), z0 = make_complex(pi, R_div_sword(pi, 10));
    GEN xd0 = derivpoly(xc), A = pol_1(varn(x)), B = nullptr, P = xc;
    long m = 0;
    if (exact) {
      // A is the repeated part of xc, and B, the quotient by it, has each root once. If m = 0
      // there is no repeated part, and xc goes through whole with k = 1.
      A = gcd(xc, xd0);
      m = degpol(A);
      if (m > 0) B = RgX_euclid(xc, A, DIV_QUOT);
    }
    // Each round places the roots of multiplicity k; none exceeds the degree.
    for (long k = 1; c < n; k++) {
      if (k > n) vesk_error(e_BUG, "rootsold");
      GEN F;
      if (m == 0) F = P;
      else {
        // B2 is the squarefree part of A, so B / B2 leaves the roots of multiplicity exactly k.
        // For (X - 1)(X - 2)^2, the first round has A = X - 2 and F = X - 1, and the second takes
        // F = X - 2 with k = 2.
        GEN A2 = gcd(A, derivpoly(A));
        m = degpol(A2);
        GEN B2 = m > 0 ? RgX_euclid(A, A2, DIV_QUOT) : A;
        F = RgX_euclid(B, B2, DIV_QUOT);
        P = A, B = B2, A = A2;
      }
      // A constant F means that no root has multiplicity k, and the round places nothing.
      int status = degpol(F) > 0 ? rootsold_factor(F, k, real, z, &c, l, z0) : ROOT_OK;
      if (status != ROOT_OK) {
        if (debug_level)
          vesk_warn(e_WARN, status == ROOT_STALL ? "too many iterations in rootsold(): using roots2()"
                                                 : "error in rootsold(): using roots2()");
        // Roots already placed are discarded too; roots2 starts again from the full x, including
        // its zero roots.
        avma = av;
        return roots2(x, l);
      }
    }
  }
  return gc_result(av, root_column_sort(z));
}

}  // namespace vesk
