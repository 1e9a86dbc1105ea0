// Small-word vectors, bit sets and permutations: machine words throughout,
// shared by the whole library.
#include <cstdint>

#include "generic/generic_local.h"
#include "generic/perm.h"

namespace vesk {

// ---------------------------------------------------------------------------
// Small-word vectors.

GEN vecsmall_copy(GEN x) {
  if (typ(x) != t_VECSMALL) vesk_error(e_TYPE, "vecsmall_copy");
  return leaf_copy(x);
}

GEN vecsmall_fill(long n, long w) {
  GEN z = alloc_typed((ulong)n + 1, t_VECSMALL);
  for (long i = 1; i <= n; i++) z[i] = w;
  return z;
}

// n may not exceed the number of words in x, as no length check is made.
GEN vecsmall_shorten(GEN x, long n) {
  GEN z = alloc_typed((ulong)n + 1, t_VECSMALL);
  for (long i = 1; i <= n; i++) z[i] = x[i];
  return z;
}

GEN vecsmall_append_one(GEN x, long w) {
  const long l = lg(x);
  GEN z = alloc_typed((ulong)l + 1, t_VECSMALL);
  for (long i = 1; i < l; i++) z[i] = x[i];
  z[l] = w;
  return z;
}

GEN vecsmall_prepend(GEN x, long w) {
  const long l = lg(x);
  GEN z = alloc_typed((ulong)l + 1, t_VECSMALL);
  z[1] = w;
  for (long i = 1; i < l; i++) z[i + 1] = x[i];
  return z;
}

GEN vecsmall_concat(GEN x, GEN y) {
  const long lx = lg(x) - 1, ly = lg(y) - 1;
  GEN z = alloc_typed((ulong)(lx + ly) + 1, t_VECSMALL);
  for (long i = 1; i <= lx; i++) z[i] = x[i];
  for (long i = 1; i <= ly; i++) z[lx + i] = y[i];
  return z;
}

long vecsmall_isin(GEN x, long w) {
  for (long i = 1; i < lg(x); i++)
    if (x[i] == w) return i;
  return 0;
}

long vecsmall_coincidences(GEN x, GEN y) {
  const long l = lg(x) < lg(y) ? lg(x) : lg(y);
  long c = 0;
  for (long i = 1; i < l; i++)
    if (x[i] == y[i]) c++;
  return c;
}

long vecsmall_prefixcmp(GEN x, GEN y) {
  const long l = lg(x) < lg(y) ? lg(x) : lg(y);
  for (long i = 1; i < l; i++)
    if (x[i] != y[i]) return x[i] < y[i] ? -1 : 1;
  return 0;
}

long vecsmall_lexcmp(GEN x, GEN y) {
  long c = vecsmall_prefixcmp(x, y);
  if (c) return c;
  return lg(x) < lg(y) ? -1 : lg(x) > lg(y) ? 1 : 0;
}

// x[1] is the leading coefficient: [1, 2, 3] with b = 10 and m = 7 gives 1, 5, 4, and 123 mod 7 is
// 4. The remainder takes the sign of the dividend, so negative input can give a negative result. m
// must not be 0.
long vecsmall_horner_mod(GEN x, long b, long m) {
  int64_t r = 0;
  for (long i = 1; i < lg(x); i++) r = (r * b + x[i]) % m;
  return (long)r;
}

// Stable merge sort of the words w[0 .. n) with the scratch t.
static void words_merge_sort(long* w, long* t, long n) {
  if (n < 2) return;
  const long h = n >> 1;
  words_merge_sort(w, t, h);
  words_merge_sort(w + h, t, n - h);
  // On equal words the left half goes first, which keeps the sort stable.
  long i = 0, j = h, k = 0;
  while (i < h && j < n) t[k++] = w[i] <= w[j] ? w[i++] : w[j++];
  while (i < h) t[k++] = w[i++];
  for (long m = 0; m < k; m++) w[m] = t[m];
}

void vecsmall_mergesort(GEN x) {
  const long n = lg(x) - 1;
  if (n < 2) return;
  const ulong av = avma;
  GEN t = alloc_typed((ulong)n + 1, t_VECSMALL);
  words_merge_sort(x + 1, t + 1, n);
  // The scratch vector is the only thing allocated here, so resetting the stack pointer frees it.
  avma = av;
}

GEN vecsmall_indexsort(GEN x) {
  // An empty vector is returned itself, not as a copy.
  if (lg(x) == 1) return x;
  // The sort hands over the raw words cast to GEN, so the comparator must treat its arguments as
  // numbers and not follow them.
  return gen_sort_cmp(x, SORT_PERMSMALL, cmp_sword);
}

// Each word is compared only with the last one kept, so equal words must be adjacent: 2, 5, 2
// would stay as it is. While m is 0 there is no kept word, and z[0] is the code word.
GEN vecsmall_dedup_sorted(GEN x) {
  const long n = lg(x) - 1;
  GEN z = alloc_typed((ulong)n + 1, t_VECSMALL);
  long m = 0;
  for (long i = 1; i <= n; i++)
    if (!m || z[m] != x[i]) z[++m] = x[i];
  set_lg(z, (ulong)m + 1);
  // Give back the unused words above the shortened vector.
  stack_filler(z + n + 1, z + m + 1);
  return z;
}

GEN vecvecsmall_sort(GEN v) { return gen_sort_cmp(v, 0, vecsmall_lexcmp); }
GEN vecvecsmall_indexsort(GEN v) {
  return gen_sort_cmp(v, SORT_PERM | SORT_PERMSMALL, vecsmall_lexcmp);
}
// With the prefix comparison, x = [1, 2] finds an entry [1, 2, 3].
long vecvecsmall_search(GEN v, GEN x, long flag) {
  return set_search_gen(v, x, flag, vecsmall_prefixcmp);
}

GEN intvec_to_smallvec(GEN x) {
  const long l = lg(x);
  GEN z = alloc_typed((ulong)l, t_VECSMALL);
  for (long i = 1; i < l; i++) z[i] = int_to_word(comp(x, i));
  return z;
}

static GEN smallvec_to_ints(GEN x, long t) {
  const long l = lg(x);
  GEN z = alloc_typed((ulong)l, t);
  for (long i = 1; i < l; i++) z[i] = (long)int_from_word(x[i]);
  return z;
}
GEN smallvec_to_intvec(GEN x) { return smallvec_to_ints(x, t_VEC); }
GEN smallvec_to_intcol(GEN x) { return smallvec_to_ints(x, t_COL); }

GEN vec_fill(long n, GEN g) { return const_typed(t_VEC, n, g); }
GEN col_fill(long n, GEN g) { return const_typed(t_COL, n, g); }
// Every slot receives the same pointer, so the entries share one object.
void vec_setall(GEN x, GEN g) {
  for (long i = 1; i < lg(x); i++) x[i] = (long)g;
}

GEN vec_shallowcopy(GEN x) { return vec_shorten(x, lg(x) - 1); }

// Entries are copied as pointers and stay shared with x; the type is kept, so a column remains a
// column.
GEN vec_shorten(GEN x, long n) {
  GEN z = alloc_typed((ulong)n + 1, typ(x));
  for (long i = 1; i <= n; i++) z[i] = x[i];
  return z;
}

// Comparing with the first entry is enough, and vectors with no or one entry count as constant.
long vec_isconst(GEN x) {
  for (long i = 2; i < lg(x); i++)
    if (!gtestequal(comp(x, i), comp(x, 1))) return 0;
  return 1;
}

long vec_is1to1(GEN x) {
  for (long i = 1; i < lg(x); i++)
    for (long j = 1; j < i; j++)
      if (gtestequal(comp(x, i), comp(x, j))) return 0;
  return 1;
}

// ---------------------------------------------------------------------------
// Bit sets.

GEN bitset_new(long n) { return vecsmall_fill((n >> 5) + 1, 0); }

GEN bitset_copy(GEN b, long n) {
  // The length counts the code word: for n = 40 there are 2 words of bits and the length is 3. b
  // must have at least that many.
  GEN z = alloc_typed((ulong)(n >> 5) + 2, t_VECSMALL);
  for (long i = 1; i < lg(z); i++) z[i] = b[i];
  return z;
}

// ---------------------------------------------------------------------------
// Permutations.

// n mod l in [0, l).
static long mod_nonneg(long n, long l) {
  // The remainder has the sign of n: -1 % 5 is -1, which becomes 4.
  long r = n % l;
  return r < 0 ? r + l : r;
}

GEN perm_unit(long n) {
  GEN z = alloc_typed((ulong)n + 1, t_VECSMALL);
  for (long i = 1; i <= n; i++) z[i] = i;
  return z;
}

GEN perm_cyclic_shift(long n, long s) {
  GEN z = alloc_typed((ulong)n + 1, t_VECSMALL);
  // For n = 5 and s = -1 the shift is 4, so 1 goes to 5 and 2 goes to 1.
  for (long i = 1; i <= n; i++) z[i] = (i - 1 + mod_nonneg(s, n)) % n + 1;
  return z;
}

GEN perm_mul(GEN p, GEN q) {
  const long l = lg(q);
  GEN r = alloc_typed((ulong)l, t_VECSMALL);
  for (long i = 1; i < l; i++) r[i] = p[q[i]];
  return r;
}

GEN perm_invert(GEN p) {
  const long l = lg(p);
  GEN r = alloc_typed((ulong)l, t_VECSMALL);
  for (long i = 1; i < l; i++) r[p[i]] = i;
  return r;
}

// Writing at s[i] gives the conjugate directly, without inverting s: if t sends i to j, the result
// sends s[i] to s[j].
GEN perm_conj(GEN s, GEN t) {
  const long l = lg(s);
  GEN r = alloc_typed((ulong)l, t_VECSMALL);
  for (long i = 1; i < l; i++) r[s[i]] = s[t[i]];
  return r;
}

long perm_commute(GEN p, GEN q) {
  for (long i = 1; i < lg(p); i++)
    if (p[q[i]] != q[p[i]]) return 0;
  return 1;
}

// Orbits appear in order of their smallest point. For a single generator each orbit is also in
// cycle order, because the scan follows buf while it grows and so appends the image of the last
// point. perm_cycles and the cycle powers depend on this order.
GEN perm_orbits(GEN gens, long n) {
  const long ng = lg(gens) - 1;
  GEN orbits = alloc_typed((ulong)n + 1, t_VEC);
  GEN placed = bitset_new(n);
  GEN buf = alloc_typed((ulong)n + 1, t_VECSMALL);
  long norb = 0, start = 1;
  for (;;) {
    while (start <= n && bitset_has(placed, start)) start++;
    if (start > n) break;
    long m = 1;
    buf[1] = start;
    bitset_add(placed, start);
    // Close the list under the generators until a pass adds nothing.
    for (bool grew = true; grew;) {
      grew = false;
      for (long g = 1; g <= ng; g++) {
        GEN p = comp(gens, g);
        // m grows inside this loop, so points found now are followed in the same pass. Further
        // passes apply earlier generators to points that later ones added.
        for (long i = 1; i <= m; i++) {
          long y = p[buf[i]];
          if (!bitset_has(placed, y)) {
            bitset_add(placed, y);
            buf[++m] = y;
            grew = true;
          }
        }
      }
    }
    GEN o = alloc_typed((ulong)m + 1, t_VECSMALL);
    for (long i = 1; i <= m; i++) o[i] = buf[i];
    orbits[++norb] = (long)o;
  }
  set_lg(orbits, (ulong)norb + 1);
  // The list was allocated for n orbits; the unused slots at its upper end become filler.
  stack_filler(orbits + n + 1, orbits + norb + 1);
  return orbits;
}

GEN group_orbits(GEN gens, long n) {
  const ulong av = avma;
  // The bit set and buffer of the search lie among the results on the stack, so the list is copied
  // out and the rest released.
  return gerepile_copy(av, perm_orbits(gens, n));
}

GEN perm_cycles(GEN p) {
  GEN gens = make_vec1(p);
  return perm_orbits(gens, lg(p) - 1);
}

long perm_cycle_lcm(GEN p) {
  const ulong av = avma;
  GEN c = perm_cycles(p);
  long r = 1;
  // The order of a permutation is the least common multiple of its cycle lengths; fixed points
  // contribute 1.
  for (long i = 1; i < lg(c); i++) r = W_lcm(r, lg(comp(c, i)) - 1);
  avma = av;
  return r;
}

GEN cyc_pow(GEN c, long n) {
  // Count the resulting cycles first, since the vector must be allocated with its final length.
  long total = 0;
  for (long i = 1; i < lg(c); i++) {
    long l = lg(comp(c, i)) - 1;
    total += (long)W_gcd(l, mod_nonneg(n, l));
  }
  GEN z = alloc_typed((ulong)total + 1, t_VEC);
  long k = 0;
  for (long i = 1; i < lg(c); i++) {
    GEN cy = comp(c, i);
    const long l = lg(cy) - 1, r = mod_nonneg(n, l);
    const long g = (long)W_gcd(l, r), m = l / g;
    // A cycle of length l splits into g cycles of length l / g. For l = 6 and n = 4, g is 2, and
    // the positions visited are 0, 4, 2 and then 1, 5, 3.
    for (long j = 0; j < g; j++) {
      GEN o = alloc_typed((ulong)m + 1, t_VECSMALL);
      for (long t = 0, idx = j; t < m; t++, idx = (idx + r) % l) o[t + 1] = cy[idx + 1];
      z[++k] = (long)o;
    }
  }
  return z;
}

GEN cyc_pow_perm(GEN c, long n) {
  // The degree is the sum of the cycle lengths, so fixed points must be present as cycles of
  // length 1.
  long deg = 0;
  for (long i = 1; i < lg(c); i++) deg += lg(comp(c, i)) - 1;
  GEN q = alloc_typed((ulong)deg + 1, t_VECSMALL);
  for (long i = 1; i < lg(c); i++) {
    GEN cy = comp(c, i);
    const long l = lg(cy) - 1, r = mod_nonneg(n, l);
    // The power moves each point r places along its cycle: for the cycle 1, 3, 2 and n = 2, 1 goes
    // to 2, 3 to 1 and 2 to 3.
    for (long t = 0; t < l; t++) q[cy[t + 1]] = cy[(t + r) % l + 1];
  }
  return q;
}

GEN cyc_word_pow_perm(GEN p, long n) {
  const ulong av = avma;
  GEN q = cyc_pow_perm(perm_cycles(p), n);
  return gerepile_leaf(av, q);
}

static bool perm_is_unit(GEN p) {
  for (long i = 1; i < lg(p); i++)
    if (p[i] != i) return false;
  return true;
}

// Finds the least k >= 1 with p^k in E. If p is a 4-cycle and E holds the identity and p^2, the
// answer is 2. E must be in the order of the comparator used by the binary search.
long perm_relorder(GEN p, GEN E) {
  const ulong av = avma;
  GEN q = p;
  long k = 1;
  while (!vec_bsearch(E, q, vecsmall_lexcmp)) {
    // The powers of p come back to the identity: a list without it holds
    // no power at all.
    if (perm_is_unit(q)) vesk_error(e_MISC, "identity not in the element list in perm_relorder");
    q = perm_mul(q, p);
    k++;
  }
  avma = av;
  return k;
}

GEN perm_list_extend(GEN g, GEN E, long o) {
  const long m = lg(E) - 1;
  GEN z = alloc_typed((ulong)(m * o) + 1, t_VEC);
  for (long i = 1; i <= m; i++) z[i] = (long)vecsmall_copy(comp(E, i));
  // Each block of m entries is the previous one times g, giving E, E g, E g^2 and so on. With m =
  // 2 and o = 3, entry 5 is entry 3 times g, thus entry 1 times g^2.
  for (long i = m + 1; i <= m * o; i++) z[i] = (long)perm_mul(comp(z, i - m), g);
  return z;
}

// ---------------------------------------------------------------------------
// Checks of user data.

void perm_check(GEN p, long n, const char* who) {
  // The type is tested first because the length and the words below are read as those of a
  // small-word vector.
  if (typ(p) != t_VECSMALL || (n >= 0 && lg(p) - 1 != n))
    vesk_error(e_MISC, "not a permutation in %s", who);
  const long d = lg(p) - 1;
  const ulong av = avma;
  GEN seen = bitset_new(d);
  for (long i = 1; i <= d; i++) {
    long y = p[i];
    // The range test must come before the bit lookup, since y indexes the set. Values in 1..d
    // without repeats over d positions make p a bijection.
    if (y < 1 || y > d || bitset_has(seen, y)) {
      avma = av;
      vesk_error(e_MISC, "not a permutation in %s", who);
    }
    bitset_add(seen, y);
  }
  avma = av;
}

}  // namespace vesk
