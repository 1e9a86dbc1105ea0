// The p-maximal order as the fixed point of the ring of multipliers of the
// p-radical, computed with integer matrices of multiplication, and the
// integer-matrix helpers shared with the prime-by-prime driver.
//
// An order O at p is kept as a pair (B, D): B an n x n upper triangular
// integer matrix whose columns are coordinates on 1, theta, ...,
// theta^(n-1), D a power of p, O = B / D.  O contains Z[theta], so D Z^n
// lies in the lattice of B.
#include "numberfield/maxord.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "generic/generic.h"
#include "kernel/int.h"
#include "linalg/linalg.h"
#include "numberfield/numberfield_local.h"
#include "polynomials/modp.h"
#include "polynomials/polynomials.h"
#include "transcendental/transcendental.h"

namespace vesk {

GEN ZM_mul_skip(GEN A, GEN B) {
  const ulong av = avma;
  long l = lg(B), la = lg(A);
  if (l == 1) return alloc_typed(1, t_MAT);
  long m = la == 1 ? 0 : lg(comp(A, 1)) - 1;
  GEN z = alloc_typed((ulong)l, t_MAT);
  for (long j = 1; j < l; j++) {
    GEN b = comp(B, j), c = alloc_typed((ulong)m + 1, t_COL);
    for (long i = 1; i <= m; i++) {
      const ulong av2 = avma;
      GEN s = gen_0;
      for (long k = 1; k < la; k++) {
        GEN a = mcoef(A, i, k), t = comp(b, k);
        if (sgn(a) && sgn(t)) s = Z_add(s, Z_mul(a, t));
      }
      c[i] = (long)gerepile_int(av2, s);
    }
    z[j] = (long)c;
  }
  return gc_result(av, z);
}

GEN ZM_sqr_skip(GEN A) { return ZM_mul_skip(A, A); }

GEN triangular_inverse_scaled(GEN A, GEN d) {
  const ulong av = avma;
  long n = lg(A) - 1;
  GEN z = zero_mat_fresh(n, n);
  // Back substitution column by column: z A = d Id, each step exact.
  for (long j = 1; j <= n; j++) {
    GEN c = comp(z, j);
    c[j] = (long)Z_divexact(d, mcoef(A, j, j));
    for (long i = j - 1; i >= 1; i--) {
      GEN s = gen_0;
      for (long k = i + 1; k <= j; k++) s = Z_add(s, Z_mul(mcoef(A, i, k), comp(c, k)));
      c[i] = (long)Z_divexact(negation(s), mcoef(A, i, i));
    }
  }
  return gc_result(av, z);
}

GEN ZM_mul_col(GEN A, GEN c) {
  long l = lg(A);
  long m = l == 1 ? 0 : lg(comp(A, 1)) - 1;
  GEN z = alloc_typed((ulong)m + 1, t_COL);
  for (long i = 1; i <= m; i++) {
    const ulong av = avma;
    GEN s = gen_0;
    for (long k = 1; k < l; k++) {
      GEN a = mcoef(A, i, k), t = comp(c, k);
      if (sgn(a) && sgn(t)) s = Z_add(s, Z_mul(a, t));
    }
    z[i] = (long)gerepile_int(av, s);
  }
  return z;
}

GEN ZM_diag_product(GEN B) {
  GEN d = gen_1;
  for (long i = 1; i < lg(B); i++) d = Z_mul(d, mcoef(B, i, i));
  return d;
}

// Every entry of the integer matrix or column divided exactly by d.
GEN ZM_divexact(GEN M, GEN d) {
  if (Z_equal_sword(1, d)) return M;
  return map_components(M, [&](GEN c) {
    return typ(c) == t_INT ? Z_divexact(c, d) : ZM_divexact(c, d);
  });
}

GEN ZM_modp(GEN M, GEN p) {
  return map_components(M, [&](GEN c) { return typ(c) == t_INT ? Z_mod(c, p) : ZM_modp(c, p); });
}

void maxord_normalize(GEN* B, GEN* D) {
  GEN g = *D;
  for (long j = 1; j < lg(*B) && !Z_equal_sword(1, g); j++)
    for (long i = 1; i <= j; i++) {
      g = Z_gcd(g, mcoef(*B, i, j));
      if (Z_equal_sword(1, g)) break;
    }
  if (Z_equal_sword(1, g)) return;
  *B = ZM_divexact(*B, g);
  *D = Z_divexact(*D, g);
}

long maxord_index_val(GEN B, GEN D, GEN p) {
  long n = lg(B) - 1;
  long v = n * Z_valuation(D, p);
  for (long i = 1; i <= n; i++) v -= Z_valuation(mcoef(B, i, i), p);
  return v;
}

// The multiplication table of the order B / D: T[k] is the matrix of
// multiplication by the k-th basis element on the basis.
GEN order_multable(GEN f, GEN B, GEN D) {
  long n = degpol(f), v = varn(f);
  GEN dB = ZM_diag_product(B), Bi = triangular_inverse_scaled(B, dB);
  GEN den = Z_mul(dB, D);
  GEN W = cols_to_polvec(B, v);
  GEN T = alloc_typed((ulong)n + 1, t_VEC);
  for (long k = 1; k <= n; k++) T[k] = (long)alloc_typed((ulong)n + 1, t_MAT);
  for (long k = 1; k <= n; k++)
    for (long j = k; j <= n; j++) {
      GEN w = poldivrem(ZX_prod(comp(W, k), comp(W, j)), f, DIV_REM);
      GEN c = ZM_divexact(ZM_mul_col(Bi, RgX_coeffcol(w, n)), den);
      comp(T, k)[j] = (long)c;
      comp(T, j)[k] = (long)c;
    }
  return T;
}

GEN order_mul_mod(GEN T, GEN x, GEN y, GEN p) {
  long n = lg(x) - 1;
  GEN z = zero_col(n);
  for (long k = 1; k <= n; k++) {
    GEN a = comp(x, k);
    if (!sgn(a)) continue;
    GEN t = ZM_mul_col(comp(T, k), y);
    for (long i = 1; i <= n; i++)
      if (sgn(comp(t, i))) z[i] = (long)Z_add(comp(z, i), Z_mul(a, comp(t, i)));
  }
  return ZM_modp(z, p);
}

GEN order_pow_mod(GEN T, GEN x, GEN q, GEN p) {
  GEN y = nullptr;
  while (sgn(q)) {
    if (Z_mod_word(q, 2)) y = y ? order_mul_mod(T, y, x, p) : x;
    q = Z_shift(q, -1);
    if (sgn(q)) x = order_mul_mod(T, x, x, p);
  }
  return y;
}

// z = x y in the order modulo a word p, from the table tab (entry (i, j)
// of the k-th matrix at ((k n) + j) n + i).
static void order_mul_words(const std::vector<ulong>& tab, const std::vector<ulong>& x,
                            const std::vector<ulong>& y, std::vector<ulong>& z, long n, ulong p) {
  std::vector<uint64_t> acc(n, 0);
  for (long k = 0; k < n; k++) {
    if (!x[k]) continue;
    for (long j = 0; j < n; j++) {
      if (!y[j]) continue;
      uint64_t c = (uint64_t)x[k] * y[j] % p;
      const ulong* t = &tab[((size_t)k * n + j) * n];
      for (long i = 0; i < n; i++) acc[i] = (acc[i] + c * t[i]) % p;
    }
  }
  for (long i = 0; i < n; i++) z[i] = (ulong)acc[i];
}

GEN order_radical(GEN T, GEN p, long n) {
  if (Z_cmp_sword(n, p) < 0) {
    // Above n the radical is the kernel of the trace form modulo p.
    GEN tr = alloc_typed((ulong)n + 1, t_VEC);
    for (long k = 1; k <= n; k++) {
      GEN s = gen_0;
      for (long i = 1; i <= n; i++) s = Z_add(s, mcoef(comp(T, k), i, i));
      tr[k] = (long)s;
    }
    GEN G = zero_mat_fresh(n, n);
    for (long i = 1; i <= n; i++)
      for (long j = i; j <= n; j++) {
        GEN s = gen_0, c = comp(comp(T, i), j);
        for (long k = 1; k <= n; k++)
          if (sgn(comp(c, k))) s = Z_add(s, Z_mul(comp(c, k), comp(tr, k)));
        s = Z_mod(s, p);
        comp(G, j)[i] = (long)s;
        comp(G, i)[j] = (long)s;
      }
    return FpM_ker(G, p);
  }
  // Otherwise the kernel of x -> x^q, q the least power of p >= n: the
  // j-th power of the matrix of the Frobenius x -> x^p, which is F_p-linear.
  // p <= n is a word: the table goes into words.
  ulong pl = int_to_uword(p);
  std::vector<ulong> tab((size_t)n * n * n);
  for (long k = 1; k <= n; k++)
    for (long j = 1; j <= n; j++)
      for (long i = 1; i <= n; i++) tab[((size_t)(k - 1) * n + (j - 1)) * n + (i - 1)] = Z_mod_word(mcoef(comp(T, k), i, j), pl);
  std::vector<ulong> F((size_t)n * n), x(n), y(n), z(n);
  for (long c = 0; c < n; c++) {
    // e_c^p by binary powering
    std::fill(x.begin(), x.end(), 0);
    x[c] = 1;
    std::fill(y.begin(), y.end(), 0);
    y[0] = 1;
    for (ulong e = pl; e; e >>= 1) {
      if (e & 1) order_mul_words(tab, y, x, z, n, pl), y.swap(z);
      if (e > 1) order_mul_words(tab, x, x, z, n, pl), x.swap(z);
    }
    for (long i = 0; i < n; i++) F[(size_t)c * n + i] = y[i];
  }
  GEN M = alloc_typed((ulong)n + 1, t_MAT);
  for (long c = 0; c < n; c++) {
    GEN col = alloc_typed((ulong)n + 1, t_VECSMALL);
    for (long i = 0; i < n; i++) col[i + 1] = (long)F[(size_t)c * n + i];
    M[c + 1] = (long)col;
  }
  GEN Fj = M;
  for (ulong q = pl; q < (ulong)n; q *= pl) Fj = Flm_product(Fj, M, pl);
  return Flm_to_intmat(Flm_kernel(Fj, pl));
}

// The y in O / pO with y I contained in p I, I = the lattice of J (an
// ideal containing pO): the kernel of y -> (multiplication by y on I/pI).
static GEN multiplier_kernel(GEN T, GEN J, GEN p, long n) {
  GEN dJ = ZM_diag_product(J), Ji = triangular_inverse_scaled(J, dJ);
  // Ji T_k J is divisible by dJ and wanted modulo p: modulo p dJ it
  // suffices, which keeps the entries small.
  GEN N = Z_mul(p, dJ);
  GEN M = alloc_typed((ulong)n + 1, t_MAT);
  for (long k = 1; k <= n; k++) {
    GEN C = ZM_modp(ZM_mul_skip(ZM_modp(comp(T, k), N), J), N);
    C = ZM_modp(ZM_divexact(ZM_modp(ZM_mul_skip(Ji, C), N), dJ), p);
    GEN c = alloc_typed((ulong)n * n + 1, t_COL);
    for (long j = 1; j <= n; j++)
      for (long i = 1; i <= n; i++) c[(j - 1) * n + i] = (long)mcoef(C, i, j);
    M[k] = (long)c;
  }
  return FpM_ker(M, p);
}

GEN ordmax(GEN f, GEN p, long mf, GEN B, GEN D) {
  const ulong av = avma, lim = gc_limit(av);
  long n = degpol(f);
  if (!B) {
    B = matid(n);
    D = gen_1;
  }
  long eps = mf - 2 * maxord_index_val(B, D, p);
  while (eps >= 2) {
    interrupt_point();
    if (debug_level >= 4) err_printf("ROUND2: epsilon = %ld\tavma = %lu\n", eps, avma);
    GEN T = order_multable(f, B, D);
    GEN K = order_radical(T, p, n);
    if (lg(K) == 1) break;  // the radical is pO: O is p-maximal
    GEN J = allhnfmod(K, p, 1);
    GEN K2 = multiplier_kernel(T, J, p, n);
    if (lg(K2) == 1) break;  // the ring of multipliers is O itself
    GEN H = allhnfmod(K2, p, 1);
    D = Z_mul(D, p);
    B = allhnfmod(ZM_mul_skip(B, H), D, 1);
    maxord_normalize(&B, &D);
    eps = mf - 2 * maxord_index_val(B, D, p);
    if (low_stack(lim)) {
      if (debugmem_level > 1) vesk_warn(e_WARNMEM, "ordmax");
      gerepile_all(av, 2, &B, &D);
    }
  }
  return gc_result(av, make_vec2(B, D));
}

GEN allbase(GEN f, GEN* dx, GEN* dK, GEN fa) {
  GEN fa2 = fa;
  return round4_driver(f, MAXORD_ROUND2, dx, dK, nullptr, fa ? &fa2 : nullptr);
}

}  // namespace vesk
