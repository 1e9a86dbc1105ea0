// Forms of positive discriminant, prime forms, Cornacchia's algorithm and
// the representation of a prime by a form.
#include "classgroup/classgroup.h"
#include "classgroup/classgroup_local.h"

#include <algorithm>

#include "arith/modular.h"
#include "generic/generic.h"
#include "kernel/int.h"
#include "kernel/real.h"
#include "runtime/runtime.h"
#include "transcendental/transcendental.h"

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

// ---------------------------------------------------------------------------
// Real forms.  The reduction works on a form [a, b, c] with the distance
// held as a factor d 2^(e 2^22) (d a t_REAL whose binary exponent stays
// below 2^22), together with D, floor(sqrt(D)) and sqrt(D).

// The working forms and their discriminant data are declared in
// classgroup_local.h, which the class group code shares.

// Keeps the binary exponent of the factor d within 2^22 of 0, moving
// multiples of 2^22 into e.  Both ways: the distance of a power of an
// inverse form falls as fast as that of the form rises.
void dist_normalize(GEN& d, GEN& e) {
  long x = expo(d);
  if (x >= DIST_SHIFT) {
    d = R_shift_expo(d, -DIST_SHIFT);
    e = Z_add_sword(e, 1);
  } else if (x <= -DIST_SHIFT) {
    d = R_shift_expo(d, DIST_SHIFT);
    e = Z_sub_sword(e, 1);
  }
}

static GEN qfr_make(GEN a, GEN b, GEN c, GEN d) {
  GEN z = alloc_typed(5, t_QFR);
  z[1] = (long)a;
  z[2] = (long)b;
  z[3] = (long)c;
  z[4] = (long)d;
  return z;
}

static void qfr_check(GEN x, const char* name) {
  if (typ(x) != t_QFR) vesk_error(e_TYPE, name);
}

static GEN distance_of(GEN x) {
  GEN d = comp(x, 4);
  if (typ(d) != t_REAL) vesk_error(e_MISC, "not a t_REAL in 4th component of a t_QFR");
  return d;
}

GEN qfr_unit_by_disc(GEN D, long prec) {
  long r;
  quaddisc_check2(D, "qfr_unit_by_disc", &r);
  ulong av = avma;
  GEN b = Z_sqrtint(D, nullptr);
  if ((long)Z_mod_word(b, 2) != r) b = Z_sub_sword(b, 1);
  GEN c = Z_shift(Z_sub(Z_sqr(b), D), -2);
  return gc_result(av, qfr_make(gen_1, b, c, real_zero_prec(prec)));
}

GEN qfr_unit(GEN x) {
  qfr_check(x, "qfr_unit");
  long prec = scalar_precision(distance_of(x));
  ulong av = avma;
  return gc_result(av, qfr_unit_by_disc(qfb_discr(x), prec));
}

bool qfr_is_reduced(const qfr_work& f, GEN isqrtD) {
  if (sgn(f.b) <= 0 || Z_cmp(f.b, isqrtD) > 0) return false;
  ulong av = avma;
  GEN t = Z_sub(isqrtD, Z_shift(Z_abs_copy(f.a), 1));
  long c = Z_abs_cmp(f.b, t);
  bool ok = c > 0 || (c == 0 && sgn(t) < 0);
  avma = av;
  return ok;
}

