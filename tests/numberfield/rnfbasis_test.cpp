// Relative maximal orders: what rnfordmax hands back beside the
// pseudo-basis, and the messages of the checks of relative polynomials.
#include <string>

#include "interpreter/interpreter.h"
#include "numberfield/numberfield.h"
#include "tests/support/support.h"

namespace {

using namespace vesk;
using testsupport::StackTest;
using testsupport::text_of;

using RnfBasisTest = StackTest;

TEST_F(RnfBasisTest, IndexIdealAndDiscriminant) {
  GEN nf = eval_filtered("nfinit(y^2+5)");
  GEN D, d, f;
  // disc(x^2 + x + 1 + y) = -3 - 4y has norm 89: the order Z_K[x]/(P) is
  // maximal, f = 1 and D = disc(P) Z_K.
  GEN z = rnfordmax(nf, eval_filtered("x^2+x+1+y"), &D, &d, &f);
  EXPECT_EQ(text_of(z), text_of(eval_filtered("[[[1,0]~,[0,0]~;[0,0]~,[1,0]~],[matid(2),matid(2)]]")));
  EXPECT_EQ(text_of(f), "1");
  EXPECT_EQ(text_of(D), text_of(eval_filtered("idealhnf(nfinit(y^2+5), -3-4*y)")));
  EXPECT_EQ(text_of(d), "[-3, -4]~");
  // Q(sqrt -5, i): the second ideal is Z_K / 2, f is its inverse, and
  // disc(P) = -4 loses the square 4 in d.
  z = rnfordmax(nf, eval_filtered("x^2+1"), &D, &d, &f);
  EXPECT_EQ(text_of(f), text_of(eval_filtered("[2,0;0,2]")));
  EXPECT_EQ(text_of(D), text_of(eval_filtered("matid(2)")));
  EXPECT_EQ(text_of(d), "[-1, 0]~");
}

TEST(RnfBasisFormula, WildlyRamifiedPrimes) {
  // |d(L)| = |d(K)|^m N(D), d(L) from the absolute maximal order of the
  // absolute equation: extensions where 2 or 3 ramify wildly and the
  // Round 2 loop runs several passes.
  testsupport::eval_text(
      "chk(T,P)=local(nf,D,R);nf=nfinit(T);D=rnfdisc(nf,P);R=rnfequation(nf,P);"
      "abs(nf.disc^poldegree(P)*idealnorm(nf,D[1]))==abs(nfdisc(R))");
  const char* table[][2] = {
      {"y^2+y+1", "x^4-2*y"},   {"y^4-2", "x^2-y"},          {"y^2-5", "x^6-y*27"},
      {"y^3-2", "x^3-y"},       {"y^2+1", "x^4-(1+y)*4"},    {"y^2-2", "x^4-16*y-8"},
      {"y^2+7", "x^3+9*y*x+27"}, {"y^3-y-1", "x^3-(y+7)*x+11*y^2"},
  };
  for (auto& c : table) {
    std::string t = std::string("chk(") + c[0] + "," + c[1] + ")";
    EXPECT_EQ(testsupport::eval_text(t.c_str()), "1") << t;
  }
}

TEST(RnfBasisErrors, MessagesOfTheChecks) {
  eval_filtered("nf=nfinit(y^2+5); bnf=bnfinit(y^2+5); 0");
  struct {
    const char* text;
    const char* message;
  } table[] = {
      {"rnfpseudobasis(nf,5)", "incorrect polynomial in rnf function"},
      {"rnfpseudobasis(nf,y^2+1)", "incorrect polynomial in rnf function"},
      {"rnfpseudobasis(nf,x^2+z)", "incorrect variable in rnf function"},
      {"rnfpseudobasis(nf,x^2+(y+1.5))", "incorrect coeff in rnf function"},
      {"rnfpseudobasis(nf,x^2+Mod(y,y^2+2))", "rnf function"},
      {"rnfdisc(nf,2*x^2+1)", "non-monic relative polynomials"},
      {"rnfpseudobasis(nf,0*x)", "non-monic relative polynomials"},
      {"rnfinit(nf,0*x)", "non-monic relative polynomials"},
      {"rnfpseudobasis(nf,Pol(1))", "constant polynomial"},
      {"rnfdedekind(nf,Pol(1),idealprimedec(nf,2)[1])", "constant polynomial"},
      {"rnfsteinitz(nf,[1,2])", "not a pseudo-matrix in rnfsteinitz"},
      {"rnfdet(nf,3)", "not a pseudo-matrix in rnfdet"},
      {"rnfdet(nf,[Mat(1),1])", "rnfdet2"},
      {"rnfpseudobasis(x^2+5,x^2+1)", "please apply nfinit first"},
      {"rnfbasis(nf,x^2+1)", "please apply bnfinit first"},
      {"rnfbasis(bnf,[1,2])", "not a pseudo-matrix in rnfbasis"},
      {"rnfhnfbasis(bnf,[[1,0;0,1],[1]])", "not a pseudo-matrix in rnfbasis"},
      {"rnfisfree(bnf,[1,2])", "not a pseudo-matrix in rnfisfree"},
  };
  for (auto& c : table) {
    bool raised = false;
    std::string out = testsupport::error_output([&] { eval_filtered(c.text); }, &raised);
    EXPECT_TRUE(raised) << c.text;
    EXPECT_NE(out.find(c.message), std::string::npos) << c.text << "\n" << out;
  }
}

}  // namespace
