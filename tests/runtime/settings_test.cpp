// The settings and the default command.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "arith/arith.h"
#include "runtime/runtime.h"
#include "runtime/settings.h"
#include "tests/support/support.h"

using namespace vesk;

namespace {

// The sink holds plain function pointers, which cannot carry an object with them, so the collected
// text has to be global.
std::string printed;
void put_c(char c) { printed += c; }
void put_s(const char* s) { printed += s; }
void no_flush() {}
out_sink collector = {put_c, put_s, no_flush, nullptr};

// What setting_apply prints in mode 1.
std::string shown(const char* key, const char* val = "") {
  // The text of earlier calls is dropped first, so the result belongs to this call alone.
  printed.clear();
  sink_guard g(&collector);
  setting_apply(key, val, 1);
  return printed;
}

long value(GEN x) { return int_to_word(x); }
// An object that is no string gives "?", so a comparison fails cleanly and no other object is read
// as characters.
std::string text(GEN x) { return typ(x) == t_STR ? (const char*)(x + 1) : "?"; }

// Settings are global and outlive a test, so TearDown puts back those changed most widely here. A
// test that changes others, such as the timer, the colours or the prompt, has to restore them
// itself.
class Settings : public testing::Test {
 protected:
  void SetUp() override { av = avma; }
  void TearDown() override {
    avma = av;
    // The precision goes first because it also sets the number of digits shown; the format then
    // fixes letter, width and digits together.
    default0("realprecision", "28", 0);
    default0("format", "g0.28", 0);
    // Forgets the size asked for with "32M", so no later step acts on the request.
    pending_stack_size = 0;
  }
  ulong av;
};

}  // namespace

// 28 digits need 93.1 bits and fit three mantissa words, which with two of header makes 5. 29
// digits need 96.4 bits and take a fourth word. The reverse rounding explains the message: 96 bits
// are 28.9 digits, shown as 29.
TEST_F(Settings, RealPrecision) {
  EXPECT_EQ(value(default0("realprecision", nullptr, 0)), 28);
  EXPECT_EQ(shown("realprecision"), "   realprecision = 29 significant digits (28 digits displayed)\n");
  EXPECT_EQ(default0("realprecision", "28", 0), gnil);  // already displayed: no change
  EXPECT_EQ(real_prec_words, 5);
  EXPECT_EQ(value(default0("realprecision", "29", 0)), 29);
  EXPECT_EQ(real_prec_words, 6);
  EXPECT_EQ(value(default0("realprecision", "38", 0)), 38);
  EXPECT_EQ(real_prec_words, 7);
  EXPECT_EQ(error_of([] { default0("realprecision", "0", 0); }), e_SYNTAX);
  // the top of the range would need a length of 2^24 words
  EXPECT_EQ(error_of([] { default0("realprecision", "161614215", 0); }), e_SYNTAX);
}

// The suffix is decimal, so 32M is 32 * 10^6 and not 32 * 2^20. 5G would be 5 * 10^9, which is
// more than a 32-bit word holds, and is refused before it can wrap.
TEST_F(Settings, NumbersSuffixesAndRanges) {
  EXPECT_EQ(value(default0("vesksize", "32M", 0)), 32000000);
  EXPECT_EQ(pending_stack_size, 32000000UL);  // replaced after the evaluation
  EXPECT_EQ(error_of([] { default0("vesksize", "5G", 0); }), e_SYNTAX);
  EXPECT_EQ(error_of([] { default0("vesksize", "9999", 0); }), e_SYNTAX);
  EXPECT_EQ(error_of([] { default0("debug", "-1", 0); }), e_SYNTAX);
  EXPECT_EQ(error_of([] { default0("debug", "3x", 0); }), e_SYNTAX);
  EXPECT_EQ(value(default0("debug", "2;3", 0)), 2);  // the value ends at the semicolon
  EXPECT_EQ(value(default0("debug", "0", 0)), 0);
  EXPECT_EQ(value(default0("seriesprecision", "", 0)), 16);
  EXPECT_EQ(shown("seriesprecision"), "   seriesprecision = 16 significant terms\n");
  EXPECT_EQ(shown("output"), "   output = 1 (prettymatrix)\n");
  EXPECT_EQ(error_of([] { default0("lines", std::string(200, '1').c_str(), 0); }), e_MISC);
}

// The text is parsed into the interpreter's format, and what comes back is built from those
// fields. A part left out keeps its old value, so "g.-" preserves the width 7, and the dash is
// stored as -1, which the printer of reals takes as no limit.
TEST_F(Settings, Format) {
  EXPECT_EQ(text(default0("format", "e0.10", 0)), "e0.10");
  EXPECT_EQ(interp_rec.fmt.letter, 'e');
  EXPECT_EQ(interp_rec.fmt.digits, 10);
  EXPECT_EQ(error_of([] { default0("format", "x0.10", 0); }), e_MISC);
  default0("format", "g7.12", 0);
  EXPECT_EQ(text(default0("format", "g.-", 0)), "g7.-1");  // width kept, all digits
  EXPECT_EQ(shown("format"), "   format = g7.-1\n");
}

