// TEMPORARY stand-ins for kernel routines, until the kernel branches land.
#include "runtime/print.h"

namespace vesk {

__attribute__((weak)) GEN Z_divrem(GEN x, GEN y, GEN* r) {
  if (lgefint(y) != 3) vesk_error(e_ARCH, "Z_divrem");
  ulong d = (ulong)y[2], rem = 0;
  long n = lgefint(x);
  if (n == 2) { *r = gen_0; return gen_0; }
  GEN q = alloc_int((ulong)n);
  q[1] = x[1];
  for (long i = 2; i < n; i++) q[i] = (long)word_divrem(rem, (ulong)x[i], d, rem);
  long s = 2;
  while (s < n && !q[s]) s++;
  GEN z;
  if (s == n) z = gen_0;
  else {
    z = alloc_int((ulong)(n - s + 2));
    z[1] = (long)(sign_field(sgn(x)) | (ulong)(n - s + 2));
    for (long i = s; i < n; i++) z[i - s + 2] = q[i];
  }
  *r = rem ? (sgn(x) > 0 ? int_from_uword_pos(rem) : int_from_uword_neg(rem)) : gen_0;
  return z;
}
__attribute__((weak)) GEN Z_add(GEN x, GEN y) {
  long a = int_to_word(x), b = int_to_word(y);
  return int_from_word(a + b);
}
__attribute__((weak)) GEN Z_shift(GEN, long) { vesk_error(e_ARCH, "Z_shift"); }
__attribute__((weak)) GEN Z_add_sword(GEN, long) { vesk_error(e_ARCH, "Z_add_sword"); }
__attribute__((weak)) GEN Z_sqr(GEN) { vesk_error(e_ARCH, "Z_sqr"); }
__attribute__((weak)) GEN Z_mul_uword(ulong, GEN) { vesk_error(e_ARCH, "Z_mul_uword"); }
__attribute__((weak)) void R_set(GEN, GEN) { vesk_error(e_ARCH, "R_set"); }
__attribute__((weak)) GEN R_mul(GEN, GEN) { vesk_error(e_ARCH, "R_mul"); }
__attribute__((weak)) GEN R_div(GEN, GEN) { vesk_error(e_ARCH, "R_div"); }
__attribute__((weak)) GEN R_mul_uword(ulong, GEN) { vesk_error(e_ARCH, "R_mul_uword"); }
__attribute__((weak)) GEN R_trunc2n(GEN, long) { vesk_error(e_ARCH, "R_trunc2n"); }

}  // namespace vesk
