// The command tables: their shape (sections, names, valences, help texts),
// the records without a handler, and the switch between the dialects.
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "interpreter/interpreter.h"
#include "interpreter/interpreter_local.h"
#include "runtime/print.h"
#include "tests/support/support.h"
#include "runtime/runtime.h"
#include "runtime/settings.h"

using namespace vesk;

namespace {

std::vector<const entree*> records(const entree* t) {
  std::vector<const entree*> v;
  for (; t->name; t++) v.push_back(t);
  return v;
}

std::string captured;
void cap_putc(char c) { captured += c; }
void cap_puts(const char* s) { captured += s; }
void cap_flush() {}
out_sink capture_sink = {cap_putc, cap_puts, cap_flush, nullptr};

// The value of a WQ text as text, or "error N"; what went to the error
// output (warnings, error messages) is left in captured.
std::string run(const char* text) {
  captured.clear();
  err_sink = &capture_sink;
  std::string out = testsupport::eval_text(text);
  err_sink = &sink_error;
  return out;
}

// What an untrapped error prints.
std::string untrapped(const char* text) {
  return testsupport::error_output([&] { eval_filtered(text); });
}

bool is_form(const entree* ep) { return ep->code == nullptr; }

}  // namespace

TEST(Tables, SizesAndSections) {
  const struct {
    const entree* table;
    size_t size;
    std::map<long, long> sections;
  } cases[] = {
      {current_commands, 522,
       {{1, 9}, {2, 50}, {3, 51}, {4, 70}, {5, 34}, {6, 147}, {7, 36}, {8, 62}, {9, 25}, {11, 38}}},
      {older_commands, 518,
       {{1, 6}, {2, 56}, {3, 53}, {4, 71}, {5, 26}, {6, 149}, {7, 38}, {8, 87}, {9, 21}, {11, 11}}},
  };
  for (const auto& c : cases) {
    auto recs = records(c.table);
    EXPECT_EQ(recs.size(), c.size);
    std::map<long, long> got;
    for (auto ep : recs) got[ep->menu]++;
    EXPECT_EQ(got, c.sections);
  }
  auto members = records(member_commands);
  EXPECT_EQ(members.size(), 47u);
  for (auto ep : members) {
    EXPECT_EQ(valence_of(ep), 0) << ep->name;
    EXPECT_EQ(ep->code, nullptr) << ep->name;
    EXPECT_EQ(ep->help, nullptr) << ep->name;
  }
}

TEST(Tables, NamesAreUnique) {
  for (const entree* t : {current_commands, older_commands, member_commands}) {
    std::set<std::string> seen;
    for (auto ep : records(t)) EXPECT_TRUE(seen.insert(ep->name).second) << ep->name;
  }
}

TEST(Tables, NoTwoCurrentRecordsShareAHandler) {
  std::map<void*, std::string> seen;
  for (auto ep : records(current_commands)) {
    if (!ep->value.ptr) continue;
    auto [it, fresh] = seen.emplace(ep->value.ptr, ep->name);
    EXPECT_TRUE(fresh) << ep->name << " and " << it->second;
  }
}

