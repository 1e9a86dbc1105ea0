// The integer kernel against GMP (same 32-bit target) and CPython's
// integers, on identical operands in one run.  For n limbs: products and
// squares of n-limb operands, the division of 2n limbs by n, the gcd of two
// n-limb numbers, the inverse of an n-limb number modulo an n-limb odd
// modulus, the integer square root (no remainder) of a 2n-limb number.
// Prints microseconds per operation and the ratios vesk/GMP and vesk/Python
// (below 1: vesk faster).
//
//   bench_int [--budget SECONDS] [--no-python] [--max LIMBS]
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "kernel/kernel.h"
#include "runtime/runtime.h"

using namespace vesk;

// The fixed seed repeats the operands from run to run for the same --max; a skipped size draws
// nothing, so another limit changes the later ones.
static std::mt19937 rng(20240611);

// n random limbs, top limb nonzero; odd when asked.
static std::vector<ulong> limbs(long n, bool odd = false) {
  std::vector<ulong> v(n);
  for (auto& w : v) w = (ulong)rng();
  // Limbs are stored most significant first: a zero here would make the number shorter than n
  // limbs, while parity is decided by the last limb.
  if (!v[0]) v[0] = 1;
  if (odd) v[n - 1] |= 1;
  return v;
}

// Two words precede the limbs, hence n + 2. The length is written without normalizing, so v must
// have a nonzero first limb, which limbs() ensures.
static GEN to_Z(const std::vector<ulong>& v) {
  long n = (long)v.size();
  GEN z = alloc_int((ulong)(n + 2));
  z[1] = (long)(sign_field(1) | (ulong)(n + 2));
  for (long i = 0; i < n; i++) z[2 + i] = (long)v[i];
  return z;
}

static std::string hex(const std::vector<ulong>& v) {
  std::string s = "0x";
  char buf[16];
  for (ulong w : v) {
    // Padding to eight digits keeps the zeros inside a limb: {1, 0xab} becomes 0x00000001000000ab.
    std::snprintf(buf, sizeof buf, "%08lx", w);
    s += buf;
  }
  return s;
}

#ifdef VESK_HAVE_GMP
static void to_mpz(mpz_t z, const std::vector<ulong>& v) {
  // The order argument 1 means most significant word first, matching limbs().
  mpz_import(z, v.size(), 1, sizeof(ulong), 0, 0, v.data());
}
#endif

// Times are in seconds per call. Zero in gmp or py means no figure and prints as a dash.
struct Row {
  std::string op;
  long n;
  double vesk, gmp, py;
};

