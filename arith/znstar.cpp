// The multiplicative group of Z/NZ: primitive roots modulo a prime, a prime
// power or twice one, the structure of the whole group as cyclic orders
// with generators, and the order of one element.
#include "arith/arith.h"
#include "arith/factoring.h"
#include "arith/modular.h"
#include "generic/generic.h"
#include "kernel/kernel.h"
#include "linalg/linalg.h"
#include "runtime/runtime.h"

namespace vesk {

GEN Fp_primroot(GEN p, GEN L) {
  if (Z_equal_sword(2, p)) return gen_1;
  ulong av = avma;
  if (lgefint(p) == 3) {
    ulong g = Fl_primroot_fact((ulong)p[2], L ? ZV_abs_to_smallvec(L) : nullptr);
    avma = av;
    return int_from_uword_pos(g);
  }
  GEN p1 = Z_sub_sword(p, 1);
  if (!L) L = comp(Z_factor_full(p1), 1);
  long k = lg(L) - 1;
  GEN E = alloc_typed((ulong)k + 1, t_VEC);
  for (long i = 1; i <= k; i++) compref(E, i) = Z_divexact(p1, comp(L, i));
  long buf[3];
  for (long g = 2;; g++) {
    ulong av2 = avma;
    GEN G = int_in_frame(g, buf);
    bool ok = Z_equal_sword(1, Z_gcd(G, p));
    for (long i = k; ok && i >= 1; i--) ok = !Z_equal_sword(1, Fp_power(G, comp(E, i), p));
    avma = av2;
    if (ok) {
      avma = av;
      return int_from_uword_pos((ulong)g);
    }
  }
}

GEN Zp_primroot(GEN p, long e) {
  if (Z_equal_sword(2, p)) {
    if (e > 2) vesk_error(e_MISC, "primitive root mod 2^%ld does not exist", e);
    return e == 1 ? gen_1 : int_from_uword_pos(3);
  }
  ulong av = avma;
  GEN g = Fp_primroot(p, nullptr);
  // A root modulo p whose (p-1)-th power is 1 modulo p^2 fails modulo p^2;
  // g + p then generates modulo every power of p.
  if (e > 1 && Z_equal_sword(1, Fp_power(g, Z_sub_sword(p, 1), Z_sqr(p)))) g = Z_add(g, p);
  return gerepile_int(av, g);
}

GEN primroot(GEN n) {
  if (typ(n) != t_INT) vesk_error(33);
  if (!sgn(n)) vesk_error(e_MISC, "zero modulus in znprimroot");
  ulong av = avma;
  GEN N = Z_abs_copy(n);
  if (Z_equal_sword(1, N)) return make_intmod(gen_0, N);
  switch (Z_mod_word(N, 4)) {
    case 0:
      if (!Z_equal_sword(4, N)) vesk_error(e_MISC, "primitive root mod %Z does not exist", N);
      return make_intmod(int_from_uword_pos(3), N);
    case 2: {
      GEN h = Z_shift(N, -1);
      GEN g = comp(primroot(h), 2);
      if (!Z_mod_word(g, 2)) g = Z_add(g, h);
      return gc_result(av, make_intmod(g, N));
    }
    default: {
      GEN F = Z_factor_full(N);
      if (lg(comp(F, 1)) != 2) vesk_error(e_MISC, "primitive root mod %Z does not exist", N);
      GEN g = Zp_primroot(comp(comp(F, 1), 1), int_to_word(comp(comp(F, 2), 1)));
      return gc_result(av, make_intmod(g, N));
    }
  }
}

GEN znprimroot(GEN n) { return arith_apply(primroot, n, 1); }

namespace {

// The cyclic components of (Z/NZ)* before they are combined: one per odd
// prime power, none, one or two for the power of 2; orders and generators
// modulo the prime power, lifted to N afterwards.
struct components {
  GEN cyc, gen, mod;
  long n;
  void add(GEN order, GEN g, GEN q) {
    ++n;
    compref(cyc, n) = order;
    compref(gen, n) = g;
    compref(mod, n) = q;
  }
};

// The residue that is g modulo q and 1 modulo N/q.
GEN lift_generator(GEN g, GEN q, GEN N) {
  GEN r = Z_divexact(N, q);
  if (Z_equal_sword(1, r)) return Z_mod(g, N);
  GEN u = Fp_invert(Z_mod(q, r), r);
  return Z_mod(Z_add(g, Z_mul(Z_mul(Z_sword_sub(1, g), u), q)), N);
}

// Rewrites the components so that each order is a multiple of the next:
// two components of orders m and n become lcm(m, n) and gcd(m, n) through
// a unimodular change of generators.
void normalize_components(GEN cyc, GEN gen, long k, GEN N) {
  for (long j = k; j >= 2; j--)
    for (long i = j - 1; i >= 1; i--) {
      GEN ci = comp(cyc, i), cj = comp(cyc, j);
      if (!sgn(Z_mod(ci, cj))) continue;
      GEN u, v, d = bezout(cj, ci, &u, &v);
      GEN c = Z_divexact(ci, d);
      compref(cyc, i) = Z_mul(cj, c);
      compref(cyc, j) = d;
      GEN gi = Fp_mul(comp(gen, i), Fp_invert(comp(gen, j), N), N);
      compref(gen, i) = gi;
      compref(gen, j) = Fp_mul(comp(gen, j), Fp_power(gi, Z_mul(v, c), N), N);
    }
}

// The product of the leading components other than 1, and through n their
// number plus one (the length of the vector cut to them).
GEN cyc_order_nontrivial(GEN cyc, long* n) {
  GEN h = gen_1;
  long i = 1, l = lg(cyc);
  for (; i < l && !Z_equal_sword(1, comp(cyc, i)); i++) h = Z_mul(h, comp(cyc, i));
  *n = i;
  return h;
}

GEN cut_vec(GEN v, long l) {
  GEN w = alloc_typed((ulong)l, t_VEC);
  for (long i = 1; i < l; i++) w[i] = v[i];
  return w;
}

}  // namespace

GEN znstar(GEN n) {
  if (typ(n) != t_INT) vesk_error(33);
  if (!sgn(n)) return make_vec3(int_from_uword_pos(2), make_vec_small1(2), make_vec_small1(-1));
  if (Z_abs_cmp_word(2, n) >= 0) return make_vec3(gen_1, alloc_typed(1, t_VEC), alloc_typed(1, t_VEC));
  ulong av = avma;
  GEN N = Z_abs_copy(n), F = Z_factor_full(N), P = comp(F, 1), Ex = comp(F, 2);
  long l = lg(P);
  components c{alloc_typed((ulong)l + 1, t_VEC), alloc_typed((ulong)l + 1, t_VEC),
               alloc_typed((ulong)l + 1, t_VEC), 0};
  long i = 1;
  if (Z_equal_sword(2, comp(P, 1))) {
    long e = int_to_word(comp(Ex, 1));
    i = 2;
    if (e == 2) c.add(gen_2, int_from_uword_pos(3), int_from_uword_pos(4));
    else if (e >= 3) {
      GEN q = Z_pow2(e);
      c.add(Z_pow2(e - 2), int_from_uword_pos(5), q);
      c.add(gen_2, Z_sub_sword(Z_pow2(e - 1), 1), q);
    }
  }
  for (; i < l; i++) {
    GEN p = comp(P, i);
    long e = int_to_word(comp(Ex, i));
    GEN pe1 = e > 1 ? Z_pow_word(p, (ulong)(e - 1)) : gen_1;
    c.add(Z_mul(pe1, Z_sub_sword(p, 1)), Zp_primroot(p, e), Z_mul(pe1, p));
  }
  for (long j = 1; j <= c.n; j++) compref(c.gen, j) = lift_generator(comp(c.gen, j), comp(c.mod, j), N);
  normalize_components(c.cyc, c.gen, c.n, N);
  long k;
  GEN h = cyc_order_nontrivial(cut_vec(c.cyc, c.n + 1), &k);
  GEN cyc = cut_vec(c.cyc, k), gen = cut_vec(c.gen, k);
  for (long j = 1; j < k; j++) compref(gen, j) = make_intmod(comp(gen, j), N);
  return gerepile_copy(av, make_vec3(h, cyc, gen));
}

GEN znorder(GEN x, GEN o) {
  if (typ(x) != t_INTMOD || !Z_equal_sword(1, Z_gcd(comp(x, 2), comp(x, 1))))
    vesk_error(e_MISC, "not an element of (Z/nZ)* in order");
  ulong av = avma;
  GEN N = comp(x, 1), a = comp(x, 2);
  if (!o) o = phi(N);
  else if (typ(o) != t_INT) vesk_error(33);
  // o must be a multiple of the order: the search only removes its primes
  else if (sgn(o) <= 0 || Z_cmp(Fp_power(a, o, N), Z_mod(gen_1, N)))
    vesk_error(e_CONSIST, "znorder");
  GEN F = Z_factor_full(o), P = comp(F, 1), E = comp(F, 2);
  for (long i = lg(P) - 1; i >= 1; i--) {
    GEN p = comp(P, i);
    for (long e = int_to_word(comp(E, i)); e > 0; e--) {
      GEN t = Z_divexact(o, p);
      if (!Z_equal_sword(1, Fp_power(a, t, N))) break;
      o = t;
    }
  }
  return gerepile_int(av, Z_copy(o));
}

GEN order(GEN x) { return znorder(x, nullptr); }

}  // namespace vesk
