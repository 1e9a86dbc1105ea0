// Fast primality tests: the exact test of a machine word, the strong test
// to base 2 followed by the almost extra strong Lucas test, and strong tests
// to random or fixed bases.
#include "arith/arith.h"
#include "arith/modular.h"
#include "arith/primality.h"
#include "kernel/kernel.h"
#include "generic/generic.h"
#include "runtime/runtime.h"

namespace vesk {

namespace {

// The odd primes 3 to 101 in four products of one word each; a number above
// 101 sharing a factor with one of them is composite.
constexpr ulong small_prime_products[4] = {4127218095UL, 3948078067UL, 1673450759UL,
                                           4269855901UL};

// The odd composites between 10427 and 1016800 without a prime factor up
// to 101 that pass the strong test to base 2: below 1016801 they replace
// the Lucas test.
constexpr ulong base2_pseudoprimes[26] = {
    42799,  49141,  88357,  90751,  104653, 130561, 196093, 220729, 253241,
    256999, 271951, 280601, 357761, 390937, 458989, 486737, 489997, 514447,
    580337, 741751, 838861, 873181, 877099, 916327, 976873, 983401};

bool shares_small_prime(ulong r) {
  for (ulong c : small_prime_products)
    if (W_gcd_odd(r % c, c) != 1) return true;
  return false;
}

bool is_listed_pseudoprime(ulong n) {
  long lo = 0, hi = 25;
  while (lo <= hi) {
    long mid = (lo + hi) / 2;
    if (base2_pseudoprimes[mid] == n) return true;
    if (base2_pseudoprimes[mid] < n) lo = mid + 1; else hi = mid - 1;
  }
  return false;
}

// Bit j of x > 0.
bool Z_bit(GEN x, long j) {
  return ((ulong)x[lgefint(x) - 1 - (j >> 5)] >> (j & 31)) & 1;
}

bool is_one(GEN x) { return lgefint(x) == 3 && x[2] == 1 && sgn(x) > 0; }

// The Lucas parameter: the first odd P >= 3 with (P^2 - 4 / n) = -1.  The
// symbol is never -1 for a square, so a square is looked for once after 64
// misses; 0 then reports the square.  A non-square n > 10^6 meets -1 long
// before P^2 reaches n (each P misses with probability about 1/2).
ulong lucas_parameter(GEN N, ulong n) {
  for (ulong P = 3, tries = 0;; P += 2, tries++) {
    if (tries == 64 && (N ? Z_sqrtcheck(N, nullptr) : Z_sqrtcheck_ulong(n, nullptr)))
      return 0;
    if (P > 1001) vesk_error(e_BUG, "LucasMod (no Lucas parameter)");
    ulong D = P * P - 4;
    ulong r = N ? Z_mod_word(N, D) : n % D;
    if (kronecker_uu(r, D) == -1) return P;
  }
}

// The verdict on the ladder's V_m: V = +-2 is a probable prime; otherwise
// the doublings V_(2^r m) must reach 0 before they reach 2.
long Fl_lucas(ulong n) {
  ulong P = lucas_parameter(nullptr, n);
  if (!P) return 0;
  ulong m = n + 1;
  if (!m) return 0;
  long s = W_ctz(m);
  m >>= s;
  // n > 1016800: P, 2 and P^2 - 2 are residues already
  ulong V = P, W = P * P - 2;
  for (int j = 30 - W_clz(m); j >= 0; j--) {
    ulong VW = W_submod(W_mulmod(V, W, n), P, n);
    if ((m >> j) & 1) {
      V = VW;
      W = W_submod(W_sqrmod(W, n), 2, n);
    } else {
      W = VW;
      V = W_submod(W_sqrmod(V, n), 2, n);
    }
  }
  if (V == 2 || V == n - 2) return 1;
  for (long r = 1; r < s; r++) {
    if (!V) return 1;
    V = W_submod(W_sqrmod(V, n), 2, n);
    if (V == 2) return 0;
  }
  return 0;
}

GEN Fp_lucas_sub(GEN x, ulong k, GEN n) {
  GEN z = Z_sub_sword(x, (long)k);
  return sgn(z) < 0 ? Z_add(z, n) : z;
}

long LucasMod(GEN n) {
  ulong av = avma;
  ulong P = lucas_parameter(n, 0);
  if (!P) return 0;
  GEN m;
  long s = Z_lvalrem_raw(Z_add_sword(n, 1), 2, &m);
  GEN V = int_from_uword_pos(P), W = int_from_uword_pos(P * P - 2);
  ulong av2 = avma, lim = gc_limit(av2);
  for (long j = Z_expo(m) - 1; j >= 0; j--) {
    GEN VW = Fp_lucas_sub(Z_mod(Z_mul(V, W), n), P, n);
    if (Z_bit(m, j)) {
      V = VW;
      W = Fp_lucas_sub(Z_mod(Z_sqr(W), n), 2, n);
    } else {
      W = VW;
      V = Fp_lucas_sub(Z_mod(Z_sqr(V), n), 2, n);
    }
    if (low_stack(lim)) {
      if (debugmem_level > 1) vesk_warn(e_WARNMEM, "LucasMod");
      GEN* vars[] = {&V, &W};
      gerepile_many(av2, vars, 2);
    }
  }
  long res = 0;
  GEN n2 = Z_sub_sword(n, 2);
  if (Z_equal_sword(2, V) || Z_equal(V, n2)) res = 1;
  else {
    // n + 1 = 2^s m: s is as long as n for n = 2^k - 1, so this loop
    // collects like the ladder
    ulong av3 = avma;
    for (long r = 1; r < s; r++) {
      if (!sgn(V)) {
        res = 1;
        break;
      }
      V = Fp_lucas_sub(Z_mod(Z_sqr(V), n), 2, n);
      if (Z_equal_sword(2, V)) break;
      if (low_stack(lim)) {
        if (debugmem_level > 1) vesk_warn(e_WARNMEM, "LucasMod");
        V = gerepile_int(av3, V);
      }
    }
  }
  avma = av;
  return res;
}

}  // namespace

// ---------------------------------------------------------------------------
// The strong test to one base.

void Fl_mr_init(Fl_mr_record* S, ulong n) {
  S->n = n;
  S->n1 = n - 1;
  S->v = n > 1 ? W_ctz(n - 1) : 0;  // n = 1 only from miller_rabin_k, which stops at once
  S->t = (n - 1) >> S->v;
  S->sqrt1 = S->sqrt2 = 0;
}

// c^2 = -1 mod n: the first root is kept; another one that is neither it
// nor its negative proves n composite.
static long Fl_mr_root(Fl_mr_record* S, ulong c) {
  if (!S->sqrt1) {
    S->sqrt1 = c;
    S->sqrt2 = S->n - c;
    return 0;
  }
  return c != S->sqrt1 && c != S->sqrt2;
}

long Fl_mr_witness(Fl_mr_record* S, ulong a) {
  ulong n = S->n, c = W_powmod(a % n, S->t, n);
  if (c == 1 || c == S->n1) return 0;
  for (long i = 1; i < S->v; i++) {
    ulong c2 = W_sqrmod(c, n);
    if (c2 == S->n1) return Fl_mr_root(S, c);
    if (c2 == 1) return 1;  // stays 1: -1 is never reached
    c = c2;
  }
  return 1;
}

void mr_init(mr_record* S, GEN n) {
  S->n = Z_abs_copy(n);
  S->n1 = Z_sub_sword(S->n, 1);
  S->v = Z_lvalrem_raw(S->n1, 2, &S->t);
  S->sqrt1 = alloc_int((ulong)lgefint(S->n));
  S->sqrt2 = alloc_int((ulong)lgefint(S->n));
  S->have_root = false;
}

static long mr_root(mr_record* S, GEN c) {
  if (!S->have_root) {
    Z_assign(c, S->sqrt1);
    Z_assign(Z_sub(S->n, c), S->sqrt2);
    S->have_root = true;
    return 0;
  }
  if (Z_equal(c, S->sqrt1) || Z_equal(c, S->sqrt2)) return 0;
  // Two roots of -1 that are not each other's negative split n; the caller
  // only wants a verdict.
  if (debug_level >= 1)
    vesk_warn(e_WARN, "found factor\n\t%Z\ncurrently lost to the factoring machinery",
              Z_gcd(Z_add(c, S->sqrt1), S->n));
  return 1;
}

long mr_witness(mr_record* S, GEN a) {
  ulong av = avma;
  GEN n = S->n, c = Fp_power(a, S->t, n);
  long res = 1;
  if (is_one(c) || Z_equal(c, S->n1)) res = 0;
  else {
    ulong lim = gc_limit(av);
    for (long i = 1; i < S->v; i++) {
      GEN c2 = Z_mod(Z_sqr(c), n);
      if (Z_equal(c2, S->n1)) {
        res = mr_root(S, c);
        break;
      }
      if (is_one(c2)) break;
      c = c2;
      if (low_stack(lim)) {
        if (debugmem_level > 1) vesk_warn(e_WARNMEM, "miller(rabin)");
        c = gerepile_int(av, c);
      }
    }
  }
  avma = av;
  return res;
}

// ---------------------------------------------------------------------------
// Words.

long word_isprime(ulong n) {
  if (n <= 102) {  // 11^2 > 102: the primes 2 to 7 decide
    if (n < 2) return 0;
    static const ulong p4[] = {2, 3, 5, 7};
    for (ulong p : p4)
      if (n % p == 0) return n == p;
    return 1;
  }
  if (!(n & 1) || shares_small_prime(n)) return 0;
  if (n <= 10426) return 1;
  Fl_mr_record S;
  Fl_mr_init(&S, n);
  if (Fl_mr_witness(&S, 2)) return 0;
  if (n <= 1016800) return !is_listed_pseudoprime(n);
  return Fl_lucas(n);
}

long psp_test(GEN n) {
  if (typ(n) != t_INT) vesk_error(33);
  if (sgn(n) <= 0) return 0;
  if (lgefint(n) == 3) return word_isprime((ulong)n[2]);
  if (!Z_mod_word(n, 2)) return 0;
  for (ulong c : small_prime_products)
    if (W_gcd_odd(Z_mod_word(n, c), c) != 1) return 0;
  ulong av = avma;
  mr_record S{};
  mr_init(&S, n);
  long res = !mr_witness(&S, gen_2) && LucasMod(n);
  avma = av;
  return res;
}

// ---------------------------------------------------------------------------
// Strong tests to several bases.

long miller_rabin_test(GEN n, long k) {
  if (typ(n) != t_INT) vesk_error(33);
  // Only positive numbers are prime, whichever number of bases is asked.
  if (sgn(n) <= 0) return 0;
  if (lgefint(n) == 3 && (ulong)n[2] <= 3) return n[2] != 1;
  if (!Z_mod_word(n, 2)) return 0;
  ulong av = avma;
  bool word = lgefint(n) == 3;
  Fl_mr_record F{};
  mr_record S{};
  if (word) Fl_mr_init(&F, (ulong)n[2]);
  else mr_init(&S, n);
  GEN base = alloc_int(3);
  long res = 1;
  for (long i = 0; i < k && res; i++) {
    interrupt_point();  // a word-size n never allocates, and k may be huge
    ulong a;
    do {
      a = rand_step();
      if (word) a %= (ulong)n[2];
    } while (!a);
    if (debug_level >= 5) err_printf("Miller-Rabin: testing base %ld\n", (long)a);
    if (word) res = !Fl_mr_witness(&F, a);
    else {
      word_into_int((long)a, base);  // a < 2^31
      res = !mr_witness(&S, base);
    }
  }
  avma = av;
  return res;
}

long miller_rabin_k(GEN n, long k) {
  static const ulong primes11[11] = {2, 3, 5, 7, 11, 13, 17, 19, 23, 29, 31};
  static const ulong set17_small[] = {2, 3}, set17[] = {31, 73};
  static const ulong set16_small[] = {2, 3, 5, 7}, set16[] = {2, 13, 23, 1662803};
  if (typ(n) != t_INT) vesk_error(33);
  if (!Z_mod_word(n, 2)) return 0;
  bool word = lgefint(n) == 3;
  ulong nw = word ? (ulong)n[2] : 0;
  const ulong* bases;
  long nb;
  if (k == 17) {
    bool small = word && nw < 1373653;
    bases = small ? set17_small : set17;
    nb = 2;
  } else if (k == 16) {
    bool small = word && nw < 3215031751UL;
    bases = small ? set16_small : set16;
    nb = 4;
  } else {
    bases = primes11;
    nb = k < 0 ? 0 : k > 11 ? 11 : k;
  }
  if (word) {
    Fl_mr_record F{};
    Fl_mr_init(&F, nw);
    for (long i = 0; i < nb; i++) {
      if (bases[i] % nw == 0) return 1;  // n divides the base: n is that prime
      if (Fl_mr_witness(&F, bases[i])) return 0;
    }
    return 1;
  }
  ulong av = avma;
  mr_record S{};
  mr_init(&S, n);
  GEN base = alloc_int(3);
  long res = 1;
  for (long i = 0; i < nb && res; i++) {
    word_into_int((long)bases[i], base);
    res = !mr_witness(&S, base);
  }
  avma = av;
  return res;
}

}  // namespace vesk
