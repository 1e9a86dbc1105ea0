// The readers that evaluate WQ text, and binary files of named variables.
#include "interpreter/interpreter.h"
#include "tests/runtime/files_helpers.h"

namespace files_test {
namespace {

// The text of the value of a WQ text, "error N" when it fails.
std::string run(const char* text) { return testsupport::eval_text(text); }

using TextFiles = Scratch;

TEST_F(TextFiles, Readvec) {
  // The case table keeps many.c_str(), so this string must stay alive and unchanged until the loop
  // ends.
  std::string many;
  for (int i = 1; i <= 40; i++) many += std::to_string(i * i) + "\n";
  std::string many_want = "[";
  for (int i = 1; i <= 40; i++) many_want += (i > 1 ? ", " : "") + std::to_string(i * i);
  many_want += "]";
  struct {
    const char* text;
    std::string want;
    const char* warning;
  } cases[] = {
      {"1\n2\n3", "[1, 2, 3]", nullptr},
      {"", "[]", nullptr},
      {"\n  1 + 1 \\\\ two\n\n{[3,\n 4]}\n", "[2, [3, 4]]", nullptr},
      {"{5 +\n6}\n7 \\\n* 2\n", "[11, 14]", nullptr},
      {"1\n2 /* open", "[1, 2]", "run-away comment. Closing it"},
      {"u = 3; u^2\n\"a /* b\"", "[9, \"a /* b\"]", nullptr},
      {many.c_str(), many_want, nullptr},
  };
  for (auto& c : cases) {
    put("t", c.text);
    capture err(&err_file);
    // The result lives on the stack; text_of turns it into a std::string before avma is put back,
    // so no case leaves anything for the next.
    ulong av2 = avma;
    EXPECT_EQ(text_of(readvec(path("t").c_str())), c.want) << c.text;
    avma = av2;
    std::string w = err.text();
    if (c.warning) {
      EXPECT_NE(w.find(c.warning), std::string::npos) << c.text << ": " << w;
    } else {
      EXPECT_EQ(w, "") << c.text;
    }
    EXPECT_EQ(files_newest, nullptr);
    EXPECT_EQ(in_file, stdin);
  }
}

// An error inside an evaluation pops the input file.
TEST_F(TextFiles, ErrorPopsTheInput) {
  // Both files begin with a valid expression, so the failure, one while evaluating and one while
  // parsing, comes when the file is already the current input.
  put("bad", "1\n1/0\n3\n");
  put("syntax", "1\n(2\n");
  for (const char* name : {"bad", "syntax"}) {
    std::string f = path(name);
    long n = -1;
    // No trap is set here, so it is the recovery after an untrapped error that must close the file
    // and return to stdin.
    error_text([&] { readvec(f.c_str()); }, &n);
    EXPECT_NE(n, -1) << name;
    EXPECT_EQ(files_newest, nullptr) << name;
    EXPECT_EQ(in_file, stdin) << name;
  }
}

TEST_F(TextFiles, FileEvalTakesTheFirstExpression) {
  struct {
    const char* text;
    const char* want;
  } cases[] = {
      {"[1, 2]\n3\n", "[1, 2]"},
      {"\\\\ a data file\n\n/* with a header */\n{[7,\n 8]}\n9\n", "[7, 8]"},
      {"", "0"},  // no value
  };
  for (auto& c : cases) {
    put("d", c.text);
    // file_eval reads from a handle that the caller opened and must close itself.
    FILE* f = std::fopen(path("d").c_str(), "r");
    ulong av2 = avma;
    GEN x = file_eval(f);
    EXPECT_EQ(text_of(x), c.want) << c.text;
    if (!*c.text) {
      // gnil prints as 0, so the text alone could not tell a missing value from a computed zero.
      EXPECT_EQ(x, gnil);
    }
    avma = av2;
    std::fclose(f);
  }
}

using NamedBinary = Scratch;

TEST_F(NamedBinary, VariablesWrittenAndRestored) {
  ASSERT_EQ(run("fa = 5; fb = [1, 2]; fc = \"s\""), "s");
  std::string f = path("vars.bin");
  // A null object asks for all the named variables instead of a single value.
  writebin(f.c_str(), nullptr);
  // Overwriting the variables first makes sure that the values seen later can only come from the
  // file.
  ASSERT_EQ(run("fa = 0; fb = 0; fc = 0"), "0");
  capture err(&err_file);
  GEN last = readvec(f.c_str());
  std::string w = err.text();
  EXPECT_NE(w.find("setting fa\n"), std::string::npos) << w;
  EXPECT_NE(w.find("setting fb\n"), std::string::npos) << w;
  // The variable x is written too, although nothing was assigned to it, and after the restore it
  // still evaluates to itself.
  EXPECT_NE(w.find("setting x\n"), std::string::npos) << w;
  EXPECT_EQ(run("fa"), "5");
  EXPECT_EQ(run("fb"), "[1, 2]");
  EXPECT_EQ(run("fc"), "s");
  EXPECT_EQ(run("x"), "x");
  EXPECT_EQ(typ(last), t_STR);  // the last record read (fc is the newest variable)
}

TEST_F(NamedBinary, MixedRecords) {
  std::string f = path("mix.bin");
  // writebin starts the file and the other records are appended, giving the order 1, fm = 10, 2,
  // fn = 11. Named records set their variables, replacing the 9 in fm and creating fn; the unnamed
  // ones are gathered in file order.
  writebin(f.c_str(), int_from_word(1));
  ASSERT_EQ(run("fm = 9"), "9");
  FILE* h = std::fopen(f.c_str(), "ab");
  binary_write_record(h, "fm", int_from_word(10));
  binary_write_record(h, nullptr, int_from_word(2));
  binary_write_record(h, "fn", int_from_word(11));
  std::fclose(h);
  capture err(&err_file);
  // unnamed objects followed by other records: the vector of the unnamed ones
  EXPECT_EQ(text_of(readvec(f.c_str())), "[1, 2]");
  EXPECT_EQ(run("[fm, fn]"), "[10, 11]");
  // a name that belongs to a built-in is refused
  std::string g = path("builtin.bin");
  writebin(g.c_str(), int_from_word(1));
  h = std::fopen(g.c_str(), "ab");
  binary_write_record(h, "Str", int_from_word(3));
  std::fclose(h);
  EXPECT_VESK_ERROR(readvec(g.c_str()), e_MISC);
  // The refusal comes in the middle of reading, and the file must still be closed.
  EXPECT_EQ(files_newest, nullptr);
}

}  // namespace
}  // namespace files_test
