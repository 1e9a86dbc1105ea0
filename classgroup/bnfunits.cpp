// The unit commands of a class group record: its fundamental units, the
// exponents of a unit on them and on the roots of unity, and the signs of
// units at the real places.
#include "arith/modular.h"
#include "classgroup/classgroup.h"
#include "classgroup/classgroup_local.h"
#include "ideals/ideals.h"
#include "kernel/kernel.h"
#include "linalg/linalg.h"
#include "polynomials/polynomials.h"
#include "transcendental/transcendental.h"

namespace vesk {

namespace {

long places_of(GEN nf) { return lg(nf_get_roots(nf)) - 1; }

bool int_odd(GEN n) { return lgefint(n) > 2 && (n[lgefint(n) - 1] & 1); }

// Imaginary parts of logarithms that are a multiple of pi: the multiple.
GEN round_im_over_pi(GEN a, GEN invpi) { return ground(gtimes(imagpart_shallow(a), invpi)); }

// The T column of the archimedean conventions: 1 at real places, 2 at
// complex ones.
GEN place_weights(long r1, long ru) {
  GEN T = alloc_typed((ulong)ru + 1, t_COL);
  for (long i = 1; i <= ru; i++) T[i] = (long)(i <= r1 ? gen_1 : gen_2);
  return T;
}

// The parts of the record that the unit commands read must have their
// shapes: a hand-made vector of ten components is refused, not read.
GEN unit_record(GEN x, const char* name) {
  GEN bnf = checkbnf(x);
  checknf(bnf_get_nf(bnf));
  GEN res = bnf_get_res(bnf);
  if (!is_vec_type(typ(res)) || lg(res) <= BNFRES_TU || typ(bnf_get_arch(bnf)) != t_MAT)
    vesk_error(e_TYPE, name);
  GEN tu = bnf_get_tu(bnf);
  if (!is_vec_type(typ(tu)) || lg(tu) != 3 || typ(tu_get_w(tu)) != t_INT) vesk_error(e_TYPE, name);
  GEN A = bnf_get_arch(bnf);
  long ru = places_of(bnf_get_nf(bnf));
  if (lg(A) - 1 != ru - 1) vesk_error(e_TYPE, name);
  for (long j = 1; j < lg(A); j++)
    if (lg(comp(A, j)) != ru + 1) vesk_error(e_TYPE, name);
  return bnf;
}

// The units stored in the record, when it holds all of them.
GEN stored_units(GEN bnf) {
  if (bnf_res_count(bnf) < BNFRES_FU) return nullptr;
  GEN fu = bnf_get_fu_stored(bnf);
  if (!is_vec_type(typ(fu)) && typ(fu) != t_MAT) return nullptr;
  return lg(fu) - 1 == places_of(bnf_get_nf(bnf)) - 1 ? fu : nullptr;
}

// x = zeta^k prod u_i^v_i on the integral basis, checked exactly: the
// exponents come from rounding logarithms.
bool unit_identity_holds(GEN nf, GEN x, GEN fu, GEN zeta, GEN v, long k) {
  ulong av = avma;
  GEN y = element_pow(nf, zeta, int_from_word(k));
  for (long i = 1; i < lg(v); i++)
    if (!gtestzero(comp(v, i))) y = element_mul(nf, y, element_pow(nf, algtobasis(nf, comp(fu, i)), comp(v, i)));
  bool ok = gtestequal(y, x);
  avma = av;
  return ok;
}

GEN torsion_only(long ru, long k, long w) {
  GEN z = alloc_typed((ulong)ru + 1, t_COL);
  for (long i = 1; i < ru; i++) z[i] = (long)gen_0;
  z[ru] = (long)intmod_from_small(k, w);
  return z;
}

GEN empty_col() { return alloc_typed(1, t_COL); }


}  // namespace

GEN relation_sign_bits(GEN a, GEN invpi, GEN places) {
  long l = lg(places);
  GEN z = alloc_typed((ulong)l, t_COL);
  ulong av = avma;
  for (long i = 1; i < l; i++) {
    bool odd = int_odd(round_im_over_pi(comp(a, places[i]), invpi));
    avma = av;
    z[i] = (long)(odd ? gen_1 : gen_0);
  }
  return z;
}

GEN units_sign_matrix(GEN bnf, GEN places, long with_torsion) {
  ulong av = avma;
  GEN nf = bnf_get_nf(bnf), A = bnf_get_arch(bnf);
  long r1 = nf_get_r1(nf);
  if (!places) {
    places = alloc_typed((ulong)r1 + 1, t_VECSMALL);
    for (long i = 1; i <= r1; i++) places[i] = i;
  }
  GEN invpi = inverse(Pi_mul2n(0, 4));
  long t = with_torsion ? 1 : 0, n = lg(A) - 1;
  GEN S = alloc_typed((ulong)(n + t) + 1, t_MAT);
  if (t) {
    // w = 2: the torsion generator -1 is negative everywhere; otherwise the
    // field has no real place.
    long w = gtolong(tu_get_w(bnf_get_tu(bnf)));
    S[1] = (long)(w == 2 ? const_typed(t_COL, lg(places) - 1, gen_1) : empty_col());
  }
  for (long j = 1; j <= n; j++) S[j + t] = (long)relation_sign_bits(comp(A, j), invpi, places);
  return gc_result(av, S);
}

GEN bnfsignunit(GEN bnf) {
  ulong av = avma;
  bnf = unit_record(bnf, "bnfsignunit");
  GEN S = units_sign_matrix(bnf, nullptr, 0);
  for (long j = 1; j < lg(S); j++) {
    GEN c = comp(S, j);
    for (long i = 1; i < lg(c); i++) c[i] = (long)(gtestzero(comp(c, i)) ? gen_1 : gen_m1);
  }
  return gc_result(av, S);
}

GEN bnf_units_with_torsion(GEN bnf) {
  GEN fu;
  switch (bnf_res_count(bnf)) {
    case 4: fu = bnfunit(bnf); break;
    case 5: fu = bnf_get_fu_stored(bnf); break;
    default: vesk_error(e_MISC, "incorrect big number field");
  }
  long l = lg(fu);
  GEN z = alloc_typed((ulong)l + 1, t_VEC);
  z[1] = (long)tu_get_zeta(bnf_get_tu(bnf));
  for (long i = 1; i < l; i++) z[i + 1] = (long)comp(fu, i);
  return z;
}

GEN bnfunit(GEN x) {
  ulong av = avma;
  GEN bnf = unit_record(x, "bnfunit");
  GEN fu = stored_units(bnf);
  if (fu) return gdup(fu);
  // The record is left as it was: the units are found on a copy of its
  // logarithm columns.
  GEN A = gdup(bnf_get_arch(bnf));
  long e;
  return gc_result(av, getfu(bnf_get_nf(bnf), &A, 0x400, &e, 0));
}

GEN buchfu(GEN bnf, long prec) {
  (void)prec;
  return bnfunit(bnf);
}

GEN bnfisunit(GEN x0, GEN x) {
  ulong av = avma;
  GEN bnf = unit_record(x0, "isunit");
  GEN nf = bnf_get_nf(bnf), logunit = bnf_get_arch(bnf), tu = bnf_get_tu(bnf);
  long n = nf_get_degree(nf), r1 = nf_get_r1(nf), ru = places_of(nf);
  long w = gtolong(tu_get_w(tu));
  if (w <= 0) vesk_error(e_TYPE, "isunit");
  GEN zeta = algtobasis(nf, tu_get_zeta(tu));

  GEN q = nullptr;  // the rational value of x, when it has one
  switch (typ(x)) {
    case t_INT: case t_FRAC: q = x; break;
    case t_MAT:
      if (lg(x) != 3 || lg(comp(x, 1)) != lg(comp(x, 2)))
        vesk_error(e_MISC, "not a factorization matrix in isunit");
      // the exponents are integers: anything else would be raised to as a
      // power of an element
      for (long i = 1; i < lg(comp(x, 2)); i++)
        if (typ(mcoef(x, i, 2)) != t_INT) vesk_error(e_MISC, "not a factorization matrix in isunit");
      break;
    case t_COL:
      if (lg(x) != n + 1) vesk_error(e_MISC, "not an algebraic number in isunit");
      break;
    default: x = algtobasis_i(nf, x);
  }
  if (!q && typ(x) == t_COL) {
    if (!gtestone(Q_denom(x))) return (avma = av, empty_col());
    if (vec_tail_is_zero(x)) q = comp(x, 1);
  }
  if (q) {
    bool pm1 = typ(q) == t_INT && lgefint(q) == 3 && q[2] == 1;
    if (!pm1) return (avma = av, empty_col());
    return gc_result(av, torsion_only(ru, gsigne(q) < 0 ? w / 2 : 0, w));
  }

  GEN rlog = real(concat(logunit, place_weights(r1, ru)));
  long P = nfroots_prec(nf), raises = 0;
  for (;;) {
    GEN emb, logs = get_arch_real(nf, x, &emb, 6);
    if (logs) {
      GEN s = gen_0;
      for (long i = 1; i <= ru; i++) s = gplus(s, comp(logs, i));
      if (gexpo(s) < -19) {
        long e0;
        GEN v = grndtoi(matsolve(rlog, logs), &e0);
        if (gtestzero(comp(v, ru)) && e0 < -4) {
          v = vec_slice(v, 1, ru - 1);
          GEN pi = Pi_mul2n(0, P), step = gquotgs(pi, w / 2 ? w / 2 : 1);
          GEN t = gen_0;
          for (long i = 1; i < ru; i++) t = gplus(t, gtimes(mcoef(logunit, 1, i), comp(v, i)));
          t = negation(imagpart_shallow(t));
          if (!r1) t = gmul2n(t, -1);
          GEN angle = gplus(garg(comp(emb, 1), P), t);
          long k = gtolong(Z_mod(ground(gquotient(angle, step)), int_from_word(w)));
          if (w > 2) {
            GEN zemb = comp(gtimes(nf_get_M(nf), zeta), 1);
            long k2 = gtolong(Z_mod(ground(gquotient(garg(zemb, P), step)), int_from_word(w)));
            GEN inv = Fp_invert(int_from_word(k2), int_from_word(w));
            k = gtolong(Z_mod(Z_mul_sword(k, inv), int_from_word(w)));
          }
          // Rounded exponents are trusted only once the unit they give is
          // x itself; a factorisation matrix is not expanded to check.
          GEN fu = stored_units(bnf);
          if (typ(x) != t_COL || !fu || unit_identity_holds(nf, x, fu, zeta, v, k)) {
            GEN z = alloc_typed((ulong)ru + 1, t_COL);
            for (long i = 1; i < ru; i++) z[i] = v[i];
            z[ru] = (long)intmod_from_small(k, w);
            return gc_result(av, z);
          }
        }
      } else {
        long half = (P - 2) / 2, lim = half <= 0 ? 3 : half + 2;
        if (lim < 3) lim = 3;
        if (typ(s) != t_REAL || lg(s) > lim) return (avma = av, empty_col());
      }
    }
    if (++raises > 4) vesk_error(e_PREC, "isunit");
    long Pnew = raises == 1 ? floor_words(gexpo(x)) + 6 : 2 * P - 2;
    // A raise never lowers the working precision.
    if (Pnew <= nfroots_prec(nf)) Pnew = 2 * nfroots_prec(nf) - 2;
    P = Pnew;
    if (debug_level) vesk_warn(e_WARNPREC, "isunit", P);
    nf = nfnewprec_core(nf, P);
  }
}

}  // namespace vesk
