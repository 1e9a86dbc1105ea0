// The messages of the height, order, torsion and parametrisation commands,
// which the host shows only as their error's standard text, and the
// candidate abscissas and canonical generators of the torsion search.
#include <gtest/gtest.h>

#include <string>

#include "elliptic/elliptic.h"
#include "generic/generic.h"
#include "runtime/runtime.h"
#include "tests/support/support.h"

using namespace vesk;

namespace {

class EllHeight : public testsupport::StackTest {};

std::string message_of(const char* text) {
  return testsupport::error_output([text] { text_evaluator(text); });
}

TEST_F(EllHeight, EachErrorSaysWhatWentWrong) {
  struct Case {
    const char* text;
    const char* says;
  };
  const Case cases[] = {
      {"ellheight(ellinit([0,0,1,-1,0]),[1,1])", "point not on elliptic curve"},
      {"ellheight(ellinit([0,0,1,-1,0]),[0,0],3)", "invalid flag in ellheight"},
      {"ellbil(ellinit([0,0,1,-1,0]),[[0,0]],[[1,0]])", "two vector/matrix types in bilhell"},
      {"ellorder(ellinit([0,0,0,I,1]),[0,1])", "orderell for nonrational elliptic curves"},
      {"elltors(ellinit([0,0,0,0,1]),2)", "invalid flag in torsell"},
      // The periods need floor(W / 2) + 4 words, W those of the discriminant.
      {"elltors(ellinit([0,0,0,-2^200,0]))", "precision too low in torsell"},
      {"elltaniyama(ellinit([1/2,0,0,0,1]))", "not an integral model"},
  };
  for (const Case& c : cases) {
    std::string got = message_of(c.text);
    EXPECT_NE(got.find(c.says), std::string::npos) << c.text << "\n" << got;
  }
}

// The roots X of the rescaled cubic f in X = 4x give the abscissas X / 4.
TEST_F(EllHeight, CandidateAbscissas) {
  struct Case {
    const char* f;
    const char* roots;
  };
  const Case cases[] = {
      {"4*x^3", "[0]"},
      {"4*x^3+8*x^2", "[0, -1/2]"},              // V = 2: [0, -c0 / 16]
      {"4*x^3-64*x", "[0, 1, -1]"},              // x^3 - x rescaled
      {"4*(x-4)*(x+8)*(x-12)", "[1, -2, 3]"},    // divisors in increasing order
      {"4*x^3+256", "[-1]"},                     // x^3 + 1 rescaled
      {"4*x^3+x+1", "[]"},
  };
  for (const Case& c : cases) {
    ulong av = avma;
    GEN f = text_evaluator(c.f);
    EXPECT_EQ(testsupport::text_of(ell_tors_roots(f)), c.roots) << c.f;
    avma = av;
  }
}

// Among the generators of a cyclic group the one with the smallest
// denominator, then numerator, of x, with 2y + a1 x + a3 > 0.
TEST_F(EllHeight, CanonicalGenerator) {
  GEN e = ellinit(text_evaluator("[0,0,0,0,1]"), 1, real_prec_words);
  GEN P = text_evaluator("[2,-3]");
  EXPECT_EQ(testsupport::text_of(ell_tors_result(e, 6, P, nullptr, nullptr)), "[6, [6], [[2, 3]]]");
  EXPECT_EQ(testsupport::text_of(ell_tors_result(e, 1, nullptr, nullptr, nullptr)), "[1, [], []]");
  // On the Z/2 x Z/2 of y^2 = x^3 - x the second generator is the smaller
  // of Q and Q + R.
  GEN f = ellinit(text_evaluator("[0,0,0,-1,0]"), 1, real_prec_words);
  EXPECT_EQ(testsupport::text_of(ell_tors_result(f, 2, text_evaluator("[1,0]"), text_evaluator("[-1,0]"), nullptr)),
            "[4, [2, 2], [[1, 0], [0, 0]]]");
}

}  // namespace
