// Variables and precision of objects, structural simplification, the
// generic inverse, and the small builders of polynomials and series that
// the operators share.
#include <algorithm>

#include "generic/generic_local.h"
#include "polynomials/polynomials.h"

namespace vesk {

long gvar(GEN x) {
  switch (typ(x)) {
    case t_POLMOD:
      return varn(comp(x, 1));
    case t_POL: case t_SER:
      return varn(x);
    case t_RFRAC:
      return varn(comp(x, 2));
    case t_VEC: case t_COL: case t_MAT: {
      long v = NO_VARIABLE;
      for (long i = 1; i < lg(x); i++) {
        long w = gvar(comp(x, i));
        if (w < v) v = w;
      }
      return v;
    }
    case t_LIST: case t_STR: case t_VECSMALL:
      vesk_error(e_TYPE, "gvar");
    default:
      return NO_VARIABLE;
  }
}

static long min_var(long a, long b) { return a < b ? a : b; }

long gvar_secondary(GEN x) {
  switch (typ(x)) {
    case t_POL: case t_SER: {
      long v = NO_VARIABLE;
      for (long i = 2; i < lg(x); i++) {
        GEN c = comp(x, i);
        v = min_var(v, typ(c) == t_POLMOD ? gvar_secondary(c) : gvar(c));
      }
      return v;
    }
    case t_POLMOD: case t_RFRAC: {
      GEN m = typ(x) == t_POLMOD ? comp(x, 1) : comp(x, 2);
      GEN r = typ(x) == t_POLMOD ? comp(x, 2) : comp(x, 1);
      long v = gvar_secondary(m);
      if (typ(r) == t_POL && varn(r) == varn(m))
        v = min_var(v, gvar_secondary(r));
      else
        v = min_var(v, gvar(r));
      return v;
    }
    case t_VEC: case t_COL: case t_MAT: {
      long v = NO_VARIABLE;
      for (long i = 1; i < lg(x); i++) v = min_var(v, gvar_secondary(comp(x, i)));
      return v;
    }
    default:
      return NO_VARIABLE;
  }
}

// Words of precision of a real zero of exponent e.
static long zero_prec(long e) { return e < 0 ? 2 - (e >> 5) : 2; }

long scalar_precision(GEN x) {
  if (typ(x) == t_REAL) return sgn(x) ? lg(x) : zero_prec(expo(x));
  if (typ(x) != t_COMPLEX) return 0;
  GEN a = comp(x, 1), b = comp(x, 2);
  bool ra = typ(a) == t_REAL, rb = typ(b) == t_REAL;
  if (ra && rb) {
    long ea = expo(a), eb = expo(b), d = eb - ea;
    bool za = !sgn(a), zb = !sgn(b);
    if (za && zb) return zero_prec(ea < eb ? ea : eb);
    if (za) return d >= 0 ? std::min((d >> 5) + 3, lg(b)) : zero_prec(ea);
    if (zb) return d <= 0 ? std::min(((-d) >> 5) + 3, lg(a)) : zero_prec(eb);
    if (!d) return std::min(lg(a), lg(b));
    long L = d > 0 ? lg(b) : lg(a), l = d > 0 ? lg(a) : lg(b);
    long ad = d > 0 ? d : -d;
    return std::min(L, l + (ad >> 5));
  }
  if (!ra && !rb) return 0;
  GEN r = ra ? a : b, q = ra ? b : a;
  long E = 0;
  if (!gtestexact0(q)) {
    E = gexpo(q);
    if (E < 0) E = 0;
  }
  if (!sgn(r)) return zero_prec(expo(r) - E);
  long t = E - expo(r);
  return t > 0 ? lg(r) + (t >> 5) : lg(r);
}

// ---------------------------------------------------------------------------

GEN simplify_i(GEN x) {
  switch (typ(x)) {
    case t_INT: case t_REAL: case t_INTMOD: case t_FRAC: case t_PADIC:
    case t_QFR: case t_QFI: case t_LIST: case t_STR: case t_VECSMALL:
      return x;
    case t_COMPLEX:
      if (gtestexact0(comp(x, 2))) return simplify_i(comp(x, 1));
      return make_complex(simplify_i(comp(x, 1)), simplify_i(comp(x, 2)));
    case t_QUAD: {
      if (gtestexact0(comp(x, 3))) return simplify_i(comp(x, 2));
      GEN z = alloc_typed(4, t_QUAD);
      z[1] = x[1];
      z[2] = (long)simplify_i(comp(x, 2));
      z[3] = (long)simplify_i(comp(x, 3));
      return z;
    }
    case t_POLMOD: {
      GEN z = alloc_typed(3, t_POLMOD);
      z[1] = (long)simplify_i(comp(x, 1));
      z[2] = (long)simplify_i(comp(x, 2));
      return z;
    }
    case t_POL: {
      long l = lg(x);
      if (l == 2) return gen_0;
      if (l == 3) return simplify_i(comp(x, 2));
      GEN z = alloc_typed((ulong)l, t_POL);
      z[1] = x[1];
      for (long i = 2; i < l; i++) z[i] = (long)simplify_i(comp(x, i));
      return z;
    }
    case t_SER: {
      long l = lg(x);
      GEN z = alloc_typed((ulong)l, t_SER);
      z[1] = x[1];
      for (long i = 2; i < l; i++) z[i] = (long)simplify_i(comp(x, i));
      return z;
    }
    case t_RFRAC: {
      GEN n = simplify_i(comp(x, 1)), d = simplify_i(comp(x, 2));
      if (typ(d) != t_POL) return gquotient(n, d);
      return make_rfrac(n, d);
    }
    case t_VEC: case t_COL: case t_MAT: {
      long l = lg(x);
      GEN z = alloc_typed((ulong)l, typ(x));
      for (long i = 1; i < l; i++) z[i] = (long)simplify_i(comp(x, i));
      return z;
    }
    default:
      vesk_error(e_TYPE, "simplify_i");
  }
}

// ---------------------------------------------------------------------------

static GEN vecsmall_perm_inverse(GEN x) {
  long n = lg(x) - 1;
  GEN z = alloc_typed((ulong)n + 1, t_VECSMALL);
  for (long i = 1; i <= n; i++) z[i] = 0;
  for (long i = 1; i <= n; i++) {
    long k = x[i];
    if (k < 1 || k > n) {
      avma = (ulong)(z + n + 1);
      vesk_error(e_MISC, "incorrect permtuation to inverse");
    }
    z[k] = i;
  }
  return z;
}

GEN inverse(GEN x) {
  switch (typ(x)) {
    case t_INT:
      if (!sgn(x)) vesk_error(e_DIVZERO);
      if (lgefint(x) == 3 && (ulong)x[2] == 1) return Z_copy(x);
      {
        GEN z = alloc_typed(3, t_FRAC);
        z[1] = (long)(sgn(x) > 0 ? gen_1 : gen_m1);
        z[2] = (long)Z_abs_copy(x);
        return z;
      }
    case t_REAL:
      return R_sword_div(1, x);
    case t_INTMOD: {
      GEN z = alloc_typed(3, t_INTMOD);
      z[1] = (long)Z_copy(comp(x, 1));
      z[2] = (long)Zn_inverse(comp(x, 2), comp(x, 1));
      return z;
    }
    case t_FRAC: {
      GEN a = comp(x, 1), b = comp(x, 2);
      if (lgefint(a) == 3 && (ulong)a[2] == 1) return sgn(a) > 0 ? Z_copy(b) : Z_neg_copy(b);
      GEN z = alloc_typed(3, t_FRAC);
      if (sgn(a) > 0) {
        z[1] = (long)Z_copy(b);
        z[2] = (long)Z_copy(a);
      } else {
        z[1] = (long)Z_neg_copy(b);
        z[2] = (long)Z_abs_copy(a);
      }
      return z;
    }
    case t_COMPLEX: {
      ulong av = avma;
      return gc_result(av, gquotient(cx_conj(x), cx_normsq(x)));
    }
    case t_QUAD: {
      ulong av = avma;
      return gc_result(av, gquotient(quad_conj(x), quad_normsq(x)));
    }
    case t_PADIC: {
      if (!sgn(comp(x, 4))) vesk_error(e_DIVZERO);
      ulong av = avma;
      GEN u = Zn_inverse(comp(x, 4), comp(x, 3));
      GEN z = alloc_typed(5, t_PADIC);
      z[1] = (long)(((ulong)precp(x) << PRECP_SHIFT) | valp_field(-valp(x)));
      z[2] = (long)Z_copy(comp(x, 2));
      z[3] = (long)Z_copy(comp(x, 3));
      z[4] = (long)u;
      return gc_result(av, z);
    }
    case t_POLMOD: {
      ulong av = avma;
      GEN m = comp(x, 1), r = comp(x, 2), y;
      if (lg(m) == 5)
        y = gquotient(quadmod_conj(r, m), quadmod_norm(r, m));
      else
        y = ginvmod(r, m);
      return gc_result(av, make_polmod(y, gdup(m)));
    }
    case t_POL: case t_SER:
      return gquotient(gen_1, x);
    case t_RFRAC: {
      GEN n = comp(x, 1), d = comp(x, 2);
      if (gtestzero(n)) vesk_error(e_DIVZERO);
      ulong av = avma;
      n = simplify_i(n);
      if (typ(n) == t_POL && varn(n) == varn(d)) return gc_result(av, make_rfrac(d, n));
      if (gtestone(n)) return gc_result(av, gdup(d));
      return gc_result(av, RgX_div_scalar(d, n));
    }
    case t_QFI: {
      GEN z = gdup(x);
      if (Z_equal(comp(x, 1), comp(x, 2)) || Z_equal(comp(x, 1), comp(x, 3))) return z;
      z[2] = (long)Z_neg_copy(comp(x, 2));
      return z;
    }
    case t_QFR:
      // the reduction of real forms comes with the class-group routines
      vesk_error(e_ARCH, "inverse of a real quadratic form");
    case t_MAT:
      if (lg(x) == 1) return alloc_typed(1, t_MAT);
      // the matrix inverse comes with the linear-algebra routines
      vesk_error(e_ARCH, "matrix inverse");
    case t_VECSMALL:
      return vecsmall_perm_inverse(x);
    default:
      vesk_error(e_TYPE, "inverse");
  }
}

// ---------------------------------------------------------------------------

GEN const_to_pol(GEN x, long v) {
  if (gtestexact0(x)) return zero_pol(v);
  GEN z = alloc_typed(3, t_POL);
  z[1] = (long)((gtestzero(x) ? 0 : sign_field(1)) | varn_field(v));
  z[2] = (long)gdup(x);
  return z;
}

GEN scalar_to_ser(GEN x, long v, long n) {
  if (gtestexact0(x)) return zero_ser(v, 0);
  GEN z = alloc_typed((ulong)n + 2, t_SER);
  z[1] = (long)((gtestzero(x) ? 0 : sign_field(1)) | varn_field(v) | valp_field(0));
  z[2] = (long)gdup(x);
  for (long i = 3; i < n + 2; i++) z[i] = (long)gen_0;
  return z;
}

GEN pol_strip_exactzeros(GEN x, long l) {
  while (l > 2 && gtestexact0(comp(x, l - 1))) l--;
  GEN z = alloc_typed((ulong)l, t_POL);
  z[1] = x[1];
  for (long i = 2; i < l; i++) z[i] = x[i];
  if (l == 2) set_sgn(z, 0);
  return z;
}

long pol_lowvaluation(GEN x, GEN* rest) {
  long l = lg(x);
  if (l == 2) {
    if (rest) *rest = zero_pol(varn(x));
    return 2147483647L;
  }
  long k = 0;
  while (k + 2 < l && gtestexact0(comp(x, k + 2))) k++;
  if (rest) *rest = k ? RgX_xshift(x, -k) : x;
  return k;
}

GEN greffe(GEN x, long l, long use_stack) {
  if (typ(x) != t_POL) vesk_error(38, "greffe");
  if (l <= 2) vesk_error(e_MISC, "l <= 2 in greffe");
  long lx = lg(x), k = 0;
  while (k + 2 < lx && gtestexact0(comp(x, k + 2))) k++;
  ulong w1 = ((ulong)x[1] & (SIGN_MASK | VARN_MASK)) | valp_field(k);
  GEN z;
  if (use_stack)
    z = alloc_typed((ulong)l, t_SER);
  else {
    z = (GEN)vesk_malloc((size_t)l * sizeof(long));
    z[0] = (long)codeword(t_SER, (ulong)l);
  }
  z[1] = (long)w1;
  for (long i = 2; i < l; i++) {
    long j = i + k;
    z[i] = j < lx ? x[j] : (long)gen_0;
  }
  return z;
}

}  // namespace vesk
