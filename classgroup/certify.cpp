// Proof of the class group and units of a bnf without the Riemann
// hypothesis.  Phase 1 shows that the record's generators reach every
// prime ideal of norm below Zimmert's (or Minkowski's) bound; Phase 2
// shows that the index of the computed group and units in the true ones is
// prime to every prime that could divide it, by residue characters of the
// beta list modulo auxiliary primes q = 1 (mod 2p; every odd q for p = 2).
//
// Nothing is taken on trust: every identity the proof uses (the prime
// ideals on the generators, the generators of gen_i^cyc_i, the units, the
// roots of unity and the regulator) is checked exactly, and independence
// modulo p-th powers is decided by ranks modulo p.
#include <algorithm>
#include <cmath>
#include <optional>
#include <unordered_map>
#include <vector>

#include "arith/arith.h"
#include "arith/factoring.h"
#include "arith/modular.h"
#include "arith/primality.h"
#include "classgroup/classgroup.h"
#include "generic/generic.h"
#include "generic/perm.h"
#include "ideals/ideals.h"
#include "interpreter/interpreter.h"
#include "kernel/int.h"
#include "kernel/real.h"
#include "linalg/linalg.h"
#include "numberfield/numberfield.h"
#include "polfactor/polfactor.h"
#include "polynomials/polynomials.h"
#include "transcendental/transcendental.h"

