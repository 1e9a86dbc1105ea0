// The product over pairs of types, the square, scaling by powers of two
// and the product by a machine word.
#include "tests/generic/build.h"

using namespace vesk;
using namespace vt;

namespace {

struct Product : StackGuard {};

void check_product(GEN x, GEN y, const char* expect) {
  std::string sx = S(x), sy = S(y);
  for (int k = 0; k < 2; k++) {
    ulong av = avma;
    GEN p = k ? gtimes(y, x) : gtimes(x, y);
    EXPECT_EQ(S(p), expect) << sx << " * " << sy << (k ? " (exchanged)" : "");
    EXPECT_TRUE(collected(av, p)) << sx << " * " << sy;
  }
  EXPECT_EQ(S(x), sx);
  EXPECT_EQ(S(y), sy);
}

TEST_F(Product, ScalarPairs) {
  struct Case {
    GEN x, y;
    const char* expect;
  };
  const Case cases[] = {
      {Cx(1, 2), Cx(1, -2), "5"},  // an exact zero imaginary part gives the integer
      {Cx(2, 3), Cx(4, -5), "23 + 2*I"},
      {Mod(3, 10), Mod(2, 4), "Mod(0, 2)"},
      {Mod(3, 7), Mod(4, 7), "Mod(5, 7)"},
      {Z(0), Q(1, 3), "0"},
      {Z(3), Q(2, 9), "2/3"},
      {Z(9), Q(2, 9), "2"},
      {Z(-4), Q(3, 10), "-6/5"},
      {Q(3, 4), Q(2, 9), "1/6"},
      {Q(-3, 4), Q(4, 3), "-1"},
      {Z(10), Mod(3, 7), "Mod(2, 7)"},
      {Q(1, 2), Mod(3, 7), "Mod(5, 7)"},
      {Mod(4, 9), Padic(3, 0, 2, 2), "Mod(8, 9)"},
      {Z(2), Cx(1, 1), "2 + 2*I"},
      {Q(1, 2), Quad(1, 0, Z(2), Z(4)), "1 + 2*w"},
      {Quad(1, 0, Z(1), Z(2)), Quad(1, 0, Z(1), Z(-2)), "5"},
      {Quad(1, -1, Z(1), Z(1)), Quad(1, -1, Z(2), Z(-1)), "3"},  // (1 + w)(2 - w), w^2 = w - 1
      {Quad(1, -1, Z(0), Z(1)), Quad(1, -1, Z(0), Z(1)), "-1 + w"},
      {Z(3), Padic(3, 0, 2, 1), "3 + O(3^3)"},
      {Q(1, 3), Padic(3, 0, 2, 1), "3^-1 + O(3)"},
      {Padic(3, 0, 2, 2), Padic(3, 1, 3, 2), "3 + 3^2 + O(3^3)"},
      {Padic(3, 0, 3, 1), Quad(1, 0, Z(1), Z(1)), "1 + O(3^3) + (1 + O(3^3))*w"},
  };
  for (const Case& c : cases) check_product(c.x, c.y, c.expect);
  EXPECT_EQ(typ(gtimes(Cx(1, 2), Cx(1, -2))), t_INT);
  EXPECT_EQ(typ(gtimes(Z(0), Padic(3, 0, 2, 1))), t_INT);  // not a p-adic zero
  EXPECT_EQ(typ(gtimes(Q(0, 1), Padic(3, 0, 2, 1))), t_INT);
}

TEST_F(Product, RealOperands) {
  // (1.0 + i)(1.0 - i): the imaginary part is a real zero, not exact
  GEN p = gtimes(Cx(R(1.0), Z(1)), Cx(R(1.0), Z(-1)));
  ASSERT_EQ(typ(p), t_COMPLEX);
  EXPECT_EQ(rtodbl(comp(p, 1)), 2.0);
  EXPECT_EQ(typ(comp(p, 2)), t_REAL);
  EXPECT_EQ(sgn(comp(p, 2)), 0);
  EXPECT_EQ(rtodbl(gtimes(R(1.5), Q(2, 3))), 1.0);
  EXPECT_EQ(rtodbl(gtimes(Z(3), R(0.25))), 0.75);
  EXPECT_EQ(gtimes(Z(0), R(0.25)), gen_0);
  GEN q = gtimes(R(2.0), Quad(-2, 0, Z(0), Z(1)));  // 2 sqrt(2)
  EXPECT_NEAR(rtodbl(q), 2.8284271247461903, 1e-15);
  GEN c = gtimes(Cx(R(1.0), R(0.0)), Quad(1, 0, Z(0), Z(1)));  // 1.0 * i
  ASSERT_EQ(typ(c), t_COMPLEX);
  EXPECT_NEAR(rtodbl(gtofp(comp(c, 2), 3)), 1.0, 1e-15);
}

TEST_F(Product, PolynomialsAndResidues) {
  check_product(P({1, 1}), P({1, -1}), "x^2 - 1");
  check_product(P({2, 0}), Q(1, 2), "x");
  check_product(X(0), X(1), "#<1>*x");
  GEN m = P({1, 0, 1});
  check_product(make_polmod(X(), m), make_polmod(X(), gdup(m)), "Mod(-1, x^2 + 1)");
  check_product(Z(2), make_polmod(X(), m), "Mod(2*x, x^2 + 1)");
  GEN z = gtimes(make_polmod(X(), m), P({1, 0, 1, 0}));  // x (x^3 + x) = 0 mod x^2 + 1
  EXPECT_EQ(typ(z), t_POLMOD);
  EXPECT_TRUE(gtestzero(z));
  check_product(make_polmod(X(), m), P({1, 1}), "Mod(x - 1, x^2 + 1)");
  // different moduli in one variable: their gcd
  check_product(make_polmod(P({1, 1}), P({1, 0, 0})), make_polmod(P({1, 0}), P({1, 0, 0, 0})),
                "Mod(x, x^2)");
  GEN invx = gquotient(gen_1, X());
  check_product(invx, P({1, 0, 0}), "x");
  check_product(invx, gquotient(gen_1, P({1, 1})), "1/(x^2 + x)");
  check_product(invx, Z(3), "3/x");
  check_product(gquotient(gen_1, P({2, 0})), Z(3), "3/(2*x)");
}

TEST_F(Product, Series) {
  GEN s = gplus(P({1, 1, 1}), O(3));  // 1 + x + x^2 + O(x^3)
  check_product(s, P({1, 0, 0}), "x^2 + x^3 + x^4 + O(x^5)");
  check_product(s, P({1, 1}), "1 + 2*x + 2*x^2 + O(x^3)");
  check_product(s, s, "1 + 2*x + 3*x^2 + O(x^3)");
  check_product(s, gplus(P({1, -1}), O(2)), "-1 + O(x^2)");
  check_product(O(2), P({1, 0}), "O(x^3)");
  // an exact zero gives the zero polynomial, a real zero keeps the series
  GEN z = gtimes(s, Z(0));
  EXPECT_EQ(typ(z), t_POL);
  EXPECT_EQ(lg(z), 2);
  EXPECT_EQ(typ(gtimes(s, real_zero_expo(-10))), t_SER);
  GEN sq = sqr(gplus(P({1, 0, 1, 0}), O(7)));  // (x + x^3)^2 = x^2 + 2 x^4 + x^6
  EXPECT_EQ(S(sq), "x^2 + 2*x^4 + x^6 + O(x^8)");
}

// 1/(1 - x) times itself: coefficient k is k + 1; the sparse series of the
// even and of the multiples of three: the number of ways of writing k.
TEST_F(Product, SeriesOnBothSidesOfTheKaratsubaSwitch) {
  for (long n : {197L, 198L, 199L, 200L, 240L}) {
    GEN a = alloc_typed((ulong)n + 2, t_SER), b = alloc_typed((ulong)n + 2, t_SER);
    GEN c = alloc_typed((ulong)n + 2, t_SER);
    a[1] = b[1] = c[1] = (long)(sign_field(1) | valp_field(0));
    for (long i = 0; i < n; i++) {
      a[i + 2] = (long)gen_1;
      b[i + 2] = (long)(i % 2 ? gen_0 : gen_1);
      c[i + 2] = (long)(i % 3 ? gen_0 : gen_1);
    }
    GEN a2 = gdup(a);
    ulong av = avma;
    GEN p = gtimes(a, a2);
    ASSERT_EQ(lg(p), n + 2);
    for (long k = 0; k < n; k++) ASSERT_TRUE(Z_equal_sword(k + 1, comp(p, k + 2))) << n << " " << k;
    EXPECT_TRUE(collected(av, p));
    p = gtimes(b, c);
    for (long k = 0; k < n; k++) {
      long ways = 0;
      for (long j = 0; 3 * j <= k; j++)
        if ((k - 3 * j) % 2 == 0) ways++;
      ASSERT_TRUE(Z_equal_sword(ways, comp(p, k + 2))) << n << " " << k;
    }
  }
}

// Series of a_i = (i^2 mod 7) - 3 and b_i = ((3 i + 1) mod 5) - 2 against
// the products computed in Python, hashed as sum c_k 31^k mod 10^9 + 7.
TEST_F(Product, SeriesAgainstOracle) {
  struct Case {
    long n1, n2, hash;
  };
  const Case cases[] = {{197, 197, 573184657L}, {198, 198, 324183988L}, {198, 205, 324183988L},
                        {199, 199, 363449502L}, {200, 199, 363449502L}, {202, 202, 159760448L}};
  for (const Case& c : cases) {
    GEN a = alloc_typed((ulong)c.n1 + 2, t_SER), b = alloc_typed((ulong)c.n2 + 2, t_SER);
    a[1] = b[1] = (long)(sign_field(1) | valp_field(0));
    for (long i = 0; i < c.n1; i++) a[i + 2] = (long)Z((i * i) % 7 - 3);
    for (long i = 0; i < c.n2; i++) b[i + 2] = (long)Z(((3 * i + 1) % 5) - 2);
    GEN p = gtimes(a, b);
    long L = std::min(c.n1, c.n2);
    ASSERT_EQ(lg(p), L + 2);
    long long h = 0, M = 1000000007LL;
    for (long k = L - 1; k >= 0; k--) h = ((h * 31 + int_to_word(comp(p, k + 2))) % M + M) % M;
    EXPECT_EQ(h, c.hash) << c.n1 << " " << c.n2;
  }
}

TEST_F(Product, Vectors) {
  GEN v = Vec({Z(1), Z(2)}), w = Col({Z(3), Z(4)});
  EXPECT_EQ(S(gtimes(v, w)), "11");
  EXPECT_TRUE(gtestequal(gtimes(w, v), Mat({{3, 6}, {4, 8}})));
  EXPECT_EQ(S(gtimes(Z(2), v)), "[2, 4]");
  EXPECT_EQ(S(gtimes(v, Q(1, 2))), "[1/2, 1]");
  GEN A = Mat({{1, 2}, {3, 4}}), B = Mat({{0, 1}, {1, 0}});
  EXPECT_TRUE(gtestequal(gtimes(A, B), Mat({{2, 1}, {4, 3}})));
  EXPECT_TRUE(gtestequal(sqr(A), Mat({{7, 10}, {15, 22}})));
  EXPECT_EQ(S(gtimes(A, w)), "[11, 25]~");
  EXPECT_EQ(S(gtimes(v, A)), "[7, 10]");
  EXPECT_TRUE(gtestequal(gtimes(w, Mat({{1, 2, 3}})), Mat({{3, 6, 9}, {4, 8, 12}})));
  EXPECT_TRUE(gtestequal(gtimes(Mat({{1}, {2}}), v), Mat({{1, 2}, {2, 4}})));
  EXPECT_EQ(lg(gtimes(A, alloc_typed(1, t_MAT))), 1);
  EXPECT_EQ(lg(gtimes(v, alloc_typed(1, t_MAT))), 1);
  // exact zeros of the right factor are skipped, not multiplied
  EXPECT_EQ(S(gtimes(Vec({Vec({Z(1)}), Z(2)}), Col({Z(0), Z(3)}))), "6");
  ulong av = avma;
  GEN p = gtimes(A, B);
  EXPECT_TRUE(collected(av, p));
}

TEST_F(Product, Permutations) {
  EXPECT_EQ(S(gtimes(Perm({2, 3, 1}), Perm({3, 1, 2}))), "Vecsmall([1, 2, 3])");
  EXPECT_EQ(S(gtimes(Perm({2, 1, 3}), Perm({1, 3, 2}))), "Vecsmall([2, 3, 1])");
  EXPECT_EQ(S(sqr(Perm({2, 3, 1}))), "Vecsmall([3, 1, 2])");
}

TEST_F(Product, Squares) {
  struct Case {
    GEN x;
    const char* expect;
  };
  const Case cases[] = {
      {Z(-7), "49"},
      {Q(-2, 3), "4/9"},
      {Mod(5, 7), "Mod(4, 7)"},
      {Mod(Zs("4294967290"), Zs("4294967291")), "Mod(1, 4294967291)"},
      {Cx(0, 2), "-4"},
      {Cx(1, 2), "-3 + 4*I"},
      {Cx(1, 1), "2*I"},
      {Quad(1, -1, Z(1), Z(1)), "3*w"},  // w^2 = w - 1
      {Quad(1, 0, Z(1), Z(1)), "2*w"},   // w^2 = -1
      {Padic(3, 1, 2, 2), "3^2 + 3^3 + O(3^4)"},
      {Padic(2, 0, 3, 3), "1 + 2^3 + O(2^4)"},  // p = 2: one digit more
      {Padic(2, 0, 1, 1), "1 + O(2^3)"},  // precision 1: two digits more
      {zero_padic(Z(2), 3), "O(2^6)"},
      {make_polmod(X(), P({1, 0, 1})), "Mod(-1, x^2 + 1)"},
      {P({1, 1}), "x^2 + 2*x + 1"},
      {gquotient(gen_1, P({1, 1})), "1/(x^2 + 2*x + 1)"},
  };
  for (const Case& c : cases) {
    ulong av = avma;
    GEN s = sqr(c.x);
    EXPECT_EQ(S(s), c.expect) << S(c.x);
    EXPECT_TRUE(collected(av, s)) << S(c.x);
  }
  EXPECT_EQ(typ(sqr(Cx(0, 2))), t_INT);
}

// A polynomial over Fp or over Fp[t]/T is squared over the integers and
// brought back: the same value as the product of two different objects.
TEST_F(Product, SquaresOverFiniteFields) {
  GEN x = P(0, {Mod(3, 7), Mod(1, 7), Mod(6, 7)});
  GEN s = sqr(x);
  EXPECT_EQ(S(s), "Mod(2, 7)*x^4 + Mod(6, 7)*x^3 + Mod(2, 7)*x^2 + Mod(5, 7)*x + Mod(1, 7)");
  EXPECT_TRUE(gtestequal(s, gtimes(x, gdup(x))));
  GEN T = P(1, {Z(1), Z(0), Z(1)});  // t^2 + 1 in the variable 1
  GEN T2 = P(1, {Mod(1, 5), Mod(0, 5), Mod(1, 5)});
  GEN y = P(0, {make_polmod(P(1, {Z(1), Z(2)}), T), make_polmod(P(1, {Z(3), Z(0)}), T),
                make_polmod(Z(1), T)});
  EXPECT_TRUE(gtestequal(sqr(y), gtimes(y, gdup(y))));
  GEN u = P(0, {make_polmod(P(1, {Mod(1, 5), Mod(2, 5)}), T2), make_polmod(P(1, {Mod(4, 5), Mod(0, 5)}), T2)});
  GEN su = sqr(u);
  EXPECT_TRUE(gtestequal(su, gtimes(u, gdup(u)))) << S(su);
}

TEST_F(Product, ScalingByPowersOfTwo) {
  struct Case {
    GEN x;
    long n;
    const char* expect;
  };
  const Case cases[] = {
      {Z(3), -1, "3/2"},       {Z(4), -1, "2"},           {Z(-12), -4, "-3/4"},
      {Z(0), -5, "0"},         {Z(3), 4, "48"},           {Q(3, 4), 2, "3"},
      {Q(3, 4), 1, "3/2"},     {Q(3, 4), -1, "3/8"},      {Q(3, 8), 5, "12"},
      {Q(5, 12), 2, "5/3"},    {Mod(3, 7), -1, "Mod(5, 7)"}, {Mod(3, 7), 3, "Mod(3, 7)"},
      {Cx(1, 3), 1, "2 + 6*I"}, {P({3, 1}), -1, "3/2*x + 1/2"}, {Vec({Z(1), Q(1, 2)}), 1, "[2, 1]"},
      {Quad(1, 0, Z(1), Z(1)), 2, "4 + 4*w"}, {make_polmod(X(), P({1, 0, 1})), 1, "Mod(2*x, x^2 + 1)"},
      {Padic(3, 0, 2, 1), 1, "2 + O(3^2)"}, {gquotient(gen_1, X()), -1, "1/(2*x)"},
      {gquotient(gen_1, P({2, 0})), 1, "1/x"},
  };
  for (const Case& c : cases) EXPECT_EQ(S(gmul2n(c.x, c.n)), c.expect) << S(c.x) << " " << c.n;
  GEN r = gmul2n(R(1.5), 2);
  EXPECT_EQ(rtodbl(r), 6.0);
  EXPECT_EQ(S(shiftmul(Z(5), -1)), "5/2");
}

TEST_F(Product, WordOperands) {
  struct Case {
    long s;
    GEN y;
    const char* expect;
  };
  const Case cases[] = {
      {3, Q(2, 9), "2/3"},  {9, Q(2, 9), "2"},     {-6, Q(1, 4), "-3/2"},
      {0, Q(1, 4), "0"},    {5, Mod(3, 7), "Mod(1, 7)"}, {-1, Mod(3, 7), "Mod(4, 7)"},
      {2, Cx(1, -1), "2 - 2*I"}, {0, P({1, 1}), "0"},   {2, P({1, 1}), "2*x + 2"},
      {3, Vec({Z(1), Z(2)}), "[3, 6]"}, {2, Padic(3, 0, 2, 1), "2 + O(3^2)"},
      {6, gquotient(gen_1, P({3, 0})), "2/x"},
  };
  for (const Case& c : cases) EXPECT_EQ(S(gmulsg(c.s, c.y)), c.expect) << c.s << " * " << S(c.y);
  EXPECT_EQ(typ(gmulsg(0, gplus(X(), O(3)))), t_POL);
  EXPECT_EQ(error_of([] { gmulsg(2, make_vecsmall1(1)); }), e_TYPE);
}

TEST_F(Product, Errors) {
  struct Case {
    std::function<GEN()> f;
    long err;
    const char* what;
  };
  GEN qfi = alloc_typed(4, t_QFI);
  qfi[1] = (long)Z(1);
  qfi[2] = (long)Z(1);
  qfi[3] = (long)Z(1);
  const Case cases[] = {
      {[] { return gtimes(Vec({Z(1), Z(2)}), Vec({Z(1), Z(2)})); }, e_FORBID, "row times row"},
      {[] { return gtimes(Col({Z(1)}), Col({Z(1)})); }, e_FORBID, "column times column"},
      {[] { return gtimes(Vec({Z(1), Z(2)}), Col({Z(1)})); }, e_OP, "lengths"},
      {[] { return gtimes(Mat({{1, 2, 3}, {4, 5, 6}}), Mat({{1, 2, 3}, {4, 5, 6}})); }, e_OP, "2x3 by 2x3"},
      {[] { return gtimes(Mat({{1, 2}}), Vec({Z(1)})); }, e_OP, "matrix of two columns times row"},
      {[] { return sqr(Mat({{1, 2, 3}, {4, 5, 6}})); }, e_OP, "square of a non-square matrix"},
      {[] { return sqr(Perm({2, 0})); }, e_FORBID, "permutation with an entry 0"},
      {[] { return gtimes(Perm({2, 1}), Perm({1, 3, 2})); }, e_FORBID, "permutations of two lengths"},
      {[] { return gtimes(Perm({2, 1}), Perm({1, 3})); }, e_FORBID, "entry out of range"},
      {[] { return gtimes(Padic(3, 0, 2, 1), Padic(5, 0, 2, 1)); }, e_OP, "primes"},
      {[] { return gtimes(Quad(1, 0, Z(1), Z(1)), Quad(2, 0, Z(1), Z(1))); }, e_OP, "quadratics"},
      {[] { return gtimes(Cx(1, 1), Quad(1, 0, Z(1), Z(1))); }, e_OP, "exact complex times quad"},
      {[] { return gtimes(R(1.0), Mod(1, 5)); }, e_FORBID, "real times residue"},
      {[] { return gtimes(Padic(5, 0, 2, 1), R(1.0)); }, e_FORBID, "p-adic times real"},
      {[] { return gtimes(Mod(1, 6), Q(1, 3)); }, e_INV, "denominator not invertible"},
      {[=] { return gtimes(qfi, Z(2)); }, e_FORBID, "form times 2"},
      {[] { return gtimes(Vec({Z(1)}), make_vecsmall1(1)); }, e_FORBID, "vector times small vector"},
      {[] { return gtimes(X(), make_vecsmall1(1)); }, e_FORBID, "polynomial times small vector"},
      {[] { return gtimes(make_polmod(X(), P({1, 0, 1})), make_vecsmall1(1)); }, e_FORBID,
       "residue times small vector"},
      {[] { return gmul2n(make_vecsmall1(1), 1); }, e_TYPE, "scaling a small vector"},
      {[] { return gmul2n(Mod(1, 4), -1); }, e_INV, "halving modulo 4"},
      {[] { return gmul2n(R(1.0), 1L << 29); }, e_EXPOVF, "exponent overflow"},
  };
  for (const Case& c : cases) EXPECT_EQ(error_of([&] { c.f(); }), c.err) << c.what;
  EXPECT_EQ(S(gtimes(qfi, Z(1))), S(qfi));
  // the principal form of -3 is its own square
  EXPECT_EQ(S(gtimes(qfi, qfi)), S(qfi));
}

// A denominator left constant by an earlier step (a sum with an exact zero
// gives a numerator or denominator that is a polynomial of degree 0) makes
// no rational function: the quotient is a polynomial or a scalar, as it is
// for the same value written directly.
TEST_F(Product, ReducedQuotientsOfConstantDenominators) {
  struct Case {
    GEN num, den;
    const char* expect;
    long type;
  };
  const Case cases[] = {
      {P({1, 0, 1}), P({3}), "1/3*x^2 + 1/3", t_POL},
      {X(), P({-1}), "-x", t_POL},
      {Z(6), P({4}), "3/2", t_FRAC},
      {P({2, 0}), Z(4), "1/2*x", t_POL},
      {Z(3), P({1, 0, 1}), "3/(x^2 + 1)", t_RFRAC},
  };
  for (const Case& c : cases) {
    ulong av = avma;
    GEN r = rfrac_make_reduced(c.num, c.den);
    EXPECT_EQ(S(r), c.expect) << S(c.num) << " / " << S(c.den);
    EXPECT_EQ(typ(r), c.type) << c.expect;
    avma = av;
  }
  EXPECT_EQ(error_of([] { rfrac_make_reduced(X(), P({0})); }), e_DIVZERO);
  // 1/e for e = 3/(x^2 + 1) whose numerator is the constant polynomial 3
  GEN e = make_rfrac(P({3}), P({1, 0, 1}));
  GEN inv = gquotient(Z(1), e);
  EXPECT_EQ(S(inv), "1/3*x^2 + 1/3");
  EXPECT_EQ(typ(inv), t_POL);
  EXPECT_EQ(S(gquotient(X(), e)), "1/3*x^3 + 1/3*x");
}

}  // namespace

