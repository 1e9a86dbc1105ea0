// The relative-extension record: elements and ideals go from relative to
// absolute form and back unchanged, the norms agree with the absolute
// field, the cached absolute record carries the discriminant with its
// sign, and relative degree 1 gives the norms of the ideal itself.
#include <string>

#include "interpreter/interpreter.h"
#include "numberfield/numberfield.h"
#include "tests/support/support.h"

namespace {

using namespace vesk;
using testsupport::eval_text;
using testsupport::StackTest;
using testsupport::text_of;

struct rnf_case {
  const char* T;  // in y
  const char* P;  // in x
};

const rnf_case fields[] = {
    {"y^2+1", "x^2-y"},           // Q(zeta_8)
    {"y^2+5", "x^2+1"},           // a pseudo-basis with the ideal 1/2
    {"y^2+5", "x^2+x+1+y"},
    {"y^3-y-1", "x^2+y*x+1"},     // absolute degree 6
    {"y^2-2", "x^3-y"},
    {"y", "x^3-x-1"},             // over Q
};

std::string setup(const rnf_case& c) {
  return std::string("nf=nfinit(") + c.T + "); rnf=rnfinit(nf," + c.P + "); N=poldegree(rnf[11][1]); ";
}

TEST(RnfInitTest, ElementsGoThereAndBack) {
  for (const rnf_case& c : fields) {
    SCOPED_TRACE(c.P);
    std::string s = setup(c);
    // Random relative elements: to the absolute field and back, and the
    // map respects products.
    std::string t = s +
                    "setrand(7); ok=1; for(i=1,6, a=sum(j=0,poldegree(rnf[1])-1, Mod(random(9)-4+(random(9)-4)*y,nf.pol)*x^j)/(1+random(3)); "
                    "b=x+random(5); A=rnfeltreltoabs(rnf,a); B=rnfeltreltoabs(rnf,b); "
                    "ok=ok&&(rnfeltabstorel(rnf,A)==Mod(a,rnf[1]))&&(rnfeltreltoabs(rnf,a*b)==A*B)); ok";
    EXPECT_EQ(eval_text(t.c_str()), "1");
    // Elements of K go up and come down; x itself does not come down.
    t = s + "[rnfeltdown(rnf,rnfeltup(rnf,y^2-3*y+1/2))==Mod(y^2-3*y+1/2,nf.pol), rnfeltdown(rnf,0), "
            "rnfeltdown(rnf,rnfeltup(rnf,7))]";
    EXPECT_EQ(eval_text(t.c_str()), "[1, 0, 7]");
  }
  EXPECT_EQ(eval_text("nf=nfinit(y^2+1); rnf=rnfinit(nf,x^2-y); rnfeltdown(rnf,Mod(x,x^4+1))"), "error 8");
}

TEST(RnfInitTest, IdealsGoThereAndBack) {
  for (const rnf_case& c : fields) {
    SCOPED_TRACE(c.P);
    std::string s = setup(c);
    // The ideal of an element and of a prime of K brought up: the Z-basis
    // gives back the pseudo-matrix, the absolute norm is that of the
    // absolute record, the relative norm has that norm in K, and the
    // intersection with K of the ideal brought up is the prime again.
    std::string t =
        s + "Q=idealprimedec(nf,3)[1]; ok=1; for(i=1,2, h=if(i==1, rnfidealhnf(rnf,x+2*y+1), rnfidealhnf(rnf,rnfidealup(rnf,Q))); "
            "Z=rnfidealreltoabs(rnf,h); ab=rnfidealtwoelt(rnf,h); Anf=rnf[12][1]; "
            "M=matrix(N,N,i,j,nfalgtobasis(Anf,Z[j])[i]); "
            "ok=ok&&(rnfidealabstorel(rnf,Z)==h)&&(rnfidealnormabs(rnf,h)==abs(matdet(M)))"
            "&&(idealnorm(nf,rnfidealnormrel(rnf,h))==rnfidealnormabs(rnf,h))"
            "&&(rnfidealhnf(rnf,rnfidealreltoabs(rnf,rnfidealmul(rnf,h,h)))==rnfidealmul(rnf,h,h))"
            "&&(rnfidealnormabs(rnf,rnfidealmul(rnf,h,h))==rnfidealnormabs(rnf,h)^2)); "
            "[ok, rnfidealdown(rnf,rnfidealhnf(rnf,rnfidealup(rnf,Q)))==idealhnf(nf,Q)]";
    EXPECT_EQ(eval_text(t.c_str()), "[1, 1]");
    // The two elements generate the ideal: a Z_L + b Z_L is h.
    t = s + "h=rnfidealhnf(rnf,x+2*y+1); ab=rnfidealtwoelt(rnf,h); "
            "g=nfhnf(nf,[concat(rnfidealhnf(rnf,ab[1])[1], rnfidealhnf(rnf,ab[2])[1]), "
            "concat(rnfidealhnf(rnf,ab[1])[2], rnfidealhnf(rnf,ab[2])[2])]); g==h";
    EXPECT_EQ(eval_text(t.c_str()), "1");
  }
}

TEST(RnfInitTest, TwoElementsOfFractionalIdeals) {
  // a Z_L + b Z_L is the ideal again when it has denominators.
  for (const char* x : {"1/2", "(x+1)/3", "rnfidealup(rnf,idealmul(nf,1/3,idealprimedec(nf,7)[1]))"}) {
    std::string t = std::string("nf=nfinit(y^2-2); rnf=rnfinit(nf,x^2-3); h=rnfidealhnf(rnf,") + x +
                    "); ab=rnfidealtwoelt(rnf,h); A=rnfidealhnf(rnf,ab[1]); B=rnfidealhnf(rnf,ab[2]); "
                    "nfhnf(nf,[concat(A[1],B[1]),concat(A[2],B[2])])==h";
    EXPECT_EQ(eval_text(t.c_str()), "1") << x;
  }
}

TEST(RnfInitTest, RelativeDegreeOne) {
  // L = K (x = -y): the norms of an ideal are its own norm and itself,
  // whatever the ideal (not 1 and the unit ideal).
  EXPECT_EQ(eval_text("nf=nfinit(y^2+1); r=rnfinit(nf,x+y); "
                      "[rnfidealnormabs(r,5), rnfidealnormrel(r,5)==idealhnf(nf,5), rnfidealnormabs(r,x+2), "
                      "rnfidealnormrel(r,x+2)==idealhnf(nf,2-y), rnfidealnormabs(r,1)]"),
            "[25, 1, 5, 1, 1]");
  EXPECT_EQ(eval_text("nf=nfinit(y^3-2); r=rnfinit(nf,x-y^2); h=rnfidealup(r,idealprimedec(nf,5)[2]); "
                      "[rnfidealnormabs(r,h), rnfidealnormrel(r,h)==idealhnf(nf,idealprimedec(nf,5)[2])]"),
            "[25, 1]");
}

TEST(RnfInitTest, ZeroIdeals) {
  // The zero ideal of K goes up to zero elements; the zero ideal of L has
  // norm 0 and meets K in the zero ideal.
  EXPECT_EQ(eval_text("nf=nfinit(y^2+5); rnf=rnfinit(nf,x^2+1); "
                      "[rnfidealup(rnf,[0,0;0,0]), rnfidealup(rnf,0), rnfidealnormabs(rnf,0), rnfidealtwoelt(rnf,0)]"),
            "[[0, 0, 0, 0], [0, 0, 0, 0], 0, [0, 0]]");
}

TEST(RnfInitTest, AbsoluteDiscriminantHasTheSignOfTheField) {
  struct {
    const char* text;
    const char* disc;
  } table[] = {
      {"rnfinit(nfinit(y),x^2+1)", "-4"},              // Q(i)
      {"rnfinit(nfinit(y),x^3-2)", "-108"},            // r2 = 1
      {"rnfinit(nfinit(y^2+1),x^2-y)", "256"},         // Q(zeta_8), r2 = 2
      {"rnfinit(nfinit(y^2-2),x^2-y)", "-2048"},       // Q(2^(1/4)), r2 = 1
      {"rnfinit(nfinit(y^2-2),x^2-3)", "2304"},        // totally real
  };
  for (auto& c : table) {
    std::string t = std::string("r=") + c.text + "; rnfidealtwoelt(r,2); [r[12][1][3], r[12][1][3]==nfdisc(r[11][1])]";
    EXPECT_EQ(eval_text(t.c_str()), std::string("[") + c.disc + ", 1]") << c.text;
  }
}

using RnfRecordTest = StackTest;

TEST_F(RnfRecordTest, TheCacheIsFilledOnce) {
  GEN rnf = gtoheap(eval_filtered("rnfinit(nfinit(y^2+5),x^2+1)"));
  EXPECT_EQ(text_of(comp(rnf, RNF_CACHE)), "0");
  GEN a = rnf_get_absnf(rnf);
  EXPECT_EQ(rnf_get_absnf(rnf), a);
  EXPECT_EQ(text_of(rnf_get_index_norm(rnf)), "4");
  EXPECT_EQ(text_of(nf_get_disc(a)), "400");
  bloc_kill_deep(rnf);
}

TEST(RnfInitErrors, Messages) {
  eval_filtered("nf=nfinit(y^2+5); rnf=rnfinit(nf,x^2+1); 0");
  struct {
    const char* text;
    const char* message;
  } table[] = {
      {"rnfinit(nf,5)", "not a polynomial"},
      {"rnfinit(nf,y^2+1)", "main variable must be of higher priority in rnfinitalg"},
      {"rnfinit(nf,2*x^2+1)", "non-monic relative polynomials"},
      {"rnfinit(x^2+5,x^2+1)", "please apply nfinit first"},
      {"rnfeltreltoabs(rnf,x+0.5)", "incorrect data in eltreltoabs"},
      {"rnfeltdown(rnf,Mod(x,rnf[11][1]))", "element is not in the base field in rnfelementdown"},
      {"rnfidealabstorel(rnf,[1,2])", "rnfidealabstorel"},
      {"rnfidealhnf(rnf,\"a\")", "rnfidealhermite"},
      {"rnfeltup(vector(12),y)", "please apply rnfequation(,,1)"},
      {"rnfeltup(vector(11),y)", "checkrnf"},
  };
  for (auto& c : table) {
    bool raised = false;
    std::string out = testsupport::error_output([&] { eval_filtered(c.text); }, &raised);
    EXPECT_TRUE(raised) << c.text;
    EXPECT_NE(out.find(c.message), std::string::npos) << c.text << "\n" << out;
  }
}

}  // namespace
