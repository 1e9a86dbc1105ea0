// Kummer theory: the messages of the argument checks, the ell-th root of
// an ideal and the reduction of a Kummer generator modulo ell-th powers.
#include <gtest/gtest.h>

#include <string>

#include "classgroup/classgroup.h"
#include "ideals/ideals.h"
#include "interpreter/interpreter.h"
#include "numberfield/numberfield.h"
#include "tests/support/support.h"

using namespace vesk;
using testsupport::StackTest;

namespace {

TEST_F(StackTest, KummerArgumentMessages) {
  eval_filtered("kq = bnfinit(y, 1); ki = bnfinit(y^2 + 1, 1);");
  const testsupport::message_case cases[] = {
      {"rnfkummer(bnrinit(ki, 5))", "please apply bnrinit(,,1)"},
      {"rnfkummer(bnrinit(bnfinit(x^2 + 1, 1), 5, 1))", "main variable in kummer must not be x"},
      // Cl_5 of Q(i) is cyclic of order 4.
      {"rnfkummer(bnrinit(ki, 5, 1))", "kummer for composite relative degree"},
      {"rnfkummer(bnrinit(ki, 5, 1), Mat(4), 4)", "kummer for composite relative degree"},
      {"rnfkummer(bnrinit(kq, 5, 1), , 6)", "kummer for composite relative degree"},
      // A subgroup that does not hold the relations of Cl_5 = Z/4.
      {"rnfkummer(bnrinit(ki, 5, 1), Mat(3))", "incorrect subgroup in conductor"},
  };
  testsupport::expect_messages(cases);
}

// In Q(i), 2 = -i (1 + i)^2 and 5 = (2 + i)(2 - i).
TEST_F(StackTest, IdealSqrtnRoundsTheValuationsDown) {
  GEN nf = eval_filtered("nfinit(y^2 + 1)");
  struct root_case {
    const char* x;
    long n;
    const char* norm;  // of the root
  } cases[] = {
      {"200", 2, "200"},    // (1+i)^6 p^2 p'^2 -> (1+i)^3 p p'
      {"200", 3, "4"},      // (1+i)^6 p^2 p'^2 -> (1+i)^2 = (2)
      {"1/2", 3, "1/2"},    // (1+i)^-2 -> (1+i)^-1
      {"7", 2, "1"},        // 7 is prime: the unit ideal
      {"y + 2", 1, "5"},    // n = 1 gives the ideal itself
  };
  for (const auto& c : cases) {
    GEN r = idealsqrtn(nf, eval_filtered(c.x), c.n, 0);
    EXPECT_EQ(testsupport::text_of(idealnorm(nf, r)), c.norm) << c.x << " " << c.n;
  }
  EXPECT_EQ(testsupport::text_of(idealsqrtn(nf, eval_filtered("Mod(y + 2, y^2 + 1)^4 * 4"), 2, 1)),
            testsupport::text_of(idealsqrtn(nf, eval_filtered("Mod(y + 2, y^2 + 1)^2 * 2"), 1, 1)));
  EXPECT_VESK_ERROR(idealsqrtn(nf, eval_filtered("40"), 2, 1), e_MISC);
}

// reducebeta changes beta by an ell-th power only, and takes out the
// contents and unit powers it can.
TEST_F(StackTest, ReduceBetaKeepsTheClassModuloPowers) {
  GEN Q = eval_filtered("bnfinit(y, 1)");
  struct int_case {
    const char* beta;
    long ell;
    const char* reduced;
  } cases[] = {
      {"48", 3, "[6]~"},     // 2^4 3 -> 2 3
      {"1/2", 3, "[4]~"},    // 2^-1 -> 2^2
      {"-8", 3, "[-1]~"},
      {"12", 2, "[3]~"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(testsupport::text_of(reducebeta(Q, eval_filtered(c.beta), c.ell)), c.reduced) << c.beta;
  // In Q(sqrt 2), (1 + sqrt 2)^6 7 is 7 times a cube of a unit.
  GEN K = eval_filtered("bnfinit(y^2 - 2, 1)");
  GEN nf = bnf_get_nf(K);
  GEN b = reducebeta(K, eval_filtered("Mod((1 + y)^6 * 7, y^2 - 2)"), 3);
  EXPECT_EQ(testsupport::text_of(b), "[7, 0]~");
  // The cube of an ideal is taken out: 7 = p p' with p = (3 + y), so
  // 7 (3 + y)^3 has the ideal p^4 p', whose reduction is p p' = (7).
  b = reducebeta(K, eval_filtered("Mod(7 * (3 + y)^3 * (1 + y)^3, y^2 - 2)"), 3);
  EXPECT_EQ(testsupport::text_of(idealnorm(nf, b)), "49") << testsupport::text_of(b);
}

}  // namespace
