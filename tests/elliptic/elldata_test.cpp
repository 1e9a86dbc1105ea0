// The curve database: the texts of its errors (the golden file sees only
// their number), damaged block files, and what an error leaves behind.
// The data directory is the fixture of tests/data or a fresh directory of
// block files written here.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "elliptic/elliptic.h"
#include "interpreter/interpreter.h"
#include "runtime/files.h"
#include "runtime/print.h"
#include "tests/support/support.h"

namespace {

using namespace vesk;
using testsupport::error_output;
using testsupport::eval_text;

// Points the data directory at dir for the test's duration.
struct DataDir : testsupport::StackTest {
  char* saved = nullptr;
  void use(const std::string& dir) {
    saved = datadir_name;
    datadir_name = vesk_strdup(dir.c_str());
  }
  void TearDown() override {
    if (saved) {
      vesk_free(datadir_name);
      datadir_name = saved;
    }
    StackTest::TearDown();
  }
  // What the WQ text prints when it fails untrapped ("" when it succeeds).
  static std::string message_of(const char* text) {
    bool raised = false;
    std::string out = error_output([text] { eval_text_entry(text); }, &raised);
    return raised ? out : "";
  }
  static void eval_text_entry(const char* text) { vesk::eval_filtered(text); }
};

std::string fixture_dir() {
  const char* d = std::getenv("WQ_DATA_DIR");
  return std::string(d ? d : "data") + "/../tests/data";
}

struct Fixture : DataDir {
  void SetUp() override {
    DataDir::SetUp();
    use(fixture_dir());
  }
};

bool has(const std::string& out, const std::string& part) { return out.find(part) != std::string::npos; }

TEST_F(Fixture, NameErrorsSayWhatIsWrong) {
  struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"ellsearch(\"1234567890\")", "Incorrect curve name in ellsearch"},
      {"ellsearch(\"11abcdefg\")", "Incorrect curve name in ellsearch"},
      {"ellsearch(\"11a1234567890\")", "Incorrect curve name in ellsearch"},
      {"ellsearch(\"x11a1\")", "Incorrect curve name in ellsearch"},
      {"ellsearch(\"11a1b\")", "Incorrect curve name in ellsearch"},
      {"ellinit(\"11-a1\")", "Incorrect curve name in ellsearch"},
      {"ellinit(\"11a\")", "Incomplete curve name in ellsearch"},
      {"ellinit(\"11\")", "Incomplete curve name in ellsearch"},
      {"ellinit(\"\")", "Incomplete curve name in ellsearch"},
      {"ellinit(\"11a4\")", "No such elliptic curve"},
      {"ellsearch(\"37b4\")", "No such elliptic curve"},
      {"ellsearch(\"037a1\")", "No such elliptic curve"},
      {"ellidentify(ellinit([0,0,0,-1,0]))", "No such elliptic curve in database"},
  };
  for (auto& c : cases) EXPECT_TRUE(has(message_of(c.text), c.message)) << c.text << ": " << message_of(c.text);
  EXPECT_FALSE(has(message_of("ellsearch(\"37b4\")"), "in database"));
}

TEST_F(Fixture, ArgumentErrors) {
  EXPECT_EQ(eval_text("ellsearch(2^31)"), "error 23");
  EXPECT_EQ(eval_text("ellsearch(-2^31-1)"), "error 23");
  EXPECT_EQ(eval_text("ellsearch(x)"), "error 20");
  EXPECT_TRUE(has(message_of("ellsearch(x)"), "ellsearch"));
  EXPECT_EQ(eval_text("ellidentify([0,0,1])"), "error 43");
  EXPECT_EQ(eval_text("ellgenerators(\"37a1\")"), "error 43");
  // the conductor of y^2 = x^3 + p x with p = 2^61 - 1 is beyond a word
  EXPECT_EQ(eval_text("ellidentify(ellinit([0,0,0,2^61-1,0],1))"), "error 23");
}

TEST_F(Fixture, MissingBlockNamesItsFile) {
  const std::string dir = fixture_dir();
  std::string out = message_of("ellsearch(2500)");
  EXPECT_TRUE(has(out, "Elliptic curves files not available for conductor 2500")) << out;
  EXPECT_TRUE(has(out, "[missing " + dir + "/elldata/ell2]")) << out;
  out = message_of("ellsearch(\"999999999a1\")");
  EXPECT_TRUE(has(out, "conductor 999999999")) << out;
  EXPECT_TRUE(has(out, "/elldata/ell999999]")) << out;
  // forell visits the blocks that exist before it reaches the missing one
  out = message_of("forell(E, 1500, 2100, )");
  EXPECT_TRUE(has(out, "for conductor 2000")) << out;
  // a range starting in a missing block names its first conductor
  out = message_of("forell(E, 3100, 3200, )");
  EXPECT_TRUE(has(out, "for conductor 3100")) << out;
  EXPECT_EQ(eval_text("n=0; forell(E, 1500, 2100, n++)"), "error 8");
  EXPECT_EQ(eval_text("n"), "6");
}

TEST_F(DataDir, WithoutDatabaseEveryCommandSaysSo) {
  use("/nonexistent/vesk");
  const char* texts[] = {"ellsearch(11)", "ellsearch(\"11a\")", "ellinit(\"11a1\")", "ellinit(\"11a1\",1)",
                         "ellidentify(ellinit([0,0,1,-1,0]))", "ellgenerators(ellinit([0,0,1,-1,0],1))",
                         "forell(E, 1, 10, )"};
  for (const char* t : texts) {
    std::string out = message_of(t);
    EXPECT_TRUE(has(out, "Elliptic curves files not available")) << t << ": " << out;
    EXPECT_TRUE(has(out, "[missing /nonexistent/vesk/elldata/ell0]")) << t << ": " << out;
  }
}

