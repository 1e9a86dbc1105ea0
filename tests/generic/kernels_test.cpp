// Residues with one modulus, fractions, p-adic numbers and the products by
// i and -i.
#include "tests/generic/build.h"
#include "tests/support/support.h"

using namespace vesk;
using namespace vt;

namespace {

struct Kernels : StackGuard {};

// The result cell at the mark: the residue just below it, the modulus copy
// below that, and nothing else between the result and the mark.
TEST_F(Kernels, ResidueCellsEndAtTheMark) {
  struct Case {
    const char* N;
    const char* x;
    const char* y;
    int op;  // 0 sum, 1 product, 2 quotient
    const char* expect;
  };
  // The moduli cover one word (4294967291 is 2^32 - 5) and several words. With N - 1 standing for
  // -1, the product of two such residues is 1 and 5/(N - 1) is -5, that is N - 5 = 4294967286.
  const Case cases[] = {
      {"4294967291", "4294967290", "4294967290", 0, "4294967289"},  // the sum wraps past 2^32
      {"4294967291", "4294967290", "4294967290", 1, "1"},
      {"4294967291", "5", "4294967290", 2, "4294967286"},
      {"7", "5", "4", 0, "2"},
      {"7", "3", "2", 2, "5"},
      {"7", "3", "4", 0, "0"},
      {"18446744073709551629", "18446744073709551621", "9223372036854775907", 0,
       "9223372036854775899"},
      {"18446744073709551629", "18446744073709551621", "9223372036854775907", 1,
       "18446744073709550889"},
      {"618970019642690137449562111", "5", "3", 2, "206323339880896712483187372"},
  };
  for (const Case& c : cases) {
    ulong av = avma;
    GEN N = Zs(c.N), x = Zs(c.x), y = Zs(c.y);
    // The mark is taken after the operands are built and before the cell is allocated, so the
    // check below measures the cell, residue and modulus copy alone. Taken earlier, it would count
    // the operands as leftovers.
    ulong mark = avma;
    GEN z = alloc_typed(3, t_INTMOD);
    if (c.op == 0)
      intmod_add_into(z, N, x, y);
    else if (c.op == 1)
      intmod_mul_into(z, N, x, y);
    else
      intmod_div_into(z, N, x, y);
    EXPECT_EQ(S(comp(z, 2)), c.expect) << c.N << " " << c.op;
    EXPECT_EQ(S(comp(z, 1)), c.N);
    EXPECT_NE(comp(z, 1), N) << "the modulus is copied";
    EXPECT_TRUE(collected(mark, z)) << c.N << " " << c.op;
    GEN r = comp(z, 2);
    // A zero residue is the shared gen_0, which does not lie on the stack, so the address test
    // applies to nonzero residues only.
    if (r != gen_0) {
      EXPECT_EQ(r + lgefint(r), z) << "the residue lies just below the cell";
    }
    avma = av;
  }
}

TEST_F(Kernels, ResidueErrors) {
  GEN N = Z(6), z = alloc_typed(3, t_INTMOD);
  EXPECT_VESK_ERROR(intmod_div_into(z, N, Z(1), Z(2)), e_INV);
  // 2^64 needs three words, so this repeats the failure with a longer modulus: 6 and 2^64 share
  // the factor 2.
  GEN M = Zs("18446744073709551616");  // 2^64
  z = alloc_typed(3, t_INTMOD);
  EXPECT_VESK_ERROR(intmod_div_into(z, M, Z(1), Z(6)), e_INV);
}

TEST_F(Kernels, IntegerQuotients) {
  struct Case {
    long x, y;
    const char* expect;
  };
  // Quotients are reduced and the sign goes to the numerator: 6/-4 has gcd 2 and becomes -3/2.
  // When the denominator reduces to 1, as in 12/-4 = -3, the result is an integer.
  const Case cases[] = {{6, -4, "-3/2"}, {6, 3, "2"},   {3, 7, "3/7"},   {-6, 4, "-3/2"},
                        {0, 5, "0"},     {-9, -6, "3/2"}, {1, -4, "-1/4"}, {12, -4, "-3"}};
  for (const Case& c : cases) {
    GEN x = Z(c.x), y = Z(c.y);
    ulong av = avma;
    GEN q = int_div_frac(x, y);
    EXPECT_EQ(S(q), c.expect) << c.x << "/" << c.y;
    EXPECT_TRUE(collected(av, q));
    if (typ(q) == t_FRAC) {
      // 3/7 is already reduced, so its parts could be taken over as they are. They must be copies,
      // or the fraction would depend on the caller's operands.
      EXPECT_NE(comp(q, 1), x);
      EXPECT_NE(comp(q, 2), y);
    }
  }
}

TEST_F(Kernels, FractionSums) {
  struct Case {
    long a, b, c, d;
    const char* expect;
  };
  // Using the least common denominator does not always give lowest terms: 1/6 + 1/10 = 8/30 still
  // shares the factor 2 and has to be reduced again to 4/15.
  const Case cases[] = {
      {1, 6, 1, 3, "1/2"}, {1, 6, -1, 6, "0"},   {1, 2, 1, 2, "1"},
      {1, 6, 1, 10, "4/15"}, {5, 12, 1, 12, "1/2"}, {1, 4, 1, 12, "1/3"},
      {7, 12, 5, 18, "31/36"}, {1, 3, 1, 5, "8/15"}, {3, 8, 1, 24, "5/12"},
  };
  for (const Case& c : cases) {
    GEN x = Q(c.a, c.b), y = Q(c.c, c.d);
    ulong av = avma;
    GEN s = frac_add(x, y);
    EXPECT_EQ(S(s), c.expect) << c.a << "/" << c.b << " + " << c.c << "/" << c.d;
    EXPECT_TRUE(collected(av, s));
  }
  EXPECT_EQ(frac_add(Q(1, 6), Q(-1, 6)), gen_0);
  // 1/2^40 + 1/(3 2^40) = 1/(3 2^38)
  GEN t = Zs("1099511627776");
  GEN s = frac_add(gquotient(gen_1, t), gquotient(gen_1, gmulsg(3, t)));
  EXPECT_EQ(S(s), "1/824633720832");
}

TEST_F(Kernels, PadicSums) {
  struct Case {
    GEN x, y;
    const char* expect;
  };
  // The arguments after the prime are the valuation, the number of known digits and the unit. The
  // sum is known only up to the coarser operand: 1 + O(3^5) plus 3 + O(3^2) ends at O(3^2).
  const Case cases[] = {
      {Padic(3, 0, 5, 1), Padic(3, 0, 5, 8), "3^2 + O(3^5)"},  // two digits lost
      {Padic(3, 0, 5, 1), Padic(3, 0, 5, -1), "O(3^5)"},       // all lost
      {Padic(3, 0, 5, 1), Padic(3, 1, 1, 1), "1 + 3 + O(3^2)"},
      {Padic(3, 1, 1, 1), Padic(3, 0, 5, 1), "1 + 3 + O(3^2)"},
      {Padic(3, 0, 3, 1), zero_padic(Z(3), 2), "1 + O(3^2)"},
      {Padic(5, -1, 3, 2), Padic(5, 0, 2, 3), "2*5^-1 + 3 + O(5^2)"},
  };
  for (const Case& c : cases) {
    ulong av = avma;
    GEN s = padic_add(c.x, c.y);
    EXPECT_EQ(S(s), c.expect);
    EXPECT_TRUE(collected(av, s));
  }
  GEN z = padic_add(Padic(3, 0, 5, 1), Padic(3, 0, 5, -1));
  // When all digits cancel, the accuracy moves into the valuation: the zero is O(3^5) with no
  // digits left.
  EXPECT_EQ(valp(z), 5);
  EXPECT_EQ(precp(z), 0);
}

TEST_F(Kernels, RationalPlusPadic) {
  struct Case {
    GEN r, y;
    const char* expect;
  };
  const Case cases[] = {
      {Q(1, 3), zero_padic(Z(3), 5), "3^-1 + O(3^5)"},
      {Q(1, 2), Padic(3, 0, 3, 1), "2*3 + 3^2 + O(3^3)"},  // 3/2 = 3 * 5 mod 3^3
      {Z(9), Padic(3, 0, 2, 1), "1 + O(3^2)"},             // below the accuracy
      {Z(0), Padic(3, 0, 2, 1), "1 + O(3^2)"},
      {Z(2), Padic(3, 1, 2, 1), "2 + 3 + O(3^3)"},
  };
  for (const Case& c : cases) EXPECT_EQ(S(rational_add_padic(c.r, c.y)), c.expect);
  GEN z = rational_add_padic(Q(1, 3), zero_padic(Z(3), 5));
  // 1/3 starts at 3^-1 and the zero is known up to 3^5, so the sum has 5 - (-1) = 6 digits.
  EXPECT_EQ(valp(z), -1);
  EXPECT_EQ(precp(z), 6);
}

TEST_F(Kernels, PadicProductsAndQuotients) {
  // Valuations add, 1 - 1 = 0, and the shorter precision wins, min(3, 2) = 2. The units give 2*2 =
  // 4 = 1 + 3.
  EXPECT_EQ(S(padic_mul(Padic(3, 1, 3, 2), Padic(3, -1, 2, 2))), "1 + 3 + O(3^2)");
  EXPECT_EQ(S(padic_mul(Padic(3, 1, 3, 2), zero_padic(Z(3), 4))), "O(3^5)");
  EXPECT_VESK_ERROR(padic_mul(Padic(3, 0, 3, 1), Padic(5, 0, 3, 1)), e_OP);
  // The inverse of 2 modulo 27 is 14 = 2 + 3 + 9, since 2*14 = 28.
  EXPECT_EQ(S(padic_div(Padic(3, 0, 3, 1), Padic(3, 0, 3, 2))), "2 + 3 + 3^2 + O(3^3)");
  EXPECT_EQ(S(padic_div(zero_padic(Z(3), 4), Padic(3, 1, 3, 2))), "O(3^3)");
  // Each valuation of 30000 is accepted alone, but their sum 60000 is out of range.
  EXPECT_VESK_ERROR(padic_mul(Padic(3, 30000, 3, 1), Padic(3, 30000, 3, 1)), e_VALPOVF);
}

TEST_F(Kernels, ProductsByI) {
  EXPECT_EQ(S(mulbyI(Cx(0, 2))), "-2");  // exact zero real part: a scalar
  EXPECT_EQ(typ(mulbyI(Cx(0, 2))), t_INT);
  EXPECT_EQ(S(mulbyI(Z(3))), "3*I");
  EXPECT_EQ(S(mulbyI(Cx(1, 2))), "-2 + I");
  EXPECT_EQ(S(mulbymI(Cx(1, 2))), "2 - I");
  EXPECT_EQ(S(mulbymI(Cx(0, 5))), "5");
  EXPECT_EQ(S(mulbymI(Z(3))), "-3*I");
  // an inexact zero real part keeps the complex shape
  EXPECT_EQ(typ(mulbyI(Cx(real_zero_expo(-10), Z(2)))), t_COMPLEX);
}

}  // namespace
