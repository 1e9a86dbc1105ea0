// The Galois record and its commands.  The group order and identification
// are checked against the catalogue entries of the groups (and the
// quaternion and dihedral octics told apart by their count of
// involutions), every element against the roots it permutes, and every
// fixed field by its defining identities: P(y(x)) = 0 mod T, deg P =
// n / |H|, and the relative factors multiply back to T.
#include <string>

#include "galois/galois_local.h"
#include "generic/perm.h"
#include "interpreter/interpreter.h"
#include "kernel/int.h"
#include "polfactor/polfactor.h"
#include "polynomials/polynomials.h"
#include "tests/support/support.h"

using namespace vesk;
using testsupport::StackTest;

namespace {

struct GaloisInit : StackTest {};

GEN W(const std::string& s) { return eval_text(s.c_str()); }

struct record_case {
  const char* pol;
  long order, index;  // in the catalogue of small groups
  long involutions;   // elements of order 2
  bool abelian;
};

const record_case records[] = {
    {"x^2+1", 2, 1, 1, true},
    {"x^3-3*x-1", 3, 1, 0, true},
    {"polcyclo(5)", 4, 1, 1, true},
    {"polcyclo(8)", 4, 2, 3, true},
    {"x^6+108", 6, 1, 3, false},
    {"polcyclo(7)", 6, 2, 1, true},
    {"polcyclo(15)", 8, 2, 3, true},
    {"x^8+4*x^6+2*x^4+28*x^2+1", 8, 3, 5, false},
    {"x^8+12*x^6+36*x^4+36*x^2+9", 8, 4, 1, false},
    {"polcyclo(13)", 12, 2, 1, true},
    {"polcyclo(21)", 12, 5, 3, true},
    // sqrt 2 + sqrt 3 + sqrt 5 and sqrt 2 + sqrt 3 + sqrt 5 + sqrt 7
    // (elementary abelian, the last groups of their orders)
    {"x^8-40*x^6+352*x^4-960*x^2+576", 8, 5, 7, true},
    {"x^16-136*x^14+6476*x^12-141912*x^10+1513334*x^8-7453176*x^6+13950764*x^4-5596840*x^2+46225", 16, 14, 15,
     true},
    // the splitting field of x^4 + 8x + 12 (group A4), defined by the
    // differences of its roots
    {"x^12+96*x^8+1664*x^6-16128*x^4+165888*x^2+331776", 12, 3, 3, false},
    // the splitting field of x^4 - x - 1 (group S4), defined by the
    // conjugates of r1 + 2 r2 + 3 r3
    {"x^24+80*x^20+340*x^18+7520*x^16-23120*x^14+1241022*x^12-462400*x^10+48052400*x^8-61067260*x^6+756753632*x^4+2074608720*x^2+1215289321", 24, 12, 9, false},
};

long perm_order(GEN p) { return perm_cycle_lcm(p); }

TEST_F(GaloisInit, RecordAndIdentification) {
  for (const record_case& c : records) {
    GEN T = W(c.pol);
    long n = degpol(T);
    GEN G = galoisinit(T, nullptr);
    ASSERT_EQ(lg(G), 9) << c.pol;
    EXPECT_TRUE(gtestequal(gal_get_pol(G), T));
    GEN E = gal_get_group(G), L = gal_get_roots(G), mod = gal_get_mod(G);
    EXPECT_EQ(typ(L), t_VEC);
    ASSERT_EQ(lg(E) - 1, n) << c.pol;
    EXPECT_TRUE(gtestequal(mod, Z_pow_word(gal_get_p(G), (ulong)int_to_word(gal_get_e(G)))));
    long prod = 1;
    for (long i = 1; i < lg(gal_get_orders(G)); i++) prod *= gal_get_orders(G)[i];
    EXPECT_EQ(prod, n) << c.pol;
    // the first element is the identity, all are distinct
    EXPECT_TRUE(gtestequal((GEN)E[1], perm_unit(n)));
    GEN S = vecvecsmall_sort(E);
    for (long i = 2; i <= n; i++) EXPECT_NE(vecsmall_lexcmp((GEN)S[i - 1], (GEN)S[i]), 0) << c.pol;
    // each element's polynomial is an automorphism mapping root i to root g[i]
    long inv = 0;
    for (long k = 1; k <= n; k++) {
      GEN g = (GEN)E[k];
      if (perm_order(g) == 2) inv++;
      GEN s = galoispermtopol(G, g);
      EXPECT_TRUE(gtestzero(poleval(T, make_polmod(s, T)))) << c.pol;
      for (long i = 1; i <= n; i++) {
        GEN v = poleval(s, make_intmod((GEN)L[i], mod));
        EXPECT_TRUE(gtestequal(v, make_intmod((GEN)L[g[i]], mod))) << c.pol << " element " << k;
      }
    }
    EXPECT_EQ(inv, c.involutions) << c.pol;
    GEN id = galoisidentify(G);
    EXPECT_EQ(int_to_word((GEN)id[1]), c.order) << c.pol;
    EXPECT_EQ(int_to_word((GEN)id[2]), c.index) << c.pol;
    EXPECT_EQ(!gtestzero(galoisisabelian(G, 1)), c.abelian) << c.pol;
    if (n <= 7) {  // larger degrees read the data files
      GEN pg = W(std::string("polgalois(") + c.pol + ")");
      EXPECT_EQ(int_to_word((GEN)pg[1]), n) << c.pol;
    }
  }
}

TEST_F(GaloisInit, AbelianInvariants) {
  GEN G = galoisinit(W("polcyclo(15)"), nullptr);
  EXPECT_EQ(testsupport::text_of(galoisisabelian(G, 2)), "[4, 2]");
  EXPECT_EQ(typ(galoisisabelian(G, 0)), t_MAT);
  GEN S3 = galoisinit(W("x^6+108"), nullptr);
  for (long flag : {0L, 1L, 2L, 5L}) EXPECT_TRUE(gtestzero(galoisisabelian(S3, flag)));
  EXPECT_VESK_ERROR(galoisisabelian(G, 3), e_FLAG);
}

TEST_F(GaloisInit, FixedFieldsOfEverySubgroup) {
  // the last one needs the l-adic roots lifted further for flag 2
  const char* pols[] = {"x^6+108", "polcyclo(15)", "x^8+12*x^6+36*x^4+36*x^2+9", "x^8+4*x^6+2*x^4+28*x^2+1",
                        "x^16-136*x^14+6476*x^12-141912*x^10+1513334*x^8-7453176*x^6+13950764*x^4-5596840*x^2+46225"};
  for (const char* pol : pols) {
    GEN T = W(pol);
    long n = degpol(T);
    GEN G = galoisinit(T, nullptr);
    GEN H = galoissubgroups(G);
    GEN F = galoissubfields(G, 0, -1);
    ASSERT_EQ(lg(F), lg(H)) << pol;
    long vy = var_of_name("y");
    for (long i = 1; i < lg(H); i++) {
      long h = group_size((GEN)H[i]);
      GEN gens = comp((GEN)H[i], 1);
      GEN r0 = galoisfixedfield(G, gens, 0, -1);
      GEN P = (GEN)r0[1], y = comp((GEN)r0[2], 2);
      EXPECT_EQ(degpol(P), n / h) << pol << " subgroup " << i;
      EXPECT_FALSE(gtestzero(gisirreducible(P))) << pol;
      EXPECT_TRUE(gtestzero(poleval(P, make_polmod(y, T)))) << pol << " subgroup " << i;
      EXPECT_TRUE(gtestequal(galoisfixedfield(G, gens, 1, -1), P));
      EXPECT_TRUE(gtestequal(comp((GEN)F[i], 1), P));
      GEN r2 = galoisfixedfield(G, gens, 2, -1);
      GEN R = (GEN)r2[3];
      ASSERT_EQ(lg(R) - 1, n / h) << pol;
      // the factors multiply back to T modulo P(y)
      GEN Py = gdup(P);
      set_varn(Py, vy);
      GEN prod = gen_1;
      for (long k = 1; k < lg(R); k++) {
        EXPECT_EQ(degpol((GEN)R[k]), h) << pol;
        prod = gtimes(prod, (GEN)R[k]);
      }
      GEN red = gdup(prod);
      for (long k = 2; k < lg(red); k++)
        if (typ((GEN)red[k]) == t_POL) {
          GEN c = gremainder((GEN)red[k], Py);
          red[k] = (long)(typ(c) == t_POL && degpol(c) <= 0 ? (degpol(c) < 0 ? gen_0 : pol_coef(c, 0)) : c);
        }
      EXPECT_TRUE(gtestequal(red, T)) << pol << " subgroup " << i << ": " << testsupport::text_of(red);
    }
  }
}

// The cyclotomic fields of degree up to 40: abelian records of order
// phi(m), and as many subfields as subgroups.
TEST_F(GaloisInit, CyclotomicFields) {
  for (long m = 3; m <= 120; m++) {
    char t[200];
    snprintf(t, sizeof t, "G=galoisinit(polcyclo(%ld));[#G.group,galoisisabelian(G,1),#galoissubgroups(G),"
             "#nfsubfields(polcyclo(%ld)),eulerphi(%ld)]", m, m, m);
    if (int_to_word(W(std::string("eulerphi(") + std::to_string(m) + ")")) > 40) continue;
    GEN r = W(t);
    long phi = int_to_word((GEN)r[5]);
    EXPECT_EQ(int_to_word((GEN)r[1]), phi) << m;
    EXPECT_EQ(int_to_word((GEN)r[2]), 1) << m;
    EXPECT_EQ(int_to_word((GEN)r[3]), int_to_word((GEN)r[4])) << m;
  }
  eval_text("kill(G)");
}

TEST_F(GaloisInit, Members) {
  GEN G = W("G=galoisinit(x^4+1)");
  struct {
    const char* member;
    GEN value;
  } cases[] = {
      {"G.pol", gal_get_pol(G)},     {"G.p", gal_get_p(G)},       {"G.mod", gal_get_mod(G)},
      {"G.roots", gal_get_roots(G)}, {"G.group", gal_get_group(G)}, {"G.gen", gal_get_gen(G)},
      {"G.orders", gal_get_orders(G)},
  };
  for (auto& c : cases) EXPECT_TRUE(gtestequal(W(c.member), c.value)) << c.member;
  EXPECT_EQ(testsupport::eval_text("nfinit(x^2+1).group"), "error 7");
  EXPECT_EQ(testsupport::eval_text("G.zk"), "error 7");
  eval_text("kill(G)");
}

TEST_F(GaloisInit, LinearPolynomial) {
  GEN G = galoisinit(W("x+5"), nullptr);
  EXPECT_EQ(int_to_word(gal_get_p(G)), 3);
  EXPECT_EQ(testsupport::text_of(gal_get_group(G)), "[Vecsmall([1])]");
  EXPECT_EQ(typ(gal_get_gen(G)), t_VECSMALL);
  EXPECT_EQ(lg(gal_get_gen(G)), 1);
  EXPECT_EQ(lg(gal_get_orders(G)), 1);
  EXPECT_TRUE(gtestone(gal_get_den(G)));
}

TEST_F(GaloisInit, PermutationShapes) {
  GEN G = galoisinit(W("x^6+108"), nullptr);
  GEN v = galoispermtopol(G, gal_get_gen(G));
  EXPECT_EQ(typ(v), t_VEC);
  GEN m = W("G=galoisinit(x^6+108);galoispermtopol(G,[G.gen[1],G.gen[2];G.gen[2],G.gen[1]])");
  EXPECT_EQ(typ(m), t_MAT);
  // the identity fixes the whole field, the whole group only Q
  GEN id = galoisfixedfield(G, (GEN)gal_get_group(G)[1], 1, -1);
  EXPECT_EQ(degpol(id), 6);
  EXPECT_EQ(degpol(galoisfixedfield(G, gal_get_group(G), 1, -1)), 1);
}

// Bad input gets its documented error, never a crash or a quiet answer.
TEST_F(GaloisInit, Errors) {
  struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"galoisinit(x^3-2)", "field not Galois or Galois group not weakly super solvable"},
      {"galoisinit(x^4+8*x+12)", "field not Galois or Galois group not weakly super solvable"},
      {"galoisinit(x^5-x-1)", "field not Galois or Galois group not weakly super solvable"},
      {"galoisinit(2*x^2+1)", "non-monic polynomial in galoisconj4"},
      {"galoisinit(x^2+1/2)", "polynomial not in Z[X] in galoisconj4"},
      {"galoisinit(x^2+1,1/2)", "Second arg. must be integer in galoisconj4"},
      {"galoisinit(x^2+1,0)", "incorrect denominator in initgaloisborne: 0"},
      {"galoisinit(x^4+2*x^2+1)", "Polynomial not squarefree in galoisinit"},
      {"galoispermtopol(G,Vecsmall([1,2]))", "incorrect permutation in permtopol"},
      {"galoispermtopol(G,Vecsmall([1,1,2,3,4,5]))", "not a permutation in permtopol"},
      {"galoispermtopol(G,x)", "incorrect type"},
      {"galoispermtopol(x^2+1,Vecsmall([1,2]))", "please apply galoisinit first"},
      {"galoisfixedfield(G,G.gen[1],3)", "invalid flag"},
      {"galoisfixedfield(G,G.gen[1],-1)", "invalid flag"},
      {"galoisfixedfield(G,x)", "incorrect type"},
      {"galoisfixedfield(G,[Vecsmall([1,2])])", "incorrect type"},
      {"galoisfixedfield(G,Vecsmall([1,1,2,3,4,5]))", "not a permutation in galoisfixedfield"},
      {"galoisfixedfield(G,G.gen[1],2,x)", "priority of optional variable too high in galoisfixedfield"},
      {"galoisfixedfield(x^2+1,1)", "please apply galoisinit first"},
      {"galoisfixedfield([1,2],1)", "Not a Galois field in a Galois related function"},
      {"galoissubfields([G.gen,G.orders])", "Not a Galois field in a Galois related function"},
      {"galoisexport(G,2)", "invalid flag"},
      {"galoisisabelian(galoisinit(polcyclo(5)),3)", "invalid flag"},
      {"nfgaloisconj(x^2+1,3)", "invalid flag"},
      {"nfgaloisconj(Pol(5),4)", "constant polynomial"},
      {"nfgaloisconj(0,4)", "incorrect type"},
      {"G.zk", "incorrect type"},
  };
  eval_text("G=galoisinit(x^6+108);");
  for (auto& c : cases) {
    bool raised = false;
    std::string out = testsupport::error_output([&] { eval_text(c.text); }, &raised);
    EXPECT_TRUE(raised) << c.text;
    EXPECT_NE(out.find(c.message), std::string::npos) << c.text << ": " << out;
  }
  // A bare group serves the group commands directly.
  EXPECT_EQ(testsupport::text_of(W("galoisidentify([G.gen,G.orders])")), "[6, 1]");
  EXPECT_EQ(lg(W("galoissubgroups([G.gen,G.orders])")), 7);
  eval_text("kill(G)");
}

}  // namespace
