// F_q as a field: n-th roots checked against every element of small
// fields, common subfields and isomorphisms checked through minimal
// polynomials, the splitting of irreducible polynomials checked by its
// product, compositions against plain Horner evaluation.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "generic/generic.h"
#include "linalg/linalg.h"
#include "polfactor/polfactor.h"
#include "polynomials/modp.h"
#include "polynomials/polynomials.h"
#include "tests/support/support.h"

using namespace vesk;
using testsupport::StackTest;

namespace {

GEN Z(long n) { return int_from_word(n); }

// The polynomial in v with word coefficients, constant first, normalised.
GEN zx(std::vector<long> c, long v = 0) {
  GEN z = alloc_typed(c.size() + 2, t_POL);
  z[1] = (long)varn_field(v);
  for (size_t i = 0; i < c.size(); i++) z[i + 2] = (long)Z(c[i]);
  long l = lg(z);
  while (l > 2 && !sgn(comp(z, l - 1))) l--;
  set_lg(z, (ulong)l);
  if (l > 2) z[1] |= (long)sign_field(1);
  return z;
}

// The coefficients of an FpX (length n, zeros padded) as a key.
std::string key(GEN x, long n) {
  std::string s;
  for (long i = 0; i < n; i++) {
    GEN c = typ(x) == t_INT ? (i == 0 ? x : gen_0) : (i < lg(x) - 2 ? comp(x, i + 2) : gen_0);
    s += testsupport::int_to_dec(c) + ",";
  }
  return s;
}

// The element of index k of F_p[X]/T (the base-p digits of k).
GEN element(long k, long p, long m) {
  std::vector<long> c;
  for (long i = 0; i < m; i++, k /= p) c.push_back(k % p);
  return zx(c);
}

bool is_one(GEN x) { return typ(x) == t_POL ? lg(x) == 3 && Z_equal_sword(1, comp(x, 2)) : Z_equal_sword(1, x); }

long gcd_l(long a, long b) { return b ? gcd_l(b, a % b) : (a < 0 ? -a : a); }

struct field_case {
  long p;
  std::vector<long> T;  // irreducible over F_p, constant first
};

// F_q for q in {3, 5, 7, 9, 11, 25, 27, 121}.
const field_case fields[] = {
    {3, {0, 1}},     {5, {0, 1}},      {7, {0, 1}},  {3, {1, 0, 1}}, {11, {0, 1}},
    {5, {2, 0, 1}},  {3, {2, 2, 0, 1}}, {11, {1, 0, 1}},
};

}  // namespace

struct FpXQSqrtn : StackTest {};

// Every a of F_q and every n in +-[1, 3(q - 1)]: a null answer exactly when a
// is not an n-th power, else a root; zeta of order exactly gcd(n, q - 1).
TEST_F(FpXQSqrtn, BruteForceOverSmallFields) {
  for (const auto& f : fields) {
    const ulong av = avma;
    GEN p = Z(f.p), T = zx(f.T);
    long m = (long)f.T.size() - 1, q = 1;
    for (long i = 0; i < m; i++) q *= f.p;
    std::vector<GEN> elts;
    for (long k = 0; k < q; k++) elts.push_back(element(k, f.p, m));
    for (long n = -3 * (q - 1); n <= 3 * (q - 1); n++) {
      if (!n) continue;
      const ulong av2 = avma;
      std::set<std::string> powers;
      for (long k = 1; k < q; k++) powers.insert(key(FpXQ_power(elts[(size_t)k], Z(n), T, p), m));
      long g = gcd_l(n, q - 1);
      for (long k = 0; k < q; k++) {
        const ulong av3 = avma;
        GEN a = elts[(size_t)k], zeta = nullptr;
        GEN r = FpXQ_sqrtn(a, Z(n), T, p, &zeta);
        bool expect = k == 0 || powers.count(key(a, m));
        ASSERT_EQ(r != nullptr, expect) << "q=" << q << " n=" << n << " a=" << key(a, m);
        if (r && k) {
          EXPECT_EQ(key(FpXQ_power(r, Z(n), T, p), m), key(a, m)) << "q=" << q << " n=" << n;
          // zeta of order g: zeta^g = 1 and zeta^(g/l) != 1 for each prime l | g.
          EXPECT_TRUE(is_one(FpXQ_power(zeta, Z(g), T, p))) << "q=" << q << " n=" << n;
          for (long l = 2; l <= g; l++) {
            bool prime = g % l == 0;
            for (long d = 2; prime && d * d <= l; d++) prime = l % d;
            if (prime) {
              EXPECT_FALSE(is_one(FpXQ_power(zeta, Z(g / l), T, p))) << "q=" << q << " n=" << n;
            }
          }
        }
        avma = av3;
      }
      avma = av2;
    }
    avma = av;
  }
}

