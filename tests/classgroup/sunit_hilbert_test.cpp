// Local solubility above 2 and the errors of the Hilbert symbols; their
// values are checked against Serre's formula and the product formula in
// tests/oracle/test_sunit_hilbert.py.  Over Q_2: y^2 = x^3 + 7 has the
// point x = 1/4 (449/64, and 449 = 1 mod 8 is a square in Q_2);
// y^2 = -x^2 - 1 has none, since (-1, -1)_2 = -1; y^2 = 3 x^2 + 5 has one,
// since (3, 5)_2 = 1.
#include <gtest/gtest.h>

#include "classgroup/classgroup.h"
#include "generic/generic.h"
#include "interpreter/interpreter.h"
#include "numberfield/numberfield.h"
#include "runtime/runtime.h"
#include "tests/support/support.h"

using namespace vesk;

namespace {

struct Hilbert : testsupport::StackTest {};

GEN E(const char* t) { return eval_filtered(t); }

TEST_F(Hilbert, LocalSolubilityAboveTwo) {
  GEN nf = E("nfinit(y)"), P2 = E("idealprimedec(nfinit(y),2)[1]");
  struct {
    const char* pol;
    long want;
  } cases[] = {{"x^3+7", 1}, {"-x^2-1", 0}, {"3*x^2+5", 1}, {"x^2+1", 1}, {"2*x^2+3", 0},
               {"x^4+1", 1}, {"(x^2+1)/4", 1}, {"-(x^2+1)/9", 0}};
  for (auto& c : cases) EXPECT_EQ(qpsolublenf(nf, E(c.pol), P2), c.want) << c.pol;
  EXPECT_EQ(qpsolublenf(nf, gen_0, P2), 1);
  EXPECT_VESK_ERROR(qpsolublenf(nf, int_from_word(3), P2), e_NOTPOL);
  EXPECT_VESK_ERROR(qpsolublenf(nf, E("x^2+1"), int_from_word(2)), e_MISC);
  // above 2 in Q(sqrt -7), where 2 splits: -1 = ((1 + sqrt -7)/2)^2 ... is
  // no square, but -7 is one in Q_2 (-7 = 1 mod 8)
  GEN K = E("nfinit(y^2+7)"), Q = E("idealprimedec(nfinit(y^2+7),2)[1]");
  EXPECT_EQ(qpsolublenf(K, E("x^2*0+(-7)+0*x"), Q), 1);
}

TEST_F(Hilbert, Errors) {
  GEN nf = E("nfinit(y^2+1)"), P = E("idealprimedec(nfinit(y^2+1),5)[1]");
  EXPECT_VESK_ERROR(nfhilbert(nf, gen_0, int_from_word(3)), e_MISC);
  EXPECT_VESK_ERROR(nfhilbert(nf, int_from_word(3), gen_0), e_MISC);
  EXPECT_VESK_ERROR(nfhilbertp(nf, gen_0, int_from_word(3), P), e_MISC);
  EXPECT_VESK_ERROR(nfhilbertp(nf, int_from_word(2), int_from_word(3), int_from_word(5)), e_MISC);
  // a prime of another field
  EXPECT_VESK_ERROR(nfhilbertp(nf, int_from_word(2), int_from_word(3), E("idealprimedec(nfinit(y^3-2),5)[1]")), e_MISC);
  EXPECT_VESK_ERROR(nfhilbert(nf, E("[1,2,3]~"), int_from_word(3)), e_TYPE);
  EXPECT_VESK_ERROR(nfhilbert(nf, E("Mod(y,y^2+2)"), int_from_word(3)), e_MISC);
  // (1, b) = 1; (-1, -1) = -1 over a field with a real place, found there
  EXPECT_EQ(nfhilbert(E("nfinit(y^3-2)"), gen_m1, gen_m1), -1);
  EXPECT_EQ(nfhilbert(nf, gen_1, E("Mod(3+y,y^2+1)")), 1);
  EXPECT_EQ(nfhilbert(nf, gen_m1, gen_m1), 1);  // -1 is a square in Q(i)
}

}  // namespace
