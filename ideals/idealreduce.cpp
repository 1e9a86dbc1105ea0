// Reductions modulo a lattice or an ideal in Hermite form, and what is
// built on them: inverses and powers modulo an ideal, the correction of
// signs by the generators of a modulus, and the evaluation of a factored
// element modulo an ideal without ever forming the product.
#include "arith/modular.h"
#include "ideals/ideals.h"
#include "kernel/int.h"
#include "linalg/linalg.h"
#include "polynomials/polynomials.h"

namespace vesk {

namespace {

bool is_idele_pair(GEN x) { return typ(x) == t_VEC && lg(x) == 3; }

GEN first_unit(long n) { return unit_col(n, 1); }

// Bit i of |n| (bit 0 the lowest).
bool int_bit(GEN n, long i) {
  long l = lgefint(n), w = l - 1 - (i >> 5);
  return w >= 2 && (((ulong)n[w] >> (i & 31)) & 1);
}

}  // namespace

GEN reduce_mod_lll_lattice(GEN x, GEN M) {
  ulong av = avma;
  return gc_result(av, reduce_mod_lattice(x, lllint_param(M, 4)));
}

GEN nearest_lattice_point(GEN x, GEN M) {
  ulong av = avma;
  return gc_result(av, gtimes(M, ground(matsolve(M, x))));
}

GEN element_reduce_nonzero(GEN x, GEN H) {
  GEN y = col_reduce_hnf(x, H, nullptr);
  if (lg(H) == 1) return gdup(x);  // degree 0: nothing to replace 0 by
  if (gtestzero(y)) return gdup(comp(H, 1));
  return y == x ? gdup(x) : y;
}

GEN element_reduce_nonzero(GEN nf, GEN x, GEN ideal) {
  ulong av = avma;
  GEN H = idealhermite(nf, ideal);
  return gc_result(av, element_reduce_nonzero(algtobasis_i(nf, x), H));
}

GEN adjust_signs(GEN nf, GEN y, GEN x, GEN idele, GEN sarch) {
  if (!sarch || lg(sarch_get_gens(sarch)) == 1) return x;
  ulong av = avma;
  GEN arch = is_idele_pair(idele) ? comp(idele, 2) : nullptr;
  GEN s = zsigne(nf, x, arch);
  if (y) s = gplus(s, zsigne(nf, y, arch));
  GEN v = gtimes(sarch_get_sinv(sarch), s), gens = sarch_get_gens(sarch);
  for (long i = 1; i < lg(v); i++) {
    GEN c = comp(v, i);
    if (typ(c) != t_INT) vesk_error(e_TYPE, "adjust_signs");
    if (lgefint(c) > 2 && (c[lgefint(c) - 1] & 1)) x = element_mul(nf, x, comp(gens, i));
  }
  return gc_result(av, x);
}

GEN element_reduce_signed(GEN nf, GEN x, GEN idele, GEN sarch) {
  if (gtestzero(x)) return gdup(x);
  ulong av = avma;
  bool pair = is_idele_pair(idele);
  GEN H = ideal_to_hnf_unless_triangular(nf, pair ? comp(idele, 1) : idele);
  GEN r = element_reduce_nonzero(algtobasis_i(nf, x), H);
  if (!sarch || !pair) return gc_result(av, r);
  GEN r2 = adjust_signs(nf, x, r, idele, sarch);
  // Correcting the signs multiplies by generators: keep x when that makes
  // the representative larger than x itself.
  return gc_result(av, gexpo(r2) <= gexpo(x) ? r2 : gdup(x));
}

GEN element_invmodideal(GEN nf, GEN x, GEN ideal) {
  ulong av = avma;
  long n = nf_get_degree(nf);
  // Read Z_K off the Hermite form: entry (1,1) of any other matrix says
  // nothing about the ideal.
  GEN I = ideal_to_hnf_unless_triangular(nf, ideal);
  if (lg(I) > 1 && gtestequal_sword(1, mcoef(I, 1, 1))) return (avma = av, zero_col(n));
  long t = typ(x);
  if (t != t_POLMOD && t != t_POL && t != t_COL) vesk_error(e_TYPE, "element_invmodideal");
  // The zero element and the zero ideal have no full-rank form to merge.
  GEN A = idealhermite_nocheck(nf, x);
  if (!is_triangular_hnf(A, n) || !is_triangular_hnf(I, n)) vesk_error(e_MISC, "non coprime ideals in hnfmerge");
  GEN a = hnfmerge(A, I);
  return gc_result(av, element_reduce_nonzero(element_div(nf, a, x), I));
}

GEN element_pow_mod_ideal(GEN nf, GEN x, GEN n, GEN H) {
  if (typ(n) != t_INT || sgn(n) < 0) vesk_error(e_TYPE, "element_pow_mod_ideal");
  ulong av = avma;
  long N = nf_get_degree(nf);
  if (!sgn(n)) return first_unit(N);
  H = ideal_to_hnf_unless_triangular(nf, H);
  // as for factored elements, there are no residues modulo the zero ideal
  if (lg(H) == 1 || !sgn(mcoef(H, 1, 1))) vesk_error(e_TYPE, "element_pow_mod_ideal");
  x = algtobasis_i(nf, x);
  GEN acc = nullptr;
  long bits = Z_expo(n);
  for (long i = 0;; i++) {
    if (int_bit(n, i)) acc = acc ? element_reduce_nonzero(element_mul(nf, acc, x), H) : x;
    if (i == bits) break;
    x = element_reduce_nonzero(element_sqr(nf, x), H);
    if ((i & 31) == 31) {
      GEN z = gc_result(av, make_vec2(x, acc ? acc : gen_0));
      x = comp(z, 1);
      acc = acc ? comp(z, 2) : nullptr;
    }
  }
  if ((ulong)acc >= av) acc = gdup(acc);  // n = 1: x itself, older than av
  return gc_result(av, acc);
}

GEN element_pow_mod_idele(GEN nf, GEN x, GEN n, GEN idele, GEN sarch) {
  ulong av = avma;
  GEN f = is_idele_pair(idele) ? comp(idele, 1) : idele;
  GEN y = element_pow_mod_ideal(nf, x, n, f);
  if (sgn(n) && !int_bit(n, 0)) y = adjust_signs(nf, nullptr, y, idele, sarch);
  else if (int_bit(n, 0) && !gtestequal_sword(1, n)) y = adjust_signs(nf, x, y, idele, sarch);
  return gc_result(av, y);
}

GEN famat_to_element(GEN nf, GEN x) {
  if (typ(x) != t_MAT) return algtobasis_i(nf, x);
  GEN z = nullptr;
  if (lg(x) == 3) {
    GEN g = comp(x, 1), e = comp(x, 2);
    for (long i = 1; i < lg(g); i++) {
      if (!sgn(comp(e, i))) continue;
      GEN t = element_pow(nf, comp(g, i), comp(e, i));
      z = z ? element_mul(nf, z, t) : t;
    }
  }
  return algtobasis_i(nf, z ? z : gen_1);
}

GEN famat_eval_modideal(GEN nf, GEN g, GEN e, GEN H, GEN EX) {
  long N = nf_get_degree(nf);
  ulong av = avma;
  H = ideal_to_hnf_unless_triangular(nf, H);
  if (!is_triangular_hnf(H, N)) vesk_error(e_TYPE, "famat_eval_modideal");  // the zero ideal
  GEN h11 = mcoef(H, 1, 1);
  if (gtestequal_sword(1, h11)) return (avma = av, first_unit(N));
  if (lg(e) != lg(g)) vesk_error(e_TYPE, "famat_eval_modideal");
  // Centred exponents halve the work of the powers once EX is large.
  bool centred = Z_expo(EX) >= 11;
  GEN half = Z_shift(EX, -1);
  GEN plus = nullptr, minus = nullptr;
  for (long i = 1; i < lg(g); i++) {
    GEN k = Z_mod(comp(e, i), EX);
    if (centred && Z_cmp(k, half) > 0) k = Z_sub(k, EX);
    if (!sgn(k)) continue;
    GEN d, x = Q_kill_denom(algtobasis_i(nf, comp(g, i)), &d);
    if (d) x = FpC_mulscal(x, Fp_invert(d, h11), h11);
    if (sgn(k) > 0) {
      GEN t = element_pow_mod_ideal(nf, x, k, H);
      plus = plus ? element_reduce_nonzero(element_mul(nf, plus, t), H) : t;
    } else {
      GEN t = element_pow_mod_ideal(nf, x, negation(k), H);
      minus = minus ? element_reduce_nonzero(element_mul(nf, minus, t), H) : t;
    }
  }
  if (minus) {
    GEN m = element_invmodideal(nf, minus, H);
    plus = plus ? element_reduce_nonzero(element_mul(nf, plus, m), H) : m;
  }
  return gc_result(av, plus ? plus : first_unit(N));
}

}  // namespace vesk
