// Sets: sorted vectors of strings without repeats, compared as byte strings,
// and the set commands.
#include "generic/generic_local.h"
#include "generic/perm.h"
#include "linalg/linalg.h"
#include "runtime/print.h"

namespace vesk {

// Turns values into strictly increasing vectors of strings and works on such vectors. Set converts
// the entries, sorts them through gen_sort_cmp and drops repeats; setisset tests for the resulting
// form. Membership and intersection rest on the binary search of set_search_gen, difference on a
// merge walk, and union goes back through Set. Sorting, checking and searching must share one
// order, the one defined here, or searches would miss entries.
static long cmp_gen(GEN a, GEN b) { return gcompare(a, b); }

GEN Set(GEN x) {
  if (!x) return alloc_typed(1, t_VEC);
  const long tx = typ(x);
  if (tx != t_VEC && tx != t_COL && tx != t_LIST) return make_vec1(gen_to_gstr(x));
  const ulong av = avma;
  const long from = tx == t_LIST ? 2 : 1, to = tx == t_LIST ? lgeflist(x) : lg(x);
  const long n = to - from;
  GEN y = alloc_typed((ulong)n + 1, t_VEC);
  for (long i = 0; i < n; i++) y[i + 1] = (long)gen_to_gstr(comp(x, from + i));
  GEN p = gen_sort_cmp(y, SORT_PERMSMALL, cmp_gen);
  GEN z = alloc_typed((ulong)n + 1, t_VEC);
  long m = 0;
  // Equal strings are neighbours after the sort, so comparing with the last one kept is enough:
  // [3, 1, 3] gives p = (2, 1, 3) and the set ["1", "3"].
  for (long i = 1; i <= n; i++) {
    GEN e = comp(y, p[i]);
    if (m && gtestequal(comp(z, m), e)) continue;
    z[++m] = (long)e;
  }
  set_lg(z, (ulong)m + 1);
  return gerepile_copy(av, z);
}

long setisset(GEN x) {
  if (typ(x) != t_VEC) return 0;
  for (long i = 1; i < lg(x); i++) {
    if (typ(comp(x, i)) != t_STR) return 0;
    if (i > 1 && gcompare(comp(x, i), comp(x, i - 1)) <= 0) return 0;
  }
  return 1;
}

// A vector or a list may not be a set: setsearch does not check, and
// strings compare with anything without an error, so that it answers
// something for every such vector.
long setsearch(GEN S, GEN x, long flag) {
  const long t = typ(S);
  if (t != t_VEC && t != t_LIST) vesk_error(e_MISC, "not a set in setsearch");
  const ulong av = avma;
  if (typ(x) != t_STR) x = gen_to_gstr(x);
  long r = set_search_gen(S, x, flag, cmp_gen);
  avma = av;
  return r;
}

GEN setintersect(GEN x, GEN y) {
  if (!setisset(x) || !setisset(y)) vesk_error(e_MISC, "not a set in setintersect");
  const ulong av = avma;
  const long n = lg(x) - 1;
  GEN z = alloc_typed((ulong)n + 1, t_VEC);
  long m = 0;
  // The entries are taken in the order of x, so the result is again strictly increasing.
  for (long i = 1; i <= n; i++)
    if (set_search_gen(y, comp(x, i), 0, cmp_gen)) z[++m] = x[i];
  set_lg(z, (ulong)m + 1);
  return gerepile_copy(av, z);
}

// Both vectors must ascend under cmp, and x must have no repeats: j moves past a match, so a
// second equal entry of x would be kept. With x = (1, 3, 5) and y = (2, 3), 1 is kept, 3 is found
// and 5 is kept. The entries of the result are shared with x.
GEN setminus_cmp(GEN x, GEN y, gen_cmp_fn cmp) {
  const long nx = lg(x) - 1, ny = lg(y) - 1;
  GEN z = alloc_typed((ulong)nx + 1, t_VEC);
  long m = 0, j = 1;
  for (long i = 1; i <= nx; i++) {
    GEN e = comp(x, i);
    bool found = false;
    for (; j <= ny; j++) {
      long c = cmp(comp(y, j), e);
      if (c > 0) break;
      if (!c) found = true;
    }
    if (!found) z[++m] = (long)e;
  }
  set_lg(z, (ulong)m + 1);
  // Shortening z leaves nx - m unused words after its last entry; this range is handed over to be
  // filled.
  stack_filler(z + nx + 1, z + m + 1);
  return z;
}

GEN setminus(GEN x, GEN y) {
  if (!setisset(x) || !setisset(y)) vesk_error(e_MISC, "not a set in setminus");
  const ulong av = avma;
  return gerepile_copy(av, setminus_cmp(x, y, cmp_gen));
}

GEN setunion(GEN x, GEN y) {
  // The operands need not be sets, since Set converts, sorts and removes repeats afterwards.
  if (typ(x) != t_VEC || typ(y) != t_VEC) vesk_error(e_MISC, "not a set in setunion");
  const ulong av = avma;
  return gerepile_copy(av, Set(concat_two(x, y)));
}

}  // namespace vesk
