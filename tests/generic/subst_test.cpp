// Substitution of variables and polynomials, series reversion, evaluation
// of polynomials and of forms.
#include <sstream>
#include <vector>

#include "tests/generic/wq_helpers.h"

using namespace vesk;
using namespace g3;

namespace {

#include "tests/generic/euclid_cases.inc"

// The number of the next temporary variable: the same before and after a
// substitution means every temporary it made has been released.
long next_temporary() { return var_manage(4, nullptr); }

// Tests here that replace several variables or a polynomial compare next_temporary before and
// after, since a variable left behind would shift the numbering for later calls.
struct Subst : StackGuard {};

TEST_F(Subst, Table) {
  // Each row substitutes y for variable v in x. For series the precision is the delicate part:
  // O(x^3) at y^2 becomes O(y^6), and at y + O(y^2) the value's own O(y^2) is the tighter bound.
  // For x^-1 at 2*x + O(x^3), the two known terms of the value leave 1/2*x^-1 + O(x). The long row
  // is 1/(1 - x) at x + x^2, whose coefficients are the Fibonacci numbers.
  struct {
    const char* x;
    long v;
    const char* y;
    const char* r;
  } cases[] = {
      {"x^2 + y", VY, "x", "x^2 + x"},
      {"x^2*y + 1", VX, "y", "y^3 + 1"},
      {"1/(x + y)", VY, "1", "1/(x + 1)"},
      {"y + O(y^3)", VX, "3", "y + O(y^3)"},
      {"x + y*x^2 + O(x^3)", VY, "2", "x + 2*x^2 + O(x^3)"},
      {"1 + x + O(x^3)", VX, "2*x", "1 + 2*x + O(x^3)"},
      {"1 + x + O(x^3)", VX, "y^2", "1 + y^2 + O(y^6)"},
      {"1 + x + O(x^3)", VX, "y + O(y^2)", "1 + y + O(y^2)"},
      {"x^-1 + 1 + O(x^2)", VX, "2*x + O(x^3)", "1/2*x^-1 + 1 + O(x)"},
      {"1 + x + x^2 + x^3 + x^4 + x^5 + x^6 + x^7 + O(x^8)", VX, "x + x^2 + O(x^8)",
       "1 + x + 2*x^2 + 3*x^3 + 5*x^4 + 8*x^5 + 13*x^6 + 21*x^7 + O(x^8)"},
      {"1 + x^2 + O(x^4)", VX, "x/(1 - x)", "1 + x^2 + 2*x^3 + O(x^4)"},
      {"2 + x + O(x^3)", VX, "0*x", "2 + O(x^3)"},
      {"[x, y]", VX, "3", "[3, y]"},
      {"7", VX, "y", "7"},
  };
  for (auto& c : cases) EXPECT_EQ(S(subst(W(c.x), c.v, W(c.y))), c.r) << c.x << " at " << c.y;
  GEN m = make_polmod(W("x*y"), W("x^2 + y"));
  // The substitution reaches both the residue and the modulus: x*y becomes 2*x and x^2 + y becomes
  // x^2 + 2.
  EXPECT_EQ(S(subst(m, VY, Z(2))), "Mod(2*x, x^2 + 2)");
}

TEST_F(Subst, Matrices) {
  GEN M = W("[1, 2; 3, 4]");
  // The constant term is multiplied by the identity: M^2 is [7, 10; 15, 22], and adding 1 on the
  // diagonal gives the result. Expected matrices go through W and S too, so the layout of the
  // printed text does not matter.
  EXPECT_EQ(S(subst(W("x^2 + 1"), VX, M)), S(W("[8, 10; 15, 23]")));
  // A constant also turns into a scalar matrix of M's size, so the result has the same shape
  // whatever the degree.
  EXPECT_EQ(S(subst(W("5"), VX, M)), S(W("[5, 0; 0, 5]")));
  EXPECT_EQ(S(subst(W("x - 1"), VX, M)), S(W("[0, 2; 3, 3]")));
  EXPECT_EQ(S(subst(W("0*x"), VX, M)), S(W("[0, 0; 0, 0]")));
  EXPECT_EQ(message_of([] { subst(W("x"), VX, W("[1, 2]")); }), "forbidden substitution by a vector");
  EXPECT_EQ(message_of([] { subst(W("x"), VX, W("[1, 2; 3, 4; 5, 6]")); }),
            "forbidden substitution by a non square matrix");
}

TEST_F(Subst, SeriesErrors) {
  // The value 1 + x has a nonzero constant term, so the unknown terms from x^3 on would affect
  // every coefficient. The same value given as a series is accepted at the end of this test, but
  // keeps no known term.
  EXPECT_EQ(message_of([] { subst(W("1 + x + O(x^3)"), VX, W("1 + x")); }),
            "non positive valuation in a series substitution");
  EXPECT_EQ(message_of([] { subst(W("1 + x + O(x^3)"), VX, W("5")); }),
            "non polynomial or series type substituted in a series");
  // the modulus turns into a rational function
  EXPECT_EQ(message_of([] { subst(make_polmod(W("1"), W("x + y")), VY, W("1/x")); }),
            "forbidden substitution in a scalar type");
  // the variable of the modulus itself is not substituted
  EXPECT_EQ(S(subst(make_polmod(W("y"), W("y^2 + 1")), VY, Z(2))), "Mod(y, y^2 + 1)");
  // a series of valuation below 1: no term is known
  EXPECT_EQ(S(subst(W("1 + x + O(x^3)"), VX, W("1 + x + O(x^2)"))), "O(1)");
}

TEST_F(Subst, SeveralVariables) {
  long t0 = next_temporary();
  // The replacements are simultaneous. Done one after the other, x to y would give 3*y and then y
  // to x would give 3*x, which is why temporary variables are needed.
  EXPECT_EQ(S(substvec(W("x + 2*y"), W("[x, y]"), W("[y, x]"))), "2*x + y");
  EXPECT_EQ(S(substvec(W("x*y + z"), W("[x, y, z]~"), W("[1, 2, 3]"))), "5");
  EXPECT_EQ(next_temporary(), t0);
  // An entry to be replaced must be a bare variable; a multiple or a power of one is refused.
  EXPECT_EQ(message_of([] { substvec(W("x"), W("[2*x]"), W("[1]")); }), "not a variable in substvec");
  EXPECT_EQ(message_of([] { substvec(W("x"), W("[x^2]"), W("[1]")); }), "not a variable in substvec");
  EXPECT_EQ(message_of([] { substvec(W("x"), W("[x, y]"), W("[1]")); }),
            "different number of variables and values in substvec");
  EXPECT_EQ(message_of([] { substvec(W("x"), W("x"), W("[1]")); }), "incorrect type in substvec");
  // an error in the middle leaves no temporary behind
  EXPECT_EQ(error_of([] { substvec(W("x + y"), W("[x, y]"), W("[1, [1, 2]]")); }), e_MISC);
  EXPECT_EQ(next_temporary(), t0);
}

TEST_F(Subst, Polynomials) {
  long t0 = next_temporary();
  // Each row rewrites x in terms of the polynomial y and names it z. Precision is converted as
  // well: O(x^6) with x^2 = y becomes O(y^3). With 1/x = y, x^2 becomes 1/y^2.
  struct {
    const char* x;
    const char* y;
    const char* z;
    const char* r;
  } cases[] = {
      {"x^4 + x^2", "x^2", "y", "y^2 + y"},
      {"x^3 + x", "x^2", "y", "(y + 1)*x"},  // not a function of x^2: the general method
      {"1 + x^2 + O(x^6)", "x^2", "y", "1 + y + O(y^3)"},
      {"x^2", "1/x", "y", "1/y^2"},
      {"x^2 + 3", "x", "z", "z^2 + 3"},
      {"[x^4, x^2 + 1]", "x^2", "t", "[t^2, t + 1]"},
  };
  for (auto& c : cases) EXPECT_EQ(S(substpol(W(c.x), W(c.y), W(c.z))), c.r) << c.x << ", " << c.y;
  EXPECT_EQ(next_temporary(), t0);
  // The constant 5 has no variable that could be eliminated, so there is nothing to rewrite.
  EXPECT_EQ(message_of([] { substpol(W("x"), W("5"), W("y")); }), "subst: unexpected variable precedence");
  EXPECT_EQ(next_temporary(), t0);
  // only error 1 is caught around the rewriting: other errors pass
  EXPECT_EQ(message_of([] { substpol(W("x^2"), W("x^2"), W("[1, 2]")); }), "forbidden substitution by a vector");
  EXPECT_EQ(next_temporary(), t0);
  // The errors above left through the code that catches errors, so this checks that no trap stayed
  // registered.
  EXPECT_EQ(trap_list_head(), nullptr);
}

// Splits a line at blanks, so one string in the table can hold a whole list of coefficients.
std::vector<std::string> words(const char* s) {
  std::istringstream in(s);
  std::vector<std::string> r;
  for (std::string w; in >> w;) r.push_back(w);
  return r;
}

TEST_F(Subst, ReversionAgainstSympy) {
  for (auto& c : rev_cases) {
    auto cf = words(c.coeffs), want = words(c.reverse);
    // The length counts two leading words before the n coefficients, and the valuation is 1, so
    // s[2] is the coefficient of x and s[i + 2] that of x^(i + 1).
    GEN s = ser_alloc(c.n + 2, VX, 1);
    for (long i = 0; i < c.n; i++) s[i + 2] = (long)W(cf[i].c_str());
    GEN r = serreverse(s);
    ASSERT_EQ(typ(r), t_SER);
    EXPECT_EQ(valp(r), 1);
    // Reversion must keep the number of known terms. The check is fatal because the loop below
    // reads n coefficients of r.
    ASSERT_EQ(lg(r) - 2, c.n) << c.coeffs;
    for (long i = 0; i < c.n; i++) EXPECT_EQ(S(comp(r, i + 2)), want[i]) << c.coeffs << ", term " << i;
  }
  // Check by composition: with t = x - x^2 + 2*x^3, t^2 is x^2 - 2*x^3 up to O(x^4), so t + t^2
  // gives back x.
  EXPECT_EQ(S(serreverse(W("x + x^2 + O(x^4)"))), "x - x^2 + 2*x^3 + O(x^4)");
  EXPECT_EQ(message_of([] { serreverse(W("1 + x + O(x^2)")); }), "valuation not equal to 1 in serreverse");
  // O(x) has exponent 1 but no nonzero leading coefficient, so it is refused with the same
  // message.
  EXPECT_EQ(message_of([] { serreverse(W("O(x)")); }), "valuation not equal to 1 in serreverse");
  EXPECT_EQ(message_of([] { serreverse(W("x")); }), "not a series in serreverse");
}

struct Evaluate : StackGuard {};

TEST_F(Evaluate, Polynomials) {
  struct {
    const char* x;
    const char* y;
    const char* r;
  } cases[] = {
      {"x^2 + 1", "1 + I", "1 + 2*I"},
      {"x^4 + 3*x^2 + x", "2 + 3*I", "-132 - 81*I"},
      {"x^3 + x", "I", "0"},
      {"x^5 + 1", "2", "33"},
      {"x^5 + x^4", "-1", "0"},
      {"x^7", "3", "2187"},
      {"5", "3", "5"},
      {"(x + 1)/(x - 1)", "3", "2"},
      {"[1, 2, 3]", "2", "17"},  // the first entry is the constant term
      {"[4]", "2", "4"},
      {"[]", "2", "0"},
      {"x^2 + y", "y", "y^2 + y"},
  };
  for (auto& c : cases) EXPECT_EQ(S(poleval(W(c.x), W(c.y))), c.r) << c.x << " at " << c.y;
  GEN z = poleval(W("x^3 - 2*x + 1"), W("0.5 + 1.5*I"));
  // (0.5 + 1.5i)^3 - 2 (0.5 + 1.5i) + 1 = -3.25 - 5.25 i
  EXPECT_DOUBLE_EQ(rtodbl(comp(z, 1)), -3.25);
  EXPECT_DOUBLE_EQ(rtodbl(comp(z, 2)), -5.25);
  EXPECT_VESK_ERROR(poleval(W("\"s\""), Z(1)), e_TYPE);
}

TEST_F(Evaluate, Forms) {
  GEN id = W("[1, 0; 0, 1]"), q = W("[2, 1; 1, 3]");
  EXPECT_EQ(S(qfeval(id, W("[3, 4]~"))), "25");
  // The off-diagonal entry counts twice: 2*1 + 2*(1*1*2) + 3*4 = 18.
  EXPECT_EQ(S(qfeval(q, W("[1, 2]~"))), "18");
  EXPECT_EQ(S(qfeval_int(q, W("[1, 2]~"), 2)), "18");
  EXPECT_EQ(S(qfeval(q, W("[1/2, x]~"))), "3*x^2 + x + 1/2");
  // The matrix times [3, -1]~ is [5, 0]~, and its product with [1, 2] is 5.
  EXPECT_EQ(S(qfbeval(q, W("[1, 2]~"), W("[3, -1]~"))), "5");
  EXPECT_EQ(S(qfbeval_int(q, W("[1, 2]~"), W("[3, -1]~"), 2)), "5");
  EXPECT_EQ(S(qfbeval_int(q, W("[0, 2]~"), W("[3, 0]~"), 2)), "6");
  GEN h = W("[2, I; -I, 3]");
  // The left vector is the conjugated one: the diagonal gives 2 + 3 and the two cross terms give
  // -1 each, so 3. Conjugating the right one instead would give 7.
  EXPECT_EQ(S(hqfeval(h, W("[1, I]~"))), "3");
  // Length 1 means no entries; the empty form at the empty vector is the integer 0.
  EXPECT_EQ(S(qfeval(alloc_typed(1, t_MAT), alloc_typed(1, t_COL))), "0");
  // The calls are stored as functions, so each error is raised inside message_of and not while the
  // table is built.
  struct {
    GEN (*f)();
    const char* text;
  } errors[] = {
      {[] { return qfeval(W("[1, 0; 0, 1]"), W("[3, 4, 5]~")); }, "invalid vector in qfeval"},
      {[] { return qfeval(W("[1, 0; 0, 1]"), W("[3, 4]")); }, "invalid vector in qfeval"},
      {[] { return qfeval(W("[1, 0, 0; 0, 1, 0]"), W("[3, 4]~")); }, "invalid quadratic form in qfeval"},
      {[] { return qfeval(alloc_typed(1, t_MAT), W("[1]~")); }, "invalid data in qfeval"},
      {[] { return qfeval(W("[1]"), W("[1]~")); }, "invalid data in qfeval"},
      {[] { return qfbeval(W("[1, 0; 0, 1]"), W("[3, 4]~"), W("[1]~")); }, "invalid vector in qfbeval"},
      {[] { return qfbeval(alloc_typed(1, t_MAT), W("[]~"), W("[1]~")); }, "invalid data in qfbeval"},
      {[] { return hqfeval(W("[1, 0, 0; 0, 1, 0]"), W("[3, 4]~")); }, "invalid quadratic form in hqfeval"},
  };
  for (auto& c : errors) EXPECT_EQ(message_of(c.f), c.text);
}

TEST_F(Evaluate, BaseChange) {
  GEN q = W("[2, 1; 1, 3]"), M = W("[1, 1; 0, 1]");
  // The result is the transpose of M times q times M: q*M is [2, 3; 1, 4], and adding its first
  // row to the second gives [3, 7]. Flags 0 and 1 must agree.
  EXPECT_EQ(S(qf_base_change(q, M, 0)), S(W("[2, 3; 3, 7]")));
  EXPECT_EQ(S(qf_base_change(q, M, 1)), S(W("[2, 3; 3, 7]")));
  // The matrix need not be square. One column [1; 2] gives a 1 by 1 form, whose entry is q at that
  // vector, the 18 found by qfeval above.
  GEN one = qf_base_change(q, W("[1; 2]"), 1);
  EXPECT_EQ(lg(one), 2);
  EXPECT_EQ(S(mcoef(one, 1, 1)), "18");
  EXPECT_EQ(lg(qf_base_change(alloc_typed(1, t_MAT), alloc_typed(1, t_MAT), 0)), 1);
  EXPECT_EQ(message_of([] { qf_base_change(alloc_typed(1, t_MAT), W("[1]"), 0); }),
            "invalid data in qf_base_change");
  EXPECT_EQ(message_of([] { qf_base_change(W("[2, 1; 1, 3]"), W("[1, 2, 3]"), 0); }),
            "invalid base change matrix in qf_base_change");
  EXPECT_EQ(S(mul_realpart(W("1 + 2*I"), W("3 + 4*I"))), "-5");
  EXPECT_EQ(S(mul_realpart(W("1 + 2*I"), W("3"))), "3");
  // The full product is [0, 1; 3*I, I], so the second row vanishes when the real parts are taken.
  EXPECT_EQ(S(mat_mul_realpart(W("[I, 1; 2, I]"), W("[I, 0; 1, 1]"))), S(W("[0, 1; 0, 0]")));
}

}  // namespace
