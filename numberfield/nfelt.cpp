// Elements of a number field: conversions between polynomials, polmods
// and columns on the integral basis; products through the multiplication
// table, squares, inverses, quotients, powers, valuations at prime ideals
// and the Euclidean-like division; the conversions of relative elements.
#include "kernel/int.h"
#include "linalg/linalg.h"
#include "numberfield/numberfield.h"
#include "polfactor/polfactor.h"
#include "polynomials/polynomials.h"
#include "transcendental/transcendental.h"

namespace vesk {

namespace {

// The rational scalars and the polynomials: the forms that the generic
// arithmetic combines directly.
inline bool is_rational(GEN x) { return typ(x) == t_INT || typ(x) == t_FRAC; }
inline bool is_scalar_or_pol(GEN x) { return is_rational(x) || typ(x) == t_POL; }

// A t_MAT is taken as the table itself and is not checked, so a caller that passes one answers for
// its shape. Anything else must contain an nf that checknf accepts.
GEN table_of(GEN nf_or_table) {
  if (typ(nf_or_table) == t_MAT) return nf_or_table;
  return nf_get_multable(checknf(nf_or_table));
}
// The degree is read off the height of the first column, since the table has n * n columns of n
// entries.
inline long table_degree(GEN tab) { return lg(tab) == 1 ? 0 : lg(comp(tab, 1)) - 1; }
// An entry of the table: an integer in every record that checknf lets
// through with a true table; anything else is refused as it is read.
inline GEN table_coef(GEN tab, long n, long i, long j, long k) {
  // Column (i - 1) n + j holds the coordinates of w_i w_j, and k picks one of them. With n = 3,
  // w_2 w_3 is column 6.
  GEN c = comp(comp(tab, (i - 1) * n + j), k);
  if (typ(c) != t_INT) vesk_error(e_TYPE, "checknf");
  return c;
}

// The scalar column [s, 0, ..., 0] sharing s.
GEN scalar_col(GEN s, long n) {
  GEN z = zero_col(n);
  z[1] = (long)s;
  return z;
}

// The same polynomial up to its variable: moduli of polmods are compared so.
bool same_modulus(GEN m, GEN P) {
  if (typ(m) != t_POL || lg(m) != lg(P)) return false;
  for (long i = 2; i < lg(P); i++)
    if (!gtestequal(comp(m, i), comp(P, i))) return false;
  return true;
}

// The division is done just when the degree of p reaches that of P. A scalar, a polynomial in
// another variable or one already reduced comes back as the same object, not a copy.
GEN reduce_mod(GEN p, GEN P) {
  if (typ(p) == t_POL && varn(p) == varn(P) && degpol(p) >= degpol(P))
    return RgX_euclid(p, P, DIV_REM);
  return p;
}

// Arithmetic of the table products: integers, or any objects.
struct int_ops {
  static GEN mul(GEN a, GEN b) { return Z_mul(a, b); }
  static GEN add(GEN a, GEN b) { return Z_add(a, b); }
  static GEN neg(GEN a) { return Z_neg_copy(a); }
  static GEN twice(GEN a) { return Z_shift(a, 1); }
  static bool zero(GEN a) { return !sgn(a); }
};
struct gen_ops {
  static GEN mul(GEN a, GEN b) { return gtimes(a, b); }
  static GEN add(GEN a, GEN b) { return gplus(a, b); }
  static GEN neg(GEN a) { return negation(a); }
  static GEN twice(GEN a) { return gmul2n(a, 1); }
  static bool zero(GEN a) { return gtestexact0(a); }
};

// c y with the multiplications by 1 and -1 left out (c a nonzero t_INT).
template <class Ops>
GEN times_entry(GEN c, GEN y) {
  // lgefint 3 means a magnitude of one word, so c[2] is the whole of |c|. For c = 1 the result is
  // y itself, which the callers then add up or pass through gc_result.
  if (lgefint(c) == 3 && (ulong)c[2] == 1) return sgn(c) > 0 ? y : Ops::neg(y);
  return Ops::mul(c, y);
}

// Coordinates of x y, w_1 = 1 handled without the table.
template <class Ops>
GEN table_mul(GEN tab, GEN x, GEN y) {
  // Coordinate k is x_1 y_k + x_k y_1 plus the sum of x_i y_j c_ijk over i, j >= 2. On the basis
  // 1, i with w_2 w_2 = [-1, 0], [1, 2] times [3, 4] gives 3 + 2 (-4) = -5 and 4 + 6 = 10.
  long n = lg(x) - 1;
  GEN z = alloc_typed((ulong)n + 1, t_COL);
  for (long k = 1; k <= n; k++) {
    ulong av = avma;
    // For k = 1 the two cross terms are the same product x_1 y_1, which must be counted once.
    GEN s = k == 1 ? Ops::mul(comp(x, 1), comp(y, 1))
                   : Ops::add(Ops::mul(comp(x, 1), comp(y, k)), Ops::mul(comp(x, k), comp(y, 1)));
    for (long i = 2; i <= n; i++) {
      GEN xi = comp(x, i);
      if (Ops::zero(xi)) continue;
      GEN t = nullptr;
      for (long j = 2; j <= n; j++) {
        GEN c = table_coef(tab, n, i, j, k), yj = comp(y, j);
        if (!sgn(c) || Ops::zero(yj)) continue;
        GEN p = times_entry<Ops>(c, yj);
        t = t ? Ops::add(t, p) : p;
      }
      // x_i is factored out of the inner sum, so it is multiplied once for each k and not once for
      // each j. A null t means that no term was met.
      if (t) s = Ops::add(s, Ops::mul(xi, t));
    }
    // The partial sums of this coordinate are dropped here. z was allocated before av was taken,
    // so it stays in place.
    z[k] = (long)gc_result(av, s);
  }
  return z;
}

// Coordinates of x^2 by the symmetry of the table.
template <class Ops>
GEN table_sqr(GEN tab, GEN x) {
  long n = lg(x) - 1;
  GEN z = alloc_typed((ulong)n + 1, t_COL);
  for (long k = 1; k <= n; k++) {
    ulong av = avma;
    // Both cross terms of the product are equal in a square, hence the doubling for k > 1. On the
    // basis 1, i, [1, 2] squared gives 1 + 2 (-2) = -3 and 2 (1 * 2) = 4.
    GEN s = k == 1 ? Ops::mul(comp(x, 1), comp(x, 1)) : Ops::twice(Ops::mul(comp(x, 1), comp(x, k)));
    for (long i = 2; i <= n; i++) {
      GEN xi = comp(x, i);
      if (Ops::zero(xi)) continue;
      GEN c = table_coef(tab, n, i, i, k);
      GEN t = sgn(c) ? times_entry<Ops>(c, xi) : nullptr;
      // Since w_i w_j = w_j w_i, the loop visits j > i alone and doubles those terms, while the
      // diagonal term above is counted once.
      for (long j = i + 1; j <= n; j++) {
        GEN cj = table_coef(tab, n, i, j, k), xj = comp(x, j);
        if (!sgn(cj) || Ops::zero(xj)) continue;
        GEN p = Ops::twice(times_entry<Ops>(cj, xj));
        t = t ? Ops::add(t, p) : p;
      }
      if (t) s = Ops::add(s, Ops::mul(xi, t));
    }
    z[k] = (long)gc_result(av, s);
  }
  return z;
}

bool is_int_col(GEN x, long n) {
  if (typ(x) != t_COL || lg(x) != n + 1) return false;
  for (long i = 1; i <= n; i++)
    if (typ(comp(x, i)) != t_INT) return false;
  return true;
}

// x as a column of length n with the error naming name otherwise.
void need_col(GEN x, long n, const char* name) {
  if (typ(x) != t_COL || lg(x) != n + 1) vesk_error(e_TYPE, name);
}

// A polmod is replaced by its value once its modulus has been matched with that of nf. Other types
// pass unchanged, for the caller to sort out.
GEN polmod_value_checked(GEN nf, GEN x, const char* name) {
  return typ(x) == t_POLMOD ? checknfpolmod(nf, x, name) : x;
}

// zk . x for a column of the right length, error 20 naming name otherwise.
GEN col_to_pol(GEN nf, GEN x, const char* name) {
  need_col(x, nf_get_degree(nf), name);
  return basis_to_pol(nf, x);
}

}  // namespace

// ---------------------------------------------------------------------------
// Conversions.

GEN pol_to_basis(GEN B, GEN p) {
  long n = lg(B) - 1;
  // Anything but a polynomial is a constant, so it scales column 1 of B, the coordinates of 1.
  if (typ(p) != t_POL) {
    ulong av = avma;
    return gc_result(av, gtimes(p, comp(B, 1)));
  }
  GEN z = alloc_typed((ulong)n + 1, t_COL);
  long d = lg(p) - 2;  // coefficients
  for (long i = 1; i <= n; i++) {
    ulong av = avma;
    GEN s = gen_0;
    // Column k + 1 of B holds the coordinates of X^k. Terms of degree n and above are not read, so
    // p must have been reduced modulo the defining polynomial beforehand, as pol_to_basis_mod
    // does.
    for (long k = 0; k < d && k < n; k++) {
      GEN c = pol_coef(p, k), b = mcoef(B, i, k + 1);
      if (gtestexact0(c) || gtestexact0(b)) continue;
      s = gplus(s, gtimes(c, b));
    }
    z[i] = (long)gc_result(av, s);
  }
  return z;
}

GEN pol_to_basis_mod(GEN nf, GEN p) {
  ulong av = avma;
  return gc_result(av, pol_to_basis(nf_get_invbasis(nf), reduce_mod(p, nf_get_pol(nf))));
}

// The result may share memory with x: a column is returned itself and a rational becomes the first
// entry uncopied. Callers must not modify it in place. The modulus of a polmod is not compared
// here, so it has to be that of nf already.
GEN algtobasis_i(GEN nf, GEN x) {
  long n = nf_get_degree(nf);
  switch (typ(x)) {
    case t_COL:
      if (lg(x) != n + 1) vesk_error(e_TYPE, "algtobasis_i");
      return x;
    case t_INT:
    case t_FRAC: return scalar_col(x, n);
    case t_POLMOD: return algtobasis_i(nf, comp(x, 2));
    case t_POL: return pol_to_basis_mod(nf, x);
  }
  vesk_error(e_TYPE, "algtobasis_i");
}

namespace {
// Unlike algtobasis_i, this takes a column as a container of elements, not as one element, and
// converts its entries one by one. Scalars are copied, so the result does not share them with x.
GEN algtobasis_rec(GEN nf, GEN x) {
  GEN P = nf_get_pol(nf);
  long n = degpol(P);
  switch (typ(x)) {
    case t_POL:
      // reduce_mod leaves a polynomial in another variable alone, and pol_to_basis would then read
      // its coefficients as if they belonged to the variable of P.
      if (varn(x) != varn(P)) vesk_error(e_MISC, "incompatible variables in algtobasis");
      return pol_to_basis_mod(nf, x);
    case t_POLMOD: {
      if (!same_modulus(comp(x, 1), P)) vesk_error(e_MISC, "not the same number field in algtobasis");
      GEN v = comp(x, 2);
      if (typ(v) == t_POL) return pol_to_basis_mod(nf, v);
      return scalar_col(gdup(v), n);
    }
    case t_VEC:
    case t_COL:
    case t_MAT: return map_components(x, [&](GEN c) { return algtobasis_rec(nf, c); });
  }
  return scalar_col(gdup(x), n);
}
}  // namespace

GEN algtobasis(GEN nf, GEN x) { return algtobasis_rec(checknf(nf), x); }

// A column is taken to be on the basis already and is copied without a look at its length;
// algtobasis would convert its entries separately.
GEN to_basis_copy(GEN nf, GEN x) { return typ(x) == t_COL ? gdup(x) : algtobasis(nf, x); }

GEN basis_to_pol(GEN nf, GEN x) {
  ulong av = avma;
  GEN zk = nf_get_zk(nf), s = gen_0;
  long n = lg(zk) - 1;
  // The loop below indexes x and zk together, so their lengths must agree.
  if (lg(x) != n + 1) vesk_error(e_TYPE, "basistoalg");
  for (long i = 1; i <= n; i++) {
    GEN c = comp(x, i);
    // Zero coordinates are skipped, so a zero column gives the integer gen_0 and not a polynomial.
    // Users of the result must accept a scalar.
    if (gtestexact0(c)) continue;
    s = gplus(s, gtimes(c, comp(zk, i)));
  }
  return gc_result(av, s);
}

GEN basis_to_polmod(GEN nf, GEN x) {
  ulong av = avma;
  return gc_result(av, mod(basis_to_pol(nf, x), nf_get_pol(nf)));
}

// What is not a column is handed back as the same object, neither copied nor checked.
GEN coltoalg_lazy(GEN nf, GEN x) { return typ(x) == t_COL ? basis_to_polmod(nf, x) : x; }

// A constant value becomes a constant polynomial in the variable of the modulus, so the caller can
// count on a t_POL.
GEN polmod_to_pol(GEN x) {
  GEN v = comp(x, 2);
  if (typ(v) == t_POL) return v;
  return const_to_pol(v, varn(comp(x, 1)));
}

namespace {
bool has_vector_entry(GEN x) {
  for (long i = 1; i < lg(x); i++)
    if (is_vec_type(typ(comp(x, i)))) return true;
  return false;
}

GEN basistoalg_rec(GEN nf, GEN x) {
  GEN P = nf_get_pol(nf);
  switch (typ(x)) {
    case t_COL:
      // A column of plain entries is the coordinates of one element, while a column with a vector
      // among its entries is a list of elements. So [1, 2] becomes 1 + 2 w_2, but [[1, 2], 3] is
      // converted entry by entry.
      if (!has_vector_entry(x)) return basis_to_polmod(nf, x);
      [[fallthrough]];
    case t_VEC:
    case t_MAT: return map_components(x, [&](GEN c) { return basistoalg_rec(nf, c); });
    case t_POLMOD:
      if (!same_modulus(comp(x, 1), P)) vesk_error(e_MISC, "not the same number field in basistoalg");
      return gdup(x);
  }
  return mod(x, P);
}
}  // namespace

GEN basistoalg(GEN nf, GEN x) { return basistoalg_rec(checknf(nf), x); }

GEN matalgtobasis(GEN nf, GEN M) {
  nf = checknf(nf);
  if (typ(M) != t_MAT) vesk_error(e_MISC, "not a matrix in matalgtobasis");
  return map_components(M, [&](GEN c) {
    // An entry that is a column is already an element on the basis. It is copied, because
    // algtobasis_rec would turn its coordinates into elements of their own.
    return map_components(c, [&](GEN e) { return typ(e) == t_COL ? gdup(e) : algtobasis_rec(nf, e); });
  });
}

GEN matbasistoalg(GEN nf, GEN M) {
  nf = checknf(nf);
  if (typ(M) != t_MAT) vesk_error(e_MISC, "not a matrix in matbasistoalg");
  return map_components(M, [&](GEN c) {
    // The columns of M are opened here and not by basistoalg_rec, which would take a column of
    // scalars for the coordinates of one element.
    return map_components(c, [&](GEN e) { return basistoalg_rec(nf, e); });
  });
}

namespace {
GEN rnfalgtobasis_rec(GEN rnf, GEN x) {
  GEN R = rnf_get_pol(rnf);
  long m = degpol(R);
  switch (typ(x)) {
    case t_POL: {
      ulong av = avma;
      return gc_result(av, pol_to_basis(rnf_get_invbasis(rnf), reduce_mod(x, R)));
    }
    case t_POLMOD: {
      if (!gtestequal(comp(x, 1), R)) vesk_error(e_MISC, "not the same number field in rnfalgtobasis");
      ulong av = avma;
      return gc_result(av, pol_to_basis(rnf_get_invbasis(rnf), reduce_mod(comp(x, 2), R)));
    }
    case t_VEC:
    case t_COL:
    case t_MAT: return map_components(x, [&](GEN c) { return rnfalgtobasis_rec(rnf, c); });
  }
  return scalar_col(gdup(x), m);
}

// The sum of A_i times coordinate i modulo the relative polynomial.
GEN rnf_coords_to_alg(GEN rnf, GEN x) {
  ulong av = avma;
  GEN nf = rnf_get_nf(rnf), A = rnf_get_basis(rnf), s = gen_0;
  // A coordinate count different from the relative degree would read past one of the two vectors.
  if (lg(x) != lg(A)) vesk_error(e_TYPE, "rnfbasistoalg");
  for (long i = 1; i < lg(x); i++) {
    GEN c = comp(x, i);
    // A coordinate given as a column is an element of the base field on its integral basis. It
    // must become a polmod first, or the product with A_i would treat it as a vector.
    if (typ(c) == t_COL) c = basis_to_polmod(nf, c);
    s = gplus(s, gtimes(comp(A, i), c));
  }
  return gc_result(av, mod(s, rnf_get_pol(rnf)));
}
}  // namespace

GEN rnfalgtobasis(GEN rnf, GEN x) {
  checkrnf(rnf);
  return rnfalgtobasis_rec(rnf, x);
}

GEN rnfbasistoalg(GEN rnf, GEN x) {
  checkrnf(rnf);
  GEN R = rnf_get_pol(rnf);
  switch (typ(x)) {
    case t_VEC:
    case t_COL: return rnf_coords_to_alg(rnf, x);
    case t_MAT: {
      // One polmod for each column: a matrix of one row.
      long l = lg(x);
      GEN z = alloc_typed((ulong)l, t_MAT);
      for (long j = 1; j < l; j++) z[j] = (long)make_col1(rnf_coords_to_alg(rnf, comp(x, j)));
      return z;
    }
    case t_POLMOD: return gdup(x);
  }
  ulong av = avma;
  GEN p = typ(x) == t_POL ? x : const_to_pol(x, varn(R));
  return gc_result(av, mod(p, R));
}

// ---------------------------------------------------------------------------
// The table.

GEN table_entry(GEN nf_or_table, long i, long j) {
  // The column returned is the one inside the table, not a copy, so it must not be modified. The
  // indices start at 1 and are not checked.
  GEN tab = table_of(nf_or_table);
  return comp(tab, (i - 1) * table_degree(tab) + j);
}

// Column k is w_i w_k, so the matrix is that of multiplication by w_i. Its columns are shared with
// the table; just the outer matrix is new.
GEN mulid_matrix(GEN nf_or_table, long i) {
  GEN tab = table_of(nf_or_table);
  long n = table_degree(tab);
  GEN z = alloc_typed((ulong)n + 1, t_MAT);
  for (long k = 1; k <= n; k++) z[k] = (long)comp(tab, (i - 1) * n + k);
  return z;
}

GEN element_mulid(GEN nf_or_table, GEN x, long i) {
  GEN tab = table_of(nf_or_table);
  long n = table_degree(tab);
  need_col(x, n, "element_mulid");
  // w_1 = 1, so the product is x itself, copied to keep the result independent of x.
  if (i == 1) return gdup(x);
  GEN z = alloc_typed((ulong)n + 1, t_COL);
  for (long k = 1; k <= n; k++) {
    ulong av = avma;
    GEN s = gen_0;
    for (long j = 1; j <= n; j++) {
      GEN c = table_coef(tab, n, i, j, k), xj = comp(x, j);
      if (!sgn(c) || gtestexact0(xj)) continue;
      s = gplus(s, times_entry<gen_ops>(c, xj));
    }
    z[k] = (long)gc_result(av, s);
  }
  return z;
}

GEN element_muli(GEN nf_or_table, GEN x, GEN y) {
  GEN tab = table_of(nf_or_table);
  long n = table_degree(tab);
  bool xi = typ(x) == t_INT, yi = typ(y) == t_INT;
  // The integer kernel reads entries as t_INT without looking, so each operand must be an integer
  // or an integral column of length n.
  if ((!xi && !is_int_col(x, n)) || (!yi && !is_int_col(y, n))) vesk_error(e_TYPE, "element_muli");
  if (xi && yi) return scalar_col(Z_mul(x, y), n);
  if (xi || yi) {
    GEN s = xi ? x : y, c = xi ? y : x;
    return map_components(c, [&](GEN e) { return Z_mul(s, e); });
  }
  return table_mul<int_ops>(tab, x, y);
}

// Neither x nor its length is checked here: x must be an integral column of the degree of the
// table. element_sqr_table has the same need for the length but accepts other entries.
GEN element_sqr_int(GEN nf_or_table, GEN x) { return table_sqr<int_ops>(table_of(nf_or_table), x); }

GEN element_sqr_table(GEN table, GEN x) { return table_sqr<gen_ops>(table, x); }

// As w_1 = 1, a zero tail means that the element is the rational x_1, which lets the callers take
// scalar shortcuts.
long vec_tail_is_zero(GEN x) {
  for (long i = 2; i < lg(x); i++)
    if (!gtestzero(comp(x, i))) return 0;
  return 1;
}

long col_is_rational(GEN x) { return typ(x) == t_COL && vec_tail_is_zero(x); }

GEN eltmul_matrix(GEN nf, GEN x) {
  // A matrix is taken as a multiplication matrix already computed, and returned uncopied.
  if (typ(x) == t_MAT) return x;
  nf = checknf(nf);
  long n = nf_get_degree(nf);
  ulong av = avma;
  x = algtobasis_i(nf, x);
  if (vec_tail_is_zero(x)) return gc_result(av, matscalar(comp(x, 1), n));
  GEN tab = nf_get_multable(nf);
  GEN z = alloc_typed((ulong)n + 1, t_MAT);
  // Column j is x w_j, and w_1 = 1 makes the first one x itself. On the basis 1, i, x = [1, 2]
  // gives the columns [1, 2] and [-2, 1].
  z[1] = (long)x;
  for (long j = 2; j <= n; j++) z[j] = (long)element_mulid(tab, x, j);
  return gc_result(av, z);
}

// ---------------------------------------------------------------------------
// Products, inverses, quotients.

GEN element_mul(GEN nf, GEN x, GEN y) {
  // This compares addresses, not values: equal elements held in two objects go through the general
  // product.
  if (x == y) return element_sqr(nf, x);
  nf = checknf(nf);
  ulong av = avma;
  x = polmod_value_checked(nf, x, "element_mul");
  y = polmod_value_checked(nf, y, "element_mul");
  if (is_scalar_or_pol(x)) {
    if (typ(y) == t_COL) y = col_to_pol(nf, y, "nfmul");
    else if (!is_scalar_or_pol(y)) vesk_error(e_TYPE, "nfmul");
    // The product of two polynomials may reach degree 2n - 2; algtobasis_rec reduces it modulo the
    // defining polynomial before changing basis.
    return gc_result(av, algtobasis_rec(nf, gtimes(x, y)));
  }
  if (is_scalar_or_pol(y)) {
    if (typ(x) != t_COL) vesk_error(e_TYPE, "nfmul");
    return gc_result(av, algtobasis_rec(nf, gtimes(y, col_to_pol(nf, x, "nfmul"))));
  }
  long n = nf_get_degree(nf);
  if (typ(x) != t_COL || typ(y) != t_COL || lg(x) != n + 1 || lg(y) != n + 1)
    vesk_error(e_TYPE, "element_mul");
  if (vec_tail_is_zero(x)) return gc_result(av, gtimes(comp(x, 1), y));
  if (vec_tail_is_zero(y)) return gc_result(av, gtimes(comp(y, 1), x));
  // Integral columns, the common case, go through the integer kernel: the
  // same coordinates without the generic dispatch.
  if (is_int_col(x, n) && is_int_col(y, n)) return table_mul<int_ops>(nf_get_multable(nf), x, y);
  return gc_result(av, table_mul<gen_ops>(nf_get_multable(nf), x, y));
}

GEN element_sqr(GEN nf, GEN x) {
  nf = checknf(nf);
  ulong av = avma;
  x = polmod_value_checked(nf, x, "element_sqr");
  if (typ(x) == t_COL) {
    long n = nf_get_degree(nf);
    need_col(x, n, "element_sqr");
    if (is_int_col(x, n)) return table_sqr<int_ops>(nf_get_multable(nf), x);
    return gc_result(av, table_sqr<gen_ops>(nf_get_multable(nf), x));
  }
  if (!is_scalar_or_pol(x)) vesk_error(e_TYPE, "element_sqr");
  return gc_result(av, algtobasis_rec(nf, sqr(x)));
}

namespace {
// 1 / (zk . y) modulo P in Q[X], on the basis.
GEN col_inverse(GEN nf, GEN y) {
  GEN P = nf_get_pol(nf);
  // The inverse is taken on polynomials, since the table gives products but no quotients.
  GEN u = ginvmod(basis_to_pol(nf, y), P);
  return pol_to_basis_mod(nf, u);
}
}  // namespace

GEN element_inv(GEN nf, GEN x) {
  nf = checknf(nf);
  ulong av = avma;
  GEN P = nf_get_pol(nf);
  long n = degpol(P);
  switch (typ(x)) {
    // The call is made for its check alone. x stays a polmod, so that inverse below works modulo
    // P.
    case t_POLMOD: checknfpolmod(nf, x, "element_inv"); break;
    case t_POL: x = mod(x, P); break;
    case t_INT:
    case t_FRAC: break;
    case t_COL: {
      need_col(x, n, "element_inv");
      if (vec_tail_is_zero(x)) {
        GEN z = gdup(x);
        // The inverse of a rational element is rational, so the zero tail of the copy is kept and
        // no inversion modulo P is needed.
        z[1] = (long)inverse(comp(x, 1));
        return z;
      }
      return gc_result(av, col_inverse(nf, x));
    }
    default: vesk_error(e_TYPE, "element_inv");
  }
  return gc_result(av, algtobasis_rec(nf, inverse(x)));
}

GEN element_div(GEN nf, GEN x, GEN y) {
  nf = checknf(nf);
  ulong av = avma;
  GEN P = nf_get_pol(nf);
  long n = degpol(P);
  // Polynomials become polmods so that gquotient divides in the field and not among rational
  // functions. Columns and rationals pass through unchanged.
  auto prepare = [&](GEN z) {
    if (typ(z) == t_POLMOD) checknfpolmod(nf, z, "element_div");
    else if (typ(z) == t_POL) z = mod(z, P);
    return z;
  };
  x = prepare(x);
  y = prepare(y);
  auto plain = [](GEN z) { return is_rational(z) || typ(z) == t_POLMOD; };
  if (plain(x)) {
    if (plain(y)) return gc_result(av, algtobasis_rec(nf, gquotient(x, y)));
    if (typ(y) != t_COL) vesk_error(e_TYPE, "nfdiv");
    GEN py = mod(col_to_pol(nf, y, "nfdiv"), P);
    return gc_result(av, algtobasis_rec(nf, gquotient(x, py)));
  }
  if (plain(y)) {
    if (typ(x) != t_COL) vesk_error(e_TYPE, "nfdiv");
    GEN px = mod(col_to_pol(nf, x, "nfdiv"), P);
    return gc_result(av, algtobasis_rec(nf, gquotient(px, y)));
  }
  if (typ(x) != t_COL || typ(y) != t_COL || lg(x) != n + 1 || lg(y) != n + 1)
    vesk_error(e_TYPE, "element_div");
  if (vec_tail_is_zero(y)) return gc_result(av, gquotient(x, comp(y, 1)));
  if (vec_tail_is_zero(x)) return gc_result(av, gtimes(comp(x, 1), element_inv(nf, y)));
  // Neither operand is rational here, so x is multiplied by the inverse of y modulo P, and the
  // product goes back to the basis.
  GEN q = RgXQ_mul(basis_to_pol(nf, x), ginvmod(basis_to_pol(nf, y), P), P);
  return gc_result(av, pol_to_basis_mod(nf, q));
}

namespace {
GEN pow_sqr(void* nf, GEN x) { return element_sqr((GEN)nf, x); }
GEN pow_mul(void* nf, GEN x, GEN y) { return element_mul((GEN)nf, x, y); }

struct powid_data {
  GEN tab, p;
  long i;
};
// Reducing after each squaring and each multiplication keeps the coordinates bounded by p, however
// large the exponent.
GEN reduce_col_mod(GEN x, GEN p) {
  return map_components(x, [&](GEN c) { return Z_mod(c, p); });
}
GEN powid_sqr(void* d, GEN x) {
  powid_data* D = (powid_data*)d;
  return reduce_col_mod(element_sqr_int(D->tab, x), D->p);
}
// The third argument is ignored: the factor is the base of the power, which is w_i, and
// element_mulid multiplies by it straight from the table.
GEN powid_mul(void* d, GEN x, GEN) {
  powid_data* D = (powid_data*)d;
  return reduce_col_mod(element_mulid(D->tab, x, D->i), D->p);
}
}  // namespace

GEN element_pow(GEN nf, GEN x, GEN k) {
  if (typ(k) != t_INT) vesk_error(e_MISC, "not an integer exponent in nfpow");
  nf = checknf(nf);
  long n = nf_get_degree(nf);
  // A zero exponent gives 1 before x is looked at, also when x is zero.
  if (!sgn(k)) return scalar_col(gen_1, n);
  ulong av = avma;
  if (typ(x) != t_COL) x = algtobasis_rec(nf, x);
  if (typ(x) != t_COL) vesk_error(e_TYPE, "element_pow");
  need_col(x, n, "element_pow");
  if (vec_tail_is_zero(x)) return gc_result(av, scalar_col(gpow_Z(comp(x, 1), k), n));
  GEN c;
  // x = c y with the rational content c taken out, or c null when there is none, so the repeated
  // products run on y without denominators. For x = [1/2, 1/2] on 1, i and k = -2: y = [1, 1], y^2
  // = [0, 2], its inverse is [0, -1/2], and c^-2 = 4 gives [0, -2].
  GEN y = Q_split_content(x, &c);
  GEN z = leftright_pow_sm(y, Z_abs_copy(k), (void*)nf, pow_sqr, pow_mul);
  // The power was taken with |k|, so one inversion at the end is enough. The factor c is raised to
  // the signed k and needs none.
  if (sgn(k) < 0) z = element_inv(nf, z);
  if (c) z = gtimes(z, gpow_Z(c, k));
  return gc_result(av, z);
}

GEN element_powid_mod_p(GEN nf, long i, GEN k, GEN p) {
  if (typ(k) != t_INT) vesk_error(e_MISC, "not an integer exponent in nfpow");
  nf = checknf(nf);
  long n = nf_get_degree(nf);
  // An element need not be invertible modulo p, so negative exponents are refused.
  if (sgn(k) < 0) vesk_error(e_MISC, "negative power in element_powid_mod_p");
  if (!sgn(k) || i == 1) return scalar_col(gen_1, n);
  ulong av = avma;
  powid_data D = {nf_get_multable(nf), p, i};
  GEN z = leftright_pow_sm(unit_col(n, i), k, &D, powid_sqr, powid_mul);
  return gc_result(av, z);
}

// ---------------------------------------------------------------------------
// Valuations.

long zk_elt_val(GEN nf, GEN x, GEN p, GEN b, GEN* py) {
  // Each round multiplies y by b and divides by p, and the valuation is the number of rounds that
  // stay integral. On 1, i with p = 2 and b = [1, 1], x = [2, 0] goes to [1, 1], then [0, 1], then
  // [-1, 1] / 2 fails, so the result is 2. x must be an integral column.
  ulong av = avma;
  long n = lg(x) - 1;
  // A zero column is divisible by every power: its valuation is the one
  // of zero, not an endless loop.
  bool zero = true;
  for (long i = 1; i <= n && zero; i++) zero = !sgn(comp(x, i));
  if (zero) {
    if (py) *py = x;
    // The largest 32-bit signed value stands for an infinite valuation; nfeltval uses the same
    // one.
    return 0x7fffffff;
  }
  // A caller with many valuations at one prime can pass the multiplication matrix of b and spare
  // its computation.
  GEN M = typ(b) == t_MAT ? b : eltmul_matrix(nf, b);
  if (typ(M) != t_MAT || lg(M) != n + 1) vesk_error(e_MISC, "incorrect prime ideal");
  for (long j = 1; j <= n; j++) {
    GEN c = comp(M, j);
    if (typ(c) != t_COL || lg(c) != n + 1) vesk_error(e_MISC, "incorrect prime ideal");
    for (long i = 1; i <= n; i++)
      if (typ(comp(c, i)) != t_INT) vesk_error(e_MISC, "incorrect prime ideal");
  }
  // Modulo 1 no remainder would ever end the loop, and 0 cannot be a divisor.
  if (Z_abs_cmp_word(1, p) >= 0) vesk_error(e_MISC, "incorrect prime ideal");
  GEN y = x;
  // With a true prime record x (b/p)^v stays integral only while v is at
  // most the valuation, and N(P)^v | N(x) bounds that by v_p(N(x)); a
  // record that passes the shape check but is no prime (b = 0, b = p, b a
  // unit) would loop for ever.  The bound costs a determinant, taken only
  // once the valuation grows past a few steps.
  constexpr long CHECK_AFTER = 32;
  long bound = -1;
  ulong av2 = avma;
  for (long v = 0;; v++) {
    if (v == CHECK_AFTER) {
      // The determinant of the multiplication matrix is the norm of x, nonzero because x is. The
      // bound is a machine word, so it outlives the cleaning of the stack on the next line.
      bound = Z_valuation(det(eltmul_matrix(nf, x)), p);
      y = gc_result(av2, y);
    }
    if (bound >= 0 && v > bound) vesk_error(e_MISC, "incorrect prime ideal");
    GEN q = alloc_typed((ulong)n + 1, t_COL);
    for (long k = 1; k <= n; k++) {
      GEN s = gen_0;
      for (long j = 1; j <= n; j++) {
        GEN c = mcoef(M, k, j), yj = comp(y, j);
        if (sgn(c) && sgn(yj)) s = Z_add(s, Z_mul(c, yj));
      }
      GEN r;
      GEN qk = Z_divrem(s, p, &r);
      // One coordinate not divisible by p is enough: y b / p is no longer integral, so y is the
      // last integral quotient and v counts the divisions that succeeded.
      if (sgn(r)) {
        if (py) {
          *py = gc_result(av, y);
        } else {
          avma = av;
        }
        return v;
      }
      q[k] = (long)qk;
    }
    bool same = true, zero = true;
    for (long k = 1; k <= n && (same || zero); k++) {
      if (sgn(comp(q, k))) zero = false;
      if (!gtestequal(comp(q, k), comp(y, k))) same = false;
    }
    // If y did not change, or became zero, later rounds would repeat it for ever without a
    // remainder.
    if (same || zero) vesk_error(e_MISC, "incorrect prime ideal");
    y = q;
    // y is the one object above av2 still needed. M was built before av2 was taken and is not
    // touched.
    if (low_stack(gc_limit(av2))) y = gc_result(av2, y);
  }
}

long nfeltval(GEN nf, GEN x, GEN pr) {
  if (gtestzero(x)) return 0x7fffffff;
  nf = checknf(nf);
  check_prime_record(pr);
  ulong av = avma;
  GEN p = pr_get_p(pr);
  // A rational has e times its valuation at p as valuation at the prime, whence the factor e
  // below. With e = 2 and p = 2, 3/4 gives 2 (0 - 2) = -4.
  long e = int_to_word(pr_get_e(pr)), v;
  switch (typ(x)) {
    case t_INT: v = e * Z_valuation(x, p); break;
    case t_FRAC: v = e * (Z_valuation(comp(x, 1), p) - Z_valuation(comp(x, 2), p)); break;
    default: {
      x = algtobasis_i(nf, x);
      if (vec_tail_is_zero(x)) {
        v = e * ggval(comp(x, 1), p);
        break;
      }
      GEN c;
      // zk_elt_val needs integral coordinates, so the content is split off and counted apart. For
      // [1/2, 1/2] on 1, i at the prime over 2, c = 1/2 gives 2 * (-1), y = [1, 1] gives 1, and
      // the sum is -1.
      x = Q_split_content(x, &c);
      long w = c ? ggval(c, p) : 0;
      v = e * w + zk_elt_val(nf, x, p, pr_get_b(pr), nullptr);
    }
  }
  avma = av;
  return v;
}

// ---------------------------------------------------------------------------
// Euclidean-like division: the quotient rounded coordinate by coordinate.

GEN nfeltdiveuc(GEN nf, GEN a, GEN b) {
  ulong av = avma;
  // Rounding coordinates does not promise a remainder smaller than b. On 1, i, 7 divided by [2, 1]
  // is [14/5, -7/5], rounded to [3, -1], which leaves the remainder [0, -1].
  return gc_result(av, ground(element_div(nf, a, b)));
}

GEN nfeltmod(GEN nf, GEN a, GEN b) {
  ulong av = avma;
  GEN q = nfeltdiveuc(nf, a, b);
  // q is integral, so a - b q is congruent to a modulo b.
  return gc_result(av, gplus(a, negation(element_mul(nf, b, q))));
}

// The quotient is computed once and used for both results, returned as [q, r].
GEN nfeltdivrem(GEN nf, GEN a, GEN b) {
  ulong av = avma;
  GEN q = nfeltdiveuc(nf, a, b);
  GEN r = gplus(a, negation(element_mul(nf, b, q)));
  return gc_result(av, make_vec2(q, r));
}

// ---------------------------------------------------------------------------
// Reduction modulo a lattice.

GEN reduce_mod_lattice(GEN x, GEN M) {
  ulong av = avma;
  // c holds the coordinates of x on the columns of M, rounded, so M c is a lattice vector near x
  // and the difference stays in the class of x. With columns [5, 0] and [2, 1], x = [7, 3] has
  // coordinates [1/5, 3], rounded to [0, 3], and reduces to [1, 0].
  GEN c = ground(matsolve(M, x));
  return gc_result(av, gminus(x, gtimes(M, c)));
}

GEN nfeltreduce(GEN nf, GEN a, GEN id) {
  nf = checknf(nf);
  ulong av = avma;
  // A column is taken as coordinates on the integral basis, the same basis on which the columns of
  // id must be given.
  if (typ(a) != t_COL) a = algtobasis_rec(nf, a);
  if (typ(id) != t_MAT) vesk_error(e_TYPE, "nfeltreduce");
  return gc_result(av, reduce_mod_lattice(a, id));
}

GEN norm_from_embeddings(long r1, GEN v) {
  ulong av = avma;
  GEN s = gen_1;
  // The first r1 entries are real embeddings and enter as they are. Each later one stands for a
  // conjugate pair and contributes z times its conjugate: r1 = 1 and v = [2, 1 + i] give 2 * 2 =
  // 4. An empty v gives 1.
  for (long i = 1; i < lg(v); i++) s = gtimes(s, i <= r1 ? comp(v, i) : gnorm(comp(v, i)));
  return gc_result(av, s);
}

}  // namespace vesk
