// Rows of factorisation matrices: orders, stable sorting, joining and
// building from lists.
#include <gtest/gtest.h>

#include <vector>

#include "generic/generic.h"
#include "runtime/runtime.h"
#include "tests/support/support.h"

using namespace vesk;

namespace {

// Checks the handling of factorisation matrices, which hold factors in column 1 and exponents in
// column 2, a row being one factor with its exponent. The helpers build small columns, matrices
// and polynomials, and words reads a column back as machine words for comparison. Sorting takes
// one of the comparison functions below and rearranges its argument in place, while joining two
// nonempty matrices builds a new one.
GEN col_of(const std::vector<GEN>& v) {
  GEN c = alloc_typed(v.size() + 1, t_COL);
  for (size_t i = 0; i < v.size(); i++) c[i + 1] = (long)v[i];
  return c;
}

// The matrix takes the column pointers as they are, so it shares the columns with its caller.
GEN mat2(GEN f, GEN e) {
  GEN m = alloc_typed(3, t_MAT);
  m[1] = (long)f;
  m[2] = (long)e;
  return m;
}

GEN ints(std::initializer_list<long> l) {
  std::vector<GEN> v;
  for (long s : l) v.push_back(int_from_word(s));
  return col_of(v);
}

// The polynomial with coefficients c[0] + c[1] x + ..., all nonzero on top.
GEN pol(std::initializer_list<long> c) {
  GEN p = alloc_typed(c.size() + 2, t_POL);
  // A nonzero polynomial needs its sign set; the coefficients start at index 2, after the two code
  // words.
  p[1] = (long)(sign_field(1) | varn_field(0));
  long i = 2;
  for (long s : c) p[i++] = (long)int_from_word(s);
  return p;
}

long w(GEN x) { return int_to_word(x); }

std::vector<long> words(GEN c) {
  std::vector<long> v;
  for (long i = 1; i < lg(c); i++) v.push_back(w(comp(c, i)));
  return v;
}

int int_cmp(GEN x, GEN y) {
  // Comparing instead of subtracting keeps the result right where a - b would overflow.
  long a = w(x), b = w(y);
  return a < b ? -1 : a > b;
}

// Makes n and -n equal, which lets the sort test see whether ties keep their order.
int abs_cmp(GEN x, GEN y) {
  long a = labs(w(x)), b = labs(w(y));
  return a < b ? -1 : a > b;
}

GEN cplx(long re, long im) {
  GEN z = alloc_typed(3, t_COMPLEX);
  z[1] = (long)int_from_word(re);
  z[2] = (long)int_from_word(im);
  return z;
}

}  // namespace

TEST(FactorRows, SortByFactorKeepsRowsTogetherAndIsStable) {
  // Equal absolute values keep their order: -3 (exponent 1) before 3 (2).
  GEN fa = mat2(ints({7, -3, 2, 3, -1, 5}), ints({10, 1, 30, 2, 50, 60}));
  GEN r = factor_sort_cmp(fa, abs_cmp);
  // The same matrix comes back, so the checks below read the sorted rows from fa.
  EXPECT_EQ(r, fa);
  EXPECT_EQ(words(comp(fa, 1)), (std::vector<long>{-1, 2, -3, 3, 5, 7}));
  EXPECT_EQ(words(comp(fa, 2)), (std::vector<long>{50, 30, 1, 2, 60, 10}));
  GEN empty = alloc_typed(1, t_MAT);
  EXPECT_EQ(factor_sort_cmp(empty, abs_cmp), empty);
}

TEST(FactorRows, PolynomialsByDegreeThenLeadingCoefficientsDown) {
  GEN a = pol({1, 1}), b = pol({5, 2, 1}), c = pol({-1, 1}), d = pol({3, 2, 1}), e = pol({7});
  // Degree decides first: the constant 7 comes before x + 1 although 7 is the larger coefficient.
  EXPECT_LT(pol_cmp_coeffwise(e, a, int_cmp), 0);
  EXPECT_LT(pol_cmp_coeffwise(c, a, int_cmp), 0);
  // Both start x^2 + 2*x, so the constants 5 and 3 decide.
  EXPECT_GT(pol_cmp_coeffwise(b, d, int_cmp), 0);
  EXPECT_EQ(pol_cmp_coeffwise(b, pol({5, 2, 1}), int_cmp), 0);
  GEN fa = mat2(col_of({b, a, d, c, e}), ints({1, 2, 3, 4, 5}));
  factor_sort_fn(fa, int_cmp);
  // The exponents number the original rows, so they show the order e, c, a, d, b.
  EXPECT_EQ(words(comp(fa, 2)), (std::vector<long>{5, 4, 2, 3, 1}));
  // Pointer equality shows that sorting moves the entries and does not copy them.
  EXPECT_EQ(comp(comp(fa, 1), 1), e);
  GEN v = col_of({b, a, d, c, e});
  vec_sort_fn(v, int_cmp);
  EXPECT_EQ(comp(v, 1), e);
  EXPECT_EQ(comp(v, 2), c);
  EXPECT_EQ(comp(v, 3), a);
  EXPECT_EQ(comp(v, 4), d);
  EXPECT_EQ(comp(v, 5), b);
}

