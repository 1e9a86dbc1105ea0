// Norm equations: the record of rnfisnorminit, the flags of rnfisnorm and
// their warning, the cap of the prime walk, and the errors.  The values of
// the answers are checked against x = N(a) b in tests/wq/sunit_normeq.wq
// and against the arithmetic of norms in tests/oracle/test_sunit_norms.py.
#include <gtest/gtest.h>

#include <string>

#include "classgroup/classgroup.h"
#include "generic/generic.h"
#include "kernel/int.h"
#include "interpreter/interpreter.h"
#include "numberfield/numberfield.h"
#include "runtime/runtime.h"
#include "tests/support/support.h"

using namespace vesk;


namespace {

struct NormEq : testsupport::StackTest {};

GEN E(const char* t) { return eval_filtered(t); }

TEST_F(NormEq, Record) {
  GEN T = rnfisnorminit(E("y^2+1"), E("x^3-2"), 2);
  ASSERT_EQ(typ(T), t_VEC);
  ASSERT_EQ(lg(T), NORMEQ_LEN + 1);
  EXPECT_EQ(nf_get_degree(bnf_get_nf(normeq_get_bnf(T))), 2);
  EXPECT_EQ(nf_get_degree(bnf_get_nf(normeq_get_bnfabs(T))), 6);
  EXPECT_EQ(testsupport::text_of(normeq_get_relpol(T)), "x^3 - 2");
  // not Galois: the primes of the relative discriminant -108 are in S
  EXPECT_EQ(testsupport::text_of(normeq_get_galois(T)), "0");
  GEN M = normeq_get_M(T);
  EXPECT_EQ(testsupport::text_of(Z_mod(M, int_from_word(6))), "0");
  // S1 and S2 hold the primes of K and of L above the primes of M
  long n1 = 0, n2 = 0;
  for (long i = 1; i < lg(normeq_get_S1(T)); i++) n1 += gtestzero(Z_mod(M, pr_get_p(comp(normeq_get_S1(T), i)))) ? 1 : 0;
  for (long i = 1; i < lg(normeq_get_S2(T)); i++) n2 += gtestzero(Z_mod(M, pr_get_p(comp(normeq_get_S2(T), i)))) ? 1 : 0;
  EXPECT_EQ(n1, lg(normeq_get_S1(T)) - 1);
  EXPECT_EQ(n2, lg(normeq_get_S2(T)) - 1);
  EXPECT_GT(n1, 0);
}

TEST_F(NormEq, FlagsOfTheSolver) {
  // x = N(a) b for every flag, the primes up to 30 or those of 77 added
  const char* texts[] = {
      "T=rnfisnorminit(y^2+1,x^3-2); w=Mod(y,y^2+1); r=rnfisnorm(T,3+w,30); norm(Mod(r[1],x^3-2))*r[2]==3+w",
      "T=rnfisnorminit(y^2+1,x^3-2); w=Mod(y,y^2+1); r=rnfisnorm(T,5,-77); norm(Mod(r[1],x^3-2))*r[2]==5",
      "K=bnfinit(y^3-2); r=bnfisnorm(K,11,20); norm(Mod(r[1],K.pol))*r[2]==11",
  };
  for (const char* t : texts) EXPECT_EQ(testsupport::eval_text(t), "1") << t;
}

TEST_F(NormEq, UselessFlagWarns) {
  GEN T = rnfisnorminit(E("y"), E("x^2+1"), 2);
  std::string out = testsupport::error_output([&] { rnfisnorm(T, int_from_word(5), 10); });
  EXPECT_NE(out.find("useless flag in rnfisnorm: the extension is Galois"), std::string::npos) << out;
  out = testsupport::error_output([&] { rnfisnorm(T, int_from_word(5), 0); });
  EXPECT_EQ(out.find("useless flag"), std::string::npos) << out;
}

TEST_F(NormEq, Errors) {
  GEN T = rnfisnorminit(E("y"), E("x^2+1"), 2);
  EXPECT_VESK_ERROR(rnfisnorminit(E("y^2+1"), E("2*x^2-3"), 2), e_IMPL);
  EXPECT_VESK_ERROR(rnfisnorminit(E("x^2+1"), E("y^2-3"), 2), e_MISC);
  EXPECT_VESK_ERROR(rnfisnorminit(E("y^2+1"), E("x^2-3"), 3), e_FLAG);
  EXPECT_VESK_ERROR(rnfisnorminit(E("y^2+1"), E("x^2-3"), -1), e_FLAG);
  EXPECT_VESK_ERROR(rnfisnorm(E("[1,2]"), gen_1, 0), e_MISC);
  EXPECT_VESK_ERROR(rnfisnorm(E("vector(8)"), gen_1, 0), e_TYPE);
  EXPECT_VESK_ERROR(rnfisnorm(T, E("[1,2]"), 0), e_TYPE);
  EXPECT_VESK_ERROR(rnfisnorm(T, E("Mod(x,x^2+1)"), 0), e_MISC);
  // the primes up to the flag must be in the table
  GEN T3 = rnfisnorminit(E("y"), E("x^3-2"), 2);
  EXPECT_VESK_ERROR(rnfisnorm(T3, int_from_word(5), 1L << 30), e_PRIMELIMIT);
  EXPECT_VESK_ERROR(bnfisnorm(E("bnfinit(y^2-2,2)"), int_from_word(7), 1, 4), e_MISC);
}

}  // namespace
