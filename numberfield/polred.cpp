// Polynomial reduction: the LLL-reduced basis change shared by every
// reduction, the characteristic polynomials of the reduced basis, the
// candidate order and the best-candidate test, and the polred commands.
#include <cmath>
#include <initializer_list>

#include "generic/perm.h"
#include "kernel/int.h"
#include "kernel/real.h"
#include "linalg/linalg.h"
#include "numberfield/maxord.h"
#include "numberfield/numberfield.h"
#include "polfactor/polfactor.h"
#include "polynomials/polynomials.h"

namespace vesk {

namespace {

bool pol_is_squarefree(GEN Q) {
  ulong av = avma;
  GEN g = srgcd(Q, derivpoly(Q));
  bool ok = typ(g) != t_POL || degpol(g) <= 0;
  avma = av;
  return ok;
}

// The order of the reduced polynomials: degree, then the coefficients from
// the top (a squarefree part may have a smaller degree).
long cmp_pol_coeffs(void*, GEN a, GEN b) {
  if (lg(a) != lg(b)) return lg(a) < lg(b) ? -1 : 1;
  for (long j = lg(a) - 1; j >= 2; j--) {
    long s = Z_cmp(comp(a, j), comp(b, j));
    if (s) return s;
  }
  return 0;
}

}  // namespace

long gpolcomp_abs_disc(GEN p, GEN dp, GEN q, GEN dq) {
  long s = Z_abs_cmp(dp, dq);
  if (s) return s;
  for (long j = lg(p) - 2; j >= 2; j--) {
    s = Z_abs_cmp(comp(p, j), comp(q, j));
    if (s) return s;
  }
  return 0;
}

long gpolcomp(GEN p, GEN q) {
  if (degpol(p) != degpol(q)) vesk_error(e_BUG, "gpolcomp (different degrees)");
  ulong av = avma;
  long s = gpolcomp_abs_disc(p, gabs(poldisc(p, -1), 0), q, gabs(poldisc(q, -1), 0));
  avma = av;
  return s;
}

GEN pol_sign_normalize(GEN P, GEN* elt) {
  long n = degpol(P);
  for (long i = n - 1; i >= 0; i -= 2) {
    long s = sgn(pol_coef(P, i));
    if (!s) continue;
    if (s > 0) {
      P = gdup(P);
      for (long j = n - 1; j >= 0; j -= 2) P[j + 2] = (long)negation(pol_coef(P, j));
      if (elt) *elt = negation(*elt);
    }
    break;
  }
  return P;
}

void lll_basis_step(nf_build_data* D, GEN* roots) {
  long n = degpol(D->pol);
  if (debug_level) timer_lap2();
  GEN U;
  if (D->r1 == n) {
    GEN T = basis_trace_form(D->pol, D->bas);
    long k = 1;
    U = lllfp(&k, T, 100, 0, 4, 1);
    if (k != 1) lll_swap(U, 1, k);
    if (roots) *roots = nullptr;
  } else
    U = get_red_G(D, roots);
  GEN B = alloc_typed((ulong)n + 1, t_VEC);
  for (long j = 1; j <= n; j++) {
    GEN c = comp(U, j), s = gen_0;
    for (long i = 1; i <= n; i++)
      if (sgn(comp(c, i))) s = gplus(s, gtimes(comp(c, i), comp(D->bas, i)));
    B[j] = (long)s;
  }
  D->bas = B;
  D->basden = nullptr;
  if (debug_level) timer_msg("LLL basis");
}

GEN polred_best_check(polred_record* R, GEN Q) {
  R->count++;
  if (R->count > R->limit && R->best) return R->best;
  if (!pol_is_squarefree(Q)) return R->count == R->limit ? R->best : nullptr;
  if (debug_level >= 4) err_printf("%Z\n", Q);
  GEN d = gabs(poldisc(Q, -1), 0);
  if (!R->best || gpolcomp_abs_disc(Q, d, R->best, R->dbest) < 0) {
    R->best = Q;
    R->dbest = d;
    R->ibest = R->count;
  }
  return R->count >= R->limit ? R->best : nullptr;
}

GEN polred_sort_unique(GEN polys, GEN* elements) {
  long n = lg(polys) - 1;
  GEN perm = sort_perm(polys, n, nullptr, cmp_pol_coeffs);
  GEN P = alloc_typed((ulong)n + 1, t_VEC), E = elements ? alloc_typed((ulong)n + 1, t_VEC) : nullptr;
  long m = 0;
  for (long i = 1; i <= n; i++) {
    GEN q = comp(polys, perm[i]);
    if (m && gtestequal(q, comp(P, m))) continue;
    m++;
    P[m] = (long)q;
    if (E) E[m] = (long)comp(*elements, perm[i]);
  }
  set_lg(P, m + 1);
  if (E) {
    set_lg(E, m + 1);
    *elements = E;
  }
  return P;
}

GEN polred_candidates(GEN P, GEN w, GEN* elements, polred_record* R) {
  long n = lg(w) - 1, v = varn(P);
  GEN polys = R ? nullptr : alloc_typed((ulong)n + 1, t_VEC);
  GEN elts = R ? nullptr : alloc_typed((ulong)n + 1, t_VEC);
  for (long i = 1; i <= n; i++) {
    if (debug_level >= 3) {
      err_printf("i = %ld\n", i);
      err_flush();
    }
    GEN wi = comp(w, i);
    GEN Q = charpoly_mod(wi, P, v);
    if (R) {
      GEN b = polred_best_check(R, Q);
      if (b) return b;
      continue;
    }
    GEN g = srgcd(Q, derivpoly(Q));
    if (typ(g) == t_POL && degpol(g) > 0) Q = gquotient(Q, g);
    Q = pol_sign_normalize(Q, &wi);
    if (debug_level >= 4) err_printf("%Z\n", Q);
    polys[i] = (long)Q;
    elts[i] = (long)wi;
  }
  if (R) return nullptr;
  polys = polred_sort_unique(polys, &elts);
  if (elements) *elements = elts;
  return polys;
}

namespace {

GEN vec_as_col(GEN v) {
  GEN c = alloc_typed((ulong)lg(v), t_COL);
  for (long i = 1; i < lg(v); i++) c[i] = v[i];
  return c;
}

GEN polred_core(GEN x, long flag, GEN fa) {
  ulong av = avma;
  if (fa && gtestzero(fa)) fa = nullptr;
  nf_build_data D;
  if (fa && typ(x) == t_POL) {
    // The given factorisation goes through the integral-basis front end,
    // which checks it and fits it to the discriminant.
    check_pol_int(x, "polred");
    if (degpol(x) <= 0 || !gtestone(gisirreducible(x))) vesk_error(39, "polred");
    if (!gtestone(pol_lead(x))) vesk_error(e_IMPL, "polred for non-monic polynomial");
    GEN bas;
    nfbasis_flagged(x, flag & 1, fa, &bas, nullptr);
    x = make_vec2(x, bas);
    fa = nullptr;
  }
  nf_build_prepare(x, (flag & 1) ? 16 : 0, fa, &D);
  if (D.lead) vesk_error(e_IMPL, "polred for non-monic polynomial");
  lll_basis_step(&D, nullptr);
  GEN elts;
  GEN polys = polred_candidates(D.pol, D.bas, &elts, nullptr);
  if (!(flag & 2)) return gerepile_copy(av, polys);
  GEN M = make_mat2(vec_as_col(elts), vec_as_col(polys));
  return gerepile_copy(av, M);
}

}  // namespace

GEN polred0(GEN x, long flag, GEN fa) { return polred_core(x, flag, fa); }
GEN polred(GEN x) { return polred_core(x, 0, nullptr); }
GEN smallpolred(GEN x) { return polred_core(x, 1, nullptr); }
GEN factoredpolred(GEN x, GEN fa) { return polred_core(x, 0, fa); }
GEN polred2(GEN x) { return polred_core(x, 2, nullptr); }
GEN smallpolred2(GEN x) { return polred_core(x, 3, nullptr); }
GEN factoredpolred2(GEN x, GEN fa) { return polred_core(x, 2, fa); }

GEN polredord(GEN x) {
  if (typ(x) != t_POL) vesk_error(e_TYPE, "ordred");
  if (lg(x) == 2 || !gtestone(pol_lead(x))) vesk_error(e_IMPL, "ordred");
  ulong av = avma;
  long n = degpol(x);
  GEN id = alloc_typed((ulong)n + 1, t_VEC);
  for (long i = 1; i <= n; i++) id[i] = (long)pol_mono(gen_1, i - 1, varn(x));
  return gerepile_copy(av, polred_core(make_vec2(x, id), 0, nullptr));
}

GEN ordred(GEN x, long) { return polredord(x); }

// ---------------------------------------------------------------------------
// polredabs.


namespace {

enum : long { PRA_ORIGIN = 1, PRA_ALL = 4, PRA_GEN = 8, PRA_PARTIAL = 16, PRA_ADDZK = 256 };

struct abs_data {
  GEN M;    // embeddings of the basis (r1 + r2 rows)
  GEN Mu;   // of the enumeration's basis
  long r1, n;
  GEN pol;  // the field polynomial
  GEN bas;  // the integral basis, as polynomials
  long prec;  // the precision of the embeddings, in words
  GEN bound0;  // T2 of the root itself
  bool may_lower;  // the first round only: after a failure the precision stays doubled
};

// The integral polynomial whose roots are the embeddings e (complex places
// with their conjugates); null when not squarefree (the rounded polynomial
// itself then in *all when asked).
GEN pol_from_embeddings(abs_data* D, GEN e, GEN* all = nullptr) {
  GEN P = const_to_pol(gen_1, 0);
  for (long i = 1; i < lg(e); i++) {
    GEN a = comp(e, i), f = pol_alloc(i <= D->r1 ? 4 : 5, 0);
    if (i <= D->r1) {
      f[2] = (long)negation(typ(a) == t_COMPLEX ? comp(a, 1) : a);
      f[3] = (long)gen_1;
    } else {
      GEN re = typ(a) == t_COMPLEX ? comp(a, 1) : a;
      f[2] = (long)gnorm(a);
      f[3] = (long)gtimes(int_from_word(-2), re);
      f[4] = (long)gen_1;
    }
    P = gtimes(P, f);
  }
  long ex;
  GEN Q = grndtoi(P, &ex);
  if (ex > -5) vesk_error(e_PREC, "get_pol");
  if (all) *all = Q;
  GEN g = srgcd(Q, derivpoly(Q));
  if (typ(g) == t_POL && degpol(g) > 0) return nullptr;
  return Q;
}

// The enumeration hands its vectors as rows (or small-integer vectors).
GEN as_int_col(GEN v) {
  GEN c = alloc_typed((ulong)lg(v), t_COL);
  for (long i = 1; i < lg(v); i++) c[i] = typ(v) == t_VECSMALL ? (long)int_from_word(v[i]) : v[i];
  return c;
}

GEN get_pol(void* data, GEN v) {
  abs_data* D = (abs_data*)data;
  GEN Q = pol_from_embeddings(D, gtimes(D->Mu, as_int_col(v)));
  if (Q && debug_level >= 4) err_printf("  generator: %Z\n", Q);
  return Q;
}

GEN t2_of(abs_data* D, GEN e) {
  GEN s = gen_0;
  for (long i = 1; i < lg(e); i++) {
    GEN t = gnorm(comp(e, i));
    s = gplus(s, i <= D->r1 ? t : gtimes(gen_2, t));
  }
  return s;
}

// The basis element of the enumeration with coordinates c (on the
// integral basis) as a polynomial.
GEN basis_elt(abs_data* D, GEN c) {
  GEN e = gen_0;
  for (long k = 1; k <= D->n; k++)
    if (!gtestzero(comp(c, k))) e = gplus(e, gtimes(comp(c, k), comp(D->bas, k)));
  return typ(e) == t_POL ? e : const_to_pol(e, varn(D->pol));
}

// The number of leading vectors of the enumeration's basis that lie in a
// proper subfield together: the Q-algebra they generate (products taken
// until the span is stable) has dimension below n.
long skipfirst_count(abs_data* D, GEN u) {
  long n = D->n, v = varn(D->pol);
  GEN gens = alloc_typed((ulong)n + 1, t_VEC);
  for (long k = 1; k <= n; k++) {
    gens[k] = (long)basis_elt(D, u ? comp(u, k) : unit_col(n, k));
    GEN S = make_vec1(const_to_pol(gen_1, v));
    for (long dim = 1;;) {
      long l = lg(S) - 1;
      GEN C = alloc_typed((ulong)(l * (k + 1)) + 1, t_MAT);
      long m = 0;
      for (long i = 1; i <= l; i++) {
        C[++m] = (long)RgX_coeffcol(comp(S, i), n);
        for (long j = 1; j <= k; j++) {
          GEN q = RgXQ_mul(comp(S, i), comp(gens, j), D->pol);
          if (typ(q) != t_POL) q = const_to_pol(q, v);
          C[++m] = (long)RgX_coeffcol(q, n);
        }
      }
      GEN I = image(C);
      long d = lg(I) - 1;
      if (d == n) return k - 1;
      if (d == dim) break;  // stable: a proper subfield
      dim = d;
      S = alloc_typed((ulong)d + 1, t_VEC);
      for (long i = 1; i <= d; i++) S[i] = (long)vec_to_pol(comp(I, i), v);
    }
  }
  return n;
}

// A small deterministic sequence for the random combinations, so that
// the bound, and with it the polynomial chosen, does not depend on the
// state of the library's generator.
struct comb_rand {
  ulong x = 0x9e3779b9UL;
  long next(long range) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return (long)(x % (ulong)(2 * range + 1)) - range;
  }
};

// The bound of the enumeration: the smallest T2 of a generator of the
// field among the basis vectors (the subfield vectors moved in front, so
// that skipfirst covers them), else among random small combinations of
// them; the embeddings are then cut to the precision this bound needs.
GEN chk_gen_init(fp_check* rec, GEN r, GEN u) {
  abs_data* D = (abs_data*)rec->data;
  long n = D->n;
  D->Mu = u ? gtimes(D->M, u) : D->M;
  GEN bound = nullptr;
  long first = 0;  // position of the first generator
  for (long j = 1; j <= n; j++) {
    GEN e = comp(D->Mu, j);
    GEN all;
    GEN Q = pol_from_embeddings(D, e, &all);
    if (!Q) {
      if (debug_level >= 3) err_printf("chk_gen_init: subfield %Z\n", all);
      if (first) {
        // in front of the first generator, the generators move back by one
        for (GEN M : {D->Mu, u, r}) {
          if (!M) continue;
          long c = M[j];
          for (long k = j; k > first; k--) M[k] = M[k - 1];
          M[first] = c;
        }
        first++;
      }
      continue;
    }
    if (debug_level >= 3) err_printf("chk_gen_init: generator %Z\n", Q);
    GEN t = t2_of(D, e);
    if (!bound || mp_cmp(t, bound) < 0) bound = t;
    if (!first) first = j;
  }
  if (!bound) {
    if (debug_level >= 2) err_printf("chk_gen_init: difficult field, trying random elements\n");
    comb_rand R;
    for (long round = 0; round < 10 && !bound; round++)
      for (long t = 0; t < n; t++) {
        GEN c = alloc_typed((ulong)n + 1, t_COL);
        for (long k = 1; k <= n; k++) c[k] = (long)int_from_word(R.next(round + 1));
        GEN e = gtimes(D->Mu, c);
        GEN Q = pol_from_embeddings(D, e);
        if (!Q) continue;
        if (debug_level >= 3) err_printf("chk_gen_init: generator %Z\n", Q);
        GEN t2 = t2_of(D, e);
        if (!bound || mp_cmp(t2, bound) < 0) bound = t2;
      }
    if (!bound) bound = D->bound0;  // the root itself generates the field
  }
  rec->skipfirst = skipfirst_count(D, u);
  if (debug_level >= 3) err_printf("chk_gen_init: skipfirst = %ld\n", rec->skipfirst);
  long e = gexpo(bound);
  long need = ((long)std::lround(std::log2((double)n)) + 105 + (e * n) / 2) / 32;
  if (need < 3) need = 3;
  if (debug_level >= 1) err_printf("chk_gen_init: new prec = %ld (initially %ld)\n", need, D->prec);
  if (D->prec < need) vesk_error(e_BUG, "polredabs (precision problem)");
  if (D->prec > need && D->may_lower) {
    D->Mu = gtruncprec_words(D->Mu, need);
    D->prec = need;
  }
  return bound;
}

GEN abs_post(fp_check* rec, GEN res, GEN u) {
  (void)rec;
  if (!res) return nullptr;
  GEN V = comp(res, 2);
  for (long i = 1; i < lg(V); i++) V[i] = (long)as_int_col(comp(V, i));
  if (u)
    for (long i = 1; i < lg(V); i++) V[i] = (long)gtimes(u, comp(V, i));
  return res;
}

long prec_words_for(GEN P, long n) {
  double B = rtodbl(cauchy_bound(P)) / std::log(2.0);
  double l2n = std::floor(std::log2((double)n));
  double p = l2n + (double)n * std::floor(B + std::log2((double)n)) + 106;
  long w = (long)(std::floor(p) / 32);
  return w < 3 ? 3 : w;
}

// Candidates [polys, elements] (elements as polynomials on the basis of D).
GEN abs_candidates(nf_build_data* Db) {
  GEN P = Db->pol;
  long n = degpol(P);
  GEN roots = nullptr;
  lll_basis_step(Db, &roots);
  long prec = prec_words_for(P, n);
  constexpr long MAX_DOUBLINGS = 10;
  for (long round = 0; round < MAX_DOUBLINGS; round++) {
    nf_embed_data E;
    E.pol = P;
    E.r1 = Db->r1;
    E.basden = basis_split_den(Db->bas);
    E.prec = prec;
    embed_roots(&E);
    embed_matrix_M(&E, false);
    embed_matrix_G(&E);
    abs_data D{E.M, E.M, Db->r1, n, P, Db->bas, prec, nullptr, round == 0};
    D.bound0 = t2_of(&D, E.roots);
    fp_check rec{get_pol, chk_gen_init, abs_post, &D, 0};
    GEN res = fincke_pohst(gram(E.G), nullptr, -1, prec, &rec);
    if (res) {
      GEN polys = comp(res, 1), vecs = comp(res, 2);
      long m = lg(polys) - 1;
      GEN elts = alloc_typed((ulong)m + 1, t_VEC);
      GEN ps = alloc_typed((ulong)m + 1, t_VEC);
      for (long i = 1; i <= m; i++) {
        GEN v = comp(vecs, i), e = gen_0;
        for (long k = 1; k <= n; k++)
          if (sgn(comp(v, k))) e = gplus(e, gtimes(comp(v, k), comp(Db->bas, k)));
        ps[i] = (long)pol_sign_normalize(comp(polys, i), &e);
        elts[i] = (long)e;
      }
      ps = polred_sort_unique(ps, &elts);
      return make_vec2(ps, elts);
    }
    prec = 2 * prec - 2;
    if (debug_level) vesk_warn(e_WARNPREC, "polredabs0", prec);
  }
  vesk_error(e_PREC, "polredabs0");
}

GEN with_pol_var(GEN p, long v) {
  if (typ(p) != t_POL) return p;
  p = gdup(p);
  set_varn(p, v);
  return p;
}

}  // namespace

