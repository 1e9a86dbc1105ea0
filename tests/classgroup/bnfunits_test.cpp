// The unit commands on records whose unit data are written out by hand, so
// that every expected exponent can be checked on paper:
//   Q(sqrt 2): u = 1 + x, u (x - 1) = 1; the roots are -sqrt 2, sqrt 2, so
//     u is negative at the first place only;
//   Q(cbrt 2): u = x - 1 has norm -(1 - 2) = 1 and inverse x^2 + x + 1;
//   Q(i) with zeta = x (w = 4), and Q(zeta_3) with zeta = x + 1 = -x^2
//     (w = 6): x = (x + 1)^2 and -1 = (x + 1)^3.
#include <gtest/gtest.h>

#include <string>

#include "classgroup/classgroup.h"
#include "generic/generic.h"
#include "interpreter/interpreter.h"
#include "runtime/runtime.h"
#include "tests/support/support.h"

using testsupport::eval_text;

namespace {

struct BnfUnits : testsupport::StackTest {};

const std::string real_quadratic =
    "nf=nfinit(x^2-2); r=nf.roots; A=Mat([log(1+r[1]); log(1+r[2])]);"
    "bnf=[0,0,A,0,0,0,nf,[[1,[],[]],1,1,[2,-1],[x+1]],0,0];";
const std::string pure_cubic =
    "nf=nfinit(x^3-2); r=nf.roots; A=Mat([log(r[1]-1); 2*log(r[2]-1)]);"
    "bnf=[0,0,A,0,0,0,nf,[[1,[],[]],1,1,[2,-1],[x-1]],0,0];";
const std::string gaussian =
    "nf=nfinit(x^2+1); bnf=[0,0,matrix(0,0),0,0,0,nf,[[1,[],[]],1,1,[4,x],[]],0,0];";
const std::string eisenstein =
    "nf=nfinit(x^2+x+1); bnf=[0,0,matrix(0,0),0,0,0,nf,[[1,[],[]],1,1,[6,x+1],[]],0,0];";

std::string run(const std::string& field, const std::string& text) { return eval_text((field + text).c_str()); }

TEST_F(BnfUnits, ExponentsOnUnitsAndTorsion) {
  struct {
    const std::string* field;
    const char* text;
    const char* expected;
  } cases[] = {
      {&real_quadratic, "bnfisunit(bnf,-(x+1)^3)", "[3, Mod(1, 2)]~"},
      {&real_quadratic, "bnfisunit(bnf,x-1)", "[-1, Mod(0, 2)]~"},
      {&real_quadratic, "bnfisunit(bnf,Mod(1+x,x^2-2)^-7)", "[-7, Mod(0, 2)]~"},
      {&real_quadratic, "bnfisunit(bnf,[1,1]~)", "[1, Mod(0, 2)]~"},
      {&real_quadratic, "bnfisunit(bnf,1)", "[0, Mod(0, 2)]~"},
      {&real_quadratic, "bnfisunit(bnf,-1)", "[0, Mod(1, 2)]~"},
      {&real_quadratic, "bnfisunit(bnf,Mat([x+1,5;x-1,2;-1,1]))", "[3, Mod(1, 2)]~"},
      // the exponents of large units need a higher precision than the record's
      {&real_quadratic, "bnfisunit(bnf,(1+x)^200)", "[200, Mod(0, 2)]~"},
      {&real_quadratic, "bnfisunit(bnf,Mat([x+1,1000;-1,1]))", "[1000, Mod(1, 2)]~"},
      {&pure_cubic, "bnfisunit(bnf,-(x-1)^5)", "[5, Mod(1, 2)]~"},
      {&pure_cubic, "bnfisunit(bnf,x^2+x+1)", "[-1, Mod(0, 2)]~"},
      {&gaussian, "bnfisunit(bnf,-1)", "[Mod(2, 4)]~"},
      {&gaussian, "bnfisunit(bnf,-x)", "[Mod(3, 4)]~"},
      {&gaussian, "bnfisunit(bnf,Mod(x,x^2+1))", "[Mod(1, 4)]~"},
      {&eisenstein, "bnfisunit(bnf,x)", "[Mod(2, 6)]~"},
      {&eisenstein, "bnfisunit(bnf,-x)", "[Mod(5, 6)]~"},
      {&eisenstein, "bnfisunit(bnf,-1)", "[Mod(3, 6)]~"},
      {&eisenstein, "bnfisunit(bnf,x^2)", "[Mod(4, 6)]~"},
  };
  for (const auto& c : cases) EXPECT_EQ(run(*c.field, c.text), c.expected) << c.text;
}

TEST_F(BnfUnits, NonUnitsGiveTheEmptyColumn) {
  const char* texts[] = {
      "bnfisunit(bnf,x)",            // norm -2
      "bnfisunit(bnf,2)",            // a rational other than +-1
      "bnfisunit(bnf,1/2)",
      "bnfisunit(bnf,[1/2,1/2]~)",   // not integral
      "bnfisunit(bnf,(1+x)^200+1)",  // close to a unit in size, not a unit
      "bnfisunit(bnf,Mat([x,1]))",
  };
  for (const char* t : texts) EXPECT_EQ(run(real_quadratic, t), "[]~") << t;
  EXPECT_EQ(run(gaussian, "bnfisunit(bnf,x+1)"), "[]~");
}

TEST_F(BnfUnits, SignsOfUnits) {
  EXPECT_EQ(run(real_quadratic, "Vec(bnfsignunit(bnf)[,1])"), "[-1, 1]");
  // one real place, where x - 1 = cbrt 2 - 1 is positive
  EXPECT_EQ(run(pure_cubic, "[matsize(S=bnfsignunit(bnf)), S[1,1]]"), "[[1, 1], 1]");
  EXPECT_EQ(run(gaussian, "matsize(bnfsignunit(bnf))"), "[0, 0]");
}

TEST_F(BnfUnits, FundamentalUnits) {
  EXPECT_EQ(run(real_quadratic, "bnfunit(bnf)"), "[x + 1]");
  // without stored units they come from the logarithms, and the record is
  // left as it was
  const char* cut = "b=bnf; b[8]=vector(4,i,bnf[8][i]); A=b[3];";
  EXPECT_EQ(run(real_quadratic, std::string(cut) + "[bnfunit(b), b[3]==A]"), "[[x + 1], 1]");
  EXPECT_EQ(run(gaussian, "bnfunit(bnf)"), "[]");
}

// With the torsion column first: -1 is negative at every real place.
TEST_F(BnfUnits, SignMatrixWithTorsion) {
  vesk::GEN bnf = vesk::eval_filtered((real_quadratic + "bnf").c_str());
  auto columns = [](vesk::GEN M) {
    std::string t;
    for (long j = 1; j < vesk::lg(M); j++) t += testsupport::text_of(vesk::comp(M, j)) + " ";
    return t;
  };
  // u = 1 + sqrt 2 is negative at the first place only
  EXPECT_EQ(columns(vesk::units_sign_matrix(bnf, nullptr, 1)), "[1, 1]~ [1, 0]~ ");
  EXPECT_EQ(columns(vesk::units_sign_matrix(bnf, nullptr, 0)), "[1, 0]~ ");
  // the second place alone
  EXPECT_EQ(columns(vesk::units_sign_matrix(bnf, vesk::make_vecsmall1(2), 1)), "[1]~ [0]~ ");
}

TEST_F(BnfUnits, UnitsWithTorsion) {
  vesk::GEN bnf = vesk::eval_filtered((real_quadratic + "bnf").c_str());
  EXPECT_EQ(testsupport::text_of(vesk::bnf_units_with_torsion(bnf)), "[-1, x + 1]");
}

// A record whose stored unit u is not the one of its logarithms (they are
// those of u^2): the rounding says u^2 = (u^2)^1, which is false for the
// stored u, so the exponents are refused, the precision raised, and after
// the raises the test gives up instead of answering wrongly.
TEST_F(BnfUnits, RoundedExponentsAreChecked) {
  const std::string wrong =
      "nf=nfinit(x^2-2); r=nf.roots; A=Mat([2*log(1+r[1]); 2*log(1+r[2])]);"
      "bnf=[0,0,A,0,0,0,nf,[[1,[],[]],1,1,[2,-1],[x+1]],0,0];";
  EXPECT_EQ(run(wrong, "bnfisunit(bnf,(x+1)^2)"), "error 18");
  EXPECT_EQ(run(wrong, "bnfisunit(bnf,x+1)"), "error 18");
}

TEST_F(BnfUnits, BadArguments) {
  EXPECT_EQ(run(real_quadratic, "bnfisunit(bnf,[1,2,3]~)"), "error 8");
  EXPECT_EQ(run(real_quadratic, "bnfisunit(bnf,Mat([1,2,3]))"), "error 8");
  // a row vector is no element (and no vector of them)
  EXPECT_EQ(run(real_quadratic, "bnfisunit(bnf,[1,2])"), "error 20");
  EXPECT_EQ(eval_text("bnfisunit(nfinit(x^2+1),1)"), "error 8");
  // vectors of ten components that are no class group record
  EXPECT_EQ(eval_text("bnfisunit(vector(10),1)"), "error 20");
  EXPECT_EQ(eval_text("bnfsignunit(vector(10))"), "error 20");
  EXPECT_EQ(eval_text("bnfsignunit(x^2+1)"), "error 20");
}

}  // namespace
