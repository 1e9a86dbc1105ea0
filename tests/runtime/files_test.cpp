// Printing commands, the file registry, environment references, the path,
// the stream reader, the history ring and temporary names.
#include <sys/stat.h>

#include "tests/runtime/files_helpers.h"

namespace files_test {
namespace {

// ---------------------------------------------------------------------------
// Printing.

TEST(Printing, CommandsThroughTheStandardSink) {
  ulong av = avma;
  // print0 and printtex end the line, even for an empty argument vector, while print1 adds
  // nothing. Components follow each other without a separator; spaces after commas appear only
  // inside a vector.
  struct {
    void (*cmd)(GEN);
    GEN args;
    const char* out;
  } cases[] = {
      {print0, vec({str("a\n"), Z(1)}), "a\n1\n"},  // no blank line between them
      {print1, vec({Z(1), Z(2)}), "12"},
      {print0, vec({vec({Z(1), Z(2)}), str("s")}), "[1, 2]s\n"},
      {print0, vec({}), "\n"},
      {print1, vec({str("\"q\"")}), "\"q\""},  // strings verbatim
      {printtex, vec({str("t"), Z(3)}), "t3\n"},
  };
  for (auto& c : cases) {
    capture out(&out_file);
    c.cmd(c.args);
    EXPECT_EQ(out.text(), c.out);
  }
  {
    capture out(&out_file);
    print1(vec({str("x\n")}));
    // The flag follows the last character written, whichever call wrote it: a newline inside a
    // string sets it and the digit 5 clears it.
    EXPECT_TRUE(at_line_start);
    print1(vec({Z(5)}));
    EXPECT_FALSE(at_line_start);
  }
  avma = av;
}

TEST(Printing, OneObjectEntries) {
  // Both objects are built before avma is noted, so the check at the end shows that printing gives
  // back all the stack it uses.
  GEN v = vec({Z(1), Z(-2)}), seven = Z(7);
  ulong av = avma;
  {
    capture out(&out_file);
    // Of the three calls only out_raw_gen ends its line, and the last argument of out_gen_fmt_sp
    // turns on the space after the comma.
    out_gen_fmt(v, 'g', -1);  // raw, no spaces
    out_raw_gen(v);
    out_gen_fmt_sp(v, 'g', -1, 1);
    EXPECT_EQ(out.text(), "[1,-2][1,-2]\n[1, -2]");
  }
  {
    capture out(&out_file), err(&err_file);
    out_err_gen(v);
    out_err_fmt(seven, 'g', -1);
    EXPECT_EQ(out.text(), "");
    EXPECT_EQ(err.text(), "[1,-2]\n7");
    // The error variants switch to another sink while they print and must put the standard one
    // back.
    EXPECT_EQ(cur_sink, &sink_standard);
  }
  EXPECT_EQ(avma, av);
}

TEST(Printing, ErrorCommand) {
  ulong av = avma;
  GEN args = vec({str("bad "), Z(3)});
  // Run twice: under a trap only the number can be checked, since nothing is printed; without one
  // the report itself is collected.
  EXPECT_VESK_ERROR(error0(args), e_USER);
  long n;
  std::string msg = error_text([&] { error0(args); }, &n);
  EXPECT_EQ(n, e_USER);
  EXPECT_NE(msg.find("  ###   user error: bad 3"), std::string::npos) << msg;
  avma = av;
}

using Writing = Scratch;

TEST_F(Writing, AppendsToTheFile) {
  std::string f = path("out.txt");
  // Each command opens, appends and closes: "a1" with a newline, then "2" without one, then "b"
  // with one, which continues the line of the 2.
  write0(f.c_str(), vec({str("a"), Z(1)}));
  write1(f.c_str(), vec({Z(2)}));
  writetex(f.c_str(), vec({str("b")}));
  EXPECT_EQ(get("out.txt"), "a1\n2b\n");
  EXPECT_EQ(files_newest, nullptr);
  EXPECT_VESK_ERROR(write0(path("no/dir/f").c_str(), vec({Z(1)})), 6);
}

// A printer that fails half-way: the file is closed and the output is back
// on the standard sink and its own file.
static GEN failing_prepare(GEN) { vesk_error(e_MISC, "printer failure"); }

TEST_F(Writing, FailureRestoresTheOutput) {
  struct {
    void (*cmd)(const char*, GEN);
    const char* in_file;  // what reached the file before the failure
  } cases[] = {{writetex, ""}, {write0, "partial "}, {write1, "partial "}};
  for (auto& c : cases) {
    std::string f = path("t.out");
    // The three cases share one file name and the writers append, so what the previous case wrote
    // has to go first.
    std::remove(f.c_str());
    GEN (*saved)(GEN) = print_prepare;
    capture out(&out_file);
    // The output must return to the file of this capture, not to stdout, so the pointer is kept
    // for comparison.
    FILE* mine = out_file;
    // Strings are written without this hook, so write0 and write1 get "partial " out before the
    // integer fails. writetex fails before anything reaches the file.
    print_prepare = failing_prepare;
    EXPECT_VESK_ERROR(c.cmd(f.c_str(), vec({str("partial "), Z(1)})), e_MISC);
    print_prepare = saved;
    EXPECT_EQ(cur_sink, &sink_standard);
    EXPECT_EQ(out_file, mine);
    EXPECT_EQ(files_newest, nullptr);
    print0(vec({str("after")}));
    EXPECT_EQ(out.text(), "after\n");
    EXPECT_EQ(get("t.out"), c.in_file);
  }
  // no trap: recovery closes the file before the unwinding passes the writer
  std::string f = path("u.out");
  // The hook is global, so it is put back as soon as the error has been collected; otherwise later
  // tests would fail when printing.
  GEN (*saved)(GEN) = print_prepare;
  print_prepare = failing_prepare;
  long n;
  std::string msg = error_text([&] { write0(f.c_str(), vec({str("u"), Z(1)})); }, &n);
  print_prepare = saved;
  EXPECT_EQ(n, e_MISC);
  EXPECT_NE(msg.find("printer failure"), std::string::npos) << msg;
  EXPECT_EQ(files_newest, nullptr);
  EXPECT_EQ(cur_sink, &sink_standard);
  EXPECT_EQ(get("u.out"), "u");
}

// ---------------------------------------------------------------------------
// Environment references.

TEST(Environment, Strexpand) {
  ulong av = avma;
  setenv("VESK_T_A", "alpha", 1);
  unsetenv("VESK_T_UNSET");
  // A name ends at the first character that cannot belong to it, such as the slash, the dot or the
  // bracket. An unset variable becomes empty text, while a dollar sign with no name after it stays
  // as it is.
  struct {
    GEN args;
    const char* out;
  } cases[] = {
      {vec({str("$VESK_T_A/x")}), "alpha/x"},
      {vec({str("<$VESK_T_A>"), Z(12)}), "<alpha>12"},
      {vec({str("cost $5 or $")}), "cost  or $"},  // "$5" names the variable 5
      {vec({str("a$VESK_T_UNSET.b")}), "a.b"},
      {vec({str("$ $-")}), "$ $-"},
  };
  for (auto& c : cases) {
    // References to unset variables print a warning, which is kept out of the test output here and
    // checked separately below.
    capture err(&err_file);
    GEN s = Strexpand(c.args);
    ASSERT_EQ(typ(s), t_STR);
    // The characters of a string object start right after its first word.
    EXPECT_STREQ((const char*)(s + 1), c.out);
  }
  capture err(&err_file);
  Strexpand(vec({str("$VESK_T_UNSET")}));
  EXPECT_NE(err.text().find("undefined environment variable: VESK_T_UNSET"), std::string::npos);
  avma = av;
}

// ---------------------------------------------------------------------------
// The registry.

TEST(Registry, ListsAndRecovery) {
  // The flag chooses the list. Kept files have their own, and the others form one chain from
  // newest to oldest, here b, in, a, with input files mixed among them.
  veskFILE* a = file_new(std::tmpfile(), "a", 0);
  veskFILE* k = file_new(std::tmpfile(), "kept", FILE_KEPT);
  veskFILE* in = file_new(std::tmpfile(), "in", FILE_INPUT);
  // Set by hand, as if this file were being read, so that the recovery has an input to undo.
  in_file = in->file;
  file_new(std::tmpfile(), "b", 0);
  EXPECT_EQ(files_newest->prev, in);
  EXPECT_EQ(in->prev, a);
  EXPECT_EQ(kept_files_newest, k);
  // what the evaluation opened goes with the error, the kept file stays
  recover_after_error();
  EXPECT_EQ(files_newest, nullptr);
  EXPECT_EQ(kept_files_newest, k);
  EXPECT_EQ(in_file, stdin);
  // The argument 1 includes the kept files, which the recovery left open.
  file_close_all(1);
  EXPECT_EQ(kept_files_newest, nullptr);
}

TEST(Registry, PopInputClosesLeakedFiles) {
  // The leaked file lies above the inner input in the chain. The first pop closes it with a
  // warning, then closes inner and makes outer current again; the second finds no input left and
  // returns to stdin.
  veskFILE* outer = file_new(std::tmpfile(), "outer", FILE_INPUT);
  file_new(std::tmpfile(), "inner", FILE_INPUT);
  file_new(std::tmpfile(), "leak", 0);
  capture err(&err_file);
  file_pop_input();
  EXPECT_NE(err.text().find("I/O: leaked file descriptor (0): leak"), std::string::npos);
  EXPECT_EQ(files_newest, outer);
  EXPECT_EQ(in_file, outer->file);
  file_pop_input();
  EXPECT_EQ(files_newest, nullptr);
  EXPECT_EQ(in_file, stdin);
}

TEST(Registry, OpenFailuresAndPipes) {
  // A failed open must leave no entry in the registry. Pipes are refused with their own error
  // number, whereas failing to remove a file only warns.
  EXPECT_VESK_ERROR(file_open("/nonexistent/dir/f", "r"), e_MISC);
  EXPECT_EQ(files_newest, nullptr);
  EXPECT_VESK_ERROR(file_open_pipe("cat"), e_ARCH);
  capture err(&err_file);
  file_remove("/nonexistent/dir/f");
  EXPECT_NE(err.text().find("I/O: can't remove file /nonexistent/dir/f"), std::string::npos);
}

// ---------------------------------------------------------------------------
// Input files and the path.

using Input = Scratch;

TEST_F(Input, PathSearchAndLastName) {
  // no name given and none remembered
  vesk_free(last_input_name);
  // Cleared after the free, so that the empty name finds nothing remembered instead of a dangling
  // pointer.
  last_input_name = nullptr;
  EXPECT_VESK_ERROR(input_open(""), e_MISC);
  ::mkdir(path("sub").c_str(), 0700);
  put("sub/data.wq", "");
  put("sub/plain", "");
  setenv("VESK_T_DIR", dir.c_str(), 1);
  char* saved = interp_rec.path.text;
  // The empty element between the semicolons is dropped, the variable is expanded and the trailing
  // slashes are removed. That leaves two directories and the null that ends the list.
  interp_rec.path.text = vesk_strdup("/nonexistent;;$VESK_T_DIR/sub//");
  // The directory list is derived from the text, so it must be split again after each change of
  // the text, here and when the saved path returns.
  path_split(&interp_rec.path);
  ASSERT_NE(interp_rec.path.dirs, nullptr);
  EXPECT_STREQ(interp_rec.path.dirs[0], "/nonexistent");
  EXPECT_EQ(std::string(interp_rec.path.dirs[1]), dir + "/sub");
  EXPECT_EQ(interp_rec.path.dirs[2], nullptr);
  veskFILE* r = input_open("data");  // ".wq" appended
  EXPECT_EQ(std::string(r->name), dir + "/sub/data.wq");
  EXPECT_EQ(in_file, r->file);
  file_pop_input();
  // A file without the suffix is found under its own name, so ".wq" is not required.
  r = input_open("plain");
  EXPECT_EQ(std::string(r->name), dir + "/sub/plain");
  file_pop_input();
  r = input_open("");  // the last name again
  EXPECT_EQ(std::string(r->name), dir + "/sub/plain");
  file_pop_input();
  EXPECT_VESK_ERROR(input_open("absent"), 6);
  EXPECT_VESK_ERROR(input_open("sub/data"), 6);  // a name with a slash is not searched
  // The test's own copy is freed before the saved pointer goes back; the split that follows
  // rebuilds the default directories.
  vesk_free(interp_rec.path.text);
  interp_rec.path.text = saved;
  path_split(&interp_rec.path);
  EXPECT_STREQ(interp_rec.path.dirs[0], ".");
  EXPECT_STREQ(interp_rec.path.dirs[1], "C:");
  EXPECT_STREQ(interp_rec.path.dirs[2], "C:/wq");
}

TEST_F(Input, TextReadvecWithoutExpressions) {
  put("empty", "");
  put("blank", "\n\n   \n");
  put("comment", "\\\\ only a comment\n/* and an open one\n");
  // The content is plain text, so the refusal below rests on the name alone. Asking for "packed"
  // does not find the file with its suffix and fails as not found.
  put("packed.gz", "1\n");
  EXPECT_EQ(text_of(readvec(path("empty").c_str())), "[]");
  EXPECT_EQ(text_of(readvec(path("blank").c_str())), "[]");
  {
    capture err(&err_file);
    EXPECT_EQ(text_of(readvec(path("comment").c_str())), "[]");
    EXPECT_NE(err.text().find("run-away comment. Closing it"), std::string::npos);
  }
  EXPECT_VESK_ERROR(readvec(path("packed.gz").c_str()), e_ARCH);
  EXPECT_EQ(files_newest, nullptr);
  EXPECT_VESK_ERROR(readvec(path("packed").c_str()), 6);
}

// ---------------------------------------------------------------------------
// The stream reader.

using Stream = Scratch;

// Each text is copied into the result before the reader moves on. Warnings are fetched while the
// capture is still in place, and the handle stays open for the caller to close.
std::vector<std::string> expressions(FILE* f, std::string* warnings = nullptr) {
  std::vector<std::string> out;
  stream_reader s;
  stream_init(&s, f);
  capture err(&err_file);
  while (stream_next(&s)) out.push_back(s.text);
  stream_free(&s);
  if (warnings) *warnings = err.text();
  return out;
}

TEST_F(Stream, CompleteExpressions) {
  std::string longline(5000, '7');
  put("s",
      "a = 1;\n"
      "{b =\n 2;\n c}\n"
      "\\\\ a line comment\n"
      "d = 3\\\n+ 4\n"
      "/* a comment\n over lines */ e\n"
      "f(x) =\n x^2\n"
      "\"a /* string */\"\n" +
          longline + "\n");
  FILE* f = std::fopen(path("s").c_str(), "r");
  auto e = expressions(f);
  std::fclose(f);
  // Blanks vanish outside strings, and braces join their lines. A backslash or an equals sign at
  // the end of a line continues it. The line comment yields an empty text of its own, while the
  // block comment merges with the e after it.
  std::vector<std::string> want = {"a=1;", "b=2;c", "", "d=3+4", "e", "f(x)=x^2",
                                   "\"a /* string */\"", longline};
  EXPECT_EQ(e, want);
}

TEST_F(Stream, RunAwayEnds) {
  // What is still open at the end of the file is closed there: a comment gives an empty text and a
  // string keeps its newline, both with a warning. An open brace simply ends the expression,
  // silently.
  struct {
    const char* text;
    std::vector<std::string> want;
    const char* warning;
  } cases[] = {
      {"1\n/* open", {"1", ""}, "run-away comment. Closing it"},
      {"\"open string\n", {"\"open string\n"}, "run-away string. Closing it"},
      {"{1,\n2", {"1,2"}, nullptr},
  };
  for (auto& c : cases) {
    put("r", c.text);
    FILE* f = std::fopen(path("r").c_str(), "r");
    std::string w;
    auto e = expressions(f, &w);
    std::fclose(f);
    EXPECT_EQ(e, c.want) << c.text;
    if (c.warning)
      EXPECT_NE(w.find(c.warning), std::string::npos) << c.text << ": " << w;
    else
      EXPECT_EQ(w, "") << c.text;
  }
}

TEST_F(Stream, FilterErrorsReleaseEverything) {
  // The error leaves the reader half-way through an expression. The handle still belongs to the
  // test, which closes it after each failure.
  put("b", "{{1}}\n");
  FILE* f = std::fopen(path("b").c_str(), "r");
  EXPECT_VESK_ERROR(file_eval(f), e_IMPL);  // embedded braces
  std::fclose(f);
  put("c", "}\n");
  f = std::fopen(path("c").c_str(), "r");
  EXPECT_VESK_ERROR(wq_readvec_stream(f), e_MISC);
  std::fclose(f);
  put("n", "\\\\ nothing\n\n");
  f = std::fopen(path("n").c_str(), "r");
  EXPECT_EQ(file_eval(f), gnil);
  std::fclose(f);
}

// ---------------------------------------------------------------------------
// History.

TEST(History, Ring) {
  history_ring h = {(GEN*)vesk_malloc(5000 * sizeof(GEN)), 5000, 0};
  // Empty slots must be null, since the clean-up at the end uses that to tell which ones hold a
  // value.
  for (long i = 0; i < 5000; i++) h.res[i] = nullptr;
  EXPECT_VESK_ERROR(history_get(&h, 1), e_SYNTAX);  // the future
  EXPECT_VESK_ERROR(history_get(&h, 0), e_SYNTAX);  // before the big bang
  ulong av = avma;
  for (long i = 1; i <= 5001; i++) {
    history_add(&h, Z(i));
    // The ring keeps heap copies, so the stack can be released after each addition without harming
    // what was stored.
    avma = av;
  }
  EXPECT_EQ(h.total, 5001);
  // With 5000 slots, the 5001st value has displaced the first one.
  EXPECT_VESK_ERROR(history_get(&h, 1), e_SYNTAX);
  // Positive numbers are absolute; zero and negative ones count back from the total, so -4999
  // means 5001 - 4999 = 2, the oldest value left. One step further, -5000, would be 1 and is
  // refused.
  struct {
    long n, value;
  } cases[] = {{2, 2}, {5001, 5001}, {0, 5001}, {-1, 5000}, {-4999, 2}};
  for (auto& c : cases) EXPECT_EQ(int_to_word(history_get(&h, c.n)), c.value) << c.n;
  EXPECT_VESK_ERROR(history_get(&h, -5000), e_SYNTAX);
  EXPECT_VESK_ERROR(history_get(&h, 5002), e_SYNTAX);
  long n;
  std::string msg = error_text([&] { history_get(&h, 5002); }, &n);
  EXPECT_NE(msg.find("I can't see into the future"), std::string::npos) << msg;
  msg = error_text([&] { history_get(&h, 1); }, &n);
  EXPECT_NE(msg.find("I can't remember before the big bang"), std::string::npos) << msg;
  // The values are separate heap blocks, so they are released before the array that points to
  // them.
  for (long i = 0; i < 5000; i++)
    if (h.res[i]) bloc_kill_deep(h.res[i]);
  vesk_free(h.res);
}

// ---------------------------------------------------------------------------
// Temporary names.

using Temporary = Scratch;

// Restores both variables at the end of the scope, even when an assertion leaves the test early.
// The values are copied because setenv may invalidate what getenv returned, and the flags tell an
// unset variable from an empty one.
struct env_guard {
  std::string a, b;
  bool ha, hb;
  env_guard() {
    const char* x = getenv("WQTMPDIR");
    const char* y = getenv("TMPDIR");
    ha = x, hb = y;
    if (x) a = x;
    if (y) b = y;
  }
  ~env_guard() {
    if (ha) setenv("WQTMPDIR", a.c_str(), 1); else unsetenv("WQTMPDIR");
    if (hb) setenv("TMPDIR", b.c_str(), 1); else unsetenv("TMPDIR");
  }
};

// Takes ownership of a string allocated by the library: copies it and frees the original.
std::string take(char* s) {
  std::string r = s;
  vesk_free(s);
  return r;
}

TEST_F(Temporary, Names) {
  env_guard g;
  put("plainfile", "");
  std::string slash = dir + "/", plain = dir + "/plainfile", none = dir + "/none";
  // WQTMPDIR comes before TMPDIR, and the current directory is the last resort. A value that is no
  // directory is skipped with a warning. The prefix is cut to eight characters, and a slash at the
  // end of the directory is not doubled.
  struct {
    const char* wq;
    const char* tmp;
    const char* prefix;
    std::string want;
    const char* warning;
  } cases[] = {
      {nullptr, nullptr, "MPQS", "./MPQS.wqa", nullptr},
      {dir.c_str(), nullptr, "LongPrefixOfText", dir + "/LongPref.wqa", nullptr},
      {nullptr, slash.c_str(), "LongPrefixOfText", dir + "/LongPref.wqa", nullptr},
      {plain.c_str(), dir.c_str(), "p", dir + "/p.wqa", "WQTMPDIR is set"},
      {none.c_str(), nullptr, "p", "./p.wqa", "but is not a directory"},
  };
  for (auto& c : cases) {
    // A null entry has to unset the variable, or the value of the previous case would still apply.
    if (c.wq) setenv("WQTMPDIR", c.wq, 1); else unsetenv("WQTMPDIR");
    if (c.tmp) setenv("TMPDIR", c.tmp, 1); else unsetenv("TMPDIR");
    capture err(&err_file);
    EXPECT_EQ(take(tmp_name(c.prefix)), c.want);
    std::string w = err.text();
    if (c.warning)
      EXPECT_NE(w.find(c.warning), std::string::npos) << c.want << ": " << w;
    else
      EXPECT_EQ(w, "") << c.want;
  }
}

// A name planted beforehand (here a link to a file elsewhere) is never
// opened; the fresh file and directory are private.
TEST_F(Temporary, ExclusiveCreation) {
  env_guard g;
  setenv("WQTMPDIR", dir.c_str(), 1);
  put("target", "secret");
  ASSERT_EQ(::symlink(path("target").c_str(), path("REL.wqa").c_str()), 0);
  std::string f = take(tmp_create("REL", false));
  EXPECT_NE(f, path("REL.wqa"));
  // Searching backwards from position 0 can only match at the start, so this checks that the
  // variant keeps the directory and the prefix.
  EXPECT_EQ(f.rfind(dir + "/REL", 0), 0u);
  struct stat st;
  // lstat does not follow links, so a regular file here proves that the name is not itself a link.
  ASSERT_EQ(::lstat(f.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(get("target"), "secret");
  std::string d = take(tmp_create("MPQS", true));
  // No such name exists yet, so the plain form is used; the second request finds it taken and must
  // differ.
  EXPECT_EQ(d, path("MPQS.wqa"));
  ASSERT_EQ(::lstat(d.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  std::string d2 = take(tmp_create("MPQS", true));  // taken: a variant
  EXPECT_NE(d2, d);
  ::chmod(dir.c_str(), 0500);  // a directory that refuses new names
  // Some users, root among them, can write despite the mode, so the refusal is tested only where
  // it applies. The mode is then put back so that the fixture can delete the directory.
  if (::access(dir.c_str(), W_OK) != 0) EXPECT_VESK_ERROR(tmp_create("y", false), e_MISC);
  ::chmod(dir.c_str(), 0700);
}

}  // namespace
}  // namespace files_test
