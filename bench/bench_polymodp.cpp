// Polynomials mod p: products, divisions, gcds and resultants over Z/pZ for
// a word prime and for 2^61 - 1, at degrees 10 to 10000, and resultants of
// integer polynomials of degrees 50 and 200.  The peer is FLINT built for
// the same 32-bit target, loaded at run time when it is installed
// (libflint-dev:i386); the table gives microseconds per call and the ratio
// vesk / peer.  Last, with no peer, the loops that several rings share:
// divisions over F_q (Flx coefficients and integer ones modulo 2^61 - 1);
// matrix products, supplements, kernels, inverse images and systems modulo
// p; kernels over F_q.
#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "bench/bench.h"
#include "generic/generic.h"
#include "linalg/linalg.h"
#include "polynomials/modp.h"

#if __has_include(<flint/nmod_poly.h>)
#include <flint/fmpz.h>
#include <flint/fmpz_mod_poly.h>
#include <flint/fmpz_poly.h>
#include <flint/nmod_mat.h>
#include <flint/nmod_poly.h>
// Defined at compile time when the headers exist, because the peer's types and macros come from
// them. The library itself is looked up at run time by flint_api::load, so a build with headers
// still runs where FLINT is not installed: have_flint stays false and the peer column shows "-".
#define HAVE_FLINT_HEADERS 1
#endif

using namespace vesk;

