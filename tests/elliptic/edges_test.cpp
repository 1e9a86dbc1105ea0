// Every curve command on real, small, p-adic and modular records, with edge
// values in each other argument: each call must end in a value or an
// error, never a crash or a sanitizer report.
#include <gtest/gtest.h>

#include <string>

#include "runtime/runtime.h"
#include "tests/support/support.h"

namespace {

const char* const RECORDS[] = {
    "ellinit([0,0,1,-1,0])",           "ellinit([0,-1,1,-10,-20],1)",
    "ellinit([0,-1,1,-10,-20+O(11^8)])", "ellinit([0,0,1,Mod(1,5),0])",
    "ellinit([1/2,0,0,0,1/3])",        "ellinit([0,0,0,-1,0])",
    "ellinit([0.,0,1,-1,0])",          "ellinit([0,0,1,-1,0]*I)",
};

const char* const EDGES[] = {
    "0", "1", "-1", "2", "3", "5", "11", "-7", "10^40", "2^31", "1/3", "0.", "1e-30", "2.5",
    "I", "1+I", "quadgen(-4)", "quadgen(-3)", "quadgen(5)", "Mod(2,5)", "O(11^3)", "x", "x^2",
    "[]", "[0]", "[0,0]", "[1,0]", "[5,5]", "[0.,0.]", "[1/3,1/7]", "[Mod(1,5),Mod(2,5)]",
    "[x,x]", "[1,2,3]", "[0,0]~", "[[0,0],[1,0]]", "[1,0,0,0]", "[2,1,1,1]", "[0,0,0,0]",
    "[1/2,0,0,0]", "\"a\"", "\"11a1\"", "[1,I]", "[1,2]",
};

const char* const CALLS[] = {
    // e stands for the record, A and B for edge values
    "ellchangecurve(e,A)", "ellchangepoint(A,B)", "ellisoncurve(e,A)", "elladd(e,A,B)",
    "ellsub(e,A,B)", "ellordinate(e,A)",
    "elleisnum(e,4,A)", "elleisnum(A,4)", "elleta(A)", "ellwp(e,A)", "ellwp(e,A,1)",
    "ellwp(A,B)", "ellzeta(e,A)", "ellzeta(A,B)", "ellsigma(e,A)", "ellsigma(e,A,3)",
    "ellztopoint(e,A)", "ellpointtoz(e,A)", "elllocalred(e,A)", "ellminimalmodel(e)",
    "ellglobalred(e)", "ellrootno(e)", "ellrootno(e,A)", "ellinit(A)", "ellinit(A,1)",
    "e.omega", "e.eta", "e.area", "e.tate", "e.w", "e.roots", "e.disc", "e.j",
};

std::string subst(std::string t, const std::string& e, const char* a, const char* b) {
  std::string out;
  for (char c : t) {
    if (c == 'e' && !out.empty() && (out.back() == '(' || out.back() == ',')) out += e;
    else if (c == 'e' && out.empty()) out += e;
    else if (c == 'A') out += a;
    else if (c == 'B') out += b;
    else out += c;
  }
  return out;
}

// Multipliers: a huge one on a point of infinite order would only show how
// fast the heights grow.
const char* const MULTIPLIERS[] = {"0", "1", "-1", "2", "5", "-7", "1/3", "0.", "I", "x",
                                   "quadgen(-4)", "1+quadgen(-4)", "quadgen(-3)", "quadgen(5)"};

TEST(EllEdges, MultiplesEnd) {
  for (const char* rec : RECORDS)
    for (const char* P : EDGES)
      for (const char* n : MULTIPLIERS) {
        std::string text = std::string("ellpow(") + rec + "," + P + "," + n + ")";
        testsupport::eval_text(text.c_str());
      }
  SUCCEED();
}

TEST(EllEdges, EveryCallEnds) {
  long n = 0;
  for (const char* rec : RECORDS)
    for (const char* call : CALLS) {
      std::string t(call);
      bool has_a = t.find('A') != std::string::npos, has_b = t.find('B') != std::string::npos;
      for (const char* a : EDGES) {
        for (const char* b : EDGES) {
          std::string text = subst(t, std::string("(") + rec + ")", a, b);
          testsupport::eval_text(text.c_str());
          n++;
          if (!has_b) break;
        }
        if (!has_a) break;
      }
    }
  EXPECT_GT(n, 0);
}

}  // namespace
