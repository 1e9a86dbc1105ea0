// Primitive roots of multi-limb primes and of prime powers, and the texts
// of the group errors.  The structure of (Z/NZ)* and element orders are
// compared with independent answers by the oracle of the WQ commands.
#include <gtest/gtest.h>

#include <string>

#include "arith/arith.h"
#include "generic/generic.h"
#include "kernel/kernel.h"
#include "runtime/runtime.h"
#include "tests/support/support.h"

using namespace vesk;
using testsupport::int_from_dec;
using testsupport::int_to_dec;

namespace {

struct Groups : testsupport::StackTest {};

GEN dec_vec(std::initializer_list<const char*> xs) {
  GEN v = alloc_typed(xs.size() + 1, t_VEC);
  long i = 1;
  for (const char* x : xs) compref(v, i++) = int_from_dec(x);
  return v;
}

// Smallest primitive roots from sympy; the primes of p - 1 given or found.
TEST_F(Groups, PrimitiveRootsModuloPrimes) {
  const struct {
    const char* p;
    long root;
  } cases[] = {{"2", 1}, {"3", 2}, {"40487", 5}, {"4294967291", 2},
               {"4294967311", 3}, {"100000000000000000039", 3}, {"18446744073709551629", 2}};
  for (const auto& c : cases) EXPECT_EQ(int_to_dec(Fp_primroot_auto(int_from_dec(c.p))), std::to_string(c.root)) << c.p;
  EXPECT_EQ(int_to_dec(Fp_primroot(int_from_dec("4294967311"), dec_vec({"2", "3", "5", "131", "364289"}))), "3");
  EXPECT_EQ(int_to_dec(Fp_primroot(int_from_dec("40487"), dec_vec({"2", "31", "653"}))), "5");
  EXPECT_EQ(int_to_dec(Fp_primroot(int_from_dec("18446744073709551629"), dec_vec({"2", "7", "658812288346769701"}))), "2");
}

// 5 generates modulo 40487 but 5^40486 = 1 modulo 40487^2 (Python), so the
// root modulo its powers is 5 + 40487.
TEST_F(Groups, PrimitiveRootsModuloPrimePowers) {
  const struct {
    const char* p;
    long e;
    const char* root;
  } cases[] = {{"2", 1, "1"}, {"2", 2, "3"}, {"3", 4, "2"}, {"40487", 1, "5"}, {"40487", 2, "40492"}, {"40487", 3, "40492"},
               {"4294967311", 2, "3"}};
  for (const auto& c : cases) EXPECT_EQ(int_to_dec(Zp_primroot(int_from_dec(c.p), c.e)), c.root) << c.p << "^" << c.e;
  EXPECT_VESK_ERROR(Zp_primroot(gen_2, 3), e_MISC);
}

TEST_F(Groups, ErrorTexts) {
  const struct {
    void (*f)();
    const char* text;
  } cases[] = {
      {[] { primroot(int_from_word(8)); }, "primitive root mod 8 does not exist"},
      {[] { primroot(int_from_word(-45)); }, "primitive root mod 45 does not exist"},
      {[] { primroot(gen_0); }, "zero modulus in znprimroot"},
      {[] { Zp_primroot(gen_2, 5); }, "primitive root mod 2^5 does not exist"},
      {[] { znorder(make_intmod(int_from_word(2), int_from_word(8)), nullptr); }, "not an element of (Z/nZ)* in order"},
      {[] { znorder(int_from_word(2), nullptr); }, "not an element of (Z/nZ)* in order"},
  };
  for (const auto& c : cases) {
    std::string out = testsupport::error_output(c.f);
    EXPECT_NE(out.find(c.text), std::string::npos) << out;
  }
}

}  // namespace

// A given order must be a positive multiple of the element's order: the
// search only removes primes from it.
TEST(Znorder, GivenOrderMustBeAMultiple) {
  for (const char* t : {"znorder(Mod(3,7),-1)", "znorder(Mod(3,7),0)", "znorder(Mod(3,7),4)", "znorder(Mod(2,7),-6)"})
    EXPECT_EQ(testsupport::eval_text(t), "error 21") << t;
  EXPECT_EQ(testsupport::eval_text("[znorder(Mod(3,7),12), znorder(Mod(2,7),6), znorder(Mod(1,1),1), znorder(Mod(3,7))]"),
            "[6, 3, 1, 6]");
}
