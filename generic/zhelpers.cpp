// Integer helpers of the generic operations: collection of results,
// valuations, and a few constructors shared by the files of this directory.
#include <cstring>

#include "generic/generic_local.h"

namespace vesk {

GEN gc_result(ulong av, GEN x) {
  if (!on_stack(x) || (ulong)x >= av) {
    avma = av;
    return x;
  }
  long t = typ(x);
  if (t == t_INT) return gerepile_int(av, x);
  if (is_leaf_type(t)) return gerepile_leaf(av, x);
  // The common small case, a node over leaves (fractions, residues,
  // complex numbers of integers): laid out again through a local buffer,
  // without the image machinery.
  enum { BUF = 256 };
  long buf[BUF];
  long fc = first_comp(t), end = comp_end(x), l = lg(x), n = l;
  for (long i = fc; i < end && n <= BUF; i++) {
    GEN c = comp(x, i);
    if ((ulong)c < avma || (ulong)c >= av) continue;  // kept where it is
    long tc = typ(c);
    if (!is_leaf_type(tc)) return gerepile_copy(av, x);
    n += tc == t_INT ? lgefint(c) : lg(c);
  }
  if (n > BUF) return gerepile_copy(av, x);
  // buf holds the words as they will lie below av: the node first (at the
  // top), then its leaves downward.
  long* top_word = buf + n;
  GEN node = top_word - l;
  for (long i = 0; i < l; i++) node[i] = x[i];
  node[0] = (long)((ulong)x[0] & ~CLONE_BIT);
  long* p = node;
  long offs[BUF];
  for (long i = fc; i < end; i++) {
    GEN c = comp(x, i);
    offs[i] = -1;
    if ((ulong)c < avma || (ulong)c >= av) continue;
    long lc = typ(c) == t_INT ? lgefint(c) : lg(c);
    p -= lc;
    for (long k = 1; k < lc; k++) p[k] = c[k];
    p[0] = (long)(typ(c) == t_INT ? codeword(t_INT, (ulong)lc) : ((ulong)c[0] & ~CLONE_BIT));
    offs[i] = p - buf;
  }
  GEN z = (GEN)av - n;
  if ((ulong)z < bot) stack_overflow();
  std::memcpy(z, buf, (size_t)n * sizeof(long));
  avma = (ulong)z;
  GEN root = z + (node - buf);
  for (long i = fc; i < end; i++)
    if (offs[i] >= 0) root[i] = (long)(z + offs[i]);
  return root;
}

long Z_pval_rem(GEN x, GEN p, GEN* rest, long lim) {
  ulong av = avma;
  long v = 0;
  if (lgefint(x) == 2) {
    if (rest) *rest = gen_0;
    return 0;
  }
  while (lim < 0 || v < lim) {
    GEN r;
    GEN q = Z_divrem(x, p, &r);
    if (r != gen_0) break;
    x = q;
    v++;
  }
  if (rest)
    *rest = gc_result(av, x);
  else
    avma = av;
  return v;
}

GEN sword_mod_Z(long s, GEN N) {
  if (lgefint(N) == 3) {
    ulong n = (ulong)N[2];
    ulong a = (s < 0 ? (ulong)(-(s + 1)) + 1 : (ulong)s) % n;
    if (s < 0 && a) a = n - a;
    return int_from_uword(a);
  }
  // |s| < N
  if (s >= 0) return int_from_word(s);
  ulong av = avma;
  return gc_result(av, Z_add_sword(N, s));
}

GEN pol_x_of(long v) {
  GEN z = alloc_typed(4, t_POL);
  z[1] = (long)(sign_field(1) | varn_field(v));
  z[2] = (long)gen_0;
  z[3] = (long)gen_1;
  return z;
}

GEN ser_alloc(long l, long v, long e) {
  GEN z = alloc_typed((ulong)l, t_SER);
  z[1] = (long)(sign_field(1) | varn_field(v) | valp_field(e));
  return z;
}

GEN pol_alloc(long l, long v) {
  GEN z = alloc_typed((ulong)l, t_POL);
  z[1] = (long)(sign_field(1) | varn_field(v));
  return z;
}

}  // namespace vesk