// One rho step on the coefficients: [a, b, c] becomes [c, b1, c1].
void qfr_rho(qfr_work& f, const qfr_disc& w) {
  if (!sgn(f.c)) vesk_error(e_MISC, "reducible form in qfr_rho");
  GEN t = Z_abs_cmp(w.isqrtD, f.c) >= 0 ? w.isqrtD : f.c;
  GEN at = Z_abs_copy(t);
  GEN r = Z_divrem(Z_add(at, f.b), Z_shift(f.c, 1), DIV_REM);
  GEN b1 = Z_sub(at, r), c1;
  if (sgn(b1))
    c1 = Z_div(Z_shift(Z_sub(Z_sqr(b1), w.D), -2), f.c);
  else
    c1 = Z_div(Z_neg_copy(Z_shift(w.D, -2)), f.c);
  if (f.e) {
    // the factor of the step, (b + sqrt D)/(b - sqrt D), in the form that
    // does not cancel: (|b| + sqrt D)^2 over b^2 - D, or its inverse
    if (sgn(f.b)) {
      GEN s = R_add_Z_sign(f.b, 1, w.sqrtD, 1), s2 = R_mul(s, s);
      GEN n = Z_sub(Z_sqr(f.b), w.D);
      f.d = sgn(f.b) > 0 ? R_div_Z(R_mul(f.d, s2), n) : R_div(R_mul_Z(n, f.d), s2);
    }
    dist_normalize(f.d, f.e);
  }
  f.a = f.c;
  f.b = b1;
  f.c = c1;
}

void qfr_red_work(qfr_work& f, const qfr_disc& w) {
  ulong av = avma, lim = gc_limit(av);
  while (!qfr_is_reduced(f, w.isqrtD)) {
    qfr_rho(f, w);
    if (low_stack(lim)) {
      if (debugmem_level > 1) vesk_warn(e_WARNMEM, "redreal");
      if (f.e)
        gerepile_all(av, 5, &f.a, &f.b, &f.c, &f.e, &f.d);
      else
        gerepile_all(av, 3, &f.a, &f.b, &f.c);
    }
  }
}

// The working precision of a distance: its length, or for a real zero the
// precision its exponent stands for; at least 3 words.
static long distance_prec(GEN d) {
  long p = std::max(lg(d), (95 - expo(d)) / 32);
  return std::max(p, 3L);
}

// D and floor(sqrt(D)) of x, or the given ones checked against x: wrong
// ones would make the reduction run without end.
static void qfr_disc_init(GEN x, GEN D, GEN isqrtD, qfr_disc& w) {
  GEN Dx = qfb_discr(x);
  if (D) {
    if (typ(D) != t_INT) vesk_error(e_ARITH);
    if (!Z_equal(D, Dx)) vesk_error(e_MISC, "incorrect discriminant in qfbred");
  }
  if (!sgn(Dx)) vesk_error(e_MISC, "reducible form in qfr_init");
  if (sgn(Dx) < 0) vesk_error(e_MISC, "not a real quadratic form in redreal");
  w.D = Dx;
  if (isqrtD) {
    if (typ(isqrtD) != t_INT) vesk_error(e_ARITH);
    ulong av = avma;
    bool ok = sgn(isqrtD) >= 0 && Z_cmp(Z_sqr(isqrtD), Dx) <= 0 &&
              Z_cmp(Z_sqr(Z_add_sword(isqrtD, 1)), Dx) > 0;
    avma = av;
    if (!ok) vesk_error(e_MISC, "incorrect isqrtD in qfbred");
    w.isqrtD = isqrtD;
  } else {
    w.isqrtD = Z_sqrtint(Dx, nullptr);
  }
  w.sqrtD = nullptr;
}

// The working form with a distance factor 1.0 of the precision of x's
// distance, and D, isqrtD, sqrtD completed.
static qfr_work qfr_init(GEN x, GEN D, GEN isqrtD, GEN sqrtD, qfr_disc& w) {
  long prec = distance_prec(distance_of(x));
  qfr_disc_init(x, D, isqrtD, w);
  if (sqrtD) {
    if (typ(sqrtD) != t_REAL) vesk_error(e_ARITH);
    w.sqrtD = sqrtD;
  } else {
    w.sqrtD = R_sqrt_abs(real_from_int(w.D, prec));
  }
  return qfr_work{comp(x, 1), comp(x, 2), comp(x, 3), gen_0, real_one(prec)};
}

