// The archimedean side of the class group computation on given logarithms:
// the normalisation of logarithmic embeddings, integer combinations of
// them, the regulator multiple with the check of h R, the fundamental
// units recovered from their logarithms (with the failures that must not
// return a wrong unit), the record cache and the choice of independent
// unit relations.  Expected values are the units of Q(sqrt 2) and Q(cbrt 2)
// worked out by hand: 1 + sqrt 2 and 1 + cbrt 2 + cbrt 4.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "classgroup/classgroup.h"
#include "generic/generic.h"
#include "ideals/ideals.h"
#include "kernel/int.h"
#include "kernel/real.h"
#include "linalg/linalg.h"
#include "numberfield/numberfield.h"
#include "runtime/runtime.h"
#include "tests/support/support.h"

using namespace vesk;
using testsupport::pol_of;
using testsupport::text_of;

namespace {

struct Units : testsupport::StackTest {};

GEN I(long n) { return int_from_word(n); }

// The field of the polynomial with these coefficients (constant first).
GEN field(std::initializer_list<GEN> c, long prec = 6) { return initalg(pol_of(c), prec); }

// The logarithmic embedding column of the element x of nf.
GEN logcol(GEN nf, GEN x, long prec) {
  GEN v = get_arch(nf, x, prec);
  set_typ(v, t_COL);
  return v;
}

bool is_empty_mat(GEN x) { return typ(x) == t_MAT && lg(x) == 1; }

double re(GEN x) { return any_to_double(real(x)); }

TEST_F(Units, CleanarchNormalisesRealPartsAndArguments) {
  // N = 3, one real and one complex place: s = -(1 + 2) / 3 = -1, so the
  // real place gets 1 - 1 = 0 and the complex place 2 - 2 = 0; the
  // argument 7 becomes 7 - 2 pi at the real place.
  GEN x = make_col2(make_complex(I(1), I(7)), I(2));
  GEN y = cleanarch(x, 3, 4);
  ASSERT_EQ(typ(y), t_COL);
  GEN y1 = comp(y, 1);
  ASSERT_EQ(typ(y1), t_COMPLEX);
  EXPECT_TRUE(gtestzero(comp(y1, 1)));
  EXPECT_NEAR(any_to_double(comp(y1, 2)), 7 - 2 * M_PI, 1e-15);
  EXPECT_TRUE(gtestzero(comp(y, 2)));
  // at a complex place the argument is reduced modulo 4 pi, and a zero
  // argument leaves a real entry; a row keeps its type
  GEN r = cleanarch(make_vec2(I(3), make_complex(I(-3), I(0))), 3, 4);
  ASSERT_EQ(typ(r), t_VEC);
  EXPECT_NE(typ(comp(r, 2)), t_COMPLEX);
  EXPECT_NEAR(re(comp(r, 1)), 3 - 0.0, 1e-15);  // s = 0
  // a matrix is cleaned column by column
  GEN m = cleanarch(make_mat2(x, x), 3, 4);
  EXPECT_EQ(text_of(comp(m, 2)), text_of(y));
  EXPECT_VESK_ERROR(cleanarch(I(1), 3, 4), e_MISC);
  EXPECT_EQ(testsupport::error_output([] { cleanarch(gen_1, 2, 4); }),
            "  ***   not a vector/matrix in cleanarch.");
}

TEST_F(Units, ArchCombine) {
  GEN x = make_vec3(make_col2(I(1), I(0)), make_col2(I(0), I(1)), make_col2(I(1), I(1)));
  // matrix: one combination per column, each a row vector
  GEN A = make_mat2(col_from_args(3, I(2), I(0), I(1)), col_from_args(3, I(0), I(0), I(0)));
  GEN z = arch_combine(A, x);
  EXPECT_EQ(text_of(z), "[[3, 1], [0, 0]]");
  EXPECT_EQ(typ(comp(z, 1)), t_VEC);
  // small-word exponents give the same sums
  GEN s = alloc_typed(4, t_VECSMALL);
  s[1] = 0;
  s[2] = -1;
  s[3] = 3;
  EXPECT_EQ(text_of(arch_combine(s, x)), "[3, 2]");
  EXPECT_EQ(text_of(arch_combine(alloc_typed(1, t_MAT), x)), "[]");
  // the combination is a new object: the vectors combined stay columns
  arch_combine(make_mat1(col_from_args(3, I(1), I(0), I(0))), x);
  EXPECT_EQ(typ(comp(x, 1)), t_COL);
}

TEST_F(Units, SplitAndSolveRealImag) {
  GEN x = make_col2(make_complex(I(1), I(2)), make_complex(I(3), I(4)));
  EXPECT_EQ(text_of(arch_split_realimag(x, 1, 1)), "[1, 3, 4]~");
  // the embeddings of an element give back its coordinates
  GEN nf = field({I(2), I(0), I(0), I(1)});  // x^3 + 2: r1 = 1, r2 = 1
  GEN e = col_from_args(3, I(1), I(-2), I(5));
  GEN y = arch_solve_realimag(nf, gtimes(nf_get_M(nf), e));
  long err;
  EXPECT_EQ(text_of(grndtoi(y, &err)), "[1, -2, 5]~");
  EXPECT_LT(err, -50);
  EXPECT_VESK_ERROR(arch_solve_realimag(zero_mat(2, 2), make_col2(I(1), I(1))), e_MATINV);
}

// Q(sqrt 2): u = 1 + sqrt 2 has log |u| = R = 0.88137358701954302523.
TEST_F(Units, RegulatorAndCheckOnQuadraticUnits) {
  const double R = 0.88137358701954302523;
  GEN nf = field({I(-2), I(0), I(1)});
  GEN u = col_from_args(2, I(1), I(1));
  GEN u2 = element_pow(nf, u, I(2)), u3 = element_pow(nf, u, I(3));
  GEN A = make_mat2(logcol(nf, u2, 6), logcol(nf, u3, 6));
  GEN lambda;
  GEN kR = regulator_multiple(A, 2, 2, &lambda);
  ASSERT_TRUE(kR);
  // a multiple of R: the columns taken are those of u^2 or of u^3
  double k = any_to_double(kR) / R;
  EXPECT_TRUE(std::fabs(k - 2) < 1e-12 || std::fabs(k - 3) < 1e-12) << k;
  // with the analytic estimate h / (Res resc) = 1 / R the check accepts R
  // and returns the coordinates of the relations on the unit: 2 and 3
  GEN z = gquotient(gen_1, dbltor(R));
  GEN L = nullptr, Rk = kR;
  EXPECT_EQ(bnf_hR_check(lambda, z, &L, &Rk), 0);
  EXPECT_NEAR(any_to_double(Rk), R, 1e-14);
  ASSERT_EQ(lg(L), 3);
  EXPECT_EQ(text_of(comp(L, 1)), "[2]~");
  EXPECT_EQ(text_of(comp(L, 2)), "[3]~");
  // u^2 alone spans a sublattice of index 2: more relations are needed
  GEN A2 = make_mat1(logcol(nf, u2, 6));
  kR = regulator_multiple(A2, 2, 2, &lambda);
  ASSERT_TRUE(kR);
  Rk = kR;
  EXPECT_EQ(bnf_hR_check(lambda, z, &L, &Rk), 1);
  // an estimate far off asks for a larger Bach constant
  Rk = kR;
  EXPECT_EQ(bnf_hR_check(lambda, dbltor(0.01), &L, &Rk), 4);
  // no unit relation: the rank is too small
  EXPECT_EQ(regulator_multiple(alloc_typed(1, t_MAT), 2, 2, &lambda), nullptr);
}

TEST_F(Units, FundamentalUnitsFromLogarithms) {
  struct {
    std::initializer_list<GEN> pol;
    GEN unit;     // on the integral basis
    long power;   // the logarithm given is that of unit^power (or its inverse)
    const char* expected;
  } cases[] = {
      // u^-1 = sqrt 2 - 1 has the size of u: the unit found is kept
      {{I(-2), I(0), I(1)}, col_from_args(2, I(1), I(1)), -1, "[x - 1]"},
      {{I(-2), I(0), I(1)}, col_from_args(2, I(1), I(1)), 1, "[x + 1]"},
      // Q(cbrt 2): 1 + cbrt 2 + cbrt 4, whose inverse cbrt 2 - 1 is smaller
      {{I(-2), I(0), I(0), I(1)}, col_from_args(3, I(1), I(1), I(1)), 1, "[x - 1]"},
  };
  for (const auto& c : cases) {
    ulong av = avma;
    GEN nf = initalg(pol_of(c.pol), 6);
    GEN A = make_mat1(cleanarch(logcol(nf, element_pow(nf, c.unit, I(c.power)), 6),
                                nf_get_degree(nf), 6));
    long e = 0;
    GEN fu = getfu(nf, &A, 0, &e, 6);
    EXPECT_EQ(text_of(fu), c.expected);
    EXPECT_GT(e, 0);
    // A now holds the logarithms of the unit returned
    GEN back = logcol(nf, algtobasis(nf, comp(fu, 1)), 6);
    for (long i = 1; i < lg(back); i++)
      EXPECT_NEAR(re(comp(comp(A, 1), i)), re(comp(back, i)), 1e-20);
    avma = av;
  }
  // an imaginary quadratic field has no units to give
  GEN nf = field({I(23), I(0), I(1)});
  GEN A = alloc_typed(1, t_MAT);
  long e = 0;
  EXPECT_EQ(text_of(getfu(nf, &A, 0, &e, 6)), "[]");
  EXPECT_EQ(e, 0x7fff);
}

TEST_F(Units, FundamentalUnitsRefusedRatherThanWrong) {
  GEN nf = field({I(-2), I(0), I(1)});
  // logarithms of 2^21: too large to give, an error when insisting
  GEN big = make_mat1(make_col2(dbltor(std::ldexp(1.0, 21)), dbltor(-std::ldexp(1.0, 21))));
  long e = 0;
  GEN A = big;
  EXPECT_TRUE(is_empty_mat(getfu(nf, &A, 0, &e, 6)));
  EXPECT_EQ(e, 0x7fff);
  A = big;
  EXPECT_EQ(testsupport::error_output([&] {
              long e2;
              GEN A2 = big;
              getfu(nf, &A2, 2, &e2, 6);
            }),
            "  ***   bnfinit: fundamental units too large.");
  // u^200 at three words: the rounding cannot be trusted
  GEN u = element_pow(nf, col_from_args(2, I(1), I(1)), I(200));
  A = make_mat1(logcol(nf, u, 3));
  EXPECT_TRUE(is_empty_mat(getfu(nf, &A, 0, &e, 3)));
  EXPECT_LE(e, 0);
  // logarithms that are no unit's: 1.5 log(1 + sqrt 2) rounds to an
  // element whose norm is not +-1, which is refused
  GEN R = dbltor(0.88137358701954302523 * 1.5);
  A = make_mat1(make_col2(R, make_complex(negation(R), dbltor(M_PI))));
  EXPECT_TRUE(is_empty_mat(getfu(nf, &A, 0, &e, 6)));
  EXPECT_LE(e, 0);
  // (9 + 4 sqrt 2) / 7 has norm 1 but is no unit; its coordinates 9/7 and
  // 4/7 round to 1 + sqrt 2, a unit with other logarithms, which must not
  // be returned for them
  GEN q = gquotgs(col_from_args(2, I(9), I(4)), 7);
  A = make_mat1(logcol(nf, q, 6));
  EXPECT_TRUE(is_empty_mat(getfu(nf, &A, 0, &e, 6)));
  EXPECT_LE(e, 0);
}

int builder_calls = 0;
GEN count_builder(GEN) {
  builder_calls++;
  return make_vec2(I(7), I(8));
}

TEST_F(Units, RecordCacheIsFilledOnce) {
  GEN rec = make_vec3(I(1), I(2), gen_0);
  builder_calls = 0;
  GEN a = bnf_cache_get(rec, 2, count_builder);
  EXPECT_EQ(text_of(a), "[7, 8]");
  EXPECT_TRUE(isclone(comp(rec, 3)));
  EXPECT_EQ(text_of(comp(rec, 3)), "[0, [7, 8]]");
  EXPECT_EQ(text_of(bnf_cache_get(rec, 2, count_builder)), "[7, 8]");
  EXPECT_EQ(builder_calls, 1);
  // the other slot is built into the same cache
  bnf_cache_get(rec, 1, count_builder);
  EXPECT_EQ(builder_calls, 2);
  EXPECT_EQ(text_of(comp(rec, 3)), "[[7, 8], [7, 8]]");
  bloc_kill_deep(comp(rec, 3));
}

TEST_F(Units, IndependentColumnSubset) {
  // fewer than 200 columns: nothing to choose
  EXPECT_EQ(full_rank_column_subset(zero_mat(2, 10)), nullptr);
  // 3 rows, 240 columns: multiples of a few generators; the subset spans
  // the same lattice
  GEN L = alloc_typed(241, t_MAT);
  for (long j = 1; j <= 240; j++) {
    long a = (j * 7) % 5 - 2, b = (j % 3) * 2, c = j == 150 ? 1 : 2 * (j % 4);
    L[j] = (long)col_from_args(3, I(2 * a), I(b), I(c));
  }
  GEN v = full_rank_column_subset(L);
  ASSERT_TRUE(v);
  EXPECT_LT(lg(v) - 1, 20);
  EXPECT_EQ(text_of(hnfall(vec_permute_by(L, v), nullptr, 1)), text_of(hnfall(L, nullptr, 1)));
}

}  // namespace
