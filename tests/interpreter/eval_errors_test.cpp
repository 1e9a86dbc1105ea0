// Errors: their display with the position, what the library looks like
// after them, and the bounds that end runaway evaluations.
#include <string>

#include <gtest/gtest.h>

#include "tests/interpreter/helpers.h"
#include "interpreter/interpreter.h"

using namespace vesk;
using interp_test::run;

using interp_test::untrapped_error_text;

// The marked position: "..." and the 25 characters before it when more
// precede it, then the 20 characters from it.
TEST(ErrorDisplay, PositionInTheText) {
  // The groups before the @ take 11 + 11 + 11 + 7 = 40 characters. Only the last 25 are displayed,
  // so 15 are cut off and the ellipsis must appear.
  std::string text = "1111111111+2222222222+3333333333+444444+@abcdefghijklmnopqrstuvwxyz";
  ASSERT_EQ(text.find('@'), 40u);
  std::string e = untrapped_error_text(text.c_str());
  EXPECT_NE(e.find("unexpected character"), std::string::npos) << e;
  EXPECT_NE(e.find("..."), std::string::npos) << e;
  EXPECT_NE(e.find("222222+3333333333+444444+"), std::string::npos) << e;  // 25 before
  // One more 2 would make 26 characters, so finding it would mean that the left limit is off by
  // one. The check on the right side works the same way with 20.
  EXPECT_EQ(e.find("2222222+3333333333+444444+"), std::string::npos) << e;
  EXPECT_NE(e.find("@abcdefghijklmnopqrs"), std::string::npos) << e;  // 20 from it
  EXPECT_EQ(e.find("@abcdefghijklmnopqrst"), std::string::npos) << e;
  // near the start: no ellipsis
  e = untrapped_error_text("1+)");
  // The error lies at offset 2, well inside the 25 characters, so the text is shown from its
  // start.
  EXPECT_EQ(e.find("..."), std::string::npos) << e;
  EXPECT_NE(e.find("1+"), std::string::npos) << e;
}

TEST(ErrorDisplay, MessagesOfSyntaxErrors) {
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"1)+2", "unused characters"},
      {"errdisp_y = 3; errdisp_y(2)", "unused characters"},
      {"(1", "expected character: ')' instead of"},
      {"[1,2][0]", "array index (0) out of allowed range [1-2]"},
      {"[][1]", "array index (1) out of allowed range [none]"},
      {"[5][2]", "array index (2) out of allowed range [1]"},
      {"[1,2][\"a\"]", "this should be an integer"},
      {"[1,2][2^40]", "integer too big"},
      {"m = [;]; m[1,1]", "a 0x0 matrix has no elements"},
      {"errdisp_f(1)", "unknown function or error in formal parameters"},
      {"errdisp_g(x)", "unknown function 'errdisp_g', expected '=' instead of"},
      {"local(x)", "local() bloc must appear before any other expression"},
      {"errdisp_h(x, y = 2) = x + y; errdisp_h(1, 2, 3)", nullptr},
      {"3.zz_member", "unknown member function"},
      {"%0", "I can't remember before the big bang"},
      {"%", "I can't remember before the big bang"},
      {"%3", "I can't see into the future"},
      {"next(0)", "positive integer expected"},
      {"\"abc", "expected character: '\"' instead of"},
      {"1 << [1]", "not an integer"},
      {"1 << 2^40", "shift operand too big"},
      {"[1,2;3]", "incorrect vector or matrix"},
      {"[1,2;3,4;5]", "incorrect vector or matrix"},
      {"[;1]", "unexpected character"},
      {"(3).e = 2", "can't modify a pre-defined member: "},
      {"(3).errdisp_m = 2", "not a proper member definition"},
  };
  for (const auto& c : cases) {
    // The row without a message cannot be checked in one text, because a function body runs on
    // past the semicolon and would swallow the call. The definition and the call are evaluated
    // separately below.
    if (!c.message) continue;
    std::string e = untrapped_error_text(c.text);
    EXPECT_NE(e.find(c.message), std::string::npos) << c.text << "\n" << e;
  }
  EXPECT_EQ(run("errdisp_h(x, y = 2) = x + y"), "0");
  std::string e = untrapped_error_text("errdisp_h(1, 2, 3)");
  EXPECT_NE(e.find("too many parameters in user-defined function call"), std::string::npos) << e;
}

