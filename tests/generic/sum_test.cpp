// The sum over pairs of types, the difference and word operands.
#include <functional>

#include "tests/generic/build.h"

using namespace vesk;
using namespace vt;

namespace {

struct Sum : StackGuard {};

// x + y and y + x give the same printed value, collected to the mark, and
// the operands are left as they were.
void check_sum(GEN x, GEN y, const char* expect) {
  std::string sx = S(x), sy = S(y);
  for (int k = 0; k < 2; k++) {
    ulong av = avma;
    GEN s = k ? gplus(y, x) : gplus(x, y);
    EXPECT_EQ(S(s), expect) << sx << " + " << sy << (k ? " (exchanged)" : "");
    EXPECT_TRUE(collected(av, s)) << sx << " + " << sy;
  }
  EXPECT_EQ(S(x), sx);
  EXPECT_EQ(S(y), sy);
}

TEST_F(Sum, ScalarPairs) {
  struct Case {
    GEN x, y;
    const char* expect;
  };
  const Case cases[] = {
      {Cx(1, 1), Cx(1, -1), "2"},  // the imaginary parts cancel exactly
      {Mod(1, 6), Mod(1, 4), "Mod(0, 2)"},
      {Mod(5, 7), Mod(4, 7), "Mod(2, 7)"},
      {Mod(Zs("4294967290"), Zs("4294967291")), Mod(Zs("4294967290"), Zs("4294967291")),
       "Mod(4294967289, 4294967291)"},
      {Q(1, 6), Q(1, 10), "4/15"},
      {Q(5, 12), Q(1, 12), "1/2"},
      {Z(3), Mod(5, 7), "Mod(1, 7)"},
      {Z(-3), Mod(1, 7), "Mod(5, 7)"},
      {Q(1, 2), Mod(1, 7), "Mod(5, 7)"},
      {Z(2), Q(1, 3), "7/3"},
      {Z(-1), Q(1, 3), "-2/3"},
      {Z(1), Cx(2, 3), "3 + 3*I"},
      {Q(1, 2), Cx(2, 3), "5/2 + 3*I"},
      {Mod(3, 5), Cx(Mod(1, 5), Mod(1, 5)), "Mod(4, 5) + Mod(1, 5)*I"},
      {Z(1), Quad(1, 0, Z(1), Z(2)), "2 + 2*w"},
      {Q(1, 2), Quad(1, -1, Z(0), Z(1)), "1/2 + w"},
      {Quad(1, 0, Z(1), Z(2)), Quad(1, 0, Z(3), Z(-2)), "4"},
      {Z(1), Padic(3, 0, 3, 1), "2 + O(3^3)"},
      {Q(1, 3), zero_padic(Z(3), 5), "3^-1 + O(3^5)"},
      {Mod(1, 9), Padic(3, 0, 2, 1), "Mod(2, 9)"},
      {Mod(1, 3), Padic(3, 1, 2, 1), "Mod(1, 3)"},
      {Padic(3, 0, 2, 1), Quad(1, 0, Z(0), Z(1)), "1 + O(3^2) + w"},
  };
  for (const Case& c : cases) check_sum(c.x, c.y, c.expect);
  GEN q = gplus(Quad(1, 0, Z(1), Z(2)), Quad(1, 0, Z(3), Z(-2)));
  EXPECT_EQ(typ(q), t_QUAD);  // no simplification to a rational
  EXPECT_EQ(typ(gplus(Padic(3, 0, 2, 1), Quad(1, 0, Z(0), Z(1)))), t_QUAD);
}

TEST_F(Sum, RealOperands) {
  GEN s = gplus(Z(1), R(0.5));
  EXPECT_EQ(typ(s), t_REAL);
  EXPECT_EQ(rtodbl(s), 1.5);
  s = gplus(R(0.5), Q(1, 4));  // (1 + 0.5 * 4) / 4
  EXPECT_EQ(rtodbl(s), 0.75);
  // A real zero keeps only the words its exponent allows.
  GEN z = real_zero_expo(-33);
  s = gplus(z, Q(1, 3));
  EXPECT_EQ(typ(s), t_REAL);
  EXPECT_EQ(lg(s), 3);
  EXPECT_EQ(expo(s), -2);
  s = gplus(real_zero_expo(-60), Q(1, 3));
  EXPECT_EQ(lg(s), 4);
  GEN big = real_zero_expo(33);
  s = gplus(big, Q(1, 3));
  EXPECT_EQ(typ(s), t_REAL);
  EXPECT_EQ(sgn(s), 0);
  EXPECT_EQ(expo(s), 33);
  // Inexact cancellation keeps the complex number.
  s = gplus(Cx(Z(1), R(1.0)), Cx(Z(1), R(-1.0)));
  EXPECT_EQ(typ(s), t_COMPLEX);
  // A real plus a quadratic number: the quadratic number is a real first.
  s = gplus(R(1.0), Quad(-2, 0, Z(0), Z(1)));  // 1 + sqrt(2)
  EXPECT_EQ(typ(s), t_REAL);
  EXPECT_NEAR(rtodbl(s), 2.414213562373095, 1e-15);
}

// Where -1 or the discriminant is a square modulo p, i and w become p-adic
// square roots: (s - 1)^2 = -1 to the precision of the p-adic operand.
TEST_F(Sum, PadicConversions) {
  GEN one = Padic(5, 0, 4, 1);
  GEN s = gplus(Cx(0, 1), one);  // i + 1 in the 5-adics
  ASSERT_EQ(typ(s), t_PADIC);
  GEN i = gminus(s, gen_1);
  EXPECT_TRUE(gtestzero(gplus(sqr(i), gen_1))) << S(i);
  EXPECT_EQ(precp(i), 4);
  s = gplus(Quad(1, 0, Z(0), Z(1)), one);  // w^2 = -1 as well
  ASSERT_EQ(typ(s), t_PADIC);
  EXPECT_TRUE(gtestzero(gplus(sqr(gminus(s, gen_1)), gen_1)));
  // w^2 = w - 1: D = -3 is a square modulo 7
  GEN w = gminus(gplus(Quad(1, -1, Z(0), Z(1)), Padic(7, 0, 5, 1)), gen_1);
  ASSERT_EQ(typ(w), t_PADIC);
  EXPECT_TRUE(gtestzero(gplus(gminus(sqr(w), w), gen_1))) << S(w);
  // p = 3: 3 mod 4, i stays the complex unit
  s = gplus(Cx(0, 1), Padic(3, 0, 4, 1));
  EXPECT_EQ(typ(s), t_COMPLEX);
  EXPECT_EQ(typ(comp(s, 1)), t_PADIC);
}

TEST_F(Sum, Polynomials) {
  GEN x = X();
  check_sum(x, negation(x), "0");
  GEN z = gplus(x, negation(x));
  EXPECT_EQ(typ(z), t_POL);
  EXPECT_EQ(lg(z), 2);
  z = gplus(P({1}), Z(-1));  // the constant 1 minus 1: the zero polynomial
  EXPECT_EQ(typ(z), t_POL);
  EXPECT_EQ(lg(z), 2);
  check_sum(P({1, 0, 1}), P({1, -1}), "x^2 + x");
  check_sum(P({1, 0, 1}), P({-1, 1, 1}), "x + 2");
  check_sum(P({2, 3}), Q(1, 2), "2*x + 7/2");
  check_sum(P({1, 0}), Mod(1, 7), "x + Mod(1, 7)");
  // the polynomial of higher priority is the main object
  check_sum(X(0), X(1), "x + #<1>");
  check_sum(Z(1), make_polmod(X(), P({1, 0, 1})), "Mod(x + 1, x^2 + 1)");
  check_sum(make_polmod(X(), P({1, 0, 1})), make_polmod(Z(1), P({1, 0, 1})), "Mod(x + 1, x^2 + 1)");
  // different moduli in one variable: their gcd
  check_sum(make_polmod(P({1, 1}), P({1, 0, 0})), make_polmod(Z(1), P({1, 0, 0, 0})),
            "Mod(x + 2, x^2)");
  // a residue modulo m plus a polynomial of m's variable is reduced first
  check_sum(make_polmod(X(), P({1, 0, 1})), P({1, 0, 0}), "Mod(x - 1, x^2 + 1)");
}

TEST_F(Sum, Series) {
  GEN x = X();
  check_sum(x, O(3), "x + O(x^3)");
  check_sum(P({1, 0, 1}), O(2), "1 + O(x^2)");
  check_sum(O(3), Z(1), "1 + O(x^3)");
  check_sum(gplus(x, O(2)), Z(1), "1 + x + O(x^2)");
  check_sum(gplus(P({1, 1}), O(3)), Z(-1), "x + O(x^3)");  // the constant cancels
  check_sum(gplus(P({1, 1}), O(3)), gplus(P({1, 0, 0}), O(5)), "1 + x + x^2 + O(x^3)");
  check_sum(gplus(P({1, 1}), O(1)), gplus(P({1, 0, 0}), O(5)), "1 + O(x)");
  check_sum(O(0), Z(5), "O(1)");  // the constant lies beyond the precision
  GEN invx = gquotient(gen_1, x);
  check_sum(gplus(P({1, 0, 0}), O(3)), invx, "x^-1 + x^2 + O(x^3)");
  check_sum(gplus(gquotient(gen_1, P({1, 0, 0})), O(1)), Z(2), "x^-2 + 2 + O(x)");
}

TEST_F(Sum, RationalFunctions) {
  GEN invx = gquotient(gen_1, X());
  check_sum(invx, negation(invx), "0");
  check_sum(invx, Z(1), "(x + 1)/x");
  check_sum(invx, X(), "(x^2 + 1)/x");
  check_sum(invx, gquotient(gen_1, P({1, 0, 0})), "(x + 1)/x^2");
}

TEST_F(Sum, RationalFunctionsWithCommonFactors) {
  GEN xm1 = P({1, -1}), xp1 = P({1, 1}), x2m1 = P({1, 0, -1});
  check_sum(gquotient(gen_1, xm1), negation(gquotient(gen_1, xp1)), "2/(x^2 - 1)");
  // x/(x^2 - 1) + 1/(x^2 - 1) = (x + 1)/(x^2 - 1): the common x + 1 cancels
  check_sum(gquotient(X(), x2m1), gquotient(gen_1, x2m1), "1/(x - 1)");
  // 2/(x^2 - 1) - 1/(x - 1) = (1 - x)/(x^2 - 1) = -1/(x + 1)
  check_sum(gquotient(Z(2), x2m1), negation(gquotient(gen_1, xm1)), "-1/(x + 1)");
  // 1/(x^2 - 1) - 1/(x + 1) = (2 - x)/(x^2 - 1): the denominators share
  // x + 1 but the sum is already reduced
  check_sum(gquotient(gen_1, x2m1), negation(gquotient(gen_1, xp1)), "(-x + 2)/(x^2 - 1)");
}

TEST_F(Sum, Vectors) {
  check_sum(Vec({Z(1), Z(2)}), Z(0), "[1, 2]");
  check_sum(Vec({Z(1), Z(2)}), Vec({Z(3), Q(1, 2)}), "[4, 5/2]");
  GEN m = gplus(Mat({{1, 2}, {3, 4}}), Z(1));
  EXPECT_TRUE(gtestequal(m, Mat({{2, 2}, {3, 5}})));
  m = gplus(Z(0), Mat({{1, 2}, {3, 4}}));
  EXPECT_TRUE(gtestequal(m, Mat({{1, 2}, {3, 4}})));
  EXPECT_EQ(lg(gplus(Z(3), alloc_typed(1, t_MAT))), 1);
}

TEST_F(Sum, Errors) {
  struct Case {
    std::function<GEN()> f;
    long err;
    const char* what;
  };
  const Case cases[] = {
      {[] { return gplus(Vec({Z(1), Z(2)}), Z(1)); }, e_FORBID, "vector + scalar"},
      {[] { return gplus(Col({Z(1), Z(2)}), Vec({Z(1), Z(2)})); }, e_FORBID, "column + row"},
      {[] { return gplus(Vec({Z(1), Z(2)}), Mat({{1}})); }, e_FORBID, "vector + matrix"},
      {[] { return gplus(Vec({Z(1)}), Vec({Z(1), Z(2)})); }, e_OP, "lengths"},
      {[] { return gplus(Padic(3, 0, 2, 1), Padic(5, 0, 2, 1)); }, e_OP, "primes"},
      {[] { return gplus(Quad(1, 0, Z(1), Z(1)), Quad(2, 0, Z(1), Z(1))); }, e_OP, "quadratics"},
      {[] { return gplus(Cx(1, 1), Quad(1, 0, Z(1), Z(1))); }, e_OP, "exact complex + quad"},
      {[] { return gplus(R(1.0), Mod(1, 5)); }, e_FORBID, "real + residue"},
      {[] { return gplus(R(1.0), Padic(5, 0, 2, 1)); }, e_FORBID, "real + p-adic"},
      {[] { return gplus(Mod(1, 6), Q(1, 2)); }, e_INV, "denominator not invertible"},
      {[] { return gplus(Mod(1, 27), Padic(3, 0, 2, 1)); }, e_OP, "p-adic below the modulus"},
      {[] { return gplus(Mat({{1, 2, 3}, {3, 4, 5}}), Z(1)); }, 31, "non-square matrix"},
      {[] { return gplus(Perm({1, 2}), Perm({2, 1})); }, e_FORBID, "small vectors"},
      {[] { return gplus(Z(1), Perm({2, 1})); }, e_FORBID, "integer + small vector"},
      {[] { return gplus(X(), Perm({2, 1})); }, e_FORBID, "polynomial + small vector"},
      {[] { return gplus(Vec({Z(1)}), X()); }, e_FORBID, "vector + polynomial"},
  };
  for (const Case& c : cases) EXPECT_EQ(error_of([&] { c.f(); }), c.err) << c.what;
}

TEST_F(Sum, DifferenceAndWords) {
  EXPECT_EQ(S(gminus(Q(5, 12), Q(-1, 12))), "1/2");
  EXPECT_EQ(S(gminus(X(), X())), "0");
  EXPECT_EQ(S(gminus(Mod(1, 7), Mod(3, 7))), "Mod(5, 7)");
  struct Case {
    long s;
    GEN y;
    const char* expect;
  };
  const Case cases[] = {
      {3, Mod(5, 7), "Mod(1, 7)"},
      {-1, Mod(Z(0), Zs("4294967291")), "Mod(4294967290, 4294967291)"},
      {-10, Mod(3, 7), "Mod(0, 7)"},
      {2, Q(1, 3), "7/3"},
      {-2, Cx(1, 5), "-1 + 5*I"},
      {1, X(), "x + 1"},
      {0, Vec({Z(1)}), "[1]"},
      {-5, Zs("4294967296"), "4294967291"},
  };
  for (const Case& c : cases) EXPECT_EQ(S(gplussg(c.s, c.y)), c.expect) << c.s;
  EXPECT_EQ(error_of([] { gplussg(1, Vec({Z(1)})); }), e_FORBID);
}

}  // namespace
