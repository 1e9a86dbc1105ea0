// The class group and units record of a number field: its assembly, the
// generators of the class group with the data that principal ideal tests
// need, the choice of independent unit relations, and the commands that
// build the record or parts of it.
#include <algorithm>

#include "arith/arith.h"
#include "classgroup/classgroup.h"
#include "generic/generic.h"
#include "ideals/ideals.h"
#include "kernel/int.h"
#include "kernel/real.h"
#include "linalg/linalg.h"
#include "numberfield/numberfield.h"
#include "polynomials/polynomials.h"
#include "runtime/runtime.h"

namespace vesk {

// ---------------------------------------------------------------------------
// The record.

GEN bnf_assemble(GEN nf, long flag, GEN res, GEN clg2, GEN W, GEN B, GEN A, GEN C,
                 GEN Vbase) {
  // Bit 4 of the flag picks the shape of the result: 0x404 or 0x406 gives the full record, while
  // 0, 0x400 or 0x402 gives a one-column matrix. Both branches store pointers, so the result
  // shares its arguments, and a caller that wants it independent must copy it, as bnfmake does.
  if (flag & 4) {
    GEN z = alloc_typed(BNF_LENGTH, t_VEC);
    z[BNF_W] = (long)W;
    z[BNF_B] = (long)B;
    z[BNF_ARCH] = (long)A;
    z[BNF_RELLOGS] = (long)C;
    z[BNF_VBASE] = (long)Vbase;
    z[BNF_VBASE_PERM] = (long)gen_0;
    z[BNF_NF] = (long)nf;
    z[BNF_RES] = (long)res;
    z[BNF_CLG2] = (long)clg2;
    z[BNF_CACHE] = (long)gen_0;
    return z;
  }
  long l = lg(res);
  // The l - 1 entries of res sit from CU_CLGP on: with l = 6 they fill CU_CLGP to CU_CLGP + 4, and
  // the length CU_CLGP + 5 also counts the code word.
  GEN c = alloc_typed((ulong)(CU_CLGP + l - 1), t_COL);
  c[CU_POL] = (long)nf_get_pol(nf);
  c[CU_SIGN] = (long)nf_get_sig(nf);
  c[CU_DISC] = (long)make_vec2(nf_get_disc(nf), nf_get_index(nf));
  c[CU_ZK] = (long)nf_get_zk(nf);
  for (long i = 1; i < l; i++) c[CU_CLGP + i - 1] = res[i];
  return make_mat1(c);
}

// ---------------------------------------------------------------------------
// Class group generators.

namespace {

// The pair is [ideal, factorization of an element]; a matrix without columns is the empty product,
// so this is the ideal 1 with element 1.
GEN idele_unit(long n) { return make_vec2(matid(n), alloc_typed(1, t_MAT)); }

GEN idele_ideal(GEN I) { return comp(I, 1); }
GEN idele_arch(GEN I) { return comp(I, 2); }

// The norm of the ideal part of an idele.
GEN idele_norm(GEN nf, GEN I) { return idealnorm(nf, idele_ideal(I)); }

// I^-1 with its ideal part made integral; the element part keeps track of
// the denominator, so that the product of the base ideals is still the
// ideal part times the element part.
GEN idele_inverse_integral(GEN nf, GEN I) {
  GEN J = idealinv(nf, I), d;
  GEN H = Q_kill_denom(idele_ideal(J), &d);
  // A null d means the inverse was integral already. Otherwise H is d times the ideal, and the
  // factor d^-1 joined to the element part cancels it.
  if (!d) return J;
  GEN arch = factmat_join(idele_arch(J), factmat_single(d, gen_m1));
  return make_vec2(H, arch);
}

void negate_row(GEN M, long i) {
  for (long j = 1; j < lg(M); j++) {
    GEN c = comp(M, j);
    c[i] = (long)negation(comp(c, i));
  }
}

}  // namespace

void class_group_generators(GEN nf, GEN W, GEN C, GEN Vbase, long prec, GEN nf0,
                            GEN* clg1, GEN* clg2) {
  ulong av = avma;
  timer_rec T;
  if (debug_level) {
    err_printf("\n#### Computing class group generators\n");
    timer_start(&T);
  }
  // Ideal arithmetic and reduction run in nf0 and logarithms are taken in nf. bnfnewprec passes
  // its old field as nf0 and the recomputed one as nf.
  if (!nf0) nf0 = nf;
  long n = nf_get_degree(nf);
  // Here D = U W V is diagonal. With g the base ideals, the new generators are g U^-1, and the
  // columns of g W are principal with logarithms C.
  GEN U, V, D = smithall(W, &U, &V);
  GEN Ui = matsolve(U, nullptr), X, Y;
  // Reduction keeps the exponents small, and the quotients are needed again below: Ur = U + D Y
  // and Uir = U^-1 + W X.
  GEN Ur = mat_reduce_hnf_cols(U, D, &Y);
  GEN Uir = mat_reduce_hnf_cols(Ui, W, &X);
  long lo = lg(W);
  GEN G = alloc_typed((ulong)lo, t_VEC), Ga = alloc_typed((ulong)lo, t_VEC);
  for (long j = 1; j < lo; j++) {
    GEN col = comp(Uir, j), e1 = comp(col, 1);
    GEN I = sgn(e1) ? idealpowred(nf0, make_vec2(comp(Vbase, 1), alloc_typed(1, t_MAT)), e1, prec)
                    : idele_unit(n);
    for (long i = 2; i < lo; i++) {
      GEN e = comp(col, i);
      if (!sgn(e)) continue;
      // Reducing after each product keeps the ideal small; the elements divided out collect in the
      // second component, which later gives Ga.
      I = idealred(nf0, idealmul(nf0, I, idealpowred(nf0, comp(Vbase, i), e, prec)), nullptr, prec);
    }
    GEN J = idele_inverse_integral(nf0, I), Jr = idealred(nf0, J, nullptr, prec);
    GEN best = I, nbest = idele_norm(nf0, I);
    GEN cand[2] = {J, Jr};
    for (GEN c : cand) {
      GEN nc = idele_norm(nf0, c);
      if (gcompare(nc, nbest) < 0) {
        best = c;
        nbest = nc;
      }
    }
    // Either other candidate stands for the inverse class, so generator j changes sign: its rows
    // in Y and Ur and its columns in V and X must all be negated, or the two formulas below fail.
    // D is unaffected, since the order of the class is the same.
    if (best != I) {
      negate_row(Y, j);
      V[j] = (long)negation(comp(V, j));
      negate_row(Ur, j);
      X[j] = (long)negation(comp(X, j));
    }
    G[j] = (long)idele_ideal(best);
    Ga[j] = (long)negation(factmat_arch(nf, idele_arch(best), prec));
  }
  // Since U^-1 D = W V, the generators to the powers D are g W (V + X D); the logarithms are
  // therefore C combined by V + X D, plus the share D of the corrections Ga.
  GEN GD = gplus(arch_combine(gplus(V, gtimes(X, D)), C), arch_combine(D, Ga));
  // In the same way, writing g on the generators through Ur leaves g W (X Ur + V Y), and ga is
  // minus the logarithms of that excess. It needs the full Ur, so it comes before the rows are
  // cut.
  GEN ga = negation(gplus(arch_combine(Ur, Ga), arch_combine(gplus(gtimes(X, Ur), gtimes(V, Y)), C)));
  GEN cyc = alloc_typed((ulong)lo, t_VEC);
  long j = 1;
  for (; j < lo; j++) {
    GEN d = mcoef(D, j, j);
    // Each diagonal entry divides the one before, so the first 1 ends the nontrivial part: a
    // diagonal 6, 2, 1, 1 stops at j = 3 and keeps the cyclic factors [6, 2].
    if (gtestone(d)) break;
    cyc[j] = (long)d;
  }
  cyc = vec_slice(cyc, 1, j - 1);
  G = vec_slice(G, 1, j - 1);
  GD = vec_slice(GD, 1, j - 1);
  for (long k = 1; k < lg(Ur); k++) Ur[k] = (long)vec_slice(comp(Ur, k), 1, j - 1);
  GEN c1 = make_vec3(hnf_diagprod(W), cyc, G), c2 = make_vec3(Ur, ga, GD);
  gerepile_all(av, 2, &c1, &c2);
  if (debug_level) timer_msg_at(&T, "classgroup generators");
  *clg1 = c1;
  *clg2 = c2;
}

// ---------------------------------------------------------------------------
// Independent unit relations.

GEN full_rank_column_subset(GEN L) {
  long n = lg(L) - 1;
  // Null means that no selection was made, which is the answer below 200 columns.
  if (n < 200) return nullptr;
  ulong av = avma;
  // h0 is the Hermite form of all columns, the goal; H is that of the columns kept so far,
  // starting from none.
  GEN h0 = hnfall(L, nullptr, 1), H = alloc_typed(1, t_MAT);
  GEN v = alloc_typed((ulong)n + 1, t_VECSMALL);
  long nv = 0, k = 1, j = 1;
  // every round either keeps a column, skips a block or halves k: at most
  // a few rounds per column
  for (long rounds = 0; rounds < 64 * n; rounds++) {
    if (j + k - 1 > n) k = n - j + 1;
    for (long t = 0; t < k; t++) v[++nv] = j + t;
    GEN h = hnfall(vec_permute_by(L, vec_slice(v, 1, nv)), nullptr, 1);
    // A changed Hermite form means the block holds a useful column. A single column is kept; a
    // larger block is taken back and tried again from the same j at half the size.
    if (!gtestequal(h, H)) {
      if (k < 2) {
        j++;
        H = h;
        if (gtestequal(h, h0) || j > n) break;
      } else {
        nv -= k;
        k >>= 1;
      }
    } else {
      // The block added nothing, so it is dropped and the next one is twice as long. Near the end
      // the size is cut instead: n = 200, j = 196 and k = 8 give k = 2.
      nv -= k;
      j += k;
      if (j > n) break;
      k <<= 1;
      if (j + k - 1 > n) k = std::max(1L, (n - j) / 2);
    }
  }
  return gc_result(av, vec_slice(v, 1, nv));
}

// ---------------------------------------------------------------------------
// The commands.

namespace {

void tech_read(GEN tech, double* c, double* c2, long* nrpid) {
  *c = 0.3;
  *c2 = 0.3;
  *nrpid = 4;
  if (!tech) return;
  if (typ(tech) != t_VEC || lg(tech) > 5) vesk_error(e_MISC, "incorrect parameters in classgroup");
  long n = lg(tech) - 1;
  // Entries are optional from the right: [0.5] changes c only. Going through a real of three words
  // lets exact numbers be given as well.
  if (n >= 1) *c = rtodbl(gtofp(comp(tech, 1), 3));
  if (n >= 2) *c2 = rtodbl(gtofp(comp(tech, 2), 3));
  if (n >= 3) {
    GEN r = comp(tech, 3);
    if (typ(r) != t_INT) vesk_error(e_ITOS);
    *nrpid = int_to_word(r);
  }
}

}  // namespace

GEN classgroupall(GEN P, GEN tech, long flag, long prec) {
  // Indexed by flag: 0 to 3 come from bnfinit0 and 4 to 6 from bnfclassunit0. The -1 is never
  // passed on, because flag 3 returns before the table is read.
  static const long driver_flag[] = {0x404, 0x406, 0x204, -1, 0x400, 0x402, 0};
  double c, c2;
  long nrpid;
  tech_read(tech, &c, &c2, &nrpid);
  if (flag < 0 || flag > 6) vesk_error(e_FLAG, "classgroupall");
  if (flag == 3) return smallbnf_build(P, c, c2, nrpid, prec);
  return buchall_entry(P, c, c2, nrpid, driver_flag[flag], prec);
}

GEN bnfinit0(GEN P, long flag, GEN tech, long prec) {
  if (flag < 0 || flag > 3) vesk_error(e_FLAG, "bnfinit");
  return classgroupall(P, tech, flag, prec);
}

GEN bnfclassunit0(GEN P, long flag, GEN tech, long prec) {
  // An integer is taken as a quadratic discriminant and leaves before the flag is checked.
  if (typ(P) == t_INT) return quadclassunit(P, 0, tech, prec);
  if (flag < 0 || flag > 2) vesk_error(e_FLAG, "bnfclassunit");
  return classgroupall(P, tech, flag + 4, prec);
}

GEN bnfreg(GEN P, GEN tech, long prec) {
  ulong av = avma;
  if (typ(P) == t_INT) {
    // Imaginary quadratic fields have no fundamental unit, so the regulator is 1 and nothing is
    // computed.
    if (sgn(P) < 0) return gen_1;
    return gc_result(av, gdup(quadclass_get(quadclassunit(P, 0, tech, prec), QC_REG)));
  }
  GEN z = classgroupall(P, tech, 6, prec);
  return gc_result(av, gdup(classunit_get(z, CU_REG)));
}

GEN bnfclgp(GEN P, GEN tech, long prec) {
  ulong av = avma;
  if (typ(P) == t_INT) {
    GEN z = quadclassunit(P, 0, tech, prec);
    // Only the first three components are copied; the rest of the quadratic result is given back
    // with the stack.
    return gc_result(av, gdup(vec_slice(z, 1, 3)));
  }
  GEN z = classgroupall(P, tech, 6, prec);
  return gc_result(av, gdup(classunit_get(z, CU_CLGP)));
}

// The older family: the driver flags 4, 0x404, 0x406, 0, 0x400 and 0x402.
namespace {
// The flag goes straight to the driver, without the table of classgroupall. The unnamed parameters
// of the callers below are accepted and ignored.
GEN buch_old(GEN P, GEN c, GEN c2, long nrpid, long flag, long prec) {
  return buchall_entry(P, rtodbl(gtofp(c, 3)), rtodbl(gtofp(c2, 3)), nrpid, flag, prec);
}
}  // namespace

GEN buchinit(GEN P, GEN c, GEN c2, GEN, GEN, long nrpid, long, long prec) {
  return buch_old(P, c, c2, nrpid, 4, prec);
}
GEN buchinitfu(GEN P, GEN c, GEN c2, GEN, GEN, long nrpid, long, long prec) {
  return buch_old(P, c, c2, nrpid, 0x404, prec);
}
GEN buchinitforcefu(GEN P, GEN c, GEN c2, GEN, GEN, long nrpid, long, long prec) {
  return buch_old(P, c, c2, nrpid, 0x406, prec);
}
GEN buchgen(GEN P, GEN c, GEN c2, GEN, GEN, long nrpid, long, long prec) {
  return buch_old(P, c, c2, nrpid, 0, prec);
}
GEN buchgenfu(GEN P, GEN c, GEN c2, GEN, GEN, long nrpid, long, long prec) {
  return buch_old(P, c, c2, nrpid, 0x400, prec);
}
GEN buchgenforcefu(GEN P, GEN c, GEN c2, GEN, GEN, long nrpid, long, long prec) {
  return buch_old(P, c, c2, nrpid, 0x402, prec);
}
GEN smallbuchinit(GEN P, GEN c, GEN c2, GEN, GEN, long nrpid, long, long prec) {
  // This one goes to the compact form, whose builder sets the driver flag 0x406 itself.
  return smallbnf_build(P, rtodbl(gtofp(c, 3)), rtodbl(gtofp(c2, 3)), nrpid, prec);
}

}  // namespace vesk
