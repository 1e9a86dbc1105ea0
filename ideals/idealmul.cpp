// Products, inverses, exact quotients and powers of ideals of every kind,
// with the archimedean parts of ideles carried along.
//
// Products never multiply two full HNF: one factor goes into two-element
// form [a, alpha] and the product is the HNF of the 2N columns a x_j and
// alpha x_j, taken modulo a x11 which the product contains.
#include <utility>

#include "arith/modular.h"
#include "ideals/ideals.h"
#include "kernel/int.h"
#include "linalg/linalg.h"
#include "polfactor/polfactor.h"
#include "polynomials/modp.h"
#include "polynomials/polynomials.h"

namespace vesk {

// ---------------------------------------------------------------------------
// Archimedean parts.

GEN arch_mul(GEN a, GEN b) {
  switch (typ(a)) {
    case t_COL: return archpart_mul(a, b);
    case t_MAT: return a == b ? factmat_pow(a, gen_2) : factmat_join(a, b);
    case t_POLMOD: return gtimes(a, b);
    default: return a == b ? gmul2n(a, 1) : gplus(a, b);
  }
}

GEN arch_inv(GEN a) {
  switch (typ(a)) {
    case t_COL: return vec_inv_recursive(a);
    case t_MAT: return factmat_inv(a);
    case t_POLMOD: return inverse(a);
    default: return negation(a);
  }
}

GEN arch_pow(GEN a, GEN n) {
  switch (typ(a)) {
    case t_COL: return archpart_pow(a, n);
    case t_MAT: return factmat_pow(a, n);
    case t_POLMOD: return gpow_Z(a, n);
    default: return gtimes(n, a);
  }
}

namespace {

// [z, arch] when there is an archimedean part, z otherwise.
GEN with_arch(GEN z, GEN arch) { return arch ? make_vec2(z, arch) : z; }

GEN arch_of_product(GEN ax, GEN ay) {
  if (ax && ay) return arch_mul(ax, ay);
  if (ax) return gdup(ax);
  return ay ? gdup(ay) : nullptr;
}

// The element x as a column, or the rational it stands for.
GEN elt_col_or_scalar(GEN nf, GEN x) {
  x = algtobasis_i(nf, x);
  if (typ(x) == t_COL && vec_tail_is_zero(x)) return comp(x, 1);
  return x;
}

bool is_zero_hnf(GEN x) { return lg(x) == 1 || gtestzero(mcoef(x, 1, 1)); }

// The primes of step 3: [p M | M A] with M, A the multiplication matrices.
GEN principal_times_prime(GEN nf, GEN x, GEN pr) {
  GEN M = eltmul_matrix(nf, x);
  GEN A = gtimes(M, eltmul_matrix(nf, pr_get_gen(pr)));
  return ideal_gens_to_hnf(nf, concat_two(gtimes(pr_get_p(pr), M), A));
}

GEN principal_times_matrix(GEN nf, GEN x, GEN y) {
  x = elt_col_or_scalar(nf, x);
  if (typ(x) != t_COL) return gtimes(gsigne(x) < 0 ? negation(x) : x, y);
  return ideal_gens_to_hnf(nf, element_mulvec(nf, x, y));
}

// y an HNF (fractional allowed), pr a prime: y's content apart, the
// primitive part times pr in two-element form.
GEN prime_times_hnf(GEN nf, GEN pr, GEN y) {
  if (is_zero_hnf(y)) return y;
  GEN c;
  y = Q_split_content(y, &c);
  GEN z = ideal_mul_twoelt(nf, y, pr);
  return c ? gtimes(c, z) : z;
}

// The product of x and y of kinds tx <= ty.
GEN mul_kinds(GEN nf, GEN x, long tx, GEN y, long ty) {
  if (tx == id_principal && typ(x) == t_POLMOD) checknfpolmod(nf, x, "idealmul");
  if (ty == id_principal && typ(y) == t_POLMOD) checknfpolmod(nf, y, "idealmul");
  if (tx == id_principal) {
    if (ty == id_principal) return idealhermite_nocheck(nf, element_mul(nf, x, y));
    if (ty == id_prime) return principal_times_prime(nf, x, y);
    return principal_times_matrix(nf, x, y);
  }
  if (tx == id_prime) {
    y = ty == id_prime ? pr_to_hnf(nf, y) : ideal_gens_to_hnf(nf, y);
    return prime_times_hnf(nf, x, y);
  }
  return ideal_mul_matrices(nf, x, y);
}

}  // namespace

GEN idealmul(GEN nf, GEN x, GEN y) {
  nf = checknf(nf);
  ulong av = avma;
  GEN ax, ay;
  long tx = idealtyp(&x, &ax), ty = idealtyp(&y, &ay);
  if (tx > ty) {
    std::swap(x, y);
    std::swap(tx, ty);
    std::swap(ax, ay);
  }
  GEN z = mul_kinds(nf, x, tx, y, ty);
  return gc_result(av, with_arch(z, arch_of_product(ax, ay)));
}

GEN idealmulred(GEN nf, GEN x, GEN y, long prec) {
  ulong av = avma;
  return gc_result(av, idealred(nf, idealmul(nf, x, y), nullptr, prec));
}

GEN idealmul0(GEN nf, GEN x, GEN y, long flag, long prec) {
  return flag ? idealmulred(nf, x, y, prec) : idealmul(nf, x, y);
}

GEN element_mulvec(GEN nf, GEN x, GEN v) {
  if (typ(x) == t_COL && vec_tail_is_zero(x)) x = comp(x, 1);
  long l = lg(v);
  GEN z = alloc_typed((ulong)l, typ(v));
  if (typ(x) != t_COL) {
    if (gtestone(x)) {
      for (long i = 1; i < l; i++) z[i] = v[i];
    } else if (gtestequal_sword(-1, x)) {
      for (long i = 1; i < l; i++) z[i] = (long)negation(comp(v, i));
    } else {
      for (long i = 1; i < l; i++) z[i] = (long)gtimes(x, comp(v, i));
    }
    return z;
  }
  GEN M = eltmul_matrix(nf, x);
  for (long i = 1; i < l; i++) z[i] = (long)gtimes(M, comp(v, i));
  return z;
}

GEN ideal_mul_twoelt(GEN nf, GEN x, GEN y) {
  ulong av = avma;
  long n = nf_get_degree(nf);
  GEN a = comp(y, 1), alpha = comp(y, 2);
  if (is_zero_hnf(x)) return gdup(x);
  GEN acol = typ(alpha) == t_MAT ? comp(alpha, 1) : alpha;
  if (typ(acol) != t_COL || vec_tail_is_zero(acol)) {
    GEN a1 = typ(acol) == t_COL ? comp(acol, 1) : acol;
    return gc_result(av, gtimes(gcd(a, a1), x));
  }
  GEN z = alloc_typed((ulong)(2 * n) + 1, t_MAT);
  for (long j = 1; j <= n; j++) {
    GEN xj = comp(x, j);
    z[j] = (long)(typ(alpha) == t_MAT ? gtimes(alpha, xj) : element_muli(nf, alpha, xj));
    z[n + j] = (long)gtimes(a, xj);
  }
  return gc_result(av, mathnfmodid(z, Z_mul(a, mcoef(x, 1, 1))));
}

GEN ideal_mul_hnf(GEN nf, GEN x, GEN y) {
  ulong av = avma;
  GEN ax = nullptr, ay = nullptr;
  if (typ(x) == t_VEC) {
    ax = comp(x, 2);
    x = comp(x, 1);
  }
  if (typ(y) == t_VEC && lg(y) == 3 && typ(comp(y, 1)) != t_INT) {
    ay = comp(y, 2);
    y = comp(y, 1);
  }
  GEN z;
  if (typ(y) == t_VEC) {
    z = ideal_mul_twoelt(nf, x, y);
  } else if (is_zero_hnf(x) || is_zero_hnf(y)) {
    z = is_zero_hnf(x) ? gdup(x) : gdup(y);
  } else if (Z_cmp(mcoef(x, 1, 1), mcoef(y, 1, 1)) < 0) {
    z = gtestone(mcoef(x, 1, 1)) ? gdup(y) : ideal_mul_twoelt(nf, y, ideal_two_elt_hnf(nf, x));
  } else {
    z = gtestone(mcoef(y, 1, 1)) ? gdup(x) : ideal_mul_twoelt(nf, x, ideal_two_elt_hnf(nf, y));
  }
  return gc_result(av, with_arch(z, arch_of_product(ax, ay)));
}

GEN ideal_mul_matrices(GEN nf, GEN x, GEN y) {
  ulong av = avma;
  long n = nf_get_degree(nf);
  GEN cx, cy;
  x = Q_split_content(x, &cx);
  y = Q_split_content(y, &cy);
  GEN c = cx ? (cy ? gtimes(cx, cy) : cx) : cy, z;
  // Small generating sets are multiplied column by column only where each
  // spans its ideal over Z (degree 2); in higher degree a matrix of fewer
  // than N columns gives Z_K-generators, whose products over Z would span
  // too little, so it goes through its HNF.
  if (n == 2 && (lg(x) < 4 || lg(y) < 4)) {
    long kx = lg(x) - 1, ky = lg(y) - 1;
    z = alloc_typed((ulong)(kx * ky) + 1, t_MAT);
    for (long i = 1; i <= kx; i++)
      for (long j = 1; j <= ky; j++) z[(i - 1) * ky + j] = (long)element_muli(nf, comp(x, i), comp(y, j));
    if (vec_tail_is_zero(comp(x, 1)) && vec_tail_is_zero(comp(y, 1))) {
      z = mathnfmodid(z, Z_mul(mcoef(x, 1, 1), mcoef(y, 1, 1)));
    } else {
      GEN D = matdetint(z);
      z = sgn(D) ? mathnfmod(z, D) : mathnf(z, 0);
    }
  } else {
    if (!is_triangular_hnf(x, n) || typ(mcoef(x, 1, 1)) != t_INT) x = ideal_gens_to_hnf(nf, x);
    if (!is_triangular_hnf(y, n) || typ(mcoef(y, 1, 1)) != t_INT) y = ideal_gens_to_hnf(nf, y);
    if (lg(x) == 1 || lg(y) == 1) return gc_result(av, alloc_typed(1, t_MAT));
    z = ideal_mul_hnf(nf, x, y);
  }
  if (c) z = gtimes(c, z);
  return gc_result(av, z);
}

// ---------------------------------------------------------------------------
// Inverses and quotients.

GEN ideal_inv_hnf(GEN nf, GEN x) {
  ulong av = avma;
  GEN d;
  GEN y = Q_kill_denom(x, &d);
  if (lg(y) == 1 || !sgn(mcoef(y, 1, 1))) vesk_error(e_MISC, "cannot invert zero ideal");
  GEN y11 = mcoef(y, 1, 1);
  // y^-1 is y11 / (dual of y times the scaled codifferent), the dual lattice
  // being solved for through the trace form's scaled inverse.
  GEN J = ideal_mul_hnf(nf, y, nf_get_codiff2(nf));
  GEN X = shallowtrans(hnf_solve_scaled(J, nf_get_TI(nf), y11));
  GEN H = mathnfmodid(X, y11);
  GEN s = d ? gquotient(d, y11) : inverse(y11);
  return gc_result(av, gtimes(s, H));
}

GEN idealinv(GEN nf, GEN x) {
  nf = checknf(nf);
  ulong av = avma;
  long n = nf_get_degree(nf);
  GEN arch, z;
  switch (idealtyp(&x, &arch)) {
    case id_prime: {
      GEN p = pr_get_p(x);
      z = gquotient(mathnfmodid(eltmul_matrix(nf, pr_get_b(x)), p), p);
      break;
    }
    case id_principal:
      if (typ(x) == t_INT || typ(x) == t_FRAC) {
        z = idealhermite_nocheck(nf, inverse(x));
        break;
      }
      // A polmod of another field would be inverted as if it were of nf's.
      if (typ(x) == t_POLMOD) x = checknfpolmod(nf, x, "idealinv");
      if (typ(x) == t_COL) x = basis_to_pol(nf, x);
      if (typ(x) == t_POL && degpol(x) <= 0) x = lg(x) == 2 ? gen_0 : pol_coef(x, 0);
      if (typ(x) != t_POL) {
        z = inverse(x);
        break;
      }
      if (varn(x) != nf_get_varn(nf)) vesk_error(e_MISC, "incompatible variables in idealinv");
      if (degpol(x) >= n) x = gremainder(x, nf_get_pol(nf));
      z = idealhermite_nocheck(nf, QXQ_inv(x, nf_get_pol(nf)));
      break;
    default:
      // A square matrix that is not triangular is no HNF: the inverse is
      // read off the HNF's diagonal and the dual basis.
      x = ideal_to_hnf_unless_triangular(nf, x);
      if (lg(x) != n + 1) vesk_error(e_CONSIST, "idealinv");
      z = ideal_inv_hnf(nf, x);
  }
  return gc_result(av, with_arch(z, arch ? arch_inv(arch) : nullptr));
}

GEN idealdivexact(GEN nf, GEN x, GEN y) {
  nf = checknf(nf);
  ulong av = avma;
  GEN x0 = x;
  GEN hx = idealhermite_nocheck(nf, x), hy = idealhermite_nocheck(nf, y);
  GEN c = lg(hy) == 1 ? gen_0 : Q_content(hy);
  if (gtestzero(c)) vesk_error(e_MISC, "cannot invert zero ideal");
  GEN xp = gquotient(hx, c), yp = gquotient(hy, c);
  GEN Nx = idealnorm(nf, xp);
  if (!sgn(Nx)) {
    avma = av;
    return gdup(x0);
  }
  GEN Ny = idealnorm(nf, yp), q;
  if (typ(Nx) != t_INT || typ(Ny) != t_INT || !gtestone(Q_denom(xp)) || !Z_divides(Nx, Ny, &q))
    vesk_error(e_MISC, "quotient not integral in idealdivexact");
  // Nz: the part of Ny that shares nothing with the norm of the quotient;
  // the quotient is then x + (Nx/Nz) Z_K divided by y + (Ny/Nz) Z_K.
  GEN Nz = Ny;
  for (;;) {
    GEN g = Z_gcd(Nz, Z_divexact(Nx, Nz));
    if (gtestone(g)) break;
    Nz = Z_divexact(Nz, g);
  }
  GEN X = mathnfmodid(xp, Z_divexact(Nx, Nz));
  if (Z_equal(Nz, Ny)) return gc_result(av, X);
  GEN Y = mathnfmodid(yp, Z_divexact(Ny, Nz));
  return gc_result(av, ideal_mul_matrices(nf, X, ideal_inv_hnf(nf, Y)));
}

GEN idealdiv(GEN nf, GEN x, GEN y) {
  ulong av = avma;
  return gc_result(av, idealmul(nf, x, idealinv(nf, y)));
}

GEN idealdiv0(GEN nf, GEN x, GEN y, long flag) {
  switch (flag) {
    case 0: return idealdiv(nf, x, y);
    case 1: return idealdivexact(nf, x, y);
    default: vesk_error(e_FLAG, "idealdiv");
  }
}

// ---------------------------------------------------------------------------
// Powers.

GEN idealpow(GEN nf, GEN x, GEN n) {
  if (typ(n) != t_INT) vesk_error(e_MISC, "non-integral exponent in idealpow");
  nf = checknf(nf);
  ulong av = avma;
  long N = nf_get_degree(nf), s = sgn(n);
  GEN arch, z;
  long kind = idealtyp(&x, &arch);
  if (!s) {
    z = matid(N);
  } else if (kind == id_principal) {
    if (typ(x) == t_POL) x = mod(x, nf_get_pol(nf));
    else if (typ(x) == t_COL) x = basis_to_polmod(nf, x);
    else if (typ(x) == t_POLMOD) checknfpolmod(nf, x, "idealpow");
    z = idealhermite_nocheck(nf, gpow_Z(x, n));
  } else if (kind == id_prime) {
    GEN d;
    GEN q = idealpowprime_spec(nf, x, n, &d);
    z = mathnfmodid(eltmul_matrix(nf, pr_get_gen(q)), pr_get_p(q));
    if (d) z = gquotient(z, d);
  } else if (Z_equal_sword(1, n)) {
    z = gdup(x);
  } else if (Z_equal_sword(-1, n)) {
    z = idealinv(nf, x);
  } else {
    GEN m = s < 0 ? negation(n) : n, c;
    GEN y = Q_split_content(ideal_to_hnf_unless_triangular(nf, x), &c);
    if (lg(y) != N + 1 || !sgn(mcoef(y, 1, 1))) {
      if (s < 0) vesk_error(e_MISC, "cannot invert zero ideal");
      z = gdup(y);
    } else {
      // (a, alpha)^m = (a^m, alpha^m): each valuation is a minimum.
      GEN two = ideal_two_elt_hnf(nf, y);
      GEN am = gpow_Z(comp(two, 1), m);
      z = mathnfmodid(eltmul_matrix(nf, element_pow(nf, comp(two, 2), m)), am);
      if (s < 0) z = ideal_inv_hnf(nf, z);
      if (c) z = gtimes(gpow_Z(c, n), z);
    }
  }
  return gc_result(av, with_arch(z, arch ? arch_pow(arch, n) : nullptr));
}

GEN idealpow_long(GEN nf, GEN x, long n) {
  ulong av = avma;
  return gc_result(av, idealpow(nf, x, int_from_word(n)));
}

namespace {

struct powred_data {
  GEN nf;
  GEN x;
  long prec;
};

GEN powred_sqr(void* data, GEN y) {
  auto* D = (powred_data*)data;
  return idealred(D->nf, idealmul(D->nf, y, y), nullptr, D->prec);
}

GEN powred_mul(void* data, GEN y, GEN x) {
  auto* D = (powred_data*)data;
  return idealred(D->nf, idealmul(D->nf, y, x), nullptr, D->prec);
}

}  // namespace

GEN idealpowred(GEN nf, GEN x, GEN n, long prec) {
  if (typ(n) != t_INT) vesk_error(e_MISC, "non-integral exponent in idealpowred");
  if (!sgn(n)) return idealpow(nf, x, n);
  nf = checknf(nf);
  ulong av = avma;
  powred_data D{nf, x, prec};
  GEN m = sgn(n) < 0 ? negation(n) : n;
  GEN y = leftright_pow_sm(x, m, &D, powred_sqr, powred_mul);
  if (sgn(n) < 0) y = idealred(nf, idealinv(nf, y), nullptr, prec);
  else if (Z_equal_sword(1, n)) y = idealred(nf, y, nullptr, prec);
  return gc_result(av, y);
}

GEN idealpow0(GEN nf, GEN x, GEN n, long flag, long prec) {
  return flag ? idealpowred(nf, x, n, prec) : idealpow(nf, x, n);
}

GEN ideal_factorback(GEN nf, GEN L, GEN e) {
  nf = checknf(nf);
  ulong av = avma;
  long l = lg(L);
  if (l == 1) return matid(nf_get_degree(nf));
  GEN z = idealpow(nf, comp(L, 1), comp(e, 1));
  for (long i = 2; i < l; i++)
    if (sgn(comp(e, i))) z = ideal_mul_prpow(nf, z, comp(L, i), comp(e, i));
  return gc_result(av, z);
}

static GEN ideal_mul_cb(void* nf, GEN x, GEN y) { return idealmul((GEN)nf, x, y); }
static GEN ideal_pow_cb(void* nf, GEN x, GEN n) { return idealpow((GEN)nf, x, n); }

GEN factorback_nf(GEN fa, GEN e, GEN nf) {
  if (!nf) return factorback(fa, e, nullptr);
  nf = checknf(nf);
  return factorback_aux(fa, e, ideal_mul_cb, ideal_pow_cb, nf);
}

}  // namespace vesk