namespace {

// A 64-bit linear congruential generator. It returns the upper half of the state because the low
// bits of such a generator modulo 2^64 have short periods. Seeds are fixed by the callers, so a
// rerun times the same operands.
struct lcg {
  uint64_t s;
  explicit lcg(uint64_t seed) : s(seed) {}
  uint32_t next() {
    s = s * 6364136223846793005ULL + 1442695040888963407ULL;
    return (uint32_t)(s >> 32);
  }
};

// Microseconds per call: the best of the runs that fit the budget.
double time_us(const std::function<void()>& f, double budget = 0.3) {
  // best_run_ms gives milliseconds; the tables are in microseconds.
  return bench::best_run_ms(f, budget) * 1e3;
}

// The stack is reset around every timed call.
double time_vesk(const std::function<void()>& f, double budget = 0.3) {
  // The mark is taken after the caller has built its operands, so restoring it drops only what f
  // allocated. Without the reset, thousands of calls would pile their results up on the stack. f
  // must therefore not keep a result for later use.
  const ulong av = avma;
  return time_us(
      [&] {
        f();
        avma = av;
      },
      budget);
}

// Returns n coefficients, lowest first, so the degree is n - 1 and callers pass n + 1 for degree
// n. The last one is forced nonzero to make that degree exact. n must be at least 1, since back()
// needs an element.
std::vector<ulong> coeffs(lcg& g, long n, ulong p) {
  std::vector<ulong> c((size_t)n);
  for (auto& x : c) x = g.next() % p;
  if (!c.back()) c.back() = 1;
  return c;
}

// Coefficient i goes to slot i + 2, after two header words. The variable number is set to 0 here;
// callers that need variable 1 overwrite z[1] afterwards.
GEN flx_of(const std::vector<ulong>& c) {
  GEN z = alloc_typed(c.size() + 2, t_VECSMALL);
  z[1] = 0;
  for (size_t i = 0; i < c.size(); i++) z[i + 2] = (long)c[i];
  return Flx_trim(z);
}

// 2^61 - 1 coefficients from two words.
std::vector<uint64_t> coeffs61(lcg& g, long n) {
  std::vector<uint64_t> c((size_t)n);
  const uint64_t p = (1ULL << 61) - 1;
  // Two 32-bit draws fill 64 bits before the reduction, so residues cover the whole range below
  // 2^61 - 1 and nearly all need two words.
  for (auto& x : c) x = (((uint64_t)g.next() << 32) | g.next()) % p;
  if (!c.back()) c.back() = 1;
  return c;
}

// Builds an integer object from 64 bits on a target whose words have 32. Zero is the shared gen_0,
// and a value below 2^32 takes the one-word constructor, so the two-word form below always has a
// nonzero top word. The high word comes first: 2^61 - 1 gives z[2] = 0x1FFFFFFF and z[3] =
// 0xFFFFFFFF, with length 4 counting the two header words.
GEN int_of_u64(uint64_t x) {
  if (!x) return gen_0;
  if (!(x >> 32)) return int_from_uword_pos((ulong)x);
  GEN z = alloc_int(4);
  z[1] = (long)(sign_field(1) | 4);
  z[2] = (long)(ulong)(x >> 32);
  z[3] = (long)(ulong)x;
  return z;
}

// Marks the polynomial nonzero and does no trimming, so the last coefficient passed in must be
// nonzero; coeffs61 ensures that.
GEN fpx_of(const std::vector<uint64_t>& c) {
  GEN z = alloc_typed(c.size() + 2, t_POL);
  z[1] = (long)sign_field(1);
  for (size_t i = 0; i < c.size(); i++) z[i + 2] = (long)int_of_u64(c[i]);
  return z;
}

// The signed counterpart of fpx_of, with the same condition on the last coefficient. Each caller
// here makes it 1.
GEN zx_of(const std::vector<long>& c) {
  GEN z = alloc_typed(c.size() + 2, t_POL);
  z[1] = (long)sign_field(1);
  for (size_t i = 0; i < c.size(); i++) z[i + 2] = (long)int_from_word(c[i]);
  return z;
}

// ---------------------------------------------------------------------------
// The peer, reached through the dynamic loader.

bool have_flint = false;
const char* have_flint_text() {
  return have_flint ? "FLINT 2.9 (32-bit, same word size)" : "none (FLINT not installed)";
}

#ifdef HAVE_FLINT_HEADERS
// Function pointers whose types are taken from the headers with decltype. That operand is never
// evaluated, so calls are type-checked without linking against FLINT. The pointers may be called
// only after load has returned true, which is what have_flint records.
struct flint_api {
  void* h = nullptr;
  decltype(&nmod_poly_init) n_init;
  decltype(&nmod_poly_set_coeff_ui) n_set;
  decltype(&nmod_poly_mul) n_mul;
  decltype(&nmod_poly_divrem) n_divrem;
  decltype(&nmod_poly_gcd) n_gcd;
  decltype(&nmod_poly_resultant) n_res;
  decltype(&fmpz_set_str) z_set_str;
  decltype(&fmpz_mod_ctx_init) m_ctx_init;
  decltype(&fmpz_mod_poly_init) m_init;
  decltype(&fmpz_mod_poly_set_coeff_fmpz) m_set;
  decltype(&fmpz_mod_poly_mul) m_mul;
  decltype(&fmpz_mod_poly_divrem) m_divrem;
  decltype(&fmpz_mod_poly_gcd) m_gcd;
  decltype(&fmpz_poly_init) p_init;
  decltype(&fmpz_poly_set_coeff_fmpz) p_set;
  decltype(&fmpz_poly_resultant) p_res;
  decltype(&nmod_mat_init) nm_init;
  decltype(&nmod_mat_rank) nm_rank;
  decltype(&nmod_mat_inv) nm_inv;
  bool load() {
    // The versioned name is tried first, then the plain one. RTLD_NOW resolves the library's
    // undefined symbols here, so an unusable library fails at load and not inside a timed call.
    h = dlopen("libflint.so.17", RTLD_NOW);
    if (!h) h = dlopen("libflint.so", RTLD_NOW);
    if (!h) return false;
    bool ok = true;
    auto get = [&](auto& f, const char* name) {
      // f is a reference, so decltype(f) is a reference type and must be stripped before it can
      // serve as the target of the cast from void*.
      f = (std::remove_reference_t<decltype(f)>)dlsym(h, name);
      if (!f) ok = false;
    };
    get(n_init, "nmod_poly_init");
    get(n_set, "nmod_poly_set_coeff_ui");
    get(n_mul, "nmod_poly_mul");
    get(n_divrem, "nmod_poly_divrem");
    get(n_gcd, "nmod_poly_gcd");
    get(n_res, "nmod_poly_resultant");
    get(z_set_str, "fmpz_set_str");
    get(m_ctx_init, "fmpz_mod_ctx_init");
    get(m_init, "fmpz_mod_poly_init");
    get(m_set, "fmpz_mod_poly_set_coeff_fmpz");
    get(m_mul, "fmpz_mod_poly_mul");
    get(m_divrem, "fmpz_mod_poly_divrem");
    get(m_gcd, "fmpz_mod_poly_gcd");
    get(p_init, "fmpz_poly_init");
    get(p_set, "fmpz_poly_set_coeff_fmpz");
    get(p_res, "fmpz_poly_resultant");
    get(nm_init, "nmod_mat_init");
    get(nm_rank, "nmod_mat_rank");
    get(nm_inv, "nmod_mat_inv");
    // All or nothing: a single symbol that cannot be found turns the peer off for every table, so
    // the benchmarks need no check per function.
    return ok;
  }
};
flint_api F;

// The peer's objects are never freed: the program is short-lived.
void fl_nmod(nmod_poly_t z, const std::vector<ulong>& c, ulong p) {
  // Initialises z itself, so z must be a fresh object; the modulus p is stored in it.
  F.n_init(z, p);
  for (size_t i = 0; i < c.size(); i++) F.n_set(z, (slong)i, c[i]);
}

// Goes through decimal text because an unsigned long has only 32 bits on this target. A 64-bit
// value has at most 20 digits, so 32 bytes are enough. A zero word is a valid fmpz, which makes z
// ready for the string call without an init function.
void fl_fmpz(fmpz_t z, uint64_t x) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%llu", (unsigned long long)x);
  *z = 0;
  F.z_set_str(z, buf, 10);
}

