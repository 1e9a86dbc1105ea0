// Residues with a common modulus, fractions and p-adic numbers: the kernels
// that bring sums, products and quotients of these types back to canonical
// form.
#include <cstring>

#include "arith/modular.h"
#include "generic/generic_local.h"
#include "kernel/kernel.h"

namespace vesk {

// ---------------------------------------------------------------------------
// Residues.  The result cell z sits at the stack mark; the residue goes just
// below it and the copy of the modulus below the residue, so that nothing
// is left between the result and the mark.

// r: the residue (a t_INT anywhere, possibly among the temporaries below z).
static GEN into_finish(GEN z, GEN X, GEN r) {
  if (on_stack(X) && X < z) {
    // A modulus among the temporaries could be overwritten by the move:
    // keep both as fresh copies at the bottom instead.
    GEN rc = Z_copy(r);
    GEN Xc = Z_copy(X);
    z[1] = (long)Xc;
    z[2] = (long)rc;
    return z;
  }
  long lr = lgefint(r), lX = lgefint(X);
  GEN pos = z, rz = gen_0;
  GEN low = z - (lr == 2 ? 0 : lr) - lX;
  if ((ulong)low < bot) stack_overflow();
  if (lr != 2) {
    rz = z - lr;
    // The residue may overlap its destination: memmove semantics.
    std::memmove(rz + 1, r + 1, (size_t)(lr - 1) * sizeof(long));
    rz[0] = (long)codeword(t_INT, (ulong)lr);
    pos = rz;
  }
  GEN Xc = pos - lX;
  for (long i = 1; i < lX; i++) Xc[i] = X[i];
  Xc[0] = (long)codeword(t_INT, (ulong)lX);
  avma = (ulong)Xc;
  z[1] = (long)Xc;
  z[2] = (long)rz;
  return z;
}

// The word residue u written just below z, the modulus copy below it.
static GEN into_finish_word(GEN z, GEN X, ulong u) {
  if (on_stack(X) && X < z) {
    z[2] = (long)int_from_uword(u);
    z[1] = (long)Z_copy(X);
    return z;
  }
  GEN pos = z, rz = gen_0;
  if ((ulong)(z - 6) < bot) stack_overflow();
  if (u) {
    rz = z - 3;
    rz[0] = (long)codeword(t_INT, 3);
    rz[1] = (long)(sign_field(1) | 3);
    rz[2] = (long)u;
    pos = rz;
  }
  GEN Xc = pos - 3;
  Xc[0] = (long)codeword(t_INT, 3);
  Xc[1] = X[1];
  Xc[2] = X[2];
  avma = (ulong)Xc;
  z[1] = (long)Xc;
  z[2] = (long)rz;
  return z;
}

static ulong one_limb(GEN x) {
  long l = lgefint(x);
  if (l == 2) return 0;
  if (l > 3) vesk_error(e_ITOS);
  return (ulong)x[2];
}

GEN intmod_add_into(GEN z, GEN X, GEN x, GEN y) {
  if (lgefint(X) == 3) {
    ulong n = (ulong)X[2], a = one_limb(x), b = one_limb(y);
    avma = (ulong)z;
    // the wrap past 2^32 is caught before the comparison with n
    return into_finish_word(z, X, W_addmod_wide(a, b, n));
  }
  GEN s = Z_add(x, y);
  if (Z_cmp(s, X) >= 0) s = Z_sub(s, X);
  return into_finish(z, X, s);
}

GEN intmod_mul_into(GEN z, GEN X, GEN x, GEN y) {
  if (lgefint(X) == 3) {
    ulong n = (ulong)X[2], a = one_limb(x), b = one_limb(y);
    avma = (ulong)z;
    return into_finish_word(z, X, W_mulmod(a, b, n));
  }
  GEN p = Z_mul(x, y);
  GEN r = Z_divrem(p, X, DIV_REM);
  return into_finish(z, X, r);
}

GEN intmod_div_into(GEN z, GEN X, GEN x, GEN y) {
  if (lgefint(X) == 3) {
    ulong n = (ulong)X[2], a = one_limb(x), b = one_limb(y);
    avma = (ulong)z;
    ulong u = W_mulmod(a, W_invmod(b, n), n);
    return into_finish_word(z, X, u);
  }
  GEN inv = Fp_invert(y, X);
  GEN r = Z_divrem(Z_mul(x, inv), X, DIV_REM);
  return into_finish(z, X, r);
}

// ---------------------------------------------------------------------------
// Fractions.

GEN int_div_frac(GEN x, GEN y) {
  ulong av = avma;
  GEN r;
  GEN q = Z_divrem(x, y, &r);
  if (r == gen_0) return gc_result(av, q);
  GEN g = Z_gcd(y, r), n, d;
  if (Z_equal_sword(1, g)) {
    n = Z_copy(x);
    d = Z_copy(y);
  } else {
    n = Z_divexact(x, g);
    d = Z_divexact(y, g);
  }
  if (sgn(d) < 0) {
    n = Z_neg_copy(n);
    d = Z_neg_copy(d);
  }
  return gc_result(av, make_frac(n, d));
}

GEN frac_add(GEN x, GEN y) {
  ulong av = avma;
  GEN a = comp(x, 1), b = comp(x, 2), c = comp(y, 1), d = comp(y, 2);
  GEN g = Z_gcd(b, d);
  if (Z_equal_sword(1, g)) {
    GEN n = Z_add(Z_mul(a, d), Z_mul(c, b));
    return gc_result(av, make_frac(n, Z_mul(b, d)));
  }
  GEN b1 = Z_divexact(b, g), d1 = Z_divexact(d, g);
  GEN n = Z_add(Z_mul(a, d1), Z_mul(c, b1));
  if (sgn(n) == 0) {
    avma = av;
    return gen_0;
  }
  GEN rem;
  GEN q = Z_divrem(n, g, &rem);
  GEN den = Z_mul(b1, d1);
  if (rem == gen_0) {
    if (Z_equal_sword(1, den)) return gc_result(av, q);
    return gc_result(av, make_frac(q, den));
  }
  GEN h = Z_gcd(g, rem);
  if (!Z_equal_sword(1, h)) {
    g = Z_divexact(g, h);
    n = Z_divexact(n, h);
  }
  return gc_result(av, make_frac(n, Z_mul(den, g)));
}

// ---------------------------------------------------------------------------
// p-adic numbers: [precp | valp, p, p^precp, unit].

// The zero p-adic of valuation v: precision 0, p^0 = 1, unit 0.
static GEN padic_zero_of(GEN p, long v) {
  GEN z = alloc_typed(5, t_PADIC);
  z[1] = (long)valp_field(v);
  z[2] = (long)Z_copy(p);
  z[3] = (long)gen_1;
  z[4] = (long)gen_0;
  return z;
}

// Step 1 of the sum with equal valuations: u = u1 + u2 with precision r and
// modulus pr; loses the digits that cancel.
static GEN padic_sum_same_val(GEN p, long v, long r, GEN pr, GEN u) {
  if (sgn(u) == 0) return padic_zero_of(p, v + r);
  GEN rest;
  long w = Z_pval_rem(u, p, &rest, r);
  if (w >= r) return padic_zero_of(p, v + r);
  if (w > 0) {
    pr = Z_divexact(pr, Z_pow_word(p, (ulong)w));
    r -= w;
    v += w;
    u = rest;
  }
  return padic_make(r, v, Z_copy(p), Z_copy(pr), Z_mod(u, pr));
}

GEN padic_add(GEN x, GEN y) {
  ulong av = avma;
  GEN a = x, b = y;
  if (valp(y) < valp(x)) {
    a = y;
    b = x;
  }
  GEN p = comp(a, 2);
  long d = valp(b) - valp(a);
  if (d == 0) {
    GEN pr = precp(a) <= precp(b) ? comp(a, 3) : comp(b, 3);
    long r = precp(a) <= precp(b) ? precp(a) : precp(b);
    GEN u = Z_add(comp(a, 4), comp(b, 4));
    return gc_result(av, padic_sum_same_val(p, valp(a), r, pr, u));
  }
  GEN pd = Z_pow_word(p, (ulong)d);
  long r = d + precp(b);
  GEN mod;
  if (r < precp(a))
    mod = Z_mul(pd, comp(b, 3));
  else {
    r = precp(a);
    mod = comp(a, 3);
  }
  GEN u = Z_add(comp(a, 4), Z_mul(pd, comp(b, 4)));
  return gc_result(av, padic_make(r, valp(a), Z_copy(p), Z_copy(mod), Z_mod(u, mod)));
}

GEN rational_add_padic(GEN r, GEN y) {
  ulong av = avma;
  GEN num = typ(r) == t_FRAC ? comp(r, 1) : r;
  if (sgn(num) == 0) return gdup(y);
  GEN p = comp(y, 2), u, w = gen_1;
  long v = Z_pval_rem(num, p, &u);
  if (typ(r) == t_FRAC) v -= Z_pval_rem(comp(r, 2), p, &w);
  long d = valp(y) - v, P = precp(y) + d;
  if (P <= 0) {
    avma = av;
    return gdup(y);
  }
  GEN M = comp(y, 3), pd = nullptr;
  if (d > 0) {
    pd = Z_pow_word(p, (ulong)d);
    M = Z_mul(pd, M);
  }
  if (!Z_equal_sword(1, w)) u = Z_mul(u, Fp_invert(w, M));
  GEN res;
  if (d > 0) {
    GEN s = Z_add(u, Z_mul(comp(y, 4), pd));
    res = padic_make(P, v, Z_copy(p), Z_copy(M), Z_mod(s, M));
  } else if (d < 0) {
    GEN s = Z_add(Z_mul(u, Z_pow_word(p, (ulong)(-d))), comp(y, 4));
    res = padic_make(precp(y), valp(y), Z_copy(p), Z_copy(M), Z_mod(s, M));
  } else {
    GEN s = Z_add(u, comp(y, 4));
    res = padic_sum_same_val(p, v, precp(y), M, Z_mod(s, M));
  }
  return gc_result(av, res);
}

GEN padic_mul(GEN x, GEN y) {
  if (!Z_equal(comp(x, 2), comp(y, 2))) err_impossible("*", x, y);
  long v = valp(x) + valp(y);
  if (sgn(comp(x, 4)) == 0 || sgn(comp(y, 4)) == 0) {
    (void)valp_field(v);
    return padic_zero_of(comp(x, 2), v);
  }
  GEN a = precp(y) < precp(x) ? y : x;
  ulong av = avma;
  GEN u = Z_mod(Z_mul(comp(x, 4), comp(y, 4)), comp(a, 3));
  u = gc_result(av, u);
  GEN z = padic_make(precp(a), v, Z_copy(comp(a, 2)), Z_copy(comp(a, 3)), u);
  return z;
}

GEN padic_div(GEN x, GEN y) {
  long v = valp(x) - valp(y);
  if (sgn(comp(x, 4)) == 0) {
    (void)valp_field(v);
    return padic_zero_of(comp(x, 2), v);
  }
  ulong av = avma;
  GEN a = precp(y) < precp(x) ? y : x;
  (void)valp_field(v);
  GEN u = Z_mod(Z_mul(comp(x, 4), Fp_invert(comp(y, 4), comp(a, 3))), comp(a, 3));
  return gc_result(av, padic_make(precp(a), v, Z_copy(comp(a, 2)), Z_copy(comp(a, 3)), u));
}

// ---------------------------------------------------------------------------
// Multiplication by i and by -i.

GEN mulbyI(GEN x) {
  if (typ(x) != t_COMPLEX) return make_complex(gen_0, x);
  GEN a = comp(x, 1), b = comp(x, 2);
  if (gtestexact0(a)) return negation(b);
  GEN z = alloc_typed(3, t_COMPLEX);
  z[1] = (long)negation(b);
  z[2] = (long)a;
  return z;
}

GEN mulbymI(GEN x) {
  GEN z;
  if (typ(x) != t_COMPLEX) {
    z = alloc_typed(3, t_COMPLEX);
    z[1] = (long)gen_0;
    z[2] = (long)negation(x);
    return z;
  }
  GEN a = comp(x, 1), b = comp(x, 2);
  if (gtestexact0(a)) return gdup(b);
  z = alloc_typed(3, t_COMPLEX);
  z[1] = (long)b;
  z[2] = (long)negation(a);
  return z;
}

}  // namespace vesk
