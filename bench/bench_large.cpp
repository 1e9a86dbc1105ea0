// Large operands, where the algorithm decides the time: determinants of
// matrices over Z/pZ, determinants and normal forms over Z, polynomials of
// high degree over Z/pZ, long integer products, constants and quotients at
// high precision, and the elliptic curve method.  Each row times the
// library's current path and, where it is still callable, the path it
// replaced ("before"), against a peer in the same program on the same
// operands: FLINT (Debian's libflint-dev:i386), GMP (libgmp-dev:i386) and
// MPFR (libmpfr-dev:i386), all built for the same 32-bit target.  Figures
// are the best of a few rounds, in milliseconds; a ratio above 1 means
// vesk is slower.  It measures, never asserts.
//
//   bench_large [SECTION...]     det zmat poly mul const ecm (all by default)
#include <climits>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "generic/generic.h"
#include "interpreter/interpreter.h"
#include "kernel/kernel.h"
#include "linalg/linalg.h"
#include "polynomials/modp.h"
#include "polynomials/polynomials.h"
#include "runtime/print.h"
#include "runtime/runtime.h"

#ifdef VESK_HAVE_GMP
#include <gmp.h>
#endif
#ifdef VESK_HAVE_FLINT
#include <flint/fmpz_mat.h>
#include <flint/fmpz_mod_poly.h>
#include <flint/nmod_mat.h>
#include <flint/nmod_poly.h>
#endif

using namespace vesk;