void fl_modp(fmpz_mod_poly_t z, const std::vector<uint64_t>& c, const fmpz_mod_ctx_t ctx) {
  F.m_init(z, ctx);
  for (size_t i = 0; i < c.size(); i++) {
    fmpz_t t;
    fl_fmpz(t, c[i]);
    F.m_set(z, (slong)i, t, ctx);
  }
}
#endif

void row(const char* op, const char* p, long deg, double ours, double peer) {
  // Both times are in microseconds, and a ratio below 1 means vesk is faster. Callers pass 0 when
  // there is no peer figure, which also keeps the division from meeting zero.
  if (peer > 0)
    std::printf("%-10s %-12s %6ld %14.1f %14.1f %8.2f\n", op, p, deg, ours, peer, ours / peer);
  else
    std::printf("%-10s %-12s %6ld %14.1f %14s %8s\n", op, p, deg, ours, "-", "-");
  std::fflush(stdout);
}

void bench_word(ulong p, const char* pname) {
  for (long n : {10L, 100L, 1000L, 10000L}) {
    lcg g(p + (ulong)n);
    const ulong av = avma;
    // The vectors feed both libraries, so they work on identical operands. a and b have degree n
    // and d has degree n / 2.
    auto a = coeffs(g, n + 1, p), b = coeffs(g, n + 1, p), d = coeffs(g, n / 2 + 1, p);
    // The dividend ab has degree 2n although the row is labelled n: at n = 10000 a degree 20000
    // polynomial is divided by one of degree 5000.
    GEN x = flx_of(a), y = flx_of(b), ab = Flx_times(x, y, p), z = flx_of(d);
    double budget = n >= 10000 ? 1.0 : 0.3;
    double t_mul = time_vesk([&] { Flx_times(x, y, p); }, budget);
    double t_div = time_vesk([&] { GEN r; Flx_quotrem(ab, z, p, &r); }, budget);
    double t_gcd = time_vesk([&] { Flx_gcd_euclid(x, y, p); }, budget);
    double t_res = time_vesk([&] { Flx_resultant_mod(x, y, p); }, budget);
    double f_mul = 0, f_div = 0, f_gcd = 0, f_res = 0;
#ifdef HAVE_FLINT_HEADERS
    if (have_flint) {
      nmod_poly_t X, Y, AB, Z, Q, R, G;
      fl_nmod(X, a, p);
      fl_nmod(Y, b, p);
      fl_nmod(Z, d, p);
      F.n_init(AB, p);
      F.n_init(Q, p);
      F.n_init(R, p);
      F.n_init(G, p);
      // AB is the dividend for the division below, so the timed product writes to G and leaves AB
      // alone.
      F.n_mul(AB, X, Y);
      f_mul = time_us([&] { F.n_mul(G, X, Y); }, budget);
      f_div = time_us([&] { F.n_divrem(Q, R, AB, Z); }, budget);
      f_gcd = time_us([&] { F.n_gcd(G, X, Y); }, budget);
      f_res = time_us([&] { F.n_res(X, Y); }, budget);
    }
#endif
    row("product", pname, n, t_mul, f_mul);
    row("division", pname, n, t_div, f_div);
    row("gcd", pname, n, t_gcd, f_gcd);
    row("resultant", pname, n, t_res, f_res);
    avma = av;
  }
}

