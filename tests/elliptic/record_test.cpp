// The messages of the curve commands, which the host shows only as their
// error's standard text.
#include <gtest/gtest.h>

#include <string>

#include "runtime/runtime.h"
#include "tests/support/support.h"

using namespace vesk;

namespace {

class EllMessages : public testsupport::StackTest {};

// The lambda keeps only the pointer, so text must stay alive until error_output returns, as the
// literals in the table do. The value of the evaluation is dropped: a row is judged by its output
// alone.
std::string message_of(const char* text) {
  return testsupport::error_output([text] { text_evaluator(text); });
}

TEST_F(EllMessages, EachErrorSaysWhatWentWrong) {
  struct Case {
    const char* text;
    // A fragment looked for anywhere in the output, so the wording around it may change without
    // breaking the row.
    const char* says;
  };
  const Case cases[] = {
      {"ellinit([0,0,0,0,0])", "singular curve in ellinit"},
      {"ellinit([0,0,1,-1,0],2)", "invalid flag in ellinit"},
      {"ellinit(\"11a1\")", "Elliptic curves files not available for conductor 11"},
      {"ellinit(\"11a\")", "Incomplete curve name in ellsearch"},
      {"ellinit(\"x11\")", "Incorrect curve name in ellsearch"},
      {"ellinit([0,0,1,Mod(1,5),0]).omega", "curve not defined over R"},
      {"ellinit([0,-1,1,-10,-20+O(11^12)]).area", "curve not defined over R"},
      {"ellinit([0,0,1,-1,0]).tate", "curve not defined over a p-adic field"},
      {"ellinit([0,0,1,-1,0]).w", "curve not defined over a p-adic field"},
      {"ellinit([0,0,1,-1,0],1).omega", "incorrect type in omega"},
      {"5.a1", "incorrect type in a1"},
      {"ellinit([0,0,1,-1,0]*(1+O(5^8)))", "valuation of j must be negative in p-adic ellinit"},
      {"ellinit([1,0,1,4,-6+O(2^12)])", "initell for 2-adic numbers is not yet implemented"},
      {"ellinit([1+O(5^3),0,1,4,-6+O(7^12)])", "incompatible p-adic numbers in initell"},
      {"ellpow(ellinit([0,0,1,-1,0],1),[0,0],1/2)", "powell for non integral, non CM, exponents"},
      {"ellpow(ellinit([0,0,1,-1,0],1),[0,0],1/2+quadgen(-4))", "powell for nonintegral CM exponent"},
      {"ellpow(ellinit([0,0,1,-1,0],1),[0,0],quadgen(5))", "incorrect type in CM_ellpow"},
      {"ellpow(ellinit([0,0,1,-1,0],1),[0,0],quadgen(-4))", "not a complex multiplication in powell"},
      {"ellpow(ellinit([0,0,0,-1,0],1),[0,0],2^15*quadgen(-4))", "norm too large in CM"},
      {"elleisnum([1,I],3)", "k not a positive even integer in elleisnum"},
      {"elleta([1,2])", "w1 and w2 R-linearly dependent in elliptic function"},
      {"elleta(3)", "incorrect type in elleta"},
      {"ellzeta([1,I],1+I)", "can't evaluate ellzeta at a pole"},
      {"ellzeta([1,I],Mod(1,3))", "incorrect type in reduction mod SL2 (reduce_z)"},
      {"ellsigma([1,I],1+I,1)", "can't evaluate log(ellsigma) at lattice point"},
      {"ellwp([1,I],x^2)", "expecting a simple variable in ellwp"},
      {"ellwp([1,I],0.5,3)", "invalid flag in ellwp"},
      {"ellpointtoz(ellinit([0,0,1,Mod(1,5),0]),[0,0])", "incorrect type in zell"},
      {"elllocalred(ellinit([0,-1,1,-10,-20],1),1)", "not a prime in localred"},
      {"elllocalred(ellinit([0,-1,1,-10,-20],1),15)", "not a prime in localred"},
      {"elllocalred(ellinit([0,-1,1,-10,-20],1),-5)", "incorrect type in elllocalred"},
      {"elllocalred(ellinit([0,0,0,1/2,0],1),5)", "not an integral curve in elllocalred"},
      // an integral discriminant does not make the coefficients integral
      {"elllocalred([0,0,0,1/2,0,0,0,0,0,0,0,0,1],5)", "not an integral curve in elllocalred"},
      {"ellglobalred(ellinit([0,0,1,Mod(1,5),0],1))", "not a rational curve in ellintegralmodel"},
      {"ellrootno(ellinit([0,-1,1,-10,-20],1),15)", "not a prime in ellrootno"},
      {"ellrootno(ellinit([0,-1,1,-10,-20],1),-1)", "incorrect type in ellrootno"},
  };
  for (const Case& c : cases) {
    std::string got = message_of(c.text);
    // EXPECT rather than ASSERT lets the remaining rows run, so one pass shows every message that
    // changed, with its text and whole output.
    EXPECT_NE(got.find(c.says), std::string::npos) << c.text << "\n" << got;
  }
}

}  // namespace
