// The multiplicative group (Z_K/f)^* of a residue ring, f = f0 f_oo an
// integral ideal and a set of real places: its structure as a record (the
// bid), computed prime power by prime power, and the discrete logarithm
// of elements and factorisation matrices on its generators.
//
// For P^e the group (Z_K/P^e)^* is filtered by the residue field (Z_K/P)^*
// and the steps (1 + P^a)/(1 + P^b), b = min(2a, e), each abelian and
// read off by linear algebra; only the residue field needs a discrete
// logarithm.  The local coordinates of all primes and the sign bits at the
// places are tied together by one relation matrix whose Smith form gives
// the cyclic components.
#include "arith/arith.h"
#include "arith/factoring.h"
#include "arith/modular.h"
#include "ideals/ideals.h"
#include "kernel/int.h"
#include "linalg/linalg.h"
#include "polfactor/polfactor.h"
#include "polynomials/modp.h"
#include "polynomials/polynomials.h"
#include "runtime/runtime.h"

namespace vesk {

namespace {

// Random draws for a generator of a residue field: each succeeds with
// probability phi(q-1)/(q-1), far above 1/100 for every q a word holds.
constexpr long GENERATOR_TRIES = 10000;
// Candidates tried for independent signs at the places.
constexpr long SIGN_CANDIDATES = 1L << 20;

long degree_of(GEN nf) { return nf_get_degree(nf); }

GEN int_col(GEN a, long n) { return col_scalar_e1(a, n); }

// The element a as a column on the basis.
GEN to_col(GEN nf, GEN a) {
  if (typ(a) == t_INT) return int_col(a, degree_of(nf));
  return algtobasis_i(nf, a);
}

bool is_one_residue(GEN x) {
  if (typ(x) == t_INT) return Z_equal_sword(1, x);
  return typ(x) == t_POL && lg(x) == 3 && Z_equal_sword(1, comp(x, 2));
}

bool odd_int(GEN x) { return lgefint(x) > 2 && (x[lgefint(x) - 1] & 1); }

GEN vec_to_col(GEN v) {
  GEN c = alloc_typed((ulong)lg(v), t_COL);
  for (long i = 1; i < lg(v); i++) c[i] = v[i];
  return c;
}

GEN vec_product(GEN v) {
  GEN s = gen_1;
  for (long i = 1; i < lg(v); i++) s = Z_mul(s, comp(v, i));
  return s;
}

// A matrix with no rows and n columns.
GEN rowless_mat(long n) { return const_typed(t_MAT, n, alloc_typed(1, t_COL)); }

// A * B where A may have no rows (a t_MAT of empty columns, or no columns
// at all when B has no rows either).
GEN mat_mul_rows(GEN A, GEN B, long rowsA) {
  long nB = lg(B) - 1;
  if (!rowsA) return rowless_mat(nB);
  if (lg(A) == 1) return zero_mat(rowsA, nB);
  return gtimes(A, B);
}

// [A | B] for matrices of the same number of rows.
GEN mat_hcat(GEN A, GEN B) {
  long a = lg(A) - 1, b = lg(B) - 1;
  GEN z = alloc_typed((ulong)(a + b) + 1, t_MAT);
  for (long i = 1; i <= a; i++) z[i] = A[i];
  for (long i = 1; i <= b; i++) z[a + i] = B[i];
  return z;
}

// The number of local coordinates of a prime's local data.
long local_count(GEN L) {
  long n = 0;
  for (long j = 1; j < lg(L); j++) n += lg(loc_get_cyc(comp(L, j))) - 1;
  return n;
}

GEN fact_primes(GEN fa) { return lg(fa) == 1 ? alloc_typed(1, t_COL) : comp(fa, 1); }
GEN fact_expos(GEN fa) { return lg(fa) == 1 ? alloc_typed(1, t_COL) : comp(fa, 2); }

// The context of a bid under construction or read back: local data (with
// sarch last), primes, exponents and P^e, residue maps.
void context_fill(GEN nf, GEN x, GEN fa, GEN local, GEN archp, GEN U, zlog_context* S) {
  GEN P = fact_primes(fa), E = fact_expos(fa);
  long l = lg(P);
  S->local = local;
  S->primes = P;
  S->expos = E;
  S->archp = archp;
  S->sarch = comp(local, lg(local) - 1);
  S->ind = alloc_typed((ulong)l, t_VECSMALL);
  S->powers = alloc_typed((ulong)l, t_VEC);
  S->modprs = alloc_typed((ulong)l, t_VEC);
  long n = 0;
  for (long i = 1; i < l; i++) {
    S->ind[i] = n;
    n += local_count(comp(local, i));
    GEN pr = comp(P, i);
    S->powers[i] = (long)(l == 2 ? x : idealpow(nf, pr, comp(E, i)));
    S->modprs[i] = (long)modpr_build(nf, pr);
  }
  S->n = n + lg(archp) - 1;
  S->U = U;
}

// The n x n sign matrix of the places over F_2 inverted, as integers.
GEN sign_matrix_inverse(GEN signs) {
  long k = lg(signs) - 1;
  GEN M = alloc_typed((ulong)k + 1, t_MAT);
  for (long j = 1; j <= k; j++) {
    GEN c = alloc_typed((ulong)k + 1, t_COL);
    for (long i = 1; i <= k; i++) c[i] = (long)int_from_word(comp(signs, j)[i]);
    M[j] = (long)c;
  }
  GEN I = FpM_inverse(M, gen_2);
  if (!I) vesk_error(e_BUG, "signs_at_arch");
  return I;
}

// The sign bits S^-1 sgn modulo 2 written into the last k coordinates.
void put_sign_bits(GEN y, const zlog_context* S, GEN sgn) {
  long k = lg(S->archp) - 1;
  if (!k) return;
  GEN v = gtimes(sarch_get_sinv(S->sarch), sgn);
  for (long i = 1; i <= k; i++) y[S->n - k + i] = (long)(odd_int(comp(v, i)) ? gen_1 : gen_0);
}

// The famat of the generators g (a vector) to the exponents e.
GEN famat_of(GEN g, GEN e) { return make_mat2(vec_to_col(g), e); }

// Generators of the cyclic components from the columns of the generator
// matrix G on the local generators: evaluated modulo x with exponents
// reduced modulo the group exponent, then given the signs of the exact
// product.
GEN combine_generators(GEN nf, GEN gens, GEN G, GEN cyc, GEN modulus, GEN sarch) {
  long l = lg(cyc);
  GEN x = comp(modulus, 1), z = alloc_typed((ulong)l, t_VEC);
  for (long j = 1; j < l; j++) {
    GEN e = comp(G, j);
    GEN g = famat_eval_modideal(nf, gens, e, x, comp(cyc, 1));
    z[j] = (long)adjust_signs(nf, famat_of(gens, e), g, modulus, sarch);
  }
  return z;
}

// The cyclic components of the product of the cyclic groups of orders d
// (a vector), with U and the generator matrix G (when asked for).  With
// no factor at all there is nothing to reduce.
GEN smith_of_orders(GEN d, GEN* U, GEN* G) {
  if (lg(d) == 1) {
    *U = alloc_typed(1, t_MAT);
    if (G) *G = alloc_typed(1, t_MAT);
    return alloc_typed(1, t_VEC);
  }
  return smith_cyclic(vec_to_diagmat(d), U, G);
}

}  // namespace

// ---------------------------------------------------------------------------
// The pieces of a local structure.

GEN residue_field_generator(GEN T, GEN p) {
  ulong av = avma;
  long f = degpol(T);
  GEN q1 = Z_sub_sword(Z_pow_word(p, (ulong)f), 1);
  GEN L = comp(Z_factor_full(q1), 1);
  long l = lg(L);
  GEN E = alloc_typed((ulong)l, t_VEC);
  for (long i = 1; i < l; i++) E[i] = (long)Z_divexact(q1, comp(L, i));
  ulong av1 = avma;
  for (long tries = 0; tries < GENERATOR_TRIES; tries++) {
    avma = av1;
    GEN g = FpX_random(f, varn(T), p);
    if (typ(g) != t_POL || degpol(g) < 1) continue;
    bool ok = true;
    for (long i = 1; ok && i < l; i++) ok = !is_one_residue(Fq_power(g, comp(E, i), T, p));
    if (ok) return gc_result(av, g);
  }
  vesk_error(e_MISC, "no generator of the residue field found in residue_field_generator");
}

GEN zidealij(GEN X, GEN Y, GEN* W) {
  ulong av = avma;
  GEN M = hnf_solve(X, Y);
  if (!M) vesk_error(e_BUG, "zidealij");
  GEN U, G;
  GEN cyc = smith_cyclic(M, &U, &G);
  long n = lg(X) - 1, c = lg(cyc) - 1;
  GEN gens = alloc_typed((ulong)c + 1, t_VEC);
  if (c) {
    GEN XG = gtimes(X, G);
    for (long j = 1; j <= c; j++) {
      GEN g = gdup_shallow(comp(XG, j));
      g[1] = (long)Z_add_sword(comp(g, 1), 1);
      gens[j] = (long)g;
    }
  }
  GEN w = c ? gtimes(U, matsolve(X, nullptr)) : rowless_mat(n);
  GEN z = gc_result(av, gdup(make_vec3(cyc, gens, w)));
  if (W) *W = comp(z, 3);
  return make_vec2(comp(z, 1), comp(z, 2));
}

GEN signs_at_arch(GEN nf, GEN x, GEN archp) {
  long k = lg(archp) - 1;
  if (!k) return make_vec3(alloc_typed(1, t_VEC), alloc_typed(1, t_VEC), alloc_typed(1, t_MAT));
  ulong av = avma;
  long N = degree_of(nf);
  GEN cyc = const_typed(t_VEC, k, gen_2);
  GEN gens = alloc_typed((ulong)k + 1, t_VEC);
  // 1 - x11 is congruent to 1 modulo x and negative at every place.
  GEN x11 = x ? mcoef(x, 1, 1) : gen_1;
  gens[1] = (long)int_col(Z_equal_sword(1, x11) ? int_from_word(-1) : Z_sub(gen_1, x11), N);
  GEN signs = alloc_typed((ulong)k + 1, t_MAT);
  GEN ones = alloc_typed((ulong)k + 1, t_VECSMALL);
  for (long i = 1; i <= k; i++) ones[i] = 1;
  signs[1] = (long)ones;
  if (k == 1) return gc_result(av, gdup(make_vec3(cyc, gens, matid(1))));
  // The embeddings at the places of the elements B v (+ 1 with x).
  GEN M = nf_get_M(nf), Mr = alloc_typed((ulong)N + 1, t_MAT);
  for (long j = 1; j <= N; j++) {
    GEN c = alloc_typed((ulong)k + 1, t_COL);
    for (long i = 1; i <= k; i++) c[i] = (long)mcoef(M, archp[i], j);
    Mr[j] = (long)c;
  }
  GEN B = x ? lllint_param(x, 4) : nullptr;
  GEN MB = B ? gtimes(Mr, B) : Mr;
  GEN v = alloc_typed((ulong)N + 1, t_VECSMALL);
  for (long j = 1; j <= N; j++) v[j] = 0;
  long r = 1, kept = 1;
  if (!x) v[1] = r;
  ulong av1 = avma;
  for (long tries = 0;; tries++) {
    if (tries >= SIGN_CANDIDATES) vesk_error(e_MISC, "no independent signs found in signs_at_arch");
    avma = av1;
    GEN s = alloc_typed((ulong)k + 1, t_VECSMALL);
    bool usable = true, nonzero = false;
    for (long i = 1; usable && i <= k; i++) {
      GEN e = x ? gen_1 : gen_0;
      for (long j = 1; j <= N; j++)
        if (v[j]) e = gplus(e, gtimes(int_from_word(v[j]), mcoef(MB, i, j)));
      // An embedding too close to 0 to trust its sign is passed over.
      if (gtestzero(e) || (typ(e) == t_REAL && lg(e) < 4)) usable = false;
      else s[i] = gsigne(e) < 0;
      nonzero |= usable && s[i];
    }
    if (usable && nonzero) {
      GEN S = alloc_typed((ulong)kept + 2, t_MAT);
      for (long j = 1; j <= kept; j++) S[j] = signs[j];
      S[kept + 1] = (long)s;
      if (!Flm_onedep(S, 2)) {
        GEN vc = alloc_typed((ulong)N + 1, t_COL);
        for (long j = 1; j <= N; j++) vc[j] = (long)int_from_word(v[j]);
        GEN g = B ? gtimes(B, vc) : vc;
        if (B) g[1] = (long)gplus(comp(g, 1), gen_1);
        kept++;
        gens[kept] = (long)g;
        signs[kept] = (long)s;
        av1 = avma;
        if (kept == k) break;
      }
    }
    // The next vector of the odometer with digits in [-r, r].
    long i = 1;
    while (i <= N && v[i] >= r) i++;
    if (i <= N) {
      v[i]++;
      for (long t = 1; t < i; t++) v[t] = -r;
    } else {
      r++;
      for (long t = 1; t <= N; t++) v[t] = 0;
      if (!x) v[1] = r;
    }
  }
  GEN Sinv = sign_matrix_inverse(signs);
  return gc_result(av, gdup(make_vec3(cyc, gens, Sinv)));
}

// ---------------------------------------------------------------------------
// Discrete logarithms.

void zlog_context_from_bid(GEN nf, GEN bid, zlog_context* S) {
  check_bigideal(bid);
  GEN local = bid_get_local(bid);
  if (typ(local) != t_VEC || lg(local) < 2) vesk_error(e_MISC, "incorrect bigideal");
  context_fill(nf, bid_get_ideal(bid), bid_get_fact(bid), local, arch_to_perm(bid_get_arch(bid)),
               bid_get_U(bid), S);
}

void zlog_prime_power(GEN nf, GEN a, GEN y, long* pos, const zlog_context* S, long i, GEN* psgn) {
  GEN L = comp(S->local, i), Pe = comp(S->powers, i), modpr = comp(S->modprs, i);
  GEN p = pr_get_p(comp(S->primes, i));
  GEN T = lg(modpr) > 4 ? comp(modpr, 4) : nullptr;
  bool places = lg(S->archp) > 1;
  long m = lg(L) - 1;
  a = to_col(nf, a);
  for (long j = 1; j <= m; j++) {
    GEN Lj = comp(L, j), cyc = loc_get_cyc(Lj), gens = loc_get_gens(Lj), signs = loc_get_signs(Lj);
    GEN E;
    if (j == 1) {
      GEN r = nf_to_ff(nf, a, modpr), g = nf_to_ff(nf, comp(gens, 1), modpr);
      E = make_col1(ffield_PHlog(r, g, T, p));
    } else {
      GEN W = loc_get_map(Lj);
      if (col_is_rational(a)) {
        E = gtimes(Z_sub_sword(comp(a, 1), 1), comp(W, 1));
      } else {
        GEN a1 = gdup_shallow(a);
        a1[1] = (long)gminus(comp(a, 1), gen_1);
        E = gtimes(W, a1);
      }
    }
    for (long t = 1; t < lg(cyc); t++) {
      GEN c = comp(cyc, t), e = comp(E, t);
      if (typ(e) != t_INT) vesk_error(e_MISC, "a not invertible in ff_PHlog_Fp");
      GEN k = Z_mod(negation(e), c);
      y[++*pos] = (long)negation(k);
      if (!sgn(k)) continue;
      if (places && odd_int(k)) *psgn = gplus(*psgn, comp(signs, t));
      if (j < m)
        a = element_reduce_nonzero(element_mul(nf, a, element_pow_mod_ideal(nf, comp(gens, t), k, Pe)), Pe);
    }
  }
}

GEN zlog(GEN nf, GEN a, const zlog_context* S, GEN sgn, long index) {
  ulong av = avma;
  if (debug_level >= 4) {
    err_printf("entering zlog, ");
    if (debug_level >= 6) err_printf("with a = %Z\n", a);
  }
  if (typ(a) != t_INT) a = algtobasis_i(nf, a);
  if (!sgn) sgn = zsigne(nf, a, S->archp);
  GEN y = zero_col(S->n);
  long l = lg(S->primes);
  for (long i = index ? index : 1; i < (index ? index + 1 : l); i++) {
    long pos = S->ind[i];
    zlog_prime_power(nf, a, y, &pos, S, i, &sgn);
  }
  put_sign_bits(y, S, sgn);
  if (debug_level >= 4) err_printf("leaving\n");
  return gc_result(av, gdup(y));
}

GEN famat_coprime_to_prime(GEN nf, GEN g, GEN e, GEN P, GEN Pe, GEN EX) {
  ulong av = avma;
  GEN p = pr_get_p(P), B = eltmul_matrix(nf, pr_get_b(P)), pk = mcoef(Pe, 1, 1);
  long eP = int_to_word(pr_get_e(P)), l = lg(g);
  GEN G = alloc_typed((ulong)l + 1, t_VEC), X = alloc_typed((ulong)l + 1, t_COL);
  GEN z = gen_0, val = gen_0;
  for (long i = 1; i < l; i++) {
    GEN d, x = Q_kill_denom(algtobasis_i(nf, comp(g, i)), &d), ei = comp(e, i);
    GEN y;
    long v = zk_elt_val(nf, x, p, B, &y);
    if (v == 0x7fffffff) vesk_error(e_MISC, "a not invertible in ff_PHlog_Fp");
    long vd = 0;
    if (d) {
      vd = Z_valuation(d, p);
      GEN dp = vd ? Z_divexact(d, Z_pow_word(p, (ulong)vd)) : d;
      if (!Z_equal_sword(1, dp)) y = FpC_mulscal(y, Fp_invert(dp, pk), pk);
      if (vd) z = Z_add(z, Z_mul_sword(vd, ei));
    }
    // v_P of the factor, weighted by its exponent: the product must be a
    // P-unit for its residue to mean anything.
    val = Z_add(val, Z_mul_sword(v - eP * vd, ei));
    G[i] = (long)element_reduce_nonzero(y, Pe);
    X[i] = (long)ei;
  }
  if (sgn(val)) vesk_error(e_MISC, "a not invertible in ff_PHlog_Fp");
  if (sgn(z)) {
    // p with its P-part removed, for the p-power denominators.
    GEN c = FpV_modp(pr_complement_elt(nf, P), pk);
    G[l] = (long)element_reduce_nonzero(c, Pe);
    X[l] = (long)negation(z);
  } else {
    set_lg(G, (ulong)l);
    set_lg(X, (ulong)l);
  }
  return gc_result(av, famat_eval_modideal(nf, G, X, Pe, EX));
}

GEN zlog_famat(GEN nf, GEN g, GEN e, GEN sgn, GEN bid) {
  ulong av = avma;
  zlog_context S;
  zlog_context_from_bid(nf, bid, &S);
  if (!sgn) sgn = zsigne(nf, make_mat2(g, e), S.archp);
  GEN y = zero_col(S.n), EX = comp(bid_get_cyc(bid), 1);
  for (long i = 1; i < lg(S.primes); i++) {
    GEN a = famat_coprime_to_prime(nf, g, e, comp(S.primes, i), comp(S.powers, i), EX);
    long pos = S.ind[i];
    zlog_prime_power(nf, a, y, &pos, &S, i, &sgn);
  }
  put_sign_bits(y, &S, sgn);
  return gc_result(av, gdup(y));
}

namespace {

[[noreturn]] void not_an_element() { vesk_error(e_MISC, "not an element in zideallog"); }

// The local coordinates of x, or null for the empty factorisation matrix.
GEN zideallog_local(GEN nf, GEN x, GEN sgn, GEN bid) {
  long N = degree_of(nf);
  switch (typ(x)) {
    case t_INT: case t_FRAC: {
      GEN d = Q_denom(x);
      GEN g = make_col2(gtimes(d, x), d), e = make_col2(gen_1, int_from_word(-1));
      return zlog_famat(nf, g, e, sgn, bid);
    }
    case t_POLMOD: case t_POL:
      x = algtobasis_i(nf, x);
      break;
    case t_COL:
      if (lg(x) != N + 1) not_an_element();
      break;
    case t_MAT: {
      if (lg(x) == 1) return nullptr;
      if (lg(x) != 3 || typ(comp(x, 1)) != t_COL || typ(comp(x, 2)) != t_COL ||
          lg(comp(x, 1)) != lg(comp(x, 2)))
        not_an_element();
      GEN e = comp(x, 2);
      for (long i = 1; i < lg(e); i++)
        if (typ(comp(e, i)) != t_INT) not_an_element();
      return zlog_famat(nf, comp(x, 1), e, sgn, bid);
    }
    default:
      not_an_element();
  }
  for (long i = 1; i <= N; i++) {
    long t = typ(comp(x, i));
    if (t != t_INT && t != t_FRAC) vesk_error(e_MISC, "%Z not a nfelt", x);
  }
  GEN d = Q_denom(x);
  if (!Z_equal_sword(1, d)) {
    GEN g = make_col2(gtimes(d, x), d), e = make_col2(gen_1, int_from_word(-1));
    return zlog_famat(nf, g, e, sgn, bid);
  }
  zlog_context S;
  zlog_context_from_bid(nf, bid, &S);
  return zlog(nf, x, &S, sgn, 0);
}

// U y with each coordinate reduced into [0, cyc_i).
GEN logs_on_cyc(GEN U, GEN y, GEN cyc) {
  GEN z = gtimes(U, y);
  for (long i = 1; i < lg(cyc); i++) z[i] = (long)Z_mod(comp(z, i), comp(cyc, i));
  return z;
}

}  // namespace

GEN zideallog(GEN nf, GEN x, GEN sgn, GEN bid) {
  nf = checknf(nf);
  check_bigideal(bid);
  GEN cyc = bid_get_cyc(bid);
  long c = lg(cyc) - 1;
  if (!c) return alloc_typed(1, t_COL);
  ulong av = avma;
  GEN y = zideallog_local(nf, x, sgn, bid);
  if (!y) return (avma = av, zero_col(c));
  return gc_result(av, logs_on_cyc(bid_get_U(bid), y, cyc));
}

GEN ideallog(GEN nf, GEN x, GEN bid) { return zideallog(nf, x, nullptr, bid); }

GEN zlog_step_generators(const zlog_context* S, long i, GEN nf, long e) {
  ulong av = avma;
  long k = lg(S->archp) - 1;
  GEN L = comp(S->local, i), M;
  if (e == 1) {
    GEN y = zero_col(S->n);
    y[S->ind[i] + 1] = (long)gen_1;
    put_sign_bits(y, S, comp(loc_get_signs(comp(L, 1)), 1));
    M = make_mat1(y);
  } else {
    GEN gens;
    if (e == 2) {
      gens = loc_get_gens(comp(L, 2));
    } else {
      GEN P = comp(S->primes, i);
      gens = comp(zidealij(idealpow_long(nf, P, e - 1), idealpow_long(nf, P, e), nullptr), 2);
    }
    long l = lg(gens);
    M = alloc_typed((ulong)l, t_MAT);
    for (long j = 1; j < l; j++) {
      GEN y = zero_col(S->n), g = comp(gens, j);
      // The step generator taken positive at the places: zero signs, so
      // that only the generators used in its logarithm add theirs.
      GEN signs = zero_col(k);
      long pos = S->ind[i];
      zlog_prime_power(nf, g, y, &pos, S, i, &signs);
      put_sign_bits(y, S, signs);
      M[j] = (long)y;
    }
  }
  return gc_result(av, gtimes(S->U, M));
}

// ---------------------------------------------------------------------------
// The record.

namespace {

// The local data of P^e: the residue field, then the steps, every
// generator lifted to 1 modulo x/P^e (u + v g, u in P^e, v in x/P^e).
GEN prime_local_data(GEN nf, GEN P, long e, GEN x, GEN Pe, bool several, GEN archp) {
  long N = degree_of(nf);
  GEN p = pr_get_p(P);
  long f = int_to_word(pr_get_f(P));
  GEN u = nullptr, v = nullptr;
  if (several) {
    u = idealaddtoone_i(nf, Pe, ideal_div_prpow(nf, x, P, int_from_word(e)));
    v = gminus(int_col(gen_1, N), u);
  }
  auto lift = [&](GEN g) { return several ? element_reduce_nonzero(gplus(u, element_mul(nf, v, g)), x) : g; };
  auto signs_of = [&](GEN gens) {
    GEN s = alloc_typed((ulong)lg(gens), t_VEC);
    for (long i = 1; i < lg(gens); i++) s[i] = (long)zsigne(nf, comp(gens, i), archp);
    return s;
  };
  long steps = 0;
  for (long a = 1; a < e; a <<= 1) steps++;
  GEN L = alloc_typed((ulong)steps + 2, t_VEC);
  GEN g;
  if (f == 1) {
    g = int_col(Fp_primroot_auto(p), N);
  } else {
    GEN modpr = modpr_build(nf, P);
    GEN r = residue_field_generator(comp(modpr, 4), p);
    g = algtobasis_i(nf, modpr_basis_change(r, modpr));
  }
  GEN lifted = make_vec1(lift(g));
  GEN q1 = Z_sub_sword(Z_pow_word(p, (ulong)f), 1);
  GEN L1 = alloc_typed(6, t_VEC);
  L1[LOC_CYC] = (long)make_vec1(q1);
  L1[LOC_GENS] = (long)make_vec1(g);
  L1[LOC_LIFTED] = (long)lifted;
  L1[LOC_SIGNS] = (long)signs_of(lifted);
  L1[LOC_MAP] = (long)gen_1;
  L[1] = (long)L1;
  GEN Pa = idealhermite(nf, P);
  long j = 2;
  for (long a = 1; a < e; a <<= 1, j++) {
    long b = 2 * a < e ? 2 * a : e;
    if (debug_level >= 4) err_printf("  treating a = %ld, b = %ld\n", a, b);
    GEN Pb = b == e ? Pe : idealpow_long(nf, P, b);
    GEN W, z = zidealij(Pa, Pb, &W);
    if (debug_level >= 4) err_printf("zidealij done\n");
    GEN G = comp(z, 2), lifts = alloc_typed((ulong)lg(G), t_VEC);
    for (long i = 1; i < lg(G); i++) lifts[i] = (long)lift(comp(G, i));
    GEN Lj = alloc_typed(6, t_VEC);
    Lj[LOC_CYC] = (long)comp(z, 1);
    Lj[LOC_GENS] = (long)G;
    Lj[LOC_LIFTED] = (long)lifts;
    Lj[LOC_SIGNS] = (long)signs_of(lifts);
    Lj[LOC_MAP] = (long)W;
    L[j] = (long)Lj;
    Pa = Pb;
  }
  return L;
}

}  // namespace

GEN Idealstar(GEN nf, GEN ideal, long gen) {
  nf = checknf(nf);
  ulong av = avma;
  long r1 = nf_get_r1(nf);
  GEN I0 = ideal, arch;
  if (typ(ideal) == t_VEC && lg(ideal) == 3) {
    I0 = comp(ideal, 1);
    GEN A = comp(ideal, 2);
    if ((typ(A) != t_VEC && typ(A) != t_COL) || lg(A) != r1 + 1)
      vesk_error(e_MISC, "incorrect archimedean component in Idealstar");
    arch = alloc_typed((ulong)r1 + 1, t_VEC);
    for (long i = 1; i <= r1; i++) arch[i] = (long)(gtestzero(comp(A, i)) ? gen_0 : gen_1);
  } else {
    arch = zero_vec(r1);
  }
  GEN archp = arch_to_perm(arch);
  GEN x = idealhermite(nf, I0);
  // An ideal with a denominator anywhere is not integral, whatever x11
  // says; the zero ideal has x11 = 0.
  if (lg(x) == 1 || !Z_equal_sword(1, Q_denom(x)) || !sgn(mcoef(x, 1, 1)))
    vesk_error(e_MISC, "Idealstar needs an integral non-zero ideal: %Z", x);
  GEN fa = idealfactor(nf, x);
  GEN P = fact_primes(fa), E = fact_expos(fa);
  long np = lg(P) - 1, k = lg(archp) - 1;
  GEN local = alloc_typed((ulong)np + 2, t_VEC);
  for (long i = 1; i <= np; i++) {
    GEN pr = comp(P, i);
    long e = int_to_word(comp(E, i));
    if (debug_level >= 4) err_printf("treating pr^%ld, pr = %Z\n", e, pr);
    GEN Pe = np == 1 ? x : idealpow_long(nf, pr, e);
    local[i] = (long)prime_local_data(nf, pr, e, x, Pe, np > 1, archp);
  }
  GEN sarch = signs_at_arch(nf, x, archp);
  local[np + 1] = (long)sarch;
  GEN modulus = make_vec2(x, arch);
  GEN cyc, U, gens = nullptr;
  if (!np) {
    cyc = sarch_get_cyc(sarch);
    U = matid(k);
    if (gen) gens = sarch_get_gens(sarch);
  } else {
    zlog_context S;
    context_fill(nf, x, fa, local, archp, nullptr, &S);
    long n = S.n;
    // The local generators in order, with their orders and primes.
    GEN all = alloc_typed((ulong)n + 1, t_VEC);
    GEN H = alloc_typed((ulong)n + 1, t_MAT);
    long j = 0;
    for (long i = 1; i <= np; i++) {
      GEN L = comp(local, i);
      for (long s = 1; s < lg(L); s++) {
        GEN Ls = comp(L, s), c = loc_get_cyc(Ls), lifted = loc_get_lifted(Ls), sg = loc_get_signs(Ls);
        for (long t = 1; t < lg(c); t++) {
          GEN g = comp(lifted, t), ct = comp(c, t);
          all[++j] = (long)g;
          GEN gc = element_pow_mod_ideal(nf, g, ct, x);
          GEN signs = odd_int(ct) ? comp(sg, t) : zero_col(k);
          GEN col = negation(zlog(nf, gc, &S, signs, i));
          col[j] = (long)ct;
          H[j] = (long)col;
        }
      }
    }
    GEN sg = sarch_get_gens(sarch);
    for (long t = 1; t <= k; t++) {
      all[++j] = sg[t];
      GEN col = zero_col(n);
      col[j] = (long)gen_2;
      H[j] = (long)col;
    }
    H = hnfall(H, nullptr, 1);
    GEN G;
    cyc = smith_cyclic(H, &U, gen ? &G : nullptr);
    // U keeps its n columns when the group is trivial: products of bids
    // read the number of local coordinates off it.
    if (lg(cyc) == 1) U = rowless_mat(n);
    if (gen) gens = combine_generators(nf, all, G, cyc, modulus, sarch);
  }
  GEN no = vec_product(cyc);
  GEN group = gen ? make_vec3(no, cyc, gens) : make_vec2(no, cyc);
  return gc_result(av, gdup(bid_make(modulus, group, fa, local, U)));
}

GEN idealstar0(GEN nf, GEN ideal, long flag) {
  switch (flag) {
    case 0: {
      ulong av = avma;
      return gc_result(av, gdup(bid_get_group(Idealstar(nf, ideal, 1))));
    }
    case 1: return Idealstar(nf, ideal, 0);
    case 2: return Idealstar(nf, ideal, 1);
  }
  vesk_error(e_FLAG, "idealstar");
}

GEN zidealstar(GEN nf, GEN ideal) { return idealstar0(nf, ideal, 0); }
GEN zidealstarinit(GEN nf, GEN ideal) { return idealstar0(nf, ideal, 1); }
GEN zidealstarinitgen(GEN nf, GEN ideal) { return idealstar0(nf, ideal, 2); }

// ---------------------------------------------------------------------------
// Products of bids, places added, logarithms of units.

GEN bid_product(GEN nf, GEN bid1, GEN bid2) {
  GEN x1 = bid_get_ideal(bid1);
  if (Z_equal_sword(1, mcoef(x1, 1, 1))) return bid2;
  ulong av = avma;
  GEN x2 = bid_get_ideal(bid2);
  GEN x = idealmul(nf, x1, x2);
  GEN fa1 = bid_get_fact(bid1), fa2 = bid_get_fact(bid2);
  GEN fa = make_mat2(concat(fact_primes(fa1), fact_primes(fa2)), concat(fact_expos(fa1), fact_expos(fa2)));
  GEN L1 = bid_get_local(bid1), L2 = bid_get_local(bid2);
  GEN local = concat(vec_slice(L1, 1, lg(L1) - 2), L2);
  GEN cyc1 = bid_get_cyc(bid1), cyc2 = bid_get_cyc(bid2);
  long l1 = lg(cyc1) - 1;
  bool gen = bid_has_gen(bid1) && bid_has_gen(bid2);
  GEN Up, G;
  GEN cyc = smith_of_orders(concat(cyc1, cyc2), &Up, gen ? &G : nullptr);
  long c = lg(cyc) - 1;
  // bid1's sign columns have no place in the product, whose places are
  // bid2's: its coordinates are those of its primes only.
  GEN U1 = bid_get_U(bid1), U2 = bid_get_U(bid2);
  long n1 = 0;
  for (long i = 1; i < lg(L1) - 1; i++) n1 += local_count(comp(L1, i));
  U1 = lg(U1) - 1 > n1 ? vec_slice(U1, 1, n1) : U1;
  GEN Up1 = c ? vec_slice(Up, 1, l1) : alloc_typed(1, t_MAT);
  GEN Up2 = c ? vec_slice(Up, l1 + 1, lg(Up) - 1) : alloc_typed(1, t_MAT);
  GEN U = mat_hcat(mat_mul_rows(Up1, U1, c), mat_mul_rows(Up2, U2, c));
  GEN modulus = make_vec2(x, bid_get_arch(bid2));
  GEN group;
  GEN no = vec_product(cyc);
  if (gen) {
    long N = degree_of(nf);
    GEN u = idealaddtoone_i(nf, x1, x2), v = gminus(int_col(gen_1, N), u);
    GEN g1 = bid_get_gen(bid1), g2 = bid_get_gen(bid2);
    GEN all = alloc_typed((ulong)(lg(g1) + lg(g2) - 1), t_VEC);
    for (long i = 1; i < lg(g1); i++) all[i] = (long)gplus(u, element_mul(nf, v, comp(g1, i)));
    for (long i = 1; i < lg(g2); i++) all[lg(g1) - 1 + i] = (long)gplus(v, element_mul(nf, u, comp(g2, i)));
    group = make_vec3(no, cyc, combine_generators(nf, all, G, cyc, modulus, bid_get_sarch(bid2)));
  } else {
    group = make_vec2(no, cyc);
  }
  return gc_result(av, gdup(bid_make(modulus, group, fa, local, U)));
}

namespace {

// The bid of [x, arch] from the bid of x, and in *Up the matrix from
// (coordinates on the old cyc, sign bits) to the new cyc.
GEN bid_with_arch_i(GEN nf, GEN bid, GEN arch, GEN* Up) {
  long r1 = nf_get_r1(nf);
  GEN archp = arch_to_perm(arch);
  for (long i = 1; i < lg(archp); i++)
    if (archp[i] < 1 || archp[i] > r1) vesk_error(e_TYPE, "arch_to_perm");
  if (typ(arch) == t_VEC && lg(arch) != r1 + 1) vesk_error(e_TYPE, "arch_to_perm");
  GEN archv = arch_normalize(nf, archp);
  GEN x = bid_get_ideal(bid), cyc0 = bid_get_cyc(bid);
  long k = lg(archp) - 1, c0 = lg(cyc0) - 1;
  bool gen = bid_has_gen(bid);
  GEN modulus = make_vec2(x, archv);
  GEN sarch = signs_at_arch(nf, x, archp);
  GEN L0 = bid_get_local(bid);
  long np = lg(L0) - 2;
  // The lifted generators made totally positive at the new places: the
  // group is then the product of the old one and the signs.
  GEN local = alloc_typed((ulong)np + 2, t_VEC);
  for (long i = 1; i <= np; i++) {
    GEN L = comp(L0, i), Ln = alloc_typed((ulong)lg(L), t_VEC);
    for (long s = 1; s < lg(L); s++) {
      GEN Ls = gdup_shallow(comp(L, s)), lifted = loc_get_lifted(Ls);
      GEN nl = alloc_typed((ulong)lg(lifted), t_VEC), ns = alloc_typed((ulong)lg(lifted), t_VEC);
      for (long t = 1; t < lg(lifted); t++) {
        nl[t] = (long)adjust_signs(nf, nullptr, comp(lifted, t), modulus, sarch);
        ns[t] = (long)zero_col(k);
      }
      Ls[LOC_LIFTED] = (long)nl;
      Ls[LOC_SIGNS] = (long)ns;
      Ln[s] = (long)Ls;
    }
    local[i] = (long)Ln;
  }
  local[np + 1] = (long)sarch;
  GEN G;
  GEN cyc = smith_of_orders(concat(cyc0, sarch_get_cyc(sarch)), Up, gen ? &G : nullptr);
  long c = lg(cyc) - 1;
  GEN Upa = c ? vec_slice(*Up, 1, c0) : alloc_typed(1, t_MAT);
  GEN Upb = c ? vec_slice(*Up, c0 + 1, c0 + k) : rowless_mat(k);
  GEN U = mat_hcat(mat_mul_rows(Upa, bid_get_U(bid), c), Upb);
  GEN no = vec_product(cyc), group;
  if (gen) {
    GEN g0 = bid_get_gen(bid), sg = sarch_get_gens(sarch);
    GEN all = alloc_typed((ulong)(c0 + k + 1), t_VEC);
    for (long i = 1; i <= c0; i++) all[i] = (long)adjust_signs(nf, nullptr, comp(g0, i), modulus, sarch);
    for (long i = 1; i <= k; i++) all[c0 + i] = sg[i];
    group = make_vec3(no, cyc, combine_generators(nf, all, G, cyc, modulus, sarch));
  } else {
    group = make_vec2(no, cyc);
  }
  return bid_make(modulus, group, bid_get_fact(bid), local, U);
}

}  // namespace

GEN bid_with_arch(GEN nf, GEN bid, GEN arch, GEN* Up) {
  check_bigideal(bid);
  ulong av = avma;
  if (lg(sarch_get_cyc(bid_get_sarch(bid))) > 1) {
    // A record that has places already: its logs mix the old sign bits
    // into every coordinate, so the record is built afresh.
    GEN archv = arch_normalize(nf, arch_to_perm(arch));
    if (Up) *Up = nullptr;
    return Idealstar(nf, make_vec2(bid_get_ideal(bid), archv), bid_has_gen(bid));
  }
  GEN T;
  GEN b = bid_with_arch_i(nf, bid, arch, &T);
  GEN z = gc_result(av, gdup(make_vec2(b, T)));
  if (Up) *Up = comp(z, 2);
  return comp(z, 1);
}

GEN units_zlog(GEN nf, GEN units, GEN bid) {
  ulong av = avma;
  zlog_context S;
  zlog_context_from_bid(nf, bid, &S);
  long l = lg(units);
  GEN M = alloc_typed((ulong)l, t_MAT);
  for (long i = 1; i < l; i++) M[i] = (long)zlog(nf, comp(units, i), &S, nullptr, 0);
  return gc_result(av, M);
}

GEN units_zlog_signed(GEN nf, GEN units, GEN signs, GEN bid) {
  ulong av = avma;
  zlog_context S;
  zlog_context_from_bid(nf, bid, &S);
  long l = lg(units), k = lg(S.archp) - 1;
  GEN M = alloc_typed((ulong)l, t_MAT);
  for (long i = 1; i < l; i++) {
    GEN s = comp(signs, i), sg = alloc_typed((ulong)k + 1, t_COL);
    for (long t = 1; t <= k; t++) sg[t] = (long)comp(s, S.archp[t]);
    M[i] = (long)zlog(nf, comp(units, i), &S, sg, 0);
  }
  return gc_result(av, M);
}

}  // namespace vesk
