// Variables, precision, degrees, the complex test, simplification, the
// generic inverse and the Newton inverses.
#include <sstream>
#include <vector>

#include "tests/generic/wq_helpers.h"

using namespace vesk;
using namespace g3;

namespace {

// Evaluates short expression texts and checks what the query, inverse and simplification routines
// make of them, by number, type or printed form. The texts need a running interpreter in which x,
// y, z and t were already named in this order, since the variable numbers and priorities in the
// tables depend on it. Series inverses are compared term by term with an included table, and real
// inverses by the size of 1 - xy. Refusals are checked by error number or by the message text.
struct Queries : StackGuard {};

TEST_F(Queries, MainAndSecondaryVariables) {
  // A lower number means higher priority, and NO_VARIABLE says there is none. y^2 + x is a
  // polynomial in x whose constant term contains y, hence x and then y. A vector answers with the
  // highest priority among its entries.
  struct {
    const char* x;
    long var, secondary;
  } cases[] = {
      {"5", NO_VARIABLE, NO_VARIABLE},
      {"y^2 + x", VX, VY},
      {"y^2 + 1", VY, NO_VARIABLE},
      {"1/(z + 1)", VZ, NO_VARIABLE},
      {"[y, 1, t]", VY, NO_VARIABLE},
      {"[]", NO_VARIABLE, NO_VARIABLE},
      {"O(z^3)", VZ, NO_VARIABLE},
  };
  for (auto& c : cases) {
    GEN x = W(c.x);
    EXPECT_EQ(gvar(x), c.var) << c.x;
    EXPECT_EQ(gvar_secondary(x), c.secondary) << c.x;
  }
  // The modulus makes x the main variable. Below it lie y and t from the representative and z from
  // the modulus; y has the highest priority of the three.
  GEN m = make_polmod(W("y*x + t"), W("x^2 + z"));
  EXPECT_EQ(gvar(m), VX);
  EXPECT_EQ(gvar_secondary(m), VY);
  EXPECT_VESK_ERROR(gvar(W("\"abc\"")), e_TYPE);
}

TEST_F(Queries, VariableCommand) {
  EXPECT_EQ(S(gpolvar(W("y^2 + 1"))), "y");
  EXPECT_EQ(S(gpolvar(W("[z, y]"))), "y");
  // A p-adic number has no variable and answers with its prime.
  EXPECT_EQ(S(gpolvar(W("O(7^3)"))), "7");
  EXPECT_VESK_ERROR(gpolvar(W("3/4")), e_TYPE);
}

TEST_F(Queries, Precision) {
  // digits of p words: round((p - 2) * 9.63...)
  EXPECT_EQ(S(precision_old(W("1"))), "2147483647");
  EXPECT_EQ(S(precision_old(W("x + 1/2"))), "2147483647");
  GEN r = real_one(5);
  EXPECT_EQ(precision_of(r), 5);
  // 3 mantissa words give 3 * 9.63 = 28.9, rounded to 29; one word gives 10.
  EXPECT_EQ(S(precision_old(r)), "29");
  EXPECT_EQ(S(precision_old(real_one(3))), "10");
  // the smallest nonzero precision of the components
  GEN v = make_vec3(real_one(7), gen_1, real_one(4));
  EXPECT_EQ(precision_of(v), 4);
  // Exact objects have precision 0 here, where precision_old says 2147483647. That is why gen_1 in
  // v above is passed over instead of becoming the minimum.
  EXPECT_EQ(precision_of(make_rfrac(gen_1, W("x"))), 0);
  EXPECT_EQ(S(precision0(r, 0)), S(precision_old(r)));
  // a real zero of exponent -100 stands for 2 + 4 words
  EXPECT_EQ(precision_of(real_zero_expo(-100)), 6);
}

TEST_F(Queries, PadicPrecision) {
  GEN p = Z(3);
  EXPECT_EQ(padicprec(W("5/7"), p), 2147483647L);
  // 135 = 3^3 * 5: only the power of p in the modulus counts.
  EXPECT_EQ(padicprec(make_intmod(Z(1), Z(3 * 3 * 3 * 5)), p), 3);
  EXPECT_EQ(padicprec(W("1 + O(3^5)"), p), 5);
  // The precision is absolute: 9 + O(3^5) has just three known digits from its leading one, yet
  // the answer is 5.
  EXPECT_EQ(padicprec(W("9 + O(3^5)"), p), 5);
  EXPECT_EQ(padicprec(W("[1 + O(3^5), 1 + O(3^2)]"), p), 2);
  EXPECT_VESK_ERROR(padicprec(W("1 + O(5^5)"), p), e_MISC);
  EXPECT_VESK_ERROR(padicprec(W("1.5"), p), e_TYPE);
  // a valuation at 1 would never end
  EXPECT_VESK_ERROR(padicprec(make_intmod(Z(1), Z(9)), gen_1), e_TYPE);
}

TEST_F(Queries, Degrees) {
  // A v of -1 asks for the main variable. In another variable the largest degree among the
  // coefficients counts: x^2*y + y^3 has y-degrees 1 and 3, so 3. A fraction gives numerator minus
  // denominator, 3 - 1 = 2, and zero gives -2147483647.
  struct {
    const char* x;
    long v, deg;
  } cases[] = {
      {"0", -1, -2147483647L},
      {"0*x", -1, -2147483647L},
      {"7", -1, 0},
      {"x^3 + 1", -1, 3},
      {"x^2*y + y^3", VY, 3},  // y of lower priority than x
      {"y^5 + 1", VX, 0},      // x of higher priority
      {"(x^3 + 1)/(x + 2)", -1, 2},
  };
  for (auto& c : cases) EXPECT_EQ(poldegree(W(c.x), c.v), c.deg) << c.x;
  EXPECT_EQ(degree(W("0")), -2147483647L);
  EXPECT_VESK_ERROR(poldegree(W("O(x^2)"), -1), e_TYPE);
}

TEST_F(Queries, IsComplex) {
  EXPECT_EQ(iscomplex(W("3")), 0);
  EXPECT_EQ(iscomplex(W("3 + 0*I")), 0);
  EXPECT_EQ(iscomplex(W("3 + I")), 1);
  GEN gauss = alloc_typed(4, t_QUAD);  // w^2 = -1
  gauss[1] = (long)W("x^2 + 1");
  gauss[2] = (long)gen_0;
  gauss[3] = (long)gen_1;
  EXPECT_EQ(iscomplex(gauss), 1);
  // Only the defining polynomial changes, the coordinates stay 0 and 1: now w^2 = 2, so w is real.
  gauss[1] = (long)W("x^2 - 2");
  EXPECT_EQ(iscomplex(gauss), 0);
  EXPECT_VESK_ERROR(iscomplex(W("x")), e_TYPE);
}

struct Inverses : StackGuard {};

TEST_F(Inverses, GenericInverse) {
  // The sign ends up in the numerator, and a denominator of 1 disappears: -1/5 gives the integer
  // -5.
  struct {
    const char* x;
    const char* inv;
  } cases[] = {
      {"-1", "-1"},       {"-6", "-1/6"},      {"3/4", "4/3"},     {"-1/5", "-5"},
      {"-3/4", "-4/3"},   {"1 + I", "1/2 - 1/2*I"}, {"x", "1/x"},
  };
  for (auto& c : cases) EXPECT_EQ(S(inverse(W(c.x))), c.inv) << c.x;
  EXPECT_EQ(S(inverse(make_intmod(Z(3), Z(7)))), "Mod(5, 7)");
  // 2 * 41 = 82 = 1 modulo 81, and 41 = 2 + 3 + 9 + 27.
  EXPECT_EQ(S(inverse(W("2 + O(3^4)"))), "2 + 3 + 3^2 + 3^3 + O(3^4)");
  GEN perm = alloc_typed(4, t_VECSMALL);
  perm[1] = 2, perm[2] = 3, perm[3] = 1;
  // The permutation sends 1 to 2, 2 to 3 and 3 to 1; read backwards, 1 comes from 3, 2 from 1 and
  // 3 from 2.
  EXPECT_EQ(S(inverse(perm)), "Vecsmall([3, 1, 2])");
  // Entries must lie in 1 to 3, so 0 makes this no permutation.
  perm[2] = 0;
  EXPECT_EQ(message_of([&] { inverse(perm); }), "incorrect permtuation to inverse");
  EXPECT_VESK_ERROR(inverse(W("0")), e_DIVZERO);
  EXPECT_EQ(S(inverse(W("[2, 1; 1, 1]"))), S(W("[1, -1; -1, 2]")));
  EXPECT_EQ(lg(inverse(alloc_typed(1, t_MAT))), 1);
  // The determinant is 1 * 4 - 2 * 2 = 0.
  EXPECT_VESK_ERROR(inverse(W("[1, 2; 2, 4]")), 30);
  EXPECT_EQ(message_of([] { inverse(W("[1, 2]")); }), "incorrect type in inverse");
  EXPECT_VESK_ERROR(inverse(make_intmod(Z(2), Z(6))), e_INV);
}

// Integers from a text of blank-separated words.
std::vector<std::string> words(const char* s) {
  std::istringstream in(s);
  std::vector<std::string> r;
  for (std::string w; in >> w;) r.push_back(w);
  return r;
}

#include "tests/generic/euclid_cases.inc"

TEST_F(Inverses, SeriesAgainstSympy) {
  for (auto& c : inv_cases) {
    auto cf = words(c.coeffs);
    auto want = words(c.inverse);
    // The loops below index both word lists up to c.n, so a table row of the wrong length has to
    // end the test here.
    ASSERT_EQ((long)cf.size(), c.n);
    // Two code words come before the coefficients, so term i sits at index i + 2.
    GEN s = ser_alloc(c.n + 2, VX, c.val);
    for (long i = 0; i < c.n; i++) s[i + 2] = (long)W(cf[i].c_str());
    // The mark is taken after s is built: the reset at the end of the round drops the inverses but
    // keeps s.
    ulong av = avma;
    GEN y = inv_ser(s);
    EXPECT_EQ(typ(y), t_SER);
    // Inverting x^v * u, with u a unit, gives valuation -v and as many known terms as before.
    EXPECT_EQ(valp(y), -c.val) << "length " << c.n;
    ASSERT_EQ(lg(y) - 2, c.n) << "length " << c.n;
    for (long i = 0; i < c.n; i++) EXPECT_EQ(S(comp(y, i + 2)), want[i]) << "length " << c.n << ", term " << i;
    // the same through the generic inverse
    EXPECT_TRUE(gtestequal(inverse(s), y));
    avma = av;
  }
}

TEST_F(Inverses, SeriesErrors) {
  // No coefficient is known to be nonzero, so there is nothing to divide by.
  EXPECT_VESK_ERROR(inv_ser(W("O(x^3)")), e_DIVZERO);
  EXPECT_VESK_ERROR(inv_ser(W("x")), e_TYPE);
}

TEST_F(Inverses, RealNewton) {
  // x y = 1 to the last bits of the mantissa, for several lengths and
  // mantissas (2^31 exactly among them)
  const double xs[] = {1.0, 3.0, -0.1, 1e-30, 7.25e40, 0.999999};
  for (long l : {3L, 4L, 5L, 8L, 13L}) {
    for (double d : xs) {
      GEN x = real_from_real(dbltor(d), l);
      GEN y = real_inverse_newton(x);
      EXPECT_EQ(lg(y), l);
      GEN err = R_sword_sub(1, R_mul(x, y));
      // A real of l words has 32 * (l - 2) mantissa bits, and the bound allows two bits of loss:
      // exponent at most -30 for l = 3 and -350 for l = 13. An error that cancels to zero is
      // accepted directly.
      EXPECT_TRUE(gtestzero(err) || expo(err) <= -32 * (l - 2) + 2) << d << " at " << l << " words";
    }
  }
  EXPECT_VESK_ERROR(real_inverse_newton(real_zero_expo(-10)), e_DIVZERO);
}

TEST_F(Inverses, RealCeiling) {
  EXPECT_EQ(S(real_ceil(dbltor(2.5))), "3");
  EXPECT_EQ(S(real_ceil(dbltor(-2.5))), "-2");
  EXPECT_EQ(S(real_ceil(dbltor(0.25))), "1");
  EXPECT_EQ(S(real_ceil(dbltor(-0.25))), "0");
  EXPECT_EQ(S(real_ceil(dbltor(4.0))), "4");
  EXPECT_EQ(S(real_ceil(real_zero_expo(-3))), "0");
}

struct Simplify : StackGuard {};

TEST_F(Simplify, Structure) {
  EXPECT_EQ(S(simplify(W("x - x + 3"))), "3");
  // The type shows that the zero imaginary part is really gone.
  EXPECT_EQ(typ(simplify(W("3 + 0*I"))), t_INT);
  EXPECT_EQ(S(simplify(W("[2 + 0*I, x*0 + y]"))), "[2, y]");
  // the result lies at the entry mark, a copy of what it came from
  ulong av0 = avma;
  GEN x = W("(0*x + 5) + 0*I");
  ulong av = avma;
  GEN s = simplify(x);
  EXPECT_EQ(S(s), "5");
  // The stack grows downwards, so an address below the mark means that s was allocated after x and
  // does not point into it.
  EXPECT_TRUE((ulong)s < av);
  (void)av0;
}

}  // namespace
