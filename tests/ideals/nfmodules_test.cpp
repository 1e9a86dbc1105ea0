// Modules over Z_K as pseudo-matrices: the Hermite forms span the module
// they were given (compared as Z-lattices of the absolute coordinates),
// the multiple of the determinant is one, the Smith divisors multiply to
// the determinant ideal, and linear algebra modulo a prime agrees with the
// residue field.
#include <string>

#include "interpreter/interpreter.h"
#include "tests/support/support.h"

namespace {

using testsupport::eval_text;

// WQ helpers: the Z-lattice of a pseudo-matrix (the columns b A_j, b over
// a Z-basis of I_j, written on the integral basis row after row), and the
// test that two pseudo-matrices span one module.
const char* const helpers[] = {
    "zlat(nf,x)=local(A,Id,n,m,G,B,v);A=x[1];Id=x[2];n=poldegree(nf.pol);m=matsize(A)[1];"
    "G=matrix(n*m,0);for(j=1,matsize(A)[2],B=idealhnf(nf,Id[j]);for(b=1,n,v=[];"
    "for(i=1,m,v=concat(v,nfeltmul(nf,B[,b],A[i,j])~));G=concat(G,v~)));G",
    "samemod(nf,x,y)=local(G1,G2,d);G1=zlat(nf,x);G2=zlat(nf,y);d=denominator(concat(G1,G2));"
    "mathnf(d*G1)==mathnf(d*G2)",
    "rnd(m,k)=matrix(m,k,i,j,random(11)-5+(random(11)-5)*y+(random(3)-1)*y^2)",
    // The HNF shape: unit diagonal, zeros below it.
    "ishnf(nf,h)=local(A,m,ok);A=h[1];m=matsize(A)[1];ok=(matsize(A)[2]==m);"
    "for(i=1,m,for(j=1,m,if(i==j,ok=ok&&(A[i,j]==nfalgtobasis(nf,1)),if(i>j,ok=ok&&(A[i,j]==0*A[i,j])))));ok",
    "idprod(nf,v)=local(P);P=1;for(i=1,length(v),P=idealmul(nf,P,v[i]));idealhnf(nf,P)",
    "detid(nf,x)=idealmul(nf,matdet(matrix(matsize(x[1])[1],matsize(x[1])[2],i,j,Mod(nfbasistoalg(nf,x[1][i,j]),nf.pol))),idprod(nf,x[2]))",
};

struct NfModulesTest : ::testing::Test {
  static void SetUpTestSuite() {
    for (const char* h : helpers) eval_text(h);
  }
};

struct module_case {
  const char* pol;  // the field polynomial, in y
  long seed, m, k;
  const char* ideals;
};

const module_case cases[] = {
    {"y^2+5", 1, 2, 3, "[1,[2,1;0,1],3]"},
    {"y^2+5", 2, 2, 2, "[[3,1;0,1],[2,1;0,1]]"},
    {"y^2-10", 3, 3, 4, "[1,[3,1;0,1],1,[2,0;0,1]]"},
    {"y^3-y-1", 4, 3, 4, "[1,2,y,1+y]"},
    {"y^3-2", 5, 2, 4, "[1/2,[5,2,1;0,1,0;0,0,1],1,y^2]"},
    {"y^4-y-1", 6, 2, 3, "[1,idealprimedec(nf,7)[2],1]"},
};

std::string setup(const module_case& c) {
  return "setrand(" + std::to_string(c.seed) + "); nf=nfinit(" + c.pol + "); x=[rnd(" + std::to_string(c.m) +
         "," + std::to_string(c.k) + ")," + c.ideals + "];";
}

TEST_F(NfModulesTest, HermiteFormsSpanTheModule) {
  for (const module_case& c : cases) {
    SCOPED_TRACE(c.pol);
    std::string s = setup(c);
    EXPECT_EQ(eval_text((s + "h=nfhnf(nf,x); [ishnf(nf,h), samemod(nf,x,h)]").c_str()), "[1, 1]");
    // The module determinant is the product of the Hermite ideals; the
    // multiple of nfdetint lies inside it, and the Hermite form modulo it
    // spans the same module.
    EXPECT_EQ(eval_text((s + "h=nfhnf(nf,x); P=idprod(nf,h[2]); D=nfdetint(nf,x); "
                             "g=nfhnfmod(nf,x,D); [idealadd(nf,D,P)==P, ishnf(nf,g), samemod(nf,x,g), "
                             "idprod(nf,g[2])==P]")
                            .c_str()),
              "[1, 1, 1, 1]");
    // Scaling one ideal changes the module, and the comparison sees it.
    EXPECT_EQ(eval_text((s + "h=nfhnf(nf,x); samemod(nf,x,[h[1],concat([2*h[2][1]],vecextract(h[2],\"2..\"))])").c_str()),
              "0");
  }
}

TEST_F(NfModulesTest, HermiteFormOfAHermiteForm) {
  // Already in Hermite form with reduced entries: returned as it is.
  EXPECT_EQ(eval_text("nf=nfinit(y^2+5); h=nfhnf(nf,[[1,0;0,1],[[2,1;0,1],1]]); nfhnf(nf,h)==h"), "1");
  EXPECT_EQ(eval_text("nf=nfinit(y^2+5); nfhnf(nf,[[1,y;0,1],[1,1]])[1][1,2]"), "[0, 0]~");
  // A square matrix: the module determinant is det(A) times the ideals.
  EXPECT_EQ(eval_text("nf=nfinit(y^2+5); x=[[2,y;1+y,3],[1,[2,1;0,1]]]; idprod(nf,nfhnf(nf,x)[2])==detid(nf,x)"), "1");
}

TEST_F(NfModulesTest, DeterminantMultiple) {
  // Square of full rank: the determinant ideal itself.
  EXPECT_EQ(eval_text("nf=nfinit(y^2+5); x=[[2,y;1+y,3],[1,[2,1;0,1]]]; nfdetint(nf,x)==detid(nf,x)"), "1");
  EXPECT_EQ(eval_text("nf=nfinit(y^3-2); x=[[y,1,0;0,y^2,1;1,0,y],[1,[5,2,1;0,1,0;0,0,1],1/3]]; nfdetint(nf,x)==detid(nf,x)"),
            "1");
  // Rank below the number of rows: the zero ideal; no column: 1.
  EXPECT_EQ(eval_text("nf=nfinit(y^2+5); [nfdetint(nf,[[1,2,y;2,4,2*y],[1,1,1]])]"), "[[0, 0; 0, 0]]");
  EXPECT_EQ(eval_text("nf=nfinit(y^2+5); nfdetint(nf,[[;],[]])"), "1");
}

TEST_F(NfModulesTest, SmithDivisors) {
  struct {
    const char* text;
    const char* divisors;  // as ideals, largest first
  } table[] = {
      // Z/2 x Z/3 is Z/6 whatever the order; Z/4 x Z/6 x Z/10 is
      // Z/60 x Z/2 x Z/2.
      {"[[2,0;0,3],[1,1],[1,1]]", "[6, 1]"},
      {"[[6,0;0,2],[1,1],[1,1]]", "[6, 2]"},
      {"[[2,0;0,6],[1,1],[1,1]]", "[6, 2]"},
      {"[[4,0,0;0,6,0;0,0,10],[1,1,1],[1,1,1]]", "[60, 2, 2]"},
  };
  for (auto& c : table) {
    SCOPED_TRACE(c.text);
    std::string s = std::string("nf=nfinit(y^2+5); d=nfsnf(nf,") + c.text + "); e=" + c.divisors +
                    "; vector(length(d),i,d[i]==idealhnf(nf,e[i]))==vector(length(d),i,1)";
    EXPECT_EQ(eval_text(s.c_str()), "1");
  }
  // Over a field of class number 2 with non-principal ideals: each divisor
  // contains the next one, and their product is the determinant ideal.
  const char* fields[] = {"y^2+5", "y^3-y-1", "y^2-10"};
  for (const char* pol : fields) {
    SCOPED_TRACE(pol);
    for (long seed = 1; seed <= 3; seed++) {
      std::string s = "setrand(" + std::to_string(seed) + "); nf=nfinit(" + pol +
                      "); A=rnd(3,3); P=idealprimedec(nf,2)[1]; Q=idealprimedec(nf,3)[1]; "
                      "x=[A,[P,1,Q],[1,Q,idealmul(nf,P,P)]]; d=nfsnf(nf,x); "
                      "[idprod(nf,d)==idealmul(nf,detid(nf,[A,x[2]]),idprod(nf,x[3])), "
                      "idealadd(nf,d[1],d[2])==d[2], idealadd(nf,d[2],d[3])==d[3]]";
      EXPECT_EQ(eval_text(s.c_str()), "[1, 1, 1]");
    }
  }
}

TEST_F(NfModulesTest, ResidueFieldAlgebra) {
  // Q(sqrt -5) at a prime above 3 (y = +-1 there) and the inert 7 of
  // Q(i) (residue field F_49).
  EXPECT_EQ(eval_text("nf=nfinit(y^2+5); pr=idealprimedec(nf,3)[1]; r=nfeltreducemodpr(nf,y,nfmodprinit(nf,pr)); "
                      "[nfeltmulmodpr(nf,y,y,pr), nfeltdivmodpr(nf,1,y,pr)==r, nfeltpowmodpr(nf,y,-1,pr)==r, "
                      "nfeltpowmodpr(nf,y,4,nfmodprinit(nf,pr))]"),
            "[[1, 0]~, 1, 1, [1, 0]~]");
  // x^48 = 1 in F_49^*, and x^-1 x = 1.
  EXPECT_EQ(eval_text("nf=nfinit(y^2+1); pr=idealprimedec(nf,7)[1]; "
                      "[nfeltpowmodpr(nf,2+y,48,pr), nfeltmulmodpr(nf,nfeltpowmodpr(nf,2+y,-1,pr),2+y,pr)]"),
              "[[1, 0]~, [1, 0]~]");
  // Kernel and solution over F_49: M K = 0 and M X = B after reduction.
  EXPECT_EQ(eval_text("nf=nfinit(y^2+1); pr=idealprimedec(nf,7)[1]; mp=nfmodprinit(nf,pr); M=[1,y;y,-1;2,2*y]; "
                      "K=nfkermodpr(nf,M,pr); [matsize(K), nfeltreducemodpr(nf,nfalgtobasis(nf,M[1,1]*K[1,1]+M[1,2]*K[2,1]),mp)]"),
              "[[2, 1], [0, 0]~]");
  EXPECT_EQ(eval_text("nf=nfinit(y^2+1); pr=idealprimedec(nf,7)[1]; mp=nfmodprinit(nf,pr); M=[1,y;2,3]; B=[1;y]; "
                      "X=nfsolvemodpr(nf,M,B,pr); [nfeltreducemodpr(nf,nfalgtobasis(nf,M[1,1]*X[1,1]+M[1,2]*X[2,1]-B[1,1]),mp), "
                      "nfeltreducemodpr(nf,nfalgtobasis(nf,M[2,1]*X[1,1]+M[2,2]*X[2,1]-B[2,1]),mp)]"),
            "[[0, 0]~, [0, 0]~]");
}

}  // namespace

