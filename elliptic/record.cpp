// The curve record: its checks, the coefficients and invariants, the
// analytic part over R (periods by the AGM, quasi-periods from theta) and
// over Q_p (Tate's parametrisation), changes of model and of points, and
// the test whether a point lies on the curve.

#include "arith/modular.h"
#include "elliptic/elliptic_local.h"
#include "generic/generic.h"
#include "kernel/int.h"
#include "kernel/real.h"
#include "linalg/linalg.h"
#include "polfactor/polfactor.h"
#include "runtime/runtime.h"
#include "transcendental/transcendental.h"

namespace vesk {

[[noreturn]] static void bad_ell() { vesk_error(43); }

// Only the type is looked at, not the length: [0], the point at infinity, and vectors of points
// must pass too.
void ell_check_point(GEN P) {
  if (typ(P) != t_VEC) bad_ell();
}
// lg is one more than the number of components, so this asks for at least the five coefficients
// a1, a2, a3, a4, a6. Longer records pass as well.
void ell_check_coeffs(GEN e) {
  if (typ(e) != t_VEC || lg(e) < 6) bad_ell();
}
void ell_check_small(GEN e) {
  if (typ(e) != t_VEC || lg(e) < ELL_SMALL_LEN) bad_ell();
}
// The column of roots marks a record filled by real_init. A p-adic record holds its root in a row
// vector, and a record with no analytic part holds gen_0 there, so both are refused.
void ell_check_full(GEN e) {
  if (typ(e) != t_VEC || lg(e) < ELL_FULL_LEN || typ(ell_roots(e)) != t_COL) bad_ell();
}
void ell_check_change(GEN v) {
  if (typ(v) != t_VEC || lg(v) != 5) bad_ell();
}

// Both marks are set by padic_init: a row vector in the roots slot and an exact zero as area. The
// length is tested first, so a short vector is not read past its end.
bool ell_is_padic_record(GEN e) {
  return lg(e) >= ELL_FULL_LEN && typ(ell_roots(e)) == t_VEC && gtestexact0(ell_area(e));
}

GEN ell_two_pi_i(long l) { return C_helper2(l); }

// An imaginary part that is merely small, or an inexact zero, leaves x complex.
GEN ell_real_if_exact(GEN x) {
  if (typ(x) == t_COMPLEX && gtestexact0(comp(x, 2))) return comp(x, 1);
  return x;
}

long ell_precision(GEN x) { return precision_of(x); }

// ---------------------------------------------------------------------------
// Components 1 to 13.

void ell_coeffs_init(GEN x, GEN e) {
  ell_check_coeffs(x);
  GEN a1 = comp(x, 1), a2 = comp(x, 2), a3 = comp(x, 3), a4 = comp(x, 4), a6 = comp(x, 5);
  // For [0, 0, 0, -1, 0] this gives b2 = 0, b4 = -2, b6 = 0, b8 = -1, then c4 = 48, c6 = 0, disc =
  // 64 and j = 48^3 / 64 = 1728.
  GEN b2 = gplus(sqr(a1), gmul2n(a2, 2));
  GEN b4 = gplus(gtimes(a1, a3), gmul2n(a4, 1));
  GEN b6 = gplus(sqr(a3), gmul2n(a6, 2));
  GEN b8 = gminus(gplus(gtimes(sqr(a1), a6), gtimes(a2, b6)),
                  gtimes(a4, gplus(a4, gtimes(a1, a3))));
  GEN b22 = sqr(b2);
  GEN c4 = gminus(b22, gmulsg(24, b4));
  GEN c6 = gminus(gtimes(b2, gminus(gmulsg(36, b4), b22)), gmulsg(216, b6));
  GEN disc = gminus(gtimes(b4, gminus(gmulsg(9, gtimes(b2, b6)), gmulsg(8, sqr(b4)))),
                    gplus(gtimes(b22, b8), gmulsg(27, sqr(b6))));
  // The test stands before the division that gives j, and before the first write to e.
  if (gtestzero(disc)) vesk_error(e_MISC, "singular curve in ellinit");
  ell_a1(e) = a1;
  ell_a2(e) = a2;
  ell_a3(e) = a3;
  ell_a4(e) = a4;
  ell_a6(e) = a6;
  ell_b2(e) = b2;
  ell_b4(e) = b4;
  ell_b6(e) = b6;
  ell_b8(e) = b8;
  ell_c4(e) = c4;
  ell_c6(e) = c6;
  ell_disc(e) = disc;
  ell_j(e) = gquotient(gpow_word(c4, 3), disc);
}

GEN ell_init_small(GEN x) {
  ulong av = avma;
  GEN e = alloc_typed(ELL_SMALL_LEN, t_VEC);
  ell_coeffs_init(x, e);
  return gerepile_copy(av, e);
}

// ---------------------------------------------------------------------------
// The AGM start: with e1 the record's first root (or the root that x
// selects), t = (12 e1 + b2) / 4 and w = sqrt(2 (b4 + e1 (b2 + 6 e1))) of
// the sign opposite to t; a = (w - t) / 4, b = w / 2.  A p-adic record
// keeps its w as component 18.
static void agm_start_at(GEN e, GEN e1, GEN w, GEN* a, GEN* b, long prec) {
  // w^2 is the derivative of 4x^3 + b2 x^2 + 2 b4 x + b6 at e1. With opposite signs w - t adds two
  // magnitudes, so nothing cancels and a gets the sign of b. For y^2 = x^3 - x and e1 = 1: t = 3,
  // w = -2.828, a = -1.457, b = -1.414.
  GEN t = gmul2n(gplus(gmulsg(12, e1), ell_b2(e)), -2);
  if (!w) {
    w = gsqrt(gmul2n(gplus(ell_b4(e), gtimes(e1, gplus(ell_b2(e), gmulsg(6, e1)))), 1), prec);
    // The root may be complex, so the sign is taken from the real part of t.
    GEN tr = typ(t) == t_COMPLEX ? comp(t, 1) : t;
    if (gsigne(tr) > 0) w = negation(w);
  }
  *a = gmul2n(gminus(w, t), -2);
  *b = gmul2n(w, -1);
}

// A p-adic record hands over its stored w, whose sign padic_init has already settled; the sign
// rule for real numbers does not apply to it. An exact root has precision 0, and the default real
// precision is then used.
void ell_agm_start(GEN e, GEN* a, GEN* b) {
  GEN e1 = comp(ell_roots(e), 1);
  long prec = ell_precision(e1);
  if (!prec) prec = real_prec_words;
  agm_start_at(e, e1, ell_is_padic_record(e) ? ell_tate_w(e) : nullptr, a, b, prec);
}

// ---------------------------------------------------------------------------
// Over Q_p.

// x cut to the relative precision P (kept as it is when already shorter).
static GEN padic_cut(GEN x, long P) {
  if (typ(x) != t_PADIC || precp(x) <= P || !sgn(comp(x, 4))) return x;
  // The valuation stays and only the unit is reduced. With p = 5 and P = 2, a unit 38 becomes 38
  // mod 25 = 13.
  GEN pk = Z_pow_word(comp(x, 2), (ulong)P);
  return padic_make(P, valp(x), comp(x, 2), pk, Z_mod(comp(x, 4), pk));
}

static GEN padic_unit_residue(GEN x, GEN m) { return Z_mod(comp(x, 4), m); }

// The pair (a, b) holds the squares of an AGM pair: b1 = sqrt(a b) and a1 = (a + b + 2 b1) / 4 =
// ((sqrt a + sqrt b) / 2)^2. The result is 1 / (4 a1) at the limit. The caller must set *x
// beforehand, to a starting value or to null for (a - b) / 4; on return it holds the transformed
// value.
GEN ell_padic_agm(GEN a, GEN b, GEN m, GEN* x) {
  ulong av = avma;
  GEN r0 = padic_unit_residue(b, m);
  GEN X = *x ? *x : gmul2n(gminus(a, b), -2);
  // Every round is cut to the precision of the less precise input.
  long pa = precp(a), pb = precp(b), P = pa < pb ? pa : pb;
  GEN a1 = a;
  for (long round = 0;; round++) {
    if (round > ELL_AGM_MAX_ROUNDS) vesk_error(e_PREC, "initell");
    GEN b1 = padic_cut(gsqrt(gtimes(a, b), 0), P);
    // Of the two square roots the one with the unit residue of the starting b is kept. The other
    // would make a + b + 2 b1 cancel, and the sequence would not settle.
    if (!Z_equal(padic_unit_residue(b1, m), r0)) b1 = negation(b1);
    a1 = padic_cut(gmul2n(gplus(gplus(a, b), gmul2n(b1, 1)), -2), P);
    GEN d = gminus(a1, b1);
    if (gtestzero(d)) break;
    GEN c = gsqrt(gquotient(gplus(X, d), X), 0);
    // c must be the root congruent to 1, so that (1 + c) / 2 is close to 1. For m = 5 the roots of
    // a number congruent to 1 are congruent to 1 and 4, and the one with residue 4 is negated.
    if (!Z_equal_sword(1, padic_unit_residue(c, m))) c = negation(c);
    X = gtimes(X, sqr(gmul2n(gplus(gen_1, c), -1)));
    a = a1;
    b = b1;
  }
  GEN r = inverse(gmul2n(a1, 2));
  GEN* vars[] = {&r, &X};
  gerepile_many(av, vars, 2);
  *x = X;
  return r;
}

// The absolute p-adic precision of a coefficient: precision plus valuation,
// or the valuation alone when its unit part is zero.
static long padic_abs_prec(GEN x) {
  // 3 * 5^2 + O(5^6) has precision 4 and valuation 2, which gives 6; a bare O(5^6) gives 6 as
  // well.
  return sgn(comp(x, 4)) ? precp(x) + valp(x) : valp(x);
}

static void padic_init(GEN e, GEN p, long prec_p) {
  for (long i = 1; i < ELL_SMALL_LEN; i++) compref(e, i) = gcvtop(comp(e, i), p, prec_p);
  GEN j = ell_j(e);
  // A negative valuation of j is what Tate's parametrisation needs. It also means c4^3 and c6^2
  // have the same valuation, so c4 has valuation 2 alpha and c6 has 3 alpha, on which the scaling
  // below rests.
  if (gtestzero(j) || valp(j) >= 0)
    vesk_error(e_MISC, "valuation of j must be negative in p-adic ellinit");
  if (Z_equal_sword(2, p)) vesk_error(e_IMPL, "initell for 2-adic numbers");
  GEN c4 = ell_c4(e), c6 = ell_c6(e), b2 = ell_b2(e);
  long alpha = valp(c4) >> 1;
  GEN c4u = padic_unitcopy(c4), c6u = padic_unitcopy(c6);
  // Start for the simple root of X^3 - C4 X - C6, the short model with powers of p removed. If c4
  // = c^2 and c6 = c^3, the roots are c/6 once and -c/12 twice, and c6 / (6 c4) is just c/6.
  GEN e1 = gquotient(c6u, gmulsg(6, c4u));
  GEN C4 = gquotgs(c4u, 48), C6 = gquotgs(c6u, 864);
  for (long round = 0;; round++) {
    if (round > ELL_AGM_MAX_ROUNDS) vesk_error(e_PREC, "initell");
    // Newton's step X - f/f' for f = X^3 - C4 X - C6, brought over one denominator.
    GEN n = gquotient(gplus(gmul2n(gpow_word(e1, 3), 1), C6), gminus(gmulsg(3, sqr(e1)), C4));
    if (gtestequal(n, e1)) break;
    e1 = n;
  }
  // set_valp writes into its argument, so it gets a copy of its own. Adding alpha undoes the
  // scaling by units, and subtracting b2/12 then returns from the short model to the x of the
  // curve.
  e1 = gdup(e1);
  if (sgn(comp(e1, 4))) set_valp(e1, valp(e1) + alpha);  // error 28 on overflow
  e1 = gminus(e1, gquotgs(b2, 12));
  GEN w = gsqrt(gmul2n(gplus(ell_b4(e), gtimes(e1, gplus(b2, gmulsg(6, e1)))), 1), 0);
  // w must be close to -(3 e1 + b2 / 4), three times the root of the
  // short model, so that the AGM starts from two units close together.
  GEN t = gplussg(1, gquotient(gplus(gmulsg(3, e1), gmul2n(b2, -2)), w));
  if (gtestzero(t) || valp(t) <= 0) w = negation(w);
  GEN a, b;
  // The precision argument is read only when w is null, so 0 will do here.
  agm_start_at(e, e1, w, &a, &b, 0);
  GEN x = nullptr;
  GEN u2 = ell_padic_agm(a, b, p, &x);
  // q is a root of q + 1/q = 2W. The two choices of square root give reciprocal values, so the
  // sign of the root does not matter: the inversion below picks the one of non-negative valuation.
  GEN W = gplussg(1, inverse(gmul2n(gtimes(u2, x), 1)));
  W = gplus(W, gsqrt(gminus(sqr(W), gen_1), 0));
  if (gtestzero(W)) vesk_error(e_PREC, "initell");
  GEN q = inverse(W);
  if (valp(q) < 0) q = inverse(q);
  GEN u = gen_0;
  // u2 has a square root in Q_p, p odd, just when its valuation is even and its unit is a square
  // mod p. Otherwise u stays 0. For p = 5 a unit 4 has a root, a unit 2 has none.
  if (!(valp(u2) & 1) && kronecker_int(comp(u2, 4), p) > 0) u = gsqrt(u2, 0);
  // The row vector here and the exact zero area below are what ell_is_padic_record looks for.
  ell_roots(e) = make_vec1(e1);
  ell_tate_u2(e) = u2;
  ell_tate_u(e) = u;
  ell_tate_q(e) = q;
  ell_tate_w(e) = w;
  ell_area(e) = gen_0;
}

// ---------------------------------------------------------------------------
// Over R.

// The binary exponent of the discriminant as the working precision sees it.
static long disc_expo(GEN D) {
  switch (typ(D)) {
    case t_INT: return Z_expo(D);
    case t_FRAC: {
      long a = Z_expo(comp(D, 1)), b = Z_expo(comp(D, 2));
      return a > b ? a : b;
    }
    // Other types, real numbers among them, make real_init add no extra words.
    default: return -1;
  }
}

// The roots of 4x^3 + b2 x^2 + 2 b4 x + b6, real ones first; all three real
// and decreasing when disc > 0.
static GEN record_roots(GEN e, long prec) {
  GEN P = pol_from_args(4, int_from_word(4), ell_b2(e), gmul2n(ell_b4(e), 1), ell_b6(e));
  GEN r = roots_tidy(P, prec);
  // The reversal brings the largest root to the front, where the AGM start takes it: for y^2 = x^3
  // - x the column is 1, 0, -1. With a negative discriminant the order from roots_tidy is kept.
  if (gsigne(ell_disc(e)) > 0) {
    GEN s = alloc_typed(4, t_COL);
    for (long i = 1; i <= 3; i++) s[i] = r[4 - i];
    r = s;
  }
  return r;
}

static void real_init(GEN e, long prec) {
  long E = disc_expo(ell_disc(e));
  // Half the bits of the discriminant are added as guard words, rounded up: an exponent of 100
  // gives (50 + 31) >> 5 = 2 words.
  long wprec = prec + (E > 0 ? ((E >> 1) + 31) >> 5 : 0);
  GEN roots = record_roots(e, wprec);
  ell_roots(e) = roots;
  GEN a, b;
  agm_start_at(e, comp(roots, 1), nullptr, &a, &b, wprec);
  // The sign of b is held through the iteration and later decides which period is real.
  long s = gsigne(b);
  long la = scalar_precision(a), lb = scalar_precision(b);
  // The smaller precision of a and b, where 0 stands for an exact value and is passed over; wprec
  // serves when both are exact.
  long L = la && lb ? (la < lb ? la : lb) : (la ? la : (lb ? lb : wprec));
  GEN x = gmul2n(gminus(a, b), -2);
  // x is a divisor in the loop, so a difference lost to rounding has to stop here.
  if (gtestzero(x)) vesk_error(e_PREC, "initell");
  GEN a1 = a;
  for (long round = 0;; round++) {
    if (round > ELL_AGM_MAX_ROUNDS) vesk_error(e_PREC, "initell");
    GEN b1 = gsqrt(gtimes(a, b), wprec);
    // a and b share the sign s, so their product is positive; b1 must take the same sign or the
    // mean a1 would cancel.
    if (gsigne(b1) != s) b1 = negation(b1);
    a1 = gmul2n(gplus(gplus(a, b), gmul2n(b1, 1)), -2);
    GEN d = gminus(a1, b1);
    if (gtestexact0(d)) break;
    x = gmul2n(gtimes(x, sqr(gplussg(1, gsqrt(gquotient(gplus(x, d), x), wprec)))), -2);
    a = a1;
    b = b1;
    // Stops once d is below the mantissa of b1 with 6 bits to spare: for L = 4 that is 64 - 6 = 58
    // bits. The step has been applied to x by then.
    if (gtestzero(d) || gexpo(d) <= gexpo(b1) - 32 * (L - 2) + 6) break;
  }
  GEN P = inverse(gmul2n(a1, 2));
  GEN W = gplussg(1, inverse(gmul2n(gtimes(P, x), 1)));
  GEN T = gsqrt(gminus(sqr(W), gen_1), wprec);
  GEN Wr = typ(W) == t_COMPLEX ? comp(W, 1) : W;
  // q and 1/q are the roots of q + 1/q = 2W, and the form without cancellation is chosen by the
  // sign of W; the next step brings q below 1 in size. W = 5/4 has T = 3/4 and q = 1/2; W = -5/4
  // gives -2, which is inverted to -1/2.
  GEN q = gsigne(Wr) > 0 ? inverse(gplus(W, T)) : gminus(W, T);
  if (gexpo(q) >= 0) q = inverse(q);
  GEN pi = Pi(prec), twopi = gmul2n(pi, 1);
  // As q is smaller than 1 in absolute value, tau lies in the upper half plane and the area comes
  // out positive.
  GEN tau = gquotient(glog(q, prec), ell_two_pi_i(prec));
  GEN area = gtimes(gtimes(sqr(twopi), gabs(P, prec)), imag(tau));
  // P has the sign of b, so w1 is real for s < 0 and purely imaginary otherwise.
  GEN w1 = gtimes(twopi, gsqrt(negation(P), prec));
  GEN w2 = gtimes(tau, w1);
  GEN nome;
  if (s < 0)
    nome = gsqrt(q, prec);
  else {
    // Here w1 was imaginary, and the positive real period 2 |Re w2| takes its place. Then Re(w2) /
    // w1 is 1/2 or -1/2, so exp(i pi w2 / w1) has a factor i or -i, which the sign of Re(w2)
    // settles. w2 must be computed before w1 is replaced.
    w1 = gmul2n(gabs(real(w2), prec), 1);
    nome = mulbyI(gexp(gquotient(negation(gtimes(pi, imag(w2))), w1), prec));
    if (gsigne(real(w2)) < 0) nome = negation(nome);
  }
  GEN th = thetanull_vec(nome, 2, prec);
  if (gtestzero(comp(th, 1))) vesk_error(e_PREC, "initell");
  GEN r = ell_real_if_exact(gquotient(comp(th, 2), comp(th, 1)));
  // zeta(w1 / 2) = -pi^2 th'''(0) / (6 w1 th'(0)): r is negative on a real
  // curve and the half quasi-period positive.
  GEN eta1 = gquotient(gtimes(sqr(pi), r), gmulsg(-6, w1));
  // Legendre's relation for half quasi-periods, eta1 w2 - eta2 w1 = i pi, solved for eta2; eta1
  // and both periods must be final by now.
  GEN eta2 = gquotient(gminus(gtimes(eta1, w2), mulbyI(pi)), w1);
  ell_w1(e) = w1;
  ell_w2(e) = w2;
  ell_eta1(e) = eta1;
  ell_eta2(e) = eta2;
  ell_area(e) = area;
}

GEN ell_init_full(GEN x, long prec) {
  ulong av = avma;
  ell_check_coeffs(x);
  // The primes are compared before the invariants are formed, whose sums
  // of different p-adic fields would fail without saying why.
  GEN p = nullptr;
  // The least absolute precision among the p-adic coefficients: with O(5^6) and O(5^4) the record
  // is built to 4.
  long pe = 0;
  bool other = false;
  for (long i = 1; i <= 5; i++) {
    GEN c = comp(x, i);
    switch (typ(c)) {
      case t_INT: case t_REAL: case t_FRAC: break;
      case t_PADIC: {
        long d = padic_abs_prec(c);
        if (!p) {
          p = comp(c, 2);
          pe = d;
        } else {
          if (!Z_equal(p, comp(c, 2)))
            vesk_error(e_MISC, "incompatible p-adic numbers in initell");
          if (d < pe) pe = d;
        }
        break;
      }
      // Any other type, such as a residue or a polynomial, leaves no real or p-adic analysis to
      // do.
      default: other = true;
    }
  }
  GEN e = alloc_typed(ELL_FULL_LEN, t_VEC);
  ell_coeffs_init(x, e);
  // One p-adic coefficient decides for the p-adic form, whatever the others are. For other types
  // the analytic components become gen_0, so that neither ell_check_full nor ell_is_padic_record
  // accepts the record.
  if (p)
    padic_init(e, p, pe);
  else if (other)
    for (long i = ELL_SMALL_LEN; i < ELL_FULL_LEN; i++) e[i] = (long)gen_0;
  else
    real_init(e, prec);
  return gerepile_copy(av, e);
}

// A string is a curve name of the database: its coefficient vector.
static GEN coeffs_of(GEN x) { return typ(x) == t_STR ? elldata_coeffs(ell_curve_by_name(x)) : x; }

GEN initell(GEN x, long prec) { return ell_init_full(coeffs_of(x), prec); }
// The precision is ignored, since the small record is formed from the coefficients by arithmetic
// alone.
GEN smallinitell(GEN x, long) { return ell_init_small(coeffs_of(x)); }

GEN ellinit(GEN x, long flag, long prec) {
  switch (flag) {
    case 0: return initell(x, prec);
    case 1: return smallinitell(x, prec);
    default: vesk_error(e_FLAG, "ellinit");
  }
}

// ---------------------------------------------------------------------------
// Changes of model.

GEN ell_coordch(GEN e, GEN u, GEN r, GEN s, GEN t) {
  long l = lg(e);
  if (typ(e) != t_VEC || l < 6) bad_ell();
  // Accepted are five bare coefficients, a small record, and a full record or longer, which is cut
  // to the full length. A length in between would leave components without a meaning.
  if (l > 6 && l < ELL_SMALL_LEN) bad_ell();
  if (l > ELL_SMALL_LEN && l < ELL_FULL_LEN) bad_ell();
  ulong av = avma;
  // The change is x = u^2 x' + r, y = u^3 y' + s u^2 x' + t, so u must be invertible and a
  // quantity of weight k is multiplied by v^k. For y^2 = x^3 - x with u = 1, r = 1, s = t = 0 the
  // new model is y^2 = x^3 + 3x^2 + 2x.
  GEN v = inverse(u), v2 = sqr(v), v3 = gtimes(v, v2), v4 = sqr(v2), v6 = sqr(v3);
  GEN a1 = ell_a1(e), a2 = ell_a2(e), a3 = ell_a3(e), a4 = ell_a4(e), a6 = ell_a6(e);
  bool a1zero = gtestexact0(a1);
  GEN ra1 = a1zero ? gen_0 : gtimes(r, a1);
  GEN z = alloc_typed((ulong)(l < ELL_FULL_LEN ? l : ELL_FULL_LEN), t_VEC);
  GEN t3 = gplus(gplus(a3, ra1), gmul2n(t, 1));  // a3 + r a1 + 2t
  ell_a1(z) = gtimes(v, gplus(a1, gmul2n(s, 1)));
  ell_a2(z) = gtimes(v2, gminus(gplus(a2, gmulsg(3, r)), gtimes(s, gplus(a1, s))));
  ell_a3(z) = gtimes(v3, t3);
  GEN ta1 = a1zero ? gen_0 : gtimes(t, a1);
  ell_a4(z) = gtimes(v4, gplus(gminus(gminus(a4, gtimes(s, t3)), ta1),
                               gtimes(r, gplus(gmul2n(a2, 1), gmulsg(3, r)))));
  ell_a6(z) = gtimes(v6, gminus(gplus(a6, gtimes(r, gplus(a4, gtimes(r, gplus(a2, r))))),
                                gtimes(t, gplus(gplus(t, a3), ra1))));
  if (l > 6) {
    // The b's depend on r and u but not on s or t, and c4, c6 and disc on u alone. With u = 2 they
    // are divided by 16, 64 and 4096, while j stays.
    GEN b2 = ell_b2(e), b4 = ell_b4(e), b6 = ell_b6(e), r2 = sqr(r);
    ell_b2(z) = gtimes(v2, gplus(b2, gmulsg(12, r)));
    ell_b4(z) = gtimes(v4, gplus(gplus(b4, gtimes(r, b2)), gmulsg(6, r2)));
    ell_b6(z) = gtimes(v6, gplus(b6, gtimes(r, gplus(gplus(gmul2n(b4, 1), gtimes(r, b2)),
                                                     gmul2n(r2, 2)))));
    GEN in = gplus(gplus(gmulsg(3, b4), gtimes(r, b2)), gmulsg(3, r2));
    ell_b8(z) = gtimes(sqr(v4), gplus(ell_b8(e), gtimes(r, gplus(gmulsg(3, b6), gtimes(r, in)))));
    ell_c4(z) = gtimes(v4, ell_c4(e));
    ell_c6(z) = gtimes(v6, ell_c6(e));
    ell_disc(z) = gtimes(sqr(v6), ell_disc(e));
    ell_j(z) = ell_j(e);
  }
  if (l >= ELL_FULL_LEN) {
    GEN R = ell_roots(e);
    // Roots move like x-coordinates, periods scale by u and quasi-periods by 1/u, so Legendre's
    // relation still holds in the new record.
    if (typ(R) == t_COL) {
      GEN R2 = alloc_typed((ulong)lg(R), t_COL);
      for (long i = 1; i < lg(R); i++) R2[i] = (long)gtimes(v2, gminus(comp(R, i), r));
      ell_roots(z) = R2;
      ell_w1(z) = gtimes(u, ell_w1(e));
      ell_w2(z) = gtimes(u, ell_w2(e));
      ell_eta1(z) = gtimes(v, ell_eta1(e));
      ell_eta2(z) = gtimes(v, ell_eta2(e));
      ell_area(z) = gtimes(sqr(u), ell_area(e));
    } else if (typ(a1) == t_PADIC || ell_is_padic_record(e)) {
      // The p-adic AGM values scale by v^2, hence u2 by u^2 and w by v^2, while q belongs to the
      // curve and stays. The area is set to exact zero again to keep the record recognisable.
      ell_roots(z) = make_vec1(gtimes(v2, gminus(comp(R, 1), r)));
      ell_tate_u2(z) = gtimes(sqr(u), ell_tate_u2(e));
      ell_tate_u(z) = gtimes(u, ell_tate_u(e));
      ell_tate_q(z) = ell_tate_q(e);
      ell_tate_w(z) = gtimes(v2, ell_tate_w(e));
      ell_area(z) = gen_0;
    } else
      for (long i = ELL_SMALL_LEN; i < ELL_FULL_LEN; i++) z[i] = (long)gen_0;
  }
  return gerepile_copy(av, z);
}

GEN ellchangecurve(GEN e, GEN v) {
  ell_check_change(v);
  ell_check_coeffs(e);
  return ell_coordch(e, comp(v, 1), comp(v, 2), comp(v, 3), comp(v, 4));
}

// x' = v^2 (x - r), y' = v^3 (y - s (x - r) - t) with v = 1/u.
static GEN point_change(GEN P, GEN u, GEN r, GEN s, GEN t) {
  if (ell_is_infinity(P)) return gdup(P);
  ulong av = avma;
  GEN v = inverse(u), v2 = sqr(v);
  GEN xr = gminus(comp(P, 1), r);
  // y is shifted with the old x - r, before the scaling. With u = 2, r = 1, s = t = 0 the point
  // (5, 8) goes to (1, 1), and point_change_inv takes it back.
  GEN y = gminus(gminus(comp(P, 2), gtimes(s, xr)), t);
  return gerepile_copy(av, make_vec2(gtimes(v2, xr), gtimes(gtimes(v, v2), y)));
}

// x = u^2 x' + r, y = u^3 y' + s u^2 x' + t.
static GEN point_change_inv(GEN P, GEN u, GEN r, GEN s, GEN t) {
  if (ell_is_infinity(P)) return gdup(P);
  ulong av = avma;
  GEN u2 = sqr(u), u2x = gtimes(u2, comp(P, 1));
  GEN y = gplus(gplus(gtimes(gtimes(u, u2), comp(P, 2)), gtimes(s, u2x)), t);
  return gerepile_copy(av, make_vec2(gplus(u2x, r), y));
}

static GEN change_points(GEN P, GEN v, GEN (*f)(GEN, GEN, GEN, GEN, GEN)) {
  ell_check_point(P);
  ell_check_change(v);
  // [0] is the point at infinity; [[x, y]] a vector of one point
  if (lg(P) < 2 || (lg(P) == 2 && !is_vec_type(typ(comp(P, 1))))) return gdup(P);
  long t = typ(comp(P, 1));
  GEN u = comp(v, 1), r = comp(v, 2), s = comp(v, 3), tt = comp(v, 4);
  // The type of the first component alone tells a single point from a list.
  if (!is_vec_type(t)) return f(P, u, r, s, tt);
  long l = lg(P);
  GEN z = alloc_typed((ulong)l, t);
  for (long i = 1; i < l; i++) {
    GEN Q = comp(P, i);
    // An entry that is not a vector is copied unchanged; a point at infinity goes to f, which
    // returns it as it is.
    z[i] = (long)(typ(Q) == t_VEC || is_vec_type(typ(Q)) ? f(Q, u, r, s, tt) : gdup(Q));
  }
  return z;
}

GEN ellchangepoint(GEN P, GEN v) { return change_points(P, v, point_change); }
GEN ell_point_change_inv(GEN P, GEN v) { return change_points(P, v, point_change_inv); }

// Replaces v by the change v followed by [u2, r2, s2, t2], in place; all entries must be integers.
// The old u, r, s, t are read first, since the new t needs the old s. The first two branches are
// the general formula with u = 1 and with r2 = s2 = t2 = 0.
void ell_compose_change_int(GEN v, GEN u2, GEN r2, GEN s2, GEN t2) {
  GEN u = comp(v, 1), r = comp(v, 2), s = comp(v, 3), t = comp(v, 4);
  if (Z_equal_sword(1, u)) {
    compref(v, 1) = u2;
    compref(v, 2) = Z_add(r, r2);
    compref(v, 3) = Z_add(s, s2);
    compref(v, 4) = Z_add(Z_add(t, t2), Z_mul(s, r2));
  } else if (!sgn(r2) && !sgn(s2) && !sgn(t2))
    compref(v, 1) = Z_mul(u, u2);
  else {
    GEN uu = Z_sqr(u);
    compref(v, 1) = Z_mul(u, u2);
    compref(v, 2) = Z_add(r, Z_mul(uu, r2));
    compref(v, 3) = Z_add(s, Z_mul(u, s2));
    compref(v, 4) = Z_add(t, Z_mul(uu, Z_add(Z_mul(u, t2), Z_mul(s, r2))));
  }
}

// The same composition for entries of any type, into a new vector. [2, 1, 1, 0] followed by [3, 1,
// 1, 1] gives u = 6, r = 1 + 4 = 5, s = 1 + 2 = 3, t = 4 (2 + 1) = 12.
GEN ell_compose_change(GEN v, GEN w) {
  ell_check_change(v);
  ell_check_change(w);
  ulong av = avma;
  GEN u = comp(v, 1), r = comp(v, 2), s = comp(v, 3), t = comp(v, 4);
  GEN u2 = comp(w, 1), r2 = comp(w, 2), s2 = comp(w, 3), t2 = comp(w, 4);
  GEN uu = sqr(u);
  GEN z = make_vec4(gtimes(u, u2), gplus(r, gtimes(uu, r2)), gplus(s, gtimes(u, s2)),
                    gplus(t, gtimes(uu, gplus(gtimes(u, t2), gtimes(s, r2)))));
  return gerepile_copy(av, z);
}

// ---------------------------------------------------------------------------
// Points on the curve.

long isoncurve(GEN e, GEN P) {
  ell_check_coeffs(e);
  ell_check_point(P);
  if (ell_is_infinity(P)) return 1;
  ulong av = avma;
  GEN x = comp(P, 1), y = comp(P, 2);
  GEN L = gtimes(y, gplus(gplus(y, gtimes(ell_a1(e), x)), ell_a3(e)));
  GEN R = gplus(gtimes(x, gplus(gtimes(x, gplus(x, ell_a2(e))), ell_a4(e))), ell_a6(e));
  GEN D = gminus(L, R);
  long ok;
  if (gtestexact0(D))
    ok = 1;
  else {
    long pL = ell_precision(L), pR = ell_precision(R);
    // Precision 0 means exact: when both sides are exact, a non-zero difference settles that the
    // point is off the curve.
    if (!pL && !pR)
      ok = 0;
    else if (typ(D) == t_PADIC)
      ok = gtestzero(D);
    else {
      long E = pR ? gexpo(R) : gexpo(L);
      long p = pL && pR ? (pL < pR ? pL : pR) : (pL ? pL : pR);
      long emax = EXPO_EXACT;
      for (long i = 1; i <= 5; i++) {
        long ea = gexpo(ell_coeff(e, i));
        if (ea > emax) emax = ea;
      }
      long ed = gexpo(D);
      // The difference passes if it is small against either one side of the equation or the
      // largest coefficient. For p = 4, E = 10 and emax = 30 the bounds are -39 and -29, so a
      // difference of exponent -35 is accepted by the second.
      ok = !(ed >= E - 32 * (p - 2) + 15 && ed >= emax - 32 * (p - 2) + 5);
    }
  }
  avma = av;
  return ok;
}

// Walks nested lists and returns the same nesting with 1 or 0 at the points. An empty list gives
// an empty list, and a point itself must be a row vector.
static GEN isoncurve_vec(GEN e, GEN P) {
  long l = lg(P);
  if (l == 1) return alloc_typed(1, typ(P));
  long t = typ(comp(P, 1));
  if (t == t_VEC || t == t_COL) {
    GEN z = alloc_typed((ulong)l, t);
    for (long i = 1; i < l; i++) {
      GEN Q = comp(P, i);
      if (typ(Q) != t_VEC && typ(Q) != t_COL) bad_ell();
      z[i] = (long)isoncurve_vec(e, Q);
    }
    return z;
  }
  if (typ(P) != t_VEC) bad_ell();
  return isoncurve(e, P) ? gen_1 : gen_0;
}

// A column is allowed here as a list of points; a column holding a single point is refused further
// down.
GEN ellisoncurve(GEN e, GEN P) {
  ell_check_coeffs(e);
  if (typ(P) != t_VEC && typ(P) != t_COL) bad_ell();
  return isoncurve_vec(e, P);
}

}  // namespace vesk
