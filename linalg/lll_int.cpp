// Exact LLL reduction: the integral Gram-Schmidt data (d_i and the scaled
// coefficients lambda), size reduction and exchange on them with the exact
// test (D - 1) d_(k-1)^2 > D (d_(k-2) d_k + lambda^2), dependent vectors
// collected at the front; the variant for Gram matrices with polynomial
// entries; the scalar products, the small cases and the kernel/image split
// that every LLL front end shares.
#include "linalg/linalg_local.h"

namespace vesk {

using namespace lin;

// ---------------------------------------------------------------------------
// Scalar products.

GEN int_dot(GEN x, GEN y) {
  ulong av = avma;
  long l = lg(x);
  if (l == 1) return gen_0;
  GEN s = x == y ? Z_sqr(comp(x, 1)) : Z_mul(comp(x, 1), comp(y, 1));
  for (long i = 2; i < l; i++) {
    GEN a = comp(x, i);
    if (!sgn(a)) continue;
    s = Z_add(s, x == y ? Z_sqr(a) : Z_mul(a, comp(y, i)));
  }
  return gerepile_int(av, s);
}

GEN gen_dot(GEN x, GEN y) {
  ulong av = avma;
  long l = lg(x);
  if (l == 1) return gen_0;
  GEN s = x == y ? sqr(comp(x, 1)) : gtimes(comp(x, 1), comp(y, 1));
  for (long i = 2; i < l; i++)
    s = gplus(s, x == y ? sqr(comp(x, i)) : gtimes(comp(x, i), comp(y, i)));
  return gc_result(av, s);
}

GEN gram(GEN x) {
  if (typ(x) != t_MAT) vesk_error(e_TYPE, "gram");
  ulong av = avma;
  long n = ncols(x);
  GEN g = alloc_typed((ulong)n + 1, t_MAT);
  for (long j = 1; j <= n; j++) g[j] = (long)alloc_typed((ulong)n + 1, t_COL);
  for (long j = 1; j <= n; j++)
    for (long i = 1; i <= j; i++) {
      GEN s = gen_dot(comp(x, i), comp(x, j));
      entry(g, i, j) = s;
      entry(g, j, i) = s;
    }
  return gc_result(av, g);
}

// ---------------------------------------------------------------------------
// Small cases and the kernel/image split.

static bool zero_column(GEN c) {
  for (long i = 1; i < lg(c); i++)
    if (!gtestzero(comp(c, i))) return false;
  return true;
}

GEN lll_small_case(GEN x, long flag) {
  if (lg(x) == 1) return empty_mat();
  long f = flag & ~LLLF_GRAM;
  if (zero_column(comp(x, 1))) {
    if (f == LLLF_KERNEL) return matid(1);
    if (f == LLLF_IMAGE) return empty_mat();
    return make_vec2(matid(1), empty_mat());
  }
  if (f == LLLF_KERNEL) return empty_mat();
  if (f == LLLF_IMAGE) return matid(1);
  // The image part is a transformation, as for every larger input, also
  // when x is a Gram matrix.
  return make_vec2(empty_mat(), matid(1));
}

GEN lll_split_kernel(GEN h, GEN fl, long flag) {
  long n = lg(h) - 1, k = 1;
  while (k <= n && !fl[k]) k++;
  long f = flag & ~LLLF_GRAM;
  if (f == LLLF_KERNEL) {
    set_lg(h, (ulong)k);
    return h;
  }
  GEN I = alloc_typed((ulong)(n - k + 2), t_MAT);
  for (long j = k; j <= n; j++) I[j - k + 1] = h[j];
  if (f == LLLF_IMAGE) return I;
  GEN K = alloc_typed((ulong)k, t_MAT);
  for (long j = 1; j < k; j++) K[j] = (long)gdup(comp(h, j));
  return make_vec2(K, I);
}

// ---------------------------------------------------------------------------
// Column and row updates with an integer multiplier.

// a + q b for t_INT entries, with the one-word fast paths.
static GEN int_addmul(GEN a, GEN b, GEN q) {
  if (!sgn(b)) return a;
  long s = int_to_word_or_zero(q);
  if (s == 1) return Z_add(a, b);
  if (s == -1) return a == b ? gen_0 : Z_sub(a, b);
  GEN p = s ? Z_mul_sword(s, b) : Z_mul(q, b);
  return sgn(a) ? Z_add(a, p) : p;
}

void int_col_addmul(GEN x, GEN y, GEN q, long rows) {
  long l = rows < lg(x) ? rows + 1 : lg(x);
  for (long i = 1; i < l; i++) x[i] = (long)int_addmul(comp(x, i), comp(y, i), q);
}

// Column k of the Gram matrix G becomes column k + q column l, and row k
// follows, so that G stays the Gram matrix of the transformed vectors.
static void int_gram_addmul(GEN G, long k, long l, GEN q) {
  long n = ncols(G);
  GEN gkk = mcoef(G, k, k), glk = mcoef(G, l, k), gll = mcoef(G, l, l);
  GEN diag = Z_add(gkk, Z_mul(q, Z_add(Z_shift(glk, 1), Z_mul(q, gll))));
  for (long i = 1; i <= n; i++) {
    if (i == k) continue;
    GEN v = int_addmul(mcoef(G, i, k), mcoef(G, i, l), q);
    entry(G, i, k) = v;
    entry(G, k, i) = v;
  }
  entry(G, k, k) = diag;
}

void lll_swap(GEN a, long i, long j) {
  long t = a[i];
  a[i] = a[j];
  a[j] = t;
}

// ---------------------------------------------------------------------------
// The integral core.

namespace {

struct lll_int_state {
  GEN x, d, lambda, h, fl;
  long n, kmax, D;
  bool gram;
  GEN& L(long k, long j) { return entry(lambda, k, j); }
  GEN& dd(long i) { return *(GEN*)&d[i + 1]; }
};

void gs_step_int(lll_int_state& s, long k) {
  for (long j = 1; j <= k; j++) {
    if (j != k && !s.fl[j]) continue;
    ulong av = avma;
    GEN u = s.gram ? mcoef(s.x, k, j) : int_dot(comp(s.x, k), comp(s.x, j));
    for (long i = 1; i < j; i++) {
      if (!s.fl[i]) continue;
      u = Z_divexact(Z_sub(Z_mul(s.dd(i), u), Z_mul(s.L(k, i), s.L(j, i))), s.dd(i - 1));
    }
    u = gc_result(av, u);
    s.L(k, j) = u;
  }
  GEN u = s.L(k, k);
  long sg = sgn(u);
  if (sg < 0) vesk_error(e_NOTDEFINITE);
  if (sg > 0) {
    s.dd(k) = u;
    s.L(k, k) = gen_1;
    s.fl[k] = 1;
  } else {
    s.dd(k) = s.dd(k - 1);
    s.L(k, k) = gen_0;
  }
}

// Size reduction of k by l: q the nearest integer to lambda(k, l) / d_l,
// a half rounding upward.
void reduce_int(lll_int_state& s, long k, long l) {
  GEN dl = s.dd(l), lam = s.L(k, l);
  if (!sgn(lam)) return;
  GEN two_l = Z_shift(lam, 1);
  if (Z_cmp(two_l, Z_neg_copy(dl)) >= 0 && Z_cmp(two_l, dl) < 0) return;
  GEN q = Z_divrem_floor(Z_add(dl, two_l), Z_shift(dl, 1), DIV_QUOT);
  if (!sgn(q)) return;
  q = Z_neg_copy(q);
  if (s.gram)
    int_gram_addmul(s.x, k, l, q);
  else
    int_col_addmul(comp(s.x, k), comp(s.x, l), q, lg(comp(s.x, k)) - 1);
  for (long i = 1; i < l; i++) s.L(k, i) = int_addmul(s.L(k, i), s.L(l, i), q);
  s.L(k, l) = int_addmul(s.L(k, l), dl, q);
  if (s.h) int_col_addmul(comp(s.h, k), comp(s.h, l), q, s.n);
}

// The exchange test at k; on exchange of two independent vectors the new
// d_(k-1) is stored.
bool exchange_test(lll_int_state& s, long k) {
  if (!s.fl[k - 1]) return false;
  if (!s.fl[k]) return true;
  GEN lam = s.L(k, k - 1);
  GEN t = Z_add(Z_mul(s.dd(k - 2), s.dd(k)), Z_sqr(lam));
  GEN lhs = Z_mul_sword(s.D - 1, Z_sqr(s.dd(k - 1)));
  if (Z_cmp(lhs, Z_mul_sword(s.D, t)) <= 0) return false;
  if (debug_level > 3 && k == s.kmax) {
    GEN a = Z_sub(lhs, Z_mul_sword(s.D, Z_sqr(lam)));
    GEN b = Z_mul_sword(s.D, Z_mul(s.dd(k - 2), s.dd(k)));
    err_printf(" (%ld)", Z_expo(a) - Z_expo(b));
  }
  s.dd(k - 1) = Z_divexact(t, s.dd(k - 1));
  return true;
}

// The exchange of vectors k - 1 and k in the Gram-Schmidt data of an
// integral LLL (after the caller swapped the vectors themselves), for
// integers and for any exact entries: the ring R gives mul, sqr, add, sub,
// divexact and is_zero; last is the last row the data has.
template <class S, class R>
void exchange_gs(S& s, long k, GEN dold, long last, const R& ring) {
  for (long j = 1; j < k - 1; j++) {
    GEN t = s.L(k, j);
    s.L(k, j) = s.L(k - 1, j);
    s.L(k - 1, j) = t;
  }
  GEN lam = s.L(k, k - 1);
  if (!s.fl[k]) {
    if (!ring.is_zero(lam)) {
      GEN t = ring.divexact(ring.sqr(lam), dold);
      s.dd(k - 1) = t;
      s.dd(k) = t;
      for (long j = k + 1; j <= last; j++) s.dd(j) = ring.divexact(ring.mul(t, s.dd(j)), dold);
      for (long j = k + 1; j <= last; j++) {
        s.L(j, k - 1) = ring.divexact(ring.mul(lam, s.L(j, k - 1)), dold);
        for (long i = k + 1; i < j; i++) s.L(j, i) = ring.divexact(ring.mul(t, s.L(j, i)), dold);
      }
    } else {
      for (long j = k + 1; j <= last; j++) {
        s.L(j, k) = s.L(j, k - 1);
        s.L(j, k - 1) = gen_0;
      }
      s.dd(k - 1) = s.dd(k - 2);
      s.fl[k] = 1;
      s.fl[k - 1] = 0;
      s.L(k, k) = gen_1;
      s.L(k - 1, k - 1) = gen_0;
    }
    return;
  }
  for (long j = k + 1; j <= last; j++) {
    GEN a = s.L(j, k), b = s.L(j, k - 1);
    s.L(j, k) = ring.divexact(ring.sub(ring.mul(s.dd(k), b), ring.mul(lam, a)), dold);
    s.L(j, k - 1) = ring.divexact(ring.add(ring.mul(lam, b), ring.mul(s.dd(k - 2), a)), dold);
  }
}

struct int_ring {
  GEN mul(GEN a, GEN b) const { return Z_mul(a, b); }
  GEN sqr(GEN a) const { return Z_sqr(a); }
  GEN add(GEN a, GEN b) const { return Z_add(a, b); }
  GEN sub(GEN a, GEN b) const { return Z_sub(a, b); }
  GEN divexact(GEN a, GEN b) const { return Z_divexact(a, b); }
  bool is_zero(GEN a) const { return !sgn(a); }
};

void exchange_int(lll_int_state& s, long k, GEN dold) {
  if (s.h) lll_swap(s.h, k, k - 1);
  lll_swap(s.x, k, k - 1);
  if (s.gram)
    for (long j = 1; j <= s.n; j++) lll_swap(comp(s.x, j), k, k - 1);
  exchange_gs(s, k, dold, s.kmax, int_ring{});
}

void collect_int(ulong av, lll_int_state& s, const char* what) {
  if (debugmem_level > 1) vesk_warn(e_WARNMEM, what, s.kmax);
  if (s.h)
    gerepile_all(av, 4, &s.x, &s.d, &s.lambda, &s.h);
  else
    gerepile_all(av, 3, &s.x, &s.d, &s.lambda);
}

}  // namespace

GEN lllint_marked(long* marked, GEN x, long D, long gram, GEN* hout, GEN* flout, GEN* dout) {
  if (typ(x) != t_MAT) vesk_error(e_TYPE, "lllint");
  long n = ncols(x);
  GEN fl = alloc_typed((ulong)n + 1, t_VECSMALL);
  for (long i = 1; i <= n; i++) fl[i] = 0;
  if (flout) *flout = fl;
  if (n < 2) return nullptr;
  if (gram && nrows(x) != n) vesk_error(e_NOTSQUARE, "lllint");
  for (long j = 1; j <= n; j++)
    for (long i = 1; i < lg(comp(x, j)); i++)
      if (typ(mcoef(x, i, j)) != t_INT) vesk_error(e_TYPE, "lllint_marked");
  ulong av = avma, lim = gc_limit(av);
  lll_int_state s;
  s.n = n;
  s.D = D;
  s.gram = gram != 0;
  s.fl = fl;
  s.x = mat_shallow_copy(x);
  s.d = alloc_typed((ulong)n + 2, t_COL);
  s.d[1] = (long)gen_1;
  for (long i = 2; i <= n + 1; i++) s.d[i] = (long)gen_0;
  s.lambda = zero_mat_fresh(n, n);
  s.h = hout ? matid(n) : nullptr;
  long mark = marked ? *marked : 0;
  if (debug_level > 5) err_printf("k = ");
  gs_step_int(s, 1);
  s.kmax = 1;
  long k = 2;
  while (k <= n) {
    if (k > s.kmax) {
      if (debug_level > 3) err_printf("K%ld ", k);
      gs_step_int(s, k);
      s.kmax = k;
    }
    if (k != mark) reduce_int(s, k, k - 1);
    GEN dold = s.dd(k - 1);
    if (exchange_test(s, k)) {
      exchange_int(s, k, dold);
      if (mark == k) mark = k - 1;
      else if (mark == k - 1) mark = k;
      if (k > 2) k--;
    } else {
      if (k != mark)
        for (long l = k - 2; l >= 1; l--) {
          reduce_int(s, k, l);
          if (low_stack(lim)) collect_int(av, s, "lllint[1], kmax = %ld");
        }
      k++;
    }
    if (low_stack(lim)) collect_int(av, s, "lllint[2], kmax = %ld");
  }
  if (debug_level > 3) err_printf("\n");
  if (dout) *dout = s.d;
  if (marked) *marked = mark;
  if (hout) {
    *hout = s.h;
    return s.h;
  }
  return s.x;
}

GEN lllint_full(GEN x, long D, long gram, GEN* hout, GEN* flout, GEN* dout) {
  return lllint_marked(nullptr, x, D, gram, hout, flout, dout);
}

GEN lllint_param(GEN x, long D) {
  if (typ(x) == t_MAT && lg(x) < 3) return x;
  ulong av = avma;
  GEN fl;
  GEN y = lllint_marked(nullptr, x, D, 0, nullptr, &fl, nullptr);
  return gc_result(av, lll_split_kernel(y, fl, LLLF_IMAGE));
}

// The older integral commands: the transformation split by the flag.
static GEN lllint_command(GEN x, long flag) {
  if (typ(x) != t_MAT) vesk_error(e_TYPE, "lllint");
  if (lg(x) < 3) return lll_small_case(x, flag);
  ulong av = avma;
  GEN h = nullptr, fl = nullptr;
  lllint_marked(nullptr, x, 100, flag & LLLF_GRAM, &h, &fl, nullptr);
  return gc_result(av, lll_split_kernel(h, fl, flag));
}

GEN lllint(GEN x) { return lllint_command(x, LLLF_IMAGE); }
GEN lllkerim(GEN x) { return lllint_command(x, LLLF_BOTH); }
GEN lllgramint(GEN x) { return lllint_command(x, LLLF_IMAGE | LLLF_GRAM); }
GEN lllgramkerim(GEN x) { return lllint_command(x, LLLF_BOTH | LLLF_GRAM); }

// ---------------------------------------------------------------------------
// Gram matrices with polynomial entries.

namespace {

// The size of an entry: 2 for zero, 3 for a non-zero scalar, the length
// (degree + 3) for a polynomial.
long deg_measure(GEN x) {
  if (gtestzero(x)) return 2;
  return typ(x) <= t_POLMOD ? 3 : lg(x);
}

struct lll_gen_state {
  GEN d, lambda, h, fl;
  long n;
  GEN& L(long k, long j) { return entry(lambda, k, j); }
  GEN& dd(long i) { return *(GEN*)&d[i + 1]; }
};

void gs_all_gen(lll_gen_state& s, GEN x) {
  for (long k = 1; k <= s.n; k++) {
    GEN u = gen_0;
    for (long j = 1; j <= k; j++) {
      if (j != k && !s.fl[j]) continue;
      u = mcoef(x, k, j);
      if (typ(u) > t_POL) vesk_error(e_TYPE, "incrementalGSgen");
      for (long i = 1; i < j; i++)
        if (s.fl[i])
          u = gdivexact(gminus(gtimes(s.dd(i), u), gtimes(s.L(k, i), s.L(j, i))), s.dd(i - 1));
      s.L(k, j) = u;
    }
    if (!gtestzero(u)) {
      s.dd(k) = u;
      s.L(k, k) = gen_1;
      s.fl[k] = 1;
    } else {
      s.dd(k) = s.dd(k - 1);
    }
  }
}

// Returns true when the reduction changed vector k.
bool reduce_gen(lll_gen_state& s, long k, long l) {
  GEN lam = s.L(k, l), b = s.dd(l);
  if (deg_measure(b) > deg_measure(lam)) return false;
  GEN q = negation(gquotient_euclid(lam, b));
  // A zero quotient (a scalar smaller than d_l) changes nothing and must
  // not count as a reduction, or two vectors would be exchanged forever.
  if (gtestzero(q)) return false;
  GEN hk = comp(s.h, k), hl = comp(s.h, l);
  for (long i = 1; i <= s.n; i++) hk[i] = (long)gplus(comp(hk, i), gtimes(q, comp(hl, i)));
  for (long i = 1; i < l; i++) s.L(k, i) = gplus(s.L(k, i), gtimes(q, s.L(l, i)));
  s.L(k, l) = gplus(s.L(k, l), gtimes(q, b));
  return true;
}

struct gen_ring {
  GEN mul(GEN a, GEN b) const { return gtimes(a, b); }
  GEN sqr(GEN a) const { return vesk::sqr(a); }
  GEN add(GEN a, GEN b) const { return gplus(a, b); }
  GEN sub(GEN a, GEN b) const { return gminus(a, b); }
  GEN divexact(GEN a, GEN b) const { return gdivexact(a, b); }
  bool is_zero(GEN a) const { return gtestzero(a); }
};

void exchange_gen(lll_gen_state& s, long k, GEN dold) {
  lll_swap(s.h, k, k - 1);
  exchange_gs(s, k, dold, s.n, gen_ring{});
}

}  // namespace

GEN lllgramallgen(GEN x, long flag) {
  if (typ(x) != t_MAT) vesk_error(e_TYPE, "lllgramallgen");
  if (lg(x) < 3) return lll_small_case(x, flag);
  long n = ncols(x);
  if (nrows(x) != n) vesk_error(e_NOTSQUARE, "lllgramallgen");
  ulong av = avma, lim = gc_limit(av);
  lll_gen_state s;
  s.n = n;
  s.fl = alloc_typed((ulong)n + 1, t_VECSMALL);
  for (long i = 1; i <= n; i++) s.fl[i] = 0;
  s.d = alloc_typed((ulong)n + 2, t_COL);
  s.d[1] = (long)gen_1;
  for (long i = 2; i <= n + 1; i++) s.d[i] = (long)gen_0;
  s.lambda = zero_mat_fresh(n, n);
  s.h = matid(n);
  gs_all_gen(s, x);
  long k = 2;
  bool r = false;
  while (k <= n) {
    if (reduce_gen(s, k, k - 1)) r = true;
    bool ex = false;
    if (s.fl[k - 1]) {
      GEN dold = s.dd(k - 1);
      if (!s.fl[k]) {
        ex = true;
      } else {
        GEN t = gplus(gtimes(s.dd(k - 2), s.dd(k)), sqr(s.L(k, k - 1)));
        long s1 = deg_measure(sqr(dold)), s2 = deg_measure(t);
        if (s1 > s2 || (s1 == s2 && r)) {
          ex = true;
          r = s1 != s2;
          s.dd(k - 1) = gdivexact(t, dold);
        }
      }
      if (ex) {
        exchange_gen(s, k, dold);
        if (k > 2) k--;
      }
    }
    if (!ex) {
      for (long l = k - 2; l >= 1; l--)
        if (reduce_gen(s, k, l)) r = true;
      k++;
    }
    if (low_stack(lim)) {
      if (debugmem_level > 1) vesk_warn(e_WARNMEM, "lllgramallgen");
      gerepile_all(av, 3, &s.d, &s.lambda, &s.h);
    }
  }
  return gc_result(av, lll_split_kernel(s.h, s.fl, flag));
}

GEN lllgramgen(GEN x) { return lllgramallgen(x, LLLF_IMAGE); }
GEN lllgramkerimgen(GEN x) { return lllgramallgen(x, LLLF_BOTH); }

static GEN lllgen_flag(GEN x, long flag) {
  ulong av = avma;
  return gc_result(av, lllgramallgen(gram(x), flag));
}
GEN lllgen(GEN x) { return lllgen_flag(x, LLLF_IMAGE); }
GEN lllkerimgen(GEN x) { return lllgen_flag(x, LLLF_BOTH); }

}  // namespace vesk
