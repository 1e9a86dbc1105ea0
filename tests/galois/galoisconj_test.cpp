// Automorphisms of number fields.  Every returned s must satisfy
// T(s(x)) = 0 mod T exactly; for Galois fields there are n of them, closed
// under composition; for the others the count is that of the roots of T in
// its own field, known by hand.  The candidate search is also driven past
// its combinatorial limit, where it must report failure.
#include <string>

#include "galois/galois_local.h"
#include "generic/perm.h"
#include "interpreter/interpreter.h"
#include "kernel/int.h"
#include "polynomials/polynomials.h"
#include "tests/support/support.h"

using namespace vesk;
using testsupport::StackTest;

namespace {

struct GaloisConj : StackTest {};

GEN W(const std::string& s) { return eval_text(s.c_str()); }

// s(x) is a root of T: T(s) = 0 mod T.
// Horner's scheme in Q[x]/(T) keeps the degrees below n.
bool is_automorphism(GEN T, GEN s) { return gtestzero(poleval(T, make_polmod(s, T))); }

// s o t mod T.
GEN compose(GEN T, GEN s, GEN t) {
  GEN c = poleval(s, make_polmod(t, T));
  return typ(c) == t_POLMOD ? comp(c, 2) : c;
}

void check_automorphisms(const char* pol, GEN A, long count, bool closed) {
  GEN T = W(pol);
  ASSERT_EQ(lg(A) - 1, count) << pol << ": " << testsupport::text_of(A);
  for (long i = 1; i < lg(A); i++) {
    EXPECT_TRUE(is_automorphism(T, comp(A, i))) << pol << ": " << testsupport::text_of(comp(A, i));
    for (long j = 1; j < i; j++) EXPECT_FALSE(gtestequal(comp(A, i), comp(A, j))) << pol;
  }
  if (!closed) return;
  for (long i = 1; i < lg(A); i++)
    for (long j = 1; j < lg(A); j++) {
      GEN c = compose(T, comp(A, i), comp(A, j));
      bool found = false;
      for (long k = 1; k < lg(A) && !found; k++) found = gtestequal(c, comp(A, k));
      EXPECT_TRUE(found) << pol << ": composition " << i << "," << j;
    }
}

struct field_case {
  const char* pol;
  long count;  // automorphisms
};

// Galois fields of degrees 2 to 12: cyclotomic, the biquadratic
// x^4 - 2x^2 + 9, the splitting fields of x^3 - 2 (in two forms) and of
// x^4 - 2 (D4: 2^(1/4) + i) and of x^4 + 8x + 12 (A4: the differences of
// its roots) and of x^4 - x - 1 (S4), the quaternion octic, and cyclic
// cubics.
const field_case galois_fields[] = {
    {"x^2+1", 2},
    {"x^3-3*x-1", 3},
    {"polcyclo(5)", 4},
    {"polcyclo(8)", 4},
    {"polcyclo(12)", 4},
    {"x^4-2*x^2+9", 4},
    {"polcyclo(7)", 6},
    {"x^6+108", 6},
    {"x^6+9*x^4-4*x^3+27*x^2+36*x+31", 6},
    {"x^6+3", 6},
    {"polcyclo(9)", 6},
    {"polcyclo(15)", 8},
    {"polcyclo(16)", 8},
    {"polcyclo(20)", 8},
    {"x^8+4*x^6+2*x^4+28*x^2+1", 8},
    {"x^8+12*x^6+36*x^4+36*x^2+9", 8},
    {"polcyclo(11)", 10},
    {"polcyclo(21)", 12},
    {"polcyclo(13)", 12},
    {"x^12+96*x^8+1664*x^6-16128*x^4+165888*x^2+331776", 12},  // A4
    {"polcyclo(80)", 32},  // C4 x C4 x C2: generators of order 4 lifted in two steps
    // S4: the conjugates of r1 + 2 r2 + 3 r3 for the roots of x^4 - x - 1
    {"x^24+80*x^20+340*x^18+7520*x^16-23120*x^14+1241022*x^12-462400*x^10+48052400*x^8-61067260*x^6+756753632*x^4+2074608720*x^2+1215289321", 24},
};

TEST_F(GaloisConj, GaloisFieldsByLifting) {
  for (const field_case& c : galois_fields) {
    std::string t = std::string("nfgaloisconj(") + c.pol + ",4)";
    GEN A = W(t);
    EXPECT_EQ(typ(A), t_COL) << c.pol;
    // closure by composing polynomials is slow at degree 24; the record
    // tests check the group there through the permutations
    check_automorphisms(c.pol, A, c.count, c.count <= 12);
  }
}

TEST_F(GaloisConj, DefaultFlagAndRootsInTheField) {
  // The default method, the roots of T over its own nf and the complex
  // relations find the same automorphisms.
  const char* pols[] = {"x^2+1", "x^4-2*x^2+9", "x^6+108", "polcyclo(7)", "x^3-3*x-1"};
  for (const char* p : pols) {
    GEN A = W(std::string("nfgaloisconj(") + p + ")");
    GEN B = W(std::string("nfgaloisconj(nfinit(") + p + "),1)");
    GEN C = W(std::string("nfgaloisconj(nfinit(") + p + "),2)");
    GEN D = W(std::string("nfgaloisconj(") + p + ",2)");
    long n = degpol(W(p));
    check_automorphisms(p, A, n, true);
    check_automorphisms(p, B, n, true);
    check_automorphisms(p, C, n, true);
    check_automorphisms(p, D, n, true);
    for (long i = 1; i <= n; i++) {
      EXPECT_TRUE(gtestequal(comp(A, i), comp(B, i))) << p;
      EXPECT_TRUE(gtestequal(comp(B, i), comp(C, i))) << p;
    }
  }
}

// Fields that are not Galois: the automorphisms are the roots of T in
// Q(alpha) (x^4 - 2 and x^6 - 2 have the real field Q(alpha), with roots
// +-alpha only; x^3 - 2 and the quintic with group S5 only the identity;
// x^4 + 8x + 12 has group A4, whose stabiliser of a root is C3 with
// normaliser itself).
const field_case other_fields[] = {
    {"x^3-2", 1},
    {"x^4-2", 2},
    {"x^6-2", 2},
    {"x^5-x-1", 1},
    {"x^4+8*x+12", 1},
};

TEST_F(GaloisConj, NonGaloisFields) {
  for (const field_case& c : other_fields) {
    for (const char* form : {"nfgaloisconj(%s)", "nfgaloisconj(nfinit(%s))", "nfgaloisconj(nfinit(%s),1)",
                             "nfgaloisconj(%s,2)"}) {
      char buf[200];
      snprintf(buf, sizeof buf, form, c.pol);
      GEN A = W(buf);
      check_automorphisms(c.pol, A, c.count, true);
    }
    // The l-adic method alone gives the identity.
    GEN A = W(std::string("nfgaloisconj(") + c.pol + ",4)");
    check_automorphisms(c.pol, A, 1, true);
  }
}

TEST_F(GaloisConj, NumberOfConjugatesBounds) {
  struct {
    const char* pol;
    long bound;
  } cases[] = {
      {"x^3-2", 1},     // one real root, two complex: gcd(1, 2)
      {"x^4-2", 2},     // gcd(2, 2), and patterns give no less
      {"x^5-x-1", 1},   // gcd(1, 4)
      {"x^2+1", 2},
      {"polcyclo(7)", 6},
  };
  for (auto& c : cases) {
    GEN T = W(c.pol);
    EXPECT_EQ(NumberOfConjugates(T, 2), c.bound) << c.pol;
  }
}

TEST_F(GaloisConj, ComplexMethodEdgeCases) {
  GEN x = pol_x(0);
  GEN A = galoisconj2pol(W("x+2"), 5, 4);
  ASSERT_EQ(lg(A), 2);
  EXPECT_TRUE(gtestequal(comp(A, 1), x));
  // nbmax = 1: only the identity, without any relation search
  A = galoisconj2pol(W("polcyclo(7)"), 1, 4);
  ASSERT_EQ(lg(A), 2);
  EXPECT_TRUE(gtestequal(comp(A, 1), x));
  EXPECT_VESK_ERROR(galoisconj2pol(W("x^2-1"), 2, 4), 39);
}

TEST_F(GaloisConj, Errors) {
  const char* bad[] = {
      "nfgaloisconj(x^2+1,3)",        // flag
      "nfgaloisconj(2*x^2+1,4)",      // not monic
      "nfgaloisconj(x^2+1/2,4)",      // not integral
      "nfgaloisconj(x^2+1,1)",        // the roots in the field need an nf
  };
  for (const char* b : bad) EXPECT_EQ(testsupport::eval_text(b).substr(0, 5), "error") << b;
  EXPECT_EQ(testsupport::eval_text("nfgaloisconj(x^2+1,3)"), "error 9");
}

// A search whose count of candidates is past 10^14 is not made: it is
// reported as failed, never as a found permutation.
TEST_F(GaloisConj, CandidateSearchPastItsLimitFails) {
  const long f = 10, d = 40, n = f * d;
  GEN q = int_from_word(1000003);
  GEN L = alloc_typed((ulong)n + 1, t_VEC), M = alloc_typed((ulong)n + 1, t_MAT);
  for (long i = 1; i <= n; i++) {
    L[i] = (long)int_from_word(i);
    M[i] = (long)alloc_typed((ulong)n + 1, t_COL);
    for (long k = 1; k <= n; k++) comp(M, i)[k] = (long)(k == i ? gen_1 : gen_0);
  }
  galois_test td;
  test_data_init(L, M, int_from_word(10), q, &td);
  GEN F = alloc_typed((ulong)d + 1, t_VEC);
  for (long i = 1; i <= d; i++) {
    GEN c = alloc_typed((ulong)f + 1, t_VECSMALL);
    for (long j = 1; j <= f; j++) c[j] = (i - 1) * f + j;
    F[i] = (long)c;
  }
  GEN B = alloc_typed(2, t_VEC), blk = alloc_typed((ulong)d + 1, t_VECSMALL);
  for (long i = 1; i <= d; i++) blk[i] = i;
  B[1] = (long)blk;
  GEN x = vecsmall_fill(d, 0);
  // 10^((40 - 20) * 1) candidates
  bool raised = false;
  std::string out = testsupport::error_output([&] { EXPECT_EQ(testpermutation(F, B, x, 1, 2, 1, &td), nullptr); }, &raised);
  EXPECT_FALSE(raised);
  EXPECT_NE(out.find("Combinatorics too hard"), std::string::npos) << out;
}

}  // namespace
