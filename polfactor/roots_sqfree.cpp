// Squarefree parts of integer polynomials, for the complex root finders,
// which need distinct roots.
#include "generic/generic.h"
#include "polfactor/polfactor_local.h"
#include "polynomials/modp.h"
#include "polynomials/polynomials.h"

namespace vesk {

// Squarefree parts of a primitive integer polynomial and their
// multiplicities (a t_VECSMALL in *E); x last when it divides P.
GEN roots_sqfree_parts(GEN P, GEN* E) {
  if (gsigne(pol_lead(P)) < 0) P = negation(P);
  GEN rest;
  long v = pol_lowvaluation(P, &rest);
  P = rest;
  long n = degpol(P);
  GEN F = alloc_typed((ulong)n + 3, t_COL), M = alloc_typed((ulong)n + 3, t_VECSMALL);
  long c = 0;
  if (n > 0) {
    GEN T = modulargcd(derivpoly(P), P);
    GEN V = RgX_euclid(P, T, divmode::exact);
    for (long k = 1;; k++) {
      GEN W = modulargcd(T, V);
      T = RgX_euclid(T, W, divmode::exact);
      if (degpol(V) != degpol(W)) {
        F[++c] = (long)RgX_euclid(V, W, divmode::exact);
        M[c] = k;
      }
      if (degpol(W) <= 0) break;
      V = W;
    }
  }
  if (v > 0) {
    F[++c] = (long)pol_x(varn(P));
    M[c] = v;
  }
  set_lg(F, (ulong)c + 1);
  set_lg(M, (ulong)c + 1);
  *E = M;
  return F;
}

}  // namespace vesk
