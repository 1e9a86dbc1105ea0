// The prime-by-prime maximal order: the driver's index and factorisation
// of d_K, the Dedekind step, the centred Hermite columns, the p-adic
// factors from the idempotents of the p-maximal order, and the errors of
// the preparation.
#include <gtest/gtest.h>

#include "generic/generic.h"
#include "interpreter/interpreter.h"
#include "numberfield/maxord.h"
#include "numberfield/numberfield_local.h"
#include "polynomials/modp.h"
#include "runtime/print.h"
#include "tests/support/support.h"

using namespace vesk;
using testsupport::text_of;

namespace {

struct Round4 : testsupport::StackTest {};

GEN ev(const char* s) { return eval_filtered(s); }

TEST_F(Round4, DriverGivesIndexAndFactoredFieldDiscriminant) {
  // disc(x^3 - 180) = -27 * 180^2; d_K = -27 * 5^2 * 6^2, so the index is 6.
  struct {
    const char *f, *dx, *dK, *index, *fa;
  } cases[] = {
      {"x^3-180", "-874800", "-24300", "6", "[2, 2; 3, 5; 5, 2]"},
      {"x^2-5", "20", "5", "2", "Mat([5, 1])"},
      {"x^2+1", "-4", "-4", "1", "Mat([2, 2])"},
      {"x^3-x^2-2*x-8", "-2012", "-503", "2", "Mat([503, 1])"},
      {"x", "1", "1", "1", "matrix(0,2)"},
  };
  for (auto& c : cases) {
    GEN dx, dK, index, fa = nullptr;
    round4_driver(ev(c.f), 0, &dx, &dK, &index, &fa);
    EXPECT_EQ(text_of(dx), c.dx) << c.f;
    EXPECT_EQ(text_of(dK), c.dK) << c.f;
    EXPECT_EQ(text_of(index), c.index) << c.f;
    EXPECT_EQ(text_of(fa), text_of(ev(c.fa))) << c.f;
  }
}

TEST_F(Round4, BothMethodsGiveTheSameBasis) {
  const char* polys[] = {"x^3-180", "x^4-2^3*3^5", "polcyclo(45)", "x^5-3^2*x-3^6", "x^6+2^6*3^3",
                         "x^4+30*x^2+900*x+810000", "x^7-2^4*7^3"};
  for (const char* f : polys) {
    GEN a = round4_driver(ev(f), 0, nullptr, nullptr, nullptr, nullptr);
    GEN b = round4_driver(ev(f), MAXORD_ROUND2, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(text_of(a), text_of(b)) << f;
  }
}

TEST_F(Round4, DedekindStepAddsUOverP) {
  // x^2 - 5 at 2: U = x + 1, the order Z[(1 + sqrt 5) / 2].
  EXPECT_EQ(text_of(dedekind_order(ev("2"), ev("x^2-5"), 2, ev("x+1"))), text_of(ev("[1, 1/2; 0, 1/2]")));
  // x^2 + 1 at 2 is 2-maximal: the local order is the identity.
  EXPECT_EQ(text_of(local_order_p(ev("2"), ev("x^2+1"), 2)), text_of(ev("matid(2)")));
  // x^3 - 180 at 2 and 3: the denominators of x^2/6.
  EXPECT_EQ(text_of(local_order_p(ev("2"), ev("x^3-180"), 4)), text_of(ev("[1,0,0;0,1,0;0,0,1/2]")));
  EXPECT_EQ(text_of(local_order_p(ev("3"), ev("x^3-180"), 7)), text_of(ev("[1,0,0;0,1,0;0,0,1/3]")));
}

TEST_F(Round4, OneSidedNewtonPolygonGivesTheOrderAtOnce) {
  // x^5 - 2^7 at 2: v(theta) = 7/5, so theta^i / 2^floor(7i/5) is a basis.
  EXPECT_EQ(text_of(local_order_p(ev("2"), ev("x^5-2^7"), 28)),
            text_of(ev("matdiagonal([1, 1/2, 1/4, 1/16, 1/32])")));
  // One side (residue degree 1 or more, factor x or not), a polygon with a
  // point below the side, two sides, a slope whose denominator is not k, a
  // side through several points, several factors modulo p: the local order
  // is the one the multipliers of the radical reach from Z[theta].
  const char* polys[] = {"x^5-2^7",           "(x+1)^6-2^7",          "(x^2+x+1)^3-2^5*3",
                         "(x^3+x+1)^2-2^3*5", "(x^2+1)^3-3^4*(x+1)", "x^3+2*x+8",
                         "x^4-2^6*3",         "x^2*(x^2-4)+2^5",      "(x-3)^4-3^6*2",
                         // a side through several points, residual polynomial
                         // squarefree or not
                         "x^6-3^4*2", "(x+1)^4-3^6*2", "x^4-5^2*3", "x^6-2^4*5", "x^6-5^4*7",
                         "(x^2+1)^6-3^4*2", "(x^2+1)^6-3^4*(x+2)", "(x^2+x+1)^4-2^6*3",
                         // several factors modulo p, split p-adically
                         "(x^3-16)*(x^2+x+1)+2^6", "(x^4-2^5)*(x^2+1)^2+2^9", "(x^3-3^4)*(x+1)^4-3^8*x",
                         "(x^4-2^5)*(x+1)^3+2^10", "(x^2-3^3)*(x+1)^3*(x-1)+3^6", "(x^3-2^4)*(x^3-2^4+1)+2^7"};
  for (const char* fs : polys) {
    GEN f = ev(fs), d = ZX_discr(f);
    for (const char* ps : {"2", "3", "5"}) {
      GEN p = ev(ps);
      long mf = Z_valuation(d, p);
      if (mf < 2) continue;
      GEN z = ordmax(f, p, mf, nullptr, nullptr);
      EXPECT_EQ(text_of(local_order_p(p, f, mf)), text_of(gquotient(comp(z, 1), comp(z, 2)))) << fs << " at " << ps;
    }
  }
}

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

TEST_F(Round4, ElementLoopAgreesWithRadicalMultipliers) {
  // One residue factor and a polygon that does not settle the order: new
  // ramification from powers of theta, a residue degree raised, splits
  // found by the polygon of an element or by its residues, pure
  // polynomials whose residual polynomial is a power, compositions.
  const char* polys[] = {"(x^2-2)^4+2^7",       "x^4-2^6*3",          "(x^2-3)^3+3^5",       "((x^2+1)^2-3)^3+3^8",
                         "(x^2-2)^6+2^11",      "(x^2-2)^10+2^23",    "x^8-2^12*5",          "x^9-3^12*2",
                         "x^10-5^15*2",         "(x^3-3)^3+3^8",      "((x^2-2)^2+8)^2+2^11", "(x^2-3)^4+3^7",
                         "(x^2-5)^3+5^5",       "subst(x^3-3*2^4, x, (x^2-3)^2+3^3)",
                         "subst(x^2+x+2^7, x, (x^2-2)^3+2^5)", "subst(x^4-2^2*3, x, x^3-3^2*2)",
                         // alpha made from theta / 5: theta is a series in alpha
                         "(x^2+50)^2+5^5", "(x^2+2*5^2)^2+5^5*(x+5)"};
  for (const char* fs : polys) {
    GEN f = ev(fs), d = ZX_discr(f);
    for (const char* ps : {"2", "3", "5"}) {
      GEN p = ev(ps);
      long mf = Z_valuation(d, p);
      if (mf < 2) continue;
      GEN z = ordmax(f, p, mf, nullptr, nullptr);
      EXPECT_EQ(text_of(local_order_p(p, f, mf)), text_of(gquotient(comp(z, 1), comp(z, 2)))) << fs << " at " << ps;
    }
  }
}

TEST_F(Round4, SplitsByElementsAgreeWithRadicalMultipliers) {
  // One residue factor, but K_p a product: an element of the loop has two
  // slopes or two residue factors long before its precision would carry
  // the factors of f, so the split lifts its idempotent; products of
  // factors of different slopes, three factors, compositions with a high
  // index at 2 and 3.
  const char* polys[] = {"(x^2-2)*(x^3-4)+2^7",        "(x^2-2)*(x^3-4)+2^9",
                         "(x^2-2)^2*(x^3-4)+2^11",     "(x^4-2)*(x^2-8)+2^9",
                         "(x^2-3)*(x^3-9)+3^6",        "(x^2-2)*(x^2-8)*(x^2-32)+2^15",
                         "(x^3-3)*(x^3-3^4)+3^7",      "subst((x^2-2)*(x^3-4)+2^7, x, x^2-6)",
                         "subst((x^2-3)*(x-3)+3^4, x, x^3-3*2)", "((x^2-2)^2+8)^4+2^29"};
  for (const char* fs : polys) {
    GEN f = ev(fs), d = ZX_discr(f);
    ASSERT_TRUE(sgn(d)) << fs;
    for (const char* ps : {"2", "3"}) {
      GEN p = ev(ps);
      long mf = Z_valuation(d, p);
      if (mf < 2) continue;
      GEN z = ordmax(f, p, mf, nullptr, nullptr);
      EXPECT_EQ(text_of(local_order_p(p, f, mf)), text_of(gquotient(comp(z, 1), comp(z, 2)))) << fs << " at " << ps;
    }
  }
}

TEST_F(Round4, ElementLoopInAnyVariable) {
  // The residue fields of degree 2 and 4 take a second variable of their
  // own, whatever the variable of the polynomial.
  for (const char* fs : {"(v^2-3)^4+3^7", "v^8-2^12*5"}) {
    std::string in_v = std::string("subst(nfbasis(") + fs + "), v, x)";
    std::string in_x = std::string("nfbasis(subst(") + fs + ", v, x))";
    EXPECT_EQ(text_of(ev(in_v.c_str())), text_of(ev(in_x.c_str()))) << fs;
  }
}

TEST_F(Round4, ElementLoopTraces) {
  // At debug 5 the loop announces itself and its steps; it reaches the
  // order without the radical multipliers (whose passes trace at 4).
  struct {
    const char *f, *p, *step;
  } cases[] = {
      {"(x^2-2)^4+2^7", "2", "  Increasing Ea\n"},
      {"(x^2-3)^4+3^7", "3", "  Increasing Fa\n"},
      {"(x^3-3)^3+3^8", "3", "  entering Decomp\n"},
      // the polygon of R stops showing at the first precision: the same
      // elements go on at twice that, and split f
      {"((x^2-2)^2+8)^4+2^29", "2", "  raising the precision to 2^"},
      // the digits of R in alpha never end: T(alpha) takes its place
      {"(x^2+50)^2+5^5", "5", "  restarting from the residue polynomial of alpha\n"},
  };
  for (auto& c : cases) {
    GEN f = ev(c.f), p = ev(c.p);
    long mf = Z_valuation(ZX_discr(f), p);
    long saved = debug_level;
    debug_level = 5;
    std::string t = error_text_of([&] { local_order_p(p, f, mf); });
    debug_level = saved;
    EXPECT_NE(t.find("  entering Nilord with parameters: "), std::string::npos) << c.f << t;
    EXPECT_NE(t.find(c.step), std::string::npos) << c.f << t;
    EXPECT_NE(t.find("  (eq,er) = ("), std::string::npos) << c.f;
    EXPECT_EQ(t.find("ROUND2"), std::string::npos) << c.f;
  }
}

TEST_F(Round4, CentredColumns) {
  // Entries above a pivot d > 2 go into (-d/2, d/2], the pivots taken
  // from the last but one up (column 3 loses column 2 first); pivots 1
  // and 2 leave their rows alone.
  GEN H = ev("[5, 4, 3; 0, 6, 5; 0, 0, 7]");
  hnf_center_cols(H);
  EXPECT_EQ(text_of(H), text_of(ev("[5, -1, -1; 0, 6, -1; 0, 0, 7]")));
  H = ev("[2, 1, 1; 0, 2, 1; 0, 0, 1]");
  hnf_center_cols(H);
  EXPECT_EQ(text_of(H), text_of(ev("[2, 1, 1; 0, 2, 1; 0, 0, 1]")));
  H = ev("[9, 5, 4; 0, 1, 0; 0, 0, 1]");
  hnf_center_cols(H);
  EXPECT_EQ(text_of(H), text_of(ev("[9, -4, 4; 0, 1, 0; 0, 0, 1]")));
}

TEST_F(Round4, PadicFactorsFromIdempotents) {
  // x^2 - 1 = (x - 1)(x + 1) over Q_2; modulo 2^5 the roots are 1 and 31.
  GEN F = round4_step(ev("x^2-1"), ev("2"), 5);
  ASSERT_TRUE(F);
  std::string a = text_of(comp(F, 1)), b = text_of(comp(F, 2));
  EXPECT_TRUE((a == "x + 1" && b == "x + 31") || (a == "x + 31" && b == "x + 1")) << a << " " << b;
  // x^2 + 4 and the Eisenstein x^3 - 2 stay irreducible over Q_2.
  EXPECT_EQ(round4_step(ev("x^2+4"), ev("2"), 5), nullptr);
  EXPECT_EQ(round4_step(ev("x^3-2"), ev("2"), 5), nullptr);
  // (x^2 - 2)(x^2 - 8): two ramified quadratic factors over Q_2.
  F = round4_step(ev("(x^2-2)*(x^2-8)"), ev("2"), 9);
  ASSERT_TRUE(F);
  ASSERT_EQ(lg(F), 3);
  EXPECT_EQ(text_of(gremainder(gminus(gtimes(comp(F, 1), comp(F, 2)), ev("(x^2-2)*(x^2-8)")), ev("2^9"))),
            "0");
}

TEST_F(Round4, ReducedDiscriminantAndPartialIndex) {
  // (2 sqrt 5) meets Z in 10Z: its 2- and 5-parts.
  EXPECT_EQ(text_of(reduced_disc_mod_p(ev("x^2-5"), ev("2*x"), ev("2"), 4)), "2");
  EXPECT_EQ(text_of(reduced_disc_mod_p(ev("x^2-5"), ev("2*x"), ev("5"), 4)), "5");
  // Zero modulo p^k gives p^k: (5) contains no 5-free integer below 5^2.
  EXPECT_EQ(text_of(reduced_disc_mod_p(ev("x^2+1"), ev("25"), ev("5"), 1)), "5");
  // IndexPartial is a multiple of the index the driver finds.
  const char* polys[] = {"x^3-180", "x^2-5", "x^4-2^3*3^5", "polcyclo(45)", "x^5-3^2*x-3^6", "x^3-x-1"};
  for (const char* f : polys) {
    GEN index;
    round4_driver(ev(f), 0, nullptr, nullptr, &index, nullptr);
    EXPECT_EQ(text_of(gremainder(IndexPartial(ev(f), nullptr), index)), "0") << f;
  }
}

TEST_F(Round4, PreparationErrors) {
  EXPECT_VESK_ERROR(allbase_prepare(ev("5"), 0, nullptr, nullptr), 38);
  GEN dx;
  EXPECT_VESK_ERROR(allbase_prepare(ev("Pol(3)"), 0, &dx, nullptr), 37);
  EXPECT_VESK_ERROR(allbase_prepare(ev("(x+1)^2"), 0, &dx, nullptr), e_MISC);
  EXPECT_VESK_ERROR(nfbasis(ev("x^2+1/2"), 0, nullptr), e_MISC);
  EXPECT_VESK_ERROR(nfbasis(ev("[1]"), 0, nullptr), e_TYPE);
  EXPECT_VESK_ERROR(nfbasis(ev("Pol(0)"), 0, nullptr), 40);
  EXPECT_VESK_ERROR(nfbasis(ev("x^2+1"), 0, ev("[2, 2]")), e_MISC);
}

}  // namespace
