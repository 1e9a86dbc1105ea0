// The errors of the member functions: the shape each member refuses, the
// name its type error gives, and the errors of the records it accepts.
// The values are in tests/wq/members.wq.
#include <gtest/gtest.h>

#include <string>

#include "interpreter/interpreter_local.h"
#include "runtime/runtime.h"
#include "tests/support/support.h"

using namespace vesk;

namespace {

class MemberErrors : public testsupport::StackTest {};

std::string message_of(const std::string& text) {
  return testsupport::error_output([&text] { text_evaluator(text.c_str()); });
}

// Records written out in their layouts: a bnf over Q(i) whose component 8
// is given (at least 3 entries), and a bnr on it.
std::string bnf_with(const char* res) {
  return std::string("concat([vector(2),[[]],vector(3),[nfinit(x^2+1)],[") + res + "],vector(2)])";
}
const std::string BNF = bnf_with("[[1,[],[]],1,1,[4,[0,1]~],[]]");
const std::string BNR = "[" + bnf_with("0") + ",[[6,[]],[1,[],[]],matid(1),0,0],0,0,[1,[],[]],0]";
const std::string NF = "nfinit(x^2+1)";
const std::string CU6 = "Mat([x^2+1,[0,1],[-4,1],[1,x],[1,[],[]],1]~)";
const std::string ELL = "ellinit([0,0,1,-1,0])";
const std::string ELL_P = "ellinit([0,-1,1,-10,-20+O(11^12)])";

TEST_F(MemberErrors, EachShapeGetsTheErrorOfTheText) {
  struct Case {
    std::string text;
    long error;
    const char* says;
  };
  const Case cases[] = {
      // the signature's error covers r1 and r2
      {"5.r1", 7, "incorrect type in sign"},
      {"5.r2", 7, "incorrect type in sign"},
      {"quadgen(5).sign", 7, "incorrect type in sign"},
      // a record of nine components whose signature is no vector
      {"vector(9).r1", 7, "incorrect type in sign"},
      {"x.nf", 7, "incorrect type in nf"},
      {NF + ".bnf", 7, "incorrect type in bnf"},
      {NF + ".bid", 7, "incorrect type in bid"},
      {"Mod(3,7).pol", 7, "incorrect type in pol"},
      {"vector(12).pol", 7, "incorrect type in pol"},
      {ELL + ".pol", 7, "incorrect type in pol"},
      {"[" + CU6 + "].pol", 7, "incorrect type in pol"},
      {"3.disc", 7, "incorrect type in disc"},
      {"vector(5).disc", 7, "incorrect type in disc"},
      {"quadgen(5).index", 7, "incorrect type in index"},
      {"3.zk", 7, "incorrect type in zk"},
      {"3.roots", 7, "incorrect type in roots"},
      {"ellinit([0,0,1,-1,0],1).roots", 7, "incorrect type in roots"},
      // the matrices of an nf must be the vector of seven
      {"3.t2", 7, "incorrect type in t2"},
      {"vector(9).t2", 7, "incorrect type in t2"},
      {"vector(9).diff", 7, "incorrect type in diff"},
      {"concat([vector(4),[[1,2]],vector(4)]).codiff", 7, "incorrect type in codiff"},
      // no class group at all is clgp's error, a class group of the wrong
      // length the member's own
      {NF + ".clgp", 7, "incorrect type in clgp"},
      {NF + ".no", 7, "incorrect type in clgp"},
      {NF + ".cyc", 7, "incorrect type in clgp"},
      {NF + ".gen", 7, "incorrect type in clgp"},
      {"[1,2].gen", 7, "incorrect type in gen"},
      {"[" + bnf_with("0") + ",0,0,0,[1,2,3,4],0].no", 7, "incorrect type in no"},
      {bnf_with("[1,2]") + ".clgp", 7, "incorrect type in clgp"},
      {bnf_with("[1,2]") + ".reg", 7, "incorrect type in reg"},
      {NF + ".reg", 7, "incorrect type in reg"},
      {NF + ".fu", 7, "incorrect type in fu"},
      {NF + ".tu", 7, "incorrect type in tu"},
      {NF + ".futu", 7, "incorrect type in fu"},
      {NF + ".tufu", 7, "incorrect type in fu"},
      {CU6 + ".fu", 7, "incorrect type in fu"},
      {CU6 + ".tu", 7, "incorrect type in tu"},
      {"Mat([x^2+1,[0,1],[-4,1],[1,x],[1,[],[]],1,0,[4],[9]]~).tu", 7, "incorrect type in tu"},
      // a ray class group has no regulator or units, whatever else it lacks
      {BNR + ".reg", 15, "ray regulator is not yet implemented"},
      {BNR + ".fu", 15, "ray units is not yet implemented"},
      {BNR + ".tu", 15, "ray torsion units is not yet implemented"},
      {BNR + ".futu", 15, "ray units is not yet implemented"},
      {BNR + ".tufu", 15, "ray units is not yet implemented"},
      {bnf_with("[[1,[],[]],1,1]") + ".fu", 8, "missing units in .fu"},
      {bnf_with("[[1,[],[]],1,1,[4,[0,1]~],[1]]") + ".fu", 8, "missing units in .fu"},
      {bnf_with("[[1,[],[]],1,1,[4],[]]") + ".tu", 7, "incorrect type in tu"},
      {NF + ".zkst", 7, "incorrect type in zkst"},
      {"[" + BNF + ",0,0,0,0,0].zkst", 7, "incorrect type in zkst"},
      {"[" + BNF + ",0,0,0,0,0].mod", 7, "incorrect type in mod"},
      {NF + ".mod", 7, "incorrect type in mod"},
      {"(x^2+1).mod", 7, "incorrect type in mod"},
      {NF + ".p", 7, "incorrect type in p"},
      {"[x,[1,2],0,0,0,0,0,0].p", 7, "incorrect type in p"},
      {NF + ".e", 7, "incorrect type in e"},
      {"[2,[1,1]~,1/2,1,[1,1]~].e", 7, "incorrect type in e"},
      {NF + ".f", 7, "incorrect type in f"},
      {NF + ".group", 7, "incorrect type in group"},
      {"[x,[1,2,3,4],0,0,0,0,0,0].orders", 7, "incorrect type in orders"},
      // the curve members on other records
      {NF + ".a1", 7, "incorrect type in a1"},
      {NF + ".j", 7, "incorrect type in j"},
      {NF + ".tate", 7, "incorrect type in tate"},
      {NF + ".omega", 7, "incorrect type in omega"},
      {ELL_P + ".eta", 8, "curve not defined over R"},
      {ELL_P + ".omega", 8, "curve not defined over R"},
      {ELL_P + ".area", 8, "curve not defined over R"},
      {ELL + ".tate", 8, "curve not defined over a p-adic field"},
      {ELL + ".w", 8, "curve not defined over a p-adic field"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(testsupport::eval_text(c.text.c_str()), "error " + std::to_string(c.error)) << c.text;
    std::string got = message_of(c.text);
    EXPECT_NE(got.find(c.says), std::string::npos) << c.text << "\n" << got;
  }
}

// A member hands back the component itself: changing the result changes
// nothing in the record.
TEST_F(MemberErrors, TheArgumentIsNotChanged) {
  EXPECT_EQ(testsupport::eval_text("nf=nfinit(x^2+1); z=nf.zk; z[1]=7; nf.zk"), "[1, x]");
  EXPECT_EQ(testsupport::eval_text("q=[5,6,7,8]; c=q.clgp; c[1]=0; q"), "[5, 6, 7, 8]");
}

// Every member over every shape the finders tell apart, and the
// near-misses around them (one component short or over, components of the
// wrong type): each gives a value or an error, and reads nothing outside
// its argument (the sanitizer build checks that).
TEST_F(MemberErrors, EveryMemberOnEveryShapeAnswers) {
  std::string shapes[] = {
      "0", "x", "Mod(1,3)", "Mod(x,x^2+1)", "quadgen(5)", "quadgen(-4)", "[]", "[[]]", "matrix(2,2)",
      "Mat(vector(6)~)", "Mat(vector(9)~)", "[Mat(vector(6)~)]", "[Mat(vector(9)~)]", "Mat(vector(8)~)",
      "[vector(9),Mod(1,x)]", "[[vector(9),Mod(1,x)],Mod(1,x)]", "[[],0,matid(1),0,0]",
      "[0,[2,[1,1]~,1,1,[1,1]~]]", "[2,[1,1]~,1,1,[1,1]~]", "[x,[],0,0,0,0,0,0]", "[x,[1,2,3],0,0,0,0,0,0]",
      "[vector(10),[],0,0,0,0]", "[concat([vector(6),[vector(9)],vector(3)]),[],0,0,[],0]",
      "concat([vector(6),[vector(9)],[[]],vector(2)])", "concat([vector(6),[vector(9)],[vector(5)],vector(2)])",
      "concat([vector(6),[vector(9)],[[1,2,3,[4]]],vector(2)])", "[vector(9),1]", NF, BNF, BNR,
      ELL, "ellinit([0,0,1,-1,0],1)", ELL_P,
  };
  for (const std::string& s : shapes)
    for (entree* ep = member_commands; ep->name; ep++) {
      std::string text = "(" + s + ")." + ep->name;
      EXPECT_FALSE(testsupport::eval_text(text.c_str()).empty()) << text;
    }
  for (long n = 0; n <= 20; n++)
    for (entree* ep = member_commands; ep->name; ep++) {
      std::string text = "vector(" + std::to_string(n) + ")." + ep->name;
      EXPECT_FALSE(testsupport::eval_text(text.c_str()).empty()) << text;
      text = "vector(" + std::to_string(n) + ",i,[])." + ep->name;
      EXPECT_FALSE(testsupport::eval_text(text.c_str()).empty()) << text;
    }
}

}  // namespace
