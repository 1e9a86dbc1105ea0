// The class group record: the texts of its errors and warnings, the shape
// of the one-column form and of the degree-1 record, and the field record
// held by the driver at a raised precision, which must not outlive it.
#include <gtest/gtest.h>

#include <string>

#include "classgroup/classgroup.h"
#include "generic/generic.h"
#include "numberfield/numberfield.h"
#include "runtime/runtime.h"
#include "interpreter/interpreter.h"
#include "tests/support/support.h"

using namespace vesk;
using testsupport::text_of;

namespace {

struct BnfInit : testsupport::StackTest {};

GEN eval(const char* s) { return vesk::eval_text(s); }

TEST_F(BnfInit, Messages) {
  struct {
    void (*f)();
    const char* text;
  } cases[] = {
      {[] { eval("bnfinit(x^2+23,0,[1,2,3,4,5])"); },
       "incorrect parameters in classgroup."},
      {[] { eval("bnfinit(x^2+23,0,7)"); }, "incorrect parameters in classgroup."},
      {[] { eval("bnfinit(x^2+23,0,[0])"); }, "Bach constant <= 0 in buch."},
      {[] { eval("bnfinit(x^2+23,0,[-2,1])"); }, "Bach constant <= 0 in buch."},
      {[] { eval("bnfinit(x^2+23,5)"); }, "invalid flag in bnfinit."},
      {[] { eval("bnfclassunit(x^2+23,-1)"); }, "invalid flag in bnfclassunit."},
      {[] { classgroupall(eval("x^2+23"), nullptr, 7, 6); }, "  ***   invalid flag in classgroupall."},
      {[] { eval("nfnewprec(bnfinit(x^2-2,2))"); }, "missing units in bnfnewprec."},
      {[] { eval("bnfinit(bnfinit(x^2-2,2),3)"); }, "missing units in bnfinit."},
      {[] { eval("bnfmake(vector(11))"); }, "incorrect type in bnfmake."},
  };
  // the texts follow the name of the command run, when there is one
  for (const auto& c : cases) {
    bool raised = false;
    std::string got = testsupport::error_output(c.f, &raised);
    EXPECT_NE(got.find(c.text), std::string::npos) << got << " / " << c.text;
    EXPECT_TRUE(raised) << c.text;
  }
  // nrpid must be a word
  EXPECT_VESK_ERROR(eval("bnfinit(x^2+23,0,[0.3,0.3,2^40])"), e_ITOS);
  EXPECT_VESK_ERROR(eval("bnfinit(x^2+23,0,[0.3,0.3,1/2])"), e_ITOS);
}

TEST_F(BnfInit, NonMonicWarning) {
  std::string out = testsupport::error_output([] {
    eval("setrand(1)");
    GEN c = eval("bnfinit(2*x^2+1).cyc");
    EXPECT_EQ(text_of(c), "[]");
  });
  EXPECT_NE(out.find("non-monic polynomial. Change of variables discarded"), std::string::npos) << out;
}

TEST_F(BnfInit, DegreeOneAndOneColumnForms) {
  // the full record of Q, and its one-column forms of 7 and 9 entries
  GEN b = eval("bnfinit(x-1)");
  ASSERT_EQ(lg(b), BNF_LENGTH);
  EXPECT_EQ(text_of(bnf_get_res(b)), "[[1, [], []], 1, 1, [2, -1], []]");
  EXPECT_EQ(text_of(comp(b, BNF_CACHE)), "0");
  for (auto [flag, rows] : {std::pair{6L, 7L}, std::pair{4L, 9L}}) {
    GEN m = classgroupall(eval("x-1"), nullptr, flag, 6);
    ASSERT_EQ(typ(m), t_MAT);
    ASSERT_EQ(lg(m), 2);
    EXPECT_EQ(lg(comp(m, 1)) - 1, rows);
    EXPECT_EQ(text_of(classunit_get(m, CU_CLGP)), "[1, [], []]");
  }
}

// A field that needs more precision for its units: the driver works on a
// heap copy of the field at the raised precision and the entry releases
// it, so that the heap holds no more blocks after the call than before.
TEST_F(BnfInit, RaisedPrecisionFieldReleased) {
  // a first run fills the caches of constants at the precisions reached
  eval("setrand(1)");
  classgroupall(eval("x^2-1726"), nullptr, 1, 6);
  eval("setrand(1)");
  long before = lg(getheap()) > 1 ? int_to_word(comp(getheap(), 1)) : 0;
  GEN b = classgroupall(eval("x^2-1726"), nullptr, 1, 6);
  long after = lg(getheap()) > 1 ? int_to_word(comp(getheap(), 1)) : 0;
  EXPECT_EQ(after, before);
  EXPECT_GT(nfroots_prec(bnf_get_nf(b)), 6);
  EXPECT_FALSE(isclone(bnf_get_nf(b)));
  EXPECT_EQ(lg(comp(bnf_get_res(b), BNFRES_FU)), 2);
}

}  // namespace
