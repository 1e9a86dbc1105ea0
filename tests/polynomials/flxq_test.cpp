// Residues modulo T over Z/pZ and polynomials over F_q on words: powers
// against sympy around the switch to the inverse series, the series itself
// by both of its methods, and the identities of division, gcd and powering
// over F_q.
#include "tests/polynomials/modp_helpers.h"

namespace {
#include "tests/polynomials/modp_cases.inc"
}

using namespace vesk;
using namespace modptest;

class Flxq : public StackTest {};

// Restores a tunable threshold at the end of a scope.
struct threshold_guard {
  long& t;
  long saved;
  threshold_guard(long& x, long v) : t(x), saved(x) { t = v; }
  ~threshold_guard() { t = saved; }
};

TEST_F(Flxq, PowerAroundTheSeriesThresholdAgainstSympy) {
  for (const pow_case& c : pow_cases) {
    lcg g(c.seed);
    GEN T = flx_from(word_coeffs(g, c.n + 1, c.p));
    GEN x = flx_from(word_coeffs(g, c.n, c.p));
    GEN z = Flxq_power(x, int_from_uword(c.e), T, c.p);
    EXPECT_EQ(digest(coeffs_of(z)), c.z) << "p=" << c.p << " deg T=" << c.n;
    // Plain remainders throughout give the same power.
    threshold_guard tg(Flxq_pow_limit, 1L << 30);
    EXPECT_EQ(coeffs_of(Flxq_power(x, int_from_uword(c.e), T, c.p)), coeffs_of(z));
  }
}

TEST_F(Flxq, RemainderByTheInverseSeries) {
  const ulong primes[] = {3, 46337, 4294967291UL};
  for (ulong p : primes)
    for (long n : {2L, 3L, 999L, 1000L, 6001L}) {
      lcg g(p * 31 + (ulong)n);
      GEN T = flx_from(word_coeffs(g, n + 1, p));
      GEN mg = Flx_inv_series(T, p);
      for (long dx : {n - 1, n, 2 * n - 2, 2 * n + 5}) {
        if (dx < 0) continue;
        GEN x = flx_from(word_coeffs(g, dx + 1, p));
        EXPECT_EQ(coeffs_of(Flx_rem_precomp(x, mg, T, p)), coeffs_of(Flx_remainder(x, T, p)))
            << "p=" << p << " deg T=" << n << " deg x=" << dx;
      }
      if (n <= 1000) {
        // Newton's iteration and the recurrence give the same series.
        threshold_guard tg(Flx_inv_limit, 2);
        EXPECT_EQ(coeffs_of(Flx_inv_series(T, p)), coeffs_of(mg)) << "p=" << p << " n=" << n;
      }
    }
  // Degree 2: the series holds the inverse of the leading coefficient.
  GEN T = flx_from({1, 1, 3});
  EXPECT_EQ(coeffs_of(Flx_inv_series(T, 7)), (std::vector<ulong>{0, 5}));
  EXPECT_EQ(coeffs_of(Flx_rem_precomp(flx_from({0, 0, 1}), Flx_inv_series(T, 7), T, 7)),
            coeffs_of(Flx_remainder(flx_from({0, 0, 1}), T, 7)));
}

TEST_F(Flxq, PowerConventions) {
  const ulong p = 13;
  GEN T = flx_from({2, 0, 0, 1});  // X^3 + 2, irreducible mod 13
  GEN x = flx_from({3, 1});
  GEN z = Flx_zero_var(0);
  EXPECT_EQ(coeffs_of(Flxq_power(z, gen_0, T, p)), std::vector<ulong>{1});
  EXPECT_EQ(coeffs_of(Flxq_power(x, gen_0, T, p)), std::vector<ulong>{1});
  EXPECT_EQ(coeffs_of(Flxq_power(x, gen_m1, T, p)), coeffs_of(Flxq_inv(x, T, p)));
  EXPECT_EQ(coeffs_of(Flxq_product(Flxq_inv(x, T, p), x, T, p)), std::vector<ulong>{1});
  GEN big = flx_from({1, 2, 3, 4, 5});
  EXPECT_EQ(coeffs_of(Flxq_power(big, gen_1, T, p)), coeffs_of(Flx_remainder(big, T, p)));
  // x^(q-1) = 1 in F_q, q = 13^3; and x^-5 x^5 = 1.
  EXPECT_EQ(coeffs_of(Flxq_power(x, int_from_word(2196), T, p)), std::vector<ulong>{1});
  EXPECT_EQ(coeffs_of(Flxq_product(Flxq_power(x, int_from_word(-5), T, p),
                                   Flxq_power(x, int_from_word(5), T, p), T, p)),
            std::vector<ulong>{1});
  // Not invertible modulo a reducible T.
  GEN R = flx_from({0, 1, 1});  // X (X + 1)
  EXPECT_VESK_ERROR(Flxq_inv(flx_from({0, 1}), R, p), e_MISC);
  EXPECT_VESK_ERROR(Flxq_power(flx_from({0, 1}), gen_m1, R, p), e_MISC);
  // Tables of powers by either rule.
  for (GEN y : {x, flx_from({4, 7, 2})}) {
    GEN V = Flxq_powervec(y, 6, T, p);
    ASSERT_EQ(lg(V), 8);
    for (long i = 0; i <= 6; i++)
      EXPECT_EQ(coeffs_of(comp(V, i + 1)), coeffs_of(Flxq_power(y, int_from_word(i), T, p)));
  }
}

