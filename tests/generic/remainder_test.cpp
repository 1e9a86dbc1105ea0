// The remainder, the Euclidean and rounded quotients, division with
// remainder, the floor and the shift.
#include "tests/generic/build.h"

using namespace vesk;
using namespace vt;

namespace {

// Pins down the conventions of division with remainder over the generic types, chiefly for signs,
// halves and operands that are not integers. The Euclidean functions keep 0 <= r < |y|,
// gquotient_round sends halves up, and gdivmod on integers truncates so that the remainder takes
// the dividend's sign. Expected results are compared mostly as text, and where possible the
// identity q*y + r = x is checked as well. The forms taking a machine word must agree with those
// taking an integer, down to the error codes.
struct Remainder : StackGuard {};

TEST_F(Remainder, IntegersAndRationals) {
  struct Case {
    GEN x, y;
    const char* rem;    // x % y
    const char* quot;   // x \ y
    const char* round;  // x \/ y
  };
  // With a remainder in [0, |y|) the quotient is a floor for positive y and a ceiling for negative
  // y: 7 = (-2)(-3) + 1. Rounding is separate: 8/3 by -1 has Euclidean quotient -2, with 2/3 left
  // over, but -2.67 rounds to -3. Halves go toward plus infinity, so 5 by -2 rounds to -2.
  const Case cases[] = {
      {Z(-7), Z(3), "2", "-3", "-2"},
      {Z(7), Z(-3), "1", "-2", "-2"},
      {Z(7), Z(3), "1", "2", "2"},
      {Z(-7), Z(-3), "2", "3", "2"},
      {Z(5), Z(2), "1", "2", "3"},     // halves go up
      {Z(-5), Z(2), "1", "-3", "-2"},
      {Z(5), Z(-2), "1", "-2", "-2"},
      {Z(-5), Z(-2), "1", "3", "3"},
      {Z(6), Z(3), "0", "2", "2"},
      {Q(7, 2), Z(1), "0", "3", "4"},  // a fraction % an integer is a residue
      {Q(-7, 2), Z(3), "1", "-2", "-1"},  // -7 / 2 = 1 mod 3
      {Q(5, 2), Z(-1), "0", "-2", "-2"},
      {Q(7, 3), Z(-1), "0", "-2", "-2"},
      {Q(8, 3), Z(-1), "0", "-2", "-3"},
      {Z(7), Q(3, 2), "1", "4", "5"},
      {Q(1, 2), Q(1, 3), "1/6", "1", "2"},
  };
  for (const Case& c : cases) {
    std::string sx = S(c.x), sy = S(c.y);
    ulong av = avma;
    GEN r = gremainder(c.x, c.y);
    EXPECT_EQ(S(r), c.rem) << sx << " % " << sy;
    EXPECT_TRUE(collected(av, r));
    // The mark is renewed before each operation, otherwise the previous result would count as
    // litter left by the next one.
    av = avma;
    GEN q = gquotient_euclid(c.x, c.y);
    EXPECT_EQ(S(q), c.quot) << sx << " \\ " << sy;
    EXPECT_TRUE(collected(av, q));
    av = avma;
    GEN d = gquotient_round(c.x, c.y);
    EXPECT_EQ(S(d), c.round) << sx << " \\/ " << sy;
    EXPECT_TRUE(collected(av, d));
    // q y + r = x with 0 <= r < |y| (a fraction modulo an integer is a
    // residue instead)
    if (typ(c.x) != t_FRAC || typ(c.y) != t_INT) {
      // The excluded pairs would break the identity: 7/2 % 1 is the residue 0 while the quotient
      // is 3, and 3*1 + 0 is not 7/2.
      EXPECT_TRUE(gtestequal(gplus(gtimes(q, c.y), r), c.x)) << sx << " " << sy;
    }
  }
}

TEST_F(Remainder, RealOperands) {
  GEN q = gquotient_euclid(R(7.5), Z(2));
  EXPECT_EQ(typ(q), t_INT);
  EXPECT_EQ(S(q), "3");
  EXPECT_EQ(error_of([] { gremainder(R(7.5), Z(2)); }), e_FORBID);  // only a real divisor
  GEN r = gremainder(R(7.5), R(2.0));
  EXPECT_EQ(rtodbl(r), 1.5);
  r = gremainder(Z(7), R(-2.5));
  EXPECT_EQ(rtodbl(r), 2.0);  // 7 - (-2)(-2.5)
  // The floor goes toward minus infinity for negative values, unlike the shift tested at the end,
  // and it works through a vector component by component.
  EXPECT_EQ(S(gfloor(R(-2.5))), "-3");
  EXPECT_EQ(S(gfloor(Q(-7, 2))), "-4");
  EXPECT_EQ(S(gfloor(Vec({Q(7, 2), Z(2)}))), "[3, 2]");
}

TEST_F(Remainder, Residues) {
  // A residue known modulo 12 is determined modulo 8 only up to their gcd 4, so the result carries
  // the modulus 4. For fractions the denominator is inverted: 1/2 mod 5 is 3, because 2*3 = 6 = 1.
  EXPECT_EQ(S(gremainder(Mod(3, 12), Z(8))), "Mod(3, 4)");
  EXPECT_EQ(S(gremainder(Q(1, 2), Z(5))), "3");
  EXPECT_EQ(S(gremainder(Q(-1, 2), Z(5))), "2");
  EXPECT_EQ(S(gremainder(Padic(3, 0, 2, 4), Z(9))), "4");
  EXPECT_EQ(S(gremainder(Padic(3, 1, 2, 4), Z(3))), "0");
  EXPECT_EQ(S(gremainder(Quad(1, 0, Z(7), Z(-1)), Z(5))), "2 + 4*w");
  // A non-zero constant divides a polynomial exactly over the rationals, so the remainder is 0 and
  // not x with reduced coefficients.
  EXPECT_EQ(S(gremainder(X(), Z(5))), "0");
  EXPECT_EQ(S(gremainder(Vec({Z(7), Z(-7)}), Z(3))), "[1, 2]");
  EXPECT_EQ(error_of([] { gremainder(Q(1, 2), Z(4)); }), e_INV);
  // This 3-adic number is known modulo 9, which was enough above; modulo 27 a further digit would
  // be needed. The modulus 6 fails because it is no power of 3.
  EXPECT_EQ(error_of([] { gremainder(Padic(3, 0, 2, 4), Z(27)); }), e_OP);
  EXPECT_EQ(error_of([] { gremainder(Padic(3, 0, 2, 4), Z(6)); }), e_OP);
  EXPECT_EQ(error_of([] { gremainder(Cx(1, 1), Z(2)); }), e_FORBID);
  EXPECT_EQ(error_of([] { gremainder(Z(1), Cx(1, 1)); }), e_FORBID);
}

TEST_F(Remainder, Polynomials) {
  GEN y = P({1, 1});
  EXPECT_EQ(S(gremainder(P({1, 0, 1}), y)), "2");
  EXPECT_EQ(S(gquotient_euclid(P({1, 0, 1}), y)), "x - 1");
  EXPECT_EQ(S(gremainder(Z(5), y)), "5");
  // A constant polynomial as divisor leaves no remainder and yields the ordinary quotient 6/3 = 2,
  // whereas a divisor of degree 1 returns the integer itself as remainder with quotient 0.
  EXPECT_EQ(S(gremainder(Z(5), P({3}))), "0");
  EXPECT_EQ(S(gquotient_euclid(Z(6), P({3}))), "2");
  EXPECT_EQ(S(gquotient_euclid(Z(6), y)), "0");
  EXPECT_EQ(S(gquotient_euclid(P({4, 2}), Z(2))), "2*x + 1");
  GEN z = gremainder(make_polmod(P({1, 0}), P({1, 0, 0})), X());  // Mod(x, x^2) % x
  EXPECT_EQ(typ(z), t_POLMOD);
  EXPECT_TRUE(gtestzero(z));
  // The new modulus is the gcd of x^2 and x. In the next check y^2 + 1 and y are coprime, nothing
  // is left to be determined, and the result is 0.
  EXPECT_EQ(S(comp(z, 1)), "x");
  EXPECT_EQ(S(gremainder(make_polmod(X(1), P({1, 0, 1})), X(1))), "0");
  // a series modulo a monomial of its variable
  GEN s = gplus(P({1, 1, 1}), O(3));
  // Reducing modulo x^2 needs the terms below x^2, which the series knows. Modulo x^4 the unknown
  // x^3 term would be needed, hence e_OP.
  EXPECT_EQ(S(gremainder(s, P({1, 0, 0}))), "x + 1");
  EXPECT_EQ(error_of([&] { gremainder(s, P({1, 0, 0, 0, 0})); }), e_OP);
  // The denominator is inverted modulo the divisor: x * (-x) = 1 modulo x^2 + 1.
  EXPECT_EQ(S(gremainder(gquotient(gen_1, X()), P({1, 0, 1}))), "-x");
  EXPECT_EQ(error_of([] { gquotient_euclid(make_polmod(X(), P({1, 0, 1})), X()); }), e_FORBID);
  EXPECT_EQ(error_of([] { gquotient_euclid(X(), Cx(1, 1)); }), e_FORBID);
}

TEST_F(Remainder, DivisionWithRemainder) {
  EXPECT_EQ(S(divres(Z(7), Z(-3))), "[-2, 1]~");
  EXPECT_EQ(S(divres(Z(-7), Z(2))), "[-4, 1]~");
  // Unlike gremainder, which gives the residue 0 for this pair, divres returns the true Euclidean
  // remainder 1/2.
  EXPECT_EQ(S(divres(Q(7, 2), Z(1))), "[3, 1/2]~");
  EXPECT_EQ(S(divres(P({1, 0, 1}), P({1, 1}))), "[x - 1, 2]~");
  EXPECT_EQ(S(divres(P({2, 0}), Z(2))), "[x, 0]~");
  EXPECT_EQ(S(divres(Z(5), P({1, 1}))), "[0, 5]~");
  EXPECT_EQ(S(divres(Z(5), P({2}))), "[5/2, 0]~");
  EXPECT_EQ(S(divres(Vec({Z(7), Z(8)}), Z(3))), "[[2, 1]~, [2, 2]~]");
  EXPECT_EQ(error_of([] { divres(Mod(1, 3), Z(2)); }), e_FORBID);
  GEN r;
  // The same -7 by 2 gave [-4, 1] from divres above; the truncated pair is -3 and -1. The
  // remainder arrives through the pointer, and r is reused, so it has to be read before the next
  // call.
  EXPECT_EQ(S(gdivmod(Z(-7), Z(2), &r)), "-3");
  EXPECT_EQ(S(r), "-1");
  EXPECT_EQ(S(gdivmod(Z(7), P({1, 1}), &r)), "0");
  EXPECT_EQ(S(r), "7");
  EXPECT_EQ(S(gdivmod(P({1, 0, 1}), P({1, 1}), &r)), "x - 1");
  EXPECT_EQ(S(r), "2");
  EXPECT_EQ(error_of([&] { gdivmod(Q(1, 2), Z(2), &r); }), e_TYPE);
}

// Division in a chosen variable: the operands are rewritten with it as the
// main variable, and the results expressed back.
TEST_F(Remainder, DivisionInAVariable) {
  GEN x = X(0), y = X(1);
  GEN a = gplus(sqr(x), gtimes(x, y));  // x^2 + x y
  GEN b = gplus(x, y);
  // Both a = x*(x + y) and b contain both variables, so the division is exact whichever of them is
  // made the main one.
  EXPECT_EQ(S(divrem(a, b, -1)), "[x, 0]~");
  EXPECT_EQ(S(divrem(a, b, 1)), "[x, 0]~");
  // x^2 + 1 divided by x y + 1 in y: quotient 0 and remainder itself, or
  // in x: quotient x/y - 1/y^2, remainder 1 + 1/y^2
  GEN c = gplus(sqr(x), gen_1), d = gplus(gtimes(x, y), gen_1);
  GEN qr = divrem(c, d, 1);
  EXPECT_TRUE(gtestequal(comp(qr, 1), gen_0)) << S(qr);
  EXPECT_TRUE(gtestequal(comp(qr, 2), c)) << S(qr);
  qr = divrem(c, d, 0);
  // The identity is checked instead of a printed form, since the coefficients are fractions in y.
  // The identity alone would also accept quotient 0 with remainder c, which the bound on the
  // length excludes.
  EXPECT_TRUE(gtestequal(gplus(gtimes(comp(qr, 1), d), comp(qr, 2)), c)) << S(qr);
  EXPECT_LE(lg(comp(qr, 2)), 3);  // the remainder has degree 0 in x
  EXPECT_EQ(S(divrem(Z(7), Z(3), 0)), "[2, 1]~");
}

TEST_F(Remainder, WordOperands) {
  EXPECT_EQ(S(gremainder_scalar(Z(-7), 3)), "2");
  // The sign of the divisor has no influence on the remainder: -7 = 3*(-3) + 2.
  EXPECT_EQ(S(gremainder_scalar(Z(-7), -3)), "2");
  EXPECT_EQ(S(gremainder_scalar(Mod(3, 12), 8)), "Mod(3, 4)");
  EXPECT_EQ(S(gremainder_scalar(Q(1, 2), 5)), "3");
  EXPECT_EQ(S(gremainder_scalar(Vec({Z(5), Z(-1)}), 4)), "[1, 3]");
  EXPECT_EQ(S(gremainder_scalar(X(), 4)), "0");
  EXPECT_EQ(error_of([] { gremainder_scalar(Q(1, 2), 4); }), e_INV);
  EXPECT_EQ(error_of([] { gremainder_scalar(Z(1), 0); }), e_DIVZERO);
  // A negative modulus is stored by its absolute value, and the residue is brought into the range
  // 0 to 6.
  EXPECT_EQ(S(gmodulo_sword(-1, Z(-7))), "Mod(6, 7)");
  EXPECT_EQ(S(gmodulo_sword(3, P({1, 0, 1}))), "Mod(3, x^2 + 1)");
  EXPECT_EQ(error_of([] { gmodulo_sword(1, Z(0)); }), e_DIVZERO);
  EXPECT_EQ(S(gquotient_euclid_sword(Z(-7), 2)), "-4");
  EXPECT_EQ(S(gquotient_euclid_sword(Q(7, 2), 2)), "1");
  // 7/2 = (-1)(-2) + 3/2, so the quotient is -1 and not the floor -2 of -1.75.
  EXPECT_EQ(S(gquotient_euclid_sword(Q(7, 2), -2)), "-1");
  EXPECT_EQ(S(gquotient_euclid_sword(P({4, 2}), 2)), "2*x + 1");
  EXPECT_EQ(S(gquotient_euclid_sword(Vec({Z(7), Z(-7)}), 2)), "[3, -4]");
  EXPECT_EQ(error_of([] { gquotient_euclid_sword(Mod(1, 3), 2); }), e_FORBID);
  EXPECT_EQ(S(Z_divround(Z(5), Z(2))), "3");
  EXPECT_EQ(S(Z_divround(Z(-5), Z(2))), "-2");
  EXPECT_EQ(S(Z_divround(Z(7), Z(3))), "2");
}

TEST_F(Remainder, Shift) {
  struct Case {
    GEN x;
    long n;
    const char* expect;
  };
  // Integers drop bits of the absolute value: 5 becomes 2, and the sign is put back. 4294967296 is
  // 2^32, so shifts by 32 and 33 straddle the point where the last bit disappears. Vector entries
  // are truncated like integers, but polynomial coefficients are halved exactly, giving 3/2*x +
  // 1/2.
  const Case cases[] = {
      {Z(-5), -1, "-2"},  // toward zero, not the floor
      {Z(5), -1, "2"},     {Z(5), 3, "40"},       {Z(1), -1, "0"},
      {Zs("4294967296"), -32, "1"}, {Zs("4294967296"), -33, "0"},
      {Q(3, 4), 1, "3/2"}, {Vec({Z(-5), Z(3)}), -1, "[-2, 1]"}, {P({3, 1}), -1, "3/2*x + 1/2"},
  };
  for (const Case& c : cases) EXPECT_EQ(S(shift(c.x, c.n)), c.expect) << S(c.x) << " " << c.n;
  EXPECT_EQ(rtodbl(shift(R(3.0), -2)), 0.75);
  // The exponent of a real has a limited range, and a shift beyond it must raise e_EXPOVF instead
  // of wrapping around.
  EXPECT_EQ(error_of([] { shift(R(1.0), 1L << 29); }), e_EXPOVF);
}

}  // namespace
