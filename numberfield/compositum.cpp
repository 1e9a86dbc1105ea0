// Composita of two number fields and absolute equations of relative
// extensions, both from the bivariate resultant R(X) = Res_Y(A(Y),
// B(X + l Y)): its roots are beta - l alpha, alpha a root of A and beta one
// of B, and for a squarefree R the last subresultant of degree one gives
// alpha as a rational function of the root.
#include "ideals/ideals.h"
#include "generic/perm.h"
#include "interpreter/interpreter.h"
#include "linalg/linalg.h"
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

// ---------------------------------------------------------------------------
// The reduced polynomial of a relative extension L = K[X]/(P).

namespace {

// A Z-basis of Z_L on the powers of theta, from the pseudo-basis [A, I] of
// the maximal order of P_k(X) = P(X - k y), whose root is theta: the
// products of each basis vector with the Z-basis of its ideal, written in
// theta with alpha = a(theta), then put in Hermite form.
GEN absolute_basis(GEN nf, GEN A, GEN I, GEN Pabs, GEN a) {
  long n = nf_get_degree(nf), m = lg(A) - 1, N = degpol(Pabs), v = varn(Pabs);
  GEN zk = nf_get_zk(nf), za = alloc_typed((ulong)n + 1, t_VEC);
  for (long j = 1; j <= n; j++) {
    GEN w = comp(zk, j);
    za[j] = (long)(typ(w) == t_POL ? gremainder(poleval(w, a), Pabs) : w);
  }
  // An element of K (column on the integral basis) in theta.
  auto in_theta = [&](GEN c) {
    GEN s = gen_0;
    for (long j = 1; j <= n; j++)
      if (!gtestzero(comp(c, j))) s = gplus(s, gtimes(comp(c, j), comp(za, j)));
    return s;
  };
  GEN B = alloc_typed((ulong)(m * n) + 1, t_MAT);
  long nb = 0;
  for (long i = 1; i <= m; i++) {
    GEN col = comp(A, i), W = gen_0, th = gen_1;
    for (long j = 1; j <= m; j++) {
      W = gplus(W, gtimes(in_theta(comp(col, j)), th));
      th = gremainder(gtimes(th, pol_x(v)), Pabs);
    }
    GEN Ii = comp(I, i);
    for (long j = 1; j < lg(Ii); j++) {
      GEN e = gremainder(gtimes(W, in_theta(comp(Ii, j))), Pabs);
      B[++nb] = (long)RgX_coeffcol(typ(e) == t_POL ? e : const_to_pol(e, v), N);
    }
  }
  set_lg(B, (ulong)nb + 1);
  GEN d;
  GEN Bz = Q_kill_denom(B, &d);
  GEN H = mathnf(Bz, 0);
  if (d) H = gquotient(H, d);
  return cols_to_polvec(H, v);
}

}  // namespace

GEN rnfpolredabs(GEN nf, GEN P, long flag) {
  const ulong av = avma;
  if (typ(P) != t_POL) vesk_error(e_TYPE, "rnfpolredabs");
  timer_rec Tm;
  if (debug_level > 1) timer_start(&Tm);
  nf = checknf(nf);
  GEN T = nf_get_pol(nf);
  P = nf_fix_pol(nf, P, t_POLMOD);
  if ((flag & 256) && !(flag & 2)) vesk_error(e_IMPL, "this combination of flags in rnfpolredabs");
  long k;
  GEN red;
  if (!(flag & 16)) {
    GEN eq = rnfequation(nf, P, 1);
    GEN Pabs = comp(eq, 1), a = comp(comp(eq, 2), 2);
    k = int_to_word(comp(eq, 3));
    GEN Pk = poleval(P, gminus(pol_x(varn(P)), gmulsg(k, make_polmod(pol_x(varn(T)), T))));
    GEN O = rnfordmax(nf, Pk, nullptr, nullptr, nullptr);
    if (debug_level > 1) err_printf("relative basis computed\n");
    GEN bas = absolute_basis(nf, comp(O, 1), comp(O, 2), Pabs, a);
    if (debug_level > 1) {
      timer_msg_at(&Tm, "absolute basis");
      err_printf("original absolute generator: %Z\n", Pabs);
    }
    red = polredabs0(make_vec2(Pabs, bas), 8);
  } else {
    GEN Pabs = rnfequation_core(nf, P, &k, nullptr);
    red = polredabs0(Pabs, 8 + 16);
  }
  GEN Q = comp(red, 1), g = comp(comp(red, 2), 2);
  if (debug_level > 1) err_printf("reduced absolute generator: %Z\n", Q);
  if (flag & 2) return gc_result(av, (flag & 256) ? make_vec2(Q, comp(red, 2)) : Q);
  GEN u = lift_v(rnf_poleval_shift(g, T, P, k), varn(P));
  GEN R = rnfcharpoly(nf, P, u, varn(P));
  if (!(flag & 1)) return gc_result(av, R);
  GEN b = polmod_reverse(u, P);
  return gc_result(av, make_vec2(R, make_polmod(b, R)));
}

}  // namespace vesk
