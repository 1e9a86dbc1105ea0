// Artin root numbers W(chi) of characters of ray class groups, the
// constant of the functional equation Lambda(s, chi) = W(chi) Lambda(1 - s,
// conj chi) of the Hecke L-function, by an explicit Gauss sum over
// (Z_K/f0)^*, f = [f0, arch] the conductor of chi:
//
//   W(chi) = (-i)^r chi(idh) / sqrt(N f0) * sum_beta chi(beta) e(Tr(beta m) / den)
//
// with m in Z_K, den = N(D f0) and idh an ideal prime to f0 chosen so that
// m / den generates (D f0)^-1 times idh^-1 locally; r the number of real
// places of the conductor.
#include "classgroup/classgroup.h"
#include "ideals/ideals.h"
#include "kernel/kernel.h"
#include "linalg/linalg.h"
#include "numberfield/numberfield.h"
#include "runtime/runtime.h"
#include "transcendental/transcendental.h"

namespace vesk {

namespace {

// exp(2 pi i k / n) at prec words.
GEN root_of_unity_power(GEN k, GEN n, long prec) {
  GEN t = gquotient(gtimes(Pi_mul2n(1, prec), k), n);
  return make_complex(gcos(t, prec), gsin(t, prec));
}

// [1, z, ..., z^(o-1)] for the character record.
GEN chi_power_table(GEN rec, long prec) {
  long o = chi_get_order(rec);
  GEN z = chi_get_zeta(rec);
  GEN T = alloc_typed((ulong)o + 1, t_VEC);
  T[1] = (long)real_from_word(1, prec);
  for (long k = 2; k <= o; k++) T[k] = (long)gtimes(comp(T, k - 1), z);
  return T;
}

GEN zero_vecsmall(long n) {
  GEN z = alloc_typed((ulong)n + 1, t_VECSMALL);
  for (long i = 1; i <= n; i++) z[i] = 0;
  return z;
}

bool is_unit_ideal(GEN x) { return gtestequal_sword(1, mcoef(x, 1, 1)); }

// (-i)^r.
GEN minus_i_power(long r) {
  switch (r & 3) {
    case 0: return gen_1;
    case 1: return make_complex(gen_0, gen_m1);
    case 2: return gen_m1;
    default: return gi;
  }
}

}  // namespace

GEN chi_root_power(long e, long o, long prec) {
  return root_of_unity_power(int_from_word(e), int_from_word(o), prec);
}

GEN chi_root_of_unity(long o, long prec) {
  if (o == 2) return int_from_word(-1);
  return root_of_unity_power(gen_1, int_from_word(o), prec);
}

GEN chi_init(GEN chi, GEN dtcr, GEN M, long prec) {
  ulong av = avma;
  long l = lg(chi);
  GEN d = comp(dtcr, 1);
  GEN v = alloc_typed((ulong)l, t_VEC);
  for (long j = 1; j < l; j++) v[j] = (long)(j == 1 ? comp(chi, 1) : Z_mul(comp(chi, j), comp(dtcr, j)));
  if (M) v = gtimes(v, M);
  // The exact order: d over the common divisor of d and the exponents.
  GEN g = d;
  for (long j = 1; j < lg(v); j++) g = Z_gcd(g, comp(v, j));
  GEN o = Z_divexact(d, g);
  long on = int_to_word(o);
  if (on <= 0) vesk_error(e_MISC, "incorrect character order");
  GEN w = alloc_typed((ulong)lg(v), t_VEC);
  for (long j = 1; j < lg(v); j++) w[j] = (long)Z_mod(Z_divexact(comp(v, j), g), o);
  return gc_result(av, chi_make(w, chi_root_of_unity(on, prec), o));
}

long chi_value_index(GEN rec, GEN x) {
  ulong av = avma;
  GEN v = chi_get_v(rec), s = gen_0;
  for (long j = 1; j < lg(v); j++) s = Z_add(s, Z_mul(comp(v, j), comp(x, j)));
  long e = (long)Z_mod_word(s, (ulong)chi_get_order(rec));
  avma = av;
  return e;
}

// [1, d/cyc_2, ..., d/cyc_m] with d = cyc_1 in front: [d, d/cyc_2, ...].
GEN chi_dtcr(GEN cyc) {
  long l = lg(cyc);
  GEN z = alloc_typed((ulong)(l > 1 ? l : 2), t_VEC);
  if (l == 1) {
    z[1] = (long)gen_1;
    return z;
  }
  GEN d = comp(cyc, 1);
  z[1] = (long)d;
  for (long j = 2; j < l; j++) z[j] = (long)Z_divexact(d, comp(cyc, j));
  return z;
}

bool same_modulus(GEN a, GEN b) {
  if (!gtestequal(comp(a, 1), comp(b, 1))) return false;
  GEN x = comp(a, 2), y = comp(b, 2);
  if (lg(x) != lg(y)) return false;
  for (long i = 1; i < lg(x); i++)
    if (gtestzero(comp(x, i)) != gtestzero(comp(y, i))) return false;
  return true;
}

GEN chi_transfer(GEN bnr, GEN bnr2, GEN chi, long prec) {
  if (same_modulus(bid_get_mod(bnr_get_bid(bnr)), bid_get_mod(bnr_get_bid(bnr2)))) return gen_0;
  ulong av = avma;
  GEN cyc = bnr_get_cyc(bnr), cyc2 = bnr_get_cyc(bnr2);
  long n = lg(cyc) - 1, n2 = lg(cyc2) - 1;
  // [M | diag(cyc2)] is onto Z^n2 (the map of ray class groups is onto), so
  // its HNF is the identity and the last n2 columns of the transformation
  // give, in their first n entries, preimages x_j of the generators of bnr2:
  // chi2(e_j) = chi(x_j).
  GEN M = bnr_gens_log(bnr, bnr2);
  GEN P = alloc_typed((ulong)(n + n2) + 1, t_MAT);
  for (long i = 1; i <= n; i++) P[i] = (long)comp(M, i);
  for (long j = 1; j <= n2; j++) {
    GEN c = zero_col(n2);
    c[j] = (long)comp(cyc2, j);
    P[n + j] = (long)c;
  }
  GEN U = nullptr;
  hnfall(P, &U, 0);
  GEN X = alloc_typed((ulong)n2 + 1, t_MAT);
  for (long j = 1; j <= n2; j++) {
    GEN u = comp(U, n + j);
    GEN c = alloc_typed((ulong)n + 1, t_COL);
    for (long i = 1; i <= n; i++) c[i] = (long)comp(u, i);
    X[j] = (long)c;
  }
  GEN rec = n2 ? chi_init(chi, chi_dtcr(cyc), X, prec) : chi_make(alloc_typed(1, t_VEC), gen_1, gen_1);
  return gc_result(av, rec);
}

GEN ArtinNumber(GEN bnr, GEN chars, long check, long prec) {
  ulong av = avma;
  long nch = lg(chars) - 1;
  GEN W = alloc_typed((ulong)nch + 1, t_VEC);
  long nbig = 0;
  for (long k = 1; k <= nch; k++) {
    W[k] = (long)gen_1;
    if (chi_get_order(comp(chars, k)) > 2) nbig++;
  }
  if (!nbig) return W;
  // The characters that need a Gauss sum.
  GEN idx = alloc_typed((ulong)nbig + 1, t_VECSMALL);
  for (long k = 1, j = 0; k <= nch; k++)
    if (chi_get_order(comp(chars, k)) > 2) idx[++j] = k;

  GEN bnf = bnr_get_bnf(bnr), nf = bnf_get_nf(bnf), bid = bnr_get_bid(bnr);
  GEN mod = bid_get_mod(bid), f0 = comp(mod, 1), arch = comp(mod, 2);
  long r = 0;
  for (long i = 1; i < lg(arch); i++)
    if (!gtestzero(comp(arch, i))) r++;
  GEN fZ = mcoef(f0, 1, 1);
  GEN sqrtnf = gsqrt(gtofp(idealnorm(nf, f0), prec), prec);
  GEN dc = idealmul(nf, nf_get_diff(nf), f0);
  GEN den = idealnorm(nf, dc);
  GEN sarch = bid_get_sarch(bid);

  GEN lambda = idealappr(nf, dc);
  lambda = adjust_signs(nf, nullptr, lambda, mod, sarch);
  GEN idh = idealdivexact(nf, idealhermite(nf, lambda), dc);
  GEN mu;
  if (!is_unit_ideal(idh)) {
    GEN fa = idealfactor(nf, idh);
    GEN P = comp(bid_get_fact(bid), 1);
    long np = lg(comp(fa, 1)) - 1, nq = lg(P) - 1;
    GEN L = alloc_typed((ulong)(np + nq) + 1, t_COL), E = alloc_typed((ulong)(np + nq) + 1, t_COL);
    for (long i = 1; i <= np; i++) {
      L[i] = (long)mcoef(fa, i, 1);
      E[i] = (long)mcoef(fa, i, 2);
    }
    for (long i = 1; i <= nq; i++) {
      L[np + i] = (long)comp(P, i);
      E[np + i] = (long)gen_0;
    }
    mu = idealapprfact(nf, make_mat2(L, E));
    mu = adjust_signs(nf, nullptr, mu, mod, sarch);
    idh = idealdivexact(nf, idealhermite(nf, mu), idh);
  } else {
    mu = algtobasis_i(nf, gen_1);
  }
  GEN m = gtimes(den, element_div(nf, mu, lambda));

  GEN bidg = zidealstarinitgen(nf, f0);
  GEN cyc = bid_get_cyc(bidg), gen = bid_get_gen(bidg);
  long ng = lg(cyc) - 1;
  GEN ord = alloc_typed((ulong)ng + 1, t_VECSMALL);
  double total = 1;
  for (long i = 1; i <= ng; i++) {
    GEN c = comp(cyc, i);
    if (lgefint(c) > 3 || ((ulong)c[2] & 0x80000000UL)) vesk_error(e_MISC, "conductor too large in ArtinNumber");
    ord[i] = int_to_word(c);
    total *= (double)ord[i];
  }
  if (total > 2147483647.0) vesk_error(e_MISC, "conductor too large in ArtinNumber");
  // chi(gen_i) as exponents, and the tables of powers of each character.
  GEN vals = alloc_typed((ulong)nbig + 1, t_VEC), tabs = alloc_typed((ulong)nbig + 1, t_VEC);
  GEN gens = alloc_typed((ulong)ng + 1, t_VEC);
  for (long i = 1; i <= ng; i++) gens[i] = (long)adjust_signs(nf, nullptr, comp(gen, i), mod, sarch);
  for (long j = 1; j <= nbig; j++) {
    GEN rec = comp(chars, idx[j]);
    GEN v = alloc_typed((ulong)ng + 1, t_VECSMALL);
    for (long i = 1; i <= ng; i++) v[i] = chi_value_index(rec, isprincipalray(bnr, comp(gens, i)));
    vals[j] = (long)v;
    tabs[j] = (long)chi_power_table(rec, prec);
  }

  GEN t = comp(nf_get_T(nf), 1);
  long n = lg(t) - 1;
  // The additive character at beta: e(t . (beta m) / den).
  auto additive = [&](GEN beta) {
    GEN bm = element_muli(nf, beta, m), s = gen_0;
    for (long i = 1; i <= n; i++) s = Z_add(s, Z_mul(comp(t, i), comp(bm, i)));
    return root_of_unity_power(Z_mod(s, den), den, prec);
  };
  GEN sums = alloc_typed((ulong)nbig + 1, t_VEC);
  {
    GEN one = algtobasis_i(nf, gen_1);
    GEN e = additive(one);
    for (long j = 1; j <= nbig; j++) sums[j] = (long)e;
  }
  // Mixed-radix walk, first digit fastest: B[i] is the product of the
  // generators j >= i to their digits, E[j][i] the matching exponent of
  // character j.
  GEN digit = zero_vecsmall(ng);
  GEN B = alloc_typed((ulong)ng + 2, t_VEC);
  for (long i = 1; i <= ng + 1; i++) B[i] = (long)algtobasis_i(nf, gen_1);
  GEN E = alloc_typed((ulong)nbig + 1, t_VEC);
  for (long j = 1; j <= nbig; j++) E[j] = (long)zero_vecsmall(ng + 1);
  ulong av2 = avma, lim = gc_limit(av2);
  for (;;) {
    long i = 1;
    while (i <= ng && digit[i] == ord[i] - 1) i++;
    if (i > ng) break;
    for (long k = 1; k < i; k++) digit[k] = 0;
    digit[i]++;
    GEN b = element_muli(nf, comp(B, i), comp(gens, i));
    for (long c = 1; c <= n; c++) b[c] = (long)Z_mod(comp(b, c), fZ);
    for (long k = 1; k <= i; k++) B[k] = (long)b;
    GEN e = additive(b);
    for (long j = 1; j <= nbig; j++) {
      GEN Ej = comp(E, j);
      long o = chi_get_order(comp(chars, idx[j]));
      long x = (Ej[i] + ((GEN)vals[j])[i]) % o;
      for (long k = 1; k <= i; k++) Ej[k] = x;
      sums[j] = (long)gplus(comp(sums, j), gtimes(e, comp(comp(tabs, j), x + 1)));
    }
    if (low_stack(lim)) {
      if (debugmem_level > 1) vesk_warn(e_WARNMEM, "ArtinNumber");
      GEN keep[2] = {sums, B};
      gerepile_arr(av2, keep, 2);
      sums = keep[0];
      B = keep[1];
    }
  }
  GEN cls = isprincipalray(bnr, idh);
  GEN sgnr = minus_i_power(r);
  for (long j = 1; j <= nbig; j++) {
    GEN rec = comp(chars, idx[j]);
    GEN w = gquotient(gtimes(comp(sums, j), comp(comp(tabs, j), chi_value_index(rec, cls) + 1)), sqrtnf);
    if (check) {
      GEN d = gminus(gnorm(w), gen_1);
      if (!gtestzero(d) && gexpo(d) > -(prec - 2) * 16) vesk_error(e_BUG, "ArtinNumber");
    }
    W[idx[j]] = (long)gtimes(w, sgnr);
  }
  return gc_result(av, W);
}

GEN artin_numbers_by_conductor(GEN groups, GEN bnrs, GEN chars, long check, long prec) {
  ulong av = avma;
  long ng = lg(groups) - 1;
  GEN W = alloc_typed((ulong)lg(chars), t_VEC);
  for (long i = 1; i < lg(chars); i++) W[i] = (long)gen_0;  // entries of no group
  for (long g = 1; g <= ng; g++) {
    GEN G = comp(groups, g);
    long l = lg(G);
    if (debug_level >= 2) err_printf("* Root Number: cond. no %ld/%ld (%ld chars)\n", g, ng, l - 1);
    GEN L = alloc_typed((ulong)l, t_VEC);
    for (long k = 1; k < l; k++) L[k] = (long)comp(chars, G[k]);
    GEN w = ArtinNumber(comp(bnrs, g), L, check, prec);
    for (long k = 1; k < l; k++) W[G[k]] = (long)comp(w, k);
  }
  return gc_result(av, W);
}

GEN bnrrootnumber(GEN bnr, GEN chi, long flag, long prec) {
  ulong av = avma;
  if (flag < 0 || flag > 1) vesk_error(e_FLAG, "bnrrootnumber");
  checkbigray_gen(bnr);
  GEN cyc = bnr_get_cyc(bnr);
  bool ok = (typ(chi) == t_VEC || typ(chi) == t_COL) && lg(chi) == lg(cyc);
  for (long i = 1; ok && i < lg(chi); i++) ok = typ(comp(chi, i)) == t_INT;
  if (!ok) vesk_error(e_MISC, "incorrect character in bnrrootnumber");
  GEN rec = nullptr;
  if (flag == 0) {
    GEN cond = bnrconductorofchar(bnr, chi);
    if (!same_modulus(cond, bid_get_mod(bnr_get_bid(bnr)))) {
      GEN bnr2 = Buchray(bnr_get_bnf(bnr), cond, 5);
      rec = chi_transfer(bnr, bnr2, chi, prec);
      bnr = bnr2;
    }
  }
  if (!rec) rec = chi_init(chi, chi_dtcr(cyc), nullptr, prec);
  GEN W = ArtinNumber(bnr, make_vec1(rec), 1, prec);
  return gc_result(av, gdup(comp(W, 1)));
}

}  // namespace vesk
