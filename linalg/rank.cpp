// Ranks and maximal invertible submatrices; matrix arithmetic and kernels
// modulo a prime p, on integer entries and on word-size matrices; kernels
// over F_q = F_p[t]/(T).
#include <algorithm>

#include "linalg/linalg_local.h"
#include "polynomials/modp.h"

namespace vesk {

using namespace lin;

static inline ulong lazy(ulong v, ulong p) { return v < 0x10000UL ? v : v % p; }

// ---------------------------------------------------------------------------
// Rank and index rank.

long matrank(GEN x) {
  pivot_record pr;
  gauss_pivot(x, pr);
  return lg(x) - 1 - pr.r;
}

static GEN indexrank_worker(GEN x, GEN p, long flag) {
  ulong av = avma;
  pivot_record pr;
  FpM_gauss_pivot(x, p, pr);
  avma = av;
  long n = lg(x) - 1, rank = n - pr.r;
  GEN rows = alloc_typed((ulong)rank + 1, t_VECSMALL), cols = alloc_typed((ulong)rank + 1, t_VECSMALL);
  for (long k = 1, i = 1; k <= n; k++)
    if (pr.d[k]) {
      rows[i] = pr.d[k];
      cols[i++] = k;
    }
  std::sort(rows + 1, rows + 1 + rank);
  if (!flag) {
    GEN R = alloc_typed((ulong)rank + 1, t_VEC), C = alloc_typed((ulong)rank + 1, t_VEC);
    for (long i = 1; i <= rank; i++) {
      R[i] = (long)int_from_word(rows[i]);
      C[i] = (long)int_from_word(cols[i]);
    }
    rows = R;
    cols = C;
  }
  return make_vec2(rows, cols);
}

GEN matindexrank(GEN x) { return indexrank_worker(x, nullptr, 0); }
GEN indexrank_flag1(GEN x) { return indexrank_worker(x, nullptr, 1); }
GEN FpM_indexrank_flag1(GEN x, GEN p) { return indexrank_worker(x, p, 1); }

static GEN Flm_copy(GEN A) {
  long l = lg(A);
  GEN z = alloc_typed((ulong)l, t_MAT);
  for (long j = 1; j < l; j++) z[j] = (long)leaf_copy(comp(A, j));
  return z;
}

GEN Flm_indexrank(GEN x0, ulong p) {
  long n = lg(x0) - 1, m = n ? nrows(x0) : 0;
  long rmax = n < m ? n : m;
  GEN res = alloc_typed(3, t_VEC);
  GEN rows = alloc_typed((ulong)rmax + 1, t_VECSMALL), cols = alloc_typed((ulong)rmax + 1, t_VECSMALL);
  res[1] = (long)rows;
  res[2] = (long)cols;
  ulong av = avma;
  GEN x = Flm_copy(x0), c = alloc_typed((ulong)m + 1, t_VECSMALL);
  for (long i = 1; i <= m; i++) c[i] = 0;
  long rank = 0;
  for (long k = 1; k <= n; k++) {
    long j = 0;
    for (long i = 1; i <= m && !j; i++) {
      if (c[i]) continue;
      ulong e = (ulong)mcoef(x, i, k) % p;
      entry(x, i, k) = (GEN)e;
      if (e) j = i;
    }
    if (!j) continue;
    c[j] = k;
    rank++;
    rows[rank] = j;
    cols[rank] = k;
    ulong q = p - W_invmod((ulong)mcoef(x, j, k), p);
    for (long i = k + 1; i <= n; i++) entry(x, j, i) = (GEN)W_mulmod(q, (ulong)mcoef(x, j, i) % p, p);
    for (long t = 1; t <= m; t++) {
      if (c[t]) continue;
      ulong s = (ulong)mcoef(x, t, k) % p;
      if (!s) continue;
      for (long i = k + 1; i <= n; i++) {
        ulong hi, lo = W_mul_hilo(s, (ulong)mcoef(x, j, i), hi), r;
        ulong a = (ulong)mcoef(x, t, i) % p;
        lo += a;
        if (lo < a) hi++;
        word_divrem(hi, lo, p, r);
        entry(x, t, i) = (GEN)r;
      }
    }
    for (long i = k; i <= n; i++) entry(x, j, i) = (GEN)0;
  }
  avma = av;
  // the words given back stay covered, so that the stack can be walked
  set_lg(rows, (ulong)rank + 1);
  stack_filler(rows + rmax + 1, rows + rank + 1);
  set_lg(cols, (ulong)rank + 1);
  stack_filler(cols + rmax + 1, cols + rank + 1);
  std::sort(rows + 1, rows + 1 + rank);
  return res;
}

// ---------------------------------------------------------------------------
// Products modulo p (p null: plain integers).

[[noreturn]] static void product_error(GEN x, GEN y) { vesk_error(e_OP, "* [mod p]", x, y); }

static GEN reduce_opt(GEN s, GEN p) { return p ? Z_mod(s, p) : s; }

// Sum of x(i) y(i) over the entries of a row of x and a column y.
static GEN dot_row(GEN x, long i, GEN y, GEN p) {
  ulong av = avma;
  GEN s = gen_0;
  for (long k = 1; k < lg(y); k++) s = Z_add(s, Z_mul(mcoef(x, i, k), comp(y, k)));
  return gerepile_int(av, reduce_opt(s, p));
}

GEN FpM_product(GEN x, GEN y, GEN p) {
  long ly = lg(y), lx = lg(x);
  if (ly == 1) return empty_mat();
  if (lg(comp(y, 1)) != lx) product_error(x, y);
  GEN z = alloc_typed((ulong)ly, t_MAT);
  if (lx == 1) {
    for (long j = 1; j < ly; j++) z[j] = (long)empty_col();
    return z;
  }
  long m = nrows(x);
  for (long j = 1; j < ly; j++) {
    GEN c = alloc_typed((ulong)m + 1, t_COL);
    z[j] = (long)c;
    for (long i = 1; i <= m; i++) c[i] = (long)dot_row(x, i, comp(y, j), p);
  }
  return z;
}

GEN FpM_mulcol(GEN x, GEN y, GEN p) {
  if (lg(y) != lg(x)) product_error(x, y);
  if (lg(x) == 1) return empty_col();
  long m = nrows(x);
  GEN c = alloc_typed((ulong)m + 1, t_COL);
  for (long i = 1; i <= m; i++) c[i] = (long)dot_row(x, i, y, p);
  return c;
}

GEN FpV_dotprod(GEN x, GEN y, GEN p) {
  if (lg(y) != lg(x)) product_error(x, y);
  if (lg(x) == 1) return gen_0;
  ulong av = avma;
  GEN s = gen_0;
  for (long i = 1; i < lg(x); i++) s = Z_add(s, Z_mul(comp(x, i), comp(y, i)));
  return gerepile_int(av, reduce_opt(s, p));
}

GEN FpC_FpV_outer(GEN x, GEN y, GEN p) {
  long ly = lg(y), lx = lg(x);
  GEN z = alloc_typed((ulong)ly, t_MAT);
  for (long j = 1; j < ly; j++) {
    GEN c = alloc_typed((ulong)lx, t_COL);
    z[j] = (long)c;
    for (long i = 1; i < lx; i++) {
      ulong av = avma;
      c[i] = (long)gerepile_int(av, reduce_opt(Z_mul(comp(x, i), comp(y, j)), p));
    }
  }
  return z;
}

GEN FpC_mulscal(GEN x, GEN y, GEN p) {
  long l = lg(x);
  GEN z = alloc_typed((ulong)l, t_COL);
  for (long i = 1; i < l; i++) {
    ulong av = avma;
    z[i] = (long)gerepile_int(av, Z_mod(Z_mul(comp(x, i), y), p));
  }
  return z;
}

// Row i of the word matrix x times the word column y.
static ulong Fl_dot_row(GEN x, long i, GEN y, ulong p) {
  long l = lg(y);
  if (p <= MAX_SMALL_PRIME) {
    ulong acc = 0;
    for (long k = 1; k < l; k++) {
      acc += (ulong)mcoef(x, i, k) * (ulong)y[k];
      if (acc & 0x80000000UL) acc %= p;
    }
    return acc % p;
  }
  ulong acc = 0;
  for (long k = 1; k < l; k++) acc = W_addmod_wide(acc, W_mulmod((ulong)mcoef(x, i, k), (ulong)y[k], p), p);
  return acc;
}

GEN Flm_product(GEN x, GEN y, ulong p) {
  long ly = lg(y), lx = lg(x);
  if (ly == 1) return empty_mat();
  if (lg(comp(y, 1)) != lx) product_error(x, y);
  GEN z = alloc_typed((ulong)ly, t_MAT);
  long m = lx == 1 ? 0 : nrows(x);
  for (long j = 1; j < ly; j++) {
    GEN c = alloc_typed((ulong)m + 1, t_VECSMALL);
    z[j] = (long)c;
    for (long i = 1; i <= m; i++) c[i] = (long)Fl_dot_row(x, i, comp(y, j), p);
  }
  return z;
}

GEN Flm_mulcol(GEN x, GEN y, ulong p) {
  if (lg(y) != lg(x)) product_error(x, y);
  long m = lg(x) == 1 ? 0 : nrows(x);
  GEN c = alloc_typed((ulong)m + 1, t_VECSMALL);
  for (long i = 1; i <= m; i++) c[i] = (long)Fl_dot_row(x, i, y, p);
  return c;
}

// ---------------------------------------------------------------------------
// Kernels modulo p.

GEN Flm_ker_worker(GEN x, ulong p, long flag) {
  long n = lg(x) - 1, m = n ? nrows(x) : 0;
  ulong av = avma;
  bool small = p <= MAX_SMALL_PRIME;
  GEN c = alloc_typed((ulong)m + 1, t_VECSMALL), d = alloc_typed((ulong)n + 1, t_VECSMALL);
  for (long i = 1; i <= m; i++) c[i] = 0;
  long r = 0;
  for (long k = 1; k <= n; k++) {
    long j = 0;
    for (long i = 1; i <= m && !j; i++) {
      if (c[i]) continue;
      ulong e = (ulong)mcoef(x, i, k) % p;
      entry(x, i, k) = (GEN)e;
      if (e) j = i;
    }
    if (!j) {
      if (flag) {
        avma = av;
        GEN v = alloc_typed((ulong)n + 1, t_VECSMALL);
        for (long i = 1; i < k; i++) v[i] = (long)((ulong)mcoef(x, d[i], k) % p);
        v[k] = 1;
        for (long i = k + 1; i <= n; i++) v[i] = 0;
        return v;
      }
      r++;
      d[k] = 0;
      continue;
    }
    c[j] = k;
    d[k] = j;
    ulong q = p - W_invmod((ulong)mcoef(x, j, k), p);
    entry(x, j, k) = (GEN)(p - 1);
    if (q != 1)
      for (long i = k + 1; i <= n; i++) {
        ulong y = (ulong)mcoef(x, j, i);
        entry(x, j, i) = (GEN)(small ? (q * y) % p : W_mulmod(q, y, p));
      }
    for (long t = 1; t <= m; t++) {
      if (t == j) continue;
      ulong s = (ulong)mcoef(x, t, k) % p;
      entry(x, t, k) = (GEN)s;
      if (!s) continue;
      for (long i = k + 1; i <= n; i++) {
        ulong a = (ulong)mcoef(x, t, i), b = (ulong)mcoef(x, j, i), v;
        if (s == 1) {
          v = small ? a + b : W_addmod_wide(a % p, b % p, p);
          if (small && v >= p) v -= p;
        } else if (small)
          v = a + s * b;
        else {
          ulong hi, lo = W_mul_hilo(s, b % p, hi), rr, a2 = a % p;
          lo += a2;
          if (lo < a2) hi++;
          word_divrem(hi, lo, p, rr);
          v = rr;
        }
        entry(x, t, i) = (GEN)lazy(v, p);
      }
    }
  }
  if (flag) {
    avma = av;
    return nullptr;
  }
  GEN K = alloc_typed((ulong)r + 1, t_MAT);
  for (long k = 1, col = 1; k <= n; k++) {
    if (d[k]) continue;
    GEN v = alloc_typed((ulong)n + 1, t_VECSMALL);
    for (long i = 1; i < k; i++) v[i] = d[i] ? (long)((ulong)mcoef(x, d[i], k) % p) : 0;
    v[k] = 1;
    for (long i = k + 1; i <= n; i++) v[i] = 0;
    K[col++] = (long)v;
  }
  return gc_result(av, K);
}

GEN Flm_kernel(GEN x, ulong p) {
  ulong av = avma;
  return gc_result(av, Flm_ker_worker(Flm_copy(x), p, 0));
}

GEN Flm_onedep(GEN x, ulong p) {
  ulong av = avma;
  GEN v = Flm_ker_worker(Flm_copy(x), p, 1);
  if (!v) {
    avma = av;
    return nullptr;
  }
  return gc_result(av, v);
}

// The Gauss-Jordan elimination over Z/pZ (T null) or F_q on integer
// objects: flag 0 the kernel basis, flag 1 one dependency or null.
static GEN Fq_ker_words(GEN x0, GEN T, GEN p, long flag) {
  long n = lg(x0) - 1, m = nrows(x0);
  ulong av = avma;
  GEN c = alloc_typed((ulong)m + 1, t_VECSMALL), d = alloc_typed((ulong)n + 1, t_VECSMALL);
  for (long i = 1; i <= m; i++) c[i] = 0;
  ulong av1 = avma, lim = gc_limit(av1);
  GEN x = mat_shallow_copy(x0);
  auto red = [&](GEN y) { return T ? Fq_modpT(y, T, p) : Z_mod(y, p); };
  auto iszero = [&](GEN y) { return T ? fq_is_zero(y) : sgn(y) == 0; };
  long r = 0;
  for (long k = 1; k <= n; k++) {
    long j = 0;
    for (long i = 1; i <= m && !j; i++) {
      if (c[i]) continue;
      GEN e = red(mcoef(x, i, k));
      entry(x, i, k) = e;
      if (!iszero(e)) j = i;
    }
    if (!j) {
      if (flag) {
        GEN v = alloc_typed((ulong)n + 1, t_COL);
        for (long i = 1; i < k; i++) v[i] = (long)red(mcoef(x, d[i], k));
        v[k] = (long)gen_1;
        for (long i = k + 1; i <= n; i++) v[i] = (long)gen_0;
        return gc_result(av, gdup(v));
      }
      r++;
      d[k] = 0;
      continue;
    }
    c[j] = k;
    d[k] = j;
    GEN piv = mcoef(x, j, k);
    GEN q = T ? Fq_inverse(Fq_neg(piv, T, p), T, p) : Z_sub(p, Fp_invert(piv, p));
    entry(x, j, k) = gen_m1;
    for (long i = k + 1; i <= n; i++)
      entry(x, j, i) = T ? Fq_times(q, red(mcoef(x, j, i)), T, p) : Z_mod(Z_mul(q, mcoef(x, j, i)), p);
    for (long t = 1; t <= m; t++) {
      if (t == j) continue;
      GEN s = red(mcoef(x, t, k));
      if (iszero(s)) {
        entry(x, t, k) = s;
        continue;
      }
      entry(x, t, k) = gen_0;
      for (long i = k + 1; i <= n; i++) {
        GEN y = mcoef(x, j, i);
        entry(x, t, i) = T ? Fq_plus(mcoef(x, t, i), Fq_times(s, y, T, p), T, p)
                           : Z_add(mcoef(x, t, i), Z_mul(s, y));
      }
      if (avma < lim) {
        warn_collect("gauss_pivot_ker. k=%ld, n=%ld", k, n);
        drop_unread_ker(x, k, t, d);
        for (long jj = 1; jj <= n; jj++)
          for (long ii = 1; ii <= m; ii++) {
            GEN e = mcoef(x, ii, jj);
            if (on_stack(e) && (ulong)e < av1) entry(x, ii, jj) = red(e);
          }
        x = gerepile_copy(av1, x);
      }
    }
  }
  if (flag) {
    avma = av;
    return nullptr;
  }
  GEN K = alloc_typed((ulong)r + 1, t_MAT);
  for (long k = 1, col = 1; k <= n; k++) {
    if (d[k]) continue;
    GEN v = alloc_typed((ulong)n + 1, t_COL);
    for (long i = 1; i < k; i++) v[i] = (long)(d[i] ? red(mcoef(x, d[i], k)) : gen_0);
    v[k] = (long)gen_1;
    for (long i = k + 1; i <= n; i++) v[i] = (long)gen_0;
    K[col++] = (long)v;
  }
  return gc_result(av, gdup(K));
}

static GEN FpM_ker_worker(GEN x, GEN p, long flag) {
  if (typ(x) != t_MAT) vesk_error(e_TYPE, "FpM_ker");
  if (lg(x) == 1) return empty_mat();
  if (!is_word(p)) return Fq_ker_words(x, nullptr, p, flag);
  ulong av = avma, pp = (ulong)p[2];
  GEN z = Flm_ker_worker(intmat_to_Flm(x, pp), pp, flag);
  if (!z) {
    avma = av;
    return nullptr;
  }
  return gc_result(av, flag ? Flv_to_intvec(z) : Flm_to_intmat(z));
}

GEN FpM_ker(GEN x, GEN p) { return FpM_ker_worker(x, p, 0); }
GEN FpM_onedep(GEN x, GEN p) { return FpM_ker_worker(x, p, 1); }

GEN FpM_intersect(GEN x, GEN y, GEN p) {
  if (lg(x) == 1 || lg(y) == 1) return empty_mat();
  ulong av = avma;
  long nx = lg(x) - 1;
  GEN K = FpM_ker(concat_two(x, y), p);
  for (long j = 1; j < lg(K); j++) K[j] = (long)vec_slice(comp(K, j), 1, nx);
  return gc_result(av, FpM_product(x, K, p));
}

GEN FpM_colimage(GEN x, GEN p) {
  pivot_record pr;
  FpM_gauss_pivot(x, p, pr);
  if (!pr.r) return gdup(x);
  long n = lg(x) - 1, k = 1;
  GEN z = alloc_typed((ulong)(n - pr.r) + 1, t_MAT);
  for (long j = 1; j <= n; j++)
    if (pr.d[j]) z[k++] = (long)gdup(comp(x, j));
  return z;
}

GEN FpM_invimage(GEN x, GEN v, GEN p) {
  long n = lg(x) - 1;
  if (!n) return nullptr;
  if (lg(v) - 1 != nrows(x)) vesk_error(e_CONSIST, "FpM_invimage");
  ulong av = avma;
  GEN y = alloc_typed((ulong)n + 2, t_MAT);
  for (long j = 1; j <= n; j++) y[j] = x[j];
  y[n + 1] = (long)v;
  GEN K = FpM_ker(y, p);
  long r = lg(K) - 1;
  if (!r) {
    avma = av;
    return nullptr;
  }
  GEN c = comp(K, r), e = Z_mod(comp(c, n + 1), p);
  if (!sgn(e)) {
    avma = av;
    return nullptr;
  }
  GEN f = Fp_invert(Z_sub(p, e), p), z = alloc_typed((ulong)n + 1, t_COL);
  for (long i = 1; i <= n; i++) z[i] = (long)Z_mod(Z_mul(comp(c, i), f), p);
  return gc_result(av, z);
}

GEN FpM_inverseimage(GEN x, GEN y, GEN p) {
  if (typ(x) != t_MAT) vesk_error(e_TYPE, "inverseimage");
  ulong av = avma;
  switch (typ(y)) {
    case t_COL: {
      GEN z = FpM_invimage(x, y, p);
      return z ? z : empty_mat();
    }
    case t_MAT: {
      long l = lg(y);
      GEN z = alloc_typed((ulong)l, t_MAT);
      for (long j = 1; j < l; j++) {
        GEN c = FpM_invimage(x, comp(y, j), p);
        if (!c) {
          avma = av;
          return empty_mat();
        }
        z[j] = (long)c;
      }
      return z;
    }
    default:
      vesk_error(e_TYPE, "inverseimage");
  }
}

// ---------------------------------------------------------------------------
// Kernels over F_q.

GEN FlxqM_ker(GEN x0, GEN T, ulong p) {
  if (typ(x0) != t_MAT) vesk_error(e_TYPE, "FlxqM_ker");
  long n = lg(x0) - 1;
  if (!n) return empty_mat();
  long m = nrows(x0);
  ulong sv = m ? Flx_varword(mcoef(x0, 1, 1)) : Flx_varword(T);
  ulong av = avma;
  GEN c = alloc_typed((ulong)m + 1, t_VECSMALL), d = alloc_typed((ulong)n + 1, t_VECSMALL);
  for (long i = 1; i <= m; i++) c[i] = 0;
  ulong av1 = avma, lim = gc_limit(av1);
  GEN x = mat_shallow_copy(x0);
  long r = 0;
  for (long k = 1; k <= n; k++) {
    long j = 0;
    for (long i = 1; i <= m && !j; i++) {
      if (c[i]) continue;
      GEN e = Flx_remainder(mcoef(x, i, k), T, p);
      entry(x, i, k) = e;
      if (lg(e) > 2) j = i;
    }
    if (!j) {
      r++;
      d[k] = 0;
      continue;
    }
    c[j] = k;
    d[k] = j;
    GEN q = Flx_negate(Flxq_inv(mcoef(x, j, k), T, p), p);
    entry(x, j, k) = Flx_const(p - 1, sv);
    for (long i = k + 1; i <= n; i++) entry(x, j, i) = Flxq_product(q, mcoef(x, j, i), T, p);
    for (long t = 1; t <= m; t++) {
      if (t == j) continue;
      GEN s = Flx_remainder(mcoef(x, t, k), T, p);
      if (lg(s) == 2) {
        entry(x, t, k) = s;
        continue;
      }
      entry(x, t, k) = Flx_zero_var(sv);
      for (long i = k + 1; i <= n; i++)
        entry(x, t, i) = Flx_plus(mcoef(x, t, i), Flxq_product(s, mcoef(x, j, i), T, p), p);
      if (avma < lim) {
        warn_collect("gauss_pivot_ker. k=%ld, n=%ld", k, n);
        drop_unread_ker(x, k, t, d);
        for (long jj = 1; jj <= n; jj++)
          for (long ii = 1; ii <= m; ii++) {
            GEN e = mcoef(x, ii, jj);
            if (on_stack(e) && (ulong)e < av1) entry(x, ii, jj) = Flx_remainder(e, T, p);
          }
        x = gerepile_copy(av1, x);
      }
    }
  }
  GEN K = alloc_typed((ulong)r + 1, t_MAT);
  for (long k = 1, col = 1; k <= n; k++) {
    if (d[k]) continue;
    GEN v = alloc_typed((ulong)n + 1, t_COL);
    for (long i = 1; i < k; i++)
      v[i] = (long)(d[i] ? Flx_remainder(mcoef(x, d[i], k), T, p) : Flx_zero_var(sv));
    v[k] = (long)Flx_const(1, sv);
    for (long i = k + 1; i <= n; i++) v[i] = (long)Flx_zero_var(sv);
    K[col++] = (long)v;
  }
  return gc_result(av, gdup(K));
}

GEN FqM_ker(GEN x, GEN T, GEN p) {
  if (!T) return FpM_ker(x, p);
  if (typ(x) != t_MAT) vesk_error(e_TYPE, "FqM_ker");
  if (lg(x) == 1) return empty_mat();
  if (!is_word(p)) return Fq_ker_words(x, T, p, 0);
  ulong av = avma, pp = (ulong)p[2];
  GEN Tp = ZX_modp_Flx(T, pp);
  GEN K = FlxqM_ker(FqM_to_FlxM(x, T, p), Tp, pp);
  return gc_result(av, Flx_mat_to_intpol_mat(K));
}

}  // namespace vesk
