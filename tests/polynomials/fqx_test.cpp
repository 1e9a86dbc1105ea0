// Residues of scalars, FpXQ and F_q elements, and polynomials over F_q on
// the word path and the multi-word path: conventions the callers rely on,
// the identities of division, gcd and powering, and the error texts.
#include "generic/generic.h"
#include "polynomials/polynomials_local.h"
#include "tests/polynomials/modp_helpers.h"

using namespace vesk;
using namespace modptest;

// Both are prime and 3 modulo 4. With 32-bit words they take two and three words, so a loop that
// mixes them with small primes reaches the word path and the multi-word path.
static const char* const kP61 = "2305843009213693951";            // 2^61 - 1
static const char* const kP89 = "618970019642690137449562111";    // 2^89 - 1

static GEN Z(const char* s) { return int_from_str(s); }
static GEN Zw(long s) { return int_from_word(s); }

// An integer polynomial in variable v from small coefficients.
static GEN zx(std::initializer_list<long> c, long v = 0) {
  long l = (long)c.size() + 2;
  GEN z = alloc_typed((ulong)l, t_POL);
  z[1] = (long)varn_field(v);
  long i = 2;
  for (long x : c) z[i++] = (long)int_from_word(x);
  // An empty list leaves l at 2, so zx({}) is the zero polynomial, and the tests use it as such.
  return ZX_renorm(z);
}

// Lengths are compared first, so both sides must have their leading zeros trimmed. Word 1 of the
// polynomials is not read: variable and sign play no part in the result. Coefficients may be
// polynomials themselves, which the function handles by calling itself.
static bool zx_equal(GEN x, GEN y) {
  if (lg(x) != lg(y)) return false;
  for (long i = 2; i < lg(x); i++) {
    GEN a = comp(x, i), b = comp(y, i);
    if (typ(a) == t_INT && typ(b) == t_INT) {
      if (!Z_equal(a, b)) return false;
    } else {
      // F_q coefficients: an integer equals the constant polynomial.
      GEN pa = typ(a) == t_INT ? zx({}) : a, pb = typ(b) == t_INT ? zx({}) : b;
      // A nonzero integer becomes a constant polynomial, while zero stays the empty polynomial of
      // length 2, the form of a trimmed zero coefficient. The recursive call then gets two
      // polynomials.
      if (typ(a) == t_INT && sgn(a)) pa = ZX_add_const(zx({}), a);
      if (typ(b) == t_INT && sgn(b)) pb = ZX_add_const(zx({}), b);
      if (!zx_equal(pa, pb)) return false;
    }
  }
  return true;
}

class FpScalars : public StackTest {};

TEST_F(FpScalars, ResiduesOfScalars) {
  EXPECT_EQ(Rg_to_Fl(make_intmod(Zw(3), Zw(7)), 7), 3UL);
  // 2 * 3 = 6 = 1 modulo 5, so 1/2 is 3. In 5/3 the numerator vanishes and the result is 0.
  EXPECT_EQ(Rg_to_Fl(make_frac(Zw(1), Zw(2)), 5), 3UL);
  EXPECT_EQ(Rg_to_Fl(make_frac(Zw(5), Zw(3)), 5), 0UL);
  // 7 does not divide 12, yet no error is expected: the representative 10 is simply reduced modulo
  // 7.
  EXPECT_EQ(Rg_to_Fl(make_intmod(Zw(10), Zw(12)), 7), 3UL);
  EXPECT_EQ(Rg_to_Fl(Zw(-1), 7), 6UL);
  EXPECT_VESK_ERROR(Rg_to_Fl(make_frac(Zw(1), Zw(5)), 5), e_INV);
  EXPECT_VESK_ERROR(Rg_to_Fl(real_one(3), 5), e_TYPE);
  // The value of a residue modulo p itself must be one word.
  EXPECT_VESK_ERROR(Rg_to_Fl(make_intmod(Z("123456789012"), Zw(7)), 7), e_ITOS);
  GEN p = Z(kP61);
  // One half modulo an odd p is (p + 1)/2, here 2^60.
  EXPECT_EQ(int_str(Rg_to_Fp(make_frac(Zw(1), Zw(2)), p)), "1152921504606846976");
  EXPECT_EQ(int_str(Rg_to_Fp(Zw(-1), p)), "2305843009213693950");
  EXPECT_EQ(int_str(Rg_to_Fp(make_frac(Zw(1), Zw(2)), Zw(5))), "3");
  EXPECT_VESK_ERROR(Rg_to_Fp(make_frac(Zw(1), p), p), e_INV);
  EXPECT_VESK_ERROR(Rg_to_Fp(real_one(3), p), e_TYPE);
}