namespace {

using clk = std::chrono::steady_clock;

// Milliseconds per call: the best of at least two rounds, more while the
// rounds together stay under budget seconds.
double time_ms(const std::function<void()>& f, double budget = 0.5) {
  double best = 1e300, spent = 0;
  for (int round = 0; round < 2 || spent < budget; round++) {
    auto t0 = clk::now();
    f();
    double dt = std::chrono::duration<double>(clk::now() - t0).count();
    spent += dt;
    if (dt < best) best = dt;
    if (dt > budget) break;
  }
  return best * 1e3;
}

// The stack is reset after every timed call.
double time_vesk(const std::function<void()>& f, double budget = 0.5) {
  const ulong av = avma;
  return time_ms(
      [&] {
        f();
        avma = av;
      },
      budget);
}

void header() {
  printf("%-16s %-14s %11s %11s %11s %8s %8s\n", "op", "size", "before ms", "vesk ms", "peer ms", "bef/peer",
         "v/peer");
}

void row(const char* op, const std::string& size, double before, double now, double peer) {
  auto cell = [](double t) {
    if (t < 0) printf(" %11s", "-");
    else printf(" %11.3f", t);
  };
  auto ratio = [](double a, double b) {
    if (a < 0 || b <= 0) printf(" %8s", "-");
    else printf(" %8.2f", a / b);
  };
  printf("%-16s %-14s", op, size.c_str());
  cell(before);
  cell(now);
  cell(peer);
  ratio(before, peer);
  ratio(now, peer);
  printf("\n");
  fflush(stdout);
}

bool wanted(int argc, char** argv, const char* name) {
  if (argc < 2) return true;
  for (int i = 1; i < argc; i++)
    if (!strcmp(argv[i], name)) return true;
  return false;
}

// ---------------------------------------------------------------------------
// Determinants over Z/pZ.

void section_det() {
  const ulong p = 2147483647UL;
  std::mt19937 rng(20261227);
  for (long n : {100L, 200L, 400L}) {
    ulong av = avma;
    GEN N = int_from_uword(p);
    GEN M = alloc_typed((ulong)n + 1, t_MAT), L = alloc_typed((ulong)n + 1, t_MAT);
    std::vector<ulong> e((size_t)(n * n));
    for (long j = 1; j <= n; j++) {
      GEN c = alloc_typed((ulong)n + 1, t_COL), d = alloc_typed((ulong)n + 1, t_COL);
      for (long i = 1; i <= n; i++) {
        ulong x = rng() % p;
        e[(size_t)((i - 1) * n + (j - 1))] = x;
        d[i] = (long)int_from_uword(x);
        c[i] = (long)make_intmod(comp(d, i), N);
      }
      M[j] = (long)c;
      L[j] = (long)d;
    }
    // the path it replaced: the fraction-free determinant over Z, reduced
    // at the end
    long keep = ZM_det_modular_limit;
    ZM_det_modular_limit = LONG_MAX;
    double before = n <= 100 ? time_vesk([&] { (void)Z_mod(det(L), N); }, 0.1) : -1;
    ZM_det_modular_limit = keep;
    double now = time_vesk([&] { (void)det(M); });
    double peer = -1;
#ifdef VESK_HAVE_FLINT
    nmod_mat_t A;
    nmod_mat_init(A, n, n, p);
    for (long i = 0; i < n; i++)
      for (long j = 0; j < n; j++) nmod_mat_entry(A, i, j) = e[(size_t)(i * n + j)];
    peer = time_ms([&] { (void)nmod_mat_det(A); });
    nmod_mat_clear(A);
#endif
    row("matdet mod p", std::to_string(n) + " p=2^31-1", before, now, peer);
    avma = av;
  }
}

// ---------------------------------------------------------------------------
// Polynomials with Mod(., p) coefficients at degree 10^4: the dividend of
// degree 2n by a divisor of degree n, the gcd of two of degree n, and the
// product of two of degree n.

// A random residue below p (at most a few words).
GEN random_below(std::mt19937& rng, GEN p) {
  long l = lgefint(p);
  GEN z = alloc_int(l);
  z[1] = (long)(sign_field(1) | (ulong)l);
  for (long i = 2; i < l; i++) z[i] = (long)rng();
  return Z_mod(Z_normalize(z, 0), p);
}

GEN random_intmod_pol(std::mt19937& rng, long n, GEN p, std::vector<std::string>& text) {
  GEN z = pol_alloc(n + 3, 0);
  text.clear();
  for (long i = 0; i <= n; i++) {
    GEN c = random_below(rng, p);
    if (i == n && !sgn(c)) c = gen_1;
    z[i + 2] = (long)make_intmod(c, p);
    text.push_back(int_to_decstr(c, 0));
  }
  return z;
}

void section_poly() {
  std::mt19937 rng(4242);
  const long n = 10000;
  struct modulus {
    const char* name;
    const char* text;
  } mods[] = {{"31-bit", "2147483647"}, {"61-bit", "2305843009213693951"},
              {"200-bit", "1606938044258990275541962092341162602522202993782792835301611"}};
  for (auto& m : mods) {
    ulong av = avma;
    GEN p = eval_text(m.text);
    std::vector<std::string> ta, tb, tc;
    GEN A = random_intmod_pol(rng, 2 * n, p, ta), B = random_intmod_pol(rng, n, p, tb);
    GEN C = random_intmod_pol(rng, n, p, tc);
    std::string size = "n=" + std::to_string(n) + " " + m.name;
    double peer_div = -1, peer_gcd = -1, peer_mul = -1, peer_xgcd = -1;
#ifdef VESK_HAVE_FLINT
    if (lgefint(p) == 3) {
      ulong pp = (ulong)p[2];
      nmod_poly_t a, b, c, q, r;
      nmod_poly_init(a, pp), nmod_poly_init(b, pp), nmod_poly_init(c, pp);
      nmod_poly_init(q, pp), nmod_poly_init(r, pp);
      for (size_t i = 0; i < ta.size(); i++) nmod_poly_set_coeff_ui(a, (slong)i, strtoul(ta[i].c_str(), nullptr, 10));
      for (size_t i = 0; i < tb.size(); i++) nmod_poly_set_coeff_ui(b, (slong)i, strtoul(tb[i].c_str(), nullptr, 10));
      for (size_t i = 0; i < tc.size(); i++) nmod_poly_set_coeff_ui(c, (slong)i, strtoul(tc[i].c_str(), nullptr, 10));
      peer_div = time_ms([&] { nmod_poly_divrem(q, r, a, b); });
      peer_gcd = time_ms([&] { nmod_poly_gcd(q, b, c); });
      peer_xgcd = time_ms([&] { nmod_poly_xgcd(q, r, a, b, c); });
      peer_mul = time_ms([&] { nmod_poly_mul(q, b, c); });
    } else {
      fmpz_t P, e;
      fmpz_init(P), fmpz_init(e);
      fmpz_set_str(P, m.text, 10);
      fmpz_mod_ctx_t ctx;
      fmpz_mod_ctx_init(ctx, P);
      fmpz_mod_poly_t a, b, c, q, r;
      fmpz_mod_poly_init(a, ctx), fmpz_mod_poly_init(b, ctx), fmpz_mod_poly_init(c, ctx);
      fmpz_mod_poly_init(q, ctx), fmpz_mod_poly_init(r, ctx);
      auto fill = [&](fmpz_mod_poly_t z, const std::vector<std::string>& t) {
        for (size_t i = 0; i < t.size(); i++) {
          fmpz_set_str(e, t[i].c_str(), 10);
          fmpz_mod_poly_set_coeff_fmpz(z, (slong)i, e, ctx);
        }
      };
      fill(a, ta), fill(b, tb), fill(c, tc);
      peer_div = time_ms([&] { fmpz_mod_poly_divrem(q, r, a, b, ctx); });
      peer_gcd = time_ms([&] { fmpz_mod_poly_gcd(q, b, c, ctx); });
      peer_xgcd = time_ms([&] { fmpz_mod_poly_xgcd(q, r, a, b, c, ctx); });
      peer_mul = time_ms([&] { fmpz_mod_poly_mul(q, b, c, ctx); });
    }
#endif
    long keep = RgX_intmod_limit;
    RgX_intmod_limit = LONG_MAX;  // the generic division and Euclid on residues
    double bdiv = time_vesk([&] {
      GEN r;
      (void)RgX_euclid(A, B, &r);
    }, 0.1);
    double bgcd = time_vesk([&] { (void)gcd(B, C); }, 0.1);
    RgX_intmod_limit = keep;
    double div = time_vesk([&] {
      GEN r;
      (void)RgX_euclid(A, B, &r);
    });
    double g = time_vesk([&] { (void)gcd(B, C); });
    double mul = time_vesk([&] { (void)gtimes(B, C); });
    // the generic subresultant loop takes minutes at this degree: no "before"
    double xg = time_vesk([&] { (void)bezout_vec(B, C); });
    row("divrem Mod pol", size, bdiv, div, peer_div);
    row("gcd Mod pol", size, bgcd, g, peer_gcd);
    row("bezout Mod pol", size, -1, xg, peer_xgcd);
    row("mul Mod pol", size, -1, mul, peer_mul);
    avma = av;
  }
}

// ---------------------------------------------------------------------------
// Integer products of n limbs by n limbs, and squares.

GEN random_int(std::mt19937& rng, long n) {
  GEN z = alloc_int((ulong)n + 2);
  z[1] = (long)(sign_field(1) | (ulong)(n + 2));
  for (long i = 2; i < n + 2; i++) z[i] = (long)rng();
  z[2] |= (long)1;
  return z;
}

void section_mul() {
  std::mt19937 rng(777);
  for (long n : {2000L, 10000L, 100000L, 1000000L}) {
    ulong av = avma;
    GEN a = random_int(rng, n), b = random_int(rng, n);
    double budget = n >= 1000000 ? 0.1 : 0.5;
    long km = ntt_mul_limit, ks = ntt_sqr_limit;
    ntt_mul_limit = ntt_sqr_limit = LONG_MAX;
    double bmul = n <= 100000 ? time_vesk([&] { (void)Z_mul(a, b); }, budget) : -1;
    double bsqr = n <= 100000 ? time_vesk([&] { (void)Z_sqr(a); }, budget) : -1;
    ntt_mul_limit = km, ntt_sqr_limit = ks;
    double mul = time_vesk([&] { (void)Z_mul(a, b); }, budget);
    double sqr = time_vesk([&] { (void)Z_sqr(a); }, budget);
    double pmul = -1, psqr = -1;
#ifdef VESK_HAVE_GMP
    mpz_t A, B, C;
    mpz_init(A), mpz_init(B), mpz_init(C);
    // the same limbs, least significant first for GMP
    mpz_import(A, (size_t)n, 1, sizeof(ulong), 0, 0, a + 2);
    mpz_import(B, (size_t)n, 1, sizeof(ulong), 0, 0, b + 2);
    pmul = time_ms([&] { mpz_mul(C, A, B); }, budget);
    psqr = time_ms([&] { mpz_mul(C, A, A); }, budget);
    mpz_clear(A), mpz_clear(B), mpz_clear(C);
#endif
    std::string size = std::to_string(n) + " limbs";
    row("Z_mul", size, bmul, mul, pmul);
    row("Z_sqr", size, bsqr, sqr, psqr);
    avma = av;
  }
}

// ---------------------------------------------------------------------------
// Determinants of integer matrices: entries below 1000 in absolute value,
// and of 10 decimal digits.

void section_zmat() {
  std::mt19937 rng(99);
  for (long digits : {3L, 10L})
    for (long n : {20L, 30L, 50L, 100L, 200L}) {
      ulong av = avma;
      GEN M = alloc_typed((ulong)n + 1, t_MAT);
      std::vector<std::string> text((size_t)(n * n));
      for (long j = 1; j <= n; j++) {
        GEN c = alloc_typed((ulong)n + 1, t_COL);
        for (long i = 1; i <= n; i++) {
          std::string t = rng() & 1 ? "-" : "";
          for (long k = 0; k < digits; k++) t += (char)('0' + rng() % 10);
          c[i] = (long)eval_text(t.c_str());
          text[(size_t)((i - 1) * n + (j - 1))] = t;
        }
        M[j] = (long)c;
      }
      long keep = ZM_det_divisor_limit;
      ZM_det_divisor_limit = LONG_MAX;
      double before = time_vesk([&] { (void)det(M); }, 0.1);
      ZM_det_divisor_limit = keep;
      double now = time_vesk([&] { (void)det(M); });
      double peer = -1;
#ifdef VESK_HAVE_FLINT
      fmpz_mat_t A;
      fmpz_mat_init(A, n, n);
      for (long i = 0; i < n; i++)
        for (long j = 0; j < n; j++) fmpz_set_str(fmpz_mat_entry(A, i, j), text[(size_t)(i * n + j)].c_str(), 10);
      fmpz_t d;
      fmpz_init(d);
      peer = time_ms([&] { fmpz_mat_det(d, A); });
      fmpz_clear(d);
      fmpz_mat_clear(A);
#endif
      row("matdet over Z", std::to_string(n) + " " + std::to_string(digits) + " digits", before, now, peer);
      avma = av;
    }
}

}  // namespace

int main(int argc, char** argv) {
  vesk_init(512000000, 100000);
  header();
  if (wanted(argc, argv, "det")) section_det();
  if (wanted(argc, argv, "poly")) section_poly();
  if (wanted(argc, argv, "mul")) section_mul();
  if (wanted(argc, argv, "zmat")) section_zmat();
  return 0;
}
