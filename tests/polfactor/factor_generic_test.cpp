// The classification of polynomial coefficients, the dispatch of factor
// to the routine of each ring, and the cases of the Gaussian factorisation
// that give no answer.
#include <gtest/gtest.h>

#include <string>

#include "generic/generic.h"
#include "interpreter/interpreter.h"
#include "linalg/linalg.h"
#include "polfactor/polfactor.h"
#include "tests/support/support.h"

using namespace vesk;
using testsupport::StackTest;
using testsupport::text_of;

namespace {
GEN wq(const char* s) { return eval_filtered(s); }
long code(long t, long s) { return t * 64 + s; }

// x^2 + a w + b with w the root of the quadratic polynomial q.
GEN with_quad(const char* q, GEN a, GEN b) {
  GEN w = alloc_typed(4, t_QUAD);
  w[1] = (long)wq(q);
  w[2] = (long)gen_0;
  w[3] = (long)gen_1;
  return gplus(wq("x^2"), gplus(gtimes(a, w), b));
}
}  // namespace

struct PolCoeffType : StackTest {};

TEST_F(PolCoeffType, Codes) {
  struct {
    const char* x;
    long code;
    const char* T;  // expected T's text, or null
    const char* p;
  } cases[] = {
      {"x^2 + 1/2", t_INT, nullptr, nullptr},
      {"3", t_INT, nullptr, nullptr},
      {"x + 1.5", t_REAL, nullptr, nullptr},
      {"x + Mod(2, 7)", t_INTMOD, nullptr, "7"},
      {"x + 3 + O(5^4)", t_PADIC, nullptr, "5"},
      {"x + I", code(t_COMPLEX, t_INT), "x^2 + 1", nullptr},
      {"x + 1/2 + I/3", code(t_COMPLEX, t_INT), "x^2 + 1", nullptr},
      {"x + 1.0 + I", t_COMPLEX, nullptr, nullptr},
      {"x^2 + 2 + 0.5", t_REAL, nullptr, nullptr},
      {"x + Mod(1, 5)*I", code(t_COMPLEX, t_INTMOD), "x^2 + 1", "5"},
      {"x + (1 + O(3^2))*I", code(t_COMPLEX, t_PADIC), "x^2 + 1", "3"},
      {"x + Mod(y, y^2 + 2)", code(t_POLMOD, t_INT), "y^2 + 2", nullptr},
      {"x + Mod(Mod(1, 3)*y, y^2 + 1)", code(t_POLMOD, t_INTMOD), "y^2 + 1", "3"},
      {"x + Mod(y, y^2 + 2) + Mod(2, 7)", code(t_POLMOD, t_INTMOD), "y^2 + 2", "7"},
      {"x + Mod(y, y^2 + 2) + I", 0, nullptr, nullptr},    // two moduli
      {"Pol([Mod(1, 5), Mod(1, 7)])", 0, nullptr, nullptr},  // two primes
      {"Pol([Mod(1, 5), 1.0])", 0, nullptr, nullptr},       // reals with residues
      {"x + y", 0, nullptr, nullptr},                      // a polynomial coefficient
      {"Pol([[1], 2])", 0, nullptr, nullptr},
  };
  for (const auto& c : cases) {
    const ulong av = avma;
    GEN T = nullptr, p = nullptr;
    long prec = 0;
    GEN x = wq(c.x);
    long got = pol_coeff_type(x, &T, &p, &prec);
    EXPECT_EQ(got, c.code) << c.x;
    if (got && c.T) {
      ASSERT_NE(T, nullptr) << c.x;
      EXPECT_EQ(text_of(T), c.T) << c.x;
    }
    if (got && c.p) {
      ASSERT_NE(p, nullptr) << c.x;
      EXPECT_EQ(text_of(p), c.p) << c.x;
    }
    avma = av;
  }
  GEN T, p;
  long prec;
  EXPECT_EQ(pol_coeff_type(wq("Mod(x, x^2 + 1)"), &T, &p, &prec), 0);
  // Quadratic numbers: rational parts, then real parts (a real quadratic
  // field gives reals, an imaginary one complex numbers).
  EXPECT_EQ(pol_coeff_type(with_quad("y^2 - y - 1", gen_1, gen_2), &T, &p, &prec), code(t_QUAD, t_INT));
  EXPECT_EQ(text_of(T), "y^2 - y - 1");
  EXPECT_EQ(pol_coeff_type(with_quad("y^2 + 1", wq("Mod(1, 3)"), gen_1), &T, &p, &prec), code(t_QUAD, t_INTMOD));
  EXPECT_EQ(pol_coeff_type(with_quad("y^2 - 5", wq("1.0"), gen_1), &T, &p, &prec), t_REAL);
  EXPECT_EQ(pol_coeff_type(with_quad("y^2 + 5", wq("1.0"), gen_1), &T, &p, &prec), t_COMPLEX);
  EXPECT_EQ(pol_coeff_type(with_quad("y^2 + 5", gen_1, wq("Mod(1, 3)")), &T, &p, &prec), code(t_QUAD, t_INTMOD));
  // The smallest precision met: the shorter real, the p-adic v + r.
  EXPECT_EQ(pol_coeff_type(wq("x + 3 + O(5^4) + 5^2*(1 + O(5))"), &T, &p, &prec), t_PADIC);
  EXPECT_EQ(prec, 3);
}

