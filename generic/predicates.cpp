// Tests every algorithm makes on objects (zero, one, minus one, equality,
// exactness) and the orders of real values.
#include <cstring>

#include "generic/generic_local.h"

namespace vesk {

int gtestzero(GEN x) {
  switch (typ(x)) {
    case t_INT: case t_REAL: case t_POL: case t_SER:
      return sgn(x) == 0;
    case t_INTMOD: case t_POLMOD:
      return gtestzero(comp(x, 2));
    case t_PADIC:
      // A p-adic zero has a zero unit part whatever its valuation, so the valuation is not looked
      // at.
      return sgn(comp(x, 4)) == 0;
    case t_QUAD:
      return gtestzero(comp(x, 2)) && gtestzero(comp(x, 3));
    case t_RFRAC:
      return gtestzero(comp(x, 1));
    case t_VEC: case t_COL: case t_MAT:
      // Stops at the first nonzero entry; an empty vector or matrix counts as zero.
      for (long i = lg(x) - 1; i > 0; i--)
        if (!gtestzero(comp(x, i))) return 0;
      return 1;
    case t_COMPLEX: {
      GEN a = comp(x, 1), b = comp(x, 2);
      bool za = gtestzero(a), zb = gtestzero(b);
      if (za && zb) return 1;
      // The exponent rule below compares two t_REAL parts, so every other mix with a nonzero part
      // is nonzero.
      if (typ(a) != t_REAL || typ(b) != t_REAL) return 0;
      // a real zero of larger exponent swallows the other part
      if (za) return expo(b) < expo(a);
      // The comparison is strict: with b a real zero of exponent -10, a part a of exponent -11 is
      // swallowed, one of exponent -10 is not.
      if (zb) return expo(a) < expo(b);
      return 0;
    }
    default:
      return 0;
  }
}

static int Z_is_pm1(GEN x, long s) {
  // The length test comes first, because zero has no limb to read at x[2].
  return lgefint(x) == 3 && (ulong)x[2] == 1 && sgn(x) == s;
}

int real_is_pow2(GEN x) {
  long l = lg(x);
  // Word 2 is the top of the mantissa. 1.0, 2.0 and 0.5 all hold 0x80000000 there, while 3.0 holds
  // 0xC0000000 and fails.
  if (l < 3 || (ulong)x[2] != 0x80000000UL) return 0;
  for (long i = 3; i < l; i++)
    if (x[i]) return 0;
  return 1;
}

// Exponent 0 puts |x| in [1, 2), and a bare leading bit then leaves exactly 1. The sign test keeps
// a real zero out.
int real_is_pm1(GEN x) { return sgn(x) && expo(x) == 0 && real_is_pow2(x); }

int gtestone(GEN x) {
  switch (typ(x)) {
    case t_INT:
      return Z_is_pm1(x, 1);
    case t_REAL:
      return sgn(x) > 0 && real_is_pm1(x);
    case t_INTMOD: case t_POLMOD:
      return gtestone(comp(x, 2));
    case t_COMPLEX:
      return gtestone(comp(x, 1)) && gtestzero(comp(x, 2));
    case t_PADIC:
      // The value is a power of p times the unit part, so valuation 0 and unit part 1 are both
      // needed.
      return valp(x) == 0 && gtestone(comp(x, 4));
    case t_QUAD:
      return gtestone(comp(x, 2)) && gtestzero(comp(x, 3));
    case t_POL:
      // Length 3 means a constant polynomial, whose one coefficient decides.
      return lg(x) == 3 && gtestone(comp(x, 2));
    default:
      return 0;
  }
}

int gtestmone(GEN x) {
  switch (typ(x)) {
    case t_INT:
      return Z_is_pm1(x, -1);
    case t_REAL:
      return sgn(x) < 0 && real_is_pm1(x);
    case t_INTMOD: {
      ulong av = avma;
      // The residue of -1 is stored as N - 1, so adding 1 must give the modulus: 6 mod 7 passes as
      // 6 + 1 = 7. The sum is scratch, dropped by resetting avma.
      int r = Z_equal(Z_add_sword(comp(x, 2), 1), comp(x, 1));
      avma = av;
      return r;
    }
    case t_PADIC: {
      ulong av = avma;
      int r = Z_equal(Z_add_sword(comp(x, 4), 1), comp(x, 3));
      avma = av;
      return r;
    }
    case t_POLMOD: {
      ulong av = avma;
      GEN s = gplussg(1, comp(x, 2));
      // The sum 1 + x may come out as zero or as the modulus itself; both mean x is -1 modulo it.
      int r = gtestzero(s) || gtestequal(s, comp(x, 1));
      avma = av;
      return r;
    }
    case t_COMPLEX:
      return gtestmone(comp(x, 1)) && gtestzero(comp(x, 2));
    case t_QUAD:
      return gtestmone(comp(x, 2)) && gtestzero(comp(x, 3));
    case t_POL:
      return lg(x) == 3 && gtestmone(comp(x, 2));
    default:
      return 0;
  }
}

// The difference under a trap that catches every error: zero means equal,
// an error means unequal.  Running out of stack or memory and a user
// interrupt are not answers about the operands: they go on to the traps
// outside.  An interrupt served during the trial is noted by a stand-in
// callback (so that the trial stops), and the real callback is served once
// the trial's trap is gone; when it returns, the trial starts again.
struct equality_trial {
  // Put back into innermost_trial when this trial ends, so that trials can nest.
  equality_trial* outer;
  void (*saved_callback)();
  // Survives even when some inner trap swallows the error raised by trial_interrupt.
  bool interrupted;
};
// The callback takes no argument, so it finds the running trial through this variable.
static equality_trial* innermost_trial;

static void trial_interrupt() {
  // The mark must come before the error, since vesk_error does not come back here.
  innermost_trial->interrupted = true;
  vesk_error(e_MISC, "user interrupt");
}

static int equal_by_difference(GEN x, GEN y) {
  for (;;) {
    ulong av = avma;
    equality_trial t{innermost_trial, interrupt_callback, false};
    // Stays -1 when no error was caught.
    long caught = -1;
    int r = 0;
    {
      innermost_trial = &t;
      if (t.saved_callback) interrupt_callback = trial_interrupt;
      // Runs on each way out of the block, a rethrown exception included, so the callback and the
      // chain of trials are restored before an outer handler runs.
      scope_exit restore([&] {
        interrupt_callback = t.saved_callback;
        innermost_trial = t.outer;
      });
      trap_cell* cell = trap_push(-1);
      try {
        r = gtestzero(gminus(x, y));
        trap_pop(cell);
      } catch (const vesk_exception& e) {
        // An exception aimed at another trap is not an answer to this trial and travels on to its
        // own handler.
        if (e.cell != cell) throw;
        trap_pop(cell);
        caught = e.num;
      }
    }
    // Drops the difference, or whatever a failed computation left on the stack; only the int r is
    // kept.
    avma = av;
    if (t.interrupted) {
      // an inner trap may have taken the stand-in's error: serve it now
      if (interrupt_callback) interrupt_callback();
      // The callback returned. A trial cut short has no result and runs afresh; one that finished
      // all the same keeps its r.
      if (caught >= 0) continue;
      return r;
    }
    if (caught < 0) return r;
    // Raised again only now, with this trial's trap popped and its callback restored, so that an
    // outer trap receives it.
    if (caught == e_STACK || caught == e_MEM) vesk_error(caught);
    return 0;
  }
}

static bool same_codeword(GEN x, GEN y) {
  // The clone bit concerns storage, not value, so a heap clone still matches a stack object of the
  // same type and length.
  return (((ulong)x[0] ^ (ulong)y[0]) & ~CLONE_BIT) == 0;
}

int gtestequal(GEN x, GEN y) {
  if (x == y) return 1;
  long tx = typ(x), ty = typ(y);
  // Objects of different types can be equal: the integer 1 and the real 1.0 have difference zero.
  if (tx != ty) return equal_by_difference(x, y);
  switch (tx) {
    case t_INT:
      return Z_equal(x, y);
    case t_REAL:
      return R_cmp(x, y) == 0;
    case t_INTMOD: case t_POLMOD:
      if (!gtestequal(comp(x, 2), comp(y, 2))) return 0;
      return comp(x, 1) == comp(y, 1) || gtestequal(comp(x, 1), comp(y, 1));
    case t_FRAC:
      // Relies on fractions being in lowest terms with positive denominators; 1/2 and an unreduced
      // 2/4 would differ here.
      return Z_equal(comp(x, 1), comp(y, 1)) && Z_equal(comp(x, 2), comp(y, 2));
    case t_COMPLEX:
      return gtestequal(comp(x, 1), comp(y, 1)) && gtestequal(comp(x, 2), comp(y, 2));
    case t_QUAD:
      return gtestequal(comp(x, 1), comp(y, 1)) && gtestequal(comp(x, 2), comp(y, 2)) &&
             gtestequal(comp(x, 3), comp(y, 3));
    // Constant polynomials are first peeled down to their coefficient, so 3 as a polynomial in X
    // equals 3 as a polynomial in Y.
    case t_POL: {
      while (typ(x) == t_POL && lg(x) == 3) x = comp(x, 2);
      while (typ(y) == t_POL && lg(y) == 3) y = comp(y, 2);
      bool px = typ(x) == t_POL, py = typ(y) == t_POL;
      if (same_codeword(x, y)) {
        if (!px) return gtestequal(x, y);
        if (lg(x) == 2) return 1;  // two zero polynomials
        // Word 1 holds the sign and the variable, so the same coefficients in another variable do
        // not match.
        if (x[1] != y[1]) return 0;
        for (long i = lg(x) - 1; i > 1; i--)
          if (!gtestequal(comp(x, i), comp(y, i))) return 0;
        return 1;
      }
      if (!px && !py) return gtestequal(x, y);
      return 0;
    }
    case t_RFRAC: {
      ulong av = avma;
      // a/b = c/d is tested as a d = b c, so the two need not share one normal form.
      int r = gtestequal(gtimes(comp(x, 1), comp(y, 2)), gtimes(comp(x, 2), comp(y, 1)));
      avma = av;
      return r;
    }
    case t_QFR:
      // The fourth component exists only in t_QFR; the three integer coefficients are then
      // compared as for t_QFI.
      if (!gtestequal(comp(x, 4), comp(y, 4))) return 0;
      [[fallthrough]];
    case t_QFI:
      for (long i = 1; i <= 3; i++)
        if (!Z_equal(comp(x, i), comp(y, i))) return 0;
      return 1;
    case t_VEC: case t_COL: case t_MAT:
      if (!same_codeword(x, y)) return 0;
      for (long i = lg(x) - 1; i > 0; i--)
        if (!gtestequal(comp(x, i), comp(y, i))) return 0;
      return 1;
    case t_STR:
      return std::strcmp((const char*)(x + 1), (const char*)(y + 1)) == 0;
    case t_VECSMALL:
      if (!same_codeword(x, y)) return 0;
      // Entries are raw words, not objects, so they are compared directly.
      for (long i = lg(x) - 1; i > 0; i--)
        if (x[i] != y[i]) return 0;
      return 1;
    default:
      return equal_by_difference(x, y);
  }
}

int gtestequal_sword(long s, GEN y) {
  // Three words hold the codeword, the sign and length word and one limb, so s needs no room on
  // the stack.
  long buf[3];
  return gtestequal(int_in_frame(s, buf), y);
}

int scalar_isexactzero(GEN x) {
  switch (typ(x)) {
    case t_INT:
      return sgn(x) == 0;
    case t_INTMOD: case t_POLMOD:
      return scalar_isexactzero(comp(x, 2));
    case t_FRAC: case t_RFRAC:
      return scalar_isexactzero(comp(x, 1));
    case t_COMPLEX:
      return scalar_isexactzero(comp(x, 1)) && scalar_isexactzero(comp(x, 2));
    case t_QUAD:
      return scalar_isexactzero(comp(x, 2)) && scalar_isexactzero(comp(x, 3));
    case t_POL:
      // Only the polynomial without coefficients is exact; one whose coefficients are inexact
      // zeros is not.
      return lg(x) == 2;
    default:
      return 0;
  }
}

int gtestexact0(GEN x) {
  long t = typ(x);
  if (is_vec_type(t)) {
    for (long i = lg(x) - 1; i > 0; i--)
      if (!gtestexact0(comp(x, i))) return 0;
    return 1;
  }
  return scalar_isexactzero(x);
}

int ginexact(GEN x) {
  switch (typ(x)) {
    case t_REAL: case t_PADIC: case t_SER:
      return 1;
    case t_COMPLEX: case t_POLMOD: case t_RFRAC:
      return ginexact(comp(x, 1)) || ginexact(comp(x, 2));
    case t_QUAD:
      // Component 1 is the defining polynomial and is left out.
      return ginexact(comp(x, 2)) || ginexact(comp(x, 3));
    case t_POL:
      for (long i = lg(x) - 1; i > 1; i--)
        if (ginexact(comp(x, i))) return 1;
      return 0;
    case t_VEC: case t_COL: case t_MAT:
      for (long i = lg(x) - 1; i > 0; i--)
        if (ginexact(comp(x, i))) return 1;
      return 0;
    case t_LIST:
      // List entries start at word 2 and end at the effective length, not the allocated one.
      for (long i = 2; i < lgeflist(x); i++)
        if (ginexact(comp(x, i))) return 1;
      return 0;
    default:
      return 0;
  }
}

// Narrower than ginexact: a p-adic number is inexact but has no real component.
int has_real_component(GEN x) {
  switch (typ(x)) {
    case t_REAL:
      return 1;
    case t_COMPLEX:
      return typ(comp(x, 1)) == t_REAL || typ(comp(x, 2)) == t_REAL;
    case t_QUAD:
      return typ(comp(x, 2)) == t_REAL || typ(comp(x, 3)) == t_REAL;
    case t_POLMOD: case t_RFRAC:
      return has_real_component(comp(x, 1)) || has_real_component(comp(x, 2));
    case t_POL: case t_SER:
      for (long i = lg(x) - 1; i > 1; i--)
        if (has_real_component(comp(x, i))) return 1;
      return 0;
    case t_VEC: case t_COL: case t_MAT:
      for (long i = lg(x) - 1; i > 0; i--)
        if (has_real_component(comp(x, i))) return 1;
      return 0;
    default:
      return 0;
  }
}

int is_monomial(GEN x) {
  if (typ(x) != t_POL || lg(x) == 2) return 0;
  // Starts below the leading coefficient. A nonzero constant passes with no step, and X^2 + 0.0
  // fails because 0.0 is not an exact zero.
  for (long i = lg(x) - 2; i > 1; i--)
    if (!gtestexact0(comp(x, i))) return 0;
  return 1;
}

// ---------------------------------------------------------------------------
// Orders.

long gsigne(GEN x) {
  switch (typ(x)) {
    case t_INT: case t_REAL:
      return sgn(x);
    case t_FRAC:
      // The denominator is positive, so the numerator carries the sign.
      return sgn(comp(x, 1));
    default:
      vesk_error(e_TYPE, "gsigne");
  }
}

long gcompare(GEN x, GEN y) {
  long tx = typ(x), ty = typ(y);
  if ((tx == t_INT || tx == t_REAL) && (ty == t_INT || ty == t_REAL)) {
    if (tx == t_INT && ty == t_INT) return Z_cmp(x, y);
    if (tx == t_REAL && ty == t_REAL) return R_cmp(x, y);
    // Zeros are settled by sign alone, before an integer is converted to the length of the real
    // operand.
    if (!sgn(x)) return -sgn(y);
    if (!sgn(y)) return sgn(x);
    ulong av = avma;
    long r = tx == t_INT ? R_cmp(real_from_int(x, lg(y)), y) : R_cmp(x, real_from_int(y, lg(x)));
    avma = av;
    return r;
  }
  if (tx == t_STR) {
    // Strings sort after all other objects, and among themselves by strcmp, brought to -1, 0 or 1.
    if (ty != t_STR) return 1;
    int c = std::strcmp((const char*)(x + 1), (const char*)(y + 1));
    return c > 0 ? 1 : c < 0 ? -1 : 0;
  }
  if (ty == t_STR) return -1;
  bool okx = tx == t_INT || tx == t_REAL || tx == t_FRAC;
  bool oky = ty == t_INT || ty == t_REAL || ty == t_FRAC;
  if (!okx || !oky) vesk_error(e_TYPE, "comparison");
  ulong av = avma;
  long r = gsigne(gminus(x, y));
  avma = av;
  return r;
}

long gcomparesg(long s, GEN y) {
  ulong av = avma;
  long r;
  switch (typ(y)) {
    case t_REAL:
      if (!s) return -sgn(y);
      // One mantissa word (length 3) holds any 32-bit integer exactly.
      r = R_cmp(real_from_word(s, 3), y);
      break;
    case t_INT:
      return Z_cmp_sword(s, y);
    case t_FRAC:
      // Compares s with n/d as s d with n, valid as d > 0: for s = 1 and 3/2, 2 < 3 gives -1.
      r = Z_cmp(Z_mul_sword(s, comp(y, 2)), comp(y, 1));
      break;
    case t_STR:
      return -1;
    default:
      vesk_error(e_TYPE, "comparison");
  }
  avma = av;
  return r;
}

}  // namespace vesk
