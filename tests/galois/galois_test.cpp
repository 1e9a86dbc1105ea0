// Partitions, the Galois tables and their readers, the cycle-type lists and
// the built-in invariants.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "galois/galois_local.h"
#include "kernel/int.h"
#include "kernel/real.h"
#include "tests/support/support.h"

using namespace vesk;
using testsupport::error_output;
using testsupport::eval_text;
using testsupport::text_of;

#include "builtin_subgroups.inc"

namespace {

struct GaloisTest : testsupport::StackTest {};

TEST_F(GaloisTest, Partitions) {
  EXPECT_EQ(text_of(partitions(4)),
            "[Vecsmall([1, 1, 1, 1]), Vecsmall([2, 1, 1]), Vecsmall([2, 2]), Vecsmall([3, 1]), Vecsmall([4])]");
  EXPECT_EQ(text_of(partitions(0)), "[Vecsmall([])]");
  EXPECT_EQ(lg(partitions(8)) - 1, 22);
  EXPECT_EQ(lg(partitions(10)) - 1, 42);
  EXPECT_EQ(lg(partitions(11)) - 1, 56);
  EXPECT_VESK_ERROR(partitions(-1), e_MISC);
}

// The signed counts in front of the lists: negative for the groups inside
// the alternating group.
TEST_F(GaloisTest, CycleTypeLists) {
  auto evens = [](long n, long last) {
    std::string s;
    for (long k = 1; k <= last; k++)
      if (galois_cycle_types(n, k)[0] < 0) s += std::to_string(k) + " ";
    return s;
  };
  EXPECT_EQ(evens(8, 48), "2 3 4 5 9 10 11 12 13 14 18 19 20 22 24 25 29 32 33 34 36 37 39 41 42 45 48 ");
  EXPECT_EQ(evens(9, 32), "1 2 3 5 6 7 9 10 11 14 17 21 23 25 27 30 32 ");
  EXPECT_EQ(evens(10, 44), "7 8 15 18 24 26 28 31 34 37 42 44 ");
  const short* c8 = galois_cycle_types(8, 1);
  EXPECT_EQ(std::vector<short>(c8, c8 + 5), (std::vector<short>{4, 1, 5, 15, 22}));
  const short* c9 = galois_cycle_types(9, 1);
  EXPECT_EQ(std::vector<short>(c9, c9 + 4), (std::vector<short>{-3, 1, 12, 30}));
  EXPECT_EQ(galois_cycle_types(9, 31)[0], 19);
  EXPECT_EQ(galois_cycle_types(10, 44)[0], -22);
  EXPECT_EQ(galois_cycle_types(10, 45), nullptr);
}

// n random complex numbers of 4 words.
static void random_points(GEN* x, long n) {
  for (long i = 1; i <= n; i++) {
    GEN re = real_from_word((long)random_bits(16) - 32768, 4);
    GEN im = real_from_word((long)random_bits(16) - 32768, 4);
    x[i] = make_complex(gmul2n(re, -14), gmul2n(im, -14));
  }
}

// Each built-in invariant is fixed by its subgroup and moved by every coset
// representative of the table, so that it tells the cosets apart.
TEST_F(GaloisTest, BuiltinInvariants) {
  for (const auto& c : builtin_cases) {
    SCOPED_TRACE(std::to_string(c.n) + ": " + std::to_string(c.N1) + "," + std::to_string(c.N2));
    const ulong av = avma;
    gal.n = c.n;
    GEN x[12], y[12];
    random_points(x, c.n);
    GEN v = builtin_invariant(c.n, c.N1, c.N2, x);
    ASSERT_NE(v, nullptr);
    for (long g = 0; g < c.ngens; g++) {
      for (long i = 1; i <= c.n; i++) y[i] = x[c.gens[g][i - 1]];
      EXPECT_LT(gexpo(gminus(builtin_invariant(c.n, c.N1, c.N2, y), v)), gexpo(v) - 40);
    }
    galois_cosets B;
    galdata_cosets(B, c.N1, c.N2);
    GEN vals = alloc_typed((ulong)B.m + 1, t_VEC);
    for (long b = 0; b < B.m; b++) {
      for (long i = 1; i <= c.n; i++) y[i] = x[B.p[b][i]];
      const ulong av2 = avma;
      vals[b + 1] = (long)gerepile_copy(av2, builtin_invariant(c.n, c.N1, c.N2, y));
    }
    long close = 0;
    for (long a = 1; a <= B.m; a++)
      for (long b = a + 1; b <= B.m; b++) {
        const ulong av3 = avma;
        close += gexpo(gminus(comp(vals, a), comp(vals, b))) <= gexpo(v) - 40;
        avma = av3;
      }
    EXPECT_EQ(close, 0);
    avma = av;
  }
  EXPECT_EQ(builtin_invariant(10, 45, 44, nullptr), nullptr);
  EXPECT_EQ(builtin_invariant(11, 7, 6, nullptr), nullptr);
}

// A data directory of our own for the readers' errors.
struct DataDirTest : GaloisTest {
  char dir[64] = "/tmp/galtestXXXXXX";
  char* saved = nullptr;
  void SetUp() override {
    GaloisTest::SetUp();
    ASSERT_NE(mkdtemp(dir), nullptr);
    ASSERT_EQ(mkdir((std::string(dir) + "/galdata").c_str(), 0700), 0);
    saved = datadir_name;
    datadir_name = vesk_strdup(dir);
  }
  void TearDown() override {
    vesk_free(datadir_name);
    datadir_name = saved;
    std::string cmd = std::string("rm -rf ") + dir;
    EXPECT_EQ(system(cmd.c_str()), 0);
    GaloisTest::TearDown();
  }
  void put(const char* name, const std::string& body) {
    std::string p = std::string(dir) + "/galdata/" + name;
    FILE* f = fopen(p.c_str(), "w");
    ASSERT_NE(f, nullptr);
    fputs(body.c_str(), f);
    fclose(f);
  }
};

TEST_F(DataDirTest, CosetFiles) {
  gal.n = 8;
  put("COS8_2_1", "8 00000212345678" "21436587");
  galois_cosets B;
  galdata_cosets(B, 2, 1);
  ASSERT_EQ(B.m, 2);
  EXPECT_EQ(B.p[1][0], 8);
  EXPECT_EQ(B.p[1][1], 2);
  EXPECT_EQ(B.p[1][8], 7);
  // a byte that is not a base-62 digit, an image past the degree, a body
  // shorter than its count, a missing file
  put("COS8_3_1", "8 00000112345-78");
  put("COS8_4_1", "8 00000112345698");
  put("COS8_5_1", "8 0000021234567");
  for (long N1 : {3, 4, 5, 6}) {
    galois_cosets C;
    EXPECT_VESK_ERROR(galdata_cosets(C, N1, 1), e_MISC);
  }
  bool raised = false;
  std::string out = error_output([] { galois_cosets C; galdata_cosets(C, 6, 1); }, &raised);
  EXPECT_TRUE(raised);
  EXPECT_NE(out.find("galois files not available"), std::string::npos) << out;
  EXPECT_NE(out.find("/galdata/COS8_6_1"), std::string::npos) << out;
  out = error_output([] { galois_cosets C; galdata_cosets(C, 3, 1); }, &raised);
  EXPECT_NE(out.find("incorrect value in bin()"), std::string::npos) << out;
}

TEST_F(DataDirTest, MonomialFiles) {
  gal.n = 8;
  put("RES8_2_1", "00002002" "1234");
  galois_monomials R;
  galdata_monomials(R, 2, 1);
  EXPECT_EQ(R.m, 2);
  EXPECT_EQ(R.k, 2);
  EXPECT_EQ(R.pos[3 + 2], 4);
  put("RES8_3_1", "000x2002" "1234");
  galois_monomials S;
  EXPECT_VESK_ERROR(galdata_monomials(S, 3, 1), e_MISC);
}

TEST_F(DataDirTest, NameFiles) {
  put("NAM8", "[\"a\", \"b \\\"c\\\"\"]\n");
  EXPECT_EQ(std::string((const char*)(galois_group_name(8, 2) + 1)), "b \"c\"");
  EXPECT_VESK_ERROR(galois_group_name(8, 3), e_MISC);
  // not a vector of texts: refused, never evaluated
  put("NAM9", "print(\"x\"); [\"a\"]");
  EXPECT_VESK_ERROR(galois_group_name(9, 1), e_MISC);
  put("NAM10", "[\"a\", 3]");
  EXPECT_VESK_ERROR(galois_group_name(10, 1), e_MISC);
  // a missing file is a warning and an empty name
  EXPECT_EQ(text_of(galois_group_name(11, 1)), "");
}

// Without tables, an octic that the prime patterns do not decide names the
// first coset file it needs; one that they decide needs no table.
TEST_F(DataDirTest, PolgaloisWithoutTables) {
  EXPECT_EQ(eval_text("polgalois(x^8-2)"), "error 8");
  bool raised = false;
  std::string out = error_output([] {
    polgalois(testsupport::pol_of({int_from_word(-2), gen_0, gen_0, gen_0, gen_0, gen_0, gen_0, gen_0, gen_1}), 5);
  }, &raised);
  EXPECT_TRUE(raised);
  EXPECT_NE(out.find("[missing " + std::string(dir) + "/galdata/COS8_50_47]"), std::string::npos) << out;
  EXPECT_EQ(eval_text("polgalois(x^8-x-1)"), "[40320, -1, 50, \"\"]");
  EXPECT_EQ(eval_text("polgalois(x^11-x-1)"), "[39916800, -1, 8, \"\"]");
}

}  // namespace