// The t_QFR of the working form, its distance d0 plus that of the factor.
static GEN qfr_work_to_qfr(const qfr_work& f, GEN d0) {
  if (!f.e) return qfr_make(f.a, f.b, f.c, d0);
  GEN d = leaf_copy(f.d), t;
  if (sgn(d) < 0) set_sgn(d, 1);
  if (!sgn(f.e)) {
    if (real_is_pm1(d)) return qfr_make(f.a, f.b, f.c, d0);
    t = mplog(d);
  } else {
    long prec = distance_prec(d0);
    GEN E = Z_add_sword(Z_shift(f.e, 22), expo(d));
    set_expo(d, 0);
    t = R_add(mplog(d), R_mul_Z(E, log2_const(prec)));
  }
  return qfr_make(f.a, f.b, f.c, R_add(d0, R_shift_expo(t, -1)));
}

GEN qfr_reduce(GEN x, long flag, GEN D, GEN isqrtD, GEN sqrtD) {
  if (typ(x) != t_QFR) vesk_error(e_MISC, "not a real quadratic form in redreal");
  GEN d0 = comp(x, 4);
  ulong av = avma;
  qfr_disc w;
  qfr_work f;
  if (flag & 2) {
    qfr_disc_init(x, D, isqrtD, w);
    f = qfr_work{comp(x, 1), comp(x, 2), comp(x, 3), nullptr, nullptr};
  } else {
    f = qfr_init(x, D, isqrtD, sqrtD, w);
  }
  switch (flag) {
    case 0: case 2:
      qfr_red_work(f, w);
      break;
    case 1: case 3:
      qfr_rho(f, w);
      break;
    default:
      vesk_error(e_FLAG, "qfbred");
  }
  return gerepile_copy(av, f.e ? qfr_work_to_qfr(f, d0) : qfr_make(f.a, f.b, f.c, d0));
}

GEN redreal(GEN x) { return qfr_reduce(x, 0, nullptr, nullptr, nullptr); }
GEN rhoreal(GEN x) { return qfr_reduce(x, 1, nullptr, nullptr, nullptr); }
GEN redrealnod(GEN x, GEN isqrtD) { return qfr_reduce(x, 2, nullptr, isqrtD, nullptr); }
GEN rhorealnod(GEN x, GEN isqrtD) { return qfr_reduce(x, 3, nullptr, isqrtD, nullptr); }

GEN qfbred(GEN x, long flag, GEN D, GEN isqrtD, GEN sqrtD) {
  if (typ(x) == t_QFI) return (flag & 1) ? qfi_rho(x) : redimag(x);
  return qfr_reduce(x, flag, D, isqrtD, sqrtD);
}

// ---------------------------------------------------------------------------
// Composition and powers of real forms.

GEN qfr_compose(GEN x, GEN y, long raw) {
  qfr_check(x, "composition");
  qfr_check(y, "composition");
  ulong av = avma;
  qfb_same_disc(qfb_discr(x), qfb_discr(y));
  GEN z = alloc_typed(5, t_QFR);
  qfb_comp(z, x, y);
  z[4] = (long)gplus(distance_of(x), distance_of(y));
  return gerepile_copy(av, raw ? z : redreal(z));
}

GEN qfr_square(GEN x, long raw) {
  qfr_check(x, "composition");
  ulong av = avma;
  GEN z = alloc_typed(5, t_QFR);
  qfb_square(z, x);
  z[4] = (long)R_shift_expo(distance_of(x), 1);
  return gerepile_copy(av, raw ? z : redreal(z));
}

GEN qfr_comp_red(GEN x, GEN y) { return qfr_compose(x, y, 0); }
GEN qfr_square_red(GEN x) { return qfr_square(x, 0); }
GEN comprealraw(GEN x, GEN y) { return qfr_compose(x, y, 1); }

GEN qfbcompraw(GEN x, GEN y) {
  if (typ(x) == t_QFI) return qfi_comp_raw(x, y);
  return qfr_compose(x, y, 1);
}

// [a, -b, c, -d], the inverse before reduction.
static GEN qfr_inverse_raw(GEN x) {
  GEN d = leaf_copy(distance_of(x));
  if (sgn(d)) set_sgn(d, -sgn(d));
  return qfr_make(Z_copy(comp(x, 1)), Z_neg_copy(comp(x, 2)), Z_copy(comp(x, 3)), d);
}

