// Lists: vectors of fixed capacity that grow in place.  The entries of a
// list held on the heap (a variable's value) are clones owned by the list,
// released when they are replaced, removed or killed, so such a list can be
// extended without copying it.  A list on the stack holds plain copies on
// the stack, which go with the stack: a clone there would have no owner
// once the list is copied into a variable or dropped.
//
// Each command makes all its checks, and clones the new entry, before it
// changes the list: a command that fails leaves the list as it was and
// keeps nothing on the heap.
#include "generic/generic_local.h"

namespace vesk {

static inline long list_count(GEN L) { return lgeflist(L) - 2; }
static inline long list_capacity(GEN L) { return lg(L) - 2; }

static void release_entry(GEN e) { bloc_kill_deep(e); }

// The entry x as list L keeps it.
static GEN entry_for(GEN L, GEN x) { return on_stack(L) ? gdup(x) : gtoheap(x); }

GEN listcreate(long n) {
  if (n < 0) vesk_error(e_MISC, "negative length in listcreate");
  // the length is checked before the room, so a capacity beyond the
  // codeword is error 26 whatever the stack holds
  if (n > (long)LG_MASK - 2) vesk_error(e_LGOVF);
  GEN L = alloc_typed((ulong)n + 2, t_LIST);
  L[1] = 2;
  return L;
}

void listkill(GEN L) {
  if (typ(L) != t_LIST) vesk_error(e_TYPE, "listkill");
  for (long i = 2; i < lgeflist(L); i++) {
    GEN e = comp(L, i);
    if (isclone(e)) release_entry(e);
  }
  set_lgeflist(L, 2);
}

GEN listput(GEN L, GEN x, long n) {
  if (typ(L) != t_LIST) vesk_error(e_TYPE, "listput");
  if (n < 0) vesk_error(e_MISC, "negative index (%ld) in listput", n);
  long count = list_count(L);
  if (n == 0 || n > count) {
    if (count == list_capacity(L))
      vesk_error(e_MISC, "no more room in this L (size %ld)", list_capacity(L));
    GEN c = entry_for(L, x);
    L[count + 2] = (long)c;
    set_lgeflist(L, count + 3);
    return c;
  }
  GEN c = entry_for(L, x), old = comp(L, n + 1);
  L[n + 1] = (long)c;
  if (isclone(old)) release_entry(old);
  return c;
}

GEN listinsert(GEN L, GEN x, long n) {
  if (typ(L) != t_LIST) vesk_error(e_TYPE, "listinsert");
  long count = list_count(L);
  if (n < 1 || n > count + 1) vesk_error(e_MISC, "bad index in listinsert");
  if (count == list_capacity(L)) vesk_error(e_MISC, "no more room in this list");
  GEN c = entry_for(L, x);
  for (long i = count + 1; i > n; i--) L[i + 1] = L[i];
  L[n + 1] = (long)c;
  set_lgeflist(L, count + 3);
  return c;
}

// A new list on the stack holding copies of the entries of the vectors or
// lists given (words [from, to) of each).
static GEN list_of_copies(GEN a, long fa, long ta, GEN b, long fb, long tb) {
  long n = (ta - fa) + (tb - fb), done = 0;
  GEN L = listcreate(n);
  for (long i = fa; i < ta; i++) L[2 + done++] = (long)gdup(comp(a, i));
  for (long i = fb; i < tb; i++) L[2 + done++] = (long)gdup(comp(b, i));
  set_lgeflist(L, n + 2);
  return L;
}

GEN gtolist(GEN x) {
  if (!x) return listcreate(0);
  switch (typ(x)) {
    case t_LIST:
      return list_of_copies(x, 2, lgeflist(x), x, 0, 0);
    case t_VEC: case t_COL:
      return list_of_copies(x, 1, lg(x), x, 0, 0);
    default:
      vesk_error(e_TYPE, "gtolist");
  }
}

GEN listconcat(GEN A, GEN B) {
  if (typ(A) != t_LIST || typ(B) != t_LIST) vesk_error(e_TYPE, "listconcat");
  return list_of_copies(A, 2, lgeflist(A), B, 2, lgeflist(B));
}

// The permutation (a t_VECSMALL of positions 0 .. n - 1 into e) that sorts
// the n entries e[0 .. n) lexicographically; stable, by merges of runs.
static GEN sort_perm_lex(const long* e, long n) {
  GEN p = alloc_typed((ulong)n + 1, t_VECSMALL), q = alloc_typed((ulong)n + 1, t_VECSMALL);
  long *a = p + 1, *b = q + 1;
  for (long i = 0; i < n; i++) a[i] = i;
  for (long w = 1; w < n; w *= 2) {
    for (long lo = 0; lo < n; lo += 2 * w) {
      long mid = lo + w < n ? lo + w : n, hi = lo + 2 * w < n ? lo + 2 * w : n;
      long i = lo, j = mid, k = lo;
      while (i < mid && j < hi) {
        // the left run wins ties: equal entries keep their order
        if (lex((GEN)e[a[j]], (GEN)e[a[i]]) < 0)
          b[k++] = a[j++];
        else
          b[k++] = a[i++];
      }
      while (i < mid) b[k++] = a[i++];
      while (j < hi) b[k++] = a[j++];
    }
    long* t = a;
    a = b;
    b = t;
  }
  return a == p + 1 ? p : q;
}

GEN listsort(GEN L, long flag) {
  if (typ(L) != t_LIST) vesk_error(e_TYPE, "listsort");
  long n = list_count(L);
  if (n < 1) return L;
  ulong av = avma;
  // the order may fail (entries without one): nothing is moved before it
  // is known
  GEN perm = sort_perm_lex(L + 2, n);
  GEN old = alloc_typed((ulong)n + 1, t_VECSMALL);
  for (long i = 0; i < n; i++) old[i + 1] = L[i + 2];
  for (long i = 0; i < n; i++) L[i + 2] = old[perm[i + 1] + 1];
  if (flag) {
    long k = 1;  // entries kept
    for (long i = 1; i < n; i++) {
      GEN e = comp(L, i + 2);
      if (gtestequal(e, comp(L, k + 1))) {
        if (isclone(e)) release_entry(e);
      } else
        L[2 + k++] = (long)e;
    }
    set_lgeflist(L, k + 2);
  }
  avma = av;
  return L;
}

}  // namespace vesk
