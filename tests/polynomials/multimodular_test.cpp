// The multimodular methods against sympy: resultants and discriminants of
// integer polynomials (leading coefficients divisible by the first primes
// of the walk included, and one resultant past the bound where the
// floating estimate takes over), gcds over Q with constructed gcds, and
// inverses modulo a polynomial on both sides of the switch to the
// multimodular loop.
#include <cmath>
#include <cstring>

#include "generic/generic.h"
#include "polynomials/polynomials_local.h"
#include "polynomials/polynomials.h"
#include "tests/polynomials/modp_helpers.h"

namespace {
#include "tests/polynomials/multimodular_cases.inc"
}

using namespace vesk;
using namespace modptest;

// "a" or "a/b" as a t_INT or t_FRAC.
static GEN q_from_str(const char* s) {
  const char* slash = std::strchr(s, '/');
  if (!slash) return int_from_str(s);
  std::string num(s, (size_t)(slash - s));
  return make_frac(int_from_str(num.c_str()), int_from_str(slash + 1));
}

static GEN qx_from(const std::vector<const char*>& c, long v = 0) {
  long l = (long)c.size() + 2;
  GEN z = alloc_typed((ulong)l, t_POL);
  z[1] = (long)varn_field(v);
  for (size_t i = 0; i < c.size(); i++) z[i + 2] = (long)q_from_str(c[i]);
  return ZX_renorm(z);
}

static std::string q_str(GEN x) {
  if (typ(x) == t_INT) return int_str(x);
  if (typ(x) == t_FRAC) return int_str(comp(x, 1)) + "/" + int_str(comp(x, 2));
  return "?";
}

static std::vector<std::string> qx_strs(GEN x) {
  std::vector<std::string> r;
  if (typ(x) != t_POL) {
    r.push_back(q_str(x));
    return r;
  }
  for (long i = 2; i < lg(x); i++) r.push_back(q_str(comp(x, i)));
  return r;
}

static std::vector<std::string> strs(const std::vector<const char*>& c) {
  return std::vector<std::string>(c.begin(), c.end());
}

static uint64_t limb_digest(GEN n) {
  uint64_t h = sgn(n) >= 0 ? 1 : 2;
  long l = lgefint(n);
  if (l == 2) return h * 1000003ULL + 1;
  for (long j = l - 1; j >= 2; j--) h = h * 1000003ULL + (ulong)n[j] + 1;
  return h;
}

class Multimodular : public StackTest {};

TEST_F(Multimodular, ResultantsAgainstSympy) {
  for (const res_case& c : res_cases) {
    GEN a = qx_from(c.a), b = qx_from(c.b);
    SCOPED_TRACE(testing::Message() << "deg " << degpol(a) << ", " << degpol(b));
    EXPECT_EQ(int_str(ZX_resultant_plain(a, b)), c.r);
    // A bound given by the caller is used as it is.
    EXPECT_EQ(int_str(ZX_resultant(a, b, nullptr, ZX_resultant_bound(a, b, nullptr))), c.r);
  }
  // The leading coefficient 27457 is the first prime of the walk.
  EXPECT_EQ(int_str(ZX_resultant_plain(qx_from({"1", "0", "27457"}), qx_from({"1", "0", "2"}))),
            "753777025");
}

TEST_F(Multimodular, ResultantsThatOneArgumentSettles) {
  GEN a = qx_from({"1", "2", "3"}), z = qx_from({});
  EXPECT_EQ(int_str(ZX_resultant_plain(int_from_word(-3), a)), "9");
  EXPECT_EQ(int_str(ZX_resultant_plain(a, int_from_word(5))), "25");
  EXPECT_EQ(int_str(ZX_resultant_plain(a, qx_from({"7"}))), "49");
  EXPECT_EQ(int_str(ZX_resultant_plain(a, z)), "0");
  EXPECT_EQ(int_str(ZX_resultant_plain(z, a)), "0");
  // A common factor: zero.
  GEN f = qx_from({"-1", "1"});
  EXPECT_EQ(int_str(ZX_resultant_plain(ZX_prod(f, a), ZX_prod(f, qx_from({"5", "0", "1"})))), "0");
}

