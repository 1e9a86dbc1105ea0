// The builder of the nf record: the build data from a polynomial, from a
// polynomial with its integral basis or from an existing record; the
// embeddings (roots, M and G) at a precision, the multiplication table,
// the trace form with its inverse, the different and the codifferent; the
// change of precision and the LLL reduction of T2.
#include "classgroup/classgroup.h"
#include <cmath>

#include "arith/arith.h"
#include "arith/factoring.h"
#include "kernel/int.h"
#include "kernel/real.h"
#include "linalg/linalg.h"
#include "numberfield/numberfield.h"
#include "numberfield/maxord.h"
#include "numberfield/numberfield_local.h"
#include "polfactor/polfactor.h"
#include "polynomials/polynomials.h"
#include "generic/perm.h"
#include "transcendental/transcendental.h"

namespace vesk {

namespace {

// [num, den]: den is gen_0 when every denominator is 1, and an entry of
// den is gen_1 where that basis element is integral.
inline GEN basden_num(GEN bd) { return comp(bd, 1); }
inline GEN basden_den(GEN bd) { return comp(bd, 2); }
inline GEN basden_den_at(GEN bd, long j) {
  GEN d = basden_den(bd);
  return typ(d) == t_VEC ? comp(d, j) : gen_1;
}
// A plain basis of a quadratic field is also a vector of two entries, so the length alone does not
// decide: in a [num, den] pair the first entry is itself a t_VEC, in a basis it is a basis
// element.
inline bool is_basden(GEN x) { return typ(x) == t_VEC && lg(x) == 3 && typ(comp(x, 1)) == t_VEC; }

void trace_time(const char* what) {
  if (debug_level) timer_msg("%s", what);
}

// The coefficient matrix of the basis polynomials (column j: w_j).
GEN basis_coeff_matrix(GEN bas, long n) {
  GEN A = alloc_typed((ulong)n + 1, t_MAT);
  for (long j = 1; j <= n; j++) A[j] = (long)RgX_coeffcol(comp(bas, j), n);
  return A;
}

// p mod P for p of any degree.
GEN rem_P(GEN p, GEN P) {
  if (typ(p) == t_POL && degpol(p) >= degpol(P)) return RgX_euclid(p, P, DIV_REM);
  return p;
}

// The dot product of the coefficients of p with the power sums.
GEN trace_of_pol(GEN p, GEN ps) {
  // ps[k + 1] holds the sum of the k-th powers of the roots, so a constant is multiplied by ps[1],
  // the degree. A polynomial must already be reduced below the length of ps, hence the rem_P in
  // the callers.
  if (typ(p) != t_POL) return gtimes(p, comp(ps, 1));
  GEN s = gen_0;
  for (long k = 0; k < lg(p) - 2; k++) s = gplus(s, gtimes(pol_coef(p, k), comp(ps, k + 1)));
  return s;
}

// The multiplication matrix of a column x, from the table alone.
GEN table_mul_matrix(GEN tab, GEN x) {
  long n = lg(x) - 1;
  GEN M = alloc_typed((ulong)n + 1, t_MAT);
  // The first basis element is 1, so column 1 is x itself; column j holds the coordinates of x
  // w_j.
  M[1] = (long)gdup(x);
  for (long j = 2; j <= n; j++) M[j] = (long)element_mulid(tab, x, j);
  return M;
}

GEN mat_mod(GEN M, GEN m) {
  return map_components(M, [&](GEN c) { return map_components(c, [&](GEN e) { return Z_mod(e, m); }); });
}

// An alpha with x = xZ Z_K + alpha Z_K, x an HNF as mathnfmodid writes it:
// the columns of x first, then random small combinations of them.
GEN two_elt_search(GEN tab, GEN x, GEN xZ) {
  long n = lg(x) - 1;
  GEN beta = alloc_typed((ulong)n + 1, t_VEC), mul = alloc_typed((ulong)n + 1, t_VEC);
  long m = 0;
  // Column 1 is xZ times 1 and adds nothing to xZ Z_K, so the candidates start at column 2.
  for (long i = 2; i <= n; i++) {
    GEN xi = comp(x, i);
    GEN Ti = mat_mod(table_mul_matrix(tab, xi), xZ);
    // A zero matrix modulo xZ means that xi Z_K already lies in xZ Z_K, so xi is useless in the
    // combinations too.
    if (gtestzero(Ti)) continue;
    // The HNF of the columns of Ti modulo xZ describes xi Z_K + xZ Z_K. Comparing it with x works
    // because both are in the same normal form.
    if (gtestequal(mathnfmodid(Ti, xZ), x)) return xi;
    m++;
    beta[m] = (long)xi;
    mul[m] = (long)Ti;
  }
  // Each try succeeds with a probability bounded below; the cap only
  // guards against a record that is no ideal at all.
  constexpr long MAX_TRIES = 100000;
  ulong av = avma;
  for (long tries = 0; tries < MAX_TRIES && m; tries++, avma = av) {
    GEN S = nullptr, a = nullptr;
    // S and a take the same coefficients, so by linearity S is the multiplication matrix of a up
    // to multiples of xZ. If every coefficient is zero, S stays null and the try is spent. With m
    // = 0 the loop never runs and the error below is raised.
    for (long j = 1; j <= m; j++) {
      long z = (long)(rand_step() >> 27) - 7;
      if (!z) continue;
      GEN zj = int_from_word(z);
      GEN t = gtimes(zj, comp(mul, j)), b = gtimes(zj, comp(beta, j));
      S = S ? gplus(S, t) : t;
      a = a ? gplus(a, b) : b;
    }
    if (S && gtestequal(mathnfmodid(S, xZ), x)) return a;
  }
  vesk_error(e_MISC, "no two-element form found in two_elt_search");
}

// The two-element form [a, alpha] of the ideal of the HNF x.
GEN hnf_two_elt(GEN tab, GEN x) {
  long n = lg(x) - 1;
  // In degree 2 the two HNF columns already generate the ideal over Z, and the first is an
  // integer, so no search is needed.
  if (n == 2) return make_vec2_copy(mcoef(x, 1, 1), comp(x, 2));
  GEN c;
  // The content is taken out so that the search works modulo the smallest integer; c is multiplied
  // back into both generators at the end.
  GEN y = Q_split_content(x, &c);
  if (!c) c = gen_1;
  GEN xZ = mcoef(y, 1, 1);
  // xZ = 1 means that y is the whole ring. For the ideal 6 Z_K, c = 6 and the result is 6 with the
  // column (6, 0, ..., 0).
  if (gtestone(xZ)) return make_vec2(c, scalar_col_copy(c, n));
  // alpha may be changed by multiples of xZ, which belongs to the ideal as the other generator, so
  // reducing it keeps the ideal and makes the entries small.
  GEN alpha = gsymmod(two_elt_search(tab, y, xZ), xZ);
  return make_vec2(gtimes(xZ, c), gtimes(alpha, c));
}

// The inverse of the integral ideal of the HNF I: x lies in it when the
// products of x with the basis of I are integral, a lattice dual to the one
// that the rows of their multiplication matrices span.
GEN ideal_inverse_dual(GEN tab, GEN I) {
  long n = lg(I) - 1;
  GEN rows = alloc_typed((ulong)(n * n) + 1, t_MAT);
  long c = 0;
  for (long k = 1; k <= n; k++) {
    GEN Mk = shallowtrans(table_mul_matrix(tab, comp(I, k)));
    for (long j = 1; j <= n; j++) rows[++c] = (long)comp(Mk, j);
  }
  // The n^2 rows are cut down to a basis H of the lattice they span. Then x is in the inverse
  // exactly when Ht x is integral, so the columns of the inverse of Ht are the basis wanted. For I
  // = 2 Z_K the rows span 2 Z^n and the result is half the identity.
  GEN H = hnf0(rows, 1);
  GEN Ht = shallowtrans(H);
  return matsolve(Ht, nullptr);
}

}  // namespace

// The maximal order of the monic polynomial of the build data.
void nf_maximal_order(nf_build_data* D, long flag, GEN fa) {
  // f is a local copy: what the driver writes through its address does not replace the caller's
  // fa.
  GEN dx, dK, index, f = fa;
  D->bas = round4_driver(D->pol, flag, &dx, &dK, &index, fa ? &f : nullptr);
  D->dx = dx;
  D->dK = dK;
  D->index = index;
}

GEN scalar_col_copy(GEN s, long n) {
  GEN z = zero_col(n);
  z[1] = (long)gdup(s);
  return z;
}

// ---------------------------------------------------------------------------
// Bases.

GEN basis_split_den(GEN bas) {
  // Each w_j becomes num_j / den_j with an integral numerator. The basis 1, (x + 1)/2 gives num =
  // [1, x + 1] and den = [1, 2]; when no denominator occurs, den is the single gen_0 that
  // basden_den_at reads as all ones.
  long n = lg(bas) - 1;
  GEN num = alloc_typed((ulong)n + 1, t_VEC), den = alloc_typed((ulong)n + 1, t_VEC);
  bool any = false;
  for (long j = 1; j <= n; j++) {
    GEN w = comp(bas, j), d = Q_denom(w);
    if (gtestone(d)) {
      num[j] = (long)w;
      den[j] = (long)gen_1;
    } else {
      num[j] = (long)Q_muli_to_int(w, d);
      den[j] = (long)d;
      any = true;
    }
  }
  return make_vec2(num, any ? den : gen_0);
}

GEN basis_index(GEN bas) {
  ulong av = avma;
  long n = lg(bas) - 1;
  GEN d = gen_1;
  for (long j = 1; j <= n; j++) d = lcm(d, Q_denom(comp(bas, j)));
  if (gtestone(d)) {
    avma = av;
    return gen_1;
  }
  // The index is 1 / |det A| for the coefficient matrix A, computed on integers as d^n / |det(d
  // A)|. For 1, (x + 1)/2: d = 2, det(d A) = 2, and 4 / 2 gives index 2.
  GEN A = basis_coeff_matrix(bas, n);
  A = gtimes(d, A);
  GEN r = gquotient(gpow_word(d, n), det(A));
  return gc_result(av, gabs(r, 0));
}

GEN nf_multable(GEN P, GEN bas_or_basden, GEN invbasis) {
  ulong av = avma;
  GEN bd = is_basden(bas_or_basden) ? bas_or_basden : basis_split_den(bas_or_basden);
  GEN num = basden_num(bd);
  long n = degpol(P);
  GEN T = alloc_typed((ulong)(n * n) + 1, t_MAT);
  for (long i = 1; i <= n; i++)
    for (long j = i; j <= n; j++) {
      // The products are formed on integral numerators and the denominators divided out last,
      // exactly, because w_i w_j lies in the order. With P = x^2 - 5 and w_2 = (x + 1)/2, (x +
      // 1)^2 reduces to 2x + 6, with coordinates (4, 4); dividing by 4 gives w_2^2 = 1 + w_2.
      GEN p = rem_P(gtimes(comp(num, i), comp(num, j)), P);
      GEN c = pol_to_basis(invbasis, p);
      GEN d = gtimes(basden_den_at(bd, i), basden_den_at(bd, j));
      if (!gtestone(d)) c = gdivexact(c, d);
      T[(i - 1) * n + j] = (long)c;
      // Multiplication commutes, so the same column serves w_i w_j and w_j w_i, and the inner loop
      // can start at i.
      T[(j - 1) * n + i] = (long)c;
    }
  return gc_result(av, T);
}

GEN basis_trace_form(GEN P, GEN bas) {
  ulong av = avma;
  long n = degpol(P);
  GEN bd = basis_split_den(bas), num = basden_num(bd);
  GEN ps = polsym(P, n - 1);
  GEN T = zero_mat_fresh(n, n);
  for (long i = 1; i <= n; i++)
    for (long j = i; j <= n; j++) {
      // This works from the polynomials and needs no multiplication table. The division below is
      // exact since the trace of an integral element is an integer.
      GEN t = trace_of_pol(rem_P(gtimes(comp(num, i), comp(num, j)), P), ps);
      GEN d = gtimes(basden_den_at(bd, i), basden_den_at(bd, j));
      if (!gtestone(d)) t = gdivexact(t, d);
      compref(comp(T, j), i) = t;
      compref(comp(T, i), j) = t;
    }
  return gc_result(av, T);
}

// ---------------------------------------------------------------------------
// Monic rescaling.

GEN primpol_to_monic(GEN P, GEN* L) {
  long n = degpol(P);
  if (sgn(pol_lead(P)) < 0) P = negation(P);
  GEN an = pol_lead(P);
  if (gtestone(an)) {
    *L = nullptr;
    return P;
  }
  // The coefficients are overwritten below, so the work is done on a copy of the caller's
  // polynomial.
  P = gdup(P);
  GEN fa = Z_factor_bound(an, 0), primes = comp(fa, 1), exps = comp(fa, 2);
  GEN Lv = gen_1;
  for (long r = 1; r < lg(primes); r++) {
    GEN q = comp(primes, r);
    long e = int_to_word(comp(exps, r));
    // Starting from k >= e/n settles the constant coefficient, which needs n k >= e at most; that
    // is why the loop below stops at i = 1.
    long k = (long)std::ceil((double)e / (double)n);
    for (bool again = true; again;) {
      again = false;
      for (long i = n - 1; i >= 1; i--) {
        GEN a = pol_coef(P, i);
        if (!sgn(a)) continue;
        // Coefficient i stays integral when v(a_i) + k (n - i) >= e. Since i < n, raising k always
        // helps, so the loop ends. For 4x^2 + 2x + 1 and q = 2, e = 2 and k = 1 already suffices:
        // the result is x^2 + x + 1 with L = 2.
        if (Z_valuation(a, q) + n * k - e < k * i) {
          k++;
          again = true;
          break;
        }
      }
    }
    // Coefficient i gets q^(k (n - i) - e): the coefficient of
    // L^n P(X / L) / a_n, integral by the choice of k.
    for (long i = 0; i < n; i++) {
      GEN a = pol_coef(P, i);
      if (!sgn(a)) continue;
      long s = k * (n - i) - e;
      if (s > 0) a = Z_mul(a, gpow_word(q, s));
      else if (s < 0) a = Z_divexact(a, gpow_word(q, -s));
      P[i + 2] = (long)a;
    }
    // Each prime removes its own part of the leading coefficient, which is 1 once all of them are
    // done.
    P[n + 2] = (long)Z_divexact(pol_lead(P), gpow_word(q, e));
    Lv = Z_mul(Lv, gpow_word(q, k));
  }
  *L = Lv;
  return P;
}

// The roots of the result are L times those of P; a null L means that P came back unscaled. The
// content goes first so that it does not inflate L.
GEN pol_monic_rescale(GEN P, GEN* L) {
  if (degpol(P) <= 0 || gtestone(pol_lead(P))) {
    *L = nullptr;
    return P;
  }
  return primpol_to_monic(pol_primitive(P), L);
}

// ---------------------------------------------------------------------------
// The build data.

void nf_build_prepare(GEN x, long flag, GEN fa, nf_build_data* data) {
  *data = nf_build_data();
  if (typ(x) == t_POL) {
    check_pol_int(x, "nfinit");
    if (degpol(x) <= 0 || !gtestone(gisirreducible(x))) vesk_error(39, "nfinit");
    GEN P = x;
    // Everything after this point needs a monic polynomial. data->lead records the scaling factor,
    // which is what relates the roots of data->pol to those of x.
    if (!gtestone(pol_lead(P))) P = primpol_to_monic(pol_primitive(P), &data->lead);
    data->pol = P;
    if (debug_level) timer_lap2();
    nf_maximal_order(data, flag, fa);
    if (debug_level) timer_msg("round4");
    data->r1 = sturm(P);
    return;
  }
  if (typ(x) == t_VEC && lg(x) == 3 && typ(comp(x, 1)) == t_POL && degpol(comp(x, 1)) >= 1 &&
      is_vec_type(typ(comp(x, 2))) &&
      lg(comp(x, 2)) == lg(comp(x, 1)) - 2) {
    GEN P = comp(x, 1), B = comp(x, 2);
    // Both forms of the basis are brought to polynomials here: matrix columns are read as
    // coefficients, and constants are wrapped in the variable of P.
    if (typ(B) == t_MAT) B = cols_to_polvec(B, varn(P));
    else B = map_components(B, [&](GEN w) { return typ(w) == t_POL ? w : const_to_pol(w, varn(P)); });
    data->pol = P;
    data->bas = B;
    // The basis is taken as given and no order is computed: the field discriminant follows from
    // disc(P) = index^2 dK, so the basis must be one of the maximal order.
    data->index = basis_index(B);
    data->dx = poldisc(P, -1);
    data->dK = gdivexact(data->dx, sqr(data->index));
    data->r1 = sturm(P);
    return;
  }
  // An existing record supplies its data directly; dx is not among the fields copied.
  GEN nf = checknf(x);
  data->pol = nf_get_pol(nf);
  data->dK = nf_get_disc(nf);
  data->index = nf_get_index(nf);
  data->bas = nf_get_zk(nf);
  data->r1 = nf_get_r1(nf);
}

// ---------------------------------------------------------------------------
// Embeddings.

void embed_roots(nf_embed_data* E) {
  GEN P = E->pol;
  long n = degpol(P);
  if (E->extra < 0) {
    // A negative extra asks for guard words. Evaluating a numerator with e-bit coefficients at a
    // root of B bits can lose about e + n B + log2(n) bits, counted in words of 32. With n = 4, e
    // = 10 and B = 20 that is 92 bits, hence 2 extra words.
    double e = (double)gexpo(basden_num(E->basden)) + 1;
    double B;
    if (E->roots) B = (double)gexpo(E->roots) + 1;
    else B = rtodbl(cauchy_bound(P)) / std::log(2.0);
    if (B < 0) B = 0;
    E->extra = (long)((e + (double)n * B + std::log2((double)n)) / 32.0);
    if (E->extra < 0) E->extra = 0;
  }
  long want = E->prec + E->extra;
  // Roots handed in are kept if the first is precise enough; otherwise all are computed again.
  if (E->roots && lg(E->roots) > 1 && precision_of(comp(E->roots, 1)) >= want) return;
  GEN z = roots(P, want);
  long r1 = E->r1, r2 = (n - r1) >> 1;
  GEN R = alloc_typed((ulong)(r1 + r2) + 1, t_VEC);
  for (long i = 1; i <= r1; i++) {
    GEN a = comp(z, i);
    R[i] = (long)(typ(a) == t_COMPLEX ? comp(a, 1) : a);
  }
  // Conjugates stand next to each other after the real roots, and one of each pair is enough. With
  // r1 = 1 and n = 5 the entries 3 and 5 are taken.
  for (long i = 1; i <= r2; i++) R[r1 + i] = (long)comp(z, r1 + 2 * i);
  E->roots = R;
}

void embed_matrix_M(nf_embed_data* E, bool truncate) {
  GEN num = basden_num(E->basden), R = E->roots;
  long n = lg(num) - 1, m = lg(R) - 1, prec = E->prec + E->extra;
  GEN M = alloc_typed((ulong)n + 1, t_MAT);
  M[1] = (long)const_typed(t_COL, m, gen_1);
  for (long j = 2; j <= n; j++) {
    GEN c = alloc_typed((ulong)m + 1, t_COL);
    GEN w = comp(num, j), d = basden_den_at(E->basden, j);
    // The denominator is inverted once per column at full working precision, so each entry costs a
    // product instead of a division.
    GEN inv = gtestone(d) ? nullptr : inverse(real_from_int(d, prec));
    for (long i = 1; i <= m; i++) {
      GEN v = typ(w) == t_POL ? poleval(w, comp(R, i)) : w;
      c[i] = (long)(inv ? gtimes(v, inv) : v);
    }
    M[j] = (long)c;
  }
  // The guard words have done their work once the evaluation is over, so M and the roots are cut
  // together. get_red_G passes false to keep them for the LLL.
  if (truncate && precision_of(M) > E->prec) {
    M = gsetprec_words(M, E->prec);
    E->roots = gsetprec_words(R, E->prec);
  }
  if (debug_level >= 5) timer_msg("matrix M");
  E->M = M;
}

void embed_matrix_G(nf_embed_data* E) {
  GEN M = E->M;
  long n = lg(M) - 1, r1 = E->r1, m = lg(comp(M, 1)) - 1;
  GEN G = alloc_typed((ulong)n + 1, t_MAT);
  for (long j = 1; j <= n; j++) {
    GEN c = comp(M, j), g = alloc_typed((ulong)n + 1, t_COL);
    for (long i = 1; i <= r1; i++) g[i] = (long)comp(c, i);
    for (long i = r1 + 1, k = r1 + 1; i <= m; i++, k += 2) {
      GEN a = comp(c, i);
      if (typ(a) != t_COMPLEX) {
        g[k] = (long)a;
        g[k + 1] = (long)a;
      } else {
        // The two rows satisfy (re + im)^2 + (re - im)^2 = 2 |a|^2, so the squared length of G x
        // is T2(x) without any square root of 2. For a = 3 + 4i the rows are 7 and -1, and 49 + 1
        // = 2 * 25. A real entry just appears twice.
        GEN re = comp(a, 1), im = comp(a, 2);
        g[k] = (long)gplus(re, im);
        g[k + 1] = (long)gminus(re, im);
      }
    }
    G[j] = (long)g;
  }
  E->G = G;
}

void nfbasic_from_nf(GEN nf, nf_embed_data* E, long prec) {
  *E = nf_embed_data();
  E->pol = nf_get_pol(nf);
  E->r1 = nf_get_r1(nf);
  E->basden = basis_split_den(nf_get_zk(nf));
  E->prec = prec;
  // The order is fixed: M is evaluated at the roots, and G is read off M.
  embed_roots(E);
  embed_matrix_M(E, true);
  embed_matrix_G(E);
}

// ---------------------------------------------------------------------------
// The record.

GEN nf_build_record(nf_build_data* D, GEN roots, long prec) {
  ulong av = avma;
  GEN P = D->pol;
  long n = degpol(P);
  if (!D->basden) D->basden = basis_split_den(D->bas);
  nf_embed_data E;
  E.pol = P;
  E.roots = roots;
  E.r1 = D->r1;
  E.basden = D->basden;
  E.prec = prec;
  embed_roots(&E);
  embed_matrix_M(&E, true);
  embed_matrix_G(&E);

  GEN nf = alloc_typed(NF_LENGTH, t_VEC);
  GEN mats = alloc_typed(NFM_LENGTH, t_VEC);
  nf_ref(nf, NF_POL) = P;
  nf_ref(nf, NF_SIGN) = make_vec_small2(D->r1, (n - D->r1) >> 1);
  nf_ref(nf, NF_DISC) = D->dK;
  nf_ref(nf, NF_INDEX) = D->index;
  nf_ref(nf, NF_MATRICES) = mats;
  nf_ref(nf, NF_ROOTS) = E.roots;
  nf_ref(nf, NF_ZK) = D->bas;
  // Inverting the coefficient matrix turns polynomial coefficients into basis coordinates, which
  // the table and the different below both need.
  GEN invbasis = matsolve(basis_coeff_matrix(D->bas, n), nullptr);
  nf_ref(nf, NF_INVBASIS) = invbasis;
  GEN tab = nf_multable(P, D->basden, invbasis);
  nf_ref(nf, NF_MULTABLE) = tab;
  trace_time("mult. table");

  // Traces of the basis from the power sums of the roots of P.
  GEN ps = polsym(P, n - 1), num = basden_num(D->basden);
  GEN tr = alloc_typed((ulong)n + 1, t_COL);
  tr[1] = (long)int_from_word(n);
  for (long j = 2; j <= n; j++) {
    GEN t = trace_of_pol(comp(num, j), ps), d = basden_den_at(D->basden, j);
    tr[j] = (long)(gtestone(d) ? t : gdivexact(t, d));
  }
  GEN T = zero_mat_fresh(n, n);
  for (long i = 1; i <= n; i++)
    for (long j = 1; j <= i; j++) {
      // Tr(w_i w_j) is the product's table column paired with the traces of the basis, so no
      // further polynomial arithmetic is needed. For P = x^2 - 5 with basis 1, (x + 1)/2 the
      // traces are (2, 1) and T has rows (2, 1) and (1, 3), of determinant 5.
      GEN c = comp(tab, (i - 1) * n + j), s = gen_0;
      for (long k = 1; k <= n; k++) s = gplus(s, gtimes(comp(c, k), comp(tr, k)));
      compref(comp(T, j), i) = s;
      compref(comp(T, i), j) = s;
    }

  GEN dK = D->dK, c;
  GEN TI = Q_split_content(ZM_inv(T, dK), &c);
  GEN d = c ? gdivexact(dK, c) : dK;
  GEN absd = gabs(d, 0);
  GEN I = mathnfmodid(TI, absd);
  GEN two = hnf_two_elt(tab, I);
  // The second generator is kept as its multiplication matrix, not as a column.
  compref(two, 2) = table_mul_matrix(tab, comp(two, 2));

  GEN absdK = gabs(dK, 0), diff;
  // With index 1 the ring is Z[x] modulo P and P'(x) generates the different. Otherwise the
  // different is the inverse of the codifferent, that is d I^-1. It contains its norm |dK|, which
  // serves as modulus in both cases.
  if (gtestone(D->index)) {
    GEN dP = pol_to_basis(invbasis, derivpoly(P));
    diff = mathnfmodid(table_mul_matrix(tab, dP), absdK);
  } else {
    GEN J = gtimes(d, ideal_inverse_dual(tab, I));
    diff = mathnfmodid(J, absdK);
  }
  nf_matrices_ref(mats, NFM_M) = E.M;
  nf_matrices_ref(mats, NFM_G) = E.G;
  nf_matrices_ref(mats, NFM_ZERO) = gen_0;
  nf_matrices_ref(mats, NFM_T) = T;
  nf_matrices_ref(mats, NFM_DIFF) = diff;
  nf_matrices_ref(mats, NFM_TI) = TI;
  nf_matrices_ref(mats, NFM_CODIFF2) = two;
  trace_time("matrices");
  return gerepile_copy(av, nf);
}

// ---------------------------------------------------------------------------
// Precision.

GEN nfnewprec_core(GEN nf, long prec) {
  nf_embed_data E;
  nfbasic_from_nf(nf, &E, prec);
  // Both levels are copied shallowly before the writes, so the caller's record keeps its old
  // roots, M and G. The exact entries are shared with it until nfnewprec makes a full copy.
  GEN z = gdup_shallow(nf);
  GEN mats = gdup_shallow(nf_get_matrices(nf));
  nf_ref(z, NF_MATRICES) = mats;
  nf_ref(z, NF_ROOTS) = E.roots;
  nf_matrices_ref(mats, NFM_M) = E.M;
  nf_matrices_ref(mats, NFM_G) = E.G;
  return z;
}

GEN nfnewprec(GEN x, long prec) {
  if (typ(x) != t_VEC) vesk_error(e_MISC, "incorrect nf in nfnewprec");
  ulong av = avma;
  // In a two-entry vector only the first entry depends on the precision; the second is copied
  // unchanged.
  if (lg(x) == 3) return gc_result(av, make_vec2(nfnewprec(comp(x, 1), prec), gdup(comp(x, 2))));
  // The class group records change their precision with their own code.
  if (lg(x) == BNR_LENGTH) return gc_result(av, bnr_setprec(x, prec));
  if (lg(x) == BNF_LENGTH) return gc_result(av, bnfnewprec(checkbnf(x), prec));
  GEN nf = checknf(x);
  return gerepile_copy(av, nfnewprec_core(nf, prec));
}

// ---------------------------------------------------------------------------
// LLL reduction of T2.

GEN get_red_G(nf_build_data* D, GEN* pro) {
  long n = degpol(D->pol);
  long p = n / 4 + 4;
  // U collects the base changes of all rounds, and the final matrix is their product with the last
  // V.
  GEN U = nullptr, roots = nullptr;
  if (!D->basden) D->basden = basis_split_den(D->bas);
  long extra = -1;
  constexpr long MAX_RAISES = 30;
  for (long round = 0; round < MAX_RAISES; round++) {
    ulong av = avma;
    nf_embed_data E;
    E.pol = D->pol;
    E.roots = roots;
    E.r1 = D->r1;
    E.basden = D->basden;
    E.prec = p;
    E.extra = extra;
    embed_roots(&E);
    // The guard words are estimated in the first round and reused afterwards; later rounds raise p
    // only.
    extra = E.extra;
    embed_matrix_M(&E, false);
    embed_matrix_G(&E);
    // Applying U first hands the LLL a basis that is already partly reduced, so a restart does not
    // repeat earlier work.
    GEN G = U ? gtimes(E.G, U) : E.G;
    if (debug_level) err_printf("get_red_G: starting LLL, prec = %ld (%ld + %ld)\n", p + extra, p, extra);
    long k = 1;
    GEN V = lllfp(&k, G, 100, 2, p, 0);
    if (V && typ(V) == t_MAT) {
      // The caller receives the roots of the successful round, still with their guard words.
      if (pro) *pro = E.roots;
      GEN W = U ? gtimes(U, V) : V;
      // The column at position k is brought to the front, where code such as embed_matrix_M
      // expects the basis element 1.
      if (k != 1) lll_swap(W, 1, k);
      return W;
    }
    // A partial transformation carries the work already done; without one
    // the precision is doubled.
    GEN Wp = V && typ(V) == t_VEC ? comp(V, 1) : nullptr;
    if (Wp) U = U ? gtimes(U, Wp) : Wp;
    (void)av;
    // The size of U is added because multiplying by it uses up precision. From p = 9 the next
    // round has 16 words, or 18 if the entries of U have about 64 bits.
    p = 2 * p - 2 + (U ? gexpo(U) / 32 : 0);
    roots = nullptr;
    if (debug_level) vesk_warn(e_WARNPREC, "get_red_G", p);
  }
  vesk_error(e_PREC, "get_red_G");
}

}  // namespace vesk
