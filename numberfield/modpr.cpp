// The residue field Z_K/pr = F_q of a prime ideal as a map: a matrix from
// the coordinates of an integral element to its residue (an integer for
// q = p, else a polynomial modulo T_pr), the element tau that clears a
// denominator p^v without changing the residue, and, when p divides the
// index, the lifts of the powers of the chosen generator of F_q.
#include <numeric>

#include "arith/primality.h"
#include "ideals/ideals.h"
#include "kernel/int.h"
#include "linalg/linalg.h"
#include "numberfield/numberfield.h"
#include "polfactor/polfactor.h"
#include "polynomials/modp.h"
#include "polynomials/polynomials.h"

namespace vesk {

namespace {

GEN col_mod(GEN x, GEN p) {
  return map_components(x, [&](GEN c) { return Z_mod(c, p); });
}

// The first n coefficients of x (constant first) as a column.
GEN coeff_col(GEN x, long n) {
  GEN z = zero_col(n);
  if (typ(x) != t_POL) {
    z[1] = (long)x;
    return z;
  }
  for (long i = 0; i < n && i + 2 < lg(x); i++) z[i + 1] = (long)comp(x, i + 2);
  return z;
}

// The residue coordinates read as a polynomial in variable v.
GEN col_to_residue(GEN y, long v) {
  GEN r = vec_to_pol_low(y, v);
  return r;
}

// The order of v under F (at most f): the least k < f with F^k v = v.
long frobenius_order(GEN F, GEN v, GEN p, long f) {
  GEN w = v;
  for (long k = 1; k < f; k++) {
    w = FpM_mulcol(F, w, p);
    if (gtestequal(w, v)) return k;
  }
  return f;
}

// The column of n rows with the entries of the f-vector x at the rows c.
GEN place_rows(GEN x, GEN c, long n) {
  GEN z = zero_col(n);
  for (long k = 1; k < lg(c); k++) z[c[k]] = (long)comp(x, k);
  return z;
}

}  // namespace

GEN primedec_helper_vec(GEN H) {
  long n = lg(H) - 1;
  GEN p = mcoef(H, 1, 1);
  GEN v = alloc_typed((ulong)n + 1, t_VEC);
  v[1] = (long)gen_1;
  for (long j = 2; j <= n; j++) {
    GEN h = mcoef(H, 1, j);
    v[j] = (long)(sgn(h) ? Z_sub(p, h) : gen_0);
  }
  return v;
}

GEN matrix_primitive_cols(GEN V, GEN T, GEN p) {
  long l = lg(V), f = degpol(T);
  GEN B = alloc_typed((ulong)l, t_MAT);
  for (long k = 1; k < l; k++) {
    GEN w = comp(V, k);
    if (typ(w) != t_POL) {
      B[k] = (long)coeff_col(w, f);
      continue;
    }
    // The content is reduced on its own: a denominator prime to p then
    // costs one inverse instead of fractions in every coefficient.
    GEN cc;
    GEN prim = Q_split_content(w, &cc);
    GEN r = FpX_euclid(FpX_modp(prim, p), T, p, DIV_REM);
    if (cc) r = FpX_scale(r, Rg_to_Fp(cc, p), p);
    B[k] = (long)coeff_col(r, f);
  }
  return B;
}

GEN modpr_tau(GEN nf, GEN pr) {
  ulong av = avma;
  GEN p = pr_get_p(pr);
  GEN t = col_mod(pr_complement_elt(nf, pr), p);
  GEN I = mathnfmodid(eltmul_matrix(nf, t), p);
  GEN u = idealaddtoone_i(nf, pr, I);
  GEN tau = negation(u);
  tau[1] = (long)Z_sub(gen_1, comp(u, 1));
  return gc_result(av, tau);
}

GEN modprinit(GEN nf, GEN pr, long zk) {
  nf = checknf(nf);
  check_prime_record(pr);
  GEN fz = pr_get_f(pr);
  if (typ(fz) != t_INT || lgefint(fz) > 3 || sgn(fz) < 0) vesk_error(e_ITOS);
  ulong av = avma;
  long n = nf_get_degree(nf), f = int_to_word(fz);
  GEN p = pr_get_p(pr);
  GEN H = pr_to_hnf(nf, pr);
  GEN tau = zk ? gen_0 : modpr_tau(nf, pr);
  if (f == 1) return gc_result(av, make_typed3(t_COL, tau, primedec_helper_vec(H), pr));
  GEN c = alloc_typed((ulong)f + 1, t_VECSMALL);
  for (long j = 1, k = 0; j <= n; j++)
    if (!Z_equal_sword(1, mcoef(H, j, j))) {
      if (k == f) vesk_error(e_MISC, "incorrect prime ideal");
      c[++k] = j;
    }
  GEN L = alloc_typed((ulong)n + 1, t_MAT);
  for (long j = 1, k = 1; j <= n; j++) {
    if (k <= f && c[k] == j) {
      L[j] = (long)unit_col(f, k++);
      continue;
    }
    GEN col = alloc_typed((ulong)f + 1, t_COL);
    for (long r = 1; r <= f; r++) col[r] = (long)Z_mod(negation(mcoef(H, c[r], j)), p);
    L[j] = (long)col;
  }
  GEN T = nf_get_pol(nf), zkb = nf_get_zk(nf);
  long v = varn(T);
  if (sgn(Z_mod(nf_get_index(nf), p))) {
    GEN Tpr = f == n ? T : Q_strip_content(basis_to_pol(nf, pr_get_gen(pr)));
    Tpr = FpX_make_monic(FpX_modp(Tpr, p), p);
    GEN V = alloc_typed((ulong)f + 1, t_VEC);
    for (long k = 1; k <= f; k++) V[k] = (long)comp(zkb, c[k]);
    GEN B = matrix_primitive_cols(V, Tpr, p);
    GEN z = alloc_typed(5, t_COL);
    z[1] = (long)tau;
    z[2] = (long)FpM_product(B, L, p);
    z[3] = (long)pr;
    z[4] = (long)Tpr;
    return gc_result(av, z);
  }
  // p divides the index: a generator alpha of F_q over F_p, found among
  // the basis vectors of the quotient by the orders of the Frobenius.
  GEN alpha;
  if (word_isprime((ulong)f)) {
    alpha = unit_col(f, 2);
  } else {
    GEN F = alloc_typed((ulong)f + 1, t_MAT);
    for (long k = 1; k <= f; k++)
      F[k] = (long)FpM_mulcol(L, element_powid_mod_p(nf, c[k], p, p), p);
    alpha = unit_col(f, 2);
    long o = frobenius_order(F, alpha, p, f);
    for (long j = 3; j <= f && o < f; j++) {
      GEN beta = unit_col(f, j);
      long o2 = frobenius_order(F, beta, p, f);
      long l = std::lcm(o, o2);
      if (l != o) {
        if (l == o2) {
          alpha = beta;
        } else {
          for (long guard = 0; frobenius_order(F, alpha, p, f) != l; guard++) {
            if (guard > f * f + 16) vesk_error(e_MISC, "incorrect prime ideal");
            alpha = col_mod(gplus(alpha, beta), p);
          }
        }
        o = l;
      }
    }
  }
  GEN A = place_rows(alpha, c, n);
  GEN N = alloc_typed((ulong)f + 1, t_MAT);
  for (long k = 1; k <= f; k++) N[k] = (long)FpM_mulcol(L, col_mod(element_mulid(nf, A, c[k]), p), p);
  GEN pw = alloc_typed((ulong)f + 3, t_MAT);
  pw[1] = (long)unit_col(f, 1);
  pw[2] = (long)comp(N, 1);
  for (long j = 3; j <= f + 2; j++) pw[j] = (long)FpM_mulcol(N, comp(pw, j - 1), p);
  GEN dep = FpM_onedep(pw, p);
  if (!dep) vesk_error(e_MISC, "incorrect prime ideal");
  GEN Tpr = FpX_make_monic(vec_to_pol_low(dep, v), p);
  GEN Q = vec_slice(pw, 1, f);
  GEN Qi = FpM_inverse(Q, p);
  if (!Qi) vesk_error(e_MISC, "incorrect prime ideal");
  GEN lifts = alloc_typed((ulong)f + 1, t_VEC);
  for (long k = 1; k <= f; k++) lifts[k] = (long)basis_to_pol(nf, place_rows(comp(Q, k), c, n));
  GEN z = alloc_typed(6, t_COL);
  z[1] = (long)tau;
  z[2] = (long)FpM_product(Qi, L, p);
  z[3] = (long)pr;
  z[4] = (long)Tpr;
  z[5] = (long)lifts;
  return gc_result(av, z);
}

GEN nfmodprinit(GEN nf, GEN pr) { return modprinit(nf, pr, 0); }
GEN modpr_build(GEN nf, GEN pr) { return modprinit(nf, pr, 1); }

void check_modpr(GEN x) {
  if (typ(x) != t_COL || lg(x) < 4) vesk_error(e_MISC, "incorrect modpr format");
  GEN pr = comp(x, 3);
  if (typ(pr) != t_VEC || lg(pr) != PR_LENGTH || typ(pr_get_gen(pr)) != t_COL)
    vesk_error(e_MISC, "incorrect prime ideal");
}

GEN zk_to_ff(GEN x, GEN modpr) {
  GEN pr = comp(modpr, 3), p = pr_get_p(pr), M = comp(modpr, 2);
  if (lg(modpr) == 4) {
    GEN s = gen_0;
    for (long j = 1; j < lg(x); j++) s = Z_add(s, Z_mul(comp(M, j), comp(x, j)));
    return Z_mod(s, p);
  }
  GEN y = FpM_mulcol(M, x, p);
  return col_to_residue(y, varn(comp(modpr, 4)));
}

GEN nf_to_ff(GEN nf, GEN x, GEN modpr) {
  ulong av = avma;
  GEN pr = comp(modpr, 3), p = pr_get_p(pr);
  if (typ(x) == t_POLMOD) x = comp(x, 2);
  switch (typ(x)) {
    case t_INT: case t_FRAC:
      return gc_result(av, Rg_to_Fp(x, p));
    case t_POL:
      x = pol_to_basis_mod(nf, x);
      break;
    case t_COL:
      break;
    default:
      vesk_error(e_TYPE, "nf_to_ff");
  }
  GEN d = Q_denom(x);
  if (!Z_equal_sword(1, d)) {
    long v = Z_valuation(d, p);
    if (v > 0) {
      GEN tau = comp(modpr, 1);
      if (typ(tau) == t_INT && !sgn(tau)) vesk_error(e_MISC, "modpr initialized for integers only!");
      x = element_mul(nf, x, element_pow(nf, tau, int_from_word(v)));
    }
  }
  GEN c;
  x = Q_split_content(x, &c);
  if (c) x = gtimes(Rg_to_Fp(c, p), x);
  x = col_mod(x, p);
  return gc_result(av, zk_to_ff(x, modpr));
}

GEN modpr_basis_change(GEN y, GEN modpr) {
  if (lg(modpr) < 6) return y;
  GEN lifts = comp(modpr, 5);
  if (typ(y) != t_POL) return gtimes(y, comp(lifts, 1));
  GEN s = gen_0;
  for (long k = 0; k + 2 < lg(y); k++) s = gplus(s, gtimes(comp(y, k + 2), comp(lifts, k + 1)));
  return s;
}

GEN nfeltreducemodpr(GEN nf, GEN a, GEN modpr) {
  nf = checknf(nf);
  check_modpr(modpr);
  check_prime_record(comp(modpr, 3));
  ulong av = avma;
  long n = nf_get_degree(nf);
  a = algtobasis_i(nf, a);
  GEN r = modpr_basis_change(nf_to_ff(nf, a, modpr), modpr);
  GEN z = typ(r) == t_POL ? pol_to_basis_mod(nf, r) : algtobasis_i(nf, r);
  if (typ(z) != t_COL) {
    GEN s = zero_col(n);
    s[1] = (long)z;
    z = s;
  }
  return gc_result(av, z);
}

namespace {

GEN modpr_fetch(GEN nf, GEN* x, GEN* T, GEN* p, long zk) {
  GEN modpr = *x;
  if (typ(modpr) != t_COL) modpr = modprinit(nf, modpr, zk);
  else check_modpr(modpr);
  // A map built for integers gets its tau in a copy rather than in place:
  // the map may be older on the stack than tau, and a collection between
  // the two would leave it pointing into freed space.
  if (!zk && typ(comp(modpr, 1)) == t_INT && !sgn(comp(modpr, 1))) {
    modpr = gdup_shallow(modpr);
    modpr[1] = (long)modpr_tau(nf, comp(modpr, 3));
  }
  *T = lg(modpr) > 4 ? comp(modpr, 4) : nullptr;
  *x = comp(modpr, 3);
  *p = pr_get_p(*x);
  return modpr;
}

}  // namespace

GEN modpr_get(GEN nf, GEN* x, GEN* T, GEN* p) { return modpr_fetch(nf, x, T, p, 0); }
GEN modpr_unpack(GEN nf, GEN* x, GEN* T, GEN* p) { return modpr_fetch(nf, x, T, p, 1); }

GEN nfX_to_ffX(GEN P, GEN nf, GEN modpr) {
  if (typ(P) != t_POL) return nf_to_ff(nf, P, modpr);
  ulong av = avma;
  GEN z = map_components(P, [&](GEN c) { return nf_to_ff(nf, c, modpr); });
  return gc_result(av, normalizepol(z));
}

GEN nfM_to_ffM(GEN M, GEN nf, GEN modpr) {
  long t = typ(M);
  if (t != t_VEC && t != t_COL && t != t_MAT) return nf_to_ff(nf, M, modpr);
  ulong av = avma;
  GEN z = t == t_MAT ? map_components(M, [&](GEN c) { return nfM_to_ffM(c, nf, modpr); })
                     : map_components(M, [&](GEN c) { return nf_to_ff(nf, c, modpr); });
  return gc_result(av, z);
}

GEN nfX_map_coeffs(GEN P, GEN modpr) {
  if (typ(P) != t_POL) return gdup(P);
  ulong av = avma;
  return gc_result(av, map_components(P, [&](GEN c) { return modpr_basis_change(c, modpr); }));
}

GEN modpr_basis_change_mat(GEN M, GEN modpr) {
  long t = typ(M);
  if (t != t_VEC && t != t_COL && t != t_MAT) return gdup(M);
  ulong av = avma;
  GEN z = map_components(M, [&](GEN c) {
    return t == t_MAT ? modpr_basis_change_mat(c, modpr) : modpr_basis_change(c, modpr);
  });
  return gc_result(av, z);
}

}  // namespace vesk
