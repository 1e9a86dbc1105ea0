// The factor base of the class group computation, its sub factor base and
// the table of reduced powers of the sub-factor-base ideals.
#include <algorithm>

#include "arith/arith.h"
#include "classgroup/buch.h"
#include "generic/generic.h"
#include "generic/perm.h"
#include "ideals/ideals.h"
#include "kernel/int.h"
#include "kernel/real.h"
#include "linalg/linalg.h"
#include "runtime/runtime.h"

namespace vesk {

namespace {

// Rounds of scaling by 2^32 allowed before the embedding matrix is taken
// as hopeless: each round adds a word of precision to G that its roots
// do not have.
constexpr long G0_ROUNDS_MAX = 16;
// Reduced powers kept per sub-factor-base ideal.
constexpr long POWERS_MAX = 16;

GEN zero_vecsmall(long n) {
  GEN z = alloc_typed((ulong)n + 1, t_VECSMALL);
  for (long i = 1; i <= n; i++) z[i] = 0;
  return z;
}

GEN vecsmall_of(const long* v, long n) {
  GEN z = alloc_typed((ulong)n + 1, t_VECSMALL);
  for (long i = 1; i <= n; i++) z[i] = v[i - 1];
  return z;
}

// The base ideal of index t as a prime record with its valuation element
// b again an element: the first column of its multiplication matrix, since
// w_1 = 1.
GEN fb_ideal_record(GEN pr) {
  // The copy is shallow but has its own slots, so replacing b here leaves the record in the factor
  // base with its multiplication matrix.
  GEN z = gdup_shallow(pr);
  GEN b = pr_get_b(pr);
  if (typ(b) == t_MAT) z[PR_B] = (long)comp(b, 1);
  return z;
}

}  // namespace

// ---------------------------------------------------------------------------
// The factor base.

GEN fb_build(factor_base* F, GEN nf, long LIMC2, long LIMC) {
  // One walk over the primes up to LIMC2 stores the ideals of norm at most LIMC2 and multiplies up
  // the Euler factors of the result. KC and KCZ count ideals and primes for LIMC, KCZ2 the primes
  // for LIMC2. LIMC must not exceed LIMC2, or the loop can end before KC is set. Null means that
  // no ideal was kept.
  primelimit_check((ulong)LIMC2);
  F->change_request = 0;
  F->primes = zero_vecsmall(LIMC2);
  F->offsets = zero_vecsmall(LIMC2);
  F->LV = zero_vec(LIMC2);
  GEN Res = real_one(4);
  long KC = 0, KCZ = 0, i = 0, ip = 0;
  prime_walk w = prime_walk_start();
  for (;;) {
    ulong p = prime_walk_next(w);
    // The counts are taken before the first prime above LIMC adds anything. While KC is still 0
    // the test runs again at the next prime.
    if (!KC && p > (ulong)LIMC) {
      KCZ = i;
      KC = ip;
    }
    if (p > (ulong)LIMC2) break;
    if (debug_level > 1) {
      err_printf(" %ld", (long)p);
      err_flush();
    }
    GEN P = int_from_word((long)p);
    GEN dec = idealprimedec(nf, P);
    long nd = lg(dec) - 1, k = 0;
    GEN a = nullptr, b = nullptr;
    for (long j = 1; j <= nd; j++) {
      GEN pr = comp(dec, j);
      GEN N = pr_norm(pr);
      // LIMC2 is a single word, so a longer norm is too large without a comparison. Breaking
      // instead of skipping relies on the ideals coming by increasing norm.
      if (lgefint(N) > 3 || Z_cmp_sword(LIMC2, N) < 0) break;
      ulong Nw = (ulong)int_to_word(N);
      // a / b becomes (1 - 1/p) divided by the product of (1 - 1/N) over the k ideals. Two ideals
      // of norm 5 above p = 5 give a = 1, b = 1 and then a = 5, b = 4, so the factor is 5/4 =
      // (4/5) / (4/5)^2.
      if (!k) {
        a = int_from_word((long)(Nw / p));
        b = int_from_word((long)((Nw - 1) / (p - 1)));
      } else {
        a = Z_mul_uword(Nw, a);
        b = Z_mul_uword(Nw - 1, b);
      }
      k++;
    }
    if (k) {
      Res = R_div_Z(R_mul_Z(a, Res), b);
    } else {
      Res = R_div_sword(R_mul_uword(p - 1, Res), (long)p);
    }
    // an inert prime is the principal ideal (p): it generates nothing
    if (nd == 1 && Z_equal_sword(1, pr_get_e(comp(dec, 1)))) continue;
    // Both skips come after the update of Res, because a prime that adds no ideal still has its
    // Euler factor.
    if (!k) continue;
    GEN L = alloc_typed((ulong)k + 1, t_VEC);
    for (long j = 1; j <= k; j++) {
      GEN pr = gdup_shallow(comp(dec, j));
      // The valuations in prime_split_exponents work with b as a multiplication matrix;
      // fb_ideal_record and be_honest take its first column where the element itself is needed.
      pr[PR_B] = (long)eltmul_matrix(nf, pr_get_b(pr));
      L[j] = (long)pr;
    }
    // The flag marks a list that holds every ideal above p. Only such a list gives the relation
    // (p) = product of P^e.
    if (k == nd) set_clone(L);
    F->primes[++i] = (long)p;
    F->LV[p] = (long)L;
    // ip counts the ideals before p, so the j-th ideal of L has base index offsets[p] + j. With
    // offset 4 and three ideals the indices are 5, 6 and 7, and the next prime gets offset 7.
    F->offsets[p] = ip;
    ip += k;
  }
  F->KC = KC;
  F->KCZ = KCZ;
  F->KCZ2 = i;
  if (debug_level > 1) err_printf("\n");
  if (!KC) return nullptr;
  // primes keeps its entries up to LIMC2: the honesty check walks them
  F->primes = vec_slice(F->primes, 1, i);
  if (debug_level > 6) {
    err_printf("########## FACTORBASE ##########\n\n");
    err_printf("KC2=%ld, KC=%ld, KCZ=%ld, KCZ2=%ld\n", ip, KC, KCZ, i);
    for (long j = 1; j <= KCZ; j++) err_printf("++ LV[%ld] = %Z", F->primes[j], fb_LV(F, fb_prime(F, j)));
  }
  if (debug_level) timer_msg("factor base");
  F->ordering = nullptr;
  return Res;
}

// ---------------------------------------------------------------------------
// Weighted embedding matrices.

void weighted_g_build(GEN nf, factor_base* F, long n) {
  // The matrices built here steer direction_element: each is the rounded G with the rows of one or
  // two places enlarged, so that LLL prefers elements that are small at those places.
  GEN G = nf_get_G(nf);
  if (n == 1) {
    F->G0 = ground(G);
    F->weighted_G = make_vec1(F->G0);
    return;
  }
  long cols = lg(G) - 1;
  GEN G0 = nullptr;
  for (long r = 0;; r++) {
    if (r == G0_ROUNDS_MAX) vesk_error(e_MISC, "embedding matrix of too low rank in weighted_g_build");
    // Rounding drops the fractional digits and can make the columns dependent, so G is scaled
    // first. The scale adds up over the rounds: 2^32, then 2^64.
    G = gmul2n(G, 32);
    G0 = ground(G);
    if (matrank(G0) == cols) break;
  }
  // G still carries the scale of the last round, so the rows of Gtw are those of G0 with ten more
  // bits, a weight of 1024.
  GEN Gtw = ground(gmul2n(G, 10));
  long r1 = nf_get_r1(nf), rows = lg(comp(G0, 1)) - 1;
  // There is one matrix for each pair i <= j, and i = j weights a single place: n = 3 gives 6
  // matrices.
  GEN W = alloc_typed((ulong)(n * (n + 1) / 2) + 1, t_VEC);
  long k = 0;
  // the rows of place i: one for a real place, two for a complex one
  auto rows_of = [r1](long i, long* a, long* b) {
    if (i <= r1) {
      *a = *b = i;
    } else {
      *a = 2 * i - r1 - 1;
      *b = 2 * i - r1;
    }
  };
  for (long j = 1; j <= n; j++) {
    for (long i = 1; i <= j; i++) {
      GEN M = alloc_typed((ulong)cols + 1, t_MAT);
      long ja, jb, ia, ib;
      // With r1 = 2, place 2 has row 2 alone, place 3 has rows 3 and 4, and place 4 has rows 5 and
      // 6.
      rows_of(j, &ja, &jb);
      rows_of(i, &ia, &ib);
      for (long c = 1; c <= cols; c++) {
        GEN col = alloc_typed((ulong)rows + 1, t_COL);
        for (long l = 1; l <= rows; l++) {
          bool tw = (l >= ja && l <= jb) || (l >= ia && l <= ib);
          col[l] = (long)mcoef(tw ? Gtw : G0, l, c);
        }
        M[c] = (long)col;
      }
      W[++k] = (long)M;
    }
  }
  F->G0 = G0;
  F->weighted_G = W;
  if (debug_level) timer_msg("weighted G matrices");
}

// ---------------------------------------------------------------------------
// The sub factor base.

namespace {

// The rational prime below base index t.
ulong fb_index_prime(const factor_base* F, long t) {
  // Binary search for the last prime whose offset is below t. With offsets 0, 2, 3 the index t = 3
  // belongs to the second prime. Rounding mid up is needed for the loop to end: with hi = lo + 1,
  // rounding down would leave lo where it is.
  long lo = 1, hi = F->KCZ2;
  while (lo < hi) {
    long mid = (lo + hi + 1) / 2;
    if (fb_offset(F, fb_prime(F, mid)) < t)
      lo = mid;
    else
      hi = mid - 1;
  }
  return fb_prime(F, lo);
}

}  // namespace

bool fb_suitable(const factor_base* F, GEN nf, long t) {
  ulong p = fb_index_prime(F, t);
  // Ramified primes are refused. So is the last ideal of a complete list: the product of all
  // ideals above p is (p), so its class already follows from the others.
  if (!Z_mod_word(nf_get_disc(nf), p)) return false;
  GEN L = fb_LV(F, p);
  return !(fb_LV_complete(F, p) && t == fb_offset(F, p) + lg(L) - 1);
}

// Takes suitable ideals by increasing norm until there are at least three and the product of their
// norms exceeds lim. The answer is 0 when the base runs out first, and then the ordering and the
// sub factor base stay as they were.
long sub_factor_base_choose(factor_base* F, GEN nf, double lim) {
  long KC = F->KC;
  GEN ideals = alloc_typed((ulong)KC + 1, t_VEC), norms = alloc_typed((ulong)KC + 1, t_VEC);
  for (long i = 1, t = 0; i <= F->KCZ; i++) {
    GEN L = fb_LV(F, fb_prime(F, i));
    for (long j = 1; j < lg(L); j++) {
      // The ideals are stored in base order, so F->ideals can be indexed directly by the base
      // index t.
      ideals[++t] = (long)fb_ideal_record(comp(L, j));
      norms[t] = (long)pr_norm(comp(L, j));
    }
  }
  F->ideals = ideals;
  GEN order = sort_index_small(norms);
  long* chosen = (long*)vesk_malloc((size_t)(KC + 1) * sizeof(long));
  heap_block_guard gc(chosen);
  long* rejected = (long*)vesk_malloc((size_t)(KC + 1) * sizeof(long));
  heap_block_guard gr(rejected);
  long nc = 0, nr = 0, k = 1;
  double prod = 1;
  bool done = false;
  for (; k <= KC && !done; k++) {
    long t = order[k];
    if (fb_suitable(F, nf, t)) {
      chosen[nc++] = t;
      prod *= rtodbl(gtofp(comp(norms, t), 3));
      done = nc >= 3 && prod > lim;
    } else {
      rejected[nr++] = t;
    }
  }
  if (!done) return 0;
  // The ordering is a permutation of 1..KC: the chosen indices, then those refused on the way,
  // then the rest by norm. The loop above has already stepped k past the last index examined, so
  // nothing is repeated or lost.
  GEN ord = alloc_typed((ulong)KC + 1, t_VECSMALL);
  long m = 0;
  for (long i = 0; i < nc; i++) ord[++m] = chosen[i];
  for (long i = 0; i < nr; i++) ord[++m] = rejected[i];
  for (; k <= KC; k++) ord[++m] = order[k];
  F->ordering = ord;
  if (F->subFB) bloc_kill(F->subFB);
  // The heap copy outlives later resets of avma, while F->ideals and F->ordering stay on the stack
  // and need the caller to keep them there.
  F->subFB = gtoheap(vecsmall_of(chosen, nc));
  F->powers_stale = 1;
  if (debug_level) timer_msg("sub factorbase (%ld elements)", nc);
  return 1;
}

long change_sub_factor_base(factor_base* F, GEN nf, GEN L) {
  if (debug_level) err_printf("*** Changing sub factor base\n");
  long cur = fb_subFB_size(F);
  // A request of 2 asks for one more ideal; otherwise the size stays the same and only the choice
  // may change.
  long target = F->change_request == 2 ? cur + 1 : cur;
  long KC = F->KC;
  long* v = (long*)vesk_malloc((size_t)(target + 1) * sizeof(long));
  heap_block_guard gv(v);
  long n = 0;
  auto take = [&](long t) {
    for (long i = 0; i < n; i++)
      if (v[i] == t) return;
    if (fb_suitable(F, nf, t)) v[n++] = t;
  };
  long from = 1;
  // Indices from L have priority. The walk then resumes at position lg(L) of the ordering, so its
  // earlier positions are not considered, and take drops duplicates.
  if (L) {
    for (long i = 1; i < lg(L) && n < target; i++) take(L[i]);
    from = lg(L);
  }
  for (long i = from; i <= KC && n < target; i++) take(F->ordering[i]);
  if (n < target) return 0;
  // When the choice comes out unchanged, a request of -1 survives, because powFBgen reads it to
  // keep ideals that would otherwise get order 1. Any other request ends here.
  bool same = n == cur;
  for (long i = 0; same && i < n; i++) same = F->subFB[i + 1] == v[i];
  if (!same) {
    ulong av = avma;
    GEN s = gtoheap(vecsmall_of(v, n));
    avma = av;
    if (F->subFB) bloc_kill(F->subFB);
    F->subFB = s;
    F->change_request = 0;
  } else if (F->change_request != -1) {
    F->change_request = 0;
  }
  F->powers_stale = 1;
  return 1;
}

// ---------------------------------------------------------------------------
// Powers of the sub factor base.

namespace {

// The idele [x, empty factorisation] reduced along G0: the reduced ideal
// J (an HNF) and the element m with x = m J.
GEN reduce_with_element(GEN nf, const factor_base* F, GEN x, GEN* m) {
  GEN r = idealred(nf, make_vec2(x, alloc_typed(1, t_MAT)), F->G0, nfroots_prec(nf));
  // Column 1 of the factorisation holds the elements. An empty one means that the reduction
  // multiplied by nothing, so the element is 1.
  GEN A = comp(r, 2);
  *m = lg(A) > 1 ? mcoef(A, 1, 1) : gen_1;
  return comp(r, 1);
}

// The first diagonal entry of an integral HNF is the smallest positive integer in the ideal, so 1
// there means the whole ring.
bool hnf_is_one(GEN J) { return lg(J) > 1 && gtestone(mcoef(J, 1, 1)); }

void power_table_release(power_table* T) {
  if (T->ideals) bloc_kill(T->ideals);
  if (T->elements) bloc_kill(T->elements);
  if (T->orders) bloc_kill(T->orders);
  if (T->archs) bloc_kill(T->archs);
  vesk_free(T);
}

}  // namespace

void powFBgen(factor_base* F, relation_cache* cache, GEN nf) {
  if (debug_level) err_printf("Computing powers for subFB: %Z\n", F->subFB);
  ulong av = avma;
  auto* T = (power_table*)vesk_malloc(sizeof(power_table));
  *T = power_table{nullptr, nullptr, nullptr, nullptr, F->powers};
  F->powers = T;
  long n = fb_subFB_size(F);
  // The loop below adds at most one relation for each ideal of the sub factor base.
  if (cache) relation_cache_reserve(cache, n);
  GEN ideals = alloc_typed((ulong)n + 1, t_VEC), elements = alloc_typed((ulong)n + 1, t_VEC);
  GEN orders = alloc_typed((ulong)n + 1, t_VECSMALL);
  long c = 1;
  for (long i = 1; i <= n; i++) {
    long t = F->subFB[i];
    GEN P = comp(F->ideals, t);
    GEN id = alloc_typed(POWERS_MAX + 1, t_VEC), el = alloc_typed(POWERS_MAX + 1, t_VEC);
    id[1] = (long)make_vec2(pr_get_p(P), pr_get_gen(P));
    el[1] = (long)gen_1;
    GEN H = pr_to_hnf(nf, P), prev = H, m = gen_1;
    long j = 2;
    for (; j <= POWERS_MAX; j++) {
      // Each step gives H * J(j-1) = m * J(j), so P^j is J(j) times the product of el[2] to el[j].
      GEN J = reduce_with_element(nf, F, ideal_mul_twoelt(nf, H, comp(id, j - 1)), &m);
      if (debug_level > 1) err_printf(" %ld", j);
      if (hnf_is_one(J)) {
        // P^2 reduces to the ring. P itself may do so too, and then the true order is 1 with
        // element m1.
        if (j == 2) {
          GEN m1, J1 = reduce_with_element(nf, F, H, &m1);
          if (hnf_is_one(J1)) {
            j = 1;
            m = m1;
          }
        }
        break;
      }
      // H * J = m * J means H = (m), so P is principal and one power is enough.
      if (gtestequal(J, prev)) {
        j = 1;
        break;
      }
      id[j] = (long)ideal_two_elt_hnf(nf, J);
      el[j] = (long)m;
      prev = J;
    }
    // P^j is principal here, generated by m times el[2] to el[j - 1], which gives a relation with
    // the single exponent j at t. If the loop ran to its end, j is 17 and no relation is known.
    if (cache && j <= POWERS_MAX) {
      GEN e = typ(m) == t_COL ? m : algtobasis(nf, m);
      for (long k = 2; k < j; k++) e = element_mul(nf, e, comp(el, k));
      relation* r = relation_next(cache, F->KC);
      r->exponents[t] = j;
      r->lead = t;
      r->element = gtoheap(e);
      r->powers = T;
      cache->last = r;
    }
    // Order 1 leaves only the exponent 0 for this ideal. Under a request of -1 it keeps its first
    // power instead. This comes after the relation is stored, so the relation has the true
    // exponent.
    if (j == 1 && F->change_request == -1) j = 2;
    orders[i] = j;
    ideals[i] = (long)vec_slice(id, 1, j - 1);
    elements[i] = (long)vec_slice(el, 1, j - 1);
    // c estimates how many products can be drawn and stops growing from 64 on, which avoids
    // overflow. Orders 1, 1 and 3 give c = 3, too few, and set the request to -1.
    if (c < 64) c *= j;
    if (debug_level > 1) err_printf("\n");
  }
  T->ideals = gtoheap(ideals);
  T->elements = gtoheap(elements);
  T->orders = gtoheap(orders);
  avma = av;
  F->powers_stale = 0;
  F->change_request = c <= 5 ? -1 : 0;
  if (debug_level) timer_msg("powFBgen");
}

void power_tables_free(factor_base* F) {
  while (F->powers) {
    power_table* T = F->powers;
    F->powers = T->previous;
    power_table_release(T);
  }
  if (F->subFB) bloc_kill(F->subFB);
  F->subFB = nullptr;
}

}  // namespace vesk
