// Root-modulus estimates: logarithms in base 2 of the sizes of numbers, in
// double precision, read from their leading words.
#include <cmath>

#include "polynomials/modp.h"

namespace vesk {

double dbl_log2abs_real(GEN x) {
  switch (typ(x)) {
    case t_INT: {
      long l = lgefint(x);
      if (l == 2) return -100000.0;
      double w0 = (double)(ulong)x[2];
      if (l == 3) return std::log2(w0);
      double w1 = (double)(ulong)x[3];
      return std::log2(w0 + w1 * 0x1p-32) + 32.0 * (double)(l - 3);
    }
    case t_REAL: {
      if (!sgn(x) || !(ulong)x[2]) return -100000.0;
      return std::log2((double)(ulong)x[2]) + (double)expo(x) - 31.0;
    }
    default:
      vesk_error(e_TYPE, "dbl_log2abs");
  }
}

double dbl_log2abs(GEN x) {
  if (typ(x) != t_COMPLEX) return dbl_log2abs_real(x);
  double la = dbl_log2abs_real(comp(x, 1)), lb = dbl_log2abs_real(comp(x, 2));
  if (std::fabs(la - lb) > 10) return la > lb ? la : lb;
  return la + 0.5 * std::log2(1 + std::exp2(2 * (lb - la)));
}

}  // namespace vesk
