// The conductor and discriminant commands: the messages of their argument
// checks.
#include <gtest/gtest.h>

#include <string>

#include "classgroup/classgroup.h"
#include "interpreter/interpreter.h"
#include "tests/support/support.h"

using namespace vesk;
using testsupport::StackTest;

namespace {

// Each case pairs one call with the message it must raise, and most calls are wrong in a single
// argument, so that the checks before it pass and the named one is reached.
TEST_F(StackTest, ConductorArgumentMessages) {
  // The field is Q, written in y so that x stays free for the relative polynomials. The modulus 5
  // with its real place gives a ray class group (Z/5)^*, cyclic of order 4, and the last argument
  // 1 asks for its generators.
  const char* setup = "bnf = bnfinit(y - 1); bnr = bnrinit(bnf, [5, [1]], 1);";
  // With one generator of order 4, a subgroup is a 1 x 1 integer matrix whose entry divides 4:
  // Mat(3) fails because 3Z does not hold 4, and the 2 x 2 identity has the wrong size. A
  // character likewise has one entry. Modulo 23 the group has order 22, which the degree 3 does
  // not divide, whereas modulo 63 the order 36 is a multiple of 3.
  const testsupport::message_case cases[] = {
      {"bnrconductor(x^2 + 1, 5)", "neither bnf nor bnr in conductor or discray"},
      {"bnrconductor([1, 2], 5)", "neither bnf nor bnr in conductor or discray"},
      {"bnrconductor(bnr, \"a\")", "bad subgroup in conductor or discray"},
      {"bnrconductor(bnr, Mat(3))", "incorrect subgroup in conductor"},
      {"bnrconductor(bnr, Mat(1/2))", "incorrect subgroup in conductor"},
      {"bnrconductor(bnr, [1, 0; 0, 1])", "incorrect subgroup in conductor"},
      {"bnrconductor(bnr, , , 3)", "invalid flag in bnrconductor"},
      {"bnrconductor(bnr, , , 1/2)", "incorrect type in bnrconductor"},
      {"bnrconductor(bnrinit(bnf, [5, [1]]), , , 1)", "please apply bnrinit(,,1)"},
      {"bnrconductorofchar(bnr, [1, 2])", "incorrect character length in KerChar"},
      {"bnrconductorofchar(bnr, 3)", "incorrect character length in KerChar"},
      {"bnrconductorofchar(bnr, [1/2])", "incorrect type in conductorofchar"},
      {"bnrconductorofchar(bnf, [1])", "incorrect bigray field"},
      {"rnfconductor(bnf, 1)", "incorrect type in rnfconductor"},
      {"rnfconductor(bnf, 2*x^2 + 1)", "non-monic relative polynomials"},
      {"rnfnormgroup(bnr, y)", "incorrect polynomial in rnf function"},
      {"rnfnormgroup(bnrinit(bnf, [23, [1]]), x^3 - x - 1)", "not an Abelian extension in rnfnormgroup?"},
      // Cl = Z/6 x Z/6: the walk starts, and meets primes where x^3 - x - 1
      // has factors of degrees 1 and 2.
      {"rnfnormgroup(bnrinit(bnf, [63, [1]]), x^3 - x - 1)", "non Galois extension in rnfnormgroup"},
      {"bnrdisc(bnr, Mat(3))", "incorrect subgroup in bnrdiscray"},
      {"bnrdisc(7, 5)", "neither bnf nor bnr in conductor or discray"},
      {"bnrclassnolist(bnf, 3)", "incorrect type in bnrclassnolist"},
      {"bnrclassnolist(bnf, [[1]])", "incorrect type in bnrclassnolist"},
      {"bnrclassnolist(bnf, [[[1, Mat(1)]]])", "incorrect bigideal"},
      {"bnrdisclist(bnf, [[[1, 2]]])", "incorrect type in discrayabslist"},
      {"bnrdisclist(bnf, 0)", "non-positive bound in Discrayabslist"},
      {"bnfdecodemodule(bnf, [2, 1])", "not a factorisation in decodemodule"},
      {"bnfdecodemodule(bnf, Mat([4, 1]))", "incorrect hash code in decodemodule"},
      {"bnfdecodemodule(bnfinit(y^2 + 1), Mat([13, 1]))", "incorrect hash code in decodemodule"},
      {"bnfdecodemodule(bnf, Mat([x, 1]))", "not a factorisation in decodemodule"},
  };
  // This must run before the cases, which read bnf and bnr as interpreter variables. No case
  // assigns to either, so their order is free.
  eval_filtered(setup);
  testsupport::expect_messages(cases);
}

}  // namespace
