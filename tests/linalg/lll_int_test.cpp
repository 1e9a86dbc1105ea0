// Exact LLL: reduction conditions checked in rational arithmetic, dependent
// vectors gathered in front, the small cases, Gram input, the marked vector
// and the polynomial variant.
#include "tests/linalg/helpers.h"
#include "tests/linalg/lll_check.h"

using namespace vesk;
using lt::G;
using lt::N;
using lt::S;

namespace {

GEN& entry_of(GEN m, long i, long j) { return *(GEN*)&((GEN)m[j])[i]; }

TEST(LllInt, ReducesAndStaysUnimodular) {
  const char* cases[] = {
      "[1,2,3;4,5,6;7,8,10]",
      "[1,0,0,0;0,1,0,0;0,0,1,0;12345,67891,23456,78901]",
      "[100,1,0;200,0,1;301,0,0]",
      "[3,-1,7,2;5,8,-4,1;9,2,2,-6;1,1,1,1]",
  };
  for (const char* c : cases) {
    ulong av = avma;
    GEN x = G(c);
    GEN h = lllint(x);
    EXPECT_TRUE(lt::is_unimodular(h)) << c;
    EXPECT_TRUE(lt::lll_reduced(gtimes(x, h), 99, 100)) << c << " -> " << S(h);
    avma = av;
  }
}

TEST(LllInt, DependentColumnsGoToTheKernel) {
  struct {
    const char* x;
    long kernel_dim;
  } cases[] = {
      {"[1,2,3;4,5,6;7,8,9]", 1},
      {"[0,1,2;0,3,4]", 1},          // a zero column
      {"[1,2,3,4;2,4,6,8]", 3},      // rank 1
      {"[2,0,4;0,0,0;1,0,2]", 2},
  };
  for (const auto& c : cases) {
    ulong av = avma;
    GEN x = G(c.x);
    GEN ki = lllkerim(x);
    GEN K = comp(ki, 1), I = comp(ki, 2);
    EXPECT_EQ(lg(K) - 1, c.kernel_dim) << c.x;
    EXPECT_EQ(lg(K) - 1 + lg(I) - 1, lg(x) - 1) << c.x;
    GEN xk = gtimes(x, K);
    for (long j = 1; j < lg(xk); j++) EXPECT_TRUE(gtestzero(comp(xk, j))) << c.x;
    // the full transformation [K | I] is unimodular
    EXPECT_TRUE(lt::is_unimodular(concat(K, I))) << c.x;
    // and lllint keeps only the image part
    EXPECT_EQ(S(lllint(x)), S(I)) << c.x;
    avma = av;
  }
}

TEST(LllInt, SmallCases) {
  struct {
    GEN (*f)(GEN);
    const char* x;
    const char* expected;
  } cases[] = {
      {lllint, "[3;4]", "Mat(1)"},
      {lllint, "[0;0]", "[;]"},
      {lllkerim, "[0;0]", "[Mat(1), [;]]"},
      {lllkerim, "[3;4]", "[[;], Mat(1)]"},
      {lllkerim, "[;]", "[;]"},
      {lllgramint, "Mat(5)", "Mat(1)"},
      // a Gram matrix of one column gives a transformation like the rest
      {lllgramkerim, "Mat(5)", "[[;], Mat(1)]"},
  };
  for (const auto& c : cases) EXPECT_EQ(S(c.f(G(c.x))), N(c.expected)) << c.x;
}

TEST(LllInt, GramInputMatchesBasisInput) {
  GEN x = G("[3,-1,7,2;5,8,-4,1;9,2,2,-6;1,1,1,1]");
  GEN h = lllgramint(gram(x));
  EXPECT_EQ(S(h), S(lllint(x)));
  EXPECT_VESK_ERROR(lllgramint(G("[1,2;2,1]")), 42);
  EXPECT_VESK_ERROR(lllgramint(G("[1,2,3;4,5,6]")), 31);
  EXPECT_VESK_ERROR(lllint(G("[1,1/2;0,1]")), 20);
  EXPECT_VESK_ERROR(lllint(G("[1,2]~")), 20);
}

TEST(LllInt, SizeReductionTieRoundsUp) {
  // lambda = d_1 / 2 reduces (the second vector becomes (-1, 2)), and
  // lambda = -d_1 / 2 is left alone.
  EXPECT_EQ(S(lllint(G("[2,1;0,2]"))), N("[1,-1;0,1]"));
  EXPECT_EQ(S(lllint(G("[2,-1;0,2]"))), N("[1,0;0,1]"));
}

TEST(LllInt, MarkedVectorIsNotReduced) {
  GEN x = G("[1,0,7;0,1,9;0,0,1]");
  GEN h;
  long marked = 3;
  lllint_marked(&marked, x, 100, 0, &h, nullptr, nullptr);
  // vector 3 may move but keeps its coefficients on the others unreduced
  GEN y = gtimes(x, h);
  bool found = false;
  for (long j = 1; j < lg(y); j++)
    if (S(comp(y, j)) == N("[7,9,1]~")) found = j == marked;
  EXPECT_TRUE(found) << S(y) << " marked " << marked;
}

TEST(LllInt, ReducedBasisOfLllintParam) {
  GEN y = lllint_param(G("[1,2,3;4,5,6;7,8,9]"), 100);
  EXPECT_EQ(lg(y) - 1, 2);
  EXPECT_TRUE(lt::lll_reduced(y, 99, 100));
}

TEST(LllGen, PolynomialGramMatrices) {
  // the columns [1, x] and [x, x^2 + 1] span the whole plane: the
  // transformation (determinant 1) takes them to the unit vectors
  GEN g = gram(G("[1,x;x,x^2+1]"));
  GEN h = lllgramgen(g);
  EXPECT_EQ(S(h), N("[x^2+1,-x;-x,1]"));
  EXPECT_EQ(S(gtimes(G("[1,x;x,x^2+1]"), h)), N("[1,0;0,1]"));
  GEN ki = lllgramkerimgen(gram(G("[1,x;x,x^2]")));
  EXPECT_EQ(S(comp(ki, 1)), N("[-x;1]"));
  GEN ser = G("[1,0;0,1]");
  entry_of(ser, 1, 1) = gtoser(G("1+x"), 0, 4);
  EXPECT_VESK_ERROR(lllgramgen(ser), 20);
  EXPECT_VESK_ERROR(lllgramgen(G("[1,2,3;4,5,6]")), 31);
  // integral entries terminate
  EXPECT_EQ(S(lllgen(G("[1,2;3,4]"))), N("[3,-1;-2,1]"));
}

}  // namespace
