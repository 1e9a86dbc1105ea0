// Residue-field maps: the reduction is a ring map onto F_q that kills the
// prime, its lift differs from the element by an element of the prime, a
// denominator p is cleared by tau, and bad maps get their errors.
#include <string>

#include "interpreter/interpreter.h"
#include "kernel/int.h"
#include "numberfield/numberfield.h"
#include "polynomials/modp.h"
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

// x lies in pr when x b lies in pZ_K.
bool in_prime(GEN nf, GEN x, GEN pr) {
  GEN y = element_muli(nf, x, pr_get_b(pr));
  for (long i = 1; i < lg(y); i++)
    if (sgn(Z_mod(comp(y, i), pr_get_p(pr)))) return false;
  return true;
}

// Residues compared in F_q: integers mod p, polynomials mod (T_pr, p).
GEN residue_mul(GEN a, GEN b, GEN modpr) {
  GEN p = pr_get_p(comp(modpr, 3));
  if (lg(modpr) == 4) return Z_mod(Z_mul(a, b), p);
  GEN ab = gtimes(a, b);
  if (typ(ab) != t_POL) return Z_mod(ab, p);
  GEN r = FpX_euclid(FpX_modp(ab, p), comp(modpr, 4), p, DIV_REM);
  return typ(r) == t_POL && lg(r) == 3 ? comp(r, 2) : (typ(r) == t_POL && lg(r) == 2 ? gen_0 : r);
}

// The first n entries of v as a column.
GEN first_col(GEN v, long n) {
  GEN z = alloc_typed((ulong)n + 1, t_COL);
  for (long i = 1; i <= n; i++) z[i] = (long)comp(v, i);
  return z;
}

struct Case {
  const char* field;
  long p;
};
const Case kCases[] = {
    {"[x^2+1,[1,x]]", 5}, {"[x^2+1,[1,x]]", 3}, {"[x^3-2,[1,x,x^2]]", 5},
    {"[x^3-2,[1,x,x^2]]", 2}, {"[x^4+x^3+x^2+x+1,[1,x,x^2,x^3]]", 19},
    {"[x^3+x^2-2*x+8,[1,x,(x+x^2)/2]]", 2}, {"[x^2-5,[1,(1+x)/2]]", 2},
};

using ModprTest = StackTest;

TEST_F(ModprTest, ReductionIsARingMap) {
  const char* const kElts[] = {"[3, -1, 7, 2, 5]", "[-4, 9, 1, 0, 11]", "[1, 1, 1, 1, 1]", "[0, 2, -3, 8, 6]"};
  for (const Case& c : kCases) {
    GEN nf = build(c.field);
    long n = nf_get_degree(nf);
    GEN L = idealprimedec(nf, int_from_word(c.p));
    for (long i = 1; i < lg(L); i++) {
      SCOPED_TRACE(std::string(c.field) + " p=" + std::to_string(c.p) + " #" + std::to_string(i));
      GEN pr = comp(L, i);
      GEN M = nfmodprinit(nf, pr);
      long f = int_to_word(pr_get_f(pr));
      EXPECT_EQ(lg(M) - 1, f == 1 ? 3 : (sgn(Z_mod(nf_get_index(nf), pr_get_p(pr))) ? 4 : 5));
      EXPECT_EQ(text_of(nf_to_ff(nf, unit_col(n, 1), M)), "1");
      EXPECT_EQ(text_of(nf_to_ff(nf, pr_get_gen(pr), M)), "0");
      for (const char* ta : kElts)
        for (const char* tb : kElts) {
          GEN a = first_col(wq(ta), n), b = first_col(wq(tb), n);
          GEN ra = nf_to_ff(nf, a, M), rb = nf_to_ff(nf, b, M);
          EXPECT_EQ(text_of(nf_to_ff(nf, element_mul(nf, a, b), M)), text_of(residue_mul(ra, rb, M)));
          GEN lift = nfeltreducemodpr(nf, a, M);
          EXPECT_TRUE(in_prime(nf, gminus(lift, a), pr));
        }
    }
  }
}

TEST_F(ModprTest, DenominatorsNeedTau) {
  GEN nf = build("[x^2+1,[1,x]]");
  GEN pr = comp(idealprimedec(nf, int_from_word(5)), 1);
  GEN full = nfmodprinit(nf, pr), ints = modprinit(nf, pr, 1);
  // (1 + 2i)/5 has 5 in its denominator: only a map with tau reduces it.
  GEN a = wq("[1/5, 2/5]~");
  GEN r = nfeltreducemodpr(nf, a, full);
  EXPECT_EQ(typ(r), t_COL);
  EXPECT_VESK_ERROR(nfeltreducemodpr(nf, a, ints), e_MISC);
  EXPECT_EQ(text_of(nfeltreducemodpr(nf, wq("[3, 4]~"), ints)), text_of(nfeltreducemodpr(nf, wq("[3, 4]~"), full)));
}

TEST_F(ModprTest, BadMaps) {
  GEN nf = build("[x^2+1,[1,x]]");
  GEN pr = comp(idealprimedec(nf, int_from_word(5)), 1);
  EXPECT_VESK_ERROR(nfeltreducemodpr(nf, int_from_word(3), pr), e_MISC);
  EXPECT_VESK_ERROR(nfeltreducemodpr(nf, int_from_word(3), wq("[1, 2, 3]~")), e_MISC);
  EXPECT_VESK_ERROR(nfmodprinit(nf, int_from_word(5)), e_MISC);
}

}  // namespace
