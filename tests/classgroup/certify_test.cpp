// Certification of class group records: the regulator bound is a lower
// bound (and for real quadratic fields the regulator itself, the smallest
// unit of T2 being the fundamental one), Hermite's constants, and the
// reason each kind of damaged record is refused.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "classgroup/classgroup.h"
#include "generic/generic.h"
#include "interpreter/interpreter.h"
#include "kernel/real.h"
#include "numberfield/numberfield.h"
#include "runtime/runtime.h"
#include "tests/support/support.h"

using namespace vesk;
using testsupport::error_output;
using testsupport::text_of;

namespace {

struct Certify : testsupport::StackTest {};

GEN bnf_of(const char* pol) {
  std::string t = std::string("setrand(1); bnfinit(") + pol + ", 1)";
  return eval_filtered(t.c_str());
}

TEST_F(Certify, HermitePowerConstants) {
  // gamma_n^n for n <= 8 (exact), then (2/pi)^n Gamma(n/2 + 2)^2 (mpmath).
  const char* exact[] = {"1", "1", "4/3", "2", "4", "8", "64/3", "64", "256"};
  for (long n = 1; n <= 8; n++) EXPECT_EQ(text_of(hermite_power_constant(n)), exact[n]) << n;
  struct { long n; double v; } real_cases[] = {
      {9, 1423.50834940871286831}, {10, 5668.47483003393950761}, {12, 112569.969528264281491}};
  for (auto& c : real_cases) {
    GEN h = hermite_power_constant(c.n);
    ASSERT_EQ(typ(h), t_REAL);
    EXPECT_NEAR(rtodbl(h) / c.v, 1.0, 1e-15) << c.n;
  }
}

TEST_F(Certify, RegulatorLowerBound) {
  // No units: the bound is the integer 1.
  EXPECT_EQ(text_of(regulator_lower_bound(bnf_of("x^2+23"))), "1");
  // Real quadratic: M* = eps^2 + eps^-2 (+ 1e-6), so M = log eps = R to
  // about 1e-6; the bound must never exceed R by more than that slack.
  for (const char* pol : {"x^2-2", "x^2-229", "x^2-79", "x^2-15"}) {
    GEN bnf = bnf_of(pol);
    GEN M = regulator_lower_bound(bnf);
    ASSERT_TRUE(M) << pol;
    double R = any_to_double(bnf_get_reg(bnf)), m = any_to_double(M);
    EXPECT_NEAR(m / R, 1.0, 1e-5) << pol;
  }
  // Units of T2 at least 2^31 (2143295 + 221064 sqrt 94, and a unit of
  // regulator 91): no bound from T2, the general one is used instead.
  for (const char* pol : {"x^2-94", "x^2-2881"}) {
    EXPECT_FALSE(regulator_lower_bound(bnf_of(pol))) << pol;
    EXPECT_EQ(bnfcertify(bnf_of(pol)), 1) << pol;
  }
  // Fields of degree 3 to 7: 0 < M <= R.  From degree 6 on, the splitting
  // of the places into three different counts takes part.
  for (const char* pol : {"x^3-2", "x^3+x^2-2*x-1", "x^3-21*x-35", "x^3-16*x+1", "x^3+10*x+5",
                          "x^4-10*x^2+1", "x^4+x^3+x^2+x+1", "x^6+x^5+x^4+x^3+x^2+x+1",
                          "x^6-6*x^4+9*x^2-3", "x^6-3*x^2-1", "x^7-x-1"}) {
    GEN bnf = bnf_of(pol);
    GEN M = regulator_lower_bound(bnf);
    if (!M) continue;  // the general bound serves
    double R = any_to_double(bnf_get_reg(bnf)), m = any_to_double(M);
    EXPECT_GT(m, 0.0) << pol;
    EXPECT_LE(m, R * (1 + 1e-6)) << pol;
  }
}

TEST_F(Certify, ProvedRecords) {
  for (const char* pol : {"x-1", "x^2+1", "x^2+3", "x^2+23", "x^2+105", "x^2-x-1", "x^2-15",
                          "x^3-2", "x^3+11", "x^3-17*x+25", "x^4-10*x^2+1", "x^6-6*x^4+9*x^2-3",
                          "x^6-3*x^2-1"})
    EXPECT_EQ(bnfcertify(bnf_of(pol)), 1) << pol;
}

TEST_F(Certify, RefusedRecords) {
  // Each record is damaged in one way; the message names what fails.
  struct { const char* text; const char* message; } cases[] = {
      // a unit squared, the regulator left alone
      {"b=bnfinit(x^2-229,1); b[8][5][1]=lift(Mod(b[8][5][1],b.pol)^2); bnfcertify(b)",
       "the regulator does not match the units in bnfcertify"},
      // a unit squared and the regulator doubled: the units have index 2
      {"b=bnfinit(x^2-229,1); b[8][5][1]=lift(Mod(b[8][5][1],b.pol)^2); b[8][2]*=2; bnfcertify(b)",
       "class group and units not proved at p = 2 in bnfcertify"},
      {"b=bnfinit(x^3-2,1); b[8][5][1]=lift(Mod(b[8][5][1],b.pol)^3); b[8][2]*=3; bnfcertify(b)",
       "class group and units not proved at p = 3 in bnfcertify"},
      // a unit of norm other than +-1
      {"b=bnfinit(x^3-2,1); b[8][5][1]+=2; bnfcertify(b)",
       "a fundamental unit has norm other than 1 or -1"},
      // a class group claimed trivial: the primes below the bound are not
      // on the (empty) list of generators
      {"b=bnfinit(x^2+47,1); b[8][1]=[1,[],[]]; bnfcertify(b)",
       "a class off the class group generators in bnfcertify"},
      {"b=bnfinit(x^2+23,1); b[8][1][2]=[6]; bnfcertify(b)",
       "a class number other than the product of the orders"},
      {"b=bnfinit(x^2+23,1); b[8][1][3][1]=idealprimedec(b,3)[1]; bnfcertify(b)",
       "a class group generator that is no ideal matrix"},
      // a principal ideal as generator of the class group of order 3
      {"b=bnfinit(x^2-229,1); b[8][1][3][1]=idealhnf(b,x); bnfcertify(b)",
       "class group data that contradict one another in bnfcertify"},
      {"b=bnfinit(x^2+21,1); b[8][1][3][2]=b[8][1][3][1]; bnfcertify(b)",
       "class group data that contradict one another in bnfcertify"},
      // the roots of unity: too few, or the wrong one
      {"b=bnfinit(x^2+3,1); b[8][4]=[2,-1]; bnfcertify(b)", "wrong number of roots of unity"},
      {"b=bnfinit(x^2+1,1); b[8][4]=[4,-1]; bnfcertify(b)", "the root of unity is wrong"},
      // the record kinds
      {"b=bnfinit(x^2-229,1); b[8][5]=0; bnfcertify(b)", "missing units in bnfcertify"},
      {"bnfcertify(nfinit(x^2-229))", "please apply bnfinit first"},
      {"bnfcertify(x^2-229)", "incorrect type in checkbnf"},
  };
  for (auto& c : cases) {
    std::string text = std::string("setrand(1); ") + c.text;
    bool raised = false;
    std::string out = error_output([&] { eval_filtered(text.c_str()); }, &raised);
    EXPECT_TRUE(raised) << c.text;
    EXPECT_NE(out.find(c.message), std::string::npos) << c.text << "\n" << out;
  }
}

TEST_F(Certify, CacheFilled) {
  // The proof builds the generators of gen_i^cyc_i into the record's cache,
  // and a second run on the same record agrees.
  EXPECT_EQ(testsupport::eval_text("setrand(1); b=bnfinit(x^2+47,1); [bnfcertify(b), bnfcertify(b)]"),
            "[1, 1]");
}

}  // namespace
