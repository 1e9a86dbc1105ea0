// Errors, warnings and trap cells.
#include <csignal>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "generic/generic.h"
#include "runtime/runtime.h"
#include "tests/support/support.h"

using namespace vesk;

namespace {

// A sink that collects what is written to it.
std::string collected;
void collect_c(char c) { collected += c; }
void collect_s(const char* s) { collected += s; }
void collect_flush() {}
out_sink collector = {collect_c, collect_s, collect_flush, nullptr};

// Raises error n untrapped (with the error sink collected) and returns what
// was printed.
template <class F>
std::string untrapped_report(F raise) {
  // Must be called with no trap cell in the list, because the null cell is what marks an untrapped
  // error. The sink is swapped before raise and put back once the exception has been caught.
  collected.clear();
  out_sink* saved = err_sink;
  err_sink = &collector;
  try {
    raise();
  } catch (const vesk_exception& e) {
    EXPECT_EQ(e.cell, nullptr);
  }
  err_sink = saved;
  return collected;
}

long trap_depth() {
  long n = 0;
  for (trap_cell* c = trap_list_head(); c; c = c->next) n++;
  return n;
}

}  // namespace

// First case: the inner cell waits for 20 and the error is 46, so the search moves outward to the
// catch-all, whose handler gives 2. Second case: both cells accept 46 and the innermost wins,
// giving 1.
TEST(Traps, InnerCellCatchesItsNumberOnly) {
  long v = with_trap(-1, [] {
    return with_trap(e_TYPE, []() -> long { vesk_error(e_DIVZERO); }, [] { return 1L; });
  }, [] { return 2L; });
  EXPECT_EQ(v, 2);  // 46 passed the typeer cell to the catch-all
  EXPECT_EQ(trap_depth(), 0);
  long w = with_trap(-1, [] {
    return with_trap(e_DIVZERO, []() -> long { vesk_error(e_DIVZERO); }, [] { return 1L; });
  }, [] { return 2L; });
  EXPECT_EQ(w, 1);
  EXPECT_EQ(trap_depth(), 0);
}

TEST(Traps, UnwindingFreesPassedCells) {
  // The cells are pushed by hand, so no helper pops them. The one that catches stays in the list
  // until its owner pops it, hence depth 1 inside the handler and 0 after trap_pop.
  trap_cell* outer = trap_push(-1);
  trap_push(e_TYPE);
  trap_push(e_INV);
  EXPECT_EQ(trap_depth(), 3);
  try {
    vesk_error(e_DIVZERO);
  } catch (const vesk_exception& e) {
    EXPECT_EQ(e.cell, outer);
    EXPECT_EQ(trap_depth(), 1);  // the two inner cells went
  }
  trap_pop(outer);
  EXPECT_EQ(trap_depth(), 0);
}

TEST(Traps, PushRefusesMemoryAndUnknownNumbers) {
  EXPECT_VESK_ERROR(trap_push(48), e_MISC);
  EXPECT_VESK_ERROR(trap_push(53), e_MISC);
  // The macro pushes and pops a cell of its own, so depth 0 means that the refused pushes left
  // nothing behind.
  EXPECT_EQ(trap_depth(), 0);
}

TEST(Traps, ErrorObjectForInverses) {
  ulong av = avma;
  GEN m = make_intmod(int_from_word(2), int_from_word(4));
  // The handler runs after the unwinding and still finds the object passed for %Z. It is the same
  // pointer and not a copy, so avma must not be reset before the comparison.
  GEN got = with_trap(e_INV, [&]() -> GEN { vesk_error(e_INV, "%Z", m); }, [] { return error_object; });
  EXPECT_EQ(got, m);
  avma = av;
}

TEST(Traps, Keywords) {
  // An empty or null word means the catch-all, -1, and an unknown word gives -2. Quotes count as
  // part of the word, so a quoted gdiver is unknown.
  const struct {
    const char* word;
    long num;
  } cases[] = {{"errpile", 25}, {"typeer", 20}, {"gdiver", 46}, {"invmoder", 36},
               {"accurer", 13}, {"archer", 16}, {"siginter", 19}, {"talker", 8},
               {"user", 22},    {"", -1},       {"gdiv", -2},     {"\"gdiver\"", -2}};
  for (const auto& c : cases) EXPECT_EQ(trap_keyword(c.word), c.num) << c.word;
  EXPECT_EQ(trap_keyword(nullptr), -1);
}