TEST_F(FpScalars, SymmetricLiftAndConstants) {
  for (const char* ps : {"7", kP61}) {
    GEN p = Z(ps);
    GEN h = Z_shift(p, -1);  // (p - 1)/2
    GEN x = alloc_typed(4, t_POL);
    x[1] = (long)sign_field(1);
    x[2] = (long)h;
    x[3] = (long)Z_add_sword(h, 1);
    GEN y = FpX_symlift(x, p);
    // For p = 7, h is 3 and x is 3 + 4X: 3 is the largest value that stays as it is, and 4 becomes
    // 4 - 7 = -3.
    EXPECT_TRUE(Z_equal(comp(y, 2), h));
    EXPECT_TRUE(Z_equal(comp(y, 3), Z_neg_copy(h)));
  }
  GEN p = Zw(5);
  EXPECT_TRUE(zx_equal(FpX_add_const(zx({}), Zw(7), p), zx({2})));
  EXPECT_EQ(lg(FpX_add_const(zx({3}), Zw(2), p)), 2);  // a vanishing constant
  // 1 + 9 = 10 vanishes modulo 5, but the X term remains, so the zero constant keeps its place and
  // the length does not shrink.
  EXPECT_TRUE(zx_equal(FpX_add_const(zx({1, 1}), Zw(9), p), zx({0, 1})));
  GEN x = zx({1, 2});
  // Pointers are compared: adding zero must hand back the argument itself, not a copy.
  EXPECT_EQ(FpX_add_const(x, gen_0, p), x);
  // The expected values agree with the square root of the product, held between 1 and the first
  // argument: sqrt(100 * 1) = sqrt(50 * 2) = 10, while sqrt(10 * 20) is about 14 and is cut to 10.
  EXPECT_EQ(split_blocks(10, 20), 10);
  EXPECT_EQ(split_blocks(100, 1), 10);
  EXPECT_EQ(split_blocks(1, 0), 1);
  EXPECT_EQ(split_blocks(50, 2), 10);
}

class FpXQPowers : public StackTest {};

