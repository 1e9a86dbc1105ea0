// The numerical iteration commands: infinite sums and products, products
// over primes, Dirichlet series from Euler products, the accelerated sums of
// alternating and positive series with their weights, and the root finder.
#include "arith/arith.h"
#include "generic/generic.h"
#include "interpreter/loops.h"
#include "interpreter/interpreter_local.h"
#include "kernel/kernel.h"
#include "polynomials/polynomials.h"
#include "transcendental/transcendental.h"

namespace vesk {

using namespace loops_detail;

namespace {

// The expression of a numerical command evaluated at its points.
struct expr_fn {
  expr_at_record rec;
  expr_fn(entree* ep, const char* text) : rec{ep, text} {}
  GEN operator()(GEN x) { return eval_expr_at(x, &rec); }
};

GEN gabs_local(GEN x) { return gsigne(x) < 0 ? negation(x) : x; }

}  // namespace

// ---------------------------------------------------------------------------
// suminf, prodinf, prodeuler.

GEN suminf0(entree* ep, GEN a, const char* expr, long prec) {
  ulong av = avma;
  if (typ(a) != t_INT) vesk_error(e_MISC, "non integral index in suminf");
  var_binding bind(ep, gen_0);
  expr_fn f(ep, expr);
  GEN s = real_one(prec), x = gdup(a);
  ulong av2 = avma, lim = gc_limit(avma);
  long small = 0;
  for (;;) {
    GEN t = f(x);
    s = gplus(s, t);
    if (gtestexact0(t) || gexpo(t) <= gexpo(s) - (32 * prec - 59)) {
      if (++small == 3) break;
    } else
      small = 0;
    x = Z_add_sword(x, 1);
    if (avma < lim) {
      collect_warning("suminf");
      GEN* keep[] = {&s, &x};
      gerepile_many(av2, keep, 2);
    }
  }
  bind.release();
  return gerepile_copy(av, gminus(s, gen_1));
}

GEN prodinf0(entree* ep, GEN a, const char* expr, long flag, long prec) {
  ulong av = avma;
  if (flag != 0 && flag != 1) vesk_error(e_FLAG, "prodinf");
  if (typ(a) != t_INT)
    vesk_error(e_MISC, flag ? "non integral index in prodinf1" : "non integral index in prodinf");
  var_binding bind(ep, gen_0);
  expr_fn f(ep, expr);
  GEN p = real_one(prec), x = gdup(a);
  ulong av2 = avma, lim = gc_limit(avma);
  long small = 0, floor_expo = -32 * (prec - 2) - 5;
  for (;;) {
    GEN t = f(x), d;
    if (flag) {
      d = t;
      p = gtimes(p, gplus(gen_1, t));
    } else {
      d = gminus(t, gen_1);
      p = gtimes(p, t);
    }
    if (gtestexact0(d) || gexpo(d) <= floor_expo) {
      if (++small == 3) break;
    } else
      small = 0;
    x = Z_add_sword(x, 1);
    if (avma < lim) {
      collect_warning(flag ? "prodinf1" : "prodinf");
      GEN* keep[] = {&p, &x};
      gerepile_many(av2, keep, 2);
    }
  }
  bind.release();
  return gerepile_copy(av, p);
}

GEN prodeuler0(entree* ep, GEN a, GEN b, const char* expr, long prec) {
  ulong av = avma;
  GEN p = real_one(prec);
  prime_table_holder hold;
  prime_range r;
  if (!prime_loop_init(a, b, &r)) return gerepile_copy(av, p);
  frame_int cnt;
  cnt.set(r.w.p);
  var_binding bind(ep, cnt.gen());
  expr_fn f(ep, expr);
  ulong av2 = avma, lim = gc_limit(avma);
  while (r.w.p <= r.b) {
    cnt.set(r.w.p);
    p = gtimes(p, f(cnt.gen()));
    if (avma < lim) {
      collect_warning("prodeuler");
      p = gerepile_copy(av2, p);
    }
    if (!r.advance()) break;
  }
  bind.release();
  return gerepile_copy(av, p);
}

// ---------------------------------------------------------------------------
// direuler.

namespace {

// The coefficient of degree j of a scalar or a polynomial.
GEN coeff_of(GEN P, long j) {
  if (typ(P) != t_POL) return j ? gen_0 : P;
  return j < lg(P) - 2 ? comp(P, j + 2) : gen_0;
}
long degree_of(GEN P) { return typ(P) == t_POL ? lg(P) - 3 : 0; }

}  // namespace

GEN direuler0(entree* ep, GEN a, GEN b, const char* expr, GEN c) {
  ulong av = avma;
  GEN bf = gfloor(b);
  long n;
  if (c) {
    if (typ(c) != t_INT) vesk_error(e_TYPE, "direuler");
    n = int_to_word(c);
  } else {
    if (typ(bf) != t_INT) vesk_error(e_TYPE, "direuler");
    n = gsigne(bf) < 0 ? -1 : int_to_word(bf);
  }
  GEN top_bound = bf;
  if (c && gcompare(c, bf) < 0) top_bound = c;
  prime_table_holder hold;
  prime_range r;
  if (n < 0 || gcomparesg(2, bf) > 0 || !prime_loop_init(a, top_bound, &r) || r.w.p > r.b) {
    avma = av;
    return make_vec1(gen_1);
  }
  GEN x = alloc_typed((ulong)n + 1, t_VEC);
  x[1] = (long)gen_1;
  for (long i = 2; i <= n; i++) x[i] = (long)gen_0;
  frame_int cnt;
  cnt.set(r.w.p);
  var_binding bind(ep, cnt.gen());
  expr_fn f(ep, expr);
  ulong av2 = avma, lim = gc_limit(avma);
  while (r.w.p <= r.b) {
    ulong q = r.w.p;
    cnt.set(q);
    GEN e = f(cnt.gen()), P, Q;
    if (typ(e) == t_RFRAC) {
      P = comp(e, 1);
      Q = comp(e, 2);
    } else {
      P = e;
      Q = gen_1;
    }
    long tp = typ(P), tq = typ(Q);
    if ((!is_scalar_or_polmod(tp) && tp != t_POL) || (!is_scalar_or_polmod(tq) && tq != t_POL))
      vesk_error(e_TYPE, "direuler");
    GEN p0 = coeff_of(P, 0);
    if (gtestmone(p0)) {
      P = negation(P);
      Q = negation(Q);
    } else if (!gtestone(p0))
      vesk_error(e_MISC, "constant term != 1 in direuler");
    // multiplication by P
    long dP = degree_of(P);
    if (dP > 0) {
      GEN y = gdup_shallow(x);
      ulong qj = 1;
      for (long j = 1; j <= dP; j++) {
        if (qj > (ulong)n / q) break;
        qj *= q;
        GEN c = coeff_of(P, j);
        if (gtestexact0(c)) continue;
        for (ulong m = 1; m * qj <= (ulong)n; m++)
          x[m * qj] = (long)gplus(comp(x, (long)(m * qj)), gtimes(c, comp(y, (long)m)));
      }
    }
    // division by Q
    if (!gtestone(coeff_of(Q, 0))) vesk_error(e_MISC, "constant term != 1 in direuler");
    long dQ = degree_of(Q);
    if (dQ > 0)
      for (ulong k = q; k <= (ulong)n; k += q) {
        GEN s = gen_0;
        ulong qj = 1, m = k;
        for (long j = 1; j <= dQ && m % q == 0; j++) {
          qj *= q;
          m /= q;
          GEN c = coeff_of(Q, j);
          if (!gtestexact0(c)) s = gplus(s, gtimes(c, comp(x, (long)m)));
        }
        if (s != gen_0) x[k] = (long)gminus(comp(x, (long)k), s);
      }
    if (avma < lim) {
      collect_warning("direuler");
      x = gerepile_copy(av2, x);
    }
    if (!r.advance()) break;
  }
  bind.release();
  return gerepile_copy(av, x);
}

// ---------------------------------------------------------------------------
// The weights of the accelerated sums.

namespace {

// The derivative of a polynomial in its own variable.
GEN pol_deriv(GEN g) {
  if (typ(g) != t_POL) return gen_0;
  long l = lg(g);
  if (l <= 3) return zero_pol(varn(g));
  GEN z = alloc_typed((ulong)l - 1, t_POL);
  z[1] = g[1];
  for (long i = 3; i < l; i++) z[i - 1] = (long)gmulsg(i - 2, comp(g, i));
  return normalizepol(z);
}


// The coefficient of degree i of g (0 outside it).
GEN coef_or_0(GEN g, long i) { return i >= 0 && i + 2 < lg(g) ? comp(g, i + 2) : gen_0; }

// a x + b y for machine integers a, b, skipping the exact zeros.
GEN comb2(long a, GEN x, long b, GEN y) {
  bool zx = gtestexact0(x) || !a, zy = gtestexact0(y) || !b;
  if (zx) return zy ? gen_0 : gmulsg(b, y);
  return zy ? gmulsg(a, x) : gplus(gmulsg(a, x), gmulsg(b, y));
}

GEN as_pol(GEN g) {
  if (typ(g) == t_POL) return g;
  GEN z = alloc_typed(3, t_POL);
  z[1] = pol_x(0)[1];
  z[2] = (long)g;
  return z;
}

// (2x - 2x^2) g and (1 - 2x) g + (2x - 2x^2) g', coefficient by coefficient,
// each collected as it is made: a step leaves one polynomial, so the working
// set is the two polynomials the step reads and writes.
GEN times_B(GEN g) {
  g = as_pol(g);
  long n = lg(g) - 3;
  GEN z = alloc_typed((ulong)n + 5, t_POL);
  z[1] = g[1];
  for (long i = 0; i <= n + 2; i++) {
    ulong av = avma;
    z[i + 2] = (long)gerepile_copy(av, comb2(2, coef_or_0(g, i - 1), -2, coef_or_0(g, i - 2)));
  }
  return normalizepol(z);
}
GEN zagier_step(GEN g) {
  g = as_pol(g);
  long n = lg(g) - 3;
  GEN z = alloc_typed((ulong)n + 4, t_POL);
  z[1] = g[1];
  for (long i = 0; i <= n + 1; i++) {
    ulong av = avma;
    z[i + 2] = (long)gerepile_copy(av, comb2(2 * i + 1, coef_or_0(g, i), -2 * i, coef_or_0(g, i - 1)));
  }
  return normalizepol(z);
}

// The polynomial of polzagier, exact when prec is 0.  Otherwise its
// coefficients are reals of prec words from the Chebyshev factor on, and
// the constant divisor d^2 (m + 1)! is left out: the recurrence below keeps
// their relative accuracy, and the polynomial then takes n prec words
// instead of growing like n^2 digits, which would fill the stack for the
// weights of a sum at a few thousand digits.
GEN zagier_poly(long n, long m, long prec) {
  ulong av = avma;
  // compared before the difference, which can leave a word; with m < n
  // below, m + 1 stays in a word too
  if (m < 0 || n <= m) return gen_0;
  const long d = n - m;
  GEN X = pol_x(0);
  GEN A = gminus(gen_1, gmulsg(2, X));                  // 1 - 2x
  // Every step below replaces a polynomial whose coefficients grow to
  // hundreds of digits: the working values are collected whenever half of
  // the free stack is used, or the steps together overflow it.
  const ulong av2 = avma, lim = gc_limit(av2);
  auto collect = [&](GEN* a, GEN* b, long k) {
    if (!low_stack(lim)) return;
    if (debugmem_level > 1) vesk_warn(e_WARNMEM, "polzagier, k = %ld", k);
    gerepile_all(av2, 2, a, b);
  };
  // T_d' = d U_{d-1}, and U_k(A) by its recurrence
  GEN u0 = gen_1, u1 = gmulsg(2, A);
  for (long k = 2; k <= d - 1; k++) {
    GEN u2 = gminus(gmulsg(2, gtimes(A, u1)), u0);
    u0 = u1;
    u1 = u2;
    collect(&u0, &u1, k);
  }
  GEN U = d == 1 ? gen_1 : u1;
  GEN g = gmulsg(d, U), t = gen_0;
  if (prec && typ(g) == t_POL) {
    g = gdup_shallow(g);
    for (long i = 2; i < lg(g); i++) g[i] = (long)gtofp(comp(g, i), prec);
  } else if (prec) {
    g = gtofp(g, prec);
  }
  long e = (m + 1) / 2;
  for (long k = 0; k < e; k++) {
    g = times_B(g);
    collect(&g, &t, k);
  }
  for (long k = m; k >= 0; k--) {
    g = k & 1 ? pol_deriv(g) : zagier_step(g);
    collect(&g, &t, k);
  }
  if (prec) return gerepile_copy(av, g);
  GEN den = Z_mul(Z_mul_swords(d, d), factorial_int(m + 1));
  return gerepile_copy(av, gquotient(g, den));
}

}  // namespace

GEN polzagier(long n, long m) { return zagier_poly(n, m, 0); }

namespace {

// The weights c_0 .. c_(N-1) and the divisor D of the polynomial method: the
// sum of the series sum f(k), whose terms alternate, is close to
// (c_0 f(0) + c_1 f(1) + ...) / D.  The weight polynomial is large at -1 and
// small on [0, 1]; it is reflected so that the quotient by X - 1 carries the
// signs of the terms.
GEN zagier_weights(long N, long prec, GEN* D) {
  // P(-X) = (X - 1) q + D by synthetic division from the top; a constant
  // factor of P cancels in the sum's quotient
  GEN g = as_pol(zagier_poly(N, N / 2, prec + 1));
  long n = lg(g) - 3;
  GEN q = alloc_typed((ulong)n + 2, t_POL);
  q[1] = g[1];
  GEN c = gen_0;
  for (long i = n; i >= 1; i--) {
    ulong av = avma;
    GEN p = comp(g, i + 2);
    c = gerepile_copy(av, gplus(i & 1 ? negation(p) : p, c));
    q[i + 1] = (long)c;
  }
  *D = gplus(comp(g, 2), c);
  return normalizepol(q);
}

// (3 + sqrt 8)^N, then (d + 1/d) / 2.
GEN cvz_d(long N, long prec) {
  GEN d = gpow_word(gplus(real_from_word(3, prec), sqrtr(real_from_word(8, prec))), N);
  d = gplus(d, inverse(d));
  if (expo(d) - 1 < -(1L << 29) + 1) vesk_error(e_MISC, "overflow in real shift");
  return gmul2n(d, -1);
}

// The alternating sum of the terms given by term(k), k = 0 .. N - 1, with
// the weights of the first method; sign(k) is the sign the term's weight
// takes.
template <class T>
GEN cvz_sum(long N, long prec, T term) {
  ulong av = avma;
  GEN d = cvz_d(N, prec);
  GEN b = gen_m1, c = d, s = gen_0;
  const ulong av2 = avma, lim = gc_limit(av2);
  for (long k = 0; k < N; k++) {
    c = gplus(b, c);
    s = gplus(s, gtimes(c, term(k)));
    b = Z_divexact(Z_mul(Z_mul_sword(2, b), Z_mul_swords(N - k, N + k)),
                   Z_mul_swords(k + 1, 2 * k + 1));
    if (low_stack(lim)) {
      if (debugmem_level > 1) vesk_warn(e_WARNMEM, "sumalt");
      gerepile_all(av2, 3, &b, &c, &s);
    }
  }
  return gerepile_copy(av, gquotient(s, d));
}

template <class T>
GEN zagier_sum(long N, long prec, T term) {
  ulong av = avma;
  GEN D;
  GEN q = zagier_weights(N, prec, &D);
  GEN s = gen_0;
  long l = lg(q);
  const ulong av2 = avma, lim = gc_limit(av2);
  for (long k = 0; k < l - 2; k++) {
    s = gplus(s, gtimes(comp(q, k + 2), term(k)));
    if (low_stack(lim)) {
      if (debugmem_level > 1) vesk_warn(e_WARNMEM, "sumalt");
      s = gerepile_copy(av2, s);
    }
  }
  return gerepile_copy(av, gtofp(gquotient(s, D), prec));
}

}  // namespace

GEN sumalt0(entree* ep, GEN a, const char* expr, long flag, long prec) {
  ulong av = avma;
  if (flag != 0 && flag != 1) vesk_error(e_FLAG, "sumalt");
  if (typ(a) != t_INT) vesk_error(e_MISC, "non integral index in sumalt");
  var_binding bind(ep, gen_0);
  expr_fn f(ep, expr);
  auto term = [&](long k) { return f(Z_add_sword(a, k)); };
  GEN s = flag ? zagier_sum((long)(0.31 * (32 * prec - 59)), prec, term)
               : cvz_sum((long)(0.4 * (32 * prec - 57)), prec, term);
  bind.release();
  return gerepile_copy(av, s);
}

GEN sumpos0(entree* ep, GEN a, const char* expr, long flag, long prec) {
  ulong av = avma;
  if (flag != 0 && flag != 1) vesk_error(e_FLAG, "sumpos");
  if (typ(a) != t_INT)
    vesk_error(e_MISC, flag ? "non integral index in sumpos2" : "non integral index in sumpos");
  var_binding bind(ep, gen_0);
  expr_fn f(ep, expr);
  long N = flag ? (long)(0.31 * (32 * prec - 59)) : (long)(0.4 * (32 * (prec - 2) + 7));
  GEN am1 = Z_sub_sword(a, 1);
  long floor_expo = -32 * (prec - 2) - 5;
  // stored[k] holds r_k for odd k once an even index has computed it. The
  // summation loops collect their stack as they go, so the stored values
  // live on the clone heap until the sum is done.
  GEN stored = const_typed(t_VEC, N + 1, nullptr);
  bool freed = false;
  auto free_stored = [&] {
    if (freed) return;
    freed = true;
    for (long i = 1; i <= N + 1; i++)
      if (stored[i]) bloc_kill(comp(stored, i));
  };
  scope_exit release(free_stored);
  // y = sum over j >= 0 of 2^j f(a - 1 + m 2^j)
  auto tail = [&](long m) {
    const ulong av2 = avma, lim = gc_limit(av2);
    GEN y = gen_0, step = int_from_word(m);
    for (long j = 0;; j++) {
      GEN t = gmul2n(gtofp(f(Z_add(am1, step)), prec), j);
      y = gplus(y, t);
      if (j > 0 && (gtestexact0(t) || gexpo(t) < floor_expo)) break;
      step = Z_shift(step, 1);
      if (low_stack(lim)) {
        if (debugmem_level > 1) vesk_warn(e_WARNMEM, "sumpos, j = %ld", j);
        gerepile_all(av2, 2, &y, &step);
      }
    }
    return gerepile_copy(av2, y);
  };
  auto term = [&](long k) -> GEN {
    GEN r;
    if ((k & 1) && comp(stored, k + 1))
      r = comp(stored, k + 1);
    else {
      GEN y = tail(2 * k + 2);
      if (2 * k < N) stored[2 * k + 2] = (long)gtoheap(y);
      r = gplus(gtofp(f(Z_add_sword(a, k)), prec), gmul2n(y, 1));
    }
    return (k & 1) ? negation(r) : r;
  };
  GEN s = flag ? zagier_sum(N, prec, term) : cvz_sum(N, prec, term);
  bind.release();
  free_stored();  // while stored is still below the mark
  return gerepile_copy(av, s);
}

// ---------------------------------------------------------------------------
// solve: Brent's method.

GEN solve0(entree* ep, GEN a, GEN b, const char* expr, long prec) {
  ulong av = avma;
  a = gtofp(a, prec);
  b = gtofp(b, prec);
  long cab = gcompare(a, b);
  if (!cab) return gerepile_copy(av, a);
  if (cab > 0) {
    GEN t = a;
    a = b;
    b = t;
  }
  var_binding bind(ep, gen_0);
  expr_fn f(ep, expr);
  GEN fa = f(a), fb = f(b);
  long sa = gsigne(fa), sb = gsigne(fb);
  if (sa && sb && sa == sb) vesk_error(e_MISC, "roots must be bracketed in solve");
  GEN tol = real_pow2(5 - 32 * (prec - 2), 3);
  GEN c = b, fc = fb, d = gminus(b, a), e = d;
  long itmax = 64 * prec + 1;
  for (long iter = 0;; iter++) {
    if (iter >= itmax) vesk_error(e_MISC, "too many iterations in solve");
    if (gsigne(fb) && gsigne(fc) == gsigne(fb)) {
      c = a;
      fc = fa;
      d = e = gminus(b, a);
    }
    if (gcompare(gabs_local(fc), gabs_local(fb)) < 0) {
      a = b;
      b = c;
      c = a;
      fa = fb;
      fb = fc;
      fc = fa;
    }
    GEN tol1 = gmul2n(gtimes(tol, gplus(gabs_local(b), gen_1)), -1);
    GEN xm = gminus(c, b);
    if (gsigne(xm) && expo(xm) - 1 < -(1L << 29) + 1)
      vesk_error(e_MISC, "overflow in real shift");
    xm = gmul2n(xm, -1);
    if (!gsigne(fb) || gcompare(gabs_local(xm), tol1) <= 0) break;
    if (gcompare(gabs_local(e), tol1) >= 0 && gcompare(gabs_local(fa), gabs_local(fb)) > 0) {
      // inverse quadratic interpolation, or the secant when two points agree
      GEN p, q, s = gquotient(fb, fa);
      if (a == c || !gcompare(a, c)) {
        p = gtimes(gmul2n(xm, 1), s);
        q = gminus(gen_1, s);
      } else {
        GEN qq = gquotient(fa, fc), r = gquotient(fb, fc);
        p = gtimes(s, gminus(gtimes(gtimes(gmul2n(xm, 1), qq), gminus(qq, r)),
                             gtimes(gminus(b, a), gminus(r, gen_1))));
        q = gtimes(gtimes(gminus(qq, gen_1), gminus(r, gen_1)), gminus(s, gen_1));
      }
      if (gsigne(p) > 0)
        q = negation(q);
      else
        p = negation(p);
      GEN min1 = gminus(gtimes(gmulsg(3, xm), q), gabs_local(gtimes(tol1, q)));
      GEN min2 = gabs_local(gtimes(e, q));
      GEN lim = gcompare(min1, min2) < 0 ? min1 : min2;
      if (gcompare(gmul2n(p, 1), lim) < 0) {
        e = d;
        d = gquotient(p, q);
      } else {
        d = xm;
        e = d;
      }
    } else {
      d = xm;
      e = d;
    }
    a = b;
    fa = fb;
    if (gcompare(gabs_local(d), tol1) > 0)
      b = gplus(b, d);
    else
      b = gplus(b, gsigne(xm) > 0 ? tol1 : negation(tol1));
    fb = f(b);
  }
  bind.release();
  return gerepile_copy(av, b);
}

}  // namespace vesk
