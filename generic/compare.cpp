// The lexicographic order, word operands presented as integers in the
// caller's frame, the structural queries (length, matsize), the conversion
// to a machine word and a few small constructors.
#include <cstring>

#include "generic/generic_local.h"

namespace vesk {

// ---------------------------------------------------------------------------
// Word operands.

// Replaces every pointer to the frame integer buf inside the part of z's
// tree that lies in [lo, hi) by one fresh copy, so that a result never
// outlives the caller's frame through a shared operand.
static void unshare_frame_int(GEN z, GEN buf, GEN& copy, ulong lo, ulong hi) {
  long t = typ(z), fc = first_comp(t);
  if (!fc) return;
  for (long i = fc, end = comp_end(z); i < end; i++) {
    GEN c = comp(z, i);
    if (c == buf) {
      if (!copy) copy = Z_copy(buf);
      z[i] = (long)copy;
    } else if ((ulong)c >= lo && (ulong)c < hi)
      unshare_frame_int(c, buf, copy, lo, hi);
  }
}

GEN gapplysg(GEN (*f)(GEN, GEN), long s, GEN y) {
  long buf[3];
  ulong av = avma;
  GEN z = f(int_in_frame(s, buf), y);
  if (z == buf) return Z_copy(buf);
  if ((ulong)z >= avma && (ulong)z < av) {
    GEN copy = nullptr;
    unshare_frame_int(z, buf, copy, avma, av);
  }
  return z;
}

long gapplysg(long (*f)(GEN, GEN), long s, GEN y) {
  long buf[3];
  return f(int_in_frame(s, buf), y);
}

// ---------------------------------------------------------------------------
// Structure.

long length(GEN x) {
  switch (typ(x)) {
    case t_INT:
      return lgefint(x) - 2;
    case t_REAL:
      return sgn(x) ? lg(x) - 2 : 0;
    case t_LIST:
      return lgeflist(x) - 2;
    case t_STR:
      return (long)std::strlen((const char*)(x + 1));
    case t_VECSMALL:
      return lg(x) - 1;
    default:
      return lg(x) - first_comp(typ(x));
  }
}

GEN matsize(GEN x) {
  long n = lg(x) - 1;
  switch (typ(x)) {
    case t_VEC:
      return make_vec_small2(1, n);
    case t_COL:
      return make_vec_small2(n, 1);
    case t_MAT:
      return make_vec_small2(n ? lg(comp(x, 1)) - 1 : 0, n);
    default:
      vesk_error(e_TYPE, "matsize");
  }
}

// The nearest integer of a real, halves upward: floor((floor(2x) + 1) / 2),
// exact whatever the length of x.
static GEN real_nearest(GEN x) {
  ulong av = avma;
  GEN m = Z_add_sword(floorr(R_shift_expo(x, 1)), 1);
  return gc_result(av, Z_divrem_floor(m, gen_2, DIV_QUOT));
}

// The nearest integer of a fraction n/d (d > 0), halves upward.
static GEN frac_nearest(GEN x) {
  ulong av = avma;
  GEN n = comp(x, 1), d = comp(x, 2);
  GEN q = Z_divrem_floor(Z_add(Z_shift(n, 1), d), Z_shift(d, 1), DIV_QUOT);
  return gc_result(av, q);
}

long gtolong(GEN x) {
  switch (typ(x)) {
    case t_INT:
      return int_to_word(x);
    case t_REAL: case t_FRAC: {
      ulong av = avma;
      long s = int_to_word(typ(x) == t_REAL ? real_nearest(x) : frac_nearest(x));
      avma = av;
      return s;
    }
    case t_COMPLEX:
      if (gtestzero(comp(x, 2))) return gtolong(comp(x, 1));
      break;
    case t_QUAD:
      if (gtestzero(comp(x, 3))) return gtolong(comp(x, 2));
      break;
    default:
      break;
  }
  vesk_error(e_TYPE, "gtolong");
}

// ---------------------------------------------------------------------------
// Small constructors.

GEN complex_zero_real() {
  GEN z = alloc_typed(3, t_COMPLEX);
  z[1] = (long)gen_0;
  z[2] = (long)gen_0;
  return z;
}

GEN complex_pure_imag(GEN x) { return make_complex(gen_0, x); }

GEN padic_unitcopy(GEN x) {
  GEN z = alloc_typed(5, t_PADIC);
  z[1] = (long)(((ulong)precp(x) << PRECP_SHIFT) | valp_field(0));
  z[2] = (long)Z_copy(comp(x, 2));
  z[3] = (long)Z_copy(comp(x, 3));
  z[4] = (long)Z_copy(comp(x, 4));
  return z;
}

// ---------------------------------------------------------------------------
// The lexicographic order.

long lex(GEN x, GEN y) {
  long tx = typ(x), ty = typ(y);
  bool vx = is_vec_type(tx), vy = is_vec_type(ty);
  if (!vx && !vy) return gcompare(x, y);
  if (!vy) {  // a vector against a scalar
    if (lg(x) == 1) return -1;
    long r = lex(comp(x, 1), y);
    return r ? r : 1;
  }
  if (!vx) {
    if (lg(y) == 1) return 1;
    long r = lex(x, comp(y, 1));
    return r ? r : -1;
  }
  bool mx = tx == t_MAT, my = ty == t_MAT;
  if (mx == my) {
    long lx = lg(x), ly = lg(y), l = lx < ly ? lx : ly;
    for (long i = 1; i < l; i++) {
      long r = lex(comp(x, i), comp(y, i));
      if (r) return r;
    }
    return lx < ly ? -1 : lx > ly ? 1 : 0;
  }
  // a matrix against a vector: its first column stands for it, and a tie
  // makes the matrix the larger
  if (lg(x) == 1) return -1;
  if (lg(y) == 1) return 1;
  if (mx) {
    long r = lex(comp(x, 1), y);
    return r ? r : 1;
  }
  long r = lex(x, comp(y, 1));
  return r ? r : -1;
}

}  // namespace vesk
