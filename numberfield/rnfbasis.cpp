// Relative maximal orders: for K = nf and a monic P over K, the maximal
// order of L = K[X]/(P) as a pseudo-basis over Z_K with its relative
// discriminant.  Only primes whose square divides disc(P) are looked at;
// at each the relative Dedekind criterion runs first and a relative Round 2
// follows when it does not settle the prime.  Also the commands on
// pseudo-bases (Steinitz form, determinant).
//
// Pseudo-bases [A, I] hold their entries as columns on the integral basis
// of K; A_i is read as the polynomial sum_j A[j][i] X^(j-1).  The Round 2
// arithmetic over K is done on polmods modulo T.
#include "ideals/ideals.h"
#include "linalg/linalg.h"
#include "polfactor/polfactor.h"
#include "polynomials/modp.h"
#include "polynomials/polynomials.h"
#include "arith/arith.h"
#include "classgroup/classgroup.h"

namespace vesk {

// ---------------------------------------------------------------------------
// Validation of relative polynomials.

GEN rnf_checkpol(GEN K, GEN P, long monic) {
  // K may be the nf record or its polynomial T itself. The variable of P must have higher
  // priority, that is a smaller number, than that of T; otherwise a coefficient in y could not be
  // told from P.
  GEN T = typ(K) == t_POL ? K : nf_get_pol(checknf(K));
  long vT = varn(T);
  if (typ(P) != t_POL || varn(P) >= vT) vesk_error(e_MISC, "incorrect polynomial in rnf function");
  // A shallow copy, because the loop replaces coefficients in place and the caller's P must keep
  // its own.
  GEN Q = gdup_shallow(P);
  for (long i = 2; i < lg(Q); i++) {
    GEN c = comp(Q, i);
    switch (typ(c)) {
      case t_INT:
      case t_FRAC: break;
      case t_POLMOD:
        // A polmod is accepted only over T itself. One over another polynomial defining the same
        // field is refused, since no isomorphism is applied here.
        if (!gtestequal(comp(c, 1), T)) vesk_error(e_CONSIST, "rnf function");
        break;
      case t_POL: {
        if (varn(c) != vT) vesk_error(e_MISC, "incorrect variable in rnf function");
        for (long j = 2; j < lg(c); j++)
          if (!is_rational_scalar(comp(c, j))) vesk_error(e_MISC, "incorrect coeff in rnf function");
        // Bare polynomials in y become polmods, so on return each coefficient is an integer, a
        // fraction or a polmod modulo T.
        Q[i] = (long)mod(c, T);
        break;
      }
      default: vesk_error(e_TYPE, "rnf function");
    }
  }
  // The zero polynomial has length 2 and no leading coefficient, so it is caught before pol_lead
  // reads one.
  if (monic && (lg(Q) == 2 || !gtestone(pol_lead(Q)))) vesk_error(e_IMPL, "non-monic relative polynomials");
  return Q;
}

namespace {

// ---------------------------------------------------------------------------
// Small conversions.

GEN unit_ideal(GEN nf) { return matid(nf_get_degree(nf)); }
bool is_unit_ideal(GEN nf, GEN I) { return gtestequal(I, unit_ideal(nf)); }

// The polynomial sum_k v[k] X^(k-1) (v a vector of elements in any form).
GEN vec_to_relpol(GEN v, long vx) {
  long m = lg(v) - 1;
  GEN z = pol_alloc(m + 2, vx);
  for (long k = 1; k <= m; k++) z[k + 1] = (long)comp(v, k);
  return normalizepol(z);
}

// The first m coefficients of the polynomial x (constant first).
GEN relpol_to_vec(GEN x, long m) {
  // The column is padded with zeros up to m. A scalar or polmod goes to the constant slot, but a
  // bare polynomial in y must not come here, since its coefficients would be read as those of X.
  GEN v = const_typed(t_COL, m, gen_0);
  if (typ(x) != t_POL) {
    v[1] = (long)x;
    return v;
  }
  for (long k = 0; k < m && k + 2 < lg(x); k++) v[k + 1] = (long)pol_coef(x, k);
  return v;
}

// Coefficients that are polynomials in y reduced modulo T.
GEN coeffs_mod_T(GEN x, GEN T) {
  if (typ(x) != t_POL) return x;
  GEN z = map_components(x, [&](GEN c) { return typ(c) == t_POL ? gremainder(c, T) : c; });
  return normalizepol(z);
}

GEN mat_to_polmod(GEN nf, GEN A) {
  return map_components(A, [&](GEN c) { return map_components(c, [&](GEN e) { return basis_to_polmod(nf, e); }); });
}

GEN mat_to_basis(GEN nf, GEN A) {
  return map_components(A, [&](GEN c) { return map_components(c, [&](GEN e) { return algtobasis_i(nf, e); }); });
}

// Entries lifted from the residue field (integers or polynomials in y)
// made elements of K as polmods.
GEN lifted_to_polmod(GEN x, GEN T) {
  long t = typ(x);
  if (t == t_VEC || t == t_COL || t == t_MAT)
    return map_components(x, [&](GEN c) { return lifted_to_polmod(c, T); });
  return t == t_POL ? mod(x, T) : x;
}

GEN relpol_to_polmod(GEN P, GEN T) {
  return map_components(P, [&](GEN c) { return typ(c) == t_POL ? mod(c, T) : c; });
}

GEN matid_basis(GEN nf, long m) {
  long n = nf_get_degree(nf);
  GEN A = alloc_typed((ulong)m + 1, t_MAT);
  for (long j = 1; j <= m; j++) {
    GEN c = alloc_typed((ulong)m + 1, t_COL);
    for (long i = 1; i <= m; i++) c[i] = (long)(i == j ? col_scalar_e1(gen_1, n) : zero_col(n));
    A[j] = (long)c;
  }
  return A;
}

}  // namespace

// An empty vector gives the unit ideal, the starting value of the product.
GEN idealprod_vec(GEN nf, GEN v) {
  ulong av = avma;
  GEN P = unit_ideal(nf);
  for (long i = 1; i < lg(v); i++) P = idealmul(nf, P, comp(v, i));
  return gc_result(av, P);
}

// The sum of two modules is found by putting their generators side by side and reducing to Hermite
// form. The columns of A1 and A2 must be on the same basis. An ideal given alone, not as a vector,
// is attached to each column of its matrix.
GEN rnf_join_orders(GEN nf, GEN A1, GEN I1, GEN A2, GEN I2) {
  ulong av = avma;
  if (typ(I1) != t_VEC) I1 = const_typed(t_VEC, lg(A1) - 1, I1);
  if (typ(I2) != t_VEC) I2 = const_typed(t_VEC, lg(A2) - 1, I2);
  GEN x = make_vec2(concat_two(A1, A2), concat_two(I1, I2));
  return gc_result(av, nfhermite(nf, x));
}

// The determinant ideal is det(A) times the product of the ideals. A must be square with entries
// on the integral basis; the determinant is computed on polmods, and the empty matrix counts as 1.
GEN rnfdet2(GEN nf, GEN A, GEN I) {
  ulong av = avma;
  if (typ(I) != t_VEC) vesk_error(e_TYPE, "rnfdet2");
  GEN d = lg(A) == 1 ? gen_1 : det(mat_to_polmod(nf, A));
  return gc_result(av, idealmul(nf, d, idealprod_vec(nf, I)));
}

// ---------------------------------------------------------------------------
// The Dedekind step at one prime.

GEN rnfdedekind_i(GEN nf, GEN P, GEN modpr, long v) {
  // Here v is the pr-valuation of disc(P). The result is null when Z_K[X]/(P) is already maximal
  // at pr, else [flag, [A, I], w], with flag 1 when the enlarged order is known to be maximal at
  // pr and w the valuation left in its discriminant.
  ulong av = avma;
  GEN pr = comp(modpr, 3), p = pr_get_p(pr);
  // A fourth component of modpr is present only when the residue field is larger than F_p; a null
  // T makes the Fq routines work over F_p.
  GEN T = lg(modpr) > 4 ? comp(modpr, 4) : nullptr, TK = nf_get_pol(nf);
  long m = degpol(P), vx = varn(P), n = nf_get_degree(nf);
  P = coeffs_mod_T(lift_v(P, -1), TK);
  GEN beta = basis_to_pol(nf, pr_get_b(pr));
  GEN Pb = nfX_to_ffX(P, nf, modpr);
  GEN fa = FqX_factor_clone(Pb, T, p);
  if (lg(fa) == 1 || lg(comp(fa, 1)) == 1) vesk_error(e_CONSTPOL, "rnfdedekind");
  GEN F = comp(fa, 1), g = comp(F, 1), r;
  // g is the product of the distinct irreducible factors of P mod pr, multiplicities dropped, and
  // h the cofactor, so P - gl hl has its coefficients in pr.
  for (long i = 2; i < lg(F); i++) g = FqX_prod(g, comp(F, i), T, p);
  GEN h = FqX_euclid(Pb, g, T, p, &r);
  GEN gl = nfX_map_coeffs(g, modpr), hl = nfX_map_coeffs(h, modpr);
  GEN E = coeffs_mod_T(gminus(P, gtimes(gl, hl)), TK);
  // Multiplying by beta / p divides by pr once without needing pr to be principal: the
  // coefficients in pr become integral at pr and can be reduced again.
  E = coeffs_mod_T(gtimes(E, beta), TK);
  E = gquotient(E, p);
  GEN Eb = nfX_to_ffX(E, nf, modpr);
  // The criterion: the order is maximal at pr exactly when g, h and E have no common factor. Over
  // Q at 2, P = X^2 - 5 gives g = h = X + 1 and E = (-2X - 6) / 2 = -X - 3, which is X + 1 mod 2,
  // so k = X + 1 and d = 1.
  GEN k = FqX_gcd(FqX_gcd(g, h, T, p), Eb, T, p);
  long d = degpol(k);
  if (d <= 0) {
    avma = av;
    return nullptr;
  }
  // U lifts P / k, and the larger order is Z_K[X]/(P) + pr^-1 U Z_K[X]/(P). The multiples U X^j
  // with j < d are enough, as k has degree d. In the example above U = X + 1, which adds (X + 1) /
  // 2.
  GEN U = nfX_map_coeffs(FqX_euclid(Pb, k, T, p, &r), modpr);
  GEN A = alloc_typed((ulong)(m + d) + 1, t_MAT);
  GEN I = alloc_typed((ulong)(m + d) + 1, t_VEC);
  // The whole module is scaled by p to keep the ideals integral: Z_K becomes p Z_K and pr^-1
  // becomes p pr^-1. The division by p after the reduction undoes this.
  GEN pI = matscalar(p, n), prinv = pr_inv_p_hnf(nf, pr);
  GEN Id = matid_basis(nf, m);
  for (long j = 1; j <= m; j++) {
    A[j] = Id[j];
    I[j] = (long)pI;
  }
  GEN Xj = U;
  for (long j = 1; j <= d; j++) {
    if (j > 1) Xj = gtimes(Xj, pol_x(vx));
    GEN R = coeffs_mod_T(gremainder(Xj, P), TK);
    GEN c = relpol_to_vec(R, m);
    A[m + j] = (long)map_components(c, [&](GEN e) { return algtobasis_i(nf, e); });
    I[m + j] = (long)prinv;
  }
  // The determinant ideal of the scaled module, p^m pr^-d, written as p^(m-d) (p pr^-1)^d so that
  // each factor is integral. It is the modulus of the Hermite reduction, so it must change
  // together with the scaling.
  GEN D = idealmul(nf, gpow_word(p, m - d), idealpow_long(nf, prinv, d));
  GEN H = nfhermitemod(nf, make_vec2(A, I), D);
  GEN HI = map_components(comp(H, 2), [&](GEN J) { return gquotient(J, p); });
  // The index is pr^d, so the discriminant loses 2d. A remaining valuation of 0 or 1 leaves no
  // room for a larger order. For X^2 - 5 at 2, v = 2 and d = 1 give w = 0 and the flag 1.
  long w = v - 2 * d;
  GEN z = make_vec3(w < 2 ? gen_1 : gen_0, make_vec2(comp(H, 1), HI), int_from_word(w));
  return gc_result(av, z);
}

// The command form of the Dedekind step. When the step returns null, the answer is the power basis
// with unit ideals, flag 1 and the whole valuation v.
GEN rnfdedekind(GEN nf, GEN P, GEN pr) {
  ulong av = avma;
  nf = checknf(nf);
  P = rnf_checkpol(nf, P, 1);
  check_prime_record(pr);
  long m = degpol(P);
  long v = nfeltval(nf, poldisc(P, -1), pr);
  GEN modpr = modprinit(nf, pr, 0);
  GEN z = rnfdedekind_i(nf, P, modpr, v);
  if (!z) {
    GEN I = const_typed(t_VEC, m, unit_ideal(nf));
    z = make_vec3(gen_1, make_vec2(matid_basis(nf, m), I), int_from_word(v));
  }
  return gc_result(av, gdup(z));
}

// ---------------------------------------------------------------------------
// The Round 2 loop at one prime.

namespace {

// O / pr O as an algebra over F_q through its multiplication table (entry
// (i - 1) m + j: the coordinates of w_i w_j).
struct frob_data {
  // The constants are held in the residue field; T is null when that field is F_p.
  GEN tab;  // m x m^2 over F_q
  long m;
  GEN T, p;
};

// The product is expanded bilinearly over the table, skipping zero coordinates. The sums are
// brought to reduced form at the end, so that the tests against zero hold when the result is
// multiplied again.
GEN frob_mul(void* data, GEN x, GEN y) {
  frob_data* D = (frob_data*)data;
  long m = D->m;
  GEN z = const_typed(t_COL, m, gen_0);
  for (long i = 1; i <= m; i++) {
    GEN xi = comp(x, i);
    if (gtestzero(xi)) continue;
    for (long j = 1; j <= m; j++) {
      GEN yj = comp(y, j);
      if (gtestzero(yj)) continue;
      GEN t = Fq_times(xi, yj, D->T, D->p), c = comp(D->tab, (i - 1) * m + j);
      for (long k = 1; k <= m; k++)
        if (!gtestzero(comp(c, k))) z[k] = (long)Fq_plus(comp(z, k), Fq_times(t, comp(c, k), D->T, D->p), D->T, D->p);
    }
  }
  for (long k = 1; k <= m; k++) z[k] = (long)Fq_modpT(comp(z, k), D->T, D->p);
  return z;
}

GEN frob_sqr(void* data, GEN x) { return frob_mul(data, x, x); }

// The multiplication table over K (polmods) of the basis W (columns in the
// power basis, polmod entries), coordinates on W.
GEN rnf_mult_table(GEN W, GEN Winv, GEN P, long vx) {
  // Each product is reduced modulo P and taken to W by Winv, the inverse of W. Multiplication
  // commutes, so only j >= i is computed and the column is stored at both places.
  long m = lg(W) - 1;
  GEN w = alloc_typed((ulong)m + 1, t_VEC);
  for (long i = 1; i <= m; i++) w[i] = (long)vec_to_relpol(comp(W, i), vx);
  GEN tab = alloc_typed((ulong)(m * m) + 1, t_MAT);
  for (long i = 1; i <= m; i++)
    for (long j = i; j <= m; j++) {
      GEN c = relpol_to_vec(gremainder(gtimes(comp(w, i), comp(w, j)), P), m);
      GEN z = gtimes(Winv, c);
      tab[(i - 1) * m + j] = (long)z;
      tab[(j - 1) * m + i] = (long)z;
    }
  return tab;
}

// The order at pr from the pseudo-basis [W, I] (nf columns, HNF ideals).
GEN rnf_round2(GEN nf, GEN P, GEN modpr, GEN W, GEN I, long w) {
  // W must be a basis of an order containing 1 as its first element, and w must be the
  // pr-valuation of the discriminant of that order, since it bounds the number of passes.
  ulong av = avma;
  GEN pr = comp(modpr, 3), p = pr_get_p(pr), TK = nf_get_pol(nf);
  GEN T = lg(modpr) > 4 ? comp(modpr, 4) : nullptr;
  long m = degpol(P), vx = varn(P);
  // Q is the first power of q that is at least m, so x -> x^Q kills each nilpotent element of the
  // m-dimensional algebra O / pr O. With q = 2 and m = 5, Q goes 2, 4, 8.
  GEN q = T ? gpow_word(p, degpol(T)) : p, Q = q;
  while (gcompare(Q, int_from_word(m)) < 0) Q = gtimes(Q, q);
  GEN unif = basis_to_polmod(nf, pr_get_gen(pr));
  GEN prinv = idealinv(nf, pr);
  GEN Pm = relpol_to_polmod(P, TK);
  ulong av2 = avma, lim = gc_limit(av2);
  // The order grows at each pass but the last, and each growth lowers the
  // pr-valuation of the discriminant by at least 2.
  long cap = w / 2 + 2;
  for (long pass = 1;; pass++) {
    // With w = 6 the cap is 5: at most three passes can enlarge the order and one more finds it
    // stable, so the error means inconsistent input or arithmetic.
    if (pass > cap) vesk_error(e_MISC, "no end of the Round 2 loop in rnfordmax");
    if (debug_level >= 2) err_printf("    pass no %ld\n", pass);
    GEN I0 = I;
    GEN c = alloc_typed((ulong)m + 1, t_VEC);
    GEN Wn = gdup_shallow(W), In = gdup_shallow(I);
    for (long i = 1; i <= m; i++) {
      GEN Ii = comp(I, i);
      if (is_unit_ideal(nf, Ii)) {
        c[i] = (long)gen_1;
        continue;
      }
      // The two elements of the integral part, the content put back.
      GEN cont, te = idealtwoelt(nf, Q_split_content(Ii, &cont)), a1 = comp(te, 1), a2 = comp(te, 2);
      // Of the two generators, the one of smaller pr-valuation has the valuation of the ideal, so
      // it generates the ideal locally at pr. A zero second generator has no valuation to compare
      // and is passed over.
      GEN ci = !gtestzero(a2) && nfeltval(nf, a2, pr) < nfeltval(nf, a1, pr) ? a2 : a1;
      ci = algtobasis_i(nf, ci);
      if (cont) ci = gtimes(cont, ci);
      c[i] = (long)ci;
      // Moving ci from the ideal to the column leaves the module as it was, but the new ideal has
      // valuation 0 at pr. The columns Wn are then a free basis of the order locally at pr.
      Wn[i] = (long)map_components(comp(W, i), [&](GEN e) { return element_mul(nf, ci, e); });
      In[i] = (long)idealmul(nf, element_inv(nf, ci), Ii);
    }
    // Winv and the table refer to the rescaled columns; the structure constants are integral at pr
    // because those columns are a local basis, which the reduction modulo pr requires.
    GEN Wm = mat_to_polmod(nf, Wn), Winv = matsolve(Wm, nullptr);
    GEN tab = rnf_mult_table(Wm, Winv, Pm, vx);
    frob_data fd{nfM_to_ffM(tab, nf, modpr), m, T, p};
    GEN R = alloc_typed((ulong)m + 1, t_MAT);
    // The first basis element is taken to be 1, whose Q-th power is itself.
    R[1] = (long)col_scalar_e1(gen_1, m);
    for (long i = 2; i <= m; i++) {
      GEN e = const_typed(t_COL, m, gen_0);
      e[i] = (long)gen_1;
      // Column i is w_i^Q. Since Q is a power of q, the map is linear over F_q and the matrix R
      // describes it entirely.
      R[i] = (long)leftright_pow_sm(e, Q, &fd, frob_sqr, frob_mul);
    }
    GEN K = FqM_ker(R, T, p);
    if (lg(K) == 1) break;
    long r = lg(K) - 1;
    GEN B = lifted_to_polmod(modpr_basis_change_mat(FqM_suppl(K, T, p), modpr), TK);
    // The radical in O is spanned locally by lifts of the kernel together with pr times the rest.
    // The completing columns are therefore multiplied by unif, and B becomes a local basis of the
    // radical.
    for (long j = r + 1; j <= m; j++) B[j] = (long)gtimes(unif, comp(B, j));
    GEN Binv = matsolve(B, nullptr);
    // Column i of M lists, for each j, the coordinates of w_i B_j on B modulo pr. It has m^2
    // entries, the block for j starting at (j - 1) m + 1.
    GEN M = alloc_typed((ulong)m + 1, t_MAT);
    for (long i = 1; i <= m; i++) M[i] = (long)alloc_typed((ulong)(m * m) + 1, t_COL);
    for (long i = 1; i <= m; i++)
      for (long j = 1; j <= m; j++) {
        GEN Bj = comp(B, j), s = gen_0;
        for (long l = 1; l <= m; l++)
          if (!gtestzero(comp(Bj, l))) s = gplus(s, gtimes(comp(Bj, l), comp(tab, (i - 1) * m + l)));
        GEN y = nfM_to_ffM(gtimes(Binv, s), nf, modpr);
        for (long k = 1; k <= m; k++) ((GEN)M[i])[(j - 1) * m + k] = y[k];
      }
    // A kernel vector is an x of O that sends the radical into pr times itself, so pr^-1 x still
    // maps the radical into itself. Adding these elements gives the multiplier ring of the
    // radical, strictly larger when O is not maximal at pr.
    GEN Kp = FqM_ker(M, T, p);
    Kp = mat_to_basis(nf, modpr_basis_change_mat(Kp, modpr));
    // The join takes place in coordinates on the rescaled basis, where O is the identity matrix
    // with the ideals In. The product with Wm then returns to the power basis.
    GEN H = rnf_join_orders(nf, Kp, prinv, matid_basis(nf, m), In);
    GEN Wnew = mat_to_basis(nf, gtimes(Wm, mat_to_polmod(nf, comp(H, 1))));
    GEN Inew = gdup_shallow(comp(H, 2));
    for (long i = 1; i <= m; i++) {
      GEN ci = comp(c, i);
      // An integer entry marks a column that was not rescaled. For the others the factor goes back
      // from the column to the ideal, which leaves the module unchanged but lets the ideals be
      // compared with I0.
      if (typ(ci) == t_INT) continue;
      GEN cinv = element_inv(nf, ci);
      Wnew[i] = (long)map_components(comp(Wnew, i), [&](GEN e) { return element_mul(nf, cinv, e); });
      Inew[i] = (long)idealmul(nf, ci, comp(Inew, i));
    }
    W = Wnew;
    I = Inew;
    if (debug_level >= 4) err_printf(" new order:\n%Z\n%Z\n", W, I);
    // An enlargement lowers w by at least 2, so with w < 4 a single pass leaves less than 2 and is
    // the last one. Equal ideals mean that nothing was added.
    if (w < 4 || gtestequal(I, I0)) break;
    if (low_stack(lim) || pass % 4 == 0) {
      if (debugmem_level > 1) vesk_warn(e_WARNMEM, "rnfordmax");
      gerepile_all(av2, 2, &W, &I);
    }
  }
  return gc_result(av, gdup(make_vec2(W, I)));
}

// c = s^2 c' with c' squarefree, for a nonzero rational c: s.
GEN rational_square_part(GEN c) {
  // Numerator and denominator are treated apart: 12/25 gives 2/5, since 12/25 = (2/5)^2 * 3. The
  // sign is dropped first.
  if (typ(c) == t_FRAC) return gquotient(rational_square_part(comp(c, 1)), rational_square_part(comp(c, 2)));
  return comp(core2_int(gabs(c, 0)), 2);
}

}  // namespace

// Each prime starts again from Z_K[X]/(P), and the local orders are joined at the end. D receives
// the discriminant ideal, d the discriminant of the basis up to squares and f the index ideal; a
// null pointer skips that output.
GEN rnfordmax(GEN nf, GEN P, GEN* pD, GEN* pd, GEN* pf) {
  ulong av = avma;
  nf = checknf(nf);
  P = rnf_checkpol(nf, P, 1);
  long m = degpol(P), n = nf_get_degree(nf);
  if (m <= 0) vesk_error(e_CONSTPOL, "rnfordmax");
  GEN TK = nf_get_pol(nf);
  GEN delta = poldisc(P, -1);
  GEN Pl = coeffs_mod_T(lift_v(P, -1), TK);
  GEN fa = idealfactor(nf, delta), L = comp(fa, 1), E = comp(fa, 2);
  if (debug_level >= 2) {
    err_printf("Ideals to consider:\n");
    for (long i = 1; i < lg(L); i++)
      if (gtolong(comp(E, i)) >= 2) err_printf("%Z^%ld\n", comp(L, i), gtolong(comp(E, i)));
    err_flush();
  }
  GEN W = nullptr, I = nullptr;
  for (long i = 1; i < lg(L); i++) {
    long v = gtolong(comp(E, i));
    // An enlargement at pr divides the discriminant by an even power of pr, so valuation 1 already
    // proves the order maximal there.
    if (v < 2) continue;
    GEN pr = comp(L, i);
    if (debug_level >= 2) err_printf(" treating %Z\n", pr);
    GEN modpr = modprinit(nf, pr, 0);
    GEN z = rnfdedekind_i(nf, Pl, modpr, v);
    if (!z) continue;
    GEN ord = comp(z, 2);
    if (!gtestone(comp(z, 1)))
      ord = rnf_round2(nf, Pl, modpr, comp(ord, 1), comp(ord, 2), gtolong(comp(z, 3)));
    if (!W) {
      W = comp(ord, 1);
      I = comp(ord, 2);
    } else {
      // The order found at one prime differs from Z_K[X]/(P) only at that prime, so the sum is
      // maximal at each prime treated so far.
      GEN J = rnf_join_orders(nf, W, I, comp(ord, 1), comp(ord, 2));
      W = comp(J, 1);
      I = comp(J, 2);
    }
  }
  // No prime enlarged the order, so the power basis 1, X, ..., X^(m-1) with unit ideals is the
  // answer.
  if (!W) {
    W = matid_basis(nf, m);
    I = const_typed(t_VEC, m, unit_ideal(nf));
  }
  // The discriminant of the basis: det of the trace form Tr(w_i w_j), from
  // the power sums of P.
  GEN S = polsym_gen(Pl, nullptr, 2 * m - 2, TK, nullptr);
  GEN H = alloc_typed((ulong)m + 1, t_MAT);
  for (long j = 1; j <= m; j++) {
    GEN col = alloc_typed((ulong)m + 1, t_COL);
    // S starts with the trace of 1, so S[i + j - 1] is the trace of X^(i-1) X^(j-1). For m = 2 the
    // rows are S1, S2 and S2, S3.
    for (long i = 1; i <= m; i++) col[i] = (long)lifted_to_polmod(comp(S, i + j - 1), TK);
    H[j] = (long)col;
  }
  GEN Wm = mat_to_polmod(nf, W);
  GEN dW = det(Wm);
  // Changing from the power basis to W multiplies the determinant of the trace form by det(W)^2.
  GEN Delta = algtobasis_i(nf, gtimes(det(H), sqr(dW)));
  if (typ(Delta) != t_COL) Delta = col_scalar_e1(Delta, n);
  // The ideals before i0 are trivial, so the product below may start at i0; when all are trivial,
  // the index is 1 and Delta alone gives the discriminant.
  long i0 = 1;
  while (i0 <= m && is_unit_ideal(nf, comp(I, i0))) i0++;
  GEN f, D;
  if (i0 > m) {
    f = gen_1;
    D = idealhermite_nocheck(nf, Delta);
  } else {
    GEN Pi = idealprod_vec(nf, vec_slice(I, i0, m));
    f = idealinv(nf, Pi);
    // Each ideal enters the trace form twice, hence the square of their product.
    D = idealmul(nf, idealmul(nf, Pi, Pi), Delta);
  }
  GEN c = Q_content(Delta);
  GEN s = gtestzero(c) ? gen_1 : rational_square_part(c);
  // Only the class of d modulo squares matters, so a rational square is removed to keep it small:
  // a content of 12 has s = 2, and Delta is divided by 4.
  GEN d = gtestone(s) ? Delta : gquotient(Delta, sqr(s));
  GEN z = make_vec2(W, I);
  GEN out = make_vec4(z, D, d, f);
  out = gc_result(av, gdup(out));
  // The outputs are components of the same object as the returned pseudo-basis, so they must be
  // taken into account when the caller collects its stack.
  if (pD) *pD = comp(out, 2);
  if (pd) *pd = comp(out, 3);
  if (pf) *pf = comp(out, 4);
  return comp(out, 1);
}

// ---------------------------------------------------------------------------
// Commands.

GEN rnfpseudobasis(GEN nf, GEN P) {
  ulong av = avma;
  GEN D, d;
  GEN z = rnfordmax(nf, P, &D, &d, nullptr);
  return gc_result(av, gdup(make_vec4(comp(z, 1), comp(z, 2), D, d)));
}

// The full maximal order is computed and only its discriminant kept, so this costs as much as
// rnfpseudobasis.
GEN rnfdiscf(GEN nf, GEN P) {
  ulong av = avma;
  GEN D, d;
  rnfordmax(nf, P, &D, &d, nullptr);
  return gc_result(av, gdup(make_vec2(D, d)));
}

GEN rnfdet(GEN nf, GEN x) {
  ulong av = avma;
  nf = checknf(nf);
  // Components after the matrix and the ideals are accepted and ignored.
  if (typ(x) != t_VEC || lg(x) < 3) vesk_error(e_MISC, "not a pseudo-matrix in rnfdet");
  GEN A = comp(x, 1);
  if (typ(A) != t_MAT) vesk_error(e_MISC, "not a pseudo-matrix in rnfdet");
  return gc_result(av, rnfdet2(nf, mat_to_basis(nf, A), comp(x, 2)));
}

namespace {

// A pseudo-matrix argument as [A, I, ...] with A on the integral basis
// and I in HNF; a polynomial gives its maximal order.
GEN pseudo_argument(GEN nf, GEN x, const char* name) {
  if (typ(x) == t_POL) return rnfpseudobasis(nf, x);
  if (typ(x) != t_VEC || lg(x) < 3 || typ(comp(x, 1)) != t_MAT || typ(comp(x, 2)) != t_VEC ||
      lg(comp(x, 2)) != lg(comp(x, 1)))
    vesk_error(e_MISC, "not a pseudo-matrix in %s", name);
  // The copy keeps further components, such as a discriminant, while the first two are replaced
  // without changing the caller's vector.
  GEN y = gdup_shallow(x);
  y[1] = (long)mat_to_basis(nf, comp(x, 1));
  // Hermite form is required by the later tests against the unit ideal, which compare matrices.
  y[2] = (long)map_components(comp(x, 2), [&](GEN J) { return idealhermite_nocheck(nf, J); });
  return y;
}

GEN col_times(GEN nf, GEN c, GEN v) {
  return map_components(v, [&](GEN e) { return element_mul(nf, c, e); });
}

}  // namespace

// Each step works on two neighbouring columns, makes the first ideal trivial and moves its class
// to the second. After the loop only the last ideal can be nontrivial, and it carries the Steinitz
// class.
GEN rnfsteinitz(GEN nf, GEN x) {
  ulong av = avma;
  nf = checknf(nf);
  x = pseudo_argument(nf, x, "rnfsteinitz");
  GEN A = gdup_shallow(comp(x, 1)), I = gdup_shallow(comp(x, 2));
  long m = lg(A) - 1;
  for (long i = 1; i < m; i++) {
    GEN a = comp(I, i), b = comp(I, i + 1);
    if (is_unit_ideal(nf, a)) continue;
    if (is_unit_ideal(nf, b)) {
      GEN t = comp(A, i);
      A[i] = A[i + 1];
      // The sign makes this exchange a change of basis of determinant 1, like the general step
      // below.
      A[i + 1] = (long)negation(t);
      I[i] = (long)b;
      I[i + 1] = (long)a;
      continue;
    }
    GEN ai = idealinv(nf, a);
    // The ideals may be fractional; multiplying by their denominators gives the integral ideals c1
    // = d1 a^-1 and bp = d2 b that the coprimality step works on.
    GEN d1 = Q_denom(ai), d2 = Q_denom(b);
    GEN c1 = gtimes(d1, ai), bp = gtimes(d2, b);
    GEN t = algtobasis_i(nf, idealcoprime(nf, c1, bp));
    // t makes t c1 prime to bp, so 1 = u + v with u in t c1 and v in bp.
    GEN uv = idealaddtoone0(nf, idealmul(nf, t, c1), bp);
    GEN u = comp(uv, 1), v = comp(uv, 2);
    GEN td1 = gtimes(t, d1);
    GEN Ai = comp(A, i), Aj = comp(A, i + 1);
    // Column i has coefficients in a and b, so it lies in the module; column i + 1 takes the ideal
    // ab, and the determinant is u + v = 1, so the module is unchanged. Over Z with a = 2Z, b =
    // 3Z, t = 1, u = 4, v = -3, the columns are 2 A_i - 3 A_j and -A_i + 2 A_j, with ideals Z and
    // 6Z.
    A[i] = (long)gplus(col_times(nf, td1, Ai), col_times(nf, gquotient(v, d2), Aj));
    A[i + 1] = (long)gplus(col_times(nf, negation(d2), Ai), col_times(nf, element_div(nf, u, td1), Aj));
    I[i] = (long)unit_ideal(nf);
    GEN cJ;
    GEN J = Q_split_content(idealmul(nf, a, b), &cJ);
    // The rational content of the product goes into the column, which keeps the ideal integral and
    // primitive for the next step.
    if (cJ) A[i + 1] = (long)gtimes(cJ, comp(A, i + 1));
    I[i + 1] = (long)J;
  }
  GEN y = gdup_shallow(x);
  y[1] = (long)A;
  y[2] = (long)I;
  return gc_result(av, gdup(y));
}

// ---------------------------------------------------------------------------
// Bases over Z_K, which the classes of the ideals decide.

namespace {

// A generator of the ideal I when it is principal, else null.
GEN principal_generator(GEN bnf, GEN I) {
  GEN g = bnfisprincipal(bnf, I, 0x202);
  return typ(g) == t_COL ? g : nullptr;
}

}  // namespace

// After the Steinitz form only the last ideal decides. If it is principal, the result is a basis
// of m columns; otherwise m + 1 columns that generate the module, so callers must look at the
// number of columns.
GEN rnfbasis(GEN bnf, GEN x) {
  ulong av = avma;
  bnf = checkbnf(bnf);
  GEN nf = bnf_get_nf(bnf);
  x = pseudo_argument(nf, x, "rnfbasis");
  long m = lg(comp(x, 1)) - 1;
  // The last ideal is left out of the test, because a nontrivial one there is already what the
  // Steinitz form gives.
  for (long i = 1; i < m; i++)
    if (!is_unit_ideal(nf, comp(comp(x, 2), i))) {
      x = rnfsteinitz(nf, x);
      break;
    }
  GEN A = comp(x, 1), J = comp(comp(x, 2), m), a = comp(A, m);
  GEN g = principal_generator(bnf, J), z;
  if (g) {
    z = gdup_shallow(A);
    z[m] = (long)col_times(nf, g, a);
  } else {
    GEN cont, te = idealtwoelt(nf, Q_split_content(J, &cont));
    // The two generators belong to the primitive integral part of J, so its content is put into
    // the column first.
    if (cont) a = gtimes(cont, a);
    z = alloc_typed((ulong)m + 2, t_MAT);
    for (long i = 1; i < m; i++) z[i] = A[i];
    z[m] = (long)col_times(nf, algtobasis_i(nf, comp(te, 1)), a);
    z[m + 1] = (long)col_times(nf, algtobasis_i(nf, comp(te, 2)), a);
  }
  return gc_result(av, gdup(z));
}

// Columns are only scaled, never combined, so a triangular matrix stays triangular. This needs
// each ideal to be principal by itself, which is more than freeness: the result can be 0 for a
// module that rnfbasis gives a basis for.
GEN rnfhermitebasis(GEN bnf, GEN x) {
  ulong av = avma;
  bnf = checkbnf(bnf);
  GEN nf = bnf_get_nf(bnf);
  x = pseudo_argument(nf, x, "rnfbasis");
  GEN A = gdup_shallow(comp(x, 1)), I = comp(x, 2);
  for (long i = 1; i < lg(A); i++) {
    if (is_unit_ideal(nf, comp(I, i))) continue;
    GEN g = principal_generator(bnf, comp(I, i));
    if (!g) {
      avma = av;
      return gen_0;
    }
    A[i] = (long)col_times(nf, g, comp(A, i));
  }
  return gc_result(av, gdup(A));
}

// The module is free exactly when the product of its ideals is principal. With class number 1 the
// answer is 1 at once, before x is looked at.
long rnfisfree(GEN bnf, GEN x) {
  ulong av = avma;
  bnf = checkbnf(bnf);
  if (gtestone(clgp_get_h(bnf_get_clgp(bnf)))) return 1;
  GEN nf = bnf_get_nf(bnf);
  x = pseudo_argument(nf, x, "rnfisfree");
  GEN I = comp(x, 2), P = nullptr;
  // Trivial ideals are skipped, and P stays null when all are trivial, which already means free.
  for (long i = 1; i < lg(I); i++)
    if (!is_unit_ideal(nf, comp(I, i))) P = P ? idealmul(nf, P, comp(I, i)) : comp(I, i);
  long free = 1;
  // A principal ideal has the zero vector as its coordinates on the class group.
  if (P) free = gtestzero(isprincipal(bnf, P)) ? 1 : 0;
  avma = av;
  return free;
}

}  // namespace vesk
