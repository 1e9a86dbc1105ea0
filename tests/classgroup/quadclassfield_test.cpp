// Class fields of imaginary quadratic fields: the quotients of roots and the
// order of their shifts, the checks of the arguments, and the eta quotients
// at the primes a caller gives.
#include <gtest/gtest.h>

#include <string>

#include "classgroup/classgroup.h"
#include "generic/generic.h"
#include "interpreter/interpreter.h"
#include "runtime/runtime.h"
#include "tests/support/support.h"

using namespace vesk;
using testsupport::eval_text;
using testsupport::text_of;

namespace {

struct QuadClassField : testsupport::StackTest {};

// x evaluated with its blanks filtered out, as the entries do.
GEN eval(const char* s) {
  std::string t;
  for (const char* p = s; *p; p++)
    if (*p != ' ') t += *p;
  return vesk::eval_text(t.c_str());
}

TEST_F(QuadClassField, RootsQuotient) {
  // Roots 0, 2, 5 over +-i: unshifted, 0 / i = 0 / -i; A(x + 1) has the
  // roots -1 and 1, whose quotients by i and -i meet; A(x - 1) has 1, 3, 6,
  // and the quotients +-i, +-3i, +-6i.  A shift taken on top of the last
  // one would have come back to the unshifted roots and then tried 3.
  struct {
    const char* A;
    const char* B;
    const char* R;
  } cases[] = {
      {"x*(x-2)*(x-5)", "x^2+1", "x^6 + 46*x^4 + 369*x^2 + 324"},
      // nothing to shift: the quotients of 2, 3 by 1, -1
      {"(x-2)*(x-3)", "x^2-1", "x^4 - 13*x^2 + 36"},
      // a root 0 of B is no root of the homogenised B: the quotients by
      // the other roots only
      {"x-1", "x^2+x", "x + 1"},
      // coefficients in Q(i): the roots +-1 of x^2 - 1 over the root i of
      // x - i give -+i
      {"x^2-1", "x-Mod(y,y^2+1)", "Mod(1, y^2 + 1)*x^2 + Mod(1, y^2 + 1)"},
  };
  for (const auto& c : cases) {
    GEN R = roots_quotient_pol(eval(c.A), eval(c.B));
    EXPECT_EQ(text_of(R), c.R) << c.A << " / " << c.B;
  }
}

TEST_F(QuadClassField, Squarefree) {
  struct {
    const char* P;
    bool sf;
  } cases[] = {
      {"x^3 - x", true},
      {"(x^2 + 1)^2 * (x - 3)", false},
      {"(x - Mod(y, y^2 + 1)) * (x + Mod(y, y^2 + 1))", true},
      {"(x - Mod(y, y^2 + 1))^2 * (x + 1)", false},
      {"(x - Mod(y/2 + 1/2, y^2 + 7))^2", false},
      // a double root modulo each of the primes tried first: the exact gcd
      // decides
      {"x^2 - 1000003 * 1000033 * 1000037 * 1000039 * 1000081", true},
      {"(x^2 - 1000003 * 1000033 * 1000037 * 1000039 * 1000081)^2", false},
  };
  for (const auto& c : cases) EXPECT_EQ(quad_pol_squarefree(eval(c.P)), c.sf) << c.P;
}

TEST_F(QuadClassField, ArgumentErrors) {
  struct {
    const char* text;
    long err;
  } cases[] = {
      {"quadhilbert(-12)", e_MISC},  // not fundamental
      {"quadhilbert(1)", e_MISC},    // fundamental, but no quadratic field
      {"quadhilbert(0)", e_MISC},
      {"quadhilbert(bnfinit(y^3-2))", e_MISC},
      {"quadhilbert(-23, [5])", e_TYPE},
      {"quadhilbert(-23, 5)", e_TYPE},
      {"quadhilbert(-23, [x, 13])", e_TYPE},
      {"quadhilbert(-23, [2^40, 13])", e_ITOS},
      {"quadhilbert(-23, [2, 13])", e_MISC},  // 2 divides a first coefficient
      {"quadhilbert(-23, [59, 13])", e_MISC}, // principal prime form
      {"quadhilbert(-23, [13, 169])", e_MISC}, // composite
      {"quadhilbert(-23, [-13, 13])", e_MISC},
      {"quadhilbert(-8589934627)", e_ITOS},  // a prime above a word
      {"quadray(-23, 3, [1, 2, 3])", e_FLAG},
      {"quadray(-23, 3, 5)", e_FLAG},
      {"quadray(-12, 3)", e_MISC},
      {"quadray(bnfinit(y^3-2), 3)", e_MISC},
      {"quadray(bnfinit(x^2+23), 5)", e_MISC},  // the field in the variable x
      {"quadray(-23, 3, [1, 1])", e_PREC},  // no point of the method
  };
  for (const auto& c : cases) EXPECT_VESK_ERROR(eval(c.text), c.err);
}

TEST_F(QuadClassField, GivenPrimes) {
  // Admissible pairs give the same cubic field of discriminant -23: the
  // polynomials differ but each one has the discriminant -23 times a square.
  // Primes past 46341 (whose squares pass a word) and past 2^31 (which a
  // signed word cannot hold) must keep their values in the moduli and points.
  const char* pairs[] = {"[13, 13]", "[47, 47]", "[13, 47]", "[47, 73]", "[100043, 100043]",
                         "[100043, 4294967279]"};
  for (const char* pq : pairs) {
    std::string t = std::string("P = quadhilbert(-23, ") + pq + "); [poldegree(P), nfdisc(P)]";
    EXPECT_EQ(text_of(eval(t.c_str())), "[3, -23]") << pq;
  }
  // the primes chosen by the routine
  EXPECT_EQ(text_of(eval("quadhilbert(-23)")), "x^3 + x^2 - 1");
  EXPECT_EQ(text_of(eval("quadhilbert(bnfinit(y^2 - y + 6))")), "x^3 + x^2 - 1");
  EXPECT_EQ(text_of(eval("[quadhilbert(-3), quadhilbert(-4), quadhilbert(-7), quadhilbert(-11)]")),
            "[x, x, x, x]");
}

}  // namespace
