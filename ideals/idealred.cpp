// The LLL reduction of ideals and ideles for the T2 form twisted by a
// vector of weights (idealred, idealmin).
//
// The reductions of idealred run on the integer matrix R x, R the twisted
// embedding matrix rounded to integers, at a fixed 4 words of floating
// precision: precision problems are avoided by scaling before rounding
// rather than by raising the precision.
#include "ideals/ideals.h"
#include "kernel/int.h"
#include "kernel/real.h"
#include "linalg/linalg.h"
#include "polynomials/modp.h"
#include "polynomials/polynomials.h"

namespace vesk {

// ---------------------------------------------------------------------------
// The twisted embedding matrix.

namespace {

// vdir as a t_VECSMALL of r1 + r2 weights, or null for no twist.
GEN vdir_weights(GEN nf, GEN vdir) {
  if (!vdir) return nullptr;
  long r1, r2;
  nf_get_sign(nf, &r1, &r2);
  if (typ(vdir) == t_VECSMALL) {
    bool zero = true;
    for (long i = 1; i < lg(vdir) && zero; i++) zero = vdir[i] == 0;
    if (zero) return nullptr;
    if (lg(vdir) != r1 + r2 + 1) vesk_error(e_MISC, "incorrect vector length in idealred");
    return vdir;
  }
  if (gtestzero(vdir)) return nullptr;
  if (typ(vdir) != t_VEC) vesk_error(e_MISC, "not a vector in idealred");
  if (lg(vdir) != r1 + r2 + 1) vesk_error(e_MISC, "incorrect vector length in idealred");
  GEN w = alloc_typed((ulong)lg(vdir), t_VECSMALL);
  for (long i = 1; i < lg(vdir); i++) {
    GEN c = gceil(comp(vdir, i));
    if (typ(c) != t_INT) vesk_error(e_MISC, "not a vector in idealred");
    w[i] = int_to_word(c);
  }
  return w;
}

GEN twisted_G(GEN nf, GEN vdir) {
  GEN G = nf_get_G(nf), w = vdir_weights(nf, vdir);
  if (!w) return G;
  long r1 = nf_get_r1(nf), rows = lg(comp(G, 1)) - 1;
  // The weight of each row: real places one row, complex places two.
  GEN rw = alloc_typed((ulong)rows + 1, t_VECSMALL);
  for (long i = 1; i < lg(w); i++) {
    if (i <= r1) {
      rw[i] = w[i];
    } else {
      rw[2 * i - r1 - 1] = w[i];
      rw[2 * i - r1] = w[i];
    }
  }
  return map_components(G, [&](GEN col) {
    GEN c = alloc_typed((ulong)lg(col), t_COL);
    for (long i = 1; i < lg(col); i++) c[i] = (long)(rw[i] ? gmul2n(comp(col, i), rw[i]) : comp(col, i));
    return c;
  });
}

// The twisted G rounded to an integer matrix of full rank: scaled by 2^4,
// then by 2^8, 2^16, ... while rounding loses rank.
GEN rounded_G(GEN nf, GEN vdir) {
  GEN G = twisted_G(nf, vdir);
  long cols = lg(G) - 1, shift = 4;
  GEN R = ground(G);
  for (long round = 0; matrank(R) < cols; round++, shift <<= 1) {
    if (round == 12) vesk_error(e_MISC, "embedding matrix of too low rank in idealred");
    G = gmul2n(G, shift);
    R = ground(G);
  }
  return R;
}

GEN lattice_R(GEN nf, GEN vdir) { return vdir && typ(vdir) == t_MAT ? vdir : rounded_G(nf, vdir); }

// x times the first column of the LLL transformation of R x.
GEN short_vector(GEN R, GEN x, long prec) {
  GEN U = lll(gtimes(R, x), prec);
  return gtimes(x, comp(U, 1));
}

}  // namespace

GEN ideal_small_element(GEN nf, GEN x) {
  ulong av = avma;
  return gc_result(av, short_vector(rounded_G(nf, nullptr), x, 4));
}

GEN ideal_small_element_gram(GEN nf, GEN x, GEN v) {
  ulong av = avma;
  return gc_result(av, short_vector(lattice_R(nf, v), x, 4));
}

// ---------------------------------------------------------------------------
// Reduction.

GEN idealred(GEN nf, GEN I, GEN vdir, long prec) {
  nf = checknf(nf);
  ulong av = avma;
  long n = nf_get_degree(nf);
  GEN x = I, arch;
  long kind = idealtyp(&x, &arch);
  // y the reducing element (null: none); the new ideal is (b / (c1 c2)) I / y.
  GEN y = nullptr, J, c1 = nullptr, c2 = nullptr, b = nullptr;
  if (kind == id_principal) {
    if (gtestzero(x)) {
      y = gen_1;
      J = alloc_typed(1, t_MAT);
    } else {
      y = x;
      J = matid(n);
    }
  } else {
    x = idealhermite_nocheck(nf, x);
    if (lg(x) == 1 || !sgn(mcoef(x, 1, 1))) {
      y = gen_1;
      J = alloc_typed(1, t_MAT);
    } else {
      x = Q_split_content(x, &c1);
      y = short_vector(lattice_R(nf, vdir), x, 4);
      J = x;
      if (vec_tail_is_zero(y)) {
        y = nullptr;
      } else {
        GEN z = QXQ_inv(basis_to_pol(nf, y), nf_get_pol(nf));
        z = Q_kill_denom(z, &b);
        GEN xz = algtobasis(nf, z);
        if (b) {
          GEN c;
          xz = Q_split_content(xz, &c);
          if (c) b = gquotient(b, c);
          if (gtestone(b)) b = nullptr;
        }
        if (!b) {
          y = nullptr;  // a unit: nothing to reduce by
        } else {
          GEN P = gtimes(eltmul_matrix(nf, xz), x);
          P = Q_split_content(P, &c2);
          if (vec_tail_is_zero(comp(x, 1))) {
            GEN D = c2 ? gquotient(Z_mul(mcoef(x, 1, 1), b), c2) : b;
            J = mathnfmodid(P, D);
          } else {
            J = mathnfmod(P, matdetint(P));
          }
        }
      }
    }
  }
  if (!arch) return gc_result(av, J);
  GEN A;
  switch (typ(arch)) {
    case t_COL:
      A = y ? archpart_mul(arch, vec_inv_recursive(gtimes(nf_get_M(nf), algtobasis_i(nf, y)))) : gdup(arch);
      break;
    case t_POLMOD:
    case t_MAT: {
      GEN f;
      if (!y) {
        f = c1;
      } else {
        GEN c = mul_nullable(c1, c2);
        GEN s = c ? (b ? gquotient(c, b) : c) : (b ? inverse(b) : gen_1);
        GEN ye = algtobasis_i(nf, y);
        ye = typ(arch) == t_POLMOD ? basis_to_pol(nf, ye) : gdup(ye);
        f = gtimes(ye, s);
      }
      if (!f) A = gdup(arch);
      else A = typ(arch) == t_POLMOD ? gtimes(arch, mod(f, nf_get_pol(nf))) : factmat_join(arch, f);
      break;
    }
    default:
      A = y ? gminus(arch, get_arch(nf, y, prec > 0 ? prec : nfroots_prec(nf))) : gdup(arch);
  }
  return gc_result(av, make_vec2(J, A));
}

GEN idealmin(GEN nf, GEN x, GEN vdir, long prec) {
  nf = checknf(nf);
  ulong av = avma;
  long n = nf_get_degree(nf);
  GEN G = twisted_G(nf, vdir), arch;
  if (idealtyp(&x, &arch) == id_principal) return gc_result(av, gdup(x));
  if (typ(x) != t_MAT || lg(x) != n + 1) x = idealhermite_nocheck(nf, x);
  GEN z = short_vector(G, x, prec);
  return gc_result(av, make_vec2(principalideal(nf, z), get_arch(nf, z, prec)));
}

}  // namespace vesk
