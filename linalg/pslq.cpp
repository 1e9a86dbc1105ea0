// The PSLQ search for an integer relation among real numbers.  The state
// is the normalised vector y, the lower trapezoidal H and the integer
// transformations A and its inverse B; every iteration exchanges the rows
// of the largest weighted diagonal entry, restores the shape and reduces.
// When A outgrows the precision the answer is a lower bound for the norm
// of any relation.
#include <climits>
#include <cmath>
#include <utility>

#include "kernel/int.h"
#include "kernel/real.h"
#include "linalg/linalg.h"
#include "linalg/linalg_local.h"
#include "polynomials/polynomials.h"
#include "runtime/runtime.h"
#include "transcendental/transcendental.h"

namespace vesk {

using namespace lin;

namespace {

struct pslq_state {
  GEN y = nullptr, H = nullptr, A = nullptr, B = nullptr;
  GEN y0 = nullptr, H0 = nullptr;  // the initial y and H, before any reduction
  long n = 0;
  long E = 0;            // exponents below E are negligible
  long prec = 0;         // working precision in words
  GEN gammas = nullptr;  // gamma^i, i = 1..n-1
  timer_rec t{};
  long ct = 0;
  long iters = 0, max_iters = 0;  // every iteration, doubles included
};

// Each iteration shrinks the weighted H, so the search ends in about n^2
// bits iterations; a generous multiple of that catches a search that
// stalls.
void pslq_count(pslq_state& s) {
  interrupt_point();
  if (++s.iters > s.max_iters) vesk_error(e_MISC, "too many iterations in pslq (%ld)", s.max_iters);
}

// A real zero is judged by its exponent like any real: a sum that cancels
// after a large transformation keeps only the exponent of its error, and
// that can be far above E.
bool negligible_below(const pslq_state& s, GEN v, long E) {
  if (typ(v) != t_REAL) return gtestzero(v) || gexpo(v) < E;
  if (expo(v) < E) return true;
  return s.prec != 3 && lg(v) == 3 && expo(v) < (E >> 1);
}

bool pslq_negligible(const pslq_state& s, GEN v) { return negligible_below(s, v, s.E); }

// y = x B is known only to the rounding of x times the size of B (and the
// sums of up to n terms that make each entry): y_j has vanished when it
// lies below that floor, the threshold E grown by the bit size of column
// j of B and by the margin max(n, 8) once more, and far below the other
// entries.  E alone would let only relations of a few bits through.
bool pslq_y_relation(const pslq_state& s, long j) {
  GEN yj = comp(s.y, j);
  if (gexpo(s.y) - gexpo(yj) <= 20) return false;
  long eb = gexpo(comp(s.B, j));
  return negligible_below(s, yj, s.E + (eb > 0 ? eb : 0) + (s.n > 8 ? s.n : 8));
}

GEN Hat(const pslq_state& s, long i, long j) { return comp(comp(s.H, j), i); }
void Hset(pslq_state& s, long i, long j, GEN v) { comp(s.H, j)[i] = (long)v; }

// Row i of H reduced against rows j0 .. 1, the transformations following.
void pslq_reduce_row(pslq_state& s, long i, long j0) {
  long n = s.n;
  for (long j = j0; j >= 1; j--) {
    if (gtestzero(Hat(s, j, j))) continue;  // no quotient to take
    GEN q = gquotient(Hat(s, i, j), Hat(s, j, j));
    if (gexpo(q) < 31) {
      q = ground(q);
    } else {
      long e;
      q = grndtoi(q, &e);
      if (e > 0) continue;
    }
    if (gtestzero(q)) continue;
    s.y[j] = (long)gplus(comp(s.y, j), gtimes(q, comp(s.y, i)));
    for (long k = 1; k <= j; k++) Hset(s, i, k, gminus(Hat(s, i, k), gtimes(q, Hat(s, j, k))));
    for (long k = 1; k <= n; k++) {
      GEN Ak = comp(s.A, k);
      Ak[i] = (long)Z_sub(comp(Ak, i), Z_mul(q, comp(Ak, j)));
    }
    s.B[j] = (long)gplus(comp(s.B, j), gtimes(q, comp(s.B, i)));
  }
}

long pslq_minabs(const pslq_state& s) {
  long best = 1;
  GEN m = gabs(comp(s.y, 1), s.prec);
  for (long j = 2; j <= s.n; j++) {
    GEN a = gabs(comp(s.y, j), s.prec);
    if (gcompare(a, m) < 0) {
      m = a;
      best = j;
    }
  }
  return best;
}

void swap_rows(GEN M, long a, long b) {
  for (long k = 1; k < lg(M); k++) lll_swap(comp(M, k), a, b);
}

// The rounding noise of H: H = A H0 Q is known to the rounding of x
// times the size of A, 2^(E + bit size of A) with the margin E keeps.
long pslq_noise_expo(const pslq_state& s) { return s.E + gexpo(s.A); }

// Every relation m has |m| >= 1 / max |H(j, j)| in exact arithmetic; the
// computed H may be off by its noise, so the bound is 1 / (sqrt(M) +
// noise), M the largest squared norm of a row of H, as a real of 4 words.
GEN pslq_bound(const pslq_state& s) {
  GEN M = gen_0;
  for (long i = 1; i <= s.n; i++) {
    GEN r = gen_0;
    for (long j = 1; j < s.n; j++) r = gplus(r, sqr(Hat(s, i, j)));
    if (gcompare(r, M) > 0) M = r;
  }
  GEN h = gplus(sqrtr(real_from_real(gtofp(M, s.prec), s.prec)), real_pow2(pslq_noise_expo(s), s.prec));
  GEN b = R_sword_div(1, h);
  return real_from_real(b, 4);
}

// The precision is used up when A reaches 2^-E, or when the noise of H
// reaches its largest diagonal entry or swallows a diagonal entry whole
// (a real zero above E): from then on H says nothing and the bound could
// only shrink.
bool pslq_exhausted(const pslq_state& s) {
  long ea = gexpo(s.A);
  if (ea >= -s.E) return true;
  long eh = LONG_MIN;
  for (long i = 1; i < s.n; i++) {
    GEN h = Hat(s, i, i);
    if (gtestzero(h)) return true;  // lost in its noise, not negligible
    if (gexpo(h) > eh) eh = gexpo(h);
  }
  return s.E + ea >= eh;
}

GEN pslq_tests(pslq_state& s) {
  for (long i = 1; i < s.n; i++)
    if (pslq_negligible(s, Hat(s, i, i))) return gdup(comp(s.B, pslq_minabs(s)));
  if (pslq_exhausted(s)) return pslq_bound(s);
  long j = pslq_minabs(s);
  if (pslq_y_relation(s, j)) return gdup(comp(s.B, j));
  return nullptr;
}

// Columns a and b of H (rows r to n) rotated so that H(r, b) vanishes.
// When H(r, a) and H(r, b) are both below the precision their norm is a
// real zero and there is no angle to take: they are left as they are.
void pslq_rotate(pslq_state& s, long r, long a, long b) {
  GEN ha = Hat(s, r, a), hb = Hat(s, r, b);
  GEN nrm = gsqrt(gplus(sqr(ha), sqr(hb)), s.prec);
  if (gtestzero(nrm)) return;
  GEN q = gquotient(gen_1, nrm);
  GEN t1 = gtimes(ha, q), t2 = gtimes(hb, q);
  for (long i = r; i <= s.n; i++) {
    GEN u = Hat(s, i, a), v = Hat(s, i, b);
    Hset(s, i, a, gplus(gtimes(t1, u), gtimes(t2, v)));
    Hset(s, i, b, gminus(gtimes(t1, v), gtimes(t2, u)));
  }
}

GEN pslq_step(pslq_state& s) {
  pslq_count(s);
  long n = s.n, m = 1;
  GEN best = gtimes(comp(s.gammas, 1), gabs(Hat(s, 1, 1), s.prec));
  for (long i = 2; i < n; i++) {
    GEN v = gtimes(comp(s.gammas, i), gabs(Hat(s, i, i), s.prec));
    if (gcompare(v, best) > 0) {
      best = v;
      m = i;
    }
  }
  lll_swap(s.y, m, m + 1);
  lll_swap(s.B, m, m + 1);
  swap_rows(s.A, m, m + 1);
  swap_rows(s.H, m, m + 1);
  if (m <= n - 2) pslq_rotate(s, m, m, m + 1);
  for (long i = 1; i < n; i++)
    if (pslq_negligible(s, Hat(s, i, i))) return gdup(comp(s.B, pslq_minabs(s)));
  for (long i = m + 1; i <= n; i++) pslq_reduce_row(s, i, i - 1 < m + 1 ? i - 1 : m + 1);
  if (pslq_exhausted(s)) return pslq_bound(s);
  long j = pslq_minabs(s);
  if (pslq_y_relation(s, j)) return gdup(comp(s.B, j));
  if (debug_level > 2) {
    s.ct++;
    if (!(s.ct & 255)) err_printf("time for ct = %ld : %ld\n", s.ct, timer_get(&s.t));
  }
  return nullptr;
}

// The exact case: relations of integer (or Gaussian integer) vectors come
// from the unimodular transformations of extended gcds.
GEN pslq_exact(GEN x) {
  long n = lg(x) - 1;
  x = Q_strip_content(x);
  GEN re = real(x), im = imag(x), U = nullptr;
  if (!gtestzero(im)) {
    GEN V = comp(extendedgcd(im), 2);
    U = alloc_typed((ulong)n, t_MAT);
    for (long j = 1; j < n; j++) U[j] = V[j];
    GEN rv = gdup(re);
    set_typ(rv, t_VEC);
    re = gtimes(rv, U);
    if (n == 2) return gtestzero(re) ? gdup(comp(U, 1)) : empty_col();
  }
  GEN r = comp(comp(extendedgcd(re), 2), 1);
  return U ? gtimes(U, r) : r;
}

// A result, or null after the state is ready.
GEN pslq_init(pslq_state& s, GEN x) {
  if (typ(x) != t_VEC && typ(x) != t_COL) vesk_error(e_TYPE, "pslq");
  long n = lg(x) - 1;
  // A real zero is zero to its precision: its unit vector is a relation,
  // and a zero at the end would leave nothing to normalise the last
  // columns of H by.
  for (long i = 1; i <= n; i++)
    if (gtestzero(comp(x, i))) return unit_col(n, i);
  if (n < 2) return empty_col();
  long px = precision_of(x);
  if (!px) return pslq_exact(x);
  s.n = n;
  s.prec = px - 1 > 4 ? px - 1 : 4;
  s.E = (n > 8 ? n : 8) - 32 * (s.prec - 2);
  GEN im = imag(x);
  if (!gtestzero(im) && gexpo(im) >= s.E) return lindep_proj(x, s.prec);
  s.ct = 0;
  s.iters = 0;
  double cap = 64.0 * n * n * (32.0 * (s.prec - 2) + n);
  s.max_iters = cap < (double)LONG_MAX ? (long)cap : LONG_MAX;
  if (debug_level > 2) timer_start(&s.t);
  GEN re = real(x);
  GEN y = alloc_typed((ulong)(n + 1), t_VEC);
  for (long i = 1; i <= n; i++) y[i] = (long)gtofp(comp(re, i), s.prec);
  s.A = matid(n);
  s.B = matid(n);
  GEN sv = alloc_typed((ulong)(n + 1), t_VEC);
  GEN acc = gen_0;
  for (long k = n; k >= 1; k--) {
    acc = gplus(acc, sqr(comp(y, k)));
    sv[k] = (long)gsqrt(acc, s.prec);
  }
  GEN t = gquotient(gen_1, comp(sv, 1));
  for (long k = 1; k <= n; k++) {
    sv[k] = (long)gtimes(t, comp(sv, k));
    y[k] = (long)gtimes(t, comp(y, k));
  }
  s.y = y;
  s.H = alloc_typed((ulong)n, t_MAT);
  for (long j = 1; j < n; j++) {
    GEN c = alloc_typed((ulong)(n + 1), t_COL);
    for (long i = 1; i < j; i++) c[i] = (long)gen_0;
    GEN sj = comp(sv, j), sj1 = comp(sv, j + 1);
    c[j] = (long)gquotient(sj1, sj);
    GEN den = gtimes(sj, sj1);
    for (long i = j + 1; i <= n; i++)
      c[i] = (long)negation(gquotient(gtimes(comp(y, i), comp(y, j)), den));
    s.H[j] = (long)c;
  }
  s.y0 = gdup(s.y);
  s.H0 = gdup(s.H);
  for (long i = 2; i <= n; i++) pslq_reduce_row(s, i, i - 1);
  s.gammas = alloc_typed((ulong)n, t_VEC);
  GEN g = gsqrt(gquotient(int_from_word(4), int_from_word(3)), s.prec), gp = g;
  for (long i = 1; i < n; i++) {
    s.gammas[i] = (long)gp;
    gp = gtimes(gp, g);
  }
  return nullptr;
}

void pslq_collect(pslq_state& s, ulong av) {
  if (debugmem_level > 1) vesk_warn(e_WARNMEM, "pslq");
  // a full copy: the containers of the state lie above av while the
  // entries written into them since lie below
  GEN keep = gc_result(av, gdup(make_vec4(s.y, s.H, s.A, s.B)));
  s.y = comp(keep, 1);
  s.H = comp(keep, 2);
  s.A = comp(keep, 3);
  s.B = comp(keep, 4);
}

GEN pslq_run_mp(pslq_state& s, ulong av) {
  ulong av1 = avma, lim = gc_limit(av1);
  GEN r;
  while (!(r = pslq_step(s)))
    if (low_stack(lim)) pslq_collect(s, av1);
  return gc_result(av, r);
}

// ---------------------------------------------------------------------------
// The double-precision phase.  y, H, A and B are copied into doubles; the
// iterations run there until the numbers lose their meaning, and the
// integer transformations found are carried back into the state.

struct dbl_state {
  long n;
  double* y;
  double** H;  // rows of n - 1 entries
  double** A;  // rows of n entries
  double** B;
  double gamma;
};

double** dbl_rows(long n, long m) {
  stack_align8();
  double** r = (double**)stack_bytes(n * (long)sizeof(double*));
  for (long i = 0; i < n; i++) {
    stack_align8();
    r[i] = (double*)stack_bytes(m * (long)sizeof(double));
  }
  return r;
}

void dbl_alloc(dbl_state& d, long n) {
  d.n = n;
  stack_align8();
  d.y = (double*)stack_bytes(n * (long)sizeof(double));
  d.H = dbl_rows(n, n - 1);
  d.A = dbl_rows(n, n);
  d.B = dbl_rows(n, n);
}

void dbl_copy(dbl_state& to, const dbl_state& from) {
  long n = from.n;
  for (long i = 0; i < n; i++) {
    to.y[i] = from.y[i];
    for (long j = 0; j < n - 1; j++) to.H[i][j] = from.H[i][j];
    for (long j = 0; j < n; j++) {
      to.A[i][j] = from.A[i][j];
      to.B[i][j] = from.B[i][j];
    }
  }
}

// Doubles of the state; false when a number does not fit a double.
bool dbl_setup(dbl_state& d, const pslq_state& s) {
  long n = s.n;
  GEN ymax = gabs(comp(s.y, 1), s.prec);
  for (long i = 2; i <= n; i++) {
    GEN a = gabs(comp(s.y, i), s.prec);
    if (gcompare(a, ymax) > 0) ymax = a;
  }
  if (gtestzero(ymax)) return false;
  for (long i = 1; i <= n; i++) {
    GEN q = gquotient(comp(s.y, i), ymax);
    if (gtestzero(q)) {
      d.y[i - 1] = 0;
      continue;
    }
    if (gexpo(q) < -1023) return false;
    d.y[i - 1] = any_to_double(q);
  }
  for (long i = 1; i <= n; i++)
    for (long j = 1; j < n; j++) {
      GEN h = Hat(s, i, j);
      if (gtestzero(h)) {
        d.H[i - 1][j - 1] = 0;
        continue;
      }
      long e = gexpo(h);
      if (e > 1023 || e < -1023) return false;
      d.H[i - 1][j - 1] = any_to_double(h);
    }
  for (long i = 0; i < n; i++)
    for (long j = 0; j < n; j++) d.A[i][j] = d.B[i][j] = i == j ? 1.0 : 0.0;
  return true;
}

// One iteration in doubles; false when the phase must end first.
bool dbl_iterate(dbl_state& d, dbl_state& saved) {
  long n = d.n, m = 0;
  double best = -1, g = d.gamma;
  for (long i = 0; i < n - 1; i++, g *= d.gamma) {
    double v = g * std::fabs(d.H[i][i]);
    if (v > best) {
      best = v;
      m = i;
    }
  }
  std::swap(d.y[m], d.y[m + 1]);
  std::swap(d.A[m], d.A[m + 1]);
  std::swap(d.H[m], d.H[m + 1]);
  for (long i = 0; i < n; i++) std::swap(d.B[i][m], d.B[i][m + 1]);
  if (m <= n - 3) {
    double a = d.H[m][m], b = d.H[m][m + 1];
    double r = 1 / std::sqrt(a * a + b * b);
    double t1 = a * r, t2 = b * r;
    for (long i = m; i < n; i++) {
      double u = d.H[i][m], v = d.H[i][m + 1];
      d.H[i][m] = t1 * u + t2 * v;
      d.H[i][m + 1] = t1 * v - t2 * u;
    }
  }
  for (long i = 0; i < n; i++) {
    if (d.y[i] == 0 || dbl_expo(d.y[i]) < -46) return false;
    for (long j = 0; j < n; j++)
      if (dbl_expo(d.A[i][j]) > 43 || dbl_expo(d.B[i][j]) > 43) return false;
  }
  dbl_copy(saved, d);
  for (long i = m + 1; i < n; i++) {
    long j0 = i - 1 < m + 1 ? i - 1 : m + 1;
    for (long j = j0; j >= 0; j--) {
      double t = std::floor(d.H[i][j] / d.H[j][j] + 0.5);
      if (t == 0 || !std::isfinite(t)) continue;
      d.y[j] += t * d.y[i];
      for (long k = 0; k <= j; k++) d.H[i][k] -= t * d.H[j][k];
      for (long k = 0; k < n; k++) {
        d.A[i][k] -= t * d.A[j][k];
        d.B[k][j] += t * d.B[k][i];
      }
    }
  }
  return true;
}

// The integer matrix of a double one; null when an entry is not exact.
GEN dbl_to_intmat(double** M, long n) {
  GEN R = alloc_typed((ulong)(n + 1), t_MAT);
  for (long j = 0; j < n; j++) {
    GEN c = alloc_typed((ulong)(n + 1), t_COL);
    for (long i = 0; i < n; i++) {
      double v = M[i][j];
      if (v != 0 && dbl_expo(v) > 51) return nullptr;
      c[i + 1] = (long)gtrunc(dbltor(v));
    }
    R[j + 1] = (long)c;
  }
  return R;
}

// The rows of H brought back to lower-trapezoidal shape by rotations of
// columns: the row operations carried over do not keep that shape.
void pslq_retriangulate(pslq_state& s) {
  long n = s.n;
  for (long i = 1; i < n - 1; i++)
    for (long j = i + 1; j < n; j++) {
      GEN b = Hat(s, i, j);
      if (gtestzero(b)) continue;
      pslq_rotate(s, i, i, j);
      Hset(s, i, j, gen_0);
    }
}

bool pslq_apply_double(pslq_state& s, const dbl_state& d) {
  GEN A2 = dbl_to_intmat(d.A, s.n);
  GEN B2 = A2 ? dbl_to_intmat(d.B, s.n) : nullptr;
  if (!B2) return false;
  s.B = gtimes(s.B, B2);
  s.A = gtimes(A2, s.A);
  // y and H rebuilt from the initial ones through the whole A and B: made
  // from the previous ones, each transfer would multiply their rounding
  // by the size of its A2, far beyond what the product A carries.
  s.y = gtimes(s.y0, s.B);
  s.H = gtimes(s.A, s.H0);
  pslq_retriangulate(s);
  return true;
}

GEN pslqL2_run(pslq_state& s, ulong av) {
  long n = s.n;
  dbl_state d, saved;
  dbl_alloc(d, n);
  dbl_alloc(saved, n);
  d.gamma = saved.gamma = std::sqrt(4.0 / 3.0);
  ulong av1 = avma, lim = gc_limit(av1);
  bool on = dbl_setup(d, s);
  long its = 0;  // iterations of the current double phase
  GEN r;
  for (;;) {
    if (on) {
      if (dbl_iterate(d, saved)) {
        its++;
        pslq_count(s);
        continue;
      }
      if (its == 0) {
        // The doubles end the phase before one whole iteration (an entry
        // of y below their reach): carrying back the bare exchange would
        // only swap rows to and fro.  One multiprecision step moves on.
        if ((r = pslq_step(s))) return gc_result(av, r);
        if (low_stack(lim)) pslq_collect(s, av1);
        on = dbl_setup(d, s);
        continue;
      }
      if (!pslq_apply_double(s, d) && !pslq_apply_double(s, saved)) vesk_error(e_BUG, "pslqL2");
      if ((r = pslq_tests(s))) return gc_result(av, r);
      if (low_stack(lim)) pslq_collect(s, av1);
      its = 0;
      on = dbl_setup(d, s);
    } else {
      if ((r = pslq_step(s))) return gc_result(av, r);
      if (low_stack(lim)) pslq_collect(s, av1);
    }
  }
}

}  // namespace

GEN pslq(GEN x) {
  ulong av = avma;
  pslq_state s;
  GEN r = pslq_init(s, x);
  if (r) return gc_result(av, r);
  if (debug_level > 2) err_printf("Initialization time = %ld\n", timer_get(&s.t));
  return pslq_run_mp(s, av);
}

GEN pslqL2(GEN x) {
  ulong av = avma;
  pslq_state s;
  GEN r = pslq_init(s, x);
  if (r) return gc_result(av, r);
  if (debug_level > 2) err_printf("Initialization time = %ld\n", timer_get(&s.t));
  if ((r = pslq_tests(s))) return gc_result(av, r);
  return pslqL2_run(s, av);
}

// ---------------------------------------------------------------------------
// Raw buffers below the stack pointer, without a codeword: work arrays of
// doubles and bytes that no collection looks at.

void* stack_bytes(long n) {
  ulong w = (ulong)(n + 3) >> 2;
  if ((avma - bot) >> 2 < w) vesk_error(e_STACK);
  avma -= w << 2;
  return (void*)avma;
}

void* stack_bytes_floor(long n) {
  ulong w = (ulong)n >> 2;
  if ((avma - bot) >> 2 < w) vesk_error(e_STACK);
  avma -= w << 2;
  return (void*)avma;
}

void stack_align8() {
  if (!(avma & 7)) return;
  if (avma - bot < 4) vesk_error(e_STACK);
  avma -= 4;
}

}  // namespace vesk
