// Integer systems M X = B with M square and nonsingular, solved over Q by
// p-adic lifting (Dixon's method): one inverse modulo a word prime, then
// about 3 n^2 word operations per base-p digit of the solution, against
// n^3 / 3 per prime for a solution modulo word primes.
//
// Determinants of larger integer matrices use it for a divisor: the common
// denominator d of the solution of M x = b is a divisor of det M, for most
// b its largest elementary divisor and so nearly all of it.  det M / d,
// bounded by Hadamard's bound over d, then needs a few word primes instead
// of the whole walk to Hadamard's bound.
#include <algorithm>
#include <cmath>
#include <vector>

#include "linalg/linalg_local.h"
#include "polynomials/modp.h"

namespace vesk {

using namespace lin;

long ZM_det_divisor_limit = 24;

namespace {

// y = A x modulo p, A a word matrix of n columns, x of n entries in [0, p).
void Flm_Flv_mul_into(ulong* y, GEN A, const ulong* x, long n, ulong p) {
  std::fill(y, y + n, 0UL);
  for (long j = 0; j < n; j++)
    if (x[j]) Flv_addmul_fixed(y, (const ulong*)A[j + 1] + 1, n, x[j], p);
}

ulong mod_signed(int64_t r, ulong p) {
  int64_t m = r % (int64_t)p;
  return (ulong)(m < 0 ? m + (int64_t)p : m);
}

// The right-hand side: any b does; a fixed one keeps the user's random state
// untouched.  Entries of ten bits, spread by a small congruential sequence.
int64_t rhs_entry(long i) {
  uint32_t s = (uint32_t)i * 2654435761U + 12345U;
  s ^= s >> 15;
  s *= 2246822519U;
  s ^= s >> 13;
  return (int64_t)(s % 2047) - 1023;
}

// sum u[i * stride] p^i for i in [0, len), by halves: the powers p^(2^j)
// in pw.
GEN digits_to_int(const ulong* u, long len, long stride, GEN* pw) {
  if (len == 1) return int_from_uword(*u);
  long h = 1, j = 0;
  while (2 * h < len) {
    h *= 2;
    j++;
  }
  GEN lo = digits_to_int(u, h, stride, pw), hi = digits_to_int(u + h * stride, len - h, stride, pw);
  return Z_add(lo, Z_mul(hi, pw[j]));
}

// The digits in base p of the solutions x of M x = b modulo p^k, for each
// right-hand side b in turn: k blocks of n words each.  Each step solves modulo p with the inverse C and divides the
// residual r = (r - M x_i) / p exactly; r stays below n max|M| + max|b| and
// is carried modulo two more primes q1, q2 and rebuilt in 64 bits.
struct dixon {
  long n, k;
  ulong p, q[2];
  GEN C, Mq[2];
  std::vector<ulong> digits;  // the blocks of the right-hand sides in turn

