// The binary digits of integers and reals, and the bitwise operations on
// integers of any size.  A negative integer behaves as a two's-complement
// number with infinitely many leading ones: its complement ~x is -x - 1,
// which reduces every operation to one on non-negative integers.
#include "arith/arith.h"
#include "arith/modular.h"
#include "generic/generic.h"
#include "kernel/kernel.h"
#include "runtime/runtime.h"

namespace vesk {

namespace {

// Limb j of |x| counted from the least significant end, 0 beyond.
inline ulong limb(GEN x, long j) {
  // Limbs run from x[2], the most significant, to x[l - 1], the least, so j counts back from the
  // end. Zero has l = 2 and reads as 0 for each j.
  long l = lgefint(x);
  return j < l - 2 ? (ulong)x[l - 1 - j] : 0;
}

enum class bitop { AND, OR, XOR, ANDNOT };

// The operation on two non-negative integers, limb by limb.
GEN ibitop(GEN x, GEN y, bitop op) {
  // The result gets the length of the longer operand; limb() supplies zeros above the shorter one,
  // so no separate tail loop is needed.
  long nx = lgefint(x) - 2, ny = lgefint(y) - 2, n = nx > ny ? nx : ny;
  if (n == 0) return gen_0;
  GEN z = alloc_int((ulong)n + 2);
  z[1] = (long)(sign_field(1) | (ulong)(n + 2));
  for (long j = 0; j < n; j++) {
    ulong a = limb(x, j), b = limb(y, j), r = 0;
    switch (op) {
      case bitop::AND: r = a & b; break;
      case bitop::OR: r = a | b; break;
      case bitop::XOR: r = a ^ b; break;
      case bitop::ANDNOT: r = a & ~b; break;
    }
    z[n + 1 - j] = (long)r;
  }
  // AND, XOR and ANDNOT can clear the top limbs, so the length and the sign set above are
  // provisional until this normalization; a result with no limbs left becomes the shared zero.
  z = Z_normalize(z, 0);
  return lgefint(z) == 2 ? gen_0 : z;
}

// Computed as -1 - x, which is its own inverse and maps negative integers to non-negative ones: -6
// becomes 5, and 5 becomes -6.
inline GEN complement(GEN x) { return Z_sword_sub(-1, x); }

void check_pair(GEN x, GEN y, const char* name) {
  if (typ(x) != t_INT || typ(y) != t_INT) vesk_error(e_TYPE, name);
}

}  // namespace

// These four read magnitudes only and ignore signs, so operands must be non-negative; the gbit
// routines below bring negative ones into that form first.
GEN ibitand(GEN x, GEN y) { return ibitop(x, y, bitop::AND); }
GEN ibitor(GEN x, GEN y) { return ibitop(x, y, bitop::OR); }
GEN ibitxor(GEN x, GEN y) { return ibitop(x, y, bitop::XOR); }
GEN ibitnegimply(GEN x, GEN y) { return ibitop(x, y, bitop::ANDNOT); }

GEN gbitand(GEN x, GEN y) {
  check_pair(x, y, "bitwise and");
  ulong av = avma;
  bool nx = sgn(x) < 0, ny = sgn(y) < 0;
  // With x = -6 and y = 12 the second case gives 12 & ~5 = 8. Two negative operands go through De
  // Morgan's law, ~(~x | ~y).
  GEN z = !nx && !ny ? ibitand(x, y)
          : nx && !ny ? ibitnegimply(y, complement(x))
          : !nx      ? ibitnegimply(x, complement(y))
                     : complement(ibitor(complement(x), complement(y)));
  return gc_result(av, z);
}

GEN gbitor(GEN x, GEN y) {
  check_pair(x, y, "bitwise or");
  ulong av = avma;
  bool nx = sgn(x) < 0, ny = sgn(y) < 0;
  // A negative operand makes the result negative, so each mixed case computes the complement of
  // the answer: -6 | 3 is ~(5 & ~3) = ~4 = -5.
  GEN z = !nx && !ny ? ibitor(x, y)
          : nx && !ny ? complement(ibitnegimply(complement(x), y))
          : !nx      ? complement(ibitnegimply(complement(y), x))
                     : complement(ibitand(complement(x), complement(y)));
  return gc_result(av, z);
}

GEN gbitxor(GEN x, GEN y) {
  check_pair(x, y, "bitwise xor");
  ulong av = avma;
  bool nx = sgn(x) < 0, ny = sgn(y) < 0;
  // Complementing one operand complements the result, so one negative operand needs an outer
  // complement, while with two the complements cancel.
  GEN z = !nx && !ny ? ibitxor(x, y)
          : nx && !ny ? complement(ibitxor(complement(x), y))
          : !nx      ? complement(ibitxor(x, complement(y)))
                     : ibitxor(complement(x), complement(y));
  return gc_result(av, z);
}

GEN gbitnegimply(GEN x, GEN y) {
  check_pair(x, y, "bitwise negated imply");
  ulong av = avma;
  bool nx = sgn(x) < 0, ny = sgn(y) < 0;
  // For two negatives, x & ~y equals ~y & ~(~x): x = -6 and y = -4 give 3 & ~5 = 2.
  GEN z = !nx && !ny ? ibitnegimply(x, y)
          : !nx && ny ? ibitand(x, complement(y))
          : !ny      ? complement(ibitor(complement(x), y))
                     : ibitnegimply(complement(y), complement(x));
  return gc_result(av, z);
}

GEN bitneg(GEN x, long n) {
  if (typ(x) != t_INT) vesk_error(e_TYPE, "bitwise negation");
  if (n < -1) vesk_error(e_MISC, "negative exponent in bitwise negation");
  if (n == -1) return complement(x);
  if (n == 0) return gen_0;
  ulong av = avma;
  GEN mask = Z_sub_sword(Z_pow2(n), 1);
  // The mask 2^n - 1 keeps the result in n bits whatever the sign of x: for n = 4, x = 5 gives 15
  // & ~5 = 10 and x = -6 gives 5 & 15 = 5.
  GEN z = sgn(x) >= 0 ? ibitnegimply(mask, x) : ibitand(complement(x), mask);
  return gc_result(av, z);
}

long int_bittest(GEN x, GEN n) {
  if (typ(n) != t_INT) vesk_error(e_ARITH);
  // Positions that do not fit a signed word are settled before the conversion: negative ones read
  // as 0, positive ones raise an error.
  if (lgefint(n) > 3 || (lgefint(n) == 3 && (long)n[2] < 0)) {
    if (sgn(n) < 0) return 0;
    vesk_error(e_ITOS);
  }
  long k = int_to_word(n);
  if (k < 0 || !sgn(x)) return 0;
  ulong av = avma;
  bool neg = sgn(x) < 0;
  GEN y = neg ? complement(x) : x;
  long b = (long)((limb(y, k >> 5) >> (k & 31)) & 1);
  avma = av;
  // The bit was taken from ~x when x is negative, so it is inverted here; positions past the last
  // limb therefore read 1 for negative x, matching the infinite leading ones.
  return neg ? !b : b;
}

GEN bittest(GEN x, GEN n) { return arith_map_bool(int_bittest, x, n); }

// ---------------------------------------------------------------------------
// Binary digits.

namespace {

// The bits of the limbs w[0..], most significant first, from bit position
// from (0 = the top bit of w[0]) for count bits, into z from index at.
void put_bits(GEN z, long at, const long* w, long from, long count) {
  // Bit b lies in limb b / 32, counted down from that limb's top bit. The caller must keep from +
  // count within the limbs of w.
  for (long i = 0; i < count; i++) {
    long b = from + i;
    compref(z, at + i) = ((ulong)w[b >> 5] >> (31 - (b & 31))) & 1 ? gen_1 : gen_0;
  }
}

GEN binary_int(GEN x) {
  if (!sgn(x)) return make_vec1(gen_0);
  // lead counts the zero bits above the highest set bit: 5 has nb = 3 and lead = 29, so the digits
  // are 1, 0, 1.
  long nb = Z_expo(x) + 1, l = lgefint(x), lead = 32 * (l - 2) - nb;
  GEN z = alloc_typed((ulong)nb + 1, t_VEC);
  put_bits(z, 1, x + 2, lead, nb);
  return z;
}

GEN binary_real(GEN x) {
  long e = expo(x);
  // A real zero has no mantissa digits to show; it yields a flat vector of -e zeros, empty when e
  // >= 0, instead of the pair returned below.
  if (!sgn(x)) {
    long n = e < 0 ? -e : 0;
    return zero_vec(n);
  }
  long m = 32 * (lg(x) - 2);
  if (e > m) vesk_error(e_PREC, "binary");
  GEN I, F;
  if (e < 0) {
    I = make_vec1(gen_0);
    F = alloc_typed((ulong)(m - e - 1) + 1, t_VEC);
    // The leading mantissa bit has weight 2^e, so -e - 1 zeros precede it: for 0.25, e = -2 and
    // the fraction starts 0, 1.
    for (long i = 1; i <= -e - 1; i++) compref(F, i) = gen_0;
    put_bits(F, -e, x + 2, 0, m);
  } else {
    // The integer part needs e + 1 digits but the mantissa has only m. For 5.5, e = 2 splits it
    // into 1, 0, 1 and 1, 0, ...; when e = m the last integer digit is padded with 0 and the
    // fraction is empty.
    long ni = e + 1 < m ? e + 1 : m;
    I = alloc_typed((ulong)(e + 1) + 1, t_VEC);
    put_bits(I, 1, x + 2, 0, ni);
    for (long i = ni + 1; i <= e + 1; i++) compref(I, i) = gen_0;
    F = alloc_typed((ulong)(m - ni) + 1, t_VEC);
    put_bits(F, 1, x + 2, ni, m - ni);
  }
  return make_vec2(I, F);
}

}  // namespace

GEN binary(GEN x) {
  switch (typ(x)) {
    case t_INT:
      return binary_int(x);
    case t_REAL:
      return binary_real(x);
    case t_VEC:
    case t_COL:
    case t_MAT: {
      GEN z = alloc_typed((ulong)lg(x), typ(x));
      // Containers keep their type and each entry is replaced by its own expansion, so entries may
      // end up with vectors of different lengths.
      for (long i = 1; i < lg(x); i++) compref(z, i) = binary(comp(x, i));
      return z;
    }
    default:
      vesk_error(e_TYPE, "binary");
  }
}

}  // namespace vesk
