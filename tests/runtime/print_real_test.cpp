// Decimal conversion of reals and the powers of words as reals.
#include <functional>
#include <string>

#include "kernel/kernel.h"
#include "tests/runtime/print_helpers.h"

namespace vesk_test {
namespace {

using RealTest = PrintTest;

// Works on a copy of default_format, so a call changes only the letter, digits and spacing it
// names and the shared default stays as it was. Mode 0 is the raw form. In these tests digits
// counts significant digits, with -1 for no limit.
std::string real_text(GEN x, char letter = 'g', long digits = 28, int spacing = 1) {
  print_format f = default_format;
  f.mode = 0;
  f.letter = letter;
  f.digits = digits;
  f.spacing = spacing;
  return capture([&] { gen_output(x, &f); });
}

GEN word_real(long a) { return real_from_word(a, 5); }
GEN quotient(long a, long b) { return R_div(word_real(a), word_real(b)); }

// A real of 5 words whose mantissa words are all 2^32 - 1: 1 - 2^-96.
GEN just_below_one() {
  GEN x = alloc_real_inline(5);
  // With exponent -1 the leading mantissa bit is worth 1/2, so 96 set bits add up to 1 - 2^-96.
  // Rounding that to 28 digits must carry through every nine.
  x[1] = (long)(sign_field(1) | expo_field(-1));
  x[2] = x[3] = x[4] = (long)0xFFFFFFFFUL;
  return x;
}

// e rounded to 96 bits (mpmath: nint(e 2^94)).
GEN e_real() { return R_shift_expo(real_from_int(Zlimbs({0xadf85458, 0xa2bb4a9a, 0xafdc5620}), 5), -94); }

// A zero shows only its exponent, turned to decimal and rounded up: 100 * 0.30103 = 30.1 gives
// E31, -30.1 gives E-30 and -28.9 gives E-28. The form changes from fixed to E somewhere between
// 2^-30 and 2^-40. 10^28 - 1 needs 94 bits, so it is held exactly and fills the 28 digits, leaving
// a bare point.
TEST_F(RealTest, DefaultFormat) {
  const struct {
    const char* what;
    std::function<GEN()> make;
    const char* text;
  } cases[] = {
      {"1.0", [] { return real_one(5); }, "1.000000000000000000000000000"},
      {"-1.5", [] { return R_div(word_real(-3), word_real(2)); }, "-1.500000000000000000000000000"},
      {"zero of exponent -100", [] { return real_zero_expo(-100); }, "0.E-30"},
      {"zero of exponent 100", [] { return real_zero_expo(100); }, "0.E31"},
      {"zero of exponent -96", [] { return real_zero_prec(5); }, "0.E-28"},
      {"10^40", [] { return real_from_int(int_pow(10, 40), 5); }, "1.000000000000000000000000000 E40"},
      {"2^-40", [] { return real_pow2(-40, 5); }, "9.094947017729282379150390625 E-13"},
      {"2^-30", [] { return real_pow2(-30, 5); }, "0.0000000009313225746154785156250000000"},
      {"1/3", [] { return quotient(1, 3); }, "0.3333333333333333333333333333"},
      {"2/3", [] { return quotient(2, 3); }, "0.6666666666666666666666666667"},
      {"1234.5", [] { return quotient(2469, 2); }, "1234.500000000000000000000000"},
      {"sqrt(2)", [] { return R_sqrt_abs(word_real(2)); }, "1.414213562373095048801688724"},
      {"e", [] { return e_real(); }, "2.718281828459045235360287471"},
      {"carry into a new digit", [] { return just_below_one(); }, "1.000000000000000000000000000"},
      {"10^28 - 1", [] { return real_from_int(Z_sub_sword(int_pow(10, 28), 1), 5); },
       "9999999999999999999999999999."},
  };
  for (auto& c : cases) EXPECT_EQ(real_text(c.make()), c.text) << c.what;
}

TEST_F(RealTest, FormatsAndDigits) {
  GEN one = real_one(5), x = quotient(2469, 2), t = quotient(2, 3);
  EXPECT_EQ(real_text(one, 'e', 5), "1.0000 E0");
  EXPECT_EQ(real_text(x, 'e', 5), "1.2345 E3");
  EXPECT_EQ(real_text(x, 'f', 5), "1234.5");
  EXPECT_EQ(real_text(t, 'g', 3), "0.667");
  // Without a limit the mantissa decides, which gives one digit more than the usual 28.
  EXPECT_EQ(real_text(one, 'g', -1), "1.0000000000000000000000000000");
  EXPECT_EQ(real_text(real_pow2(-40, 5), 'f', 28), "0.0000000000009094947017729282379150390625");
  // A zero has no significant digits to count, so 'f' takes the 5 as decimals; with -1 the number
  // of decimals comes from the zero's exponent.
  EXPECT_EQ(real_text(real_zero_expo(-100), 'f', 5), "0.00000");
  EXPECT_EQ(real_text(real_zero_expo(-100), 'f', -1), "0.000000000000000000000000000000");
  EXPECT_EQ(real_text(real_from_int(int_pow(10, 40), 5), 'g', 28, 0),
            "1.000000000000000000000000000E40");
  // 2^100 has 31 digits, more than the 5 allowed, so 'g' turns to the E form; 1.26765 rounds up to
  // 1.2677.
  EXPECT_EQ(real_text(real_pow2(100, 5), 'g', 5), "1.2677 E30");
}

TEST_F(RealTest, InsideOtherObjects) {
  GEN z = mkcomplex(real_one(5), R_div(word_real(-2), word_real(1)));
  EXPECT_EQ(real_text(z), "1.000000000000000000000000000 - 2.000000000000000000000000000*I");
  // A 3-word real has a 32-bit mantissa, so its precision ends the text after nine or ten digits.
  EXPECT_EQ(print_mode(mkvec({real_one(3)}), 2), "[1.000000000]");
  EXPECT_EQ(print_mode(mkfrac(gen_1, Z(2)), 4), "\\frac{1}{2}");
  EXPECT_EQ(print_mode(real_pow2(-40, 3), 4), "9.09494702 E-13");
}

using PowRealTest = PrintTest;

TEST_F(PowRealTest, SmallCases) {
  GEN z = R_pow_uword(1, 1000, 4);
  EXPECT_EQ(R_cmp(z, real_one(4)), 0);
  EXPECT_EQ(lg(z), 4);
  z = R_pow_uword(2, 100, 4);
  EXPECT_EQ(expo(z), 100);
  EXPECT_EQ(R_cmp(z, real_pow2(100, 4)), 0);
  z = R_pow_uword(7, 1, 4);
  EXPECT_EQ(R_cmp(z, real_from_word(7, 4)), 0);
  z = R_pow_uword(0, 1, 4);
  EXPECT_EQ(sgn(z), 0);
  // The zero has the exponent of its precision: 4 words leave 2 mantissa words, hence -64.
  EXPECT_EQ(expo(z), -64);
  z = R_pow_uword(0, 5, 4);
  EXPECT_EQ(sgn(z), 0);
  z = R_pow_uword(3, 5, 3);
  EXPECT_EQ(R_cmp(z, real_from_word(243, 3)), 0);
  // The result would need the exponent 2^29, which must raise an error and not wrap round into a
  // wrong power.
  EXPECT_EQ(error_number([] { R_pow_uword(2, 1UL << 29, 4); }), e_EXPOVF);
}

// Exact while the power is shorter than the precision; beyond, each squaring
// at most doubles the relative error, so a power n stays within about
// 2^bits(n) units of the last place.
TEST_F(PowRealTest, AgainstExactPowers) {
  for (ulong a : {3UL, 10UL, 7UL, 4294967295UL}) {
    for (ulong n : {2UL, 20UL, 100UL, 1000UL}) {
      for (long p : {3L, 5L, 10L}) {
        ulong av = avma;
        // The reference is computed as an exact integer and rounded once, so d holds the error of
        // the repeated squarings.
        GEN exact = real_from_int(int_pow(a, n), p);
        GEN z = R_pow_uword(a, n, p);
        ASSERT_EQ(typ(z), t_REAL);
        EXPECT_EQ(lg(z), p);
        GEN d = R_sub(z, exact);
        // Bit length of n, for example 10 for 1000. With p = 5 the relative error may then reach
        // 2^(-96 + 10 + 2) = 2^-84.
        long bits = 32 - W_clz(n);
        if (sgn(d)) {
          EXPECT_LE(expo(d) - expo(exact), -32 * (p - 2) + bits + 2) << a << "^" << n << " " << p;
        }
        // Both lengths include two header words, so this asks whether the integer fits the
        // mantissa. 3^20 = 3486784401 is below 2^32 and must be exact even at p = 3.
        if (lgefint(int_pow(a, n)) <= p) {
          EXPECT_EQ(sgn(d), 0) << a << "^" << n << " " << p;
        }
        avma = av;
      }
    }
  }
}

}  // namespace
}  // namespace vesk_test
