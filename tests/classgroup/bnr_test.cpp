// Narrow and ray class groups on fields whose answers are checked by hand
// (the class numbers by h phi(m) 2^k / [U : U_m], the narrow groups by the
// signs of the fundamental units and genus theory), the identities of the
// discrete logarithm, the reduction inside a ray class, and the errors.
#include <gtest/gtest.h>

#include <string>

#include "classgroup/classgroup.h"
#include "generic/generic.h"
#include "ideals/ideals.h"
#include "interpreter/interpreter.h"
#include "kernel/int.h"
#include "kernel/real.h"
#include "linalg/linalg.h"
#include "numberfield/numberfield.h"
#include "runtime/runtime.h"
#include "tests/support/support.h"

using namespace vesk;


namespace {

struct Bnr : testsupport::StackTest {};

struct text_case {
  const char* text;
  const char* expected;
};

void check_cases(const text_case* cases, size_t n) {
  for (size_t i = 0; i < n; i++) EXPECT_EQ(testsupport::eval_text(cases[i].text), cases[i].expected) << cases[i].text;
}

// bnfnarrow: [h+, cyc+] and the number of generators.
TEST_F(Bnr, NarrowClassGroups) {
  static const text_case cases[] = {
      // 2 + sqrt 3 is totally positive and -1 negative at both places: the
      // units reach two sign patterns of four
      {"b=bnfnarrow(bnfinit(x^2-3)); [b[1], b[2], length(b[3])]", "[2, [2], 1]"},
      // 1 + sqrt 2 has norm -1: all four patterns
      {"b=bnfnarrow(bnfinit(x^2-2)); [b[1], b[2], length(b[3])]", "[1, [], 0]"},
      // no real place: the class group C2 itself
      {"b=bnfnarrow(bnfinit(x^2+5)); [b[1], b[2], length(b[3])]", "[2, [2], 1]"},
      // genus theory: 15 = 3 * 5 and 34 = 2 * 17 have narrow 2-rank 2 and 1
      {"b=bnfnarrow(bnfinit(x^2-15)); [b[1], b[2], length(b[3])]", "[4, [2, 2], 2]"},
      {"b=bnfnarrow(bnfinit(x^2-34)); [b[1], b[2], length(b[3])]", "[4, [4], 1]"},
      // the cubic field of conductor 7: its units take every sign pattern
      {"b=bnfnarrow(bnfinit(x^3-x^2-2*x+1)); [b[1], b[2]]", "[1, []]"},
      {"bnfnarrow(nfinit(x^2-3))", "error 8"},
  };
  check_cases(cases, sizeof cases / sizeof *cases);
}

// The narrow class of the generator is not trivial: it has no totally
// positive generator, so it is the generator of Cl_(1, both places).
TEST_F(Bnr, NarrowGeneratorHasTheNarrowClass) {
  EXPECT_EQ(testsupport::eval_text("b=bnfinit(x^2-3); B=bnrinit(b,[1,[1,1]],1);"
                      "[B.cyc, bnrisprincipal(B, bnfnarrow(b)[3][1], 0)]"),
            "[[2], [1]~]");
}

TEST_F(Bnr, RayClassNumbersByHand) {
  static const text_case cases[] = {
      // Q(i): phi(5) = 16 over the 4 units; 2 + i of norm 5: phi 4, the
      // units injective modulo it; 4: phi 8 over 4; 3: phi 8 over 4
      {"b=bnfinit(x^2+1); [bnrclassno(b,5), bnrclassno(b,x+2), bnrclassno(b,4), bnrclassno(b,3)]",
       "[4, 1, 2, 2]"},
      // Q(sqrt -5), h = 2: the prime above 3 (phi 2, -1 not 1 modulo it): 2;
      // 6: phi 2 * 4 over the image 2 of +-1: 8; 5 = P^2: phi 20, image 2
      {"b=bnfinit(x^2+5); [bnrclassno(b,idealprimedec(b,3)[1]), bnrclassno(b,6), bnrclassno(b,5)]",
       "[2, 8, 20]"},
      // modulus 1: the class number
      {"bnrclassno(bnfinit(x^2+5),1)", "2"},
      // Q(sqrt 3) modulo 5 with both places: phi 24, signs 4, the units
      // -1 and 2 + sqrt 3 (of order 3 modulo 5, totally positive) reach 6
      {"bnrclassno(bnfinit(x^2-3),[5,[1,1]])", "16"},
      {"bnrclassno(bnfinit(x^2-3),[5,[0,0]])", "4"},
      // over Q: phi(m) / 2 and phi(m)
      {"Q=bnfinit(y); [bnrclassno(Q,7), bnrclassno(Q,[7,[1]]), bnrclassno(Q,2), bnrclassno(Q,[2,[1]])]",
       "[3, 6, 1, 1]"},
  };
  check_cases(cases, sizeof cases / sizeof *cases);
}

TEST_F(Bnr, GroupStructureAndFlags) {
  static const text_case cases[] = {
      {"bnrclass(bnfinit(x^2+1),5)", "[4, [4], [[2, 1; 0, 1]]]"},
      // bnrclass flag 0 has generators, bnrinit flag 0 none
      {"b=bnfinit(x^2+5); [length(bnrclass(b,6)), length(bnrinit(b,6).clgp), length(bnrinit(b,6,1).clgp),"
       " length(bnrclass(b,6,1).clgp), length(bnrclass(b,6,2).clgp)]",
       "[3, 2, 3, 2, 3]"},
      {"b=bnfinit(x^2+5); c=bnrclass(b,[12,[]]); [c[1], c[2]]", "[32, [8, 2, 2]]"},
      // the degenerate record of modulus 1
      {"B=bnrinit(bnfinit(x^2+5),1); [B[4], B[6], B.no]", "[Mat(1), [[;], Mat(1)], 2]"},
      {"B=bnrinit(bnfinit(y),1,1); [B[4], B[5], B[6]]", "[[;], [1, [], []], [[;], Mat(1)]]"},
      {"bnrinit(bnfinit(x^2+5),6,2)", "error 9"},
      {"bnrinit(bnfinit(x^2+5),6,-1)", "error 9"},
      {"bnrclass(bnfinit(x^2+5),6,3)", "error 9"},
      {"bnrinit(nfinit(x^2+5),6)", "error 8"},
      {"bnrinit(bnfinit(x^2-3,2),5)", "error 8"},
      {"bnrclassno(bnfinit(x^2+5),0)", "error 8"},
  };
  check_cases(cases, sizeof cases / sizeof *cases);
}

// The generators of one ray class group written in another: on itself the
// identity; from modulus 12 to its divisors 6 and 4 in Q(sqrt -5) and from
// 15 to 5 over Q (with the real place) a map onto the smaller group, so
// its columns with the relations diag(cyc) span everything.
TEST_F(Bnr, GeneratorsInAnotherRayClassGroup) {
  const char* pairs[][2] = {{"bnrinit(bnfinit(x^2+5),12,1)", "bnrinit(bnfinit(x^2+5),6,1)"},
                            {"bnrinit(bnfinit(x^2+5),12,1)", "bnrinit(bnfinit(x^2+5),4,1)"},
                            {"bnrinit(bnfinit(y),[15,[1]],1)", "bnrinit(bnfinit(y),[5,[1]],1)"}};
  for (auto& pr : pairs) {
    GEN B = vesk::eval_text(pr[0]), B2 = vesk::eval_text(pr[1]);
    long k = lg(bnr_get_cyc(B)) - 1, k2 = lg(bnr_get_cyc(B2)) - 1;
    EXPECT_EQ(testsupport::text_of(bnr_gens_log(B, B)), testsupport::text_of(matid(k))) << pr[0];
    GEN M = bnr_gens_log(B, B2);
    EXPECT_EQ(lg(M) - 1, k) << pr[0];
    GEN H = mathnf(concat(M, matdiagonal(bnr_get_cyc(B2))), 0);
    EXPECT_EQ(testsupport::text_of(H), testsupport::text_of(matid(k2))) << pr[1];
  }
  GEN B0 = vesk::eval_text("bnrinit(bnfinit(x^2+5),6)"), B1 = vesk::eval_text("bnrinit(bnfinit(x^2+5),6,1)");
  EXPECT_VESK_ERROR(bnr_gens_log(B0, B1), e_MISC);
}

TEST_F(Bnr, DiscreteLogarithm) {
  static const text_case cases[] = {
      // 11 is inert in Q(sqrt -5) and -11 = 1 mod 12: trivial, generator -11
      {"b=bnfinit(x^2+5); B=bnrinit(b,[12,[]],1); bnrisprincipal(B,11)", "[[0, 0, 0]~, [-11, 0]~]"},
      // over Q with the real place the generator is positive: 5 / 3^5
      // (3 generates (Z/7)^* and 3^5 = 5 mod 7)
      {"B=bnrinit(bnfinit(y),[7,[1]],1); [B.cyc, bnrisprincipal(B,3,0), bnrisprincipal(B,-5)]",
       "[[6], [1]~, [[5]~, [5/243]~]]"},
      // the form [ideal, [e, a]] with the class group part given
      {"b=bnfinit(x^2+5); B=bnrinit(b,[12,[]],1); P=idealprimedec(b,7)[1];"
       "bnrisprincipal(B,[P,bnfisprincipal(b,P)],0) == bnrisprincipal(B,P,0)",
       "1"},
      // a class group part that is no vector of one integer per generator
      {"b=bnfinit(x^2+5); B=bnrinit(b,6); [bnrisprincipal(B,[6,[1,1]],0)]", "error 20"},
      {"b=bnfinit(x^2+5); B=bnrinit(b,6); bnrisprincipal(B,[x,[[1,2]~,1]],0)", "error 20"},
      {"b=bnfinit(x^2+5); bnrisprincipal(b,3)", "error 8"},
      {"b=bnfinit(x^2+5); bnrisprincipal(bnrinit(b,6),idealprimedec(b,7)[1])", "error 8"},
      {"b=bnfinit(x^2+5); bnrisprincipal(bnrinit(b,6),idealprimedec(b,7)[1],0)", "[1, 1]~"},
      // not prime to the modulus
      {"b=bnfinit(x^2+5); bnrisprincipal(bnrinit(b,6,1),idealprimedec(b,2)[1])", "error 8"},
  };
  check_cases(cases, sizeof cases / sizeof *cases);
}

// In fields with real places and a nontrivial class group: the class of
// P Q is the sum of the classes, the generator is 1 modulo f with the
// signs of 1, and with the generators it rebuilds the ideal.
TEST_F(Bnr, LogarithmIdentities) {
  static const char* fields[][2] = {
      {"x^3-x-1", "[7,[1]]"},
      {"x^2-10", "[9,[1,1]]"},
      {"x^3-x^2-3*x+1", "[10,[1,0,1]]"},
      {"x^2+23", "[8,[]]"},
  };
  for (auto& f : fields) {
    std::string setup = std::string("setrand(1); K=bnfinit(") + f[0] + "); B=bnrinit(K," + f[1] +
                        ",1); c=B.cyc; g=B.gen; L=[]; forprime(p=11,60,L=concat(L,idealprimedec(K,p)));";
    std::string t = setup +
                    "ok=1; for(i=1,length(L)-1, a=bnrisprincipal(B,L[i],0); b=bnrisprincipal(B,L[i+1],0);"
                    " s=bnrisprincipal(B,idealmul(K,L[i],L[i+1]),0);"
                    " for(j=1,length(c), if((a[j]+b[j]-s[j])%c[j], ok=0));"
                    " r=bnrisprincipal(B,L[i]); J=idealhnf(K,r[2]);"
                    " for(j=1,length(g), J=idealmul(K,J,idealpow(K,g[j],r[1][j])));"
                    " if(J!=idealhnf(K,L[i]) || ideallog(K,r[2],B.bid)!=0, ok=0)); [ok, B.no==bnrclassno(K," +
                    f[1] + ")]";
    EXPECT_EQ(testsupport::eval_text(t.c_str()), "[1, 1]") << f[0];
  }
}

// Modulo the prime above 2 of Q(sqrt -5) the residue ring has no unit
// but 1, yet the class group generator (that very prime) must be replaced
// by an ideal prime to it: the generator of the record is, and it
// rebuilds the prime above 3 with the returned element.
TEST_F(Bnr, TrivialResidueRingWithACoprimeGenerator) {
  EXPECT_EQ(testsupport::eval_text(
                "b=bnfinit(x^2+5); P2=idealprimedec(b,2)[1]; B=bnrinit(b,P2,1); P3=idealprimedec(b,3)[1];"
                "r=bnrisprincipal(B,P3); g=B.gen[1];"
                "[B.cyc, idealadd(b,g,P2)==idealhnf(b,1), r[1],"
                " idealmul(b,r[2],idealpow(b,g,r[1][1]))==idealhnf(b,P3)]"),
            "[[2], 1, [1]~, 1]");
}

// The reduction stays in the ray class and never grows the norm.
TEST_F(Bnr, ReductionKeepsTheRayClass) {
  GEN B = eval_filtered("setrand(1); bnrinit(bnfinit(x^2+5),[12,[]],1)");
  GEN nf = bnf_get_nf(bnr_get_bnf(B));
  GEN P = eval_filtered("K=bnfinit(x^2+5); idealpow(K, idealprimedec(K,29)[1], 7)");
  GEN R = ray_reduce_ideal(B, P);
  EXPECT_LE(Z_cmp(idealnorm(nf, R), idealnorm(nf, P)), 0);
  EXPECT_TRUE(gtestequal(bnrisprincipal(B, R, 0), bnrisprincipal(B, P, 0)));
}

// (n! / n^n) (4 / pi)^r2 sqrt |D|: for Q(sqrt -5), 2 sqrt 20 / pi.
TEST_F(Bnr, MinkowskiBound) {
  GEN m = minkowski_bound(int_from_word(-20), 2, 1, 4);
  EXPECT_NEAR(any_to_double(m), 2.8470501736, 1e-9);
  EXPECT_NEAR(any_to_double(minkowski_bound(int_from_word(5), 2, 0, 4)), 1.1180339887, 1e-9);
}

}  // namespace