TEST_F(FpXQPowers, ConventionsOnBothPaths) {
  // Each prime must be 3 modulo 4, or X^2 + 1 would split. The square of 46351 passes 2^31, and
  // 4294967291 = 2^32 - 5 nearly fills a word.
  for (const char* ps : {"19", "46351", "4294967291", kP61, kP89}) {
    GEN p = Z(ps);
    SCOPED_TRACE(ps);
    GEN T = zx({1, 0, 1});  // X^2 + 1, irreducible since p = 3 mod 4
    GEN x = zx({3, 5});
    EXPECT_TRUE(zx_equal(FpXQ_power(zx({}), gen_0, T, p), zx({1})));  // 0^0 = 1 here
    EXPECT_TRUE(zx_equal(FpXQ_power(x, gen_m1, T, p), FpXQ_inv(x, T, p)));
    EXPECT_TRUE(zx_equal(FpXQ_mul(FpXQ_inv(x, T, p), x, T, p), zx({1})));
    // Frobenius: (3 + 5 i)^p = 3 - 5 i.
    GEN f = FpXQ_power(x, p, T, p);
    // Powering by p fixes 3 and 5, which lie in F_p, and sends i to i^3 = -i because p is 3 modulo
    // 4. FpX_modp turns -5 into p - 5 to match the reduced result.
    EXPECT_TRUE(zx_equal(f, FpX_modp(zx({3, -5}), p)));
    GEN m = Z_sub_sword(Z_sqr(p), 1);  // the order of F_q^*
    EXPECT_TRUE(zx_equal(FpXQ_power(x, m, T, p), zx({1})));
    EXPECT_TRUE(zx_equal(FpXQ_mul(FpXQ_power(x, Zw(-7), T, p), FpXQ_power(x, Zw(7), T, p), T, p),
                         zx({1})));
    EXPECT_TRUE(zx_equal(FpXQ_quot(x, x, T, p), zx({1})));
    EXPECT_TRUE(zx_equal(FpXQ_quot_pre(FpXQ_square(x, T, p), x, T, p), x));
    // The product with -x is 1, so FpXQ_inv_affine gives -1/x, not 1/x.
    EXPECT_TRUE(zx_equal(FpXQ_mul(FpXQ_inv_affine(x, T, p), FpX_neg(x, p), T, p), zx({1})));
    // In the prime field 0^0 is 0.
    EXPECT_EQ(Fq_power(gen_0, gen_0, T, p), gen_0);
    EXPECT_EQ(int_str(Fq_power(Zw(5), gen_0, T, p)), "1");
    EXPECT_EQ(int_str(Fq_times(Fq_power(Zw(3), Zw(-1), T, p), Zw(3), T, p)), "1");
    // X divides X^2 + X, so X has no inverse modulo this T.
    EXPECT_VESK_ERROR(FpXQ_inv(zx({0, 1}), zx({0, 1, 1}), p), e_MISC);
  }
  EXPECT_NE(error_text([] { FpXQ_inv(zx({0, 1}), zx({0, 1, 1}), Zw(7)); })
                .find("non invertible polynomial in FpXQ_inv"),
            std::string::npos);
  // With a null T the power is taken modulo 4 alone, where 2 is not invertible.
  EXPECT_VESK_ERROR(Fq_power(Zw(2), Zw(-1), nullptr, Zw(4)), e_INV);
}

// ---------------------------------------------------------------------------
// Polynomials over F_q.

// A random FqX of n coefficients, each of degree below d in variable 1 (T's),
// in variable 0.
static GEN random_fqx(lcg& g, long n, long d, GEN p) {
  GEN z = alloc_typed((ulong)n + 2, t_POL);
  z[1] = (long)(varn_field(0) | sign_field(1));
  for (long i = 0; i < n; i++) {
    GEN c = big_random_pol(g, d, p, 1);
    // Coefficients 1, 4, 7 and so on are cut to their constant term, a t_INT, so the code under
    // test meets both forms in one polynomial. The full polynomial is drawn first in either case,
    // so the generator advances equally.
    z[i + 2] = (long)(i % 3 == 1 ? comp(c, 2) : c);  // some integer coefficients
  }
  return z;
}

static GEN fqx_sub(GEN x, GEN y, GEN T, GEN p) {
  // Multiplying by p - 1 negates y modulo p, which turns the sum into x - y.
  return FqX_plus(x, FqX_scale(y, Z_sub_sword(p, 1), T, p), T, p);
}

class FqX : public StackTest {};