void bench_p61() {
  // Made before the loop takes its mark, so the modulus survives each avma = av.
  GEN p = Z_sub_sword(Z_shift(gen_1, 61), 1);
#ifdef HAVE_FLINT_HEADERS
  fmpz_mod_ctx_t ctx;
  if (have_flint) {
    fmpz_t P;
    fl_fmpz(P, (1ULL << 61) - 1);
    F.m_ctx_init(ctx, P);
  }
#endif
  for (long n : {10L, 100L, 1000L, 10000L}) {
    lcg g(61 + (ulong)n);
    const ulong av = avma;
    auto a = coeffs61(g, n + 1), b = coeffs61(g, n + 1), d = coeffs61(g, n / 2 + 1);
    GEN x = fpx_of(a), y = fpx_of(b), ab = FpX_prod(x, y, p), z = fpx_of(d);
    double budget = n >= 10000 ? 1.0 : 0.3;
    double t_mul = time_vesk([&] { FpX_prod(x, y, p); }, budget);
    double t_div = time_vesk([&] { GEN r; FpX_euclid(ab, z, p, &r); }, budget);
    // The gcd over integer objects is quadratic with a large constant:
    // timed up to degree 1000.
    double t_gcd = n <= 1000 ? time_vesk([&] { FpX_pgcd(x, y, p); }, budget) : -1;
    double f_mul = 0, f_div = 0, f_gcd = 0;
#ifdef HAVE_FLINT_HEADERS
    if (have_flint) {
      fmpz_mod_poly_t X, Y, AB, Z, Q, R, G;
      fl_modp(X, a, ctx);
      fl_modp(Y, b, ctx);
      fl_modp(Z, d, ctx);
      F.m_init(AB, ctx);
      F.m_init(Q, ctx);
      F.m_init(R, ctx);
      F.m_init(G, ctx);
      F.m_mul(AB, X, Y, ctx);
      f_mul = time_us([&] { F.m_mul(G, X, Y, ctx); }, budget);
      f_div = time_us([&] { F.m_divrem(Q, R, AB, Z, ctx); }, budget);
      if (n <= 1000) f_gcd = time_us([&] { F.m_gcd(G, X, Y, ctx); }, budget);
    }
#endif
    row("product", "2^61-1", n, t_mul, f_mul);
    row("division", "2^61-1", n, t_div, f_div);
    // A negative time marks a gcd that was not run, and its row is left out. A missing peer is
    // different: f_gcd stays 0 and the row is printed with "-".
    if (t_gcd >= 0) row("gcd", "2^61-1", n, t_gcd, f_gcd);
    avma = av;
  }
}

void bench_zx_resultant() {
  for (long n : {50L, 200L}) {
    lcg g(7 * (ulong)n);
    const ulong av = avma;
    std::vector<long> a((size_t)n + 1), b((size_t)n + 1);
    // The remainder is cast to signed before the subtraction, since the draw is unsigned and would
    // wrap. Values lie in [-1000000, 1000000], just under 2^20 in size.
    for (auto& c : a) c = (long)(g.next() % 2000001) - 1000000;
    for (auto& c : b) c = (long)(g.next() % 2000001) - 1000000;
    // Leading coefficients of 1 fix both degrees at exactly n and meet the condition of zx_of.
    a.back() = b.back() = 1;
    GEN x = zx_of(a), y = zx_of(b);
    double t = time_vesk([&] { ZX_resultant_plain(x, y); }, 1.0);
    double f = 0;
#ifdef HAVE_FLINT_HEADERS
    if (have_flint) {
      fmpz_poly_t X, Y;
      F.p_init(X);
      F.p_init(Y);
      for (size_t i = 0; i <= (size_t)n; i++) {
        fmpz_t c;
        *c = 0;
        char buf[32];
        std::snprintf(buf, sizeof buf, "%ld", a[i]);
        F.z_set_str(c, buf, 10);
        F.p_set(X, (slong)i, c);
        std::snprintf(buf, sizeof buf, "%ld", b[i]);
        F.z_set_str(c, buf, 10);
        F.p_set(Y, (slong)i, c);
      }
      fmpz_t r;
      *r = 0;
      f = time_us([&] { F.p_res(r, X, Y); }, 1.0);
    }
#endif
    row("ZX_res", "Z (2^20)", n, t, f);
    avma = av;
  }
}


