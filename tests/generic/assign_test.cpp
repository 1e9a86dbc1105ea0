// Assignment into existing objects: the conversions of every pair, the
// refusals, targets left whole when an assignment fails, and the machine
// word form.
#include "tests/generic/build.h"
#include "interpreter/interpreter.h"

using namespace vesk;
using namespace vt;

namespace {

struct Assign : StackGuard {};

// The series x + O(x^5).
GEN ser_x5() { return gplus(X(), O(5)); }

// Each case names the value, the target before the assignment and the printed target after it. Two
// traced: 1/3 into Mod(0, 7) gives 5, because 3 * 5 = 15 = 1 mod 7; and 12 = 3 * 2^2 into a 2-adic
// with five digits gives valuation 2 and so accuracy 2 + 5 = 7.
TEST_F(Assign, Conversions) {
  struct Case {
    GEN x, y;
    const char* out;
  } cases[] = {
      {Z(7), Mod(0, 5), "Mod(2, 5)"},
      {Mod(7, 10), Mod(0, 5), "Mod(2, 5)"},
      {Q(1, 3), Mod(0, 7), "Mod(5, 7)"},
      {Padic(3, 0, 3, 7), Mod(0, 9), "Mod(7, 9)"},
      {Z(-4), Mod(0, 9), "Mod(5, 9)"},
      {Z(12), Padic(2, 0, 5, 1), "2^2 + 2^3 + O(2^7)"},
      {Q(1, 3), Padic(3, 0, 2, 1), "3^-1 + O(3)"},
      {Padic(3, 1, 2, 5), Padic(3, 0, 3, 1), "2*3 + 3^2 + O(3^4)"},
      {Cx(Z(5), Z(0)), Z(0), "5"},
      {Quad(1, 0, Z(-6), Z(0)), Z(0), "-6"},
      {Z(2), Cx(1, 1), "2"},
      {Q(3, 4), Quad(1, 0, Q(1, 2), Z(1)), "3/4"},
      {Z(3), Q(1, 2), "3/1"},
      {Z(5), make_polmod(P({1, 0}), P({1, 0, 1})), "Mod(5, x^2 + 1)"},
      {P({1, 2, 3}), make_polmod(P({1, 0}), P({1, 0, 1})), "Mod(2*x + 2, x^2 + 1)"},
      {Z(5), P({3, 2, 1}), "5"},
      {P({1, 5}), P({3, 2, 1}), "x + 5"},  // the old x^2 term goes
      {P({1, 0, 0}), ser_x5(), "x^2 + O(x^6)"},
      {Z(3), ser_x5(), "3 + O(x^4)"},
      {Vec({Z(1), Q(1, 2)}), Vec({Z(0), Q(1, 3)}), "[1, 1/2]"},
      {gquotient(P({1}), P({1, -1})), ser_x5(), "-1 - x - x^2 - x^3 + O(x^4)"},
      {gquotient(P({1}), P({1, 0})), make_polmod(P({1, 0}), P({1, 0, 1})), "Mod(-x, x^2 + 1)"},
  };
  for (const Case& t : cases) {
    ulong av = avma;
    // The assignment works on a copy, which keeps t.y intact for the failure message and gives
    // every integer room for six limbs.
    GEN y = roomy(t.y);
    long l = lg(y);
    // Taken after the copy is built, so the check below covers gaffect alone: whatever it uses on
    // the stack must be given back.
    ulong before = avma;
    gaffect(t.x, y);
    EXPECT_EQ(avma, before);
    EXPECT_EQ(S(y), t.out) << S(t.x) << " into " << S(t.y);
    // The header length must survive even when a shorter value goes in, as when x + 5 replaces
    // 3*x^2 + 2*x + 1.
    EXPECT_EQ(lg(y), l);
    avma = av;
  }
}

// The target x + O(x^5) holds four coefficients, those of x to x^4. A zero therefore becomes
// O(x^4), by the same count that turns 3 into 3 + O(x^4) in the table above.
TEST_F(Assign, ZeroIntoSeries) {
  // a zero keeps the target's precision as its valuation
  GEN y = roomy(ser_x5());
  gaffect(Z(0), y);
  EXPECT_EQ(sgn(y), 0);
  EXPECT_EQ(valp(y), 4);
  EXPECT_EQ(varn(y), 0);
}

TEST_F(Assign, ConstantPolynomials) {
  // a polynomial in named variables that is a constant goes into a scalar
  GEN y = roomy(Z(0));
  gaffect(P({7}), y);
  EXPECT_EQ(S(y), "7");
  EXPECT_EQ(error_of([&] { gaffect(X(), y); }), e_FORBID);
  GEN m = roomy(Mod(0, 5));
  gaffect(gquotient(P({3}), P({1})), m);
  EXPECT_EQ(S(m), "Mod(3, 5)");
}

TEST_F(Assign, IntoReals) {
  // One real of three words, two of code and one of mantissa, takes all the values in turn, so
  // each assignment must also overwrite the sign and exponent left by the one before.
  GEN y = real_one(3);
  gaffect(Q(1, 2), y);
  EXPECT_EQ(rtodbl(y), 0.5);
  gaffect(Z(-3), y);
  EXPECT_EQ(rtodbl(y), -3.0);
  gaffect(Quad(-2, 0, Z(0), Z(1)), y);  // sqrt(2)
  EXPECT_NEAR(rtodbl(y), 1.4142135623730951, 1e-9);  // one mantissa word
  // The source has three mantissa words and the target one: the value is shortened to fit and the
  // target does not grow.
  gaffect(real_one(5), y);
  EXPECT_EQ(lg(y), 3);
  EXPECT_EQ(rtodbl(y), 1.0);
  GEN c = Cx(real_one(4), real_one(4));
  // The imaginary part is made a real zero first. The next assignment then shows that such a zero
  // still has its mantissa words and can take a 1 again.
  gaffect(Z(0), comp(c, 2));
  gaffect(Quad(1, 0, Z(1), Z(1)), c);  // 1 + i at the target's precision
  EXPECT_EQ(rtodbl(comp(c, 1)), 1.0);
  EXPECT_EQ(rtodbl(comp(c, 2)), 1.0);
  // a real of two words has no mantissa: only a zero fits
  GEN z = real_zero_expo(-10);
  EXPECT_EQ(error_of([&] { gaffect(Z(1), z); }), e_OP);
  gaffect(Z(0), z);
  EXPECT_EQ(sgn(z), 0);
}

TEST_F(Assign, Refusals) {
  struct Case {
    GEN x, y;
    long err;
  } cases[] = {
      {Mod(7, 10), Mod(0, 4), e_OP},       // 4 does not divide 10
      {Q(1, 2), Mod(0, 4), e_INV},
      {Cx(5, 1), Z(0), e_OP},
      {R(1.5), Mod(0, 3), e_FORBID},
      {R(1.5), Z(0), e_FORBID},
      {Padic(5, 0, 2, 1), Padic(3, 0, 2, 1), e_OP},
      {P({1, 2, 3}), P({1, 0}), e_OP},     // a shorter target
      {P({1, 0}, 0), P({1, 0}, 1), e_FORBID},
      {Vec({Z(1)}), Vec({Z(0), Z(0)}), e_OP},
      {Vec({Z(1)}), Z(0), e_FORBID},
      {Str("a"), Str("b"), e_FORBID},
      {listcreate(1), listcreate(1), e_FORBID},
      {Zs("1267650600228229401496703205376"), Z(0), e_ITOI},
  };
  for (const Case& t : cases) {
    // One limb per integer is enough for the small cases but not for 2^100, the long decimal in
    // the table, which needs four limbs and must give e_ITOI.
    GEN y = roomy(t.y, 1);
    EXPECT_EQ(error_of([&] { gaffect(t.x, y); }), t.err) << S(t.x) << " into " << S(t.y);
  }
}

TEST_F(Assign, UniversalConstants) {
  EXPECT_EQ(error_of([] { gaffect(Z(1), gen_0); }), e_UNIVERSAL);
  EXPECT_EQ(error_of([] { gaffect(Z(1), gen_m1); }), e_UNIVERSAL);
  EXPECT_EQ(error_of([] { gaffect(Z(1), gnil); }), e_UNIVERSAL);
  EXPECT_EQ(error_of([] { gaffect(Z(1), ghalf); }), e_UNIVERSAL);
  EXPECT_EQ(error_of([] { gaffect(Z(1), gi); }), e_UNIVERSAL);
  EXPECT_EQ(error_of([] { gaffect(Q(1, 3), ghalf); }), e_UNIVERSAL);  // through its parts
  EXPECT_EQ(error_of([] { gaffect(Z(3), pol_x(0)); }), e_UNIVERSAL);
  EXPECT_EQ(error_of([] { gaffect(Z(3), pol_1(0)); }), e_UNIVERSAL);
  EXPECT_EQ(error_of([] { gassign_small(3, gen_0); }), e_UNIVERSAL);
  // The refusals must come before any write: these constants are shared by all code, so a changed
  // gen_0 or x would spoil later results far from here.
  EXPECT_EQ(S(gen_0), "0");
  EXPECT_EQ(S(pol_x(0)), "x");
  // writing the value a constant already has overwrites nothing
  GEN c = Cx(roomy(Z(0)), gen_0);
  // The real part is a private copy and takes the 4. The imaginary part is gen_0 itself, which
  // already holds the 0 wanted there, so no error is raised.
  gaffect(Z(4), c);
  EXPECT_EQ(S(c), "4");
}

// In the vector and complex cases a part that fits comes before one that does not: 5 could go into
// the first slot before Mod(7, 10) fails against modulus 4. In the polynomial the constant term 5
// fits, while the leading 2^100 does not fit one limb. A part-by-part assignment without a check
// beforehand would leave a mixed target.
TEST_F(Assign, FailureLeavesTargetWhole) {
  struct Case {
    GEN x, y;
    long err;
  } cases[] = {
      {Vec({Z(5), Mod(7, 10)}), Vec({Z(1), Mod(1, 4)}), e_OP},
      {Vec({Z(5), Q(1, 2)}), Vec({Z(1), Mod(1, 4)}), e_INV},
      {P(0, {Zs("1267650600228229401496703205376"), Z(0), Z(5)}), P({3, 2, 1}), e_ITOI},
      {Cx(Z(5), Q(1, 2)), Cx(Z(1), Z(1)), e_FORBID},
      {Padic(3, 3, 2, 5), Padic(5, 0, 2, 1), e_OP},
  };
  for (const Case& t : cases) {
    GEN y = roomy(t.y, 1);
    std::string before = S(y);
    EXPECT_EQ(error_of([&] { gaffect(t.x, y); }), t.err) << S(t.x);
    EXPECT_EQ(S(y), before) << S(t.x);
  }
}

TEST_F(Assign, ZeroIntoPadicKeepsItsAccuracy) {
  // 4*3^2 + O(3^5): a zero assigned stands for O(3^5)
  for (int word = 0; word < 2; word++) {
    // Valuation 2 and three digits give accuracy 2 + 3 = 5. The two passes send the zero through
    // gassign_small and through gaffect, which must agree.
    GEN y = roomy(Padic(3, 2, 3, 4));
    if (word)
      gassign_small(0, y);
    else
      gaffect(Z(0), y);
    EXPECT_EQ(sgn(comp(y, 4)), 0);
    EXPECT_EQ(valp(y), 5);
    EXPECT_EQ(precp(y), 0);  // the form of every p-adic zero
    EXPECT_EQ(S(y), "O(3^5)");
  }
  // bits of 6 and 3 overlap: their union would be 7
  GEN y = roomy(Padic(3, 6, 3, 1));
  gaffect(Z(0), y);
  EXPECT_EQ(valp(y), 9);
  GEN z = zero_padic(Z(3), 4);
  gaffect(Z(0), z);
  EXPECT_EQ(valp(z), 4);  // already zero: left as it is
}

TEST_F(Assign, MachineWord) {
  GEN y = roomy(Z(0));
  gassign_small(-5, y);
  EXPECT_EQ(S(y), "-5");
  gassign_small(0, y);
  EXPECT_EQ(lgefint(y), 2);
  // a two-word integer has no room for a limb: nothing is written past it
  GEN b = alloc_words(3);
  // The header declares two words although three were allocated; the third holds a marker that
  // shows a write past the declared end.
  b[0] = (long)codeword(t_INT, 2);
  b[1] = 2;
  b[2] = 0x5a5a5a5a;
  EXPECT_EQ(error_of([&] { gassign_small(5, b); }), e_ITOI);
  EXPECT_EQ(b[2], 0x5a5a5a5a);
  EXPECT_EQ(lgefint(b), 2);

  GEN r = real_one(4);
  gassign_small(-12, r);
  EXPECT_EQ(rtodbl(r), -12.0);
  gassign_small(0, r);
  EXPECT_EQ(sgn(r), 0);
  // Two mantissa words of 32 bits make the zero of this precision 2^-64.
  EXPECT_EQ(expo(r), -64);

  struct Case {
    long s;
    GEN y;
    const char* out;
  } cases[] = {
      {-1, Mod(0, 7), "Mod(6, 7)"},
      {-1, make_intmod(Z(0), Zs("1099511627777")), "Mod(1099511627776, 1099511627777)"},
      {9, Mod(0, 7), "Mod(2, 7)"},
      {4, P({3, 2, 1}), "4"},
      {4, ser_x5(), "4 + O(x^4)"},
      {2, Q(1, 3), "2/1"},
      {-3, Cx(1, 1), "-3"},
      {10, Padic(5, 0, 2, 1), "2*5 + O(5^3)"},
      {0, zero_pol(0), "0"},
  };
  for (const Case& t : cases) {
    GEN z = roomy(t.y);
    gassign_small(t.s, z);
    EXPECT_EQ(S(z), t.out) << t.s << " into " << S(t.y);
  }
  // A zero polynomial has no coefficient slot for the 3, though the table above shows that it
  // accepts a 0.
  EXPECT_EQ(error_of([] { gassign_small(3, zero_pol(0)); }), e_OP);
  EXPECT_EQ(error_of([] { gassign_small(3, make_intmod(roomy(Z(0)), Z(0))); }), e_DIVZERO);
  EXPECT_EQ(error_of([] { gassign_small(3, Vec({Z(0)})); }), e_FORBID);
  EXPECT_EQ(error_of([] { gassign_small(3, Str("a")); }), e_FORBID);
}

TEST_F(Assign, OperateThenAssign) {
  GEN z = roomy(Z(0)), one = Q(1, 1), seven = Z(7);
  // Marked once, so the later check covers both calls: 2 + 1 = 3 and 6 * 7 = 42 go into z, and the
  // intermediate results leave the stack.
  ulong av = avma;
  gapplysg_into(gplus, 2, one, z);
  EXPECT_EQ(S(z), "3");
  gapplysg_into(gtimes, 6, seven, z);
  EXPECT_EQ(avma, av);
  EXPECT_EQ(S(z), "42");
}

}  // namespace