// ---------------------------------------------------------------------------
// Polynomials over F_q.

// A polynomial with Flx coefficients from lists of coefficients.
static GEN flxX_from(const std::vector<std::vector<ulong>>& c, long v = 1) {
  long l = (long)c.size() + 2;
  GEN z = alloc_typed((ulong)l, t_POL);
  z[1] = (long)varn_field(v);
  for (long i = 2; i < l; i++) z[i] = (long)flx_from(c[(size_t)i - 2], 0);
  return FlxX_renormalize(z, l);
}

static GEN random_flxX(lcg& g, long n, long d, ulong p, long v = 1) {
  std::vector<std::vector<ulong>> c;
  for (long i = 0; i < n; i++) c.push_back(random_coeffs(g, d, 0, p));
  return flxX_from(c, v);
}

static std::vector<std::vector<ulong>> flxX_coeffs(GEN x) {
  std::vector<std::vector<ulong>> r;
  for (long i = 2; i < lg(x); i++) r.push_back(coeffs_of(comp(x, i)));
  return r;
}

static GEN flxX_sub(GEN x, GEN y, GEN T, ulong p) {
  long n = lg(x) > lg(y) ? lg(x) : lg(y);
  GEN z = alloc_typed((ulong)n, t_POL);
  z[1] = x[1];
  for (long i = 2; i < n; i++) {
    GEN a = i < lg(x) ? comp(x, i) : Flx_zero_var(0);
    GEN b = i < lg(y) ? comp(y, i) : Flx_zero_var(0);
    z[i] = (long)Flx_remainder(Flx_minus(a, b, p), T, p);
  }
  return FlxX_renormalize(z, n);
}

class FlxqX : public StackTest {};

TEST_F(FlxqX, DivisionIdentity) {
  for (ulong p : {7UL, 46349UL, 4294967291UL}) {
    lcg g(p);
    GEN T = flx_from(word_coeffs(g, 5, p));  // degree 4
    for (long dy : {0L, 1L, 3L, 8L}) {
      GEN x = random_flxX(g, 12, 4, p), y = random_flxX(g, dy + 1, 4, p);
      GEN r, q = FlxqX_euclid(x, y, T, p, &r);
      SCOPED_TRACE(testing::Message() << "p=" << p << " dy=" << dy);
      EXPECT_LT(lg(r), lg(y));
      EXPECT_EQ(lg(flxX_sub(x, FlxqX_prod(q, y, T, p), T, p)) > 2, lg(r) > 2);
      EXPECT_EQ(flxX_coeffs(flxX_sub(x, FlxqX_prod(q, y, T, p), T, p)), flxX_coeffs(r));
      EXPECT_EQ(flxX_coeffs(FlxqX_euclid(x, y, T, p, DIV_REM)), flxX_coeffs(r));
      EXPECT_EQ(flxX_coeffs(FlxqX_euclid(x, y, T, p, DIV_QUOT)), flxX_coeffs(q));
      // The exact quotient of x y by y, and a refusal with a remainder.
      GEN e = FlxqX_euclid(FlxqX_prod(x, y, T, p), y, T, p, DIV_EXACT);
      ASSERT_NE(e, nullptr);
      EXPECT_EQ(flxX_coeffs(e), flxX_coeffs(x));
      if (lg(r) > 2) {
        EXPECT_EQ(FlxqX_euclid(x, y, T, p, DIV_EXACT), nullptr);
      }
    }
    EXPECT_VESK_ERROR(FlxqX_euclid(random_flxX(g, 3, 4, p), flxX_from({}), T, p, DIV_QUOT),
                      e_DIVZERO);
  }
}

