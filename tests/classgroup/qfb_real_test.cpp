// Real forms, prime forms, Cornacchia and qfbsolve.  Cornacchia's two forms
// are checked against a brute-force search over every prime p < 400 and
// every d < 120.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "classgroup/classgroup.h"
#include "generic/generic.h"
#include "kernel/kernel.h"
#include "transcendental/transcendental.h"
#include "runtime/runtime.h"
#include "tests/support/support.h"

using namespace vesk;
using testsupport::text_of;

namespace {

struct QfbReal : testsupport::StackTest {};

bool is_prime_small(long n) {
  if (n < 2) return false;
  for (long q = 2; q * q <= n; q++)
    if (n % q == 0) return false;
  return true;
}

// Whether x^2 + d y^2 = n has a solution in non-negative integers.
bool represents(long d, long n) {
  for (long y = 0; d * y * y <= n; y++) {
    long r = n - d * y * y, x = 0;
    while (x * x < r) x++;
    if (x * x == r) return true;
  }
  return false;
}

// Runs f(d, p) for every prime p < 400 and d < 120 (d restricted to 0 and 3
// mod 4 for the 4p form) and compares with the brute-force search.
template <class F>
void check_against_search(F f, long mult, bool four_p) {
  for (long p = 2; p < 400; p++) {
    if (!is_prime_small(p)) continue;
    for (long d = 1; d < 120; d++) {
      if (four_p && (d % 4 == 1 || d % 4 == 2)) continue;
      ulong av = avma;
      GEN x, y;
      long found = f(int_from_word(d), int_from_word(p), &x, &y);
      long want = represents(d, mult * p);
      ASSERT_EQ(found, (long)want) << "d = " << d << ", p = " << p;
      if (found) {
        long X = int_to_word(x), Y = int_to_word(y);
        EXPECT_EQ(X * X + d * Y * Y, mult * p) << "d = " << d << ", p = " << p;
        EXPECT_GE(X, 0);
        EXPECT_GE(Y, 0);
      }
      avma = av;
    }
  }
}

TEST_F(QfbReal, CornacchiaAgainstSearch) {
  check_against_search(cornacchia, 1, false);
}

TEST_F(QfbReal, Cornacchia4pAgainstSearch) {
  check_against_search(cornacchia_4p, 4, true);
}

TEST_F(QfbReal, CornacchiaSmallCases) {
  GEN x, y;
  ASSERT_EQ(cornacchia(int_from_word(1), int_from_word(5), &x, &y), 1);
  EXPECT_EQ(int_to_word(x), 2);
  EXPECT_EQ(int_to_word(y), 1);
  // d = p: (0, 1); d > p: none
  ASSERT_EQ(cornacchia(int_from_word(7), int_from_word(7), &x, &y), 1);
  EXPECT_EQ(int_to_word(x), 0);
  EXPECT_EQ(int_to_word(y), 1);
  EXPECT_EQ(cornacchia(int_from_word(11), int_from_word(7), &x, &y), 0);
  // x^2 + 8 y^2 = 8 is (0, 1)
  ASSERT_EQ(cornacchia_4p(int_from_word(8), int_from_word(2), &x, &y), 1);
  EXPECT_EQ(int_to_word(x), 0);
  EXPECT_EQ(int_to_word(y), 1);
}

TEST_F(QfbReal, CornacchiaLargePrime) {
  // Multi-word primes: 2^127 - 1 = 3 mod 4 is not a sum of two squares,
  // 10^20 + 129 = 1 mod 4 is (both prime, checked with sympy).
  GEN p = testsupport::int_from_dec("170141183460469231731687303715884105727");
  GEN x, y;
  EXPECT_EQ(cornacchia(gen_1, p, &x, &y), 0);
  p = testsupport::int_from_dec("100000000000000000129");
  ASSERT_EQ(cornacchia(gen_1, p, &x, &y), 1);
  EXPECT_TRUE(Z_equal(Z_add(Z_sqr(x), Z_sqr(y)), p));
}

TEST_F(QfbReal, CornacchiaErrors) {
  GEN x, y;
  EXPECT_VESK_ERROR(cornacchia(gen_0, int_from_word(5), &x, &y), e_MISC);
  EXPECT_VESK_ERROR(cornacchia(int_from_word(-3), int_from_word(5), &x, &y), e_MISC);
  EXPECT_VESK_ERROR(cornacchia(gen_1, real_one(3), &x, &y), e_TYPE);
  EXPECT_VESK_ERROR(cornacchia_4p(int_from_word(5), int_from_word(7), &x, &y), e_MISC);
  EXPECT_VESK_ERROR(cornacchia_4p(int_from_word(6), int_from_word(7), &x, &y), e_MISC);
}

GEN I(long n) { return int_from_word(n); }
GEN rform(long a, long b, long c, GEN d) { return Qfb(I(a), I(b), I(c), d, 4); }

bool same_abc(GEN x, GEN y) {
  for (long i = 1; i <= 3; i++)
    if (!Z_equal(comp(x, i), comp(y, i))) return false;
  return true;
}

// x and y agree to 50 bits (distances of four-word reals)
bool close(GEN x, GEN y) {
  GEN d = gminus(x, y);
  return !sgn(d) || expo(d) < std::max(expo(x), -10L) - 50;
}

// Reduced real forms are not unique: x and y are the same class with
// consistent distances when rho steps from one reach the other with the
// other's distance.
bool same_place(GEN x, GEN y) {
  for (int dir = 0; dir < 2; dir++) {
    GEN f = dir ? y : x, g = dir ? x : y;
    for (int i = 0; i < 200; i++) {
      // the first meeting may be a whole cycle (a regulator) away
      if (same_abc(f, g) && close(comp(f, 4), comp(g, 4))) return true;
      f = rhoreal(f);
    }
  }
  return false;
}

TEST_F(QfbReal, ReductionFlags) {
  GEN x = rform(3, 103, 7, nullptr);  // D = 10525, far from reduced
  GEN r0 = qfbred(x, 0, nullptr, nullptr, nullptr);
  GEN r2 = qfbred(x, 2, nullptr, nullptr, nullptr);
  EXPECT_TRUE(same_abc(r0, r2));
  EXPECT_EQ(sgn(comp(r2, 4)), 0);
  EXPECT_GT(sgn(comp(r0, 4)), 0);
  EXPECT_TRUE(Z_equal(qfb_discr(r0), qfb_discr(x)));
  // a reduced form is kept with its distance; flag 1 always takes a step
  GEN again = qfbred(r0, 0, nullptr, nullptr, nullptr);
  EXPECT_EQ(text_of(again), text_of(r0));
  GEN s1 = qfbred(r0, 1, nullptr, nullptr, nullptr);
  EXPECT_FALSE(same_abc(s1, r0));
  GEN s3 = qfbred(r0, 3, nullptr, nullptr, nullptr);
  EXPECT_TRUE(same_abc(s1, s3));
  EXPECT_TRUE(gtestequal(comp(s3, 4), comp(r0, 4)));
  // given D and isqrtD give the same answer; wrong ones are refused
  GEN D = I(10525), s = I(102);
  EXPECT_EQ(text_of(qfbred(x, 0, D, s, nullptr)), text_of(r0));
  EXPECT_EQ(text_of(redrealnod(x, s)), text_of(r2));
  EXPECT_VESK_ERROR(qfbred(x, 0, I(10529), nullptr, nullptr), e_MISC);
  EXPECT_VESK_ERROR(qfbred(x, 2, nullptr, I(101), nullptr), e_MISC);
  EXPECT_VESK_ERROR(qfbred(x, 0, ghalf, nullptr, nullptr), 33);
  EXPECT_VESK_ERROR(qfbred(x, 0, nullptr, nullptr, gen_1), 33);
  EXPECT_VESK_ERROR(qfbred(rform(1, 3, 1, nullptr), 4, nullptr, nullptr, nullptr), e_FLAG);
  EXPECT_VESK_ERROR(redreal(I(3)), e_MISC);
  // a form of square discriminant reaches c = 0
  EXPECT_VESK_ERROR(redreal(rform(1, 3, 2, nullptr)), e_MISC);
}

TEST_F(QfbReal, DistanceOfOneStep) {
  // [a, b, c] -> [c, b1, c1] adds log|(b + sqrt D)/(b - sqrt D)|/2
  GEN x = rform(3, 17, -5, nullptr);  // D = 349
  GEN y = rhoreal(x);
  GEN sq = gsqrt(I(349), 4);
  GEN want = gmul2n(glog(gabs(gquotient(gplus(I(17), sq), gminus(I(17), sq)), 4), 4), -1);
  EXPECT_TRUE(close(comp(y, 4), want));
  EXPECT_TRUE(same_abc(y, rform(-5, 13, 9, nullptr)));
}

TEST_F(QfbReal, CompositionAndPowers) {
  GEN x = rform(3, 17, -5, real_from_word(1, 4));
  GEN one = qfr_unit(x);
  EXPECT_TRUE(Z_equal(qfb_discr(one), I(349)));
  EXPECT_VESK_ERROR(qfr_compose(x, rform(2, 1, -3, nullptr), 0), e_MISC);
  // x^(m+n) = x^m x^n, forms and distances, across exponents that carry
  // the factor's exponent past 2^22 many times
  const char* ns[] = {"2", "5", "40", "2147483648", "1099511627776"};
  for (const char* e : ns) {
    GEN n = testsupport::int_from_dec(e);
    GEN a = gpow_Z(x, Z_add_sword(n, 1)), b = gtimes(gpow_Z(x, n), x);
    EXPECT_TRUE(same_place(a, b)) << e << " " << text_of(a) << " " << text_of(b);
  }
  // the inverse direction: distances falling past -2^22 bits of the factor
  for (const char* e : ns) {
    GEN n = Z_neg_copy(testsupport::int_from_dec(e));
    GEN a = gpow_Z(x, Z_sub_sword(n, 1)), b = gtimes(gpow_Z(x, n), inverse(x));
    EXPECT_TRUE(same_place(a, b)) << "-" << e << " " << text_of(a) << " " << text_of(b);
  }
  // small powers against repeated products
  GEN acc = x;
  for (long n = 2; n < 8; n++) {
    acc = gtimes(acc, x);
    GEN p = gpow_word(x, n);
    EXPECT_TRUE(same_place(acc, p)) << n;
  }
  // inverse: x / x has the principal form's cycle, and x * x^-1 too
  GEN q = gquotient(x, x);
  EXPECT_TRUE(Z_equal(qfb_discr(q), I(349)));
  GEN raw = powrealraw(x, 3), raw2 = comprealraw(comprealraw(x, x), x);
  EXPECT_TRUE(same_abc(raw, raw2));
  GEN inv = powrealraw(x, -1);
  EXPECT_TRUE(same_abc(inv, rform(3, -17, -5, nullptr)));
  EXPECT_TRUE(gtestequal(comp(inv, 4), negation(comp(x, 4))));
  EXPECT_VESK_ERROR(powrealraw(I(3), 2), e_MISC);
}

TEST_F(QfbReal, PrimeForms) {
  EXPECT_EQ(text_of(qfbprimeform(I(-7), I(2), 3)), "Qfb(2, 1, 1)");
  EXPECT_EQ(text_of(qfbprimeform(I(-4), I(2), 3)), "Qfb(2, 2, 1)");
  EXPECT_EQ(text_of(qfbprimeform(I(5), I(-1), 3)), "Qfb(-1, 1, 1, 0.E-9)");
  EXPECT_EQ(text_of(qfbprimeform(I(-23), I(1), 3)), "Qfb(1, 1, 6)");
  EXPECT_EQ(text_of(qfbprimeform(I(-23), I(3), 3)), "Qfb(3, 1, 2)");
  EXPECT_EQ(text_of(qfbprimeform(I(349), I(-3), 3)), "Qfb(-3, 1, 29, 0.E-9)");
  EXPECT_VESK_ERROR(qfbprimeform(I(-3), I(2), 3), 51);
  EXPECT_VESK_ERROR(qfbprimeform(I(-3), I(-5), 3), e_IMPL);
  EXPECT_VESK_ERROR(qfbprimeform(I(-3), gen_0, 3), 33);
  EXPECT_VESK_ERROR(qfbprimeform(I(-6), I(5), 3), e_MISC);
  // a prime of several words with (-23/p) = 1 (sympy)
  GEN p = testsupport::int_from_dec("100000000000000000151");
  GEN D = I(-23);
  GEN f = qfbprimeform(D, p, 3);
  EXPECT_TRUE(Z_equal(comp(f, 1), p));
  EXPECT_TRUE(Z_equal(qfb_discr(f), D));
}

TEST_F(QfbReal, Solve) {
  EXPECT_EQ(text_of(qfbsolve(Qfb(I(1), I(0), I(1), nullptr, 3), I(3))), "0");
  EXPECT_EQ(text_of(qfbsolve(Qfb(I(1), I(0), I(1), nullptr, 3), I(5))), "[2, 1]");
  EXPECT_VESK_ERROR(qfbsolve(Qfb(I(1), I(0), I(1), nullptr, 3), ghalf), e_TYPE);
}

}  // namespace
