// Division, gcds, Bezout relations and resultants of word-size
// polynomials, and the Euclidean division of FpX on the word path and the
// multi-word path, against sympy over GF(p).
#include <climits>

#include "tests/polynomials/modp_helpers.h"

namespace {
#include "tests/polynomials/modp_cases.inc"
}

using namespace vesk;
using namespace modptest;

class FlxArith : public StackTest {};

static void word_inputs(const word_case& c, GEN* a, GEN* b) {
  lcg g(c.seed);
  GEN x = flx_from(word_coeffs(g, c.dx + 1, c.p));
  GEN y = flx_from(word_coeffs(g, c.dy + 1, c.p));
  if (c.dc) {
    GEN z = flx_from(word_coeffs(g, c.dc + 1, c.p));
    x = Flx_times(x, z, c.p);
    y = Flx_times(y, z, c.p);
  }
  *a = x;
  *b = y;
}

// Both divisions, the schoolbook loop and Newton's (its limit lowered so
// that every case with a quotient and divisor of two coefficients takes
// it), against the same figures.
TEST_F(FlxArith, DivisionModesAgainstSympy) {
  const long keep = Flx_newton_div_limit;
  for (long limit : {keep, 2L})
  for (const word_case& c : word_cases) {
    Flx_newton_div_limit = limit;
    GEN a, b;
    word_inputs(c, &a, &b);
    GEN r, q = Flx_quotrem(a, b, c.p, &r);
    SCOPED_TRACE(testing::Message() << "p=" << c.p << " dx=" << c.dx << " dy=" << c.dy << " limit=" << limit);
    EXPECT_EQ(digest(coeffs_of(q)), c.q);
    EXPECT_EQ(digest(coeffs_of(r)), c.r);
    EXPECT_EQ(coeffs_of(Flx_quotrem(a, b, c.p, DIV_QUOT)), coeffs_of(q));
    EXPECT_EQ(coeffs_of(Flx_remainder(a, b, c.p)), coeffs_of(r));
    GEN e = Flx_quotrem(a, b, c.p, DIV_EXACT);
    if (lg(r) == 2) {
      ASSERT_NE(e, nullptr);
      EXPECT_EQ(coeffs_of(e), coeffs_of(q));
    } else {
      EXPECT_EQ(e, nullptr);
    }
    // The exact quotient of a b by b.
    GEN ab = Flx_times(a, b, c.p);
    GEN e2 = Flx_quotrem(ab, b, c.p, DIV_EXACT);
    ASSERT_NE(e2, nullptr);
    EXPECT_EQ(coeffs_of(e2), coeffs_of(a));
    Flx_newton_div_limit = keep;
  }
}

TEST_F(FlxArith, GcdBezoutResultantAgainstSympy) {
  for (const word_case& c : word_cases) {
    GEN a, b;
    word_inputs(c, &a, &b);
    ulong p = c.p;
    SCOPED_TRACE(testing::Message() << "p=" << p << " dx=" << c.dx << " dy=" << c.dy);
    GEN g = Flx_gcd_euclid(a, b, p);
    EXPECT_EQ(digest(coeffs_of(Flx_make_monic(g, p))), c.g);
    GEN u, v, d = Flx_bezout(a, b, p, &u, &v);
    EXPECT_EQ(coeffs_of(Flx_make_monic(d, p)), coeffs_of(Flx_make_monic(g, p)));
    EXPECT_EQ(coeffs_of(Flx_plus(Flx_times(u, a, p), Flx_times(v, b, p), p)), coeffs_of(d));
    EXPECT_EQ(Flx_resultant_mod(a, b, p), c.res);
    GEN U = nullptr, V = nullptr;
    ulong res = Flx_resultant_bezout(a, b, p, &U, &V);
    EXPECT_EQ(res, c.res);
    if (res) {
      ASSERT_TRUE(U && V);
      GEN s = Flx_plus(Flx_times(U, a, p), Flx_times(V, b, p), p);
      EXPECT_EQ(coeffs_of(s), std::vector<ulong>{res});
    } else {
      EXPECT_EQ(U, nullptr);
    }
  }
}

TEST_F(FlxArith, ResultantRules) {
  const ulong p = 11;
  GEN x3 = flx_from({1, 2, 0, 1});  // odd degree
  GEN x5 = flx_from({3, 0, 1, 0, 0, 4});
  EXPECT_EQ(Flx_resultant_mod(x5, x3, p), W_negmod(Flx_resultant_mod(x3, x5, p), p));
  EXPECT_EQ(Flx_resultant_mod(flx_from({7}), flx_from({5}), p), 1UL);
  // A constant against a polynomial of degree 3: c^3.
  EXPECT_EQ(Flx_resultant_mod(flx_from({2}), x3, p), 8UL);
  EXPECT_EQ(Flx_resultant_mod(Flx_zero_var(0), x3, p), 0UL);
  // (X - 1)(X - 2) and (X - 1)(X + 3) share X - 1.
  EXPECT_EQ(Flx_resultant_mod(flx_from({2, 8, 1}), flx_from({8, 2, 1}), p), 0UL);
}

