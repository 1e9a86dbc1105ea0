// The record checks and kinds: what each accepts, the record it finds and
// the error it raises for everything else.
#include "interpreter/interpreter.h"
#include "numberfield/numberfield.h"
#include "tests/support/support.h"

namespace {

using namespace vesk;
using testsupport::StackTest;
using testsupport::text_of;

GEN wq(const char* s) { return eval_filtered(s); }

// A record of Q(i) whose components element arithmetic reads.
GEN nf_i() {
  // Nine components. The last is the multiplication table, two rows by n^2 = 4 columns: 1*1 =
  // (1,0), 1*x = (0,1), x*1 = (0,1) and x*x = (-1,0), since x^2 = -1. The fifth is seven zeros and
  // the sixth is empty, so nothing numerical can be read from this record.
  return wq("[x^2+1,[0,1],-4,1,vector(7),[],[1,x],matid(2),[1,0,0,-1;0,1,1,0]]");
}
// The nf is stored by pointer, not copied, so the tests can compare the record that comes back by
// address. The other slots stay zero, which is why a check that needs units refuses this record.
GEN bnf_of(GEN nf) {
  GEN b = zero_vec(10);
  b[BNF_NF] = (long)nf;
  return b;
}
// The argument is not examined, so a bnr can go in the bnf slot to test nesting.
GEN bnr_of(GEN bnf) {
  GEN b = zero_vec(6);
  b[BNR_BNF] = (long)bnf;
  return b;
}

// EXPECT_EQ on two GEN compares pointers: a check has to return the very record stored inside its
// argument, and an equal copy would fail.
TEST_F(StackTest, ChecknfFindsTheRecordInside) {
  GEN nf = nf_i(), bnf = bnf_of(nf), bnr = bnr_of(bnf);
  GEN pm = wq("Mod(x,x^2+1)");
  EXPECT_EQ(checknf(nf), nf);
  EXPECT_EQ(checknf(bnf), nf);
  EXPECT_EQ(checknf(bnr), nf);
  EXPECT_EQ(checknf(make_vec2(nf, pm)), nf);
  EXPECT_EQ(checknf(make_vec2(make_vec2(bnf, pm), pm)), nf);
  EXPECT_EQ(error_of([] { checknf(wq("x^2+1")); }), e_MISC);
  EXPECT_EQ(error_of([] { checknf(gen_1); }), e_TYPE);
  // Nine components that are no nf: the table of the wrong size.
  EXPECT_EQ(error_of([] { checknf(wq("[x^2+1,[0,1],-4,1,vector(7),[],[1,x],matid(2),matid(2)]")); }), e_TYPE);
  EXPECT_EQ(error_of([] { checknf(wq("vector(9)")); }), e_TYPE);
  // A signature that does not fit the degree.
  for (const char* sig : {"[5,-2]", "[1,1]", "[2^40,0]", "[-2,2]"}) {
    // The degree is 2, so r1 + 2 r2 must be 2: [5,-2] gives 1 and [1,1] gives 3. [-2,2] does give
    // 2 and is refused for its negative r1. 2^40 must end in e_TYPE here, not in the e_ITOS that
    // nf_get_r1 raises for it.
    GEN bad = gdup_shallow(nf_i());
    bad[NF_SIGN] = (long)wq(sig);
    EXPECT_EQ(error_of([&] { checknf(bad); }), e_TYPE) << sig;
  }
}

TEST_F(StackTest, BnfAndRayChecks) {
  GEN nf = nf_i(), bnf = bnf_of(nf), bnr = bnr_of(bnf);
  EXPECT_EQ(checkbnf(bnf), bnf);
  EXPECT_EQ(checkbnf(bnr), bnf);
  // The bnf slot holds another bnr here, and the search goes on through both levels.
  EXPECT_EQ(checkbnf(bnr_of(bnr)), bnf);
  EXPECT_EQ(error_of([&] { checkbnf(nf); }), e_MISC);
  EXPECT_EQ(error_of([] { checkbnf(gen_0); }), e_TYPE);
  EXPECT_EQ(error_of([&] { checkbnf_units(bnf, "bnfunit"); }), e_MISC);
  // Units: component 8 of five entries whose fifth matches component 3.
  GEN b = gdup_shallow(bnf);
  // One column here and one entry in [x] below: the two counts have to agree.
  b[BNF_ARCH] = (long)wq("Mat([1;2])");
  b[BNF_RES] = (long)wq("[0,0,1,0,[x]]");
  EXPECT_TRUE(gtestequal(checkbnf_units(b, "bnfunit"), wq("[x]")));
  EXPECT_EQ(error_of([&] { checkbigray(bnf); }), e_MISC);
  // error_of gives -1 when the call raises no error, so this line expects acceptance.
  EXPECT_EQ(error_of([&] { checkbigray(bnr); }), -1);
  EXPECT_EQ(error_of([&] { checkbigray_gen(bnr); }), e_MISC);
  // Both vectors are all zeros, so the length alone separates the refused one from the accepted
  // one.
  EXPECT_EQ(error_of([] { checkrnf(zero_vec(11)); }), e_TYPE);
  EXPECT_EQ(error_of([] { checkrnf(zero_vec(12)); }), -1);
}

TEST_F(StackTest, SmallerChecks) {
  EXPECT_EQ(error_of([] { check_ideal_matrix(wq("[;]"), 2); }), e_MISC);
  EXPECT_EQ(error_of([] { check_ideal_matrix(wq("[1,2]"), 2); }), e_MISC);
  EXPECT_EQ(error_of([] { check_ideal_matrix(wq("[1,2]~"), 2); }), e_MISC);
  EXPECT_EQ(error_of([] { check_ideal_matrix(wq("matid(2)"), 2); }), -1);
  EXPECT_EQ(error_of([] { check_prime_record(wq("[2,[1,1]~,2,1,[1,1]~]")); }), -1);
  // Same numbers as the accepted record, but the second component is a row instead of a column.
  EXPECT_EQ(error_of([] { check_prime_record(wq("[2,[1,1],2,1,[1,1]~]")); }), e_MISC);
  EXPECT_EQ(error_of([] { check_prime_record(wq("[2,[1,1]~,x,1,[1,1]~]")); }), e_MISC);
  EXPECT_EQ(error_of([] { check_bigideal(wq("[[1,2],0,0,0,0]")); }), -1);
  EXPECT_EQ(error_of([] { check_bigideal(wq("[[1],0,0,0,0]")); }), e_MISC);
  EXPECT_EQ(error_of([] { check_pol_int(wq("x^2+2*x+1"), "f"); }), -1);
  EXPECT_EQ(error_of([] { check_pol_int(wq("x^2+x/2"), "f"); }), e_MISC);
  // Coefficients may themselves be polynomials in y, provided that theirs are integers.
  EXPECT_EQ(error_of([] { check_pol_int_xy(wq("x^2+(y+1)*x"), "f"); }), -1);
  EXPECT_EQ(error_of([] { check_pol_int_xy(wq("x^2+(y/2)*x"), "f"); }), e_MISC);
  GEN nf = nf_i();
  EXPECT_EQ(text_of(checknfpolmod(nf, wq("Mod(x+1,x^2+1)"), "f")), "x + 1");
  EXPECT_EQ(error_of([&] { checknfpolmod(nf, wq("Mod(x,x^2+2)"), "f"); }), e_MISC);
}

TEST_F(StackTest, KindsByShape) {
  GEN nf = nf_i(), bnf = bnf_of(nf);
  // The two lookups classify separately and can disagree: 13 zeros are rk_ell for the nf lookup
  // and rk_none for the bnf lookup. A kind can also come with a null record, as for a plain nf,
  // where the bnf lookup reports rk_nf but finds no bnf.
  struct kind_case {
    GEN x;
    long nf_kind, bnf_kind;
    GEN nf_found, bnf_found;
  } cases[] = {
      {gen_1, rk_none, rk_none, nullptr, nullptr},
      {wq("x^2+1"), rk_pol, rk_pol, nullptr, nullptr},
      {wq("quadgen(5)"), rk_quad, rk_quad, nullptr, nullptr},
      {nf, rk_nf, rk_nf, nf, nullptr},
      {bnf, rk_bnf, rk_bnf, nf, bnf},
      {bnr_of(bnf), rk_bnr, rk_bnr, nf, bnf},
      {zero_vec(6), rk_none, rk_none, nullptr, nullptr},  // first component no bnf
      {wq("Mat(vector(6)~)"), rk_classunit, rk_classunit, nullptr, nullptr},
      {wq("[Mat(vector(9)~)]"), rk_none, rk_classunit, nullptr, nullptr},
      {zero_vec(13), rk_ell, rk_none, nullptr, nullptr},
      {zero_vec(19), rk_ell, rk_none, nullptr, nullptr},
      {zero_vec(4), rk_none, rk_quadclass, nullptr, nullptr},
      {wq("[0,[1,2,3],0,0,0,0,0,0]"), rk_galois, rk_none, nullptr, nullptr},
      {zero_vec(8), rk_none, rk_none, nullptr, nullptr},  // second component no vector of 3
      {wq("[[1,2],0,matid(1),0,0]"), rk_bid, rk_bid, nullptr, nullptr},
      {make_vec2(bnf, wq("Mod(x,x^2+1)")), rk_bnf, rk_bnf, nf, bnf},
  };
  for (const kind_case& c : cases) {
    SCOPED_TRACE(text_of(c.x));
    // Starts unset and is shared by both lookups, so each must write it even when it returns null,
    // and the first kind has to be compared before the second call.
    long k;
    EXPECT_EQ(record_get_nf(c.x, &k), c.nf_found);
    EXPECT_EQ(k, c.nf_kind);
    EXPECT_EQ(record_get_bnf(c.x, &k), c.bnf_found);
    EXPECT_EQ(k, c.bnf_kind);
  }
  GEN pr = wq("[2,[1,1]~,2,1,[1,1]~]");
  EXPECT_EQ(record_get_prime(pr), pr);
  EXPECT_EQ(record_get_prime(make_vec2(pr, gen_0)), pr);
  // A malformed prime gives null here, while check_prime_record raises e_MISC on the same vector.
  EXPECT_EQ(record_get_prime(wq("[2,[1,1]~,x,1,[1,1]~]")), nullptr);
}

TEST_F(StackTest, Signature) {
  GEN nf = nf_i();
  EXPECT_EQ(nf_get_r1(nf), 0);
  EXPECT_EQ(nf_get_r2(nf), 1);
  long r1, r2;
  nf_get_sign(nf, &r1, &r2);
  EXPECT_EQ(r1, 0);
  EXPECT_EQ(r2, 1);
  // The copy has its own top level, so replacing its signature leaves nf intact for the last
  // check.
  GEN bad = gdup_shallow(nf);
  bad[NF_SIGN] = (long)wq("[0]");
  EXPECT_EQ(error_of([&] { nf_get_r1(bad); }), e_MISC);
  // The shape is right this time, two entries, so the failure comes from converting 2^40 to a
  // machine integer.
  bad[NF_SIGN] = (long)wq("[2^40,0]");
  EXPECT_EQ(error_of([&] { nf_get_r1(bad); }), e_ITOS);
  // No roots stored: 4 words.
  EXPECT_EQ(nfroots_prec(nf), 4);
}

}  // namespace
