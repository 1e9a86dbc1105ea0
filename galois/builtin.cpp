// Invariants built into the program for pairs of degree-10 groups whose
// subgroup is read off the five blocks {k, k + 5}: with t_k = x_k + x_(k+5),
// products, discriminants and a quintic form of the t_k.
#include "galois/galois_local.h"

namespace vesk {

// prod over i < j of (y_i - y_j)
static GEN disc_form(const GEN* y, long m) {
  GEN p = gen_1;
  for (long i = 0; i < m; i++)
    for (long j = i + 1; j < m; j++) p = gtimes(p, gminus(y[i], y[j]));
  return p;
}

// y1(y2 + y5 - y3 - y4) + y2(y3 - y4 - y5) + y3(y4 - y5) + y4 y5
static GEN quintic_form(const GEN* y) {
  GEN a = gtimes(y[0], gminus(gplus(y[1], y[4]), gplus(y[2], y[3])));
  GEN b = gtimes(y[1], gminus(gminus(y[2], y[3]), y[4]));
  GEN c = gtimes(y[2], gminus(y[3], y[4]));
  return gplus(gplus(a, b), gplus(c, gtimes(y[3], y[4])));
}

static bool is_pair(long N1, long N2, const long (*pairs)[2], long m) {
  for (long i = 0; i < m; i++)
    if (pairs[i][0] == N1 && pairs[i][1] == N2) return true;
  return false;
}

GEN builtin_invariant(long n, long N1, long N2, const GEN* x) {
  static const long prod_pairs[][2] = {{41, 22}, {40, 11}, {17, 5}, {10, 4}, {9, 3}, {6, 1}};
  static const long disc_pairs[][2] = {{22, 11}, {5, 3}};
  static const long quint_pairs[][2] = {{22, 5}, {12, 4}, {11, 3}};
  if (n != 10) return nullptr;
  GEN t[5];
  for (long k = 0; k < 5; k++) t[k] = gplus(x[k + 1], x[k + 6]);
  if (is_pair(N1, N2, prod_pairs, 6)) return gtimes(gtimes(gtimes(t[0], t[1]), gtimes(t[2], t[3])), t[4]);
  if (is_pair(N1, N2, disc_pairs, 2)) return disc_form(t, 5);
  if (is_pair(N1, N2, quint_pairs, 3)) return sqr(quintic_form(t));
  if (N1 == 22 && N2 == 12) {
    GEN p = gen_1;
    for (long k = 1; k <= 5; k++) p = gtimes(p, gminus(x[k], x[k + 5]));
    return gtimes(p, disc_form(t, 5));
  }
  return nullptr;
}

}  // namespace vesk
