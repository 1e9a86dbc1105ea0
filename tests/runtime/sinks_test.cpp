// Sinks, line ends, colours, the wrapped messages, the formatted print and
// the conversion of objects to text.
#include <cstdio>
#include <cstring>
#include <string>

#include <unistd.h>

#include "tests/runtime/print_helpers.h"

namespace vesk_test {
namespace {

using SinkTest = PrintTest;

// The flag depends on the last character written, whichever function wrote it. Writing nothing
// must leave it alone, and a formatted print has to judge the expanded text, not the format.
TEST_F(SinkTest, LineEndFollowsTheLastCharacter) {
  capture([] {
    out_puts("a\n");
    EXPECT_TRUE(at_line_start);
    out_putc('b');
    EXPECT_FALSE(at_line_start);
    out_puts("");
    EXPECT_FALSE(at_line_start);
    vesk_printf("%d\n", 5);
    EXPECT_TRUE(at_line_start);
    vesk_printf("%s", "x");
    EXPECT_FALSE(at_line_start);
  });
  EXPECT_EQ(captured(), "a\nb5\nx");
}

// The n entries take one character each, the n - 1 separators two and the brackets two, so the
// length is n + 2(n - 1) + 2 = 3n, here 600000. The buffer has to grow many times without losing
// text.
TEST_F(SinkTest, ConversionOfLongResults) {
  const long n = 200000;
  GEN v = alloc_typed((ulong)n + 1, t_VEC);
  for (long i = 1; i <= n; i++) v[i] = (long)gen_1;
  char* s = gen_to_cstr(v);
  std::string t(s);
  // The caller owns the memory that gen_to_cstr returns, so the text is copied before it is freed.
  vesk_free(s);
  ASSERT_EQ(t.size(), (size_t)(3 * n));  // "[1, 1, ..., 1]"
  EXPECT_EQ(t.substr(0, 7), "[1, 1, ");
  EXPECT_EQ(t.substr(t.size() - 4), ", 1]");
}

TEST_F(SinkTest, StringGivesItsCharacters) {
  char* s = gen_to_cstr(mkstr("a \"b\""));
  EXPECT_STREQ(s, "a \"b\"");
  vesk_free(s);
}

// An error in the middle of a conversion puts back the sink, the buffer in
// force and the line-end flag, so the next print reaches the right place.
TEST_F(SinkTest, ErrorInConversionRestoresTheSink) {
  GEN bad = mkvec({gen_1, mkpol(9, {gen_0, gen_1})});  // TeX of a nameless variable fails
  print_format f = default_format;
  f.mode = 4;
  std::string out = capture([&] {
    out_puts("before ");
    str_buffer* buf = cur_strbuf;
    EXPECT_EQ(error_number([&] { gen_to_cstr_fmt(bad, &f); }), e_MISC);
    EXPECT_EQ(cur_sink, &cap_sink);
    EXPECT_EQ(cur_strbuf, buf);
    EXPECT_FALSE(at_line_start);
    // The part converted before the failure must be thrown away: nothing may appear between the
    // two words.
    out_puts("after");
  });
  EXPECT_EQ(out, "before after");
}

// Each conversion has its own buffer, so a stays valid while b is made, and neither text reaches
// the surrounding capture until it is printed.
TEST_F(SinkTest, NestedConversions) {
  std::string out = capture([] {
    out_puts("<");
    char* a = gen_to_cstr(mkvec({Z(1)}));
    char* b = gen_to_cstr(mkvec({Z(2)}));
    out_puts(a);
    out_puts(b);
    vesk_free(a);
    vesk_free(b);
    out_puts(">");
  });
  EXPECT_EQ(out, "<[1][2]>");
}

// gen_to_cstr reads the mode from the interpreter's settings at each call, so the same matrix
// gives two texts. The mode is put back before the comparison.
TEST_F(SinkTest, OutputModeOfTheSettings) {
  GEN m = mkmat({mkcol({gen_1, Z(3)}), mkcol({Z(2), Z(4)})});
  char* s = gen_to_cstr(m);  // the default mode is the pretty matrix
  EXPECT_STREQ(s, "\n[1 2]\n\n[3 4]\n");
  vesk_free(s);
  interp_rec.fmt.mode = 0;
  s = gen_to_cstr(m);
  interp_rec.fmt.mode = 1;
  EXPECT_STREQ(s, "[1, 2; 3, 4]");
  vesk_free(s);
}

// Colour codes are global, and one left set would put escapes into the expected texts of later
// tests.
struct ColorTest : PrintTest {
  void TearDown() override {
    colors_disabled = true;
    for (auto& c : color_codes) c = 0;
    PrintTest::TearDown();
  }
};

// From the lowest, the fields of four bits are foreground, background and attribute, and the bit
// above them means no background. 0x0123 is thus attribute 1, background 2 and foreground 3,
// written 1;33;42. Colours from 8 up move to the bright range: foreground 10 gives 90 + 2 = 92,
// background 9 gives 100 + 1 = 101.
TEST_F(ColorTest, Escapes) {
  EXPECT_STREQ(term_color_string(c_ERR), "");
  colors_disabled = false;
  const struct {
    unsigned short code;
    const char* text;
  } cases[] = {
      {0x1001, "\033[0;31m"},     // attribute 0, foreground 1, no background
      {0x0123, "\033[1;33;42m"},  // attribute 1, foreground 3, background 2
      {0x019a, "\033[1;92;101m"}, // bright foreground 10 and background 9
      {0xffff, "\033[0m"},
  };
  for (auto& c : cases) {
    color_codes[c_OUTPUT] = c.code;
    EXPECT_STREQ(term_color_string(c_OUTPUT), c.text) << c.code;
  }
  EXPECT_STREQ(term_color_string(c_NONE), "\033[0m");
  long fg, bg, a;
  decode_color(0x0a5c, &fg, &bg, &a);
  EXPECT_EQ(fg, 12);
  EXPECT_EQ(bg, 5);
  EXPECT_EQ(a, 10);
}

TEST_F(ColorTest, EscapesReachTheLogOnlyInItsColourStyle) {
  colors_disabled = false;
  color_codes[c_ERR] = 0x1001;
  for (long style : {1L, 2L}) {
    FILE* f = std::tmpfile();
    ASSERT_TRUE(f);
    FILE* saved_out = out_file;
    // Ordinary output goes to a temporary file for the moment, so the escape does not colour the
    // terminal that runs the tests.
    out_file = std::tmpfile();
    log_file = f;
    log_style = style;
    term_color(c_ERR);
    out_puts("text");
    out_flush();
    // The log is detached before its stream is closed; otherwise the next print would write to a
    // closed file.
    log_file = nullptr;
    log_style = 0;
    std::fclose(out_file);
    out_file = saved_out;
    char buf[64] = {0};
    std::rewind(f);
    size_t n = std::fread(buf, 1, sizeof buf - 1, f);
    std::fclose(f);
    EXPECT_EQ(std::string(buf, n), style == 2 ? "\033[0;31mtext" : "text") << style;
  }
}

using PrefixedTextTest = PrintTest;

// The expected text is built by a second, simpler layout, and the loop at the end checks the limit
// of 79 columns and the prefix on each line independently of it.
TEST_F(PrefixedTextTest, WrapsBeforeColumn80) {
  std::string text;
  for (int i = 0; i < 20; i++) text += std::string(9, (char)('a' + i)) + " ";
  std::string out = capture([&] { print_prefixed_text(text.c_str(), "  ***   ", nullptr); });
  std::string want, line = "  ***   ";
  for (int i = 0; i < 20; i++) {
    std::string w(9, (char)('a' + i));
    if (i == 19) w += ".";
    // The prefix and seven words with their blanks take 8 + 7 * 10 = 78 columns, so words 7 and
    // 14, counted from 0, start new lines. The blank after the last word of a full line stays.
    if (i == 7 || i == 14) {
      want += line + "\n";
      line = "  ***   ";
    }
    line += w + (i == 19 ? "" : " ");
  }
  want += line + "\n";
  EXPECT_EQ(out, want);
  size_t start = 0;
  while (start < out.size()) {
    size_t end = out.find('\n', start);
    EXPECT_LE(end - start, 79u);
    EXPECT_EQ(out.compare(start, 8, "  ***   "), 0);
    start = end + 1;
  }
}

// Runs of blanks and newlines count as one separator and those at the end are dropped. The period
// is added after a letter, but not after an exclamation mark.
TEST_F(PrefixedTextTest, LastWordGetsAPeriod) {
  EXPECT_EQ(capture([] { print_prefixed_text("no  more\n memory  \n", nullptr, nullptr); }),
            "no more memory.\n");
  EXPECT_EQ(capture([] { print_prefixed_text("done!", nullptr, nullptr); }), "done!\n");
}

// The caret stands under the first marked character, followed by one dash for each character: 8
// columns of prefix and 24 of text put it at column 32.
TEST_F(PrefixedTextTest, MarkedPartAndPointer) {
  EXPECT_EQ(capture([] { print_prefixed_text("unexpected character: a+", "  ***   ", "&b"); }),
            "  ***   unexpected character: a+&b\n" + std::string(32, ' ') + "^--\n");
  // a marked part that begins with a blank: the pointer sits under its first character
  EXPECT_EQ(capture([] { print_prefixed_text("unexpected character: ", "  ***   ", " &b"); }),
            "  ***   unexpected character: &b\n" + std::string(30, ' ') + "^--\n");
  // too long for the line: it goes to the next one and loses its blank
  std::string text;
  // Seven words fill the line to column 78, which leaves no room for five more characters. The
  // pointer is then measured from the new line, so it stands right after the prefix.
  for (int i = 0; i < 7; i++) text += "abcdefghi ";
  std::string out = capture([&] { print_prefixed_text(text.c_str(), "  ***   ", " 12345"); });
  std::string first = "  ***   ";
  for (int i = 0; i < 7; i++) first += i < 6 ? "abcdefghi " : "abcdefghi";
  EXPECT_EQ(out, first + "\n  ***   12345\n" + std::string(8, ' ') + "^-----\n");
}

// Only visible characters count: 8 of prefix, 5 for "bad: " and 2 for "ab" put the caret at 15.
// The marked part takes the output colour and the pointer line the error colour.
TEST_F(PrefixedTextTest, EscapesHaveNoWidth) {
  colors_disabled = false;
  color_codes[c_OUTPUT] = 0x1002;
  color_codes[c_ERR] = 0x1001;
  std::string out = capture([] { print_prefixed_text("bad: \033[0;32mab", "  ***   ", "cd"); });
  // This fixture is not ColorTest, so its clean-up does not run and the codes are cleared here,
  // before a failed comparison can print anything.
  colors_disabled = true;
  color_codes[c_OUTPUT] = color_codes[c_ERR] = 0;
  EXPECT_EQ(out, "  ***   bad: \033[0;32mab\033[0;32mcd\n\033[0;31m" + std::string(15, ' ') + "^--\n");
}

// Without a terminal the confirmation answers at once: a host that feeds
// its requests through a pipe must not lose them.
TEST_F(PrefixedTextTest, WaitReturnLeavesAPipeUnread) {
  int saved = dup(0), p[2];
  ASSERT_EQ(pipe(p), 0);
  ASSERT_EQ(write(p[1], "abc\nrest", 8), 8);
  // The pipe must have no writer left, or the loop that reads to its end would wait for ever.
  close(p[1]);
  dup2(p[0], 0);
  close(p[0]);
  std::clearerr(stdin);
  EXPECT_EQ(capture([] { wait_return(); }), "---- (type RETURN to continue) ----\n");
  // The first byte is still there, so the confirmation has taken nothing from the input.
  EXPECT_EQ(std::fgetc(stdin), 'a');
  // Empties stdio's buffer as well as the pipe, so no leftover bytes appear once descriptor 0 is
  // the old input again.
  while (std::fgetc(stdin) != EOF) {
  }
  std::clearerr(stdin);
  dup2(saved, 0);
  close(saved);
}

using PrintfTest = PrintTest;

// vesk_vprintf takes an open argument list, so this wrapper opens and closes it around the
// capture. The list is read only once, since its state is undefined after the call.
std::string vprint(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::string s = capture([&] { vesk_vprintf(fmt, ap); });
  va_end(ap);
  return s;
}

// The C library serves as the reference, so both calls must keep the same format and arguments.
// The two conversions with a star take an extra int each, which the printer has to count when it
// steps through the list.
TEST_F(PrintfTest, StandardConversions) {
  char want[256];
  std::snprintf(want, sizeof want, "%ld|%5s|%-3d|%x|%%|%c|%.3f|%lu|%+d|%*d|%.*s|%lld|%hd", -7L, "ab", 4,
                255, 'q', 2.5, 4000000000UL, 3, 4, 9, 2, "xyz", 1LL << 40, (short)-2);
  EXPECT_EQ(vprint("%ld|%5s|%-3d|%x|%%|%c|%.3f|%lu|%+d|%*d|%.*s|%lld|%hd", -7L, "ab", 4, 255, 'q', 2.5,
                   4000000000UL, 3, 4, 9, 2, "xyz", 1LL << 40, (short)-2),
            want);
}

// %Z uses the raw form with spaces even though the output mode in force is the pretty matrix.
TEST_F(PrintfTest, ObjectsInPlace) {
  GEN v = mkvec({gen_1, mkfrac(Z(-1), Z(2))});
  GEN m = mkmat({mkcol({gen_1, Z(3)}), mkcol({Z(2), Z(4)})});
  EXPECT_EQ(vprint("v = %Z, m = %Z; %s", v, m, "end"), "v = [1, -1/2], m = [1, 2; 3, 4]; end");
}

// Objects between conversions of every argument size: each plain run must
// start at its own first argument.
TEST_F(PrintfTest, ObjectsBetweenConversions) {
  GEN v = mkvec({gen_1, Z(2)});
  // The double and the long long take 8 bytes and %*s takes two arguments. One wrong step would
  // make the next %Z read something else as an object.
  EXPECT_EQ(vprint("%d|%Z|%.2f|%Z|%lld|%*s|%Z", 7, Z(5), 1.25, v, 1LL << 40, 3, "e", Z(-3)),
            "7|5|1.25|[1, 2]|1099511627776|  e|-3");
}

TEST_F(PrintfTest, WhatVsnprintfMustNotSee) {
  // %n has to skip its pointer, or the 3 would not reach %d, but must not write through it. An
  // unknown conversion such as %5Z takes no argument, so the 4 is still there for %d.
  int stored = 99;
  struct {
    const char* what;
    std::string got, want;
  } cases[] = {
      {"%n stores nothing", vprint("ab%ncd%d", &stored, 3), "abcd3"},
      {"unknown conversions stay text", vprint("%q|%5Z|%d|%%", 4), "%q|%5Z|4|%"},
      {"a format that ends inside a conversion", vprint("x=%d, %l", 3), "x=3, %l"},
      {"a lone percent at the end", vprint("%s%", "a"), "a%"},
  };
  for (auto& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
  EXPECT_EQ(stored, 99);
}

// The literal text on either side is longer than a small fixed buffer would hold, and the %%
// inside it must still become a single sign.
TEST_F(PrintfTest, LongPlainRuns) {
  std::string lit(700, 'a');
  EXPECT_EQ(vprint((lit + "%d%%" + lit + "%Z").c_str(), 5, Z(6)), lit + "5%" + lit + "6");
}

// The length comes from the argument and not from the format, so it is known only once the text is
// expanded.
TEST_F(PrintfTest, NoLimitOnTheExpansion) {
  std::string big(5000, 'z');
  std::string out = vprint("<%s>%d", big.c_str(), 7);
  EXPECT_EQ(out, "<" + big + ">7");
}

// A text argument that looks like an object marker is printed as it is and
// never read as an address.
TEST_F(PrintfTest, ArgumentsAreNotRescanned) {
  std::string marker = "\003" + std::string("00000000000000000016") + "\003";
  std::string text = "a" + marker + "b%Z%s";
  EXPECT_EQ(vprint("[%s]", text.c_str()), "[" + text + "]");
  // The warning then finds itself at the start of a line, and its output begins directly with the
  // prefix.
  at_line_start = true;
  out_sink* saved = err_sink;
  err_sink = &cap_sink;
  captured().clear();
  vesk_warn(e_WARN, "user text %s", text.c_str());
  err_sink = saved;
  EXPECT_EQ(captured(), "  ***   Warning: user text " + text + ".\n");
}

// sink_string appends to whichever buffer cur_strbuf names, so the sink and the buffer are changed
// together and both put back before out_puts. Had err_printf written to the ordinary sink, its
// text would appear twice or in the wrong place.
TEST_F(PrintfTest, ErrorPrintsOnTheErrorSink) {
  std::string out = capture([] {
    out_sink* saved = err_sink;
    err_sink = &sink_string;
    str_buffer b = {nullptr, 0, 0};
    str_buffer* saved_buf = cur_strbuf;
    cur_strbuf = &b;
    err_printf("%s %Z", "obj", Z(42));
    cur_strbuf = saved_buf;
    err_sink = saved;
    out_puts(b.text);
    vesk_free(b.text);
  });
  EXPECT_EQ(out, "obj 42");
}

}  // namespace
}  // namespace vesk_test
