// Discrete logarithms in finite fields F_q^*, q = p^deg T: every element of
// small fields against the powers of a generator, random powers in larger
// ones, elements of the prime field, and the refusals.
#include <string>

#include "arith/factoring.h"
#include "ideals/ideals.h"
#include "interpreter/interpreter.h"
#include "kernel/int.h"
#include "polfactor/polfactor.h"
#include "polynomials/modp.h"
#include "tests/support/support.h"

namespace {

using namespace vesk;
using testsupport::StackTest;
using testsupport::text_of;

GEN wq(const char* s) { return eval_filtered(s); }

// g generates F_q^* when g^((q-1)/l) is not 1 for every prime l of q - 1.
bool is_generator(GEN g, GEN T, GEN p, GEN qm1) {
  GEN P = comp(Z_factor_full(qm1), 1);
  for (long i = 1; i < lg(P); i++) {
    GEN y = Fq_power(g, Z_divexact(qm1, comp(P, i)), T, p);
    if (gtestequal(y, gen_1) || (typ(y) == t_POL && lg(y) == 3 && gtestequal(comp(y, 2), gen_1))) return false;
  }
  return true;
}

// x + c and x^2 + c in turn (FpX_add_const works in place: on copies).
GEN find_generator(GEN T, GEN p, GEN qm1) {
  long v = varn(T);
  for (long c = 0; c < 1000; c++) {
    GEN g = FpX_add_const(gdup(pol_x(v)), Z_mod(int_from_word(c), p), p);
    if (is_generator(g, T, p, qm1)) return g;
    g = FpX_add_const(FpX_square(pol_x(v), p), Z_mod(int_from_word(c), p), p);
    g = FpX_euclid(g, T, p, DIV_REM);
    if (degpol(g) > 0 && is_generator(g, T, p, qm1)) return g;
  }
  return nullptr;
}

bool fq_same(GEN a, GEN b) {
  auto cst = [](GEN x) { return typ(x) == t_INT ? x : (lg(x) == 2 ? gen_0 : (lg(x) == 3 ? comp(x, 2) : nullptr)); };
  GEN ca = cst(a), cb = cst(b);
  if (ca || cb) return ca && cb && !Z_cmp(ca, cb);
  return gtestequal(a, b);
}

struct Field {
  long p;
  const char* T;
};

using FfieldLogTest = StackTest;

TEST_F(FfieldLogTest, EveryElementOfSmallFields) {
  const Field fields[] = {{3, "x^2+1"}, {5, "x^3+x+1"}, {2, "x^4+x+1"}, {7, "x^2+1"}, {2, "x^3+x+1"}};
  for (auto& f : fields) {
    GEN p = int_from_word(f.p), T = wq(f.T);
    GEN qm1 = Z_sub_sword(Z_pow_word(p, (ulong)degpol(T)), 1);
    GEN g = find_generator(T, p, qm1);
    ASSERT_TRUE(g != nullptr) << f.T;
    long q1 = int_to_word(qm1);
    GEN a = pol_1(varn(T));
    for (long n = 0; n < q1; n++) {
      GEN z = ffield_PHlog(a, g, T, p);
      EXPECT_EQ(int_to_word(z), n) << f.p << " " << f.T << " " << text_of(a);
      a = FpXQ_mul(a, g, T, p);
    }
  }
}

TEST_F(FfieldLogTest, RandomPowersInLargerFields) {
  const Field fields[] = {{101, "x^2+2"}, {10007, "x^2+1"}, {1009, "x^3+x+9"}, {65537, "x^2+3"}};
  for (auto& f : fields) {
    GEN p = int_from_word(f.p), T = wq(f.T);
    // The test polynomials must be irreducible modulo p.
    ASSERT_EQ(lg(comp(FpX_factorization(T, p), 1)), 2) << f.T;
    GEN qm1 = Z_sub_sword(Z_pow_word(p, (ulong)degpol(T)), 1);
    GEN g = find_generator(T, p, qm1);
    ASSERT_TRUE(g != nullptr);
    for (long t = 1; t <= 12; t++) {
      GEN n = Z_mod(Z_mul_sword(t * 7919 + 13, Z_add_sword(qm1, 977)), qm1);
      GEN a = Fq_power(g, n, T, p);
      GEN z = ffield_PHlog(a, g, T, p);
      EXPECT_EQ(text_of(z), text_of(n)) << f.p << " " << f.T;
    }
    // Elements of F_p given as integers.
    for (long c : {1L, 2L, f.p - 1, f.p - 3}) {
      GEN a = int_from_word(c);
      GEN z = ffield_PHlog(a, g, T, p);
      EXPECT_TRUE(fq_same(Fq_power(g, z, T, p), a)) << c;
      EXPECT_LT(Z_cmp(z, qm1), 0);
    }
  }
}

TEST_F(FfieldLogTest, PrimeFieldAndRefusals) {
  GEN p = int_from_word(10007);
  for (long c : {1L, 2L, 5L, 10006L, 1234L})
    EXPECT_EQ(text_of(ffield_PHlog(int_from_word(c), int_from_word(5), nullptr, p)),
              text_of(znlog(int_from_word(c), wq("Mod(5, 10007)"))));
  EXPECT_EQ(text_of(ffield_PHlog(int_from_word(1), gen_1, nullptr, gen_2)), "0");
  EXPECT_VESK_ERROR(ffield_PHlog(gen_0, gen_1, nullptr, gen_2), e_MISC);
  GEN T = wq("x^2+1"), p3 = int_from_word(3);
  EXPECT_VESK_ERROR(ffield_PHlog(gen_0, wq("x+1"), T, p3), e_MISC);
  EXPECT_VESK_ERROR(ffield_PHlog(wq("3*x+3"), wq("x+1"), T, p3), e_MISC);
  // x has order 4 in F_9^*: x + 1 (a generator) is not one of its powers.
  EXPECT_VESK_ERROR(ffield_PHlog(wq("x+1"), wq("x"), T, p3), e_MISC);
}

}  // namespace
