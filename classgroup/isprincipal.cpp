// Principal ideal testing on a class group record: the class of an ideal
// on the class group generators, a generator recovered from logarithmic
// embeddings (reduced modulo units first, checked exactly afterwards), the
// test of a product of ideals without forming it, and the two tables the
// record caches for these tests (generators of the relations and of the
// powers gen_i^cyc_i).
#include "classgroup/classgroup.h"
#include "classgroup/classgroup_local.h"
#include "classgroup/buch.h"
#include "generic/perm.h"
#include "ideals/ideals.h"
#include "kernel/kernel.h"
#include "linalg/linalg.h"
#include "polynomials/polynomials.h"
#include "transcendental/transcendental.h"

namespace vesk {

namespace {

// Precision raises of one test before it gives up, and the depth of the
// product tests that a core test may start.
constexpr long MAX_PREC_RAISES = 16;
constexpr long MAX_NESTING = 8;
// Random combinations tried when splitting an ideal over the base.
constexpr long MAX_SPLIT_TRIES = 5000;

long places_of(GEN nf) { return lg(nf_get_roots(nf)) - 1; }

// The random state is put back before every retry, so that a retry at a
// higher precision draws what the failed try drew.
struct rand_saver {
  long state = getrand();
  void restore() const { setrand(state); }
};

// Depth of the product tests in progress: a core test starts one only for
// a product whose class is trivial, whose own test starts none; a deeper
// chain means the record's class group data are inconsistent.
long nesting = 0;
struct nesting_guard {
  nesting_guard() {
    if (nesting >= MAX_NESTING) vesk_error(e_BUG, "isprincipal (nested product tests)");
    nesting++;
  }
  ~nesting_guard() { if (nesting > 0) nesting--; }
  nesting_guard(const nesting_guard&) = delete;
  nesting_guard& operator=(const nesting_guard&) = delete;
};

GEN empty_col() { return alloc_typed(1, t_COL); }

bool is_vec_of_len(GEN x, long n) { return typ(x) == t_VEC && lg(x) == n + 1; }

// The parts of the record that the test reads must have their shapes: a
// vector of ten components that is no class group record is refused.
GEN principal_record(GEN x) {
  GEN bnf = checkbnf(x);
  checknf(bnf_get_nf(bnf));
  GEN res = bnf_get_res(bnf);
  bool ok = is_vec_type(typ(res)) && lg(res) > BNFRES_CLGP && typ(bnf_get_W(bnf)) == t_MAT &&
            typ(bnf_get_B(bnf)) == t_MAT && typ(bnf_get_rellogs(bnf)) == t_MAT &&
            is_vec_type(typ(bnf_get_vbase_raw(bnf))) && is_vec_of_len(bnf_get_clg2(bnf), 3);
  if (ok) {
    GEN clgp = bnf_get_clgp(bnf);
    ok = is_vec_of_len(clgp, 3) && is_vec_type(typ(clgp_get_cyc(clgp))) &&
         is_vec_type(typ(clgp_get_gen(clgp))) && lg(clgp_get_gen(clgp)) >= lg(clgp_get_cyc(clgp));
  }
  if (ok) {
    // the generators are read as n x n ideal matrices
    GEN gen = clgp_get_gen(bnf_get_clgp(bnf));
    long n = nf_get_degree(bnf_get_nf(bnf));
    for (long i = 1; i < lg(gen) && ok; i++) {
      GEN g = comp(gen, i);
      ok = typ(g) == t_MAT && lg(g) == n + 1 && lg(comp(g, 1)) == n + 1;
    }
  }
  if (!ok) vesk_error(e_TYPE, "bnfisprincipal");
  GEN V = bnf_get_vbase_raw(bnf);
  for (long i = 1; i < lg(V); i++) check_prime_record(comp(V, i));
  return bnf;
}

// The factor base of the record, permuted as its sixth component says.
GEN record_vbase(GEN bnf) { return bnf_vbase_ordered(bnf, "bnfisprincipal"); }

// The working precision of the record: that of its relation logarithms.
long record_prec(GEN bnf) {
  GEN C = bnf_get_rellogs(bnf);
  for (long j = 1; j < lg(C); j++) {
    long p = precision_of(comp(C, j));
    if (p) return p;
  }
  return 4;
}

// A new record at the precision prec; the caller's record is not changed.
GEN record_at_prec(GEN bnf, long prec) { return bnfnewprec(bnf, prec); }

// A raise that would not raise: the precision is doubled instead.
long raised(long prec, long want) { return want > prec ? want : 2 * prec - 2; }


GEN int_pow_sword(GEN p, long e) {
  if (e >= 0) return Z_pow_word(p, (ulong)e);
  return make_frac(gen_1, Z_pow_word(p, (ulong)(-e)));
}

// prod I_i^e_i as an exact HNF (C0 times it when C0 is given).
GEN ideal_product(GEN nf, GEN C0, GEN L, GEN e) {
  GEN z = C0 ? idealhermite(nf, C0) : nullptr;
  for (long i = 1; i < lg(e); i++) {
    if (gtestzero(comp(e, i))) continue;
    GEN t = idealpow(nf, comp(L, i), comp(e, i));
    z = z ? idealmul(nf, z, t) : t;
  }
  return z ? idealhermite(nf, z) : matid(nf_get_degree(nf));
}

bool generates(GEN nf, GEN y, GEN I) {
  ulong av = avma;
  bool ok = gtestequal(idealhermite(nf, y), I);
  avma = av;
  return ok;
}

// ---------------------------------------------------------------------------
// Reduction modulo units.

// [Mu, s]: the real parts of the unit logarithms (one column per unit, a 0
// at the bottom) and the weight of the target row.
GEN unit_reduction_data(GEN bnf, long prec) {
  GEN A = bnf_get_arch(bnf);
  long nu = lg(A) - 1;
  if (!nu) return nullptr;
  long ru = nu + 1;
  GEN Mu = alloc_typed((ulong)nu + 1, t_MAT);
  GEN m = gen_0;
  for (long j = 1; j <= nu; j++) {
    GEN a = comp(A, j), c = alloc_typed((ulong)ru + 1, t_COL), s = gen_0;
    for (long i = 1; i < ru; i++) {
      c[i] = (long)real(comp(a, i));
      s = gplus(s, sqr(comp(c, i)));
    }
    c[ru] = (long)gen_0;
    Mu[j] = (long)c;
    if (gcompare(s, m) > 0) m = s;
  }
  GEN s = gsqrt(gmul2n(m, ru), prec);
  if (gexpo(s) < 27) s = Z_pow2(27);
  return make_vec2(Mu, s);
}

// The unit exponents that bring the logarithm column col closest to the
// trace line; null when the reduction fails.
GEN red_mod_units(GEN col, GEN z, long prec) {
  if (!z) return nullptr;
  GEN Mu = comp(z, 1), s = comp(z, 2);
  long ru = lg(Mu);
  GEN c = alloc_typed((ulong)ru + 1, t_COL);
  for (long i = 1; i < ru; i++) c[i] = (long)real(comp(col, i));
  c[ru] = (long)s;
  GEN M = concat(Mu, make_mat1(c));
  GEN u = lllfp(nullptr, M, 100, 1, prec, 0);
  if (!u) return nullptr;
  u = comp(u, ru);
  if (gsigne(comp(u, ru)) < 0) u = negation(u);
  if (!gtestone(comp(u, ru))) vesk_error(e_BUG, "red_mod_units");
  return vec_slice(u, 1, ru - 1);
}

// ---------------------------------------------------------------------------
// The partial factor base: the primes under the ideals of Vbase, with the
// ideals above each in the order of their decomposition.

void partial_factor_base(factor_base* F, GEN nf, GEN Vbase) {
  long l = lg(Vbase);
  long maxp = 0;
  for (long i = 1; i < l; i++) {
    long p = gtolong(pr_get_p(comp(Vbase, i)));
    if (p > maxp) maxp = p;
  }
  GEN count = alloc_typed((ulong)maxp + 1, t_VECSMALL);
  for (long p = 1; p <= maxp; p++) count[p] = 0;
  for (long i = 1; i < l; i++) count[gtolong(pr_get_p(comp(Vbase, i)))]++;
  long np = 0;
  for (long p = 1; p <= maxp; p++) np += count[p] != 0;
  // Every p gets a list, empty when no ideal of Vbase lies above it, so
  // that a cofactor that is no base prime finds nothing to split.
  GEN empty = alloc_typed(1, t_VEC);
  GEN primes = alloc_typed((ulong)np + 1, t_VECSMALL);
  GEN LV = const_typed(t_VEC, maxp, empty);
  GEN offsets = alloc_typed((ulong)maxp + 1, t_VECSMALL);
  long k = 0, off = 0;
  for (long p = 1; p <= maxp; p++) {
    offsets[p] = off;
    if (!count[p]) continue;
    primes[++k] = p;
    GEN L = alloc_typed((ulong)count[p] + 1, t_VEC);
    for (long i = 1, j = 0; i < l; i++)
      if (gtolong(pr_get_p(comp(Vbase, i))) == p) L[++j] = (long)comp(Vbase, i);
    L = gen_sort_cmp(L, 0, cmp_primeideal_fa);
    // The valuations read the multiplication matrix of b.
    for (long j = 1; j < lg(L); j++) {
      GEN P = gdup_shallow(comp(L, j));
      P[PR_B] = (long)eltmul_matrix(nf, pr_get_b(P));
      L[j] = (long)P;
    }
    LV[p] = (long)L;
    off += lg(L) - 1;
  }
  F->primes = primes;
  F->LV = LV;
  F->offsets = offsets;
  F->KC = off;
  F->KCZ = F->KCZ2 = np;
}

// The index of the ideal P of Vbase in the numbering of the partial base.
long partial_index(const factor_base* F, GEN P) {
  ulong p = (ulong)gtolong(pr_get_p(P));
  GEN L = fb_LV(F, p);
  for (long j = 1; j < lg(L); j++)
    if (gtestequal(pr_get_gen(comp(L, j)), pr_get_gen(P))) return fb_offset(F, p) + j;
  vesk_error(e_BUG, "codeprime");
}

// Adds e to the exponent of base index t in the factorisation scratch.
void scratch_add(long t, long e) {
  long n = fb_fact_index[0];
  for (long i = 1; i <= n; i++)
    if (fb_fact_index[i] == t) {
      fb_fact_exp[i] += e;
      return;
    }
  if (n + 1 >= FB_FACT_MAX) vesk_error(e_MISC, "too many factors in isprincipal");
  fb_fact_index[n + 1] = t;
  fb_fact_exp[n + 1] = e;
  fb_fact_index[0] = n + 1;
}

// A random word of 4 bits from the library's generator.
long random4() { return (long)random_bits(4); }

// Null when x factors over the base as it is, else an element (or the
// factorisation of one) y with (y) = x * (product of base ideals); the
// exponents are left in the factorisation scratch.
GEN ideal_split_over_base(factor_base* F, GEN nf, GEN x, GEN Vbase) {
  long ru = places_of(nf);
  GEN Nx = hnf_diagprod(x);
  bool small = gexpo(mcoef(x, 1, 1)) < 100;
  if (small && norm_factor(F, nf, x, nullptr, Nx)) return nullptr;
  GEN y = ideal_small_element(nf, x);
  if (!(small && col_is_rational(y)) && element_factor(F, nf, x, y)) return y;
  for (long i = 1; i <= ru; i++) {
    GEN w = zero_vec(ru);
    w[i] = (long)int_from_word(10);
    y = ideal_small_element_gram(nf, x, w);
    if (element_factor(F, nf, x, y)) return y;
  }
  long nbV = lg(Vbase) - 1, nb = 2, limit = 4, count = 1;
  if (!nbV) vesk_error(e_BUG, "ideal_split_over_base");
  long ex[6];
  ulong av = avma;
  for (long tries = 1;; tries++) {
    avma = av;
    if (tries > MAX_SPLIT_TRIES) vesk_error(e_MISC, "too many random tries in isprincipal");
    if (debug_level >= 3) err_printf("# ideals tried = %ld\n", count);
    long used = nb < nbV ? nb : nbV;
    GEN id;
    bool any;
    do {
      // Each power is an idele so that its reducing elements are kept:
      // the product must stay x times the chosen base ideals exactly.
      id = make_vec2(x, alloc_typed(1, t_MAT));
      any = false;
      for (long i = 1; i <= used; i++) {
        ex[i] = random4();
        if (!ex[i]) continue;
        if (any) id = idealred(nf, id, nullptr, 0);
        GEN Pw = make_vec2(comp(Vbase, i), alloc_typed(1, t_MAT));
        id = idealmul(nf, id, idealpowred(nf, Pw, int_from_word(ex[i]), 0));
        any = true;
      }
    } while (!any);
    GEN I = comp(id, 1);
    GEN w = alloc_typed((ulong)ru + 1, t_VEC);
    for (long i = 1; i <= ru; i++) w[i] = (long)int_from_word(random4());
    for (long j = 1; j <= ru; j++) {
      y = ideal_small_element_gram(nf, I, w);
      if (element_factor(F, nf, I, y)) {
        for (long i = 1; i <= used; i++)
          if (ex[i]) scratch_add(partial_index(F, comp(Vbase, i)), ex[i]);
        return factmat_join(comp(id, 2), y);
      }
      w = zero_vec(ru);
      w[j] = (long)int_from_word(10);
    }
    if (++count > limit) {
      count = 0;
      if (nb < 5) {
        nb++;
        limit *= 2;
        if (debug_level) err_printf("SPLIT: increasing factor base [%ld]\n", nb + 1);
      }
    }
  }
}

// The exact archimedean part of a product times the generator y of its
// reduced ideal: factorisations are joined (a rational 1 left out),
// elements multiplied.
GEN arch_times(GEN nf, GEN arch, GEN y, long flag) {
  if (flag & 8) {
    if (typ(y) != t_MAT && col_is_rational(y) && gtestone(comp(y, 1))) return gdup(arch);
    return factmat_join(arch, y);
  }
  return element_mul(nf, algtobasis(nf, arch), y);
}

GEN cleaned_col(GEN col, long N, long prec) {
  GEN c = cleanarch(col, N, prec);
  if (typ(c) == t_VEC) c = Col(c);
  return c;
}

// ---------------------------------------------------------------------------
// The core test.

GEN isprincipal_core(GEN bnf, GEN x, long* pprec, long flag);

GEN old_layout_arch(GEN nf, GEN clg2, GEN gen, GEN ex, long prec) {
  GEN E = clg2_get_GD(clg2);
  GEN s = nullptr;
  for (long i = 1; i < lg(ex); i++) {
    GEN Ei = comp(E, i), I = comp(Ei, 1), geni = comp(gen, i);
    if (!gtestequal(I, geni)) {
      GEN J = idealinv(nf, I);
      J = gtimes(J, Q_denom(J));
      if (!gtestequal(J, geni) && !gtestequal(idealred(nf, J, nullptr, prec), geni))
        vesk_error(e_BUG, "isprincipal (incompatible bnf generators)");
    }
    if (gtestzero(comp(ex, i))) continue;
    GEN t = gtimes(comp(ex, i), comp(Ei, 2));
    s = s ? gplus(s, t) : t;
  }
  return s;
}

GEN isprincipal_core(GEN bnf, GEN x, long* pprec, long flag) {
  GEN nf = bnf_get_nf(bnf), clgp = bnf_get_clgp(bnf), clg2 = bnf_get_clg2(bnf);
  GEN cyc = clgp_get_cyc(clgp), gen = clgp_get_gen(clgp);
  long k = lg(cyc) - 1, prec = *pprec;
  bool old = clg2_is_old_layout(clg2);
  GEN U = clg2_get_Ur(clg2);
  if (old) U = matsolve(U, nullptr);
  GEN ex = zero_col(k);
  bool want_gen = flag & (1 | 8 | 0x200);
  if (!k && !want_gen) return ex;

  GEN xc;
  GEN xp = Q_split_content(x, &xc);
  GEN Vbase = record_vbase(bnf);
  factor_base F;
  partial_factor_base(&F, nf, Vbase);
  GEN xar = ideal_split_over_base(&F, nf, xp, Vbase);

  GEN W = bnf_get_W(bnf), B = bnf_get_B(bnf), C = bnf_get_rellogs(bnf);
  long nW = lg(W) - 1, nB = lg(B) - 1;
  GEN Wex = zero_col(nW), Bex = zero_col(nB);
  // Base indices of the scratch back to positions in Vbase.
  long nfound = fb_fact_index[0];
  if (nfound) {
    long nV = lg(Vbase) - 1;
    GEN pos = const_typed(t_VECSMALL, nV, nullptr);
    for (long i = 1; i <= nV; i++) pos[partial_index(&F, comp(Vbase, i))] = i;
    for (long t = 1; t <= nfound; t++) {
      long i = pos[fb_fact_index[t]];
      GEN e = int_from_word(fb_fact_exp[t]);
      if (i <= nW) Wex[i] = (long)gplus(comp(Wex, i), e);
      else Bex[i - nW] = (long)gplus(comp(Bex, i - nW), e);
    }
  }
  GEN A;
  if (!xar) A = nB ? gminus(Wex, gtimes(B, Bex)) : Wex;
  else {
    A = nB ? gminus(gtimes(B, Bex), Wex) : negation(Wex);
    Bex = negation(Bex);
  }
  GEN Q = k ? gtimes(U, A) : zero_col(0);
  for (long i = 1; i <= k; i++) {
    GEN r;
    GEN q = euclid_divrem_rational(comp(Q, i), comp(cyc, i), &r);
    ex[i] = (long)r;
    Q[i] = (long)q;
  }
  bool principal = gtestexact0(ex);
  if ((flag & 0x200) && !principal) return gen_0;
  if (!want_gen) return ex;

  GEN col;
  if (!old) {
    col = nB ? arch_combine(Bex, vec_slice(C, nW + 1, nW + nB)) : make_vec1(gen_0);
    if (nW) col = gplus(col, arch_combine(A, clg2_get_ga(clg2)));
    if (k) col = gplus(col, arch_combine(Q, clg2_get_GD(clg2)));
  } else {
    GEN e = k ? concat(gtimes(clg2_get_ga(clg2), Q), Bex) : Bex;
    col = arch_combine(e, C);
    if (k) col = gplus(col, old_layout_arch(nf, clg2, gen, ex, prec));
  }
  if (xar) col = gplus(col, factmat_arch(nf, xar, prec));

  GEN Nx = gen_1, dx = gen_1;
  for (long i = 1; i <= k; i++) {
    if (gtestzero(comp(ex, i))) continue;
    GEN g = comp(gen, i);
    Nx = gtimes(Nx, gpow_Z(idealnorm(nf, g), comp(ex, i)));
    dx = gtimes(dx, gpow_Z(mcoef(g, 1, 1), comp(ex, i)));
  }
  long e = 0;
  GEN y = principal_generator_from_logs(bnf, col, gquotient(hnf_diagprod(xp), Nx), 1, dx, &e);
  if (y) {
    GEN I = idealmul(nf, idealhermite(nf, y), ideal_product(nf, nullptr, gen, ex));
    if (!gtestequal(idealhermite(nf, I), xp)) y = nullptr;
  }
  if (!y && !principal) {
    GEN r = isprincipal_flags(bnf, gen, negation(ex), xp, flag);
    if (!is_vec_type(typ(r))) return r;
    y = (flag & 0x200) ? r : comp(r, 2);
  }
  if (!y) {
    *pprec = raised(prec, prec + floor_words(e) + 4);
    if (flag & 2) {
      if (debug_level) vesk_warn(e_WARN, "precision too low for generators, e = %ld", e);
      return nullptr;
    }
    vesk_warn(e_WARN, "precision too low for generators, not given");
    y = empty_col();
  }
  if (xc) {
    if (typ(y) == t_MAT) y = factmat_join(y, xc);
    else if (lg(y) > 1) y = gtimes(xc, y);
  }
  if (flag & 0x200) return y;
  return make_vec2(ex, y);
}

GEN bnfisprincipal_i(GEN bnf, GEN x, long flag) {
  nesting_guard guard;
  ulong av = avma;
  bnf = principal_record(bnf);
  GEN nf = bnf_get_nf(bnf);
  long k = lg(clgp_get_cyc(bnf_get_clgp(bnf))) - 1;
  GEN part = x, arch;
  if (idealtyp(&part, &arch) == id_principal) {
    if (gtestzero(part)) vesk_error(e_MISC, "zero ideal in isprincipal");
    GEN y = typ(part) == t_COL ? gdup(algtobasis_i(nf, part)) : algtobasis(nf, part);
    if (flag & 0x200) return gc_result(av, y);
    if (flag & (1 | 8)) return gc_result(av, make_vec2(zero_col(k), y));
    return gc_result(av, zero_col(k));
  }
  GEN H = idealhermite(nf, part);
  if (lg(H) == 1 || gtestzero(mcoef(H, 1, 1))) vesk_error(e_MISC, "zero ideal in isprincipal");
  if (nf_get_degree(nf) == 1) {
    GEN g = make_col1(gdup(mcoef(H, 1, 1)));
    if (flag & 0x200) return gc_result(av, g);
    if (flag & (1 | 8)) return gc_result(av, make_vec2(empty_col(), g));
    return gc_result(av, empty_col());
  }
  long prec = record_prec(bnf);
  rand_saver rs;
  for (long tries = 0;; tries++) {
    GEN r = isprincipal_core(bnf, H, &prec, flag);
    if (r) return gc_result(av, r);
    if (tries >= MAX_PREC_RAISES) vesk_error(e_PREC, "isprincipal");
    if (debug_level) vesk_warn(e_WARNPREC, "isprincipal", prec);
    bnf = record_at_prec(bnf, prec);
    rs.restore();
  }
}

// ---------------------------------------------------------------------------
// The cached tables.

GEN makematal(GEN bnf) {
  ulong av = avma;
  if (debug_level) vesk_warn(e_WARN, "completing bnf (building matal)");
  GEN nf = bnf_get_nf(bnf), W = bnf_get_W(bnf), B = bnf_get_B(bnf), C = bnf_get_rellogs(bnf);
  GEN Vbase = record_vbase(bnf);
  long nW = lg(W) - 1, nB = lg(B) - 1;
  GEN ma = alloc_typed((ulong)(nW + nB) + 1, t_VEC);
  for (long j = 1; j <= nW + nB; j++) {
    rand_saver rs;
    GEN ex = j <= nW ? comp(W, j) : comp(B, j - nW);
    GEN C0 = j <= nW ? nullptr : comp(Vbase, j);
    GEN Nx = gen_1, dx = gen_1;
    for (long i = 1; i < lg(ex); i++) {
      long e = gtolong(comp(ex, i));
      if (!e) continue;
      GEN P = comp(Vbase, i), p = pr_get_p(P);
      long f = gtolong(pr_get_f(P)), ram = gtolong(pr_get_e(P));
      Nx = gtimes(Nx, int_pow_sword(p, f * e));
      if (e < 0) dx = gtimes(dx, Z_pow_word(p, (ulong)((-e + ram - 1) / ram)));
    }
    if (C0) Nx = gtimes(Nx, pr_norm(C0));
    GEN L = vec_slice(Vbase, 1, lg(ex) - 1);
    long pe;
    GEN y = principal_generator_from_logs(bnf, comp(C, j), Nx, 1, dx, &pe);
    if (y && generates(nf, y, ideal_product(nf, C0, L, ex))) {
      if (debug_level >= 2) err_printf("*%ld ", j);
    } else {
      GEN b = bnf;
      for (long tries = 0;; tries++) {
        GEN r = isprincipal_flags(b, L, ex, C0, 0xE);
        if (is_vec_type(typ(r))) {
          y = comp(r, 2);
          if (debug_level >= 2) err_printf("%ld ", j);
          break;
        }
        if (tries >= MAX_PREC_RAISES) vesk_error(e_PREC, "makematal");
        long prec = gtolong(r);
        if (debug_level) vesk_warn(e_WARNPREC, "makematal", prec);
        GEN nf2 = nfnewprec_core(nf, prec);
        b = classgroupall(nf2, nullptr, 1, prec);
        rs.restore();
      }
    }
    ma[j] = (long)y;
  }
  return gc_result(av, ma);
}

GEN cycgen_build(GEN bnf) {
  ulong av = avma;
  if (debug_level) vesk_warn(e_WARN, "completing bnf (building cycgen)");
  GEN nf = bnf_get_nf(bnf), clgp = bnf_get_clgp(bnf), GD = clg2_get_GD(bnf_get_clg2(bnf));
  GEN cyc = clgp_get_cyc(clgp), gen = clgp_get_gen(clgp);
  long k = lg(cyc) - 1;
  GEN h = alloc_typed((ulong)k + 1, t_VEC);
  for (long i = 1; i <= k; i++) {
    GEN geni = comp(gen, i), ci = comp(cyc, i), y = nullptr;
    if (gcomparesg(5, ci) > 0) {
      long pe;
      y = principal_generator_from_logs(bnf, comp(GD, i), idealnorm(nf, geni), gtolong(ci), gen_1, &pe);
      if (y && !generates(nf, y, idealhermite(nf, idealpow(nf, geni, ci)))) y = nullptr;
      if (y) y = factmat_single(y, gen_1);
    }
    if (!y) {
      GEN e = zero_col(k);
      e[i] = (long)ci;
      y = comp(isprincipal_flags(bnf, gen, e, nullptr, 10), 2);
    }
    h[i] = (long)y;
  }
  return gc_result(av, h);
}

}  // namespace

GEN principal_generator_from_logs(GEN bnf, GEN col, GEN kNx, long e, GEN dx, long* pe) {
  ulong av = avma;
  GEN nf = bnf_get_nf(bnf);
  long prec = precision_of(col);
  if (!prec) prec = record_prec(bnf);
  long N = nf_get_degree(nf), r1 = nf_get_r1(nf), ru = (N + r1) / 2;
  col = cleaned_col(col, N, prec);
  *pe = 0;
  if (ru > 1) {
    GEN z = unit_reduction_data(bnf, prec);
    GEN u = red_mod_units(col, z, prec);
    if (!u && z) return (avma = av, nullptr);
    if (u) col = gplus(col, gtimes(bnf_get_arch(bnf), u));
  }
  GEN s = gquotgs(gtimes(int_from_word(e), glog(gtofp(kNx, prec), prec)), N);
  GEN v = alloc_typed((ulong)ru + 1, t_COL);
  for (long i = 1; i <= ru; i++) {
    GEN c = comp(col, i);
    v[i] = (long)gexp(gplus(s, i <= r1 ? c : gmul2n(c, -1)), prec);
  }
  GEN M = nf_get_M(nf);
  GEN sol = matsolve(arch_split_realimag(M, r1, N - ru), arch_split_realimag(v, r1, N - ru));
  long err;
  GEN x = grndtoi(gtimes(dx, sol), &err);
  *pe = err;
  if (err >= -4) return (avma = av, nullptr);
  return gc_result(av, gquotient(x, dx));
}

GEN isprincipal_flags(GEN bnf, GEN P, GEN e, GEN C, long flag) {
  nesting_guard guard;
  ulong av = avma;
  bnf = principal_record(bnf);
  GEN nf = bnf_get_nf(bnf);
  long prec = record_prec(bnf), g = flag & 0x209;
  GEN arch0 = nullptr;
  if (g) arch0 = (flag & 8) ? alloc_typed(1, t_MAT) : make_polmod(pol_1(nf_get_varn(nf)), nf_get_pol(nf));
  GEN id = nullptr;
  if (C) id = g ? make_vec2(idealhermite(nf, C), arch0) : idealhermite(nf, C);
  for (long i = 1; i < lg(e); i++) {
    if (gtestzero(comp(e, i))) continue;
    GEN Pw = g ? make_vec2(comp(P, i), arch0) : comp(P, i);
    GEN t = idealpowred(nf, Pw, comp(e, i), prec);
    id = id ? idealmulred(nf, id, t, prec) : t;
  }
  if (!id) return gc_result(av, bnfisprincipal_i(bnf, gen_1, flag));
  GEN I = g ? comp(id, 1) : id, arch = g ? comp(id, 2) : nullptr;
  I = idealhermite(nf, I);
  rand_saver rs;
  GEN r;
  for (long tries = 0;; tries++) {
    r = isprincipal_core(bnf, I, &prec, flag);
    if (r) break;
    if (flag & 4) {
      if (debug_level) vesk_warn(e_WARN, "insufficient precision for generators, not given");
      avma = av;
      return int_from_word(prec);
    }
    if (tries >= MAX_PREC_RAISES) vesk_error(e_PREC, "isprincipal");
    if (debug_level) vesk_warn(e_WARNPREC, "isprincipal", prec);
    bnf = record_at_prec(bnf, prec);
    rs.restore();
  }
  if (!(flag & 0x200)) {
    if (!g || !is_vec_type(typ(r)) || lg(comp(r, 2)) == 1) return gc_result(av, r);
    r = make_vec2(comp(r, 1), arch_times(nf, arch, comp(r, 2), flag));
    return gc_result(av, r);
  }
  if (typ(r) == t_INT) return (avma = av, gen_0);
  return gc_result(av, arch_times(nf, arch, r, flag));
}

GEN bnfisprincipal(GEN bnf, GEN x, long flag) { return bnfisprincipal_i(bnf, x, flag); }
GEN isprincipal(GEN bnf, GEN x) { return bnfisprincipal(bnf, x, 0); }
GEN isprincipalgen(GEN bnf, GEN x) { return bnfisprincipal(bnf, x, 1); }
GEN isprincipalforce(GEN bnf, GEN x) { return bnfisprincipal(bnf, x, 2); }
GEN isprincipalgenforce(GEN bnf, GEN x) { return bnfisprincipal(bnf, x, 3); }

GEN bnf_cached_matal(GEN bnf) { return bnf_cache_get(bnf, BNFCACHE_MATAL, makematal); }
GEN bnf_cached_cycgen(GEN bnf) { return bnf_cache_get(bnf, BNFCACHE_CYCGEN, cycgen_build); }

}  // namespace vesk