// After an error the library is as a clean call finds it, except for what
// the evaluation changed before the error.
TEST(AfterErrors, StateAndStack) {
  // Both marks are taken before any evaluation, so the checks at the end compare against the state
  // this test started from.
  ulong av = avma;
  long h0 = next_bloc_number;
  EXPECT_EQ(run("after_x = 5"), "5");
  // Defining a function yields 0 and does not evaluate its body, so the division by zero shows up
  // only at the call. The parameter deliberately has the name of a variable that already holds 5.
  EXPECT_EQ(run("after_f(after_x) = 1/0"), "0");
  EXPECT_EQ(run("after_f(7)"), "error 46");
  EXPECT_EQ(run("after_x"), "5") << "the parameter's cell was popped";
  EXPECT_EQ(run("after_g(v) = v[1] = 9; 1/0"), "0");
  // The assignment to v[1] succeeds before the error, but it changes the parameter's own value, so
  // after_w keeps its 1.
  EXPECT_EQ(run("after_w = [1, 2]; after_g(after_w)"), "error 46");
  EXPECT_EQ(run("after_w"), "[1, 2]");
  EXPECT_EQ(run("after_y = 1; after_y = 2; 1/0"), "error 46");
  EXPECT_EQ(run("after_y"), "2") << "assignments before the error stay";
  EXPECT_EQ(trap_list_head(), nullptr);
  EXPECT_EQ(break_status(), 0);
  EXPECT_EQ(avma, av);
  // a definition that fails leaves no half-made function
  EXPECT_EQ(run("after_h(1) = 2"), "error 3");
  EXPECT_EQ(ident_lookup("after_h", main_hash), nullptr);
  EXPECT_EQ(run("after_k(a, a) = 2"), "error 8");
  EXPECT_EQ(ident_lookup("after_k", main_hash), nullptr);
  // Here the error is caught inside the evaluation, which then goes on normally, so the unfinished
  // name has to be gone without the whole text failing.
  EXPECT_EQ(run("trap(, 0, after_m(1) = 2)"), "0");
  EXPECT_EQ(ident_lookup("after_m", main_hash), nullptr);
  run("kill(after_x); kill(after_f); kill(after_g); kill(after_w); kill(after_y)");
  // With the five names killed, the bloc number may end at most 8 above its start.
  EXPECT_LE(next_bloc_number, h0 + 8);
}

// The break sits inside an operand, where it is an error that the trap catches. A status left set
// would carry over into the evaluations that follow.
TEST(AfterErrors, BreakStatusDoesNotLeak) {
  EXPECT_EQ(run("trap(, 7, 2^break())"), "7");
  EXPECT_EQ(break_status(), 0);
  EXPECT_EQ(run("trap(, 8, [1, break()])"), "8");
  EXPECT_EQ(run("1 + 1"), "2");
}

// Calls, brackets, skipped text and prefix or power operators each nest in their own way, and each
// must stop with error 8 rather than exhaust the process stack. Depth 100 still has to work.
TEST(Bounds, DeepRecursionEndsInAnError) {
  EXPECT_EQ(run("deep_f(n) = deep_f(n + 1)"), "0");
  EXPECT_EQ(run("deep_f(1)"), "error 8");
  EXPECT_EQ(run("deep_f2(n) = if(n, deep_f2(n - 1) + 1, 0)"), "0");
  EXPECT_EQ(run("deep_f2(100)"), "100");
  std::string deep(200000, '(');
  deep += "1" + std::string(200000, ')');
  EXPECT_EQ(run(deep.c_str()), "error 8");
  std::string vec(200000, '[');
  vec += std::string(200000, ']');
  EXPECT_EQ(run(vec.c_str()), "error 8");
  // The branch is not taken and so only skipped, yet skipping also descends once per parenthesis.
  EXPECT_EQ(run("if(0, " + std::string(200000, '(') + ")"), "error 8") << "skipping is bounded too";
  EXPECT_EQ(run(std::string(1000000, '!') + "1"), "error 8") << "factors nest without parentheses";
  std::string powers;
  // Powers group to the right, so each 2^ opens another level although the text has no
  // parentheses.
  for (int i = 0; i < 500000; i++) powers += "2^";
  EXPECT_EQ(run(powers + "1"), "error 8");
  EXPECT_EQ(run("1 + 1"), "2");
}

// Every pass builds the new vector from components of the old one and then raises an error. The
// first component starts at 1 and gains 1 in each of 2000 passes, hence 2001, and the stack
// pointer must end where it began.
TEST(Bounds, ManyCallsKeepTheStack) {
  ulong av = avma;
  run("stack_v = vector_lit = [1, 2, 3]");
  for (int i = 0; i < 2000; i++) {
    run("stack_v = [stack_v[1] + 1, stack_v[2], [1, 2, 3]]");
    run("1/0");
  }
  EXPECT_EQ(run("stack_v[1]"), "2001");
  EXPECT_EQ(avma, av);
}