TEST_F(FlxArith, ZeroAndConstantDivisors) {
  const ulong p = 7;
  GEN x = flx_from({1, 2, 3});
  GEN r, q = Flx_quotrem(x, flx_from({3}), p, &r);
  EXPECT_EQ(coeffs_of(q), (std::vector<ulong>{5, 3, 1}));  // 1/3 = 5 mod 7
  EXPECT_EQ(lg(r), 2);
  EXPECT_EQ(lg(Flx_remainder(x, flx_from({3}), p)), 2);
  EXPECT_VESK_ERROR(Flx_quotrem(x, Flx_zero_var(0), p, DIV_QUOT), e_DIVZERO);
  // A dividend of lower degree: zero quotient, the dividend as remainder;
  // the exact mode refuses it.
  GEN y = flx_from({1, 0, 0, 1});
  EXPECT_EQ(lg(Flx_quotrem(x, y, p, &r)), 2);
  EXPECT_EQ(coeffs_of(r), coeffs_of(x));
  EXPECT_EQ(Flx_quotrem(x, y, p, DIV_EXACT), nullptr);
  EXPECT_EQ(lg(Flx_quotrem(Flx_zero_var(0), y, p, DIV_EXACT)), 2);
  // Zero times anything is the zero polynomial of length 2.
  EXPECT_EQ(lg(Flx_times(Flx_zero_var(0), x, p)), 2);
}

TEST_F(FlxArith, EvaluationAndLinearDivision) {
  const ulong p = 46349;
  // X^10 + 1 at 3: 59050.
  GEN x = flx_from({1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1});
  EXPECT_EQ(Flx_evaluate(x, 3, p), 59050UL % p);
  EXPECT_EQ(Flx_evaluate(flx_from({0, 0, 0, 5}), 2, p), 40UL);
  EXPECT_EQ(Flx_evaluate(Flx_zero_var(0), 2, p), 0UL);
  EXPECT_EQ(Flx_evaluate(flx_from({9}), 2, p), 9UL);
  ulong r;
  GEN q = Flx_div_linear(flx_from({6, 0, 4, 1}), 2, p, &r);  // X^3 + 4 X^2 + 6
  EXPECT_EQ(coeffs_of(q), (std::vector<ulong>{12, 6, 1}));
  EXPECT_EQ(r, 30UL);
}

TEST_F(FlxArith, RootsProductAndInterpolation) {
  const ulong p = 101;
  GEN a = alloc_typed(4, t_VECSMALL);
  a[1] = 1;
  a[2] = 2;
  a[3] = 3;
  // (X - 1)(X - 2)(X - 3) = X^3 - 6 X^2 + 11 X - 6.
  EXPECT_EQ(coeffs_of(Flx_roots_product(a, p, 0)), (std::vector<ulong>{95, 11, 95, 1}));
  EXPECT_EQ(coeffs_of(Flx_roots_product(alloc_typed(1, t_VECSMALL), p, 0)),
            std::vector<ulong>{1});
  // Points that come in pairs x, -x, and points where adjacent entries
  // sum to p although the set is not symmetric (4 + 97 = 101 but -5 = 96
  // is missing): both must interpolate.
  struct pts {
    std::vector<ulong> x, y;
  } cases[] = {
      {{4, 97, 10, 91}, {3, 7, 0, 50}},
      {{4, 97, 5}, {3, 7, 11}},
      {{4, 97, 5, 9}, {1, 0, 2, 6}},
  };
  for (const pts& c : cases) {
    long n = (long)c.x.size();
    GEN X = alloc_typed((ulong)n + 1, t_VECSMALL), Y = alloc_typed((ulong)n + 1, t_VECSMALL);
    for (long i = 0; i < n; i++) {
      X[i + 1] = (long)c.x[(size_t)i];
      Y[i + 1] = (long)c.y[(size_t)i];
    }
    GEN P = Flv_interpolate(X, Y, p, 0);
    EXPECT_LT(Flx_degree(P), n);
    for (long i = 0; i < n; i++)
      EXPECT_EQ(Flx_evaluate(P, c.x[(size_t)i], p), c.y[(size_t)i]) << "point " << i;
  }
}

TEST_F(FlxArith, SquarefreeTest) {
  const ulong p = 5;
  EXPECT_EQ(Flx_squarefree_test(flx_from({1, 0, 1}), p), 1);     // X^2 + 1
  EXPECT_EQ(Flx_squarefree_test(flx_from({1, 2, 1}), p), 0);     // (X + 1)^2
  EXPECT_EQ(Flx_squarefree_test(flx_from({1, 0, 0, 0, 0, 1}), p), 0);  // X^5 + 1 = (X + 1)^5
}

// ---------------------------------------------------------------------------

class FpXDivision : public StackTest {};