TEST(Errors, WarningNumbersAreRefused) {
  for (long n : {10L, 11L, 12L, 17L}) EXPECT_VESK_ERROR(vesk_error(n, "x"), e_MISC);
}

TEST(Errors, UntrappedReports) {
  ulong av = avma;
  GEN v = make_vec1(gen_1);
  // The first string picks both the wording and the separator: "+" gives "addition" and a plus
  // sign, "g" gives "gcd" and a comma, "=" gives "assignment" and an arrow. The operands appear
  // only as their type names.
  EXPECT_EQ(untrapped_report([&] { vesk_error(e_OP, "+", v, gen_1); }),
            "  ***   impossible addition t_VEC + t_INT.");
  EXPECT_EQ(untrapped_report([&] { vesk_error(e_FORBID, "g", v, gen_1); }),
            "  ***   forbidden gcd t_VEC , t_INT.");
  EXPECT_EQ(untrapped_report([&] { vesk_error(e_FORBID, "=", v, gen_1); }),
            "  ***   forbidden assignment t_VEC --> t_INT.");
  EXPECT_EQ(untrapped_report([] { vesk_error(e_TYPE, "gfloor"); }), "  ***   incorrect type in gfloor.");
  EXPECT_EQ(untrapped_report([] { vesk_error(e_IMPL, "this trap keyword"); }),
            "  ***   sorry, this trap keyword is not yet implemented.");
  EXPECT_EQ(untrapped_report([] { vesk_error(e_PRIMELIMIT, 200000UL); }),
            "  ***   not enough precomputed primes, need primelimit ~ 200000.");
  // The report contains the current stack size, which can vary, so only its fixed parts are looked
  // for.
  std::string s = untrapped_report([] { vesk_error(e_STACK); });
  EXPECT_NE(s.find("the VESK stack overflows !\n  current stack size: "), std::string::npos) << s;
  EXPECT_NE(s.find("[hint] you can increase WQ stack with allocatemem()"), std::string::npos);
  // A set context takes the place of the usual prefix for one report, which then ends without a
  // period. Reporting resets it to null.
  error_context = "gcd";
  EXPECT_EQ(untrapped_report([] { vesk_error(e_DIVZERO); }), "  *** gcd: division by zero");
  EXPECT_EQ(error_context, nullptr);
  avma = av;
}

TEST(Errors, WarningsPrintAndReturn) {
  collected.clear();
  out_sink* saved = err_sink;
  err_sink = &collector;
  vesk_warn(e_WARN, "value %ld", 7L);
  vesk_warn(e_WARNPREC, "gexp", 9L);
  vesk_warn(e_WARNFILE, "open", "file.txt");
  err_sink = saved;
  EXPECT_EQ(collected,
            "  ***   Warning: value 7.\n  ***   Warning: increasing prec in gexp; new prec = 9\n"
            "  ***   Warning: failed to open: file.txt\n");
}

TEST(Signals, InterruptsOnlyCount) {
  ulong av = avma;
  for (int i = 0; i < 4; i++) raise(SIGINT);
  EXPECT_EQ(pending_interrupts, 4);
  // The handler for SIGINT only increments the counter. The next allocation notices it, clears it
  // and raises the error, so an interrupt takes effect at an allocation and not inside the signal.
  EXPECT_VESK_ERROR(alloc_words(1), e_MISC);
  EXPECT_EQ(pending_interrupts, 0);
  avma = av;
}

TEST(Debug, PushAndRestore) {
  debug_push(3);  // a zero debug level is left alone
  EXPECT_EQ(debug_level, 0);
  // With nothing saved, -1 changes nothing. Later the levels go 5, 1, 2, back to 1 and on to 2;
  // restoring all returns to 5, the level before the first push, and not merely to the previous
  // one.
  debug_push(-1);
  debug_level = 5;
  debug_push(1);
  debug_push(2);
  EXPECT_EQ(debug_level, 2);
  debug_push(-1);
  EXPECT_EQ(debug_level, 1);
  debug_push(2);
  debug_restore_all();  // what an error does
  EXPECT_EQ(debug_level, 5);
  debug_level = 0;
}