namespace {

// Work blocks taken from the allocator (the zero flags of the convolution,
// polynomials made series) are released when an error passes; the address
// sanitizer build reports any that is not.
TEST_F(Product, WorkBlocksSurviveErrors) {
  GEN str = alloc_typed(2, t_STR);
  str[1] = 0;
  GEN s = alloc_typed(5, t_SER);
  s[1] = (long)(sign_field(1) | valp_field(0));
  s[2] = (long)gen_1;
  s[3] = (long)str;
  s[4] = (long)gen_1;
  GEN t = gplus(P({1, 1, 1}), O(3));
  EXPECT_EQ(error_of([&] { gtimes(s, t); }), e_FORBID);  // the convolution
  EXPECT_EQ(error_of([&] { sqr(s); }), e_FORBID);        // the square's flags
  GEN p = P({1, 1, 1});
  p[3] = (long)str;
  EXPECT_EQ(error_of([&] { gtimes(p, t); }), e_FORBID);  // the polynomial as a series
  EXPECT_EQ(error_of([&] { gplus(p, t); }), e_FORBID);
  EXPECT_EQ(error_of([&] { gquotient(p, t); }), e_FORBID);
  EXPECT_EQ(error_of([&] { gquotient(t, p); }), e_TYPE);  // the string is negated
  EXPECT_EQ(error_of([&] { gquotient(str, t); }), e_FORBID);
}

}  // namespace
