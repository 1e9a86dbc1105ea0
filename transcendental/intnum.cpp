// Double-exponential integration: the endpoint codes, the tables of
// abscissas and weights for each change of variable, the trapezoidal sums
// over them, and the integrals built on them (circles, inverse Mellin and
// Laplace transforms, Fourier transforms, weighted tables).
#include <cstdlib>
#include <utility>

#include "generic/generic.h"
#include "generic/perm.h"
#include "interpreter/loops.h"
#include "kernel/kernel.h"
#include "linalg/linalg.h"
#include "runtime/runtime.h"
#include "transcendental/transcendental.h"
#include "transcendental/transcendental_local.h"

namespace vesk {

// ---------------------------------------------------------------------------
// The expression of a command, evaluated at a point.  The bound variable's
// cell gets its own copy of the point: the point may be a table entry or
// an object the sums go on using, and nothing the expression does with its
// variable may reach them.
GEN expr_point(GEN x, void* record) { return eval_expr_at(gdup(x), record); }

namespace {

[[noreturn]] void bad_end() { vesk_error(e_MISC, "incorrect a or b in intnum"); }

bool is_real_scalar(GEN x) {
  long t = typ(x);
  return t == t_INT || t == t_REAL || t == t_FRAC;
}
bool is_real_or_complex(GEN x) {
  return is_real_scalar(x) ||
         (typ(x) == t_COMPLEX && is_real_scalar(comp(x, 1)) && is_real_scalar(comp(x, 2)));
}

// The code of the decay z of an infinite end [[s], z], without its sign.
long decay_code(GEN z, bool warn) {
  if (is_real_scalar(z)) {
    if (gtestexact0(z) || gcomparesg(-2, z) >= 0) return 2;
    if (gcomparesg(-1, z) > 0) return 3;
    if (gsigne(z) > 0) return 4;
    bad_end();  // -1 <= z < 0
  }
  if (!is_real_or_complex(z)) bad_end();
  GEN re = comp(z, 1), im = comp(z, 2);
  long s = gsigne(im);
  if (!s) return decay_code(re, warn);
  if (warn && !gtestzero(re))
    vesk_warn(e_WARN, "both nonzero real and imag. part in coding, real ignored");
  return s < 0 ? 5 : 6;
}

}  // namespace

long endpoint_code(GEN a, bool warn) {
  if (typ(a) != t_VEC) return 0;
  long l = lg(a);
  if (l == 2) return gsigne(comp(a, 1)) > 0 ? 2 : -2;
  if (l != 3) bad_end();
  GEN x = comp(a, 1), y = comp(a, 2);
  if (typ(x) != t_VEC) {
    if (!is_real_or_complex(x) || !is_real_scalar(y) || gcomparesg(-1, y) >= 0) bad_end();
    return gsigne(y) < 0 ? 1 : 0;
  }
  if (lg(x) != 2) bad_end();
  long c = decay_code(y, warn);
  return gsigne(comp(x, 1)) > 0 ? c : -c;
}

// The point of a finite end: the scalar itself or the x of [x, y].
static GEN end_point(GEN a) { return typ(a) == t_VEC ? comp(a, 1) : a; }

GEN endpoint_scale(GEN a, long p) {
  if (typ(a) != t_VEC || lg(a) != 3 || typ(comp(a, 1)) != t_VEC) return gen_1;
  GEN z = comp(a, 2);
  if (gtestzero(z)) return gen_1;
  GEN c;
  if (typ(z) == t_COMPLEX && !gtestzero(comp(z, 2)))
    c = inverse(gabs(comp(z, 2), p));
  else
    c = inverse(typ(z) == t_COMPLEX ? comp(z, 1) : z);
  if (typ(c) != t_REAL || lg(c) < p) c = gtofp(c, p);
  return c;
}

// ---------------------------------------------------------------------------
// Tables.

long intnumstep(long p) {
  long L = (long)((p - 2) * 9.6), m = 2, i = 4;
  while (i < L) {
    i <<= 1;
    m++;
  }
  return m;
}

bool table_valid(GEN t) {
  if (typ(t) != t_VEC || lg(t) != 8 || typ(comp(t, 1)) != t_INT) return false;
  for (long i = 4; i <= 7; i++)
    if (typ(comp(t, i)) != t_VEC) return false;
  long n = lg(comp(t, 4));
  if (lg(comp(t, 5)) != n) return false;
  for (long i = 6; i <= 7; i++)
    if (lg(comp(t, i)) != 1 && lg(comp(t, i)) != n) return false;
  return true;
}

bool table_composite(GEN t) {
  return typ(t) == t_VEC && lg(t) == 3 && table_valid(comp(t, 1)) && table_valid(comp(t, 2));
}

namespace {

// A table under construction: the step exponent, the working length of the
// stored reals, the bits below which an entry is negligible, and the four
// vectors reserved at their full length.
struct table_builder {
  long m, pw, eprec;
  GEN x0, w0, xp, wp, xm, wm;
};

table_builder table_builder_start(long m, long flag, long p) {
  if (m <= 0) m = intnumstep(p);
  if (m > 30 || flag > 12) vesk_error(e_MISC, "incorrect table length in intnum initialization");
  int64_t n = (int64_t)20 * ((int64_t)1 << m) * ((int64_t)1 << (2 * flag)) + 1;
  // The vectors hold at most 2^24 - 1 words: past that no table can be
  // reserved, whatever the stack.
  if (n >= (int64_t)LG_MASK)
    vesk_error(e_MISC, "incorrect table length in intnum initialization");
  // built at one word beyond p, stored one word beyond that
  table_builder b;
  b.m = m;
  b.pw = p + 2;
  b.eprec = 32 * (p - 1);
  b.x0 = b.w0 = nullptr;
  b.xp = alloc_typed((ulong)n, t_VEC);
  b.wp = alloc_typed((ulong)n, t_VEC);
  b.xm = alloc_typed((ulong)n, t_VEC);
  b.wm = alloc_typed((ulong)n, t_VEC);
  return b;
}

GEN table_builder_end(table_builder& b, long np, long nm) {
  if (np < 0) vesk_error(e_MISC, "incorrect table length in intnum initialization");
  set_lg(b.xp, (ulong)np + 1);
  set_lg(b.wp, (ulong)np + 1);
  set_lg(b.xm, (ulong)nm + 1);
  set_lg(b.wm, (ulong)nm + 1);
  GEN t = alloc_typed(8, t_VEC);
  t[1] = (long)int_from_word(b.m);
  t[2] = (long)b.x0;
  t[3] = (long)b.w0;
  t[4] = (long)b.xp;
  t[5] = (long)b.wp;
  t[6] = (long)b.xm;
  t[7] = (long)b.wm;
  return t;
}

// n(w) of the exponential rules: where exp(-x) w falls below 2^-eprec.
bool past_exponential(GEN x, GEN w, long eprec) {
  long n = (long)((gexpo(w) + eprec) * LOG2 + 1);
  return gcomparesg(n, x) < 0;
}

// e^h, the first step of every table, at the builder's length.
GEN step_exp(const table_builder& b) { return gexp(real_pow2(-b.m, b.pw), b.pw); }

// Each built-in change of variable: node(e^t) gives the abscissa and weight
// at t (and at -t for two-sided tables); done decides on the stop rule.
enum table_kind { TK_COMPACT, TK_HALF_SLOW, TK_HALF_EXP, TK_HALF_OSC, TK_LINE_SLOW, TK_LINE_EXP };

struct node {
  GEN xp, wp, xm, wm;
};

node compute_node(table_kind kind, const table_builder& b, GEN et, long k) {
  node n{nullptr, nullptr, nullptr, nullptr};
  long pw = b.pw;
  GEN emt = inverse(et);
  GEN sh = gmul2n(gminus(et, emt), -1), ch = gmul2n(gplus(et, emt), -1);
  switch (kind) {
    case TK_COMPACT: {
      // x = tanh(3 sinh t / 2) = 1 - 2 q with q = 1 / (e^(3 sinh t) + 1), and
      // 1 - x^2 = 4 e q^2 computed without the cancellation of 1 - x^2
      GEN e = gexp(gmulsg(3, sh), pw);
      GEN q = inverse(gplussg(1, e));
      n.xp = gminus(gen_1, gmul2n(q, 1));
      n.wp = gmulsg(6, gtimes(gtimes(ch, e), sqr(q)));
      break;
    }
    case TK_HALF_SLOW: {
      GEN e = gexp(gmul2n(sh, 1), pw);
      n.xp = e;
      n.wp = gmul2n(gtimes(ch, e), 1);
      n.xm = inverse(e);
      n.wm = gmul2n(gtimes(ch, n.xm), 1);
      break;
    }
    case TK_HALF_EXP: {
      GEN t = gtimes(real_pow2(-b.m, pw), int_from_word(k));
      n.xp = gexp(gminus(t, emt), pw);
      n.wp = gtimes(gplussg(1, emt), n.xp);
      n.xm = gexp(gminus(negation(t), et), pw);
      n.wm = gtimes(gplussg(1, et), n.xm);
      break;
    }
    case TK_HALF_OSC: {
      // x = (pi / h) t / (1 - exp(-sinh t)), at t and -t
      GEN pih = Pi_mul2n(b.m, pw), t = gtimes(real_pow2(-b.m, pw), int_from_word(k));
      for (int side = 0; side < 2; side++) {
        GEN tt = side ? negation(t) : t, u = side ? negation(sh) : sh;
        GEN emu = gexp(negation(u), pw), D = gminus(gen_1, emu);
        GEN iD = inverse(D);
        GEN x = gtimes(pih, gtimes(tt, iD));
        GEN w = gtimes(pih, gminus(iD, gtimes(gtimes(tt, ch), gtimes(emu, sqr(iD)))));
        if (side) {
          n.xm = x;
          n.wm = w;
        } else {
          n.xp = x;
          n.wp = w;
        }
      }
      break;
    }
    case TK_LINE_SLOW: {
      GEN e = gexp(sh, pw), ie = inverse(e);
      n.xp = gmul2n(gminus(e, ie), -1);
      n.wp = gtimes(ch, gmul2n(gplus(e, ie), -1));
      break;
    }
    case TK_LINE_EXP:
      n.xp = gmul2n(sh, 1);
      n.wp = gmul2n(ch, 1);
      break;
  }
  return n;
}

bool node_done(table_kind kind, const table_builder& b, const node& n, GEN et, long k) {
  long e = b.eprec;
  switch (kind) {
    case TK_COMPACT: return gexpo(n.wp) < -e;
    case TK_HALF_SLOW: return gexpo(n.xm) < -e;
    case TK_HALF_EXP: return gexpo(n.xm) < -e && past_exponential(n.xp, n.wp, e);
    case TK_HALF_OSC: {
      if (gexpo(n.wm) >= -e) return false;
      GEN emsh = gexp(negation(gmul2n(gminus(et, inverse(et)), -1)), b.pw);
      return gexpo(emsh) + b.m + Z_expo(int_from_word(10 * k)) < -e;
    }
    case TK_LINE_SLOW: return gexpo(n.wp) - 2 * gexpo(n.xp) < -e;
    case TK_LINE_EXP: return past_exponential(n.xp, n.wp, e);
  }
  return true;
}

GEN build_table(table_kind kind, long m, long p) {
  ulong av = avma;
  table_builder b = table_builder_start(m, 0, p);
  long pw = b.pw;
  bool two_sided = kind == TK_HALF_SLOW || kind == TK_HALF_EXP || kind == TK_HALF_OSC;
  switch (kind) {
    case TK_COMPACT: b.x0 = real_zero_expo(-b.eprec); b.w0 = gtofp(make_frac(int_from_word(3), gen_2), pw); break;
    case TK_HALF_SLOW: b.x0 = real_one(pw); b.w0 = real_from_word(2, pw); break;
    case TK_HALF_EXP:
      b.x0 = gexp(real_minus_one(pw), pw);
      b.w0 = gmul2n(b.x0, 1);
      break;
    case TK_HALF_OSC:
      b.x0 = Pi_mul2n(b.m, pw);
      b.w0 = Pi_mul2n(b.m - 1, pw);
      break;
    case TK_LINE_SLOW: b.x0 = real_zero_expo(-b.eprec); b.w0 = real_one(pw); break;
    case TK_LINE_EXP: b.x0 = real_zero_expo(-b.eprec); b.w0 = real_from_word(2, pw); break;
  }
  GEN eh = step_exp(b), et = eh;
  long nmax = lg(b.xp) - 1, k;
  for (k = 1; k <= nmax; k++) {
    ulong av2 = avma;
    node n = compute_node(kind, b, et, k);
    if (node_done(kind, b, n, et, k)) break;
    et = gtimes(et, eh);
    if (two_sided)
      gerepile_all(av2, 5, &et, &n.xp, &n.wp, &n.xm, &n.wm);
    else
      gerepile_all(av2, 3, &et, &n.xp, &n.wp);
    b.xp[k] = (long)n.xp;
    b.wp[k] = (long)n.wp;
    if (two_sided) {
      b.xm[k] = (long)n.xm;
      b.wm[k] = (long)n.wm;
    }
  }
  if (k > nmax) vesk_error(e_MISC, "incorrect table length in intnum initialization");
  GEN t = table_builder_end(b, k - 1, two_sided ? k - 1 : 0);
  return gerepile_copy(av, t);
}

}  // namespace

// Components 2 to 7 multiplied by the decay scale c (c = 0 or 1: as is).
GEN table_scale(GEN t, GEN c) {
  if (gtestzero(c) || gtestone(c)) return t;
  if (gsigne(c) < 0) c = negation(c);
  GEN r = alloc_typed(8, t_VEC);
  r[1] = t[1];
  for (long i = 2; i <= 7; i++) r[i] = (long)gtimes(comp(t, i), c);
  return r;
}

// For ends decreasing like X^z, -2 < z < -1: x -> x^beta, w -> beta x^beta w / x
// with beta = 1 / (-1 - z).
static GEN table_power(GEN t, GEN z, long p) {
  if (gcomparesg(-2, z) >= 0) return t;
  GEN beta = inverse(gminus(gen_m1, z));
  GEN r = alloc_typed(8, t_VEC);
  r[1] = t[1];
  auto change = [&](GEN x, GEN w, GEN* nx, GEN* nw) {
    GEN xb = gpow(x, beta, p);
    *nx = xb;
    *nw = gtimes(beta, gquotient(gtimes(xb, w), x));
  };
  GEN nx, nw;
  change(comp(t, 2), comp(t, 3), &nx, &nw);
  r[2] = (long)nx;
  r[3] = (long)nw;
  for (long i = 4; i <= 6; i += 2) {
    GEN X = comp(t, i), W = comp(t, i + 1);
    long l = lg(X);
    GEN X2 = alloc_typed((ulong)l, t_VEC), W2 = alloc_typed((ulong)l, t_VEC);
    for (long k = 1; k < l; k++) {
      change(comp(X, k), comp(W, k), &nx, &nw);
      X2[k] = (long)nx;
      W2[k] = (long)nw;
    }
    r[i] = (long)X2;
    r[i + 1] = (long)W2;
  }
  return r;
}

namespace {

GEN compact_table(long m, long p) { return build_table(TK_COMPACT, m, p); }
GEN osc_table(GEN end, long m, long p) {
  return table_scale(build_table(TK_HALF_OSC, m, p), endpoint_scale(end, p));
}

// The half-line table for the infinite end of code c (its absolute value).
GEN halfline_table(long c, GEN end, long m, long p) {
  switch (c) {
    case 2: return build_table(TK_HALF_SLOW, m, p);
    case 3: return table_power(build_table(TK_HALF_SLOW, m, p), comp(end, 2), p);
    case 4: return table_scale(build_table(TK_HALF_EXP, m, p), endpoint_scale(end, p));
    default: return osc_table(end, m, p);
  }
}

GEN intnuminit_i(GEN a, GEN b, long m, long p) {
  long ca = endpoint_code(a, true), cb = endpoint_code(b, true);
  if (labs(ca) <= 1 && labs(cb) <= 1) return compact_table(m, p);
  if (labs(ca) > labs(cb)) {
    std::swap(a, b);
    std::swap(ca, cb);
  }
  long kb = labs(cb);
  if (ca == 0) {
    if (kb == 5 && gtestzero(end_point(a))) return osc_table(b, m, p);
    if (kb >= 5) return make_vec2(compact_table(m, p), osc_table(b, m, p));
    return halfline_table(kb, b, m, p);
  }
  if (ca == 1 || ca == -1) return make_vec2(compact_table(m, p), halfline_table(kb, b, m, p));
  // both infinite
  if (ca * cb > 0) return gen_0;
  long ka = labs(ca);
  GEN sa = endpoint_scale(a, p), sb = endpoint_scale(b, p);
  if (ka == 2 && kb == 2) return build_table(TK_LINE_SLOW, m, p);
  if (ka == 4 && kb == 4 && gtestequal(sa, sb))
    return table_scale(build_table(TK_LINE_EXP, m, p), sa);
  GEN lo = ca < 0 ? a : b, hi = ca < 0 ? b : a;
  long klo = ca < 0 ? ka : kb, khi = ca < 0 ? kb : ka;
  GEN tlo = halfline_table(klo, lo, m, p), thi = halfline_table(khi, hi, m, p);
  if (klo == 6 && khi == 6 && !gtestequal(sa, sb)) thi = make_vec2(compact_table(m, p), thi);
  return make_vec2(tlo, thi);
}

}  // namespace

GEN intnuminit(GEN a, GEN b, long m, long p) {
  ulong av = avma;
  if (m > 30) vesk_error(e_MISC, "m too large in intnuminit");
  return gerepile_copy(av, intnuminit_i(a, b, m, p));
}

GEN intnuminit0(GEN a, GEN b, GEN tab, long p) {
  if (!tab) return intnuminit(a, b, 0, p);
  if (typ(tab) == t_INT) return intnuminit(a, b, int_to_word(tab), p);
  // the tables intnuminit makes, for two cosine ends of different
  // frequencies a pair whose second part is a pair
  if (table_valid(tab) || table_composite(tab)) return tab;
  if (typ(tab) == t_VEC && lg(tab) == 3 && table_valid(comp(tab, 1)) && table_composite(comp(tab, 2)))
    return tab;
  vesk_error(e_TYPE, "intnuminit0");
}

// ---------------------------------------------------------------------------
// The trapezoidal sums.

// Visits every index 1..n once, coarsest nodes first: the multiples of
// 2^(m-1), then the odd multiples of each smaller power of two.  Steps
// beyond n add nothing, so they are skipped (a table's m may be large).
template <class F>
static void de_passes(long m, long n, F visit) {
  if (n <= 0) return;
  long e = m - 1, lead = 0;
  while (lead < 30 && (2L << lead) <= n) lead++;  // 2^lead <= n < 2^(lead+1)
  if (e > lead) e = lead;
  if (e < 0) e = 0;
  for (long k = 1L << e; k <= n; k += 1L << e) visit(k);
  for (e--; e >= 0; e--)
    for (long k = 1L << e; k <= n; k += 2L << e) visit(k);
}

namespace {

// The sum S of a table walked as de_passes does, with the stack collected
// every 128 nodes.
template <class F>
GEN table_sum(GEN S, long m, long n, F term) {
  ulong av = avma;
  de_passes(m, n, [&](long k) {
    S = gplus(S, term(k));
    if ((k & 127) == 1) S = gerepile_copy(av, S);
  });
  return S;
}

long table_m(GEN t) { return int_to_word(comp(t, 1)); }
GEN scale_2m(GEN S, long m) { return gmul2n(S, -m); }

void check_table(GEN t) {
  if (!table_valid(t)) vesk_error(e_TYPE, "intnum");
}

}  // namespace

// Integral from a to b, both finite and smooth.
static GEN int_compact(point_fn f, void* E, GEN a, GEN b, GEN t) {
  ulong av = avma;
  check_table(t);
  if (!is_real_or_complex(a) || !is_real_or_complex(b)) vesk_error(e_TYPE, "intnum");
  GEN c = gmul2n(gplus(a, b), -1), r = gminus(c, a);
  GEN xp = comp(t, 4), wp = comp(t, 5);
  long m = table_m(t);
  GEN S = gtimes(comp(t, 3), f(gplus(c, gtimes(r, comp(t, 2))), E));
  S = table_sum(S, m, lg(xp) - 1, [&](long k) {
    GEN rx = gtimes(r, comp(xp, k));
    return gtimes(comp(wp, k), gplus(f(gminus(c, rx), E), f(gplus(c, rx), E)));
  });
  return gerepile_copy(av, scale_2m(gtimes(r, S), m));
}

// Integral from the singular end [p, y] to q.
static GEN int_singular(point_fn f, void* E, GEN a, GEN q, GEN t, long prec) {
  ulong av = avma;
  check_table(t);
  GEN p = comp(a, 1), y = comp(a, 2);
  if (!is_real_or_complex(q)) vesk_error(e_TYPE, "intnum");
  GEN e = inverse(gplussg(1, y));
  GEN r = gquotient(gminus(q, p), gpow(gen_2, e, prec));
  GEN xp = comp(t, 4), wp = comp(t, 5);
  long m = table_m(t);
  GEN S = gtimes(gtimes(comp(t, 3), r), f(gplus(p, gtimes(r, gplussg(1, comp(t, 2)))), E));
  S = table_sum(S, m, lg(xp) - 1, [&](long k) {
    GEN x = comp(xp, k), xp1 = gplussg(1, x), xm1 = gminus(gen_1, x);
    GEN u = gtimes(r, gpow(xp1, e, prec)), v = gtimes(r, gpow(xm1, e, prec));
    GEN s = gplus(gtimes(gquotient(u, xp1), f(gplus(p, u), E)),
                  gtimes(gquotient(v, xm1), f(gplus(p, v), E)));
    return gtimes(comp(wp, k), s);
  });
  return gerepile_copy(av, gtimes(scale_2m(S, m), e));
}

// Integral from the finite a to s infinity (s = 1 or -1).
static GEN int_halfline(point_fn f, void* E, GEN a, long s, GEN t) {
  ulong av = avma;
  check_table(t);
  GEN xp = comp(t, 4), wp = comp(t, 5), xm = comp(t, 6), wm = comp(t, 7);
  long m = table_m(t);
  // a valid table may fill one of xm, wm and not the other
  bool two = lg(xm) == lg(xp) && lg(wm) == lg(xp);
  auto at = [&](GEN x) { return f(s > 0 ? gplus(a, x) : gminus(a, x), E); };
  GEN S = gtimes(comp(t, 3), at(comp(t, 2)));
  S = table_sum(S, m, lg(xp) - 1, [&](long k) {
    GEN v = gtimes(comp(wp, k), at(comp(xp, k)));
    return two ? gplus(v, gtimes(comp(wm, k), at(comp(xm, k)))) : v;
  });
  S = scale_2m(S, m);
  return gerepile_copy(av, s > 0 ? S : negation(S));
}

GEN int_line(point_fn f, void* E, GEN t, long flag) {
  ulong av = avma;
  check_table(t);
  GEN x0 = comp(t, 2), w0 = comp(t, 3), xp = comp(t, 4), wp = comp(t, 5);
  long m = table_m(t), n = lg(xp) - 1;
  GEN S;
  if (lg(comp(t, 7)) == lg(wp)) {
    // conjugate-symmetric: the values at -x are the conjugates
    S = gmul2n(real(gtimes(w0, f(x0, E))), -1);
    S = table_sum(S, m, n, [&](long k) { return real(gtimes(comp(wp, k), f(comp(xp, k), E))); });
    return gerepile_copy(av, scale_2m(S, m - 1));
  }
  S = flag > 0 ? gen_0 : gtimes(w0, f(x0, E));
  S = table_sum(S, m, n, [&](long k) {
    GEN x = comp(xp, k), v = f(x, E), u = f(negation(x), E);
    return gtimes(comp(wp, k), flag > 0 ? gminus(v, u) : gplus(v, u));
  });
  return gerepile_copy(av, scale_2m(S, m));
}

namespace {

// The finite part of a split integral: from a (smooth or singular) to c.
GEN int_finite_to(point_fn f, void* E, GEN a, long ca, GEN c, GEN t, long prec) {
  if (ca == 0) return int_compact(f, E, end_point(a), c, t);
  return int_singular(f, E, a, c, t, prec);
}

GEN table_part(GEN tab, long i) {
  if (!table_composite(tab)) vesk_error(e_TYPE, "intnum");
  return comp(tab, i);
}

// a finite (codes 0, 1), b infinite of code cb.
GEN int_to_infinity(point_fn f, void* E, GEN a, long ca, GEN b, long cb, GEN tab, long prec) {
  long s = cb > 0 ? 1 : -1, kb = labs(cb);
  GEN pa = end_point(a);
  if (ca == 0 && kb != 6 && !(kb == 5 && !gtestzero(pa))) return int_halfline(f, E, pa, s, tab);
  // split at a zero of the oscillation beyond a
  GEN T = gtimes(Pi_mul2n(1, prec), endpoint_scale(b, prec));
  GEN t = real(pa);
  if (kb == 6) t = gplus(t, gmul2n(T, -2));
  GEN q = gquotient(t, T);
  GEN n = s > 0 ? gplussg(1, gceil(q)) : gplussg(-1, gfloor(q));
  GEN c = gtimes(n, T);
  if (kb == 6) c = gminus(c, gmul2n(T, -2));
  GEN first = int_finite_to(f, E, a, ca, c, table_part(tab, 1), prec);
  return gplus(first, int_halfline(f, E, c, s, table_part(tab, 2)));
}

// a at -infinity (code ca < 0), b at +infinity.
GEN int_both_infinite(point_fn f, void* E, GEN a, long ca, GEN b, long cb, GEN tab, long prec) {
  long ka = -ca, kb = cb;
  GEN sa = endpoint_scale(a, prec), sb = endpoint_scale(b, prec);
  if ((ka == 2 && kb == 2) || (ka == 4 && kb == 4 && gtestequal(sa, sb)))
    return int_line(f, E, tab, -1);
  GEN pa = ka == 6 ? gtimes(Pi_mul2n(-1, prec), sa) : gen_0;
  GEN pb = kb == 6 ? gtimes(Pi_mul2n(-1, prec), sb) : gen_0;
  GEN c = ka == 6 ? pa : pb;
  // the integral from -infinity to c is minus the half-line one to -infinity
  GEN first = negation(int_halfline(f, E, c, -1, table_part(tab, 1)));
  GEN second;
  if (ka == 6) {
    if (kb != 6) vesk_error(e_BUG, "code error in intnum");
    if (gtestequal(sa, sb))
      second = int_halfline(f, E, c, 1, table_part(tab, 2));
    else {
      GEN t2 = table_part(tab, 2);
      second = gplus(int_compact(f, E, pa, pb, table_part(t2, 1)),
                     int_halfline(f, E, pb, 1, table_part(t2, 2)));
    }
  } else
    second = int_halfline(f, E, pb, 1, table_part(tab, 2));
  return gplus(first, second);
}

}  // namespace

GEN intnum_core(point_fn f, void* E, GEN a, GEN b, GEN tab, long prec) {
  ulong av = avma;
  long ca = endpoint_code(a, false), cb = endpoint_code(b, false);
  if (ca == 0) a = end_point(a);
  if (cb == 0) b = end_point(b);
  GEN r;
  if (ca == 0 && cb == 0) return int_compact(f, E, a, b, tab);
  long sign = 1;
  if (labs(ca) > labs(cb)) {
    std::swap(a, b);
    std::swap(ca, cb);
    sign = -1;
  }
  if (cb == 1) {
    if (ca == 0)
      r = negation(int_singular(f, E, b, a, tab, prec));
    else {
      GEN c = gmul2n(gplus(comp(a, 1), comp(b, 1)), -1);
      r = gminus(int_singular(f, E, a, c, tab, prec), int_singular(f, E, b, c, tab, prec));
    }
  } else if (labs(ca) <= 1)
    r = int_to_infinity(f, E, a, ca, b, cb, tab, prec);
  else {
    // From an infinity to the same infinity the interval is empty: the
    // integral is 0, as the table built for such ends is.
    if (ca * cb > 0) {
      vesk_warn(e_WARN, "integral from infty to infty or from -infty to -infty");
      avma = av;
      return gen_0;
    }
    if (ca > 0) {
      std::swap(a, b);
      std::swap(ca, cb);
      sign = -sign;
    }
    r = int_both_infinite(f, E, a, ca, b, cb, tab, prec);
  }
  if (sign < 0) r = negation(r);
  return gerepile_copy(av, r);
}

// Reals of an end carried to p words (vectors of ends walked).
static GEN end_at(GEN a, long p) {
  if (typ(a) == t_REAL) return gtofp(a, p);
  if (typ(a) == t_COMPLEX || typ(a) == t_VEC) return map_components(a, [p](GEN c) { return end_at(c, p); });
  return a;
}

GEN intnum_worker(point_fn f, void* E, GEN a, GEN b, GEN tab, long prec) {
  ulong av = avma;
  long p1 = prec + 1;
  tab = intnuminit0(a, b, tab, prec);
  GEN r = intnum_core(f, E, end_at(a, p1), end_at(b, p1), tab, p1);
  return gerepile_copy(av, gsetprec_words(r, prec));
}

// ---------------------------------------------------------------------------
// Integrals built on the core.

namespace {

// f times a factor that depends on the point: e^(i pi t) f(a + R e^(i pi t)),
// cos(w t) f(t), sin(w t) f(t), ...
struct wrapped {
  point_fn f;
  void* E;
  GEN a, R, w;
  long prec;
};

GEN circle_point(GEN t, void* d) {
  wrapped* W = (wrapped*)d;
  GEN s, c;
  gsincos(gtimes(Pi(W->prec), t), &s, &c, W->prec);
  GEN z = make_complex(c, s);
  return gtimes(z, W->f(gplus(W->a, gtimes(W->R, z)), W->E));
}

// f(sig + i t) times cos(x t), sin(x t) or e^(i x t).
GEN line_cos(GEN t, void* d) {
  wrapped* W = (wrapped*)d;
  return gtimes(gcos(gtimes(W->w, t), W->prec), W->f(gplus(W->a, mulbyI(t)), W->E));
}
GEN line_sin(GEN t, void* d) {
  wrapped* W = (wrapped*)d;
  return gtimes(gsin(gtimes(W->w, t), W->prec), W->f(gplus(W->a, mulbyI(t)), W->E));
}
GEN line_exp(GEN t, void* d) {
  wrapped* W = (wrapped*)d;
  GEN s, c;
  gsincos(gtimes(W->w, t), &s, &c, W->prec);
  return gtimes(make_complex(c, s), W->f(gplus(W->a, mulbyI(t)), W->E));
}
GEN times_cos(GEN t, void* d) {
  wrapped* W = (wrapped*)d;
  return gtimes(gcos(gtimes(W->w, t), W->prec), W->f(t, W->E));
}
GEN times_sin(GEN t, void* d) {
  wrapped* W = (wrapped*)d;
  return gtimes(gsin(gtimes(W->w, t), W->prec), W->f(t, W->E));
}

GEN inf_end(long s, GEN z) { return make_vec2(make_vec1(int_from_word(s)), z); }

}  // namespace

GEN intcirc_worker(point_fn f, void* E, GEN a, GEN R, GEN tab, long prec) {
  ulong av = avma;
  wrapped W{f, E, a, R, nullptr, prec + 1};
  GEN r = intnum_worker(circle_point, &W, gen_m1, gen_1, tab, prec);
  return gerepile_copy(av, gmul2n(gtimes(r, R), -1));
}

GEN inverse_transform(point_fn f, void* E, GEN sig, GEN x, long alpha, GEN tab, long prec) {
  ulong av = avma;
  if (typ(sig) != t_VEC) sig = make_vec2(sig, int_from_word(alpha));
  if (lg(sig) != 3 || !is_real_scalar(comp(sig, 1)) || !is_real_scalar(comp(sig, 2)))
    vesk_error(e_TYPE, "integral transform");
  GEN s = comp(sig, 1), al = comp(sig, 2);
  if (gsigne(al) < 0) vesk_error(e_MISC, "exponential increase in integral transform");
  wrapped W{f, E, s, nullptr, x, prec + 1};
  GEN r;
  if (!gtestzero(al)) {
    r = intnum_worker(line_exp, &W, inf_end(-1, al), inf_end(1, al), tab, prec);
  } else {
    GEN ax = gabs(x, prec);
    GEN ca = inf_end(-1, mulbyI(ax)), cb = inf_end(1, mulbyI(ax));
    tab = intnuminit0(ca, cb, tab, prec);
    GEN rc = intnum_worker(line_cos, &W, ca, cb, tab, prec);
    GEN rs = intnum_worker(line_sin, &W, inf_end(-1, mulbymI(ax)), inf_end(1, mulbymI(ax)), tab, prec);
    r = gplus(rc, mulbyI(rs));
  }
  GEN res = gquotient(gtimes(gexp(gtimes(s, x), prec), r), Pi_mul2n(1, prec));
  return gerepile_copy(av, res);
}

GEN intmellininvshort(GEN sig, GEN x, GEN tab, long prec) {
  ulong av = avma;
  GEN y = negation(glog(x, prec));
  if (typ(sig) != t_VEC) sig = make_vec2(sig, gen_1);
  if (lg(sig) != 3 || !is_real_scalar(comp(sig, 1)) || !is_real_scalar(comp(sig, 2)))
    vesk_error(e_TYPE, "intmellininvshort");
  GEN s = comp(sig, 1), al = comp(sig, 2);
  if (gsigne(al) <= 0) vesk_error(e_MISC, "need exponential decrease in intinvmellinshort");
  wrapped W{nullptr, nullptr, nullptr, nullptr, y, prec + 1};
  auto expi = [](GEN t, void* d) -> GEN {
    wrapped* w = (wrapped*)d;
    GEN sn, cs;
    gsincos(gtimes(w->w, t), &sn, &cs, w->prec);
    return make_complex(cs, sn);
  };
  GEN r = intnum_worker(expi, &W, inf_end(-1, al), inf_end(1, al), tab, prec);
  GEN res = gquotient(gtimes(gexp(gtimes(s, y), prec), r), Pi_mul2n(1, prec));
  return gerepile_copy(av, res);
}

// The end a of a Fourier integral recoded for the oscillation of frequency
// y = |2 pi x|: cosine (cos true) or sine.
static GEN fourier_endpoint(GEN a, GEN y, bool cos) {
  long c = endpoint_code(a, true);
  long k = labs(c);
  if (k <= 1 || k == 4) return a;
  if (k >= 5) vesk_error(e_IMPL, "Fourier transform of oscillating functions");
  if (gtestzero(y)) vesk_error(e_MISC, "x = 0 in Fourier");
  return inf_end(c > 0 ? 1 : -1, cos ? mulbyI(y) : mulbymI(y));
}

GEN fourier_worker(point_fn f, void* E, GEN a, GEN b, GEN x, GEN tab, long flag, long prec) {
  ulong av = avma;
  // flag 0 cosine, 1 sine, 2 the exponential (cosine - i sine)
  if (gtestzero(x)) {
    if (flag == 1) return gen_0;
    return intnum_worker(f, E, a, b, tab, prec);
  }
  GEN w = gtimes(Pi_mul2n(1, prec + 1), x), y = gabs(w, prec);
  wrapped W{f, E, nullptr, nullptr, w, prec + 1};
  GEN r = gen_0;
  if (flag != 1)
    r = intnum_worker(times_cos, &W, fourier_endpoint(a, y, true), fourier_endpoint(b, y, true), tab, prec);
  if (flag != 0) {
    GEN s = intnum_worker(times_sin, &W, fourier_endpoint(a, y, false), fourier_endpoint(b, y, false), tab, prec);
    r = flag == 1 ? s : gminus(r, mulbyI(s));
  }
  return gerepile_copy(av, r);
}

// ---------------------------------------------------------------------------
// Tables weighted by a function s.

namespace {

// Drops the trailing zero weights of w (and the abscissas with them);
// returns the count kept.
long nonzero_length(GEN w) {
  long n = lg(w) - 1;
  while (n > 0 && gtestzero(comp(w, n))) n--;
  return n;
}

GEN weight_table(point_fn f, void* E, GEN t, long flag) {
  GEN xp = comp(t, 4), wp = comp(t, 5), xm = comp(t, 6), wm = comp(t, 7);
  long n = lg(xp) - 1;
  GEN r = alloc_typed(8, t_VEC);
  r[1] = t[1];
  r[2] = t[2];
  r[3] = (long)gtimes(comp(t, 3), f(comp(t, 2), E));
  GEN nwp = alloc_typed((ulong)n + 1, t_VEC), nxm, nwm = alloc_typed((ulong)n + 1, t_VEC);
  for (long k = 1; k <= n; k++) nwp[k] = (long)gtimes(comp(wp, k), f(comp(xp, k), E));
  if (lg(xm) != n + 1 || lg(wm) != n + 1) {
    nxm = alloc_typed((ulong)n + 1, t_VEC);
    for (long k = 1; k <= n; k++) {
      nxm[k] = (long)negation(comp(xp, k));
      nwm[k] = flag ? (long)gconj(comp(nwp, k)) : (long)gtimes(comp(wp, k), f(comp(nxm, k), E));
    }
  } else {
    nxm = gdup_shallow(xm);
    for (long k = 1; k <= n; k++) nwm[k] = (long)gtimes(comp(wm, k), f(comp(xm, k), E));
  }
  long l = nonzero_length(nwp), lm = nonzero_length(nwm);
  if (lm < l) l = lm;
  GEN nxp = gdup_shallow(xp);
  GEN vs[] = {nxp, nwp, nxm, nwm};
  for (GEN v : vs) set_lg(v, (ulong)l + 1);
  r[4] = (long)nxp;
  r[5] = (long)nwp;
  r[6] = (long)nxm;
  r[7] = (long)nwm;
  return r;
}

}  // namespace

GEN intfuncinit_worker(point_fn f, void* E, GEN a, GEN b, long flag, long m, long prec) {
  ulong av = avma;
  GEN tab = intnuminit(a, b, m, prec);
  if (table_composite(tab))
    tab = make_vec2(weight_table(f, E, comp(tab, 1), flag), weight_table(f, E, comp(tab, 2), flag));
  else if (table_valid(tab))
    tab = weight_table(f, E, tab, flag);
  return gerepile_copy(av, tab);
}

// ---------------------------------------------------------------------------
// Command handlers.

namespace {

// The variable bound for the command and its expression.
struct bound_expr {
  var_binding bind;
  expr_at_record rec;
  bound_expr(entree* ep, const char* text) : bind(ep, gen_0), rec{ep, text} {}
};

}  // namespace

GEN intnum0(entree* ep, GEN a, GEN b, const char* expr, GEN tab, long prec) {
  bound_expr B(ep, expr);
  return intnum_worker(expr_point, &B.rec, a, b, tab, prec);
}

GEN intcirc0(entree* ep, GEN a, GEN R, const char* expr, GEN tab, long prec) {
  bound_expr B(ep, expr);
  return intcirc_worker(expr_point, &B.rec, a, R, tab, prec);
}

GEN intmellininv0(entree* ep, GEN sig, GEN x, const char* expr, GEN tab, long prec) {
  ulong av = avma;
  bound_expr B(ep, expr);
  GEN y = negation(glog(x, prec));
  return gerepile_copy(av, inverse_transform(expr_point, &B.rec, sig, y, 1, tab, prec));
}

GEN intlaplaceinv0(entree* ep, GEN sig, GEN x, const char* expr, GEN tab, long prec) {
  bound_expr B(ep, expr);
  return inverse_transform(expr_point, &B.rec, sig, x, 0, tab, prec);
}

GEN intfouriercos0(entree* ep, GEN a, GEN b, GEN x, const char* expr, GEN tab, long prec) {
  bound_expr B(ep, expr);
  return fourier_worker(expr_point, &B.rec, a, b, x, tab, 0, prec);
}
GEN intfouriersin0(entree* ep, GEN a, GEN b, GEN x, const char* expr, GEN tab, long prec) {
  bound_expr B(ep, expr);
  return fourier_worker(expr_point, &B.rec, a, b, x, tab, 1, prec);
}
GEN intfourierexp0(entree* ep, GEN a, GEN b, GEN x, const char* expr, GEN tab, long prec) {
  bound_expr B(ep, expr);
  return fourier_worker(expr_point, &B.rec, a, b, x, tab, 2, prec);
}

GEN intfuncinit0(entree* ep, GEN a, GEN b, const char* expr, long flag, long m, long prec) {
  bound_expr B(ep, expr);
  return intfuncinit_worker(expr_point, &B.rec, a, b, flag, m, prec);
}


// ---------------------------------------------------------------------------
// Tables from a change of variable of the user's: abscissas ph(t) and the
// weights ph'(t) by a central difference.

namespace {

struct user_change {
  point_fn f;
  void* E;
  GEN eps;   // the step of the difference
  long lw;   // the length the difference works at
  long pw;   // the length of the stored entries
};

// ph(t) and ph'(t) at the stored length.
void change_at(const user_change& U, GEN t, GEN* x, GEN* w) {
  GEN tl = gtofp(t, U.lw);
  GEN d = gminus(U.f(gplus(tl, U.eps), U.E), U.f(gminus(tl, U.eps), U.E));
  *w = gtofp(gquotient(d, gmul2n(U.eps, 1)), U.pw);
  *x = gtofp(U.f(tl, U.E), U.pw);
}

// The oscillating form t / (1 - ph(t)) and its derivative u + t ph'(t) u^2.
void osc_form(GEN t, GEN* x, GEN* w) {
  GEN u = inverse(gminus(gen_1, *x));
  *w = gplus(u, gtimes(gtimes(t, *w), sqr(u)));
  *x = gtimes(t, u);
}

// The stop rule of the positive side for the infinite end's code.
bool user_done(long code, GEN x, GEN w, GEN ph, long m, long k, long e) {
  switch (code) {
    case 0: case 1: return gexpo(w) < -e;
    case 2: case 3: return gexpo(w) - 2 * gexpo(x) < -e;
    case 4: return past_exponential(x, w, e);
    default: return gexpo(ph) + m + Z_expo(int_from_word(10 * k)) < -e;
  }
}

}  // namespace

GEN intnuminitgen_worker(point_fn f, void* E, GEN a, GEN b, long m, long flag, long prec) {
  ulong av = avma;
  long ca = endpoint_code(a, true), cb = endpoint_code(b, true);
  long ka = labs(ca), kb = labs(cb);
  long kind, code;  // -1 compact, 0 half-line, 1 oscillating half-line, 2 line, 3 oscillating line
  if (ka <= 1 && kb <= 1)
    kind = -1, code = 0;
  else if (ka <= 1 || kb <= 1) {
    code = ka > kb ? ka : kb;
    kind = code >= 5 ? 1 : 0;
  } else {
    if (ca * cb > 0) vesk_error(e_MISC, "infinities of the same sign in intnuminitgen");
    if (ka != kb) vesk_error(e_MISC, "infinities of different type in intnuminitgen");
    code = ka;
    kind = code >= 5 ? 3 : 2;
  }
  if (flag < 0) vesk_error(e_FLAG, "intnuminitgen");
  long p1 = prec + 1;
  table_builder B = table_builder_start(m, flag, prec);
  B.pw = p1;
  B.eprec = 32 * (p1 - 2);
  user_change U{f, E, real_pow2(-(16 * p1 - 32), (3 * p1 - 1) / 2), (3 * p1 - 1) / 2, p1};
  bool osc = kind == 1 || kind == 3, half = kind == 0 || kind == 1;
  long e = B.eprec - 8;
  // the node at 0
  GEN ph0 = f(gen_0, E);
  if (osc && gtestone(ph0)) {
    GEN X = pol_x(0), s = gplus(X, bigO_make(X, 4));
    GEN q = gquotient(s, gminus(gen_1, f(s, E)));
    B.x0 = gtofp(polcoeff(q, 0, 0), p1);
    B.w0 = gtofp(polcoeff(q, 1, 0), p1);
  } else {
    change_at(U, gen_0, &B.x0, &B.w0);
    if (osc) osc_form(real_zero_expo(-B.eprec), &B.x0, &B.w0);
  }
  long nmax = lg(B.xp) - 1, k;
  GEN h = real_pow2(-B.m, p1);
  bool pos_done = false, neg_done = !half;
  for (k = 1; k <= nmax; k++) {
    ulong av2 = avma;
    GEN t = gtimes(h, int_from_word(k));
    GEN xp, wp, xm = nullptr, wm = nullptr;
    change_at(U, t, &xp, &wp);
    GEN php = xp;
    if (osc) osc_form(t, &xp, &wp);
    pos_done = pos_done || user_done(code, xp, wp, php, B.m, k, e);
    if (half) {
      GEN tm = negation(t);
      change_at(U, tm, &xm, &wm);
      if (osc) osc_form(tm, &xm, &wm);
      neg_done = neg_done || gexpo(wm) < -e;
    }
    if (pos_done && neg_done) break;
    if (half)
      gerepile_all(av2, 4, &xp, &wp, &xm, &wm);
    else
      gerepile_all(av2, 2, &xp, &wp);
    B.xp[k] = (long)xp;
    B.wp[k] = (long)wp;
    if (half) {
      B.xm[k] = (long)xm;
      B.wm[k] = (long)wm;
    }
  }
  if (k > nmax) vesk_error(e_MISC, "incorrect table length in intnum initialization");
  GEN T = table_builder_end(B, k - 1, half ? k - 1 : 0);
  if (osc) {
    GEN c = Pi_mul2n(B.m, p1);
    for (long i = 2; i <= 7; i++) T[i] = (long)gtimes(comp(T, i), c);
  }
  return gerepile_copy(av, T);
}

GEN intnuminitgen0(entree* ep, GEN a, GEN b, const char* expr, long m, long flag, long prec) {
  bound_expr B(ep, expr);
  return intnuminitgen_worker(expr_point, &B.rec, a, b, m, flag, prec);
}

}  // namespace vesk
