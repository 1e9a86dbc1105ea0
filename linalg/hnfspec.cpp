// The gcd of a vector of integers with a unimodular transformation, by
// the integral lattice-reduction steps: the multipliers stay small where a
// chain of Euclidean steps would let them grow.
#include "kernel/int.h"
#include "linalg/linalg.h"
#include "linalg/linalg_local.h"
#include "runtime/runtime.h"

namespace vesk {

using namespace lin;

namespace {

struct xgcd_state {
  GEN B;   // the entries being reduced
  GEN U;   // the transformation: A U = B
  GEN L;   // lambda(k, i), i < k: row k is comp(L, k)
  GEN D;   // D(0..n) at indices 1..n+1
};

GEN Dk(const xgcd_state& s, long k) { return comp(s.D, k + 1); }
GEN lam(const xgcd_state& s, long k, long i) { return comp(comp(s.L, k), i); }
void lam_set(xgcd_state& s, long k, long i, GEN v) { comp(s.L, k)[i] = (long)v; }

// Entry k reduced by entry i: by the entries themselves while B(i) is
// nonzero, else by the coefficient lambda(k, i) as in the reduction.
void xgcd_reduce(xgcd_state& s, long k, long i) {
  GEN bi = comp(s.B, i), q;
  if (sgn(bi)) {
    q = Z_divround(comp(s.B, k), bi);
  } else {
    GEN l = lam(s, k, i);
    if (Z_cmp(Z_abs_copy(Z_shift(l, 1)), Dk(s, i)) <= 0) return;
    q = Z_divround(l, Dk(s, i));
  }
  if (!sgn(q)) return;
  s.B[k] = (long)Z_sub(comp(s.B, k), Z_mul(q, bi));
  s.U[k] = (long)gminus(comp(s.U, k), gtimes(q, comp(s.U, i)));
  lam_set(s, k, i, Z_sub(lam(s, k, i), Z_mul(q, Dk(s, i))));
  for (long j = 1; j < i; j++) lam_set(s, k, j, Z_sub(lam(s, k, j), Z_mul(q, lam(s, i, j))));
}

void xgcd_swap(xgcd_state& s, long k, long n) {
  lll_swap(s.B, k, k - 1);
  lll_swap(s.U, k, k - 1);
  for (long j = 1; j <= k - 2; j++) {
    GEN t = lam(s, k, j);
    lam_set(s, k, j, lam(s, k - 1, j));
    lam_set(s, k - 1, j, t);
  }
  GEN p = lam(s, k, k - 1);
  GEN Dk1 = Dk(s, k - 1), Dkk = Dk(s, k);
  GEN q = Z_divexact(Z_add(Z_mul(Dk(s, k - 2), Dkk), Z_sqr(p)), Dk1);
  for (long i = k + 1; i <= n; i++) {
    GEN t = lam(s, i, k);
    GEN a = Z_divexact(Z_sub(Z_mul(Dkk, lam(s, i, k - 1)), Z_mul(p, t)), Dk1);
    lam_set(s, i, k, a);
    lam_set(s, i, k - 1, Z_divexact(Z_add(Z_mul(q, t), Z_mul(p, a)), Dkk));
  }
  s.D[k] = (long)q;  // D(k - 1)
}

}  // namespace

GEN extendedgcd(GEN A) {
  ulong av = avma;
  if (typ(A) != t_VEC && typ(A) != t_COL) vesk_error(e_TYPE, "extendedgcd");
  long n = lg(A) - 1;
  for (long i = 1; i <= n; i++)
    if (typ(comp(A, i)) != t_INT) vesk_error(e_TYPE, "extendedgcd");
  xgcd_state s;
  s.B = alloc_typed((ulong)(n + 1), t_VEC);
  for (long i = 1; i <= n; i++) s.B[i] = A[i];
  s.U = matid(n);
  s.D = const_typed(t_VEC, n + 1, gen_1);
  s.L = alloc_typed((ulong)(n + 1), t_VEC);
  for (long i = 1; i <= n; i++) s.L[i] = (long)zero_vec(n);
  ulong lim = gc_limit(avma);
  for (long k = 2; k <= n;) {
    xgcd_reduce(s, k, k - 1);
    GEN l = lam(s, k, k - 1);
    bool swap = sgn(comp(s.B, k - 1)) != 0 ||
                (!sgn(comp(s.B, k)) &&
                 Z_cmp(Z_add(Z_mul(Dk(s, k - 2), Dk(s, k)), Z_sqr(l)), Z_sqr(Dk(s, k - 1))) < 0);
    if (swap) {
      xgcd_swap(s, k, n);
      if (k > 2) k--;
    } else {
      for (long i = k - 2; i >= 1; i--) xgcd_reduce(s, k, i);
      k++;
    }
    if (low_stack(lim)) {
      if (debugmem_level > 1) vesk_warn(e_WARNMEM, "extendedgcd");
      GEN keep = gc_result(av, make_vec4(s.B, s.U, s.L, s.D));
      s.B = comp(keep, 1);
      s.U = comp(keep, 2);
      s.L = comp(keep, 3);
      s.D = comp(keep, 4);
    }
  }
  GEN d = n ? comp(s.B, n) : gen_0;
  if (n && sgn(d) < 0) {
    d = Z_neg_copy(d);
    s.U[n] = (long)negation(comp(s.U, n));
  }
  return gc_result(av, make_vec2(d, s.U));
}

}  // namespace vesk
