// Forms of positive discriminant, prime forms, Cornacchia's algorithm and
// the representation of a prime by a form.
#include "classgroup/classgroup.h"

#include "arith/modular.h"
#include "kernel/int.h"
#include "runtime/runtime.h"

namespace vesk {

// ---------------------------------------------------------------------------
// Cornacchia's algorithm.

static void cornacchia_check(GEN d, GEN p) {
  if (typ(d) != t_INT || typ(p) != t_INT) vesk_error(e_TYPE, "cornacchia");
  if (sgn(d) <= 0) vesk_error(e_MISC, "d must be positive");
}

// The Euclidean remainders of (a, b) until the first one at most L.
static GEN euclid_below(GEN a, GEN b, GEN L) {
  ulong av = avma, lim = gc_limit(av);
  while (Z_cmp(b, L) > 0) {
    GEN r = Z_mod(a, b);
    a = b;
    b = r;
    if (low_stack(lim)) {
      if (debugmem_level > 1) vesk_warn(e_WARNMEM, "cornacchia");
      gerepile_all(av, 2, &a, &b);
    }
  }
  return b;
}

// With c = n - b^2: 1 and y = sqrt(c/d) when d divides c with a square
// quotient, else 0.
static long cornacchia_finish(GEN n, GEN b, GEN d, GEN* py) {
  GEN c = Z_sub(n, Z_sqr(b)), q;
  if (sgn(c) < 0 || !Z_divides(c, d, &q)) return 0;
  return Z_sqrtcheck(q, py);
}

// Moves the two results up to av and stores them.
static long cornacchia_result(ulong av, GEN x, GEN y, GEN* px, GEN* py) {
  gerepile_all(av, 2, &x, &y);
  *px = x;
  *py = y;
  return 1;
}

long cornacchia(GEN d, GEN p, GEN* px, GEN* py) {
  cornacchia_check(d, p);
  *px = *py = gen_0;
  ulong av = avma;
  GEN t = Z_sub(p, d);
  if (sgn(t) < 0) {
    avma = av;
    return 0;
  }
  if (!sgn(t)) {
    avma = av;
    *py = gen_1;
    return 1;
  }
  GEN b = Fp_sqrt(t, p);
  if (!b) {
    avma = av;
    return 0;
  }
  if (Z_cmp(Z_shift(b, 1), p) > 0) b = Z_sub(p, b);
  b = euclid_below(p, b, sqrtint(p));
  GEN y;
  if (!cornacchia_finish(p, b, d, &y)) {
    avma = av;
    return 0;
  }
  return cornacchia_result(av, b, y, px, py);
}

long cornacchia_4p(GEN d, GEN p, GEN* px, GEN* py) {
  cornacchia_check(d, p);
  ulong dm4 = Z_mod_word(d, 4);
  if (dm4 == 1 || dm4 == 2) vesk_error(e_MISC, "d must be 0 or 3 mod 4");
  *px = *py = gen_0;
  ulong av = avma;
  GEN p4 = Z_shift(p, 2);
  if (Z_cmp(p4, d) < 0) {
    avma = av;
    return 0;
  }
  if (Z_equal_sword(2, p)) {
    // 8 = x^2 + d y^2 needs y = 1 (y = 0 leaves 8, not a square, and y = 2
    // needs d <= 2): x^2 = 8 - d for d = 4, 7 and 8.
    avma = av;
    long dd = int_to_word_or_zero(d);
    if (dd == 4) *px = gen_2;
    else if (dd == 7) *px = gen_1;
    else if (dd != 8) return 0;
    *py = gen_1;
    return 1;
  }
  GEN b = Fp_sqrt(Z_neg_copy(d), p);
  if (!b) {
    avma = av;
    return 0;
  }
  if (!sgn(b)) {
    // p divides d and x: for p > 3 then x = 0, and for p = 3 the solution
    // with x = 0 serves as well (d = 3 or 12): d y^2 = 4p.
    long y = Z_equal(d, p4) ? 1 : Z_equal(d, p) ? 2 : 0;
    avma = av;
    if (!y) return 0;
    *py = y == 1 ? gen_1 : gen_2;
    return 1;
  }
  if (Z_mod_word(b, 2) != (dm4 & 1)) b = Z_sub(p, b);
  b = euclid_below(Z_shift(p, 1), b, sqrtint(p4));
  GEN y;
  if (!cornacchia_finish(p4, b, d, &y)) {
    avma = av;
    return 0;
  }
  return cornacchia_result(av, b, y, px, py);
}

}  // namespace vesk