TEST_F(FpXQSqrtn, DocumentedCases) {
  GEN p = Z(11), T = zx({0, 1});
  // 2 is not a square modulo 11, so it has no fourth root either.
  EXPECT_EQ(FpXQ_sqrtn(zx({2}), Z(4), T, p, nullptr), nullptr);
  EXPECT_EQ(FpXQ_sqrtn(zx({2}), Z(2), T, p, nullptr), nullptr);
  // n = 1 gives a itself.
  GEN a = zx({1, 2}), T2 = zx({1, 0, 1});
  EXPECT_EQ(key(FpXQ_sqrtn(a, Z(1), T2, p, nullptr), 2), key(a, 2));
}

TEST_F(FpXQSqrtn, Errors) {
  GEN p = Z(5), T = zx({2, 0, 1});
  EXPECT_VESK_ERROR(FpXQ_sqrtn(zx({1, 1}), Z(0), T, p, nullptr), e_MISC);
  EXPECT_VESK_ERROR(FpXQ_sqrtn(zx({1, 1}), Z(2), zx({3}), p, nullptr), 37);
  EXPECT_VESK_ERROR(FpXQ_sqrtn(Z(2), Z(2), T, p, nullptr), e_TYPE);
}

struct FpXQCompose : StackTest {};

// P(x) mod T by the plain Horner rule.
static GEN horner_mod(GEN P, GEN x, GEN T, GEN p) {
  GEN z = zx({});
  for (long i = degpol(P); i >= 0; i--) {
    z = FpXQ_mul(z, x, T, p);
    z = FpX_modp(ZX_sum(z, zx({int_to_word(comp(P, i + 2))})), p);
  }
  return z;
}

TEST_F(FpXQCompose, AgreesWithHorner) {
  struct {
    long p;
    std::vector<long> T, x, P;
  } cases[] = {
      {7, {3, 1, 0, 0, 1}, {1, 2, 3}, {5, 0, 0, 1, 2, 0, 0, 0, 6, 1}},
      {46337, {1, 0, 0, 3, 0, 1}, {7, 0, 9, 1}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}},
      {2, {1, 1, 0, 0, 0, 0, 1}, {0, 1, 1, 0, 1}, {1, 1, 0, 1, 1, 0, 0, 1, 1, 1, 0, 1}},
      {65537, {5, 0, 1}, {3, 1}, {9, 8, 7}},  // degree below the table: direct sum
  };
  for (const auto& c : cases) {
    GEN p = Z(c.p), T = zx(c.T), x = zx(c.x), P = zx(c.P);
    long n = degpol(T);
    EXPECT_EQ(key(FpXQ_compose_bsgs(P, x, T, p), n), key(horner_mod(P, x, T, p), n)) << c.p;
    // Every table length gives the same value.
    for (long l = 1; l <= 5; l++)
      EXPECT_EQ(key(FpX_FpXQV_compo(P, FpXQ_powtable(x, l, T, p), T, p), n), key(horner_mod(P, x, T, p), n))
          << c.p << " l=" << l;
  }
}

TEST_F(FpXQCompose, ShortTables) {
  GEN p = Z(5), T = zx({2, 0, 1}), x = zx({1, 1});
  GEN V1 = FpXQ_powtable(x, 0, T, p);
  EXPECT_VESK_ERROR(FpX_FpXQV_compo(zx({1, 1}), V1, T, p), e_MISC);
  EXPECT_EQ(key(FpX_FpXQV_compo(zx({3}), V1, T, p), 2), key(zx({3}), 2));
  EXPECT_EQ(lg(FpX_FpXQV_compo(zx({}), V1, T, p)), 2);
}

