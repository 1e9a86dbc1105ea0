// Invariants built into the program for the pairs of groups whose subgroup
// is read off a block structure of the roots: products, discriminants and
// quintic forms of the roots, of the block sums s_k = x_(2k-1) + x_(2k) and
// t_k = x_k + x_(k+5).
#include "galois/galois_local.h"

namespace vesk {

namespace {

// prod over i < j of (y_i - y_j)
GEN disc_form(const GEN* y, long m) {
  // Exchanging two entries flips the sign, so even permutations keep the value and odd ones negate
  // it. With m below 2 there is no pair and the result is gen_1.
  GEN p = gen_1;
  for (long i = 0; i < m; i++)
    for (long j = i + 1; j < m; j++) p = gtimes(p, gminus(y[i], y[j]));
  return p;
}

// The sum starts from y[0] rather than from zero, so m must be at least 1; prod_of has the same
// precondition.
GEN sum_of(const GEN* y, long m) {
  GEN s = y[0];
  for (long i = 1; i < m; i++) s = gplus(s, y[i]);
  return s;
}

GEN prod_of(const GEN* y, long m) {
  GEN s = y[0];
  for (long i = 1; i < m; i++) s = gtimes(s, y[i]);
  return s;
}

// y1(y2 + y5 - y3 - y4) + y2(y3 - y4 - y5) + y3(y4 - y5) + y4 y5
GEN Q_form(const GEN* y) {
  // Expanded, this is the sum of products of cyclic neighbours (12, 23, 34, 45, 51) minus the sum
  // of the other five products. Rotating the five entries keeps it, while sending index i to 2i
  // mod 5 swaps the two sums and negates it, which is why degree10 squares it. For 1, 2, 3, 4, 5
  // the parts are 0, -12, -3 and 20, giving 45 - 40 = 5.
  GEN a = gtimes(y[0], gminus(gplus(y[1], y[4]), gplus(y[2], y[3])));
  GEN b = gtimes(y[1], gminus(gminus(y[2], y[3]), y[4]));
  GEN c = gtimes(y[2], gminus(y[3], y[4]));
  return gplus(gplus(a, b), gplus(c, gtimes(y[3], y[4])));
}

// y_a(y_a - y_b - y_c)(y_b - y_c) + y_d(y_d - y_e - y_f)(y_f - y_e) + y_g y_h(y_g - y_h),
// the shape of the two quintic pair forms
GEN cubic_terms(const GEN* y, long a, long b, long c, long d, long e, long f, long g, long h) {
  // With the indices of U_form the terms expand to the cyclic sum of y_i y_(i+1) (y_i - y_(i+1)),
  // so rotating the entries keeps the value and reversing their order negates it.
  GEN t1 = gtimes(gtimes(y[a], gminus(gminus(y[a], y[b]), y[c])), gminus(y[b], y[c]));
  GEN t2 = gtimes(gtimes(y[d], gminus(gminus(y[d], y[e]), y[f])), gminus(y[f], y[e]));
  GEN t3 = gtimes(gtimes(y[g], y[h]), gminus(y[g], y[h]));
  return gplus(gplus(t1, t2), t3);
}
// U(y1..y5) = y1(y1 - y2 - y5)(y2 - y5) + y3(y3 - y2 - y4)(y4 - y2) + y4y5(y4 - y5)
GEN U_form(const GEN* y) { return cubic_terms(y, 0, 1, 4, 2, 1, 3, 3, 4); }
// V(y1..y5) = y1(y1 - y3 - y4)(y3 - y4) + y5(y5 - y2 - y3)(y2 - y3) + y2y4(y2 - y4)
GEN V_form(const GEN* y) {
  // The same cyclic sum as U_form but over entries two apart, y_i y_(i+2) (y_i - y_(i+2)). Sending
  // index i to 2i mod 5 turns U into V and V into -U.
  GEN t1 = gtimes(gtimes(y[0], gminus(gminus(y[0], y[2]), y[3])), gminus(y[2], y[3]));
  GEN t2 = gtimes(gtimes(y[4], gminus(gminus(y[4], y[1]), y[2])), gminus(y[1], y[2]));
  GEN t3 = gtimes(gtimes(y[1], y[3]), gminus(y[1], y[3]));
  return gplus(gplus(t1, t2), t3);
}

// The invariants of degree 10, by kind.
enum kind10 {
  K_NONE, K_HALVES, K_PROD_S, K_DISC_HALVES, K_Q_HALVES, K_DISC_SUM, K_PROD_T, K_PAIRS_DISC_S,
  K_DISC_S, K_Q_S, K_ODD_EVEN, K_P28, K_P27_20, K_P27_19, K_P27_17, K_P21_10, K_PAIRS_U_S,
  K_DIFFS_DISC_T, K_DISC_T, K_Q_T
};

struct pair_kind {
  short N1, N2;
  kind10 k;
};

const pair_kind kinds10[] = {
    {45, 43, K_HALVES}, {44, 42, K_HALVES}, {45, 39, K_PROD_S}, {44, 37, K_PROD_S},
    {43, 41, K_DISC_HALVES}, {33, 27, K_DISC_HALVES}, {43, 33, K_Q_HALVES}, {42, 28, K_Q_HALVES},
    {41, 27, K_Q_HALVES}, {40, 21, K_Q_HALVES}, {41, 40, K_DISC_SUM}, {41, 22, K_PROD_T},
    {40, 11, K_PROD_T}, {17, 5, K_PROD_T}, {10, 4, K_PROD_T}, {9, 3, K_PROD_T}, {6, 1, K_PROD_T},
    {39, 38, K_PAIRS_DISC_S}, {29, 25, K_PAIRS_DISC_S}, {39, 36, K_DISC_S}, {37, 34, K_DISC_S},
    {29, 23, K_DISC_S}, {24, 15, K_DISC_S}, {39, 29, K_Q_S}, {38, 25, K_Q_S}, {37, 24, K_Q_S},
    {36, 23, K_Q_S}, {34, 15, K_Q_S}, {39, 22, K_ODD_EVEN}, {38, 12, K_ODD_EVEN},
    {36, 11, K_ODD_EVEN}, {29, 5, K_ODD_EVEN}, {25, 4, K_ODD_EVEN}, {23, 3, K_ODD_EVEN},
    {16, 2, K_ODD_EVEN}, {14, 1, K_ODD_EVEN}, {28, 18, K_P28}, {27, 20, K_P27_20},
    {27, 19, K_P27_19}, {27, 17, K_P27_17}, {21, 9, K_P27_17}, {21, 10, K_P21_10},
    {23, 16, K_PAIRS_U_S}, {22, 12, K_DIFFS_DISC_T}, {22, 11, K_DISC_T}, {5, 3, K_DISC_T},
    {22, 5, K_Q_T}, {12, 4, K_Q_T}, {11, 3, K_Q_T}};

// The order within a pair matters: (45, 43) gives K_HALVES, while (43, 45) is not in the table and
// gives K_NONE.
kind10 kind_of(long N1, long N2) {
  for (const auto& p : kinds10)
    if (p.N1 == N1 && p.N2 == N2) return p.k;
  return K_NONE;
}

GEN pair_diffs(const GEN* x, long m) {  // prod (x_(2k-1) - x_(2k)), x 1-based
  GEN p = gen_1;
  for (long k = 1; k <= m; k++) p = gtimes(p, gminus(x[2 * k - 1], x[2 * k]));
  return p;
}

// x is 1-based with ten roots, while s and t are 0-based: s[0] is x[1] + x[2], s[4] is x[9] +
// x[10], and t[0] is x[1] + x[6]. The caller must rule out K_NONE, which would otherwise fall
// through to the last formula.
GEN degree10(kind10 k, const GEN* x) {
  GEN s[5], t[5];
  for (long i = 0; i < 5; i++) {
    s[i] = gplus(x[2 * i + 1], x[2 * i + 2]);
    t[i] = gplus(x[i + 1], x[i + 6]);
  }
  // Shifted pointers give the 0-based forms the roots 1 to 5 and 6 to 10 without copying.
  const GEN* lo = x + 1;
  const GEN* hi = x + 6;
  switch (k) {
    case K_HALVES: return gtimes(sum_of(lo, 5), sum_of(hi, 5));
    case K_PROD_S: return prod_of(s, 5);
    case K_DISC_HALVES: return gtimes(disc_form(lo, 5), disc_form(hi, 5));
    case K_Q_HALVES: return gplus(sqr(Q_form(lo)), sqr(Q_form(hi)));
    case K_DISC_SUM: return gplus(disc_form(lo, 5), disc_form(hi, 5));
    case K_PROD_T: return prod_of(t, 5);
    // Exchanging the roots inside one block negates only the first factor, since s is unchanged;
    // exchanging two whole blocks negates only the second.
    case K_PAIRS_DISC_S: return gtimes(pair_diffs(x, 5), disc_form(s, 5));
    case K_DISC_S: return disc_form(s, 5);
    case K_Q_S: return sqr(Q_form(s));
    case K_ODD_EVEN: {
      GEN a = gplus(gplus(gplus(x[1], x[3]), gplus(x[5], x[7])), x[9]);
      GEN b = gplus(gplus(gplus(x[2], x[4]), gplus(x[6], x[8])), x[10]);
      return gtimes(a, b);
    }
    case K_PAIRS_U_S: return gtimes(pair_diffs(x, 5), U_form(s));
    case K_DIFFS_DISC_T: {
      GEN p = gen_1;
      for (long i = 1; i <= 5; i++) p = gtimes(p, gminus(x[i], x[i + 5]));
      return gtimes(p, disc_form(t, 5));
    }
    case K_DISC_T: return disc_form(t, 5);
    case K_Q_T: return sqr(Q_form(t));
    default: break;
  }
  // Only the kinds that mix U and V of both halves get here, so the others never pay for these
  // four forms.
  GEN P1 = U_form(lo), P2 = V_form(lo), P3 = U_form(hi), P4 = V_form(hi);
  switch (k) {
    case K_P28: return gplus(gtimes(P1, gminus(P3, P4)), gtimes(P2, gplus(P3, P4)));
    case K_P27_20:
      // Swapping the halves keeps the first factor but negates the difference of sums, so the
      // product changes sign.
      return gtimes(gminus(gtimes(P1, P3), gtimes(P2, P4)), gminus(sum_of(lo, 5), sum_of(hi, 5)));
    case K_P27_19: return gminus(gtimes(P1, P3), gtimes(P2, P4));
    case K_P27_17: return gplus(gtimes(P1, P3), gtimes(P2, P4));
    default: return gminus(gtimes(P1, P4), gtimes(P2, P3));  // K_P21_10
  }
}

}  // namespace

// A null result means that no formula is built in for this degree and pair, so callers must test
// for it. x is 1-based, and x[0] is never read.
GEN builtin_invariant(long n, long N1, long N2, const GEN* x) {
  if (n == 8) {
    if (N1 == 47 && N2 == 46)
      return gtimes(gtimes(disc_form(x + 1, 4), disc_form(x + 5, 4)), gminus(sum_of(x + 1, 4), sum_of(x + 5, 4)));
    if (N1 == 44 && N2 == 40) {
      GEN s[4];
      for (long i = 0; i < 4; i++) s[i] = gplus(x[2 * i + 1], x[2 * i + 2]);
      return gtimes(pair_diffs(x, 4), disc_form(s, 4));
    }
    return nullptr;
  }
  if (n == 9) {
    if (N1 == 31 && N2 == 29)
      return gtimes(gtimes(disc_form(x + 1, 3), disc_form(x + 4, 3)), disc_form(x + 7, 3));
    if ((N1 == 34 && N2 == 31) || (N1 == 33 && N2 == 30))
      return gtimes(gtimes(sum_of(x + 1, 3), sum_of(x + 4, 3)), sum_of(x + 7, 3));
    return nullptr;
  }
  if (n != 10) return nullptr;
  const kind10 k = kind_of(N1, N2);
  return k == K_NONE ? nullptr : degree10(k, x);
}

}  // namespace vesk
