// Ranks, kernels, images, supplements and inverse images, over Q, modulo p
// and over F_q; products modulo p.
#include "polynomials/modp.h"
#include "polynomials/polynomials.h"
#include "tests/linalg/cases.h"
#include "tests/linalg/helpers.h"

using namespace vesk;
using lt::G;
using lt::N;
using lt::S;

namespace {

// Reduction happens here, so callers may pass unreduced integer products. Indices start at 1
// because word 0 of an object is its header. A matrix without columns passes, and a lone column
// has to be wrapped with make_mat1 first.
bool all_zero_mod(GEN x, GEN p) {
  for (long j = 1; j < lg(x); j++) {
    GEN c = comp(x, j);
    for (long i = 1; i < lg(c); i++)
      if (sgn(Z_mod(comp(c, i), p))) return false;
  }
  return true;
}

// The flag 0 kernel is compared as text with the table, so its scaling matters as well as its
// span. The flag 1 kernel is checked only by its properties, and only where the denominator of A
// is 1.
TEST(Rank, OverTheRationalsAgainstSympy) {
  for (const auto& c : lt::q_rank_cases) {
    GEN A = G(c.A);
    EXPECT_EQ(matrank(A), c.rank) << c.A;
    EXPECT_EQ(S(matker(A, 0)), N(c.ker)) << c.A;
    // integral, same span, for integer entries
    GEN K = S(Q_denom(A)) == "1" ? matker(A, 1) : matker(A, 0);
    // lg is one more than the number of columns, so this is the rank-nullity rule: a matrix with 5
    // columns and rank 3 must give 2 kernel columns.
    EXPECT_EQ(lg(K) - 1, lg(A) - 1 - c.rank) << c.A;
    for (long j = 1; j < lg(K); j++) {
      GEN col = comp(K, j);
      // With a denominator of 1, K came from flag 1, whose entries must be integers. Otherwise it
      // is the flag 0 kernel, which may hold fractions and is only multiplied back.
      if (S(Q_denom(A)) == "1") {
        for (long i = 1; i < lg(col); i++) EXPECT_EQ(typ(comp(col, i)), t_INT);
      }
      GEN z = gtimes(A, col);
      for (long i = 1; i < lg(z); i++) EXPECT_TRUE(gtestzero(comp(z, i))) << c.A;
    }
    EXPECT_EQ(matrank(shallowtrans(A)), c.rank);
    GEN ir = matindexrank(A);
    EXPECT_EQ(lg(comp(ir, 1)) - 1, c.rank);
    // the selected rows and columns form an invertible matrix
    if (c.rank) {
      // The rank alone would not show that the chosen indices are right. Extracting those rows and
      // columns and finding full rank again does.
      EXPECT_EQ(matrank(matextract(A, comp(ir, 1), comp(ir, 2))), c.rank);
    }
    GEN im = matimage(A, 0);
    EXPECT_EQ(lg(im) - 1, c.rank);
    // The complement lists the columns left out of the image basis, so its length equals the
    // kernel dimension. The matrix [1, 2; 2, 4] keeps column 1 and lists [2].
    EXPECT_EQ(lg(matimagecompl(A)) - 1, lg(A) - 1 - c.rank);
    if (lg(A) > 1) {
      EXPECT_EQ(matrank(matimage(A, 1)), c.rank);
    }
  }
}

TEST(Rank, SmallCases) {
  EXPECT_EQ(matrank(G("[;]")), 0);
  EXPECT_EQ(matrank(G("[1, 2; 2, 4]")), 1);
  EXPECT_EQ(matrank(G("[1.0, 2.0; 3.0, 6.0]")), 1);  // the cancelled pivot does not count
  EXPECT_EQ(matrank(G("[1.0, 1.0; 1.0, 1.0 + 1.0e-25]")), 1);  // negligible against its entry
  // Elimination leaves 1.0e-5 here and 1.0e-25 in the case above, each against an entry of size 1.
  // The pair holds the cutoff for a real pivot between these two sizes.
  EXPECT_EQ(matrank(G("[1.0, 1.0; 1.0, 1.0 + 1.0e-5]")), 2);
  EXPECT_VESK_ERROR(matrank(G("[1, 2]")), e_TYPE);
  // an error inside the elimination: the pivot block is released (the
  // sanitizer build reports a leak otherwise)
  EXPECT_VESK_ERROR(matrank(G("[Mod(2, 6), 1; Mod(4, 6), 2]")), e_INV);
  // Mod(2, 6) shares the factor 2 with its modulus, so elimination fails when it tries to invert
  // the pivot, whichever front called it.
  EXPECT_VESK_ERROR(matindexrank(G("[Mod(2, 6), 1; Mod(4, 6), 2]")), e_INV);
  EXPECT_VESK_ERROR(matsupplement(G("[Mod(2, 6); Mod(4, 6)]")), e_INV);
  // Column 1 is zero and gives no pivot. The pair holds row indices first and column indices
  // second: row 1 with column 2.
  EXPECT_EQ(S(matindexrank(G("[0, 1; 0, 2]"))), N("[[1], [2]]"));
  EXPECT_EQ(S(matindexrank(G("[1, 2; 3, 4]"))), N("[[1, 2], [1, 2]]"));
  EXPECT_EQ(S(matindexrank(G("[;]"))), N("[[], []]"));
  // rows are sorted; columns come in increasing order
  GEN ir = indexrank_flag1(G("[0, 1, 0; 0, 0, 1; 1, 0, 0]"));
  // Columns 1, 2 and 3 have their only nonzero entries in rows 3, 1 and 2, so rows listed in pivot
  // order would not be increasing. The result is a word vector, whose entries are read directly
  // and not through comp.
  EXPECT_EQ(typ(comp(ir, 1)), t_VECSMALL);
  EXPECT_EQ(comp(ir, 1)[1], 1);
  EXPECT_EQ(comp(ir, 1)[3], 3);
  EXPECT_EQ(comp(ir, 2)[2], 2);
  GEN fr = FpM_indexrank_flag1(G("[1, 2; 2, 4]"), G("5"));
  EXPECT_EQ(lg(comp(fr, 1)), 2);
  ulong p = 7;
  // Row 1 is 3 times row 2, and column 3 is column 1 plus twice column 2, so the rank is 2. Column
  // 1 can only pivot in row 3 and column 2 takes row 1, yet the rows must come out as 1, 3.
  GEN flr = Flm_indexrank(intmat_to_Flm(G("[0, 3, 6; 0, 1, 2; 1, 0, 1]"), p), p);
  EXPECT_EQ(lg(comp(flr, 1)), 3);
  EXPECT_EQ(comp(flr, 1)[1], 1);
  EXPECT_EQ(comp(flr, 1)[2], 3);
  EXPECT_EQ(comp(flr, 2)[1], 1);
  EXPECT_EQ(comp(flr, 2)[2], 2);
}

TEST(Kernel, SmallCases) {
  EXPECT_EQ(S(matker(G("[1, 2; 2, 4]"), 0)), N("[-2; 1]"));
  // A trivial kernel is a matrix with no columns, whose lg is 1, and not a zero column.
  EXPECT_EQ(lg(matker(G("[1, 2; 3, 4]"), 0)), 1);
  EXPECT_EQ(lg(matker(G("[;]"), 0)), 1);
  EXPECT_EQ(lg(matker(G("[;]"), 1)), 1);
  GEN K = matker(G("[2, 4; 3, 6]"), 1);
  ASSERT_EQ(lg(K), 2);
  EXPECT_EQ(S(gtimes(G("[2, 4; 3, 6]"), comp(K, 1))), N("[0, 0]~"));
  // The scale and sign of the flag 1 vector are left open, so it is tested by its product. Since 2
  // x + 4 y = 0, a nonzero y is enough to rule out the zero vector.
  EXPECT_NE(sgn(mcoef(K, 2, 1)), 0);
  // the real kernel: the cancelled entry is an exact real zero and no pivot
  GEN R = matker(G("[1.0, 2.0; 3.0, 6.0]"), 0);
  ASSERT_EQ(lg(R), 2);
  EXPECT_NEAR(rtodbl(mcoef(R, 1, 1)), -2.0, 1e-15);
  EXPECT_VESK_ERROR(matker(G("[1, 2]"), 0), e_TYPE);
  EXPECT_VESK_ERROR(matker(G("[1, 2]"), 1), e_TYPE);
  // the eigenspace of [2, 1; 0, 2] for 2, and a non-square matrix
  EXPECT_EQ(S(gauss_pivot_ker(G("[2, 1; 0, 2]"), G("2"))), N("[1; 0]"));
  EXPECT_VESK_ERROR(gauss_pivot_ker(G("[1, 2, 3; 4, 5, 6]"), G("2")), e_CONSIST);
}

TEST(Kernel, OneDependency) {
  // A plain vector counts as a row of one-entry columns. The dependency 2 * 1 - 1 * 2 = 0 already
  // ends the search, so the third coefficient stays 0.
  EXPECT_EQ(S(deplin(G("[1, 2, 3]"), 3)), N("[2, -1, 0]~"));
  // Independent columns give a zero column as the answer, where FpM_onedep returns nullptr.
  EXPECT_EQ(S(deplin(G("[1, 2; 3, 4]"), 3)), N("[0, 0]~"));
  EXPECT_EQ(S(deplin(G("[0, 1; 0, 2]"), 3)), N("[1, 0]~"));
  // the dependency between three columns, made primitive
  GEN A = G("[1, 0, 2; 0, 1, 3; 1, 1, 5]");
  // Column 3 is 2 times column 1 plus 3 times column 2, so d is a multiple of (2, 3, -1). Content
  // 1 then fixes it up to sign.
  GEN d = deplin(A, 3);
  EXPECT_EQ(S(gtimes(A, d)), N("[0, 0, 0]~"));
  EXPECT_EQ(S(content(d)), "1");
  EXPECT_EQ(S(deplin(G("[[1, 2]~, [2, 4]~]"), 3)), N("[2, -1]~"));
  EXPECT_EQ(lt::error_text([] { deplin(G("[;]"), 3); }), "empty matrix in deplin");
  EXPECT_VESK_ERROR(deplin(G("[1, 2]~"), 3), e_TYPE);
}

TEST(Image, ImagesAndSupplements) {
  EXPECT_EQ(S(matimage(G("[1, 2; 2, 4]"), 0)), N("[1; 2]"));
  EXPECT_EQ(S(matimagecompl(G("[1, 2; 2, 4]"))), N("[2]"));
  EXPECT_EQ(S(matimagecompl(G("[1, 2; 3, 4]"))), N("[]"));
  EXPECT_VESK_ERROR(matimage(G("[1, 2; 2, 4]"), 2), e_FLAG);
  EXPECT_EQ(S(matimage(G("[1, 2; 3, 4]"), 1)), N("[1, 2; 3, 4]"));
  EXPECT_EQ(lg(matimage(G("[;]"), 1)), 1);
  EXPECT_VESK_ERROR(image2(G("[1, 2]")), e_TYPE);
  GEN im = matimage(G("[1, 2, 3; 2, 4, 6; 1, 0, 1]"), 1);
  EXPECT_EQ(lg(im), 3);
  EXPECT_EQ(matrank(im), 2);
  EXPECT_EQ(S(matsupplement(G("[1; 0]"))), N("[1, 0; 0, 1]"));
  // The given column stays in front and unit vectors follow. The unit vector e2 is left out
  // because the column (0, 1, 0) already covers row 2, which leaves e1 and e3.
  EXPECT_EQ(S(matsupplement(G("[0; 1; 0]"))), N("[0, 1, 0; 1, 0, 0; 0, 0, 1]"));
  // a dependent column is dropped
  EXPECT_EQ(S(matsupplement(G("[1, 2; 0, 0; 0, 0]"))), N("[1, 0, 0; 0, 1, 0; 0, 0, 1]"));
  EXPECT_EQ(S(matsupplement(G("[1, 2; 3, 4]"))), N("[1, 2; 3, 4]"));
  EXPECT_EQ(lt::error_text([] { matsupplement(G("[;]")); }), "empty matrix in suppl");
  EXPECT_VESK_ERROR(matsupplement(G("5")), e_TYPE);
  GEN s = FpM_suppl(G("[1; 2; 3]"), G("7"));
  EXPECT_EQ(matrank(s), 3);
  EXPECT_EQ(S(comp(s, 1)), N("[1, 2, 3]~"));
  // Modulo 3 the polynomial t^2 + 1 is irreducible, so this works over a field of 9 elements. One
  // independent column in dimension 2 needs one more, hence lg 3.
  GEN sq = FqM_suppl(G("[1; t]"), G("t^2 + 1"), G("3"));
  EXPECT_EQ(lg(sq), 3);
}

TEST(Image, InverseImages) {
  // No solution is reported as an empty result with lg 1, not as an error. Errors are kept for
  // wrong sizes and types.
  EXPECT_EQ(lg(matinverseimage(G("[1, 0; 0, 0]"), G("[1, 1]~"))), 1);
  EXPECT_EQ(S(matinverseimage(G("[2, 0; 0, 3]"), G("[4, 3]~"))), N("[2, 1]~"));
  EXPECT_EQ(S(matinverseimage(G("[2, 0; 0, 3]"), G("[4, 2; 3, 6]"))), N("[2, 1; 1, 2]"));
  // A matrix on the right is solved column by column. Here (1, 0) has a preimage but (1, 1) has
  // none, and one failing column empties the whole result.
  EXPECT_EQ(lg(matinverseimage(G("[1, 0; 0, 0]"), G("[1, 1; 0, 1]"))), 1);
  EXPECT_VESK_ERROR(matinverseimage(G("[1, 0; 0, 1]"), G("[1, 2, 3]~")), e_CONSIST);
  EXPECT_VESK_ERROR(matinverseimage(G("[1, 0; 0, 1]"), G("[1, 2]")), e_TYPE);
  EXPECT_VESK_ERROR(matinverseimage(G("[1, 0]"), G("[1]~")), e_TYPE);
  // This lower-level routine signals a missing solution with nullptr, so its callers must test the
  // pointer before using it.
  EXPECT_EQ(inverseimage_col(G("[;]"), G("[]~")), nullptr);
  // round trip on a rank-deficient matrix
  for (const auto& c : lt::q_rank_cases) {
    GEN A = G(c.A);
    if (lg(A) == 1) continue;
    // The product with the first unit vector is the first column of A, so a solution surely
    // exists. With a nontrivial kernel it is not unique, which is why A x is compared with v and
    // not x with the unit vector.
    GEN v = gtimes(A, comp(matid(lg(A) - 1), 1));
    GEN x = matinverseimage(A, v);
    ASSERT_EQ(typ(x), t_COL) << c.A;
    EXPECT_EQ(S(gtimes(A, x)), S(v)) << c.A;
  }
}

TEST(Image, RowsByDependence) {
  long r;
  // Row 2 is twice row 1 and row 4 is row 1 plus row 3. The result is a permutation of the row
  // numbers: the r dependent rows first, then the independent ones, both groups in increasing
  // order.
  GEN z = rows_by_dependence(G("[1, 2; 2, 4; 0, 1; 1, 3]"), &r);
  EXPECT_EQ(r, 2);  // rows 2 and 4 depend on the rows before them
  ASSERT_EQ(lg(z), 5);
  EXPECT_EQ(z[1], 2);
  EXPECT_EQ(z[2], 4);
  EXPECT_EQ(z[3], 1);
  EXPECT_EQ(z[4], 3);
}

TEST(ModpKernel, AgainstSympy) {
  for (const auto& c : lt::modp_rank_cases) {
    GEN A = G(c.A), p = G(c.p);
    EXPECT_EQ(S(FpM_ker(A, p)), N(c.ker)) << c.A << " mod " << c.p;
    GEN d = FpM_onedep(A, p);
    if (c.rank == lg(A) - 1) {
      EXPECT_EQ(d, nullptr);
    } else {
      ASSERT_NE(d, nullptr);
      // The product is formed over the integers and vanishes only modulo p, so it can't be
      // compared with zero directly.
      EXPECT_TRUE(all_zero_mod(make_mat1(gtimes(A, d)), p));
    }
    GEN ir = FpM_indexrank_flag1(A, p);
    EXPECT_EQ(lg(comp(ir, 1)) - 1, c.rank) << c.A << " mod " << c.p;
    GEN im = FpM_colimage(A, p);
    EXPECT_EQ(lg(im) - 1, c.rank);
    // An effective length of 3 means two header words and a single digit word, p[2]. Only such a
    // modulus can be handed to the word-size routines, which must agree with the integer ones.
    if (lgefint(p) == 3) {
      ulong pp = (ulong)p[2];
      GEN Af = intmat_to_Flm(A, pp);
      EXPECT_EQ(S(Flm_to_intmat(Flm_kernel(Af, pp))), N(c.ker));
      EXPECT_EQ(lg(comp(Flm_indexrank(Af, pp), 1)) - 1, c.rank);
      GEN df = Flm_onedep(Af, pp);
      EXPECT_EQ(df == nullptr, c.rank == lg(A) - 1);
    }
  }
}

TEST(ModpKernel, SmallCases) {
  EXPECT_EQ(S(FpM_ker(G("[1, 2; 2, 4]"), G("5"))), N("[3; 1]"));
  // The same kernel as above with a modulus longer than one word: -2 becomes 3 modulo 5 and p - 2
  // here.
  EXPECT_EQ(S(FpM_ker(G("[1, 2; 2, 4]"), G("2305843009213693951"))), N("[2305843009213693949; 1]"));
  EXPECT_EQ(FpM_onedep(G("[1, 2; 3, 4]"), G("7")), nullptr);
  EXPECT_EQ(FpM_onedep(G("[1, 2; 3, 4]"), G("2305843009213693951")), nullptr);
  EXPECT_EQ(lg(FpM_ker(G("[;]"), G("7"))), 1);
  EXPECT_VESK_ERROR(FpM_ker(G("[1, 2]"), G("7")), e_TYPE);
  // a composite modulus: the pivot has no inverse
  EXPECT_VESK_ERROR(FpM_ker(G("[2, 1; 4, 2]"), G("6")), e_INV);
  EXPECT_VESK_ERROR(FpM_ker(G("[2, 1; 4, 2]"), G("6000000000000000000000")), e_INV);
  pivot_record pr;
  EXPECT_VESK_ERROR(FpM_gauss_pivot(G("[2, 1; 4, 2]"), G("6"), pr), e_INV);
  EXPECT_VESK_ERROR(FpM_gauss_pivot(G("[1, 2]"), G("7"), pr), e_TYPE);
  EXPECT_VESK_ERROR(FqM_gauss_pivot(G("[1, 2]"), G("t^2+1"), G("7"), pr), e_TYPE);
}

TEST(ModpKernel, IntersectionsAndInverseImages) {
  GEN p = G("7");
  EXPECT_EQ(lg(FpM_intersect(G("[1; 0]"), G("[1; 1]"), p)), 1);
  // The entry 6 is -1 modulo 7. Another nonzero multiple would span the same line but fail this
  // text comparison, so the sign is part of what is pinned.
  EXPECT_EQ(S(FpM_intersect(G("[1; 0]"), G("[1; 0]"), p)), N("[6; 0]"));
  EXPECT_EQ(lg(FpM_intersect(G("[;]"), G("[1; 0]"), p)), 1);
  GEN I = FpM_intersect(G("[1, 0; 0, 1; 0, 0]"), G("[1, 0; 1, 0; 0, 1]"), p);
  ASSERT_EQ(lg(I), 2);
  // The two planes meet in the line through (1, 1, 0). Subtracting that vector times the first
  // entry of the result leaves zero for a vector on the line, whatever its scale.
  EXPECT_TRUE(all_zero_mod(make_mat1(gminus(comp(I, 1), gtimes(mcoef(I, 1, 1), G("[1, 1, 0]~")))), p));
  for (const char* ps : {"7", "2305843009213693951"}) {
    GEN q = G(ps);
    // The two entry points report a missing solution differently: FpM_invimage returns nullptr,
    // FpM_inverseimage an empty result with lg 1.
    EXPECT_EQ(FpM_invimage(G("[1, 0; 0, 0]"), G("[1, 1]~"), q), nullptr);
    EXPECT_EQ(lg(FpM_inverseimage(G("[1, 0; 0, 0]"), G("[1, 1]~"), q)), 1);
    GEN x = FpM_invimage(G("[2, 0; 0, 3]"), G("[4, 3]~"), q);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(S(x), N("[2, 1]~"));
    EXPECT_EQ(S(FpM_inverseimage(G("[2, 0; 0, 3]"), G("[4, 2; 3, 6]"), q)), N("[2, 1; 1, 2]"));
  }
  EXPECT_VESK_ERROR(FpM_invimage(G("[1, 0; 0, 1]"), G("[1]~"), p), e_CONSIST);
  EXPECT_VESK_ERROR(FpM_inverseimage(G("[1, 0]"), G("[1]~"), p), e_TYPE);
  EXPECT_VESK_ERROR(FpM_inverseimage(G("[1, 0; 0, 1]"), G("1"), p), e_TYPE);
}

TEST(ModpProducts, DimensionsAndValues) {
  GEN p = G("7");
  EXPECT_VESK_ERROR(FpM_product(G("[1, 2, 3; 4, 5, 6]"), G("[1, 2; 3, 4]"), p), e_OP);
  EXPECT_EQ(lt::error_text([&] { FpM_product(G("[1, 2, 3; 4, 5, 6]"), G("[1, 2; 3, 4]"), p); }),
            "impossible multiplication t_MAT * [mod p] t_MAT");
  // Built by hand as two columns without entries, since the text [;] has no columns at all. A
  // product with no rows must still keep the column count of its right factor.
  GEN two_empty = alloc_typed(3, t_MAT);
  two_empty[1] = (long)alloc_typed(1, t_COL);
  two_empty[2] = (long)alloc_typed(1, t_COL);
  GEN z = FpM_product(G("[;]"), two_empty, p);
  EXPECT_EQ(lg(z), 3);
  EXPECT_EQ(lg(comp(z, 1)), 1);
  EXPECT_EQ(lg(FpM_product(G("[1, 2]~"), G("[;]"), p)), 1);
  EXPECT_EQ(S(FpM_product(G("[1, 2; 3, 4]"), G("[5, 6; 7, 8]"), p)), N("[5, 1; 1, 1]"));
  // A null modulus gives the plain integer product. Reduced modulo 7, the entries 19, 22, 43 and
  // 50 are the 5, 1, 1 and 1 of the line above.
  EXPECT_EQ(S(FpM_product(G("[1, 2; 3, 4]"), G("[5, 6; 7, 8]"), nullptr)), N("[19, 22; 43, 50]"));
  // The unreduced entries are -1 + 10 = 9 and -3 + 20 = 17, which give 2 and 3 modulo 7. A
  // negative input still yields residues from 0 to p - 1.
  EXPECT_EQ(S(FpM_mulcol(G("[1, 2; 3, 4]"), G("[-1, 5]~"), p)), N("[2, 3]~"));
  EXPECT_VESK_ERROR(FpM_mulcol(G("[1, 2; 3, 4]"), G("[1]~"), p), e_OP);
  EXPECT_EQ(lg(FpM_mulcol(G("[;]"), G("[]~"), p)), 1);
  EXPECT_EQ(S(FpV_dotprod(G("[1, 2, 3]"), G("[4, 5, 6]"), p)), "4");
  EXPECT_EQ(S(FpV_dotprod(G("[]"), G("[]"), p)), "0");
  EXPECT_VESK_ERROR(FpV_dotprod(G("[1]"), G("[]"), p), e_OP);
  EXPECT_EQ(S(FpC_FpV_outer(G("[1, 2]~"), G("[3, 4]"), p)), N("[3, 4; 6, 1]"));
  EXPECT_EQ(S(FpC_FpV_outer(G("[1, 2]~"), G("[3, 4]"), nullptr)), N("[3, 4; 6, 8]"));
  EXPECT_EQ(S(FpC_mulscal(G("[1, -2]~"), G("3"), p)), N("[3, 1]~"));
  // word-size products agree with the integer ones, below and above the
  // single-word limit and beyond 2^31
  for (ulong q : {7UL, 46337UL, 46349UL, 4294967291UL}) {
    // The largest q is above 2^31, so it has to be converted as an unsigned word. The middle two
    // lie on either side of the square root of 2^31: 46337^2 is below 2^31 and 46349^2 above it.
    GEN Q = int_from_uword(q);
    GEN A = G("[4294967290, 12345, 3; 99999, 4294967000, 7; 1, 2, 3]");
    GEN B = G("[4294967290, 1; 77, 4294967290; 65535, 65536]");
    // Multiplying by the identity reduces the entries modulo Q, so the integer and word-size
    // routes start from the same residues.
    GEN Ar = FpM_product(A, matid(3), Q), Br = FpM_product(B, matid(2), Q);
    GEN want = FpM_product(Ar, Br, Q);
    EXPECT_EQ(S(Flm_to_intmat(Flm_product(intmat_to_Flm(Ar, q), intmat_to_Flm(Br, q), q))), S(want)) << q;
    GEN c = Flm_mulcol(intmat_to_Flm(Ar, q), comp(intmat_to_Flm(Br, q), 1), q);
    EXPECT_EQ(S(Flv_to_intvec(c)), S(comp(want, 1))) << q;
  }
  EXPECT_VESK_ERROR(Flm_product(intmat_to_Flm(G("[1, 2; 3, 4]"), 7), intmat_to_Flm(G("[1; 2; 3]"), 7), 7), e_OP);
  EXPECT_VESK_ERROR(Flm_mulcol(intmat_to_Flm(G("[1, 2; 3, 4]"), 7), make_vecsmall1(1), 7), e_OP);
}

TEST(FqKernel, KnownRank) {
  // M = U V over F_(p^2), T = t^2 + 1 irreducible for p = 3 mod 4
  for (const char* ps : {"3", "7", "2305843009213693951"}) {
    GEN p = G(ps), T = G("t^2 + 1");
    // U has 4 rows and 2 columns and V has 2 rows and 5 columns, so M has rank at most 2. V starts
    // with the identity, and rows 1 and 3 of U have determinant -t - t^2 = 1 - t, which is nonzero
    // for these p. The rank is exactly 2 and the kernel has dimension 5 - 2 = 3.
    GEN U = G("[1, t; t, 2; 1 + t, 0; 2, 1]"), V = G("[1, 0, t, 2, 1; 0, 1, 1, t, 2*t]");
    GEN M = gtimes(U, V);
    GEN K = FqM_ker(M, T, p);
    EXPECT_EQ(lg(K) - 1, 3) << ps;
    GEN Z = gtimes(M, K);
    for (long j = 1; j < lg(Z); j++)
      for (long i = 1; i < lg(comp(Z, j)); i++) {
        // gtimes reduces neither by T nor by p, so this happens here. Zero can come back in two
        // shapes, an integer 0 or a polynomial without coefficients, whose lg is 2.
        GEN e = Fq_modpT(mcoef(Z, i, j), T, p);
        EXPECT_TRUE(typ(e) == t_INT ? !sgn(e) : lg(e) == 2) << ps << " " << S(e);
      }
    pivot_record pr;
    FqM_gauss_pivot(M, T, p, pr);
    // The field r counts the columns without a pivot, so it is the kernel dimension 3 and not the
    // rank 2.
    EXPECT_EQ(pr.r, 3);
    EXPECT_EQ(lg(FqM_ker(G("[1, t; t, 1]"), T, p)), 1) << ps;  // det 1 - t^2 = 2
  }
  // A null T means the prime field itself, and the answer is the one FpM_ker gives for this matrix
  // modulo 5.
  EXPECT_EQ(S(FqM_ker(G("[1, 2; 2, 4]"), nullptr, G("5"))), N("[3; 1]"));
  EXPECT_VESK_ERROR(FqM_ker(G("[1, 2]"), G("t^2+1"), G("7")), e_TYPE);
  EXPECT_VESK_ERROR(FlxqM_ker(G("[1, 2]"), G("t"), 7), e_TYPE);
  // T reducible modulo 5: t^2 + 1 = (t - 2)(t + 2), the pivot t - 2 has no inverse
  EXPECT_EQ(lt::error_text([] { FqM_ker(G("[t - 2, 1; 0, t - 2]"), G("t^2 + 1"), G("5")); }),
            "non invertible polynomial in Flxq_inv");
}

}  // namespace