TEST_F(FqX, DivisionIdentityOnBothPaths) {
  for (const char* ps : {"7", "46337", "4294967291", kP61, kP89}) {
    GEN p = Z(ps);
    lcg g(17);
    // T is random and not tested for irreducibility. Division still makes sense as long as the
    // leading coefficient of y is invertible modulo T.
    GEN T = big_random_pol(g, 4, p, 1);  // degree 3
    for (long dy : {0L, 1L, 4L}) {
      GEN x = random_fqx(g, 9, 3, p), y = random_fqx(g, dy + 1, 3, p);
      SCOPED_TRACE(testing::Message() << ps << " dy=" << dy);
      GEN r, q = FqX_euclid_gen(x, y, T, p, &r);
      // For dy = 0 the divisor has length 3, so this forces the remainder to be the zero
      // polynomial of length 2.
      EXPECT_LT(lg(r), lg(y));
      EXPECT_TRUE(zx_equal(FqX_reduce(fqx_sub(x, FqX_prod(q, y, T, p), T, p), T, p), r));
      EXPECT_TRUE(zx_equal(FqX_remainder(x, y, T, p), r));
      EXPECT_TRUE(zx_equal(FqX_euclid(x, y, T, p, nullptr), q));
      // x * y is a multiple of y, so exact division must succeed and give x back.
      GEN e = FqX_euclid_gen(FqX_prod(x, y, T, p), y, T, p, DIV_EXACT);
      ASSERT_NE(e, nullptr);
      EXPECT_TRUE(zx_equal(e, FqX_reduce(x, T, p)));
      // A constant y divides everything, so the refusal by a null result can be expected just when
      // the remainder is nonzero.
      if (lg(r) > 2) {
        EXPECT_EQ(FqX_euclid_gen(x, y, T, p, DIV_EXACT), nullptr);
      }
    }
  }
}

TEST_F(FqX, ProductsOfIntegerCoefficientsAreOverFp) {
  for (const char* ps : {"11", kP61}) {
    GEN p = Z(ps);
    lcg g(5);
    GEN T = big_random_pol(g, 3, p, 1);
    GEN x = big_random_pol(g, 8, p), y = big_random_pol(g, 5, p);
    // Neither factor involves T's variable, so reduction modulo T changes nothing and the F_p
    // product is the reference.
    EXPECT_TRUE(zx_equal(FqX_prod(x, y, T, p), FpX_prod(x, y, p)));
    EXPECT_TRUE(zx_equal(FqX_square(x, T, p), FpX_square(x, p)));
    EXPECT_TRUE(zx_equal(FqX_prod(x, y, nullptr, p), FpX_prod(x, y, p)));
  }
}

TEST_F(FqX, GcdOnBothPaths) {
  for (const char* ps : {"46337", kP61}) {
    GEN p = Z(ps);
    lcg g(23);
    // 46337 is 1 modulo 4, so Y^2 + 1 splits there; for 2^61 - 1 it is irreducible.
    GEN T = FpX_modp(zx({1, 0, 1}, 1), p);
    GEN c = random_fqx(g, 3, 2, p), f = random_fqx(g, 5, 2, p);
    // The copy keeps f intact when the constant term of f1 is replaced. Since f1 - f = 1, a common
    // divisor of the two divides 1, and the gcd of the products is c up to a unit.
    GEN f1 = gdup(f);
    f1[2] = (long)Fq_plus(comp(f1, 2), gen_1, T, p);  // coprime to f
    GEN d = FpXQX_gcd(FqX_prod(c, f, T, p), FqX_prod(c, f1, T, p), T, p);
    EXPECT_TRUE(zx_equal(d, FqX_make_monic(FqX_reduce(c, T, p), T, p))) << ps;
  }
  // A leading coefficient that shares a factor with a reducible T.
  GEN T = zx({0, 1, 1}, 1);
  // a is YX + 1 and T is Y^2 + Y. Dividing by a needs the inverse of Y, which shares the factor Y
  // with T.
  GEN a = alloc_typed(4, t_POL);
  a[1] = (long)sign_field(1);
  a[2] = (long)gen_1;
  a[3] = (long)zx({0, 1}, 1);
  GEN b = zx({2, 1, 1});
  // The two paths report the same obstacle with different texts: the word path names FpXQX_gcd,
  // the multi-word path FpXQ_inv.
  EXPECT_NE(error_text([&] { FpXQX_gcd(b, a, T, Zw(7)); })
                .find("non-invertible polynomial in FpXQX_gcd"),
            std::string::npos);
  EXPECT_NE(error_text([&] { FpXQX_gcd(b, a, T, Z(kP61)); })
                .find("non invertible polynomial in FpXQ_inv"),
            std::string::npos);
}

