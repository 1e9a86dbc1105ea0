// Recognition of polynomials over a finite field, rewritten over the
// integers for the finite-field routines.
#include "generic/generic_local.h"

namespace vesk {

// The Kronecker form of x over T: the coefficients of the residues laid out
// in blocks of 2 deg(T) - 1, padded with zeros (not after the last block),
// in the variable of T.
static GEN kron_form(GEN x, GEN T) {
  long B = 2 * (lg(T) - 3) - 1, lx = lg(x), vT = varn(T);
  long n = 0;
  for (long i = 2; i < lx; i++) {
    GEN c = comp(x, i);
    if (typ(c) == t_POLMOD) c = comp(c, 2);
    long k = typ(c) == t_POL && varn(c) <= vT ? lg(c) - 2 : 1;
    n += i + 1 < lx ? (k > B ? k : B) : k;
  }
  GEN z = alloc_typed((ulong)n + 2, t_POL);
  z[1] = T[1];
  long pos = 2;
  for (long i = 2; i < lx; i++) {
    GEN c = comp(x, i);
    if (typ(c) == t_POLMOD) c = comp(c, 2);
    long k;
    if (typ(c) == t_POL && varn(c) <= vT) {
      k = lg(c) - 2;
      for (long j = 0; j < k; j++) z[pos + j] = c[j + 2];
    } else {
      k = 1;
      z[pos] = (long)c;
    }
    if (i + 1 < lx)
      for (long j = k; j < B; j++) z[pos + j] = (long)gen_0;
    pos += i + 1 < lx ? (k > B ? k : B) : k;
  }
  return z;
}

// Equal moduli in different objects only draw a trace; unequal ones end
// the recognition.
static bool same_modulus(GEN a, GEN b) {
  if (a == b) return true;
  if (!gtestequal(a, b)) {
    if (debugmem_level) vesk_warn(e_WARN, "different modulus in ff_poltype");
    return false;
  }
  if (debugmem_level > 2) vesk_warn(e_WARN, "different pointers in ff_poltype");
  return true;
}

int ff_poltype(GEN* px, GEN* pp, GEN* pT) {
  GEN x = *px, p = *pp, T = *pT;
  if (lg(x) == 2) return 0;
  long lx = lg(x);
  for (long i = 2; i < lx; i++) {
    GEN c = comp(x, i);
    if (typ(c) != t_POLMOD) {
      T = nullptr;
      break;
    }
    GEN Q = comp(c, 1);
    if (!T) {
      T = Q;
      if (lg(Q) <= 3) return 0;
    } else if (!same_modulus(T, Q))
      return 0;
  }
  if (T) x = kron_form(x, T);
  lx = lg(x);
  GEN z = alloc_typed((ulong)lx, t_POL);
  for (long i = lx - 1; i > 1; i--) {
    GEN c = comp(x, i);
    switch (typ(c)) {
      case t_INT:
        z[i] = (long)(p ? Z_mod(c, p) : c);
        break;
      case t_INTMOD: {
        GEN q = comp(c, 1);
        if (!p)
          p = q;
        else if (!same_modulus(p, q))
          return 0;
        z[i] = c[2];
        break;
      }
      default:
        if (T && !p) {
          *px = x;
          *pT = T;
          return 1;
        }
        return 0;
    }
  }
  z[1] = x[1];
  *px = z;
  *pp = p;
  if (T) *pT = T;
  return T || p;
}

}  // namespace vesk