TEST(FactorRows, GaussianOrder) {
  // Non-complex first; complex by imaginary part, then real part.
  GEN x[] = {int_from_word(3), cplx(1, 1), cplx(-1, 2), cplx(2, 1), int_from_word(-1)};
  EXPECT_LT(gcmp_imre(x[0], x[1]), 0);
  EXPECT_GT(gcmp_imre(x[1], x[4]), 0);
  EXPECT_GT(gcmp_imre(x[0], x[4]), 0);
  // Imaginary parts 1 and 2 decide, although the real part 1 is greater than -1.
  EXPECT_LT(gcmp_imre(x[1], x[2]), 0);
  EXPECT_LT(gcmp_imre(x[1], x[3]), 0);
  EXPECT_GT(gcmp_imre(x[2], x[3]), 0);
  EXPECT_EQ(gcmp_imre(x[3], cplx(2, 1)), 0);
}

TEST(FactorRows, Join) {
  GEN A = mat2(ints({2, 7}), ints({1, 2})), B = mat2(ints({5, 3}), ints({3, 4}));
  GEN empty = alloc_typed(1, t_MAT);
  // With one side empty the other is returned itself, not a copy, so the result shares its
  // storage.
  EXPECT_EQ(factor_join(A, empty), A);
  EXPECT_EQ(factor_join(empty, B), B);
  GEN J = factor_join(A, B);
  EXPECT_EQ(words(comp(J, 1)), (std::vector<long>{2, 7, 5, 3}));
  EXPECT_EQ(words(comp(J, 2)), (std::vector<long>{1, 2, 3, 4}));
  // The inputs are left as they were.
  EXPECT_EQ(words(comp(B, 1)), (std::vector<long>{5, 3}));
  // The rows (2, 1), (7, 2) and (-1, 1), (3, 4) are merged by factor, each exponent staying with
  // its factor.
  GEN S = factor_join_sorted(A, mat2(ints({-1, 3}), ints({1, 4})));
  EXPECT_EQ(words(comp(S, 1)), (std::vector<long>{-1, 2, 3, 7}));
  EXPECT_EQ(words(comp(S, 2)), (std::vector<long>{1, 1, 4, 2}));
}

TEST(FactorRows, FromLists) {
  GEN a = int_from_word(2), b = int_from_word(3), c = int_from_word(11);
  GEN L = alloc_typed(4, t_VEC);
  L[1] = (long)col_of({a, b});
  L[2] = (long)col_of({});
  L[3] = (long)col_of({c});
  // E[i] is the exponent for each factor in list i. The second list is empty, so its 9 appears
  // nowhere in the result.
  GEN E = alloc_typed(4, t_VECSMALL);
  E[1] = 2;
  E[2] = 9;
  E[3] = 5;
  GEN M = factor_from_lists(L, E, 3);
  ASSERT_EQ(typ(M), t_MAT);
  ASSERT_EQ(lg(M), 3);
  EXPECT_EQ(words(comp(M, 1)), (std::vector<long>{2, 3, 11}));
  EXPECT_EQ(words(comp(M, 2)), (std::vector<long>{2, 2, 5}));
  EXPECT_NE(comp(comp(M, 1), 1), a);  // copies
  EXPECT_EQ(lg(factor_from_lists(alloc_typed(1, t_VEC), E, 0)), 1);
  // The last argument has to agree with the lists: 3 is accepted above, 2 raises e_BUG.
  EXPECT_EQ(error_of([&] { factor_from_lists(L, E, 2); }), e_BUG);
}
