// Derivation, Taylor expansion, O() terms and formal integration.
#include "tests/generic/wq_helpers.h"

using namespace vesk;
using namespace g3;

namespace {

struct Derive : StackGuard {};

TEST_F(Derive, PolynomialsSeriesAndResidues) {
  struct {
    const char* x;
    long v;
    const char* d;
  } cases[] = {
      {"x^3 + 2*x + 7", -1, "3*x^2 + 2"},
      {"x^2*y + y^3", VY, "x^2 + 3*y^2"},  // y below x
      {"y^2 + 1", VX, "0"},
      {"5", -1, "0"},
      {"x^0 + 0*x", -1, "0"},
      {"[x^2, y]", VX, "[2*x, 0]"},
      {"x^-2 + 3 + x + O(x^3)", -1, "-2*x^-3 + 1 + O(x^2)"},
      {"1 + 2*x + 3*x^2 + O(x^3)", -1, "2 + 6*x + O(x^2)"},
      {"3 + O(x)", -1, "O(1)"},
      {"O(x^3)", -1, "O(x^2)"},
      {"O(x^0)", -1, "O(1)"},
      {"y*x + y^2*x^2 + O(x^3)", VY, "x + 2*y*x^2 + O(x^3)"},
  };
  for (auto& c : cases) EXPECT_EQ(S(deriv(W(c.x), c.v)), c.d) << c.x;
  // a residue: the modulus in x stays, the residue is derived in y
  GEN m = make_polmod(W("y^2*x + y"), W("x^2 + 1"));
  EXPECT_EQ(S(deriv(m, VY)), "Mod(2*y*x + 1, x^2 + 1)");
  EXPECT_EQ(S(deriv(m, -1)), "Mod(2*y*x + 1, x^2 + 1)");  // the secondary variable
  EXPECT_EQ(S(deriv(m, VX)), "0");
  EXPECT_VESK_ERROR(deriv(W("\"s\""), VX), e_TYPE);
  // the operator ' of the language
  EXPECT_EQ(SW("(x^3*y)'"), "3*y*x^2");
}

TEST_F(Derive, RationalFunctionsWithRepeatedFactors) {
  // d/dx 1/((x - y)^2 (x + y)) = -(3x + y) / ((x - y)^3 (x + y)^2)
  GEN d = deriv(W("1/((x - y)^2*(x + y))"), VX);
  EXPECT_TRUE(gtestequal(d, W("-(3*x + y)/((x - y)^3*(x + y)^2)"))) << S(d);
  // the denominator keeps the square of the repeated factor only once more
  EXPECT_EQ(poldegree(comp(d, 2), VX), 5);
  // and over the integers
  d = deriv(W("1/((x - 1)^2*(x + 1))"), -1);
  EXPECT_TRUE(gtestequal(d, W("-(3*x + 1)/((x - 1)^3*(x + 1)^2)"))) << S(d);
  EXPECT_EQ(poldegree(comp(d, 2), VX), 5);
  d = deriv(W("(x^2 + 1)/(x - 1)^3"), -1);
  EXPECT_TRUE(gtestequal(d, W("(2*x*(x - 1) - 3*(x^2 + 1))/(x - 1)^4"))) << S(d);
  EXPECT_EQ(poldegree(comp(d, 2), VX), 4);
  EXPECT_EQ(S(deriv(W("1/x^2"), -1)), "-2/x^3");
  EXPECT_EQ(S(deriv(W("(x + 1)/x^3"), -1)), "(-2*x - 3)/x^4");
  // a triple factor over a finite field
  GEN p = gplus(gtimes(make_intmod(gen_1, Z(7)), W("x")), gen_1);
  GEN p3 = gtimes(p, gtimes(p, p));
  GEN e = deriv(gquotient(gen_1, p3), VX);
  EXPECT_TRUE(gtestequal(gtimes(e, gtimes(p3, p)), make_intmod(Z(4), Z(7)))) << S(e);
  // derived in a variable it does not hold: the exact zero
  GEN z = deriv(W("1/(x + y)"), VZ);
  EXPECT_EQ(typ(z), t_INT);
  EXPECT_EQ(S(z), "0");
}

TEST_F(Derive, Taylor) {
  EXPECT_EQ(S(taylor(W("1/(1 - x)"), VX, 4)), "1 + x + x^2 + x^3 + O(x^4)");
  EXPECT_EQ(S(taylor(W("x^2"), VX, 2)), "O(x^2)");
  EXPECT_EQ(S(taylor(W("3"), VX, 2)), "3 + O(x^2)");
  // x of higher priority: the expansion in y, x stays the main variable
  GEN s = taylor(W("x/(1 - y)"), VY, 3);
  EXPECT_EQ(typ(s), t_POL);
  EXPECT_EQ(varn(s), VX);
  EXPECT_EQ(S(polcoeff(s, 1, VX)), "y^2 + y + 1");
  EXPECT_EQ(S(polcoeff(s, 0, VX)), "O(y^3)");
}

TEST_F(Derive, BigO) {
  GEN o = bigO_make(gen_1, 3);
  EXPECT_EQ(typ(o), t_SER);
  EXPECT_EQ(varn(o), VX);
  EXPECT_EQ(valp(o), 0);
  o = bigO_make(W("x^2 + x^3"), 4);  // two low zero coefficients, times 4
  EXPECT_EQ(S(o), "O(x^8)");
  EXPECT_EQ(S(bigO_make(W("1/y^2"), 3)), "O(y^-6)");
  EXPECT_EQ(S(bigO_make(W("y/(y + 1)"), 3)), "O(y^3)");
  o = bigO_make(Z(5), 3);
  EXPECT_EQ(typ(o), t_PADIC);
  EXPECT_EQ(S(o), "O(5^3)");
  EXPECT_EQ(S(W("O(z^2)")), "O(z^2)");
  struct {
    const char* a;
    long b;
    long err;
    const char* text;
  } errors[] = {
      {"0*x", 1, e_MISC, "zero argument in O()"},
      {"-3", 1, e_MISC, "non-positive argument in O()"},
      {"0", 1, e_MISC, "non-positive argument in O()"},
      {"2.5", 1, e_MISC, "incorrect object in O()"},
      {"[x]", 1, e_MISC, "incorrect argument in O()"},
      {"x", 40000, e_VALPOVF, "valuation (valp) overflow"},
      {"x^2", 1073741824L, e_VALPOVF, "valuation (valp) overflow"},  // 2 b wraps a word
  };
  for (auto& c : errors) {
    GEN a = W(c.a);
    EXPECT_EQ(error_of([&] { bigO_make(a, c.b); }), c.err) << c.a;
    EXPECT_EQ(message_of([&] { bigO_make(a, c.b); }), c.text) << c.a;
  }
  EXPECT_EQ(message_of([&] { bigO_make(make_rfrac(W("0*y"), W("y")), 2); }), "zero argument in O()");
}

struct Integrate : StackGuard {};

TEST_F(Integrate, Table) {
  struct {
    const char* x;
    long v;
    const char* r;
  } cases[] = {
      {"x^2 + 1", -1, "1/3*x^3 + x"},
      {"5", -1, "5*x"},
      {"0", -1, "0"},
      {"x", VY, "y*x"},  // x of higher priority than y
      {"y^2", VX, "y^2*x"},
      {"x*y", VY, "1/2*y^2*x"},
      {"1 + x + O(x^3)", -1, "x + 1/2*x^2 + O(x^4)"},
      {"x^-2 + O(x)", -1, "-x^-1 + O(x^2)"},
      {"O(x^3)", -1, "O(x^4)"},
      {"1/x^2", -1, "-1/x"},
      {"[1, x]", VX, "[x, 1/2*x^2]"},
  };
  for (auto& c : cases) EXPECT_EQ(S(intformal(W(c.x), c.v)), c.r) << c.x;
  // the derivative of the integral is the function
  GEN f = W("-1/(x + y)^2");
  GEN F = intformal(f, VX);
  EXPECT_TRUE(gtestequal(F, W("1/(x + y)"))) << S(F);
  EXPECT_TRUE(gtestequal(intformal(W("-1/(x + 1)^2"), -1), W("1/(x + 1)")));
  EXPECT_TRUE(gtestequal(intformal(W("1 - 1/x^2"), -1), W("x + 1/x")));
  GEN m = make_polmod(W("y*x"), W("x^2 + 1"));
  EXPECT_EQ(S(intformal(m, VY)), "Mod(1/2*y^2*x, x^2 + 1)");
}

TEST_F(Integrate, Logarithms) {
  EXPECT_EQ(message_of([] { intformal(W("x^-1 + O(x)"), -1); }), "a log appears in intformal");
  EXPECT_EQ(message_of([] { intformal(W("1/(x^2 + y)"), VX); }), "a log/atan appears in intformal");
  EXPECT_EQ(message_of([] { intformal(W("1/(x^2 + 1)"), -1); }), "a log/atan appears in intformal");
  EXPECT_EQ(message_of([] { intformal(W("1/(x + 1)"), -1); }), "a log/atan appears in intformal");
  EXPECT_VESK_ERROR(intformal(W("\"s\""), VX), e_TYPE);
}

}  // namespace
