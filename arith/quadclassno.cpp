// Quadratic orders: the fundamental unit and the regulator of a real order
// from the continued fraction of its generator, the class number by a
// baby-step giant-step search among forms or by the analytic series, the
// passage from a fundamental discriminant to an order of conductor f, and
// the Hurwitz class number.
#include <algorithm>
#include <cstring>

#include "arith/arith.h"
#include "arith/factoring.h"
#include "arith/modular.h"
#include "classgroup/classgroup.h"
#include "generic/generic.h"
#include "kernel/int.h"
#include "kernel/real.h"
#include "runtime/runtime.h"
#include "transcendental/transcendental.h"

namespace vesk {

// ---------------------------------------------------------------------------
// The principal cycle.  theta = (b0 + sqrt D)/2, b0 the largest integer of
// D's parity below sqrt D, is reduced, so its continued fraction is purely
// periodic; the states (P, Q) of theta_i = (P + sqrt D)/Q run through one
// period back to (b0, 2).  With q_i the denominators of the convergents,
// q_(k-1) theta + q_(k-2) is the fundamental unit of the order (k the
// period), and the regulator is the sum of log theta_i over the period.

struct cf_state {
  GEN D, s;   // D and floor(sqrt(D))
  GEN P, Q;   // the current complete quotient (P + sqrt D)/Q
  GEN b0;
};

static cf_state cf_start(GEN D, long r) {
  GEN s = Z_sqrtint(D, nullptr);
  GEN b0 = (long)Z_mod_word(s, 2) == r ? s : Z_sub_sword(s, 1);
  return cf_state{D, s, b0, gen_2, b0};
}

// The partial quotient of the current state, and the step to the next one;
// returns 1 when the period is complete.
static long cf_step(cf_state& c, GEN* a) {
  *a = Z_div(Z_add(c.P, c.s), c.Q);
  GEN P1 = Z_sub(Z_mul(*a, c.Q), c.P);
  c.Q = Z_div(Z_sub(c.D, Z_sqr(P1)), c.Q);
  c.P = P1;
  return Z_equal(c.P, c.b0) && Z_equal_sword(2, c.Q);
}

GEN fundunit(GEN D) {
  long r;
  quaddisc_check2(D, "fundunit", &r);
  ulong av = avma, lim = gc_limit(av, 2);
  cf_state c = cf_start(D, r);
  ulong av2 = avma;
  GEN q2 = gen_1, q1 = gen_0, a;  // q_(i-2), q_(i-1)
  for (;;) {
    long done = cf_step(c, &a);
    GEN q = Z_add(Z_mul(a, q1), q2);
    q2 = q1;
    q1 = q;
    if (done) break;
    if (low_stack(lim)) {
      if (debugmem_level > 1) vesk_warn(e_WARNMEM, "fundunit");
      gerepile_all(av2, 4, &c.P, &c.Q, &q2, &q1);
    }
  }
  // q_(k-1) theta + q_(k-2), theta = w + (b0 - r)/2
  GEN z = alloc_typed(4, t_QUAD);
  z[1] = (long)quadpoly(D, 0);
  z[2] = (long)Z_add(Z_mul(q1, Z_shift(Z_sub_sword(c.b0, r), -1)), q2);
  z[3] = (long)q1;
  return gc_result(av, z);
}

GEN quadunit(GEN D) { return arith_apply(fundunit, D, 1); }

// The product of the theta_i as a real of p words times 2^E, E kept in a
// word; the logarithm of the product at the end.
GEN regula(GEN D, long prec) {
  long r;
  quaddisc_check2(D, "regula", &r);
  ulong av = avma, lim = gc_limit(av, 2);
  GEN sqrtD = R_sqrt_abs(real_from_int(D, prec));
  cf_state c = cf_start(D, r);
  ulong av2 = avma;
  GEN P = real_one(prec), a;
  long E = 0;
  for (;;) {
    P = R_div_Z(R_mul(P, R_add_Z_sign(c.P, sgn(c.P), sqrtD, 1)), c.Q);
    long e = expo(P);
    set_expo(P, 0);
    E += e;
    if (E >= (1L << 30) || E <= -(1L << 30)) vesk_error(e_MISC, "exponent overflow in regula");
    if (cf_step(c, &a)) break;
    if (low_stack(lim)) {
      if (debugmem_level > 1) vesk_warn(e_WARNMEM, "regula");
      gerepile_all(av2, 3, &c.P, &c.Q, &P);
    }
  }
  GEN R = mplog(P);
  if (E) R = R_add(R, R_mul_sword(E, log2_const(prec)));
  return gc_result(av, R);
}

GEN quadregulator(GEN D, long prec) {
  if (is_vec_type(typ(D)))
    return map_components(D, [prec](GEN d) { return quadregulator(d, prec); });
  if (typ(D) != t_INT) vesk_error(e_ARITH);
  return regula(D, prec);
}

// ---------------------------------------------------------------------------
// Conductors.

struct disc_factor {
  GEN D0;  // the fundamental discriminant, with the sign of x
  GEN P;   // the primes of |x|
  long* E; // the exponents of the conductor at them (a t_VECSMALL's words)
};

// x = D0 f^2 from the complete factorisation of |x|.
static disc_factor quaddisc_factor(GEN x) {
  GEN fa = Z_factor_bound(Z_abs_copy(x), 1), P = comp(fa, 1), Ef = comp(fa, 2);
  long n = lg(P) - 1;
  GEN E = alloc_typed((ulong)n + 1, t_VECSMALL);
  GEN d = gen_1;
  for (long i = 1; i <= n; i++) {
    long e = int_to_word(comp(Ef, i));
    if (e & 1) d = Z_mul(d, comp(P, i));
    E[i] = e >> 1;
  }
  if (sgn(x) < 0) d = Z_neg_copy(d);
  if (Z_mod_word(d, 4) != 1) {
    d = Z_shift(d, 2);
    E[1]--;  // 2 divides x here, and it is the first prime
  }
  return disc_factor{d, P, E + 1};
}

// The working precision of the unit index and of the analytic series: the
// rounding errors of a sum of up to |D| terms (or steps) stay below 1/4 when
// the precision has one word per 32 bits of |D| beyond four words.
static long classno_prec(GEN D) {
  return 4 + (Z_expo(D) + 32) / 32;
}

// h(x)/h(D0) for x = D0 f^2, with D0 and, for x > 0, R0 = R(D0).
GEN conductor_factor(GEN x, GEN* pD0, GEN* pR0) {
  ulong av = avma;
  disc_factor F = quaddisc_factor(x);
  GEN m = gen_1;
  for (long i = 1; i < lg(F.P); i++) {
    long e = F.E[i - 1];
    if (e <= 0) continue;
    GEN p = comp(F.P, i);
    GEN t = Z_sub_sword(p, kronecker_int(F.D0, p));
    if (e > 1) t = Z_mul(t, Z_pow_word(p, (ulong)(e - 1)));
    m = Z_mul(m, t);
  }
  GEN R0 = nullptr;
  bool conductor = !Z_equal(x, F.D0);
  if (sgn(x) < 0) {
    // the index of the unit groups of the orders
    if (conductor && Z_equal_sword(-3, F.D0)) m = Z_divexact_uword(m, 3);
    if (conductor && Z_equal_sword(-4, F.D0)) m = Z_divexact_uword(m, 2);
  } else {
    long prec = classno_prec(x);
    R0 = regula(F.D0, prec);
    if (conductor) m = Z_divexact(m, ground(R_div(regula(x, prec), R0)));
  }
  GEN D0 = F.D0;
  if (R0)
    gerepile_all(av, 3, &m, &D0, &R0);
  else
    gerepile_all(av, 2, &m, &D0);
  *pD0 = D0;
  if (pR0) *pR0 = R0;
  return m;
}

// ---------------------------------------------------------------------------
// The class number of a negative discriminant by baby steps and giant
// steps in the group of forms, checked against the analytic series.

static bool is_one(GEN f) { return Z_equal_sword(1, comp(f, 1)); }

static bool same_up_to_sign(GEN f, GEN g) {
  return Z_equal(comp(f, 1), comp(g, 1)) && Z_abs_equal(comp(f, 2), comp(g, 2));
}

static GEN form_pow(GEN f, GEN n) { return nupow(f, n); }
static GEN form_pow_word(GEN f, long n) { return nupow(f, int_from_word(n)); }

// The square of the prime form of p: it lies in the principal genus.
static GEN square_prime_form(GEN D, ulong p) { return qfi_square_red(primeform(D, p)); }

static const long BABY_MAX = 10000;

// The low words of a and |b| of a form.
static ulong low_a(GEN f) { GEN a = comp(f, 1); return (ulong)a[lgefint(a) - 1]; }
static ulong low_b(GEN f) {
  GEN b = comp(f, 2);
  return lgefint(b) == 2 ? 0 : (ulong)b[lgefint(b) - 1];
}

// The baby steps F_i = g^(H+i), i < B, sorted into 256 buckets by the low
// byte of a; then the giant steps G^j: a multiple M > 0 of the order of g.
static GEN bsgs_multiple(GEN g, GEN H, long B) {
  ulong av = avma;
  GEN f = form_pow(g, H);
  ulong* wa = (ulong*)vesk_malloc(BABY_MAX * sizeof(ulong));
  ulong* wb = (ulong*)vesk_malloc(BABY_MAX * sizeof(ulong));
  long* idx = (long*)vesk_malloc(BABY_MAX * sizeof(long));
  scope_exit release([&] {
    vesk_free(wa);
    vesk_free(wb);
    vesk_free(idx);
  });
  long start[257];
  std::memset(start, 0, sizeof start);
  GEN F = f;
  for (long i = 0; i < B; i++) {
    wa[i] = low_a(F);
    wb[i] = low_b(F);
    start[(wa[i] & 255) + 1]++;
    F = compimag(F, g);
  }
  for (long k = 0; k < 256; k++) start[k + 1] += start[k];
  long fill[256];
  for (long k = 0; k < 256; k++) fill[k] = start[k];
  for (long i = 0; i < B; i++) idx[fill[wa[i] & 255]++] = i;
  GEN G = form_pow_word(g, B), y = qfi_unit(g);
  ulong av2 = avma, lim = gc_limit(av2, 2);
  for (long j = 0;; j++) {
    ulong ya = low_a(y), yb = low_b(y);
    for (long k = start[ya & 255]; k < start[(ya & 255) + 1]; k++) {
      long i = idx[k];
      if (wa[i] != ya || wb[i] != yb) continue;
      GEN z = compimag(form_pow_word(g, i), f);
      if (!same_up_to_sign(z, y)) continue;
      // z = y: g^(H+i) = g^(Bj); z = 1/y: g^(H+i) = g^(-Bj)
      bool same = sgn(comp(z, 2)) == sgn(comp(y, 2));
      GEN Bj = Z_mul_swords(B, j), Hi = Z_add_sword(H, i);
      GEN M = same ? Z_sub(Hi, Bj) : Z_add(Hi, Bj);
      // H + i = B j is no information: look further
      if (sgn(M)) return gerepile_int(av, Z_abs_copy(M));
    }
    y = compimag(y, G);
    if (is_one(y)) vesk_error(e_IMPL, "classno with too small order");
    if (low_stack(lim)) {
      if (debugmem_level > 1) vesk_warn(e_WARNMEM, "classno");
      gerepile_all(av2, 1, &y);
    }
    interrupt_point();
  }
}

// The exact order of g from a multiple M of it.
static GEN form_order(GEN g, GEN M) {
  ulong av = avma;
  GEN fa = Z_factor_full(M), P = comp(fa, 1), E = comp(fa, 2);
  for (long k = 1; k < lg(P); k++) {
    long e = int_to_word(comp(E, k));
    GEN q = comp(P, k), M1;
    for (long t = 0; t < e; t++) {
      M1 = Z_div(M, q);
      if (!is_one(form_pow(g, M1))) break;
      M = M1;
    }
  }
  return gerepile_int(av, M);
}

// The order of Q (found by composition: Q lies in a group of order about H).
static long small_order(GEN Q, long cap) {
  ulong av = avma;
  GEN y = Q;
  for (long u = 1; u <= cap; u++) {
    if (is_one(y)) {
      avma = av;
      return u;
    }
    y = compimag(y, Q);
    interrupt_point();
  }
  vesk_error(e_BUG, "classno");
}

static GEN classno_series(GEN D0, GEN R0);

// h(D)/2^(t-1) for a fundamental D < -12 from the forms of the recorded
// primes, by the search above.
static GEN classno_search(GEN D, GEN h0, const ulong* primes, long np, long t) {
  ulong av = avma;
  GEN H = ground(R_shift_expo(h0, -(t - 1)));
  if (!sgn(H)) H = gen_1;
  GEN h4 = sqrtnr(h0, 4);
  GEN c = gceil(h4);
  if (lgefint(c) > 3 || int_low_word(c) > 0x3fffffffUL) vesk_error(e_ITOS);
  long B = std::min(2 * int_to_word(c), BABY_MAX);
  if (B < 1) B = 1;
  GEN g = square_prime_form(D, primes[0]);
  GEN o = form_order(g, bsgs_multiple(g, H, B));
  GEN d = Z_divround(H, o);
  // both searches below end within the order of P, which divides the order
  // of the group: the cap only guards against a fault
  const long cap = 1L << 30;
  for (long k = 1; k < np; k++) {
    GEN P = form_pow(square_prime_form(D, primes[k]), o);
    GEN Q = form_pow(P, d);
    if (is_one(Q)) continue;
    GEN y = P;
    long c1 = 0;
    for (long cc = 1; cc <= cap; cc++, y = compimag(y, P)) {
      if (same_up_to_sign(y, Q)) {
        c1 = sgn(comp(y, 2)) == sgn(comp(Q, 2)) ? -cc : cc;
        break;
      }
    }
    if (!c1) vesk_error(e_BUG, "classno");
    GEN d1 = Z_add_sword(d, c1);
    d = sgn(d1) ? d1 : Z_mul_sword(small_order(Q, cap), d);
  }
  return gerepile_int(av, Z_mul(d, o));
}

GEN classno(GEN x) {
  if (typ(x) != t_INT) vesk_error(e_ARITH);
  if (sgn(x) >= 0) return classno2(x);
  quaddisc_check(x, "classno", nullptr);
  if (Z_abs_cmp_word(12, x) >= 0) return gen_1;
  ulong av = avma;
  GEN D;
  GEN m = conductor_factor(x, &D, nullptr);
  if (Z_abs_cmp_word(12, D) >= 0) return gc_result(av, m);
  // the estimate from the Euler product up to L, and the recorded primes
  long prec = 4;
  GEN h0 = R_div(R_mul(real_from_word(1, prec), R_sqrt_abs(real_from_int(D, prec))),
                 Pi(prec));
  h0 = R_mul(h0, R_div_sword(real_from_word(1005, prec), 1000));
  GEN L0 = R_shift_expo(sqrtnr(real_from_int(Z_abs_copy(D), prec), 4), 1);
  GEN Lz = gfloor(L0);
  if (lgefint(Lz) > 3 || (long)Lz[2] < 0) vesk_error(e_MISC, "discriminant too big in classno");
  long L = int_to_word(Lz);
  if (L < 10) L = 200;
  else if (L < 20) L = 1000;
  else if (L < 5000) L = 5000;
  primelimit_check((ulong)L);
  ulong split[11];
  long np = 0;
  prime_walk w = prime_walk_start();
  for (;;) {
    ulong p = prime_walk_next(w);
    long chi = kronecker_iu(D, (long)p);
    if (chi) {
      h0 = R_div_sword(R_mul_uword(p, h0), (long)p - chi);
      if (chi > 0 && np < 11) split[np++] = p;
    }
    if (p > (ulong)L) break;
  }
  long t = lg(comp(Z_factor_full(Z_abs_copy(D)), 1)) - 1;
  // With no prime up to L that splits there is nothing to search with:
  // the series, whose cost grows like |D|^(1/2), answers instead.
  GEN h = np ? Z_shift(classno_search(D, h0, split, np, t), t - 1) : classno_series(D, nullptr);
  return gc_result(av, Z_mul(h, m));
}

// ---------------------------------------------------------------------------
// The analytic class number.

// h(D0) for a fundamental D0 (R0 its regulator when D0 > 0) from the
// series of erfc and E1, summed at the precision of classno_prec: the
// rounding errors of the N < |D0| terms, each below sqrt|D0| in size, then
// stay far below 1/2.
static GEN classno_series(GEN D0, GEN R0) {
  ulong av = avma;
  long prec = classno_prec(D0);
  bool positive = sgn(D0) > 0;
  GEN D = real_from_int(Z_abs_copy(D0), prec), L = mplog(D), pi = Pi(prec);
  GEN N0 = R_sqrt_abs(R_div(R_mul(D, L), R_shift_expo(pi, 1)));
  if (positive) {
    GEN t = R_sword_sub(1, R_div(R_shift_expo(mplog(R0), 1), L));
    // fewer terms serve a large regulator; a negative t would leave none
    if (sgn(t) > 0 && R_cmp(R_mul(t, t), R_sword_div(2, L)) >= 0) N0 = R_mul(N0, t);
  }
  GEN Nz = truncr(N0);
  if (lgefint(Nz) > 3 || (long)Nz[2] <= 0) vesk_error(e_MISC, "discriminant too large in classno");
  long N = (long)Nz[2];
  GEN sqrtD = R_sqrt_abs(D), piD = R_div(pi, D), half = make_frac(gen_1, gen_2);
  GEN sqrtpi = R_sqrt_abs(pi), S = real_zero_prec(prec);
  ulong av2 = avma, lim = gc_limit(av2, 2);
  for (long n = 1; n <= N; n++) {
    long chi = kronecker_iu(D0, n);
    if (!chi) continue;
    GEN u = R_mul_uword((ulong)n, R_mul_uword((ulong)n, piD));  // pi n^2 / D
    GEN erfc = R_sword_sub(1, R_div(incgamc(half, u, prec), sqrtpi));
    GEN term;
    if (positive)
      term = R_add(R_div_sword(R_mul(sqrtD, erfc), n), eint1(u, prec));
    else
      term = R_add(erfc, R_div(R_mul(sqrtD, R_exp(negation(u))), R_mul_sword(n, pi)));
    S = chi > 0 ? R_add(S, term) : R_sub(S, term);
    if (low_stack(lim)) {
      if (debugmem_level > 1) vesk_warn(e_WARNMEM, "classno2");
      gerepile_all(av2, 1, &S);
    }
    interrupt_point();
  }
  if (positive) S = R_div(S, R_shift_expo(R0, 1));
  return gerepile_int(av, ground(S));
}

GEN classno2(GEN x) {
  quaddisc_check(x, "classno2", nullptr);
  if (sgn(x) < 0 && Z_abs_cmp_word(12, x) >= 0) return gen_1;
  ulong av = avma;
  GEN D0, R0;
  GEN m = conductor_factor(x, &D0, &R0);
  if (sgn(x) < 0 && Z_abs_cmp_word(12, D0) >= 0) return gc_result(av, m);
  return gerepile_int(av, Z_mul(m, classno_series(D0, R0)));
}

GEN qfbclassno(GEN x, long flag) {
  if (is_vec_type(typ(x)))
    return map_components(x, [flag](GEN d) { return qfbclassno(d, flag); });
  switch (flag) {
    case 0: return classno(x);
    case 1: return classno2(x);
    default: vesk_error(e_FLAG, "qfbclassno");
  }
}

// ---------------------------------------------------------------------------
// The Hurwitz class number: the reduced forms of discriminant -x, those
// equivalent to a multiple of x^2 + y^2 weighted 1/2 and those of
// x^2 + xy + y^2 weighted 1/3.

static const ulong HCLASSNO_DIRECT = 500000;

// The count of the reduced forms (a, b, c) with 0 <= b < a < c or 0 < b = a
// <= c, the forms (a, +-b, c) with 0 < b < a < c counting twice; (a, 0, a)
// and (a, a, a) are left to the caller.
static ulong hurwitz_count(ulong x) {
  ulong count = 0;
  if (!(x & 1)) {
    ulong t = x / 4;
    for (ulong a = 1; a * a < t; a++)
      if (t % a == 0) count++;
  }
  for (ulong b = (x & 1) ? 1 : 2;; b += 2) {
    ulong t = (b * b + x) / 4;
    if (3 * t >= x) break;
    if (t % b == 0) count++;
    for (ulong a = b + 1; a * a <= t; a++) {
      if (t % a) continue;
      count += a * a < t ? 2 : 1;
    }
  }
  return count;
}

// H(x) = h(D0) times, over the primes p of the conductor f of -x = D0 f^2,
// 1 + (p - (D0/p)) (p^e - 1)/(p - 1), over the units of D0 beyond +-1.
static GEN hclassno_by_classgroup(GEN x) {
  ulong av = avma;
  disc_factor F = quaddisc_factor(Z_neg_copy(x));
  GEN H = quad_class_number(F.D0);
  for (long i = 1; i < lg(F.P); i++) {
    long e = F.E[i - 1];
    if (e <= 0) continue;
    GEN p = comp(F.P, i), pm1 = Z_sub_sword(p, 1);
    GEN t = Z_divexact(Z_sub_sword(Z_pow_word(p, (ulong)e), 1), pm1);
    t = Z_add_sword(Z_mul(Z_sub_sword(p, kronecker_int(F.D0, p)), t), 1);
    H = Z_mul(H, t);
  }
  if (Z_equal_sword(-3, F.D0)) return gc_result(av, int_div_frac(H, int_from_word(3)));
  if (Z_equal_sword(-4, F.D0)) return gc_result(av, int_div_frac(H, gen_2));
  return gc_result(av, H);
}

GEN hclassno(GEN x) {
  if (typ(x) != t_INT) vesk_error(e_TYPE, "hclassno");
  long s = sgn(x);
  if (!s) return make_frac(gen_m1, int_from_word(12));
  // no form has a positive discriminant -x
  if (s < 0) return gen_0;
  ulong r = Z_mod_word(x, 4);
  if (r == 1 || r == 2) return gen_0;
  if (lgefint(x) > 3 || int_low_word(x) > HCLASSNO_DIRECT) return hclassno_by_classgroup(x);
  ulong n = (ulong)x[2];
  ulong count = hurwitz_count(n);
  ulong b = W_sqrt(n / 3);
  if (n % 3 == 0 && 3 * b * b == n && (b & 1) == (n & 1))
    return make_frac(int_from_uword(3 * count + 1), int_from_word(3));
  ulong a = W_sqrt(n / 4);
  if (n % 4 == 0 && 4 * a * a == n) return make_frac(int_from_uword(2 * count + 1), gen_2);
  return int_from_uword(count);
}

}  // namespace vesk
