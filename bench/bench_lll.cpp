// qflll (the floating reduction with its exact verification, delta 0.99) on
// random knapsack-type and uniform bases against the fplll program of
// Debian's fplll-tools (a 64-bit process, given the same bases in a file,
// delta 0.99), and sympy's lll when the installed sympy has one.  Prints the
// processor seconds per reduction and the ratios.  It measures, never
// asserts.
//
//   bench_lll [rounds, default 3] [largest dimension, default 80]
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "bench/bench.h"
#include "kernel/kernel.h"
#include "linalg/linalg.h"
#include "runtime/runtime.h"

extern char** environ;

using namespace vesk;

namespace {


// A private directory for the basis files, removed with its files on every
// exit path.
struct temp_dir {
  std::string path;
  temp_dir() {
    const char* t = getenv("TMPDIR");
    std::string tmpl = std::string(t && *t ? t : "/tmp") + "/vesk_bench_XXXXXX";
    char* p = mkdtemp(&tmpl[0]);
    if (!p) {
      perror("mkdtemp");
      exit(1);
    }
    path = p;
  }
  ~temp_dir() {
    for (const char* f : {"/basis.txt", "/tiny.txt", "/py.txt", "/py_out.txt"}) unlink((path + f).c_str());
    rmdir(path.c_str());
  }
  std::string file(const char* name) const { return path + "/" + name; }
};

// Writes text to a new file (exclusive, mode 0600), replacing an old one of
// ours.
void write_file(const std::string& name, const std::string& text) {
  unlink(name.c_str());
  int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
  if (fd < 0 || write(fd, text.data(), text.size()) != (ssize_t)text.size()) {
    perror(name.c_str());
    exit(1);
  }
  close(fd);
}

// Runs argv with standard output into out (or /dev/null); the processor
// seconds of the child, or -1 when the program could not run or failed.
double run(const char* const* argv, const char* out) {
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, out ? out : "/dev/null", O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid;
  int rc = posix_spawnp(&pid, argv[0], &fa, nullptr, const_cast<char* const*>(argv), environ);
  posix_spawn_file_actions_destroy(&fa);
  if (rc) return -1;
  int st;
  rusage ru;
  wait4(pid, &st, 0, &ru);
  double dt = (double)ru.ru_utime.tv_sec + 1e-6 * (double)ru.ru_utime.tv_usec +
              (double)ru.ru_stime.tv_sec + 1e-6 * (double)ru.ru_stime.tv_usec;
  return WIFEXITED(st) && WEXITSTATUS(st) == 0 ? dt : -1;
}

std::string dec(GEN x) {
  char* s = gen_to_cstr(x);
  std::string r(s);
  vesk_free(s);
  return r;
}

GEN random_bits(std::mt19937& rng, long bits, bool sign) {
  GEN x = gen_0;
  for (long b = 0; b < bits; b += 31)
    x = Z_add_sword(Z_shift(x, 31), (long)(rng() & 0x7fffffffUL));
  x = Z_shift(x, -(((bits + 30) / 31) * 31 - bits));
  if (sign && (rng() & 1)) x = Z_neg_copy(x);
  return x;
}

// Columns are the vectors.  Knapsack: the identity with a last row of
// random weights; uniform: signed entries of the given size.
GEN make_basis(std::mt19937& rng, const char* kind, long n, long bits) {
  GEN x = alloc_typed((ulong)n + 1, t_MAT);
  for (long j = 1; j <= n; j++) {
    GEN c = alloc_typed((ulong)n + 1, t_COL);
    for (long i = 1; i <= n; i++) {
      if (kind[0] == 'k')
        c[i] = (long)(i == n ? random_bits(rng, bits, false) : (i == j ? gen_1 : gen_0));
      else
        c[i] = (long)random_bits(rng, bits, true);
    }
    x[j] = (long)c;
  }
  return x;
}

// The vectors as rows, in the bracketed format both peers read.
std::string rows_text(GEN x) {
  long n = lg(x) - 1;
  std::string s = "[";
  for (long j = 1; j <= n; j++) {
    s += "[";
    for (long i = 1; i <= n; i++) s += dec(mcoef(x, i, j)) + (i < n ? " " : "");
    s += "]\n";
  }
  return s + "]\n";
}

const char* PY_LLL =
    "import sys, time\n"
    "from sympy import ZZ\n"
    "from sympy.polys.matrices import DomainMatrix\n"
    "if not hasattr(DomainMatrix, 'lll'):\n"
    "    sys.exit(3)\n"
    "rows = [[int(v) for v in r.strip(' []').split()] for r in open(sys.argv[1]).read().strip()[1:-1].split('\\n') if r.strip(' []')]\n"
    "m = DomainMatrix([[ZZ(v) for v in r] for r in rows], (len(rows), len(rows[0])), ZZ)\n"
    "t = time.perf_counter(); m.lll(delta=ZZ.get_field()(99, 100)); print(time.perf_counter() - t)\n";

}  // namespace

