// Integer relations among numbers, algebraic dependencies, integral
// kernels of matrices and small roots of polynomials modulo divisors of N.
// The relations come out of lattice reduction: a scaled lattice reduced by
// the floating LLL, or the projected Gram-Schmidt exchanges that need no
// scaling at all.
#include <cmath>

#include "arith/primality.h"
#include "kernel/int.h"
#include "kernel/real.h"
#include "linalg/linalg.h"
#include "linalg/linalg_local.h"
#include "polfactor/polfactor.h"
#include "polynomials/modp.h"
#include "polynomials/polynomials.h"
#include "runtime/runtime.h"
#include "transcendental/transcendental.h"

namespace vesk {

using namespace lin;

namespace {

// The base-10 logarithm of 2: a request in decimal digits becomes bits.
constexpr double LOG10_2 = 0.3010299956639812;

GEN empty_vec() { return alloc_typed(1, t_VEC); }

bool is_vector(GEN x) { return typ(x) == t_VEC || typ(x) == t_COL; }

// The 2 x 2 test shared by both relation finders: the two components are
// independent over the reals when the determinant of their real and
// imaginary parts is clearly nonzero.
bool pair_independent(GEN re, GEN im, long b) {
  GEN d = gminus(gtimes(comp(re, 1), comp(im, 2)), gtimes(comp(re, 2), comp(im, 1)));
  return !gtestzero(d) && gexpo(d) > -b;
}

}  // namespace

GEN lindep2(GEN x, long dec) {
  ulong av = avma;
  if (!is_vector(x)) vesk_error(e_TYPE, "lindep2");
  long n = lg(x) - 1;
  if (n < 2) return empty_vec();
  if (dec < 0) vesk_error(e_MISC, "negative accuracy in lindep2");
  long b;
  if (dec > 0) {
    b = (long)(dec / LOG10_2);
  } else {
    long p = precision_of(x);
    b = p ? (long)((p - 2) * 25.6) : gexpo(Q_strip_content(x)) + 32;
  }
  GEN re = real(x), im = imag(x);
  if (n == 2 && pair_independent(re, im, b)) {
    avma = av;
    return empty_vec();
  }
  bool with_im = !gtestzero(im);
  long rows = n + 2 + (with_im ? 1 : 0);  // the codeword, n units, re, im
  GEN M = alloc_typed((ulong)(n + 1), t_MAT);
  for (long i = 1; i <= n; i++) {
    GEN c = alloc_typed((ulong)rows, t_COL);
    for (long k = 1; k <= n; k++) c[k] = (long)(k == i ? gen_1 : gen_0);
    c[n + 1] = (long)gtrunc(gmul2n(comp(re, i), b));
    if (with_im) c[n + 2] = (long)gtrunc(gmul2n(comp(im, i), b));
    M[i] = (long)c;
  }
  GEN R = comp(lllfp(nullptr, M, 100, 3, 4, 0), 1);
  GEN y = alloc_typed((ulong)(n + 1), t_COL);
  for (long k = 1; k <= n; k++) y[k] = R[k];
  return gc_result(av, y);
}

// ---------------------------------------------------------------------------
// The projected Gram-Schmidt search.  The unit vectors are projected away
// from re (and im) and reduced by exchanges until the last Gram-Schmidt
// vector is no longer negligible; the relation is then read off the
// transformation.

namespace {

struct proj_state {
  long n;
  long e0;      // exponents below this are negligible
  GEN A;        // the transformation, columns of integers
  GEN B;        // squared Gram-Schmidt norms
  GEN mu;       // mu[i][j], j < i: t_VEC of rows
  long* zero;   // zero[i]: B_i negligible
};

bool negligible(const proj_state& s, GEN v) {
  return gtestzero(v) || (typ(v) == t_REAL && expo(v) < s.e0) ||
         (typ(v) != t_REAL && gexpo(v) < s.e0);
}

GEN mu_at(const proj_state& s, long i, long j) { return comp(comp(s.mu, i), j); }
void mu_set(proj_state& s, long i, long j, GEN v) { comp(s.mu, i)[j] = (long)v; }

// Index r in 1..n-1 maximising B_r 2^r (B_1 unscaled), the first kept.
long proj_pick(const proj_state& s) {
  long r = 1;
  GEN best = comp(s.B, 1);
  for (long k = 2; k < s.n; k++) {
    GEN v = gmul2n(comp(s.B, k), k);
    if (gcompare(v, best) > 0) {
      best = v;
      r = k;
    }
  }
  return r;
}

void proj_exchange(proj_state& s, long r) {
  long n = s.n;
  long e;
  GEN m = mu_at(s, r + 1, r);
  GEN q = grndtoi(m, &e);
  if (e >= 0) vesk_error(e_PREC, "lindep");
  GEN t = gminus(m, q);
  GEN Ar = comp(s.A, r), Ar1 = comp(s.A, r + 1);
  s.A[r] = (long)gminus(Ar1, gtimes(q, Ar));
  s.A[r + 1] = (long)Ar;
  for (long j = 1; j < r; j++) {
    GEN a = mu_at(s, r + 1, j), c = mu_at(s, r, j);
    if (!s.zero[j]) a = gminus(a, gtimes(q, c));
    mu_set(s, r + 1, j, c);
    mu_set(s, r, j, a);
  }
  GEN Br = comp(s.B, r), Br1 = comp(s.B, r + 1);
  GEN BB = gplus(Br1, gtimes(gtimes(t, t), Br));
  if (!negligible(s, BB)) {
    GEN nm = gquotient(gtimes(t, Br), BB);
    mu_set(s, r + 1, r, nm);
    GEN nb1 = gquotient(gtimes(Br, Br1), BB);
    s.B[r + 1] = (long)nb1;
    s.zero[r + 1] = negligible(s, nb1);
    s.B[r] = (long)BB;
    s.zero[r] = 0;
    for (long i = r + 2; i <= n; i++) {
      GEN u = mu_at(s, i, r + 1);
      GEN w = gminus(mu_at(s, i, r), gtimes(t, u));
      mu_set(s, i, r + 1, w);
      mu_set(s, i, r, gplus(u, gtimes(nm, w)));
    }
  } else {
    s.B[r] = (long)Br1;
    s.B[r + 1] = (long)Br;
    s.zero[r + 1] = s.zero[r];
    s.zero[r] = 1;
    for (long i = r + 2; i <= n; i++) mu_set(s, i, r + 1, mu_at(s, i, r));
  }
}

}  // namespace

GEN lindep_proj(GEN x, long prec) {
  ulong av = avma;
  if (!is_vector(x)) vesk_error(e_TYPE, "lindep");
  long n = lg(x) - 1;
  if (n < 2) return empty_vec();
  x = gtimes(x, real_one(prec));
  // columns, like the unit vectors they are combined with
  GEN re = real(x), im = imag(x);
  set_typ(re, t_COL);
  set_typ(im, t_COL);
  if (n == 2 && pair_independent(re, im, 32 * (prec - 2))) {
    avma = av;
    return empty_vec();
  }
  proj_state s;
  s.n = n;
  s.e0 = 2 * n - 32 * (prec - 2);
  if (s.e0 >= -9) vesk_error(e_PREC, "lindep");
  GEN a = gen_dot(re, re), c = gen_dot(re, im), d = gen_dot(im, im);
  GEN D = gminus(gtimes(a, d), gtimes(c, c));
  int mode = !negligible(s, a) ? (!negligible(s, D) ? 2 : 0) : 1;  // 2 both, 0 re, 1 im
  s.A = matid(n);
  s.B = alloc_typed((ulong)(n + 1), t_VEC);
  s.mu = alloc_typed((ulong)(n + 1), t_VEC);
  GEN bs = alloc_typed((ulong)(n + 1), t_VEC);
  GEN zerobuf = alloc_typed((ulong)(n + 1), t_VECSMALL);
  s.zero = zerobuf;
  for (long i = 1; i <= n; i++) {
    GEN si = comp(re, i), ti = comp(im, i), p;
    if (mode == 2)
      p = gquotient(gplus(gtimes(gminus(gtimes(d, si), gtimes(c, ti)), re),
                          gtimes(gminus(gtimes(a, ti), gtimes(c, si)), im)),
                    D);
    else if (mode == 0)
      p = gtimes(gquotient(si, a), re);
    else
      p = gtimes(gquotient(ti, d), im);
    GEN b = gminus(unit_col(n, i), p);
    GEN row = zero_vec(n);
    for (long j = 1; j < i; j++) {
      if (s.zero[j]) continue;
      GEN bj = comp(bs, j);
      GEN m = gquotient(comp(bj, i), comp(s.B, j));
      row[j] = (long)m;
      b = gminus(b, gtimes(m, bj));
    }
    s.mu[i] = (long)row;
    bs[i] = (long)b;
    s.B[i] = (long)gen_dot(b, b);
    s.zero[i] = negligible(s, comp(s.B, i));
  }
  ulong lim = gc_limit(avma);
  ulong av1 = avma;
  while (s.zero[n]) {
    if (debug_level > 8) {
      err_printf("qzer[%ld]=%ld\n", n, s.zero[n]);
      for (long i = 1; i <= n; i++) err_printf("%Z\n", comp(s.mu, i));
    }
    proj_exchange(s, proj_pick(s));
    if (low_stack(lim)) {
      if (debugmem_level > 1) vesk_warn(e_WARNMEM, "lindep");
      // a full copy: B and mu lie above av1 and are written in place
      GEN keep = gc_result(av1, gdup(make_vec3(s.A, s.B, s.mu)));
      s.A = comp(keep, 1);
      s.B = comp(keep, 2);
      s.mu = comp(keep, 3);
    }
  }
  GEN y = matsolve(gtrans(s.A), unit_col(n, n));
  return gc_result(av, y);
}

GEN lindep0(GEN x, long flag, long prec) {
  long t = typ(x);
  if (t != t_VEC && t != t_COL && t != t_MAT) vesk_error(e_TYPE, "lindep");
  for (long i = 1; i < lg(x); i++)
    if (typ(comp(x, i)) == t_PADIC) return plindep(x);
  switch (flag) {
    case -1: return lindep_proj(x, prec);
    case -2: return deplin(x, prec);
    case -3: return pslq(x);
    case -4: return pslqL2(x);
    default: return lindep2(x, flag);
  }
}

GEN lindep_older(GEN x, long prec) { return lindep_proj(x, prec); }
// The digits, not the working precision, decide the scaling.
GEN lindep2_cmd(GEN x, long dec, long prec) {
  (void)prec;
  return lindep2(x, dec);
}

// p-adic relations: the lattice of the integer vectors orthogonal to x
// modulo p^r, reduced.
GEN plindep(GEN x) {
  ulong av = avma;
  long n = lg(x) - 1;
  if (n < 2) return empty_vec();
  GEN p = nullptr;
  long r = 0;
  for (long i = 1; i <= n; i++) {
    GEN c = comp(x, i);
    if (typ(c) != t_PADIC) continue;
    long pr = precp(c);
    if (!p) {
      p = comp(c, 2);
      r = pr;
    } else {
      if (!Z_equal(p, comp(c, 2))) vesk_error(e_MISC, "inconsistent primes in plindep");
      if (pr < r) r = pr;
    }
  }
  if (!p) vesk_error(e_MISC, "not a p-adic vector in plindep");
  long v = ggval(x, p);
  if (v > 0) x = gquotient(x, Z_pow_word(p, (ulong)v));
  if (v < 0) x = gtimes(x, Z_pow_word(p, (ulong)-v));
  GEN q = Z_pow_word(p, (ulong)r);
  GEN y = alloc_typed((ulong)(n + 1), t_VEC);
  for (long i = 1; i <= n; i++) {
    GEN c = comp(x, i);
    y[i] = (long)Rg_to_Fp(typ(c) == t_PADIC ? gtrunc(c) : c, q);
  }
  GEN M = alloc_typed((ulong)n, t_MAT);
  for (long i = 1; i < n; i++) {
    GEN c = alloc_typed((ulong)(n + 1), t_COL);
    for (long k = 1; k <= n; k++) c[k] = (long)gen_0;
    c[1] = y[i + 1];
    c[i + 1] = (long)Z_neg_copy(comp(y, 1));
    M[i] = (long)c;
  }
  M = mathnfmodid(M, q);
  M = lllintpartial(M, 0);
  M = lllfp(nullptr, M, 100, 3, 4, 0);
  return gc_result(av, gdup(comp(M, 1)));
}

// ---------------------------------------------------------------------------
// Algebraic dependencies.

namespace {

// The minimal polynomial of a residue modulo a polynomial: its
// characteristic polynomial with the repeated factors removed.
GEN polmod_minpoly(GEN x) {
  GEN P = charpoly(x, 0, 0);
  GEN g = gcd(P, deriv(P, 0));
  if (degpol(g) > 0) P = gquotient(P, g);
  return gquotient(P, pol_lead(P));
}

}  // namespace

GEN algdep0(GEN x, long n, long flag, long prec) {
  ulong av = avma;
  long t = typ(x);
  if (t > t_POLMOD) vesk_error(e_TYPE, "algdep0");
  if (t == t_POLMOD) return gc_result(av, polmod_minpoly(x));
  if (gtestexact0(x)) return pol_x(0);
  if (n == 0) return gen_1;
  if (n < 0) vesk_error(e_MISC, "negative polynomial degree in algdep");
  if (n > (long)LG_MASK - 2) vesk_error(e_LGOVF);  // before n + 2 can wrap
  GEN v = alloc_typed((ulong)(n + 2), t_COL);
  v[1] = (long)gen_1;
  for (long i = 2; i <= n + 1; i++) v[i] = (long)gtimes(comp(v, i - 1), x);
  GEN y = t == t_PADIC ? plindep(v) : lindep0(v, flag, prec);
  if (typ(y) == t_REAL) return gc_result(av, y);
  if (lg(y) < 2) vesk_error(e_MISC, "higher degree than expected in algdep");
  GEN P = vec_to_pol(y, 0);
  if (gsigne(pol_lead(P)) < 0) P = negation(P);
  return gc_result(av, P);
}

GEN algdep_older(GEN x, long n, long prec) { return algdep0(x, n, 0, prec); }
// The third argument is a number of digits, never one of lindep's negative
// method flags: those would reach the projection method with a precision
// of digits instead of words.
GEN algdep2(GEN x, long n, long dec, long prec) {
  if (dec < 0) vesk_error(e_MISC, "negative accuracy in lindep2");
  return algdep0(x, n, dec, prec);
}

// ---------------------------------------------------------------------------
// Integral kernels.

GEN kerint(GEN x) {
  ulong av = avma;
  if (typ(x) != t_MAT) vesk_error(e_TYPE, "kerint");
  GEN K;
  if (lg(x) < 3) {
    K = lll_small_case(x, LLLF_KERNEL);
  } else {
    GEN h = nullptr, fl = nullptr;
    lllint_marked(nullptr, x, 0, 0, &h, &fl, nullptr);
    K = lll_split_kernel(h, fl, LLLF_KERNEL);
  }
  if (lg(K) == 1) {
    avma = av;
    return empty_mat();
  }
  if (lg(K) > 2) {
    GEN fl2 = nullptr;
    GEN h2 = nullptr;
    lllint_marked(nullptr, K, 100, 0, &h2, &fl2, nullptr);
    GEN I = lll_split_kernel(h2, fl2, LLLF_IMAGE);
    K = gtimes(K, I);
  }
  return gc_result(av, K);
}

GEN kerint1(GEN x) {
  ulong av = avma;
  GEN K = ker(x);
  if (lg(K) == 1) return empty_mat();
  GEN M = lllfp(nullptr, matrixqz3(K), 100, 3, 4, 0);
  return gc_result(av, M);
}

GEN matkerint0(GEN x, long flag) {
  switch (flag) {
    case 0: return kerint(x);
    case 1: return kerint1(x);
    default: vesk_error(e_FLAG, "matkerint");
  }
}

// ---------------------------------------------------------------------------
// Integer matrix products with word-size multipliers.

GEN intmat_mul_col(GEN M, GEN c) {
  long n = lg(M) - 1;
  if (!n) return empty_col();
  long m = nrows(M);
  GEN z = alloc_typed((ulong)(m + 1), t_COL);
  for (long i = 1; i <= m; i++) {
    ulong av1 = avma;
    GEN s = gen_0;
    for (long j = 1; j <= n; j++)
      if (c[j]) s = Z_add(s, Z_mul_sword(c[j], comp(comp(M, j), i)));
    z[i] = (long)gc_result(av1, s);
  }
  return z;
}

GEN intmat_mul(GEN M, GEN S) {
  long n = lg(S);
  GEN z = alloc_typed((ulong)n, t_MAT);
  for (long j = 1; j < n; j++) z[j] = (long)intmat_mul_col(M, comp(S, j));
  return z;
}

// ---------------------------------------------------------------------------
// Small roots modulo N.

namespace {

// Lattices that need more rows than this are refused: a failing search
// would otherwise grow without end.
constexpr long COPPERSMITH_MAX_DIM = 100;

double log_of(GEN n) { return rtodbl(mplog(real_from_int(n, 4))); }

bool divisor_large(GEN P, GEN r, GEN N, GEN B) {
  GEN v = FpX_horner(P, r, N);
  return gcompare(gcd(N, v), B) >= 0;
}

bool vec_has(GEN v, long n, GEN x) {
  for (long i = 1; i <= n; i++)
    if (Z_equal(comp(v, i), x)) return true;
  return false;
}

// The integer roots of an integer polynomial Q: every root is below
// 1 + max |coefficient| in absolute value, so the roots modulo a prime
// beyond twice that bound, centred, hold them all.
GEN ZX_integer_roots(GEN Q) {
  long d = degpol(Q);
  GEN z = alloc_typed(1, t_COL);
  if (d <= 0) return z;
  GEN H = gen_0;
  for (long i = 0; i <= d; i++) {
    GEN a = Z_abs_copy(pol_coef(Q, i));
    if (Z_cmp(a, H) > 0) H = a;
  }
  GEN p = nextprime(Z_add_sword(Z_shift(H, 1), 3));
  GEN R = FpX_roots_main(Q, p);
  GEN h = Z_shift(p, -1);
  GEN out = alloc_typed((ulong)lg(R), t_COL);
  long k = 0;
  for (long i = 1; i < lg(R); i++) {
    GEN r = comp(R, i);
    if (Z_cmp(r, h) > 0) r = Z_sub(r, p);
    if (gtestzero(poleval(Q, r))) out[++k] = (long)r;
  }
  set_lg(out, (ulong)(k + 1));
  return out;
}

// Columns of the lattice: N^(delta-j) x^i P^j for j < delta, i < d, then
// x^i P^delta for i < t; coefficient k scaled by X^k.
GEN coppersmith_lattice(GEN P, GEN N, GEN X, long d, long delta, long t) {
  long m = d * delta + t;
  GEN M = alloc_typed((ulong)(m + 1), t_MAT);
  GEN Xk = alloc_typed((ulong)(m + 1), t_VEC);
  Xk[1] = (long)gen_1;
  for (long k = 2; k <= m; k++) Xk[k] = (long)Z_mul(comp(Xk, k - 1), X);
  long col = 0;
  GEN Pj = pol_1(varn(P));
  for (long j = 0; j <= delta; j++) {
    long imax = j < delta ? d : t;
    GEN Nj = j < delta ? Z_pow_word(N, (ulong)(delta - j)) : gen_1;
    for (long i = 0; i < imax; i++) {
      GEN c = alloc_typed((ulong)(m + 1), t_COL);
      for (long k = 1; k <= m; k++) {
        long e = k - 1 - i;
        GEN a = e >= 0 && e <= degpol(Pj) ? pol_coef(Pj, e) : gen_0;
        c[k] = (long)Z_mul(Z_mul(a, Nj), comp(Xk, k));
      }
      M[++col] = (long)c;
    }
    Pj = gtimes(Pj, P);
  }
  return M;
}

GEN sum_abs(GEN c) {
  GEN s = gen_0;
  for (long i = 1; i < lg(c); i++) s = Z_add(s, Z_abs_copy(comp(c, i)));
  return s;
}

}  // namespace

GEN zncoppersmith(GEN P0, GEN N, GEN X, GEN B) {
  ulong av = avma;
  if (typ(P0) != t_POL || typ(N) != t_INT) vesk_error(e_TYPE, "zncoppersmith");
  // the lattice holds the coefficients as integers, and the search reads
  // them as such: a real or a polynomial among them is a type error
  for (long i = 2; i < lg(P0); i++)
    if (typ(comp(P0, i)) != t_INT) vesk_error(e_TYPE, "zncoppersmith");
  if (sgn(N) <= 0) vesk_error(e_MISC, "non-positive modulus in zncoppersmith");
  if (typ(X) != t_INT) {
    X = gfloor(X);
    if (typ(X) != t_INT) vesk_error(e_TYPE, "zncoppersmith");
  }
  if (sgn(X) < 0) vesk_error(e_MISC, "negative bound in zncoppersmith");
  if (!B) B = N;
  else if (typ(B) != t_INT) {
    B = gceil(B);
    if (typ(B) != t_INT) vesk_error(e_TYPE, "zncoppersmith");
  }
  if (sgn(B) <= 0) vesk_error(e_MISC, "non-positive bound in zncoppersmith");
  if (Z_cmp_sword(1000, X) >= 0) {
    long Xs = int_to_word_or_zero(X);
    GEN r = alloc_typed((ulong)(2 * Xs + 2), t_VEC);
    long k = 0;
    for (long x = -Xs; x <= Xs; x++) {
      ulong av1 = avma;
      bool keep = divisor_large(P0, int_from_word(x), N, B);
      avma = av1;
      if (keep) r[++k] = (long)int_from_word(x);
    }
    set_lg(r, (ulong)(k + 1));
    return gc_result(av, r);
  }
  if (lg(P0) == 2) vesk_error(e_MISC, "zero polynomial forbidden");
  long d = degpol(P0);
  if (d == 0) {
    avma = av;
    return empty_vec();
  }
  GEN P = gdup(P0);
  GEN l = pol_lead(P);
  if (!gtestone(l)) {
    GEN u, w;
    GEN g = bezout(l, N, &u, &w);
    for (long i = 0; i < d; i++) P[i + 2] = (long)Z_mod(Z_mul(u, pol_coef(P, i)), N);
    P[d + 2] = (long)g;
    if (debug_level > 1) err_printf("Modified P: %Z\n", P);
  }
  double lN = log_of(N), lX = log_of(X), beta = log_of(B) / lN;
  double lc = log_of(Z_abs_copy(pol_lead(P)));
  if (beta * beta / d <= lX / lN) vesk_error(e_MISC, "bound too large");
  long dim = d + 1, delta = 0, t = 0;
  for (bool found = false; !found; dim++) {
    if (dim > COPPERSMITH_MAX_DIM) vesk_error(e_MISC, "lattice dimension too large in zncoppersmith");
    for (delta = 0; (t = dim - d * delta) >= 0; delta++) {
      double cond = (dim - 1) * dim * (lX / lN) / 2 + (lc / lN) * delta * (delta - 1) / 2 +
                    d * delta * (delta + 1) / 2.0 - beta * delta * dim + t * (lc / lN) * delta;
      if (debug_level > 3) err_printf("delta = %d, t = %d, cond = %lf\n", (int)delta, (int)t, cond);
      if (cond <= 0) {
        found = true;
        break;
      }
    }
  }
  if (debug_level > 1) err_printf("Init: trying delta = %d, t = %d\n", (int)delta, (int)t);
  bool BN = Z_equal(B, N);
  GEN res = nullptr;
  for (;;) {
    ulong av1 = avma;
    long m = d * delta + t;
    if (m > COPPERSMITH_MAX_DIM) vesk_error(e_MISC, "lattice dimension too large in zncoppersmith");
    GEN M = coppersmith_lattice(P, N, X, d, delta, t);
    GEN bound = Z_pow_word(BN ? N : B, (ulong)delta);
    if (debug_level > 5) err_printf("Matrix to be reduced:\n%Z\n", M);
    if (debug_level > 1) err_printf("Entering LLL\nbitsize bound: %ld\n", gexpo(bound));
    GEN R = lllfp(nullptr, M, 4, 3, 4, 0);
    GEN c = comp(R, 1);
    bool low_zero = true;
    for (long i = 2; i <= m; i++)
      if (!gtestzero(comp(c, i))) low_zero = false;
    if (low_zero && lg(R) > 2) c = comp(R, 2);
    GEN S = sum_abs(c);
    GEN fb = BN ? Z_mul_sword(10, bound) : bound;
    if (debug_level > 1)
      err_printf("Candidate: %Z\nbitsize Norm: %ld\nbitsize bound: %ld\n", c, gexpo(S), gexpo(fb));
    if (Z_cmp(S, fb) < 0) {
      GEN cq = BN ? Z_div(S, bound) : gen_0;
      if (lgefint(cq) > 3) vesk_error(e_ITOS, "zncoppersmith");
      long cc = int_to_word_or_zero(cq);
      long last = m;
      while (last > 1 && gtestzero(comp(c, last))) last--;
      GEN Q = pol_alloc(last + 2, varn(P));
      GEN Xk = gen_1;
      for (long k = 1; k <= last; k++) {
        Q[k + 1] = (long)Z_divexact(comp(c, k), Xk);
        Xk = Z_mul(Xk, X);
      }
      Q = normalizepol(Q);
      GEN Nd = Z_pow_word(N, (ulong)delta);
      long nr = 0;
      GEN found = alloc_typed(1, t_VEC);
      for (long k = cc; k >= -cc; k--) {
        GEN Qk = gminus(Q, Z_mul_sword(k, Nd));
        GEN roots = ZX_integer_roots(Qk);
        if (debug_level > 1) err_printf("Roots: %Z\n", roots);
        for (long i = 1; i < lg(roots); i++) {
          GEN r = comp(roots, i);
          // the original polynomial decides: when gcd(lc, N) > 1 the
          // modified one has roots that the original lacks
          if (divisor_large(P0, r, N, B) && !vec_has(found, nr, r)) {
            found = concat_two(found, make_vec1(r));
            nr++;
          }
        }
      }
      res = found;
      break;
    }
    avma = av1;
    if (++t >= d) {
      t = 1;
      delta++;
    }
    if (debug_level > 1) err_printf("Increasing dim, delta = %d t = %d\n", (int)delta, (int)t);
  }
  return gc_result(av, res);
}

}  // namespace vesk
