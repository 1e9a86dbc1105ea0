// Extended gcds and resultants, inverses modulo integers and polynomials,
// Sturm counts.
#include "tests/polynomials/rgx_helpers.h"
#include <functional>

#include "polynomials/polynomials_local.h"

namespace polytest {
namespace {

using namespace vesk;

#include "tests/polynomials/tables.inc"

struct lcg {
  unsigned long s;
  long next(long lo, long hi) {
    s = s * 1103515245UL + 12345UL;
    return lo + (long)((s >> 8) % (unsigned long)(hi - lo + 1));
  }
};

static GEN random_zx(lcg& g, long d, long bound) {
  GEN z = alloc_typed((ulong)d + 3, t_POL);
  z[1] = (long)sign_field(1);
  for (long i = 0; i <= d; i++) z[i + 2] = (long)Z(g.next(-bound, bound));
  z[d + 2] = (long)Z(g.next(1, 5) * (g.next(0, 1) ? 1 : -1));
  return normalizepol(z);
}

class Bezout : public StackTest {};

TEST_F(Bezout, Examples) {
  EXPECT_EQ(str(bezout_vec(polz({-1, 0, 1}), polz({1, 1}))), "vec(0,[1],[1,1])");
  GEN r = bezoutres(X(), polz({1, 1}));
  EXPECT_EQ(str(comp(r, 3)), "1");
  EXPECT_TRUE(gtestone(gplus(gtimes(comp(r, 1), X()), gtimes(comp(r, 2), polz({1, 1})))));
  GEN b = bezout_vec(Z(4), Z(6));
  EXPECT_EQ(str(comp(b, 3)), "2");
  EXPECT_EQ(str(gplus(gtimes(comp(b, 1), Z(4)), gtimes(comp(b, 2), Z(6)))), "2");
  EXPECT_VESK_ERROR(bezout_vec(make_vec1(Z(1)), X()), e_TYPE);
  EXPECT_VESK_ERROR(bezoutres(make_vec1(Z(1)), X()), e_TYPE);
}

TEST_F(Bezout, DegenerateArguments) {
  GEN U, V;
  EXPECT_EQ(RgX_extgcd(zero_pol(0), gen_0, &U, &V), gen_0);
  // x zero: V = 1/content(y), d = y / content(y)
  EXPECT_EQ(str(RgX_extgcd(zero_pol(0), polz({2, 4}), &U, &V)), "[1,2]");
  EXPECT_EQ(str(V), "1/2");
  // a scalar: U = 1/x and d = 1
  EXPECT_EQ(str(RgX_extgcd(Z(3), polz({2, 4}), &U, &V)), "[1]");
  EXPECT_EQ(str(U), "1/3");
  EXPECT_EQ(V, gen_0);
  // a constant polynomial
  EXPECT_EQ(str(RgX_extgcd(polz({1, 1}), polz({4}), &U, &V)), "[1]");
  EXPECT_EQ(str(V), "1/4");
  // resultants: a scalar against a polynomial of degree 3
  EXPECT_EQ(str(subresext(Z(2), polz({1, 0, 0, 1}), &U, &V)), "8");
  EXPECT_EQ(str(U), "4");
  EXPECT_EQ(str(subresext(polz({1, 1}), gen_0, &U, &V)), "0");
  EXPECT_EQ(str(subresext(polz({1, 0, 1}), polz({3}), &U, &V)), "9");
  EXPECT_EQ(str(V), "3");
}

// U x + V y = d exactly, d the gcd up to a constant; U x + V y = resultant.
TEST_F(Bezout, IdentitiesOnRandomPolynomials) {
  lcg g{11};
  for (int k = 0; k < 30; k++) {
    GEN a = random_zx(g, g.next(1, 7), 9), b = random_zx(g, g.next(1, 6), 9);
    if (k % 3 == 0) {  // a common factor
      GEN c = random_zx(g, g.next(1, 2), 4);
      a = gtimes(a, c);
      b = gtimes(b, c);
    }
    GEN U, V;
    GEN d = RgX_extgcd(a, b, &U, &V);
    GEN lhs = gplus(gtimes(U, a), gtimes(V, b));
    EXPECT_TRUE(gtestzero(gminus(lhs, d))) << str(a) << " , " << str(b);
    EXPECT_TRUE(poldivides(a, d, nullptr)) << str(d);
    EXPECT_TRUE(poldivides(b, d, nullptr)) << str(d);
    GEN R = subresext(a, b, &U, &V);
    EXPECT_EQ(str(R), str(subresall(a, b, nullptr))) << str(a) << " , " << str(b);
    lhs = gplus(gtimes(U, a), gtimes(V, b));
    EXPECT_TRUE(gtestzero(gminus(lhs, R))) << str(a) << " , " << str(b);
  }
}

TEST_F(Bezout, RationalAndBivariateCoefficients) {
  GEN a = pol({Q(1, 2), Z(0), Z(3)}), b = pol({Q(-1, 3), Z(1)});
  GEN U, V;
  GEN R = subresext(a, b, &U, &V);
  EXPECT_EQ(str(R), str(subresall(a, b, nullptr)));
  EXPECT_TRUE(gtestzero(gminus(gplus(gtimes(U, a), gtimes(V, b)), R)));
  for (const auto& row : kResultantsXY) {
    GEN p = parse(row[0]), q = parse(row[1]);
    GEN r = subresext(p, q, &U, &V);
    EXPECT_EQ(str(r, false), row[2]);
    EXPECT_TRUE(gtestzero(gminus(gplus(gtimes(U, p), gtimes(V, q)), r))) << row[0];
  }
}

// Polynomials of residues modulo one prime take the residue path from
// RgX_intmod_limit on; the answer must be the generic one object for
// object: the same scalar multiple of the gcd, cofactors with the same
// exact zeros.  Shared factors, divisibility and degree gaps of two or
// more (frequent modulo 7) reach every branch of the loop.
TEST_F(Bezout, ResiduePathMatchesGenericPath) {
  GEN big89 = gminus(gpow_int1(Z(2), 89), Z(1));
  GEN moduli[] = {Z(7), Z(65521), gminus(gpow_int1(Z(2), 61), Z(1)), big89};
  lcg g{12345};
  long keep = RgX_intmod_limit;
  for (GEN p : moduli) {
    auto random_modpol = [&](long d) {
      GEN z = alloc_typed((ulong)d + 3, t_POL);
      z[1] = (long)sign_field(1);
      for (long i = 0; i <= d; i++) {
        GEN c = gplus(gtimes(Z(g.next(0, 1 << 20)), Z(g.next(0, 1 << 20))), Z(g.next(0, 1000)));
        z[i + 2] = (long)make_intmod(Z_mod(c, p), p);
      }
      if (gtestzero(comp(z, d + 2))) z[d + 2] = (long)make_intmod(gen_1, p);
      return z;
    };
    for (long t = 0; t < 60; t++) {
      ulong av = avma;
      GEN a = random_modpol(g.next(1, 40)), b = random_modpol(g.next(1, 40));
      long shape = t % 4;
      if (shape == 1) {  // a common factor
        GEN c = random_modpol(g.next(1, 12));
        a = gtimes(a, c);
        b = gtimes(b, c);
      } else if (shape == 2) {  // b divides a
        a = gtimes(a, b);
      }
      RgX_intmod_limit = LONG_MAX;
      std::string generic = str(bezout_vec(a, b));
      RgX_intmod_limit = 2;
      std::string residues = str(bezout_vec(a, b));
      RgX_intmod_limit = keep;
      ASSERT_EQ(residues, generic) << "p = " << str(p) << ", case " << t;
      avma = av;
    }
  }
  RgX_intmod_limit = keep;
}

// The loop goes by half-gcd steps from Flx_hgcd_limit (word primes) or
// FpX_hgcd_limit (primes of several words) on, its scalars followed
// through Euclid's quotients; the answer must be the plain loop's, object
// for object.  Degrees up to 400
// take the recursion of the half-gcd (its plain steps stop at 60); shared
// factors, divisibility, equal degrees and a constant gcd reach the cases
// of the scalar recurrence.
TEST_F(Bezout, HalfGcdPathMatchesPlainLoop) {
  GEN moduli[] = {Z(7), Z(65521), gminus(gpow_int1(Z(2), 61), Z(1)), gminus(gpow_int1(Z(2), 89), Z(1)),
                  gplus(gpow_int1(Z(2), 127), Z(45))};  // 2^127 + 45 is prime
  lcg g{777};
  long keep_limit = RgX_intmod_limit, keep_hgcd = FpX_hgcd_limit, keep_flx = Flx_hgcd_limit;
  RgX_intmod_limit = 2;
  for (GEN p : moduli) {
    auto random_modpol = [&](long d) {
      GEN z = alloc_typed((ulong)d + 3, t_POL);
      z[1] = (long)sign_field(1);
      for (long i = 0; i <= d; i++) {
        // small coefficients now and then: leading coefficients that
        // cancel make degree gaps of two and more
        GEN c = g.next(0, 3) ? gtimes(Z(g.next(0, 1 << 30)), Z(g.next(0, 1 << 30))) : Z(g.next(0, 2));
        z[i + 2] = (long)make_intmod(Z_mod(c, p), p);
      }
      if (gtestzero(comp(z, d + 2))) z[d + 2] = (long)make_intmod(gen_1, p);
      return z;
    };
    for (long t = 0; t < 16; t++) {
      ulong av = avma;
      long da = g.next(20, 400), db = t % 4 == 3 ? da : g.next(10, da);
      GEN a = random_modpol(da), b = random_modpol(db);
      long shape = t % 4;
      if (shape == 1) {
        GEN c = random_modpol(g.next(1, 150));
        a = gtimes(a, c);
        b = gtimes(b, c);
      } else if (shape == 2) {
        a = gtimes(a, b);
      }
      FpX_hgcd_limit = Flx_hgcd_limit = LONG_MAX;
      std::string plain = str(bezout_vec(a, b));
      FpX_hgcd_limit = Flx_hgcd_limit = 4;
      std::string halfgcd = str(bezout_vec(a, b));
      FpX_hgcd_limit = keep_hgcd;
      Flx_hgcd_limit = keep_flx;
      ASSERT_EQ(halfgcd, plain) << "p = " << str(p) << ", case " << t;
      avma = av;
    }
  }
  RgX_intmod_limit = keep_limit;
  FpX_hgcd_limit = keep_hgcd;
  Flx_hgcd_limit = keep_flx;
}

class Inverse : public StackTest {};

TEST_F(Inverse, Table) {
  EXPECT_EQ(str(ginvmod(X(), polz({1, 0, 1}))), "[0,-1]");
  EXPECT_EQ(str(ginvmod(polz({1, 1}), polz({-2, 0, 1}))), "[-1,1]");  // 1/(x+1) = x-1
  EXPECT_EQ(str(ginvmod(Z(3), Z(7))), "5");
  EXPECT_EQ(ginvmod(polz({1, 1}), Z(7)), gen_0);  // kept as it is: a polynomial modulo an integer
  EXPECT_EQ(str(ginvmod(Z(2), polz({1, 0, 1}))), "1/2");
  EXPECT_EQ(str(ginvmod(X(1), polz({1, 0, 1}))), "1/[0,1]");
  EXPECT_VESK_ERROR(ginvmod(X(), polz({0, 0, 1})), e_MISC);
  EXPECT_VESK_ERROR(ginvmod(polz({1, 1, 1}, 0), polz({1, 0, 0, 1}, 1)), e_MISC);
  EXPECT_VESK_ERROR(ginvmod(Z(2), Z(4)), e_INV);
  EXPECT_VESK_ERROR(ginvmod(Q(1, 2), Z(4)), e_TYPE);
  EXPECT_VESK_ERROR(ginvmod(Z(1), make_vec1(Z(1))), e_TYPE);
  // the product is 1 modulo T
  GEN T = polz({1, 1, 0, 0, 0, 1});  // x^5 + x + 1
  GEN a = polz({2, 0, -1, 3});
  GEN inv = ginvmod(a, T);
  EXPECT_EQ(str(poldivrem(gtimes(a, inv), T, DIV_REM)), "[1]");
}

class Sturm : public StackTest {};

TEST_F(Sturm, Examples) {
  GEN p = polz({-2, 0, 1});
  EXPECT_EQ(polsturm(p, nullptr, nullptr), 2);
  EXPECT_EQ(polsturm(p, Z(0), nullptr), 1);
  EXPECT_EQ(polsturm(p, nullptr, Z(0)), 1);
  EXPECT_EQ(polsturm(p, Z(-1), Z(1)), 0);
  EXPECT_EQ(sturm(polz({0, -1, 0, 1})), 3);
  EXPECT_EQ(polsturm(polz({0, -1, 0, 1}), Z(0), Z(1)), 1);  // roots -1, 0, 1 in ]0, 1]
  EXPECT_VESK_ERROR(polsturm(polz({1, -2, 1}), nullptr, nullptr), e_MISC);
  EXPECT_VESK_ERROR(polsturm(zero_pol(0), nullptr, nullptr), 40);
  EXPECT_VESK_ERROR(polsturm(make_vec1(Z(1)), nullptr, nullptr), e_TYPE);
  EXPECT_EQ(polsturm(Z(3), nullptr, nullptr), 0);
  EXPECT_EQ(polsturm(polz({5}), nullptr, nullptr), 0);
}

TEST_F(Sturm, DegreeOne) {
  GEN p = polz({-1, 1});
  EXPECT_EQ(polsturm(p, Z(0), Z(1)), 1);
  EXPECT_EQ(polsturm(p, Z(1), Z(2)), 0);  // the root at a is not counted
  EXPECT_EQ(polsturm(p, Z(2), Z(3)), 0);
  EXPECT_EQ(polsturm(polz({1, -1}), nullptr, nullptr), 1);
  EXPECT_EQ(polsturm(polz({1, -1}), nullptr, Z(0)), 0);
}

TEST_F(Sturm, AgainstSympyCountRoots) {
  for (const auto& row : kSturm) {
    GEN p = parse(row[0]);
    GEN a = std::string(row[1]) == "-" ? nullptr : parse(row[1]);
    GEN b = std::string(row[2]) == "-" ? nullptr : parse(row[2]);
    EXPECT_EQ(std::to_string(polsturm(p, a, b)), row[3]) << row[0] << " on ]" << row[1] << ", " << row[2] << "]";
  }
}

}  // namespace
}  // namespace polytest

