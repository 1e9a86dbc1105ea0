// Sums of series by an integral along a vertical line: the terms up to the
// line are added directly, the tail is the integral of the summand against
// tanh(pi t) (or 1 / cosh(pi t) for alternating series), whose weights the
// summation tables carry.
#include <cmath>

#include "generic/generic.h"
#include "interpreter/loops.h"
#include "kernel/kernel.h"
#include "runtime/runtime.h"
#include "transcendental/transcendental.h"
#include "transcendental/transcendental_local.h"

namespace vesk {

namespace {

bool is_real_scalar(GEN x) {
  long t = typ(x);
  return t == t_INT || t == t_REAL || t == t_FRAC;
}

// sig as [sigma, alpha'] with alpha' = 0 or -i alpha.
GEN sumnum_abscissa(GEN sig) {
  GEN s = sig, a = gen_0;
  if (typ(sig) == t_VEC) {
    if (lg(sig) != 3) vesk_error(e_TYPE, "sumnum");
    s = comp(sig, 1);
    a = comp(sig, 2);
  }
  if (!is_real_scalar(s) || !is_real_scalar(a)) vesk_error(e_MISC, "incorrect abscissa in sumnum");
  if (gsigne(a) > 0) a = mulbymI(a);
  return make_vec2(s, a);
}

GEN inf_end(GEN z) { return make_vec2(make_vec1(gen_1), z); }

// The weights of t multiplied by the kernel at their abscissas.
void weigh(GEN x, GEN* w, long sgn, long prec) {
  long big = 32 * (prec - 2);
  if (gcomparesg(big, x) <= 0) {
    if (sgn < 0) *w = real_zero_expo(-big);
    return;
  }
  // at the length of the table's entries
  GEN px = gtimes(Pi(prec + 2), x);
  GEN k = sgn >= 0 ? gth(px, prec + 2) : inverse(gch(px, prec + 2));
  *w = gtimes(*w, k);
}

// The default step of a summation table.  The kernel has poles at +-i/2
// whatever the precision, and the error of the rule at step 2^-m then
// falls only like exp(-c 2^m / m): about 4.8 2^m / (m log 2) digits.  The
// integration step, which grows with the precision like 2^m, falls short
// of it above about 200 digits, so the step is refined until the rule
// reaches every digit of the working precision with a tenth to spare.
long sumnumstep(long prec) {
  long m = intnumstep(prec);
  double digits = (double)(prec - 2) * 9.6329598612473982 * 1.1;
  while (m < 30 && std::ldexp(6.9, (int)m) / (double)m < digits) m++;
  return m;
}

GEN sumnuminit_i(GEN ab, long m, long sgn, long prec) {
  if (m <= 0) m = sumnumstep(prec);
  GEN al = comp(ab, 2);
  GEN t = gtestzero(al) ? intnuminit(make_vec1(gen_m1), make_vec1(gen_1), m, prec)
                        : intnuminit(gen_0, inf_end(al), m, prec);
  t = gdup_shallow(t);
  GEN w0 = comp(t, 3);
  weigh(comp(t, 2), &w0, sgn, prec);
  t[3] = (long)w0;
  for (long side = 4; side <= 6; side += 2) {
    GEN X = comp(t, side), W = gdup_shallow(comp(t, side + 1));
    for (long k = 1; k < lg(W); k++) {
      // each kernel value leaves its garbage: keep only the weight
      ulong av = avma;
      GEN w = comp(W, k);
      weigh(comp(X, k), &w, sgn, prec);
      W[k] = (long)gc_result(av, w);
    }
    t[side + 1] = (long)W;
  }
  return t;
}

struct tail_data {
  point_fn f;
  void* E;
  GEN t0;
  int kind;  // which combination of f(t0 + it) and f(t0 - it)
};

enum { T_PLAIN, T_DIFF, T_IMAG, T_SUM, T_REAL };

GEN tail_point(GEN t, void* d) {
  tail_data* T = (tail_data*)d;
  GEN it = mulbyI(t);
  GEN u = T->f(gplus(T->t0, it), T->E);
  switch (T->kind) {
    case T_DIFF: return gminus(u, T->f(gminus(T->t0, it), T->E));
    case T_SUM: return gplus(u, T->f(gminus(T->t0, it), T->E));
    case T_IMAG: return imag(u);
    case T_REAL: return real(u);
    default: return u;
  }
}

bool is_odd(GEN n) { return typ(n) == t_INT && (int_low_word(n) & 1); }

}  // namespace

GEN sumnuminit(GEN sig, long m, long sgn, long prec) {
  ulong av = avma;
  return gerepile_copy(av, sumnuminit_i(sumnum_abscissa(sig), m, sgn, prec));
}

GEN sumnum_core(point_fn f, void* E, GEN a, GEN sig, GEN tab, long flag, long sgn, long prec) {
  ulong av = avma;
  GEN ab = sumnum_abscissa(sig);
  GEN s = comp(ab, 1), al = comp(ab, 2);
  if (typ(a) >= 10) vesk_error(e_MISC, "incorrect beginning value in sumnum");
  if (!tab || typ(tab) == t_INT) {
    // the table without the garbage of its building, which at high
    // precision is several times its size
    ulong avt = avma;
    tab = gerepile_copy(avt, sumnuminit_i(ab, tab ? int_to_word(tab) : 0, sgn, prec));
  }
  else if (!table_valid(tab) && !table_composite(tab))
    vesk_error(e_TYPE, "sumnuminit0");
  GEN N = gceil(a);
  GEN N1 = gceil(gminus(s, ghalf));
  if (gcompare(N1, gplussg(-1, N)) < 0) N1 = gplussg(-1, N);
  if (sgn < 0 && is_odd(N1)) N1 = gplussg(1, N1);
  // the terms before the line, directly
  GEN S = gen_0;
  ulong av2 = avma, lim = gc_limit(av2);
  bool neg = sgn < 0 && is_odd(N);
  for (GEN n = N; gcompare(n, N1) <= 0; n = gplussg(1, n)) {
    GEN v = f(n, E);
    S = neg ? gminus(S, v) : gplus(S, v);
    if (sgn < 0) neg = !neg;
    if (low_stack(lim)) {
      if (debugmem_level > 1) vesk_warn(e_WARNMEM, "sumnum");
      gerepile_all(av2, 2, &S, &n);
    }
  }
  tail_data T{f, E, gplus(N1, ghalf), T_PLAIN};
  bool alt = sgn < 0;
  GEN r;
  if (!gtestzero(al)) {
    T.kind = flag ? (alt ? T_REAL : T_IMAG) : (alt ? T_SUM : T_DIFF);
    r = intnum_core(tail_point, &T, gen_0, inf_end(al), tab, prec);
    if (flag)
      r = negation(r);
    else
      r = alt ? negation(gmul2n(r, -1)) : mulbyI(gmul2n(r, -1));
  } else if (!flag) {
    r = gmul2n(int_line(tail_point, &T, tab, sgn), -1);
    r = alt ? negation(r) : mulbyI(r);
  } else {
    if (!table_valid(tab)) vesk_error(e_TYPE, "sumnum");
    GEN t = gdup_shallow(tab);
    t[7] = t[5];  // marks the values as conjugate-symmetric
    T.kind = alt ? T_REAL : T_IMAG;
    r = negation(gmul2n(int_line(tail_point, &T, t, sgn), -1));
  }
  return gerepile_copy(av, gplus(S, r));
}

GEN sumnum0(entree* ep, GEN a, GEN sig, const char* expr, GEN tab, long flag, long prec) {
  var_binding bind(ep, gen_0);
  expr_at_record rec{ep, expr};
  return sumnum_core(expr_point, &rec, a, sig, tab, flag, 1, prec);
}

GEN sumnumalt0(entree* ep, GEN a, GEN sig, const char* expr, GEN tab, long flag, long prec) {
  var_binding bind(ep, gen_0);
  expr_at_record rec{ep, expr};
  return sumnum_core(expr_point, &rec, a, sig, tab, flag, -1, prec);
}

}  // namespace vesk