// Widths, digit counts and colour fields that do not fit their field are
// refused with the range error, and the setting keeps its value.
TEST_F(Settings, NumbersPastTheirField) {
  // 2147483648 is one past the largest field value. 4294967297 is 2^32 + 1 and would pass as 1 if
  // it were cut to 32 bits before the check.
  const struct {
    const char *key, *value, *message;
  } cases[] = {
      {"format", "g2147483648", "default: incorrect value for format [0-2147483647]"},
      {"format", "g0.99999999999", "default: incorrect value for format [0-2147483647]"},
      {"format", "e99999999999999999999.1", "default: incorrect value for format [0-2147483647]"},
      {"colors", "999999999999", "default: incorrect value for colors [0-15]"},
      {"colors", "1, [2,16], 3", "default: incorrect value for colors [0-15]"},
      {"colors", "[1,,4294967297]", "default: incorrect value for colors [0-15]"},
  };
  // A known palette is set first, so the comparison after the loop shows that a list with good
  // fields before the bad one has changed nothing.
  default0("colors", "darkbg", 0);
  for (const auto& c : cases) {
    std::string e = testsupport::error_output([&] { default0(c.key, c.value, 0); });
    EXPECT_NE(e.find(c.message), std::string::npos) << c.key << " " << c.value << ": " << e;
  }
  EXPECT_EQ(text(default0("format", nullptr, 0)), "g0.28");
  EXPECT_EQ(text(default0("colors", nullptr, 0)), "1, 5, 3, 7, 6, 2, 3");
  // the ends of the fields are values
  EXPECT_EQ(text(default0("format", "f2147483647.2147483647", 0)), "f2147483647.2147483647");
  // Fields missing at the end of the list are filled with "no".
  EXPECT_EQ(text(default0("colors", "[15,15,15], 0", 0)), "[15,15,15], 0, no, no, no, no, no");
  default0("colors", "no", 0);
}

// Setting a toggle to the state it already has returns gnil, as with the precision, while a real
// change returns the new value. Only 0 and 1 are accepted.
TEST_F(Settings, Toggles) {
  EXPECT_EQ(error_of([] { default0("simplify", "2", 0); }), e_SYNTAX);
  EXPECT_EQ(default0("simplify", "1", 0), gnil);  // already on
  EXPECT_EQ(value(default0("timer", "", 0)), 0);
  EXPECT_EQ(value(default0("timer", "1", 0)), 1);
  // The timer has no variable of its own: it is a bit of the interpreter's flags.
  EXPECT_NE(interp_rec.flags & 8, 0UL);
  EXPECT_EQ(shown("timer"), "   timer = 1 (on)\n");
  default0("timer", "0", 0);
}

// Named palettes are expanded when they are set, so reading the setting back gives seven explicit
// fields and not the name. colors_disabled follows the setting and is true when the whole list is
// "no".
TEST_F(Settings, ColorsAndTexts) {
  EXPECT_EQ(text(default0("colors", "no", 0)), "no, no, no, no, no, no, no");
  EXPECT_TRUE(colors_disabled);
  EXPECT_EQ(text(default0("colors", "darkbg", 0)), "1, 5, 3, 7, 6, 2, 3");
  EXPECT_FALSE(colors_disabled);
  EXPECT_EQ(text(default0("colors", "boldfg", 0)), "[1,,1], [5,,1], [3,,1], [7,,1], [6,,1], no, [2,,1]");
  EXPECT_EQ(error_of([] { default0("colors", "[1,2", 0); }), e_SYNTAX);
  default0("colors", "no", 0);
  EXPECT_EQ(text(default0("prompt", "> ", 0)), "> ");
  EXPECT_EQ(shown("prompt_cont"), "   prompt_cont = \"\"\n");
  default0("prompt", "? ", 0);
}

// The table ends at a prime somewhat beyond the limit. Going back to the smaller limit must also
// rebuild it, so maxprime can shrink.
TEST_F(Settings, PrimeLimitRebuildsTheTable) {
  default0("primelimit", "200000", 0);
  EXPECT_EQ(maxprime, 200513UL);
  default0("primelimit", "100000", 0);
  EXPECT_EQ(maxprime, 100511UL);
}

TEST_F(Settings, UnknownKeyAndTheWholeList) {
  // default0 treats an unknown key as an error, whereas setting_apply in mode 4 only answers
  // whether the key exists.
  EXPECT_EQ(error_of([] { default0("nosuch", nullptr, 0); }), e_MISC);
  EXPECT_EQ(setting_apply("nosuch", nullptr, 4), gen_0);
  EXPECT_EQ(setting_apply("debug", nullptr, 4), gen_1);
  std::string all = shown("");
  long lines = 0;
  for (char c : all) lines += c == '\n';
  // The list ends each line with a newline, so this count has to change together with the
  // settings.
  EXPECT_EQ(lines, 31) << all;
}
