// polroots of random integer polynomials against MPSolve (Debian's 64-bit
// `mpsolve` program, run as a separate process on the same polynomials
// written to a file), at 64 and 1000 bits, in one run.  The peer's figure
// is the wall time of the whole process, start-up and parsing included.
// Prints seconds per polynomial and the ratio vesk / MPSolve.  It measures,
// never asserts.
//
//   bench_polroots [max degree, default 500]
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "bench/bench.h"
#include "generic/generic.h"
#include "kernel/kernel.h"
#include "polfactor/polfactor.h"
#include "runtime/runtime.h"

using namespace vesk;

namespace {

using bench::clk;
using bench::seconds_since;

// A polynomial of degree n with coefficients uniform in [-2^19, 2^19], the
// leading one nonzero, as a t_POL and as the peer's input text.
GEN random_pol(std::mt19937& rng, long n, std::string* text) {
  std::uniform_int_distribution<long> coef(-(1L << 19), 1L << 19);
  GEN P = pol_alloc(n + 3, 0);
  *text = "Monomial;\nReal;\nInteger;\nDegree = " + std::to_string(n) + ";\n";
  for (long i = 0; i <= n; i++) {
    long c = coef(rng);
    if (i == n && !c) c = 1;
    P[i + 2] = (long)int_from_word(c);
    *text += std::to_string(c) + "\n";
  }
  return P;
}

// Wall seconds of `mpsolve -G a -o digits -j 1 file`, or -1 when it cannot
// run.  The program is started directly (no shell) with its output
// discarded.
double peer_seconds(const char* file, long digits) {
  std::string d = std::to_string(digits);
  auto t0 = clk::now();
  pid_t pid = fork();
  if (pid < 0) return -1;
  if (!pid) {
    int devnull = open("/dev/null", O_WRONLY);
    if (devnull >= 0) {
      dup2(devnull, 1);
      dup2(devnull, 2);
    }
    execl("/usr/bin/mpsolve", "mpsolve", "-G", "a", "-o", d.c_str(), "-j", "1", file, (char*)nullptr);
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  double t = seconds_since(t0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? t : -1;
}

}  // namespace

int main(int argc, char** argv) {
  long maxdeg = argc > 1 ? atol(argv[1]) : 500;
  vesk_init(512000000, 100000);
  char dir[] = "/tmp/vesk_bench_rootsXXXXXX";
  if (!mkdtemp(dir)) {
    perror("mkdtemp");
    return 1;
  }
  std::string file = std::string(dir) + "/p.pol";
  std::mt19937 rng(32);
  const long degrees[] = {50, 100, 200, 500}, bits[] = {64, 1000};
  printf("%6s %6s %12s %12s %10s\n", "degree", "bits", "vesk s", "MPSolve s", "vesk/MPS");
  for (long n : degrees) {
    if (n > maxdeg) break;
    std::string text;
    ulong av = avma;
    GEN P = random_pol(rng, n, &text);
    int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
    bool written = fd >= 0 && write(fd, text.data(), text.size()) == (ssize_t)text.size();
    if (fd >= 0) close(fd);
    for (long b : bits) {
      long l = (b + 31) / 32 + 2;
      ulong mark = avma;
      auto t0 = clk::now();
      roots(P, l);
      double tv = seconds_since(t0);
      avma = mark;
      long digits = (long)std::ceil((double)b * 0.30102999566398120);
      double tp = written ? peer_seconds(file.c_str(), digits) : -1;
      printf("%6ld %6ld %12.3f %12.3f %10.2f\n", n, b, tv, tp, tp > 0 ? tv / tp : 0.0);
      fflush(stdout);
    }
    unlink(file.c_str());
    avma = av;
  }
  rmdir(dir);
  vesk_close(INIT_ALL);
  return 0;
}
