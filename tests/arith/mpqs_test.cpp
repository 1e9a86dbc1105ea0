// The quadratic sieve: balanced semiprimes of 20 to 50 digits split into
// exactly their two primes (drawn with sympy, gen_mpqs_cases.py), products
// of three primes, factor-base primes that divide N, the refusal above 107
// digits, and the temporary directory left empty after a run and after a
// run that an error ends.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "arith/arith.h"
#include "arith/primality.h"
#include "arith/factoring.h"
#include "kernel/kernel.h"
#include "runtime/files.h"
#include "runtime/print.h"
#include "runtime/runtime.h"
#include "tests/support/support.h"

using namespace vesk;
using testsupport::int_from_dec;

namespace {

struct semiprime_case {
  int digits, residue;
  const char *p, *q;
};
struct triple_case {
  const char *p, *q, *r;
};
#include "tests/arith/mpqs_cases.inc"

// A fresh directory for temporary files, named by WQTMPDIR for the test.
struct Mpqs : testsupport::StackTest {
  std::string dir;
  void SetUp() override {
    StackTest::SetUp();
    char tmpl[] = "/tmp/vesk-mpqs-XXXXXX";
    ASSERT_TRUE(mkdtemp(tmpl));
    dir = tmpl;
    setenv("WQTMPDIR", dir.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("WQTMPDIR");
    EXPECT_EQ(entries(), 0) << "left in " << dir;
    std::string cmd = "rm -rf '" + dir + "'";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    StackTest::TearDown();
  }
  long entries() {
    DIR* d = opendir(dir.c_str());
    if (!d) return -1;
    long n = 0;
    while (dirent* e = readdir(d))
      if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") n++;
    closedir(d);
    return n;
  }
};

// The warnings and traces printed while f runs.
template <class F>
std::string error_text_of(F f) {
  str_buffer buf{};
  str_buffer* saved_buf = cur_strbuf;
  out_sink* saved = err_sink;
  err_sink = &sink_string;
  cur_strbuf = &buf;
  f();
  err_sink = saved;
  cur_strbuf = saved_buf;
  std::string s = buf.text ? buf.text : "";
  if (buf.text) vesk_free(buf.text);
  return s;
}

// The factors of a result: a factor, or a fragment of triples.
::testing::AssertionResult splits_into(GEN r, GEN n, std::initializer_list<GEN> primes) {
  if (!r) return ::testing::AssertionFailure() << "nothing found";
  if (typ(r) == t_INT) {
    GEN q = nullptr;
    if (Z_equal_sword(1, r) || Z_equal(r, n) || !Z_divides(n, r, &q))
      return ::testing::AssertionFailure() << "not a proper divisor";
    return ::testing::AssertionSuccess();
  }
  if (typ(r) != t_VEC || (lg(r) - 1) % 3) return ::testing::AssertionFailure() << "not a fragment";
  GEN prod = gen_1;
  for (long i = 1; i < lg(r); i += 3) {
    GEN f = comp(r, i), c = comp(r, i + 2);
    long e = int_to_word(comp(r, i + 1));
    bool prime = false;
    for (GEN p : primes) prime |= Z_equal(f, p);
    if (c == gen_0 && prime) return ::testing::AssertionFailure() << "a prime marked composite";
    if (!c && !prime && e == 1) return ::testing::AssertionFailure() << "a composite left undecided";
    for (long k = 0; k < e; k++) prod = Z_mul(prod, f);
  }
  if (!Z_equal(prod, n)) return ::testing::AssertionFailure() << "factors do not multiply to n";
  return ::testing::AssertionSuccess();
}

TEST_F(Mpqs, SemiprimesSplitIntoTheirPrimes) {
  for (const semiprime_case& c : semiprime_cases) {
    ulong av = avma;
    GEN p = int_from_dec(c.p), q = int_from_dec(c.q), n = Z_mul(p, q);
    ASSERT_EQ((long)Z_mod_word(n, 4), c.residue);
    GEN r = mpqs(n);
    ASSERT_TRUE(r) << c.digits << " digits";
    ASSERT_EQ(typ(r), t_VEC) << c.digits;
    ASSERT_EQ(lg(r), 7) << c.digits;
    GEN f1 = comp(r, 1), f2 = comp(r, 4);
    EXPECT_TRUE((Z_equal(f1, p) && Z_equal(f2, q)) || (Z_equal(f1, q) && Z_equal(f2, p))) << c.p;
    EXPECT_TRUE(Z_equal_sword(1, comp(r, 2)) && Z_equal_sword(1, comp(r, 5)));
    avma = av;
  }
}

// The multiplier k has k = N (mod 4), so that kN = 1 (mod 4): 1 or 5 for
// N = 1, and 3, 7 or 11 for N = 3 (read from the trace of debug level 5).
TEST_F(Mpqs, MultiplierMatchesNModulo4) {
  for (const semiprime_case& c : semiprime_cases) {
    if (c.digits > 30) continue;
    ulong av = avma;
    GEN n = Z_mul(int_from_dec(c.p), int_from_dec(c.q));
    std::string text = error_text_of([&] {
      long saved = debug_level;
      debug_level = 5;
      mpqs(n);
      debug_level = saved;
    });
    size_t at = text.find("MPQS: found multiplier ");
    ASSERT_NE(at, std::string::npos);
    long k = std::atol(text.c_str() + at + 23);
    EXPECT_EQ(k % 4, c.residue) << c.p;
    EXPECT_TRUE(k == 1 || k == 3 || k == 5 || k == 7 || k == 11) << k;
    avma = av;
  }
}

TEST_F(Mpqs, ThreePrimeProducts) {
  for (const triple_case& c : triple_cases) {
    ulong av = avma;
    GEN p = int_from_dec(c.p), q = int_from_dec(c.q), r = int_from_dec(c.r);
    GEN n = Z_mul(Z_mul(p, q), r);
    EXPECT_TRUE(splits_into(mpqs(n), n, {p, q, r})) << c.p;
    avma = av;
  }
}

// A prime of N in the factor base is returned at once, also one past the
// end of the system prime table (the factor base then comes from the
// auxiliary table).
TEST_F(Mpqs, FactorBasePrimeDividingN) {
  GEN p = int_from_dec(above_table_p), n = Z_mul(p, int_from_dec(above_table_q));
  GEN r = mpqs(n);
  ASSERT_TRUE(r);
  EXPECT_TRUE(Z_equal(r, p));
  GEN small = int_from_dec("1009");
  r = mpqs(Z_mul(small, int_from_dec(above_table_q)));
  ASSERT_TRUE(r);
  EXPECT_TRUE(Z_equal(r, small));
}

TEST_F(Mpqs, RefusesMoreThan107Digits) {
  GEN n = Z_add_sword(Z_mul(Z_pow2(355), gen_1), 1);  // 2^355 + 1 has 107 digits
  GEN big = Z_mul_uword(11, n);                       // 108 digits
  ASSERT_EQ(testsupport::int_to_dec(big).size(), 108u);
  GEN r = gen_1;
  std::string text = error_text_of([&] { r = mpqs(big); });
  EXPECT_EQ(r, nullptr);
  EXPECT_NE(text.find("MPQS: number too big to be factored with MPQS,\n\tgiving up"), std::string::npos) << text;
}

// An error in the middle of a run (here an interrupt once the first sort
// point has filled FREL) leaves no file or directory behind; while the run
// lasts, its directory is private.
std::string run_dir;
bool saw_private_dir;
void interrupt_after_first_sort() {
  struct stat st;
  std::string frel = run_dir + "/MPQS.wqa/FREL";
  if (!stat(frel.c_str(), &st) && st.st_size > 0) {
    struct stat d;
    saw_private_dir = !stat((run_dir + "/MPQS.wqa").c_str(), &d) && (d.st_mode & 0777) == 0700 &&
                      (st.st_mode & 0777) == 0600;
    vesk_error(e_MISC, "interrupted for the test");
  }
  pending_interrupts = 1;  // look again at the next allocation
}

TEST_F(Mpqs, InterruptedRunLeavesNothing) {
  const semiprime_case& c = semiprime_cases[6];  // 40 digits
  GEN n = Z_mul(int_from_dec(c.p), int_from_dec(c.q));
  run_dir = dir;
  saw_private_dir = false;
  void (*saved)() = interrupt_callback;
  veskFILE* files_before = files_newest;
  interrupt_callback = interrupt_after_first_sort;
  pending_interrupts = 1;
  EXPECT_EQ(error_of([&] { mpqs(n); }), e_MISC);
  interrupt_callback = saved;
  pending_interrupts = 0;
  EXPECT_TRUE(saw_private_dir);
  EXPECT_EQ(files_newest, files_before);
  EXPECT_EQ(entries(), 0);
  // and the next run goes through as a clean one would
  EXPECT_TRUE(mpqs(n));
}

// The fixed directory name of an earlier run is taken: this run uses
// another name and leaves the one it found alone.
TEST_F(Mpqs, ExistingDirectoryIsNotShared) {
  std::string taken = dir + "/MPQS.wqa";
  ASSERT_EQ(mkdir(taken.c_str(), 0700), 0);
  const semiprime_case& c = semiprime_cases[2];
  GEN n = Z_mul(int_from_dec(c.p), int_from_dec(c.q));
  EXPECT_TRUE(mpqs(n));
  EXPECT_EQ(entries(), 1);
  EXPECT_EQ(rmdir(taken.c_str()), 0);
}

}  // namespace
