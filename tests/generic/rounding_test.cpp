// Rounding and truncation with and without error estimates, the integer
// tests, the modular constructors, lifts and the conversion to polynomials.
#include "tests/generic/wq_helpers.h"

using namespace vesk;
using namespace g3;

namespace {

#include "tests/generic/euclid_cases.inc"

// Tests the ways from an inexact or fractional value to an integer, and related changes of form:
// residues, lifts and conversion to polynomials. The plain functions return a value or raise an
// error, while the estimating ones also report the binary exponent of the error they made. Exact
// input is marked by EXPO_EXACT, and for reals the two families may round negative halves
// differently. Inputs are mostly parsed from text and results compared as text, with lengths,
// types or pointers checked where the text would not show the difference.
struct Rounding : StackGuard {};

TEST_F(Rounding, FractionsAgainstPython) {
  for (auto& c : round_cases) {
    GEN x = W(c.x);
    EXPECT_EQ(S(ground(x)), c.round) << c.x;
    EXPECT_EQ(S(gfloor(x)), c.floor) << c.x;
    EXPECT_EQ(S(gceil(x)), c.ceil) << c.x;
    EXPECT_EQ(S(frac(x)), c.frac) << c.x;
    EXPECT_EQ(S(gtrunc(x)), c.trunc) << c.x;
    long e = 0;
    EXPECT_EQ(S(grndtoi(x, &e)), c.round) << c.x;
    // EXPO_EXACT says that the input was exact, not that nothing was rounded away: it is expected
    // for fractions as well as for integers.
    EXPECT_EQ(e, EXPO_EXACT) << c.x;
    EXPECT_EQ(S(cvtoi(x, &e)), c.trunc) << c.x;
    EXPECT_EQ(e, EXPO_EXACT) << c.x;
  }
}

TEST_F(Rounding, RealHalves) {
  // round sends halves up; the estimating form sends negative halves at
  // or beyond -1.5 down (the truncation of x + 1/2, less one) but gives 0
  // for -1/2, whose x + 1/2 vanishes
  struct {
    double x;
    const char* round;
    const char* rndtoi;
    // This is the binary exponent of the distance to the result of the estimating form: 2.5 to 3
    // is 0.5 = 2^-1, 1.25 to 1 is 2^-2, and 0.2 to 0 lies between 2^-3 and 2^-2, giving -3.
    long e;
  } cases[] = {
      {2.5, "3", "3", -1},   {-2.5, "-2", "-3", -1}, {0.5, "1", "1", -1},   {-0.5, "0", "0", -1},
      {-1.5, "-1", "-2", -1}, {1.25, "1", "1", -2},  {-1.25, "-1", "-1", -2}, {-0.75, "-1", "-1", -2},
      {0.2, "0", "0", -3},   {-0.2, "0", "0", -3},   {7.0, "7", "7", EXPO_EXACT},
  };
  for (auto& c : cases) {
    GEN x = dbltor(c.x);
    EXPECT_EQ(S(ground(x)), c.round) << c.x;
    long e = 0;
    EXPECT_EQ(S(grndtoi(x, &e)), c.rndtoi) << c.x;
    // For 7.0 the table's marker means that the estimate is not compared, since a real that
    // happens to be an integer is still not an exact operand.
    if (c.e != EXPO_EXACT) {
      EXPECT_EQ(e, c.e) << c.x;
    }
    GEN E = nullptr;
    // round0 must follow the estimating form, including its treatment of negative halves, and
    // hands the exponent back as an integer object instead of a long.
    EXPECT_EQ(S(round0(x, &E)), c.rndtoi) << c.x;
    EXPECT_EQ(typ(E), t_INT);
  }
  // The value exceeds 2^32, so the rounded half has to be added to an integer of more than one
  // word.
  EXPECT_EQ(S(ground(dbltor(1e10 + 0.5))), "10000000001");
}

TEST_F(Rounding, BeyondTheMantissa) {
  // 2^100 + 2^70 in one mantissa word: its low bits are not known
  GEN x = real_from_real(dbltor(1267650600228229401496703205376.0), 3);
  long e;
  GEN r = grndtoi(x, &e);
  EXPECT_EQ(typ(r), t_INT);
  // With exponent 100 and a mantissa of 32 bits the last known bit weighs 2^(100 - 31) = 2^69, and
  // that is the error exponent reported.
  EXPECT_EQ(e, 100 - 32 + 1);
  EXPECT_TRUE(gtestequal(r, x));
  GEN t = cvtoi(x, &e);
  EXPECT_EQ(e, 69);
  EXPECT_TRUE(gtestequal(t, x));
  // Without an error argument there is no way to report the unknown low bits, so the plain form
  // raises an error where cvtoi and truncate0 return the 69.
  EXPECT_EQ(error_of([&] { gtrunc(x); }), e_PREC);
  EXPECT_EQ(message_of([&] { gtrunc(x); }), "precision too low in truncr (precision loss in truncation)");
  GEN E = nullptr;
  truncate0(x, &E);
  EXPECT_EQ(S(E), "69");
  // truncation of a short real
  EXPECT_EQ(S(cvtoi(dbltor(-7.75), &e)), "-7");
  // Truncating -7.75 to -7 leaves 0.75, which lies between 2^-1 and 1, hence exponent -1. The same
  // holds for 0.75 truncated to 0.
  EXPECT_EQ(e, -1);
  EXPECT_EQ(S(cvtoi(dbltor(0.75), &e)), "0");
  EXPECT_EQ(e, -1);
  EXPECT_EQ(S(cvtoi_plus_err(dbltor(2.5))), "3");  // 2 + 2^0
}

TEST_F(Rounding, Containers) {
  // An imaginary part that rounds to zero disappears from the printed result, just as a leading
  // coefficient that rounds to zero lowers the degree in 0.2*x + 1.4.
  EXPECT_EQ(S(ground(W("1.4 + 0.3*I"))), "1");
  EXPECT_EQ(S(ground(W("1.6 + 2.7*I"))), "2 + 3*I");
  EXPECT_EQ(S(ground(W("1.4*x + 0.2"))), "x");
  EXPECT_EQ(S(ground(W("0.2*x + 1.4"))), "1");
  EXPECT_EQ(S(ground(W("[1/2, -1/2; 3/2, 7]"))), S(W("[1, 0; 2, 7]")));
  EXPECT_EQ(S(ground(W("1.4 + 2.6*x + O(x^2)"))), "1 + 3*x + O(x^2)");
  long e;
  EXPECT_EQ(S(grndtoi(W("[0.25, 1/3, 2.5]"), &e)), "[0, 0, 3]");
  // For a container the estimate is the largest one among the components: 0.25 gives -2, 1/3 is
  // exact and 2.5 gives -1.
  EXPECT_EQ(e, -1);
  EXPECT_EQ(S(gtrunc(W("[7/2, -7/2]"))), "[3, -3]");
  // For a rational function the result is the polynomial part: (x^2 + 1)/x = x + 1/x.
  EXPECT_EQ(S(gceil(W("(x^2 + 1)/x"))), "x");
  EXPECT_VESK_ERROR(ground(W("\"s\"")), e_TYPE);
  EXPECT_VESK_ERROR(gceil(W("1 + I")), e_TYPE);
  EXPECT_VESK_ERROR(grndtoi(W("\"s\""), &e), e_TYPE);
}

TEST_F(Rounding, PadicAndSeriesTruncation) {
  EXPECT_EQ(S(gtrunc(W("2*3 + O(3^4)"))), "6");
  // Truncation drops the precision but keeps negative powers, so a p-adic number of negative
  // valuation becomes a fraction and, below, a series with a 1/x term becomes a rational function.
  EXPECT_EQ(S(gtrunc(W("2/3 + O(3^4)"))), "2/3");
  EXPECT_EQ(S(gtrunc(W("O(3^4)"))), "0");
  EXPECT_EQ(S(gtrunc(W("1/x + 1 + O(x)"))), "(x + 1)/x");
  EXPECT_EQ(S(gtrunc(W("x^2 + x^3 + 0*x^4 + O(x^5)"))), "x^3 + x^2");
}

TEST_F(Rounding, ScaledFloorAndIntegerTests) {
  // The argument is scaled by 2^n before the fractional part is removed: 1.75 * 4 = 7, and 1.75 /
  // 8 gives 0.
  EXPECT_EQ(S(gfloor2n(dbltor(1.75), 2)), "7");
  EXPECT_EQ(S(gfloor2n(dbltor(-1.75), 2)), "-7");
  EXPECT_EQ(S(gfloor2n(dbltor(1.75), -3)), "0");
  // For an integer the scaling is a plain shift, which goes toward zero: -5/2 gives -2 and not the
  // floor -3.
  EXPECT_EQ(S(gfloor2n(Z(-5), -1)), "-2");
  EXPECT_EQ(S(gfloor2n(W("1.5 + 2.25*I"), 1)), "3 + 4*I");
  EXPECT_VESK_ERROR(gfloor2n(W("1/2"), 1), e_TYPE);
  GEN n = nullptr;
  EXPECT_EQ(isint(dbltor(-3.0), &n), 1);
  EXPECT_EQ(S(n), "-3");
  EXPECT_EQ(isint(dbltor(3.5), &n), 0);
  EXPECT_EQ(isint(W("1/2"), &n), 0);
  // A complex number whose imaginary part is zero counts as an integer. A residue, by contrast, is
  // not answered with 0 but raises e_TYPE.
  EXPECT_EQ(isint(make_complex(Z(4), gen_0), &n), 1);
  EXPECT_EQ(S(n), "4");
  EXPECT_EQ(isint(W("4 + I"), &n), 0);
  EXPECT_VESK_ERROR(isint(make_intmod(Z(1), Z(3)), &n), e_TYPE);
  // The 99 is a sentinel that shows whether s was written. The return value is the integer itself,
  // not a flag; 2^31 does not fit a signed 32-bit word, so 0 is returned and s keeps its 99.
  long s = 99;
  EXPECT_EQ(isint_small(W("-12"), &s), -12);
  EXPECT_EQ(s, -12);
  s = 99;
  EXPECT_EQ(isint_small(W("2^31"), &s), 0);
  EXPECT_EQ(s, 99);
}

struct Modular : StackGuard {};

TEST_F(Modular, Construction) {
  struct {
    const char* x;
    const char* y;
    const char* r;
  } cases[] = {
      {"5", "-3", "Mod(2, 3)"},
      {"-1", "7", "Mod(6, 7)"},
      {"1/2", "5", "Mod(3, 5)"},
      {"x^3", "x^2 + 1", "Mod(-x, x^2 + 1)"},
      {"3", "x^2 + 1", "Mod(3, x^2 + 1)"},
      {"[1, 5]", "3", "[Mod(1, 3), Mod(2, 3)]"},
      {"y^2", "y^2 + 1", "Mod(-1, y^2 + 1)"},
  };
  // A negative modulus loses its sign, fractions need an invertible denominator (2*3 = 1 mod 5), a
  // vector is converted entry by entry, and x^3 = x * x^2 becomes -x.
  for (auto& c : cases) EXPECT_EQ(S(Mod(W(c.x), W(c.y), 0)), c.r) << c.x << " mod " << c.y;
  // The result has the full modulus 4 with 7 = 4 + 3, not the gcd 2 of the moduli 10 and 4.
  EXPECT_EQ(S(mod(make_intmod(Z(7), Z(10)), Z(4))), "Mod(3, 4)");
  // x of higher priority than y: the residue is 0
  GEN m = Mod(W("x"), W("y^2 + 1"), 0);
  EXPECT_EQ(typ(m), t_POLMOD);
  EXPECT_EQ(S(comp(m, 1)), "y^2 + 1");
  EXPECT_EQ(comp(m, 2), gen_0);
  EXPECT_EQ(error_of([] { Mod(gen_1, Z(2), 2); }), e_FLAG);
  EXPECT_EQ(message_of([] { Mod(gen_1, Z(2), 2); }), "invalid flag in Mod");
  EXPECT_VESK_ERROR(mod(W("1.5"), Z(3)), e_FORBID);
  EXPECT_VESK_ERROR(mod(Z(1), W("1.5")), e_FORBID);
  EXPECT_VESK_ERROR(mod(Z(1), Z(0)), e_DIVZERO);
  EXPECT_VESK_ERROR(mod(W("1/2"), Z(4)), e_INV);
}

TEST_F(Modular, Lifts) {
  GEN a = make_polmod(gtimes(make_intmod(gen_1, Z(3)), W("x")), W("x^2 + 1"));
  // With -1 the outer residue modulo x^2 + 1 is removed, but the coefficient Mod(1, 3) inside it
  // stays.
  EXPECT_EQ(S(lift_v(a, -1)), "Mod(1, 3)*x");
  GEN b = make_polmod(gtimes(make_intmod(gen_1, Z(3)), W("y")), W("y^2 + 1"));
  // The residue belongs to y while x is asked for, so it is kept and the lift goes to its
  // coefficients: Mod(1, 3) becomes 1.
  EXPECT_EQ(S(lift_v(b, VX)), "Mod(y, y^2 + 1)");
  EXPECT_EQ(S(lift_v(W("[2 + O(3^3), 1/2]"), -1)), "[2, 1/2]");
  EXPECT_EQ(S(lift_v(make_intmod(Z(3), Z(4)), -1)), "3");
  EXPECT_VESK_ERROR(lift_v(W("\"s\""), -1), e_TYPE);
  struct {
    long a, m;
    const char* r;
  } cl[] = {{3, 4, "-1"}, {2, 4, "2"}, {0, 5, "0"}, {3, 5, "-2"}, {2, 5, "2"}};
  // The lift lies in (-m/2, m/2]: 3 mod 4 becomes 3 - 4 = -1, while 2 mod 4 is exactly half the
  // modulus and stays 2.
  for (auto& c : cl) EXPECT_EQ(S(centerlift(make_intmod(Z(c.a), Z(c.m)), -1)), c.r) << c.a << " mod " << c.m;
  GEN p = gplus(gtimes(make_intmod(Z(6), Z(7)), W("x")), make_intmod(Z(2), Z(7)));
  EXPECT_EQ(S(centerlift(p, -1)), "-x + 2");
  EXPECT_VESK_ERROR(centerlift(W("1.5"), -1), e_TYPE);
  EXPECT_VESK_ERROR(centerlift(W("1 + O(3)"), -1), e_TYPE);
  // in place: the components of x become the residues
  GEN v = make_vec2(make_intmod(Z(3), Z(4)), Z(5));
  GEN w = lift_intern(v, -1);
  EXPECT_EQ(w, v);
  EXPECT_EQ(S(v), "[3, 5]");
}

struct ToPolynomial : StackGuard {};

TEST_F(ToPolynomial, Conversions) {
  struct {
    const char* x;
    long v;
    long rev;
    const char* r;
  } cases[] = {
      {"[1, 2, 3]", -1, 0, "x^2 + 2*x + 3"},
      {"[1, 2, 3]", -1, 1, "3*x^2 + 2*x + 1"},
      {"[0, 0, 1]", -1, 0, "1"},
      {"[1, 0, 0]", -1, 1, "1"},
      {"[0, 1, 0]", VY, 0, "y"},
      {"[1, 0, 0]", VY, 0, "y^2"},
      {"5", VY, 0, "5"},
      {"(x^2 + 1)/x", -1, 0, "x"},
      {"1 + x + O(x^3)", -1, 0, "x + 1"},
      {"y^2", VX, 0, "y^2"},
      {"[y, 1]", VX, 0, "y*x + 1"},
  };
  // Zeros at the leading end are stripped, whichever end that is: [0, 0, 1] read from the top and
  // [1, 0, 0] read in reverse both give 1. The type check matters for constants such as 5, which
  // must become polynomials although they print like integers.
  for (auto& c : cases) {
    GEN p = gtopoly(W(c.x), c.v, c.rev);
    EXPECT_EQ(typ(p), t_POL) << c.x;
    EXPECT_EQ(S(p), c.r) << c.x;
  }
  GEN z = Pol(W("[0, 0]"), VY);
  EXPECT_EQ(typ(z), t_POL);
  // The zero polynomial consists of its two code words alone, yet it still has to remember the
  // variable it was made in.
  EXPECT_EQ(lg(z), 2);
  EXPECT_EQ(varn(z), VY);
  EXPECT_EQ(S(Polrev(W("[1, 2]~"), -1)), "2*x + 1");
}

TEST_F(ToPolynomial, Errors) {
  EXPECT_EQ(message_of([] { Pol(W("1/x + 1 + O(x)"), -1); }), "t_SER with negative valuation in gtopoly");
  // Coefficients must have lower priority than the polynomial's variable. Here x would end up
  // below y, and in the next case x would be a coefficient of a polynomial in x itself.
  EXPECT_EQ(message_of([] { Pol(W("x^2 + y"), VY); }), "variable must have higher priority in gtopoly");
  EXPECT_EQ(message_of([] { Pol(W("[x, 1]"), VX); }), "variable must have higher priority in gtopoly");
  EXPECT_EQ(message_of([] { Pol(W("\"s\""), VX); }), "incorrect type in gtopoly");
}

TEST_F(ToPolynomial, SmallBuilders) {
  // The most significant word comes first: 1 * 2^32 + 2 = 4294967298. Leading zero words have to
  // be dropped, and if nothing remains the result is 0.
  EXPECT_EQ(S(int_from_words(3, 0UL, 1UL, 2UL)), "4294967298");
  EXPECT_EQ(S(int_from_words(2, 0UL, 0UL)), "0");
  EXPECT_EQ(S(twoword_to_int(1, 5)), "4294967301");
  EXPECT_EQ(S(twoword_to_int(0, 0)), "0");
  EXPECT_EQ(S(pol_from_args(3, gen_1, Z(2), Z(3))), "x^2 + 2*x + 3");
  // A zero given for the leading coefficient is stripped, leaving a constant.
  EXPECT_EQ(S(pol_from_args(2, gen_0, Z(3))), "3");
  GEN p = linear_pol(gen_0, Z(3), VY);
  // The length is checked because the text "3" would not reveal a stored zero for the leading
  // coefficient: two code words and one constant make 3, and with both coefficients zero only 2
  // remain.
  EXPECT_EQ(lg(p), 3);
  EXPECT_EQ(S(p), "3");
  EXPECT_EQ(lg(linear_pol(gen_0, gen_0, VY)), 2);
  EXPECT_EQ(S(linear_pol_copy(Z(2), Z(-1), VY)), "2*y - 1");
  // The leading coefficient is a real zero rather than an exact one, and the polynomial must still
  // be flagged as zero.
  EXPECT_EQ(sgn(linear_pol(real_zero_expo(-5), gen_0, VY)), 0);
  EXPECT_EQ(S(vec_from_args(2, gen_1, Z(2))), "[1, 2]");
  EXPECT_EQ(S(col_from_args(1, gen_1)), "[1]~");
}

}  // namespace
