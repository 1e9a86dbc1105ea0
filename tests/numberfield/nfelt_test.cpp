// Element arithmetic on several fields: products, quotients, squares and
// powers agree with the generic arithmetic of polmods, conversions go
// back and forth, valuations add up and sum to the valuation of the norm,
// and the table routines agree with the products; bad input gets its
// error.
#include "interpreter/interpreter.h"
#include "kernel/int.h"
#include "transcendental/transcendental.h"
#include "linalg/linalg.h"
#include "numberfield/numberfield.h"
#include "tests/support/support.h"

namespace {

using namespace vesk;
using testsupport::StackTest;
using testsupport::text_of;

GEN wq(const char* s) { return eval_filtered(s); }
GEN gpow_of(GEN x, long k) { return gpow_word(x, k); }
GEN gmodulo_col(GEN x, GEN p) {
  return map_components(x, [&](GEN c) { return Z_mod(c, p); });
}

GEN build(const char* pol_and_basis) {
  nf_build_data D;
  nf_build_prepare(wq(pol_and_basis), 0, nullptr, &D);
  return nf_build_record(&D, nullptr, 4);
}

// Fields with power bases and with bases that have denominators
// (Q(sqrt 5) and the cubic of index 2 with w_3 = (x + x^2)/2).
const char* const kFields[] = {
    "[x^2+1,[1,x]]",
    "[x^2-5,[1,(1+x)/2]]",
    "[x^3-2,[1,x,x^2]]",
    "[x^4+x^3+x^2+x+1,[1,x,x^2,x^3]]",
    "[x^3+x^2-2*x+8,[1,x,(x+x^2)/2]]",
};

// Small elements of every field, as polynomials.
const char* const kElements[] = {"x+3", "2*x^2-x/3+1", "x^3-7", "-5/2", "x^2+x+1", "4*x-1"};

struct ElementTest : StackTest {};

TEST_F(ElementTest, ProductsAndQuotientsAgreeWithPolmods) {
  for (const char* f : kFields) {
    SCOPED_TRACE(f);
    GEN nf = build(f), P = nf_get_pol(nf);
    for (const char* a : kElements)
      for (const char* b : kElements) {
        SCOPED_TRACE(std::string(a) + " , " + b);
        GEN pa = wq(a), pb = wq(b);
        GEN x = algtobasis(nf, pa), y = algtobasis(nf, pb);
        // The round trip through the basis.
        EXPECT_TRUE(gtestequal(basistoalg(nf, x), mod(pa, P)));
        GEN prod = mod(gtimes(pa, pb), P);
        GEN xy = element_mul(nf, x, y);
        EXPECT_TRUE(gtestequal(basistoalg(nf, xy), prod));
        // Mixed forms give the same column.
        EXPECT_TRUE(gtestequal(element_mul(nf, pa, y), xy));
        EXPECT_TRUE(gtestequal(element_mul(nf, x, mod(pb, P)), xy));
        EXPECT_TRUE(gtestequal(element_div(nf, xy, y), x));
        EXPECT_TRUE(gtestequal(element_div(nf, prod, y), x));
        EXPECT_TRUE(gtestequal(element_div(nf, xy, pb), x));
        EXPECT_TRUE(gtestequal(element_mul(nf, element_inv(nf, y), xy), x));
      }
  }
}

TEST_F(ElementTest, SquaresAndPowers) {
  for (const char* f : kFields) {
    SCOPED_TRACE(f);
    GEN nf = build(f), P = nf_get_pol(nf);
    long n = nf_get_degree(nf);
    for (const char* a : kElements) {
      SCOPED_TRACE(a);
      GEN pa = wq(a), x = algtobasis(nf, pa);
      // The same object takes the squaring path.
      EXPECT_TRUE(gtestequal(element_mul(nf, x, x), element_mul(nf, x, gdup(x))));
      EXPECT_TRUE(gtestequal(element_sqr(nf, x), algtobasis(nf, mod(sqr(pa), P))));
      for (long k : {-3L, -1L, 0L, 1L, 2L, 5L}) {
        GEN pw = element_pow(nf, x, int_from_word(k));
        GEN expect = k == 0 ? unit_col(n, 1) : algtobasis(nf, gpow_of(mod(pa, P), k));
        EXPECT_TRUE(gtestequal(pw, expect)) << k << ": " << text_of(pw);
      }
    }
    EXPECT_TRUE(gtestequal(element_pow(nf, gen_0, gen_0), unit_col(n, 1)));
  }
}

// The integral routines and the table accessors against the products.
TEST_F(ElementTest, IntegralProductsAndTable) {
  for (const char* f : kFields) {
    SCOPED_TRACE(f);
    GEN nf = build(f);
    long n = nf_get_degree(nf);
    GEN tab = nf_get_multable(nf);
    GEN x = wq("vector(5,i,i^2-3)~"), y = wq("vector(5,i,(-1)^i*(2*i+1))~");
    x = vec_slice(x, 1, n);
    y = vec_slice(y, 1, n);
    set_typ(x, t_COL);
    set_typ(y, t_COL);
    GEN xy = element_mul(nf, x, y);
    EXPECT_TRUE(gtestequal(element_muli(nf, x, y), xy));
    EXPECT_TRUE(gtestequal(element_muli(tab, x, y), xy));
    EXPECT_TRUE(gtestequal(element_sqr_int(tab, x), element_mul(nf, x, gdup(x))));
    EXPECT_TRUE(gtestequal(element_sqr_table(tab, x), element_sqr(nf, x)));
    GEN M = eltmul_matrix(nf, x);
    EXPECT_TRUE(gtestequal(gtimes(M, y), xy));
    for (long i = 1; i <= n; i++) {
      GEN wi = unit_col(n, i);
      EXPECT_TRUE(gtestequal(element_mulid(nf, x, i), element_mul(nf, x, wi)));
      EXPECT_TRUE(gtestequal(comp(mulid_matrix(nf, i), 1), wi));
      for (long j = 1; j <= n; j++)
        EXPECT_TRUE(gtestequal(table_entry(tab, i, j), element_mul(nf, wi, unit_col(n, j))));
      // w_i^k mod p by the table against the power reduced afterwards.
      GEN p = int_from_word(7), k = int_from_word(9);
      GEN expect = gmodulo_col(element_pow(nf, wi, k), p);
      EXPECT_TRUE(gtestequal(element_powid_mod_p(nf, i, k, p), expect));
    }
    EXPECT_TRUE(gtestequal(element_powid_mod_p(nf, 1, int_from_word(12), int_from_word(5)), unit_col(n, 1)));
    EXPECT_TRUE(gtestequal(eltmul_matrix(nf, wq("3")), matscalar(int_from_word(3), n)));
  }
}

// Prime records [p, a, e, f, b] of Q(i) and Q(sqrt 5) worked out by hand:
// b P lies in p Z_K.  (1 + i) over 2 with b = 1 - i; (sqrt 5) over 5 with
// b = sqrt 5 = 2 w - 1; the two primes 4 +- sqrt 5 over 11.
TEST_F(ElementTest, ValuationsAddUpAndGiveTheNorm) {
  GEN Qi = build("[x^2+1,[1,x]]"), Q5 = build("[x^2-5,[1,(1+x)/2]]");
  GEN pr2 = wq("[2,[1,1]~,2,1,[1,-1]~]");
  GEN pr5 = wq("[5,[-1,2]~,2,1,[-1,2]~]");
  GEN p11a = wq("[11,[3,2]~,1,1,[5,-2]~]"), p11b = wq("[11,[5,-2]~,1,1,[3,2]~]");
  EXPECT_EQ(nfeltval(Qi, gen_0, pr2), 0x7fffffff);
  EXPECT_EQ(nfeltval(Qi, wq("[0,0]~"), pr2), 0x7fffffff);
  EXPECT_EQ(nfeltval(Qi, wq("8"), pr2), 6);
  EXPECT_EQ(nfeltval(Qi, wq("3/4"), pr2), -4);
  EXPECT_EQ(nfeltval(Qi, wq("x+1"), pr2), 1);
  EXPECT_EQ(nfeltval(Qi, wq("Mod(2*x+2,x^2+1)"), pr2), 3);
  EXPECT_EQ(nfeltval(Qi, wq("(x+1)^5/6"), pr2), 3);
  EXPECT_EQ(nfeltval(Q5, wq("x"), pr5), 1);
  EXPECT_EQ(nfeltval(Q5, wq("125"), pr5), 6);
  for (const char* a : kElements)
    for (const char* b : kElements) {
      SCOPED_TRACE(std::string(a) + " , " + b);
      GEN x = algtobasis(Q5, wq(a)), y = algtobasis(Q5, wq(b)), xy = element_mul(Q5, x, y);
      for (GEN pr : {pr5, p11a, p11b})
        EXPECT_EQ(nfeltval(Q5, xy, pr), nfeltval(Q5, x, pr) + nfeltval(Q5, y, pr));
      GEN N = gnorm(basistoalg(Q5, xy));
      EXPECT_EQ(nfeltval(Q5, xy, p11a) + nfeltval(Q5, xy, p11b), ggval(N, int_from_word(11)));
    }
  // A primitive element of high valuation: (4 + sqrt 5)^50 at the prime
  // 4 + sqrt 5 above 11, none at its conjugate.
  GEN big = element_pow(Q5, wq("x+4"), int_from_word(50));
  EXPECT_EQ(nfeltval(Q5, big, p11a), 50);
  EXPECT_EQ(nfeltval(Q5, big, p11b), 0);
  // Records of the right shape that are no prime ideals: p = 1, b = 0,
  // b = p, b = 2 (1 + i), which multiplies y by a unit times (1 + i)^2 / 2.
  for (const char* bad : {"[1,[1,1]~,1,1,[1,-1]~]", "[2,[1,1]~,2,1,[0,0]~]", "[2,[1,1]~,2,1,[2,0]~]",
                          "[2,[1,1]~,2,1,[2,2]~]", "[-1,[1,1]~,2,1,[1,-1]~]"})
    EXPECT_EQ(error_of([&] { nfeltval(Qi, wq("x+3"), wq(bad)); }), e_MISC) << bad;
  GEN y;
  EXPECT_EQ(zk_elt_val(Q5, wq("[22,0]~"), int_from_word(11), pr_get_b(p11a), &y), 1);
  EXPECT_TRUE(gtestequal(y, element_mul(Q5, wq("[2,0]~"), pr_get_b(p11a))));
}

TEST_F(ElementTest, EuclideanDivision) {
  GEN nf = build("[x^2+1,[1,x]]");
  GEN a = wq("[7,5]~"), b = wq("[2,1]~");
  // (7 + 5i)/(2 + i) = (19 + 3i)/5, rounded 4 + i.
  EXPECT_EQ(text_of(nfeltdiveuc(nf, a, b)), "[4, 1]~");
  GEN r = nfeltmod(nf, a, b);
  EXPECT_EQ(text_of(r), "[0, -1]~");
  GEN qr = nfeltdivrem(nf, a, b);
  EXPECT_EQ(typ(qr), t_VEC);
  EXPECT_TRUE(gtestequal(comp(qr, 2), r));
  EXPECT_TRUE(gtestequal(gplus(element_mul(nf, b, comp(qr, 1)), r), a));
}

TEST_F(ElementTest, Conversions) {
  GEN nf = build("[x^2-5,[1,(1+x)/2]]");
  // Columns of entries are vectors of elements for algtobasis; the
  // internal conversion takes the column itself.
  GEN c = wq("[1,x]~");
  GEN z = algtobasis(nf, c);
  EXPECT_EQ(text_of(z), "[[1, 0]~, [-1, 2]~]~");
  EXPECT_EQ(algtobasis_i(nf, wq("[1,2]~")) != nullptr, true);
  GEN col = wq("[1,2]~");
  EXPECT_EQ(algtobasis_i(nf, col), col);
  EXPECT_EQ(text_of(algtobasis(nf, wq("x^3"))), "[-5, 10]~");
  EXPECT_EQ(text_of(algtobasis(nf, wq("Mod(3,x^2-5)"))), "[3, 0]~");
  EXPECT_EQ(text_of(basistoalg(nf, wq("[[1,2]~,[0,1]~]"))), "[Mod(x + 2, x^2 - 5), Mod(1/2*x + 1/2, x^2 - 5)]");
  EXPECT_EQ(text_of(basistoalg(nf, wq("3"))), "Mod(3, x^2 - 5)");
  EXPECT_EQ(text_of(matalgtobasis(nf, wq("[x,1;2,x^2]"))), text_of(wq("[[-1,2]~,[1,0]~;[2,0]~,[5,0]~]")));
  EXPECT_EQ(text_of(matbasistoalg(nf, wq("Mat([1,2]~)"))), text_of(wq("Mat([Mod(1,x^2-5);Mod(2,x^2-5)])")));
  EXPECT_EQ(text_of(polmod_to_pol(wq("Mod(3,x^2-5)"))), "3");
  EXPECT_EQ(typ(polmod_to_pol(wq("Mod(3,x^2-5)"))), t_POL);
  EXPECT_EQ(vec_tail_is_zero(wq("[3,0,0]")), 1);
  EXPECT_EQ(col_is_rational(wq("[3,0,0]")), 0);
  EXPECT_EQ(col_is_rational(wq("[3,0,0]~")), 1);
  EXPECT_EQ(text_of(norm_from_embeddings(1, wq("[2,1+I,3*I]"))), "36");
}

TEST_F(ElementTest, BadInput) {
  GEN nf = build("[x^2+1,[1,x]]");
  struct bad_case {
    const char* what;
    long err;
    GEN (*f)(GEN nf);
  } cases[] = {
      {"other variable", e_MISC, [](GEN nf) { return algtobasis(nf, wq("y+1")); }},
      {"other field", e_MISC, [](GEN nf) { return algtobasis(nf, wq("Mod(x,x^2+2)")); }},
      {"other field, basistoalg", e_MISC, [](GEN nf) { return basistoalg(nf, wq("Mod(x,x^2+2)")); }},
      {"other field, product", e_MISC, [](GEN nf) { return element_mul(nf, wq("Mod(x,x^2+2)"), gen_1); }},
      {"zero divisor", e_DIVZERO, [](GEN nf) { return element_div(nf, gen_1, wq("[0,0]~")); }},
      {"zero inverse", e_DIVZERO, [](GEN nf) { return element_inv(nf, gen_0); }},
      {"exponent", e_MISC, [](GEN nf) { return element_pow(nf, gen_1, wq("1/2")); }},
      {"negative power", e_MISC, [](GEN nf) { return element_powid_mod_p(nf, 2, gen_m1, gen_2); }},
      {"short column", e_TYPE, [](GEN nf) { return element_mul(nf, wq("[1,2]~"), wq("[1,2,3]~")); }},
      {"vector", e_TYPE, [](GEN nf) { return element_mul(nf, wq("x"), wq("[1,2]")); }},
      {"integral", e_TYPE, [](GEN nf) { return element_muli(nf, wq("[1,1/2]~"), wq("[1,2]~")); }},
      {"algtobasis_i", e_TYPE, [](GEN nf) { return algtobasis_i(nf, wq("[1,2]")); }},
      {"not a matrix", e_MISC, [](GEN nf) { return matalgtobasis(nf, wq("[1,2]")); }},
      {"no nf", e_MISC, [](GEN) { return element_mul(wq("x^2+1"), gen_1, gen_1); }},
      {"no record", e_TYPE, [](GEN) { return algtobasis(gen_1, gen_1); }},
      {"prime", e_MISC, [](GEN nf) { return (GEN)nfeltval(nf, gen_2, wq("[2,1,1,1,1]")); }},
  };
  for (const bad_case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(error_of([&] { c.f(nf); }), c.err);
  }
}

}  // namespace
