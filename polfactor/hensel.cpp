// Hensel lifting of a factorisation modulo p into pairwise coprime factors
// to one modulo p^e, by quadratic steps along a binary tree of partial
// products; the idempotents of a factorisation; the command polhensellift.
//
// The tree of k factors is [e, link, v, w]: v holds the leaves and the inner
// nodes (each the product of its two children), positions 2j-1 and 2j being
// siblings, the last pair the two children of the root f; link[i] is -(the
// factor's place in the caller's list) at a leaf and the position of the
// first child at an inner node; w holds the cofactors of every sibling pair,
// w[i] v[i] + w[i+1] v[i+1] = 1 modulo p^e (and T).
#include "polfactor/polfactor_local.h"

namespace vesk {

namespace {

GEN mod_reduce(GEN x, GEN T, GEN q) { return T ? FqX_reduce(x, T, q) : FpX_modp(x, q); }
GEN mod_mul(GEN x, GEN y, GEN T, GEN q) { return FqX_prod(x, y, T, q); }

// The tree and the moduli of one lifting step.
struct hensel_tree {
  GEN link, v, w;
  GEN T;
};

// Position of the factor of least degree among i .. n-1, moved to i.
void move_smallest(hensel_tree& H, long i, long n) {
  long best = i;
  for (long k = i + 1; k < n; k++)
    if (degpol(comp(H.v, k)) < degpol(comp(H.v, best))) best = k;
  if (best == i) return;
  long t = H.v[i];
  H.v[i] = H.v[best];
  H.v[best] = t;
  t = H.link[i];
  H.link[i] = H.link[best];
  H.link[best] = t;
}

// The sibling cofactors modulo p: u v[j] + s v[j+1] = 1.
void pair_cofactors(hensel_tree& H, long j, GEN p) {
  GEN u, s, d;
  GEN a = comp(H.v, j), b = comp(H.v, j + 1);
  if (H.T)
    d = FqX_pextgcd(a, b, H.T, p, &u, &s);
  else
    d = FpX_pextgcd(a, b, p, &u, &s);
  if (degpol(d) != 0) vesk_error(e_MISC, "relatively prime polynomials expected");
  GEN c = pol_coef(d, 0);
  if (!(typ(c) == t_INT && Z_equal_sword(1, c))) {
    GEN ci = typ(c) == t_INT ? Fp_invert(c, p) : FpXQ_inv(c, H.T, p);
    u = FqX_scale(u, ci, H.T, p);
    s = FqX_scale(s, ci, H.T, p);
  }
  H.w[j] = (long)u;
  H.w[j + 1] = (long)s;
}

void build_tree(hensel_tree& H, GEN a, GEN p) {
  long k = lg(a) - 1, n = 2 * k - 2;
  H.link = alloc_typed((ulong)n + 1, t_VECSMALL);
  H.v = alloc_typed((ulong)n + 1, t_VEC);
  H.w = alloc_typed((ulong)n + 1, t_VEC);
  for (long i = 1; i <= k; i++) {
    H.v[i] = a[i];
    H.link[i] = -i;
  }
  for (long i = k + 1; i <= n; i++) H.link[i] = 0;
  long next = k + 1;
  for (long j = 1; j <= 2 * k - 5; j += 2) {
    move_smallest(H, j, next);
    move_smallest(H, j + 1, next);
    H.v[next] = (long)mod_mul(comp(H.v, j), comp(H.v, j + 1), H.T, p);
    H.link[next++] = j;
  }
  for (long j = 1; j <= n - 1; j += 2) pair_cofactors(H, j, p);
}

// (F - x) / q1 reduced modulo q2, F and x congruent modulo q1.
GEN scaled_error(GEN F, GEN x, GEN T, GEN q1, GEN q2) {
  GEN E = T ? gminus(F, x) : ZX_diff(F, x);
  if (T) E = FqX_reduce(E, T, Z_mul(q1, q2));
  return mod_reduce(gdivexact(E, q1), T, q2);
}

// x + q1 y; over F_q the coefficients are polynomials in T's variable.
GEN add_scaled(GEN x, GEN y, GEN q1, GEN T) {
  return T ? gplus(x, gtimes(y, q1)) : ZX_sum(x, ZX_scale(y, q1));
}

}  // namespace

void hensel_node_lift(GEN link, GEN v, GEN w, GEN T, GEN q2, GEN q1, GEN F, long j, bool last) {
  if (j < 0) return;
  GEN g = comp(v, j), h = comp(v, j + 1), a = comp(w, j), b = comp(w, j + 1);
  GEN q = Z_mul(q1, q2);
  GEN E = scaled_error(F, mod_mul(g, h, T, q), T, q1, q2);
  GEN R, Q = FqX_euclid_gen(mod_mul(b, E, T, q2), g, T, q2, &R);
  GEN gs = add_scaled(g, R, q1, T);
  GEN hs = add_scaled(h, FqX_plus(mod_mul(a, E, T, q2), mod_mul(Q, h, T, q2), T, q2), q1, T);
  v[j] = (long)gs;
  v[j + 1] = (long)hs;
  if (!last) {
    GEN one = FqX_plus(mod_mul(a, gs, T, q), mod_mul(b, hs, T, q), T, q);
    GEN Ep = scaled_error(pol_1(varn(g)), one, T, q1, q2);
    GEN Rp, Qp = FqX_euclid_gen(mod_mul(b, Ep, T, q2), g, T, q2, &Rp);
    w[j] = (long)add_scaled(a, FqX_plus(mod_mul(a, Ep, T, q2), mod_mul(Qp, h, T, q2), T, q2), q1, T);
    w[j + 1] = (long)add_scaled(b, Rp, q1, T);
  }
  hensel_node_lift(link, v, w, T, q2, q1, gs, link[j], last);
  hensel_node_lift(link, v, w, T, q2, q1, hs, link[j + 1], last);
}

GEN MultiLift(GEN f, GEN a, GEN T, GEN p, long e, long flag) {
  bool is_tree = lg(a) == 5 && typ(comp(a, 1)) == t_INT;
  if (is_tree) flag = 2;
  if (flag == 2 && !is_tree) flag = 1;
  long k = is_tree ? (lg(comp(a, 3)) - 1) / 2 + 1 : lg(a) - 1;
  if (e < 1 || k < 2) vesk_error(e_MISC, "MultiLift: bad args");
  if (e == 1) return a;
  const ulong av = avma;
  hensel_tree H{nullptr, nullptr, nullptr, T};
  long e0 = 1;
  timer_rec t;
  timer_start(&t);
  if (is_tree) {
    GEN ex = comp(a, 1);
    if (sgn(ex) < 0) vesk_error(e_ITOS);
    e0 = int_to_word(ex);
    H.link = comp(a, 2);
    H.v = comp(a, 3);
    H.w = comp(a, 4);
  } else {
    build_tree(H, a, p);
    if (debug_level > 3) timer_msg_at(&t, "building tree");
  }
  long n = 2 * k - 2;
  GEN L = prec_ladder(e);
  long m = lg(L) - 1;
  for (long i = m - 1; i >= 1; i--) {
    long q = L[i + 1], ep = L[i];
    if (ep < e0) continue;
    const ulong av2 = avma;
    GEN q1 = Z_pow_word(p, (ulong)q), q2 = Z_pow_word(p, (ulong)(ep - q));
    bool last = flag == 0 && i == 1;
    hensel_node_lift(H.link, H.v, H.w, T, q2, q1, f, n - 1, last);
    // Only the tree survives a step.
    GEN vw = gc_result(av2, make_vec2(gdup(H.v), gdup(H.w)));
    for (long j = 1; j <= n; j++) {
      H.v[j] = comp(vw, 1)[j];
      H.w[j] = comp(vw, 2)[j];
    }
    if (debug_level > 3) timer_msg_at(&t, "lifting to prec %ld", ep);
  }
  if (flag == 0) {
    GEN r = alloc_typed((ulong)k + 1, t_VEC);
    for (long j = 1; j <= n; j++)
      if (H.link[j] < 0) r[-H.link[j]] = H.v[j];
    return gc_result(av, r);
  }
  if (is_tree) {
    a[1] = (long)int_from_word(e);
    return a;
  }
  return gc_result(av, make_vec4(int_from_word(e), H.link, H.v, H.w));
}

GEN hensel_lift_clone(GEN f, GEN fa, GEN T, GEN p, GEN pe, long e) {
  if (lg(fa) == 2) return make_vec1(gdup(f));
  const ulong av = avma;
  GEN g = FqX_make_monic(mod_reduce(f, T, pe), T, pe);
  return gc_result(av, MultiLift(g, fa, T, p, e, 0));
}

void hensel_tree_idempotents(GEN link, GEN v, GEN w, GEN pe, GEN c, GEN f, long j) {
  if (j < 0) return;
  GEN P = FpX_prod(comp(v, j), comp(w, j), pe), L;
  if (!c)
    L = FpX_diff(pol_1(varn(f)), P, pe);
  else {
    P = FpX_euclid(FpX_prod(P, c, pe), f, pe, DIV_REM);
    L = FpX_diff(c, P, pe);
  }
  w[j + 1] = (long)P;
  w[j] = (long)L;
  hensel_tree_idempotents(link, v, w, pe, L, f, link[j]);
  hensel_tree_idempotents(link, v, w, pe, P, f, link[j + 1]);
}

GEN hensel_idempotents(GEN f, GEN fa, GEN p, long e) {
  if (lg(fa) == 2) return make_vec1(gdup(f));
  const ulong av = avma;
  GEN pe = Z_pow_word(p, (ulong)e);
  GEN g = FpX_make_monic(FpX_modp(f, pe), pe);
  GEN tree = MultiLift(g, fa, nullptr, p, e, 1);
  if (e == 1) {
    hensel_tree H{nullptr, nullptr, nullptr, nullptr};
    build_tree(H, fa, p);
    tree = make_vec4(gen_1, H.link, H.v, H.w);
  }
  GEN link = comp(tree, 2), v = comp(tree, 3), w = comp(tree, 4);
  long n = lg(v) - 1;
  hensel_tree_idempotents(link, v, w, pe, nullptr, g, n - 1);
  GEN r = alloc_typed((ulong)lg(fa), t_VEC);
  for (long j = 1; j <= n; j++)
    if (link[j] < 0) r[-link[j]] = w[j];
  return gc_result(av, r);
}

// ---------------------------------------------------------------------------
// The command.

static bool is_integral_pol(GEN x) {
  for (long i = 2; i < lg(x); i++)
    if (typ(comp(x, i)) != t_INT) return false;
  return true;
}

GEN polhensellift(GEN x, GEN y, GEN p, long e) {
  const ulong av = avma;
  if (typ(x) != t_POL) vesk_error(e_MISC, "not a polynomial in polhensellift");
  if ((typ(y) != t_VEC && typ(y) != t_COL) || lg(y) < 3)
    vesk_error(e_MISC, "not a factorization in polhensellift");
  // The lifting divides by p at every step: a composite p gives no lift.
  if (typ(p) != t_INT || !psp_test(p))
    vesk_error(e_MISC, "not a prime number in polhensellift");
  if (e < 1) vesk_error(e_MISC, "not a positive exponent in polhensellift");
  if (!is_integral_pol(x)) vesk_error(e_MISC, "not an integral polynomial in polhensellift");
  long k = lg(y) - 1, v = varn(x);
  GEN fa = alloc_typed((ulong)k + 1, t_VEC);
  for (long i = 1; i <= k; i++) {
    GEN c = lift_v(comp(y, i), -1);
    if (typ(c) == t_INT) c = const_to_pol(c, v);
    if (typ(c) != t_POL || varn(c) != v || !is_integral_pol(c))
      vesk_error(e_MISC, "not an integral factorization in polhensellift");
    fa[i] = (long)FpX_modp(c, p);
  }
  GEN prod = pol_1(v);
  for (long i = 1; i <= k; i++) prod = FpX_prod(prod, comp(fa, i), p);
  if (!gtestequal(prod, FpX_modp(x, p)))
    vesk_error(e_MISC, "not a correct factorization in polhensellift");
  if (!FpX_sqfree_test(FpX_modp(x, p), p))
    for (long i = 1; i <= k; i++)
      for (long j = i + 1; j <= k; j++)
        if (degpol(FpX_pgcd(comp(fa, i), comp(fa, j), p)) > 0)
          vesk_error(e_MISC, "polhensellift: factors %Z and %Z are not coprime", comp(y, i), comp(y, j));
  // The lifted x is monic, so the factors are lifted as monic ones.
  for (long i = 1; i <= k; i++) fa[i] = (long)FpX_make_monic(comp(fa, i), p);
  GEN pe = Z_pow_word(p, (ulong)e);
  GEN f = FpX_make_monic(FpX_modp(x, pe), pe);
  return gc_result(av, MultiLift(f, fa, nullptr, p, e, 0));
}

}  // namespace vesk
