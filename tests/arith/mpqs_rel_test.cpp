// The relation files of the quadratic sieve: sorting and merging small
// fixture files, combining partial relations, and the linear algebra on
// relations found by trial division in Python (gen_mpqs_relations.py).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "arith/arith.h"
#include "arith/primality.h"
#include "arith/arith_local.h"
#include "kernel/kernel.h"
#include "runtime/files.h"
#include "runtime/runtime.h"
#include "tests/support/support.h"

using namespace vesk;
using testsupport::int_from_dec;

namespace {

std::string fixture_dir() {
  std::string f = __FILE__;
  return f.substr(0, f.rfind('/')) + "/mpqs_files/";
}

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void spit(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

// A scratch directory per test, removed with its files.
struct RelFiles : testsupport::StackTest {
  std::string dir;
  void SetUp() override {
    StackTest::SetUp();
    char tmpl[] = "/tmp/vesk-rel-XXXXXX";
    ASSERT_TRUE(mkdtemp(tmpl));
    dir = tmpl;
  }
  void TearDown() override {
    std::string cmd = "rm -rf '" + dir + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    StackTest::TearDown();
  }
  std::string path(const char* name) { return dir + "/" + name; }
  std::string copy(const char* fixture, const char* name) {
    std::string p = path(name);
    spit(p, slurp(fixture_dir() + fixture));
    return p;
  }
};

// The factor base and N of the Python relations.
struct python_base {
  GEN N, P, Q;
  std::vector<ulong> primes;  // by entry, entry 0 unused, entry 1 for -1
  mpqs_relations_ctx ctx;
};

void load_base(python_base* b) {
  std::ifstream in(fixture_dir() + "N_and_FB");
  std::string n, p, q;
  in >> n >> p >> q;
  b->N = int_from_dec(n.c_str());
  b->P = int_from_dec(p.c_str());
  b->Q = int_from_dec(q.c_str());
  b->primes = {0, 1};
  for (ulong x; in >> x;) b->primes.push_back(x);
  long F = (long)b->primes.size() - 2;
  b->ctx = mpqs_relations_ctx{b->N, b->N, F, b->primes.data(), nullptr};
}

// Y^2 = prod p_i^e_i (mod N) for every line: the relation checker.
::testing::AssertionResult relation_holds(const python_base& b, const char* line) {
  ulong av = avma;
  std::vector<long> ei(b.primes.size() + 1, 0);
  GEN X = gen_1;
  mpqs_read_relation(&b.ctx, ei.data(), line, &X);
  GEN prod = ei[1] & 1 ? Z_sub_sword(b.N, 1) : gen_1;
  for (size_t i = 2; i < b.primes.size(); i++)
    for (long k = 0; k < ei[i]; k++) prod = Z_mod(Z_mul_uword(b.primes[i], prod), b.N);
  bool ok = Z_equal(Z_mod(Z_sqr(X), b.N), prod);
  avma = av;
  return ok ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << line;
}

TEST_F(RelFiles, SortKeepsOneCopyInKeyOrder) {
  std::string p = copy("sort_in", "LPNEW");
  // duplicates dropped; equal saturated keys fall back to the whole line; a
  // line longer than the read buffer survives whole
  EXPECT_EQ(mpqs_sort_file(p.c_str()), 6);
  EXPECT_EQ(slurp(p), slurp(fixture_dir() + "sort_out"));
  spit(p, "");
  EXPECT_EQ(mpqs_sort_file(p.c_str()), 0);
  EXPECT_EQ(slurp(p), "");
}

TEST_F(RelFiles, TruncatedFileIsAnError) {
  std::string p = copy("truncated", "FNEW");
  EXPECT_VESK_ERROR(mpqs_sort_file(p.c_str()), e_MISC);
}

TEST_F(RelFiles, LineComparator) {
  struct cmp_case {
    const char *a, *b;
    long want;
  };
  const cmp_case cases[] = {
      {"9 @ 1", "10 @ 1", -1},                       // by number, not by text
      {"10 @ 1", "10 @ 2", -1},                      // then by the whole line
      {"10 @ 1", "10 @ 1", 0},
      {"2147483648 @ 1", "2147483647 @ 1", 1},       // the word's edge
      {"99999999999 @ 1", "2147483648 @ 1", 1},      // both saturated: the text
      {"12345678901234567890 @ 1", "99999999999 @ 1", -1},
  };
  for (const cmp_case& c : cases) {
    EXPECT_EQ(mpqs_compare_lines(c.a, c.b), c.want) << c.a << " | " << c.b;
    EXPECT_EQ(mpqs_compare_lines(c.b, c.a), -c.want) << c.b << " | " << c.a;
  }
}

TEST_F(RelFiles, MergeDropsDuplicatesAndGroupsLargePrimes) {
  std::string old_p = copy("merge_old", "LPREL"), new_p = copy("merge_new", "LPNEW"), tmp = path("LPTMP"),
              comb_p = path("COMB");
  FILE* comb = std::fopen(comb_p.c_str(), "w");
  ASSERT_TRUE(comb);
  // the group of 7 spans both files: two lines beyond its first
  EXPECT_EQ(mpqs_merge_files(old_p.c_str(), new_p.c_str(), tmp.c_str(), comb), 2);
  std::fclose(comb);
  EXPECT_EQ(slurp(old_p), slurp(fixture_dir() + "merge_out"));
  EXPECT_EQ(slurp(comb_p), slurp(fixture_dir() + "merge_comb"));
  struct stat st;
  EXPECT_NE(stat(tmp.c_str(), &st), 0);  // renamed onto the old file
  // without COMB: the number of merged lines
  copy("merge_old", "FREL");
  copy("merge_new", "FNEW");
  EXPECT_EQ(mpqs_merge_files(path("FREL").c_str(), path("FNEW").c_str(), tmp.c_str(), nullptr), 6);
}

TEST_F(RelFiles, MergeWithEmptyFiles) {
  std::string tmp = path("LPTMP");
  // an empty new file copies the old one, and nothing combines
  std::string old_p = copy("merge_old", "LPREL");
  spit(path("LPNEW"), "");
  FILE* comb = std::fopen(path("COMB").c_str(), "w");
  EXPECT_EQ(mpqs_merge_files(old_p.c_str(), path("LPNEW").c_str(), tmp.c_str(), comb), 0);
  std::fclose(comb);
  EXPECT_EQ(slurp(old_p), slurp(fixture_dir() + "merge_old"));
  EXPECT_EQ(slurp(path("COMB")), "");
  // an empty old file takes the new one, grouped within itself
  spit(old_p, "");
  copy("merge_new", "LPNEW");
  comb = std::fopen(path("COMB").c_str(), "w");
  EXPECT_EQ(mpqs_merge_files(old_p.c_str(), path("LPNEW").c_str(), tmp.c_str(), comb), 1);
  std::fclose(comb);
  EXPECT_EQ(slurp(old_p), slurp(fixture_dir() + "merge_new"));
  EXPECT_EQ(slurp(path("COMB")), "7 @ 19 : 1 2 0\n7 @ 23 : 1 2 0\n");
}

TEST_F(RelFiles, PythonRelationsHold) {
  python_base b;
  load_base(&b);
  std::ifstream in(fixture_dir() + "FREL");
  long n = 0;
  for (std::string line; std::getline(in, line); n++) EXPECT_TRUE(relation_holds(b, line.c_str()));
  EXPECT_EQ(n, 170);
}

TEST_F(RelFiles, CombinedRelationsHold) {
  python_base b;
  load_base(&b);
  FILE* comb = std::fopen((fixture_dir() + "COMB").c_str(), "r");
  FILE* out = std::fopen(path("FNEW").c_str(), "w");
  ASSERT_TRUE(comb && out);
  GEN factor;
  long n = mpqs_combine_partials(&b.ctx, comb, out, &factor);
  std::fclose(comb);
  std::fclose(out);
  EXPECT_EQ(factor, nullptr);
  // one combined relation per line of a group beyond its pivot
  std::ifstream groups(fixture_dir() + "COMB");
  long lines = 0, keys = 0;
  std::string last;
  for (std::string line; std::getline(groups, line); lines++) {
    std::string key = line.substr(0, line.find(' '));
    if (key != last) keys++;
    last = key;
  }
  EXPECT_EQ(n, lines - keys);
  std::ifstream in(path("FNEW"));
  long m = 0;
  for (std::string line; std::getline(in, line); m++) {
    EXPECT_TRUE(relation_holds(b, line.c_str()));
    // Y was reduced to at most N / 2
    GEN Y = int_from_dec(line.substr(0, line.find(' ')).c_str());
    EXPECT_LE(Z_cmp(Z_shift(Y, 1), b.N), 0);
  }
  EXPECT_EQ(m, n);
}

// A large prime sharing a factor with N ends the combination with it.
TEST_F(RelFiles, CombiningFindsAFactorOfN) {
  python_base b;
  load_base(&b);
  std::string P = testsupport::int_to_dec(b.P);
  spit(path("COMB"), P + " @ 5 : 1 2 0\n" + P + " @ 7 : 1 2 0\n");
  FILE* comb = std::fopen(path("COMB").c_str(), "r");
  FILE* out = std::fopen(path("FNEW").c_str(), "w");
  GEN factor;
  EXPECT_EQ(mpqs_combine_partials(&b.ctx, comb, out, &factor), 0);
  std::fclose(comb);
  std::fclose(out);
  ASSERT_TRUE(factor);
  EXPECT_TRUE(Z_equal(factor, b.P));
}

TEST_F(RelFiles, GaussSplitsN) {
  python_base b;
  load_base(&b);
  FILE* frel = std::fopen((fixture_dir() + "FREL").c_str(), "r");
  GEN r = mpqs_solve_linear_system(&b.ctx, frel, 170);
  std::fclose(frel);
  ASSERT_TRUE(r);
  ASSERT_EQ(lg(r), 7);
  GEN f1 = comp(r, 1), f2 = comp(r, 4);
  EXPECT_TRUE((Z_equal(f1, b.P) && Z_equal(f2, b.Q)) || (Z_equal(f1, b.Q) && Z_equal(f2, b.P)));
  EXPECT_TRUE(Z_equal_sword(1, comp(r, 2)) && Z_equal_sword(1, comp(r, 5)));
  EXPECT_EQ(comp(r, 3), nullptr);  // primes are "unknown", not composite
}

TEST_F(RelFiles, RelationCountMismatchPanics) {
  python_base b;
  load_base(&b);
  for (long n : {169L, 171L}) {
    FILE* frel = std::fopen((fixture_dir() + "FREL").c_str(), "r");
    EXPECT_VESK_ERROR(mpqs_solve_linear_system(&b.ctx, frel, n), e_MISC);
    std::fclose(frel);
  }
}

// Fewer relations than primes, all independent: no dependency, no result.
TEST_F(RelFiles, RankZeroKernelGivesNothing) {
  python_base b;
  load_base(&b);
  spit(path("FREL"), slurp(fixture_dir() + "FREL").substr(0, 0));
  std::string two;
  {
    std::ifstream in(fixture_dir() + "FREL");
    std::string l1, l2;
    std::getline(in, l1);
    std::getline(in, l2);
    two = l1 + "\n" + l2 + "\n";
  }
  spit(path("FREL"), two);
  FILE* frel = std::fopen(path("FREL").c_str(), "r");
  EXPECT_EQ(mpqs_solve_linear_system(&b.ctx, frel, 2), nullptr);
  std::fclose(frel);
}

TEST_F(RelFiles, SplitPower) {
  struct power_case {
    const char* x;
    bool decided;
    long e;
    const char* root;
  };
  const power_case cases[] = {
      {"1000000007", true, 1, "1000000007"},
      {"1000000014000000049", true, 2, "1000000007"},           // a square
      {"1000000021000000147000000343", true, 3, "1000000007"},  // a cube
      {"4844156483581198523", true, 7, "467"},                   // 467^7
      {"1000000016000000063", false, 1, nullptr},                // 1000000007 * 1000000009
  };
  for (const power_case& c : cases) {
    long e = 0;
    GEN root = nullptr;
    bool d = mpqs_split_power(int_from_dec(c.x), &e, &root);
    EXPECT_EQ(d, c.decided) << c.x;
    if (d) {
      EXPECT_EQ(e, c.e) << c.x;
      EXPECT_TRUE(Z_equal(root, int_from_dec(c.root))) << c.x;
    }
  }
}

// Relation files are never opened through a symbolic link.
TEST_F(RelFiles, FilesRefuseSymbolicLinks) {
  std::string target = path("target"), link = path("FREL");
  spit(target, "secret\n");
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  EXPECT_VESK_ERROR(mpqs_file_open(link.c_str(), "r"), e_MISC);
  // writing replaces the link by a fresh file and leaves the target alone
  veskFILE* f = mpqs_file_open(link.c_str(), "w");
  file_close(f);
  struct stat st;
  ASSERT_EQ(lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(slurp(target), "secret\n");
}

}  // namespace
