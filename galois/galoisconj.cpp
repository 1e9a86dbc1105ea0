// Automorphisms of a number field by the two direct methods: the roots of T
// in the field itself, and integer relations between one complex root and
// the powers of another; and the upper bound on the number of automorphisms
// that the factorisation patterns of T modulo small primes give.
#include "galois/galois_local.h"

#include "arith/arith.h"
#include "kernel/int.h"
#include "generic/perm.h"
#include "linalg/linalg.h"
#include "numberfield/numberfield.h"
#include "polfactor/polfactor.h"
#include "polynomials/polynomials.h"

namespace vesk {

namespace {

// The automorphism candidates are kept sorted by degree, then coefficients.
GEN sort_automorphisms(GEN v) {
  return gen_sort_cmp(v, 0, [](GEN a, GEN b) -> long { return pol_cmp_deg(a, b); });
}

// 1 when a(x) is a root of T, that is T divides T(a).
bool is_root_of(GEN T, GEN a) { return gdivides_test(poleval(T, a), T); }

// The decimal digits lindep2 uses at prec words: three quarters of the
// digits of the precision (7.2247... = 0.75 * 32 * log10 2).
long relation_digits(long prec) { return (long)((double)(prec - 2) * 7.224719895935548); }

// The relation of w (its last slot filled by the caller) and from it the
// candidate num(c) / d with d minus the last entry; null when the last entry
// is zero or there is no relation.
GEN relation_candidate(GEN w, long n, long digits, GEN basis, long v) {
  GEN c = lindep2(w, digits);
  if (lg(c) != n + 2 || gtestzero((GEN)c[n + 1])) return nullptr;
  GEN d = negation((GEN)c[n + 1]);
  GEN num;
  if (basis) {
    num = gen_0;
    for (long k = 1; k <= n; k++) num = gplus(num, gtimes((GEN)basis[k], (GEN)c[k]));
  } else {
    GEN cc = alloc_typed((ulong)n + 1, t_VEC);
    for (long k = 1; k <= n; k++) cc[k] = c[k];
    num = Polrev(cc, v);
  }
  return gquotient(num, d);
}

}  // namespace

GEN galoisconj(GEN nf) {
  ulong av = avma;
  nf = checknf(nf);
  GEN P = nf_get_pol(nf);
  long v = varn(P);
  // The roots of P in Q[x]/(P): the linear factors of P over its own field.
  GEN R = nfisisom(P, P);
  long l = lg(R);
  GEN z = alloc_typed((ulong)l, t_COL);
  for (long i = 1; i < l; i++) {
    GEN r = (GEN)R[i];
    if (typ(r) == t_POL && degpol(r) <= 0) r = degpol(r) < 0 ? gen_0 : pol_coef(r, 0);
    if (typ(r) == t_POL) set_varn(r, v);
    z[i] = (long)r;
  }
  return gerepile_copy(av, z);
}

// The automorphisms x -> r_i, i >= 2, that a relation among w_1..w_n and
// r_i gives (w[n + 1] is the slot of the root), checked exactly on T; the
// identity first, at most nbmax in all, sorted.
static GEN conjugates_by_relations(GEN T, GEN w, GEN r, long nbmax, long prec, GEN zk) {
  long n = degpol(T), v = varn(T);
  GEN y = alloc_typed((ulong)n + 1, t_VEC);
  long nb = 0;
  y[++nb] = (long)pol_x(v);
  long digits = relation_digits(prec);
  for (long i = 2; i <= n && nb < nbmax; i++) {
    w[n + 1] = r[i];
    GEN p = relation_candidate(w, n, digits, zk, v);
    if (p && is_root_of(T, p)) {
      y[++nb] = (long)p;
      if (debug_level > 1) err_printf("conjugate %ld: %Z\n", i, p);
    }
  }
  set_lg(y, (ulong)nb + 1);
  return sort_automorphisms(y);
}

GEN galoisconj2pol(GEN T, long nbmax, long prec) {
  ulong av = avma;
  long n = degpol(T);
  if (n <= 0) return alloc_typed(1, t_VEC);
  if (gtestzero(gisirreducible(T))) vesk_error(39, "galoisconj2pol");
  GEN r = roots(T, prec);
  GEN a = (GEN)r[1];
  GEN w = alloc_typed((ulong)n + 2, t_VEC);
  w[1] = (long)gen_1;
  for (long k = 2; k <= n; k++) w[k] = (long)gtimes((GEN)w[k - 1], a);
  return gerepile_copy(av, conjugates_by_relations(T, w, r, nbmax, prec, nullptr));
}

GEN galoisconj_complex(GEN nf, long nbmax, long prec) {
  if (typ(nf) == t_POL) return galoisconj2pol(nf, nbmax, prec);
  ulong av = avma;
  nf = checknf(nf);
  GEN T = nf_get_pol(nf);
  long n = degpol(T);
  if (n <= 0) return alloc_typed(1, t_VEC);
  // The n roots: the r1 real ones, then each stored complex root followed by
  // its conjugate.
  GEN ro = nf_get_roots(nf);
  long r1 = nf_get_r1(nf);
  GEN r = alloc_typed((ulong)n + 1, t_VEC);
  for (long i = 1, k = 1; i < lg(ro); i++) {
    r[k++] = ro[i];
    if (i > r1) r[k++] = (long)gconj((GEN)ro[i]);
  }
  prec = precision_of((GEN)r[1]);
  if (!prec) prec = 3;
  GEN M = nf_get_M(nf), zk = nf_get_zk(nf);
  GEN w = alloc_typed((ulong)n + 2, t_VEC);
  for (long k = 1; k <= n; k++) w[k] = (long)comp((GEN)M[k], 1);
  return gerepile_copy(av, conjugates_by_relations(T, w, r, nbmax, prec, zk));
}

long NumberOfConjugates(GEN T, long pstart) {
  ulong av = avma;
  long n = degpol(T);
  long r1 = sturmpart(T, nullptr, nullptr);
  long card = (long)W_gcd(r1, n - r1);
  long nbmax = 2 * n + 1 < 20 ? 20 : 2 * n + 1;
  GEN c = alloc_typed((ulong)n + 1, t_VECSMALL);
  prime_walk w = prime_walk_start();
  ulong p = 0;
  for (long nbtest = 0; nbtest < nbmax && card > 1;) {
    p = prime_walk_next(w);
    if ((long)p < pstart) continue;
    ulong av2 = avma;
    GEN fa = FpX_factor_degrees(T, int_from_word((long)p));
    GEN D = (GEN)fa[1], E = (GEN)fa[2];
    bool sqfree = true;
    for (long i = 1; i <= n; i++) c[i] = 0;
    for (long i = 1; i < lg(D); i++) {
      if (E[i] != 1) sqfree = false;
      c[D[i]]++;
    }
    avma = av2;
    if (!sqfree) continue;
    long g = 0;
    for (long d = 1; d <= n; d++) g = (long)W_gcd(g, d * c[d]);
    card = (long)W_gcd(card, g);
    if (debug_level > 5) err_printf("NumberOfConjugates:Nbtest=%ld,card=%ld,p=%ld\n", nbtest, card, (long)p);
    nbtest++;
  }
  if (debug_level >= 2) err_printf("NumberOfConjugates:card=%ld,p=%ld\n", card, (long)p);
  avma = av;
  return card;
}

}  // namespace vesk
