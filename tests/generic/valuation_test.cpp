// Valuations at words and integers, the lexicographic order, equality
// across types (and what it must not swallow), structure queries and the
// conversion to a machine word.
#include "tests/generic/build.h"

using namespace vesk;
using namespace vt;

namespace {

// Drives the valuation, comparison and conversion routines through tables of operands, each row
// holding its expected answer, and checks refusals by error number. Operands are built on the
// library stack by short builders, and object results are compared by printed text. Loops that
// build large powers reset avma after each round, so one round's products do not eat the room of
// the next. The stack overflow and interrupt tests also alter library globals, and put them back
// before later checks rely on them.
struct Order : StackGuard {};

// Gives c * p^k by k plain multiplications, independent of the division code under test. The
// valuation at p is exactly k only if p does not divide c; with k = 0 the result is c itself, not
// a copy.
GEN pow_times(GEN p, long k, GEN c) {
  GEN r = c;
  for (long i = 0; i < k; i++) r = Z_mul(r, p);
  return r;
}

TEST_F(Order, ValuationsAtOneWordPrimes) {
  // the word divisions, then the doubling method past 32 factors
  for (long k : {0L, 1L, 31L, 32L, 33L, 63L, 64L, 65L, 200L}) {
    ulong av = avma;
    GEN x = pow_times(Z(3), k, Z(5));
    EXPECT_EQ(ggval(x, Z(3)), k) << k;
    EXPECT_EQ(ggval(x, Z(-3)), k) << k;
    EXPECT_EQ(Z_lvalrem(x, 3), k) << k;
    GEN c;
    // The cofactor carries the sign: -(3^k * 5) leaves -5, while the count stays k.
    EXPECT_EQ(Z_lvalrem_raw(negation(x), 3, &c), k) << k;
    EXPECT_EQ(S(c), "-5") << k;
    EXPECT_EQ(Z_intvalrem(x, Z(3), &c), k) << k;
    EXPECT_EQ(S(c), "5") << k;
    // At k = 32 and 64 the low 32-bit limbs of 5 * 2^k are zero, so the count has to run across
    // limbs.
    GEN y = pow_times(Z(2), k, Z(5));
    EXPECT_EQ(Z_lvalrem_raw(y, 2, &c), k) << k;
    EXPECT_EQ(S(c), "5") << k;
    avma = av;
  }
  // Zero is divisible by any power, and the two functions report it differently: ggval with the
  // largest 32-bit long, Z_lvalrem with -1. A caller that switches between them must change its
  // test for zero too.
  EXPECT_EQ(ggval(Z(0), Z(3)), 2147483647L);
  EXPECT_EQ(Z_lvalrem(Z(0), 3), -1);
  // 12 = 2^2 * 3 and 36 = 2^2 * 9, so the representative and the modulus both give 2.
  EXPECT_EQ(ggval(Mod(12, 36), Z(2)), 2);
  EXPECT_EQ(ggval(P({1, 0, 1, 0, 0, 0, 0}), P({1, 0, 0})), 2);  // x^4 + x^6 at x^2
}

TEST_F(Order, ValuationsAtLongIntegers) {
  GEN p = Zs("1099511627791");  // two limbs
  GEN x = pow_times(p, 7, Z(11));
  EXPECT_EQ(ggval(x, p), 7);
  EXPECT_EQ(Z_valuation(x, p), 7);
  GEN c;
  EXPECT_EQ(Z_intvalrem(x, p, &c), 7);
  EXPECT_EQ(S(c), "11");
  EXPECT_EQ(Z_valuation(Z(11), p), 0);  // a one-limb x below a long p
  EXPECT_EQ(Z_intvalrem(Z(11), p, &c), 0);
  EXPECT_EQ(S(c), "11");
}

TEST_F(Order, BasesThatHaveNoValuation) {
  // these would divide forever; they are refused
  GEN big = pow_times(Z(3), 40, Z(1));
  EXPECT_EQ(error_of([] { Z_lvalrem(Z(12), 1); }), e_MISC);
  // 3^40 fills two 32-bit limbs and 12 only one, so base 1 is tried at both sizes.
  EXPECT_EQ(error_of([&] { Z_lvalrem(big, 1); }), e_MISC);
  EXPECT_EQ(error_of([] { Z_lvalrem(Z(12), 0); }), e_DIVZERO);
  EXPECT_EQ(error_of([] { word_pval(12, 1); }), e_MISC);
  EXPECT_EQ(error_of([] { ggval(Z(12), Z(-1)); }), e_MISC);
}

TEST_F(Order, WordValuations) {
  ulong c;
  long sc;
  EXPECT_EQ(word_pval(0, 2), -1);
  EXPECT_EQ(word_pval(48, 2), 4);
  // 2^31 has the top bit set: the word has to be read as unsigned.
  EXPECT_EQ(word_pval(0x80000000UL, 2), 31);
  EXPECT_EQ(word_pvalrem(250, 5, &c), 3);
  EXPECT_EQ(c, 2UL);
  EXPECT_EQ(word_pval(4294967295UL, 3), 1);  // 2^32 - 1 = 3 * 5 * 17 * 257 * 65537
  EXPECT_EQ(small_intpval(-250, Z(5)), 3);
  // A nonzero word is smaller than a two-limb base, so the count is 0 and, as below, the cofactor
  // is the word unchanged.
  EXPECT_EQ(small_intpval(250, Zs("1099511627791")), 0);
  EXPECT_EQ(word_intpvalrem(-250, Z(5), &sc), 3);
  EXPECT_EQ(sc, -2);
  EXPECT_EQ(word_intpvalrem(-250, Zs("1099511627791"), &sc), 0);
  EXPECT_EQ(sc, -250);
}

TEST_F(Order, SmallValuationInPlace) {
  // The flag stop is 1 when the cofactor c satisfies c / p <= p in integer division, that is c <
  // p(p + 1). If c then has no prime factor up to p, it is 1 or a prime, because a composite would
  // be at least (p + 1)^2.
  struct Case {
    long p, k, c, stop;
  } cases[] = {
      {3, 40, 7, 1},    // 7 / 3 = 2 <= 3: nothing of size 3 remains
      {3, 5, 101, 0},   // 101 / 3 = 33 > 3
      {2, 70, 3, 1},
      {7, 0, 9, 1},     // 9 / 7 = 1
      {5, 33, 1, 1},
  };
  for (const Case& t : cases) {
    ulong av = avma;
    // The division overwrites x, so it gets a copy of its own; the pointer check below shows that
    // the quotient stays in the same place.
    GEN x = roomy(pow_times(Z(t.p), t.k, Z(t.c)), 8);
    GEN where = x;
    // Neither expected value is -1, so a flag that was left unset fails the comparison.
    long stop = -1;
    EXPECT_EQ(Z_smallpval(x, (ulong)t.p, &stop), t.k) << t.p << "^" << t.k;
    EXPECT_EQ(x, where);
    EXPECT_EQ(S(x), std::to_string(t.c));
    EXPECT_EQ(stop, t.stop) << t.p << "^" << t.k;
    avma = av;
  }
}

TEST_F(Order, LowValuationsOfPolynomials) {
  GEN rest;
  EXPECT_EQ(ZX_lowvaluation(P({2, 0, 1, 0, 0, 0}), &rest), 3);  // 2x^5 + x^3
  EXPECT_EQ(S(rest), "2*x^2 + 1");
  // With no nonzero coefficient the count is the largest 32-bit long, and the rest is a polynomial
  // of two code words and no coefficients.
  EXPECT_EQ(ZX_lowvaluation(zero_pol(0), &rest), 2147483647L);
  EXPECT_EQ(lg(rest), 2);
  // a real zero is no exact zero, but it tests zero
  GEN p = P(0, {Z(1), real_zero_expo(-40), gen_0});
  // Counting from the constant term, both functions pass gen_0. The exact one stops at the real
  // zero and answers 1; the inexact one passes it as well and reaches the leading 1 at degree 2.
  EXPECT_EQ(pol_lowvaluation(p, nullptr), 1);
  EXPECT_EQ(pol_lowvaluation_inexact(p, &rest), 2);
  EXPECT_EQ(S(rest), "1");
}

TEST_F(Order, Lex) {
  GEN M = Mat({{1, 2}, {3, 4}});  // columns [1, 3]~ and [2, 4]~
  GEN E = alloc_typed(1, t_MAT);
  // Entries are compared in turn, and a proper prefix is smaller. A scalar is compared with the
  // first entry of a vector, and the vector wins a tie; an empty vector is below any scalar here.
  // Rows and columns count alike: M against [1, 4] takes its first column [1, 3], where 1 ties and
  // 3 < 4 gives -1.
  struct Case {
    GEN x, y;
    long r;
  } cases[] = {
      {Vec({Z(1), Z(2)}), Vec({Z(1), Z(2), Z(3)}), -1},
      {Vec({Z(1), Z(2)}), Z(1), 1},
      {Z(1), Vec({Z(1)}), -1},
      {Str("b"), Z(3), 1},
      {Vec({}), Vec({}), 0},
      {Vec({}), Z(-5), -1},
      {Col({Z(1), Z(2)}), Vec({Z(1), Z(2)}), 0},
      {M, Col({Z(1), Z(3)}), 1},  // a tie with the first column
      {Col({Z(1), Z(3)}), M, -1},
      {M, Vec({Z(1), Z(4)}), -1},
      {E, Vec({Z(1)}), -1},
      {M, Vec({}), 1},
      {Q(3, 2), R(1.5), 0},
      {Vec({Z(2), Vec({Z(1)})}), Vec({Z(2), Z(1)}), 1},
  };
  for (const Case& t : cases) EXPECT_EQ(lex(t.x, t.y), t.r) << S(t.x) << " vs " << S(t.y);
  EXPECT_EQ(error_of([] { lex(X(), Z(1)); }), e_TYPE);
}

TEST_F(Order, EqualityAcrossTypes) {
  GEN L = listcreate(2);
  // Operands of different types are equal when their difference tests as zero: Mod(1, 3) - 4 is 0
  // modulo 3, but Mod(1, 3) - 2 is 2.
  struct Case {
    GEN x, y;
    int r;
  } cases[] = {
      {Z(1), R(1.0), 1},
      {Mod(1, 3), Z(1), 1},
      {Mod(1, 3), Z(4), 1},
      {Mod(1, 3), Z(2), 0},
      {Q(1, 2), R(0.5), 1},
      {X(), Str("x"), 0},  // the difference fails: unequal, no error
      {L, L, 1},
      {L, listcreate(2), 0},  // lists are equal only to themselves
      {Padic(3, 0, 2, 1), Z(1), 1},
  };
  for (const Case& t : cases) {
    ulong av = avma;
    EXPECT_EQ(gtestequal(t.x, t.y), t.r) << S(t.x) << " vs " << S(t.y);
    // The difference is scratch work, and the comparison must leave the stack level as it found
    // it.
    EXPECT_EQ(avma, av);
  }
  EXPECT_TRUE(gtestequal_sword(1, R(1.0)));
  EXPECT_FALSE(gtestequal_sword(0, Z(1)));
}

// The difference is tried under a trap: running out of stack there is not
// an answer, it must reach the caller.
TEST_F(Order, EqualityPassesStackOverflowOn) {
  GEN a = Z(1), b = R(1.0);
  ulong saved = avma;
  // The stack grows downwards, so this leaves 16 bytes above its bottom, too few for the
  // difference. The operands must therefore exist before this line.
  avma = bot + 16;
  long e = error_of([&] { gtestequal(a, b); });
  avma = saved;
  EXPECT_EQ(e, e_STACK);
  EXPECT_TRUE(gtestequal(a, b));
}

long callback_calls;
void counting_callback() { callback_calls++; }

TEST_F(Order, EqualityPassesInterruptsOn) {
  GEN a = Z(1), b = R(1.0);
  // the default callback raises "user interrupt": it reaches the caller
  pending_interrupts = 1;
  EXPECT_EQ(error_of([&] { gtestequal(a, b); }), e_MISC);
  // Serving the interrupt clears the count even though the callback raised an error.
  EXPECT_EQ(pending_interrupts, 0);
  // a callback that returns: served once, and the answer is still right
  void (*saved)() = interrupt_callback;
  interrupt_callback = counting_callback;
  callback_calls = 0;
  pending_interrupts = 1;
  int r = gtestequal(a, b);
  interrupt_callback = saved;
  EXPECT_EQ(r, 1);
  EXPECT_EQ(callback_calls, 1);
}

TEST_F(Order, LengthAndMatsize) {
  GEN L = listcreate(5);
  listput(L, Z(1), 0);
  // What is counted depends on the type: mantissa words without the two code words for a real (5 -
  // 2 = 3), limbs for an integer (2^64 has 3), columns for a matrix, and for a list the entries in
  // use, 1 here although it was created for 5.
  struct Case {
    GEN x;
    long n;
  } cases[] = {
      {Q(1, 2), 2},
      {P({1, 0, 1}), 3},
      {Str("abc"), 3},
      {Vec({}), 0},
      {real_zero_expo(-64), 0},
      {real_one(5), 3},
      {Z_shift(gen_1, 64), 3},
      {Perm({4, 5}), 2},
      {L, 1},
      {Padic(3, 0, 2, 1), 3},
      {Mat({{1, 2, 3}, {4, 5, 6}}), 3},
  };
  for (const Case& t : cases) EXPECT_EQ(length(t.x), t.n) << S(t.x);
  listkill(L);
  EXPECT_EQ(S(matsize(Vec({Z(1), Z(2), Z(3)}))), "[1, 3]");
  EXPECT_EQ(S(matsize(Col({Z(1), Z(2), Z(3)}))), "[3, 1]");
  EXPECT_EQ(S(matsize(alloc_typed(1, t_MAT))), "[0, 0]");
  EXPECT_EQ(S(matsize(Mat({{1, 2, 3}, {4, 5, 6}}))), "[2, 3]");
  EXPECT_EQ(error_of([] { matsize(Z(1)); }), e_TYPE);
}

TEST_F(Order, ToMachineWord) {
  // Rounding is floor(x + 1/2): -2.5 gives floor(-2) = -2, and -2.75 gives floor(-2.25) = -3.
  // Complex and quadratic numbers convert when their second part is zero.
  struct Case {
    GEN x;
    long r;
  } cases[] = {
      {Z(-7), -7},
      {R(2.5), 3},
      {R(-2.5), -2},  // halves go up
      {R(-0.5), 0},
      {R(0.49), 0},
      {R(-2.75), -3},
      {Q(7, 2), 4},
      {Q(-7, 2), -3},
      {Q(-1, 2), 0},
      {Zs("2147483647"), 2147483647L},
      {Cx(Z(3), Z(0)), 3},
      {Quad(1, 0, Z(5), Z(0)), 5},
  };
  for (const Case& t : cases) EXPECT_EQ(gtolong(t.x), t.r) << S(t.x);
  // 2^31 is the first integer past the signed 32-bit range.
  EXPECT_EQ(error_of([] { gtolong(Zs("2147483648")); }), e_ITOS);
  EXPECT_EQ(error_of([] { gtolong(R(4294967296.0)); }), e_ITOS);
  EXPECT_EQ(error_of([] { gtolong(Cx(1, 1)); }), e_TYPE);
  EXPECT_EQ(error_of([] { gtolong(X()); }), e_TYPE);
}

TEST_F(Order, WordOperandsInTheFrame) {
  EXPECT_EQ(gapplysg(gcompare, 3, Q(7, 2)), -1);
  EXPECT_EQ(S(gapplysg(gplus, 5, X())), "x + 5");
  // a result that keeps the operand gets its own copy of it
  GEN z = gapplysg([](GEN a, GEN b) { return make_vec2(a, b); }, -9, Z(2));
  // The word operand is a temporary in the frame of gapplysg, so a result that still pointed to it
  // would dangle after the return.
  EXPECT_TRUE(on_stack(comp(z, 1)));
  EXPECT_EQ(S(z), "[-9, 2]");
  // Here the operand itself is the whole result, not just a component of it.
  GEN w = gapplysg([](GEN a, GEN) { return a; }, 4, Z(2));
  EXPECT_TRUE(on_stack(w));
  EXPECT_EQ(S(w), "4");
}

TEST_F(Order, SmallConstructors) {
  // This is 3^4 * 5 to relative precision 2. The unit copy drops the factor 3^4 and keeps 5 = 2 +
  // 3 with its two digits.
  GEN y = Padic(3, 4, 2, 5);
  GEN u = padic_unitcopy(y);
  EXPECT_EQ(valp(u), 0);
  EXPECT_EQ(precp(u), 2);
  EXPECT_EQ(S(u), "2 + 3 + O(3^2)");
  EXPECT_NE(comp(u, 2), comp(y, 2));
  GEN i = complex_pure_imag(Z(3));
  EXPECT_EQ(S(i), "3*I");
}

}  // namespace
