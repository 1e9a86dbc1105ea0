// The sorting engine: a stable merge sort that moves indices only, the
// comparators the system sorts with, the binary searches and vecsort.
#include <cstring>

#include "generic/generic_local.h"
#include "generic/perm.h"

namespace vesk {

// ---------------------------------------------------------------------------
// The merge sort.  p[0 .. n) are indices into x (entries x[p[i]]); the
// halves are floor(n/2) and the rest, and the first half is taken whenever
// its entry is not greater, so equal entries keep their order.

struct sort_call {
  GEN x;
  void* data;
  sort_cmp_fn cmp;
  // Takes indices, not entries. For a t_VECSMALL the raw word itself is passed in place of a
  // pointer, so cmp must be one that does not dereference it, such as cmp_sword.
  long compare(long i, long j) const { return cmp(data, (GEN)x[i], (GEN)x[j]); }
};

// tmp needs room for n indices. Both recursive calls may use the same tmp because the first has
// copied its result back into p before the second starts.
static void merge_sort(const sort_call& s, long* p, long* tmp, long n) {
  if (n < 2) return;
  if (n == 2) {
    // Swapping on a strictly greater entry keeps equal entries in their order.
    if (s.compare(p[0], p[1]) > 0) {
      long t = p[0];
      p[0] = p[1];
      p[1] = t;
    }
    return;
  }
  const long h = n >> 1;
  merge_sort(s, p, tmp, h);
  merge_sort(s, p + h, tmp, n - h);
  // k equals i + j - h throughout. When the first half runs out, i = h gives k = j, which is why
  // the rest of the second half needs no copying.
  long i = 0, j = h, k = 0;
  while (i < h && j < n) tmp[k++] = s.compare(p[i], p[j]) <= 0 ? p[i++] : p[j++];
  while (i < h) tmp[k++] = p[i++];
  // The tail of the second half is already in place.
  for (long m = 0; m < k; m++) p[m] = tmp[m];
}

// Returns a t_VECSMALL p such that x[p[1]], ..., x[p[n]] ascend. Indices are 1-based, while
// merge_sort sees the arrays from their first entry on as 0-based.
GEN sort_perm(GEN x, long n, void* data, sort_cmp_fn cmp) {
  GEN p = alloc_typed((ulong)n + 1, t_VECSMALL);
  for (long i = 1; i <= n; i++) p[i] = i;
  if (n < 2) return p;
  // Taken after p is allocated, so that resetting avma drops tmp and whatever cmp left on the
  // stack but keeps p.
  const ulong av = avma;
  GEN tmp = alloc_typed((ulong)n + 1, t_VECSMALL);
  merge_sort(sort_call{x, data, cmp}, p + 1, tmp + 1, n);
  avma = av;
  return p;
}

// data points to a variable holding the comparator, because a function pointer does not portably
// fit in a void*.
static long cmp_trampoline(void* data, GEN a, GEN b) {
  return (*static_cast<gen_cmp_fn*>(data))(a, b);
}

// The flag chooses the result: SORT_PERMSMALL gives the indices as raw words and wins over
// SORT_PERM, which gives them as integer objects; with neither, the sorted entries come back in
// the type of x, a list becoming a t_VEC.
GEN gen_sort(GEN x, long flag, void* data, sort_cmp_fn cmp) {
  const long tx = typ(x);
  GEN base = x;  // entry i is base[i]
  long n;
  switch (tx) {
    case t_VEC: case t_COL: case t_MAT: case t_VECSMALL:
      n = lg(x) - 1;
      break;
    case t_LIST:
      n = lgeflist(x) - 2;
      // List entries start at word 2, so the shift by one makes base[1] the first entry.
      base = x + 1;
      break;
    default:
      vesk_error(e_TYPE, "gen_sort");
  }
  long tz = tx == t_LIST ? t_VEC : tx;
  if (flag & SORT_PERMSMALL)
    tz = t_VECSMALL;
  else if (flag & SORT_PERM)
    tz = t_VEC;
  const bool perm = (flag & (SORT_PERM | SORT_PERMSMALL)) != 0;

  if (n == 0) return alloc_typed(1, tz);
  if (n == 1) {
    GEN z = alloc_typed(2, tz);
    if (flag & SORT_PERMSMALL)
      z[1] = 1;
    else if (flag & SORT_PERM)
      z[1] = (long)gen_1;
    else
      z[1] = tx == t_VECSMALL ? base[1] : (long)gdup((GEN)base[1]);
    return z;
  }

  // The result first, the permutation below it, so that dropping the
  // permutation leaves nothing behind.
  GEN z = (flag & SORT_PERMSMALL) ? nullptr : alloc_typed((ulong)n + 1, tz);
  GEN p = sort_perm(base, n, data, cmp);
  // Reversing the whole permutation also reverses ties: for 5, 5, 3 the ascending order (3, 1, 2)
  // becomes (2, 1, 3), with the second 5 first.
  if (flag & SORT_REVERSE)
    for (long i = 1, j = n; i < j; i++, j--) std::swap(p[i], p[j]);
  if (flag & SORT_PERMSMALL) return p;
  if (perm) {
    for (long i = 1; i <= n; i++) z[i] = p[i];
    // This releases p, and the integers made next may overwrite it. The indices were therefore
    // copied into z first, and each word of z is read before it is replaced by its integer.
    avma = (ulong)z;
    for (long i = 1; i <= n; i++) z[i] = (long)int_from_word(z[i]);
    return z;
  }
  for (long i = 1; i <= n; i++) z[i] = base[p[i]];
  avma = (ulong)z;
  return z;
}

GEN gen_sort_cmp(GEN x, long flag, gen_cmp_fn cmp) {
  // The local f stays alive for the whole sort, as the trampoline reads it through data at each
  // comparison.
  gen_cmp_fn f = cmp;
  return gen_sort(x, flag, &f, cmp_trampoline);
}

// ---------------------------------------------------------------------------
// Comparators.

static long sign_of(long c) { return c > 0 ? 1 : c < 0 ? -1 : 0; }

long cmp_lex(GEN a, GEN b) { return sign_of(lex(a, b)); }
long cmp_Z(GEN a, GEN b) { return Z_cmp(a, b); }

long cmp_by_length(GEN a, GEN b) {
  long la = lg(a), lb = lg(b);
  return la > lb ? 1 : la < lb ? -1 : 0;
}

// Compares the words that a and b point to, while cmp_sword compares the two arguments themselves
// as signed numbers.
long cmp_word(GEN a, GEN b) {
  return *a > *b ? 1 : *a < *b ? -1 : 0;
}

long cmp_sword(GEN a, GEN b) {
  long x = (long)a, y = (long)b;
  return x > y ? 1 : x < y ? -1 : 0;
}

// The length comes from a, so b must be at least as long.
long cmp_intvec(GEN a, GEN b) {
  const long n = lg(a);
  for (long i = 1; i < n; i++) {
    long c = Z_cmp(comp(a, i), comp(b, i));
    if (c) return c;
  }
  return 0;
}

// A prime ideal is [p, generator vector, e, f, b].
long cmp_primeideal_fa(GEN a, GEN b) {
  // The prime itself is not looked at here; cmp_primeideal_pfa compares it first and then comes
  // here for ties.
  long c = Z_cmp(comp(a, 4), comp(b, 4));
  return c ? c : cmp_intvec(comp(a, 2), comp(b, 2));
}

long cmp_primeideal_pfa(GEN a, GEN b) {
  long c = Z_cmp(comp(a, 1), comp(b, 1));
  return c ? c : cmp_primeideal_fa(a, b);
}

// The keys are keys[1 .. n), so n is their count plus one. The first differing component decides:
// with keys (2, 1), [1, 5] and [3, 5] tie on 5, and then 1 < 3 puts the first before the second.
long cmp_by_keys(void* data, GEN a, GEN b) {
  const sort_keys* k = static_cast<const sort_keys*>(data);
  for (long i = 1; i < k->n; i++) {
    long j = k->keys[i];
    long c = k->cmp(comp(a, j), comp(b, j));
    if (c) return c;
  }
  return 0;
}

static long cmp_gen(GEN a, GEN b) { return gcompare(a, b); }

// ---------------------------------------------------------------------------
// The sorts offered as commands and to the rest of the library.

GEN sort_index_small(GEN x) { return gen_sort_cmp(x, SORT_PERM | SORT_PERMSMALL, cmp_gen); }
GEN sort_index_lex(GEN x) { return gen_sort_cmp(x, SORT_PERM | SORT_PERMSMALL, cmp_lex); }

GEN sort(GEN x) { return gen_sort_cmp(x, 0, cmp_gen); }
GEN indsort(GEN x) { return gen_sort_cmp(x, SORT_PERM, cmp_gen); }
GEN lexsort(GEN x) { return gen_sort_cmp(x, 0, cmp_lex); }

// Equal integers are adjacent under p, so each is compared with the last one kept. The result has
// the type of x, and x itself is left unchanged.
GEN ZV_sort_uniq(GEN x) {
  const long n = lg(x) - 1;
  if (n <= 0) return alloc_typed(1, typ(x));
  const ulong av = avma;
  GEN p = gen_sort_cmp(x, SORT_PERMSMALL, cmp_Z);
  GEN z = alloc_typed((ulong)n + 1, typ(x));
  long m = 0;
  for (long i = 1; i <= n; i++) {
    GEN e = comp(x, p[i]);
    if (m && Z_equal(comp(z, m), e)) continue;
    z[++m] = (long)e;
  }
  set_lg(z, (ulong)m + 1);
  return gerepile_copy(av, z);
}

// The number of the entries of a key vector, each checked.
static long key_index(GEN k) {
  if (typ(k) != t_INT) vesk_error(e_MISC, "incorrect lextype in vecsort");
  long j = int_to_word(k);
  if (j <= 0) vesk_error(e_MISC, "negative index in vecsort");
  return j;
}

static GEN vecsort_by_keys(GEN x, GEN k, long flag) {
  const long tk = typ(k);
  long nk;
  if (tk == t_INT)
    nk = 1;
  else if (tk == t_VEC || tk == t_COL)
    nk = lg(k) - 1;
  else
    vesk_error(e_MISC, "incorrect lextype in vecsort");
  // keys[0] stays unused, so that the positions match the 1-based loop of cmp_by_keys. The array
  // must live until gen_sort returns, since rec holds its address.
  long* keys = (long*)vesk_malloc(sizeof(long) * (size_t)(nk + 1));
  scope_exit release([&] { vesk_free(keys); });
  long maxkey = 0;
  for (long i = 1; i <= nk; i++) {
    keys[i] = key_index(tk == t_INT ? k : comp(k, i));
    if (keys[i] > maxkey) maxkey = keys[i];
  }
  const long tx = typ(x);
  if (tx != t_VEC && tx != t_COL && tx != t_MAT) vesk_error(e_TYPE, "vecsort");
  // Each entry is checked before the sort because cmp_by_keys indexes without checks. An entry
  // with 3 components has lg 4, so key 3 passes and key 4 is refused.
  for (long i = 1; i < lg(x); i++) {
    GEN e = comp(x, i);
    if (typ(e) != t_VEC && typ(e) != t_COL) vesk_error(e_TYPE, "vecsort");
    if (lg(e) <= maxkey) vesk_error(e_MISC, "index too large in vecsort");
  }
  sort_keys rec{nk + 1, keys, (flag & SORT_LEX) ? cmp_lex : cmp_gen};
  // SORT_LEX has already been used to choose the comparator in rec, so it is masked out here.
  return gen_sort(x, flag & (SORT_PERM | SORT_REVERSE), &rec, cmp_by_keys);
}

static GEN vecsort_checked(GEN x, GEN k, long flag) {
  const long tx = typ(x);
  long n = tx == t_LIST ? lgeflist(x) - 2 : lg(x) - 1;
  // With fewer than two entries no comparison is needed, and the key is neither used nor checked.
  if (k && n >= 2) return vecsort_by_keys(x, k, flag);
  // The entries are machine words, not objects, so the general comparators must not see them.
  if (tx == t_VECSMALL) return gen_sort_cmp(x, flag & ~SORT_LEX, cmp_sword);
  return gen_sort_cmp(x, flag & ~SORT_LEX, (flag & SORT_LEX) ? cmp_lex : cmp_gen);
}

GEN vecsort(GEN x, GEN k, long flag) {
  if (flag > 7) vesk_error(e_FLAG, "vecsort");
  return vecsort_checked(x, k, flag);
}

GEN vecsort_old(GEN x, GEN k) { return vecsort_checked(x, k, 0); }

// ---------------------------------------------------------------------------
// Binary searches.

// The entries of a t_VEC-like T: T[from .. to).
static void entry_range(GEN T, long* from, long* to) {
  if (typ(T) == t_LIST) {
    *from = 2;
    *to = lgeflist(T);
  } else {
    *from = 1;
    *to = lg(T);
  }
}

// The search of setsearch with cmp(entry, x): the index found, or with
// flag the insertion point (0 when found).
static long bsearch_entries(GEN T, long off, long n, GEN x, long flag, gen_cmp_fn cmp) {
  if (n <= 0) return flag ? 1 : 0;
  long lo = 1, hi = n, mid = 1, c = 0;
  while (lo <= hi) {
    mid = (lo + hi) >> 1;
    c = cmp(comp(T, mid + off), x);
    if (!c) return flag ? 0 : mid;
    if (c < 0)
      lo = mid + 1;
    else
      hi = mid - 1;
  }
  if (!flag) return 0;
  // mid is the last position probed: x belongs just after it if that entry was smaller, otherwise
  // at it. For (2, 4, 6) and x = 5, the probes are 2 and then 3, where 6 > 5, so the answer is 3.
  return c < 0 ? mid + 1 : mid;
}

long set_search_gen(GEN T, GEN x, long flag, gen_cmp_fn cmp) {
  long from, to;
  entry_range(T, &from, &to);
  // from - 1 is the offset that lets the search count entries from 1 in a vector and a list alike.
  return bsearch_entries(T, from - 1, to - from, x, flag, cmp);
}

long set_search_int(GEN T, GEN x) {
  long from, to;
  entry_range(T, &from, &to);
  return bsearch_entries(T, from - 1, to - from, x, 0, cmp_Z);
}

long vec_bsearch(GEN T, GEN x, gen_cmp_fn cmp) {
  long lo = 1, hi = lg(T) - 1;
  while (lo <= hi) {
    long mid = (lo + hi) >> 1;
    // The arguments are in the opposite order to bsearch_entries, x first, so a positive result
    // means going right. This matters for a cmp that treats its two sides differently.
    long c = cmp(x, comp(T, mid));
    if (!c) return mid;
    if (c > 0)
      lo = mid + 1;
    else
      hi = mid - 1;
  }
  return 0;
}

}  // namespace vesk