TEST_F(FpXQCompose, InverseMap) {
  struct {
    long p;
    std::vector<long> T, x;
  } cases[] = {{7, {3, 1, 0, 0, 1}, {1, 2, 3}}, {2, {1, 1, 0, 0, 0, 0, 1}, {1, 1, 1}}, {101, {2, 0, 1}, {5, 3}}};
  for (const auto& c : cases) {
    GEN p = Z(c.p), T = zx(c.T), x = zx(c.x);
    GEN R = FpXQ_inverse_map(x, T, p);
    EXPECT_EQ(key(horner_mod(R, x, T, p), degpol(T)), key(zx({0, 1}), degpol(T))) << c.p;
  }
}

TEST_F(FpXQCompose, Horner) {
  // x = 3 + 2 Y^4 + Y^5 over F_7[t]/(t^2 - 3), at a = t + 1: runs of zeros.
  GEN p = Z(7), T = zx({4, 0, 1}, 1), a = zx({1, 1}, 1);
  GEN x = testsupport::pol_of({Z(3), gen_0, gen_0, gen_0, Z(2), Z(1)}, 0);
  GEN want = gen_0;
  for (long i = 5; i >= 0; i--) want = Fq_plus(Fq_times(want, a, T, p), comp(x, i + 2), T, p);
  EXPECT_EQ(key(FqX_horner(x, a, T, p), 2), key(Fq_modpT(want, T, p), 2));
  // 3 + 2 3^4 + 3^5 = 408 = 2 mod 7.
  EXPECT_EQ(key(FqX_horner(x, Z(3), T, p), 1), key(Z(2), 1));
  EXPECT_EQ(key(FqX_horner(testsupport::pol_of({}, 0), a, T, p), 1), key(gen_0, 1));
}

struct FfIntersect : StackTest {};

// A deterministic irreducible polynomial of degree n over F_p in v, the
// first after `skip` others in a fixed walk.
static GEN irreducible(long p, long n, long skip, long v = 0) {
  unsigned long long s = 12345 + 77 * (unsigned long long)skip + 1000 * (unsigned long long)n;
  for (;;) {
    std::vector<long> c;
    for (long i = 0; i < n; i++) {
      s = s * 6364136223846793005ULL + 1442695040888963407ULL;
      c.push_back((long)((s >> 33) % (unsigned long long)p));
    }
    c.push_back(1);
    GEN P = zx(c, v);
    if (FpX_irred_test(P, Z(p))) return P;
  }
}

// The minimal polynomial of x over F_p (x modulo T), from the first
// dependency among its powers.
static GEN minpoly(GEN x, GEN T, GEN p) {
  for (long k = 1;; k++) {
    GEN K = FpM_ker(FpXQ_powmat(x, k, T, p), p);
    if (lg(K) > 1) {
      GEN c = comp(K, 1);
      GEN m = vec_to_pol(c, 0);
      return FpX_make_monic(FpX_modp(m, p), p);
    }
  }
}

static GEN eval_mod(GEN P, GEN x, GEN T, GEN p) { return horner_mod(P, x, T, p); }

// Both branches of the prime-to-p part (p = 1 mod g or not), the p-part and
// its towers, and mixtures.
TEST_F(FfIntersect, GeneratorsShareTheirMinimalPolynomial) {
  struct {
    long p, dP, dQ, n;
  } cases[] = {
      {7, 6, 3, 3},  {5, 6, 3, 3},  {2, 6, 9, 3},  {3, 4, 6, 2},  {2, 4, 6, 2},  {3, 6, 3, 3},
      {3, 9, 9, 9},  {2, 8, 4, 4},  {2, 12, 6, 6}, {13, 4, 4, 4}, {5, 10, 5, 5}, {3, 12, 6, 6},
      {46337, 4, 6, 2}, {65537, 3, 3, 3},
  };
  for (const auto& c : cases) {
    const ulong av = avma;
    GEN p = Z(c.p), P = irreducible(c.p, c.dP, 1), Q = irreducible(c.p, c.dQ, 2);
    GEN SP, SQ;
    FpX_ffintersect(P, Q, c.n, p, &SP, &SQ, nullptr, nullptr);
    GEN m = minpoly(SP, P, p);
    EXPECT_EQ(degpol(m), c.n) << "p=" << c.p << " degrees " << c.dP << "," << c.dQ << " n=" << c.n;
    EXPECT_EQ(lg(eval_mod(m, SQ, Q, p)), 2) << "p=" << c.p << " degrees " << c.dP << "," << c.dQ;
    avma = av;
  }
}

