// Splitting along circles: transforms, the conformal map, the splits of the
// text's examples, checked by the product F G and by the roots of F.
#include <gtest/gtest.h>

#include <cmath>

#include "generic/generic.h"
#include "interpreter/interpreter.h"
#include "kernel/real.h"
#include "linalg/linalg.h"
#include "transcendental/transcendental.h"
#include "polfactor/polfactor.h"
#include "polynomials/polynomials.h"
#include "runtime/runtime.h"
#include "tests/support/support.h"

using namespace vesk;
using testsupport::StackTest;

namespace {

GEN ev(const char* s) { return eval_filtered(s); }
GEN real_pol(const char* s, long l = 4) { return gtimes(ev(s), real_one(l)); }

// |a - b| is below 2^-bits.
bool close(GEN a, GEN b, long bits) { return gexpo(gminus(a, b)) < -bits; }

struct RootsSplit : StackTest {};

TEST_F(RootsSplit, TransformOfUnitVectors) {
  GEN W = roots_of_unity_table(4, 64);
  GEN x = ev("[1, 0, 0, 0]"), y = alloc_typed(5, t_VEC);
  fft4_rec(W, x + 1, y + 1, 1, 4);
  for (long i = 1; i <= 4; i++) EXPECT_TRUE(close((GEN)y[i], gen_1, 60));
  x = ev("[0, 1, 0, 0]");
  fft4_rec(W, x + 1, y + 1, 1, 4);
  GEN want = ev("[1, I, -1, -I]");
  for (long i = 1; i <= 4; i++) EXPECT_TRUE(close((GEN)y[i], (GEN)want[i], 60)) << i;
}

// Longer transforms against the direct sums, and the table against exp.
TEST_F(RootsSplit, TransformMatchesDirectSums) {
  for (long N : {2L, 8L, 16L, 64L}) {
    GEN W = roots_of_unity_table(N, 100);
    for (long j = 0; j < N; j++) {
      GEN w = gexp(gtimes(ev("2*Pi*I"), gquotient(int_from_word(j), int_from_word(N))), 5);
      EXPECT_TRUE(close((GEN)W[j + 1], w, 88)) << N << " " << j;
    }
    GEN x = alloc_typed((ulong)N + 1, t_VEC), y = alloc_typed((ulong)N + 1, t_VEC);
    for (long k = 0; k < N; k++) x[k + 1] = (long)gtimes(int_from_word(k * k - 3), real_one(5));
    fft4_rec(W, x + 1, y + 1, 1, N);
    for (long j = 0; j < N; j++) {
      GEN s = gen_0;
      for (long k = 0; k < N; k++) s = gplus(s, gtimes((GEN)x[k + 1], (GEN)W[(j * k) % N + 1]));
      EXPECT_LT(gexpo(gminus((GEN)y[j + 1], s)) - gexpo(s), -85) << N << " " << j;
    }
  }
}

TEST_F(RootsSplit, ConformalMap) {
  // a = 0: (-1)^n p(-x).
  GEN p = real_pol("x^3 - 2*x + 5");
  EXPECT_TRUE(close(conformal_pol(p, gen_0, 64), real_pol("-(-x^3 + 2*x + 5)"), 55));
  // A root w goes to (a - w) / (1 - conj(a) w); the map is its own inverse
  // up to the factor (1 - |a|^2)^n.
  GEN a = gtimes(ev("3/10 - 1/5*I"), real_one(8)), q = real_pol("(x - 1/2)*(x + 2*I)", 8);
  GEN c = conformal_pol(q, a, 100);
  GEN w = ev("1/2"), img = gquotient(gminus(a, w), gminus(gen_1, gtimes(gconj(a), w)));
  EXPECT_LT(gexpo(poleval(c, img)), -90);
  GEN back = conformal_pol(c, a, 100), d = gpow_word(gminus(gen_1, gnorm(a)), 2);
  EXPECT_TRUE(close(back, gtimes(q, d), 90));
}

TEST_F(RootsSplit, AbsoluteValueAndItsLogarithm) {
  double mu = 100000;
  GEN r = abs_min_log_update(ev("3. + 4.*I"), &mu);
  EXPECT_NEAR(rtodbl(r), 5.0, 1e-15);
  EXPECT_NEAR(mu, std::log(5.0), 1e-9);
  abs_min_log_update(ev("-0.25"), &mu);
  EXPECT_NEAR(mu, std::log(0.25), 1e-9);
  abs_min_log_update(ev("7.0"), &mu);  // larger: mu kept
  EXPECT_NEAR(mu, std::log(0.25), 1e-9);
}

TEST_F(RootsSplit, NearCentroidOfAQuadrupleRoot) {
  for (long b : {64L, 300L}) {
    GEN F, G;
    split_near_centroid(real_pol("(x - 1)^4", 12), b, &F, &G);
    EXPECT_EQ(degpol(F), 2);
    EXPECT_EQ(degpol(G), 2);
    EXPECT_TRUE(close(F, ev("(x - 1)^2"), b - 8)) << b;
    EXPECT_TRUE(close(G, ev("(x - 1)^2"), b - 8)) << b;
  }
}

// F G = p, and the roots of F lie inside those of G: at a gap of the
// moduli, which the first two rows fix.
TEST_F(RootsSplit, CircleSearch) {
  const struct {
    const char* p;
    long k;
  } rows[] = {{"(x - 1/2)*(x - 3)", 1},
              {"(x^2 + 1/9)*(x - 5)*(x + 6*I)", 2},
              {"(x - 1/10)*(x^3 - 27)*(x - 40)", 0},
              {"(x^5 - 1/1000)*(x^4 + 3*x + 100)", 0}};
  for (const auto& r : rows) {
    GEN p = real_pol(r.p, 8), F, G;
    split_circle_search(p, 150, nullptr, 1.2837, &F, &G);
    if (r.k) {
      EXPECT_EQ(degpol(F), r.k) << r.p;
    }
    EXPECT_LT(gexpo(gminus(RgX_prod(F, G), p)) - gexpo(p), -140) << r.p;
    EXPECT_LT(root_modulus_max_log(F, 0.01), root_modulus_min_log(G, 0.01)) << r.p;
  }
}

// Roots crowded around the centre of the unit disc: the translated centres.
TEST_F(RootsSplit, OffCentreSplit) {
  GEN p = real_pol("(x - 9/10)*(x - 17/20)*(x + 3/10*I)*(x - 1/5 + 1/10*I)", 8), F, G;
  split_off_centre(p, 120, &F, &G);
  EXPECT_GT(degpol(F), 0);
  EXPECT_GT(degpol(G), 0);
  EXPECT_EQ(degpol(F) + degpol(G), 4);
  EXPECT_LT(gexpo(gminus(RgX_prod(F, G), p)) - gexpo(p), -100);
}

}  // namespace
