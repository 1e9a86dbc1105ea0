// Binary quadratic forms: discriminants, the quadratic polynomial and
// generator, the form constructors, Gaussian composition (shared by both
// signs), and the forms of negative discriminant: principal forms,
// reduction, NUCOMP, NUDUPL and powers.
#include "classgroup/classgroup.h"

#include <utility>

#include "arith/modular.h"
#include "generic/generic.h"
#include "kernel/int.h"
#include "runtime/runtime.h"

namespace vesk {

// ---------------------------------------------------------------------------
// Discriminants.

long quaddisc_check(GEN D, const char* name, long* r) {
  if (typ(D) != t_INT) vesk_error(e_ARITH);
  long s = sgn(D);
  if (!s) vesk_error(e_MISC, "zero discriminant in %s", name);
  // A square D would make the quadratic polynomial split over Q: D = 4 would give x^2 - 1.
  if (s > 0 && Z_sqrtcheck(D, nullptr)) vesk_error(e_MISC, "square discriminant in %s", name);
  // The residue is taken in 0..3, for negative D too: -23 leaves 1 and passes, -5 leaves 3 and
  // stops.
  long m = (long)Z_mod_word(D, 4);
  if (m > 1) vesk_error(e_MISC, "discriminant not congruent to 0,1 mod 4 in %s", name);
  if (r) *r = m;
  return s;
}

long quaddisc_check2(GEN D, const char* name, long* r) {
  // Zero and squares are refused inside the call, so a D that returns from here is positive and
  // not a square.
  long s = quaddisc_check(D, name, r);
  if (s < 0) vesk_error(e_MISC, "negative discriminant in %s", name);
  return s;
}

long quaddisc_check_neg(GEN D, const char* name, long* r) {
  long s = quaddisc_check(D, name, r);
  if (s > 0) vesk_error(e_MISC, "positive discriminant in %s", name);
  return s;
}

// x^2 - r x + (r - D)/4 in the variable v.
static GEN quadpoly_i(GEN D, long v, const char* name) {
  // For D = 5, r is 1 and the polynomial is x^2 - x - 1; for D = -4, r is 0 and it is x^2 + 1.
  // Slot 2 holds the constant term.
  long r;
  quaddisc_check(D, name, &r);
  GEN z = pol_alloc(5, v);
  z[2] = (long)Z_shift(Z_sword_sub(r, D), -2);  // exact: r - D = 0 mod 4
  z[3] = (long)(r ? gen_m1 : gen_0);
  z[4] = (long)gen_1;
  return z;
}

GEN quadpoly(GEN D, long v) {
  if (v < 0) v = 0;
  // A vector is mapped entry by entry, and nested vectors recurse through the same call.
  if (is_vec_type(typ(D))) return map_components(D, [v](GEN d) { return quadpoly(d, v); });
  ulong av = avma;
  return gc_result(av, quadpoly_i(D, v, "quadpoly"));
}

GEN quadpoly_old(GEN D) { return quadpoly(D, 0); }

GEN quadgen(GEN D) {
  ulong av = avma;
  // The components 0 and 1 after the polynomial mean 0 + 1 w, with w a root of it.
  return gc_result(av, make_typed3(t_QUAD, quadpoly_i(D, 0, "quadgen"), gen_0, gen_1));
}

// ---------------------------------------------------------------------------
// Constructors.

static GEN qfi_make(GEN a, GEN b, GEN c) { return make_typed3(t_QFI, a, b, c); }
static GEN qfr_make(GEN a, GEN b, GEN c, GEN d) { return make_typed4(t_QFR, a, b, c, d); }

// b^2 - 4 a c, where the shift by 2 is the factor 4: (2, 1, 3) gives 1 - 24 = -23. The
// intermediate products stay on the stack, so callers restore it.
static GEN disc_of(GEN a, GEN b, GEN c) { return Z_sub(Z_sqr(b), Z_shift(Z_mul(a, c), 2)); }

GEN qfb_discr(GEN x) {
  ulong av = avma;
  return gerepile_int(av, disc_of(comp(x, 1), comp(x, 2), comp(x, 3)));
}

static void int_coefficients(GEN a, GEN b, GEN c, const char* name) {
  if (typ(a) != t_INT || typ(b) != t_INT || typ(c) != t_INT) vesk_error(e_TYPE, name);
}

GEN Qfb(GEN a, GEN b, GEN c, GEN d, long prec) {
  int_coefficients(a, b, c, "Qfb");
  ulong av = avma;
  long s = sgn(disc_of(a, b, c));
  // The sign is a plain machine word, so the whole discriminant computation can be dropped from
  // the stack here.
  avma = av;
  if (!s) vesk_error(e_MISC, "zero discriminant in Qfb");
  // The sign of the discriminant picks the type. For a negative one d and prec are ignored, and a
  // cannot be zero, since then b^2 - 4 a c would be b^2.
  if (s < 0) {
    if (sgn(a) < 0) vesk_error(e_IMPL, "negative definite t_QFI");
    return qfi_make(Z_copy(a), Z_copy(b), Z_copy(c));
  }
  GEN dist = d ? gtofp(d, prec) : real_zero_prec(prec);
  // A d with no real floating value, such as a complex number, comes out of gtofp with another
  // type and is stopped here.
  if (typ(dist) != t_REAL) vesk_error(e_MISC, "Shanks distance must be a t_REAL in qfr");
  return gc_result(av, qfr_make(Z_copy(a), Z_copy(b), Z_copy(c), dist));
}

// The older constructors check no discriminant, but the coefficients must
// be integers: every operation on forms computes with them as such.
GEN qfi(GEN a, GEN b, GEN c) {
  int_coefficients(a, b, c, "qfi");
  return qfi_make(Z_copy(a), Z_copy(b), Z_copy(c));
}

GEN qfr(GEN a, GEN b, GEN c, GEN d) {
  int_coefficients(a, b, c, "qfr");
  if (typ(d) != t_REAL) vesk_error(e_MISC, "Shanks distance must be a t_REAL in qfr");
  return qfr_make(Z_copy(a), Z_copy(b), Z_copy(c), leaf_copy(d));
}

// A t_QFI whose coefficients are integers with a > 0 and a negative
// discriminant: what reduction needs to end.  The old constructor qfi
// builds any form, so the operations on imaginary forms check it.
// Returns the discriminant.
static GEN qfi_check_disc(GEN x, const char* name) {
  if (typ(x) != t_QFI) vesk_error(e_TYPE, name);
  GEN a = comp(x, 1), b = comp(x, 2), c = comp(x, 3);
  int_coefficients(a, b, c, name);
  GEN D = disc_of(a, b, c);
  // With a > 0, a negative b^2 - 4 a c also forces c > 0, so the form is positive definite. D is
  // left on the stack for the caller to compare or discard.
  if (sgn(a) <= 0 || sgn(D) >= 0) vesk_error(e_TYPE, name);
  return D;
}

static void qfi_check(GEN x, const char* name) {
  ulong av = avma;
  qfi_check_disc(x, name);
  avma = av;
}

// Composition asks for one discriminant: the remainder test of qfb_comp
// does not catch every pair of different ones.
void qfb_same_disc(GEN Dx, GEN Dy) {
  if (!Z_equal(Dx, Dy)) vesk_error(e_MISC, "different discriminants in qfb_comp");
}

// ---------------------------------------------------------------------------
// Gaussian composition and duplication without reduction.

void qfb_comp(GEN z, GEN x, GEN y) {
  // The test is on the pointer, so equal forms stored at two addresses take the general route
  // below. Squaring needs one bezout call at most, where composition may need two.
  if (x == y) {
    qfb_square(z, x);
    return;
  }
  // Both b have the parity of the common discriminant, so the halving is exact. With s = (b1 +
  // b2)/2 and n = (b2 - b1)/2, s - n = b1 and s + n = b2.
  GEN s = Z_shift(Z_add(comp(x, 2), comp(y, 2)), -1);
  GEN n = Z_sub(comp(y, 2), s);
  GEN y1, p, m;
  GEN d = bezout(comp(y, 1), comp(x, 1), &y1, &p);
  GEN h1 = comp(x, 1), h2 = comp(y, 1), c = comp(y, 3);
  if (Z_equal_sword(1, d)) {
    // Coprime a1 and a2: y1 inverts a2 modulo a1, so the new b = b2 + 2 r a2 is b1 modulo 2 a1 and
    // b2 modulo 2 a2.
    m = Z_mul(y1, n);
  } else {
    GEN x2, y2;
    GEN d1 = bezout(s, d, &x2, &y2);
    if (!Z_equal_sword(1, d1)) {
      h1 = Z_div(h1, d1);
      h2 = Z_div(h2, d1);
      // The gcd divides all six coefficients, as b1 = s - n and b2 = s + n, so it is 1 unless the
      // two forms share a common factor.
      h1 = Z_mul(h1, Z_gcd(c, Z_gcd(comp(x, 3), Z_gcd(d1, n))));
      // h2 has lost the factor d1, so a2 c2 = h2 (d1 c2); c must take it up for the division by h1
      // below to give the right third coefficient.
      c = Z_mul(c, d1);
    }
    m = Z_add(Z_mul(Z_mul(y1, y2), n), Z_mul(comp(y, 3), x2));
  }
  // Reducing r modulo h1 moves the new b by multiples of 2 h1 h2, which stays within the same
  // class. Example: (2, -1, 3) and (3, 1, 2) have s = 0, n = 1, r = 1 and give (6, 7, 3), again of
  // discriminant -23.
  GEN r = Z_mod(Z_neg_copy(m), h1);
  GEN p1 = Z_mul(r, h2), rem;
  z[1] = (long)Z_mul(h1, h2);
  z[2] = (long)Z_add(comp(y, 2), Z_shift(p1, 1));
  z[3] = (long)Z_divrem(Z_add(c, Z_mul(r, Z_add(comp(y, 2), p1))), h1, &rem);
  if (sgn(rem)) vesk_error(e_MISC, "different discriminants in qfb_comp");
}

void qfb_square(GEN z, GEN x) {
  GEN x2, u;
  GEN d1 = bezout(comp(x, 2), comp(x, 1), &x2, &u);
  // Same scheme as qfb_comp with both forms equal: n is 0, so of m just the product with c
  // remains.
  GEN c = comp(x, 3), m = Z_mul(c, x2), h1, h2;
  if (Z_equal_sword(1, d1)) {
    h1 = h2 = comp(x, 1);
  } else {
    h1 = Z_div(comp(x, 1), d1);
    // gcd(d1, c) is the gcd of the three coefficients of x, hence 1 for a primitive form.
    h2 = Z_mul(h1, Z_gcd(d1, c));
    c = Z_mul(c, d1);
  }
  GEN r = Z_mod(Z_neg_copy(m), h2);
  GEN p1 = Z_mul(r, h1);
  z[1] = (long)Z_mul(h1, h2);
  z[2] = (long)Z_add(comp(x, 2), Z_shift(p1, 1));
  // One form has one discriminant, so this division is exact and needs no remainder test. (2, 1,
  // 3) has r = 1 and gives (4, 5, 3).
  z[3] = (long)Z_div(Z_add(c, Z_mul(r, Z_add(comp(x, 2), p1))), h2);
}

// ---------------------------------------------------------------------------
// Principal forms.

GEN qfi_unit_by_disc(GEN D) {
  long r;
  quaddisc_check_neg(D, "qfi_unit_by_disc", &r);
  ulong av = avma;
  // D = -23 gives (1, 1, 6) and D = -4 gives (1, 0, 1). As D < 0, c is positive and the form is
  // already reduced.
  GEN c = Z_shift(Z_sword_sub(r, D), -2);
  return gc_result(av, qfi_make(gen_1, r ? gen_1 : gen_0, c));
}

GEN qfi_unit(GEN x) {
  if (typ(x) != t_QFI) vesk_error(e_TYPE, "qfi_unit");
  ulong av = avma;
  return gc_result(av, qfi_unit_by_disc(qfb_discr(x)));
}

// ---------------------------------------------------------------------------
// Reduction.  The working form is three slots a, b, c, updated in place.

struct qfi_work {
  GEN a, b, c;
};

// b into ]-a, a] by the substitution x -> x - q y; returns q.
static GEN normalize_b(qfi_work& f) {
  GEN r;
  // The quotient is truncated, so r has the sign of b and |r| < 2a; one correction by 2a is then
  // enough. The bounds differ by sign so that -a moves to a: a = 3, b = -9 gives q = -1, r = -3,
  // corrected to q = -2, r = 3.
  GEN q = Z_divrem(f.b, Z_shift(f.a, 1), &r);
  if (sgn(f.b) < 0) {
    if (Z_abs_cmp(r, f.a) >= 0) {
      q = Z_sub_sword(q, 1);
      r = Z_add(r, Z_shift(f.a, 1));
    }
  } else if (Z_abs_cmp(r, f.a) > 0) {
    q = Z_add_sword(q, 1);
    r = Z_sub(r, Z_shift(f.a, 1));
  }
  // Needs the old b, so it must precede the next line. c - b q + a q^2 equals c - q (b + r)/2
  // because 2 a q = b - r, and b + r is even for the same reason. (2, 5, 6) has q = 1, r = 1 and
  // becomes (2, 1, 3).
  f.c = Z_sub(f.c, Z_mul(q, Z_shift(Z_add(f.b, r), -1)));
  f.b = r;
  return q;
}

// The substitution matrix of the reduction, kept as four entries: column 1
// (m11, m21), column 2 (m12, m22).
struct sl2_work {
  GEN m11, m12, m21, m22;
};

static void sl2_shear(sl2_work& M, GEN q) {  // M [1, -q; 0, 1]
  M.m12 = Z_sub(M.m12, Z_mul(q, M.m11));
  M.m22 = Z_sub(M.m22, Z_mul(q, M.m21));
}

static void sl2_turn(sl2_work& M) {  // M [0, -1; 1, 0]
  GEN t = M.m11, u = M.m21;
  M.m11 = M.m12;
  M.m21 = M.m22;
  M.m12 = Z_neg_copy(t);
  M.m22 = Z_neg_copy(u);
}

static void sl2_turn_back(sl2_work& M) {  // M [0, 1; -1, 0]
  // The inverse of sl2_turn. The old first column is saved because it is overwritten before it is
  // needed.
  GEN t = M.m11, u = M.m21;
  M.m11 = Z_neg_copy(M.m12);
  M.m21 = Z_neg_copy(M.m22);
  M.m12 = t;
  M.m22 = u;
}

// Gauss reduction of a positive definite form, with its matrix when M is
// not null.
static void qfi_reduce_work(qfi_work& f, sl2_work* M, const char* name) {
  ulong av = avma, lim = gc_limit(av);
  long cmp = Z_abs_cmp(f.a, f.b);
  // Puts b into ]-a, a] first, since the loop below normalizes b just after a swap and may not run
  // at all.
  if (cmp < 0 || (cmp == 0 && sgn(f.b) < 0)) {
    GEN q = normalize_b(f);
    if (M) sl2_shear(*M, q);
  }
  // Each pass replaces a by the strictly smaller positive c, so the loop ends. (6, 7, 3) is
  // normalized to (6, -5, 2), then one pass swaps to (2, 5, 6) and normalizes to (2, 1, 3).
  while (Z_abs_cmp(f.a, f.c) > 0) {
    std::swap(f.a, f.c);
    f.b = Z_neg_copy(f.b);
    // The matrix factors are multiplied on the right in the order the substitutions are applied to
    // the form: turn, then shear by the same q. Any other order would give a matrix that does not
    // carry x to the result.
    if (M) sl2_turn(*M);
    GEN q = normalize_b(f);
    if (M) sl2_shear(*M, q);
    if (low_stack(lim)) {
      if (debugmem_level > 1) vesk_warn(e_WARNMEM, name);
      if (M)
        gerepile_all(av, 7, &f.a, &f.b, &f.c, &M->m11, &M->m12, &M->m21, &M->m22);
      else
        gerepile_all(av, 3, &f.a, &f.b, &f.c);
    }
  }
  // (a, b, a) and (a, -b, a) are equivalent; taking b >= 0 leaves one reduced form in each class.
  if (Z_abs_equal(f.a, f.c) && sgn(f.b) < 0) {
    f.b = Z_neg_copy(f.b);
    if (M) sl2_turn_back(*M);
  }
}

// Reduction of a form known to be positive definite.
static GEN qfi_red(GEN x) {
  ulong av = avma;
  qfi_work f{comp(x, 1), comp(x, 2), comp(x, 3)};
  qfi_reduce_work(f, nullptr, "redimag");
  return gerepile_copy(av, qfi_make(f.a, f.b, f.c));
}

GEN redimag(GEN x) {
  qfi_check(x, "redimag");
  return qfi_red(x);
}

GEN qfi_rho(GEN x) {
  qfi_check(x, "qfbred");
  ulong av = avma;
  GEN a = comp(x, 1), b = comp(x, 2), c = comp(x, 3);
  // Already reduced apart from the boundary cases, where a negative b is replaced by its opposite
  // to reach the unique representative.
  if (Z_abs_cmp(a, c) <= 0 && Z_abs_cmp(a, b) >= 0) {
    GEN z = gdup(x);
    if ((Z_abs_equal(a, c) || Z_abs_equal(a, b)) && sgn(b) < 0) z[2] = (long)Z_neg_copy(b);
    return z;
  }
  // A single swap and normalization, also when a <= c but |b| > a: two calls take (2, 5, 6) to (6,
  // -5, 2) and then to (2, 1, 3).
  qfi_work f{c, Z_neg_copy(b), a};
  normalize_b(f);
  return gerepile_copy(av, qfi_make(f.a, f.b, f.c));
}

GEN redimagsl2(GEN x, GEN* pM) {
  qfi_check(x, "redimagsl2");
  ulong av = avma;
  qfi_work f{comp(x, 1), comp(x, 2), comp(x, 3)};
  // Starts from the identity; every factor applied has determinant 1, so the returned matrix has
  // too.
  sl2_work M{gen_1, gen_0, gen_0, gen_1};
  qfi_reduce_work(f, &M, "redimagsl2");
  GEN R = qfi_make(f.a, f.b, f.c);
  GEN m = make_mat2(make_col2(M.m11, M.m21), make_col2(M.m12, M.m22));
  // Two results outlive the call, so both are moved together and their pointers updated before *pM
  // is set.
  gerepile_all(av, 2, &R, &m);
  *pM = m;
  return R;
}

// ---------------------------------------------------------------------------
// Composition commands.

static GEN qfi_comp_i(GEN x, GEN y, bool reduce) {
  ulong av = avma;
  qfb_same_disc(qfi_check_disc(x, "composition"), qfi_check_disc(y, "composition"));
  avma = av;
  GEN z = alloc_typed(4, t_QFI);
  // qfb_comp reduces r modulo the first coefficient of its first form, so the form with the
  // smaller a goes first.
  if (Z_abs_cmp(comp(x, 1), comp(y, 1)) > 0)
    qfb_comp(z, y, x);
  else
    qfb_comp(z, x, y);
  return reduce ? gc_result(av, qfi_red(z)) : gerepile_copy(av, z);
}

GEN compimag(GEN x, GEN y) { return qfi_comp_i(x, y, true); }
GEN qfi_comp_raw(GEN x, GEN y) { return qfi_comp_i(x, y, false); }

GEN qfi_square_red(GEN x) {
  qfi_check(x, "composition");
  ulong av = avma;
  GEN z = alloc_typed(4, t_QFI);
  qfb_square(z, x);
  return gc_result(av, qfi_red(z));
}

// The inverse of y: b negated, except for the forms that are their own
// inverses as reduced forms (a = b or a = c).
static GEN qfi_inverse_i(GEN y) {
  GEN z = gdup(y);
  // Keeping b is right even for an unreduced y: x -> x - y takes (a, a, c) to (a, -a, c), and
  // exchanging the variables takes (a, b, a) to (a, -b, a).
  if (Z_equal(comp(y, 1), comp(y, 2)) || Z_equal(comp(y, 1), comp(y, 3))) return z;
  z[2] = (long)Z_neg_copy(comp(y, 2));
  return z;
}

GEN qfi_div(GEN x, GEN y) {
  // y is checked before its coefficients are read for the inverse; compimag checks x and the
  // equality of discriminants.
  qfi_check(y, "composition");
  ulong av = avma;
  return gc_result(av, compimag(x, qfi_inverse_i(y)));
}

// ---------------------------------------------------------------------------
// Powers.

GEN powimag(GEN x, long n) {
  if (typ(x) != t_QFI) vesk_error(e_MISC, "not a t_QFI in powimag");
  qfi_check(x, "powimag");
  if (n == 0) return qfi_unit(x);
  // The exponents 1 and -1 return without reducing x.
  if (n == 1) return gdup(x);
  ulong av = avma;
  if (n == -1) {
    GEN z = gdup(x);
    z[2] = (long)Z_neg_copy(comp(x, 2));
    return z;
  }
  // The cast comes before the negation, so the most negative long has a well-defined absolute
  // value.
  ulong m = n < 0 ? -(ulong)n : (ulong)n, lim = gc_limit(av);
  GEN y = nullptr;
  // Right to left over the bits: x runs through the successive squares and y gathers those of the
  // set bits, null until the first. For n = 6, y becomes x^2 and the last composition multiplies
  // it by x^4. Nothing here reduces, so the coefficients grow with n.
  for (; m > 1; m >>= 1) {
    if (m & 1) y = y ? qfi_comp_raw(y, x) : x;
    GEN s = alloc_typed(4, t_QFI);
    qfb_square(s, x);
    x = s;
    if (low_stack(lim)) {
      if (debugmem_level > 1) vesk_warn(e_WARNMEM, "powimag");
      if (y)
        gerepile_all(av, 2, &x, &y);
      else
        gerepile_all(av, 1, &x);
    }
  }
  y = y ? qfi_comp_raw(y, x) : x;
  if (n < 0) {
    y = gdup(y);
    y[2] = (long)Z_neg_copy(comp(y, 2));
  }
  return gerepile_copy(av, y);
}

// One step of the partial Euclid of NUCOMP and NUDUPL, while |u3| > L:
// (d, u3) runs through the remainders, (u2, v) through the cofactors.
static long partial_euclid(GEN* d, GEN* u3, GEN* u2, GEN* v, GEN L) {
  ulong av = avma, lim = gc_limit(av);
  long z = 0;
  // Modulo the starting d, with c the starting u3, d = u2 c and u3 = v c hold throughout. From d =
  // 17, u3 = 7 and L = 3, one step gives d = 7, u3 = 3, u2 = 1, v = -2, and -2 * 7 = 3 modulo 17.
  // A zero u3 fails the test even for L = 0, so there is no division by zero.
  while (Z_abs_cmp(*u3, L) > 0) {
    GEN t3, q = Z_divrem_floor(*d, *u3, &t3);
    GEN t2 = Z_sub(*u2, Z_mul(q, *v));
    *u2 = *v;
    *v = t2;
    *d = *u3;
    *u3 = t3;
    z++;
    if (low_stack(lim)) {
      if (debugmem_level > 1) vesk_warn(e_WARNMEM, "nucomp");
      gerepile_all(av, 4, d, u3, u2, v);
    }
  }
  // The parity of the step count tells the callers which signs to restore.
  return z;
}

static void bound_check(GEN L) {
  if (typ(L) != t_INT) vesk_error(e_TYPE, "nucomp");
}

GEN nudupl(GEN x, GEN L) {
  if (typ(x) != t_QFI) vesk_error(e_MISC, "not a t_QFI in nudupl");
  qfi_check(x, "nudupl");
  bound_check(L);
  ulong av = avma;
  GEN a = comp(x, 1), b = comp(x, 2), xc = comp(x, 3), u, w;
  GEN d1 = bezout(b, a, &u, &w);
  bool d1_one = Z_equal_sword(1, d1);
  if (!d1_one) {
    a = Z_div(a, d1);
    b = Z_div(b, d1);
  }
  // The multiplier r of qfb_square, moved below to the residue of least absolute value to shorten
  // the Euclid steps.
  GEN c = Z_mod(Z_neg_copy(Z_mul(u, xc)), a);
  GEN c1 = Z_sub(c, a);
  if (Z_abs_cmp(c, c1) > 0) c = c1;
  GEN d = a, u3 = c, v = gen_1, u2 = gen_0;
  long z = partial_euclid(&d, &u3, &u2, &v, L);
  GEN S1 = Z_sqr(d), S2 = Z_sqr(u3), g, b2, na;
  // Without a Euclid step u2 is 0 and cannot be divided by; the coefficients are then those of
  // plain duplication. (2, 1, 3) with L = 2 gives (4, 5, 3) before reduction.
  if (!z) {
    g = Z_div(Z_add(Z_mul(u3, b), xc), d);
    b2 = comp(x, 2);
    v = d1;
    na = S1;
  } else {
    // d v - u2 u3 starts as a and changes sign at each step; after an odd number, negating u2 and
    // d makes it a again.
    if (z & 1) {
      u2 = Z_neg_copy(u2);
      d = Z_neg_copy(d);
    }
    GEN e = Z_div(Z_add(Z_mul(xc, u2), Z_mul(b, d)), a);
    g = Z_div(Z_sub(Z_mul(e, v), b), u2);
    b2 = Z_add(Z_mul(e, v), Z_mul(u2, g));
    // The factor d1 returns after the exact divisions, which hold for the a and b already divided
    // by it.
    if (!d1_one) {
      b2 = Z_mul(b2, d1);
      u2 = Z_mul(u2, d1);
      v = Z_mul(v, d1);
    }
    na = Z_add(S1, Z_mul(e, u2));
  }
  // b2 + 2 d u3, with the product taken from one more square since S1 and S2 are at hand.
  GEN nb = Z_sub(Z_add(b2, Z_sqr(Z_add(d, u3))), Z_add(S1, S2));
  GEN nc = Z_add(S2, Z_mul(g, v));
  return gc_result(av, qfi_red(qfi_make(na, nb, nc)));
}

GEN nucomp(GEN x, GEN y, GEN L) {
  if (x == y) return nudupl(x, L);
  if (typ(x) != t_QFI || typ(y) != t_QFI) vesk_error(e_MISC, "not a t_QFI in nucomp");
  bound_check(L);
  ulong av = avma;
  qfb_same_disc(qfi_check_disc(x, "nucomp"), qfi_check_disc(y, "nucomp"));
  avma = av;
  // Composition is commutative, so the larger a can go to x; the partial Euclid then works on it.
  if (Z_abs_cmp(comp(x, 1), comp(y, 1)) < 0) std::swap(x, y);
  GEN s = Z_shift(Z_add(comp(x, 2), comp(y, 2)), -1);
  GEN n = Z_sub(comp(y, 2), s);
  GEN a1 = comp(x, 1), a2 = comp(y, 1), u, v, A;
  GEN d = bezout(a2, a1, &u, &v), d1 = d;
  if (Z_equal_sword(1, d)) {
    // Three cases: a1 and a2 coprime; their gcd d dividing s, where d1 stays equal to d; and
    // otherwise d1 = gcd(s, d), with a second congruence to solve modulo d/d1.
    A = Z_neg_copy(Z_mul(u, n));
  } else if (!sgn(Z_divrem(s, d, DIV_REM))) {
    A = Z_neg_copy(Z_mul(u, n));
    a1 = Z_div(a1, d);
    a2 = Z_div(a2, d);
    s = Z_div(s, d);
  } else {
    GEN u1, w1;
    d1 = bezout(s, d, &u1, &w1);
    if (!Z_equal_sword(1, d1)) {
      a1 = Z_div(a1, d1);
      a2 = Z_div(a2, d1);
      s = Z_div(s, d1);
      d = Z_div(d, d1);
    }
    GEN t = Z_add(Z_mul(u, Z_divrem(comp(x, 3), d, DIV_REM)),
                  Z_mul(v, Z_divrem(comp(y, 3), d, DIV_REM)));
    GEN l = Z_mod(Z_neg_copy(Z_mul(u1, t)), d);
    A = Z_sub(Z_mul(l, Z_div(a1, d)), Z_mul(u, Z_div(n, d)));
  }
  // A matters modulo a1 alone, and the residue of least absolute value may already be within L.
  A = Z_mod(A, a1);
  GEN A1 = Z_sub(A, a1);
  if (Z_abs_cmp(A, A1) > 0) A = A1;
  GEN dd = a1, u3 = A, vv = gen_1, u2 = gen_0;
  long z = partial_euclid(&dd, &u3, &u2, &vv, L);
  GEN g, B, b2, w, na;
  // With L = 2, (2, -1, 3) and (3, 1, 2) have A = -1 after the exchange, take no Euclid step and
  // give (6, -5, 2), which reduces to (2, 1, 3).
  if (!z) {
    g = Z_div(Z_add(Z_mul(u3, s), comp(y, 3)), dd);
    B = a2;
    b2 = comp(y, 2);
    w = d1;
    na = Z_mul(dd, a2);
  } else {
    // The sign repair of nudupl made on the other pair: negating u3 and vv also brings dd vv - u2
    // u3 back to a1.
    if (z & 1) {
      u3 = Z_neg_copy(u3);
      vv = Z_neg_copy(vv);
    }
    B = Z_div(Z_add(Z_mul(a2, dd), Z_mul(n, u2)), a1);
    GEN e = Z_div(Z_add(Z_mul(s, dd), Z_mul(comp(y, 3), u2)), a1);
    GEN q3 = Z_mul(e, vv), q4 = Z_sub(q3, s);
    b2 = Z_add(q3, q4);
    g = Z_div(q4, u2);
    if (!Z_equal_sword(1, d1)) {
      vv = Z_mul(vv, d1);
      u2 = Z_mul(u2, d1);
      b2 = Z_mul(b2, d1);
    }
    w = vv;
    na = Z_add(Z_mul(dd, B), Z_mul(e, u2));
  }
  GEN Q1 = Z_mul(B, u3), Q2 = Z_add(Q1, n);
  GEN nb = z ? Z_add(Z_add(b2, Q1), Q2) : Z_add(b2, Z_shift(Q1, 1));
  GEN f = Z_div(Q2, dd);
  GEN nc = Z_add(Z_mul(u3, f), Z_mul(g, w));
  return gc_result(av, qfi_red(qfi_make(na, nb, nc)));
}

GEN nupow(GEN x, GEN n) {
  if (typ(n) != t_INT) vesk_error(e_MISC, "not an integer exponent in nupow");
  if (Z_equal_sword(1, n)) return gdup(x);
  qfi_check(x, "nupow");
  ulong av = avma;
  GEN y = qfi_unit(x);
  if (!sgn(n)) return y;
  // y is the principal form, so its third coefficient is about |D|/4 and L is about the fourth
  // root of |D|. For D = -23 it is 6, and L = 2.
  GEN L = Z_sqrtint(Z_shift(Z_sqrtint(comp(y, 3), nullptr), 1), nullptr);
  ulong lim = gc_limit(av);
  long nb = Z_expo(n);
  // The top bit of |n| is used up by starting from x itself. For n = 5 the loop squares, then
  // squares again and multiplies by x.
  y = x;
  // left to right over the bits of |n| below the top one
  for (long i = nb - 1; i >= 0; i--) {
    y = nudupl(y, L);
    // The lowest word of n is the last one and words have 32 bits: bit 35 is bit 3 of the last
    // word but one.
    long word = lgefint(n) - 1 - (i >> 5);
    if (((ulong)n[word] >> (i & 31)) & 1) y = nucomp(y, x, L);
    if (low_stack(lim)) {
      if (debugmem_level > 1) vesk_warn(e_WARNMEM, "nupow");
      gerepile_all(av, 1, &y);
    }
  }
  // When a = b or a = c the reduced form is its own inverse, and negating b would leave the
  // reduced range.
  if (sgn(n) < 0 && !Z_abs_equal(comp(y, 1), comp(y, 2)) &&
      !Z_abs_equal(comp(y, 1), comp(y, 3))) {
    // For n = -1 the loop does not run and y is still the caller's x, so it must be copied before
    // b is replaced.
    y = gdup(y);
    y[2] = (long)Z_neg_copy(comp(y, 2));
  }
  return gerepile_copy(av, y);
}

}  // namespace vesk
