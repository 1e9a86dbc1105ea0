// Sorting, searching and sets; small-word vectors, permutations and
// permutation groups; classical polynomials, special matrices and the
// arithmetic utilities built on generic arithmetic.
//
// A permutation of degree n is a t_VECSMALL p of n words, p[i] the image of
// i; the product perm_mul(p, q) maps i to p[q[i]] (q first).  A group is
// the t_VEC [gens, orders]: gens a t_VEC of permutations g_1 .. g_k of one
// degree, orders a t_VECSMALL of the relative orders, o_j the least m >= 1
// with g_j^m in the group of g_1 .. g_(j-1).  Every element is then
// g_1^e_1 ... g_k^e_k with 0 <= e_j < o_j.
#pragma once

#include "generic/generic.h"

namespace vesk {

// ---------------------------------------------------------------------------
// The sorting engine.  A comparator answers negative, zero or positive; the
// three-argument form carries caller data, the two-argument form goes
// through a trampoline.
typedef long (*sort_cmp_fn)(void* data, GEN a, GEN b);
typedef long (*gen_cmp_fn)(GEN a, GEN b);

// Flags of gen_sort (bits).
enum : long {
  SORT_PERM = 1,       // the permutation as a t_VEC of t_INT
  SORT_LEX = 2,        // vecsort only: lex instead of gcompare
  SORT_REVERSE = 4,    // decreasing order (equal entries reversed)
  SORT_PERMSMALL = 8   // the permutation as a t_VECSMALL (wins over 1)
};

// x a t_VEC, t_COL, t_MAT, t_LIST or t_VECSMALL (error 20 "gen_sort").
// The entries handed to cmp are the components, or the raw words of a
// t_VECSMALL cast to GEN.  The sort is stable.
GEN gen_sort(GEN x, long flag, void* data, sort_cmp_fn cmp);
GEN gen_sort_cmp(GEN x, long flag, gen_cmp_fn cmp);
// The permutation that sorts x[1..n] as a t_VECSMALL.
GEN sort_perm(GEN x, long n, void* data, sort_cmp_fn cmp);
GEN sort_index_small(GEN x);  // by gcompare, as a t_VECSMALL
GEN sort_index_lex(GEN x);    // by lex, as a t_VECSMALL
GEN ZV_sort_uniq(GEN x);      // t_INT entries sorted, repeats dropped

// Binary searches.  set_search_gen compares cmp(entry, x) and answers as
// setsearch does; vec_bsearch compares cmp(x, entry); both give 0 when x
// is absent (with flag 1, set_search_gen gives the insertion point).
long set_search_gen(GEN T, GEN x, long flag, gen_cmp_fn cmp);
long set_search_int(GEN T, GEN x);
long vec_bsearch(GEN T, GEN x, gen_cmp_fn cmp);
GEN setminus_cmp(GEN x, GEN y, gen_cmp_fn cmp);

// Comparators.
long cmp_lex(GEN a, GEN b);         // lex, as a comparator
long cmp_Z(GEN a, GEN b);           // Z_cmp on two t_INT
long cmp_by_length(GEN a, GEN b);   // lengths
long cmp_word(GEN a, GEN b);        // the words a and b point at
long cmp_sword(GEN a, GEN b);       // a and b themselves as signed words
long cmp_intvec(GEN a, GEN b);      // entries of t_INT over a's length
long cmp_primeideal_fa(GEN a, GEN b);   // one prime: degree, then generator
long cmp_primeideal_pfa(GEN a, GEN b);  // the prime first
// The key record of vecsort: compares components keys[1..n-1] in turn.
struct sort_keys {
  long n;      // number of keys plus one
  long* keys;  // component indices, 1-based, from the run-time allocator
  gen_cmp_fn cmp;
};
long cmp_by_keys(void* data, GEN a, GEN b);

// Commands.
GEN vecsort(GEN x, GEN k, long flag);       // k null: the entries themselves
GEN vecsort_old(GEN x, GEN k);              // the older two-argument form
GEN sort(GEN x);                            // older: by gcompare
GEN indsort(GEN x);                         // older: the permutation
GEN lexsort(GEN x);                         // older: by lex
GEN Set(GEN x);                             // x null: the empty set
long setisset(GEN x);
long setsearch(GEN S, GEN x, long flag);
GEN setintersect(GEN x, GEN y);
GEN setminus(GEN x, GEN y);
GEN setunion(GEN x, GEN y);

// ---------------------------------------------------------------------------
// Small-word and generic vectors.  Results are new on the stack.
GEN vecsmall_copy(GEN x);
GEN vecsmall_fill(long n, long w);
GEN vecsmall_shorten(GEN x, long n);
GEN vecsmall_append_one(GEN x, long w);
GEN vecsmall_prepend(GEN x, long w);
GEN vecsmall_concat(GEN x, GEN y);
long vecsmall_isin(GEN x, long w);
long vecsmall_coincidences(GEN x, GEN y);
long vecsmall_lexcmp(GEN x, GEN y);     // shorter first on a common prefix
long vecsmall_prefixcmp(GEN x, GEN y);  // a prefix compares equal
long vecsmall_horner_mod(GEN x, long b, long m);
void vecsmall_mergesort(GEN x);         // in place
GEN vecsmall_indexsort(GEN x);
GEN vecsmall_dedup_sorted(GEN x);
GEN vecvecsmall_sort(GEN v);
GEN vecvecsmall_indexsort(GEN v);
long vecvecsmall_search(GEN v, GEN x, long flag);
GEN intvec_to_smallvec(GEN x);
GEN smallvec_to_intvec(GEN x);
GEN smallvec_to_intcol(GEN x);
GEN vec_fill(long n, GEN g);
GEN col_fill(long n, GEN g);
void vec_setall(GEN x, GEN g);
GEN vec_shallowcopy(GEN x);
GEN vec_shorten(GEN x, long n);
long vec_isconst(GEN x);
long vec_is1to1(GEN x);

// Bit sets for 0..n: floor(n/32) + 1 words.
GEN bitset_new(long n);
GEN bitset_copy(GEN b, long n);
inline long bitset_has(GEN b, long i) { return (b[1 + (i >> 5)] >> (i & 31)) & 1; }
inline void bitset_add(GEN b, long i) { b[1 + (i >> 5)] |= 1L << (i & 31); }
inline void bitset_remove(GEN b, long i) { b[1 + (i >> 5)] &= ~(1L << (i & 31)); }

// ---------------------------------------------------------------------------
// Permutations.
GEN perm_unit(long n);
GEN perm_cyclic_shift(long n, long s);
GEN perm_mul(GEN p, GEN q);
GEN perm_invert(GEN p);
GEN perm_conj(GEN s, GEN t);  // s t s^-1
long perm_commute(GEN p, GEN q);
GEN perm_orbits(GEN gens, long n);
GEN group_orbits(GEN gens, long n);
GEN perm_cycles(GEN p);
long perm_cycle_lcm(GEN p);
GEN cyc_pow(GEN c, long n);
GEN cyc_pow_perm(GEN c, long n);
GEN cyc_word_pow_perm(GEN p, long n);
long perm_relorder(GEN p, GEN E);  // E sorted by vecsmall_lexcmp
GEN perm_list_extend(GEN g, GEN E, long o);

// Permutation groups.
GEN group_from_gen(GEN g, long o);
GEN group_from_two(GEN g1, GEN g2, long o1, long o2);
long group_size(GEN G);
long group_domain(GEN G);
GEN group_leftcoset(GEN G, GEN g);
GEN group_rightcoset(GEN G, GEN g);
GEN group_all_elements(GEN G, long n);
GEN group_cosets(GEN G, GEN H);
long cosets_perm_search(GEN T, GEN p);
GEN cosets_perm_action(GEN T, GEN g);
GEN galoissubgroup(GEN T, GEN Q);
GEN group_extend_by_quotient(GEN reps, GEN N, GEN S);
long group_normalizes(GEN H, GEN g);
long group_isA4S4(GEN G);
GEN group_subgroups(GEN G);
GEN group_from_gens(GEN gens);
long group_commutes_test(GEN G);
GEN group_isabelian(GEN G, GEN E);  // E null: computed
GEN group_abelian_invariants(GEN G, GEN E);
GEN group_abelian_regular(GEN o);
GEN group_elts_center(GEN E);
GEN perm_to_GAP(GEN p);
GEN group_export(GEN G, long flag);
long gdivides_test(GEN x, GEN y);

// Checks of data that may come from the user: a permutation of degree n
// (n < 0: any degree), and a group record; error 8 naming the routine.
void perm_check(GEN p, long n, const char* who);
void group_check(GEN G, const char* who);

// ---------------------------------------------------------------------------
// Classical polynomials, special matrices, arithmetic utilities.
GEN polcyclo(long n, long v);     // v < 0: variable 0
GEN poltchebi(long n, long v);
GEN pollegendre(long n, long v);
GEN mathilbert(long n);
GEN matpascal(long n, GEN q);     // q null: the binomial coefficients
GEN serlaplace(GEN x);
GEN serconvol(GEN x, GEN y);
GEN gprec(GEN x, long d);
GEN gsetprec_words(GEN x, long l);
GEN gtruncprec_words(GEN x, long l);
GEN polrecip(GEN x);
GEN pol_reverse_shallow(GEN x);
GEN binomial(GEN x, long k);
GEN binomial_row(long n);
GEN polint_neville(GEN xa, GEN ya, GEN x, long n, GEN* dy);
GEN polinterpolate(GEN xa, GEN ya, GEN x, GEN* e);
GEN dirmul(GEN x, GEN y);
GEN dirdiv(GEN x, GEN y);
GEN random(GEN N);                // N null: one step of the generator
long getstack();
long gettime();
GEN numtoperm(long n, GEN k);
GEN permtonum(GEN p);
GEN polmod_reverse(GEN a, GEN T);
GEN modreverse(GEN x);
GEN vec_roots_pol(GEN a, long v);
GEN vec_roots_pol_lead(GEN L, GEN a, long v, long flag);
GEN vec_roots_pol_conj(GEN a, long r1, long v);

// The older dialect's names of the same commands.
inline GEN cyclo(long n, long v) { return polcyclo(n, v); }
inline GEN tchebi(long n, long v) { return poltchebi(n, v); }
inline GEN legendre(long n, long v) { return pollegendre(n, v); }
inline GEN hilbert(long n) { return mathilbert(n); }
inline GEN pascal(long n, GEN q) { return matpascal(n, q); }
inline GEN laplace(GEN x) { return serlaplace(x); }
inline GEN convol(GEN x, GEN y) { return serconvol(x, y); }
inline GEN prec(GEN x, long d) { return gprec(x, d); }
inline GEN recip(GEN x) { return polrecip(x); }
inline GEN bin(GEN x, long k) { return binomial(x, k); }
inline GEN polint(GEN xa, GEN ya, GEN x, GEN* e) { return polinterpolate(xa, ya, x, e); }
inline GEN permutation(long n, GEN k) { return numtoperm(n, k); }
inline GEN permutation2num(GEN p) { return permtonum(p); }
inline GEN set(GEN x) { return Set(x); }
inline long isset(GEN x) { return setisset(x); }
inline GEN vecindexsort(GEN x) { return indsort(x); }
inline GEN veclexsort(GEN x) { return lexsort(x); }

}  // namespace vesk
