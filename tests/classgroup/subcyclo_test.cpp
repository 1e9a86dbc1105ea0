// The subfields of cyclotomic fields: the messages of the argument checks,
// and the exact periods against a direct sum in Z[zeta] for fields whose
// coefficients grow past a machine word.
#include <gtest/gtest.h>

#include <string>

#include "classgroup/classgroup.h"
#include "generic/generic.h"
#include "interpreter/interpreter.h"
#include "tests/support/support.h"

using namespace vesk;
using testsupport::StackTest;

namespace {

TEST_F(StackTest, SubcycloArgumentMessages) {
  const testsupport::message_case cases[] = {
      {"galoissubcyclo(0)", "degree <= 0 in galoissubcyclo"},
      {"galoissubcyclo(x)", "incorrect type in galoissubcyclo"},
      {"galoissubcyclo(7, 1, 3)", "invalid flag in galoissubcyclo"},
      {"galoissubcyclo(7, Mod(2, 5))", "wrong modulus in galoissubcyclo"},
      {"galoissubcyclo(7, 1/2)", "wrong type in galoissubcyclo"},
      {"galoissubcyclo(7, [2, 1/2])", "wrong type in galoissubcyclo"},
      {"galoissubcyclo(12, [5, 2])", "generators must be prime to conductor in galoissubcyclo"},
      {"galoissubcyclo(7, [1, 0; 0, 1])", "N must be a bnrinit or a znstar if H is a matrix in galoissubcyclo"},
      {"galoissubcyclo(znstar(20), [;])", "not a HNF matrix in galoissubcyclo"},
      {"galoissubcyclo(znstar(20), [1, 2])", "generators must be prime to conductor in galoissubcyclo"},
      {"galoissubcyclo(znstar(20), [1, 0, 0; 0, 1, 0])", "not a HNF matrix in galoissubcyclo"},
      {"galoissubcyclo(znstar(20), Mat(2))", "Matrix of wrong dimensions in galoissubcyclo"},
      {"galoissubcyclo([4, [2], [3]])", "Please do not try to break VESK with ridiculous counterfeit data. Thanks!"},
      {"galoissubcyclo([8, [2, 2], [Mod(3, 8), Mod(5, 16)]])", "ridiculous counterfeit data"},
      {"galoissubcyclo([4, [2, 2], [Mod(3, 8)]])", "ridiculous counterfeit data"},
      {"galoissubcyclo([1, 2, 3])", "incorrect type in galoissubcyclo"},
      {"polsubcyclo(7, 0)", "incorrect type in subcyclo"},
      {"subgrouplist([4, 2], [2]~)", "exact type in subgrouplist"},
      {"subgrouplist([4, 3])", "not a group in forsubgroup"},
      {"subgrouplist([0, 0])", "infinite group in forsubgroup"},
      {"subgrouplist([4], -2)", "subgroup: index bound must be positive"},
      {"subgrouplist([4], [x])", "incorrect type in subgroup"},
      {"subgrouplist(4)", "incorrect type in subgrouplist"},
      {"subgrouplist([[1], 2])", "incorrect bigray field"},
      {"forsubgroup(H = 4, , 0)", "incorrect type in forsubgroup"},
  };
  testsupport::expect_messages(cases);
}

// The value of P at the Gaussian period of the d-th powers modulo the prime
// r, reduced modulo 1 + zeta + ... + zeta^(r-1): zero for the right P.
bool vanishes_at_period(GEN P, long r, long d) {
  GEN eta = alloc_typed((ulong)r + 1, t_VEC), acc = alloc_typed((ulong)r + 1, t_VEC);
  for (long a = 0; a < r; a++) eta[a + 1] = (long)gen_0, acc[a + 1] = (long)gen_0;
  for (long a = 1; a < r; a++) {
    long h = 1;
    for (long i = 0; i < d; i++) h = h * a % r;
    eta[h + 1] = (long)gen_1;
  }
  for (long i = degpol(P); i >= 0; i--) {
    GEN nxt = alloc_typed((ulong)r + 1, t_VEC);
    for (long a = 0; a < r; a++) nxt[a + 1] = (long)gen_0;
    for (long a = 0; a < r; a++)
      for (long b = 0; b < r; b++)
        if (!is_leaf_type(typ(comp(eta, b + 1))) || sgn(comp(eta, b + 1)))
          compref(nxt, (a + b) % r + 1) = gplus(comp(nxt, (a + b) % r + 1), gtimes(comp(acc, a + 1), comp(eta, b + 1)));
    compref(nxt, 1) = gplus(comp(nxt, 1), pol_coef(P, i));
    acc = nxt;
  }
  for (long a = 0; a < r - 1; a++)
    if (!gtestequal(comp(acc, a + 1), comp(acc, r))) return false;
  return true;
}

TEST_F(StackTest, LargeCoefficientsAreExact) {
  // Coefficients of 13 and 18 digits: past one and two machine words, and
  // a working modulus of several words.
  struct {
    long r, d;
  } cases[] = {{131, 65}, {181, 90}};
  for (const auto& c : cases) {
    GEN P = subcyclo(c.r, c.d, 0);
    EXPECT_EQ(degpol(P), c.d);
    EXPECT_TRUE(vanishes_at_period(P, c.r, c.d)) << c.r << "," << c.d;
  }
}

}  // namespace