// ---------------------------------------------------------------------------
// The loops shared by several rings, vesk alone.

// A polynomial in variable 0 with n coefficients of F_q = F_p[t]/(t^3 + t + 1),
// as Flx (word) or as integer objects; the leading one is a constant, so
// that it is invertible.
GEN flxX_random(lcg& g, long n, ulong p) {
  // n counts coefficients, so the degree is n - 1. The outer variable is 0 and the coefficients
  // are put in variable 1, the same as the modulus T used by the caller.
  GEN z = alloc_typed((ulong)n + 2, t_POL);
  z[1] = (long)sign_field(1);
  for (long i = 0; i < n; i++) {
    GEN c = flx_of(coeffs(g, i == n - 1 ? 1 : 3, p));
    c[1] = (long)varn_field(1);
    z[i + 2] = (long)c;
  }
  return z;
}

GEN fqx_random61(lcg& g, long n) {
  GEN z = alloc_typed((ulong)n + 2, t_POL);
  z[1] = (long)sign_field(1);
  for (long i = 0; i < n; i++) {
    GEN c = fpx_of(coeffs61(g, i == n - 1 ? 1 : 3));
    // The leading coefficient is stored as a bare integer, taken from the constant slot of c, and
    // not as a constant polynomial. Only the others are then given variable 1.
    z[i + 2] = (long)(i == n - 1 ? comp(c, 2) : c);
    if (i < n - 1) c[1] = (long)(varn_field(1) | sign_field(1));
  }
  return z;
}

// Builds an n by n matrix as a vector of columns, indexed from 1 because slot 0 is the header.
// With words set, entries are machine residues mod p; otherwise they are integer objects mod 2^61
// - 1 and p is not read, which is why callers pass 0.
GEN matrix_of(lcg& g, long n, bool words, ulong p) {
  GEN m = alloc_typed((ulong)n + 1, t_MAT);
  GEN p61 = Z_sub_sword(Z_shift(gen_1, 61), 1);
  for (long j = 1; j <= n; j++) {
    GEN c = alloc_typed((ulong)n + 1, words ? t_VECSMALL : t_COL);
    for (long i = 1; i <= n; i++)
      c[i] = words ? (long)(g.next() % p) : (long)Z_mod(int_of_u64(((uint64_t)g.next() << 32) | g.next()), p61);
    m[j] = (long)c;
  }
  return m;
}

// Rank and inverse of matrices of Mod(., p) entries, as the commands
// matrank and M^-1 meet them, against FLINT's word matrices.
void bench_intmod_matrices() {
  for (const char* ps : {"65521", "4294967291", "2^61-1"}) {
    // The modulus is chosen by the first character of its label, which also enters the seed. A
    // further modulus needs a distinct first character and its own branch here.
    GEN p = ps[0] == '6' ? int_from_uword(65521) : ps[0] == '4' ? int_from_uword(4294967291UL)
                                                               : Z_sub_sword(Z_shift(gen_1, 61), 1);
    // Length 3 means two header words and one value word, so this is true for 65521 and 4294967291
    // and false for 2^61 - 1.
    bool word = lgefint(p) == 3;
    for (long n : {50L, 200L}) {
      lcg g(17 * (ulong)n + (ulong)ps[0]);
      const ulong av = avma;
      GEN m = alloc_typed((ulong)n + 1, t_MAT);
      std::vector<ulong> w((size_t)(n * n));
      for (long j = 1; j <= n; j++) {
        GEN c = alloc_typed((ulong)n + 1, t_COL);
        for (long i = 1; i <= n; i++) {
          GEN r = Z_mod(int_of_u64(((uint64_t)g.next() << 32) | g.next()), p);
          // w is a row-major copy for the peer: with n = 50, row 2 and column 3 go to index 52,
          // which the zero-based fill below reads as i = 1, j = 2. A zero integer has no value
          // word, so the sign is tested before r[2] is read.
          w[(size_t)((i - 1) * n + j - 1)] = word ? (ulong)(sgn(r) ? r[2] : 0) : 0;
          GEN e = alloc_typed(3, t_INTMOD);
          // Every entry points to the same modulus object p.
          e[1] = (long)p;
          e[2] = (long)r;
          c[i] = (long)e;
        }
        m[j] = (long)c;
      }
      double budget = n >= 200 ? 1.0 : 0.3;
      double t_rank = time_vesk([&] { matrank(m); }, budget);
      double t_inv = time_vesk([&] { gauss_intern(m, nullptr); }, budget);
      double f_rank = 0, f_inv = 0;
#ifdef HAVE_FLINT_HEADERS
      // FLINT's nmod matrices hold one-word residues, so the two-word modulus is timed for vesk
      // alone.
      if (have_flint && word) {
        nmod_mat_t A, B;
        F.nm_init(A, n, n, (ulong)p[2]);
        F.nm_init(B, n, n, (ulong)p[2]);
        for (long i = 0; i < n; i++)
          for (long j = 0; j < n; j++) nmod_mat_entry(A, i, j) = w[(size_t)(i * n + j)];
        f_rank = time_us([&] { F.nm_rank(A); }, budget);
        f_inv = time_us([&] { F.nm_inv(B, A); }, budget);
      }
#endif
      row("Mod_rank", ps, n, t_rank, f_rank);
      row("Mod_inv", ps, n, t_inv, f_inv);
      avma = av;
    }
  }
}

