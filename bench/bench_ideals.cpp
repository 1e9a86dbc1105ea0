// Prime decomposition and discrete logarithms.  idealprimedec of random
// primes of 10 to 60 digits in fields of degree 2 to 12 (maximal orders
// from their polynomials); znlog modulo random primes of 20 to 60 bits
// against sympy's discrete_log on the same operands (/usr/bin/python3,
// operands in a temporary file), with the largest prime factor l of p - 1
// beside it: the time should follow sqrt(l).  Prints microseconds per call
// and the ratios; it measures, never asserts.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "arith/factoring.h"
#include "ideals/ideals.h"
#include "interpreter/interpreter.h"
#include "kernel/int.h"
#include "runtime/runtime.h"

using namespace vesk;

namespace {

using clk = std::chrono::steady_clock;

double seconds_of(clk::time_point t0) { return std::chrono::duration<double>(clk::now() - t0).count(); }

// Returns the mean over as many calls as fit in 0.2 seconds, and at least one, since the clock is
// tested after the call. For example, 1000 calls in 0.25 s give 1e6 * 0.25 / 1000 = 250.
template <class F>
double micros(F f) {
  long reps = 0;
  auto t0 = clk::now();
  double t;
  do {
    // Restoring avma after the call drops whatever f left on the stack, so thousands of
    // repetitions need no more room than one.
    ulong av = avma;
    f();
    avma = av;
    reps++;
  } while ((t = seconds_of(t0)) < 0.2);
  return 1e6 * t / (double)reps;
}

struct temp_dir {
  std::string path;
  temp_dir() {
    const char* t = getenv("TMPDIR");
    std::string tmpl = std::string(t && *t ? t : "/tmp") + "/vesk_bench_XXXXXX";
    // mkdtemp overwrites the X's in place, so it must be given the string's own buffer.
    char* p = mkdtemp(&tmpl[0]);
    if (!p) {
      perror("mkdtemp");
      exit(1);
    }
    path = p;
  }
  ~temp_dir() {
    // rmdir succeeds only on an empty directory, so a new file written there must also be unlinked
    // here.
    unlink((path + "/in.txt").c_str());
    unlink((path + "/out.txt").c_str());
    unlink((path + "/s.py").c_str());
    rmdir(path.c_str());
  }
};

void write_file(const std::string& name, const std::string& text) {
  // O_EXCL refuses an existing name, and the same names are written again for each size, hence the
  // unlink first.
  unlink(name.c_str());
  int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
  if (fd < 0 || write(fd, text.data(), text.size()) != (ssize_t)text.size()) {
    perror("write");
    exit(1);
  }
  close(fd);
}

// Python does the timing itself, so interpreter start-up and the sympy import stay out of the
// figure. Any failure gives -1.
double sympy_dlog_micros(const temp_dir& d, const std::string& x, const std::string& g, const std::string& p) {
  std::string in = d.path + "/in.txt", out = d.path + "/out.txt", sf = d.path + "/s.py";
  write_file(in, x + "\n" + g + "\n" + p + "\n");
  unlink(out.c_str());
  // The script reads x, g, p in the order written above, but discrete_log takes modulus, target,
  // base. The n==0 test guarantees one call.
  write_file(sf,
             "import sys,time\n"
             "from sympy.ntheory import discrete_log\n"
             "x,g,p=[int(l) for l in open(sys.argv[1])]\n"
             "n=0;t=time.perf_counter()\n"
             "while n==0 or time.perf_counter()-t<0.2:\n"
             "  discrete_log(p,x,g); n+=1\n"
             "open(sys.argv[2],'w').write('%.3f' % (1e6*(time.perf_counter()-t)/n))\n");
  std::string cmd = "timeout 120 /usr/bin/python3 " + sf + " " + in + " " + out;
  int rc = system(cmd.c_str());
  FILE* f = rc == 0 ? fopen(out.c_str(), "r") : nullptr;
  double t = -1;
  if (f) {
    if (fscanf(f, "%lf", &t) != 1) t = -1;
    fclose(f);
  }
  return t;
}

GEN build(const char* pol) {
  nf_build_data D;
  nf_build_prepare(eval_filtered(pol), 0, nullptr, &D);
  return nf_build_record(&D, nullptr, 4);
}

}  // namespace

int main() {
  vesk_init(256000000, 100000);
  temp_dir dir;
  eval_filtered("setrand(20261227)");
  printf("idealprimedec (microseconds per call)\n");
  printf("%-28s %7s %12s %8s\n", "field", "digits", "vesk", "primes");
  const char* fields[] = {"x^2-2", "x^3-x-1", "polcyclo(7)", "x^8-3", "polcyclo(13)"};
  for (const char* pol : fields) {
    GEN nf = build(pol);
    for (int digits : {10, 30, 60}) {
      char text[64];
      snprintf(text, sizeof text, "nextprime(random(10^%d))", digits);
      GEN p = eval_filtered(text);
      // lg counts the header word too, so one less is the number of primes above p.
      long np = lg(idealprimedec(nf, p)) - 1;
      double t = micros([&] { idealprimedec(nf, p); });
      printf("%-28s %7d %12.1f %8ld\n", pol, digits, t, np);
    }
  }
  printf("\nznlog (microseconds per call; l the largest prime factor of p - 1)\n");
  printf("%5s %8s %12s %12s %8s %14s\n", "bits", "log2 l", "vesk", "sympy", "ratio", "vesk/sqrt(l)");
  for (int bits : {20, 30, 40, 50, 60}) {
    char text[160];
    // For bits = 20, p is sought from 2^19 plus less than 2^18, so it has exactly 20 bits. x lies
    // in 1..p-1 and g generates the whole group, so the logarithm exists.
    snprintf(text, sizeof text, "p=nextprime(2^%d+random(2^%d)); [p, lift(znprimroot(p)), random(p-1)+1]", bits - 1, bits - 2);
    GEN v = eval_filtered(text);
    GEN p = comp(v, 1), g = comp(v, 2), x = comp(v, 3);
    GEN fa = Z_factor_full(Z_sub_sword(p, 1));
    // Takes the last row of the prime column, relying on the primes being in increasing order.
    GEN l = mcoef(fa, lg(comp(fa, 1)) - 1, 1);
    double ll = std::log2(std::stod(gen_to_cstr(l)));
    GEN G = alloc_typed(3, t_INTMOD);
    // Only the pointers are stored, so p and g must stay on the stack as long as G is used.
    G[1] = (long)p;
    G[2] = (long)g;
    double t = micros([&] { znlog(x, G); });
    double s = sympy_dlog_micros(dir, gen_to_cstr(x), gen_to_cstr(g), gen_to_cstr(p));
    // The ratio is sympy over vesk, so above 1 vesk is faster, and a failed peer shows 0.00.
    // exp2(ll / 2) is sqrt(l): ll = 40 divides by 2^20.
    printf("%5d %8.1f %12.1f %12.1f %8.2f %14.4f\n", bits, ll, t, s, s > 0 ? s / t : 0.0, t / std::exp2(ll / 2));
  }
  return 0;
}
