// Conversions to p-adic numbers, component by component, and of p-adic
// numbers to residues modulo a machine word.
#include "tests/generic/build.h"

using namespace vesk;
using namespace vt;

namespace {

struct Padics : StackGuard {};

TEST_F(Padics, Conversions) {
  // 12 = 2^2 * 3; 1/3 = 3^-1 * 1
  GEN a = cvtop(Z(12), Z(2), 5);
  // The last argument counts digits of the unit part, not an absolute bound: valuation 2 with 5
  // digits makes this 2^2 * 3 + O(2^7).
  EXPECT_EQ(valp(a), 2);
  EXPECT_EQ(precp(a), 5);
  EXPECT_EQ(S(comp(a, 4)), "3");
  GEN b = cvtop(Q(1, 3), Z(3), 2);
  EXPECT_EQ(valp(b), -1);
  EXPECT_EQ(S(comp(b, 4)), "1");
  GEN z = cvtop(Z(45), Z(3), 0);  // no digits: the zero of valuation 2
  EXPECT_EQ(valp(z), 2);
  EXPECT_EQ(sgn(comp(z, 4)), 0);
}

TEST_F(Padics, ChangeOfPrecision) {
  GEN x = cvtop(Padic(3, 1, 4, 10), Z(3), 2);  // 10 = 1 + 3^2: one digit kept
  EXPECT_EQ(valp(x), 1);
  EXPECT_EQ(precp(x), 2);
  EXPECT_EQ(S(comp(x, 4)), "1");
  // A zero has no digits to drop, so the precision asked for becomes its valuation: O(3^4) is
  // coarsened to O(3^2).
  GEN z = cvtop(zero_padic(Z(3), 4), Z(3), 2);
  EXPECT_EQ(valp(z), 2);
  // Zero digits are refused for a nonzero p-adic number, unlike the integer 45 above, which became
  // a zero.
  EXPECT_EQ(error_of([] { cvtop(Padic(3, 1, 4, 10), Z(3), 0); }), e_MISC);
}

TEST_F(Padics, NoValuationAtUnits) {
  // every valuation at 1 or -1 would divide forever
  for (long p : {1L, -1L, 0L}) {
    EXPECT_EQ(error_of([&] { cvtop(Z(5), Z(p), 3); }), e_MISC) << p;
    EXPECT_EQ(error_of([&] { cvtop(Q(5, 7), Z(p), 3); }), e_MISC) << p;
  }
}

TEST_F(Padics, EveryComponent) {
  // 1/2 is 5 modulo 9, because 2 * 5 = 10, and 5 is written 2 + 3.
  GEN x = gcvtop(P(0, {Z(1), Q(1, 2)}), Z(3), 2);
  EXPECT_EQ(S(x), "(1 + O(3^2))*x + (2 + 3 + O(3^2))");
  EXPECT_EQ(x[1], P(0, {Z(1), Q(1, 2)})[1]);
  // Precision is relative to each component: 9 keeps two digits beyond 3^2, while Mod(1, 3) knows
  // one digit and cannot supply the two asked for.
  GEN v = gcvtop(Vec({Z(9), Mod(1, 3)}), Z(3), 2);
  EXPECT_EQ(S(v), "[3^2 + O(3^4), 1 + O(3)]");
  EXPECT_EQ(error_of([] { gcvtop(Str("a"), Z(3), 2); }), e_TYPE);
  EXPECT_EQ(error_of([] { gcvtop(Vec({R(1.0)}), Z(3), 2); }), e_TYPE);
}

TEST_F(Padics, ResiduesModuloAWord) {
  GEN one = Padic(3, 0, 2, 1);       // 1 + O(3^2)
  GEN y = Padic(3, 1, 3, 7);         // 3 * 7 + O(3^4)
  // The modulus may go up to p^(valuation + digits): y is known modulo 3^(1 + 3) = 81, so 81 is
  // the last one it can answer.
  struct Case {
    GEN x;
    ulong n, r;
  } cases[] = {
      {one, 9, 1}, {y, 27, 21}, {y, 81, 21}, {y, 3, 0}, {one, 1, 0},
      {Padic(2, 3, 5, 5), 64, 40}, {Padic(2, 3, 5, 5), 4, 0},
  };
  for (const Case& t : cases) EXPECT_EQ(padic_to_residue_word(t.x, t.n), t.r) << S(t.x) << " mod " << t.n;
  EXPECT_EQ(error_of([&] { padic_to_residue_word(one, 27); }), e_OP);   // too little precision
  EXPECT_EQ(error_of([&] { padic_to_residue_word(one, 6); }), e_OP);    // not a power of 3
  EXPECT_EQ(error_of([&] { padic_to_residue_word(one, 0); }), e_DIVZERO);
  EXPECT_EQ(error_of([] { padic_to_residue_word(Padic(3, -1, 2, 1), 9); }), e_OP);
  // O(3) leaves the residue modulo 9 open, while O(3^2) settles it as 0.
  EXPECT_EQ(error_of([] { padic_to_residue_word(zero_padic(Z(3), 1), 9); }), e_OP);
  EXPECT_EQ(padic_to_residue_word(zero_padic(Z(3), 2), 9), 0UL);
}

}  // namespace
