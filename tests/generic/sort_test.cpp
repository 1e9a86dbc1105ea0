// The sorting engine, vecsort with its flags and keys, the searches and the
// set commands.
#include <cstring>

#include "tests/generic/sets_helpers.h"

using namespace vesk;
using namespace st;

namespace {

// Object texts are parsed with G, handed to the sorting, search or set functions, and the printed
// results are compared through S, so both the order and the type of a result are checked. The
// sorting tests go from vecsort with its flags and keys down to gen_sort_cmp with different
// comparators, then to the binary searches. The set tests build their operands with Set, which
// gives sorted rows of strings, and pass them on to the membership and set operations. Positions
// are 1-based, so 0 is free to mean that nothing was found.
struct Sorting : StackTest {};
struct Sets : StackTest {};

// One call vecsort(x, keys, flag) with its printed result. The objects are kept as text because
// they can be built only while a test runs.
struct VecsortCase {
  const char* x;
  const char* keys;
  long flag;
  const char* expect;
};
const VecsortCase vecsort_cases[] = {
#include "tests/generic/vecsort_cases.inc"
};

TEST_F(Sorting, VecsortAgainstAStableSortReference) {
  for (const auto& c : vecsort_cases) {
    // The stack mark is put back after each case, so the objects of one row do not pile up under
    // the next. The comparison comes first, because the result lies in the released part.
    const ulong av = avma;
    // An empty key text stands for a call without keys, which vecsort takes as a null pointer.
    GEN k = *c.keys ? G(c.keys) : nullptr;
    EXPECT_EQ(S(vecsort(G(c.x), k, c.flag)), c.expect)
        << "vecsort(" << c.x << ", " << c.keys << ", " << c.flag << ")";
    avma = av;
  }
}

TEST_F(Sorting, VecsortShapesAndErrors) {
  EXPECT_EQ(S(vecsort(G("[3,1,2]"), nullptr, 4)), "[3, 2, 1]");
  // Flag 1 returns positions instead of entries: the smallest entry 1 is at position 2, then 2 at
  // 3, then 3 at 1.
  EXPECT_EQ(S(vecsort(G("[3,1,2]"), nullptr, 1)), "[2, 3, 1]");
  // Both entries have 1 as their first component, so key 1 sees a tie and the input order stays.
  // The keys [1,2] on the next line break the tie by the second component.
  EXPECT_EQ(S(vecsort(G("[[1,2],[1,1]]"), Z(1), 0)), "[[1, 2], [1, 1]]");
  EXPECT_EQ(S(vecsort(G("[[1,2],[1,1]]"), G("[1,2]"), 0)), "[[1, 1], [1, 2]]");
  EXPECT_EQ(S(vecsort_old(G("[[1,2],[1,1]]"), G("[1,2]~"))), "[[1, 1], [1, 2]]");
  // Types of the result: a column stays a column, a list gives a vector,
  // small words are sorted as signed words.
  EXPECT_EQ(S(vecsort(G("[2,1/2,-1]~"), nullptr, 0)), "[-1, 1/2, 2]~");
  EXPECT_EQ(S(vecsort(L({Z(3), Z(1), Z(2)}), nullptr, 0)), "[1, 2, 3]");
  EXPECT_EQ(S(vecsort(VS({3, -1, 2}), nullptr, 0)), "Vecsmall([-1, 2, 3])");
  // The flags add up: 5 is 4 (decreasing) plus 1 (positions). The entries 3, 2, -1 stand at 1, 3,
  // 2, and the positions come back as an ordinary vector although the input holds small words.
  EXPECT_EQ(S(vecsort(VS({3, -1, 2}), nullptr, 5)), "[1, 3, 2]");
  EXPECT_EQ(S(vecsort(G("[1.5,1,2/3]"), nullptr, 0)), "[2/3, 1, 1.500000000000000000000000000]");
  // With fewer than two entries the keys are not looked at.
  EXPECT_EQ(S(vecsort(G("[5]"), Z(7), 0)), "[5]");
  EXPECT_EQ(S(vecsort(G("[]"), G("\"a\""), 1)), "[]");
  EXPECT_VESK_ERROR(vecsort(G("[1,2]"), Z(0), 0), e_MISC);   // negative index
  EXPECT_VESK_ERROR(vecsort(G("[1,2]"), Z(-2), 0), e_MISC);
  EXPECT_VESK_ERROR(vecsort(G("[[1],[2]]"), Z(2), 0), e_MISC);  // index too large
  EXPECT_VESK_ERROR(vecsort(G("[[1],[2]]"), G("\"a\""), 0), e_MISC);  // lextype
  EXPECT_VESK_ERROR(vecsort(G("[[1],[2]]"), G("[1,1/2]"), 0), e_MISC);
  // 2^31 is one more than a signed 32-bit word can hold, so the key fails in the conversion to a
  // word, with another error than an index that converts but is out of range.
  EXPECT_VESK_ERROR(vecsort(G("[[1],[2]]"), Z_shift(gen_1, 31), 0), e_ITOS);
  EXPECT_VESK_ERROR(vecsort(G("[[1],[2]]"), nullptr, 8), e_FLAG);
  // A list is sorted without keys above, but with a key it is a type error, even when its entries
  // are vectors.
  EXPECT_VESK_ERROR(vecsort(L({G("[1]"), G("[2]")}), Z(1), 0), e_TYPE);
  EXPECT_VESK_ERROR(vecsort(G("[[1],2]"), Z(1), 0), e_TYPE);
  EXPECT_VESK_ERROR(vecsort(Z(3), nullptr, 0), e_TYPE);
  // The comparator's own error comes through: vectors have no order but lex.
  EXPECT_VESK_ERROR(vecsort(G("[[1],[0]]"), nullptr, 0), e_TYPE);
  // Flag 2 switches to lexicographic comparison, which accepts the vectors refused just before.
  EXPECT_EQ(S(vecsort(G("[[1],[0]]"), nullptr, 2)), "[[0], [1]]");
}

TEST_F(Sorting, EngineFlagsAndHelpers) {
  GEN x = G("[5,3,5,1]~");
  EXPECT_EQ(S(gen_sort_cmp(x, SORT_PERMSMALL, gcompare)), "Vecsmall([4, 2, 1, 3])");
  // When both permutation flags are set, the small-word form wins.
  EXPECT_EQ(S(gen_sort_cmp(x, SORT_PERMSMALL | SORT_PERM, gcompare)), "Vecsmall([4, 2, 1, 3])");
  // Reversal turns the whole permutation round, ties included: the two 5s at positions 1 and 3
  // come out as 3, 1. A decreasing sort is therefore not stable.
  EXPECT_EQ(S(gen_sort_cmp(x, SORT_PERMSMALL | SORT_REVERSE, gcompare)),
            "Vecsmall([3, 1, 2, 4])");
  EXPECT_EQ(S(sort_index_small(x)), "Vecsmall([4, 2, 1, 3])");
  EXPECT_EQ(S(indsort(G("[5,3,5,1]"))), "[4, 2, 1, 3]");
  EXPECT_EQ(S(sort(G("[5,3,5,1]"))), "[1, 3, 5, 5]");
  // A vector that is a prefix of another comes before it, so [1] precedes [1,1], and both precede
  // [2].
  EXPECT_EQ(S(lexsort(G("[[2],[1,1],[1]]"))), "[[1], [1, 1], [2]]");
  EXPECT_EQ(S(sort_index_lex(G("[[2],[1,1],[1]]"))), "Vecsmall([3, 2, 1])");
  EXPECT_EQ(S(gen_sort_cmp(G("[7]"), SORT_PERMSMALL, gcompare)), "Vecsmall([1])");
  EXPECT_EQ(S(gen_sort_cmp(G("[7]"), SORT_PERM, gcompare)), "[1]");
  EXPECT_EQ(S(gen_sort_cmp(G("[]~"), SORT_PERMSMALL, gcompare)), "Vecsmall([])");
  EXPECT_EQ(S(gen_sort_cmp(G("[]~"), 0, gcompare)), "[]~");
  EXPECT_EQ(S(ZV_sort_uniq(G("[3,1,3,-2,1]"))), "[-2, 1, 3]");
  EXPECT_EQ(S(ZV_sort_uniq(G("[]~"))), "[]~");
  EXPECT_EQ(S(gen_sort_cmp(G("[[1,2,3],[1],[4,5]]"), 0, cmp_by_length)), "[[1], [4, 5], [1, 2, 3]]");
  EXPECT_EQ(S(gen_sort_cmp(G("[[2,1],[1,5],[1,2]]"), 0, cmp_intvec)), "[[1, 2], [1, 5], [2, 1]]");
  // Prime ideals [p, a, e, f, b]: by the prime, then the degree, then a.
  GEN P = G("[[3,[1,1]~,1,2,0],[2,[0,1]~,1,1,0],[3,[2,0]~,1,1,0],[3,[0,1]~,1,1,0]]");
  // Entry 2 lies over the prime 2 and comes first. Over 3, entries 4 and 3 have degree 1 and are
  // ordered by a, [0,1] before [2,0]; entry 1 has degree 2 and comes last.
  EXPECT_EQ(S(gen_sort_cmp(P, SORT_PERMSMALL, cmp_primeideal_pfa)), "Vecsmall([2, 4, 3, 1])");
  // Entries 2 and 4 agree in degree and in a, so 2 comes before 4 here whether the prime decides
  // or the stability of the sort does.
  EXPECT_EQ(S(gen_sort_cmp(P, SORT_PERMSMALL, cmp_primeideal_fa)), "Vecsmall([2, 4, 3, 1])");
  // Words pointed at.
  long w[3] = {9, -4, 2};
  GEN ptrs = alloc_typed(4, t_VEC);
  // The slots hold addresses of plain C words, not of objects, so ptrs must not be printed. Asking
  // for the permutation keeps the entries out of the result.
  for (int i = 0; i < 3; i++) ptrs[i + 1] = (long)&w[i];
  EXPECT_EQ(S(gen_sort_cmp(ptrs, SORT_PERMSMALL, cmp_word)), "Vecsmall([2, 3, 1])");
}

// Long inputs: every order of the engine's merges, checked for order and
// stability through the permutation.
TEST_F(Sorting, LongVectorsSortStably) {
  for (long n : {2L, 3L, 17L, 64L, 257L}) {
    const ulong av = avma;
    GEN x = alloc_typed((ulong)n + 1, t_VEC);
    // The values run through -6 to 6 with period 13, so the longer inputs are full of ties:
    // entries 1 and 14 are both -4, and 1 must be listed before 14.
    for (long i = 1; i <= n; i++) x[i] = (long)Z((i * 7919) % 13 - 6);
    GEN p = gen_sort_cmp(x, SORT_PERMSMALL, gcompare);
    for (long i = 2; i <= n; i++) {
      long c = gcompare(comp(x, p[i - 1]), comp(x, p[i]));
      // The pair (value, position) has to grow strictly at each step. This proves order and
      // stability together, and also that no position is listed twice.
      EXPECT_TRUE(c < 0 || (c == 0 && p[i - 1] < p[i])) << n << " at " << i;
    }
    avma = av;
  }
}

TEST_F(Sorting, BinarySearches) {
  GEN T = G("[1,3,5,7]");
  EXPECT_EQ(set_search_int(T, Z(5)), 3);
  EXPECT_EQ(set_search_int(T, Z(4)), 0);
  // With 1 as third argument an absent value gives the place where it would be inserted: 4 goes to
  // 3, between 3 and 5, and 9 goes to 5, one past the end.
  EXPECT_EQ(set_search_gen(T, Z(4), 1, gcompare), 3);
  EXPECT_EQ(set_search_gen(T, Z(9), 1, gcompare), 5);
  EXPECT_EQ(set_search_gen(T, Z(0), 1, gcompare), 1);
  EXPECT_EQ(vec_bsearch(T, Z(7), gcompare), 4);
  EXPECT_EQ(vec_bsearch(T, Z(8), gcompare), 0);
  EXPECT_EQ(vec_bsearch(G("[]"), Z(8), gcompare), 0);
  GEN V3 = V({VS({1, 2}), VS({1, 3}), VS({2, 0})});
  EXPECT_EQ(vecvecsmall_search(V3, VS({1, 3}), 0), 2);
  EXPECT_EQ(vecvecsmall_search(V3, VS({1}), 0) != 0, true);  // a prefix matches
  EXPECT_EQ(vecvecsmall_search(V3, VS({0, 9}), 0), 0);
  EXPECT_EQ(S(vecvecsmall_indexsort(V({VS({2}), VS({1, 1}), VS({1})}))), "Vecsmall([3, 2, 1])");
}

// ---------------------------------------------------------------------------

TEST_F(Sets, SetCompareAsByteStrings) {
  EXPECT_EQ(S(Set(G("[3,1,3]"))), "[\"1\", \"3\"]");
  // The entries become strings and are ordered byte by byte, so "10" comes before "2".
  EXPECT_EQ(S(Set(G("[2,10]"))), "[\"10\", \"2\"]");
  EXPECT_EQ(S(Set(nullptr)), "[]");
  EXPECT_EQ(S(Set(Z(5))), "[\"5\"]");
  EXPECT_EQ(S(Set(L({Str("b"), Str("a"), Str("b")}))), "[\"a\", \"b\"]");
  // A column also gives a row, and the strings follow their first bytes: a digit, then the
  // bracket, then the letter.
  EXPECT_EQ(S(Set(G("[1/2,x*x+1,[1,2]]~"))), "[\"1/2\", \"[1,2]\", \"x^2+1\"]");
  EXPECT_TRUE(setisset(G("[\"a\",\"b\"]")));
  EXPECT_FALSE(setisset(G("[\"b\",\"a\"]")));
  EXPECT_FALSE(setisset(G("[\"a\",\"a\"]")));
  EXPECT_FALSE(setisset(G("[1]")));
  EXPECT_FALSE(setisset(G("[\"a\"]~")));
  EXPECT_TRUE(setisset(G("[]")));
  EXPECT_TRUE(setisset(Set(G("[4,1,2,1]"))));
}

TEST_F(Sets, SearchFindsEveryEntryAndEveryInsertionPoint) {
  GEN v20 = alloc_typed(21, t_VEC);
  for (long i = 1; i <= 20; i++) v20[i] = (long)Z(i);
  GEN S20 = Set(v20);
  std::vector<std::string> ref;
  for (long i = 1; i < lg(S20); i++) ref.push_back(text(comp(S20, i)));
  // lower_bound needs a sorted range, so the test stops here if the set is not in byte order.
  ASSERT_TRUE(std::is_sorted(ref.begin(), ref.end()));
  for (long i = 1; i <= 20; i++) {
    // The reference position is counted from 1. For i = 2 the strings "1" and "10" to "19" come
    // first, eleven in all, so the expected position is 12.
    long pos = std::lower_bound(ref.begin(), ref.end(), std::to_string(i)) - ref.begin() + 1;
    EXPECT_EQ(setsearch(S20, Z(i), 0), pos);
    EXPECT_EQ(setsearch(S20, Z(i), 1), 0);
  }
  // These strings fall before, between and after the entries. "15a" belongs between "15" and "16",
  // at 8; "9z" follows the last entry, at 21; "1 " goes to 2, because a blank sorts before the
  // digit 0.
  for (const char* absent : {"0", "15a", "9z", "", "20 ", "1 "}) {
    long pos = std::lower_bound(ref.begin(), ref.end(), std::string(absent)) - ref.begin() + 1;
    EXPECT_EQ(setsearch(S20, Str(absent), 0), 0) << absent;
    EXPECT_EQ(setsearch(S20, Str(absent), 1), pos) << absent;
  }
  EXPECT_EQ(setsearch(Set(G("[1,3]")), Z(2), 0), 0);
  EXPECT_EQ(setsearch(Set(G("[1,3]")), Z(2), 1), 2);
  EXPECT_EQ(setsearch(Set(G("[1,3]")), Z(3), 1), 0);
  EXPECT_EQ(setsearch(Set(G("[1,3]")), Z(3), 0), 2);
  EXPECT_EQ(setsearch(G("[]"), Z(3), 0), 0);
  EXPECT_EQ(setsearch(G("[]"), Z(3), 1), 1);
  EXPECT_EQ(setsearch(L({Str("1"), Str("3")}), Z(3), 0), 2);
  EXPECT_VESK_ERROR(setsearch(Z(1), Z(3), 0), e_MISC);
  EXPECT_VESK_ERROR(setsearch(G("[1]~"), Z(3), 0), e_MISC);
  // Not a set: no check, an answer all the same.
  EXPECT_EQ(setsearch(G("[5,\"a\",[1,2],x]"), Str("a"), 0), 2);
  EXPECT_EQ(setsearch(G("[5,[1,2],x]"), Str("a"), 1), 4);
}

TEST_F(Sets, IntersectionDifferenceUnion) {
  EXPECT_EQ(S(setintersect(Set(G("[1,2,3]")), Set(G("[2,3,4]")))), "[\"2\", \"3\"]");
  EXPECT_EQ(S(setintersect(Set(G("[1,2]")), G("[]"))), "[]");
  EXPECT_EQ(S(setminus(Set(G("[1,2,3]")), Set(G("[2,4]")))), "[\"1\", \"3\"]");
  EXPECT_EQ(S(setminus(Set(G("[1,2,3]")), G("[]"))), "[\"1\", \"2\", \"3\"]");
  EXPECT_EQ(S(setminus(G("[]"), Set(G("[1]")))), "[]");
  // setunion takes plain vectors and turns the entries into strings itself, while setintersect and
  // setminus refuse operands that are not sets already, as the errors below show.
  EXPECT_EQ(S(setunion(G("[1]"), G("[2]"))), "[\"1\", \"2\"]");
  EXPECT_EQ(S(setunion(Set(G("[1,2]")), Set(G("[2,3]")))), "[\"1\", \"2\", \"3\"]");
  // This variant gets its order from the comparator, so the entries stay integers. Both operands
  // are given in increasing order.
  EXPECT_EQ(S(setminus_cmp(G("[1,2,3,5]"), G("[2,3,4]"), cmp_Z)), "[1, 5]");
  EXPECT_VESK_ERROR(setintersect(G("[1]"), Set(G("[1]"))), e_MISC);
  EXPECT_VESK_ERROR(setintersect(Set(G("[1]")), G("[\"b\",\"a\"]")), e_MISC);
  EXPECT_VESK_ERROR(setminus(G("[2,1]"), Set(G("[1]"))), e_MISC);
  EXPECT_VESK_ERROR(setunion(Z(1), G("[1]")), e_MISC);
  EXPECT_VESK_ERROR(setunion(G("[1]~"), G("[1]")), e_MISC);
}

}  // namespace
