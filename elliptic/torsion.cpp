// The order of a point and the torsion subgroup of a curve over Q, by
// rounding the points of the period lattice divided by small integers, or
// by searching the finitely many candidates with integral coordinates.
#include <numeric>

#include "arith/arith.h"
#include "arith/factoring.h"
#include "elliptic/elliptic_local.h"
#include "generic/generic.h"
#include "generic/perm.h"
#include "kernel/int.h"
#include "polfactor/polfactor.h"
#include "polynomials/polynomials.h"
#include "runtime/runtime.h"
#include "transcendental/transcendental.h"

namespace vesk {

namespace {

// No torsion point of a curve over Q has order above 12; the count of
// ellorder stops at 15.
constexpr long ORDER_LIMIT = 15;
// The most points a torsion group over Q has.
constexpr long TORSION_MAX = 16;

// The order of P by successive additions, 0 past the limit.
long point_order(GEN e, GEN P) {
  ulong av = avma;
  GEN Q = P;
  for (long k = 1; k <= ORDER_LIMIT; k++) {
    if (ell_is_infinity(Q)) {
      avma = av;
      return k;
    }
    Q = elladd(e, Q, P);
  }
  avma = av;
  return 0;
}

// A smaller than B: the denominator of x(A) smaller in absolute value, or
// the same and the numerator smaller.
bool point_smaller(GEN A, GEN B) {
  GEN xa = comp(A, 1), xb = comp(B, 1);
  long c = Z_abs_cmp(denom(xa), denom(xb));
  if (c) return c < 0;
  return Z_abs_cmp(numer(xa), numer(xb)) < 0;
}

GEN two_y_plus(GEN e, GEN P) {
  GEN x = comp(P, 1), y = comp(P, 2);
  return gplus(gplus(gmul2n(y, 1), gtimes(ell_a1(e), x)), ell_a3(e));
}

GEN trivial_group() { return make_vec3(gen_1, alloc_typed(1, t_VEC), alloc_typed(1, t_VEC)); }

// v with its first component u replaced by 1/u: ellintegralmodel gives
// [1/u, 0, 0, 0], and the inverted vector takes points of the integral
// model back to the given one.
GEN change_back(GEN v) { return make_vec4(inverse(comp(v, 1)), comp(v, 2), comp(v, 3), comp(v, 4)); }

// The rounded value of 4 x or 8 y at the precision of X, divided back;
// null when X is not near an integer.
GEN round_coordinate(GEN X, long scale) {
  long eps;
  GEN R = grndtoi(gmulsg(scale, X), &eps);
  if (eps >= -4) {
    long p = ell_precision(X);
    if (p && gexpo(R) - 10 > 32 * (p - 2))
      vesk_error(e_MISC, "ellinit data not accurate enough. Increase precision");
    return nullptr;
  }
  if (typ(R) == t_COMPLEX) return nullptr;
  return gquotgs(R, scale);
}

// a_p at a prime of good reduction of the integral model e.
long ap_small(GEN e, ulong p) {
  if (p < 99) {
    ulong av = avma;
    long a = int_to_word(apell2(e, int_from_uword(p)));
    avma = av;
    return a;
  }
  return ellap_word_bsgs(e, p);
}

// The bound on the torsion order from point counts at small good primes.
long torsion_bound(GEN e) {
  GEN D = ell_disc(e);
  long W = lgefint(D) - 2;
  long B = 5040, Bprev = 5040, k = 0;
  prime_walk w = prime_walk_start();
  prime_walk_next(w);  // 2
  while (k < 4 * W) {
    ulong p = prime_walk_next(w);
    if (!Z_mod_word(D, p)) continue;
    long a = ap_small(e, p);
    long n = (long)p + 1 - a;
    B = std::gcd(B, n);
    if (B == 1) return 1;
    if (B == Bprev)
      k++;
    else {
      k = 0;
      Bprev = B;
    }
  }
  return B;
}

struct doud_state {
  GEN e;
  GEN w1, h2;
  long prec;
};

GEN trial(const doud_state& S, GEN z, long n) { return ell_tors_trial(S.e, z, n, S.prec); }
GEN w1_over(const doud_state& S, long n) { return gquotgs(S.w1, n); }

}  // namespace

GEN ell_tors_trial(GEN e, GEN z, long n, long prec) {
  ulong av = avma;
  GEN P = ellztopoint(e, z, prec);
  if (ell_is_infinity(P)) {
    avma = av;
    return nullptr;
  }
  GEN x = round_coordinate(comp(P, 1), 4);
  if (!x) {
    avma = av;
    return nullptr;
  }
  GEN y = round_coordinate(comp(P, 2), 8);
  if (!y) {
    avma = av;
    return nullptr;
  }
  GEN Q = make_vec2(x, y);
  if (!isoncurve(e, Q) || !ell_is_infinity(ellpow(e, Q, int_from_word(n))) || point_order(e, Q) != n) {
    avma = av;
    return nullptr;
  }
  return gerepile_copy(av, Q);
}

GEN ell_tors_roots(GEN f) {
  GEN g;
  long V = ZX_lowvaluation(f, &g);
  if (V == 3) return make_vec1(gen_0);
  if (V == 2) return make_vec2(gen_0, gquotgs(negation(pol_coef(g, 0)), 16));
  ulong av = avma;
  GEN r = alloc_typed(5, t_VEC);
  long n = 0;
  if (V == 1) r[++n] = (long)gen_0;
  // The integer roots in the order of the divisors of the constant term
  // that they are (increasing absolute value, d before -d), found from the
  // rational roots: a smooth constant term has too many divisors to try.
  GEN R = nfrootsQ(g);
  for (long i = 1; i < lg(R) && n < 4; i++) {
    GEN x = comp(R, i);
    if (typ(x) != t_INT) continue;
    long k = n++;
    while (k > (V == 1 ? 1 : 0)) {
      GEN y = comp(r, k);
      long c = Z_abs_cmp(y, x);
      if (c < 0 || (c == 0 && sgn(y) > 0)) break;
      r[k + 1] = r[k];
      k--;
    }
    r[k + 1] = (long)x;
  }
  for (long i = V == 1 ? 2 : 1; i <= n; i++) compref(r, i) = gquotgs(comp(r, i), 4);
  set_lg(r, (ulong)n + 1);
  return gerepile_copy(av, r);
}

GEN ell_tors_result(GEN e, long n, GEN P, GEN Q, GEN v) {
  if (!P) return trivial_group();
  ulong av = avma;
  GEN second = nullptr;
  if (Q) {
    GEN R = ellpow(e, P, int_from_word(n / 2));
    GEN Q1 = Q;
    bool q1_is_r = false;
    if ((n / 2) % 2 == 1 && point_smaller(R, Q)) {
      Q1 = R;
      q1_is_r = true;
    }
    GEN S = elladd(e, Q, R);
    if (point_smaller(S, Q1))
      second = S;
    else if (q1_is_r) {
      P = elladd(e, P, Q);
      second = R;
    } else
      second = Q;
  }
  GEN best = P, kP = P;
  for (long k = 2; 2 * k < n; k++) {
    kP = elladd(e, kP, P);
    if (std::gcd(k, n) == 1 && point_smaller(kP, best)) best = kP;
  }
  if (gsigne(two_y_plus(e, best)) < 0) best = ell_neg(e, best);
  if (v) {
    best = ellchangepoint(best, v);
    if (second) second = ellchangepoint(second, v);
  }
  GEN r = second ? make_vec3(int_from_word(2 * n), make_vec_small2(n, 2), make_vec2(best, second))
                 : make_vec3(int_from_word(n), make_vec_small1(n), make_vec1(best));
  return gerepile_copy(av, r);
}

GEN ellorder(GEN e, GEN P) {
  if (typ(e) != t_VEC || lg(e) < ELL_SMALL_LEN) vesk_error(43);
  ell_check_point(P);
  long t = typ(ell_j(e));
  if (t != t_INT && t != t_FRAC) vesk_error(e_IMPL, "orderell for nonrational elliptic curves");
  return int_from_word(point_order(e, P));
}

static GEN torsion_doud(GEN e) {
  ell_check_full(e);
  ulong av = avma;
  GEN v = ellintegralmodel(e);
  if (v) e = ellchangecurve(e, v);
  long B = torsion_bound(e);
  if (B == 1) {
    avma = av;
    return trivial_group();
  }
  long W = lgefint(ell_disc(e)) - 2;
  long P0 = W / 2 + 4;
  long lw = ell_precision(ell_w1(e));
  if (lw < P0) vesk_error(e_PREC, "torsell");
  if (lw > P0) e = gsetprec_words(e, P0);
  if (v) v = change_back(v);
  doud_state S{e, ell_w1(e), gmul2n(ell_w2(e), -1), P0};
  GEN h1 = gmul2n(S.w1, -1);
  GEN P = nullptr, Q = nullptr;
  long n = 0;
  if (B % 4) {
    for (n = 10; n >= 2 && !P; n--) {
      if (B % n) continue;
      P = trial(S, w1_over(S, n), n);
      if (!P && n % 2 == 0) {
        P = trial(S, gplus(S.h2, w1_over(S, n)), n);
        if (!P) P = trial(S, gplus(S.h2, gquotgs(gmul2n(S.w1, 1), n)), n);
      }
    }
    n++;
  } else {
    GEN T1 = trial(S, h1, 2);
    GEN z2 = S.h2;
    GEN T2 = trial(S, z2, 2);
    if (!T1 && !T2) {
      z2 = gplus(h1, S.h2);
      T2 = trial(S, z2, 2);
    }
    if (T1 && !T2) {
      static const long ns[] = {12, 10, 8, 6, 4};
      for (long n1 : ns) {
        if (B % n1) continue;
        P = trial(S, w1_over(S, n1), n1);
        if (!P && n1 % 4 == 0) P = trial(S, gplus(S.h2, w1_over(S, n1)), n1);
        if (P) {
          n = n1;
          break;
        }
      }
      if (!P) {
        P = T1;
        n = 2;
      }
    } else if (!T1 && !T2) {
      static const long ns[] = {9, 7, 5, 3};
      for (long n1 : ns) {
        if (B % n1) continue;
        P = trial(S, w1_over(S, n1), n1);
        if (P) {
          n = n1;
          break;
        }
      }
    } else if (!T1) {
      static const long ns[] = {5, 3};
      for (long n1 : ns) {
        if (B % n1) continue;
        P = trial(S, gplus(z2, w1_over(S, n1)), 2 * n1);
        if (P) {
          n = 2 * n1;
          break;
        }
      }
      if (!P) {
        P = T2;
        n = 2;
      }
    } else {
      static const long ns[] = {8, 6, 4};
      for (long n1 : ns) {
        if (B % (2 * n1)) continue;
        P = trial(S, w1_over(S, n1), n1);
        if (P) {
          n = n1;
          break;
        }
      }
      if (!P) {
        P = T1;
        n = 2;
      }
      Q = T2;
    }
  }
  return gc_result(av, ell_tors_result(e, n, P, Q, v));
}

static GEN torsion_lutz_nagell(GEN e) {
  ell_check_small(e);
  ulong av = avma;
  GEN v = ellintegralmodel(e);
  if (v) e = ellchangecurve(e, v);
  GEN a1 = ell_a1(e), a3 = ell_a3(e);
  GEN cubic = pol_from_args(4, int_from_word(4), ell_b2(e), gmul2n(ell_b4(e), 1), ell_b6(e));
  GEN f = RgX_homog_scale(cubic, int_from_word(4));
  GEN list[TORSION_MAX + 1];
  long N = 0;
  auto add_point = [&](GEN x, GEN d) {
    if (N >= TORSION_MAX) vesk_error(e_BUG, "torsell (bug1)");
    list[++N] = make_vec2(x, gmul2n(gminus(gminus(d, gtimes(a1, x)), a3), -1));
  };
  list[++N] = make_vec1(gen_0);
  GEN r = ell_tors_roots(f);
  for (long i = 1; i < lg(r); i++) add_point(comp(r, i), gen_0);
  long K2 = N - 1;
  GEN G = Z_factor_full(Z_abs_copy(Z_shift(ell_disc(e), 4)));
  GEN E = comp(G, 2);
  GEN halved = alloc_typed((ulong)lg(E), t_COL);
  for (long i = 1; i < lg(E); i++) halved[i] = (long)int_from_word(int_to_word(comp(E, i)) / 2);
  GEN D = divisors(make_mat2(comp(G, 1), halved));
  GEN c0 = pol_coef(f, 0);
  for (long i = 1; i < lg(D); i++) {
    ulong av2 = avma;
    long N0 = N;
    GEN d = comp(D, i);
    GEN fd = gdup(f);
    compref(fd, 2) = gminus(c0, gmulsg(64, sqr(d)));
    GEN X = ell_tors_roots(fd);
    for (long k = 1; k < lg(X); k++) {
      GEN x = comp(X, k);
      GEN P = make_vec2(x, gmul2n(gminus(gminus(d, gtimes(a1, x)), a3), -1));
      GEN prev = P, jP = P;
      bool torsion = false;
      for (long j = 2; j <= 6 && !torsion; j++) {
        jP = elladd(e, jP, P);
        if (ell_is_infinity(jP)) {
          torsion = true;
          break;
        }
        GEN xj = comp(jP, 1);
        for (long m = 2; m <= K2 + 1 && !torsion; m++)
          if (gtestequal(xj, comp(list[m], 1))) torsion = true;
        if (j >= 3 && j <= 5 && gtestequal(xj, comp(prev, 1))) torsion = true;
        prev = jP;
      }
      if (torsion) {
        add_point(x, d);
        add_point(x, Z_neg_copy(d));
      }
    }
    // Candidates that were no torsion points leave nothing behind.
    if (N == N0) avma = av2;
  }
  if (N == 1) {
    avma = av;
    return trivial_group();
  }
  if (v) v = change_back(v);
  GEN res;
  if (K2 < 3) {
    GEN g = nullptr;
    for (long i = 2; i <= N && !g; i++)
      if (point_order(e, list[i]) == N) g = list[i];
    if (!g) vesk_error(e_BUG, "torsell (bug1)");
    if (v) g = ellchangepoint(g, v);
    res = make_vec3(int_from_word(N), make_vec_small1(N), make_vec1(g));
  } else {
    if (N % 4) vesk_error(e_BUG, "torsell (bug2)");
    GEN P = nullptr;
    for (long i = 2; i <= N && !P; i++)
      if (point_order(e, list[i]) == N / 2) P = list[i];
    if (!P) vesk_error(e_BUG, "torsell (bug3)");
    GEN R = ellpow(e, P, int_from_word(N / 4));
    GEN Q = gtestequal(R, list[2]) ? list[3] : list[2];
    GEN gens = make_vec2(P, Q);
    if (v) gens = ellchangepoint(gens, v);
    res = make_vec3(int_from_word(N), make_vec_small2(N / 2, 2), gens);
  }
  return gerepile_copy(av, res);
}

GEN elltors0(GEN e, long flag) {
  switch (flag) {
    case 0: return torsion_doud(e);
    case 1: return torsion_lutz_nagell(e);
    default: vesk_error(e_FLAG, "torsell");
  }
}

GEN torsell(GEN e, long) { return torsion_doud(e); }

}  // namespace vesk
