// The N-1 primality proof: N is prime when, for every prime p of a part F
// of N - 1 with F^2 > N, some a has a^(N-1) = 1 and gcd(a^((N-1)/p) - 1, N)
// = 1 (every prime factor of N is then 1 modulo F).
#include "arith/arith.h"
#include "arith/modular.h"
#include "arith/primality.h"
#include "generic/generic.h"
#include "kernel/kernel.h"
#include "runtime/runtime.h"

namespace vesk {

long Z_lt_1e13(GEN x) {
  long l = lgefint(x);
  if (l <= 3) return 1;
  if (l > 4) return 0;
  // 10^13 = 2328 * 2^32 + 1316134912
  ulong hi = (ulong)x[2], lo = (ulong)x[3];
  return hi < 2328 || (hi == 2328 && lo < 1316134912UL);
}

namespace {

// No prime lacks a witness below this bound unless its least p-th power
// non-residue is enormous; reaching it means the search cannot decide.
constexpr ulong PL_WITNESS_LIMIT = 1UL << 20;

// The witness of p: the first a >= 2 with gcd(a^((N-1)/p) - 1, N) = 1, or
// 0 when some a shows N composite.
ulong pl_witness(GEN N, GEN N1, GEN p) {
  ulong av = avma;
  GEN e = Z_divexact(N1, p), A = alloc_int(3);
  ulong av2 = avma, found = 0;
  for (ulong a = 2; !found; a++, avma = av2) {
    if (a == PL_WITNESS_LIMIT) vesk_error(e_MISC, "no witness found in plisprime");
    word_into_int((long)a, A);
    GEN b = Fp_power(A, e, N);
    if (!Z_equal_sword(1, Fp_power(b, p, N))) break;
    GEN g = Z_gcd(Z_sub_sword(b, 1), N);
    if (Z_equal_sword(1, g)) found = a;
    else if (!Z_equal(g, N)) break;  // a proper factor
  }
  avma = av;
  return found;
}

// The proof of the prime p of N - 1: 1 or 0 (flag 0), else 1, 2 (APRCL) or
// p's own certificate.
GEN pl_proof(GEN p, long flag) {
  if (!flag) return Z_isprime_proof(p) ? gen_1 : gen_0;
  if (Z_lt_1e13(p)) return gen_1;
  if (Z_expo(p) > 250) return aprcl_proves_prime(p) ? gen_2 : gen_0;
  return plisprime(p, flag);
}

}  // namespace

GEN plisprime(GEN N, long flag) {
  ulong av = avma;
  GEN P = nullptr;
  if (typ(N) == t_VEC && lg(N) == 3) {
    P = comp(N, 2);
    N = comp(N, 1);
  }
  if (typ(N) != t_INT) vesk_error(e_ARITH);
  if (debug_level >= 4) err_printf("PL: proving primality of N = %Z\n", N);
  N = Z_abs_copy(N);
  if (Z_cmp_sword(2, N) >= 0) {
    avma = av;
    return Z_equal_sword(2, N) ? gen_1 : gen_0;
  }
  GEN N1 = Z_sub_sword(N, 1);
  if (!P) {
    P = comp(Z_factor_until(N1, Z_sqrtint(N, nullptr)), 1);
    if (debug_level >= 4) err_printf("PL: N-1 factored!\n");
  }
  long l = lg(P);
  GEN C1 = alloc_typed((ulong)l, t_COL), C2 = alloc_typed((ulong)l, t_COL),
      C3 = alloc_typed((ulong)l, t_COL);
  for (long i = 1; i < l; i++) {
    GEN p = comp(P, i);
    ulong a = pl_witness(N, N1, p);
    if (!a) {
      avma = av;
      return gen_0;
    }
    GEN proof = pl_proof(p, flag);
    if (proof == gen_0) vesk_error(e_MISC, "False prime number %Z in plisprime", p);
    compref(C1, i) = p;
    compref(C2, i) = int_from_uword_pos(a);
    compref(C3, i) = proof;
  }
  if (!flag) {
    avma = av;
    return gen_1;
  }
  GEN M = alloc_typed(4, t_MAT);
  compref(M, 1) = C1;
  compref(M, 2) = C2;
  compref(M, 3) = C3;
  return gc_result(av, M);
}

}  // namespace vesk
