// The PSLQ search for an integer relation among real numbers.  The state
// is the normalised vector y, the lower trapezoidal H and the integer
// transformations A and its inverse B; every iteration exchanges the rows
// of the largest weighted diagonal entry, restores the shape and reduces.
// When A outgrows the precision the answer is a lower bound for the norm
// of any relation.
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
  GEN y, H, A, B;
  long n;
  long E;     // exponents below E are negligible
  long prec;  // working precision in words
  GEN gammas; // gamma^i, i = 1..n-1
  timer_rec t;
  long ct;
};

bool pslq_negligible(const pslq_state& s, GEN v) {
  if (gtestzero(v)) return true;
  if (typ(v) != t_REAL) return gexpo(v) < s.E;
  if (expo(v) < s.E) return true;
  return s.prec != 3 && lg(v) == 3 && expo(v) < (s.E >> 1);
}

GEN Hat(const pslq_state& s, long i, long j) { return comp(comp(s.H, j), i); }
void Hset(pslq_state& s, long i, long j, GEN v) { comp(s.H, j)[i] = (long)v; }

// Row i of H reduced against rows j0 .. 1, the transformations following.
void pslq_reduce_row(pslq_state& s, long i, long j0) {
  long n = s.n;
  for (long j = j0; j >= 1; j--) {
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

// The bound 1 / sqrt(max squared row norm of H), as a real of 4 words.
GEN pslq_bound(const pslq_state& s) {
  GEN M = gen_0;
  for (long i = 1; i <= s.n; i++) {
    GEN r = gen_0;
    for (long j = 1; j < s.n; j++) r = gplus(r, sqr(Hat(s, i, j)));
    if (gcompare(r, M) > 0) M = r;
  }
  GEN b = R_sword_div(1, sqrtr(real_from_real(gtofp(M, s.prec), s.prec)));
  return real_from_real(b, 4);
}

GEN pslq_tests(pslq_state& s) {
  for (long i = 1; i < s.n; i++)
    if (pslq_negligible(s, Hat(s, i, i))) return gdup(comp(s.B, pslq_minabs(s)));
  if (gexpo(s.A) >= -s.E) return pslq_bound(s);
  long j = pslq_minabs(s);
  GEN yj = comp(s.y, j);
  if (pslq_negligible(s, yj) && gexpo(s.y) - gexpo(yj) > 20) return gdup(comp(s.B, j));
  return nullptr;
}

GEN pslq_step(pslq_state& s) {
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
  if (m <= n - 2) {
    GEN a = Hat(s, m, m), b = Hat(s, m, m + 1);
    GEN r = gquotient(gen_1, gsqrt(gplus(sqr(a), sqr(b)), s.prec));
    GEN t1 = gtimes(a, r), t2 = gtimes(b, r);
    for (long i = m; i <= n; i++) {
      GEN u = Hat(s, i, m), v = Hat(s, i, m + 1);
      Hset(s, i, m, gplus(gtimes(t1, u), gtimes(t2, v)));
      Hset(s, i, m + 1, gminus(gtimes(t1, v), gtimes(t2, u)));
    }
  }
  for (long i = 1; i < n; i++)
    if (pslq_negligible(s, Hat(s, i, i))) return gdup(comp(s.B, pslq_minabs(s)));
  for (long i = m + 1; i <= n; i++) pslq_reduce_row(s, i, i - 1 < m + 1 ? i - 1 : m + 1);
  if (gexpo(s.A) >= -s.E) return pslq_bound(s);
  long j = pslq_minabs(s);
  GEN yj = comp(s.y, j);
  if (pslq_negligible(s, yj) && gexpo(s.y) - gexpo(yj) > 20) return gdup(comp(s.B, j));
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
  for (long i = 1; i <= n; i++)
    if (gtestexact0(comp(x, i))) return unit_col(n, i);
  if (n < 2) return empty_col();
  long px = precision_of(x);
  if (!px) return pslq_exact(x);
  s.n = n;
  s.prec = px - 1 > 4 ? px - 1 : 4;
  s.E = (n > 8 ? n : 8) - 32 * (s.prec - 2);
  GEN im = imag(x);
  if (!gtestzero(im) && gexpo(im) >= s.E) return lindep_proj(x, s.prec);
  s.ct = 0;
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
  GEN keep = gc_result(av, make_vec4(s.y, s.H, s.A, s.B));
  s.y = comp(keep, 1);
  s.H = comp(keep, 2);
  s.A = comp(keep, 3);
  s.B = comp(keep, 4);
}

GEN pslq_run(GEN x, bool check_first) {
  ulong av = avma;
  pslq_state s;
  GEN r = pslq_init(s, x);
  if (r) return gc_result(av, r);
  if (debug_level > 2) err_printf("Initialization time = %ld\n", timer_get(&s.t));
  if (check_first && (r = pslq_tests(s))) return gc_result(av, r);
  ulong av1 = avma, lim = gc_limit(av1);
  while (!(r = pslq_step(s)))
    if (low_stack(lim)) pslq_collect(s, av1);
  return gc_result(av, r);
}

}  // namespace

GEN pslq(GEN x) { return pslq_run(x, false); }

// The double-precision phase is not used: every iteration runs in the
// working precision, after the termination tests of the initial state.
GEN pslqL2(GEN x) { return pslq_run(x, true); }

}  // namespace vesk