GEN qfr_inverse(GEN x) {
  qfr_check(x, "inverse");
  ulong av = avma;
  return gerepile_copy(av, redreal(qfr_inverse_raw(x)));
}

GEN qfr_div(GEN x, GEN y) {
  qfr_check(y, "composition");
  ulong av = avma;
  return gerepile_copy(av, qfr_compose(x, qfr_inverse_raw(y), 0));
}

GEN powrealraw(GEN x, long n) {
  if (typ(x) != t_QFR) vesk_error(e_MISC, "not a t_QFR in powrealraw");
  if (n == 0) return qfr_unit(x);
  if (n == 1) return gdup(x);
  ulong av = avma;
  if (n == -1) return gerepile_copy(av, qfr_inverse_raw(x));
  ulong m = n < 0 ? -(ulong)n : (ulong)n, lim = gc_limit(av);
  GEN y = nullptr;
  for (; m > 1; m >>= 1) {
    if (m & 1) y = y ? qfr_compose(y, x, 1) : x;
    x = qfr_square(x, 1);
    if (low_stack(lim)) {
      if (debugmem_level > 1) vesk_warn(e_WARNMEM, "powrealraw");
      if (y)
        gerepile_all(av, 2, &x, &y);
      else
        gerepile_all(av, 1, &x);
    }
  }
  y = y ? qfr_compose(y, x, 1) : x;
  if (n < 0) y = qfr_inverse_raw(y);
  return gerepile_copy(av, y);
}

GEN qfbpowraw(GEN x, long n) {
  if (typ(x) == t_QFI) return powimag(x, n);
  return powrealraw(x, n);
}

// Composition of working forms followed by reduction; the factors
// multiply and the exponents add.
qfr_work qfr_work_comp(const qfr_work& x, const qfr_work& y, const qfr_disc& w,
                     bool same) {
  long l[4] = {(long)codeword(t_VEC, 4), (long)x.a, (long)x.b, (long)x.c};
  long m[4] = {(long)codeword(t_VEC, 4), (long)y.a, (long)y.b, (long)y.c};
  long r[4];
  if (same)
    qfb_square(r, l);
  else
    qfb_comp(r, l, m);
  qfr_work z{(GEN)r[1], (GEN)r[2], (GEN)r[3], nullptr, nullptr};
  if (x.e) {
    z.e = same ? Z_shift(x.e, 1) : Z_add(x.e, y.e);
    z.d = same ? R_mul(x.d, x.d) : R_mul(x.d, y.d);
    dist_normalize(z.d, z.e);
  }
  qfr_red_work(z, w);
  return z;
}

static void qfr_work_keep(ulong av, qfr_work& f) {
  if (f.e)
    gerepile_all(av, 5, &f.a, &f.b, &f.c, &f.e, &f.d);
  else
    gerepile_all(av, 3, &f.a, &f.b, &f.c);
}

// x^|n| by left-to-right binary powering over the bits of n.
qfr_work qfr_work_pow(const qfr_work& x, GEN n, const qfr_disc& w) {
  ulong av = avma, lim = gc_limit(av);
  qfr_work y = x;
  for (long i = Z_expo(n) - 1; i >= 0; i--) {
    y = qfr_work_comp(y, y, w, true);
    long word = lgefint(n) - 1 - (i >> 5);
    if (((ulong)n[word] >> (i & 31)) & 1) y = qfr_work_comp(y, x, w, false);
    if (low_stack(lim)) {
      if (debugmem_level > 1) vesk_warn(e_WARNMEM, "qfr_powred");
      qfr_work_keep(av, y);
    }
  }
  return y;
}