TEST_F(FpXDivision, ModesOnBothPathsAgainstSympy) {
  for (const fp_case& c : fp_cases) {
    GEN p = int_from_str(c.p);
    lcg g(c.seed);
    GEN b = big_random_pol(g, c.dy + 1, p);
    GEN a = c.dq ? FpX_prod(b, big_random_pol(g, c.dq + 1, p), p) : big_random_pol(g, c.dx + 1, p);
    SCOPED_TRACE(testing::Message() << "p=" << c.p << " dx=" << c.dx << " dy=" << c.dy);
    GEN r, q = FpX_euclid(a, b, p, &r);
    EXPECT_EQ(bigdigest(q), c.q);
    EXPECT_EQ(bigdigest(r), c.r);
    EXPECT_EQ(bigdigest(FpX_euclid(a, b, p, DIV_QUOT)), c.q);
    EXPECT_EQ(bigdigest(FpX_euclid(a, b, p, DIV_REM)), c.r);
    GEN e = FpX_euclid(a, b, p, DIV_EXACT);
    if (lg(r) == 2)
      EXPECT_EQ(bigdigest(e), c.q);
    else
      EXPECT_EQ(e, nullptr);
  }
}

TEST_F(FpXDivision, ExactModeOnBothPaths) {
  // X^2 + 1 by X + 1 leaves 2; X^2 - 1 by X + 1 is X - 1.
  for (const char* ps : {"5", "46337", "2305843009213693951", "618970019642690137449562111"}) {
    GEN p = int_from_str(ps);
    GEN pm1 = Z_sub_sword(p, 1);
    GEN x1 = zx_from_strs({"1", "0", "1"});
    GEN x2 = alloc_typed(5, t_POL);
    x2[1] = (long)sign_field(1);
    x2[2] = (long)pm1;
    x2[3] = (long)gen_0;
    x2[4] = (long)gen_1;
    GEN y = zx_from_strs({"1", "1"});
    SCOPED_TRACE(ps);
    EXPECT_EQ(FpX_euclid(x1, y, p, DIV_EXACT), nullptr);
    GEN q = FpX_euclid(x2, y, p, DIV_EXACT);
    ASSERT_NE(q, nullptr);
    ASSERT_EQ(lg(q), 4);
    EXPECT_TRUE(Z_equal(comp(q, 2), pm1));
    EXPECT_TRUE(Z_equal_sword(1, comp(q, 3)));
    // A divisor of degree 0 leaves no remainder in any mode.
    GEN c = zx_from_strs({"3"});
    GEN r;
    FpX_euclid(x1, c, p, &r);
    EXPECT_EQ(lg(r), 2);
    EXPECT_EQ(lg(FpX_euclid(x1, c, p, DIV_REM)), 2);
    EXPECT_NE(FpX_euclid(x1, c, p, DIV_EXACT), nullptr);
    EXPECT_VESK_ERROR(FpX_euclid(x1, zx_from_strs({}), p, DIV_QUOT), e_DIVZERO);
  }
}

// Gcds by the half-gcd against Euclid's plain sequence: the same last
// remainder (not made monic), with common factors of every size, sparse
// operands whose remainders drop several degrees at once, equal degrees,
// and the limit lowered so that the recursion reaches small degrees.
TEST_F(FlxArith, HalfGcdMatchesEuclid) {
  const long keep = Flx_hgcd_limit;
  struct gcd_case {
    ulong p;
    long da, db, dg;
    bool sparse;
  } cases[] = {{2147483647UL, 700, 650, 0, false},  {2147483647UL, 1300, 700, 50, false},
               {4294967291UL, 900, 900, 300, false}, {46337, 1000, 999, 0, true},
               {7, 800, 640, 1, true},               {65537, 1500, 1200, 1100, false},
               {2, 900, 700, 10, true},              {1000003, 2000, 1000, 0, false}};
  lcg g(2026);
  for (const gcd_case& c : cases)
    for (long limit : {keep, 8L, 40L}) {
      auto make = [&](long d) {
        std::vector<ulong> v = word_coeffs(g, d + 1, c.p);
        if (c.sparse)
          for (long i = 0; i < d; i++)
            if (g.next() % 4) v[(size_t)i] = 0;
        v.back() = v.back() ? v.back() : 1;
        return flx_from(v);
      };
      GEN h = make(c.dg), a = Flx_times(make(c.da - c.dg), h, c.p), b = Flx_times(make(c.db - c.dg), h, c.p);
      Flx_hgcd_limit = LONG_MAX;
      // of equal degrees, the order decides which one is divided first
      GEN want = Flx_gcd_euclid(a, b, c.p), want2 = Flx_gcd_euclid(b, a, c.p);
      Flx_hgcd_limit = limit;
      SCOPED_TRACE(testing::Message() << "p=" << c.p << " da=" << c.da << " db=" << c.db << " limit=" << limit);
      EXPECT_EQ(coeffs_of(Flx_gcd_euclid(a, b, c.p)), coeffs_of(want));
      EXPECT_EQ(coeffs_of(Flx_gcd_euclid(b, a, c.p)), coeffs_of(want2));
      EXPECT_GE(Flx_degree(want), c.dg);
      Flx_hgcd_limit = keep;
    }
}