namespace {

using vesk::GEN;

TEST(NfModulesErrors, MessagesNameTheRoutine) {
  eval_text("nf=nfinit(y^2+5); 0");
  struct {
    const char* text;
    const char* message;
  } table[] = {
      {"nfhnf(nf,[[2;y],[1]])", "not a matrix of maximal rank in nfhermite"},
      {"nfhnf(nf,[[1,2;2,4],[1,1]])", "not a matrix of maximal rank in nfhermite"},
      {"nfhnf(nf,[[1,2;0,3]])", "not a module in nfhermite"},
      {"nfhnf(nf,[1,[1,1]])", "not a matrix in nfhermite"},
      {"nfhnf(nf,[[1,2;0,3],[1]])", "not a correct ideal list in nfhermite"},
      {"nfdetint(nf,[[1,2;0,3],1])", "not a correct ideal list in nfdetint"},
      {"nfhnfmod(nf,Mat(0),7)", "not a module in nfhermitemod"},
      {"nfsnf(nf,[[2,0;0,3],[1,1]])", "not a module in nfsmith"},
      {"nfsnf(nf,[[2,0;0,3],[1,1],[1]])", "not a correct ideal list in nfsmith"},
      {"nfsnf(nf,[[2;3],[1],[1]])", "not a matrix of maximal rank in nfsmith"},
      {"nfsnf(nf,[[2,0,1;0,3,1],[1,1,1],[1,1,1]])", "nfsmith for non square matrices"},
      {"nfkermodpr(nf,[1,y],idealprimedec(nf,3)[1])", "nfkermodpr"},
  };
  for (auto& c : table) {
    bool raised = false;
    std::string out = testsupport::error_output([&] { vesk::eval_filtered(c.text); }, &raised);
    EXPECT_TRUE(raised) << c.text;
    EXPECT_NE(out.find(c.message), std::string::npos) << c.text << "\n" << out;
  }
}

}  // namespace
