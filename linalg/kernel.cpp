// Pivot structure of a matrix by elimination over a field of objects,
// modulo p and over F_q, and what follows from it: kernels (also over the
// integers without denominators, and of x - a Id), one dependency, images,
// the columns left out of the image, supplements and inverse images.
#include <algorithm>

#include "linalg/linalg_local.h"
#include "polynomials/modp.h"

namespace vesk {

using namespace lin;

// ---------------------------------------------------------------------------
// Pivot search.

// y negligible against ref: zero, or a real with fewer significant bits
// than the distance between the two exponents.
static bool negligible(GEN y, long eref) {
  if (gtestzero(y)) return true;
  if (typ(y) != t_REAL) return false;
  return eref - expo(y) > 32 * (lg(y) - 2);
}

// Accepts the inexact candidate y found where the matrix held ref0 before
// elimination (the column col0 serves when ref0 is an exact zero).
static bool accept_candidate(GEN y, GEN ref0, GEN col0) {
  long eref = gtestexact0(ref0) ? gexpo(col0) : gexpo(ref0);
  if (typ(y) == t_COMPLEX) return !negligible(comp(y, 1), eref) || !negligible(comp(y, 2), eref);
  return !negligible(y, eref);
}

// The pivot row of column k (of the working matrix x) among the free rows
// (c[i] == 0), or 0; x0 is the matrix before elimination and k0 the column
// of x0 that column k came from.
static long find_pivot(GEN x, long k, GEN c, long inexact, GEN x0, long k0) {
  long m = nrows(x);
  if (!inexact) {
    for (long i = 1; i <= m; i++)
      if (!c[i] && !gtestzero(mcoef(x, i, k))) return i;
    return 0;
  }
  long best = 0, e = EXPO_EXACT;
  for (long i = 1; i <= m; i++) {
    if (c[i]) continue;
    GEN y = mcoef(x, i, k);
    if (gtestexact0(y)) continue;
    long f = gexpo(y);
    if (!best || f > e) {
      best = i;
      e = f;
    }
  }
  if (!best) return 0;
  return accept_candidate(mcoef(x, best, k), mcoef(x0, best, k0), comp(x0, k0)) ? best : 0;
}

static GEN zero_marks(long m) {
  GEN c = alloc_typed((ulong)m + 1, t_VECSMALL);
  for (long i = 1; i <= m; i++) c[i] = 0;
  return c;
}

static long* new_pivot_block(long n, pivot_record& pr) {
  pr.release();
  pr.d = (long*)vesk_malloc((size_t)(n + 1) * sizeof(long));
  for (long k = 0; k <= n; k++) pr.d[k] = 0;
  pr.r = 0;
  return pr.d;
}

// ---------------------------------------------------------------------------
// Pivot records: one elimination, over a field of objects, modulo p and
// over F_q.

// Column order of an inexact elimination: columns without reals first, the
// others by decreasing exponent; stable.
static void inexact_order(GEN x, long* perm) {
  long n = lg(x) - 1;
  long* key = (long*)vesk_malloc((size_t)(n + 1) * sizeof(long));
  scope_exit fk([&] { vesk_free(key); });
  for (long k = 1; k <= n; k++) {
    GEN c = comp(x, k);
    key[k] = has_real_component(c) ? -gexpo(c) : EXPO_EXACT;
    perm[k - 1] = k;
  }
  std::stable_sort(perm, perm + n, [&](long a, long b) { return key[a] < key[b]; });
}

// The elimination behind a pivot record, over the ring R, which gives:
//   prepare(x0, perm)      the order of elimination of the columns (perm
//                          holds 1..n on entry);
//   pivot(x, k, c, x0, k0) the pivot row of column k among the free rows,
//                          or 0 (k0 the column of x0 it came from);
//   neg_inverse(a)         -1/a;
//   scale(q, a)            q a, an entry of the pivot row;
//   read(a)                an entry as a multiplier of the pivot row;
//   is_zero(s)             of such a multiplier.
template <class R>
static void pivot_elimination(GEN x0, pivot_record& pr, const char* name, R ring) {
  if (typ(x0) != t_MAT) vesk_error(e_TYPE, name);
  pr.release();
  pr.r = 0;
  long n = lg(x0) - 1;
  if (!n) return;
  ulong av = avma;
  long m = nrows(x0);
  long* d = new_pivot_block(n, pr);
  long* perm = (long*)vesk_malloc((size_t)n * sizeof(long));
  scope_exit fp([&] { vesk_free(perm); });
  for (long k = 0; k < n; k++) perm[k] = k + 1;
  ring.prepare(x0, perm);
  GEN c = zero_marks(m);
  ulong av1 = avma, lim = gc_limit(av1);
  GEN x = alloc_typed((ulong)n + 1, t_MAT);  // columns in the order of the elimination
  for (long k = 1; k <= n; k++) x[k] = (long)gdup_shallow(comp(x0, perm[k - 1]));
  const ulong skel = avma;
  long r = 0;
  for (long k = 1; k <= n; k++) {
    long k0 = perm[k - 1];
    long j = ring.pivot(x, k, c, x0, k0);
    if (!j) {
      r++;
      d[k0] = 0;
      continue;
    }
    c[j] = k;
    d[k0] = j;
    GEN q = ring.neg_inverse(mcoef(x, j, k));
    for (long i = k + 1; i <= n; i++) entry(x, j, i) = ring.scale(q, mcoef(x, j, i));
    for (long t = 1; t <= m; t++) {
      if (c[t]) continue;
      GEN s = ring.read(mcoef(x, t, k));
      entry(x, t, k) = gen_0;
      if (ring.is_zero(s)) continue;
      for (long i = k + 1; i <= n; i++)
        entry(x, t, i) = gplus(mcoef(x, t, i), gtimes(s, mcoef(x, j, i)));
      if (avma < lim) {
        warn_collect("gauss_pivot. k=%ld, n=%ld", k, n);
        drop_unread_pivot(x, k, t, j, c);
        collect_entries_in_place(x, skel);
      }
    }
    for (long i = k; i <= n; i++) entry(x, j, i) = gen_0;
  }
  pr.r = r;
  avma = av;
}

// Over a field of objects: an inexact matrix is eliminated in the order of
// inexact_order, with pivots chosen by size.
struct field_pivot {
  long inexact = 0;
  void prepare(GEN x0, long* perm) {
    inexact = mat_is_inexact(x0);
    if (inexact) inexact_order(x0, perm);
  }
  long pivot(GEN x, long k, GEN c, GEN x0, long k0) const { return find_pivot(x, k, c, inexact, x0, k0); }
  GEN neg_inverse(GEN a) const { return negation(inverse(a)); }
  GEN scale(GEN q, GEN a) const { return gtimes(q, a); }
  GEN read(GEN a) const { return a; }
  bool is_zero(GEN s) const { return gtestexact0(s); }
};

static void intmod_pivots(GEN x0, GEN p, pivot_record& pr);

void gauss_pivot(GEN x0, pivot_record& pr) {
  // Residues modulo one prime: the same first nonzero pivots, found on the
  // residues by the word or multi-word elimination.
  if (GEN p = intmod_mat_prime(x0)) return intmod_pivots(x0, p, pr);
  pivot_elimination(x0, pr, "gauss_pivot", field_pivot{});
}

// ---------------------------------------------------------------------------
// Pivot record modulo p (T null) and over F_q: entries are reduced as they
// are read, the first nonzero one is the pivot.

struct fq_pivot {
  GEN T, p;
  GEN red(GEN y) const { return T ? Fq_modpT(y, T, p) : Z_mod(y, p); }
  void prepare(GEN, long*) const {}
  long pivot(GEN x, long k, GEN c, GEN, long) const {
    for (long i = 1; i < lg(c); i++) {
      if (c[i]) continue;
      GEN y = red(mcoef(x, i, k));
      entry(x, i, k) = y;
      if (!is_zero(y)) return i;
    }
    return 0;
  }
  GEN neg_inverse(GEN a) const { return T ? Fq_neg(Fq_inverse(a, T, p), T, p) : Z_sub(p, Fp_invert(a, p)); }
  GEN scale(GEN q, GEN a) const { return T ? Fq_times(q, red(a), T, p) : Z_mod(Z_mul(q, a), p); }
  GEN read(GEN a) const { return red(a); }
  bool is_zero(GEN y) const { return T ? fq_is_zero(y) : sgn(y) == 0; }
};

static void intmod_pivots(GEN x0, GEN p, pivot_record& pr) {
  ulong av = avma;
  GEN x = intmod_mat_lift(x0);
  if (is_word_modulus(p)) {
    long n = lg(x) - 1;
    long* d = new_pivot_block(n, pr);
    pr.r = n - Flm_pivots(intmat_to_Flm(x, (ulong)p[2]), (ulong)p[2], d);
  } else {
    pivot_elimination(x, pr, "gauss_pivot", fq_pivot{nullptr, p});
  }
  avma = av;
}

void FpM_gauss_pivot(GEN x, GEN p, pivot_record& pr) {
  if (!p) return gauss_pivot(x, pr);
  pivot_elimination(x, pr, "FpM_gauss_pivot", fq_pivot{nullptr, p});
}

void FqM_gauss_pivot(GEN x, GEN T, GEN p, pivot_record& pr) {
  if (!T) return FpM_gauss_pivot(x, p, pr);
  pivot_elimination(x, pr, "FqM_gauss_pivot", fq_pivot{T, p});
}

// ---------------------------------------------------------------------------
// Kernels.

GEN gauss_pivot_ker(GEN x0, GEN a) {
  if (typ(x0) != t_MAT) vesk_error(e_TYPE, "gauss_pivot");
  long n = lg(x0) - 1;
  if (!n) return empty_mat();
  long m = nrows(x0);
  if (a && m != n) vesk_error(e_CONSIST, "gauss_pivot_ker");
  ulong av = avma;
  // x - a Id is the matrix eliminated: its exactness and its entries before
  // elimination decide the pivots (an eigenvalue known to the precision
  // makes an exact matrix inexact).
  if (a) {
    GEN xa = mat_shallow_copy(x0);
    for (long k = 1; k <= n; k++) entry(xa, k, k) = gminus(mcoef(xa, k, k), a);
    x0 = xa;
  }
  long inexact = mat_is_inexact(x0);
  GEN c = zero_marks(m), d = zero_marks(n);
  ulong av1 = avma, lim = gc_limit(av1);
  GEN x = mat_shallow_copy(x0);
  long r = 0;
  for (long k = 1; k <= n; k++) {
    long j = find_pivot(x, k, c, inexact, x0, k);
    if (!j) {
      r++;
      continue;
    }
    c[j] = k;
    d[k] = j;
    GEN q = negation(inverse(mcoef(x, j, k)));
    entry(x, j, k) = gen_m1;
    for (long i = k + 1; i <= n; i++) entry(x, j, i) = gtimes(q, mcoef(x, j, i));
    for (long t = 1; t <= m; t++) {
      if (t == j) continue;
      GEN s = mcoef(x, t, k);
      entry(x, t, k) = gen_0;
      if (gtestexact0(s)) continue;
      for (long i = k + 1; i <= n; i++)
        entry(x, t, i) = gplus(mcoef(x, t, i), gtimes(s, mcoef(x, j, i)));
      if (avma < lim) {
        warn_collect("gauss_pivot_ker. k=%ld, n=%ld", k, n);
        drop_unread_ker(x, k, t, d);
        x = gerepile_copy(av1, x);
      }
    }
  }
  GEN K = alloc_typed((ulong)r + 1, t_MAT);
  for (long k = 1, col = 1; k <= n; k++) {
    if (d[k]) continue;
    GEN v = alloc_typed((ulong)n + 1, t_COL);
    for (long i = 1; i < k; i++) v[i] = (long)(d[i] ? mcoef(x, d[i], k) : gen_0);
    v[k] = (long)gen_1;
    for (long i = k + 1; i <= n; i++) v[i] = (long)gen_0;
    K[col++] = (long)v;
  }
  return gc_result(av, gdup(K));
}

GEN ker(GEN x) { return gauss_pivot_ker(x, nullptr); }

GEN keri(GEN x0) {
  if (typ(x0) != t_MAT) vesk_error(e_TYPE, "keri");
  long n = lg(x0) - 1;
  if (!n) return empty_mat();
  long m = nrows(x0);
  ulong av = avma;
  GEN c = zero_marks(m), d = zero_marks(n);
  GEN piv = alloc_typed((ulong)n + 1, t_VEC);  // P kept for each kernel column
  for (long k = 1; k <= n; k++) piv[k] = (long)gen_0;
  ulong av1 = avma, lim = gc_limit(av1);
  GEN x = mat_shallow_copy(x0), P = gen_1;
  long r = 0;
  for (long k = 1; k <= n; k++) {
    long j = 0;
    for (long i = 1; i <= m && !j; i++)
      if (!c[i] && !gtestzero(mcoef(x, i, k))) j = i;
    if (!j) {
      r++;
      piv[k] = (long)P;
      continue;
    }
    c[j] = k;
    d[k] = j;
    GEN Pp = P;
    P = mcoef(x, j, k);
    for (long t = 1; t <= m; t++) {
      if (t == j) continue;
      GEN s = mcoef(x, t, k);
      for (long i = k + 1; i <= n; i++) {
        GEN v = gminus(gtimes(P, mcoef(x, t, i)), gtimes(s, mcoef(x, j, i)));
        entry(x, t, i) = gdivexact(v, Pp);
      }
      if (avma < lim) {
        warn_collect("gauss_pivot_ker. k=%ld, n=%ld", k, n);
        drop_unread_ker(x, k, t, d);
        GEN* vars[] = {&x, &P, &Pp, &piv};
        gerepile_many(av1, vars, 4);
      }
    }
  }
  if (!r) {
    avma = av;
    return empty_mat();
  }
  GEN K = alloc_typed((ulong)r + 1, t_MAT);
  for (long k = 1, col = 1; k <= n; k++) {
    if (d[k]) continue;
    GEN v = alloc_typed((ulong)n + 1, t_COL);
    for (long i = 1; i < k; i++) v[i] = (long)(d[i] ? mcoef(x, d[i], k) : gen_0);
    v[k] = (long)negation(comp(piv, k));
    for (long i = k + 1; i <= n; i++) v[i] = (long)gen_0;
    K[col++] = (long)v;
  }
  return gc_result(av, gdup(K));
}

GEN matker(GEN x, long flag) { return flag ? keri(x) : ker(x); }

GEN deplin(GEN x0, long prec) {
  (void)prec;
  ulong av = avma;
  GEN x;
  switch (typ(x0)) {
    case t_MAT: x = x0; break;
    case t_VEC: x = Mat(x0); break;
    default: vesk_error(e_TYPE, "deplin");
  }
  long n = lg(x) - 1;
  if (!n) vesk_error(e_MISC, "empty matrix in deplin");
  long m = nrows(x);
  x = mat_shallow_copy(x);
  GEN used = zero_marks(m), l = zero_marks(n);
  GEN p = alloc_typed((ulong)n + 1, t_VEC);
  for (long k = 1; k <= n; k++) {
    for (long i = 1; i < k; i++) {
      GEN q = negation(mcoef(x, l[i], k)), pi = comp(p, i);
      for (long j = 1; j <= m; j++) {
        if (j == l[i]) continue;
        entry(x, j, k) = gplus(gtimes(pi, mcoef(x, j, k)), gtimes(q, mcoef(x, j, i)));
      }
    }
    long j = 0;
    for (long t = 1; t <= m && !j; t++)
      if (!used[t] && !gtestzero(mcoef(x, t, k))) j = t;
    if (j) {
      used[j] = 1;
      l[k] = j;
      p[k] = (long)mcoef(x, j, k);
      continue;
    }
    GEN y = zero_col(n);
    if (k == 1) {
      y[1] = (long)gen_1;
      return gc_result(av, gdup(y));
    }
    GEN prod = gen_1;
    y[1] = (long)mcoef(x, l[1], k);
    prod = comp(p, 1);
    for (long i = 2; i < k; i++) {
      y[i] = (long)gtimes(mcoef(x, l[i], k), prod);
      prod = gtimes(prod, comp(p, i));
    }
    y[k] = (long)negation(prod);
    GEN cnt = content(y);
    return gc_result(av, gquotient(y, cnt));
  }
  avma = av;
  return zero_col(n);
}

// ---------------------------------------------------------------------------
// Images and supplements.

GEN image(GEN x) {
  pivot_record pr;
  gauss_pivot(x, pr);
  if (!pr.r) return gdup(x);
  long n = lg(x) - 1, k = 1;
  GEN z = alloc_typed((ulong)(n - pr.r) + 1, t_MAT);
  for (long j = 1; j <= n; j++)
    if (pr.d[j]) z[k++] = (long)gdup(comp(x, j));
  return z;
}

GEN matimagecompl(GEN x) {
  pivot_record pr;
  gauss_pivot(x, pr);
  long n = lg(x) - 1, k = 1;
  GEN z = alloc_typed((ulong)pr.r + 1, t_VEC);
  for (long j = 1; j <= n; j++)
    if (!pr.d[j]) z[k++] = (long)int_from_word(j);
  return z;
}

GEN suppl(GEN x, pivot_record& pr) {
  long n = lg(x) - 1;
  if (!n) vesk_error(e_MISC, "empty matrix in suppl");
  long m = nrows(x);
  if (n == m && !pr.r) {
    pr.release();
    return gdup(x);
  }
  ulong av = avma;
  GEN usedrow = zero_marks(m);
  for (long j = 1; j <= n; j++)
    if (pr.d[j]) usedrow[pr.d[j]] = 1;
  GEN z = alloc_typed((ulong)m + 1, t_MAT);
  long k = 1;
  for (long j = 1; j <= n; j++)
    if (pr.d[j]) z[k++] = (long)comp(x, j);
  for (long i = 1; i <= m; i++)
    if (!usedrow[i]) z[k++] = (long)unit_col(m, i);
  pr.release();
  return gc_result(av, gdup(z));
}

GEN matsupplement(GEN x) {
  pivot_record pr;
  gauss_pivot(x, pr);
  return suppl(x, pr);
}

GEN FpM_suppl(GEN x, GEN p) {
  pivot_record pr;
  FpM_gauss_pivot(x, p, pr);
  return suppl(x, pr);
}

GEN FqM_suppl(GEN x, GEN T, GEN p) {
  pivot_record pr;
  FqM_gauss_pivot(x, T, p, pr);
  return suppl(x, pr);
}

GEN image2(GEN x) {
  if (typ(x) != t_MAT) vesk_error(e_TYPE, "image2");
  long n = lg(x) - 1;
  if (!n) return gdup(x);
  ulong av = avma;
  GEN K = gauss_pivot_ker(x, nullptr), S;
  long r = lg(K) - 1;
  if (!r)
    S = matid(n);
  else {
    pivot_record pr;
    gauss_pivot(K, pr);
    S = suppl(K, pr);
  }
  GEN z = alloc_typed((ulong)(n - r) + 1, t_MAT);
  for (long j = r + 1; j <= n; j++) z[j - r] = (long)gtimes(x, comp(S, j));
  return gc_result(av, z);
}

GEN matimage(GEN x, long flag) {
  switch (flag) {
    case 0: return image(x);
    case 1: return image2(x);
    default: vesk_error(e_FLAG, "matimage");
  }
}

// ---------------------------------------------------------------------------
// Inverse images.

// Over a field of objects.
struct field_invimage {
  GEN ker(GEN m) const { return gauss_pivot_ker(m, nullptr); }
  GEN reduce(GEN e) const { return e; }
  bool is_zero(GEN e) const { return gtestzero(e); }
  GEN divisor(GEN e) const { return negation(e); }
  GEN over(GEN c, GEN f) const { return gquotient(c, f); }
};

GEN inverseimage_col(GEN x, GEN v) { return invimage_col(x, v, "inverseimage", field_invimage{}); }

GEN matinverseimage(GEN x, GEN y) { return invimage_cols(x, y, inverseimage_col); }

GEN rows_by_dependence(GEN x, long* rr) {
  ulong av = avma;
  pivot_record pr;
  gauss_pivot(shallowtrans(x), pr);
  avma = av;
  long m = lg(x) == 1 ? 0 : nrows(x);
  GEN z = alloc_typed((ulong)m + 1, t_VECSMALL);
  long k = 1;
  for (long i = 1; i <= m; i++)
    if (!pr.d[i]) z[k++] = i;
  *rr = k - 1;
  for (long i = 1; i <= m; i++)
    if (pr.d[i]) z[k++] = i;
  return z;
}

}  // namespace vesk