TEST_F(Multimodular, ResultantWithKnownDenominator) {
  // B = 6 B0: Res(A, B) / 6^deg A = Res(A, B0).
  GEN a = qx_from({"3", "-1", "4", "1"}), b0 = qx_from({"-2", "5", "1"});
  GEN b = ZX_scale(b0, int_from_word(6));
  EXPECT_EQ(int_str(ZX_resultant(a, b, int_from_word(6), 0)), int_str(ZX_resultant_plain(a, b0)));
  // B = (5/3) X^3 with A = X^3 - 3: Res(A, X^3) = 27, so 125.
  GEN A = qx_from({"-3", "0", "0", "1"});
  GEN B = qx_from({"0", "0", "0", "5/3"});
  EXPECT_EQ(int_str(QX_res(A, B)), "125");
  EXPECT_EQ(int_str(QX_res(A, qx_from({"0", "0", "0", "2"}))), "216");
}

TEST_F(Multimodular, ResultantPastTheHadamardLimit) {
  GEN a = qx_from(big_a), b = qx_from(big_b);
  EXPECT_GT(ZX_resultant_bound(a, b, nullptr), 50000UL);
  EXPECT_EQ(limb_digest(ZX_resultant_plain(a, b)), big_res_digest);
  // With a common factor the floating resultant is no guide; the answer is
  // still 0.
  GEN f = qx_from({"3", "2"});
  GEN a1 = ZX_prod(qx_from(std::vector<const char*>(big_a.begin(), big_a.end() - 1)), f);
  GEN b1 = ZX_prod(qx_from(std::vector<const char*>(big_b.begin(), big_b.end() - 1)), f);
  EXPECT_EQ(int_str(ZX_resultant_plain(a1, b1)), "0");
}

TEST_F(Multimodular, DiscriminantsAgainstSympy) {
  for (const disc_case& c : disc_cases) {
    GEN a = qx_from(c.a);
    EXPECT_EQ(int_str(ZX_discr(a)), c.d) << "deg " << degpol(a);
  }
  // X^2 + b X + c: b^2 - 4 c; X^3 + X + 1: -31; X^4 + 1: 256.
  EXPECT_EQ(int_str(ZX_discr(qx_from({"3", "5", "1"}))), "13");
  EXPECT_EQ(int_str(ZX_discr(qx_from({"1", "1", "0", "1"}))), "-31");
  EXPECT_EQ(int_str(ZX_discr(qx_from({"1", "0", "0", "0", "1"}))), "256");
}

TEST_F(Multimodular, GcdsAgainstSympy) {
  for (const gcd_case& c : gcd_cases) {
    GEN a = qx_from(c.a), b = qx_from(c.b);
    SCOPED_TRACE(testing::Message() << "deg " << degpol(a) << ", " << degpol(b));
    EXPECT_EQ(qx_strs(modulargcd(a, b)), strs(c.g));
    EXPECT_EQ(qx_strs(modulargcd(b, a)), strs(c.g));
  }
}

TEST_F(Multimodular, GcdWhoseCandidateHasAContent) {
  // gcd(lc A, lc B) holds a factor the gcd's leading coefficient lacks, so
  // the candidate is divided by its content and the trial division works
  // on a fresh primitive polynomial lying right above its scratch space.
  struct {
    std::vector<const char*> a, b, g;
  } cases[] = {
      // x (4x^2 + 1) and -x (32x^3 - 8x^2 + 12x + 1): gcd x
      {{"0", "1", "0", "4"}, {"0", "-1", "-12", "8", "-32"}, {"0", "1"}},
      // (x + 1)(2x + 3) and (x + 1)(2x + 5)
      {{"3", "5", "2"}, {"5", "7", "2"}, {"1", "1"}},
      // (x^2 - 2)(6x + 1) and (x^2 - 2)(6x^2 - 1): gcd x^2 - 2
      {{"-2", "-12", "1", "6"}, {"2", "0", "-13", "0", "6"}, {"-2", "0", "1"}},
      // with rational contents 1/6 and 1/3: their gcd 1/6 times x
      {{"0", "1/6", "0", "2/3"}, {"0", "-1/3", "-4", "8/3", "-32/3"}, {"0", "1/6"}},
  };
  for (const auto& c : cases) {
    GEN a = qx_from(c.a), b = qx_from(c.b);
    SCOPED_TRACE(testing::Message() << "deg " << degpol(a) << ", " << degpol(b));
    EXPECT_EQ(qx_strs(modulargcd(a, b)), strs(c.g));
    EXPECT_EQ(qx_strs(modulargcd(b, a)), strs(c.g));
  }
}

