// The clone heap: reference-counted blocks on one list, newest first.
#include "runtime/runtime.h"

namespace vesk {

GEN heap_newest;
long next_bloc_number;

// Header words before the object: count, newer, older, number.
enum { BL_COUNT = -4, BL_NEWER = -3, BL_OLDER = -2, BL_NUMBER = -1 };

GEN newbloc(long n) {
  if (!n && debugmem_level) vesk_warn(e_WARN, "mallocing NULL object in newbloc");
  // A negative or word-wrapping size is a request no allocator can meet.
  if (n < 0 || (ulong)n > 0x1fffffffUL - 4) vesk_error(e_MEM);
  long* p = (long*)vesk_malloc((size_t)(n + 4) * sizeof(long));
  GEN x = p + 4;
  x[BL_COUNT] = 1;
  x[BL_NEWER] = 0;
  x[BL_OLDER] = (long)heap_newest;
  x[BL_NUMBER] = next_bloc_number++;
  if (heap_newest) heap_newest[BL_NEWER] = (long)x;
  heap_newest = x;
  if (debugmem_level > 2)
    err_printf("new bloc, size %6lu (no %ld): %08lx\n", (ulong)n, x[BL_NUMBER], (ulong)x);
  return x;
}

void bloc_incref(GEN x) { x[BL_COUNT]++; }

static void bloc_unlink_free(GEN x) {
  GEN newer = (GEN)x[BL_NEWER], older = (GEN)x[BL_OLDER];
  if (!newer) {
    heap_newest = older;
    next_bloc_number = x[BL_NUMBER];
  } else
    newer[BL_OLDER] = (long)older;
  if (older) older[BL_NEWER] = (long)newer;
  if (debugmem_level > 2) err_printf("killing bloc (no %ld): %08lx\n", x[BL_NUMBER], (ulong)x);
  vesk_free(x - 4);
}

void bloc_kill(GEN x) {
  if (--x[BL_COUNT] > 0) return;
  bloc_unlink_free(x);
}

void bloc_kill_deep(GEN x) {
  long t = typ(x);
  if (t == t_VEC || t == t_COL || t == t_MAT || t == t_LIST) {
    long end = comp_end(x);
    for (long i = first_comp(t); i < end; i++) bloc_kill_deep(comp(x, i));
  }
  if (isclone(x)) bloc_kill(x);
}

GEN getheap() {
  long blocks = 0, words = 0;
  for (GEN x = heap_newest; x; x = (GEN)x[BL_OLDER]) {
    blocks++;
    words += gsize_words(x) + 4;
  }
  GEN v = alloc_typed(3, t_VEC);
  v[1] = (long)int_from_word(blocks);
  v[2] = (long)int_from_word(words);
  return v;
}

// Shut-down: every block goes, whatever its count.
void heap_release_all() {
  while (heap_newest) bloc_unlink_free(heap_newest);
  next_bloc_number = 0;
}

}  // namespace vesk