int main(int argc, char** argv) {
  double budget = 0.05;
  bool python = true;
  long maxn = 8192;
  for (int i = 1; i < argc; i++) {
    if (!std::strcmp(argv[i], "--budget") && i + 1 < argc) budget = std::atof(argv[++i]);
    else if (!std::strcmp(argv[i], "--no-python")) python = false;
    else if (!std::strcmp(argv[i], "--max") && i + 1 < argc) maxn = std::atol(argv[++i]);
  }
  vesk_init(256000000, 100000);
  const long sizes[] = {1, 2, 4, 8, 16, 32, 64, 128, 512, 2048, 8192};
  const char* ops[] = {"mul", "sqr", "divrem", "gcd", "invmod", "sqrtint"};
  std::vector<Row> rows;
  char path[] = "/tmp/vesk_bench_XXXXXX";
  int fd = mkstemp(path);
  // Without a temporary file pf is null: the operands are not written and the Python comparison is
  // skipped, but the other timings still run.
  FILE* pf = fd >= 0 ? fdopen(fd, "w") : nullptr;
  for (const char* op : ops)
    for (long n : sizes) {
      if (n > maxn) continue;
      std::string o = op;
      std::vector<std::vector<ulong>> args;
      if (o == "mul" || o == "gcd") {
        args = {limbs(n), limbs(n)};
      } else if (o == "sqr") {
        args = {limbs(n)};
      } else if (o == "divrem") {
        args = {limbs(2 * n), limbs(n)};
      } else if (o == "invmod") {
        args = {limbs(n), limbs(n, true)};
      } else {
        args = {limbs(2 * n)};
      }
      ulong av = avma;
      std::vector<GEN> z;
      for (auto& a : args) z.push_back(to_Z(a));
      if (o == "invmod") {
        // An invertible pair: bump a until it is prime to the modulus.
        GEN r;
        while (!invmod(z[0], z[1], &r)) z[0] = Z_add_sword(z[0], 1);
        long nz = lgefint(z[0]) - 2;
        // The peers must get the adjusted operand, so it is copied back from z[0]. The length is
        // read again because the increment can carry into a new limb: 0xffffffff + 1 takes two.
        args[0].assign((ulong*)z[0] + 2, (ulong*)z[0] + 2 + nz);
      }
      // Taken after the operands are built: each timed call resets to this point, which discards
      // its result but keeps x and y. Resetting to av instead would let the next call overwrite
      // them.
      ulong av2 = avma;
      double tv;
      // y is null for sqr and sqrtint, whose branches below use x alone.
      GEN x = z[0], y = z.size() > 1 ? z[1] : nullptr;
      if (o == "mul")
        tv = bench::per_call_best([&] { Z_mul(x, y); avma = av2; }, budget);
      else if (o == "sqr")
        tv = bench::per_call_best([&] { Z_sqr(x); avma = av2; }, budget);
      else if (o == "divrem")
        tv = bench::per_call_best([&] { GEN r; Z_divrem(x, y, &r); avma = av2; }, budget);
      else if (o == "gcd")
        tv = bench::per_call_best([&] { Z_gcd(x, y); avma = av2; }, budget);
      else if (o == "invmod")
        tv = bench::per_call_best([&] { GEN r; invmod(x, y, &r); avma = av2; }, budget);
      else
        tv = bench::per_call_best([&] { Z_sqrtint(x, nullptr); avma = av2; }, budget);
      double tg = 0;
#ifdef VESK_HAVE_GMP
      mpz_t a, b, c, d;
      mpz_inits(a, b, c, d, nullptr);
      // Conversion happens before the timing starts, and c and d are reused across calls, so
      // setting them up is not measured either.
      to_mpz(a, args[0]);
      if (args.size() > 1) to_mpz(b, args[1]);
      if (o == "mul")
        tg = bench::per_call_best([&] { mpz_mul(c, a, b); }, budget);
      else if (o == "sqr")
        tg = bench::per_call_best([&] { mpz_mul(c, a, a); }, budget);
      else if (o == "divrem")
        tg = bench::per_call_best([&] { mpz_tdiv_qr(c, d, a, b); }, budget);
      else if (o == "gcd")
        tg = bench::per_call_best([&] { mpz_gcd(c, a, b); }, budget);
      else if (o == "invmod")
        tg = bench::per_call_best([&] { mpz_invert(c, a, b); }, budget);
      else
        tg = bench::per_call_best([&] { mpz_sqrt(c, a); }, budget);
      mpz_clears(a, b, c, d, nullptr);
#endif
      // Now the operands go as well; the lines written below come from args, which does not live
      // on the vesk stack.
      avma = av;
      rows.push_back({o, n, tv, tg, 0});
      if (pf) {
        // One line per measurement: operation, nominal size, operands in hexadecimal. The size is
        // n even where an operand is longer, so divrem at 4 has an 8-limb dividend.
        std::fprintf(pf, "%s %ld", op, n);
        for (auto& a : args) std::fprintf(pf, " %s", hex(a).c_str());
        std::fprintf(pf, "\n");
      }
    }
  // Closing flushes the buffered lines, so it has to come before the Python process opens the
  // file.
  if (pf) std::fclose(pf);
  if (python && pf) {
    std::string cmd = std::string("/usr/bin/python3 ") + VESK_BENCH_DIR + "/py_peer.py " + path + " " +
                      std::to_string(budget);
    FILE* p = popen(cmd.c_str(), "r");
    char line[256];
    std::map<std::string, double> py;
    while (p && std::fgets(line, sizeof line, p)) {
      char op[32];
      long n;
      double us;
      // Expects an operation, a size and microseconds; a line that does not parse this way is
      // skipped.
      if (std::sscanf(line, "%31s %ld %lf", op, &n, &us) == 3) py[std::string(op) + " " + std::to_string(n)] = us;
    }
    if (p) pclose(p);
    // The key must be spelled as in the parsing above, such as "mul 64". A missing key yields 0
    // and hence a dash; otherwise microseconds become seconds, 12.5 giving 1.25e-5.
    for (auto& r : rows) r.py = py[r.op + " " + std::to_string(r.n)] * 1e-6;
  }
  std::remove(path);
  std::printf("%-8s %6s %12s %12s %9s %12s %9s\n", "op", "limbs", "vesk us", "GMP us", "vesk/GMP",
              "Python us", "vesk/Py");
  for (auto& r : rows) {
    // Rows hold seconds, so printing scales by 1e6, while the ratios are taken on the unscaled
    // values.
    std::printf("%-8s %6ld %12.3f", r.op.c_str(), r.n, r.vesk * 1e6);
    if (r.gmp > 0)
      std::printf(" %12.3f %9.2f", r.gmp * 1e6, r.vesk / r.gmp);
    else
      std::printf(" %12s %9s", "-", "-");
    if (r.py > 0)
      std::printf(" %12.3f %9.2f\n", r.py * 1e6, r.vesk / r.py);
    else
      std::printf(" %12s %9s\n", "-", "-");
  }
  vesk_close(INIT_ALL);
  return 0;
}
