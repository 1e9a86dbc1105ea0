// Subfields.  Every entry [g, h] must have g irreducible of a degree
// dividing n and g(h) = 0 mod P exactly; the counts are those of the
// subgroup lattice (Galois fields) or of the subfields known by hand (the
// real radical fields Q(a^(1/m)) have one subfield Q(a^(1/k)) for each k
// dividing m).  Fields in the Galois and in the block-system search alike.
#include <string>

#include "galois/galois_local.h"
#include "interpreter/interpreter.h"
#include "polfactor/polfactor.h"
#include "polynomials/polynomials.h"
#include "tests/support/support.h"

using namespace vesk;
using testsupport::StackTest;

namespace {

struct Subfields : StackTest {};

GEN W(const std::string& s) { return eval_text(s.c_str()); }

void check_entries(const char* pol, GEN R, long count) {
  GEN P = W(pol);
  long n = degpol(P), v = varn(P);
  ASSERT_EQ(typ(R), t_VEC);
  EXPECT_EQ(lg(R) - 1, count) << pol << ": " << testsupport::text_of(R);
  for (long i = 1; i < lg(R); i++) {
    GEN e = (GEN)R[i], g = (GEN)e[1], h = (GEN)e[2];
    ASSERT_EQ(typ(g), t_POL) << pol;
    EXPECT_EQ(varn(g), v) << pol;
    EXPECT_EQ(n % degpol(g), 0) << pol;
    EXPECT_FALSE(gtestzero(gisirreducible(g))) << pol << ": " << testsupport::text_of(g);
    EXPECT_TRUE(gtestone(pol_lead(g))) << pol;
    GEN hr = typ(h) == t_POL ? gremainder(h, P) : h;
    EXPECT_TRUE(gtestzero(poleval(g, make_polmod(hr, P)))) << pol << ": " << testsupport::text_of(e);
  }
}

struct subfield_case {
  const char* pol;
  long count;
};

const subfield_case cases[] = {
    {"x^5-x-1", 2},              // prime degree, group S5
    {"x^4-2", 3},                // K, Q(sqrt 2), Q
    {"y^4-2", 3},                // the same in the variable y
    {"x^6-2", 4},                // K, Q(2^(1/3)), Q(sqrt 2), Q
    {"x^8-2", 4},                // K, Q(2^(1/4)), Q(sqrt 2), Q
    {"x^6+3", 6},                // Galois, group S3: six subgroups
    {"polcyclo(7)", 4},          // C6
    {"polcyclo(15)", 8},         // C4 x C2
    {"x^8+12*x^6+36*x^4+36*x^2+9", 6},  // Q8: 1, C2, three C4, Q8
    {"x^8+4*x^6+2*x^4+28*x^2+1", 10},   // D4: ten subgroups
    {"x^6+3*x+3", 3},            // a quadratic subfield only
    {"x^9-3", 3},                // Q(3^(1/k)) for k dividing 9
    {"x^10-3", 4},
    {"x^12-2", 6},
    {"x^16-2", 5},
    {"polcyclo(17)", 5},         // C16
    {"polcyclo(32)", 11},        // C8 x C2
    {"x^8-40*x^6+352*x^4-960*x^2+576", 16},  // C2^3: 1 + 7 + 7 + 1 subgroups
};

TEST_F(Subfields, EntriesAndCounts) {
  for (const subfield_case& c : cases) {
    check_entries(c.pol, W(std::string("nfsubfields(") + c.pol + ")"), c.count);
    check_entries(c.pol, W(std::string("nfsubfields(nfinit(") + c.pol + "))"), c.count);
  }
}

TEST_F(Subfields, OrderOfTheList) {
  // a non-Galois field: K first, Q last, decreasing degrees between
  GEN R = W("nfsubfields(x^6-2)");
  ASSERT_EQ(lg(R), 5);
  long prev = 7;
  for (long i = 1; i < lg(R); i++) {
    long d = degpol(comp((GEN)R[i], 1));
    EXPECT_LT(d, prev);
    prev = d;
  }
  // a Galois field: from Q up to K
  R = W("nfsubfields(polcyclo(7))");
  prev = 0;
  for (long i = 1; i < lg(R); i++) {
    long d = degpol(comp((GEN)R[i], 1));
    EXPECT_GE(d, prev);
    prev = d;
  }
  EXPECT_EQ(degpol(comp((GEN)R[1], 1)), 1);
}

TEST_F(Subfields, GivenDegree) {
  struct {
    const char* text;
    long count, degree;
  } cases[] = {
      {"nfsubfields(x^6-2,3)", 1, 3}, {"nfsubfields(x^6-2,2)", 1, 2}, {"nfsubfields(x^6+3,3)", 3, 3},
      {"nfsubfields(x^6+3,2)", 1, 2}, {"nfsubfields(x^4-2,4)", 1, 4}, {"nfsubfields(x^4-2,1)", 1, 1},
      {"nfsubfields(x^4-2,0)", 0, 0}, {"nfsubfields(x^4-2,-2)", 0, 0}, {"nfsubfields(x^4-2,3)", 0, 0},
      {"nfsubfields(x^4-2,8)", 0, 0}, {"nfsubfields(x^5-x-1,5)", 1, 5},
  };
  for (auto& c : cases) {
    GEN R = W(c.text);
    ASSERT_EQ(lg(R) - 1, c.count) << c.text << ": " << testsupport::text_of(R);
    for (long i = 1; i < lg(R); i++) EXPECT_EQ(degpol(comp((GEN)R[i], 1)), c.degree) << c.text;
  }
  EXPECT_EQ(testsupport::text_of(W("nfsubfields(x^4-2,4)")), "[[x^4 - 2, x]]");
  EXPECT_EQ(testsupport::text_of(W("nfsubfields(x^4-2,1)")), "[[x, x^4 - 2]]");
  EXPECT_EQ(testsupport::eval_text("nfsubfields(x^4-2,1/2)"), "error 20");
  EXPECT_EQ(testsupport::eval_text("nfsubfields(2*x^4-2)"), "error 8");
}

// The search of one degree finds the entries of that degree in the full
// list (as sets: the orders differ between the two searches).  Degrees 1
// and n have fixed answers of their own ([x, P] and [P, x]), while the
// Galois record gives Q and K as fixed fields.
TEST_F(Subfields, OneDegreeAgreesWithTheFullList) {
  const char* pols[] = {"x^6-2", "x^12-2", "x^6+3", "polcyclo(15)", "x^8+4*x^6+2*x^4+28*x^2+1"};
  for (const char* pol : pols) {
    GEN all = W(std::string("nfsubfields(") + pol + ")");
    long n = degpol(W(pol));
    for (long d = 2; d < n; d++) {
      if (n % d) continue;
      GEN one = W(std::string("nfsubfields(") + pol + "," + std::to_string(d) + ")");
      long cnt = 0;
      for (long i = 1; i < lg(all); i++)
        if (degpol(comp((GEN)all[i], 1)) == d) {
          cnt++;
          bool found = false;
          for (long j = 1; j < lg(one) && !found; j++) found = gtestequal((GEN)all[i], (GEN)one[j]);
          EXPECT_TRUE(found) << pol << " degree " << d << ": " << testsupport::text_of((GEN)all[i]);
        }
      EXPECT_EQ(lg(one) - 1, cnt) << pol << " degree " << d;
    }
  }
}

TEST_F(Subfields, TaylorShift) {
  GEN P = W("x^2"), c = W("3*x^3-x+5");
  EXPECT_EQ(testsupport::text_of(TR_POL(P, gen_1)), "x^2 + 2*x + 1");
  EXPECT_EQ(testsupport::text_of(TR_POL(c, gen_0)), "3*x^3 - x + 5");
  EXPECT_TRUE(gtestequal(TR_POL(c, gen_m1), W("subst(3*x^3-x+5,x,x-1)")));
  EXPECT_TRUE(gtestequal(TR_POL(c, W("7")), W("subst(3*x^3-x+5,x,x+7)")));
  EXPECT_TRUE(gtestzero(TR_POL(zero_pol(0), gen_2)));
  EXPECT_EQ(testsupport::text_of(c), "3*x^3 - x + 5");  // unchanged
}

}  // namespace
