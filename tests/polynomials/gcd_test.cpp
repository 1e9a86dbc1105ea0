// Contents, rational contents, exact division, the gcd and lcm of any two
// objects, the subresultant gcd and the Sylvester matrix.
#include "tests/polynomials/rgx_helpers.h"
#include "polynomials/polynomials_local.h"

namespace polytest {
namespace {

using namespace vesk;

#include "tests/polynomials/tables.inc"

class Gcd : public StackTest {};

// With two residues the modulus is the gcd of both: 9 and 12 give 3, and gcd(3, 6, 3) = 3 stays
// unreduced. With an integer the modulus is kept: gcd(8, 20, 12) = 4 modulo 20. Fractions take the
// gcd of numerators over the lcm of denominators, so 2/3 and 4/9 give 2/9. Vectors go entry by
// entry, and a polynomial meets a number through its content.
TEST_F(Gcd, ScalarTable) {
  struct {
    GEN x, y;
    const char* want;
  } cases[] = {
      {Z(12), Mod(8, 20), "Mod(4,20)"},
      {Mod(8, 20), Z(12), "Mod(4,20)"},
      {Mod(1, 2), Mod(1, 3), "Mod(0,1)"},
      {Mod(3, 9), Mod(6, 12), "Mod(3,3)"},  // not reduced
      {Mod(4, 12), Mod(6, 12), "Mod(2,12)"},
      {Q(2, 3), Q(4, 9), "2/9"},
      {Z(4), Q(6, 5), "2/5"},
      {Z(-12), Z(18), "6"},
      {Z(0), Z(-5), "5"},
      {Q(-3, 4), Z(0), "3/4"},
      {Mod(2, 6), Q(1, 5), "Mod(1,6)"},
      {make_complex(Z(3), Z(4)), Z(5), "(2+1*I)"},
      {make_complex(Z(0), Z(2)), Z(4), "2"},
      {make_vec2(Z(4), Z(6)), Z(10), "vec(2,2)"},
      {Z(10), make_col2(Z(4), Z(15)), "col(2,5)"},
      {polz({-1, 0, 1}), Z(4), "1"},
      {polz({2, 0, 4}), Z(6), "2"},
  };
  for (auto& c : cases) EXPECT_EQ(str(gcd(c.x, c.y)), c.want) << str(c.x) << ", " << str(c.y);
}

TEST_F(Gcd, RealsGiveOne) {
  GEN r = real_from_word(3, 3);
  EXPECT_EQ(str(gcd(r, Z(6))), "1");
  EXPECT_EQ(str(gcd(Z(6), r)), "1");
  EXPECT_EQ(str(gcd(r, Q(1, 2))), "1");
}

TEST_F(Gcd, Errors) {
  // 3 shares a factor with 6, so 1/3 is no residue modulo 6. The table's 1/5 works because 5 is
  // invertible there.
  EXPECT_VESK_ERROR(gcd(Mod(2, 6), Q(1, 3)), e_OP);
  EXPECT_VESK_ERROR(gcd(make_vecsmall1(3), Z(2)), e_FORBID);
  EXPECT_VESK_ERROR(gcd_flag(Z(1), Z(2), 3), e_FLAG);
}

TEST_F(Gcd, GaussianIntegers) {
  // 5 = (2+i)(2-i) and 3+4i = (2+i)^2
  EXPECT_EQ(str(cx_gcd_euclid(Z(5), make_complex(Z(3), Z(4)))), "(2+1*I)");
  // 1+i divides 2 and 3+i; the result is normalised into the first quadrant
  EXPECT_EQ(str(gcd(make_complex(Z(3), Z(1)), Z(2))), "(1+1*I)");
  // rational parts: gcd(1/2, (1+i)/3) = gcd(3, 2+2i) / 6 = 1/6
  EXPECT_EQ(str(gcd(Q(1, 2), make_complex(Q(1, 3), Q(1, 3)))), "1/6");
}

TEST_F(Gcd, RationalPolynomialsBySubresultants) {
  // The subresultant gcd itself: srgcd hands rational polynomials to the
  // multimodular gcd.
  for (const auto& row : kGcdQx) {
    GEN a = parse(row[0]), b = parse(row[1]);
    GEN g = polyi::srgcd_subresultant(a, b);
    // A gcd over Q is fixed only up to a constant factor, so it is made monic before it is
    // compared with the third string of the row.
    EXPECT_EQ(str(monic_deep(g)), row[2]) << row[0] << " , " << row[1];
  }
}

TEST_F(Gcd, BivariateRationalPolynomials) {
  // The contents are univariate rational gcds (multimodular).  A gcd that
  // lies in the second variable alone is still a polynomial in x, of
  // degree 0.
  for (const auto& row : kGcdQxy) {
    GEN a = parse(row[0]), b = parse(row[1]);
    GEN g = gcd(a, b);
    EXPECT_EQ(str(monic_deep(g)), row[2]) << row[0] << " , " << row[1];
    // the gcd divides both
    EXPECT_TRUE(poldivides(a, g, nullptr)) << str(g);
    // Together with the check on a, this catches a wrong gcd even if the expected string were
    // wrong in the same way. The null third argument asks for no quotient.
    EXPECT_TRUE(poldivides(b, g, nullptr)) << str(g);
  }
}

TEST_F(Gcd, MonomialShortcutAndTrivialCases) {
  // srgcd(6x^3, 8x^2 + 4x) = gcd(6, 4) x^min(3, 1)
  EXPECT_EQ(str(srgcd(polz({0, 0, 0, 6}), polz({0, 4, 8}))), "[0,2]");
  EXPECT_EQ(str(srgcd(polz({0, 4, 8}), polz({0, 0, 0, 6}))), "[0,2]");
  // gcd(3, 6) = 3 and min(2, 3) = 2 give 3x^2; the sign of -3 is dropped.
  EXPECT_EQ(str(srgcd(polz({0, 0, -3}), polz({0, 0, 0, 6}))), "[0,0,3]");
  GEN p = polz({1, 1});
  EXPECT_EQ(str(srgcd(p, zero_pol(0))), "[1,1]");
  EXPECT_EQ(str(srgcd(zero_pol(0), p)), "[1,1]");
  EXPECT_EQ(str(srgcd(p, Z(3))), "1");
  // Polynomials in different variables are constants to one another, so just the content of x + 1,
  // which is 1, can be shared.
  EXPECT_EQ(str(srgcd(p, polz({1, 1}, 1))), "1");
  EXPECT_VESK_ERROR(srgcd(p, make_vec1(p)), e_TYPE);
}

TEST_F(Gcd, GaussianPolynomialsBySubresultants) {
  // coefficients in Z[i] are exact but not rational: the subresultant path.
  GEN i = make_complex(Z(0), Z(1));
  GEN xpi = pol({i, Z(1)});                  // x + i
  GEN a = gtimes(xpi, polz({1, 2}));         // (x + i)(2x + 1)
  GEN b = gtimes(xpi, polz({-3, 0, 1}));     // (x + i)(x^2 - 3)
  GEN g = gcd(a, b);
  // 2x + 1 and x^2 - 3 have no common root, so x + i is the whole gcd, up to the constant that
  // monic_deep removes.
  EXPECT_EQ(str(monic_deep(g)), str(xpi));
}

TEST_F(Gcd, InexactCoefficientsByPlainRemainders) {
  // x^2 - 1 and x^2 - 2x + 1.0: the gcd is a multiple of x - 1
  GEN one = real_from_word(1, 4);
  GEN a = polz({-1, 0, 1});
  GEN b = pol({one, Z(-2), Z(1)});
  GEN g = gcd(a, b);
  ASSERT_EQ(typ(g), t_POL);
  ASSERT_EQ(lg(g), 4) << str(g);
  // The scale of an inexact gcd is not fixed, so the test looks at the root instead: for a linear
  // polynomial, coefficients that sum to zero mean a root at 1.
  EXPECT_TRUE(gtestzero(gplus(comp(g, 2), comp(g, 3))));
  EXPECT_GT(gsigne(comp(g, 3)), 0);
  // with an integer-mod coefficient
  GEN c = pol({Mod(6, 7), Mod(0, 7), Mod(1, 7)});  // x^2 - 1 mod 7
  // Modulo 7 the first polynomial is (x - 1)(x + 1), so this second one divides it and is the gcd.
  GEN d = pol({Mod(1, 7), Mod(1, 7)});             // x + 1 mod 7
  EXPECT_EQ(str(monic_deep(gcd(c, d))), "[Mod(1,7),Mod(1,7)]");
}

TEST_F(Gcd, PadicNumbers) {
  // 18 + O(3^5): valuation 2
  GEN p = alloc_typed(5, t_PADIC);
  // Word 1 packs the precision of 3 digits with the valuation 2. The words after it hold the prime
  // 3, the modulus 3^3 = 27 and the unit 2, so the value is 3^2 * 2 with an error of order
  // 3^(2+3).
  p[1] = (long)(((ulong)3 << PRECP_SHIFT) | valp_field(2));
  p[2] = (long)Z(3);
  p[3] = (long)Z(27);
  p[4] = (long)Z(2);
  // Only the power of 3 counts: 12 has valuation 1 and p has 2, so the smaller gives 3. For 27, of
  // valuation 3, the 2 of p decides and the answer is 9.
  EXPECT_EQ(str(gcd(Z(12), p)), "3");
  EXPECT_EQ(str(gcd(Z(27), p)), "9");
  EXPECT_EQ(str(gcd(p, p)), "9");
}

TEST_F(Gcd, ResiduesAndRationalFunctions) {
  GEN T = polz({1, 0, 1});
  // x is invertible modulo x^2 + 1, so a gcd with it is the unit residue 1.
  GEN m = make_polmod(X(), T);
  EXPECT_EQ(str(gcd(m, m)), "Mod([1],[1,0,1])");
  EXPECT_EQ(str(gcd(m, polz({0, 0, 1}))), "Mod([1],[1,0,1])");
  // a polynomial in a variable of higher priority than the modulus's
  GEN mt = make_polmod(X(1), polz({1, 0, 1}, 1));
  EXPECT_EQ(str(gcd(mt, polz({0, 2}))), "1");  // gcd(content(2x), Mod(y, y^2 + 1))
  // gcd(1/x, 1/x^2) = 1/x^2, built without reduction
  GEN f = make_rfrac(Z(1), X()), g = make_rfrac(Z(1), polz({0, 0, 1}));
  EXPECT_EQ(str(gcd(f, g)), "1/[0,0,1]");
  // gcd(2, 4/x) = 2/x
  EXPECT_EQ(str(gcd(Z(2), make_rfrac(Z(4), X()))), "2/[0,1]");
}

class Lcm : public StackTest {};

TEST_F(Lcm, Table) {
  EXPECT_EQ(str(lcm(Z(-4), Z(6))), "12");
  EXPECT_EQ(str(lcm(Z(0), Z(6))), "0");
  // The lcm of numerators goes over the gcd of denominators: 4 over 3. The product with the gcd
  // 2/9 is 8/27, the product of the arguments.
  EXPECT_EQ(str(lcm(Q(2, 3), Q(4, 9))), "4/3");
  // An empty vector gives 1, the neutral value for an lcm.
  EXPECT_EQ(str(lcm_vector(alloc_typed(1, t_VEC), nullptr)), "1");
  // A single entry is still normalised: 1 - x becomes x - 1, with a positive leading coefficient,
  // just as -5 becomes 5.
  EXPECT_EQ(str(lcm_vector(make_vec1(polz({1, -1})), nullptr)), "[-1,1]");
  EXPECT_EQ(str(lcm_vector(make_vec1(Z(-5)), nullptr)), "5");
  EXPECT_EQ(str(lcm_vector(make_vec3(Z(2), Z(3), Z(4)), nullptr)), "12");
  // The second argument adds its entries to the first: lcm(4, 6) = 12, then lcm(12, 10) = 60. A
  // column and a row may be mixed.
  EXPECT_EQ(str(lcm_vector(make_col2(Z(4), Z(6)), make_vec1(Z(10)))), "60");
  GEN M = make_mat2(make_col2(Z(2), Z(3)), make_col2(Z(4), Z(10)));
  // A matrix is refused as the list itself but accepted as an entry of one, where its entries 2,
  // 3, 4 and 10 are folded into 60.
  EXPECT_VESK_ERROR(lcm_vector(M, nullptr), e_TYPE);
  EXPECT_EQ(str(lcm_vector(make_vec1(M), nullptr)), "60");
  EXPECT_EQ(str(lcm_pair(M, Z(7))), "420");
  // lcm keeps the shape of a vector and works entry by entry, whereas lcm_pair folds M into a
  // single number.
  EXPECT_EQ(str(lcm(make_vec2(Z(2), Z(3)), Z(4))), "vec(4,12)");
}

class Content : public StackTest {};

// Nested objects are handled from the inside out: the content 2 of (6, 4) meets 9 and gives 1, or
// meets 8 and gives 2. For a rational function the content of the numerator is divided by that of
// the denominator, so (4 + 2x)/(3 + 3x) gives 2/3. An empty vector has content 1, a zero
// polynomial 0.
TEST_F(Content, Table) {
  struct {
    GEN x;
    const char* want;
  } cases[] = {
      {make_vec2(Z(6), Z(4)), "2"},
      {make_mat1(make_col2(Z(6), Z(4))), "2"},
      {make_mat2(make_col1(Z(6)), make_col1(Z(4))), "2"},  // one row
      {make_mat2(make_col2(Z(6), Z(8)), make_col2(Z(4), Z(10))), "2"},
      {pol({Q(4, 9), Q(2, 3)}), "2/9"},
      {polz({-6, 0, -9}), "3"},
      {make_vec2(make_vec2(Z(6), Z(4)), Z(9)), "1"},
      {make_vec2(make_vec2(Z(6), Z(4)), Z(8)), "2"},
      {alloc_typed(1, t_VEC), "1"},
      {zero_pol(0), "0"},
      {Z(-7), "7"},
      {Q(-2, 3), "2/3"},
      {pol({Mod(2, 6), Mod(4, 6)}), "1"},
      {pol({polz({0, 2}, 1), polz({0, 0, 4}, 1)}), "[0,2]"},  // 2y + 4y^2 x
      {make_rfrac(polz({4, 2}), polz({3, 3})), "2/3"},
      {make_rfrac(Z(4), polz({3, 6})), "4/3"},
  };
  for (auto& c : cases) EXPECT_EQ(str(content(c.x)), c.want) << str(c.x);
  // This is 2^-1 as a real; one inexact coefficient is enough to make the content 1.
  GEN half = real_pow2(-1, 3);
  EXPECT_EQ(str(content(pol({half, Z(1)}))), "1");  // x + 0.5
  EXPECT_VESK_ERROR(content(make_vecsmall1(2)), e_TYPE);
}

TEST_F(Content, RationalContents) {
  GEN x = pol({Q(1, 2), Q(1, 3)});
  // The denominators 2, 2, 3 and 1 are gathered through the nested polynomial, and their lcm is 6.
  EXPECT_EQ(str(Q_denom(make_vec3(Q(1, 2), x, Z(5)))), "6");
  EXPECT_EQ(str(Q_content(make_vec2(Q(2, 3), Q(-4, 9)))), "2/9");
  EXPECT_EQ(str(Q_content(zero_pol(0))), "0");
  EXPECT_EQ(str(Q_muli_to_int(x, Z(6))), "[3,2]");
  // Divides by 2 and multiplies by 3: 4 becomes 6 and 6 becomes 9, the same as dividing by 2/3.
  EXPECT_EQ(str(Q_divmuli_to_int(polz({4, 6}), Z(2), Z(3))), "[6,9]");
  EXPECT_EQ(str(Q_div_to_int(polz({4, 6}), Q(2, 3))), "[6,9]");
  EXPECT_EQ(str(Q_div_to_int(pol({Q(1, 3), Q(2, 3)}), Q(1, 3))), "[1,2]");
  GEN d;
  EXPECT_EQ(str(Q_kill_denom(x, &d)), "[3,2]");
  EXPECT_EQ(str(d), "6");
  GEN y = polz({1, 2});
  // With nothing to clear, the argument itself comes back and the denominator is reported as null,
  // so a caller must test d before using it. Q_split_content follows the same convention for a
  // content of 1.
  EXPECT_EQ(Q_kill_denom(y, &d), y);
  EXPECT_EQ(d, nullptr);
  GEN c;
  EXPECT_EQ(str(Q_split_content(pol({Q(4, 9), Q(2, 3)}), &c)), "[2,3]");
  EXPECT_EQ(str(c), "2/9");
  EXPECT_EQ(Q_split_content(y, &c), y);
  EXPECT_EQ(c, nullptr);
  EXPECT_EQ(str(Q_strip_content(make_vec2(Z(6), Z(-4)))), "vec(3,-2)");
  // Just the representative is multiplied, 1/2 + x to 1 + 2x; the modulus stays as it is.
  EXPECT_EQ(str(Q_muli_to_int(make_polmod(pol({Q(1, 2), Z(1)}), polz({1, 0, 1})), Z(2))),
            "Mod([1,2],[1,0,1])");
  EXPECT_VESK_ERROR(Q_denom(Mod(1, 3)), e_TYPE);
  EXPECT_VESK_ERROR(Q_content(Mod(1, 3)), e_TYPE);
  EXPECT_VESK_ERROR(Q_muli_to_int(x, Q(1, 2)), e_TYPE);
  EXPECT_VESK_ERROR(Q_div_to_int(x, Mod(1, 3)), e_TYPE);
}

TEST_F(Content, ExactDivision) {
  GEN six = Z(6);
  // Division by gen_1 returns the same object, not a copy.
  EXPECT_EQ(gdivexact(six, gen_1), six);
  EXPECT_EQ(str(gdivexact(polz({-1, 0, 1}), polz({-1, 1}))), "[1,1]");
  EXPECT_EQ(str(gdivexact(Z(12), Z(-4))), "-3");
  EXPECT_EQ(str(gdivexact(polz({6, 9}), Z(3))), "[2,3]");
  EXPECT_EQ(str(gdivexact(make_vec2(Z(6), Z(9)), Z(3))), "vec(2,3)");
  EXPECT_EQ(str(gdivexact(Mod(4, 7), Mod(2, 7))), "Mod(2,7)");
  // a case without a rule falls back to the quotient (no error)
  EXPECT_EQ(str(gdivexact(Q(1, 2), Z(3))), "1/6");
}

TEST_F(Content, GcdWithZero) {
  EXPECT_EQ(str(gcd_with_zero(Z(-4))), "4");
  EXPECT_EQ(str(gcd_with_zero(real_from_word(2, 3))), "1");
  EXPECT_EQ(str(gcd(gen_0, Q(-1, 3))), "1/3");
  GEN p = polz({2, 4});
  GEN g = gcd_with_zero(p);
  EXPECT_EQ(str(g), "[2,4]");
  // The content 2 is left in, and the result is a new object even though its value equals p.
  EXPECT_NE(g, p);
}

class Sylvester : public StackTest {};

TEST_F(Sylvester, MatrixAndTrivialResultants) {
  // Degrees 2 and 1 give a matrix of size 3: one column for x^2 + 1 and two shifted columns for x
  // + 1.
  GEN M = polsylvestermatrix(polz({1, 0, 1}), polz({1, 1}));
  EXPECT_EQ(str(M), "mat(col(1,0,1),col(1,1,0),col(0,1,1))");
  EXPECT_VESK_ERROR(polsylvestermatrix(Z(1), polz({1, 1})), e_TYPE);
  EXPECT_VESK_ERROR(polsylvestermatrix(polz({1, 1}, 1), polz({1, 1})), e_MISC);
  EXPECT_EQ(resultant_trivial(gen_0, polz({1, 1})), gen_0);
  // The resultant of a constant with a polynomial of degree n is the constant to the power n, here
  // 2^3. Two constants give 1, the empty product.
  EXPECT_EQ(str(resultant_trivial(Z(2), polz({1, 0, 0, 1}))), "8");
  EXPECT_EQ(str(resultant_trivial(Z(2), Z(3))), "1");
  // y is a constant with respect to x, so the result is y to the degree 2 of x^2 + 1.
  EXPECT_EQ(str(resultant_trivial(polz({1, 0, 1}), polz({0, 1}, 1))), "[0,0,1]");
  // Two nonconstant polynomials in the same variable are not settled here, and null tells the
  // caller to compute the resultant.
  EXPECT_EQ(resultant_trivial(polz({1, 0, 1}), polz({0, 1})), nullptr);
  // a series or a vector has no resultant
  EXPECT_VESK_ERROR(resultant_trivial(Z(2), make_vec1(Z(1))), e_TYPE);
  GEN r = revpol_coeffs(polz({1, 2, 3}));
  // The array is indexed from 0 without header words, leading coefficient first.
  EXPECT_EQ(str((GEN)r[0]), "3");
  EXPECT_EQ(str((GEN)r[2]), "1");
}

}  // namespace
}  // namespace polytest
