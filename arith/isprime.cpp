// The primality commands: proved primes (the N-1 proof, or APRCL when N - 1
// is too hard to factor), probable primes, the next and the previous prime
// of integers and vectors; and fundamental discriminants.
#include "arith/arith.h"
#include "arith/factoring.h"
#include "arith/modular.h"
#include "arith/primality.h"
#include "generic/generic.h"
#include "kernel/kernel.h"
#include "runtime/runtime.h"

namespace vesk {

// N - 1 is split by trial division over the whole table.  When the part
// left over, P^a, is below the square root of N, the primes found already
// prove N; else a probable prime P completes them; else APRCL decides.
long Z_isprime_proof(GEN N) {
  if (Z_lt_1e13(N)) return 1;
  ulong av = avma;
  GEN F = Z_factor_bound(Z_sub_sword(N, 1), 0), P = comp(F, 1), E = comp(F, 2);
  long l = lg(P);
  GEN last = comp(P, l - 1), used;
  GEN big = Z_sqr(Z_pow_word(last, (ulong)int_to_word(comp(E, l - 1))));
  if (Z_cmp(big, N) < 0) {
    used = alloc_typed((ulong)l - 1, t_VEC);
    for (long i = 1; i < l - 1; i++) used[i] = P[i];
  } else if (psp_test(last)) {
    used = P;
  } else {
    long r = aprcl_proves_prime(N);
    avma = av;
    return r;
  }
  long r = plisprime(make_vec2(N, used), 0) == gen_1;
  avma = av;
  return r;
}

long Z_isprime_full(GEN x) { return psp_test(x) && Z_isprime_proof(x); }

namespace {

// The N-1 certificate of a probable prime, 0 for anything else (negative
// numbers included: the certificate of |x| would prove the wrong number).
GEN isprime_certificate(GEN x) { return psp_test(x) ? plisprime(x, 1) : gen_0; }

long miller_rabin_count(GEN x, GEN k) { return miller_rabin_test(x, int_to_word(k)); }

long miller_rabin_once(GEN x) { return miller_rabin_test(x, 1); }

}  // namespace

GEN gisprime(GEN x, long flag) {
  switch (flag) {
    case 0: return arith_map_long(Z_isprime_full, x, 1);
    case 1: return arith_apply(isprime_certificate, x, 1);
    case 2: return arith_map_long(aprcl_proves_prime, x, 1);
    default: vesk_error(e_FLAG, "gisprime");
  }
}

// A count of random bases below 1 would test nothing and call every odd
// number prime; it selects the probable-prime test of count 0 instead.
GEN ispseudoprime(GEN x, long n) {
  if (n <= 0) return arith_map_long(psp_test, x, 1);
  ulong av = avma;
  return gc_result(av, arith_map_bool(miller_rabin_count, x, int_from_word(n)));
}

GEN ispsp(GEN x) { return arith_map_long(miller_rabin_once, x, 1); }

GEN nextprime_vec(GEN x) { return arith_apply(nextprime, x, 0); }

GEN precprime(GEN x) { return arith_apply(prime_before, x, 0); }

// x = d or 4d with the residue of d modulo 4 read with its sign: 1 for d
// itself, 2 or 3 for 4d; a square factor other than 4 rules x out.
long isfundamental_int(GEN x) {
  if (!sgn(x)) return 0;
  ulong r = Z_mod_word(x, 16);
  if (!r) return 0;
  if (!(r & 3)) {
    ulong av = avma;
    GEN m = Z_shift(x, -2);
    long ok = Z_mod_word(m, 4) != 1 && issquarefree_int(m);
    avma = av;
    return ok;
  }
  if ((r & 3) != 1) return 0;
  if (Z_abs_cmp_word(2, x) >= 0) return 1;
  return issquarefree_int(x);
}

GEN isfundamental(GEN x) { return arith_map_long(isfundamental_int, x, 1); }

namespace {

// The product of the primes of odd exponent of the nonzero integer x (-1
// counted for a negative x), multiplied into d.
GEN odd_exponent_part(GEN x, GEN d) {
  if (Z_abs_equal_word(1, x)) return sgn(x) < 0 ? Z_neg_copy(d) : d;
  GEN F = Z_factor_full(x), P = comp(F, 1), E = comp(F, 2);
  for (long i = 1; i < lg(P); i++)
    if (Z_mod_word(comp(E, i), 2)) d = Z_mul(d, comp(P, i));
  return d;
}

}  // namespace

GEN quaddisc(GEN x) {
  long t = typ(x);
  if (t != t_INT && t != t_FRAC) vesk_error(33);
  if (t == t_INT && !sgn(x)) return gen_0;
  ulong av = avma;
  GEN d = t == t_INT ? odd_exponent_part(x, gen_1)
                     : odd_exponent_part(comp(x, 2), odd_exponent_part(comp(x, 1), gen_1));
  ulong r = Z_mod_word(d, 4);
  return gerepile_int(av, r <= 1 ? d : Z_shift(d, 2));
}

}  // namespace vesk
