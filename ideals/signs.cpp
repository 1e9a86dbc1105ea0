// The archimedean side of elements: signs at real places, logarithmic
// embeddings and the componentwise arithmetic of embeddings, and the
// principal ideals and ideles that carry them.
#include "ideals/ideals.h"
#include "kernel/int.h"
#include "linalg/linalg.h"
#include "polynomials/polynomials.h"
#include "transcendental/transcendental.h"

namespace vesk {

namespace {

// Factored form: column one holds the generators, column two their exponents, and a matrix with no
// columns stands for the empty product 1. A one-column matrix is not a famat, which leaves that
// shape free for principalideal.
bool is_famat(GEN x) { return typ(x) == t_MAT && (lg(x) == 1 || lg(x) == 3); }
long famat_rows(GEN x) { return lg(x) == 1 ? 0 : lg(comp(x, 1)) - 1; }
GEN famat_gen(GEN x, long i) { return comp(comp(x, 1), i); }
GEN famat_exp(GEN x, long i) { return comp(comp(x, 2), i); }

// An element as a column, or the rational number it is: polmods and
// polynomials go to the basis, a column with zero tail to its first
// coordinate.
GEN element_or_rational(GEN nf, GEN x) {
  if (typ(x) == t_POLMOD) x = comp(x, 2);
  if (typ(x) == t_POL) x = algtobasis_i(nf, x);
  if (typ(x) == t_COL) {
    if (lg(x) != nf_get_degree(nf) + 1) vesk_error(e_TYPE, "algtobasis_i");
    // After this, a t_COL result has a nonzero entry beyond the first. Callers rely on that:
    // typ(x) != t_COL selects their rational branch, so [3, 0, 0]~ is handled there as 3.
    if (vec_tail_is_zero(x)) return comp(x, 1);
  }
  return x;
}

// The embedding of the column x at place j, summed term by term.
GEN embedding_at(GEN M, GEN x, long j) {
  GEN s = gen_0;
  for (long k = 1; k < lg(x); k++)
    if (!gtestzero(comp(x, k))) s = gplus(s, gtimes(mcoef(M, j, k), comp(x, k)));
  return s;
}

// One root per archimedean place, the r1 real ones first and then one for each complex pair; the
// tests i <= r1 below depend on that order.
long places_count(GEN nf) { return lg(nf_get_roots(nf)) - 1; }

// Zero has no mantissa words, so the length is tested before the last word, which holds the lowest
// bits. The sign is stored elsewhere, hence -3 counts as odd.
bool int_is_odd(GEN x) {
  if (typ(x) != t_INT) vesk_error(e_TYPE, "zsigne");
  return lgefint(x) > 2 && (x[lgefint(x) - 1] & 1);
}

}  // namespace

// Turns a 0/1 vector into the list of its nonzero positions: [1, 0, 1] gives [1, 3]. Null gives
// the empty list, and a t_VECSMALL comes back as the same object, not a copy.
GEN arch_to_perm(GEN arch) {
  if (!arch) return alloc_typed(1, t_VECSMALL);
  if (typ(arch) == t_VECSMALL) return arch;
  if (typ(arch) != t_VEC) vesk_error(e_TYPE, "arch_to_perm");
  long l = lg(arch), k = 0;
  for (long i = 1; i < l; i++) k += !gtestzero(comp(arch, i));
  GEN z = alloc_typed((ulong)k + 1, t_VECSMALL);
  for (long i = 1, j = 0; i < l; i++)
    if (!gtestzero(comp(arch, i))) z[++j] = i;
  return z;
}

// Goes the other way, from positions to a 0/1 vector of length r1: with r1 = 3, [1, 3] gives [1,
// 0, 1]. A repeated position just sets its slot again. A t_VEC is returned as it stands, its
// length unchecked.
GEN arch_normalize(GEN nf, GEN arch) {
  if (arch && typ(arch) == t_VEC) return arch;
  long r1 = nf_get_r1(nf);
  GEN perm = arch_to_perm(arch);
  GEN z = zero_vec(r1);
  for (long i = 1; i < lg(perm); i++) {
    if (perm[i] < 1 || perm[i] > r1) vesk_error(e_TYPE, "arch_normalize");
    z[perm[i]] = (long)gen_1;
  }
  return z;
}

// Overwrites v, so the caller must own it.
GEN vec_mod2(GEN v) {
  for (long i = 1; i < lg(v); i++) v[i] = (long)(int_is_odd(comp(v, i)) ? gen_1 : gen_0);
  return v;
}

// Signs are written additively, 1 for negative and 0 for positive, one entry per place listed in
// arch. A product thus becomes a sum mod 2, and generators with even exponents drop out: signs [1,
// 0] to the power 3 times [1, 1] squared give [1, 0].
GEN zsigne(GEN nf, GEN x, GEN arch) {
  GEN perm = arch_to_perm(arch);
  long l = lg(perm);
  if (l == 1) return alloc_typed(1, t_COL);
  ulong av = avma;
  if (is_famat(x)) {
    GEN s = zero_col(l - 1);
    for (long i = 1; i <= famat_rows(x); i++)
      if (int_is_odd(famat_exp(x, i))) s = gplus(s, zsigne(nf, famat_gen(x, i), perm));
    return gc_result(av, vec_mod2(s));
  }
  x = element_or_rational(nf, x);
  if (typ(x) != t_COL) {
    long s = gsigne(x);
    if (!s) vesk_error(e_MISC, "zero element in zsigne");
    // The sign is already a plain long, so all scratch can be dropped before the result is
    // allocated.
    avma = av;
    return const_typed(t_COL, l - 1, s < 0 ? gen_1 : gen_0);
  }
  GEN M = nf_get_M(nf);
  long r1 = nf_get_r1(nf);
  x = Q_strip_content(x);
  GEN z = alloc_typed((ulong)l, t_COL);
  for (long i = 1; i < l; i++) {
    if (perm[i] < 1 || perm[i] > r1) vesk_error(e_TYPE, "zsigne");
    GEN e = embedding_at(M, x, perm[i]);
    // One mantissa word or a real zero: the sign cannot be trusted.
    if (typ(e) == t_REAL && (lg(e) < 4 || !sgn(e))) vesk_error(e_PREC, "zsigne");
    z[i] = (long)(gsigne(e) < 0 ? gen_1 : gen_0);
  }
  return gc_result(av, z);
}

GEN zsigns_vecsmall(GEN nf, GEN x) {
  long r1 = nf_get_r1(nf);
  GEN perm = alloc_typed((ulong)r1 + 1, t_VECSMALL);
  for (long i = 1; i <= r1; i++) perm[i] = i;
  if (typ(x) != t_VEC) return zsigne(nf, x, perm);
  GEN z = alloc_typed((ulong)lg(x), t_MAT);
  for (long i = 1; i < lg(x); i++) z[i] = (long)zsigne(nf, comp(x, i), perm);
  return z;
}

// Logarithms are doubled at complex places, so that the real parts add up to log |N(x)|: for 1 + i
// in Q(i) the single entry 2 log(1 + i) has real part log 2. A famat gives the exponent-weighted
// sum over its generators.
GEN get_arch(GEN nf, GEN x, long prec) {
  ulong av = avma;
  long r1 = nf_get_r1(nf), ru = places_count(nf);
  if (is_famat(x)) {
    long k = famat_rows(x);
    if (!k) return get_arch(nf, gen_1, prec);
    GEN s = gtimes(famat_exp(x, 1), get_arch(nf, famat_gen(x, 1), prec));
    for (long i = 2; i <= k; i++) s = gplus(s, gtimes(famat_exp(x, i), get_arch(nf, famat_gen(x, i), prec)));
    return gc_result(av, s);
  }
  x = element_or_rational(nf, x);
  GEN z = alloc_typed((ulong)ru + 1, t_VEC);
  if (typ(x) == t_COL) {
    GEN M = nf_get_M(nf);
    for (long i = 1; i <= ru; i++) {
      GEN e = embedding_at(M, x, i);
      // The column is nonzero here, so a vanishing embedding can only mean lost precision.
      if (gtestzero(e)) vesk_error(e_PREC, "get_arch");
      GEN t = glog(e, prec);
      z[i] = (long)(i <= r1 ? t : gmul2n(t, 1));
    }
  } else {
    GEN t = glog(x, prec), t2 = gmul2n(t, 1);
    for (long i = 1; i <= ru; i++) z[i] = (long)(i <= r1 ? t : t2);
  }
  return gc_result(av, z);
}

// Returns the real logarithms and stores the embeddings themselves in *emb. When precision is too
// low it returns null with *emb unset, so the result must be tested before *emb is read.
GEN get_arch_real(GEN nf, GEN x, GEN* emb, long prec) {
  ulong av = avma;
  long r1 = nf_get_r1(nf), ru = places_count(nf);
  if (is_famat(x) && famat_rows(x)) {
    GEN logs = nullptr, e = nullptr;
    for (long i = 1; i <= famat_rows(x); i++) {
      GEN ei, li = get_arch_real(nf, famat_gen(x, i), &ei, prec);
      if (!li) return (avma = av, nullptr);
      GEN n = famat_exp(x, i);
      li = gtimes(n, li);
      ei = archpart_pow(ei, n);
      logs = logs ? gplus(logs, li) : li;
      e = e ? archpart_mul(e, ei) : ei;
    }
    // Both results are packed into one vector so that a single stack cleanup keeps them together;
    // the pointers are read back only from the vector it returns.
    GEN pair = gc_result(av, make_vec2(logs, e));
    *emb = comp(pair, 2);
    return comp(pair, 1);
  }
  if (is_famat(x)) x = gen_1;
  x = element_or_rational(nf, x);
  GEN z = alloc_typed((ulong)ru + 1, t_COL);
  GEN e;
  if (typ(x) == t_COL) {
    e = gtimes(nf_get_M(nf), x);
    for (long i = 1; i <= ru; i++) {
      // The norm at a complex place is |e|^2, so its logarithm already carries the factor 2 that
      // the rational branch adds through t2.
      GEN t = i <= r1 ? gabs(comp(e, i), prec) : gnorm(comp(e, i));
      if (gtestzero(t) || (typ(t) == t_REAL && lg(t) < 4)) return (avma = av, nullptr);
      z[i] = (long)glog(t, prec);
    }
  } else {
    if (!gsigne(x)) vesk_error(e_MISC, "0 in get_arch_real");
    e = const_typed(t_COL, ru, x);
    GEN t = glog(gabs(x, prec), prec), t2 = gmul2n(t, 1);
    for (long i = 1; i <= ru; i++) z[i] = (long)(i <= r1 ? t : t2);
  }
  GEN pair = gc_result(av, make_vec2(z, e));
  *emb = comp(pair, 2);
  return comp(pair, 1);
}

// Recurses down to scalars, multiplying entry by entry; x and y must agree in type and length at
// each level.
GEN archpart_mul(GEN x, GEN y) {
  if (typ(x) < t_POL) return x == y ? gtimes(x, x) : gtimes(x, y);
  if (typ(y) != typ(x) || lg(y) != lg(x)) vesk_error(e_TYPE, "archpart_mul");
  ulong av = avma;
  long l = lg(x), from = first_comp(typ(x));
  GEN z = alloc_typed((ulong)l, typ(x));
  // Slots before the first component are not objects to multiply, so they are copied raw.
  for (long i = 1; i < from; i++) z[i] = x[i];
  for (long i = from; i < l; i++) z[i] = (long)archpart_mul(comp(x, i), comp(y, i));
  return gc_result(av, z);
}

GEN archpart_pow(GEN x, GEN n) {
  if (typ(x) < t_POL) return gpow_Z(x, n);
  ulong av = avma;
  return gc_result(av, map_components(x, [&](GEN c) { return archpart_pow(c, n); }));
}

// Gives the generator as a one-column matrix on the integral basis, not an HNF of the ideal. Such
// a matrix is also accepted as input, so the function can be applied to its own result.
GEN principalideal(GEN nf, GEN x) {
  long n = nf_get_degree(nf);
  ulong av = avma;
  GEN c;
  switch (typ(x)) {
    case t_INT: case t_FRAC:
      c = zero_col(n);
      c[1] = (long)gdup(x);
      break;
    case t_POLMOD:
      x = checknfpolmod(nf, x, "principalideal");
      [[fallthrough]];
    case t_POL:
      c = algtobasis(nf, x);
      break;
    case t_MAT:
      if (lg(x) != 2) vesk_error(e_TYPE, "principalideal");
      x = comp(x, 1);
      [[fallthrough]];
    case t_COL:
      if (typ(x) != t_COL || lg(x) != n + 1) vesk_error(e_TYPE, "principalideal");
      c = gdup(x);
      break;
    default:
      vesk_error(e_TYPE, "principalideal");
  }
  return gc_result(av, make_mat1(c));
}

GEN principalidele(GEN nf, GEN x, long prec) {
  ulong av = avma;
  GEN m = principalideal(nf, x);
  // The logarithms are taken from the converted column, so x has passed the type checks of
  // principalideal first; a two-column famat is rejected there.
  return gc_result(av, make_vec2(m, get_arch(nf, comp(m, 1), prec)));
}

GEN idealprincipal(GEN nf, GEN x) { return principalideal(checknf(nf), x); }
GEN ideleprincipal(GEN nf, GEN x, long prec) { return principalidele(checknf(nf), x, prec); }

}  // namespace vesk
