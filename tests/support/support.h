// What the tests of every folder share: the error number a statement
// raises, the printed form of an object, integers written in hexadecimal
// or decimal, the text an untrapped error prints, and a fixture that gives
// the stack back.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "runtime/runtime.h"

// The error number that f raises (-1 when it returns), caught by a trap so
// that nothing is printed; the stack is restored either way.
template <class F>
long error_of(F f) {
  const vesk::ulong av = vesk::avma;
  vesk::trap_cell* c = vesk::trap_push(-1);
  try {
    f();
    vesk::trap_pop(c);
    vesk::avma = av;
    return -1;
  } catch (const vesk::vesk_exception& e) {
    if (e.cell != c) throw;
    vesk::trap_pop(c);
    vesk::avma = av;
    return e.num;
  }
}

// Runs the statement under a trap for every error and compares the number.
#define EXPECT_VESK_ERROR(stmt, errnum)                                  \
  do {                                                                \
    long got_ = -1;                                                   \
    vesk::trap_cell* cell_ = vesk::trap_push(-1);                     \
    try {                                                             \
      stmt;                                                           \
    } catch (const vesk::vesk_exception& e_) {                        \
      got_ = e_.num;                                                  \
    }                                                                 \
    vesk::trap_pop(cell_);                                            \
    EXPECT_EQ(got_, (long)(errnum)) << #stmt;                            \
  } while (0)

namespace testsupport {

// The printed form of x in the current format.
std::string text_of(vesk::GEN x);

// Integers written with an optional '-' and then hexadecimal digits ("-1f",
// "0"), or decimal digits.
vesk::GEN int_from_hex(const std::string& text);
std::string int_to_hex(const long* x);
vesk::GEN int_from_dec(const char* s);
std::string int_to_dec(vesk::GEN x);

// The p-adic number p^v u of p-adic precision r (u taken as it is).
vesk::GEN padic(long p, long v, long u, long r);

// The polynomial in variable v with the coefficients c, constant first, as
// given (not normalised).
vesk::GEN pol_of(std::initializer_list<vesk::GEN> c, long v = 0);

// What f prints on the error sink when it raises an error that no trap
// catches, as it stands ("" when nothing is printed); *raised tells whether
// f raised.  The stack goes back to its level before f.
std::string error_output_of(void (*f)(void*), void* data, bool* raised = nullptr);
template <class F>
std::string error_output(F f, bool* raised = nullptr) {
  return error_output_of([](void* d) { (*(F*)d)(); }, &f, raised);
}

// The text of the value of a whole WQ text, evaluated as the entries do
// (filtered, under a trap for every error); "error N" when it fails.  The
// stack is put back as it was.
std::string eval_text(const char* text);

// A WQ text that must fail, and a part of what its error prints.
struct message_case {
  const char* text;
  const char* message;
};
// Each text raises an error whose printed message contains its message.
void expect_messages(const message_case* cases, size_t n);
template <size_t N>
void expect_messages(const message_case (&cases)[N]) {
  expect_messages(cases, N);
}

// Gives the stack back at the end of each test.
struct StackTest : ::testing::Test {
  vesk::ulong av = 0;
  void SetUp() override { av = vesk::avma; }
  void TearDown() override { vesk::avma = av; }
};

}  // namespace testsupport
