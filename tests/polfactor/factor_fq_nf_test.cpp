// Factorisation over finite fields F_q = F_p[y]/(T), checked by brute
// force: the factors multiply back to the input made monic, each is monic
// and has no monic divisor of degree at most half its own among all the
// polynomials over F_q; over large fields, products of known linear
// factors come back as those factors.
#include <vector>

#include "interpreter/interpreter.h"
#include "polfactor/polfactor_local.h"
#include "tests/support/support.h"

namespace {

using namespace vesk;
using testsupport::int_from_dec;
using testsupport::StackTest;
using testsupport::text_of;

GEN wq(const char* s) { return eval_filtered(s); }

struct field {
  long p;
  const char* T;
};

// Small fields, F_p itself (T of degree 1) among them.
const field kFields[] = {{2, "y^2+y+1"}, {2, "y^3+y+1"}, {3, "y^2+1"}, {3, "y^3+2*y+1"},
                         {5, "y^2+3"},   {7, "y"},       {7, "y^2+1"}};

// Every element of F_q: the polynomials in y of degree below deg T.
std::vector<GEN> field_elements(GEN T, long p) {
  long n = degpol(T);
  std::vector<GEN> v;
  long q = 1;
  for (long i = 0; i < n; i++) q *= p;
  for (long k = 0; k < q; k++) {
    GEN c = pol_alloc(n + 2, varn(T));
    for (long i = 0, m = k; i < n; i++, m /= p) c[i + 2] = (long)int_from_word(m % p);
    c = normalizepol(c);
    v.push_back(lg(c) == 2 ? gen_0 : lg(c) == 3 ? comp(c, 2) : c);
  }
  return v;
}

// Every monic polynomial of degree d over F_q, in variable v.
void monic_polys(const std::vector<GEN>& E, long d, long v, std::vector<GEN>& out) {
  long q = (long)E.size(), count = 1;
  for (long i = 0; i < d; i++) count *= q;
  for (long k = 0; k < count; k++) {
    GEN f = pol_alloc(d + 3, v);
    for (long i = 0, m = k; i < d; i++, m /= q) f[i + 2] = (long)E[m % q];
    f[d + 2] = (long)gen_1;
    out.push_back(f);
  }
}

bool irreducible_brute(GEN f, const std::vector<GEN>& E, GEN T, GEN p) {
  long d = degpol(f);
  for (long k = 1; 2 * k <= d; k++) {
    std::vector<GEN> cands;
    monic_polys(E, k, varn(f), cands);
    for (GEN g : cands)
      if (lg(FqX_remainder(f, g, T, p)) == 2) return false;
  }
  return true;
}

// A random polynomial over F_q of degree d (monic when asked).
GEN random_fqx(const std::vector<GEN>& E, long d, bool monic, unsigned& seed) {
  GEN f = pol_alloc(d + 3, 0);
  for (long i = 0; i <= d; i++) {
    seed = seed * 1103515245u + 12345u;
    f[i + 2] = (long)E[(seed >> 8) % E.size()];
  }
  if (monic) f[d + 2] = (long)gen_1;
  return normalizepol(f);
}

GEN product_back(GEN F, GEN E, GEN T, GEN p) {
  GEN z = pol_1(0);
  for (long i = 1; i < lg(F); i++)
    for (long j = 0; j < E[i]; j++) z = FqX_prod(z, comp(F, i), T, p);
  return FqX_reduce(z, T, p);
}

void check_factorisation(GEN f, GEN T, GEN p, const std::vector<GEN>& E) {
  GEN R = FqX_factor(f, T, p);
  GEN F = comp(R, 1), X = comp(R, 2);
  GEN want = FqX_reduce(FqX_make_monic(FqX_reduce(f, T, p), T, p), T, p);
  EXPECT_TRUE(gtestequal(product_back(F, X, T, p), want)) << text_of(f) << " -> " << text_of(R);
  for (long i = 1; i < lg(F); i++) {
    GEN g = comp(F, i);
    EXPECT_TRUE(gtestone(pol_lead(g))) << text_of(g);
    EXPECT_GE(X[i], 1);
    EXPECT_TRUE(irreducible_brute(g, E, T, p)) << text_of(g) << " from " << text_of(f);
    for (long j = 1; j < i; j++) EXPECT_FALSE(gtestequal(g, comp(F, j))) << text_of(R);
    if (i > 1) {
      EXPECT_LE(pol_cmp_coeffwise(comp(F, i - 1), g, pol_cmp_deg), 0);
    }
  }
}

class FactorFq : public StackTest {};

TEST_F(FactorFq, RandomProductsAgainstBruteForce) {
  unsigned seed = 105;
  for (const field& fd : kFields) {
    GEN p = int_from_word(fd.p), T = FpX_modp(wq(fd.T), p);
    std::vector<GEN> E = field_elements(T, fd.p);
    for (long trial = 0; trial < 6; trial++) {
      const ulong av = avma;
      // Multiplicities up to 4 bring in p-th powers for p = 2 and 3.
      GEN f = random_fqx(E, 1 + trial % 3, false, seed);
      if (degpol(f) <= 0) f = pol_x(0);
      for (long k = 0; k < 2; k++) {
        GEN g = random_fqx(E, 1 + (trial + k) % 3, true, seed);
        long e = 1 + (long)((seed >> 4) % 4);
        for (long j = 0; j < e; j++) f = FqX_prod(f, g, T, p);
      }
      check_factorisation(f, T, p, E);
      avma = av;
    }
  }
}

TEST_F(FactorFq, CoefficientsInThePrimeField) {
  // Irreducible over F_p, split over F_q into gcd(deg, deg T) pieces.
  struct {
    long p;
    const char *T, *f;
    long pieces;
  } cases[] = {
      {2, "y^2+y+1", "x^4+x+1", 2},            // degree 4 over F_4: 2 quadratics
      {2, "y^3+y+1", "x^4+x+1", 1},            // gcd(4, 3) = 1: stays
      {3, "y^2+1", "x^2+1", 2},
      {3, "y^2+1", "(x^2+1)^3*(x^4+x+2)", 4},  // x^4+x+2 irreducible mod 3
      {2, "y^2+y+1", "(x^2+x+1)^2*(x^3+x+1)^4", 3},
  };
  for (const auto& c : cases) {
    GEN p = int_from_word(c.p), T = FpX_modp(wq(c.T), p);
    std::vector<GEN> E = field_elements(T, c.p);
    GEN f = FpX_modp(wq(c.f), p);
    check_factorisation(f, T, p, E);
    EXPECT_EQ(lg(comp(FqX_factor(f, T, p), 1)) - 1, c.pieces) << c.f << " over " << c.T;
  }
}

TEST_F(FactorFq, NormsThatAreNeverSquarefree) {
  // Over F_4 the conjugate factors x + y, x + y + 1 of x^2 + x + 1 make the
  // norm of h(x + k y) repeat a root for both k = 0 and k = 1: the
  // distinct-degree route finishes.
  GEN p = int_from_word(2), T = wq("y^2+y+1");
  std::vector<GEN> E = field_elements(T, 2);
  GEN f = FqX_reduce(wq("(x^2+x+1)*(x^2+x+y)"), T, p);
  check_factorisation(f, T, p, E);
  EXPECT_EQ(text_of(comp(FqX_factor(f, T, p), 2)), "Vecsmall([1, 1, 1])");
}

TEST_F(FactorFq, LargeFieldsFromKnownRoots) {
  struct {
    const char *p, *T;
  } cases[] = {{"46337", "y^2+3"}, {"2147483647", "y^3+5"}, {"100000000000000000039", "y^2+2"}};
  for (const auto& c : cases) {
    GEN p = int_from_dec(c.p), T = FpX_modp(wq(c.T), p);
    // Roots 3 + 5y, 7y^2 + 1 (or 7y + 1), 12345 and -y.
    GEN roots[] = {wq("3+5*y"), wq(degpol(T) > 2 ? "7*y^2+1" : "7*y+1"), wq("12345"), wq("-y")};
    GEN f = pol_1(0);
    for (GEN r : roots) f = FqX_prod(f, FqX_reduce(gminus(pol_x(0), r), T, p), T, p);
    f = FqX_prod(f, FqX_reduce(gminus(pol_x(0), roots[0]), T, p), T, p);  // a double root
    GEN R = FqX_factor(f, T, p);
    GEN F = comp(R, 1);
    ASSERT_EQ(lg(F) - 1, 4) << c.p;
    for (GEN r : roots) {
      GEN lin = FqX_reduce(gminus(pol_x(0), r), T, p);
      long found = 0;
      for (long i = 1; i < lg(F); i++)
        if (gtestequal(comp(F, i), lin)) found = comp(R, 2)[i];
      EXPECT_EQ(found, r == roots[0] ? 2 : 1) << c.p << " " << text_of(r);
    }
  }
}

TEST_F(FactorFq, DistinctAndEqualDegreeBlocks) {
  GEN p = int_from_word(5), T = wq("y^2+3"), q = int_from_word(25);
  // Over F_25: two linear factors, an irreducible quadratic and cubic.
  GEN f = FqX_reduce(wq("(x-1)*(x-2)*(x^2+x+y+1)*(x^3+x+y)"), T, p);
  std::vector<GEN> E = field_elements(T, 5);
  GEN R;
  long n = FqX_ddf(&R, f, q, T, p);
  EXPECT_EQ(n, 4);
  GEN all = FqX_split_rec(R, T, p);
  EXPECT_EQ(n, lg(all) - 1);
  GEN z = pol_1(0);
  for (long i = 1; i < lg(all); i++) {
    EXPECT_TRUE(irreducible_brute(comp(all, i), E, T, p)) << text_of(comp(all, i));
    z = FqX_prod(z, comp(all, i), T, p);
  }
  EXPECT_TRUE(gtestequal(FqX_reduce(z, T, p), FqX_make_monic(f, T, p)));
  // The linear part alone.
  GEN L;
  EXPECT_EQ(FqX_split_deg(&L, f, q, T, p), 2);
  GEN lin = FqX_split_all(L, T, p, f);
  EXPECT_EQ(lg(lin) - 1, 3);  // two linear factors and the cofactor
  EXPECT_EQ(degpol(comp(lin, 3)), degpol(f) - 2);
}

TEST_F(FactorFq, CommandChecks) {
  EXPECT_VESK_ERROR(factorff(wq("x^2+1"), wq("3"), wq("1")), e_TYPE);
  EXPECT_VESK_ERROR(factorff(wq("3"), wq("3"), wq("y^2+1")), e_TYPE);
  EXPECT_VESK_ERROR(factorff(wq("x^2+1"), wq("3"), wq("x^2+1")), e_MISC);
  EXPECT_VESK_ERROR(factorff(wq("3*x^2+3"), wq("3"), wq("y^2+1")), 40);
  EXPECT_VESK_ERROR(FqX_factor(zero_pol(0), wq("y^2+1"), wq("3")), 40);
  EXPECT_EQ(text_of(FqX_factor(wq("0*x+2"), wq("y^2+1"), wq("3"))), "[[], Vecsmall([])]");
}

class FactorNf : public StackTest {};

TEST_F(FactorNf, ChecksAndTrivialCases) {
  EXPECT_VESK_ERROR(polfnf(wq("x^2+1"), wq("5")), e_TYPE);
  EXPECT_VESK_ERROR(polfnf(wq("x^2+1"), wq("x^2+1")), e_TYPE);
  EXPECT_VESK_ERROR(polfnf(wq("x^2+Mod(y,y^2-2)"), wq("y^2+1")), e_TYPE);
  EXPECT_EQ(text_of(polfnf(wq("0"), wq("y^2+1"))), "0");
  // A constant has no factor.
  EXPECT_EQ(lg(polfnf(wq("3+0*x"), wq("y^2+1"))), 1);
}

TEST_F(FactorNf, MultiplicitiesFromTheSquarefreeParts) {
  // (x - y)^3 (x + y) over Q(sqrt 2), y = sqrt 2: the shift k brings the
  // factors back with their multiplicities.
  GEN M = polfnf(wq("(x^2-2)*(x^2-2*y*x+2)"), wq("y^2-2"));
  EXPECT_EQ(text_of(comp(M, 1)), "[Mod(1, y^2 - 2)*x + Mod(-y, y^2 - 2), Mod(1, y^2 - 2)*x + Mod(y, y^2 - 2)]~");
  EXPECT_EQ(text_of(comp(M, 2)), "[3, 1]~");
}

}  // namespace

