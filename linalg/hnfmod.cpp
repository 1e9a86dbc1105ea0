// Hermite normal form of an integer lattice known to contain D Z^m (D a
// multiple of its determinant, or D Id a part of the lattice): every
// entry outside the current row is kept below D, so the cost does not
// depend on the size of the unreduced form.  And the form by lattice
// reduction, whose transformation matrix stays small.
#include "arith/arith.h"
#include "linalg/linalg_local.h"
#include "polynomials/modp.h"

namespace vesk {

using namespace lin;

static void swap_words(GEN a, long i, long j) {
  long t = a[i];
  a[i] = a[j];
  a[j] = t;
}

static GEN trem(GEN x, GEN D) { return Z_divrem(x, D, DIV_REM); }

// Entries of rows 1..r of column j longer than l words, reduced modulo D.
static void shorten_col(GEN x, long j, long r, GEN D, long l) {
  GEN c = comp(x, j);
  for (long t = 1; t <= r; t++)
    if (lgefint(comp(c, t)) > l) c[t] = (long)trem(comp(c, t), D);
}

static void col_mod_upper(GEN c, long r, GEN u, GEN D) {
  for (long t = 1; t <= r; t++) c[t] = (long)Z_mod(Z_mul(u, comp(c, t)), D);
}

static GEN insert_col(GEN x, long pos, GEN c) {
  long l = lg(x);
  GEN z = alloc_typed((ulong)l + 1, t_MAT);
  for (long j = 1; j < pos; j++) z[j] = x[j];
  z[pos] = (long)c;
  for (long j = pos; j < l; j++) z[j + 1] = x[j];
  return z;
}

static GEN scaled_unit(long m, long i, GEN D) {
  GEN c = zero_col(m);
  c[i] = (long)D;
  return c;
}

// Triangularisation modulo D, row by row from the bottom.
static GEN hnfmod_triangulate(GEN x, GEN D, bool modid, long* pldef, ulong av, ulong lim) {
  long m = nrows(x), n = lg(x) - 1, ldef = m > n ? m - n : 0, l = lgefint(D);
  long def = n;
  for (long i = m; i > ldef; i--) {
    entry(x, i, def) = trem(mcoef(x, i, def), D);
    for (long j = def - 1; j >= 1; j--) {
      entry(x, i, j) = trem(mcoef(x, i, j), D);
      if (!sgn(mcoef(x, i, j))) continue;
      long k = j == 1 ? def : j - 1;
      entry(x, i, k) = trem(mcoef(x, i, k), D);
      ZC_elem(mcoef(x, i, j), mcoef(x, i, k), x, nullptr, j, k);
      shorten_col(x, j, i - 1, D, l);
      shorten_col(x, k, i - 1, D, l);
      if (avma < lim) {
        warn_collect("allhnfmod[1]. i=%ld", i, 0);
        GEN* vars[] = {&x};
        gerepile_many(av, vars, 1);
      }
    }
    if (modid && !sgn(mcoef(x, i, def))) {
      x = insert_col(x, def + 1, scaled_unit(m, i, D));
      if (ldef) ldef--;
    } else {
      def--;
    }
  }
  *pldef = ldef;
  return x;
}

// The pivots made gcd(pivot, D), D divided down as the rows go up.
static void hnfmod_pivots(GEN x, GEN D) {
  long m = lg(x) - 1;
  for (long i = m; i >= 1; i--) {
    GEN u, v, d = bezout(mcoef(x, i, i), D, &u, &v);
    GEN c = comp(x, i);
    c[i] = (long)d;
    col_mod_upper(c, i - 1, u, D);
    if (i > 1) D = Z_divexact(D, d);
  }
}

// The same when D Id is part of the lattice: a pivot d below D brings the
// extra lattice vector (D/d) column i, eliminated in the spare slot.
static void hnfmodid_pivots(GEN& w, GEN D, ulong av, ulong lim) {
  long m = lg(w) - 2;
  for (long i = m; i >= 1; i--) {
    GEN u, v, d = bezout(mcoef(w, i, i), D, &u, &v);
    GEN c = comp(w, i);
    c[i] = (long)d;
    if (gtestone(d)) {
      col_mod_upper(c, i - 1, u, D);
      continue;
    }
    GEN s = zero_col(m), Dd = Z_equal(D, d) ? nullptr : Z_divexact(D, d);
    for (long t = 1; t < i; t++) {
      GEN e = Z_mod(comp(c, t), d);
      s[t] = (long)(Dd ? Z_mul(e, Dd) : e);
    }
    w[m + 1] = (long)s;
    col_mod_upper(c, i - 1, u, D);
    // Down to row 1: a spare entry left in a row whose pivot is D would be
    // a lattice vector the form loses.
    for (long j = i - 1; j >= 1; j--) {
      if (!sgn(mcoef(w, j, m + 1))) continue;
      ZC_elem(mcoef(w, j, m + 1), mcoef(w, j, j), w, nullptr, m + 1, j);
      for (long t = 1; t < j; t++) {
        entry(w, t, m + 1) = Z_mod(mcoef(w, t, m + 1), D);
        entry(w, t, j) = Z_mod(mcoef(w, t, j), D);
      }
      if (avma < lim) {
        warn_collect("allhnfmod[2]. i=%ld", i, 0);
        GEN* vars[] = {&w};
        gerepile_many(av, vars, 1);
      }
    }
  }
}

static void hnfmod_offdiagonal(GEN& x, GEN D, bool modid, ulong av, ulong lim) {
  long m = lg(x) - 1;
  GEN b = alloc_typed((ulong)m + 1, t_VEC);
  GEN p = gen_1;
  for (long i = 1; i <= m; i++) {
    p = modid ? D : Z_mul(p, mcoef(x, i, i));
    b[i] = (long)p;
  }
  for (long i = m - 1; i >= 1; i--) {
    GEN piv = mcoef(x, i, i), bound = comp(b, i);
    long l = lgefint(bound);
    for (long j = i + 1; j <= m; j++) {
      GEN q = Z_divrem_floor(mcoef(x, i, j), piv, DIV_QUOT);
      if (!sgn(q)) continue;
      GEN cj = comp(x, j), ci = comp(x, i);
      GEN z = alloc_typed((ulong)lg(cj), t_COL);
      for (long t = 1; t < lg(cj); t++) {
        GEN e = Z_sub(comp(cj, t), Z_mul(q, comp(ci, t)));
        if (t < i && lgefint(e) > l) e = trem(e, bound);
        z[t] = (long)e;
      }
      x[j] = (long)z;
    }
    if (avma < lim) {
      warn_collect("allhnfmod[2]. i=%ld", i, 0);
      GEN* vars[] = {&x, &b};
      gerepile_many(av, vars, 2);
    }
  }
}

GEN allhnfmod(GEN x, GEN D, long flag) {
  if (typ(D) != t_INT) vesk_error(e_TYPE, "allhnfmod");
  if (!sgn(D)) return hnf0(x, 1);
  if (typ(x) != t_MAT) vesk_error(e_TYPE, "allhnfmod");
  if (lg(x) == 1) return empty_mat();
  ulong av0 = avma;
  bool modid = flag & 1;
  D = Z_abs_copy(D);  // below the collection mark: the loops keep it without moving it
  ulong av = avma, lim = gc_limit(av);
  long m = nrows(x), n = lg(x) - 1;
  if (m > n && !modid) vesk_error(e_MISC, "nb lines > nb columns in hnfmod");
  for (long j = 1; j <= n; j++)
    for (long i = 1; i <= m; i++)
      if (typ(mcoef(x, i, j)) != t_INT) vesk_error(e_TYPE, "allhnfmod");
  long ldef;
  x = hnfmod_triangulate(mat_shallow_copy(x), D, modid, &ldef, av, lim);
  long co = lg(x) - 1;
  GEN w;
  if (!modid) {
    w = alloc_typed((ulong)m + 1, t_MAT);
    for (long j = 1; j <= m; j++) w[j] = (long)gdup_shallow(comp(x, co - m + j));
    hnfmod_pivots(w, D);
  } else {
    w = alloc_typed((ulong)m + 2, t_MAT);
    for (long j = 1; j <= m; j++)
      w[j] = (long)(j > ldef ? gdup_shallow(comp(x, co - m + j)) : scaled_unit(m, j, D));
    w[m + 1] = (long)zero_col(m);
    hnfmodid_pivots(w, D, av, lim);
    set_lg(w, (ulong)m + 1);
  }
  if (!(flag & 2)) hnfmod_offdiagonal(w, D, modid, av, lim);
  return gc_result(av0, gdup(w));
}

// The first k rows of D A^-1 (D a nonzero multiple of det A): the
// solutions of A^t y = D e_i modulo word primes, joined by Chinese
// remainders until they stop moving and A^t y = D e_i holds exactly.
// From size ZM_det_divisor_limit the solutions come p-adically, A^t Y = e_i
// over Q, scaled by D.
static GEN scaled_inverse_rows(GEN A, GEN D, long k) {
  ulong av = avma;
  long n = lg(A) - 1;
  GEN At = shallowtrans(A), R = alloc_typed((ulong)k + 1, t_MAT);
  if (n >= ZM_det_divisor_limit) {
    for (long j = 1; j <= k; j++) {
      GEN c = zero_col(n);
      c[j] = (long)gen_1;
      R[j] = (long)c;
    }
    double hbits = hadamard_bits(At);
    GEN d = nullptr, N = hbits < 0 ? nullptr : ZM_solve_dixon(At, R, hbits, &d, nullptr, nullptr);
    if (N && !sgn(Z_mod(D, d))) {
      GEN s = Z_divexact(D, d);
      return gc_result(av, gdup(shallowtrans(gtestone(s) ? N : gtimes(s, N))));
    }
  }
  for (long j = 1; j <= k; j++) {
    GEN c = zero_col(n);
    c[j] = (long)D;
    R[j] = (long)c;
  }
  ulong av1 = avma, lim = gc_limit(av1);
  prime_walk w = prime_walk_at(prime_diffs + 3000, 27449);
  GEN H = zero_mat_fresh(n, k), q = gen_1;
  for (long round = 0;; round++) {
    if (round > 100000) vesk_error(e_MISC, "no convergence in the Hermite form modulo word primes");
    ulong p = prime_walk_next(w);
    ulong Dp = Z_mod_word(D, p);
    if (!Dp) continue;
    ulong av2 = avma;
    GEN X = Flm_gauss_worker(intmat_to_Flm(At, p), intmat_to_Flm(R, p), p);
    if (!X) {  // D is not a multiple of det A, or p divides det A
      avma = av2;
      continue;
    }
    GEN qp = Z_mul_uword(p, q);
    long stable = Z_crt_center_step(H, X, q, qp, p);
    q = qp;
    if (stable && q != gen_1) {
      ulong av3 = avma;
      GEN P = gtimes(At, H);
      bool ok = true;
      for (long j = 1; j <= k && ok; j++)
        for (long i = 1; i <= n && ok; i++) ok = gtestequal(mcoef(P, i, j), i == j ? D : gen_0);
      avma = av3;
      if (ok) return gc_result(av, gdup(shallowtrans(H)));
    }
    if (avma < lim) {
      GEN* vars[] = {&H, &q};
      gerepile_many(av1, vars, 2);
    }
  }
}

// The next case: the form is [T, C; 0, Id] with T of size t (the
// non-unit pivots in the first rows).  With W = [W1 | W2] the forms of B
// (rows vanishing on L modulo D), T is the form of {y : W1 y = 0 mod D}
// and column j > t is e_j over a solution of W1 y = -W2 e_j reduced modulo
// T.  The lattice so found contains L; when its determinant is D it is L.
// Null when the shape is not this one, or the forms do not suffice.
static GEN hnf_top_block(GEN B, GEN D) {
  ulong av = avma;
  long k = nrows(B), n = lg(B) - 1, t = k;  // B: k rows, n columns
  if (t >= n) return nullptr;
  // [W1 | D Id] U = [0 | H1]: the first t columns of U are the relations,
  // the last k solve H1 z = b
  GEN M1 = alloc_typed((ulong)(t + k) + 1, t_MAT);
  for (long j = 1; j <= t; j++) M1[j] = B[j];
  for (long j = 1; j <= k; j++) {
    GEN c = zero_col(k);
    c[j] = (long)D;
    M1[t + j] = (long)c;
  }
  GEN U, H1 = hnfall(M1, &U, 1);
  if (lg(H1) - 1 != k) return (avma = av, nullptr);
  GEN K = alloc_typed((ulong)t + 1, t_MAT);
  for (long j = 1; j <= t; j++) K[j] = (long)vec_slice(comp(U, j), 1, t);
  GEN T = hnf0(K, 1);  // D Z^t is in the lattice of K
  if (lg(T) - 1 != t) return (avma = av, nullptr);
  GEN p = gen_1;
  for (long i = 1; i <= t; i++) p = Z_mul(p, mcoef(T, i, i));
  if (!Z_equal(p, D)) return (avma = av, nullptr);
  GEN H = alloc_typed((ulong)n + 1, t_MAT);
  for (long j = 1; j <= t; j++) {
    GEN col = zero_col(n);
    for (long i = 1; i <= t; i++) col[i] = (long)mcoef(T, i, j);
    H[j] = (long)col;
  }
  for (long j = t + 1; j <= n; j++) {
    // W1 y = -W2 e_j modulo D: z from the triangular H1, then y from U
    GEN b = comp(B, j), z = alloc_typed((ulong)k + 1, t_COL);
    for (long i = k; i >= 1; i--) {
      GEN r = Z_neg_copy(comp(b, i));
      for (long l = i + 1; l <= k; l++) r = Z_sub(r, Z_mul(mcoef(H1, i, l), comp(z, l)));
      GEN q = Z_divrem(r, mcoef(H1, i, i), DIV_REM);
      if (sgn(q)) return (avma = av, nullptr);  // no solution: another shape
      z[i] = (long)Z_divexact(r, mcoef(H1, i, i));
    }
    GEN y = zero_col(t);
    for (long l = 1; l <= k; l++) {
      GEN zl = comp(z, l), Ul = comp(U, t + l);
      if (!sgn(zl)) continue;
      for (long i = 1; i <= t; i++) y[i] = (long)Z_add(comp(y, i), Z_mul(zl, comp(Ul, i)));
    }
    for (long i = t; i >= 1; i--) {  // into [0, T(i, i)) from the last row up
      GEN q = Z_divrem_floor(comp(y, i), mcoef(T, i, i), DIV_QUOT);
      if (!sgn(q)) continue;
      GEN Ti = comp(T, i);
      for (long l = 1; l <= i; l++) y[l] = (long)Z_sub(comp(y, l), Z_mul(q, comp(Ti, l)));
    }
    GEN col = zero_col(n);
    for (long i = 1; i <= t; i++) col[i] = y[i];
    col[j] = (long)gen_1;
    H[j] = (long)col;
  }
  return gc_result(av, gdup(H));
}

// The quotient G = Z^n / L split along D = D1 D2, D2 the part of D prime
// to g (the gcd left by the Bezout combination w of rows of D A^-1): with
// L1 = L + D1 Z^n and L2 = L + D2 Z^n, L = L1 n L2.  The first entry of w
// is g, a unit modulo D2, so L2 = {x : w x = 0 mod D2}; L1 has index D1
// and its form H1 comes cheaply modulo D1.  Then x = H1 y lies in L2 when
// (w H1) y = 0 mod D2, whose solutions are D2 e1 and e_j - u_j e1 with u_j
// = v_j / v_1: the form is H1 with its first row replaced, [D2 d1, h_1j -
// u_j d1 reduced modulo D2 d1].  Null when D1 is nearly all of D (the form
// modulo D1 would then cost about as much as modulo D).
static GEN hnf_split_cyclic(GEN A, GEN D, GEN g, GEN wv) {
  ulong av = avma;
  GEN D2 = D, f = Z_gcd(D, g);
  while (!gtestone(f)) {
    D2 = Z_divexact(D2, f);
    f = Z_gcd(D2, f);
  }
  if (gtestone(D2)) return (avma = av, nullptr);
  GEN D1 = Z_divexact(D, D2);
  if (2 * Z_expo(D1) > Z_expo(D)) return (avma = av, nullptr);
  long n = lg(A) - 1;
  GEN H1 = allhnfmod(A, D1, 1);
  if (lg(H1) - 1 != n) return (avma = av, nullptr);
  GEN d1 = mcoef(H1, 1, 1), top = Z_mul(D2, d1);
  GEN c = Fp_invert(Z_mod(Z_mul(comp(wv, 1), d1), D2), D2);
  GEN H = alloc_typed((ulong)n + 1, t_MAT);
  GEN col = zero_col(n);
  col[1] = (long)top;
  H[1] = (long)col;
  for (long j = 2; j <= n; j++) {
    GEN hj = comp(H1, j), v = gen_0;
    for (long i = 1; i <= j; i++)
      if (sgn(comp(hj, i))) v = Z_add(v, Z_mul(comp(wv, i), comp(hj, i)));
    GEN u = Z_mod(Z_mul(c, Z_mod(v, D2)), D2);
    col = alloc_typed((ulong)n + 1, t_COL);
    for (long i = 2; i <= n; i++) col[i] = hj[i];
    col[1] = (long)Z_mod(Z_sub(comp(hj, 1), Z_mul(u, d1)), top);
    H[j] = (long)col;
  }
  return gc_result(av, gdup(H));
}

// The common case of a square matrix: the rows of B = D A^-1 are linear
// forms vanishing on the lattice L modulo D.  When a combination w of a
// few of them has first entry 1 modulo D, L = {x : w x = 0 mod D} (both
// have index D), and the form is [D, h; 0, Id] with h = -w mod D.  This
// costs about a determinant; otherwise (a lattice whose quotient is not
// cyclic, or bad luck with the rows tried) null.
static GEN hnf_cyclic(GEN A, GEN D, long k) {
  long n = lg(A) - 1;
  if (gtestone(D)) return matid(n);
  if (k > n) k = n;
  GEN B = scaled_inverse_rows(A, D, k);
  // Bezout over the first entries: sum c_i B(i, 1) = g mod D
  GEN g = D, wv = zero_col(n);
  for (long i = 1; i <= k && !gtestone(g); i++) {
    GEN u, v, b = Z_mod(mcoef(B, i, 1), D);
    GEN g2 = bezout(g, b, &u, &v);  // u g + v b = g2
    if (Z_equal(g2, g)) continue;
    GEN row = alloc_typed((ulong)n + 1, t_COL);
    for (long j = 1; j <= n; j++) row[j] = (long)Z_mod(Z_add(Z_mul(u, comp(wv, j)), Z_mul(v, mcoef(B, i, j))), D);
    wv = row;
    g = g2;
  }
  if (!gtestone(g)) {
    GEN H = hnf_split_cyclic(A, D, g, wv);
    return H ? H : hnf_top_block(B, D);
  }
  GEN c = Fp_invert(Z_mod(comp(wv, 1), D), D);
  GEN H = alloc_typed((ulong)n + 1, t_MAT);
  H[1] = (long)zero_col(n);
  entry(H, 1, 1) = D;
  for (long j = 2; j <= n; j++) {
    GEN col = zero_col(n);
    col[1] = (long)Z_mod(Z_neg_copy(Z_mul(c, comp(wv, j))), D);
    col[j] = (long)gen_1;
    H[j] = (long)col;
  }
  return H;
}

GEN ZM_hnf_square(GEN A, GEN D) {
  ulong av = avma;
  // a few rows first; a pivot other than 1 further down needs more
  GEN H = hnf_cyclic(A, D, 6);
  if (!H && lg(A) - 1 > 6) H = hnf_cyclic(A, D, 24);
  return H ? gc_result(av, gdup(H)) : (avma = av, allhnfmod(A, D, 0));
}

// When D is a multiple of the determinant of a square x the form modulo D
// is the Hermite form of x itself (D Z^n lies in the lattice and the form
// is unique), which the scaled inverse finds at about the cost of the
// determinant; any other D keeps the elimination modulo D.
GEN mathnfmod(GEN x, GEN D) {
  if (typ(x) == t_MAT && typ(D) == t_INT && sgn(D) && lg(x) - 1 >= ZM_det_modular_limit &&
      nrows(x) == lg(x) - 1 && mat_is_integer(x)) {
    ulong av = avma;
    GEN d = Z_abs_copy(det(x));
    if (sgn(d) && !sgn(Z_mod(D, d))) return gc_result(av, ZM_hnf_square(x, d));
    avma = av;
  }
  return allhnfmod(x, D, 0);
}
GEN mathnfmodid(GEN x, GEN D) { return allhnfmod(x, D, 1); }

// ---------------------------------------------------------------------------
// Hermite form by lattice reduction: the columns are reduced as in integral
// LLL, with the exchange test looking first at the position of the leading
// entries, so that the transformation stays small.  A holds the rows in
// reverse order; D(0..n) and lam(k, j), j < k, are the integral
// Gram-Schmidt data of the columns that vanish.

namespace {

struct hnflll_state {
  GEN A, U, L, D;  // D[i + 1] holds D(i)
  long n;
  GEN& lam(long k, long j) { return entry(L, k, j); }
  GEN Dof(long i) { return comp(D, i + 1); }
};

void negate_col_inplace(GEN c) {
  for (long i = 1; i < lg(c); i++) c[i] = (long)negation(comp(c, i));
}

// The first nonzero row of column k made positive, its pair entries of
// lam negated with it; 0 for a zero column.
long findi_normalize(hnflll_state& s, long k) {
  GEN X = comp(s.A, k);
  long m = lg(X) - 1, i = 1;
  while (i <= m && !sgn(comp(X, i))) i++;
  if (i > m) return 0;
  if (sgn(comp(X, i)) < 0) {
    negate_col_inplace(X);
    if (s.U) negate_col_inplace(comp(s.U, k));
    for (long j = 1; j < k; j++) s.lam(k, j) = negation(s.lam(k, j));
    for (long j = k + 1; j <= s.n; j++) s.lam(j, k) = negation(s.lam(j, k));
  }
  return i;
}

void col_submul_inplace(GEN M, long k, long j, GEN q) {
  GEN a = comp(M, k), b = comp(M, j);
  GEN z = alloc_typed((ulong)lg(a), t_COL);
  for (long i = 1; i < lg(a); i++) z[i] = (long)Z_sub(comp(a, i), Z_mul(q, comp(b, i)));
  M[k] = (long)z;
}

void reduce2(hnflll_state& s, long k, long j, long* row0, long* row1) {
  *row0 = findi_normalize(s, j);
  *row1 = findi_normalize(s, k);
  GEN q;
  if (*row0) {
    q = Z_divrem_floor(mcoef(s.A, *row0, k), mcoef(s.A, *row0, j), DIV_QUOT);
  } else {
    GEN l = s.lam(k, j);
    if (Z_abs_cmp(Z_shift(l, 1), s.Dof(j)) <= 0) return;
    q = ground(gquotient(l, s.Dof(j)));
  }
  if (!sgn(q)) return;
  if (*row0) col_submul_inplace(s.A, k, j, q);
  if (s.U) col_submul_inplace(s.U, k, j, q);
  s.lam(k, j) = Z_sub(s.lam(k, j), Z_mul(q, s.Dof(j)));
  for (long i = 1; i < j; i++) s.lam(k, i) = Z_sub(s.lam(k, i), Z_mul(q, s.lam(j, i)));
}

void hnfswap(hnflll_state& s, long k) {
  swap_words(s.A, k - 1, k);
  if (s.U) swap_words(s.U, k - 1, k);
  for (long i = 1; i < k - 1; i++) {
    GEN t = s.lam(k - 1, i);
    s.lam(k - 1, i) = s.lam(k, i);
    s.lam(k, i) = t;
  }
  GEN lk = s.lam(k, k - 1), Dk = s.Dof(k), Dk1 = s.Dof(k - 1), Dk2 = s.Dof(k - 2);
  for (long i = k + 1; i <= s.n; i++) {
    GEN t = Z_sub(Z_mul(s.lam(i, k - 1), Dk), Z_mul(s.lam(i, k), lk));
    s.lam(i, k - 1) = Z_divexact(Z_add(Z_mul(s.lam(i, k), Dk2), Z_mul(s.lam(i, k - 1), lk)), Dk1);
    s.lam(i, k) = Z_divexact(t, Dk1);
  }
  s.D[k] = (long)Z_divexact(Z_add(Z_mul(Dk2, Dk), Z_sqr(lk)), Dk1);
}

void hnflll_collect(ulong av, hnflll_state& s) {
  GEN* vars[] = {&s.A, &s.L, &s.D, &s.U};
  gerepile_many(av, vars, s.U ? 4 : 3);
}

GEN rows_reversed(GEN A) {
  long n = lg(A) - 1;
  GEN z = alloc_typed((ulong)n + 1, t_MAT);
  for (long j = 1; j <= n; j++) {
    GEN c = comp(A, j);
    long m = lg(c) - 1;
    GEN d = alloc_typed((ulong)m + 1, t_COL);
    for (long i = 1; i <= m; i++) d[i] = c[m + 1 - i];
    z[j] = (long)d;
  }
  return z;
}

}  // namespace

GEN hnflll(GEN A, GEN* ptU, long remove) {
  if (typ(A) != t_MAT) vesk_error(e_TYPE, "hnflll");
  ulong av = avma, lim = gc_limit(av, 3);
  hnflll_state s;
  s.n = lg(A) - 1;
  for (long j = 1; j <= s.n; j++)
    for (long i = 1; i < lg(comp(A, j)); i++)
      if (typ(mcoef(A, i, j)) != t_INT) vesk_error(e_TYPE, "hnflll");
  s.A = rows_reversed(A);
  s.U = ptU ? matid(s.n) : nullptr;
  s.D = const_typed(t_VEC, s.n + 1, gen_1);
  s.L = zero_mat_fresh(s.n, s.n);
  long k = 2;
  while (k <= s.n) {
    long row0, row1;
    reduce2(s, k, k - 1, &row0, &row1);
    bool exchange;
    if (row0) exchange = !row1 || row1 >= row0;
    else if (row1) exchange = false;
    else {
      GEN l = s.lam(k, k - 1);
      exchange = Z_cmp(Z_add(Z_mul(s.Dof(k - 2), s.Dof(k)), Z_sqr(l)), Z_sqr(s.Dof(k - 1))) < 0;
    }
    if (exchange) {
      hnfswap(s, k);
      if (k > 2) k--;
    } else {
      for (long i = k - 2; i >= 1; i--) {
        long r0, r1;
        reduce2(s, k, i, &r0, &r1);
        if (avma < lim) {
          if (debugmem_level) vesk_warn(e_WARNMEM, "hnflll (reducing), i = %ld", i);
          hnflll_collect(av, s);
        }
      }
      k++;
    }
    if (avma < lim) {
      if (debugmem_level) vesk_warn(e_WARNMEM, "hnflll, k = %ld / %ld", k, s.n);
      hnflll_collect(av, s);
    }
  }
  if (s.n == 1) (void)findi_normalize(s, 1);
  GEN H = rows_reversed(s.A);
  if (remove) {
    long first = 1;
    while (first <= s.n && int_col_is_zero(comp(H, first))) first++;
    GEN z = alloc_typed((ulong)(s.n - first + 2), t_MAT);
    for (long j = first; j <= s.n; j++) z[j - first + 1] = H[j];
    H = z;
  }
  if (!ptU) return gc_result(av, gdup(H));
  GEN z = gc_result(av, gdup(make_vec2(H, s.U)));
  *ptU = comp(z, 2);
  return comp(z, 1);
}

}  // namespace vesk
