// The decomposition of a rational prime p in Z_K: the Kummer-Dedekind
// factors of the defining polynomial mod p where they suffice, otherwise
// the splitting of Z_K/pZ_K by the Frobenius, one idempotent root at a
// time.  Each prime comes out as the record [p, a, e, f, b].
#include "arith/primality.h"
#include "generic/perm.h"
#include "kernel/int.h"
#include "linalg/linalg.h"
#include "numberfield/numberfield.h"
#include "polfactor/polfactor.h"
#include "polynomials/modp.h"
#include "polynomials/polynomials.h"

namespace vesk {

namespace {

[[noreturn]] void not_prime(GEN p) { vesk_error(e_MISC, "primedec: %Z is not prime", p); }

// The residue of x mod p in ]-p/2, p/2].
GEN Z_center_mod(GEN x, GEN p) {
  GEN r = Z_mod(x, p);
  return Z_cmp(Z_shift(r, 1), p) > 0 ? Z_sub(r, p) : r;
}
GEN col_center_mod(GEN x, GEN p) {
  long l = lg(x);
  GEN z = alloc_typed((ulong)l, t_COL);
  for (long i = 1; i < l; i++) z[i] = (long)Z_center_mod(comp(x, i), p);
  return z;
}
GEN pol_center_mod(GEN x, GEN p) {
  long l = lg(x);
  GEN z = alloc_typed((ulong)l, t_POL);
  z[1] = x[1];
  for (long i = 2; i < l; i++) z[i] = (long)Z_center_mod(comp(x, i), p);
  return RgX_renorm(z);
}

GEN one_col_mat(GEN c) {
  GEN z = alloc_typed(2, t_MAT);
  z[1] = (long)c;
  return z;
}
GEN scalar_col_fresh(GEN s, long n) {
  GEN z = zero_col(n);
  z[1] = (long)s;
  return z;
}

GEN mul_matrix_mod(GEN nf, GEN a, GEN p) { return FpM_modp(eltmul_matrix(nf, a), p); }

// The exact norm of an integral element: the determinant of its
// multiplication matrix.
GEN elt_norm(GEN nf, GEN a) { return det(eltmul_matrix(nf, a)); }

bool norm_too_divisible(GEN nf, GEN a, GEN p, long f) {
  GEN N = elt_norm(nf, a);
  return !sgn(N) || Z_valuation(N, p) > f;
}

GEN record(GEN p, GEN a, long e, long f, GEN b) {
  GEN pr = alloc_typed(PR_LENGTH, t_VEC);
  pr[PR_P] = (long)p;
  pr[PR_GEN] = (long)a;
  pr[PR_E] = (long)int_from_word(e);
  pr[PR_F] = (long)int_from_word(f);
  pr[PR_B] = (long)b;
  return pr;
}

// The subspace pr/pZ_K of F_p^n.
GEN record_subspace(GEN nf, GEN pr) {
  GEN p = pr_get_p(pr);
  return FpM_colimage(mul_matrix_mod(nf, pr_get_gen(pr), p), p);
}

// The record of the prime of the subspace H (an ideal of Z_K/pZ_K with a
// field as quotient), C spanning the product of the other primes mod p.
GEN record_from_subspace(GEN nf, GEN H, GEN C, GEN p) {
  long n = nf_get_degree(nf), r = lg(H) - 1, f = n - r;
  GEN y = FpM_invimage(concat_two(H, C), unit_col(n, 1), p);
  if (!y) not_prime(p);
  GEN a = zero_col(n);
  for (long j = 1; j <= r; j++)
    for (long i = 1; i <= n; i++)
      a[i] = (long)Z_add(comp(a, i), Z_mul(mcoef(H, i, j), comp(y, j)));
  a = col_center_mod(a, p);
  if (norm_too_divisible(nf, a, p, f)) {
    a = gdup(a);
    a[1] = (long)(sgn(comp(a, 1)) <= 0 ? Z_add(comp(a, 1), p) : Z_sub(comp(a, 1), p));
    bool ramified = !sgn(Z_mod(nf_get_disc(nf), p));
    if (ramified && norm_too_divisible(nf, a, p, f)) {
      GEN one_minus = gminus(unit_col(n, 1), a), found = nullptr;
      for (long j = 1; j <= r && !found; j++) {
        GEN c = col_center_mod(gplus(a, element_muli(nf, one_minus, comp(H, j))), p);
        if (!norm_too_divisible(nf, c, p, f)) found = c;
      }
      if (!found) not_prime(p);
      a = found;
    }
  }
  GEN b = FpM_onedep(mul_matrix_mod(nf, a, p), p);
  if (!b) not_prime(p);
  long e = 1;
  if (!sgn(Z_mod(nf_get_disc(nf), p))) e = 1 + zk_elt_val(nf, b, p, b, nullptr);
  return record(p, a, e, f, b);
}

// Z_K/H split along the roots of the minimal polynomial of a non-scalar
// element fixed by the Frobenius; the maximal subspaces go to L.
void split_by_frobenius(GEN nf, GEN Phi, GEN start, GEN p, GEN* L, long* nL) {
  long n = nf_get_degree(nf);
  GEN stack = alloc_typed((ulong)n + 2, t_VEC);
  long top = 0;
  stack[++top] = (long)start;
  // Each split adds at least one subspace; n bounds the number of primes.
  for (long guard = 0; top > 0; guard++) {
    if (guard > 4 * n * n + 16) not_prime(p);
    GEN H = comp(stack, top--);
    long r = lg(H) - 1, m = n - r;
    GEN B = FpM_suppl(concat_two(H, one_col_mat(unit_col(n, 1))), p);
    GEN Bi = FpM_inverse(B, p);
    if (!Bi) not_prime(p);
    GEN A = vec_slice(B, r + 1, n);
    GEN P = alloc_typed((ulong)n + 1, t_MAT);
    for (long j = 1; j <= n; j++) P[j] = (long)vec_slice(comp(Bi, j), r + 1, n);
    GEN K = FpM_ker(FpM_product(P, FpM_product(Phi, A, p), p), p);
    long d = lg(K) - 1;
    if (d <= 1) {
      (*L)[++*nL] = (long)H;
      continue;
    }
    // A kernel vector outside the span of 1 (which is always in the
    // kernel); taking one on that line would never split anything.
    GEN k = nullptr;
    for (long j = 1; j <= d && !k; j++) {
      GEN c = comp(K, j);
      for (long i = 2; i <= m; i++)
        if (sgn(Z_mod(comp(c, i), p))) { k = c; break; }
    }
    if (!k) not_prime(p);
    GEN alpha = FpM_mulcol(A, k, p);
    GEN Ma = mul_matrix_mod(nf, alpha, p);
    GEN N = FpM_product(P, FpM_product(Ma, A, p), p);
    GEN pw = alloc_typed((ulong)m + 3, t_MAT);
    pw[1] = (long)unit_col(m, 1);
    pw[2] = (long)comp(N, 1);
    for (long j = 3; j <= m + 2; j++) pw[j] = (long)FpM_mulcol(N, comp(pw, j - 1), p);
    GEN dep = FpM_onedep(pw, p);
    if (!dep) not_prime(p);
    GEN mu = vec_to_pol_low(dep, nf_get_varn(nf));
    if (typ(mu) != t_POL) not_prime(p);
    GEN roots = FpX_roots_main(mu, p);
    long nr = lg(roots) - 1;
    if (nr == 0) not_prime(p);
    GEN parts = alloc_typed((ulong)nr + 1, t_VEC);
    for (long j = 1; j <= nr; j++) {
      GEN S = FpM_modp(gminus(Ma, matscalar(comp(roots, j), n)), p);
      parts[j] = (long)FpM_colimage(concat_two(H, S), p);
    }
    for (long j = 1; j <= nr; j++) {
      if (nr == d) {
        (*L)[++*nL] = (long)comp(parts, j);
      } else {
        if (top + 1 >= lg(stack)) not_prime(p);
        stack[++top] = (long)comp(parts, j);
      }
    }
  }
}

}  // namespace

GEN primedec_from_factor(GEN nf, GEN g, long e, GEN p) {
  long n = nf_get_degree(nf), f = degpol(g);
  if (f == n) return record(p, scalar_col_fresh(p, n), e, f, unit_col(n, 1));
  GEN T = nf_get_pol(nf);
  GEN b = col_center_mod(pol_to_basis_mod(nf, FpX_euclid(FpX_modp(T, p), g, p, DIV_QUOT)), p);
  GEN a = pol_center_mod(g, p);
  if (e == 1) {
    GEN R = ZX_resultant_plain(T, a);
    if (!sgn(R) || Z_valuation(R, p) > f) {
      a = gdup(a);
      a[2] = (long)Z_add(comp(a, 2), p);
    }
  }
  return record(p, pol_to_basis_mod(nf, a), e, f, b);
}

GEN idealprimedec(GEN nf, GEN p) {
  if (typ(p) != t_INT) vesk_error(e_TYPE, "primedec");
  nf = checknf(nf);
  // A composite p would make the linear algebra below meaningless or send
  // the splitting round for ever: refuse it first.
  if (!is_prime_modulus(p)) not_prime(p);
  ulong av = avma;
  long n = nf_get_degree(nf);
  GEN T = nf_get_pol(nf);
  GEN F = FpX_factorization(T, p);
  if (lg(F) == 1) not_prime(p);
  GEN G = comp(F, 1), E = comp(F, 2);
  long k = lg(G) - 1, nL = 0;
  GEN L = alloc_typed((ulong)n + 1, t_VEC);
  if (sgn(Z_mod(nf_get_index(nf), p))) {
    for (long i = 1; i <= k; i++)
      L[++nL] = (long)primedec_from_factor(nf, comp(G, i), int_to_word(comp(E, i)), p);
  } else {
    GEN g = FpXV_prodtree(G, p);
    GEN h = FpX_euclid(FpX_modp(T, p), g, p, DIV_QUOT);
    GEN f0 = FpX_modp(gdivexact(gminus(gtimes(g, h), T), p), p);
    GEN u = nullptr;
    for (long i = 1; i <= k; i++) {
      GEN gi = comp(G, i);
      long ei = int_to_word(comp(E, i));
      bool resolved = ei == 1 || lg(FpX_euclid(f0, gi, p, DIV_REM)) > 2;
      if (resolved) {
        L[++nL] = (long)primedec_from_factor(nf, gi, ei, p);
      } else {
        u = u ? FpX_prod(u, gi, p) : gi;
      }
    }
    GEN Phi = alloc_typed((ulong)n + 1, t_MAT);
    for (long j = 1; j <= n; j++) Phi[j] = (long)element_powid_mod_p(nf, j, p, p);
    GEN M = Phi, q = p;
    while (Z_cmp_sword(n, q) > 0) {
      q = Z_mul(q, p);
      M = FpM_product(M, Phi, p);
    }
    GEN R = FpM_ker(M, p);
    Phi = FpM_modp(gminus(Phi, matid(n)), p);
    GEN start;
    if (!nL) {
      start = R;
    } else {
      if (!u) not_prime(p);
      start = FpM_colimage(concat_two(mul_matrix_mod(nf, pol_to_basis_mod(nf, u), p), R), p);
    }
    split_by_frobenius(nf, Phi, start, p, &L, &nL);
  }
  // Subspaces become records; each needs the intersection of the others.
  GEN S = alloc_typed((ulong)nL + 1, t_VEC);
  for (long i = 1; i <= nL; i++) {
    GEN x = comp(L, i);
    S[i] = (long)(typ(x) == t_VEC ? record_subspace(nf, x) : x);
  }
  GEN res = alloc_typed((ulong)nL + 1, t_VEC);
  for (long i = 1; i <= nL; i++) {
    GEN x = comp(L, i);
    if (typ(x) == t_VEC) {
      res[i] = (long)x;
      continue;
    }
    GEN C = nullptr;
    for (long j = 1; j <= nL; j++)
      if (j != i) C = C ? FpM_intersect(C, comp(S, j), p) : comp(S, j);
    if (!C) C = matid(n);
    res[i] = (long)record_from_subspace(nf, x, C, p);
  }
  long s = 0;
  for (long i = 1; i <= nL; i++) {
    GEN pr = comp(res, i);
    s += int_to_word(pr_get_e(pr)) * int_to_word(pr_get_f(pr));
  }
  if (s != n) not_prime(p);
  return gc_result(av, gen_sort_cmp(res, 0, cmp_primeideal_fa));
}

GEN pr_complement_elt(GEN nf, GEN pr) {
  long e = int_to_word(pr_get_e(pr));
  GEN t = element_pow(nf, pr_get_b(pr), pr_get_e(pr));
  if (e == 1) return t;
  ulong av = avma;
  GEN d = Z_pow_word(pr_get_p(pr), (ulong)(e - 1));
  return gc_result(av, map_components(t, [&](GEN c) { return Z_divexact(c, d); }));
}

}  // namespace vesk
