// The exponential, the logarithm, sine and cosine and the square root on
// every type: reals through their kernels, complex numbers through real
// parts, p-adics through their series, power series through the
// differential equations of the functions, and the rest through transc.
#include "arith/modular.h"
#include "generic/generic.h"
#include "kernel/kernel.h"
#include "runtime/runtime.h"
#include "transcendental/transcendental.h"
#include "transcendental/transcendental_local.h"

namespace vesk {

GEN ser_of(GEN x, const char* f) {
  GEN y = gtoser_default(x);
  if (!y) vesk_error(e_TYPE, f);
  return y;
}

// A real delivered at no more than p words (a shorter one keeps its length).
static GEN real_at_most(GEN y, long p) { return lg(y) > p ? real_from_real(y, p) : y; }

// The precision of a number, or p when it is exact.
static long prec_or(GEN x, long p) {
  long q = precision_of(x);
  return q ? q : p;
}

// Coefficient k (the exponent, from the valuation v) of the series x, 0
// beyond its stored coefficients.
static GEN ser_coef(GEN x, long k) {
  long i = k - valp(x);
  return (i < 0 || i + 2 >= lg(x)) ? gen_0 : comp(x, i + 2);
}

// The exponent of the last nonzero coefficient of a series.
static long ser_last(GEN x) {
  for (long i = lg(x) - 1; i >= 2; i--)
    if (!gtestexact0(comp(x, i))) return valp(x) + i - 2;
  return valp(x);
}

// x with its constant term replaced by an exact zero, normalised.
static GEN ser_drop_constant(GEN x) {
  GEN y = gdup_shallow(x);
  y[2] = (long)gen_0;
  return normalize(y);
}

// ---------------------------------------------------------------------------
// The exponential.

// e^x for a series of positive valuation: e' = x' e, term by term.
static GEN serexp_positive(GEN x) {
  long v = valp(x), l = lg(x) + v, d = ser_last(x);
  GEN e = ser_alloc(l, varn(x), 0);
  e[2] = (long)gen_1;
  for (long i = 1; i < v; i++) e[2 + i] = (long)gen_0;
  for (long i = v; i + 2 < l; i++) {
    ulong av = avma;
    GEN s = gen_0;
    long top = i < d ? i : d;
    for (long k = v; k <= top; k++) {
      GEN xk = ser_coef(x, k);
      if (!gtestexact0(xk)) s = gplus(s, gmulsg(k, gtimes(xk, comp(e, 2 + i - k))));
    }
    e[2 + i] = (long)gc_result(av, gquotgs(s, i));
  }
  return e;
}

GEN serexp(GEN x, long p) {
  long v = valp(x);
  if (v < 0) vesk_error(e_NEGEXP, "gexp");
  if (gtestzero(x)) return gplussg(1, x);
  if (v > 0) return serexp_positive(x);
  ulong av = avma;
  GEN c = comp(x, 2);
  GEN y = ser_drop_constant(x);
  GEN r = gtestzero(y) ? gplussg(1, y) : serexp_positive(y);
  return gc_result(av, gtimes(gexp(c, p), r));
}

// 1 + x (1 + x/2 (1 + ... (1 + x/n))), n terms.
static GEN padic_exp_sum(GEN x, long n) {
  ulong av = avma;
  GEN y = gen_1;
  for (long k = n; k >= 1; k--) y = gplussg(1, gquotgs(gtimes(y, x), k));
  return gc_result(av, y);
}

GEN gexp(GEN x, long p) {
  switch (typ(x)) {
    case t_REAL:
      return R_exp(x);
    case t_COMPLEX: {
      ulong av = avma;
      GEN r = gexp(comp(x, 1), p);
      if (gtestzero(r)) return gc_result(av, make_complex(r, r));
      GEN s, c;
      gsincos(comp(x, 2), &s, &c, p);
      return gc_result(av, make_complex(gtimes(r, c), gtimes(r, s)));
    }
    case t_PADIC: {
      if (!sgn(comp(x, 4))) return gplussg(1, x);
      long n = padic_exp_terms(x);
      if (n < 0) vesk_error(e_MISC, "p-adic argument out of range in gexp");
      return padic_exp_sum(x, n);
    }
    case t_INTMOD:
      vesk_error(e_TYPE, "gexp");
    case t_POL:
    case t_RFRAC:
    case t_SER: {
      ulong av = avma;
      return gc_result(av, serexp(ser_of(x, "gexp"), p));
    }
    default:
      return transc(gexp, x, p);
  }
}

// ---------------------------------------------------------------------------
// Sine and cosine.

// sin and cos of a series of positive valuation v: s' = c y', c' = -s y'.
static void sincos_positive(GEN y, GEN* ps, GEN* pc) {
  long v = valp(y), ls = lg(y), lc = lg(y) + 2 * v, d = ser_last(y), w = varn(y);
  GEN s = ser_alloc(ls, w, v), c = ser_alloc(lc, w, 0);
  c[2] = (long)gen_1;
  auto sc = [&](long n) { return n < v || n - v + 2 >= ls ? gen_0 : comp(s, n - v + 2); };
  for (long n = 1; n + 2 < lc || n - v + 2 < ls; n++) {
    // c_n from s_(n-k), s_n from c_(n-k): both involve earlier terms only
    ulong av = avma;
    if (n + 2 < lc) {
      GEN t = gen_0;
      for (long k = v; k <= d && k <= n; k++) {
        GEN a = sc(n - k), yk = ser_coef(y, k);
        if (!gtestexact0(a) && !gtestexact0(yk)) t = gplus(t, gmulsg(k, gtimes(yk, a)));
      }
      c[n + 2] = (long)gc_result(av, negation(gquotgs(t, n)));
    }
    if (n >= v && n - v + 2 < ls) {
      av = avma;
      GEN t = gen_0;
      for (long k = v; k <= d && k <= n; k++) {
        GEN a = comp(c, n - k + 2), yk = ser_coef(y, k);
        if (!gtestexact0(a) && !gtestexact0(yk)) t = gplus(t, gmulsg(k, gtimes(yk, a)));
      }
      s[n - v + 2] = (long)gc_result(av, gquotgs(t, n));
    }
  }
  *ps = s;
  *pc = c;
}

static void sincos_series(GEN y, GEN* s, GEN* c, long p) {
  if (gtestzero(y)) {
    *s = gdup(y);
    *c = gplussg(1, y);
    return;
  }
  long v = valp(y);
  if (v < 0) vesk_error(e_MISC, "non zero exponent in gsincos");
  if (2 * v + 2 > lg(y)) {
    *s = gdup(y);
    *c = gplussg(1, gmul2n(negation(sqr(y)), -1));
    return;
  }
  if (v > 0) {
    sincos_positive(y, s, c);
    return;
  }
  GEN y1 = ser_drop_constant(y), s0, c0, s1, c1;
  gsincos(comp(y, 2), &s0, &c0, p);
  if (gtestzero(y1)) {
    s1 = gdup(y1);
    c1 = gplussg(1, y1);
  } else {
    sincos_positive(y1, &s1, &c1);
  }
  *s = gplus(gtimes(c0, s1), gtimes(s0, c1));
  *c = gminus(gtimes(c0, c1), gtimes(s0, s1));
}

// cosh and sinh of the real b: sinh from e^b - cosh b would cancel all the
// digits of a small b, the real sinh keeps them.
static void cosh_sinh(GEN b, long q, GEN* ch, GEN* sh) {
  *ch = gch(b, q);
  *sh = gsh(b, q);
}

void gsincos(GEN x, GEN* s, GEN* c, long p) {
  ulong av = avma;
  switch (typ(x)) {
    case t_INT:
    case t_FRAC:
      R_sincos_helper(gtofp(x, p), s, c);
      *s = real_at_most(*s, p);
      *c = real_at_most(*c, p);
      break;
    case t_REAL:
      R_sincos_helper(x, s, c);
      return;
    case t_COMPLEX: {
      long q = prec_or(x, p);
      GEN ch, sh, sa, ca;
      cosh_sinh(comp(x, 2), q, &ch, &sh);
      gsincos(comp(x, 1), &sa, &ca, q);
      *s = make_complex(gtimes(sa, ch), gtimes(ca, sh));
      *c = make_complex(gtimes(ca, ch), negation(gtimes(sa, sh)));
      break;
    }
    case t_QUAD:
      gsincos(quad_to_real(x, p), s, c, p);
      break;
    default:
      sincos_series(ser_of(x, "gsincos"), s, c, p);
      break;
  }
  GEN* vars[] = {s, c};
  gerepile_many(av, vars, 2);
}

// x^2/(k(k+1)) (sine) or x^2/(k(k-1)) (cosine) nested from the largest
// even k <= n down to 2.
static GEN padic_trig(GEN x, bool sine, const char* f) {
  long n = padic_exp_terms(x);
  if (n < 0) vesk_error(e_MISC, "p-adic argument out of range in %s", f);
  ulong av = avma;
  GEN x2 = gtimes(x, x), y = gen_1;
  for (long k = n & ~1L; k >= 2; k -= 2)
    y = gplussg(1, negation(gquotgs(gtimes(y, x2), sine ? k * (k + 1) : k * (k - 1))));
  return gc_result(av, sine ? gtimes(y, x) : y);
}

// x + a real zero of exponent -32(p - 2): a real with p words after the
// binary point.
static GEN exact_to_real(GEN x, long p) { return gplus(x, real_zero_prec(p)); }

// The sine (sine set) or the cosine of x.
static GEN sin_or_cos(GEN x, long p, bool sine) {
  const char* name = sine ? "gsin" : "gcos";
  ulong av = avma;
  switch (typ(x)) {
    case t_INT:
    case t_FRAC: {
      GEN y = exact_to_real(x, p);
      return gc_result(av, real_at_most(sine ? R_sin(y) : R_trig_helper(y), p));
    }
    case t_REAL:
      return sine ? R_sin(x) : R_trig_helper(x);
    case t_INTMOD:
      vesk_error(e_TYPE, name);
    case t_PADIC:
      if (!sgn(comp(x, 4))) return sine ? gdup(x) : gplussg(1, x);
      return padic_trig(x, sine, name);
    case t_COMPLEX: {
      GEN s, c;
      gsincos(x, &s, &c, p);
      return gc_result(av, sine ? s : c);
    }
    case t_POL:
    case t_RFRAC:
    case t_SER: {
      GEN y = ser_of(x, name);
      if (gtestzero(y)) return gc_result(av, sine ? gdup(y) : gplussg(1, y));
      if (valp(y) < 0) vesk_error(e_NEGEXP, name);
      GEN s, c;
      gsincos(y, &s, &c, p);
      return gc_result(av, sine ? s : c);
    }
    default:
      return transc(sine ? gsin : gcos, x, p);
  }
}

GEN gsin(GEN x, long p) { return sin_or_cos(x, p, true); }
GEN gcos(GEN x, long p) { return sin_or_cos(x, p, false); }

// ---------------------------------------------------------------------------
// The logarithm.

// The AGM of 1 and a real or complex x.
GEN agm1_generic(GEN x, long p) {
  long q = prec_or(x, p);
  ulong av = avma;
  GEN a = gmul2n(gplus(real_one(q), x), -1), P = x;
  const long stop = 5 - 32 * (q - 2);
  for (;;) {
    GEN g = gsqrt(P, q);
    // a zero geometric mean stays zero: the means meet at 0
    if (gtestzero(g)) return gc_result(av, g);
    GEN d = gminus(g, a);
    if (gtestzero(d) || gexpo(d) - gexpo(g) < stop) break;
    GEN a1 = gmul2n(gplus(a, g), -1);
    P = gtimes(a, g);
    a = a1;
    GEN* vars[] = {&a, &P};
    gerepile_many(av, vars, 2);
  }
  return gc_result(av, a);
}

GEN logagm_complex(GEN x, long p) {
  ulong av = avma;
  long w = p + 1;
  bool neg = gsigne(comp(x, 1)) < 0;
  if (neg) x = negation(x);
  GEN y = complex_to_reals(gtofp(x, w), w);
  GEN a = comp(y, 1), b = comp(y, 2);
  GEN R, I;
  if (!sgn(a)) {
    R = mplog_abs(b);
    I = Pi_mul2n(-1, w);
    if (sgn(b) < 0) set_sgn(I, -1);
  } else {
    long m = 16 * (p - 1), ea = expo(a), eb = expo(b), s;
    if (!sgn(b) || eb < ea) {
      s = m - ea;
    } else {
      s = m - eb;
    }
    set_expo(a, ea + s);
    if (sgn(b)) set_expo(b, eb + s);
    GEN A = agm1_generic(gquotient(int_from_word(4), y), w);
    GEN z = gquotient(Pi_mul2n(-1, w), A);
    R = gminus(real(z), gmulsg(s, log2_const(w)));
    I = imag(z);
  }
  if (neg) I = gsigne(I) <= 0 ? gplus(I, Pi(w)) : gminus(I, Pi(w));
  return gc_result(av, make_complex(gtofp(R, p), gtofp(I, p)));
}

// log of a series of valuation 0: the integral of y'/y plus log y_0.
static GEN log_series(GEN y, long p) {
  if (gtestzero(y) || valp(y)) vesk_error(e_MISC, "log is not meromorphic at 0");
  GEN r = intformal(ser_div(ser_deriv(y), y), varn(y));
  GEN c = comp(y, 2);
  return gtestone(c) ? r : gplus(r, glog(c, p));
}

GEN glog(GEN x, long p) {
  switch (typ(x)) {
    case t_REAL: {
      long s = sgn(x);
      if (!s) vesk_error(e_MISC, "zero argument in mplog");
      if (s > 0) return mplog_abs(x);
      ulong av = avma;
      GEN L = mplog_abs(x);
      return gc_result(av, make_complex(L, Pi(lg(x))));
    }
    case t_PADIC:
      return palog(x);
    case t_COMPLEX: {
      GEN a = comp(x, 1), b = comp(x, 2);
      if (gtestzero(b)) return glog(a, p);
      if (p > clog_limit) return logagm_complex(x, p);
      ulong av = avma;
      GEN n = gplus(sqr(a), sqr(b));
      GEN r = gmul2n(glog(n, p), -1);
      return gc_result(av, make_complex(r, garg(x, p)));
    }
    case t_INTMOD:
      vesk_error(e_TYPE, "glog");
    case t_POL:
    case t_RFRAC:
    case t_SER: {
      ulong av = avma;
      return gc_result(av, log_series(ser_of(x, "glog"), p));
    }
    default:
      return transc(glog, x, p);
  }
}

// ---------------------------------------------------------------------------
// The square root.

GEN gsqrt(GEN x, long p) {
  switch (typ(x)) {
    case t_INTMOD: {
      GEN N = comp(x, 1);
      check_prime_modulus(N, "gsqrt");
      ulong av = avma;
      GEN r = Fp_sqrt(comp(x, 2), N);
      if (!r) vesk_error(e_NONRESIDUE);
      return gc_result(av, make_intmod(r, Z_copy(N)));
    }
    case t_REAL:
      return sqrtr(x);
    case t_PADIC:
      return padic_sqrt(x);
    case t_COMPLEX: {
      GEN a = comp(x, 1), b = comp(x, 2);
      if (gtestexact0(b)) return gsqrt(a, p);
      ulong av = avma;
      GEN r = gsqrt(gplus(sqr(a), sqr(b)), p);
      if (gtestzero(r)) {
        GEN t = sqrtr(r);
        return gc_result(av, make_complex(t, t));
      }
      GEN t;
      if (gsigne(a) < 0) {
        t = sqrtr(gmul2n(gminus(r, a), -1));
        if (gsigne(b) < 0) t = negation(t);
        return gc_result(av, make_complex(gquotient(b, gmul2n(t, 1)), t));
      }
      t = sqrtr(gmul2n(gplus(r, a), -1));
      return gc_result(av, make_complex(t, gquotient(b, gmul2n(t, 1))));
    }
    case t_POL:
    case t_RFRAC:
    case t_SER: {
      ulong av = avma;
      GEN h = make_frac(gen_1, gen_2);
      return gc_result(av, ser_pow_frac(ser_of(x, "gsqrt"), h, p));
    }
    default:
      return transc(gsqrt, x, p);
  }
}

}  // namespace vesk
