// The roots of unity of a number field: the elements of T2 norm n (and no
// others: T2(x) >= n |N(x)|^(2/n) with equality only when every conjugate
// has modulus 1), enumerated on the Gauss form of T2 and tested for the
// exact order w.
#include <cmath>

#include "arith/factoring.h"
#include "kernel/int.h"
#include "kernel/real.h"
#include "linalg/linalg.h"
#include "numberfield/numberfield.h"
#include "polynomials/polynomials.h"

namespace vesk {

namespace {

GEN minus_one(long n) {
  GEN z = zero_col(n);
  z[1] = (long)int_from_word(-1);
  return make_vec2(int_from_word(2), z);
}

bool is_one_col(GEN x) { return gtestone(comp(x, 1)) && vec_tail_is_zero(x); }

// A root of exact order w among the enumerated vectors V, or null.
GEN root_of_order(GEN nf, GEN w, GEN V) {
  GEN primes = comp(Z_factor_full(w), 1);
  bool two_once = Z_valuation(w, gen_2) == 1;
  for (long i = 1; i < lg(V); i++) {
    GEN v = comp(V, i);
    bool ok = true;
    for (long j = 1; ok && j < lg(primes); j++) {
      GEN q = comp(primes, j);
      if (!is_one_col(element_pow(nf, v, gdivexact(w, q)))) continue;
      // v of order w / 2 with w / 2 odd: -v has order w
      if (two_once && Z_equal_sword(2, q)) v = negation(v);
      else ok = false;
    }
    if (ok) return v;
  }
  return nullptr;
}

// The enumeration of the vectors of T2 norm up to n at prec words; null
// when the precision does not suffice.
GEN enumerate_t2(GEN nf, long n, long prec) {
  return with_trap(
      e_PREC,
      [&]() -> GEN {
        GEN q = qf_cholesky_R(nf_get_G(nf), prec);
        if (!q) return nullptr;
        // the roots of unity lie exactly on the bound: a little above it
        // they are met whatever the rounding, and nothing else is
        GEN bound = dbltor((double)n * (1.0 + std::ldexp(1.0, -32)));
        return smallvectors(q, bound, 1000, nullptr);
      },
      []() -> GEN { return nullptr; });
}

constexpr long ROOTSOF1_DOUBLINGS = 10;

}  // namespace

GEN nfrootsof1(GEN nf) {
  ulong av = avma;
  nf = checknf(nf);
  long n = nf_get_degree(nf);
  if (nf_get_r1(nf) > 0) return minus_one(n);
  long prec = nfroots_prec(nf);
  for (long round = 0; round <= ROOTSOF1_DOUBLINGS; round++) {
    GEN res = enumerate_t2(nf, n, prec);
    if (res) {
      GEN m = ground(comp(res, 2));
      if (!Z_equal_sword(n, m)) vesk_error(e_BUG, "rootsof1 (bug1)");
      GEN w = comp(res, 1);
      if (Z_equal_sword(2, w)) return (avma = av, minus_one(n));
      GEN z = root_of_order(nf, w, comp(res, 3));
      if (!z) vesk_error(e_BUG, "rootsof1");
      return gerepile_copy(av, make_vec2(w, z));
    }
    prec = 2 * prec - 2;
    if (debug_level) vesk_warn(e_WARNPREC, "rootsof1", prec);
    nf = nfnewprec_core(nf, prec);
  }
  vesk_error(e_PREC, "rootsof1");
}

}  // namespace vesk
