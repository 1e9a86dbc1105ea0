// The zeta record's layout and the texts of the errors of the Dedekind zeta
// commands, which the entries do not show.
#include "interpreter/interpreter.h"
#include "numberfield/numberfield.h"
#include "runtime/runtime.h"
#include "transcendental/transcendental.h"
#include "tests/support/support.h"

namespace {

using namespace vesk;
using testsupport::StackTest;
using testsupport::text_of;

GEN wq(const char* s) { return eval_filtered(s); }

// The bound itself is reached: in Q(i) the inert 3 has norm 9 and the split
// 5 two primes of norm 5; a bound of 1 keeps a(1) alone.
TEST_F(StackTest, CoefficientsUpToTheBound) {
  GEN nf = wq("nfinit(y^2 + 1)");
  struct {
    long N, last;
  } cases[] = {{1, 1}, {5, 2}, {9, 1}, {25, 3}};
  for (const auto& c : cases) {
    long* a = dirzetak_coeffs(nf, c.N);
    heap_block_guard g(a);
    EXPECT_EQ(a[1], 1) << c.N;
    EXPECT_EQ(a[c.N], c.last) << c.N;
  }
}

TEST_F(StackTest, RecordLayout) {
  GEN z = wq("zetakinit(y^3 - y - 1)");
  ASSERT_EQ(typ(z), t_VEC);
  ASSERT_EQ(lg(z), ZETAK_LENGTH);
  GEN data = zetak_get_data(z);
  EXPECT_EQ(text_of(comp(data, ZETAKDATA_R1)), "1");
  EXPECT_EQ(text_of(comp(data, ZETAKDATA_R2)), "1");
  long i0 = int_to_word(comp(data, ZETAKDATA_I0));
  EXPECT_EQ(i0 % 2, 0);
  EXPECT_GE(i0, 2);
  EXPECT_LE(i0, ZETA_MAX_POLES);
  GEN a = zetak_get_coeffs(z);
  ASSERT_EQ(typ(a), t_VECSMALL);
  long N0 = lg(a) - 1;
  // the coefficients are those of dirzetak, the columns and logarithms
  // follow them: exact zeros where a(m) = 0
  GEN want = dirzetak(bnf_get_nf(zetak_get_bnf(z)), int_from_word(N0));
  GEN cols = zetak_get_cols(z), logs = zetak_get_logs(z);
  ASSERT_EQ(lg(cols), N0 + 1);
  ASSERT_EQ(lg(logs), N0 + 1);
  EXPECT_TRUE(gtestexact0(comp(logs, 1)));
  for (long m = 1; m <= N0; m++) {
    EXPECT_EQ(a[m], int_to_word(comp(want, m))) << m;
    GEN col = comp(cols, m);
    ASSERT_EQ(lg(col), 4) << m;
    EXPECT_EQ(a[m], int_to_word(comp(col, 1))) << m;
    EXPECT_EQ(gtestexact0(col), a[m] == 0) << m;
    if (m > 1) {
      EXPECT_EQ(gtestexact0(comp(logs, m)), a[m] == 0) << m;
    }
  }
  GEN D = zetak_get_corr(z), polar = zetak_get_polar(z);
  ASSERT_EQ(lg(D), 3);
  EXPECT_EQ(lg(comp(D, 1)), i0 + 1);
  ASSERT_EQ(lg(polar), i0 + 1);
  // G = Gamma(s/2) Gamma(s) has a pole of order 2 at 0 with leading
  // coefficient 2, and of order r2 = 1 at -1, where its leading coefficient
  // is Gamma(-1/2) Res(Gamma, -1) = (-2 sqrt pi)(-1)
  GEN two_sqrt_pi = gmul2n(gsqrt(Pi(8), 8), 1);
  EXPECT_LT(gexpo(gminus(comp(comp(polar, 1), 3), gen_2)), -150);
  EXPECT_TRUE(gtestexact0(comp(comp(polar, 2), 3)));
  EXPECT_LT(gexpo(gminus(comp(comp(polar, 2), 2), two_sqrt_pi)), -150);
}

TEST_F(StackTest, ErrorTexts) {
  struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"dirzetak(nfinit(y^2+1), 1/2)", "not an integer type in dirzetak"},
      {"dirzetak(nfinit(y^2+1), 2^31)", "too many terms in dirzetak"},
      {"dirzetak(y^2+1, 3)", "please apply nfinit first"},
      {"zetak(zetakinit(y^2+1), 1)", "s = 1 is a pole (gzetakall)"},
      {"zetak(zetakinit(y^2+1), 1.0 + 0.*I)", "s = 1 is a pole (gzetakall)"},
      {"zetak(zetakinit(y^2+1), 0, 1)", "s = 0 is a pole (gzetakall)"},
      {"zetak(zetakinit(y), 0., 2)", "s = 0 is a pole (gzetakall)"},
      {"zetak(zetakinit(y^2+1), Mod(1,3))", "incorrect type in gzetakall"},
      {"zetak(nfinit(y^2+1), 2)", "not a zeta number field in zetakall"},
      {"zetak(vector(9), 2)", "not a zeta number field in zetakall"},
      {"zetak([[1,0,4,0],1,Mat([1,1]),1,1.0,1,1,Vecsmall([1]),[0]], 2)",
       "not a zeta number field in zetakall"},
      {"default(realprecision, 100); zetakinit(y)", "precision too high in initzeta"},
  };
  for (const auto& c : cases) {
    bool raised = false;
    std::string out = testsupport::error_output([&] { wq(c.text); }, &raised);
    EXPECT_TRUE(raised) << c.text;
    EXPECT_NE(out.find(c.message), std::string::npos) << c.text << ": " << out;
  }
  wq("default(realprecision, 28)");
}

}  // namespace
