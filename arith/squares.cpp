// Square tests of every type that has a meaning for them, with the root
// where one is asked for, and the square test of polynomials.
#include "arith/arith.h"
#include "arith/factoring.h"
#include "arith/modular.h"
#include "generic/generic.h"
#include "kernel/kernel.h"
#include "polynomials/polynomials.h"
#include "runtime/runtime.h"
#include "transcendental/transcendental.h"

namespace vesk {

namespace {

// Whether the odd a is a square modulo 2^d.
bool odd_square_mod_2pow(GEN a, long d) {
  if (d <= 1) return true;
  ulong r = Z_mod_word(a, 8);
  return d == 2 ? (r & 3) == 1 : r == 1;
}

// Mod(a, N), a != 0 (mod N), N > 1: a square modulo every prime power of N.
long intmod_issquare(GEN a, GEN N) {
  ulong av = avma;
  long e = Z_lvalrem_raw(N, 2, &N);
  if (e > 0) {
    GEN a1;
    long f = sgn(a) ? Z_lvalrem_raw(a, 2, &a1) : e;
    long d = e - f;
    if (d > 0 && ((f & 1) || !odd_square_mod_2pow(a1, d))) return avma = av, 0;
  }
  if (Z_equal_sword(1, N)) return avma = av, 1;
  // a is not reduced modulo the odd part: it may vanish there while its
  // valuations stay finite.
  long k = kronecker_int(a, N);
  if (k < 0) return avma = av, 0;
  if (k == 0) {
    // The primes shared by a and N: a = q^alpha u with u a unit; below the
    // full power of q in N, alpha must be even and u a square mod q.
    GEN g = Z_gcd(a, N), fa = Z_factor_full(g), P = comp(fa, 1);
    for (long i = 1; i < lg(P); i++) {
      GEN q = comp(P, i), u;
      long alpha = Z_pvalrem(a, q, &u), beta = Z_pvalrem(N, q, &N);
      if (alpha < beta && ((alpha & 1) || kronecker_int(u, q) < 0)) return avma = av, 0;
    }
    if (Z_equal_sword(1, N)) return avma = av, 1;
    a = Z_mod(a, N);
    if (kronecker_int(a, N) < 0) return avma = av, 0;
  }
  GEN P = comp(Z_factor_full(N), 1);
  for (long i = 1; i < lg(P); i++)
    if (kronecker_int(a, comp(P, i)) < 0) return avma = av, 0;
  return avma = av, 1;
}

long padic_issquare(GEN x) {
  GEN u = comp(x, 4), p = comp(x, 2);
  if (!sgn(u)) return 1;
  if (valp(x) & 1) return 0;
  if (Z_equal_sword(2, p)) {
    long r = precp(x);
    return r == 1 || odd_square_mod_2pow(u, r >= 3 ? 3 : r);
  }
  return kronecker_int(u, p) >= 0;
}

// A fraction is a square when both its parts are; the root through r.
long frac_sqrtcheck(GEN x, GEN* r) {
  GEN a, b;
  if (!Z_sqrtcheck(comp(x, 1), &a) || !Z_sqrtcheck(comp(x, 2), &b)) return 0;
  *r = gred(a, b);
  return 1;
}

// The square test of a constant term, with its exact root when the test
// computes one (integers, fractions, polynomials), else a null root.
long const_issquare(GEN c, GEN* root) {
  *root = nullptr;
  switch (typ(c)) {
    case t_INT: return Z_sqrtcheck(c, root);
    case t_POL: return pol_issquare(c, root);
    case t_FRAC: return frac_sqrtcheck(c, root);
  }
  return gtestzero(Z_issquare(c)) ? 0 : 1;
}

}  // namespace

long pol_issquare(GEN x, GEN* pr) {
  if (!sgn(x)) {
    if (pr) *pr = gdup(x);
    return 1;
  }
  if (pr) *pr = gen_0;
  if (degpol(x) & 1) return 0;
  ulong av = avma;
  GEN y;
  long v = pol_lowvaluation(x, &y);
  if (v && (degpol(y) & 1)) return avma = av, 0;
  GEN c = pol_coef(y, 0), sc = nullptr;
  if (!const_issquare(c, &sc)) return avma = av, 0;
  long vx = varn(x);
  GEN r;
  if (degpol(y) == 0) {
    if (!pr) return avma = av, 1;
    r = const_to_pol(sc ? sc : gsqrt(c, real_prec_words), vx);
  } else {
    bool unit = gtestequal_sword(1, c);
    GEN z = unit ? y : gquotient(y, c);
    GEN s = gtrunc(gsqrt(greffe(z, lg(z) + 1, 1), real_prec_words));
    if (!gtestequal(sqr(s), z)) return avma = av, 0;
    if (!pr) return avma = av, 1;
    r = unit ? s : gtimes(sc ? sc : gsqrt(c, real_prec_words), s);
  }
  *pr = gc_result(av, RgX_xshift(r, v >> 1));
  return 1;
}

GEN Z_issquare(GEN x) {
  switch (typ(x)) {
    case t_INT: return Z_sqrtcheck(x, nullptr) ? gen_1 : gen_0;
    case t_REAL: return sgn(x) < 0 ? gen_0 : gen_1;
    case t_COMPLEX: return gen_1;
    case t_FRAC: {
      ulong av = avma;
      long s = Z_sqrtcheck(Z_mul(comp(x, 1), comp(x, 2)), nullptr);
      avma = av;
      return s ? gen_1 : gen_0;
    }
    case t_INTMOD: {
      GEN a = comp(x, 2), N = comp(x, 1);
      if (!sgn(a)) return gen_1;
      return intmod_issquare(a, N) ? gen_1 : gen_0;
    }
    case t_PADIC: return padic_issquare(x) ? gen_1 : gen_0;
    case t_POL: return int_from_word(pol_issquare(x, nullptr));
    case t_SER:
      if (!sgn(x)) return gen_1;
      if (valp(x) & 1) return gen_0;
      return Z_issquare(comp(x, 2));
    case t_RFRAC: {
      ulong av = avma;
      GEN t = gtimes(comp(x, 1), comp(x, 2));
      return gc_result(av, Z_issquare(t));
    }
    case t_QFR:
    case t_QFI: return Z_issquare(comp(x, 1));
    case t_VEC:
    case t_COL:
    case t_MAT: return map_components(x, Z_issquare);
  }
  vesk_error(e_TYPE, "Z_issquare");
}

namespace {

// The square test with the root: the flag, and the root through *r when
// the answer is 1.
long issquare_root(GEN x, GEN* r) {
  ulong av = avma;
  switch (typ(x)) {
    case t_INT: return Z_sqrtcheck(x, r);
    case t_FRAC: {
      GEN q;
      if (!frac_sqrtcheck(x, &q)) return avma = av, 0;
      *r = gc_result(av, q);
      return 1;
    }
    case t_POL: return pol_issquare(x, r);
    case t_RFRAC: {
      GEN a, b;
      if (!issquare_root(comp(x, 1), &a) || !pol_issquare(comp(x, 2), &b)) return avma = av, 0;
      *r = gc_result(av, gquotient(a, b));
      return 1;
    }
  }
  vesk_error(e_ARITH);
}

}  // namespace

GEN issquare(GEN x, GEN* n) {
  if (!n) return Z_issquare(x);
  if (is_vec_type(typ(x))) {
    long l = lg(x);
    GEN f = alloc_typed((ulong)l, typ(x)), r = alloc_typed((ulong)l, typ(x));
    for (long i = 1; i < l; i++) {
      GEN ri = gen_0;
      long s = issquare_root(comp(x, i), &ri);
      compref(f, i) = s ? gen_1 : gen_0;
      compref(r, i) = s ? ri : gen_0;
    }
    *n = r;
    return f;
  }
  GEN r = nullptr;
  long s = issquare_root(x, &r);
  if (s) *n = r;
  return s ? gen_1 : gen_0;
}

}  // namespace vesk