  // The digits for b, after those of the right-hand sides before.
  void run(const int64_t* b) {
    std::vector<ulong> rq[2], t((size_t)n), rp((size_t)n), xq((size_t)n);
    std::vector<int64_t> r(b, b + n);
    ulong pinv[2];
    for (int s = 0; s < 2; s++) {
      rq[s].resize((size_t)n);
      for (long i = 0; i < n; i++) rq[s][(size_t)i] = mod_signed(b[i], q[s]);
      pinv[s] = W_invmod(p % q[s], q[s]);
    }
    ulong q01 = W_invmod(q[0] % q[1], q[1]);
    uint64_t Q = (uint64_t)q[0] * q[1];
    size_t base = digits.size();
    digits.resize(base + (size_t)(n * k));
    for (long step = 0; step < k; step++) {
      interrupt_point();
      for (long i = 0; i < n; i++) rp[(size_t)i] = mod_signed(r[(size_t)i], p);
      ulong* x = digits.data() + base + step * n;
      Flm_Flv_mul_into(x, C, rp.data(), n, p);
      for (int s = 0; s < 2; s++) {
        for (long i = 0; i < n; i++) xq[(size_t)i] = x[i] % q[s];
        Flm_Flv_mul_into(t.data(), Mq[s], xq.data(), n, q[s]);
        for (long i = 0; i < n; i++)
          rq[s][(size_t)i] = W_mulmod(W_submod(rq[s][(size_t)i], t[(size_t)i], q[s]), pinv[s], q[s]);
      }
      for (long i = 0; i < n; i++) {
        ulong a = rq[0][(size_t)i], c = rq[1][(size_t)i];
        ulong u = W_mulmod(W_submod(c, a % q[1], q[1]), q01, q[1]);
        uint64_t v = a + (uint64_t)q[0] * u;
        r[(size_t)i] = v > Q / 2 ? -(int64_t)(Q - v) : (int64_t)v;
      }
    }
  }
};

// Common denominator d and numerators d x of the columns x of X from
// their digits modulo m = p^k: |d x| <= amax, d <= bmax, 2 amax bmax < m.
// d is gathered one entry at a time, each entry's fraction reconstructed
// times the denominator so far.  Null when a reconstruction fails (it
// cannot within the bounds of Cramer's rule).
GEN reconstruct(const dixon& D, long ncols, GEN amax, GEN bmax, GEN* pd) {
  long n = D.n, k = D.k;
  GEN m = Z_pow_words(D.p, (ulong)k);
  long levels = 0;
  while ((1L << levels) < k) levels++;
  GEN* pw = (GEN*)alloc_words((ulong)levels + 1);
  pw[0] = int_from_uword(D.p);
  for (long j = 1; j <= levels; j++) pw[j] = Z_sqr(pw[j - 1]);
  GEN half = Z_shift(m, -1), d = gen_1, X = alloc_typed((ulong)ncols + 1, t_MAT);
  for (long c = 0; c < ncols; c++) {
    GEN x = alloc_typed((ulong)n + 1, t_COL);
    for (long i = 0; i < n; i++) {
      ulong av = avma;
      GEN xi = digits_to_int(D.digits.data() + c * n * k + i, k, n, pw);
      GEN y = Z_mod(Z_mul(xi, d), m);
      if (Z_abs_cmp(Z_cmp(y, half) > 0 ? Z_sub(y, m) : y, amax) > 0) {
        GEN a, e;
        if (!ratlift(y, m, &a, &e, amax, Z_div(bmax, d))) return nullptr;
        d = Z_mul(d, e);
      }
      GEN* vars[] = {&xi, &d};
      gerepile_many(av, vars, 2);
      x[i + 1] = (long)xi;
    }
    X[c + 1] = (long)x;
  }
  for (long c = 1; c <= ncols; c++)
    for (long i = 1; i <= n; i++) {
      ulong av = avma;
      GEN y = Z_mod(Z_mul(mcoef(X, i, c), d), m);
      entry(X, i, c) = gc_result(av, Z_cmp(y, half) > 0 ? Z_sub(y, m) : y);
    }
  *pd = d;
  return X;
}

}  // namespace

GEN lin::ZM_solve_dixon(GEN M, GEN B, double hbits, GEN* pd, ulong* pp, ulong* pdet) {
  ulong av = avma;
  long n = lg(M) - 1, nb = lg(B) - 1, top = 0;
  for (long j = 1; j <= n; j++)
    for (long i = 1; i <= n; i++)
      if (GEN e = mcoef(M, i, j); sgn(e)) top = std::max(top, Z_expo(e) + 1);
  // the right-hand sides: words of at most 20 bits
  double bsq = 1;
  for (long j = 1; j <= nb; j++) {
    double s = 0;
    for (long i = 1; i <= n; i++) {
      GEN e = mcoef(B, i, j);
      ulong v = sgn(e) ? (ulong)e[2] : 0;
      if (lgefint(e) > 3 || v >= (1UL << 20)) return nullptr;
      s += (double)v * (double)v;
    }
    bsq = std::max(bsq, s);
  }
  // |r| < n 2^top + 2^20 must stay below q1 q2 / 2 > 2^60
  if (top + std::log2((double)n) > 58) return nullptr;
  prime_walk_down walk;
  ulong p = 0, detp = 0;
  GEN C = nullptr;
  for (int tries = 0; tries < 3 && !C; tries++) {
    p = walk.next();
    GEN Mp = intmat_to_Flm(M, p);
    detp = Flm_det_inplace(Flm_copy(Mp), p);
    if (detp) C = Flm_inverse(Mp, p);
  }
  if (!C) {
    avma = av;
    return nullptr;
  }
  dixon D;
  D.n = n;
  D.p = p;
  D.C = C;
  for (int s = 0; s < 2; s++) {
    D.q[s] = walk.next();
    D.Mq[s] = intmat_to_Flm(M, D.q[s]);
  }
  // Cramer: denominators divide det M, |det M| <= 2^hbits; numerators of
  // d x are at most Hadamard's bound with one column replaced by b.
  long abits = (long)std::ceil(hbits + 0.5 * std::log2(bsq)) + 2, bbits = (long)std::ceil(hbits) + 2;
  D.k = (long)((double)(abits + bbits + 2) / std::log2((double)p)) + 1;
  std::vector<int64_t> b((size_t)n);
  for (long j = 0; j < nb; j++) {
    for (long i = 0; i < n; i++) {
      GEN e = mcoef(B, i + 1, j + 1);
      b[(size_t)i] = sgn(e) < 0 ? -(int64_t)(ulong)e[2] : sgn(e) ? (int64_t)(ulong)e[2] : 0;
    }
    D.run(b.data());
  }
  GEN d, X = reconstruct(D, nb, Z_pow2(abits), Z_pow2(bbits), &d);
  if (!X) {
    avma = av;
    return nullptr;
  }
  if (pp) *pp = p;
  if (pdet) *pdet = detp;
  GEN* vars[] = {&X, &d};
  gerepile_many(av, vars, 2);
  *pd = d;
  return X;
}

GEN lin::ZM_det_divisor(GEN M, double hbits) {
  ulong av = avma;
  long n = lg(M) - 1;
  GEN b = alloc_typed((ulong)n + 1, t_COL);
  for (long i = 1; i <= n; i++) b[i] = (long)int_from_word(rhs_entry(i - 1));
  ulong p, detp;
  GEN d;
  if (!ZM_solve_dixon(M, make_mat1(b), hbits, &d, &p, &detp)) {
    avma = av;
    return nullptr;
  }
  // det M / d modulo the lifting's prime, then the primes below it until
  // their product passes twice its bound
  return gc_result(av, ZM_det_quotient(M, d, hbits - (double)Z_expo(d) + 2, p, detp));
}

}  // namespace vesk