GEN qfr_powred(GEN x, GEN n) {
  qfr_check(x, "gpow");
  if (Z_equal_sword(1, n)) return gdup(x);
  if (Z_equal_sword(-1, n)) return qfr_inverse(x);
  ulong av = avma;
  if (!sgn(n)) return qfr_unit(x);
  GEN d0 = distance_of(x);
  qfr_work f{comp(x, 1), sgn(n) < 0 ? Z_neg_copy(comp(x, 2)) : comp(x, 2), comp(x, 3),
             nullptr, nullptr};
  qfr_disc w;
  if (!sgn(d0)) {
    // a zero distance is not followed: only the form is raised
    qfr_disc_init(x, nullptr, nullptr, w);
    f = qfr_work_pow(f, n, w);
    return gerepile_copy(av, qfr_make(f.a, f.b, f.c, d0));
  }
  qfr_work g = qfr_init(x, nullptr, nullptr, nullptr, w);
  f.e = g.e;
  f.d = g.d;
  f = qfr_work_pow(f, n, w);
  return gerepile_copy(av, qfr_work_to_qfr(f, R_mul_Z(n, d0)));
}

// ---------------------------------------------------------------------------
// Prime forms.

// D mod 8 in [0, 8), refusing the residues 2, 3, 6 and 7.
static ulong disc_mod8(GEN D) {
  ulong s = Z_mod_word(D, 8);
  if (s & 2) vesk_error(e_MISC, "discriminant not congruent to 0,1 mod 4 in primeform");
  return s;
}

// c = (b^2 - D)/(4p); error 51 when b is not a square root of D modulo 4p,
// which only a composite p can give.
static GEN prime_form_c(GEN b, GEN D, GEN p) {
  GEN q;
  if (!Z_divides(Z_sub(Z_sqr(b), D), Z_shift(p, 2), &q)) vesk_error(e_NONRESIDUE);
  return q;
}

GEN primeform(GEN D, ulong p) {
  ulong s = disc_mod8(D);
  ulong av = avma;
  GEN b;
  if (p == 2) {
    if (s == 5) vesk_error(e_NONRESIDUE);
    b = s == 0 ? gen_0 : s == 1 ? gen_1 : gen_2;
  } else {
    ulong r = Fl_sqrt(Z_mod_word(D, p), p);
    if (r == ~0UL) vesk_error(e_NONRESIDUE);
    if ((r & 1) != (s & 1)) r = p - r;
    b = int_from_uword(r);
  }
  GEN P = int_from_uword(p);
  GEN z = alloc_typed(4, t_QFI);
  z[1] = (long)P;
  z[2] = (long)b;
  z[3] = (long)prime_form_c(b, D, P);
  return gerepile_copy(av, z);
}

GEN qfbprimeform(GEN x, GEN p, long prec) {
  if (typ(x) != t_INT || typ(p) != t_INT || !sgn(x) || !sgn(p)) vesk_error(e_ARITH);
  long sx = sgn(x), sp = sgn(p);
  ulong av = avma;
  if (Z_abs_equal_word(1, p)) {
    if (sx < 0) return qfi_unit_by_disc(x);
    GEN z = qfr_unit_by_disc(x, prec);
    if (sp < 0) {
      z[1] = (long)Z_neg_copy(comp(z, 1));
      z[3] = (long)Z_neg_copy(comp(z, 3));
    }
    return gerepile_copy(av, z);
  }
  if (sp < 0 && sx < 0) vesk_error(e_IMPL, "negative definite t_QFI");
  GEN a, b, c;
  if (lgefint(p) == 3) {
    GEN f = primeform(x, (ulong)p[2]);
    a = comp(f, 1), b = comp(f, 2), c = comp(f, 3);
    if (sp < 0) {
      a = Z_neg_copy(a);
      c = Z_neg_copy(c);
    }
  } else {
    ulong s = disc_mod8(x);
    GEN ap = Z_abs_copy(p);
    b = Fp_sqrt(x, ap);
    if (!b) vesk_error(e_NONRESIDUE);
    bool odd = (s & 1) != 0;
    if ((!sgn(b) && odd) || ((Z_mod_word(b, 2) & 1) != (ulong)odd)) b = Z_sub(ap, b);
    a = p;
    c = prime_form_c(b, x, p);
  }
  GEN z = sx < 0 ? alloc_typed(4, t_QFI) : qfr_make(a, b, c, real_zero_prec(prec));
  z[1] = (long)a;
  z[2] = (long)b;
  z[3] = (long)c;
  return gerepile_copy(av, z);
}

