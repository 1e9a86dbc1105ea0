// Assignment of a value into an existing object, which keeps its type, its
// lengths and its address: the interpreter and the loops update objects in
// place with it.
//
// An assignment is prepared before anything is written: every value is
// computed and every check made (types, lengths, moduli, universal
// constants) while the words to write are gathered in a plan; only then are
// they written.  So an assignment that fails leaves its target as it was.
#include "arith/modular.h"
#include "generic/generic_local.h"
#include "interpreter/interpreter.h"
#include "polynomials/polynomials.h"
#include "transcendental/transcendental.h"

namespace vesk {

namespace {

// The pending writes: for each, the target object and the stack copy of the
// words [from, to) it receives.
struct affect_plan {
  growarray w;
  affect_plan() { growarray_init(&w); }
  ~affect_plan() { growarray_free(&w); }
  affect_plan(const affect_plan&) = delete;
  affect_plan& operator=(const affect_plan&) = delete;

  // The words [from, to) of src, copied now: a source inside the target
  // must not change under the later writes.
  void add(GEN dst, const long* src, long from, long to) {
    GEN buf = reserve(dst, from, to);
    for (long i = from; i < to; i++) buf[i - from] = src[i];
  }
  void add_word(GEN dst, long i, long value) { reserve(dst, i, i + 1)[0] = value; }
  GEN reserve(GEN dst, long from, long to) {
    long n = to - from;
    GEN buf = alloc_words((ulong)(n > 0 ? n : 1));
    growarray_push(&w, dst);
    growarray_push(&w, buf);
    growarray_push(&w, (void*)from);
    growarray_push(&w, (void*)to);
    return buf;
  }
  void commit() {
    for (long k = 0; k + 3 < w.count; k += 4) {
      GEN dst = (GEN)w.data[k];
      const long* buf = (const long*)w.data[k + 1];
      long from = (long)w.data[k + 2], to = (long)w.data[k + 3];
      for (long i = from; i < to; i++) dst[i] = buf[i - from];
    }
  }
};

}  // namespace

[[noreturn]] static void refuse(GEN x, GEN y) { err_impossible("", x, y); }
[[noreturn]] static void forbid(GEN x, GEN y) { err_forbidden("", x, y); }
[[noreturn]] static void universal(const char* what) { vesk_error(e_UNIVERSAL, what); }

// The block of the universal integers starts at gen_0 and holds 19 words.
static bool in_universal_block(GEN y) {
  return (ulong)y >= (ulong)gen_0 && (ulong)y < (ulong)(gen_0 + 19);
}

static void check_universal(GEN x, GEN y) {
  long ty = typ(y);
  if (ty == t_INT && in_universal_block(y)) {
    if (y == gen_0) universal("gaffect (gen_0)");
    if (y == gen_1) universal("gaffect (gen_1)");
    if (y == gen_m1) universal("gaffect (gen_m1)");
    if (y == gen_2) universal("gaffect (gen_2)");
    universal("gaffect (gnil)");
  }
  if (typ(x) != t_INT) return;
  if (y == pi_cache) universal("gaffect (gpi)");
  if (y == euler_cache) universal("gaffect (geuler)");
  if (y == ghalf) universal("gaffect (ghalf)");
  if (y == gi) universal("gaffect (gi)");
}

static bool is_interpreter_constant_pol(GEN y) {
  if (!var_x_table) return false;
  long v = varn(y);
  return y == var_x_table[v] || y == var_one_table[v];
}

static void plan(affect_plan& P, GEN x, GEN y);

// The integer value v into the t_INT target y.
static void plan_int(affect_plan& P, GEN v, GEN y) {
  check_universal(v, y);
  if (v == y) return;
  long l = lgefint(v);
  if (lg(y) < l) vesk_error(e_ITOI);
  P.add(y, v, 1, l);
}

// A constant c (an integer) written where it is not already the value.
static void plan_const(affect_plan& P, GEN c, GEN y) {
  if (typ(y) == t_INT && Z_equal(c, y)) return;
  plan(P, c, y);
}

// The real r, computed at the length of y, into y.  A real of two words has
// no mantissa: only a zero fits it.
static void plan_real(affect_plan& P, GEN r, GEN y, GEN x) {
  if (!sgn(r)) {
    P.add(y, r, 1, 2);
    return;
  }
  if (lg(y) < 3) refuse(x, y);
  P.add(y, r, 1, lg(y));
}

static GEN real_at_length(GEN x, GEN y) {
  GEN z = alloc_real_inline((ulong)lg(y));
  if (lg(y) < 3) {  // no mantissa: the zero of x, or a mark that x is not zero
    if (typ(x) == t_REAL && !sgn(x))
      z[1] = x[1];
    else if (typ(x) == t_INT && !sgn(x))
      z[1] = (long)expo_field(0);
    else
      z[1] = (long)(sign_field(1) | expo_field(0));
    return z;
  }
  any_into_real(x, z);
  return z;
}

// y's word 1 with the nonzero flag s.
static long with_flag(GEN y, long s) {
  return (long)(((ulong)y[1] & ~SIGN_MASK) | sign_field(s ? 1 : 0));
}

// Coefficients from word `from` of the polynomial or series y set to zero.
static void plan_clear_coeffs(affect_plan& P, GEN y, long from) {
  for (long i = from; i < lg(y); i++) plan_const(P, gen_0, comp(y, i));
}

// x as the constant term of the polynomial y: the other coefficients zero,
// the flag from x.  A target without a coefficient slot takes only a zero.
static void plan_constant_pol(affect_plan& P, GEN x, GEN y) {
  bool z = gtestzero(x);
  if (lg(y) == 2) {
    if (!z) refuse(x, y);
    P.add_word(y, 1, with_flag(y, 0));
    return;
  }
  plan(P, x, comp(y, 2));
  plan_clear_coeffs(P, y, 3);
  P.add_word(y, 1, with_flag(y, !z));
}

// x as the constant term of the series y: valuation 0 when x is not zero,
// else the zero series of y's precision.
static void plan_constant_ser(affect_plan& P, GEN x, GEN y) {
  bool z = gtestzero(x);
  if (lg(y) == 2 && !z) refuse(x, y);
  if (lg(y) > 2) {
    plan(P, x, comp(y, 2));
    plan_clear_coeffs(P, y, 3);
  }
  ulong w = ((ulong)y[1] & VARN_MASK) | sign_field(z ? 0 : 1) | valp_field(z ? lg(y) - 2 : 0);
  P.add_word(y, 1, (long)w);
}

// The p-adic of y's prime and precision for the integer or fraction x.
static void plan_rational_padic(affect_plan& P, GEN x, GEN y) {
  GEN p = comp(y, 2), pk = comp(y, 3), u = comp(y, 4);
  GEN n = typ(x) == t_FRAC ? comp(x, 1) : x;
  if (!sgn(n)) {
    // a zero keeps the accuracy y had, O(p^(v + k)), in the form of every
    // p-adic zero: precision 0, p^0 = 1, unit 0
    if (!sgn(u)) return;
    long w = (long)valp_field(valp(y) + precp(y));
    plan_const(P, gen_0, u);
    plan_const(P, gen_1, pk);
    P.add_word(y, 1, w);
    return;
  }
  GEN a, b = gen_1;
  long v = Z_pval_rem(n, p, &a);
  if (typ(x) == t_FRAC) {
    long vd = Z_pval_rem(comp(x, 2), p, &b);
    if (!v) v = -vd;
  }
  ulong w = ((ulong)y[1] & ~VALP_MASK) | valp_field(v);
  GEN unit = gen_0;
  if (!Z_equal_sword(1, pk)) {
    unit = Z_mod(a, pk);
    if (!Z_equal_sword(1, b)) unit = Z_mod(Z_mul(unit, Fp_invert(b, pk)), pk);
  }
  plan(P, unit, u);
  P.add_word(y, 1, (long)w);
}

// A residue modulo N for a fraction: n / d mod N (error 36).
static GEN frac_mod(GEN x, GEN N) {
  GEN M = Z_abs_copy(N);
  if (!sgn(M)) vesk_error(e_DIVZERO);
  if (Z_equal_sword(1, M)) return gen_0;
  GEN n = Z_mod(comp(x, 1), M);
  return Z_mod(Z_mul(n, Fp_invert(Z_mod(comp(x, 2), M), M)), M);
}

static GEN int_mod(GEN x, GEN N) {
  if (!sgn(N)) vesk_error(e_DIVZERO);
  return Z_mod(x, N);
}

// ---------------------------------------------------------------------------
// Equal types.

static void plan_pol_pol(affect_plan& P, GEN x, GEN y) {
  long vx = varn(x), vy = varn(y);
  if (vx == vy) {
    long lx = lg(x);
    if (lg(y) < lx) refuse(x, y);
    for (long i = 2; i < lx; i++) plan(P, comp(x, i), comp(y, i));
    // a longer target keeps no coefficient of its old value
    plan_clear_coeffs(P, y, lx);
    P.add_word(y, 1, x[1]);
    return;
  }
  if (var_before(vx, vy)) forbid(x, y);
  plan_constant_pol(P, x, y);
}

static void plan_ser_ser(affect_plan& P, GEN x, GEN y) {
  long vx = varn(x), vy = varn(y);
  if (vx == vy) {
    long lx = lg(x), ly = lg(y), l = lx < ly ? lx : ly;
    for (long i = 2; i < l; i++) plan(P, comp(x, i), comp(y, i));
    plan_clear_coeffs(P, y, l);
    P.add_word(y, 1, x[1]);
    return;
  }
  if (var_before(vx, vy)) forbid(x, y);
  plan_constant_ser(P, x, y);
}

static void plan_same(affect_plan& P, GEN x, GEN y) {
  long t = typ(x);
  switch (t) {
    case t_INT:
      plan_int(P, x, y);
      return;
    case t_REAL:
      if (x != y) plan_real(P, real_at_length(x, y), y, x);
      return;
    case t_INTMOD: {
      GEN N = comp(y, 1);
      if (!sgn(N)) vesk_error(e_DIVZERO);
      if (Z_divrem(comp(x, 1), N, DIV_REM) != gen_0) refuse(x, y);
      plan(P, Z_mod(comp(x, 2), N), comp(y, 2));
      return;
    }
    case t_FRAC:
      plan(P, comp(x, 1), comp(y, 1));
      plan(P, comp(x, 2), comp(y, 2));
      return;
    case t_QFR: case t_QFI:
      if (lg(x) != lg(y)) refuse(x, y);
      [[fallthrough]];
    case t_COMPLEX: case t_RFRAC:
      for (long i = 1; i < lg(x); i++) plan(P, comp(x, i), comp(y, i));
      return;
    case t_PADIC: {
      if (!Z_equal(comp(x, 2), comp(y, 2))) refuse(x, y);
      ulong w = ((ulong)y[1] & ~VALP_MASK) | valp_field(valp(x));
      plan(P, Z_mod(comp(x, 4), comp(y, 3)), comp(y, 4));
      P.add_word(y, 1, (long)w);
      return;
    }
    case t_QUAD:
      if (!gtestequal(comp(x, 1), comp(y, 1))) refuse(x, y);
      plan(P, comp(x, 2), comp(y, 2));
      plan(P, comp(x, 3), comp(y, 3));
      return;
    case t_POLMOD: {
      GEN m = comp(y, 1);
      ulong av = avma;
      bool divides = gtestzero(gremainder(comp(x, 1), m));
      avma = av;
      if (!divides) refuse(x, y);
      plan(P, gremainder(comp(x, 2), m), comp(y, 2));
      return;
    }
    case t_POL:
      plan_pol_pol(P, x, y);
      return;
    case t_SER:
      plan_ser_ser(P, x, y);
      return;
    case t_VEC: case t_COL: case t_MAT:
      if (lg(x) != lg(y)) refuse(x, y);
      for (long i = 1; i < lg(x); i++) plan(P, comp(x, i), comp(y, i));
      return;
    default:
      forbid(x, y);
  }
}

// ---------------------------------------------------------------------------
// Two scalars of different types.

// A complex number with a zero imaginary part stands for its real part; a
// quadratic number with b = 0 for a.
static GEN real_part_or_refuse(GEN x, GEN y) {
  if (!gtestzero(comp(x, 2))) refuse(x, y);
  return comp(x, 1);
}
static GEN rational_part_or_refuse(GEN x, GEN y) {
  if (!gtestzero(comp(x, 3))) refuse(x, y);
  return comp(x, 2);
}

static void plan_scalars(affect_plan& P, GEN x, GEN y) {
  long tx = typ(x), ty = typ(y);
  if (ty == t_POLMOD) {
    plan(P, x, comp(y, 2));
    return;
  }
  if (tx == t_COMPLEX && ty != t_COMPLEX) {
    if (ty == t_INT || ty == t_REAL || ty == t_INTMOD || ty == t_FRAC || ty == t_PADIC ||
        ty == t_QUAD) {
      plan(P, real_part_or_refuse(x, y), y);
      return;
    }
    forbid(x, y);
  }
  switch (ty) {
    case t_REAL:
      if (tx == t_INT || tx == t_FRAC) {
        GEN r = tx == t_INT || lg(y) < 3 ? real_at_length(x, y) : gtofp(x, lg(y));
        plan_real(P, r, y, x);
        return;
      }
      if (tx == t_QUAD) {
        plan(P, quad_to_real(x, lg(y)), y);
        return;
      }
      break;
    case t_INTMOD: {
      GEN N = comp(y, 1);
      if (tx == t_INT) {
        plan(P, int_mod(x, N), comp(y, 2));
        return;
      }
      if (tx == t_FRAC) {
        plan(P, frac_mod(x, N), comp(y, 2));
        return;
      }
      if (tx == t_PADIC) {
        plan(P, padic_to_residue(x, N), comp(y, 2));
        return;
      }
      if (tx == t_QUAD) {
        plan(P, rational_part_or_refuse(x, y), y);
        return;
      }
      break;
    }
    case t_INT:
      if (tx == t_QUAD) {
        plan(P, rational_part_or_refuse(x, y), y);
        return;
      }
      break;
    case t_FRAC:
      if (tx == t_INT) {
        plan(P, x, comp(y, 1));
        plan_const(P, gen_1, comp(y, 2));
        return;
      }
      if (tx == t_QUAD) {
        plan(P, rational_part_or_refuse(x, y), y);
        return;
      }
      break;
    case t_COMPLEX:
      if (tx == t_INT || tx == t_REAL || tx == t_FRAC) {
        plan(P, x, comp(y, 1));
        plan_const(P, gen_0, comp(y, 2));
        return;
      }
      if (tx == t_QUAD) {
        long prec = scalar_precision(y);
        plan(P, prec ? quad_to_real(x, prec) : rational_part_or_refuse(x, y), y);
        return;
      }
      break;
    case t_QUAD:
      if (tx == t_INT || tx == t_FRAC) {
        plan(P, x, comp(y, 2));
        plan_const(P, gen_0, comp(y, 3));
        return;
      }
      break;
    case t_PADIC:
      if (tx == t_INT || tx == t_FRAC) {
        plan_rational_padic(P, x, y);
        return;
      }
      if (tx == t_QUAD) {
        plan(P, rational_part_or_refuse(x, y), y);
        return;
      }
      break;
    default:
      break;
  }
  forbid(x, y);
}

// ---------------------------------------------------------------------------
// Polynomial-like objects and the rest.

// Every variable met in x's tree is a named variable of the interpreter.
static bool variables_named(GEN x) {
  long t = typ(x);
  if (t == t_POL || t == t_SER || t == t_RFRAC || t == t_POLMOD) {
    long v = t == t_POLMOD ? varn(comp(x, 1)) : t == t_RFRAC ? gvar(x) : varn(x);
    if (v >= named_var_count()) return false;
  }
  long fc = first_comp(t);
  if (!fc) return true;
  for (long i = fc, end = comp_end(x); i < end; i++)
    if (!variables_named(comp(x, i))) return false;
  return true;
}

static void plan_other(affect_plan& P, GEN x, GEN y) {
  long tx = typ(x), ty = typ(y);
  if ((tx == t_POL || tx == t_RFRAC) && ty <= t_QUAD) {
    // a polynomial or rational function that is in truth a constant
    if (variables_named(x)) {
      GEN r = simplify_i(x);
      if (typ(r) != tx || gvar(r) != gvar(x)) {
        plan(P, r, y);
        return;
      }
    }
    forbid(x, y);
  }
  if (tx == t_POL) {
    switch (ty) {
      case t_POLMOD:
        plan(P, gremainder(x, comp(y, 1)), comp(y, 2));
        return;
      case t_RFRAC:
        plan(P, x, comp(y, 1));
        plan(P, gen_1, comp(y, 2));
        return;
      case t_SER: {
        long vx = varn(x), vy = varn(y);
        if (var_before(vx, vy)) forbid(x, y);
        if (vx == vy && !gtestzero(x)) {
          long v = pol_lowvaluation(x, nullptr), lx = lg(x), ly = lg(y);
          long i = 2;
          for (; i < ly && i + v < lx; i++) plan(P, comp(x, i + v), comp(y, i));
          plan_clear_coeffs(P, y, i);
          ulong w = ((ulong)y[1] & VARN_MASK) | sign_field(ly > 2 ? 1 : 0) | valp_field(v);
          P.add_word(y, 1, (long)w);
          return;
        }
        plan_constant_ser(P, x, y);
        return;
      }
      default:
        break;
    }
  }
  if (tx == t_RFRAC) {
    GEN n = comp(x, 1), d = comp(x, 2);
    if (ty == t_POLMOD) {
      GEN m = comp(y, 1);
      plan(P, gremainder(gtimes(n, ginvmod(d, m)), m), comp(y, 2));
      return;
    }
    if (ty == t_SER) {
      long vx = gvar(x), vy = varn(y);
      if (vx == vy) {
        long l = lg(y) > 2 ? lg(y) : 3;
        GEN s = typ(n) == t_POL && varn(n) == vy ? greffe(n, l, 1) : scalar_to_ser(n, vy, l - 2);
        plan(P, gquotient(s, d), y);
        return;
      }
    }
  }
  if (tx < t_POL) {
    switch (ty) {
      case t_SER:
        plan_constant_ser(P, x, y);
        return;
      case t_POL:
        if (is_interpreter_constant_pol(y)) universal("gaffect (pol_1/pol_x)");
        plan_constant_pol(P, x, y);
        return;
      case t_RFRAC:
        plan(P, x, comp(y, 1));
        plan(P, gen_1, comp(y, 2));
        return;
      default:
        break;
    }
  }
  forbid(x, y);
}

static void plan(affect_plan& P, GEN x, GEN y) {
  check_universal(x, y);
  long tx = typ(x), ty = typ(y);
  if (tx == ty)
    plan_same(P, x, y);
  else if (tx < t_POL && ty < t_POL)
    plan_scalars(P, x, y);
  else
    plan_other(P, x, y);
}

void gaffect(GEN x, GEN y) {
  ulong av = avma;
  affect_plan P;
  plan(P, x, y);
  P.commit();
  avma = av;
}

// ---------------------------------------------------------------------------
// A machine word.

// As the assignment of the integer s, with the word written directly into
// integers, reals and residues.  The universal constants are refused here
// too: writing a word into one of them would change it for everyone.
void gassign_small(long s, GEN y) {
  long buf[3];
  check_universal(int_in_frame(s, buf), y);
  ulong av = avma;
  switch (typ(y)) {
    case t_INT:
      if (s && lg(y) < 3) vesk_error(e_ITOI);
      word_into_int(s, y);
      return;
    case t_REAL:
      if (!s) {
        y[1] = (long)expo_field(-32 * (lg(y) - 2));
        return;
      }
      if (lg(y) < 3) refuse(int_from_word(s), y);
      word_into_real(s, y);
      return;
    case t_INTMOD: {
      GEN N = comp(y, 1);
      if (!sgn(N)) vesk_error(e_DIVZERO);
      gaffect(sword_mod_Z(s, N), comp(y, 2));
      avma = av;
      return;
    }
    default:
      gaffect(int_from_word(s), y);
      avma = av;
      return;
  }
}

void gapplysg_into(GEN (*f)(GEN, GEN), long s, GEN y, GEN z) {
  ulong av = avma;
  long buf[3];
  gaffect(f(int_in_frame(s, buf), y), z);
  avma = av;
}

}  // namespace vesk
