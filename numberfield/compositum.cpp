// Composita of two number fields and absolute equations of relative
// extensions, both from the bivariate resultant R(X) = Res_Y(A(Y),
// B(X + l Y)): its roots are beta - l alpha, alpha a root of A and beta one
// of B, and for a squarefree R the last subresultant of degree one gives
// alpha as a rational function of the root.
#include "ideals/ideals.h"
#include "interpreter/interpreter.h"
#include "numberfield/numberfield.h"
#include "polfactor/polfactor.h"
#include "polynomials/modp.h"
#include "polynomials/polynomials.h"

namespace vesk {

namespace {

// The primitive part of a field polynomial of the compositum: integral and
// squarefree.
GEN compositum_field_pol(GEN A) {
  A = Q_strip_content(A);
  check_pol_int(A, "compositum");
  if (!ZX_sqfree_test(A)) vesk_error(e_MISC, "compositum: %Z inseparable", A);
  return A;
}

// alpha = -H0 / H1 modulo F, from the resultant's data [H0, H1].
GEN root_from_lprs(GEN lprs, GEN F) {
  GEN H0 = gremainder(comp(lprs, 1), F), H1 = gremainder(comp(lprs, 2), F);
  return negation(gremainder(gtimes(H0, QXQ_inv(H1, F)), F));
}

}  // namespace

GEN polcompositum0(GEN A, GEN B, long flag) {
  const ulong av = avma;
  if (typ(A) != t_POL || typ(B) != t_POL) vesk_error(e_TYPE, "polcompositum0");
  bool same = A == B || gtestequal(A, B);
  if (degpol(A) <= 0 || degpol(B) <= 0) vesk_error(e_CONSTPOL, "compositum");
  long v = varn(A);
  if (varn(B) != v) vesk_error(e_MISC, "not the same variable in compositum");
  A = compositum_field_pol(A);
  B = same ? A : compositum_field_pol(B);
  long k = same ? -1 : 1;
  GEN lprs = nullptr, R;
  {
    // A is read in a variable of lower priority than that of B.
    temp_variables tmp;
    long w = tmp.take();
    GEN Aw = subst(A, v, pol_x(w));
    R = ZY_ZXY_resultant_all(Aw, B, &k, flag ? &lprs : nullptr);
    if (lprs) lprs = gdup(lprs);
  }
  GEN F;
  if (same) {
    // The pairs of one root with itself give the roots (1 - k) alpha.
    GEN Ah = Q_strip_content(RgX_homog_scale(A, int_from_word(1 - k)));
    GEN Q = Q_strip_content(gquotient(R, Ah));
    if (degpol(Q) <= 0)
      F = make_col1(Ah);
    else {
      GEN f = ZX_squff_factor(Q, 0);
      long l = lg(f);
      F = alloc_typed((ulong)l + 1, t_COL);
      for (long i = 1; i < l; i++) F[i] = f[i];
      F[l] = (long)Ah;
    }
  } else
    F = ZX_squff_factor(Q_strip_content(R), 0);
  long l = lg(F);
  GEN z = alloc_typed((ulong)l, t_VEC);
  for (long i = 1; i < l; i++) {
    GEN f = comp(F, i);
    z[i] = (long)(gsigne(pol_lead(f)) < 0 ? negation(f) : f);
  }
  z = vec_sort_fn(z, pol_cmp_deg);
  if (flag) {
    // theta = beta - k alpha: beta = theta + k alpha.
    for (long i = 1; i < l; i++) {
      GEN f = comp(z, i);
      GEN a = root_from_lprs(lprs, f);
      GEN b = gplus(pol_x(v), gmulsg(k, a));
      z[i] = (long)make_vec4(f, make_polmod(a, f), make_polmod(gremainder(b, f), f), int_from_word(-k));
    }
  }
  return gc_result(av, z);
}

GEN compositum(GEN A, GEN B) { return polcompositum0(A, B, 0); }
GEN compositum2(GEN A, GEN B) { return polcompositum0(A, B, 1); }

GEN rnfequation_core(GEN K, GEN P, long* pk, GEN* lprs) {
  const ulong av = avma;
  GEN nf;
  GEN T = nfpol_from_any(K, &nf);
  P = rnf_checkpol(T, P, 1);
  if (degpol(P) <= 0 || degpol(T) <= 0) vesk_error(e_CONSTPOL, "rnfequation");
  check_pol_int(T, "rnfequation");
  P = Q_strip_content(lift_v(P, -1));
  check_pol_int_xy(P, "rnfequation");
  long dT = degpol(T), vT = varn(T);
  GEN z = pol_alloc(lg(P), varn(P));
  for (long i = 2; i < lg(P); i++) {
    GEN c = comp(P, i);
    if (typ(c) == t_POL && varn(c) == vT && degpol(c) >= dT) c = gremainder(c, T);
    z[i] = (long)c;
  }
  P = normalizepol(z);
  bool rational = RgX_all_rational(P);
  GEN g = rational ? modulargcd(P, derivpoly(P)) : nfgcd(P, derivpoly(P), T, nullptr);
  if (degpol(g) > 0) vesk_error(e_MISC, "inseparable relative equation in rnfequation");
  long k = 0;
  GEN L = nullptr;
  GEN R = ZY_ZXY_resultant_all(T, P, &k, lprs ? &L : nullptr);
  if (gsigne(pol_lead(R)) < 0) R = negation(R);
  *pk = -k;
  R = Q_strip_content(R);
  if (lprs) {
    GEN keep = gc_result(av, make_vec2(R, L));
    *lprs = comp(keep, 2);
    return comp(keep, 1);
  }
  return gc_result(av, R);
}

GEN rnfequation(GEN K, GEN P, long flag) {
  const ulong av = avma;
  long k;
  GEN lprs = nullptr;
  GEN R = rnfequation_core(K, P, &k, flag ? &lprs : nullptr);
  if (!flag) return R;
  GEN a = root_from_lprs(lprs, R);
  return gc_result(av, make_vec3(R, make_polmod(a, R), int_from_word(k)));
}

GEN rnfequation0(GEN K, GEN P) { return rnfequation(K, P, 0); }
GEN rnfequation2(GEN K, GEN P) { return rnfequation(K, P, 1); }

}  // namespace vesk
