// Signs at real places and archimedean parts: zsigne agrees with the sign
// of the element's polynomial evaluated at each real root, factorisation
// matrices add their signs modulo 2, the logarithmic embeddings are the
// logarithms of those values, and the principal ideals take every element
// form and refuse the others.
#include <string>

#include "ideals/ideals.h"
#include "interpreter/interpreter.h"
#include "kernel/int.h"
#include "linalg/linalg.h"
#include "tests/support/support.h"
#include "transcendental/transcendental.h"

namespace {

using namespace vesk;
using testsupport::StackTest;
using testsupport::text_of;

GEN wq(const char* s) { return eval_filtered(s); }
GEN nf_of(const char* pol) { return nfinit0(wq(pol), 0, 5); }

// The sign (0 positive, 1 negative) of x evaluated at the real root r,
// through the polynomial form of x rather than the embedding matrix.
long sign_at_root(GEN nf, GEN x, GEN r) {
  GEN v = poleval(basis_to_pol(nf, x), r);
  return gsigne(v) < 0 ? 1 : 0;
}

GEN all_places(long r1) {
  GEN v = alloc_typed((ulong)r1 + 1, t_VECSMALL);
  for (long i = 1; i <= r1; i++) v[i] = i;
  return v;
}

bool close(GEN a, GEN b) { return gexpo(gminus(a, b)) < -90; }

using SignsTest = StackTest;

TEST_F(SignsTest, MatchTheRealRootsOfTheField) {
  const char* fields[] = {"x^2-2", "x^3-3*x+1", "x^3-2", "x^4-10*x^2+1", "x^5-x-1"};
  for (const char* f : fields) {
    GEN nf = nf_of(f);
    long n = nf_get_degree(nf), r1 = nf_get_r1(nf);
    GEN roots = nf_get_roots(nf);
    for (int t = 0; t < 25; t++) {
      GEN x = alloc_typed((ulong)n + 1, t_COL);
      for (long i = 1; i <= n; i++) x[i] = (long)int_from_word(((t * 7 + i * 13) * (i + t)) % 41 - 20);
      if (gtestzero(x)) continue;
      GEN s = zsigne(nf, x, all_places(r1));
      ASSERT_EQ(lg(s), r1 + 1);
      for (long j = 1; j <= r1; j++)
        EXPECT_EQ(int_to_word(comp(s, j)), sign_at_root(nf, x, comp(roots, j))) << f << " " << text_of(x);
      // A content and the polynomial form do not change the signs.
      EXPECT_EQ(text_of(zsigne(nf, gtimes(wq("7/3"), basis_to_pol(nf, x)), all_places(r1))), text_of(s));
    }
  }
}

TEST_F(SignsTest, PlacesRationalsAndFactorisations) {
  GEN nf = nf_of("x^2-2");
  // 1 - x is negative at sqrt 2 and positive at -sqrt 2.
  GEN x = wq("[1,-1]~"), arch = wq("[1,1]");
  GEN s = zsigne(nf, x, arch);
  GEN roots = nf_get_roots(nf);
  for (long j = 1; j <= 2; j++) EXPECT_EQ(int_to_word(comp(s, j)), sign_at_root(nf, x, comp(roots, j)));
  EXPECT_EQ(text_of(zsigne(nf, x, nullptr)), "[]~");
  EXPECT_EQ(text_of(zsigne(nf, x, wq("[0,0]"))), "[]~");
  EXPECT_EQ(text_of(zsigne(nf, wq("-5/2"), arch)), "[1, 1]~");
  EXPECT_EQ(text_of(zsigne(nf, wq("[3,0]~"), arch)), "[0, 0]~");
  EXPECT_VESK_ERROR(zsigne(nf, gen_0, arch), e_MISC);
  EXPECT_VESK_ERROR(zsigne(nf, wq("[0,0]~"), arch), e_MISC);
  EXPECT_VESK_ERROR(zsigne(nf, x, wq("[0,0,1]")), e_TYPE);  // no third real place
  EXPECT_VESK_ERROR(zsigne(nf, x, wq("3")), e_TYPE);
  // Only the odd exponents count.
  EXPECT_EQ(text_of(zsigne(nf, wq("[[1,-1]~, 2; -1, 3]"), arch)), "[1, 1]~");
  GEN s2 = zsigne(nf, wq("[1,1]~"), arch);
  GEN sum = vec_mod2(gplus(s, s2));
  EXPECT_EQ(text_of(zsigne(nf, wq("[[1,-1]~, 1; [1,1]~, 5]"), arch)), text_of(sum));
  EXPECT_EQ(text_of(zsigne(nf, wq("[[1,-1]~, 2; -3, 4]"), arch)), "[0, 0]~");
  GEN m = zsigns_vecsmall(nf, wq("[[1,-1]~, -1, [1,1]~]"));
  ASSERT_EQ(lg(m), 4);
  EXPECT_EQ(text_of(comp(m, 1)), text_of(s));
  EXPECT_EQ(text_of(comp(m, 2)), "[1, 1]~");
  EXPECT_EQ(text_of(comp(m, 3)), text_of(s2));
}

// Embeddings of one mantissa word cannot give a sign: zsigne refuses,
// get_arch_real answers none.
TEST_F(SignsTest, PrecisionTooLow) {
  GEN nf = nfinit0(wq("x^2-2"), 0, 3);
  GEN x = wq("[1,1]~");
  if (typ(mcoef(nf_get_M(nf), 1, 2)) != t_REAL || lg(mcoef(nf_get_M(nf), 1, 2)) != 3) GTEST_SKIP();
  EXPECT_VESK_ERROR(zsigne(nf, x, wq("[1,1]")), e_PREC);
  GEN emb;
  EXPECT_EQ(get_arch_real(nf, x, &emb, 3), nullptr);
  EXPECT_EQ(text_of(zsigne(nf, wq("-3"), wq("[1,1]"))), "[1, 1]~");
}

TEST_F(SignsTest, ArchimedeanComponentForms) {
  GEN nf = nf_of("x^3-3*x+1");
  EXPECT_EQ(text_of(arch_to_perm(wq("[0,1,1]"))), text_of(make_vecsmall2(2, 3)));
  EXPECT_EQ(lg(arch_to_perm(nullptr)), 1);
  GEN l = make_vecsmall2(2, 3);
  EXPECT_EQ(arch_to_perm(l), l);
  EXPECT_EQ(text_of(arch_normalize(nf, l)), "[0, 1, 1]");
  EXPECT_EQ(text_of(arch_normalize(nf, nullptr)), "[0, 0, 0]");
  EXPECT_VESK_ERROR(arch_normalize(nf, make_vecsmall1(4)), e_TYPE);
  EXPECT_VESK_ERROR(arch_to_perm(wq("[0,1]~")), e_TYPE);
  EXPECT_EQ(text_of(vec_mod2(wq("[3, -2, 0, -7]~"))), "[1, 0, 0, 1]~");
}

TEST_F(SignsTest, LogarithmicEmbeddings) {
  GEN nf = nf_of("x^3-2");  // r1 = 1, r2 = 1
  GEN x = wq("[1,1,0]~"), roots = nf_get_roots(nf);
  GEN a = get_arch(nf, x, 5);
  ASSERT_EQ(lg(a), 3);
  // log(1 + r) at the real root; twice the log at the complex one.
  GEN e1 = gplus(gen_1, comp(roots, 1)), e2 = gplus(gen_1, comp(roots, 2));
  EXPECT_TRUE(close(comp(a, 1), glog(e1, 5)));
  EXPECT_TRUE(close(comp(a, 2), gmul2n(glog(e2, 5), 1)));
  // A fractional column: the log of the content comes off every place.
  GEN half = get_arch(nf, wq("[1/2,1/2,0]~"), 5), l2 = glog(gen_2, 5);
  EXPECT_TRUE(close(comp(half, 1), gminus(comp(a, 1), l2)));
  EXPECT_TRUE(close(comp(half, 2), gminus(comp(a, 2), gmul2n(l2, 1))));
  GEN emb, r = get_arch_real(nf, x, &emb, 5);
  ASSERT_TRUE(r != nullptr);
  EXPECT_EQ(typ(r), t_COL);
  EXPECT_TRUE(close(comp(r, 1), glog(gabs(e1, 5), 5)));
  EXPECT_TRUE(close(comp(r, 2), glog(gnorm(e2), 5)));
  EXPECT_TRUE(close(comp(emb, 2), e2));
  // A factorisation multiplies embeddings and adds logarithms.
  GEN three, l3 = get_arch_real(nf, int_from_word(3), &three, 5);
  EXPECT_EQ(text_of(three), "[3, 3]~");
  GEN emb2, r2 = get_arch_real(nf, wq("[[1,1,0]~, 2; 3, -1]"), &emb2, 5);
  ASSERT_TRUE(r2 != nullptr);
  EXPECT_TRUE(close(r2, gminus(gmul2n(r, 1), l3)));
  EXPECT_TRUE(close(comp(emb2, 1), gquotient(gtimes(e1, e1), int_from_word(3))));
  EXPECT_VESK_ERROR(get_arch_real(nf, gen_0, &emb, 5), e_MISC);
  EXPECT_TRUE(gtestzero(get_arch(nf, wq("matrix(0, 2)"), 5)));
  EXPECT_VESK_ERROR(get_arch(nf, wq("[1,2]~"), 5), e_TYPE);
}

// Polynomials are walked like vectors: coefficient by coefficient.
TEST_F(SignsTest, ArchimedeanPartArithmetic) {
  GEN x = wq("[2, [3, 1/2]~, x+1]"), y = wq("[5, [-1, 4]~, x-1]");
  EXPECT_EQ(text_of(archpart_mul(x, y)), "[10, [-3, 2]~, x - 1]");
  EXPECT_EQ(text_of(archpart_mul(x, x)), "[4, [9, 1/4]~, x + 1]");
  EXPECT_EQ(text_of(archpart_pow(wq("[2, [3, 1/2]~]"), int_from_word(-2))), "[1/4, [1/9, 4]~]");
  EXPECT_VESK_ERROR(archpart_mul(x, wq("[1,2]")), e_TYPE);
}

TEST_F(SignsTest, PrincipalIdealsOfEveryElementForm) {
  GEN nf = nf_of("x^2+1");
  struct Row {
    const char* x;
    const char* want;
  } rows[] = {
      {"3", "Mat([3, 0]~)"},       {"-1/2", "Mat([-1/2, 0]~)"},
      {"x+2", "Mat([2, 1]~)"},     {"Mod(x^3, x^2+1)", "Mat([0, -1]~)"},
      {"[1, 5]~", "Mat([1, 5]~)"}, {"Mat([1, 5]~)", "Mat([1, 5]~)"},
  };
  for (auto& r : rows) EXPECT_TRUE(gtestequal(principalideal(nf, wq(r.x)), wq(r.want))) << r.x;
  EXPECT_VESK_ERROR(principalideal(nf, wq("[1,2,3]~")), e_TYPE);
  EXPECT_VESK_ERROR(principalideal(nf, wq("[1,0;0,1]")), e_TYPE);
  EXPECT_VESK_ERROR(principalideal(nf, wq("[1,2]")), e_TYPE);
  EXPECT_VESK_ERROR(principalideal(nf, wq("Mod(x, x^2+2)")), e_MISC);
  GEN d = principalidele(nf, wq("x+2"), 5);
  EXPECT_TRUE(gtestequal(comp(d, 1), wq("Mat([2, 1]~)")));
  EXPECT_EQ(text_of(comp(d, 2)), text_of(get_arch(nf, wq("[2,1]~"), 5)));
  EXPECT_VESK_ERROR(idealprincipal(wq("x^2+1"), gen_1), e_MISC);
}

}  // namespace
