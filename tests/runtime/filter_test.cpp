// The input filter and the line reader.
#include <cstring>
#include <string>

#include "tests/runtime/print_helpers.h"

namespace vesk_test {
namespace {

using FilterTest = PrintTest;

// One input, the text expected from it, and the value of more after a single step. In the table
// more is 0 for a finished text, 1 after a trailing backslash or an open comment, and 2 after a
// final = or an open brace.
struct FilterCase {
  const char* in;
  const char* out;
  int more;
};

// The state keeps raw pointers into buf, so the caller owns the string and must leave it alone
// while F is in use. No expected output is longer than its input, hence a buffer of the input's
// length plus the terminator.
std::string run_filter(const char* in, int lower, filter_state* F, std::string& buf) {
  buf.assign(std::strlen(in) + 1, '\0');
  *F = {in, buf.data(), buf.data(), 0, 0, 0, 0, lower};
  return filter_step(F);
}

TEST_F(FilterTest, OneText) {
  const FilterCase cases[] = {
      {"a = 1; \\\\ comment\nb = 2", "a=1;b=2", 0},
      {"a \\\\ comment to the end", "a", 0},
      {"x /* block */ + 1", "x+1", 0},
      {"x\t\r\n y", "xy", 0},
      {"print(\"a  b /* c */ \\\\ d\")", "print(\"a  b /* c */ \\\\ d\")", 0},
      {"\"q \\\" r\" s", "\"q \\\" r\"s", 0},
      {"f(x) =", "f(x)=", 2},
      {"{a = 1;\nb = 2}", "a=1;b=2", 0},
      {"{a = 1;", "a=1;", 2},
      {"a + \\", "a+", 1},
      {"a + \\\nb", "a+b", 0},
      {"a + \\\r\nb", "a+b", 0},
      {"a + \\\n", "a+", 1},
      {"?\\", "?\\", 0},
      {"?\\\r\n", "?\\", 0},
      {"a\\b", "a\\b", 0},
      {"x:int = 5", "x:=5", 0},
      {"/* open", "", 1},
      {"", "", 0},
  };
  for (const FilterCase& c : cases) {
    filter_state F;
    std::string buf;
    EXPECT_EQ(run_filter(c.in, 0, &F, buf), c.out) << c.in;
    EXPECT_EQ(F.more, c.more) << c.in;
  }
}

// Folding stops at the quotes: A and B become lower case while Big keeps its capital.
TEST_F(FilterTest, LowerCaseOutsideStrings) {
  filter_state F;
  std::string buf;
  EXPECT_EQ(run_filter("A = \"Big\" + B", 1, &F, buf), "a=\"Big\"+b");
}

TEST_F(FilterTest, TypeAnnotationKeptInOlderDialects) {
  // At level 0, which the fixture sets, the same input loses its annotation and gives x:=5.
  // TearDown puts the level back.
  compatible_level = 1;
  filter_state F;
  std::string buf;
  EXPECT_EQ(run_filter("x:int = 5", 0, &F, buf), "x:int=5");
}

// A comment or a brace group that the text leaves open carries over to the
// next text given to the same state.
TEST_F(FilterTest, StateCarriesAcrossLines) {
  // One buffer serves all three texts, since each step appends to the output of the one before.
  std::string buf(64, '\0');
  filter_state F = {"{a = 1; /* one", buf.data(), buf.data(), 0, 0, 0, 0, 0};
  filter_step(&F);
  EXPECT_EQ(F.in_comment, 1);
  EXPECT_EQ(F.in_braces, 1);
  EXPECT_EQ(F.more, 2);
  F.text = "two */ b = 2";
  filter_step(&F);
  EXPECT_STREQ(F.out, "a=1;b=2");
  EXPECT_EQ(F.more, 2);
  // The closing brace adds no text of its own; it only ends the group, so more drops from 2 to 0.
  F.text = "}";
  filter_step(&F);
  EXPECT_STREQ(F.out, "a=1;b=2");
  EXPECT_EQ(F.more, 0);
  EXPECT_EQ(F.in_braces, 0);
}

TEST_F(FilterTest, BraceErrors) {
  EXPECT_EQ(error_number([] { vesk_free(filter_text("{a; {b}}", 0)); }), e_IMPL);
  EXPECT_EQ(error_number([] { vesk_free(filter_text("a}", 0)); }), e_MISC);
  EXPECT_NE(error_report([] { filter_text("{{", 0); }).find("embedded braces (in parser) is not yet implemented."),
            std::string::npos);
  EXPECT_NE(error_report([] { filter_text("}", 0); }).find("unexpected closing brace."), std::string::npos);
}

TEST_F(FilterTest, FilterText) {
  char* s = filter_text("  sum = 1 + /* two */ 2 \\\\ three", 0);
  EXPECT_STREQ(s, "sum=1+2");
  vesk_free(s);
}

struct MemFile {
  const char* p;
};
// Follows the contract of fgets: at most n - 1 characters, the newline kept, and null once the
// text is used up.
char* mem_gets(char* buf, int n, void* file) {
  MemFile* m = (MemFile*)file;
  if (!*m->p) return nullptr;
  int i = 0;
  while (i < n - 1 && *m->p) {
    char c = *m->p++;
    buf[i++] = c;
    if (c == '\n') break;
  }
  buf[i] = 0;
  return buf;
}

TEST_F(FilterTest, ReadLineGrowsTheBuffer) {
  std::string longline(3000, 'x');
  std::string text = "first\n" + longline + "\nlast";
  MemFile m = {text.c_str()};
  line_buffer b = {(char*)vesk_malloc(1024), 1024, 0};
  EXPECT_STREQ(read_line(&b, mem_gets, &m), "first\n");
  EXPECT_STREQ(read_line(&b, mem_gets, &m), (longline + "\n").c_str());
  // The long line needs 3002 bytes with its newline and terminator, more than the first 1024; 4096
  // is the first doubling that holds it.
  EXPECT_GE(b.capacity, 4096u);
  std::strcpy(b.text, "kept");
  b.start = 4;  // the next line goes after the text kept so far
  EXPECT_STREQ(read_line(&b, mem_gets, &m), "last");
  EXPECT_STREQ(b.text, "keptlast");
  b.start = 0;
  EXPECT_EQ(read_line(&b, mem_gets, &m), nullptr);
  vesk_free(b.text);
}

}  // namespace
}  // namespace vesk_test
