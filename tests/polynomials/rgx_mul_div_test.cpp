// Products, squares, Euclidean division in every mode, pseudo-division and
// arithmetic modulo a polynomial.
#include "tests/polynomials/rgx_helpers.h"
#include "polynomials/polynomials_local.h"

namespace polytest {
namespace {

using namespace vesk;

#include "tests/polynomials/tables.inc"

class Products : public StackTest {};

TEST_F(Products, AgainstFractionConvolutionAroundTheCutoffs) {
  for (const auto& row : kProducts) {
    GEN a = parse(row[0]), b = parse(row[1]);
    EXPECT_EQ(str(RgX_prod(a, b)), row[2]) << row[0] << " * " << row[1];
    EXPECT_EQ(str(RgX_prod(b, a)), row[2]) << row[1] << " * " << row[0];
  }
}

TEST_F(Products, SquaresAgainstFractionConvolution) {
  for (const auto& row : kSquares) {
    GEN a = parse(row[0]);
    EXPECT_EQ(str(RgX_square(a)), row[1]) << row[0];
  }
}

TEST_F(Products, SchoolbookAndKaratsubaAgree) {
  // The same operands under cut-offs that force each method.
  for (const auto& row : kProducts) {
    GEN a = parse(row[0]), b = parse(row[1]);
    long saved = RgX_kara_mul_limit, saved_sqr = RgX_kara_sqr_limit;
    RgX_kara_mul_limit = 1000000;
    RgX_kara_sqr_limit = 1000000;
    std::string school = str(RgX_prod(a, b)), school_sqr = str(RgX_square(a));
    RgX_kara_mul_limit = 2;
    RgX_kara_sqr_limit = 2;
    std::string kara = str(RgX_prod(a, b)), kara_sqr = str(RgX_square(a));
    RgX_kara_mul_limit = saved;
    RgX_kara_sqr_limit = saved_sqr;
    EXPECT_EQ(school, kara);
    EXPECT_EQ(school, row[2]);
    EXPECT_EQ(school_sqr, kara_sqr);
  }
}

TEST_F(Products, LowExactZerosComeBackAsTheUniversalZero) {
  GEN x3 = polz({0, 0, 0, 1}), x3p1 = polz({1, 0, 0, 1});
  GEN z = RgX_prod(x3, x3p1);
  ASSERT_EQ(lg(z), 9);  // x^6 + x^3
  for (long i = 2; i < 5; i++) EXPECT_EQ(comp(z, i), gen_0) << i;
  EXPECT_EQ(str(z), "[0,0,0,1,0,0,1]");
  GEN s = RgX_square(x3);
  ASSERT_EQ(lg(s), 9);
  for (long i = 2; i < 8; i++) EXPECT_EQ(comp(s, i), gen_0) << i;
  // Many low zeros on both sides, above the cut-off.
  GEN big = RgX_xshift(parse(kProducts[1][0]), 25);
  GEN p = RgX_prod(big, RgX_xshift(parse(kProducts[1][1]), 30));
  for (long i = 2; i < 57; i++) EXPECT_EQ(comp(p, i), gen_0) << i;
  EXPECT_EQ(str(RgX_xshift(p, -55)), kProducts[1][2]);
}

TEST_F(Products, OnlyExactZeroCoefficientsGiveTheZeroPolynomial) {
  GEN z = alloc_typed(5, t_POL);  // three exact zeros, not normalised
  z[1] = (long)sign_field(1);
  z[2] = z[3] = z[4] = (long)gen_0;
  EXPECT_EQ(lg(RgX_kara_mul(z + 2, z + 2, 3, 3)), 2);
  EXPECT_EQ(lg(RgX_kara_sqr(z + 2, 3)), 2);
  EXPECT_EQ(lg(RgX_prod(z, polz({1, 2, 3}))), 2);
}

TEST_F(Products, KernelsWorkOnSubArrays) {
  GEN a = polz({5, 1, 2, 3, 9}), b = polz({7, 1, 1});
  // (1 + 2x + 3x^2)(1 + x)
  EXPECT_EQ(str(RgX_kara_mul(a + 3, b + 3, 3, 2)), "[1,3,5,3]");
  EXPECT_EQ(varn(RgX_prod(polz({1, 1}, 3), polz({1, 1}, 3))), 3);
}

TEST_F(Products, AddShift) {
  GEN x = polz({1, 2}), y = polz({5, 6, 7});
  EXPECT_EQ(str(RgX_addshift(x, y, 2)), "[5,6,8,2]");
  EXPECT_EQ(str(RgX_addshift(x, y, 0)), "[6,8,7]");
  GEN zero = zero_pol(0);
  EXPECT_EQ(RgX_addshift(zero, y, 3), y);
  GEN c = RgX_addshift_copy(zero, y, 3);
  EXPECT_NE(c, y);
  EXPECT_EQ(str(c), "[5,6,7]");
  EXPECT_EQ(varn(RgX_addshift_var(polz({1}, 2), polz({1}, 2), 1)), 2);
  // x^3 - 1 as x X^3 + (-x) with x = 1: cancellation leaves no exact zero on top
  EXPECT_EQ(str(RgX_addshift(polz({1, 1}), polz({-1, -1}), 0)), "[0]");
}

TEST_F(Products, SmallIntegerMatrices) {
  GEN M = alloc_typed(3, t_MAT);  // columns [1/2, x], [3, 4]
  M[1] = (long)make_col2(Q(1, 2), X());
  M[2] = (long)make_col2(Z(3), Z(4));
  GEN c = make_vecsmall2(2, 0);
  EXPECT_EQ(str(RgM_times_col(M, c)), "col(1,[0,2])");
  GEN B = alloc_typed(2, t_MAT);
  B[1] = (long)make_vecsmall2(0, -1);
  EXPECT_EQ(str(RgM_prod(M, B)), "mat(col(-3,-4))");
  GEN v = make_vec2(Z(2), Q(1, 3));
  EXPECT_EQ(str(RgV_dot_col(v, make_vecsmall2(3, 3))), "7");
  GEN B2 = alloc_typed(3, t_MAT);
  B2[1] = (long)make_vecsmall2(1, 0);
  B2[2] = (long)make_vecsmall2(1, 6);
  EXPECT_EQ(str(RgV_times_mat(v, B2)), "vec(2,4)");
}

// ---------------------------------------------------------------------------

class Division : public StackTest {};

// x = 2X^2 + 5X + 4 divided by y = Mod(3,7) X^2 + 1: quotient Mod(3,7); the
// remainder's X coefficient is touched by no operation.
TEST_F(Division, ResidueLeadingCoefficientInEveryMode) {
  GEN x = polz({4, 5, 2});
  GEN y = pol({Mod(1, 7), gen_0, Mod(3, 7)});
  GEN q = RgX_euclid(x, y, DIV_QUOT);
  EXPECT_EQ(str(q), "[Mod(3,7)]");
  GEN r = RgX_euclid(x, y, DIV_REM);
  EXPECT_EQ(str(r), "[Mod(1,7),Mod(5,7)]");
  GEN r2;
  GEN q2 = RgX_euclid(x, y, &r2);
  EXPECT_EQ(str(q2), "[Mod(3,7)]");
  EXPECT_EQ(str(r2), "[Mod(1,7),Mod(5,7)]");
  ulong av0 = avma;
  EXPECT_EQ(RgX_euclid(x, y, DIV_EXACT), nullptr);
  EXPECT_EQ(avma, av0);
  // A longer quotient: every coefficient is a residue mod 7.
  GEN x2 = polz({1, 2, 3, 4, 5, 6});
  GEN r3;
  GEN q3 = poldivrem(x2, y, &r3);
  for (long i = 2; i < lg(q3); i++) EXPECT_EQ(typ(comp(q3, i)), t_INTMOD) << str(q3);
  for (long i = 2; i < lg(r3); i++) EXPECT_EQ(typ(comp(r3, i)), t_INTMOD) << str(r3);
  // q y + r = x modulo 7
  GEN back = gplus(gtimes(q3, y), r3);
  GEN diff = gminus(back, x2);
  EXPECT_TRUE(gtestzero(diff)) << str(back);
}

TEST_F(Division, ExactMode) {
  GEN x = polz({1, 0, 1}), y = polz({1, 1});
  ulong av0 = avma;
  EXPECT_EQ(poldivrem(x, y, DIV_EXACT), nullptr);
  EXPECT_EQ(avma, av0);
  EXPECT_EQ(str(poldivrem(polz({-1, 0, 1}), polz({1, 1}), DIV_EXACT)), "[-1,1]");
  GEN q;
  EXPECT_EQ(poldivides(polz({1, 0, 1}), polz({1, 1}), &q), 0);
  EXPECT_EQ(poldivides(polz({-1, 0, 1}), polz({-1, 1}), &q), 1);
  EXPECT_EQ(str(q), "[1,1]");
}

TEST_F(Division, ZeroDivisorInEveryMode) {
  GEN x = polz({1, 2, 3}), zero = zero_pol(0);
  GEN r;
  EXPECT_VESK_ERROR(poldivrem(x, zero, DIV_QUOT), e_DIVZERO);
  EXPECT_VESK_ERROR(poldivrem(x, zero, DIV_REM), e_DIVZERO);
  EXPECT_VESK_ERROR(poldivrem(x, zero, DIV_EXACT), e_DIVZERO);
  EXPECT_VESK_ERROR(poldivrem(x, zero, &r), e_DIVZERO);
  EXPECT_VESK_ERROR(poldivrem(Z(3), zero, DIV_QUOT), e_DIVZERO);
  EXPECT_VESK_ERROR(poldivrem(x, gen_0, DIV_REM), e_DIVZERO);
  EXPECT_VESK_ERROR(RgX_euclid(x, zero, DIV_REM), e_DIVZERO);
}

TEST_F(Division, ScalarsAndPolynomials) {
  GEN five = Z(5), y = polz({1, 1});
  GEN r = poldivrem(five, y, DIV_REM);
  EXPECT_EQ(str(r), "5");
  EXPECT_NE(r, five);
  EXPECT_EQ(poldivrem(five, y, DIV_QUOT), gen_0);
  GEN rr;
  EXPECT_EQ(poldivrem(five, y, &rr), gen_0);
  EXPECT_EQ(str(rr), "5");
  // a nonzero constant divisor
  EXPECT_EQ(str(poldivrem(five, polz({2}), DIV_QUOT)), "5/2");
  EXPECT_EQ(str(poldivrem(five, polz({2}), DIV_REM)), "[0]");
  // a scalar divisor divides every coefficient
  EXPECT_EQ(str(poldivrem(polz({2, 4}), Z(2), &rr)), "[1,2]");
  EXPECT_EQ(rr, gen_0);
  EXPECT_EQ(poldivrem(polz({2, 4}), Z(2), DIV_REM), gen_0);
  // a divisor in a variable of lower priority is a scalar for x
  EXPECT_EQ(str(poldivrem(polz({0, 2}, 0), polz({0, 1}, 1), DIV_QUOT)), "[0,2/[0,1]]");
  // a dividend in a variable of lower priority is a scalar for y
  EXPECT_EQ(poldivrem(polz({0, 2}, 1), polz({0, 1}, 0), DIV_QUOT), gen_0);
  // a series in the same variable is not a divisor; a vector has no variable
  // and divides as a scalar would, which the quotient refuses
  EXPECT_VESK_ERROR(poldivrem(polz({1, 1}), zero_ser(0, 2), DIV_QUOT), e_TYPE);
  EXPECT_VESK_ERROR(poldivrem(zero_ser(0, 2), polz({1, 1}), DIV_QUOT), e_TYPE);
  EXPECT_VESK_ERROR(poldivrem(polz({1, 1}), make_vec2(Z(1), Z(2)), DIV_QUOT), e_FORBID);
}

TEST_F(Division, RemainderDegreeAndDividendBelowDivisor) {
  GEN x = polz({1, 2}), y = polz({1, 0, 1});
  GEN r;
  GEN q = RgX_euclid(x, y, &r);
  EXPECT_EQ(str(q), "[0]");
  EXPECT_EQ(str(r), "[1,2]");
  EXPECT_EQ(RgX_euclid(x, y, DIV_EXACT), nullptr);
  EXPECT_EQ(RgX_euclid(zero_pol(0), y, DIV_EXACT), gen_0);
  // (x^5 + 3x + 1) = (x^3 - x)(x^2 + 1) + 4x + 1
  q = RgX_euclid(polz({1, 3, 0, 0, 0, 1}), y, &r);
  EXPECT_EQ(str(q), "[0,-1,0,1]");
  EXPECT_EQ(str(r), "[1,4]");
  // rational quotient: (x^2 + 1) / (2x + 1)
  q = RgX_euclid(y, polz({1, 2}), &r);
  EXPECT_EQ(str(q), "[-1/4,1/2]");
  EXPECT_EQ(str(r), "[5/4]");
}

TEST_F(Division, InexactZeroLeadingCoefficient) {
  GEN y = alloc_typed(5, t_POL);
  y[1] = (long)(sign_field(1) | varn_field(0));
  y[2] = (long)gen_1;
  y[3] = (long)gen_1;
  y[4] = (long)real_zero_prec(3);
  GEN r;
  GEN q = RgX_euclid(polz({1, 0, 1}), y, &r);
  EXPECT_EQ(str(q), "[-1,1]");
  EXPECT_EQ(str(r), "[2]");
}

TEST_F(Division, LinearDivisorAndScalarDivisor) {
  GEN r;
  EXPECT_EQ(str(RgX_div_linear(polz({-1, 0, 0, 1}), Z(1), &r)), "[1,1,1]");
  EXPECT_EQ(str(r), "0");
  EXPECT_EQ(str(RgX_div_linear(polz({5, 0, 2}), Z(3), &r)), "[6,2]");
  EXPECT_EQ(str(r), "23");
  EXPECT_EQ(str(RgX_div_scalar(polz({2, 3}), Z(2))), "[1,3/2]");
}

TEST_F(Division, CoefficientsModuloT) {
  // T = Y^2 + 1 in variable 1; (X^2 + Y X + 1) = (2 - Y X)(Y X + 1) - 1
  GEN T = polz({1, 0, 1}, 1), Y = polz({0, 1}, 1);
  GEN x = pol({gen_1, Y, gen_1}), y = pol({gen_1, Y});
  GEN r;
  GEN q = pol_divrem(x, y, T, &r);
  EXPECT_EQ(str(q), "[2,[0,-1]]");
  EXPECT_EQ(str(r), "[-1]");
  EXPECT_EQ(str(pol_divrem(x, y, T, DIV_REM)), "[-1]");
  EXPECT_EQ(pol_divrem(x, y, T, DIV_EXACT), nullptr);
  // below the divisor's degree: the coefficients reduced modulo T
  GEN small = pol({polz({0, 0, 1}, 1)});
  EXPECT_EQ(str(pol_divrem(small, y, T, DIV_REM)), "[-1]");
  EXPECT_EQ(pol_divrem(zero_pol(0), y, T, DIV_EXACT), gen_0);
  EXPECT_VESK_ERROR(pol_divrem(x, zero_pol(0), T, DIV_QUOT), e_DIVZERO);
  // a constant divisor Y: the quotient is x times -Y
  EXPECT_EQ(str(pol_divrem(pol({gen_1, gen_1}), pol({Y}), T, DIV_QUOT)), "[[0,-1],[0,-1]]");
}

TEST_F(Division, PseudoRemainder) {
  EXPECT_EQ(str(pseudorem(polz({1, 0, 0, 1}), polz({1, 2}), nullptr)), "[7]");
  GEN z = pseudorem(polz({0, 0, 1, 1}), polz({1, 1}), nullptr);
  EXPECT_EQ(lg(z), 2);
  EXPECT_VESK_ERROR(pseudorem(polz({1, 1}), zero_pol(0), nullptr), e_DIVZERO);
  EXPECT_VESK_ERROR(pseudodiv(polz({1, 1}), zero_pol(0), &z), e_DIVZERO);
  // modulo T = Y^2 + 1: lc(y) = Y, pseudorem(X^2 + 1, Y X + 1) = Y^2 + 1 = 0
  GEN T = polz({1, 0, 1}, 1), Y = polz({0, 1}, 1);
  EXPECT_EQ(lg(pseudorem(polz({1, 0, 1}), pol({gen_1, Y}), T)), 2);
}

// A small deterministic generator for random integer polynomials.
struct lcg {
  unsigned long s;
  long next(long lo, long hi) {
    s = s * 1103515245UL + 12345UL;
    return lo + (long)((s >> 8) % (unsigned long)(hi - lo + 1));
  }
};

static GEN random_zx(lcg& g, long d) {
  GEN z = alloc_typed((ulong)d + 3, t_POL);
  z[1] = (long)sign_field(1);
  for (long i = 0; i <= d; i++) z[i + 2] = (long)Z(g.next(-20, 20) * (g.next(0, 3) ? 1 : 0));
  z[d + 2] = (long)Z(g.next(1, 9) * (g.next(0, 1) ? 1 : -1));
  return normalizepol(z);
}

TEST_F(Division, PseudoDivisionIdentity) {
  lcg g{7};
  for (int k = 0; k < 40; k++) {
    long dx = g.next(0, 12), dy = g.next(0, 8);
    GEN x = random_zx(g, dx), y = random_zx(g, dy);
    GEN r;
    GEN q = pseudodiv(x, y, &r);
    long e = dx - dy + 1;
    GEN lhs = e > 0 ? gtimes(gpow_word(comp(y, lg(y) - 1), e), x) : x;
    GEN rhs = gplus(gtimes(q, y), r);
    EXPECT_TRUE(gtestzero(gminus(lhs, rhs))) << str(x) << " / " << str(y);
    if (dx >= dy) {
      EXPECT_EQ(str(pseudorem(x, y, nullptr)), str(r));
      EXPECT_LT(lg(r), lg(y));
    }
  }
}

// ---------------------------------------------------------------------------

class ModuloT : public StackTest {};

TEST_F(ModuloT, Powers) {
  GEN T = polz({-2, 0, 0, 1});  // x^3 - 2
  GEN x = X();
  GEN one = RgXQ_pow(x, 0, T);
  EXPECT_EQ(str(one), "[1]");
  EXPECT_EQ(varn(RgXQ_pow(X(2), 0, T)), 2);
  GEN big = polz({1, 0, 0, 0, 1});  // degree above T's: returned as a copy
  GEN c = RgXQ_pow(big, 1, T);
  EXPECT_NE(c, big);
  EXPECT_EQ(str(c), "[1,0,0,0,1]");
  EXPECT_EQ(str(RgXQ_pow(x, 10, T)), "[0,8]");  // x^10 = 2^3 x
  EXPECT_EQ(str(RgXQ_pow(polz({1, 1}), 3, T)), "[3,3,3]");  // (1+x)^3 mod x^3-2
  GEN tab = RgXQ_power_table(polz({1, 1}), 4, T);
  ASSERT_EQ(lg(tab), 6);
  EXPECT_EQ(str(tab), "vec([1],[1,1],[1,2,1],[3,3,3],[9,6,6])");
  // the squaring path (2 deg x >= deg T)
  GEN tab2 = RgXQ_power_table(polz({0, 0, 1}), 4, T);
  EXPECT_EQ(str(tab2), "vec([1],[0,0,1],[0,2],[4],[0,0,4])");
  GEN M = RgXQ_powers_matrix(polz({1, 1}), 3, 3, T);
  EXPECT_EQ(str(M), "mat(col(1,0,0),col(1,1,0),col(1,2,1))");
  GEN P = RgX_powers(polz({1, 0, 0, 0, 1}), T, 2);  // x^4 + 1 = 2x + 1 mod T
  EXPECT_EQ(str(P), "vec(1,[1,2],[1,4,4])");
  EXPECT_VESK_ERROR(RgX_powers(Z(3), T, 2), e_TYPE);
}

TEST_F(ModuloT, CompositionAndReduction) {
  GEN T = polz({1, 0, 1});  // x^2 + 1
  // P(y) = y^2 + 3 at y = x + 1: (x+1)^2 + 3 = 2x + 3 mod x^2+1
  EXPECT_EQ(str(RgX_RgXQ_compo(polz({3, 0, 1}, 1), polz({1, 1}), T)), "[3,2]");
  EXPECT_EQ(str(RgX_RgXQ_compo(Z(4), polz({1, 1}), T)), "4");
  EXPECT_EQ(str(RgX_RgXQ_compo(zero_pol(1), polz({1, 1}), T)), "[0]");
  // coefficients in y of a polynomial in x reduced modulo S = y^2 + 1
  GEN S = polz({1, 0, 1}, 1);
  GEN P = pol({polz({0, 0, 1}, 1), polz({1, 0, 0, 1}, 1)});  // y^2 + (y^3 + 1) x
  EXPECT_EQ(str(RgXQX_reduce(P, S)), "[-1,[1,-1]]");
  EXPECT_EQ(str(RgXQV_reduce(make_vec2(polz({0, 0, 1}, 1), Z(3)), S)), "vec([-1],3)");
  // (y x + 1)^2 reduced: -x^2 + 2y x + 1
  GEN Q = pol({gen_1, X(1)});
  EXPECT_EQ(str(RgXQX_sqr(Q, S)), "[1,[0,2],-1]");
  EXPECT_EQ(str(RgXQX_mul(Q, Q, S)), "[1,[0,2],-1]");
  EXPECT_EQ(str(pol_mulscalar_var(Q, X(1), S)), "[[0,1],-1]");
  EXPECT_EQ(str(pol_mulscalar_var(Q, gen_0, S)), "[0]");
}

// ---------------------------------------------------------------------------

class Conversions : public StackTest {};

TEST_F(Conversions, ShiftsAndScalings) {
  GEN x = polz({1, 2, 3});
  EXPECT_EQ(str(RgX_xshift(x, 2)), "[0,0,1,2,3]");
  EXPECT_EQ(str(RgX_xshift(x, -1)), "[2,3]");
  EXPECT_EQ(str(RgX_xshift(x, -3)), "[0]");
  EXPECT_EQ(RgX_xshift(x, 0), x);
  EXPECT_NE(RgX_xshift_copy(x, 0), x);
  EXPECT_EQ(comp(RgX_xshift(x, 1), 3), comp(x, 2));
  EXPECT_NE(comp(RgX_xshift_copy(x, 1), 3), comp(x, 2));
  EXPECT_EQ(str(RgX_xshift_any(polz({0, 1, 1}), -1)), "[1,1]");
  GEN f = RgX_xshift_any(polz({0, 1, 1}), -3);  // (x + 1) / x^2
  ASSERT_EQ(typ(f), t_RFRAC);
  EXPECT_EQ(str(f), "[1,1]/[0,0,1]");
  EXPECT_EQ(str(RgX_xscale(x, Z(2))), "[1,4,12]");
  EXPECT_EQ(str(RgX_homog_scale(x, Z(2))), "[4,4,3]");
  EXPECT_EQ(str(pol_mulscalar(x, Q(1, 2))), "[1/2,1,3/2]");
  EXPECT_EQ(str(pol_mulscalar(x, gen_0)), "[0]");
  GEN V = make_vec1(x);
  EXPECT_EQ(polvec_scale(V, nullptr), V);
  EXPECT_EQ(str(polvec_scale(V, Z(2))), "vec([1,4,12])");
}

TEST_F(Conversions, Monomials) {
  GEN m = pol_mono(Z(3), 2, 0);
  EXPECT_EQ(str(m), "[0,0,3]");
  EXPECT_EQ(comp(m, 2), gen_0);
  GEN r = pol_mono(Z(3), -2, 0);
  ASSERT_EQ(typ(r), t_RFRAC);
  EXPECT_EQ(str(r), "3/[0,0,1]");
  GEN c = Z(7);
  EXPECT_NE(comp(pol_mono_copy(c, 1, 0), 3), c);
  EXPECT_EQ(sgn(pol_mono(gen_0, 1, 0)), 0);  // the flag of a zero monomial
}

TEST_F(Conversions, VectorsAndMatrices) {
  GEN v = make_vec3(Z(1), Z(2), gen_0);
  GEN p = vec_to_pol(v, 0);
  EXPECT_EQ(str(p), "[1,2]");
  EXPECT_EQ(str(RgX_coeffcol(p, 4)), "col(1,2,0,0)");
  EXPECT_EQ(str(RgX_coeffcol(Z(5), 2)), "col(5,0)");
  GEN M = polvec_to_coeffmat(make_vec2(p, polz({0, 0, 3})), 3);
  EXPECT_EQ(str(M), "mat(col(1,2,0),col(0,0,3))");
  EXPECT_EQ(str(cols_to_polvec(M, 0)), "vec([1,2],[0,0,3])");
  GEN pp = cols_to_polpol(M, 0, 1);  // (1 + 2y) + 3y^2 x
  EXPECT_EQ(str(pp), "[[1,2],[0,0,3]]");
  EXPECT_EQ(str(polpol_to_mat(pol({polz({1, 2}, 1), Z(5)}), 2)), "mat(col(1,2),col(5,0))");
  // transpose: (1 + 2y) + 3y^2 x  ->  (1 + 3w^... ) the degree-i coefficients
  EXPECT_EQ(str(polpol_transpose(pp, 2, 1)), "[1,2,[0,3]]");
  long w[4] = {3, 0, -2, 0};
  EXPECT_EQ(str(words_to_ZX(w, 4)), "[3,0,-2]");
  GEN cs[2] = {Z(1), gen_0};
  GEN raw = coeffs_to_pol(cs, 2);
  EXPECT_EQ(lg(raw), 4);  // not normalised
  EXPECT_TRUE(RgX_all_rational(polz({1, 2})));
  EXPECT_FALSE(RgX_all_rational(pol({Z(1), Mod(1, 3)})));
  EXPECT_TRUE(is_rational_scalar(Q(1, 3)));
  GEN rn = pol({Z(1), real_zero_prec(3)});
  EXPECT_EQ(lg(RgX_renorm(rn)), 3);
}

}  // namespace
}  // namespace polytest
