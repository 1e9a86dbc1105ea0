// Conversions to series and vectors, components and coefficients,
// numerators and denominators, real and imaginary parts, the operators,
// evaluation.
#include "tests/generic/wq_helpers.h"
#include "interpreter/marshal.h"

using namespace vesk;
using namespace g3;

namespace {

// Builds objects from short texts with W, hands them to the conversion, component, operator and
// evaluation functions, and compares the printed result from S with the expected text. Where a
// print would hide a difference, the test looks at the type, the length, a raw word or the pointer
// instead. Failing calls are compared by error number or by exact message. The evaluation tests
// also change interpreter state, setting names and linking a command, and undo this before they
// end.
struct Conversions : StackGuard {};

TEST_F(Conversions, Series) {
  // With v = -1 the choice of variable is left to Ser, which takes x for the vectors here. A
  // vector lists coefficients from degree 0 and its length sets the precision: [0, 0, 1, 2] has
  // four entries, hence O(x^4). Exact nonzero input gets 16 terms from its valuation, so x^3 ends
  // at 3 + 16 = 19.
  struct {
    const char* x;
    long v;
    const char* r;
  } cases[] = {
      {"[0, 0, 1, 2]", -1, "x^2 + 2*x^3 + O(x^4)"},
      {"[0, 0]", -1, "O(x^2)"},
      {"[1, 2]~", VY, "1 + 2*y + O(y^2)"},
      {"1/(1 - x)", -1, "1 + x + x^2 + x^3 + x^4 + x^5 + x^6 + x^7 + x^8 + x^9 + x^10 + x^11 + x^12 + x^13 + x^14 + x^15 + O(x^16)"},
      {"x^2 + 1", -1, "1 + x^2 + O(x^16)"},
      {"3", VY, "3 + O(y^16)"},
      {"0", -1, "O(1)"},
      {"y + O(y^3)", VY, "y + O(y^3)"},
      {"y + O(y^3)", VX, "(y + O(y^3)) + O(x^16)"},
      {"x^3", -1, "x^3 + O(x^19)"},
  };
  for (auto& c : cases) EXPECT_EQ(S(Ser(W(c.x), c.v)), c.r) << c.x;
  // seriesprecision terms, counted from the valuation
  GEN s = Ser(W("x^2 + 1"), -1);
  EXPECT_EQ(lg(s) - 2, series_prec);
  // A series in y cannot have x, which ranks above y, in its coefficients. The next case shows
  // that a vector entry in the series variable itself is refused as well.
  EXPECT_EQ(message_of([] { Ser(W("x"), VY); }), "main variable must have higher priority in gtoser");
  EXPECT_EQ(message_of([] { Ser(W("[x, 1]"), VX); }), "main variable must have higher priority in gtoser");
  EXPECT_EQ(message_of([] { Ser(W("1/x"), VY); }), "main variable must have higher priority in gtoser");
  EXPECT_EQ(message_of([] { Ser(W("\"s\""), VY); }), "incorrect type in gtoser");
  EXPECT_EQ(S(gtoser(W("1/(1 + x)"), VX, 3)), "1 - x + x^2 + O(x^3)");
  // A constant offers no variable to expand in, so the result is a null pointer. y^2 offers y, and
  // 16 terms from valuation 2 end at O(y^18).
  EXPECT_EQ(gtoser_default(W("5")), nullptr);
  EXPECT_EQ(S(gtoser_default(W("y^2"))), "y^2 + O(y^18)");
}

TEST_F(Conversions, Vectors) {
  // Polynomial coefficients run from the top degree down. Vec turns a matrix into a row of its
  // columns, Col into a column of its rows. The zero polynomial 0*x has no coefficients and gives
  // an empty vector, while O(x^4) gives a single zero.
  struct {
    const char* x;
    const char* vec;
    const char* col;
  } cases[] = {
      {"x^2 + 2*x + 3", "[1, 2, 3]", "[1, 2, 3]~"},
      {"3 + O(x)", "[3]", "[3]~"},
      {"O(x^4)", "[0]", "[0]~"},
      {"\"ab\"", "[\"a\", \"b\"]", "[\"a\", \"b\"]~"},
      {"[1, 2; 3, 4]", "[[1, 3]~, [2, 4]~]", "[[1, 2], [3, 4]]~"},
      {"[1, 2, 3; 4, 5, 6]", "[[1, 4]~, [2, 5]~, [3, 6]~]", "[[1, 2, 3], [4, 5, 6]]~"},
      {"5/7", "[5/7]", "[5/7]~"},
      {"1/x", "[1/x]", "[1/x]~"},
      {"0*x", "[]", "[]~"},
  };
  for (auto& c : cases) {
    EXPECT_EQ(S(Vec(W(c.x))), c.vec) << c.x;
    EXPECT_EQ(S(Col(W(c.x))), c.col) << c.x;
  }
  EXPECT_EQ(S(Vec(nullptr)), "[]");
  EXPECT_EQ(S(Col(nullptr)), "[]~");
  EXPECT_EQ(S(Col(alloc_typed(1, t_MAT))), "[]~");
  GEN perm = alloc_typed(3, t_VECSMALL);
  // Entries of a t_VECSMALL are plain machine words, stored here without building integers; Vec
  // has to make integer objects of them.
  perm[1] = -4, perm[2] = 9;
  EXPECT_EQ(S(Vec(perm)), "[-4, 9]");
}

TEST_F(Conversions, WordVectors) {
  GEN v = Vecsmall(W("[1, -2]"));
  ASSERT_EQ(typ(v), t_VECSMALL);
  ASSERT_EQ(lg(v), 3);
  EXPECT_EQ(v[1], 1);
  EXPECT_EQ(v[2], -2);
  // The byte 0xc8 is 200 unsigned and reads as 200 - 256 = -56.
  EXPECT_EQ(S(Vecsmall(gstr_new("A\xc8"))), "Vecsmall([65, -56])");  // signed bytes
  EXPECT_EQ(S(Vecsmall(W("7"))), "Vecsmall([7])");
  EXPECT_EQ(lg(Vecsmall(nullptr)), 1);
  EXPECT_EQ(error_of([] { Vecsmall(W("[2^40]")); }), e_ITOS);
  EXPECT_EQ(message_of([] { Vecsmall(W("[2^40]")); }), "impossible assignment I-->S");
  // 2^31 is the first positive value past the signed 32-bit range, so it fails just as 2^40 does.
  EXPECT_EQ(error_of([] { Vecsmall(W("[2^31]")); }), e_ITOS);
  EXPECT_EQ(message_of([] { Vecsmall(W("[1/2]")); }), "incorrect type in vectosmall");
  EXPECT_EQ(message_of([] { Vecsmall(W("x")); }), "incorrect type in vectosmall");
}

struct Components : StackGuard {};

TEST_F(Components, Component) {
  EXPECT_EQ(S(component(W("x^2 + 3"), 1)), "3");
  EXPECT_EQ(S(component(W("x^2 + 3"), 3)), "1");
  // Component i of a polynomial is the coefficient of degree i - 1. Past the degree the answer is
  // 0, whereas an index past the end of a vector is an error.
  EXPECT_EQ(S(component(W("x^2 + 3"), 5)), "0");
  EXPECT_EQ(S(component(W("[4, 5, 6]"), 2)), "5");
  EXPECT_EQ(S(component(W("3/4"), 2)), "4");
  // a p-adic number: p, p^precp, then the unit
  GEN p = W("2 + O(3^4)");
  EXPECT_EQ(S(component(p, 1)), "3");
  EXPECT_EQ(S(component(p, 2)), "81");
  EXPECT_EQ(S(component(p, 3)), "2");
  // Components of a series count from its first nonzero term: 2*x is number 1 and 5*x^2 number 2.
  EXPECT_EQ(S(component(W("2*x + 5*x^2 + O(x^3)"), 2)), "5");
  EXPECT_EQ(message_of([] { component(W("5"), 1); }), "this object is a leaf. It has no components");
  EXPECT_EQ(message_of([] { component(W("[1]"), 0); }), "nonexistent component");
  EXPECT_EQ(message_of([] { component(W("[1]"), 2); }), "nonexistent component");
}

TEST_F(Components, Coefficients) {
  // n is a degree for polynomials, series and rational functions but an index from 1 for vectors.
  // The case x/y^2 + 1/y is (x + y)/y^2, whose denominator is a power of y, so negative degrees
  // have coefficients: x at -2 and 1 at -1.
  struct {
    const char* x;
    long n, v;
    const char* c;
  } cases[] = {
      {"x*y^2 + y", 2, VY, "x"},
      {"x*y^2 + y", 1, VY, "1"},
      {"x*y^2 + y", 1, -1, "y^2"},
      {"x^3 + 2*x", 1, -1, "2"},
      {"x^3 + 2*x", 7, -1, "0"},
      {"x^3 + 2*x", -1, -1, "0"},
      {"y^2 + 1", 0, VX, "y^2 + 1"},  // x of higher priority
      {"y^2 + 1", 1, VX, "0"},
      {"5", 0, -1, "5"},
      {"5", 1, -1, "0"},
      {"x + 3*x^2 + O(x^3)", 2, -1, "3"},
      {"x + 3*x^2 + O(x^3)", 0, -1, "0"},
      {"x + y*x^2 + O(x^3)", 1, VY, "x^2"},
      {"[7, 8]", 2, -1, "8"},
      {"x/y^2 + 1/y", -1, VY, "1"},
      {"x/y^2 + 1/y", -2, VY, "x"},
  };
  for (auto& c : cases) EXPECT_EQ(S(polcoeff(W(c.x), c.n, c.v)), c.c) << c.x << " degree " << c.n;
  // Coefficients at or beyond the O() term are unknown and raise an error; those below the
  // valuation are known to be 0, as in the table.
  EXPECT_EQ(message_of([] { polcoeff(W("x + O(x^3)"), 5, -1); }), "non existent component in truecoeff");
  EXPECT_EQ(message_of([] { polcoeff(W("O(x^3)"), 3, -1); }), "non existent component in truecoeff");
  EXPECT_EQ(message_of([] { polcoeff(W("[1, 2]"), 3, -1); }), "nonexistent component in truecoeff");
  EXPECT_EQ(message_of([] { polcoeff(W("\"s\""), 0, -1); }), "nonexistent component in truecoeff");
  // The denominator y + 1 is not a power of y, so the quotient has no finite list of coefficients
  // in y.
  EXPECT_EQ(message_of([] { polcoeff(W("1/(y + 1)"), 0, VY); }), "incorrect type in polcoeff");
}

TEST_F(Components, LeadingCoefficient) {
  EXPECT_EQ(S(pollead(W("3*x^2 + 1"), -1)), "3");
  // For a series the leading coefficient belongs to the lowest degree, here 2 from 2*x, not to the
  // highest known one.
  EXPECT_EQ(S(pollead(W("2*x + x^2 + O(x^3)"), -1)), "2");
  EXPECT_EQ(S(pollead(W("7"), -1)), "7");
  EXPECT_EQ(S(pollead(W("0*x"), -1)), "0");
  EXPECT_EQ(S(pollead(W("y^2 + 1"), VX)), "y^2 + 1");
  // y of lower priority: the leading coefficient in y
  EXPECT_EQ(S(pollead(W("x*y^2 + 3*y^2 + x^5"), VY)), "x + 3");
  EXPECT_EQ(S(pollead(W("x^2 + 1"), VY)), "x^2 + 1");
  EXPECT_VESK_ERROR(pollead(W("1/x"), -1), e_TYPE);
}

TEST_F(Components, NumeratorsAndDenominators) {
  // The denominator is a common one for all entries or parts, and the numerator is the object
  // times it: [1/2, 1/3] has 6, and 6 times the entries gives [3, 2].
  struct {
    const char* x;
    const char* den;
    const char* num;
  } cases[] = {
      {"[1/2, 1/3]", "6", "[3, 2]"},
      {"[]", "1", "[]"},
      {"-3/4", "4", "-3"},
      {"1/2 + 1/3*I", "6", "3 + 2*I"},
      {"(x + 1)/(x - 1)", "x - 1", "x + 1"},
      {"x^2 + 1/2", "1", "x^2 + 1/2"},
      {"[1/x, 1/2]", "2*x", "[2, x]"},
      {"7", "1", "7"},
  };
  for (auto& c : cases) {
    EXPECT_EQ(S(denom(W(c.x))), c.den) << c.x;
    EXPECT_EQ(S(numer(W(c.x))), c.num) << c.x;
  }
  GEN p = denom(W("x^2 + 1"));
  // The integer 1 and the constant polynomial 1 print alike, so type and length are checked: two
  // code words and one coefficient make 3.
  EXPECT_EQ(typ(p), t_POL);
  EXPECT_EQ(lg(p), 3);
  GEN m = make_polmod(W("1/2"), W("x^2 + 1"));
  EXPECT_EQ(S(denom(m)), "2");
  EXPECT_EQ(S(numer(m)), "Mod(1, x^2 + 1)");
  // a polynomial's denominator is the polynomial 1, whatever its coefficients
  EXPECT_EQ(S(denom(make_polmod(W("x/2"), W("x^2 + 1")))), "1");
  EXPECT_VESK_ERROR(denom(W("\"s\"")), e_TYPE);
  EXPECT_VESK_ERROR(numer(W("\"s\"")), e_TYPE);
}

TEST_F(Components, RealAndImaginaryParts) {
  // Polynomials, series and vectors are split coefficient by coefficient. A rational function
  // first needs a real denominator: 1/(x + I) = (x - I)/(x^2 + 1), which splits into x/(x^2 + 1)
  // and -1/(x^2 + 1).
  struct {
    const char* x;
    const char* re;
    const char* im;
  } cases[] = {
      {"3 + 4*I", "3", "4"},
      {"5/2", "5/2", "0"},
      {"(1 + I)*x + 2", "x + 2", "x"},
      {"I*x^2 + 1", "1", "x^2"},
      {"[I, 2]", "[0, 2]", "[1, 0]"},
      {"1 + I*x + O(x^2)", "1 + O(x^2)", "x + O(x^2)"},
      {"1/(x + I)", "x/(x^2 + 1)", "-1/(x^2 + 1)"},
  };
  for (auto& c : cases) {
    EXPECT_EQ(S(real(W(c.x))), c.re) << c.x;
    EXPECT_EQ(S(imag(W(c.x))), c.im) << c.x;
  }
  EXPECT_EQ(message_of([] { real(W("\"s\"")); }), "incorrect type in greal/gimag");
}

TEST_F(Components, Operators) {
  struct {
    GEN (*op)(GEN, GEN);
    const char* x;
    const char* y;
    GEN r;
  } cases[] = {
      {op_less, "1", "2", gen_1},       {op_less, "2", "2", gen_0},      {op_lesseq, "2", "2", gen_1},
      {op_greater, "3/2", "1", gen_1},  {op_greatereq, "1", "1.5", gen_0},
      {op_equal, "1", "1.0", gen_1},    {op_equal, "3 + 0*I", "3", gen_1},
      {op_notequal, "x", "x", gen_0},   {op_notequal, "1", "2", gen_1},
      {op_and, "1", "0", gen_0},        {op_and, "2", "x", gen_1},       {op_or, "0", "0.0", gen_0},
      {op_or, "0", "3", gen_1},
  };
  // The operators return the shared constants gen_0 and gen_1 themselves, so this compares
  // pointers, not values.
  for (auto& c : cases) EXPECT_EQ(c.op(W(c.x), W(c.y)), c.r) << c.x << " " << c.y;
  EXPECT_EQ(op_not(W("0")), gen_1);
  EXPECT_EQ(op_not(W("[1]")), gen_0);
}

struct Evaluation : StackGuard {};

TEST_F(Evaluation, Objects) {
  EXPECT_EQ(S(geval(W("\"1+1\""))), "2");
  EXPECT_EQ(S(geval(W("[3/4, x^2 + 1]"))), "[3/4, x^2 + 1]");
  W("ev_a = 3");
  // The quote keeps ev_a as a variable although it now has a value, so p still holds the name and
  // geval has something to replace.
  GEN p = W("'ev_a^2 + x");
  EXPECT_EQ(S(p), "x + ev_a^2");
  EXPECT_EQ(S(geval(p)), "x + 9");
  EXPECT_EQ(S(geval(W("1/('ev_a - 1)"))), "1/2");
  EXPECT_EQ(S(geval(W("'ev_a"))), "3");
  GEN m = make_polmod(W("'ev_a*x"), W("x^2 + 'ev_a"));
  // Both the residue and the modulus are evaluated.
  EXPECT_EQ(S(geval(m)), "Mod(3*x, x^2 + 3)");
  EXPECT_EQ(error_of([] { geval(W("1 + O(x)")); }), e_IMPL);
  EXPECT_EQ(message_of([] { geval(W("1 + O(x)")); }), "sorry, evaluation of a power series is not yet implemented");
  EXPECT_VESK_ERROR(geval(alloc_typed(1, t_VECSMALL)), e_TYPE);
  // Removes the value, so that ev_a does not stay set for later tests in the same process.
  W("kill(ev_a)");
}

// The command record that eval will have in the tables, linked here so that
// a text can call eval.
GEN eval_handler(GEN x) { return geval(x); }
entree eval_record[] = {
    VESK_CMD("eval", 1 | REC_STATIC, eval_handler, 11, "G", "eval(x): x evaluated"),
    VESK_TABLE_END,
};

TEST_F(Evaluation, NestedTextsEndAtTheDepthLimit) {
  ident_link(&eval_record[0], main_hash);
  // Set up right after linking, so the record leaves the table however the test ends.
  scope_exit unlink([] { ident_unlink(&eval_record[0], ident_hash_name("eval")); });
  // Once the C++ escapes are read, this is a string whose text calls eval on a second string, so
  // two evaluations are nested.
  EXPECT_EQ(S(geval(W("\"eval(\\\"2+3\\\")\""))), "5");
  // a function that evaluates its own call: the recursion ends in an error
  W("ev_f(n) = eval(\"ev_f(n + 1)\")");
  EXPECT_EQ(message_of([] { W("ev_f(0)"); }), "eval: deep recursion");
  // and the library is usable after it
  EXPECT_EQ(S(geval(W("\"eval(\\\"7\\\")\""))), "7");
  W("kill(ev_f)");
}

}  // namespace
