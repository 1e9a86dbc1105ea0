// The remainder, the Euclidean and rounded quotients and the shift, against
// a Euclidean reference computed with Python's integers and fractions.
#include "tests/generic/wq_helpers.h"

using namespace vesk;
using namespace g3;

namespace {

#include "tests/generic/euclid_cases.inc"

struct Euclid : StackGuard {};

TEST_F(Euclid, AgainstReference) {
  for (auto& c : euclid_cases) {
    GEN x = W(c.x), y = W(c.y);
    std::string what = std::string(c.x) + " by " + c.y;
    // a fraction modulo an integer is a residue, not a Euclidean remainder
    if (!(typ(x) == t_FRAC && typ(y) == t_INT)) {
      EXPECT_EQ(S(gremainder(x, y)), c.rem) << what;
    }
    EXPECT_EQ(S(gquotient_euclid(x, y)), c.quot) << what;
    EXPECT_EQ(S(gquotient_round(x, y)), c.round) << what;
    GEN qr = divres(x, y);
    EXPECT_EQ(S(comp(qr, 1)), c.quot) << what;
    EXPECT_EQ(S(comp(qr, 2)), c.rem) << what;
    if (typ(x) == t_INT && typ(y) == t_INT) {
      EXPECT_EQ(S(Z_divround(x, y)), c.round) << what;
      // the same through the machine-word forms when y fits a word
      if (lgefint(y) == 3 && !((ulong)y[2] & 0x80000000UL)) {
        long s = int_to_word(y);
        EXPECT_EQ(S(gremainder_scalar(x, s)), c.rem) << what;
        EXPECT_EQ(S(gquotient_euclid_sword(x, s)), c.quot) << what;
      }
    }
  }
}

TEST_F(Euclid, IssueCases) {
  EXPECT_EQ(SW("-7 % 3"), "2");
  EXPECT_EQ(SW("-7 \\ 3"), "-3");
  EXPECT_EQ(SW("7 \\ -3"), "-2");
  EXPECT_EQ(SW("7 % -3"), "1");
  EXPECT_EQ(SW("5 \\/ 2"), "3");
  EXPECT_EQ(SW("-5 \\/ 2"), "-2");
  EXPECT_EQ(S(shift(Z(-5), -1)), "-2");
  EXPECT_EQ(S(shift(Z(5), 3)), "40");
  EXPECT_EQ(S(shift(W("[1, -3]"), 1)), "[2, -6]");
  GEN r = shift(dbltor(1.5), 4);
  EXPECT_EQ(rtodbl(r), 24.0);
}

TEST_F(Euclid, ResiduesAndErrors) {
  EXPECT_EQ(S(gremainder(make_intmod(Z(3), Z(12)), Z(8))), "Mod(3, 4)");
  EXPECT_EQ(SW("1/2 % 5"), "3");
  EXPECT_EQ(S(gmodulo_sword(-1, Z(7))), "Mod(6, 7)");
  EXPECT_EQ(S(intmod_from_small(-7, -3)), "Mod(2, 3)");
  EXPECT_EQ(S(intmod_from_small(-2147483647L - 1, 10)), "Mod(2, 10)");
  EXPECT_EQ(S(intmod_from_small(9, -2147483647L - 1)), "Mod(9, 2147483648)");
  EXPECT_EQ(S(gmodulo_sword(3, W("x^2 + 1"))), "Mod(3, x^2 + 1)");
  EXPECT_VESK_ERROR(gremainder(Z(5), Z(0)), e_DIVZERO);
  EXPECT_VESK_ERROR(gmodulo_sword(1, Z(0)), e_DIVZERO);
  EXPECT_VESK_ERROR(gremainder(W("1 + I"), Z(2)), e_FORBID);
  EXPECT_VESK_ERROR(gquotient_euclid(W("1 + I"), Z(2)), e_FORBID);
  EXPECT_VESK_ERROR(gremainder(W("x + O(x^3)"), W("x^4")), e_OP);
  EXPECT_VESK_ERROR(gquotient_euclid_sword(W("1/2"), 0), e_DIVZERO);
  // by a machine word as by the same t_INT: an integer quotient
  EXPECT_EQ(S(gquotient_euclid_sword(W("7/2"), 2)), "1");
  EXPECT_EQ(S(gquotient_euclid_sword(W("-7/2"), -2)), "2");
  EXPECT_EQ(S(gquotient_euclid_sword(W("4*x + 2"), 2)), "2*x + 1");
}

TEST_F(Euclid, DivisionWithRemainderOfIntegers) {
  GEN r;
  // the truncated pair: the remainder has the sign of the dividend
  EXPECT_EQ(S(gdivmod(Z(-7), Z(2), &r)), "-3");
  EXPECT_EQ(S(r), "-1");
  EXPECT_EQ(S(gdivmod(Z(7), W("x + 1"), &r)), "0");
  EXPECT_EQ(S(r), "7");
  EXPECT_VESK_ERROR(gdivmod(W("1/2"), Z(2), &r), e_TYPE);
}

}  // namespace