// ---------------------------------------------------------------------------
// Representation of a prime by a form.

static GEN pair_times_transpose(GEN x, GEN y, GEN M) {  // M (x, y)^t as [X, Y]
  GEN X = Z_add(Z_mul(mcoef(M, 1, 1), x), Z_mul(mcoef(M, 1, 2), y));
  GEN Y = Z_add(Z_mul(mcoef(M, 2, 1), x), Z_mul(mcoef(M, 2, 2), y));
  return make_vec2(X, Y);
}

// M N^-1 (1, 0)^t, with the second coordinate negated before M when flip.
static GEN solution_from(GEN M, GEN N, bool flip) {
  // N^-1 (1, 0)^t = (n22, -n21) for det N = 1
  GEN u = mcoef(N, 2, 2), v = Z_neg_copy(mcoef(N, 2, 1));
  if (flip) v = Z_neg_copy(v);
  return pair_times_transpose(u, v, M);
}

static GEN cornacchia_pair(GEN d, GEN p, bool swap) {
  GEN x, y;
  if (!cornacchia(d, p, &x, &y)) return gen_0;
  return swap ? make_vec2(y, x) : make_vec2(x, y);
}

static GEN qfi_solve_prime(GEN Q, GEN p) {
  if (typ(Q) != t_QFI) vesk_error(e_TYPE, "qfbsolve");
  GEN a = comp(Q, 1), b = comp(Q, 2), c = comp(Q, 3);
  if (!sgn(b) && Z_equal_sword(1, a)) {
    if (kronecker_int(Z_neg_copy(c), p) < 0) return gen_0;
    return cornacchia_pair(c, p, false);
  }
  if (!sgn(b) && Z_equal_sword(1, c)) {
    if (kronecker_int(Z_neg_copy(a), p) < 0) return gen_0;
    return cornacchia_pair(a, p, true);
  }
  GEN D = qfb_discr(Q);
  if (kronecker_int(D, p) < 0) return gen_0;
  GEN M;
  GEN R = redimagsl2(Q, &M);
  GEN Ra = comp(R, 1), Rb = comp(R, 2), Rc = comp(R, 3);
  if (Z_equal_sword(1, Ra) && !sgn(Rb)) {
    GEN x, y;
    if (kronecker_int(Z_neg_copy(Rc), p) < 0 || !cornacchia(Rc, p, &x, &y)) return gen_0;
    return pair_times_transpose(x, y, M);
  }
  if (Z_equal_sword(1, Ra) && Z_equal_sword(1, Rb)) {
    GEN x, y, X;
    if (!cornacchia_4p(Z_neg_copy(D), p, &x, &y)) return gen_0;
    if (!Z_divides(Z_sub(x, y), gen_2, &X)) return gen_0;
    return pair_times_transpose(X, y, M);
  }
  GEN N;
  GEN S = redimagsl2(qfbprimeform(D, p, 3), &N);
  if (!Z_equal(Ra, comp(S, 1)) || !Z_abs_equal(Rb, comp(S, 2)) || !Z_equal(Rc, comp(S, 3)))
    return gen_0;
  return solution_from(M, N, sgn(Rb) != sgn(comp(S, 2)));
}

// The reduction with its matrix, on [form, M] pairs of integers.
struct qfr_sl2 {
  GEN a, b, c;
  GEN m11, m12, m21, m22;
};

