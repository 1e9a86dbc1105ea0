// Conductors of abelian extensions given by a ray class group Cl_f and a
// congruence subgroup H, the norm group of a relative polynomial and its
// conductor.
//
// The conductor is the least modulus f' dividing f with the kernel of Cl_f
// -> Cl_f' inside H.  That kernel is spanned, for a prime P of f0 with
// exponent e, by the images of the elements of (1 + P^(e-1)) congruent to
// 1 at the rest of f and positive at its places, and for a real place of
// f by the sign generator of that place: so each exponent is lowered, and
// each place dropped, while those images lie in H.
#include <utility>

#include "classgroup/classgroup.h"
#include "arith/arith.h"
#include "arith/primality.h"
#include "ideals/ideals.h"
#include "kernel/kernel.h"
#include "linalg/linalg.h"
#include "polfactor/polfactor.h"
#include "polynomials/modp.h"
#include "polynomials/polynomials.h"
#include "runtime/runtime.h"

namespace vesk {

namespace {

// Every column of the matrix v lies in H (null: the trivial subgroup).
bool in_subgroup(GEN H, GEN v) {
  bool zero = true;
  for (long j = 1; zero && j < lg(v); j++) zero = int_col_is_zero(comp(v, j));
  if (zero || !H) return zero;
  ulong av = avma;
  bool ok = hnf_solve(H, v) != nullptr;
  avma = av;
  return ok;
}

// The images in Cl_f of the generators of the step P_k^(j-1) -> P_k^j.
GEN step_images(GEN bnr, const zlog_context* S, GEN nf, long k, long j) {
  return ray_image_of_logs(bnr, zlog_step_generators(S, k, nf, j));
}

GEN place_image(GEN bnr, const zlog_context* S, long k) {
  return ray_image_of_logs(bnr, make_mat1(zlog_basis_vector(S, k)));
}

}  // namespace

GEN zlog_basis_vector(const zlog_context* S, long k) {
  long r = lg(S->archp) - 1;
  GEN y = zero_col(S->n), Sinv = sarch_get_sinv(S->sarch);
  // Sign vector e_k on the sign generators: column k of S^-1 over F_2.
  for (long i = 1; i <= r; i++) y[S->n - r + i] = (long)(Z_mod_word(mcoef(Sinv, i, k), 2) ? gen_1 : gen_0);
  return gtimes(S->U, y);
}

GEN ray_image_of_logs(GEN bnr, GEN v) {
  GEN cyc = bnr_get_cyc(bnr), U = bnr_get_U(bnr);
  long nc = lg(cyc) - 1;
  bool single = typ(v) != t_MAT;
  if (single) v = make_mat1(v);
  long l = lg(v), m = l > 1 ? lg(comp(v, 1)) - 1 : 0;
  GEN z = alloc_typed((ulong)l, t_MAT);
  if (!m || !nc) {
    for (long j = 1; j < l; j++) z[j] = (long)zero_col(nc);
    if (l == 1) return zero_col(nc);
    return single ? comp(z, 1) : z;
  }
  ulong av = avma;
  GEN Ul = vec_slice(U, lg(U) - m, lg(U) - 1);
  GEN P = gtimes(Ul, v);
  for (long j = 1; j < l; j++) z[j] = (long)vec_mod_cyc(comp(P, j), cyc);
  z = gc_result(av, gdup(z));
  return single ? comp(z, 1) : z;
}

long vec_find_equal(GEN v, GEN x) {
  for (long i = 1; i < lg(v); i++)
    if (gtestequal(comp(v, i), x)) return i;
  return 0;
}

// ---------------------------------------------------------------------------
// Arguments and subgroups.

GEN bnr_from_args(GEN a1, GEN a2, GEN a3, GEN* H, long gen) {
  GEN bnr, sub;
  if (typ(a1) == t_VEC && lg(a1) == BNR_LENGTH) {
    checkbigray(a1);
    bnr = a1;
    sub = a2;
  } else if (typ(a1) == t_VEC && lg(a1) == BNF_LENGTH) {
    GEN bnf = checkbnf(a1);
    bnr = Buchray(bnf, a2 ? a2 : gen_1, gen ? 5 : 4);
    sub = a3;
  } else {
    vesk_error(e_MISC, "neither bnf nor bnr in conductor or discray");
  }
  if (sub && gtestzero(sub)) sub = nullptr;
  if (sub && !is_vec_type(typ(sub)) && typ(sub) != t_MAT)
    vesk_error(e_MISC, "bad subgroup in conductor or discray");
  *H = sub;
  return bnr;
}

GEN ray_subgroup_check(GEN bnr, GEN H, GEN* h, bool trivial_is_null, const char* name) {
  GEN cyc = bnr_get_cyc(bnr);
  long n = lg(cyc) - 1;
  if (H && gtestzero(H)) H = nullptr;
  if (H) {
    if (typ(H) != t_MAT) H = Mat(H);
    for (long j = 1; j < lg(H); j++)
      for (long i = 1; i < lg(comp(H, j)); i++)
        if (typ(mcoef(H, i, j)) != t_INT) vesk_error(e_MISC, "incorrect subgroup in %s", name);
    if (lg(H) > 1 && lg(comp(H, 1)) != n + 1) vesk_error(e_MISC, "incorrect subgroup in %s", name);
    H = hermite(H);
    GEN D = vec_to_diagmat(cyc);
    if (lg(H) != n + 1 || !hnfdivide(H, D)) vesk_error(e_MISC, "incorrect subgroup in %s", name);
    GEN d = hnf_diagprod(H);
    if (Z_equal(d, *h)) H = nullptr;
    *h = d;
  }
  if (!H && !trivial_is_null) H = vec_to_diagmat(cyc);
  return H;
}

// ---------------------------------------------------------------------------
// The conductor.

GEN conductor(GEN bnr, GEN H0, long all) {
  ulong av = avma;
  if (all > 0) checkbigray_gen(bnr);
  else checkbigray(bnr);
  GEN bnf = bnr_get_bnf(bnr), nf = bnf_get_nf(bnf), bid = bnr_get_bid(bnr);
  GEN h = bnr_get_no(bnr);
  GEN H = ray_subgroup_check(bnr, H0, &h, true, "conductor");
  GEN fa = bid_get_fact(bid), primes = comp(fa, 1), expos = comp(fa, 2);
  GEN f0 = bid_get_ideal(bid), arch = arch_normalize(nf, bid_get_arch(bid));
  long np = lg(primes) - 1;
  // A trivial (Z_K/f)^* maps nothing into Cl_f: every image lies in H.
  bool trivial = lg(bid_get_cyc(bid)) == 1;
  zlog_context S;
  if (!trivial) zlog_context_from_bid(nf, bid, &S);
  bool finite_changed = false, arch_changed = false;
  GEN ex = alloc_typed((ulong)np + 1, t_COL);
  for (long k = 1; k <= np; k++) {
    long e = int_to_word(comp(expos, k)), j;
    for (j = e; j >= 1; j--) {
      if (!trivial && !in_subgroup(H, step_images(bnr, &S, nf, k, j))) break;
      if (all < 0) return (avma = av, gen_0);
      finite_changed = true;
    }
    ex[k] = (long)int_from_word(j);
  }
  GEN archp = arch_to_perm(arch);
  GEN newarch = gdup(arch);
  for (long k = 1; k < lg(archp); k++) {
    if (!trivial && !in_subgroup(H, place_image(bnr, &S, k))) continue;
    if (all < 0) return (avma = av, gen_0);
    newarch[archp[k]] = (long)gen_0;
    arch_changed = true;
  }
  if (all < 0) return (avma = av, gen_1);
  GEN f = finite_changed ? ideal_factorback(nf, primes, ex) : f0;
  GEN modulus = make_vec2(f, newarch);
  if (!all) return gc_result(av, gdup(modulus));
  GEN bnr2 = bnr, H2;
  if (!finite_changed && !arch_changed) {
    H2 = H ? H : vec_to_diagmat(bnr_get_cyc(bnr));
  } else {
    bnr2 = Buchray(bnf, modulus, 5);
    GEN D = vec_to_diagmat(bnr_get_cyc(bnr2));
    H2 = H ? hermite(concat(gtimes(bnr_gens_log(bnr, bnr2), H), D)) : D;
  }
  GEN z = make_vec3(modulus, all == 1 ? bnr_get_clgp(bnr2) : bnr2, H2);
  return gc_result(av, gdup(z));
}

GEN bnrconductor0(GEN a1, GEN a2, GEN a3, GEN flag) {
  long all = 0;
  if (flag) {
    if (typ(flag) != t_INT) vesk_error(e_TYPE, "bnrconductor");
    all = int_to_word(flag);
  }
  if (all < 0 || all > 2) vesk_error(e_FLAG, "bnrconductor");
  ulong av = avma;
  GEN H;
  GEN bnr = bnr_from_args(a1, a2, a3, &H, all > 0);
  return gc_result(av, conductor(bnr, H, all));
}

long bnrisconductor(GEN a1, GEN a2, GEN a3) {
  ulong av = avma;
  GEN H;
  GEN bnr = bnr_from_args(a1, a2, a3, &H, 0);
  long r = sgn(conductor(bnr, H, -1));
  avma = av;
  return r;
}

// ---------------------------------------------------------------------------
// Subgroups of a given conductor: H has conductor f exactly when it holds,
// for no prime of f0, all the images of the top step of that prime, and
// for no place of f the image of its sign generator.

GEN subgrouplist_bnr(GEN bnr, GEN bound, long flag) {
  ulong av = avma;
  checkbigray(bnr);
  GEN cyc = bnr_get_cyc(bnr);
  GEN L = subgrouplist_cyc(cyc, bound);
  if (flag) return gc_result(av, L);
  GEN nf = bnf_get_nf(bnr_get_bnf(bnr)), bid = bnr_get_bid(bnr);
  GEN fa = bid_get_fact(bid), expos = comp(fa, 2);
  GEN archp = arch_to_perm(arch_normalize(nf, bid_get_arch(bid)));
  long np = lg(expos) - 1, na = lg(archp) - 1;
  bool trivial = lg(bid_get_cyc(bid)) == 1;
  zlog_context S;
  if (!trivial) zlog_context_from_bid(nf, bid, &S);
  GEN images = alloc_typed((ulong)(np + na) + 1, t_VEC);
  for (long k = 1; k <= np; k++)
    images[k] = (long)(trivial ? alloc_typed(1, t_MAT)
                               : step_images(bnr, &S, nf, k, int_to_word(comp(expos, k))));
  for (long k = 1; k <= na; k++)
    images[np + k] = (long)(trivial ? alloc_typed(1, t_MAT) : place_image(bnr, &S, k));
  long l = lg(L), m = 0;
  GEN keep = alloc_typed((ulong)l, t_VEC), idx = alloc_typed((ulong)l, t_VEC);
  for (long i = 1; i < l; i++) {
    GEN H = comp(L, i);
    bool ok = true;
    for (long k = 1; ok && k < lg(images); k++) ok = !in_subgroup(H, comp(images, k));
    if (!ok) continue;
    keep[++m] = (long)H;
    idx[m] = (long)hnf_diagprod(H);
  }
  // decreasing index, the enumeration order kept among equal indices
  for (long i = 2; i <= m; i++)
    for (long j = i; j > 1 && Z_cmp(comp(idx, j - 1), comp(idx, j)) < 0; j--) {
      std::swap(keep[j - 1], keep[j]);
      std::swap(idx[j - 1], idx[j]);
    }
  set_lg(keep, (ulong)m + 1);
  return gc_result(av, gdup(keep));
}

// ---------------------------------------------------------------------------
// The conductor of a character: that of its kernel.

GEN bnrconductorofchar(GEN bnr, GEN chi) {
  ulong av = avma;
  checkbigray(bnr);
  GEN cyc = bnr_get_cyc(bnr);
  long l = lg(cyc);
  if (!is_vec_type(typ(chi)) || lg(chi) != l) vesk_error(e_MISC, "incorrect character length in KerChar");
  for (long i = 1; i < l; i++)
    if (typ(comp(chi, i)) != t_INT) vesk_error(e_TYPE, "conductorofchar");
  if (l == 1) return gc_result(av, conductor(bnr, nullptr, 0));
  // chi(x) = sum chi_i x_i / cyc_i in Q/Z; on the common denominator d its
  // kernel is the projection of the integer kernel of the row (a_i, d).
  GEN d = comp(cyc, 1);
  GEN row = alloc_typed((ulong)l + 1, t_MAT);
  for (long i = 1; i < l; i++)
    row[i] = (long)make_col1(Z_divexact(Z_mul(comp(chi, i), d), comp(cyc, i)));
  row[l] = (long)make_col1(d);
  GEN U;
  hnfall(row, &U, 1);
  GEN K = alloc_typed((ulong)l, t_MAT);
  for (long j = 1; j < l; j++) K[j] = (long)vec_slice(comp(U, j), 1, l - 1);
  return gc_result(av, conductor(bnr, K, 0));
}

// ---------------------------------------------------------------------------
// The norm group of a relative polynomial: spanned by f [pr] for the primes
// pr of degree one that do not ramify, f the common degree of the factors
// of the polynomial modulo pr (the order of the Frobenius), until its index
// reaches the degree.

GEN rnfnormgroup(GEN bnr, GEN P0) {
  ulong av = avma;
  checkbigray(bnr);
  GEN bnf = bnr_get_bnf(bnr), nf = bnf_get_nf(bnf), cyc = bnr_get_cyc(bnr);
  GEN P = rnf_checkpol(nf, P0, 1);
  if (typ(P) != t_POL) vesk_error(e_TYPE, "rnfnormgroup");
  long n = degpol(P), l = lg(cyc);
  GEN N = int_from_word(n);
  GEN H = alloc_typed((ulong)l, t_MAT);
  for (long i = 1; i < l; i++) {
    GEN c = Z_mod(comp(cyc, i), N);
    GEN col = zero_col(l - 1);
    col[i] = (long)(sgn(c) ? c : N);
    H[i] = (long)col;
  }
  GEN idx = hnf_diagprod(H);
  if (Z_cmp(idx, N) < 0) vesk_error(e_MISC, "not an Abelian extension in rnfnormgroup?");
  if (Z_equal(idx, N)) return gc_result(av, H);
  GEN index = nf_get_index(nf), f0 = bid_get_ideal(bnr_get_bid(bnr));
  GEN f0Z = mcoef(f0, 1, 1);
  prime_walk w = prime_walk_start();
  ulong lim = avma;
  for (;;) {
    ulong p = prime_walk_next(w);
    GEN pz = int_from_word((long)p);
    if (!Z_mod_word(index, p)) continue;
    GEN dec = idealprimedec(nf, pz);
    for (long k = 1; k < lg(dec); k++) {
      GEN pr = comp(dec, k);
      if (!Z_equal_sword(1, pr_get_f(pr))) break;
      // The class of a prime of the modulus is not defined.
      if (!Z_mod_word(f0Z, p) && idealval(nf, f0, pr) > 0) continue;
      GEN x = pr, T, q;
      GEN modpr = modpr_get(nf, &x, &T, &q);
      GEN Q = nfX_to_ffX(P, nf, modpr);
      if (!FqX_sqfree_test(Q, T, q)) continue;
      GEN F = comp(FqX_factor(Q, T, q), 1);
      long f = degpol(comp(F, 1));
      for (long i = 2; i < lg(F); i++)
        if (degpol(comp(F, i)) != f) vesk_error(e_MISC, "non Galois extension in rnfnormgroup");
      if (f == n) continue;
      GEN c = gtimes(int_from_word(f), bnrisprincipal(bnr, pr, 0));
      H = hermite(concat(H, make_mat1(c)));
      idx = hnf_diagprod(H);
      int s = Z_cmp(idx, N);
      if (s < 0) vesk_error(e_MISC, "not an Abelian extension in rnfnormgroup");
      if (!s) return gc_result(av, H);
    }
    if (avma < (lim + bot) / 2) H = gc_result(lim, H);
  }
}

// ---------------------------------------------------------------------------
// The conductor of a relative polynomial.

namespace {

// x(c) modulo p for a polynomial with rational coefficients prime to p.
GEN pol_eval_mod(GEN x, GEN c, GEN p) {
  if (typ(x) != t_POL) return Rg_to_Fp(x, p);
  GEN z = gen_0;
  for (long i = lg(x) - 1; i >= 2; i--) z = Z_mod(Z_add(Z_mul(z, c), Rg_to_Fp(comp(x, i), p)), p);
  return z;
}

// Whether L = K[x]/(P) is abelian over K: P must split in L, and the
// automorphisms sigma_i (theta -> R_i(theta), theta the primitive element
// of the absolute equation) must commute.  They are compared modulo a
// prime of degree one of L: theta -> c, a root of the absolute polynomial
// modulo p.
bool rnf_is_abelian(GEN nf, GEN P) {
  ulong av = avma;
  GEN T = nf_get_pol(nf);
  long v = varn(T), n = degpol(P);
  GEN eq = rnfequation2(nf, P);
  GEN A = comp(eq, 1), a = lift_v(comp(eq, 2), -1);
  long k = int_to_word(comp(eq, 3)), vA = varn(A);
  A = subst(A, vA, pol_x(v));
  a = subst(a, vA, pol_x(v));
  GEN nfL = initalg_all(A, 16, 4);
  GEN Pa = map_components(lift_v(P, -1), [&](GEN c) { return mod(subst(c, v, a), A); });
  GEN roots = nfroots(nfL, Pa);
  long l = lg(roots) - 1;
  if (l < n) return (avma = av, false);
  if (l <= 5 || word_isprime((ulong)l)) return (avma = av, true);
  GEN ka = gtimes(int_from_word(k), a);
  GEN R = alloc_typed((ulong)l + 1, t_VEC);
  GEN den = gen_1;
  for (long i = 1; i <= l; i++) {
    GEN Ri = lift_v(gplus(basistoalg(nfL, comp(roots, i)), ka), -1);
    R[i] = (long)Ri;
    den = Z_mul(den, Q_denom(Ri));
  }
  GEN dA = nf_get_disc(nfL);
  prime_walk w = prime_walk_start();
  for (;;) {
    ulong q = prime_walk_next(w);
    if (!Z_mod_word(den, q) || !Z_mod_word(dA, q)) continue;
    GEN p = int_from_word((long)q), rts = rootmod(A, p);
    if (lg(rts) == 1) continue;
    GEN c = lift_v(comp(rts, 1), -1);
    GEN s = alloc_typed((ulong)l + 1, t_VEC);
    for (long i = 1; i <= l; i++) s[i] = (long)pol_eval_mod(comp(R, i), c, p);
    for (long i = 2; i <= l; i++)
      for (long j = 2; j < i; j++)
        if (!Z_equal(pol_eval_mod(comp(R, j), comp(s, i), p), pol_eval_mod(comp(R, i), comp(s, j), p)))
          return (avma = av, false);
    avma = av;
    return true;
  }
}

}  // namespace

GEN rnfconductor(GEN bnf0, GEN P0, long flag) {
  ulong av = avma;
  GEN bnf = checkbnf(bnf0), nf = bnf_get_nf(bnf);
  if (typ(P0) != t_POL) vesk_error(e_TYPE, "rnfconductor");
  GEN P = rnf_checkpol(nf, P0, 0);
  // An integral polynomial: D^deg P(x / D), D the common denominator of the
  // coefficients on the integral basis.
  GEN Pi = nf_fix_pol(nf, P, t_COL);
  GEN D = gen_1;
  for (long i = 2; i < lg(Pi); i++) D = lcm(D, Q_denom(comp(Pi, i)));
  if (!gtestone(D)) {
    long d = degpol(P);
    GEN Q = alloc_typed((ulong)lg(P), t_POL);
    Q[1] = P[1];
    GEN Dk = gen_1;
    for (long i = d + 2; i >= 2; i--) {
      Q[i] = (long)gtimes(comp(P, i), Dk);
      Dk = Z_mul(Dk, D);
    }
    P = Q;
  }
  if (flag && !rnf_is_abelian(nf, P)) return (avma = av, gen_0);
  GEN D0 = comp(rnfdiscf(nf, P), 1);
  GEN modulus = make_vec2(D0, const_typed(t_VEC, nf_get_r1(nf), gen_1));
  GEN bnr = Buchray(bnf, modulus, 5);
  GEN H = rnfnormgroup(bnr, P);
  return gc_result(av, conductor(bnr, H, 1));
}

}  // namespace vesk
