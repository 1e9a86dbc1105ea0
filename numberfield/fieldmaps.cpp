// Maps between number fields: the defining polynomial of any nf-like
// argument, the action of an automorphism on elements, ideals and prime
// ideals, and the embeddings of one field into another.
#include "arith/arith.h"
#include "arith/factoring.h"
#include "generic/perm.h"
#include "ideals/ideals.h"
#include "interpreter/interpreter.h"
#include "kernel/int.h"
#include "numberfield/numberfield.h"
#include "polfactor/polfactor.h"
#include "polynomials/modp.h"
#include "polynomials/polynomials.h"

namespace vesk {

// ---------------------------------------------------------------------------
// The polynomial of any argument.

GEN nfpol_from_any(GEN x, GEN* nf) {
  if (typ(x) == t_POL) {
    *nf = nullptr;
    return x;
  }
  *nf = checknf(x);
  return nf_get_pol(*nf);
}

GEN get_bnfpol(GEN x, GEN* bnf, GEN* nf) {
  *bnf = find_bnf_inside(x);
  *nf = find_nf_inside(x);
  if (*nf) return nf_get_pol(*nf);
  if (typ(x) != t_POL) vesk_error(e_TYPE, "get_bnfpol");
  return x;
}

GEN pol_field_roots(GEN P, long r1, long prec) {
  if (typ(P) != t_POL) return P;
  ulong av = avma;
  long n = degpol(P), r2 = (n - r1) >> 1;
  GEN z = roots(P, prec);
  GEN R = alloc_typed((ulong)(r1 + r2) + 1, t_VEC);
  for (long i = 1; i <= r1; i++) {
    GEN a = comp(z, i);
    R[i] = (long)(typ(a) == t_COMPLEX ? comp(a, 1) : a);
  }
  // the complex roots come in conjugate pairs after the real ones
  for (long i = 1; i <= r2; i++) R[r1 + i] = (long)comp(z, r1 + 2 * i);
  return gerepile_copy(av, R);
}

// ---------------------------------------------------------------------------
// Automorphisms.

namespace {

// x with the root replaced by aut (a polmod modulo P): an element of the
// variable of P (or a scalar) as Mod(., P); a polynomial in another
// variable has its coefficients mapped.
GEN apply_to_pol(GEN x, GEN aut, GEN P) {
  if (typ(x) == t_POL && varn(x) != varn(P)) return subst(x, varn(P), aut);
  GEN y = typ(x) == t_POL ? poleval(x, aut) : x;
  return typ(y) == t_POLMOD ? y : make_polmod(y, P);
}

// The column x of n entries mapped by aut, on the integral basis again.
GEN apply_to_col(GEN nf, GEN aut, GEN x) {
  if (typ(x) != t_COL || lg(x) != nf_get_degree(nf) + 1) vesk_error(e_TYPE, "galoisapply");
  return algtobasis(nf, apply_to_pol(basis_to_pol(nf, x), aut, nf_get_pol(nf)));
}

// The integral column x with its entries in the symmetric range modulo p;
// the image of a prime's element that is not integral shows a record that
// is no prime.
GEN col_center_mod(GEN x, GEN p) {
  long l = lg(x);
  GEN y = alloc_typed((ulong)l, t_COL);
  GEN h = Z_shift(p, -1);
  for (long i = 1; i < l; i++) {
    if (typ(comp(x, i)) != t_INT) vesk_error(e_MISC, "incorrect prime ideal");
    GEN r = Z_mod(comp(x, i), p);
    y[i] = (long)(Z_cmp(r, h) > 0 ? Z_sub(r, p) : r);
  }
  return y;
}

GEN apply_to_prime(GEN nf, GEN aut, GEN pr) {
  check_prime_record(pr);
  GEN p = pr_get_p(pr);
  if (Z_cmp(p, gen_1) <= 0) vesk_error(e_MISC, "incorrect prime ideal");
  GEN a = col_center_mod(apply_to_col(nf, aut, pr_get_gen(pr)), p);
  GEN b = col_center_mod(apply_to_col(nf, aut, pr_get_b(pr)), p);
  GEN e = pr_get_e(pr), f = pr_get_f(pr);
  if (gtestone(e)) {
    // With e = 1, pZ_K + aZ_K is the image prime when v_p(N(a)) = f; when
    // the reduction made the valuation larger, a + p has the right one.
    GEN N = resultant(nf_get_pol(nf), basis_to_pol(nf, a));
    if (gtestzero(N) || Z_valuation(N, p) > int_to_word(f)) a[1] = (long)gplus(comp(a, 1), p);
  }
  GEN z = alloc_typed(PR_LENGTH, t_VEC);
  z[PR_P] = (long)gdup(p);
  z[PR_GEN] = (long)a;
  z[PR_E] = (long)gdup(e);
  z[PR_F] = (long)gdup(f);
  z[PR_B] = (long)b;
  return z;
}

GEN apply_to_mat(GEN nf, GEN aut, GEN x) {
  long l = lg(x);
  if (l == 1) return alloc_typed(1, t_MAT);
  GEN y = alloc_typed((ulong)l, t_MAT);
  for (long j = 1; j < l; j++) y[j] = (long)apply_to_col(nf, aut, comp(x, j));
  // a square matrix is an ideal, whose image is given in Hermite form
  return lg(comp(x, 1)) == l ? idealhermite(nf, y) : y;
}

GEN galoisapply_rec(GEN nf, GEN aut, GEN x) {
  GEN P = nf_get_pol(nf);
  switch (typ(x)) {
    case t_INT: case t_INTMOD: case t_FRAC: case t_PADIC:
      return gdup(x);
    case t_POLMOD:
      return apply_to_pol(checknfpolmod(nf, x, "galoisapply"), aut, P);
    case t_POL:
      return apply_to_pol(x, aut, P);
    case t_COL:
      return apply_to_col(nf, aut, x);
    case t_VEC:
      if (lg(x) == 3) return make_vec2(galoisapply_rec(nf, aut, comp(x, 1)), gdup(comp(x, 2)));
      if (lg(x) == PR_LENGTH) return apply_to_prime(nf, aut, x);
      break;
    case t_MAT:
      return apply_to_mat(nf, aut, x);
  }
  vesk_error(e_TYPE, "galoisapply");
}

}  // namespace

GEN nfgaloisapply(GEN nf, GEN aut, GEN x) {
  ulong av = avma;
  nf = checknf(nf);
  GEN P = nf_get_pol(nf);
  if (typ(aut) == t_POL) aut = make_polmod(gremainder(aut, P), P);
  else if (typ(aut) != t_POLMOD || !gtestequal(comp(aut, 1), P))
    vesk_error(e_MISC, "incorrect galois automorphism in galoisapply");
  return gerepile_copy(av, galoisapply_rec(nf, aut, x));
}

// ---------------------------------------------------------------------------
// Isomorphisms and embeddings.

namespace {

// One argument of nsiso0.
struct iso_side {
  GEN nf = nullptr;    // null for a polynomial
  GEN pol = nullptr;   // monic, integral
  GEN L = nullptr;     // the root of pol is L times the root of the input
  GEN disc = nullptr;  // disc(pol), or the field discriminant with an nf
};

void iso_side_init(GEN x, iso_side* s) {
  GEN P = nfpol_from_any(x, &s->nf);
  if (!s->nf) {
    P = pol_primitive(P);
    check_pol_int(P, "nsiso0");
  }
  if (degpol(P) <= 0) vesk_error(e_CONSTPOL, "nfiso or nfincl");
  if (s->nf) {
    s->pol = P;
    s->disc = nf_get_disc(s->nf);
    return;
  }
  // The roots of a reducible polynomial say nothing of a field.
  if (!gtestone(gisirreducible(P))) vesk_error(39, "nsiso0");
  s->pol = primpol_to_monic(P, &s->L);
  s->disc = ZX_discr(s->pol);
}

// The discriminant sieves: false when no embedding (or isomorphism) can
// exist.
bool iso_sieve(const iso_side& a, const iso_side& b, long n1, long n2, bool isom) {
  if (a.nf && b.nf) {
    if (isom) return gtestequal(nf_get_sig(a.nf), nf_get_sig(b.nf)) && gtestequal(a.disc, b.disc);
    return gtestzero(gremainder(b.disc, gpow_word(a.disc, n2 / n1)));
  }
  // Db is a multiple of the field discriminant of b; Da a square times
  // that of a, whose primes of odd exponent divide it.
  GEN Da = a.nf ? ZX_discr(a.pol) : a.disc, Db = b.disc;
  if (isom) return gtestone(Z_issquare(Z_mul(Da, Db)));
  GEN fa = Z_factor_full(gabs(Da, 0)), ps = comp(fa, 1), exps = comp(fa, 2);
  long k = n2 / n1;
  for (long i = 1; i < lg(ps); i++)
    if ((int_to_word(comp(exps, i)) & 1) && Z_valuation(Db, comp(ps, i)) < k) return false;
  return true;
}

// The roots in Q[Y]/(B) of the monic integral A, as polynomials in the
// variable of B sorted by degree, then coefficients from the top: the
// linear factors of A over the field, which come first in its
// factorisation.
GEN roots_in_field(GEN A, GEN B) {
  temp_variables tv;
  long vb = varn(B);
  GEN a = gdup_shallow(A);
  set_varn(a, 0);
  GEN b = B;
  if (vb == 0) {
    b = gdup_shallow(B);
    set_varn(b, tv.take());
  }
  GEN F = comp(polfnf(a, b), 1);
  long l = lg(F), m = 0;
  GEN R = alloc_typed((ulong)l, t_VEC);
  for (long i = 1; i < l; i++) {
    GEN f = comp(F, i);
    if (degpol(f) > 1) break;
    GEN r = lift_v(negation(pol_coef(f, 0)), -1);
    if (typ(r) == t_POL) set_varn(r, vb);
    R[++m] = (long)r;
  }
  set_lg(R, (ulong)m + 1);
  return gen_sort_cmp(R, 0, [](GEN u, GEN v) -> long { return pol_cmp_deg(u, v); });
}

GEN nsiso0(GEN x, GEN y, bool isom) {
  ulong av = avma;
  iso_side a, b;
  iso_side_init(x, &a);
  iso_side_init(y, &b);
  long n1 = degpol(a.pol), n2 = degpol(b.pol);
  if (isom ? n1 != n2 : n2 % n1 != 0) return (avma = av, gen_0);
  if (!iso_sieve(a, b, n1, n2, isom)) return (avma = av, gen_0);
  GEN R = roots_in_field(a.pol, b.pol);
  long l = lg(R), vb = varn(b.pol);
  if (l == 1) return (avma = av, gen_0);
  for (long i = 1; i < l; i++) {
    // r expresses the root of a.pol in that of b.pol: undo both rescalings
    GEN r = comp(R, i);
    if (b.L && typ(r) == t_POL) r = poleval(r, gtimes(b.L, pol_x(vb)));
    if (a.L) r = gquotient(r, a.L);
    if (typ(r) != t_POL) r = const_to_pol(r, vb);
    R[i] = (long)r;
  }
  return gerepile_copy(av, R);
}

}  // namespace

GEN nfisisom(GEN x, GEN y) { return nsiso0(x, y, true); }
GEN nfisincl(GEN x, GEN y) { return nsiso0(x, y, false); }

}  // namespace vesk