TEST(Tables, Valences) {
  long zero = 0, one = 0;
  std::map<std::string, long> forms;
  for (auto ep : records(current_commands)) {
    if (is_form(ep)) {
      forms[ep->name] = valence_of(ep);
      EXPECT_EQ(ep->value.ptr, nullptr) << ep->name;
    } else if (valence_of(ep) == 0) {
      zero++;
    } else if (valence_of(ep) == 1) {
      one++;
    } else {
      ADD_FAILURE() << ep->name << " has valence " << valence_of(ep);
    }
  }
  EXPECT_EQ(zero + one, 517);
  std::printf("[ valences ] current dialect: %ld without parentheses, %ld with\n", zero, one);
  // a command whose arguments may all be absent is called without parentheses
  for (const char* name : {"break", "next", "return", "print", "print1", "Str", "default",
                           "getheap", "I", "Pi", "allocatemem", "trap", "Col", "random"})
    EXPECT_EQ(valence_of(ident_lookup(name, main_hash)), 0) << name;
  for (const char* name : {"kill", "addhelp", "alias", "prime", "shift", "sum", "for", "polcoeff"})
    EXPECT_EQ(valence_of(ident_lookup(name, main_hash)), 1) << name;
  EXPECT_EQ(forms, (std::map<std::string, long>{
                       {"O", 50}, {"if", 80}, {"while", 81}, {"until", 82}, {"global", 88}}));

  std::set<std::string> noparen, expected = {
      "euler", "factpol2", "galoisconj1", "galoisconjforce", "getheap", "getrand", "getstack",
      "gettime", "goto", "hermitehavas", "i", "karamul", "label", "pi", "polredabsfast",
      "random", "threetotwo", "threetotwo2", "twototwo"};
  std::map<std::string, long> older_forms;
  for (auto ep : records(older_commands)) {
    if (is_form(ep)) older_forms[ep->name] = valence_of(ep);
    else if (valence_of(ep) == 0) noparen.insert(ep->name);
  }
  EXPECT_EQ(noparen, expected);
  EXPECT_EQ(older_forms, (std::map<std::string, long>{
                             {"O", 50}, {"o", 50}, {"if", 80}, {"while", 81}, {"until", 82}}));
}

// Every help text starts with the command's name and has its usage and a
// description separated by ":" or "=".
TEST(Tables, HelpTexts) {
  for (const entree* t : {current_commands, older_commands}) {
    for (auto ep : records(t)) {
      ASSERT_NE(ep->help, nullptr) << ep->name;
      std::string h = ep->help, n = ep->name;
      EXPECT_EQ(h.compare(0, n.size(), n), 0) << h;
      size_t sep = h.find_first_of(":=");
      ASSERT_NE(sep, std::string::npos) << h;
      EXPECT_LT(sep + 2, h.size()) << h;
      EXPECT_EQ(h.find("no description"), std::string::npos) << h;
    }
  }
}

// The progress figure: how many records have their handler.
TEST(Tables, HandlerCount) {
  long cur = 0, old = 0, ncur = 0, nold = 0;
  for (auto ep : records(current_commands))
    if (!is_form(ep)) ncur++, cur += ep->value.ptr != nullptr;
  for (auto ep : records(older_commands))
    if (!is_form(ep)) nold++, old += ep->value.ptr != nullptr;
  std::printf("[ progress ] handlers: current dialect %ld of %ld, older dialect %ld of %ld\n", cur,
              ncur, old, nold);
  EXPECT_GT(cur, 0);
}

// A command whose handler is not built raises error 16 with its name.
TEST(Tables, CommandWithoutHandler) {
  const entree* missing = nullptr;
  for (auto ep : records(current_commands))
    if (!is_form(ep) && !ep->value.ptr && valence_of(ep) == 1) {
      missing = ep;
      break;
    }
  if (!missing) GTEST_SKIP() << "every command has its handler";
  std::string text = std::string(missing->name) + "(1)";
  EXPECT_EQ(run(text.c_str()), "error 16");
  std::string e = untrapped(text.c_str());
  EXPECT_NE(e.find(missing->name), std::string::npos) << e;
}

class Dialects : public ::testing::Test {
 protected:
  // the older dialect has no default command: reset from here
  void TearDown() override { default0("compatible", "0", 0); }
};

// With 1 a name of the older dialect alone is found; met where the symbol
// is only looked up (a body being skipped), it draws a warning.
TEST_F(Dialects, ObsoleteNameWarns) {
  EXPECT_EQ(run("bytesize(7)"), "error 3");  // unknown in the current dialect
  run("default(compatible, 1)");
  EXPECT_EQ(run("bytesize(7)"), "12");
  run("obs_g() = bytesize(7)");
  EXPECT_NE(captured.find("using obsolete function bytesize"), std::string::npos) << captured;
  EXPECT_EQ(run("obs_g()"), "12");
  run("obs_h() = sizebyte(7)");
  EXPECT_EQ(captured.find("obsolete"), std::string::npos) << captured;
}