TEST_F(FqX, PowersModuloSOnBothPaths) {
  for (const char* ps : {"101", kP61}) {
    GEN p = Z(ps);
    lcg g(3);
    GEN T = big_random_pol(g, 3, p, 1);
    GEN S = random_fqx(g, 4, 2, p);
    GEN x = random_fqx(g, 6, 2, p);
    // z holds x^n modulo S at the top of each pass, built by one multiplication at a time.
    // FpXQYQ_pow itself gets the unreduced x, of degree 5 against degree 3 for S.
    GEN y = FqX_remainder(x, S, T, p), z = y;
    for (long n = 1; n <= 5; n++) {
      EXPECT_TRUE(zx_equal(FpXQYQ_pow(x, Zw(n), S, T, p), z)) << ps << " n=" << n;
      z = FqX_remainder(FqX_prod(z, y, T, p), S, T, p);
    }
  }
}

TEST_F(FqX, BivariatePowersOnBothPaths) {
  for (const char* ps : {"101", kP61}) {
    GEN p = Z(ps);
    lcg g(4);
    GEN S = big_random_pol(g, 3, p, 1);  // in Y (variable 1), degree 2
    GEN T = big_random_pol(g, 4, p, 0);  // in X (variable 0), degree 3
    GEN x = random_fqx(g, 5, 2, p);
    // Reference: reduce the coefficients modulo S and then the polynomial
    // modulo T with coefficients in F_p[Y]/(S).
    auto reduce = [&](GEN a) { return FqX_remainder(a, T, S, p); };
    GEN y = reduce(x), z = y;
    for (long n = 1; n <= 4; n++) {
      // S reduces the coefficients here and T the main variable, the reverse of their roles in
      // FpXQYQ_pow.
      EXPECT_TRUE(zx_equal(FpXY_power_mod(x, Zw(n), S, T, p), z)) << ps << " n=" << n;
      z = reduce(FqX_prod(z, y, S, p));
    }
  }
}

TEST_F(FqX, RootsAndProductTrees) {
  for (const char* ps : {"11", kP61}) {
    GEN p = Z(ps);
    GEN T = zx({1, 0, 1}, 1);
    GEN a = alloc_typed(4, t_VEC);
    a[1] = (long)zx({0, 1}, 1);
    a[2] = (long)FpX_modp(zx({0, -1}, 1), p);
    a[3] = (long)Zw(3);
    // (Y - i)(Y + i)(Y - 3) = Y^3 - 3 Y^2 + Y - 3.
    GEN z = FqV_roots_to_pol(a, T, p, 0);
    EXPECT_TRUE(zx_equal(z, FpX_modp(zx({-3, 1, -3, 1}), p))) << ps;
    GEN v = alloc_typed(3, t_VEC);
    v[1] = (long)FqV_roots_to_pol(make_vec1(comp(a, 1)), T, p, 0);
    v[2] = (long)FqV_roots_to_pol(make_vec1(comp(a, 2)), T, p, 0);
    // The factors with roots i and -i multiply to X^2 + 1, so the i parts cancel and the
    // coefficients fall back into F_p.
    EXPECT_TRUE(zx_equal(FqXV_prodtree(v, T, p), zx({1, 0, 1}))) << ps;
    GEN w = alloc_typed(3, t_VEC);
    w[1] = (long)Zw(2);
    w[2] = (long)Zw(5);
    // Roots 2 and 5 have sum 7 and product 10, hence X^2 - 7X + 10.
    EXPECT_TRUE(zx_equal(FpX_from_roots(w, p, 0), FpX_modp(zx({10, -7, 1}), p)));
  }
}

