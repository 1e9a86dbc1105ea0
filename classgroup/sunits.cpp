// S-units of a number field: the S-class group, a basis of the S-units
// modulo the units with the matrix that reads their exponents off the
// valuations at S, the S-regulator, and the decomposition of an element on
// the fundamental units and the S-units.
#include "arith/factoring.h"
#include "classgroup/classgroup.h"
#include "generic/generic.h"
#include "ideals/ideals.h"
#include "kernel/kernel.h"
#include "linalg/linalg.h"
#include "numberfield/numberfield.h"
#include "polynomials/polynomials.h"
#include "transcendental/transcendental.h"

namespace vesk {

namespace {

GEN empty_col() { return alloc_typed(1, t_COL); }
GEN empty_mat() { return alloc_typed(1, t_MAT); }
long rows_of(GEN M) { return lg(M) == 1 ? 0 : lg(comp(M, 1)) - 1; }

// The top left n x n block of M.
GEN top_left(GEN M, long n) {
  GEN z = alloc_typed((ulong)n + 1, t_MAT);
  for (long j = 1; j <= n; j++) z[j] = (long)vec_slice(comp(M, j), 1, n);
  return z;
}

// The column of length n with x at place i, zeros elsewhere.
GEN unit_col(long n, long i, GEN x) {
  GEN c = alloc_typed((ulong)n + 1, t_COL);
  for (long k = 1; k <= n; k++) c[k] = (long)(k == i ? x : gen_0);
  return c;
}

// prod gen_i^e_i, an ideal (fractional for negative exponents).
GEN class_product(GEN nf, GEN gen, GEN e) {
  GEN z = nullptr;
  for (long i = 1; i < lg(gen); i++) {
    if (!sgn(comp(e, i))) continue;
    GEN t = idealpow(nf, comp(gen, i), comp(e, i));
    z = z ? idealmul(nf, z, t) : t;
  }
  return z ? z : matid(nf_get_degree(nf));
}

// The S-class group [h_S, cyc_S, gen_S] from the Hermite form H of the
// relations among the classes of S and the class group's own relations.
GEN sclass_group(GEN nf, GEN clgp, GEN H, GEN* hS) {
  GEN U2;
  GEN D = smithall(H, &U2, nullptr);
  long n = lg(D) - 1;
  GEN h = gen_1;
  for (long i = 1; i <= n; i++) h = Z_mul(h, mcoef(D, i, i));
  long k = 0;
  while (k < n && !Z_equal_sword(1, mcoef(D, k + 1, k + 1))) k++;
  GEN Ui = ZM_inv(U2, gen_1);
  GEN gen = clgp_get_gen(clgp);
  GEN cycS = alloc_typed((ulong)k + 1, t_VEC), genS = alloc_typed((ulong)k + 1, t_VEC);
  for (long j = 1; j <= k; j++) {
    cycS[j] = (long)mcoef(D, j, j);
    genS[j] = (long)class_product(nf, gen, comp(Ui, j));
  }
  *hS = h;
  return make_vec3(h, cycS, genS);
}

// The generator of C prod P_i^e_i (C null: none), which is principal, as a
// polynomial in the field variable (a rational number for Q).
GEN sunit_generator(GEN bnf, GEN P, GEN e, GEN C) {
  GEN nf = bnf_get_nf(bnf);
  GEN r = isprincipal_flags(bnf, P, e, C, 3);
  if (typ(r) != t_VEC || lg(r) < 3 || !gtestzero(comp(r, 1))) vesk_error(e_BUG, "bnfsunit");
  GEN g = comp(r, 2);
  if (typ(g) == t_COL) g = basis_to_pol(nf, g);
  return simplify(g);  // a rational number rather than a constant polynomial
}

// Whether the prime ideals P and Q of nf are the same: same p and P
// dividing Q (the records need not hold the same two-element form).
bool same_prime(GEN nf, GEN P, GEN Q) {
  if (!gtestequal(pr_get_p(P), pr_get_p(Q))) return false;
  if (!gtestequal(pr_get_f(P), pr_get_f(Q)) || !gtestequal(pr_get_e(P), pr_get_e(Q))) return false;
  return idealval(nf, pr_to_hnf(nf, Q), P) > 0;
}

// The exponent matrix of a record: integer columns of one length c <= ls.
bool exponent_matrix_ok(GEN A, long ls) {
  if (typ(A) != t_MAT || lg(A) != ls + 1) return false;
  long c = rows_of(A);
  if (c > ls) return false;
  for (long k = 1; k <= ls; k++) {
    GEN col = comp(A, k);
    if (typ(col) != t_COL || lg(col) != c + 1) return false;
    for (long i = 1; i <= c; i++)
      if (typ(comp(col, i)) != t_INT) return false;
  }
  return true;
}

}  // namespace

void check_prime_of(GEN nf, GEN P) {
  check_prime_record(P);
  if (lg(pr_get_gen(P)) != nf_get_degree(nf) + 1) vesk_error(e_MISC, "incorrect prime ideal");
}

GEN bnfsunit(GEN bnf0, GEN S, long prec) {
  ulong av = avma;
  GEN bnf = checkbnf(bnf0);
  if (typ(S) != t_VEC) vesk_error(e_TYPE, "bnfsunit");
  GEN nf = bnf_get_nf(bnf), clgp = bnf_get_clgp(bnf);
  GEN cyc = clgp_get_cyc(clgp);
  long ls = lg(S) - 1, lc = lg(cyc) - 1;
  for (long i = 1; i <= ls; i++) check_prime_of(nf, comp(S, i));

  // Classes of S followed by the relations of the class group: the kernel
  // of this map projects onto the relations among the classes of S.
  GEN U = nullptr, H = empty_mat();
  if (lc) {
    GEN M = alloc_typed((ulong)(ls + lc + 1), t_MAT);
    for (long i = 1; i <= ls; i++) M[i] = (long)isprincipal(bnf, comp(S, i));
    for (long j = 1; j <= lc; j++) M[ls + j] = (long)unit_col(lc, j, comp(cyc, j));
    H = hnfall(M, &U, 1);
  }
  GEN hS = gen_1, clS = clgp;
  if (lg(H) > 1) clS = sclass_group(nf, clgp, H, &hS);

  GEN units = alloc_typed(1, t_VEC), data = alloc_typed(1, t_VEC), den = gen_1;
  if (ls) {
    // The lattice of the valuation vectors (on S) of the S-units: U's
    // kernel columns are its first ls, of which the first ls rows count.
    GEN L = lc ? top_left(U, ls) : matid(ls);
    GEN perm, dep, B, K = nullptr;
    GEN H2 = mathnfspec(L, &perm, &dep, &B, &K);
    long c = lg(H2) - 1, nb = lg(B) - 1;
    if (c + nb != ls || (c && rows_of(dep))) vesk_error(e_BUG, "bnfsunit");
    GEN Sp = vec_permute_by(S, perm);
    units = alloc_typed((ulong)ls + 1, t_VEC);
    for (long j = 1; j <= c; j++) units[j] = (long)sunit_generator(bnf, Sp, comp(H2, j), nullptr);
    for (long k = 1; k <= nb; k++)
      units[c + k] = (long)sunit_generator(bnf, Sp, comp(B, k), comp(Sp, c + k));
    den = hnf_diagprod(H2);
    GEN A;
    if (c) {
      GEN Hi = ZM_inv(H2, den);
      A = nb ? concat(Hi, negation(gtimes(Hi, B))) : Hi;
    } else {
      A = alloc_typed((ulong)ls + 1, t_MAT);
      for (long k = 1; k <= ls; k++) A[k] = (long)empty_col();
    }
    GEN pv = alloc_typed((ulong)ls + 1, t_VEC);
    for (long i = 1; i <= ls; i++) pv[i] = (long)int_from_word(perm[i]);
    data = make_vec3(pv, A, den);
  }

  // The S-regulator: |det| of the logarithmic embeddings of the
  // fundamental units and the S-units at every place of S and at infinity
  // but one.  The valuation block is the lattice L scaled by log N(P), of
  // determinant [Z^S : L] = den, hence R * den * prod log N(P).
  GEN reg = gtimes(gtofp(bnf_get_reg(bnf), prec), den);
  for (long i = 1; i <= ls; i++) reg = gtimes(reg, glog(gtofp(pr_norm(comp(S, i)), prec), prec));
  GEN z = alloc_typed(7, t_VEC);
  z[1] = (long)units;
  z[2] = (long)data;
  z[3] = (long)alloc_typed(1, t_VEC);
  z[4] = (long)reg;
  z[5] = (long)clS;
  z[6] = (long)S;
  return gc_result(av, z);
}

GEN bnfissunit(GEN bnf0, GEN sunit, GEN x) {
  ulong av = avma;
  GEN bnf = checkbnf(bnf0);
  GEN nf = bnf_get_nf(bnf);
  if (typ(sunit) != t_VEC || lg(sunit) != SUNIT_LEN + 1) vesk_error(e_TYPE, "bnfissunit");
  GEN S = sunit_get_S(sunit), units = sunit_get_units(sunit), data = sunit_get_data(sunit);
  if (typ(S) != t_VEC || typ(units) != t_VEC || typ(data) != t_VEC) vesk_error(e_TYPE, "bnfissunit");
  long ls = lg(S) - 1;
  if (ls && (lg(data) != 4 || lg(units) != ls + 1)) vesk_error(e_TYPE, "bnfissunit");
  switch (typ(x)) {
    case t_INT: case t_FRAC: case t_POL: case t_COL: break;
    case t_POLMOD: checknfpolmod(nf, x, "bnfissunit"); break;
    default: vesk_error(e_TYPE, "bnfissunit");
  }
  if (gtestzero(x)) return (avma = av, empty_col());
  GEN xb;
  if (typ(x) == t_COL) {
    if (lg(x) != nf_get_degree(nf) + 1) vesk_error(e_TYPE, "bnfissunit");
    xb = x;
  } else
    xb = algtobasis(nf, x);
  GEN e = empty_col();
  if (ls) {
    GEN perm = sunit_get_perm(sunit), A = sunit_get_A(sunit), den = sunit_get_den(sunit);
    if (!is_vec_type(typ(perm)) || lg(perm) != ls + 1 || !exponent_matrix_ok(A, ls) || typ(den) != t_INT ||
        !sgn(den))
      vesk_error(e_TYPE, "bnfissunit");
    GEN d = Q_denom(xb);
    GEN n = gtimes(gnorm(basis_to_polmod(nf, gtimes(d, xb))), d);
    if (typ(n) != t_INT) vesk_error(e_BUG, "bnfissunit");
    GEN v = alloc_typed((ulong)ls + 1, t_COL);
    bool trivial = lgefint(n) == 3 && n[2] == 1;
    for (long i = 1; i <= ls; i++) {
      GEN P = comp(S, i);
      check_prime_of(nf, P);
      long val = 0;
      if (!trivial && Z_divides(n, pr_get_p(P), nullptr)) val = nfeltval(nf, xb, P);
      v[i] = (long)int_from_word(val);
    }
    // Every prime of nonzero valuation lies above a prime of n: x is an
    // S-unit exactly when the rest of n is +-1 and the primes above those
    // of S that are not in S have valuation 0.  The unit test below reads
    // the remaining factor in factored form, which would also take an
    // element of absolute value 1 everywhere for a unit.
    for (long i = 1; i <= ls && !trivial; i++) {
      GEN p = pr_get_p(comp(S, i));
      GEN q;
      if (!Z_divides(n, p, nullptr)) continue;
      while (Z_divides(n, p, &q)) n = q;
      GEN dec = idealprimedec(nf, p);
      for (long j = 1; j < lg(dec); j++) {
        GEN Q = comp(dec, j);
        bool inS = false;
        for (long k = 1; k <= ls && !inS; k++) inS = same_prime(nf, Q, comp(S, k));
        if (!inS && nfeltval(nf, xb, Q)) return (avma = av, empty_col());
      }
    }
    if (!trivial && !(lgefint(n) == 3 && n[2] == 1)) return (avma = av, empty_col());
    GEN w = alloc_typed((ulong)ls + 1, t_COL);
    for (long i = 1; i <= ls; i++) {
      long k = gtolong(comp(perm, i));
      if (k < 1 || k > ls) vesk_error(e_TYPE, "bnfissunit");
      w[i] = v[k];
    }
    long c = rows_of(A);
    e = alloc_typed((ulong)ls + 1, t_COL);
    for (long i = 1; i <= c; i++) {
      GEN y = gen_0;
      for (long k = 1; k <= ls; k++) y = gplus(y, gtimes(mcoef(A, i, k), comp(w, k)));
      GEN q;
      if (typ(y) != t_INT || !Z_divides(y, den, &q)) return (avma = av, empty_col());
      e[i] = (long)q;
    }
    for (long i = c + 1; i <= ls; i++) e[i] = w[i];
  }
  // x prod s_j^(-e_j), in factored form: a unit.
  long k = 1;
  GEN g = alloc_typed((ulong)ls + 2, t_COL), ex = alloc_typed((ulong)ls + 2, t_COL);
  g[1] = (long)xb;
  ex[1] = (long)gen_1;
  for (long j = 1; j <= ls; j++) {
    if (!sgn(comp(e, j))) continue;
    k++;
    GEN u = comp(units, j);
    g[k] = (long)(typ(u) == t_COL ? u : algtobasis(nf, u));
    ex[k] = (long)negation(comp(e, j));
  }
  set_lg(g, (ulong)k + 1);
  set_lg(ex, (ulong)k + 1);
  GEN u = bnfisunit(bnf, make_pair_typed(t_MAT, g, ex));
  if (lg(u) == 1) return (avma = av, empty_col());
  return gc_result(av, concat(u, e));
}

}  // namespace vesk
