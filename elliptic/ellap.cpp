// The trace of Frobenius a_p = p + 1 - #E(F_p) of a curve over Q, and the
// coefficients a_n of its L-series.  Small p by the character sum, primes
// dividing the discriminant from the minimal model at p, and other word
// primes by baby steps and giant steps on the curve and its quadratic twist.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <numeric>

#include "arith/modular.h"
#include "arith/primality.h"
#include "classgroup/classgroup.h"
#include "elliptic/elliptic_local.h"
#include "generic/generic.h"
#include "kernel/int.h"
#include "polfactor/polfactor.h"
#include "runtime/runtime.h"

namespace vesk {

namespace {

constexpr ulong WORD_BSGS_LIMIT = 1073741823UL;  // 2^30 - 1

[[noreturn]] void not_prime_word(ulong p) {
  vesk_error(e_MISC, "%lu is not prime, use ellak", p);
}

// ---------------------------------------------------------------------------
// The character sum: a_p from the point count of the reduction.
long ap_charsum_word(GEN e, ulong p) {
  if (p == 2) {
    ulong a1 = Z_mod_word(ell_a1(e), 2), a2 = Z_mod_word(ell_a2(e), 2);
    ulong a3 = Z_mod_word(ell_a3(e), 2), a4 = Z_mod_word(ell_a4(e), 2);
    ulong a6 = Z_mod_word(ell_a6(e), 2);
    long n = 1;  // the point at infinity
    // y^2 + b y = c over F_2 for y = 0, 1.
    auto count = [](ulong b, ulong c) {
      long k = 0;
      for (ulong y = 0; y < 2; y++)
        if (((y * y + b * y + c) & 1) == 0) k++;
      return k;
    };
    n += count(a3, a6);
    n += count(a1 + a3, 1 + a2 + a4 + a6);
    return 3 - n;
  }
  ulong b2 = Z_mod_word(ell_b2(e), p), b4 = Z_mod_word(ell_b4(e), p);
  ulong b6 = Z_mod_word(ell_b6(e), p);
  ulong b4x2 = W_addmod(b4, b4, p);
  long s = 0;
  for (ulong x = 0; x < p; x++) {
    ulong f = W_addmod(W_mulmod(4 % p, x, p), b2, p);
    f = W_addmod(W_mulmod(f, x, p), b4x2, p);
    f = W_addmod(W_mulmod(f, x, p), b6, p);
    s += kronecker_uu(f, p);
  }
  return -s;
}

// ---------------------------------------------------------------------------
// Baby-step giant-step on Y^2 = X^3 + a X + b over F_p, p a word prime.
struct wpt {
  ulong x, y;
  bool inf;
};

struct wcurve {
  ulong a, p;
};

wpt w_add(const wcurve& E, wpt P, wpt Q) {
  if (P.inf) return Q;
  if (Q.inf) return P;
  ulong p = E.p, l;
  if (P.x == Q.x) {
    if (P.y != Q.y || P.y == 0) return wpt{0, 0, true};
    ulong t = W_mulmod(3, W_sqrmod(P.x, p), p);
    l = W_divmod(W_addmod(t, E.a, p), W_addmod(P.y, P.y, p), p);
  } else {
    l = W_divmod(W_submod(Q.y, P.y, p), W_submod(Q.x, P.x, p), p);
  }
  ulong x3 = W_submod(W_submod(W_sqrmod(l, p), P.x, p), Q.x, p);
  ulong y3 = W_submod(W_mulmod(l, W_submod(P.x, x3, p), p), P.y, p);
  return wpt{x3, y3, false};
}

wpt w_neg(const wcurve& E, wpt P) {
  if (!P.inf) P.y = W_negmod(P.y, E.p);
  return P;
}

wpt w_mul(const wcurve& E, wpt P, long n) {
  if (n < 0) {
    P = w_neg(E, P);
    n = -n;
  }
  wpt R{0, 0, true};
  for (ulong k = (ulong)n; k; k >>= 1) {
    if (k & 1) R = w_add(E, R, P);
    P = w_add(E, P, P);
  }
  return R;
}

struct baby {
  ulong x, y;
  long j;
};

int baby_cmp(const void* a, const void* b) {
  ulong x = static_cast<const baby*>(a)->x, y = static_cast<const baby*>(b)->x;
  return x < y ? -1 : x > y;
}

// The order of P, a divisor of h > 0 with h P = O.
long w_order(const wcurve& E, wpt P, long h) {
  long o = h, r = h;
  for (long q = 2; q * q <= r; q++) {
    if (r % q) continue;
    while (r % q == 0) r /= q;
    while (o % q == 0 && w_mul(E, P, o / q).inf) o /= q;
  }
  if (r > 1 && o % r == 0 && w_mul(E, P, o / r).inf) o /= r;
  return o;
}

// The number congruent to c modulo m nearest to n.
int64_t nearest(int64_t c, int64_t m, int64_t n) {
  return ((2 * n + m - 2 * c) / (2 * m)) * m + c;
}

// Baby steps and giant steps; 0 with *ok false when the points run out.
long ap_bsgs_word(GEN e, ulong p, bool* ok) {
  *ok = true;
  ulong inv48 = W_invmod(48 % p, p), inv864 = W_invmod(864 % p, p);
  ulong A = W_negmod(W_mulmod(Z_mod_word(ell_c4(e), p), inv48, p), p);
  ulong B = W_negmod(W_mulmod(Z_mod_word(ell_c6(e), p), inv864, p), p);
  int64_t L = std::llround(4 * std::sqrt((double)p) + 1);
  // Group orders reach 2^31: keep them in 64 bits.
  int64_t m = 1, c = 0, h = (int64_t)p + 1, P1 = (int64_t)p + 1;
  long prev = 0;
  int64_t s0 = std::max<int64_t>(1, std::llround(std::sqrt((double)L) / 2));
  baby* table = static_cast<baby*>(std::malloc(sizeof(baby) * (size_t)(s0 + 1)));
  if (!table) vesk_error(e_MEM);
  ulong x = 0;
  long sym = 0;
  for (;;) {
    // The next point, alternating between the curve and its twist.
    ulong d = 0;
    for (;; x++) {
      if (x >= p) {
        std::free(table);
        *ok = false;
        return 0;
      }
      d = W_addmod(W_mulmod(W_addmod(W_sqrmod(x, p), A, p), x, p), B, p);
      sym = kronecker_uu(d, p);
      if (sym != 0 && sym != prev) break;
    }
    if (prev != 0) {
      // The residue of the order of the other curve.
      c = ((2 * P1 - c) % m + m) % m;
      h = nearest(c, m, P1);
    }
    prev = sym;
    wcurve E{W_mulmod(A, W_sqrmod(d, p), p), p};
    wpt P{W_mulmod(x, d, p), W_sqrmod(d, p), false};
    x++;
    wpt Q = w_mul(E, P, (long)h);
    int64_t s = std::max<int64_t>(1, std::llround(std::sqrt((double)L / (double)m) / 2));
    if (s > s0) s = s0;
    wpt mP = w_mul(E, P, (long)m), R = Q;
    bool found = false;
    long n = 0;
    for (int64_t j = 0; j < s; j++) {
      if (R.inf) {
        h += m * j;
        found = true;
        break;
      }
      table[n++] = baby{R.x, R.y, (long)j};
      R = w_add(E, R, mP);
    }
    if (!found) {
      std::qsort(table, (size_t)n, sizeof(baby), baby_cmp);
      wpt G = w_mul(E, mP, (long)s), T = G;
      // A match comes within p + 1 + 2 sqrt(p) giant steps for a prime p.
      int64_t cap = 2 * (P1 + 1) / (s * m) + 4;
      for (int64_t i = 1;; i++) {
        if (T.inf) {
          std::free(table);
          if (!word_isprime(p)) not_prime_word(p);
          vesk_error(e_BUG, "apell (f^(i*s) = 1)");
        }
        if (i > cap) {
          std::free(table);
          vesk_error(e_MISC, "too many giant steps in ellap");
        }
        baby key{T.x, 0, 0};
        auto* hit = static_cast<baby*>(
            std::bsearch(&key, table, (size_t)n, sizeof(baby), baby_cmp));
        if (hit) {
          h += hit->y != T.y ? m * hit->j + s * m * i : m * hit->j - s * m * i;
          break;
        }
        T = w_add(E, T, G);
      }
    }
    if (h <= 0) {  // cannot happen for a prime p: h P = O with h near p + 1
      std::free(table);
      vesk_error(e_BUG, "apell (order)");
    }
    int64_t o = w_order(E, P, (long)h);
    int64_t m2 = m / std::gcd(m, o) * o;
    c = h % m2;
    m = m2;
    if (m >= L) break;
    h = nearest(c, m, P1);
  }
  std::free(table);
  // h: the order of the last curve, the unique one near p + 1.
  h = nearest(c, m, P1);
  return (long)(prev > 0 ? P1 - h : h - P1);
}

// ---------------------------------------------------------------------------
// Baby-step giant-step on multiprecision residues; a point is a t_VEC [x, y]
// and the point at infinity the empty t_VEC.
struct zcurve {
  GEN a, p;
};

GEN z_inf() { return alloc_typed(1, t_VEC); }
bool z_is_inf(GEN P) { return lg(P) < 3; }
GEN z_red(GEN x, GEN p) { return Z_mod(x, p); }

GEN z_inv(GEN x, GEN p) {
  GEN r;
  if (!invmod(x, p, &r)) vesk_error(e_MISC, "not a prime in apell");
  return r;
}

GEN z_add(const zcurve& E, GEN P, GEN Q) {
  if (z_is_inf(P)) return Q;
  if (z_is_inf(Q)) return P;
  GEN p = E.p, x1 = comp(P, 1), y1 = comp(P, 2), x2 = comp(Q, 1), y2 = comp(Q, 2), l;
  if (Z_equal(x1, x2)) {
    if (!Z_equal(y1, y2) || !sgn(y1)) return z_inf();
    GEN t = Z_add(Z_mul_sword(3, Z_sqr(x1)), E.a);
    l = z_red(Z_mul(t, z_inv(Z_shift(y1, 1), p)), p);
  } else {
    l = z_red(Z_mul(Z_sub(y2, y1), z_inv(z_red(Z_sub(x2, x1), p), p)), p);
  }
  GEN x3 = z_red(Z_sub(Z_sub(Z_sqr(l), x1), x2), p);
  GEN y3 = z_red(Z_sub(Z_mul(l, Z_sub(x1, x3)), y1), p);
  return make_vec2(x3, y3);
}

// Bit i of |n|; the top word comes first.
bool z_bit(GEN n, long i) {
  return ((ulong)n[lgefint(n) - 1 - (i >> 5)] >> (i & 31)) & 1;
}

GEN z_mul(const zcurve& E, GEN P, GEN n) {
  if (sgn(n) < 0) {
    if (!z_is_inf(P)) P = make_vec2(comp(P, 1), z_red(Z_neg_copy(comp(P, 2)), E.p));
    n = Z_neg_copy(n);
  }
  GEN R = z_inf();
  for (long i = Z_expo(n); i >= 0; i--) {
    R = z_add(E, R, R);
    if (z_bit(n, i)) R = z_add(E, R, P);
  }
  return R;
}

struct zbaby {
  ulong key;
  long j;
};

int zbaby_cmp(const void* a, const void* b) {
  ulong x = static_cast<const zbaby*>(a)->key, y = static_cast<const zbaby*>(b)->key;
  return x < y ? -1 : x > y;
}

ulong z_key(GEN x) { return sgn(x) ? (ulong)x[lgefint(x) - 1] : 0; }

GEN z_order(const zcurve& E, GEN P, GEN h) {
  GEN o = h, F = factor(h), Pv = comp(F, 1);
  for (long i = 1; i < lg(Pv); i++) {
    GEN q = comp(Pv, i), r;
    while (Z_divides(o, q, &r) && z_is_inf(z_mul(E, P, r))) o = r;
  }
  return o;
}

// The number congruent to c modulo m nearest to n.
GEN z_nearest(GEN c, GEN m, GEN n) {
  GEN t = Z_add(Z_sub(Z_shift(n, 1), Z_shift(c, 1)), m);
  return Z_add(Z_mul(Z_divrem_floor(t, Z_shift(m, 1), nullptr), m), c);
}

GEN ap_bsgs_multi(GEN e, GEN p) {
  GEN A = z_red(Z_neg_copy(Z_mul(ell_c4(e), z_inv(int_from_word(48), p))), p);
  GEN B = z_red(Z_neg_copy(Z_mul(ell_c6(e), z_inv(int_from_word(864), p))), p);
  GEN L = Z_add_sword(Z_sqrtint(Z_shift(p, 4), nullptr), 1);
  GEN P1 = Z_add_sword(p, 1), m = gen_1, c = gen_0, h = P1;
  long prev = 0, sym = 0;
  GEN x = gen_0;
  for (long round = 0;; round++) {
    GEN d;
    for (long tries = 0;; tries++, x = Z_add_sword(x, 1)) {
      if (tries > 100000) vesk_error(e_MISC, "not a prime in apell");
      d = z_red(Z_add(Z_mul(Z_add(Z_sqr(x), A), x), B), p);
      sym = kronecker_int(d, p);
      if (sym != 0 && sym != prev) break;
    }
    if (prev != 0) {
      c = Z_mod(Z_sub(Z_shift(P1, 1), c), m);
      h = z_nearest(c, m, P1);
    }
    prev = sym;
    zcurve E{z_red(Z_mul(A, Z_sqr(d)), p), p};
    GEN P = make_vec2(z_red(Z_mul(x, d), p), z_red(Z_sqr(d), p));
    x = Z_add_sword(x, 1);
    GEN Q = z_mul(E, P, h);
    GEN r = Z_sqrtint(Z_divrem_floor(L, m, nullptr), nullptr);
    long s = Z_expo(r) > 26 ? 1L << 26 : std::max(1L, int_to_word(r) / 2);
    GEN mP = z_mul(E, P, m), R = Q;
    GEN xs = alloc_typed((ulong)s + 1, t_VEC), ys = alloc_typed((ulong)s + 1, t_VEC);
    zbaby* table = static_cast<zbaby*>((void*)alloc_words((ulong)s * 2 + 2));
    bool found = false;
    long n = 0;
    for (long j = 0; j < s; j++) {
      if (z_is_inf(R)) {
        h = Z_add(h, Z_mul_sword(j, m));
        found = true;
        break;
      }
      compref(xs, j + 1) = comp(R, 1);
      compref(ys, j + 1) = comp(R, 2);
      table[n++] = zbaby{z_key(comp(R, 1)), j};
      ulong av = avma;  // R stays in the table: only the new sum is kept
      R = gerepile_copy(av, z_add(E, R, mP));
    }
    if (!found) {
      std::qsort(table, (size_t)n, sizeof(zbaby), zbaby_cmp);
      GEN sm = Z_mul_sword(s, m), G = z_mul(E, mP, int_from_word(s)), T = G;
      GEN cap = Z_add_sword(Z_divrem_floor(Z_shift(P1, 2), sm, nullptr), 4);
      for (long i = 1;; i++) {
        if (z_is_inf(T)) vesk_error(e_BUG, "apell (f^(i*s) = 1)");
        if (Z_cmp_sword(i, cap) > 0) vesk_error(e_MISC, "too many giant steps in ellap");
        zbaby key{z_key(comp(T, 1)), 0};
        auto* hit = static_cast<zbaby*>(
            std::bsearch(&key, table, (size_t)n, sizeof(zbaby), zbaby_cmp));
        if (hit) {
          // Equal keys sit together: confirm on the full abscissa.
          while (hit > table && (hit - 1)->key == key.key) hit--;
          for (; hit < table + n && hit->key == key.key; hit++)
            if (Z_equal(comp(xs, hit->j + 1), comp(T, 1))) break;
          if (hit < table + n && hit->key == key.key) {
            GEN off = Z_mul_sword(i, sm), mj = Z_mul_sword(hit->j, m);
            bool same = Z_equal(comp(ys, hit->j + 1), comp(T, 2));
            h = Z_add(h, same ? Z_sub(mj, off) : Z_add(mj, off));
            break;
          }
        }
        ulong av = avma;
        T = gerepile_copy(av, z_add(E, T, G));
      }
    }
    if (sgn(h) <= 0) vesk_error(e_BUG, "apell (order)");
    GEN o = z_order(E, P, h);
    GEN m2 = Z_mul(Z_divexact(m, Z_gcd(m, o)), o);
    c = Z_mod(h, m2);
    m = m2;
    if (Z_cmp(m, L) >= 0) break;
    h = z_nearest(c, m, P1);
  }
  h = z_nearest(c, m, P1);
  return prev > 0 ? Z_sub(P1, h) : Z_sub(h, P1);
}

// ---------------------------------------------------------------------------
// Curves with complex multiplication: a_p from p = (x^2 + |D| y^2) / 4.

// The centred residue of x modulo p.
GEN centred(GEN x, GEN p) {
  GEN r = Z_mod(x, p);
  return Z_cmp(Z_shift(r, 1), p) > 0 ? Z_sub(r, p) : r;
}

long mod_small(GEN x, long m) { return (long)Z_mod_word(x, (ulong)m); }

// x, y >= 0 with x^2 + d y^2 = 4p; a prime p always has them here.
void four_p(long d, GEN p, GEN* x, GEN* y) {
  if (!cornacchia_4p(int_from_word(d), p, x, y)) vesk_error(e_BUG, "apell (cornacchia)");
}

// The x of x^2 + 4 y^2 = 4p normalised for the curves with j = 1728.
GEN norm_1728(GEN x, GEN y) {
  if (mod_small(x, 4) == 0) x = y;
  if (Z_mod_word(x, 2)) x = Z_shift(x, 1);
  if (mod_small(x, 8) == 6) x = Z_neg_copy(x);
  return x;
}

GEN ap_j0(GEN e, GEN p) {
  if (mod_small(p, 3) != 1) return gen_0;
  GEN x, y;
  four_p(27, p, &x, &y);
  if (mod_small(x, 3) == 1) x = Z_neg_copy(x);
  GEN t = Fp_power(Z_mod(Z_mul_sword(8, ell_c6(e)), p), Z_divexact_uword(Z_sub_sword(p, 1), 6), p);
  return centred(Z_mul(x, t), p);
}

GEN ap_j1728(GEN e, GEN p) {
  if (mod_small(p, 4) != 1) return gen_0;
  GEN x, y;
  four_p(4, p, &x, &y);
  x = norm_1728(x, y);
  GEN t = Fp_power(Z_mod(Z_mul_sword(-27, ell_c4(e)), p), Z_divexact_uword(Z_sub_sword(p, 1), 4), p);
  return centred(Z_mul(x, t), p);
}

struct cm_row {
  long D;
  const char* K;
  const char* j;
};

const cm_row CM_TABLE[] = {
    {-7, "1323", "-3375"},
    {-8, "-1792", "8000"},
    {-12, "-19008", "54000"},
    {-11, "-6776", "-32768"},
    {-16, "12096", "287496"},
    {-19, "-77976", "-884736"},
    {-27, "-54648", "-12288000"},
    {-7, "75411", "16581375"},  // D = -28 reduces to -7
    {-43, "-8387064", "-884736000"},
    {-67, "-210408408", "-147197952000"},
    {-163, "-1066294102104", "-262537412640768000"},
};

GEN dec(const char* t);

// a_p from the row of the table whose j-invariant is j modulo p, or null.
GEN ap_cm(GEN e, GEN p) {
  GEN j = ell_j(e), num = j, den = gen_1;
  if (typ(j) == t_FRAC) {
    num = comp(j, 1);
    den = comp(j, 2);
  } else if (typ(j) != t_INT) {
    return nullptr;
  }
  for (const cm_row& r : CM_TABLE) {
    if (sgn(Z_mod(Z_sub(num, Z_mul(dec(r.j), den)), p))) continue;
    long D = r.D;
    GEN a, x, y;
    if (D == -8) {
      long pm = mod_small(p, 8);
      if (pm != 1 && pm != 3) return gen_0;
      four_p(8, p, &x, &y);
      long x16 = mod_small(x, 16), y4 = mod_small(y, 4);
      a = x;
      if ((x16 == 2 || x16 == 6) && y4 != 0) a = Z_neg_copy(x);
      if ((x16 == 10 || x16 == 14) && y4 == 0) a = Z_neg_copy(x);
    } else if (D == -16) {
      if (mod_small(p, 4) != 1) return gen_0;
      four_p(4, p, &x, &y);
      a = norm_1728(x, y);
      if (kronecker_int(int_from_word(2), p) < 0) a = Z_neg_copy(a);
    } else {
      if (kronecker_int(int_from_word(D), p) < 0) return gen_0;
      four_p(-D, p, &x, &y);
      if (D % 4 == 0) D /= 4;
      long k = kronecker_int(x, int_from_word(-D));
      a = (D == -7 ? k != 1 : k == 1) ? Z_neg_copy(x) : x;
    }
    if (kronecker_int(Z_mul(ell_c6(e), dec(r.K)), p) < 0) a = Z_neg_copy(a);
    return a;
  }
  return nullptr;
}

GEN dec(const char* t) {
  bool neg = *t == '-';
  if (neg) t++;
  GEN z = gen_0;
  for (; *t; t++) z = Z_add_sword(Z_mul_sword(10, z), *t - '0');
  return neg ? Z_neg_copy(z) : z;
}

// The change to a model minimal at p.
GEN minimal_change_at(GEN e, GEN p) {
  if (Z_cmp_sword(3, p) < 0) return comp(localred(e, p, 0), 3);
  return comp(localred_23(e, int_to_word(p)), 3);
}

bool integral_model(GEN e) {
  for (long i = 1; i <= 5; i++)
    if (typ(ell_coeff(e, i)) != t_INT) return false;
  return true;
}

}  // namespace

long ellap_word_bsgs(GEN e, ulong p) {
  bool ok;
  long a = ap_bsgs_word(e, p, &ok);
  if (ok) return a;
  // Too few points to pin the order (tiny p): count them.
  return ap_charsum_word(e, p);
}

GEN apell2(GEN e, GEN p) {
  ell_check_small(e);
  if (typ(p) != t_INT) vesk_error(43);
  if (Z_expo(p) >= 30) vesk_error(e_MISC, "prime too large in apell2, use apell");
  if (sgn(p) <= 0 || !word_isprime((ulong)p[2])) vesk_error(e_MISC, "not a prime in apell");
  return int_from_word(ap_charsum_word(e, (ulong)p[2]));
}

GEN apell(GEN e, GEN p) {
  ell_check_small(e);
  if (typ(p) != t_INT || sgn(p) <= 0) vesk_error(e_MISC, "not a prime in apell");
  if (lgefint(p) == 3) {
    if (!word_isprime((ulong)p[2])) not_prime_word((ulong)p[2]);
  } else if (!psp_test(p)) {
    vesk_error(e_MISC, "not a prime in apell");
  }
  ulong av = avma;
  GEN D = ell_disc(e);
  if (typ(D) == t_INT && !sgn(Z_mod(D, p))) {
    // A model that is not minimal at p can hide good reduction: use the
    // minimal one.
    if (integral_model(e)) {
      GEN v = minimal_change_at(e, p);
      if (!gtestone(comp(v, 1))) e = ellchangecurve(e, v);
      D = ell_disc(e);
    }
  }
  if (lgefint(p) == 3 && (ulong)p[2] < 99) {
    long a = ap_charsum_word(e, (ulong)p[2]);
    avma = av;
    return int_from_word(a);
  }
  if (typ(D) == t_INT && !sgn(Z_mod(D, p))) {
    long k = kronecker_int(ell_c6(e), p);
    if (Z_mod_word(p, 4) == 3) k = -k;
    avma = av;
    return int_from_word(k);
  }
  GEN a = nullptr;
  if (!sgn(Z_mod(ell_c4(e), p)))
    a = ap_j0(e, p);
  else if (!sgn(Z_mod(ell_c6(e), p)))
    a = ap_j1728(e, p);
  else
    a = ap_cm(e, p);
  if (a) return gerepile_copy(av, a);
  if (lgefint(p) == 3 && (ulong)p[2] <= WORD_BSGS_LIMIT) {
    long a = ellap_word_bsgs(e, (ulong)p[2]);
    avma = av;
    return int_from_word(a);
  }
  return gerepile_copy(av, ap_bsgs_multi(e, p));
}

GEN ellap0(GEN e, GEN p, long flag) {
  if (flag) {
    ell_check_small(e);
    if (typ(p) != t_INT) vesk_error(43);
    return apell2(e, p);
  }
  return apell(e, p);
}

// ---------------------------------------------------------------------------
// The coefficients a_n.

// Whether a model with p | disc has good reduction at p after all.
static bool good_after_minimal(GEN e, GEN p) {
  ulong av = avma;
  GEN v = minimal_change_at(e, p);
  bool good = !gtestone(comp(v, 1)) && sgn(Z_mod(ell_disc(ellchangecurve(e, v)), p)) != 0;
  avma = av;
  return good;
}

GEN anell(GEN e, long n) {
  ell_check_small(e);
  if (!integral_model(e)) vesk_error(e_MISC, "not an integral model");
  if (n < 1) return alloc_typed(1, t_VEC);
  if (n > 16777214) vesk_error(e_IMPL, "anell for n >= 16777215");
  // Work in words: |a_k| <= d(k) sqrt(k) fits comfortably.
  long* an = static_cast<long*>(std::calloc((size_t)n + 1, sizeof(long)));
  char* known = static_cast<char*>(std::calloc((size_t)n + 1, 1));
  if (!an || !known) {
    std::free(an);
    std::free(known);
    vesk_error(e_MEM);
  }
  an[1] = 1;
  known[1] = 1;
  GEN D = ell_disc(e);
  long r = std::lround(std::sqrt((double)n));
  try {
    for (long p = 2; p <= n; p++) {
      if (known[p]) continue;
      ulong av = avma;
      GEN P = int_from_word(p);
      long ap = int_to_word(apell(e, P));  // on the model minimal at p
      if (Z_mod_word(D, (ulong)p) == 0 && !good_after_minimal(e, P)) {
        // Bad reduction: a_(p^k) = a_p^k, and a_p is 0 or +-1.
        avma = av;
        for (long m = p; m <= n; m += p) {
          if (!known[m / p]) continue;
          an[m] = ap * an[m / p];
          known[m] = 1;
        }
      } else {
        avma = av;
        if (p > r) {
          an[p] = ap;
          known[p] = 1;
          for (long k = n / p; k >= 2; k--)
            if (known[k]) an[k * p] = an[k] * ap, known[k * p] = 1;
        } else {
          // The powers of p, then their multiples by k prime to p.
          long prev = 1, q = p;
          an[p] = ap;
          known[p] = 1;
          while (q <= n / p) {
            long nq = q * p;
            an[nq] = ap * an[q] - p * prev;
            known[nq] = 1;
            prev = an[q];
            q = nq;
          }
          for (q = p; q <= n; q = q <= n / p ? q * p : n + 1)
            for (long k = n / q; k >= 2; k--)
              if (known[k] && k % p) an[k * q] = an[k] * an[q], known[k * q] = 1;
        }
      }
    }
  } catch (...) {
    std::free(an);
    std::free(known);
    throw;
  }
  GEN v = alloc_typed((ulong)n + 1, t_VEC);
  for (long k = 1; k <= n; k++) compref(v, k) = gen_0;
  for (long k = 1; k <= n; k++) compref(v, k) = int_from_word(an[k]);
  std::free(an);
  std::free(known);
  return v;
}

// a_(p^k) from a_p by the recursion of the Hecke operators.
static GEN ak_prime_power(GEN ap, GEN p, long k) {
  GEN u = gen_1, v = ap;
  for (long i = 1; i < k; i++) {
    GEN w = Z_sub(Z_mul(ap, v), Z_mul(p, u));
    u = v;
    v = w;
  }
  return v;
}

GEN akell(GEN e, GEN n) {
  ell_check_small(e);
  if (typ(n) != t_INT) vesk_error(e_TYPE, "akell");
  if (sgn(n) <= 0) return gen_0;
  if (Z_equal_sword(1, n)) return gen_1;
  GEN D = ell_disc(e);
  if (typ(D) != t_INT) vesk_error(e_MISC, "not an integral model in akell");
  ulong av = avma;
  // m: the part of n prime to the discriminant.
  GEN m = n, g = Z_gcd(m, D);
  while (!Z_equal_sword(1, g)) {
    m = Z_divexact(m, g);
    g = Z_gcd(m, g);
  }
  long s = 1;
  GEN nb = Z_divexact(n, m), y0 = gen_1;
  if (!Z_equal_sword(1, nb)) {
    GEN F = factor(nb), Pv = comp(F, 1), Ev = comp(F, 2);
    for (long i = 1; i < lg(Pv); i++) {
      GEN p = comp(Pv, i);
      if (integral_model(e) && good_after_minimal(e, p)) {
        y0 = Z_mul(y0, ak_prime_power(apell(e, p), p, int_to_word(comp(Ev, i))));
        continue;
      }
      long k = kronecker_int(ell_c6(e), p);
      if (k == 0) {
        avma = av;
        return gen_0;
      }
      if (int_to_word(comp(Ev, i)) & 1) s *= Z_mod_word(p, 4) == 3 ? -k : k;
    }
  }
  GEN y = Z_mul_sword(s, y0);
  if (!Z_equal_sword(1, m)) {
    GEN F = factor(m), Pv = comp(F, 1), Ev = comp(F, 2);
    for (long i = 1; i < lg(Pv); i++) {
      GEN p = comp(Pv, i);
      y = Z_mul(y, ak_prime_power(apell(e, p), p, int_to_word(comp(Ev, i))));
    }
  }
  return gerepile_copy(av, y);
}

}  // namespace vesk
