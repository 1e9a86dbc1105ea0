// Factorisation of integer polynomials: squarefree parts, deflation, a
// good prime chosen among a few, Hensel lifting of the modular factors and
// their recombination, by small subsets with cheap trace tests first and by
// lattice reduction on power sums for what is left; and the rational roots
// of rational polynomials, found the same way.
#include <cmath>

#include "arith/arith.h"
#include "kernel/real.h"
#include "linalg/linalg.h"
#include "polfactor/polfactor_local.h"

namespace vesk {

namespace {

// Comparator that factpol hands to factor_sort_fn, in the plain int form a callback needs.
int int_cmp(GEN x, GEN y) { return (int)Z_cmp(x, y); }

// |lc(P)|, or null when it is 1.
GEN abs_lead_or_null(GEN P) {
  // Null stands for a leading coefficient of 1 or -1, so callers can skip the scaling by lc
  // altogether.
  GEN lc = pol_lead(P);
  return Z_abs_equal_word(1, lc) ? nullptr : Z_abs_copy(lc);
}

// With a null lc this returns P itself, not a copy.
GEN scaled_pol(GEN lc, GEN P) { return lc ? gtimes(lc, P) : P; }

// The smaller of the two coefficient bounds, as an integer not below it.
GEN factor_coef_bound(GEN P) {
  GEN M = ZX_mignotte_bound(P), B = ZX_beauzamy_bound(P);
  if (debug_level > 2) {
    err_printf("Mignotte bound: %Z\n", M);
    err_printf("Beauzamy bound: %Z\n", B);
  }
  return cvtoi_plus_err(gcompare(M, B) <= 0 ? M : B);
}

// round(x / d), d > 0.
GEN Z_round_div(GEN x, GEN d) { return gquotient_round(x, d); }

// Making P monic needs its leading coefficient to be invertible modulo pk; DDF ensures this by
// passing over primes that divide it.
GEN pol_lift_monic(GEN P, GEN pk) { return FpX_make_monic(FpX_modp(P, pk), pk); }

// The modular factors lifted to p^a (a single one stays as it is).
GEN lift_factors(GEN P, GEN famod, GEN p, long a, GEN pa) {
  if (lg(famod) < 3) return famod;
  GEN f = alloc_typed((ulong)lg(famod), t_VEC);
  // Reducing modulo p first lets LLL_cmbf call this again on factors that are already lifted, to
  // reach a higher power.
  for (long i = 1; i < lg(famod); i++) f[i] = (long)FpX_modp(comp(famod, i), p);
  return MultiLift(pol_lift_monic(P, pa), f, nullptr, p, a, 0);
}

inline long labs_w(long x) { return x < 0 ? -x : x; }

// The centred residue of x modulo the word modulus W.
long centred_word(uint64_t x, ulong W) {
  x %= W;
  return x > W / 2 ? (long)x - (long)W : (long)x;
}

// ---------------------------------------------------------------------------
// Recombination by subsets.

struct naive_state {
  // lc is the absolute leading coefficient of P, or null for 1, and lcP is lc * P. Both follow P
  // as factors are removed, through naive_update.
  GEN P, lc, lcP, Bcoef;
  GEN pa, pah;             // p^a and floor(p^a / 2)
  GEN famod;               // lifted factors
  long m;                  // factors still unused
  long* idx;               // the unused factors, as indices into famod
  ulong W;                 // the word modulus p^(a-b)
  ulong *t1, *t2;          // trace words by index into famod
  // A candidate's degree may not exceed klim and must be a multiple of hint.
  long klim, hint;
};

// The trace words of the monic f: the second and third coefficients read
// as power sums, scaled by lc and lc^2, rounded to units of pb.
void trace_words(naive_state& S, long i, GEN pb) {
  const ulong av = avma;
  GEN f = comp(S.famod, i);
  long d = degpol(f);
  GEN c1 = pol_coef(f, d - 1), s2 = Z_sqr(c1);
  // Newton's identity: for x^2 + 3x + 2, c1 = 3 and s2 = 9 - 2*2 = 5, which is 1 + 4, the squares
  // of the roots -1 and -2. s1 is minus the sum of the roots, which does no harm as only its size
  // is tested.
  if (d > 1) s2 = Z_sub(s2, Z_shift(pol_coef(f, d - 2), 1));
  GEN s1 = c1;
  if (S.lc) {
    // The roots of P times lc are algebraic integers, so with this scaling the traces of a true
    // factor become integers.
    s1 = Z_mul(s1, S.lc);
    s2 = Z_mul(s2, Z_sqr(S.lc));
  }
  GEN Wz = int_from_uword(S.W);
  GEN w[2] = {s1, s2};
  for (int k = 0; k < 2; k++) {
    // Since p^a / p^b = W, a multiple of p^a in a sum of traces turns into a multiple of W and
    // vanishes modulo W. What remains is the small true trace plus rounding errors.
    GEN r = Z_divrem(Z_round_div(Z_divrem(w[k], S.pa, DIV_REM), pb), Wz, DIV_REM);
    // The remainder may be negative, but the word is stored in 0..W-1.
    if (sgn(r) < 0) r = Z_add(r, Wz);
    if (lgefint(r) > 3) vesk_error(e_ITOS);
    (k ? S.t2 : S.t1)[i] = sgn(r) ? (ulong)r[2] : 0;
  }
  avma = av;
}

// The subset of positions pos[1..K] of S.idx: its product when it is a
// true factor (times lc, centred), else null.  The tests go from cheap to
// dear.
GEN test_subset(naive_state& S, const long* pos, long K) {
  long deg = 0;
  uint64_t a1 = 0, a2 = 0;
  for (long j = 1; j <= K; j++) {
    long i = S.idx[pos[j]];
    deg += degpol(comp(S.famod, i));
    a1 += S.t1[i];
    a2 += S.t2[i];
  }
  // The degree tests need no big integer arithmetic and so come first.
  if (deg > S.klim || deg % S.hint) return nullptr;
  // Each of the K words was rounded by at most one half, so a true factor's sum stays close to
  // zero. The limit is 1 for K = 1 or 2, and 2 for K = 3.
  long lim = (K + 1) / 2;
  if (labs_w(centred_word(a1, S.W)) > lim) {
    if (debug_level > 6) err_printf(".");
    return nullptr;
  }
  if (labs_w(centred_word(a2, S.W)) > lim) {
    if (debug_level > 6) err_printf("|");
    return nullptr;
  }
  const ulong av = avma;
  // Next the constant term: lc times the product of the constant terms, centred modulo p^a, must
  // divide the constant term of lc * P. This costs K small products instead of a full polynomial
  // product.
  GEN c = S.lc ? S.lc : gen_1;
  for (long j = 1; j <= K; j++)
    c = Z_symmod(Z_mul(c, pol_coef(comp(S.famod, S.idx[pos[j]]), 0)), S.pa, S.pah);
  GEN r;
  // The zero test has to stay in front, as c is the divisor in the division that follows it.
  if (!sgn(c) || (Z_divrem(pol_coef(S.lcP, 0), c, &r), sgn(r))) {
    if (debug_level > 3) err_printf("T");
    avma = av;
    return nullptr;
  }
  GEN y = comp(S.famod, S.idx[pos[1]]);
  // The lifted factors are monic, so lc enters once, through the first factor only.
  if (S.lc) y = FpX_scale(y, S.lc, S.pa);
  for (long j = 2; j <= K; j++) y = FpX_prod(y, comp(S.famod, S.idx[pos[j]]), S.pa);
  y = gsymmod_h(y, S.pa, S.pah);
  // The exact division is the real proof; the tests before it only discard. On success q is lc * P
  // / y, still carrying a constant that cmbf_naive removes.
  GEN q = ZX_divexact_bound(S.lcP, y, S.Bcoef);
  if (!q) {
    if (debug_level > 3) err_printf("*");
    avma = av;
    return nullptr;
  }
  return make_vec2(y, q);
}

// Sets P and all that is derived from it together, so that they can't disagree. The trace words
// are left alone: they were scaled by the first lc, which is a multiple of each later one, so the
// traces of the remaining factors are still integers.
void naive_update(naive_state& S, GEN P) {
  S.P = P;
  S.lc = abs_lead_or_null(P);
  S.lcP = scaled_pol(S.lc, P);
  S.Bcoef = factor_coef_bound(P);
}

}  // namespace

GEN LLL_cmbf(GEN P, GEN famod, GEN p, GEN pa, GEN Bcoef, long a, long rec);

// Tries subsets of growing size K and removes each true factor as it is found. What is left is
// either irreducible by then or, when the size was capped, goes to LLL_cmbf. famod holds the
// factors of P modulo p, which are lifted here.
GEN cmbf_naive(GEN P, GEN famod, GEN p, long klim, long hint) {
  const ulong av = avma;
  timer_rec T;
  timer_start(&T);
  long m = lg(famod) - 1, n = degpol(P);
  // Up to 10 modular factors all useful sizes are searched, and 0 means no cap. From 11 on the
  // search stops after triples, as the number of subsets grows too fast.
  long Kmax = m >= 11 ? 3 : 0;
  naive_state S{};
  naive_update(S, P);
  S.klim = klim;
  S.hint = hint > 0 ? hint : 1;
  GEN R = ZX_root_bound(P);
  GEN lR = S.lc ? Z_mul(S.lc, R) : R;
  // There are n roots, each at most lR in size once scaled by lc, so the scaled sum of squares is
  // at most n * lR^2.
  GEN Btr = Z_mul_sword(n, Z_sqr(lR));
  long a, b;
  GEN pb;
  cmbf_precision_bounds(p, S.Bcoef, Btr, &a, &b, &S.pa, &pb);
  S.pah = Z_shift(S.pa, -1);
  S.famod = lift_factors(P, famod, p, a, S.pa);
  if (debug_level > 2) timer_msg_at(&T, "Hensel lift (mod %Z^%ld)", p, a);
  GEN Wz = Z_pow_word(p, (ulong)(a - b));
  // The traces are added and compared as machine words, so p^(a-b) must fit in one.
  if (lgefint(Wz) > 3) vesk_error(e_ITOS);
  S.W = (ulong)Wz[2];
  S.idx = (long*)alloc_typed((ulong)m + 1, t_VECSMALL);
  S.t1 = (ulong*)alloc_typed((ulong)m + 1, t_VECSMALL);
  S.t2 = (ulong*)alloc_typed((ulong)m + 1, t_VECSMALL);
  for (long i = 1; i <= m; i++) {
    S.idx[i] = i;
    trace_words(S, i, pb);
  }
  S.m = m;
  GEN found = alloc_typed((ulong)m + 2, t_COL), used = alloc_typed((ulong)m + 2, t_VEC);
  long nf = 0;
  long pos[64];
  // Sizes up to half of the unused factors are enough: if P splits in two, one side uses at most
  // half of them. S.m shrinks with each hit, so the limit is read afresh. K < 63 keeps the
  // positions inside pos.
  for (long K = 1; 2 * K <= S.m && (!Kmax || K <= Kmax) && K < 63; K++) {
    if (debug_level > 3) err_printf("\n### K = %d, %Z combinations\n", (int)K, binomial(int_from_word(S.m), K));
    for (long j = 1; j <= K; j++) pos[j] = j;
    for (;;) {
      const ulong av2 = avma;
      GEN hit = test_subset(S, pos, K);
      if (hit) {
        // The candidate was scaled by lc, so its content has to go before it is stored.
        GEN y = Q_strip_content(comp(hit, 1));
        GEN mods = alloc_typed((ulong)K + 1, t_VEC);
        for (long j = 1; j <= K; j++) mods[j] = (long)comp(S.famod, S.idx[pos[j]]);
        found[++nf] = (long)y;
        used[nf] = (long)mods;
        // The unused factors keep their order.
        long k = 0, j = 1;
        // Closes the gaps left by the used positions. With five unused factors and pos = 1, 3, idx
        // goes from 1 2 3 4 5 to 2 4 5.
        for (long i = 1; i <= S.m; i++) {
          if (j <= K && pos[j] == i) {
            j++;
            continue;
          }
          S.idx[++k] = S.idx[i];
        }
        S.m = k;
        // The quotient is lc(y) times the true cofactor. For P = 6x^2 + 5x + 1 the candidate is 6x
        // + 3, so y = 2x + 1; 6P / (6x + 3) = 6x + 2, and dividing by lc(y) = 2 gives 3x + 1.
        GEN Pn = gdivexact(comp(hit, 2), pol_lead(y));
        // Smaller subsets have all failed, so two further factors would need at least K modular
        // factors each. With fewer than 2K left the cofactor is irreducible, and only S.P is still
        // needed.
        if (S.m < 2 * K) {
          S.P = Pn;
          break;
        }
        naive_update(S, Pn);
        if (debug_level > 3)
          err_printf("\nfound factor %Z\nremaining modular factor(s): %ld\n", y, S.m);
        // Same K, from the same first index.
        long first = pos[1];
        if (first + K - 1 > S.m) break;
        for (long i = 1; i <= K; i++) pos[i] = first + i - 1;
        continue;
      }
      // A failed subset leaves nothing to keep, so its scratch space is released before the next
      // one.
      avma = av2;
      // Steps to the next subset in lexicographic order: find the last position that can still
      // move, advance it and pack the others right behind it. With K = 3 and five factors, 1 4 5
      // is followed by 2 3 4.
      long i = K;
      while (i >= 1 && pos[i] == S.m - K + i) i--;
      if (i < 1) break;
      pos[i]++;
      for (long j = i + 1; j <= K; j++) pos[j] = pos[j - 1] + 1;
    }
  }
  if (debug_level > 6) err_printf("\n");
  if (debug_level > 2) timer_msg_at(&T, "Naive recombination");
  GEN last = nullptr;
  if (degpol(S.P) >= 1) {
    // The last factor is given a positive leading coefficient.
    last = sgn(pol_lead(S.P)) < 0 ? negation(S.P) : S.P;
    GEN mods = alloc_typed((ulong)S.m + 1, t_VEC);
    for (long i = 1; i <= S.m; i++) mods[i] = (long)comp(S.famod, S.idx[i]);
    // With at most 2 * Kmax factors left, two true factors can't both use more than Kmax, and
    // smaller subsets have been ruled out, so the rest is irreducible. Above that the lattice has
    // to decide.
    if (Kmax && S.m > 2 * Kmax) {
      // The first bound still holds if no factor was removed from P.
      GEN B = nf ? factor_coef_bound(last) : S.Bcoef;
      if (debug_level > 4) err_printf("last factor still to be checked\n");
      GEN F = LLL_cmbf(last, mods, p, S.pa, B, a, Kmax);
      if (debug_level > 2) timer_msg_at(&T, "Knapsack");
      GEN z = alloc_typed((ulong)(nf + lg(F)), t_COL);
      for (long i = 1; i <= nf; i++) z[i] = found[i];
      for (long i = 1; i < lg(F); i++) z[nf + i] = F[i];
      return gc_result(av, z);
    }
    found[++nf] = (long)last;
  }
  set_lg(found, (ulong)nf + 1);
  return gc_result(av, found);
}

// ---------------------------------------------------------------------------
// Recombination by lattice reduction.

namespace {

// a and pa are the current precision, which LLL_cmbf raises together with famod. m is the number
// of modular factors and n the degree of P.
struct knap_state {
  GEN P, lc, lcP, famod, p, pa, Bcoef;
  long a, m, n;
};

// Groups of modular factors read off the basis: the rows of the basis of
// the lattice spanned by the true factors' indicator vectors are equal
// exactly within each factor.  The grouping, when there are as many
// groups as columns and no zero row, is tried by division; success gives
// the factors (their number is then the rank, so none splits further).
GEN chk_factors(knap_state& S, GEN CM) {
  long m = S.m, r = lg(CM) - 1;
  GEN cls = alloc_typed((ulong)m + 1, t_VECSMALL);
  long ng = 0;
  for (long i = 1; i <= m; i++) {
    bool zero = true;
    for (long j = 1; j <= r && zero; j++) zero = !sgn(mcoef(CM, i, j));
    if (zero) return nullptr;
    cls[i] = 0;
    // Each row joins the class of the first equal row above it. The columns (1,1,1,1) and
    // (0,0,1,1) give the rows (1,0), (1,0), (1,1), (1,1), hence the classes 1 1 2 2, though the
    // basis doesn't consist of the indicator vectors themselves.
    for (long k = 1; k < i && !cls[i]; k++) {
      bool same = true;
      for (long j = 1; j <= r && same; j++) same = Z_equal(mcoef(CM, i, j), mcoef(CM, k, j));
      if (same) cls[i] = cls[k];
    }
    if (!cls[i]) cls[i] = ++ng;
  }
  if (debug_level > 3) err_printf("special_pivot output:\n%Z\n", CM);
  if (ng != r) return nullptr;
  GEN F = alloc_typed((ulong)r + 1, t_COL);
  // Local copies shrink as factors are split off. S keeps the full P, so a failed attempt leaves
  // the caller's state untouched.
  GEN P = S.P, lc = S.lc, lcP = S.lcP;
  GEN sel = alloc_typed((ulong)m + 1, t_VECSMALL);
  // The last group isn't multiplied out: once the others divide, its factor is the remaining
  // cofactor.
  for (long g = 1; g < r; g++) {
    if (debug_level) err_printf("LLL_cmbf: checking factor %ld\n", g);
    for (long i = 1; i <= m; i++) sel[i] = cls[i] == g;
    GEN y = gsymmod(cmbf_prod_lift(lc, S.famod, sel, nullptr, S.pa), S.pa);
    GEN q = ZX_divexact_bound(lcP, y, S.Bcoef);
    // A single group that fails refutes the grouping, and LLL_cmbf goes on with further traces.
    if (!q) return nullptr;
    y = Q_strip_content(y);
    F[g] = (long)y;
    P = gdivexact(q, pol_lead(y));
    lc = abs_lead_or_null(P);
    lcP = scaled_pol(lc, P);
  }
  P = Q_strip_content(P);
  F[r] = (long)(sgn(pol_lead(P)) < 0 ? negation(P) : P);
  return F;
}

// The column image modulo a fixed small prime has fewer columns than CM.
bool rank_drops(GEN CM) {
  const ulong av = avma;
  const ulong q = 27449;
  long r = lg(CM) - 1, rows = lg(comp(CM, 1)) - 1;
  GEN M = alloc_typed((ulong)r + 1, t_MAT);
  for (long j = 1; j <= r; j++) {
    GEN c = alloc_typed((ulong)rows + 1, t_VECSMALL);
    for (long i = 1; i <= rows; i++) {
      long s;
      Z_divrem_sword(mcoef(CM, i, j), (long)q, &s);
      c[i] = s < 0 ? s + (long)q : s;
    }
    M[j] = (long)c;
  }
  bool drop = lg(comp(Flm_indexrank(M, q), 2)) - 1 < r;
  avma = av;
  return drop;
}

// The division is exact, so each entry of c must be a multiple of sc, the scale LLL_cmbf puts on
// its identity block.
GEN col_div(GEN c, GEN sc) {
  return map_components(c, [&](GEN x) { return Z_divexact(x, sc); });
}

}  // namespace

// Starts from the full lattice on the m modular factors and cuts it down with the t-th power sums,
// t = 1, 2 and so on, until the basis shows a grouping that chk_factors confirms. The caller must
// have ruled out factors made of rec or fewer modular factors.
GEN LLL_cmbf(GEN P, GEN famod, GEN p, GEN pa, GEN Bcoef, long a, long rec) {
  if (lgefint(p) > 3) vesk_error(e_ITOS);
  const ulong av = avma, lim = gc_limit(av);
  timer_rec T;
  timer_start(&T);
  long tlll = 0, tchk = 0;
  knap_state S{P, abs_lead_or_null(P), nullptr, famod, p, pa, Bcoef, a, lg(famod) - 1, degpol(P)};
  S.lcP = scaled_pol(S.lc, P);
  long m = S.m, n = S.n;
  GEN B = ZX_root_bound(P);
  if (S.lc) B = Z_mul(S.lc, B);
  const double lnp = std::log((double)(ulong)p[2]);
  // L is the logarithm to base p of a bound on the roots scaled by lc, so the digits needed for
  // the t-th power sum grow by L with each t.
  const double L = dbl_log2abs(B) * M_LN2 / lnp;
  GEN sc = int_from_word((long)std::ceil(std::sqrt((double)m / 4.0)));
  double scd = (double)sc[2];
  // Bounds the squared length of a true factor's vector: m entries of size at most sc, and a trace
  // entry whose m rounding errors add up to at most m/2. For m = 16, sc = 2 and the bound is (4 +
  // 4) * 16 = 128, enlarged slightly against floating point error.
  GEN Bsq = dbltor((scd * scd + (double)m / 4.0) * (double)m * 1.00001);
  GEN CM = gtimes(sc, matid(m));
  GEN PS = alloc_typed((ulong)m + 1, t_VEC);  // power sums known, per factor
  for (long i = 1; i <= m; i++) PS[i] = (long)gen_0;
  GEN TT = alloc_typed((ulong)m + 1, t_VEC);
  for (long t = 1; t < 100000; t++) {
    if (low_stack(lim)) {
      if (debugmem_level > 1) vesk_warn(e_WARNMEM, "LLL_cmbf");
      GEN keep = gc_result(av, make_vec4(CM, PS, S.famod, S.pa));
      CM = comp(keep, 1);
      PS = comp(keep, 2);
      S.famod = comp(keep, 3);
      S.pa = comp(keep, 4);
      TT = alloc_typed((ulong)m + 1, t_VEC);
    }
    long r0 = lg(CM) - 1;
    GEN CM0 = CM;
    // p^bmin is at least 2n times the t-th power of the root bound. A true factor's trace is
    // therefore at most half a unit of p^bmin and disappears in the rounding.
    long bmin = (long)std::ceil((double)t * L + std::log(2.0 * (double)n) / lnp);
    if (debug_level > 2)
      err_printf("\nLLL_cmbf: %ld potential factors (tmax = %ld, bmin = %ld)\n", r0, t - 1, bmin);
    if (bmin >= S.a) {
      // Lifts beyond the present need, so that several more traces fit before the next lift. The
      // exponent is rounded up to a power of two: want = 19 gives na = 32.
      long want = (long)std::ceil(3.0 * L + (double)bmin) + 1, na = 1;
      while (na < want) na <<= 1;
      S.a = na;
      S.pa = Z_pow_word(p, (ulong)na);
      S.famod = lift_factors(S.P, S.famod, p, na, S.pa);
      if (debug_level > 2) timer_msg_at(&T, "Hensel lift (mod %Z^%ld)", p, na);
      // The stored power sums were reduced modulo the old power of p and are useless at the new
      // precision. gen_0 isn't a column, so the next step computes them from the start.
      for (long i = 1; i <= m; i++) PS[i] = (long)gen_0;
    }
    GEN lct = S.lc ? Z_pow_word(S.lc, (ulong)t) : nullptr;
    for (long i = 1; i <= m; i++) {
      // The sums are linear in the earlier ones: reducing each as it comes
      // keeps them modulo p^a.
      GEN s = polsym_gen(comp(S.famod, i), typ(comp(PS, i)) == t_COL ? comp(PS, i) : nullptr, t, nullptr, nullptr);
      s[t + 1] = (long)Z_mod(comp(s, t + 1), S.pa);
      PS[i] = (long)s;
      GEN e = comp(s, t + 1);
      // The t-th power sum needs the factor lc^t to be integral. It is applied to the copy in TT
      // only, because the recurrence needs the unscaled sums.
      TT[i] = (long)(lct ? Z_mod(Z_mul(lct, e), S.pa) : e);
    }
    long b = 0, delta = 0;
    // Feeds the trace in from its high digits downwards: b falls pass by pass until it reaches
    // bmin. Each reduction then works with moderate entries instead of one huge row.
    for (bool first = true;; first = false) {
      long r = lg(CM) - 1;
      GEN CMs = map_components(CM, [&](GEN c) { return col_div(c, sc); });
      GEN Tc = alloc_typed((ulong)r + 1, t_VEC);
      long eT = 0;
      for (long j = 1; j <= r; j++) {
        // The trace belonging to each basis vector is the same combination of the factors' traces,
        // taken from the unscaled vector and centred modulo p^a.
        Tc[j] = (long)Z_symmod(int_dot(TT, comp(CMs, j)), S.pa, Z_shift(S.pa, -1));
        if (sgn(comp(Tc, j)) && Z_expo(comp(Tc, j)) > eT) eT = Z_expo(comp(Tc, j));
      }
      if (first) {
        // On the first pass b leaves about w bits in the trace row, w being half the rank but at
        // least 32. delta, the digits taken in that pass, becomes the step for later ones.
        long w = r / 2 > 32 ? r / 2 : 32;
        b = (long)((double)(eT - w) * M_LN2 / lnp);
        if (b < bmin) b = bmin;
        delta = S.a - b;
      } else {
        long b2 = (long)((double)eT * M_LN2 / lnp);
        if (b2 < b) b = b2;
        // A last step shorter than half of delta is merged into this one. With b = 20, delta = 8
        // and bmin = 10, b would become 12, but 12 - 4 is below 10, so it goes to 10 at once.
        b = b - delta > bmin ? b - delta : bmin;
        if (b - delta / 2 < bmin) b = bmin;
      }
      GEN pb = Z_pow_word(p, (ulong)b);
      long rows = m + 1, cols = first ? r + 1 : r;
      GEN M = alloc_typed((ulong)cols + 1, t_MAT);
      for (long j = 1; j <= r; j++) {
        GEN c = alloc_typed((ulong)rows + 1, t_COL);
        for (long i = 1; i <= m; i++) c[i] = (long)mcoef(CM, i, j);
        c[rows] = (long)Z_round_div(comp(Tc, j), pb);
        M[j] = (long)c;
      }
      // Traces are known only modulo p^a, so the lattice needs p^a itself, in units of p^b, as one
      // more vector. Later passes already have it worked into their basis and add no column.
      if (first) {
        GEN c = zero_col(rows);
        c[rows] = (long)Z_pow_word(p, (ulong)(S.a - b));
        M[cols] = (long)c;
      }
      CM = cmbf_lll_step(Bsq, m, M, b == bmin, &tlll);
      if (debug_level > 2)
        err_printf("LLL_cmbf: (a,b) =%4ld,%4ld; r =%3ld -->%3ld, time = %ld\n", S.a, b, cols,
                   CM ? lg(CM) - 1 : 1, timer_get(&T));
      // A null basis means that no proper splitting survived, so P is returned as its own only
      // factor.
      if (!CM) return gc_result(av, make_col1(gdup(P)));
      if (b <= bmin) break;
    }
    if (debug_level > 2) timer_msg_at(&T, "for this block of traces");
    long r = lg(CM) - 1;
    // This trace told nothing new, so there is nothing to test yet.
    if (r == r0 && gtestequal(CM, CM0)) continue;
    if (rank_drops(CM)) {
      if (debug_level > 2) err_printf("LLL_cmbf: rank decrease\n");
      // A basis of the same lattice without the dependent vectors.
      CM = lllint_param(CM, 100);
      r = lg(CM) - 1;
    }
    // Each true factor uses more than rec modular factors, so r can't be their number unless m >
    // rec * r. With m = 12 and rec = 3, r = 4 is passed over while r = 3 is tried.
    if (r > r0 || m <= rec * r) continue;
    timer_rec T2;
    timer_start(&T2);
    GEN CMs = map_components(CM, [&](GEN c) { return col_div(c, sc); });
    GEN F = chk_factors(S, CMs);
    tchk += timer_get(&T2);
    if (F) {
      if (debug_level > 2) err_printf("* Time LLL: %ld\n* Time Check Factor: %ld\n", tlll, tchk);
      return gc_result(av, F);
    }
    if (debug_level > 2) err_printf("LLL_cmbf: chk_factors failed");
  }
  vesk_error(e_BUG, "LLL_cmbf");
  return nullptr;
}

// ---------------------------------------------------------------------------
// The prime choice, and the rational roots.

GEN DDF_roots(GEN P, GEN Pp, GEN p) {
  const ulong av = avma;
  timer_rec T;
  timer_start(&T);
  long n = degpol(P);
  GEN lc = abs_lead_or_null(P), lcP = scaled_pol(lc, P);
  GEN R = ZX_root_bound(lcP);
  // p^e must exceed twice the largest possible lc * root, so that the centred residue is that
  // integer itself. With lc = 3 and a root bound of 5, Bound is 31, and p = 5 gives e = 3.
  GEN Bound = Z_add(Z_shift(lc ? Z_mul(lc, R) : R, 1), gen_1);
  GEN pe;
  long e = Z_ceil_log(Bound, p, &pe);
  GEN peh = Z_shift(pe, -1);
  if (debug_level > 2) timer_msg_at(&T, "Root bound");
  GEN r = FpX_roots_main(Pp, p);
  long m = lg(r) - 1, v = varn(P);
  GEN cand = alloc_typed((ulong)m + 1, t_VEC);
  // With many roots it pays to lift all linear factors at once, along with the cofactor that has
  // no roots. With few, each root is lifted by itself.
  if (m > n / 4 && m >= 1) {
    GEN lin = alloc_typed((ulong)m + 2, t_VEC), pr = pol_1(v);
    for (long i = 1; i <= m; i++) {
      lin[i] = (long)FpX_x_plus(Z_neg_copy(comp(r, i)), p, v);
      pr = FpX_prod(pr, comp(lin, i), p);
    }
    GEN cof = FpX_divexact(Pp, pr, p);
    long k = m;
    if (degpol(cof) > 0) lin[++k] = (long)cof;
    set_lg(lin, (ulong)k + 1);
    // A single entry means that P is linear, and then its monic image modulo p^e is already the
    // lifted factor.
    GEN L = k >= 2 ? MultiLift(pol_lift_monic(P, pe), lin, nullptr, p, e, 0) : nullptr;
    for (long i = 1; i <= m; i++) cand[i] = L ? L[i] : (long)pol_lift_monic(P, pe);
  } else {
    GEN z = Zp_root_lift(P, r, p, e);
    for (long i = 1; i <= m; i++) cand[i] = (long)FpX_x_plus(Z_neg_copy(comp(z, i)), pe, v);
  }
  if (debug_level > 2) timer_msg_at(&T, "Hensel lift (mod %Z^%ld)", p, e);
  GEN roots = alloc_typed((ulong)m + 1, t_VEC);
  long k = 0;
  const ulong av2 = avma, lim = gc_limit(av2, 2);
  for (long i = 1; i <= m && degpol(P) > 0; i++) {
    // Scaling by lc gives lc * x - lc * root with integer coefficients. For the root 1/2 and lc =
    // 2 this is 2x - 1, and the root is read back as 1/2.
    GEN f = gsymmod_h(lc ? FpX_scale(comp(cand, i), lc, pe) : comp(cand, i), pe, peh);
    GEN q = ZX_divexact_bound(lcP, f, nullptr);
    if (!q) continue;
    roots[++k] = (long)gquotient(Z_neg_copy(pol_coef(f, 0)), lc ? lc : gen_1);
    // Dividing the factor out lowers the degree and often lc. The new lc divides the old one, so
    // p^e remains large enough.
    P = Q_strip_content(q);
    lc = abs_lead_or_null(P);
    lcP = scaled_pol(lc, P);
    if (low_stack(lim)) {
      if (debugmem_level > 1) vesk_warn(e_WARNMEM, "DDF_roots, m = %ld", m);
      GEN keep = gc_result(av2, make_vec2(P, roots));
      P = comp(keep, 1);
      roots = comp(keep, 2);
      lc = abs_lead_or_null(P);
      lcP = scaled_pol(lc, P);
    }
  }
  set_lg(roots, (ulong)k + 1);
  if (debug_level > 2) timer_msg_at(&T, "Recombination");
  return gc_result(av, roots);
}

// Factors P over the integers, or finds its rational roots if roots_only is set. P must be
// squarefree: a repeated factor would make each prime fail the squarefree test, and the search
// would not end.
GEN DDF(GEN P, long hint, long roots_only) {
  const ulong av = avma;
  if (hint < 1) hint = 1;
  long n = degpol(P);
  GEN lc = pol_lead(P);
  if (Z_equal_sword(1, lc)) lc = nullptr;
  timer_rec T, T2;
  timer_start(&T);
  timer_start(&T2);
  // n + 1 is above any possible count, so the first good prime is always taken.
  long best = n + 1, tried = 0;
  ulong bestp = 0;
  prime_walk w = prime_walk_start();
  while (tried < 7) {
    ulong p = prime_walk_next(w);
    const ulong av2 = avma;
    long rem = 1;
    if (lc) Z_divrem_sword(lc, (long)p, &rem);
    // A prime dividing lc would lower the degree modulo p, and the factors there would no longer
    // match those of P.
    if (!rem) continue;
    GEN a = ZX_modp_Flx(P, p);
    bool ok = Flx_squarefree_test(a, p);
    long count = 0;
    if (ok) {
      a = ZX_modp_Flx(pol_lift_monic(P, int_from_uword(p)), p);
      count = roots_only ? Flx_count_roots(a, p) : Flx_count_factors(a, p);
    }
    avma = av2;
    // Only primes that keep P squarefree count towards the seven, since Hensel lifting needs
    // factors that are coprime modulo p.
    if (!ok) continue;
    tried++;
    if (debug_level > 4)
      err_printf("...tried prime %3ld (%-3ld %s). Time = %ld\n", (long)p, count,
                 roots_only ? "roots" : "factors", timer_get(&T2));
    if (count < best) {
      // True factors stay factors modulo p, so a single modular factor proves P irreducible.
      // Likewise a rational root has a denominator prime to p and leaves a root modulo p, so none
      // there means none at all.
      if (!roots_only && count <= 1) return gc_result(av, make_col1(gdup(P)));
      if (roots_only && count == 0) return gc_result(av, alloc_typed(1, t_VEC));
      best = count;
      bestp = p;
      // At a large degree further primes are costly to try, and four factors or fewer are quick to
      // recombine.
      if (n > 100 && count <= 4) break;
    }
  }
  GEN p = int_from_uword(bestp);
  GEN Pp = lc ? pol_lift_monic(P, p) : FpX_modp(P, p);
  if (roots_only) return gc_result(av, DDF_roots(P, Pp, p));
  GEN t = alloc_typed((ulong)n + 1, t_VEC);
  t[1] = (long)Pp;
  // Splits t[1] in place into r irreducible factors. The count found during the prime search must
  // agree, or the recombination would start from a wrong list.
  long r = FpX_berlekamp_split(t, p);
  if (r != best) vesk_error(e_BUG, "DDF: wrong numbers of factors");
  set_lg(t, (ulong)r + 1);
  if (debug_level > 4) timer_msg_at(&T2, "splitting mod p = %ld", (long)bestp);
  if (debug_level > 2) err_printf("Time setup: %ld\n", timer_get(&T));
  // Degree n - 1 is the most a proper factor can have.
  GEN F = cmbf_naive(P, t, p, n - 1, hint);
  if (debug_level > 2) err_printf("Total Time: %ld\n===========\n", timer_get(&T));
  return gc_result(av, F);
}

// Writes P as Q(x^g) and factors the smaller Q first, then puts the powers back one prime at a
// time. P must be squarefree, as DDF requires.
GEN ZX_squff_factor(GEN P, long hint) {
  const ulong av = avma;
  long g;
  GEN Q = RgX_deflation_degree(P, &g);
  GEN V = DDF(Q, hint, 0);
  if (g > 1) {
    // The prime factors of g with repetition, the largest taken first.
    long q[32], k = 0, h = g;
    for (long d = 2; d * d <= h; d++)
      while (h % d == 0) {
        q[k++] = d;
        h /= d;
      }
    if (h > 1) q[k++] = h;
    // Replacing x by x^q can split an irreducible factor but never joins two, so each one is
    // inflated and factored on its own. For g = 12 the steps are 3, 2, 2.
    for (long j = k - 1; j >= 0; j--) {
      long total = 0, nV = lg(V) - 1;
      GEN W = alloc_typed((ulong)nV + 1, t_VEC);
      for (long i = 1; i <= nV; i++) {
        W[i] = (long)DDF(RgX_inflate(comp(V, i), q[j]), hint, 0);
        total += lg(comp(W, i)) - 1;
      }
      V = alloc_typed((ulong)total + 1, t_COL);
      long c = 0;
      for (long i = 1; i <= nV; i++)
        for (long l = 1; l < lg(comp(W, i)); l++) V[++c] = comp(W, i)[l];
    }
  }
  return gc_result(av, V);
}

// Factors a nonzero rational polynomial. The content is stripped first, so the constant factor
// doesn't appear in the result.
GEN factpol(GEN x, long hint) {
  if (typ(x) != t_POL) vesk_error(38, "factpol");
  if (gtestzero(x)) vesk_error(40, "factpol");
  if (!RgX_all_rational(x)) vesk_error(e_TYPE, "factpol");
  const ulong av = avma;
  GEN E, F = ZX_sqfree_parts(Q_strip_content(x), &E);
  long k = lg(F) - 1, total = 0;
  GEN L = alloc_typed((ulong)k + 1, t_VEC);
  for (long i = 1; i <= k; i++) {
    L[i] = (long)ZX_squff_factor(comp(F, i), hint);
    total += lg(comp(L, i)) - 1;
  }
  // L[i] and E[i] belong together: each factor of the i-th squarefree part gets that part's
  // exponent.
  GEN fa = factor_from_lists(L, E, total);
  return gc_result(av, factor_sort_fn(fa, int_cmp));
}

GEN nfrootsQ(GEN x) {
  if (typ(x) != t_POL) vesk_error(38, "nfrootsQ");
  if (gtestzero(x)) vesk_error(40, "nfrootsQ");
  if (!RgX_all_rational(x)) vesk_error(e_TYPE, "nfrootsQ");
  const ulong av = avma;
  GEN Q;
  // The power x^v is split off here, and its root 0 is put back at the end.
  long v = ZX_lowvaluation(Q_strip_content(x), &Q);
  GEN z;
  if (degpol(Q) > 0) {
    // DDF needs a squarefree polynomial, so repeated factors are reduced to one: (x-1)^2 (x-2) has
    // gcd x - 1 with its derivative and becomes (x-1)(x-2).
    GEN g = modulargcd(Q, derivpoly(Q));
    if (degpol(g) > 0) Q = Q_strip_content(RgX_euclid(Q, g, DIV_EXACT));
    if (sgn(pol_lead(Q)) < 0) Q = negation(Q);
    z = DDF(Q, 1, 1);
  } else
    z = alloc_typed(1, t_VEC);
  // Zero is added once whatever v is, in line with the other roots, which come without
  // multiplicity.
  if (v > 0) {
    GEN y = alloc_typed((ulong)lg(z) + 1, t_VEC);
    for (long i = 1; i < lg(z); i++) y[i] = z[i];
    y[lg(z)] = (long)gen_0;
    z = y;
  }
  return gc_result(av, z);
}

}  // namespace vesk