GEN polredabs0(GEN x, long flag) {
  ulong av = avma;
  if ((flag & PRA_ADDZK) && (flag & PRA_ALL)) vesk_error(e_IMPL, "nf_ADDZK flag when nf_ALL set (polredabs)");
  nf_build_data D;
  nf_build_prepare(x, flag & PRA_PARTIAL, nullptr, &D);
  GEN P = D.pol;
  long n = degpol(P), v = varn(P);
  GEN polys, elts;
  if (n == 1) {
    polys = make_vec1(pol_x(v));
    elts = make_vec1(negation(pol_coef(P, 0)));
  } else {
    GEN c = abs_candidates(&D);
    polys = comp(c, 1);
    elts = comp(c, 2);
    if (lg(polys) == 1) {
      polys = make_vec1(P);
      elts = make_vec1(pol_x(v));
    }
  }
  for (long i = 1; i < lg(polys); i++) polys[i] = (long)with_pol_var(comp(polys, i), v);
  if (debug_level) err_printf("Found %ld minimal polynomials.\n", lg(polys) - 1);
  long m = lg(polys) - 1;
  // the old root in terms of the new one, divided by the rescaling factor
  auto origin = [&](long i) {
    GEN Q = comp(polys, i), e = comp(elts, i);
    GEN a = n == 1 ? e : polmod_reverse(e, P);
    if (D.lead) a = gquotient(a, D.lead);
    return make_polmod(a, Q);
  };
  auto one = [&](long i) -> GEN {
    GEN Q = comp(polys, i);
    if (flag & PRA_ORIGIN) return make_vec2(Q, origin(i));
    if (flag & PRA_GEN) {
      // on the powers of the input's root: the monic root is lead times it
      GEN e = comp(elts, i);
      if (D.lead && typ(e) == t_POL) e = subst(e, v, gtimes(D.lead, pol_x(v)));
      return make_vec2(Q, make_polmod(e, typ(x) == t_POL ? x : P));
    }
    return Q;
  };
  if (flag & PRA_ALL) {
    GEN R = alloc_typed((ulong)m + 1, t_VEC);
    for (long i = 1; i <= m; i++) R[i] = (long)one(i);
    return gerepile_copy(av, R);
  }
  long best = 1;
  GEN dbest = gabs(poldisc(comp(polys, 1), -1), 0);
  for (long i = 2; i <= m; i++) {
    GEN d = gabs(poldisc(comp(polys, i), -1), 0);
    if (gpolcomp_abs_disc(comp(polys, i), d, comp(polys, best), dbest) < 0) {
      best = i;
      dbest = d;
    }
  }
  GEN r = one(best);
  if (flag & PRA_ADDZK) {
    GEN Q = comp(polys, best);
    GEN a = n == 1 ? comp(elts, best) : polmod_reverse(comp(elts, best), P);
    GEN B = alloc_typed((ulong)n + 1, t_VEC);
    for (long i = 1; i <= n; i++) {
      GEN b = comp(D.bas, i);
      B[i] = (long)(typ(b) == t_POL ? RgX_RgXQ_compo(b, a, Q) : b);
    }
    r = make_vec2(r, B);
  }
  return gerepile_copy(av, r);
}

GEN polredabs(GEN x) { return polredabs0(x, 0); }
GEN polredabs2(GEN x) { return polredabs0(x, PRA_ORIGIN); }
GEN polredabsall(GEN x) { return polredabs0(x, PRA_ALL); }

}  // namespace vesk
