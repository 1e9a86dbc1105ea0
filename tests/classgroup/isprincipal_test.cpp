// Principal ideal testing on class group records of fields of degree 2 to
// 4: every answer is checked against its defining identity, never against
// a stored output.  For an ideal I with answer [e, y]: 0 <= e_i < cyc_i
// and (y) prod gen_i^e_i = I exactly; principal ideals have class 0 and
// the generators have the unit vectors as classes.  The fields have class
// groups C2, C3, C2^2, C2^3 (imaginary quadratic of discriminants -20,
// -23, -84, -1155; genus theory gives the 2-ranks), real quadratic ones
// with units, cubic and quartic ones (C4 x C2 for the last).
#include <gtest/gtest.h>

#include <string>

#include "arith/primality.h"
#include "classgroup/classgroup.h"
#include "generic/generic.h"
#include "ideals/ideals.h"
#include "interpreter/interpreter.h"
#include "kernel/int.h"
#include "linalg/linalg.h"
#include "numberfield/numberfield.h"
#include "runtime/runtime.h"
#include "tests/support/support.h"

using namespace vesk;
using testsupport::text_of;

namespace {

struct IsPrincipal : testsupport::StackTest {};

GEN I(long n) { return int_from_word(n); }

GEN bnf_of(const char* pol) {
  std::string t = std::string("setrand(1); bnfinit(") + pol + ")";
  return eval_filtered(t.c_str());
}

GEN cyc_of(GEN bnf) { return clgp_get_cyc(bnf_get_clgp(bnf)); }
GEN gen_of(GEN bnf) { return clgp_get_gen(bnf_get_clgp(bnf)); }

// (y) prod gen_i^e_i as an HNF.
GEN rebuild(GEN bnf, GEN e, GEN y) {
  GEN nf = bnf_get_nf(bnf), G = gen_of(bnf);
  GEN J = idealhermite(nf, y);
  for (long i = 1; i < lg(e); i++) J = idealmul(nf, J, idealpow(nf, comp(G, i), comp(e, i)));
  return idealhermite(nf, J);
}

// Checks the answer of the test of x with flag 1 and returns its class.
GEN check_identity(GEN bnf, GEN x, const std::string& what) {
  GEN nf = bnf_get_nf(bnf), cyc = cyc_of(bnf);
  GEN r = bnfisprincipal(bnf, x, 1);
  EXPECT_EQ(typ(r), t_VEC) << what;
  GEN e = comp(r, 1), y = comp(r, 2);
  EXPECT_EQ(lg(e), lg(cyc)) << what;
  for (long i = 1; i < lg(e); i++) {
    EXPECT_GE(gsigne(comp(e, i)), 0) << what;
    EXPECT_LT(gcompare(comp(e, i), comp(cyc, i)), 0) << what;
  }
  EXPECT_GT(lg(y), 1) << what << ": no generator";
  if (lg(y) > 1) {
    EXPECT_TRUE(gtestequal(rebuild(bnf, e, y), idealhermite(nf, x))) << what;
  }
  // flag 0 gives the same class alone
  EXPECT_TRUE(gtestequal(bnfisprincipal(bnf, x, 0), e)) << what;
  return e;
}

// A small deterministic generator for the choice of ideals.
struct lcg {
  unsigned long long s;
  long next(long n) {
    s = s * 6364136223846793005ULL + 1442695040888963407ULL;
    return (long)((s >> 33) % (unsigned long long)n);
  }
};

// A product of powers of prime ideals above small primes, exponents -1..3,
// sometimes scaled by a rational.
GEN random_ideal(GEN nf, lcg& g) {
  static const long primes[] = {2, 3, 5, 7, 11, 13, 17, 19, 23, 29};
  GEN x = matid(nf_get_degree(nf));
  for (long j = 0; j < 3; j++) {
    GEN L = idealprimedec(nf, I(primes[g.next(10)]));
    GEN P = comp(L, 1 + g.next(lg(L) - 1));
    x = idealmul(nf, x, idealpow(nf, P, I(g.next(5) - 1)));
  }
  if (!g.next(4)) x = gtimes(make_frac(I(3), I(2)), x);
  return x;
}

const char* fields[] = {
    "x^2+5", "x^2+23", "x^2+84", "x^2+4620", "x^2-10", "x^2-79", "x^2-1155",
    "x^3-2", "x^3-11", "x^3+x^2-2*x-1", "x^4+23", "x^4-2*x^3+23*x^2-22*x+11",
};

TEST_F(IsPrincipal, RandomIdealsSatisfyTheIdentity) {
  lcg g{12345};
  for (const char* pol : fields) {
    ulong av = avma;
    GEN bnf = bnf_of(pol);
    GEN nf = bnf_get_nf(bnf);
    for (long t = 0; t < 12; t++) {
      GEN x = random_ideal(nf, g);
      check_identity(bnf, x, std::string(pol) + " " + text_of(x));
    }
    avma = av;
  }
}

// Primes far above the factor base: their small elements rarely factor,
// so the random products with base ideals are needed too.
TEST_F(IsPrincipal, IdealsAboveLargePrimes) {
  for (const char* pol : {"x^2+5", "x^3-11", "x^4-2*x^3+23*x^2-22*x+11"}) {
    ulong av = avma;
    GEN bnf = bnf_of(pol), nf = bnf_get_nf(bnf);
    long n = 0;
    for (long p = 99001; p < 99800 && n < 12; p += 2) {
      if (!word_isprime((ulong)p)) continue;
      GEN P = comp(idealprimedec(nf, I(p)), 1);
      if (!gtestone(pr_get_f(P))) continue;
      check_identity(bnf, P, std::string(pol) + " above " + std::to_string(p));
      n++;
    }
    avma = av;
  }
}

// The class does not depend on the random state; the generator may change
// by a unit, and satisfies the identity for every state.
TEST_F(IsPrincipal, RandomStateChangesNoClass) {
  GEN bnf = bnf_of("x^4-2*x^3+23*x^2-22*x+11"), nf = bnf_get_nf(bnf);
  GEN x = idealmul(nf, comp(idealprimedec(nf, I(99013)), 1), comp(idealprimedec(nf, I(3)), 1));
  GEN e0 = check_identity(bnf, x, "seed 1");
  for (long seed = 2; seed <= 6; seed++) {
    setrand(seed);
    EXPECT_TRUE(gtestequal(check_identity(bnf, x, "seed " + std::to_string(seed)), e0)) << seed;
  }
}

TEST_F(IsPrincipal, GeneratorsAndPrincipalIdeals) {
  lcg g{777};
  for (const char* pol : fields) {
    ulong av = avma;
    GEN bnf = bnf_of(pol), nf = bnf_get_nf(bnf), cyc = cyc_of(bnf), G = gen_of(bnf);
    long k = lg(cyc) - 1, n = nf_get_degree(nf);
    for (long i = 1; i <= k; i++) {
      // gen_i has class e_i, gen_i^cyc_i is principal
      GEN e = check_identity(bnf, comp(G, i), pol);
      EXPECT_TRUE(gtestequal(e, unit_col(k, i))) << pol << " gen " << i;
      GEN z = check_identity(bnf, idealpow(nf, comp(G, i), comp(cyc, i)), pol);
      EXPECT_TRUE(gtestexact0(z)) << pol;
    }
    for (long t = 0; t < 5; t++) {
      GEN a = zero_col(n);
      for (long j = 1; j <= n; j++) a[j] = (long)I(g.next(21) - 10);
      if (gtestexact0(a)) continue;
      GEN x = idealhermite(nf, a);
      GEN e = check_identity(bnf, x, std::string(pol) + " principal");
      EXPECT_TRUE(gtestexact0(e)) << pol << " " << text_of(a);
      // the product of a class with its inverse is principal
      GEN y = random_ideal(nf, g);
      GEN s = check_identity(bnf, idealmul(nf, y, idealinv(nf, y)), pol);
      EXPECT_TRUE(gtestexact0(s));
    }
    avma = av;
  }
}

TEST_F(IsPrincipal, Flags) {
  GEN bnf = bnf_of("x^2+5"), nf = bnf_get_nf(bnf);
  GEN P3 = comp(idealprimedec(nf, I(3)), 1);
  GEN P3sq = idealpow(nf, P3, I(2));
  // 0x200: 0 when not principal, the generator alone when principal
  EXPECT_EQ(text_of(bnfisprincipal(bnf, P3, 0x200)), "0");
  GEN y = bnfisprincipal(bnf, P3sq, 0x200);
  ASSERT_EQ(typ(y), t_COL);
  EXPECT_TRUE(gtestequal(idealhermite(nf, y), idealhermite(nf, P3sq)));
  // flags 2 and 3 answer as 0 and 1 when no raise is needed
  EXPECT_TRUE(gtestequal(bnfisprincipal(bnf, P3, 2), bnfisprincipal(bnf, P3, 0)));
  GEN r = bnfisprincipal(bnf, P3, 3);
  EXPECT_TRUE(gtestequal(rebuild(bnf, comp(r, 1), comp(r, 2)), idealhermite(nf, P3)));
  // elements: the zero class and the element itself on the basis
  EXPECT_EQ(testsupport::eval_text("bnf=bnfinit(x^2+5); bnfisprincipal(bnf, x+3)"), "[[0]~, [3, 1]~]");
  EXPECT_EQ(testsupport::eval_text("bnfisprincipal(bnf, x+3, 0)"), "[0]~");
  EXPECT_EQ(testsupport::eval_text("bnfisprincipal(bnf, 7/2, 512)"), "[7/2, 0]~");
  // the old names are the flags 0 to 3
  EXPECT_TRUE(gtestequal(isprincipal(bnf, P3), bnfisprincipal(bnf, P3, 0)));
  EXPECT_TRUE(gtestequal(isprincipalforce(bnf, P3), bnfisprincipal(bnf, P3, 0)));
  EXPECT_TRUE(gtestequal(isprincipalgen(bnf, P3sq), bnfisprincipal(bnf, P3sq, 1)));
  EXPECT_TRUE(gtestequal(isprincipalgenforce(bnf, P3sq), bnfisprincipal(bnf, P3sq, 1)));
}

// Generators too large for the record's precision: flag 1 gives none
// (with a warning), flag 3 raises the precision on a new record, which
// leaves the given one as it was.
TEST_F(IsPrincipal, GeneratorsBeyondThePrecision) {
  struct {
    const char* pol;
    long p, e;
  } cases[] = {{"x^2+5", 3, 2000}, {"x^3-11", 5, 600}, {"x^2-79", 3, 300}};
  for (const auto& c : cases) {
    ulong av = avma;
    GEN bnf = bnf_of(c.pol), nf = bnf_get_nf(bnf);
    GEN x = idealpow(nf, comp(idealprimedec(nf, I(c.p)), 1), I(c.e));
    GEN before = gdup(bnf_get_rellogs(bnf));
    GEN r = bnfisprincipal(bnf, x, 1);
    EXPECT_EQ(lg(comp(r, 2)), 1) << c.pol << ": a generator at the record's precision";
    r = bnfisprincipal(bnf, x, 3);
    ASSERT_GT(lg(comp(r, 2)), 1) << c.pol;
    EXPECT_TRUE(gtestequal(rebuild(bnf, comp(r, 1), comp(r, 2)), idealhermite(nf, x))) << c.pol;
    EXPECT_TRUE(gtestequal(comp(r, 1), bnfisprincipal(bnf, x, 0))) << c.pol;
    EXPECT_EQ(precision_of(bnf_get_rellogs(bnf)), precision_of(before)) << c.pol;
    avma = av;
  }
}

TEST_F(IsPrincipal, ClassNumberOneAndDegreeOne) {
  EXPECT_EQ(testsupport::eval_text("bnf=bnfinit(x-1); bnfisprincipal(bnf, idealprimedec(bnf, 5)[1])"), "[[]~, [5]~]");
  EXPECT_EQ(testsupport::eval_text("bnfisprincipal(bnf, Mat(6), 0)"), "[]~");
  EXPECT_EQ(testsupport::eval_text("bnfisprincipal(bnf, Mat(6), 512)"), "[6]~");
  EXPECT_EQ(testsupport::eval_text("bnfisprincipal(bnf, 3/2)"), "[[]~, [3/2]~]");
  // h = 1: flag 0 answers the empty column
  EXPECT_EQ(testsupport::eval_text("bnf=bnfinit(x^2+1); bnfisprincipal(bnf, idealprimedec(bnf, 5)[1], 0)"), "[]~");
  EXPECT_EQ(testsupport::eval_text("r=bnfisprincipal(bnf, idealprimedec(bnf, 5)[1]); "
                      "[r[1], idealhnf(bnf, r[2]) == idealhnf(bnf, idealprimedec(bnf, 5)[1])]"),
            "[[]~, 1]");
}

TEST_F(IsPrincipal, Errors) {
  EXPECT_EQ(testsupport::eval_text("bnfisprincipal(bnfinit(x^2+5), 0)"), "error 8");
  EXPECT_EQ(testsupport::eval_text("bnfisprincipal(bnfinit(x^2+5), Mat([0,0;0,0]))"), "error 8");
  EXPECT_EQ(testsupport::eval_text("bnfisprincipal(nfinit(x^2+5), 2)"), "error 8");
  EXPECT_EQ(testsupport::eval_text("bnfisprincipal(x^2+5, 2)"), "error 20");
  EXPECT_EQ(testsupport::eval_text("bnfisprincipal(vector(10), 2)"), "error 20");
  EXPECT_EQ(testsupport::eval_text("b=bnfinit(x^2+5); b[9]=0; bnfisprincipal(b, 2)"), "error 20");
  // a factor base that holds no prime ideals, a permutation out of range
  EXPECT_EQ(testsupport::eval_text("b=bnfinit(x^2+5); b[5]=[1,2]; bnfisprincipal(b, 2)"), "error 8");
  EXPECT_EQ(testsupport::eval_text("b=bnfinit(x^2+5); b[6]=[0]; bnfisprincipal(b, idealprimedec(b,3)[1])"),
            "error 20");
  // a base of the one prime ideal above 5 cannot split the ideals above 3:
  // the random search ends in an error instead of running on
  EXPECT_EQ(testsupport::eval_text("b=bnfinit(x^2+5); b[6]=[5]; bnfisprincipal(b, idealprimedec(b,3)[1])"),
            "error 8");
  // an ideal of another field
  EXPECT_EQ(testsupport::eval_text("bnfisprincipal(bnfinit(x^2+5), idealprimedec(nfinit(x^3-2), 5)[1])"), "error 20");
}

// The product test against the test of the product itself.
TEST_F(IsPrincipal, ProductTest) {
  GEN bnf = bnf_of("x^2+84"), nf = bnf_get_nf(bnf);
  GEN L = make_vec3(comp(idealprimedec(nf, I(5)), 1), comp(idealprimedec(nf, I(11)), 2),
                    comp(idealprimedec(nf, I(2)), 1));
  GEN e = make_typed3(t_COL, I(3), I(-2), I(5));
  GEN C = comp(idealprimedec(nf, I(3)), 1);
  GEN x = idealmul(nf, C, ideal_factorback(nf, L, e));
  GEN direct = bnfisprincipal(bnf, x, 0);
  EXPECT_TRUE(gtestequal(isprincipal_flags(bnf, L, e, C, 0), direct));
  GEN r = isprincipal_flags(bnf, L, e, C, 1);
  EXPECT_TRUE(gtestequal(comp(r, 1), direct));
  EXPECT_TRUE(gtestequal(rebuild(bnf, comp(r, 1), comp(r, 2)), idealhermite(nf, x)));
  // in factored form
  r = isprincipal_flags(bnf, L, e, C, 9);
  GEN y = comp(r, 2);
  ASSERT_EQ(typ(y), t_MAT);
  GEN J = idealhermite(nf, gen_1);
  for (long i = 1; i < lg(comp(y, 1)); i++)
    J = idealmul(nf, J, idealpow(nf, idealhermite(nf, mcoef(y, i, 1)), mcoef(y, i, 2)));
  EXPECT_TRUE(gtestequal(rebuild(bnf, comp(r, 1), J), idealhermite(nf, x)));
}

// matal: entry j generates the ideal of relation j of [W B] on Vbase;
// cycgen: entry i generates gen_i^cyc_i; both kept in the record.
TEST_F(IsPrincipal, CachedTables) {
  for (const char* pol : {"x^2+84", "x^3-11", "x^2-79"}) {
    ulong av = avma;
    GEN bnf = bnf_of(pol), nf = bnf_get_nf(bnf);
    GEN W = bnf_get_W(bnf), B = bnf_get_B(bnf), V = bnf_get_vbase_raw(bnf);
    GEN ma = bnf_cached_matal(bnf);
    long nW = lg(W) - 1, nB = lg(B) - 1;
    ASSERT_EQ(lg(ma) - 1, nW + nB) << pol;
    auto famat_ideal = [&](GEN y) {
      if (typ(y) != t_MAT) return idealhermite(nf, y);
      GEN J = idealhermite(nf, gen_1);
      for (long i = 1; i < lg(comp(y, 1)); i++)
        J = idealmul(nf, J, idealpow(nf, idealhermite(nf, mcoef(y, i, 1)), mcoef(y, i, 2)));
      return idealhermite(nf, J);
    };
    for (long j = 1; j <= nW + nB; j++) {
      GEN ex = j <= nW ? comp(W, j) : comp(B, j - nW);
      GEN want = ideal_factorback(nf, vec_slice(V, 1, nW), ex);
      if (j > nW) want = idealmul(nf, want, comp(V, j));
      EXPECT_TRUE(gtestequal(famat_ideal(comp(ma, j)), idealhermite(nf, want))) << pol << " relation " << j;
    }
    EXPECT_EQ(bnf_cached_matal(bnf), ma) << "rebuilt";
    GEN cg = bnf_cached_cycgen(bnf), cyc = cyc_of(bnf), G = gen_of(bnf);
    ASSERT_EQ(lg(cg), lg(cyc));
    for (long i = 1; i < lg(cyc); i++)
      EXPECT_TRUE(gtestequal(famat_ideal(comp(cg, i)), idealhermite(nf, idealpow(nf, comp(G, i), comp(cyc, i)))))
          << pol;
    EXPECT_EQ(bnf_cached_cycgen(bnf), cg);
    avma = av;
  }
}

// Units of records from bnfinit: products of the fundamental units and of
// the torsion generator give back their exponents.
TEST_F(IsPrincipal, UnitsOfRecords) {
  for (const char* pol : {"x^2-10", "x^3-2", "x^3+x^2-2*x-1", "x^4-10*x^2+1", "x^2+x+1"}) {
    std::string t = std::string("setrand(1); bnf=bnfinit(") + pol +
                    "); u=bnf.fu; z=bnf.tu; w=z[1]; e=vector(length(u),i,(3*i)%7-3); "
                    "a=Mod(z[2],bnf.pol)^5*prod(i=1,length(u),Mod(u[i],bnf.pol)^e[i]); "
                    "r=bnfisunit(bnf,a); [vector(length(u),i,r[i])==e, r[length(r)]==Mod(5,w), "
                    "bnfisunit(bnf,2*a)]";
    EXPECT_EQ(testsupport::eval_text(t.c_str()), "[1, 1, []~]") << pol;
  }
}

}  // namespace
