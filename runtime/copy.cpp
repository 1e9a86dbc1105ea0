// Deep copies of object trees: on the stack, into clones and into images.
#include <cstring>

#include "runtime/runtime.h"

namespace vesk {

long gsize_words(GEN x) {
  long t = typ(x);
  if (t == t_INT) return lgefint(x);
  long fc = first_comp(t);
  if (!fc) return lg(x);
  long n = lg(x), end = comp_end(x);
  for (long i = fc; i < end; i++) n += gsize_words(comp(x, i));
  return n;
}

long sizebyte(GEN x) { return 4 * gsize_words(x); }

// ---------------------------------------------------------------------------
// Copies on the stack.  The parent is allocated before its components, so
// that components lie below it, as collection expects.

static GEN gdup_top(GEN x, long n) {
  long t = typ(x), fc = first_comp(t);
  long end = t == t_LIST ? lgeflist(x) : n;
  GEN z = alloc_words((ulong)n);
  z[0] = (long)codeword(t, (ulong)n);
  for (long i = 1; i < fc; i++) z[i] = x[i];
  for (long i = fc; i < end; i++) z[i] = (long)gdup(comp(x, i));
  return z;
}

GEN gdup(GEN x) {
  long t = typ(x);
  if (t == t_INT && lg(x) == 2) return gen_0;
  if (is_leaf_type(t)) return leaf_copy(x);
  return gdup_top(x, lg(x));
}

GEN gdup_lg(GEN x, long n) {
  long t = typ(x);
  if (is_leaf_type(t)) return gdup(x);
  return gdup_top(x, n);
}

GEN gdup_shallow(GEN x) {
  long t = typ(x);
  if (is_leaf_type(t)) return leaf_copy(x);
  long l = lg(x);
  GEN z = alloc_words((ulong)l);
  z[0] = (long)((ulong)x[0] & ~CLONE_BIT);
  for (long i = 1; i < l; i++) z[i] = x[i];
  if (t == t_POLMOD)
    z[2] = (long)gdup_shallow(comp(x, 2));
  else if (t == t_MAT)
    for (long i = 1; i < l; i++) z[i] = (long)gdup_shallow(comp(x, i));
  return z;
}

// ---------------------------------------------------------------------------
// Clones: a tree copied into one heap block, upward from the root.

// Copies x to *p (advancing it) and returns the copy.  Integers keep only
// their lgefint words.
static GEN copy_upward(GEN x, long*& p) {
  long t = typ(x);
  GEN z = p;
  if (t == t_INT) {
    long l = lgefint(x);
    z[0] = (long)codeword(t_INT, (ulong)l);
    for (long i = 1; i < l; i++) z[i] = x[i];
    p += l;
    return z;
  }
  long l = lg(x), fc = first_comp(t);
  if (!fc) {
    std::memcpy(z, x, (size_t)l * sizeof(long));
    clear_clone(z);
    p += l;
    return z;
  }
  long end = comp_end(x);
  z[0] = (long)((ulong)x[0] & ~CLONE_BIT);
  for (long i = 1; i < fc; i++) z[i] = x[i];
  p += l;
  for (long i = fc; i < end; i++) z[i] = (long)copy_upward(comp(x, i), p);
  return z;
}

GEN gtoheap(GEN x) {
  GEN z = newbloc(gsize_words(x));
  long* p = z;
  copy_upward(x, p);
  set_clone(z);
  return z;
}

// ---------------------------------------------------------------------------
// Images.  The tree is laid out from the end of the area downward, root
// first; a t_INT of lg 2 is not stored and its slot holds 0.

static long image_size(GEN x) {
  long t = typ(x);
  if (t == t_INT) return lg(x) == 2 ? 0 : lgefint(x);
  long fc = first_comp(t);
  if (!fc) return lg(x);
  long n = lg(x), end = comp_end(x);
  for (long i = fc; i < end; i++) n += image_size(comp(x, i));
  return n;
}

// Copies x so that it ends at *p (lowering it); returns the copy, or null for
// a t_INT of lg 2.
static GEN copy_downward(GEN x, long*& p, long kind) {
  long t = typ(x);
  if (t == t_INT) {
    if (lg(x) == 2) return nullptr;
    long l = lgefint(x);
    p -= l;
    GEN z = p;
    z[0] = (long)codeword(t_INT, (ulong)l);
    if (kind)  // binary files: the words in order, low address first
      for (long i = 1; i < l; i++) z[i] = x[i];
    else
      for (long i = l - 1; i > 0; i--) z[i] = x[i];
    return z;
  }
  long l = lg(x), fc = first_comp(t);
  p -= l;
  GEN z = p;
  if (!fc) {
    std::memcpy(z, x, (size_t)l * sizeof(long));
    clear_clone(z);
    return z;
  }
  long end = comp_end(x);
  z[0] = (long)((ulong)x[0] & ~CLONE_BIT);
  for (long i = 1; i < fc; i++) z[i] = x[i];
  for (long i = fc; i < end; i++) z[i] = (long)copy_downward(comp(x, i), p, kind);
  return z;
}

image_t* image_make(GEN x, long kind) {
  long n = image_size(x);
  image_t* im = (image_t*)vesk_malloc(16 + 4 * (size_t)n);
  long* end = im->words + n;
  long* p = end;
  im->n = n;
  im->kind = kind;
  im->root = copy_downward(x, p, kind);
  im->base = p;
  return im;
}

// Relocates the components of the tree at z, whose words were moved by
// delta bytes from where the image recorded them.  The distance is computed
// on addresses as integers: the two areas are unrelated blocks.
static void image_relocate(GEN z, ulong delta) {
  long t = typ(z), fc = first_comp(t);
  if (!fc) return;
  long end = comp_end(z);
  for (long i = fc; i < end; i++) {
    GEN c = (GEN)z[i];
    if (!c) {
      z[i] = (long)gen_0;
      continue;
    }
    c = (GEN)((ulong)c + delta);
    z[i] = (long)c;
    image_relocate(c, delta);
  }
}

// The image is released on every exit: the allocation may raise (an
// interrupt polled there, a full stack).
GEN image_restore(image_t* im) {
  scope_exit release([&] { vesk_free(im); });
  if (!im->root) return gen_0;
  long n = im->n;
  GEN area = alloc_words((ulong)n);
  std::memcpy(area, im->words, (size_t)n * sizeof(long));
  ulong delta = (ulong)area - (ulong)im->base;
  GEN root = (GEN)((ulong)im->root + delta);
  image_relocate(root, delta);
  return root;
}

}  // namespace vesk
