// Garbage collection on the object stack: the objects to keep are moved up
// to the entry mark and every pointer into the moved region is corrected.
#include <cstring>

#include "runtime/runtime.h"

namespace vesk {

GEN gerepile(ulong ltop, ulong lbot, GEN q) {
  if (ltop == lbot) return q;
  if (ltop < lbot) vesk_error(e_MISC, "lbot>ltop in gerepile");
  ulong d = ltop - lbot, old_avma = avma;
  long dw = (long)(d >> 2);
  if ((ulong)q >= avma && (ulong)q < lbot) q += dw;
  // copy [avma, lbot) up by d, from the highest word downward
  std::memmove((char*)avma + d, (char*)avma, lbot - avma);
  avma += d;
  for (GEN x = (GEN)avma; (ulong)x < ltop; x += lg(x)) {
    // a word without a codeword (a raw buffer left in the region) would
    // stop the walk for good
    if (!lg(x)) vesk_error(e_MISC, "significant pointers lost in gerepile! (please report)");
    long fc = first_comp(typ(x));
    if (!fc) continue;
    long end = comp_end(x);
    for (long i = fc; i < end; i++) {
      ulong p = (ulong)x[i];
      if (p < old_avma || p >= ltop) continue;  // heap, constants, older objects
      if (p >= lbot) vesk_error(e_MISC, "significant pointers lost in gerepile! (please report)");
      x[i] = (long)(p + d);
    }
  }
  return q;
}

GEN gerepile_obj(ulong av, GEN x) {
  if (!on_stack(x)) {
    avma = av;
    return x;
  }
  if ((ulong)x >= av) return x;
  return gerepile(av, (ulong)(x + lg(x)), x);
}

// Copies the l words of x (codeword cw) to end at av.
static GEN leaf_to_mark(ulong av, GEN x, long l, long cw) {
  GEN z = (GEN)av - l;
  for (long i = l - 1; i > 0; i--) z[i] = x[i];
  z[0] = cw;
  avma = (ulong)z;
  return z;
}

// An object at or above the mark, or off the stack, is already safe.
GEN gerepile_int(ulong av, GEN x) {
  if (!on_stack(x) || (ulong)x >= av) {
    avma = av;
    return x;
  }
  long l = lgefint(x);
  return leaf_to_mark(av, x, l, (long)codeword(t_INT, (ulong)l));
}

GEN gerepile_leaf(ulong av, GEN x) {
  if (!on_stack(x) || (ulong)x >= av) {
    avma = av;
    return x;
  }
  return leaf_to_mark(av, x, lg(x), (long)((ulong)x[0] & ~CLONE_BIT));
}

// Corrects a pointer to an object of the moved region [old_avma, lbot).
static inline void correct(GEN* v, ulong old_avma, ulong lbot, ulong d) {
  ulong p = (ulong)*v;
  if (p >= old_avma && p < lbot) *v = (GEN)(p + d);
}

void gerepile_sp(ulong ltop, ulong lbot, GEN* vars[], long n) {
  ulong old_avma = avma, d = ltop - lbot;
  gerepile(ltop, lbot, nullptr);
  for (long i = 0; i < n; i++) correct(vars[i], old_avma, lbot, d);
}

void gerepile_vec(ulong ltop, ulong lbot, GEN objs[], long n) {
  ulong old_avma = avma, d = ltop - lbot;
  gerepile(ltop, lbot, nullptr);
  for (long i = 0; i < n; i++) correct(&objs[i], old_avma, lbot, d);
}

void gerepile_varargs(ulong ltop, ulong lbot, long n, ...) {
  GEN* vars[64];
  GEN** all = n <= 64 ? vars : (GEN**)vesk_malloc((size_t)n * sizeof(GEN*));
  va_list ap;
  va_start(ap, n);
  for (long i = 0; i < n; i++) all[i] = va_arg(ap, GEN*);
  va_end(ap);
  scope_exit release([&] {
    if (all != vars) vesk_free(all);
  });
  gerepile_sp(ltop, lbot, all, n);
}

// ---------------------------------------------------------------------------
// The image-based forms: no layout requirement on the kept objects.

GEN gerepile_copy(ulong av, GEN x) {
  if (!on_stack(x)) {
    avma = av;
    return x;
  }
  image_t* im = image_make(x, 0);
  avma = av;
  return image_restore(im);
}

// Images of the objects at the n addresses, avma := av, restored in the
// given order (or the reverse).
// An error or interrupt raised by a restore's allocation leaves no image
// behind: each restore releases its own, the guard the others.
static void release_images(image_t** ims, long n, image_t** small) {
  for (long i = 0; i < n; i++)
    if (ims[i]) vesk_free(ims[i]);
  if (ims != small) vesk_free(ims);
}

static void gerepile_addresses(ulong av, GEN* vars[], long n, bool reverse) {
  image_t* small[16];
  image_t** ims = n <= 16 ? small : (image_t**)vesk_malloc((size_t)n * sizeof(image_t*));
  for (long i = 0; i < n; i++) ims[i] = nullptr;
  scope_exit release([&] { release_images(ims, n, small); });
  for (long i = 0; i < n; i++) ims[i] = image_make(*vars[i], 0);
  avma = av;
  for (long k = 0; k < n; k++) {
    long i = reverse ? n - 1 - k : k;
    image_t* im = ims[i];
    ims[i] = nullptr;
    *vars[i] = image_restore(im);
  }
}

void gerepile_many(ulong av, GEN* vars[], long n) { gerepile_addresses(av, vars, n, false); }

void gerepile_all(ulong av, long n, ...) {
  GEN* small[16];
  GEN** vars = n <= 16 ? small : (GEN**)vesk_malloc((size_t)n * sizeof(GEN*));
  va_list ap;
  va_start(ap, n);
  for (long i = 0; i < n; i++) vars[i] = va_arg(ap, GEN*);
  va_end(ap);
  scope_exit release([&] {
    if (vars != small) vesk_free(vars);
  });
  gerepile_addresses(av, vars, n, true);
}

void gerepile_arr(ulong av, GEN objs[], long n) { gerepile_arr_sp(av, objs, n, nullptr, 0); }

void gerepile_arr_sp(ulong av, GEN objs[], long n, GEN more[], long m) {
  long total = n + m;
  image_t* small[16];
  image_t** ims = total <= 16 ? small : (image_t**)vesk_malloc((size_t)total * sizeof(image_t*));
  for (long i = 0; i < total; i++) ims[i] = nullptr;
  scope_exit release([&] { release_images(ims, total, small); });
  for (long i = 0; i < n; i++) ims[i] = image_make(objs[i], 0);
  for (long i = 0; i < m; i++) ims[n + i] = image_make(more[i], 0);
  avma = av;
  auto take = [&](long i) {
    image_t* im = ims[i];
    ims[i] = nullptr;
    return image_restore(im);
  };
  for (long i = 0; i < n; i++) objs[i] = take(i);
  for (long i = 0; i < m; i++) more[i] = take(n + i);
}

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

}  // namespace vesk