TEST_F(FlxqX, SafeGcd) {
  const ulong p = 46337;
  lcg g(99);
  GEN T = flx_from({5, 0, 0, 0, 1});  // X^4 + 5
  GEN c = random_flxX(g, 4, 4, p), f = random_flxX(g, 6, 4, p);
  // f and f + 1 are coprime, so gcd(c f, c (f + 1)) is c made monic.
  GEN f1 = FlxX_renormalize(gdup(f), lg(f));
  f1[2] = (long)Flx_plus(comp(f1, 2), flx_from({1}), p);
  GEN a = FlxqX_prod(c, f, T, p), b = FlxqX_prod(c, f1, T, p);
  GEN d = FlxqX_safegcd(a, b, T, p);
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(lg(d), lg(c));
  EXPECT_EQ(coeffs_of(comp(d, lg(d) - 1)), std::vector<ulong>{1});
  EXPECT_NE(FlxqX_euclid(c, d, T, p, DIV_EXACT), nullptr);
  EXPECT_NE(FlxqX_euclid(a, d, T, p, DIV_EXACT), nullptr);
  // A leading coefficient that shares a factor with a reducible T.
  GEN R = flx_from({0, 1, 1});  // X (X + 1)
  GEN u = flxX_from({{1}, {0, 1}}), w = flxX_from({{2}, {1}, {1}});
  EXPECT_EQ(FlxqX_safegcd(w, u, R, p), nullptr);
}

TEST_F(FlxqX, PowersAgainstRepeatedProducts) {
  const ulong p = 65521;
  lcg g(7);
  GEN T = flx_from(word_coeffs(g, 4, p));  // degree 3
  GEN S = random_flxX(g, 5, 3, p);          // degree 4 in X
  GEN x = random_flxX(g, 7, 3, p);
  GEN y = FlxqX_euclid(x, S, T, p, DIV_REM);
  GEN z = y;
  for (long n = 1; n <= 9; n++) {
    EXPECT_EQ(flxX_coeffs(FlxqX_pow_generic(x, int_from_word(n), S, T, p)), flxX_coeffs(z))
        << "n=" << n;
    z = FlxqX_euclid(FlxqX_prod(z, y, T, p), S, T, p, DIV_REM);
  }
  EXPECT_EQ(flxX_coeffs(FlxqX_pow_generic(x, gen_0, S, T, p)),
            (std::vector<std::vector<ulong>>{{1}}));
}

TEST_F(FlxqX, BivariatePowersAgainstRepeatedProducts) {
  // x in F_p[X, Y]/(T(X), S(Y)): reduce the coefficients (in Y) modulo S
  // and the polynomial (in X) modulo T, after each product.
  const ulong p = 101;
  lcg g(11);
  GEN S = flx_from(word_coeffs(g, 4, p), 0);  // degree 3 in Y
  GEN T = flx_from(word_coeffs(g, 5, p), 1);  // degree 4 in X
  GEN Tx = alloc_typed((ulong)lg(T), t_POL);  // T with constant coefficients
  Tx[1] = (long)(varn_field(1) | sign_field(1));
  for (long i = 2; i < lg(T); i++) Tx[i] = (long)Flx_const((ulong)T[i], 0);
  GEN x = random_flxX(g, 6, 3, p);
  auto reduce = [&](GEN a) { return FlxqX_euclid(a, Tx, S, p, DIV_REM); };
  GEN y = reduce(x), z = y;
  for (long n = 1; n <= 6; n++) {
    EXPECT_EQ(flxX_coeffs(Flxq_pow_generic(x, int_from_word(n), S, T, p)), flxX_coeffs(z))
        << "n=" << n;
    z = reduce(FlxqX_prod(z, y, S, p));
  }
}

TEST_F(FlxqX, RootsAndProductTree) {
  const ulong p = 11;
  GEN T = flx_from({1, 0, 1});  // X^2 + 1 is irreducible mod 11
  GEN a = alloc_typed(4, t_VEC);
  a[1] = (long)flx_from({0, 1});   // i
  a[2] = (long)flx_from({0, 10});  // -i
  a[3] = (long)flx_from({3});
  // (Y - i)(Y + i)(Y - 3) = Y^3 - 3 Y^2 + Y - 3.
  GEN z = FlxqX_from_roots(a, T, p, 1);
  EXPECT_EQ(flxX_coeffs(z), (std::vector<std::vector<ulong>>{{8}, {1}, {8}, {1}}));
  GEN v = alloc_typed(3, t_VEC);
  v[1] = (long)flxX_from({{0, 10}, {1}});
  v[2] = (long)flxX_from({{0, 1}, {1}});
  EXPECT_EQ(flxX_coeffs(FlxqXV_prodtree(v, T, p)),
            (std::vector<std::vector<ulong>>{{1}, {}, {1}}));
}