int main(int argc, char** argv) {
  long rounds = argc > 1 ? atol(argv[1]) : 3, maxdim = argc > 2 ? atol(argv[2]) : 80;
  vesk_init(256000000, 100000);
  temp_dir dir;
  std::mt19937 rng(35);
  write_file(dir.file("tiny.txt"), "[[1 0]\n[0 1]]\n");
  write_file(dir.file("py.txt"), PY_LLL);
  std::string tiny = dir.file("tiny.txt"), basis = dir.file("basis.txt"), py = dir.file("py.txt");
  std::string pyout = dir.file("py_out.txt");
  const char* fp_tiny[] = {"fplll", "-a", "lll", "-d", "0.99", tiny.c_str(), nullptr};
  // the cost of starting the peer process, taken off its figures
  double start = 1e9;
  for (long r = 0; r < 5; r++) {
    double t = run(fp_tiny, nullptr);
    if (t >= 0 && t < start) start = t;
  }
  bool have_fplll = start < 1e9;
  printf("fplll process start-up: %s\n", have_fplll ? (std::to_string(start * 1e3) + " ms of processor time (subtracted)").c_str() : "fplll not found");
  printf("%-9s %4s %5s %12s %12s %9s %12s %9s\n", "basis", "dim", "bits", "vesk s", "fplll s", "vesk/fp", "sympy s", "vesk/sy");
  const struct { const char* kind; long dim, bits; } cases[] = {
      {"knapsack", 20, 200}, {"knapsack", 40, 400}, {"knapsack", 80, 800},
      {"uniform", 20, 20},   {"uniform", 40, 20},   {"uniform", 80, 20},
  };
  for (const auto& c : cases) {
    if (c.dim > maxdim) continue;
    ulong av = avma;
    GEN x = make_basis(rng, c.kind, c.dim, c.bits);
    write_file(basis, rows_text(x));
    double tv = 1e9, tf = 1e9, ts = 1e9;
    for (long r = 0; r < rounds; r++) {
      ulong av2 = avma;
      double t0 = bench::cpu_seconds();
      qflll(x, 0, real_prec_words);
      double dt = bench::cpu_seconds() - t0;
      avma = av2;
      if (dt < tv) tv = dt;
      if (have_fplll) {
        const char* fp[] = {"fplll", "-a", "lll", "-d", "0.99", basis.c_str(), nullptr};
        double t = run(fp, nullptr);
        if (t >= 0 && t - start < tf) tf = t - start > 1e-4 ? t - start : 1e-4;
      }
      const char* pa[] = {"/usr/bin/python3", py.c_str(), basis.c_str(), nullptr};
      if (c.dim <= 40 && run(pa, pyout.c_str()) >= 0) {
        FILE* f = fopen(pyout.c_str(), "r");
        double t;
        if (f && fscanf(f, "%lf", &t) == 1 && t < ts) ts = t;
        if (f) fclose(f);
      }
    }
    char fs[32] = "n/a", fr[32] = "n/a", ss[32] = "n/a", sr[32] = "n/a";
    if (tf < 1e9) {
      snprintf(fs, sizeof fs, "%.4f", tf);
      snprintf(fr, sizeof fr, "%.1f", tv / tf);
    }
    if (ts < 1e9) {
      snprintf(ss, sizeof ss, "%.4f", ts);
      snprintf(sr, sizeof sr, "%.2f", tv / ts);
    }
    printf("%-9s %4ld %5ld %12.4f %12s %9s %12s %9s\n", c.kind, c.dim, c.bits, tv, fs, fr, ss, sr);
    fflush(stdout);
    avma = av;
  }
  vesk_close(INIT_ALL);
  return 0;
}
