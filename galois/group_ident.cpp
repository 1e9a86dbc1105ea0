// The index of a finite permutation group in the catalogue of the groups of
// small order: closed forms for orders with few prime factors, and for the
// other orders up to 127 the values of invariants (sums of element orders
// and of subgroup orders) looked up in tables, with rules for the groups
// that the invariants do not tell apart.
#include <algorithm>
#include <array>
#include <unordered_set>
#include <vector>

#include "arith/arith.h"
#include "galois/galois_local.h"
#include "generic/perm.h"

namespace vesk {

#include "galois/smallgroup_tables.inc"

namespace {

// A set of elements of a group of order below 128 (indices 0..127).
typedef std::array<unsigned, 4> eltset;
struct eltset_hash {
  size_t operator()(const eltset& s) const { return s[0] * 31u + s[1] * 17u + s[2] * 7u + s[3]; }
};
inline bool has(const eltset& s, long i) { return (s[i >> 5] >> (i & 31)) & 1; }
inline void add(eltset& s, long i) { s[i >> 5] |= 1u << (i & 31); }

// The elements, sorted, with their products and orders.
struct small_group {
  // Kept sorted because index_of finds products by a search in sorted order. Positions in E start
  // at 1, while the indices used in mul and ord start at 0.
  GEN E = nullptr;             // t_VEC of the permutations, sorted
  long n = 0;
  std::vector<short> mul;      // mul[i * n + j]: index of E[i] E[j]
  std::vector<long> ord;       // element orders
  long s = 0;                  // sum of the element orders
  bool table = false;
};

long index_of(const small_group& G, GEN p) {
  // The search gives a position from 1, or 0 if p is absent. An absent product means that E is not
  // closed under multiplication.
  const long i = vecvecsmall_search(G.E, p, 0);
  if (!i) vesk_error(e_MISC, "Not a group in group_ident");
  return i - 1;
}

void build_table(small_group& G) {
  if (G.table) return;
  const long n = G.n;
  G.mul.assign((size_t)(n * n), 0);
  for (long i = 0; i < n; i++)
    for (long j = 0; j < n; j++) {
      const ulong av = avma;
      G.mul[(size_t)(i * n + j)] = (short)index_of(G, perm_mul(comp(G.E, i + 1), comp(G.E, j + 1)));
      avma = av;
    }
  G.table = true;
}

long identity_index(const small_group& G) {
  for (long i = 0; i < G.n; i++)
    if (G.ord[(size_t)i] == 1) return i;
  vesk_error(e_MISC, "Not a group in group_ident");
  return 0;
}

bool is_abelian(const small_group& G) {
  for (long i = 1; i <= G.n; i++)
    for (long j = i + 1; j <= G.n; j++)
      if (!perm_commute(comp(G.E, i), comp(G.E, j))) return false;
  return true;
}

long popcount(const eltset& s);

// Every subgroup of G, as sets of elements: the cyclic subgroups, then the
// joins of every subgroup found with every cyclic one not inside it.
std::vector<eltset> all_subgroups(small_group& G) {
  build_table(G);
  const long n = G.n, e = identity_index(G);
  const short* mul = G.mul.data();
  std::vector<eltset> subs;
  std::unordered_set<eltset, eltset_hash> seen;
  short list[128], hl[128];
  // <H, g>: H and the cosets y H of the elements y reached by right
  // multiplication with g; closed under H and g, hence the join
  auto join = [&](const eltset& H, long g) {
    // hl freezes H while list grows under the loop over k. Each new y brings in its whole coset y
    // H, so testing y alone is enough. For trivial H and g of order 3, list runs e, g, g^2; then
    // g^2 g = e is present already and the loop ends.
    long hn = 0;
    for (long i = 0; i < n; i++)
      if (has(H, i)) hl[hn++] = (short)i;
    eltset K = H;
    long m = 0;
    for (long i = 0; i < hn; i++) list[m++] = hl[i];
    for (long k = 0; k < m; k++) {
      const short y = mul[list[k] * n + g];
      if (has(K, y)) continue;
      for (long i = 0; i < hn; i++) {
        const short z = mul[y * n + hl[i]];
        add(K, z);
        list[m++] = z;
      }
    }
    return K;
  };
  eltset triv{};
  add(triv, e);
  subs.push_back(triv);
  seen.insert(triv);
  std::vector<short> cyclic_gen;
  for (long i = 0; i < n; i++) {
    eltset C = join(triv, i);
    // insert reports false for a cyclic subgroup found before, so one generator is kept for each
    // non-trivial one: of the four generators of a group of order 5, the first met.
    if (seen.insert(C).second) {
      subs.push_back(C);
      cyclic_gen.push_back((short)i);
    }
  }
  // subs grows while it is walked, so it is read by index: push_back may move the vector. Starting
  // at 1 skips the trivial subgroup, whose joins are the cyclic ones found above.
  for (size_t h = 1; h < subs.size(); h++)
    for (short g : cyclic_gen) {
      if (has(subs[h], g)) continue;
      eltset S = join(subs[h], g);
      if (seen.insert(S).second) subs.push_back(S);
    }
  return subs;
}

long popcount(const eltset& s) {
  long c = 0;
  for (unsigned w : s) c += __builtin_popcount(w);
  return c;
}

GEN elements_of(const small_group& G, const eltset& S) {
  GEN z = alloc_typed((ulong)popcount(S) + 1, t_VEC);
  long m = 0;
  for (long i = 0; i < G.n; i++)
    if (has(S, i)) z[++m] = (long)comp(G.E, i + 1);
  return z;
}

std::vector<long> centre(const small_group& G) {
  std::vector<long> z;
  for (long i = 1; i <= G.n; i++) {
    bool c = true;
    for (long j = 1; j <= G.n && c; j++) c = perm_commute(comp(G.E, i), comp(G.E, j));
    if (c) z.push_back(i - 1);
  }
  return z;
}

// The elements of G/<g> for a central involution g, as permutations of the
// cosets {h, hg}.
GEN quotient_elements(small_group& G, long g) {
  build_table(G);
  const long n = G.n;
  std::vector<long> coset((size_t)n, -1);
  long m = 0;
  for (long h = 0; h < n; h++)
    if (coset[(size_t)h] < 0) coset[(size_t)h] = coset[(size_t)G.mul[(size_t)(h * n + g)]] = ++m;
  GEN z = alloc_typed((ulong)m + 1, t_VEC);
  std::vector<bool> done((size_t)m + 1, false);
  long k = 0;
  for (long x = 0; x < n; x++) {
    if (done[(size_t)coset[(size_t)x]]) continue;
    done[(size_t)coset[(size_t)x]] = true;
    GEN p = alloc_typed((ulong)m + 1, t_VECSMALL);
    // x acts by left multiplication on the cosets. Because g is central of order 2, h and hg give
    // the same entry, and x and xg the same permutation, so one x per coset suffices. Order 8
    // gives 4 permutations of 4 points.
    for (long h = 0; h < n; h++) p[coset[(size_t)h]] = coset[(size_t)G.mul[(size_t)(x * n + h)]];
    z[++k] = (long)p;
  }
  return z;
}

long ident_elements(GEN E);

long ident_checked(GEN E) {
  const long k = ident_elements(E);
  if (!k) vesk_error(e_IMPL, "galoisindex for groups of order >127");
  return k;
}

// Reading of a sorted list of indices as base-10 digits modulo 9967.
long horner_9967(const std::vector<long>& v) {
  long h = 0;
  for (long d : v) h = (h * 10 + d) % 9967;
  return h;
}

std::vector<long> sorted_ids(small_group& G, const std::vector<eltset>& subs, long m) {
  std::vector<long> ids;
  for (const eltset& S : subs) {
    if (popcount(S) != m) continue;
    const ulong av = avma;
    // ident_elements needs its elements sorted, as index_of searches them. The result is a plain
    // number in a std::vector, so resetting avma does not touch it.
    ids.push_back(ident_checked(vecvecsmall_sort(elements_of(G, S))));
    avma = av;
  }
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  return ids;
}

long apply_rule(small_group& G, const smallgroup_rule& r, const std::vector<eltset>* subs, long c);

// An answer of a rule: an index, or another rule.
long rule_answer(small_group& G, long a, const std::vector<eltset>* subs, long c) {
  // A negative answer names another rule: -1 is rule 0 and -3 is rule 2.
  return a >= 0 ? a : apply_rule(G, smallgroup_rules[-a - 1], subs, c);
}

// The rules for the groups that share a table value.
long apply_rule(small_group& G, const smallgroup_rule& r, const std::vector<eltset>* subs, long c) {
  switch (r.kind) {
    case RULE_S: return rule_answer(G, G.s == r.cmp ? r.answer[0] : r.answer[1], subs, c);
    case RULE_C: return rule_answer(G, c == r.cmp ? r.answer[0] : r.answer[1], subs, c);
    case RULE_QUOTIENT: {
      // The first central involution whose quotient has its index in some list decides. A list
      // ends at a 0 or after 8 entries; if no quotient matches, the fallback answers.
      for (long i : centre(G)) {
        if (G.ord[(size_t)i] != 2) continue;
        const ulong av = avma;
        const long q = ident_checked(vecvecsmall_sort(quotient_elements(G, i)));
        avma = av;
        for (long j = 0; j < r.nlists; j++)
          for (long t = 0; t < 8 && r.lists[j][t]; t++)
            if (r.lists[j][t] == q) return rule_answer(G, r.answer[j], subs, c);
      }
      return rule_answer(G, r.fallback, subs, c);
    }
    default: {  // the subgroups of order 8
      for (const eltset& S : *subs) {
        if (popcount(S) != 8) continue;
        const ulong av = avma;
        const long q = ident_checked(vecvecsmall_sort(elements_of(G, S)));
        avma = av;
        for (long j = 0; j < r.nlists; j++)
          for (long t = 0; t < 8 && r.lists[j][t]; t++)
            if (r.lists[j][t] == q) return rule_answer(G, r.answer[j], subs, c);
      }
      return rule_answer(G, r.fallback, subs, c);
    }
  }
}

long ident_elements(GEN E) {
  small_group G;
  G.E = E;
  G.n = lg(E) - 1;
  const long n = G.n;
  if (n == 1) return 1;
  G.ord.resize((size_t)n);
  for (long i = 0; i < n; i++) G.s += G.ord[(size_t)i] = perm_cycle_lcm(comp(E, i + 1));
  // The primes come in increasing order, so p is the smallest and q the largest; the formulas
  // below depend on it.
  GEN fa = factor_small((ulong)n);
  GEN P = comp(fa, 1), X = comp(fa, 2);
  const long np = lg(P) - 1, q = P[np];
  long e1 = X[1];
  const long p = P[1];
  // closed forms
  if (np == 1 && e1 == 1) return 1;
  // The elementary group has p^2 - 1 elements of order p, hence the sum p^3 - p + 1. For p = 2
  // that is 7, against 1 + 2 + 4 + 4 = 11 for the cyclic group.
  if (np == 1 && e1 == 2) return G.s == p * p * p - p + 1 ? 2 : 1;
  if (np == 1 && e1 == 3) {
    if (is_abelian(G)) {
      long mo = 1;
      for (long o : G.ord) mo = o > mo ? o : mo;
      return mo == n ? 1 : mo == p * p ? 2 : 5;
    }
    // The dihedral group of order 8 has the sum 1 + 5 * 2 + 2 * 4 = 19, the quaternion group 1 + 2
    // + 6 * 4 = 27.
    if (p == 2) return G.s == 19 ? 3 : 4;
    return G.s == p * p * p * p - p + 1 ? 3 : 4;
  }
  const long s = G.s;
  if (np == 2 && e1 == 1 && X[2] == 1) {
    // Unless p divides q - 1 there is one group, the cyclic one, as for order 15. For order 6 the
    // cyclic group is 2 and the other 1.
    if (q % p != 1) return 1;
    return is_abelian(G) ? 2 : 1;
  }
  if (np == 2 && p == 2 && e1 == 1 && X[2] == 2) {
    if (s == q * q * q * q - q * q * q + 3 * q * q - q + 1) return 1;
    if (s == 3 * q * q * q * q - 3 * q * q * q + 3 * q * q - 3 * q + 3) return 2;
    if (s == 3 * q * q * q - 2 * q * q + q + 1) return 3;
    if (s == q * q * q + 2 * q * q - q + 1) return 4;
    return 5;
  }
  if (np == 2 && p == 2 && e1 == 2 && X[2] == 1) {
    // a makes room for the extra group that exists for q = 3 or q = 1 mod 4. The dihedral sum 3
    // q^2 + q + 3 thus gives 4 for order 20 but 3 for order 28.
    const long a = (q == 3 || q % 4 == 1) ? 1 : 0;
    if (s == 3 * q * q + 5 * q + 3) return 1;
    if (s == 11 * q * q - 11 * q + 11) return 2;
    if (s == 3 * q * q + q + 3) return 3 + a;
    if (s == 7 * q * q - 7 * q + 7) return 4 + a;
    return 3;
  }
  if (np == 2 && p == 3 && e1 == 2 && X[2] == 1 && q > 3) {
    // Both shift the indices for groups that exist just for such q. The last answer below is 2 for
    // q = 5, 4 for q = 7 and 5 for q = 19.
    const long a = q % 3 == 1, b = q % 9 == 1;
    if (s == 7 * q * q + 47 * q + 7) return 1;
    if (s == 61 * q * q - 61 * q + 61) return 1 + a;
    if (s == q * q + 59 * q + 1) return 3;
    if (s == 7 * q * q + 11 * q + 7) return 3 + b;
    return 2 + b + 2 * a;
  }
  if (np == 3 && p == 2 && e1 == 1 && P[2] == 3 && X[2] == 1 && X[3] == 1 && q > 3) {
    // Two more groups exist if q = 1 mod 3 and take indices 1 and 2. The cyclic group of order 30
    // has s = 441 and index 4; that of order 42 has index 6.
    const long a = q % 3 == 1 ? 2 : 0;
    if (s == 13 * q * q - 13 * q + 13) return 1 + a;
    if (s == 7 * q * q + 7 * q + 7) return 2 + a;
    if (s == 7 * q * q - q + 7) return 3 + a;
    if (s == 21 * q * q - 21 * q + 21) return 4 + a;
    if (s == q * q + 19 * q + 1) return 1;
    return 2;
  }
  // the tables
  long k;
  // 0 says that the order has no table. It is passed up as a value, which ident_checked,
  // group_ident_index and group_ident_subgroups turn into an error.
  if ((k = smallgroup_table_kind(n)) == 0) return 0;
  if (k == 1) {
    if (debug_level) err_printf("GaloisIndex: Using hash value s=%ld\n", s);
    const long i = smallgroup_position(1, n, s);
    if (!i) vesk_error(e_MISC, "Not a group in group_ident");
    return i;
  }
  std::vector<eltset> subs = all_subgroups(G);
  long c = 0;
  for (long i : centre(G)) c += G.ord[(size_t)i];
  long t = 0;
  for (const eltset& S : subs) t += popcount(S);
  long value;
  if (k == 2) {
    value = 10000 * c + t;
    if (debug_level) err_printf("GaloisIndex: Using hash value u=%ld\n", value);
  } else if (k == 3) {
    // The Horner value stays below 9967 and so does not reach into the digits of t: t = 50 with
    // indices 3 and 12 gives 500042.
    value = 10000 * t + horner_9967(sorted_ids(G, subs, 32));
    if (debug_level) err_printf("GaloisIndex: Using hash value w=%ld\n", value);
  } else {
    std::vector<long> i32 = sorted_ids(G, subs, 32);
    // Three fields: t modulo 997, the smallest index among the subgroups of order 32 (0 if there
    // are none), and the Horner value for order 48. There are 51 groups of order 32, so the lower
    // two together stay below 1000000.
    value = 1000000 * (t % 997) + 10000 * (i32.empty() ? 0 : i32[0]) + horner_9967(sorted_ids(G, subs, 48));
    if (debug_level) err_printf("GaloisIndex: Using hash value w=%ld\n", value);
  }
  const long i = smallgroup_position(k, n, value);
  if (i) return i;
  const smallgroup_rule* r = smallgroup_rule_for(n, value);
  if (!r) vesk_error(e_MISC, "Not a group in group_ident");
  return apply_rule(G, *r, &subs, c);
}

}  // namespace

long group_ident(GEN G, GEN E) {
  const ulong av = avma;
  if (!E) {
    group_check(G, "group_ident");
    E = group_all_elements(G, group_domain(G));
  }
  // E may come in any order, as it is sorted here; passing it skips group_check. k is a plain word
  // and outlives the reset of the stack.
  const long k = ident_elements(vecvecsmall_sort(E));
  avma = av;
  return k;
}

long group_ident_index(GEN G) {
  const long k = group_ident(G, nullptr);
  if (!k) vesk_error(e_IMPL, "galoisindex for groups of order >127");
  return k;
}

GEN group_ident_subgroups(GEN L, long m) {
  const ulong av = avma;
  GEN z = alloc_typed((ulong)lg(L), t_VECSMALL);
  long k = 0;
  for (long i = 1; i < lg(L); i++) {
    if (group_size(comp(L, i)) != m) continue;
    const long j = group_ident(comp(L, i), nullptr);
    if (!j) vesk_error(e_IMPL, "galoisindex for groups of order >127");
    z[++k] = j;
  }
  // z was sized for the whole of L and is cut to the k entries filled. Sorting has to precede the
  // removal of duplicates: 5, 2, 5 becomes 2, 5.
  set_lg(z, (ulong)k + 1);
  vecsmall_mergesort(z);
  return gerepile_copy(av, vecsmall_dedup_sorted(z));
}

}  // namespace vesk
