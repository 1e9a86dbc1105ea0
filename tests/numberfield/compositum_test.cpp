// The reduced polynomial of a relative extension: every output defines the
// extension it came from.  The absolute polynomial is isomorphic to the
// absolute equation, the relative one has an absolute equation isomorphic
// to it, and with flag 1 the old root expressed in the new one is a root
// of the old polynomial.
#include <string>

#include "interpreter/interpreter.h"
#include "numberfield/numberfield.h"
#include "tests/support/support.h"

namespace {

using namespace vesk;
using testsupport::eval_text;

using RnfPolredabs = testsupport::StackTest;

TEST_F(RnfPolredabs, OutputsDefineTheExtension) {
  struct {
    const char* field;
    const char* pol;
  } cases[] = {
      {"y^2+1", "x^2-7*(3+4*y)"},
      {"y^2-5", "x^2-(1+y)/2*x+11"},
      {"y^3-2", "x^2-y*x+5*y^2"},
      {"y^2+23", "x^3-x+y"},
  };
  for (auto& c : cases) {
    std::string s = std::string("K=nfinit(") + c.field + "); P=" + c.pol + "; A=rnfequation(K,P); ";
    EXPECT_EQ(eval_text((s + "Q=rnfpolredabs(K,P,2); [poldegree(Q)==poldegree(A), #nfisisom(Q,A)>0]").c_str()),
              "[1, 1]") << c.pol;
    EXPECT_EQ(eval_text((s + "Q=rnfpolredabs(K,P,18); #nfisisom(Q,A)>0").c_str()), "1") << c.pol;
    EXPECT_EQ(eval_text((s + "R=rnfpolredabs(K,P); #nfisisom(rnfequation(K,R),A)>0").c_str()), "1") << c.pol;
    EXPECT_EQ(eval_text((s + "R=rnfpolredabs(K,P,16); #nfisisom(rnfequation(K,R),A)>0").c_str()), "1") << c.pol;
    EXPECT_EQ(eval_text((s + "v=rnfpolredabs(K,P,1); b=v[2]; subst(lift(P),x,b)==0").c_str()), "1") << c.pol;
    // With flag 256 the new generator comes along: its minimal polynomial
    // over Q is the reduced polynomial.
    EXPECT_EQ(eval_text((s + "v=rnfpolredabs(K,P,258); charpoly(v[2])==v[1]").c_str()), "1") << c.pol;
  }
}

TEST_F(RnfPolredabs, Errors) {
  EXPECT_EQ(eval_text("rnfpolredabs(nfinit(y^2+1), x^2-y, 256)"), "error 15");
  EXPECT_EQ(eval_text("rnfpolredabs(nfinit(y^2+1), 5, 2)"), "error 20");
  EXPECT_EQ(eval_text("rnfpolredabs(nfinit(y^2+1), 2*x^2-y, 2)"), "error 15");
}

}  // namespace
