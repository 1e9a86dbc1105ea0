// Rational Gram-Schmidt for the reduction checks: independent of the code
// under test (plain fractions and Gaussian elimination).
#include "tests/linalg/lll_check.h"

#include "kernel/kernel.h"

using namespace vesk;

namespace lt {

namespace {

// Column elimination on a square matrix: each pivot multiplies d, then multiples of the pivot
// column clear row k to its right. The columns are duplicated first because c[i] is overwritten in
// place. For [2,1;4,5] the pivot is 2, f is 1/2, the next pivot is 5 - 1/2 * 4 = 3, and d ends at
// 6.
GEN rational_det(GEN m) {
  long n = lg(m) - 1;
  GEN a = alloc_typed((ulong)n + 1, t_MAT);
  for (long j = 1; j <= n; j++) a[j] = (long)gdup_shallow(comp(m, j));
  GEN d = gen_1;
  for (long k = 1; k <= n; k++) {
    long p = k;
    while (p <= n && gtestzero(mcoef(a, k, p))) p++;
    // Row k is zero from column k on, so the remaining columns are dependent and no pivot exists.
    if (p > n) return gen_0;
    if (p != k) {
      long t = a[p];
      a[p] = a[k];
      a[k] = t;
      d = negation(d);
    }
    GEN piv = mcoef(a, k, k);
    d = gtimes(d, piv);
    for (long j = k + 1; j <= n; j++) {
      GEN f = gquotient(mcoef(a, k, j), piv);
      if (gtestzero(f)) continue;
      GEN c = comp(a, j);
      for (long i = k; i <= n; i++) c[i] = (long)gminus(comp(c, i), gtimes(f, mcoef(a, i, k)));
    }
  }
  return d;
}

// mu and B from a Gram matrix.
bool check_from_gram(GEN g, long num, long den) {
  long n = lg(g) - 1;
  GEN mu = alloc_typed((ulong)n + 1, t_MAT);
  for (long j = 1; j <= n; j++) mu[j] = (long)alloc_typed((ulong)n + 1, t_COL);
  GEN B = alloc_typed((ulong)n + 1, t_COL);
  for (long i = 1; i <= n; i++) {
    // Only entries with j < i are filled or read. B(j) can divide because row j has already passed
    // the sign test below. For the Gram matrix [4,2;2,5], mu(2,1) is 1/2 and B(2) is 5 - 1/4 * 4 =
    // 4.
    for (long j = 1; j < i; j++) {
      GEN s = mcoef(g, i, j);
      for (long k = 1; k < j; k++)
        s = gminus(s, gtimes(gtimes(mcoef(mu, j, k), mcoef(mu, i, k)), comp(B, k)));
      ((GEN)mu[j])[i] = (long)gquotient(s, comp(B, j));
    }
    GEN s = mcoef(g, i, i);
    for (long k = 1; k < i; k++) s = gminus(s, gtimes(sqr(mcoef(mu, i, k)), comp(B, k)));
    if (gsigne(s) <= 0) return false;
    B[i] = (long)s;
  }
  GEN half = ghalf, delta = gquotient(int_from_word(num), int_from_word(den));
  for (long i = 2; i <= n; i++) {
    for (long j = 1; j < i; j++)
      if (gcompare(gabs(mcoef(mu, i, j), 3), half) > 0) return false;
    GEN m = mcoef(mu, i, i - 1);
    // Equality passes. With delta 99/100, mu 1/2 and B(i-1) = 4, B(i) must reach 74/100 * 4 =
    // 2.96.
    GEN lhs = comp(B, i), rhs = gtimes(gminus(delta, sqr(m)), comp(B, i - 1));
    if (gcompare(lhs, rhs) < 0) return false;
  }
  return true;
}

}  // namespace

bool is_unimodular(GEN h) {
  ulong av = avma;
  for (long j = 1; j < lg(h); j++)
    for (long i = 1; i < lg(comp(h, j)); i++)
      if (typ(mcoef(h, i, j)) != t_INT) return false;
  GEN d = rational_det(h);
  bool ok = gtestone(d) || gtestmone(d);
  // The answer is already a plain bool, so the stack space of the fractions can be released.
  avma = av;
  return ok;
}

bool lll_reduced(GEN b, long num, long den) {
  ulong av = avma;
  long n = lg(b) - 1;
  GEN g = alloc_typed((ulong)n + 1, t_MAT);
  for (long j = 1; j <= n; j++) {
    g[j] = (long)alloc_typed((ulong)n + 1, t_COL);
    for (long i = 1; i <= n; i++) ((GEN)g[j])[i] = (long)gen_dot(comp(b, i), comp(b, j));
  }
  bool ok = check_from_gram(g, num, den);
  avma = av;
  return ok;
}

bool lll_reduced_gram(GEN g, long num, long den) {
  ulong av = avma;
  bool ok = check_from_gram(g, num, den);
  avma = av;
  return ok;
}

}  // namespace lt