TEST_F(FqX, ConversionToResidues) {
  GEN p = Zw(7), T = zx({1, 0, 1}, 1);
  EXPECT_TRUE(zx_equal(Rg_to_FpXQ(Zw(9), T, p), zx({2}, 1)));
  EXPECT_TRUE(zx_equal(Rg_to_FpXQ(zx({1, 2, 3}, 1), T, p), zx({5, 2}, 1)));  // X^2 = -1
  EXPECT_TRUE(zx_equal(Rg_to_FpXQ(make_polmod(zx({0, 1}, 1), zx({1, 0, 1}, 1)), T, p),
                       zx({0, 1}, 1)));
  // A residue modulo another polynomial is reduced modulo T.
  EXPECT_TRUE(zx_equal(Rg_to_FpXQ(make_polmod(zx({0, 0, 1}, 1), zx({0, 0, 0, 1}, 1)), T, p),
                       zx({6}, 1)));
  // A residue whose lift is an integer comes back as an integer, whereas the plain integer 9 above
  // becomes a constant polynomial.
  EXPECT_EQ(int_str(Rg_to_FpXQ(make_polmod(Zw(3), T), T, p)), "3");
  // 1 / X = -X modulo X^2 + 1.
  EXPECT_TRUE(zx_equal(Rg_to_FpXQ(make_rfrac(zx({1}, 1), zx({0, 1}, 1)), T, p), zx({0, 6}, 1)));
  // The polynomial is in variable 0 while T is in variable 1, so it is no representative modulo T.
  EXPECT_VESK_ERROR(Rg_to_FpXQ(zx({1, 1}, 0), T, p), e_TYPE);
  EXPECT_VESK_ERROR(Rg_to_FpXQ(real_one(3), T, p), e_TYPE);
  // The denominator equals T and is therefore 0 in the quotient ring.
  EXPECT_VESK_ERROR(Rg_to_FpXQ(make_rfrac(zx({1}, 1), zx({1, 0, 1}, 1)), T, p), e_MISC);
}

// The half-gcd modulo primes of several words gives Euclid's last
// remainder: common factors of several degrees, a coprime pair, equal
// degrees in both orders, and limits low enough that the recursion runs
// down to its plain steps.
TEST(FpXHalfGcd, MatchesEuclid) {
  // The limit is a global that other tests share, so each pass puts this value back.
  const long keep = FpX_hgcd_limit;
  struct gcd_case {
    const char* p;
    long da, db, dg;
  } cases[] = {{kP89, 700, 650, 0}, {kP89, 900, 500, 120}, {kP61, 600, 600, 30},
               {"1606938044258990275541962092341162602522202993782792835301611", 800, 790, 400}};
  lcg g(4711);
  for (const gcd_case& c : cases)
    for (long limit : {keep, 8L, 90L}) {
      ulong av = avma;
      GEN p = Z(c.p);
      GEN h = big_random_pol(g, c.dg + 1, p);
      GEN a = FpX_prod(big_random_pol(g, c.da - c.dg + 1, p), h, p);
      GEN b = FpX_prod(big_random_pol(g, c.db - c.dg + 1, p), h, p);
      // No degree reaches this limit, so the two reference gcds come from plain Euclid.
      FpX_hgcd_limit = LONG_MAX;
      // The results are not made monic and may differ by a constant factor between the two orders,
      // so each order has its own reference.
      GEN want = FpX_pgcd(a, b, p), want2 = FpX_pgcd(b, a, p);
      FpX_hgcd_limit = limit;
      SCOPED_TRACE(testing::Message() << "p=" << c.p << " da=" << c.da << " db=" << c.db << " limit=" << limit);
      EXPECT_TRUE(zx_equal(FpX_pgcd(a, b, p), want));
      EXPECT_TRUE(zx_equal(FpX_pgcd(b, a, p), want2));
      // The random cofactors may share a factor of their own, so the degree of h is just a lower
      // bound.
      EXPECT_GE(degpol(want), c.dg);
      FpX_hgcd_limit = keep;
      // This test has no StackTest fixture and releases the pass's objects itself; want and want2
      // are dead from here on.
      avma = av;
    }
}
