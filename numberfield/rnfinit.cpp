// The relative-extension record of L = K[X]/(P) over K = nf, and the maps
// between the relative and the absolute forms of the elements and ideals
// of L.
//
// alpha is the class of y (a root of T), beta that of X (a root of P);
// the absolute generator is theta = beta + k alpha, with minimal
// polynomial P_abs and alpha = a(theta), both from the absolute equation
// [P_abs, Mod(a, P_abs), k].  A relative ideal is a pseudo-matrix on the
// relative basis w_1, ..., w_m of Z_L (w_1 = 1); an absolute ideal a
// vector of N = [L:Q] elements spanning it over Z.
#include "classgroup/classgroup.h"
#include "ideals/ideals.h"
#include "linalg/linalg.h"
#include "numberfield/maxord.h"
#include "polynomials/polynomials.h"

namespace vesk {

namespace {

GEN unit_ideal(GEN nf) { return matid(nf_get_degree(nf)); }

// The polmods modulo T in x made polynomials in y.
GEN lift_all(GEN x) { return lift_v(x, -1); }

bool is_element_type(long t) { return t == t_POL || t == t_POLMOD; }

// f applied to the polynomials and polmods of x, vectors, columns and
// matrices entry by entry; other objects copied.
template <class F>
GEN map_elements(GEN x, F f) {
  long t = typ(x);
  if (t == t_VEC || t == t_COL || t == t_MAT) return map_components(x, [&](GEN c) { return map_elements(c, f); });
  if (!is_element_type(t)) return gdup(x);
  return f(x);
}

}  // namespace

// ---------------------------------------------------------------------------
// The record.

GEN rnfinit(GEN nf, GEN P, long prec) {
  (void)prec;  // the record holds no floating data of its own
  ulong av = avma;
  if (typ(P) != t_POL) vesk_error(e_NOTPOL, "rnfinitalg");
  nf = checknf(nf);
  GEN T = nf_get_pol(nf);
  if (varn(P) >= varn(T)) vesk_error(e_MISC, "main variable must be of higher priority in rnfinitalg");
  P = rnf_checkpol(nf, P, 0);
  long m = degpol(P), vx = varn(P);
  GEN D, d, f;
  GEN z = rnfordmax(nf, P, &D, &d, &f);
  GEN A = comp(z, 1), I = comp(z, 2);
  GEN Aalg = map_components(A, [&](GEN c) { return map_components(c, [&](GEN e) { return basis_to_polmod(nf, e); }); });
  GEN B = alloc_typed((ulong)m + 1, t_VEC);
  for (long i = 1; i <= m; i++) {
    GEN c = comp(Aalg, i), w = pol_alloc(m + 2, vx);
    for (long k = 1; k <= m; k++) w[k + 1] = (long)comp(c, k);
    B[i] = (long)lift_all(normalizepol(w));
  }
  GEN rnf = alloc_typed(RNF_LENGTH, t_VEC);
  rnf[RNF_POL] = (long)P;
  rnf[2] = (long)alloc_typed(1, t_VEC);
  rnf[RNF_DISC] = (long)make_vec2(D, d);
  rnf[RNF_INDEX] = (long)f;
  rnf[5] = (long)alloc_typed(1, t_VEC);
  rnf[6] = (long)alloc_typed(1, t_VEC);
  rnf[RNF_PSEUDOBASIS] = (long)make_vec2(B, I);
  rnf[RNF_INVBASIS] = (long)lift_all(matsolve(Aalg, nullptr));
  rnf[9] = (long)alloc_typed(1, t_VEC);
  rnf[RNF_NF] = (long)nf;
  rnf[RNF_POLABS] = (long)rnfequation(nf, P, 1);
  rnf[RNF_CACHE] = (long)gen_0;
  return gc_result(av, gdup(rnf));
}

GEN rnf_get_equation(GEN x) {
  if (typ(x) == t_VEC && lg(x) == RNF_LENGTH) x = comp(x, RNF_POLABS);
  if (typ(x) != t_VEC || lg(x) != 4 || typ(comp(x, 1)) != t_POL || typ(comp(x, 2)) != t_POLMOD ||
      typ(comp(x, 3)) != t_INT)
    vesk_error(e_MISC, "please apply rnfequation(,,1)");
  return x;
}

// ---------------------------------------------------------------------------
// Elements.

GEN rnf_abs_root_rel(GEN T, GEN P, long k) {
  GEN y = mod(pol_x(varn(T)), T);
  return mod(gplus(pol_x(varn(P)), gmulsg(k, y)), P);
}

GEN rnf_poleval_shift(GEN x, GEN T, GEN P, long k) {
  ulong av = avma;
  return gc_result(av, poleval(x, rnf_abs_root_rel(T, P, k)));
}

GEN eltreltoabs(GEN eq, GEN x) {
  ulong av = avma;
  eq = rnf_get_equation(eq);
  GEN Pabs = comp(eq, 1), a = comp(comp(eq, 2), 2);
  long k = gtolong(comp(eq, 3)), vx = varn(Pabs);
  GEN s = gminus(pol_x(vx), gmulsg(k, a));
  if (typ(x) == t_POLMOD) x = comp(x, 2);
  if (typ(x) != t_POL || varn(x) > vx) x = const_to_pol(x, vx);
  GEN r = gen_0;
  for (long i = lg(x) - 1; i >= 2; i--) {
    GEN c = comp(x, i);
    if (typ(c) == t_POLMOD) c = comp(c, 2);
    if (typ(c) == t_POL) {
      c = gremainder(poleval(lift_all(c), a), Pabs);
    } else if (!is_rational_scalar(c)) {
      vesk_error(e_MISC, "incorrect data in eltreltoabs");
    }
    r = gremainder(gplus(c, gtimes(s, r)), Pabs);
  }
  return gc_result(av, r);
}

GEN rnfeltreltoabs(GEN rnf, GEN x) {
  checkrnf(rnf);
  GEN Pabs = comp(rnf_get_equation(rnf), 1);
  return map_elements(x, [&](GEN e) {
    ulong av = avma;
    return gc_result(av, mod(eltreltoabs(rnf, lift_all(e)), Pabs));
  });
}

GEN rnfeltabstorel(GEN rnf, GEN x) {
  checkrnf(rnf);
  GEN eq = rnf_get_equation(rnf), T = nf_get_pol(rnf_get_nf(rnf)), P = rnf_get_pol(rnf);
  long k = gtolong(comp(eq, 3));
  return map_elements(x, [&](GEN e) {
    ulong av = avma;
    if (typ(e) == t_POLMOD) e = comp(e, 2);
    GEN r = rnf_poleval_shift(e, T, P, k);
    if (typ(r) != t_POLMOD) r = mod(const_to_pol(r, varn(P)), P);
    return gc_result(av, r);
  });
}

GEN rnfeltup(GEN rnf, GEN x) {
  checkrnf(rnf);
  GEN eq = rnf_get_equation(rnf), Pabs = comp(eq, 1), a = comp(comp(eq, 2), 2);
  return map_elements(x, [&](GEN e) {
    ulong av = avma;
    if (typ(e) == t_POLMOD) e = comp(e, 2);
    GEN r = typ(e) == t_POL ? gremainder(poleval(e, a), Pabs) : e;
    return gc_result(av, mod(typ(r) == t_POL ? r : const_to_pol(r, varn(Pabs)), Pabs));
  });
}

GEN rnfeltdown(GEN rnf, GEN x) {
  checkrnf(rnf);
  GEN P = rnf_get_pol(rnf);
  long vx = varn(P);
  auto down = [&](GEN e) -> GEN {
    ulong av = avma;
    if (gtestzero(e)) return gen_0;
    GEN r = comp(rnfeltabstorel(rnf, e), 2);
    if (typ(r) == t_POL && varn(r) == vx) {
      if (lg(r) == 2) {
        avma = av;
        return gen_0;
      }
      if (degpol(r) > 0) vesk_error(e_MISC, "element is not in the base field in rnfelementdown");
      r = pol_coef(r, 0);
    }
    return gc_result(av, gdup(r));
  };
  return map_elements(x, down);
}

// ---------------------------------------------------------------------------
// Ideals.

GEN rnf_ideal_reltoabs_basis(GEN rnf, GEN x) {
  ulong av = avma;
  GEN nf = rnf_get_nf(rnf), eq = rnf_get_equation(rnf);
  GEN Pabs = comp(eq, 1), a = comp(comp(eq, 2), 2);
  GEN A = comp(x, 1), I = comp(x, 2);
  long n = nf_get_degree(nf), m = lg(A) - 1;
  // The integral basis of K on the absolute generator.
  GEN zk = nf_get_zk(nf), z = alloc_typed((ulong)n + 1, t_VEC);
  for (long j = 1; j <= n; j++) {
    GEN w = comp(zk, j);
    z[j] = (long)(typ(w) == t_POL ? gremainder(poleval(w, a), Pabs) : w);
  }
  GEN out = alloc_typed((ulong)(m * n) + 1, t_VEC);
  for (long i = 1; i <= m; i++) {
    GEN ci, Ai = Q_split_content(eltreltoabs(eq, comp(A, i)), &ci);
    GEN Ii = comp(I, i);
    for (long j = 1; j <= n; j++) {
      // The zero ideal comes as the empty matrix: its elements are 0.
      if (j >= lg(Ii)) {
        out[(i - 1) * n + j] = (long)gen_0;
        continue;
      }
      GEN col = comp(Ii, j), s = gen_0;
      for (long k = 1; k <= n; k++)
        if (!gtestzero(comp(col, k))) s = gplus(s, gtimes(comp(col, k), comp(z, k)));
      GEN e = gremainder(gtimes(Ai, s), Pabs);
      out[(i - 1) * n + j] = (long)(ci ? gtimes(ci, e) : e);
    }
  }
  return gc_result(av, out);
}

namespace {

// An nf record of L built on the relative maximal order: the absolute
// basis of Z_L, put in Hermite form over the powers of theta.
GEN rnf_abs_nf_build(GEN rnf) {
  ulong av = avma;
  GEN nf = rnf_get_nf(rnf), Pabs = comp(rnf_get_equation(rnf), 1);
  long N = degpol(Pabs), m = rnf_get_degree(rnf), vx = varn(Pabs);
  GEN bas = rnf_ideal_reltoabs_basis(rnf, rnf_get_pseudobasis(rnf));
  GEN delta;
  bas = Q_kill_denom(bas, &delta);
  GEN M = polvec_to_coeffmat(bas, N);
  GEN H;
  if (delta && !gtestone(delta)) {
    H = mathnfmodid(M, delta);
    hnf_center_cols(H);
    H = gquotient(H, delta);
  } else {
    H = matid(N);
  }
  nf_build_data data;
  data.pol = Pabs;
  data.bas = cols_to_polvec(H, vx);
  data.index = basis_index(data.bas);
  data.r1 = sturm(Pabs);
  // |d(L)| = |d(K)|^m N(D), and the sign of d(L) is (-1)^r2.
  GEN dL = gtimes(gpow_word(gabs(nf_get_disc(nf), 0), m), idealnorm(nf, comp(rnf_get_disc(rnf), 1)));
  if (((N - data.r1) / 2) & 1) dL = negation(dL);
  data.dK = dL;
  return gc_result(av, nf_build_record(&data, nullptr, nfroots_prec(nf)));
}

GEN rnf_index_norm_build(GEN rnf) {
  GEN f = rnf_get_index(rnf);
  if (typ(f) != t_MAT || lg(f) == 1) return gen_1;
  return hnf_diagprod(f);
}

}  // namespace

GEN rnf_get_absnf(GEN rnf) { return bnf_cache_get(rnf, RNFCACHE_ABSNF, rnf_abs_nf_build); }
GEN rnf_get_index_norm(GEN rnf) { return bnf_cache_get(rnf, RNFCACHE_INDEXNORM, rnf_index_norm_build); }

namespace {

// The coordinates on the relative basis of the element x of L (polmod
// modulo P, or a polynomial), as a column of nf columns.
GEN rel_coords(GEN rnf, GEN x) {
  GEN nf = rnf_get_nf(rnf);
  GEN c = rnfalgtobasis(rnf, x);
  return map_components(c, [&](GEN e) { return algtobasis_i(nf, e); });
}

// The element of L with coordinates c on the relative basis, as a
// polynomial in X with coefficients polynomials in y.
GEN coords_to_relpol(GEN rnf, GEN c) {
  GEN nf = rnf_get_nf(rnf);
  GEN v = map_components(c, [&](GEN e) { return basis_to_polmod(nf, e); });
  return lift_all(rnfbasistoalg(rnf, v));
}

GEN rel_element(GEN rnf, GEN x) {
  GEN P = rnf_get_pol(rnf);
  switch (typ(x)) {
    case t_POLMOD: return x;
    case t_POL: return mod(x, P);
    case t_COL: return rnfbasistoalg(rnf, x);
  }
  return x;
}

GEN rnfidealabstorel_i(GEN rnf, GEN x) {
  GEN nf = rnf_get_nf(rnf);
  long N = nf_get_degree(nf) * rnf_get_degree(rnf);
  if (typ(x) != t_VEC || lg(x) != N + 1) vesk_error(e_TYPE, "rnfidealabstorel");
  GEN A = alloc_typed((ulong)N + 1, t_MAT);
  for (long j = 1; j <= N; j++) A[j] = (long)rel_coords(rnf, rnfeltabstorel(rnf, comp(x, j)));
  return nfhermite(nf, make_vec2(A, const_typed(t_VEC, N, unit_ideal(nf))));
}

}  // namespace

GEN rnfidealabstorel(GEN rnf, GEN x) {
  ulong av = avma;
  checkrnf(rnf);
  return gc_result(av, rnfidealabstorel_i(rnf, x));
}

GEN rnfidealhermite(GEN rnf, GEN x) {
  ulong av = avma;
  checkrnf(rnf);
  GEN nf = rnf_get_nf(rnf), I = rnf_get_ideals(rnf);
  long m = rnf_get_degree(rnf), n = nf_get_degree(nf);
  switch (typ(x)) {
    case t_INT:
    case t_FRAC: {
      GEN A = alloc_typed((ulong)m + 1, t_MAT);
      for (long j = 1; j <= m; j++) {
        GEN c = alloc_typed((ulong)m + 1, t_COL);
        for (long i = 1; i <= m; i++) c[i] = (long)(i == j ? col_scalar_e1(gen_1, n) : zero_col(n));
        A[j] = (long)c;
      }
      GEN J = map_components(I, [&](GEN Ii) { return idealmul(nf, x, Ii); });
      return gc_result(av, make_vec2(A, J));
    }
    case t_POL:
    case t_POLMOD:
    case t_COL: {
      GEN e = rel_element(rnf, x), B = rnf_get_basis(rnf);
      GEN A = alloc_typed((ulong)m + 1, t_MAT);
      for (long j = 1; j <= m; j++) A[j] = (long)rel_coords(rnf, gtimes(e, comp(B, j)));
      return gc_result(av, nfhermite(nf, make_vec2(A, I)));
    }
    case t_VEC:
      if (lg(x) == 3 && typ(comp(x, 1)) == t_MAT) return gc_result(av, nfhermite(nf, x));
      return gc_result(av, rnfidealabstorel_i(rnf, x));
  }
  vesk_error(e_TYPE, "rnfidealhermite");
}

GEN rnfidealreltoabs(GEN rnf, GEN x) {
  ulong av = avma;
  GEN H = rnfidealhermite(rnf, x), A = comp(H, 1);
  GEN V = alloc_typed((ulong)lg(A), t_VEC);
  for (long j = 1; j < lg(A); j++) V[j] = (long)coords_to_relpol(rnf, comp(A, j));
  return gc_result(av, rnf_ideal_reltoabs_basis(rnf, make_vec2(V, comp(H, 2))));
}

// The norms hold for every relative degree, 1 included: the Hermite form
// has unit diagonal on the relative basis, whose ideals the index ideal of
// the record takes away.
GEN rnfidealnormrel(GEN rnf, GEN x) {
  ulong av = avma;
  GEN nf = rnf_get_nf(rnf), H = rnfidealhermite(rnf, x);
  GEN z = idealprod_vec(nf, comp(H, 2)), f = rnf_get_index(rnf);
  if (typ(f) == t_MAT) z = idealmul(nf, z, f);
  return gc_result(av, z);
}

GEN rnfidealnormabs(GEN rnf, GEN x) {
  ulong av = avma;
  GEN H = rnfidealhermite(rnf, x), I = comp(H, 2), z = gen_1;
  for (long i = 1; i < lg(I); i++) z = gtimes(z, hnf_diagprod(comp(I, i)));
  return gc_result(av, gtimes(z, rnf_get_index_norm(rnf)));
}

GEN rnfidealdown(GEN rnf, GEN x) {
  ulong av = avma;
  GEN H = rnfidealhermite(rnf, x);
  return gc_result(av, gdup(comp(comp(H, 2), 1)));
}

GEN rnfidealup(GEN rnf, GEN x) {
  ulong av = avma;
  checkrnf(rnf);
  GEN nf = rnf_get_nf(rnf), arch;
  idealtyp(&x, &arch);
  GEN I = map_components(rnf_get_ideals(rnf), [&](GEN Ii) { return idealmul(nf, x, Ii); });
  return gc_result(av, rnf_ideal_reltoabs_basis(rnf, make_vec2(rnf_get_basis(rnf), I)));
}

GEN rnfidealtwoelt(GEN rnf, GEN x) {
  ulong av = avma;
  GEN Z = rnfidealreltoabs(rnf, x), absnf = rnf_get_absnf(rnf);
  long N = lg(Z) - 1;
  GEN M = alloc_typed((ulong)N + 1, t_MAT);
  for (long j = 1; j <= N; j++) M[j] = (long)algtobasis_i(absnf, comp(Z, j));
  // The two elements of the primitive integral ideal c^-1 x, times c.
  GEN d, c;
  M = Q_kill_denom(M, &d);
  GEN H = Q_split_content(mathnf(M, 0), &c);
  if (d && !gtestone(d)) c = c ? gquotient(c, d) : gquotient(gen_1, d);
  GEN ab = idealtwoelt(absnf, H), a = comp(ab, 1), b = algtobasis_i(absnf, comp(ab, 2));
  if (c) {
    a = gtimes(c, a);
    b = gtimes(c, b);
  }
  b = rnfeltabstorel(rnf, basis_to_pol(absnf, b));
  return gc_result(av, make_vec2(gdup(a), b));
}

GEN rnfidealmul(GEN rnf, GEN x, GEN y) {
  ulong av = avma;
  GEN ab = rnfidealtwoelt(rnf, y), a = comp(ab, 1), b = comp(ab, 2);
  GEN H = rnfidealhermite(rnf, x), A = comp(H, 1), I = comp(H, 2);
  GEN nf = rnf_get_nf(rnf);
  GEN bA = alloc_typed((ulong)lg(A), t_MAT);
  for (long j = 1; j < lg(A); j++) {
    GEN v = mod(coords_to_relpol(rnf, comp(A, j)), rnf_get_pol(rnf));
    bA[j] = (long)rel_coords(rnf, gtimes(b, v));
  }
  GEN z = make_vec2(concat_two(gtimes(a, A), bA), concat_two(I, I));
  return gc_result(av, nfhermite(nf, z));
}

}  // namespace vesk
