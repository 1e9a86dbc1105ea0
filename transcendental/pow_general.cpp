// Powers with any exponent: fractional powers of residues and p-adics
// through their roots, powers of power series through x y' = n x' y, and
// everything else as exp(n log x).
#include <cmath>

#include "arith/modular.h"
#include "arith/primality.h"
#include "generic/generic.h"
#include "kernel/kernel.h"
#include "runtime/runtime.h"
#include "transcendental/transcendental.h"
#include "transcendental/transcendental_local.h"

namespace vesk {

// Roots modulo N need a prime N: a probable-prime test decides.
void check_prime_modulus(GEN N, const char* f) {
  if (!psp_test(N)) vesk_error(e_MISC, "%s: modulus %Z is not prime", f, N);
}

// The exact b-th root of the integer n, or null when n is no b-th power.
static GEN Z_exact_root(GEN n, long b) {
  long s = sgn(n);
  if (!s) return gen_0;
  if (s < 0 && !(b & 1)) return nullptr;
  ulong av = avma;
  GEN a = Z_abs_copy(n), r;
  if (b == 2) {
    if (!Z_sqrtcheck(a, &r)) r = nullptr;
  } else if (b > Z_expo(a)) {
    // 2^b > |n|: only 1 is a b-th power there (and b may be near a word)
    r = Z_expo(a) == 0 ? gen_1 : nullptr;
  } else {
    long l = Z_expo(a) / (32 * b) + 4;
    r = ground(sqrtnr(real_from_int(a, l), b));
    if (!Z_equal(Z_pow_word(r, (ulong)b), a)) r = nullptr;
  }
  if (!r) {
    avma = av;
    return nullptr;
  }
  if (s < 0) r = Z_neg_copy(r);
  return gc_result(av, r);
}

// The exact b-th root of a rational c, or null.
static GEN Q_exact_root(GEN c, long b) {
  if (typ(c) == t_INT) return Z_exact_root(c, b);
  if (typ(c) != t_FRAC) return nullptr;
  ulong av = avma;
  GEN n = Z_exact_root(comp(c, 1), b);
  GEN d = n ? Z_exact_root(comp(c, 2), b) : nullptr;
  if (!d) {
    avma = av;
    return nullptr;
  }
  return gc_result(av, make_frac(n, d));
}

// ---------------------------------------------------------------------------
// Powers of series.

// x^n for a series of valuation 0 with constant term 1: the result y
// satisfies x y' = n x' y, that is i y_i = sum ((n + 1) j - i) x_j y_(i-j).
static GEN ser_pow_one(GEN x, GEN n) {
  long l = lg(x), d = 0;
  for (long i = l - 1; i >= 3; i--)
    if (!gtestexact0(comp(x, i))) {
      d = i - 2;
      break;
    }
  GEN y = ser_alloc(l, varn(x), 0);
  y[2] = (long)gen_1;
  GEN n1 = gplussg(1, n);
  for (long i = 1; i + 2 < l; i++) {
    ulong av = avma;
    GEN s = gen_0;
    long top = i < d ? i : d;
    for (long j = 1; j <= top; j++) {
      GEN xj = comp(x, j + 2);
      if (gtestexact0(xj)) continue;
      GEN f = gplussg(-i, gmulsg(j, n1));
      s = gplus(s, gtimes(f, gtimes(xj, comp(y, i - j + 2))));
    }
    y[i + 2] = (long)gc_result(av, gquotgs(s, i));
  }
  return y;
}

GEN ser_pow(GEN x, GEN n, long p) {
  ulong av = avma;
  if (gvar(n) <= varn(x)) return gc_result(av, gexp(gtimes(n, glog(x, p)), p));
  GEN c = comp(x, 2);
  if (gtestequal_sword(1, c) && gtestexact0(gplussg(-1, c))) return gc_result(av, ser_pow_one(x, n));
  GEN y = gquotient(x, c);
  if (typ(y) != t_SER) vesk_error(e_TYPE, "ser_pow");
  y = gdup_shallow(y);
  y[2] = (long)gen_1;
  GEN cn = nullptr;
  if (typ(n) == t_FRAC && (typ(c) == t_INT || typ(c) == t_FRAC)) {
    GEN b = comp(n, 2);
    GEN r = lgefint(b) == 3 ? Q_exact_root(c, int_to_word(b)) : nullptr;
    if (r) cn = gpow_Z(r, comp(n, 1));
  }
  if (!cn) cn = gpow(c, n, p);
  return gc_result(av, gtimes(cn, gpow(y, n, p)));
}

GEN ser_pow_frac(GEN x, GEN q, long p) {
  long v = valp(x), w;
  GEN d = comp(q, 2);
  ulong av = avma;
  GEN W = gmulsg(v, q);
  if (gtestzero(x)) {
    // the zero O(t^ceil(v q))
    GEN c = gceil(W);
    if (typ(c) != t_INT || lgefint(c) > 3 || ((ulong)c[2] & 0x80000000UL))
      vesk_error(e_MISC, "valuation overflow in sqrtn");
    w = int_to_word(c);
    avma = av;
    return zero_ser(varn(x), w);
  }
  if (typ(W) != t_INT) vesk_error(e_MISC, "%Z should divide valuation (= %ld) in sqrtn", d, v);
  if (lgefint(W) > 3 || ((ulong)W[2] & 0x80000000UL)) vesk_error(e_MISC, "valuation overflow in sqrtn");
  w = int_to_word(W);
  GEN y = gdup_shallow(x);
  set_valp(y, 0);
  GEN z = ser_pow(y, q, p);
  if (typ(z) == t_SER) {
    if (w < -(long)VALP_BIAS || w >= (long)VALP_BIAS) vesk_error(e_VALPOVF);
    z = gdup_shallow(z);
    set_valp(z, w);
    return gc_result(av, z);
  }
  return gc_result(av, gtimes(z, gpow_word(pol_x(varn(x)), w)));
}

// ---------------------------------------------------------------------------
// The power.

static GEN pow_map(GEN x, GEN n, long p) {
  long l = lg(x);
  GEN z = alloc_typed((ulong)l, typ(x));
  for (long i = 1; i < l; i++) z[i] = (long)gpow(comp(x, i), n, p);
  return z;
}

static GEN pow_series(GEN x, GEN n, long p) {
  if (typ(n) == t_FRAC) return ser_pow_frac(x, n, p);
  if (valp(x)) vesk_error(e_MISC, "gpow: need integer exponent if series valuation != 0");
  if (lg(x) == 2) return gdup(x);
  return ser_pow(x, n, p);
}

// The exponents a zero may take: their real part must be positive.
static void pow_zero_check(GEN n) {
  long tn = typ(n);
  if (tn == t_INTMOD || tn == t_PADIC || tn >= t_POL) vesk_error(e_MISC, "gpow: 0 to a forbidden power");
  ulong av = avma;
  if (gsigne(real(n)) <= 0) vesk_error(e_MISC, "gpow: 0 to a non positive exponent");
  avma = av;
}

// 0^n: exact zeros stay exact; an inexact zero of exponent e becomes a real
// zero of exponent e Re(n).
static GEN pow_zero(GEN x, GEN n) {
  pow_zero_check(n);
  if (!ginexact(x)) return gdup(x);
  ulong av = avma;
  double e = std::round((double)gexpo(x) * any_to_double(gtofp(real(n), 3)));
  if (std::fabs(e) >= (double)(1L << 29)) vesk_error(e_MISC, "gpow: underflow or overflow");
  avma = av;
  return real_zero_expo((long)e);
}

static GEN pow_intmod(GEN x, GEN n) {
  GEN N = comp(x, 1);
  check_prime_modulus(N, "gpow");
  ulong av = avma;
  GEN r = Fp_sqrtn(comp(x, 2), comp(n, 2), N, nullptr);
  if (!r) vesk_error(e_MISC, "gpow: nth-root does not exist");
  r = Fp_power(r, comp(n, 1), N);
  return gc_result(av, make_intmod(r, Z_copy(N)));
}

static GEN pow_padic(GEN x, GEN n) {
  ulong av = avma;
  GEN b = comp(n, 2);
  GEN r = Z_equal_sword(2, b) ? padic_sqrt(x) : padic_sqrtn(x, b, nullptr);
  if (!r) vesk_error(e_MISC, "gpow: nth-root does not exist");
  return gc_result(av, gpow_Z(r, comp(n, 1)));
}

GEN gpow(GEN x, GEN n, long p) {
  long tn = typ(n), tx = typ(x);
  if (tn == t_INT) return gpow_Z(x, n);
  if (tx == t_VEC || tx == t_COL || tx == t_MAT) return pow_map(x, n, p);
  if (tx == t_POL || tx == t_RFRAC || tx == t_SER) {
    ulong av = avma;
    return gc_result(av, pow_series(ser_of(x, "gpow"), n, p));
  }
  if (gtestzero(x)) {
    // a p-adic zero has its roots: O(p^v)^(a/b) is O(p^ceil(v/b))^a
    if (!(tx == t_PADIC && tn == t_FRAC)) return pow_zero(x, n);
    pow_zero_check(n);
  }
  if (tn == t_FRAC && tx == t_INTMOD) return pow_intmod(x, n);
  if (tn == t_FRAC && tx == t_PADIC) return pow_padic(x, n);
  ulong av = avma;
  long q = precision_of(n);
  if (!q) q = p;
  // e^(n log x) multiplies the rounding of n log x by its size: one more
  // word keeps the result to the last bit of q words
  GEN y = gexp(gtimes(extend_real(n, q + 1), glog(extend_real(x, q + 1), q + 1)), q + 1);
  return gc_result(av, shorten_real(y, q));
}

}  // namespace vesk
