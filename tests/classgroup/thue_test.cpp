// Thue equations and the norm equation: the error messages of bad input,
// the record's shape, the warning of an asked but unavailable proof, and
// the precision raises of a record built too low.
#include "classgroup/classgroup.h"
#include "interpreter/interpreter.h"
#include "numberfield/numberfield.h"
#include "tests/support/support.h"

using namespace vesk;
using testsupport::text_of;

namespace {

struct Thue : testsupport::StackTest {};

GEN ev(const char* s) { return vesk::eval_filtered(s); }

// What an untrapped error of the text prints.
std::string message_of(const char* text) {
  static const char* t;
  t = text;
  return testsupport::error_output([] { vesk::eval_filtered(t); });
}

TEST_F(Thue, ErrorMessages) {
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"thueinit(x^2 + 1)", "invalid polynomial in thue (need deg>2)"},
      {"thueinit(x - 3)", "invalid polynomial in thue (need deg>2)"},
      {"thueinit(2*x^3 - 1)", "non-monic polynomial in thue"},
      {"thueinit(x^3 + 1)", "reducible polynomial"},
      {"thueinit(x^6 - 1)", "reducible polynomial"},
      {"thueinit(x^4 + 2*x^2 + 1)", "reducible polynomial"},
      {"thueinit(\"x\")", "not a polynomial"},
      {"thue(x^3 - 2, 1)", "not a tnf in thue"},
      {"thue([x^3 - 2, 1.0], 1)", "not a tnf in thue"},
      {"thue([x^2 + 1, 1.0], 1)", "not a tnf in thue"},
      {"thue(thueinit(x^3 - 2), 1/2)", "incorrect type in thue"},
      {"thue(thueinit(x^3 - 2), 1, [[1]])", "incorrect type in get_emb"},
      {"bnfisintnorm(bnfinit(x^2 + 1), 1/2)", "expected an integer in bnfisintnorm"},
      {"bnfisintnorm(bnfinit(x^2 + 1), x)", "expected an integer in bnfisintnorm"},
  };
  for (const auto& c : cases) EXPECT_NE(message_of(c.text).find(c.message), std::string::npos) << c.text;
}

// A seven-component record whose degree is below 3 is refused by the check.
TEST_F(Thue, RecordCheck) {
  GEN T = ev("thueinit(x^3 - 2)");
  EXPECT_EQ(lg(T), TNF_LENGTH);
  EXPECT_EQ(tnf_check(T), 1);
  EXPECT_EQ(text_of(tnf_get_pol(T)), "x^3 - 2");
  // the real root first, then a complex root and its conjugate
  GEN ro = tnf_get_roots(T);
  EXPECT_EQ(typ(comp(ro, 1)), t_REAL);
  EXPECT_EQ(text_of(ev("T = thueinit(x^3 - 2); [#T[3], #T[4], matsize(T[5]), matsize(T[6]), #T[7]]")),
            "[3, 1, [3, 1], [1, 1], 7]");
  EXPECT_NE(message_of("T = thueinit(x^3 - 2); T[1] = x^2 + 1; thue(T, 1)").find("need n>2"), std::string::npos);
  EXPECT_NE(message_of("T = thueinit(x^3 - 2); T[3] = [1]~; thue(T, 1)").find("not a tnf in thue"),
            std::string::npos);
  EXPECT_NE(message_of("T = thueinit(x^3 - 2); T[7] = [1]; thue(T, 1)").find("not a tnf in thue"),
            std::string::npos);
  EXPECT_EQ(tnf_check(ev("[x^3 - 2]")), 0);
  EXPECT_EQ(tnf_check(ev("[1, 2]")), 0);
}

// flag 1 certifies the class group record (also one handed over in a
// record): the index of the units is 1, the answers those of the
// conditional record.
TEST_F(Thue, CertifiedWhenProofAsked) {
  EXPECT_EQ(text_of(ev("T = thueinit(x^3 - 2, 1); [T[7][7], vecsort(thue(T, 1),, 2)]")), "[1, [[-1, -1], [1, 0]]]");
  EXPECT_EQ(text_of(ev("T = thueinit(thueinit(x^3 - 2), 1); T[7][7]")), "1");
  EXPECT_EQ(text_of(ev("T = thueinit(x^4 - 5*x^3 - 5*x^2 + 3*x - 1, 1); [T[7][7], vecsort(thue(T, -1),, 2)]")),
            "[1, [[0, -1], [0, 1]]]");
}

// A record built from a given class group record (the tnf path of
// thueinit) solves as the one built from the polynomial.
TEST_F(Thue, RecordFromRecord) {
  EXPECT_EQ(text_of(ev("T = thueinit(thueinit(x^3 - 2)); vecsort(thue(T, -3),, 2)")), "[[-1, 1], [5, 4]]");
}

// The norm solutions handed to thue: every unit multiple gives the same
// solutions, a missing one loses its solutions.
TEST_F(Thue, GivenNormSolutions) {
  EXPECT_EQ(text_of(ev("T = thueinit(x^3 - 2); vecsort(thue(T, 1, [(x - 1)^3]),, 2)")), "[[-1, -1], [1, 0]]");
  EXPECT_EQ(text_of(ev("T = thueinit(x^3 - 2); thue(T, 1, [])")), "[]");
}

}  // namespace
