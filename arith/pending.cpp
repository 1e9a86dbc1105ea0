// TEMPORARY weak stand-ins for the factoring driver and the primality
// proofs, until they land: the cases that need neither the factoring engine
// nor APRCL, error 16 naming the routine for everything else.  A strong
// definition elsewhere replaces each of them.
#include "arith/arith.h"
#include "arith/primality.h"
#include "generic/generic.h"
#include "kernel/kernel.h"
#include "runtime/runtime.h"

namespace vesk {

#define WEAK __attribute__((weak))

[[noreturn]] static void missing(const char* name) {
  error_context = name;
  vesk_error(e_ARCH);
}

// Trial division by the prime table; what is left must be a probable prime
// or at most B.
WEAK GEN Z_factor_until(GEN n, GEN B) {
  ulong av = avma;
  GEN N = Z_abs_copy(n), P = alloc_typed(64, t_COL), E = alloc_typed(64, t_COL);
  long k = 0, v = Z_lvalrem_raw(N, 2, &N);
  auto record = [&](GEN p, long e) {
    if (++k == 64) missing("Z_factor_until");
    compref(P, k) = p;
    compref(E, k) = int_from_uword_pos((ulong)e);
  };
  if (v > 0) record(gen_2, v);
  N = Z_copy(N);  // divided in place below
  long b = Z_expo(N) + 1;
  ulong lim = b <= 32 ? 16384 : b <= 512 ? (ulong)(b - 16) * 1024 : 524288;
  if (lim > maxprime) lim = maxprime;
  bool done = Z_equal_sword(1, N);
  prime_walk w = prime_walk_start();
  prime_walk_step(w);
  for (ulong p = prime_walk_step(w); !done && p < lim; p = prime_walk_step(w)) {
    long stop = 0;
    long e = Z_smallpval(N, p, &stop);
    if (e > 0) record(int_from_uword_pos(p), e);
    if (stop) {
      if (!Z_equal_sword(1, N)) record(Z_copy(N), 1);
      done = true;
    }
  }
  if (!done && psp_test(N)) record(Z_copy(N), 1);
  else if (!done && Z_cmp(N, B) > 0) missing("Z_factor_until");
  set_lg(P, (ulong)k + 1);
  set_lg(E, (ulong)k + 1);
  GEN M = alloc_typed(3, t_MAT);
  compref(M, 1) = P;
  compref(M, 2) = E;
  return gc_result(av, M);
}

WEAK long Z_isprime_proof(GEN x) {
  if (Z_lt_1e13(x)) return 1;
  return plisprime(x, 0) == gen_1;
}

WEAK long aprcl_proves_prime(GEN) { missing("aprcl"); }

}  // namespace vesk
