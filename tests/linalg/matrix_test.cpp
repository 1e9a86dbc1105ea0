// Building, reshaping and taking apart vectors and matrices.
#include <cstring>

#include "runtime/print.h"
#include "tests/linalg/helpers.h"

using namespace vesk;
using lt::G;
using lt::N;
using lt::S;

namespace {

struct text_case {
  const char* in;
  const char* out;
};

TEST(Transpose, Shapes) {
  const text_case cases[] = {
      {"[1, 2, 3; 4, 5, 6]", "[1, 4; 2, 5; 3, 6]"},
      {"[1, 2]", "[1, 2]~"},
      {"[1, 2]~", "[1, 2]"},
      {"[;]", "[;]"},
      {"[x, 1/2]", "[x, 1/2]~"},
  };
  for (const auto& c : cases) EXPECT_EQ(S(gtrans(G(c.in))), N(c.out)) << c.in;
  // three columns of length zero transpose to the empty matrix
  GEN m = alloc_typed(4, t_MAT);
  // Lengths count the codeword: a matrix of length 4 has three columns, and a column of length 1
  // has no entries.
  for (long j = 1; j <= 3; j++) m[j] = (long)alloc_typed(1, t_COL);
  EXPECT_EQ(lg(gtrans(m)), 1);
  EXPECT_EQ(typ(gtrans(m)), t_MAT);
  EXPECT_VESK_ERROR(gtrans(G("3")), e_TYPE);
  EXPECT_VESK_ERROR(shallowtrans(G("x")), e_TYPE);
}

TEST(Transpose, CopiesOrShares) {
  GEN m = G("[1/2, 3; 4, 5]");
  // Comparing two GENs compares pointers, so equality here means that the entry is shared and
  // inequality in the next line means that it was copied.
  EXPECT_EQ(mcoef(shallowtrans(m), 1, 1), mcoef(m, 1, 1));
  EXPECT_NE(mcoef(gtrans(m), 1, 1), mcoef(m, 1, 1));
}

// The orientation of the outer vector decides the reading: a row of equally long columns supplies
// columns, a column of rows supplies rows. Anything else in a row vector stays an entry of a
// one-row matrix.
TEST(Mat, Conversions) {
  const text_case cases[] = {
      {"5", "Mat(5)"},
      {"[]", "[;]"},
      {"[1, 2]", "Mat([1, 2])"},  // one row
      {"[[1, 2]~, [3, 4]~]", "[1, 3; 2, 4]"},  // columns
      {"[[1, 2]~, [3]~]", "Mat([[1, 2]~, [3]~])"},  // unequal columns: one row of them
      {"[1, 2]~", "[1; 2]"},
      {"[[1, 2], [3, 4]]~", "[1, 2; 3, 4]"},  // rows
      {"[1, 2; 3, 4]", "[1, 2; 3, 4]"},
  };
  for (const auto& c : cases) EXPECT_EQ(S(Mat(G(c.in))), N(c.out)) << c.in;
  EXPECT_EQ(lg(Mat(nullptr)), 1);
  EXPECT_EQ(typ(Mat(G("[1, 2]"))), t_MAT);
  EXPECT_EQ(lg(Mat(G("[1, 2]"))), 3);  // two columns of one entry
}

// A scalar joins a vector as one more entry in the partner's orientation. Beside a matrix, a
// column or a second matrix needs the same number of rows and extends it sideways, while a row
// needs the same number of columns and goes above or below. The order of the operands is kept
// throughout.
TEST(Concat, Rules) {
  const struct {
    const char *x, *y, *out;
  } cases[] = {
      {"1", "2", "[1, 2]"},
      {"[1, 2]", "3", "[1, 2, 3]"},
      {"0", "[1, 2]~", "[0, 1, 2]~"},
      {"[1, 2]~", "[3]", "[1, 2, 3]~"},  // a one-entry row reads as its entry
      {"[3]", "[1, 2]~", "[3, 1, 2]~"},
      {"[]", "[1, 2]~", "[1, 2]~"},
      {"[1, 2]~", "[]", "[1, 2]~"},
      {"[;]", "[1, 2]~", "[1; 2]"},
      {"[;]", "5", "Mat(5)"},
      {"5", "[;]", "Mat(5)"},
      {"[1, 2; 3, 4]", "[5, 6]", "[1, 2; 3, 4; 5, 6]"},
      {"[5, 6]", "[1, 2; 3, 4]", "[5, 6; 1, 2; 3, 4]"},
      {"[1, 2; 3, 4]", "[5, 6]~", "[1, 2, 5; 3, 4, 6]"},
      {"[5, 6]~", "[1, 2; 3, 4]", "[5, 1, 2; 6, 3, 4]"},
      {"[1, 2; 3, 4]", "[5; 6]", "[1, 2, 5; 3, 4, 6]"},
      {"[1, 2]", "[3, 4]", "[1, 2, 3, 4]"},
      {"7", "[1, 2]", "Mat([7, 1, 2])"},  // the one-row matrix [1, 2] itself
      {"\"a\"", "1", "\"a1\""},
      {"[1, 2]", "\"z\"", "\"[1, 2]z\""},
  };
  for (const auto& c : cases) {
    GEN x = G(c.x), y = G(c.y);
    // The text reads as a row vector, so this case is converted after reading. The match is on the
    // text of x alone: another case starting with 7 would be converted too.
    if (!std::strcmp(c.x, "7")) y = Mat(y);
    EXPECT_EQ(S(concat(x, y)), N(c.out)) << c.x << " . " << c.y;
  }
}

// Sizes in the messages are [rows, columns], so a row of two entries shows as [1, 2] and a column
// of three as [3, 1]. An empty matrix accepts a column but not a row of several entries.
TEST(Concat, Impossible) {
  const struct {
    const char *x, *y, *msg;
  } cases[] = {
      {"[;]", "[1, 2]", "impossible concatenation: t_MAT [0, 0] . t_VEC [1, 2]"},
      {"[1, 2]", "[;]", "impossible concatenation: t_VEC [1, 2] . t_MAT [0, 0]"},
      {"[1, 2; 3, 4]", "[5, 6, 7]~", "impossible concatenation: t_MAT [2, 2] . t_COL [3, 1]"},
      {"[1, 2; 3, 4]", "[5, 6, 7]", "impossible concatenation: t_MAT [2, 2] . t_VEC [1, 3]"},
      {"[1, 2]~", "[3, 4]", "impossible concatenation: t_COL [2, 1] . t_VEC [1, 2]"},
      {"[1, 2; 3, 4]", "[1, 2, 3; 4, 5, 6; 7, 8, 9]",
       "impossible concatenation: t_MAT [2, 2] . t_MAT [3, 3]"},
  };
  for (const auto& c : cases) {
    GEN x = G(c.x), y = G(c.y);
    // The operands are read before the lambda runs, so an error caught here comes from the
    // concatenation and not from reading the text.
    EXPECT_EQ(lt::error_text([&] { concat(x, y); }), c.msg);
  }
}

// With a null second argument the entries of the row vector are joined from left to right. Three
// plain columns make one long column, but a matrix among them turns the partial result into a
// matrix, and the columns after it are then added sideways.
TEST(Concat, ElementsOfOneVector) {
  EXPECT_EQ(S(concat(G("[[1], [2], [3]]"), nullptr)), N("[1, 2, 3]"));
  EXPECT_EQ(S(concat(G("[[1, 2]~, [3, 4]~, [5, 6]~]"), nullptr)), N("[1, 2, 3, 4, 5, 6]~"));
  EXPECT_EQ(S(concat(G("[[1, 2]~, Mat([3, 4]~), [5, 6]~]"), nullptr)), N("[1, 3, 5; 2, 4, 6]"));
  EXPECT_EQ(S(concat(G("[[1, 2]]"), nullptr)), N("[1, 2]"));
  EXPECT_EQ(lt::error_text([] { concat(G("[]"), nullptr); }),
            "trying to concat elements of an empty vector");
  EXPECT_VESK_ERROR(concat(G("[1, 2]~"), nullptr), e_TYPE);
  // the elements are joined by the sharing form, which tries lists first
  EXPECT_VESK_ERROR(concat(G("[\"a\", 1]"), nullptr), -1);
  GEN v = G("[[1/2], [3]]");
  GEN z = concat(v, nullptr);
  EXPECT_NE(comp(z, 1), comp(comp(v, 1), 1));  // entries are fresh copies
}

TEST(Concat, Lists) {
  GEN a = alloc_typed(4, t_LIST), b = alloc_typed(3, t_LIST);
  // List entries start at index 2 and end before lgeflist, so length 4 means two entries. Joining
  // lists of lengths 4 and 3 gives 4 + 3 - 2 = 5.
  set_lgeflist(a, 4);
  a[2] = (long)gtoheap(G("1"));
  a[3] = (long)gtoheap(G("x"));
  set_lgeflist(b, 3);
  b[2] = (long)gtoheap(G("[2]"));
  GEN z = concat_two(a, b);
  ASSERT_EQ(typ(z), t_LIST);
  ASSERT_EQ(lgeflist(z), 5);
  EXPECT_EQ(S(comp(z, 2)), "1");
  EXPECT_EQ(S(comp(z, 3)), "x");
  EXPECT_EQ(S(comp(z, 4)), "[2]");
  for (long i = 2; i < 5; i++) EXPECT_TRUE(isclone(comp(z, i)));
  EXPECT_VESK_ERROR(concat_two(a, G("1")), e_TYPE);
  // the command reads a string first: a list becomes its text
  EXPECT_EQ(typ(concat(G("\"s\""), a)), t_STR);
  EXPECT_VESK_ERROR(concat_two(G("\"s\""), a), e_TYPE);
  // The entries are heap clones, which resetting the stack would not free. They are released for
  // a, b and z separately, which relies on the joined list having clones of its own.
  for (GEN l : {a, b, z})
    for (long i = 2; i < lgeflist(l); i++) bloc_kill(comp(l, i));
}

TEST(Concat, SharesEntries) {
  GEN x = G("[1/2, 3]"), y = G("[4/5]~");
  GEN z = concat_two(x, y);
  EXPECT_EQ(S(z), "[1/2, 3, 4/5]");
  EXPECT_EQ(comp(z, 1), comp(x, 1));
  EXPECT_EQ(comp(z, 3), comp(y, 1));
  GEN w = concat(x, y);
  EXPECT_NE(comp(w, 1), comp(x, 1));
}

// Bit i - 1 of the mask selects entry i: 5 is binary 101 and takes entries 1 and 3. The sign is
// ignored, so -6 acts as 6, binary 110, and takes entries 2 and 3. The mask 32 has bit 5 set and
// would need a sixth entry.
TEST(Extract, Masks) {
  GEN v = G("[10, 20, 30, 40]");
  const struct {
    long mask;
    const char* out;
  } cases[] = {{5, "[10, 30]"}, {0, "[]"}, {15, "[10, 20, 30, 40]"}, {-6, "[20, 30]"}, {8, "[40]"}};
  for (const auto& c : cases) EXPECT_EQ(S(extract(v, lt::Z(c.mask))), N(c.out)) << c.mask;
  EXPECT_EQ(lt::error_text([&] { extract(v, lt::Z(32)); }), "mask too large in vecextract");
  // a mask of several words
  GEN big = alloc_typed(40 + 1, t_VEC);
  // Each entry equals its index, so the printed result shows directly which bits were used.
  for (long i = 1; i <= 40; i++) big[i] = (long)int_from_word(i);
  GEN m = gplus(Z_shift(gen_1, 34), lt::Z(2));  // entries 2 and 35
  EXPECT_EQ(S(extract(big, m)), "[2, 35]");
  EXPECT_EQ(typ(extract(G("[1, 2]~"), lt::Z(2))), t_COL);
}

// Indices give the order of the result and may repeat, unlike a mask. They must lie between 1 and
// the number of entries; negative ones do not count from the end here, as they do in a range
// string.
TEST(Extract, Indices) {
  GEN v = G("[10, 20, 30, 40]");
  EXPECT_EQ(S(extract(v, G("[4, 1, 1]"))), "[40, 10, 10]");
  EXPECT_EQ(S(extract(v, G("[2, 3]~"))), "[20, 30]");
  EXPECT_EQ(S(extract(v, make_vecsmall2(3, 2))), "[30, 20]");
  EXPECT_EQ(S(extract(v, G("[]"))), "[]");
  for (const char* bad : {"[0]", "[5]", "[1, -1]"})
    EXPECT_EQ(lt::error_text([&] { extract(v, G(bad)); }), "no such component in vecextract") << bad;
  EXPECT_VESK_ERROR(extract(v, G("[1/2]")), e_TYPE);
  // 2^32 fails in the conversion to a machine integer, before any comparison with the length,
  // hence the different error.
  EXPECT_VESK_ERROR(extract(v, G("[4294967296]")), e_ITOS);
  EXPECT_EQ(lt::error_text([&] { extract(v, G("1.5")); }), "incorrect mask in vecextract");
  EXPECT_VESK_ERROR(extract(G("5"), lt::Z(1)), e_TYPE);
}

// A negative bound counts from the end, so in four entries -1 is 4 and -2..-1 is 3..4. A missing
// bound means the first or last entry, and a descending pair reverses the result. A leading ^
// takes the complement but keeps the direction: ^4..2 on five entries leaves 1 and 5 and lists
// them as 5, 1.
TEST(Extract, Ranges) {
  GEN v4 = G("[1, 2, 3, 4]"), v5 = G("[1, 2, 3, 4, 5]");
  const struct {
    GEN x;
    const char *range, *out;
  } cases[] = {
      {v4, "2..", "[2, 3, 4]"},   {v4, "-1", "[4]"},          {v4, "3..1", "[3, 2, 1]"},
      {v4, "^2", "[1, 3, 4]"},    {v5, "^3..1", "[5, 4]"},    {v4, "..", "[1, 2, 3, 4]"},
      {v4, "..2", "[1, 2]"},      {v4, " 2 .. 3", "[2, 3]"},  {v4, "-2..-1", "[3, 4]"},
      {v4, "^2..3", "[1, 4]"},    {v5, "^4..2", "[5, 1]"},    {v4, "^1..4", "[]"},
      {v4, "+3", "[3]"},          {v4, "^..", "[]"},
  };
  for (const auto& c : cases) EXPECT_EQ(S(extract(c.x, str_from_cstr(c.range))), N(c.out)) << c.range;
  // Bounds are checked after counting from the end: with four entries, -5 lands on 0 and is
  // refused like 0 itself. Text left over after a complete range is an error too.
  for (const char* bad : {"", "2.3", "0", "5", "^", "1..5", "1..2x", "x", "1...2", "-5"})
    EXPECT_EQ(lt::error_text([&] { extract(v4, str_from_cstr(bad)); }), "incorrect range in extract")
        << bad;
  // with no entries only the bare dots get through
  EXPECT_EQ(S(extract(G("[]"), str_from_cstr(".."))), "[]");
  EXPECT_EQ(S(extract(G("[]"), str_from_cstr("^.."))), "[]");
  EXPECT_VESK_ERROR(extract(G("[]"), str_from_cstr("1")), e_MISC);
}

TEST(Extract, MatrixRowsAndColumns) {
  GEN m = G("[1, 2, 3; 4, 5, 6; 7, 8, 9]");
  EXPECT_EQ(S(vecextract(m, lt::Z(5), nullptr)), N("[1, 3; 4, 6; 7, 9]"));
  // With two selectors the first picks rows and the second columns, and each may have its own
  // form. Here rows 3 and 1, in that order, meet columns 2 and 3.
  EXPECT_EQ(S(vecextract(m, G("[3, 1]"), str_from_cstr("2.."))), N("[8, 9; 2, 3]"));
  EXPECT_EQ(S(vecextract(m, lt::Z(2), lt::Z(4))), N("Mat(6)"));
  EXPECT_EQ(S(matextract(m, str_from_cstr("^2"), str_from_cstr("^2"))), N("[1, 3; 7, 9]"));
  EXPECT_VESK_ERROR(matextract(G("[1, 2]"), lt::Z(1), lt::Z(1)), e_TYPE);
}

// Size zero is valid and gives an empty object, while a negative size raises an error.
TEST(Scalar, IdentityAndFill) {
  EXPECT_EQ(S(matid(3)), N("[1, 0, 0; 0, 1, 0; 0, 0, 1]"));
  EXPECT_EQ(lg(matid(0)), 1);
  EXPECT_EQ(lt::error_text([] { matid(-1); }), "negative size in fill_scalmat");
  EXPECT_EQ(lt::error_text([] { matscalar_small(2, -3); }), "negative size in fill_scalmat");
  EXPECT_EQ(S(matscalar(G("1/2"), 2)), N("[1/2, 0; 0, 1/2]"));
  EXPECT_EQ(S(matscalar_small(0, 2)), N("[0, 0; 0, 0]"));
  EXPECT_EQ(S(matscalar_small(-4, 1)), N("Mat(-4)"));
  EXPECT_EQ(S(mat_diag_fill(2, G("x"), G("7"))), N("[x, 7; 7, x]"));
  EXPECT_EQ(S(col_scalar_e1(G("5"), 3)), N("[5, 0, 0]~"));
  EXPECT_EQ(lg(col_scalar_e1_copy(G("5"), 0)), 1);
  EXPECT_EQ(lt::error_text([] { col_scalar_e1(gen_1, -1); }), "negative size in fill_scalcol");
  EXPECT_EQ(S(vec_to_diagmat(G("[1, 2, 3]"))), N("[1, 0, 0; 0, 2, 0; 0, 0, 3]"));
  EXPECT_EQ(S(mattodiagonal_raw(G("[1, 2; 3, 4]"))), N("[1, 4]"));
  // the identity shares the universal constants; the columns are distinct
  GEN id = matid(2);
  EXPECT_EQ(mcoef(id, 1, 1), gen_1);
  // If both columns were one object, storing an entry in one would change the other as well.
  EXPECT_NE(comp(id, 1), comp(id, 2));
}

TEST(Diagonal, BuildAndTest) {
  EXPECT_EQ(S(matdiagonal(G("[1, 2]"))), N("[1, 0; 0, 2]"));
  EXPECT_EQ(S(matdiagonal(G("[1, 2]~"))), N("[1, 0; 0, 2]"));
  EXPECT_EQ(S(matdiagonal(G("x"))), N("Mat(x)"));
  EXPECT_EQ(S(matdiagonal(G("[3, 0; 0, 4]"))), N("[3, 0; 0, 4]"));
  EXPECT_EQ(lt::error_text([] { matdiagonal(G("[1, 2; 3, 4]")); }), "incorrect object in diagonal");
  EXPECT_EQ(lt::error_text([] { matdiagonal(G("[1, 0, 0; 0, 1, 0]")); }),
            "incorrect object in diagonal");
  // Entries off the diagonal only have to test as zero, so real zeros and zero residues pass. The
  // empty matrix counts as diagonal, a matrix that is not square does not.
  const struct {
    const char* m;
    long diag;
  } cases[] = {{"[;]", 1},       {"[1, 0, 0; 0, 1, 0]", 0}, {"[1, 0.0; 0.e-10, 2]", 1},
               {"[1, 1; 0, 1]", 0}, {"Mat(5)", 1},              {"[1, Mod(0, 3); Mod(3, 3), 1]", 1}};
  for (const auto& c : cases) EXPECT_EQ(matisdiagonal(G(c.m)), c.diag) << c.m;
  EXPECT_VESK_ERROR(matisdiagonal(G("[1, 2]")), e_TYPE);
}

TEST(Diagonal, Products) {
  // Column j is multiplied by entry j of the vector, so the vector needs one entry per column.
  EXPECT_EQ(S(matmuldiagonal(G("[1, 2; 3, 4]"), G("[10, x]"))), N("[10, 2*x; 30, 4*x]"));
  EXPECT_EQ(lt::error_text([] { matmuldiagonal(G("[1, 2; 3, 4]"), G("[1]")); }),
            "incorrect vector in matmuldiagonal");
  EXPECT_EQ(lt::error_text([] { matmuldiagonal(G("[1, 2; 3, 4]"), G("3")); }),
            "incorrect vector in matmuldiagonal");
  EXPECT_VESK_ERROR(matmuldiagonal(G("[1, 2]"), G("[1, 2]")), e_TYPE);

  GEN x = G("[1, 2, 3; 4, 5, 6]"), y = G("[1, 2; 3, 4; 5, 6/7]");
  // the diagonal of the full product
  GEN full = gtimes(y, x);
  // Only the diagonal of the product is wanted, and the rest is filled with zeros. Here y has 3
  // rows and x has 3 columns, so the result is 3 by 3; with the operands exchanged it is 2 by 2,
  // and its first entry is 1*1 + 2*3 + 3*5 = 22.
  GEN d = matmultodiagonal(y, x);
  for (long i = 1; i <= 3; i++)
    for (long j = 1; j <= 3; j++)
      EXPECT_EQ(S(mcoef(d, i, j)), i == j ? S(mcoef(full, i, i)) : "0");
  EXPECT_EQ(S(matmultodiagonal(x, y)), N("[22, 0; 0, 232/7]"));
  EXPECT_VESK_ERROR(matmultodiagonal(x, x), e_CONSIST);
  EXPECT_VESK_ERROR(matmultodiagonal(x, G("[1, 2]")), e_TYPE);
  EXPECT_EQ(lg(matmultodiagonal(G("[;]"), G("[;]"))), 1);
  // an empty operand takes the dimension its partner needs
  GEN rows0 = alloc_typed(3, t_MAT);
  // Two columns without entries: the partner needs no columns, and each diagonal entry is an empty
  // sum, hence zero. The matrix x below has two rows, which an empty left operand cannot match.
  rows0[1] = (long)alloc_typed(1, t_COL);
  rows0[2] = (long)alloc_typed(1, t_COL);
  EXPECT_EQ(S(matmultodiagonal(G("[;]"), rows0)), N("[0, 0; 0, 0]"));
  EXPECT_VESK_ERROR(matmultodiagonal(G("[;]"), x), e_CONSIST);
}

TEST(Diagonal, ScalarPlusMatrixAndSums) {
  GEN m = G("[1, 2; 3, 4]");
  EXPECT_EQ(S(gaddmat(G("x"), m)), N("[x + 1, 2; 3, x + 4]"));
  // The copying form duplicates even entries off the diagonal, which the addition leaves
  // unchanged; the other form shares them with m.
  EXPECT_NE(mcoef(gaddmat(gen_1, m), 1, 2), mcoef(m, 1, 2));
  EXPECT_EQ(mcoef(gaddmat_var(gen_1, m), 1, 2), mcoef(m, 1, 2));
  EXPECT_EQ(lg(gaddmat(gen_1, G("[;]"))), 1);
  EXPECT_VESK_ERROR(gaddmat(gen_1, G("[1, 2, 3; 4, 5, 6]")), 31);
  GEN v = G("[1, 1/2, x, 4]");
  // Both bounds are included. A first bound above the last gives an empty sum, 0, but a last bound
  // beyond the vector is an error.
  EXPECT_EQ(S(sum(v, 2, 3)), N("x + 1/2"));
  EXPECT_EQ(S(sum(v, 1, 4)), N("x + 11/2"));
  EXPECT_EQ(S(sum(v, 3, 2)), "0");
  EXPECT_EQ(S(sum(v, 4, 4)), "4");
  EXPECT_EQ(lt::error_text([&] { sum(v, 1, 5); }), "incorrect length in sum");
}

TEST(Slices, RowsRangesPermutations) {
  GEN m = G("[1, 2, 3, 4; 5, 6, 7, 8; 9, 10, 11, 12]");
  GEN r = mat_row_range(m, 2, 2, 3);
  EXPECT_EQ(S(r), "[6, 7]");
  EXPECT_EQ(comp(r, 1), mcoef(m, 2, 2));  // shared
  EXPECT_EQ(S(mat_row(m, 3)), "[9, 10, 11, 12]");
  EXPECT_EQ(S(vec_slice(G("[1, 2, 3, 4]~"), 2, 3)), N("[2, 3]~"));
  EXPECT_EQ(lg(vec_slice(G("[1, 2]"), 2, 1)), 1);
  EXPECT_EQ(S(matrows_slice(m, 2, 3)), N("[5, 6, 7, 8; 9, 10, 11, 12]"));
  // The bounds select positions in the index vector, not rows of m: positions 1 to 2 of (3, 1, 2)
  // give rows 3 and 1.
  EXPECT_EQ(S(matrows_index_slice(m, make_vecsmall3(3, 1, 2), 1, 2)), N("[9, 10, 11, 12; 1, 2, 3, 4]"));
  EXPECT_EQ(S(matrows_index_slice(m, G("[3, 1, 2]"), 2, 3)), N("[1, 2, 3, 4; 5, 6, 7, 8]"));
  // Entry i of the result is the entry at position p[i] of the source, so an index may repeat or
  // be left out.
  EXPECT_EQ(S(vec_permute_by(G("[10, 20, 30]"), make_vecsmall3(3, 3, 1))), N("[30, 30, 10]"));
  GEN vs = vec_permute_by(make_vecsmall3(7, 8, 9), make_vecsmall2(2, 1));
  EXPECT_EQ(typ(vs), t_VECSMALL);
  EXPECT_EQ(vs[1], 8);
  EXPECT_EQ(S(vec_select_rows(m, make_vecsmall2(3, 3))), N("[9, 10, 11, 12; 9, 10, 11, 12]"));
  // The target is a deep copy, so filling it cannot alter m. Rows 2 and 3 then take rows 3 and 2
  // of m, and row 1 stays as it was.
  GEN n = gdup(matrows_slice(m, 1, 3));
  vecextract_fill(m, n, make_vecsmall3(1, 3, 2), 2);
  EXPECT_EQ(S(n), N("[1, 2, 3, 4; 9, 10, 11, 12; 5, 6, 7, 8]"));
  EXPECT_EQ(S(mat_vstack(G("[1, 2]"), G("[3, 4; 5, 6]"))), N("[1, 2; 3, 4; 5, 6]"));
  GEN a = G("[1]");
  // A null operand returns the other one itself, not a copy. An empty matrix in front is also
  // returned as it is, and the row after it is not added.
  EXPECT_EQ(mat_vstack(a, nullptr), a);
  EXPECT_EQ(mat_vstack(nullptr, a), a);
  GEN e = G("[;]");
  EXPECT_EQ(mat_vstack(e, a), e);
}

TEST(Slices, GrowingVectorStaysInItsRoom) {
  // The size includes the codeword, so 4 words hold three entries. The vector starts with length 1
  // and each append raises the length by one.
  GEN v = vec_alloc_empty(4, t_VEC);  // room for three entries
  GEN above = G("[7, 8]");            // allocated below the room on the stack
  EXPECT_EQ(lg(v), 1);
  appendto_vec(v, lt::Z(1));
  appendto_vec(v, lt::Z(2));
  appendto_vec(v, lt::Z(3));
  EXPECT_EQ(S(v), "[1, 2, 3]");
  // A fourth entry would be written over the neighbouring object. The append must fail before it
  // stores anything, which the unchanged length and the intact neighbour confirm.
  EXPECT_VESK_ERROR(appendto_vec(v, lt::Z(4)), e_BUG);
  EXPECT_EQ(lg(v), 4);
  EXPECT_EQ(S(above), "[7, 8]");
  // the words after v stay walkable: the object above v in the stack is
  // reached by its codeword
  GEN w = vec_alloc_empty(3, t_COL);
  appendto_vec(w, lt::Z(5));
  // Of the two places in w one is used, so w + lg(w) points at the spare word. That word must
  // carry a codeword of its own, here of a t_VECSMALL, or a walk over the stack would read
  // garbage.
  GEN next = w + lg(w);
  EXPECT_EQ(typ(next), t_VECSMALL);
}

}  // namespace