TEST_F(Multimodular, GcdArgumentsAndSquarefreeTest) {
  GEN a = qx_from({"1", "2", "1"}), z = qx_from({});
  EXPECT_EQ(qx_strs(modulargcd(a, z)), qx_strs(a));
  EXPECT_EQ(qx_strs(modulargcd(z, a)), qx_strs(a));
  EXPECT_VESK_ERROR(modulargcd(a, qx_from({"1", "1"}, 1)), e_MISC);
  EXPECT_VESK_ERROR(modulargcd(a, int_from_word(3)), 38);
  EXPECT_NE(error_text([&] { modulargcd(a, qx_from({"1", "1"}, 1)); })
                .find("different variables in modulargcd"),
            std::string::npos);
  EXPECT_EQ(ZX_sqfree_test(a), 0);
  EXPECT_EQ(ZX_sqfree_test(qx_from({"1", "0", "1"})), 1);
  // ZX_max_coeff_ratio: 1 + |floor(M / lc)| truncated.
  EXPECT_EQ(int_str(ZX_max_coeff_ratio(qx_from({"-7", "3", "2"}))), "4");
  EXPECT_EQ(int_str(ZX_max_coeff_ratio(qx_from({"5"}))), "1");
}

TEST_F(Multimodular, InversesAgainstSympy) {
  for (const inv_case& c : inv_cases) {
    GEN a = qx_from(c.a), b = qx_from(c.b);
    EXPECT_EQ(qx_strs(QXQ_inv(a, b)), strs(c.r)) << "deg " << degpol(a);
  }
  EXPECT_EQ(q_str(QXQ_inv(make_frac(int_from_word(2), int_from_word(3)), qx_from({"1", "1"}))),
            "3/2");
  EXPECT_VESK_ERROR(QXQ_inv(qx_from({"1", "1"}), int_from_word(3)), 38);
}

TEST_F(Multimodular, NonInvertibleInverseFailsPromptly) {
  // A and B share X + 2: not invertible, at degree 15 and above.
  std::vector<const char*> ca, cb;
  for (int i = 0; i < 15; i++) ca.push_back(i % 3 ? "1" : "-2");
  for (int i = 0; i < 18; i++) cb.push_back(i % 4 ? "3" : "1");
  GEN f = qx_from({"2", "1"});
  GEN a = ZX_prod(qx_from(ca), f), b = ZX_prod(qx_from(cb), f);
  EXPECT_VESK_ERROR(QXQ_inv(a, b), e_MISC);
  EXPECT_NE(error_text([&] { QXQ_inv(a, b); }).find("non-invertible polynomial in QXQ_inv"),
            std::string::npos);
}

TEST_F(Multimodular, ChineseRemaindersAndLifts) {
  const ulong p = 27457, p2 = 27479;
  GEN z = flx_from({0, 1, 27456, 13728, 13729});
  EXPECT_EQ(qx_strs(Flx_to_ZX_center(z, p, 0)),
            (std::vector<std::string>{"0", "1", "-1", "13728", "-13728"}));
  // -5 mod p and 7 mod p2 give -5 + p u with ... checked by residues.
  GEN q = int_from_uword(p), qp = Z_mul_uword(p2, q);
  GEN h = int_from_word(-5);
  EXPECT_EQ(Z_incremental_CRT(&h, p2 - 5, q, qp, p2), 1);
  EXPECT_EQ(Z_incremental_CRT(&h, 7, q, qp, p2), 0);
  EXPECT_EQ(Z_mod_word(h, p), p - 5);
  EXPECT_EQ(Z_mod_word(h, p2), 7UL);
  EXPECT_LE(Z_abs_cmp(Z_shift(h, 1), qp), 0);
  // Rational reconstruction: 1/3 mod 101 is 34, and -1 works on m - 1.
  GEN m = int_from_word(101), bnd = int_from_word(7);
  EXPECT_EQ(q_str(Fp_ratlift(int_from_word(34), m, bnd, bnd, nullptr)), "1/3");
  EXPECT_EQ(q_str(Fp_ratlift(int_from_word(-1), m, bnd, bnd, nullptr)), "-1");
  EXPECT_EQ(Fp_ratlift(int_from_word(34), m, bnd, bnd, int_from_word(4)), nullptr);
  EXPECT_VESK_ERROR(matratlift(int_from_word(3), m, bnd, bnd, nullptr), e_TYPE);
  EXPECT_VESK_ERROR(polratlift(int_from_word(3), m, bnd, bnd, nullptr), e_TYPE);
  // Digits.
  EXPECT_EQ(qx_strs(word_to_digitpol(0, 10, 0)), std::vector<std::string>{"0"});
  EXPECT_EQ(qx_strs(word_to_digitpol(1203, 10, 0)),
            (std::vector<std::string>{"3", "0", "2", "1"}));
  EXPECT_EQ(qx_strs(Z_to_digitpol(int_from_str("18446744073709551617"), int_from_word(65536), 0)),
            (std::vector<std::string>{"1", "0", "0", "0", "1"}));
}

