// The class group and units of a number field by the relation method,
// assuming GRH: a factor base of prime ideals of norm below a Bach bound,
// relations among them from small-norm elements and random products, the
// Hermite form of the relation matrix for the class group, the unit
// relations for the regulator, checked against the analytic class number
// formula, and the fundamental units.  A stage that fails restarts with a
// larger Bach constant or recomputes the logarithms at a higher precision.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "classgroup/buch.h"
#include "classgroup/classgroup.h"
#include "generic/generic.h"
#include "generic/perm.h"
#include "ideals/ideals.h"
#include "kernel/int.h"
#include "kernel/real.h"
#include "linalg/linalg.h"
#include "numberfield/numberfield.h"
#include "runtime/runtime.h"
#include "transcendental/transcendental.h"

namespace vesk {

namespace {

const double BACH_MAX = 12.0;
// Rounds of relation search, Hermite reduction and check in one pass of
// the driver; a pass that has not settled by then starts again with a
// larger Bach constant (which ends in an error once the constant is 12).
const long ROUNDS_MAX = 2000;
// Raises of the precision over the whole computation.
const long PREC_RAISES_MAX = 12;

// The longest prefix wins when both bits are set: 0x400 keeps all five entries with the
// fundamental units, 0x200 stops after the roots of unity, and otherwise only class group,
// regulator and the third entry stay.
long res_length(long flag) { return (flag & 0x400) ? 5 : (flag & 0x200) ? 4 : 3; }

GEN res_cut(GEN res, long flag) { return vec_slice(res, 1, res_length(flag)); }

// Over Q everything is known: class number 1, regulator 1, the roots of unity 1 and -1, no
// fundamental units. The general path could not serve here, since log |D| is 0 and the driver
// divides by its square.
GEN buchall_degree1(GEN nf, long flag) {
  GEN empty = alloc_typed(1, t_MAT);
  GEN clg1 = make_vec3(gen_1, alloc_typed(1, t_VEC), alloc_typed(1, t_VEC));
  GEN res = alloc_typed(6, t_VEC);
  res[1] = (long)clg1;
  res[2] = (long)gen_1;
  res[3] = (long)gen_1;
  res[4] = (long)make_vec2(gen_2, gen_m1);
  res[5] = (long)alloc_typed(1, t_VEC);
  GEN clg2 = make_vec3(empty, alloc_typed(1, t_VEC), alloc_typed(1, t_VEC));
  return bnf_assemble(nf, flag, res_cut(res, flag), clg2, empty, empty, empty, empty,
                      alloc_typed(1, t_COL));
}

// The prime ideal records of the base with their valuation element b as a
// column again (the factor base keeps its multiplication matrix).
GEN vbase_records(GEN ideals, GEN ordering) {
  long l = lg(ordering);
  GEN V = alloc_typed((ulong)l, t_COL);
  for (long i = 1; i < l; i++) {
    GEN pr = comp(ideals, ordering[i]);
    GEN b = pr_get_b(pr);
    if (typ(b) == t_MAT) {
      // The copy keeps the factor base's own record, with its matrix, unchanged.
      pr = gdup_shallow(pr);
      pr[PR_B] = (long)comp(b, 1);
    }
    V[i] = (long)pr;
  }
  return V;
}

// Releases the archs of every powers record (they follow the precision).
void power_archs_release(factor_base* F) {
  // Clearing the pointer prevents a second release and lets powers_archs_missing see that the
  // logarithms must be rebuilt.
  for (power_table* T = F->powers; T; T = T->previous)
    if (T->archs) {
      bloc_kill(T->archs);
      T->archs = nullptr;
    }
}

// Slot 0 of the cache is not a relation, so the scan starts at first + 1. Only relations built
// from random exponents over a powers record can need its archs.
bool powers_archs_missing(const relation_cache* cache) {
  if (!cache->last) return false;
  for (const relation* r = cache->first + 1; r <= cache->last; r++)
    if (r->random_exponents && r->powers && !r->powers->archs) return true;
  return false;
}

GEN ordering_copy(GEN v) { return vec_slice(v, 1, lg(v) - 1); }

}  // namespace

GEN buchall(GEN* pnf, double c, double c2, long nrpid, long flag, long prec) {
  const ulong av0 = avma;
  GEN nf = *pnf, nf_given = *pnf;
  long N = nf_get_degree(nf);
  if (N == 1) return buchall_degree1(nf, flag);
  timer_rec T;
  if (debug_level) timer_start(&T);
  GEN zu = nfrootsof1(nf);
  zu = make_vec2(comp(zu, 1), gtimes(nf_get_zk(nf), comp(zu, 2)));
  if (debug_level) timer_msg_at(&T, "initalg & rootsof1");
  long r1, r2;
  nf_get_sign(nf, &r1, &r2);
  long RU = r1 + r2;
  factor_base F;
  weighted_g_build(nf, &F, std::min(RU, 9L));
  GEN D = nf_get_disc(nf);
  double drc = std::fabs(any_to_double(D)), LOGD = std::log(drc), LOGD2 = LOGD * LOGD;
  // Minkowski's bound with N!/N^N taken from Stirling's formula. For D = -23, N = 2, r2 = 1 it is
  // about 2.9, which the lower limit turns into 3; the upper limit keeps the cast to long in
  // range.
  double lmax = std::exp(-(double)N) * std::sqrt(6.283185307178 * (double)N * drc) *
                std::pow(1.2732395447354843, (double)r2);
  long LIMCMAX = lmax > 1e9 ? 1000000000L : std::max(3L, (long)lmax);
  // A constant above the cap is not lost: it moves into c2. With c = 15 and c2 = 0.3 the run uses
  // c = 12 and c2 = 15.
  if (c > BACH_MAX) {
    c2 = std::max(c2, c);
    c = BACH_MAX;
  }
  if (c <= 0) vesk_error(e_MISC, "Bach constant <= 0 in buch");
  GEN w = comp(zu, 1);
  // By the class number formula h R = resc * residue, with resc = w sqrt|D| / (2^r1 (2 pi)^r2).
  // Four words of precision do, as it only enters the comparison in bnf_hR_check.
  GEN resc = gtimes(w, gsqrt(real_from_int(Z_abs_copy(D), 4), 4));
  resc = gquotient(resc, gtimes(real_pow2(r1, 4), gpow_word(Pi_mul2n(1, 4), r2)));
  if (debug_level) err_printf("R1 = %ld, R2 = %ld\nD = %Z\n", r1, r2, D);
  double cbach = c / 2;
  long precdouble = 0;
  relation_cache cache;
  fb_pass_guard guard(&F, &cache);
  const ulong av_start = avma;
  for (;;) {  // START
    // Each pass starts from an empty stack above av_start. Blocks outside the stack, such as the
    // archs of the powers, are not reached by that reset and need the explicit release.
    avma = av_start;
    fb_pass_release(&F, &cache);
    cbach = bach_step(cbach, BACH_MAX);
    long LIMC = (long)(cbach * LOGD2);
    // Small discriminants get a floor of 20, and cbach is recomputed to match, so later tests on
    // cbach see the constant really in use. For |D| = 23, LOGD2 is about 9.83 and cbach becomes
    // about 2.03.
    if (LIMC < 20) {
      LIMC = 20;
      cbach = 20.0 / LOGD2;
    }
    // a huge c2 is left to the prime table's limit rather than overflowing
    long LIMC2 = std::max(std::max((long)std::min(c2 * LOGD2, 1e9), 3 * N), LIMC);
    if (debug_level) err_printf("LIMC = %ld, LIMC2 = %ld\n", LIMC, LIMC2);
    GEN Res = fb_build(&F, nf, LIMC2, LIMC);
    if (!Res) continue;
    if (!sub_factor_base_choose(&F, nf, (double)std::min(LIMCMAX, LIMC2) + 0.5)) continue;
    // Kept so that a precision raise can reduce all relations again from the same row order.
    GEN ordering0 = ordering_copy(F.ordering);
    relation_cache_init(&cache, &F, RU);
    if (nrpid > 0) small_norm(&cache, &F, LOGD, nf, nrpid, LIMC2);
    const ulong av_pass = avma;
    long jid = 0, nreldep = 0, sfb_trials = 0;
    bool honest_done = false;
    GEN W = nullptr, B = nullptr, C = nullptr, dep = nullptr, L = nullptr;
    GEN A = nullptr, kR = nullptr, fu = nullptr;
    long need = relation_slot(&cache, cache.goal) - relation_count(&cache);
    bool want_relations = need > 0;
    if (want_relations && debug_level) err_printf("\n#### Looking for random relations\n");
    bool restart = false, done = false;
    for (long round = 0; !restart && !done; round++) {
      if (round > ROUNDS_MAX) {
        restart = true;
        break;
      }
      if (want_relations) {  // RELATIONS
        relation_cache_reserve(&cache, need);
        nreldep++;
        // The goal is a pointer into the table, so it is formed from cache.first only after the
        // reserve.
        cache.goal = cache.first + relation_count(&cache) + need;
        // More than 50 searches without a new sub factor base count as a stall. The first three
        // stalls in a pass ask for another sub factor base; after that the pass is given up if
        // cbach is below 4, and otherwise the search goes on.
        if (nreldep > 50) {
          sfb_trials++;
          if (sfb_trials <= 3) F.change_request = 2;
          else if (cbach < 4) {
            restart = true;
            break;
          }
        }
        if (F.change_request != 0) {
          if (!change_sub_factor_base(&F, nf, L)) {
            restart = true;
            break;
          }
          nreldep = 0;
          jid = 0;
        }
        if (F.powers_stale) powFBgen(&F, &cache, nf);
        // A change request still pending after powFBgen skips the search; the round then falls
        // through without new relations and the next one carries out the change.
        if (F.change_request == 0 && !random_relation_search(&cache, &F, nf, L, &jid)) {
          restart = true;
          break;
        }
        L = nullptr;
      }
      // Only a precision raise clears this flag, to send the next round straight to the reduction
      // of the relations already cached.
      want_relations = true;
      // HNF
      long h0 = relation_slot(&cache, cache.handled), last = relation_count(&cache);
      bool had_W = W != nullptr;
      if (last > h0) {
        GEN M = nf_get_M(nf);
        // The archs must be back before relation_logs runs, since a precision raise has released
        // them.
        if (powers_archs_missing(&cache)) powers_archs_fill(&cache, M);
        GEN mat = relation_cache_exponents(&cache, h0 + 1, last);
        GEN Cnew = alloc_typed((ulong)(last - h0) + 1, t_MAT);
        for (long k = h0 + 1; k <= last; k++)
          Cnew[k - h0] = (long)relation_logs(cache.first + k, M, RU, r1, prec);
        // The first batch builds the Hermite form; later batches are merged into it, so only
        // columns h0 + 1 .. last are passed.
        if (!W) {
          C = Cnew;
          W = hnfspec(mat, F.ordering, &dep, &B, &C, fb_subFB_size(&F));
        } else {
          W = hnfadd(W, F.ordering, &dep, &B, &C, mat, Cnew);
        }
        // Whatever else was allocated since av_pass is dropped here. L is already null at this
        // point, and A and kR are computed afresh below.
        gerepile_all(av_pass, 4, &W, &B, &C, &dep);
        cache.handled = cache.last;
      }
      if (!W) {  // no relation to reduce yet
        need = std::max(need, 1L);
        continue;
      }
      // The rank still missing, read as the row count of dep, or of B when dep has no columns. No
      // class number can be formed until it is 0.
      need = lg(dep) > 1 ? lg(comp(dep, 1)) - 1 : (lg(B) > 1 ? lg(comp(B, 1)) - 1 : 0);
      if (need > 0) {
        // A small gap is left to undirected search. From 6 on, the first need entries of the
        // ordering are passed, sorted, as the primes to aim at; above 20, with an earlier Hermite
        // form present, the sub factor base is changed too.
        if (need < 6) {
          L = nullptr;
        } else {
          if (need > 20 && had_W) F.change_request = 1;
          L = vec_slice(F.ordering, 1, need);
          vecsmall_mergesort(L);
          jid = 0;
        }
        continue;
      }
      // The columns of C come in the order zero exponents, W, B. With 12 columns in C, 7 in B and
      // 2 in W, the first 3 are logarithms of units.
      long zc = (lg(C) - 1) - (lg(B) - 1) - (lg(W) - 1);
      A = vec_slice(C, 1, zc);
      GEN lambda;
      kR = regulator_multiple(A, RU, N, &lambda);
      if (!kR) {
        if (debug_level) err_printf("regulator is zero.\n");
        L = nullptr;
        need = 1;
        continue;
      }
      GEN h = hnf_diagprod(W);
      if (debug_level) err_printf("\n#### Tentative class number: %Z\n", h);
      // If h is the true class number, z approximates 1 / R, against which the regulator multiple
      // kR is tested.
      GEN z = gquotient(h, gtimes(Res, resc));
      GEN Lu = nullptr;
      long chk = bnf_hR_check(lambda, z, &Lu, &kR);
      if (chk == 1) {
        L = nullptr;
        need = 1;
        continue;
      }
      if (chk == 4) {
        restart = true;
        break;
      }
      long add = 0;
      const char* reason = nullptr;
      if (chk == 3) {
        // With cbach at most 2, a failure after seven raises is blamed on the factor base and
        // restarts with a larger constant instead of raising the precision again.
        if ((precdouble & 7) < 7 || cbach > 2) reason = "compute_R";
        else {
          restart = true;
          break;
        }
      }
      if (!reason) {
        // honesty and units
        if (!honest_done && F.KCZ2 > F.KCZ) {
          if (F.powers_stale) powFBgen(&F, nullptr, nf);
          if (F.change_request != 0) {
            if (!change_sub_factor_base(&F, nf, nullptr)) {
              restart = true;
              break;
            }
            powFBgen(&F, nullptr, nf);
          }
          if (!be_honest(&F, nf)) {
            restart = true;
            break;
          }
        }
        honest_done = true;
        if (flag & (4 | 0x400)) {
          timer_rec T2;
          if (debug_level) timer_start(&T2);
          GEN v = full_rank_column_subset(Lu);
          // A and Lu are permuted alike, so that column i of one still describes column i of the
          // other.
          if (v) {
            A = vec_permute_by(A, v);
            Lu = vec_permute_by(Lu, v);
          }
          if (RU > 1) {
            GEN U, H = hnflll(Lu, &U, 0);
            // The last RU - 1 columns of U carry the unit lattice, those before them the kernel.
            // With RU = 3 and 5 columns, columns 4 and 5 are kept, then shortened by LLL before
            // they act on A.
            long lu = lg(U) - 1, lh = lg(H) - 1;
            GEN Up = vec_slice(U, lu - (RU - 1) + 1, lu);
            Up = gtimes(Up, lllfp(nullptr, vec_slice(H, lh - (RU - 1) + 1, lh), 100, 0, 4, 0));
            A = cleanarch(gtimes(A, Up), N, prec);
          } else {
            A = alloc_typed(1, t_MAT);
          }
          if (debug_level) timer_msg_at(&T2, "cleanarch");
        }
        fu = nullptr;
        if (flag & 0x400) {
          long e;
          fu = getfu(nf, &A, flag, &e, prec);
          if (e <= 0 && (flag & 2)) {
            reason = "getfu";
            if (e < 0) add = (-e) / 32 + 2;
          }
        }
        if (!reason) {
          done = true;
          break;
        }
      }
      // precision raise
      if (++precdouble > PREC_RAISES_MAX) {
        restart = true;
        break;
      }
      // A shortfall reported by getfu gives the exact step: e = -100 adds 100 / 32 + 2 = 5 words.
      // Otherwise 6 becomes 10, then 18.
      prec = add ? prec + add : 2 * prec - 2;
      if (debug_level) {
        char who[32];
        std::snprintf(who, sizeof who, "buchall (%s)", reason);
        vesk_warn(e_WARNPREC, who, prec);
      }
      // The new field goes to the heap because the stack is cut back to av_pass below. It is built
      // from the old one, which may be released only afterwards, and never if it is the caller's.
      GEN nf2 = gtoheap(nfnewprec_core(nf, prec));
      if (*pnf != nf_given) bloc_kill(*pnf);
      *pnf = nf = nf2;
      power_archs_release(&F);
      // The exponents stay valid but the logarithms do not, so the ordering is restored and every
      // cached relation is marked unhandled.
      for (long i = 1; i < lg(ordering0); i++) F.ordering[i] = ordering0[i];
      cache.handled = cache.first;
      W = B = C = dep = nullptr;
      avma = av_pass;
      want_relations = false;
    }
    if (restart) continue;
    // FINISH
    fb_pass_release(&F, &cache);
    // The unit columns are cut off; what remains of C matches the columns of W and then B.
    long zc = (lg(C) - 1) - (lg(B) - 1) - (lg(W) - 1);
    C = cleanarch(vec_slice(C, zc + 1, lg(C) - 1), N, prec);
    GEN Vbase = vbase_records(F.ideals, F.ordering);
    GEN clg1, clg2;
    class_group_generators(nf, W, C, Vbase, prec, nullptr, &clg1, &clg2);
    GEN res = alloc_typed(6, t_VEC);
    res[1] = (long)clg1;
    res[2] = (long)kR;
    res[3] = (long)gen_1;
    res[4] = (long)zu;
    res[5] = (long)(fu ? fu : alloc_typed(1, t_MAT));
    GEN z = bnf_assemble(nf, flag, res_cut(res, flag), clg2, W, B, A, C, Vbase);
    return gc_result(av0, z);
  }
}

GEN buchall_entry(GEN P, double c, double c2, long nrpid, long flag, long prec) {
  ulong av = avma;
  prec = std::max(prec, 6L);
  GEN nf;
  if (typ(P) == t_POL) {
    // (the zero polynomial goes to the field builder, which refuses it)
    if (degpol(P) >= 0 && !gtestone(pol_lead(P))) {
      nf = comp(nfinit0(P, 5, prec), 1);
      vesk_warn(e_WARN, "non-monic polynomial. Change of variables discarded");
    } else {
      nf = initalg(P, prec);
    }
  } else {
    nf = checknf(P);
  }
  GEN given = nf;
  GEN holder = nf;
  // a field recomputed at a higher precision is a heap copy released here,
  // also when an error passes
  scope_exit release([&] {
    if (holder != given) bloc_kill(holder);
  });
  GEN z = buchall(&holder, c, c2, nrpid, flag, prec);
  // The result may point into the heap field, so it is copied in full before the scope ends and
  // releases that field.
  return gc_result(av, gdup(z));
}

}  // namespace vesk
