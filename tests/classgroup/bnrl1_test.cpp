// The argument checks of the root number and L-function commands, with
// their messages.
#include <gtest/gtest.h>

#include <malloc.h>

#include <string>

#include "classgroup/classgroup.h"
#include "interpreter/interpreter.h"
#include "tests/support/support.h"

using namespace vesk;
using testsupport::StackTest;

namespace {

TEST_F(StackTest, RootNumberAndL1Messages) {
  const char* setup = "K = bnfinit(y^2 - 5); R = bnrinit(K, [4, [1, 1]], 1); H = [1, 0; 0, 2];";
  const testsupport::message_case cases[] = {
      // Only flag bits 1 and 2 mean something.
      {"bnrL1(R, H, 4)", "invalid flag in bnrL1"},
      {"bnrL1(R, H, 8)", "invalid flag in bnrL1"},
      {"bnrL1(R, H, -1)", "invalid flag in bnrL1"},
      {"bnrL1(R, matid(2))", "no non-trivial character in bnrL1"},
      {"bnrL1(bnrinit(K, 1, 1))", "no non-trivial character in bnrL1"},
      {"bnrL1(R, [2, 0; 0, 3])", "incorrect subgroup in bnrL1"},
      {"bnrL1(R, Mat(2))", "incorrect subgroup in bnrL1"},
      {"bnrL1(bnrinit(K, [4, [1, 1]]))", "please apply bnrinit(,,1)"},
      {"bnrL1(bnrinit(bnfinit(y), [5, [1]], 1))", "the ground field must be distinct from Q"},
      {"bnrL1(K)", "incorrect bigray field"},
      {"bnrL1(x^2 - 5)", "incorrect bigray field"},
      {"bnrrootnumber(R, [1, 0], 2)", "invalid flag in bnrrootnumber"},
      {"bnrrootnumber(R, [1, 0], -1)", "invalid flag in bnrrootnumber"},
      {"bnrrootnumber(R, [1])", "incorrect character in bnrrootnumber"},
      {"bnrrootnumber(R, [1, 1/2])", "incorrect character in bnrrootnumber"},
      {"bnrrootnumber(R, 1)", "incorrect character in bnrrootnumber"},
      {"bnrrootnumber(K, [1])", "incorrect bigray field"},
      {"bnrrootnumber(bnrinit(K, [4, [1, 1]]), [1, 0])", "please apply bnrinit(,,1)"},
  };
  eval_filtered(setup);
  testsupport::expect_messages(cases);
  // Past the largest number of poles of the gamma factor the expansions
  // correct for, the digits would be wrong: refused.
  eval_filtered("default(realprecision, 3000);");
  bool raised = false;
  std::string out = testsupport::error_output([&] { eval_filtered("bnrL1(R, H, 1)"); }, &raised);
  eval_filtered("default(realprecision, 28);");
  EXPECT_TRUE(raised);
  EXPECT_NE(out.find("precision too high in bnrL1"), std::string::npos) << out;
}

// A character whose modulus is not its conductor fails the |W| = 1 check
// when flag 1 takes the modulus as the conductor: modulo 26 with the real
// place the Gauss sum of a character of conductor 13 has absolute value
// sqrt 13, not sqrt 26.  Flag 0 finds the conductor.
TEST_F(StackTest, RootNumberWrongConductorIsDetected) {
  eval_filtered("R = bnrinit(bnfinit(y), [26, [1]], 1);");
  bool raised = false;
  std::string out = testsupport::error_output([&] { eval_filtered("bnrrootnumber(R, [1], 1)"); }, &raised);
  EXPECT_TRUE(raised);
  EXPECT_NE(out.find("bug in ArtinNumber"), std::string::npos) << out;
  EXPECT_EQ(testsupport::eval_text("abs(abs(bnrrootnumber(R, [1])) - 1) < 10^-27"), "1");
}

// An interrupt at any point of bnrL1 gives back the coefficient blocks it
// holds outside the stack: after a full run has filled the caches (and
// counted the interrupt polls of a run), runs cut off at polls spread over
// the whole run leave the heap as a run cut off at its first poll does,
// and the command still answers afterwards.  At 57 digits every block
// takes more than 1300 bytes; an interrupt that lands inside a stack copy
// elsewhere in the library may lose that copy's few hundred bytes, which
// the bound tolerates.
long polls_left, polls_seen;
void interrupt_after_polls() {
  polls_seen++;
  if (--polls_left == 0) vesk_error(e_MISC, "interrupted for the test");
  pending_interrupts = 1;  // look again at the next allocation
}

TEST_F(StackTest, InterruptedL1FreesItsBlocks) {
  eval_filtered("default(realprecision, 57); K = bnfinit(y^2 - 5); R = bnrinit(K, [12, [1, 1]], 1); r = bnrL1(R, , 2);");
  void (*saved)() = interrupt_callback;
  polls_left = -1;
  polls_seen = 0;
  interrupt_callback = interrupt_after_polls;
  pending_interrupts = 1;
  const std::string same = testsupport::eval_text("bnrL1(R, , 2) == r");
  interrupt_callback = saved;
  pending_interrupts = 0;
  ASSERT_EQ(same, "1");
  const long total = polls_seen;
  ASSERT_GT(total, 100);
  // Each run is compared with one cut off at its first poll, before bnrL1
  // holds anything: whatever an error costs the heap elsewhere is the same
  // for both.
  auto heap_after_cut = [&](long k) {
    polls_left = k;
    interrupt_callback = interrupt_after_polls;
    pending_interrupts = 1;
    long e = error_of([&] { eval_filtered("bnrL1(R, , 2)"); });
    interrupt_callback = saved;
    pending_interrupts = 0;
    EXPECT_EQ(e, e_MISC) << k;
    return (long)mallinfo2().uordblks;
  };
  for (long part = 1; part < 40; part++) {
    long m0 = (long)mallinfo2().uordblks;
    long m1 = heap_after_cut(1);
    long m2 = heap_after_cut(total * part / 40);
    EXPECT_LT(m2 - m1 - (m1 - m0), 1024) << part;
  }
  EXPECT_EQ(testsupport::eval_text("bnrL1(R, , 2) == r"), "1");
  eval_filtered("default(realprecision, 28);");
}

}  // namespace