namespace polytest {
namespace {

using namespace vesk;

// The long loops collect their live values when they have used half of the
// free stack: with little room left they must give the same results.
class LowStack : public StackTest {};

TEST_F(LowStack, LoopsCollectWithoutLosingValues) {
  lcg g{99};
  GEN a = random_zx(g, 36, 50), b = random_zx(g, 33, 50);
  GEN c = random_zx(g, 3, 5);
  GEN ac = gtimes(a, c), bc = gtimes(b, c);
  GEN T = random_zx(g, 12, 9);
  struct run {
    const char* name;
    std::function<GEN()> f;
    std::string full;
  } runs[] = {
      {"subresall", [&] { return subresall(a, b, nullptr); }, ""},
      {"resultantducos", [&] { return resultantducos(a, b); }, ""},
      {"pseudorem", [&] { return pseudorem(RgX_xshift(a, 30), b, nullptr); }, ""},
      {"pseudodiv", [&] { GEN r; GEN q = pseudodiv(RgX_xshift(a, 30), b, &r); return make_vec2(q, r); }, ""},
      {"extgcd", [&] { GEN u, v; GEN d = RgX_extgcd(ac, bc, &u, &v); return make_vec3(u, v, d); }, ""},
      {"subresext", [&] { GEN u, v; GEN r = subresext(a, b, &u, &v); return make_vec3(u, v, r); }, ""},
      {"srgcd", [&] { return polyi::srgcd_subresultant(ac, bc); }, ""},
      {"sturm", [&] { return Z(sturmpart(a, nullptr, nullptr)); }, ""},
      {"compo", [&] { return RgX_RgXQ_compo(a, b, T); }, ""},
  };
  for (auto& r : runs) {
    ulong av1 = avma;
    r.full = str(r.f());
    avma = av1;
  }
  for (long room : {3000L, 8000L, 20000L, 60000L}) {
    for (auto& r : runs) {
      ulong av1 = avma;
      ulong free_words = (avma - bot) / 4;
      ASSERT_GT(free_words, (ulong)room);
      alloc_words(free_words - (ulong)room);
      std::string got;
      bool overflow = false;
      vesk::trap_cell* cell = trap_push(e_STACK);
      try {
        got = str(r.f());
      } catch (const vesk_exception& e) {
        if (e.cell != cell) throw;
        overflow = true;
      }
      trap_pop(cell);
      avma = av1;
      // too little room for one step is a stack error, never a wrong value
      if (!overflow) {
        EXPECT_EQ(got, r.full) << r.name << " with " << room << " words";
      }
    }
  }
}

}  // namespace
}  // namespace polytest