struct FactorDispatch : StackTest {};

// The extensions go to polfnf (over Q) or factorff (over F_p), and the
// factors come back in the coefficients of the input: they multiply back.
TEST_F(FactorDispatch, Extensions) {
  const char* cases[] = {
      "x^2 + I",
      "x^4 + 1 + 0*I",
      "x^2 + Mod(y, y^2 + 2)",
      "x^2 + Mod(1, 3)*I",
      "x^3 + Mod(Mod(1, 3)*y, y^2 + 1)",
      "x^2 - 5 + 0*x*quadgen(5)",
      "(x - quadgen(5))*(x + quadgen(5) - 3)",
  };
  for (const char* c : cases) {
    std::string t = std::string("f = ") + c + "; F = factor(f); [factorback(F) == f, #F~ > 0]";
    EXPECT_EQ(testsupport::eval_text(t.c_str()), "[1, 1]") << c;
  }
  // Any other extension of a p-adic base has no routine.
  EXPECT_VESK_ERROR(factor(wq("x^2 + (1 + O(3^2))*I")), e_IMPL);
}

TEST_F(FactorDispatch, Errors) {
  EXPECT_VESK_ERROR(factor(wq("x^2 + y")), e_IMPL);
  EXPECT_VESK_ERROR(factor(wq("1.5 + I")), e_MISC);
  EXPECT_VESK_ERROR(factor(wq("\"text\"")), e_MISC);
  EXPECT_VESK_ERROR(factor(wq("2 + O(x)")), e_MISC);
  EXPECT_VESK_ERROR(factor0(wq("x^2 - 1"), 0), e_MISC);
  EXPECT_VESK_ERROR(gisirreducible(wq("Mod(1, 2)")), 38);
  EXPECT_VESK_ERROR(gisirreducible(wq("\"a\"")), 38);
  EXPECT_EQ(gauss_factor(wq("1.5 + I")), nullptr);
  EXPECT_EQ(gauss_factor(wq("Mod(1, 5) + I")), nullptr);
}

struct GaussFactor : StackTest {};

// Rows multiply back to z and every exponent is an integer; the unit row,
// when present, comes first.
TEST_F(GaussFactor, MultipliesBack) {
  const char* cases[] = {"2 + 0*I", "5 + 0*I", "2*I", "-3 - 4*I", "(1 + I)/2", "3/2 + I/3",
                         "(2 + I)/5", "7*I", "-I", "1105 + 0*I", "(3 - 5*I)/26", "12345 + 6789*I"};
  for (const char* s : cases) {
    const ulong av = avma;
    GEN z = wq(s), F = gauss_factor(z);
    ASSERT_NE(F, nullptr) << s;
    GEN P = comp(F, 1), E = comp(F, 2), prod = gen_1;
    for (long i = 1; i < lg(P); i++) prod = gtimes(prod, gpow_Z(comp(P, i), comp(E, i)));
    EXPECT_TRUE(gtestequal(prod, z)) << s << ": " << text_of(F);
    for (long i = 2; i < lg(P); i++) EXPECT_FALSE(gtestone(gnorm(comp(P, i)))) << s << ": a unit after row 1";
    avma = av;
  }
}
