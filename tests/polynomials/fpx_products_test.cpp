// Products of integer polynomials through the packing into one integer,
// against the product on the coefficients; products of 2 x 2 matrices by
// shared transforms: the integer kernel's against sums of plain products,
// and the half-gcd over Z/pZ that uses them against the plain Euclidean
// loop.
#include "tests/polynomials/rgx_helpers.h"

#include <climits>
#include <string>

#include "kernel/kernel_local.h"
#include "polynomials/modp.h"

namespace polytest {
namespace {

using namespace vesk;

struct lcg {
  unsigned long s;
  ulong word() {
    s = s * 1103515245UL + 12345UL;
    ulong hi = (ulong)(s >> 8);
    s = s * 1103515245UL + 12345UL;
    return (hi << 16) ^ (ulong)(s >> 8);
  }
  long next(long lo, long hi) { return lo + (long)(word() % (ulong)(hi - lo + 1)); }
};

// An integer of n limbs, the most significant first (nonzero when n > 0);
// all limbs 2^32 - 1 when full, for the longest carries.
GEN limbs_int(lcg& g, long n, bool full) {
  if (!n) return gen_0;
  GEN z = alloc_int((ulong)n + 2);
  z[1] = (long)(sign_field(1) | (ulong)(n + 2));
  for (long i = 0; i < n; i++) z[i + 2] = (long)(full ? ~0UL : g.word());
  if (!z[2]) z[2] = 1;
  return z;
}

// A polynomial of n coefficients of exactly `bits` bits (all ones when
// full: the largest sums in every slot).
GEN bits_pol(lcg& g, long n, long bits, bool full) {
  GEN z = alloc_typed((ulong)n + 2, t_POL);
  z[1] = (long)sign_field(1);
  GEN top = Z_pow2(bits - 1);
  for (long i = 0; i < n; i++)
    z[i + 2] = (long)(full ? Z_sub(Z_pow2(bits), gen_1) : Z_add(top, Z_mod(Z_mul_uwords(g.word(), g.word()), top)));
  return z;
}

class KroneckerProduct : public StackTest {};

// With a negative coefficient the product runs on the coefficients: the
// packed product of (a, b) must be minus that of (-a, b).  The slot width
// follows the bit lengths, so sizes next to limb boundaries matter most.
TEST_F(KroneckerProduct, MatchesProductOnCoefficients) {
  struct shape {
    long na, nb, ba, bb;
  } shapes[] = {{1, 1, 1, 1},     {2, 3, 31, 33},   {7, 5, 32, 32},   {300, 299, 63, 64},
                {300, 2, 200, 200}, {64, 64, 224, 1}, {1000, 1000, 100, 100}};
  lcg g{99};
  GEN minus1 = Z(-1);
  for (const auto& sh : shapes)
    for (bool full : {false, true}) {
      const ulong av = avma;
      GEN a = bits_pol(g, sh.na, sh.ba, full), b = bits_pol(g, sh.nb, sh.bb, full);
      GEN want = ZX_scale(ZX_prod(ZX_scale(a, minus1), b), minus1);
      EXPECT_TRUE(gtestequal(ZX_prod(a, b), want))
          << sh.na << " x " << sh.nb << " coefficients of " << sh.ba << " and " << sh.bb << " bits, full " << full;
      avma = av;
    }
}

class Mat2Ntt : public StackTest {};

TEST_F(Mat2Ntt, MatchesSumsOfProducts) {
  struct shape {
    long k;
    long na[4], nb[4];
    bool full;
  } shapes[] = {
      {1, {1, 1, 1, 1}, {1, 1}, false},                // single limbs
      {2, {3, 0, 0, 3}, {5, 0, 0, 5}, false},          // zero entries: diagonal matrices
      {1, {0, 0, 7, 0}, {4, 9}, false},                // a row of zeros
      {2, {300, 280, 301, 1}, {1000, 999, 2, 640}, false},
      {1, {5000, 4999, 3000, 17}, {9000, 8999}, false},
      {2, {2048, 2048, 2048, 2048}, {2048, 2048, 2048, 2048}, true},  // every limb 2^32 - 1
      {1, {1, 4096, 4095, 1}, {4096, 1}, true},
      {1, {68, 590, 75, 595}, {1, 0}, false},  // a matrix applied to (1, 0)
  };
  lcg g{12345};
  for (const auto& sh : shapes) {
    const ulong av = avma;
    GEN A[4], B[4];
    for (long i = 0; i < 4; i++) A[i] = limbs_int(g, sh.na[i], sh.full);
    for (long i = 0; i < 2 * sh.k; i++) B[i] = limbs_int(g, sh.nb[i], sh.full);
    GEN want[4];
    long nc = 1;
    for (long i = 0; i < 2; i++)
      for (long j = 0; j < sh.k; j++) {
        want[i * sh.k + j] = Z_add(Z_mul(A[2 * i], B[j]), Z_mul(A[2 * i + 1], B[sh.k + j]));
        long l = lgefint(want[i * sh.k + j]) - 2;
        if (l > nc) nc = l;
      }
    nc += 2;  // room above the longest entry must come out as zeros
    const ulong* pa[4];
    const ulong* pb[4];
    long la[4], lb[4];
    for (long i = 0; i < 4; i++) {
      la[i] = sh.na[i];
      pa[i] = la[i] ? LIMBS(A[i]) : nullptr;
    }
    for (long i = 0; i < 2 * sh.k; i++) {
      lb[i] = sh.nb[i];
      pb[i] = lb[i] ? LIMBS(B[i]) : nullptr;
    }
    GEN got[4];
    ulong* out[4];
    for (long o = 0; o < 2 * sh.k; o++) {
      got[o] = alloc_int((ulong)nc + 2);
      got[o][1] = (long)(sign_field(1) | (ulong)(nc + 2));
      out[o] = LIMBS(got[o]);
    }
    L_mat2_mul_ntt(out, nc, pa, la, pb, lb, sh.k);
    for (long o = 0; o < 2 * sh.k; o++)
      EXPECT_EQ(Z_cmp(Z_normalize(got[o], 0), want[o]), 0)
          << "k = " << sh.k << ", entry " << o << ", first lengths " << sh.na[0] << " " << sh.nb[0];
    avma = av;
  }
}

// The half-gcd with every matrix product through the shared transforms
// (FpX_mat2_limit lowered to one limb, so that constants and zero entries
// take it too) gives the plain loop's gcd and extended gcd, object for
// object, for primes of two to seven words.
TEST_F(Mat2Ntt, HalfGcdWithSharedTransformsMatchesPlainLoop) {
  GEN moduli[] = {gminus(gpow_int1(Z(2), 61), Z(1)), gminus(gpow_int1(Z(2), 89), Z(1)),
                  gplus(gpow_int1(Z(2), 127), Z(45)),  // prime
                  testsupport::int_from_dec("1606938044258990275541962092341162602522202993782792835301611")};
  lcg g{4242};
  long keep_limit = RgX_intmod_limit, keep_hgcd = FpX_hgcd_limit, keep_mat2 = FpX_mat2_limit;
  RgX_intmod_limit = 2;
  for (GEN p : moduli) {
    auto random_modpol = [&](long d) {
      GEN z = alloc_typed((ulong)d + 3, t_POL);
      z[1] = (long)sign_field(1);
      for (long i = 0; i <= d; i++) {
        // now and then small coefficients, whose cancellations make gaps
        GEN c = g.next(0, 3) ? gtimes(Z(g.next(0, 1 << 30)), Z(g.next(0, 1 << 30))) : Z(g.next(0, 2));
        z[i + 2] = (long)make_intmod(Z_mod(c, p), p);
      }
      if (gtestzero(comp(z, d + 2))) z[d + 2] = (long)make_intmod(gen_1, p);
      return z;
    };
    for (long t = 0; t < 8; t++) {
      ulong av = avma;
      long da = g.next(60, 300), db = t % 4 == 3 ? da : g.next(30, da);
      GEN a = random_modpol(da), b = random_modpol(db);
      if (t % 4 == 1) {  // a common factor
        GEN c = random_modpol(g.next(1, 100));
        a = gtimes(a, c);
        b = gtimes(b, c);
      } else if (t % 4 == 2) {  // b divides a
        a = gtimes(a, b);
      }
      FpX_hgcd_limit = LONG_MAX;
      std::string plain = testsupport::text_of(bezout_vec(a, b)), plain_gcd = testsupport::text_of(gcd(a, b));
      FpX_hgcd_limit = 4;
      FpX_mat2_limit = 1;
      std::string shared = testsupport::text_of(bezout_vec(a, b)), shared_gcd = testsupport::text_of(gcd(a, b));
      FpX_hgcd_limit = keep_hgcd;
      FpX_mat2_limit = keep_mat2;
      ASSERT_TRUE(shared == plain) << "p = " << testsupport::text_of(p) << ", case " << t;
      ASSERT_TRUE(shared_gcd == plain_gcd) << "p = " << testsupport::text_of(p) << ", case " << t;
      avma = av;
    }
  }
  RgX_intmod_limit = keep_limit;
  FpX_hgcd_limit = keep_hgcd;
  FpX_mat2_limit = keep_mat2;
}

}  // namespace
}  // namespace polytest
