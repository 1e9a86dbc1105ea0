// The p-adic kernels: the length of the exponential series, the
// Teichmueller character, the logarithm, square roots and n-th roots with
// their Newton lifts.
#include "arith/modular.h"
#include "generic/generic.h"
#include "kernel/kernel.h"
#include "runtime/runtime.h"
#include "transcendental/transcendental.h"

namespace vesk {

static bool is_two(GEN p) { return lgefint(p) == 3 && (ulong)p[2] == 2; }

// A word from an integer quotient, error 23 when it leaves a word.
static long quotient_word(GEN a, GEN b, bool* exact) {
  GEN r;
  GEN q = Z_divrem(a, b, &r);
  *exact = !sgn(r);
  if (lgefint(q) > 3 || (lgefint(q) == 3 && ((ulong)q[2] & 0x80000000UL))) vesk_error(e_ITOS);
  return int_to_word(q);
}

// Index of the last term of exp(x) needed for absolute precision N, or -1 if the series diverges.
// Since x^n/n! has valuation at least nv - (n-1)/(p-1), terms from n = (N(p-1) - 1)/(v(p-1) - 1)
// on vanish.
long padic_exp_terms(GEN x) {
  GEN p = comp(x, 2);
  long v = valp(x), N = v + precp(x);
  bool two = is_two(p);
  if (v <= 0 || (v == 1 && two)) return -1;
  ulong av = avma;
  bool exact;
  long n;
  if (two) {
    n = quotient_word(int_from_word(N - 1), int_from_word(v - 1), &exact);
  } else {
    GEN p1 = Z_sub_sword(p, 1);
    GEN num = Z_sub_sword(Z_mul_sword(N, p1), 1);
    GEN den = Z_sub_sword(Z_mul_sword(v, p1), 1);
    n = quotient_word(num, den, &exact);
  }
  avma = av;
  // This is the quotient rounded up, less one. For p = 5, v = 1, N = 4 it is 15/3 = 5 exactly, so
  // the answer is 4; an inexact quotient is already rounded down.
  return exact ? n - 1 : n;
}

// ---------------------------------------------------------------------------
// The Teichmueller character: the root of unity congruent to the unit.

GEN teichmuller(GEN x) {
  if (typ(x) != t_PADIC) vesk_error(e_MISC, "not a p-adic argument in teichmuller");
  if (!sgn(comp(x, 4))) return gdup(x);
  // z is allocated before av is taken, so collecting the work for y leaves it in place.
  GEN z = padic_unitcopy(x);
  ulong av = avma;
  GEN p = comp(x, 2), pr = comp(x, 3), u = comp(x, 4);
  long r = precp(x);
  GEN y;
  if (is_two(p)) {
    // In the 2-adic case the choice is between 1 and -1, decided by u mod 4; -1 is stored as 2^r -
    // 1.
    y = (int_low_word(u) & 3) == 1 ? gen_1 : Z_sub_sword(pr, 1);
  } else {
    // Newton's iteration for y^(p-1) = 1; Q = (p^r - 1)/(p - 1) is
    // -1/(p - 1) modulo p^r
    GEN p1 = Z_sub_sword(p, 1);
    GEN Q = Z_divexact(Z_sub_sword(pr, 1), p1);
    // By Fermat, u mod p is already a root modulo p, and a pass doubles the correct digits. For p
    // = 5, r = 2, u = 2: Q = 6, f = 15, y = 2 * 91 = 7 mod 25, and 7^4 = 1 mod 25.
    y = Z_mod(u, p);
    for (long k = 1; k < r;) {
      k <<= 1;
      GEN f = Z_sub_sword(Fp_power(y, p1, pr), 1);
      y = Z_mod(Z_mul(y, Z_add_sword(Z_mul(Q, f), 1)), pr);
    }
  }
  z[4] = (long)gc_result(av, y);
  return z;
}

// ---------------------------------------------------------------------------
// The logarithm.

// 2 atanh((x - 1)/(x + 1)) / 2, that is log(x) / 2, for x = 1 mod p.
GEN palog_series(GEN x) {
  GEN p = comp(x, 2);
  bool two = is_two(p);
  // A unit part of exactly 1 would make x - 1 vanish, so the answer is a zero carrying the
  // precision directly.
  if (Z_equal_sword(1, comp(x, 4))) {
    long e = valp(x) + precp(x) - (two ? 1 : 0);
    return zero_padic(p, e);
  }
  ulong av = avma;
  GEN y = gquotient(gplussg(-1, x), gplussg(1, x));
  long v = valp(y), N = v + precp(y);
  // x = 1 mod p gives v >= 1; anything else would never end the count
  if (v <= 0) vesk_error(e_BUG, "palog_series");
  if (two) {
    N--;
  } else {
    // the denominators of the series take digits away: a few more terms
    long k = N;
    GEN t = int_from_word(v);
    // k grows by one for each power of p that can divide a denominator in range. For p = 3, v = 1,
    // N = 9, k goes 9, 10, 11, 12 while t goes 1, 3, 9, 27, so N becomes 10.
    while (Z_cmp_sword(k, t) > 0) {
      k++;
      t = Z_mul(t, p);
    }
    N = k - 2;
  }
  long n = N / v;
  // The series has odd powers alone, so n is made odd; Horner's rule then runs from 1/n down to 1.
  // For n = 5 it forms 1 + y2(1/3 + y2/5).
  if (!(n & 1)) n--;
  if (n < 1) n = 1;
  GEN y2 = gtimes(y, y);
  GEN S = int_div_frac(gen_1, int_from_word(n));
  while (n > 2) {
    n -= 2;
    S = gplus(gtimes(y2, S), int_div_frac(gen_1, int_from_word(n)));
  }
  return gc_result(av, gtimes(S, y));
}

GEN palog(GEN x) {
  if (typ(x) != t_PADIC) vesk_error(e_TYPE, "palog");
  if (!sgn(comp(x, 4))) vesk_error(e_MISC, "zero argument in palog");
  ulong av = avma;
  GEN p = comp(x, 2);
  GEN u = padic_unitcopy(x);
  // The square of a 2-adic unit is 1 mod 8, and the half taken by palog_series cancels the
  // doubling, so no factor remains.
  if (is_two(p)) return gc_result(av, palog_series(gtimes(u, u)));
  // u^(p-1) is 1 mod p; its logarithm is (p - 1) log u
  GEN p1 = Z_sub_sword(p, 1), pr = comp(x, 3);
  u[4] = (long)Fp_power(comp(u, 4), p1, pr);
  // (p^r - 1)/(p - 1) is -1/(p - 1) modulo p^r, so c is 2/(p - 1): it undoes both the half of
  // palog_series and the power p - 1.
  GEN c = Z_mul_sword(-2, Z_divexact(Z_sub_sword(pr, 1), p1));
  return gc_result(av, gtimes(palog_series(u), c));
}

// ---------------------------------------------------------------------------
// Square roots.

[[noreturn]] static void not_a_square() { vesk_error(51); }

static GEN padic_sqrt_odd(GEN p, GEN pr, GEN u, long r) {
  GEN r0 = Fp_sqrt(u, p);
  if (!r0) not_a_square();
  ulong av = avma, lim = gc_limit(av);
  GEN q = p;
  for (long k = 1; k < r;) {
    // The precision doubles until the last step, which is cut to land exactly on pr: for r = 5, k
    // goes 1, 2, 4, 5.
    if (2 * k < r) {
      k <<= 1;
      q = Z_sqr(q);
    } else {
      k = r;
      q = pr;
    }
    // (q + 1)/2 is the inverse of 2 modulo the odd q, so the Newton mean (r0 + u/r0)/2 needs no
    // division.
    GEN half = Z_shift(Z_add_sword(q, 1), -1);
    GEN t = Z_add(r0, Z_mul(Z_mod(u, q), Fp_invert(r0, q)));
    r0 = Z_mod(Z_mul(t, half), q);
    if (low_stack(lim)) {
      if (debugmem_level > 1) vesk_warn(e_WARNMEM, "padic_sqrt");
      GEN* vars[] = {&r0, &q};
      gerepile_many(av, vars, 2);
    }
  }
  return r0;
}

// The root of a unit u = 1 mod 8 modulo 2^(r-1): each step doubles the
// correct bits less one.
static GEN padic_sqrt_two(GEN u, long r) {
  // For u = 1 mod 8, u is 1 or 9 mod 16, and 1 or 3 squares to it, which gives the three correct
  // bits that k starts from.
  GEN root = (int_low_word(u) & 15) == 1 ? gen_1 : int_from_word(3);
  ulong av = avma, lim = gc_limit(av);
  for (long k = 3;;) {
    long k1 = 2 * k - 1 < r ? 2 * k - 1 : r;
    GEN q = Z_pow2(k1);
    GEN t = Z_add(root, Z_mul(Z_mod(u, q), Fp_invert(root, q)));
    // Both summands are odd, so the sum is even and the shift is exact, but halving costs one bit:
    // a sum modulo 2^k1 leaves a root modulo 2^(k1-1). For r = 10, k1 goes 5, 7, 10.
    root = Z_mod(Z_shift(t, -1), q);
    if (k1 == r) break;
    k = k1 - 1;
    if (low_stack(lim)) {
      if (debugmem_level > 1) vesk_warn(e_WARNMEM, "padic_sqrt");
      root = gerepile_int(av, root);
    }
  }
  return Z_mod(root, Z_pow2(r - 1));
}

GEN padic_sqrt(GEN x) {
  GEN p = comp(x, 2), u = comp(x, 4);
  long v = valp(x), r = precp(x);
  // A zero known to O(p^v) has a root known to O(p^ceil(v/2)): v = 5 gives 3.
  if (!sgn(u)) return zero_padic(p, (v + 1) >> 1);
  if (v & 1) vesk_error(e_MISC, "odd exponent in p-adic sqrt");
  ulong av = avma;
  if (!is_two(p)) {
    GEN r0 = padic_sqrt_odd(p, comp(x, 3), u, r);
    return gc_result(av, padic_make(r, v / 2, Z_copy(p), Z_copy(comp(x, 3)), r0));
  }
  ulong low = int_low_word(u);
  // With three bits or fewer, the known ones are tested against 1 and the root is returned with a
  // single bit of precision.
  if (r <= 3) {
    ulong mask = r == 1 ? 1 : r == 2 ? 3 : 7;
    if ((low & mask) != 1) not_a_square();
    return padic_make(1, v / 2, gen_2, gen_2, gen_1);
  }
  if ((low & 7) != 1) not_a_square();
  GEN root = padic_sqrt_two(u, r);
  return gc_result(av, padic_make(r - 1, v / 2, gen_2, Z_pow2(r - 1), root));
}

// ---------------------------------------------------------------------------
// n-th roots.

GEN Zp_sqrtn_lift(GEN a, GEN n, GEN x, GEN p, long e) {
  ulong av = avma;
  GEN L = prec_ladder(e);
  long k = lg(L) - 1;
  GEN n1 = Z_sub_sword(n, 1);
  GEN q = p;
  GEN I = Fp_invert(Z_mul(n, Fp_power(x, n1, p)), p);
  for (long i = k - 1; i >= 1; i--) {
    GEN qold = q;
    q = Z_pow_word(p, (ulong)L[i]);
    if (i < k - 1) {
      GEN d = Z_mul(n, Fp_power(x, n1, qold));
      I = Z_mod(Z_mul(I, Z_sword_sub(2, Z_mod(Z_mul(I, d), qold))), qold);
    }
    GEN f = Z_mod(Z_sub(Fp_power(x, n, q), a), q);
    if (sgn(f)) x = Z_mod(Z_sub(x, Z_mul(I, f)), q);
  }
  return gc_result(av, x);
}

// Root for n prime to p: the valuation must be divisible by n, and a root modulo p is then lifted.
// Returns nullptr if there is none.
GEN padic_sqrtn_unram(GEN x, GEN n, GEN* zetan) {
  long v = valp(x), q = 0, rem = v;
  if (v) {
    if (!sgn(n)) vesk_error(e_DIVZERO);
    // If n exceeds a signed word it cannot divide the nonzero v, so rem keeps v and the call ends
    // with no root.
    if (lgefint(n) == 3 && !((ulong)n[2] & 0x80000000UL)) {
      long m = int_to_word(n);
      q = v / m;
      rem = v % m;
    }
  }
  if (rem) return nullptr;
  ulong av = avma;
  GEN p = comp(x, 2), pr = comp(x, 3), u = comp(x, 4);
  long r = precp(x);
  GEN zeta;
  GEN r0 = Fp_sqrtn(u, n, p, zetan ? &zeta : nullptr);
  if (!r0) {
    avma = av;
    return nullptr;
  }
  GEN y = padic_unitcopy(x);
  set_valp(y, q);
  y[4] = (long)Zp_sqrtn_lift(Z_mod(u, pr), n, r0, p, r);
  if (zetan) {
    GEN z = padic_unitcopy(x);
    z[4] = (long)Zp_sqrtn_lift(gen_1, n, zeta, p, r);
    GEN* vars[] = {&y, &z};
    gerepile_many(av, vars, 2);
    *zetan = z;
    return y;
  }
  return gc_result(av, y);
}

// The p^e-th root, through the logarithm and the exponential; nullptr when none is found, with the
// stack restored.
GEN padic_sqrtn_ram(GEN x, long e) {
  ulong av = avma;
  GEN p = comp(x, 2);
  GEN q = e ? Z_pow_word(p, (ulong)e) : gen_1;
  long v = valp(x), vq = 0;
  if (v) {
    long rem;
    if (lgefint(q) > 3 || ((ulong)q[2] & 0x80000000UL)) {
      avma = av;
      return nullptr;
    }
    vq = v / int_to_word(q);
    rem = v % int_to_word(q);
    if (rem) {
      avma = av;
      return nullptr;
    }
    x = padic_unitcopy(x);
  }
  if (is_two(p) && (int_low_word(comp(x, 4)) & 7) != 1) {
    avma = av;
    return nullptr;
  }
  GEN l = gquotient(palog(x), q);
  GEN y;
  if (gtestzero(l)) {
    y = gplussg(1, l);
  } else {
    // A negative count means the divided logarithm is too large for the exponential to converge,
    // and no root is reported.
    long n = padic_exp_terms(l);
    if (n < 0) {
      avma = av;
      return nullptr;
    }
    y = gen_1;
    // Horner's rule for the exponential: n = 3 gives 1 + l(1 + l/2 (1 + l/3)).
    for (long k = n; k >= 1; k--) y = gplussg(1, gquotgs(gtimes(y, l), k));
  }
  // y is a q-th root of the part of x that is 1 mod p, but the logarithm loses the Teichmueller
  // factor w. Dividing x by y^(q-1) gives w y, whose q-th power is x because w^p = w.
  GEN root = gquotient(x, gpow_Z(y, Z_sub_sword(q, 1)));
  if (typ(root) == t_PADIC) set_valp(root, vq);
  return gc_result(av, root);
}

GEN padic_sqrtn(GEN x, GEN n, GEN* zetan) {
  GEN p = comp(x, 2);
  if (!sgn(comp(x, 4))) {
    if (lgefint(n) > 3 || (lgefint(n) == 3 && ((ulong)n[2] & 0x80000000UL))) vesk_error(e_ITOS);
    long m = int_to_word(n), v = valp(x);
    if (m <= 0) vesk_error(e_DIVZERO);
    if (zetan) *zetan = gen_1;
    // ceil(v/m): a zero known to O(p^v) has roots known to O(p^ceil(v/m))
    long w = v >= 0 ? (v + m - 1) / m : -((-v) / m);
    return zero_padic(p, w);
  }
  ulong av = avma;
  GEN m;
  // Splits n as p^e m with m prime to p and takes the roots in turn: for p = 2, n = 12, a fourth
  // root and then a cube root.
  long e = Z_intvalrem(n, p, &m);
  if (e > 0) {
    x = padic_sqrtn_ram(x, e);
    if (!x) {
      avma = av;
      return nullptr;
    }
  }
  // For p = 2 and even n, -1 is also an n-th root of unity, so the root found for the odd part m
  // is negated.
  bool neg_zeta = e > 0 && is_two(p);
  if (Z_abs_equal_word(1, m)) {
    if (sgn(m) < 0) x = inverse(x);
    if (zetan) {
      *zetan = neg_zeta ? gen_m1 : gen_1;
      return gc_result(av, x);
    }
    return gc_result(av, x);
  }
  GEN zeta = nullptr;
  // A negative m is handled by taking the root for |m| and inverting it afterwards.
  bool inv = sgn(m) < 0;
  if (inv) m = Z_neg_copy(m);
  GEN y = padic_sqrtn_unram(x, m, zetan ? &zeta : nullptr);
  if (!y) {
    avma = av;
    return nullptr;
  }
  if (inv) y = inverse(y);
  if (zetan) {
    if (neg_zeta) zeta = negation(zeta);
    GEN* vars[] = {&y, &zeta};
    gerepile_many(av, vars, 2);
    *zetan = zeta;
    return y;
  }
  return gc_result(av, y);
}

}  // namespace vesk