TEST_F(Multimodular, ExtendedGcdOverFq) {
  for (const char* ps : {"101", "2305843009213693951"}) {
    GEN p = int_from_str(ps), T = qx_from({"1", "0", "1"}, 1);
    GEN x = alloc_typed(5, t_POL), y = alloc_typed(4, t_POL);
    x[1] = y[1] = (long)sign_field(1);
    x[2] = (long)qx_from({"3", "1"}, 1);
    x[3] = (long)int_from_word(2);
    x[4] = (long)gen_1;
    y[2] = (long)qx_from({"0", "5"}, 1);
    y[3] = (long)gen_1;
    GEN u, v, d = FqX_pextgcd(x, y, T, p, &u, &v);
    GEN s = FqX_plus(FqX_prod(u, x, T, p), FqX_prod(v, y, T, p), T, p);
    EXPECT_EQ(qx_strs(FqX_reduce(s, T, p)).size(), qx_strs(FqX_reduce(d, T, p)).size()) << ps;
    EXPECT_EQ(degpol(d), 0) << ps;
  }
}

TEST_F(Multimodular, LogarithmsOfSizes) {
  EXPECT_EQ(dbl_log2abs(gen_0), -100000.0);
  EXPECT_DOUBLE_EQ(dbl_log2abs(int_from_word(-1024)), 10.0);
  EXPECT_NEAR(dbl_log2abs(int_from_str("340282366920938463463374607431768211456")), 128.0, 1e-12);
  GEN c = make_complex(int_from_word(3), int_from_word(4));
  EXPECT_NEAR(dbl_log2abs(c), std::log2(5.0), 1e-12);
  EXPECT_NEAR(dbl_log2abs(real_from_word(-96, 3)), std::log2(96.0), 1e-12);
  EXPECT_EQ(dbl_log2abs(real_zero_prec(3)), -100000.0);
}

TEST_F(Multimodular, GcdOverANumberField) {
  // K = Q(i), T = Y^2 + 1: gcd((X - i)(X + 2), (X - i)(X - 3)) = X - i.
  GEN T = qx_from({"1", "0", "1"}, 1);
  GEN mi = qx_from({"0", "-1"}, 1);  // -i
  auto lin = [&](GEN c0) {
    GEN z = alloc_typed(4, t_POL);
    z[1] = (long)sign_field(1);
    z[2] = (long)c0;
    z[3] = (long)gen_1;
    return z;
  };
  GEN f = lin(mi);
  GEN P = RgXQX_mul(f, lin(int_from_word(2)), T), Q = RgXQX_mul(f, lin(int_from_word(-3)), T);
  GEN g = nfgcd(P, Q, T, nullptr);
  ASSERT_EQ(degpol(g), 1);
  EXPECT_TRUE(gtestone(comp(g, 3)));
  EXPECT_TRUE(gtestequal(comp(g, 2), mi));
  // Coprime: 1.
  GEN h = nfgcd(lin(int_from_word(2)), lin(int_from_word(5)), T, nullptr);
  EXPECT_EQ(degpol(h), 0);
  EXPECT_EQ(lg(nfgcd(qx_from({}), Q, T, nullptr)), 2);
}
