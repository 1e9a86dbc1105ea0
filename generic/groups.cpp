// Permutation groups given by a polycyclic sequence of generators with
// their relative orders: elements, cosets, the action on cosets, all the
// subgroups, commutativity and abelian invariants, and the text forms.
#include <cstdio>
#include <cstring>

#include "generic/generic_local.h"
#include "generic/perm.h"
#include "linalg/linalg.h"
#include "runtime/print.h"
#include "runtime/settings.h"

namespace vesk {

// A group record is a vector of two parts, the generators and a t_VECSMALL of their relative
// orders. Both are indexed from 1 in step: entry j of the second says which power of generator j
// first falls into the group of the generators before it. The number of elements is therefore the
// product of the orders, and reordering the generators can change what the orders mean.
static GEN group_gens(GEN G) { return comp(G, 1); }
static GEN group_orders(GEN G) { return comp(G, 2); }
static long group_ngens(GEN G) { return lg(group_gens(G)) - 1; }

// The trivial group has no generators, so its record holds no degree. Code that needs one must be
// handed n, as group_all_elements is.
static GEN trivial_group() {
  return make_vec2(alloc_typed(1, t_VEC), alloc_typed(1, t_VECSMALL));
}

static bool perm_equal(GEN p, GEN q) {
  if (lg(p) != lg(q)) return false;
  for (long i = 1; i < lg(p); i++)
    if (p[i] != q[i]) return false;
  return true;
}

// ---------------------------------------------------------------------------
// Checks of group records that may have been made by hand.

void group_check(GEN G, const char* who) {
  if (typ(G) != t_VEC || lg(G) != 3) vesk_error(e_MISC, "not a permutation group in %s", who);
  GEN gens = group_gens(G), ord = group_orders(G);
  if (typ(gens) != t_VEC || typ(ord) != t_VECSMALL || lg(gens) != lg(ord))
    vesk_error(e_MISC, "not a permutation group in %s", who);
  const long k = lg(gens) - 1;
  long size = 1;
  for (long j = 1; j <= k; j++) {
    long o = ord[j];
    // Dividing before multiplying keeps the product from overflowing: size stays at or below
    // 0x7fffffff, which the unguarded product in group_size relies on.
    if (o < 1 || size > 0x7fffffffL / o)
      vesk_error(e_MISC, "not a permutation group in %s", who);
    size *= o;
  }
  // The first generator sets the degree that the others must share.
  const long n = k ? lg(comp(gens, 1)) - 1 : 0;
  for (long j = 1; j <= k; j++) {
    GEN g = comp(gens, j);
    if (typ(g) != t_VECSMALL || lg(g) - 1 != n)
      vesk_error(e_MISC, "not a permutation group in %s", who);
    perm_check(g, n, who);
  }
}

// Inconsistent relative orders (a record made by hand) show up as elements
// counted twice or missing: every search below stops on them.
[[noreturn]] static void err_inconsistent(const char* who) {
  vesk_error(e_MISC, "inconsistent group in %s", who);
}

// ---------------------------------------------------------------------------
// Elements and cosets.

GEN group_from_gen(GEN g, long o) {
  return make_vec2(make_vec1(vecsmall_copy(g)), make_vecsmall1(o));
}

GEN group_from_two(GEN g1, GEN g2, long o1, long o2) {
  return make_vec2(make_vec2(g1, g2), make_vecsmall2(o1, o2));
}

long group_size(GEN G) {
  GEN ord = group_orders(G);
  long s = 1;
  for (long j = 1; j < lg(ord); j++) s *= ord[j];
  return s;
}

long group_domain(GEN G) {
  if (group_ngens(G) == 0) vesk_error(e_MISC, "empty group in group_domain");
  return lg(comp(group_gens(G), 1)) - 1;
}

// g G (left) or G g (right); first is stored as it is.
static GEN group_coset(GEN G, GEN first, bool left) {
  GEN gens = group_gens(G), ord = group_orders(G);
  const long size = group_size(G);
  // An element's place encodes its exponents in mixed radix, the first generator varying fastest.
  // With orders (2, 3), place 5 has i - 1 = 4 = 0 + 2*2, so it is first times g2^2.
  // group_isabelian decodes places this way, so the order of this list must not change.
  GEN z = alloc_typed((ulong)size + 1, t_VEC);
  z[1] = (long)first;
  long m = 1;
  for (long j = 1; j < lg(gens); j++) {
    GEN g = comp(gens, j);
    // The first m entries are the coset for the earlier generators. The loop reads entries it has
    // just written, so one pass yields the blocks for g, g^2 and so on up to g^(o-1). With m = 2
    // and order 3, add is 4: places 3 and 4 come from 1 and 2, places 5 and 6 from 3 and 4.
    const long add = (ord[j] - 1) * m;
    for (long i = 1; i <= add; i++)
      z[m + i] = (long)(left ? perm_mul(comp(z, i), g) : perm_mul(g, comp(z, i)));
    m += add;
  }
  return z;
}

GEN group_leftcoset(GEN G, GEN g) { return group_coset(G, vecsmall_copy(g), true); }
GEN group_rightcoset(GEN G, GEN g) { return group_coset(G, vecsmall_copy(g), false); }
GEN group_all_elements(GEN G, long n) { return group_coset(G, perm_unit(n), true); }

static GEN sorted_elements(GEN G, long n) { return vecvecsmall_sort(group_all_elements(G, n)); }

// Splits G into the left cosets gH and returns their representatives with a lookup table. The
// table has a row for each element of G, the permutation followed by its coset number, sorted for
// searching. H must lie in G and have the same degree.
GEN group_cosets(GEN G, GEN H) {
  const ulong av = avma;
  const long n = group_domain(G);
  GEN E = sorted_elements(G, n);
  const long size = lg(E) - 1, hsize = group_size(H), ncos = size / hsize;
  for (long j = 1; j < lg(group_gens(H)); j++)
    if (lg(comp(group_gens(H), j)) != n + 1) err_inconsistent("group_cosets");
  GEN marked = bitset_new(size);
  GEN reps = alloc_typed((ulong)ncos + 1, t_VEC);
  GEN table = alloc_typed((ulong)size + 1, t_VEC);
  // Marks are never cleared, so pos need not go back: the next unmarked element in sorted order
  // represents the next coset.
  long nt = 0, pos = 1;
  for (long c = 1; c <= ncos; c++) {
    while (pos <= size && bitset_has(marked, pos)) pos++;
    if (pos > size) err_inconsistent("group_cosets");
    GEN g = comp(E, pos);
    reps[c] = (long)g;
    GEN C = group_leftcoset(H, g);
    for (long i = 1; i < lg(C); i++) {
      GEN h = comp(C, i);
      long idx = vecvecsmall_search(E, h, 0);
      // An element outside G, or one already placed in a coset, means that the relative orders
      // don't describe real groups.
      if (!idx || bitset_has(marked, idx)) err_inconsistent("group_cosets");
      bitset_add(marked, idx);
      table[++nt] = (long)vecsmall_append_one(h, c);
    }
  }
  // This catches elements left over, for instance when the size of H does not divide that of G and
  // ncos was rounded down.
  if (nt != size) err_inconsistent("group_cosets");
  return gerepile_copy(av, make_vec2(reps, vecvecsmall_sort(table)));
}

long cosets_perm_search(GEN T, GEN p) {
  GEN table = comp(T, 2);
  long idx = vecvecsmall_search(table, p, 0);
  if (!idx) vesk_error(e_MISC, "coset not found in cosets_perm_search");
  GEN e = comp(table, idx);
  // A table row is one entry longer than p, and that last entry is the coset number.
  return e[lg(e) - 1];
}

// Left multiplication by g sends coset i to the coset holding g times its representative. The
// result is that map on the numbers 1 to m.
GEN cosets_perm_action(GEN T, GEN g) {
  GEN reps = comp(T, 1);
  const long m = lg(reps) - 1;
  GEN z = alloc_typed((ulong)m + 1, t_VECSMALL);
  for (long i = 1; i <= m; i++) {
    // The product is needed just for the search. z was allocated before this mark, so it survives
    // the reset.
    const ulong av = avma;
    z[i] = cosets_perm_search(T, perm_mul(g, comp(reps, i)));
    avma = av;
  }
  return z;
}

// The polycyclic form of the group generated by gens (permutations of
// degree n): each generator is kept with its relative order when that is
// not 1.  *size receives the order found.
static GEN polycyclic_from(GEN gens, long n, long* size) {
  const long k = lg(gens) - 1;
  GEN rg = alloc_typed((ulong)k + 1, t_VEC);
  GEN ro = alloc_typed((ulong)k + 1, t_VECSMALL);
  GEN L = make_vec1(perm_unit(n));
  long r = 0;
  for (long j = 1; j <= k; j++) {
    GEN p = comp(gens, j);
    // The list is sorted afresh for the search, while L itself keeps the order in which it was
    // extended.
    long o = perm_relorder(p, vecvecsmall_sort(L));
    // Relative order 1 means p is already in the group built so far, so it adds no elements and is
    // dropped.
    if (o == 1) continue;
    rg[++r] = (long)p;
    ro[r] = o;
    L = perm_list_extend(p, L, o);
  }
  set_lg(rg, (ulong)r + 1);
  set_lg(ro, (ulong)r + 1);
  *size = lg(L) - 1;
  return make_vec2(rg, ro);
}

// Gives the quotient as a permutation group on the cosets of T. When the subgroup is normal, the
// image has exactly as many elements as there are cosets; a different size is refused as an error.
GEN galoissubgroup(GEN T, GEN Q) {
  const ulong av = avma;
  GEN reps = comp(T, 1), gq = group_gens(Q);
  const long m = lg(reps) - 1, k = lg(gq) - 1;
  GEN act = alloc_typed((ulong)k + 1, t_VEC);
  for (long j = 1; j <= k; j++) act[j] = (long)cosets_perm_action(T, comp(gq, j));
  long size;
  GEN R = polycyclic_from(act, m, &size);
  if (size != m) vesk_error(e_MISC, "galoissubgroup: not a WSS group");
  return gerepile_copy(av, R);
}

GEN group_from_gens(GEN gens) {
  const ulong av = avma;
  // With no generators there is no degree to read from the first one.
  if (lg(gens) == 1) return trivial_group();
  long size;
  GEN R = polycyclic_from(gens, lg(comp(gens, 1)) - 1, &size);
  return gerepile_copy(av, R);
}

// Builds the subgroup that contains N and maps onto S, a subgroup of the quotient. N's generators
// come first, so the orders taken from S remain relative to a group that already includes N.
GEN group_extend_by_quotient(GEN reps, GEN N, GEN S) {
  GEN ng = group_gens(N), sg = group_gens(S);
  const long a = lg(ng) - 1, b = lg(sg) - 1;
  GEN gens = alloc_typed((ulong)(a + b) + 1, t_VEC);
  for (long i = 1; i <= a; i++) gens[i] = ng[i];
  // A quotient element is identified by where it sends coset 1, which relies on coset 1 being N
  // itself. If the generator maps 1 to 3, reps[3] is a lift of it.
  for (long i = 1; i <= b; i++) gens[a + i] = reps[comp(sg, i)[1]];
  return make_vec2(gens, vecsmall_concat(group_orders(N), group_orders(S)));
}

// Tests gH = Hg as sets. Sorting both cosets puts equal sets in the same order, so comparing them
// place by place is enough.
long group_normalizes(GEN H, GEN g) {
  const ulong av = avma;
  GEN L = vecvecsmall_sort(group_leftcoset(H, g));
  GEN R = vecvecsmall_sort(group_rightcoset(H, g));
  long r = 1;
  for (long i = 1; i < lg(L) && r; i++)
    if (!perm_equal(comp(L, i), comp(R, i))) r = 0;
  avma = av;
  return r;
}

// Recognises the two shapes from the recorded orders and a few commutation tests: 1 for orders (2,
// 2, 3), 2 for (2, 2, 3, 2), 0 otherwise. The commutation test is what separates the first from a
// commutative group with the same orders.
long group_isA4S4(GEN G) {
  GEN g = group_gens(G), o = group_orders(G);
  const long k = lg(o) - 1;
  if (k == 3 && o[1] == 2 && o[2] == 2 && o[3] == 3 && !perm_commute(comp(g, 1), comp(g, 3)))
    return 1;
  if (k == 4 && o[1] == 2 && o[2] == 2 && o[3] == 3 && o[4] == 2 &&
      !perm_commute(comp(g, 1), comp(g, 3)) && !perm_commute(comp(g, 3), comp(g, 4)))
    return 2;
  return 0;
}

// ---------------------------------------------------------------------------
// All subgroups.

static long smallest_prime_factor(long n) {
  // An odd n with no divisor up to its square root is returned unchanged, being prime. The caller
  // has already dealt with order 1.
  if (!(n & 1)) return 2;
  for (long p = 3; p * p <= n; p += 2)
    if (n % p == 0) return p;
  return n;
}

static GEN pair_group(GEN a, GEN b) { return group_from_two(a, b, 2, 2); }
static GEN one_gen_group(GEN a, long o) { return make_vec2(make_vec1(a), make_vecsmall1(o)); }

// The groups set aside for the two shapes whose first generators span a
// normal Klein group without a normal subgroup of prime order.
static GEN special_subgroups(GEN G, long shape) {
  GEN g = group_gens(G);
  GEN g1 = comp(g, 1), g2 = comp(g, 2), g3 = comp(g, 3);
  GEN g12 = perm_mul(g1, g2);
  GEN z = alloc_typed(shape == 1 ? 4 : 10, t_VEC);
  z[1] = (long)one_gen_group(g1, 2);
  z[2] = (long)one_gen_group(g2, 2);
  z[3] = (long)one_gen_group(g12, 2);
  if (shape == 1) return z;
  GEN g4 = comp(g, 4);
  // c is the power of g3 whose conjugation takes g1 to g2, and hence g2 to g12 and g12 to g1. The
  // pairs built at the end count on this direction.
  GEN c = perm_equal(perm_conj(g3, g1), g2) ? g3 : perm_mul(g3, g3);
  GEN c2 = perm_mul(c, c);
  // These are the conjugates of g4 under the powers of c. One of them fits g1, so testing two is
  // enough and the third is the default.
  GEN cand[3] = {g4, perm_conj(c, g4), perm_conj(c2, g4)};
  GEN t, u;
  // g4 has order 2 or 4. In either case t ends up as an involution commuting with g1 and u as an
  // element whose square is g1; multiplying by g2 turns one into the other.
  if (perm_cycle_lcm(g4) == 2) {
    t = cand[2];
    for (int i = 0; i < 2; i++)
      if (perm_commute(cand[i], g1)) {
        t = cand[i];
        break;
      }
    u = perm_mul(t, g2);
  } else {
    u = cand[2];
    for (int i = 0; i < 2; i++)
      if (perm_equal(perm_mul(cand[i], cand[i]), g1)) {
        u = cand[i];
        break;
      }
    t = perm_mul(u, g2);
  }
  z[4] = (long)pair_group(g1, t);
  // Conjugating by c and c2 carries the pair for g1 over to g2 and g12.
  z[5] = (long)pair_group(g2, perm_conj(c, t));
  z[6] = (long)pair_group(g12, perm_conj(c2, t));
  z[7] = (long)pair_group(g1, u);
  z[8] = (long)pair_group(g2, perm_conj(c, u));
  z[9] = (long)pair_group(g12, perm_conj(c2, u));
  return z;
}

// The subgroups not containing N that map onto R, N of prime order or the
// Klein group, C the coset table of N.
static GEN subgroups_over(GEN R, GEN N, GEN C, long n) {
  GEN reps = comp(C, 1), rg = group_gens(R), ro = group_orders(R);
  // Starting from the trivial group, each generator of R extends the partial subgroups by one of
  // its lifts. If R is trivial the loop doesn't run and the trivial subgroup is the answer.
  GEN L = make_vec1(trivial_group());
  for (long j = 1; j < lg(rg); j++) {
    const long o = ro[j];
    // The possible lifts of a generator of R fill one coset of N. A subgroup meeting N trivially
    // holds just one of them, so no subgroup is produced twice.
    GEN cand = group_leftcoset(N, comp(reps, comp(rg, j)[1]));
    const long nc = lg(cand) - 1;
    // This is an upper bound, every partial subgroup with every lift; the length is cut to the
    // number found afterwards.
    GEN next = alloc_typed((ulong)((lg(L) - 1) * nc) + 1, t_VEC);
    long m = 0;
    for (long i = 1; i < lg(L); i++) {
      GEN K = comp(L, i);
      GEN EK = sorted_elements(K, n);
      for (long c = 1; c <= nc; c++) {
        GEN x = comp(cand, c);
        // The relative order must stay o, or the extension would pick up elements of N. x must
        // also normalize K for the extended sequence to be polycyclic.
        if (perm_relorder(x, EK) != o || !group_normalizes(K, x)) continue;
        GEN gens = alloc_typed((ulong)lg(group_gens(K)) + 1, t_VEC);
        for (long a = 1; a < lg(group_gens(K)); a++) gens[a] = group_gens(K)[a];
        gens[lg(gens) - 1] = (long)x;
        next[++m] = (long)make_vec2(gens, vecsmall_append_one(group_orders(K), o));
      }
    }
    set_lg(next, (ulong)m + 1);
    L = next;
  }
  return L;
}

// Works by induction on a small normal subgroup N. The result joins the subgroups containing N,
// lifted from the quotient, those meeting N trivially, and for the special shapes those in
// between. For a cyclic group of order 6, N has order 2 and the quotient has 2 subgroups: 2 lifts
// and 2 others give the 4 subgroups.
static GEN subgroups_rec(GEN G) {
  const ulong av = avma;
  GEN gens = group_gens(G), ord = group_orders(G);
  const long k = lg(gens) - 1;
  // This ends the recursion, which goes on with a shorter record or a smaller quotient.
  if (!k) return make_vec1(trivial_group());
  if (ord[1] == 1) {
    // A generator of relative order 1 is the identity: the group is that
    // of the others.
    GEN hg = alloc_typed((ulong)k, t_VEC);
    GEN ho = alloc_typed((ulong)k, t_VECSMALL);
    for (long j = 2; j <= k; j++) {
      hg[j - 1] = gens[j];
      ho[j - 1] = ord[j];
    }
    return gerepile_copy(av, subgroups_rec(make_vec2(hg, ho)));
  }
  const long n = lg(comp(gens, 1)) - 1;
  const long shape = group_isA4S4(G);
  GEN N, special = nullptr;
  if (shape) {
    N = group_from_two(comp(gens, 1), comp(gens, 2), 2, 2);
    special = special_subgroups(G, shape);
  } else {
    // The first generator's relative order is its true order, so this power generates a subgroup
    // of order p. With order 12, p is 2 and N is generated by the 6th power.
    const long p = smallest_prime_factor(ord[1]);
    N = group_from_gen(cyc_word_pow_perm(comp(gens, 1), ord[1] / p), p);
  }
  GEN C = group_cosets(G, N);
  GEN Q = galoissubgroup(C, G);
  GEN S = subgroups_rec(Q);
  const long ns = lg(S) - 1;
  // There is one part for the lifts, one for each of the ns subgroups of the quotient, and one for
  // the special groups, which may be empty.
  GEN parts = alloc_typed((ulong)ns + 3, t_VEC);
  GEN lifted = alloc_typed((ulong)ns + 1, t_VEC);
  for (long i = 1; i <= ns; i++)
    lifted[i] = (long)group_extend_by_quotient(comp(C, 1), N, comp(S, i));
  parts[1] = (long)lifted;
  for (long i = 1; i <= ns; i++) parts[i + 1] = (long)subgroups_over(comp(S, i), N, C, n);
  parts[ns + 2] = (long)(special ? special : alloc_typed(1, t_VEC));
  long total = 0;
  for (long i = 1; i < lg(parts); i++) total += lg(comp(parts, i)) - 1;
  GEN z = alloc_typed((ulong)total + 1, t_VEC);
  long m = 0;
  for (long i = 1; i < lg(parts); i++)
    for (long j = 1; j < lg(comp(parts, i)); j++) z[++m] = comp(parts, i)[j];
  // The positions used here depend on the order of concatenation above. The quotient has order 6
  // and lists itself, its subgroup of order 3, then the three of order 2, so the lifts of those
  // three stand at places 3 to 5.
  if (shape == 2) {
    // The lifts of the subgroups of order 2 of the quotient: their first
    // generator is made central, as the polycyclic form of their own
    // subgroups needs.
    for (long i = 3; i <= 5 && i <= total; i++) {
      GEN h = group_gens(comp(z, i));
      // The third generator commutes with one of the three involutions of N: the first, the second
      // or their product. That one is moved to the front.
      if (lg(h) < 4 || perm_commute(comp(h, 3), comp(h, 1))) continue;
      if (perm_commute(comp(h, 3), comp(h, 2)))
        std::swap(h[1], h[2]);
      else
        h[1] = (long)perm_mul(comp(h, 2), comp(h, 1));
    }
  }
  return gerepile_copy(av, z);
}

// The record is checked once here; the recursion works on records built from it.
GEN group_subgroups(GEN G) {
  group_check(G, "group_subgroups");
  return subgroups_rec(G);
}

// ---------------------------------------------------------------------------
// Commutativity and the abelian invariants.

long group_commutes_test(GEN G) {
  // Commuting generators are enough for the whole group to commute, so the elements need not be
  // listed. With no generators the answer is 1.
  GEN g = group_gens(G);
  for (long i = 1; i < lg(g); i++)
    for (long j = 1; j < i; j++)
      if (!perm_commute(comp(g, i), comp(g, j))) return 0;
  return 1;
}

// Returns an upper triangular matrix whose column j writes generator j to its relative order as a
// product of the earlier ones, with that order on the diagonal. It returns null if the group
// doesn't commute. A caller's E must list the elements in the order of group_all_elements, because
// places are read as exponents.
GEN group_isabelian(GEN G, GEN E) {
  group_check(G, "galoisisabelian");
  if (!group_commutes_test(G)) return nullptr;
  GEN gens = group_gens(G), ord = group_orders(G);
  const long k = lg(gens) - 1;
  if (!k) return alloc_typed(1, t_MAT);
  const ulong av = avma;
  if (!E) E = group_all_elements(G, group_domain(G));
  GEN M = alloc_typed((ulong)k + 1, t_MAT);
  for (long j = 1; j <= k; j++) {
    const ulong av2 = avma;
    GEN P = cyc_word_pow_perm(comp(gens, j), ord[j]);
    long i = 0;
    for (long e = 1; e < lg(E) && !i; e++)
      if (perm_equal(comp(E, e), P)) i = e;
    // Just the place i is kept from the search, so its scratch can go before the column is
    // allocated.
    avma = av2;
    if (!i) vesk_error(e_MISC, "wrong argument in galoisisabelian");
    GEN col = alloc_typed((ulong)k + 1, t_COL);
    // The digits of i - 1 are the exponents. With earlier orders (2, 3) and i = 5, r = 4 gives 0,
    // then 2, and r ends at 0: the power is g2^2.
    long r = i - 1;
    for (long l = 1; l < j; l++) {
      col[l] = (long)int_from_word(r % ord[l]);
      r /= ord[l];
    }
    // Its power must lie in the group of the earlier generators.
    if (r) vesk_error(e_MISC, "wrong argument in galoisisabelian");
    col[j] = (long)int_from_word(ord[j]);
    for (long l = j + 1; l <= k; l++) col[l] = (long)gen_0;
    M[j] = (long)col;
  }
  return gerepile_copy(av, M);
}

// The elementary divisors of a nonsingular square integer matrix, largest
// first, the entries 1 left out.
static GEN elementary_divisors(GEN M) {
  const ulong av = avma;
  GEN D = smith(M);
  long m = 0;
  // The kept entries slide down within D, which is safe because m never passes i.
  for (long i = 1; i < lg(D); i++)
    if (!Z_equal_sword(1, comp(D, i))) D[++m] = D[i];
  set_lg(D, (ulong)m + 1);
  return gerepile_copy(av, D);
}

// Passes on the null of group_isabelian for a group that doesn't commute. For orders (2, 2) with
// g2^2 = g1, the columns become (2, 0) and (-1, 2), whose divisors are 4 and 1, so the result is
// the single invariant 4.
GEN group_abelian_invariants(GEN G, GEN E) {
  const ulong av = avma;
  GEN M = group_isabelian(G, E);
  if (!M) return nullptr;
  // Column j says g_j^(o_j) = g_1^(d_1) ... g_(j-1)^(d_(j-1)): the relation
  // it stands for is o_j e_j - sum d_l e_l, so the digits enter negated.
  // With them as they are, C6 x C6 could come out as C18 x C2.
  const long k = lg(M) - 1;
  for (long j = 1; j <= k; j++) {
    GEN c = gdup(comp(M, j));
    for (long l = 1; l < j; l++) c[l] = (long)Z_neg_copy(comp(c, l));
    M[j] = (long)c;
  }
  return gerepile_copy(av, elementary_divisors(M));
}

// Builds the product of cyclic groups of the given orders acting on its own N elements, with x - 1
// read in mixed radix. Generator j adds 1 to digit j, whose weight is s.
GEN group_abelian_regular(GEN o) {
  const long k = lg(o) - 1;
  long N = 1;
  for (long j = 1; j <= k; j++) N *= o[j];
  GEN gens = alloc_typed((ulong)k + 1, t_VEC);
  long s = 1;
  for (long j = 1; j <= k; j++) {
    const long oj = o[j], block = s * oj;
    GEN g = alloc_typed((ulong)N + 1, t_VECSMALL);
    for (long x = 1; x <= N; x++) {
      long b = (x - 1) % block;
      // The last s points of a block have the top digit and wrap to 0; the others move up by s.
      // With orders (2, 3), the second generator has s = 2 and block = 6: it sends 1 to 3, and 5
      // back to 1.
      g[x] = b >= block - s ? x - (oj - 1) * s : x + s;
    }
    gens[j] = (long)g;
    s = block;
  }
  return make_vec2(gens, leaf_copy(o));
}

GEN group_elts_center(GEN E) {
  const long n = lg(E) - 1;
  const ulong av = avma;
  GEN marked = bitset_new(n);
  for (long i = 1; i <= n; i++) {
    if (bitset_has(marked, i)) continue;
    // One partner that doesn't commute rules out both elements, so the partner can be skipped
    // later. An element still unmarked at the end has been tested against the whole list.
    for (long j = 1; j <= n; j++)
      if (!perm_commute(comp(E, i), comp(E, j))) {
        bitset_add(marked, i);
        bitset_add(marked, j);
        break;
      }
  }
  long m = 0;
  for (long i = 1; i <= n; i++) m += !bitset_has(marked, i);
  GEN keep = alloc_typed((ulong)m + 1, t_VECSMALL);
  m = 0;
  for (long i = 1; i <= n; i++)
    if (!bitset_has(marked, i)) keep[++m] = i;
  GEN z = alloc_typed((ulong)m + 1, t_VEC);
  for (long i = 1; i <= m; i++) z[i] = (long)vecsmall_copy(comp(E, keep[i]));
  return gerepile_copy(av, z);
}

// ---------------------------------------------------------------------------
// Text forms.

// A text growing in a block of the run-time allocator, released on every
// path.
struct text_buf {
  char* s = nullptr;
  // len leaves out the closing zero byte, while cap counts it.
  size_t len = 0, cap = 0;
  text_buf() = default;
  // The destructor releases the block, so a copy sharing the pointer would release it twice.
  text_buf(const text_buf&) = delete;
  text_buf& operator=(const text_buf&) = delete;
  ~text_buf() { vesk_free(s); }
  void add(const char* t) {
    size_t l = std::strlen(t);
    if (len + l + 1 > cap) {
      // Growing past double the need keeps repeated additions cheap: a first text of 6 characters
      // gives (6 + 1) * 2 + 32 = 46 bytes.
      cap = (len + l + 1) * 2 + 32;
      s = (char*)vesk_realloc(s, cap);
    }
    // Copying l + 1 bytes brings the zero byte along, so s is a complete string after each
    // addition.
    std::memcpy(s + len, t, l + 1);
    len += l;
  }
  void add_word(long w) {
    char b[24];
    std::snprintf(b, sizeof b, "%ld", w);
    add(b);
  }
  GEN str() { return str_from_cstr(s ? s : ""); }
};

static void perm_gap_text(text_buf& b, GEN p) {
  const ulong av = avma;
  GEN c = perm_cycles(p);
  bool any = false;
  for (long i = 1; i < lg(c); i++) {
    GEN cy = comp(c, i);
    // A cycle with fewer than two points is a fixed point and isn't written. The images 2, 1, 3
    // give "(1, 2)", and the identity falls through to "()".
    if (lg(cy) < 3) continue;
    any = true;
    b.add("(");
    for (long j = 1; j < lg(cy); j++) {
      if (j > 1) b.add(", ");
      b.add_word(cy[j]);
    }
    b.add(")");
  }
  if (!any) b.add("()");
  // The text lives in the buffer's own block, so the cycles on the stack can be dropped.
  avma = av;
}

GEN perm_to_GAP(GEN p) {
  if (typ(p) != t_VECSMALL) vesk_error(e_TYPE, "perm_to_GAP");
  perm_check(p, -1, "perm_to_GAP");
  text_buf b;
  perm_gap_text(b, p);
  return b.str();
}

// Flag 0 writes the generators as products of cycles, flag 1 as lists of images preceded by the
// degree.
GEN group_export(GEN G, long flag) {
  if (flag != 0 && flag != 1) vesk_error(e_FLAG, "galoisexport");
  group_check(G, "galoisexport");
  GEN gens = group_gens(G);
  const long k = lg(gens) - 1;
  text_buf b;
  if (flag == 0) {
    b.add("Group(");
    if (!k) b.add("()");
    for (long j = 1; j <= k; j++) {
      if (j > 1) b.add(", ");
      perm_gap_text(b, comp(gens, j));
    }
    b.add(")");
    return b.str();
  }
  b.add("PermutationGroup<");
  // group_domain stops with an error on a group without generators, so degree 1 is written for the
  // trivial group.
  b.add_word(k ? group_domain(G) : 1);
  b.add("|");
  // The mode is changed in a copy, which leaves the session's print settings as they were.
  print_format f = interp_rec.fmt;
  f.mode = 0;
  for (long j = 1; j <= k; j++) {
    if (j > 1) b.add(", ");
    const ulong av = avma;
    char* s = gen_to_cstr_fmt(smallvec_to_intvec(comp(gens, j)), &f);
    // The string is released through vesk_free and not with the stack, so it outlives this reset.
    avma = av;
    scope_exit release([&] { vesk_free(s); });
    b.add(s);
  }
  b.add(">");
  return b.str();
}

// Returns 1 if y divides x, that is if the remainder of x by y is zero, and leaves nothing on the
// stack.
long gdivides_test(GEN x, GEN y) {
  const ulong av = avma;
  long r = gtestzero(gremainder(x, y));
  avma = av;
  return r;
}

}  // namespace vesk
