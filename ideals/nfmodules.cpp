// Finitely generated modules over the ring of integers Z_K, held as
// pseudo-matrices [A, I]: the module sum_j I_j A_j.  Their Hermite form,
// the Hermite form modulo a multiple of the determinant, that multiple,
// the Smith form of torsion modules [A, I, J], and linear algebra over the
// residue field Z_K/pr.
//
// Inside these routines every entry of A is a column on the integral basis
// and every ideal an HNF matrix; a column of A is then a t_COL of such
// columns.
#include "ideals/ideals.h"
#include "linalg/linalg.h"
#include "polynomials/modp.h"
#include "polynomials/polynomials.h"

namespace vesk {

namespace {

// ---------------------------------------------------------------------------
// Elements and columns of elements.

bool elt_is_zero(GEN x) {
  if (typ(x) != t_COL) return gtestzero(x);
  for (long i = 1; i < lg(x); i++)
    if (!gtestzero(comp(x, i))) return false;
  return true;
}

bool elt_is_one(GEN x) {
  if (typ(x) != t_COL) return gtestone(x);
  return gtestone(comp(x, 1)) && vec_tail_is_zero(x);
}

GEN elt_neg(GEN x) { return negation(x); }

// x times every entry of the column of elements v.
GEN elt_times_col(GEN nf, GEN x, GEN v) {
  if (typ(x) != t_COL || col_is_rational(x)) {
    GEN c = typ(x) == t_COL ? comp(x, 1) : x;
    if (gtestone(c)) return v;
    return gtimes(c, v);
  }
  GEN M = eltmul_matrix(nf, x);
  return map_components(v, [&](GEN e) { return elt_is_zero(e) ? e : gtimes(M, e); });
}

// u X + v Y for columns of elements; a null or zero coefficient drops its
// term.
GEN col_lincomb_nf(GEN nf, GEN u, GEN X, GEN v, GEN Y) {
  bool zu = !u || elt_is_zero(u), zv = !v || elt_is_zero(v);
  if (zu && zv) return map_components(X, [&](GEN e) { return zero_col(lg(e) - 1); });
  if (zu) return elt_times_col(nf, v, Y);
  if (zv) return elt_times_col(nf, u, X);
  return gplus(elt_times_col(nf, u, X), elt_times_col(nf, v, Y));
}

// The ideal x J for an element x and an ideal J in HNF: |x| J for a
// rational x.
GEN elt_times_ideal(GEN nf, GEN x, GEN J) {
  if (typ(x) != t_COL || col_is_rational(x)) {
    GEN c = typ(x) == t_COL ? comp(x, 1) : x;
    if (gtestone(c)) return J;
    return gtimes(gsigne(c) < 0 ? negation(c) : c, J);
  }
  return idealmul(nf, x, J);
}

GEN unit_ideal(GEN nf) { return matid(nf_get_degree(nf)); }

// The entries of A as columns, in fresh column vectors (A itself is not
// changed by the eliminations that follow).
GEN matrix_to_columns(GEN nf, GEN A) {
  long k = lg(A);
  GEN B = alloc_typed((ulong)k, t_MAT);
  for (long j = 1; j < k; j++)
    B[j] = (long)map_components(comp(A, j), [&](GEN e) { return algtobasis_i(nf, e); });
  return B;
}

GEN ideals_to_hnf(GEN nf, GEN I) {
  long k = lg(I);
  GEN J = alloc_typed((ulong)k, t_VEC);
  for (long j = 1; j < k; j++) J[j] = (long)idealhermite_nocheck(nf, comp(I, j));
  return J;
}

void swap_slots(GEN v, long i, long j) {
  long t = v[i];
  v[i] = v[j];
  v[j] = t;
}

// An LLL-reduced Z-basis of the ideal H (in HNF): the reduction runs on its
// primitive part, the content put back afterwards.
GEN lll_ideal_lattice(GEN H) {
  GEN c;
  GEN P = Q_split_content(H, &c);
  P = lllint_param(P, 4);
  return c ? gtimes(c, P) : P;
}

// The first r entries of the column of elements v reduced modulo the
// lattice L.
GEN col_reduce_rows(GEN v, GEN L, long r) {
  GEN z = gdup_shallow(v);
  for (long i = 1; i <= r; i++)
    if (!elt_is_zero(comp(z, i))) z[i] = (long)reduce_mod_lattice(comp(z, i), L);
  return z;
}

void check_pseudo(GEN x, const char* name) {
  if (typ(x) != t_VEC || lg(x) < 3) vesk_error(e_MISC, "not a module in %s", name);
  GEN A = comp(x, 1), I = comp(x, 2);
  if (typ(A) != t_MAT) vesk_error(e_MISC, "not a matrix in %s", name);
  if (typ(I) != t_VEC || lg(I) != lg(A)) vesk_error(e_MISC, "not a correct ideal list in %s", name);
}

// B contained in A, for ideals in HNF with rational entries.
bool ideal_contains(GEN A, GEN B) {
  GEN d = lcm_pair(Q_denom(A), Q_denom(B));
  if (!gtestone(d)) {
    A = gtimes(d, A);
    B = gtimes(d, B);
  }
  return hnfdivide(A, B);
}

long matrix_rows(GEN A) { return lg(A) == 1 ? 0 : lg(comp(A, 1)) - 1; }

void gc_note(const char* fmt, long i) {
  if (debugmem_level > 1) vesk_warn(e_WARNMEM, fmt, i);
}

}  // namespace

void checkmodule(GEN x, const char* name) { check_pseudo(x, name); }

// ---------------------------------------------------------------------------
// d = aA + bB with u in A d^-1, v in B d^-1, a u + b v = 1, w = A B d^-1.

GEN nfbezout(GEN nf, GEN a, GEN b, GEN A, GEN B, GEN* pu, GEN* pv, GEN* pw, GEN* pdi) {
  GEN d, u, v, w, di;
  if (elt_is_zero(a)) {
    d = elt_times_ideal(nf, b, B);
    di = idealinv(nf, d);
    u = gen_0;
    v = element_inv(nf, b);
    w = idealmul(nf, idealmul(nf, A, B), di);
  } else if (elt_is_zero(b)) {
    d = elt_times_ideal(nf, a, A);
    di = idealinv(nf, d);
    u = element_inv(nf, a);
    v = gen_0;
    w = idealmul(nf, idealmul(nf, A, B), di);
  } else {
    bool one = elt_is_one(a);
    GEN aA = one ? A : elt_times_ideal(nf, a, A);
    GEN bB = elt_times_ideal(nf, b, B);
    d = idealadd(nf, aA, bB);
    di = idealinv(nf, d);
    if (gtestequal(aA, d)) {
      u = one ? gen_1 : element_inv(nf, a);
      v = gen_0;
      w = one ? B : elt_times_ideal(nf, u, B);
    } else if (gtestequal(bB, d)) {
      u = gen_0;
      v = element_inv(nf, b);
      w = elt_times_ideal(nf, v, A);
    } else {
      GEN t = idealaddtoone_i(nf, idealmul(nf, aA, di), idealmul(nf, bB, di));
      GEN s = gminus(col_scalar_e1(gen_1, nf_get_degree(nf)), t);
      u = one ? t : element_div(nf, t, a);
      v = element_div(nf, s, b);
      w = idealmul(nf, idealmul(nf, A, B), di);
    }
  }
  *pu = u;
  *pv = v;
  *pw = w;
  if (pdi) *pdi = di;
  return d;
}

// ---------------------------------------------------------------------------
// Hermite normal form.

GEN nfhermite(GEN nf, GEN x) {
  ulong av0 = avma;
  nf = checknf(nf);
  check_pseudo(x, "nfhermite");
  GEN A = comp(x, 1);
  long k = lg(A) - 1, m = matrix_rows(A);
  if (!k || m > k) vesk_error(e_MISC, "not a matrix of maximal rank in nfhermite");
  A = matrix_to_columns(nf, A);
  GEN I = ideals_to_hnf(nf, comp(x, 2));
  GEN J = zero_vec(k);
  ulong av = avma, lim = gc_limit(av);
  long def = k;
  for (long i = m; i >= 1; i--, def--) {
    long j = def;
    while (j >= 1 && elt_is_zero(mcoef(A, i, j))) j--;
    if (!j) vesk_error(e_MISC, "not a matrix of maximal rank in nfhermite");
    if (j != def) {
      swap_slots(A, j, def);
      swap_slots(I, j, def);
    }
    GEN p = mcoef(A, i, def);
    if (!elt_is_one(p)) {
      A[def] = (long)elt_times_col(nf, element_inv(nf, p), comp(A, def));
      I[def] = (long)elt_times_ideal(nf, p, comp(I, def));
    }
    GEN di = nullptr;
    for (j = def - 1; j >= 1; j--) {
      GEN b = mcoef(A, i, j);
      if (elt_is_zero(b)) continue;
      GEN u, v, w;
      GEN d = nfbezout(nf, gen_1, b, comp(I, def), comp(I, j), &u, &v, &w, &di);
      GEN Ad = comp(A, def);
      A[def] = (long)col_lincomb_nf(nf, u, Ad, v, comp(A, j));
      A[j] = (long)gminus(comp(A, j), elt_times_col(nf, b, Ad));
      I[def] = (long)d;
      I[j] = (long)w;
    }
    J[def] = (long)(di ? di : idealinv(nf, comp(I, def)));
    for (j = def + 1; j <= k; j++) {
      GEN c = mcoef(A, i, j);
      if (elt_is_zero(c)) continue;
      c = nearest_lattice_point(c, idealmul(nf, comp(I, def), comp(J, j)));
      if (!elt_is_zero(c)) A[j] = (long)gminus(comp(A, j), elt_times_col(nf, c, comp(A, def)));
    }
    if (low_stack(lim)) {
      gc_note("nfhermite, i = %ld", i);
      gerepile_all(av, 3, &A, &I, &J);
    }
  }
  GEN z = make_vec2(vec_slice(A, k - m + 1, k), vec_slice(I, k - m + 1, k));
  return gc_result(av0, gdup(z));
}

// ---------------------------------------------------------------------------
// Hermite normal form modulo an ideal D contained in the determinant ideal.

GEN nfhermitemod(GEN nf, GEN x, GEN D) {
  ulong av0 = avma;
  nf = checknf(nf);
  check_pseudo(x, "nfhermitemod");
  GEN A = comp(x, 1);
  long k = lg(A) - 1, m = matrix_rows(A);
  if (!k) return alloc_typed(1, t_MAT);
  D = idealhermite_nocheck(nf, D);
  GEN den = Q_denom(D);
  if (!gtestone(den)) D = gtimes(den, D);
  A = matrix_to_columns(nf, A);
  GEN I = ideals_to_hnf(nf, comp(x, 2));
  if (k < m) {
    // The module contains D Z_K^m, so it has full rank even with fewer
    // columns than rows: zero columns stand for the missing ones.
    GEN zc = zero_col(m);
    for (long i = 1; i <= m; i++) zc[i] = (long)zero_col(nf_get_degree(nf));
    GEN Z = const_typed(t_MAT, m - k, zc), ZI = const_typed(t_VEC, m - k, unit_ideal(nf));
    A = concat_two(Z, A);
    I = concat_two(ZI, I);
    k = m;
  }
  ulong av = avma, lim = gc_limit(av, 2);
  long def = k;
  for (long i = m; i >= 1 && i >= m - k + 1; i--, def--) {
    long j = def;
    while (j >= 1 && elt_is_zero(mcoef(A, i, j))) j--;
    if (!j) continue;  // the second pass takes this row from D
    if (j != def) {
      swap_slots(A, j, def);
      swap_slots(I, j, def);
    }
    for (j = def - 1; j >= 1; j--) {
      GEN b = mcoef(A, i, j);
      if (elt_is_zero(b)) continue;
      GEN a = mcoef(A, i, def), u, v, w, di;
      GEN d = nfbezout(nf, a, b, comp(I, def), comp(I, j), &u, &v, &w, &di);
      GEN Ad = comp(A, def), Aj = comp(A, j);
      GEN nd = col_lincomb_nf(nf, u, Ad, v, Aj);
      GEN nj = gminus(elt_times_col(nf, a, Aj), elt_times_col(nf, b, Ad));
      if (!elt_is_zero(u) && !elt_is_zero(v)) {
        nd = col_reduce_rows(nd, lll_ideal_lattice(idealmul(nf, D, di)), i);
        nj = col_reduce_rows(nj, lll_ideal_lattice(idealmul(nf, D, idealinv(nf, w))), i);
      }
      A[def] = (long)nd;
      A[j] = (long)nj;
      I[def] = (long)d;
      I[j] = (long)w;
    }
    if (low_stack(lim)) {
      gc_note("[1]: nfhermitemod, i = %ld", i);
      gerepile_all(av, 2, &A, &I);
    }
  }
  A = vec_slice(A, k - m + 1, k);
  I = vec_slice(I, k - m + 1, k);
  for (long i = m; i >= 1; i--) {
    GEN u, v, w, di;
    GEN d = nfbezout(nf, gen_1, mcoef(A, i, i), D, comp(I, i), &u, &v, &w, &di);
    GEN Ai = elt_times_col(nf, v, comp(A, i));
    if (elt_is_zero(v)) Ai = map_components(comp(A, i), [&](GEN e) { return zero_col(lg(e) - 1); });
    if (i > 1) {
      D = idealmul(nf, D, di);
      Ai = col_reduce_rows(Ai, lll_ideal_lattice(D), i);
    }
    Ai = gdup_shallow(Ai);
    Ai[i] = (long)col_scalar_e1(gen_1, nf_get_degree(nf));
    A[i] = (long)Ai;
    I[i] = (long)d;
  }
  GEN J = zero_vec(m);
  for (long i = 2; i <= m; i++) J[i] = (long)idealinv(nf, comp(I, i));
  for (long i = m - 1; i >= 1; i--) {
    for (long j = i + 1; j <= m; j++) {
      GEN c = mcoef(A, i, j);
      if (elt_is_zero(c)) continue;
      c = nearest_lattice_point(c, idealmul(nf, comp(I, i), comp(J, j)));
      if (!elt_is_zero(c)) A[j] = (long)gminus(comp(A, j), elt_times_col(nf, c, comp(A, i)));
    }
    if (low_stack(lim)) {
      gc_note("[2]: nfhermitemod, i = %ld", i);
      gerepile_all(av, 3, &A, &I, &J);
    }
  }
  return gc_result(av0, gdup(make_vec2(A, I)));
}

// ---------------------------------------------------------------------------
// The ideal generated by the maximal minors.  Only the minors met by the
// fraction-free elimination are summed: the ideal returned is contained in
// the determinant ideal (a multiple of it) and may be strictly smaller,
// which is what the reduction modulo it needs.

GEN nfdetint(GEN nf, GEN x) {
  ulong av0 = avma;
  nf = checknf(nf);
  check_pseudo(x, "nfdetint");
  GEN A = comp(x, 1);
  long k = lg(A) - 1, m = matrix_rows(A), n = nf_get_degree(nf);
  if (!k) return gen_1;
  A = matrix_to_columns(nf, A);
  GEN I = ideals_to_hnf(nf, comp(x, 2));
  GEN one = col_scalar_e1(gen_1, n);
  GEN pass = alloc_typed((ulong)m + 1, t_VECSMALL);
  for (long i = 1; i <= m; i++) pass[i] = 0;
  GEN B = alloc_typed((ulong)m + 1, t_MAT);
  for (long l = 1; l <= m; l++) B[l] = (long)const_typed(t_COL, m, gen_0);
  GEN v = const_typed(t_COL, m, gen_0);
  GEN piv = one, pivprec = one, det1 = nullptr, P = nullptr;
  long count = 0;
  ulong av = avma, lim = gc_limit(av);
  for (long j = 1; j <= k; j++) {
    long t = 0;
    for (long i = 1; i <= m; i++) {
      if (pass[i]) continue;
      GEN s = element_mul(nf, piv, mcoef(A, i, j));
      for (long l = 1; l <= m; l++)
        if (pass[l] && !gtestzero(mcoef(B, i, l)))
          s = gplus(s, element_mul(nf, mcoef(B, i, l), mcoef(A, l, j)));
      v[i] = (long)s;
      if (!t && !elt_is_zero(s)) t = i;
    }
    if (!t) continue;
    if (count == m - 1) {
      if (!P) {
        P = unit_ideal(nf);
        for (long l = 1; l <= m; l++)
          if (pass[l] && l != t) P = idealmul(nf, P, comp(I, pass[l]));
      }
      GEN e = idealmul(nf, comp(v, t), comp(I, j));
      det1 = det1 ? idealadd(nf, det1, e) : e;
    } else {
      count++;
      pivprec = piv;
      piv = comp(v, t);
      pass[t] = j;
      for (long i = 1; i <= m; i++) {
        if (pass[i]) continue;
        for (long l = 1; l <= m; l++) {
          if (!pass[l] || l == t) continue;
          GEN c = gminus(element_mul(nf, piv, mcoef(B, i, l)), element_mul(nf, comp(v, i), mcoef(B, t, l)));
          if (count >= 2) c = element_div(nf, c, pivprec);
          ((GEN)B[l])[i] = (long)c;
        }
        ((GEN)B[t])[i] = (long)elt_neg(comp(v, i));
      }
    }
    if (low_stack(lim)) {
      gc_note("nfdetint", 0);
      GEN zero = gen_0;
      if (!det1) det1 = zero;
      if (!P) P = zero;
      gerepile_all(av, 6, &B, &v, &piv, &pivprec, &det1, &P);
      if (det1 == zero) det1 = nullptr;
      if (P == zero) P = nullptr;
    }
  }
  if (!det1) return gc_result(av0, zero_mat_fresh(n, n));
  return gc_result(av0, idealmul(nf, P, det1));
}

// ---------------------------------------------------------------------------
// Smith normal form of a torsion module [A, I, J].

namespace {

// Row i := u row i + v row j, row j := a row j - b row i (old), in the
// columns 1..last.
void nfsmith_rows(GEN nf, GEN A, long i, long j, long last, GEN u, GEN v, GEN a, GEN b) {
  for (long c = 1; c <= last; c++) {
    GEN col = comp(A, c), xi = comp(col, i), xj = comp(col, j);
    GEN ni = gplus(elt_is_zero(u) ? gen_0 : element_mul(nf, u, xi), elt_is_zero(v) ? gen_0 : element_mul(nf, v, xj));
    GEN nj = gminus(element_mul(nf, a, xj), element_mul(nf, b, xi));
    col = gdup_shallow(col);
    col[i] = (long)algtobasis_i(nf, ni);
    col[j] = (long)algtobasis_i(nf, nj);
    A[c] = (long)col;
  }
}

// Adding c times column k to column i keeps the module when c J_i lies in
// J_k.  When the entry ideal e J_k I_l of position (l, k) is not contained
// in b = a J_i I_i (a the pivot of row i), some c of the basis of J_k/J_i
// has c e J_i I_l outside b, that is c outside a I_i (e I_l)^-1; the
// column operation then brings that ideal into row i.
GEN nfsmith_witness(GEN nf, GEN a, GEN Ii, GEN Ji, GEN e, GEN Il, GEN Jk) {
  GEN U = idealmul(nf, Jk, idealinv(nf, Ji));
  GEN V = idealmul(nf, elt_times_ideal(nf, a, Ii), idealinv(nf, elt_times_ideal(nf, e, Il)));
  for (long c = 1; c < lg(U); c++) {
    GEN y = matsolve(V, comp(U, c));
    for (long r = 1; r < lg(y); r++)
      if (typ(comp(y, r)) != t_INT) return comp(U, c);
  }
  vesk_error(e_MISC, "bug2 in nfsmith");
}

}  // namespace

GEN nfsmith(GEN nf, GEN x) {
  ulong av0 = avma;
  nf = checknf(nf);
  if (typ(x) != t_VEC || lg(x) != 4) vesk_error(e_MISC, "not a module in nfsmith");
  GEN A = comp(x, 1), I = comp(x, 2), J = comp(x, 3);
  if (typ(A) != t_MAT) vesk_error(e_MISC, "not a matrix in nfsmith");
  long m = lg(A) - 1;
  if (typ(I) != t_VEC || lg(I) != m + 1 || typ(J) != t_VEC || lg(J) != m + 1)
    vesk_error(e_MISC, "not a correct ideal list in nfsmith");
  long rows = matrix_rows(A);
  if (!m || rows > m) vesk_error(e_MISC, "not a matrix of maximal rank in nfsmith");
  if (rows < m) vesk_error(e_IMPL, "nfsmith for non square matrices");
  A = matrix_to_columns(nf, A);
  I = ideals_to_hnf(nf, I);
  J = ideals_to_hnf(nf, J);
  ulong av = avma, lim = gc_limit(av);
  for (long i = m; i >= 2; i--) {
    for (;;) {
      bool changed = false;
      for (long j = i - 1; j >= 1; j--) {
        GEN b = mcoef(A, i, j);
        if (elt_is_zero(b)) continue;
        GEN a = mcoef(A, i, i), u, v, w;
        GEN d = nfbezout(nf, a, b, comp(J, i), comp(J, j), &u, &v, &w, nullptr);
        GEN Ai = comp(A, i), Aj = comp(A, j);
        A[i] = (long)col_lincomb_nf(nf, u, Ai, v, Aj);
        A[j] = (long)gminus(elt_times_col(nf, a, Aj), elt_times_col(nf, b, Ai));
        J[i] = (long)d;
        J[j] = (long)w;
      }
      for (long j = i - 1; j >= 1; j--) {
        GEN b = mcoef(A, j, i);
        if (elt_is_zero(b)) continue;
        GEN a = mcoef(A, i, i), u, v, w;
        GEN d = nfbezout(nf, a, b, comp(I, i), comp(I, j), &u, &v, &w, nullptr);
        nfsmith_rows(nf, A, i, j, i, u, v, a, b);
        I[i] = (long)d;
        I[j] = (long)w;
        changed = true;
      }
      if (changed) continue;
      GEN a = mcoef(A, i, i);
      if (elt_is_zero(a)) break;
      GEN b = idealmul(nf, elt_times_ideal(nf, a, comp(J, i)), comp(I, i));
      for (long kk = 1; kk < i && !changed; kk++)
        for (long l = 1; l < i; l++) {
          GEN e = mcoef(A, l, kk);
          if (elt_is_zero(e)) continue;
          GEN t = idealmul(nf, elt_times_ideal(nf, e, comp(J, kk)), comp(I, l));
          if (ideal_contains(b, t)) continue;
          GEN c = nfsmith_witness(nf, a, comp(I, i), comp(J, i), e, comp(I, l), comp(J, kk));
          GEN Ai = gdup_shallow(comp(A, i)), Ak = comp(A, kk);
          for (long r = 1; r <= i; r++) Ai[r] = (long)gplus(comp(Ai, r), element_mul(nf, c, comp(Ak, r)));
          A[i] = (long)Ai;
          changed = true;
          break;
        }
      if (low_stack(lim)) {
        gc_note("nfsmith", 0);
        gerepile_all(av, 3, &A, &I, &J);
      }
      if (!changed) break;
    }
  }
  // The divisor of row i is A[i][i] I_i J_i: the pivot is 1 only where an
  // elimination ran through row i.
  GEN z = alloc_typed((ulong)m + 1, t_VEC);
  for (long i = 1; i <= m; i++)
    z[i] = (long)idealmul(nf, elt_times_ideal(nf, mcoef(A, i, i), comp(I, i)), comp(J, i));
  return gc_result(av0, z);
}

// ---------------------------------------------------------------------------
// Linear algebra over the residue field Z_K/pr.

namespace {

GEN elt_to_pol(GEN nf, GEN x) {
  switch (typ(x)) {
    case t_POLMOD: return comp(x, 2);
    case t_COL: return basis_to_pol(nf, x);
  }
  return x;
}

GEN ff_to_column(GEN nf, GEN r, GEN modpr) {
  r = modpr_basis_change(r, modpr);
  GEN z = typ(r) == t_POL ? pol_to_basis_mod(nf, r) : algtobasis_i(nf, r);
  if (typ(z) != t_COL) z = col_scalar_e1(z, nf_get_degree(nf));
  return z;
}

}  // namespace

GEN nfeltmulmodpr(GEN nf, GEN a, GEN b, GEN modpr) {
  ulong av = avma;
  nf = checknf(nf);
  GEN T, p;
  modpr = modpr_get(nf, &modpr, &T, &p);
  return gc_result(av, nfeltreducemodpr(nf, element_mul(nf, a, b), modpr));
}

GEN nfeltdivmodpr(GEN nf, GEN a, GEN b, GEN modpr) {
  ulong av = avma;
  nf = checknf(nf);
  GEN T, p;
  modpr = modpr_get(nf, &modpr, &T, &p);
  GEN P = nf_get_pol(nf);
  GEN pa = elt_to_pol(nf, a), pb = elt_to_pol(nf, b);
  GEN c = gremainder(gtimes(pa, QXQ_inv(pb, P)), P);
  return gc_result(av, nfeltreducemodpr(nf, c, modpr));
}

GEN nfeltpowmodpr(GEN nf, GEN a, GEN k, GEN modpr) {
  ulong av = avma;
  nf = checknf(nf);
  if (typ(k) != t_INT) vesk_error(e_TYPE, "nfeltpowmodpr");
  GEN T, p;
  modpr = modpr_get(nf, &modpr, &T, &p);
  GEN r = nf_to_ff(nf, a, modpr);
  if (sgn(k) < 0) {
    r = Fq_inverse(r, T, p);
    k = negation(k);
  }
  r = Fq_power(r, k, T, p);
  return gc_result(av, ff_to_column(nf, r, modpr));
}

GEN nfkermodpr(GEN nf, GEN M, GEN modpr) {
  ulong av = avma;
  nf = checknf(nf);
  if (typ(M) != t_MAT) vesk_error(e_TYPE, "nfkermodpr");
  GEN T, p;
  modpr = modpr_get(nf, &modpr, &T, &p);
  GEN K = FqM_ker(nfM_to_ffM(M, nf, modpr), T, p);
  return gc_result(av, modpr_basis_change_mat(K, modpr));
}

GEN nfsolvemodpr(GEN nf, GEN M, GEN B, GEN modpr) {
  ulong av = avma;
  nf = checknf(nf);
  if (typ(M) != t_MAT) vesk_error(e_TYPE, "nfsolvemodpr");
  GEN T, p;
  modpr = modpr_get(nf, &modpr, &T, &p);
  GEN X = FqM_gauss(nfM_to_ffM(M, nf, modpr), nfM_to_ffM(B, nf, modpr), T, p);
  if (!X) vesk_error(e_MATINV, "nfsolvemodpr");
  return gc_result(av, modpr_basis_change_mat(X, modpr));
}

}  // namespace vesk