// Block files written for one test.
struct Written : DataDir {
  char dir[64] = "/tmp/elldataXXXXXX";
  void SetUp() override {
    DataDir::SetUp();
    ASSERT_NE(mkdtemp(dir), nullptr);
    ASSERT_EQ(mkdir((std::string(dir) + "/elldata").c_str(), 0700), 0);
    use(dir);
  }
  void TearDown() override {
    DataDir::TearDown();
    std::string cmd = std::string("rm -rf ") + dir;
    EXPECT_EQ(system(cmd.c_str()), 0);
  }
  std::string path(const char* name) const { return std::string(dir) + "/elldata/" + name; }
  void put(const char* name, const std::string& body) const {
    FILE* f = fopen(path(name).c_str(), "w");
    ASSERT_NE(f, nullptr);
    fputs(body.c_str(), f);
    fclose(f);
  }
};

TEST_F(Written, DamagedFilesAreRefused) {
  // each body is the whole of block 0; none may be read past its ends
  const char* bodies[] = {
      "",                                                  // no value
      "\\\\ only a comment\n",                             // no value
      "5\n",                                               // not a vector
      "\"[11]\"\n",                                        // a string
      "[5]\n",                                             // a conductor entry that is no vector
      "[[]]\n",                                            // an entry without its conductor
      "[[\"11\", [\"11a1\", [0,-1,1,0,0], []]]]\n",        // a conductor that is no integer
      "[[11, 7]]\n",                                       // a curve entry that is no vector
      "[[11, [\"11a1\", [0,-1,1,0,0]]]]\n",                // no generators
      "[[11, [11, [0,-1,1,0,0], []]]]\n",                  // a name that is no string
      "[[11, [\"11a1\", [0,-1,1,0], []]]]\n",              // four coefficients
      "[[11, [\"11a1\", 5, []]]]\n",                       // coefficients that are no vector
      "[[11, [\"11a1\", [0,-1,1,0,0], 0]]]\n",             // generators that are no vector
  };
  for (const char* b : bodies) {
    put("ell0", b);
    for (const char* t : {"ellsearch(11)", "ellinit(\"11a1\")", "forell(E,1,20,)",
                          "ellidentify(ellinit([0,-1,1,0,0]))"}) {
      std::string out = message_of(t);
      EXPECT_TRUE(has(out, "Elliptic files " + path("ell0") + " not compatible")) << b << " / " << t << ": " << out;
    }
  }
}

TEST_F(Written, FileTextIsEvaluated) {
  // the value of the first expression is the block; components after the
  // third of a curve entry are carried along
  put("ell0", "\\\\ block 0\n{[\n [11, [\"11a2\", [0,-1,1,0,0], [], \"more\", 5]],\n"
              " [26, [\"26a1\", [1,0,1,-5,-8], []]]\n]}\n[[99]]\n");
  EXPECT_EQ(eval_text("ellsearch(\"11a2\")"), "[\"11a2\", [0, -1, 1, 0, 0], [], \"more\", 5]");
  EXPECT_EQ(eval_text("ellsearch(26)[1][1]"), "26a1");
  EXPECT_EQ(eval_text("ellsearch(99)"), "[]");
  // an error of the text reaches the caller, and the file is closed
  put("ell0", "[1/0]\n");
  EXPECT_EQ(eval_text("ellsearch(11)"), "error 46");
  EXPECT_EQ(files_newest, nullptr);
  put("ell0", "[[11, [\"11a1\", [0,-1,1,0,0], []]]]");
  EXPECT_EQ(eval_text("ellsearch(11)"), "[[\"11a1\", [0, -1, 1, 0, 0], []]]");
  EXPECT_EQ(files_newest, nullptr);
}

TEST_F(Written, BlocksAreFoundOnlyInTheDataDirectory) {
  // a block file that is a link is not followed
  put("ell5", "[[5000, [\"5000a1\", [0,0,0,-1,0], []]]]");
  ASSERT_EQ(symlink(path("ell5").c_str(), path("ell0").c_str()), 0);
  EXPECT_TRUE(has(message_of("ellsearch(11)"), "not available")) << message_of("ellsearch(11)");
  EXPECT_EQ(eval_text("#ellsearch(5000)"), "1");
  // the block number is the conductor divided by 1000, toward zero
  EXPECT_TRUE(has(message_of("ellsearch(-1500)"), "/elldata/ell-1]"));
}

TEST_F(Fixture, ClassesAreReadAsBase26) {
  // the class of an entry is read from its own name
  EXPECT_EQ(eval_text("#ellsearch(\"1568a\")"), "4");
  EXPECT_EQ(eval_text("#ellsearch(\"1568b\")"), "0");
  EXPECT_EQ(eval_text("#ellsearch(\"1568zzzzzz\")"), "0");
  EXPECT_EQ(eval_text("ellsearch(\"1568a1\") == ellsearch(1568)[1]"), "1");
}

TEST_F(Fixture, ForellNestsAndLeavesTheStack) {
  // the inner loop's break leaves only the inner loop
  EXPECT_EQ(eval_text("n=0; forell(A, 11, 37, forell(B, 1568, 1645, n++; break)); n"), "7");
  EXPECT_EQ(eval_text("n=0; forell(A, 11, 37, forell(B, 1568, 1645, n++; break(2))); n"), "1");
  const ulong av = avma;
  EXPECT_EQ(eval_text("forell(E, 1, 1999, E[1])"), "0");
  EXPECT_EQ(avma, av);
}

}  // namespace
