// Romberg integration: the trapezoidal rule refined by halving (closed
// ends) or the midpoint rule refined by tripling (open ends), extrapolated
// to a zero step through the last five refinements.
#include <utility>

#include "generic/generic.h"
#include "generic/perm.h"
#include "interpreter/loops.h"
#include "kernel/kernel.h"
#include "runtime/runtime.h"
#include "transcendental/transcendental.h"
#include "transcendental/transcendental_local.h"

namespace vesk {

namespace {

// QROM3_STEPS and QROM2_STEPS cap the refinements tried before the integrators give up with null.
// The new points double or triple each time, so the last refinement costs 2^23 evaluations in
// qrom3 and 2 * 3^14 in qrom2.
constexpr long QROM3_STEPS = 24, QROM2_STEPS = 15, KEEP = 5;

// Extrapolation to h = 0 through the last five (h, s) pairs; true when the
// estimate has converged, the estimate in *ss.
// h and s hold the pairs of refinements 0..j at indices 1..j + 1.
bool romberg_done(GEN h, GEN s, long j, long e, GEN* ss) {
  // Entries j - 3 to j + 1 are read, so j must be at least 4; for j = 4 they are entries 1 to 5.
  GEN xa = alloc_typed(KEEP + 1, t_VEC), ya = alloc_typed(KEEP + 1, t_VEC);
  for (long i = 1; i <= KEEP; i++) {
    xa[i] = h[j - KEEP + 1 + i];
    ya[i] = s[j - KEEP + 1 + i];
  }
  GEN dss;
  *ss = polint_neville(xa, ya, gen_0, KEEP, &dss);
  // A zero imaginary part is dropped so that a real integral comes back as a real.
  if (typ(*ss) == t_COMPLEX && gtestzero(comp(*ss, 2))) *ss = comp(*ss, 1);
  long es = gexpo(*ss);
  // The first test asks that the error estimate lie more than e bits below the value. A vanishing
  // integral can hardly meet that relative test, so after ten refinements a value below 2^-e is
  // accepted too.
  return es - gexpo(dss) > e || (j > 10 && es < -e);
}

// The ends as reals; returns false when a = b.
bool romberg_ends(GEN* a, GEN* b, bool* swapped, long prec) {
  *a = gtofp(*a, prec);
  *b = gtofp(*b, prec);
  *swapped = false;
  long c = gcompare(*b, *a);
  if (!c) return false;
  // The schemes step upwards from the smaller end; the caller must negate its result when *swapped
  // is set.
  if (c < 0) {
    std::swap(*a, *b);
    *swapped = true;
  }
  return true;
}

}  // namespace

// Evaluates f at both ends, so f must be defined there. Returns null, with the stack restored,
// when the steps run out; equal ends give 0 without calling f.
GEN qrom3(point_fn f, void* E, GEN a, GEN b, long prec) {
  ulong av = avma;
  bool sw;
  if (!romberg_ends(&a, &b, &sw, prec)) return gen_0;
  GEN h = alloc_typed(QROM3_STEPS + 2, t_VEC), s = alloc_typed(QROM3_STEPS + 2, t_VEC);
  GEN ba = gminus(b, a);
  h[1] = (long)real_one(prec);
  s[1] = (long)gmul2n(gtimes(ba, gplus(f(a, E), f(b, E))), -1);
  for (long j = 1, it = 1; j <= QROM3_STEPS; j++, it <<= 1) {
    // h holds the square of the relative step, the variable in which the trapezoidal error
    // expands, hence a quarter per halving.
    h[j + 1] = (long)gmul2n(comp(h, j), -2);
    // Only the it = 2^(j-1) new midpoints are visited: for [0, 1] and j = 2, del = 1/2 and x takes
    // 1/4 and 3/4.
    GEN del = gquotient(ba, int_from_word(it)), x = gplus(a, gmul2n(del, -1));
    GEN sum = gen_0;
    ulong av2 = avma;
    for (long k = 1; k <= it; k++) {
      sum = gplus(sum, f(x, E));
      x = gplus(x, del);
      // sum and x are the only values made since av2 that are still needed.
      if ((k & 511) == 0) gerepile_all(av2, 2, &sum, &x);
    }
    s[j + 1] = (long)gmul2n(gplus(comp(s, j), gtimes(del, sum)), -1);
    if (debug_level >= 4) err_printf("qrom3: iteration %ld: %Z\n", j, comp(s, j + 1));
    GEN ss;
    if (j >= 4 && romberg_done(h, s, j, 32 * (prec - 2) - j - 6, &ss))
      return gerepile_copy(av, sw ? negation(ss) : ss);
  }
  avma = av;
  return nullptr;
}

// Never evaluates f at a or b, so it suits integrands that are undefined at an end. Failure and
// equal ends are handled as in qrom3.
GEN qrom2(point_fn f, void* E, GEN a, GEN b, long prec) {
  ulong av = avma;
  bool sw;
  if (!romberg_ends(&a, &b, &sw, prec)) return gen_0;
  GEN h = alloc_typed(QROM2_STEPS + 2, t_VEC), s = alloc_typed(QROM2_STEPS + 2, t_VEC);
  GEN ba = gminus(b, a);
  h[1] = (long)real_one(prec);
  s[1] = (long)gtimes(ba, f(gmul2n(gplus(a, b), -1), E));
  for (long j = 1, it = 1; j <= QROM2_STEPS; j++, it *= 3) {
    h[j + 1] = (long)gquotgs(comp(h, j), 9);
    // Each old cell splits into three, and its old midpoint is the centre of the middle third, so
    // only the outer two are new. On [0, 3] with j = 1, del = 1: f is taken at 0.5 and 2.5, while
    // 1.5 is already in s[1].
    GEN del = gquotient(ba, int_from_word(3 * it)), del2 = gmul2n(del, 1);
    GEN x = gplus(a, gmul2n(del, -1)), sum = gen_0;
    ulong av2 = avma;
    for (long k = 1; k <= it; k++) {
      sum = gplus(sum, gplus(f(x, E), f(gplus(x, del2), E)));
      x = gplus(x, gmulsg(3, del));
      if ((k & 511) == 0) gerepile_all(av2, 2, &sum, &x);
    }
    s[j + 1] = (long)gplus(gquotgs(comp(s, j), 3), gtimes(del, sum));
    if (debug_level >= 4) err_printf("qrom2: iteration %ld: %Z\n", j, comp(s, j + 1));
    GEN ss;
    if (j >= 4 && romberg_done(h, s, j, 32 * (prec - 2) - (3 * j) / 2 - 6, &ss))
      return gerepile_copy(av, sw ? negation(ss) : ss);
  }
  avma = av;
  return nullptr;
}

namespace {

// g(t) = f(1/t) / t^2: the change x = 1/t that brings an infinite end in.
struct inverted {
  point_fn f;
  void* E;
};
// Matches point_fn, so qrom2 can integrate the transformed function; d must point to an inverted
// that outlives the integration.
GEN inverted_point(GEN t, void* d) {
  inverted* I = (inverted*)d;
  return gquotient(I->f(inverse(t), I->E), sqr(t));
}

// Turns the null of an integrator that ran out of steps into an error.
GEN converged(GEN r) {
  if (!r) vesk_error(e_INTITER);
  return r;
}

// The open scheme over [lo, hi] that sends the far parts through 1/t.
GEN romberg_split(point_fn f, void* E, GEN a, GEN b, long prec) {
  inverted I{f, E};
  GEN lo = gtofp(a, prec), hi = gtofp(b, prec);
  long sign = 1;
  if (gcompare(hi, lo) < 0) {
    std::swap(lo, hi);
    sign = -1;
  }
  auto F = [&](GEN x, GEN y) { return converged(qrom2(f, E, x, y, prec)); };
  auto G = [&](GEN x, GEN y) { return converged(qrom2(inverted_point, &I, x, y, prec)); };
  GEN r;
  // Ends beyond 100 in size count as far. The range is cut at 1 or -1, where x = 1/t maps the far
  // part to a short t interval with its ends exchanged: [0, 10^6] becomes F(0, 1) + G(10^-6, 1).
  if (gcomparesg(100, hi) <= 0) {
    if (gcomparesg(1, lo) <= 0)
      r = G(inverse(hi), inverse(lo));
    else if (gcomparesg(-100, lo) <= 0)
      r = gplus(F(lo, gen_1), G(inverse(hi), gen_1));
    else
      r = gplus(gplus(G(gen_m1, inverse(lo)), F(gen_m1, gen_1)), G(inverse(hi), gen_1));
  } else if (gcomparesg(-100, lo) <= 0)
    r = F(lo, hi);
  else if (gcomparesg(-1, hi) <= 0)
    r = gplus(G(gen_m1, inverse(lo)), F(gen_m1, hi));
  else
    r = G(inverse(hi), inverse(lo));
  return sign > 0 ? r : negation(r);
}

}  // namespace

GEN intnumromb_worker(point_fn f, void* E, GEN a, GEN b, long flag, long prec) {
  ulong av = avma;
  GEN r;
  switch (flag) {
    case 0: r = converged(qrom3(f, E, a, b, prec)); break;
    case 1: r = romberg_split(f, E, a, b, prec); break;
    // The whole range goes through 1/t, so a and b must be nonzero and of the same sign; otherwise
    // the t interval would contain 0.
    case 2: {
      inverted I{f, E};
      r = converged(qrom2(inverted_point, &I, inverse(gtofp(b, prec)), inverse(gtofp(a, prec)), prec));
      break;
    }
    case 3: r = converged(qrom2(f, E, a, b, prec)); break;
    default: vesk_error(e_FLAG, "intnumromb");
  }
  return gerepile_copy(av, r);
}

GEN intnumromb0(entree* ep, GEN a, GEN b, const char* expr, long flag, long prec) {
  // The binding and rec are locals used by the evaluations, so the integral must be finished
  // before this function returns.
  var_binding bind(ep, gen_0);
  expr_at_record rec{ep, expr};
  return intnumromb_worker(expr_point, &rec, a, b, flag, prec);
}

}  // namespace vesk
