// Every modulus of norm up to a bound, with the structure of its residue
// ring: the moduli of norm m q^k are those of norm m times P^k, so each is
// built from one of smaller norm and the bid of a prime power, joined by
// the Smith form of a diagonal matrix instead of computed afresh.
#include "arith/arith.h"
#include "classgroup/classgroup.h"
#include "ideals/ideals.h"
#include "kernel/int.h"
#include "linalg/linalg.h"
#include "runtime/runtime.h"

namespace vesk {

namespace {

enum : long { LIST_GEN = 1, LIST_UNITS = 2, LIST_IDEALS = 4 };

// The entries of v followed by those of w.
GEN vec_join(GEN v, GEN w) {
  long a = lg(v) - 1, b = lg(w) - 1;
  GEN z = alloc_typed((ulong)(a + b) + 1, t_VEC);
  for (long i = 1; i <= a; i++) z[i] = v[i];
  for (long i = 1; i <= b; i++) z[a + i] = w[i];
  return z;
}

struct list_mode {
  GEN nf;
  GEN units = nullptr;
  long flag;
};

// The data of one modulus: an HNF, a bid, or [bid, logs of the units].
GEN modulus_data(const list_mode& M, GEN ideal) {
  if (M.flag & LIST_IDEALS) return ideal;
  GEN bid = Idealstar(M.nf, ideal, M.flag & LIST_GEN);
  if (!(M.flag & LIST_UNITS)) return bid;
  return make_vec2(bid, units_zlog(M.nf, M.units, bid));
}

GEN join(const list_mode& M, GEN E, GEN Z, GEN P, long k) {
  if (M.flag & LIST_IDEALS) return ideal_mul_prpow(M.nf, E, P, int_from_word(k));
  if (!(M.flag & LIST_UNITS)) return bid_product(M.nf, E, Z);
  return make_vec2(bid_product(M.nf, comp(E, 1), comp(Z, 1)), mat_vstack(comp(E, 2), comp(Z, 2)));
}

}  // namespace

GEN Ideallist(GEN nf, long bound, long flag) {
  if (bound <= 0) return alloc_typed(1, t_VEC);
  list_mode M;
  M.flag = flag;
  GEN bnf = nullptr;
  if (flag & LIST_UNITS) {
    bnf = checkbnf(nf);
    M.nf = bnf_get_nf(bnf);
  } else {
    M.nf = checknf(nf);
  }
  nf = M.nf;
  primelimit_check((ulong)bound);
  // the units stay below the mark: the collections keep only the list
  if (bnf) M.units = bnf_units_with_torsion(bnf);
  ulong av = avma;
  long N = nf_get_degree(nf);
  GEN L = alloc_typed((ulong)bound + 1, t_VEC);
  for (long m = 2; m <= bound; m++) L[m] = (long)alloc_typed(1, t_VEC);
  L[1] = (long)make_vec1(modulus_data(M, matid(N)));
  ulong lim = gc_limit(avma);
  prime_walk w = prime_walk_start();
  for (;;) {
    if (prime_walk_done(w)) break;
    ulong p = prime_walk_next(w);
    if (p > (ulong)bound) break;
    if (debug_level >= 2) err_printf("%ld ", (long)p);
    GEN dec = idealprimedec(nf, int_from_uword_pos(p));
    for (long j = 1; j < lg(dec); j++) {
      GEN P = comp(dec, j);
      GEN q = pr_norm(P);
      if (Z_cmp_sword(bound, q) < 0) break;
      long qw = int_to_word(q);
      GEN Lold = gdup_shallow(L);
      long qk = qw;
      for (long k = 1;; k++) {
        GEN Z = modulus_data(M, idealpow_long(nf, P, k));
        for (long m = 1; m <= bound / qk; m++) {
          GEN old = comp(Lold, m);
          long l = lg(old);
          if (l == 1) continue;
          GEN add = alloc_typed((ulong)l, t_VEC);
          for (long i = 1; i < l; i++) add[i] = (long)join(M, comp(old, i), Z, P, k);
          L[m * qk] = (long)vec_join(comp(L, m * qk), add);
        }
        if (qk > bound / qw) break;
        qk *= qw;
      }
    }
    if (low_stack(lim)) {
      if (debugmem_level > 1) vesk_warn(e_WARNMEM, "Ideallist");
      L = gc_result(av, L);
      // the list itself may fill most of what the limit allowed: the next
      // collection waits for half of the space now left, or every prime
      // would copy the whole list again
      lim = gc_limit(avma);
    }
  }
  if (debug_level >= 2) err_printf("\n");
  if (flag & LIST_UNITS) {
    for (long m = 1; m <= bound; m++) {
      GEN v = comp(L, m);
      for (long i = 1; i < lg(v); i++) {
        GEN E = comp(v, i);
        v[i] = (long)make_vec2(comp(E, 1), gtimes(bid_get_U(comp(E, 1)), comp(E, 2)));
      }
    }
  }
  return gc_result(av, L);
}

GEN ideallist0(GEN nf, long bound, long flag) {
  if (flag < 0 || flag > 4) vesk_error(e_FLAG, "ideallist");
  return Ideallist(nf, bound, flag);
}

GEN ideallistzstar(GEN nf, long bound) { return Ideallist(nf, bound, 0); }
GEN ideallistzstargen(GEN nf, long bound) { return Ideallist(nf, bound, 1); }
GEN ideallistunit(GEN nf, long bound) { return Ideallist(nf, bound, 2); }
GEN ideallistunitgen(GEN nf, long bound) { return Ideallist(nf, bound, 3); }
GEN ideallist_ideals(GEN nf, long bound) { return Ideallist(nf, bound, 4); }

GEN ideallistarch(GEN nf, GEN list, GEN arch) {
  if (typ(list) != t_VEC) vesk_error(e_TYPE, "ideallistarch");
  long l = lg(list);
  if (l == 1) return alloc_typed(1, t_VEC);
  GEN first = comp(list, 1);
  if (typ(first) != t_VEC || lg(first) < 2) vesk_error(e_TYPE, "ideallistarch");
  GEN z = comp(first, 1);
  bool units_mode = typ(z) == t_VEC && lg(z) == 3;
  if (units_mode && typ(comp(z, 1)) != t_VEC) vesk_error(e_TYPE, "ideallistarch");
  GEN bnf = nullptr;
  if (units_mode) {
    bnf = checkbnf(nf);
    nf = bnf_get_nf(bnf);
  } else {
    nf = checknf(nf);
  }
  ulong av = avma;
  GEN archp = arch_to_perm(arch);
  // the signs of the units (torsion first) at the places of arch
  GEN signs = nullptr, units = nullptr;
  if (units_mode) {
    GEN S = units_sign_matrix(bnf, nullptr, 1);
    signs = alloc_typed((ulong)lg(S), t_MAT);
    for (long j = 1; j < lg(S); j++) {
      GEN c = alloc_typed((ulong)lg(archp), t_COL);
      for (long i = 1; i < lg(archp); i++) c[i] = (long)comp(comp(S, j), archp[i]);
      signs[j] = (long)c;
    }
  }
  GEN R = alloc_typed((ulong)l, t_VEC);
  for (long m = 1; m < l; m++) {
    GEN v = comp(list, m);
    if (typ(v) != t_VEC) vesk_error(e_TYPE, "ideallistarch");
    GEN w = alloc_typed((ulong)lg(v), t_VEC);
    for (long i = 1; i < lg(v); i++) {
      GEN E = comp(v, i);
      if (!units_mode) {
        w[i] = (long)bid_with_arch(nf, E, arch);
        continue;
      }
      if (typ(E) != t_VEC || lg(E) != 3) vesk_error(e_TYPE, "ideallistarch");
      GEN Up, bid = bid_with_arch(nf, comp(E, 1), arch, &Up), M;
      if (Up) {
        // the sign bits of the units on the new sign generators
        GEN T = lg(archp) == 1 ? signs : gtimes(sarch_get_sinv(bid_get_sarch(bid)), signs);
        for (long j = 1; j < lg(T); j++) vec_mod2(comp(T, j));
        M = gtimes(Up, mat_vstack(comp(E, 2), T));
      } else {
        if (!units) units = bnf_units_with_torsion(bnf);
        M = gtimes(bid_get_U(bid), units_zlog(nf, units, bid));
      }
      w[i] = (long)make_vec2(bid, M);
    }
    R[m] = (long)w;
  }
  return gc_result(av, gdup(R));
}

}  // namespace vesk
