// Prime decompositions: the records of p have sum e f = n, their
// residue degrees and ramification agree with hand-checked and
// independently computed splittings (also where p divides the index), the
// product of the P^e is pZ_K (each P is pZ_K + aZ_K of norm p^f), and a
// composite or non-integral p is refused.
#include <algorithm>
#include <utility>
#include <vector>

#include "generic/perm.h"
#include "interpreter/interpreter.h"
#include "kernel/int.h"
#include "linalg/linalg.h"
#include "numberfield/numberfield.h"
#include "tests/support/support.h"

namespace {

using namespace vesk;
using testsupport::StackTest;
using testsupport::text_of;

GEN wq(const char* s) { return eval_filtered(s); }

GEN build(const char* pol_and_basis) {
  nf_build_data D;
  nf_build_prepare(wq(pol_and_basis), 0, nullptr, &D);
  return nf_build_record(&D, nullptr, 4);
}

struct Case {
  const char* field;
  long p;
  const char* ef;  // the list of [e, f], sorted
};

// Expected splittings: by hand from the factorisation of the polynomial
// mod p where p does not divide the index, and from sympy's prime_decomp
// where it does (x^3+x^2-2x+8 at 2, the index; x^2-5 at 2 with the basis
// (1+x)/2).
const Case kCases[] = {
    {"[x^2+1,[1,x]]", 2, "[[2, 1]]"},
    {"[x^2+1,[1,x]]", 3, "[[1, 2]]"},
    {"[x^2+1,[1,x]]", 5, "[[1, 1], [1, 1]]"},
    {"[x^2-5,[1,(1+x)/2]]", 2, "[[1, 2]]"},
    {"[x^2-5,[1,(1+x)/2]]", 5, "[[2, 1]]"},
    {"[x^2-5,[1,(1+x)/2]]", 11, "[[1, 1], [1, 1]]"},
    {"[x^3-2,[1,x,x^2]]", 2, "[[3, 1]]"},
    {"[x^3-2,[1,x,x^2]]", 3, "[[3, 1]]"},
    {"[x^3-2,[1,x,x^2]]", 5, "[[1, 1], [1, 2]]"},
    {"[x^3-2,[1,x,x^2]]", 31, "[[1, 1], [1, 1], [1, 1]]"},
    {"[x^4+x^3+x^2+x+1,[1,x,x^2,x^3]]", 5, "[[4, 1]]"},
    {"[x^4+x^3+x^2+x+1,[1,x,x^2,x^3]]", 11, "[[1, 1], [1, 1], [1, 1], [1, 1]]"},
    {"[x^4+x^3+x^2+x+1,[1,x,x^2,x^3]]", 19, "[[1, 2], [1, 2]]"},
    {"[x^4+x^3+x^2+x+1,[1,x,x^2,x^3]]", 2, "[[1, 4]]"},
    {"[x^3+x^2-2*x+8,[1,x,(x+x^2)/2]]", 2, "[[1, 1], [1, 1], [1, 1]]"},
    {"[x^3+x^2-2*x+8,[1,x,(x+x^2)/2]]", 503, "[[1, 1], [2, 1]]"},
};

using PrimedecTest = StackTest;

// The ideal product of A and B (HNFs), both containing D.
GEN ideal_product(GEN nf, GEN A, GEN B, GEN D) {
  long n = nf_get_degree(nf);
  GEN z = alloc_typed((ulong)(n * n) + 1, t_MAT);
  for (long i = 1; i <= n; i++)
    for (long j = 1; j <= n; j++) z[(i - 1) * n + j] = (long)element_muli(nf, comp(A, i), comp(B, j));
  return mathnfmodid(z, D);
}

// pZ_K + aZ_K as an HNF on the basis.
GEN prime_hnf(GEN nf, GEN pr) {
  GEN M = eltmul_matrix(nf, pr_get_gen(pr));
  return mathnfmodid(M, pr_get_p(pr));
}

TEST_F(PrimedecTest, SplittingsAndRecords) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.field) + " p=" + std::to_string(c.p));
    GEN nf = build(c.field);
    long n = nf_get_degree(nf);
    GEN p = int_from_word(c.p);
    GEN L = idealprimedec(nf, p);
    std::vector<std::pair<long, long>> efs;
    long sum = 0;
    GEN prod = matid(n), D = Z_pow_word(p, (ulong)n);
    for (long i = 1; i < lg(L); i++) {
      GEN pr = comp(L, i);
      long e = int_to_word(pr_get_e(pr)), f = int_to_word(pr_get_f(pr));
      efs.push_back({e, f});
      sum += e * f;
      GEN H = prime_hnf(nf, pr);
      // The norm of pZ_K + aZ_K is p^f.
      EXPECT_EQ(text_of(det(H)), text_of(Z_pow_word(p, (ulong)f)));
      // a b lies in pZ_K and b does not.
      GEN ab = element_muli(nf, pr_get_gen(pr), pr_get_b(pr));
      for (long k = 1; k <= n; k++) EXPECT_EQ(sgn(Z_mod(comp(ab, k), p)), 0);
      bool b_in_p = true;
      for (long k = 1; k <= n; k++) b_in_p &= !sgn(Z_mod(comp(pr_get_b(pr), k), p));
      EXPECT_FALSE(b_in_p);
      // v_P(a) = 1 and v_P(p) = e.
      EXPECT_EQ(nfeltval(nf, pr_get_gen(pr), pr), 1);
      EXPECT_EQ(nfeltval(nf, p, pr), e);
      for (long k = 0; k < e; k++) prod = ideal_product(nf, prod, H, D);
    }
    std::sort(efs.begin(), efs.end());
    std::string ef = "[";
    for (size_t i = 0; i < efs.size(); i++)
      ef += (i ? ", [" : "[") + std::to_string(efs[i].first) + ", " + std::to_string(efs[i].second) + "]";
    ef += "]";
    EXPECT_EQ(ef, c.ef);
    EXPECT_EQ(sum, n);
    // The product of the P^e has index p^n, that of pZ_K.
    EXPECT_EQ(text_of(prod), text_of(matscalar(p, n)));
  }
}

TEST_F(PrimedecTest, SortedAndRepeatable) {
  GEN nf = build("[x^3-2,[1,x,x^2]]");
  GEN a = idealprimedec(nf, int_from_word(31));
  GEN b = idealprimedec(nf, int_from_word(31));
  EXPECT_EQ(text_of(a), text_of(b));
  for (long i = 2; i < lg(a); i++) EXPECT_LE(cmp_primeideal_fa(comp(a, i - 1), comp(a, i)), 0);
}

TEST_F(PrimedecTest, InertPrime) {
  GEN nf = build("[x^2+1,[1,x]]");
  EXPECT_EQ(text_of(idealprimedec(nf, int_from_word(3))), "[[3, [3, 0]~, 1, 2, [1, 0]~]]");
}

TEST_F(PrimedecTest, BadInput) {
  GEN nf = build("[x^2+1,[1,x]]");
  EXPECT_VESK_ERROR(idealprimedec(nf, int_from_word(15)), e_MISC);
  EXPECT_VESK_ERROR(idealprimedec(nf, int_from_word(1)), e_MISC);
  EXPECT_VESK_ERROR(idealprimedec(nf, int_from_word(-3)), e_MISC);
  EXPECT_VESK_ERROR(idealprimedec(nf, wq("1/2")), e_TYPE);
  EXPECT_VESK_ERROR(idealprimedec(wq("x^2+1"), int_from_word(5)), e_MISC);
}

}  // namespace
