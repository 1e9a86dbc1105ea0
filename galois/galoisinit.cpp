// The Galois record of a Galois field with a weakly super-solvable group,
// the commands that build and read it, and nfgaloisconj, which chooses
// among the methods that list the automorphisms of a field.
#include "galois/galois_local.h"

#include "generic/perm.h"
#include "interpreter/interpreter.h"
#include "kernel/int.h"
#include "numberfield/numberfield.h"
#include "polfactor/polfactor.h"
#include "polynomials/modp.h"
#include "polynomials/polynomials.h"

namespace vesk {

// ---------------------------------------------------------------------------
// The driver.

GEN galoisconj4(GEN T, GEN den, long flag) {
  // Failure comes back as an integer: the word left in ga.p when the analysis rejects T, or gen_0
  // when no generators are found. Success gives a record if flag is set, otherwise a column of
  // polynomials. Callers test for t_INT.
  ulong ltop = avma;
  if (typ(T) != t_POL) {
    GEN nf = checknf(T);
    if (!den) den = Q_denom(nf_get_zk(nf));
    T = nf_get_pol(nf);
  }
  long n = degpol(T), x = varn(T);
  if (n <= 0) vesk_error(e_CONSTPOL, "galoisconj4");
  // Coefficients begin at index 2, after the two code words. Integer coefficients and the leading
  // 1 tested below make the roots l-adic integers, which can be handled as residues.
  for (long i = 2; i < lg(T); i++)
    if (typ((GEN)T[i]) != t_INT) vesk_error(e_MISC, "polynomial not in Z[X] in galoisconj4");
  if (!gtestone(pol_lead(T))) vesk_error(e_MISC, "non-monic polynomial in galoisconj4");
  galois_analysis ga;
  // Degree 1 skips the analysis. The plain list is just x; a record still needs values in ga and a
  // denominator for the common path below.
  if (n == 1) {
    if (!flag) {
      avma = ltop;
      return make_col1(pol_x(x));
    }
    ga.l = 3;
    ga.deg = 1;
    den = gen_1;
  } else {
    galoisanalysis(T, &ga, 1);
    if (!ga.deg) {
      avma = ltop;
      return int_from_word(ga.p);
    }
  }
  if (den) {
    if (typ(den) != t_INT) vesk_error(e_MISC, "Second arg. must be integer in galoisconj4");
    den = gabs(den, 0);
  }
  galois_bound gb;
  // gb.l has to be set before galoisborne receives gb; the fields valabs, ladicabs and ladicsol
  // are read after that call.
  gb.l = int_from_word(ga.l);
  if (debug_level) timer_lap2();
  den = galoisborne(T, den, &gb);
  if (debug_level) timer_msg("galoisborne()");
  GEN L = rootpadicfast(T, gb.l, gb.valabs);
  set_typ(L, t_VEC);  // the roots are a row in the record
  if (debug_level) timer_msg("rootpadicfast()");
  GEN M = vandermondeinversemod(L, T, den, gb.ladicabs);
  if (debug_level) timer_msg("vandermondeinversemod()");
  GEN G;
  if (n == 1)
    G = make_vec2(alloc_typed(1, t_VECSMALL), alloc_typed(1, t_VECSMALL));
  else
    G = galois_generators(T, L, M, den, &gb, &ga);
  if (debug_level > 5) err_printf("GaloisConj:%Z\n", G);
  // The failure mark is the object gen_0 itself, compared by address. It does not live on the
  // stack, so resetting avma loses nothing.
  if (G == gen_0) {
    avma = ltop;
    return gen_0;
  }
  GEN gen = (GEN)G[1], ord = (GEN)G[2];
  GEN E = galois_group_elements(gen, ord, n);
  if (flag) {
    GEN rec = gal_make(gdup(T), make_vec3(gdup(gb.l), int_from_word(gb.valabs), gdup(gb.ladicabs)), gdup(L),
                       gdup(M), gdup(den), E, gdup(gen), gdup(ord));
    return gerepile_copy(ltop, rec);
  }
  if (debug_level) timer_lap2();
  GEN res = alloc_typed((ulong)lg(E), t_COL);
  for (long i = 1; i < lg(E); i++) {
    res[i] = (long)permtopol((GEN)E[i], L, M, den, gb.ladicsol, x);
    if (debug_level > 5) err_printf("%d ", (int)i);
  }
  if (debug_level) timer_msg("Calcul polynomes");
  res = gen_sort_cmp(res, 0, [](GEN a, GEN b) -> long { return pol_cmp_deg(a, b); });
  return gerepile_copy(ltop, res);
}

GEN galoisinit(GEN pol, GEN den) {
  GEN r = galoisconj4(pol, den, 1);
  if (typ(r) == t_INT) vesk_error(e_MISC, "field not Galois or Galois group not weakly super solvable");
  return r;
}

// ---------------------------------------------------------------------------
// Reading records and groups.

GEN checkgalois(GEN x) {
  if (typ(x) == t_POL) vesk_error(e_MISC, "please apply galoisinit first");
  if (typ(x) != t_VEC || lg(x) != GAL_LENGTH) vesk_error(e_MISC, "Not a Galois field in a Galois related function");
  return x;
}

GEN galois_group_arg(GEN x, GEN* elements) {
  // A bare group is a pair of generators and orders; lg is 3 because it counts the code word. The
  // pair is tried first, since checkgalois would stop on it. It carries no element list, hence the
  // null.
  if (typ(x) == t_VEC && lg(x) == 3 && typ((GEN)x[1]) == t_VEC && typ((GEN)x[2]) == t_VECSMALL) {
    if (elements) *elements = nullptr;
    return x;
  }
  checkgalois(x);
  if (elements) *elements = gal_get_group(x);
  return make_vec2(gal_get_gen(x), gal_get_orders(x));
}

// ---------------------------------------------------------------------------
// nfgaloisconj.

GEN nfgaloisconj(GEN nf, long flag, GEN den, long prec) {
  GEN T = typ(nf) == t_POL ? nf : nf_get_pol(checknf(nf));
  switch (flag) {
    case 0: {
      ulong av = avma;
      GEN r = galoisconj4(nf, den, 0);
      if (typ(r) != t_INT) return r;
      // The word is read before avma is reset, as r may sit on the stack being released. A value
      // of -7 gives start 7, and gen_0 gives 2.
      long start = r == gen_0 ? 2 : int_to_word(r);
      if (start < 0) start = -start;
      avma = av;
      // With a single conjugate the answer is x. Otherwise a number field goes to galoisconj and a
      // bare polynomial to galoisconj2pol, whose list is compared with c.
      long c = NumberOfConjugates(T, start);
      if (c == 1) return make_col1(pol_x(varn(T)));
      if (typ(nf) != t_POL) return galoisconj(nf);
      GEN z = galoisconj2pol(T, c, prec);
      if (lg(z) - 1 < c) vesk_warn(e_WARN, "conjugates list may be incomplete in nfgaloisconj");
      return z;
    }
    case 1:
      return galoisconj(nf);
    case 2:
      return galoisconj_complex(nf, degpol(T), prec);
    case 4: {
      GEN r = galoisconj4(nf, den, 0);
      // Unlike flag 0 there is no second method here: a failure of galoisconj4 yields the identity
      // x alone.
      if (typ(r) == t_INT) return make_col1(pol_x(varn(T)));
      return r;
    }
  }
  vesk_error(e_FLAG, "nfgaloisconj");
  return nullptr;
}

// ---------------------------------------------------------------------------
// The commands over a record.

GEN galoispermtopol(GEN gal, GEN perm) {
  checkgalois(gal);
  switch (typ(perm)) {
    case t_VECSMALL:
      if (lg(perm) == lg(gal_get_roots(gal))) perm_check(perm, lg(perm) - 1, "permtopol");
      return permtopol(perm, gal_get_roots(gal), gal_get_invvdm(gal), gal_get_den(gal), gal_get_mod(gal),
                       varn(gal_get_pol(gal)));
    case t_VEC:
    case t_COL:
    case t_MAT: {
      long l = lg(perm);
      GEN z = alloc_typed((ulong)l, typ(perm));
      for (long i = 1; i < l; i++) z[i] = (long)galoispermtopol(gal, (GEN)perm[i]);
      return z;
    }
  }
  vesk_error(e_TYPE, "galoispermtopol");
  return nullptr;
}

namespace {

// The factors of T over the fixed field, one per coset: polynomials in x
// with coefficients polynomials in y.
GEN fixedfield_relative_factors(GEN L, GEN O, GEN elements, GEN Minv, GEN den, GEN mod, long x, long y) {
  ulong av = avma;
  long n = lg(L) - 1, r = lg(O) - 1, m = lg((GEN)O[1]) - 1;
  GEN seen = vecsmall_fill(n, 0);
  GEN reps = alloc_typed((ulong)r + 1, t_VEC), idx = alloc_typed((ulong)r + 1, t_VECSMALL);
  long k = 0;
  GEN O1 = (GEN)O[1];
  // Elements of one coset carry the first orbit to the same set, so the whole image of O1 is
  // marked and a look at the image of O1[1] is enough to skip the rest of the coset. With orbits
  // {1,2} and {3,4}, an s fixing 1 marks 1 and 2, one sending 1 to 2 is skipped, and one sending 1
  // to 3 marks 3 and 4; k is then r = 2.
  for (long i = 1; i < lg(elements) && k < r; i++) {
    GEN s = (GEN)elements[i];
    if (seen[s[O1[1]]]) continue;
    for (long j = 1; j <= m; j++) seen[s[O1[j]]] = 1;
    reps[++k] = (long)s;
    idx[k] = i;
  }
  if (debug_level > 3) err_printf("GaloisFixedField:cosets=%Z \n", vecsmall_shorten(idx, k));
  if (debug_level > 5) err_printf("GaloisFixedField:den=%Z mod=%Z \n", den, mod);
  GEN F = alloc_typed((ulong)k + 1, t_VEC);
  for (long c = 1; c <= k; c++) {
    GEN s = (GEN)reps[c];
    GEN Q = alloc_typed((ulong)r + 1, t_VEC);
    for (long j = 1; j <= r; j++) {
      GEN Oj = (GEN)O[j], roots = alloc_typed((ulong)m + 1, t_VEC);
      for (long t = 1; t <= m; t++) roots[t] = L[s[Oj[t]]];
      Q[j] = (long)FpX_from_roots(roots, mod, x);
    }
    GEN P = pol_alloc(m + 3, x);
    // Coefficient i of the r products Q[j] becomes one polynomial in y, whose value at the j-th
    // root of the fixed field's polynomial is vals[j]. The leading coefficient needs no
    // interpolation and is set to 1 after the loop.
    for (long i = 0; i < m; i++) {
      GEN vals = alloc_typed((ulong)r + 1, t_VEC);
      for (long j = 1; j <= r; j++) {
        GEN q = (GEN)Q[j];
        vals[j] = (long)(i + 2 < lg(q) ? (GEN)q[i + 2] : gen_0);
      }
      P[i + 2] = (long)values_to_pol(vals, Minv, den, mod, y);
    }
    P[m + 2] = (long)gen_1;
    F[c] = (long)P;
  }
  return gerepile_copy(av, F);
}

}  // namespace

GEN galoisfixedfield(GEN gal, GEN perm, long flag, long v) {
  ulong ltop = avma;
  checkgalois(gal);
  GEN T = gal_get_pol(gal), L = gal_get_roots(gal), mod = gal_get_mod(gal);
  long n = lg(L) - 1, x = varn(T);
  if ((ulong)flag > 2) vesk_error(e_FLAG, "galoisfixedfield");
  GEN O;
  if (typ(perm) == t_VEC) {
    for (long i = 1; i < lg(perm); i++)
      if (typ((GEN)perm[i]) != t_VECSMALL || lg((GEN)perm[i]) != n + 1) vesk_error(e_TYPE, "galoisfixedfield");
    for (long i = 1; i < lg(perm); i++) perm_check((GEN)perm[i], n, "galoisfixedfield");
    O = perm_orbits(perm, n);
  } else if (typ(perm) == t_VECSMALL && lg(perm) == n + 1) {
    perm_check(perm, n, "galoisfixedfield");
    O = perm_cycles(perm);
  } else {
    vesk_error(e_TYPE, "galoisfixedfield");
    return nullptr;
  }
  // The orbits must share one length m, so that n = r m, as for a subgroup of a Galois group,
  // where a non-trivial element fixes no root. The permutation (1 2)(3 4 5) is refused for its
  // cycles of lengths 2 and 3.
  long r = lg(O) - 1, m = lg((GEN)O[1]) - 1;
  for (long i = 2; i <= r; i++)
    if (lg((GEN)O[i]) - 1 != m) vesk_error(e_TYPE, "galoisfixedfield");
  GEN OL = alloc_typed((ulong)r + 1, t_MAT);
  for (long i = 1; i <= r; i++) {
    GEN c = (GEN)O[i], col = alloc_typed((ulong)m + 1, t_COL);
    for (long j = 1; j <= m; j++) col[j] = L[c[j]];
    OL[i] = (long)col;
  }
  GEN S = fixedfieldsympol(OL, mod, gal_get_p(gal), nullptr, x);
  GEN P = (GEN)S[3], V = (GEN)S[2];
  if (flag == 1) return gerepile_copy(ltop, P);
  // Entry i of V belongs to orbit i and is copied to the position of each root in it. Orbits {1,3}
  // and {2,4} give the column V1, V2, V1, V2; interpolation turns it into a root of P written as a
  // polynomial in x.
  GEN col = alloc_typed((ulong)n + 1, t_COL);
  for (long i = 1; i <= r; i++)
    for (long j = 1; j <= m; j++) col[((GEN)O[i])[j]] = V[i];
  GEN y = values_to_pol(col, gal_get_invvdm(gal), gal_get_den(gal), mod, x);
  GEN emb = make_polmod(y, gdup(T));
  if (flag == 0) return gerepile_copy(ltop, make_vec2(P, emb));
  long e = int_to_word(gal_get_e(gal));
  galois_bound gb;
  gb.l = gal_get_p(gal);
  GEN den2 = galoisborne(P, nullptr, &gb);
  GEN Vr = alloc_typed((ulong)r + 1, t_VEC);
  GEN Lr = L;
  // The bound for P may ask for more digits than the record has. Both root sets are then lifted
  // again from their residues modulo gb.l, to the same modulus, because they are combined under
  // one mod. With e = 5 and valabs = 8 they gain 3 digits.
  if (e < gb.valabs) {
    if (debug_level > 3) err_printf("GaloisConj:increase prec of p-adic roots of %ld.\n", gb.valabs - e);
    for (long i = 1; i <= r; i++) Vr[i] = (long)Z_mod((GEN)V[i], gb.l);
    Vr = Zp_root_lift(P, Vr, gb.l, gb.valabs);
    GEN R = alloc_typed((ulong)n + 1, t_VEC);
    for (long i = 1; i <= n; i++) R[i] = (long)Z_mod((GEN)L[i], gb.l);
    Lr = Zp_root_lift(T, R, gb.l, gb.valabs);
    mod = gb.ladicabs;
  } else
    for (long i = 1; i <= r; i++) Vr[i] = (long)Z_mod((GEN)V[i], mod);
  GEN Minv = vandermondeinversemod(Vr, P, den2, mod);
  // The coefficients are polynomials in v, so v must rank below x, which means a larger variable
  // number.
  if (v < 0) v = var_of_name("y");
  if (v <= x) vesk_error(e_MISC, "priority of optional variable too high in galoisfixedfield");
  GEN F = fixedfield_relative_factors(Lr, O, gal_get_group(gal), Minv, den2, mod, x, v);
  return gerepile_copy(ltop, make_vec3(P, emb, F));
}

GEN galoisisabelian(GEN G, long flag) {
  ulong av = avma;
  GEN E;
  GEN g = galois_group_arg(G, &E);
  // Commuting generators suffice for an abelian group. The test comes before the switch, so a
  // non-abelian group gives 0 whatever flag is.
  if (!group_commutes_test(g)) {
    avma = av;
    return gen_0;
  }
  switch (flag) {
    case 0:
      return gerepile_copy(av, group_isabelian(g, E));
    case 1:
      avma = av;
      return gen_1;
    case 2:
      return gerepile_copy(av, group_abelian_invariants(g, E));
  }
  vesk_error(e_FLAG, "galoisisabelian");
  return nullptr;
}

GEN galoissubgroups(GEN G) {
  ulong av = avma;
  GEN g = galois_group_arg(G, nullptr);
  return gerepile_copy(av, group_subgroups(g));
}

GEN galoissubfields(GEN G, long flag, long v) {
  ulong av = avma;
  GEN g = galois_group_arg(G, nullptr);
  GEN L = group_subgroups(g);
  long l = lg(L);
  GEN S = alloc_typed((ulong)l, t_VEC);
  // Component 1 of a subgroup is its generator list, so galoisfixedfield takes its orbit branch.
  // It needs the roots too, hence G must be a full record here; a bare pair stops in checkgalois.
  for (long i = 1; i < l; i++) S[i] = (long)galoisfixedfield(G, comp((GEN)L[i], 1), flag, v);
  return gerepile_copy(av, S);
}

GEN galoisexport(GEN G, long flag) {
  ulong av = avma;
  GEN g = galois_group_arg(G, nullptr);
  if ((ulong)flag > 1) vesk_error(e_FLAG, "galoisexport");
  return gerepile_copy(av, group_export(g, flag));
}

GEN galoisidentify(GEN G) {
  ulong av = avma;
  GEN g = galois_group_arg(G, nullptr);
  long o = group_size(g), k = group_ident_index(g);
  avma = av;
  return make_vec2(int_from_word(o), int_from_word(k));
}

}  // namespace vesk
