// Integer relations, integral kernels, small roots and the extended gcd of
// integer vectors: the results checked by their defining property, the
// errors of each routine and the cases the search must not get wrong.
#include "tests/linalg/helpers.h"

using namespace vesk;
using lt::G;
using lt::S;
using lt::Z;

namespace {

// A U = (0, ..., 0, d) with d >= 0 and U unimodular.
void expect_gcd_transform(const char* a, long d) {
  ulong av = avma;
  GEN A = G(a);
  GEN r = extendedgcd(A);
  EXPECT_EQ(S(comp(r, 1)), S(Z(d))) << a;
  GEN U = comp(r, 2);
  GEN row = gtimes(A, U);
  for (long i = 1; i < lg(row); i++)
    EXPECT_EQ(S(comp(row, i)), S(Z(i + 1 < lg(row) ? 0 : d))) << a << " " << S(U);
  if (lg(U) > 1) {
    EXPECT_EQ(S(gabs(det(U), 3)), "1") << a << " " << S(U);
  }
  avma = av;
}

TEST(ExtendedGcd, TransformsToTheGcdInTheLastPlace) {
  struct {
    const char* a;
    long d;
  } cases[] = {
      {"[6, 10, 15]", 1},        {"[12, -18]", 6},          {"[-4]", 4},
      {"[0, 5, 0]", 5},          {"[0, 0, 0]", 0},          {"[7, 0]", 7},
      {"[4, 6, 10, 14, 22]", 2}, {"[123456789012345678901, 987654321, 3]", 1},
      {"[-6, -9, -15]", 3},
  };
  for (auto& c : cases) expect_gcd_transform(c.a, c.d);
}

TEST(ExtendedGcd, RefusesOtherEntries) {
  EXPECT_VESK_ERROR(extendedgcd(G("[1, 1/2]")), e_TYPE);
  EXPECT_VESK_ERROR(extendedgcd(G("x")), e_TYPE);
}

TEST(IntegerRelations, ErrorsOfTheFronts) {
  EXPECT_VESK_ERROR(lindep0(G("1"), 0, 4), e_TYPE);
  EXPECT_VESK_ERROR(lindep2(G("[1, 2]"), -5), e_MISC);
  // algdep2's digits are never taken for lindep's negative method flags
  // (the projection method then ran at a precision of 0 words and wrote
  // into a universal constant).
  for (long dec : {-1L, -2L, -3L, -4L}) EXPECT_VESK_ERROR(algdep2(G("2"), 2, dec, 4), e_MISC);
  EXPECT_EQ(S(algdep2(G("2"), 2, 0, 4)), "x - 2");
  EXPECT_EQ(S(gen_0), "0");
  EXPECT_VESK_ERROR(lindep_proj(G("x"), 4), e_TYPE);
  EXPECT_VESK_ERROR(pslq(G("3")), e_TYPE);
  EXPECT_VESK_ERROR(algdep0(G("[1, 2]"), 2, 0, 4), e_TYPE);
  EXPECT_VESK_ERROR(algdep0(G("3/2"), -1, 0, 4), e_MISC);
  EXPECT_VESK_ERROR(matkerint0(G("[1, 2; 3, 4]"), 2), e_FLAG);
  EXPECT_VESK_ERROR(plindep(G("[1, 2]")), e_MISC);
  EXPECT_VESK_ERROR(plindep(make_vec2(testsupport::padic(5, 0, 1, 5), testsupport::padic(7, 0, 1, 5))),
                    e_MISC);
  // too few words for the projection's threshold: 2 n - 32 >= -9
  EXPECT_VESK_ERROR(lindep_proj(G("[1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12]"), 3), e_PREC);
}

TEST(IntegerRelations, ShortVectorsGiveEmptyResults) {
  for (const char* v : {"[1.5]", "[]"}) {
    EXPECT_EQ(S(lindep2(G(v), 0)), "[]") << v;
    EXPECT_EQ(S(lindep_proj(G(v), 4)), "[]") << v;
    EXPECT_EQ(S(pslq(G(v))), "[]~") << v;
  }
}

TEST(IntegerRelations, ExactZeroGivesItsUnitVector) {
  EXPECT_EQ(S(pslq(G("[1, 0, 2, 0]"))), "[0, 1, 0, 0]~");
  EXPECT_EQ(S(pslqL2(G("[0, 1]"))), "[1, 0]~");
}

TEST(IntegerRelations, ExactInputGetsAnExactRelation) {
  // rationals: 2 (1/2) - 1 = 0; Gaussian integers: the relation must
  // cancel the imaginary parts as well
  for (const char* v : {"[1/2, 1/3, 1]", "[1, 2*I, 3 + I]", "[2 + I, 4 + 2*I]", "[3, 5]"}) {
    ulong av = avma;
    GEN x = G(v), r = pslq(x);
    ASSERT_EQ(typ(r), t_COL) << v;
    ASSERT_EQ(lg(r), lg(x)) << v;
    GEN s = gen_0;
    for (long i = 1; i < lg(x); i++) s = gplus(s, gtimes(comp(r, i), comp(x, i)));
    EXPECT_TRUE(gtestzero(s)) << v << " " << S(r);
    EXPECT_FALSE(gtestexact0(r)) << v;
    avma = av;
  }
  // two complex numbers independent over Q: no relation
  EXPECT_EQ(S(pslq(G("[1, I]"))), "[]~");
}

TEST(IntegerRelations, NearlyRationalPair) {
  // 1.4142 is close to 99/70 at 16 bits: the relation is [99, -70] up to sign
  GEN r = lindep2(G("[1, 1.4142135623730950488]"), 5);
  GEN s = gplus(comp(r, 1), gtimes(comp(r, 2), G("1.4142135623730950488")));
  EXPECT_LT(gexpo(s), -8) << S(r);
}

TEST(AlgebraicDependence, SmallCases) {
  EXPECT_EQ(S(algdep0(G("0"), 3, 0, 4)), "x");
  EXPECT_EQ(S(algdep0(G("2.5"), 0, 0, 4)), "1");
  // a residue gives its minimal polynomial, not the modulus
  EXPECT_EQ(S(algdep0(G("Mod(y + 1, y^2 + 1)"), 2, 0, 4)), "x^2 - 2*x + 2");
  EXPECT_EQ(S(algdep0(G("Mod(y, y^2 + 1)"), 2, 0, 4)), "x^2 + 1");
  EXPECT_EQ(S(algdep0(G("Mod(y^2, y^4 + 1)"), 4, 0, 4)), "x^2 + 1");
  EXPECT_EQ(S(algdep0(G("Mod(3, y^2 + 1)"), 2, 0, 4)), "x - 3");
  EXPECT_EQ(S(algdep0(G("3/2"), 1, 0, 4)), "2*x - 3");
}

TEST(IntegralKernels, BasisOfTheKernel) {
  EXPECT_EQ(S(kerint(G("[1, 0; 0, 1]"))), "[;]");
  EXPECT_EQ(S(kerint(G("[0, 0; 0, 0]"))), S(matid(2)));
  GEN K = kerint(G("[1, 2, 3; 4, 5, 6]"));
  ASSERT_EQ(lg(K), 2);
  if (gsigne(comp(comp(K, 1), 1)) < 0) K = negation(K);
  EXPECT_EQ(S(K), S(G("[1; -2; 1]")));
  GEN M = G("[2, 4, 6, 8]");
  GEN K2 = kerint(Mat(M));
  EXPECT_EQ(lg(K2), 4) << S(K2);
  EXPECT_TRUE(gtestexact0(gtimes(Mat(M), K2))) << S(K2);
  EXPECT_VESK_ERROR(kerint(G("[1, 2]")), e_TYPE);
}

TEST(IntegerProducts, ColumnsOfWords) {
  GEN M = G("[1, 2; 3, 4]");
  GEN c = make_vecsmall2(3, -1);
  EXPECT_EQ(S(intmat_mul_col(M, c)), "[1, 5]~");
  GEN S2 = make_mat2(make_vecsmall2(1, 0), make_vecsmall2(0, -2));
  EXPECT_EQ(S(intmat_mul(M, S2)), S(G("[1, -4; 3, -8]")));
  EXPECT_EQ(lg(intmat_mul_col(G("[;]"), make_vecsmall2(0, 0))), 1);
}

TEST(SmallRoots, ErrorsAndDegenerateInput) {
  GEN N = Z(10403);
  EXPECT_VESK_ERROR(zncoppersmith(Z(1), N, Z(5), nullptr), e_TYPE);
  EXPECT_VESK_ERROR(zncoppersmith(G("x + 1"), G("1/2"), Z(5), nullptr), e_TYPE);
  EXPECT_VESK_ERROR(zncoppersmith(G("x + 1"), N, Z(-1), nullptr), e_MISC);
  EXPECT_VESK_ERROR(zncoppersmith(G("x + 1"), N, G("x"), nullptr), e_TYPE);
  EXPECT_VESK_ERROR(zncoppersmith(G("0*x"), N, Z(5000), nullptr), e_MISC);
  // the bound is as large as N: beyond what the lattice can find
  EXPECT_VESK_ERROR(zncoppersmith(G("x^2 + 1"), N, N, nullptr), e_MISC);
  EXPECT_EQ(S(zncoppersmith(G("x^2 + 1"), Z(10), G("5.5"), nullptr)), "[-3, 3]");
}

// The polynomial's coefficients must be integers and the modulus and the
// bound B positive, on the direct search (X <= 1000) as on the lattice.
TEST(SmallRoots, CoefficientsAndBoundsAreChecked) {
  const struct {
    const char *P, *N, *X, *B;
    long err;
  } cases[] = {
      {"x + y", "10", "10", nullptr, e_TYPE},
      {"x^2 + 1e100*x + 1", "10^10", "100", nullptr, e_TYPE},
      {"x + 1.5", "10", "10", nullptr, e_TYPE},
      {"x^2 + Mod(1,7)", "10^10", "5000", nullptr, e_TYPE},
      {"x + 1/2", "10^10", "5000", nullptr, e_TYPE},
      {"x + 1", "-10", "10", nullptr, e_MISC},
      {"x + 1", "0", "5000", nullptr, e_MISC},
      {"x + 1", "10", "10", "-3", e_MISC},
      {"x + 1", "10", "10", "0", e_MISC},
      {"x + 1", "10", "10", "[1]", e_TYPE},
  };
  for (const auto& c : cases)
    EXPECT_VESK_ERROR(zncoppersmith(G(c.P), G(c.N), G(c.X), c.B ? G(c.B) : nullptr), c.err);
  // a fractional B is raised to the next integer: x + 1 = 0 mod 5
  EXPECT_EQ(S(zncoppersmith(G("x + 1"), Z(10), Z(10), G("2.5"))), "[-6, -1, 4, 9]");
}

TEST(RawBuffers, WordsBelowTheStackPointer) {
  ulong av = avma;
  stack_bytes(5);  // ceil(5 / 4) words
  EXPECT_EQ(av - avma, 8u);
  avma = av;
  stack_bytes_floor(5);
  EXPECT_EQ(av - avma, 4u);
  avma = av;
  stack_bytes(0);
  EXPECT_EQ(avma, av);
  if (!(avma & 7)) avma -= 4;
  ulong odd = avma;
  stack_align8();
  EXPECT_EQ(avma % 8, 0u);
  EXPECT_EQ(odd - avma, 4u);
  stack_align8();  // already aligned: nothing moves
  EXPECT_EQ(odd - avma, 4u);
  avma = av;
  EXPECT_VESK_ERROR(stack_bytes((long)(avma - bot) + 8), e_STACK);
  EXPECT_EQ(avma, av);
}

TEST(IntegerRelations, SearchTracesGoToTheErrorSink) {
  struct debug_at {
    long old = debug_level;
    explicit debug_at(long d) { debug_level = d; }
    ~debug_at() { debug_level = old; }
  } guard(3);
  std::string out = testsupport::error_output([] {
    std::string r = S(pslq(G("[1.0, 2.5]")));
    EXPECT_TRUE(r == "[5, -2]~" || r == "[-5, 2]~") << r;
  });
  EXPECT_EQ(out.rfind("Initialization time = ", 0), 0u) << out;
}

}  // namespace
