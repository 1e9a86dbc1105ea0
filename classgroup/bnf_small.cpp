// The compact form of the class group record and its expansion, and the
// record recomputed at another precision.  The compact form keeps what is
// exact (W, B, the factor base as codes, the units and the generators of
// the relations) and the roots; everything numerical is recomputed from
// them.
#include <algorithm>

#include "classgroup/classgroup.h"
#include "generic/generic.h"
#include "generic/perm.h"
#include "ideals/ideals.h"
#include "kernel/int.h"
#include "kernel/real.h"
#include "linalg/linalg.h"
#include "numberfield/numberfield.h"
#include "runtime/runtime.h"

namespace vesk {

namespace {

// R from the logarithms of the units: |det| of their real parts without
// the last place (1 without units).
GEN regulator_of_logs(GEN A) {
  if (lg(A) == 1) return gen_1;
  GEN M = real(A);
  for (long j = 1; j < lg(M); j++) M[j] = (long)vec_slice(comp(M, j), 1, lg(comp(M, j)) - 2);
  return gabs(det2(M), 0);
}

// The logarithm columns of the elements of the vector x.
GEN arch_columns(GEN nf, GEN x, long prec) {
  long l = lg(x);
  GEN A = alloc_typed((ulong)l, t_MAT);
  for (long j = 1; j < l; j++) {
    GEN v = get_arch(nf, comp(x, j), prec);
    set_typ(v, t_COL);
    A[j] = (long)v;
  }
  return A;
}

// The position of pr in idealprimedec(nf, p): the code N p + j - 1 reads
// it back.
long prime_position(GEN dec, GEN pr) {
  for (long j = 1; j < lg(dec); j++)
    if (gtestequal(pr_get_gen(comp(dec, j)), pr_get_gen(pr)) &&
        gtestequal(pr_get_f(comp(dec, j)), pr_get_f(pr)))
      return j;
  vesk_error(e_BUG, "codeprime");
}

}  // namespace

namespace {

// The codes of the base ideals: N p + j - 1 for the j-th prime ideal above
// p; each prime is decomposed once.
GEN vbase_codes(GEN nf, GEN Vbase) {
  ulong av = avma;
  long N = nf_get_degree(nf), l = lg(Vbase);
  GEN codes = alloc_typed((ulong)l, t_VEC), lastp = nullptr, dec = nullptr;
  for (long i = 1; i < l; i++) {
    GEN pr = comp(Vbase, i), p = pr_get_p(pr);
    if (!lastp || !gtestequal(p, lastp)) {
      dec = idealprimedec(nf, p);
      lastp = p;
    }
    long j = prime_position(dec, pr);
    codes[i] = (long)gplus(gtimes(int_from_word(N), p), int_from_word(j - 1));
  }
  return gc_result(av, codes);
}

GEN cols_on_basis(GEN nf, GEN x) {
  long l = lg(x);
  GEN z = alloc_typed((ulong)l, t_VEC);
  for (long j = 1; j < l; j++) z[j] = (long)algtobasis(nf, comp(x, j));
  return z;
}

}  // namespace

GEN smallbnf_build(GEN P, double c, double c2, long nrpid, long prec) {
  ulong av = avma;
  bool ours = typ(P) != t_VEC;
  GEN bnf = ours ? buchall_entry(P, c, c2, nrpid, 0x406, prec) : checkbnf(P);
  GEN fu = checkbnf_units(bnf, "bnfinit");
  GEN nf = bnf_get_nf(bnf);
  bnf_cached_matal(bnf);
  GEN z = alloc_typed(SBNF_LENGTH, t_VEC);
  z[SBNF_POL] = (long)nf_get_pol(nf);
  z[SBNF_R1] = (long)int_from_word(nf_get_r1(nf));
  z[SBNF_DISC] = (long)nf_get_disc(nf);
  z[SBNF_ZK] = (long)nf_get_zk(nf);
  z[SBNF_ROOTS] = (long)nf_get_roots(nf);
  z[SBNF_DIFF] = (long)nf_get_diff(nf);
  z[SBNF_W] = (long)bnf_get_W(bnf);
  z[SBNF_B] = (long)bnf_get_B(bnf);
  z[SBNF_VBASE] = (long)vbase_codes(nf, bnf_get_vbase_raw(bnf));
  GEN tu = bnf_get_tu(bnf);
  z[SBNF_TU] = (long)make_vec2(comp(tu, 1), algtobasis(nf, comp(tu, 2)));
  z[SBNF_FU] = (long)cols_on_basis(nf, fu);
  z[SBNF_CACHE] = (long)bnf_get_cache(bnf);
  z = gdup(z);
  // the cache of a record built here goes with it
  if (ours) bloc_kill_deep(bnf_get_cache(bnf));
  return gc_result(av, z);
}

GEN bnfnewprec(GEN bnf, long prec) {
  ulong av = avma;
  GEN nf0 = bnf_get_nf(bnf);
  if (prec <= 0) return gerepile_copy(av, nfnewprec_core(checknf(nf0), prec));
  GEN fu = cols_on_basis(nf0, checkbnf_units(bnf, "bnfnewprec"));
  long r1, r2;
  nf_get_sign(nf0, &r1, &r2);
  long wprec = prec;
  if (r2 > 1 || r1 != 0) wprec = prec + (lg(fu) > 1 ? std::max(gexpo(fu), 0L) / 32 : 0) + 1;
  GEN nf = nfnewprec_core(nf0, wprec);
  GEN mun = gsetprec_words(arch_columns(nf, fu, wprec), prec);
  GEN matal = bnf_cached_matal(bnf);
  GEN C = cleanarch(arch_columns(nf, matal, prec), nf_get_degree(nf), prec);
  GEN clg1, clg2;
  class_group_generators(nf, bnf_get_W(bnf), C, bnf_vbase_ordered(bnf), prec, nf0, &clg1, &clg2);
  GEN z = gdup_shallow(bnf);
  z[BNF_ARCH] = (long)mun;
  z[BNF_RELLOGS] = (long)C;
  z[BNF_NF] = (long)nf;
  GEN res = gdup_shallow(bnf_get_res(bnf));
  res[BNFRES_CLGP] = (long)clg1;
  res[BNFRES_REG] = (long)regulator_of_logs(mun);
  z[BNF_RES] = (long)res;
  z[BNF_CLG2] = (long)clg2;
  return gc_result(av, z);
}

GEN bnfmake(GEN sbnf, long prec) {
  ulong av = avma;
  if (typ(sbnf) != t_VEC || lg(sbnf) != SBNF_LENGTH) vesk_error(e_TYPE, "bnfmake");
  prec = std::max(prec, 4L);
  nf_build_data D;
  D.pol = sbnf_get(sbnf, SBNF_POL);
  D.r1 = int_to_word(sbnf_get(sbnf, SBNF_R1));
  D.dK = sbnf_get(sbnf, SBNF_DISC);
  D.bas = sbnf_get(sbnf, SBNF_ZK);
  D.index = basis_index(D.bas);
  GEN roots = sbnf_get(sbnf, SBNF_ROOTS);
  GEN nf = nf_build_record(&D, roots, prec);
  long rprec = nfroots_prec(nf);
  GEN zk = nf_get_zk(nf);
  GEN fu_basis = sbnf_get(sbnf, SBNF_FU);
  GEN fu = alloc_typed((ulong)lg(fu_basis), t_VEC);
  for (long j = 1; j < lg(fu_basis); j++) fu[j] = (long)gtimes(zk, comp(fu_basis, j));
  GEN A = arch_columns(nf, fu_basis, prec);
  GEN cache = sbnf_get(sbnf, SBNF_CACHE);
  GEN matal = is_vec_type(typ(cache)) ? comp(cache, 1) : nullptr;
  if (!matal || !is_vec_type(typ(matal))) vesk_error(e_TYPE, "bnfmake");
  long N = nf_get_degree(nf);
  GEN C = cleanarch(arch_columns(nf, matal, rprec), N, rprec);
  GEN codes = sbnf_get(sbnf, SBNF_VBASE);
  GEN Vbase = alloc_typed((ulong)lg(codes), t_COL), lastp = nullptr, dec = nullptr;
  for (long i = 1; i < lg(codes); i++) {
    GEN r, p = gquotient_euclid_sword(comp(codes, i), N);
    r = gminus(comp(codes, i), gtimes(p, int_from_word(N)));
    if (!lastp || !gtestequal(p, lastp)) {
      dec = idealprimedec(nf, p);
      lastp = p;
    }
    long j = int_to_word(r) + 1;
    if (j >= lg(dec)) vesk_error(e_BUG, "codeprime");
    Vbase[i] = (long)comp(dec, j);
  }
  GEN W = sbnf_get(sbnf, SBNF_W), B = sbnf_get(sbnf, SBNF_B);
  GEN clg1, clg2;
  class_group_generators(nf, W, C, Vbase, rprec, nf, &clg1, &clg2);
  GEN tu = sbnf_get(sbnf, SBNF_TU);
  GEN zu = make_vec2(comp(tu, 1), gtimes(zk, comp(tu, 2)));
  GEN res = alloc_typed(6, t_VEC);
  res[1] = (long)clg1;
  res[2] = (long)regulator_of_logs(A);
  res[3] = (long)gen_1;
  res[4] = (long)zu;
  res[5] = (long)fu;
  GEN z = bnf_assemble(nf, 4, res, clg2, W, B, A, C, Vbase);
  z = gc_result(av, gdup(z));
  // the cache of a record is a heap copy that its filling changes in place
  if (is_vec_type(typ(cache))) z[BNF_CACHE] = (long)gtoheap(cache);
  return z;
}

GEN bnr_setprec(GEN bnr, long prec) {
  ulong av = avma;
  checkbigray(bnr);
  GEN z = gdup_shallow(bnr);
  z[BNR_BNF] = (long)bnfnewprec(bnr_get_bnf(bnr), prec);
  return gc_result(av, z);
}

}  // namespace vesk
