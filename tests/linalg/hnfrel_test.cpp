// The Hermite form of sparse relation matrices.  Each result is put back
// together (dep, H, B and the implicit identity block, rows in the order of
// perm) and checked three ways: it spans the lattice of the input (same
// Hermite form as the plain mathnf), the companion matrix, started as the
// input itself, ends as [0 | the reassembled matrix] (so every column
// operation was followed), and H and B are reduced.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "generic/generic.h"
#include "kernel/int.h"
#include "linalg/linalg.h"
#include "runtime/runtime.h"
#include "tests/linalg/helpers.h"
#include "tests/support/support.h"

using namespace vesk;

namespace {

struct HnfRel : testsupport::StackTest {};

long rows_of(GEN M) { return lg(M) == 1 ? 0 : lg(comp(M, 1)) - 1; }

// The word matrix as integers.
GEN to_int(GEN mat) {
  GEN z = alloc_typed((ulong)lg(mat), t_MAT);
  for (long j = 1; j < lg(mat); j++) {
    GEN c = comp(mat, j), d = alloc_typed((ulong)lg(c), t_COL);
    for (long i = 1; i < lg(c); i++) d[i] = (long)int_from_word(c[i]);
    z[j] = (long)d;
  }
  return z;
}

// [dep | B; H | B; 0 | Id] with its rows back in their own places.
GEN reassemble(long m, GEN perm, GEN H, GEN dep, GEN B) {
  long nH = lg(H) - 1, nB = lg(B) - 1, lig = m - nB;
  long nlze = nH ? rows_of(dep) : lig - rows_of(H);
  GEN F = alloc_typed((ulong)(nH + nB + 1), t_MAT);
  for (long j = 1; j <= nH + nB; j++) {
    GEN c = zero_col(m);
    for (long p = 1; p <= m; p++) {
      GEN v = gen_0;
      if (j <= nH) {
        if (p <= nlze) v = comp(comp(dep, j), p);
        else if (p <= lig) v = comp(comp(H, j), p - nlze);
      } else {
        long b = j - nH;
        if (p <= lig) v = comp(comp(B, b), p);
        else if (p == lig + b) v = gen_1;
      }
      c[perm[p]] = (long)v;
    }
    F[j] = (long)c;
  }
  return F;
}

// H upper triangular with diagonal entries above 1, each row reduced
// modulo its diagonal entry, and B's rows beside H reduced the same way.
void expect_reduced(GEN H, GEN B, long nlze) {
  long n = lg(H) - 1;
  ASSERT_EQ(rows_of(H), n);
  for (long i = 1; i <= n; i++) {
    GEN h = comp(comp(H, i), i);
    EXPECT_LT(Z_cmp_sword(1, h), 0) << "diagonal " << i;
    for (long j = 1; j <= n; j++) {
      GEN x = comp(comp(H, j), i);
      if (j < i) {
        EXPECT_EQ(sgn(x), 0) << i << "," << j;
      } else if (j > i) {
        EXPECT_TRUE(sgn(x) >= 0 && Z_cmp(x, h) < 0) << i << "," << j;
      }
    }
    for (long b = 1; b < lg(B); b++) {
      GEN x = comp(comp(B, b), nlze + i);
      EXPECT_TRUE(sgn(x) >= 0 && Z_cmp(x, h) < 0) << "B " << i << "," << b;
    }
  }
}

void check_result(GEN mat, GEN perm, GEN H, GEN dep, GEN B, GEN K) {
  long m = lg(perm) - 1, n = lg(mat) - 1;
  GEN A = to_int(mat);
  GEN F = reassemble(m, perm, H, dep, B);
  EXPECT_TRUE(gtestequal(mathnf(F, 0), mathnf(A, 0)));
  long nz = n - (lg(F) - 1);
  ASSERT_EQ(lg(K) - 1, n);
  for (long j = 1; j <= nz; j++) EXPECT_TRUE(gtestexact0(comp(K, j))) << "column " << j;
  for (long j = 1; j < lg(F); j++)
    EXPECT_TRUE(gtestequal(comp(K, nz + j), comp(F, j))) << "column " << nz + j;
  long nlze = lg(H) > 1 ? rows_of(dep) : 0;
  expect_reduced(H, B, nlze);
}

// A relation matrix as class-group code makes them: k0 dense top rows,
// sparse rows below (mostly +-1, a few larger entries), a few dense columns.
struct rel_shape {
  long m, n, k0, dense_cols;
  long top_size, big;  // top block entries in [-top_size, top_size]; big entries
  uint32_t seed;
};

GEN relation_matrix(const rel_shape& r) {
  uint32_t st = r.seed;
  auto rnd = [&st](uint32_t k) {
    st = st * 1664525u + 1013904223u;
    return (st >> 8) % k;
  };
  GEN mat = alloc_typed((ulong)(r.n + 1), t_MAT);
  for (long j = 1; j <= r.n; j++) {
    GEN c = alloc_typed((ulong)(r.m + 1), t_VECSMALL);
    bool dense = j <= r.dense_cols;
    for (long i = 1; i <= r.m; i++) {
      long v = 0;
      if (i <= r.k0) v = (long)rnd((uint32_t)(2 * r.top_size + 1)) - r.top_size;
      else if (dense) v = (long)rnd(41) - 20;
      else if (rnd((uint32_t)r.m) < 4) {
        long t = (long)rnd(20);
        v = t < 16 ? (t & 1 ? 1 : -1) : t < 19 ? (long)rnd(7) - 3 : (rnd(2) ? r.big : -r.big);
      }
      c[i] = v;
    }
    mat[j] = (long)c;
  }
  return mat;
}

GEN identity_perm(long m) {
  GEN p = alloc_typed((ulong)(m + 1), t_VECSMALL);
  for (long i = 1; i <= m; i++) p[i] = i;
  return p;
}

TEST_F(HnfRel, RelationMatrices) {
  const rel_shape shapes[] = {
      {30, 45, 0, 0, 0, 5, 11},          // sparse only, no companion needed for T
      {30, 45, 3, 2, 1000, 5, 12},       // dense top rows and columns
      {50, 60, 4, 3, 1000000, 9, 13},
      {25, 40, 0, 2, 0, 1073741830, 14}, // entries beyond 2^30: no word overflow
      {12, 12, 2, 12, 50, 3, 15},        // everything dense
      {100, 400, 2, 2, 100, 5, 16},      // wide: the last columns through hnfadd
  };
  for (const auto& r : shapes) {
    ulong av = avma;
    GEN mat = relation_matrix(r), perm = identity_perm(r.m);
    GEN dep, B, K = to_int(mat);
    GEN H = hnfspec(mat, perm, &dep, &B, &K, r.k0);
    SCOPED_TRACE("seed " + std::to_string(r.seed));
    check_result(mat, perm, H, dep, B, K);
    avma = av;
  }
}

TEST_F(HnfRel, CollectionsKeepTheResult) {
  // with all but a little of the stack taken, the word phases, the
  // clearing and the final reduction collect often: same result
  struct { rel_shape r; ulong keep; } cases[] = {  // words left free
      {{50, 60, 4, 3, 1000000, 9, 13}, 400000},
      {{60, 60, 0, 0, 0, 3, 17}, 40000},
      {{200, 220, 0, 0, 0, 3, 18}, 600000},
      {{100, 400, 2, 2, 100, 5, 16}, 1500000}};
  for (const auto& [r, keep] : cases) {
    ulong av = avma;
    GEN mat = relation_matrix(r), perm = identity_perm(r.m), dep, B, K = to_int(mat);
    GEN H = hnfspec(mat, perm, &dep, &B, &K, r.k0);
    GEN first = gdup(make_vec4(H, dep, B, K)), perm1 = gdup(perm);
    GEN perm2 = identity_perm(r.m), K2 = to_int(mat);
    ulong free_words = (avma - bot) / 4;
    alloc_words(free_words - keep);
    GEN H2 = hnfspec(mat, perm2, &dep, &B, &K2, r.k0);
    EXPECT_TRUE(gtestequal(first, make_vec4(H2, dep, B, K2))) << r.seed;
    EXPECT_TRUE(gtestequal(perm1, perm2)) << r.seed;
    avma = av;
  }
}

TEST_F(HnfRel, NoWordOverflow) {
  // row 1 is a unit row, but clearing column 1 with column 2 would take
  // row 2 to -(2^31 - 10) - 2^30, beyond a word
  GEN mat = alloc_typed(3, t_MAT);
  mat[1] = (long)make_vecsmall2(1, -2147483638L);
  mat[2] = (long)make_vecsmall2(1, 1073741824L);
  GEN perm = identity_perm(2), dep, B, K = to_int(mat);
  GEN H = hnfspec(mat, perm, &dep, &B, &K, 0);
  check_result(mat, perm, H, dep, B, K);
}

TEST_F(HnfRel, WithoutCompanion) {
  // no companion rows and no top block: T is not kept, the lattice is
  rel_shape r = {30, 45, 0, 1, 0, 5, 21};
  GEN mat = relation_matrix(r), perm = identity_perm(r.m);
  GEN dep, B, K = alloc_typed(1, t_MAT);
  GEN H = hnfspec(mat, perm, &dep, &B, &K, 0);
  GEN F = reassemble(r.m, perm, H, dep, B);
  EXPECT_TRUE(gtestequal(mathnf(F, 0), mathnf(to_int(mat), 0)));
  expect_reduced(H, B, lg(H) > 1 ? rows_of(dep) : 0);
}

TEST_F(HnfRel, IdentityAndZeroRow) {
  // the identity: every row in the identity block, H empty
  GEN id = lt::G("[1,0,0;0,1,0;0,0,1]"), perm, dep, B, K = nullptr;
  GEN H = mathnfspec(id, &perm, &dep, &B, &K);
  EXPECT_EQ(lg(H), 1);
  EXPECT_EQ(lg(B), 4);
  EXPECT_EQ(rows_of(B), 0);
  // a zero row (row 2) goes to the front and is a zero row of dep
  GEN x = lt::G("[2,1,0;0,0,0;1,3,5]");
  K = nullptr;
  H = mathnfspec(x, &perm, &dep, &B, &K);
  EXPECT_EQ(perm[1], 2);
  GEN F = reassemble(3, perm, H, dep, B);
  EXPECT_TRUE(gtestequal(mathnf(F, 0), mathnf(x, 0)));
  for (long j = 1; j < lg(H); j++) EXPECT_EQ(sgn(comp(comp(dep, j), 1)), 0);
  for (long b = 1; b < lg(B); b++) EXPECT_EQ(sgn(comp(comp(B, b), 1)), 0);
}

TEST_F(HnfRel, SmallShapes) {
  // relations that die in the word phases, zero matrices, one row
  const char* cases[] = {"Mat([1, 1])", "Mat([1, -1, 1])", "[0, 0; 0, 0]", "Mat([2, 4])", "[1, 2; 2, 4]",
                         "[3, 5; 0, 0; 1, 1]", "[1; 1; 1]"};
  for (const char* text : cases) {
    ulong av = avma;
    GEN x = lt::G(text), perm, dep, B, K = gdup(x);
    GEN H = mathnfspec(x, &perm, &dep, &B, &K);
    GEN F = reassemble(lg(perm) - 1, perm, H, dep, B);
    EXPECT_TRUE(gtestequal(mathnf(F, 0), mathnf(x, 0))) << text;
    long nz = lg(x) - lg(F);
    ASSERT_EQ(lg(K), lg(x)) << text;
    for (long j = 1; j < lg(F); j++) EXPECT_TRUE(gtestequal(comp(K, nz + j), comp(F, j))) << text;
    avma = av;
  }
}

TEST_F(HnfRel, AddedRelations) {
  rel_shape r = {40, 50, 3, 2, 1000, 5, 31}, extra = {40, 20, 3, 1, 1000, 5, 32};
  GEN mat = relation_matrix(r), more = relation_matrix(extra), perm = identity_perm(r.m);
  GEN dep, B, K = to_int(mat);
  GEN H = hnfspec(mat, perm, &dep, &B, &K, r.k0);
  H = hnfadd(H, perm, &dep, &B, &K, more, to_int(more));
  GEN all = alloc_typed((ulong)(r.n + extra.n + 1), t_MAT);
  for (long j = 1; j <= r.n; j++) all[j] = mat[j];
  for (long j = 1; j <= extra.n; j++) all[r.n + j] = more[j];
  check_result(all, perm, H, dep, B, K);
}

TEST_F(HnfRel, LargeEntries) {
  // beyond a signed word: the plain Hermite form, cut into the same blocks
  GEN x = lt::G("[2^40, 1, 0; 3, 1, 0; 0, 0, 1; 5, 7, 1]");
  GEN perm, dep, B, K = nullptr;
  GEN H = mathnfspec(x, &perm, &dep, &B, &K);
  GEN F = reassemble(4, perm, H, dep, B);
  EXPECT_TRUE(gtestequal(mathnf(F, 0), mathnf(x, 0)));
  GEN C = lt::G("[1.5, 2, 3]");
  EXPECT_VESK_ERROR(mathnfspec(x, &perm, &dep, &B, &C), 15);
}

}  // namespace
