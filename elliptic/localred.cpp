// Reduction of a curve over Q: Tate's algorithm at a prime, integral,
// minimal and standard minimal models, the conductor with the product of
// the Tamagawa numbers, and the global and local root numbers.
#include "arith/factoring.h"
#include "arith/modular.h"
#include "arith/primality.h"
#include "elliptic/elliptic_local.h"
#include "generic/generic.h"
#include "generic/perm.h"
#include "linalg/linalg.h"
#include "kernel/int.h"
#include "polfactor/polfactor.h"
#include "runtime/runtime.h"
#include "transcendental/transcendental.h"

namespace vesk {

// Classifies the reduction of a rational curve at a prime and combines the local answers into
// global ones. A local result is [f, kod, v, c]: conductor exponent, Kodaira type code, change [u,
// r, s, t] to a model minimal at p, and Tamagawa number. Primes from 5 up are read off valuations,
// while 2 and 3 need successive translations. The global functions first clear denominators, then
// visit the primes one by one, moving a working model and its accumulated change together, and end
// with a standard form. Root numbers are computed on the resulting minimal model.
[[noreturn]] static void not_a_prime() { vesk_error(e_MISC, "not a prime in localred"); }

// The first 13 components of e as a record of its own (shared entries).
static GEN small_view(GEN e) {
  GEN z = alloc_typed(ELL_SMALL_LEN, t_VEC);
  for (long i = 1; i < ELL_SMALL_LEN; i++) z[i] = e[i];
  return z;
}

static GEN change_one() { return make_vec4(gen_1, gen_0, gen_0, gen_0); }

// The working model E and the held change v both take [u, r, s, t].
static void apply_change(GEN* E, GEN v, GEN u, GEN r, GEN s, GEN t) {
  *E = ell_coordch(*E, u, r, s, t);
  // Both updates must take the same four numbers, so that v keeps leading from the starting model
  // to *E. The vector v is modified in place.
  ell_compose_change_int(v, u, r, s, t);
}

static long kron_p(GEN x, GEN p) { return kronecker_int(x, p); }

// ---------------------------------------------------------------------------
// Tate's algorithm at p >= 5, through the valuations of c4, c6 and disc.

GEN localred(GEN e, GEN p, long flag) {
  // Needs an integral model and p at least 5, so that 2 and 3 are invertible modulo p. A nonzero
  // flag asks only for the change v.
  ulong av = avma;
  GEN c4 = ell_c4(e), c6 = ell_c6(e), D = ell_disc(e), j = ell_j(e);
  long nuD = Z_valuation(D, p), nuj = 0, k;
  // A positive nuj means p divides the denominator of j. For j = 0 it stays 0, as the valuation
  // would be infinite.
  if (!gtestexact0(j)) nuj = -ggval(j, p);
  // k counts the factors p^12 to remove from the discriminant. With p in the denominator of j, the
  // minimal valuation is nuj or nuj + 6, so nuj is set aside first: nuD = 23 and nuj = 5 give k =
  // 1 and leave 11. Dividing nuD = nuj = 14 directly would wrongly give 1.
  k = nuj > 0 ? (nuD - nuj) / 12 : nuD / 12;
  GEN v;
  if (k < 1)
    v = change_one();
  else {
    GEN P = Z_pow_word(p, (ulong)k), P2 = Z_sqr(P);
    GEN a1 = ell_a1(e), a2 = ell_a2(e), a3 = ell_a3(e);
    GEN na1 = Z_neg_copy(a1);
    // P is odd, so adding it makes an odd -a1 even without changing it modulo P. Then a1 + 2s is 0
    // or P, and the new a1 is 0 or 1.
    if (Z_mod_word(na1, 2)) na1 = Z_add(na1, P);
    GEN s = Z_shift(na1, -1);
    GEN m = Z_sub(a2, Z_mul(s, Z_add(a1, s)));
    // P2 is 1 modulo 3, so one addition or subtraction makes m divisible by 3. The new a2 is then
    // 0, 1 or -1.
    switch (Z_mod_word(m, 3)) {
      case 1: m = Z_sub(m, P2); break;
      case 2: m = Z_add(m, P2); break;
      default: break;
    }
    GEN r = Z_neg_copy(Z_divexact(m, int_from_word(3)));
    GEN n = Z_add(a3, Z_mul(r, a1));
    // The same parity step with P^3 makes the new a3 0 or -1.
    if (Z_mod_word(n, 2)) n = Z_add(n, Z_mul(P2, P));
    GEN t = Z_neg_copy(Z_shift(n, -1));
    v = make_vec4(P, r, s, t);
    if (!flag) {
      // From here the invariants must be those of the minimal model, so c4, c6 and D lose u^4, u^6
      // and u^12.
      nuD -= 12 * k;
      c4 = Z_divexact(c4, Z_sqr(P2));
      c6 = Z_divexact(c6, Z_mul(Z_sqr(P2), P2));
      D = Z_divexact(D, Z_pow_word(P, 12));
    }
  }
  if (flag) return gerepile_copy(av, v);
  long f, kod, c;
  auto no_type = [&](const char* what) {
    // A combination that no prime can produce is blamed on p if p fails the primality test, and on
    // the program otherwise.
    if (!psp_test(p)) not_a_prime();
    vesk_error(e_BUG, what);
  };
  if (nuj > 0) {
    if (nuD == nuj) {
      // Type I_n. The symbol of -c6 tells split from nonsplit: n = 3 gives c = 3 when split and 1
      // when not, and n = 4 gives 4 or 2.
      long n = nuD, s = kron_p(negation(c6), p);
      if (!s) no_type("localred (p | c6)");
      f = 1;
      kod = 4 + n;
      c = s > 0 ? n : ((n & 1) ? 1 : 2);
    } else if (nuD - nuj == 6) {
      long n = nuj;
      // Type I_n*. The power of p removed is the whole valuation, n + 9 for c6 D or n + 6 for D,
      // so the symbol is taken of a unit and c is 2 or 4.
      GEN X = (n & 1) ? Z_divexact(Z_mul(c6, D), Z_pow_word(p, (ulong)(n + 9)))
                      : Z_divexact(D, Z_pow_word(p, (ulong)(n + 6)));
      f = 2;
      kod = -4 - n;
      c = 3 + kron_p(X, p);
    } else
      no_type("localred (nu_D - nu_j != 0,6)");
  } else {
    f = 2;
    // With j integral at p, the valuation of the minimal discriminant alone fixes the type. Values
    // such as 1, 5, 7 and 11 cannot occur at a prime p >= 5.
    switch (nuD) {
      case 0: f = 0; kod = 1; c = 1; break;
      case 2: kod = 2; c = 1; break;
      case 3: kod = 3; c = 2; break;
      case 4:
        kod = 4;
        c = 2 + kron_p(Z_mul_sword(-6, Z_divexact(c6, Z_sqr(p))), p);
        break;
      case 6: {
        GEN p2 = Z_sqr(p);
        // Type I0*. This cubic has distinct roots modulo p, of which 0, 1 or 3 are rational, so c
        // is 1, 2 or 4.
        GEN P = pol_from_args(4, gen_1, gen_0, Z_mul_sword(-3, Z_divexact(c4, p2)),
                              Z_mul_sword(-2, Z_divexact(c6, Z_mul(p2, p))));
        kod = -1;
        c = 1 + FpX_count_roots_big(P, p);
        break;
      }
      case 8:
        kod = -4;
        c = 2 + kron_p(Z_mul_sword(-6, Z_divexact(c6, Z_pow_word(p, 4))), p);
        break;
      case 9: kod = -3; c = 2; break;
      case 10: kod = -2; c = 1; break;
      default: no_type("localred");
    }
  }
  return gerepile_copy(av, make_vec4(int_from_word(f), int_from_word(kod), v, int_from_word(c)));
}

// ---------------------------------------------------------------------------
// Tate's algorithm at 2 and 3.

static long mod_w(GEN x, long m) { return (long)Z_mod_word(x, (ulong)m); }
static bool divides_w(long q, GEN x) { return Z_mod_word(x, (ulong)q) == 0; }
// (x mod m) / d: the digit block of x between d and m.
static long digits_w(GEN x, long m, long d) { return mod_w(x, m) / d; }
// The C++ remainder keeps the sign of x; this one lies in 0..2 also for negative x.
static long mod3(long x) { return ((x % 3) + 3) % 3; }

static GEN result4(long f, long kod, GEN v, long c) {
  return make_vec4(int_from_word(f), int_from_word(kod), v, int_from_word(c));
}

// Each test presumes the divisibilities gained by the earlier tests and translations, so the order
// is fixed. In the additive cases f is nuD minus the number of components of the fibre plus 1: nuD
// for type II, nuD - 1 for III, nuD - 2 for IV.
GEN localred_23(GEN e, long p) {
  ulong av = avma;
  const long q2 = p * p, q3 = q2 * p, q4 = q3 * p, q5 = q4 * p, q6 = q5 * p;
  GEN E = small_view(e), v = change_one();
  GEN P = int_from_word(p);
  long nuD = Z_valuation(ell_disc(E), P);
  // Each pass either classifies or divides the discriminant by p^12.
  const long passes = nuD / 12 + 1;
  for (long pass = 0;; pass++) {
    if (pass > passes) vesk_error(e_BUG, "localred");
    if (nuD == 0) return gerepile_copy(av, result4(0, 1, v, 1));
    if (!divides_w(p, ell_b2(E))) {
      // Since p divides the discriminant but not b2, the reduction is multiplicative. It is split
      // when -c6 is 1 modulo 8 (p = 2) or modulo 3 (p = 3), and then c = n.
      long n = nuD, m = p == 2 ? mod_w(negation(ell_c6(E)), 8) : mod_w(negation(ell_c6(E)), 3);
      long c = m == 1 ? n : 2 - (n & 1);
      return gerepile_copy(av, result4(1, 4 + n, v, c));
    }
    // The translation moves the singular point to the origin, so that p divides a3, a4 and a6. For
    // y^2 = x^3 - x at 2, r = 1, s = 1, t = 0 give a1 = a2 = a4 = 2 and a3 = a6 = 0. Then b8 = -4
    // is not divisible by 8, and nuD = 6 gives type III with f = 5.
    long r, s, t;
    if (p == 2) {
      r = mod_w(ell_a4(E), 2);
      s = (mod_w(ell_a2(E), 2) + r) % 2;
      t = r == 0 ? mod_w(ell_a6(E), 2) : (mod_w(ell_a6(E), 2) + mod_w(ell_a2(E), 2)) % 2;
    } else {
      r = -mod_w(ell_b6(E), 3);
      s = mod_w(ell_a1(E), 3);
      t = mod_w(ell_a3(E), 3);
      if (s) t = mod3(r * s + t);
    }
    if (r || s || t)
      apply_change(&E, v, gen_1, int_from_word(r), int_from_word(s), int_from_word(t));
    if (!divides_w(q2, ell_a6(E))) return gerepile_copy(av, result4(nuD, 2, v, 1));
    if (!divides_w(q3, ell_b8(E))) return gerepile_copy(av, result4(nuD - 1, 3, v, 2));
    if (!divides_w(q3, ell_b6(E))) {
      long m = p == 2 ? mod_w(ell_b6(E), 32) : mod_w(ell_b6(E), 27);
      // c is 3 when b6 / p^2 is a square unit, meaning 1 modulo 8 for p = 2 or 1 modulo 3 for p =
      // 3.
      return gerepile_copy(av, result4(nuD - 2, 4, v, m == q2 ? 3 : 1));
    }
    if (!divides_w(q3, ell_a6(E))) {
      // Moves y so that p^2 divides a3 and p^3 divides a6. At 3, a3 + 2 a3 = 3 a3 is divisible by
      // 9, because 3 already divides a3.
      long tt = p == 2 ? 2 : mod_w(ell_a3(E), 9);
      apply_change(&E, v, gen_1, gen_0, gen_0, int_from_word(tt));
    }
    // The digits are the coefficients modulo p of the cubic T^3 + A2 T^2 + A4 T + A6, whose
    // multiple roots decide the next branch.
    long A2 = digits_w(ell_a2(E), q2, p), A4 = digits_w(ell_a4(E), q3, q2);
    long A6 = digits_w(ell_a6(E), q4, q3);
    int kind;  // 3 distinct roots, 2 a double root, 1 a triple root
    long R = 0;
    if (p == 2) {
      // Modulo 2 the derivative is T^2 + A4, so a multiple root can only be A4. The cubic takes
      // the value A2 A4 + A6 there, and the root is triple when A2 = A4.
      if ((A2 * A4 + A6) & 1)
        kind = 3;
      else {
        kind = ((A2 + A4) & 1) ? 2 : 1;
        R = A4;
      }
    } else if (A2 == 0) {
      if (A4 == 0) {
        kind = 1;
        R = mod3(-A6);
      } else
        kind = 3;
    } else {
      // With A2 nonzero modulo 3 the derivative vanishes at A2 A4 alone. The cubic's value there
      // is A6 when A4 is 0 or 1, and A2 + A6 when A4 is 2.
      bool dbl = A4 == 2 ? A2 + A6 == 3 : A6 == 0;
      kind = dbl ? 2 : 3;
      if (dbl) R = mod3(A2 * A4);
    }
    if (kind == 3) {
      // c is 1 plus the number of roots of the cubic in the field of p elements, found by trying
      // each residue.
      long c = p == 2 ? 1 + (A6 == 0) + ((A2 + A4 + A6) & 1)
                      : 1 + (A6 == 0) + (mod3(A2 + A4 + A6 + 1) == 0) + (mod3(A4 - A2 - A6 + 1) == 0);
      return gerepile_copy(av, result4(nuD - 4, -1, v, c));
    }
    // Shifting x by pR brings the multiple root to 0, which the tests below take for granted.
    if (R) apply_change(&E, v, gen_1, int_from_word(p * R), gen_0, gen_0);
    if (kind == 2) {
      // I_n*: alternately a quadratic in y and in x, each step one level deeper.
      GEN P1 = int_from_word(q2), P2 = int_from_word(q4);
      for (long n = 1;; ) {
        if (n > nuD) vesk_error(e_BUG, "localred");
        long a3 = mod_w(Z_div(ell_a3(E), P1), p), a6 = mod_w(Z_div(ell_a6(E), P2), p);
        // Distinct roots of Y^2 + a3 Y - a6 end the search. c is 4 if they are rational and 2 if
        // not.
        if (p == 2 ? (a3 & 1) : mod3(a3 * a3 + a6) != 0) {
          long c = p == 2 ? 4 - 2 * (a6 & 1) : 3 + kronecker_small(a3 * a3 + a6, 3);
          return gerepile_copy(av, result4(nuD - 4 - n, -4 - n, v, c));
        }
        // The double root is moved to 0, which gains the divisibility by p that the quadratic in x
        // needs.
        long y = p == 2 ? -a6 : a3;
        if (y) apply_change(&E, v, gen_1, gen_0, gen_0, Z_mul_sword(y, P1));
        n++;
        GEN pP1 = Z_mul_sword(p, P1), pP2 = Z_mul_sword(p, P2);
        long a4 = mod_w(Z_div(ell_a4(E), pP1), p);
        a6 = mod_w(Z_div(ell_a6(E), pP2), p);
        // The same test for A2 X^2 + a4 X + a6, with a4 taken at p^3 and a6 at p^5 on the first
        // round.
        if (p == 2 ? (a4 & 1) : mod3(a4 * a4 - A2 * a6) != 0) {
          long c = p == 2 ? 4 - 2 * (a6 & 1) : 3 + kronecker_small(a4 * a4 - A2 * a6, 3);
          return gerepile_copy(av, result4(nuD - 4 - n, -4 - n, v, c));
        }
        long x = p == 2 ? a6 : mod3(A2 * a4);
        if (x) apply_change(&E, v, gen_1, Z_mul_sword(x, P1), gen_0, gen_0);
        n++;
        P1 = pP1;
        P2 = Z_mul_sword(p, pP2);
      }
    }
    // A triple root.
    long a3 = digits_w(ell_a3(E), q3, q2), a6 = digits_w(ell_a6(E), q5, q4);
    // Distinct roots of Y^2 + a3 Y - a6 mean type IV*, with c = 3 if they are rational and 1 if
    // not.
    if (p == 2 ? (a3 & 1) : mod3(a3 * a3 + a6) != 0) {
      long c = p == 2 ? 3 - 2 * a6 : 2 + kronecker_small(a3 * a3 + a6, 3);
      return gerepile_copy(av, result4(nuD - 6, -4, v, c));
    }
    long y = p == 2 ? -a6 : a3;
    if (y) apply_change(&E, v, gen_1, gen_0, gen_0, int_from_word(q2 * y));
    if (!divides_w(q4, ell_a4(E))) return gerepile_copy(av, result4(nuD - 7, -3, v, 2));
    if (!divides_w(q6, ell_a6(E))) return gerepile_copy(av, result4(nuD - 8, -2, v, 1));
    // Every test passed, so p^i divides each a_i and the model is not minimal. Scaling by u = p
    // takes p^12 off the discriminant, and the classification starts again.
    apply_change(&E, v, P, gen_0, gen_0, gen_0);
    nuD -= 12;
  }
}

// ---------------------------------------------------------------------------

static void check_integral(GEN e) {
  for (long i = 1; i <= 5; i++)
    if (typ(ell_coeff(e, i)) != t_INT) vesk_error(e_MISC, "not an integral curve in elllocalred");
}

GEN elllocalred(GEN e, GEN p) {
  ell_check_small(e);
  if (typ(ell_disc(e)) != t_INT) vesk_error(e_MISC, "not an integral curve in elllocalred");
  check_integral(e);
  if (typ(p) != t_INT || sgn(p) <= 0) vesk_error(e_TYPE, "elllocalred");
  // Primality is tested up front for p > 3. Below that only 1 has to be rejected, since p is
  // positive here.
  if (Z_cmp_sword(3, p) < 0) {
    if (!psp_test(p)) not_a_prime();
    return localred(e, p, 0);
  }
  long q = int_to_word(p);
  if (q < 2) not_a_prime();
  return localred_23(e, q);
}

// The change to a model minimal at p (p >= 2).
static GEN minimal_change_at(GEN E, GEN p) {
  if (Z_cmp_sword(3, p) < 0) return localred(E, p, 1);
  long q = int_to_word(p);
  if (q < 2) not_a_prime();
  return comp(localred_23(E, q), 3);
}

static GEN local_result_at(GEN E, GEN p) {
  if (Z_cmp_sword(3, p) < 0) return localred(E, p, 0);
  long q = int_to_word(p);
  if (q < 2) not_a_prime();
  return localred_23(E, q);
}

// The distinct primes of |n|, ascending, as a t_VEC.
static GEN primes_of(GEN n) {
  n = Z_abs_copy(n);
  // Zero and units give an empty vector and never reach the factoring.
  if (Z_abs_equal_word(1, n) || !sgn(n)) return alloc_typed(1, t_VEC);
  GEN F = Z_factor_full(n), P = comp(F, 1);
  GEN z = alloc_typed((ulong)lg(P), t_VEC);
  for (long i = 1; i < lg(P); i++) z[i] = P[i];
  return z;
}

GEN ellintegralmodel(GEN e) {
  ell_check_small(e);
  for (long i = 1; i <= 5; i++) {
    long t = typ(ell_coeff(e, i));
    if (t != t_INT && t != t_FRAC) vesk_error(e_MISC, "not a rational curve in ellintegralmodel");
  }
  ulong av = avma;
  GEN L = alloc_typed(1, t_VEC);
  for (long i = 1; i <= 5; i++) {
    GEN a = ell_coeff(e, i);
    if (typ(a) == t_FRAC) L = concat_two(L, primes_of(comp(a, 2)));
  }
  if (lg(L) == 1) {
    // Null tells the caller that no change is needed, and nothing is left on the stack.
    avma = av;
    return nullptr;
  }
  L = vecsort(L, nullptr, 0);
  // After sorting, equal primes are neighbours, so comparing with the last one kept removes
  // duplicates in place.
  long m = 1;
  for (long i = 1; i < lg(L); i++)
    if (m == 1 || !Z_equal(comp(L, i), comp(L, m - 1))) L[m++] = L[i];
  set_lg(L, (ulong)m);
  // Slot i holds the weight of the i-th coefficient, so a6 in slot 5 has weight 6. Slot 0 is
  // padding.
  static const long weight[] = {0, 1, 2, 3, 4, 6};
  GEN u = gen_1;
  for (long k = 1; k < lg(L); k++) {
    GEN p = comp(L, k);
    long need = 0;
    for (long i = 1; i <= 5; i++) {
      GEN a = ell_coeff(e, i);
      if (gtestexact0(a)) continue;
      long va = ggval(a, p);
      if (va >= 0) continue;
      // Rounds -va / weight up: a6 with valuation -7 needs p^2, as (7 + 5) / 6 = 2. The largest
      // need over the coefficients is kept.
      long m = (-va + weight[i] - 1) / weight[i];
      if (m > need) need = m;
    }
    if (need) u = Z_mul(u, Z_pow_word(p, (ulong)need));
  }
  // A change divides a_i by u^i, so the inverse is passed to multiply the denominators away.
  return gerepile_copy(av, make_vec4(inverse(u), gen_0, gen_0, gen_0));
}

// The change to the standard form of an integral minimal model E:
// a1, a3 in {0, 1}, a2 in {-1, 0, 1}.
static void standard_form(GEN E, GEN v) {
  GEN a1 = ell_a1(E), a2 = ell_a2(E), a3 = ell_a3(E), m2 = int_from_word(-2);
  // A Euclidean quotient by a negative divisor leaves a nonnegative remainder, and that remainder
  // is the new coefficient. For a1 = 3, s = -1 and a1 + 2s = 1. For a2 the added 1 moves the
  // remainders 0..2 to -1..1. Only v is updated, not E.
  GEN s = gquotient_euclid(a1, m2);
  GEN r = gquotient_euclid(Z_sub(Z_add_sword(a2, 1), Z_mul(s, Z_add(s, a1))), int_from_word(-3));
  GEN t = gquotient_euclid(Z_add(a3, Z_mul(r, a1)), m2);
  ell_compose_change_int(v, gen_1, r, s, t);
}

// The integral working model of e (13 components) and the change to it.
static GEN integral_work_model(GEN e, GEN* w0) {
  ell_check_small(e);
  *w0 = ellintegralmodel(e);
  GEN E = small_view(e);
  if (*w0) E = ellchangecurve(E, *w0);
  for (long i = 1; i <= 5; i++)
    if (typ(ell_coeff(E, i)) != t_INT) vesk_error(e_MISC, "not a rational curve in ellintegralmodel");
  return E;
}

static GEN finish_change(GEN E, GEN v, GEN w0) {
  // E must already be minimal, as this step has u = 1. The change w0 may have a fractional u, so
  // it is kept out of the integer composition and put in front at the end.
  standard_form(E, v);
  return w0 ? ell_compose_change(w0, v) : v;
}

GEN ellminimalmodel(GEN e, GEN* pv) {
  ulong av = avma;
  GEN w0;
  GEN E = integral_work_model(e, &w0);
  GEN v = change_one();
  // A model that is not minimal at p has p^4 dividing c4 and p^6 dividing c6, so the primes of
  // their gcd suffice.
  GEN P = primes_of(Z_gcd(ell_c4(E), ell_c6(E)));
  for (long i = 1; i < lg(P); i++) {
    GEN w = minimal_change_at(E, comp(P, i));
    // A change with u = 1 only translates a model already minimal at this prime, so it is dropped.
    if (!Z_equal_sword(1, comp(w, 1)))
      apply_change(&E, v, comp(w, 1), comp(w, 2), comp(w, 3), comp(w, 4));
  }
  v = finish_change(E, v, w0);
  GEN z = ellchangecurve(e, v);
  if (pv) {
    GEN* vars[] = {&z, &v};
    // The model and its change are saved in one call, since cleaning up for one alone would lose
    // the other.
    gerepile_many(av, vars, 2);
    *pv = v;
    return z;
  }
  return gerepile_copy(av, z);
}

GEN ellglobalred(GEN e) {
  ulong av = avma;
  GEN w0;
  GEN E = integral_work_model(e, &w0);
  GEN v = change_one();
  GEN P = primes_of(Z_gcd(ell_c4(E), ell_c6(E)));
  GEN D = ell_disc(E);
  // Removing the primes already listed leaves in D those that do not divide both c4 and c6. They
  // have multiplicative reduction but still count in the conductor and in c.
  for (long i = 1; i < lg(P); i++) Z_intvalrem(D, comp(P, i), &D);
  if (!Z_abs_equal_word(1, D)) P = concat_two(P, primes_of(D));
  GEN N = gen_1, c = gen_1;
  for (long i = 1; i < lg(P); i++) {
    GEN p = comp(P, i);
    GEN r = local_result_at(E, p), w = comp(r, 3);
    N = Z_mul(N, Z_pow_word(p, (ulong)int_to_word(comp(r, 1))));
    c = Z_mul(c, comp(r, 4));
    // Later primes see the updated model. Its u is a power of p, a unit at the others, so their
    // results are not disturbed.
    if (!Z_equal_sword(1, comp(w, 1)))
      apply_change(&E, v, comp(w, 1), comp(w, 2), comp(w, 3), comp(w, 4));
  }
  v = finish_change(E, v, w0);
  return gerepile_copy(av, make_vec3(N, v, c));
}

// ---------------------------------------------------------------------------
// Root numbers.

static long local_root_p(GEN E, GEN p, long f) {
  if (f == 0) return 1;
  // Multiplicative reduction gives -1 when split and 1 when nonsplit.
  if (f == 1) return -kron_p(negation(ell_c6(E)), p);
  GEN j = ell_j(E);
  if (!gtestexact0(j) && ggval(j, p) < 0) return kron_p(gen_m1, p);
  long vD = Z_valuation(ell_disc(E), p);
  // E must be minimal for this valuation to be meaningful. For example, vD = 3 gives d = 4, vD = 2
  // or 6 gives 6 or 2, and vD = 4 gives 3.
  long d = 12 / (long)W_gcd(12, vD);
  if (d == 4) return kron_p(int_from_word(-2), p);
  if (!(d & 1)) return kron_p(gen_m1, p);
  return kron_p(int_from_word(-3), p);
}

// The valuation at p of x (12 for zero) and its p-free part modulo m.
static void val_residue(GEN x, long p, long m, long* k, long* r) {
  if (!sgn(x)) {
    *k = 12;
    *r = 0;
    return;
  }
  // For x = -48, p = 2 and m = 64 this gives k = 4 and r = 61, the nonnegative residue of -3.
  GEN y;
  *k = Z_intvalrem(x, int_from_word(p), &y);
  *r = (long)Z_mod_word(y, (ulong)m);
}

static long kr(long x, long y) { return kronecker_small(x, y); }

// Splits a Kodaira type into numbered cases by the valuations of c4, c6 and the discriminant. The
// numbers mean something only to root_3, so the two must be changed together.
static long neron_class_3(long kod, long k4, long k6, long kD) {
  long a = kod < 0 ? -kod : kod;
  if (a > 4) return 1;
  switch (kod) {
    case 3: case -3: return kD + 3 < 2 * k6 ? 2 : 1;
    case 1: case -1: return (k4 & 1) ? 2 : 1;
    case 2: case -4:
      if (kD % 6 == 4) return 3;
      if (kD % 6 == 5) return 4;
      return k6 % 3 == 1 ? 2 : 1;
    default:
      if (kD % 6 == 0) return 2;
      if (kD % 6 == 1) return 3;
      return 1;
  }
}

// The counterpart for root_2. The order within a chain matters: for type 2, k4 is looked at only
// when kD is neither 4 nor 7.
static long neron_class_2(long kod, long k4, long k6, long kD) {
  if (kod > 4) return 1;
  switch (kod) {
    case 1: return k6 > 0 ? 2 : 1;
    case 2: return kD == 4 ? 1 : kD == 7 ? 3 : k4 == 4 ? 2 : 4;
    case 3: return kD == 8 ? 4 : kD == 6 ? 3 : kD == 9 ? 5 : k4 == 5 ? 2 : 1;
    case 4: return k4 > 4 ? 2 : 1;
    case -1: return kD == 9 ? 2 : kD == 10 ? 4 : k4 > 4 ? 3 : 1;
    case -2: return kD == 12 ? 2 : kD == 14 ? 3 : 1;
    case -3: return kD == 14 ? 3 : kD == 12 ? 2 : kD == 15 ? 4 : 1;
    case -4: return k6 == 7 ? 2 : 1;
    case -5: return k4 == 6 || k6 == 7 ? 2 : 1;
    case -6: return kD == 12 ? 2 : kD == 13 ? 3 : k4 == 6 ? 2 : 1;
    case -7: return k4 == 6 || kD == 12 ? 2 : 1;
    default: return k4 == 6 ? 2 : 1;
  }
}

static long root_3(long kod, long n, long k4, long r4, long r6, long rD) {
  long s6 = kr(r6, 3), s4 = kr(r4, 3), r6p = r6 % 9;
  // Multiplicative reduction: -1 is not a square modulo 3, so minus the symbol of -c6 equals the
  // symbol of c6.
  if (kod > 4) return s6;
  switch (kod) {
    case 2:
      if (n == 2) return -s4 * s6;
      if (n == 1) return r6p == 4 || r6p > 6 ? 1 : -1;
      if (n == 3) return 1;
      if (n == 4) return -s6;
      [[fallthrough]];
    case 4:
      if (n == 2) return -s4;
      if (n == 1) return kr(rD, 3) * s6;
      if (n == 3) return -s6;
      return s6;
    case -4:
      if (n == 1) {
        if (k4 != 4) return r6p == 1 || r6p == 2 ? 1 : -1;
        return r6p == 4 || r6p == 8 ? 1 : -1;
      }
      if (n == 2) return -s6;
      if (n == 3) return r6p == 2 || r6p == 7 ? 1 : -1;
      if (n == 4) return s6;
      return -1;
    case -2: return n == 2 ? 1 : s6;
    case 1: case 3: case -3: return 1;
    default: return -1;
  }
}

static long iff(bool b) { return b ? 1 : -1; }
static long mod_pos(long x, long m) { return ((x % m) + m) % m; }
// r 2^k modulo 16 for k >= 0, 0 otherwise (the term vanishes below the level).
static long shifted16(long r, long k) { return k < 0 ? 0 : k >= 4 ? 0 : mod_pos(r << k, 16); }

static long root_2(GEN E, long kod, long n, long k4, long k6, long kD, long r4, long r6, long rD) {
  (void)kD;
  // Multiplicative reduction: an odd a2 + a3 means the tangents at the node are not rational,
  // which gives 1.
  if (kod > 4) return iff(Z_mod_word(Z_add(ell_a2(E), ell_a3(E)), 2) == 1);
  if (kod == 4 || kod == -4) return -1;
  long s = kr(-1, r4);
  switch (kod) {
    case 2:
      switch (n) {
        case 1: return k4 == 4 ? kr(-1, r4) : k4 == 5 ? 1 : -1;
        case 2: return iff(k6 == 7);
        case 3: return iff(r6 % 8 == 5 || (r4 * r6) % 8 == 5);
        case 4: return k4 > 5 ? kr(-1, r6) : k4 == 5 ? -kr(-1, r4) : -1;
      }
      break;
    case 3:
      switch (n) {
        case 1: return -kr(2, r4 * r6);
        case 2: return -kr(2, r6);
        case 3: {
          // With k6 = 6, r6 = 3 and r4 = 1 the shifted term is 6, so t = 1 - 6 = 11 modulo 16 and
          // the sign is 1.
          long t = mod_pos(r4 - (k6 < 5 ? 0 : shifted16(r6, k6 - 5)), 16);
          return iff(t == 7 || t == 11);
        }
        case 4: return iff(r6 % 8 == 3 || (r6 + 2 * r4) % 8 == 7);
        case 5: return k6 == 8 ? kr(2, r4 + 2 * r6) : kr(-2, r4);
      }
      break;
    case -1:
      switch (n) {
        case 1: return -kr(2, r4 + 2 * r6);
        case 2: return iff(r6 % 8 == 7 || (r4 + 2 * r6) % 32 == 11);
        case 3: return iff(k4 == 6);
        case 4: return k4 > 6 ? kr(-1, r6) : k4 == 6 ? -kr(-1, r4 * r6) : -1;
      }
      break;
    case -2:
      switch (n) {
        case 1: return kr(-2, r6);
        case 2: case 3: return kr(-1, r6);
      }
      break;
    case -3:
      switch (n) {
        case 1: {
          // Uses the full modulus 64 that the caller kept for p = 2; a smaller one there would
          // lose needed digits.
          long t = mod_pos(r4 - 2 * r6, 64);
          return iff(t == 3 || t == 19);
        }
        case 2: return kr(2 * s, r6);
        case 3: return -s * kr(-2 * s, r4 * r6);
        case 4: return k6 == 11 ? kr(-2, r4 + 2 * r6) : -kr(-2, r4);
      }
      break;
    case -5:
      if (n == 1) return iff((r4 + 2 * r6) % 32 == 23);
      if (n == 2) return -kr(2, r6 + 2 * r4);
      break;
    case -6:
      if (n == 1) return 1;
      if (n == 2) return iff(k6 == 10);
      if (n == 3) return iff(r4 % 16 == 11 || (r4 + 4 * r6) % 16 == 3);
      break;
    case -7:
      if (n == 1) return 1;
      if (n == 2) {
        long t = mod_pos(r4 + (k6 < 8 ? 0 : shifted16(r6, k6 - 8)), 16);
        return k6 == 10 ? iff(t == 9 || t == 13) : iff(t == 5 || t == 9);
      }
      break;
    case -8:
      if (n == 1) return -1;
      if (n == 2) return kr(-1, r6 * rD);
      break;
    case -9:
      if (n == 1) return -1;
      if (n == 2) return -kr(-1, rD);
      break;
    default:
      if (kod < -9) {
        if (n == 1) return -1;
        if (n == 2) return -kr(-1, r6);
      }
      break;
  }
  // Reached when the type and case number match no entry above.
  vesk_error(e_BUG, "ellrootno");
}

static long local_root_23(GEN E, long p) {
  long m = p == 2 ? 64 : 81, k4, k6, kD, r4, r6, rD;
  val_residue(ell_c4(E), p, m, &k4, &r4);
  val_residue(ell_c6(E), p, m, &k6, &r6);
  val_residue(ell_disc(E), p, m, &kD, &rD);
  if (kD == 0) return 1;
  ulong av = avma;
  // The valuations above belong to E itself, so E must be minimal at p for the type to match them.
  // The code is read into a long before the stack is reset.
  GEN kodz = comp(localred_23(E, p), 2);
  long kod = int_to_word(kodz);
  avma = av;
  if (p == 3) return root_3(kod, neron_class_3(kod, k4, k6, kD), k4, r4, r6, rD);
  return root_2(E, kod, neron_class_2(kod, k4, k6, kD), k4, k6, kD, r4, r6, rD);
}

long ellrootno(GEN e, GEN p) {
  ell_check_small(e);
  ulong av = avma;
  GEN e13 = small_view(e);
  GEN gr = ellglobalred(e13);
  GEN N = comp(gr, 1);
  // The local formulas read invariants of the minimal model, so the curve is moved there first.
  GEN E = ellchangecurve(e13, comp(gr, 2));
  long w;
  if (!p || (typ(p) == t_INT && Z_equal_sword(1, p))) {
    // The global sign is the product over all places, and the real place contributes -1.
    w = -1;
    GEN M = N;
    // The primes 2 and 3 are taken out of N first because they use the tables; the rest have f
    // equal to their exponent in N.
    long v2 = Z_intvalrem(M, gen_2, &M);
    if (v2) w *= local_root_23(E, 2);
    GEN three = int_from_word(3);
    long v3 = Z_intvalrem(M, three, &M);
    if (v3) w *= local_root_23(E, 3);
    GEN P = primes_of(M);
    for (long i = 1; i < lg(P); i++) {
      GEN q = comp(P, i);
      w *= local_root_p(E, q, Z_valuation(N, q));
    }
  } else {
    if (typ(p) != t_INT || sgn(p) < 0) vesk_error(e_TYPE, "ellrootno");
    if (Z_cmp_sword(3, p) < 0) {
      if (!psp_test(p)) vesk_error(e_MISC, "not a prime in ellrootno");
      w = local_root_p(E, p, Z_valuation(N, p));
    } else {
      long q = int_to_word(p);
      // p = 0 stands for the real place and gives -1. The value 1 was handled as the global case.
      w = q == 2 || q == 3 ? local_root_23(E, q) : -1;
    }
  }
  avma = av;
  return w;
}

}  // namespace vesk
