// LLL reduction of a relative pseudo-basis for the T2 form of the extension
// L = K[X]/(P), and the relative polred built on it (rnflllgram,
// rnfpolred).
//
// A vector of the pseudo-basis is a column b of m elements of K (on the
// integral basis), standing for sum_j b_j X^(j-1), with an ideal I; the
// module is sum I_k b_k.  At each place s of K the T2 form of L restricted
// to the vectors is the Hermitian form of the Gram matrix G_s of the power
// basis at the roots of P^s; the size of a vector is the sum over places of
// its values, complex places counted twice.  Gram-Schmidt runs place by
// place, so a coefficient mu_(k,l) is a value at every place: size
// reduction subtracts q b_l for the element q of I_l I_k^(-1) closest to it
// in every embedding at once, which keeps the module unchanged.
#include "ideals/ideals.h"
#include "classgroup/classgroup.h"
#include "linalg/linalg.h"
#include "numberfield/numberfield.h"
#include "polfactor/polfactor.h"
#include "polynomials/modp.h"
#include "polynomials/polynomials.h"

namespace vesk {

namespace {

struct rnf_lll {
  GEN nf;
  long r1 = 0, nb = 0, m = 0, n = 0, prec = 0;
  GEN M = nullptr;     // embeddings of the integral basis: nb rows
  GEN gram = nullptr;  // per place, the m x m Gram matrix of 1, X, ..., X^(m-1)
  GEN A = nullptr, I = nullptr, U = nullptr;
  GEN E = nullptr;     // per place, the embedded columns of A
  GEN mu = nullptr;    // per place, mu[k][l] for l < k
  GEN B = nullptr;     // per place, the squared Gram-Schmidt norms
};

long place_weight(const rnf_lll& s, long p) { return p <= s.r1 ? 1 : 2; }

// The values of an element of K at the nb places.
GEN elt_embed(const rnf_lll& s, GEN x) {
  if (typ(x) == t_COL) return gtimes(s.M, x);
  return const_typed(t_COL, s.nb, x);
}

// The embedded column of a vector of m elements at every place: a t_VEC of
// nb columns.
GEN vec_embed(const rnf_lll& s, GEN b) {
  GEN e = alloc_typed((ulong)s.m + 1, t_VEC);
  for (long j = 1; j <= s.m; j++) e[j] = (long)elt_embed(s, comp(b, j));
  GEN z = alloc_typed((ulong)s.nb + 1, t_VEC);
  for (long p = 1; p <= s.nb; p++) {
    GEN c = alloc_typed((ulong)s.m + 1, t_COL);
    for (long j = 1; j <= s.m; j++) c[j] = (long)comp(comp(e, j), p);
    z[p] = (long)c;
  }
  return z;
}

// <x, y> = x^* G y.
GEN herm(GEN G, GEN x, GEN y) {
  GEN Gy = gtimes(G, y), z = gen_0;
  for (long i = 1; i < lg(x); i++) z = gplus(z, gtimes(gconj(comp(x, i)), comp(Gy, i)));
  return z;
}

void set_coef(GEN m, long i, long j, GEN x) { ((GEN)m[j])[i] = (long)x; }

// A coefficient embedded at too few words cannot give the roots reliably.
bool short_precision(GEN x) {
  long p = precision_of(x);
  return p >= 1 && p <= 3;
}

// The Gram matrices of the power basis at every place; false when the
// embedded polynomial lacks precision.
bool build_grams(rnf_lll& s, GEN Pc) {
  s.M = nf_get_M(s.nf);
  s.gram = alloc_typed((ulong)s.nb + 1, t_VEC);
  GEN emb = alloc_typed((ulong)lg(Pc), t_VEC);
  for (long i = 2; i < lg(Pc); i++) emb[i] = (long)elt_embed(s, comp(Pc, i));
  for (long p = 1; p <= s.nb; p++) {
    GEN Q = pol_alloc(lg(Pc), varn(Pc));
    for (long i = 2; i < lg(Pc); i++) {
      GEN c = comp(comp(emb, i), p);
      if (short_precision(c)) return false;
      Q[i] = (long)c;
    }
    GEN r = roots_tidy(Q, s.prec);
    GEN V = alloc_typed((ulong)s.m + 1, t_MAT);
    for (long k = 1; k <= s.m; k++) {
      GEN c = alloc_typed((ulong)s.m + 1, t_COL);
      for (long i = 1; i <= s.m; i++) c[i] = (long)gpow_word(comp(r, i), k - 1);
      V[k] = (long)c;
    }
    GEN G = gtimes(gconj(gtrans(V)), V);
    s.gram[p] = (long)(p <= s.r1 ? real(G) : G);
  }
  return true;
}

// Gram-Schmidt at every place from the embedded columns; false when a
// squared norm is not positive.
bool gram_schmidt(rnf_lll& s) {
  s.mu = alloc_typed((ulong)s.nb + 1, t_VEC);
  s.B = alloc_typed((ulong)s.nb + 1, t_VEC);
  for (long p = 1; p <= s.nb; p++) {
    GEN G = comp(s.gram, p), mu = zero_mat_fresh(s.m, s.m), B = alloc_typed((ulong)s.m + 1, t_VEC);
    for (long k = 1; k <= s.m; k++) {
      GEN bk = comp(comp(s.E, k), p);
      for (long l = 1; l < k; l++) {
        GEN r = herm(G, comp(comp(s.E, l), p), bk);
        for (long j = 1; j < l; j++)
          r = gminus(r, gtimes(gtimes(gconj(mcoef(mu, l, j)), mcoef(mu, k, j)), comp(B, j)));
        set_coef(mu, k, l, gquotient(r, comp(B, l)));
      }
      GEN b = real(herm(G, bk, bk));
      for (long j = 1; j < k; j++) b = gminus(b, gtimes(gnorm(mcoef(mu, k, j)), comp(B, j)));
      if (gsigne(b) <= 0) return false;
      B[k] = (long)b;
    }
    s.mu[p] = (long)mu;
    s.B[p] = (long)B;
  }
  return true;
}

// A reduced Z-basis of the ideal J for the T2 form, as columns on the
// integral basis: the floating reduction, then the integral one and the
// floating one again.
GEN ideal_reduced_basis(const rnf_lll& s, GEN J) {
  GEN c = content(J), J0 = gtestone(c) ? J : gquotient(J, c);
  GEN V = lllfp(nullptr, gtimes(nf_get_G(s.nf), J0), 4, 1, s.prec, 0);
  if (!V) {
    J0 = gtimes(J0, lllint(J0));
    V = lllfp(nullptr, gtimes(nf_get_G(s.nf), J0), 4, 1, s.prec, 0);
    if (!V) vesk_error(e_PREC, "rnflllgram");
  }
  GEN W = gtimes(J0, V);
  return gtestone(c) ? W : gtimes(c, W);
}

// The element q of J closest to the values t (one per place): the
// coordinates of t on the embedded basis of J, rounded.  Null when the
// rounding is not determined at this precision.
GEN nearest_in_ideal(const rnf_lll& s, GEN J, GEN t) {
  GEN W = ideal_reduced_basis(s, J), EW = gtimes(s.M, W);
  GEN R = alloc_typed((ulong)s.n + 1, t_MAT), v = alloc_typed((ulong)s.n + 1, t_COL);
  for (long j = 1; j <= s.n; j++) R[j] = (long)alloc_typed((ulong)s.n + 1, t_COL);
  for (long p = 1, row = 0; p <= s.nb; p++) {
    long rows = p <= s.r1 ? 1 : 2;
    for (long h = 0; h < rows; h++) {
      row++;
      GEN (*part)(GEN) = h ? imag : real;
      for (long j = 1; j <= s.n; j++) comp(R, j)[row] = (long)part(mcoef(EW, p, j));
      v[row] = (long)part(comp(t, p));
    }
  }
  long e;
  GEN x = grndtoi(matsolve(R, v), &e);
  if (e >= 0) return nullptr;
  return gtestexact0(x) ? gen_0 : gtimes(W, x);
}

GEN col_submul(GEN nf, GEN x, GEN q, GEN y) {
  GEN z = alloc_typed((ulong)lg(x), t_COL);
  for (long j = 1; j < lg(x); j++) z[j] = (long)gminus(comp(x, j), element_mul(nf, q, comp(y, j)));
  return z;
}

// b_k -= q b_l for q in I_l I_k^(-1) nearest to mu_(k,l); false on a
// precision failure.
bool size_reduce(rnf_lll& s, long k, long l) {
  GEN t = alloc_typed((ulong)s.nb + 1, t_COL);
  for (long p = 1; p <= s.nb; p++) t[p] = (long)mcoef(comp(s.mu, p), k, l);
  GEN J = idealmul(s.nf, comp(s.I, l), idealinv(s.nf, comp(s.I, k)));
  GEN q = nearest_in_ideal(s, J, t);
  if (!q) return false;
  if (gtestexact0(q)) return true;
  s.A[k] = (long)col_submul(s.nf, comp(s.A, k), q, comp(s.A, l));
  s.U[k] = (long)col_submul(s.nf, comp(s.U, k), q, comp(s.U, l));
  GEN sq = elt_embed(s, q);
  for (long p = 1; p <= s.nb; p++) {
    GEN mu = comp(s.mu, p), sp = comp(sq, p);
    for (long j = 1; j < l; j++) set_coef(mu, k, j, gminus(mcoef(mu, k, j), gtimes(sp, mcoef(mu, l, j))));
    set_coef(mu, k, l, gminus(mcoef(mu, k, l), sp));
    GEN Ek = comp(s.E, k);
    Ek[p] = (long)gminus(comp(Ek, p), gtimes(sp, comp(comp(s.E, l), p)));
  }
  return true;
}

// 10 (B_k + |mu_(k,k-1)|^2 B_(k-1)) <= 9 B_(k-1), both sides summed over
// the places with their weights.
bool lovasz_fails(const rnf_lll& s, long k) {
  GEN lhs = gen_0, rhs = gen_0;
  for (long p = 1; p <= s.nb; p++) {
    GEN B = comp(s.B, p), w = int_from_word(place_weight(s, p));
    GEN mu = mcoef(comp(s.mu, p), k, k - 1);
    lhs = gplus(lhs, gtimes(w, gplus(comp(B, k), gtimes(gnorm(mu), comp(B, k - 1)))));
    rhs = gplus(rhs, gtimes(w, comp(B, k - 1)));
  }
  return gcompare(gtimes(int_from_word(10), lhs), gtimes(int_from_word(9), rhs)) <= 0;
}

void swap_vectors(rnf_lll& s, long k) {
  lll_swap(s.A, k - 1, k);
  lll_swap(s.I, k - 1, k);
  lll_swap(s.U, k - 1, k);
  lll_swap(s.E, k - 1, k);
}

// One run of the reduction from the current basis: true when it ends.
bool reduce(rnf_lll& s) {
  const ulong av = avma, lim = gc_limit(av, 2);
  s.A = gdup(s.A);
  s.I = gdup(s.I);
  s.U = gdup(s.U);
  s.E = alloc_typed((ulong)s.m + 1, t_VEC);
  for (long k = 1; k <= s.m; k++) s.E[k] = (long)vec_embed(s, comp(s.A, k));
  if (!gram_schmidt(s)) return false;
  // Swaps decrease a positive potential; this many means the arithmetic
  // has lost its way.
  long swaps = 0;
  for (long k = 2; k <= s.m;) {
    if (debug_level > 0) err_printf(" k = %ld", k);
    for (long l = k - 1; l >= 1; l--)
      if (!size_reduce(s, k, l)) return false;
    if (!lovasz_fails(s, k)) {
      k++;
      continue;
    }
    if (++swaps > 100000) return false;
    swap_vectors(s, k);
    if (!gram_schmidt(s)) return false;
    if (k > 2) k--;
    if (low_stack(lim)) {
      if (debugmem_level > 1) vesk_warn(e_WARNMEM, "rnflllgram");
      GEN* vars[] = {&s.A, &s.I, &s.U, &s.E, &s.mu, &s.B};
      gerepile_many(av, vars, 6);
    }
  }
  return true;
}

bool is_identity(GEN U) {
  for (long j = 1; j < lg(U); j++)
    for (long i = 1; i < lg(U); i++) {
      GEN c = mcoef(U, i, j);
      if (typ(c) == t_COL) c = gtestexact0(vec_slice(c, 2, lg(c) - 1)) ? comp(c, 1) : c;
      if (typ(c) == t_COL || !gtestequal_sword(i == j, c)) return false;
    }
  return true;
}

GEN basis_col(GEN nf, GEN x) {
  GEN z = alloc_typed((ulong)lg(x), t_COL);
  // an element already on the integral basis is a column of n rationals
  for (long j = 1; j < lg(x); j++) {
    GEN c = comp(x, j);
    z[j] = (long)(typ(c) == t_COL && lg(c) - 1 == nf_get_degree(nf) ? gdup(c) : algtobasis(nf, c));
  }
  return z;
}

}  // namespace

GEN rnflllgram(GEN nf, GEN P, GEN order, long prec) {
  const ulong av = avma;
  nf = checknf(nf);
  checkmodule(order, "rnflllgram");
  GEN A = comp(order, 1), I = comp(order, 2);
  long m = lg(I) - 1;
  if (m < 2) return gdup(order);
  P = rnf_checkpol(nf, P, 1);
  if (degpol(P) != m || lg(A) - 1 != m) vesk_error(e_CONSIST, "rnflllgram");
  rnf_lll s;
  s.m = m;
  s.n = nf_get_degree(nf);
  long r2;
  nf_get_sign(nf, &s.r1, &r2);
  s.nb = s.r1 + r2;
  s.prec = prec < nfroots_prec(nf) ? nfroots_prec(nf) : prec;
  s.nf = s.prec > nfroots_prec(nf) ? nfnewprec_core(nf, s.prec) : nf;
  GEN Pc = nf_fix_pol(nf, P, t_COL);
  s.A = alloc_typed((ulong)m + 1, t_MAT);
  for (long k = 1; k <= m; k++) s.A[k] = (long)basis_col(nf, comp(A, k));
  s.I = gdup(I);
  s.U = alloc_typed((ulong)m + 1, t_MAT);
  for (long k = 1; k <= m; k++) {
    GEN c = alloc_typed((ulong)m + 1, t_COL);
    for (long i = 1; i <= m; i++) c[i] = (long)(i == k ? unit_col(s.n, 1) : zero_col(s.n));
    s.U[k] = (long)c;
  }
  // A failure restarts from the basis reached; after 4 restarts, or when
  // nothing was gained since the start, the precision is doubled.
  for (long raises = 0, restarts = 0;;) {
    if (build_grams(s, Pc) && reduce(s)) break;
    if (++restarts > 4 || is_identity(s.U)) {
      if (++raises > 8) vesk_error(e_PREC, "rnflllgram");
      restarts = 0;
      s.prec = 2 * s.prec - 2;
      if (debug_level > 0) vesk_warn(e_WARNPREC, "rnflllgram", s.prec);
      s.nf = nfnewprec_core(nf, s.prec);
    }
  }
  if (debug_level > 0) err_printf("\n");
  return gc_result(av, make_vec2(make_vec2(s.A, s.I), s.U));
}

GEN rnflllgram_old(GEN nf, GEN P, GEN order) { return rnflllgram(nf, P, order, real_prec_words); }

GEN rnfpolred(GEN K, GEN P, long prec) {
  const ulong av = avma;
  if (typ(P) != t_POL) vesk_error(e_TYPE, "rnfpolred");
  if (degpol(P) <= 1) return make_vec1(pol_x(varn(P)));
  long kind;
  GEN nf = record_get_nf(K, &kind);
  if (!nf) nf = checknf(K);
  nf = checknf(nf);
  GEN O = rnfordmax(nf, P, nullptr, nullptr, nullptr), A = comp(O, 1), I = comp(O, 2);
  // Over a field of class number 1 the pseudo-basis becomes a basis:
  // each ideal is Z_K and its generator goes into the vector.
  if (kind == rk_bnf && gtestone(clgp_get_h(bnf_get_clgp(K)))) {
    A = gdup(A);
    I = gdup(I);
    GEN id = matid(nf_get_degree(nf));
    for (long j = 1; j < lg(I); j++) {
      GEN g = bnfisprincipal(K, comp(I, j), 0x202);
      A[j] = (long)element_mulvec(nf, g, comp(A, j));
      I[j] = (long)id;
    }
  }
  GEN red = rnflllgram(nf, P, make_vec2(A, I), prec);
  GEN Ar = comp(comp(red, 1), 1), Ir = comp(comp(red, 1), 2);
  GEN T = nf_get_pol(nf), Pm = nf_fix_pol(nf, P, t_POLMOD);
  long m = lg(Ar) - 1, v = varn(P);
  GEN z = alloc_typed((ulong)m + 1, t_VEC);
  for (long i = 1; i <= m; i++) {
    // w_i = d_i A'_i, d_i the least positive integer of I'_i, lies in the
    // maximal order.
    GEN d = mcoef(comp(Ir, i), 1, 1), col = comp(Ar, i);
    GEN w = pol_alloc(m + 2, v);
    for (long j = 1; j <= m; j++) w[j + 1] = (long)basis_to_polmod(nf, gtimes(d, comp(col, j)));
    w = normalizepol(w);
    // The characteristic polynomial, made integral and primitive, loses
    // its repeated factors when w generates a proper subfield.
    GEN Q = lift_v(rnfcharpoly(nf, Pm, w, v), -1);
    Q = gquotient(Q, content(Q));
    GEN lt = pol_lead(Q);
    bool unit = typ(lt) == t_INT && gtestone(gabs(lt, 0));
    GEN g = nfgcd(Q, derivpoly(Q), T, unit ? nf_get_index(nf) : nullptr);
    Q = nf_fix_pol(nf, Q, t_POLMOD);
    if (degpol(g) > 0) Q = gquotient_euclid(Q, nf_fix_pol(nf, g, t_POLMOD));
    z[i] = (long)gquotient(Q, pol_lead(Q));
  }
  return gc_result(av, z);
}

GEN rnfpolred_old(GEN K, GEN P) { return rnfpolred(K, P, real_prec_words); }

}  // namespace vesk