TEST_F(FfIntersect, BadDegrees) {
  GEN p = Z(5), P = irreducible(5, 4, 1), Q = irreducible(5, 6, 2);
  GEN SP, SQ;
  EXPECT_VESK_ERROR(FpX_ffintersect(P, Q, 3, p, &SP, &SQ, nullptr, nullptr), e_MISC);
  EXPECT_VESK_ERROR(FpX_ffintersect(P, Q, 0, p, &SP, &SQ, nullptr, nullptr), e_MISC);
  // A reducible operand is refused, by either branch of the prime-to-p part.
  GEN R = FpX_prod(irreducible(7, 3, 1), irreducible(7, 3, 2), Z(7));
  EXPECT_VESK_ERROR(FpX_ffintersect(R, irreducible(7, 3, 3), 3, Z(7), &SP, &SQ, nullptr, nullptr), e_MISC);
  GEN R5 = FpX_prod(irreducible(5, 3, 1), irreducible(5, 3, 2), Z(5));
  EXPECT_VESK_ERROR(FpX_ffintersect(R5, irreducible(5, 3, 3), 3, Z(5), &SP, &SQ, nullptr, nullptr), e_MISC);
}

TEST_F(FfIntersect, FieldIsomorphism) {
  struct {
    long p, n;
  } cases[] = {{2, 5}, {2, 8}, {3, 6}, {7, 3}, {5, 4}, {11, 2}, {46337, 3}};
  for (const auto& c : cases) {
    const ulong av = avma;
    GEN p = Z(c.p), P = irreducible(c.p, c.n, 3), Q = irreducible(c.p, c.n, 4);
    GEN phi = FpX_field_isomorphism(P, Q, p);
    EXPECT_EQ(lg(eval_mod(P, phi, Q, p)), 2) << "p=" << c.p << " n=" << c.n;
    avma = av;
  }
}

struct FactorIrred : StackTest {};

// d = gcd(n, m) factors of degree n/d whose product over F_q is P: by
// unique factorisation each of them is then irreducible over F_q.
TEST_F(FactorIrred, SplitsIntoConjugateFactors) {
  struct {
    long p, n, m;
  } cases[] = {{2, 6, 4}, {3, 4, 2}, {5, 6, 3}, {7, 6, 6}, {2, 9, 3}, {3, 3, 5}, {46337, 4, 2}, {65537, 2, 2}};
  for (const auto& c : cases) {
    const ulong av = avma;
    GEN p = Z(c.p), P = irreducible(c.p, c.n, 5, 0), T = irreducible(c.p, c.m, 6, 1);
    GEN F = factor_irred(P, T, p);
    long d = gcd_l(c.n, c.m);
    ASSERT_EQ(lg(F) - 1, d) << "p=" << c.p;
    GEN prod = pol_1(0);
    for (long i = 1; i <= d; i++) {
      EXPECT_EQ(degpol(comp(F, i)), c.n / d) << "p=" << c.p;
      prod = FqX_prod(prod, comp(F, i), T, p);
    }
    prod = FqX_make_monic(prod, T, p);
    ASSERT_EQ(degpol(prod), c.n);
    for (long i = 0; i <= c.n; i++) {
      GEN a = pol_coef(prod, i);
      if (typ(a) == t_POL) a = lg(a) == 2 ? gen_0 : (degpol(a) == 0 ? pol_coef(a, 0) : a);
      ASSERT_EQ(typ(a), t_INT) << "p=" << c.p << " coefficient " << i;
      EXPECT_TRUE(Z_equal(a, pol_coef(P, i))) << "p=" << c.p << " coefficient " << i;
    }
    avma = av;
  }
}
