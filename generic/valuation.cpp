// Valuations of objects of every type at an integer, a polynomial or a
// series.
#include "generic/generic_local.h"
#include "polynomials/polynomials.h"

namespace vesk {

static constexpr long VAL_INFINITE = 2147483647L;

[[noreturn]] static void bad_divisor(GEN p) { vesk_error(e_MISC, "forbidden divisor %Z in ggval", p); }
[[noreturn]] static void conflicting() { vesk_error(e_MISC, "forbidden or conflicting type in gval"); }

static long min_val(long a, long b) { return a < b ? a : b; }

// The minimum over the coefficients from word 2 on, from the first that is
// not an exact zero.
static long coeffs_min_val(GEN x, GEN p) {
  long l = lg(x), i = 2, m = VAL_INFINITE;
  while (i < l && gtestexact0(comp(x, i))) i++;
  for (; i < l; i++) m = min_val(m, ggval(comp(x, i), p));
  return m;
}

static long Z_val_abs(GEN x, GEN p) {
  ulong av = avma;
  GEN q = Z_abs_copy(p);
  long v = Z_pval_rem(x, q, nullptr);
  avma = av;
  return v;
}

long ggval(GEN x, GEN p) {
  if (gtestexact0(x)) return VAL_INFINITE;
  long tx = typ(x), tp = typ(p);
  if (tx <= t_QUAD && tp == t_POL) return 0;
  if (tp == t_INT && (lgefint(p) == 2 || (lgefint(p) == 3 && (ulong)p[2] == 1)))
    bad_divisor(p);
  switch (tx) {
    case t_INT:
      if (tp == t_INT) return Z_val_abs(x, p);
      break;
    case t_INTMOD:
      if (tp == t_INT) {
        ulong av = avma;
        GEN q = Z_abs_copy(p), N = comp(x, 1), r = comp(x, 2);
        if (Z_divrem(N, q, DIV_REM) != gen_0) break;
        long v = 0;
        if (Z_divrem(r, q, DIV_REM) != gen_0) {
          avma = av;
          return 0;
        }
        // divide both in turn while p divides them
        for (;;) {
          GEN rn, rr;
          GEN qn = Z_divrem(N, q, &rn);
          if (rn != gen_0) break;
          GEN qr = Z_divrem(r, q, &rr);
          if (rr != gen_0) break;
          N = qn;
          r = qr;
          v++;
        }
        avma = av;
        return v;
      }
      break;
    case t_FRAC:
      if (tp == t_INT) return Z_val_abs(comp(x, 1), p) - Z_val_abs(comp(x, 2), p);
      break;
    case t_PADIC:
      if (gtestequal(p, comp(x, 2))) return valp(x);
      break;
    case t_POLMOD: {
      GEN m = comp(x, 1), r = comp(x, 2);
      if (tp == t_INT) return ggval(r, p);
      if (tp == t_POL) {
        if (varn(p) != varn(m)) return 0;
        ulong av = avma;
        GEN q;
        if (!poldivides(m, p, &q)) break;
        if (!poldivides(r, p, &q)) {
          avma = av;
          return 0;
        }
        long v = 0;
        for (;;) {
          GEN qm, qr;
          if (!poldivides(m, p, &qm)) break;
          if (!poldivides(r, p, &qr)) break;
          m = qm;
          r = qr;
          v++;
        }
        avma = av;
        return v;
      }
      break;
    }
    case t_POL:
      if (tp == t_POL) {
        if (lg(p) <= 3) bad_divisor(p);
        long vx = varn(x), vp = varn(p);
        if (vx == vp) {
          if (is_monomial(p)) {
            long k = lg(p) - 3, w = 0;
            while (w + 2 < lg(x) && gtestexact0(comp(x, w + 2))) w++;
            return w / k;
          }
          ulong av = avma, lim = av - ((av - bot) >> 1);
          long v = 0;
          GEN q;
          while (poldivides(x, p, &q)) {
            v++;
            x = q;
            if (avma < lim) {
              if (debugmem_level > 1) vesk_warn(e_WARNMEM, "ggval");
              x = gerepile_copy(av, x);
            }
          }
          avma = av;
          return v;
        }
        if (vx > vp) return 0;
        return coeffs_min_val(x, p);
      }
      if (tp == t_INT) return coeffs_min_val(x, p);
      break;
    case t_SER:
      if (tp == t_INT || tp == t_POL || tp == t_SER) {
        long vx = varn(x), vp = tp == t_INT ? NO_VARIABLE : varn(p);
        if (vx == vp) {
          long k = 0;
          if (lg(p) == 2)
            k = VAL_INFINITE;
          else
            while (k + 2 < lg(p) && gtestexact0(comp(p, k + 2))) k++;
          if (k == 0) bad_divisor(p);
          return valp(x) / k;
        }
        if (vx > vp) return 0;
        return coeffs_min_val(x, p);
      }
      break;
    case t_RFRAC:
      return ggval(comp(x, 1), p) - ggval(comp(x, 2), p);
    case t_COMPLEX: case t_QUAD: case t_VEC: case t_COL: case t_MAT: {
      long m = VAL_INFINITE;
      for (long i = 1; i < lg(x); i++) m = min_val(m, ggval(comp(x, i), p));
      return m;
    }
    default:
      break;
  }
  conflicting();
}

}  // namespace vesk