// Moduli that make no field are the user's error, with its own message:
// a reducible modulus in factorff, a prime below 2 in factorpadic, a
// coefficient modulo a number that p does not divide in factormod.
namespace {

TEST(UserModuli, RefusedWithTheirMessage) {
  const struct {
    const char* text;
    long err;
    const char* says;
  } cases[] = {
      {"factorff(x^2+1,3,y^2-1)", e_MISC, "reducible modulus in factorff"},
      {"factorff(x^2+1,3,(y^2+1)^2)", e_MISC, "reducible modulus in factorff"},
      {"factorff(x^3+x+1,5,y^3+y^2+y+1)", e_MISC, "reducible modulus in factorff"},
      {"factorpadic(x^2+1,1,10)", e_MISC, "not a prime in factorpadic"},
      {"factorpadic(x^2+1,0,10)", e_MISC, "not a prime in factorpadic"},
      {"factorpadic(x^2+1,-5,10,1)", e_MISC, "not a prime in factorpadic"},
      {"factormod(x^2+Mod(1,5)*x+1,7)", e_CONSIST, "factmod"},
      {"factormod(x^2+Mod(1,5)*x+1,7,1)", e_CONSIST, "factmod"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(testsupport::eval_text(c.text), "error " + std::to_string(c.err)) << c.text;
    std::string said = testsupport::error_output([&] { vesk::eval_text(c.text); });
    EXPECT_NE(said.find(c.says), std::string::npos) << c.text << ": " << said;
  }
  // a residue modulo a multiple of p is one modulo p; an irreducible
  // modulus factors
  EXPECT_EQ(testsupport::eval_text("#factormod(x^2+Mod(1,35)*x+1,7)[,1]"), "2");
  EXPECT_EQ(testsupport::eval_text("#factorff(x^2+1,3,y^2+1)[,1]"), "2");
}

}  // namespace
