// The maximal order of Q[X]/(f) prime by prime: the discriminant of f is
// factored, each prime whose square divides it is settled by the Dedekind
// criterion or, when one Dedekind step does not reach a p-maximal order,
// by splitting f over Z_p along its factors modulo p, by a Newton polygon
// of one side, else by the ring of multipliers of the p-radical
// (round2.cpp); the local
// orders are glued by Hermite forms modulo the running denominator.  The
// commands nfbasis and nfdisc and their older forms sit on top.
#include "numberfield/maxord.h"

#include <algorithm>
#include <climits>
#include <numeric>

#include "arith/factoring.h"
#include "arith/modular.h"
#include "arith/primality.h"
#include "generic/generic.h"
#include "kernel/int.h"
#include "linalg/linalg.h"
#include "numberfield/numberfield.h"
#include "numberfield/numberfield_local.h"
#include "polfactor/polfactor.h"
#include "polynomials/modp.h"
#include "polynomials/polynomials.h"
#include "transcendental/transcendental.h"

namespace vesk {

namespace {

GEN ZX_divexact_scalar(GEN x, GEN d) {
  return map_components(x, [&](GEN c) { return Z_divexact(c, d); });
}

bool is_factorisation(GEN fa) {
  if (typ(fa) != t_MAT || lg(fa) != 3) return false;
  GEN P = comp(fa, 1), E = comp(fa, 2);
  if (lg(P) != lg(E)) return false;
  for (long i = 1; i < lg(P); i++)
    if (typ(comp(P, i)) != t_INT || typ(comp(E, i)) != t_INT || sgn(comp(E, i)) < 0) return false;
  return true;
}

// A caller's factorisation rebuilt for the discriminant D: its primes keep
// their true exponents in D, those that do not divide D are dropped, and
// what they leave of D is factored completely, so that the product of the
// rows is D itself.
GEN factorisation_for(GEN fa, GEN D) {
  if (!is_factorisation(fa)) vesk_error(e_MISC, "not a factorisation in nfbasis");
  GEN P = comp(fa, 1);
  long l = lg(P);
  GEN Q = alloc_typed((ulong)l + 1, t_COL), F = alloc_typed((ulong)l + 1, t_COL);
  long k = 0;
  bool sign = false;
  for (long i = 1; i < l; i++) {
    GEN q = comp(P, i);
    if (sgn(q) < 0) {
      if (sign) continue;
      sign = true;
      Q[++k] = (long)int_from_word(-1);
      F[k] = (long)gen_1;
      continue;
    }
    if (Z_abs_cmp_word(1, q) >= 0) continue;  // 0 and 1 say nothing
    bool seen = false;
    for (long j = 1; j <= k && !seen; j++) seen = Z_equal(comp(Q, j), q);
    if (seen) continue;
    GEN r;
    long v = Z_pvalrem(D, q, &r);
    if (!v) continue;
    D = r;
    Q[++k] = (long)q;
    F[k] = (long)int_from_word(v);
  }
  if (sgn(D) < 0) {
    if (!sign) {
      Q[++k] = (long)int_from_word(-1);
      F[k] = (long)gen_1;
    }
    D = Z_abs_copy(D);
  }
  set_lg(Q, (ulong)k + 1);
  set_lg(F, (ulong)k + 1);
  if (!Z_equal_sword(1, D)) {
    GEN G = Z_factor_full(D);
    Q = concat(Q, comp(G, 1));
    F = concat(F, comp(G, 2));
  }
  return factor_sort_cmp(make_mat2(Q, F), [](GEN a, GEN b) { return (int)Z_cmp(a, b); });
}

// [B, D] for the order B / D of the Dedekind step, B in Hermite form.
GEN dedekind_pair(GEN p, GEN f, long mf, GEN U) {
  long n = degpol(f);
  if (n == 1) return make_vec2(matid(1), gen_1);
  GEN pm = Z_pow_word(p, (ulong)(mf / 2)), pmp = Z_divexact(pm, p);
  long m = degpol(U);
  if (debug_level >= 6) {
    err_printf("  entering Dedekind Basis with parameters p=%Z\n", p);
    err_printf("  f = %Z,\n  a = %Z\n", f, U);
  }
  GEN M = alloc_typed((ulong)n + 1, t_MAT), u = U;
  for (long i = 0; i < n; i++) {
    if (i < m) {
      GEN c = zero_col(n);
      c[i + 1] = (long)pm;
      M[i + 1] = (long)c;
    } else {
      M[i + 1] = (long)ZM_modp(RgX_coeffcol(u, n), p);
      M[i + 1] = (long)map_components(comp(M, i + 1), [&](GEN c) { return Z_mul(c, pmp); });
      u = poldivrem(RgX_xshift(u, 1), f, DIV_REM);
      if (typ(u) != t_POL) u = const_to_pol(u, varn(f));
    }
  }
  GEN B = allhnfmod(M, pm, 1), D = pm;
  maxord_normalize(&B, &D);
  if (debug_level >= 6) err_printf("  new order: %Z\n", gquotient(B, D));
  return make_vec2(B, D);
}

// The smallest p-valuation of the coefficients of a (a large value for 0).
long ZX_min_valuation(GEN a, GEN p) {
  long v = LONG_MAX;
  if (typ(a) != t_POL) return sgn(a) ? Z_valuation(a, p) : v;
  for (long i = 0; i <= degpol(a); i++) {
    GEN c = pol_coef(a, i);
    if (sgn(c)) v = std::min(v, Z_valuation(c, p));
  }
  return v;
}

// f = nu^k modulo p.  The Newton polygon of the nu-adic expansion f =
// sum a_j nu^j: when its least slope L/E (smallest v_p(a_j) / (k - j))
// has E F = n (F = deg nu), every point lies on the one side from (0, L)
// to (k, 0) with L prime to k, the residual polynomial has degree 1, and
// theta^t nu(theta)^j / p^floor(j L / k) (t < F, j < k) is a basis of the
// p-maximal order.  [B, D] for that order, or null when the polygon does
// not settle it.
GEN one_slope_order(GEN p, GEN f, GEN nu) {
  const ulong av = avma;
  long n = degpol(f), F = degpol(nu), k = n / F, v = varn(f);
  GEN a = f, val = alloc_typed((ulong)k + 1, t_VECSMALL);
  for (long j = 0; j < k; j++) {
    GEN r = poldivrem(a, nu, DIV_REM);
    a = poldivrem(a, nu, DIV_QUOT);
    val[j + 1] = ZX_min_valuation(r, p);
  }
  long L = val[1];
  if (L == LONG_MAX || std::gcd(L, k) != 1) {
    avma = av;
    return nullptr;
  }
  for (long j = 1; j < k; j++)
    if (val[j + 1] != LONG_MAX && val[j + 1] * k < L * (k - j)) {
      avma = av;
      return nullptr;
    }
  if (debug_level >= 6) err_printf("  (Fa, Ea) = (%ld,%ld)\n", F, k);
  long top = (k - 1) * L / k;
  GEN D = Z_pow_word(p, (ulong)top);
  GEN M = alloc_typed((ulong)n + 1, t_MAT), nuj = const_to_pol(gen_1, v);
  for (long j = 0; j < k; j++) {
    GEN s = Z_pow_word(p, (ulong)(top - j * L / k)), w = nuj;
    for (long t = 0; t < F; t++) {
      M[j * F + t + 1] = (long)RgX_coeffcol(map_components(w, [&](GEN c) { return Z_mul(c, s); }), n);
      w = RgX_xshift(w, 1);
    }
    nuj = ZX_prod(nuj, nu);
  }
  GEN B = allhnfmod(M, D, 1);
  maxord_normalize(&B, &D);
  return gc_result(av, make_vec2(B, D));
}

GEN local_order_pair(GEN p, GEN f, long mf, long flag);

// Several irreducible factors of f modulo p: f = f1 f2 over Z_p, f1 the
// lift of the power of the first factor, and K_p = K1 x K2 through the
// idempotent e = 1 mod f1, 0 mod f2.  The p-maximal order is e O1 + (1 -
// e) O2, O1 and O2 those of f1 and f2.  The factors and e are taken modulo
// p^N with N above n v_p(D_i) + v_p(disc f_i) for the denominators D_i of
// O_i: then the bases found for f1, f2 modulo p^N are integral
// and maximal for the true factors, and the error of e vanishes modulo
// the denominator.  [B, D], or null when Z[theta] is p-maximal.
GEN decomp_order(GEN p, GEN f, long mf, GEN fa) {
  const ulong av = avma;
  long n = degpol(f);
  if (debug_level >= 3) err_printf("  entering Decomp");
  if (debug_level >= 6) err_printf(", parameters: %Z^%ld\n  f = %Z", p, mf, f);
  if (debug_level >= 3) err_printf("\n");
  GEN P = comp(fa, 1), Ex = comp(fa, 2);
  GEN g1 = const_to_pol(gen_1, varn(f)), g2 = g1;
  for (long i = 1; i < lg(P); i++)
    for (long j = int_to_word(comp(Ex, i)); j > 0; j--) {
      if (i == 1) g1 = FpX_prod(g1, comp(P, i), p);
      else g2 = FpX_prod(g2, comp(P, i), p);
    }
  // The denominators divide the reduced discriminant p^nu, that of f being
  // the larger of those of f1 and f2.
  long nu = Z_valuation(reduced_disc_mod_p(f, derivpoly(f), p, mf), p);
  long N = n * nu + mf + 1;
  GEN pN = Z_pow_word(p, (ulong)N);
  GEN two = make_vec2(g1, g2);
  GEN F = MultiLift(f, two, nullptr, p, N, 0);
  GEN e = comp(hensel_idempotents(f, two, p, N), 1);
  if (debug_level >= 6)
    err_printf("  leaving Decomp: f1 = %Z\nf2 = %Z\ne = %Z\nde= %Z\n", comp(F, 1), comp(F, 2), e, gen_1);
  GEN one_e = ZX_diff(const_to_pol(gen_1, varn(f)), e);
  GEN Z[2], Dz[2];
  GEN D = gen_1, pm = Z_pow_word(p, (ulong)mf + 1);
  for (int i = 0; i < 2; i++) {
    GEN fi = comp(F, i + 1);
    // disc f_i modulo p^(mf + 1) has its true valuation (at most mf)
    long mfi = Z_valuation(ZX_discr(ZM_modp(fi, pm)), p);
    GEN z = mfi >= 2 ? local_order_pair(p, fi, mfi, 0) : nullptr;
    Z[i] = z ? cols_to_polvec(comp(z, 1), varn(f)) : nullptr;
    Dz[i] = z ? comp(z, 2) : gen_1;
    if (Z_cmp(Dz[i], D) > 0) D = Dz[i];
  }
  if (Z_equal_sword(1, D)) {
    avma = av;
    return nullptr;  // Z_p[theta] = Z_p[theta1] x Z_p[theta2], both maximal
  }
  GEN M = alloc_typed((ulong)n + 1, t_MAT);
  long k = 0;
  for (int i = 0; i < 2; i++) {
    GEN ei = i ? one_e : e, fi = comp(F, i + 1), s = Z_divexact(D, Dz[i]);
    long ni = degpol(fi);
    for (long j = 1; j <= ni; j++) {
      GEN b = Z[i] ? comp(Z[i], j) : pol_mono(gen_1, j - 1, varn(f));
      GEN c = poldivrem(ZX_prod(ei, b), f, DIV_REM);
      if (typ(c) != t_POL) c = const_to_pol(c, varn(f));
      M[++k] = (long)ZM_modp(RgX_coeffcol(map_components(c, [&](GEN a) { return Z_mul(a, s); }), n), Z_mul(D, pN));
    }
  }
  GEN B = allhnfmod(M, D, 1);
  maxord_normalize(&B, &D);
  return gc_result(av, make_vec2(B, D));
}

// The p-maximal order as [B, D], or null when Z[theta] is p-maximal.
GEN local_order_pair(GEN p, GEN f, long mf, long flag) {
  if (flag & MAXORD_ROUND2) {
    GEN z = ordmax(f, p, mf, nullptr, nullptr);
    return Z_equal_sword(1, comp(z, 2)) ? nullptr : z;
  }
  const ulong av = avma;
  long n = degpol(f);
  GEN g = FpX_modp(f, p), h, fa = nullptr;
  if (Z_cmp_sword(n, p) < 0)
    h = FpX_euclid(g, FpX_pgcd(g, FpX_deriv_p(g, p), p), p, DIV_QUOT);
  else {
    fa = comp(FpX_factorization(g, p), 1);
    h = comp(fa, 1);
    for (long i = 2; i < lg(fa); i++) h = FpX_prod(h, comp(fa, i), p);
  }
  GEN q = FpX_euclid(g, h, p, DIV_QUOT);
  GEN k = ZX_divexact_scalar(ZX_diff(f, ZX_prod(h, q)), p);
  GEN d = FpX_pgcd(FpX_pgcd(h, q, p), FpX_modp(k, p), p);
  long delta = degpol(d);
  if (debug_level >= 3) err_printf("  dedek: gcd has degree %ld\n", delta);
  if (debug_level >= 6) err_printf("initial parameters p=%Z,\n  f=%Z\n", p, f);
  if (delta <= 0) {
    avma = av;
    return nullptr;
  }
  if (2 * delta >= mf - 1) return gc_result(av, dedekind_pair(p, f, mf, FpX_euclid(g, d, p, DIV_QUOT)));
  // One Dedekind step is not enough.  With one irreducible factor modulo
  // p, a Newton polygon of one side settles the order at once.
  GEN faE = FpX_factorization(g, p);
  fa = comp(faE, 1);
  if (lg(fa) > 2) return gc_result(av, decomp_order(p, f, mf, faE));
  if (debug_level >= 3) err_printf("  entering Nilord\n");
  if (GEN z = one_slope_order(p, f, comp(fa, 1))) return gc_result(av, z);
  // Otherwise the ring of multipliers of the p-radical, from the Dedekind
  // order, enlarges it until p-maximal (at most v_p(index) <= mf / 2 steps).
  GEN z = dedekind_pair(p, f, mf, FpX_euclid(g, d, p, DIV_QUOT));
  z = ordmax(f, p, mf, comp(z, 1), comp(z, 2));
  return gc_result(av, z);
}

// The entries of a list that the failed inversion x mod N splits: N's
// pieces refined until pairwise coprime, each reduced to the base of its
// perfect power.
GEN split_composite(GEN x) {
  GEN N = comp(x, 1), r = comp(x, 2);
  GEN d = Z_gcd(r, N);
  if (Z_equal_sword(1, d) || Z_equal(d, N)) return nullptr;
  GEN L = make_vec2(d, Z_divexact(N, d));
  for (bool again = true; again;) {
    again = false;
    for (long i = 1; i < lg(L) && !again; i++)
      for (long j = i + 1; j < lg(L) && !again; j++) {
        GEN g = Z_gcd(comp(L, i), comp(L, j));
        if (Z_equal_sword(1, g)) continue;
        GEN M = alloc_typed((ulong)lg(L) + 1, t_VEC);
        long k = 0;
        for (long t = 1; t < lg(L); t++) {
          GEN e = comp(L, t);
          if (t == i || t == j) e = Z_divexact(e, g);
          if (!Z_equal_sword(1, e)) M[++k] = (long)e;
        }
        M[++k] = (long)g;
        set_lg(M, (ulong)k + 1);
        L = M;
        again = true;
      }
  }
  for (long i = 1; i < lg(L); i++) L[i] = (long)mcoef(Z_factor_bound(comp(L, i), 2), 1, 1);
  return L;
}

GEN vec_append(GEN v, GEN x) {
  long l = lg(v);
  GEN z = alloc_typed((ulong)l + 1, typ(v));
  for (long i = 1; i < l; i++) z[i] = v[i];
  z[l] = (long)x;
  return z;
}

}  // namespace

// ---------------------------------------------------------------------------
// p-adic factors from the idempotents of the p-maximal order.

namespace {

// The element sum c_k w_k acting on the basis: sum c_k T[k], mod m.
GEN order_elt_matrix(GEN T, GEN c, GEN m) {
  long n = lg(c) - 1;
  GEN M = zero_mat_fresh(n, n);
  for (long k = 1; k <= n; k++) {
    GEN a = comp(c, k);
    if (!sgn(a)) continue;
    GEN Tk = comp(T, k);
    for (long j = 1; j <= n; j++)
      for (long i = 1; i <= n; i++)
        if (sgn(mcoef(Tk, i, j))) comp(M, j)[i] = (long)Z_add(mcoef(M, i, j), Z_mul(a, mcoef(Tk, i, j)));
  }
  return ZM_modp(M, m);
}

// The number of primes above p: the dimension of the fixed points of the
// Frobenius on O / rad, a product of residue fields.
long order_prime_count(GEN T, GEN K, GEN p, long n) {
  long s = lg(K) - 1;
  GEN Tp = ZM_modp(T, p);
  GEN F = alloc_typed((ulong)n + 1, t_MAT);
  for (long i = 1; i <= n; i++) F[i] = (long)order_pow_mod(Tp, unit_col(n, i), p, p);
  GEN S = s ? FpM_suppl(K, p) : matid(n);
  GEN FS = FpM_product(FpM_inverse(S, p), FpM_product(F, S, p), p);
  // The radical is stable: the block on the last n - s coordinates is the
  // Frobenius of the quotient.
  long m = n - s;
  GEN A = alloc_typed((ulong)m + 1, t_MAT);
  for (long j = 1; j <= m; j++) {
    GEN c = alloc_typed((ulong)m + 1, t_COL);
    for (long i = 1; i <= m; i++) {
      GEN a = mcoef(FS, s + i, s + j);
      if (i == j) a = Z_mod(Z_sub_sword(a, 1), p);
      c[i] = (long)a;
    }
    A[j] = (long)c;
  }
  return lg(FpM_ker(A, p)) - 1;
}

// u(x) in the order modulo m by Horner's scheme.
GEN order_polyeval(GEN T, GEN u, GEN x, GEN m, long n) {
  GEN y = zero_col(n);
  for (long i = degpol(u); i >= 0; i--) {
    y = order_mul_mod(T, y, x, m);
    y[1] = (long)Z_mod(Z_add(comp(y, 1), pol_coef(u, i)), m);
  }
  return y;
}

bool col_is_zero(GEN c) {
  for (long i = 1; i < lg(c); i++)
    if (sgn(comp(c, i))) return false;
  return true;
}

// The components of the idempotent e that the random element beta = e
// alpha separates: one idempotent for each coprime factor of its
// characteristic polynomial modulo p.
GEN idempotent_split(GEN T, GEN e, GEN alpha, GEN p, long n) {
  GEN beta = order_mul_mod(T, e, alpha, p);
  GEN chi = FpX_modp(caradj(order_elt_matrix(T, beta, p), 0, nullptr), p);
  GEN fa = FpX_factorization(chi, p);
  long k = lg(comp(fa, 1)) - 1;
  if (k <= 1) return nullptr;
  GEN out = alloc_typed((ulong)k + 1, t_VEC);
  long m = 0;
  for (long j = 1; j <= k; j++) {
    // with two factors or more, g^a has a degree below that of chi
    GEN G = FpXQ_power(mcoef(fa, j, 1), mcoef(fa, j, 2), chi, p);
    GEN H = FpX_euclid(chi, G, p, DIV_QUOT);
    // u = 1 mod G, 0 mod H
    GEN u = FpX_prod(H, FpXQ_inv(FpX_euclid(H, G, p, DIV_REM), G, p), p);
    GEN ej = order_mul_mod(T, e, order_polyeval(T, u, beta, p, n), p);
    if (!col_is_zero(ej)) out[++m] = (long)ej;
  }
  set_lg(out, (ulong)m + 1);
  return m >= 2 ? out : nullptr;
}

// e idempotent modulo p lifted to p^r: e <- 3 e^2 - 2 e^3.
GEN idempotent_lift(GEN T, GEN e, GEN p, long r) {
  GEN pr = Z_pow_word(p, (ulong)r);
  for (GEN q = p; Z_cmp(q, pr) < 0;) {
    q = Z_sqr(q);
    if (Z_cmp(q, pr) > 0) q = pr;
    GEN e2 = order_mul_mod(T, e, e, q), e3 = order_mul_mod(T, e2, e, q);
    GEN z = alloc_typed((ulong)lg(e), t_COL);
    for (long i = 1; i < lg(e); i++)
      z[i] = (long)Z_mod(Z_sub(Z_mul_sword(3, comp(e2, i)), Z_mul_sword(2, comp(e3, i))), q);
    e = z;
  }
  return e;
}

}  // namespace

GEN round4_step(GEN f, GEN p, long r) {
  const ulong av = avma;
  long n = degpol(f), v = varn(f);
  long mf = Z_valuation(ZX_discr(f), p);
  GEN loc = local_order_pair(p, f, mf, 0);
  GEN B = loc ? comp(loc, 1) : matid(n), D = loc ? comp(loc, 2) : gen_1;
  GEN T = order_multable(f, B, D);
  GEN K = order_radical(T, p, n);
  long count = order_prime_count(T, K, p, n);
  if (count <= 1) {
    avma = av;
    return nullptr;
  }
  // Split 1 into the primitive idempotents modulo p with random elements.
  GEN E = make_vec1(unit_col(n, 1));
  for (long tries = 0; lg(E) - 1 < count; tries++) {
    if (tries > 200 + 20 * n) vesk_error(e_MISC, "no splitting in factorpadic. Is p = %Z a prime?", p);
    interrupt_point();
    GEN alpha = alloc_typed((ulong)n + 1, t_COL);
    for (long i = 1; i <= n; i++) alpha[i] = (long)Z_random(p);
    GEN E2 = alloc_typed((ulong)count + 1, t_VEC);
    long m = 0;
    for (long i = 1; i < lg(E); i++) {
      GEN S = idempotent_split(T, comp(E, i), alpha, p, n);
      if (!S) {
        E2[++m] = E[i];
        continue;
      }
      for (long j = 1; j < lg(S) && m < count; j++) E2[++m] = S[j];
    }
    set_lg(E2, (ulong)m + 1);
    E = E2;
  }
  // The factor of each component: the characteristic polynomial of theta
  // on it, x^(n - d) Q_i, Q_i of degree d = the rank of the component.
  GEN pr = Z_pow_word(p, (ulong)r);
  GEN theta = n >= 2 ? comp(triangular_inverse_scaled(B, D), 2) : col_scalar_e1(gen_0, 1);
  GEN Mtheta = order_elt_matrix(T, theta, pr);
  GEN F = alloc_typed((ulong)count + 1, t_COL), sum = zero_col(n);
  for (long i = 1; i <= count; i++) {
    GEN e;
    if (i < count) {
      e = idempotent_lift(T, comp(E, i), p, r);
      for (long k = 1; k <= n; k++) sum[k] = (long)Z_add(comp(sum, k), comp(e, k));
    } else {
      e = ZM_modp(negation(sum), pr);
      e[1] = (long)Z_mod(Z_add_sword(comp(e, 1), 1), pr);
    }
    GEN Me = order_elt_matrix(T, e, pr);
    long d = n - (lg(FpM_ker(ZM_modp(Me, p), p)) - 1);
    GEN chi = caradj(ZM_modp(ZM_mul_skip(Mtheta, Me), pr), v, nullptr);
    GEN q = pol_alloc(d + 3, v);
    for (long j = 0; j <= d; j++) q[j + 2] = (long)Z_mod(pol_coef(chi, n - d + j), pr);
    F[i] = (long)q;
  }
  return gc_result(av, F);
}

void hnf_center_cols(GEN H) {
  long n = lg(H) - 1;
  for (long i = n - 1; i >= 1; i--) {
    GEN d = mcoef(H, i, i);
    if (Z_cmp_sword(2, d) >= 0) continue;
    GEN h = Z_shift(d, -1);
    for (long j = i + 1; j <= n; j++) {
      if (Z_cmp(mcoef(H, i, j), h) <= 0) continue;
      GEN c = comp(H, j), ci = comp(H, i);
      for (long r = 1; r <= i; r++) c[r] = (long)Z_sub(comp(c, r), comp(ci, r));
    }
  }
}

GEN dedekind_order(GEN p, GEN f, long mf, GEN U) {
  const ulong av = avma;
  GEN z = dedekind_pair(p, f, mf, U);
  return gc_result(av, gquotient(comp(z, 1), comp(z, 2)));
}

GEN local_order_p(GEN p, GEN f, long mf) {
  const ulong av = avma;
  GEN z = local_order_pair(p, f, mf, 0);
  if (!z) return gc_result(av, matid(degpol(f)));
  return gc_result(av, gquotient(comp(z, 1), comp(z, 2)));
}

// The first pivot of the Hermite form modulo N of the multiplication by g
// in Z[X]/(f): the least positive integer of (g) modulo N, 0 when it is N.
static GEN min_int_in_ideal_mod(GEN f, GEN g, GEN N) {
  const ulong av = avma;
  long n = degpol(f);
  GEN M = alloc_typed((ulong)n + 1, t_MAT), u = poldivrem(g, f, DIV_REM);
  if (typ(u) != t_POL) u = const_to_pol(u, varn(f));
  for (long i = 1; i <= n; i++) {
    M[i] = (long)ZM_modp(RgX_coeffcol(u, n), N);
    if (i < n) u = poldivrem(RgX_xshift(u, 1), f, DIV_REM);
    if (typ(u) != t_POL) u = const_to_pol(u, varn(f));
  }
  GEN r = mcoef(allhnfmod(M, N, 1), 1, 1);
  if (Z_equal(r, N)) r = gen_0;
  return gerepile_int(av, r);
}

GEN reduced_disc_mod_p(GEN f, GEN g, GEN p, long k) {
  const ulong av = avma;
  long b = Z_expo(p);
  long e = b > 0 ? 32 / b : 32;
  if (e < 1) e = 1;
  for (;;) {
    if (e >= k) {
      GEN pk = Z_pow_word(p, (ulong)k);
      GEN r = min_int_in_ideal_mod(f, g, pk);
      return gerepile_int(av, sgn(r) ? r : pk);
    }
    GEN r = min_int_in_ideal_mod(f, g, Z_pow_word(p, (ulong)e));
    if (sgn(r)) return gerepile_int(av, r);
    if (2 * e > k) e = k; else e *= 2;
  }
}

GEN IndexPartial(GEN f, GEN d) {
  const ulong av = avma;
  timer_rec T;
  if (debug_level >= 5) timer_start(&T);
  if (!d) d = ZX_discr(f);
  d = Z_abs_copy(d);
  if (debug_level >= 5) timer_msg_at(&T, "IndexPartial: discriminant");
  GEN fa = Z_factor_bound(d, 0);
  if (debug_level >= 5) timer_msg_at(&T, "IndexPartial: factorization");
  GEN P = comp(fa, 1), E = comp(fa, 2), res = gen_1, df = derivpoly(f);
  long l = lg(P);
  for (long i = 1; i < l; i++) {
    GEN q = comp(P, i), ee = comp(E, i);
    if (lgefint(ee) > 3 || (lgefint(ee) == 3 && ee[2] < 0)) vesk_error(e_ITOS);
    long e = int_to_word(ee), k = e / 2;
    GEN c;
    if (i == l - 1) {
      if ((e & 1) && !psp_test(q)) k++;
      c = Z_pow_word(q, (ulong)k);
    } else if (k >= 2) {
      if (debug_level >= 5) err_printf("IndexPartial: factor %Z^%ld ", q, k);
      c = reduced_disc_mod_p(f, df, q, k);
      if (debug_level >= 5) err_printf("--> %Z : ", c);
    } else
      c = q;
    res = Z_mul(res, c);
  }
  return gerepile_int(av, res);
}

GEN allbase_prepare(GEN f, long flag, GEN* dx, GEN fa) {
  timer_rec T;
  if (debug_level >= 1) timer_start(&T);
  if (typ(f) != t_POL) vesk_error(38, "allbase");
  if (degpol(f) < 1) vesk_error(37, "allbase");
  GEN d;
  if (fa) {
    d = gen_1;
    for (long i = 1; i < lg(comp(fa, 1)); i++)
      d = Z_mul(d, Z_pow_word(mcoef(fa, i, 1), int_to_uword(mcoef(fa, i, 2))));
  } else
    d = ZX_discr(f);
  if (!sgn(d)) vesk_error(e_MISC, "reducible polynomial in allbase");
  if (!fa) {
    GEN a = Z_abs_copy(d);
    fa = (flag & MAXORD_PARTIAL) ? Z_factor_bound(a, 0) : Z_factor_full(a);
  }
  if (debug_level >= 1) timer_msg_at(&T, "disc. factorisation");
  *dx = d;
  return fa;
}

GEN round4_driver(GEN f, long flag, GEN* dx, GEN* dK, GEN* index, GEN* fa) {
  const ulong av = avma;
  GEN d;
  GEN F = allbase_prepare(f, flag, &d, fa ? *fa : nullptr);
  long n = degpol(f), v = varn(f);
  GEN P = gdup_shallow(comp(F, 1));
  set_typ(P, t_VEC);
  GEN E = alloc_typed((ulong)lg(P), t_VECSMALL);
  // The exponents are the valuations of disc f itself: a composite entry
  // takes its share of its primes' exponents, which then count apart.
  for (long i = 1; i < lg(P); i++) {
    GEN p = comp(P, i);
    E[i] = sgn(p) < 0 ? 1 : (Z_abs_cmp_word(1, p) >= 0 ? 0 : Z_valuation(d, p));
  }
  GEN B = nullptr, D = nullptr;
  for (long i = 1; i < lg(P); i++) {
    GEN p = comp(P, i);
    if (E[i] < 2 || sgn(p) < 0) continue;
    GEN loc = nullptr;
    trap_cell* cell = trap_push(e_INV);
    try {
      if (debug_level >= 1) err_printf("Treating p^k = %Z^%ld\n", p, E[i]);
      loc = local_order_pair(p, f, E[i], flag);
      trap_pop(cell);
    } catch (const vesk_exception& e) {
      if (e.cell != cell) throw;
      trap_pop(cell);
      // p was composite: an inversion modulo it failed.  Split it along the
      // residue that could not be inverted and treat the pieces.
      GEN x = error_object;
      GEN L = x && typ(x) == t_INTMOD ? split_composite(x) : nullptr;
      if (!L) vesk_error(e_INV, "%Z", x ? x : gen_0);
      if (debug_level >= 1) vesk_warn(e_WARN, "impossible inverse: %Z", comp(x, 2));
      P[i] = (long)comp(L, 1);
      E[i] = Z_valuation(d, comp(L, 1));
      for (long j = 2; j < lg(L); j++) {
        P = vec_append(P, comp(L, j));
        GEN E2 = alloc_typed((ulong)lg(P), t_VECSMALL);
        for (long t = 1; t < lg(E); t++) E2[t] = E[t];
        E2[lg(P) - 1] = Z_valuation(d, comp(L, j));
        E = E2;
      }
      i--;
      continue;
    }
    if (!loc) continue;
    GEN M = comp(loc, 1), de = comp(loc, 2);
    if (Z_equal_sword(1, de)) continue;
    if (!B) {
      B = M;
      D = de;
    } else {
      GEN X = concat(map_components(B, [&](GEN c) { return map_components(c, [&](GEN a) { return Z_mul(a, de); }); }),
                     map_components(M, [&](GEN c) { return map_components(c, [&](GEN a) { return Z_mul(a, D); }); }));
      D = Z_mul(D, de);
      B = allhnfmod(X, D, 1);
    }
    if (debug_level >= 6) err_printf("Result for prime %Z is:\n%Z\n", p, gquotient(B, D));
  }
  GEN idx, bas;
  if (!B) {
    idx = gen_1;
    bas = alloc_typed((ulong)n + 1, t_VEC);
    for (long i = 1; i <= n; i++) bas[i] = (long)pol_mono(gen_1, i - 1, v);
  } else {
    idx = gen_1;
    for (long j = 1; j <= n; j++) idx = Z_mul(idx, Z_divexact(D, mcoef(B, j, j)));
    hnf_center_cols(B);
    bas = cols_to_polvec(gquotient(B, D), v);
  }
  GEN k = Z_divexact(d, Z_sqr(idx));
  GEN faK = nullptr;
  if (fa) {
    GEN Q = alloc_typed((ulong)lg(P), t_COL), X = alloc_typed((ulong)lg(P), t_COL);
    long m = 0;
    GEN ak = Z_abs_copy(k);
    for (long i = 1; i < lg(P); i++) {
      GEN p = comp(P, i);
      long e = sgn(p) < 0 ? 1 : (Z_abs_cmp_word(1, p) >= 0 ? 0 : Z_valuation(ak, p));
      if (e <= 0) continue;
      Q[++m] = (long)p;
      X[m] = (long)int_from_word(e);
    }
    set_lg(Q, (ulong)m + 1);
    set_lg(X, (ulong)m + 1);
    faK = make_mat2(Q, X);
  }
  GEN res = make_vec4(bas, d, k, idx);
  if (faK) res = make_vec2(res, faK);
  res = gc_result(av, res);
  if (faK) {
    *fa = comp(res, 2);
    res = comp(res, 1);
  }
  if (dx) *dx = comp(res, 2);
  if (dK) *dK = comp(res, 3);
  if (index) *index = comp(res, 4);
  return comp(res, 1);
}

void nfbasis_flagged(GEN x, long flag, GEN fa, GEN* bas, GEN* disc) {
  const ulong av = avma;
  if (typ(x) != t_POL) vesk_error(e_TYPE, "nfbasis");
  if (degpol(x) <= 0) vesk_error(40, "nfbasis");
  for (long i = 0; i <= degpol(x); i++)
    if (typ(pol_coef(x, i)) != t_INT) vesk_error(e_MISC, "polynomial not in Z[X] in %s", "nfbasis");
  GEN L;
  GEN y = pol_monic_rescale(x, &L);
  if (fa && gtestexact0(fa)) fa = nullptr;
  if (fa) {
    GEN D = ZX_discr(y);
    if (!sgn(D)) vesk_error(e_MISC, "reducible polynomial in allbase");
    fa = factorisation_for(fa, D);
  }
  long iflag = ((flag & 1) ? MAXORD_PARTIAL : 0) | ((flag & 2) ? MAXORD_ROUND2 : 0);
  GEN dK;
  GEN b = round4_driver(y, iflag, nullptr, &dK, nullptr, fa ? &fa : nullptr);
  if (L) b = map_components(b, [&](GEN P) { return RgX_xscale(P, L); });
  GEN r = gc_result(av, make_vec2(bas ? b : gen_0, disc ? dK : gen_0));
  if (bas) *bas = comp(r, 1);
  if (disc) *disc = comp(r, 2);
}

GEN nfbasis_wrapper(GEN x, long flag, GEN fa, GEN* disc) {
  GEN bas;
  nfbasis_flagged(x, flag, fa, &bas, disc);
  return bas;
}

GEN nfbasis(GEN x, long flag, GEN fa) {
  GEN bas;
  nfbasis_flagged(x, flag, fa, &bas, nullptr);
  return bas;
}

GEN nfdisc(GEN x, long flag, GEN fa) {
  GEN d;
  nfbasis_flagged(x, flag, fa, nullptr, &d);
  return d;
}

// The older forms: the interpreter's flag word receives the discriminant.
static GEN basis_old(GEN x, long flag, GEN fa, long* d) {
  GEN bas, disc;
  nfbasis_flagged(x, flag, fa, &bas, &disc);
  if (d) *d = (long)disc;
  return bas;
}
GEN nfbasis_old(GEN x, long* d) { return basis_old(x, 0, nullptr, d); }
GEN nfbasis2_old(GEN x, long* d) { return basis_old(x, 2, nullptr, d); }
GEN nfbasis_small_old(GEN x, long* d) { return basis_old(x, 1, nullptr, d); }
GEN nfbasis_factored_old(GEN x, GEN fa, long* d) { return basis_old(x, 0, fa, d); }
GEN nfdisc_old(GEN x) { return nfdisc(x, 0, nullptr); }
GEN nfdisc2_old(GEN x) { return nfdisc(x, 2, nullptr); }
GEN nfdisc_small_old(GEN x) { return nfdisc(x, 1, nullptr); }
GEN nfdisc_factored_old(GEN x, GEN fa) { return nfdisc(x, 0, fa); }

}  // namespace vesk