// 2 puts the older dialect in force; variables stay, user functions go.
TEST_F(Dialects, OlderDialectInForce) {
  run("dialect_f(t) = t + 1");
  run("dialect_v = 5");
  EXPECT_EQ(run("dialect_f(1)"), "2");
  run("default(compatible, 2)");
  EXPECT_NE(captured.find("user functions re-initialized"), std::string::npos) << captured;
  EXPECT_EQ(run("dialect_v"), "5");
  EXPECT_EQ(run("dialect_f(1)"), "error 3");
  EXPECT_EQ(run("bytesize(7)"), "12");
  EXPECT_EQ(run("sizebyte(7)"), "error 3");
  EXPECT_EQ(run("hilbp(-1, -1)"), "-1");   // the real place
  EXPECT_EQ(run("hilbp(2, 3)"), "1");
  EXPECT_EQ(run("lllrat(1)"), "error 8");
  EXPECT_NE(untrapped("lllrat(1)").find("this function has been suppressed"), std::string::npos);
  EXPECT_EQ(run("getheap"), run("getheap()"));  // valence 0 in the older dialect
  entree* sum = ident_lookup("sum", main_hash);
  ASSERT_NE(sum, nullptr);
  EXPECT_STREQ(sum->code, "GV=GGI");
  EXPECT_EQ(run("default(compatible, 0)"), "error 3");  // not a command of the older dialect
  default0("compatible", "0", 0);
  EXPECT_EQ(run("bytesize(7)"), "error 3");
  EXPECT_STREQ(ident_lookup("sum", main_hash)->code, "V=GGEDG");
}

// The older sum takes the start value first, the current one last.
TEST_F(Dialects, SumStartValue) {
  if (!ident_lookup("sum", main_hash)->value.ptr) GTEST_SKIP() << "sum has no handler yet";
  EXPECT_EQ(run("sum(k = 1, 3, k, 10)"), "16");
  default0("compatible", "2", 0);
  EXPECT_EQ(run("sum(10, k = 1, 3, k)"), "16");
  EXPECT_EQ(run("prod(10, k = 1, 4, k)"), "240");
}

// The messages of refused settings.
TEST(DefaultCommand, RefusedValues) {
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"default(debug, 21)", "default: incorrect value for debug [0-20]"},
      {"default(vesksize, 9999)", "default: incorrect value for vesksize [10000-2147483647]"},
      {"default(echo, 2)", "default: incorrect value for echo [0:off / 1:on]"},
      {"default(lines, 5G)", "integer too large"},
      {"default(lines, 0k)", "integer too large"},
      {"default(lines, -1)", "arguments must be positive integers"},
      {"default(lines, 12x)", "I was expecting an integer here"},
      {"default(nosuch)", "unknown default: nosuch"},
      {"default(format, \"x0.10\")", "default: inexistent format"},
  };
  for (const auto& c : cases) {
    std::string e = untrapped(c.text);
    EXPECT_NE(e.find(c.message), std::string::npos) << c.text << ": " << e;
  }
  EXPECT_EQ(run("default(lines)"), "0");
}

// The sixteen commands of the older dialect that no longer exist all raise
// error 8.
TEST(Tables, SuppressedCommands) {
  const char* names[] = {"incgam1", "factpol2", "galoisconj1", "galoisconjforce",
                         "polredabsfast", "threetotwo", "threetotwo2", "twototwo",
                         "karamul", "hermitehavas", "kerint2", "lll1",
                         "lllgram1", "lllrat", "goto", "label"};
  for (const char* name : names) {
    const entree* ep = older_commands;
    while (ep->name && std::strcmp(ep->name, name)) ep++;
    ASSERT_NE(ep->name, nullptr) << name;
    ASSERT_NE(ep->value.call, nullptr) << name;
    arg_slot a[9] = {};
    long num = -1;
    trap_cell* cell = trap_push(-1);
    try {
      ep->value.call(a);
      trap_pop(cell);
    } catch (const vesk_exception& e) {
      if (e.cell == cell) {
        trap_pop(cell);
        recover_after_error();
      }
      num = e.num;
    }
    EXPECT_EQ(num, 8) << name;
  }
}
