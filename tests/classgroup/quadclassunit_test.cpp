// Class groups of quadratic orders: the error messages, the Bach step, the
// relation printer, the trivial orders, the independence of the invariants
// from the random state, and the class number and regulator of larger
// discriminants against the continued-fraction regulator and the analytic
// class number of the arithmetic functions.
#include <gtest/gtest.h>

#include <string>

#include "arith/arith.h"
#include "classgroup/classgroup.h"
#include "generic/generic.h"
#include "kernel/int.h"
#include "kernel/real.h"
#include "runtime/runtime.h"
#include "tests/support/support.h"

using namespace vesk;
using testsupport::text_of;

namespace {

struct QuadClassUnit : testsupport::StackTest {};

GEN I(long n) { return int_from_word(n); }

TEST_F(QuadClassUnit, Messages) {
  struct {
    void (*f)();
    const char* text;
  } cases[] = {
      {[] { buchquad(I(14), 0.2, 0.2, 5, 3); },
       "  ***   discriminant not congruent to 0,1 mod 4 in buchquad."},
      {[] { buchquad(I(49), 0.2, 0.2, 5, 3); }, "  ***   square discriminant in buchquad."},
      {[] { buchquad(I(-23), 0.0, 0.2, 5, 3); }, "  ***   Bach constant <= 0 in buchquad."},
      {[] { buchquad(I(5), -1.0, 0.2, 5, 3); }, "  ***   Bach constant <= 0 in buchquad."},
      {[] { quadclassunit(I(-23), 0, zero_vec(7), 3); },
       "  ***   incorrect parameters in quadclassunit."},
      {[] { quadclassunit(I(-23), 0, I(3), 3); }, "  ***   incorrect parameters in quadclassunit."},
      // the flag is refused after the tech vector is read
      {[] { quadclassunit(I(-4), 1, nullptr, 3); },
       "  ***   sorry, narrow class group is not yet implemented."},
      {[] { quadclassunit(I(-23), 1, zero_vec(7), 3); },
       "  ***   incorrect parameters in quadclassunit."},
      {[] { buchreal(I(5), I(1), real_one(3), real_one(3), I(5), 3); },
       "  ***   sorry, narrow class group is not yet implemented."},
      {[] { bach_step(6.0, 6.0); },
       "  ***   sorry, couldn't deal with this field. PLEASE REPORT."},
  };
  for (const auto& c : cases) {
    bool raised = false;
    EXPECT_EQ(testsupport::error_output(c.f, &raised), c.text);
    EXPECT_TRUE(raised) << c.text;
  }
  // relsup beyond a word
  EXPECT_VESK_ERROR(quadclassunit(I(-23), 0, make_vec3(I(1), I(1), Z_pow2(40)), 3), e_ITOS);
  // the largest word asks more relations than the stack holds
  EXPECT_VESK_ERROR(quadclassunit(I(-23), 0, make_vec3(I(1), I(1), I(2147483647)), 3), e_STACK);
}

TEST_F(QuadClassUnit, BachStep) {
  EXPECT_DOUBLE_EQ(bach_step(0.1, 6.0), 0.2);
  EXPECT_DOUBLE_EQ(bach_step(4.0, 6.0), 6.0);
  EXPECT_VESK_ERROR(bach_step(7.0, 6.0), e_MISC);
}

TEST_F(QuadClassUnit, PrintRelation) {
  GEN col = alloc_typed(5, t_VECSMALL);
  col[1] = 0, col[2] = 3, col[3] = 0, col[4] = -1;
  static GEN c;
  c = col;
  EXPECT_EQ(testsupport::error_output([] { print_relation(c); }), "\nrel = 2^3 4^-1 \n");
}

TEST_F(QuadClassUnit, TrivialOrders) {
  // decided before the constants are read
  for (long D : {-3, -4}) {
    EXPECT_EQ(text_of(buchquad(I(D), 0.0, 0.0, 5, 3)), "[1, [], [], 1, 1]");
    EXPECT_EQ(text_of(quadclassunit(I(D), 0, make_vec1(I(0)), 3)), "[1, [], [], 1, 1]");
  }
}

// The invariants do not depend on the random state; c above 6 is lowered
// to 6 and raises c2, which only widens the honesty check.
TEST_F(QuadClassUnit, RandomState) {
  const char* discs[] = {"-100000000000000000000000000007", "-99999999999999999999999",
                         "1000000000000000000001", "12345678901234567893"};
  for (const char* d : discs) {
    GEN D = testsupport::int_from_dec(d);
    setrand(1);
    GEN r1 = buchquad(D, 0.2, 0.2, 5, 4);
    std::string h = text_of(comp(r1, 1)), cyc = text_of(comp(r1, 2));
    for (long seed : {2, 12345}) {
      setrand(seed);
      GEN r = buchquad(D, 0.2, 0.2, 5, 4);
      EXPECT_EQ(text_of(comp(r, 1)), h) << d;
      EXPECT_EQ(text_of(comp(r, 2)), cyc) << d;
      if (sgn(D) > 0) {
        GEN diff = gminus(comp(r, 4), comp(r1, 4));
        EXPECT_TRUE(gtestzero(diff) || expo(diff) < -90) << d;
      }
    }
  }
  for (long d : {-3299L, -1000003L, 229L, 1000001L}) {
    GEN r = buchquad(I(d), 10.0, 0.2, 5, 4), s = buchquad(I(d), 0.2, 0.2, 5, 4);
    EXPECT_EQ(text_of(comp(r, 1)), text_of(comp(s, 1))) << d;
    EXPECT_EQ(text_of(comp(r, 2)), text_of(comp(s, 2))) << d;
  }
}

// For D > 0 of up to 10 digits: R against the continued-fraction regulator
// and h against the analytic class number.
TEST_F(QuadClassUnit, RealAgainstRegulator) {
  // 4036 and 9081: orders of conductor 2 and 3 in the field of 1009
  const char* discs[] = {"5",    "13",   "44",    "229",      "1009",
                         "4036", "9081", "10001", "99999997", "1000000001"};
  for (const char* d : discs) {
    GEN D = testsupport::int_from_dec(d);
    GEN r = buchquad(D, 0.2, 0.2, 5, 5);
    GEN R = regula(D, 5);
    GEN diff = gminus(comp(r, 4), R);
    EXPECT_TRUE(gtestzero(diff) || expo(diff) < expo(R) - 80) << d << " " << text_of(comp(r, 4));
    EXPECT_EQ(text_of(comp(r, 1)), text_of(qfbclassno(D, 1))) << d;
  }
}

// The class number that hclassno uses above its direct count.
TEST_F(QuadClassUnit, ImaginaryAgainstClassno) {
  for (long n : {1000003L, 40000004L, 999999999L, 2000000011L}) {
    GEN D = I(-n);
    EXPECT_EQ(text_of(quad_class_number(D)), text_of(qfbclassno(D, 0))) << n;
  }
}

}  // namespace
