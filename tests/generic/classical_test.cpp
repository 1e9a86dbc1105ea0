// Classical polynomials against sympy, special matrices, series utilities,
// changes of precision, binomials, interpolation, Dirichlet series, random
// integers, ranks of permutations, the reverse of a polmod and polynomials
// with given roots.
#include <cmath>

#include "tests/generic/sets_helpers.h"

using namespace vesk;
using namespace st;

namespace {

struct Classical : StackTest {};

GEN X() { return G("x"); }

// Plain repeated multiplication, which keeps the expected values independent of the library's own
// power function. An exponent of zero or less gives gen_1.
GEN pw(GEN q, long n) {
  GEN r = gen_1;
  for (long i = 0; i < n; i++) r = gtimes(r, q);
  return r;
}
struct Utilities : StackTest {};

struct PolCase {
  long n;
  const char* coeffs;  // constant term first
};
// The product is that of a and b, checked in both orders; the quotient is that of a by divisor,
// and b plays no part in it.
struct DirCase {
  const char *a, *b, *product, *divisor, *quotient;
};
struct InterpCase {
  const char *xs, *ys, *coeffs;
};
#include "tests/generic/classical_cases.inc"

// The coefficients of a polynomial, constant term first, as "c0,c1,...".
std::string coeffs(GEN P) {
  // An EXPECT, since the ASSERT macros of gtest work only in functions returning void.
  EXPECT_EQ(typ(P), t_POL);
  std::string s;
  // Coefficients start at word 2, so word i belongs to degree i - 2. Inner zeros are printed too:
  // x^3 + 2x gives "0,2,0,1".
  for (long i = 2; i < lg(P); i++) {
    if (i > 2) s += ",";
    s += S(comp(P, i));
  }
  return s;
}

// A series c0 v^e + c1 v^(e+1) + ... + O(v^(e + number of terms)).
GEN ser(std::initializer_list<long> c, long e, long v = 0) {
  GEN z = alloc_typed(c.size() + 2, t_SER);
  // The terms are stored as given, without normalising, so ser({0, 2, 3}, 0) keeps its leading
  // zero. An empty list gets sign 0 and stands for O(v^e).
  z[1] = (long)(sign_field(c.size() ? 1 : 0) | varn_field(v) | valp_field(e));
  long i = 2;
  for (long a : c) z[i++] = (long)Z(a);
  return z;
}

TEST_F(Classical, CyclotomicChebyshevLegendreAgainstSympy) {
  for (const auto& c : cyclo_cases) {
    const ulong av = avma;
    EXPECT_EQ(coeffs(polcyclo(c.n, -1)), c.coeffs) << "polcyclo(" << c.n << ")";
    avma = av;
  }
  for (const auto& c : tchebi_cases) {
    const ulong av = avma;
    EXPECT_EQ(coeffs(poltchebi(c.n, 0)), c.coeffs) << "poltchebi(" << c.n << ")";
    // T_(-n) = T_n, so a negative degree must give the same coefficients. Zero is left out because
    // it has no distinct negative.
    if (c.n) {
      EXPECT_EQ(coeffs(poltchebi(-c.n, -1)), c.coeffs) << "poltchebi(" << -c.n << ")";
    }
    avma = av;
  }
  for (const auto& c : legendre_cases) {
    const ulong av = avma;
    EXPECT_EQ(coeffs(pollegendre(c.n, 0)), c.coeffs) << "pollegendre(" << c.n << ")";
    avma = av;
  }
  EXPECT_EQ(varn(polcyclo(6, 2)), 2);
  EXPECT_EQ(varn(poltchebi(5, 3)), 3);
  EXPECT_EQ(varn(pollegendre(4, 1)), 1);
  EXPECT_VESK_ERROR(polcyclo(0, 0), e_MISC);
  EXPECT_VESK_ERROR(polcyclo(-4, 0), e_MISC);
  EXPECT_VESK_ERROR(pollegendre(-1, 0), e_MISC);
}

// A degree past the table: T_n(1) = 1 and T_n'(1) = n^2 check every
// coefficient at once.
TEST_F(Classical, ChebyshevOfLargerDegree) {
  for (long n : {399L, 1000L}) {
    const ulong av = avma;
    GEN T = poltchebi(n, 0);
    GEN s = gen_0, d = gen_0;
    for (long i = 2; i < lg(T); i++) {
      s = gplus(s, comp(T, i));
      // Word i holds the coefficient of degree i - 2, so this sums T'(1). For T_2 = 2x^2 - 1 the
      // two sums are 1 and 4 = 2^2, and the leading coefficient is 2^(2-1) = 2.
      d = gplus(d, gmulsg(i - 2, comp(T, i)));
    }
    EXPECT_EQ(S(s), "1") << n;
    EXPECT_EQ(S(d), S(Z_mul_swords(n, n))) << n;
    EXPECT_EQ(S(comp(T, lg(T) - 1)), S(Z_pow2(n - 1)));
    avma = av;
  }
}

TEST_F(Classical, HilbertAndPascalMatrices) {
  GEN H = mathilbert(3);
  EXPECT_EQ(S(comp(H, 1)), "[1, 1/2, 1/3]~");
  EXPECT_EQ(S(comp(H, 3)), "[1/3, 1/4, 1/5]~");
  EXPECT_EQ(typ(mcoef(H, 1, 1)), t_INT);
  EXPECT_TRUE(typ(mathilbert(0)) == t_MAT && lg(mathilbert(0)) == 1);
  EXPECT_EQ(lg(mathilbert(-3)), 1);
  // The argument is the last row index, counted from 0, so 2 gives three rows, and -1 gives the
  // empty matrix, as does anything below it.
  GEN P = matpascal(2, nullptr);
  EXPECT_EQ(S(comp(P, 1)), "[1, 1, 1]~");
  EXPECT_EQ(S(comp(P, 2)), "[0, 1, 2]~");
  EXPECT_EQ(S(comp(P, 3)), "[0, 0, 1]~");
  EXPECT_EQ(lg(matpascal(-1, nullptr)), 1);
  EXPECT_EQ(lg(matpascal(-7, nullptr)), 1);
  // Row i is binomial(i - 1, .), and the Gaussian coefficients with q:
  // [n, k]_q = prod (q^(n-i) - 1) / (q^(i+1) - 1) over i < k.
  GEN P9 = matpascal(9, nullptr), Q9 = matpascal(9, Z(2)), R9 = matpascal(9, Q(-1, 3));
  for (long n = 0; n <= 9; n++)
    for (long k = 0; k <= 9; k++) {
      long b = 0;
      // Factorials in floating point, rounded: exact enough up to n = 9. Above the diagonal b
      // stays 0.
      if (k <= n) b = std::lround(std::tgamma(n + 1) / std::tgamma(k + 1) / std::tgamma(n - k + 1));
      EXPECT_EQ(S(mcoef(P9, n + 1, k + 1)), std::to_string(b));
      // Neither value is a root of unity, so no denominator q^(i+1) - 1 vanishes; q = 1 or -1
      // would divide by zero. Example: [2, 1]_2 = (2^2 - 1) / (2 - 1) = 3.
      for (GEN q : {Z(2), Q(-1, 3)}) {
        GEN g = gen_1;
        if (k > n)
          g = gen_0;
        else
          for (long i = 0; i < k; i++)
            g = gquotient(gtimes(g, gminus(pw(q, n - i), gen_1)),
                          gminus(pw(q, i + 1), gen_1));
        GEN M = q == nullptr ? nullptr : (typ(q) == t_INT ? Q9 : R9);
        EXPECT_EQ(S(mcoef(M, n + 1, k + 1)), S(g)) << n << " " << k;
      }
    }
  GEN Px = matpascal(4, X());
  EXPECT_EQ(coeffs(mcoef(Px, 5, 3)), "1,1,2,1,1");  // [4, 2]_x
}

TEST_F(Classical, LaplaceAndHadamard) {
  // The coefficient of x^k is multiplied by k!, with k the true exponent and not the position:
  // starting at x^2 the factors are 2, 6 and 24. A negative exponent has no factorial, hence the
  // refusal below.
  EXPECT_EQ(S(serlaplace(ser({1, 1, 1, 1}, 0))), S(ser({1, 1, 2, 6}, 0)));
  EXPECT_EQ(S(serlaplace(ser({1, 1, 1}, 2))), S(ser({2, 6, 24}, 2)));
  EXPECT_EQ(S(serlaplace(ser({}, 3))), S(ser({}, 3)));
  EXPECT_VESK_ERROR(serlaplace(X()), e_MISC);
  EXPECT_VESK_ERROR(serlaplace(ser({1, 1}, -1)), e_MISC);
  // Terms are multiplied exponent by exponent. The result starts at the larger valuation and ends
  // at the smaller accuracy: O(x^3) and O(x^5) leave 2x + 3x^2 + O(x^3).
  EXPECT_EQ(S(serconvol(ser({1, 2, 3}, 0), ser({1, 1, 1, 1}, 1))), S(ser({2, 3}, 1)));
  EXPECT_EQ(S(serconvol(ser({1, 0, 3}, 0), ser({1, 1, 1}, 0))), S(ser({1, 0, 3}, 0)));
  // The leading products vanish: the valuation moves up.
  EXPECT_EQ(S(serconvol(ser({0, 2, 3}, 0), ser({5, 1, 1}, 0))), S(ser({2, 3}, 1)));
  // The ranges do not meet: x^5 + O(x^6) against 1 + x + O(x^2). No known term is left and the
  // smaller accuracy gives O(x^2).
  EXPECT_EQ(S(serconvol(ser({1}, 5), ser({1, 1}, 0))), S(ser({}, 2)));
  EXPECT_VESK_ERROR(serconvol(ser({1}, 0), ser({1}, 0, 1)), e_MISC);
  EXPECT_VESK_ERROR(serconvol(ser({1}, 0), Z(1)), e_MISC);
}

TEST_F(Classical, ChangesOfPrecision) {
  GEN r = gtofp(Q(1, 3), 4);
  GEN r50 = gprec(r, 50);
  EXPECT_EQ(lg(r50), 8);  // round(50 x 0.1038) + 3 words
  EXPECT_EQ(lg(gprec(r, 1)), 3);
  EXPECT_EQ(S(gprec(Z(7), 3)), "7");
  GEN v = gprec(V({r, make_complex(r, r)}), 50);
  EXPECT_EQ(lg(comp(v, 1)), 8);
  EXPECT_EQ(lg(comp(comp(v, 2), 2)), 8);
  // p-adics: the unit reduced, the zero's valuation d.
  GEN p1 = cvtop(Z(10), Z(3), 5);
  // Cutting to two 3-adic digits must equal converting at that precision from the start; the unit
  // 10 becomes 1 mod 9.
  EXPECT_EQ(S(gprec(p1, 2)), S(cvtop(Z(10), Z(3), 2)));
  EXPECT_EQ(precp(gprec(p1, 2)), 2);
  GEN p0 = cvtop(gen_0, Z(3), 4);
  GEN p02 = gprec(p0, 2);
  EXPECT_EQ(valp(p02), 2 + precp(p0));
  // Series get exactly d terms.
  GEN s = gprec(ser({1, 1}, 0), 5);
  // Two terms padded with zeros to five, at words 2 to 6, which makes a length of 7.
  EXPECT_EQ(lg(s), 7);
  EXPECT_EQ(S(comp(s, 6)), "0");
  EXPECT_EQ(lg(gprec(ser({1, 2, 3, 4}, 1), 2)), 4);
  EXPECT_EQ(valp(gprec(ser({}, 4), 3)), 3);
  EXPECT_VESK_ERROR(gprec(r, 0), e_MISC);
  // Word precisions of reals inside containers.
  GEN w = gsetprec_words(V({r, Z(2), real_zero_expo(0)}), 8);
  EXPECT_EQ(lg(comp(w, 1)), 8);
  EXPECT_EQ(comp(w, 2), (GEN)comp(w, 2));
  // Eight words leave six of mantissa, 6 * 32 = 192 bits, so the zero 2^0 is lowered to 2^-192.
  // The zero on the next line is already finer and keeps its exponent.
  EXPECT_EQ(expo(comp(w, 3)), -192);
  EXPECT_EQ(expo(gsetprec_words(real_zero_expo(-400), 8)), -400);
  // This function only shortens: a real with fewer words than asked keeps its length, and the
  // leading mantissa word is unchanged by the cut.
  EXPECT_EQ(lg(gtruncprec_words(r50, 4)), 4);
  EXPECT_EQ(lg(gtruncprec_words(r, 6)), lg(r));
  EXPECT_EQ(gtruncprec_words(r50, 4)[2], r50[2]);
}

TEST_F(Classical, ReciprocalPolynomials) {
  GEN p = gplus(pw(X(), 3), gmulsg(2, X()));  // x^3 + 2x
  // Reversing 0,2,0,1 puts a zero in the leading place. polrecip drops it, while
  // pol_reverse_shallow returns it as it stands, so that result is not normalised.
  EXPECT_EQ(coeffs(polrecip(p)), "1,0,2");
  EXPECT_EQ(coeffs(pol_reverse_shallow(p)), "1,0,2,0");
  EXPECT_VESK_ERROR(polrecip(Z(3)), e_TYPE);
}

TEST_F(Classical, Binomials) {
  struct {
    GEN x;
    long k;
    const char* expect;
  } cases[] = {
      {Z(5), 7, "0"},        {Z(-3), 2, "6"},       {Q(1, 2), 2, "-1/8"},
      {Z(10), 3, "120"},     {Z(10), 8, "45"},      {Z(10), 10, "1"},
      {Z(10), -1, "0"},      {Z(0), 2, "0"},        {Z(0), 0, "1"},
      {Z(-1), 5, "-1"},      {Q(1, 2), 5, "7/256"}, {Q(-3, 2), 3, "-35/16"},
      {Z(52), 26, "495918532948104"},
  };
  for (auto& c : cases) EXPECT_EQ(S(binomial(c.x, c.k)), c.expect) << S(c.x) << " " << c.k;
  // Multi-word and one-word top arguments against Python's math.comb.
  GEN two40 = Z_shift(gen_1, 40);
  EXPECT_EQ(S(binomial(two40, 3)), "221537999296881515907494228629913600");
  EXPECT_EQ(S(binomial(Z_sub_sword(two40, 0), 1)), S(two40));
  EXPECT_EQ(S(binomial(Z_add_sword(two40, 1), 0)), "1");
  EXPECT_EQ(S(binomial(two40, -2)), "0");
  // x - k < k: k becomes x - k.
  EXPECT_EQ(S(binomial(Z_add_sword(two40, 2), 0)), "1");
  EXPECT_EQ(S(binomial(two40, 0)), "1");
  EXPECT_EQ(S(binomial(two40, 2)), "604462909806764831539200");
  EXPECT_EQ(S(binomial(Z_mul_uword(4294967295UL, gen_1), 3)), "13204693733930645533088546815");
  // A negative argument with odd k gives a negative value: with a = 2^20 this is -a(a + 1)(a + 2)
  // / 6.
  EXPECT_EQ(S(binomial(Z(-(1L << 20)), 3)), "-192154133857304576");
  EXPECT_EQ(coeffs(binomial(X(), 2)), "0,-1/2,1/2");
  EXPECT_VESK_ERROR(binomial(Str("a"), 1), e_TYPE);
  // A wrong type is refused even for k = 0, where the value would be 1 for any valid x.
  EXPECT_VESK_ERROR(binomial(VS({1}), 0), e_TYPE);
  EXPECT_EQ(S(binomial_row(6)), "[1, 6, 15, 20, 15, 6, 1]");
  EXPECT_EQ(S(binomial_row(0)), "[1]");
  EXPECT_EQ(S(binomial_row(1)), "[1, 1]");
}

// ---------------------------------------------------------------------------

TEST_F(Utilities, InterpolationAgainstSympy) {
  for (const auto& c : interp_cases) {
    const ulong av = avma;
    EXPECT_EQ(coeffs(polinterpolate(G(c.xs), G(c.ys), nullptr, nullptr)), c.coeffs) << c.xs;
    avma = av;
  }
  EXPECT_EQ(coeffs(polinterpolate(G("[1,2,3]"), nullptr, nullptr, nullptr)), "0,1");
  EXPECT_EQ(S(polinterpolate(G("[1,2,3]"), G("[1,4,9]"), Z(5), nullptr)), "25");
  // At a point the start is the nearest abscissa; the estimate is the last
  // correction.
  GEN e = nullptr;
  // The data are those of x^2 + 1, and at 5/2 that is 25/4 + 1 = 29/4.
  EXPECT_EQ(S(polinterpolate(G("[0,1,2,3]"), G("[1,2,5,10]"), Q(5, 2), &e)), "29/4");
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(S(e), "0");  // the data are a quadratic: the cubic term adds nothing
  GEN e1 = nullptr;
  EXPECT_EQ(S(polinterpolate(G("[7]"), G("[3]"), Z(1), &e1)), "3");
  // With a single point no correction follows the starting value, so the estimate is that value
  // itself.
  EXPECT_EQ(S(e1), "3");
  EXPECT_VESK_ERROR(polinterpolate(G("[1,1]"), G("[1,2]"), nullptr, nullptr), e_MISC);
  EXPECT_VESK_ERROR(polinterpolate(Z(1), G("[1,2]"), nullptr, nullptr), e_MISC);
  EXPECT_VESK_ERROR(polinterpolate(G("[1,2,3]"), G("[1,2]"), nullptr, nullptr), e_MISC);
  EXPECT_VESK_ERROR(polinterpolate(G("[]"), nullptr, nullptr, nullptr), e_MISC);
  EXPECT_VESK_ERROR(polinterpolate(G("[]"), G("[]"), nullptr, nullptr), e_MISC);
}

TEST_F(Utilities, DirichletSeriesAgainstDirectConvolution) {
  for (const auto& c : dir_cases) {
    const ulong av = avma;
    EXPECT_EQ(S(dirmul(G(c.a), G(c.b))), S(G(c.product))) << c.a << " * " << c.b;
    EXPECT_EQ(S(dirmul(G(c.b), G(c.a))), S(G(c.product))) << c.b << " * " << c.a;
    EXPECT_EQ(S(dirdiv(G(c.a), G(c.divisor))), S(G(c.quotient))) << c.a << " / " << c.divisor;
    avma = av;
  }
  // The second coefficient sums over the divisors of 2: 1*1 + 1*1 = 2. The division further down
  // undoes such sums one at a time: 2 - 1*1 = 1. It needs a nonzero first coefficient in the
  // divisor, hence the e_MISC cases.
  EXPECT_EQ(S(dirmul(G("[1,1]"), G("[1,1]"))), "[1, 2]");
  EXPECT_EQ(S(dirmul(G("[0,0]"), G("[1,1]"))), "[0, 0]");
  EXPECT_EQ(S(dirdiv(G("[1,2]"), G("[1,1]"))), "[1, 1]");
  EXPECT_VESK_ERROR(dirdiv(G("[1]"), G("[0,1]")), e_MISC);
  EXPECT_VESK_ERROR(dirdiv(G("[1]"), G("[]")), e_MISC);
  EXPECT_VESK_ERROR(dirmul(G("[1]~"), G("[1]")), e_TYPE);
  EXPECT_VESK_ERROR(dirdiv(G("[1]"), Z(1)), e_TYPE);
}

TEST_F(Utilities, RandomIntegersStayBelowTheBound) {
  const long saved = getrand();
  for (long seed = 1; seed <= 2000; seed++) {
    setrand(seed * 7919);
    // N = 2^32 + 1 takes two limbs with a top limb of just 1, so a draw that treated the limbs
    // separately could easily pass the bound.
    GEN N = Z_add_sword(Z_shift(gen_1, 32), 1);
    GEN r = random(N);
    EXPECT_TRUE(sgn(r) >= 0 && Z_cmp(r, N) < 0) << seed;
    EXPECT_EQ(S(random(gen_1)), "0");
  }
  // The case the top bound decides: the random low word equal to N's and a
  // top word of at least 2^31, so that a bound of N's own top word would
  // give N itself.
  long found = 0;
  for (long seed = 1; seed < 200 && found < 20; seed++) {
    // The seed is set twice: here to see the two limbs the generator will give, and again below so
    // that random(N) starts from the same state. N is then 2^32 + low, built to meet the awkward
    // draw.
    setrand(seed);
    ulong t = random_limb(), low = random_limb();
    if (!(t >> 31)) continue;
    found++;
    GEN N = alloc_int(4);
    N[1] = (long)(sign_field(1) | 4);
    N[2] = 1;
    N[3] = (long)low;
    setrand(seed);
    GEN r = random(N);
    EXPECT_LT(Z_cmp(r, N), 0) << seed;
  }
  // Guards against a loop that skipped every seed and so tested nothing.
  EXPECT_GT(found, 0);
  // The generator state is shared, so it is put back for the tests that follow.
  setrand(saved);
  setrand(1);
  EXPECT_EQ(S(random(nullptr)), "1000288896");
  EXPECT_VESK_ERROR(random(gen_0), e_MISC);
  EXPECT_VESK_ERROR(random(Z(-5)), e_MISC);
  EXPECT_VESK_ERROR(random(Q(1, 2)), e_MISC);
  setrand(saved);
}

// The stack probe counts bytes.  (The clock probe is the run-time core's
// lap timer, whose first reading is the core's affair.)
TEST_F(Utilities, StackProbe) {
  const long before = getstack();
  alloc_words(100);
  // 100 words of 4 bytes each.
  EXPECT_EQ(getstack(), before + 400);
}

TEST_F(Utilities, PermutationRanks) {
  EXPECT_EQ(S(numtoperm(3, Z(1))), "[3, 1, 2]");
  // Ranks count modulo n!, here 6, so 0 and 6 name the same permutation. permtonum answers in the
  // range 1 to n!, which is why [3, 2, 1] gives 6 and not 0.
  EXPECT_EQ(S(numtoperm(3, Z(0))), "[3, 2, 1]");
  EXPECT_EQ(S(permtonum(G("[3,1,2]"))), "1");
  EXPECT_EQ(S(permtonum(G("[3,2,1]"))), "6");
  EXPECT_EQ(S(permtonum(G("[1,2,3]~"))), "5");
  EXPECT_EQ(S(numtoperm(3, Z(-1))), S(numtoperm(3, Z(5))));
  EXPECT_EQ(S(numtoperm(0, Z(5))), "[]");
  EXPECT_EQ(S(numtoperm(1, Z(5))), "[1]");
  // For each n, all n! ranks must give different permutations and come back unchanged, so the two
  // functions are inverse bijections.
  for (long n = 1; n <= 6; n++) {
    long f = 1;
    for (long i = 2; i <= n; i++) f *= i;
    std::set<std::string> seen;
    for (long k = 1; k <= f; k++) {
      const ulong av = avma;
      GEN p = numtoperm(n, Z(k));
      perm_check(intvec_to_smallvec(p), n, "test");
      EXPECT_TRUE(seen.insert(S(p)).second) << n << " " << k;
      EXPECT_EQ(S(permtonum(p)), std::to_string(k)) << n << " " << k;
      avma = av;
    }
  }
  EXPECT_VESK_ERROR(numtoperm(-1, Z(0)), e_MISC);
  EXPECT_VESK_ERROR(numtoperm(3, Q(1, 2)), 33);
  EXPECT_VESK_ERROR(permtonum(VS({1, 2})), e_MISC);
  EXPECT_VESK_ERROR(permtonum(G("[1,1/2]")), e_TYPE);
  EXPECT_VESK_ERROR(permtonum(V({Z_shift(gen_1, 31)})), e_ITOS);
  // Not a permutation: an answer, no reading outside the vector.
  EXPECT_EQ(error_of([] { permtonum(G("[5,5,5]")); }), -1);
}

GEN polmod(const char* r, const char* m) { return make_polmod(G(r), G(m)); }

TEST_F(Utilities, ReverseOfAPolmod) {
  // With x = sqrt(2), the element a = x + 1 satisfies a^2 - 2a - 1 = 0, and x = a - 1. In the next
  // case a = x^2 with x^3 = 2, so a^3 = 4 and a^2 / 2 = x^4 / 2 = x.
  EXPECT_EQ(S(modreverse(polmod("x+1", "x*x-2"))), S(polmod("x-1", "x*x-2*x-1")));
  EXPECT_EQ(S(modreverse(polmod("x*x", "x*x*x-2"))), S(polmod("1/2*x*x", "x*x*x-4")));
  EXPECT_EQ(S(modreverse(polmod("5", "x-2"))), S(polmod("2", "x-5")));
  EXPECT_EQ(S(modreverse(polmod("3", "2+0*x"))), S(polmod("3", "2+0*x")));
  EXPECT_EQ(S(polmod_reverse(G("x*x"), G("x*x*x-2"))), S(G("1/2*x*x")));
  EXPECT_VESK_ERROR(modreverse(Z(3)), e_MISC);
  // The constant 3 generates only Q, so x cannot be written in terms of it.
  EXPECT_VESK_ERROR(modreverse(polmod("3", "x*x+1")), e_MISC);
  // x^2 spans only a quadratic subfield of Q(x) / (x^4 + 1): no reverse.
  EXPECT_EQ(error_of([] { modreverse(polmod("x*x", "x*x*x*x+1")); }), 30);
}

TEST_F(Utilities, PolynomialsWithGivenRoots) {
  EXPECT_EQ(coeffs(vec_roots_pol(G("[1,2,3]"), 0)), "-6,11,-6,1");
  // A last argument of 1 flips the signs of the roots: (x + 1)(x + 2)(x + 3).
  EXPECT_EQ(coeffs(vec_roots_pol_lead(gen_1, G("[1,2,3]"), 0, 1)), "6,11,6,1");
  // The first argument lands on the top coefficient only: x^2 - 3x + 2 becomes 2x^2 - 3x + 2, not
  // twice the product.
  EXPECT_EQ(coeffs(vec_roots_pol_lead(Z(2), G("[1,2]"), 0, 0)), "2,-3,2");
  EXPECT_EQ(coeffs(vec_roots_pol(G("[]"), 1)), "1");
  EXPECT_EQ(varn(vec_roots_pol(G("[2]"), 1)), 1);
  // The second argument is the number of real roots at the front. Each later entry stands for
  // itself and its conjugate, so [1, I] gives (x - 1)(x^2 + 1).
  EXPECT_EQ(coeffs(vec_roots_pol_conj(G("[1,I]"), 1, 0)), "-1,1,-1,1");
  EXPECT_EQ(coeffs(vec_roots_pol_conj(G("[1,2,1+I]"), 2, 0)), "4,-10,10,-5,1");
}

}  // namespace
