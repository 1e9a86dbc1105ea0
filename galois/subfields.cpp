// Subfields of a number field K = Q[x]/(P): through the Galois record when K
// is Galois with a weakly super-solvable group, otherwise by the block
// systems of the roots of P that the Frobenius of a well-chosen prime
// permutes.  For each candidate block system the products of the p-adic
// roots over the blocks must be the roots of an integral polynomial g with
// small coefficients; an embedding h with g(h) = 0 mod P is then lifted by
// Newton's method and proved exactly.
#include "galois/galois_local.h"

#include "arith/arith.h"
#include "ideals/ideals.h"
#include "arith/modular.h"
#include "generic/perm.h"
#include "interpreter/interpreter.h"
#include "kernel/int.h"
#include "kernel/real.h"
#include "polfactor/polfactor.h"
#include "polynomials/modp.h"
#include "polynomials/polynomials.h"
#include "transcendental/transcendental.h"

namespace vesk {

// Computes P(X + c) by repeated Horner steps on the coefficient array. For X^2 and c = 1 the
// constant and linear terms go from 0, 0 to 0, 1 to 1, 2, giving X^2 + 2X + 1. A constant P or a
// zero c just gives a copy.
GEN TR_POL(GEN P, GEN c) {
  if (typ(P) != t_POL || lg(P) <= 3 || gtestzero(c)) return gdup(P);
  ulong av = avma;
  GEN Q = gdup(P);
  long m = degpol(Q);
  GEN* a = (GEN*)(Q + 2);
  int unit = gtestone(c) ? 1 : gtestequal(c, gen_m1) ? -1 : 0;
  for (long i = 1; i <= m; i++)
    for (long j = m - i; j <= m - 1; j++) {
      if (unit == 1)
        a[j] = gplus(a[j], a[j + 1]);
      else if (unit == -1)
        a[j] = gminus(a[j], a[j + 1]);
      else
        a[j] = gplus(a[j], gtimes(c, a[j + 1]));
    }
  return gerepile_copy(av, Q);
}

namespace {

struct sf_field {
  GEN pol = nullptr, disc = nullptr, roots = nullptr, den = nullptr;
};

// Data at the chosen prime, with F_q = F_p[y]/(T) of degree l. roots lists the n roots factor by
// factor, orbits and first hold indices into it, and the other vectors have one entry per factor,
// so the order of the roots must not change later.
struct sf_prime {
  GEN p = nullptr, pol_p = nullptr, factors = nullptr, orbits = nullptr, T = nullptr;
  GEN roots = nullptr, lagrange = nullptr, idem = nullptr, trace_form = nullptr, first = nullptr;
  long l = 0;
};

// State of the search for one degree d with blocks of size s = n / d. f is pol with its roots
// moved by t, and rootsp, idem, lagr, lifted and the bounds must belong to that same shift. t = -1
// means that compute_data has not run yet.
struct sf_search {
  sf_field* F;
  sf_prime* P;
  long n, d, s;
  // lift data
  GEN f = nullptr, pe = nullptr, lifted = nullptr, rootsp = nullptr, idem = nullptr, lagr = nullptr;
  GEN emb_bound = nullptr, coef_bound = nullptr;
  long t = -1, e = 0;
  long shifts = 0;
};

const long MAX_SHIFTS = 64;  // shifts of the working polynomial before giving up

GEN Fq_center_const(GEN z, GEN q) {
  // Keeps the constant coordinate and moves it into (-q/2, q/2]: for q = 7, 5 becomes -2 while 3
  // stays 3. Nothing is lost for values fixed by Frobenius, which have no other coordinates.
  GEN c = typ(z) == t_POL ? (lg(z) > 2 ? (GEN)z[2] : gen_0) : z;
  c = Z_mod(c, q);
  if (Z_cmp(Z_shift(c, 1), q) > 0) c = Z_sub(c, q);
  return c;
}

sf_field subfield_setup(GEN A) {
  sf_field F;
  GEN nf = nullptr;
  GEN P = nfpol_from_any(A, &nf);
  F.pol = gdup(P);
  set_varn(F.pol, 0);
  if (nf) {
    // This is disc(K) index^2, the discriminant of P. That of K would not do, since a prime
    // dividing the index also gives P a double root.
    F.disc = Z_abs_copy(Z_mul(nf_get_disc(nf), Z_mul(nf_get_index(nf), nf_get_index(nf))));
    F.roots = nf_get_roots(nf);
    F.den = Q_denom(nf_get_zk(nf));
  } else {
    GEN L, dis = nullptr;
    F.den = initgaloisborne(F.pol, nullptr, ZX_max_lgefint(F.pol), &L, nullptr, &dis);
    F.disc = Z_abs_copy(dis);
    F.roots = L;
  }
  return F;
}

// Roots r_1..r_f of each factor over F_q as elements of F_p[y]/T.
void subfield_choose_prime(sf_field& F, sf_prime& S, long vy) {
  GEN P = F.pol;
  long n = degpol(P);
  long n2 = n * n / 4;
  prime_walk w = prime_walk_start();
  ulong p0 = 0;
  // Primes up to n^2 / 4 are passed over, and the prime that ends the loop is used up too. For n =
  // 6 the bound is 9, the loop stops at 11 and the candidates begin at 13.
  do p0 = prime_walk_next(w);
  while ((long)p0 <= n2 && n2 >= 2);
  long k = 1, L = 0;
  GEN bestF = nullptr;
  ulong bestp = 0;
  for (;;) {
    if (!(k <= 10 || L == 0)) break;
    ulong p = prime_walk_next(w);
    // P must stay squarefree modulo p, so that its roots in F_q are distinct and lift_root can
    // invert P' at each. Primes skipped here do not count in k.
    if (!Z_mod_word(F.disc, p)) continue;
    if (k > 5 * n) vesk_error(e_MISC, "sorry, too many block systems in nfsubfields");
    ulong av = avma;
    GEN fa = (GEN)FpX_factorization(P, int_from_word((long)p))[1];
    long r = lg(fa) - 1;
    bool kept = false;
    if (r < 32 && r != n) {
      long l = 1;
      // The lcm of the degrees is the order of the Frobenius; a larger one tends to leave fewer
      // compatible block systems. A single factor, one n-cycle, is the best case and ends the
      // search below.
      for (long i = 1; i <= r; i++) l = W_lcm(l, degpol((GEN)fa[i]));
      if (l > L) {
        L = l;
        bestF = fa;
        bestp = p;
        kept = true;
        if (debug_level >= 1) {
          GEN D = alloc_typed((ulong)r + 1, t_VECSMALL);
          for (long i = 1; i <= r; i++) D[i] = degpol((GEN)fa[i]);
          err_printf("p = %ld,\tlcm = %ld,\torbits: %Z\n", (long)p, l, D);
        }
        if (r == 1) break;
      }
    }
    if (!kept) avma = av;
    k++;
  }
  if (debug_level >= 1) err_printf("Chosen prime: p = %ld\n", (long)bestp);
  GEN p = int_from_word((long)bestp);
  // factors by increasing degree, the order of the factoriser among equals
  long r = lg(bestF) - 1;
  GEN fac = alloc_typed((ulong)r + 1, t_VEC);
  // A stable sort by degree, so that fac[r] has the largest degree; the choice of T and the number
  // of trace forms rely on it.
  for (long dgr = 1, c = 0; c < r; dgr++)
    for (long i = 1; i <= r; i++)
      if (degpol((GEN)bestF[i]) == dgr) fac[++c] = bestF[i];
  S.p = p;
  S.l = L;
  S.pol_p = FpX_modp(P, p);
  S.factors = fac;
  GEN last = (GEN)fac[r];
  // F_q needs degree L to hold all the roots. Factor degrees 1, 2, 4 give L = 4 and the last
  // factor can define it; degrees 2, 3 give L = 6 and need another polynomial.
  if (degpol(last) == L) {
    S.T = gdup(last);
    set_varn(S.T, vy);
  } else
    S.T = ffinit(p, L, vy);
  S.orbits = alloc_typed((ulong)r + 1, t_VEC);
  S.roots = alloc_typed((ulong)n + 1, t_VEC);
  S.first = alloc_typed((ulong)r + 1, t_VECSMALL);
  S.lagrange = alloc_typed((ulong)r + 1, t_VEC);
  S.idem = alloc_typed((ulong)r + 1, t_VEC);
  long nr = 0;
  for (long i = 1; i <= r; i++) {
    GEN Fi = (GEN)fac[i];
    long fi = degpol(Fi);
    GEN lin = factor_irred(Fi, S.T, p);
    GEN orb = alloc_typed((ulong)fi + 1, t_VECSMALL);
    S.first[i] = nr + 1;
    for (long j = 1; j <= fi; j++) {
      GEN g = FqX_make_monic((GEN)lin[j], S.T, p);
      S.roots[++nr] = (long)Fq_neg(pol_coef(g, 0), S.T, p);
      // enumerate_block_systems reads orb as a Frobenius cycle, so the order of the linear factors
      // matters.
      orb[j] = nr;
    }
    S.orbits[i] = (long)orb;
    // 1 at the first root of the factor, 0 at its other roots
    // prod (X - r_j) / prod (r_1 - r_j) over the other roots
    GEN num = pol_1(0), den = gen_1;
    for (long j = 2; j <= fi; j++) {
      GEN rj = (GEN)S.roots[S.first[i] + j - 1], r1 = (GEN)S.roots[S.first[i]];
      GEN lf = pol_alloc(4, 0);
      lf[2] = (long)Fq_neg(rj, S.T, p);
      lf[3] = (long)gen_1;
      num = FqX_prod(num, lf, S.T, p);
      den = Fq_times(den, Fq_minus(r1, rj, S.T, p), S.T, p);
    }
    S.lagrange[i] = (long)(fi == 1 ? pol_1(0) : FqX_scale(num, Fq_inverse(den, S.T, p), S.T, p));
    // cof vanishes modulo the other factors, and v cof is 1 modulo Fi once v is scaled. These
    // idempotents let subfield_embedding glue the results for the separate factors together.
    GEN cof = FpX_euclid(S.pol_p, Fi, p, nullptr);
    GEN u, v;
    GEN g = FpX_pextgcd(Fi, cof, p, &u, &v);
    if (degpol(g) > 0) vesk_error(e_MISC, "relatively prime polynomials expected");
    v = FpX_scale(v, Fp_invert(pol_coef(g, 0), p), p);
    S.idem[i] = (long)FpX_euclid(FpX_prod(cof, v, p), S.pol_p, p, DIV_REM);
  }
  // trace forms: the running sums of the first rows of the powers of the
  // Frobenius matrix of F_q
  long l = L, fmax = degpol(last);
  GEN yp = FpXQ_power(pol_x(vy), p, S.T, p);
  GEN Fr = alloc_typed((ulong)l + 1, t_MAT);
  GEN z = pol_1(vy);
  for (long j = 0; j < l; j++) {
    GEN c = alloc_typed((ulong)l + 1, t_COL);
    for (long i = 0; i < l; i++) c[i + 1] = (long)(i + 2 < lg(z) ? (GEN)z[i + 2] : gen_0);
    Fr[j + 1] = (long)c;
    z = FpXQ_mul(z, yp, S.T, p);
  }
  GEN row = alloc_typed((ulong)l + 1, t_VEC), acc = alloc_typed((ulong)l + 1, t_VEC);
  for (long j = 1; j <= l; j++) row[j] = (long)(j == 1 ? gen_1 : gen_0), acc[j] = (long)gen_0;
  GEN forms = alloc_typed((ulong)fmax + 1, t_VEC);
  for (long m = 0; m < fmax; m++) {
    // After step m, acc is the sum of the first rows of Fr^0 to Fr^m. Applied to the coordinates
    // of a, it gives the constant coordinate of a + a^p + ... + a^(p^m), the trace to F_p when a
    // lies in the field of degree m + 1.
    for (long j = 1; j <= l; j++) acc[j] = (long)Z_mod(Z_add((GEN)acc[j], (GEN)row[j]), p);
    forms[m + 1] = (long)gdup(acc);
    GEN nrow = alloc_typed((ulong)l + 1, t_VEC);
    for (long j = 1; j <= l; j++) {
      GEN s = gen_0;
      for (long i = 1; i <= l; i++) s = Z_add(s, Z_mul((GEN)row[i], comp((GEN)Fr[j], i)));
      nrow[j] = (long)Z_mod(s, p);
    }
    row = nrow;
  }
  S.trace_form = alloc_typed((ulong)r + 1, t_VEC);
  for (long i = 1; i <= r; i++) S.trace_form[i] = forms[degpol((GEN)fac[i])];
}

// A root of f mod p lifted to p^e in (Z/p^e)[y]/(T) by Newton's method.
GEN lift_root(GEN f, GEN r, GEN T, GEN p, long e) {
  GEN df = deriv(f, -1);
  auto evalq = [&](GEN P, GEN x, GEN q) {
    GEN v = gen_0;
    for (long i = lg(P) - 1; i >= 2; i--) v = Fq_plus(Fq_times(v, x, T, q), (GEN)P[i], T, q);
    return v;
  };
  GEN inv = Fq_inverse(evalq(df, r, p), T, p);
  long k = 1;
  while (k < e) {
    // The exponent doubles up to the cap: for e = 5 it runs 1, 2, 4, 5.
    long k2 = 2 * k > e ? e : 2 * k;
    GEN q2 = Z_pow_word(p, (ulong)k2);
    // inv is correct only modulo p^k here, which is enough because f(r) is already 0 modulo p^k.
    r = Fq_minus(r, Fq_times(inv, evalq(f, r, q2), T, q2), T, q2);
    // inv <- inv (2 - inv f'(r)) mod q2
    GEN d = evalq(df, r, q2);
    inv = Fq_times(inv, Fq_minus(gen_2, Fq_times(inv, d, T, q2), T, q2), T, q2);
    k = k2;
  }
  return r;
}

void compute_data(sf_search& S) {
  if (debug_level > 1) err_printf("Entering compute_data()\n\n");
  sf_prime& P = *S.P;
  GEN p = P.p;
  long n = S.n, d = S.d;
  GEN broots;
  if (S.t < 0) {
    S.t = 0;
    S.f = S.F->pol;
    broots = S.F->roots;
    S.rootsp = P.roots;
    S.idem = P.idem;
    S.lagr = P.lagrange;
  } else {
    S.t++;
    // Substituting X - 1 adds 1 to every root. The complex roots restart from the originals plus
    // the total t, while the roots modulo p and the polynomials in idem and lagr move one step
    // from their last state.
    S.f = TR_POL(S.f, gen_m1);
    GEN tt = int_from_word(S.t);
    broots = alloc_typed((ulong)lg(S.F->roots), t_VEC);
    for (long i = 1; i < lg(S.F->roots); i++) broots[i] = (long)gplus((GEN)S.F->roots[i], tt);
    GEN rp = alloc_typed((ulong)lg(S.rootsp), t_VEC);
    for (long i = 1; i < lg(rp); i++) rp[i] = (long)Fq_plus((GEN)S.rootsp[i], gen_1, P.T, p);
    S.rootsp = rp;
    GEN id = alloc_typed((ulong)lg(S.idem), t_VEC), lg2 = alloc_typed((ulong)lg(S.lagr), t_VEC);
    for (long i = 1; i < lg(id); i++) {
      GEN a = (GEN)S.idem[i];
      id[i] = (long)(degpol(a) > 0 ? RgX_modp(TR_POL(a, gen_m1), p) : a);
      GEN b = (GEN)S.lagr[i];
      lg2[i] = (long)(degpol(b) > 0 ? FqX_reduce(TR_POL(b, gen_m1), P.T, p) : b);
    }
    S.idem = id;
    S.lagr = lg2;
  }
  // bounds
  long nb = lg(broots) - 1, r1 = 0;
  while (r1 < nb && typ((GEN)broots[r1 + 1]) == t_REAL) r1++;
  GEN M1 = real_one(4), M2 = real_one(4), maxroot = real_zero_prec(4);
  for (long i = 1; i <= nb; i++) {
    GEN a = gabs((GEN)broots[i], 4);
    if (gcompare(a, maxroot) > 0) maxroot = a;
    // Roots inside the unit circle count as 1, so M bounds the product over any set of roots, and
    // also the product of max(1, |delta|) over disjoint blocks, which the coefficient bounds need.
    if (gcomparesg(1, a) > 0) a = real_one(4);
    if (i <= r1)
      M1 = gtimes(M1, a);
    else
      M2 = gtimes(M2, a);
  }
  GEN M = gtimes(M1, gtimes(M2, M2));
  GEN B = alloc_typed((ulong)d + 2, t_VEC);
  B[1] = B[2] = (long)gen_0;
  GEN maxB = gen_0;
  for (long k = 1; k <= d - 1; k++) {
    // Twice the bound for the coefficient of X^k, stored at k + 2 to match its word index in a
    // polynomial. For d = 3 and M = 10, k = 1 gives 2 (20 + 1) = 42 and k = 2 gives 2 (10 + 2) =
    // 24, before the rounding margin.
    GEN b = cvtoi_plus_err(gplus(gtimes(binomial(int_from_word(d - 1), k), M), binomial(int_from_word(d - 1), k - 1)));
    B[k + 2] = (long)Z_shift(b, 1);
    if (Z_cmp((GEN)B[k + 2], maxB) > 0) maxB = (GEN)B[k + 2];
  }
  S.coef_bound = B;
  // p^e is about 2^20 times the largest bound, so the coefficients of a wrong block system, spread
  // over the residues, rarely pass the size tests.
  S.e = Z_ceil_log(Z_shift(maxB, 20), p, nullptr);
  S.pe = Z_pow_word(p, (ulong)S.e);
  // the roots lifted to p^e, in root order
  GEN lifted = alloc_typed((ulong)n + 1, t_VEC);
  for (long i = 1; i <= n; i++) lifted[i] = (long)lift_root(S.f, (GEN)S.rootsp[i], P.T, p, S.e);
  S.lifted = lifted;
  // embedding bound
  GEN H = gtimes(int_from_word(n), gsqrt(gpow_word(real_from_word(n - 1, 4), n - 1), 4));
  H = gtimes(H, gpow_word(maxroot, S.s + n * (n - 1) / 2));
  // maxroot belongs to the shifted roots, but a shift leaves the discriminant unchanged, so
  // F->disc can be used for each t.
  H = gquotient(H, gsqrt(real_from_int(S.F->disc, 4), 4));
  S.emb_bound = Z_mul(Z_shift(cvtoi_plus_err(H), 1), S.F->den);
  if (debug_level > 1) {
    err_printf("f = %Z\n", S.f);
    err_printf("p = %Z, lift to p^%ld\n", p, S.e);
    err_printf("2 * Hadamard bound * ind = %Z\n", S.emb_bound);
    err_printf("2 * M = %Z\n", S.coef_bound);
  }
}

GEN subfield_from_blocks(GEN blocks, sf_search& S);

// The interpolation modulo p of the block values, then the Newton lifting
// and the exact proof of the embedding of g.
GEN subfield_embedding(GEN g, GEN delta, GEN blockof, sf_search& S) {
  sf_prime& P = *S.P;
  GEN p = P.p, f = S.f, den = S.F->den;
  long r = lg(P.factors) - 1, n = S.n;
  GEN fp = FpX_modp(f, p);
  GEN h0 = zero_pol(0);
  for (long i = 1; i <= r; i++) {
    // h0 must send each root to the product over its block. w has that value at the first root of
    // the factor and 0 at its other roots; the trace form then adds the Frobenius conjugates,
    // which fills in the other roots and brings the coefficients into F_p.
    GEN ds = (GEN)delta[blockof[P.first[i]]];
    ds = FqX_reduce_any(ds, P.T, p);
    GEN w = FqX_scale((GEN)S.lagr[i], ds, P.T, p);
    GEN form = (GEN)P.trace_form[i];
    GEN c = pol_alloc(lg(w), 0);
    for (long k = 2; k < lg(w); k++) {
      GEN a = (GEN)w[k], v = gen_0;
      if (typ(a) == t_POL) {
        for (long j = 2; j < lg(a); j++) v = Z_add(v, Z_mul((GEN)a[j], (GEN)form[j - 1]));
      } else
        v = Z_mul(a, (GEN)form[1]);
      c[k] = (long)Z_mod(v, p);
    }
    c = normalizepol(c);
    h0 = FpX_sum(h0, FpX_prod(c, (GEN)S.idem[i], p), p);
  }
  h0 = FpX_euclid(FpX_modp(h0, p), fp, p, DIV_REM);
  GEN dg = deriv(g, -1);
  GEN a_prev = FpX_symlift(FpX_scale(h0, den, p), p);
  // The inverse exists because subfield_from_blocks has checked that g is squarefree modulo p.
  GEN inv = FpXQ_inv(FpXQ_compose_bsgs(FpX_modp(dg, p), h0, fp, p), fp, p);
  GEN h = h0, qp = p, q = Z_sqr(p);
  GEN V = nullptr;
  long nl = split_blocks(n, 2);
  for (long it = 0;; it++) {
    if (debug_level > 1) err_printf("lifting embedding mod p^k = %Z^%ld\n", qp, 2L);
    GEN fq = FpX_modp(f, q);
    GEN gq = FpX_modp(g, q);
    GEN Vg = !V ? FpXQ_compose_bsgs(gq, h, fq, q) : FpX_FpXQV_compo(gq, V, fq, q);
    // g(h) is 0 modulo qp, so the division is exact and t is needed only modulo qp; after the
    // correction g(h) is 0 modulo q = qp^2.
    GEN t = FpX_euclid(FpXQ_mul(RgX_div_scalar(Vg, qp), inv, FpX_modp(f, qp), qp), FpX_modp(f, qp), qp, DIV_REM);
    h = FpX_diff(h, FpX_scale(t, qp, q), q);
    GEN a = FpX_symlift(FpX_scale(h, Z_mod(den, q), q), q);
    bool past = Z_cmp(q, S.emb_bound) > 0;
    // The centred residues of den h stop changing once q is large enough, so two equal results
    // trigger the exact test early. Past the bound the test is made anyway, and a failure is
    // final.
    if (gtestequal(a, a_prev) || past) {
      GEN cand = gquotient(a, den);
      if (gtestzero(poleval(g, make_polmod(cand, f)))) {
        // a was found for f, whose roots are those of pol plus t. Replacing X by X + t writes the
        // same element in terms of a root of pol; g stays as it is.
        if (S.t) a = TR_POL(a, int_from_word(S.t));
        GEN hh = gquotient(a, den);
        if (debug_level >= 1) err_printf("embedding = %Z\n", hh);
        return make_vec1(make_vec2(g, hh));
      }
      if (past) {
        if (debug_level >= 1) err_printf("coeff too big for embedding\n");
        return nullptr;
      }
    }
    // The powers of h are taken modulo q^2, the modulus of the next round, where V gives g(h);
    // reduced modulo q they also give g'(h) here.
    GEN q2 = Z_sqr(q);
    V = FpXQ_powtable(h, nl, FpX_modp(f, q2), q2);
    GEN Vq = alloc_typed((ulong)lg(V), t_VEC);
    for (long i = 1; i < lg(V); i++) Vq[i] = (long)FpX_modp((GEN)V[i], q);
    GEN D = FpX_FpXQV_compo(FpX_modp(dg, q), Vq, fq, q);
    // Newton step for the inverse: 1 - inv g'(h) is divisible by qp, so a correction computed
    // modulo qp makes inv correct modulo q. It uses the h just updated.
    GEN one = FpX_diff(pol_1(0), FpXQ_mul(inv, D, fq, q), q);
    GEN c = RgX_div_scalar(FpXQ_mul(inv, one, fq, q), qp);
    GEN fqp = FpX_modp(f, qp);
    inv = FpX_sum(inv, FpX_scale(FpX_euclid(FpX_modp(c, qp), fqp, qp, DIV_REM), qp, q), q);
    a_prev = a;
    qp = q;
    q = q2;
    if (it > 64) return nullptr;
  }
}

GEN subfield_from_blocks(GEN blocks, sf_search& S) {
  sf_prime& P = *S.P;
  long d = lg(blocks) - 1, n = S.n;
  GEN pe = S.pe, T = P.T;
  GEN delta = alloc_typed((ulong)d + 1, t_VEC);
  GEN blockof = alloc_typed((ulong)n + 1, t_VECSMALL);
  for (long i = 1; i <= d; i++) {
    GEN b = (GEN)blocks[i];
    GEN z = gen_1;
    for (long j = 1; j < lg(b); j++) {
      z = Fq_times(z, (GEN)S.lifted[b[j]], T, pe);
      blockof[b[j]] = i;
    }
    delta[i] = (long)z;
    if (debug_level > 2) err_printf("delta[%ld] = %Z\n", i, z);
  }
  GEN sum = gen_0;
  for (long i = 1; i <= d; i++) sum = Z_add(sum, Fq_center_const((GEN)delta[i], pe));
  sum = Z_mod(sum, pe);
  if (Z_cmp(Z_shift(sum, 1), pe) > 0) sum = Z_sub(sum, pe);
  // A cheap test before g is built, as sum is minus its coefficient of X^(d-1). The bound read is
  // that of X, 2 ((d-1) M + 1), which is not below 2 (M + d-1) because M >= 1, so no genuine g is
  // lost.
  if (Z_cmp(gabs(sum, 0), (GEN)S.coef_bound[3]) > 0) {
    if (debug_level > 1) err_printf("d-1 test failed\n");
    return nullptr;
  }
  GEN g = FqV_roots_to_pol(delta, T, pe, 0);
  GEN gz = pol_alloc(lg(g), 0);
  for (long k = 2; k < lg(g); k++) gz[k] = (long)Fq_center_const((GEN)g[k], pe);
  g = normalizepol(gz);
  if (debug_level > 2) err_printf("pol. found = %Z\n", g);
  // The constant term is left out: its slot in coef_bound holds 0, not a bound.
  for (long k = 1; k <= d - 1; k++)
    if (Z_cmp(gabs(pol_coef(g, k), 0), (GEN)S.coef_bound[k + 2]) > 0) {
      if (debug_level > 1) err_printf("coeff too big for pol g(x)\n");
      return nullptr;
    }
  // A double root modulo p would leave g'(h0) without an inverse. Adding 1 to the roots changes
  // the products, and the same blocks can be tried again because they hold root indices, which a
  // shift keeps.
  if (!FpX_sqfree_test(FpX_modp(g, P.p), P.p)) {
    if (debug_level > 1) err_printf("changing f(x): p divides disc(g)\n");
    if (++S.shifts > MAX_SHIFTS) vesk_error(e_MISC, "too many shifts of the polynomial in nfsubfields");
    compute_data(S);
    return subfield_from_blocks(blocks, S);
  }
  if (debug_level >= 1) err_printf("candidate = %Z\n", g);
  return subfield_embedding(g, delta, blockof, S);
}

GEN vec_append_all(GEN R, GEN E) {
  if (!E) return R;
  long a = lg(R) - 1, b = lg(E) - 1;
  GEN z = alloc_typed((ulong)(a + b) + 1, t_VEC);
  for (long i = 1; i <= a; i++) z[i] = R[i];
  for (long i = 1; i <= b; i++) z[a + i] = E[i];
  return z;
}

GEN enumerate_block_systems(sf_search& S, GEN Y, GEN R) {
  long n = S.n, s = S.s;
  long nbl = 0;
  GEN blocks = alloc_typed((ulong)n / (ulong)s + 1, t_VEC);
  // variable cycles and their modulus
  GEN vcyc = alloc_typed((ulong)n + 1, t_VEC), vmod = alloc_typed((ulong)n + 1, t_VECSMALL);
  long nv = 0, ns = 0;
  for (long g = 1; g < lg(Y); g++) {
    GEN G = (GEN)Y[g];
    long m = lg(G) - 1, tot = 0;
    for (long j = 1; j <= m; j++) tot += lg((GEN)G[j]) - 1;
    // A group of cycles with kappa s roots makes kappa blocks that Frobenius permutes cyclically,
    // so each cycle is dealt out to them in turn. With s = 2, the cycles (1 2) and (3 4) give the
    // blocks {1, 3} and {2, 4}.
    long kappa = tot / s;
    GEN bl[64];
    long cnt[64];
    for (long b = 0; b < kappa; b++) {
      bl[b] = alloc_typed((ulong)s + 1, t_VECSMALL);
      cnt[b] = 0;
    }
    for (long j = 1; j <= m; j++) {
      GEN C = (GEN)G[j];
      for (long t = 1; t < lg(C); t++) {
        long b = (t - 1) % kappa;
        bl[b][++cnt[b]] = C[t];
      }
    }
    for (long b = 0; b < kappa; b++) blocks[++nbl] = (long)bl[b];
    // Only the relative position of the cycles matters, so the first is fixed and each other one
    // has kappa rotations. Turning (3 4) by one step gives {1, 4} and {2, 3}; with kappa = 1 a
    // rotation changes nothing.
    if (m >= 2 && kappa >= 2) {
      ns++;
      for (long j = 2; j <= m; j++) {
        vcyc[++nv] = G[j];
        vmod[nv] = kappa;
      }
    }
  }
  set_lg(blocks, (ulong)nbl + 1);
  if (debug_level > 2) err_printf("\nns = %ld\n", ns);
  if (debug_level > 5) err_printf("Y = %Z\n", Y);
  if (!nv) return vec_append_all(R, subfield_from_blocks(blocks, S));
  GEN dig = vecsmall_fill(nv, 0);
  GEN pi = alloc_typed((ulong)n + 1, t_VECSMALL);
  for (;;) {
    ulong av = avma;
    for (long i = 1; i <= n; i++) pi[i] = i;
    for (long v = 1; v <= nv; v++) {
      GEN C = (GEN)vcyc[v];
      long len = lg(C) - 1;
      for (long t = 1; t <= len; t++) pi[C[t]] = C[1 + (t - 1 + dig[v]) % len];
    }
    GEN bl = alloc_typed((ulong)nbl + 1, t_VEC);
    for (long b = 1; b <= nbl; b++) {
      GEN B = (GEN)blocks[b], c = alloc_typed((ulong)lg(B), t_VECSMALL);
      for (long j = 1; j < lg(B); j++) c[j] = pi[B[j]];
      bl[b] = (long)c;
    }
    GEN res = subfield_from_blocks(bl, S);
    if (res) {
      R = gerepile_copy(av, vec_append_all(R, res));
    } else
      avma = av;
    // dig counts like an odometer with the last digit fastest: moduli 2 and 3 give 00, 01, 02, 10,
    // 11, 12.
    long v = nv;
    while (v >= 1 && dig[v] == vmod[v] - 1) v--;
    if (v < 1) break;
    dig[v]++;
    for (long j = v + 1; j <= nv; j++) dig[j] = 0;
  }
  return R;
}

GEN calc_block(sf_search& S, GEN Z, GEN Y, GEN R) {
  long s = S.s;
  if (debug_level > 3) err_printf("lg(Z) = %ld, lg(Y) = %ld\n", (long)lg(Z), (long)lg(Y));
  if (debug_level > 5) {
    err_printf("Z = %Z\n", Z);
    err_printf("Y = %Z\n", Y);
  }
  long c = lg(Z) - 1, m = 0;
  if (!c) return R;
  for (long j = 1; j <= c; j++) m += lg((GEN)Z[j]) - 1;
  if (m % s == 0) {
    long kappa = m / s;
    // The remaining cycles can form the last group if kappa divides each length, since a cycle
    // must meet all kappa blocks equally often. A system is complete, and is enumerated, only in
    // this branch.
    bool all = true;
    for (long j = 1; j <= c; j++)
      if ((lg((GEN)Z[j]) - 1) % kappa) all = false;
    if (all) {
      GEN Y2 = alloc_typed((ulong)lg(Y) + 1, t_VEC);
      for (long i = 1; i < lg(Y); i++) Y2[i] = Y[i];
      Y2[lg(Y)] = (long)Z;
      R = enumerate_block_systems(S, Y2, R);
    }
  }
  long n1 = lg((GEN)Z[1]) - 1;
  for (long k = 1; k <= n1; k++) {
    if (n1 % k) continue;
    long cand[32], nc = 0;
    for (long j = 2; j <= c && nc < 30; j++)
      if ((lg((GEN)Z[j]) - 1) % k == 0) cand[nc++] = j;
    // Any sum of the chosen lengths is a multiple of their gcd, so a k for which k s is not can be
    // ruled out without trying subsets.
    long gam = n1;
    for (long i = 0; i < nc; i++) gam = (long)W_gcd(gam, lg((GEN)Z[cand[i]]) - 1);
    if ((k * s) % gam) continue;
    if (!nc) continue;
    ulong top = (1UL << nc) - 1;
    for (ulong code = 0; code < top; code++) {
      long sum = n1;
      for (long i = 0; i < nc; i++)
        if (code >> i & 1) sum += lg((GEN)Z[cand[i]]) - 1;
      // k blocks of size s need exactly k s roots. Z[1] belongs to each group formed here, so a
      // partition of the cycles is met in one order only.
      if (sum != k * s) continue;
      long chosen = 0;
      for (long i = 0; i < nc; i++) chosen += (long)(code >> i & 1);
      GEN G = alloc_typed((ulong)chosen + 2, t_VEC);
      G[1] = Z[1];
      long gi = 1;
      GEN mark = vecsmall_fill(c, 0);
      for (long i = 0; i < nc; i++)
        if (code >> i & 1) G[++gi] = Z[cand[i]], mark[cand[i]] = 1;
      GEN Z2 = alloc_typed((ulong)c, t_VEC);
      long zi = 0;
      for (long j = 2; j <= c; j++)
        if (!mark[j]) Z2[++zi] = Z[j];
      set_lg(Z2, (ulong)zi + 1);
      GEN Y2 = alloc_typed((ulong)lg(Y) + 1, t_VEC);
      for (long i = 1; i < lg(Y); i++) Y2[i] = Y[i];
      Y2[lg(Y)] = (long)G;
      R = calc_block(S, Z2, Y2, R);
    }
  }
  return R;
}

GEN search_degree(sf_field& F, sf_prime& P, long n, long d) {
  if (debug_level >= 1) err_printf("\n* Look for subfields of degree %ld\n\n", d);
  // A fresh state for each degree, because the bounds depend on d; F and P are shared by all
  // degrees.
  sf_search S{&F, &P, n, d, n / d};
  compute_data(S);
  GEN R = calc_block(S, P.orbits, alloc_typed(1, t_VEC), alloc_typed(1, t_VEC));
  if (debug_level >= 1) err_printf("\nSubfields of degree %ld: %Z\n", d, R);
  return R;
}

void set_entry_variables(GEN L, long v) {
  for (long i = 1; i < lg(L); i++) {
    GEN e = (GEN)L[i];
    for (long j = 1; j <= 2; j++)
      if (typ((GEN)e[j]) == t_POL) set_varn((GEN)e[j], v);
  }
}

// The fixed fields of the subgroups in the Galois record, polmods replaced
// by their representatives.
GEN galois_subfield_entries(GEN G, long v, long order) {
  GEN H = galoissubgroups(G);
  GEN R = alloc_typed((ulong)lg(H), t_VEC);
  long c = 0;
  for (long i = 1; i < lg(H); i++) {
    // A subgroup of order n / d fixes a field of degree d; order 0 keeps all subgroups.
    if (order && group_size((GEN)H[i]) != order) continue;
    GEN e = galoisfixedfield(G, comp((GEN)H[i], 1), 0, v);
    if (typ((GEN)e[2]) == t_POLMOD) e[2] = (long)comp((GEN)e[2], 2);
    R[++c] = (long)e;
  }
  set_lg(R, (ulong)c + 1);
  return R;
}

long entry_degree(GEN e) { return degpol((GEN)e[1]); }

}  // namespace

GEN nfsubfields(GEN A, GEN dd) {
  ulong av = avma;
  GEN nf0;
  GEN P = nfpol_from_any(A, &nf0);
  long v = varn(P), n = degpol(P);
  if (dd) {
    if (typ(dd) != t_INT) vesk_error(e_TYPE, "nfsubfields");
    long d = int_to_word(dd);
    if (d == n) return gerepile_copy(av, make_vec1(make_vec2(gdup(P), pol_x(v))));
    // An entry is a pair [g, h] with g(h) = 0 modulo P. For Q, g = X has the root 0, and P
    // represents 0 modulo P.
    if (d == 1) return gerepile_copy(av, make_vec1(make_vec2(pol_x(v), gdup(P))));
    if (d < 1 || d > n || n % d) return alloc_typed(1, t_VEC);
    GEN G = galoisconj4(A, nullptr, 1);
    if (typ(G) != t_INT) return gerepile_copy(av, galois_subfield_entries(G, v, n / d));
    temp_variables tv;
    sf_field F = subfield_setup(A);
    sf_prime Pr;
    subfield_choose_prime(F, Pr, tv.take());
    GEN R = search_degree(F, Pr, n, d);
    set_entry_variables(R, v);
    return gerepile_copy(av, R);
  }
  GEN G = galoisconj4(A, nullptr, 1);
  if (typ(G) != t_INT) {
    GEN R = galois_subfield_entries(G, v, 0);
    R = gen_sort_cmp(R, 0, [](GEN a, GEN b) -> long { return entry_degree(a) - entry_degree(b); });
    return gerepile_copy(av, R);
  }
  temp_variables tv;
  sf_field F = subfield_setup(A);
  if (debug_level >= 1) err_printf("\n***** Entering subfields\n\npol = %Z\n", F.pol);
  GEN L = make_vec1(make_vec2(F.pol, pol_x(0)));
  GEN D = divisors(int_from_word(n));
  // A prime degree or n = 1 has only the trivial subfields, so no prime has to be chosen.
  if (lg(D) - 1 > 2) {
    sf_prime Pr;
    subfield_choose_prime(F, Pr, tv.take());
    for (long i = 2; i < lg(D) - 1; i++) {
      // s is the block size and runs upwards, so the degrees fall: for n = 12, s = 2, 3, 4, 6
      // gives 6, 4, 3, 2.
      long s = int_to_word((GEN)D[i]);
      L = vec_append_all(L, search_degree(F, Pr, n, n / s));
    }
  }
  L = vec_append_all(L, make_vec1(make_vec2(pol_x(0), F.pol)));
  if (debug_level >= 1) err_printf("\n***** Leaving subfields\n\n");
  // set_entry_variables works in place and two entries share F.pol, so a deep copy is taken first.
  L = gdup(L);
  set_entry_variables(L, v);
  return gerepile_copy(av, L);
}

}  // namespace vesk
