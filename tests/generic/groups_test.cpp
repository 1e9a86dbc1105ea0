// Permutations and permutation groups: products, cycles and powers, cosets,
// all subgroups of small groups (their numbers are facts of group theory),
// abelian invariants, centres and the text forms.
#include <map>
#include <random>

#include "tests/generic/sets_helpers.h"

using namespace vesk;
using namespace st;

namespace {

struct Perm : StackTest {};
struct Groups : StackTest {};

// The quaternion group acting on itself by left products: element s*4 + u
// (s the sign, u one of 1, i, j, k) at point s*4 + u + 1.
GEN quaternion_left(long a) {
  static const long unit[4][4] = {{0, 1, 2, 3}, {1, 0, 3, 2}, {2, 3, 0, 1}, {3, 2, 1, 0}};
  static const long sign[4][4] = {{0, 0, 0, 0}, {0, 1, 0, 1}, {0, 1, 1, 0}, {0, 0, 1, 1}};
  std::vector<long> p(8);
  for (long x = 0; x < 8; x++) {
    long sa = a >> 2, ua = a & 3, sx = x >> 2, ux = x & 3;
    long s = sa ^ sx ^ sign[ua][ux];
    p[x] = s * 4 + unit[ua][ux] + 1;
  }
  return VS(p);
}

GEN S4() {
  return group({cycles(4, {{1, 2}, {3, 4}}), cycles(4, {{1, 3}, {2, 4}}), cycles(4, {{1, 2, 3}}),
                cycles(4, {{1, 2}})},
               {2, 2, 3, 2});
}
GEN S3() { return group({cycles(3, {{1, 2, 3}}), cycles(3, {{1, 2}})}, {3, 2}); }

// Checks that every entry of L is a group record whose elements are
// distinct and closed under products, that no subgroup comes twice, and
// returns how many there are of each order.
std::map<long, long> subgroup_orders(GEN L, long n) {
  std::map<long, long> count;
  std::set<std::vector<std::vector<long>>> seen;
  for (long i = 1; i < lg(L); i++) {
    GEN H = comp(L, i);
    const ulong av = avma;
    GEN E = group_all_elements(H, n);
    std::set<std::vector<long>> elts;
    for (long j = 1; j < lg(E); j++) elts.insert(words(comp(E, j)));
    EXPECT_EQ((long)elts.size(), group_size(H)) << "subgroup " << i << ": elements repeated";
    for (long a = 1; a < lg(E); a++)
      for (long b = 1; b < lg(E); b++)
        EXPECT_TRUE(elts.count(words(perm_mul(comp(E, a), comp(E, b)))))
            << "subgroup " << i << " not closed";
    EXPECT_TRUE(seen.insert(std::vector<std::vector<long>>(elts.begin(), elts.end())).second)
        << "subgroup " << i << " listed twice";
    count[group_size(H)]++;
    avma = av;
  }
  return count;
}

TEST_F(Perm, ProductsInversesCycles) {
  EXPECT_EQ(words(perm_mul(VS({2, 3, 1}), VS({2, 1, 3}))), (std::vector<long>{3, 2, 1}));
  EXPECT_EQ(words(perm_invert(VS({2, 3, 1}))), (std::vector<long>{3, 1, 2}));
  EXPECT_EQ(S(perm_cycles(VS({2, 1, 4, 3, 5}))),
            "[Vecsmall([1, 2]), Vecsmall([3, 4]), Vecsmall([5])]");
  EXPECT_EQ(perm_cycle_lcm(VS({2, 1, 4, 3, 5})), 2);
  EXPECT_EQ(perm_cycle_lcm(cycles(7, {{1, 2}, {3, 4, 5}})), 6);
  EXPECT_EQ(S(cyc_pow(perm_cycles(VS({2, 3, 1})), 3)),
            "[Vecsmall([1]), Vecsmall([2]), Vecsmall([3])]");
  EXPECT_EQ(S(cyc_pow(perm_cycles(cycles(6, {{1, 2, 3, 4, 5, 6}})), 2)),
            "[Vecsmall([1, 3, 5]), Vecsmall([2, 4, 6])]");
  EXPECT_EQ(words(perm_cyclic_shift(5, 2)), (std::vector<long>{3, 4, 5, 1, 2}));
  EXPECT_EQ(words(perm_cyclic_shift(5, 0)), (std::vector<long>{1, 2, 3, 4, 5}));
  EXPECT_TRUE(perm_commute(cycles(4, {{1, 2}}), cycles(4, {{3, 4}})));
  EXPECT_FALSE(perm_commute(cycles(4, {{1, 2}}), cycles(4, {{2, 3}})));
}

TEST_F(Perm, OrbitsInDiscoveryOrder) {
  EXPECT_EQ(S(perm_orbits(V({cycles(5, {{1, 2}}), cycles(5, {{3, 4}})}), 5)),
            "[Vecsmall([1, 2]), Vecsmall([3, 4]), Vecsmall([5])]");
  EXPECT_EQ(S(group_orbits(V({cycles(4, {{1, 2}}), cycles(4, {{2, 3}})}), 4)),
            "[Vecsmall([1, 2, 3]), Vecsmall([4])]");
  EXPECT_EQ(S(perm_cycles(VS({3, 1, 2}))), "[Vecsmall([1, 3, 2])]");
}

// Powers from the cycles against repeated products, conjugates against
// their definition, on random permutations.
TEST_F(Perm, PowersAndConjugatesOfRandomPermutations) {
  std::mt19937 rng(7);
  for (int trial = 0; trial < 40; trial++) {
    const long n = 1 + trial % 9;
    std::vector<long> w(n), u(n);
    for (long i = 0; i < n; i++) w[i] = u[i] = i + 1;
    std::shuffle(w.begin(), w.end(), rng);
    std::shuffle(u.begin(), u.end(), rng);
    GEN p = VS(w), q = VS(u);
    GEN inv = perm_invert(p);
    for (long e = -7; e <= 7; e++) {
      GEN ref = perm_unit(n);
      for (long k = 0; k < (e < 0 ? -e : e); k++) ref = perm_mul(ref, e < 0 ? inv : p);
      EXPECT_EQ(words(cyc_word_pow_perm(p, e)), words(ref)) << "power " << e;
      // The power's cycles give the same permutation back.
      EXPECT_EQ(words(cyc_pow_perm(cyc_pow(perm_cycles(p), e), 1)), words(ref));
    }
    EXPECT_EQ(words(perm_conj(p, q)), words(perm_mul(p, perm_mul(q, inv))));
    EXPECT_EQ(words(perm_mul(p, inv)), words(perm_unit(n)));
  }
}

TEST_F(Perm, SmallWordVectors) {
  EXPECT_EQ(vecsmall_lexcmp(VS({1, 2}), VS({1, 2, 0})), -1);
  EXPECT_EQ(vecsmall_prefixcmp(VS({1, 2}), VS({1, 2, 0})), 0);
  EXPECT_EQ(vecsmall_lexcmp(VS({1, 3}), VS({1, 2, 5})), 1);
  EXPECT_EQ(vecsmall_lexcmp(VS({-1}), VS({1})), -1);
  EXPECT_EQ(vecsmall_coincidences(VS({1, 2, 3}), VS({1, 5, 3, 4})), 2);
  EXPECT_EQ(vecsmall_isin(VS({4, 5, 5}), 5), 2);
  EXPECT_EQ(vecsmall_isin(VS({4, 5, 5}), 6), 0);
  EXPECT_EQ(vecsmall_horner_mod(VS({1, 2, 3}), 10, 7), 123 % 7);
  EXPECT_EQ(vecsmall_horner_mod(VS({-1, 2}), 10, 7), -1);  // the sign of the dividend
  // Steps whose products pass 2^31 are reduced exactly.
  const long big = 1L << 30, m = 2147483647L;
  long long ref = 0;
  for (int i = 0; i < 3; i++) ref = (ref * big + big) % m;
  EXPECT_EQ(vecsmall_horner_mod(VS({big, big, big}), big, m), (long)ref);
  EXPECT_EQ(words(vecsmall_indexsort(VS({3, 1, 2, 1}))), (std::vector<long>{2, 4, 3, 1}));
  GEN x = VS({5, -2, 7, -2, 0});
  vecsmall_mergesort(x);
  EXPECT_EQ(words(x), (std::vector<long>{-2, -2, 0, 5, 7}));
  EXPECT_EQ(words(vecsmall_dedup_sorted(x)), (std::vector<long>{-2, 0, 5, 7}));
  EXPECT_EQ(words(vecsmall_concat(VS({1}), VS({2, 3}))), (std::vector<long>{1, 2, 3}));
  EXPECT_EQ(words(vecsmall_prepend(VS({2, 3}), 1)), (std::vector<long>{1, 2, 3}));
  EXPECT_EQ(words(vecsmall_append_one(VS({}), 9)), (std::vector<long>{9}));
  EXPECT_EQ(S(smallvec_to_intcol(VS({0, -3}))), "[0, -3]~");
  EXPECT_EQ(words(intvec_to_smallvec(VZ({4, -5}))), (std::vector<long>{4, -5}));
  GEN big_int = Z_shift(gen_1, 31);
  EXPECT_VESK_ERROR(intvec_to_smallvec(V({big_int})), e_ITOS);
  EXPECT_VESK_ERROR(vecsmall_copy(VZ({1})), e_TYPE);
  EXPECT_TRUE(vec_isconst(V({Z(2), Z(2)})));
  EXPECT_FALSE(vec_is1to1(VZ({1, 2, 1})));
  EXPECT_TRUE(vec_is1to1(VZ({1, 2, 3})));
  GEN b = bitset_new(70);
  bitset_add(b, 0);
  bitset_add(b, 69);
  EXPECT_TRUE(bitset_has(b, 69) && bitset_has(b, 0) && !bitset_has(b, 32));
  bitset_remove(b, 69);
  EXPECT_FALSE(bitset_has(b, 69));
}

// ---------------------------------------------------------------------------

TEST_F(Groups, SubgroupCountsOfSmallGroups) {
  GEN r = cycles(4, {{1, 2, 3, 4}}), s = cycles(4, {{1, 3}});
  GEN i = quaternion_left(1), j = quaternion_left(2);
  struct Case {
    const char* name;
    GEN G;
    long n;
    std::map<long, long> orders;
  } cases[] = {
      {"C4", group({r}, {4}), 4, {{1, 1}, {2, 1}, {4, 1}}},
      {"C2xC2", group({cycles(4, {{1, 2}, {3, 4}}), cycles(4, {{1, 3}, {2, 4}})}, {2, 2}), 4,
       {{1, 1}, {2, 3}, {4, 1}}},
      {"C6", group({cycles(6, {{1, 2, 3, 4, 5, 6}})}, {6}), 6, {{1, 1}, {2, 1}, {3, 1}, {6, 1}}},
      {"S3", S3(), 3, {{1, 1}, {2, 3}, {3, 1}, {6, 1}}},
      {"D4 (r, s)", group({r, s}, {4, 2}), 4, {{1, 1}, {2, 5}, {4, 3}, {8, 1}}},
      {"D4 (r^2, r, s)", group({perm_mul(r, r), r, s}, {2, 2, 2}), 4,
       {{1, 1}, {2, 5}, {4, 3}, {8, 1}}},
      {"Q8", group({i, j}, {4, 2}), 8, {{1, 1}, {2, 1}, {4, 3}, {8, 1}}},
      {"C2^3", group_abelian_regular(VS({2, 2, 2})), 8, {{1, 1}, {2, 7}, {4, 7}, {8, 1}}},
      {"A4",
       group({cycles(4, {{1, 2}, {3, 4}}), cycles(4, {{1, 3}, {2, 4}}), cycles(4, {{1, 2, 3}})},
             {2, 2, 3}),
       4, {{1, 1}, {2, 3}, {3, 4}, {4, 1}, {12, 1}}},
      {"S4", S4(), 4, {{1, 1}, {2, 9}, {3, 4}, {4, 7}, {6, 4}, {8, 3}, {12, 1}, {24, 1}}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    GEN L = group_subgroups(c.G);
    EXPECT_EQ(subgroup_orders(L, c.n), c.orders);
  }
  EXPECT_EQ(group_isA4S4(cases[8].G), 1);
  EXPECT_EQ(group_isA4S4(cases[9].G), 2);
  EXPECT_EQ(group_isA4S4(cases[5].G), 0);
  // The trivial group has one subgroup, itself.
  EXPECT_EQ(S(group_subgroups(group({}, {}))), "[[[], Vecsmall([])]]");
}

TEST_F(Groups, ElementsAndCosets) {
  GEN G = S3();
  EXPECT_EQ(group_size(G), 6);
  EXPECT_EQ(group_domain(G), 3);
  EXPECT_VESK_ERROR(group_domain(group({}, {})), e_MISC);
  // g g_1^e1 g_2^e2 in the order of the exponents, g_1 fastest.
  GEN E = group_all_elements(G, 3);
  EXPECT_EQ(S(E), "[Vecsmall([1, 2, 3]), Vecsmall([2, 3, 1]), Vecsmall([3, 1, 2]), "
                  "Vecsmall([2, 1, 3]), Vecsmall([3, 2, 1]), Vecsmall([1, 3, 2])]");
  GEN A3 = group({cycles(3, {{1, 2, 3}})}, {3});
  GEN T = group_cosets(G, A3);
  EXPECT_EQ(lg(comp(T, 1)) - 1, 2);
  EXPECT_EQ(lg(comp(T, 2)) - 1, 6);
  EXPECT_EQ(cosets_perm_search(T, VS({2, 3, 1})), 1);
  EXPECT_EQ(cosets_perm_search(T, VS({2, 1, 3})), 2);
  EXPECT_VESK_ERROR(cosets_perm_search(T, VS({9, 9, 9})), e_MISC);
  EXPECT_EQ(words(cosets_perm_action(T, VS({2, 1, 3}))), (std::vector<long>{2, 1}));
  // The quotient by the normal subgroup acts regularly on its two cosets.
  GEN Qg = galoissubgroup(T, G);
  EXPECT_EQ(S(Qg), "[[Vecsmall([2, 1])], Vecsmall([2])]");
  // On the three cosets of a subgroup of order 2 the whole S3 acts: not a
  // regular action.
  GEN H = group({cycles(3, {{1, 2}})}, {2});
  EXPECT_VESK_ERROR(galoissubgroup(group_cosets(G, H), G), e_MISC);
  EXPECT_TRUE(group_normalizes(A3, VS({2, 1, 3})));
  EXPECT_FALSE(group_normalizes(H, VS({2, 3, 1})));
  EXPECT_EQ(perm_relorder(VS({2, 1, 3}), vecvecsmall_sort(group_all_elements(A3, 3))), 2);
  EXPECT_EQ(S(group_from_gens(V({cycles(4, {{1, 2, 3, 4}}), cycles(4, {{1, 3}, {2, 4}})}))),
            "[[Vecsmall([2, 3, 4, 1])], Vecsmall([4])]");
  EXPECT_EQ(S(perm_list_extend(VS({2, 1}), V({VS({1, 2})}), 2)),
            "[Vecsmall([1, 2]), Vecsmall([2, 1])]");
}

TEST_F(Groups, AbelianInvariantsFromAnyPolycyclicSequence) {
  struct Case {
    std::initializer_list<long> orders;
    const char* invariants;
  } cases[] = {{{2, 4, 8}, "[8, 4, 2]"}, {{3, 9}, "[9, 3]"}, {{4, 6}, "[12, 2]"},
               {{2, 3, 5}, "[30]"},      {{4, 4}, "[4, 4]"}, {{7}, "[7]"}};
  std::mt19937 rng(11);
  for (auto& c : cases) {
    GEN R = group_abelian_regular(VS(c.orders));
    const long n = group_domain(R);
    GEN E = group_all_elements(R, n);
    EXPECT_EQ(S(group_abelian_invariants(R, nullptr)), c.invariants);
    // Random elements first, then the generators: a different sequence of
    // the same group.
    for (int trial = 0; trial < 6; trial++) {
      const ulong av = avma;
      const long extra = 1 + trial % 3, k = lg(comp(R, 1)) - 1;
      GEN gens = alloc_typed((ulong)(extra + k) + 1, t_VEC);
      for (long a = 1; a <= extra; a++) gens[a] = E[1 + rng() % (lg(E) - 1)];
      for (long a = 1; a <= k; a++) gens[extra + a] = comp(R, 1)[a];
      GEN G = group_from_gens(gens);
      EXPECT_EQ(group_size(G), lg(E) - 1);
      EXPECT_EQ(S(group_abelian_invariants(G, nullptr)), c.invariants) << S(G);
      avma = av;
    }
  }
  // Sequences whose relation matrix has every entry above the diagonal
  // nonzero: the relations are o_j e_j minus the digits.  Points (x, y) of
  // C6 x C6 and of C3 x C12 stand for a^x b^y.
  struct Seq {
    long n1, n2;
    std::vector<std::pair<long, long>> elts;
    const char* orders;
    const char* invariants;
  } seqs[] = {{6, 6, {{1, 3}, {2, 3}, {2, 5}}, "Vecsmall([6, 2, 3])", "[6, 6]"},
              {3, 12, {{1, 10}, {2, 5}, {1, 3}, {2, 1}}, "Vecsmall([6, 2, 3])", "[12, 3]"}};
  for (auto& q : seqs) {
    GEN R = group_abelian_regular(VS({q.n1, q.n2}));
    GEN a = comp(comp(R, 1), 1), b = comp(comp(R, 1), 2);
    GEN gens = alloc_typed(q.elts.size() + 1, t_VEC);
    for (size_t e = 0; e < q.elts.size(); e++)
      gens[e + 1] = (long)perm_mul(cyc_word_pow_perm(a, q.elts[e].first),
                                   cyc_word_pow_perm(b, q.elts[e].second));
    GEN G = group_from_gens(gens);
    EXPECT_EQ(S(comp(G, 2)), q.orders);
    EXPECT_EQ(S(group_abelian_invariants(G, nullptr)), q.invariants);
  }
  EXPECT_EQ(group_abelian_invariants(S3(), nullptr), nullptr);
  GEN M0 = group_isabelian(group({}, {}), nullptr);
  EXPECT_TRUE(typ(M0) == t_MAT && lg(M0) == 1);
  // C4 with the square first: g2^2 = g1 is digit 1 of g1.
  GEN r = cycles(4, {{1, 2, 3, 4}});
  GEN M = group_isabelian(group({perm_mul(r, r), r}, {2, 2}), nullptr);
  EXPECT_EQ(S(comp(M, 1)), "[2, 0]~");
  EXPECT_EQ(S(comp(M, 2)), "[1, 2]~");
}

TEST_F(Groups, Centres) {
  GEN r = cycles(4, {{1, 2, 3, 4}}), s = cycles(4, {{1, 3}});
  GEN D4 = group({r, s}, {4, 2});
  EXPECT_EQ(S(group_elts_center(group_all_elements(D4, 4))),
            "[Vecsmall([1, 2, 3, 4]), Vecsmall([3, 4, 1, 2])]");
  GEN Q8 = group({quaternion_left(1), quaternion_left(2)}, {4, 2});
  EXPECT_EQ(lg(group_elts_center(group_all_elements(Q8, 8))) - 1, 2);
  EXPECT_EQ(lg(group_elts_center(group_all_elements(S4(), 4))) - 1, 1);
  EXPECT_EQ(lg(group_elts_center(group_all_elements(group({r}, {4}), 4))) - 1, 4);
}

TEST_F(Groups, TextForms) {
  EXPECT_EQ(text(perm_to_GAP(VS({2, 3, 1}))), "(1, 2, 3)");
  EXPECT_EQ(text(perm_to_GAP(VS({1, 2, 3}))), "()");
  EXPECT_EQ(text(perm_to_GAP(VS({2, 1, 4, 3}))), "(1, 2)(3, 4)");
  EXPECT_VESK_ERROR(perm_to_GAP(VZ({2, 1})), e_TYPE);
  GEN G = S3();
  EXPECT_EQ(text(group_export(G, 0)), "Group((1, 2, 3), (1, 2))");
  EXPECT_EQ(text(group_export(G, 1)), "PermutationGroup<3|[2, 3, 1], [2, 1, 3]>");
  EXPECT_EQ(text(group_export(group({}, {}), 0)), "Group(())");
  EXPECT_EQ(text(group_export(group({}, {}), 1)), "PermutationGroup<1|>");
  EXPECT_VESK_ERROR(group_export(G, 2), e_FLAG);
  EXPECT_VESK_ERROR(group_export(G, -1), e_FLAG);
}

// Hand-made records: every routine a command reaches refuses them with an
// error instead of reading outside the permutations.
TEST_F(Groups, MalformedRecordsAreRefused) {
  GEN p3 = cycles(3, {{1, 2, 3}});
  GEN bad[] = {
      Z(3),
      V({V({p3})}),                           // no orders
      make_vec2(V({VZ({2, 3, 1})}), VS({3})),  // not small words
      make_vec2(V({VS({2, 3, 4})}), VS({3})),  // image out of range
      make_vec2(V({VS({0, 1, 2})}), VS({3})),  // image 0
      make_vec2(V({VS({1, 1, 2})}), VS({3})),  // not one to one
      make_vec2(V({p3, cycles(4, {{1, 2}})}), VS({3, 2})),  // two degrees
      make_vec2(V({p3}), VS({3, 2})),          // orders of another length
      make_vec2(V({p3}), VS({0})),             // order 0
      make_vec2(V({p3}), VS({-3})),
      make_vec2(V({p3, p3}), VS({65536, 65536})),  // an order past a word
  };
  for (GEN G : bad) {
    SCOPED_TRACE(S(G));
    EXPECT_VESK_ERROR(group_subgroups(G), e_MISC);
    EXPECT_VESK_ERROR(group_export(G, 0), e_MISC);
    EXPECT_VESK_ERROR(group_isabelian(G, nullptr), e_MISC);
  }
  EXPECT_VESK_ERROR(perm_to_GAP(VS({3, 1})), e_MISC);
  // Relative orders that do not fit the generators: elements come twice.
  EXPECT_VESK_ERROR(group_subgroups(group({cycles(4, {{1, 2, 3, 4}})}, {8})), e_MISC);
  EXPECT_VESK_ERROR(group_isabelian(group({cycles(4, {{1, 2, 3, 4}})}, {3}), nullptr), e_MISC);
}

}  // namespace
