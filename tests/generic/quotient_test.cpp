// The quotient over pairs of types, series division, the reduction of
// quotients of polynomials and the quotient by a machine word.
#include "tests/generic/build.h"

using namespace vesk;
using namespace vt;

namespace {

// Checks generic division against expected results worked out by hand, from integer pairs up to
// polynomials and series. Most value tests pass their operands to check_quotient, which runs
// gquotient and then examines the result, the stack and the operands; the real-number tests
// compare doubles, while the tests of gred and gquotgs compare text. Failures are tested as
// outcomes: the call goes inside a lambda handed to error_of, and the returned code is compared.
// The tests share the library's global state, above all the stack pointer avma and, in the clone
// test, the heap list and its counter.
struct Quotient : StackGuard {};

// The operands' text is taken before the division and compared again afterwards, so a division
// that wrote into x or y while working would be caught even when its result is right.
void check_quotient(GEN x, GEN y, const char* expect) {
  std::string sx = S(x), sy = S(y);
  // The mark is read once the operands exist and directly before the division, so the range handed
  // to collected() begins after them and concerns the quotient.
  ulong av = avma;
  GEN q = gquotient(x, y);
  EXPECT_EQ(S(q), expect) << sx << " / " << sy;
  EXPECT_TRUE(collected(av, q)) << sx << " / " << sy;
  EXPECT_EQ(S(x), sx);
  EXPECT_EQ(S(y), sy);
}

TEST_F(Quotient, Integers) {
  struct Case {
    long x, y;
    const char* expect;
  };
  // The result is in lowest terms with the sign on the numerator: 6/-4 has gcd 2 and gives -3/2,
  // and -12/-8 has gcd 4 and gives 3/2. When the denominator reduces to 1 the result prints as a
  // plain integer, as 6/3 does.
  const Case cases[] = {{6, 4, "3/2"},   {6, -4, "-3/2"}, {6, 3, "2"},   {1, -4, "-1/4"},
                        {-1, 4, "-1/4"}, {-1, -4, "1/4"}, {0, 5, "0"},   {7, 1, "7"},
                        {7, -1, "-7"},   {-12, -8, "3/2"}, {1, 1, "1"},  {-1, 1, "-1"}};
  for (const Case& c : cases) check_quotient(Z(c.x), Z(c.y), c.expect);
  EXPECT_EQ(typ(gquotient(Z(0), R(1.5))), t_INT);  // 0/1.5 is the exact 0
  // This compares pointers, so the shared constant gen_0 itself must come back; a newly built zero
  // of equal value would fail.
  EXPECT_EQ(gquotient(Z(0), Q(1, 3)), gen_0);
}

TEST_F(Quotient, ScalarPairs) {
  struct Case {
    GEN x, y;
    const char* expect;
  };
  // Residues divide by multiplying with the inverse: 2 has inverse 4 mod 7, so 3/2 becomes 12 = 5.
  // Complex numbers use the conjugate: (3 + 4i)(1 - 2i)/5 = (11 - 2i)/5. For 3-adics to three
  // digits, 1/2 is 14 = 2 + 3 + 9, since 28 = 1 mod 27. Dividing a p-adic number by 3 lowers both
  // its valuation and its absolute precision by one, and dividing O(3^3) by 9 leaves O(3).
  const Case cases[] = {
      {Mod(3, 7), Mod(2, 7), "Mod(5, 7)"},
      {Mod(1, 6), Mod(5, 4), "Mod(1, 2)"},  // different moduli: their gcd
      {Z(3), Mod(2, 7), "Mod(5, 7)"},
      {Mod(3, 7), Z(2), "Mod(5, 7)"},
      {Z(0), Mod(2, 7), "Mod(0, 7)"},
      {Z(1), Mod(3, 7), "Mod(5, 7)"},
      {Z(-1), Mod(3, 7), "Mod(2, 7)"},
      {Q(1, 2), Mod(3, 7), "Mod(6, 7)"},
      {Mod(3, 7), Q(1, 2), "Mod(6, 7)"},
      {Q(3, 4), Q(9, 8), "2/3"},
      {Q(3, 4), Q(-3, 8), "-2"},
      {Z(6), Q(4, 3), "9/2"},
      {Z(-6), Q(4, 3), "-9/2"},
      {Q(4, 3), Z(6), "2/9"},
      {Q(4, 3), Z(-2), "-2/3"},
      {Z(1), Q(3, 4), "4/3"},
      {Z(1), Q(1, 4), "4"},
      {Z(-1), Q(-1, 4), "4"},
      {Z(1), Cx(1, 1), "1/2 - 1/2*I"},
      {Z(2), Cx(1, 1), "1 - I"},
      {Q(1, 2), Cx(0, 1), "-1/2*I"},
      {Cx(1, 1), Z(2), "1/2 + 1/2*I"},
      {Cx(3, 4), Cx(1, 2), "11/5 - 2/5*I"},
      {Cx(1, 2), Cx(1, 2), "1"},
      {Quad(1, 0, Z(1), Z(1)), Quad(1, 0, Z(1), Z(-1)), "w"},
      {Z(1), Quad(1, -1, Z(0), Z(1)), "1 - w"},  // 1/w = -w^2 = 1 - w
      {Quad(1, 0, Z(2), Z(4)), Z(2), "1 + 2*w"},
      {Padic(3, 0, 3, 1), Padic(3, 0, 3, 2), "2 + 3 + 3^2 + O(3^3)"},
      {Padic(3, 0, 3, 1), Z(3), "3^-1 + O(3^2)"},
      {zero_padic(Z(3), 3), Z(9), "O(3)"},
      {Z(2), Padic(3, 0, 3, 1), "2 + O(3^3)"},
      {Mod(2, 9), Padic(3, 0, 3, 2), "Mod(1, 9)"},
      {Padic(3, 0, 3, 2), Mod(2, 9), "Mod(1, 9)"},
  };
  // The operands were built while the table was initialised, so they are older than the stack
  // marks that check_quotient takes in this loop.
  for (const Case& c : cases) check_quotient(c.x, c.y, c.expect);
}

TEST_F(Quotient, RealOperands) {
  // Exact comparison of doubles works here because the operands and quotients have short binary
  // expansions. The last check of this test yields an irrational value and therefore needs a
  // tolerance.
  EXPECT_EQ(rtodbl(gquotient(Z(3), R(2.0))), 1.5);
  EXPECT_EQ(rtodbl(gquotient(R(3.0), Z(2))), 1.5);
  EXPECT_EQ(rtodbl(gquotient(Q(3, 4), R(0.5))), 1.5);
  EXPECT_EQ(rtodbl(gquotient(R(3.0), Q(3, 4))), 4.0);
  // A real zero still carries an exponent that bounds its error. Dividing by 8 = 2^3 must lower it
  // from -10 to -13, so the result may not collapse to an exact integer zero.
  GEN z = gquotient(real_zero_expo(-10), Z(8));
  EXPECT_EQ(typ(z), t_REAL);
  EXPECT_EQ(sgn(z), 0);
  EXPECT_EQ(expo(z), -13);
  GEN q = gquotient(R(1.0), Quad(-2, 0, Z(0), Z(1)));  // 1/sqrt(2)
  EXPECT_NEAR(rtodbl(q), 0.7071067811865476, 1e-15);
}

TEST_F(Quotient, Polynomials) {
  check_quotient(P({1, 0, -1}), P({1, -1}), "x + 1");
  check_quotient(P({1, 0, 0}), P({1, 0}), "x");
  check_quotient(Z(1), X(), "1/x");
  // The constants cancel as well as the polynomials: 2/(2*x) must give 1/x, not a fraction with 2
  // left on both sides.
  check_quotient(Z(2), P({2, 0}), "1/x");
  check_quotient(P({4, 2}), Z(2), "2*x + 1");
  check_quotient(P({3, 0}), P({6}), "1/2*x");
  check_quotient(X(), P({1, 0, 0}), "1/x");
  check_quotient(P({1, 0, 0, 0}), P({1, 0}), "x^2");
  check_quotient(Z(0), P({1, 1}), "0");
  // the quotient of two polynomials in different variables
  check_quotient(X(1), X(0), "#<1>/x");
  // The divisor has lower priority than x and so counts as a constant: the result is a polynomial
  // in x with coefficient 1/#<1>. With the operands swapped, as above, x is in the denominator and
  // a true fraction is needed.
  check_quotient(X(0), X(1), "1/#<1>*x");
  GEN invx = gquotient(gen_1, X());
  check_quotient(invx, invx, "1");
  check_quotient(Z(1), invx, "x");
  check_quotient(P({1, 0, 0}), invx, "x^3");
  GEN m = P({1, 0, 1});
  // Modulo x^2 + 1 the inverse of x is -x, because x * (-x) = -x^2 = 1. The next two checks mix a
  // residue with a plain polynomial, which must be taken modulo the same x^2 + 1.
  check_quotient(make_polmod(Z(1), m), make_polmod(X(), gdup(m)), "Mod(-x, x^2 + 1)");
  check_quotient(make_polmod(Z(1), m), X(), "Mod(-x, x^2 + 1)");
  check_quotient(X(), make_polmod(X(), m), "Mod(1, x^2 + 1)");
}

TEST_F(Quotient, PolynomialsWithCommonFactors) {
  check_quotient(P({1, 1}), P({1, 2, 1}), "1/(x + 1)");
  check_quotient(P({1, 0, -1}), P({1, 2, 1}), "(x - 1)/(x + 1)");
  GEN m = P({1, 0, 1, 1});  // x^3 + x + 1
  // Here x * (-x^2 - 1) = -x^3 - x, which is 1 modulo x^3 + x + 1.
  check_quotient(make_polmod(Z(1), m), make_polmod(X(), gdup(m)), "Mod(-x^2 - 1, x^3 + x + 1)");
  GEN r = gquotient(Z(1), P({1, -1}));
  // Dividing a fraction by a polynomial multiplies the denominator, and the product is printed
  // expanded: (x - 1)(x + 1) = x^2 - 1. In the next check the divisor x cancels against the
  // numerator instead.
  check_quotient(r, P({1, 1}), "1/(x^2 - 1)");
  check_quotient(gquotient(X(), P({1, 1})), X(), "1/(x + 1)");
}

// 1/(1 - x - x^2) = sum of the Fibonacci numbers F_(k+1) x^k.
TEST_F(Quotient, SeriesFibonacci) {
  GEN d = gplus(P({-1, -1, 1}), O(60));
  ulong av = avma;
  GEN s = gquotient(gen_1, d);
  EXPECT_TRUE(collected(av, s));
  ASSERT_EQ(typ(s), t_SER);
  // The length counts two code words before the 60 known coefficients, which is also why
  // coefficient k is read from slot k + 2 below.
  ASSERT_EQ(lg(s), 62);
  EXPECT_EQ(valp(s), 0);
  // At the top of round k, a holds F_(k+1) and b holds F_(k+2). Both start at 1, and the last
  // round, k = 59, compares slot 61 with F_60.
  GEN a = gen_1, b = gen_1;
  for (long k = 0; k < 60; k++) {
    EXPECT_TRUE(Z_equal(comp(s, k + 2), a)) << k;
    GEN c = Z_add(a, b);
    a = b;
    b = c;
  }
  EXPECT_EQ(S(comp(s, 61)), "1548008755920");  // F_60
}

TEST_F(Quotient, Series) {
  // A quotient has as many known terms as the less precise operand. With x + O(x^4) over x + x^2 +
  // O(x^4) both sides start at x and know three terms, so the result ends in O(x^3). In 2/s the
  // x^2 term is a known zero, since 1/(1 + x + x^2) = 1 - x + x^3 - ..., and it is simply not
  // printed.
  GEN s = gplus(P({1, 1, 1}), O(3));  // 1 + x + x^2 + O(x^3)
  check_quotient(s, s, "1 + O(x^3)");
  check_quotient(gplus(Z(1), O(3)), P({-1, 1}), "1 + x + x^2 + O(x^3)");
  check_quotient(P({-1, 1}), gplus(P({1, 1, 1}), O(3)), "1 - 2*x + x^2 + O(x^3)");
  check_quotient(gplus(X(), O(4)), gplus(P({1, 1, 0}), O(4)), "1 - x + x^2 + O(x^3)");
  check_quotient(s, X(), "x^-1 + 1 + x + O(x^2)");
  check_quotient(Z(2), s, "2 - 2*x + O(x^3)");
  check_quotient(s, Z(2), "1/2 + 1/2*x + 1/2*x^2 + O(x^3)");
  check_quotient(O(3), P({1, 0, 0}), "O(x)");
  EXPECT_EQ(error_of([] { gquotient(P({1, 0, 0}), O(-1)); }), e_DIVZERO);  // O() is a zero
  check_quotient(s, gquotient(gen_1, X()), "x + x^2 + x^3 + O(x^4)");
}

// A first stored coefficient that is a zero but not an exact zero: the
// divisor is shifted past it, with a warning.
TEST_F(Quotient, SeriesWithInexactZeroLead) {
  // The series is assembled by hand so that slot 2 can hold a real zero. Dropping that term leaves
  // x + x^2 with two known coefficients; x divided by it is 1 - x + O(x^2), of valuation 1 - 1 =
  // 0.
  GEN y = alloc_typed(5, t_SER);
  y[1] = (long)(sign_field(1) | valp_field(0));
  y[2] = (long)real_zero_expo(-40);
  y[3] = (long)gen_1;
  y[4] = (long)gen_1;
  GEN x = gplus(X(), O(4));
  GEN q = gquotient(x, y);
  EXPECT_EQ(S(q), "1 - x + O(x^2)");
  EXPECT_EQ(valp(q), 0);
  GEN z = alloc_typed(4, t_SER);
  // No sign is set although slot 2 holds 1, so the error has to come from the flag in the code
  // word and not from a look at the coefficients.
  z[1] = (long)valp_field(0);
  z[2] = (long)gen_1;
  z[3] = (long)gen_0;
  EXPECT_EQ(error_of([&] { gquotient(x, z); }), e_DIVZERO);  // flagged zero
}

// The negated divisor coefficients are clones while the quotient runs: an
// error on the way must release them.
TEST_F(Quotient, SeriesDivisionReleasesItsClones) {
  GEN y = gplus(P({1, 2, 3, 1}), O(4));
  GEN x = alloc_typed(5, t_SER);
  // The first two coefficients are ordinary integers and the unusable one comes third, so the
  // failure strikes in the middle of the division, when the clones already exist.
  x[1] = (long)(sign_field(1) | valp_field(0));
  x[2] = (long)gen_1;
  x[3] = (long)gen_1;
  GEN str = alloc_typed(2, t_STR);
  str[1] = 0;
  x[4] = (long)str;  // the sum with this coefficient fails
  // Both values are read after the operands are built, so that only the division can change them.
  // Both are needed: an unchanged heap_newest would also be seen if nothing had been cloned, and
  // the raised block counter rules that out.
  GEN newest = heap_newest;
  long next = next_bloc_number;
  EXPECT_EQ(error_of([&] { gquotient(x, y); }), e_FORBID);
  EXPECT_EQ(heap_newest, newest);
  EXPECT_GT(next_bloc_number, next);  // clones were made, and released
}

TEST_F(Quotient, ReductionToLowestTerms) {
  EXPECT_EQ(S(gred(P({1, 0, -1}), P({1, -1}))), "x + 1");
  // The common factor x^2 cancels and the constant 2 stays with x in the denominator. In the next
  // case the denominator reduces to a constant, which moves into the coefficients: 3*x^3/(6*x) =
  // 1/2*x^2.
  EXPECT_EQ(S(gred(P({1, 0, 0}), P({2, 0, 0, 0}))), "1/(2*x)");
  EXPECT_EQ(S(gred(P({3, 0, 0, 0}), P({6, 0}))), "1/2*x^2");
  EXPECT_EQ(S(gred(Z(6), Z(4))), "3/2");
  EXPECT_EQ(S(gred(X(0), Z(2))), "1/2*x");
  EXPECT_EQ(gred(Z(0), X()), gen_0);
  EXPECT_EQ(S(gred(Z(2), P({4, 0}))), "1/(2*x)");
  // a denominator whose variable lies below one of the numerator
  EXPECT_EQ(error_of([] { gred(gplus(X(0), O(3)), X(1)); }), e_MISC);
  EXPECT_EQ(error_of([] { gred(X(1), gplus(X(0), O(3))); }), e_MISC);
}

TEST_F(Quotient, WordDivisors) {
  struct Case {
    GEN x;
    long s;
    const char* expect;
  };
  // The signed word must act like the equal integer. Mod 7, -3 is 4, whose inverse is 2. For
  // fractions the gcd with the numerator is removed first: 3/4 by 6 shares a 3 and gives 1/(4*2) =
  // 1/8, and 3/4 by -9 gives -1/12.
  const Case cases[] = {
      {Z(6), 4, "3/2"},          {Z(6), -4, "-3/2"},      {Z(-6), 3, "-2"},
      {Z(7), 3, "7/3"},          {Z(1), -2, "-1/2"},      {Mod(1, 7), 3, "Mod(5, 7)"},
      {Mod(1, 7), -3, "Mod(2, 7)"}, {Q(3, 4), 6, "1/8"},   {Q(3, 4), -9, "-1/12"},
      {Q(3, 4), 2, "3/8"},       {Cx(2, 4), 2, "1 + 2*I"}, {P({2, 4}), 4, "1/2*x + 1"},
      {Vec({Z(2), Z(3)}), 2, "[1, 3/2]"}, {Padic(3, 0, 3, 1), 3, "3^-1 + O(3^2)"},
      {gquotient(Z(2), P({1, 0})), 4, "1/(2*x)"}, {make_polmod(P({2, 0}), P({1, 0, 1})), 2, "Mod(x, x^2 + 1)"},
  };
  for (const Case& c : cases) EXPECT_EQ(S(gquotgs(c.x, c.s)), c.expect) << S(c.x) << " / " << c.s;
  EXPECT_EQ(rtodbl(gquotgs(R(3.0), 4)), 0.75);
  EXPECT_EQ(error_of([] { gquotgs(Z(1), 0); }), e_DIVZERO);
  // 2 is not zero modulo 6 but shares a factor with it, so the code is e_INV rather than the
  // e_DIVZERO of the zero divisor above.
  EXPECT_EQ(error_of([] { gquotgs(Mod(1, 6), 2); }), e_INV);
  EXPECT_EQ(error_of([] { gquotgs(make_vecsmall1(1), 2); }), e_FORBID);
}

TEST_F(Quotient, Errors) {
  struct Case {
    // The table stores functions instead of results: a division evaluated while the table was
    // being initialised would raise its error outside error_of.
    std::function<GEN()> f;
    long err;
    const char* what;
  };
  // Four kinds of failure are kept apart: e_DIVZERO for a zero divisor, e_INV for a non-zero
  // residue without inverse, e_OP for operands whose data do not fit together, such as the primes
  // 3 and 5, and e_FORBID for pairs of types that have no quotient. A zero dividend gives no way
  // past the test: 0/0 and 0/Mod(0, 7) are errors too.
  const Case cases[] = {
      {[] { return gquotient(Z(1), Z(0)); }, e_DIVZERO, "1/0"},
      {[] { return gquotient(Z(0), Z(0)); }, e_DIVZERO, "0/0"},
      {[] { return gquotient(Z(1), real_zero_expo(-10)); }, e_DIVZERO, "1/0.0"},
      {[] { return gquotient(Z(2), real_zero_expo(-10)); }, e_DIVZERO, "2/0.0"},
      {[] { return gquotient(R(1.0), Z(0)); }, e_DIVZERO, "1.0/0"},
      {[] { return gquotient(Z(0), Mod(0, 7)); }, e_DIVZERO, "0/Mod(0, 7)"},
      {[] { return gquotient(Q(1, 2), Z(0)); }, e_DIVZERO, "1/2 / 0"},
      {[] { return gquotient(Z(1), Cx(0L, 0L)); }, e_DIVZERO, "1/(0 + 0 i)"},
      {[] { return gquotient(Cx(1, 1), Cx(0L, 0L)); }, e_DIVZERO, "complex by exact zero"},
      {[] { return gquotient(Z(3), zero_padic(Z(3), 2)); }, e_DIVZERO, "by a p-adic zero"},
      {[] { return gquotient(X(), Z(0)); }, e_DIVZERO, "x/0"},
      {[] { return gquotient(X(), zero_pol(0)); }, e_DIVZERO, "x/0 polynomial"},
      {[] { return gquotient(Z(1), zero_pol(0)); }, e_DIVZERO, "1/0 polynomial"},
      {[] { return gquotient(Mod(1, 6), Mod(2, 6)); }, e_INV, "not invertible"},
      {[] { return gquotient(Z(1), Mod(2, 6)); }, e_INV, "1 over a non-unit"},
      {[] { return gquotient(Z(3), Mod(2, 6)); }, e_INV, "3 over a non-unit"},
      {[] { return gquotient(Padic(3, 0, 2, 1), Padic(5, 0, 2, 1)); }, e_OP, "primes"},
      {[] { return gquotient(Quad(1, 0, Z(1), Z(1)), Quad(2, 0, Z(1), Z(1))); }, e_OP, "quadratics"},
      {[] { return gquotient(Cx(1, 1), Quad(1, 0, Z(1), Z(1))); }, e_OP, "exact complex / quad"},
      {[] { return gquotient(R(1.0), Mod(1, 5)); }, e_FORBID, "real / residue"},
      {[] { return gquotient(Mod(1, 5), R(1.0)); }, e_FORBID, "residue / real"},
      {[] { return gquotient(Padic(5, 0, 2, 1), R(1.0)); }, e_FORBID, "p-adic / real"},
      {[] { return gquotient(Vec({Z(1)}), Vec({Z(1)})); }, e_FORBID, "vector / vector"},
      {[] { return gquotient(Perm({1}), Perm({1})); }, e_FORBID, "small vectors"},
      {[] { return gquotient(make_vecsmall1(1), Z(2)); }, e_FORBID, "small vector / integer"},
      {[] { return gquotient(X(), make_vecsmall1(1)); }, e_FORBID, "polynomial / small vector"},
      {[] { return gquotient(gplus(X(), O(3)), Vec({X()})); }, e_FORBID, "series / vector"},
  };
  for (const Case& c : cases) EXPECT_EQ(error_of([&] { c.f(); }), c.err) << c.what;
  // a zero matrix divisor goes to the matrix inverse, not to the zero test
  EXPECT_NE(error_of([] { gquotient(Z(1), Mat({{0, 0}, {0, 0}})); }), e_DIVZERO);
}

}  // namespace