// Products of polynomials with Mod(., p) coefficients (the operator *)
// against the library's own product of the same residues, at degree 10^4.
void bench_intmod_pols() {
  for (const char* ps : {"65521", "4294967291", "2^61-1"}) {
    GEN p = ps[0] == '6' ? int_from_uword(65521) : ps[0] == '4' ? int_from_uword(4294967291UL)
                                                               : Z_sub_sword(Z_shift(gen_1, 61), 1);
    bool word = lgefint(p) == 3;
    const long n = 10000;
    lcg g(23 + (ulong)ps[0]);
    const ulong av = avma;
    // Length n + 3 is two header words plus n + 1 coefficients, at slots 2 to n + 2.
    GEN x = alloc_typed((ulong)n + 3, t_POL), y = alloc_typed((ulong)n + 3, t_POL);
    GEN X = alloc_typed((ulong)n + 3, t_POL), Y = alloc_typed((ulong)n + 3, t_POL);
    x[1] = y[1] = X[1] = Y[1] = (long)sign_field(1);
    for (long i = 2; i < n + 3; i++) {
      GEN a = Z_mod(int_of_u64(((uint64_t)g.next() << 32) | g.next()), p);
      GEN b = Z_mod(int_of_u64(((uint64_t)g.next() << 32) | g.next()), p);
      if (i == n + 2) a = b = gen_1;
      // X and Y hold the plain residues and x and y the same ones wrapped as Mod objects, so both
      // timings multiply the same polynomials.
      X[i] = (long)a;
      Y[i] = (long)b;
      x[i] = (long)make_intmod(a, p);
      y[i] = (long)make_intmod(b, p);
    }
    // Here the second figure f is vesk's own product on plain residues, not FLINT's, so the
    // printed ratio is the cost of the Mod wrapping.
    double t = time_vesk([&] { gtimes(x, y); }, 1.0), f;
    if (word) {
      ulong pp = (ulong)p[2];
      // The conversion to word coefficients is done outside the timed call and so is not part of
      // f.
      GEN a = ZX_modp_Flx(X, pp), b = ZX_modp_Flx(Y, pp);
      f = time_vesk([&] { Flx_times(a, b, pp); }, 1.0);
    } else {
      f = time_vesk([&] { FpX_prod(X, Y, p); }, 1.0);
    }
    row(word ? "Mod_mul/Flx" : "Mod_mul/FpX", ps, n, t, f);
    avma = av;
  }
}

