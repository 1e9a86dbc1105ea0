// Multiplicative functions of integers (Moebius, squarefreeness, the
// numbers of prime divisors, Euler's totient, the number and the power
// sums of the divisors), the list of divisors, the squarefree core and the
// discriminant of the quadratic field of an integer.
#include "arith/arith.h"
#include "arith/factoring.h"
#include "arith/modular.h"
#include "arith/primality.h"
#include "generic/generic.h"
#include "generic/perm.h"
#include "kernel/kernel.h"
#include "polfactor/polfactor.h"
#include "polynomials/polynomials.h"
#include "runtime/runtime.h"

namespace vesk {

namespace {

void check_arith_arg(GEN n) {
  if (typ(n) != t_INT) vesk_error(33);
  if (!sgn(n)) vesk_error(e_MISC, "zero argument in an arithmetic function");
}

// The shared plan: the power of 2, trial division with the driver's bound
// stopping once the cofactor is 1 or a prime, then the pseudoprime test or
// the engine on what is left.  A.power(p, e) returns false when the value
// is settled (a repeated prime for Moebius); A.prime(N) takes a remaining
// prime, A.engine(N) a composite without small factors.  Returns false
// when A settled the value early.
template <class A>
bool mult_walk(GEN n, A& a) {
  GEN N = Z_abs_copy(n);
  long v = Z_lvalrem_raw(N, 2, &N);
  if (v > 0 && !a.power(gen_2, v)) return false;
  N = Z_copy(N);  // divided in place below
  if (Z_equal_sword(1, N)) return true;
  ulong lim = factor_trial_bound(Z_expo(N) + 1);
  prime_walk w = prime_walk_start();
  prime_walk_step(w);
  for (ulong p = prime_walk_step(w); p < lim; p = prime_walk_step(w)) {
    long stop = 0, e = Z_smallpval(N, p, &stop);
    if (e > 0 && !a.power(int_from_uword_pos(p), e)) return false;
    if (stop) {
      if (!Z_equal_sword(1, N)) a.prime(N);
      return true;
    }
  }
  if (psp_test(N)) a.prime(N);
  else a.engine(N);
  return true;
}

struct moebius_acc {
  long s = 1;
  bool power(GEN, long e) {
    if (e >= 2) return false;
    s = -s;
    return true;
  }
  void prime(GEN) { s = -s; }
  void engine(GEN N) { s *= ifac_moebius(N, 0); }
};

struct squarefree_acc {
  long s = 1;
  bool power(GEN, long e) { return e < 2; }
  void prime(GEN) {}
  void engine(GEN N) { s = ifac_issquarefree(N, 0); }
};

struct omega_acc {
  long s = 0;
  bool power(GEN, long) { return ++s; }
  void prime(GEN) { s++; }
  void engine(GEN N) { s += ifac_omega(N, 0); }
};

struct bigomega_acc {
  long s = 0;
  bool power(GEN, long e) {
    s += e;
    return true;
  }
  void prime(GEN) { s++; }
  void engine(GEN N) { s += ifac_bigomega(N, 0); }
};

// The products: f(p, e) for a prime power, g(N) for a remaining prime, and
// the engine's value of a composite.
template <class F, class G, class H>
struct product_acc {
  F f;
  G g;
  H h;
  GEN s = gen_1;
  bool power(GEN p, long e) {
    s = Z_mul(s, f(p, e));
    return true;
  }
  void prime(GEN N) { s = Z_mul(s, g(N)); }
  void engine(GEN N) { s = Z_mul(s, h(N)); }
};

template <class F, class G, class H>
GEN mult_product(GEN n, F f, G g, H h) {
  check_arith_arg(n);
  ulong av = avma;
  product_acc<F, G, H> a{f, g, h};
  mult_walk(n, a);
  return gc_result(av, a.s);
}

template <class A>
long mult_long(GEN n) {
  check_arith_arg(n);
  ulong av = avma;
  A a;
  long r = mult_walk(n, a) ? a.s : 0;
  avma = av;
  return r;
}

}  // namespace

long moebius_int(GEN n) { return mult_long<moebius_acc>(n); }
long omega_int(GEN n) { return mult_long<omega_acc>(n); }
long bigomega_int(GEN n) { return mult_long<bigomega_acc>(n); }

long issquarefree_int(GEN n) {
  if (typ(n) != t_INT) vesk_error(33);
  if (!sgn(n)) return 0;
  return mult_long<squarefree_acc>(n);
}

GEN phi(GEN n) {
  return mult_product(
      n,
      [](GEN p, long e) {
        GEN t = Z_sub_sword(p, 1);
        return e == 1 ? t : Z_mul(t, Z_pow_word(p, (ulong)(e - 1)));
      },
      [](GEN N) { return Z_sub_sword(N, 1); }, [](GEN N) { return ifac_totient(N, 0); });
}

GEN numdiv_int(GEN n) {
  return mult_product(
      n, [](GEN, long e) { return int_from_uword_pos((ulong)e + 1); }, [](GEN) { return gen_2; },
      [](GEN N) { return ifac_numdiv(N, 0); });
}

GEN sigma_int(GEN n) {
  return mult_product(
      n, [](GEN p, long e) { return geometric_sum(p, e); }, [](GEN N) { return Z_add_sword(N, 1); },
      [](GEN N) { return ifac_sumdiv(N, 0); });
}

GEN sigmak_int(GEN x, long k) {
  if (k == 0) return numdiv_int(x);
  long a = k < 0 ? -k : k;
  check_arith_arg(x);
  if (Z_abs_cmp_word(1, x) == 0) return gen_1;
  ulong av = avma;
  GEN s = a == 1 ? sigma_int(x)
                 : mult_product(
                       x, [a](GEN p, long e) { return geometric_sum(Z_pow_word(p, (ulong)a), e); },
                       [a](GEN N) { return Z_add_sword(Z_pow_word(N, (ulong)a), 1); },
                       [a](GEN N) { return ifac_sumdivk(N, a, 0); });
  if (k < 0) s = gquotient(s, Z_pow_word(x, (ulong)a));
  return gc_result(av, s);
}

// The multiplicative commands over vectors.
GEN moebius(GEN x) { return arith_map_long(moebius_int, x, 1); }
GEN omega(GEN x) { return arith_map_long(omega_int, x, 1); }
GEN bigomega(GEN x) { return arith_map_long(bigomega_int, x, 1); }
GEN eulerphi(GEN x) { return arith_apply(phi, x, 1); }
GEN numdiv(GEN x) { return arith_apply(numdiv_int, x, 1); }
static GEN sigmak_gen(GEN x, GEN k) { return sigmak_int(x, int_to_word(k)); }
GEN sigma(GEN x, long k) {
  ulong av = avma;
  return gc_result(av, arith_map_gen(sigmak_gen, x, int_from_word(k)));
}

// Squarefreeness of an integer or of a polynomial (no repeated factor:
// coprime to its derivative).
static long issquarefree_leaf(GEN x) {
  switch (typ(x)) {
    case t_INT:
      return issquarefree_int(x);
    case t_POL: {
      if (gtestzero(x)) return 0;
      ulong av = avma;
      GEN g = gcd(x, deriv(x, -1));
      long r = typ(g) != t_POL || degpol(g) == 0;
      avma = av;
      return r;
    }
    default:
      vesk_error(e_TYPE, "issquarefree");
  }
}
GEN issquarefree(GEN x) { return arith_map_long(issquarefree_leaf, x, 0); }

// ---------------------------------------------------------------------------
// Divisors.

static long int_cmp(GEN x, GEN y) { return Z_cmp(x, y); }

GEN divisors(GEN x) {
  ulong av = avma;
  GEN fa;
  bool integral = true;
  long t = typ(x);
  if (t == t_MAT && lg(x) == 3) {
    fa = x;
    GEN P = comp(x, 1);
    for (long i = 1; i < lg(P); i++)
      if (typ(comp(P, i)) != t_INT) integral = false;
  } else if (t == t_INT) {
    fa = Z_factor_full(x);
  } else if (t == t_VEC || t == t_COL || t == t_MAT) {
    vesk_error(e_TYPE, "divisors");
  } else {
    fa = factor(x);
    integral = false;
  }
  GEN P = comp(fa, 1), E = comp(fa, 2);
  long first = 1, l = lg(P);
  if (integral && l > 1 && gsigne(comp(P, 1)) < 0) first = 2;
  ulong count = 1;
  for (long i = first; i < l; i++) {
    GEN e = comp(E, i);
    if (typ(e) != t_INT || lgefint(e) > 3 || (lgefint(e) == 3 && e[2] < 0)) vesk_error(e_ITOS);
    long ei = int_to_word(e);
    if (ei < 0) vesk_error(e_MISC, "denominators not allowed in divisors");
    uint64_t c = (uint64_t)count * (uint64_t)(ei + 1);
    if (c >= (1UL << 24)) vesk_error(e_MISC, "too many divisors (more than %ld)", 16777214L);
    count = (ulong)c;
  }
  GEN D = alloc_typed(count + 1, t_VEC);
  compref(D, 1) = gen_1;
  long have = 1;
  for (long i = first; i < l; i++) {
    GEN p = comp(P, i);
    long ei = int_to_word(comp(E, i)), start = 1, end = have;
    for (long j = 0; j < ei; j++) {
      for (long d = start; d <= end; d++) compref(D, ++have) = integral ? Z_mul(comp(D, d), p) : gtimes(comp(D, d), p);
      start = end + 1;
      end = have;
    }
  }
  if (integral) D = gen_sort_cmp(D, 0, int_cmp);
  return gc_result(av, D);
}

// ---------------------------------------------------------------------------
// The squarefree core and the discriminant of the quadratic field.

// [c, f] with n = c f^2 and c squarefree.
GEN core2_int(GEN n) {
  ulong av = avma;
  GEN fa = Z_factor_driver(n, nullptr, gen_0, 1, 0), P = comp(fa, 1), E = comp(fa, 2);
  GEN c = gen_1, f = gen_1;
  for (long i = 1; i < lg(P); i++) {
    long e = int_to_word(comp(E, i));
    if (e & 1) c = Z_mul(c, comp(P, i));
    if (e >= 2) f = Z_mul(f, Z_pow_word(comp(P, i), (ulong)(e / 2)));
  }
  return gc_result(av, make_vec2(c, f));
}

GEN core_int(GEN n) {
  ulong av = avma;
  return gc_result(av, comp(core2_int(n), 1));
}

GEN core(GEN n, long flag) { return flag ? core2_int(n) : core_int(n); }

// d mod 4 from the low bits of |d|.
static long mod4(GEN d) {
  long r = (long)((ulong)d[lgefint(d) - 1] & 3);  // d is never 0
  return sgn(d) < 0 && r ? 4 - r : r;
}

GEN coredisc_int(GEN n) {
  ulong av = avma;
  GEN d = core_int(n);
  return mod4(d) == 1 ? d : gc_result(av, Z_shift(d, 2));
}

GEN coredisc2_int(GEN n) {
  ulong av = avma;
  GEN cf = core2_int(n), c = comp(cf, 1), f = comp(cf, 2);
  if (mod4(c) == 1) return cf;
  return gc_result(av, make_vec2(Z_shift(c, 2), gquotient(f, gen_2)));
}

GEN coredisc(GEN n, long flag) { return flag ? coredisc2_int(n) : coredisc_int(n); }

namespace {

// The driver's factorisation of a word, in small-integer vectors; the prime
// powers as a third one when asked.
GEN factor_small_vec(ulong n, bool pows) {
  if (!n) vesk_error(e_MISC, "zero argument in factorint");
  ulong av = avma;
  GEN fa = Z_factor_driver(int_from_uword_pos(n), nullptr, nullptr, 1, 0);
  GEN P = comp(fa, 1), E = comp(fa, 2);
  long l = lg(P);
  GEN p = alloc_typed((ulong)l, t_VECSMALL), e = alloc_typed((ulong)l, t_VECSMALL);
  GEN q = alloc_typed((ulong)l, t_VECSMALL);
  for (long i = 1; i < l; i++) {
    p[i] = (long)int_to_uword(comp(P, i));
    e[i] = (long)int_to_uword(comp(E, i));
    q[i] = (long)W_pow((ulong)p[i], (ulong)e[i]);
  }
  return gc_result(av, pows ? make_vec3(p, e, q) : make_vec2(p, e));
}

}  // namespace

GEN factor_small(ulong n) { return factor_small_vec(n, false); }
GEN factor_small_pow(ulong n) { return factor_small_vec(n, true); }

}  // namespace vesk
