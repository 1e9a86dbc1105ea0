// Factorisation matrices of elements, norms of ideals, powers of prime
// ideals in two-element form and products with them, uniformisers, the
// test whether an object is an ideal, and intersections.
//
// P^n is never formed as a product: it is (p^ceil(n/e), a^n), and P^-n
// comes from b and exact powers of p.
#include <algorithm>
#include <vector>

#include "arith/modular.h"
#include "generic/perm.h"
#include "ideals/ideals.h"
#include "kernel/int.h"
#include "linalg/linalg.h"
#include "polynomials/polynomials.h"

namespace vesk {

// ---------------------------------------------------------------------------
// Factorisation matrices [g, e].

GEN factmat_single(GEN x, GEN e) { return make_mat2(make_col1(x), make_col1(e)); }

GEN factmat_from_columns(GEN g, GEN e) {
  GEN G = gdup_shallow(g), E = gdup_shallow(e);
  set_typ(G, t_COL);
  set_typ(E, t_COL);
  return make_mat2(G, E);
}

GEN factmat_join(GEN x, GEN y) {
  if (typ(y) != t_MAT) {
    if (lg(x) == 1) return factmat_single(gdup(y), gen_1);
    return make_mat2(concat_two(comp(x, 1), make_col1(gdup(y))), concat_two(comp(x, 2), make_col1(gen_1)));
  }
  if (lg(x) == 1) return gdup(y);
  if (lg(y) == 1) return gdup(x);
  return make_mat2(concat_two(comp(x, 1), comp(y, 1)), concat_two(comp(x, 2), comp(y, 2)));
}

GEN factmat_inv(GEN x) {
  if (lg(x) == 1) return x;
  return make_mat2(comp(x, 1), negation(comp(x, 2)));
}

GEN factmat_pow(GEN x, GEN n) {
  if (typ(x) != t_MAT) return factmat_single(x, n);
  if (lg(x) == 1) return x;
  return make_mat2(comp(x, 1), gtimes(n, comp(x, 2)));
}

namespace {

// The order of factmat_sort_merge: type codes first; polmods through
// their representatives as polynomials; polynomials by length, then from
// the leading coefficient down; everything else lexicographically.
GEN as_pol(GEN x) {
  if (typ(x) != t_POLMOD) return x;
  GEN r = comp(x, 2);
  return typ(r) == t_POL ? r : const_to_pol(r, varn(comp(x, 1)));
}

int coef_cmp(GEN a, GEN b) {
  if (typ(a) == t_INTMOD) a = comp(a, 2);
  if (typ(b) == t_INTMOD) b = comp(b, 2);
  return (int)lex(a, b);
}

int elt_cmp(GEN x, GEN y) {
  if (typ(x) != typ(y)) return typ(x) < typ(y) ? -1 : 1;
  if (typ(x) == t_POLMOD || typ(x) == t_POL) {
    x = as_pol(x);
    y = as_pol(y);
    if (lg(x) != lg(y)) return lg(x) < lg(y) ? -1 : 1;
    for (long i = lg(x) - 1; i >= 2; i--) {
      int c = coef_cmp(comp(x, i), comp(y, i));
      if (c) return c;
    }
    return 0;
  }
  return (int)lex(x, y);
}

}  // namespace

GEN factmat_sort_merge(GEN x) {
  if (lg(x) == 1) return x;
  ulong av = avma;
  GEN g = comp(x, 1), e = comp(x, 2);
  long l = lg(g);
  std::vector<long> order((size_t)(l - 1));
  for (long i = 0; i < l - 1; i++) order[(size_t)i] = i + 1;
  std::stable_sort(order.begin(), order.end(), [&](long a, long b) { return elt_cmp(comp(g, a), comp(g, b)) < 0; });
  std::vector<GEN> G, E;
  for (long i : order) {
    GEN gi = comp(g, i);
    if (!G.empty() && typ(G.back()) == typ(gi) && gtestequal(G.back(), gi)) {
      E.back() = gplus(E.back(), comp(e, i));
    } else {
      G.push_back(gi);
      E.push_back(comp(e, i));
    }
  }
  long k = 0;
  GEN Gc = alloc_typed(G.size() + 1, t_COL), Ec = alloc_typed(G.size() + 1, t_COL);
  for (size_t i = 0; i < G.size(); i++) {
    if (gtestzero(E[i])) continue;
    k++;
    Gc[k] = (long)G[i];
    Ec[k] = (long)E[i];
  }
  set_lg(Gc, k + 1);
  set_lg(Ec, k + 1);
  return gc_result(av, make_mat2(Gc, Ec));
}

GEN factmat_prime_product(GEN L) {
  ulong av = avma;
  GEN F = gen_1;
  for (long i = 1; i < lg(L); i++) {
    GEN p = pr_get_p(comp(L, i));
    if (!Z_divides(F, p, nullptr)) F = Z_mul(F, p);
  }
  return gc_result(av, F);
}

GEN factmat_arch(GEN nf, GEN x, long prec) {
  if (typ(x) != t_MAT) return get_arch(nf, x, prec);
  ulong av = avma;
  long ru = lg(nf_get_roots(nf)) - 1;
  if (lg(x) == 1) return zero_vec(ru);
  GEN g = comp(x, 1), e = comp(x, 2), s = nullptr;
  for (long i = 1; i < lg(g); i++) {
    GEN gi = comp(g, i);
    if (typ(gi) == t_COL) gi = Q_strip_content(gi);
    GEN t = gtimes(comp(e, i), get_arch(nf, gi, prec));
    s = s ? gplus(s, t) : t;
  }
  return gc_result(av, s);
}

GEN mul_nullable(GEN x, GEN y) {
  if (!x) return y;
  if (!y) return x;
  return gtimes(x, y);
}

GEN vec_inv_recursive(GEN x) {
  if (typ(x) >= t_POL && !is_leaf_type(typ(x))) return map_components(x, vec_inv_recursive);
  return inverse(x);
}

GEN vec_div_recursive(GEN x, GEN y) {
  if (typ(x) >= t_POL && !is_leaf_type(typ(x))) {
    long from = first_comp(typ(x));
    GEN z = alloc_typed((ulong)lg(x), typ(x));
    for (long i = 1; i < from; i++) z[i] = x[i];
    for (long i = from; i < lg(x); i++) z[i] = (long)vec_div_recursive(comp(x, i), comp(y, i));
    return z;
  }
  return gquotient(x, y);
}

// ---------------------------------------------------------------------------
// Norms.

GEN pr_norm(GEN pr) { return Z_pow_word(pr_get_p(pr), (ulong)int_to_word(pr_get_f(pr))); }

GEN idealnorm(GEN nf, GEN x) {
  nf = checknf(nf);
  ulong av = avma;
  long n = nf_get_degree(nf);
  GEN arch, y;
  switch (idealtyp(&x, &arch)) {
    case id_prime: return pr_norm(x);
    case id_matrix: {
      // Only a triangular matrix is read as an HNF: another square one
      // would give the product of an arbitrary diagonal.
      x = ideal_to_hnf_unless_triangular(nf, x);
      if (lg(x) != n + 1) return gen_0;
      y = gen_1;
      for (long i = 1; i <= n; i++) y = gtimes(y, mcoef(x, i, i));
      break;
    }
    default:
      if (typ(x) == t_POLMOD) checknfpolmod(nf, x, "idealnorm");
      x = algtobasis_i(nf, x);
      y = vec_tail_is_zero(x) ? gpow_word(comp(x, 1), n) : gnorm(basis_to_polmod(nf, x));
  }
  if (typ(y) == t_INT) {
    if (sgn(y) < 0) y = negation(y);
  } else if (typ(y) == t_FRAC) {
    y = gabs(y, 0);
  } else {
    vesk_error(e_TYPE, "idealnorm");
  }
  return gc_result(av, y);
}

// ---------------------------------------------------------------------------
// Prime powers.

GEN idealpowprime_spec(GEN nf, GEN P, GEN n, GEN* d) {
  if (!sgn(n)) vesk_error(e_MISC, "0th power in idealpowprime_spec");
  GEN z = gdup_shallow(P), p = pr_get_p(P);
  GEN m = sgn(n) < 0 ? negation(n) : n;
  *d = nullptr;
  bool one = Z_equal_sword(1, m);
  if (one && sgn(n) > 0) return z;
  if (one) {
    z[PR_GEN] = (long)pr_get_b(P);
    *d = p;
    return z;
  }
  GEN e = pr_get_e(P);
  GEN k = Z_div(Z_add(m, Z_sub_sword(e, 1)), e);  // ceil(m / e)
  GEN q = gpow_Z(p, k);
  z[PR_P] = (long)q;
  if (sgn(n) > 0) {
    z[PR_GEN] = (long)element_pow(nf, pr_get_gen(P), m);
  } else {
    GEN b = element_pow(nf, pr_get_b(P), m);
    z[PR_GEN] = (long)gdivexact(b, gpow_Z(p, Z_sub(m, k)));
    *d = q;
  }
  return z;
}

GEN ideal_mul_prpow(GEN nf, GEN x, GEN P, GEN n) {
  if (!sgn(n)) return x;
  ulong av = avma;
  long N = nf_get_degree(nf);
  if (int_to_word(pr_get_f(P)) == N) return gc_result(av, gtimes(gpow_Z(pr_get_p(P), n), x));
  GEN d, c;
  GEN q = idealpowprime_spec(nf, P, n, &d);
  GEN y = Q_split_content(x, &c);
  if (c && d) {
    c = gquotient(c, d);
    if (typ(c) == t_FRAC) {
      d = comp(c, 2);
      c = comp(c, 1);
    } else {
      d = nullptr;
    }
    if (gtestone(c)) c = nullptr;
  }
  GEN z = ideal_mul_twoelt(nf, y, make_vec2(pr_get_p(q), pr_get_gen(q)));
  if (c) z = gtimes(c, z);
  if (d) z = gquotient(z, d);
  return gc_result(av, z);
}

GEN ideal_div_prpow(GEN nf, GEN x, GEN P, GEN n) {
  ulong av = avma;
  return gc_result(av, ideal_mul_prpow(nf, x, P, negation(n)));
}

GEN pr_inv_p_hnf(GEN nf, GEN P) {
  ulong av = avma;
  return gc_result(av, mathnfmodid(eltmul_matrix(nf, pr_get_b(P)), pr_get_p(P)));
}

GEN unif_mod_fZ(GEN P, GEN F) {
  GEN p = pr_get_p(P), a = pr_get_gen(P);
  if (Z_equal(F, p)) return a;
  ulong av = avma;
  GEN Fp = Z_divexact(F, p);
  GEN q = gtestone(pr_get_e(P)) ? Z_mul(p, p) : p;
  GEN u, v;
  if (!gtestone(bezout(q, Fp, &u, &v))) vesk_error(e_BUG, "unif_mod_fZ");
  // Congruent to a modulo q and to 1 modulo F/p.
  GEN z = gtimes(Z_mul(v, Fp), a);
  z[1] = (long)gplus(comp(z, 1), Z_mul(u, q));
  return gc_result(av, z);
}

GEN coprime_part(GEN a, GEN b) {
  ulong av = avma;
  GEN g = Z_gcd(a, b);
  while (!gtestone(g)) {
    a = Z_divexact(a, g);
    g = Z_gcd(a, g);
  }
  return gc_result(av, a);
}

// ---------------------------------------------------------------------------
// The test, and intersections.

namespace {

long matrix_is_ideal(GEN nf, GEN x) {
  long n = nf_get_degree(nf), k = lg(x) - 1;
  if (!k) return 1;
  if (k != n) return 0;
  for (long j = 1; j <= n; j++) {
    GEN c = comp(x, j);
    if (typ(c) != t_COL || lg(c) != n + 1) return 0;
    for (long i = 1; i <= n; i++)
      if (typ(comp(c, i)) != t_INT && typ(comp(c, i)) != t_FRAC) return 0;
  }
  x = Q_strip_content(x);
  for (long j = 1; j <= n; j++) {
    for (long i = 1; i <= n; i++) {
      GEN e = mcoef(x, i, j);
      if (typ(e) != t_INT || (i > j && sgn(e)) || (i == j && sgn(e) <= 0)) return 0;
    }
  }
  // The lattice must be stable under the basis: x_j w_i inside it.
  GEN tab = nf_get_multable(nf);
  for (long j = 1; j <= n; j++)
    for (long i = 2; i <= n; i++)
      if (!hnf_invimage(x, element_mulid(tab, comp(x, j), i))) return 0;
  return 1;
}

}  // namespace

long nfisideal(GEN nf, GEN x) {
  nf = checknf(nf);
  ulong av = avma;
  if (typ(x) == t_VEC && lg(x) == 3) x = comp(x, 1);
  long r;
  switch (typ(x)) {
    case t_INT:
    case t_FRAC:
    case t_POL: r = 1; break;
    case t_POLMOD: r = gtestequal(comp(x, 1), nf_get_pol(nf)) ? 1 : 0; break;
    case t_VEC: r = lg(x) == PR_LENGTH ? 1 : 0; break;
    case t_MAT: r = matrix_is_ideal(nf, x); break;
    default: r = 0;
  }
  avma = av;
  return r;
}

GEN idealintersect(GEN nf, GEN x, GEN y) {
  nf = checknf(nf);
  ulong av = avma;
  long n = nf_get_degree(nf);
  x = idealhermite_nocheck(nf, x);
  y = idealhermite_nocheck(nf, y);
  // The zero ideal's HNF is the zero matrix: nothing but 0 is in both.
  if (lg(x) == 1 || lg(y) == 1 || !sgn(mcoef(x, 1, 1)) || !sgn(mcoef(y, 1, 1)))
    return gc_result(av, alloc_typed(1, t_MAT));
  GEN dx, dy;
  x = Q_kill_denom(x, &dx);
  y = Q_kill_denom(y, &dy);
  if (dy) x = gtimes(dy, x);
  if (dx) y = gtimes(dx, y);
  GEN d = mul_nullable(dx, dy);
  GEN K = kerint(concat_two(x, y));
  GEN Kx = alloc_typed((ulong)lg(K), t_MAT);
  for (long j = 1; j < lg(K); j++) Kx[j] = (long)vec_slice(comp(K, j), 1, n);
  GEN z = mathnfmodid(gtimes(x, Kx), int_lcm(mcoef(x, 1, 1), mcoef(y, 1, 1)));
  if (d) z = gquotient(z, d);
  return gc_result(av, z);
}

}  // namespace vesk
