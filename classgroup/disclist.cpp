// Degree, signature and discriminant of the class field of a ray class
// group and a subgroup, and tables of them for all moduli up to a norm
// bound or in a list.
//
// By the conductor-discriminant formula the class field L of (f, H) with
// h = [Cl_f : H] has relative discriminant f0^h / prod P^(S_P), S_P the sum
// over the levels j of P in f of the class numbers of the moduli f with P
// lowered to j - 1 (one each once they reach 1); its real places are those
// of K outside f and those of f whose sign generator lies in H, each taken
// h times.
#include <algorithm>
#include <climits>
#include <vector>

#include "classgroup/classgroup.h"
#include "arith/arith.h"
#include "arith/factoring.h"
#include "arith/primality.h"
#include "ideals/ideals.h"
#include "kernel/kernel.h"
#include "linalg/linalg.h"
#include "runtime/runtime.h"

namespace vesk {

namespace {

// ---------------------------------------------------------------------------
// Factorisations of integers as sorted (prime, exponent) lists.

struct prime_exp {
  GEN p;
  long e;
};
typedef std::vector<prime_exp> int_fact;

void fact_add(int_fact& F, GEN p, long e) {
  if (!e) return;
  auto it = std::lower_bound(F.begin(), F.end(), p, [](const prime_exp& a, GEN q) { return Z_cmp(a.p, q) < 0; });
  if (it != F.end() && Z_equal(it->p, p)) {
    it->e += e;
    if (!it->e) F.erase(it);
    return;
  }
  F.insert(it, prime_exp{p, e});
}

// The factorisation of a word n >= 1 by trial division.
void fact_of_word(int_fact& F, ulong n, long mult) {
  for (ulong d = 2; d * d <= n; d++) {
    long e = 0;
    while (n % d == 0) n /= d, e++;
    if (e) fact_add(F, int_from_uword(d), e * mult);
  }
  if (n > 1) fact_add(F, int_from_uword(n), mult);
}

GEN fact_to_mat(const int_fact& F, bool negative) {
  long l = (long)F.size() + (negative ? 1 : 0);
  GEN P = alloc_typed((ulong)l + 1, t_COL), E = alloc_typed((ulong)l + 1, t_COL);
  long k = 0;
  if (negative) P[++k] = (long)int_from_word(-1), E[k] = (long)gen_1;
  for (const auto& x : F) P[++k] = (long)x.p, E[k] = (long)int_from_word(x.e);
  return make_mat2(P, E);
}

// The data of a class field over K of degree n with |d_K| factored as FK:
// N = c n, R1 = nz c, D = N(f0)^c / prod (p^(f S)) |d_K|^c, its sign that
// of (-1)^((N - R1) / 2).  R holds the p^(f S) to divide out.
GEN disc_data_fact(ulong norm, long c, long n, long nz, const int_fact& FK, const int_fact& R) {
  int_fact D;
  fact_of_word(D, norm, c);
  for (const auto& x : R) {
    auto it = std::lower_bound(D.begin(), D.end(), x.p, [](const prime_exp& a, GEN q) { return Z_cmp(a.p, q) < 0; });
    if (it == D.end() || !Z_equal(it->p, x.p) || it->e < x.e) vesk_error(e_MISC, "factordivexact is not exact!");
    it->e -= x.e;
    if (!it->e) D.erase(it);
  }
  for (const auto& x : FK) fact_add(D, x.p, x.e * c);
  long N = c * n, R1 = nz * c;
  return make_vec3(int_from_word(N), int_from_word(R1), fact_to_mat(D, (N - R1) % 4 == 2));
}

void fact_of_Z(int_fact& F, GEN n) {
  if (Z_cmp_sword(1, n) >= 0) return;
  GEN fa = Z_factor_full(n);
  GEN P = comp(fa, 1), E = comp(fa, 2);
  for (long i = 1; i < lg(P); i++) fact_add(F, comp(P, i), int_to_word(comp(E, i)));
}

}  // namespace

// ---------------------------------------------------------------------------
// One class field.

GEN bnrdiscray(GEN bnr, GEN H0, long flag) {
  ulong av = avma;
  checkbigray(bnr);
  GEN bnf = bnr_get_bnf(bnr), nf = bnf_get_nf(bnf), bid = bnr_get_bid(bnr);
  bool relative = flag & 1, cond = flag & 2;
  GEN h = bnr_get_no(bnr);
  GEN H = ray_subgroup_check(bnr, H0, &h, false, "bnrdiscray");
  GEN fa = bid_get_fact(bid), primes = comp(fa, 1), expos = comp(fa, 2);
  GEN f0 = bid_get_ideal(bid), archp = arch_to_perm(arch_normalize(nf, bid_get_arch(bid)));
  bool trivial = lg(bid_get_cyc(bid)) == 1;
  zlog_context S;
  if (!trivial) zlog_context_from_bid(nf, bid, &S);
  GEN dlk = relative ? idealpow(nf, f0, h) : Z_pow_word(idealnorm(nf, f0), (ulong)int_to_word(h));
  for (long k = 1; k < lg(primes); k++) {
    GEN pr = comp(primes, k);
    long e = int_to_word(comp(expos, k));
    GEN s = gen_0, H2 = H;
    for (long j = e; j >= 1; j--) {
      if (!trivial) H2 = hermite(concat(H2, ray_image_of_logs(bnr, zlog_step_generators(&S, k, nf, j))));
      GEN c = hnf_diagprod(H2);
      if (cond && j == e && Z_equal(c, h)) return (avma = av, gen_0);
      if (Z_equal_sword(1, c)) {
        s = Z_add(s, int_from_word(j));
        break;
      }
      s = Z_add(s, c);
    }
    dlk = relative ? ideal_div_prpow(nf, dlk, pr, s) : Z_divexact(dlk, Z_pow_word(pr_norm(pr), (ulong)int_to_word(s)));
  }
  long nz = nf_get_r1(nf) - (lg(archp) - 1);
  for (long k = 1; k < lg(archp); k++) {
    GEN v = trivial ? zero_col(lg(bnr_get_cyc(bnr)) - 1) : ray_image_of_logs(bnr, zlog_basis_vector(&S, k));
    if (!int_col_is_zero(v) && !hnf_invimage(H, v)) continue;
    if (cond) return (avma = av, gen_0);
    nz++;
  }
  return gc_result(av, make_vec3(gdup(h), int_from_word(nz), gdup(dlk)));
}

GEN bnrdisc(GEN bnr, GEN H, long flag) {
  ulong av = avma;
  GEN z = bnrdiscray(bnr, H, flag);
  if ((flag & 1) || z == gen_0) return z;
  GEN nf = bnf_get_nf(bnr_get_bnf(bnr));
  GEN h = comp(z, 1);
  long n = nf_get_degree(nf);
  GEN N = Z_mul_sword(n, h), R1 = Z_mul(comp(z, 2), h);
  GEN D = Z_mul(comp(z, 3), Z_pow_word(gabs(nf_get_disc(nf), 0), (ulong)int_to_word(h)));
  if (Z_mod_word(Z_sub(N, R1), 4) == 2) D = negation(D);
  return gc_result(av, make_vec3(N, R1, D));
}

GEN bnrdisc0(GEN a1, GEN a2, GEN a3, long flag) {
  ulong av = avma;
  GEN H;
  GEN bnr = bnr_from_args(a1, a2, a3, &H, 0);
  return gc_result(av, bnrdisc(bnr, H, flag));
}

// ---------------------------------------------------------------------------
// Lists of moduli.

namespace {

// A list of [bid, U] pairs by norm, checked; name in the messages.
void check_unit_list(GEN L, const char* name) {
  if (typ(L) != t_VEC) vesk_error(e_TYPE, name);
  for (long i = 1; i < lg(L); i++) {
    GEN v = comp(L, i);
    if (typ(v) != t_VEC) vesk_error(e_TYPE, name);
    for (long j = 1; j < lg(v); j++) {
      GEN E = comp(v, j);
      if (typ(E) != t_VEC || lg(E) != 3 || typ(comp(E, 2)) != t_MAT) vesk_error(e_TYPE, name);
      check_bigideal(comp(E, 1));
    }
  }
}

// h [(Z_K/f)^* : image of the units] from the unit logarithms U on cyc.
GEN pair_classno(GEN h, GEN bid, GEN U) {
  GEN cyc = bid_get_cyc(bid);
  if (lg(cyc) == 1) return h;
  if (lg(U) > 1 && lg(comp(U, 1)) != lg(cyc)) vesk_error(e_TYPE, "bnrclassnolist");
  return Z_mul(h, hnf_diagprod(hermite(concat(U, vec_to_diagmat(cyc)))));
}

// The code p n^2 + (f - 1) n + (j - 1) of a prime ideal, j its place in the
// decomposition of p.
long prime_code(GEN nf, GEN pr) {
  long n = nf_get_degree(nf);
  GEN p = pr_get_p(pr);
  long j = vec_find_equal(idealprimedec(nf, p), pr);
  if (!j) vesk_error(e_BUG, "prime_code");
  ulong pw = (ulong)int_to_word(p), f = (ulong)int_to_word(pr_get_f(pr));
  if (pw > (ulong)LONG_MAX / ((ulong)n * n + 1)) vesk_error(e_ITOS);
  return (long)(pw * (ulong)n * (ulong)n + (f - 1) * (ulong)n + (ulong)(j - 1));
}

// One modulus of a table: the codes and exponents of f0 (t_VECSMALL, codes
// increasing), the norms of its primes, and the class number for the
// places of the table.
struct disc_entry {
  GEN codes, expos, norms;
  long classno;
  GEN bid, cyc, U;  // for the class numbers of other sets of places
};

void entry_from_bid(disc_entry& E, GEN nf, GEN bid) {
  GEN fa = bid_get_fact(bid), P = comp(fa, 1), X = comp(fa, 2);
  long l = lg(P);
  std::vector<std::pair<long, long>> c;
  std::vector<long> nrm((size_t)l);
  for (long i = 1; i < l; i++) c.push_back({prime_code(nf, comp(P, i)), i});
  std::sort(c.begin(), c.end());
  E.codes = alloc_typed((ulong)l, t_VECSMALL);
  E.expos = alloc_typed((ulong)l, t_VECSMALL);
  E.norms = alloc_typed((ulong)l, t_VECSMALL);
  for (long i = 1; i < l; i++) {
    long k = c[(size_t)i - 1].second;
    E.codes[i] = c[(size_t)i - 1].first;
    E.expos[i] = int_to_word(comp(X, k));
    E.norms[i] = int_to_word(pr_norm(comp(P, k)));
  }
}

// The index among cands (the entries of one norm) of the one whose
// factorisation is that of E with the exponent of prime k lowered to e; -1
// when there is none.
long find_lowered(const std::vector<disc_entry>& cands, const disc_entry& E, long k, long e) {
  long l = lg(E.codes);
  for (size_t ci = 0; ci < cands.size(); ci++) {
    const disc_entry& C = cands[ci];
    long lc = lg(C.codes), i = 1, t = 1;
    bool ok = true;
    for (; ok && i < l; i++) {
      long ex = i == k ? e : E.expos[i];
      if (!ex) continue;
      ok = t < lc && C.codes[t] == E.codes[i] && C.expos[t] == ex;
      t++;
    }
    if (ok && t == lc) return (long)ci;
  }
  return -1;
}

// The prime loop of the conductor-discriminant formula over a table: false
// when the modulus is not the conductor (for the places in the class
// numbers that classno_of reads); R gains the p^(f S).
template <class F>
bool conductor_loop(const std::vector<std::vector<disc_entry>>& T, const disc_entry& E, ulong norm,
                    long c, F classno_of, int_fact& R) {
  for (long k = 1; k < lg(E.codes); k++) {
    long ep = E.expos[k], S = 0;
    ulong q = (ulong)E.norms[k], m = norm;
    for (long e = 1; e <= ep; e++) {
      m /= q;
      long idx = find_lowered(T[m], E, k, ep - e);
      if (idx < 0) vesk_error(e_BUG, "Lbnrclassno");
      long c2 = classno_of(m, (size_t)idx);
      if (e == 1 && c2 == c) return false;
      if (c2 == 1) {
        S += ep - e + 1;
        break;
      }
      S += c2;
    }
    // q = p^f: p^(f S)
    int_fact Q;
    fact_of_word(Q, q, S);
    for (const auto& x : Q) fact_add(R, x.p, x.e);
  }
  return true;
}

struct list_field {
  GEN bnf, nf, h;
  long n, r1;
  int_fact FK;
};

void list_field_init(list_field& K, GEN bnf0) {
  K.bnf = checkbnf(bnf0);
  K.nf = bnf_get_nf(K.bnf);
  K.h = clgp_get_h(bnf_get_clgp(K.bnf));
  K.n = nf_get_degree(K.nf);
  K.r1 = nf_get_r1(K.nf);
  fact_of_Z(K.FK, gabs(nf_get_disc(K.nf), 0));
}

}  // namespace

GEN bnrclassnolist(GEN bnf0, GEN L) {
  ulong av = avma;
  GEN bnf = checkbnf(bnf0), h = clgp_get_h(bnf_get_clgp(bnf));
  check_unit_list(L, "bnrclassnolist");
  long l = lg(L);
  GEN z = alloc_typed((ulong)l, t_VEC);
  for (long i = 1; i < l; i++) {
    GEN v = comp(L, i), w = alloc_typed((ulong)lg(v), t_VEC);
    for (long j = 1; j < lg(v); j++) w[j] = (long)pair_classno(h, comp(comp(v, j), 1), comp(comp(v, j), 2));
    z[i] = (long)w;
  }
  return gc_result(av, gdup(z));
}

GEN discrayabslist(GEN bnf0, GEN L) {
  ulong av = avma;
  list_field K;
  list_field_init(K, bnf0);
  check_unit_list(L, "discrayabslist");
  long l = lg(L);
  std::vector<std::vector<disc_entry>> T((size_t)l);
  for (long i = 1; i < l; i++) {
    GEN v = comp(L, i);
    for (long j = 1; j < lg(v); j++) {
      disc_entry E;
      E.bid = comp(comp(v, j), 1);
      E.U = comp(comp(v, j), 2);
      E.cyc = bid_get_cyc(E.bid);
      entry_from_bid(E, K.nf, E.bid);
      E.classno = int_to_word(pair_classno(K.h, E.bid, E.U));
      T[(size_t)i].push_back(E);
    }
  }
  GEN z = alloc_typed((ulong)l, t_VEC);
  for (long i = 1; i < l; i++) {
    const auto& row = T[(size_t)i];
    GEN w = alloc_typed((ulong)row.size() + 1, t_VEC);
    for (size_t j = 0; j < row.size(); j++) {
      const disc_entry& E = row[j];
      int_fact R;
      GEN entry = alloc_typed(1, t_VEC);
      w[j + 1] = (long)entry;
      if (!conductor_loop(T, E, (ulong)i, E.classno, [&](ulong m, size_t idx) { return T[m][idx].classno; }, R))
        continue;
      GEN arch = arch_normalize(K.nf, bid_get_arch(E.bid)), archp = arch_to_perm(arch);
      bool cond = true;
      for (long k = 1; cond && k < lg(archp); k++) {
        GEN a = gdup(arch);
        a[archp[k]] = (long)gen_0;
        GEN c = bnrclassno(K.bnf, make_vec2(bid_get_ideal(E.bid), a));
        cond = !Z_equal_sword(E.classno, c);
      }
      if (!cond) continue;
      long nz = K.r1 - (lg(archp) - 1);
      w[j + 1] = (long)disc_data_fact((ulong)i, E.classno, K.n, nz, K.FK, R);
    }
    z[i] = (long)w;
  }
  return gc_result(av, gdup(z));
}

// ---------------------------------------------------------------------------
// Tables up to a bound.

namespace {

// The class number of f0 with the places of the bit set s (bit k - 1 for
// place k): h times the index of the units' image in (Z_K/f0)^* x
// {+-1}^s, the unit signs (torsion generator first) in the rows of Sg.
long classno_places(const list_field& K, const disc_entry& E, GEN Sg, ulong s) {
  ulong av = avma;
  GEN cyc = E.cyc;
  long nc = lg(cyc) - 1, ns = 0;
  for (long k = 0; k < K.r1; k++) ns += (s >> k) & 1;
  long RU = lg(Sg) - 1, rows = nc + ns;
  if (!rows) return (avma = av, int_to_word(K.h));
  GEN A = alloc_typed((ulong)(RU + rows) + 1, t_MAT);
  for (long j = 1; j <= RU; j++) {
    GEN c = alloc_typed((ulong)rows + 1, t_COL);
    for (long i = 1; i <= nc; i++) c[i] = (long)comp(comp(E.U, j), i);
    for (long k = 0, t = nc; k < K.r1; k++)
      if ((s >> k) & 1) c[++t] = (long)mcoef(Sg, k + 1, j);
    A[j] = (long)c;
  }
  for (long i = 1; i <= rows; i++) {
    GEN c = zero_col(rows);
    c[i] = (long)(i <= nc ? comp(cyc, i) : gen_2);
    A[RU + i] = (long)c;
  }
  long r = int_to_word(Z_mul(K.h, hnf_diagprod(hermite(A))));
  avma = av;
  return r;
}

GEN codes_mat(const disc_entry& E) { return make_mat2(gdup(E.codes), gdup(E.expos)); }

GEN zero_data() { return make_vec3(gen_0, gen_0, gen_0); }

// arch null: all the sets of real places.
GEN disclist_bound(GEN bnf0, GEN arch, long bound) {
  if (bound <= 0) vesk_error(e_MISC, "non-positive bound in Discrayabslist");
  ulong av = avma;
  list_field K;
  list_field_init(K, bnf0);
  bool all = !arch;
  if (all && K.r1 > 15) vesk_error(e_MISC, "r1>15 in discrayabslistarch");
  ulong mask = 0;
  if (!all) {
    GEN archp = arch_to_perm(arch_normalize(K.nf, arch));
    for (long k = 1; k < lg(archp); k++) mask |= 1UL << (archp[k] - 1);
  }
  GEN Sg = units_sign_matrix(K.bnf, nullptr, 1);
  if (debug_level >= 2) err_printf("Starting zidealstarunits computations\n");
  // Of each modulus only its factorisation, cyc and the unit logarithms
  // are kept: the records of the residue rings go at once.
  ulong av1 = avma;
  GEN L = Ideallist(K.bnf, bound, 2);
  GEN Z = alloc_typed((ulong)bound + 1, t_VEC);
  for (long i = 1; i <= bound; i++) {
    GEN v = comp(L, i), w = alloc_typed((ulong)lg(v), t_VEC);
    for (long j = 1; j < lg(v); j++) {
      disc_entry E;
      GEN bid = comp(comp(v, j), 1);
      entry_from_bid(E, K.nf, bid);
      GEN e = alloc_typed(6, t_VEC);
      e[1] = (long)E.codes;
      e[2] = (long)E.expos;
      e[3] = (long)E.norms;
      e[4] = (long)bid_get_cyc(bid);
      e[5] = (long)comp(comp(v, j), 2);
      w[j] = (long)e;
    }
    Z[i] = (long)w;
  }
  Z = gc_result(av1, Z);
  if (debug_level >= 2) err_printf("\nStarting bnrclassno computations\n");
  ulong nsub = all ? 1UL << K.r1 : 1;
  std::vector<std::vector<disc_entry>> T((size_t)bound + 1);
  // class numbers: all sets of places (all-places mode) or the one given
  std::vector<std::vector<long>> C((size_t)bound + 1);
  for (long i = 1; i <= bound; i++) {
    GEN v = comp(Z, i);
    for (long j = 1; j < lg(v); j++) {
      GEN e = comp(v, j);
      disc_entry E;
      E.codes = comp(e, 1);
      E.expos = comp(e, 2);
      E.norms = comp(e, 3);
      E.cyc = comp(e, 4);
      E.U = comp(e, 5);
      E.bid = nullptr;
      E.classno = 0;
      T[(size_t)i].push_back(E);
      for (ulong s = 0; s < nsub; s++) C[(size_t)i].push_back(classno_places(K, E, Sg, all ? s : mask));
    }
  }
  if (debug_level >= 2) err_printf("Starting discrayabs computations\n");
  GEN z = alloc_typed((ulong)bound + 1, t_VEC);
  for (long i = 1; i <= bound; i++) {
    const auto& row = T[(size_t)i];
    GEN w = alloc_typed((ulong)row.size() + 1, t_VEC);
    for (size_t j = 0; j < row.size(); j++) {
      const disc_entry& E = row[j];
      GEN V = alloc_typed((ulong)nsub + 1, t_VEC);
      for (ulong si = 0; si < nsub; si++) {
        ulong s = all ? si : mask;
        long c = C[(size_t)i][j * nsub + si];
        // a place whose removal keeps the class number is unramified
        bool cond = true;
        for (long k = 0; cond && k < K.r1; k++) {
          if (!((s >> k) & 1)) continue;
          long c2 = all ? C[(size_t)i][j * nsub + (s & ~(1UL << k))] : classno_places(K, E, Sg, s & ~(1UL << k));
          cond = c2 != c;
        }
        int_fact R;
        if (cond) {
          auto classno_of = [&](ulong m, size_t idx) { return C[m][idx * nsub + (all ? si : 0)]; };
          cond = conductor_loop(T, E, (ulong)i, c, classno_of, R);
        }
        if (!cond) {
          V[si + 1] = (long)zero_data();
          continue;
        }
        long ns = 0;
        for (long k = 0; k < K.r1; k++) ns += (s >> k) & 1;
        V[si + 1] = (long)disc_data_fact((ulong)i, c, K.n, K.r1 - ns, K.FK, R);
      }
      GEN fa = codes_mat(E);
      if (all) {
        w[j + 1] = (long)make_vec2(fa, V);
      } else {
        GEN d = comp(V, 1);
        w[j + 1] = (long)make_vec4(fa, comp(d, 1), comp(d, 2), comp(d, 3));
      }
    }
    z[i] = (long)w;
  }
  return gc_result(av, gdup(z));
}

}  // namespace

GEN bnrdisclist0(GEN bnf, GEN L, GEN arch) {
  if (typ(L) != t_INT) return discrayabslist(bnf, L);
  return disclist_bound(bnf, arch, int_to_word(L));
}

GEN discrayabslistarch(GEN bnf, GEN arch, long bound) { return disclist_bound(bnf, arch, bound); }
GEN discrayabslistarchall(GEN bnf, long bound) { return disclist_bound(bnf, nullptr, bound); }
GEN discrayabslistlong(GEN bnf, long bound) {
  GEN nf = bnf_get_nf(checkbnf(bnf));
  return disclist_bound(bnf, zero_vec(nf_get_r1(nf)), bound);
}

// ---------------------------------------------------------------------------

GEN bnfdecodemodule(GEN nf0, GEN fa) {
  ulong av = avma;
  GEN nf = checknf(nf0);
  long n = nf_get_degree(nf);
  if (typ(fa) != t_MAT || lg(fa) != 3) vesk_error(e_MISC, "not a factorisation in decodemodule");
  GEN C = comp(fa, 1), X = comp(fa, 2);
  if (lg(C) != lg(X)) vesk_error(e_MISC, "not a factorisation in decodemodule");
  auto word_at = [](GEN v, long i) -> long {
    if (typ(v) == t_VECSMALL) return v[i];
    GEN x = comp(v, i);
    if (typ(x) != t_INT) vesk_error(e_MISC, "not a factorisation in decodemodule");
    return int_to_word(x);
  };
  GEN I = matid(n);
  long n2 = n * n;
  for (long i = 1; i < lg(C); i++) {
    long c = word_at(C, i), e = word_at(X, i);
    if (c < 0) vesk_error(e_MISC, "incorrect hash code in decodemodule");
    long p = c / n2, j = c % n + 1;
    GEN dec = p >= 2 && word_isprime((ulong)p) ? idealprimedec(nf, int_from_word(p)) : alloc_typed(1, t_VEC);
    if (j >= lg(dec)) vesk_error(e_MISC, "incorrect hash code in decodemodule");
    I = idealmul(nf, I, idealpow(nf, comp(dec, j), int_from_word(e)));
  }
  return gc_result(av, I);
}

}  // namespace vesk
