// The real kernels of the logarithm and the exponential: the cached log 2,
// the arithmetic-geometric mean, the logarithm by a series or by the AGM,
// e^x by a series with argument halving or by Newton's iteration on the
// logarithm, real n-th roots and Euler's constant.
#include <cmath>

#include "generic/generic.h"
#include "kernel/kernel.h"
#include "runtime/runtime.h"
#include "transcendental/transcendental.h"
#include "transcendental/transcendental_local.h"

namespace vesk {

GEN real_abs_at(GEN x, long l) {
  GEN z = real_from_real(x, l);
  if (sgn(z) < 0) set_sgn(z, 1);
  return z;
}

double log2_abs(GEN x) { return (double)expo(x) + std::log2((double)(ulong)x[2]) - 31; }

double log2_factorial(long k) { return std::lgamma((double)k + 1) * 1.4426950408889634; }

GEN real_view(GEN x, long l) {
  if (lg(x) <= l) return x;
  GEN z = alloc_real_inline((ulong)l);
  for (long i = 1; i < l; i++) z[i] = x[i];
  return z;
}

GEN extend_real(GEN x, long l) {
  if (typ(x) == t_REAL) return sgn(x) ? real_from_real(x, l) : x;
  if (typ(x) == t_COMPLEX)
    return make_complex(extend_real(comp(x, 1), l), extend_real(comp(x, 2), l));
  return x;
}
GEN shorten_real(GEN x, long l) {
  if (typ(x) == t_REAL) return lg(x) > l ? real_from_real(x, l) : x;
  if (typ(x) == t_COMPLEX)
    return make_complex(shorten_real(comp(x, 1), l), shorten_real(comp(x, 2), l));
  return x;
}

// Replaces a cache word by a fresh heap block holding the value v at p
// words, then releases the old block (only once the new one is complete).
static void cache_store(GEN* cache, GEN v, long p) {
  ulong cw = codeword(t_REAL, (ulong)p) | CLONE_BIT;
  GEN z = newbloc(p);
  z[0] = (long)cw;
  R_set(v, z);
  if (*cache) bloc_kill(*cache);
  *cache = z;
}

static GEN cache_copy(GEN cache, long p) {
  GEN z = alloc_real_inline((ulong)p);
  R_set(cache, z);
  return z;
}

// ---------------------------------------------------------------------------
// The AGM of 1 and a positive real.

GEN agm1_real(GEN x) {
  long l = lg(x);
  ulong av = avma;
  GEN a = R_add_sword(1, x);
  set_expo(a, expo(a) - 1);
  GEN P = x;
  const long stop = 5 - 32 * (l - 2);
  for (;;) {
    GEN g = R_sqrt_abs(P);
    GEN d = R_sub(g, a);
    if (!sgn(d) || expo(d) - expo(g) < stop) break;
    GEN a1 = R_add(a, g);
    set_expo(a1, expo(a1) - 1);
    P = R_mul(a, g);
    a = a1;
    GEN* vars[] = {&a, &P};
    gerepile_many(av, vars, 2);
  }
  return gerepile_leaf(av, real_from_real(a, l));
}

// ---------------------------------------------------------------------------
// log 2 = pi / (2 m AGM(1, 2^(2-m))): log 2^m is the AGM logarithm of a
// number so large that the method's error lies below the last bit.

GEN log2_cache_fill(long p) {
  if (log2_cache && lg(log2_cache) >= p) return log2_cache;
  (void)codeword(t_REAL, (ulong)p);
  ulong av = avma;
  long m = 16 * (p - 2), l = p + 1;
  GEN A = agm1_real(real_pow2(2 - m, l));
  GEN P = Pi(l);
  set_expo(P, 0);
  GEN v = R_div_sword(R_div(P, A), m);
  cache_store(&log2_cache, v, p);
  avma = av;
  return log2_cache;
}

GEN log2_const(long p) { return cache_copy(log2_cache_fill(p), p); }

// ---------------------------------------------------------------------------
// The logarithm.

// log |x| when the mantissa of x is a power of two, null otherwise.
static GEN log_pow2(GEN x, long l) {
  if (!real_is_pow2(x)) return nullptr;
  long e = expo(x);
  if (!e) return real_zero_prec(l);
  ulong av = avma;
  return gerepile_leaf(av, R_mul_sword(e, log2_const(l)));
}

GEN logagm_abs(GEN x) {
  long l = lg(x), e = expo(x);
  if (GEN z = log_pow2(x, l)) return z;
  ulong av = avma;
  long w = l + 1, m = 16 * (l - 1);
  GEN X = real_abs_at(x, w);
  set_expo(X, m);
  GEN A = agm1_real(R_sword_div(4, X));
  GEN P = Pi(w);
  set_expo(P, 0);
  GEN y = R_div(P, A);
  if (e != m) y = R_add(y, R_mul_sword(e - m, log2_const(w)));
  return gerepile_leaf(av, real_from_real(y, l));
}

// The bits after the binary point of X (1 < X < 2) before the first one
// bit of X - 1.
static double leading_zero_bits(GEN X) {
  ulong w = (ulong)X[2] & 0x7fffffffUL;
  long k = 0;
  for (long i = 3; !w && i < lg(X); i++, k++) w = (ulong)X[i];
  return 31.0 + 32.0 * (double)k - std::log2((double)w);
}

GEN odd_series(GEN X2, long n, long lw, long s) {
  double b = -log2_abs(X2);
  ulong av = avma;
  GEN S = R_div_sword(real_one(term_length(lw, n * b)), 2 * n + 1);
  for (long k = 2 * n - 1, j = n - 1; k >= 1; k -= 2, j--) {
    long len = term_length(lw, j * b);
    GEN t = R_mul(real_view(X2, len), real_from_real(S, len));
    GEN r = R_div_sword(real_one(len), k);
    S = s > 0 ? R_add(r, t) : R_sub(r, t);
    S = gerepile_leaf(av, S);
  }
  return S;
}

GEN mplog_abs(GEN x) {
  long l = lg(x);
  if (l > log_agm_limit) return logagm_abs(x);
  if (GEN z = log_pow2(x, l)) return z;
  ulong av = avma;
  long e = expo(x), w = l + 1;
  GEN X = real_abs_at(x, w);
  set_expo(X, 0);
  double d = leading_zero_bits(X);
  double S = std::sqrt(5.333333333333333 * (double)(l - 2));
  long n, m;
  if (S < d) {
    m = 0;
    n = std::lround(16.0 * (double)(l - 2) / d) + 1;
  } else {
    n = std::lround(3 * S) + 1;
    m = std::lround(S - d) + 1;
    if (m >= 32) {
      w += m >> 5;
      X = real_from_real(X, w);
    }
    for (long i = 0; i < m; i++) X = R_sqrt_abs(X);
  }
  GEN t = R_div(R_minus_one(X), R_one_plus(X));
  GEN t2 = R_mul(t, t);
  GEN y = R_mul(t, odd_series(t2, n, w, 1));
  set_expo(y, expo(y) + 1 + m);
  if (e) y = R_add(y, R_mul_sword(e, log2_const(w)));
  return gerepile_leaf(av, real_from_real(y, l));
}

GEN mplog(GEN x) {
  if (typ(x) != t_REAL) vesk_error(e_TYPE, "mplog");
  if (sgn(x) <= 0) vesk_error(e_MISC, "non positive argument in mplog");
  return mplog_abs(x);
}

// ---------------------------------------------------------------------------
// The exponential.

GEN exp1r_abs(GEN x) {
  long l = lg(x), e = expo(x);
  double w = (double)(ulong)x[2];
  double a = NATS_PER_WORD * (double)(l - 2) + 5;
  double B = std::sqrt(a / 1.3862943611198906);
  double L = std::log2(0.7357588823428847 * B / w) + 31 - (double)e;
  long n, m, lw = l + 1;
  if (B < L) {
    m = 0;
    n = std::lround(a / ((31 - (double)e) * LOG2 - 1 - std::log(w)) + 1);
  } else {
    n = std::lround(2 * B + 1);
    m = std::lround(B + 1 - L);
    lw += m >> 5;
  }
  if (n < 1) n = 1;
  ulong av = avma;
  GEN X = real_abs_at(x, lw);
  set_expo(X, expo(X) - m);
  double b = -log2_abs(X);
  ulong av1 = avma;
  GEN S = real_one(term_length(lw, (n - 1) * b + log2_factorial(n)));
  for (long k = n; k >= 2; k--) {
    long len = term_length(lw, (k - 2) * b + log2_factorial(k - 1));
    GEN t = R_div_sword(real_view(X, len), k);
    S = R_add(real_one(len), R_mul(t, real_from_real(S, len)));
    S = gerepile_leaf(av1, S);
  }
  GEN y = R_mul(X, S);
  for (long i = 0; i < m; i++) {
    y = R_mul(y, R_add_sword(2, y));
    if (!((i + 1) & 15)) y = gerepile_leaf(av1, y);
  }
  return gerepile_leaf(av, real_from_real(y, l));
}

// e^x by the series, inverted for negative x.
static GEN exp_series(GEN x) {
  ulong av = avma;
  GEN e1 = exp1r_abs(x);
  // 1 + e1 holds every bit down to the last of e1: for a tiny x that is a
  // real as long as the exponent of x, which the precision asked of e^x
  // does not need; below its last bit e^x is 1
  const long l = lg(x);
  if (expo(e1) < -32 * (l - 1)) {
    avma = av;
    return real_one(l);
  }
  GEN y = R_add_sword(1, e1);
  if (sgn(x) < 0) y = R_sword_div(1, y);
  return gerepile_leaf(av, y);
}

// The result's exponent is about x / log 2: out of range, that is error 27,
// raised before anything converts x to a double or a word.
static void exp_check_range(GEN x) {
  if (expo(x) >= 29) vesk_error(e_EXPOVF);
  double n = rtodbl(x) / LOG2;
  if (std::fabs(n) >= (double)(EXPO_BIAS - 64)) vesk_error(e_EXPOVF);
}

// x - n log 2 for n = round(x / log 2), so that e^x = 2^n e^X with
// |X| <= log 2 / 2.  The subtraction cancels the bits of n, so log 2 carries
// that many more; X is delivered at l + 1 words.
static GEN exp_reduce(GEN x, long* n) {
  long l = lg(x);
  *n = std::lround(rtodbl(x) / LOG2);
  if (!*n) return x;
  long e = 32 - W_clz((ulong)(*n < 0 ? -*n : *n));
  long le = l + 2 + (e >> 5);
  GEN X = R_sub(real_from_real(x, le), R_mul_sword(*n, log2_const(le)));
  return sgn(X) ? real_from_real(X, l + 1) : X;
}

GEN R_exp(GEN x) {
  long l = lg(x);
  if (!sgn(x)) {
    long e = expo(x), n = e < 0 ? -e / 32 + 3 : 3;
    return real_one(n > 3 ? n : 3);
  }
  exp_check_range(x);
  ulong av = avma;
  long n = 0;
  if (expo(x) >= 0) {
    x = exp_reduce(x, &n);
    if (!sgn(x)) {
      avma = av;
      return real_pow2(n, l);
    }
  }
  long lim = exp_limit < 64 ? 64 : exp_limit;
  GEN y;
  if (l <= lim) {
    y = exp_series(x);
  } else {
    ulong mask;
    long steps = prec_halving_mask(l - 1, &mask);
    long r = 1, i = 0;
    for (; i < steps && i < 6; i++) r = 2 * r - (long)((mask >> i) & 1);
    y = exp_series(real_from_real(x, r + 2));
    GEN t = R_add_sword(1, real_from_real(x, l + 1 > lg(x) ? l + 1 : lg(x)));
    ulong av1 = avma;
    for (; i < steps; i++) {
      r = 2 * r - (long)((mask >> i) & 1);
      GEN z = real_from_real(y, r + 2);
      y = R_mul(z, R_sub(real_view(t, r + 2), mplog_abs(z)));
      y = gerepile_leaf(av1, y);
    }
  }
  GEN z = real_from_real(y, l);
  if (n) set_expo(z, expo(z) + n);
  return gerepile_leaf(av, z);
}

// ---------------------------------------------------------------------------
// Real n-th roots.

GEN sqrtnr(GEN x, long n) {
  if (typ(x) != t_REAL) vesk_error(e_TYPE, "sqrtnr");
  if (sgn(x) <= 0) vesk_error(e_MISC, "non positive argument in mplog");
  ulong av = avma;
  return gerepile_leaf(av, R_exp(R_div_sword(mplog_abs(x), n)));
}

GEN sqrtnr_core(GEN x, long a, long b) {
  if (!a) return real_one(lg(x));
  long g = (long)W_gcd(a, b);
  a /= g;
  b /= g;
  if (b < 0) {
    a = -a;
    b = -b;
  }
  if (b == 1) return gpow_word(x, a);
  ulong av = avma;
  GEN y = gpow_word(x, a);
  return gerepile_copy(av, b == 2 ? sqrtr(y) : sqrtnr(y, b));
}

// ---------------------------------------------------------------------------
// Euler's constant by the sums of Brent and McMillan: with
// A_k = (n^k / k!)^2 (H_k - log n) and B_k = (n^k / k!)^2, gamma is
// sum A_k / sum B_k up to an error of order e^(-4n).

void euler_cache_fill(long p) {
  if (euler_cache && lg(euler_cache) >= p) return;
  (void)codeword(t_REAL, (ulong)p);
  ulong av = avma;
  long l = p + 2;
  long n = std::lround(5.545177444479562 * (double)p + 1);
  long K = std::lround(3.591 * (double)n + 1);
  GEN A = alloc_real_inline((ulong)l), B = alloc_real_inline((ulong)l);
  GEN U = alloc_real_inline((ulong)l), V = alloc_real_inline((ulong)l);
  R_set(mplog_abs(real_from_word(n, l)), A);
  set_sgn(A, -sgn(A));
  R_set(A, U);
  R_set(real_one(l), B);
  R_set(B, V);
  GEN n2 = n < 46341 ? nullptr : Z_mul_swords(n, n);
  for (long k = 1; k <= K; k++) {
    ulong av1 = avma;
    GEN b = n2 ? R_mul_Z(n2, B) : R_mul_uword((ulong)(n * n), B);
    b = k < 46341 ? R_div_sword(b, k * k) : R_div_sword(R_div_sword(b, k), k);
    GEN a = n2 ? R_mul_Z(n2, A) : R_mul_uword((ulong)(n * n), A);
    a = R_div_sword(R_add(R_div_sword(a, k), b), k);
    R_set(b, B);
    R_set(a, A);
    R_set(R_add(U, A), U);
    R_set(R_add(V, B), V);
    avma = av1;
  }
  cache_store(&euler_cache, R_div(U, V), p);
  avma = av;
}

GEN Euler(long p) {
  euler_cache_fill(p);
  return cache_copy(euler_cache, p);
}

}  // namespace vesk
