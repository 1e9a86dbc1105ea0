// Modular and theta functions of a point tau of the upper half-plane:
// Dedekind's eta (the q-product alone, or with q^(1/24) after reduction to
// the fundamental domain), the invariant j, Weber's functions, and Jacobi's
// sine theta with its odd derivatives at zero.
#include "generic/generic.h"
#include "kernel/kernel.h"
#include "linalg/linalg.h"
#include "runtime/runtime.h"
#include "transcendental/transcendental.h"
#include "transcendental/transcendental_local.h"

namespace vesk {

static void check_upper_half_plane(GEN x) {
  if (typ(x) != t_COMPLEX || gsigne(comp(x, 2)) <= 0)
    vesk_error(e_MISC, "argument must belong to upper half-plane");
}

// A p-adic argument is taken as q itself and handed back uncopied, and types from t_POL up become
// a power series in q. Other types are read as tau and give e^(2 pi i tau), since C_helper2 is 2
// pi i.
GEN tau_to_q(GEN x, long p) {
  if (typ(x) == t_PADIC) return x;
  ulong av = avma;
  if (typ(x) >= t_POL) {
    GEN s = gtoser_default(x);
    if (!s) vesk_error(e_MISC, "bad argument for modular function");
    return s;
  }
  if (typ(x) == t_QUAD) x = quad_to_real(x, p);
  check_upper_half_plane(x);
  long l = scalar_precision(x);
  if (!l) l = p;
  return gc_result(av, gexp(gtimes(C_helper2(l), x), l));
}

// The product of (1 - q^n), n >= 1, by the pentagonal numbers: the terms
// -q, -q^2, q^5, q^7, -q^12, -q^15, ...
GEN eta_qproduct(GEN q) {
  long t = typ(q), l = 0, nq = 0;
  if (t == t_PADIC || t == t_SER) {
    // The powers of q must tend to zero for the product to converge, which for a p-adic number or
    // a series means a strictly positive valuation.
    if (gtestzero(q) || valp(q) <= 0) vesk_error(e_MISC, "non-positive valuation in eta");
    if (t == t_SER) nq = lg(q) - 2;
  } else
    l = scalar_precision(q);
  ulong av = avma, lim = gc_limit(av, 3);  // seven eighths of the free space used
  GEN y = gen_1, Q = gen_1, P = gen_1;
  for (;;) {
    // A pass adds two terms, with Q = q^(n-1) and P the last term added. From P = Q = 1: tt = -q,
    // then Q = q and P = -q^2; the next pass gives tt = q^5, Q = q^2, P = q^7.
    GEN tt = negation(gtimes(gtimes(P, q), sqr(Q)));
    y = gplus(y, tt);
    Q = gtimes(Q, q);
    P = gtimes(tt, Q);
    GEN y1 = gplus(y, P);
    bool stop;
    if (t == t_PADIC)
      stop = gtestequal(y1, y);
    else if (t == t_SER)
      stop = gtestzero(P) || valp(P) >= nq;
    else
      stop = gtestzero(P) || gexpo(P) - gexpo(y1) < -32 * (l - 2);
    y = y1;
    if (stop) break;
    if (low_stack(lim)) {
      if (debugmem_level > 1) vesk_warn(e_WARNMEM, "eta");
      gerepile_all(av, 3, &y, &Q, &P);
    }
  }
  return gc_result(av, y);
}

// e^(2 pi i T / 24) from square roots: the octant symmetries reduce T to
// 0 .. 3, whose cosines and sines are known in radicals.
static GEN root24(long T, long l) {
  // T must lie in 0 .. 23. For T = 17 (255 degrees) the folds give 7, 5, 1; the 15-degree pair is
  // then swapped and both signs change, giving -sin 15 and -cos 15.
  bool b1 = T > 12;
  if (b1) T = 24 - T;
  bool b2 = T > 6;
  if (b2) T = 12 - T;
  bool b3 = T > 3;
  if (b3) T = 6 - T;
  GEN c, s;
  GEN s3 = R_sqrt_abs(real_from_word(3, l));
  switch (T) {
    case 0: c = gen_1; s = gen_0; break;
    case 1:
      // cos 15 = sqrt((1 + cos 30) / 2), and sin 15 = 1 / (4 cos 15) because 2 sin 15 cos 15 = sin
      // 30 = 1/2.
      c = R_sqrt_abs(gmul2n(gplus(gen_1, gmul2n(s3, -1)), -1));
      s = gmul2n(inverse(c), -2);
      break;
    case 2:
      c = gmul2n(s3, -1);
      s = gmul2n(real_one(l), -1);
      break;
    default:
      c = s = inverse(R_sqrt_abs(real_from_word(2, l)));
  }
  // The folds are undone last to first: the swap has to precede the sign changes, or the minus
  // would land on the wrong component.
  if (b3) {
    GEN w = c;
    c = s;
    s = w;
  }
  if (b2) c = negation(c);
  if (b1) s = negation(s);
  return make_complex(c, s);
}

// Moves x towards the fundamental domain by translations and inversions, keeping eta(original) = U
// e^(2 pi i T/24) eta(x), then evaluates the q-product there, where q is small and few terms are
// needed.
GEN trueeta(GEN x, long p) {
  if (typ(x) >= t_POL) vesk_error(e_TYPE, "trueeta");
  ulong av = avma;
  if (typ(x) == t_QUAD) x = quad_to_real(x, p);
  check_upper_half_plane(x);
  long l = scalar_precision(x);
  if (!l) l = p;
  x = gtofp(x, l);
  long T = 0;
  // The bound sits just under 1 so that a point on the unit circle, such as x = i, is accepted
  // despite rounding and not inverted back and forth.
  GEN U = gen_1, bound = dbltor(0.99999999);
  for (int iter = 0;; iter++) {
    if (iter > 10000) vesk_error(e_MISC, "trueeta: the reduction does not end");
    GEN n = ground(comp(x, 1));
    if (sgn(n)) {
      x = gminus(x, n);
      // eta(x + n) = e^(2 pi i n/24) eta(x), so the shifts matter modulo 24 alone and can be
      // summed in a word.
      T = (T + (long)Z_mod_word(Z_mod(n, int_from_word(24)), 24)) % 24;
    }
    if (gcompare(gplus(sqr(comp(x, 1)), sqr(comp(x, 2))), bound) > 0) break;
    // eta(-1/x) = sqrt(-i x) eta(x) is applied with the new x, so the inversion must come before
    // the factor is computed.
    x = negation(inverse(x));
    U = gtimes(U, gsqrt(mulbymI(x), l));
  }
  if (T) U = gtimes(U, root24(T, l));
  GEN q24 = gexp(gquotgs(gtimes(C_helper2(l), x), 24), l);
  GEN R = gtimes(q24, U);
  // 24 gexpo(q24) estimates the exponent of q. Below the working precision the product would round
  // to 1 and is skipped.
  if (24 * gexpo(q24) >= -32 * (l - 2)) R = gtimes(R, eta_qproduct(gpow_word(q24, 24)));
  return gc_result(av, R);
}

GEN eta_flag(GEN x, long flag, long p) {
  if (flag) return trueeta(x, p);
  ulong av = avma;
  return gc_result(av, eta_qproduct(tau_to_q(x, p)));
}

GEN jell(GEN x, long p) {
  ulong av = avma;
  if (typ(x) == t_PADIC || typ(x) >= t_POL) {
    GEN q = tau_to_q(x, p);
    // With t = 4096 q h^24, j = (t + 16)^3 / t, expanded below as t^2 + 48t + 768 + 4096/t. The
    // factor q stands in for the q^(1/24) parts that eta_qproduct leaves out.
    GEN h = gquotient(eta_qproduct(sqr(q)), eta_qproduct(q));
    GEN t = gtimes(q, gpow_word(gmul2n(sqr(h), 1), 12));
    GEN j = gplus(gplus(sqr(t), gmulsg(48, t)), gplussg(768, gquotient(int_from_word(4096), t)));
    return gc_result(av, j);
  }
  // Same identity with the full eta: for s = r^8 and t = 4096 s^3, (t + 16)^3 / t equals (256 s^2
  // + 1/s)^3.
  GEN r = gquotient(trueeta(gmul2n(x, 1), p), trueeta(x, p));
  GEN s = sqr(sqr(sqr(r)));
  return gc_result(av, gpow_word(gplus(gmulsg(256, sqr(s)), inverse(s)), 3));
}

GEN weber_flag(GEN x, long flag, long p) {
  ulong av = avma;
  GEN e = trueeta(x, p), r;
  switch (flag) {
    case 0: {
      GEN a = gquotient(trueeta(gmul2n(gplussg(1, x), -1), p), e);
      GEN w = Pi(p);
      w = gquotgs(w, -24);
      r = gtimes(C_expi_helper(w), a);
      break;
    }
    case 1: r = gquotient(trueeta(gmul2n(x, -1), p), e); break;
    case 2: r = gtimes(gsqrt(int_from_word(2), p), gquotient(trueeta(gmul2n(x, 1), p), e)); break;
    default: vesk_error(e_FLAG, "weber");
  }
  return gc_result(av, r);
}

// ---------------------------------------------------------------------------
// Theta.

// The nome at its working precision: q at the smaller nonzero precision of
// q and z (p when both are exact); |q| < 1 or error.
static GEN theta_nome(GEN q, GEN z, long p, long* l) {
  long a = scalar_precision(q), b = z ? scalar_precision(z) : 0;
  *l = a && b ? (a < b ? a : b) : (a ? a : (b ? b : p));
  q = gtofp(q, *l);
  // the series in q^(j(j+1)) diverges on and outside the unit circle
  if (gexpo(q) >= 0 || gcomparesg(1, gnorm(q)) <= 0) vesk_error(e_MISC, "q >= 1 in theta");
  return q;
}

// Sums 2 q^(1/4) (-1)^j q^(j(j+1)) sin((2j+1)z) over j >= 0, after shifting z by a multiple of i
// log q so that the sines stay small against the powers of q.
GEN theta(GEN q, GEN z, long p) {
  ulong av = avma;
  long l;
  q = theta_nome(q, z, p, &l);
  z = gtofp(z, l);
  long k = 0;
  GEN zp = z;
  if (typ(z) == t_COMPLEX && !gtestzero(comp(z, 2))) {
    GEN L = glog(q, l);
    GEN ratio = gquotient(comp(z, 2), real(L));
    // k is Im z / Re L rounded to the nearest integer, leaving |Im zp| at most |Re L| / 2. With Re
    // L = -1 and Im z = 2.3, k = -2 and Im zp = 0.3.
    k = gtolong(gfloor(gplus(ratio, ghalf)));
    if (k) zp = gminus(z, mulbyI(gmulsg(k, L)));
  }
  GEN y = gsin(zp, l), Q = gen_1, q2 = sqr(q), P = negation(q2);
  const long stop = -32 * (l - 2);
  for (long n = 3;; n += 2) {
    // Q runs through -q^2, q^6, -q^12, ... as P, itself -q^2, -q^4, -q^6, ..., supplies the ratio
    // of neighbours.
    Q = gtimes(Q, P);
    P = gtimes(P, q2);
    GEN t = gtimes(Q, gsin(gmulsg(n, zp), l));
    y = gplus(y, t);
    if (gtestzero(t) || gexpo(t) < stop) break;
  }
  if (k) {
    // Quasi-periodicity undoes the shift by the factor (-1)^k q^(k^2) e^(2ikz), in which z is the
    // unshifted argument.
    y = gtimes(y, gtimes(gpow_word(q, k * k), gexp(mulbyI(gmulsg(2 * k, z)), l)));
    if (k & 1) y = negation(y);
  }
  return gc_result(av, gtimes(gmul2n(gsqrt(gsqrt(q, l), l), 1), y));
}

GEN thetanullk(GEN q, long k, long p) {
  if (k < 0) vesk_error(e_MISC, "thetanullk: negative order of derivation");
  ulong av = avma;
  long l;
  q = theta_nome(q, nullptr, p, &l);
  // Theta is odd in z, so derivatives of even order vanish at 0. The nome is checked first, so a
  // bad q still raises its error.
  if (!(k & 1)) {
    avma = av;
    return gen_0;
  }
  GEN y = gen_1, Q = gen_1, q2 = sqr(q), P = negation(q2);
  const long stop = -32 * (l - 2);
  for (long n = 3;; n += 2) {
    Q = gtimes(Q, P);
    P = gtimes(P, q2);
    GEN t = gtimes(Q, Z_pow_words((ulong)n, (ulong)k));
    y = gplus(y, t);
    if (gtestzero(t) || gexpo(t) < stop) break;
  }
  y = gtimes(gmul2n(gsqrt(gsqrt(q, l), l), 1), y);
  // The k-th derivative of sin(nz) at 0 is n^k for k = 1 mod 4 and -n^k for k = 3 mod 4.
  if ((k & 3) == 3) y = negation(y);
  return gc_result(av, y);
}

// Entry i is the derivative of order 2i - 1 at zero; one pass over the series serves all k
// entries.
GEN thetanull_vec(GEN q, long k, long p) {
  ulong av = avma;
  long l;
  q = theta_nome(q, nullptr, p, &l);
  GEN y = alloc_typed((ulong)k + 1, t_VEC);
  for (long i = 1; i <= k; i++) y[i] = (long)gen_1;
  GEN Q = gen_1, q2 = sqr(q), P = negation(q2);
  const long stop = -32 * (l - 2);
  for (long n = 3;; n += 2) {
    Q = gtimes(Q, P);
    P = gtimes(P, q2);
    GEN n2 = Z_mul_swords(n, n), t = gtimes(Q, int_from_word(n));
    for (long i = 1; i <= k; i++) {
      y[i] = (long)gplus(comp(y, i), t);
      if (i < k) t = gtimes(t, n2);
    }
    // t still holds the highest power, n^(2k-1), because the last multiplication by n^2 is
    // skipped; the entry with the largest term thus decides the stop.
    if (gtestzero(t) || gexpo(t) < stop) break;
  }
  GEN c = gmul2n(gsqrt(gsqrt(q, l), l), 1);
  for (long i = 1; i <= k; i++) y[i] = (long)gtimes(c, (i & 1) ? comp(y, i) : negation(comp(y, i)));
  return gc_result(av, y);
}

}  // namespace vesk