void bench_shared_loops() {
  for (ulong p : {65521UL, 4294967291UL}) {
    const char* pname = p == 65521 ? "65521" : "4294967291";
    // Coefficients are listed lowest first, so this is t^3 + t + 1. It is built before the loop's
    // mark and stays valid for both degrees.
    GEN T = flx_of({1, 1, 0, 1});
    T[1] = (long)varn_field(1);
    for (long n : {10L, 100L}) {
      lcg g(3 * (ulong)n + p);
      const ulong av = avma;
      // Degrees 2n and n, so the quotient has degree n.
      GEN x = flxX_random(g, 2 * n + 1, p), y = flxX_random(g, n + 1, p);
      row("FlxqX_div", pname, n, time_vesk([&] { GEN r; FlxqX_euclid(x, y, T, p, &r); }), 0);
      avma = av;
    }
  }
  GEN p61 = Z_sub_sword(Z_shift(gen_1, 61), 1);
  GEN T61 = fpx_of({1, 1, 0, 1});
  T61[1] = (long)(varn_field(1) | sign_field(1));
  for (long n : {10L, 100L}) {
    lcg g(5 * (ulong)n);
    const ulong av = avma;
    GEN x = fqx_random61(g, 2 * n + 1), y = fqx_random61(g, n + 1);
    row("FqX_div", "2^61-1", n, time_vesk([&] { GEN r; FqX_euclid_gen(x, y, T61, p61, &r); }), 0);
    avma = av;
  }
  for (long n : {20L, 100L}) {
    lcg g(11 * (ulong)n);
    const ulong av = avma;
    for (ulong p : {65521UL, 4294967291UL}) {
      GEN a = matrix_of(g, n, true, p), b = matrix_of(g, n, true, p);
      row("Flm_mul", p == 65521 ? "65521" : "4294967291", n, time_vesk([&] { Flm_product(a, b, p); }), 0);
    }
    GEN a = matrix_of(g, n, false, 0), b = matrix_of(g, n, false, 0);
    row("FpM_mul", "2^61-1", n, time_vesk([&] { FpM_product(a, b, p61); }), 0);
    if (n <= 20) {
      GEN a2 = concat_two(a, a);  // a kernel of dimension n
      row("FpM_suppl", "2^61-1", n, time_vesk([&] { FpM_suppl(a, p61); }), 0);
      // Solves for a single column, while the FpM_gauss row takes all n columns of b.
      row("FpM_invimg", "2^61-1", n, time_vesk([&] { FpM_invimage(a, comp(b, 1), p61); }), 0);
      row("FpM_ker", "2^61-1", n, time_vesk([&] { FpM_ker(a2, p61); }), 0);
      row("FpM_gauss", "2^61-1", n, time_vesk([&] { FpM_gauss(a, b, p61); }), 0);
    }
    avma = av;
  }
  // Kernels over F_65521[t]/(t^3 + t + 1), through Flx entries.
  for (long n : {10L, 20L}) {
    lcg g(13 * (ulong)n);
    const ulong av = avma;
    GEN T = zx_of({1, 1, 0, 1}), p = int_from_word(65521);
    T[1] = (long)(varn_field(1) | sign_field(1));
    // n rows and 2n columns, so the kernel has dimension at least n whatever the entries are.
    GEN m = alloc_typed((ulong)(2 * n) + 1, t_MAT);
    for (long j = 1; j <= 2 * n; j++) {
      GEN c = alloc_typed((ulong)n + 1, t_COL);
      for (long i = 1; i <= n; i++) {
        // The t^2 coefficient is fixed at 1, so zx_of gets a nonzero last coefficient and each
        // entry has degree exactly 2.
        std::vector<long> e = {(long)(g.next() % 65521), (long)(g.next() % 65521), 1};
        c[i] = (long)zx_of(e);
        compref(c, i)[1] = (long)(varn_field(1) | sign_field(1));
      }
      m[j] = (long)c;
    }
    row("FqM_ker", "65521", n, time_vesk([&] { FqM_ker(m, T, p); }), 0);
    avma = av;
  }
}

}  // namespace

int main() {
  vesk_init(64000000, 100000);
#ifdef HAVE_FLINT_HEADERS
  // Must come before the heading, which names the peer, and before the benchmarks, which test
  // have_flint.
  have_flint = F.load();
#endif
  std::printf("polynomials mod p: microseconds per call; peer: %s\n",
              have_flint_text());
  // The widths match those in row. For the matrix operations the degree column holds the dimension
  // n.
  std::printf("%-10s %-12s %6s %14s %14s %8s\n", "op", "modulus", "degree", "vesk", "peer",
              "ratio");
  bench_word(65521, "65521");
  bench_word(4294967291UL, "4294967291");
  bench_p61();
  bench_zx_resultant();
  bench_intmod_matrices();
  bench_intmod_pols();
  bench_shared_loops();
  vesk_close(INIT_ALL);
  return 0;
}
