// Conjugates and norms of complex and quadratic numbers and of residues
// modulo a quadratic polynomial, the scalar-plus-matrix sum, and Horner's
// rule with generic arithmetic.
#include "generic/generic_local.h"
#include "polynomials/polynomials.h"

namespace vesk {

GEN cx_normsq(GEN x) {
  ulong av = avma;
  return gc_result(av, gplus(sqr(comp(x, 1)), sqr(comp(x, 2))));
}

GEN cx_conj(GEN x) {
  GEN z = alloc_typed(3, t_COMPLEX);
  z[1] = (long)gdup(comp(x, 1));
  z[2] = (long)negation(comp(x, 2));
  return z;
}

// w is a root of X^2 + beta X + gamma with beta 0 or -1, its conjugate
// -beta - w.
GEN quad_conj(GEN x) {
  GEN P = comp(x, 1), a = comp(x, 2), b = comp(x, 3);
  GEN z = alloc_typed(4, t_QUAD);
  z[1] = (long)gdup(P);
  z[2] = (long)(sgn(comp(P, 3)) ? gplus(a, b) : gdup(a));
  z[3] = (long)negation(b);
  return z;
}

GEN quad_normsq(GEN x) {
  ulong av = avma;
  GEN P = comp(x, 1), a = comp(x, 2), b = comp(x, 3);
  GEN n = gplus(sqr(a), gtimes(comp(P, 2), sqr(b)));
  if (sgn(comp(P, 3))) n = gplus(n, gtimes(a, b));
  return gc_result(av, n);
}

// r = r0 + r1 X modulo m = c2 X^2 + c1 X + c0: the other root is
// -c1/c2 - X.
static void split_linear(GEN r, GEN m, GEN* r0, GEN* r1) {
  if (typ(r) == t_POL && varn(r) == varn(m)) {
    if (lg(r) > 4) r = gremainder(r, m);
    *r0 = lg(r) > 2 ? comp(r, 2) : gen_0;
    *r1 = lg(r) > 3 ? comp(r, 3) : gen_0;
  } else {
    *r0 = r;
    *r1 = gen_0;
  }
}

GEN quadmod_conj(GEN r, GEN m) {
  ulong av = avma;
  GEN r0, r1;
  split_linear(r, m, &r0, &r1);
  if (gtestexact0(r1)) return gc_result(av, gdup(r0));
  GEN s = gquotient(comp(m, 3), comp(m, 4));  // c1 / c2
  GEN a = gminus(r0, gtimes(r1, s));
  GEN z = pol_alloc(4, varn(m));
  z[2] = (long)a;
  z[3] = (long)negation(r1);
  return gc_result(av, normalizepol(z));
}

GEN quadmod_norm(GEN r, GEN m) {
  ulong av = avma;
  GEN r0, r1;
  split_linear(r, m, &r0, &r1);
  if (gtestexact0(r1)) return gc_result(av, sqr(r0));
  GEN c0 = comp(m, 2), c1 = comp(m, 3), c2 = comp(m, 4);
  GEN n = gminus(gtimes(sqr(r0), c2), gtimes(gtimes(r0, r1), c1));
  n = gplus(n, gtimes(sqr(r1), c0));
  return gc_result(av, gquotient(n, c2));
}

GEN mat_add_scalar(GEN x, GEN M) {
  long l = lg(M);
  if (l == 1) return alloc_typed(1, t_MAT);
  if (lg(comp(M, 1)) != l) vesk_error(e_NOTSQUARE, "gaddmat");
  GEN z = alloc_typed((ulong)l, t_MAT);
  for (long j = 1; j < l; j++) {
    GEN c = comp(M, j), d = alloc_typed((ulong)l, t_COL);
    z[j] = (long)d;
    for (long i = 1; i < l; i++) d[i] = (long)(i == j ? gplus(x, comp(c, i)) : gdup(comp(c, i)));
  }
  return z;
}

}  // namespace vesk

namespace vesk {

GEN denom_generic(GEN x) {
  switch (typ(x)) {
    case t_FRAC: case t_RFRAC:
      return comp(x, 2);
    case t_COMPLEX: case t_QUAD: case t_POL: case t_VEC: case t_COL: case t_MAT: {
      ulong av = avma;
      GEN d = gen_1;
      for (long i = first_comp(typ(x)); i < lg(x); i++) {
        GEN c = comp(x, i);
        if (typ(x) == t_QUAD && i == 1) continue;  // the polynomial of w
        GEN e = denom_generic(c);
        if (!gtestone(e)) d = gtestone(d) ? e : lcm(d, e);
      }
      return gc_result(av, d);
    }
    default:
      return gen_1;
  }
}

GEN numer_generic(GEN x, GEN d) {
  if (typ(x) == t_FRAC || typ(x) == t_RFRAC) return comp(x, 1);
  return gtestone(d) ? x : gtimes(x, d);
}

}  // namespace vesk