namespace vesk {

namespace {

// Zimmert's constants Z(N, r2), row N - 2, column r2.
constexpr double ZIMMERT[19][11] = {
    {0.6931, 0.45158},
    {1.71733859, 1.37420604},
    {2.91799837, 2.50091538, 2.11943331},
    {4.22701425, 3.75471588, 3.3119666},
    {5.61209925, 5.09730381, 4.60693851, 4.14303665},
    {7.05406203, 6.50550021, 5.97735406, 5.47145968},
    {8.54052636, 7.96438858, 7.40555445, 6.86558259, 6.34608077},
    {10.0630022, 9.46382812, 8.87952524, 8.31139202, 7.76081149},
    {11.6153797, 10.996602, 10.3907654, 9.7989517, 9.2223277, 8.66213267},
    {13.1930961, 12.5573772, 11.9330458, 11.3210061, 10.7222412, 10.1378082},
    {14.7926394, 14.1420915, 13.5016616, 12.8721114, 12.2542699, 11.6490374, 11.0573775},
    {16.4112395, 15.747571, 15.092968, 14.4480777, 13.8136054, 13.1903162, 12.5790381},
    {18.0466672, 17.3712806, 16.704078, 16.0456127, 15.3964878, 14.7573587, 14.1289364,
     13.5119848},
    {19.6970961, 19.0111606, 18.3326615, 17.6620757, 16.9999233, 16.3467686, 15.7032228,
     15.069948},
    {21.3610081, 20.6655103, 19.9768082, 19.2953176, 18.6214885, 17.9558093, 17.2988108,
     16.6510652, 16.0131906},
    {23.0371259, 22.3329066, 21.6349299, 20.9435607, 20.2591899, 19.5822454, 18.9131878,
     18.2525157, 17.6007672},
    {24.7243611, 24.0121449, 23.3056902, 22.6053167, 21.9113705, 21.2242247, 20.5442836,
     19.871983, 19.2077941, 18.5522234},
    {26.4217792, 25.702195, 24.9879497, 24.2793271, 23.5766321, 22.8801952, 22.1903709,
     21.5075437, 20.8321263, 20.1645647},
    {28.1285704, 27.4021674, 26.6807314, 25.964514, 25.2537867, 24.548842, 23.8499943,
     23.1575823, 22.471972, 21.7935548, 21.1227537},
};

// Vectors of the T2 enumeration after which the regulator bound gives up.
constexpr long T2_VECTOR_LIMIT = 5000;
// Auxiliary primes q in a row that may fail to raise the rank of one prime
// before the prime is declared unproved.  For a correct record each q
// raises it with probability at least 1/(2N) (Chebotarev), so a correct
// record never meets this limit in practice.
constexpr long AUX_PRIME_LIMIT = 2000;

const char* const NAME = "bnfcertify";

bool positive_word(GEN x) { return typ(x) == t_INT && sgn(x) > 0 && int_to_word_or_zero(x) > 0; }

[[noreturn]] void not_proved(const char* what) {
  vesk_error(e_MISC, "%s in %s", what, NAME);
}

// f(), where the class group code meeting data that contradict one
// another (which it reports as its own fault) means that the record is
// wrong, and is reported so.
template <class F>
GEN on_record(F f) {
  return with_trap(e_BUG, f, []() -> GEN { not_proved("class group data that contradict one another"); });
}

// A real of 4 words from a double, for the traces.
GEN real4(double x) { return gtofp(dbltor(x), 4); }

// The fractional ideal of an element or of a factorisation matrix [g, e].
GEN element_ideal(GEN nf, GEN x) {
  if (typ(x) != t_MAT) return idealhermite(nf, x);
  GEN z = nullptr;
  if (lg(x) > 1) {
    GEN g = comp(x, 1), e = comp(x, 2);
    for (long i = 1; i < lg(g); i++) {
      GEN t = idealpow(nf, idealhermite(nf, comp(g, i)), comp(e, i));
      z = z ? idealmul(nf, z, t) : t;
    }
  }
  return z ? idealhermite(nf, z) : idealhermite(nf, gen_1);
}

// Checks P = (alpha) prod gen_i^e_i for the class [e, alpha] that the
// record gives; answers e.
GEN prime_on_generators(GEN bnf, GEN P) {
  GEN nf = bnf_get_nf(bnf), gen = clgp_get_gen(bnf_get_clgp(bnf));
  GEN r = on_record([&] { return bnfisprincipal(bnf, P, 3); });
  if (!is_vec_type(typ(r)) || lg(r) != 3) not_proved("a class off the class group generators");
  GEN e = comp(r, 1), alpha = comp(r, 2);
  if (lg(alpha) == 1) not_proved("no generator for a prime ideal");
  if (typ(e) != t_COL || lg(e) != lg(gen)) not_proved("a class off the class group generators");
  GEN z = idealhermite(nf, alpha);
  for (long i = 1; i < lg(e); i++)
    if (!gtestzero(comp(e, i))) z = idealmul(nf, z, idealpow(nf, comp(gen, i), comp(e, i)));
  if (!gtestequal(idealhermite(nf, z), idealhermite(nf, P)))
    not_proved("a prime ideal is not on the class group generators");
  return e;
}

long sorted_index(GEN S, GEN P) {
  long lo = 1, hi = lg(S) - 1;
  while (lo <= hi) {
    long mid = (lo + hi) / 2;
    long c = cmp_primeideal_pfa(P, comp(S, mid));
    if (!c) return mid;
    if (c < 0) hi = mid - 1;
    else lo = mid + 1;
  }
  return 0;
}

// The regulator of the units u (columns on the integral basis), at prec
// words plus twice the size of their coordinates: a conjugate of a unit can
// be as small as the inverse of the others, and cancels that many bits.
GEN units_regulator(GEN nf, GEN u, long prec) {
  long r = lg(u) - 1;
  if (!r) return gen_1;
  long e = 0;
  for (long j = 1; j <= r; j++) e = std::max(e, gexpo(comp(u, j)));
  prec += 2 * (e / 32 + 1);
  if (prec > nfroots_prec(nf)) nf = nfnewprec(nf, prec);
  GEN A = alloc_typed((ulong)r + 1, t_MAT);
  for (long j = 1; j <= r; j++) {
    GEN v = real(get_arch(nf, comp(u, j), prec));
    A[j] = (long)vec_slice(v, 1, r);
    set_typ(comp(A, j), t_COL);
  }
  return gabs(det2(A), prec);
}

// The units are integral of norm +-1, the roots of unity those of the
// field, and the regulator the one of the units.
void check_units(GEN bnf, GEN fu, GEN zu) {
  GEN nf = bnf_get_nf(bnf), pol = nf_get_pol(nf);
  for (long j = 1; j < lg(fu); j++) {
    GEN u = comp(fu, j);
    if (!Z_equal_sword(1, Q_denom(u))) not_proved("a fundamental unit is not integral");
    GEN n = resultant(pol, basis_to_pol(nf, u));
    if (!gtestone(gabs(n, 0))) not_proved("a fundamental unit has norm other than 1 or -1");
  }
  long w = int_to_word(comp(zu, 1));
  GEN z = comp(zu, 2);
  if (w != int_to_word(tu_get_w(nfrootsof1(nf)))) not_proved("wrong number of roots of unity");
  if (!gtestone(basistoalg(nf, element_pow(nf, z, int_from_word(w)))))
    not_proved("the root of unity is wrong");
  GEN P = comp(Z_factor_full(int_from_word(w)), 1);
  for (long i = 1; i < lg(P); i++) {
    long l = int_to_word(comp(P, i));
    if (gtestone(basistoalg(nf, element_pow(nf, z, int_from_word(w / l)))))
      not_proved("the root of unity is wrong");
  }
  GEN R = bnf_get_reg(bnf);
  long prec = precision_of(R);
  if (!prec) prec = 4;
  GEN Ru = units_regulator(nf, fu, prec);
  GEN d = gabs(gminus(Ru, R), prec);
  if (gexpo(d) > gexpo(R) - 20) not_proved("the regulator does not match the units");
}

// The group [h, cyc, gen]: h the product of the orders, each order above 1
// dividing the one before it, one generator for each.
void check_class_group(GEN clgp, long N) {
  GEN h = clgp_get_h(clgp), cyc = clgp_get_cyc(clgp), gen = clgp_get_gen(clgp);
  if (!is_vec_type(typ(cyc)) || !is_vec_type(typ(gen)) || lg(gen) != lg(cyc))
    not_proved("a class group without one generator for each order");
  GEN prod = gen_1;
  for (long i = 1; i < lg(cyc); i++) {
    GEN c = comp(cyc, i);
    if (typ(c) != t_INT || gcomparesg(1, c) >= 0) not_proved("a class group order below 2");
    if (i > 1 && !gtestzero(gremainder(comp(cyc, i - 1), c)))
      not_proved("class group orders that do not divide one another");
    prod = gtimes(prod, c);
    GEN g = comp(gen, i);
    if (typ(g) != t_MAT || lg(g) != N + 1 || lg(comp(g, 1)) != N + 1)
      not_proved("a class group generator that is no ideal matrix");
  }
  if (!gtestequal(prod, h)) not_proved("a class number other than the product of the orders");
}

// ---------------------------------------------------------------------------
// The regulator bound.

// Fincke-Pohst on q (the Gauss form of T2: diagonal and coefficients above
// it), in doubles; fun(x, T2(x)) for each pair +-x with T2(x) <= bound
// once; false when fun asks to stop.
template <class F>
bool t2_enumerate(const double* q, long n, double bound, long* x, F&& fun) {
  // q[i * n + j]: row i, column j (0-based).
  std::vector<double> partial((size_t)n + 1), centre((size_t)n);
  std::vector<long> upper((size_t)n);
  partial[n] = 0;
  long i = n - 1;
  auto start = [&](long k) {
    double s = 0;
    for (long j = k + 1; j < n; j++) s += q[k * n + j] * (double)x[j];
    centre[k] = -s;
    double room = (bound - partial[k + 1]) / q[k * n + k];
    double r = room > 0 ? std::sqrt(room) : 0;
    // Only x with the highest nonzero coordinate positive: the top
    // coordinates that are all zero so far force x[k] >= 0.
    bool top_zero = true;
    for (long j = k + 1; j < n; j++)
      if (x[j]) top_zero = false;
    long lo = (long)std::ceil(centre[k] - r - 1e-9), hi = (long)std::floor(centre[k] + r + 1e-9);
    if (top_zero && lo < 0) lo = 0;
    x[k] = lo - 1;
    upper[k] = hi;
  };
  start(i);
  for (;;) {
    if (x[i] < upper[i]) {
      x[i]++;
      double d = (double)x[i] - centre[i];
      partial[i] = partial[i + 1] + q[i * n + i] * d * d;
      if (partial[i] > bound * (1 + 1e-12)) continue;
      if (i == 0) {
        bool zero = true;
        for (long j = 0; j < n; j++)
          if (x[j]) zero = false;
        if (!zero && !fun(x, partial[0])) return false;
        continue;
      }
      i--;
      start(i);
      continue;
    }
    if (++i == n) return true;
  }
}

// Lower bound M0 for a unit of T2 at least Mstar: three equal counts k.
void equal_counts(double Mstar, long k, double* best, bool* any) {
  double r = Mstar / (double)k;
  double delta = std::sqrt(std::fabs((r - 3) * (r + 1)));
  double x1 = (r - 1 + delta) / 2, x2 = (r - 1 - delta) / 2;
  double l1 = std::log(std::fabs(x1)), l2 = std::log(std::fabs(x2));
  double c = (double)k * (l1 * l1 + l2 * l2) / 4;
  if (debug_level >= 3) err_printf("[ %ld, %ld, %ld ]: %Z\n", k, k, k, real4(c));
  if (!*any || c < *best) *best = c;
  *any = true;
}

// Two equal counts n and a third m = N - 2n.
void two_equal_counts(double Mstar, long N, long n, long n1, long n2, long n3, double* best,
                      bool* any) {
  long m = N - 2 * n;
  long v = 0;
  GEN X = pol_x(v), Ms = dbltor(Mstar);
  GEN a = gminus(Ms, gmulsg(n, X));  // M* - n X
  GEN left = gmulsg(1, Z_pow_word(int_from_word(m), (ulong)m));
  GEN inner = gminus(gtimes(Ms, a), int_from_word(m * m));
  GEN P = gtimes(left, gpow(inner, int_from_word(n), 4));
  GEN right = gtimes(Z_pow_word(int_from_word(n), (ulong)n),
                     gtimes(gpow(X, int_from_word(n), 4), gpow(a, int_from_word(N - n), 4)));
  P = gminus(P, right);
  GEN R = roots(P, 4);
  for (long i = 1; i < lg(R); i++) {
    GEN z = comp(R, i);
    if (typ(z) == t_COMPLEX && gexpo(comp(z, 2)) >= -24) continue;
    double x = any_to_double(real(z));
    if (x <= 0) continue;
    double q = (double)n * x * (Mstar - (double)n * x) /
               (Mstar * (Mstar - (double)n * x) - (double)(m * m));
    double disc = x * x - 4 * q;
    if (disc < 0) continue;
    double s = std::sqrt(disc), y2 = (x - s) / 2;
    if (y2 <= 0) continue;
    double y1 = (x + s) / 2, zz = std::pow(q, -(double)n / (double)m);
    double l1 = std::log(y1), l2 = std::log(y2), l3 = std::log(zz);
    double c = ((double)n * (l1 * l1 + l2 * l2) + (double)m * l3 * l3) / 4;
    if (debug_level >= 3) err_printf("[ %ld, %ld, %ld ]: %Z\n", n1, n2, n3, real4(c));
    if (!*any || c < *best) *best = c;
    *any = true;
  }
}

// The roots of the one-variable polynomial P (real coefficients) that are
// real and positive, as doubles.  A root counts as real when its imaginary
// part is below 2^-10 times its size: looser than needed, since a spurious
// candidate can only lower the bound, while a lost one would raise it.
long positive_real_roots(GEN P, double* out, long cap) {
  long n = 0;
  if (typ(P) != t_POL || degpol(P) < 1) return 0;
  GEN R = roots(P, 4);
  for (long i = 1; i < lg(R) && n < cap; i++) {
    GEN z = comp(R, i);
    GEN re = typ(z) == t_COMPLEX ? comp(z, 1) : z;
    if (typ(z) == t_COMPLEX && !gtestzero(comp(z, 2)) &&
        gexpo(comp(z, 2)) >= std::max(gexpo(re), 0L) - 10)
      continue;
    double x = any_to_double(re);
    if (x > 0) out[n++] = x;
  }
  return n;
}

// Three different counts n1 < n2 < n3 (of the places where the unit takes
// the squared sizes c, b, a): the critical points of the constraints
//   P1 = n1 c + n2 b + n3 a - t,  P2 = n1 a b + n2 a c + n3 b c - a b c t,
//   P3 = c^n1 b^n2 a^n3 - 1,
// with c taken from P1 (so n1 P2 and n1^n1 P3 are the resultants in c),
// then b eliminated by a resultant, t = M* put in last.
void three_counts(double Mstar, long n1, long n2, long n3, double* best, bool* any) {
  ulong av = avma;
  temp_variables tv;
  // The variable taken last has the highest priority: b is eliminated.
  long vt = tv.take(), va = tv.take(), vb = tv.take();
  GEN a = pol_x(va), b = pol_x(vb), t = pol_x(vt);
  GEN L = gminus(gminus(t, gmulsg(n2, b)), gmulsg(n3, a));  // n1 c
  GEN ab = gtimes(a, b);
  GEN R1 = gplus(gmulsg(n1 * n1, ab), gtimes(L, gminus(gplus(gmulsg(n2, a), gmulsg(n3, b)), gtimes(ab, t))));
  GEN R2 = gtimes(gtimes(gpow(L, int_from_word(n1), 4), gpow(b, int_from_word(n2), 4)),
                  gpow(a, int_from_word(n3), 4));
  R2 = gminus(R2, Z_pow_word(int_from_word(n1), (ulong)n1));
  GEN R3 = resultant(R1, R2);
  GEN Ms = gtofp(dbltor(Mstar), 4);
  GEN R1t = subst(R1, vt, Ms), R3t = subst(R3, vt, Ms);
  double A[64], B[8];
  long na = positive_real_roots(R3t, A, 64);
  for (long i = 0; i < na; i++) {
    double a0 = A[i];
    long nb = positive_real_roots(subst(R1t, va, gtofp(dbltor(a0), 4)), B, 8);
    for (long j = 0; j < nb; j++) {
      double b0 = B[j], c0 = (Mstar - (double)n2 * b0 - (double)n3 * a0) / (double)n1;
      if (c0 <= 0) continue;
      double p2 = (double)n1 * a0 * b0 + (double)n2 * a0 * c0 + (double)n3 * b0 * c0 - a0 * b0 * c0 * Mstar;
      double p3 = std::pow(c0, (double)n1) * std::pow(b0, (double)n2) * std::pow(a0, (double)n3) - 1;
      double size = (double)n1 * a0 * b0 + (double)n2 * a0 * c0 + (double)n3 * b0 * c0 + 1;
      if (std::fabs(p2) > size * 1e-3 || std::fabs(p3) > 1e-3) continue;
      double la = std::log(a0), lb = std::log(b0), lc = std::log(c0);
      double c = ((double)n1 * lc * lc + (double)n2 * lb * lb + (double)n3 * la * la) / 4;
      if (debug_level >= 3) err_printf("[ %ld, %ld, %ld ]: %Z\n", n1, n2, n3, real4(c));
      if (!*any || c < *best) *best = c;
      *any = true;
    }
  }
  avma = av;
}

// The traces of the older estimate, from the root of X^N - M* X + N - 1.
void old_method_trace(double Mstar, long N) {
  GEN pol = gplus(gminus(gpow(pol_x(0), int_from_word(N), 4), gtimes(dbltor(Mstar), pol_x(0))),
                  int_from_word(N - 1));
  err_printf("pol = %Z\n", pol);
  GEN R = roots(pol, 4);
  long k = (N & 1) ? 3 : 2;
  if (k >= lg(R)) return;
  double y = any_to_double(real(comp(R, k)));
  double l = std::log(y);
  err_printf("old method: y = %Z, M0 = %Z\n", real4(y), real4((double)(N * (N - 1)) * l * l / 4));
}

// sqrt(|D| ...) Mahler's bound or 0.2, as a double.
double fallback_bound(GEN nf) {
  long N = nf_get_degree(nf), r1, r2;
  nf_get_sign(nf, &r1, &r2);
  long r = r1 + r2 - 1;
  GEN D = gabs(nf_get_disc(nf), 0);
  long p = 2;
  while (N % p) p++;
  bool mahler = p == N;
  if (!mahler) {
    mahler = true;
    GEN fa = Z_factor_bound(D, 0);
    GEN P = comp(fa, 1), E = comp(fa, 2);
    for (long i = 1; i < lg(P); i++) {
      long e = int_to_word(comp(E, i));
      if (Z_equal_sword(2, comp(P, i))) e /= 2;
      if (e >= p) mahler = false;
    }
  }
  if (mahler) {
    GEN c1 = (r2 == 0 && N < 12) ? Z_pow_word(gen_2, (ulong)(N & ~1L))
                                 : Z_pow_word(int_from_word(N), (ulong)N);
    if (Z_cmp(D, c1) > 0) {
      double l = any_to_double(glog(gquotient(gtofp(D, 4), c1), 4));
      double base = 3 * l * l / (double)(N * (N * N - 1) - 6 * r2);
      double h = any_to_double(gtofp(hermite_power_constant(r), 4));
      double p1 = std::sqrt(std::ldexp(std::pow(base, (double)r), (int)r2) / (double)N / h);
      if (debug_level >= 2) err_printf("Mahler bound for regulator: %Z\n", real4(p1));
      return p1 > 0.2 ? p1 : 0.2;
    }
  }
  if (debug_level >= 2) err_printf("Default bound for regulator: 0.2\n");
  return 0.2;
}

}  // namespace

// ---------------------------------------------------------------------------

GEN hermite_power_constant(long n) {
  switch (n) {
    case 0: case 1: return gen_1;
    case 2: return make_frac(int_from_word(4), int_from_word(3));
    case 3: return int_from_word(2);
    case 4: return int_from_word(4);
    case 5: return int_from_word(8);
    case 6: return make_frac(int_from_word(64), int_from_word(3));
    case 7: return int_from_word(64);
    case 8: return int_from_word(256);
    default: break;
  }
  ulong av = avma;
  GEN t = gpow(gquotient(gtofp(gen_2, 4), Pi_mul2n(0, 4)), int_from_word(n), 4);
  GEN g = ggamma(gquotgs(int_from_word(n + 4), 2), 4);
  return gc_result(av, gtimes(t, sqr(g)));
}

GEN regulator_lower_bound(GEN bnf) {
  ulong av = avma;
  GEN nf = bnf_get_nf(bnf);
  long N = nf_get_degree(nf), r1, r2;
  nf_get_sign(nf, &r1, &r2);
  long r = r1 + r2 - 1;
  if (!r) return gen_1;
  GEN G = nf_get_G(nf);
  GEN fu = checkbnf_units(bnf, NAME);
  GEN m = nullptr;
  for (long j = 1; j < lg(fu); j++) {
    GEN t = gnorml2(gtimes(G, algtobasis(nf, comp(fu, j))));
    if (!m || gcompare(t, m) < 0) m = t;
  }
  if (gexpo(m) >= 31) return (avma = av, nullptr);
  long BOUND = int_to_word(gceil(m));
  double bound = (double)BOUND * 1.00001;
  if (debug_level >= 2) err_printf("Searching minimum of T2-form on units:\n");
  if (debug_level >= 3) err_printf("   BOUND = %ld\n", BOUND);

  GEN R = qf_cholesky_R(G, 6);
  if (!R) return (avma = av, nullptr);
  std::vector<double> qv((size_t)(N * N));
  double* q = qv.data();
  for (long i = 0; i < N; i++)
    for (long j = 0; j < N; j++) q[i * N + j] = j >= i ? any_to_double(mcoef(R, i + 1, j + 1)) : 0;
  std::vector<long> xv((size_t)N, 0);
  long* x = xv.data();
  GEN M = nf_get_M(nf);
  long w = int_to_word(tu_get_w(bnf_get_tu(bnf)));
  double Mstar = bound;
  long count = 0;
  bool gave_up = false;
  t2_enumerate(q, N, bound, x, [&](const long* v, double t2) {
    ulong av2 = avma;
    if (debug_level >= 9) err_printf(".");
    if (++count == T2_VECTOR_LIMIT) {
      gave_up = true;
      return false;
    }
    double t = t2 + 1e-6;
    GEN col = alloc_typed((ulong)N + 1, t_COL);
    for (long i = 1; i <= N; i++) col[i] = (long)int_from_word(v[i - 1]);
    GEN n = ground(real(norm_from_embeddings(r1, gtimes(M, col))));
    bool unit = gtestone(gabs(n, 0));
    if (unit) {
      bool torsion = t <= 2.0 * (double)N && col_is_rational(element_pow(nf, col, int_from_word(w)));
      if (!torsion) {
        if (t < Mstar) Mstar = t;
        if (debug_level >= 2) err_printf("*");
      }
    }
    avma = av2;
    return true;
  });
  if (gave_up) return (avma = av, nullptr);
  if (debug_level >= 2) err_printf("\nM* = %Z\n", real4(Mstar));
  if (debug_level >= 3) old_method_trace(Mstar, N);

  double M0 = 0;
  bool any = false;
  if (N == 2) {
    double a = std::acosh(Mstar / 2);
    M0 = a * a / 2;
    any = true;
  } else {
    for (long n1 = 1; n1 <= N / 3; n1++)
      for (long n2 = n1; n2 <= (N - n1) / 2; n2++) {
        long n3 = N - n1 - n2;
        if (n1 == n2 && n2 == n3) equal_counts(Mstar, n1, &M0, &any);
        else if (n1 == n2) two_equal_counts(Mstar, N, n1, n1, n2, n3, &M0, &any);
        else if (n2 == n3) two_equal_counts(Mstar, N, n2, n1, n2, n3, &M0, &any);
        else three_counts(Mstar, n1, n2, n3, &M0, &any);
      }
    if (!any) M0 = 0;
  }
  if (debug_level >= 2) err_printf("M0 = %Z\n", real4(M0));
  double h = any_to_double(gtofp(hermite_power_constant(r), 4));
  double Mv = std::ldexp(std::pow(M0, (double)r), (int)r2) / (h * (double)N);
  avma = av;
  if (Mv < 0.04) return nullptr;
  double s = std::sqrt(Mv);
  if (debug_level >= 2) err_printf("(lower bound for regulator) M = %Z\n", real4(s));
  return real4(s);
}

void zimmert_phase(GEN bnf, ulong B) {
  ulong av = avma;
  GEN nf = bnf_get_nf(bnf);
  GEN D = nf_get_disc(nf);
  primelimit_check(B);
  if (debug_level >= 2) err_printf("PHASE 1: check primes to Zimmert bound = %lu\n\n", B);
  if (!gtestone(nf_get_index(nf))) {
    GEN diff = nf_get_diff(nf);
    if (debug_level >= 2) err_printf("**** Testing Different = %Z\n", diff);
    GEN r = on_record([&] { return bnfisprincipal(bnf, diff, 2); });
    if (debug_level >= 2) err_printf("     is %Z\n", r);
  }
  GEN S = gen_sort_cmp(bnf_get_vbase_raw(bnf), 0, cmp_primeideal_pfa);
  ulong pmax = lg(S) > 1 ? int_to_uword(pr_get_p(comp(S, lg(S) - 1))) : 0;
  if (B >= 3) {
    prime_walk wk = prime_walk_start();
    for (;;) {
      ulong p = prime_walk_step(wk);
      if (p >= B) break;
      ulong av2 = avma;
      if (debug_level >= 2) err_printf("*** p = %lu\n", p);
      GEN L = idealprimedec(nf, int_from_uword(p));
      long l = lg(L) - 1;
      if (Z_mod_word(D, p)) l--;
      for (long i = 1; i <= l; i++) {
        GEN P = comp(L, i);
        if (debug_level >= 2) err_printf("  Testing P = %Z\n", P);
        if (gcomparesg((long)B, idealnorm(nf, P)) <= 0) {
          if (debug_level >= 2) err_printf("    Norm(P) > Zimmert bound\n");
          break;
        }
        long k = p > pmax ? 0 : sorted_index(S, P);
        if (k) {
          if (debug_level >= 2) err_printf("    #%ld in factor base\n", k);
          continue;
        }
        // The test splits P over the base by an element whose norm factors
        // over it: P lies in the group of the base.
        GEN e = on_record([&] { return bnfisprincipal(bnf, P, 0); });
        if (debug_level >= 2) err_printf("    is %Z\n", e);
      }
      avma = av2;
    }
  }
  // The base itself lies on the generators: each of its ideals is checked
  // with its generator, so that the proof does not rest on the record's
  // relations between the base and the generators.
  for (long i = 1; i < lg(S); i++) prime_on_generators(bnf, comp(S, i));
  if (debug_level >= 2) err_printf("End of PHASE 1.\n\n");
  avma = av;
}

namespace {

// Row echelon basis modulo p of the columns seen so far (k entries each).
struct mod_p_span {
  long k;
  ulong p;
  long rank = 0;
  mod_p_span(long k_, ulong p_) : k(k_), p(p_) {}
  std::vector<std::vector<ulong>> rows;  // rows[i] has its pivot at pivots[i]
  std::vector<long> pivots;
  // True when v (reduced in place) was independent of the span.
  bool add(std::vector<ulong>& v) {
    for (size_t i = 0; i < rows.size(); i++) {
      ulong c = v[(size_t)pivots[i]];
      if (!c) continue;
      for (long j = 0; j < k; j++)
        v[(size_t)j] = W_submod(v[(size_t)j], W_mulmod(c, rows[i][(size_t)j], p), p);
    }
    for (long j = 0; j < k; j++)
      if (v[(size_t)j]) {
        ulong inv = W_invmod(v[(size_t)j], p);
        for (long t = 0; t < k; t++) v[(size_t)t] = W_mulmod(v[(size_t)t], inv, p);
        // Keep the basis reduced: clear the new pivot from the other rows.
        for (size_t i = 0; i < rows.size(); i++) {
          ulong c = rows[i][(size_t)j];
          if (!c) continue;
          for (long t = 0; t < k; t++)
            rows[i][(size_t)t] = W_submod(rows[i][(size_t)t], W_mulmod(c, v[(size_t)t], p), p);
        }
        rows.push_back(v);
        pivots.push_back(j);
        rank++;
        return true;
      }
    return false;
  }
};

// Discrete logarithms in the subgroup of order p of (Z/qZ)^*, generated by
// h, by baby steps and giant steps.
struct subgroup_log {
  ulong q, p, h, giant, m;
  std::unordered_map<ulong, ulong> baby;
  subgroup_log(ulong q_, ulong p_, ulong h_) : q(q_), p(p_), h(h_) {
    m = (ulong)std::ceil(std::sqrt((double)p));
    ulong y = 1;
    for (ulong j = 0; j < m; j++) {
      baby.emplace(y, j);
      y = W_mulmod(y, h, q);
    }
    giant = W_invmod(y, q);  // h^-m
  }
  ulong log(ulong y) const {
    for (ulong i = 0; i <= m; i++) {
      auto it = baby.find(y);
      if (it != baby.end()) return (i * m + it->second) % p;
      y = W_mulmod(y, giant, q);
    }
    vesk_error(e_BUG, "bnfcertify (discrete logarithm)");
  }
};

// beta^((q-1)/p) modulo Q, or 0 when beta is not a unit at Q.
ulong power_residue(GEN nf, GEN beta, GEN modpr, ulong q, ulong p) {
  ulong e = (q - 1) / p;
  auto one = [&](GEN x, GEN ex) -> ulong {
    GEN d = Q_denom(x);
    if (!Z_mod_word(d, q)) return 0;
    ulong r = Z_mod_word(nf_to_ff(nf, x, modpr), q);
    if (!r) return 0;
    r = W_powmod(r, e, q);
    ulong k = ex ? Z_mod_word(ex, p) : 1;
    return W_powmod(r, k, q);
  };
  if (typ(beta) != t_MAT) return one(beta, nullptr);
  ulong y = 1;
  if (lg(beta) == 1) return y;
  GEN g = comp(beta, 1), ex = comp(beta, 2);
  for (long i = 1; i < lg(g); i++) {
    ulong r = one(comp(g, i), comp(ex, i));
    if (!r) return 0;
    y = W_mulmod(y, r, q);
  }
  return y;
}

}  // namespace

void prime_good_check(ulong p, GEN cyc, GEN cycgen, GEN fu, GEN zu, GEN den, GEN nf) {
  ulong av = avma;
  if (debug_level >= 2) err_printf("  *** testing p = %lu\n", p);
  long nc = 0;
  while (nc + 1 < lg(cyc) && !Z_mod_word(comp(cyc, nc + 1), p)) nc++;
  if (nc && debug_level >= 3) err_printf("     p divides h(K)\n");
  bool with_zeta = !Z_mod_word(comp(zu, 1), p);
  if (with_zeta && debug_level >= 3) err_printf("     p divides w(K)\n");
  long k = nc + (with_zeta ? 1 : 0) + lg(fu) - 1;
  GEN beta = alloc_typed((ulong)k + 1, t_VEC);
  long t = 0;
  for (long i = 1; i <= nc; i++) beta[++t] = (long)comp(cycgen, i);
  if (with_zeta) beta[++t] = (long)comp(zu, 2);
  for (long i = 1; i < lg(fu); i++) beta[++t] = (long)comp(fu, i);
  if (debug_level >= 4) err_printf("     Beta list = %Z\n", beta);
  if (!k) return (void)(avma = av);

  mod_p_span span(k, p);
  long fruitless = 0;
  // q = 1 (mod p), q odd.  For p = 2 every odd q serves: with q = 1 (mod
  // 4) only, -1 would be a square modulo every Q and its character could
  // never raise the rank.
  uint64_t step = p == 2 ? 2 : 2 * (uint64_t)p;
  for (uint64_t q64 = p == 2 ? 3 : 1 + step;; q64 += step) {
    if (q64 > 0xffffffffULL) not_proved("auxiliary primes beyond one word");
    ulong q = (ulong)q64;
    if (!Z_mod_word(den, q) || !word_isprime(q)) continue;
    if (++fruitless > AUX_PRIME_LIMIT)
      vesk_error(e_MISC, "class group and units not proved at p = %lu in %s", p, NAME);
    ulong av2 = avma;
    GEN L = idealprimedec(nf, int_from_uword(q));
    std::optional<subgroup_log> dl;
    for (long iq = 1; iq < lg(L); iq++) {
      GEN Q = comp(L, iq);
      if (!gtestone(pr_get_f(Q))) break;
      if (!dl) {
        ulong g = Fl_primroot(q);
        if (debug_level >= 4) err_printf("       generator of (Zk/Q)^*: %lu\n", g);
        dl.emplace(q, p, W_powmod(g, (q - 1) / p, q));
      }
      GEN modpr = modpr_build(nf, Q);
      std::vector<ulong> col((size_t)k);
      bool ok = true;
      for (long j = 1; j <= k && ok; j++) {
        ulong y = power_residue(nf, comp(beta, j), modpr, q, p);
        if (!y) ok = false;
        else col[(size_t)j - 1] = dl->log(y);
      }
      if (!ok) continue;
      if (debug_level >= 4) {
        err_printf("       prime ideal Q: %Z\n", Q);
        GEN c = alloc_typed((ulong)k + 1, t_COL);
        for (long j = 0; j < k; j++) c[j + 1] = (long)int_from_uword(col[(size_t)j]);
        err_printf("       column #%ld of the matrix log(b_j/Q): %Z\n", span.rank + 1, c);
      }
      if (span.add(col)) {
        fruitless = 0;
        if (debug_level >= 3) err_printf("       new rank: %ld\n", span.rank);
        if (span.rank == k) {
          avma = av;
          return;
        }
      }
    }
    avma = av2;
  }
}

long bnfcertify(GEN bnf) {
  ulong av = avma;
  bnf = checkbnf(bnf);
  GEN nf = bnf_get_nf(bnf);
  long N = nf_get_degree(nf), r1, r2;
  if (N == 1) return 1;
  GEN fu = checkbnf_units(bnf, NAME);
  nf_get_sign(nf, &r1, &r2);
  GEN D = gabs(nf_get_disc(nf), 0);
  GEN Bg;
  if (N <= 20) {
    GEN s = gsqrt(gtofp(D, 4), 4);
    Bg = gceil(gtimes(s, gexp(dbltor(-ZIMMERT[N - 2][r2]), 4)));
  } else {
    Bg = gceil(minkowski_bound(D, N, r2, 4));
  }
  if (!positive_word(Bg)) vesk_error(e_MISC, "Minkowski bound is too large");
  ulong B = (ulong)int_to_word(Bg);
  if (B > 500000) vesk_warn(e_WARN, "large Minkowski bound: certification will be VERY long");

  GEN clgp = bnf_get_clgp(bnf), cyc = clgp_get_cyc(clgp), gen = clgp_get_gen(clgp);
  GEN fub = alloc_typed((ulong)lg(fu), t_VEC);
  for (long j = 1; j < lg(fu); j++) fub[j] = (long)algtobasis(nf, comp(fu, j));
  GEN tu = bnf_get_tu(bnf);
  GEN zu = make_vec2(tu_get_w(tu), algtobasis(nf, tu_get_zeta(tu)));
  check_units(bnf, fub, zu);
  check_class_group(clgp, N);

  zimmert_phase(bnf, B);

  GEN M = regulator_lower_bound(bnf);
  if (!M) M = real4(fallback_bound(nf));
  GEN R = units_regulator(nf, fub, 4);
  GEN B2g = ground(gquotient(R, M));
  if (!positive_word(B2g)) vesk_error(e_MISC, "sorry, too many primes to check");
  ulong B2 = (ulong)int_to_word(B2g);
  primelimit_check(B2);
  if (debug_level >= 2) {
    err_printf("\nPHASE 2: are all primes good ?\n\n");
    err_printf("  Testing primes <= B (= %lu)\n\n", B2);
  }

  GEN cycgen = on_record([&] { return bnf_cached_cycgen(bnf); });
  if (lg(cycgen) != lg(cyc)) not_proved("a class group unlike the one of its relations");
  // Each beta must generate the power of its ideal that it stands for.
  GEN den = gen_1;
  for (long i = 1; i < lg(cyc); i++) {
    GEN g = comp(gen, i), b = comp(cycgen, i);
    if (!gtestequal(element_ideal(nf, b), idealhermite(nf, idealpow(nf, g, comp(cyc, i)))))
      not_proved("wrong generator of a power of a class group generator");
    den = lcm(den, mcoef(idealhermite(nf, g), 1, 1));
    if (typ(b) == t_MAT && lg(b) > 1) {
      GEN el = comp(b, 1);
      for (long j = 1; j < lg(el); j++) {
        // A fractional ideal: its denominator joins the integral part.
        GEN H = idealhermite(nf, comp(el, j)), d = Q_denom(H);
        den = lcm(den, gtimes(mcoef(gtimes(H, d), 1, 1), d));
      }
    }
  }
  prime_walk wk = prime_walk_start();
  for (;;) {
    ulong p = prime_walk_step(wk);
    if (p > B2) break;
    prime_good_check(p, cyc, cycgen, fub, zu, den, nf);
  }
  if (lg(cyc) > 1) {
    if (debug_level >= 2) err_printf("  Testing primes | h(K)\n\n");
    GEN P = comp(Z_factor_full(comp(cyc, 1)), 1);
    for (long i = 1; i < lg(P); i++) {
      GEN p = comp(P, i);
      if (lgefint(p) > 3) not_proved("a prime of the class number beyond one word");
      ulong pu = int_to_uword(p);
      if (pu > B2) prime_good_check(pu, cyc, cycgen, fub, zu, den, nf);
    }
  }
  avma = av;
  return 1;
}

}  // namespace vesk