static void qfr_rho_sl2(qfr_sl2& f, const qfr_disc& w) {
  if (!sgn(f.c)) vesk_error(e_MISC, "reducible form in qfr_rho");
  GEN ac = Z_abs_copy(f.c);
  GEN t = Z_cmp(w.isqrtD, ac) >= 0 ? w.isqrtD : ac;
  GEN q = Z_divrem_floor(Z_add(f.b, t), Z_shift(ac, 1), DIV_QUOT);
  GEN b1 = Z_sub(Z_mul(Z_shift(q, 1), ac), f.b);
  GEN c1 = Z_divrem_floor(Z_sub(Z_sqr(b1), w.D), Z_shift(f.c, 2), DIV_QUOT);
  GEN q1 = sgn(f.c) > 0 ? q : Z_neg_copy(q);
  GEN n12 = Z_sub(Z_mul(q1, f.m12), f.m11), n22 = Z_sub(Z_mul(q1, f.m22), f.m21);
  f.m11 = f.m12;
  f.m21 = f.m22;
  f.m12 = n12;
  f.m22 = n22;
  f.a = f.c;
  f.b = b1;
  f.c = c1;
}

static bool qfr_sl2_reduced(const qfr_sl2& f, GEN isqrtD) {
  qfr_work g{f.a, f.b, f.c, nullptr, nullptr};
  return qfr_is_reduced(g, isqrtD);
}

static void qfr_sl2_keep(ulong av, qfr_sl2& f) {
  gerepile_all(av, 7, &f.a, &f.b, &f.c, &f.m11, &f.m12, &f.m21, &f.m22);
}

static qfr_sl2 qfr_reduce_sl2(GEN x, qfr_disc& w) {
  qfr_disc_init(x, nullptr, nullptr, w);
  qfr_sl2 f{comp(x, 1), comp(x, 2), comp(x, 3), gen_1, gen_0, gen_0, gen_1};
  ulong av = avma, lim = gc_limit(av);
  while (!qfr_sl2_reduced(f, w.isqrtD)) {
    qfr_rho_sl2(f, w);
    if (low_stack(lim)) {
      if (debugmem_level > 1) vesk_warn(e_WARNMEM, "qfbsolve");
      qfr_sl2_keep(av, f);
    }
  }
  return f;
}

static bool same_form(const qfr_sl2& f, const qfr_sl2& g) {
  return Z_equal(f.a, g.a) && Z_equal(f.b, g.b) && Z_equal(f.c, g.c);
}

static GEN sl2_mat(const qfr_sl2& f) {
  return make_mat2(make_col2(f.m11, f.m21), make_col2(f.m12, f.m22));
}

static GEN qfr_solve_prime(GEN Q, GEN p) {
  GEN D = qfb_discr(Q);
  if (kronecker_int(D, p) < 0) return gen_0;
  qfr_disc w;
  qfr_sl2 F0 = qfr_reduce_sl2(Q, w);
  GEN P = qfbprimeform(D, p, 4);
  qfr_sl2 S = qfr_reduce_sl2(P, w);
  GEN P1 = gdup(P);
  P1[2] = (long)Z_neg_copy(comp(P, 2));
  qfr_sl2 S1 = qfr_reduce_sl2(P1, w);
  qfr_sl2 F = F0;
  ulong av = avma, lim = gc_limit(av);
  for (;;) {
    if (same_form(F, S)) return solution_from(sl2_mat(F), sl2_mat(S), false);
    if (same_form(F, S1)) return solution_from(sl2_mat(F), sl2_mat(S1), false);
    qfr_rho_sl2(F, w);
    if (same_form(F, F0)) return gen_0;
    if (low_stack(lim)) {
      if (debugmem_level > 1) vesk_warn(e_WARNMEM, "qfbsolve");
      qfr_sl2_keep(av, F);
    }
  }
}

GEN qfbsolve(GEN Q, GEN p) {
  if (typ(p) != t_INT) vesk_error(e_TYPE, "qfbsolve");
  ulong av = avma;
  GEN z = typ(Q) == t_QFR ? qfr_solve_prime(Q, p) : qfi_solve_prime(Q, p);
  return gc_result(av, z);
}
}  // namespace vesk
