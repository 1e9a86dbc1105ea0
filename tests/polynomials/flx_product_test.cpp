// Products and squares of word-size polynomials against a convolution over
// Python's integers: the primes and lengths put every product path to work
// (schoolbook with one-word and two-word sums, Karatsuba balanced and not,
// the one-integer product on both sides of its no-carry bound, and the
// transform, its limit lowered so that it takes every length), with zero
// low coefficients that each path strips and restores.
#include "tests/polynomials/modp_helpers.h"

namespace {
#include "tests/polynomials/product_digests.inc"
}

using namespace vesk;
using namespace modptest;

static const ulong kPrimes[8] = {2, 3, 11743, 11777, 46337, 46349, 65521, 4294967291UL};
static const long kLens[7] = {29, 30, 31, 99, 100, 101, 250};

class FlxProduct : public StackTest {};

TEST_F(FlxProduct, TableAgainstConvolution) {
  const long keep = Flx_ntt_limit;
  for (long limit : {keep, 20L})
  for (int ip = 0; ip < 8; ip++) {
    Flx_ntt_limit = limit;
    ulong p = kPrimes[ip];
    for (int ia = 0; ia < 7; ia++)
      for (int ib = 0; ib < 7; ib++) {
        long la = kLens[ia], lb = kLens[ib];
        lcg g(p * 1000003ULL + (uint64_t)la * 1009 + (uint64_t)lb);
        std::vector<ulong> a = random_coeffs(g, la, (la * 7 + lb) % 5, p);
        std::vector<ulong> b = random_coeffs(g, lb, (lb * 3 + la) % 4, p);
        const ulong av = avma;
        GEN x = flx_from(a), y = flx_from(b);
        GEN z = Flx_times(x, y, p);
        EXPECT_EQ(digest(coeffs_of(z)), product_digests[ip][ia][ib])
            << "p=" << p << " la=" << la << " lb=" << lb << " limit=" << limit;
        // Both orders give the same product.
        EXPECT_EQ(coeffs_of(Flx_times(y, x, p)), coeffs_of(z));
        avma = av;
      }
    for (int ia = 0; ia < 7; ia++) {
      long la = kLens[ia];
      lcg g(p * 7919ULL + (uint64_t)la);
      std::vector<ulong> a = random_coeffs(g, la, la % 3, p);
      const ulong av = avma;
      GEN x = flx_from(a);
      EXPECT_EQ(digest(coeffs_of(Flx_square(x, p))), square_digests[ip][ia])
          << "p=" << p << " la=" << la << " limit=" << limit;
      avma = av;
    }
    Flx_ntt_limit = keep;
  }
}
